#include "FSDM.h"
#include "TimingTrace.h"

#include "Abort.h"
#include "AppPaths.h"
#include "ConnString.h"
#include "Currency.h"
#include "DDSet.h"
#include "EFaturaMode.h"
#include "ErrorRouter.h"
#include "Folders.h"
#include "Helpers.h"
#include "HostInfo.h"
#include "IniFile.h"
#include "Lookups.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "SchemaObjects.h"
#include "SchemaTables.h"
#include "SchemaUpkeep.h"
#include "Session.h"
#include "Settings.h"
#include "SharedRoutines.h"
#include "StartupStop.h"
#include "SqlHelpers.h"
#include "Translate.h"

#include <QApplication>
#include <QEvent>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPalette>
#include <QPointer>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStyle>
#include <QTranslator>
#include <QWidget>

TFSDM* FSDM = nullptr;

namespace {

const QString kSetupDatabase = QStringLiteral("ZOZIDEDORE");
const QString kAutoLogDatabase = QStringLiteral("AUTOLOG");
const QString kParams = QStringLiteral("SQL Server Params");
const QString kPswdKey = QStringLiteral("Pswd Encrypted");
const QString kNumericPswdKey = QStringLiteral("Numeric Pswd Encrypted");
const QString kDatabaseFileKey = QStringLiteral("Veri Tabanı Dosyası");
const QString kDeploymentIni = QStringLiteral("Deployment.Ini");
const QString kNoDatabase = QStringLiteral("No Database Selected");
// The login time-out of one connection attempt, and the time-out of the statements
// that set up a new session (seconds).
constexpr int kServerLoginSeconds = 15;
constexpr int kSessionSetupSeconds = 10;

// The condition of the suite-wide "user passwords are scrambled" setting.
const QString kPasswordSettingWhere =
    QStringLiteral(" SECTIONSTR='Sistem' AND KEYNAME ='Kullanici Sifreleri Sifreli' ");

QString connectionIniFile()
{
    return ConnectionIniName() + QStringLiteral(".Ini");
}

bool connectionIniHasKey(const QString& section, const QString& key)
{
    TIniFile ini(AppPaths::Resolve(connectionIniFile()));
    return ini.ValueExists(section, key);
}

// A value of an OLE DB string, quoted the way the string's reader takes it back, so
// that a ";" in a password cannot end the value.
QString oleDbValue(const QString& value)
{
    if (!value.contains(';') && !value.contains('"') && !value.contains('\'') && value == value.trimmed())
        return value;
    QString v = value;
    return '"' + v.replace('"', QStringLiteral("\"\"")) + '"';
}

QString messageOf(const std::exception& e)
{
    if (const auto* d = dynamic_cast<const EDatabaseError*>(&e))
        return d->message();
    if (const auto* c = dynamic_cast<const EConvertError*>(&e))
        return c->message();
    return QString::fromUtf8(e.what());
}

// Runs a step whose failure must not end the start-up.
template <typename F>
void guarded(F&& step)
{
    try {
        step();
    } catch (...) {
    }
}

// The connection string of another database of the company's installation: on the
// company connection's server, or the file of that name beside the company file.
QString siblingConnectionString(TZenkoraDB* company, const QString& database)
{
    const QString text = company ? company->ConnectionString() : QString();
    if (!text.isEmpty()) {
        const QString sibling = SiblingConnectionString(text, database);
        if (!sibling.isEmpty())
            return sibling;
    }
    const TProgramValues& p = Program();
    if (p.SqlServerMode)
        return SqlServerConnectionString(database);
    const QString companyName = p.ChosenDatabaseName.isEmpty() ? p.DatabaseName : p.ChosenDatabaseName;
    if (companyName.isEmpty())
        return QString();
    return SqliteConnectionString(QFileInfo(EmbeddedDatabaseFile(companyName)).absolutePath() + '/' + database +
                                  QStringLiteral(".db"));
}

void setSiblingConnection(TZenkoraDB* company, TZenkoraDB* conn, const QString& database)
{
    const QString text = siblingConnectionString(company, database);
    if (text.isEmpty())
        return;
    // The installation's own databases beside an embedded company file are made on
    // first use, as a server keeps its setup database.
    conn->CreateIfMissing = MayCreateDatabaseFile(text);
    conn->SetConnectionString(text);
}

bool applicationHasComponent(const QString& name)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name)
            return true;
    return false;
}

// A string list's comma text: items holding blanks, commas or quotes are double-quoted.
QString commaText(const QStringList& items)
{
    QStringList out;
    for (const QString& s : items) {
        bool quote = s.isEmpty();
        for (QChar c : s)
            if (c.unicode() <= ' ' || c == ',' || c == '"')
                quote = true;
        if (quote) {
            QString v = s;
            out << '"' + v.replace('"', QStringLiteral("\"\"")) + '"';
        } else {
            out << s;
        }
    }
    return out.join(',');
}

// --- Look ---------------------------------------------------------------------------------

const QStringList& daySkins()
{
    static const QStringList names{QStringLiteral("Caramel"), QStringLiteral("Lilian"),
                                   QStringLiteral("Office2010Blue"), QStringLiteral("MoneyTwins"),
                                   QStringLiteral("Xmas2008Blue")};
    return names;
}

// The palettes standing for the five skins; false for any other name.
bool skinPalette(const QString& name, QPalette& palette)
{
    struct Skin {
        const char* name;
        QRgb button;
        QRgb window;
        QRgb highlight;
    };
    static const Skin skins[] = {
        {"Caramel", 0xD9C3A0, 0xEDE3D1, 0x9C5B2E},
        {"Lilian", 0xDCCBE3, 0xF1E9F4, 0x8E5BA6},
        {"Office2010Blue", 0xCFDDEE, 0xDFE9F5, 0x3C7FB1},
        {"MoneyTwins", 0xBFCBDA, 0xD8E0EA, 0x4A6FA5},
        {"Xmas2008Blue", 0xA9C1E6, 0xC9D8EE, 0x2B4F8C},
    };
    for (const Skin& s : skins) {
        if (name.compare(QString::fromLatin1(s.name), Qt::CaseInsensitive) != 0)
            continue;
        palette = QPalette(QColor(s.button), QColor(s.window));
        palette.setColor(QPalette::Highlight, QColor(s.highlight));
        palette.setColor(QPalette::HighlightedText, Qt::white);
        return true;
    }
    return false;
}

// The style the platform gave the program before any skin was applied.
QString& platformStyleName()
{
    static QString name;
    return name;
}

void installQtTurkish()
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return;
    static QPointer<QTranslator> installed;
    if (installed)
        return;
    auto* tr = new QTranslator(app);
    if (tr->load(QStringLiteral("qtbase_tr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(tr)) {
        installed = tr;
        return;
    }
    delete tr;
}

// Without a screen nobody closes a box: the opening fails with the text instead.
[[noreturn]] void throwUndefinedConnection(TZenkoraDB* conn, const QString& text)
{
    TDbError e;
    e.source = conn->objectName();
    e.description = text;
    e.connectionFailure = true;
    throw EDatabaseError(e, QString());
}

} // namespace

// --- Connection settings ------------------------------------------------------------------

QString DeploymentSetting(const QString& section, const QString& key)
{
    TIniFile ini(AppPaths::Resolve(kDeploymentIni));
    return ini.ReadString(section, key, QString());
}

QString DefaultServerName()
{
    // The list of local server instances lives in the Windows registry; a Linux
    // machine has none, so no instance of the suite's own can be offered.
    return QString();
}

QString ReadIniPassword()
{
    QString stored = ReadIniSetting(kParams, kPswdKey, QString());
    const QString plain = ReadIniSetting(kParams, kNumericPswdKey, QString());
    if (stored.isEmpty() && !plain.isEmpty()) {
        QString scrambled;
        try {
            scrambled = ScramblePassword(plain);
        } catch (const EConvertError& e) {
            throw EConvertError(QStringLiteral("%1 [%2] \"%3\": %4")
                                    .arg(connectionIniFile(), kParams, kNumericPswdKey, e.message()));
        }
        WriteIniSetting(kParams, kPswdKey, scrambled);
        // The suite's own instance keeps reading the plain key; for any other server the
        // plain copy has done its work.
        if (!Program().ServerName.contains(Program().InstanceMarker, Qt::CaseInsensitive))
            WriteIniSetting(kParams, kNumericPswdKey, QString());
        stored = ReadIniSetting(kParams, kPswdKey, QString());
    }
    // Every group must be three digits; a stored value that is not is a broken file,
    // not a password to guess at.
    for (QChar c : stored)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw EConvertError(QStringLiteral("%1 [%2] \"%3\": şifre biçimi geçersiz, üçer rakamlık gruplar bekleniyor.")
                                    .arg(connectionIniFile(), kParams, kPswdKey));
    // The connection's password is one in use: no log or message shows it.
    const QString password = UnscramblePassword(stored);
    RegisterSecret(password);
    return password;
}

void ReadConnectionSettings()
{
    TProgramValues& p = Program();
    p.SqlServerMode = ReadIniSetting(QStringLiteral("Database"), QStringLiteral("SQL Server 2000"), QStringLiteral("1")) ==
                      QLatin1String("1");
    p.ServerName = ReadIniSetting(kParams, QStringLiteral("Server Name"), DefaultServerName());
    if (p.ServerName.contains(p.InstanceMarker, Qt::CaseInsensitive)) {
        // The suite's own instance: the plain key, else the installation's default
        // password, which stays out of the connection INI.
        if (connectionIniHasKey(kParams, kNumericPswdKey))
            p.Password = ReadIniSetting(kParams, kNumericPswdKey, QString());
        else
            p.Password = DeploymentSetting(QStringLiteral("SQL Server Instance"), QStringLiteral("Default Password"));
    } else {
        p.Password = ReadIniPassword();
    }
    p.LoginName = ReadIniSetting(kParams, QStringLiteral("Login Name"), QStringLiteral("SA"));
    p.ProgramDateFromTable = ReadIniSetting(QStringLiteral("Otel"), QStringLiteral("Program Tarihi Gece Raporu Alınca Değişsin"),
                                            QStringLiteral("1")) == QLatin1String("1");
    p.PasswordPart = p.Password.isEmpty()
                         ? QStringLiteral(";Persist Security Info=False;")
                         : QStringLiteral(";Password=") + oleDbValue(p.Password) + QStringLiteral(";Persist Security Info=True;");
    if (p.SqlServerMode)
        p.DatabaseName = ReadIniSetting(kParams, QStringLiteral("Database Name"), QString());
    else
        p.DatabaseName = ReadIniSetting(p.AccessSection, kDatabaseFileKey, QStringLiteral("DB\\ZENKORA.MDB"));
}

QString SqlServerConnectionString(const QString& databaseName)
{
    const TProgramValues& p = Program();
    if (p.LoginName.isEmpty() || databaseName.isEmpty() || p.ServerName.isEmpty())
        return QString();
    return QStringLiteral("Provider=SQLOLEDB;User ID=") + oleDbValue(p.LoginName) + p.PasswordPart +
           QStringLiteral("Initial Catalog=") + oleDbValue(databaseName) + QStringLiteral(";Data Source=") +
           oleDbValue(p.ServerName);
}

QString BuildSqlConnectionString(const QString& databaseName)
{
    ReadConnectionSettings();
    return SqlServerConnectionString(databaseName.isEmpty() ? Program().DatabaseName : databaseName);
}

QString EmbeddedDatabaseFile(const QString& iniName)
{
    QString name = AppPaths::Normalize(iniName.trimmed());
    // Installations of the file-database era name an ".MDB" file; the embedded engine
    // keeps the same name with its own extension.
    if (name.endsWith(QStringLiteral(".mdb"), Qt::CaseInsensitive))
        name = name.left(name.size() - 4) + QStringLiteral(".db");
    return AppPaths::Resolve(name);
}

bool EmbeddedDatabaseMayBeCreated(const QString& iniName)
{
    const QString file = EmbeddedDatabaseFile(iniName);
    if (QFileInfo::exists(file))
        return false;
    const QDir folder = QFileInfo(file).absoluteDir();
    // A configured folder of its own that is not there is an unmounted share or a moved
    // folder; the application's own sub-folder is made on the first start.
    if (!folder.exists())
        return QDir::isRelativePath(AppPaths::Normalize(iniName.trimmed()));
    return folder.entryList({QStringLiteral("*.db")}, QDir::Files).isEmpty();
}

bool SetConnectionDatabase(TZenkoraDB* conn, const QString& databaseName)
{
    conn->Close();
    if (Program().SqlServerMode) {
        conn->SetConnectionString(SqlServerConnectionString(databaseName));
    } else if (!databaseName.isEmpty()) {
        // The file the connection INI names is the company database. Only the first
        // start of an installation makes it; later a missing file is an error that names
        // it, so that a typo never starts the program on a new, empty database.
        conn->CreateIfMissing = EmbeddedDatabaseMayBeCreated(databaseName);
        conn->SetConnectionString(SqliteConnectionString(EmbeddedDatabaseFile(databaseName)));
    }
    return !conn->ConnectionString().isEmpty();
}

void ConfigureCompanyConnection(TZenkoraDB* conn)
{
    TProgramValues& p = Program();
    if (!p.ExplicitConnectionString.isEmpty()) {
        conn->Close();
        // A database chosen by its string is one that exists; only the first start makes one.
        conn->CreateIfMissing = false;
        conn->SetConnectionString(p.ExplicitConnectionString);
        return;
    }
    ReadConnectionSettings();
    const QString name = p.ChosenDatabaseName.isEmpty() ? p.DatabaseName : p.ChosenDatabaseName;
    p.CurrentDatabaseName = name;
    if (SetConnectionDatabase(conn, name))
        return;
    // The database-selection dialog writes the choice into the INI and gives the
    // connection its string; declined, or with nobody to answer it, the keys to fill
    // are named (without a box where nobody would close it, or while the dialog is
    // open and one of its reads got here).
    if (ShowDatabaseSelection() && !conn->ConnectionString().isEmpty())
        return;
    const QString text =
        QStringLiteral("Veri tabanı bağlantısı tanımlı değil. %1 dosyasında [%2] bölümünün \"Server Name\", "
                       "\"Login Name\" ve \"Database Name\" anahtarlarını doldurunuz; gömülü veri tabanı "
                       "için [Database] \"SQL Server 2000\" = 0 ve [%3] \"%4\" anahtarını kullanınız.")
            .arg(connectionIniFile(), kParams, p.AccessSection, kDatabaseFileKey);
    if (!WindowsCanBeAnswered() || DatabaseSelectionOpen())
        throwUndefinedConnection(conn, text);
    ShowErrorAbort(text);
}

QString CompanyDataSource()
{
    if (!FSDM || !FSDM->DB || FSDM->DB->ConnectionString().isEmpty())
        return kNoDatabase;
    const TOleDbConnString cs = TOleDbConnString::Parse(FSDM->DB->ConnectionString());
    if (!cs.has(QStringLiteral("Data Source")))
        return kNoDatabase;
    return cs.dataSource();
}

// --- The module ---------------------------------------------------------------------------

TFSDM::TFSDM(QObject* parent)
    : QObject(parent)
{
    setObjectName("FSDM");
    // The datasets come first so that they go before the connections they use.
    const auto dataset = [this](const char* name) {
        auto* ds = new TDDSet(this);
        ds->setObjectName(QString::fromLatin1(name));
        return ds;
    };
    q = dataset("q");
    qL = dataset("qL");
    q2 = dataset("q2");
    q3 = dataset("q3");
    q5 = dataset("q5");
    q6 = dataset("q6");
    qRapor = dataset("qRapor");
    qRaporTarih = dataset("qRaporTarih");
    DB = new TZenkoraDB(this, "DB");
    DB->CommandTimeout = 300;
    // One attempt at a server on the same network answers in well under this; a server
    // that does not is told in seconds, not minutes.
    DB->ConnectionTimeout = kServerLoginSeconds;
    DBEnt = new TZenkoraDB(this, "DBEnt");
    DBSetup = new TZenkoraDB(this, "DBSetup");
    DBSetup->ConnectionTimeout = kServerLoginSeconds;
    DBAutoLog = new TZenkoraDB(this, "DBAutoLog");
    DBAutoLog->ConnectionTimeout = kServerLoginSeconds;
    dbZENKORA = new TZenkoraDB(this, "dbZENKORA");
    dbZENKORA->ConnectionTimeout = 100;
    FSDM = this;
}

TFSDM::~TFSDM()
{
    DataModuleDestroy();
    if (FSDM == this) {
        FSDM = nullptr;
        // The program date is read through this module.
        if (m_handlersConnected)
            SetProgramDateSource({});
    }
}

void TFSDM::DataModuleDestroy()
{
    if (DB)
        DB->Close();
}

void TFSDM::ConnectHandlers()
{
    if (m_handlersConnected)
        return;
    m_handlersConnected = true;
    connect(DB, &TZenkoraDB::beforeConnect, this, &TFSDM::DBBeforeConnect);
    connect(DB, &TZenkoraDB::afterConnect, this, &TFSDM::DBAfterConnect);
    connect(DB, &TZenkoraDB::beginTransComplete, this, &TFSDM::DBBeginTransComplete);
    connect(DB, &TZenkoraDB::commitTransComplete, this, &TFSDM::DBCommitTransComplete);
    connect(DB, &TZenkoraDB::rollbackTransComplete, this, &TFSDM::DBRollbackTransComplete);
    connect(DB, &TZenkoraDB::willExecute, this, &TFSDM::DBWillExecute);
    connect(DBEnt, &TZenkoraDB::beforeConnect, this, &TFSDM::DBEntBeforeConnect);
    connect(DBEnt, &TZenkoraDB::afterConnect, this, &TFSDM::DBEntAfterConnect);
    connect(DBSetup, &TZenkoraDB::beforeConnect, this, &TFSDM::DBSetupBeforeConnect);
    connect(DBSetup, &TZenkoraDB::willExecute, this, &TFSDM::DBSetupWillExecute);
    connect(DBSetup, &TZenkoraDB::executeComplete, this, &TFSDM::DBSetupExecuteComplete);
    // The timing trace sees every statement of both connections, before and after it runs.
    for (TZenkoraDB* conn : {DB, DBSetup}) {
        connect(conn, &TZenkoraDB::willExecute, this, [](const QString& sql) { TimingTraceSql(sql); });
        connect(conn, &TZenkoraDB::executeComplete, this,
                [](const QString& sql, int, const TDbError*) { TimingTraceSql(sql); });
    }
    connect(DBAutoLog, &TZenkoraDB::beforeConnect, this, &TFSDM::DBAutoLogBeforeConnect);
    connect(dbZENKORA, &TZenkoraDB::beforeConnect, this, &TFSDM::dbZENKORABeforeConnect);
}

// --- Company connection --------------------------------------------------------------------

void TFSDM::DBBeforeConnect()
{
    ConfigureCompanyConnection(DB);
}

void TFSDM::DBAfterConnect()
{
    // A session setting is answered at once by a server that works: a short time-out
    // tells one that went silent after the login.
    const int saved = DB->CommandTimeout;
    const auto restore = qScopeGuard([this, saved] { DB->CommandTimeout = saved; });
    DB->CommandTimeout = kSessionSetupSeconds;
    DB->ExecSql(QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED"));
}

void TFSDM::DBBeginTransComplete()
{
    if (ReadSetting(QStringLiteral("TransLog"), QStringLiteral("Transaction Log Aktif"), QStringLiteral("0")) !=
        QLatin1String("1"))
        return;
    TransLogId = NewGuidString();
    StartedTramsLog = true;
    const QString title = Program().AppTitle.isEmpty() ? QCoreApplication::applicationName() : Program().AppTitle;
    try {
        DBSetup->ExecSql(QStringLiteral("INSERT INTO ZOZIDEDORE..TRANSACTION_LOG (UUID, PROGRAM, KULLANICI, BILGISAYAR) "
                                        "VALUES \r\n(") +
                         SqlQuote(TransLogId) + ',' + SqlQuote(title) + ',' + SqlQuote(User) + ',' +
                         SqlQuote(ComputerName()) + ')');
    } catch (...) {
        // The transaction must not stay open behind a begin that reports a failure.
        StartedTramsLog = false;
        try {
            DB->RollbackTrans();
        } catch (...) {
        }
        throw;
    }
}

void TFSDM::DBCommitTransComplete(const TDbError* error)
{
    EndTransactionLog(QStringLiteral("Commit"), error);
}

void TFSDM::DBRollbackTransComplete(const TDbError* error)
{
    EndTransactionLog(QStringLiteral("Rollback"), error);
}

void TFSDM::DBWillExecute(const QString& sql)
{
    if (!StartedTramsLog)
        return;
    // Bound values: the statement text is stored as it is, whatever it holds.
    DBSetup->ExecSql(QStringLiteral("INSERT INTO TRANSACTION_SQLS (UUID, [SQL]) VALUES (?, ?)"),
                     {QStringLiteral("{") + TransLogId + QStringLiteral("}"), sql});
}

void TFSDM::EndTransactionLog(const QString& result, const TDbError* error)
{
    if (!StartedTramsLog)
        return;
    StartedTramsLog = false;
    QStringList lines;
    if (error) {
        const auto plain = [](QString s) { return s.replace('\'', '`'); };
        lines << QStringLiteral("Number : ") + QString::number(error->number)
              << QStringLiteral("Source : ") + plain(error->source)
              << QStringLiteral("Description : ") + plain(error->description)
              << QStringLiteral("SQLState : ") + plain(error->sqlState);
    }
    DBSetup->ExecSql(QStringLiteral("UPDATE TRANSACTION_LOG SET BITIS = %1, SONUC = %2, SONUC_LOG = %3 WHERE UUID = %4 ")
                         .arg(SqlDateTime(QDateTime::currentDateTime()), SqlQuote(result), SqlQuote(commaText(lines)),
                              SqlQuote(TransLogId)));
}

// --- Other connections ------------------------------------------------------------------------

void TFSDM::DBEntBeforeConnect()
{
    const QString id = DB->eSUBEID.trimmed();
    if (id.isEmpty())
        ShowErrorAbort(QStringLiteral("Kullanıcı Şubesi Belirlenmemiş ! Ent DB Açılamaz."));
    bool ok = false;
    const qlonglong branch = id.toLongLong(&ok);
    if (!ok)
        ShowErrorAbort(QStringLiteral("Kullanıcı Şubesi geçersiz ! Ent DB Açılamaz."));
    const QString where = QStringLiteral(" FROM SUBELER WHERE SUBEID=0") + QString::number(branch);
    QString text = SqlLookup((applicationHasComponent(QStringLiteral("FVedediziEnt")) ? QStringLiteral("SELECT VEDEDIZICONNSTR")
                                                                                      : QStringLiteral("SELECT HOTELCONNSTR")) +
                                 where,
                             DB);
    if (applicationHasComponent(QStringLiteral("FMuhFisAktarim")))
        text = SqlLookup(QStringLiteral("SELECT VORELCONNSTR") + where, DB);
    DBEnt->SetConnectionString(text);
}

void TFSDM::DBEntAfterConnect()
{
    for (const char* sql : {"ALTER TABLE DEPGGMUH ADD FHESAPID INT", "ALTER TABLE FATISL ADD MASMERID INT",
                            "ALTER TABLE PANDEPTGG ADD FHESAPID INT"}) {
        try {
            DBEnt->ExecSql(QString::fromLatin1(sql));
        } catch (const std::exception&) {
            // The column is there already, or the database has no such table.
        }
    }
}

void TFSDM::DBSetupBeforeConnect()
{
    setSiblingConnection(DB, DBSetup, kSetupDatabase);
}

void TFSDM::DBAutoLogBeforeConnect()
{
    setSiblingConnection(DB, DBAutoLog, kAutoLogDatabase);
}

void TFSDM::dbZENKORABeforeConnect()
{
    dbZENKORA->SetConnectionString(CentralDatabaseConnectionString());
}

QString CentralDatabaseConnectionString()
{
    const QString section = QStringLiteral("Central Database");
    // An embedded installation keeps the central store in a database file of its own.
    const QString file = DeploymentSetting(section, QStringLiteral("Database File"));
    if (!file.isEmpty())
        return SqliteConnectionString(AppPaths::Resolve(file));
    const QString server = DeploymentSetting(section, QStringLiteral("Server Name"));
    const QString database = DeploymentSetting(section, QStringLiteral("Database Name"));
    const QString login = DeploymentSetting(section, QStringLiteral("Login Name"));
    if (server.isEmpty() || database.isEmpty() || login.isEmpty()) {
        TDbError e;
        e.source = QStringLiteral("dbZENKORA");
        e.description = QStringLiteral("Merkez veri tabanı bağlantısı tanımlı değil: %1 [%2] \"Server Name\", "
                                       "\"Database Name\", \"Login Name\" ve \"Password\" anahtarlarını doldurunuz.")
                            .arg(kDeploymentIni, section);
        e.connectionFailure = true;
        throw EDatabaseError(e, QString());
    }
    TOleDbConnString cs;
    cs.set(QStringLiteral("Provider"), QStringLiteral("SQLOLEDB.1"));
    cs.set(QStringLiteral("Password"), DeploymentSetting(section, QStringLiteral("Password")));
    cs.set(QStringLiteral("Persist Security Info"), QStringLiteral("True"));
    cs.set(QStringLiteral("User ID"), login);
    cs.set(QStringLiteral("Initial Catalog"), database);
    cs.set(QStringLiteral("Data Source"), server);
    // The central server is reached over the internet: an installation may require
    // encryption of the whole connection.
    if (DeploymentSetting(section, QStringLiteral("Encrypt")) == QLatin1String("1"))
        cs.set(QStringLiteral("Use Encryption for Data"), QStringLiteral("True"));
    return cs.toString();
}

// --- Long-statement log --------------------------------------------------------------------

void TFSDM::DBSetupWillExecute(const QString& sql)
{
    if (!LongSqlLogOn)
        return;
    m_longSqlStart = QDateTime::currentDateTime();
    m_longSqlText = sql;
}

void TFSDM::DBSetupExecuteComplete(const QString& sql, int rowsAffected, const TDbError* error)
{
    (void)error;
    if (!LongSqlLogOn)
        return;
    Program().LastRowsAffected = rowsAffected;
    if (sql.contains(QStringLiteral("INSERT INTO LOG"), Qt::CaseInsensitive) || !m_longSqlStart.isValid())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    const double seconds = m_longSqlStart.msecsTo(now) / 1000.0;
    if (seconds <= LongSqlLimit || sql != m_longSqlText)
        return;
    QString text = sql;
    text.replace('\'', '"');
    // The setup database has no LOG table: the row goes to the company database,
    // where the audit rows are.
    const QString insert =
        QStringLiteral("INSERT INTO LOG (TARIH,SAAT,[USER],ISLEM,[TABLE],KAYITNO,DEGISIKLIK,ICERIK1) VALUES (") +
        SqlDate(now.date()) + ',' + SqlQuote(now.time().toString(QStringLiteral("HH:mm:ss"))) + ',' +
        SqlQuote(DB->eUserCode.left(15)) + ',' + SqlQuote(QStringLiteral("SQLTEST")) + ',' +
        SqlQuote(QStringLiteral("UZUNZAMAN")) + QStringLiteral(",0,") +
        SqlQuote(QStringLiteral("Sure (sn): ") + QString::number(seconds)) + ',' + SqlQuote(text) + ')';
    try {
        DB->ExecSql(insert);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        ShowMsg(MaskSecrets(TranslateText(QStringLiteral("SQL Loga Kaydedilemedi")) + QStringLiteral("; ") + insert +
                            '\n' + messageOf(e)));
    }
}

// --- Start-up --------------------------------------------------------------------------------

void TFSDM::openServerAtStart()
{
    // The first use of the server, on its own: the wait window says where the program is
    // connecting while the attempt runs, and a failure stops here, once, before any
    // other statement would try again. The window opens once the attempt is under way,
    // so that what it reads meanwhile (its settings) does not start an attempt of its own.
    const QMetaObject::Connection shown = connect(DB, &TZenkoraDB::connectionAttempt, this, [this] {
        ShowWaitForm(QStringLiteral("Sunucuya bağlanılıyor: %1").arg(DescribeConnectionTarget(DB->ConnectionString())));
    });
    auto close = qScopeGuard([&shown] {
        QObject::disconnect(shown);
        CloseWaitForm();
    });
    try {
        DB->Open();
    } catch (const EDatabaseError& e) {
        // The start stops with this failure: the windows that tell it (which read their
        // settings) must not try the server again.
        if (e.isConnectionFailure())
            DB->HoldClosed(e.message());
        throw;
    }
    QObject::disconnect(shown);
    close.dismiss();
}

void TFSDM::prepareEmbeddedDatabases()
{
    TZenkoraDB& db = *DB;
    db.Open();
    // A company file without its settings table is new: it gets the tables of the
    // standard, front-office and point-of-sale modules, as a company made by the
    // database dialog does.
    if (!db.Ops().TableExists(QStringLiteral("CONFIG"))) {
        MaintainTable(SayaclarTableDef(), &db);
        MaintainTable(*TFDMSTDTABLO().table(QStringLiteral("CONFIG")), &db);
        MaintainModuleTables(TFDMSTDTABLO(), &db);
        MaintainModuleTables(TFDMONTABLO(), &db);
        MaintainModuleTables(TFDMONSATISTABLO(), &db);
        MaintainModuleTables(TFDMPOSTABLO(), &db);
        DatabaseGenelBakimYapilmali = true;
    }
    // The setup file beside it is made with its dictionary rows when it holds no table
    // yet; one that exists without its dictionary is left to the check of the start-up.
    EnsureSetupDatabase();
}

void TFSDM::moveUserPasswordSetting()
{
    // One row of the suite's own program name keeps the setting; it says "1" when any
    // program's row said so.
    const QStringList lines{
        QStringLiteral(" DECLARE @VALUESTR NVARCHAR(10) "),
        QStringLiteral(" SELECT TOP 1 @VALUESTR = VALUESTR FROM CONFIG WHERE") + kPasswordSettingWhere +
            QStringLiteral("AND VALUESTR='1' "),
        QStringLiteral("  "),
        QStringLiteral(" DELETE FROM CONFIG WHERE  PROGNAME <> 'ZENKORA' AND") + kPasswordSettingWhere,
        QStringLiteral("  "),
        QStringLiteral("  IF NOT EXISTS (SELECT VALUESTR FROM CONFIG WHERE PROGNAME='ZENKORA' AND") +
            kPasswordSettingWhere + QStringLiteral(") "),
        QStringLiteral("     INSERT INTO CONFIG (PROGNAME,SECTIONSTR,KEYNAME,VALUESTR) SELECT "
                       "'ZENKORA','Sistem','Kullanici Sifreleri Sifreli',ISNULL(@VALUESTR,'0') "),
        QStringLiteral("  IF @VALUESTR='1' "),
        QStringLiteral("     UPDATE CONFIG SET VALUESTR='1' WHERE PROGNAME='ZENKORA' AND") + kPasswordSettingWhere,
    };
    TZenkoraDB& db = *DB;
    db.Ops().RunProceduralBatch(
        lines.join(QStringLiteral("\n\r")), [&db](const QString& sql) { ExecSqlTimed(sql, &db); },
        [&db] {
            const bool anyOn = !db.OpenQuery(QStringLiteral("SELECT TOP 1 VALUESTR FROM CONFIG WHERE") +
                                             kPasswordSettingWhere + QStringLiteral("AND VALUESTR='1'"))
                                    .isEmpty();
            db.ExecSql(QStringLiteral("DELETE FROM CONFIG WHERE PROGNAME <> 'ZENKORA' AND") + kPasswordSettingWhere);
            const TQueryResult own = db.OpenQuery(QStringLiteral("SELECT VALUESTR FROM CONFIG WHERE PROGNAME='ZENKORA' AND") +
                                                  kPasswordSettingWhere);
            if (own.isEmpty())
                db.ExecSql(QStringLiteral("INSERT INTO CONFIG (PROGNAME,SECTIONSTR,KEYNAME,VALUESTR) VALUES "
                                          "('ZENKORA','Sistem','Kullanici Sifreleri Sifreli',") +
                           (anyOn ? QStringLiteral("'1')") : QStringLiteral("'0')")));
            else if (anyOn && own.value(0, 0).toString() != QLatin1String("1"))
                db.ExecSql(QStringLiteral("UPDATE CONFIG SET VALUESTR='1' WHERE PROGNAME='ZENKORA' AND") +
                           kPasswordSettingWhere);
        });
}

void TFSDM::DataModuleCreate()
{
    TProgramValues& p = Program();

    // 1. Start values.
    p.ListColorIndex = int(QRandomGenerator::global()->bounded(15));
    p.ExplicitConnectionString.clear();
    p.InstanceMarker = QStringLiteral("DORSASQL");
    p.RprFolderName = QStringLiteral("RPR");
    p.Fr3FolderName = QStringLiteral("FR3");
    p.FrfFolderName = QStringLiteral("FRF");
    p.StdRowCount = QStringLiteral("1000");
    p.UserLevel = 0;
    p.ChosenDatabaseName.clear();
    ConnectHandlers();
    SetProgramDateSource([] { return FSDM ? ProgramDate() : QDate::currentDate(); });

    // 2. Connection INI. A company connection without a database gets it chosen here,
    // before its first use: inside the opening the dialog's own reconnect and login
    // could not reach the database.
    ReadConnectionSettings();
    if (!DB->Connected())
        ConfigureCompanyConnection(DB);
    if (!p.SqlServerMode)
        prepareEmbeddedDatabases();
    else if (!DB->Connected())
        openServerAtStart();

    // 3. The log view; on the server its guard read is the first database access.
    CreateSqlView(QStringLiteral("LOGLISTESI"), QStringLiteral("3"),
                  QStringLiteral(" SELECT LOGID,TARIH,SAAT,[USER] AS KULLANICI,ISLEM,[TABLE] AS TABLOADI,ICERIK1,KAYITNO,"
                                 "DEGISIKLIK FROM [LOG] WITH(NOLOCK) "),
                  DB, true);

    // 4.
    CloseWaitForm();
    p.RightsFormColumn = QStringLiteral(" FORM ");

    // 5. Who and where.
    guarded([this] { WindowsUser = WindowsUserName(); });
    guarded([this] {
        QString host, address, error;
        if (HostNameAndAddress(host, address, error)) {
            HostName = host;
            HostAddress = address;
        }
    });

    // 6.
    ExcelBackgroundColors =
        ReadSetting(QStringLiteral("Excel"), QStringLiteral("Excelde Background Renkleri Kullan"), QStringLiteral("1")) ==
        QLatin1String("1");
    {
        bool ok = false;
        const int type = ReadPcSetting(QStringLiteral("Printer"),
                                       QStringLiteral("Listeden Çıktı Türü (0:EkranI 1:EkranII 2:Excel 3:Dosya 5:XML 9:Yazici)"),
                                       QStringLiteral("0"))
                             .trimmed()
                             .toInt(&ok);
        p.ListOutputType = ok ? type : 0;
    }
    const bool menuByUser = ReadSetting(QStringLiteral("Menu"), QStringLiteral("Kullanıcı Tanımlı Raporlar Network User Name Gore"),
                                        QStringLiteral("0")) == QLatin1String("1");
    ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Kullanılan konfigurasyon parametreleri ekranda gorunsun"),
                QStringLiteral("0"));

    // 7. The menu file.
    guarded([this, menuByUser] {
        MenuFile = AppSubFolder(QStringLiteral("MNU")) + (menuByUser ? WindowsUser : ComputerName()) + QStringLiteral(".MNU");
    });

    // 8. The program date seeds its table.
    ProgramDate();

    // 9. Currencies and the lira row.
    guarded([this] {
        LiraCode = ReadSetting(QStringLiteral("TL"), QStringLiteral("TL Kodu"), QStringLiteral("TL")).toUpper();
        MainCurrency = ReadSetting(QStringLiteral("TL"), QStringLiteral("Ana Para Birimi"), QStringLiteral("TL"));
        ExchangeRate(MainCurrency, QString(), QDate::currentDate());
        ExecSqlQuiet(QStringLiteral("SELECT KODU FROM DOVIZ WHERE KODU=") + SqlQuote(LiraCode));
        if (!q->Active() || q->IsEmpty())
            ExecSqlQuiet(QStringLiteral("INSERT INTO DOVIZ (KODU,ADI) VALUES (") + SqlQuote(LiraCode) + ',' +
                         SqlQuote(QStringLiteral("TURK LIRASI")) + ')');
    });

    // 10. Language.
    if (p.LangCode.isEmpty())
        p.LangCode = QStringLiteral("tr");
    p.TranslateOn = p.LangCode != QLatin1String("tr");

    // 11. Folders.
    RprFolder();
    TsrFolder();
    PrepareUserFolder();

    // 12. The suite-wide "user passwords are scrambled" setting.
    // The logins read the setting through UserPasswordsScrambled (Session.h): a value
    // cached before the move must not outlive it.
    moveUserPasswordSetting();
    UncacheSetting(QStringLiteral("Sistem"), QStringLiteral("Kullanici Sifreleri Sifreli"), QStringLiteral("ZENKORA"));

    // 13. Report title lines.
    p.ReportTitle1 = InstitutionName();
    p.ReportTitle2 = ReadIniSetting(QStringLiteral("Rapor Tasarim"), QStringLiteral("Raporda Standart Unvan2"), QString());

    // 14.
    ShowReportSqlWithFilters = ReadSetting(QStringLiteral("Rapor Tasarım"),
                                           QStringLiteral("Raporlarken SQL i Filitreleri ile Birlikte Göster"),
                                           QStringLiteral("0")) == QLatin1String("1");
    NoRightMessage = ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Ozel Yetkiniz Yok Mesajı"), QString());
    p.RightsOn = true;
    p.CacheSettings = true;
    p.CacheSettings = ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Parametreleri Hafızada Tut"), QStringLiteral("1")) ==
                      QLatin1String("1");

    // 15.
    p.StdRowCount = ReadSetting(QStringLiteral("DataSet"), QStringLiteral("Listelerde Std Kayit Sayisi"), QStringLiteral("1000"));
    RecordHistoryOn = ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Log Tutma Aktif"), QStringLiteral("1")) ==
                      QLatin1String("1");
    if (!DB->eUserCode.isEmpty())
        RecordHistoryOn = false;
    FormNameRecordMode = ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Form Adı Kaydet Modu"), QStringLiteral("0")) ==
                         QLatin1String("1");
    BalanceAsDifference = ReadSetting(QStringLiteral("Genel Tanimlar"),
                                      QStringLiteral("Mizanda Bakiye Sutunlarini Fark Alarak Hesapla"),
                                      QStringLiteral("0")) == QLatin1String("1");
    TextOutputReadOnly = ReadSetting(QStringLiteral("Rapor Tasarim"), QStringLiteral("Ekran Ciktisina Mudahale Edilemesin"),
                                     QStringLiteral("1")) == QLatin1String("1");
    ReadSetting(QStringLiteral("TL"), QStringLiteral("TL Std Kusurat"), QStringLiteral("2"));
    ReadSetting(QStringLiteral("Fatura"), QStringLiteral("Tutar alanlari kusurat basamak sayisi"), QStringLiteral("2"));
    ReadSetting(QStringLiteral("TL"), QStringLiteral("Borc Gosterim Simgesi"), QStringLiteral("B"));
    ReadSetting(QStringLiteral("TL"), QStringLiteral("Alacak Gosterim Simgesi"), QStringLiteral("A"));
    {
        const QString mdi = ReadSetting(QStringLiteral("Sistem"), QStringLiteral("MDI Sistem Std Olarak Aktif"), QStringLiteral("1"));
        p.MdiOn = mdi.isEmpty() || mdi == QLatin1String("1");
    }

    // 16.-18. Start-up tables and the dictionary check (which ends the start-up with
    // its message when the setup database has no dictionary).
    CreateErisimAndOtelTables();
    SetupLanguageTables();
    CreateMenuTables();

    // 19.
    LongSqlLogOn = ReadSetting(QStringLiteral("Sistem"), QStringLiteral("UZUNSQL Log tutma aktif"), QStringLiteral("0")) ==
                   QLatin1String("1");
    {
        bool ok = false;
        const int limit = ReadSetting(QStringLiteral("Sistem"), QStringLiteral("UZUNSQL logu icin alt limit (3 sn.)"),
                                      QStringLiteral("3"))
                              .trimmed()
                              .toInt(&ok);
        LongSqlLimit = ok ? limit : 3;
    }
    ReadSetting(QStringLiteral("Otel"), QStringLiteral("Hotel Database Name"), QString());
    BoldGridContent = ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Ekranda Listeler Koyu Formatta Gorunsun"),
                                  QStringLiteral("0")) == QLatin1String("1");
    ReadSetting(QStringLiteral("Onburo Indexleri"),
                QStringLiteral("Iliskisel veritabani (Foreign Key) hatalarinin tumunde Duzeltme Ekrani Gelsin"),
                QStringLiteral("0"));

    // 20. Turkish texts of the widget library while the program itself is not translated.
    if (!p.TranslateOn)
        guarded([] {
            if (ReadSetting(QStringLiteral("Genel"), QStringLiteral("Formlarda Turkce Aktif"), QStringLiteral("1")) ==
                QLatin1String("1"))
                installQtTurkish();
        });

    // 21.-24.
    GorunumuAyarla();
    EFaturaCalismaYontemiOku();
    p.SolarCalendar = ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Semsi Takvim Aktif"), QStringLiteral("0")) ==
                      QLatin1String("1");
    GridEnterIleYenile = ReadSetting(QStringLiteral("StdList"), QStringLiteral("Gridde Enter ile Yenile çalışsın"),
                                     QStringLiteral("0")) == QLatin1String("1");
}

// --- Look ------------------------------------------------------------------------------------

QString TFSDM::DaySkinName(qint64 dayNumber)
{
    const int n = int(((dayNumber % 5) + 5) % 5);
    return daySkins().at(n);
}

void TFSDM::GorunumuAyarla(const QDate& today)
{
    if (QGuiApplication::isRightToLeft()) {
        NativeStyle = true;
        applySkin();
        return;
    }
    NativeStyle = false;
    const QString userKey = User + QStringLiteral(" Tema");
    const QString fixed = ReadSetting(QStringLiteral("Gorunum"), QStringLiteral("Varsayilan Tema"), QString());
    const QString name = ReadSetting(QStringLiteral("Gorunum"), userKey, fixed.isEmpty() ? SkinName : fixed);
    if (name == QLatin1String("Native"))
        NativeStyle = true;
    else if (!name.isEmpty())
        SkinName = name;
    else
        SkinName = DaySkinName(QDate(1899, 12, 30).daysTo(today));
    applySkin();
}

void TFSDM::applySkin()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    if (platformStyleName().isEmpty() && QApplication::style())
        platformStyleName() = QApplication::style()->name();
    QPalette palette;
    if (NativeStyle || !skinPalette(SkinName, palette)) {
        // The platform's look; a skin name without a palette here (the design-time
        // skin among them) keeps it too.
        if (!platformStyleName().isEmpty() && QApplication::style()->name() != platformStyleName())
            QApplication::setStyle(platformStyleName());
        QApplication::setPalette(QApplication::style()->standardPalette());
        return;
    }
    if (QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(palette);
    if (!m_skinFilterInstalled) {
        app->installEventFilter(this);
        m_skinFilterInstalled = true;
    }
}

void TFSDM::dxSkinCSkinForm(QObject* sender, QWidget* form, bool& useSkin, const QString& skinName)
{
    (void)sender;
    (void)skinName;
    if (!form)
        return;
    const QString cls = QString::fromLatin1(form->metaObject()->className());
    useSkin = !(cls == QLatin1String("TFZnqBloke") || cls == QLatin1String("TFGirisCikis") ||
                cls.startsWith(QLatin1String("Tfrx")));
}

bool TFSDM::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && !NativeStyle) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->isWindow()) {
            bool useSkin = true;
            dxSkinCSkinForm(this, w, useSkin, SkinName);
            if (!useSkin)
                w->setPalette(w->style()->standardPalette());
        }
    }
    return QObject::eventFilter(watched, event);
}
