// The shared grid over a real dataset: reading and editing through the dataset, the
// filter row in line with the header, sort text, copy, summaries, grouping, printing
// and export.
#include "DDSet.h"
#include "GridOutput.h"
#include "GridView.h"
#include "Messages.h"
#include "RecordingMessageSink.h"
#include "TestFSDM.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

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
        const QList<QVariantList> rows{{1, "Kuzu", "E", 10.0}, {2, "Dana", "E", 20.0}, {3, "Biber", "S", 1.5},
                                       {4, "Domates\tçeri", "S", 2.5}};
        for (const QVariantList& r : rows)
            t.db().exec("INSERT INTO URUN (URUNID, ADI, GRUP, FIYAT) VALUES (?, ?, ?, ?)", r);
        groups.eTableName = "GRUPLAR";
        groups.Open();
        ds.eTableName = "URUN";
        ds.eOrder = "URUNID";
        for (const char* name : {"URUNID", "ADI", "GRUP"})
            ds.AddField(TFieldDef(name, QString(name) == "URUNID" ? TFieldType::ftInteger : TFieldType::ftString));
        ds.AddField(TFieldDef("FIYAT", TFieldType::ftFloat));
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
        ds.OnCalcFields = [](TDDSet* d) {
            d->FieldByName("KDVLI")->SetValue(d->FieldByName("FIYAT")->AsFloat() * 2);
        };
        grid.SetDataSet(&ds);
        ds.Open();
        grid.Model()->CreateColumnsFromFields();
        grid.resize(700, 300);
        grid.show();
        QApplication::processEvents();
    }
    TTestFSDM t;
    TRecordingMessageSink sink;
    TDDSet groups;
    TDDSet ds;
    TDataGrid grid;
};

TEST_F(GridViewTest, CellsComeFromTheDatasetWithTheirStyles)
{
    TDatasetTableModel* m = grid.Model();
    ASSERT_EQ(m->rowCount(), 4);
    ASSERT_EQ(m->columnCount(), 6);
    EXPECT_EQ(m->data(m->index(0, 1)).toString(), "Kuzu");
    EXPECT_EQ(m->data(m->index(2, 4)).toString(), "Sebze");
    EXPECT_EQ(m->data(m->index(1, 5)).toDouble(), 40.0);
    EXPECT_EQ(m->data(m->index(0, 4), Qt::BackgroundRole).value<QBrush>().color(), LookupColumnColor());
    EXPECT_EQ(m->data(m->index(0, 5), Qt::BackgroundRole).value<QBrush>().color(), CalculatedColumnColor());
    EXPECT_FALSE(m->data(m->index(0, 1), Qt::BackgroundRole).isValid());
    // Reading a row does not move the dataset.
    EXPECT_EQ(ds.RecNo(), 1);
}

TEST_F(GridViewTest, EditingGoesThroughTheDatasetAndPostsOnRowChange)
{
    TDatasetTableModel* m = grid.Model();
    EXPECT_FALSE(m->flags(m->index(1, 1)) & Qt::ItemIsEditable);
    m->SetEditable(true);
    EXPECT_TRUE(m->flags(m->index(1, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->flags(m->index(1, 4)) & Qt::ItemIsEditable);   // lookup
    EXPECT_FALSE(m->flags(m->index(1, 5)) & Qt::ItemIsEditable);   // calculated
    ASSERT_TRUE(m->setData(m->index(1, 1), "Dana But"));
    EXPECT_EQ(ds.State(), TDataSetState::dsEdit);
    EXPECT_EQ(m->data(m->index(1, 1)).toString(), "Dana But");
    grid.View()->setCurrentIndex(m->index(3, 1));   // another row: the edit is posted
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(ds.RecNo(), 4);
    EXPECT_EQ(t.db().company().OpenQuery("SELECT ADI FROM URUN WHERE URUNID=2").value(0, 0).toString(), "Dana But");
    // A value the field refuses leaves the row as it was and says why.
    EXPECT_FALSE(m->setData(m->index(0, 3), "çok"));
    EXPECT_EQ(sink.count(), 1);
}

TEST_F(GridViewTest, TheDatasetCursorAndTheCurrentRowFollowEachOther)
{
    ds.SetRecNo(3);
    EXPECT_EQ(grid.View()->currentIndex().row(), 2);
    grid.View()->setCurrentIndex(grid.Model()->index(1, 0));
    EXPECT_EQ(ds.RecNo(), 2);
    ds.Insert();
    EXPECT_EQ(grid.Model()->rowCount(), 5);
    ds.Cancel();
    EXPECT_EQ(grid.Model()->rowCount(), 4);
}

TEST_F(GridViewTest, FilterBoxesStayOverTheirColumns)
{
    QHeaderView* h = grid.View()->horizontalHeader();
    h->resizeSection(1, 150);
    h->moveSection(h->visualIndex(3), 0);
    grid.SetColumnVisible(2, false);
    QApplication::processEvents();
    for (int c : {0, 1, 3}) {
        QLineEdit* box = grid.FilterBar()->Box(grid.Model()->Columns()[c].field);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->width(), h->sectionSize(c)) << c;
        EXPECT_EQ(box->x(), h->geometry().left() + h->sectionViewportPosition(c)) << c;
    }
    EXPECT_TRUE(grid.FilterBar()->Box("GRUP")->isHidden());
    EXPECT_FALSE(grid.FilterBar()->Box("KDVLI")->isEnabled());   // calculated
    EXPECT_TRUE(grid.FilterBar()->Box("GRUPADI")->isEnabled());  // lookup: a sub-select
    grid.FilterBar()->Box("ADI")->setText("Da");
    grid.FilterBar()->Box("FIYAT")->setText("20");
    const TFilterNode tree = grid.FilterTree();
    ASSERT_EQ(tree.children.size(), 2);
    EXPECT_EQ(tree.children[0].field, "ADI");
    EXPECT_EQ(tree.children[1].values.value(0).toString(), "20");
}

TEST_F(GridViewTest, SortTextFollowsClicksAndShiftClicks)
{
    grid.SortByColumn(1, false);
    EXPECT_EQ(grid.SortOrderText(), "[ADI]");
    grid.SortByColumn(1, false);
    EXPECT_EQ(grid.SortOrderText(), "[ADI] DESC");
    grid.SortByColumn(3, true);
    EXPECT_EQ(grid.SortOrderText(), "[ADI] DESC,[FIYAT]");
    grid.SortByColumn(5, true);   // calculated: the database cannot sort by it
    EXPECT_EQ(grid.SortOrderText(), "[ADI] DESC,[FIYAT]");
    grid.SortByColumn(0, false);
    EXPECT_EQ(grid.SortOrderText(), "[URUNID]");
}

TEST_F(GridViewTest, CopyGivesTheSelectedRowsInViewOrder)
{
    QHeaderView* h = grid.View()->horizontalHeader();
    h->moveSection(h->visualIndex(1), 0);
    for (int c : {2, 4, 5})
        grid.SetColumnVisible(c, false);
    grid.SelectRows({0, 2});
    grid.CopySelectedRows();
    EXPECT_EQ(QApplication::clipboard()->text(), "Kuzu\t1\t10\nBiber\t3\t1.5");
}

TEST_F(GridViewTest, FooterSummariesAndGroups)
{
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
    EXPECT_EQ(g->GroupText(0), "GRUP: E (2)  URUNID Adet: 2  FIYAT Toplam: 30");
    EXPECT_EQ(g->GroupText(1), "GRUP: S (2)  URUNID Adet: 2  FIYAT Toplam: 4");
    EXPECT_EQ(g->rowCount(g->index(1, 0)), 2);
    EXPECT_EQ(g->data(g->index(0, 1, g->index(1, 0))).toString(), "Biber");
    grid.SetGroupColumn(-1);
    EXPECT_TRUE(grid.GroupView()->isHidden());
}

TEST_F(GridViewTest, ExportAndPrint)
{
    grid.SetColumnVisible(4, false);
    grid.SetColumnVisible(5, false);
    EXPECT_EQ(GridRowsText(grid, ';', false),
              "URUNID;ADI;GRUP;FIYAT\r\n1;Kuzu;E;10\r\n2;Dana;E;20\r\n3;Biber;S;1.5\r\n4;Domates\tçeri;S;2.5\r\n");
    EXPECT_EQ(GridRowsText(grid, '\t', false).split("\r\n").value(4), "4\t\"Domates\tçeri\"\tS\t2.5");
    QTemporaryDir dir;
    ExportGrid(grid, dir.filePath("liste.csv"), ';');
    QFile csv(dir.filePath("liste.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(csv.readAll().startsWith("\xEF\xBB\xBFURUNID;ADI"));
    QPdfWriter pdf(dir.filePath("liste.pdf"));
    EXPECT_EQ(PrintGrid(grid, pdf, "Ürünler", "[Tarih Yazdırma]", "[Sayfa #] / [Toplam Sayfalar]"), 1);
    EXPECT_GT(QFile(dir.filePath("liste.pdf")).size(), 500);
}

} // namespace
