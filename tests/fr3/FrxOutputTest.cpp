// Output of prepared reports: PDF, printing through CUPS, exports, the preview and
// the designer stand-in.
#include "FrxTestSupport.h"
#include "FrxPreview.h"
#include "PrivateCups.h"

#include <QDialog>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QThread>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds a small list report in memory, prepares it and checks what comes out by reading the
// result back from outside: PDF texts, pdfinfo, the raw CSV and HTML, the xlsx parts, the jobs a
// private CUPS server received, and the pixels of the preview. The fixture's cases call Prepare
// first, with a row count chosen to fill one page or three, and then work on the pages it left in
// the report. ListLayout and ListData meet through the dataset name frDB. The design case stands
// apart, with its own report and a shell script in place of the editor.
const QString kFrDB = QStringLiteral("DataSet=\"frDB\" DataSetName=\"frDB\"");

// A list over `rows` rows, about 45 rows a page, with page numbers.
QByteArray ListLayout()
{
    // The tests look for what these attributes produce: the title once a page, bold and right
    // alignment as CSS in the HTML, and 1.5 shown as 1,50 by the two-decimal format.
    return FrxLayout(FrxBand(QStringLiteral("TfrxPageHeader"), QStringLiteral("PageHeader1"), 0, 24,
                             FrxMemo(QStringLiteral("Baslik"), QStringLiteral("SIPARIS LISTESI"), 0, 0, 400, 22,
                                     QStringLiteral("Font.Height=\"-16\" Font.Style=\"1\" Frame.Typ=\"8\"")))
                         + FrxBand(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 40, 22,
                                   FrxMemo(QStringLiteral("Adi"), QStringLiteral("[frDB.\"ADI\"]"), 0, 0, 300, 20)
                                       + FrxMemo(QStringLiteral("Tutar"), QStringLiteral("[frDB.\"TUTAR\"]"), 400, 0, 120, 20,
                                                 QStringLiteral("HAlign=\"haRight\" DisplayFormat.Kind=\"fkNumeric\" "
                                                                "DisplayFormat.FormatStr=\"%2.2n\"")),
                                   kFrDB)
                         + FrxBand(QStringLiteral("TfrxPageFooter"), QStringLiteral("PageFooter1"), 100, 22,
                                   FrxMemo(QStringLiteral("Sayfa"), QStringLiteral("Sayfa [Page#]/[TotalPages#]"), 0, 0, 300, 20)
                                       + QStringLiteral("<TfrxLineView Name=\"Line1\" Left=\"0\" Top=\"0\" Width=\"718\" Height=\"0\" "
                                                        "Frame.Width=\"2\"/>")));
}

// Row i holds the amount i * 1.5, so expected values follow from the row number: row 2 shows 3,00
// and row 100 shows 150,00. The names hold letters outside ASCII, so a wrong encoding in an output
// shows.
TFrxTestDataset ListData(int rows)
{
    std::vector<QVariantList> data;
    for (int i = 1; i <= rows; ++i)
        data.push_back({QStringLiteral("Ürün %1 şiş").arg(i), i * 1.5});
    return TFrxTestDataset({QStringLiteral("ADI"), QStringLiteral("TUTAR")}, data);
}

class FrxOutputTest : public ::testing::Test {
protected:
    // A failed ASSERT in here ends only this helper, not the test that called it.
    void Prepare(int rows)
    {
        // The fixture keeps ownership and the report gets a plain pointer, so the rows must live
        // as long as the report may read them.
        data = std::make_unique<TFrxTestDataset>(ListData(rows));
        fr.LoadFromBytes(ListLayout());
        // The name must be the one in the layout's DataSet attribute and in its [frDB."..."]
        // expressions.
        fr.SetDataset(QStringLiteral("frDB"), data.get());
        ASSERT_TRUE(fr.Prepare());
    }
    QTemporaryDir dir;
    TFrxReport fr;
    std::unique_ptr<TFrxTestDataset> data;
};

TEST_F(FrxOutputTest, PdfCarriesTheTextsOfEveryPage)
{
    Prepare(100);
    // 100 rows at about 45 a page make two full pages and a third with the rest.
    ASSERT_EQ(fr.PageCount(), 3);
    const QString pdf = dir.filePath(QStringLiteral("liste.pdf"));
    fr.Export(TFrxExportKind::Pdf, pdf);
    const QString text = FrxPdfText(pdf);
    EXPECT_EQ(text.count(QStringLiteral("SIPARIS LISTESI")), 3);
    for (const char* s : {"Ürün 1 şiş", "Ürün 100 şiş", "150,00", "1,50", "Sayfa 1/3", "Sayfa 3/3"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;
    // Page size and order: the second page starts where the first stopped.
    const QString page2 = FrxPdfText(pdf, {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"), QStringLiteral("2")});
    EXPECT_TRUE(page2.contains(QLatin1String("Sayfa 2/3")));
    EXPECT_FALSE(page2.contains(QString::fromUtf8("Ürün 1 şiş\n")));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished();
    const QString meta = QString::fromUtf8(info.readAllStandardOutput());
    // A4 is 210 x 297 mm, which is 595.28 x 841.89 points; the pattern takes the height rounded or
    // cut.
    EXPECT_TRUE(meta.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts")))) << meta.toStdString();

    // A page range exports those pages only.
    const QString one = dir.filePath(QStringLiteral("bir.pdf"));
    // The export reuses the prepared pages, so the single page in this file still calls itself
    // 3/3.
    fr.Export(TFrxExportKind::Pdf, one, TFrxPageRange::Page(3));
    const QString last = FrxPdfText(one);
    EXPECT_TRUE(last.contains(QLatin1String("Sayfa 3/3")));
    EXPECT_FALSE(last.contains(QLatin1String("Sayfa 1/3")));

    EXPECT_THROW(fr.Export(TFrxExportKind::Pdf, QStringLiteral("/nonexistent/dir/x.pdf")), EFrxError);
}

TEST_F(FrxOutputTest, TableExportsKeepRowsAndColumns)
{
    Prepare(3);
    const QString csv = dir.filePath(QStringLiteral("l.csv"));
    fr.Export(TFrxExportKind::Csv, csv);
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One line for each printed row, cells parted by semicolons and lines ended by CRLF. The S
    // after \xBF is no hex digit and so ends the escape; a title starting with A to F would be
    // swallowed by it.
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QString::fromUtf8("\xEF\xBB\xBFSIPARIS LISTESI\r\nÜrün 1 şiş;1,50\r\nÜrün 2 şiş;3,00\r\nÜrün 3 şiş;4,50\r\nSayfa 1/1\r\n"));

    const QString html = dir.filePath(QStringLiteral("l.html"));
    fr.Export(TFrxExportKind::Html, html);
    QFile h(html);
    ASSERT_TRUE(h.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(h.readAll());
    EXPECT_TRUE(page.contains(QString::fromUtf8(">Ürün 2 şiş</div>")));
    EXPECT_TRUE(page.contains(QLatin1String("text-align:right")));
    EXPECT_TRUE(page.contains(QLatin1String("font-weight:bold")));

    const QString xlsx = dir.filePath(QStringLiteral("l.xlsx"));
    fr.Export(TFrxExportKind::Xlsx, xlsx);
    QProcess unzip;
    // An xlsx is a zip archive, so Python's zipfile prints the two parts that matter: the shared
    // texts and the first sheet's cells.
    unzip.start(QStringLiteral("python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys,zipfile;z=zipfile.ZipFile(sys.argv[1]);"
                                "print(z.read('xl/sharedStrings.xml').decode());print(z.read('xl/worksheets/sheet1.xml').decode())"),
                 xlsx});
    unzip.waitForFinished();
    const QString sheet = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_TRUE(sheet.contains(QString::fromUtf8("Ürün 3 şiş"))) << sheet.toStdString();
    // A number stays a number (in the format its text showed).
    EXPECT_TRUE(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"B3\" s=\"\\d+\"><v>3</v></c>")))) << sheet.toStdString();
}

TEST_F(FrxOutputTest, PrintsToANamedQueueThroughCups)
{
    if (const QString why = TPrivateCups::UnavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TPrivateCups cups;
    ASSERT_TRUE(cups.isRunning()) << cups.error().toStdString();
    ASSERT_TRUE(cups.addQueue(QStringLiteral("MUTFAK")));
    ASSERT_TRUE(cups.addQueue(QStringLiteral("BAR")));
    // With BAR as the default, a job that arrives in MUTFAK can only have got there by name.
    ASSERT_TRUE(cups.setDefault(QStringLiteral("BAR")));
    Prepare(100);

    fr.Print(QStringLiteral("MUTFAK"), TFrxPageRange::Page(2));
    // The job reaches the queue some time after Print returns, and first() below needs a list that
    // is not empty.
    ASSERT_TRUE(cups.waitForJobs(QStringLiteral("MUTFAK"), 1)) << cups.error().toStdString();
    const QByteArray job = cups.jobs(QStringLiteral("MUTFAK")).first();
    // A queue without a driver passes on what Qt hands to CUPS: a PDF document.
    ASSERT_TRUE(job.startsWith("%PDF")) << job.left(40).toStdString();
    const QString file = dir.filePath(QStringLiteral("job.pdf"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(job);
    // Closing flushes the job to disk before FrxPdfText reads the file.
    out.close();
    const QString text = FrxPdfText(file);
    EXPECT_TRUE(text.contains(QLatin1String("Sayfa 2/3"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("Sayfa 1/3")));
    EXPECT_FALSE(text.contains(QLatin1String("Sayfa 3/3")));

    // "Default" is the layout's printer, and a layout printer of "Default" the server's.
    fr.Print(QStringLiteral("Default"));
    ASSERT_TRUE(cups.waitForJobs(QStringLiteral("BAR"), 1));
    QFile barFile(dir.filePath(QStringLiteral("bar.pdf")));
    ASSERT_TRUE(barFile.open(QIODevice::WriteOnly));
    barFile.write(cups.jobs(QStringLiteral("BAR")).first());
    barFile.close();
    // No range was given, so the whole report prints, down to its last page.
    EXPECT_TRUE(FrxPdfText(barFile.fileName()).contains(QLatin1String("Sayfa 3/3")));

    EXPECT_THROW(fr.Print(QStringLiteral("YOK")), EFrxError);
    // Waiting first lets a stray job arrive before the count; one job means that neither the
    // default print nor the failed one went to MUTFAK.
    ASSERT_TRUE(cups.waitUntilIdle());
    EXPECT_EQ(cups.jobs(QStringLiteral("MUTFAK")).size(), 1);
}

TEST_F(FrxOutputTest, PreviewPagesThroughTheReport)
{
    Prepare(100);
    std::unique_ptr<QDialog> dialog = fr.CreatePreviewDialog();
    auto* dlg = dynamic_cast<TFrxPreviewDialog*>(dialog.get());
    ASSERT_NE(dlg, nullptr);
    TFrxPreview* pv = dlg->Preview();
    EXPECT_EQ(pv->PageCount(), 3);
    EXPECT_EQ(pv->PageNo(), 1);
    // Moves past either end stay on the nearest page: Prior on page 1 stays at 1, and page 99 of 3
    // becomes 3.
    pv->Prior();
    EXPECT_EQ(pv->PageNo(), 1);
    pv->Next();
    EXPECT_EQ(pv->PageNo(), 2);
    pv->Last();
    EXPECT_EQ(pv->PageNo(), 3);
    pv->Next();
    EXPECT_EQ(pv->PageNo(), 3);
    pv->GoToPage(99);
    EXPECT_EQ(pv->PageNo(), 3);
    pv->First();
    EXPECT_EQ(pv->PageNo(), 1);
    // Zoom is held between 0.25 and 2.0, so 5 becomes 2.0 and 0.01 becomes 0.25.
    pv->SetZoom(5);
    EXPECT_DOUBLE_EQ(pv->Zoom(), 2.0);
    pv->SetZoom(0.01);
    EXPECT_DOUBLE_EQ(pv->Zoom(), 0.25);

    // What the preview paints is the page: dark text on white where the title is.
    pv->SetZoom(1.0);
    dialog->resize(900, 1200);
    dialog->show();
    const QImage shot = dialog->grab().toImage();
    int dark = 0;
    // Counting near-black pixels, rather than comparing with a stored image, keeps the check
    // independent of how fonts are rendered.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) < 60)
                ++dark;
    EXPECT_GT(dark, 200);
    dialog->hide();
}

TEST(FrxDesignTest, MissingLayoutIsWrittenAndOpenedInTheEditor)
{
    QTemporaryDir dir;
    const QString argsFile = dir.filePath(QStringLiteral("args.txt"));
    const QString editor = dir.filePath(QStringLiteral("editor.sh"));
    {
        QFile f(editor);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes each argument on a line of its own, so a path split at its space would
        // show as extra lines.
        f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n").arg(argsFile).toUtf8());
        // Closed before it is run, since Linux refuses to execute a file that is open for writing.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The folder FR3 does not exist yet, so Design has to create it. The space, the semicolon and
    // $(x) would each change the command if a shell read the path.
    const QString path = dir.filePath(QStringLiteral("FR3/Sipariş; Pocket $(x).fr3"));
    TFrxReport fr;
    const QByteArray starting = FrxLayout(FrxMemo(QStringLiteral("Memo1"), QStringLiteral("Report")));
    // The editor setting may carry its own arguments; the layout's path is expected after them.
    const TFrxDesignResult r = fr.Design(path, starting, editor + QStringLiteral(" --wait"));
    EXPECT_TRUE(r.Created);
    EXPECT_TRUE(r.EditorStarted);
    EXPECT_TRUE(r.Message.contains(path)) << r.Message.toStdString();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), starting);
    // The editor runs on its own, so wait up to 100 * 50 ms = 5 s for its output file.
    for (int i = 0; i < 100 && !QFile::exists(argsFile); ++i)
        QThread::msleep(50);
    // The shell creates the file before the loop writes to it, so its existence does not yet mean
    // that it is complete.
    QThread::msleep(100);
    QFile args(argsFile);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(args.readAll()), QStringLiteral("--wait\n") + path + QLatin1Char('\n'));

    // An existing layout is left as it is.
    const TFrxDesignResult again = fr.Design(path, QByteArray("<other/>"), QStringLiteral("/nonexistent/editor"));
    // Other bytes and an editor that cannot start: nothing is created, yet the message still names
    // the path.
    EXPECT_FALSE(again.Created);
    EXPECT_FALSE(again.EditorStarted);
    EXPECT_TRUE(again.Message.contains(path));
    // The first readAll left the position at the end of the file.
    written.seek(0);
    EXPECT_EQ(written.readAll(), starting);
}

} // namespace
