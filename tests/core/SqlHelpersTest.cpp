/*
 * Exercises the helpers that turn values into SQL literals and the runners that send composed SQL
 * to the program's datasets. The date and time literals take their engine from a module's
 * connection string, without connecting. The runner tests share a fixture with a two-row URUN
 * table and look at what a call leaves behind: the dataset it fills, the boxes caught by a
 * recording sink, the error log and the state of the connection. Stored settings steer failure
 * routing and time-outs, so the settings cache is cleared around each of those tests.
 */
#include "Abort.h"
#include "AppPaths.h"
#include "DDSet.h"
#include "FSDM.h"
#include "IniFile.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "Settings.h"
#include "SqlHelpers.h"
#include "StatementRecorder.h"
#include "StatusText.h"
#include "TestFSDM.h"

#include <QElapsedTimer>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A fixed moment keeps the expected literals constant, and its one-digit month, day and minute
// show that the parts are padded with zeros.
const QDateTime kMoment(QDate(2020, 8, 7), QTime(14, 5, 0));

// ------------------------------------------------------------------ text helpers

TEST(SqlHelpersText, SqlQuoteDoublesApostrophes)
{
    // Only apostrophes inside the text are doubled, then one is put at each end. A text of two
    // apostrophes becomes four, plus the outer pair, which makes six.
    const std::pair<QString, QString> cases[] = {
        {"", "''"}, {"l'arte", "'l''arte'"}, {"''", "''''''"}, {"düz", "'düz'"}, {"a'b'c", "'a''b''c'"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(SqlQuote(in), out) << in.toStdString();
}

TEST(SqlHelpersText, SqlQuoteRefusesAZeroCharacterAndKeepsOtherControlCharacters)
{
    // The zero character is tried at the end, alone and in the middle. Each text is built from
    // pieces because a plain C string would stop at the zero.
    for (const QString& in : {QString("Z9") + QChar(0), QString(QChar(0)), QString("a") + QChar(0) + "'b"})
        EXPECT_THROW(SqlQuote(in), ESqlLiteralError) << in.toStdString();
    // Escape, line feed, tab and delete must come through unchanged, since only the zero character
    // is refused.
    const QString controls = QString("S") + QChar(27) + "1" + QChar(10) + QChar(9) + QChar(127);
    EXPECT_EQ(SqlQuote(controls), "'" + controls + "'");
}

TEST(SqlHelpersText, LiteralsFollowTheCompanyConnectionsEngine)
{
    // One engine with the literals expected for kMoment, all derived from the connection string
    // alone.
    struct Case {
        const char* name;
        QString connectionString;
        QString date, dateTime, time;
    };
    const Case cases[] = {
        {"server", "Provider=SQLOLEDB.1;Data Source=KASA1\\DORSASQL;Initial Catalog=ZENKORA;User ID=sa",
         "'20200807'", "'20200807 14:05:00'", "'14:05'"},
        {"embedded", "Provider=SQLite;Data Source=/tmp/none/ZENKORA.db", "'2020-08-07 00:00:00'",
         "'2020-08-07 14:05:00'", "'1899-12-30 14:05:00'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The literal helpers are given no connection, so they depend on the module alive at the
        // time. A new module for each case keeps the previous engine's string out of the next one.
        TFSDM module;   // never connects: the engine is known from the string
        module.DB->SetConnectionString(c.connectionString);
        // The time of day is dropped: 14:05 is missing from the server's literal and becomes
        // 00:00:00 in the embedded one.
        EXPECT_EQ(SqlDate(kMoment), c.date);
        EXPECT_EQ(SqlDate(kMoment.date()), c.date);
        EXPECT_EQ(SqlDateTime(kMoment), c.dateTime);
        // The server literal follows the given format and yields 14:05. The embedded literal
        // carries a full date and time on the day 1899-12-30, seconds included, whatever the short
        // format says.
        EXPECT_EQ(SqlTime("HH:mm", kMoment), c.time);
    }
}

TEST(SqlHelpersText, ProgramDateComesFromItsSource)
{
    TFSDM module;
    module.DB->SetConnectionString("Provider=SQLOLEDB;Data Source=S;Initial Catalog=C");
    SetProgramDateSource([] { return QDate(2021, 12, 31); });
    EXPECT_EQ(SqlProgramDate(), "'20211231'");
    // An empty source makes the helper fall back to today's date, and it also keeps the fixed date
    // from reaching later tests.
    SetProgramDateSource({});
    EXPECT_EQ(SqlProgramDate(), SqlDate(QDate::currentDate()));
}

TEST(SqlHelpersText, SqlNumberRejectsWhatIsNoWholeNumber)
{
    EXPECT_EQ(SqlNumber(" 42 "), 42);
    EXPECT_EQ(SqlNumber("-7"), -7);
    // The whole text has to be a number: "1 OR 1=1" raises and is not cut down to its leading 1,
    // which is what makes the result fit to be placed in a statement.
    for (const char* bad : {"", "1;DROP TABLE X", "1 OR 1=1", "abc", "1.5"})
        EXPECT_THROW(SqlNumber(bad), EConvertError) << bad;
}

// ------------------------------------------------------------------ runners

class SqlHelpersTest : public ::testing::Test {
protected:
    // The cache is cleared before anything else, so that no value cached by an earlier test
    // decides how this one behaves. The two rows inserted here are the basis of the record counts
    // in the tests.
    void SetUp() override
    {
        ClearSettingCache();
        fx.db().schemaTable("CONFIG");
        fx.db().table("URUN", {Col("URUNID", TColumnDef::Integer), Col("ADI", TColumnDef::String, 40)}, {"URUNID"});
        fx.db().exec("INSERT INTO URUN (URUNID,ADI) VALUES (1,'Çay')");
        fx.db().exec("INSERT INTO URUN (URUNID,ADI) VALUES (2,'Kahve')");
    }
    void TearDown() override { ClearSettingCache(); }

    // Sets the two switches the error router reads: whether a failure is shown in a box and
    // whether it is written to the log. A shown box also ends the call with EAbort, so the first
    // switch changes control flow as well.
    void Router(bool show, bool log)
    {
        WriteSetting("Error Handling", "Error Mesajlarini Goster", show ? "1" : "0");
        WriteSetting("Error Handling", "Error Mesajlarini Kaydet", log ? "1" : "0");
    }
    // A missing log file reads as empty text, so a test can check for "nothing logged" without
    // knowing whether the file was ever made.
    QString ErrorLog() const
    {
        QFile f(fx.appDir() + "Errors/ErrorLog.Txt");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Counts through the test database's own connection, not the one the runners use, so it sees
    // what has really reached the file.
    int Count(const QString& table)
    {
        return fx.db().company().OpenQuery("SELECT COUNT(*) FROM " + table).value(0, 0).toInt();
    }

    TTestFSDM fx;
};

using TRunner = std::function<void(const QString&)>;

// A runner decides from the start of the text whether to open a query or execute a statement, and
// the runners differ in how much leading space and which letter case they accept.
TEST_F(SqlHelpersTest, SelectTestDecidesBetweenQueryAndStatement)
{
    struct Case {
        const char* name;
        TRunner run;
        // A pointer to member names the dataset without an object; it is applied to the fixture's
        // module inside the loop.
        TDDSet* TFSDM::*dataset;
        QString sql;
        bool query;
    };
    const QString sel = "SELECT URUNID FROM URUN";
    // Timed and Quiet still see a SELECT behind one blank, and Timed behind a line break of two
    // characters, but neither does behind three blanks; QL does. Q2 and Q6 miss a lower-case
    // select, which Timed and QL recognise. A missed SELECT runs as a statement without an error
    // but leaves the dataset closed, so a caller that reads rows afterwards finds none.
    const Case cases[] = {
        {"Timed, one blank", [](const QString& s) { ExecSqlTimed(s); }, &TFSDM::q, " " + sel, true},
        {"Timed, line break", [](const QString& s) { ExecSqlTimed(s); }, &TFSDM::q, "\r\n" + sel, true},
        {"Timed, three blanks", [](const QString& s) { ExecSqlTimed(s); }, &TFSDM::q, "   " + sel, false},
        {"Timed, lower case", [](const QString& s) { ExecSqlTimed(s); }, &TFSDM::q, sel.toLower(), true},
        {"QL, three blanks", [](const QString& s) { ExecSqlQL(s); }, &TFSDM::qL, "   " + sel, true},
        {"QL, lower case", [](const QString& s) { ExecSqlQL(s); }, &TFSDM::qL, "  " + sel.toLower(), true},
        {"Quiet, one blank", [](const QString& s) { ExecSqlQuiet(s); }, &TFSDM::q, " " + sel, true},
        {"Quiet, three blanks", [](const QString& s) { ExecSqlQuiet(s); }, &TFSDM::q, "   " + sel, false},
        {"Q2, upper case", [](const QString& s) { OpenQueryQ2(s); }, &TFSDM::q2, " " + sel, true},
        {"Q2, lower case", [](const QString& s) { OpenQueryQ2(s); }, &TFSDM::q2, sel.toLower(), false},
        {"Q3, three blanks", [](const QString& s) { OpenQueryQ3(s); }, &TFSDM::q3, "   " + sel, false},
        {"Q5", [](const QString& s) { OpenQueryQ5(s); }, &TFSDM::q5, sel, true},
        {"Q6, lower case", [](const QString& s) { OpenQueryQ6(s); }, &TFSDM::q6, sel.toLower(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRecordingMessageSink sink;
        TDDSet* ds = fx.sdm().*c.dataset;
        c.run(c.sql);
        EXPECT_EQ(ds->Active(), c.query);
        if (c.query) {
            EXPECT_EQ(ds->RecordCount(), 2);
        }
        EXPECT_EQ(sink.count(), 0);
    }
}

TEST_F(SqlHelpersTest, StatementsRunOnTheConnectionAndARunnerReplacesItsRows)
{
    ExecSqlTimed("INSERT INTO URUN (URUNID,ADI) VALUES (3,'Su')");
    ExecSqlQL("UPDATE URUN SET ADI='Maden Suyu' WHERE URUNID=3");
    OpenQueryQ2("DELETE FROM URUN WHERE URUNID=1");
    // Two rows from the set-up, one inserted and one deleted.
    EXPECT_EQ(Count("URUN"), 2);

    ExecSqlTimed("SELECT ADI FROM URUN ORDER BY URUNID");
    ASSERT_TRUE(FSDM->q->Active());
    EXPECT_EQ(FSDM->q->FieldByName("ADI")->AsString(), "Kahve");
    // Runs on the dataset that is still open from the query above; the caller does not have to
    // close it first.
    ExecSqlTimed("SELECT ADI FROM URUN WHERE URUNID=3");
    EXPECT_EQ(FSDM->q->RecordCount(), 1);
    EXPECT_EQ(FSDM->q->FieldByName("ADI")->AsString(), "Maden Suyu");
}

TEST_F(SqlHelpersTest, ColonInComposedTextIsNoParameter)
{
    // Neither name equals one of the quoted texts, so both rows must come back. Composed SQL may
    // hold times such as 12:30, and these must not be taken for parameters waiting for a value.
    ExecSqlTimed("SELECT ADI FROM URUN WHERE ADI <> ':ADI' AND ADI <> '12:30'");
    ASSERT_TRUE(FSDM->q->Active());
    EXPECT_EQ(FSDM->q->RecordCount(), 2);
    EXPECT_TRUE(QueryHasRows("SELECT 1 AS X FROM URUN WHERE ':P' = ':P'"));
}

TEST_F(SqlHelpersTest, FailurePolicies)
{
    const QString badQuery = "SELECT * FROM YOKTABLO";
    // What a failing call must do. The fields kind and boxStarts are compared only when a box is
    // expected, so their values in the rows without one have no effect.
    struct Case {
        const char* name;
        std::function<void()> run;
        bool aborts;
        int boxes;
        TMsgKind kind;
        QString boxStarts;
        bool logged;
    };
    // Three policies appear here. Timed, QL and the two plain row tests show an error box, log and
    // abort. Q3 and Q6 show an information box and return, with nothing logged. The quiet ones do
    // neither and return. Where a row test aborts, the exception leaves before its EXPECT_FALSE
    // can compare anything.
    const Case cases[] = {
        {"Timed query", [&] { ExecSqlTimed(badQuery); }, true, 1, TMsgKind::Error, "Query Calismadi : ", true},
        {"Timed statement", [] { ExecSqlTimed("UPDATE YOKTABLO SET A=1"); }, true, 1, TMsgKind::Error, "", true},
        {"QL query", [&] { ExecSqlQL(badQuery); }, true, 1, TMsgKind::Error, "Query Calismadi : ", true},
        {"Q3 query", [&] { OpenQueryQ3(badQuery); }, false, 1, TMsgKind::Information, "Query Calismadi : ", false},
        {"Q6 query", [&] { OpenQueryQ6(badQuery); }, false, 1, TMsgKind::Information, "Query Calismadi : ", false},
        {"Quiet query", [&] { ExecSqlQuiet(badQuery); }, false, 0, TMsgKind::Information, "", false},
        {"Quiet statement", [] { ExecSqlQuiet("UPDATE YOKTABLO SET A=1"); }, false, 0, TMsgKind::Information, "",
         false},
        {"row test", [&] { EXPECT_FALSE(QueryHasRows(badQuery)); }, true, 1, TMsgKind::Error, "Query Calismadi : ",
         true},
        {"date row test", [&] { EXPECT_FALSE(QueryHasRowsDate(badQuery)); }, true, 1, TMsgKind::Error,
         "Query Calismadi : ", true},
        {"quiet row test", [&] { EXPECT_FALSE(QueryHasRowsQuiet(badQuery)); }, false, 0, TMsgKind::Information, "",
         false},
    };
    Router(true, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is removed for each case, as an entry left by the one before also names YOKTABLO
        // and would satisfy the check below.
        QFile::remove(fx.appDir() + "Errors/ErrorLog.Txt");
        TRecordingMessageSink sink;
        bool aborted = false;
        try {
            c.run();
        } catch (const EAbort&) {
            aborted = true;
        }
        EXPECT_EQ(aborted, c.aborts);
        // Has to be an ASSERT, because shown[0] is read next.
        ASSERT_EQ(sink.count(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(sink.shown[0].kind, c.kind);
            EXPECT_TRUE(sink.shown[0].source.startsWith(c.boxStarts)) << sink.shown[0].source.toStdString();
            EXPECT_TRUE(sink.shown[0].source.contains("YOKTABLO")) << sink.shown[0].source.toStdString();
        }
        EXPECT_EQ(ErrorLog().contains("YOKTABLO"), c.logged);
        EXPECT_TRUE(FSDM->DB->Connected()) << "an ordinary error must not drop the connection";
    }
}

TEST_F(SqlHelpersTest, FailedQ3QueryLeavesItsDatasetClosed)
{
    // Opened with success first, so that the closed dataset below proves the failure dropped the
    // old rows.
    OpenQueryQ3("SELECT URUNID FROM URUN");
    ASSERT_TRUE(FSDM->q3->Active());
    TRecordingMessageSink sink;
    OpenQueryQ3("SELECT * FROM YOKTABLO");
    EXPECT_FALSE(FSDM->q3->Active());
    // A closed dataset raises when counted and does not answer zero, so callers of Q3 must test
    // Active() after a failure.
    EXPECT_THROW(FSDM->q3->RecordCount(), EDataSetClosed);
}

// Unlike their failed queries, failed statements of these runners are not turned into a box: the
// engine's exception goes straight to the caller.
TEST_F(SqlHelpersTest, FailedStatementOfQRunnersRises)
{
    TRecordingMessageSink sink;
    EXPECT_THROW(OpenQueryQ2("UPDATE YOKTABLO SET A=1"), EDatabaseError);
    EXPECT_THROW(OpenQueryQ5("DELETE FROM YOKTABLO"), EDatabaseError);
    EXPECT_EQ(sink.count(), 0);
}

TEST_F(SqlHelpersTest, RouterWithoutBoxLetsTheRunnerReturn)
{
    // With the box off nothing raises EAbort, so the calls below return normally although they
    // failed. Code after such a call must not take the return for success.
    Router(false, true);
    TRecordingMessageSink sink;
    ExecSqlTimed("UPDATE YOKTABLO SET A=1");
    EXPECT_EQ(sink.count(), 0);
    EXPECT_TRUE(ErrorLog().contains("UPDATE YOKTABLO SET A=1")) << "a failed statement is logged with its text";

    ExecSqlQL("SELECT * FROM YOKTABLO");
    // The query failure and then the bare message: two entries.
    const TIniFile log(fx.appDir() + "Errors/ErrorLog.Txt");
    // The log is an INI file with one section per day, named like 07.08.2020.
    const QString today = QDate::currentDate().toString("dd.MM.yyyy");
    int queryFailed = 0, bare = 0;
    for (const auto& [key, value] : log.ReadSectionValues(today)) {
        if (!value.contains("YOKTABLO") || value.contains("UPDATE"))
            continue;
        // The entry of the UPDATE above was skipped, so what is left belongs to the QL query: one
        // entry with the prefix and one without.
        value.startsWith("Query Calismadi : ") ? ++queryFailed : ++bare;
    }
    EXPECT_EQ(queryFailed, 1);
    EXPECT_EQ(bare, 1);
}

TEST_F(SqlHelpersTest, ConnectionFailureClosesTheConnectionAndShowsNothing)
{
    Router(true, true);
    // The provider's wording of a lost connection ("Bağlantı ...") in the message.
    const QString lost = "SELECT * FROM [Bağlantı koptu]";
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"Timed", [&] { ExecSqlTimed(lost); }},
        {"row test", [&] { EXPECT_FALSE(QueryHasRows(lost)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before leaves the connection closed, so it is opened again; otherwise the check
        // for a closed connection would prove nothing.
        FSDM->DB->Open();
        TRecordingMessageSink sink;
        EXPECT_NO_THROW(c.run());
        EXPECT_EQ(sink.count(), 0);
        EXPECT_FALSE(FSDM->DB->Connected());
        // Both switches are on, so an empty log and no box show that a lost connection bypasses
        // the router.
        EXPECT_TRUE(ErrorLog().isEmpty());
    }
    // The next use reconnects.
    ExecSqlTimed("SELECT URUNID FROM URUN");
    EXPECT_EQ(FSDM->q->RecordCount(), 2);

    // A connection that cannot be opened at all is one too.
    TZenkoraDB gone(nullptr, "gone");
    // The path leads through a folder that is not there, and SQLite creates a missing file but not
    // a missing folder.
    gone.SetConnectionString(SqliteConnectionString(fx.appDir() + "yok/YOK.db"));
    TRecordingMessageSink sink;
    EXPECT_NO_THROW(ExecSqlTimed("SELECT 1", &gone));
    EXPECT_EQ(sink.count(), 0);
}

// Given another connection, the QL runner and the row test close the company connection
// on a lost connection; the timed runner leaves it alone. (The connection that lost its
// link is dropped by the connection itself.)
TEST_F(SqlHelpersTest, ALostConnectionClosesTheCompanyConnectionForTheQlRunnerAndTheRowTest)
{
    Router(true, true);
    // The bracketed text is read as the name of a table that does not exist. The engine repeats
    // the name in its error, which puts the wording of a lost connection into the message.
    const QString lost = "SELECT * FROM [Bağlantı koptu]";
    struct Case {
        const char* name;
        std::function<void(TZenkoraDB*)> run;
        bool closesCompany;
    };
    const Case cases[] = {
        {"Timed", [&](TZenkoraDB* c) { ExecSqlTimed(lost, c); }, false},
        {"QL", [&](TZenkoraDB* c) { ExecSqlQL(lost, c); }, true},
        {"row test", [&](TZenkoraDB* c) { EXPECT_FALSE(QueryHasRows(lost, c)); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZenkoraDB& given = *FSDM->DBSetup;
        given.Open();
        FSDM->DB->Open();
        TRecordingMessageSink sink;
        // The router reads its settings after the close, which opens the company
        // connection again: a close shows as a new connection.
        int connects = 0;
        // Attached after both connections are open, so only a reconnect during the run is counted.
        const auto counter = QObject::connect(FSDM->DB, &TZenkoraDB::afterConnect, [&connects] { ++connects; });
        try {
            c.run(&given);
        } catch (const EAbort&) {
            // The QL runner routes the bare message too, and the router's box ends it.
        }
        // The lambda holds a reference to a local of this loop pass, so it has to be detached
        // before that variable goes away.
        QObject::disconnect(counter);
        EXPECT_FALSE(given.Connected());
        // A company connection that is still closed counts as closed, and so does one that was
        // opened again. For QL the router may have reconnected, giving Connected() true with
        // connects at 1, which still passes; for Timed it stays connected with connects at 0.
        EXPECT_EQ(!FSDM->DB->Connected() || connects > 0, c.closesCompany);
    }
}

TEST_F(SqlHelpersTest, TimeOutSetting)
{
    struct Case {
        const char* name;
        std::function<void()> run;
        QString databaseName;
        bool readsSetting;
    };
    const Case cases[] = {
        {"Q3 query", [] { OpenQueryQ3("SELECT URUNID FROM URUN"); }, "", true},
        {"Q2 statement", [] { OpenQueryQ2("UPDATE URUN SET ADI=ADI"); }, "", true},
        {"Q5 query", [] { OpenQueryQ5("SELECT URUNID FROM URUN"); }, "", false},
        {"Timed with a database name", [] { ExecSqlTimed("SELECT URUNID FROM URUN"); }, "ZENKORA", true},
        {"Timed without one", [] { ExecSqlTimed("SELECT URUNID FROM URUN"); }, "", false},
        {"OpenQueryInto", [] {
             TDDSet* ds = nullptr;
             OpenQueryInto(ds, "SELECT URUNID FROM URUN");
         }, "", true},
    };
    // A text that is no number works as a probe: a call that reads the setting raises
    // EConvertError, and one that ignores it runs normally.
    WriteSetting("Raporlar", "Zaman Asimi Suresi", "abc");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The timed runner looks at the time-out setting only when a current database name is set,
        // which the two Timed rows show.
        Program().CurrentDatabaseName = c.databaseName;
        TStatementRecorder rec(*FSDM->DB);
        TRecordingMessageSink sink;
        if (c.readsSetting) {
            EXPECT_THROW(c.run(), EConvertError);
            EXPECT_EQ(rec.count(), 0) << "nothing may run before the time-out is known";
        } else {
            EXPECT_NO_THROW(c.run());
        }
        EXPECT_EQ(sink.count(), 0);
    }

    WriteSetting("Raporlar", "Zaman Asimi Suresi", "120");
    Program().CurrentDatabaseName.clear();
    OpenQueryQ3("SELECT URUNID FROM URUN");
    EXPECT_EQ(FSDM->q3->CommandTimeout, 120);
    // Set to another value first, so that the 120 below can only come from the call. A query
    // carries the time-out on its dataset, a statement on the connection, and the timed runner
    // with a database name sets both.
    FSDM->DB->CommandTimeout = 300;
    OpenQueryQ2("UPDATE URUN SET ADI=ADI");
    EXPECT_EQ(FSDM->DB->CommandTimeout, 120);
    FSDM->DB->CommandTimeout = 300;
    Program().CurrentDatabaseName = "ZENKORA";
    ExecSqlTimed("SELECT URUNID FROM URUN");
    EXPECT_EQ(FSDM->q->CommandTimeout, 120);
    EXPECT_EQ(FSDM->DB->CommandTimeout, 120);
}

TEST_F(SqlHelpersTest, AQueryPastTheTimeOutSettingFailsIntoTheRunnersPolicy)
{
    TRecordingMessageSink sink;
    WriteSetting("Raporlar", "Zaman Asimi Suresi", "1");
    // Counting to two billion keeps the engine busy far beyond one second. The recursive WITH sits
    // inside an outer SELECT because the runner recognises a query by that word at the start.
    const QString endless = "SELECT C FROM (WITH RECURSIVE N(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM N WHERE "
                            "X < 2000000000) SELECT COUNT(*) AS C FROM N) AS T";
    QElapsedTimer clock;
    clock.start();
    OpenQueryQ3(endless);
    // The setting is one second; the wide margin allows for slow machines while still catching a
    // query that is not stopped.
    EXPECT_LT(clock.elapsed(), 8000) << "the setting bounds the query";
    EXPECT_FALSE(FSDM->q3->Active());
    ASSERT_EQ(sink.count(), 1);
    EXPECT_TRUE(sink.lastText().startsWith("Query Calismadi : ")) << sink.lastText().toStdString();
    EXPECT_TRUE(sink.lastText().contains("zaman aşımı")) << sink.lastText().toStdString();
}

TEST_F(SqlHelpersTest, OwnDatasetRunners)
{
    std::unique_ptr<TDDSet> ds = OpenSql("SELECT ADI FROM URUN ORDER BY URUNID");
    ASSERT_TRUE(ds->Active());
    // With a QObject parent the dataset would have two owners, the parent and the unique_ptr.
    EXPECT_EQ(ds->parent(), nullptr) << "the caller owns it";
    EXPECT_EQ(ds->RecordCount(), 2);
    EXPECT_EQ(ds->FieldByName("ADI")->AsString(), "Çay");

    FSDM->DB->Close();
    const int before = FSDM->DB->CommandTimeout;
    // The result is the number of rows changed, here both.
    EXPECT_EQ(ExecSql("UPDATE URUN SET ADI='x' WHERE URUNID IN (1,2)"), 2) << "it connects when needed";
    EXPECT_EQ(FSDM->DB->CommandTimeout, before);

    TRecordingMessageSink sink;
    EXPECT_THROW(ExecSql("UPDATE YOKTABLO SET A=1"), EDatabaseError);
    EXPECT_THROW(OpenSql("SELECT * FROM YOKTABLO"), EDatabaseError);
    // The connection's time-out has to be as before after a failure too, since later users share
    // that connection.
    EXPECT_EQ(FSDM->DB->CommandTimeout, before);
    EXPECT_EQ(sink.count(), 0);

    // Another connection.
    EXPECT_EQ(ExecSql("UPDATE URUN SET ADI='y' WHERE URUNID=1", &fx.db().company()), 1);
}

TEST_F(SqlHelpersTest, RowTests)
{
    EXPECT_TRUE(QueryHasRows("SELECT URUNID FROM URUN"));
    EXPECT_EQ(FSDM->qRapor->RecordCount(), 2) << "the rows stay in the dataset";
    EXPECT_FALSE(QueryHasRows("SELECT URUNID FROM URUN WHERE URUNID=9"));
    EXPECT_TRUE(QueryHasRowsDate("SELECT URUNID FROM URUN WHERE URUNID=2"));
    // The date variant fills a dataset of its own and leaves the rows in qRapor alone.
    EXPECT_EQ(FSDM->qRaporTarih->RecordCount(), 1);
    EXPECT_TRUE(QueryHasRowsQuiet("SELECT URUNID FROM URUN"));

    // Cleared first, so that the table name can only come from the call below. The quiet test
    // returns false for an error as it does for no rows, and the status text is what tells the two
    // apart.
    SetStatusText("");
    EXPECT_FALSE(QueryHasRowsQuiet("SELECT * FROM YOKTABLO"));
    EXPECT_TRUE(StatusText().contains("YOKTABLO")) << StatusText().toStdString();
}

TEST_F(SqlHelpersTest, OpenQueryIntoMakesAModuleOwnedDatasetOnce)
{
    // A null pointer asks for a new dataset, which is handed back through the reference. The
    // module is its parent and frees it, so the caller must not delete it.
    TDDSet* ds = nullptr;
    EXPECT_TRUE(OpenQueryInto(ds, "SELECT URUNID FROM URUN"));
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(ds->parent(), FSDM);
    EXPECT_EQ(ds->CommandTimeout, 300);
    TDDSet* first = ds;
    // False with an open dataset means the query ran and found nothing; further down, false with a
    // closed one means it failed.
    EXPECT_FALSE(OpenQueryInto(ds, "SELECT URUNID FROM URUN WHERE URUNID=5"));
    EXPECT_EQ(ds, first);
    EXPECT_TRUE(ds->Active());

    // The box is switched off so that the failing call returns its result and does not end in
    // EAbort.
    Router(false, true);
    TRecordingMessageSink sink;
    EXPECT_FALSE(OpenQueryInto(ds, "SELECT * FROM YOKTABLO"));
    EXPECT_FALSE(ds->Active());
    EXPECT_TRUE(ErrorLog().contains("YOKTABLO"));
    EXPECT_TRUE(FSDM->DB->Connected());
}

} // namespace
