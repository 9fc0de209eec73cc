/*
 * Checks that the SQL gate passes a single reading query and refuses texts that write, add a
 * second statement or are left unfinished. A table of texts with expected verdicts goes through
 * IsReadOnlySelect, which judges the text alone, and each row is reported as its own test. The
 * embedded tests use IsReadOnlyQuery, which also takes a connection, so a text can pass the first
 * function and still be refused by the second. After the refusals the stored rows are compared
 * with what was inserted.
 */
#include "SqlGuard.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// One row of the table. It holds bare pointers, so the texts must outlive the tests, as string
// literals do.
struct GuardCase {
    // Becomes the last part of the test's name, so it must be unique in the table and use only
    // ASCII letters, digits and underscores; GoogleTest rejects other names.
    const char* name;
    // Converted as UTF-8, which matters for the rows with Turkish letters in their comments.
    const char* sql;
    bool accepted;
};

// The verdicts fix where the scanner draws its lines. One semicolon may close the query when only
// a comment follows, but "SELECT 1;;" is refused. In "SELECT 1DELETE" the number ends before the
// D, so DELETE still counts as a word, while DELETED and INTOTAL are whole words of their own and
// pass. A carriage return alone ends a line comment, so the DELETE after "-- x\r" is code.
const GuardCase kCases[] = {
    {"PlainSelect", "SELECT KODU, ADI FROM STOK WHERE AKTIF = 1", true},
    {"LowerCaseWithCte", "with t as (select 1 as x) select x from t", true},
    {"LeadingCommentLines", "--- başlık\r\n/* not */ SELECT 1", true},
    {"BannedWordsInsideLiterals", "SELECT 'DELETE; DROP' AS A, [INTO] FROM \"UPDATE\"", true},
    {"BannedWordInComment", "SELECT 1 -- DELETE FROM X\n", true},
    {"WordsThatOnlyContainBannedOnes", "SELECT UPDATED_AT, INTOTAL, DELETED FROM T", true},
    {"SubSelectInWhere", "SELECT * FROM A WHERE ID IN (SELECT ID FROM B)", true},
    {"DeleteWithSubSelect", "DELETE FROM STOK WHERE KODU IN (SELECT KODU FROM X)", false},
    {"SecondStatementAfterSemicolon", "SELECT 1; DROP TABLE STOK", false},
    {"TrailingSemicolon", "SELECT 1; -- son\n", true},
    {"TwoSemicolons", "SELECT 1;;", false},
    {"SemicolonFirst", "; SELECT 1", false},
    {"SecondStatementWithoutSemicolon", "SELECT 1 DELETE FROM STOK", false},
    {"SelectInto", "SELECT * INTO YEDEK FROM STOK", false},
    {"ExecAfterSelect", "SELECT 1 EXEC xp_cmdshell 'dir'", false},
    {"ExecuteLongForm", "SELECT 1 EXECUTE sp_who", false},
    {"NumberGluedToWord", "SELECT 1DELETE FROM STOK", false},
    {"CommentEndsAtCarriageReturn", "SELECT 1 -- x\rDELETE FROM STOK", false},
    {"UnclosedLiteral", "SELECT 'abc FROM T", false},
    {"UnclosedComment", "SELECT 1 /* DELETE", false},
    {"StartsWithUpdate", "UPDATE STOK SET ADI = 'x'", false},
    {"StartsWithParenthesis", "(SELECT 1)", false},
    {"Empty", "  -- yalnız açıklama\n", false},
    {"MergeAfterCte", "WITH T AS (SELECT 1 X) MERGE INTO A USING T ON 1=1", false},
    {"GrantInside", "SELECT 1 GRANT SELECT ON T TO PUBLIC", false},
    {"CommentEndedByCarriageReturnThenSelect", "--- yorum; DELETE\rSELECT 1", true},
    {"BareTableName", "CARI", false},
    {"SemicolonAfterALineComment", "SELECT 1 -- ok\n; TRUNCATE TABLE CARI", false},
    // Statements the server runs in one batch after a query, without any ";".
    {"Shutdown", "SELECT 1 SHUTDOWN WITH NOWAIT", false},
    {"Backup", "SELECT 1 BACKUP DATABASE ZENKORA TO DISK = 'c:\\x.bak'", false},
    {"Restore", "SELECT 1 RESTORE DATABASE ZENKORA FROM DISK = 'c:\\x.bak'", false},
    {"Kill", "SELECT 1 KILL 55", false},
    {"Dbcc", "SELECT 1 DBCC SHRINKDATABASE(ZENKORA)", false},
    {"Waitfor", "SELECT 1 WAITFOR DELAY '00:10:00'", false},
    {"Deny", "SELECT 1 DENY SELECT ON CARI TO PUBLIC", false},
    {"Revoke", "SELECT 1 REVOKE SELECT ON CARI FROM PUBLIC", false},
    {"DisableTrigger", "SELECT 1 DISABLE TRIGGER ALL ON CARI", false},
    {"Writetext", "SELECT 1 WRITETEXT CARI.NOTU @p 'x'", false},
    {"Openrowset", "SELECT * FROM OPENROWSET('SQLNCLI', 'Server=x;Trusted_Connection=yes', 'SELECT 1')", false},
    {"Opendatasource", "SELECT * FROM OPENDATASOURCE('SQLNCLI', 'Data Source=x').db.dbo.T", false},
    {"Openquery", "SELECT * FROM OPENQUERY(LINKED, 'SELECT 1')", false},
    {"SelectThenDelete", "SELECT * FROM CARI; DELETE FROM CARI", false},
    {"SelectIntoAfterColumns", "SELECT KODU, ADI INTO #T FROM CARI", false},
    {"CteThenDelete", "WITH X AS (SELECT KODU FROM CARI) DELETE FROM CARI WHERE KODU IN (SELECT KODU FROM X)", false},
    {"CteThenUpdate", "WITH X AS (SELECT 1 A) UPDATE CARI SET ADI = ''", false},
    {"SecondSelectWithoutSemicolon", "SELECT 1 SELECT 2", false},
    {"SecondSelectAfterCteQuery", "WITH X AS (SELECT 1 A) SELECT A FROM X SELECT 2", false},
    {"DeclareAfterSelect", "SELECT 1 DECLARE @a INT", false},
    {"SetAfterSelect", "SELECT 1 SET IDENTITY_INSERT CARI ON", false},
    {"UseAfterSelect", "SELECT 1 USE master", false},
    {"EndWithoutCase", "SELECT 1 BEGIN TRAN END", false},
    {"KeywordAfterBlockCommentGlue", "SELECT 1/**/SHUTDOWN", false},
    {"KeywordAfterStringGlue", "SELECT 'a'SHUTDOWN", false},
    {"KeywordAfterBracketGlue", "SELECT [a]KILL 55", false},
    {"NestedCommentHidesNothing", "SELECT 1 /* a /* b */ SHUTDOWN */ FROM T", true},
    {"CommentHidesDelete", "SELECT 1 /* DELETE FROM CARI */ FROM T", true},
    {"StringHidesShutdown", "SELECT 'SHUTDOWN WITH NOWAIT; DELETE FROM CARI' AS A", true},
    {"BracketHidesKill", "SELECT [KILL 55] FROM [SHUTDOWN]", true},
    {"WithWithoutQuery", "WITH X AS (SELECT 1 A)", false},
    // What reports read with: these stay accepted.
    {"UnionAllAndCase", "SELECT CASE WHEN A = 1 THEN 'x' ELSE 'y' END AS K FROM T UNION ALL SELECT 'z' FROM U", true},
    {"ExceptAndIntersect", "SELECT A FROM T EXCEPT SELECT A FROM U INTERSECT SELECT A FROM V", true},
    {"TableHintAndPaging", "SELECT * FROM T WITH (NOLOCK) ORDER BY A OFFSET 10 ROWS FETCH NEXT 5 ROWS ONLY", true},
    {"CteChain", "WITH A AS (SELECT 1 X), B (Y) AS (SELECT X FROM A) SELECT Y FROM B", true},
    {"ExistsSubquery", "SELECT * FROM T WHERE EXISTS (SELECT 1 FROM U WHERE U.A = T.A)", true},
    {"NestedCase", "SELECT CASE WHEN A = 1 THEN CASE B WHEN 2 THEN 3 END END FROM T", true},
};

// The empty body is enough, because judging a text needs neither set-up nor a connection.
class SqlGuardTable : public ::testing::TestWithParam<GuardCase> {};

TEST_P(SqlGuardTable, AcceptsOnlyOneReadOnlyQuery)
{
    const GuardCase& c = GetParam();
    QString reason;
    EXPECT_EQ(IsReadOnlySelect(QString::fromUtf8(c.sql), &reason), c.accepted) << c.sql;
    // Ties the message to the verdict in both directions: a refusal must explain itself, and an
    // accepted text must leave the reason empty.
    EXPECT_EQ(reason.isEmpty(), c.accepted) << reason.toStdString();
}

// The generator replaces GoogleTest's running index with the row's name, so a row can be picked by
// filter, for example Cases/SqlGuardTable.AcceptsOnlyOneReadOnlyQuery/TwoSemicolons.
INSTANTIATE_TEST_SUITE_P(Cases, SqlGuardTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GuardCase>& i) { return std::string(i.param.name); });

TEST(SqlGuard, ReasonNamesTheWordAndItsPosition)
{
    QString reason;
    ASSERT_FALSE(IsReadOnlySelect("SELECT 1 DROP TABLE T", &reason));
    EXPECT_TRUE(reason.contains("DROP")) << reason.toStdString();
    // Positions count from one: SELECT fills 1 to 6, the blank is 7, the digit 8 and the next
    // blank 9, so DROP starts at 10.
    EXPECT_TRUE(reason.contains("10")) << reason.toStdString();
}

// The same texts against a real embedded file: what the gate lets through is run the
// way the guarded callers run it, and the rows are unchanged afterwards.
TEST(SqlGuardEmbedded, HostileTextsLeaveTheFileAlone)
{
    TTestDatabase t;
    t.table("CARI", {Col("KODU", TColumnDef::String, 10), Col("ADI", TColumnDef::String, 40)});
    t.exec("INSERT INTO CARI (KODU, ADI) VALUES ('1', 'Bir')");
    t.exec("INSERT INTO CARI (KODU, ADI) VALUES ('2', 'Iki')");
    // GO on its own line is a batch separator of the server's client tools, so the DELETE after it
    // has to be refused although no semicolon splits the text. The empty comment before UPDATE
    // must separate words just as a blank does.
    const char* hostile[] = {
        "SELECT * FROM CARI; DELETE FROM CARI",
        "SELECT * FROM CARI\nGO\nDELETE FROM CARI",
        "SELECT * INTO YEDEK FROM CARI",
        "WITH X AS (SELECT KODU FROM CARI) DELETE FROM CARI",
        "SELECT 1 DELETE FROM CARI",
        "SELECT 1 /**/UPDATE CARI SET ADI = 'x'",
        "DELETE FROM CARI",
        "SELECT 1 DROP TABLE CARI",
    };
    for (const char* sql : hostile) {
        QString why;
        // EXPECT keeps the loop going, so one wrongly accepted text does not hide the verdicts on
        // the others.
        EXPECT_FALSE(IsReadOnlyQuery(t.company(), QString::fromUtf8(sql), &why)) << sql;
        EXPECT_FALSE(why.isEmpty()) << sql;
    }
    const TQueryResult rows = t.company().OpenQuery("SELECT KODU, ADI FROM CARI ORDER BY KODU");
    // The lines below index rows 0 and 1 directly, so the test has to stop here if a row is gone.
    // The ORDER BY above makes those indexes mean KODU 1 and 2.
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.rows[0][1].toString(), "Bir");
    EXPECT_EQ(rows.rows[1][1].toString(), "Iki");
}

TEST(SqlGuardEmbedded, ReadingQueriesArePreparedOnTheFile)
{
    TTestDatabase t;
    t.table("CARI", {Col("KODU", TColumnDef::String, 10), Col("ADI", TColumnDef::String, 40)});
    QString why;
    // Written for the server and translated before it is prepared.
    EXPECT_TRUE(IsReadOnlyQuery(t.company(), "SELECT TOP 1 KODU FROM CARI WITH (NOLOCK) ORDER BY KODU", &why))
        << why.toStdString();
    // A text may open with WITH when a SELECT follows the CTE; the same opening followed by DELETE
    // is among the hostile texts above.
    EXPECT_TRUE(IsReadOnlyQuery(t.company(), "WITH X AS (SELECT KODU FROM CARI) SELECT * FROM X", &why))
        << why.toStdString();
    // A table the file does not have: the engine cannot prepare the text, so running it
    // fails with the engine's own error.
    EXPECT_TRUE(IsReadOnlyQuery(t.company(), "SELECT * FROM YOKTABLO", &why));
    // Acceptance does not promise that a text will run, so a caller still has to handle
    // EDatabaseError.
    EXPECT_THROW(t.company().OpenQuery("SELECT * FROM YOKTABLO"), EDatabaseError);
    // Nested comments read as the server reads them leave, to the engine, a second
    // statement behind the first: the engine's own reading refuses it.
    EXPECT_TRUE(IsReadOnlySelect("SELECT 1 /* a /* b */ ; DELETE FROM CARI; -- */"));
    EXPECT_FALSE(IsReadOnlyQuery(t.company(), "SELECT 1 /* a /* b */ ; DELETE FROM CARI; -- */", &why));
}

} // namespace
