#include "SqliteExtensions.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QString>

#include <string>
#include <vector>

namespace {

// A connection with the extensions; value() runs a one-value query.
class SqliteExtensionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &m_db), SQLITE_OK);
        ASSERT_TRUE(RegisterSqliteExtensions(m_db));
    }
    void TearDown() override { sqlite3_close(m_db); }

    // The first column of the first row as text ("<NULL>" for NULL), or "<ERROR> message".
    std::string value(const std::string& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            return "<ERROR> " + std::string(sqlite3_errmsg(m_db));
        std::string out;
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            // The text belongs to the statement, so it is copied before sqlite3_finalize frees it.
            out = text ? text : "<NULL>";
        } else if (rc != SQLITE_DONE) {
            out = "<ERROR> " + std::string(sqlite3_errmsg(m_db));
        }
        sqlite3_finalize(stmt);
        return out;
    }

    // Expects no NULL in the first column, as each text goes straight into a string. A failed
    // prepare is reported but does not return, so the loop checks the statement before stepping.
    std::vector<std::string> column(const std::string& sql)
    {
        std::vector<std::string> out;
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(m_db);
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return out;
    }

    void exec(const std::string& sql)
    {
        char* error = nullptr;
        const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error);
        EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in " << sql;
        sqlite3_free(error);
    }

    sqlite3* m_db = nullptr;
};

struct Expect {
    const char* sql;
    const char* result;
};

// Takes variable arguments because the preprocessor splits at the commas between and inside the
// braces; __VA_ARGS__ puts them back as one list. A failing row prints its expression.
#define EXPECT_VALUES(...)                                                       \
    for (const Expect& e : std::initializer_list<Expect>{__VA_ARGS__})           \
        EXPECT_EQ(value(std::string("SELECT ") + e.sql), std::string(e.result)) << e.sql

// ---------------------------------------------------------------------------------------
// Collation

TEST_F(SqliteExtensionsTest, CollationEqualityFollowsTurkishCaseRules)
{
    EXPECT_VALUES(
        {"'ıstanbul' = 'ISTANBUL' COLLATE TRCI", "1"},
        {"'İzmir' = 'izmir' COLLATE TRCI", "1"},
        {"'ŞEKER' = 'şeker' COLLATE TRCI", "1"},
        {"'ÇAĞ' = 'çağ' COLLATE TRCI", "1"},
        {"'istanbul' = 'ISTANBUL' COLLATE TRCI", "0"},  // i pairs with İ, not with I
        {"'abc ' = 'abc' COLLATE TRCI", "1"},
        {"'abc' = 'abc   ' COLLATE TRCI", "1"},
        {"' abc' = 'abc' COLLATE TRCI", "0"},
        {"'cay' = 'çay' COLLATE TRCI", "0"},  // accents count
        {"'abc' < 'ABD' COLLATE TRCI", "1"},
        {"('ab  ' COLLATE TRCI) < 'ab c'", "1"},
    );
}

TEST_F(SqliteExtensionsTest, CollationSortsInTurkishAlphabeticalOrder)
{
    exec("CREATE TABLE T (ADI TEXT COLLATE TRCI)");
    exec("INSERT INTO T VALUES ('dal'),('İnce'),('Çam'),('Irmak'),('cam'),('ılık'),('zil'),('Öz'),('ok'),('şu'),('su'),('12')");
    // Letters sort by the alphabet before case: ılık comes before Irmak because l precedes r, and
    // both come before İnce because ı precedes i. Ç is a letter of its own after c, so Çam stands
    // after cam and before dal.
    EXPECT_EQ(column("SELECT ADI FROM T ORDER BY ADI"),
              (std::vector<std::string>{"12", "cam", "Çam", "dal", "ılık", "Irmak", "İnce", "ok", "Öz", "su", "şu", "zil"}));
}

TEST_F(SqliteExtensionsTest, CollationIsConsistentForUniqueIndexes)
{
    exec("CREATE TABLE T (KODU TEXT COLLATE TRCI PRIMARY KEY)");
    exec("INSERT INTO T VALUES ('ISTANBUL'), ('istanbul'), ('abc')");
    // Equal under the collation: the index must refuse them.
    for (const char* dup : {"'ıstanbul'", "'İSTANBUL'", "'ABC  '"}) {
        char* error = nullptr;
        // Called directly because exec() would count the wanted constraint error as a failure.
        EXPECT_EQ(sqlite3_exec(m_db, (std::string("INSERT INTO T VALUES (") + dup + ")").c_str(), nullptr, nullptr, &error),
                  SQLITE_CONSTRAINT)
            << dup;
        sqlite3_free(error);
    }
    EXPECT_EQ(value("SELECT COUNT(*) FROM T WHERE KODU = 'ıSTANBUL'"), "1");
    EXPECT_EQ(value("SELECT COUNT(*) FROM T WHERE KODU IN ('ABC ', 'İstanbul')"), "2");
}

// ---------------------------------------------------------------------------------------
// Functions

TEST_F(SqliteExtensionsTest, CharIndex)
{
    // Positions count from 1 in the whole text even with a start given: from 2, the a in 'abca' is
    // found at 4. Zero means not found, also for an empty search text, and a start of 0 works like
    // 1.
    EXPECT_VALUES(
        {"CHARINDEX('b', 'abc')", "2"},
        {"CHARINDEX('B', 'abc')", "2"},
        {"CHARINDEX('x', 'abc')", "0"},
        {"CHARINDEX('', 'abc')", "0"},
        {"CHARINDEX('a', 'abca', 2)", "4"},
        {"CHARINDEX('a', 'abca', 0)", "1"},
        {"CHARINDEX('a', 'abc', 9)", "0"},
        {"CHARINDEX('I', 'kılıç')", "2"},
        {"CHARINDEX('i', 'KIŞ')", "0"},
        {"CHARINDEX('01', '01,02')", "1"},
        {"CHARINDEX('1', '01,02')", "2"},
        {"CHARINDEX(3, 'x,3,')", "3"},
        {"CHARINDEX(NULL, 'abc')", "<NULL>"},
        {"CHARINDEX('a', NULL)", "<NULL>"},
    );
}

TEST_F(SqliteExtensionsTest, LengthsAndPieces)
{
    // LEN drops trailing blanks but not leading ones and counts characters. DATALENGTH counts two
    // bytes for each character of a text, blanks included, so 'ab ' gives 6, but a blob's own
    // bytes. The two billion characters go over SQLite's length limit and must end in an error.
    EXPECT_VALUES(
        {"LEN('abc  ')", "3"},
        {"LEN('  a')", "3"},
        {"LEN('')", "0"},
        {"LEN('ĞÜŞ')", "3"},
        {"LEN(12345)", "5"},
        {"LEN(NULL)", "<NULL>"},
        {"DATALENGTH('ab ')", "6"},
        {"DATALENGTH(X'0102')", "2"},
        {"DATALENGTH(NULL)", "<NULL>"},
        {"T_LEFT('şekerli', 5)", "şeker"},
        {"T_LEFT('ab', 5)", "ab"},
        {"T_RIGHT('abcdef', 2)", "ef"},
        {"T_RIGHT('abcdef', 0)", ""},
        {"T_LEFT(NULL, 2)", "<NULL>"},
        {"T_LEFT('ab', -1)", "<ERROR> Invalid length parameter passed to the left function."},
        {"'[' || SPACE(3) || ']'", "[   ]"},
        {"SPACE(-1)", "<NULL>"},
        {"REPLICATE('ab', 3)", "ababab"},
        {"REPLICATE('ab', 0)", ""},
        {"REPLICATE('ab', -1)", "<NULL>"},
        {"REPLICATE(NULL, 2)", "<NULL>"},
        {"REPLICATE('x', 2000000000)", "<ERROR> string or blob too big"},
    );
}

TEST_F(SqliteExtensionsTest, StrFormatsLikeTheServer)
{
    // With no width given the result is ten wide without decimals, so 12.5 gives eight blanks and
    // 13, halves rounding away from zero. Decimals give way to the width: 123.45 needs six
    // characters, so width 5 leaves 123.5. A whole part that cannot fit gives asterisks.
    EXPECT_VALUES(
        {"STR(123.456, 8, 2)", "  123.46"},
        {"STR(12.5)", "        13"},
        {"STR(-12.5)", "       -13"},
        {"STR(123.45, 5, 2)", "123.5"},
        {"STR(12345.6, 3)", "***"},
        {"STR(7, 3)", "  7"},
        {"STR(NULL)", "<NULL>"},
    );
}

TEST_F(SqliteExtensionsTest, TurkishUpperAndLower)
{
    EXPECT_VALUES(
        {"UPPER('istanbul ılık çağ')", "İSTANBUL ILIK ÇAĞ"},
        {"LOWER('IŞIK İZMİR Öz')", "ışık izmir öz"},
        {"UPPER(NULL)", "<NULL>"},
    );
}

TEST_F(SqliteExtensionsTest, LikeUsesServerPatternsAndCaseRules)
{
    // A range follows the alphabet, not character codes: ç lies between c and d, so [a-d] takes it
    // in. The pattern has to cover the whole text, so 'a_' fails on 'abc'.
    EXPECT_VALUES(
        {"'İSTANBUL' LIKE 'ist%'", "1"},
        {"'ışık' LIKE 'IŞ%'", "1"},
        {"'istanbul' LIKE 'IST%'", "0"},
        {"'abc' LIKE 'a_c'", "1"},
        {"'abc' LIKE 'a_'", "0"},
        {"'bbc' LIKE '[a-c]bc'", "1"},
        {"'çay' LIKE '[a-d]ay'", "1"},
        {"'xbc' LIKE '[^x]bc'", "0"},
        {"'ybc' LIKE '[^x]bc'", "1"},
        {"'Z12' LIKE 'z%'", "1"},
        {"'A12' NOT LIKE 'Z%'", "1"},
        {"',01,02,' LIKE '%,02,%'", "1"},
        {"'aXbXc' LIKE '%x%c'", "1"},
        {"'50%' LIKE '50!%' ESCAPE '!'", "1"},
        {"'501' LIKE '50!%' ESCAPE '!'", "0"},
        {"NULL LIKE 'a'", "<NULL>"},
    );
}

TEST_F(SqliteExtensionsTest, DatePartsOfCanonicalText)
{
    // Weekdays count from Sunday as 1. Week 1 holds 1 January and the next begins on a Sunday, so
    // Saturday 6 January 2024 is in week 1 and the 7th in week 2. Empty text reads as 1900, while
    // a day-first text is an error.
    EXPECT_VALUES(
        {"YEAR('2020-08-07 14:05:00')", "2020"},
        {"MONTH('2020-08-07 14:05:00')", "8"},
        {"DAY('2020-08-07')", "7"},
        {"DAY('2020-08-07T14:05:00')", "7"},
        {"YEAR(NULL)", "<NULL>"},
        {"YEAR('')", "1900"},
        {"MONTH('07.08.2020')", "<ERROR> Conversion failed when converting date and/or time from character string."},
        {"DATEPART('weekday', '2024-08-04')", "1"},  // a Sunday
        {"DATEPART('dw', '2024-08-05 10:00:00')", "2"},
        {"DATEPART('dy', '2020-12-31')", "366"},
        {"DATEPART('week', '2024-01-06')", "1"},
        {"DATEPART('week', '2024-01-07')", "2"},
        {"DATEPART('hh', '1899-12-30 14:05:09')", "14"},
        {"DATEPART('quarter', '2020-08-07')", "3"},
    );
}

TEST_F(SqliteExtensionsTest, DateAddGivesCanonicalText)
{
    // When the target month is shorter, the day is cut to its last: 31 January 2024 plus a month
    // gives 29 February. A date alone gets midnight, and the number 0 stands for 1 January 1900.
    EXPECT_VALUES(
        {"DATEADD('day', 1, '2020-08-07 14:05:00')", "2020-08-08 14:05:00"},
        {"DATEADD('d', -1, '2020-03-01')", "2020-02-29 00:00:00"},
        {"DATEADD('month', 1, '2024-01-31 10:00:00')", "2024-02-29 10:00:00"},
        {"DATEADD('mm', -1, '2024-03-31')", "2024-02-29 00:00:00"},
        {"DATEADD('yy', 1, '2024-02-29')", "2025-02-28 00:00:00"},
        {"DATEADD('hour', 5, '1899-12-30 22:00:00')", "1899-12-31 03:00:00"},
        {"DATEADD('mi', 90, '2020-01-01T00:00:00')", "2020-01-01 01:30:00"},
        {"DATEADD('second', -1, '2020-01-01 00:00:00')", "2019-12-31 23:59:59"},
        {"DATEADD('week', 2, '2020-01-01')", "2020-01-15 00:00:00"},
        {"DATEADD('day', 1, 0)", "1900-01-02 00:00:00"},
        {"DATEADD('day', 1, NULL)", "<NULL>"},
        {"DATEADD('fortnight', 1, '2020-01-01')", "<ERROR> DATEADD: unknown date part"},
    );
}

TEST_F(SqliteExtensionsTest, DateDiffCountsBoundaries)
{
    // Counts the boundaries crossed, not the time elapsed: two seconds across midnight make one
    // day, while Sunday to Saturday, six days, makes no week.
    EXPECT_VALUES(
        {"DATEDIFF('day', '2020-08-07 23:59:59', '2020-08-08 00:00:01')", "1"},
        {"DATEDIFF('day', '2020-08-08', '2020-08-07')", "-1"},
        {"DATEDIFF('dd', '2020-02-01', '2020-03-01')", "29"},
        {"DATEDIFF('month', '2020-01-31', '2020-02-01')", "1"},
        {"DATEDIFF('year', '2019-12-31', '2020-01-01')", "1"},
        {"DATEDIFF('hour', '2020-01-01 10:59:00', '2020-01-01 11:00:00')", "1"},
        {"DATEDIFF('minute', '2020-01-01 10:00:59', '2020-01-01 10:01:00')", "1"},
        {"DATEDIFF('second', '2020-01-01 00:00:00', '2020-01-02 00:00:00')", "86400"},
        {"DATEDIFF('week', '2024-08-03', '2024-08-04')", "1"},   // Saturday to Sunday
        {"DATEDIFF('week', '2024-08-04', '2024-08-10')", "0"},
        {"DATEDIFF('day', NULL, '2020-01-01')", "<NULL>"},
    );
}

TEST_F(SqliteExtensionsTest, ClockAndIdentifiers)
{
    static const QRegularExpression canonical(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)"));
    const QString local = QString::fromStdString(value("SELECT GETDATE()"));
    const QString utc = QString::fromStdString(value("SELECT GETUTCDATE()"));
    ASSERT_TRUE(canonical.match(local).hasMatch()) << local.toStdString();
    ASSERT_TRUE(canonical.match(utc).hasMatch()) << utc.toStdString();
    const QDateTime nowLocal = QDateTime::currentDateTime();
    const QDateTime nowUtc = QDateTime::currentDateTimeUtc();
    EXPECT_LE(std::abs(QDateTime::fromString(local, QString::fromLatin1(kSqliteDateTimeFormat)).secsTo(nowLocal)), 5);
    QDateTime parsedUtc = QDateTime::fromString(utc, QString::fromLatin1(kSqliteDateTimeFormat));
    // The text names no zone, so it is parsed as local time. setTimeSpec changes only the label,
    // not the clock reading; without it the difference would include the zone's offset.
    parsedUtc.setTimeSpec(Qt::UTC);
    EXPECT_LE(std::abs(parsedUtc.secsTo(nowUtc)), 5);

    static const QRegularExpression guid(QStringLiteral(R"(^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$)"));
    const std::string a = value("SELECT NEWID()");
    const std::string b = value("SELECT NEWID()");
    EXPECT_TRUE(guid.match(QString::fromStdString(a)).hasMatch()) << a;
    EXPECT_NE(a, b);
    // Not folded into one value per statement.
    EXPECT_EQ(value("SELECT COUNT(DISTINCT ID) FROM (SELECT NEWID() AS ID UNION ALL SELECT NEWID())"), "2");
}

TEST(SqliteExtensionsRegistration, RefusesNoConnection)
{
    EXPECT_FALSE(RegisterSqliteExtensions(nullptr));
}

}  // namespace
