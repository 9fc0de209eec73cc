// Report SQL and grid layouts: the ORDER BY of sorted columns, the wrappers, readable
// names, the GRIDDESIGN text written and read back, lookups through the read-only
// guard and the column sync, on the embedded engine where a statement runs.
#include "DDSet.h"
#include "RecordingMessageSink.h"
#include "ReportSqlHelper.h"
#include "TestDatabase.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// Adds a column with its sorting: order 1 sorts ascending, 2 descending, and index gives its rank
// in the clause. The reference points into the view's own list, so it should not be kept across a
// further AddColumn.
TZnqGridColumn& addSorted(TZnqGridView& view, const QString& field, int order, int index)
{
    TZnqGridColumn& c = view.AddColumn(field);
    c.SortOrder = order;
    c.SortIndex = index;
    return c;
}

} // namespace

TEST(ReportSqlHelper, OrderByFollowsTheSortIndexAsANumber)
{
    TZnqGridView two;
    // KODU has no sort order and must not appear in the clause.
    two.AddColumn("KODU");
    // Added before NAME but ranked after it, so the order of the columns in the view cannot give
    // the expected text.
    addSorted(two, "TOTAL", 2, 1);
    addSorted(two, "NAME", 1, 0);
    EXPECT_EQ(GetOrderByClause(two), "[NAME],[TOTAL] DESC ");

    // Twelve sorted columns placed in the view out of order: index 10 and 11 come last.
    TZnqGridView twelve;
    QList<int> indexes;
    for (int i = 0; i < 12; ++i)
        indexes << i;
    // Reversed, the list runs from 11 to 0; exchanging places 0 and 7 then swaps 11 and 4. The
    // columns are thus added as 4, 10, 9, 8, 7, 6, 5, 11, 3, 2, 1, 0, which is neither ascending
    // nor descending.
    std::reverse(indexes.begin(), indexes.end());
    std::swap(indexes[0], indexes[7]);
    for (int i : indexes)
        addSorted(twelve, QString("F%1").arg(i), i % 3 == 0 ? 2 : 1, i);
    // Compared as text, 10 and 11 would come between 1 and 2. Multiples of three were given order
    // 2 and therefore carry DESC.
    EXPECT_EQ(GetOrderByClause(twelve),
              "[F0] DESC ,[F1],[F2],[F3] DESC ,[F4],[F5],[F6] DESC ,[F7],[F8],[F9] DESC ,[F10],[F11]");

    // Names with blanks or brackets stay one identifier.
    TZnqGridView odd;
    addSorted(odd, "MUSTERI ADI", 1, 0);
    // A closing bracket inside a bracketed name is doubled, as SQL Server requires, otherwise the
    // name would end after A.
    addSorted(odd, "A]B", 2, 1);
    EXPECT_EQ(GetOrderByClause(odd), "[MUSTERI ADI],[A]]B] DESC ");

    TZnqGridView none;
    none.AddColumn("KODU");
    // Without sorted columns the clause is empty, and an empty clause or condition makes the
    // wrappers return the statement untouched.
    EXPECT_EQ(GetOrderByClause(none), "");
    EXPECT_EQ(WrapOrderBy("SELECT * FROM CARI", GetOrderByClause(none)), "SELECT * FROM CARI");
    // The statement becomes a derived table, so sorting works on its result columns whatever it
    // contains. SQL Server refuses an ORDER BY inside a further derived table unless TOP is
    // present, hence TOP 100 PERCENT.
    EXPECT_EQ(WrapOrderBy("SELECT * FROM CARI", "[NAME]"), "SELECT TOP 100 PERCENT * FROM (SELECT * FROM CARI) T ORDER BY [NAME]");
    EXPECT_EQ(WrapWhere("SELECT * FROM CARI", QString()), "SELECT * FROM CARI");
    // The condition is taken over as it stands, with its leading blanks, and one blank is added at
    // the end.
    EXPECT_EQ(WrapWhere("SELECT * FROM CARI", "  ( 1=1  and ([ADI] like 'A%') )"),
              "SELECT TOP 100 PERCENT * FROM (SELECT * FROM CARI) T WHERE   ( 1=1  and ([ADI] like 'A%') ) ");
}

TEST(ReportSqlHelper, ReadableNames)
{
    // Underscores become blanks and each word keeps a capital first letter with the rest in lower
    // case. A leading underscore leaves a leading blank, digits stay in place, and the dotted İ is
    // kept.
    const QPair<QString, QString> cases[] = {
        {"MUSTERI_ADI", "Musteri Adi"}, {"adi", "Adi"},          {"CARI KODU", "Cari Kodu"},
        {"_X", " X"},                   {"TUTAR2_TL", "Tutar2 Tl"}, {"İL_ADI", "İl Adi"},
        {"", ""},
    };
    for (const auto& [raw, readable] : cases)
        EXPECT_EQ(PrettifyName(raw), readable) << raw.toStdString();

    TZnqGridView view;
    view.AddColumn("MUSTERI_ADI");
    view.AddColumn("TUTAR").Caption = "Tutar (TL)";
    // A caption set by hand stays; the column without one gets the readable form of its field
    // name.
    PrettifyColumnCaptions(view);
    EXPECT_EQ(view.Columns[0].Caption, "Musteri Adi");
    EXPECT_EQ(view.Columns[1].Caption, "Tutar (TL)");
}

// Saves a view, loads the text into a second view, compares the two field by field, and saves
// again to see that nothing drifts.
TEST(ReportSqlHelper, LayoutRoundTrip)
{
    TZnqGridView view;
    view.setObjectName("cxView");
    // Each column is filled before the next is added (the list may move its items).
    auto add = [&](const char* field, auto fill) {
        fill(view.AddColumn(field));
        // The column's own name is returned as a copy, because summary items and default values
        // refer to columns by that name and not by the field.
        return view.Columns.last().Name;
    };
    // Ranked second in the sorting although it is the first column; TUTAR below has index 0. A
    // reader that derived the rank from the position would be caught.
    const QString ad = add("ADI", [](TZnqGridColumn& c) {
        c.Caption = "Müşteri Adı";
        c.Width = 180;
        c.SortOrder = 1;
        c.SortIndex = 1;
        c.Tag = 1;
        c.Properties = TextEditProperties;
        c.DisplayFormat = "@";
        c.Alignment = 0;
    });
    // Grouped, hidden and a lookup at once, to carry the keys that the plain columns leave at
    // their defaults.
    add("GRUP", [](TZnqGridColumn& c) {
        c.GroupIndex = 0;
        c.Visible = false;
        c.Properties = LookupComboBoxProperties;
        c.HeaderHint = "GRUPLAR";
        c.KeyFieldNames = "KODU";
        c.ListFieldNames = "ADI";
    });
    const QString tut = add("TUTAR", [](TZnqGridColumn& c) {
        c.Properties = CurrencyEditProperties;
        c.DisplayFormat = "#,##0.00";
        c.Alignment = 1;
        c.SortOrder = 2;
        c.SortIndex = 0;
    });
    const QString tar = add("TARIH", [](TZnqGridColumn& c) {
        c.Properties = DateEditProperties;
        c.DateKind = 1;
        c.Alignment = 2;
    });
    add("AKTIF", [](TZnqGridColumn& c) {
        c.Properties = CheckBoxProperties;
        // A check box does not keep a display format, so this text must be missing from the saved
        // layout.
        c.DisplayFormat = "unused";
    });

    TZnqGridDesign design;
    // The arguments are column name, format, kind and slot. In the text further down slot 0 is
    // written as the footer and slot 1 as the group footer, so TUTAR has a kind in both.
    design.SummaryItems = {TZnqGridSumItem::CreateItem(tut, "#,##0.00", 1, 0),
                           TZnqGridSumItem::CreateItem(tut, "0.00", 5, 1),
                           TZnqGridSumItem::CreateItem(ad, "0", 4, 2)};
    // Default values hang on the design and not on the view, so they survive only if the saved
    // text includes them.
    design.DefaultValues.insert(tar, "Date-1");
    design.DefaultValues2.insert(tar, "Date");
    SaveGridLayout(&view, design);

    const QByteArray bytes = design.GridDesign;
    // The text starts with a byte order mark and holds UTF-8; the last bytes spell the start of
    // Müşteri. An ASSERT, because the rest of the test reads this text.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF[ADI]\r\nIndex=0\r\nID=0\r\nCaption=M\xC3\xBC\xC5\x9F"));
    // With CRLF even an empty line puts a carriage return between two line feeds, so a doubled
    // line feed would reveal a bare one.
    EXPECT_FALSE(bytes.contains("\n\n")) << "every line ends with CRLF";
    EXPECT_TRUE(bytes.contains("[AKTIF]\r\n") && bytes.endsWith("\r\n\r\n"));
    EXPECT_TRUE(bytes.contains("Properties.DisplayFormat=\r\nProperties.Kind=-1\r\nProperties.Alignment=0\r\n\r\n"))
        << "a check box keeps no display format";
    EXPECT_TRUE(bytes.contains("Summary.FooterKind=1\r\nSummary.FooterFormat=#,##0.00\r\n"
                               "Summary.GroupFooterKind=5\r\nSummary.GroupFooterFormat=0.00\r\n"));

    TZnqGridView fresh;
    fresh.setObjectName("cxView");
    fresh.AddColumn("TARIH");   // a column already there is moved into place, not doubled
    TZnqGridDesign read;
    // Only the text is handed over. Summary items and defaults start empty, so whatever is found
    // in them later must have been read from it.
    read.GridDesign = bytes;
    TRecordingMessageSink sink;
    LoadGridLayout(&fresh, read);
    EXPECT_EQ(sink.count(), 0) << sink.lastText().toStdString();

    // The loop uses one index for both views, so the counts must agree first.
    ASSERT_EQ(fresh.Columns.size(), view.Columns.size());
    for (int i = 0; i < view.Columns.size(); ++i) {
        const TZnqGridColumn& a = view.Columns[i];
        const TZnqGridColumn& b = fresh.Columns[i];
        // Adds the field name to each failure message inside the loop.
        SCOPED_TRACE(a.FieldName.toStdString());
        EXPECT_EQ(b.FieldName, a.FieldName);
        EXPECT_EQ(b.Caption, a.Caption);
        EXPECT_EQ(b.Visible, a.Visible);
        EXPECT_EQ(b.Width, a.Width);
        EXPECT_EQ(b.GroupIndex, a.GroupIndex);
        EXPECT_EQ(b.SortOrder, a.SortOrder);
        EXPECT_EQ(b.SortIndex, a.SortIndex);
        EXPECT_EQ(b.HeaderHint, a.HeaderHint);
        EXPECT_EQ(b.Tag, a.Tag);
        EXPECT_EQ(b.Properties, a.Properties);
        EXPECT_EQ(b.KeyFieldNames, a.KeyFieldNames);
        EXPECT_EQ(b.ListFieldNames, a.ListFieldNames);
        // The date kind is expected back for date columns; for the others the fresh column's 0
        // stands.
        EXPECT_EQ(b.DateKind, a.Properties == DateEditProperties ? a.DateKind : 0);
        EXPECT_EQ(b.Alignment, a.Alignment);
        EXPECT_EQ(b.DisplayFormat, a.Properties == CheckBoxProperties ? QString() : a.DisplayFormat);
    }
    EXPECT_EQ(GetOrderByClause(fresh), GetOrderByClause(view));
    // Summaries and defaults come back under the fresh view's own column names.
    auto nameOf = [&](const char* field) { return fresh.Columns[fresh.ColumnByField(field)].Name; };
    // The items come back column by column and by slot within a column, so ADI is now first
    // although TUTAR was listed first when saving.
    EXPECT_EQ(read.SummaryItems,
              (QList<TZnqGridSumItem>{TZnqGridSumItem::CreateItem(nameOf("ADI"), "0", 4, 2),
                                      TZnqGridSumItem::CreateItem(nameOf("TUTAR"), "#,##0.00", 1, 0),
                                      TZnqGridSumItem::CreateItem(nameOf("TUTAR"), "0.00", 5, 1)}));
    const TZnqGridColumn& t = fresh.Columns[fresh.ColumnByField("TUTAR")];
    // The kinds are placed on the columns too, not just in the design's list, so the view can show
    // its footers without a further call.
    EXPECT_EQ(t.SummaryKind[0], 1);
    EXPECT_EQ(t.SummaryKind[1], 5);
    EXPECT_EQ(t.SummaryFormat[1], "0.00");
    EXPECT_EQ(read.DefaultValues.value(nameOf("TARIH")), "Date-1");
    EXPECT_EQ(read.DefaultValues2.value(nameOf("TARIH")), "Date");

    // Written again, the text is the same but for the identity numbers (not read).
    TZnqGridDesign again = read;
    // The copy still holds the old text, which this call replaces; the comparison below is
    // therefore between two separate writings.
    SaveGridLayout(&fresh, again);
    auto withoutIds = [](const QByteArray& b) {
        QStringList lines = QString::fromUtf8(b).split("\r\n");
        // The identity lines are removed on both sides, since a fresh view numbers its own
        // columns.
        lines.removeIf([](const QString& l) { return l.startsWith("ID="); });
        return lines;
    };
    EXPECT_EQ(withoutIds(again.GridDesign), withoutIds(bytes));
}

TEST(ReportSqlHelper, ShortLayoutsReadWithDefaultsAndBadSectionsStopTheReading)
{
    // A layout made from an old text report: five keys per column.
    TZnqGridDesign design;
    // Index 1 is past the end of an empty view and becomes 0; then index 7 becomes 1. The columns
    // end up in the order of their sections.
    design.GridDesign = QByteArray("\xEF\xBB\xBF") +
                        "[CARIADI]\r\nIndex=1\r\nID=2\r\nCaption=CARI ADI\r\nFieldName=CARIADI\r\nVisible=1\r\n"
                        "[TUTAR]\r\nIndex=7\r\nID=8\r\nCaption=TUTAR\r\nFieldName=TUTAR\r\nVisible=1\r\n";
    TZnqGridView view;
    LoadGridLayout(&view, design);
    ASSERT_EQ(view.Columns.size(), 2);
    EXPECT_EQ(view.Columns[0].FieldName, "CARIADI") << "an index past the end is clamped";
    EXPECT_EQ(view.Columns[1].FieldName, "TUTAR");
    // Keys that the text lacks must give a neutral column: no group, no sorting, no tag, no editor
    // and no summary.
    for (const TZnqGridColumn& c : view.Columns) {
        EXPECT_EQ(c.GroupIndex, -1);
        EXPECT_EQ(c.SortOrder, 0);
        EXPECT_EQ(c.SortIndex, -1);
        EXPECT_EQ(c.Tag, 0);
        EXPECT_EQ(c.Properties, "");
        EXPECT_EQ(c.SummaryKind[0], 0);
    }
    EXPECT_TRUE(design.SummaryItems.isEmpty());
    SaveGridLayout(&view, design);
    // Saving again writes the full set of keys. Without an editor type, kind and alignment are
    // both written as -1.
    EXPECT_TRUE(design.GridDesign.contains("Properties=\r\nProperties.KeyFieldNames=\r\nProperties.ListFieldNames=\r\n"
                                           "Properties.DisplayFormat=\r\nProperties.Kind=-1\r\nProperties.Alignment=-1\r\n"));

    // The first section that cannot be applied ends the reading with the message.
    TZnqGridDesign bad;
    // Section B names an editor type that does not exist. The text also has no byte order mark,
    // which the reader accepts.
    bad.GridDesign = "[A]\r\nCaption=Birinci\r\n[B]\r\nProperties=TcxSpinEditPropertiesX\r\n[C]\r\nCaption=Ucuncu\r\n";
    TZnqGridView partial;
    TRecordingMessageSink sink;
    LoadGridLayout(&partial, bad);
    ASSERT_EQ(sink.count(), 1);
    EXPECT_EQ(sink.lastText(), "Grid tasarım okunurken hata oluştu.\r   Alan : B");
    // What was applied before the error stays in the view, while section C after it is not
    // reached.
    EXPECT_EQ(partial.Columns[partial.ColumnByField("A")].Caption, "Birinci");
    EXPECT_LT(partial.ColumnByField("C"), 0);
}

TEST(ReportSqlHelper, SummaryItemsKeepAFormatOfTheSameKind)
{
    TZnqGridView view;
    // The reference stays valid through this test because no further column is added.
    TZnqGridColumn& c = view.AddColumn("TUTAR");
    c.SummaryKind[0] = 1;
    c.SummaryFormat[0] = "kept";
    TZnqGridDesign design;
    // Four items with four outcomes: the same kind in slot 0 leaves the format there alone, kind 5
    // fills the empty slot 2, an unknown column name is skipped, and kind 0 leaves slot 1 without
    // a summary.
    design.SummaryItems = {TZnqGridSumItem::CreateItem(c.Name, "new", 1, 0), TZnqGridSumItem::CreateItem(c.Name, "avg", 5, 2),
                           TZnqGridSumItem::CreateItem("missing", "x", 1, 0), TZnqGridSumItem::CreateItem(c.Name, "none", 0, 1)};
    ApplySummaryItems(view, design);
    EXPECT_EQ(view.Columns[0].SummaryFormat[0], "kept");
    EXPECT_EQ(view.Columns[0].SummaryKind[2], 5);
    EXPECT_EQ(view.Columns[0].SummaryFormat[2], "avg");
    EXPECT_EQ(view.Columns[0].SummaryKind[1], 0);
}

// Gives the tests a CARI table with two rows in the embedded engine; cariCount then shows whether
// a statement changed it.
class ReportSqlRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.table("CARI", {Col("KODU", TColumnDef::String, 10), Col("ADI", TColumnDef::String, 40)}, {"KODU"});
        db.exec("INSERT INTO CARI (KODU, ADI) VALUES ('K1', 'Ali'), ('K2', 'Veli')");
    }
    int cariCount() { return db.company().OpenQuery("SELECT COUNT(*) FROM CARI").value(0, 0).toInt(); }
    TTestDatabase db;
};

TEST_F(ReportSqlRun, LookupListsRunOnceAsReadingQueries)
{
    TZnqGridView view;
    // Builds a lookup column whose hint is the source of its list, either a table name or a whole
    // statement. The column's caption is what the error messages begin with.
    auto lookup = [&](const QString& field, const QString& hint) -> TZnqGridColumn& {
        TZnqGridColumn& c = view.AddColumn(field);
        c.Caption = field + " listesi";
        c.Properties = LookupComboBoxProperties;
        c.HeaderHint = hint;
        c.KeyFieldNames = "KODU";
        c.ListFieldNames = "ADI";
        return c;
    };
    lookup("CARIKODU", "CARI");
    lookup("YOK", "OLMAYAN_TABLO");
    lookup("SILEN", "DELETE FROM CARI WHERE KODU IN (SELECT KODU FROM CARI)");
    lookup("ZINCIR", "CARI; DELETE FROM CARI");
    // A complete SELECT is allowed as a hint and is run as it stands, here with one matching row.
    lookup("SECIM", "SELECT KODU, ADI FROM CARI WHERE KODU = 'K2'");
    view.AddColumn("DUZ").HeaderHint = "CARI";   // not a lookup column: left alone

    // A bare table name is expanded to a SELECT of the key field and the list field.
    EXPECT_EQ(LookupSql(view.Columns[0]), "SELECT KODU,ADI FROM CARI");
    TRecordingMessageSink sink;
    PrepareLookupColumns(view, db.company());

    // Stops here if there are no rows to point to, since the next line dereferences them.
    ASSERT_TRUE(view.Columns[0].LookupRows);
    EXPECT_EQ(view.Columns[0].LookupRows->rowCount(), 2);
    EXPECT_EQ(view.Columns[4].LookupRows->rowCount(), 1);
    EXPECT_EQ(view.Columns[4].LookupRows->value(0, "ADI").toString(), "Veli");
    // A lookup that failed or was refused still gets a row set, an empty one, whereas the plain
    // column DUZ has none at all.
    for (int i : {1, 2, 3})
        EXPECT_EQ(view.Columns[i].LookupRows->rowCount(), 0) << i;
    EXPECT_FALSE(view.Columns[5].LookupRows);
    EXPECT_EQ(cariCount(), 2) << "a hint that writes never runs";

    ASSERT_EQ(sink.count(), 3);
    // From the last column to the first.
    EXPECT_TRUE(sink.shown[0].text.startsWith("ZINCIR listesi için oluşturulan SQL hatalı.\r\rSELECT KODU,ADI FROM CARI; DELETE"));
    // A hint that begins with DELETE is not expanded; it reaches the guard unchanged and is
    // refused there.
    EXPECT_TRUE(sink.shown[1].text.startsWith("SILEN listesi için oluşturulan SQL hatalı.\r\rDELETE FROM CARI"));
    EXPECT_EQ(sink.shown[2].text, "YOK listesi için oluşturulan SQL hatalı.\r\rSELECT KODU,ADI FROM OLMAYAN_TABLO");
}

TEST_F(ReportSqlRun, FieldListsAndColumnSync)
{
    // The comment line ends with a bare carriage return, so the reader must see the SELECT after
    // it and not take the whole text for a comment.
    const QString sql = "--- rapor\rSELECT KODU, ADI AS [MUSTERI ADI] FROM CARI";
    // The second name is the alias, since the list holds the names of the result and not those of
    // the table.
    EXPECT_EQ(GetSqlFieldList(sql, db.company()), (QStringList{"KODU", "MUSTERI ADI"}));
    // A column that the table lacks is an error for the caller, not an empty list.
    EXPECT_THROW(GetSqlFieldList("SELECT NOPE FROM CARI", db.company()), EDatabaseError);
    // An SQL that cannot stand inside a derived table is read as it is.
    EXPECT_EQ(GetSqlFieldList("SELECT KODU FROM CARI;", db.company()), QStringList{"KODU"});

    TDDSet ds;
    // The dataset is tied to this test's database before it is opened.
    ds.Connection = &db.company();
    ds.CommandText = "SELECT KODU, ADI FROM CARI";
    ds.eNotClrCT = true;
    ds.Open();
    TZnqGridView* view = CreateServerModeViewOn(nullptr, &ds);
    TZnqGridDesign design;
    // The layout and the query disagree on purpose: ESKI has no field behind it, and KODU has no
    // section.
    design.GridDesign = "[ESKI]\r\nIndex=0\r\nCaption=Eski alan\r\n[ADI]\r\nIndex=1\r\nCaption=Adı\r\n";
    LoadGridLayout(view, design);
    EXPECT_GE(view->ColumnByField("ESKI"), 0) << "a section for a missing field still makes a column";
    // ESKI goes because the dataset has no such field. ADI then stands before KODU, although the
    // query returns them the other way round, and keeps the caption from its section.
    SyncGridColumns(*view);
    QStringList fields;
    for (const TZnqGridColumn& c : view->Columns)
        fields << c.FieldName;
    EXPECT_EQ(fields, (QStringList{"ADI", "KODU"}));
    EXPECT_EQ(view->Columns[0].Caption, "Adı");
    PrettifyFieldLabels(ds);
    EXPECT_EQ(ds.FieldByName("KODU")->DisplayLabel(), "Kodu");
    // Takes the pointer by reference and sets it to null, so the deleted view cannot be used again
    // through it.
    FreeGridView(view);
    EXPECT_EQ(view, nullptr);
    EXPECT_TRUE(ds.Active()) << "the data stays its maker's";

    QUuid guid = QUuid::createUuid();
    const QUuid before = guid;
    // The variable already holds a value, so the call must replace it and not merely fill an empty
    // one.
    NewGuid(guid);
    EXPECT_NE(guid, before);
    EXPECT_FALSE(guid.isNull());
}
