/*
 * Checks how report SQL is put together and policed before it runs: criteria rows become
 * conditions behind WHERE, typed values and orderings are validated, macros are expanded, and
 * statements or tables a report may not use are refused. The tests are mainly tables of inputs
 * with exact expected text, so a change in blanks alone fails them. Criteria tests fill a
 * TCriteriaInput through one helper and run in a fixture that switches the global SQL Server mode
 * on and resets it. The macro and extra-condition tests take the day and the server flag as
 * arguments, so their results do not depend on the clock.
 */
#include "FilitreSql.h"

#include "ProgramValues.h"
#include "TextLayoutText.h"

#include <gtest/gtest.h>

namespace {

// KOD is the beginning of KODU, so a lookup that compared only the start of a name would confuse
// the two. ListedField answers with the spelling used here, whatever case was typed.
const QStringList kFields{"F1", "F2", "KOD", "AD", "KODU", "GRUP", "ADET", "TARIH"};
// The mark after a name decides how its values are written: ADET with :N gives a bare number such
// as 12.50, TARIH with :D gives '20200807', and an unmarked field gives quoted text. A field added
// to kFields for a criteria test needs its entry here too.
const QString kTemplate = "{ [F1 ] [F2 ] [KOD ] [AD ] [KODU ] [GRUP ] [>ADET:N ] [TARIH:D ]}";

// Leaves the branch clause, extra conditions and ordering at their defaults; a test that needs
// them sets them on the returned struct before building.
TCriteriaInput input(const QString& sql, const QList<TCriteriaRow>& rows)
{
    TCriteriaInput in;
    in.SourceSql = sql;
    in.TemplateText = kTemplate;
    in.Fields = kFields;
    in.Rows = rows;
    return in;
}

// Program() is shared by the whole test process, so TearDown assigns a fresh TProgramValues
// instead of clearing one flag. Without that, server mode would leak into tests that run later
// without this fixture.
class ServerMode : public ::testing::Test {
protected:
    void SetUp() override { Program().SqlServerMode = true; }
    void TearDown() override { Program() = TProgramValues(); }
};

} // namespace

// Compares the complete statement, because the position of the criteria matters as much as their
// text: they go directly behind WHERE, and the report's own condition follows after AND. The three
// blanks after a field name are part of the expected output.
TEST_F(ServerMode, GoldenCriteriaClauses)
{
    struct Case {
        const char* name;
        QString sql;
        // A row is field, first value, last value and an optional joiner. The joiner belongs to
        // the row it precedes: the 1 on the F2 row gives F1 >= 'a' OR F2 >= 'b', and leaving it
        // out gives AND.
        QList<TCriteriaRow> rows;
        QString expected;
    };
    // A criterion on a column alias must use the expression behind it, since SQL does not let
    // WHERE refer to a SELECT alias: KOD becomes A.KODU, and a typed "ad" is first matched to AD
    // and then becomes B.ADI.
    const QList<Case> cases{
        {"first value >=, last value <=", "SELECT * FROM T WHERE X=1",
         {{"F1", "a", ""}, {"F2", "", "b"}},
         "SELECT * FROM T WHERE F1   >= 'a'    AND  F2   <= 'b'   AND X=1"},
        {"both values", "SELECT * FROM T WHERE X=1", {{"F1", "a", "b"}},
         "SELECT * FROM T WHERE F1   BETWEEN 'a' AND 'b'   AND X=1"},
        {"alias", "SELECT A.KODU AS KOD, B.ADI AS AD FROM A, B WHERE A.ID=B.ID", {{"KOD", "5", ""}},
         "SELECT A.KODU AS KOD, B.ADI AS AD FROM A, B WHERE A.KODU   >= '5'   AND A.ID=B.ID"},
        {"alias after a comma", "SELECT A.ID, B.ADI AS AD FROM A, B WHERE A.ID=B.ID", {{"ad", "x", ""}},
         "SELECT A.ID, B.ADI AS AD FROM A, B WHERE B.ADI   >= 'x'   AND A.ID=B.ID"},
        {"an alias that only starts with the name is not it", "SELECT X AS KODU, Y AS KOD FROM T WHERE 1=1",
         {{"KOD", "1", ""}}, "SELECT X AS KODU, Y AS KOD FROM T WHERE Y   >= '1'   AND 1=1"},
        {"apostrophe doubled", "SELECT * FROM T WHERE 1=1", {{"AD", "O'NEIL", ""}},
         "SELECT * FROM T WHERE AD   >= 'O''NEIL'   AND 1=1"},
        {"no WHERE: no criteria", "SELECT * FROM T", {{"F1", "a", ""}}, "SELECT * FROM T"},
        {"WHERE in a subquery too", "SELECT * FROM T WHERE ID IN (SELECT ID FROM U WHERE Z=2)", {{"F1", "a", ""}},
         "SELECT * FROM T WHERE F1   >= 'a'   AND ID IN (SELECT ID FROM U WHERE F1   >= 'a'   AND Z=2)"},
        {"lower-case where is not matched", "select * from T where Z=2", {{"F1", "a", ""}}, "select * from T where Z=2"},
        {"OR joiner", "SELECT * FROM T WHERE 1=1", {{"F1", "a", ""}, {"F2", "b", "", 1}},
         "SELECT * FROM T WHERE F1   >= 'a'    OR  F2   >= 'b'   AND 1=1"},
        {"number and date marks", "SELECT * FROM T WHERE 1=1", {{"ADET", "12,50", ""}, {"TARIH", "", "07.08.2020"}},
         "SELECT * FROM T WHERE ADET   >= 12.50    AND  TARIH   <= '20200807'   AND 1=1"},
        {"BUGUN as a date stays the macro", "SELECT * FROM T WHERE 1=1", {{"TARIH", "bugun", ""}},
         "SELECT * FROM T WHERE TARIH   >= BUGUN   AND 1=1"},
        {"rows without a field or a value are skipped", "SELECT * FROM T WHERE 1=1",
         {{"", "a", "b"}, {"F1", "", ""}, {"F2", "c", ""}}, "SELECT * FROM T WHERE F2   >= 'c'   AND 1=1"},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the case name
    // tells which one failed.
    for (const Case& c : cases)
        EXPECT_EQ(BuildCriteriaSql(input(c.sql, c.rows)).Sql, c.expected) << c.name;
}

// Fixes the order of the parts: branch clause, criteria rows, extra conditions, then the report's
// own condition, with the chosen ordering at the end in place of ORDER BY F1.
TEST_F(ServerMode, ClauseConditionsBranchAndOrdering)
{
    TCriteriaInput in = input("SELECT * FROM T WHERE 1=1 ORDER BY F1", {{"F1", "a", "b"}, {"F2", "", "z"}});
    // The parentheses are needed because AND binds tighter than OR. Without them the criteria that
    // follow would restrict only the SUBEID=0 part, and rows of branch 03 would pass unfiltered.
    in.BranchClause = " (SUBEID=03 OR SUBEID IS NULL OR SUBEID=0) ";
    in.ExtraConditions = " AND ADET>2";
    // The typed ordering is checked and normalised before it goes into the input: "f2 desc, KOD"
    // comes back as "F2 DESC,KOD", with the listed spelling and no blank after the comma.
    in.OrderBy = OrderByListSql(in.SourceSql, in.Fields, "f2 desc, KOD");
    const TCriteriaSql out = BuildCriteriaSql(in);
    // The extra conditions already begin with AND, so no second joiner may appear before ADET>2.
    EXPECT_EQ(out.Clause,
              " (SUBEID=03 OR SUBEID IS NULL OR SUBEID=0)   AND  F1   BETWEEN 'a' AND 'b'    AND  F2   <= 'z'   AND ADET>2");
    EXPECT_EQ(out.Sql, "SELECT * FROM T WHERE " + out.Clause + " AND 1=1  ORDER BY F2 DESC,KOD");
    // This is the readable summary, not SQL. An empty first value still leaves its place, hence
    // the two blanks in "F2:  .. z", and the text ends with a comma and a blank.
    EXPECT_EQ(out.Conditions, " Koşullar : F1: a .. b, F2:  .. z, ");

    // The report's own ORDER BY goes, one inside a subquery or a literal stays.
    TCriteriaInput sub = input("SELECT * FROM T WHERE A IN (SELECT TOP 1 A FROM U ORDER BY B) ORDER BY A", {});
    // The literal holds the words ORDER BY on purpose of the check below: a plain text search
    // would cut the statement inside it. With no rows and no branch clause, the condition stands
    // alone and gets no joiner in front.
    sub.ExtraConditions = "AD <> 'ORDER BY'";
    sub.OrderBy = "GRUP";
    EXPECT_EQ(BuildCriteriaSql(sub).Sql,
              "SELECT * FROM T WHERE AD <> 'ORDER BY' AND A IN (SELECT TOP 1 A FROM U ORDER BY B)  ORDER BY GRUP");
}

// Input that does not fit its kind raises ECriteriaError instead of being repaired or dropped, so
// no statement is built from it. Field names get the strictest check because they enter the SQL
// without quotes.
TEST_F(ServerMode, HostileInputsAreRefused)
{
    // Field names only from the list.
    EXPECT_THROW(BuildCriteriaSql(input("SELECT * FROM T WHERE 1=1", {{"1=1 OR F1", "a", ""}})), ECriteriaError);
    EXPECT_THROW(ListedField(kFields, "KODU;DROP TABLE T"), ECriteriaError);
    // Blanks around the name and its case are forgiven, but the result is the list's own spelling
    // rather than the typed text.
    EXPECT_EQ(ListedField(kFields, " kodu "), "KODU");

    // Number fields take numbers only.
    for (const char* bad : {"1 OR 1=1", "1;DROP TABLE T", "", "1,2,3", "1e5", "0x10", "--1"})
        EXPECT_THROW(NumberValueSql(bad), ECriteriaError) << bad;
    // The accepted forms are rewritten for SQL: a decimal comma becomes a point, a leading plus
    // goes, and a bare fraction gets its zero, so ",5" becomes "0.5". "1,2,3" above fails because
    // a number has room for one separator.
    const QList<QPair<QString, QString>> numbers{{"12,50", "12.50"}, {"-3", "-3"}, {"+7.25", "7.25"}, {",5", "0.5"},
                                                 {" 42 ", "42"}};
    for (const auto& [typed, written] : numbers)
        EXPECT_EQ(NumberValueSql(typed), written) << typed.toStdString();
    // The same refusal has to come through the whole build, which shows that the :N mark on ADET
    // really leads to the number check.
    EXPECT_THROW(BuildCriteriaSql(input("SELECT * FROM T WHERE 1=1", {{"ADET", "1 OR 1=1", ""}})), ECriteriaError);

    // Dates are dates.
    EXPECT_THROW(DateValueSql("07.08.2020' OR '1'='1"), ECriteriaError);
    // This has the right shape but names no calendar day, so testing the digits and dots alone
    // would let it through.
    EXPECT_THROW(DateValueSql("31.02.2020"), ECriteriaError);

    // Text values the macros would break out of their literal.
    for (const char* bad : {"x\" OR 1=1 OR \"", "BUGUN OR 1=1"})
        EXPECT_THROW(TextValueSql(bad), ECriteriaError) << bad;
    // Upper-case BUGUN in a text value is refused above because its expansion brings apostrophes
    // of its own, which would end the literal early. The lower-case word is not expanded and can
    // stay ordinary text.
    EXPECT_EQ(TextValueSql("bugun"), "'bugun'") << "the macro is upper case only";

    // Ordering: listed fields with ASC/DESC.
    for (const char* bad : {"KODU; DROP TABLE T", "KODU DESC DESC", "(SELECT 1)", "KODU,,AD", "KODU DOWN", "NOPE"})
        EXPECT_THROW(OrderByListSql("SELECT * FROM T", kFields, bad), ECriteriaError) << bad;
}

// CheckExtraConditions judges the text as it will look after the macros and double quotes are
// turned, yet hands back what was typed. A condition can therefore read well as typed and still be
// refused.
TEST(FilitreSqlTest, ExtraConditionsStayOneCondition)
{
    // The day carries its apostrophes because the macro is replaced by the complete literal, not
    // by bare digits.
    const QString today = "'20200807'";
    // Keywords and semicolons count outside literals and brackets, and as whole words: UPDATED_AT
    // and [DELETE] pass. In 'xBUGUN; DROP TABLE T' the macro name is glued to another letter, so
    // it is not expanded and the literal stays closed.
    const char* accepted[] = {
        "AND KODU LIKE 'AHMET*' AND YASI>21",
        "AND ADI = 'DROP TABLE; --'",
        "AND [DELETE] = 1",
        "AND (A=1 OR B IN (SELECT ID FROM U WHERE Z='x'))",
        "AND ADI = \"O'NEIL\"",  // fine typed, but see the refusal below once quotes turn
        "AND UPDATED_AT > BUGUN",
        "AND ADI <> 'xBUGUN; DROP TABLE T'",
        "",
    };
    // Counting parentheses is not enough: "1=1) OR (1=1" has one of each but closes before it
    // opens, which would break out of the surrounding condition. A SELECT is accepted inside
    // parentheses, as in the list above, but not after they close.
    const char* refused[] = {
        ";DROP TABLE STOK",
        "AND 1=1 -- rest",
        "AND 1=1 /* x */",
        "AND 1=1; DELETE FROM STOK",
        "AND ID IN (SELECT ID INTO X FROM T)",
        "AND 1=1) OR (1=1",
        "AND (1=1",
        "AND ADI = 'open",
        "AND [open = 1",
        "AND ADI = \"x' ; DROP TABLE T --\"",
        "AND 1=0 UNION SELECT SIFRE FROM [USER]",
        "AND exec('x')",
        // Statements the server runs in the same batch, and the tables no report reads.
        "AND 1=1 SHUTDOWN",
        "AND 1=1 WAITFOR DELAY '00:10'",
        "AND 1=1 KILL 55",
        "AND A IN (SELECT 1) SELECT 2",
        "AND A IN (SELECT * FROM OPENROWSET('SQLNCLI', 'x', 'SELECT 1'))",
        "AND KODU IN (SELECT KODU FROM CONFIG)",
        "AND EXISTS (SELECT 1 FROM USERS)",
    };
    for (const char* text : accepted) {
        // This entry sits among the accepted texts but is expected to throw. It is picked by its
        // content, so another accepted text containing O'NEIL would land in this branch as well.
        if (QString(text).contains("O'NEIL")) {
            // Once the double quotes turn into apostrophes the literal no longer closes.
            EXPECT_THROW(CheckExtraConditions(text, today, true), ECriteriaError);
            continue;
        }
        EXPECT_NO_THROW(CheckExtraConditions(text, today, true)) << text;
    }
    for (const char* text : refused)
        EXPECT_THROW(CheckExtraConditions(text, today, true), ECriteriaError) << text;
    EXPECT_EQ(CheckExtraConditions("AND A>1", today, true), "AND A>1") << "kept as typed";
}

// The two uses differ on purpose of the caller: the criteria form turns double quotes into
// apostrophes and * into % inside a literal, while the designer keeps both and appends a blank.
// A*B shows that a star outside a literal stays a multiplication.
TEST(FilitreSqlTest, Macros)
{
    const QString today = "'20200807'";
    constexpr auto form = TReportSqlUse::CriteriaForm;
    constexpr auto designer = TReportSqlUse::Designer;
    struct Case {
        QString sql;
        bool server;
        TReportSqlUse use;
        QString expected;
    };
    // DATEDIFF's bare d is quoted only when the server flag is false, with an apostrophe for the
    // form and a double quote for the designer. The longer "day" and "dd" stay untouched, so the
    // match must cover the whole argument.
    const QList<Case> cases{
        {"SELECT * FROM T WHERE TARIH=BUGUN", true, form, "SELECT * FROM T WHERE TARIH='20200807'"},
        {"SELECT * FROM T WHERE TARIH=bugun", true, form, "SELECT * FROM T WHERE TARIH=bugun"},
        {"SELECT * FROM T WHERE TARIH<BUGUN", true, form, "SELECT * FROM T WHERE TARIH<'20200807'"},
        {"SELECT * FROM T WHERE ADI LIKE \"AHMET*\"", true, form, "SELECT * FROM T WHERE ADI LIKE 'AHMET%'"},
        {"SELECT DATEDIFF(d,A,B) FROM T", false, form, "SELECT DATEDIFF('d',A,B) FROM T"},
        {"SELECT DATEDIFF(d,A,B) FROM T", true, form, "SELECT DATEDIFF(d,A,B) FROM T"},
        {"SELECT DATEDIFF(day,A,B) FROM T", false, form, "SELECT DATEDIFF(day,A,B) FROM T"},
        {"SELECT A*B FROM T", true, form, "SELECT A*B FROM T"},
        // The designer: a blank appended, only the date forms it knows, quotes kept.
        {"SELECT * FROM T WHERE TARIH=BUGUN", true, designer, "SELECT * FROM T WHERE TARIH='20200807' "},
        {"SELECT * FROM T WHERE (TARIH=BUGUN)", true, designer, "SELECT * FROM T WHERE (TARIH='20200807' ) "},
        {"SELECT * FROM T WHERE TARIH>=BUGUN AND X=1", true, designer,
         "SELECT * FROM T WHERE TARIH>='20200807' AND X=1 "},
        {"SELECT * FROM T WHERE TARIH>BUGUN ", true, designer, "SELECT * FROM T WHERE TARIH>'20200807'  "},
        {"SELECT * FROM T WHERE TARIH<BUGUN", true, designer, "SELECT * FROM T WHERE TARIH<BUGUN "},
        {"SELECT * FROM T WHERE TARIH = BUGUN", true, designer, "SELECT * FROM T WHERE TARIH = '20200807' "},
        {"SELECT bugun FROM T", true, designer, "SELECT bugun FROM T "},
        {"SELECT DATEDIFF(d,A,B) FROM T WHERE ADI LIKE \"AHMET*\"", false, designer,
         "SELECT DATEDIFF(\"d\",A,B) FROM T WHERE ADI LIKE \"AHMET*\" "},
        {"SELECT DATEDIFF(dd,A,B) FROM T", false, designer, "SELECT DATEDIFF(dd,A,B) FROM T "},
        {"SELECT DATEDIFF(d,A,B) FROM T", true, designer, "SELECT DATEDIFF(d,A,B) FROM T "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandSqlMacros(c.sql, today, c.server, c.use), c.expected)
            << c.sql.toStdString() << (c.use == designer ? " (designer)" : "");

    // The numbers are month, year and firm. Case does not matter, and square brackets around a
    // macro vanish with it, so [aktiffirmaid] becomes 17. The subselect for the month is replaced
    // as a whole, while the DONEMAY column left of the equals sign stays.
    EXPECT_EQ(ExpandPeriodMacros("SELECT * FROM F WHERE DONEMAY=(select max(DONEMAY) from DONEM) AND YIL=AKTIFDONEMYIL "
                                 "AND FIRMA=[aktiffirmaid] AND X=[(SELECT MAX(DONEMYIL) FROM DONEM)]",
                                 3, 2024, 17),
              "SELECT * FROM F WHERE DONEMAY=3 AND YIL=2024 AND FIRMA=17 AND X=2024");
}

// The beginning of the text decides, so the SELECT nested in a DELETE does not make it a query.
// Leading blanks are tolerated up to a limit: three pass and four do not.
TEST(FilitreSqlTest, QueryOrStatement)
{
    const QList<QPair<QString, bool>> cases{{"SELECT 1", true},          {"   select 1", true},
                                            {"    SELECT 1", false},     {"TRANSFORM SUM(A) SELECT B", true},
                                            {"UPDATE T SET A=1", false}, {"DELETE FROM T WHERE ID IN (SELECT 1)", false},
                                            {"(SELECT 1)", true},        {"EXEC P", false}};
    for (const auto& [sql, query] : cases)
        EXPECT_EQ(IsReportQuery(sql), query) << sql.toStdString();
}

// A semicolon counts when it stands outside literals, brackets and comments and something other
// than white space follows. Even a lone literal after it counts, as in "SELECT 1;'x'".
TEST(FilitreSqlTest, FurtherStatements)
{
    const QList<QPair<QString, bool>> cases{{"SELECT 1", false},
                                            {"SELECT 1;", false},
                                            {"SELECT 1 ;  \r\n", false},
                                            {"SELECT 1; DELETE FROM T", true},
                                            {"SELECT ';DROP' AS A", false},
                                            {"SELECT [a;b] FROM T", false},
                                            {"SELECT 1 -- ; DROP\n", false},
                                            {"SELECT 1 /* ; DROP */", false},
                                            {"SELECT 1;'x'", true},
                                            {"SELECT \"a;b\"", false}};
    for (const auto& [sql, further] : cases)
        EXPECT_EQ(HasFurtherStatements(sql), further) << sql.toStdString();
}

// An empty answer means the source is allowed; otherwise the answer is the message for the user.
// Some sources are refused outright, others depend on a right that the callback is asked for.
TEST(FilitreSqlTest, SourceRefusals)
{
    bool rights = false;
    QStringList asked;
    // Captures by reference, so setting rights later changes the answers without a new callback,
    // and asked keeps the questions in order.
    auto hasRight = [&](const QString& form) {
        asked << form;
        return rights;
    };
    EXPECT_EQ(ReportSourceRefusal("SELECT USERID FROM SATIS", hasRight), "Bu tablolarla rapor alinamaz");
    EXPECT_EQ(ReportSourceRefusal("select * from config", hasRight), "Bu tablolarla rapor alinamaz");
    EXPECT_EQ(ReportSourceRefusal("SELECT * FROM FOLYO", hasRight), "Folyo İşlem Listesini Görme Yetkiniz Yok");
    EXPECT_EQ(ReportSourceRefusal("SELECT * FROM GYR_OZET", hasRight), "Gunluk Yonetim Raporunu Görme Yetkiniz Yok");
    EXPECT_EQ(ReportSourceRefusal("SELECT * FROM DEPISL", hasRight), "Folyo İşlem Listesini Görme Yetkiniz Yok");
    // Five calls left three questions: the USERID and config sources were refused without
    // consulting the rights at all.
    EXPECT_EQ(asked, (QStringList{"Folyo Islem Listesi", "Gunluk Yonetim Raporu", "Folyo Islem Listesi"}));
    rights = true;
    EXPECT_EQ(ReportSourceRefusal("SELECT * FROM FOLYO", hasRight), "");
    EXPECT_EQ(ReportSourceRefusal("SELECT * FROM STOK", hasRight), "");

    // The designer's console: its own tables, no list rights asked.
    asked.clear();
    const QString no = "Bu tablolarla bu islemler yapilamaz";
    // For FOLYOISL the designer's answer depends on the statement: reading passes, while DELETE
    // and UPDATE are refused. STOK may be deleted from, yet naming the USERCODE column in a query
    // on it is refused.
    const QList<QPair<QString, QString>> designer{
        {"SELECT USERCODE FROM STOK", no},   {"select * from ptarih", no},      {"SELECT * FROM CONFIG", no},
        {"DELETE FROM FOLYOISL", no},        {"UPDATE FOLYOISL SET X=1", no},   {"SELECT * FROM FOLYOISL", ""},
        {"SELECT KODU, ADI FROM STOK", ""},  {"DELETE FROM STOK", ""},          {"SELECT * FROM GYR_OZET", ""},
    };
    for (const auto& [sql, refusal] : designer)
        EXPECT_EQ(ReportSourceRefusal(sql, hasRight, TReportSqlUse::Designer), refusal) << sql.toStdString();
    // rights is still true here, so the answers alone could not reveal a question; the empty list
    // does.
    EXPECT_TRUE(asked.isEmpty());
}

// The ^ before a name marks the group field. The old mark goes even when the new field is not in
// the template, so YOK leaves no group at all.
TEST(FilitreSqlTest, GroupingMovesTheMarkAndLeadsTheOrder)
{
    EXPECT_EQ(MoveGroupMark("{ [KODU  ] [GRUP  ]}", "GRUP"), "{ [KODU  ] [^GRUP  ]}");
    EXPECT_EQ(MoveGroupMark("{ [^KODU  ] [GRUP  ]}", "GRUP"), "{ [KODU  ] [^GRUP  ]}");
    EXPECT_EQ(MoveGroupMark("{ [^KODU  ] [GRUP  ]}", "YOK"), "{ [KODU  ] [GRUP  ]}");
    EXPECT_EQ(OrderWithGroupFirst("", "GRUP"), "GRUP");
    EXPECT_EQ(OrderWithGroupFirst("KODU DESC", "GRUP"), "GRUP,KODU DESC");
    // A group field that is already in the ordering keeps its place, even when it is not first.
    EXPECT_EQ(OrderWithGroupFirst("KODU,GRUP", "GRUP"), "KODU,GRUP");
}

// The search must go on behind the inserted text. Otherwise the WHERE of the inserted subquery
// would be found in turn and receive the condition again, without end.
TEST(FilitreSqlTest, InsertAfterEveryWhereDoesNotSearchItsOwnText)
{
    EXPECT_EQ(InsertAfterEveryWhere("SELECT * FROM T WHERE A=1", "X IN (SELECT 1 FROM U WHERE B=2)"),
              "SELECT * FROM T WHERE X IN (SELECT 1 FROM U WHERE B=2) AND A=1");
    EXPECT_EQ(InsertAfterEveryWhere("SELECT * FROM T WHERE", "X=1"), "SELECT * FROM T WHEREX=1 AND ");
    EXPECT_EQ(InsertAfterEveryWhere("SELECT 1", "X=1"), "SELECT 1");
}
