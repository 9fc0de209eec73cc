#pragma once
// Two small prompts and the way every modal dialog of this kind is run.
//
// The rule for modal dialogs that wait for the user (these prompts, the file choosers,
// the replace-all question): they are run through ExecModalDialog. Without a message
// sink the dialog is shown modally; while a sink is installed (MessageSink.h) the
// dialog is shown without a modal loop and handed to IMessageSink::AnswerDialog, which
// may fill it and press its buttons and returns the modal result. Headless runs and
// tests answer every such dialog there, the same seam that answers the message boxes.
#include "FormML.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Shows the dialog modally (a TFormML through its ShowModal) and gives its modal result,
// or lets the installed message sink answer it.
int ExecModalDialog(QDialog& dialog);

// A one-line text prompt. The caller sets the group box's caption and, on mrOk, reads
// the edit's text. Its texts are never translated.
class TFBilgiSor : public TFormML {
    Q_OBJECT
public:
    explicit TFBilgiSor(QWidget* parent = nullptr);

    QGroupBox* GBBaslik = nullptr;
    QLineEdit* TEdit = nullptr;
    QPushButton* cxButton2 = nullptr;   // "&Onayla"
    QPushButton* cxButton1 = nullptr;   // "&Vazgeç"

    void FormShow() override;
    // An empty text is refused with an error box and the dialog stays open; blanks count
    // as text.
    void cxButton2Click();
};

// An on-screen number pad. The caller reads the display's text on mrOk. Nothing checks
// what is typed: several commas, leading zeros or an empty display are all accepted.
class TFRakamGir : public TFormML {
    Q_OBJECT
public:
    explicit TFRakamGir(QWidget* parent = nullptr);

    // cxButton1..cxButton9 are "1".."9", cxButton10 "0", cxButton11 ",", cxButton12 "CE".
    QList<QPushButton*> Keys;
    QLabel* edtTutar = nullptr;
    QPushButton* cxButton13 = nullptr;   // "Çık"
    QPushButton* cxButton14 = nullptr;   // "Devam"

    QPushButton* Key(const QString& caption) const;

    void FormShow() override;
    // Appends the pressed key's caption to the display.
    void cxButton1Click(QPushButton* sender);
    // Clears the display.
    void cxButton12Click();
};

// --- File choosers and prompts (run through ExecModalDialog) ---------------------------------

// A file chooser with the filter ("Text files|*.txt|All|*.*") and title, starting in the
// folder (or at the file) given; the chosen file, empty when cancelled. Saving does not
// ask before replacing a file.
QString AskSaveFileName(const QString& filter, const QString& title, const QString& start = QString());
QString AskOpenFileName(const QString& filter, const QString& title, const QString& start = QString());

// A prompt with an edit of at most 255 characters and the check box "Tüm aynı kelimeleri
// değiştir."; on "Tamam" the text and the check box are handed back and the result is
// true; on "İptal" nothing changes.
bool InputQueryReplaceAll(const QString& caption, const QString& prompt, QString& text, bool& replaceAll);
// The text prompt TFBilgiSor with the group caption; the typed text, empty when
// cancelled. Serves AskInfoText (Helpers.h) behind the message seam.
QString AskInfoTextDialog(const QString& caption);
// The number pad TFRakamGir; the typed number (with the program's decimal separator),
// 0 when cancelled or when the text is no number. The message is not shown.
double GirilenRakamiGetir(const QString& message);
