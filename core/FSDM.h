#pragma once
// The shared data module: one instance for the whole run (FSDM), created by the
// program block before every other module. It owns the connections through which
// every form reaches the database, runs the program's start-up (DataModuleCreate) and
// keeps the values that start-up reads for the rest of the run.
#include "ZenkoraDB.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>

class TDDSet;
class QWidget;

class TFSDM : public QObject {
    Q_OBJECT
public:
    // Creates the connections only; the start-up sequence is a separate step so that
    // a test can build the module over its own databases.
    explicit TFSDM(QObject* parent = nullptr);
    ~TFSDM() override;

    TZenkoraDB* DB = nullptr;          // company database
    TZenkoraDB* DBEnt = nullptr;       // branch database named in SUBELER
    TZenkoraDB* DBSetup = nullptr;     // setup database "ZOZIDEDORE"
    TZenkoraDB* DBAutoLog = nullptr;   // auto-log database
    TZenkoraDB* dbZENKORA = nullptr;   // the maker's central database

    // Shared datasets of the statement and query runners (SqlHelpers.h); each holds
    // the rows of its runner's last call.
    TDDSet* q = nullptr;
    TDDSet* qL = nullptr;
    TDDSet* q2 = nullptr;
    TDDSet* q3 = nullptr;
    TDDSet* q5 = nullptr;
    TDDSet* q6 = nullptr;
    TDDSet* qRapor = nullptr;
    TDDSet* qRaporTarih = nullptr;

    // Fields of the logged-in user and the run.
    QString TransLogId;
    bool StartedTramsLog = false;
    bool GridEnterIleYenile = false;
    QString User;
    QString UserID;
    QString UserG;
    QString UserName;
    QString UserSifre;
    QString UserMuhOnay;
    int SecilenDonemID = 0;
    bool DatabaseGenelBakimYapilmali = false;
    bool isSifreDegissin = false;
    QString RaporuMaileEmailAt;
    bool DeletingItems = false;

    // --- Values the start-up reads and keeps for the whole run -------------------------
    QString WindowsUser;                  // login name of the user running the program
    QString HostName;
    QString HostAddress;                  // IPv4, dotted
    QString MenuFile;                     // "<app>/MNU/<user or computer>.MNU"
    bool ExcelBackgroundColors = true;    // "Excel"/"Excelde Background Renkleri Kullan"
    QString LiraCode = QStringLiteral("TL");
    QString MainCurrency = QStringLiteral("TL");
    bool ShowReportSqlWithFilters = false;  // the report filter form shows the finished statement
    QString NoRightMessage;               // own text of the "no right" box of the form openers
    bool RecordHistoryOn = true;          // "Sistem"/"Log Tutma Aktif"
    bool FormNameRecordMode = false;      // "Sistem"/"Form Adı Kaydet Modu"
    bool BalanceAsDifference = false;     // "Mizanda Bakiye Sutunlarini Fark Alarak Hesapla"
    bool TextOutputReadOnly = true;       // "Ekran Ciktisina Mudahale Edilemesin"
    bool LongSqlLogOn = false;            // "UZUNSQL Log tutma aktif"
    int LongSqlLimit = 3;                 // seconds
    bool BoldGridContent = false;         // list content in bold, read by the list models
    QString SkinName = QStringLiteral("DevExpressStyle");
    bool NativeStyle = false;             // the platform's own style, no skin palette

    // The start-up of the whole program. Steps that end in a failure end the start-up
    // there (the exception rises to the caller; a silent abort after a message is
    // EAbort); the module stays usable with the values set so far.
    void DataModuleCreate();
    // Closes the company connection.
    void DataModuleDestroy();

    // Binds the connections' handlers (done by DataModuleCreate; a module built by a
    // test over connection strings of its own can run without them). Idempotent.
    void ConnectHandlers();

    // Connection handlers.
    void DBBeforeConnect();
    void DBAfterConnect();
    void DBBeginTransComplete();
    void DBCommitTransComplete(const TDbError* error);
    void DBRollbackTransComplete(const TDbError* error);
    void DBWillExecute(const QString& sql);
    void DBEntBeforeConnect();
    void DBEntAfterConnect();
    void DBSetupBeforeConnect();
    void DBSetupWillExecute(const QString& sql);
    void DBSetupExecuteComplete(const QString& sql, int rowsAffected, const TDbError* error);
    void DBAutoLogBeforeConnect();
    void dbZENKORABeforeConnect();

    // Closes the open transaction-log row with "Commit" or "Rollback" and the
    // database's error, when one is open.
    void EndTransactionLog(const QString& result, const TDbError* error);

    // Chooses the look of the program: the platform style ("Native") or one of the five
    // skin palettes, by the stored theme or, when that is empty, by the day.
    void GorunumuAyarla(const QDate& today = QDate::currentDate());
    // Whether a form takes the skin: the report engine's forms ("Tfrx...") and two
    // fixed forms keep the platform look.
    static void dxSkinCSkinForm(QObject* sender, QWidget* form, bool& useSkin, const QString& skinName);
    // The skin of a day number (days since 30 December 1899).
    static QString DaySkinName(qint64 dayNumber);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void prepareEmbeddedDatabases();
    void openServerAtStart();
    void moveUserPasswordSetting();
    void applySkin();

    bool m_handlersConnected = false;
    bool m_skinFilterInstalled = false;
    QDateTime m_longSqlStart;
    QString m_longSqlText;
};

// The single instance; null until the program block (or a test) creates it.
extern TFSDM* FSDM;

// --- Connection settings ------------------------------------------------------------------
// Connection INI ("Database.Ini", "DataMuh.Ini" for module code 64) beside the executable:
// [Database] "SQL Server 2000" ("1" the server, else the embedded file), [SQL Server
// Params] "Server Name", "Login Name", "Pswd Encrypted", "Numeric Pswd Encrypted",
// "Database Name", [Hotel] "Veri Tabanı Dosyası", [Otel] "Program Tarihi Gece Raporu
// Alınca Değişsin". Values nobody may find in the connection INI (the default password
// of the suite's own server instance, the central database's connection) come from
// "Deployment.Ini", which the installation provides readable by its owner only.

// Reads the connection INI into the program-wide connection values (Program()); a
// missing key is written with its default (a password never is).
void ReadConnectionSettings();
// The work of the company connection's before-connect handler: the explicit string
// when one is set, else the INI's database (the chosen one first). Without a usable
// string the opening stops with a message naming the INI keys to fill.
void ConfigureCompanyConnection(TZenkoraDB* conn);
// Gives the connection the string for that database (server mode) or database file
// (embedded mode; nothing for an empty name). True when the connection has a string.
// An embedded file is created on opening only on the first start of an installation
// (EmbeddedDatabaseMayBeCreated); otherwise opening a missing file fails naming it.
bool SetConnectionDatabase(TZenkoraDB* conn, const QString& databaseName);
// Reads the settings, then the server string for the database (the INI's when empty);
// empty when login, database or server is missing.
QString BuildSqlConnectionString(const QString& databaseName);
// "Provider=SQLOLEDB;User ID=..;Password=..;Persist Security Info=True;Initial
// Catalog=..;Data Source=.." from the program-wide values; empty when login, database
// or server is empty.
QString SqlServerConnectionString(const QString& databaseName);
// The embedded database file an INI name stands for: under the application folder, "\"
// read as "/", and an ".MDB" name (the file-database installations' default) opened as
// the same name with ".db".
QString EmbeddedDatabaseFile(const QString& iniName);
// True on the first start of an installation: the file the INI name stands for is
// missing and its folder holds no embedded database yet (a missing folder counts only
// when it is a sub-folder of the application folder, not a configured absolute one).
bool EmbeddedDatabaseMayBeCreated(const QString& iniName);
// The password of the connection INI. A plain "Numeric Pswd Encrypted" is moved into
// "Pswd Encrypted" in scrambled form (ScramblePassword, Session.h; and blanked, unless
// the server is the suite's own instance). A stored value that is not a scrambled
// password (three-digit groups) raises EConvertError naming the key.
QString ReadIniPassword();
// The default server name. A Linux machine keeps no list of local server instances,
// so it is empty and the name is asked for.
QString DefaultServerName();
// The "Data Source" of the company connection string; "No Database Selected" without one.
QString CompanyDataSource();
// The maker's central database (dbZENKORA, the central report store): Deployment.Ini
// [Central Database] "Server Name", "Database Name", "Login Name", "Password", "Encrypt"
// ("1": the driver requires an encrypted connection), or "Database File" for an
// embedded installation. Raises EDatabaseError naming the keys
// when they are not filled. The text carries the password: never log or show it.
QString CentralDatabaseConnectionString();
// A value of "Deployment.Ini" beside the executable; empty when the file or key is missing.
// The file is never written by the program.
QString DeploymentSetting(const QString& section, const QString& key);
