// The FastReport runners printing through a private CUPS server: the scanner's kitchen
// ticket and bill end to end, and RunFr3Report's page, printer and refusal rules.
#include "../fr3/FrxTestSupport.h"

#include "Abort.h"
#include "AppPaths.h"
#include "FastReport3.h"
#include "Fr3Runners.h"
#include "OrderScanner.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "ScannerFixture.h"
#include "Settings.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Stands in for the user: message texts are recorded by the base class and dialogs by their class
// name, so a test can tell what would have been on screen without blocking on it.
class TDialogSink : public TRecordingMessageSink {
public:
    int AnswerDialog(QDialog& dialog) override
    {
        dialogs << dialog.metaObject()->className();
        // 0 is QDialog::Rejected, so code that opens a dialog goes on as if it had been closed
        // without accepting.
        return 0;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const TMsgRequest& r : shown)
            out << r.text;
        return out;
    }
    QStringList dialogs;
};

// The ticket: the table and waiter from the bill, one line per product of the place.
QByteArray TicketLayout()
{
    // The title band prints once from frDB, the master band is bound to frDB3 and repeats for its
    // records, and the summary counts those repeats. A ticket with one product therefore ends in
    // "1 kalem", which the kitchen test looks for.
    return FrxLayout(FrxBand("TfrxReportTitle", "ReportTitle1", 0, 30,
                             FrxMemo("Baslik", "MASA [frDB.\"MASANO\"] [frDB.\"GADI\"]", 0, 0, 400, 20))
                     + FrxBand("TfrxMasterData", "MasterData1", 40, 20,
                               FrxMemo("Satir", "[frDB3.\"URUNADI\"] x [frDB3.\"A\"]", 0, 0, 400, 18),
                               "DataSetName=\"frDB3\"")
                     + FrxBand("TfrxReportSummary", "ReportSummary1", 80, 20,
                               FrxMemo("Toplam", "[COUNT(MasterData1)] kalem", 0, 0, 400, 18)));
}

// One page a row, each saying which page it is; printer stored in the layout when given.
QByteArray PagedLayout(int pages, const QString& printer = QString())
{
    // The band is 900 high, so a second one does not fit on the same page, and RowCount repeats it
    // without any data set. PagedLayout(3) therefore gives "Sayfa 1" to "Sayfa 3".
    return FrxLayout(FrxBand("TfrxMasterData", "MasterData1", 0, 900, FrxMemo("P", "Sayfa [Page#]"),
                             QStringLiteral("RowCount=\"%1\"").arg(pages)),
                     QString(), QString(),
                     printer.isEmpty() ? QString() : QStringLiteral("PrintOptions.Printer=\"%1\"").arg(printer));
}

// Gives the tests a private print server, a scanner database and a report engine, plus helpers to
// put layouts on disk and read back what the queues received.
class Fr3RunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from this function only. A derived SetUp that calls it continues, and
        // has to ask IsSkipped() before it uses f, which is still null.
        if (const QString why = TPrivateCups::UnavailableReason(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        // The variable belongs to the whole process, so the old value is kept for TearDown. The
        // true command exits at once, so an editor started through VISUAL cannot hold up a test.
        m_oldVisual = qgetenv("VISUAL");
        qputenv("VISUAL", "true");
        f = std::make_unique<TScannerFixture>(QStringList{"SICAK", "SOGUK", "KASA", "BAHCE"});
        // Switches the automatic fetching of layouts off, so the tests print the files they wrote
        // themselves. The last test turns it on again to show that a scan does not fetch.
        WriteSetting("ftp", "Raporlari Otomatik ftp sitesinden guncelle", "0");
        InstallReportEngine();
    }
    void TearDown() override
    {
        f.reset();
        qputenv("VISUAL", m_oldVisual);
    }

    // Truncate lets a test replace a layout under the same name, as when the starting layout gives
    // way to a designed one. The file is flushed and closed when the helper returns, before a
    // report reads it.
    void layout(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(AppPaths::AppDir() + "FR3");
        QFile file(AppPaths::AppDir() + "FR3/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // The text of a captured job, which a queue without a driver receives as a PDF.
    QString jobText(const QByteArray& job)
    {
        EXPECT_TRUE(job.startsWith("%PDF")) << job.left(20).toStdString();
        const QString path = AppPaths::AppDir() + "job.pdf";
        QFile out(path);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(job);
        // The bytes must reach the disk before the text is extracted. The same job.pdf is
        // overwritten by the next call, so only the returned text outlasts it.
        out.close();
        return FrxPdfText(path);
    }
    // A queue can also hold raw jobs such as the paper cut. This picks out the documents, while
    // cups()->jobs() counts everything that arrived.
    QList<QByteArray> pdfJobs(const QString& queue)
    {
        QList<QByteArray> out;
        for (const QByteArray& j : f->cups()->jobs(queue))
            if (j.startsWith("%PDF"))
                out << j;
        return out;
    }
    // Call this before claiming that something was not printed: a job still on its way would
    // otherwise be missed and the test would pass wrongly.
    void settle() { ASSERT_TRUE(f->cups()->waitUntilIdle()); }

    std::unique_ptr<TScannerFixture> f;
    TDialogSink sink;

private:
    QByteArray m_oldVisual;
};

// Adds one department, 01, with a printer for each of two product groups and one for bills. Köfte
// is in group 1 and goes to SICAK, Çoban Salata is in group 2 and goes to SOGUK, and bills go to
// KASA.
class Fr3ScannerTest : public Fr3RunnerTest {
protected:
    void SetUp() override
    {
        Fr3RunnerTest::SetUp();
        // The skip in the base function does not end this one, and the lines below would go
        // through a null f.
        if (IsSkipped())
            return;
        WriteSetting("POCKET", "Tarama Islemini Butun Departmanlarda Yap", "0");
        // With the setting for scanning every department off, this list names the one to scan; the
        // tables and bills of these tests use the same code 01.
        WritePcSetting("POCKET", "Siparis Yazdiracagi Departman Kodlari", "01");
        WriteSetting("Yazici Ayarlari", "01 Nolu Departman 1.GrupYazicisi", "SICAK");
        WriteSetting("Yazici Ayarlari", "01 Nolu Departman 2.GrupYazicisi", "SOGUK");
        WriteSetting("Yazici Ayarlari", "01 Nolu Departman Adisyon Yazicisi", "KASA");
        WriteSetting("Siparis", "Siparis Ciktisi FR3 Aktif", "1");
        f->product(1, "Köfte", "ANA", 1);
        f->product(2, "Çoban Salata", "SALATA", 2);
        f->table("A1", "01");
        scanner = std::make_unique<TOrderScanner>();   // created after the engine was installed
    }
    std::unique_ptr<TOrderScanner> scanner;
};

} // namespace

// One bill with products of two groups must split into two tickets, each on its own printer and
// holding its own products.
TEST_F(Fr3ScannerTest, KitchenTicketsPrintAndTheirLinesAreStamped)
{
    layout("SiparisPocket.fr3", TicketLayout());
    f->bill(100, "01", "A1");
    // The returned counter identifies the row in FSSTRARV, so the stamp can be checked line by
    // line at the end.
    const qlonglong kofte = f->line(100, 1, 2);
    const qlonglong salata = f->line(100, 2, 1);

    scanner->ScanOrders();
    ASSERT_TRUE(scanner->Failures.isEmpty()) << scanner->Failures.join('\n').toStdString();
    // Two jobs are expected per queue, the ticket and the cut, so waiting for one could read the
    // queue too early.
    ASSERT_TRUE(f->cups()->waitForJobs("SICAK", 2));
    ASSERT_TRUE(f->cups()->waitForJobs("SOGUK", 2));
    settle();
    // Per place one ticket, then the paper cut as a raw job of its own.
    ASSERT_EQ(pdfJobs("SICAK").size(), 1);
    const QString sicak = jobText(pdfJobs("SICAK").first());
    EXPECT_TRUE(sicak.contains("MASA A1")) << sicak.toStdString();
    EXPECT_TRUE(sicak.contains(QString::fromUtf8("Köfte x 2"))) << sicak.toStdString();
    EXPECT_TRUE(sicak.contains("1 kalem"));
    // Tells a split ticket from a complete one: printing the whole bill on both printers would
    // satisfy the checks for Köfte alone.
    EXPECT_FALSE(sicak.contains("Salata"));
    ASSERT_EQ(pdfJobs("SOGUK").size(), 1);
    EXPECT_TRUE(jobText(pdfJobs("SOGUK").first()).contains(QString::fromUtf8("Çoban Salata x 1")));
    // Counts raw jobs too, so a second ticket or a second cut would show here.
    EXPECT_EQ(f->cups()->jobs("SICAK").size(), 2);

    EXPECT_EQ(f->unsent(), 0);
    // The stamp is the name of the printer that took the line, not just a flag, so the two lines
    // of the same bill end up with different values.
    EXPECT_EQ(f->value("SELECT SIPPRINT FROM FSSTRARV WHERE COUNTER=" + QString::number(kofte)).toString(), "SICAK");
    EXPECT_EQ(f->value("SELECT SIPPRINT FROM FSSTRARV WHERE COUNTER=" + QString::number(salata)).toString(), "SOGUK");
    EXPECT_EQ(sink.count(), 0);
    // The shared report object must be gone after the scan, so that the next report starts without
    // anything left from this one.
    EXPECT_TRUE(FFastReport3.isNull());
}

// Takes the same line through three scans: without a layout, with the starting layout written by
// the first scan, and with a designed one. It stays unsent until a ticket can really be printed,
// so no order is lost to a missing design.
TEST_F(Fr3ScannerTest, MissingTicketLayoutLeavesTheLinesUnsent)
{
    f->bill(100, "01", "A1");
    f->line(100, 1, 2);

    scanner->ScanOrders();
    ASSERT_EQ(scanner->Failures.size(), 1);
    EXPECT_TRUE(scanner->Failures.first().contains("SiparisPocket.fr3")) << scanner->Failures.first().toStdString();
    EXPECT_EQ(f->unsent(), 1);
    // The starting layout is there to be designed; nothing asked, nothing shown.
    QFile written(AppPaths::AppDir() + "FR3/SiparisPocket.fr3");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Compared byte for byte, because the file has to be recognised as undesigned on the next
    // scan; otherwise an empty ticket could go out and the line would count as sent.
    EXPECT_EQ(written.readAll(), TFFastReport3::StartingLayout());
    EXPECT_EQ(sink.count(), 0);
    EXPECT_TRUE(sink.dialogs.isEmpty());

    // Until someone designs it, the starting layout prints nothing either.
    scanner->ScanOrders();
    // Still one failure after the second scan, so the list holds the current scan's failures and
    // does not pile up.
    ASSERT_EQ(scanner->Failures.size(), 1);
    EXPECT_TRUE(scanner->Failures.first().contains(QString::fromUtf8("başlangıç tasarımı")));
    EXPECT_EQ(f->unsent(), 1);
    settle();
    // Checked after settle(), so an empty list means that neither scan queued anything.
    EXPECT_TRUE(f->cups()->jobs("SICAK").isEmpty());

    // Designed, it prints and the line goes.
    layout("SiparisPocket.fr3", TicketLayout());
    scanner->ScanOrders();
    EXPECT_TRUE(scanner->Failures.isEmpty()) << scanner->Failures.join('\n').toStdString();
    EXPECT_EQ(f->unsent(), 0);
}

// The bill has its own layout and printer, and the marks go on the bill itself rather than on its
// lines.
TEST_F(Fr3ScannerTest, ScannedBillPrintsOnTheBillPrinterAndIsMarked)
{
    WriteSetting("Adisyon", "Taranan Adisyonlari FR3 Yazdir", "1");
    layout("ADSSIP.FR3",
           FrxLayout(FrxBand("TfrxReportTitle", "ReportTitle1", 0, 30, FrxMemo("B", "ADISYON [frDB.\"MASANO\"]"))
                     + FrxBand("TfrxMasterData", "MasterData1", 40, 20,
                               FrxMemo("S", "[frDB2.\"URUNADI\"] [frDB2.\"STUTAR\"]", 0, 0, 400, 18),
                               "DataSetName=\"frDB2\"")));
    f->table("Z1", "01");
    f->bill(300, "01", "Z1", 0);
    // Two pieces at 60 make the line total 120, which the layout prints as "Köfte 120".
    f->line(300, 1, 2, 60, true);

    scanner->ScanBills();
    ASSERT_TRUE(scanner->Failures.isEmpty()) << scanner->Failures.join('\n').toStdString();
    ASSERT_TRUE(f->cups()->waitForJobs("KASA", 1));
    settle();
    ASSERT_EQ(pdfJobs("KASA").size(), 1);
    const QString text = jobText(pdfJobs("KASA").first());
    EXPECT_TRUE(text.contains("ADISYON Z1")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("Köfte 120"))) << text.toStdString();
    // DIRTY goes from 0 to 1 and YAZCOUNT rises to 1. A bill still at DIRTY 0 counts as waiting,
    // so setting the mark without a print would lose it.
    EXPECT_EQ(f->value("SELECT DIRTY FROM ADISYON WHERE FISCOUNTER=300").toInt(), 1);
    EXPECT_EQ(f->value("SELECT YAZCOUNT FROM ADISYON WHERE FISCOUNTER=300").toInt(), 1);

    // A bill whose layout is missing stays unprinted.
    QFile::remove(AppPaths::AppDir() + "FR3/ADSSIP.FR3");
    f->table("Z2", "01");
    f->bill(301, "01", "Z2", 0);
    f->line(301, 1, 1, 60, true);
    scanner->ScanBills();
    ASSERT_EQ(scanner->Failures.size(), 1);
    EXPECT_EQ(f->value("SELECT DIRTY FROM ADISYON WHERE FISCOUNTER=301").toInt(), 0);
}

// A ".fr3" ticket's or bill's job is followed until the server completes it: one the
// server loses before printing (here purged from its list while the queue held it) is
// told in the log, its marks are taken back and it prints again; one it completed is
// left alone.
TEST_F(Fr3ScannerTest, AJobTheServerLosesBeforeCompletingItPrintsAgain)
{
    // With the paper cut off, the ticket is the only job in its queue, so the job counts below
    // need no allowance for raw jobs.
    WriteSetting("Kesme", " Kesme Komutu Gonder", "0");
    WriteSetting("Adisyon", "Taranan Adisyonlari FR3 Yazdir", "1");
    layout("SiparisPocket.fr3", TicketLayout());
    layout("ADSSIP.FR3", FrxLayout(FrxBand("TfrxReportTitle", "ReportTitle1", 0, 30,
                                           FrxMemo("B", "ADISYON [frDB.\"MASANO\"]"))));
    f->table("Z1", "01");
    // The two callbacks let tickets and bills run through the same steps: scan does the work, and
    // waiting tells how much is still to be printed.
    struct Case {
        const char* name;
        QString queue;
        std::function<void(TOrderScanner&)> scan;
        std::function<int()> waiting;   // lines unsent or bills unprinted
    } cases[] = {
        {"kitchen ticket", "SICAK", [](TOrderScanner& s) { s.ScanOrders(); }, [&] { return f->unsent(); }},
        {"bill", "KASA", [](TOrderScanner& s) { s.ScanBills(); },
         [&] { return f->value("SELECT COUNT(*) FROM ADISYON WHERE DIRTY=0").toInt(); }},
    };
    f->bill(100, "01", "A1");
    f->line(100, 1, 2);
    f->bill(300, "01", "Z1", 0);
    f->line(300, 1, 1, 60, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList log;
        scanner->Log = [&](const QString& line) { log << line; };
        // A paused queue accepts a job and holds it. The scan therefore succeeds and marks its
        // work as done, while the job can still be taken away before it prints.
        ASSERT_TRUE(f->cups()->pause(c.queue));
        c.scan(*scanner);
        ASSERT_TRUE(scanner->Failures.isEmpty()) << scanner->Failures.join('\n').toStdString();
        EXPECT_EQ(c.waiting(), 0);
        // The server loses the job it holds.
        QString why;
        // -a addresses all jobs of the queue and -x deletes their files as well, so nothing is
        // left to print after the queue is resumed.
        ASSERT_TRUE(f->cups()->runTool("cancel", {"-a", "-x", c.queue}, &why)) << why.toStdString();
        ASSERT_TRUE(f->cups()->resume(c.queue));
        // This single scan has to notice the loss, take the marks back and print again. That is
        // why the log holds one message and waiting() is already 0 when it returns.
        c.scan(*scanner);
        EXPECT_EQ(log.filter(QString::fromUtf8("tamamlamadan kaybetti; yeniden yazdırılacak")).size(), 1)
            << log.join('\n').toStdString();
        EXPECT_EQ(c.waiting(), 0);
        ASSERT_TRUE(f->cups()->waitForJobs(c.queue, 1));
        settle();
        EXPECT_EQ(pdfJobs(c.queue).size(), 1) << "printed once, after the loss";
        // Completed, it is settled and prints no more.
        log.clear();
        // The log was emptied first, so a message found now could only come from this scan. A
        // finished job that was still followed could be taken for lost and printed twice.
        c.scan(*scanner);
        settle();
        EXPECT_EQ(pdfJobs(c.queue).size(), 1);
        EXPECT_TRUE(log.filter(QString::fromUtf8("kaybetti")).isEmpty()) << log.join('\n').toStdString();
    }
}

// Shows when a report of several pages is split: adisyon.fr3 with the page prompt sends a job per
// page and asks for each sheet, while SiparisPocket.fr3 stays one job even though the prompt is
// requested.
TEST_F(Fr3RunnerTest, PagesJobsAndPromptsByLayoutName)
{
    struct Case {
        const char* name;
        bool pagePrompt;
        int pages;
        int jobs;
        QStringList prompts;
    };
    const Case cases[] = {{"SiparisPocket.fr3", true, 3, 1, {}},
                          {"adisyon.fr3", true, 2, 2, {QString::fromUtf8("1/2 sayfayı takınız."), QString::fromUtf8("2/2 sayfayı takınız.")}},
                          {"ADISYON.FR3", false, 2, 1, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the layouts of the previous case. adisyon.fr3 and ADISYON.FR3 can lie side by
        // side where file names are case-sensitive, and a leftover could then be mistaken for the
        // one under test.
        QDir(AppPaths::AppDir() + "FR3").removeRecursively();
        layout(c.name, PagedLayout(c.pages));
        sink.shown.clear();
        // The queue keeps the jobs of earlier cases, so this count marks where the current case
        // begins and mid(before) takes just its jobs.
        const int before = f->cups()->jobs("SICAK").size();
        // The null arguments are enough because PagedLayout repeats its band by RowCount and reads
        // no data.
        const TPrintOutcome o = RunFr3Report(c.name, nullptr, nullptr, nullptr, nullptr, c.pagePrompt, "SICAK");
        EXPECT_TRUE(o.IsPrinted()) << o.Text.toStdString();
        ASSERT_TRUE(f->cups()->waitForJobs("SICAK", before + c.jobs));
        settle();
        const QList<QByteArray> jobs = f->cups()->jobs("SICAK").mid(before);
        ASSERT_EQ(jobs.size(), c.jobs);
        EXPECT_EQ(sink.texts(), c.prompts);
        if (c.jobs == 1) {
            const QString all = jobText(jobs.first());
            for (int p = 1; p <= c.pages; ++p)
                EXPECT_TRUE(all.contains(QStringLiteral("Sayfa %1").arg(p))) << all.toStdString();
        } else {
            for (int p = 1; p <= c.jobs; ++p) {
                const QString text = jobText(jobs[p - 1]);
                EXPECT_TRUE(text.contains(QStringLiteral("Sayfa %1").arg(p))) << text.toStdString();
                // 3 - p is the other page of two: 2 for the first job and 1 for the second. This
                // holds for split reports of two pages; a case with more needs another way to name
                // the pages that must be absent.
                EXPECT_FALSE(text.contains(QStringLiteral("Sayfa %1").arg(3 - p))) << text.toStdString();
            }
        }
    }
}

// Follows the printer name from the call to the queue. A name given in the call is used, an empty
// one falls back to the layout's own printer, and if that is "Default" the current printer from
// Program() takes the job.
TEST_F(Fr3RunnerTest, PrinterResolution)
{
    Program().CurrentPrinterName = "KASA";
    layout("T.fr3", PagedLayout(1));
    layout("OWN.fr3", PagedLayout(1, "SOGUK"));

    // "Default" and an empty name with a layout of its own printer "Default": the current printer.
    EXPECT_TRUE(RunFr3Report("T.fr3", nullptr, nullptr, nullptr, nullptr, false, "Default").IsPrinted());
    EXPECT_TRUE(RunFr3Report("T.fr3", nullptr, nullptr, nullptr, nullptr, false, "").IsPrinted());
    // An empty name keeps the printer the layout chose.
    EXPECT_TRUE(RunFr3Report("OWN.fr3", nullptr, nullptr, nullptr, nullptr, false, "").IsPrinted());
    ASSERT_TRUE(f->cups()->waitForJobs("KASA", 2));
    ASSERT_TRUE(f->cups()->waitForJobs("SOGUK", 1));

    // "default" in lower case is a printer's name, and there is none of that name.
    const TPrintOutcome lower = RunFr3Report("T.fr3", nullptr, nullptr, nullptr, nullptr, false, "default");
    EXPECT_TRUE(lower.IsFailed());
    EXPECT_TRUE(lower.Text.contains("default")) << lower.Text.toStdString();

    // The printer box names the printer when asked.
    WriteSetting("Yazdir", "Siparis Yazici Adini Goster", "1");
    EXPECT_TRUE(RunFr3Report("T.fr3", nullptr, nullptr, nullptr, nullptr, false, "").IsPrinted());
    // The list holds one text because the earlier prints showed no box, and it gives the resolved
    // name KASA although the call passed an empty one.
    EXPECT_EQ(sink.texts(), QStringList{"Grup Yazıcısı: KASA"});
    settle();
    // Three jobs: the one for "Default", the one for the empty name and the one with the box. The
    // failed "default" print added none.
    EXPECT_EQ(f->cups()->jobs("KASA").size(), 3);
    EXPECT_EQ(f->cups()->jobs("SOGUK").size(), 1);
    EXPECT_TRUE(f->cups()->jobs("SICAK").isEmpty());
}

// Three ways for a report to end without paper: an abort when the right is missing, a preview, and
// a failure at the queue.
TEST_F(Fr3RunnerTest, RefusedRightPreviewAndAFailedPrint)
{
    layout("T.fr3", PagedLayout(1));
    WriteSetting("Raporlar", "Menudeki Raporlar Liste Yetkisi Ile Sinirli", "1");
    FSDM->UserG = "MUTFAK";
    EXPECT_THROW(RunFr3Report("YOK.fr3", nullptr, nullptr, nullptr, nullptr, false, "SICAK"), EAbort);
    EXPECT_EQ(sink.lastText(), "YOK.fr3 raporunu almaya yetkili degilsiniz.");
    // A missing layout normally gets a starting file, as the ticket test shows. Its absence here
    // proves that the right is checked before anything is written.
    EXPECT_FALSE(QFileInfo::exists(AppPaths::AppDir() + "FR3/YOK.fr3"));
    EXPECT_TRUE(FFastReport3.isNull());
    // Has to go back to 0, or the runs of T.fr3 below could be stopped by the same check.
    WriteSetting("Raporlar", "Menudeki Raporlar Liste Yetkisi Ile Sinirli", "0");

    // The preview instead of the print: shown, nothing printed.
    WriteSetting("Adisyon", "Once Ekranda Goster", "1");
    const TPrintOutcome shown = RunFr3Report("T.fr3", nullptr, nullptr, nullptr, nullptr, false, "SICAK");
    // Shown is a result of its own: a preview is neither a print nor a failure, and callers need
    // to tell it apart from both.
    EXPECT_EQ(shown.Result, TPrintResult::Shown);
    EXPECT_EQ(sink.dialogs, QStringList{"TFrxPreviewDialog"});
    WriteSetting("Adisyon", "Once Ekranda Goster", "0");

    // A queue that refuses the job: failed, not printed.
    ASSERT_TRUE(f->cups()->reject("SICAK"));
    const TPrintOutcome refused = RunFr3Report("T.fr3", nullptr, nullptr, nullptr, nullptr, false, "SICAK");
    EXPECT_TRUE(refused.IsFailed()) << refused.Text.toStdString();
    ASSERT_TRUE(f->cups()->accept("SICAK"));
    settle();
    // Covers the preview as well as the refused job, since both runs were aimed at SICAK.
    EXPECT_TRUE(f->cups()->jobs("SICAK").isEmpty());
    EXPECT_TRUE(FFastReport3.isNull());
}

// A scan runs unattended, so nothing in it may wait for an answer. The settings below would lead
// to questions and a modal preview elsewhere.
TEST_F(Fr3ScannerTest, InsideAScanNoDesignIsFetchedAndThePreviewWaitsForNobody)
{
    // Outside a scan this outdated design would be fetched, with its questions.
    WriteSetting("ftp", "Raporlari Otomatik ftp sitesinden guncelle", "1");
    WriteSetting("Rapor Versiyon", "SiparisPocket.fr3", "0.9");
    layout("SiparisPocket.fr3", TicketLayout());
    WriteSetting("Adisyon", "Once Ekranda Goster", "1");
    f->bill(100, "01", "A1");
    f->line(100, 1, 2);

    scanner->ScanOrders();
    EXPECT_TRUE(scanner->Failures.isEmpty()) << scanner->Failures.join('\n').toStdString();
    EXPECT_EQ(sink.count(), 0) << sink.lastText().toStdString();
    EXPECT_TRUE(sink.dialogs.isEmpty());
    // The stored version is still 0.9; a fetch would have replaced the design and changed it. The
    // "1.0" is just the default for a missing entry.
    EXPECT_EQ(ReadSetting("Rapor Versiyon", "SiparisPocket.fr3", "1.0"), "0.9") << "the design on disk was used";

    QList<QWidget*> previews;
    // Inside a scan the preview does not pass through the sink's AnswerDialog, so it has to be
    // found among the open windows by its class name.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("TFrxPreviewDialog") && w->isVisible())
            previews << w;
    // ASSERT is needed because first() below must not be called on an empty list.
    ASSERT_EQ(previews.size(), 1) << "the preview stays open beside the scanner";
    EXPECT_FALSE(previews.first()->isModal());
    // The line is settled by the preview itself, otherwise later scans would open another window
    // for the same order.
    EXPECT_EQ(f->unsent(), 0) << "shown counts as done";
    settle();
    EXPECT_TRUE(pdfJobs("SICAK").isEmpty()) << "nothing printed from a preview nobody printed";
    // The window outlives the scan, so it is closed here and does not stay open for the tests that
    // follow.
    previews.first()->close();
}
