/*
 * Checks how stored OLE DB style connection strings are parsed, written back and turned into
 * something this platform can open: a FreeTDS connect string, an SQLite file or a raw ODBC string.
 * The same strings are also masked, described in words and redirected to a sibling database.
 * Nothing here connects to a server, and the temporary folders serve only the tests about database
 * files and their neighbours.
 */
#include "ConnString.h"
#include "EnvScope.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ConnString, ParsesStoredOleDbStringsWithSynonymsAndQuotes)
{
    // In the second row the quotes protect the semicolon and a doubled quote stands for one, so
    // "a;b""c" is read as a;b"c. UID, PWD, Database and Server are accepted there as other names
    // for the usual keys. The third row shows that key case and the spaces around keys and values
    // do not matter, and that single quotes follow the same doubling rule. A key that is absent,
    // like the password in the last row, reads as empty.
    struct Case {
        const char* text;
        const char* user;
        const char* password;
        const char* catalog;
        const char* source;
    } cases[] = {
        {"Provider=SQLOLEDB;User ID=sa;Password=gizli;Persist Security Info=True;Initial Catalog=OTEL;Data Source=SRV\\DORSASQL",
         "sa", "gizli", "OTEL", "SRV\\DORSASQL"},
        {"Provider=SQLOLEDB.1;UID=web;PWD=\"a;b\"\"c\";Database=ZOZIDEDORE;Server=10.0.0.5,1433", "web", "a;b\"c",
         "ZOZIDEDORE", "10.0.0.5,1433"},
        {"provider=sqloledb; user id = x ; password='it''s' ; initial catalog = D ; data source = h ;", "x", "it's", "D",
         "h"},
        {"Provider=SQLOLEDB;User ID=sa;Persist Security Info=False;Initial Catalog=A;Data Source=B", "sa", "", "A", "B"},
    };
    for (const Case& c : cases) {
        const TOleDbConnString cs = TOleDbConnString::Parse(QString::fromUtf8(c.text));
        EXPECT_EQ(cs.userId(), c.user) << c.text;
        EXPECT_EQ(cs.password(), c.password) << c.text;
        EXPECT_EQ(cs.initialCatalog(), c.catalog) << c.text;
        EXPECT_EQ(cs.dataSource(), c.source) << c.text;
    }
}

TEST(ConnString, RoundTripKeepsValuesThatNeedQuoting)
{
    // The password holds both the separator and a quote. Written without quoting, it would be cut
    // to "p" when read back, and the rest would be taken for another attribute.
    TOleDbConnString cs;
    cs.set("Provider", "SQLOLEDB");
    cs.set("Password", "p;w\"d");
    cs.set("Data Source", "srv");
    const TOleDbConnString back = TOleDbConnString::Parse(cs.toString());
    EXPECT_EQ(back.password(), "p;w\"d");
    EXPECT_EQ(back.dataSource(), "srv");
}

TEST(ConnString, FreeTdsStringSplitsServerFormsAndBraceQuotesEveryValue)
{
    struct Case {
        const char* server;
        const char* tdsPort;   // FreeTDS's default-port setting; null: unset
        const char* expectServer;
        const char* expectPort;
    } cases[] = {
        // A plain host is the default instance: without a port the driver refuses it.
        {"db.local", nullptr, "SERVER={db.local}", "PORT={1433}"},
        {"db.local", "14330", "SERVER={db.local}", "PORT={14330}"},
        {"db.local", "kapı", "SERVER={db.local}", "PORT={1433}"},
        {"SRV\\DORSASQL", nullptr, "SERVER={SRV\\DORSASQL}", nullptr},
        {"10.1.2.3,1533", nullptr, "SERVER={10.1.2.3}", "PORT={1533}"},
        {"10.1.2.3,1533", "14330", "SERVER={10.1.2.3}", "PORT={1533}"},
        {"(local)", nullptr, "SERVER={127.0.0.1}", "PORT={1433}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.server) + " TDSPORT=" + (c.tdsPort ? c.tdsPort : "-"));
        // Declared inside the loop so that each row has its own setting, in place before the
        // connect string is built.
        const TEnvScope tdsPort("TDSPORT", c.tdsPort ? QByteArray(c.tdsPort) : QByteArray());
        // The password contains a closing brace and a semicolon, the two characters that could end
        // a braced value too early.
        const QString s = BuildFreeTdsConnectString(c.server, "OTEL", "sa", "x}y;z");
        EXPECT_TRUE(s.contains(c.expectServer)) << s.toStdString();
        if (c.expectPort)
            EXPECT_TRUE(s.contains(c.expectPort)) << s.toStdString();
        else
            EXPECT_FALSE(s.contains("PORT=")) << s.toStdString();
        // The driver reads a braced value up to "};": a "}" inside stays single.
        EXPECT_TRUE(s.contains("PWD={x}y;z}")) << s.toStdString();
        EXPECT_TRUE(s.contains("DATABASE={OTEL}"));
        EXPECT_TRUE(s.contains("UID={sa}"));
        EXPECT_TRUE(s.startsWith("DRIVER={"));
    }
    // No password: no PWD attribute at all.
    EXPECT_FALSE(BuildFreeTdsConnectString("h", "d", "sa", "").contains("PWD"));
}

TEST(ConnString, ResolvesProvidersToPlatformTargets)
{
    // The instance name must reach the driver's SERVER value together with the host.
    const TConnectionTarget server = ResolveConnectionString(
        "Provider=SQLOLEDB;User ID=sa;Password=p;Initial Catalog=OTEL;Data Source=h\\i");
    EXPECT_EQ(server.kind, TConnectionTarget::SqlServerOdbc);
    EXPECT_EQ(server.dialect, SqlDialect::SqlServer);
    EXPECT_EQ(server.database, "OTEL");
    EXPECT_TRUE(server.odbcConnect.contains("SERVER={h\\i}"));

    // An SQLite string carries only a path, so the database name is taken from the file name
    // without its folder and suffix: /tmp/x/DB/ZOZIDEDORE.db gives ZOZIDEDORE.
    const TConnectionTarget lite = ResolveConnectionString(SqliteConnectionString("/tmp/x/DB/ZOZIDEDORE.db"));
    EXPECT_EQ(lite.kind, TConnectionTarget::SqliteFile);
    EXPECT_EQ(lite.dialect, SqlDialect::Sqlite);
    EXPECT_EQ(lite.sqliteFile, "/tmp/x/DB/ZOZIDEDORE.db");
    EXPECT_EQ(lite.database, "ZOZIDEDORE");

    // Provider and Dialect are meant for the resolver and are removed. What remains goes to ODBC
    // in its original order.
    const TConnectionTarget odbc = ResolveConnectionString("Provider=ODBC;Driver=SQLite3;Database=/tmp/a.db;Dialect=Sqlite");
    EXPECT_EQ(odbc.kind, TConnectionTarget::RawOdbc);
    EXPECT_EQ(odbc.dialect, SqlDialect::Sqlite);
    EXPECT_EQ(odbc.odbcConnect, "Driver=SQLite3;Database=/tmp/a.db");

    // An empty string or a provider with no counterpart here gives the kind Invalid, which callers
    // have to check before using the other fields.
    EXPECT_EQ(ResolveConnectionString("").kind, TConnectionTarget::Invalid);
    EXPECT_EQ(ResolveConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb").kind,
              TConnectionTarget::Invalid);
}

TEST(ConnString, MaskHidesThePasswordOnly)
{
    const QString masked = MaskConnectionString("Provider=SQLOLEDB;User ID=sa;Password=Sırr1;Data Source=h");
    EXPECT_FALSE(masked.contains("Sırr1"));
    EXPECT_TRUE(masked.contains("User ID=sa"));
    EXPECT_TRUE(masked.contains("Data Source=h"));
    // Without a password the text comes back unchanged.
    EXPECT_EQ(MaskConnectionString("Provider=SQLite;Data Source=a.db"), "Provider=SQLite;Data Source=a.db");
}

TEST(ConnString, SiblingDatabasesStayOnTheSameServerOrInTheSameFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Firma.db is never created: the sibling's name is worked out from the path alone, whether or
    // not the files exist.
    const QString company = SqliteConnectionString(dir.path() + "/Firma.db");
    // The sibling file keeps the name's case: a case-sensitive file system finds it only so.
    EXPECT_EQ(SiblingConnectionString(company, "ZoziDedore"), SqliteConnectionString(dir.path() + "/ZoziDedore.db"));

    // The answer is parsed again instead of being compared as text, so the test does not depend on
    // attribute order or quoting style. The quoted password must survive the change of catalog.
    const TOleDbConnString sibling = TOleDbConnString::Parse(SiblingConnectionString(
        "Provider=SQLOLEDB;User ID=sa;Password=\"a;b\";Initial Catalog=FIRMA;Data Source=SRV\\DORSASQL", "ZOZIDEDORE"));
    EXPECT_EQ(sibling.initialCatalog(), "ZOZIDEDORE");
    EXPECT_EQ(sibling.dataSource(), "SRV\\DORSASQL");
    EXPECT_EQ(sibling.password(), "a;b");

    // A string the suite cannot place a sibling beside says so with an empty answer.
    EXPECT_TRUE(SiblingConnectionString("Provider=ODBC;DSN=x", "ZOZIDEDORE").isEmpty());
    // Text without any key and value pair is answered in the same way.
    EXPECT_TRUE(SiblingConnectionString("nonsense", "ZOZIDEDORE").isEmpty());
}

TEST(ConnString, ADatabaseFileIsMadeOnlyBesideAnInstallationThatIsThere)
{
    // Three folders are compared: one that already holds a database file, one that exists but is
    // empty, and one that is missing. Only the first may receive a new file, so a mistyped path
    // does not start an empty database somewhere else.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("empty"));
    // An empty file is enough, since the check passes without any valid database content in it.
    QFile company(dir.path() + "/FIRMA.db");
    ASSERT_TRUE(company.open(QIODevice::WriteOnly));
    company.close();
    EXPECT_TRUE(MayCreateDatabaseFile(SqliteConnectionString(dir.path() + "/ZOZIDEDORE.db")));
    EXPECT_FALSE(MayCreateDatabaseFile(SqliteConnectionString(dir.path() + "/empty/ZOZIDEDORE.db")));
    EXPECT_FALSE(MayCreateDatabaseFile(SqliteConnectionString(dir.path() + "/missing/ZOZIDEDORE.db")));
    // A server database is not a file, so the answer is no whatever the server holds.
    EXPECT_FALSE(MayCreateDatabaseFile("Provider=SQLOLEDB;User ID=sa;Initial Catalog=ZOZIDEDORE;Data Source=SRV"));
}

TEST(ConnString, TheTargetInWordsNamesFileOrServerButNeverThePassword)
{
    EXPECT_EQ(DescribeConnectionTarget(SqliteConnectionString("/data/FIRMA.db")), "veri tabanı dosyası /data/FIRMA.db");
    const QString server =
        DescribeConnectionTarget("Provider=SQLOLEDB;User ID=web;Password=gizli;Initial Catalog=OTEL;Data Source=SRV");
    // Comparing the whole sentence also proves that the password does not appear in it.
    EXPECT_EQ(server, "sunucu SRV, veri tabanı OTEL, kullanıcı web");
}
