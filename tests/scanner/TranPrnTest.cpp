/*
 * Sends files through TTranPrn to a private CUPS server and compares what arrives in a queue with
 * the bytes on disk. The server and its queues are shared by a whole suite, so each test writes
 * its own file, notes how many jobs KITCHEN already holds and judges only what comes after.
 * Printing is asynchronous, which is why tests wait for the queue before they count or read jobs.
 * Failures run through one parameterised test that checks the return value, the error text, the
 * way it is reported and that nothing reached the default queue.
 */
#include "PrivateCups.h"
#include "RecordingMessageSink.h"
#include "TranPrn.h"

#include <QFile>
#include <QTemporaryDir>
#include <cups/cups.h>
#include <gtest/gtest.h>

namespace {

class TranPrnTest : public ::testing::Test {
protected:
    // Runs for TranPrnTest and again for the derived TranPrnFailures, so each suite has its own
    // server. Where none can run, s_cups stays null and SetUp skips the tests before using it.
    static void SetUpTestSuite()
    {
        if (!TPrivateCups::UnavailableReason().isEmpty())
            return;
        s_cups = new TPrivateCups;
        // KITCHEN is the default: a print without a printer name must not land there.
        s_ready = s_cups->isRunning() && s_cups->addQueue("KITCHEN") && s_cups->addQueue("CLOSED")
                  && s_cups->reject("CLOSED") && s_cups->setDefault("KITCHEN");
    }
    static void TearDownTestSuite()
    {
        delete s_cups;
        // Leaves no dangling pointer for a suite that runs later in the same process.
        s_cups = nullptr;
    }
    void SetUp() override
    {
        if (const QString why = TPrivateCups::UnavailableReason(); !why.isEmpty())
            GTEST_SKIP() << "No private CUPS server: " << why.toStdString();
        // Checked here because a failed assertion in the suite set-up would not keep the tests
        // from running. The skip above has already ruled out a null s_cups.
        ASSERT_TRUE(s_ready) << s_cups->error().toStdString();
        file = dir.path() + "/Dokum0.Txt";
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Escape and control characters, bytes above 0x7F, a form feed, a long run and a final
        // NUL: a text conversion, a line end change or a stop at NUL would alter the job. The NUL
        // is added separately because the literal ends at its own terminator.
        content = QByteArray("\x1b@Masa 7\x0f\r\n\x80\x87 1 \x9e\x9f\r\n\x0c\r\n") + QByteArray(9000, '.') + QByteArray(1, '\0');
        f.write(content);
        f.close();
        // Jobs of earlier tests remain in the list, so this count is also the index of the first
        // job this test sends.
        before = s_cups->jobs("KITCHEN").size();
    }

    // Asks for finished jobs too, since the job may be done by the time of the call. The title is
    // copied before cupsFreeJobs releases the array; with no matching job the result is empty.
    static QString jobTitle(const char* queue, int jobId)
    {
        cups_job_t* jobs = nullptr;
        const int n = cupsGetJobs(&jobs, queue, 0, CUPS_WHICHJOBS_ALL);
        QString title;
        for (int i = 0; i < n; ++i)
            if (jobs[i].id == jobId)
                title = QString::fromUtf8(jobs[i].title);
        cupsFreeJobs(n, jobs);
        return title;
    }

    static TPrivateCups* s_cups;
    static bool s_ready;
    QTemporaryDir dir;
    QString file;
    QByteArray content;
    int before = 0;
};

TPrivateCups* TranPrnTest::s_cups = nullptr;
bool TranPrnTest::s_ready = false;

TEST_F(TranPrnTest, SendsTheFileAsOneRawJob)
{
    TTranPrn spooler;
    spooler.FileName = file;
    // The queue was added as KITCHEN; the name in lower case has to reach it too.
    spooler.PrinterName = "kitchen";
    spooler.DocumentName = "Masa 7";
    QStringList events;
    int bytes = 0;
    spooler.OnBeforePrint = [&](TTranPrn* s) { events << "before"; EXPECT_EQ(s, &spooler); };
    spooler.OnAfterReadByte = [&](TTranPrn*) { ++bytes; };
    spooler.OnAfterPrint = [&](TTranPrn*) { events << "after"; };

    ASSERT_TRUE(spooler.Print()) << spooler.LastError().toStdString();
    EXPECT_TRUE(spooler.LastError().isEmpty());
    EXPECT_EQ(events, (QStringList{"before", "after"}));
    // The handler fires once per byte, so the count has to match the file size, including the NUL
    // at the end.
    EXPECT_EQ(bytes, content.size());
    // With two jobs before, this waits for three and the next line reads index 2. Reading without
    // the wait could go past the end of the list.
    ASSERT_TRUE(s_cups->waitForJobs("KITCHEN", before + 1));
    EXPECT_EQ(s_cups->jobs("KITCHEN").at(before), content);
    EXPECT_EQ(jobTitle("KITCHEN", spooler.JobId()), "Masa 7");
}

TEST_F(TranPrnTest, JobIsNamedAfterTheFileWithoutADocumentName)
{
    TTranPrn spooler;
    spooler.FileName = file;
    spooler.PrinterName = "KITCHEN";
    ASSERT_TRUE(spooler.Print()) << spooler.LastError().toStdString();
    EXPECT_EQ(jobTitle("KITCHEN", spooler.JobId()), file);
    // Nothing here reads the job, but one still arriving after this test would upset the count the
    // next test takes in SetUp.
    ASSERT_TRUE(s_cups->waitForJobs("KITCHEN", before + 1));
}

// How a case expects to hear of the failure: through its handler, through the default message box
// with no handler set, or through the return value and LastError alone.
enum class TReport { Event, MessageBox, Silent };

struct TFailureCase {
    const char* name;
    const char* printer;
    bool missingFile;
    const char* text;
    // Pointer to the handler member that belongs to this failure, so one test body can install
    // whichever handler the case names.
    TTranPrn::TNotifyEvent TTranPrn::*event;
    TReport report;
};

// Test names show the case, not its bytes.
void PrintTo(const TFailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class TranPrnFailures : public TranPrnTest, public ::testing::WithParamInterface<TFailureCase> {};

TEST_P(TranPrnFailures, ReportedAndFalse)
{
    const TFailureCase& c = GetParam();
    TRecordingMessageSink sink;
    TTranPrn spooler;
    // The temporary directory exists but nothing writes yok.Txt, so it is opening the file that
    // fails.
    spooler.FileName = c.missingFile ? dir.path() + "/yok.Txt" : file;
    spooler.PrinterName = c.printer;
    spooler.DefaultMessage = c.report == TReport::MessageBox;
    int fired = 0;
    bool printed = false;
    spooler.OnAfterPrint = [&](TTranPrn*) { printed = true; };
    if (c.report == TReport::Event)
        spooler.*(c.event) = [&](TTranPrn* s) {
            ++fired;
            EXPECT_EQ(s, &spooler);
        };

    EXPECT_FALSE(spooler.Print());
    // The box says the failure; the last error (what the logs get) adds the print
    // server's reason where it gave one.
    if (c.text == QLatin1String("Error:StartDocPrinter!"))
        EXPECT_EQ(spooler.LastError(), QString(c.text) + " (yazıcı sunucusu: Destination \"" + c.printer + "\" is not accepting jobs.)");
    else
        EXPECT_EQ(spooler.LastError(), c.text);
    EXPECT_FALSE(printed);
    EXPECT_EQ(fired, c.report == TReport::Event ? 1 : 0);
    if (c.report == TReport::MessageBox) {
        // ASSERT, because the next line reads the first recorded message.
        ASSERT_EQ(sink.count(), 1);
        EXPECT_EQ(sink.shown[0].text, c.text);
    } else {
        EXPECT_EQ(sink.count(), 0);
    }
    // Lets the server finish first; otherwise a job sent by mistake might not be in the list yet
    // and the count would pass.
    ASSERT_TRUE(s_cups->waitUntilIdle());
    EXPECT_EQ(s_cups->jobs("KITCHEN").size(), before);
}

const auto OpenPrinter = &TTranPrn::OnOpenPrinterError;
const auto OpenFile = &TTranPrn::OnOpenFileError;
const auto StartDoc = &TTranPrn::OnStartDocPrinterError;

INSTANTIATE_TEST_SUITE_P(
    Cases, TranPrnFailures,
    ::testing::Values(
        TFailureCase{"UnknownQueueEvent", "NO_SUCH", false, "Error:OpenPrinter!", OpenPrinter, TReport::Event},
        TFailureCase{"UnknownQueueBox", "NO_SUCH", false, "Error:OpenPrinter!", OpenPrinter, TReport::MessageBox},
        TFailureCase{"UnknownQueueSilent", "NO_SUCH", false, "Error:OpenPrinter!", OpenPrinter, TReport::Silent},
        TFailureCase{"EmptyNameIsNotTheDefault", "", false, "Error:OpenPrinter!", OpenPrinter, TReport::MessageBox},
        TFailureCase{"MissingFileEvent", "KITCHEN", true, "Error:OpenFile!", OpenFile, TReport::Event},
        TFailureCase{"MissingFileBox", "KITCHEN", true, "Error:OpenFile!", OpenFile, TReport::MessageBox},
        TFailureCase{"RejectingQueueEvent", "CLOSED", false, "Error:StartDocPrinter!", StartDoc, TReport::Event},
        TFailureCase{"RejectingQueueBox", "CLOSED", false, "Error:StartDocPrinter!", StartDoc, TReport::MessageBox},
        TFailureCase{"RejectingQueueSilent", "CLOSED", false, "Error:StartDocPrinter!", StartDoc, TReport::Silent}),
    [](const ::testing::TestParamInfo<TFailureCase>& info) { return std::string(info.param.name); });

TEST_F(TranPrnTest, SharedInstanceIsSilent)
{
    TRecordingMessageSink sink;
    TTranPrn& shared = TranPrn1();
    // Read and never set here: that the box is off by default on this instance is what the test is
    // about.
    EXPECT_FALSE(shared.DefaultMessage);
    shared.FileName = file;
    shared.PrinterName = "NO_SUCH";
    EXPECT_FALSE(shared.Print());
    EXPECT_EQ(shared.LastError(), "Error:OpenPrinter!");
    EXPECT_EQ(sink.count(), 0);
}

TEST_F(TranPrnTest, SuccessClearsTheLastFailure)
{
    TTranPrn spooler;
    spooler.DefaultMessage = false;
    spooler.FileName = file;
    spooler.PrinterName = "CLOSED";
    // The failure must really happen first, or the empty LastError at the end would prove nothing.
    // The same object is used for both prints for that reason.
    ASSERT_FALSE(spooler.Print());
    spooler.PrinterName = "KITCHEN";
    ASSERT_TRUE(spooler.Print());
    EXPECT_TRUE(spooler.LastError().isEmpty());
    ASSERT_TRUE(s_cups->waitForJobs("KITCHEN", before + 1));
}

} // namespace
