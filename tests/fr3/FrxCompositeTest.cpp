// Charts, cross-tabs, rich text, gauges, maps and OLE pictures of a layout, read back
// from the PDF (pdftotext) and from the picture export.
#include "FrxComposite.h"
#include "FrxCompositeFixtures.h"
#include "FrxExport.h"
#include "FrxExportFormats.h"
#include "FrxTestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>
#include <QtEndian>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>

namespace {

// Layout text goes into double-quoted XML attributes, so quotes, angle brackets and ampersands
// must become entities. An expression such as <frDB."ADET"> would otherwise end the attribute at
// its first quote.
QString Esc(const QString& s)
{
    return s.toHtmlEscaped();
}

// Sales rows: branch, month, amount.
TFrxTestDataset SalesRows(const std::vector<std::tuple<QString, int, double>>& rows)
{
    std::vector<QVariantList> data;
    // The order of the values must match the field names given below, since the dataset has only
    // the position to tell which value belongs to which field.
    for (const auto& [sube, ay, tutar] : rows)
        data.push_back({sube, ay, tutar});
    return TFrxTestDataset({QStringLiteral("SUBE"), QStringLiteral("AY"), QStringLiteral("TUTAR")}, data);
}

// One value a GROUP BY over the same rows gives, by SQLite.
std::map<QString, double> GroupBy(const std::vector<std::tuple<QString, int, double>>& rows, const QString& func, const QString& by)
{
    sqlite3* db = nullptr;
    // The rows go into a throwaway in-memory database, so the expected sums come from an engine
    // that shares no code with the cross-tab under test.
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE s(SUBE TEXT, AY INTEGER, TUTAR REAL)", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO s VALUES(?,?,?)", -1, &ins, nullptr);
    for (const auto& [sube, ay, tutar] : rows) {
        const QByteArray s = sube.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once. The statement outlives this pass
        // of the loop while the byte array does not, so a static binding would leave a dangling
        // pointer.
        sqlite3_bind_text(ins, 1, s.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(ins, 2, ay);
        sqlite3_bind_double(ins, 3, tutar);
        sqlite3_step(ins);
        // A stepped statement must be reset before it can be bound and run again. The old bindings
        // stay after a reset, but the next pass overwrites all three.
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    // Column and function names cannot be bound as parameters, so they are put into the SQL text
    // itself. Pass only fixed names such as SUM and SUBE here.
    const QByteArray sql = QStringLiteral("SELECT %1, %2(TUTAR) FROM s GROUP BY %1").arg(by, func).toUtf8();
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &q, nullptr);
    std::map<QString, double> out;
    // Keys are read as text even for the integer month, so the map sorts them as text. That equals
    // number order only while the months have one digit: "10" would come before "2".
    while (sqlite3_step(q) == SQLITE_ROW)
        out[QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)))] = sqlite3_column_double(q, 1);
    sqlite3_finalize(q);
    sqlite3_close(db);
    return out;
}

// Reads a number printed in the Turkish manner. The thousands dots must go before the comma
// becomes the decimal point: "1.175,5" turns into "1175,5" and then "1175.5". In the other order
// the new decimal point would be removed too. Text that is not a number gives 0, so callers that
// could meet an empty text must check for it themselves.
double Num(QString t)
{
    return t.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

// The report must have been prepared first, since its prepared pages are what is written. The
// returned path is good only as long as the temporary directory lives, and a second export under
// the same name in one directory uses the same path.
QString ExportPdf(const TFrxReport& fr, const QTemporaryDir& dir, const QString& name = QStringLiteral("r.pdf"))
{
    const QString path = dir.filePath(name);
    FrxExportPdf(fr.PreparedPages(), path, QStringLiteral("test"));
    return path;
}

// The extra attributes are pasted in as they are, so the caller must escape their values. Both
// DataSet and DataSetName are given, and the names must match the one passed to SetDataset and the
// field names of SalesRows.
QString CrossView(const QString& attrs)
{
    return QStringLiteral("<TfrxDBCrossView Name=\"Capraz\" Left=\"0\" Top=\"0\" Width=\"400\" Height=\"40\" DataSet=\"frDB\" "
                          "DataSetName=\"frDB\" RowFields.Text=\"SUBE\" ColumnFields.Text=\"AY\" CellFields.Text=\"TUTAR\" %1/>")
        .arg(attrs);
}

// Prepares a layout of one data band over `ds` holding `body`; no warnings expected.
void PrepareRows(TFrxReport& fr, TFrxTestDataset& ds, double height, const QString& body)
{
    // The band needs the dataset's name in its attributes to print one copy of the body for each
    // row, so the name here and the one in SetDataset below must stay the same.
    fr.LoadFromBytes(FrxLayout(FrxBand(QStringLiteral("TfrxMasterData"), QStringLiteral("Ana"), 0, height, body,
                                       QStringLiteral("DataSet=\"frDB\" DataSetName=\"frDB\""))));
    fr.SetDataset(QStringLiteral("frDB"), &ds, TFrxDatasetOpen::Never);
    // A failed ASSERT returns from this helper only, not from the test that called it. Callers
    // therefore have to check HasFatalFailure before they touch the prepared pages.
    ASSERT_TRUE(fr.Prepare());
    EXPECT_TRUE(fr.Warnings().isEmpty()) << fr.Warnings().join(QLatin1Char('\n')).toStdString();
}

// The rows are out of order on purpose of coverage: Kadıköy has month 1 twice (120.5 + 10 share a
// cell) and Üsküdar has no month 2 (an empty cell). The branch sums are 1175.5, 165.5 and 307.25,
// the month sums 217.75, 64.5 and 1366, and the whole is 1648.25. The fractions are halves and
// quarters, which a double holds exactly, so sums can be compared without a tolerance whatever the
// order of adding.
const std::vector<std::tuple<QString, int, double>> kSales = {
    {QStringLiteral("Kadıköy"), 1, 120.5}, {QStringLiteral("Beşiktaş"), 1, 80},   {QStringLiteral("Kadıköy"), 2, 45},
    {QStringLiteral("Üsküdar"), 3, 300},   {QStringLiteral("Beşiktaş"), 2, 19.5}, {QStringLiteral("Kadıköy"), 1, 10},
    {QStringLiteral("Üsküdar"), 1, 7.25},  {QStringLiteral("Beşiktaş"), 3, 66},   {QStringLiteral("Kadıköy"), 3, 1000},
};

} // namespace

TEST(FrxCompositeTest, BarHeightsFollowTheValuesAndTheLabelsAreText)
{
    // A bar chart in blue (0xFF0000 is blue as the file stores colours) and a pie, both
    // over the same dataset.
    TStreamWriter bar;
    // The writer follows the nesting of the stream: an object's properties come first and are
    // closed by EndProps, then its children, closed by EndChildren. The series is a child of the
    // chart, hence two EndChildren calls in a row at the end, the first for the series' own empty
    // list.
    bar.Begin("TChart", "Chart");
    bar.Strings("Title.Text.Strings", {QStringLiteral("Satis Grafigi")});
    bar.Utf8("BottomAxis.Title.Caption", QStringLiteral("Ürünler"));
    bar.EndProps();
    bar.Begin("TBarSeries", "Series1");
    bar.Int("SeriesColor", 0xFF0000);
    bar.Bool("Marks.Visible", true);
    bar.Utf8("Title", QStringLiteral("Adet"));
    bar.EndProps();
    bar.EndChildren();
    bar.EndChildren();
    TStreamWriter pie;
    pie.Begin("TChart", "Chart");
    pie.Strings("Title.Text.Strings", {QStringLiteral("Pay")});
    pie.EndProps();
    pie.Begin("TPieSeries", "Series1");
    pie.EndProps();
    pie.EndChildren();
    pie.EndChildren();
    // The same series item feeds both charts. Here the sources are plain field references without
    // angle brackets, but their quotes still need escaping.
    const QString item = QStringLiteral("<TfrxSeriesItem DataType=\"dtDBData\" DataSet=\"frDB\" DataSetName=\"frDB\" "
                                        "XSource=\"%1\" YSource=\"%2\"/>")
                             .arg(Esc(QStringLiteral("frDB.\"URUN\"")), Esc(QStringLiteral("frDB.\"ADET\"")));
    // The three texts are filled in by one arg call with several arguments, which replaces all
    // markers in one pass, so %2 may stand twice and nothing inside an inserted text is taken for
    // a marker.
    const QString charts =
        QStringLiteral("<TfrxChartView Name=\"Cubuk\" Left=\"0\" Top=\"0\" Width=\"500\" Height=\"300\" Chart=\"%1\">%2</TfrxChartView>"
                       "<TfrxChartView Name=\"Pasta\" Left=\"0\" Top=\"320\" Width=\"400\" Height=\"250\" Chart=\"%3\">%2</TfrxChartView>")
            .arg(bar.Hex(), item, pie.Hex());
    TFrxTestDataset ds({QStringLiteral("URUN"), QStringLiteral("ADET")},
                       {{QStringLiteral("Çay"), 10}, {QStringLiteral("Kahve"), 25}, {QStringLiteral("Su"), 5}, {QStringLiteral("Ayran"), 20}});
    TFrxReport fr;
    fr.LoadFromBytes(FrxLayout(FrxBand(QStringLiteral("TfrxReportTitle"), QStringLiteral("Baslik"), 0, 600, charts)));
    fr.SetDataset(QStringLiteral("frDB"), &ds, TFrxDatasetOpen::Never);
    ASSERT_TRUE(fr.Prepare());
    EXPECT_TRUE(fr.Warnings().isEmpty()) << fr.Warnings().join(QLatin1Char('\n')).toStdString();

    QTemporaryDir dir;
    // At 192 dots per inch one layout pixel becomes two picture pixels, hence the factor 2 in the
    // position handed to FrxBarHeights: the page margin plus the chart's height of 300, its bottom
    // edge. The pie starts 20 pixels further down.
    const QImage img = FrxExportPng(fr, dir, 192);
    ASSERT_FALSE(img.isNull());
    // Columns of pure series blue: each bar is a run of such columns; its height is the
    // count of blue pixels in the run's middle column.
    const std::vector<int> heights = FrxBarHeights(img, qRgb(0, 0, 255), int((10 * FrxPixelsPerMm + 300) * 2), 40);
    // This must stop the test, because the loop below indexes four heights and divides by the
    // second.
    ASSERT_EQ(heights.size(), 4u);
    // The second bar, 25, is the tallest and serves as the measure, so the expected ratios are
    // 0.4, 1, 0.2 and 0.8. Ratios keep the test free of the plot's actual size, and 0.02 leaves
    // room for edges rounded to whole pixels.
    const double values[] = {10, 25, 5, 20};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(double(heights[size_t(i)]) / heights[1], values[i] / 25.0, 0.02) << "bar " << i;

    // Each bar's value over it (besides the same numbers on the scale).
    const QStringList texts = FrxPageTexts(fr).value(0);
    // The count is exact, so the test also fails if the pie starts to print the values of its
    // points as texts of their own.
    for (const char* v : {"10", "25", "5", "20"})
        EXPECT_EQ(texts.count(QLatin1String(v)), 2) << v << " " << FrxJoin(texts);
    // Reading the labels back from the PDF shows that they were written as text with usable
    // character codes, the Turkish letters included, and not drawn as part of a picture.
    const QString text = FrxPdfText(ExportPdf(fr, dir));
    for (const char* label : {"Satis Grafigi", "Ürünler", "Çay", "Kahve", "Su", "Ayran", "Adet", "Pay"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(label))) << label << "\n" << text.toStdString();
    // The pie's wedges: a picture, the points named in its legend.
    int pictures = 0;
    // Only pictures named after the pie are counted, so a picture left by the bar chart would not
    // be noticed here.
    for (const TFrxPreparedObject& o : fr.PreparedPages()[0].Objects)
        pictures += o.Kind == TFrxPreparedObject::TKind::Picture && o.Name == QLatin1String("Pasta") ? 1 : 0;
    EXPECT_EQ(pictures, 1);
}

TEST(FrxCompositeTest, EachSeriesKindDrawsItsOwnShapes)
{
    // Values 1, 4 and 2 in green (0x00FF00); what each kind leaves in the series colour.
    struct TCase {
        const char* Series;
        // Three values give three bars. A line series gives three point marks joined by two lines,
        // while an area or a pie comes out as one picture. The Gantt series is still drawn, as
        // three boxes, but with a warning.
        int Boxes, Lines, Pictures;   // in the series colour / any picture
        bool Warned;
    } cases[] = {
        {"TBarSeries", 3, 0, 0, false},      {"THorizBarSeries", 3, 0, 0, false}, {"TLineSeries", 3, 2, 0, false},
        {"TAreaSeries", 0, 0, 1, false},     {"TPieSeries", 0, 0, 1, false},      {"TGanttSeries", 3, 0, 0, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Series);
        TStreamWriter w;
        w.Begin("TChart", "Chart");
        // The legend is turned off so that the counts below rest on the plot alone.
        w.Bool("Legend.Visible", false);
        w.EndProps();
        w.Begin(c.Series, "Series1");
        // Green reads the same whether red or blue is stored first, so this test does not depend
        // on the byte order of colours.
        w.Int("SeriesColor", 0x00FF00);
        w.EndProps();
        w.EndChildren();
        w.EndChildren();
        TFrxReport fr;
        // The points are fixed lists parted by semicolons in the layout itself, so no dataset has
        // to be set for this report.
        fr.LoadFromBytes(FrxLayout(FrxBand(QStringLiteral("TfrxReportTitle"), QStringLiteral("Baslik"), 0, 300,
                                           QStringLiteral("<TfrxChartView Name=\"G\" Left=\"0\" Top=\"0\" Width=\"400\" Height=\"250\" "
                                                          "Chart=\"%1\"><TfrxSeriesItem DataType=\"dtFixedData\" XSource=\"x;y;z\" "
                                                          "YSource=\"1;4;2\"/></TfrxChartView>")
                                               .arg(w.Hex()))));
        ASSERT_TRUE(fr.Prepare());
        EXPECT_EQ(!fr.Warnings().isEmpty(), c.Warned) << fr.Warnings().join(QLatin1Char('\n')).toStdString();
        int boxes = 0, lines = 0, pictures = 0;
        std::vector<double> lengths;
        for (const TFrxPreparedObject& o : fr.PreparedPages()[0].Objects) {
            // Pictures are counted whatever their colour, since a prepared picture is not
            // described by one fill. Lines are told by their frame colour and shapes by their
            // fill, which leaves out axes and grid lines in other colours.
            if (o.Kind == TFrxPreparedObject::TKind::Picture)
                ++pictures;
            else if (o.Kind == TFrxPreparedObject::TKind::Line && o.Style->FrameColor == QColor(Qt::green))
                ++lines;
            else if (o.Kind == TFrxPreparedObject::TKind::Shape && o.Style->Fill == QColor(Qt::green)) {
                ++boxes;
                // A horizontal bar grows across, so its width carries the value; for the other
                // kinds it is the height.
                lengths.push_back(QLatin1String(c.Series) == QLatin1String("THorizBarSeries") ? o.Rect.width() : o.Rect.height());
            }
        }
        EXPECT_EQ(boxes, c.Boxes);
        EXPECT_EQ(lines, c.Lines);
        EXPECT_EQ(pictures, c.Pictures);
        // Bars (across or up) as long as their values.
        if (c.Lines == 0 && lengths.size() == 3) {
            // With the values 1, 4 and 2 the ratios to the middle bar are 1/4 and 2/4. The line
            // series is kept out because its boxes only mark points and say nothing about the
            // value by their size. The Gantt boxes are measured too, by height.
            EXPECT_NEAR(lengths[0] / lengths[1], 0.25, 0.01);
            EXPECT_NEAR(lengths[2] / lengths[1], 0.5, 0.01);
        }
    }
}

TEST(FrxCompositeTest, FixedAndBandFedSeriesAndUnreadableChartStreams)
{
    const QString fixed = QStringLiteral("<TfrxSeriesItem DataType=\"dtFixedData\" XSource=\"a;b;c\" YSource=\"1;2;3\"/>");
    // Unlike the database series above, a band-fed series names a band and gives expressions in
    // angle brackets, to be worked out for the rows of that band.
    const QString byBand = QStringLiteral("<TfrxSeriesItem DataType=\"dtBandData\" DataBand=\"Ana\" XSource=\"%1\" YSource=\"%2\"/>")
                               .arg(Esc(QStringLiteral("<frDB.\"URUN\">")), Esc(QStringLiteral("<frDB.\"ADET\">")));
    // A stream nesting lists deeper than any chart: refused, not followed down.
    QByteArray deep("TPF0\x06TChart\x05" "Chart\x01X");
    // A reader that called itself once for each nested list would go a hundred thousand levels
    // deep and could run out of stack. In the literal above, the length byte and the word after it
    // are two pieces, because C is a hex digit and would be swallowed by the escape before it.
    deep.append(QByteArray(100000, '\x01'));
    const QString title = FrxBand(QStringLiteral("TfrxReportTitle"), QStringLiteral("Baslik"), 0, 300,
                                  QStringLiteral("<TfrxChartView Name=\"Bozuk\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"200\" "
                                                 "Chart=\"545046300102\">%1</TfrxChartView>"
                                                 "<TfrxChartView Name=\"Bantli\" Left=\"350\" Top=\"0\" Width=\"300\" Height=\"200\">%2"
                                                 "</TfrxChartView>"
                                                 "<TfrxChartView Name=\"Derin\" Left=\"0\" Top=\"210\" Width=\"300\" Height=\"80\" "
                                                 "Chart=\"%3\">%1</TfrxChartView>")
                                      .arg(fixed, byBand, QString::fromLatin1(deep.toHex())));
    // The band has an empty body: it is there to walk the dataset, so that the chart in the title,
    // which stands before it on the page, has rows to draw from.
    const QString rows = FrxBand(QStringLiteral("TfrxMasterData"), QStringLiteral("Ana"), 320, 20, QString(),
                                 QStringLiteral("DataSet=\"frDB\" DataSetName=\"frDB\""));
    TFrxTestDataset ds({QStringLiteral("URUN"), QStringLiteral("ADET")}, {{QStringLiteral("Simit"), 4}, {QStringLiteral("Poğaça"), 7}});
    TFrxReport fr;
    fr.LoadFromBytes(FrxLayout(title + rows));
    fr.SetDataset(QStringLiteral("frDB"), &ds, TFrxDatasetOpen::Never);
    ASSERT_TRUE(fr.Prepare());
    const QString warnings = fr.Warnings().join(QLatin1Char('\n'));
    // An unreadable look costs a chart its settings but not its data: both damaged charts carry
    // the fixed series, and its points a, b and c must still appear below.
    EXPECT_TRUE(warnings.contains(QStringLiteral("Bozuk: grafiğin görünümü okunamadı"))) << warnings.toStdString();
    EXPECT_TRUE(warnings.contains(QStringLiteral("Derin: grafiğin görünümü okunamadı"))) << warnings.toStdString();
    // The band-fed series is warned about and drawn all the same, as the product names looked for
    // below show.
    EXPECT_TRUE(warnings.contains(QStringLiteral("Bantli: dtBandData veri türündeki seri"))) << warnings.toStdString();
    // The texts are joined by bars and framed by one at each end, so "|a|" matches a whole text
    // and not a letter inside another one. The 8 is in no data row: it is a number of the scale,
    // which has to reach past the largest value, 7.
    const std::string texts = "|" + FrxJoin(FrxPageTexts(fr).value(0)) + "|";
    for (const char* t : {"|a|", "|b|", "|c|", "|Simit|", "|Poğaça|", "|8|"})
        EXPECT_NE(texts.find(t), std::string::npos) << t << " " << texts;
}

// The cross-tab sits on a summary band in a layout without a data band, so it has to walk the
// dataset by itself.
TEST(FrxCompositeTest, CrossTabTotalsEqualAGroupByOfTheRows)
{
    TFrxTestDataset ds = SalesRows(kSales);
    TFrxReport fr;
    fr.LoadFromBytes(FrxLayout(FrxBand(QStringLiteral("TfrxReportSummary"), QStringLiteral("Ozet"), 0, 60, CrossView(QString()))));
    fr.SetDataset(QStringLiteral("frDB"), &ds, TFrxDatasetOpen::Never);
    ASSERT_TRUE(fr.Prepare());
    EXPECT_TRUE(fr.Warnings().isEmpty()) << fr.Warnings().join(QLatin1Char('\n')).toStdString();
    QTemporaryDir dir;
    const QString text = FrxPdfText(ExportPdf(fr, dir));
    // Each branch's line: its months' sums and its total last.
    const auto bySube = GroupBy(kSales, QStringLiteral("SUM"), QStringLiteral("SUBE"));
    const auto byAy = GroupBy(kSales, QStringLiteral("SUM"), QStringLiteral("AY"));
    // Gives the numbers on the first line that starts with the given heading, or an empty list if
    // there is none. It needs the PDF text to keep a table row on one line.
    auto numbersOn = [&](const QString& head) {
        QList<double> nums;
        for (const QString& line : text.split(QLatin1Char('\n')))
            if (line.trimmed().startsWith(head)) {
                // A match starts with a digit, takes any further digits and thousands dots, and
                // then an optional comma with decimals, so "1.175,5" is one number and not two.
                static const QRegularExpression n(QStringLiteral("\\d[\\d.]*(,\\d+)?"));
                // The heading is cut off before matching, so digits in a name would not be taken
                // for amounts.
                for (auto m = n.globalMatch(line.trimmed().mid(head.size())); m.hasNext();)
                    nums << Num(m.next().captured());
                return nums;
            }
        return nums;
    };
    for (const auto& [sube, sum] : bySube) {
        const QList<double> nums = numbersOn(sube);
        // An empty list has no last element to read, so a missing branch must stop the test here.
        ASSERT_FALSE(nums.isEmpty()) << sube.toStdString() << "\n" << text.toStdString();
        EXPECT_DOUBLE_EQ(nums.last(), sum) << sube.toStdString();
    }
    const QList<double> totals = numbersOn(QStringLiteral("Genel Toplam"));
    // Three months and the grand total make four numbers. The size is checked first because the
    // loop below reads the list by position.
    ASSERT_EQ(totals.size(), int(byAy.size()) + 1) << text.toStdString();
    double grand = 0;
    int i = 0;
    // The map gives the months in text order and the cross-tab prints its columns in number order.
    // The two agree here because the months are 1 to 3.
    for (const auto& [ay, sum] : byAy) {
        EXPECT_DOUBLE_EQ(totals[i++], sum) << "month " << ay.toStdString();
        grand += sum;
    }
    EXPECT_DOUBLE_EQ(totals.last(), grand);
}

TEST(FrxCompositeTest, CrossTabFunctions)
{
    struct TCase {
        // For Kadıköy, with 120.5, 45, 10 and 1000, the five functions give 1175.5, 4, 10, 1000
        // and 293.875.
        const char* Func;
        const char* Sql;
    } cases[] = {{"cfSum", "SUM"}, {"cfCount", "COUNT"}, {"cfMin", "MIN"}, {"cfMax", "MAX"}, {"cfAvg", "AVG"}};
    for (const TCase& c : cases) {
        TFrxTestDataset ds = SalesRows(kSales);
        TFrxReport fr;
        // One row field: the branch; no column field: one column of totals per branch.
        fr.LoadFromBytes(FrxLayout(FrxBand(QStringLiteral("TfrxReportSummary"), QStringLiteral("Ozet"), 0, 60,
                                           QStringLiteral("<TfrxDBCrossView Name=\"Capraz\" Left=\"0\" Top=\"0\" Width=\"400\" Height=\"40\" "
                                                          "DataSetName=\"frDB\" RowFields.Text=\"SUBE\" CellFields.Text=\"TUTAR\" "
                                                          "CellFunctions=\"%1\"/>")
                                               .arg(QLatin1String(c.Func)))));
        fr.SetDataset(QStringLiteral("frDB"), &ds, TFrxDatasetOpen::Never);
        ASSERT_TRUE(fr.Prepare()) << c.Func;
        const QStringList texts = FrxPageTexts(fr).value(0);
        for (const auto& [sube, v] : GroupBy(kSales, QLatin1String(c.Sql), QStringLiteral("SUBE"))) {
            // The prepared texts come cell by cell, so the text right after a branch's name is its
            // total. A name that is not found gives -1, which the check below catches before it is
            // used.
            const int at = int(texts.indexOf(sube));
            ASSERT_GE(at, 0) << c.Func << " " << FrxJoin(texts);
            // Taking the text by value() gives an empty string past the end of the list instead of
            // failing. The narrow tolerance also demands decimals: the average of Beşiktaş is
            // 165.5 / 3 = 55.1666..., so a cell rounded to two places would not pass.
            EXPECT_NEAR(Num(texts.value(at + 1)), v, 1e-9) << c.Func << " " << sube.toStdString() << " " << FrxJoin(texts);
        }
    }
}

TEST(FrxCompositeTest, ALargeCrossTabGoesOnOverPagesAndAWideOneInBlocks)
{
    // Each amount tells its own cell: branch 7 in month 203 gets 703. Branch numbers are padded to
    // three digits so that no name is the beginning of another; without this, counting "Şube 1"
    // would also count "Şube 10".
    std::vector<std::tuple<QString, int, double>> rows;
    for (int s = 1; s <= 90; ++s)
        for (int m = 1; m <= 24; ++m)
            rows.emplace_back(QStringLiteral("Şube %1").arg(s, 3, 10, QLatin1Char('0')), 200 + m, s * 100 + m);
    // On a page of its own, and below a title on a band that may part on the first page.
    for (const bool belowTitle : {false, true}) {
        SCOPED_TRACE(belowTitle ? "below a title" : "alone");
        TFrxTestDataset ds = SalesRows(rows);
        TFrxReport fr;
        // Below a title, under a page header on every page.
        const QString title = belowTitle ? FrxBand(QStringLiteral("TfrxPageHeader"), QStringLiteral("SayfaBasi"), 0, 40,
                                                   FrxMemo(QStringLiteral("Sayfa"), QStringLiteral("Sayfa [Page#]")))
                                               + FrxBand(QStringLiteral("TfrxReportTitle"), QStringLiteral("Baslik"), 50, 600,
                                                         FrxMemo(QStringLiteral("Baslik1"), QStringLiteral("Satışlar")))
                                         : QString();
        // The top margin of 10 mm, plus the 40 pixels of the page header when there is one.
        // Objects above this line on later pages belong to the header and not to the cross-tab.
        const double bodyTop = 10 * FrxPixelsPerMm + (belowTitle ? 40 : 0);
        fr.LoadFromBytes(FrxLayout(title + FrxBand(QStringLiteral("TfrxReportSummary"), QStringLiteral("Ozet"), 700, 60, CrossView(QString()),
                                                   belowTitle ? QStringLiteral("AllowSplit=\"True\"") : QString())));
        fr.SetDataset(QStringLiteral("frDB"), &ds, TFrxDatasetOpen::Never);
        ASSERT_TRUE(fr.Prepare());
        const auto& pages = fr.PreparedPages();
        EXPECT_GT(pages.size(), 2u);
        if (belowTitle) {
            const TFrxPreparedObject* first = FrxFindPrepared(fr, 0, QStringLiteral("SUBE"));
            ASSERT_TRUE(first);
            // The table has to start right under the 600 pixel title. Had the band been moved to
            // the next page as a whole, its corner cell would not be on the first page at all.
            EXPECT_NEAR(first->Rect.top(), bodyTop + 600, 0.5);
        }
        // Nothing printed past the paper's printable width or below the bottom margin.
        for (const TFrxPreparedPage& p : pages)
            for (const TFrxPreparedObject& o : p.Objects) {
                // Rectangles are in layout pixels from the paper's corner, so the margin is taken
                // off the full paper size. Half a pixel allows for rounding.
                EXPECT_LE(o.Rect.right(), p.WidthPx() - 10 * FrxPixelsPerMm + 0.5) << o.Text.toStdString();
                EXPECT_LE(o.Rect.bottom(), p.HeightPx() - 10 * FrxPixelsPerMm + 0.5) << o.Text.toStdString();
            }
        // Each page's body begins with the column headings (the corner names the row field), and
        // no row is parted between pages: every cell is one row high.
        for (const TFrxPreparedPage& p : pages) {
            // Looks for the topmost object and, among those in the same row, the leftmost. The
            // 0.01 keeps tiny rounding differences from making one cell of a row count as higher
            // than its neighbour.
            const TFrxPreparedObject* topLeft = nullptr;
            for (const TFrxPreparedObject& o : p.Objects) {
                // The first page is told by its address, which works only because the loop takes
                // each page by reference; a copy would never have the address of an element of the
                // list.
                if (&p != &pages[0] && o.Rect.top() < bodyTop - 0.01)
                    continue;  // the page header (on the first page it stands under the title)
                if (!topLeft || o.Rect.top() < topLeft->Rect.top() - 0.01
                    || (qAbs(o.Rect.top() - topLeft->Rect.top()) < 0.01 && o.Rect.left() < topLeft->Rect.left()))
                    topLeft = &o;
                if (o.Text.startsWith(QStringLiteral("Şube")) || o.Text == QLatin1String("Genel Toplam")) {
                    // The last object on the first page serves as the pattern for the height of
                    // one row.
                    EXPECT_NEAR(o.Rect.height(), pages[0].Objects.back().Rect.height(), 0.01) << o.Text.toStdString();
                }
            }
            ASSERT_TRUE(topLeft);
            // Below a title the first page begins with the title's text, and every page after it
            // with the repeated corner cell.
            EXPECT_EQ(topLeft->Text, belowTitle && &p == &pages[0] ? QStringLiteral("Satışlar") : QStringLiteral("SUBE"));
        }
        QTemporaryDir dir;
        const QString text = FrxPdfText(ExportPdf(fr, dir));
        // Every branch in every block of months, every month heading, and the totals.
        for (int s = 1; s <= 90; ++s) {
            const QString name = QStringLiteral("Şube %1").arg(s, 3, 10, QLatin1Char('0'));
            // The 24 months do not fit across one page, so the table is cut into at least two
            // blocks, and each block has to repeat the branch names to be readable.
            EXPECT_GE(text.count(name), 2) << name.toStdString();
        }
        for (int m = 201; m <= 224; ++m)
            EXPECT_TRUE(text.contains(QString::number(m))) << m;
        // The sum is 24 x 100 x 4095 + 90 x 300 = 9855000. Whole numbers of this size are exact in
        // a double, so plain equality is enough.
        double grand = 0;
        for (const auto& r : rows)
            grand += std::get<2>(r);
        bool grandShown = false;
        const QList<QStringList> pageTexts = FrxPageTexts(fr);
        // The grand total is the last row's last column, so it can only stand on the last page.
        // Texts that are no number read as 0 and do not match.
        for (const QString& t : pageTexts.last())
            grandShown = grandShown || (!t.isEmpty() && Num(t) == grand);
        EXPECT_TRUE(grandShown) << grand;
    }
}

TEST(FrxCompositeTest, RichTextKeepsItsFormatAndWorksOutExpressions)
{
    // The code page in the header decides what the escaped bytes mean: byte FE is ş in 1254 but
    // another letter in the Western page 1252. Sizes are in half points, so fs40 is 20 points. The
    // name is asked for twice, once inside a bold group and once after it, to show that the format
    // ends with the group.
    const QString rtf = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1254{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
        "\\pard M\\'fc\\'feteri: {\\b [frDB.\"AD\"]} [frDB.\"AD\"]\\par"
        "\\qc {\\cf1\\i Te\\'feekk\\'fcrler}\\par"
        "\\ql {\\fs40 B\\'dcY\\'dcK} [1 + 2]\\par}");
    // The second object takes its RTF from a field of the row.
    const QString rich = QStringLiteral("<TfrxRichView Name=\"Zengin\" Left=\"0\" Top=\"0\" Width=\"400\" Height=\"120\" "
                                        "Font.Name=\"Arial\" Font.Height=\"-16\" RichEdit=\"%1\"/>"
                                        "<TfrxRichView Name=\"Alandan\" Left=\"420\" Top=\"0\" Width=\"200\" Height=\"40\" "
                                        "DataSet=\"frDB\" DataField=\"NOT\"/>")
                             .arg(Esc(rtf));
    // The RTF in the field names no code page, yet the test expects its byte FE to come out as ş
    // as well.
    TFrxTestDataset ds({QStringLiteral("AD"), QStringLiteral("NOT")},
                       {{QStringLiteral("Ayşe Kılıç"), QStringLiteral("{\\rtf1\\ansi {\\b Acele} sipari\\'fe\\par}")}});
    TFrxReport fr;
    PrepareRows(fr, ds, 130, rich);
    // PrepareRows can only leave itself on a failure; without this check the test would go on to
    // read pages that may not exist.
    if (HasFatalFailure())
        return;
    QTemporaryDir dir;
    const QString text = FrxPdfText(ExportPdf(fr, dir));
    EXPECT_TRUE(text.contains(QStringLiteral("Müşteri: Ayşe Kılıç Ayşe Kılıç"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Teşekkürler"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("BÜYÜK 3"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Acele sipariş"))) << text.toStdString();

    const TFrxPreparedObject* bold = nullptr;
    const TFrxPreparedObject* plain = nullptr;
    // The name is printed twice with the same text, so only the bold flag tells the two apart. The
    // choice in front of the assignment picks which pointer is set. Texts are trimmed because a
    // run may carry the blank next to it.
    for (const TFrxPreparedObject& o : fr.PreparedPages()[0].Objects)
        if (o.Text.trimmed() == QStringLiteral("Ayşe Kılıç"))
            (o.Style->Bold ? bold : plain) = &o;
    ASSERT_TRUE(bold && plain) << FrxJoin(FrxPageTexts(fr).value(0));
    const TFrxPreparedObject* thanks = FrxFindPrepared(fr, 0, QStringLiteral("Teşekkürler"));
    const TFrxPreparedObject* big = FrxFindPrepared(fr, 0, QStringLiteral("BÜYÜK"));
    ASSERT_TRUE(thanks && big);
    EXPECT_TRUE(thanks->Style->Italic);
    EXPECT_DOUBLE_EQ(big->Style->FontSizePt, 20);
    // The plain text is 12 points, both by the object's 16 pixel font and by RTF's default size,
    // so a 20 point line should be about 1.67 times as high.
    EXPECT_GT(big->Rect.height(), plain->Rect.height() * 1.5);
    // Centred: as far from the left as from the right of the object's room.
    const double left = 10 * FrxPixelsPerMm;
    // Both sides leave 2 pixels between the object's edge and its text. The right end is worked
    // out from the measured width of the text and not from the rectangle, which may be wider than
    // the text. The font is measured on FrxMeasureDevice, as widths differ from device to device.
    EXPECT_NEAR(thanks->Rect.left() - left - 2, (left + 400 - 2) - (thanks->Rect.left() + QFontMetricsF(thanks->Style->Font(nullptr), FrxMeasureDevice()).horizontalAdvance(thanks->Text)), 3);

    // In the picture: the bold run has more ink than the same text plain, the coloured run is red.
    const QImage img = FrxExportPng(fr, dir, 192);
    // Counts the pixels inside a prepared rectangle that are clearly red, or else simply dark. The
    // coordinates are doubled because the picture has 192 dots per inch. It captures the picture
    // by reference and so depends on the export just above.
    auto ink = [&](const QRectF& r, bool red) {
        int n = 0;
        for (int y = int(r.top() * 2); y < int(r.bottom() * 2); ++y)
            for (int x = int(r.left() * 2); x < int(r.right() * 2); ++x) {
                const QColor c = img.pixelColor(x, y);
                n += red ? (c.red() > 200 && c.green() < 80 && c.blue() < 80) : (qGray(c.rgb()) < 128);
            }
        return n;
    };
    EXPECT_GT(ink(bold->Rect, false), ink(plain->Rect, false) * 1.2);
    EXPECT_GT(ink(thanks->Rect, true), 50);
}

TEST(FrxCompositeTest, GaugesShowTheirScaleAndValue)
{
    // Both gauges with an expression show 75 x 2 = 150, which proves that the expression is worked
    // out and not just the field read. The third one has fixed ends, 20 and 60, and prints them as
    // one text.
    const QString gauges =
        QStringLiteral("<TfrxGaugeView Name=\"Kadran\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"200\" Minimum=\"0\" Maximum=\"200\" "
                       "MajorStep=\"50\" Expression=\"%1\"/>"
                       "<TfrxLinearGaugeView Name=\"Cizgi\" Left=\"250\" Top=\"0\" Width=\"400\" Height=\"80\" Minimum=\"0\" "
                       "Maximum=\"200\" Expression=\"%1\" PointerColor=\"255\"/>"
                       "<TfrxIntervalGaugeView Name=\"Aralik\" Left=\"250\" Top=\"100\" Width=\"400\" Height=\"80\" Kind=\"gkLinear\" "
                       "Minimum=\"0\" Maximum=\"100\" StartValue=\"20\" EndValue=\"60\" IntervalColor=\"65280\"/>")
            .arg(Esc(QStringLiteral("<frDB.\"DOLULUK\"> * 2")));
    TFrxTestDataset ds({QStringLiteral("DOLULUK")}, {{75}});
    TFrxReport fr;
    PrepareRows(fr, ds, 220, gauges);
    if (HasFatalFailure())
        return;
    QTemporaryDir dir;
    const QString text = FrxPdfText(ExportPdf(fr, dir));
    for (const char* t : {"0", "50", "100", "150", "200", "20 - 60"})
        EXPECT_TRUE(text.contains(QLatin1String(t))) << t << "\n" << text.toStdString();
    // The linear gauge's filled part reaches 150 of 200; the interval covers 20 to 60 of 100.
    QRectF bar, fill, interval;
    for (const TFrxPreparedObject& o : fr.PreparedPages()[0].Objects) {
        if (o.Kind != TFrxPreparedObject::TKind::Shape)
            continue;
        // A gauge leaves more than one shape under its name. The one with a frame is the whole
        // bar, and the one without is the coloured part.
        if (o.Name == QLatin1String("Cizgi") && o.Style->Frame)
            bar = o.Rect;
        else if (o.Name == QLatin1String("Cizgi"))
            fill = o.Rect;
        else if (o.Name == QLatin1String("Aralik") && !o.Style->Frame)
            interval = o.Rect;
    }
    // Keeps the ratios below from dividing by the width of a rectangle that was never found.
    ASSERT_FALSE(bar.isNull() || fill.isNull() || interval.isNull());
    EXPECT_NEAR(fill.width() / bar.width(), 0.75, 0.01);
    EXPECT_EQ(fill.left(), bar.left());
    // The interval is measured against the bar of the other gauge. This holds because both gauges
    // are 400 wide; change one width and the other must follow. From 20 to 60 on a scale of 100 is
    // 0.40.
    EXPECT_NEAR(interval.width() / bar.width(), 0.40, 0.01);
    EXPECT_EQ(FrxFindPrepared(fr, 0, QStringLiteral("150")) != nullptr, true);
}

TEST(FrxCompositeTest, MapRegionsAreColouredByTheirData)
{
    QTemporaryDir dir;
    // The base name has no extension. The layout adds .shp to it, and the directory must live
    // until the report has been prepared.
    const QString base = dir.filePath(QStringLiteral("bolgeler"));
    FrxWriteShapeFile(base);
    const QString map =
        QStringLiteral("<TfrxMapView Name=\"Harita\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"100\">"
                       "<TfrxMapFileLayer Name=\"Katman\" MapFileName=\"%1.shp\" DataSet=\"frDB\" SpatialColumn=\"NAME\" "
                       "SpatialValue=\"%2\" AnalyticalValue=\"%3\" LabelColumn=\"NAME\" ColorRanges.StartColor=\"16777215\" "
                       "ColorRanges.EndColor=\"255\"/>"
                       "<TfrxMapTileLayer Name=\"Karolar\"/></TfrxMapView>")
            .arg(Esc(base), Esc(QStringLiteral("<frDB.\"BOLGE\">")), Esc(QStringLiteral("<frDB.\"SATIS\">")));
    // B has two rows that have to be added to 30. If the last row simply replaced the first, A and
    // B would both stand at 10 and the two ends of the colour range could not be told apart.
    TFrxTestDataset ds({QStringLiteral("BOLGE"), QStringLiteral("SATIS")},
                       {{QStringLiteral("A"), 10}, {QStringLiteral("B"), 20}, {QStringLiteral("B"), 10}});
    TFrxReport fr;
    fr.LoadFromBytes(FrxLayout(FrxBand(QStringLiteral("TfrxReportTitle"), QStringLiteral("Baslik"), 0, 120, map)));
    fr.SetDataset(QStringLiteral("frDB"), &ds, TFrxDatasetOpen::Never);
    ASSERT_TRUE(fr.Prepare());
    const QString warnings = fr.Warnings().join(QLatin1Char('\n'));
    EXPECT_TRUE(warnings.contains(QStringLiteral("Karolar katmanı harita karolarını internetten ister"))) << warnings.toStdString();
    // Exactly one warning: the tile layer is left out with a notice, and the file layer next to it
    // is drawn without any complaint.
    EXPECT_EQ(fr.Warnings().size(), 1) << warnings.toStdString();
    // At 96 dots per inch one layout pixel is one picture pixel, so the positions below need no
    // factor.
    const QImage img = FrxExportPng(fr, dir, 96);
    // The squares fill the 292 x 92 room at 92 pixels a unit, centred: A's middle is
    // near x = 58, B's near x = 242 (page margin added).
    const double m = 10 * FrxPixelsPerMm;
    // The room is the 300 x 100 object less 4 pixels on each side. Three units take 276 of the 292
    // pixels, and half of the remaining 16 goes to the left, which gives x0 = 4 + 8 = 12.
    const double unit = 92, x0 = 4 + (292 - 3 * unit) / 2;
    // Turns map units into a pixel of the picture. Map heights grow upwards and picture rows
    // downwards, hence 1 - uy. The regions are sampled near a corner, so that a name printed in
    // their middle cannot be hit.
    auto at = [&](double ux, double uy) { return img.pixelColor(int(m + x0 + ux * unit), int(m + 4 + (1 - uy) * unit)); };
    EXPECT_EQ(at(0.2, 0.2), QColor(Qt::white));   // least: the start colour
    EXPECT_EQ(at(2.2, 0.2), QColor(Qt::red));     // most: the end colour
    EXPECT_EQ(at(1.5, 0.5), QColor(Qt::white));   // between the regions: paper
    QStringList texts = FrxPageTexts(fr).value(0);
    EXPECT_TRUE(texts.contains(QStringLiteral("A")) && texts.contains(QStringLiteral("B"))) << FrxJoin(texts);
}

TEST(FrxCompositeTest, OleObjectsPrintTheirStoredPictureOrAreNamed)
{
    QImage pic(40, 20, QImage::Format_RGB32);
    pic.fill(Qt::green);
    QByteArray png;
    {
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        pic.save(&buf, "PNG");
    }
    // The picture lies between other bytes on both sides, so it has to be found inside the data,
    // and whatever follows its end must not spoil it.
    const QByteArray storage = QByteArray("\xD0\xCF\x11\xE0 storage bytes ") + png + QByteArray(16, '\0');
    // A presentation as a bare bitmap: its 40-byte header and 2 x 2 blue pixels of 24 bits
    // (rows padded to 4 bytes), bottom row first.
    QByteArray dib(40, '\0');
    // The fields are written in little-endian order at their offsets: header size, width, height,
    // planes and bits per pixel. Those left at zero mean, among other things, no compression.
    // There is no file header in front, so a loader for .bmp files could not take these bytes as
    // they are.
    qToLittleEndian(qint32(40), dib.data());
    qToLittleEndian(qint32(2), dib.data() + 4);
    qToLittleEndian(qint32(2), dib.data() + 8);
    qToLittleEndian(quint16(1), dib.data() + 12);
    qToLittleEndian(quint16(24), dib.data() + 14);
    // Two pixels take 6 bytes and are filled up to 8. The length is given to the constructor
    // because the row contains zero bytes, at which it would otherwise stop.
    for (int row = 0; row < 2; ++row)
        dib.append(QByteArray("\xFF\x00\x00\xFF\x00\x00\x00\x00", 8));
    const QByteArray presentation = QByteArray("\x02OlePres000 ") + dib;
    const QString oles = QStringLiteral("<TfrxOLEView Name=\"Resimli\" Left=\"0\" Top=\"0\" Width=\"80\" Height=\"40\" PropData=\"%1\"/>"
                                        "<TfrxOLEView Name=\"Bitmapli\" Left=\"200\" Top=\"0\" Width=\"40\" Height=\"40\" PropData=\"%2\"/>"
                                        "<TfrxOLEView Name=\"Resimsiz\" Left=\"100\" Top=\"0\" Width=\"80\" Height=\"40\" PropData=\"0011AABB\"/>")
                             .arg(QString::fromLatin1(storage.toHex()), QString::fromLatin1(presentation.toHex()));
    TFrxReport fr;
    fr.LoadFromBytes(FrxLayout(FrxBand(QStringLiteral("TfrxReportTitle"), QStringLiteral("Baslik"), 0, 60, oles)));
    ASSERT_TRUE(fr.Prepare());
    const TFrxPreparedObject* shown = nullptr;
    const TFrxPreparedObject* bitmap = nullptr;
    // Any picture not named Resimli lands in the second pointer, so the size and colour checks
    // below also guard against a picture drawn for some other object.
    for (const TFrxPreparedObject& o : fr.PreparedPages()[0].Objects)
        if (o.Kind == TFrxPreparedObject::TKind::Picture)
            (o.Name == QLatin1String("Resimli") ? shown : bitmap) = &o;
    ASSERT_TRUE(shown && bitmap);
    EXPECT_EQ(bitmap->Image.size(), QSize(2, 2));
    EXPECT_EQ(bitmap->Image.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(shown->Image.pixelColor(5, 5), QColor(Qt::green));
    // The 40 x 20 picture has the same proportions as the 80 x 40 object, so it fills the object
    // fully.
    EXPECT_DOUBLE_EQ(shown->Rect.width(), 80);
    EXPECT_DOUBLE_EQ(shown->Rect.height(), 40);
    EXPECT_EQ(fr.Warnings().size(), 1);
    EXPECT_TRUE(fr.Warnings().value(0).startsWith(QStringLiteral("Resimsiz: OLE nesnesinin içinde basılabilir bir resim yok")));
}

TEST(FrxCompositeTest, ACrossTabTakesTheValuesTheScriptAdds)
{
    // The loop adds 10 and 30 to "Kat 1" and 20 and 40 to "Kat 0". Values added under the same row
    // and column must be summed, which gives 40, 60 and 100 in all.
    const QString script = QStringLiteral(
        "procedure CaprazOnBeforePrint(Sender: TfrxComponent);\n"
        "var i: Integer;\n"
        "begin\n"
        "  for i := 1 to 4 do\n"
        "    Capraz.AddValue(['Kat ' + IntToStr(i mod 2)], [2024], [i * 10]);\n"
        "end;\n"
        "begin\nend.");
    // This cross-tab names no dataset, only how many row, column and cell levels it has. The
    // script's arrays must have as many elements: one each here.
    const QString cross = QStringLiteral("<TfrxCrossView Name=\"Capraz\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"40\" "
                                         "RowLevels=\"1\" ColumnLevels=\"1\" CellLevels=\"1\" OnBeforePrint=\"CaprazOnBeforePrint\"/>");
    // Right under the top, and under a title that leaves no room for it: the band goes to
    // the next page and is laid out there again, its script not run again.
    for (const double titleHeight : {0.0, 1000.0}) {
        SCOPED_TRACE(titleHeight);
        TFrxReport fr;
        fr.LoadFromBytes(FrxLayout(FrxBand(QStringLiteral("TfrxReportTitle"), QStringLiteral("Baslik"), 0, titleHeight, QString())
                                       + FrxBand(QStringLiteral("TfrxReportSummary"), QStringLiteral("Ozet"), 1100, 60, cross),
                                   QString(), QString(), FrxScriptAttribute(script)));
        ASSERT_TRUE(fr.Prepare());
        EXPECT_TRUE(fr.Warnings().isEmpty()) << fr.Warnings().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(fr.PreparedPages().size(), titleHeight > 0 ? 2u : 1u);
        // The last page is read in both cases, as the table stands there whether or not the band
        // had to move. A script run twice would show as doubled sums, 80 and 120 instead of 40 and
        // 60.
        const std::string texts = "|" + FrxJoin(FrxPageTexts(fr).last()) + "|";
        for (const char* t : {"|2024|Genel Toplam|", "|Kat 0|60|60|", "|Kat 1|40|40|", "|Genel Toplam|100|100|"})
            EXPECT_NE(texts.find(t), std::string::npos) << t << " " << texts;
    }
}

TEST(FrxCompositeTest, ACompositeOverTheDatasetItsBandWalksLeavesTheWalkWhereItWas)
{
    // A cross-tab in each row and in the group footer, over the dataset the rows walk.
    const QString cross = QStringLiteral("<TfrxDBCrossView Name=\"%1\" Left=\"300\" Top=\"0\" Width=\"200\" Height=\"20\" "
                                         "DataSetName=\"frDB\" RowFields.Text=\"SUBE\" CellFields.Text=\"TUTAR\"/>");
    const QString body =
        FrxBand(QStringLiteral("TfrxGroupHeader"), QStringLiteral("Grup"), 0, 20, FrxMemo(QStringLiteral("GrupAdi"), QStringLiteral("[frDB.\"SUBE\"]")),
                QStringLiteral("Condition=\"frDB.&quot;SUBE&quot;\""))
        + FrxBand(QStringLiteral("TfrxMasterData"), QStringLiteral("Ana"), 30, 20,
                  FrxMemo(QStringLiteral("Satir"), QStringLiteral("Satır [frDB.\"AY\"] [frDB.\"TUTAR\"]")) + cross.arg(QStringLiteral("SatirCapraz")),
                  QStringLiteral("DataSet=\"frDB\" DataSetName=\"frDB\""))
        + FrxBand(QStringLiteral("TfrxGroupFooter"), QStringLiteral("GrupSonu"), 60, 20,
                  FrxMemo(QStringLiteral("GrupToplam"), QStringLiteral("Son [frDB.\"SUBE\"] [SUM(<frDB.\"TUTAR\">, Ana)]")) + cross.arg(QStringLiteral("SonCapraz")));
    // The whole is 35, with 30 for A and 5 for B. The rows must come sorted by branch, because a
    // group ends when its condition changes.
    const std::vector<std::tuple<QString, int, double>> rows = {
        {QStringLiteral("A"), 1, 10}, {QStringLiteral("A"), 2, 20}, {QStringLiteral("B"), 3, 5}};
    TFrxTestDataset ds = SalesRows(rows);
    TFrxReport fr;
    fr.LoadFromBytes(FrxLayout(body));
    fr.SetDataset(QStringLiteral("frDB"), &ds, TFrxDatasetOpen::Never);
    ASSERT_TRUE(fr.Prepare());
    EXPECT_TRUE(fr.Warnings().isEmpty()) << fr.Warnings().join(QLatin1Char('\n')).toStdString();
    const std::string texts = "|" + FrxJoin(FrxPageTexts(fr).value(0)) + "|";
    // A cross-tab that left the dataset at its end would make later rows print wrong values or not
    // at all. The footer texts show more: "Son A 30" is printed when the next row is already B's,
    // so the footer must see its own group's last row, and the extra walks must not be added to
    // SUM.
    for (const char* t : {"|Satır 1 10|", "|Satır 2 20|", "|Satır 3 5|", "|Son A 30|", "|Son B 5|", "|A|30|", "|B|5|", "|Genel Toplam|35|"})
        EXPECT_NE(texts.find(t), std::string::npos) << t << " " << texts;
}
