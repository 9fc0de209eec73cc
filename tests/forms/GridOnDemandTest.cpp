// The shared grid over a dataset that reads its rows on demand: right after the open it
// holds a page's worth of rows, more come as the view scrolls or as the rest is read,
// and footers, groups and exports give what they give over a dataset read whole.
#include "DDSet.h"
#include "GridExport.h"
#include "GridView.h"
#include "RecordingMessageSink.h"
#include "RowsSettle.h"
#include "TestFSDM.h"

#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

constexpr int kRows = 5000;

class GridOnDemand : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.db().table("SATIS",
                     {Col("SATISID", TColumnDef::Integer), Col("GRUP", TColumnDef::String, 10), Col("TUTAR", TColumnDef::Float)},
                     {"SATISID"});
        t.db().company().BeginTrans();
        for (int i = 1; i <= kRows; ++i)
            // Amounts that do not add up exactly in binary: both sums must still agree.
            t.db().company().ExecSql("INSERT INTO SATIS VALUES (?,?,?)", {i, QString("G%1").arg(i % 3), i * 0.1 + 0.07});
        t.db().company().CommitTrans();
    }

    void open(TDDSet& ds, TDataGrid& grid, bool onDemand)
    {
        ds.CommandText = "SELECT SATISID, GRUP, TUTAR FROM SATIS ORDER BY SATISID";
        ds.FetchOnDemand = onDemand;
        ds.Open();
        grid.SetDataSet(&ds);
        grid.Model()->CreateColumnsFromFields();
        QList<TGridColumn> cols = grid.Model()->Columns();
        cols[0].summary = TSummaryKind::Count;
        cols[2].summary = TSummaryKind::Sum;
        grid.Model()->SetColumns(cols);
        grid.SetFooterVisible(true);
    }


    TRecordingMessageSink sink;
    TTestFSDM t;
};

TEST_F(GridOnDemand, FootersAreTheSumsOfAWholeReadOnceEveryRowIsIn)
{
    TDDSet wholeSet;
    TDataGrid whole;
    open(wholeSet, whole, false);
    const QString count = whole.FooterText(0), sum = whole.FooterText(2);
    ASSERT_EQ(count, QString("Adet: %1").arg(kRows));

    TDDSet ds;
    TDataGrid grid;
    open(ds, grid, true);
    ASSERT_TRUE(ds.FetchingRows());
    EXPECT_LE(grid.Model()->rowCount(), TDatasetTableModel::GridModeBatch);
    // Never a sum over part of the rows.
    EXPECT_EQ(grid.FooterText(2), QString());
    SettleRows(ds);
    EXPECT_EQ(grid.Model()->rowCount(), kRows);
    EXPECT_EQ(grid.FooterText(0), count);
    EXPECT_EQ(grid.FooterText(2), sum);
}

TEST_F(GridOnDemand, TheViewTakesRowsAsItScrollsInGridMode)
{
    TDDSet ds;
    TDataGrid grid;
    grid.SetGridMode(true);
    open(ds, grid, true);
    grid.resize(600, 400);
    grid.show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    TDatasetTableModel* m = grid.Model();
    EXPECT_LE(m->rowCount(), TDatasetTableModel::GridModeBatch);
    EXPECT_TRUE(m->canFetchMore(QModelIndex()));
    // Scrolled to the bottom again and again, the view is handed the next rows each time.
    const int before = m->rowCount();
    for (int i = 0; i < 3; ++i) {
        grid.View()->verticalScrollBar()->setValue(grid.View()->verticalScrollBar()->maximum());
        if (m->canFetchMore(QModelIndex()))
            m->fetchMore(QModelIndex());
    }
    EXPECT_GT(m->rowCount(), before);
    // An export takes every row, read or not.
    const TGridTable table = GridTable(grid);
    EXPECT_EQ(table.RowCount(), kRows);
    EXPECT_FALSE(ds.FetchingRows());
    QVector<QVariant> values;
    QStringList texts;
    table.Row(kRows - 1, values, texts);
    EXPECT_EQ(values.value(0).toInt(), kRows);
}

TEST_F(GridOnDemand, GroupingTakesEveryRow)
{
    TDDSet ds;
    TDataGrid grid;
    open(ds, grid, true);
    ASSERT_TRUE(ds.FetchingRows());
    grid.SetGroupColumn(1);
    EXPECT_FALSE(ds.FetchingRows());
    TGridGroupModel* g = grid.GroupModel();
    ASSERT_EQ(g->GroupCount(), 3);
    int rows = 0;
    for (int i = 0; i < g->GroupCount(); ++i)
        rows += g->rowCount(g->index(i, 0));
    EXPECT_EQ(rows, kRows);
}

} // namespace
