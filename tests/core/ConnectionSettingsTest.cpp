// The connection INI: its keys and defaults, the stored password form, and the
// connection strings built from it.
#include "Abort.h"
#include "AppPaths.h"
#include "ConnString.h"
#include "FSDM.h"
#include "IniFile.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "Session.h"
#include "Settings.h"
#include "SqlHelpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Fixture that gives a test its own application folder and resets the process-wide state the
// settings code keeps. Program() and the setting cache outlive a test, so they are cleared both
// before and after the body; a value left by one test would otherwise stand in for a default in
// the next.
class ConnectionSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so nothing is written under an
        // invalid path. TearDown still runs.
        ASSERT_TRUE(dir.isValid());
        // From here on the INI files are looked up in the temporary folder, not beside the test
        // executable.
        AppPaths::SetAppDirForTests(dir.path());
        Program() = TProgramValues();
        ClearSettingCache();
    }
    void TearDown() override
    {
        Program() = TProgramValues();
        ClearSettingCache();
        // Runs while dir still exists: the member is destroyed, and its folder deleted, after
        // TearDown.
        AppPaths::ResetAppDir();
    }

    QString appDir() const { return dir.path() + '/'; }
    QString iniPath() const { return appDir() + "Database.Ini"; }
    // Opens its own TIniFile for one write and lets it go at once, so the code under test then
    // finds the value in the file.
    void ini(const QString& section, const QString& key, const QString& value)
    {
        TIniFile f(iniPath());
        f.WriteString(section, key, value);
    }
    // Tells an absent key from an empty one. Several tests depend on it: a read may create a key
    // with an empty value, and "<missing>" shows that it did not.
    QString iniValue(const QString& section, const QString& key)
    {
        TIniFile f(iniPath());
        return f.ValueExists(section, key) ? f.ReadString(section, key) : QStringLiteral("<missing>");
    }
    // The raw file, for searching under whatever key a text might stand. A file that cannot be
    // opened gives an empty array.
    QByteArray iniBytes()
    {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // True when group and others have neither read nor write permission. The owner's bits and the
    // execute bits are masked out and do not count.
    bool ownerOnly() const
    {
        return (QFile(iniPath()).permissions() &
                (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)) == QFile::Permissions();
    }

    // gtest builds a new fixture object per test, so a test starts with an empty folder, which
    // QTemporaryDir removes on destruction.
    QTemporaryDir dir;
};

// The stored form puts the last character first, three digits for one character, its code less 13.
// For "abc" that is c = 99 as 086, b = 98 as 085, a = 97 as 084. A negative result (tab, 9) or one
// above 999 (the euro sign, 8364) does not fit in three digits.
TEST(PasswordScramble, StoredFormTable)
{
    EXPECT_EQ(ScramblePassword("abc"), "086085084");
    EXPECT_EQ(UnscramblePassword("086085084"), "abc");
    // A short tail is dropped.
    EXPECT_EQ(UnscramblePassword("0860850"), "bc");
    // Shorter than one group, so nothing is left after the tail is dropped, and no error is
    // raised.
    EXPECT_EQ(UnscramblePassword("08"), "");
    // A group that is not a number is a conversion error, wherever it stands.
    for (const char* broken : {"0860x5084", "abc", "08608A084"})
        EXPECT_THROW(UnscramblePassword(broken), EConvertError) << broken;
    // These letters have codes above 255, for example ş = 351, which becomes 338 and still fits.
    // Both directions must therefore work on character codes, not on bytes.
    const QString turkish = QString::fromUtf8("ğüşıöçĞÜŞİÖÇ şifre");
    EXPECT_EQ(UnscramblePassword(ScramblePassword(turkish)), turkish);
    // Characters whose code the three digits cannot hold are refused, not stored broken.
    for (const QString& bad : {QString::fromUtf8("pa€ss"), QString("tab\there"), QString::fromUtf8("😀")})
        EXPECT_THROW(ScramblePassword(bad), EConvertError) << bad.toStdString();
}

// Reading the settings also writes: keys that are absent are created with their defaults, so a
// user finds them ready to fill in. The program values and the file are checked side by side.
TEST_F(ConnectionSettings, AnEmptyIniGetsItsKeysAndNoConnectionString)
{
    ReadConnectionSettings();
    EXPECT_TRUE(Program().SqlServerMode);
    EXPECT_EQ(Program().LoginName, "SA");
    EXPECT_EQ(Program().ServerName, "");
    EXPECT_EQ(Program().DatabaseName, "");
    EXPECT_TRUE(Program().ProgramDateFromTable);
    EXPECT_EQ(iniValue("Database", "SQL Server 2000"), "1");
    EXPECT_EQ(iniValue("SQL Server Params", "Server Name"), "");
    EXPECT_EQ(iniValue("SQL Server Params", "Login Name"), "SA");
    EXPECT_EQ(iniValue("SQL Server Params", "Pswd Encrypted"), "");
    EXPECT_EQ(iniValue("SQL Server Params", "Numeric Pswd Encrypted"), "");
    EXPECT_EQ(iniValue("SQL Server Params", "Database Name"), "");
    EXPECT_EQ(iniValue("Otel", "Program Tarihi Gece Raporu Alınca Değişsin"), "1");
    EXPECT_TRUE(ownerOnly());
    // With the server and database names both empty the result is an empty string, not a
    // half-filled one that a driver would try.
    EXPECT_EQ(BuildSqlConnectionString(""), "");
}

TEST_F(ConnectionSettings, WithoutAConnectionStringTheCompanyConnectionNamesTheKeysToFill)
{
    TRecordingMessageSink sink;
    TFSDM sdm;
    // Open() must come after this call, as the check before connecting is expected to run from the
    // connected handlers.
    sdm.ConnectHandlers();
    EXPECT_THROW(sdm.DB->Open(), EAbort);
    // Fatal on purpose: shown.first() below needs a list that is not empty.
    ASSERT_EQ(sink.count(), 1);
    EXPECT_EQ(sink.shown.first().kind, TMsgKind::Error);
    // The message has to name the keys of both kinds of installation, the server's and the
    // embedded database file's, since an empty INI does not tell which was meant.
    for (const char* word : {"Database.Ini", "Server Name", "Login Name", "Database Name", "Veri Tabanı Dosyası"})
        EXPECT_TRUE(sink.lastText().contains(QString::fromUtf8(word))) << word;
    EXPECT_FALSE(sdm.DB->Connected());
    EXPECT_EQ(CompanyDataSource(), "No Database Selected");
}

// Which of the two password keys counts depends on the server name, and a read may move a password
// from one to the other. A row gives the INI before the read, the password expected in Program(),
// and both keys afterwards.
TEST_F(ConnectionSettings, PasswordSources)
{
    struct Case {
        const char* name;
        QString server;
        QString numeric;          // "<missing>": no key
        QString scrambled;        // "<missing>": no key
        QString deployment;       // the instance's default password in Deployment.Ini; empty: no file
        QString password;         // expected
        QString numericAfter;
        QString scrambledAfter;
    };
    // A DORSASQL instance, in either letter case, uses the plain key and leaves both keys as they
    // were. Other servers prefer the scrambled key: with "1234" and the scrambled "s3cret"
    // present, "s3cret" wins and "1234" stays. Without a scrambled key the plain one is scrambled
    // into it and then emptied, not removed. With neither key both are created empty.
    const QList<Case> cases{
        {"own instance: the plain key", "PC1\\DORSASQL", "1234", ScramblePassword("other"), "", "1234", "1234",
         ScramblePassword("other")},
        {"own instance without the plain key: the deployment's default", "pc1\\dorsasql", "<missing>", "<missing>",
         "Dep1!", "Dep1!", "<missing>", "<missing>"},
        {"another server: the scrambled key", "srv", "1234", ScramblePassword("s3cret"), "", "s3cret", "1234",
         ScramblePassword("s3cret")},
        {"a plain password moves into the scrambled key", "srv", "s3cret", "<missing>", "", "s3cret", "",
         ScramblePassword("s3cret")},
        {"no password", "srv", "<missing>", "<missing>", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Program() is not reset between rows, so the last row also shows that a read overwrites
        // the "s3cret" left by the row before. The files do have to go, or old keys would hide a
        // "<missing>".
        QFile::remove(iniPath());
        QFile::remove(appDir() + "Deployment.Ini");
        ini("SQL Server Params", "Server Name", c.server);
        // The marker means the key is not written at all; writing it as empty would be a different
        // case.
        if (c.numeric != "<missing>")
            ini("SQL Server Params", "Numeric Pswd Encrypted", c.numeric);
        if (c.scrambled != "<missing>")
            ini("SQL Server Params", "Pswd Encrypted", c.scrambled);
        // The inner block ends the life of dep before the settings are read.
        if (!c.deployment.isEmpty()) {
            TIniFile dep(appDir() + "Deployment.Ini");
            dep.WriteString("SQL Server Instance", "Default Password", c.deployment);
        }
        ReadConnectionSettings();
        EXPECT_EQ(Program().Password, c.password);
        EXPECT_EQ(iniValue("SQL Server Params", "Numeric Pswd Encrypted"), c.numericAfter);
        EXPECT_EQ(iniValue("SQL Server Params", "Pswd Encrypted"), c.scrambledAfter);
        // The deployment's default password may be used but not copied into the connection INI,
        // under whatever key. The condition is needed because contains() is true for an empty
        // argument.
        if (!c.deployment.isEmpty())
            EXPECT_FALSE(iniBytes().contains(c.deployment.toUtf8()));
        EXPECT_TRUE(ownerOnly());
    }
}

// A conversion error must lead the user to the key to correct without showing the password, and
// the failed read must leave the scrambled key unchanged.
TEST_F(ConnectionSettings, ABrokenStoredPasswordNamesItsKeyAndNotItsValue)
{
    struct Case {
        const char* name;
        QString numeric;
        QString scrambled;
        QString key;
    };
    // The first row fails while decoding group "08a". The second has an empty scrambled key, so
    // the plain password is to be moved, and that fails on the euro sign. The quotes belong to the
    // expected key: without the opening one, "Pswd Encrypted" would also match inside "Numeric
    // Pswd Encrypted".
    const QList<Case> cases{
        {"a group that is no number", "", "08a085084", "\"Pswd Encrypted\""},
        {"a plain password the stored form cannot hold", QString::fromUtf8("pa€ss"), "", "\"Numeric Pswd Encrypted\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(iniPath());
        ini("SQL Server Params", "Server Name", "srv");
        ini("SQL Server Params", "Numeric Pswd Encrypted", c.numeric);
        ini("SQL Server Params", "Pswd Encrypted", c.scrambled);
        // Caught by hand because the text of the message is checked, not just the type of the
        // exception.
        try {
            ReadConnectionSettings();
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_TRUE(e.message().contains("Database.Ini")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.key)) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains("08a")) << e.message().toStdString();
        }
        // Nothing broken was written.
        EXPECT_EQ(iniValue("SQL Server Params", "Pswd Encrypted"), c.scrambled);
    }
}

// BuildSqlConnectionString takes its values from the INI by itself; ReadConnectionSettings is not
// called first here.
TEST_F(ConnectionSettings, ServerConnectionStrings)
{
    struct Case {
        const char* name;
        QString login;
        QString password;
        QString database;   // argument of BuildSqlConnectionString
        QString expected;
    };
    // Persist Security Info follows the password: True when there is one, False when the Password
    // part is left out. A database given as argument beats the INI's INIDB. A login that is
    // present but empty gives no connection string, even with a server, password and database; it
    // is not replaced by "SA" as an absent key is.
    const QList<Case> cases{
        {"with a password", "SA", "pw", "FIRMA",
         "Provider=SQLOLEDB;User ID=SA;Password=pw;Persist Security Info=True;Initial Catalog=FIRMA;Data Source=srv"},
        {"without a password", "SA", "", "FIRMA",
         "Provider=SQLOLEDB;User ID=SA;Persist Security Info=False;Initial Catalog=FIRMA;Data Source=srv"},
        {"the INI's database when none is given", "SA", "", "",
         "Provider=SQLOLEDB;User ID=SA;Persist Security Info=False;Initial Catalog=INIDB;Data Source=srv"},
        {"no login", "", "pw", "FIRMA", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(iniPath());
        ini("SQL Server Params", "Server Name", "srv");
        ini("SQL Server Params", "Login Name", c.login);
        ini("SQL Server Params", "Pswd Encrypted", ScramblePassword(c.password));
        ini("SQL Server Params", "Database Name", "INIDB");
        EXPECT_EQ(BuildSqlConnectionString(c.database), c.expected);
    }
}

// The password passes two notations, the OLE DB string and then the ODBC string, and contains
// characters that are special in them. No login key is written, so the default "SA" applies and a
// string is built.
TEST_F(ConnectionSettings, APasswordWithSeparatorsReachesTheDriverWhole)
{
    ini("SQL Server Params", "Server Name", "srv\\INST");
    ini("SQL Server Params", "Pswd Encrypted", ScramblePassword("a;b}c\"d"));
    const QString text = BuildSqlConnectionString("FIRMA");
    // First step: parsing the built string must give back the password unchanged.
    EXPECT_EQ(TOleDbConnString::Parse(text).password(), "a;b}c\"d");
    const TConnectionTarget t = ResolveConnectionString(text);
    EXPECT_EQ(t.kind, TConnectionTarget::SqlServerOdbc);
    // The driver reads a braced value up to "};": the "}" inside stays single.
    EXPECT_TRUE(t.odbcConnect.contains("PWD={a;b}c\"d}")) << t.odbcConnect.toStdString();
    EXPECT_TRUE(t.odbcConnect.contains("DATABASE={FIRMA}")) << t.odbcConnect.toStdString();
}

// Order of choice for the company database: the explicit string, then the switch between server
// and embedded file, and on a server the chosen database before the INI's.
TEST_F(ConnectionSettings, CompanyConnectionString)
{
    TRecordingMessageSink sink;
    struct Case {
        const char* name;
        QString explicitString;
        QString chosen;
        QString serverSwitch;
        QString file;              // "<missing>": no key
        QString expected;          // a file: the embedded file; otherwise the whole string
        QString current;           // CurrentDatabaseName afterwards
    };
    const QString server = "Provider=SQLOLEDB;User ID=SA;Persist Security Info=False;Initial Catalog=%1;Data Source=srv";
    // In the embedded rows the connection string gets a full path with forward slashes, while
    // CurrentDatabaseName keeps the name as configured. The default "DB\ZENKORA.MDB" thus opens
    // DB/ZENKORA.db under the application folder. An absolute path is not put under that folder.
    const QList<Case> cases{
        {"the explicit string wins", "Provider=SQLite;Data Source=/x/y.db", "OTHER", "1", "<missing>",
         "Provider=SQLite;Data Source=/x/y.db", ""},
        {"the chosen database", "", "OTHER", "1", "<missing>", server.arg("OTHER"), "OTHER"},
        {"the INI's database", "", "", "1", "<missing>", server.arg("INIDB"), "INIDB"},
        {"embedded: the default name under the application folder", "", "", "0", "<missing>",
         SqliteConnectionString(appDir() + "DB/ZENKORA.db"), "DB\\ZENKORA.MDB"},
        {"embedded: a sub-folder", "", "", "0", "Veri\\Firma.db", SqliteConnectionString(appDir() + "Veri/Firma.db"),
         "Veri\\Firma.db"},
        {"embedded: an absolute path", "", "", "0", "/srv/ordivex/firma.db", SqliteConnectionString("/srv/ordivex/firma.db"),
         "/srv/ordivex/firma.db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(iniPath());
        // Clears the explicit string and the chosen database of the row before, which would
        // otherwise take precedence.
        Program() = TProgramValues();
        Program().ExplicitConnectionString = c.explicitString;
        Program().ChosenDatabaseName = c.chosen;
        // The explicit row writes no INI. As reading the settings creates the file, its absence at
        // the end proves that it was not read.
        if (c.explicitString.isEmpty()) {
            ini("Database", "SQL Server 2000", c.serverSwitch);
            ini("SQL Server Params", "Server Name", "srv");
            ini("SQL Server Params", "Database Name", "INIDB");
            if (c.file != "<missing>")
                ini("Hotel", "Veri Tabanı Dosyası", c.file);
        }
        // A connection of its own, without the data module. The test looks at the string it
        // receives and does not open it, so the server and paths need not exist.
        TZenkoraDB conn(nullptr, "DB");
        ConfigureCompanyConnection(&conn);
        EXPECT_EQ(conn.ConnectionString(), c.expected);
        EXPECT_EQ(Program().CurrentDatabaseName, c.current);
        // The explicit string is used without reading the INI at all.
        EXPECT_EQ(QFile::exists(iniPath()), c.explicitString.isEmpty());
    }
    EXPECT_EQ(sink.count(), 0);
}

// The answer is taken from the data module's connection string and falls back to a fixed text in
// three situations: no module, a module without a string, and a string that has no Data Source
// part.
TEST_F(ConnectionSettings, CompanyDataSourceOfTheModulesConnection)
{
    EXPECT_EQ(CompanyDataSource(), "No Database Selected");
    TFSDM sdm;
    EXPECT_EQ(CompanyDataSource(), "No Database Selected");
    sdm.DB->SetConnectionString("Provider=SQLOLEDB;User ID=SA;Initial Catalog=FIRMA;Data Source=srv\\INST");
    EXPECT_EQ(CompanyDataSource(), "srv\\INST");
    sdm.DB->SetConnectionString("Provider=ODBC;DSN=x");
    EXPECT_EQ(CompanyDataSource(), "No Database Selected");
}

// Calls the before-connect handler directly, so the string it sets can be checked without reaching
// a server.
TEST_F(ConnectionSettings, TheCentralConnectionComesFromTheDeploymentFile)
{
    TFSDM sdm;
    try {
        sdm.dbZENKORABeforeConnect();
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("Deployment.Ini")) << e.message().toStdString();
    }
    // A failed lookup must not leave a partial string on the connection.
    EXPECT_EQ(sdm.dbZENKORA->ConnectionString(), "");

    // dep stays open while the calls below read the same file, so the test relies on a written
    // value being readable at once.
    TIniFile dep(appDir() + "Deployment.Ini");
    dep.WriteString("Central Database", "Server Name", "central.example");
    dep.WriteString("Central Database", "Database Name", "MERKEZ");
    dep.WriteString("Central Database", "Login Name", "rapor");
    dep.WriteString("Central Database", "Password", "p;w");
    sdm.dbZENKORABeforeConnect();
    const TOleDbConnString cs = TOleDbConnString::Parse(sdm.dbZENKORA->ConnectionString());
    EXPECT_EQ(cs.provider(), "SQLOLEDB.1");
    EXPECT_EQ(cs.dataSource(), "central.example");
    EXPECT_EQ(cs.initialCatalog(), "MERKEZ");
    EXPECT_EQ(cs.userId(), "rapor");
    EXPECT_EQ(cs.password(), "p;w");
    EXPECT_EQ(cs.value("Persist Security Info"), "True");
    // Without an Encrypt key the ODBC string does not mention encryption at all; the key set to
    // "1" below adds it at the end.
    EXPECT_FALSE(ResolveConnectionString(cs.toString()).odbcConnect.contains("Encryption"));
    // Nothing of it reaches the connection INI.
    EXPECT_FALSE(QFile::exists(iniPath()));

    // The server over the internet: the driver must refuse an unencrypted connection.
    dep.WriteString("Central Database", "Encrypt", "1");
    const QString encrypted = CentralDatabaseConnectionString();
    EXPECT_TRUE(ResolveConnectionString(encrypted).odbcConnect.endsWith(";Encryption=require"));

    // An embedded installation keeps the central store in a file.
    dep.WriteString("Central Database", "Database File", "Merkez\\STD_REPORTS.db");
    // The server keys are still in the file, so this also shows that Database File takes
    // precedence over them. The backslash becomes a slash, and the database name is the file name
    // without folder and extension.
    const TConnectionTarget file = ResolveConnectionString(CentralDatabaseConnectionString());
    EXPECT_EQ(file.kind, TConnectionTarget::SqliteFile);
    EXPECT_EQ(file.database, "STD_REPORTS");
    EXPECT_TRUE(file.sqliteFile.endsWith("/Merkez/STD_REPORTS.db")) << file.sqliteFile.toStdString();
}

} // namespace
