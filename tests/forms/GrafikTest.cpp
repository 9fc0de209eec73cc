// The chart of report data: which series a dataset gives, the summary statement, and
// the chart drawn off screen and on a printer's page.
#include "Grafik.h"

#include "DDSet.h"
#include "PrivateCups.h"
#include "RecordingMessageSink.h"
#include "TestFSDM.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLegend>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The statement is later wrapped as a sub-select, where SQL Server, for one, refuses a bare ORDER
// BY. Only the clause of the outermost level may go, since an inner one can decide which rows a
// TOP picks.
TEST(GrafikOzetSqlTest, CutsOnlyTheLastTopLevelOrderBy)
{
    // The cut begins at the word ORDER, so the blank before it remains in the expected text. Small
    // letters and several blanks between the two words still count as the clause, while BORDER
    // does not, though it contains the word.
    const struct {
        const char* sql;
        const char* cut;
    } cases[] = {
        {"SELECT ADI, TUTAR FROM SATIS ORDER BY ADI", "SELECT ADI, TUTAR FROM SATIS "},
        {"select adi from satis order  by adi desc", "select adi from satis "},
        {"SELECT ADI FROM SATIS", "SELECT ADI FROM SATIS"},
        // A sub-select's own ORDER BY stays; the outer one goes.
        {"SELECT * FROM (SELECT TOP 5 ADI FROM SATIS ORDER BY TUTAR) T ORDER BY ADI",
         "SELECT * FROM (SELECT TOP 5 ADI FROM SATIS ORDER BY TUTAR) T "},
        {"SELECT * FROM (SELECT TOP 5 ADI FROM SATIS ORDER BY TUTAR) T", "SELECT * FROM (SELECT TOP 5 ADI FROM SATIS ORDER BY TUTAR) T"},
        // Inside text, bracketed names and comments it is no clause.
        {"SELECT 'ORDER BY X' AS A FROM T", "SELECT 'ORDER BY X' AS A FROM T"},
        {"SELECT [ORDER BY] FROM T", "SELECT [ORDER BY] FROM T"},
        {"SELECT A FROM T -- ORDER BY A\n", "SELECT A FROM T -- ORDER BY A\n"},
        {"SELECT BORDER FROM T ORDER BY BORDER", "SELECT BORDER FROM T "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CutTopLevelOrderBy(QString::fromLatin1(c.sql)), QString::fromLatin1(c.cut)) << c.sql;

    // The inner statement arrives without its ORDER BY, which explains the blank before the
    // closing bracket.
    EXPECT_EQ(GrafikOzetSql("SELECT ADI, TUTAR FROM SATIS ORDER BY ADI", "ADI", "TUTAR"),
              "SELECT [ADI],SUM([TUTAR]) AS [TUTAR] FROM (SELECT ADI, TUTAR FROM SATIS ) AS TBL1 GROUP BY [ADI]");
    // A closing bracket inside a name is doubled, so A]B becomes [A]]B] and cannot end the quoted
    // name early.
    EXPECT_EQ(GrafikOzetSql("SELECT 1", "A]B", "C"), "SELECT [A]]B],SUM([C]) AS [C] FROM (SELECT 1) AS TBL1 GROUP BY [A]]B]");
}

namespace {

// Opens a form over four sales rows, so the chart is already drawn when a test body starts.
class GrafikTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two fields that are not numbers and two that are, so that both field boxes of the form
        // have something to offer.
        t.db().table("SATIS", {Col("TARIH", TColumnDef::DateTime), Col("ADI", TColumnDef::String, 20),
                               Col("TUTAR", TColumnDef::Float), Col("ADET", TColumnDef::Integer)});
        // The rows are in neither date nor amount order, so a chart that merely copied them would
        // fail. ELMA occurs twice, with 10 and 7, to give the summary something to add up.
        const struct {
            const char* date;
            const char* name;
            double amount;
        } rows[] = {{"2024-03-05 00:00:00", "ELMA", 10}, {"2024-01-20 00:00:00", "ARMUT", 5},
                    {"2024-02-11 00:00:00", "ELMA", 7}, {"2024-04-01 00:00:00", "KIRAZ", 30}};
        for (const auto& r : rows)
            t.db().exec("INSERT INTO SATIS (TARIH, ADI, TUTAR, ADET) VALUES (?, ?, ?, 1)",
                        {QString::fromLatin1(r.date), QString::fromLatin1(r.name), r.amount});
        query.Connection = t.sdm().DB;
        // The ORDER BY also serves the summary test, which has to wrap this very statement.
        query.CommandText = "SELECT TARIH, ADI, TUTAR, ADET FROM SATIS ORDER BY ADI";
        query.Open();
        // The dataset is open and handed over before the form is created and shown, so its fields
        // are known by then.
        form.q = &query;
        form.EnsureCreated();
        form.show();
        QApplication::processEvents();
    }

    // Asked from the chart each time, because choosing another field or tab replaces the series
    // and an earlier pointer may no longer be valid.
    QList<QAbstractSeries*> series() const { return form.Chart()->series(); }

    // Members are destroyed from the last to the first: the form goes before the query it points
    // to, and the database goes after both.
    TTestFSDM t;
    TRecordingMessageSink sink;
    TDDSet query;
    TFGrafik form;
};

} // namespace

TEST_F(GrafikTest, NumericFieldsGoToYAndADateTimeXGivesBars)
{
    EXPECT_EQ(form.cbXFields->count(), 2);   // TARIH, ADI
    EXPECT_EQ(form.cbXFields->itemText(0), "TARIH");
    EXPECT_EQ(form.cbYFields->count(), 2);   // TUTAR, ADET
    EXPECT_EQ(form.cbYFields->currentText(), "TUTAR");

    ASSERT_EQ(series().size(), 1);
    auto* bars = qobject_cast<QBarSeries*>(series().first());
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->count(), 1);
    QBarSet* set = bars->barSets().first();
    ASSERT_EQ(set->count(), 4);
    // Date order, whatever the query's order.
    EXPECT_EQ((QList<double>{set->at(0), set->at(1), set->at(2), set->at(3)}), (QList<double>{5, 7, 10, 30}));
    EXPECT_EQ(set->color(), QColor(0x00, 0x80, 0xFF));
    EXPECT_TRUE(bars->isLabelsVisible());
    // A single set of bars needs no legend; the pie in the next test shows one.
    EXPECT_FALSE(form.Chart()->legend()->isVisible());
    auto* axis = qobject_cast<QBarCategoryAxis*>(form.Chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(axis, nullptr);
    // The labels follow the same date order as the values, so 5 belongs to 20 January and 30 to 1
    // April. Month names are Turkish.
    EXPECT_EQ(axis->categories(), QStringList({"20 Oca", "11 Şub", "05 Mar", "01 Nis"}));
}

TEST_F(GrafikTest, ATextXGivesAPieWithLabelAndShare)
{
    // Changing the box redraws the chart within this call, so the new series can be read straight
    // away.
    form.cbXFields->setCurrentText("ADI");
    ASSERT_EQ(series().size(), 1);
    auto* pie = qobject_cast<QPieSeries*>(series().first());
    ASSERT_NE(pie, nullptr);
    ASSERT_EQ(pie->count(), 4);
    // Smallest value first; 30 of 52 is 58%.
    EXPECT_EQ(pie->slices().first()->value(), 5);
    // The label starts with the name and ends with the share; the total of 52 comes from 10 + 5 +
    // 7 + 30.
    EXPECT_TRUE(pie->slices().last()->label().startsWith("KIRAZ "));
    EXPECT_TRUE(pie->slices().last()->label().endsWith("58%")) << pie->slices().last()->label().toStdString();
    EXPECT_TRUE(pie->slices().last()->isLabelVisible());
    EXPECT_TRUE(form.Chart()->legend()->isVisible());
}

TEST_F(GrafikTest, SummaryGroupsTheReportRowsAndDetailGoesBack)
{
    form.cbXFields->setCurrentText("ADI");
    // The second tab switches the chart from the report's query to the form's own grouped one.
    form.tcDetayOzet->setCurrentIndex(1);
    ASSERT_EQ(form.dsGrafik.data(), form.qOzet);
    EXPECT_TRUE(form.qOzet->CommandText.contains(") AS TBL1 GROUP BY [ADI]"));
    auto* pie = qobject_cast<QPieSeries*>(series().value(0));
    ASSERT_NE(pie, nullptr);
    // Sums are collected by name, the first word of each label, so the check does not depend on
    // the order of the slices.
    QMap<QString, double> sums;
    for (QPieSlice* s : pie->slices())
        sums[s->label().section(' ', 0, 0)] = s->value();
    // Four rows become three slices: ELMA is 10 + 7 = 17.
    EXPECT_EQ(sums, (QMap<QString, double>{{"ARMUT", 5}, {"ELMA", 17}, {"KIRAZ", 30}}));

    form.tcDetayOzet->setCurrentIndex(0);
    EXPECT_EQ(form.dsGrafik.data(), &query);
    // The text field stays chosen, so going back gives a pie again, now with one slice per row.
    EXPECT_EQ(qobject_cast<QPieSeries*>(series().value(0))->count(), 4);
}

TEST_F(GrafikTest, TheChartRendersToAPictureAndALandscapePage)
{
    QTemporaryDir dir;
    form.GChart->resize(640, 400);
    QImage image(640, 400, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved; drawing has to be finished
        // by then.
        QPainter painter(&image);
        form.GChart->render(&painter);
    }
    const QString png = dir.filePath("grafik.png");
    ASSERT_TRUE(image.save(png));
    const QImage back(png);
    ASSERT_FALSE(back.isNull());
    // The bars are drawn in their colour.
    int barPixels = 0;
    for (int y = 0; y < back.height(); ++y)
        for (int x = 0; x < back.width(); ++x)
            barPixels += back.pixelColor(x, y) == QColor(0x00, 0x80, 0xFF);
    // Only pixels of exactly the bar colour count, so blended edges are left out. The limit is low
    // against the 256000 pixels of the picture and does not depend on the exact layout.
    EXPECT_GT(barPixels, 500);
    EXPECT_EQ(series().size(), 1);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("grafik.pdf"));
    // Orientation and margins are not set here, so the values checked next come from PrintChart
    // itself.
    form.PrintChart(printer);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(printer.pageLayout().margins(QPageLayout::Millimeter), QMarginsF(5, 5, 5, 5));
    QFile pdf(dir.filePath("grafik.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(4) == "%PDF");
    EXPECT_GT(pdf.size(), 1000);
}

TEST_F(GrafikTest, YazdirAsksThenPrintsALandscapePageOnTheDefaultPrinter)
{
    // Without a private print server on this machine the test is skipped and not failed.
    if (const QString why = TPrivateCups::UnavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TPrivateCups cups;
    ASSERT_TRUE(cups.isRunning()) << cups.error().toStdString();
    ASSERT_TRUE(cups.addQueue(QStringLiteral("OFIS")));
    ASSERT_TRUE(cups.setDefault(QStringLiteral("OFIS")));

    // Only the first question is answered with No; the second click finds no prepared answer and
    // goes on to print.
    sink.answers = {TMsgAnswer::No};
    form.Report->click();
    EXPECT_EQ(sink.lastText(), QStringLiteral("Grafik Yazdırılacaktır. Emin misiniz ?"));
    form.Report->click();
    ASSERT_TRUE(cups.waitForJobs(QStringLiteral("OFIS"), 1)) << cups.error().toStdString();
    // Waiting for one job would also succeed with a second on its way. Once the queue is idle, the
    // count of exactly 1 is final.
    ASSERT_TRUE(cups.waitUntilIdle());
    ASSERT_EQ(cups.jobs(QStringLiteral("OFIS")).size(), 1);   // the "No" printed nothing
    const QByteArray job = cups.jobs(QStringLiteral("OFIS")).first();
    ASSERT_TRUE(job.startsWith("%PDF")) << job.left(40).toStdString();
    QTemporaryDir dir;
    QFile pdf(dir.filePath(QStringLiteral("job.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write(job);
    // Closing writes out what is still buffered, which pdfinfo needs because it reads the file as
    // a separate process.
    pdf.close();
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf.fileName()});
    ASSERT_TRUE(info.waitForFinished(20000));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(text);
    ASSERT_TRUE(size.hasMatch()) << text.toStdString();
    // Wider than high means landscape whatever the paper size; A4, for example, reads about 842 x
    // 595 points.
    EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble()) << text.toStdString();
}
