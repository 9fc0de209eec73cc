// Layout features beyond plain bands: subreports printed in place, overlay bands, the
// keep rules (rows, groups and bands kept together), table objects and columns on a
// page and on bands.
#include "FrxTestSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Class and band names are read as Latin-1, so they stay plain ASCII; Turkish text travels in
// children, which is a QString and may hold several memos or a table joined together.
QString Band(const char* cls, const char* name, double top, double height, const QString& children, const QString& attrs = QString())
{
    return FrxBand(QLatin1String(cls), QLatin1String(name), top, height, children, attrs);
}

// The default of 200 by 18 px fits inside the 20 px bands used below, so a band keeps its declared
// height and row positions can be worked out as multiples of 20.
QString Memo(const char* name, const QString& text, double left = 0, double top = 0, double width = 200, double height = 18)
{
    return FrxMemo(QLatin1String(name), text, left, top, width, height);
}

// Binds a band to the dataset registered as "frDB". It ends right after a quote, so attributes
// appended to it must begin with a space.
const QString kFrDB = QStringLiteral("DataSet=\"frDB\" DataSetName=\"frDB\"");
// The margin corner in pixels. Prepared rectangles are measured from the paper's edge, so expected
// positions add these to an offset within the printable area.
const double kTop = 10 * FrxPixelsPerMm, kLeft = 10 * FrxPixelsPerMm;

// Rows are numbered from 1, "Kalem 1" to "Kalem n", so that a row's text tells its place in the
// data. With n = 0 the set has its column but no rows.
TFrxTestDataset Items(int n)
{
    std::vector<QVariantList> rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({QStringLiteral("Kalem %1").arg(i)});
    return TFrxTestDataset({QStringLiteral("ADI")}, std::move(rows));
}

// Null means the page has no such object, which PageOf relies on. The tests need the whole text to
// match: looking for "1" in the table test must not stop at "Kalem 1".
const TFrxPreparedObject* Named(const TFrxReport& fr, int page, const QString& text)
{
    return FrxFindPrepared(fr, page, text);
}

// Pages count from 0, and the first one holding the text wins, so a text printed on several pages
// reports the earliest. The result is -1 when no page has it; callers check for that before
// comparing two pages, since two misses would look equal.
int PageOf(const TFrxReport& fr, const QString& text)
{
    for (int p = 0; p < fr.PageCount(); ++p)
        if (Named(fr, p, text))
            return p;
    return -1;
}

// Prepares over frDB; the layouts here use nothing the engine would warn about.
void PrepareQuietly(TFrxReport& fr, const QByteArray& layout, IFrxDataset& frDB)
{
    // A failed ASSERT leaves just this function, which must return void for that. Callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE so that they stop too, before indexing pages that were not
    // prepared. The dataset is handed over by address and stays a local of the caller.
    fr.LoadFromBytes(layout);
    fr.SetDataset(QStringLiteral("frDB"), &frDB, TFrxDatasetOpen::Never);
    ASSERT_TRUE(fr.Prepare());
    EXPECT_TRUE(fr.Warnings().isEmpty()) << fr.Warnings().join(QLatin1Char('\n')).toStdString();
}

QString PdfOf(const TFrxReport& fr, QTemporaryDir& dir)
{
    // The file name is fixed, so a second export into the same directory replaces the first. The
    // text is returned by value and outlives the directory, which QTemporaryDir removes when it
    // goes out of scope.
    const QString path = dir.filePath(QStringLiteral("r.pdf"));
    fr.Export(TFrxExportKind::Pdf, path);
    return FrxPdfText(path);
}

// The outer band has no dataset and runs twice by RowCount, while the subreport's band walks all
// three rows of frDB each time. The data must therefore start over for the second outer row, or
// that row would print without its items.
TEST(FrxBandFeatureTest, ASubreportPrintsItsPageInPlaceInEveryRowOfItsBand)
{
    const QString subPage = QStringLiteral(
                                "<TfrxReportPage Name=\"Page2\" PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"10\" RightMargin=\"10\" "
                                "TopMargin=\"10\" BottomMargin=\"10\">%1</TfrxReportPage>")
                                .arg(Band("TfrxMasterData", "Kalemler", 0, 18, Memo("KalemAdi", QStringLiteral("[frDB.\"ADI\"]")), kFrDB));
    // The Top values of the bands give their place in the design, not on paper: "Ana" is declared
    // at 40 but is expected right under the 20 px title. The subreport's own Left and Top do
    // count, measured from the band that holds it.
    const QByteArray layout = FrxLayout(
        Band("TfrxReportTitle", "Baslik", 0, 20, Memo("Ust", QStringLiteral("Üst")))
            + Band("TfrxMasterData", "Ana", 40, 40,
                   Memo("Satir", QStringLiteral("Satır [Line#]"))
                       + QStringLiteral("<TfrxSubreport Name=\"Alt1\" Left=\"100\" Top=\"20\" Width=\"300\" Height=\"20\" Page=\"Page2\"/>"),
                   QStringLiteral("RowCount=\"2\""))
            + Band("TfrxReportSummary", "Ozet", 100, 20, Memo("Son", QStringLiteral("Özet"))),
        QString(), subPage);
    TFrxTestDataset ds = Items(3);
    TFrxReport fr;
    ASSERT_NO_FATAL_FAILURE(PrepareQuietly(fr, layout, ds));
    ASSERT_EQ(fr.PageCount(), 1);  // not a page of its own
    // The order shows the nesting: an outer row, its three items, then the next outer row. The
    // summary comes after the last subreport, not between them.
    EXPECT_EQ(FrxJoin(FrxPageTexts(fr)[0]), "Üst|Satır 1|Kalem 1|Kalem 2|Kalem 3|Satır 2|Kalem 1|Kalem 2|Kalem 3|Özet");
    // Inside the band, from the subreport's top and left; the band grows to hold it.
    std::vector<const TFrxPreparedObject*> kalem1;
    // "Kalem 1" is printed twice, once per outer row, and Named hands back a single object, so the
    // two are collected here in print order.
    for (const TFrxPreparedObject& o : fr.PreparedPages()[0].Objects)
        if (o.Text == QLatin1String("Kalem 1"))
            kalem1.push_back(&o);
    ASSERT_EQ(kalem1.size(), 2u);
    EXPECT_NEAR(kalem1[0]->Rect.left(), kLeft + 100, 0.01);
    // The first 20 is the title's height, the second the subreport's Top inside the band.
    EXPECT_NEAR(kalem1[0]->Rect.top(), kTop + 20 + 20, 0.01);
    // The band is declared 40 px high but needs 20 + 3 * 18 = 74 px for its subreport. The first
    // row starts 20 px under the margin, so the second starts at 94; left at its declared height
    // it would start at 60 and print over the items.
    const double secondRow = kTop + 20 + 20 + 3 * 18;  // under the first row's subreport
    EXPECT_NEAR(Named(fr, 0, QStringLiteral("Satır 2"))->Rect.top(), secondRow, 0.01);
    EXPECT_NEAR(kalem1[1]->Rect.top(), secondRow + 20, 0.01);
    // The second row grows by the same amount, which puts the summary at 94 + 74 = 168 px under
    // the margin.
    EXPECT_NEAR(Named(fr, 0, QStringLiteral("Özet"))->Rect.top(), secondRow + 20 + 3 * 18, 0.01);
}

TEST(FrxBandFeatureTest, TheOverlayLiesOnEveryPage)
{
    const QByteArray layout = FrxLayout(Band("TfrxOverlay", "Uzeri", 0, 30, Memo("Taslak", QStringLiteral("TASLAK"), 300, 0))
                                        + Band("TfrxMasterData", "Ana", 60, 20, Memo("Ad", QStringLiteral("[frDB.\"ADI\"]")), kFrDB));
    // A page takes 52 rows of 20 px, so 130 rows fill two pages and put 26 on a third. Had the
    // overlay taken up its 30 px there would still be three pages (50 + 50 + 30), so the page
    // count alone does not show that it takes no room; the position of the first row does.
    TFrxTestDataset ds = Items(130);
    TFrxReport fr;
    fr.LoadFromBytes(layout);
    fr.SetDataset(QStringLiteral("frDB"), &ds, TFrxDatasetOpen::Never);
    ASSERT_TRUE(fr.Prepare());
    ASSERT_EQ(fr.PageCount(), 3);
    for (int p = 0; p < 3; ++p) {
        // Looked up page by page, because a total over the report could hide a page with two
        // overlays and another with none.
        const TFrxPreparedObject* o = Named(fr, p, QStringLiteral("TASLAK"));
        ASSERT_TRUE(o) << p;
        EXPECT_NEAR(o->Rect.top(), kTop, 0.01);
    }
    // The first row is not pushed down by it: it lies over the rows.
    EXPECT_NEAR(Named(fr, 0, QStringLiteral("Kalem 1"))->Rect.top(), kTop, 0.01);
    // The exported text is checked as well, since the overlay has to reach the PDF once per page
    // and not merely be among the prepared objects.
    QTemporaryDir dir;
    EXPECT_EQ(PdfOf(fr, dir).count(QStringLiteral("TASLAK")), 3);
}

// Each keep rule keeps its pair on one page where, without it, the page end parts them.
TEST(FrxBandFeatureTest, KeepRulesKeepWhatBelongsTogetherOnOnePage)
{
    // An A4 page holds 1047 px between its margins: 52 rows of 20 px and 7 px to spare.
    const struct {
        // Doubles as the attribute's name in the layout: the loop below strips it from the text to
        // get the same layout without the rule, so it must be spelled exactly as the attribute is.
        const char* rule;
        // Heights are chosen so that a page ends between the pair. KeepChild: 20 pairs of 50 px
        // take 1000, row 21 ends at 1020, and its 30 px child would end at 1050. KeepHeader: title
        // and column heading take 1040, leaving 7 px for a 20 px row.
        QString layout;
        // KeepTogether: the title and twelve blocks of 80 px take 990, so row 13 and its first
        // detail fit, up to 1030, but the second detail would end at 1050. The last detail is
        // looked up, as the first would share the page even without the rule. KeepFooter: 52 rows
        // take 1040 and the footer no longer fits, so the last row has to move with it.
        QString upper, lower;   // must share a page
    } cases[] = {
        {"KeepChild",
         Band("TfrxMasterData", "Ana", 40, 20, Memo("Ad", QStringLiteral("[frDB.\"ADI\"]")),
              kFrDB + QStringLiteral(" Child=\"Alt\" KeepChild=\"True\""))
             + Band("TfrxChild", "Alt", 70, 30, Memo("AltAd", QStringLiteral("alt [frDB.\"ADI\"]"))),
         QStringLiteral("Kalem 21"), QStringLiteral("alt Kalem 21")},
        {"KeepHeader",
         Band("TfrxReportTitle", "Baslik", 0, 1030, Memo("Ust", QStringLiteral("Üst")))
             + Band("TfrxHeader", "Basliklar", 1040, 10, Memo("Sutun", QStringLiteral("Ürün adı")), QStringLiteral("KeepHeader=\"True\""))
             + Band("TfrxMasterData", "Ana", 1060, 20, Memo("Ad", QStringLiteral("[frDB.\"ADI\"]")), kFrDB),
         QStringLiteral("Ürün adı"), QStringLiteral("Kalem 1")},
        {"KeepTogether",  // under a title of 30 px, master rows of 20 px with three detail rows of 20 px each
         Band("TfrxReportTitle", "Baslik", 0, 30, Memo("Ust", QStringLiteral("Üst")))
             + Band("TfrxMasterData", "Ana", 40, 20, Memo("Ad", QStringLiteral("[frDB.\"ADI\"]")), kFrDB + QStringLiteral(" KeepTogether=\"True\""))
             + Band("TfrxDetailData", "Detay", 70, 20, Memo("DetayAd", QStringLiteral("[frDB.\"ADI\"] / [Detaylar.\"ADI\"]")),
                    QStringLiteral("DataSet=\"Detaylar\" DataSetName=\"Detaylar\"")),
         QStringLiteral("Kalem 13"), QStringLiteral("Kalem 13 / Kalem 3")},
        {"KeepFooter",
         Band("TfrxMasterData", "Ana", 40, 20, Memo("Ad", QStringLiteral("[frDB.\"ADI\"]")), kFrDB + QStringLiteral(" KeepFooter=\"True\""))
             + Band("TfrxFooter", "Toplam", 70, 20, Memo("Say", QStringLiteral("Toplam [COUNT(Ana)]"))),
         QStringLiteral("Kalem 52"), QStringLiteral("Toplam 52")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        // Both runs matter: with the rule the pair shares a page, without it the same layout must
        // part, or the first run would prove nothing about the rule.
        for (const bool keep : {true, false}) {
            QString body = c.layout;
            if (!keep)
                body.replace(QStringLiteral("%1=\"True\"").arg(QLatin1String(c.rule)), QString());
            // The footer case needs exactly 52 rows to fill the page; in the others the pair that
            // would part is at row 21 or earlier. The detail rows are bound in every case, though
            // one layout uses them, and an unused dataset must not raise a warning.
            TFrxTestDataset ds = Items(QString(c.rule) == QLatin1String("KeepFooter") ? 52 : 21), details = Items(3);
            TFrxReport fr;
            fr.LoadFromBytes(FrxLayout(body));
            fr.SetDataset(QStringLiteral("frDB"), &ds, TFrxDatasetOpen::Never);
            fr.SetDataset(QStringLiteral("Detaylar"), &details, TFrxDatasetOpen::Never);
            ASSERT_TRUE(fr.Prepare());
            EXPECT_TRUE(fr.Warnings().isEmpty()) << fr.Warnings().join(QLatin1Char('\n')).toStdString();
            const int upper = PageOf(fr, c.upper), lower = PageOf(fr, c.lower);
            // Both texts must have been found before their pages are compared: two results of -1
            // would pass as "together".
            ASSERT_GE(upper, 0);
            ASSERT_GE(lower, 0);
            if (keep)
                EXPECT_EQ(upper, lower);
            else
                EXPECT_EQ(upper + 1, lower);  // the fixture does part them without the rule
        }
    }
}

// Rows in groups of the given sizes: GRUP numbers the group, ADI the row.
TFrxTestDataset Groups(const std::vector<int>& sizes)
{
    // The row number runs on across groups, so each row's text is unique in the report: sizes {5,
    // 55} give "Kalem 1" to "Kalem 5" in group 1 and "Kalem 6" to "Kalem 60" in group 2. Rows of
    // one group lie next to each other, as a group header that breaks on a changed value needs.
    std::vector<QVariantList> rows;
    int n = 0;
    for (size_t g = 0; g < sizes.size(); ++g)
        for (int i = 0; i < sizes[g]; ++i)
            rows.push_back({int(g + 1), QStringLiteral("Kalem %1").arg(++n)});
    return TFrxTestDataset({QStringLiteral("GRUP"), QStringLiteral("ADI")}, std::move(rows));
}

// Moving a group to the next page must not cost or repeat anything: besides the page each group
// stands on, the test compares the rows printed, the times the script's event ran and the engine's
// own count.
TEST(FrxBandFeatureTest, AGroupKeptTogetherStartsTheNextPageWhole)
{
    // Header, rows and footer of 20 px each: a group of five takes 140 px, so on an
    // A4 page (1047 px) the eighth group would part; a group of 55 is taller than a page.
    const QString script = QStringLiteral(
        "var Sayac: Integer;\n"
        "procedure AdOnBeforePrint(Sender: TfrxComponent);\nbegin\n  Sayac := Sayac + 1;\nend;\n"
        "begin\n  Sayac := 0;\nend.");
    // Builds the same report with or without KeepTogether on the group header. COUNT(Ana) appears
    // twice with different reach: in the group footer it is expected to give the group's own size,
    // in the summary all rows.
    const auto layout = [&](bool keep) {
        return FrxLayout(Band("TfrxGroupHeader", "Grup", 0, 20, Memo("GrupAd", QStringLiteral("Grup [frDB.\"GRUP\"]")),
                              QStringLiteral("Condition=\"frDB.&#34;GRUP&#34;\"") + (keep ? QStringLiteral(" KeepTogether=\"True\"") : QString()))
                             + Band("TfrxMasterData", "Ana", 30, 20,
                                    FrxMemo(QStringLiteral("Ad"), QStringLiteral("[frDB.\"ADI\"]"), 0, 0, 200, 18,
                                            QStringLiteral("OnBeforePrint=\"AdOnBeforePrint\"")),
                                    kFrDB)
                             + Band("TfrxGroupFooter", "GrupSonu", 60, 20, Memo("Say", QStringLiteral("Grup [frDB.\"GRUP\"] adet [COUNT(Ana)]")))
                             + Band("TfrxReportSummary", "Ozet", 90, 20,
                                    Memo("Betik", QStringLiteral("Betik [Sayac] Motor [COUNT(Ana)]"), 0, 0, 400)),
                         QString(), QString(), FrxScriptAttribute(script));
    };
    const struct {
        const char* name;
        std::vector<int> sizes;
        // partedGroup is the group the page end would cut, and pageOfItsHeader its zero-based page
        // when kept. Seven groups of five take 980 px, so the eighth has 67 px left for its 140
        // and moves to page 1. The group of 55 needs 1140 px: it also starts on page 1, but still
        // has to continue on the page after.
        int rows, partedGroup, pageOfItsHeader;
    } cases[] = {
        {"groups of five", std::vector<int>(12, 5), 60, 8, 1},
        {"a group taller than a page", {5, 55}, 60, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool keep : {true, false}) {
            SCOPED_TRACE(keep ? "kept" : "not kept");
            TFrxTestDataset ds = Groups(c.sizes);
            TFrxReport fr;
            ASSERT_NO_FATAL_FAILURE(PrepareQuietly(fr, layout(keep), ds));
            const QString parted = QStringLiteral("Grup %1").arg(c.partedGroup);
            // Without the rule both parted groups begin on page 0, after 980 px in the first case
            // and after 140 px in the second.
            EXPECT_EQ(PageOf(fr, parted), keep ? c.pageOfItsHeader : 0);
            // Every group that fits a page stands whole on one.
            for (size_t g = 1; g <= c.sizes.size(); ++g) {
                const int top = PageOf(fr, QStringLiteral("Grup %1").arg(g));
                // The footer's text carries the group's size, so finding it also proves that the
                // count started over for this group.
                const int bottom = PageOf(fr, QStringLiteral("Grup %1 adet %2").arg(g).arg(c.sizes[g - 1]));
                ASSERT_GE(top, 0);
                ASSERT_GE(bottom, 0);
                // Rows plus 40 px for header and footer: 5 * 20 + 40 = 140 is checked, while 55 *
                // 20 + 40 = 1140 is left out, as no page could hold it whole.
                if (keep && c.sizes[g - 1] * 20 + 40 < 1047)
                    EXPECT_EQ(top, bottom) << g;
            }
            // Shows that the page end does cut this group when nothing keeps it: the header stays
            // on the earlier page and the footer lands on a later one.
            if (!keep)
                EXPECT_LT(PageOf(fr, parted), PageOf(fr, QStringLiteral("Grup %1 adet %2").arg(c.partedGroup).arg(c.sizes[size_t(c.partedGroup - 1)])));
            // Each row printed once, its event counted once: the script's count is the engine's.
            QTemporaryDir dir;
            // Rows are counted in the exported text of the whole report, which catches a row left
            // behind on the old page as well as printed on the new one. The word boundaries in the
            // pattern stop "Kalem 1" from also counting "Kalem 10".
            const QString text = PdfOf(fr, dir);
            for (int row = 1; row <= c.rows; ++row)
                EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("\\bKalem %1\\b").arg(row))), 1) << row;
            // Both places of %1 take the same number, so this passes when script and engine agree
            // with each other and with the data, as in "Betik 60 Motor 60".
            EXPECT_TRUE(text.contains(QStringLiteral("Betik %1 Motor %1").arg(c.rows))) << text.toStdString();
        }
    }
}

// Here KeepTogether sits on the band that names the child, and it has to work the same for a
// footer and for a report summary.
TEST(FrxBandFeatureTest, ABandKeptTogetherKeepsItsChildOnItsPage)
{
    // 51 rows of 20 px leave room for a 20 px band under them, not for its 20 px child.
    for (const char* cls : {"TfrxFooter", "TfrxReportSummary"}) {
        SCOPED_TRACE(cls);
        for (const bool keep : {true, false}) {
            SCOPED_TRACE(keep ? "kept" : "not kept");
            const QByteArray layout = FrxLayout(
                Band("TfrxMasterData", "Ana", 0, 20, Memo("Ad", QStringLiteral("[frDB.\"ADI\"]")), kFrDB)
                + Band(cls, "Son", 30, 20, Memo("Toplam", QStringLiteral("Toplam [COUNT(Ana)]")),
                       QStringLiteral("Child=\"SonNot\"") + (keep ? QStringLiteral(" KeepTogether=\"True\"") : QString()))
                + Band("TfrxChild", "SonNot", 60, 20, Memo("Not", QStringLiteral("Son not"))));
            TFrxTestDataset ds = Items(51);
            TFrxReport fr;
            ASSERT_NO_FATAL_FAILURE(PrepareQuietly(fr, layout, ds));
            // The rule binds the band to its child, not to the rows before it: the last row stays
            // on the first page even when the footer or summary leaves.
            EXPECT_EQ(PageOf(fr, QStringLiteral("Kalem 51")), 0);
            // 51 rows end at 1020 px and the band at 1040, so unkept it still fits the first page
            // while the child, ending at 1060, does not. Kept, the band gives up that place and
            // follows the child to page 1.
            EXPECT_EQ(PageOf(fr, QStringLiteral("Toplam 51")), keep ? 1 : 0);
            EXPECT_EQ(PageOf(fr, QStringLiteral("Son not")), 1);
        }
    }
}

TEST(FrxBandFeatureTest, AHeaderInColumnsHeadsEachColumnOfItsRows)
{
    // The leading space separates this from kFrDB, to which it is appended for the rows; the
    // header has no other attributes, so it is trimmed there. Both bands must share these numbers
    // for the headings to stand over their rows.
    const QString across = QStringLiteral(" Columns=\"3\" ColumnWidth=\"200\" ColumnGap=\"20\"");
    const QByteArray layout = FrxLayout(
        Band("TfrxHeader", "Basliklar", 0, 20, Memo("Sutun", QStringLiteral("Ürün adı"), 0, 0, 150), across.trimmed())
        + Band("TfrxMasterData", "Ana", 30, 20, Memo("Ad", QStringLiteral("[frDB.\"ADI\"]"), 0, 0, 150), kFrDB + across));
    TFrxTestDataset ds = Items(7);
    TFrxReport fr;
    ASSERT_NO_FATAL_FAILURE(PrepareQuietly(fr, layout, ds));
    QList<double> lefts;
    // The same heading is printed three times, so the objects are gathered by text instead of
    // through Named. All of them have to stand on one line at the top.
    for (const TFrxPreparedObject& o : fr.PreparedPages()[0].Objects)
        if (o.Text == QStringLiteral("Ürün adı")) {
            lefts << o.Rect.left() - kLeft;
            EXPECT_NEAR(o.Rect.top(), kTop, 0.01);
        }
    ASSERT_EQ(lefts.size(), 3);
    // Sorted because the positions are what matters here, not the order in which the engine
    // created the headings.
    std::sort(lefts.begin(), lefts.end());
    // Columns are 200 px wide with a gap of 20, so they start every 220 px: 0, 220 and 440.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(lefts[c], c * 220, 0.01);
    // The three headings take the height of one line. Stacked, they would push the first row down
    // to 60 instead of 20.
    EXPECT_NEAR(Named(fr, 0, QStringLiteral("Kalem 1"))->Rect.top(), kTop + 20, 0.01);
    QTemporaryDir dir;
    EXPECT_EQ(PdfOf(fr, dir).count(QStringLiteral("Ürün adı")), 3);
}

TEST(FrxBandFeatureTest, ATablePlacesItsCellsByItsColumnsAndRows)
{
    // The text goes into an XML attribute as it is, so quotes in it must already be written as
    // &quot;. It is read as UTF-8 because the cells hold Turkish letters, while names are plain
    // ASCII.
    auto cell = [](const char* name, const char* text, const QString& attrs = QString()) {
        return QStringLiteral("<TfrxTableCell Name=\"%1\" Text=\"%2\" %3/>").arg(QLatin1String(name), QString::fromUtf8(text), attrs);
    };
    // H2 spans two columns, yet the row still lists the covered cell H3, with no text. Cells are
    // matched to columns by their order, so each row keeps three entries.
    const QString table =
        QStringLiteral("<TfrxTableObject Name=\"Tablo1\" Left=\"20\" Top=\"10\">"
                       "<TfrxTableColumn Name=\"S1\" Width=\"100\"/><TfrxTableColumn Name=\"S2\" Width=\"150\"/>"
                       "<TfrxTableColumn Name=\"S3\" Width=\"80\"/>"
                       "<TfrxTableRow Name=\"R1\" Height=\"20\">%1%2%3</TfrxTableRow>"
                       "<TfrxTableRow Name=\"R2\" Height=\"25\">%4%5%6</TfrxTableRow></TfrxTableObject>")
            .arg(cell("H1", "Ürün"), cell("H2", "Açıklama", QStringLiteral("ColSpan=\"2\"")), cell("H3", ""),
                 cell("C1", "[frDB.&quot;ADI&quot;]"), cell("C2", "çok güzel"), cell("C3", "[Line#]"));
    // A second table in the same band keeps the first one's cells where they are.
    const QString second = QStringLiteral("<TfrxTableObject Name=\"Tablo2\" Left=\"400\" Top=\"0\"><TfrxTableColumn Name=\"T2S\" Width=\"90\"/>"
                                          "<TfrxTableRow Name=\"T2R\" Height=\"15\">%1</TfrxTableRow></TfrxTableObject>")
                               .arg(cell("D1", "İkinci"));
    // The band is 60 px high and the taller table ends at 10 + 20 + 25 = 55, so the band does not
    // grow and the second data row repeats everything exactly 60 px lower.
    const QByteArray layout = FrxLayout(Band("TfrxMasterData", "Ana", 40, 60, table + second, kFrDB));
    TFrxTestDataset ds = Items(2);
    TFrxReport fr;
    ASSERT_NO_FATAL_FAILURE(PrepareQuietly(fr, layout, ds));
    const struct {
        const char* text;
        // Measured from the margin corner. A cell's left is the table's Left plus the widths
        // before it: the third column starts at 20 + 100 + 150 = 270. Its top adds the rows above:
        // 10 + 20 = 30, and 90 in the second data row. The spanning cell is 150 + 80 = 230 wide.
        double left, top, width, height;
    } expected[] = {
        {"Ürün", 20, 10, 100, 20},     {"Açıklama", 120, 10, 230, 20},  // spans the second and third column
        {"Kalem 1", 20, 30, 100, 25},  {"çok güzel", 120, 30, 150, 25}, {"1", 270, 30, 80, 25},
        {"Kalem 2", 20, 90, 100, 25},  {"2", 270, 90, 80, 25},          {"İkinci", 400, 0, 90, 15},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.text);
        // Headings and the second table print once per data row; the expected places are those in
        // the first one.
        const TFrxPreparedObject* o = Named(fr, 0, QString::fromUtf8(e.text));
        ASSERT_TRUE(o);
        EXPECT_NEAR(o->Rect.left(), kLeft + e.left, 0.01);
        EXPECT_NEAR(o->Rect.top(), kTop + e.top, 0.01);
        EXPECT_NEAR(o->Rect.width(), e.width, 0.01);
        EXPECT_NEAR(o->Rect.height(), e.height, 0.01);
    }
    QTemporaryDir dir;
    // The Turkish letters must also come back out of the PDF as readable text, for the spanning
    // cell and for a plain one.
    const QString pdf = PdfOf(fr, dir);
    EXPECT_TRUE(pdf.contains(QStringLiteral("Açıklama")) && pdf.contains(QStringLiteral("çok güzel"))) << pdf.toStdString();
}

TEST(FrxBandFeatureTest, PageColumnsFillOneAfterTheOther)
{
    // On a page ColumnWidth is in millimetres, so two columns of 95 fill the 190 mm between the
    // margins; on a band the other tests give it in pixels.
    const QByteArray layout = FrxLayout(Band("TfrxMasterData", "Ana", 40, 20, Memo("Ad", QStringLiteral("[frDB.\"ADI\"]"), 0, 0, 150), kFrDB),
                                        QStringLiteral("Columns=\"2\" ColumnWidth=\"95\""));
    TFrxTestDataset ds = Items(110);  // 52 a column: two columns on page 1, the rest on page 2
    TFrxReport fr;
    ASSERT_NO_FATAL_FAILURE(PrepareQuietly(fr, layout, ds));
    ASSERT_EQ(fr.PageCount(), 2);
    const double column = 95 * FrxPixelsPerMm;
    const struct {
        int row, page, column, line;
    } where[] = {{1, 0, 0, 0}, {52, 0, 0, 51}, {53, 0, 1, 0}, {104, 0, 1, 51}, {105, 1, 0, 0}, {110, 1, 0, 5}};
    for (const auto& w : where) {
        SCOPED_TRACE(w.row);
        const TFrxPreparedObject* o = Named(fr, w.page, QStringLiteral("Kalem %1").arg(w.row));
        ASSERT_TRUE(o);
        EXPECT_NEAR(o->Rect.left(), kLeft + w.column * column, 0.01);
        EXPECT_NEAR(o->Rect.top(), kTop + w.line * 20, 0.01);
    }
}

TEST(FrxBandFeatureTest, ColumnHeadersAndFootersFrameEveryColumn)
{
    // Header and footer take 40 of the 1047 px, which leaves 1007 for rows of 20, so 50 fit where
    // the test without them gets 52. The 110 rows split into 50, 50 and 10.
    const QByteArray layout = FrxLayout(
        Band("TfrxColumnHeader", "SutunBasi", 0, 20, Memo("Bas", QStringLiteral("Ürünler")))
            + Band("TfrxMasterData", "Ana", 40, 20, Memo("Ad", QStringLiteral("[frDB.\"ADI\"]"), 0, 0, 150), kFrDB)
            + Band("TfrxColumnFooter", "SutunSonu", 80, 20, Memo("Son", QStringLiteral("Sütun [COUNT(Ana)]"))),
        QStringLiteral("Columns=\"2\" ColumnWidth=\"95\""));
    TFrxTestDataset ds = Items(110);  // 50 rows a column between header and footer
    TFrxReport fr;
    ASSERT_NO_FATAL_FAILURE(PrepareQuietly(fr, layout, ds));
    ASSERT_EQ(fr.PageCount(), 2);
    // The footer is expected at the bottom of the printable height (297 mm less two margins of
    // 10), less its own 20 px. The last column holds just ten rows and its footer must be down
    // there too, not under the last row.
    const double column = 95 * FrxPixelsPerMm, foot = kTop + 277 * FrxPixelsPerMm - 20;
    const struct {
        int page, column;
        const char* footer;
        // The count in the footer covers one column, so it starts over at each: "Sütun 50" twice
        // and then "Sütun 10", not a running 100 and 110.
        int firstRow;
    } columns[] = {{0, 0, "Sütun 50", 1}, {0, 1, "Sütun 50", 51}, {1, 0, "Sütun 10", 101}};
    for (const auto& c : columns) {
        SCOPED_TRACE(c.firstRow);
        const double left = kLeft + c.column * column;
        // The same header and footer texts occur in both columns of page 1, so every object is
        // tried against this column's exact place; Named could return the one from the other
        // column.
        bool header = false, footer = false;
        for (const TFrxPreparedObject& o : fr.PreparedPages()[size_t(c.page)].Objects) {
            header = header || (o.Text == QStringLiteral("Ürünler") && qAbs(o.Rect.left() - left) < 0.01 && qAbs(o.Rect.top() - kTop) < 0.01);
            footer = footer || (o.Text == QString::fromUtf8(c.footer) && qAbs(o.Rect.left() - left) < 0.01 && qAbs(o.Rect.top() - foot) < 0.01);
        }
        EXPECT_TRUE(header);
        EXPECT_TRUE(footer);
        const TFrxPreparedObject* first = Named(fr, c.page, QStringLiteral("Kalem %1").arg(c.firstRow));
        ASSERT_TRUE(first);
        EXPECT_NEAR(first->Rect.top(), kTop + 20, 0.01);
        EXPECT_NEAR(first->Rect.left(), left, 0.01);
    }
}

// Unlike page columns, band columns fill a line from left to right before going down.
TEST(FrxBandFeatureTest, BandColumnsLayRowsAcrossThenDown)
{
    const QByteArray layout = FrxLayout(
        Band("TfrxMasterData", "Ana", 40, 20, Memo("Ad", QStringLiteral("[frDB.\"ADI\"]"), 0, 0, 150),
             kFrDB + QStringLiteral(" Columns=\"3\" ColumnWidth=\"200\" ColumnGap=\"20\""))
        + Band("TfrxFooter", "Alt", 80, 20, Memo("Say", QStringLiteral("Toplam [COUNT(Ana)]"))));
    TFrxTestDataset ds = Items(7);
    TFrxReport fr;
    ASSERT_NO_FATAL_FAILURE(PrepareQuietly(fr, layout, ds));
    for (int row = 1; row <= 7; ++row) {
        SCOPED_TRACE(row);
        const TFrxPreparedObject* o = Named(fr, 0, QStringLiteral("Kalem %1").arg(row));
        ASSERT_TRUE(o);
        // With columns every 220 px, row 5 gives (5 - 1) % 3 = 1 and (5 - 1) / 3 = 1: second
        // column, second line, so 220 px across and 20 px down.
        EXPECT_NEAR(o->Rect.left(), kLeft + ((row - 1) % 3) * 220, 0.01);
        EXPECT_NEAR(o->Rect.top(), kTop + ((row - 1) / 3) * 20, 0.01);
    }
    // The footer under the last line of columns, not beside it.
    EXPECT_NEAR(Named(fr, 0, QStringLiteral("Toplam 7"))->Rect.top(), kTop + 3 * 20, 0.01);
    // Seven rows leave the third line with one item and two free places; the footer must go back
    // to the left margin and not continue in a free column.
    EXPECT_NEAR(Named(fr, 0, QStringLiteral("Toplam 7"))->Rect.left(), kLeft, 0.01);
}

TEST(FrxBandFeatureTest, ALayoutsOwnQueryIsRunByTheCallersRunner)
{
    // The band refers to the query by its UserName, "Urunler", while warnings name the component,
    // "ADOQuery1". The line break in the SQL is written as character references because it sits in
    // an attribute.
    const QByteArray layout = FrxLayout(Band("TfrxMasterData", "Ana", 0, 20, Memo("Ad", QStringLiteral("[Urunler.\"ADI\"]")),
                                             QStringLiteral("DataSet=\"Urunler\" DataSetName=\"Urunler\"")),
                                        QString(),
                                        QStringLiteral("<TfrxDataPage Name=\"Data\"><TfrxADOQuery Name=\"ADOQuery1\" UserName=\"Urunler\" "
                                                       "SQL.Text=\"SELECT ADI&#13;&#10;FROM URUNLER\"/></TfrxDataPage>"));
    // Without a runner: said with the query's name, and the band prints no rows.
    {
        // A query nobody can run does not make Prepare fail: the report still gets its one page,
        // with no text on it, and the warning is how the caller learns why.
        TFrxReport fr;
        fr.LoadFromBytes(layout);
        ASSERT_TRUE(fr.Prepare());
        EXPECT_EQ(fr.PageCount(), 1);
        EXPECT_TRUE(FrxPageTexts(fr)[0].isEmpty());
        ASSERT_FALSE(fr.Warnings().isEmpty());
        EXPECT_TRUE(fr.Warnings()[0].contains(QLatin1String("ADOQuery1"))) << fr.Warnings()[0].toStdString();
    }
    // With one: asked once a preparation, under the user name, with the SQL's lines.
    QStringList asked;
    // Notes each call as "name|sql" and hands back a fresh dataset. Returning it as a shared_ptr
    // lets it live on after the runner has returned.
    auto runner = [&](const QString& name, const QString& sql, const TFrxQueryParams&, QString&) -> std::shared_ptr<IFrxDataset> {
        asked << name + QLatin1Char('|') + sql;
        return std::make_shared<TFrxTestDataset>(Items(2));
    };
    TFrxReport fr;
    fr.LoadFromBytes(layout);
    fr.SetQueryRunner(runner);
    ASSERT_TRUE(fr.Prepare());
    EXPECT_EQ(FrxJoin(FrxPageTexts(fr)[0]), "Kalem 1|Kalem 2");
    // A single entry proves one call for the preparation. It also shows that the carriage return
    // and line feed of the layout arrive as one "\n".
    EXPECT_EQ(asked, QStringList{QStringLiteral("Urunler|SELECT ADI\nFROM URUNLER")});
    EXPECT_TRUE(fr.Warnings().isEmpty()) << fr.Warnings().join(QLatin1Char('\n')).toStdString();
    // A dataset the caller binds under the query's name takes its place.
    TFrxTestDataset own = Items(1);
    // The runner is still set at this point. The one row printed shows that the bound dataset is
    // used and that a second Prepare replaces the earlier pages; the unchanged size of asked shows
    // that the runner was not called again.
    fr.SetDataset(QStringLiteral("Urunler"), &own, TFrxDatasetOpen::Never);
    ASSERT_TRUE(fr.Prepare());
    EXPECT_EQ(FrxJoin(FrxPageTexts(fr)[0]), "Kalem 1");
    EXPECT_EQ(asked.size(), 1);
}

TEST(FrxBandFeatureTest, ALayoutQuerysParametersAreBoundWithTheirValuesWhenItsBandStarts)
{
    // Three master rows (groups 1, 2, 3); the detail query reads the rows of one group.
    const auto layout = [](const QString& query) {
        // The detail band reads from the query, which sits on the data page, so its parameters can
        // depend on the master row being printed.
        return FrxLayout(Band("TfrxMasterData", "Ana", 0, 20, Memo("Grup", QStringLiteral("Grup [frDB.\"GRUP\"]")), kFrDB)
                             + Band("TfrxDetailData", "Detay", 30, 20, Memo("Ad", QStringLiteral("[Kalemler.\"ADI\"]")),
                                    QStringLiteral("DataSet=\"Kalemler\" DataSetName=\"Kalemler\"")),
                         QString(), QStringLiteral("<TfrxDataPage Name=\"Data\">%1</TfrxDataPage>").arg(query));
    };
    // %1 leaves room for further attributes, such as Master. The tag is left open because the
    // parameter elements follow; each case closes it.
    const QString open = QStringLiteral("<TfrxADOQuery Name=\"ADOQuery1\" UserName=\"Kalemler\" %1 "
                                        "SQL.Text=\"SELECT ADI FROM KALEMLER WHERE GRUP = :GRUP AND ADET &gt;= :ENAZ\">");
    // A second parameter with a fixed value in the working cases, which shows that several are
    // passed on together and in their order.
    const QString minimum = QStringLiteral("<item Name=\"ENAZ\" DataType=\"ftInteger\" Value=\"2\"/>");
    const struct {
        const char* form;
        QString query;
        // A detail text such as "G1 2+" is made by the runner from the values it received, so this
        // string also tells which value was bound under which master row. With a fixed value of 2,
        // "G2 2+" appears under all three.
        QString pages;   // what prints; empty where the query is not run
        // Part of the warning expected when the query is refused, such as the direction or the
        // element's name; empty for the forms that work.
        QString problem; // what the warning says
    } cases[] = {
        {"an expression of the master row",
         open.arg(QString()) + QStringLiteral("<Parameters><item Name=\"GRUP\" DataType=\"ftInteger\" Expression=\"&lt;frDB.&#34;GRUP&#34;&gt;\"/>")
             + minimum + QStringLiteral("</Parameters></TfrxADOQuery>"),
         QStringLiteral("Grup 1|G1 2+|Grup 2|G2 2+|Grup 3|G3 2+"), QString()},
        {"the master's field of its name",
         open.arg(QStringLiteral("Master=\"frDB\"")) + QStringLiteral("<Parameters><item Name=\"GRUP\" DataType=\"ftInteger\"/>") + minimum
             + QStringLiteral("</Parameters></TfrxADOQuery>"),
         QStringLiteral("Grup 1|G1 2+|Grup 2|G2 2+|Grup 3|G3 2+"), QString()},
        {"a fixed value",
         open.arg(QString()) + QStringLiteral("<Params><item Name=\"GRUP\" Value=\"2\"/>") + minimum + QStringLiteral("</Params></TfrxADOQuery>"),
         QStringLiteral("Grup 1|G2 2+|Grup 2|G2 2+|Grup 3|G2 2+"), QString()},
        {"a parameter that returns a value",
         open.arg(QString()) + QStringLiteral("<Parameters><item Name=\"GRUP\" Direction=\"pdOutput\"/></Parameters></TfrxADOQuery>"),
         QStringLiteral("Grup 1|Grup 2|Grup 3"), QStringLiteral("pdOutput")},
        {"a parameter without a name",
         open.arg(QString()) + QStringLiteral("<Parameters><item Expression=\"1\"/></Parameters></TfrxADOQuery>"),
         QStringLiteral("Grup 1|Grup 2|Grup 3"), QStringLiteral("item")},
        {"another element under the query",
         open.arg(QString()) + QStringLiteral("<Macros><item Name=\"M\"/></Macros></TfrxADOQuery>"),
         QStringLiteral("Grup 1|Grup 2|Grup 3"), QStringLiteral("Macros")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        QStringList asked;
        // Stands in for the database. It records the bound values, for example "GRUP=1,ENAZ=2".
        // The checks inside are EXPECT and not ASSERT, because an ASSERT returns without a value
        // and this lambda must return a dataset.
        auto runner = [&](const QString& name, const QString& sql, const TFrxQueryParams& params, QString&) -> std::shared_ptr<IFrxDataset> {
            EXPECT_EQ(name, QStringLiteral("Kalemler"));
            EXPECT_TRUE(sql.contains(QLatin1String(":GRUP")));  // bound, not written into the text
            QStringList shown;
            for (const auto& [n, v] : params)
                shown << n + QLatin1Char('=') + v.toString();
            asked << shown.join(QLatin1Char(','));
            // Taken by position: GRUP comes first and ENAZ second, as the layout lists them.
            const QString group = params.value(0).second.toString(), least = params.value(1).second.toString();
            return std::make_shared<TFrxTestDataset>(QStringList{QStringLiteral("ADI")},
                                                     std::vector<QVariantList>{{QStringLiteral("G%1 %2+").arg(group, least)}});
        };
        std::vector<QVariantList> masters{{1}, {2}, {3}};
        TFrxTestDataset frDB({QStringLiteral("GRUP")}, masters);
        TFrxReport fr;
        fr.LoadFromBytes(layout(c.query));
        fr.SetDataset(QStringLiteral("frDB"), &frDB, TFrxDatasetOpen::Never);
        fr.SetQueryRunner(runner);
        ASSERT_TRUE(fr.Prepare());
        // Refused queries are covered here too: the three master rows still print, merely without
        // details.
        EXPECT_EQ(FrxJoin(FrxPageTexts(fr)[0]), c.pages.toStdString());
        if (c.problem.isEmpty()) {
            EXPECT_TRUE(fr.Warnings().isEmpty()) << fr.Warnings().join(QLatin1Char('\n')).toStdString();
            // Run again only when the values change: a fixed value runs once.
            EXPECT_EQ(asked.size(), c.pages.count(QStringLiteral("G2")) == 3 ? 1 : 3) << asked.join(QLatin1Char(' ')).toStdString();
            // Drops the first parameter and compares the rest, so the fixed minimum must arrive
            // with its value in second place.
            EXPECT_EQ(asked.first().section(QLatin1Char(','), 1), QStringLiteral("ENAZ=2"));
        } else {
            // A query with a part that is not supported must not reach the runner at all, not even
            // with that part left out, since its rows could then be the wrong ones.
            EXPECT_TRUE(asked.isEmpty());
            ASSERT_FALSE(fr.Warnings().isEmpty());
            EXPECT_TRUE(fr.Warnings()[0].contains(QLatin1String("ADOQuery1")) && fr.Warnings()[0].contains(c.problem))
                << fr.Warnings()[0].toStdString();
        }
    }
}

} // namespace
