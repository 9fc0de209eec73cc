// The standard ADO form's list query: typed operator prefixes, the extra condition's
// grammar, group tabs, sort and row limit, run on the embedded engine; and the record
// history's match of the log's cut keys.
#include "ChangeLog.h"
#include "LogTableFixture.h"
#include "StdAdoQuery.h"
#include "TestDatabase.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

// The columns the builder and the extra-condition parser are given. A name absent here, such as
// SIFRE or YOK, is refused in the tests below, so adding a field can change what they expect.
QList<TFilterField> fields()
{
    auto f = [](const char* name, TFieldType type) {
        TFilterField x;
        x.name = QString::fromLatin1(name);
        x.type = type;
        return x;
    };
    return {f("N", TFieldType::ftInteger),   f("ADI", TFieldType::ftString),  f("TUTAR", TFieldType::ftFloat),
            f("TARIH", TFieldType::ftDateTime), f("AKTIF", TFieldType::ftBoolean), f("MADI1", TFieldType::ftString),
            f("MADI2", TFieldType::ftString)};
}

TStdAdoQuery query()
{
    TStdAdoQuery q;
    q.table = "KART";
    q.top = "100";
    return q;
}

// Gives the condition without the SELECT around it, in the SQL Server form; an empty string means
// the boxes set no condition.
QString where(const QList<QPair<QString, QString>>& boxes)
{
    TStdAdoQuery q = query();
    q.boxes = boxes;
    return BuildStdAdoSelect(q, fields(), SqlDialect::SqlServer).allFilter;
}

TEST(StdAdoQuery, TypedOperatorPrefixes)
{
    struct Case {
        const char* field;
        const char* text;
        const char* sql;
    };
    // The operator is cut off the front and the rest is read by the field's type. Text without an
    // operator becomes a LIKE with % added, an underscore is escaped and a quote doubled. A date
    // covers its whole day as a half-open range: <=05.01.2024 turns into < '20240106', which keeps
    // 23:59 of the 5th and drops midnight of the 6th.
    const Case cases[] = {
        {"N", ">=100", "([N] >= 100)"},
        {"N", "<= 7", "([N] <= 7)"},
        {"N", "abc", ""},                 // letters on a number: no condition
        {"N", "<>", ""},
        {"ADI", "<>Ali", "([ADI] <> N'Ali')"},
        {"ADI", "=Ali", "([ADI] = N'Ali')"},
        {"ADI", "Ali", "([ADI] LIKE N'Ali%')"},
        {"ADI", "O'Neil", "([ADI] LIKE N'O''Neil%')"},
        {"ADI", "%", "([ADI] LIKE N'%')"},
        {"ADI", "a_b", "([ADI] LIKE N'a\\_b%' ESCAPE '\\')"},
        {"TUTAR", ">12,5", "([TUTAR] > 12.5)"},   // a decimal is a condition, not the whole list
        {"TUTAR", "12", "([TUTAR] = 12)"},
        {"AKTIF", "Evet", "([AKTIF] <> 0)"},
        {"TARIH", "05.01.2024", "(([TARIH] >= '20240105') AND ([TARIH] < '20240106'))"},
        {"TARIH", "<=05.01.2024", "([TARIH] < '20240106')"},
        {"TARIH", ">05.01.2024", "([TARIH] >= '20240106')"},
        {"TARIH", "<>05.01.2024", "(([TARIH] < '20240105') OR ([TARIH] >= '20240106'))"},
        {"TARIH", "5 ocak", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(where({{c.field, QString::fromUtf8(c.text)}}), QString::fromUtf8(c.sql)) << c.field << " " << c.text;
    // A box without a condition leaves no stray AND.
    EXPECT_EQ(where({{"N", "abc"}, {"ADI", "Ali"}, {"TUTAR", ""}}), "([ADI] LIKE N'Ali%')");
    EXPECT_EQ(where({{"N", "1"}, {"ADI", "Ali"}}), "([N] = 1) AND ([ADI] LIKE N'Ali%')");
}

TEST(StdAdoQuery, TheSelectAndItsRowLimit)
{
    TStdAdoQuery q = query();
    q.eOrder = "ADI";
    EXPECT_EQ(BuildStdAdoSelect(q, fields(), SqlDialect::SqlServer).sql, "SELECT TOP 100 * FROM [KART] ORDER BY ADI");
    // The extra condition alone keeps the limit; a box condition lifts it.
    q.extra = ParseExtraFilter("N > 5", fields());
    EXPECT_EQ(BuildStdAdoSelect(q, fields(), SqlDialect::SqlServer).sql,
              "SELECT TOP 100 * FROM [KART] WHERE (([N] > 5)) ORDER BY ADI");
    // A lone % hardly narrows the list, yet it still counts as a box condition, so TOP 100 goes.
    q.boxes = {{"ADI", "%"}};
    // eFilter goes in as written, without brackets on N, and comes first; the boxes follow and the
    // extra condition is last.
    q.eFilter = "N < 99";
    q.distinct = true;
    q.columns = {"N", "ADI"};
    // A chosen sort column replaces eOrder and is bracketed, where eOrder was passed on as given.
    q.sortField = "N";
    EXPECT_EQ(BuildStdAdoSelect(q, fields(), SqlDialect::SqlServer).sql,
              "SELECT DISTINCT [N],[ADI] FROM [KART] WHERE (N < 99) AND ([ADI] LIKE N'%') AND (([N] > 5)) ORDER BY [N]");
    // An unchanged query is the same text: the form requeries on a change only.
    EXPECT_EQ(BuildStdAdoSelect(q, fields(), SqlDialect::SqlServer).sql,
              BuildStdAdoSelect(q, fields(), SqlDialect::SqlServer).sql);
}

TEST(StdAdoQuery, CountText)
{
    EXPECT_EQ(ListCountText(0), "0");
    EXPECT_EQ(ListCountText(999), "999");
    EXPECT_EQ(ListCountText(100000), "100.000");   // never in exponent form
    EXPECT_EQ(ListCountText(1234567), "1.234.567");
}

TEST(StdAdoQuery, SortColumnToggles)
{
    QString sort = ToggleSortField("", "ADI");
    EXPECT_EQ(sort, "ADI");
    // A second click on the sorted column clears the sort instead of reversing it. query() has no
    // eOrder to fall back on, so the SELECT ends without ORDER BY.
    sort = ToggleSortField(sort, "ADI");
    EXPECT_EQ(sort, "");
    TStdAdoQuery q = query();
    q.sortField = sort;
    EXPECT_EQ(BuildStdAdoSelect(q, fields(), SqlDialect::SqlServer).sql, "SELECT TOP 100 * FROM [KART]");
    // HESAPKODU sorts by KODU, so the comparison with the current sort has to use KODU too;
    // otherwise the second click could not clear it.
    EXPECT_EQ(ToggleSortField("N", "HESAPKODU"), "KODU");
    EXPECT_EQ(ToggleSortField("KODU", "HESAPKODU"), "");
}

TEST(StdAdoQuery, GroupTabValues)
{
    struct Case {
        const char* caption;
        const char* sql;
    };
    // The & mark with its number is dropped. With a :: the value is what stands before it, so '&2
    // 3:: Kat 3' gives 3; without one the rest of the caption is the value. 3 stays a bare number,
    // while other text is quoted with its own quotes doubled, which keeps x') OR (1=1 inside one
    // literal.
    const Case cases[] = {{"&2 3:: Kat 3", "(N=3)"},
                          {"&2 x') OR (1=1:: y", "(N='x'') OR (1=1')"},
                          {"&1 Hepsi", ""},
                          {"&3 Ali", "(N='Ali')"}};
    for (const Case& c : cases) {
        TStdAdoQuery q = query();
        q.tabField = "N";
        q.tabCaption = QString::fromUtf8(c.caption);
        const TStdAdoSelect s = BuildStdAdoSelect(q, fields(), SqlDialect::SqlServer);
        EXPECT_EQ(s.allFilter, QString::fromUtf8(c.sql)) << c.caption;
        // A tab that sets a condition lifts the row limit as a box does; the tab without one keeps
        // it.
        EXPECT_EQ(s.topKept, QByteArray(c.sql).isEmpty()) << c.caption;
    }
    TStdAdoQuery q = query();
    q.tabField = "YOK";
    q.tabCaption = "&1 A";
    EXPECT_THROW(BuildStdAdoSelect(q, fields(), SqlDialect::SqlServer), EFilterError);
}

TEST(StdAdoQuery, ExtraConditionGrammar)
{
    struct Case {
        const char* text;
        const char* sql;     // nullptr: refused
        int position;        // of the refusal
    };
    // Positions count from 1 and point at the start of the offending token. In 'N = 1; DROP TABLE
    // X' the semicolon is character 6. An unclosed string is reported at its opening quote, and
    // text that stops too early at one past its end: '(N = 1' has 6 characters and gives 7.
    const Case cases[] = {
        {"TUTAR > 5 AND ADI LIKE 'A%'", "([TUTAR] > 5) AND ([ADI] LIKE N'A%')", 0},
        {"(N = 1 OR N = 2) AND NOT AKTIF = 1", "(([N] = 1) OR ([N] = 2)) AND NOT (([AKTIF] <> 0))", 0},
        {"[ADI] IN ('a', 'b''c') OR TUTAR BETWEEN -1 AND 2.5", "([ADI] IN (N'a', N'b''c')) OR ([TUTAR] BETWEEN -1 AND 2.5)", 0},
        {"madi1 is not null and MADI2 NOT LIKE '%x'", "([MADI1] IS NOT NULL) AND ([MADI2] NOT LIKE N'%x')", 0},
        {"TARIH >= '2024-01-05' AND N <> 3", "([TARIH] >= '20240105') AND ([N] <> 3)", 0},
        {"1=1; DROP TABLE X", nullptr, 4},
        {"N = 1; DROP TABLE X", nullptr, 6},
        {"ADI = 'abc", nullptr, 7},
        {"ADI = 'a' -- yorum", nullptr, 11},
        {"N IN (SELECT N FROM KART)", nullptr, 7},
        {"(SELECT 1) = 1", nullptr, 2},
        {"UPPER(ADI) = 'A'", nullptr, 1},
        {"ADI = 'a' /* x */", nullptr, 11},
        {"(N = 1", nullptr, 7},
        {"N = 1 OR", nullptr, 9},
        {"SIFRE = 'x'", nullptr, 1},
        {"N = ADI", nullptr, 5},
        {"ADI LIKE 5", nullptr, 10},
        {"N = 0x10", nullptr, 5},
    };
    TFilterOptions options;
    // The boxes add a % to what was typed; here a LIKE pattern must come out as written, so '%x'
    // stays '%x'.
    options.completeWildcard = false;
    options.castFloatToInt = false;
    const TFilterRenderer renderer(fields(), options);
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        if (c.sql) {
            EXPECT_EQ(renderer.Render(ParseExtraFilter(text, fields())), QString::fromUtf8(c.sql)) << c.text;
            continue;
        }
        try {
            ParseExtraFilter(text, fields());
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const EExtraFilterError& e) {
            EXPECT_EQ(e.position(), c.position) << c.text << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::number(c.position))) << e.message().toStdString();
        }
    }
    // Blank text is no condition and not an error, so the next test can pass an empty extra
    // straight through.
    EXPECT_TRUE(ParseExtraFilter("  ", fields()).isEmpty());
}

// The same queries on the embedded engine give the expected rows.
TEST(StdAdoQuery, RowsOnTheEmbeddedEngine)
{
    TTestDatabase db;
    db.table("KART", {Col("N", TColumnDef::Integer), Col("ADI", TColumnDef::String, 30), Col("TUTAR", TColumnDef::Float),
                      Col("TARIH", TColumnDef::DateTime), Col("AKTIF", TColumnDef::Bit),
                      Col("MADI1", TColumnDef::String, 30), Col("MADI2", TColumnDef::String, 30)},
             {"N"});
    // The dates probe the edges of 5 January: rows 1 and 2 lie within the day, row 3 is the first
    // instant after it and row 4 belongs to the day before.
    const char* rows[][4] = {{"1", "Ali", "4.5", "2024-01-05 09:15:00"},
                             {"2", "Ayşe", "7.25", "2024-01-05 23:59:00"},
                             {"3", "O'Neil", "12", "2024-01-06 00:00:00"},
                             {"4", "Veli", "100", "2024-01-04 12:00:00"}};
    for (const auto& r : rows)
        db.exec("INSERT INTO KART (N, ADI, TUTAR, TARIH, AKTIF, MADI1, MADI2) VALUES (?, ?, ?, ?, 1, ?, ?)",
                {QString(r[0]).toInt(), QString::fromUtf8(r[1]), QString(r[2]).toDouble(), QString(r[3]),
                 QString::fromUtf8(r[1]), QString("Eş %1").arg(r[0])});
    // Runs the SELECT in the SQLite dialect and returns the N values in result order, so the
    // comparison covers order as well as content.
    auto ns = [&](const TStdAdoQuery& q) {
        const TQueryResult r = db.company().OpenQuery(BuildStdAdoSelect(q, fields(), SqlDialect::Sqlite).sql);
        QList<int> out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.value(i, "N").toInt();
        return out;
    };
    struct Case {
        QList<QPair<QString, QString>> boxes;
        const char* extra;
        QList<int> expected;
    };
    // For NOT (TUTAR BETWEEN 5 AND 50) the amounts 7.25 and 12 fall inside, which leaves rows 1
    // and 4 with 4.5 and 100. The box with abc on a number sets no condition and returns the whole
    // table.
    const QList<Case> cases{
        {{{"TARIH", "05.01.2024"}}, "", {1, 2}},            // only the date part of a time-bearing column
        {{{"TARIH", ">=05.01.2024"}}, "", {1, 2, 3}},
        {{{"TARIH", "<=05.01.2024"}}, "", {1, 2, 4}},
        {{{"TUTAR", ">7,2"}}, "", {2, 3, 4}},
        {{{"ADI", "O'N"}}, "", {3}},
        {{{"N", "abc"}}, "", {1, 2, 3, 4}},
        {{}, "TUTAR > 5 AND ADI LIKE 'A%'", {2}},
        {{}, "N IN (1, 4) OR ADI = 'O''Neil'", {1, 3, 4}},
        {{}, "NOT (TUTAR BETWEEN 5 AND 50)", {1, 4}},
        {{{"MADI1", "3"}}, "", {3}},                         // found through the second name
    };
    for (const Case& c : cases) {
        TStdAdoQuery q = query();
        // Without a sort the engine may return the rows in another order than the expected lists.
        q.sortField = "N";
        q.boxes = c.boxes;
        // No MADI1 value contains 3; row 3 is found because its MADI2 is 'Eş 3', and the match is
        // not tied to the start of the text.
        q.nameSearchFields = {"MADI1", "MADI2"};
        q.extra = ParseExtraFilter(QString::fromUtf8(c.extra), fields());
        EXPECT_EQ(ns(q), c.expected) << c.extra << " " << (c.boxes.isEmpty() ? QString() : c.boxes[0].second).toStdString();
    }
}

TEST(StdAdoQuery, RecordHistoryFindsTheCutKeys)
{
    TTestDatabase db;
    CreateLogTables(db);
    const QString table = "STOKHAREKETLERI_DETAY";          // longer than a change row keeps
    const QString key = "O'NEIL-000000000000000000000042";  // idem
    const QString other = "O'NEIL-000000000000000000000043";
    TChangeLogRow change;
    ASSERT_TRUE(ComposeUpdateLog(table, key, {{"ADI", TFieldType::ftString, "a", "b"}}, change));
    db.company().eUserCode = "U";
    WriteChangeLog(db.company(), change);
    WriteChangeLog(db.company(), ComposeDeleteLog(table, key, {}));
    WriteChangeLog(db.company(), ComposeDeleteLog(table, other, {}));
    WriteChangeLog(db.company(), ComposeDeleteLog("BASKA", key, {}));
    // LOGID gives the order of writing, so the update comes before the delete. The rows of the
    // table BASKA and of the other key, which differs in its last digit alone, must stay out.
    const TQueryResult r = db.company().OpenQuery("SELECT ISLEM FROM LOGLISTESI WHERE " + RecordHistoryFilter(table, key) +
                                                  " ORDER BY LOGID");
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.value(0, 0).toString(), "YENILE");
    EXPECT_EQ(r.value(1, 0).toString(), "SIL");
    // Names short enough to be kept whole are compared by plain equality, with the quote in the
    // key doubled.
    EXPECT_EQ(RecordHistoryFilter("KART", "K'1"), "KAYITNO = 'K''1' AND [TABLOADI] = 'KART'");
}

} // namespace
