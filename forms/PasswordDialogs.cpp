/*
 * Lets a user change a password, and guards operations behind a password or a counter code.
 * TFSifreD looks the user up in the table, checks the old and new entries in a fixed order and
 * writes the new password only after a confirmation; a refusal is raised as an error, which leaves
 * the handler at once. FSDM tells whether the change is forced, and m_changed is what then lets
 * the window close. TFSifreGir only collects an entry, which askPassword compares with the stored
 * setting for AskOperationPassword and AskSystemPassword. AskCounterCode works without any stored
 * value.
 */
#include "PasswordDialogs.h"

#include "Abort.h"
#include "DDSet.h"
#include "FSDM.h"
#include "Messages.h"
#include "PromptDialogs.h"
#include "ProgramValues.h"
#include "Rights.h"
#include "Session.h"
#include "Settings.h"
#include "SqlHelpers.h"
#include "Translate.h"

#include <QFrame>
#include <QGridLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRandomGenerator>

namespace {


QLineEdit* passwordEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// An edit that turns what is typed into upper case as it is typed.
void makeUpperCase(QLineEdit* edit)
{
    // textEdited is emitted for the user's typing but not for setText, so writing the upper-case
    // text back does not start this handler again. It also means that a text set by the program
    // keeps its case.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = PasswordUpper(text);
        if (upper != text) {
            const int cursor = edit->cursorPosition();
            edit->setText(upper);
            // setText puts the cursor at the end, which would disturb typing in the middle of the
            // text. The old position is restored, limited to the new length because upper case can
            // change the number of characters.
            edit->setCursorPosition(qMin(cursor, int(upper.size())));
        }
    });
}

// Refusals of the password change: the error box, and the dialog stays open.
[[noreturn]] void refuse(const char* text)
{
    ShowErrorAbort(QString::fromUtf8(text));
}

} // namespace

QString PasswordUpper(const QString& text)
{
    // Built once and kept for later calls. The plain QString::toUpper ignores the language and
    // would make "KILIT" of "kilit", where the Turkish rules give "KİLİT".
    static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    return turkish.toUpper(text);
}

// --- TFSifreD -----------------------------------------------------------------------------

TFSifreD::TFSifreD(QWidget* parent)
    : TFSimple(parent)
{
    setObjectName(QStringLiteral("FSifreD"));
    setWindowTitle(QStringLiteral("Şifre Değiştirme"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    resize(312, 276);

    auto* grid = new QGridLayout(Panel3);
    const char* const labels[] = {"Kullanıcı Kodu", "Eski Şifre", "Yeni Şifre", "Yeni Şifre (Tekrar)"};
    EUser = new QLineEdit(Panel3);
    EUser->setObjectName(QStringLiteral("EUser"));
    EESifre = passwordEdit(Panel3, "EESifre");
    EYSifre = passwordEdit(Panel3, "EYSifre");
    EYSifre2 = passwordEdit(Panel3, "EYSifre2");
    QLineEdit* edits[] = {EUser, EESifre, EYSifre, EYSifre2};
    int row = 0;
    for (int i = 0; i < 4; ++i) {
        // The line between the old and the new entries takes a grid row of its own, hence the
        // separate row counter: user code and old password are in rows 0 and 1, the line in row 2,
        // the two new entries in rows 3 and 4.
        if (i == 2) {
            auto* bevel = new QFrame(Panel3);
            bevel->setObjectName(QStringLiteral("Bevel1"));
            bevel->setFrameShape(QFrame::HLine);
            bevel->setFrameShadow(QFrame::Sunken);
            grid->addWidget(bevel, row++, 0, 1, 2);
        }
        auto* label = new QLabel(QString::fromUtf8(labels[i]), Panel3);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        grid->addWidget(label, row, 0);
        grid->addWidget(edits[i], row++, 1);
        makeUpperCase(edits[i]);
    }
    setTabOrder(EUser, EESifre);
    setTabOrder(EESifre, EYSifre);
    setTabOrder(EYSifre, EYSifre2);

    BtnPost->setText(QStringLiteral("&Değiştir"));
    // The base handlers are replaced by this dialog's own.
    disconnect(BtnPost, &QPushButton::clicked, this, nullptr);
    // Without these disconnects a click would run the base class's handler as well as the one
    // connected below.
    disconnect(BtnVazgec, &QPushButton::clicked, this, nullptr);
    connect(BtnPost, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnPostClick(); }); });
    connect(BtnVazgec, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnVazgecClick(); }); });
}

bool TFSifreD::forced() const
{
    return FSDM && FSDM->isSifreDegissin;
}

void TFSifreD::FormShow()
{
    TFSimple::FormShow();
    // Preset after the base step with the logged-in user's code, or left empty without FSDM. The
    // field stays editable, so BtnPostClick reads the code from here.
    EUser->setText(FSDM ? FSDM->User : QString());
}

bool TFSifreD::FormKeyDown(QKeyEvent* key)
{
    // The key goes to TFormML directly, not through TFSimple. What it leaves over is used for
    // Enter, which walks through the fields: forward alone, backward with Shift.
    if (TFormML::FormKeyDown(key))
        return true;
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if (key->modifiers() & Qt::ShiftModifier)
        focusPreviousChild();
    else
        focusNextChild();
    // Enter counts as handled here, so it moves the focus and does not go on as an ordinary key.
    return true;
}

void TFSifreD::FormClose(TCloseAction& Action)
{
    TFSimple::FormClose(Action);
    // A forced change ends only with a change: neither the close box nor anything else
    // that closes the window lets the user out.
    if (forced() && !m_changed)
        Action = TCloseAction::caNone;
}

void TFSifreD::BtnPostClick()
{
    // An empty user code is no error: the focus returns to the field and nothing is read from the
    // table.
    if (EUser->text().isEmpty()) {
        EUser->setFocus();
        return;
    }
    if (EYSifre->text() != EYSifre2->text())
        refuse("Girdiğiniz yeni şifre ile tekrar girilen yeni şifre uyuşmamaktadır! Lütfen düzeltiniz.");

    TDDSet* users = UserTable();
    // Runs on every way out from here, including the errors raised by refuse and the return when
    // the user declines. An edit that was begun but not posted is cancelled before the table is
    // closed. Exceptions are swallowed because one leaving a destructor would end the program.
    struct CloseAtEnd {
        TDDSet* ds;
        ~CloseAtEnd()
        {
            try {
                if (ds->State() == TDataSetState::dsEdit)
                    ds->Cancel();
                ds->Close();
            } catch (...) {
            }
        }
    } closeAtEnd{users};
    // Closed first so that Open reads the table with the new filter. The user code is typed text
    // and goes through SqlQuote before it becomes part of the condition.
    users->Close();
    users->eFilter = QStringLiteral("KODU = ") + SqlQuote(EUser->text());
    users->Open();
    if (users->IsEmpty())
        refuse("Kullanıcı kodu geçersiz!");

    // Read once and used for both directions, so the new password is written in the same form as
    // the one just compared.
    const bool scrambled = UserPasswordsScrambled();
    QString stored = users->FieldByName(QStringLiteral("SIFRESI"))->AsString();
    if (scrambled)
        stored = PasswordUpper(UnscramblePassword(stored));
    // The typed side is already in upper case through makeUpperCase. The stored side is brought to
    // upper case only when it was unscrambled; otherwise it is compared as it stands.
    if (!SecretEquals(EESifre->text(), stored))
        refuse("Eski şifreniz hatalı!");

    const QString newPassword = EYSifre->text();
    // Two empty new entries are equal and pass the comparison at the top, so emptiness needs its
    // own test.
    if (newPassword.isEmpty())
        refuse("Yeni Şifrenizi Giriniz!");
    const QString temporary = TemporaryPassword();
    if (newPassword == temporary)
        AbortWithMessageFmt(QStringLiteral("Yeni Şifreniz %s Olamaz!"), {temporary});
    // Applies to module 1 only: "AB" is refused there, "ABC" passes.
    if (Program().ModuleCode == 1 && newPassword.size() < 3)
        refuse("Yeni Şifreniz 3 Karakterden Kısa Olamaz!");

    // Declining leaves the record untouched and the dialog open with its entries.
    if (!ConfirmMsg(QStringLiteral("Şifreniz yeni şifre ile değiştirilecektir. Onaylıyor musunuz?")))
        return;

    users->Edit();
    users->FieldByName(QStringLiteral("SIFRESI"))->SetAsString(scrambled ? ScramblePassword(newPassword) : newPassword);
    users->Post();
    users->Close();

    // With the monthly change switched on, the change is noted under a key made of the two-digit
    // month and the user code. In March, for user code U1, the key is "03. Ayda U1 Sifresi
    // Degisti" with the value "1".
    if (ReadSetting(QStringLiteral("Login"), QStringLiteral("Aylik Sifre Degistirmek Zorunlu"), QStringLiteral("0")) ==
        QStringLiteral("1"))
        WriteSetting(QStringLiteral("Login"),
                     QDate::currentDate().toString(QStringLiteral("MM")) + QStringLiteral(". Ayda ") +
                         (FSDM ? FSDM->User : QString()) + QStringLiteral(" Sifresi Degisti"),
                     QStringLiteral("1"));

    // Set before the modal result, because FormClose refuses to close a forced dialog while this
    // is still false.
    m_changed = true;
    SetModalResult(mrOk);
    ShowMsg(QStringLiteral("Şifreniz başarı ile değiştirildi."));
}

void TFSifreD::BtnVazgecClick()
{
    // refuse does not return, so mrCancel is not set while the change is forced.
    if (forced())
        refuse("Şifrenizi Değiştirmelisiniz!");
    SetModalResult(mrCancel);
}

// --- TFSifreGir ----------------------------------------------------------------------------

TFSifreGir::TFSifreGir(QWidget* parent)
    : TFSimple(parent)
{
    setObjectName(QStringLiteral("FSifreGir"));
    setWindowTitle(QStringLiteral("Şifre Giriş"));
    resize(376, 125);
    Panel2->setText(QStringLiteral("Sistem Şifrenizi Giriniz."));

    auto* layout = new QGridLayout(Panel3);
    // This edit is not passed to makeUpperCase: the entry reaches the caller in the case it was
    // typed.
    ESifre = passwordEdit(Panel3, "ESifre");
    layout->addWidget(ESifre, 0, 0);

    BtnPost->setText(QStringLiteral("&Tamam"));
    BtnPost->setDefault(true);
    disconnect(BtnPost, &QPushButton::clicked, this, nullptr);
    disconnect(BtnVazgec, &QPushButton::clicked, this, nullptr);
    connect(BtnPost, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnPostClick(); }); });
    connect(BtnVazgec, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnVazgecClick(); }); });
}

void TFSifreGir::BtnPostClick()
{
    // The base step runs first; if it raises an error, the entry is not marked as given.
    TFSimple::BtnPostClick();
    SifreGirildi = true;
    Sifre = ESifre->text();
}

void TFSifreGir::BtnVazgecClick()
{
    TFSimple::BtnVazgecClick();
    // Flag and text are reset together, so an earlier confirmed entry cannot outlast a cancel.
    SifreGirildi = false;
    Sifre.clear();
}

// --- Asking for a password ------------------------------------------------------------------

namespace {

const char* const kNoRight = "Bu İşlemi Yapmak İçin Yetkiniz Yok !";

bool askPassword(const QString& caption, const QString& stored)
{
    TFSifreGir dialog;
    dialog.setWindowTitle(caption);
    ExecModalDialog(dialog);
    // SifreGirildi is needed besides the comparison: a cancelled dialog leaves Sifre empty, which
    // by itself looks like a confirmed empty entry.
    const bool allowed = dialog.SifreGirildi && SecretEquals(dialog.Sifre, stored);
    if (!allowed)
        ShowMsg(QString::fromUtf8(kNoRight));
    return allowed;
}

} // namespace

bool AskOperationPassword(const QString& operation, const QString& defaultPassword)
{
    const QString stored = ReadSetting(QStringLiteral("Sistem"), operation, defaultPassword);
    if (stored.isEmpty())
        return true;
    return askPassword(TranslateText(operation) + TranslateText(QStringLiteral(" Giriniz")), stored);
}

bool AskSystemPassword()
{
    const QString stored = ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Sistem Şifresi"), QString());
    // There is no early return for an empty setting as in AskOperationPassword; the dialog is
    // shown in every case.
    return askPassword(QStringLiteral("Lütfen Sistem Şifresini Giriniz"), stored);
}

bool AskCounterCode()
{
    // The upper bound is exclusive, so the code lies between 1000 and 9999 and always has four
    // digits.
    const int code = int(QRandomGenerator::system()->bounded(1000, 10000));
    QInputDialog box;
    box.setWindowTitle(TranslateText(QStringLiteral("Güvenlik Kodu:")) + QString::number(code));
    box.setLabelText(TranslateText(QStringLiteral("Lütfen Karşı Kodu Giriniz")));
    box.setTextValue(QString());
    if (ExecModalDialog(box) != QDialog::Accepted)
        return false;
    bool ok = false;
    const qlonglong answer = box.textValue().trimmed().toLongLong(&ok);
    // A text that is no number converts to 0, so ok must be tested too. " 42 " is read as 42
    // because blanks are trimmed; "4x" and an empty answer fail.
    return ok && answer == CounterCodeOf(code);
}
