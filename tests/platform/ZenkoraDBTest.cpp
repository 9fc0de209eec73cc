/*
 * Runs SQL written in the server's style through TZenkoraDB and its TSqlDialectOps against
 * temporary SQLite files, and checks what comes back: rows, value types, events, errors and
 * waiting times. TTestDatabase supplies a company connection and a setup connection on separate
 * files, and the company side reaches the setup file under the name ZOZIDEDORE. Two tests build
 * their own files and open them through the SQLite ODBC driver as well. The lock tests start a
 * python3 child that holds the write lock for 1.5 seconds, so their time bounds depend on that
 * figure and on the command time-outs set beside them.
 */
#include "StatementRecorder.h"
#include "TestDatabase.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDriver>
#include <QSqlField>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// COUNTER is filled in by the engine, so inserts leave it out; the test that uses these columns
// counts on its values running 1, 2 in insert order.
QList<TColumnDef> lineColumns()
{
    return {Col("COUNTER", TColumnDef::AutoInc), Col("ADI", TColumnDef::String, 50), Col("SIP", TColumnDef::Bit),
            Col("SIPSAAT", TColumnDef::DateTime), Col("ADET", TColumnDef::Float)};
}

} // namespace

TEST(ZenkoraDB, OpensLazilyThroughItsBeforeConnectHandler)
{
    TTestDatabase t;
    TZenkoraDB db(nullptr, "DB");
    int before = 0, after = 0;
    QObject::connect(&db, &TZenkoraDB::beforeConnect, [&] {
        ++before;
        // The connection string is set nowhere else in this test, so the first query can succeed
        // only if this signal fires before the connection reads its string.
        db.SetConnectionString(t.companyConnectionString());
    });
    QObject::connect(&db, &TZenkoraDB::afterConnect, [&] { ++after; });
    EXPECT_FALSE(db.Connected());
    EXPECT_EQ(db.OpenQuery("SELECT 1").value(0, 0).toInt(), 1);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    db.OpenQuery("SELECT 2");
    EXPECT_EQ(before, 1) << "an open connection is not configured again";

    // After Close the next statement has to reopen the connection by itself, which takes the
    // before-connect count from 1 to 2.
    db.Close();
    db.ExecSql("SELECT 3");
    EXPECT_EQ(before, 2) << "a reopened connection runs its before-connect work again";
}

TEST(ZenkoraDB, MissingEmbeddedFileIsAConnectionFailure)
{
    QTemporaryDir dir;
    // CreateIfMissing keeps its default here, so a path without a file has to fail. The ODBC tests
    // further down set it to true to build their files.
    TZenkoraDB db;
    db.SetConnectionString(SqliteConnectionString(dir.path() + "/yok.db"));
    try {
        db.Open();
        FAIL() << "opening a missing database file must fail";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.isConnectionFailure());
    }
    // A plain SQLite open may create the missing file, and the next attempt would then find an
    // empty database in place of an error.
    EXPECT_FALSE(QFile::exists(dir.path() + "/yok.db")) << "no empty database is left behind";
}

TEST(ZenkoraDB, StatementEventsCarryTheTextAndTheError)
{
    TTestDatabase t;
    t.table("STOK", {Col("STOKID", TColumnDef::Integer), Col("ADI", TColumnDef::String, 40)}, {"STOKID"});
    // Both listeners are attached after the table exists, so its CREATE statement stays out of the
    // counts below.
    QStringList will;
    QObject::connect(&t.company(), &TZenkoraDB::willExecute, [&](const QString& s) { will << s; });
    TStatementRecorder rec(t.company());

    t.company().ExecSql("INSERT INTO STOK (STOKID, ADI) VALUES (1, N'Çay')");
    // STOKID 1 is already taken, so the primary key refuses the row and the recorder's second
    // entry becomes a failed one.
    EXPECT_THROW(t.company().ExecSql("INSERT INTO STOK (STOKID, ADI) VALUES (1, 'Kahve')"), EDatabaseError);
    try {
        // There is no FAIL after this call; if it did not throw, entry 2 would not be marked as
        // failed and the check on it below would catch that.
        t.company().OpenQuery("SELECT NOPE FROM STOK");
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(QString(e.what()).contains("NOPE"));
        EXPECT_FALSE(e.isConnectionFailure());
        EXPECT_EQ(e.sql, "SELECT NOPE FROM STOK");
    }
    // An ASSERT, because the lines below index entries 0 to 2 and must not run on a shorter list.
    ASSERT_EQ(rec.count(), 3);
    EXPECT_EQ(will.size(), 3);
    EXPECT_EQ(will[0], "INSERT INTO STOK (STOKID, ADI) VALUES (1, N'Çay')") << "handlers see the system's own text";
    EXPECT_FALSE(rec.entries()[0].failed);
    EXPECT_EQ(rec.entries()[0].rowsAffected, 1);
    EXPECT_TRUE(rec.entries()[1].failed);
    EXPECT_FALSE(rec.entries()[1].error.isEmpty());
    EXPECT_TRUE(rec.entries()[2].failed);
    EXPECT_TRUE(t.company().Connected()) << "an ordinary statement error keeps the connection";
}

TEST(ZenkoraDB, DateTimesAndBitsReadBackAsTheirTypesAndAreStoredInOneTextForm)
{
    TTestDatabase t;
    t.table("FSSTRARV", lineColumns(), {"COUNTER"});
    // Month, day, hour, minute and second are all single digits, so a stored form without zero
    // padding would show up in the raw text check.
    const QDateTime when(QDate(2024, 3, 9), QTime(7, 5, 3));
    t.company().ExecSql("INSERT INTO FSSTRARV (ADI, SIP, SIPSAAT, ADET) VALUES (?, ?, ?, ?)",
                        {QString("Köfte"), true, when, 2.5});
    // With NULL in the row there is no value to take a type from, so the type checked below can
    // come only from the column.
    t.company().ExecSql("INSERT INTO FSSTRARV (ADI, SIP, SIPSAAT, ADET) VALUES ('Su', 0, NULL, NULL)");

    const TQueryResult r = t.company().OpenQuery("SELECT ADI, SIP, SIPSAAT, ADET, COUNTER FROM FSSTRARV ORDER BY COUNTER");
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.value(0, "SIPSAAT").toDateTime(), when);
    EXPECT_EQ(r.value(0, "SIP").metaType().id(), QMetaType::Bool);
    EXPECT_TRUE(r.value(0, "SIP").toBool());
    EXPECT_FALSE(r.value(1, "SIP").toBool());
    EXPECT_DOUBLE_EQ(r.value(0, "ADET").toDouble(), 2.5);
    EXPECT_TRUE(r.value(1, "SIPSAAT").isNull());
    EXPECT_EQ(r.value(1, "SIPSAAT").metaType().id(), QMetaType::QDateTime) << "a NULL keeps its column's type";
    EXPECT_EQ(r.record.field("SIPSAAT").metaType().id(), QMetaType::QDateTime);

    // The cast turns the column into a text expression, so the result is the stored characters and
    // not a date-time built from them.
    const TQueryResult raw = t.company().OpenQuery("SELECT CAST(SIPSAAT AS TEXT) FROM FSSTRARV WHERE COUNTER = 1");
    EXPECT_EQ(raw.value(0, 0).toString(), "2024-03-09 07:05:03");
    // Comparisons on the stored text behave like the server's date comparisons.
    EXPECT_EQ(t.company()
                  .OpenQuery("SELECT COUNT(*) FROM FSSTRARV WHERE SIPSAAT BETWEEN '2024-03-09 00:00:00' AND "
                             "'2024-03-09 23:59:59'")
                  .value(0, 0)
                  .toInt(),
              1);
    // The SELECTs in between do not disturb the last id: it is still the COUNTER of the second
    // insert.
    EXPECT_EQ(t.company().LastInsertId().toInt(), 2);
}

TEST(ZenkoraDB, SetupDatabaseIsReachableByItsNameFromTheCompanyConnection)
{
    TTestDatabase t;
    // The final true puts the table in the setup file instead of the company file.
    t.table("LANGCODE", {Col("KODU", TColumnDef::String, 5), Col("ADI", TColumnDef::String, 30)}, {"KODU"}, true);
    t.setup().ExecSql("INSERT INTO ZOZIDEDORE..LANGCODE (KODU, ADI) VALUES ('tr', 'Türkçe')");
    EXPECT_TRUE(t.company().Ops().TableExists("ZOZIDEDORE..LANGCODE"));
    // A bare name means the connection's own file. SQLite's own name lookup would go on to the
    // attached file, so the check has to limit itself.
    EXPECT_FALSE(t.company().Ops().TableExists("LANGCODE"));
    EXPECT_TRUE(t.setup().Ops().TableExists("LANGCODE"));
    EXPECT_EQ(t.company().OpenQuery("SELECT ADI FROM ZOZIDEDORE.dbo.LANGCODE WITH (NOLOCK) WHERE KODU = 'TR'").value(0, 0),
              "Türkçe")
        << "three-part names and the case-insensitive collation work across the attached file";
}

TEST(ZenkoraDB, NestedTransactionsAreSavepointsAndEventsFireForTheOutermost)
{
    TTestDatabase t;
    t.table("T", {Col("ID", TColumnDef::Integer)}, {"ID"});
    TZenkoraDB& db = t.company();
    int begins = 0, commits = 0, rollbacks = 0;
    QObject::connect(&db, &TZenkoraDB::beginTransComplete, [&] { ++begins; });
    QObject::connect(&db, &TZenkoraDB::commitTransComplete, [&](const TDbError* e) {
        EXPECT_EQ(e, nullptr);
        ++commits;
    });
    QObject::connect(&db, &TZenkoraDB::rollbackTransComplete, [&](const TDbError*) { ++rollbacks; });

    // Row 1 goes in at the outer level, row 2 in an inner level that is rolled back, row 3 in an
    // inner level that is committed. Rows 1 and 3 remain, and each counter sees the outermost pair
    // only: one begin, one commit, no rollback.
    db.BeginTrans();
    db.ExecSql("INSERT INTO T VALUES (1)");
    db.BeginTrans();
    db.ExecSql("INSERT INTO T VALUES (2)");
    db.RollbackTrans();   // only the inner work goes
    db.BeginTrans();
    db.ExecSql("INSERT INTO T VALUES (3)");
    db.CommitTrans();
    // The inner commit only ends its own level; the work becomes permanent with the next
    // CommitTrans.
    EXPECT_TRUE(db.InTransaction());
    db.CommitTrans();
    EXPECT_FALSE(db.InTransaction());

    const TQueryResult r = db.OpenQuery("SELECT ID FROM T ORDER BY ID");
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.value(0, 0).toInt(), 1);
    EXPECT_EQ(r.value(1, 0).toInt(), 3);
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(rollbacks, 0);

    db.StartTrans();
    // Unlike BeginTrans, StartTrans does not nest, so the single RollbackTrans below ends the
    // transaction and brings back both deleted rows.
    db.StartTrans();   // already in one: no second level
    EXPECT_EQ(db.TransactionLevel(), 1);
    db.ExecSql("DELETE FROM T");
    db.RollbackTrans();
    EXPECT_EQ(rollbacks, 1);
    EXPECT_EQ(db.OpenQuery("SELECT COUNT(*) FROM T").value(0, 0).toInt(), 2);
}

TEST(ZenkoraDB, OdbcRoadRunsTranslatedQueriesThroughTheSqliteOdbcDriver)
{
    // The ODBC driver has none of our SQL functions or collations: a plain table.
    QTemporaryDir dir;
    const QString file = dir.path() + "/odbc.db";
    {
        // The inner block destroys this connection before the ODBC one opens the same file.
        TZenkoraDB make;
        make.CreateIfMissing = true;
        make.SetConnectionString(SqliteConnectionString(file));
        make.ExecSql("CREATE TABLE STOK (STOKID INT PRIMARY KEY, ADI NVARCHAR(40))");
        make.ExecSql("INSERT INTO STOK VALUES (1, 'Ayran'), (2, 'Börek'), (3, 'Çorba')");
    }
    TZenkoraDB db(nullptr, "ODBC");
    db.SetConnectionString("Provider=ODBC;Driver=SQLite3;Database=" + file + ";Dialect=Sqlite");
    // SQLite knows neither TOP nor the NOLOCK hint, so the text has to be translated on this road
    // too. Ids 1 to 3 in descending order cut to two give 3 and then 2.
    const TQueryResult r =
        db.OpenQuery("SELECT TOP 2 ADI FROM STOK WITH (NOLOCK) WHERE ISNULL(ADI, '') <> N'' ORDER BY STOKID DESC");
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.value(0, 0).toString(), "Çorba");
    EXPECT_EQ(r.value(1, 0).toString(), "Börek");
    EXPECT_EQ(db.ExecSql("UPDATE STOK SET ADI = ? WHERE STOKID = ?", {QString("Şalgam"), 1}), 1);
    EXPECT_EQ(db.OpenQuery("SELECT ADI FROM STOK WHERE STOKID = 1").value(0, 0).toString(), "Şalgam");
}

TEST(ZenkoraDB, OneConnectionSwitchesBetweenTheEmbeddedDriverAndOdbc)
{
    // A company switch points the same connection at a string of the other road, and
    // back: each opening takes the driver its string asks for.
    QTemporaryDir dir;
    const QString first = dir.path() + "/first.db";
    const QString second = dir.path() + "/second.db";
    for (const QString& file : {first, second}) {
        TZenkoraDB make;
        make.CreateIfMissing = true;
        make.SetConnectionString(SqliteConnectionString(file));
        make.ExecSql("CREATE TABLE SIRKET (ADI NVARCHAR(40))");
        // Each file stores its own base name, so one query tells which file a connection really
        // opened.
        make.ExecSql("INSERT INTO SIRKET VALUES (?)", {QFileInfo(file).baseName()});
    }
    // The order covers the change of driver in both directions. The last step changes the driver
    // but stays on the same file, so a connection that kept its old driver cannot hide behind a
    // change of file.
    const struct {
        QString connectionString;
        const char* company;
    } steps[] = {
        {SqliteConnectionString(first), "first"},
        {"Provider=ODBC;Driver=SQLite3;Database=" + second + ";Dialect=Sqlite", "second"},
        {SqliteConnectionString(first), "first"},
        {"Provider=ODBC;Driver=SQLite3;Database=" + first + ";Dialect=Sqlite", "first"},
    };
    TZenkoraDB db(nullptr, "DB");
    for (const auto& step : steps) {
        SCOPED_TRACE(step.connectionString.toStdString());
        // No Close comes in between: a new string given to an open connection has to take effect
        // at the next Open.
        db.SetConnectionString(step.connectionString);
        ASSERT_NO_THROW(db.Open());
        EXPECT_EQ(db.OpenQuery("SELECT ADI FROM SIRKET").value(0, 0).toString(), step.company);
    }
}

TEST(DialectOps, SchemaWorkOnTheEmbeddedEngine)
{
    TTestDatabase t;
    TSqlDialectOps& ops = t.company().Ops();
    ops.CreateTable("MASALAR", {Col("MASAID", TColumnDef::AutoInc), Col("MASANO", TColumnDef::String, 10),
                                Col("STATU", TColumnDef::Integer)},
                    {"MASAID"});
    EXPECT_TRUE(ops.TableExists("MASALAR"));
    EXPECT_TRUE(ops.TableExists("[dbo].[MASALAR]"));
    EXPECT_TRUE(ops.ColumnExists("MASALAR", "masano"));
    EXPECT_FALSE(ops.ColumnExists("MASALAR", "DEPKODU"));

    TColumnDef dep = Col("DEPKODU", TColumnDef::String, 10);
    dep.defaultSql = "''";
    ops.AddColumn("MASALAR", dep);
    // The column still reports size 10 below: the embedded engine does not enforce declared
    // lengths, so widening has nothing to change there.
    ops.WidenColumn("MASALAR", Col("MASANO", TColumnDef::String, 20));
    const QList<TColumnInfo> cols = ops.Columns("MASALAR");
    ASSERT_EQ(cols.size(), 4);
    EXPECT_EQ(cols[1].typeName, "NVARCHAR");
    EXPECT_EQ(cols[1].size, 10);
    EXPECT_EQ(cols[3].name, "DEPKODU");

    t.exec("INSERT INTO MASALAR (MASANO, STATU) VALUES ('İ5', 0)");
    EXPECT_EQ(t.company().OpenQuery("SELECT MASAID, DEPKODU FROM MASALAR WHERE MASANO = 'i5 '").rowCount(), 1)
        << "text columns compare like the server: Turkish case folding, trailing blanks ignored";

    ops.CreateOrReplaceView("V_MASA", "SELECT TOP 100 PERCENT MASANO FROM MASALAR WITH (NOLOCK)");
    // The first definition has one column and this one has two, so the column count below shows
    // that the second call replaced the view.
    ops.CreateOrReplaceView("V_MASA", "SELECT MASANO, STATU FROM MASALAR");
    EXPECT_TRUE(ops.IsView("V_MASA"));
    EXPECT_EQ(t.company().OpenQuery("SELECT * FROM V_MASA").columnCount(), 2);

    EXPECT_FALSE(ops.IndexExists("MASALAR", "IX_MASANO"));
    ops.CreateIndex("MASALAR", "IX_MASANO", {"MASANO"}, true);
    EXPECT_TRUE(ops.IndexExists("MASALAR", "IX_MASANO"));

    EXPECT_TRUE(ops.DatabaseExists("ZOZIDEDORE"));
    EXPECT_FALSE(ops.DatabaseExists("AUTOLOG"));
    ops.CreateDatabase("AUTOLOG");
    EXPECT_TRUE(ops.DatabaseExists("AUTOLOG"));
    EXPECT_TRUE(QFile::exists(t.dir() + "/DB/AUTOLOG.db"));
    // The name becomes the file name, as the check above shows, so one with a quote and a
    // semicolon must be refused by an exception.
    EXPECT_THROW(ops.CreateDatabase("x'; DROP"), EDatabaseError);
}

TEST(DialectOps, ExpressionsAndLiteralsPerEngine)
{
    TTestDatabase t;
    TSqlDialectOps& lite = t.company().Ops();
    TZenkoraDB server;
    // This connection is never opened; the provider in the string is enough for Ops() to give the
    // server's dialect.
    server.SetConnectionString("Provider=SQLOLEDB;User ID=sa;Initial Catalog=OTEL;Data Source=h");
    TSqlDialectOps& srv = server.Ops();   // text composition needs no connection

    const QDateTime m(QDate(2020, 8, 7), QTime(14, 5, 0));
    // The server reads a date without separators the same way under every language and date-order
    // setting.
    EXPECT_EQ(srv.DateLiteral(m.date()), "'20200807'");
    EXPECT_EQ(srv.DateTimeLiteral(m), "'20200807 14:05:00'");
    // The embedded date literal carries midnight, because dates are compared as text there and
    // must have the same form as the stored values.
    EXPECT_EQ(lite.DateLiteral(m.date()), "'2020-08-07 00:00:00'");
    EXPECT_EQ(lite.DateTimeLiteral(m), "'2020-08-07 14:05:00'");
    EXPECT_EQ(srv.Concat({"ADI", "' - '", "KODU"}), "ADI + ' - ' + KODU");
    EXPECT_EQ(srv.DateAddDays("TARIH", "-1"), "DATEADD(day, -1, TARIH)");
    EXPECT_EQ(srv.ColumnSql(Col("ADI", TColumnDef::String, 30)), "[ADI] NVARCHAR(30)");
    EXPECT_EQ(srv.ColumnSql(Col("ID", TColumnDef::AutoInc)), "[ID] INT IDENTITY(1,1)");

    // The embedded forms are checked by running them.
    TZenkoraDB& db = t.company();
    EXPECT_EQ(db.OpenQuery("SELECT " + lite.Concat({"'a'", "'b'", "'c'"})).value(0, 0).toString(), "abc");
    // Eight days back from 7 August crosses the month end: seven days reach 31 July, one more
    // gives 30 July, and the time of day stays.
    EXPECT_EQ(db.OpenQuery("SELECT " + lite.DateAddDays(lite.DateTimeLiteral(m), "-8")).value(0, 0).toString(),
              "2020-07-30 14:05:00");
    EXPECT_EQ(db.OpenQuery("SELECT " + lite.DatePart(lite.DateTimeLiteral(m))).value(0, 0).toString(),
              "2020-08-07 00:00:00");
    // A time without a date is placed on 1899-12-30, day zero of Delphi-style date-times, so that
    // it keeps the common text form.
    EXPECT_EQ(db.OpenQuery("SELECT " + lite.TimeLiteral("hh:nn", m)).value(0, 0).toString(), "1899-12-30 14:05:00");
}

TEST(ZenkoraDB, AFailingStatementInsideATransactionKeepsConnectionAndTransaction)
{
    TTestDatabase t;
    t.table("T", {Col("ID", TColumnDef::Integer)}, {"ID"});
    TZenkoraDB& db = t.company();
    // RAISE(ABORT) undoes the failing statement only and leaves the transaction open, so the
    // connection must not answer the error with a rollback or a close of its own.
    db.ExecSql("CREATE TRIGGER T_NO_NEG BEFORE INSERT ON T WHEN NEW.ID < 0 BEGIN SELECT RAISE(ABORT, 'negatif'); END");
    db.BeginTrans();
    db.ExecSql("INSERT INTO T VALUES (1)");
    try {
        db.ExecSql("INSERT INTO T VALUES (-1)");
        FAIL() << "the trigger must refuse the row";
    } catch (const EDatabaseError& e) {
        EXPECT_FALSE(e.isConnectionFailure()) << e.what();
    }
    EXPECT_TRUE(db.Connected());
    EXPECT_TRUE(db.InTransaction());
    db.CommitTrans();
    EXPECT_EQ(db.OpenQuery("SELECT COUNT(*) FROM T").value(0, 0).toInt(), 1) << "the first insert was not rolled back";
}

TEST(DialectOps, AViewOverOneTableIsWritableOnTheEmbeddedEngine)
{
    TTestDatabase t;
    t.table("ADISYON", {Col("FISCOUNTER", TColumnDef::Integer)}, {"FISCOUNTER"});
    t.table("FSSTRARV", {Col("COUNTER", TColumnDef::AutoInc), Col("FISCOUNTER", TColumnDef::Integer),
                         Col("YAZ", TColumnDef::Bit), Col("ADI", TColumnDef::String, 20)},
            {"COUNTER"});
    t.exec("INSERT INTO ADISYON VALUES (7)");
    // ADISYON holds only 7, so the filtered view shows lines 'a' and 'b' and hides 'c', which
    // belongs to 8.
    t.exec("INSERT INTO FSSTRARV (FISCOUNTER, YAZ, ADI) VALUES (7, 0, 'a'), (7, 0, 'b'), (8, 0, 'c')");
    t.exec("CREATE VIEW ADSSATIR AS SELECT * FROM FSSTRARV");
    // The server's own text: ALTER VIEW with a lock hint, then an update through the view.
    t.exec("ALTER VIEW ADSSATIR \r\n AS \r\nSELECT * FROM FSSTRARV WITH (NOLOCK) WHERE FISCOUNTER IN (SELECT FISCOUNTER FROM ADISYON )");
    EXPECT_EQ(t.company().OpenQuery("SELECT COUNT(*) FROM ADSSATIR").value(0, 0).toInt(), 2);
    // SQLite views are read-only unless INSTEAD OF triggers handle the write, and its change
    // counter leaves such writes out. The call must still report the two lines, 'a' and 'b'.
    EXPECT_EQ(t.company().ExecSql("UPDATE ADSSATIR SET YAZ=1 WHERE FISCOUNTER=7"), 2);
    const TQueryResult r = t.company().OpenQuery("SELECT ADI, YAZ FROM FSSTRARV ORDER BY COUNTER");
    EXPECT_TRUE(r.value(0, 1).toBool());
    EXPECT_TRUE(r.value(1, 1).toBool());
    EXPECT_FALSE(r.value(2, 1).toBool()) << "a line outside the view is untouched";
    t.exec("DELETE FROM ADSSATIR WHERE ADI = 'a'");
    EXPECT_EQ(t.company().OpenQuery("SELECT COUNT(*) FROM FSSTRARV").value(0, 0).toInt(), 2);
    // Replacing the view again keeps it writable.
    t.exec("ALTER VIEW ADSSATIR AS SELECT * FROM FSSTRARV WHERE FISCOUNTER IN (SELECT FISCOUNTER FROM ADISYON)");
    // 'a' was deleted and 'c' lies outside the filter, so only 'b' is updated.
    EXPECT_EQ(t.company().ExecSql("UPDATE ADSSATIR SET ADI = 'x'"), 1);
}

TEST(ZenkoraDB, EmbeddedStatementsStopAtTheirTimeOutWhetherTheyRunOrWaitForALock)
{
    TTestDatabase t;
    t.table("SAYAC", {Col("ID", TColumnDef::Integer)});
    TZenkoraDB& db = t.company();
    db.CommandTimeout = 1;
    // A query that would run for minutes.
    const QString endless = "WITH RECURSIVE N(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM N WHERE X < 2000000000) "
                            "SELECT COUNT(*) FROM N";
    QElapsedTimer clock;
    clock.start();
    try {
        db.OpenQuery(endless);
        // ADD_FAILURE does not leave the test as FAIL would, so the time and connection checks
        // still run.
        ADD_FAILURE() << "the query must stop at its time-out";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("zaman aşımı")) << e.what();
        EXPECT_FALSE(e.isConnectionFailure());
    }
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_EQ(db.OpenQuery("SELECT COUNT(*) FROM SAYAC").value(0, 0).toInt(), 0) << "the connection goes on";

    // A dataset's own time-out wins over the connection's.
    db.CommandTimeout = 300;
    clock.restart();
    EXPECT_THROW(db.OpenQuery(endless, {}, 1), EDatabaseError);
    EXPECT_LT(clock.elapsed(), 8000);

    // Another program holds the write lock: the wait for it is bounded by the same setting.
    TZenkoraDB other;
    other.SetConnectionString(t.companyConnectionString());
    // IMMEDIATE takes the write lock at once; a plain BEGIN would take none until the first write.
    other.ExecSql("BEGIN IMMEDIATE");
    db.CommandTimeout = 1;
    clock.restart();
    EXPECT_THROW(db.ExecSql("INSERT INTO SAYAC (ID) VALUES (1)"), EDatabaseError);
    // The lower bound shows that the insert waited and did not fail at once; it lies a little
    // under the one-second setting to allow for timer slack.
    EXPECT_GE(clock.elapsed(), 800);
    EXPECT_LT(clock.elapsed(), 8000);
    other.ExecSql("ROLLBACK");
    EXPECT_EQ(db.ExecSql("INSERT INTO SAYAC (ID) VALUES (1)"), 1);
}

// Another program takes the file's write lock, holds it for a moment and lets go; true
// once it holds it.
static bool HoldWriteLockFromAnotherProgram(QProcess& other, const QString& file)
{
    // isolation_level=None keeps Python's module from opening transactions of its own. The word is
    // printed after the lock is taken and flushed at once, so the parent wakes while nearly the
    // whole 1.5 seconds are still ahead.
    other.start("python3", {"-c", "import sqlite3,sys,time\n"
                                  "c=sqlite3.connect(sys.argv[1],isolation_level=None)\n"
                                  "c.execute('BEGIN IMMEDIATE'); print('locked', flush=True)\n"
                                  "time.sleep(1.5); c.execute('ROLLBACK')",
                            file});
    // The child is still running on return. The caller owns the QProcess and must keep it alive,
    // since destroying it kills the child and ends the lock early.
    return other.waitForReadyRead(10000);
}

// A company table and a setup table; the company connection waits long for a lock, the
// setup connection does not.
static TZenkoraDB& LockTestFiles(TTestDatabase& t)
{
    t.table("SAYAC", {Col("ID", TColumnDef::Integer)});
    t.table("GUNLUK", {Col("ID", TColumnDef::Integer)}, {}, true);
    // Ten seconds outlast the child's hold of 1.5. The setup connection's one second makes an
    // insert fail quickly if the company transaction has locked the setup file as well.
    t.company().CommandTimeout = 10;
    t.setup().CommandTimeout = 1;
    return t.company();
}

TEST(ZenkoraDB, AWriteTransactionLocksItsOwnFileOnlyAndWaitsForAnotherProgramsLock)
{
    TTestDatabase t;
    TZenkoraDB& db = LockTestFiles(t);
    // Another program writes the company file for a moment, then lets go.
    QProcess other;
    ASSERT_TRUE(HoldWriteLockFromAnotherProgram(other, t.companyFile()));
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(db.BeginWriteTrans());
    // The bound is 1000 and not 1500 because part of the hold has passed before the clock starts.
    EXPECT_GE(clock.elapsed(), 1000) << "the begin waited for the other program's lock";
    // The setup file, attached to this connection, stays writable for the setup
    // connection (the transaction log writes there while a transaction runs).
    EXPECT_EQ(t.setup().ExecSql("INSERT INTO GUNLUK (ID) VALUES (1)"), 1);
    EXPECT_EQ(db.ExecSql("INSERT INTO SAYAC (ID) VALUES (1)"), 1);
    db.CommitTrans();
    EXPECT_EQ(db.OpenQuery("SELECT COUNT(*) FROM SAYAC").value(0, 0).toInt(), 1);
    other.waitForFinished(10000);
}

// A transaction begun for a write first spends no statement on its lock, whether its
// first statement writes (and so takes the lock) or reads after all (the lock is taken
// before it): either waits for another program's lock and locks the company file only.
TEST(ZenkoraDB, ATransactionBegunForAWriteFirstWaitsForAnotherProgramsLockAtItsFirstStatement)
{
    for (const bool readFirst : {false, true}) {
        SCOPED_TRACE(readFirst ? "read first" : "write first");
        TTestDatabase t;
        TZenkoraDB& db = LockTestFiles(t);
        // This round comes before the trace is set, so the one-time reads do not enter the
        // statement count below.
        db.BeginTransWritingFirst();   // the file's own values are read once, here
        db.CommitTrans();
        // Every statement the engine starts on this connection.
        QStringList run;
        // SQLite takes a plain C function pointer, so the lambda captures nothing and gets the
        // list through the context argument.
        const auto trace = [](unsigned, void* list, void* stmt, void*) {
            static_cast<QStringList*>(list)->append(QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt))));
            return 0;
        };
        // Qt hands out the driver handle as a QVariant holding a sqlite3 pointer, so constData()
        // points to that pointer and is dereferenced once. It is valid only while this connection
        // stays open.
        sqlite3* lite = *static_cast<sqlite3* const*>(db.Handle().driver()->handle().constData());
        sqlite3_trace_v2(lite, SQLITE_TRACE_STMT, trace, &run);
        QProcess other;
        ASSERT_TRUE(HoldWriteLockFromAnotherProgram(other, t.companyFile()));
        QElapsedTimer clock;
        clock.start();
        db.BeginTransWritingFirst();
        EXPECT_LT(clock.elapsed(), 1000) << "the begin itself does not wait";
        if (readFirst)
            EXPECT_EQ(db.OpenQuery("SELECT COUNT(*) FROM SAYAC").value(0, 0).toInt(), 0);
        EXPECT_EQ(db.ExecSql("INSERT INTO SAYAC (ID) VALUES (1)"), 1);
        EXPECT_GE(clock.elapsed(), 1000) << "the first statement waited for the other program's lock";
        EXPECT_EQ(t.setup().ExecSql("INSERT INTO GUNLUK (ID) VALUES (1)"), 1);
        db.CommitTrans();
        // Tracing stops before the closing count query, which would otherwise add to the list, and
        // before the list itself goes out of scope.
        sqlite3_trace_v2(lite, 0, nullptr, nullptr);
        EXPECT_EQ(db.OpenQuery("SELECT COUNT(*) FROM SAYAC").value(0, 0).toInt(), 1);
        // Its begin, the lock where a read comes first, its statements and its commit.
        EXPECT_EQ(run.size(), readFirst ? 5 : 3) << run.join('\n').toStdString();
        other.waitForFinished(10000);
    }
}

TEST(ZenkoraDB, ATransactionThatReadsBeforeItWritesWaitsForAnotherProgramsLock)
{
    TTestDatabase t;
    t.table("SAYAC", {Col("ID", TColumnDef::Integer)});
    TZenkoraDB& db = t.company();
    db.CommandTimeout = 10;
    QProcess other;
    ASSERT_TRUE(HoldWriteLockFromAnotherProgram(other, t.companyFile()));
    db.BeginTrans();
    // This read is what makes the case hard: SQLite can refuse the write lock at once, without
    // waiting, to a transaction that has already read. The insert must still succeed once the
    // other program lets go.
    const int before = db.OpenQuery("SELECT COUNT(*) FROM SAYAC").value(0, 0).toInt();
    EXPECT_EQ(db.ExecSql("INSERT INTO SAYAC (ID) VALUES (1)"), 1);
    db.CommitTrans();
    EXPECT_EQ(db.OpenQuery("SELECT COUNT(*) FROM SAYAC").value(0, 0).toInt(), before + 1);
    other.waitForFinished(10000);
}

// A text run again is not translated again; what its translation read of the catalogue
// (a column's type) goes when the catalogue changes on the connection.
TEST(ZenkoraDB, AStatementRunAgainFollowsAColumnTypeChangedMeanwhile)
{
    TTestDatabase t;
    TZenkoraDB& db = t.company();
    const QString count = QStringLiteral("SELECT COUNT(*) FROM KODLAR WHERE KODLAR.KOD = 5");
    db.ExecSql("CREATE TABLE KODLAR (KOD INTEGER)");
    db.ExecSql("INSERT INTO KODLAR (KOD) VALUES (5)");
    // The repeats make the later runs use the remembered translation, which the changed table must
    // then invalidate.
    for (int run = 0; run < 3; ++run)
        ASSERT_EQ(db.OpenQuery(count).value(0, 0).toInt(), 1);
    // The same column as text: the number compared with it is read as a number.
    db.ExecSql("DROP TABLE KODLAR");
    db.ExecSql("CREATE TABLE KODLAR (KOD VARCHAR(10))");
    db.ExecSql("INSERT INTO KODLAR (KOD) VALUES ('05')");
    // Compared as text, '05' and '5' differ, so a translation kept from the integer column would
    // give 0 here.
    EXPECT_EQ(db.OpenQuery(count).value(0, 0).toInt(), 1);
    // Values bound to a statement run again are the new ones each time.
    for (const QString k : {"05", "06", "05"})
        EXPECT_EQ(db.OpenQuery("SELECT COUNT(*) FROM KODLAR WHERE KODLAR.KOD = ?", {k}).value(0, 0).toInt(),
                  k == "05" ? 1 : 0);
}

TEST(ZenkoraDB, DateTimeExpressionsReadBackAsDateTimesAndTextStaysText)
{
    TTestDatabase t;
    // None of these results is a plain table column, so each type has to come from the expression.
    // Style 104 reads day.month.year, which makes 07.08.2020 the 7th of August.
    const TQueryResult r = t.company().OpenQuery(
        "SELECT CONVERT(DATETIME, '07.08.2020 14:05:00', 104) AS T, GETDATE(), DATEADD(DAY, 1, '20200807') D, "
        "CAST('20200807' AS DATETIME) + 1, CONVERT(VARCHAR(19), CONVERT(DATETIME, '20200807'), 120) AS METIN, "
        "ISNULL(NULL, '2020-08-07 00:00:00')");
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.value(0, "T").toDateTime(), QDateTime(QDate(2020, 8, 7), QTime(14, 5)));
    // Only the type is checked, as the current time differs on each run.
    EXPECT_EQ(r.value(0, 1).metaType().id(), QMetaType::QDateTime);
    EXPECT_EQ(r.value(0, "D").toDateTime(), QDateTime(QDate(2020, 8, 8), QTime(0, 0)));
    EXPECT_EQ(r.value(0, 3).toDateTime(), QDateTime(QDate(2020, 8, 8), QTime(0, 0)));
    EXPECT_EQ(r.value(0, "METIN").metaType().id(), QMetaType::QString) << "a conversion to text stays text";
    EXPECT_EQ(r.value(0, "METIN").toString(), "2020-08-07 00:00:00");
    // The text looks just like a stored date-time, yet it stays a string: the expression decides
    // the type, not the look of the value.
    EXPECT_EQ(r.value(0, 5).metaType().id(), QMetaType::QString);
}
