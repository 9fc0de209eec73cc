// The outline of a report (bands printed with an outline text) and the preview's
// outline pane that goes to the page of an entry.
#include "FrxTestSupport.h"
#include "FrxPreview.h"

#include <QDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Prepares a grouped report whose bands carry outline texts and follows those texts from the
// prepared pages into the preview's tree. The fixture supplies three groups of thirty rows and a
// search for the place where a text was printed, which serves as the reference for outline
// positions. One test compares entries with that place, another clicks tree items and watches page
// and scroll position. A last report without outline texts shows that the pane then stays hidden.
const QString kFrDB = QStringLiteral("DataSet=\"frDB\" DataSetName=\"frDB\"");

// Groups of 30 products each, a group header with the group's name as its outline
// text and the rows with their name: three groups over several pages.
class FrxOutlineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<QVariantList> rows;
        const QStringList groups = {QStringLiteral("İçecek"), QStringLiteral("Şarküteri"), QStringLiteral("Tatlı")};
        // Rows of a group stand together, so each group produces a single header.
        for (const QString& g : groups)
            for (int i = 1; i <= 30; ++i)
                rows.push_back({g, QStringLiteral("%1 ürün %2").arg(g).arg(i)});
        data = std::make_unique<TFrxTestDataset>(QStringList{QStringLiteral("GRUP"), QStringLiteral("ADI")}, rows);
        // The header's outline text is a bare expression, while the row's mixes plain text with
        // bracketed ones; both must be worked out for each band printed. The inner quotes are
        // written as character references because the attribute is itself enclosed in quotes.
        fr.LoadFromBytes(FrxLayout(
            FrxBand(QStringLiteral("TfrxGroupHeader"), QStringLiteral("GroupHeader1"), 0, 24,
                    FrxMemo(QStringLiteral("GrupAdi"), QStringLiteral("Grup [frDB.\"GRUP\"]")),
                    QStringLiteral("Condition=\"frDB.&#34;GRUP&#34;\" OutlineText=\"frDB.&#34;GRUP&#34;\""))
            + FrxBand(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 40, 22,
                      FrxMemo(QStringLiteral("Adi"), QStringLiteral("[frDB.\"ADI\"]")),
                      kFrDB + QStringLiteral(" OutlineText=\"[Line]. [frDB.&#34;ADI&#34;]\""))));
        fr.SetDataset(QStringLiteral("frDB"), data.get());
        ASSERT_TRUE(fr.Prepare());
        // On a single page, going to an entry's page would prove nothing.
        ASSERT_GE(fr.PageCount(), 2);
    }

    // The page (1-based) and top of the text printed.
    std::pair<int, double> Where(const QString& text) const
    {
        for (size_t p = 0; p < fr.PreparedPages().size(); ++p)
            for (const TFrxPreparedObject& o : fr.PreparedPages()[p].Objects)
                if (o.Text == text)
                    return {int(p) + 1, o.Rect.top()};
        // Pages count from 1, so page 0 means the text was not printed and cannot match an entry's
        // page.
        return {0, 0};
    }

    TFrxReport fr;
    std::unique_ptr<TFrxTestDataset> data;
};

TEST_F(FrxOutlineTest, BandsWithAnOutlineTextMakeNestedEntriesWhereTheyArePrinted)
{
    QList<TFrxOutlineEntry> entries;
    QList<int> pages;
    for (size_t p = 0; p < fr.PreparedPages().size(); ++p)
        for (const TFrxOutlineEntry& e : fr.PreparedPages()[p].Outline) {
            entries << e;
            pages << int(p) + 1;
        }
    // One entry for each of the 3 headers and 90 rows, in printing order. A header and its 30 rows
    // take 31 places, so headers stand at 0, 31 and 62, and 92 is the last row.
    ASSERT_EQ(entries.size(), 3 + 90);
    EXPECT_EQ(entries[0].Text, QStringLiteral("İçecek"));
    EXPECT_EQ(entries[0].Level, 0);
    EXPECT_EQ(entries[1].Text, QStringLiteral("1. İçecek ürün 1"));
    EXPECT_EQ(entries[1].Level, 1);
    EXPECT_EQ(entries[31].Text, QStringLiteral("Şarküteri"));
    EXPECT_EQ(entries[31].Level, 0);
    // Each entry stands on the page, at the height, of its band.
    for (int i : {0, 31, 62, 92}) {
        // Turns the outline text back into the printed one: a header is printed with Grup in
        // front, and a row without its number, so "1. İçecek ürün 1" becomes "İçecek ürün 1".
        const QString shown = entries[i].Level == 0 ? QStringLiteral("Grup ") + entries[i].Text : entries[i].Text.section(QStringLiteral(". "), 1);
        const auto [page, top] = Where(shown);
        EXPECT_EQ(pages[i], page) << shown.toStdString();
        EXPECT_NEAR(entries[i].Top, top, 0.5) << shown.toStdString();
    }
}

TEST_F(FrxOutlineTest, PreviewShowsTheOutlineAndGoesToTheEntrysPage)
{
    std::unique_ptr<QDialog> dialog = fr.CreatePreviewDialog();
    auto* preview = qobject_cast<TFrxPreviewDialog*>(dialog.get());
    ASSERT_NE(preview, nullptr);
    dialog->resize(1000, 800);
    // Visibility can be tested only once the window is shown, as children of a hidden window are
    // not visible either.
    dialog->show();
    QTreeWidget* tree = preview->Preview()->Outline();
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->isVisible());
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    QTreeWidgetItem* sweets = tree->topLevelItem(2);
    EXPECT_EQ(sweets->text(0), QStringLiteral("Tatlı"));
    ASSERT_EQ(sweets->childCount(), 30);
    // The number is 30, not 90: Line starts again in each group.
    EXPECT_EQ(sweets->child(29)->text(0), QStringLiteral("30. Tatlı ürün 30"));

    // A click on an entry shows its page, scrolled to where its band stands.
    const int lastPage = Where(QStringLiteral("Tatlı ürün 30")).first;
    ASSERT_GT(lastPage, 1);
    // Emits the tree's own signal, so the preview reacts as to a click without mouse events being
    // needed.
    emit tree->itemClicked(sweets->child(29), 0);
    EXPECT_EQ(preview->Preview()->PageNo(), lastPage);
    auto* scroll = preview->Preview()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // If the page fits the window there is nothing to scroll, and the position stays at 0.
    if (scroll->verticalScrollBar()->maximum() > 0) {
        EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    }
    // Going back shows that the jump works in both directions.
    emit tree->itemClicked(tree->topLevelItem(0), 0);
    EXPECT_EQ(preview->Preview()->PageNo(), 1);
}

TEST(FrxOutlineTestPlain, AReportWithoutOutlineTextsHasNoOutlinePane)
{
    TFrxTestDataset ds({QStringLiteral("ADI")}, {{QStringLiteral("Çay")}});
    TFrxReport fr;
    fr.LoadFromBytes(FrxLayout(FrxBand(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 0, 22,
                                       FrxMemo(QStringLiteral("Adi"), QStringLiteral("[frDB.\"ADI\"]")), kFrDB)));
    fr.SetDataset(QStringLiteral("frDB"), &ds);
    ASSERT_TRUE(fr.Prepare());
    EXPECT_TRUE(fr.PreparedPages()[0].Outline.empty());
    std::unique_ptr<QDialog> dialog = fr.CreatePreviewDialog();
    // Without this the check below would pass for a pane that was merely waiting for its window.
    dialog->show();
    EXPECT_FALSE(qobject_cast<TFrxPreviewDialog*>(dialog.get())->Preview()->Outline()->isVisible());
}

} // namespace
