// The filter tree's SQL: golden server texts for each kind of condition, refusals of
// values that do not fit their column, and the same trees run on the embedded engine
// with hostile values.
#include "DDSet.h"
#include "FilterSql.h"
#include "TestFSDM.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

using N = TFilterNode;
using Op = TFilterOp;

// GRUPADI: the group name of the row's GRUPKODU, from GRUPLAR (KODU, ADI).
TFilterField grupLookup()
{
    TFilterField grup{"GRUPADI", TFieldType::ftString};
    grup.lookup = true;
    grup.keyField = "GRUPKODU";
    grup.lookupTable = "GRUPLAR";
    grup.lookupKey = "KODU";
    grup.lookupResult = "ADI";
    return grup;
}

QList<TFilterField> golden()
{
    QList<TFilterField> f{
        {"ADI", TFieldType::ftString}, {"KODU", TFieldType::ftString}, {"SAYI", TFieldType::ftInteger},
        {"TARIH", TFieldType::ftDateTime}, {"TUTAR", TFieldType::ftFloat}, {"AKTIF", TFieldType::ftBoolean},
        {"MADI1", TFieldType::ftString}};
    TFilterField saat{"SAAT", TFieldType::ftDateTime};
    // The field type is the same as for TARIH, but with this flag the value is compared as hours
    // and minutes: "14:05" against the first five characters of the converted time.
    saat.timeOfDay = true;
    f << saat;
    f << grupLookup();
    return f;
}

struct GoldenCase {
    const char* name;
    TFilterNode tree;
    const char* sql;
};

TEST(FilterSql, GoldenServerTexts)
{
    TFilterOptions options;
    // Turns the prefix match into a match anywhere: "Ali" gives 'Ali%' on ADI but '%Ali%' on
    // MADI1. VNO is not among the golden fields, and naming it does no harm.
    options.containsFields = QStringList{"MADI1", "VNO"};
    const TFilterRenderer r(golden(), options);
    // Equal on a text means "starts with", unless the value brings its own "%". A whole number on
    // a float column compares the whole part, so 12 also finds 12.5, while "12,5" with its decimal
    // comma compares exactly. An empty value asks for NULL. Quotes are doubled, and an underscore
    // is escaped so that it stands for itself.
    const QList<GoldenCase> cases{
        {"text prefix", N::Cond("ADI", Op::Equal, "Ali"), "([ADI] LIKE N'Ali%')"},
        {"text unequal", N::Cond("ADI", Op::NotEqual, "Ali"), "([ADI] <> N'Ali')"},
        {"own wildcard", N::Cond("ADI", Op::Equal, "%li%"), "([ADI] LIKE N'%li%')"},
        {"not-and root",
         N::Group(TFilterGroup::NotAnd, {N::Cond("KODU", Op::Equal, "A"), N::Cond("SAYI", Op::Greater, 5)}),
         "NOT (([KODU] LIKE N'A%') AND ([SAYI] > 5))"},
        {"or inside and",
         N::Group(TFilterGroup::And,
                  {N::Cond("KODU", Op::Equal, "A"),
                   N::Group(TFilterGroup::Or, {N::Cond("SAYI", Op::Equal, 1), N::Cond("SAYI", Op::Equal, "2")})}),
         "([KODU] LIKE N'A%') AND (([SAYI] = 1) OR ([SAYI] = 2))"},
        {"empty equal", N::Cond("ADI", Op::Equal, QVariant()), "([ADI] IS NULL)"},
        {"empty unequal", N::Cond("ADI", Op::NotEqual, ""), "([ADI] IS NOT NULL)"},
        {"date day", N::Cond("TARIH", Op::Equal, QDate(2020, 8, 1)), "([TARIH] = '20200801')"},
        {"date range", N::Cond("TARIH", Op::Between, QVariantList{"01.08.2020", QDate(2020, 8, 31)}),
         "([TARIH] BETWEEN '20200801' AND '20200831')"},
        {"hours and minutes", N::Cond("SAAT", Op::Equal, "14:05"),
         "(SUBSTRING(CONVERT(NVARCHAR(10),[SAAT],8),1,5) = '14:05')"},
        {"float whole", N::Cond("TUTAR", Op::Equal, "12"), "(CAST([TUTAR] AS INT) = 12)"},
        {"float fraction", N::Cond("TUTAR", Op::Equal, "12,5"), "([TUTAR] = 12.5)"},
        {"float range", N::Cond("TUTAR", Op::Between, QVariantList{"1,5", 3}), "([TUTAR] BETWEEN 1.5 AND 3)"},
        {"boolean true", N::Cond("AKTIF", Op::Equal, true), "([AKTIF] <> 0)"},
        {"boolean false", N::Cond("AKTIF", Op::Equal, "False"), "([AKTIF] = 0)"},
        {"lookup", N::Cond("GRUPADI", Op::Equal, "Et"),
         "([GRUPKODU] IN (SELECT [KODU] FROM [GRUPLAR] WHERE ([ADI] LIKE N'Et%')))"},
        {"name contains", N::Cond("MADI1", Op::Equal, "Ali"), "([MADI1] LIKE N'%Ali%')"},
        {"in list, all values", N::Cond("KODU", Op::In, QVariantList{"A", "B", "C"}),
         "([KODU] IN (N'A', N'B', N'C'))"},
        {"text range", N::Cond("KODU", Op::Between, QVariantList{"a", "c"}), "([KODU] BETWEEN N'a' AND N'c')"},
        {"False inside text stays", N::Cond("ADI", Op::NotEqual, "= 'True' False"),
         "([ADI] <> N'= ''True'' False')"},
        {"underscore matches itself", N::Cond("ADI", Op::Equal, "a_b"), "([ADI] LIKE N'a\\_b%' ESCAPE '\\')"},
        {"midnight time is no condition", N::Cond("SAAT", Op::Equal, "00:00"), ""},
        {"empty tree", N::Group(TFilterGroup::And, {}), ""},
    };
    // Render gives the bare condition without WHERE. An empty text means that there is nothing to
    // filter, as for midnight or a group without members.
    for (const GoldenCase& c : cases)
        EXPECT_EQ(r.Render(c.tree), QString::fromUtf8(c.sql)) << c.name;
}

TEST(FilterSql, RefusesValuesThatDoNotFitAndUnknownFields)
{
    const TFilterRenderer r(golden(), {});
    // Each value is read by the type of its column before it gets into the SQL. "1.5" does not fit
    // the integer SAYI, and a range with one end is refused instead of being taken as open.
    const QList<QPair<const char*, TFilterNode>> refused{
        {"statement in a number", N::Cond("SAYI", Op::Equal, "1) OR (1=1")},
        {"fraction in an integer", N::Cond("SAYI", Op::Equal, "1.5")},
        {"exponent", N::Cond("TUTAR", Op::Equal, "1e5")},
        {"word in a float range", N::Cond("TUTAR", Op::Between, QVariantList{"1", "2; DROP TABLE X"})},
        {"no date", N::Cond("TARIH", Op::Equal, "yarın")},
        {"no Boolean", N::Cond("AKTIF", Op::Equal, "belki")},
        {"one-ended range", N::Cond("SAYI", Op::Between, QVariantList{1})},
        {"no time", N::Cond("SAAT", Op::Equal, "14:05' --")},
    };
    for (const auto& [name, tree] : refused)
        EXPECT_THROW(r.Render(tree), EFilterValueError) << name;
    // A field name is looked up in the field list and refused when it is not there. Written
    // straight into brackets, this one would close them after ADI and add a condition of its own.
    EXPECT_THROW(r.Render(N::Cond("ADI] = 1 --", Op::Equal, "x")), EFilterError);
}

class FilterSqlRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.db().table("GRUPLAR", {Col("KODU", TColumnDef::String, 10), Col("ADI", TColumnDef::String, 30)}, {"KODU"});
        t.db().exec("INSERT INTO GRUPLAR (KODU, ADI) VALUES ('E', 'Et'), ('S', 'Sebze')");
        t.db().table("KARTLAR",
                     {Col("ID", TColumnDef::Integer), Col("ADI", TColumnDef::String, 40),
                      Col("TUTAR", TColumnDef::Float), Col("AKTIF", TColumnDef::Bit),
                      Col("TARIH", TColumnDef::DateTime), Col("GRUPKODU", TColumnDef::String, 10)},
                     {"ID"});
        // Several rows come in pairs that a wrong rendering would mix up. Rows 3 and 4 differ only
        // where an unescaped underscore would match both, rows 1 and 2 share a day but not the
        // time, and their amounts 12.5 and 12.0 share a whole part. Row 8 has NULL for name, date
        // and group.
        const QList<QVariantList> rows{
            {1, "O'Neil", 12.5, 1, "2020-08-01 00:00:00", "E"},  {2, "50% indirim", 12.0, 0, "2020-08-01 13:30:00", "S"},
            {3, "a_b", 3.0, 1, "2020-08-02 00:00:00", "E"},      {4, "axb", 3.7, 0, "2020-07-31 00:00:00", "S"},
            {5, "[köşe]", 0.0, 1, "2020-08-15 00:00:00", "E"},   {6, "İzmir", 1.0, 0, "2020-08-31 23:00:00", "S"},
            {7, "ılık", 2.0, 1, "2020-09-01 00:00:00", "E"},     {8, QVariant(), 5.0, 0, QVariant(), QVariant()},
            {9, "False", 6.0, 1, "2020-08-20 00:00:00", "S"},    {10, "x]--;", 7.0, 0, "2020-08-21 00:00:00", "E"},
        };
        for (const QVariantList& row : rows)
            t.db().exec("INSERT INTO KARTLAR (ID, ADI, TUTAR, AKTIF, TARIH, GRUPKODU) VALUES (?, ?, ?, ?, ?, ?)", row);
        ds.eTableName = "KARTLAR";
        ds.Connection = &t.db().company();
        lookup.eTableName = "GRUPLAR";
        lookup.Connection = &t.db().company();
        lookup.Open();
        ds.Open();
    }
    // Renders the tree for SQLite, runs it on KARTLAR and returns the IDs found. The column fields
    // come from the open data set, and the lookup is added by hand because that set has none.
    // ORDER BY keeps the result comparable with a fixed list.
    QList<int> ids(const TFilterNode& tree)
    {
        TFilterOptions options;
        options.dialect = SqlDialect::Sqlite;
        QList<TFilterField> fields = TFilterRenderer::FieldsOf(ds);
        fields << grupLookup();
        // The condition may be empty, and then the WHERE below has to go too, as a WHERE with
        // nothing behind it is a syntax error.
        const QString where = TFilterRenderer(fields, options).Render(tree);
        const TQueryResult r = t.db().company().OpenQuery(
            "SELECT ID FROM KARTLAR" + (where.isEmpty() ? QString() : " WHERE " + where) + " ORDER BY ID");
        QList<int> out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.value(i, 0).toInt();
        return out;
    }
    // Declared before the data sets, so it is destroyed after them; both hold a pointer to its
    // company connection.
    TTestFSDM t;
    TDDSet ds;
    TDDSet lookup;
};

// A lookup over two keys filters on the whole key: the name of the group of the row's
// code and state, where the lookup table has a column of the same name as the list's.
TEST_F(FilterSqlRun, ALookupOverTwoKeysFiltersOnTheWholeKey)
{
    t.db().table("GRUPDURUM",
                 {Col("KODU", TColumnDef::String, 10), Col("AKTIF", TColumnDef::Integer), Col("ADI", TColumnDef::String, 30)},
                 {"KODU", "AKTIF"});
    // One name for each pair of group and state, so a filter on the group code alone would find
    // rows of the wrong state.
    t.db().exec("INSERT INTO GRUPDURUM (KODU, AKTIF, ADI) VALUES ('E', 1, 'Etli satışta'), ('E', 0, 'Etli kapalı'), "
                "('S', 1, 'Sebze satışta'), ('S', 0, 'Sebze kapalı')");
    TDDSet states;
    states.eTableName = "GRUPDURUM";
    states.Connection = &t.db().company();
    states.Open();
    TDDSet list;
    list.eTableName = "KARTLAR";
    list.Connection = &t.db().company();
    list.AddField(TFieldDef("ID", TFieldType::ftInteger));
    list.AddField(TFieldDef("AKTIF", TFieldType::ftBoolean));
    list.AddField(TFieldDef("GRUPKODU", TFieldType::ftString, 10));
    TFieldDef state("DURUMADI", TFieldType::ftString, 30);
    state.FieldKind = TFieldKind::fkLookup;
    // The field holds a pointer to states, which is declared before list and so outlives it.
    state.LookupDataSet = &states;
    // The keys pair up by position: GRUPKODU with KODU, AKTIF with AKTIF. The blank after the
    // semicolon is left in on purpose, and the SQL expected below shows that it does not become
    // part of the name.
    state.KeyFields = "GRUPKODU; AKTIF";
    state.LookupKeyFields = "KODU;AKTIF";
    state.LookupResultField = "ADI";
    list.AddField(state);
    list.Open();

    TFilterOptions options;
    options.dialect = SqlDialect::Sqlite;
    const TFilterRenderer r(TFilterRenderer::FieldsOf(list), options);
    // Each column carries its table or the alias. Both tables have AKTIF, and a bare [AKTIF]
    // inside the subquery would mean the inner table's column on both sides, a comparison that
    // holds for every state that is not NULL.
    const QString where = r.Render(N::Cond("DURUMADI", Op::Equal, "Sebze k"));
    EXPECT_EQ(where, "(EXISTS (SELECT 1 FROM [GRUPDURUM] LKPFLT WHERE LKPFLT.[KODU] = [KARTLAR].[GRUPKODU] AND "
                     "LKPFLT.[AKTIF] = [KARTLAR].[AKTIF] AND (LKPFLT.[ADI] LIKE 'Sebze k%')))");
    const struct {
        const char* typed;
        QList<int> rows;
    } cases[] = {{"Etli s", {1, 3, 5, 7}}, {"Sebze k", {2, 4, 6}}, {"Etli k", {10}}, {"yok", {}}};
    // "Sebze k" is group S with state 0, which gives rows 2, 4 and 6; row 9 is also in S but has
    // state 1. "Etli k" leaves row 10 alone, and row 8 appears nowhere because its group is NULL.
    for (const auto& c : cases) {
        const TQueryResult rows = t.db().company().OpenQuery(
            "SELECT ID FROM KARTLAR WHERE " + r.Render(N::Cond("DURUMADI", Op::Equal, c.typed)) + " ORDER BY ID");
        QList<int> ids;
        for (int i = 0; i < rows.rowCount(); ++i)
            ids << rows.value(i, 0).toInt();
        EXPECT_EQ(ids, c.rows) << c.typed;
    }

    // Pairs that do not match in number are no lookup the filter can name.
    TDDSet odd;
    odd.eTableName = "KARTLAR";
    odd.Connection = &t.db().company();
    odd.AddField(TFieldDef("GRUPKODU", TFieldType::ftString, 10));
    // One key now stands against the two of LookupKeyFields, so there is no complete pairing.
    // Rendering has to throw instead of filtering on half the key.
    state.KeyFields = "GRUPKODU";
    odd.AddField(state);
    odd.Open();
    EXPECT_THROW(TFilterRenderer(TFilterRenderer::FieldsOf(odd), options).Render(N::Cond("DURUMADI", Op::Equal, "x")),
                 EFilterError);
}

TEST_F(FilterSqlRun, HostileValuesFindTheirRowsOnTheEmbeddedEngine)
{
    struct Case {
        const char* name;
        TFilterNode tree;
        QList<int> rows;
    };
    // NotEqual leaves out row 8 as well as row 10, since a comparison with NULL is never true in
    // SQL. "12" finds 12.5 and 12.0. A date stands for its midnight: 01.08.2020 finds row 1 but
    // not row 2 at 13:30, and the range up to 31 August misses row 6 at 23:00 that day. "izm" and
    // "ILI" need Turkish case rules to reach "İzmir" and "ılık".
    const QList<Case> cases{
        {"apostrophe", N::Cond("ADI", Op::Equal, "O'Ne"), {1}},
        {"percent is the wildcard", N::Cond("ADI", Op::Equal, "50%"), {2}},
        {"underscore is itself", N::Cond("ADI", Op::Equal, "a_"), {3}},
        {"bracket is itself", N::Cond("ADI", Op::Equal, "[kö"), {5}},
        {"bracket, comment and semicolon", N::Cond("ADI", Op::NotEqual, "x]--;"), {1, 2, 3, 4, 5, 6, 7, 9}},
        {"dotted capital I", N::Cond("ADI", Op::Equal, "izm"), {6}},
        {"dotless i", N::Cond("ADI", Op::Equal, "ILI"), {7}},
        {"NULL", N::Cond("ADI", Op::Equal, ""), {8}},
        {"not NULL", N::Cond("TARIH", Op::IsNotNull), {1, 2, 3, 4, 5, 6, 7, 9, 10}},
        {"False is a text", N::Cond("ADI", Op::Equal, "False"), {9}},
        {"Boolean false", N::Cond("AKTIF", Op::Equal, false), {2, 4, 6, 8, 10}},
        {"float whole part", N::Cond("TUTAR", Op::Equal, "12"), {1, 2}},
        {"float fraction", N::Cond("TUTAR", Op::Equal, "12,5"), {1}},
        {"one day, no time part", N::Cond("TARIH", Op::Equal, "01.08.2020"), {1}},
        {"date range", N::Cond("TARIH", Op::Between, QVariantList{QDate(2020, 8, 1), QDate(2020, 8, 31)}),
         {1, 2, 3, 5, 9, 10}},
        {"in list", N::Cond("ID", Op::In, QVariantList{1, "4", 9}), {1, 4, 9}},
        {"lookup", N::Cond("GRUPADI", Op::Equal, "Seb"), {2, 4, 6, 9}},
        {"not-or", N::Group(TFilterGroup::NotOr, {N::Cond("ID", Op::Less, 3), N::Cond("ID", Op::Greater, 8)}),
         {3, 4, 5, 6, 7, 8}},
    };
    // The rows are compared, not the SQL text, so these cases hold the filter to what the engine
    // really finds. NotOr of ID below 3 and ID above 8, for one, leaves 3 to 8.
    for (const Case& c : cases)
        EXPECT_EQ(ids(c.tree), c.rows) << c.name;
}

} // namespace
