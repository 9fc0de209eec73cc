// The shared grid over a real dataset: reading and editing through the dataset, the
// filter row in line with the header, sort text, copy, summaries, grouping, printing
// and export.
#include "DDSet.h"
#include "GridExport.h"
#include "GridOutput.h"
#include "GridView.h"
#include "Messages.h"
#include "PythonServer.h"
#include "RecordingMessageSink.h"
#include "StatementRecorder.h"
#include "TestFSDM.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPdfWriter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <QMenu>
#include <QTimer>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// Runs a shown grid over a four-row product dataset and checks what its model, header, filter
// boxes, footer, group tree and writers make of the rows. The fixture creates the tables, binds
// the dataset to the grid, opens it and then creates the columns from its fields, so its tests
// start on record 1 with all columns shown. Tests change columns by editing a copy of the column
// list and handing it back to the model. The output tests write files and read them back with
// outside programs. The tests outside the fixture build their own data.
class GridViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.db().schemaTable("SAYACLAR");
        t.db().table("GRUPLAR", {Col("KODU", TColumnDef::String, 10), Col("GADI", TColumnDef::String, 30)}, {"KODU"});
        t.db().exec("INSERT INTO GRUPLAR (KODU, GADI) VALUES ('E', 'Et'), ('S', 'Sebze')");
        t.db().table("URUN",
                     {Col("URUNID", TColumnDef::Integer), Col("ADI", TColumnDef::String, 30),
                      Col("GRUP", TColumnDef::String, 10), Col("FIYAT", TColumnDef::Float)},
                     {"URUNID"});
        // The expected totals rest on these prices: E is 10 + 20 = 30, S is 1.5 + 2.5 = 4, and all
        // rows give 34. The tab inside the fourth name forces quoting when the separator is a tab.
        const QList<QVariantList> rows{{1, "Kuzu", "E", 10.0}, {2, "Dana", "E", 20.0}, {3, "Biber", "S", 1.5},
                                       {4, "Domates\tçeri", "S", 2.5}};
        for (const QVariantList& r : rows)
            t.db().exec("INSERT INTO URUN (URUNID, ADI, GRUP, FIYAT) VALUES (?, ?, ?, ?)", r);
        groups.eTableName = "GRUPLAR";
        groups.Open();
        ds.eTableName = "URUN";
        ds.eOrder = "URUNID";
        // The order of the AddField calls fixes the column numbers used below: 0 URUNID, 1 ADI, 2
        // GRUP, 3 FIYAT, 4 GRUPADI, 5 KDVLI.
        for (const char* name : {"URUNID", "ADI", "GRUP"})
            ds.AddField(TFieldDef(name, QString(name) == "URUNID" ? TFieldType::ftInteger : TFieldType::ftString));
        ds.AddField(TFieldDef("FIYAT", TFieldType::ftFloat));
        // The lookup takes the row's GRUP, finds the record of the groups dataset with that KODU
        // and shows its GADI: row 3 holds S and so shows Sebze. The groups dataset is therefore
        // opened before this one.
        TFieldDef lookup("GRUPADI", TFieldType::ftString, 30);
        lookup.FieldKind = TFieldKind::fkLookup;
        lookup.LookupDataSet = &groups;
        lookup.KeyFields = "GRUP";
        lookup.LookupKeyFields = "KODU";
        lookup.LookupResultField = "GADI";
        ds.AddField(lookup);
        TFieldDef calc("KDVLI", TFieldType::ftFloat);
        calc.FieldKind = TFieldKind::fkCalculated;
        ds.AddField(calc);
        // The value is worked out from the record's own price, so Dana at 20 shows 40 in column 5.
        ds.OnCalcFields = [](TDDSet* d) {
            d->FieldByName("KDVLI")->SetValue(d->FieldByName("FIYAT")->AsFloat() * 2);
        };
        grid.SetDataSet(&ds);
        ds.Open();
        grid.Model()->CreateColumnsFromFields();
        grid.resize(700, 300);
        grid.show();
        // Runs the pending show and layout events, so that tests comparing header sections with
        // filter boxes read settled positions.
        QApplication::processEvents();
    }
    // Members are destroyed in reverse order: the grid goes before the dataset it points to, that
    // dataset before the lookup source, and the database last. Keep this order when adding
    // members.
    TTestFSDM t;
    TRecordingMessageSink sink;
    TDDSet groups;
    TDDSet ds;
    TDataGrid grid;
};

TEST_F(GridViewTest, CellsComeFromTheDatasetWithTheirStyles)
{
    // Model rows count from 0 and RecNo from 1, so index(0, 1) is the name in record 1.
    TDatasetTableModel* m = grid.Model();
    ASSERT_EQ(m->rowCount(), 4);
    ASSERT_EQ(m->columnCount(), 6);
    EXPECT_EQ(m->data(m->index(0, 1)).toString(), "Kuzu");
    EXPECT_EQ(m->data(m->index(2, 4)).toString(), "Sebze");
    EXPECT_EQ(m->data(m->index(1, 5)).toDouble(), 40.0);
    EXPECT_EQ(m->data(m->index(0, 4), Qt::BackgroundRole).value<QBrush>().color(), LookupColumnColor());
    EXPECT_EQ(m->data(m->index(0, 5), Qt::BackgroundRole).value<QBrush>().color(), CalculatedColumnColor());
    // An invalid value leaves the background to the view, so only the lookup and calculated
    // columns checked above are tinted.
    EXPECT_FALSE(m->data(m->index(0, 1), Qt::BackgroundRole).isValid());
    // Reading a row does not move the dataset.
    EXPECT_EQ(ds.RecNo(), 1);
}

TEST_F(GridViewTest, EditingGoesThroughTheDatasetAndPostsOnRowChange)
{
    TDatasetTableModel* m = grid.Model();
    EXPECT_FALSE(m->flags(m->index(1, 1)) & Qt::ItemIsEditable);
    // Editing is off until it is asked for, and even then the two columns that are not stored in
    // the table stay read-only.
    m->SetEditable(true);
    EXPECT_TRUE(m->flags(m->index(1, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->flags(m->index(1, 4)) & Qt::ItemIsEditable);   // lookup
    EXPECT_FALSE(m->flags(m->index(1, 5)) & Qt::ItemIsEditable);   // calculated
    ASSERT_TRUE(m->setData(m->index(1, 1), "Dana But"));
    // The new text is only pending in the dataset here. The model already shows it, but nothing is
    // posted until the current row changes.
    EXPECT_EQ(ds.State(), TDataSetState::dsEdit);
    EXPECT_EQ(m->data(m->index(1, 1)).toString(), "Dana But");
    grid.View()->setCurrentIndex(m->index(3, 1));   // another row: the edit is posted
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(ds.RecNo(), 4);
    // A separate query reads the table itself, which proves that the edit was posted and not just
    // kept in the dataset.
    EXPECT_EQ(t.db().company().OpenQuery("SELECT ADI FROM URUN WHERE URUNID=2").value(0, 0).toString(), "Dana But");
    // A value the field refuses leaves the row as it was and says why.
    EXPECT_FALSE(m->setData(m->index(0, 3), "çok"));
    // The sink has been collecting since the fixture was built, so a count of one also shows that
    // the accepted edit and its post reported nothing.
    EXPECT_EQ(sink.count(), 1);
}

TEST_F(GridViewTest, TheDatasetCursorAndTheCurrentRowFollowEachOther)
{
    // Checks both directions: record 3 makes view row 2 current, then view row 1 makes record 2
    // current.
    ds.SetRecNo(3);
    EXPECT_EQ(grid.View()->currentIndex().row(), 2);
    grid.View()->setCurrentIndex(grid.Model()->index(1, 0));
    EXPECT_EQ(ds.RecNo(), 2);
    // A record being inserted already counts as a row, so the view grows from 4 to 5, and
    // cancelling takes it away again.
    ds.Insert();
    EXPECT_EQ(grid.Model()->rowCount(), 5);
    ds.Cancel();
    EXPECT_EQ(grid.Model()->rowCount(), 4);
}

TEST_F(GridViewTest, FilterBoxesStayOverTheirColumns)
{
    QHeaderView* h = grid.View()->horizontalHeader();
    h->resizeSection(1, 150);
    // moveSection works with visual positions, hence the visualIndex call. Afterwards column 3
    // stands first on the screen while its logical number stays 3.
    h->moveSection(h->visualIndex(3), 0);
    grid.SetColumnVisible(2, false);
    QApplication::processEvents();
    for (int c : {0, 1, 3}) {
        QLineEdit* box = grid.FilterBar()->Box(grid.Model()->Columns()[c].field);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->width(), h->sectionSize(c)) << c;
        // The section's position is measured inside the header, so the header's own left edge is
        // added before comparing it with the box's x in the grid.
        EXPECT_EQ(box->x(), h->geometry().left() + h->sectionViewportPosition(c)) << c;
    }
    // The box of a hidden column is hidden with it. It still exists, because Box finds it by field
    // name.
    EXPECT_TRUE(grid.FilterBar()->Box("GRUP")->isHidden());
    EXPECT_FALSE(grid.FilterBar()->Box("KDVLI")->isEnabled());   // calculated
    EXPECT_TRUE(grid.FilterBar()->Box("GRUPADI")->isEnabled());  // lookup: a sub-select
    grid.FilterBar()->Box("ADI")->setText("Da");
    grid.FilterBar()->Box("FIYAT")->setText("20");
    // Only the two filled boxes give a condition; the empty ones add nothing. FIYAT was moved to
    // the front of the screen, yet its condition comes second, after ADI.
    const TFilterNode tree = grid.FilterTree();
    ASSERT_EQ(tree.children.size(), 2);
    EXPECT_EQ(tree.children[0].field, "ADI");
    EXPECT_EQ(tree.children[1].values.value(0).toString(), "20");
}

TEST_F(GridViewTest, SortTextFollowsClicksAndShiftClicks)
{
    // The second argument tells a shift click from a plain one. The first plain click on a column
    // sorts it ascending, and a second one on the same column turns it to DESC.
    grid.SortByColumn(1, false);
    EXPECT_EQ(grid.SortOrderText(), "[ADI]");
    grid.SortByColumn(1, false);
    EXPECT_EQ(grid.SortOrderText(), "[ADI] DESC");
    // A shift click adds its column behind the existing keys and leaves the direction of the
    // earlier ones alone.
    grid.SortByColumn(3, true);
    EXPECT_EQ(grid.SortOrderText(), "[ADI] DESC,[FIYAT]");
    grid.SortByColumn(5, true);   // calculated: the database cannot sort by it
    EXPECT_EQ(grid.SortOrderText(), "[ADI] DESC,[FIYAT]");
    // A plain click on another column drops both earlier keys and starts again with that column
    // ascending.
    grid.SortByColumn(0, false);
    EXPECT_EQ(grid.SortOrderText(), "[URUNID]");
}

TEST_F(GridViewTest, CopyGivesTheSelectedRowsInViewOrder)
{
    QHeaderView* h = grid.View()->horizontalHeader();
    // With ADI moved to the front and columns 2, 4 and 5 hidden, the visible order is ADI, URUNID,
    // FIYAT, and the copied text must follow it.
    h->moveSection(h->visualIndex(1), 0);
    for (int c : {2, 4, 5})
        grid.SetColumnVisible(c, false);
    grid.SelectRows({0, 2});
    grid.CopySelectedRows();
    // Cells are joined by tabs and rows by a single line feed, with no title line and no line feed
    // after the last row.
    EXPECT_EQ(QApplication::clipboard()->text(), "Kuzu\t1\t10\nBiber\t3\t1.5");
}

TEST_F(GridViewTest, FooterSummariesAndGroups)
{
    // This is a local copy of the column list. Changes to it reach the grid only through
    // SetColumns.
    QList<TGridColumn> cols = grid.Model()->Columns();
    cols[3].summary = TSummaryKind::Sum;
    cols[0].summary = TSummaryKind::Count;
    grid.Model()->SetColumns(cols);
    grid.SetFooterVisible(true);
    EXPECT_EQ(grid.FooterText(3), "Toplam: 34");
    EXPECT_EQ(grid.FooterText(0), "Adet: 4");
    grid.SetGroupColumn(2);
    EXPECT_FALSE(grid.GroupView()->isHidden());
    TGridGroupModel* g = grid.GroupModel();
    ASSERT_EQ(g->GroupCount(), 2);
    // A group's row is built from the column's title, the value, the row count in brackets and
    // then each summary in column order. Here the sums cover the group alone: 10 + 20 = 30.
    EXPECT_EQ(g->GroupText(0), "GRUP: E (2)  URUNID Adet: 2  FIYAT Toplam: 30");
    EXPECT_EQ(g->GroupText(1), "GRUP: S (2)  URUNID Adet: 2  FIYAT Toplam: 4");
    EXPECT_EQ(g->rowCount(g->index(1, 0)), 2);
    // Rows hang under column 0 of their group's index, so the first child of group 1 is Biber, the
    // first S row.
    EXPECT_EQ(g->data(g->index(0, 1, g->index(1, 0))).toString(), "Biber");
    // A column of -1 removes the grouping, which hides the group view again.
    grid.SetGroupColumn(-1);
    EXPECT_TRUE(grid.GroupView()->isHidden());
}

// Chooses the entry of the column header's menu, opened over the column as a right click
// opens it on the heading that shows (the group view's once the list is grouped).
static bool chooseFromHeaderMenu(TDataGrid& grid, int column, const QString& entry)
{
    // The menu belongs to the heading the user sees, so the header is picked anew on each call:
    // after the first grouping it is the group view's.
    QHeaderView* header = grid.GroupView()->isHidden() ? grid.View()->horizontalHeader() : grid.GroupView()->header();
    bool chosen = false;
    // The choice is queued before the menu opens, because the emit below must not return until the
    // menu has closed; the timer fires in the menu's own event loop. The lambda uses locals by
    // reference and relies on this function still waiting at that point.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* a : menu->actions())
            if (a->text() == entry) {
                // Stays false when the entry is not in the menu, which lets a caller also check
                // that an entry is not offered.
                chosen = true;
                a->trigger();
            }
        // Closes the menu whether or not the entry was found, since otherwise the emit would go on
        // waiting.
        menu->close();
    });
    // Five pixels inside the section's left edge, so that the point falls on the wanted column.
    const QPoint at(header->sectionViewportPosition(column) + 5, 5);
    emit header->customContextMenuRequested(at);
    return chosen;
}

TEST_F(GridViewTest, GroupingByTwoColumnsNestsTheGroupsWithTheirSumsAndFooters)
{
    // Gives Kuzu and Biber a second row each, so that inner groups hold more than one row: Kuzu is
    // 10 + 12 = 22, Biber 1.5 + 1 = 2.5, and E as a whole 10 + 20 + 12 = 42.
    t.db().exec("INSERT INTO URUN (URUNID, ADI, GRUP, FIYAT) VALUES (5, 'Kuzu', 'E', 12), (6, 'Biber', 'S', 1)");
    // The rows went straight into the table behind the open dataset, so it is reopened to read
    // them.
    ds.Close();
    ds.Open();
    QList<TGridColumn> cols = grid.Model()->Columns();
    cols[3].summary = TSummaryKind::Sum;
    grid.Model()->SetColumns(cols);

    ASSERT_TRUE(chooseFromHeaderMenu(grid, 2, "Bu Kolona Göre Grupla"));
    // The second entry adds an inner level below the grouping in place, whereas the first one
    // starts the grouping.
    ASSERT_TRUE(chooseFromHeaderMenu(grid, 1, "Bu Kolona Göre de Grupla"));
    // The list runs from the outermost level inwards, and each column's groupIndex is its place in
    // that list.
    EXPECT_EQ(grid.GroupColumns(), QList<int>({2, 1}));
    EXPECT_EQ(grid.Model()->Columns()[2].groupIndex, 0);
    EXPECT_EQ(grid.Model()->Columns()[1].groupIndex, 1);
    EXPECT_FALSE(chooseFromHeaderMenu(grid, 1, "Bu Kolona Göre de Grupla")) << "a column groups once";

    TGridGroupModel* g = grid.GroupModel();
    ASSERT_EQ(g->GroupCount(), 2);
    EXPECT_EQ(g->GroupText(0), "GRUP: E (3)  FIYAT Toplam: 42");
    const QModelIndex meat = g->index(0, 0);
    ASSERT_EQ(g->rowCount(meat), 2);
    // The tree has three levels here: the GRUP group, the ADI group inside it, then the records. A
    // group is addressed by an index whose parent is the group around it.
    const QModelIndex lamb = g->index(0, 0, meat);
    EXPECT_TRUE(g->IsGroupRow(lamb));
    EXPECT_EQ(g->data(lamb).toString(), "ADI: Kuzu (2)  FIYAT Toplam: 22");
    EXPECT_EQ(g->data(g->index(1, 0, meat)).toString(), "ADI: Dana (1)  FIYAT Toplam: 20");
    ASSERT_EQ(g->rowCount(lamb), 2);
    EXPECT_EQ(g->data(g->index(1, 0, lamb)).toString(), "5");
    // parent() must lead back to the very index the child was reached through, at the record level
    // as well as between groups, or the tree view cannot walk the model.
    EXPECT_EQ(g->parent(g->index(1, 0, lamb)), lamb);
    EXPECT_EQ(g->parent(lamb), meat);
    const QModelIndex pepper = g->index(0, 0, g->index(1, 0));
    EXPECT_EQ(g->data(pepper).toString(), "ADI: Biber (2)  FIYAT Toplam: 2.5");
    // A group's caption spans all columns, so its text is not cut off at the width of the first
    // one.
    EXPECT_TRUE(grid.GroupView()->isFirstColumnSpanned(0, meat));

    // Footers close every group of every level.
    grid.SetGroupFootersVisible(true);
    // The footer is one more child after the group's own: two records plus a footer for Kuzu, two
    // inner groups plus a footer for E.
    ASSERT_EQ(g->rowCount(lamb), 3);
    EXPECT_TRUE(g->IsFooterRow(g->index(2, 3, lamb)));
    EXPECT_EQ(g->data(g->index(2, 3, lamb)).toString(), "Toplam: 22");
    ASSERT_EQ(g->rowCount(meat), 3);
    EXPECT_TRUE(g->IsFooterRow(g->index(2, 3, meat)));
    EXPECT_EQ(g->data(g->index(2, 3, meat)).toString(), "Toplam: 42");
    // At this level the siblings are group rows, so the footer must not be taken for another
    // group.
    EXPECT_FALSE(g->IsGroupRow(g->index(2, 0, meat)));

    // The grouping is kept with the columns and comes back with them.
    const QList<TGridColumn> kept = grid.Model()->Columns();
    ASSERT_TRUE(chooseFromHeaderMenu(grid, 0, "Gruplamayı Kaldır"));
    EXPECT_TRUE(grid.GroupColumns().isEmpty());
    EXPECT_TRUE(grid.GroupView()->isHidden());
    grid.Model()->SetColumns(kept);
    // SetColumns hands back the list with its groupIndex values, and ApplyColumns then brings the
    // grid into line with it, which restores both levels in their order.
    grid.ApplyColumns();
    EXPECT_EQ(grid.GroupColumns(), QList<int>({2, 1}));
}

TEST_F(GridViewTest, ExportAndPrint)
{
    grid.SetColumnVisible(4, false);
    grid.SetColumnVisible(5, false);
    // With no display format the numbers are written plainly with a decimal point. Lines end in CR
    // LF, and the tab in the last name needs no quotes while the separator is a semicolon.
    EXPECT_EQ(GridRowsText(grid, ';', false),
              "URUNID;ADI;GRUP;FIYAT\r\n1;Kuzu;E;10\r\n2;Dana;E;20\r\n3;Biber;S;1.5\r\n4;Domates\tçeri;S;2.5\r\n");
    // Piece 0 is the title line, so piece 4 is the fourth product. Its name contains the separator
    // now and is therefore quoted.
    EXPECT_EQ(GridRowsText(grid, '\t', false).split("\r\n").value(4), "4\t\"Domates\tçeri\"\tS\t2.5");
    QTemporaryDir dir;
    ExportGrid(grid, dir.filePath("liste.csv"), ';');
    QFile csv(dir.filePath("liste.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The file begins with the UTF-8 byte order mark, which the text from GridRowsText does not
    // have.
    EXPECT_TRUE(csv.readAll().startsWith("\xEF\xBB\xBFURUNID;ADI"));
    QPdfWriter pdf(dir.filePath("liste.pdf"));
    EXPECT_EQ(PrintGrid(grid, pdf, "Ürünler", "[Tarih Yazdırma]", "[Sayfa #] / [Toplam Sayfalar]"), 1);
    EXPECT_GT(QFile(dir.filePath("liste.pdf")).size(), 500);
}

// What the column designer sets (display format, alignment, the footer's format) is
// what the screen, the printout and every export show; the workbook keeps numbers.
TEST_F(GridViewTest, DisplayFormatsAlignmentAndFooterReachScreenPrintAndExports)
{
    QList<TGridColumn> cols = grid.Model()->Columns();
    cols[0].summary = TSummaryKind::Count;
    // Alignment 0 gives left and 2 gives centre, as the alignment checks below show.
    cols[0].alignment = 0;
    cols[3].summary = TSummaryKind::Sum;
    // The mask is written with a comma for thousands and a point for decimals, but the text comes
    // out the other way round: 1.5 becomes 1,50.
    cols[3].displayFormat = QStringLiteral("#,##0.00");
    cols[3].footerFormat = QStringLiteral(",0.00");
    cols[3].alignment = 2;
    grid.Model()->SetColumns(cols);
    grid.SetFooterVisible(true);
    grid.SetColumnVisible(4, false);
    grid.SetColumnVisible(5, false);
    TDatasetTableModel* m = grid.Model();
    EXPECT_EQ(m->data(m->index(2, 3)).toString(), "1,50");
    EXPECT_EQ(m->data(m->index(2, 3), Qt::TextAlignmentRole).toInt(), int(Qt::AlignHCenter | Qt::AlignVCenter));
    EXPECT_EQ(m->data(m->index(2, 0), Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    EXPECT_EQ(grid.FooterText(3), "Toplam: 34,00");

    // Because the footer is showing, the text gains a last line with it, and columns without a
    // summary leave their cells empty. The cells carry the formatted text, not the raw numbers.
    EXPECT_EQ(GridRowsText(grid, ';', false),
              "URUNID;ADI;GRUP;FIYAT\r\n1;Kuzu;E;10,00\r\n2;Dana;E;20,00\r\n3;Biber;S;1,50\r\n4;Domates\tçeri;S;2,50\r\n"
              "Adet: 4;;;Toplam: 34,00\r\n");

    QTemporaryDir dir;
    QPdfWriter pdf(dir.filePath("liste.pdf"));
    ASSERT_EQ(PrintGrid(grid, pdf, "Ürünler", QString(), QString()), 1);
    QProcess text;
    text.start("pdftotext", {"-layout", dir.filePath("liste.pdf"), "-"});
    // Also fails when pdftotext cannot be started, so this test needs the tool to be installed.
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* s : {"20,00", "Adet: 4", "Toplam: 34,00"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(s))) << s << "\n" << printed.toStdString();

    // One table feeds both the HTML and the workbook writer. The script below reports every
    // workbook cell as value, number format and bold, and the HTML cells as text, style and
    // whether they stand in the table's foot.
    const TGridTable table = GridTable(grid);
    WriteGridHtml(table, "Ürünler", dir.filePath("liste.html"));
    WriteGridXlsx(table, dir.filePath("liste.xlsx"), false);
    QProcess read;
    read.start(PythonWithModule("openpyxl", "python3-openpyxl"),
               {"-c", R"(
import sys, json, openpyxl
from html.parser import HTMLParser
ws = openpyxl.load_workbook(sys.argv[1]).active
cells = [[{'v': c.value, 'f': c.number_format, 'b': bool(c.font.b)} for c in row] for row in ws.iter_rows()]
class P(HTMLParser):
    def __init__(self):
        super().__init__(); self.cells = []; self.foot = False; self.style = None
    def handle_starttag(self, tag, attrs):
        if tag == 'tfoot': self.foot = True
        if tag in ('td', 'th'): self.style = dict(attrs).get('style', '')
    def handle_data(self, d):
        if self.style is not None: self.cells.append([d, self.style, self.foot]); self.style = None
p = P(); p.feed(open(sys.argv[2], encoding='utf-8').read())
print(json.dumps({'xlsx': cells, 'html': p.cells}))
)", dir.filePath("liste.xlsx"), dir.filePath("liste.html")});
    ASSERT_TRUE(read.waitForFinished(60000));
    const QJsonObject got = QJsonDocument::fromJson(read.readAllStandardOutput()).object();
    const QJsonArray rows = got["xlsx"].toArray();
    // Six rows: the titles, four products and the footer. If the script failed, its error output
    // is shown here.
    ASSERT_EQ(rows.size(), 6) << read.readAllStandardError().toStdString();
    // Row 0 holds the titles, so row 3 is Biber, and cell 3 is its price.
    const QJsonObject price = rows[3].toArray()[3].toObject();
    EXPECT_EQ(price["v"].toDouble(), 1.5);
    EXPECT_EQ(price["f"].toString(), "#,##0.00");
    const QJsonObject total = rows[5].toArray()[3].toObject();
    EXPECT_EQ(total["v"].toDouble(), 34.0) << "the total stays a number";
    // The label lives in the number format as quoted text, so the cell can show it and still hold
    // the plain number 34.
    EXPECT_EQ(total["f"].toString(), "\"Toplam: \"#,##0.00");
    EXPECT_TRUE(total["b"].toBool());
    EXPECT_EQ(rows[5].toArray()[0].toObject()["v"].toInt(), 4);
    QStringList html;
    for (const QJsonValue& c : got["html"].toArray())
        html << c[0].toString() + "|" + c[1].toString() + "|" + (c[2].toBool() ? "foot" : "body");
    EXPECT_TRUE(html.contains("1,50|text-align:center|body")) << html.join(" ").toStdString();
    EXPECT_TRUE(html.contains("Toplam: 34,00|text-align:center|foot"));
    // A left-aligned cell is written with an empty style, hence nothing between the two bars.
    EXPECT_TRUE(html.contains("Adet: 4||foot"));
}

// A grouped list goes out as the screen shows it: each group's own row (its caption with
// count and summaries), its rows or inner groups, its footer with the group's summaries,
// then the grand footer. Read back by outside readers, every group footer of every
// output equals a GROUP BY over the same rows.
TEST_F(GridViewTest, GroupedListGoesOutWithGroupRowsAndFootersInEveryOutput)
{
    // The new rows repeat prices within their groups, so grouping by price as well gives groups of
    // several rows: E at 10 holds ids 1 and 5, S at 2.5 holds ids 4, 6 and 7.
    const QList<QVariantList> more{{5, "Kuzu Pirzola", "E", 10.0}, {6, "Patlıcan", "S", 2.5}, {7, "Pırasa", "S", 2.5}};
    for (const QVariantList& r : more)
        t.db().exec("INSERT INTO URUN (URUNID, ADI, GRUP, FIYAT) VALUES (?, ?, ?, ?)", r);
    QList<TGridColumn> cols = grid.Model()->Columns();
    // The footer counts the ids, the group footers sum them; the price is summed in both
    // in its own formats and its highest shows on each group's row.
    cols[0].summary = TSummaryKind::Count;
    // A sum here and a count in the grand footer also let the reader of the printout tell them
    // apart: it skips footer lines that contain Adet.
    cols[0].groupFooterSummary = TSummaryKind::Sum;
    cols[3].summary = TSummaryKind::Sum;
    cols[3].displayFormat = QStringLiteral("#,##0.00");
    cols[3].groupFooterFormat = QStringLiteral(",0.00");
    cols[3].groupRowSummary = TSummaryKind::Max;
    cols[3].groupRowFormat = QStringLiteral("#,##0.00");
    grid.Model()->SetColumns(cols);
    grid.SetColumnVisible(4, false);
    grid.SetColumnVisible(5, false);
    grid.SetFooterVisible(true);
    grid.SetGroupFootersVisible(true);

    // Where serves both as the dataset's filter and in the SQL behind the expected values, so both
    // sides cover the same rows.
    struct Case {
        const char* Name;
        QList<int> Grouping;
        const char* Where;
    } cases[] = {
        {"one level", {2}, ""},
        {"two levels", {2, 3}, ""},
        {"filtered", {2}, "URUNID <> 2"},
    };
    // Reduces each output to a map from a group's caption path to its two footer sums. Captions
    // are cut after the row count and pushed on a stack, and a footer belongs to the innermost
    // open one. With two levels, the E group at price 10 becomes "GRUP: E (3)/FIYAT: 10,00 (2)"
    // with 6 for the ids and 20 for the prices. The title line and the grand footer are left out.
    const QString reader = R"(
import sys, json, re, subprocess, openpyxl
from html.parser import HTMLParser
def num(t):
    m = re.search(r'Toplam: ([\d.,]+)', t or '')
    return float(m.group(1).replace('.', '').replace(',', '.')) if m else None
def fold(lines):
    # Captions open a group, a footer closes the innermost open one.
    out, stack = {}, []
    for kind, text, sums in lines:
        if kind == 'g':
            stack.append(re.match(r'.*?\(\d+\)', text).group(0))
        elif kind == 'f':
            out['/'.join(stack)] = sums
            stack.pop()
    return out
csv = [l.split(';') for l in open(sys.argv[1], encoding='utf-8-sig', newline='').read().split('\r\n')[1:-2] if l]
got = {'csv': fold([('g', c[0], None) if c[1:] == ['', '', ''] and '(' in c[0] else
                    ('f', '', [num(c[0]), num(c[3])]) if 'Toplam' in c[3] else ('r', '', None) for c in csv])}
ws = openpyxl.load_workbook(sys.argv[2]).active
rows = list(ws.iter_rows())[1:-1]
xl = []
for r in rows:
    level = ws.row_dimensions[r[0].row].outline_level
    if isinstance(r[0].value, str) and all(c.value is None for c in r[1:]):
        xl.append(('g', r[0].value, None)); got.setdefault('xlsxGroupLevels', []).append(level)
    elif 'Toplam' in r[3].number_format:
        xl.append(('f', '', [r[0].value, r[3].value])); got['xlsxFooterFormat'] = r[3].number_format
        got.setdefault('xlsxFooterLevels', []).append(level)
    else:
        xl.append(('r', '', None)); got['xlsxRowLevel'] = level
got['xlsx'] = fold(xl)
class P(HTMLParser):
    def __init__(self):
        super().__init__(); self.lines = []; self.kind = None; self.cells = []; self.cell = None
    def handle_starttag(self, tag, attrs):
        if tag == 'tr': self.kind = dict(attrs).get('class', 'r'); self.cells = []
        if tag in ('td', 'th'): self.cell = ''
    def handle_data(self, d):
        if self.cell is not None: self.cell += d
    def handle_endtag(self, tag):
        if tag in ('td', 'th'): self.cells.append(self.cell); self.cell = None
        if tag == 'tr' and self.kind == 'grup': self.lines.append(('g', self.cells[0], None))
        if tag == 'tr' and self.kind == 'grupdip': self.lines.append(('f', '', [num(self.cells[0]), num(self.cells[3])]))
p = P(); p.feed(open(sys.argv[3], encoding='utf-8').read())
got['html'] = fold(p.lines)
text = subprocess.run(['pdftotext', '-layout', sys.argv[4], '-'], capture_output=True, text=True).stdout
pl = []
for l in text.splitlines():
    g = re.search(r'(GRUP|FIYAT): .*', l)
    if g: pl.append(('g', g.group(0), None))
    elif 'Toplam: ' in l and 'Adet: ' not in l:
        sums = [float(x.replace('.', '').replace(',', '.')) for x in re.findall(r'Toplam: ([\d.,]+)', l)]
        pl.append(('f', '', sums))
got['pdf'] = fold(pl)
print(json.dumps(got))
)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The filter is set before the dataset is reopened, and the new grouping is applied after
        // that. In the first case the reopening also brings in the rows inserted above.
        ds.eFilter = QString::fromLatin1(c.Where);
        ds.Close();
        ds.Open();
        grid.SetGroupColumns(c.Grouping);
        // What the database says each group holds, by the captions the screen writes.
        const QString where = *c.Where ? QStringLiteral(" WHERE ") + c.Where : QString();
        QHash<QString, QPair<double, double>> expected;
        // One level gives 2 groups. Two levels add the inner ones through the UNION, with both
        // values joined by a slash, which makes 6: E, S, E/10, E/20, S/1.5 and S/2.5.
        const QString sql = c.Grouping.size() == 1
                                ? "SELECT GRUP, COUNT(*), SUM(URUNID), SUM(FIYAT), MAX(FIYAT) FROM URUN" + where + " GROUP BY GRUP"
                                : "SELECT GRUP, COUNT(*), SUM(URUNID), SUM(FIYAT), MAX(FIYAT) FROM URUN" + where + " GROUP BY GRUP "
                                  "UNION ALL SELECT GRUP || '/' || FIYAT, COUNT(*), SUM(URUNID), SUM(FIYAT), MAX(FIYAT) FROM URUN" +
                                      where + " GROUP BY GRUP, FIYAT";
        const TQueryResult groups = t.db().company().OpenQuery(sql);
        // Makes sure there is something to compare, since an empty result would let the loops
        // below pass without checking a group.
        ASSERT_GT(groups.rowCount(), 1);
        for (int i = 0; i < groups.rowCount(); ++i) {
            const QStringList key = groups.value(i, 0).toString().split('/');
            QString path = QStringLiteral("GRUP: %1 (%2)").arg(key[0]).arg(groups.value(i, 1).toInt());
            if (key.size() > 1) {
                // An inner group's path begins with the outer caption, which includes the outer
                // group's row count. The grouped query gives only the inner count, so the outer
                // one is asked for separately, under the same filter.
                const TQueryResult outer =
                    t.db().company().OpenQuery("SELECT COUNT(*) FROM URUN WHERE GRUP = '" + key[0] + "'" +
                                               (*c.Where ? QStringLiteral(" AND ") + c.Where : QString()));
                // The price in the key goes through the column's own display mask, because the
                // caption shows it that way: 10 becomes 10,00.
                path = QStringLiteral("GRUP: %1 (%2)/FIYAT: %3 (%4)")
                           .arg(key[0])
                           .arg(outer.value(0, 0).toInt())
                           .arg(FormattedValueText("#,##0.00", TFieldType::ftFloat, key[1].toDouble()))
                           .arg(groups.value(i, 1).toInt());
            }
            expected.insert(path, {groups.value(i, 2).toDouble(), groups.value(i, 3).toDouble()});
        }
        // The group's row writes its highest price as the column designer asked.
        const QString caption = grid.GroupModel()->data(grid.GroupModel()->index(0, 0)).toString();
        EXPECT_TRUE(caption.startsWith("GRUP: E (")) << caption.toStdString();
        // The filter matters here: without record 2 the highest price in E falls from 20 to 10, so
        // the caption must end in 10,00 instead of 20,00.
        const double highest = t.db().company().OpenQuery("SELECT MAX(FIYAT) FROM URUN WHERE GRUP = 'E'" +
                                                           (*c.Where ? QStringLiteral(" AND ") + c.Where : QString())).value(0, 0).toDouble();
        EXPECT_TRUE(caption.endsWith("FIYAT En Çok: " + FormattedValueText("#,##0.00", TFieldType::ftFloat, highest)))
            << caption.toStdString();

        QTemporaryDir dir;
        ExportGrid(grid, dir.filePath("liste.csv"), ';');
        const TGridTable table = GridTable(grid);
        WriteGridXlsx(table, dir.filePath("liste.xlsx"), false);
        WriteGridHtml(table, "Ürünler", dir.filePath("liste.html"));
        QPdfWriter pdf(dir.filePath("liste.pdf"));
        ASSERT_GE(PrintGrid(grid, pdf, "Ürünler", QString(), QString()), 1);
        QProcess read;
        // The file order must match the script's arguments: text, workbook, HTML, printout.
        read.start(PythonWithModule("openpyxl", "python3-openpyxl"),
                   {"-c", reader, dir.filePath("liste.csv"), dir.filePath("liste.xlsx"), dir.filePath("liste.html"),
                    dir.filePath("liste.pdf")});
        ASSERT_TRUE(read.waitForFinished(60000));
        const QJsonObject got = QJsonDocument::fromJson(read.readAllStandardOutput()).object();
        // A script that fails prints no JSON, so the object is empty and the script's error output
        // explains why.
        ASSERT_FALSE(got.isEmpty()) << read.readAllStandardError().toStdString();
        for (const char* format : {"csv", "xlsx", "html", "pdf"}) {
            const QJsonObject footers = got[format].toObject();
            // The size check catches groups that should not be there, and the loop below catches
            // missing ones and wrong sums.
            EXPECT_EQ(footers.size(), expected.size()) << format << " " << QJsonDocument(footers).toJson().toStdString();
            for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
                const QJsonArray sums = footers[it.key()].toArray();
                ASSERT_EQ(sums.size(), 2) << format << " " << it.key().toStdString();
                EXPECT_DOUBLE_EQ(sums[0].toDouble(), it.value().first) << format << " " << it.key().toStdString();
                EXPECT_DOUBLE_EQ(sums[1].toDouble(), it.value().second) << format << " " << it.key().toStdString();
            }
        }
        // The workbook keeps the sums numbers in the group footer's format, and outlines
        // the groups: a group's row at its level, its content one deeper.
        EXPECT_EQ(got["xlsxFooterFormat"].toString(), "\"Toplam: \"#,##0.00");
        // Records sit as deep as there are grouping levels: outline level 1 with one level, 2 with
        // two.
        EXPECT_EQ(got["xlsxRowLevel"].toInt(), int(c.Grouping.size()));
        EXPECT_EQ(got["xlsxGroupLevels"].toArray().first().toInt(), 0);
        // The XML document holds a group element and a footer element per group.
        WriteGridXml(table, dir.filePath("liste.xml"));
        QFile xml(dir.filePath("liste.xml"));
        ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
        QXmlStreamReader doc(&xml);
        QHash<QString, int> elements;
        while (!doc.atEnd())
            if (doc.readNext() == QXmlStreamReader::StartElement)
                ++elements[doc.name().toString()];
        // The loop above also ends at a parse error, so the element counts mean something only
        // when there was none.
        EXPECT_FALSE(doc.hasError());
        EXPECT_EQ(elements.value("Grup"), expected.size());
        EXPECT_EQ(elements.value("GrupDip"), expected.size());
        // The grand footer still closes the list.
        const QStringList lines = GridRowsText(grid, ';', false).split("\r\n", Qt::SkipEmptyParts);
        const int count = t.db().company().OpenQuery("SELECT COUNT(*) FROM URUN" + where).value(0, 0).toInt();
        // The count follows the filter: 7 rows in the first two cases and 6 in the filtered one.
        EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Adet: %1;;;Toplam: ").arg(count))) << lines.last().toStdString();
    }
}

TEST(GridSpreadsheetFormat, MasksBecomeSpreadsheetFormats)
{
    // A bare comma becomes full thousands grouping, literal text is put in quotes, only the part
    // before a semicolon is kept, and nn for minutes becomes mm. A number mask on a text field and
    // an empty mask both give no format.
    struct {
        const char* Mask;
        TFieldType Type;
        const char* Excel;
    } cases[] = {
        {"#,##0.00", TFieldType::ftFloat, "#,##0.00"},
        {",0.00", TFieldType::ftCurrency, "#,##0.00"},
        {"0.000", TFieldType::ftFloat, "0.000"},
        {"Genel = ,0.00 TL", TFieldType::ftFloat, "\"Genel = \"#,##0.00\" TL\""},
        {"#,##0.00;-#,##0.00", TFieldType::ftFloat, "#,##0.00"},
        {"dd.mm.yyyy hh:nn", TFieldType::ftDateTime, "dd.mm.yyyy hh:mm"},
        {"#,##0", TFieldType::ftString, ""},
        {"", TFieldType::ftFloat, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpreadsheetFormat(QString::fromUtf8(c.Mask), c.Type), QString::fromUtf8(c.Excel)) << c.Mask;
    // Text in the mask replaces the usual label, so no Toplam appears. A mask without text of its
    // own, as in the next check, keeps the label in front.
    EXPECT_EQ(SummaryText(TSummaryKind::Sum, 1234.5, TFieldType::ftFloat, "Genel = ,0.00"), "Genel = 1.234,50");
    EXPECT_EQ(SummaryText(TSummaryKind::Max, QDateTime(QDate(2026, 3, 4), QTime(0, 0)), TFieldType::ftDateTime, "dd.mm.yyyy"),
              "En Çok: 04.03.2026");
}

TEST_F(GridViewTest, GroupFootersSumEachGroupUnderItsRows)
{
    QList<TGridColumn> cols = grid.Model()->Columns();
    cols[3].summary = TSummaryKind::Sum;
    grid.Model()->SetColumns(cols);
    grid.SetGroupColumn(2);
    TGridGroupModel* g = grid.GroupModel();
    ASSERT_EQ(g->rowCount(g->index(0, 0)), 2);
    grid.SetGroupFootersVisible(true);
    // One more row under each group: its sums, blank where a column has none.
    ASSERT_EQ(g->rowCount(g->index(0, 0)), 3);
    // Rows 0 and 1 are the group's records, so the footer is row 2. Its cells use the same column
    // numbers as the records.
    const QModelIndex footer = g->index(2, 3, g->index(0, 0));
    EXPECT_TRUE(g->IsFooterRow(footer));
    EXPECT_EQ(g->data(footer).toString(), "Toplam: 30");
    EXPECT_EQ(g->data(g->index(2, 3, g->index(1, 0))).toString(), "Toplam: 4");
    // Biber and Domates stand above this cell, but a column without a summary must not repeat or
    // join their names.
    EXPECT_EQ(g->data(g->index(2, 1, g->index(1, 0))).toString(), "");
    EXPECT_FALSE(g->IsFooterRow(g->index(1, 3, g->index(0, 0))));
    EXPECT_EQ(g->data(g->index(1, 1, g->index(0, 0))).toString(), "Dana");
    // Hiding the footers takes the extra child away again, leaving only the two records.
    grid.SetGroupFootersVisible(false);
    EXPECT_EQ(g->rowCount(g->index(0, 0)), 2);
}

// Grid mode: a long list reaches the view in batches; the rows are in memory already,
// so scrolling runs no statement, and what needs every row still gets every row.
TEST(GridModeTest, RowsReachTheViewInBatchesWithoutStatements)
{
    TTestFSDM t;
    TRecordingMessageSink sink;
    t.db().table("SATIR", {Col("NO", TColumnDef::Integer), Col("TUTAR", TColumnDef::Float)}, {"NO"});
    // Builds 1200 rows with an amount of 1 each, so the sum in the footer tells directly how many
    // rows it covered.
    t.db().exec("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1200) "
                "INSERT INTO SATIR (NO, TUTAR) SELECT x, 1 FROM n");
    TDDSet ds;
    ds.eTableName = "SATIR";
    ds.eOrder = "NO";
    TDataGrid grid;
    grid.SetDataSet(&ds);
    ds.Open();
    grid.Model()->CreateColumnsFromFields();
    QList<TGridColumn> cols = grid.Model()->Columns();
    cols[1].summary = TSummaryKind::Sum;
    grid.Model()->SetColumns(cols);
    grid.resize(400, 300);
    grid.show();
    grid.SetGridMode(true);
    QApplication::processEvents();
    TDatasetTableModel* m = grid.Model();
    EXPECT_EQ(m->rowCount(), TDatasetTableModel::GridModeBatch);
    EXPECT_EQ(m->TotalRowCount(), 1200);
    // In grid mode the footer sums only the rows handed to the view so far: the first batch of
    // 500, not all 1200.
    EXPECT_EQ(grid.FooterText(1), "Toplam: 500");

    // Recording starts after the dataset was opened, so the statement that loaded the rows is not
    // counted.
    TStatementRecorder rec(t.db().company());
    grid.View()->scrollToBottom();
    QApplication::processEvents();
    // Reaching the bottom can load another batch and lengthen the scroll range, so the bar is sent
    // to its new maximum.
    grid.View()->verticalScrollBar()->setValue(grid.View()->verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_GT(m->rowCount(), TDatasetTableModel::GridModeBatch);
    // The dataset's last row is the view's current row, loaded on the way.
    ds.Last();
    QApplication::processEvents();
    EXPECT_EQ(m->rowCount(), 1200);
    EXPECT_EQ(grid.View()->currentIndex().row(), 1199);
    // Covers both scrolls and the jump to the last record: the batches came from memory.
    EXPECT_EQ(rec.count(), 0);

    // Reopened, the list starts again from its first batch; exports and select-all take
    // every row.
    ds.Close();
    ds.Open();
    EXPECT_EQ(m->rowCount(), TDatasetTableModel::GridModeBatch);
    // One title line plus 1200 rows, each ending in CR LF, although the view holds only its first
    // batch.
    EXPECT_EQ(GridRowsText(grid, ';', false).count("\r\n"), 1201);
    // Reopening puts the view back to its first batch, so SelectAllRows has to bring in the rest
    // itself and cannot profit from rows loaded earlier.
    ds.CloseOpen();
    grid.SelectAllRows();
    EXPECT_EQ(grid.SelectedRows().size(), 1200);
    ds.CloseOpen();
    // Switching grid mode off shows every row at once, and the footer then covers all of them.
    grid.SetGridMode(false);
    EXPECT_EQ(m->rowCount(), 1200);
    EXPECT_EQ(grid.FooterText(1), "Toplam: 1200");
}

// Titles of counts and amounts stand at the right like their digits; the others keep the
// header's own alignment.
TEST(GridTitleAlignment, NumericTitlesStandAtTheRight)
{
    TTestFSDM t;
    const struct {
        const char* name;
        TFieldType type;
        bool right;
    } cases[] = {
        {"KUCUK", TFieldType::ftSmallint, true},  {"ADET", TFieldType::ftInteger, true},
        {"ORAN", TFieldType::ftFloat, true},      {"TUTAR", TFieldType::ftCurrency, true},
        {"SIRA", TFieldType::ftAutoInc, true},    {"ADI", TFieldType::ftString, false},
        {"AKTIF", TFieldType::ftBoolean, false},  {"TARIH", TFieldType::ftDateTime, false},
        {"NOTU", TFieldType::ftMemo, false},
    };
    TDDSet ds;
    // The statement supplies one row with a column for each case, and its aliases must match the
    // field names. The types under test come from the field definitions added below.
    ds.CommandText = "SELECT 1 AS KUCUK, 2 AS ADET, 1.5 AS ORAN, 9.99 AS TUTAR, 7 AS SIRA, 'Çay' AS ADI, 1 AS AKTIF, "
                     "'2020-08-07 00:00:00' AS TARIH, 'uzun' AS NOTU";
    for (const auto& c : cases)
        ds.AddField(TFieldDef(c.name, c.type));
    TDataGrid grid;
    grid.SetDataSet(&ds);
    ds.Open();
    grid.Model()->CreateColumnsFromFields();
    // Asked through the view's own model, as the header paints it.
    const QAbstractItemModel* shown = grid.View()->model();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int col = grid.Model()->ColumnOfField(c.name);
        ASSERT_GE(col, 0);
        const QVariant align = shown->headerData(col, Qt::Horizontal, Qt::TextAlignmentRole);
        // The mask drops the vertical part of the alignment, so only the horizontal side is
        // compared.
        if (c.right)
            EXPECT_EQ(align.toInt() & int(Qt::AlignHorizontal_Mask), int(Qt::AlignRight));
        else
            EXPECT_FALSE(align.isValid());
    }
    // The title text is still the caption.
    EXPECT_EQ(shown->headerData(grid.Model()->ColumnOfField("ADET"), Qt::Horizontal).toString(), "ADET");
}

// The branch's e-archive password is stored as peers read it, so a list masks it.
TEST(GridSecretColumn, TheEArchivePasswordIsMaskedAndNeitherCopiedNorEditable)
{
    TTestFSDM t;
    t.db().table("SUBELER", {Col("SUBEID", TColumnDef::Integer), Col("EARSIV_KULLANICI", TColumnDef::String, 50),
                             Col("EARSIV_PAROLA", TColumnDef::String, 50)},
                 {"SUBEID"});
    // The second row has no password, which checks that an empty value shows as empty and is not
    // masked as if something were stored.
    t.db().exec("INSERT INTO SUBELER VALUES (1, 'kullanici', 'gizli-parola'), (2, 'b', NULL)");
    TDDSet ds;
    ds.eTableName = "SUBELER";
    ds.eOrder = "SUBEID";
    TDataGrid grid;
    grid.SetDataSet(&ds);
    // The whole grid is made editable, so the refusal checked below comes from the password column
    // itself. The user name column next to it stays editable.
    grid.Model()->SetEditable(true);
    ds.Open();
    grid.Model()->CreateColumnsFromFields();
    const int col = grid.Model()->ColumnOfField("EARSIV_PAROLA");
    ASSERT_GE(col, 0);
    const QModelIndex cell = grid.Model()->index(0, col);
    // The mask is six stars for a stored text of twelve characters, so it does not give away the
    // length.
    EXPECT_EQ(grid.Model()->data(cell).toString(), "******");
    EXPECT_EQ(grid.Model()->data(grid.Model()->index(1, col)).toString(), "");
    // The edit role is checked as well, because an editor reads its text through that role and not
    // through the displayed one.
    EXPECT_FALSE(grid.Model()->data(cell, Qt::EditRole).toString().contains("gizli"));
    EXPECT_FALSE(grid.Model()->flags(cell) & Qt::ItemIsEditable);
    EXPECT_TRUE(grid.Model()->flags(grid.Model()->index(0, grid.Model()->ColumnOfField("EARSIV_KULLANICI"))) &
                Qt::ItemIsEditable);
    // Selects every cell, the password column included, so the copied text must leave the value
    // out by itself.
    grid.View()->selectAll();
    EXPECT_FALSE(grid.SelectedRowsText().contains("gizli"));
}

} // namespace
