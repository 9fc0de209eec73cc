/*
 * Holds the small input dialogs and the one routine through which they are run. ExecModalDialog
 * either shows a dialog to the user or lets the current message sink answer it, and the asking
 * functions below depend on its result code. Each of them builds its dialog on the stack, runs it
 * and reads the fields only after an accepting result. A cancel comes back as an empty text, false
 * or 0, depending on the function.
 */
#include "PromptDialogs.h"

#include "Abort.h"
#include "MessageSink.h"
#include "Format.h"
#include "Helpers.h"
#include "Messages.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

int ExecModalDialog(QDialog& dialog)
{
    auto* form = qobject_cast<TFormML*>(&dialog);
    // EnsureCreated comes before the sink's branch because that branch uses show and never reaches
    // ShowModal.
    if (form)
        form->EnsureCreated();
    if (IMessageSink* sink = CurrentMessageSink()) {
        // The dialog may be gone once the sink has answered; the guarded pointer then turns null
        // and hide is not called on it.
        QPointer<QDialog> alive(&dialog);
        dialog.show();
        const int result = sink->AnswerDialog(dialog);
        if (alive && alive->isVisible())
            alive->hide();
        return result;
    }
    // A TFormML runs through its own ShowModal, other dialogs through exec. Callers therefore
    // compare with mrOk for forms and with QDialog::Accepted for plain dialogs.
    return form ? form->ShowModal() : dialog.exec();
}

// --- TFBilgiSor -----------------------------------------------------------------------------

TFBilgiSor::TFBilgiSor(QWidget* parent)
    : TFormML(parent)
{
    setObjectName(QStringLiteral("FBilgiSor"));
    setWindowTitle(QStringLiteral("Bilgi Sor"));
    QFont f(QStringLiteral("Arial"));
    setFont(f);
    setFixedSize(361, 177);

    GBBaslik = new QGroupBox(QStringLiteral("Adını Giriniz"), this);
    GBBaslik->setObjectName(QStringLiteral("GBBaslik"));
    GBBaslik->setGeometry(0, 0, 361, 120);
    TEdit = new QLineEdit(GBBaslik);
    TEdit->setObjectName(QStringLiteral("TEdit"));
    auto* box = new QVBoxLayout(GBBaslik);
    box->addWidget(TEdit);

    cxButton2 = new QPushButton(QStringLiteral("&Onayla"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    cxButton2->setGeometry(96, 132, 120, 34);
    // Enter in the edit confirms, so the check in cxButton2Click applies to the keyboard too.
    cxButton2->setDefault(true);
    cxButton1 = new QPushButton(QStringLiteral("&Vazgeç"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setGeometry(228, 132, 120, 34);

    // Runs guarded because the handler raises an error on an empty text; the cancel button only
    // sets a result.
    connect(cxButton2, &QPushButton::clicked, this, [this] { RunGuarded([this] { cxButton2Click(); }); });
    connect(cxButton1, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

void TFBilgiSor::FormShow()
{
    // Replaces the base show step: this prompt's texts are never translated.
    TEdit->setFocus();
}

void TFBilgiSor::cxButton2Click()
{
    // The error leaves the handler before mrOk is set, so the prompt stays open and this button
    // never confirms an empty text. Blanks are not trimmed and do count as text.
    if (TEdit->text().isEmpty())
        AbortWithMessage(QStringLiteral("Lütfen Veritabanı Adını Giriniz."));
    SetModalResult(mrOk);
}

// --- TFRakamGir -----------------------------------------------------------------------------

TFRakamGir::TFRakamGir(QWidget* parent)
    : TFormML(parent)
{
    setObjectName(QStringLiteral("FRakamGir"));
    setWindowTitle(QStringLiteral("Sayı Girişi"));
    // No border icons: neither the system menu nor the close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(265, 449);

    QFont keyFont(QStringLiteral("Tahoma"));
    // The size is in pixels, like the fixed geometry of the keys, so the captions keep their
    // proportion to them.
    keyFont.setPixelSize(33);
    keyFont.setBold(true);

    static const char* const captions[12] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", ",", "CE"};
    for (int i = 0; i < 12; ++i) {
        auto* key = new QPushButton(QString::fromLatin1(captions[i]), this);
        key->setObjectName(QStringLiteral("cxButton%1").arg(i + 1));
        key->setFont(keyFont);
        // The pad is for the touch screen: the keyboard types nothing into it.
        key->setFocusPolicy(Qt::NoFocus);
        // Three keys in a row, 80 pixels apart across and 78 down. The "," key has i = 10, thus
        // column 1 and row 3, and stands at x = 95, y = 244.
        key->setGeometry(15 + (i % 3) * 80, 10 + (i / 3) * 78, 75, 73);
        Keys.append(key);
        // The last key, "CE", clears the display. The others share one handler, which is given the
        // key itself and reads the caption from it.
        if (i == 11)
            connect(key, &QPushButton::clicked, this, [this] { RunGuarded([this] { cxButton12Click(); }); });
        else
            connect(key, &QPushButton::clicked, this, [this, key] { RunGuarded([this, key] { cxButton1Click(key); }); });
    }

    // A label, not an edit: the text changes only through the keys.
    edtTutar = new QLabel(this);
    edtTutar->setObjectName(QStringLiteral("edtTutar"));
    edtTutar->setFont(keyFont);
    edtTutar->setStyleSheet(QStringLiteral("color: red;"));
    edtTutar->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtTutar->setGeometry(15, 326, 235, 50);

    cxButton13 = new QPushButton(QStringLiteral("Çık"), this);
    cxButton13->setObjectName(QStringLiteral("cxButton13"));
    cxButton13->setFocusPolicy(Qt::NoFocus);
    cxButton13->setGeometry(15, 388, 115, 50);
    cxButton14 = new QPushButton(QStringLiteral("Devam"), this);
    cxButton14->setObjectName(QStringLiteral("cxButton14"));
    cxButton14->setFocusPolicy(Qt::NoFocus);
    cxButton14->setGeometry(135, 388, 115, 50);
    connect(cxButton13, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    // Confirms whatever is displayed, even nothing; whether it is a number is decided in
    // numberOrZero.
    connect(cxButton14, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
}

QPushButton* TFRakamGir::Key(const QString& caption) const
{
    for (QPushButton* key : Keys)
        if (key->text() == caption)
            return key;
    // No key bears this caption, so callers must be ready for null.
    return nullptr;
}

void TFRakamGir::FormShow()
{
    TFormML::FormShow();
    // The display starts empty each time the pad is shown, also when the same object is shown
    // again.
    edtTutar->clear();
}

void TFRakamGir::cxButton1Click(QPushButton* sender)
{
    if (sender)
        edtTutar->setText(edtTutar->text() + sender->text());
}

void TFRakamGir::cxButton12Click()
{
    edtTutar->clear();
}

// --- File choosers -----------------------------------------------------------------------

namespace {

QString askFileName(const QString& filter, const QString& title, bool save, const QString& start)
{
    QFileDialog dialog(nullptr, title);
    if (!start.isEmpty()) {
        // An existing folder only sets where the dialog opens. Anything else is split into folder
        // and file name, and the name is proposed; the file need not exist.
        if (QFileInfo(start).isDir()) {
            dialog.setDirectory(start);
        } else {
            dialog.setDirectory(QFileInfo(start).absolutePath());
            dialog.selectFile(QFileInfo(start).fileName());
        }
    }
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a name that does not exist yet, opening only an existing file.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The dialog does not ask before returning the name of an existing file, so a caller that
    // saves must put that question itself.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = FileDialogFilters(filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return QString();
    // value(0) gives an empty string for an empty list, the same result as a cancel.
    return dialog.selectedFiles().value(0);
}

} // namespace

QString AskSaveFileName(const QString& filter, const QString& title, const QString& start)
{
    return askFileName(filter, title, true, start);
}

QString AskOpenFileName(const QString& filter, const QString& title, const QString& start)
{
    return askFileName(filter, title, false, start);
}

// --- Prompts -----------------------------------------------------------------------------

bool InputQueryReplaceAll(const QString& caption, const QString& prompt, QString& text, bool& replaceAll)
{
    QDialog dialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog.setWindowTitle(caption);

    // Dialog units of the dialog's font: a quarter of the average letter width, an
    // eighth of the text height.
    const QFontMetrics fm(dialog.font());
    // The average is taken over the 52 letters from A to z.
    const double unitX = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
    const double unitY = fm.height();
    // With an average letter width of 6 pixels, dx(164) is 164 * 6 / 4 = 246; with a text height
    // of 16, dy(14) is 14 * 16 / 8 = 28.
    auto dx = [unitX](int du) { return qRound(du * unitX / 4.0); };
    auto dy = [unitY](int du) { return qRound(du * unitY / 8.0); };

    auto* label = new QLabel(prompt, &dialog);
    label->setWordWrap(true);
    // A short prompt gets its own width plus 2 pixels. A longer one is held to the width of the
    // edit and wraps, and heightForWidth gives the height it then needs.
    const int labelWidth = qMin(dx(164), qMax(1, fm.horizontalAdvance(prompt) + 2));
    label->setGeometry(dx(8), dy(8), labelWidth, label->heightForWidth(labelWidth));

    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("Edit"));
    // Set before the text, so the limit of 255 characters also holds for the text handed in.
    edit->setMaxLength(255);
    edit->setText(text);
    edit->selectAll();
    // QRect::bottom is the last row inside the rectangle, so 1 is added to reach the first free
    // one, then a gap of 5. A label with top 12 and height 16 has its bottom at 27, and the edit
    // starts at 33.
    edit->setGeometry(dx(8), label->geometry().bottom() + 1 + 5, dx(164), edit->sizeHint().height());

    auto* check = new QCheckBox(QStringLiteral("Tüm aynı kelimeleri değiştir."), &dialog);
    check->setObjectName(QStringLiteral("CheckBox"));
    check->setGeometry(dx(8), edit->geometry().bottom() + 1 + 5, dx(164), check->sizeHint().height());

    const int buttonTop = check->geometry().bottom() + 1 + 15;
    auto* ok = new QPushButton(QStringLiteral("Tamam"), &dialog);
    ok->setObjectName(QStringLiteral("BtnOK"));
    ok->setDefault(true);
    // The two buttons take units 38 to 88 and 92 to 142 of a width of 180, which leaves 38 units
    // on either side.
    ok->setGeometry(dx(38), buttonTop, dx(50), dy(14));
    auto* cancel = new QPushButton(QStringLiteral("İptal"), &dialog);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    // Keeps this button from becoming the default one when it has the focus; Enter stays with
    // "Tamam".
    cancel->setAutoDefault(false);
    cancel->setGeometry(dx(92), buttonTop, dx(50), dy(14));
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);

    dialog.setFixedSize(dx(180), buttonTop + dy(14) + 13);
    // Done after setFixedSize, because the centre is worked out from the final size. Without a
    // primary screen the window system chooses the place.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    edit->setFocus();

    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return false;
    // Both references are written only after "Tamam"; a cancel leaves the caller's values as they
    // were.
    text = edit->text();
    replaceAll = check->isChecked();
    return true;
}

QString AskInfoTextDialog(const QString& caption)
{
    TFBilgiSor dialog;
    // The caption becomes the title of the group box and appears as given, since TFBilgiSor's show
    // step translates nothing.
    dialog.GBBaslik->setTitle(caption);
    if (ExecModalDialog(dialog) != mrOk)
        return QString();
    return dialog.TEdit->text();
}

namespace {

// The number in the text as the program's number settings write it; 0 when it is none.
double numberOrZero(const QString& typed)
{
    // With "," as the decimal separator, "12,5" gives 12.5 and "-3" gives -3. "1.234,5" gives 0
    // because a thousands separator is not accepted, and "1,2,3" gives 0 because of its second
    // separator.
    QString text = typed.trimmed();
    const QChar decimal = ProgramFormatSettings().DecimalSeparator;
    int separators = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isDigit())
            continue;
        if (c == decimal)
            ++separators;
        else if (!(i == 0 && (c == u'-' || c == u'+')))
            return 0;
    }
    if (separators > 1)
        return 0;
    // The C locale reads only "." as the decimal point, whatever the program's settings are.
    text.replace(decimal, QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    // Texts that pass the character test can still fail here, such as an empty one or a separator
    // alone; they give 0.
    return ok ? value : 0;
}

} // namespace

double GirilenRakamiGetir(const QString& message)
{
    Q_UNUSED(message);
    TFRakamGir dialog;
    // A cancel gives 0, just as a typed 0 or an unreadable entry does, so the caller cannot tell
    // these apart.
    if (ExecModalDialog(dialog) != mrOk)
        return 0;
    return numberOrZero(dialog.edtTutar->text());
}
