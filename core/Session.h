#pragma once
// The working session: who is logged in and with which level (the user fields of the
// shared data module and Program().UserLevel), the session values below, the program
// (business) date, the user folder, the login status line, the audit identity of the
// company connection, the access record, recorded form captions, the company switch,
// the customer login web service and the rules of the user table.
//
// In this program nobody logs in: until a login dialog fills them, the user code is
// empty and the user level 0.
#include <QDate>
#include <QString>

class TDDSet;

// Session values that the shared data module keeps beside its user fields.
struct TSessionValues {
    QString UserSubeID;        // SUBEID of the user's branch
    QString UserSubeKodu;      // the user's branch code (status line)
    QString UserSubeList;      // the branches the user chose (status line)
    QString VersionText;       // program version text (status line, server mode)
    int LastUserID = -1;       // USERID of the last login
    bool WebServiceLoggedIn = false;
    // The branch condition the form openers set for the report filter form:
    // " (SUBEID=0<id> OR SUBEID IS NULL OR SUBEID=0) " or " 1=1 ".
    QString SubeCondition;
};
TSessionValues& Session();

// The program date. Programs above module code 8, and every program while the
// connection INI's program-date switch is off, work on today. Otherwise the date comes
// from the one row of PTARIH; when the table has no row, today is stored there first
// (with an audit row) and the stored date is given. Read on every call.
QDate ProgramDate();
// ProgramDate as an SQL date literal.
QString ProgramDateSql();

// Creates "Users/<user code>/" under the application folder (the "Users" folder itself
// before a login) and makes it the user folder. The code is reduced to a safe folder
// name first.
void PrepareUserFolder();
// The folder PrepareUserFolder made, with a trailing "/"; empty before the first call.
QString UserFolder();

// The status line "<date> : <user> (<level>) Logged In <database>..." in panel 1, and
// "<database>.jpg" beside the executable in the picture named "MainImage" when both
// exist. Without a main window the line is only kept (StatusText(1)).
void ShowLoginStatus();

// After a login, while Log/"Database LogTut Aktif" is "1": the company connection's
// audit identity becomes "<User> (<host>)" and, when UserID is not blank, its number
// (EConvertError when it is none).
void SetDbAuditUser();

// The access row of the user in ERISIM (date, time, branch, status letter); only in
// server mode and while Sistem/"Erisimleri izle" is "1".
void RecordUserAccess(const QString& status);

// Appends the text as a line of "Users.Cfg" beside the executable unless a line equals
// it; only while Sistem/"Form Adı Kaydet Modu" is "1". RecordFormCaption is the same.
void AddToUsersCfg(const QString& text);
void RecordFormCaption(const QString& text);

// Points the company connection at the company's own connection string (SIRKETLER of
// the setup database, filtered to this program's module) with the application name and
// user id appended, and reopens it. A user id of -1 is looked up by the user code, or
// is the last login's id without a code. True when the company connection is open.
bool SwitchCompanyConnection(const QString& companyId, const QString& userCode, int userId);
// The appended part: ";Application Name=<title> - V<version>;Workstation ID=<id>" for
// an id of 0 or more, else empty.
QString CompanyConnectionSuffix(int userId);

// --- Customer login web service ----------------------------------------------------------
// Both post the "Login" section's request template (placeholders filled in, their
// values XML-escaped) to its address and read the reply's LoginResult/LogOutResult.
// True on success; otherwise the error box and the silent abort.
bool WebServiceLogin(const QString& userCode, const QString& password);
bool WebServiceLogout(const QString& userCode);
// Posts the text as "text/xml" (10 s to connect, 10 s to read) and gives the reply's
// body. A status other than 200 ends with "İşlem gerçekleştirilemedi. URL:<url>" and the
// silent abort; a transfer failure with its message. The body is never logged.
QString PostXmlRequest(const QString& url, const QString& request);
// &, <, >, " and ' as XML entities.
QString XmlEscape(const QString& text);

// --- User table --------------------------------------------------------------------------

// The shared user dataset on table USER (owned by the shared data module, made on first
// use) with its new-row and before-delete rules below.
TDDSet* UserTable();
// A new user row gets the level 7.
void tUserNewRecord(TDDSet* dataSet);
// Confirms "Kullanıcı Yetkileriyle Birlikte Silinecektir; Emin misiniz ?"; no ends with
// "İşlem iptal Edildi" and the silent abort, yes deletes the user's USERD rows.
void tUserBeforeDelete(TDDSet* dataSet);

// --- Passwords ---------------------------------------------------------------------------

// Whether user passwords are stored scrambled: the suite-wide Sistem/"Kullanici
// Sifreleri Sifreli" of the program name "ZENKORA".
bool UserPasswordsScrambled();
// The temporary password handed to new users, which a user must change at the next
// login: Login/"Gecici Sifre".
QString TemporaryPassword();
// The scrambled form of USER.SIFRESI the suite's programs share: each character's code
// less 13 as three digits, each new group put in front ("abc" -> "086085084").
// EConvertError for a character the form cannot hold (code below 13 or above 1012).
QString ScramblePassword(const QString& password);
// Reads three-digit groups back; a short tail is dropped, a group that is not a number
// raises EConvertError.
QString UnscramblePassword(const QString& scrambled);
