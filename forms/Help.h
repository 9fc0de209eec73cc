#pragma once
// The help window of a dialog: the form's manual ("Help/<form name>") and the user's
// own notes on it ("Help/<form name>Ek"), both rich-text files beside the executable.
// One shared window named "FHelp" serves every dialog. Its texts are never translated.
#include "FormML.h"

class QAction;
class QLabel;
class QTabWidget;
class QTextEdit;

class TFHelp : public TFormML {
    Q_OBJECT
public:
    explicit TFHelp(QWidget* parent = nullptr);

    QLabel* LDosya = nullptr;          // the help file's name (the calling form's name); never seen
    QTabWidget* PageControl1 = nullptr;
    QTextEdit* HelpText = nullptr;     // "Manual", read-only until "Yazılabilir Yap"
    QTextEdit* KullaniciText = nullptr;   // "User Notes"
    QPushButton* BtnKapat = nullptr;   // "&Close"
    QAction* Kaydet = nullptr;         // "Kaydet", Ctrl+S
    QAction* Yazlabilir1 = nullptr;    // "Yazılabilir Yap"

    // The help file last shown (the save commands write there).
    static QString HelpPath();
    static QString HelpFolder();

    void FormShow() override;
    bool FormKeyDown(QKeyEvent* key) override;
    // Saves both texts after the confirmation; failures are ignored.
    void KaydetClick();
    void Yazlabilir1Click();
    // Saves the notes (asking first when they were changed) and closes; declining the
    // question leaves the window open.
    void BtnKapatClick();
};

// The shared help window for the named form: made when there is none, else the open one
// is used; shown modeless. Filled into the base forms' help hook by InstallFormsHooks.
TFHelp* ShowHelpForm(const QString& formName);
