#pragma once
// The two password dialogs: TFSifreD changes a user's password in table USER (and is
// forced on a user who logged in with the temporary password); TFSifreGir only asks for
// a password and hands it to its caller. No password field echoes what is typed, and
// no password is logged or shown.
#include "FormML.h"

class QLabel;
class QLineEdit;

// The upper case of the password edits. Typed and stored passwords go through this one
// routine so that they compare alike (Turkish rules: "i" becomes "İ").
QString PasswordUpper(const QString& text);

class TFSifreD : public TFSimple {
    Q_OBJECT
public:
    explicit TFSifreD(QWidget* parent = nullptr);

    QLineEdit* EUser = nullptr;     // user code
    QLineEdit* EESifre = nullptr;   // old password
    QLineEdit* EYSifre = nullptr;   // new password
    QLineEdit* EYSifre2 = nullptr;  // new password again

    // True once the password has been changed: only then does the dialog close while a
    // change is forced.
    bool Changed() const { return m_changed; }

    void FormShow() override;
    bool FormKeyDown(QKeyEvent* key) override;
    void FormClose(TCloseAction& Action) override;
    // Checks the entries and changes the password; each refusal raises an error with
    // its text and leaves the dialog open. Closes with mrOk after a change only.
    void BtnPostClick();
    // While the change is forced: "Şifrenizi Değiştirmelisiniz!" and the dialog stays.
    void BtnVazgecClick();

private:
    bool forced() const;
    bool m_changed = false;
};

class TFSifreGir : public TFSimple {
    Q_OBJECT
public:
    explicit TFSifreGir(QWidget* parent = nullptr);

    QLineEdit* ESifre = nullptr;
    bool SifreGirildi = false;   // a password was confirmed
    QString Sifre;               // the typed password

    void BtnPostClick();
    void BtnVazgecClick();
};

// The password of an operation, Sistem/<operation> (default given by the caller). An
// empty password allows the operation without asking; otherwise the password dialog
// asks for it. A wrong or cancelled entry shows "Bu İşlemi Yapmak İçin Yetkiniz Yok !"
// and gives false.
bool AskOperationPassword(const QString& operation, const QString& defaultPassword);
// The same for the system password Sistem/"Sistem Şifresi"; an empty stored password
// accepts an empty entry.
bool AskSystemPassword();

// A random security code in the caption of an input box, "Lütfen Karşı Kodu Giriniz";
// true when the answer is the code's counter code.
bool AskCounterCode();
