#pragma once
// The login dialogs. TFLogin identifies the user against table USER of the company
// database, sets the session values, chooses the interface language and forces a
// password change while the user still has the temporary password (or, as the first
// user "S", none). TFLogin2 adds the choice of the company (SIRKETLER of the setup
// database); it is the one the database-selection dialog shows.
//
// Passwords stay in the format the suite's programs share in USER.SIFRESI (clear, or
// scrambled while the suite-wide flag is on); they are compared here, never in SQL
// text, and never logged or shown.
#include "FormML.h"

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Values of the login that live for the run.
struct TLoginState {
    bool WebLogin = false;     // the customer login web service decides
    bool Completed = false;    // a login succeeded in the dialog shown last
    QString LastUser;          // the last login user
    // From the user row of the last login.
    QString UserSubeKodlari;   // SKODU
    QString MasrafMerkezleri;
    QString OzelKodlar;
    QString UserSubeAdi;
    bool SaBagimsizGeriGonder = false;
};
TLoginState& LoginState();

// Ends the program when the login is cancelled or closed without a login. By default
// the application's event loop is left; tests put their own function here. An empty
// function restores the default.
void SetLoginTerminate(std::function<void()> terminate);

// The two hidden user codes of the dialog, kept in the settings: Login/"Web Login
// Kapatma Kodu" switches the web login off and logs in as "S"; Login/"Web Login Acma
// Kodu" switches it on.
QString WebLoginOffCode();
QString WebLoginOnCode();

class TFLogin : public TFormML {
    Q_OBJECT
public:
    explicit TFLogin(QWidget* parent = nullptr);

    QLineEdit* EUserKodu = nullptr;
    QLineEdit* ESifre = nullptr;
    QComboBox* DBLLang = nullptr;   // LANGNAME shown, LANGCODE as the item's data
    QLabel* lblKodu = nullptr;
    QLabel* lblPwd = nullptr;
    QLabel* lblDil = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    void FormCreate() override;
    void FormShow() override;
    bool FormKeyDown(QKeyEvent* key) override;
    void FormClose(TCloseAction& Action) override;

    virtual void EUserKoduEnter();
    virtual void EUserKoduExit();
    void DBLLangPropertiesChange();
    virtual void BtnOkClick();
    void btnCancelClick();
    // The web part of the OK click; true when the service let the user in.
    bool CheckWebLogin();

    // Upper case in both edits while the web login is off.
    void UserKoduSifreCharCaseAyarla();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

    QWidget* m_body = nullptr;   // holds the controls; TFLogin2 adds its own
    bool m_langChangeHandler = true;

private:
    void upgradeUserTable();
    void openLanguages();
    void finishLogin(bool forceChange);
};

class TFLogin2 : public TFLogin {
    Q_OBJECT
public:
    explicit TFLogin2(QWidget* parent = nullptr);

    QComboBox* DBLSIRKET = nullptr;   // SIRKETADI shown, SIRKETID as the item's data
    QLabel* lblSIRKET = nullptr;

    void FormCreate() override;
    void FormShow() override;
    void EUserKoduExit() override;
    // Fills the company list with this program's companies the user may work in.
    void DBLSIRKETPropertiesInitPopup();
    void DBLSIRKETExit();
    void BtnOkClick() override;

    // The list's filter for the user code.
    static QString CompanyFilter(int moduleCode, const QString& userCode);

private:
    void showCompanyControls(bool on);
    void openCompanies(const QString& filter = QString());
};

// The company tables of the setup database: the columns VORELVERSION and MODUL of
// SIRKETLER (added when missing, VORELVERSION 1 where empty) and the table
// SIRKETLER_YETKI. Each statement runs on its own; a failure to create SIRKETLER_YETKI
// is shown.
void EnsureCompanyTables();
// Creates SIRKETLER with the current company and its connection string; a failure is shown.
void CreateCompanyTable();
