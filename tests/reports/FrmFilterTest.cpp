// The criteria panel: its WHERE text as golden texts for both engines, the values and
// free conditions it refuses, and the panel itself over a report on the embedded
// engine (fields, presets, editors, default values, copying, value browsing).
#include "DDSet.h"
#include "FrmFilter.h"
#include "RecordingMessageSink.h"
#include "ReportSqlHelper.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// A row with no upper value keeps v2 as an invalid QVariant, which is how a case says "one value,
// no range". The operator joins this row to the text before it, so on the first row it never shows
// in the golden texts.
TPanelCriteriaRow row(const QString& field, TFieldType type, const QVariant& v1, const QVariant& v2 = QVariant(),
                 const QString& op = "AND")
{
    TPanelCriteriaRow r;
    r.field = field;
    r.type = type;
    r.value1 = v1;
    r.value2 = v2;
    r.op = op;
    return r;
}

// Gives the free condition a field it may name; the type goes with it because the grammar is
// handed typed fields, not bare names.
TFilterField field(const QString& name, TFieldType type)
{
    TFilterField f;
    f.name = name;
    f.type = type;
    return f;
}

// Sets a locale for the scope of a test.
struct LocaleScope {
    // The member is set before the body runs, so it holds the default locale that was in force
    // until then. The destructor puts it back even when a test leaves its block early, which keeps
    // later tests independent of this one.
    explicit LocaleScope(const QLocale& l) : old(QLocale()) { QLocale::setDefault(l); }
    ~LocaleScope() { QLocale::setDefault(old); }
    QLocale old;
};

} // namespace

// The comparison is exact, down to the two leading spaces and the missing blank before AND and OR.
// When no row, free condition or hotel contributes, the result is an empty string and not an empty
// "( 1=1 )".
TEST(CriteriaWhere, GoldenTexts)
{
    using T = TFieldType;
    // The last day of a month is used on purpose: the exclusive upper bound for date-time fields
    // has to roll over to 20200201, not to a 32nd day.
    const QDate jan1(2020, 1, 1), jan31(2020, 1, 31);
    struct Case {
        const char* name;
        TPanelCriteriaInput in;
        QString where;
    };
    // Rows are written for SQL Server unless a case asks for the embedded engine, whose date texts
    // have dashes and a time part.
    auto input = [](QList<TPanelCriteriaRow> rows, SqlDialect d = SqlDialect::SqlServer) {
        TPanelCriteriaInput in;
        in.rows = rows;
        in.dialect = d;
        return in;
    };
    // Works on its own copy of the input, so it can be wrapped around input() inside the table.
    // With raw set, the condition is expected back letter for letter; otherwise it comes back
    // parsed, with bracketed names and N'' texts.
    auto withFree = [](TPanelCriteriaInput in, const QString& free, QList<TFilterField> fields, bool raw = false) {
        in.freeCondition = free;
        in.fields = fields;
        in.rawFreeCondition = raw;
        return in;
    };
    auto withHotels = [](TPanelCriteriaInput in, const QString& hotels) {
        in.hotels = hotels;
        return in;
    };
    // The first row is joined with " and ", later rows with their own operator, and the position
    // in the list decides, not what was written before: with an empty first row the second one
    // still gives " 1=1 AND (". A date-time day becomes a half-open range, so 31.01.2020 gives >=
    // '20200131' and < '20200201', while a plain date field keeps between or =. A row is left out
    // when its field or first value is empty, even if a second value is set. Hotel names are
    // trimmed and lose empty entries, so "A,B," gives IN('A','B').
    const QList<Case> cases{
        {"text and number range",
         input({row("ADI", T::ftString, "Ah%"), row("TUTAR", T::ftFloat, "100", "200")}),
         "  ( 1=1  and ([ADI] like 'Ah%')AND ([TUTAR] between 100 and 200) )"},
        {"nothing set", input({row("ADI", T::ftString, QVariant()), row(QString(), T::ftString, "x")}), ""},
        {"only a second value", input({row("ADI", T::ftString, "", "Z")}), ""},
        {"apostrophe", input({row("ADI", T::ftWideString, "O'Neil")}), "  ( 1=1  and ([ADI] like 'O''Neil') )"},
        {"text range", input({row("KODU", T::ftString, "A", "M")}), "  ( 1=1  and ([KODU] between 'A' and 'M') )"},
        {"or between rows",
         input({row("N", T::ftInteger, 1), row("N", T::ftSmallint, 5, QVariant(), "OR")}),
         "  ( 1=1  and ([N] = 1)OR ([N] = 5) )"},
        {"first row empty", input({row(QString(), T::ftString, ""), row("N", T::ftLargeint, "12345678901")}),
         "  ( 1=1 AND ([N] = 12345678901) )"},
        {"decimal and Boolean", input({row("ORAN", T::ftBCD, "0,25"), row("AKTIF", T::ftBoolean, true)}),
         "  ( 1=1  and ([ORAN] = 0.25)AND ([AKTIF] = 1) )"},
        {"Boolean as text", input({row("AKTIF", T::ftBoolean, "Hayır")}), "  ( 1=1  and ([AKTIF] = 0) )"},
        {"blob has no condition", input({row("RESIM", T::ftBlob, "x")}), ""},
        {"name with blank and bracket", input({row("CARI ]ADI", T::ftString, "A")}),
         "  ( 1=1  and ([CARI ]]ADI] like 'A') )"},
        {"date-time range to the end of the last day",
         input({row("TARIH", T::ftDateTime, jan1, jan31)}),
         "  ( 1=1  and ([TARIH] >= '20200101' and [TARIH] < '20200201') )"},
        {"date-time range, embedded", input({row("TARIH", T::ftDateTime, "01.01.2020", "31.01.2020")}, SqlDialect::Sqlite),
         "  ( 1=1  and ([TARIH] >= '2020-01-01 00:00:00' and [TARIH] < '2020-02-01 00:00:00') )"},
        {"one date-time day", input({row("TARIH", T::ftDateTime, jan31)}),
         "  ( 1=1  and ([TARIH] >= '20200131' and [TARIH] < '20200201') )"},
        {"date field range", input({row("GUN", T::ftDate, jan1, jan31)}),
         "  ( 1=1  and ([GUN] between '20200101' and '20200131') )"},
        {"date field day, embedded", input({row("GUN", T::ftDate, jan31)}, SqlDialect::Sqlite),
         "  ( 1=1  and ([GUN] = '2020-01-31 00:00:00') )"},
        {"free condition only", withFree(input({}), "X>0", {field("X", T::ftInteger)}), "  ( 1=1  AND  (([X] > 0)) )"},
        {"free condition after rows",
         withFree(input({row("ADI", T::ftString, "A%")}), "x = 1 or ADI like 'B%'",
                  {field("X", T::ftInteger), field("ADI", T::ftString)}),
         "  ( 1=1  and ([ADI] like 'A%') AND (([X] = 1) OR ([ADI] LIKE N'B%')) )"},
        {"raw free condition with the design right",
         withFree(input({}), "X>0 OR dbo.F(X)=1", {field("X", T::ftInteger)}, true), "  ( 1=1  AND  (X>0 OR dbo.F(X)=1) )"},
        {"hotels", withHotels(input({}), "A,B,"), "  ( 1=1  AND ( OTEL IN('A','B') ) )"},
        {"hotels without the last comma keep their last letter", withHotels(input({}), " A , Bodrum"),
         "  ( 1=1  AND ( OTEL IN('A','Bodrum') ) )"},
        {"hotel with apostrophe", withHotels(input({row("N", T::ftInteger, 2)}), "O'Tel,"),
         "  ( 1=1  and ([N] = 2) AND ( OTEL IN('O''Tel') ) )"},
    };
    // The case name is printed on a mismatch, because the two SQL texts alone do not tell which
    // rule failed.
    for (const Case& c : cases)
        EXPECT_EQ(CriteriaWhere(c.in), c.where) << c.name;
}

// Comma and point are both taken as the decimal sign under both locales, and the SQL text carries
// a point each time. Under US English "1,5" must give 1.5 and not 15, although the comma groups
// thousands there.
TEST(CriteriaWhere, NumbersFollowTheLocale)
{
    const TPanelCriteriaRow comma = row("TUTAR", TFieldType::ftCurrency, "1,5");
    const TPanelCriteriaRow point = row("TUTAR", TFieldType::ftCurrency, "1.5");
    {
        // Each locale has its own block, so the first one is undone before the second is set.
        LocaleScope tr(QLocale(QLocale::Turkish, QLocale::Turkey));
        EXPECT_EQ(CriteriaCondition(comma, SqlDialect::SqlServer), "[TUTAR] = 1.5");
        EXPECT_EQ(CriteriaCondition(point, SqlDialect::SqlServer), "[TUTAR] = 1.5");
        // The sign has to survive the conversion, and the number is written the same way for the
        // embedded engine.
        EXPECT_EQ(CriteriaCondition(row("T", TFieldType::ftFloat, "-0,75"), SqlDialect::Sqlite), "[T] = -0.75");
    }
    {
        LocaleScope en(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(CriteriaCondition(point, SqlDialect::SqlServer), "[TUTAR] = 1.5");
        EXPECT_EQ(CriteriaCondition(comma, SqlDialect::SqlServer), "[TUTAR] = 1.5");
    }
}

// Refusal means an EPanelCriteriaError and no text at all. Row errors are recognised by row number
// and field name, errors in the free condition by the character position.
TEST(CriteriaWhere, RefusedValuesAndConditions)
{
    using T = TFieldType;
    // Each value breaks one rule: trailing text after a number, a grouping mark, a bad second
    // value behind a good first one, a day that is not in the calendar, a word that is neither yes
    // nor no.
    const QList<QPair<const char*, TPanelCriteriaRow>> values{
        {"injection in a number", row("TUTAR", T::ftFloat, "1) OR (1=1")},
        {"number with words", row("N", T::ftInteger, "12 abc")},
        {"grouped number", row("N", T::ftInteger, "1.234,5")},
        {"second value", row("N", T::ftInteger, "1", "2;")},
        {"no date", row("TARIH", T::ftDateTime, "31.02.2020")},
        {"no Boolean", row("AKTIF", T::ftBoolean, "belki")},
    };
    for (const auto& [name, r] : values) {
        TPanelCriteriaInput in;
        // A valid row goes first, so the bad one is the second and the message must count from
        // one: "2. satır: TARIH" for the impossible date.
        in.rows = {row("N", T::ftInteger, 1), r};
        try {
            // Reaching the next line means nothing was thrown, which is the failure here. An
            // exception of another type is not caught and fails the test as well.
            CriteriaWhere(in);
            ADD_FAILURE() << name << " was accepted";
        } catch (const EPanelCriteriaError& e) {
            EXPECT_TRUE(e.message().startsWith("2. satır: " + r.field)) << e.message().toStdString();
        }
    }

    // NOPE is missing from this list, and that alone makes "NOPE = 1" fail at its first character.
    const QList<TFilterField> fields{field("X", T::ftInteger), field("ADI", T::ftString)};
    // Positions count from 1 and point at the first character that cannot be accepted. In "X > 0;
    // DROP TABLE T" the zero is character 5, so the semicolon is 6; in "X IN (SELECT X FROM T)"
    // the bracket is 6 and SELECT starts at 7.
    const QList<QPair<const char*, int>> conditions{
        {"X > 0; DROP TABLE T", 6},
        {"X IN (SELECT X FROM T)", 7},
        {"X > 0 -- yorum", 7},
        {"NOPE = 1", 1},
        {"X > 0) OR (1=1", 6},
        {"ADI = 'a' /* */", 11},
        {"EXEC('x')", 1},
    };
    for (const auto& [text, position] : conditions) {
        TPanelCriteriaInput in;
        in.freeCondition = text;
        in.fields = fields;
        try {
            CriteriaWhere(in);
            ADD_FAILURE() << text << " was accepted";
        } catch (const EPanelCriteriaError& e) {
            EXPECT_EQ(e.position(), position) << text;
            // The position has to be in the text too, since the message is what the user gets to
            // see.
            EXPECT_TRUE(e.message().contains(QString::number(position))) << e.message().toStdString();
        }
    }
}

// Each test gets a fresh database with four sales, a grid design and a report pointing at both.
// The panel is made inside the test, after the test has changed the design or the SQL, because
// PrepareFilter reads them.
class FrmFilterRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.table("SATIS",
                 {Col("ID", TColumnDef::Integer), Col("ADI", TColumnDef::String, 40), Col("TUTAR", TColumnDef::Float),
                  Col("ADET", TColumnDef::Integer), Col("TARIH", TColumnDef::DateTime), Col("AKTIF", TColumnDef::Bit)},
                 {"ID"});
        // The dates sit on the edges of January: sale 2 is at 23:30 on the last day and must be
        // found by a range ending on the 31st, sale 3 is at midnight of 1 February and must not.
        // "O'Neil" brings an apostrophe into the data.
        const QList<QVariantList> rows{{1, "Ali", 150.0, 3, "2020-01-01 10:00:00", 1},
                                       {2, "O'Neil", 100.0, 5, "2020-01-31 23:30:00", 0},
                                       {3, "Ahmet", 250.0, 1, "2020-02-01 00:00:00", 1},
                                       {4, "Ayşe", 199.5, 2, "2020-01-15 00:00:00", 0}};
        for (const QVariantList& r : rows)
            db.exec("INSERT INTO SATIS (ID, ADI, TUTAR, ADET, TARIH, AKTIF) VALUES (?, ?, ?, ?, ?, ?)", r);
        // The design is an INI text in UTF-8 with a byte order mark, one section per field.
        // Sections with Tag=1 are the ones preset in the panel. ADET has no Tag and a default that
        // cannot be evaluated, and ID has no section at all; the tests below lean on both.
        design.GridDesign = QByteArray("\xEF\xBB\xBF") +
                            "[ADI]\r\nIndex=0\r\nCaption=Adı\r\nTag=1\r\n\r\n"
                            "[TUTAR]\r\nIndex=1\r\nCaption=Tutar\r\nTag=1\r\nProperties=TcxCurrencyEditProperties\r\n\r\n"
                            "[ADET]\r\nIndex=2\r\nDefaultValue1=OlmayanIslev(1)\r\n\r\n"
                            "[TARIH]\r\nIndex=3\r\nCaption=Tarih\r\nTag=1\r\nDefaultValue1=Date-1\r\nDefaultValue2=Date\r\n\r\n"
                            "[AKTIF]\r\nIndex=4\r\nCaption=Aktif\r\nTag=1\r\nProperties=TcxCheckBoxProperties\r\n\r\n";
        report.Caption = "Satışlar";
        report.Sql = "SELECT ID, ADI, TUTAR, ADET, TARIH, AKTIF FROM SATIS";
        // The report holds plain pointers to fixture members. They are declared before it, so they
        // outlive it.
        report.Connection = &db.company();
        report.Design = &design;
    }
    // Runs the report with the given WHERE text, so a test checks which sales are found and not
    // just how the text looks.
    QList<int> ids(const QString& where)
    {
        const TQueryResult r = db.company().OpenQuery(WrapWhere(report.Sql, where));
        QList<int> out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.value(i, "ID").toInt();
        // The report SQL has no ORDER BY, so the ids are sorted to make the comparison independent
        // of the order the engine returns.
        std::sort(out.begin(), out.end());
        return out;
    }
    // sendEvent delivers the event before it returns, so the editor can be read right after the
    // call and the event may live on the stack.
    void key(QWidget* w, int k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    }
    TTestDatabase db;
    TZnqGridDesign design;
    TZnqCriteriaReport report;
    // No box may wait for a person; each test says which messages it expects.
    TRecordingMessageSink sink;
};

TEST_F(FrmFilterRun, PreparesFieldsPresetsAndEditors)
{
    TfrmFilter frame;
    frame.PrepareFilter(report);
    EXPECT_EQ(frame.lblReportTitle->text(), "Satışlar");
    // Captions follow the order of the SELECT list. ID has no section and ADET has no Caption, so
    // both fall back to the field name.
    EXPECT_EQ(frame.FieldCaptions(), (QStringList{"ID", "Adı", "Tutar", "ADET", "Tarih", "Aktif"}));
    using K = TfrmFilter::EditorKind;
    // Tutar and Aktif get their editors from the Properties entry of their sections. Tarih has
    // none, so its date editor comes from the field type.
    const QList<QPair<QString, K>> presets{{"Adı", K::Text}, {"Tutar", K::Currency}, {"Tarih", K::Date}, {"Aktif", K::Check}};
    for (int r = 0; r < presets.size(); ++r) {
        EXPECT_EQ(frame.TableCB[r]->currentText(), presets[r].first) << r;
        EXPECT_EQ(frame.EditorKindOf(r), presets[r].second) << r;
        // The editor for the second value must be there as well, even for the check box.
        ASSERT_NE(frame.Editor(r, true), nullptr);
    }
    EXPECT_EQ(frame.TableCB[4]->currentText(), "");
    // A row without a field has no editor, so callers have to expect a null pointer here.
    EXPECT_EQ(frame.Editor(4, false), nullptr);
    // The defaults of the date row: yesterday to today.
    EXPECT_EQ(frame.EditorValue(2, false), QVariant(QDate::currentDate().addDays(-1)));
    // The design texts Date-1 and Date are evaluated when the row is filled, not kept as text.
    EXPECT_EQ(frame.EditorValue(2, true), QVariant(QDate::currentDate()));
    EXPECT_FALSE(frame.EditorValue(3, false).isValid()) << "a check box starts without a value";
    // The broken default of ADET has caused no message so far, because that field is not preset
    // and its row has not been chosen.
    EXPECT_EQ(sink.count(), 0) << sink.lastText().toStdString();

    // A column without edit properties on an integer field gets a spin box; its default
    // that does not run is shown and leaves the editor empty.
    frame.SetRowField(4, "ADET");
    EXPECT_EQ(frame.EditorKindOf(4), K::Spin);
    ASSERT_EQ(sink.count(), 1);
    EXPECT_FALSE(frame.EditorValue(4, false).isValid());
    // ID is an integer like ADET, yet it gets a text editor: the spin box needs a column in the
    // design.
    frame.SetRowField(5, "ID");
    EXPECT_EQ(frame.EditorKindOf(5), K::Text) << "a field without a column";
}

// Conditions are added step by step on one panel, and after each step the sales found are
// compared, so a wrong condition shows up as a wrong id.
TEST_F(FrmFilterRun, WhereTextNarrowsTheReport)
{
    TfrmFilter frame;
    frame.PrepareFilter(report);
    // Replaces the preset of yesterday to today, which would match none of the sales from 2020.
    frame.SetEditorValue(2, false, QDate(2020, 1, 1));
    frame.SetEditorValue(2, true, QDate(2020, 1, 31));
    // Rows 0 and 1 are still empty, so the date row, being the third, is joined with "AND" and not
    // with the " and " of a first row.
    EXPECT_EQ(frame.GetWhere(), "  ( 1=1 AND ([TARIH] >= '2020-01-01 00:00:00' and [TARIH] < '2020-02-01 00:00:00') )");
    EXPECT_EQ(ids(frame.GetWhere()), (QList<int>{1, 2, 4})) << "the evening of the last day is in";

    frame.SetEditorValue(0, false, "A%");
    frame.SetEditorValue(1, false, 100.0);
    frame.SetEditorValue(1, true, 200.0);
    // The overload that takes the panel must build the same statement as the one that takes its
    // text.
    EXPECT_EQ(WrapWhere(report.Sql, frame), WrapWhere(report.Sql, frame.GetWhere()));
    // "A%" drops O'Neil. Ahmet is outside both January and the range 100 to 200, which leaves
    // 150.0 and 199.5.
    EXPECT_EQ(ids(frame.GetWhere()), (QList<int>{1, 4}));
    // Unchecked is a value of its own, different from the untouched state: it adds AKTIF = 0, and
    // of Ali and Ayşe only Ayşe has 0.
    static_cast<QCheckBox*>(frame.Editor(3, false))->setCheckState(Qt::Unchecked);
    EXPECT_EQ(ids(frame.GetWhere()), (QList<int>{4}));

    // A typed number that is no number refuses the whole text.
    frame.SetRowField(5, "ID");
    // Types straight into the line edit, as a user would, so the text reaches GetWhere without
    // passing through SetEditorValue.
    static_cast<QLineEdit*>(frame.Editor(5, false))->setText("1) OR (1=1");
    EXPECT_THROW(frame.GetWhere(), EPanelCriteriaError);
    static_cast<QLineEdit*>(frame.Editor(5, false))->setText("4");
    EXPECT_EQ(ids(frame.GetWhere()), (QList<int>{4}));

    // The free condition: the grammar for everyone, raw SQL only with the design right.
    for (int r = 0; r < TfrmFilter::RowCount; ++r)
        frame.SetRowField(r, "");
    // Sale 1 has exactly 150 and is not above it; sales 3 and 4 are, and sale 2 comes in by name.
    // The doubled apostrophe stands for one.
    frame.txtEkKosul->setText("TUTAR > 150 or ADI = 'O''Neil'");
    EXPECT_EQ(ids(frame.GetWhere()), (QList<int>{2, 3, 4}));
    frame.txtEkKosul->setText("TUTAR > 150; DELETE FROM SATIS");
    EXPECT_THROW(frame.GetWhere(), EPanelCriteriaError);
    // Harmless SQL, but a function call is outside the grammar, so it is refused until the design
    // right is given.
    frame.txtEkKosul->setText("abs(TUTAR - 150) < 1");
    EXPECT_THROW(frame.GetWhere(), EPanelCriteriaError);
    // The same text now goes through as raw SQL. Only sale 1 lies within 1 of 150; the next
    // nearest, 199.5, is 49.5 away.
    frame.SetDesignRight(true);
    EXPECT_EQ(ids(frame.GetWhere()), (QList<int>{1}));
}

TEST_F(FrmFilterRun, LookupRowsOfferTheirKeys)
{
    // Has to be appended before PrepareFilter. The box shows ADI and yields ID, both read from
    // SATIS, so a choice by name ends up as a condition on the key.
    design.GridDesign += "[ID]\r\nCaption=Satış\r\nAlternateCaption=SATIS\r\nProperties=TcxLookupComboBoxProperties\r\n"
                         "Properties.KeyFieldNames=ID\r\nProperties.ListFieldNames=ADI\r\n\r\n";
    TfrmFilter frame;
    frame.PrepareFilter(report);
    frame.SetRowField(4, "Satış");
    // An assertion and not an expectation, because the cast below is only valid for a lookup
    // editor.
    ASSERT_EQ(frame.EditorKindOf(4), TfrmFilter::EditorKind::Lookup);
    auto* combo = static_cast<QComboBox*>(frame.Editor(4, false));
    QStringList shown;
    // Starts at 1 because entry 0 is not one of the four records.
    for (int i = 1; i < combo->count(); ++i)
        shown << combo->itemText(i);
    EXPECT_EQ(shown, (QStringList{"Ali", "O'Neil", "Ahmet", "Ayşe"}));
    combo->setCurrentIndex(combo->findText("Ayşe"));
    EXPECT_EQ(frame.EditorValue(4, false), QVariant(4));
    // The date row would otherwise add its default range and hide the single condition checked
    // next.
    for (int r = 0; r < 4; ++r)
        frame.SetRowField(r, "");
    // The key is written as a number without quotes, although the user picked a name.
    EXPECT_EQ(frame.GetWhere(), "  ( 1=1 AND ([ID] = 4) )");
    EXPECT_EQ(sink.count(), 0) << sink.lastText().toStdString();
}

TEST_F(FrmFilterRun, FailingSqlLeavesNoFields)
{
    {
        // An SQL that cannot stand inside a derived table still gives its fields.
        report.Sql = "SELECT ID, ADI FROM SATIS;";
        TfrmFilter frame;
        frame.PrepareFilter(report);
        // The trailing semicolon would break the statement inside brackets. The design still
        // supplies the caption Adı for the two fields found.
        EXPECT_EQ(frame.FieldCaptions(), (QStringList{"ID", "Adı"}));
        EXPECT_EQ(sink.count(), 0) << sink.lastText().toStdString();
    }
    report.Sql = "SELECT OLMAYAN FROM SATIS";
    TfrmFilter frame;
    frame.PrepareFilter(report);
    // The three kinds are added up so that the test asks for exactly one notice without fixing its
    // severity. The block above left the sink empty.
    EXPECT_EQ(sink.count(TMsgKind::Information) + sink.count(TMsgKind::Warning) + sink.count(TMsgKind::Error), 1);
    EXPECT_TRUE(frame.FieldCaptions().isEmpty());
    EXPECT_EQ(frame.Editor(0, false), nullptr);
    // With no fields there are no conditions, not even from the date defaults of the design.
    EXPECT_EQ(frame.GetWhere(), "");
}

// A report whose SQL changes data (fetched from the central store, say) is refused by the
// criteria preparation: neither the wrapped text nor the text as it stands runs.
TEST_F(FrmFilterRun, DataChangingReportSqlNeverRuns)
{
    // The texts cover a plain DELETE, a DELETE behind a harmless SELECT with and without a
    // semicolon, and an UPDATE. Looking at the first word or for a semicolon would not catch them
    // all.
    for (const char* sql : {"DELETE FROM SATIS", "SELECT * FROM SATIS; DELETE FROM SATIS",
                            "SELECT 1 AS A DELETE FROM SATIS", "UPDATE SATIS SET ADI = 'x'"}) {
        SCOPED_TRACE(sql);
        report.Sql = sql;
        TfrmFilter frame;
        frame.PrepareFilter(report);
        EXPECT_TRUE(frame.FieldCaptions().isEmpty());
        EXPECT_TRUE(sink.lastText().contains("çalıştırılmadı")) << sink.lastText().toStdString();
        EXPECT_EQ(db.company().OpenQuery("SELECT COUNT(*) FROM SATIS").value(0, 0).toInt(), 4);
        // An UPDATE leaves the row count at 4, so the changed name has to be looked for
        // separately.
        EXPECT_EQ(db.company().OpenQuery("SELECT COUNT(*) FROM SATIS WHERE ADI = 'x'").value(0, 0).toInt(), 0);
    }
}

TEST_F(FrmFilterRun, OnlySevenColumnsArePreset)
{
    QByteArray layout = "\xEF\xBB\xBF";
    QStringList columns;
    // Nine columns are marked for presetting, more than the panel has rows, all taken from the one
    // field ID.
    for (int i = 1; i <= 9; ++i) {
        columns << QString("C%1").arg(i);
        layout += QString("[C%1]\r\nCaption=Kolon %1\r\nTag=1\r\n\r\n").arg(i).toUtf8();
    }
    design.GridDesign = layout;
    report.Sql = "SELECT ID AS " + columns.join(", ID AS ") + " FROM SATIS";
    TfrmFilter frame;
    frame.PrepareFilter(report);
    // Row r must show column r + 1, so the first columns of the design win and the rest get no
    // row.
    for (int r = 0; r < TfrmFilter::RowCount; ++r)
        EXPECT_EQ(frame.TableCB[r]->currentText(), QString("Kolon %1").arg(r + 1));
}

// Fields, values, free condition and hotels go over to the other panel; the operators between rows
// do not.
TEST_F(FrmFilterRun, SettingsCopyBetweenPanels)
{
    TfrmFilter master;
    master.PrepareFilter(report);
    master.SetRowField(4, "ID");
    master.SetEditorValue(4, false, "3");
    master.SetEditorValue(0, false, "A%");
    master.SetEditorValue(1, false, 12.5);
    master.txtEkKosul->setText("ADET > 1");
    master.txtOtelAdi->setText("Bodrum,");
    // One click turns the operator of the second row from AND to OR, giving the two panels
    // something to differ in.
    master.butOp[1]->click();
    ASSERT_EQ(master.butOp[1]->text(), "OR");

    TfrmFilter copy;
    copy.PrepareFilter(report);
    copy.AssingSettings(master);
    EXPECT_EQ(copy.Settings(), master.Settings());
    EXPECT_EQ(copy.EditorValue(2, false), QVariant(QDate::currentDate().addDays(-1)));
    EXPECT_EQ(copy.butOp[1]->text(), "AND") << "operators are not copied";
    // The TUTAR row is the only one joined with OR, so exchanging that one operator must make both
    // texts equal.
    EXPECT_EQ(copy.GetWhere(), master.GetWhere().replace(")OR (", ")AND ("));

    // The copy button of a row.
    master.BtnCopy[1]->click();
    // The button puts the first value of its row into the second editor.
    EXPECT_EQ(master.EditorValue(1, true), QVariant(12.5));
}

TEST_F(FrmFilterRun, UpAndDownWalkThroughValuesAndDays)
{
    TfrmFilter frame;
    frame.PrepareFilter(report);
    QWidget* text = frame.Editor(0, false);
    auto* line = static_cast<QLineEdit*>(text);
    QStringList seen;
    // Down on an empty editor starts with the first record and then follows the records, not the
    // alphabet.
    for (int i = 0; i < 3; ++i) {
        key(text, Qt::Key_Down);
        seen << line->text();
    }
    EXPECT_EQ(seen, (QStringList{"Ali", "O'Neil", "Ahmet"}));
    // Up after "Ahmet" leads to "Ayşe", the value of the fourth record, and not back to "O'Neil".
    key(text, Qt::Key_Up);
    EXPECT_EQ(line->text(), "Ayşe");

    auto* date = static_cast<QDateEdit*>(frame.Editor(2, true));
    // 2020 is a leap year: two steps up from 28 February pass the 29th and reach 1 March, and one
    // step down returns to the 29th.
    date->setDate(QDate(2020, 2, 28));
    key(date, Qt::Key_Up);
    key(date, Qt::Key_Up);
    EXPECT_EQ(date->date(), QDate(2020, 3, 1));
    key(date, Qt::Key_Down);
    EXPECT_EQ(date->date(), QDate(2020, 2, 29));
}
