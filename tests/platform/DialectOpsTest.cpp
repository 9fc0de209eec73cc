// The schema operations of the dialect layer: on the server road the system's T-SQL goes
// out as written (at the wire, through the tests' TDS responder); the embedded engine
// does the same jobs from the definitions.
#include "AppPaths.h"
#include "ConnString.h"
#include "SqlDialectOps.h"
#include "TdsResponder.h"
#include "ZenkoraDB.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

using R = TTdsResponder;
using Ops = TSqlDialectOps;

// A company file of its own in a temporary folder, made on first use.
struct TEmbeddedCompany {
    // Declared before db, so it is destroyed after it: the connection is gone by the time the
    // folder and the company file in it are removed.
    QTemporaryDir dir;
    TZenkoraDB db{nullptr, "DB"};
    TEmbeddedCompany()
    {
        // Only settings are stored here and Open is not called. The first statement makes
        // FIRMA.db, so a test can still check dir.isValid() before relying on the folder.
        db.CreateIfMissing = true;
        db.SetConnectionString(SqliteConnectionString(dir.path() + "/FIRMA.db"));
    }
};

// Keeps, in order, the statements that carry the marker, so whatever else the connection sends for
// itself does not disturb a comparison. A statement under test must therefore contain MARK_
// somewhere, or it goes unseen.
QStringList marked(const QStringList& statements)
{
    return statements.filter("MARK_");
}

} // namespace

// Each case calls one operation and names where its text must end up: with the runner, with the
// quiet runner, or on the wire through the connection itself. For the view, MARK_DROP goes to the
// quiet runner, MARK_VIEW to the plain one, and nothing marked reaches the responder.
TEST(DialectOpsServer, TheSystemsTSqlGoesOutAsWrittenByTheRightRoute)
{
    TTdsResponder server;
    TZenkoraDB db(nullptr, "DB");
    db.SetConnectionString(server.connectionString("FIRMA"));
    // A setup connection that cannot be used: an operation that takes it on this road fails.
    TZenkoraDB setup(nullptr, "DBSetup");
    QStringList ran, ranQuietly;
    // Both runners only record. A statement handed to one of them is not executed, so it cannot
    // also turn up in the responder's list.
    const Ops::TRunner run = [&](const QString& sql) { ran << sql; };
    const Ops::TRunner quietly = [&](const QString& sql) { ranQuietly << sql; };
    const QList<TColumnDef> columns{{"ID", TColumnDef::Integer}};

    struct Case {
        const char* name;
        std::function<void(Ops&)> call;
        // The order matters, since the cases fill these three by position; an empty list claims
        // that the route stays unused.
        QStringList runner, quietRunner, wire;
    };
    const Case cases[] = {
        {"keyed table",
         [&](Ops& o) { o.EnsureKeyedTable({"MARK_CREATE", "MARK_KEY"}, "T", columns, "ID", run); },
         {"MARK_CREATE", "MARK_KEY"}, {}, {}},
        {"column if missing", [&](Ops& o) { o.AddColumnIfMissing("MARK_ADD", "T", "C", "INT", run); }, {"MARK_ADD"}, {}, {}},
        {"unique index", [&](Ops& o) { o.EnsureUniqueIndex("MARK_IX", "T", "IX", {"ID"}, run); }, {"MARK_IX"}, {}, {}},
        {"rows if empty", [&](Ops& o) { o.FillTableIfEmpty("MARK_ROWS", "T", {"ID"}, {{1}}, run); }, {"MARK_ROWS"}, {}, {}},
        {"view", [&](Ops& o) { o.ReplaceView("V", "SELECT 1", "MARK_DROP", "MARK_VIEW", quietly, run); },
         {"MARK_VIEW"}, {"MARK_DROP"}, {}},
        {"fixed table", [&](Ops& o) { o.CreateTableByScript("SELECT 'MARK_TABLE'", "T", columns, {"ID"}); }, {}, {},
         {"SELECT 'MARK_TABLE'"}},
        {"missing column", [&](Ops& o) { o.AddMissingColumn("SELECT 'MARK_COLUMN'", "T", columns.first()); }, {}, {},
         {"SELECT 'MARK_COLUMN'"}},
        {"setup row on this connection",
         [&](Ops& o) { o.InsertIntoSetupTable("SELECT 'MARK_ROW'", setup, "SIRKETLER", {"SIRKETADI"}, {"A"}); }, {},
         {}, {"SELECT 'MARK_ROW'"}},
        // The server's indexes are its administrator's.
        {"own index", [&](Ops& o) { o.EnsureOwnIndex("T", "MARK_OWN", {"ID"}); }, {}, {}, {}},
        // The stepwise form of a batch is for other engines: here it would throw.
        {"procedural batch",
         [&](Ops& o) { o.RunProceduralBatch("MARK_BATCH", run, [] { throw std::logic_error("done stepwise"); }); },
         {"MARK_BATCH"}, {}, {}},
    };
    for (const Case& c : cases) {
        // The lambdas write into the same lists for every case. Without clearing, the second case
        // would still hold MARK_CREATE and MARK_KEY from the first.
        ran.clear();
        ranQuietly.clear();
        server.clearRequests();
        // A throw ends the whole test here. This is also how the batch case notices that its steps
        // were run, because its step function does nothing but throw.
        ASSERT_NO_THROW(c.call(db.Ops())) << c.name;
        EXPECT_EQ(ran, c.runner) << c.name;
        EXPECT_EQ(ranQuietly, c.quietRunner) << c.name;
        // In the index case the marker sits in the index name, so any statement making that index
        // would pass the filter and break the expected empty list.
        EXPECT_EQ(marked(server.statements()), c.wire) << c.name;
    }
    EXPECT_TRUE(db.Ops().KeepsStoredRoutines());
}

// The script is sent statement by statement. After a refusal the rest is dropped and the callback
// is asked whether the database exists; the fallback goes out only if it says no. With
// MARK_REFUSED first, MARK_2 is never sent, and MARK_FALLBACK follows for an answer of false but
// not for true.
TEST(DialectOpsServer, ADatabaseScriptStopsAtARefusalAndFallsBackOnlyWhileTheDatabaseIsMissing)
{
    TTdsResponder server;
    server.addRule("MARK_REFUSED", QJsonObject{{"error", QJsonObject{{"number", 5170}, {"message", "refused"}}}});
    TZenkoraDB db(nullptr, "DB");
    db.SetConnectionString(server.connectionString("master"));
    struct Case {
        const char* name;
        QStringList script;
        // What the callback answers when it is asked. The first case has no failure, so its value
        // there plays no part.
        bool existsAfterFailure;
        QStringList wire;
        bool asked;
    };
    const Case cases[] = {
        {"all statements run", {"SELECT 'MARK_1'", "SELECT 'MARK_2'"}, false, {"SELECT 'MARK_1'", "SELECT 'MARK_2'"}, false},
        {"refused, still missing",
         {"SELECT 'MARK_REFUSED'", "SELECT 'MARK_2'"},
         false,
         {"SELECT 'MARK_REFUSED'", "SELECT 'MARK_FALLBACK'"},
         true},
        {"refused, made after all", {"SELECT 'MARK_REFUSED'", "SELECT 'MARK_2'"}, true, {"SELECT 'MARK_REFUSED'"}, true},
    };
    for (const Case& c : cases) {
        server.clearRequests();
        bool asked = false;
        // Called without a guard: a refusal that escaped as an exception would fail the test, so
        // in these cases it has to be handled inside.
        db.Ops().CreateDatabaseByScript("ZOZIDEDORE", c.script, "SELECT 'MARK_FALLBACK'", [&] {
            asked = true;
            return c.existsAfterFailure;
        });
        EXPECT_EQ(marked(server.statements()), c.wire) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
    }
}

TEST(DialectOps, TheChosenDatabaseIsRememberedWhereTheStartReadsIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The application folder is set for the whole process and must be put back by ResetAppDir at
    // the end. The loop uses EXPECT, not ASSERT, so that a mismatch does not leave the test before
    // that.
    AppPaths::SetAppDirForTests(dir.path());
    struct Case {
        QString connectionString;
        TDatabaseChoice expected;
    };
    const Case cases[] = {
        {"Provider=SQLOLEDB;Data Source=127.0.0.1,1433;Initial Catalog=YENI;User ID=SA",
         {"SQL Server Params", "Database Name", "YENI", false}},
        // A file is named relative to the application folder, and a person is always asked.
        {SqliteConnectionString(dir.path() + "/DB/YENI.db"), {"Hotel", QString::fromUtf8("Veri Tabanı Dosyası"), "DB/YENI.db", true}},
    };
    for (const Case& c : cases) {
        TZenkoraDB db(nullptr, "DB");
        db.SetConnectionString(c.connectionString);
        // Nothing is opened or executed before this call; the connection string alone decides
        // between the two forms. The file case turns the full path under the application folder
        // into DB/YENI.db.
        const TDatabaseChoice got = db.Ops().DatabaseChoice("YENI", c.connectionString, "Hotel");
        EXPECT_EQ(got.section, c.expected.section);
        EXPECT_EQ(got.key, c.expected.key);
        EXPECT_EQ(got.value, c.expected.value);
        EXPECT_EQ(got.askWhenUnset, c.expected.askWhenUnset);
    }
    AppPaths::ResetAppDir();
}

TEST(DialectOps, DayAndTextLiteralsForComposedStatements)
{
    const QDate leapDay(2024, 2, 29);
    EXPECT_EQ(DayLiteralSql(SqlDialect::SqlServer, leapDay), "'2024-02-29'");
    // SQLite has no date type and compares such values as text, so the midnight part belongs to
    // the literal: '2024-02-29' and '2024-02-29 00:00:00' are not equal there.
    EXPECT_EQ(DayLiteralSql(SqlDialect::Sqlite, leapDay), "'2024-02-29 00:00:00'");
    // The quote inside the text is doubled for both engines. The N prefix is for the server, where
    // a plain literal passes through a code page that may lack Ş.
    EXPECT_EQ(UnicodeTextSql(SqlDialect::SqlServer, QString::fromUtf8("O'Ş")), QString::fromUtf8("N'O''Ş'"));
    EXPECT_EQ(UnicodeTextSql(SqlDialect::Sqlite, QString::fromUtf8("O'Ş")), QString::fromUtf8("'O''Ş'"));
    // SQL Server reads the form without dashes the same way under every DATEFORMAT setting. The
    // embedded engine gets the same text as from DayLiteralSql.
    EXPECT_EQ(CompactDayLiteralSql(SqlDialect::SqlServer, leapDay), "'20240229'");
    EXPECT_EQ(CompactDayLiteralSql(SqlDialect::Sqlite, leapDay), "'2024-02-29 00:00:00'");
    // Without a connection a statement is composed for the server, as the stored texts are.
    EXPECT_EQ(DialectOf(nullptr), SqlDialect::SqlServer);
}

TEST(DialectOps, AFixedTableKeepsItsKeyUniqueBesideTheEmbeddedRowNumber)
{
    TEmbeddedCompany company;
    ASSERT_TRUE(company.dir.isValid());
    TZenkoraDB& db = company.db;
    TColumnDef id{"ID", TColumnDef::AutoInc};
    TColumnDef guid{"GUID", TColumnDef::String, 38};
    // RAPOR has a row number beside its key, so GUID needs the unique index IX_RAPOR. SAYAC has no
    // such column and GUID becomes the primary key itself.
    db.Ops().CreateTableByScript("not run here", "RAPOR", {id, guid}, {"GUID"});
    db.Ops().CreateTableByScript("not run here", "SAYAC", {guid}, {"GUID"});
    // The view is here for the last check: UserTableNames must not list it among the tables.
    db.ExecSql("CREATE VIEW VRAPOR AS SELECT * FROM RAPOR");
    db.ExecSql("INSERT INTO RAPOR (GUID) VALUES ('A')");
    EXPECT_THROW(db.ExecSql("INSERT INTO RAPOR (GUID) VALUES ('A')"), EDatabaseError);
    EXPECT_TRUE(db.Ops().IndexExists("RAPOR", "IX_RAPOR"));
    // A key that is the primary key itself needs no index of its own.
    EXPECT_FALSE(db.Ops().IndexExists("SAYAC", "IX_SAYAC"));
    // A second call finds the table and leaves it as it is.
    EXPECT_NO_THROW(db.Ops().CreateTableByScript("not run here", "RAPOR", {id, guid}, {"GUID"}));
    EXPECT_EQ(db.Ops().UserTableNames(), QStringList({"RAPOR", "SAYAC"}));
}

// The embedded engine ignores the batch text and runs the step function instead, in a transaction
// of its own or inside the one the caller has already begun.
TEST(DialectOps, AProceduralBatchIsDoneStepwiseInOneTransactionOnTheEmbeddedEngine)
{
    TEmbeddedCompany company;
    ASSERT_TRUE(company.dir.isValid());
    TZenkoraDB& db = company.db;
    db.ExecSql("CREATE TABLE CONFIG (KEYNAME NVARCHAR(50))");
    const auto rows = [&] { return db.OpenQuery("SELECT COUNT(*) FROM CONFIG").value(0, 0).toInt(); };
    QStringList ran;
    const Ops::TRunner run = [&](const QString& sql) { ran << sql; };

    // A failing step takes the steps before it back with it.
    EXPECT_THROW(db.Ops().RunProceduralBatch("DECLARE @X INT", run,
                                             [&] {
                                                 // This insert succeeds and the next one fails. A
                                                 // count of 0 afterwards shows that the row was
                                                 // rolled back, not that it was never written.
                                                 db.ExecSql("INSERT INTO CONFIG VALUES ('A')");
                                                 db.ExecSql("INSERT INTO NO_SUCH_TABLE VALUES (1)");
                                             }),
                 EDatabaseError);
    EXPECT_EQ(rows(), 0);
    // The failed batch must also close what it began, or the BeginTrans below would meet a
    // transaction that is still open.
    EXPECT_FALSE(db.InTransaction());

    // Inside a caller's transaction the work follows the caller's rollback.
    db.BeginTrans();
    db.Ops().RunProceduralBatch("DECLARE @X INT", run, [&] { db.ExecSql("INSERT INTO CONFIG VALUES ('B')"); });
    // The same connection sees its own uncommitted row. Had the batch committed by itself, 'B'
    // would survive the rollback and the next count would be 1, not 0.
    EXPECT_EQ(rows(), 1);
    db.RollbackTrans();
    EXPECT_EQ(rows(), 0);

    db.Ops().RunProceduralBatch("DECLARE @X INT", run, [&] { db.ExecSql("INSERT INTO CONFIG VALUES ('C')"); });
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(ran.isEmpty()) << "the batch text is not for this engine";
}
