/*
 * Tests a report design window from the outside: each fixture test saves a report over a two-row
 * table, loads it into a frame, acts as a user would and reads the result back. Input goes in
 * through column clicks, property rows and triggered actions; results are read from the grid's
 * columns, the in-memory definition, the stored row or the messages caught by a sink. The hooks to
 * other windows and the clipboard are global, so a test sets what it needs itself. The plain tests
 * near the middle and end check the free functions that judge definitions, layout text and cell
 * text.
 */
#include "ReportStoreFixture.h"

#include "DDSet.h"
#include "FrameDesign.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QMouseEvent>
#include <QTableWidget>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A frame over a report of CARI in the setup store; hooks emptied before and after.
class FrameDesign : public ::testing::Test {
protected:
    // The members are already built when this body runs, so the store is ready for the table and
    // the report. The load is checked with EXPECT because gtest's ASSERT macros return from the
    // function and cannot be used in a constructor.
    FrameDesign()
    {
        FrameDesignHooks() = TFrameDesignHooks();
        fx.db().ExecSql("CREATE TABLE CARI (KODU TEXT, ADI TEXT, TUTAR REAL, TARIH TEXT)");
        // The amounts are picked up by the summary test: 10.5 + 4.5 gives the sum 15 and, over two
        // rows, the average 7.5.
        fx.db().ExecSql("INSERT INTO CARI VALUES ('C1', 'Ali', 10.5, '2024-01-02 00:00:00'), "
                        "('C2', 'Veli', 4.5, '2024-01-03 00:00:00')");
        guid = fx.saveNew("Cari Listesi", "SELECT KODU, ADI, TUTAR FROM CARI");
        dsg = fx.designer();
        EXPECT_TRUE(dsg->LoadReport(guid, false));
    }
    ~FrameDesign() override { FrameDesignHooks() = TFrameDesignHooks(); }

    // Not part of the constructor, so a test can first install hooks, set key fields or change the
    // stored row and have the frame see them on loading.
    void load()
    {
        frame.Load(dsg.get());
    }
    // Searches by field name on each call, so it still finds the column after a move or a new SQL
    // has changed its index. The reference points into the live list; fetch it again after
    // anything that rebuilds the columns.
    TZnqGridColumn& col(const QString& field)
    {
        const int at = frame.GridView()->ColumnByField(field);
        EXPECT_GE(at, 0) << field.toStdString();
        return frame.GridView()->Columns[at];
    }
    // Gathers the message texts in the order they were shown, for failure output and for looking
    // up one message among several.
    QStringList texts(const TRecordingMessageSink& s) const
    {
        QStringList out;
        for (const TMsgRequest& r : s.shown)
            out << r.text;
        return out;
    }
    // Reads the stored row and not the designer, so it proves what a save really wrote. The column
    // name is pasted into the SQL and must be a literal from the test; the GUID is bound as a
    // parameter.
    QVariant rowValue(const QString& column, const QString& g)
    {
        return fx.value("SELECT " + column + " FROM ZOZIDEDORE..RT_REPORTS WHERE GUID = ?", {g});
    }

    // The order matters: members are destroyed in reverse, so the frame goes before the designer
    // it was given a plain pointer to, and the store goes last.
    TReportStoreFixture fx;
    QString guid;
    std::unique_ptr<TZnqReportDesigner> dsg;
    TfrmDesign frame;
};

TEST_F(FrameDesign, LoadShowsTheDefinitionAndPicksNoColumn)
{
    TRecordingMessageSink sink;
    load();
    EXPECT_EQ(frame.FMemo->toPlainText(), "SELECT KODU, ADI, TUTAR FROM CARI");
    EXPECT_EQ(frame.txtReportTitle->text(), "Cari Listesi");
    EXPECT_EQ(frame.txtReportId->text(), guid);
    ASSERT_EQ(frame.GridView()->Columns.size(), 3);
    // With no layout stored, the caption comes from the field name: first letter kept, the rest
    // lowered, ADI to "Adi" with a dotted i.
    EXPECT_EQ(col("ADI").Caption, "Adi");
    EXPECT_TRUE(frame.Query()->Active());
    EXPECT_TRUE(frame.SelectedColumnNames().isEmpty());
    // Filling the controls during a load must not count as an edit, or a report would ask to be
    // saved just for being opened.
    EXPECT_FALSE(dsg->isDesigned());
    EXPECT_FALSE(frame.ASaveReport->isEnabled());
    // Nothing picked yet: an edit changes no column.
    frame.FocusColumn(0);
    // FocusColumn moves the focus without picking, and edits go to picked columns, so this one
    // finds no target and is dropped without a message.
    frame.SetPropertyValue("Başlık", "Yeni");
    for (const TZnqGridColumn& c : frame.GridView()->Columns)
        EXPECT_NE(c.Caption, "Yeni");
    EXPECT_EQ(sink.count(), 0) << texts(sink).join(" | ").toStdString();
}

TEST_F(FrameDesign, CtrlClickedColumnsTakeOneEditAndTheListShowsTheFocusedOne)
{
    // The second argument of ClickColumn stands for the Ctrl key: false starts a new pick, true
    // toggles the column in the present one.
    load();
    frame.ClickColumn(0, false);
    frame.ClickColumn(1, true);
    frame.ClickColumn(2, true);
    EXPECT_EQ(frame.FocusedColumn(), 2);
    EXPECT_EQ(frame.PropertyValue("Alan Adı"), "TUTAR");
    EXPECT_EQ(frame.PropertyValue("Başlık"), "Tutar");
    frame.SetPropertyValue("Başlık", "Ortak");
    for (const TZnqGridColumn& c : frame.GridView()->Columns)
        EXPECT_EQ(c.Caption, "Ortak");
    EXPECT_TRUE(dsg->isDesigned());
    EXPECT_TRUE(frame.ASaveReport->isEnabled());

    // A second Ctrl-click drops a column; a plain click picks only the clicked one.
    frame.ClickColumn(1, true);
    // Column 1 has just been toggled off, so KODU and TUTAR are the picked ones and ADI has to
    // stay visible.
    frame.SetPropertyValue("Görünürlük", "Hayır");
    EXPECT_FALSE(col("KODU").Visible);
    EXPECT_TRUE(col("ADI").Visible);
    EXPECT_FALSE(col("TUTAR").Visible);
    frame.ClickColumn(1, false);
    EXPECT_EQ(frame.SelectedColumnNames(), QStringList{col("ADI").Name});
    frame.SetPropertyValue("FiltredeOtomatikGörünür", "Evet");
    frame.SetPropertyValue("VarsayılanDeğer2", "'A'");
    // The automatic filter setting lives in the column's Tag, 1 for "Evet" and 0 when untouched.
    EXPECT_EQ(col("ADI").Tag, 1);
    EXPECT_EQ(col("KODU").Tag, 0);
    // Default values are held beside the columns in a map keyed by column Name, not field name,
    // and a column without a default has no entry.
    EXPECT_EQ(frame.GridDesign().DefaultValues2.value(col("ADI").Name), "'A'");
    EXPECT_FALSE(frame.GridDesign().DefaultValues2.contains(col("KODU").Name));
}

TEST_F(FrameDesign, EditorTypeRebuildsTheRowsBelowIt)
{
    load();
    frame.ClickColumn(2, false);
    // These seven rows are there for any editor type; what follows them depends on "Tip".
    const QStringList base{"Alan Adı", "Başlık", "VarsayılanDeğer1", "VarsayılanDeğer2", "Görünürlük",
                           "FiltredeOtomatikGörünür", "Tip"};
    EXPECT_EQ(frame.PropertyRows(), base);
    const struct {
        QString type;
        QString className;
        QStringList extra;
    } cases[] = {
        {"Sayı", "TcxCurrencyEditProperties", {"Hizalama", "GörüntüBiçimi"}},
        {"Tarih", "TcxDateEditProperties", {"Hizalama", "GörüntüBiçimi", "Tür"}},
        {"Açılan Liste", "TcxLookupComboBoxProperties", {"Sorgu", "AnahtarAlan", "ListelenecekAlan", "Hizalama"}},
        {"İşaret Kutusu", "TcxCheckBoxProperties", {"Hizalama"}},
        {"", "", {}},
    };
    // One column passes through all the types in turn, so each step also shows that the rows of
    // the type before are gone: the four extras of the lookup list shrink to one for the check
    // box. The last case clears the type and must leave the bare base rows.
    for (const auto& c : cases) {
        frame.SetPropertyValue("Tip", c.type);
        EXPECT_EQ(col("TUTAR").Properties, c.className) << c.type.toStdString();
        EXPECT_EQ(frame.PropertyRows(), base + c.extra) << c.type.toStdString();
    }
    frame.SetPropertyValue("Tip", "Tarih");
    frame.SetPropertyValue("Tür", "ckTarihSaat");
    frame.SetPropertyValue("Hizalama", "Ortalı");
    frame.SetPropertyValue("GörüntüBiçimi", "yyyy-MM-dd");
    // The list shows words while the column keeps numbers: "ckTarihSaat" becomes DateKind 1 and
    // "Ortalı" becomes Alignment 2.
    EXPECT_EQ(col("TUTAR").DateKind, 1);
    EXPECT_EQ(col("TUTAR").Alignment, 2);
    EXPECT_EQ(col("TUTAR").DisplayFormat, "yyyy-MM-dd");
    EXPECT_EQ(frame.AColFilterCaption->text(), "TcxDateEditProperties");
    // The read-only field name takes no edit.
    frame.SetPropertyValue("Alan Adı", "X");
    EXPECT_EQ(col("TUTAR").FieldName, "TUTAR");
}

TEST_F(FrameDesign, SummaryMenuAndRowsKeepTheItemsInLine)
{
    load();
    const QString tutar = col("TUTAR").Name;
    // Returns a copy of the list as it is at the time of the call, so each check sees the current
    // items and no reference outlives a rebuild.
    auto items = [&] { return frame.GridDesign().SummaryItems; };

    // The arguments are column index, position and kind. Position 0 is the footer, 1 the group
    // footer and 2 the group row; kind 0 is none, 1 sum, 2 minimum, 4 count and 5 average.
    frame.ChooseSummary(2, 0, 1);
    ASSERT_EQ(items().size(), 1);
    EXPECT_EQ(items()[0], TZnqGridSumItem::CreateItem(tutar, "", 1, 0));
    EXPECT_EQ(frame.PropertyValue("DipHesaplama"), "Toplam");
    EXPECT_EQ(frame.PropertyRows().first(), tutar + " Dip Toplam");
    // The footer row under the column shows the summary over the rows shown.
    EXPECT_EQ(frame.FooterText(2, 0), "Toplam: 15");
    EXPECT_EQ(frame.FooterText(1, 0), "");
    // The footer is a table of its own, so its column widths have to follow the grid's for a total
    // to stand under its column.
    EXPECT_EQ(frame.cxFooter->columnWidth(2), frame.cxGrid1->columnWidth(2));

    // A format typed afterwards follows into the item; another kind replaces it in place.
    frame.SetPropertyValue("DipFormat", "#,##0.00");
    // 10.5 + 4.5 = 15, now with the two decimals of the format and a decimal comma. The text
    // changes although the kind was not chosen again.
    EXPECT_EQ(frame.FooterText(2, 0), "Toplam: 15,00");
    frame.ChooseSummary(2, 0, 5);
    ASSERT_EQ(items().size(), 1);
    // Still one item: kind 1 became 5 in the same place and the typed format was carried over. The
    // average is 15 / 2 = 7.5, shown as "7,50".
    EXPECT_EQ(items()[0], TZnqGridSumItem::CreateItem(tutar, "#,##0.00", 5, 0));
    EXPECT_EQ(frame.FooterText(2, 0), "Ortalama: 7,50");

    // Group footer: its own format, not the footer's, and its own footer row.
    frame.SetPropertyValue("GrupDipFormat", "###0");
    // The format was typed while this position had no item yet. It must be remembered and go into
    // the item that choosing the kind now creates.
    frame.SetPropertyValue("GrupDipHesaplama", "Adet");
    ASSERT_EQ(items().size(), 2);
    EXPECT_EQ(items()[1], TZnqGridSumItem::CreateItem(tutar, "###0", 4, 1));
    // The second argument picks the footer row, here the one for group footers, which shows the
    // label without a value.
    EXPECT_EQ(frame.FooterText(2, 1), "Adet");

    // "Yok" removes only the item of its position.
    frame.ChooseSummary(2, 0, 0);
    ASSERT_EQ(items().size(), 1);
    EXPECT_EQ(items()[0].Position, 1);

    // Group rows change the focused column alone, even with others picked.
    frame.ClickColumn(0, false);
    frame.ClickColumn(2, true);
    frame.ShowSummaryProperties(2);
    frame.SetPropertyValue("GrupHesaplama", "En Az");
    // SummaryKind is indexed by position, so [2] is the group row. KODU is picked as well but
    // keeps 0.
    EXPECT_EQ(col("TUTAR").SummaryKind[2], 2);
    EXPECT_EQ(col("KODU").SummaryKind[2], 0);
    // Footer rows change every picked column.
    frame.SetPropertyValue("DipHesaplama", "Adet");
    // KODU and TUTAR are both picked, so the same edit that left KODU alone in a group row reaches
    // it in a footer row.
    EXPECT_EQ(col("KODU").SummaryKind[0], 4);
    int footers = 0;
    // Adds 1 for each item that is a count in the footer; one for KODU and one for TUTAR make the
    // expected 2.
    for (const TZnqGridSumItem& i : items())
        footers += i.Position == 0 && i.Kind == 4;
    EXPECT_EQ(footers, 2);

    // The items are what the saved layout carries.
    frame.ASaveReport->trigger();
    // Reads the saved bytes into an empty view and design, so the items counted here can come from
    // nothing but the stored layout.
    TZnqGridView back;
    TZnqGridDesign design;
    design.GridDesign = DesignTextToBytes(rowValue("GRIDDESIGN", guid).toString());
    LoadGridLayout(&back, design);
    EXPECT_EQ(design.SummaryItems.size(), items().size());
}

TEST_F(FrameDesign, RunningTheSql)
{
    TRecordingMessageSink sink;
    // Set before the load so that the frame takes the key over from the definition when it builds
    // the grid.
    dsg->SetKeyFields("KODU");
    load();
    EXPECT_EQ(frame.GridKeyField(), "KODU");
    // Gives ADI a caption and a width that no default would produce, to show further down that
    // they survive a change of SQL.
    frame.ClickColumn(1, false);
    frame.SetPropertyValue("Başlık", "Müşteri");
    frame.GridView()->Columns[1].Width = 177;

    // A new SQL without the key: the grid takes the first field, the definition keeps its own.
    frame.FMemo->setPlainText("SELECT ADI, TUTAR, TARIH FROM CARI");
    frame.AExecuteQuery->trigger();
    // KODU is not among the new fields, so the grid falls back to ADI. The definition must not
    // follow by itself, or trying out a query would overwrite the report's key.
    EXPECT_EQ(frame.GridKeyField(), "ADI");
    EXPECT_EQ(dsg->KeyFields(), "KODU");
    EXPECT_EQ(frame.cbKeyFields->count(), 3);
    QStringList fields;
    for (const TZnqGridColumn& c : frame.GridView()->Columns)
        fields << c.FieldName;
    EXPECT_EQ(fields, (QStringList{"ADI", "TUTAR", "TARIH"}));
    // Columns are matched by field across the two queries: ADI moves from index 1 to 0 and keeps
    // its caption and width, while the new TARIH gets the derived caption.
    EXPECT_EQ(col("ADI").Caption, "Müşteri");
    EXPECT_EQ(col("ADI").Width, 177);
    EXPECT_EQ(col("TARIH").Caption, "Tarih");
    // Choosing in the box is a deliberate change, so here the key does reach the definition,
    // unlike the fallback above.
    frame.cbKeyFields->setCurrentText("TARIH");
    EXPECT_EQ(dsg->KeyFields(), "TARIH");

    // A faulty SQL leaves the grid as it was.
    frame.FMemo->setPlainText("SELECT NOSUCH FROM CARI");
    frame.AExecuteQuery->trigger();
    EXPECT_EQ(sink.count(), 1);
    // The error is reported once, and the three columns with their open query stay in use.
    EXPECT_EQ(frame.GridView()->Columns.size(), 3);
    EXPECT_TRUE(frame.Query()->Active());

    // Blanks run nothing and leave the grid without rows.
    frame.FMemo->setPlainText("   \n  ");
    frame.AExecuteQuery->trigger();
    EXPECT_FALSE(frame.Query()->Active());
    EXPECT_EQ(frame.cxGrid1->model()->rowCount(), 0);
    // Still the one message of the faulty SQL: a blank text is not treated as an error.
    EXPECT_EQ(sink.count(), 1);
}

TEST_F(FrameDesign, PasteTakesOnlyAGuidAndBringsTheColumnsButNotTheItems)
{
    TRecordingMessageSink sink;
    // The source report: captions, order, width, an editor and a summary of its own.
    const QString other = fx.saveNew("Kaynak", "SELECT KODU, ADI, TUTAR FROM CARI");
    {
        // The source designer and frame end with this block, so the later paste has only the
        // clipboard text and the stored row to work from.
        auto src = fx.designer();
        ASSERT_TRUE(src->LoadReport(other, false));
        TfrmDesign f2;
        f2.Load(src.get());
        f2.ClickColumn(2, false);
        f2.SetPropertyValue("Başlık", "Tutar TL");
        f2.SetPropertyValue("Tip", "Sayı");
        f2.SetPropertyValue("VarsayılanDeğer1", "5");
        f2.ChooseSummary(2, 0, 1);
        f2.GridView()->Columns[2].Width = 155;
        // The move acts on the focused column. TUTAR goes from index 2 to 1, which gives the order
        // KODU, TUTAR, ADI expected after the paste.
        f2.FocusColumn(2);
        f2.AMoveColumnLeft->trigger();
        // Saving has to come before the paste: the clipboard carries just the report's GUID, and
        // the settings are read from the store.
        f2.ASaveReport->trigger();
        f2.CopySettings();
    }
    load();
    frame.ClickColumn(0, false);
    // A default of the target's own, to show that the paste leaves it in place.
    frame.SetPropertyValue("VarsayılanDeğer1", "'C1'");
    EXPECT_TRUE(frame.PasteEnabled());

    // The prefix alone, matched with its exact case, decides whether paste is offered. What
    // follows it is checked when pasting, so a text that is no whole GUID enables the command and
    // is then refused.
    const struct {
        QString text;
        bool enabled;
    } refused[] = {
        {"some text", false},
        {"~copyreport:" + other, false},
        {"~copyReport:' OR 1=1 --", true},
        {"~copyReport:" + other.left(20), true},
    };
    for (const auto& c : refused) {
        QGuiApplication::clipboard()->setText(c.text);
        EXPECT_EQ(frame.PasteEnabled(), c.enabled) << c.text.toStdString();
        // A disabled paste does nothing and stays silent, while an enabled one with a bad GUID
        // gives one message. In both cases the caption must stay "Tutar".
        const int before = sink.count();
        frame.PasteSettings();
        EXPECT_EQ(sink.count(), before + (c.enabled ? 1 : 0)) << c.text.toStdString();
        EXPECT_EQ(col("TUTAR").Caption, "Tutar");
    }

    QGuiApplication::clipboard()->setText("~copyReport:" + other);
    frame.PasteSettings();
    QStringList order;
    for (const TZnqGridColumn& c : frame.GridView()->Columns)
        order << c.FieldName;
    EXPECT_EQ(order, (QStringList{"KODU", "TUTAR", "ADI"}));
    EXPECT_EQ(col("TUTAR").Caption, "Tutar TL");
    EXPECT_EQ(col("TUTAR").Width, 155);
    EXPECT_EQ(col("TUTAR").Properties, CurrencyEditProperties);
    // The summary kind travels with the column, but the item list of the target stays empty, so
    // the two differ after a paste.
    EXPECT_EQ(col("TUTAR").SummaryKind[0], 1);
    EXPECT_TRUE(frame.GridDesign().SummaryItems.isEmpty());
    EXPECT_EQ(frame.GridDesign().DefaultValues.value(col("KODU").Name), "'C1'");
    // The source had the default "5" for TUTAR. Defaults belong to the report and are not brought
    // along.
    EXPECT_FALSE(frame.GridDesign().DefaultValues.contains(col("TUTAR").Name));
    EXPECT_TRUE(dsg->isDesigned());
}

TEST_F(FrameDesign, SaveWritesTheLayoutAndPageDesignThenTellsTheWindow)
{
    QByteArray pageGiven;
    // Installed before the load because loading is what hands the stored page settings to this
    // hook; the report has none yet, so it is given an empty array.
    FrameDesignHooks().LoadPageDesign = [&](const QByteArray& b) { pageGiven = b; };
    FrameDesignHooks().SavePageDesign = [] { return QByteArray("PAGE-SETUP-BYTES-1"); };
    load();
    EXPECT_TRUE(pageGiven.isEmpty());
    TZnqReportDesigner* saved = nullptr;
    // Keeps the pointer it is called with, so the test can tell that the window was told of this
    // very designer.
    frame.OnReportSaved = [&](TZnqReportDesigner* d) { saved = d; };
    frame.ClickColumn(0, false);
    frame.SetPropertyValue("Başlık", "Cari Kodu");
    frame.txtReportTitle->setText("Cariler");
    frame.ASaveReport->trigger();
    EXPECT_EQ(saved, dsg.get());
    EXPECT_FALSE(dsg->isDesigned());
    EXPECT_TRUE(rowValue("GRIDDESIGN", guid).toString().contains("Caption=Cari Kodu"));
    EXPECT_EQ(rowValue("PAGEDESIGN", guid).toString(), "PAGE-SETUP-BYTES-1");
    EXPECT_EQ(rowValue("TITLE", guid).toString(), "Cariler");

    // A page printer that fails keeps the stored settings; the rest of the save goes on.
    FrameDesignHooks().SavePageDesign = []() -> QByteArray { throw std::runtime_error("printer"); };
    frame.SetPropertyValue("Başlık", "Kod");
    frame.ASaveReport->trigger();
    // The closing carriage return pins the whole value; without it "Caption=Kodu" would match too.
    EXPECT_TRUE(rowValue("GRIDDESIGN", guid).toString().contains("Caption=Kod\r"));
    EXPECT_EQ(rowValue("PAGEDESIGN", guid).toString(), "PAGE-SETUP-BYTES-1");
    // Loads again so that the hook receives what the store holds, which must be the bytes from
    // before the failed call.
    frame.Load(dsg.get());
    EXPECT_EQ(pageGiven, "PAGE-SETUP-BYTES-1");
}

TEST_F(FrameDesign, AStoredViewThisProgramCannotReadIsKeptUntilColumnsChange)
{
    TRecordingMessageSink sink;
    // The length is given because the bytes contain a zero, at which a plain C string would end: 3
    // control bytes and 10 letters make 13.
    QByteArray foreign("\x01\x00\x02VIEWSTREAM", 13);
    foreign += QByteArray(40, '\x7f');
    // A cross-tab design is carried the same way: never shown, saved back as it came.
    const QByteArray pivot = QByteArray("\x02PIVOT\x00\x01STREAM-BYTES", 19);
    fx.db().ExecSql("UPDATE ZOZIDEDORE..RT_REPORTS SET GRIDDESIGN = ?, PIVOTDESIGN = ? WHERE GUID = ?",
                    {DesignBytesToText(foreign), DesignBytesToText(pivot), guid});
    // The constructor loaded the report before the row was changed, so the designer has to read it
    // again.
    ASSERT_TRUE(dsg->LoadReport(guid, false));
    load();
    EXPECT_TRUE(frame.KeepsForeignLayout());
    // An unreadable layout does not block the work: the grid is built from the query's fields
    // instead.
    EXPECT_EQ(frame.GridView()->Columns.size(), 3);
    // Running the query and renaming the report touch no column setting, so the save must write
    // the foreign bytes back unchanged.
    frame.AExecuteQuery->trigger();
    frame.txtReportTitle->setText("Başka");
    frame.ASaveReport->trigger();
    EXPECT_EQ(DesignTextToBytes(rowValue("GRIDDESIGN", guid).toString()), foreign);

    // The first column edit makes the frame's own layout the valid one. From then on the save
    // replaces the foreign bytes, while the cross-tab design is still carried through.
    frame.ClickColumn(1, false);
    frame.SetPropertyValue("Başlık", "Ad");
    frame.ASaveReport->trigger();
    EXPECT_TRUE(rowValue("GRIDDESIGN", guid).toString().contains("Caption=Ad\r"));
    EXPECT_FALSE(frame.KeepsForeignLayout());
    EXPECT_EQ(DesignTextToBytes(rowValue("PIVOTDESIGN", guid).toString()), pivot);
}

TEST_F(FrameDesign, ResetColumnsForgetsTheLayoutAndDefaults)
{
    load();
    frame.ClickColumn(0, false);
    frame.SetPropertyValue("Başlık", "X");
    frame.SetPropertyValue("VarsayılanDeğer1", "1");
    frame.ChooseSummary(0, 0, 4);
    frame.AResetColumns->trigger();
    // The columns are made anew from the query: captions are derived again, and the defaults and
    // summary items kept beside the columns are emptied with them.
    EXPECT_EQ(col("KODU").Caption, "Kodu");
    EXPECT_EQ(col("KODU").SummaryKind[0], 0);
    EXPECT_TRUE(frame.GridDesign().DefaultValues.isEmpty());
    EXPECT_TRUE(frame.GridDesign().SummaryItems.isEmpty());
    EXPECT_EQ(frame.GridView()->Columns.size(), 3);
}

TEST_F(FrameDesign, CloneMakesANewRowAndKeepsShowingTheOriginal)
{
    TPromptAnsweringSink sink;
    // Gives the original row a value here, so that the null found in the clone's row tells the two
    // apart.
    fx.db().ExecSql("UPDATE ZOZIDEDORE..RT_REPORTS SET RPRNAME = 'CARI.RPR' WHERE GUID = ?", {guid});
    load();
    // One answer is queued and the first clone uses it up. The second trigger finds none, which
    // counts as cancelling the prompt.
    sink.texts << "Kopya Cari";
    frame.ACloneReport->trigger();
    EXPECT_TRUE(texts(sink).contains("Kopya rapor oluşturuldu!"));
    EXPECT_EQ(sink.dialogs.last(), "Rapor Çoğalt");
    const TQueryResult r = fx.db().OpenQuery(
        "SELECT GUID, REPORTID, RPRNAME, SQL FROM ZOZIDEDORE..RT_REPORTS WHERE TITLE = 'Kopya Cari'");
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_NE(r.value(0, "GUID").toString(), guid);
    // The clone needs its own GUID and its own REPORTID, since rights rows refer to a report by
    // the latter.
    EXPECT_NE(r.value(0, "REPORTID"), rowValue("REPORTID", guid));
    EXPECT_TRUE(r.value(0, "RPRNAME").isNull());
    EXPECT_EQ(r.value(0, "SQL").toString(), "SELECT KODU, ADI, TUTAR FROM CARI");
    EXPECT_EQ(frame.txtReportId->text(), guid);

    // Cancelled: no row.
    frame.ACloneReport->trigger();
    // Two rows are the original and the first clone.
    EXPECT_EQ(fx.count("SELECT COUNT(*) FROM ZOZIDEDORE..RT_REPORTS"), 2);

    // A group whose rights row refuses design work clones nothing and reaches no store.
    frame.SetUserGroup("KASA");
    fx.db().ExecSql("INSERT INTO ZOZIDEDORE..RT_USERRIGHTS (USERCODE, RIGHTS, REPORTID) VALUES ('KASA', 1, ?)",
                    {rowValue("REPORTID", guid)});
    // A title is waiting, so a missing rights check would let the clone through and show up as a
    // third row in the count below.
    sink.texts << "Yine Kopya";
    for (QAction* a : {frame.ACloneReport, frame.AUpdateFromServer}) {
        a->trigger();
        EXPECT_EQ(sink.lastText(), "Bu İşlemi Yapmak İçin Yetkiniz Yok !") << a->objectName().toStdString();
    }
    EXPECT_EQ(fx.count("SELECT COUNT(*) FROM ZOZIDEDORE..RT_REPORTS"), 2);
}

TEST_F(FrameDesign, UpdateFromServerChecksTheCentralCopyAndAsksBeforeItsFirstSave)
{
    TRecordingMessageSink sink;
    load();
    // No central copy.
    frame.AUpdateFromServer->trigger();
    EXPECT_EQ(sink.lastText(), "Sunucuda kopyası bulunamadı!");
    EXPECT_EQ(dsg->ReportSql(), "SELECT KODU, ADI, TUTAR FROM CARI");

    // Empties the central table first, so it holds exactly one row, under the same GUID as the
    // local report. An empty design is stored as NULL.
    auto central = [&](const QString& sql, const QString& fr = QString()) {
        fx.central->ExecSql("DELETE FROM RT_REPORTS");
        fx.central->ExecSql("INSERT INTO RT_REPORTS (GUID, TITLE, SQL, MODULEID, FRDESIGN) VALUES (?, ?, ?, 7, ?)",
                            {guid, "Merkez Cari", sql, fr.isEmpty() ? QVariant() : QVariant(fr)});
    };
    // The first text hides a second statement without any separator, the second does not read at
    // all, and the third has a harmless SQL but a deleting query inside its print design.
    const struct {
        QString sql;
        QString fr;
    } hostile[] = {
        {"SELECT * FROM CARI DELETE FROM CARI", ""},
        {"DELETE FROM CARI", ""},
        {"SELECT KODU FROM CARI",
         "<?xml version=\"1.0\"?><TfrxReport><TfrxADOQuery Name=\"Q1\" SQL.Text=\"DELETE FROM CARI\"/></TfrxReport>"},
    };
    for (const auto& c : hostile) {
        central(c.sql, c.fr);
        const int before = sink.count();
        frame.AUpdateFromServer->trigger();
        // One message for each refusal, and the definition in memory keeps its SQL and title. The
        // row count of CARI shows that none of the deletes ran.
        EXPECT_EQ(sink.count(), before + 1) << c.sql.toStdString();
        EXPECT_TRUE(sink.lastText().startsWith("Sunucudaki rapor bu bilgisayarda çalıştırılamaz")) << c.sql.toStdString();
        EXPECT_EQ(dsg->ReportSql(), "SELECT KODU, ADI, TUTAR FROM CARI");
        EXPECT_EQ(dsg->ReportCaption(), "Cari Listesi");
        EXPECT_EQ(fx.count("SELECT COUNT(*) FROM CARI"), 2);
    }

    central("SELECT ADI FROM CARI");
    frame.AUpdateFromServer->trigger();
    EXPECT_EQ(dsg->ReportSql(), "SELECT ADI FROM CARI");
    EXPECT_EQ(frame.FMemo->toPlainText(), "SELECT ADI FROM CARI");
    // The accepted definition is shown at once, with the grid rebuilt for the single field of the
    // new SQL.
    EXPECT_EQ(frame.GridView()->Columns.size(), 1);
    EXPECT_EQ(dsg->DBName(), "ZOZIDEDORE");
    EXPECT_TRUE(dsg->isDesigned());
    // The changes are waiting in memory for a save, but the report is not a new one because its
    // row already exists locally.
    EXPECT_FALSE(dsg->isNew());
    EXPECT_TRUE(frame.AwaitsFirstSaveConfirmation());

    // Refused at the first save: the local row stays as it was.
    sink.answers << TMsgAnswer::No;
    frame.ASaveReport->trigger();
    const TMsgRequest asked = sink.shown.last();
    EXPECT_EQ(asked.kind, TMsgKind::Confirmation);
    // The question has to name the title and show the SQL, so the user can judge what is about to
    // replace the local report.
    EXPECT_TRUE(asked.text.contains("Merkez Cari"));
    EXPECT_TRUE(asked.text.contains("SELECT ADI FROM CARI"));
    EXPECT_EQ(rowValue("SQL", guid).toString(), "SELECT KODU, ADI, TUTAR FROM CARI");
    // The queued "No" has been used up, and the sink's answer without a queue lets the save pass.
    // The refusal had left the question pending, so the same save can be tried again.
    frame.ASaveReport->trigger();
    EXPECT_EQ(rowValue("SQL", guid).toString(), "SELECT ADI FROM CARI");
    EXPECT_FALSE(frame.AwaitsFirstSaveConfirmation());
}

TEST(FrameDesignChecks, CentralDefinitionsRunOnlyReadingQueries)
{
    TReportsEnv env;
    // A layout with one lookup column, whose AlternateCaption carries the lookup's query; %1 is
    // filled in for each case that has one.
    const QByteArray lookupLayout = "[ADI]\r\nIndex=0\r\nFieldName=ADI\r\nProperties=TcxLookupComboBoxProperties\r\n"
                                    "AlternateCaption=%1\r\n";
    // SQL, lookup query and print design are each judged, and one bad part refuses the whole. An
    // empty SQL passes, as does a lookup that is just a table name. A print design that is not
    // well-formed XML is refused, since its queries cannot be read.
    const struct {
        QString sql;
        QString hint;
        QString fr;
        bool accepted;
    } cases[] = {
        {"SELECT * FROM CARI", "", "", true},
        {"", "", "", true},
        {"SELECT * FROM CARI WHERE T=BUGUN", "CARI", "", true},
        {"SELECT * FROM CARI; DROP TABLE CARI", "", "", false},
        {"EXEC sp_who", "", "", false},
        {"SELECT * FROM CARI", "SELECT KODU FROM CARI UPDATE CARI SET ADI = 1", "", false},
        {"SELECT * FROM CARI", "", "<TfrxReport><TfrxADOQuery SQL=\"SELECT 1\"/></TfrxReport>", true},
        {"SELECT * FROM CARI", "", "<TfrxReport><TfrxADOQuery SQL=\"TRUNCATE TABLE CARI\"/></TfrxReport>", false},
        {"SELECT * FROM CARI", "", "<TfrxReport><unclosed", false},
    };
    for (const auto& c : cases) {
        // A new designer for each case, so no layout or print design is left over from the one
        // before.
        TZnqReportDesigner d;
        d.SetReportSql(c.sql);
        if (!c.hint.isEmpty())
            d.GridDesign() = QString::fromLatin1(lookupLayout).arg(c.hint).toUtf8();
        d.FastReportDesign() = c.fr.toUtf8();
        // The refusal comes back as text, so an empty string means the definition was accepted.
        EXPECT_EQ(CentralReportRefusal(d).isEmpty(), c.accepted) << c.sql.toStdString() << " / " << c.hint.toStdString()
                                                                 << " / " << c.fr.toStdString();
    }
}

TEST(FrameDesignChecks, ReadableLayoutText)
{
    // Readable means valid UTF-8 without zero bytes, a leading byte order mark being allowed, in
    // which keys come after a section and each other line is blank, a comment or has an equals
    // sign. The case with a zero byte states its length, 9, because the literal would otherwise be
    // cut at the zero.
    const struct {
        QByteArray bytes;
        bool readable;
    } cases[] = {
        {"", true},
        {"\xEF\xBB\xBF[A]\r\nCaption=x\r\n\r\n[B]\r\nIndex=1\r\n", true},
        {"; note\r\n[A]\r\nWidth=3\r\n", true},
        {"Caption=x\r\n[A]\r\n", false},
        {"[A]\r\nno equals sign\r\n", false},
        {QByteArray("[A]\r\nX=\0\r\n", 9), false},
        {"[A]\r\nX=\xff\xfe\r\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsReadableGridLayout(c.bytes), c.readable) << c.bytes.toStdString();
}

TEST_F(FrameDesign, ActionsOfOtherWindowsGoThroughTheirSlots)
{
    TRecordingMessageSink sink;
    load();
    // Empty slots say so and change nothing.
    for (QAction* a : {frame.ASqlWizard, frame.AShowReport, frame.ACreateFRDesing, frame.APageSetup,
                       frame.AShowGridPreview}) {
        // The count is taken before each trigger to show that an unfilled slot gives exactly one
        // message, not silence and not a series.
        const int before = sink.count();
        a->trigger();
        ASSERT_EQ(sink.count(), before + 1) << a->objectName().toStdString();
        EXPECT_TRUE(sink.lastText().contains("bu bölüm programa bağlanmamış")) << a->objectName().toStdString();
    }
    EXPECT_EQ(dsg->ReportSql(), "SELECT KODU, ADI, TUTAR FROM CARI");

    TZenkoraDB* wizardCnn = nullptr;
    // Stands in for the wizard window: it notes the connection it was given and returns SQL with
    // bare carriage returns, which must reach the definition unchanged.
    FrameDesignHooks().SqlWizard = [&](TZenkoraDB* c) {
        wizardCnn = c;
        return QString("SELECT TOP 100 PERCENT \r     ADI  \rFROM CARI");
    };
    QString ran;
    FrameDesignHooks().RunReportById = [&](const QString& g, TZenkoraDB*, TZenkoraDB*) { ran = g; };
    int builtType = -1;
    bool builtForDesign = false;
    FrameDesignHooks().CreateFRDesign = [&](TZnqReportDesigner& d, TZnqGridView& v, int type, bool forDesign) {
        builtType = type;
        builtForDesign = forDesign;
        // Inside a lambda a failed ASSERT leaves just the lambda, which works because this one
        // returns nothing. It also guards the access to the first column.
        ASSERT_EQ(v.Columns.size(), 1);
        EXPECT_EQ(v.Columns[0].FieldName, "ADI");
        if (forDesign)
            d.FastReportDesign() = "<TfrxReport/>";
    };
    frame.ASqlWizard->trigger();
    EXPECT_EQ(wizardCnn, FSDM->DB);
    EXPECT_EQ(dsg->ReportSql(), "SELECT TOP 100 PERCENT \r     ADI  \rFROM CARI");
    frame.AShowReport->trigger();
    EXPECT_EQ(ran, guid);
    // The wizard's SQL has to be run first, so that the view passed to the hook has the single
    // column ADI it checks for.
    frame.AExecuteQuery->trigger();
    frame.AShowAsFR->trigger();
    // Showing passes type 0 with forDesign false, so the hook stores nothing. The other action
    // passes type 1 with forDesign true and leaves a design behind.
    EXPECT_EQ(builtType, 0);
    EXPECT_FALSE(builtForDesign);
    EXPECT_TRUE(frame.ACreateFRDesingDM->isEnabled());
    frame.ACreateFRDesingDM->trigger();
    EXPECT_EQ(builtType, 1);
    EXPECT_TRUE(builtForDesign);
    // Once a design exists, creating is locked and clearing is offered, so an existing design
    // cannot be replaced by accident.
    EXPECT_FALSE(frame.ACreateFRDesing->isEnabled());
    EXPECT_TRUE(frame.AClearFRDesign->isEnabled());
    // The first attempt is answered with "No" and must keep the design; the second meets an empty
    // queue, is accepted and clears it.
    sink.answers << TMsgAnswer::No;
    frame.AClearFRDesign->trigger();
    EXPECT_EQ(dsg->FastReportDesign(), "<TfrxReport/>");
    frame.AClearFRDesign->trigger();
    EXPECT_TRUE(dsg->FastReportDesign().isEmpty());
}

TEST_F(FrameDesign, ColumnActionsAndTheReportIdButton)
{
    TRecordingMessageSink sink;
    load();
    std::vector<int> focusEvents;
    // Records the ID of the column that got the focus, or -1 when there is none, so the number of
    // events can be checked later.
    frame.OnFocusedColumnChanged = [&](const TZnqGridColumn* c) { focusEvents.push_back(c ? c->ID : -1); };
    frame.FocusColumn(0);
    // Already at the first column, so the focus stays where it is and does not wrap round to the
    // last.
    frame.AFocusPreColumn->trigger();
    EXPECT_EQ(frame.FocusedColumn(), 0);
    frame.AFocusNextColumn->trigger();
    EXPECT_EQ(frame.FocusedColumn(), 1);
    EXPECT_EQ(frame.AColCaption->text(), "Adi");
    // A column without an editor type shows this prompt where a typed one shows its class name.
    EXPECT_EQ(frame.AColFilterCaption->text(), "Tip Ata");
    frame.AMoveColumnRight->trigger();
    EXPECT_EQ(frame.GridView()->Columns[2].FieldName, "ADI");
    // The focus travels with the moved column. The next move finds it at the right edge and
    // changes nothing.
    EXPECT_EQ(frame.FocusedColumn(), 2);
    frame.AMoveColumnRight->trigger();
    EXPECT_EQ(frame.GridView()->Columns[2].FieldName, "ADI");
    // One event for FocusColumn and one for the step to the next column. The step at the left edge
    // and both moves add none, as the focused column stayed the same.
    EXPECT_EQ(focusEvents.size(), 2u);
    frame.AHideAllColumns->trigger();
    for (const TZnqGridColumn& c : frame.GridView()->Columns)
        EXPECT_FALSE(c.Visible);
    frame.AShowAllColumns->trigger();
    for (const TZnqGridColumn& c : frame.GridView()->Columns)
        EXPECT_TRUE(c.Visible);

    frame.btnReportId->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "ShowReport('" + guid + "')");
    EXPECT_EQ(sink.lastText(), "Rapor Id bilgisi panoya kopyalandı.");
    // The two copies differ: the button gives a call to paste into code, while this one gives the
    // prefixed text that PasteSettings looks for.
    frame.CopySettings();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "~copyReport:" + guid);

    frame.SetDefaultReportType(TZnqReportTypes::tznqRTDynLaser);
    EXPECT_EQ(frame.GetDefatulReportType(), TZnqReportTypes::tznqRTDynLaser);
    EXPECT_TRUE(dsg->isDesigned());

    // Lets go of the designer without destroying it, since the fixture owns it. The frame must
    // stay usable as an empty window with its save action off.
    frame.FreeAll();
    EXPECT_EQ(frame.Designer(), nullptr);
    EXPECT_EQ(frame.GridView(), nullptr);
    EXPECT_FALSE(frame.ASaveReport->isEnabled());
}

} // namespace

namespace {

TEST(FrameDesignChecks, CellsShowTheirEditorsFormat)
{
    auto column = [](const QString& properties, const QString& format, int kind = 0) {
        TZnqGridColumn c;
        c.Properties = properties;
        c.DisplayFormat = format;
        c.DateKind = kind;
        return c;
    };
    // A format works only together with a fitting editor and value; otherwise the plain text is
    // shown. 1234.5 becomes "1.234,50" with a dot for thousands and a decimal comma. For dates a
    // given format wins, and without one DateKind 0 shows the date and 1 adds hours and minutes.
    const struct {
        TZnqGridColumn c;
        QVariant value;
        QString shown;
    } cases[] = {
        {column(CurrencyEditProperties, "#,##0.00"), 1234.5, "1.234,50"},
        {column(CurrencyEditProperties, ""), 1234.5, "plain"},
        {column(CurrencyEditProperties, "#,##0.00"), "abc", "plain"},
        {column(DateEditProperties, "yyyy-MM-dd"), "2024-03-05 14:30:00", "2024-03-05"},
        {column(DateEditProperties, "", 0), "2024-03-05 14:30:00", "05.03.2024"},
        {column(DateEditProperties, "", 1), "2024-03-05 14:30:00", "05.03.2024 14:30"},
        {column(DateEditProperties, "dd.MM.yyyy", 1), QVariant(), "plain"},
        {column("", "#,##0.00"), 5.0, "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesignCellText(c.c, c.value, "plain"), c.shown) << c.value.toString().toStdString();
    EXPECT_FALSE(DesignCellChecked(QVariant()));
    EXPECT_FALSE(DesignCellChecked(0));
    // Text needs its own case: "False" is not empty, yet it must leave the box unchecked.
    EXPECT_FALSE(DesignCellChecked("False"));
    EXPECT_TRUE(DesignCellChecked(1));
    EXPECT_TRUE(DesignCellChecked(true));
}

} // namespace

namespace {

// Sends a press and a release to the viewport, which is where an item view receives its mouse
// events. sendEvent delivers at once, so the result can be checked on the next line, and it does
// not take ownership of events built on the stack.
void clickCell(QTableView* view, int row, int column, Qt::KeyboardModifiers mods)
{
    const QPoint at = view->visualRect(view->model()->index(row, column)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, view->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, mods);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        mods);
    QApplication::sendEvent(view->viewport(), &press);
    QApplication::sendEvent(view->viewport(), &release);
}

TEST_F(FrameDesign, MouseAndListEditorsReachTheColumns)
{
    load();
    // The cell rectangles used for clicking come from the view's layout, so the frame is sized,
    // shown and given a round of events first.
    frame.resize(1000, 700);
    frame.show();
    QApplication::processEvents();
    clickCell(frame.cxGrid1, 0, 0, Qt::NoModifier);
    // Another row than the first click, as a click picks the column whichever row it lands in.
    clickCell(frame.cxGrid1, 1, 2, Qt::ControlModifier);
    EXPECT_EQ(frame.SelectedColumnNames(), (QStringList{col("KODU").Name, col("TUTAR").Name}));
    EXPECT_EQ(frame.PropertyValue("Alan Adı"), "TUTAR");
    clickCell(frame.cxGrid1, 0, 2, Qt::ControlModifier);
    EXPECT_EQ(frame.SelectedColumnNames(), QStringList{col("KODU").Name});

    // An edit posted by the list's editor: "Tip" remakes the rows once the editor let go.
    clickCell(frame.cxGrid1, 0, 2, Qt::NoModifier);
    QTableWidget* list = frame.cxVerticalGrid1;
    const int tip = int(frame.PropertyRows().indexOf("Tip"));
    list->item(tip, 1)->setText("Açılan Liste");
    EXPECT_EQ(col("TUTAR").Properties, LookupComboBoxProperties);
    // The column has changed already, but the rows are remade in the event loop, so "Sorgu" is not
    // there until the events have run.
    QApplication::processEvents();
    EXPECT_TRUE(frame.PropertyRows().contains("Sorgu"));
    // Finds the row by its name each time, because its position depends on the rows the present
    // type has.
    auto set = [&](const QString& row, const QString& v) {
        list->item(int(frame.PropertyRows().indexOf(row)), 1)->setText(v);
    };
    set("Sorgu", "CARI");
    set("AnahtarAlan", "KODU");
    set("ListelenecekAlan", "ADI");
    frame.FillLookupOfFocused();
    // ASSERT and not EXPECT, as the next lines go through this pointer. The table name CARI stands
    // for the query and yields its two rows with the key and list fields.
    ASSERT_TRUE(col("TUTAR").LookupRows);
    EXPECT_EQ(col("TUTAR").LookupRows->rowCount(), 2);
    EXPECT_EQ(col("TUTAR").LookupRows->columnCount(), 2);
    frame.hide();
}

} // namespace

namespace {

TEST_F(FrameDesign, PickedColumnsArePaintedSelected)
{
    load();
    frame.resize(1000, 700);
    frame.show();
    QApplication::processEvents();
    frame.ClickColumn(2, false);
    // Removes Qt's own selection and current cell, so any highlight left in the picture has to
    // come from the frame's picked columns.
    frame.cxGrid1->clearSelection();
    frame.cxGrid1->setCurrentIndex(QModelIndex());
    QApplication::processEvents();
    const QImage shot = frame.cxGrid1->viewport()->grab().toImage();
    // Samples a pixel just inside the cell's top left corner, where the background shows and the
    // text or grid line is unlikely to be hit.
    auto corner = [&](int row, int column) {
        const QRect r = frame.cxGrid1->visualRect(frame.cxGrid1->model()->index(row, column));
        return shot.pixelColor(r.topLeft() + QPoint(2, 2));
    };
    const QColor highlight = frame.cxGrid1->palette().color(QPalette::Highlight);
    // Checks the second row, since picking a column has to colour its cells all the way down.
    EXPECT_EQ(corner(1, 2), highlight);
    EXPECT_NE(corner(1, 0), highlight);
    frame.hide();
}

} // namespace
