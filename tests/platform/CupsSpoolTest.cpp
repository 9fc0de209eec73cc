#include "CupsSpool.h"
#include "PrivateCups.h"

#include <QFile>
#include <QDeadlineTimer>
#include <QMap>
#include <QThread>

#include <cups/cups.h>
#include <gtest/gtest.h>

namespace {

class CupsSpoolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!TPrivateCups::UnavailableReason().isEmpty())
            return;
        s_cups = new TPrivateCups;
        if (s_cups->isRunning()) {
            s_ready = s_cups->addQueue(QStringLiteral("KITCHEN")) && s_cups->addQueue(QStringLiteral("BAR"))
                      && s_cups->addQueue(QStringLiteral("CLOSED")) && s_cups->reject(QStringLiteral("CLOSED"))
                      && s_cups->setDefault(QStringLiteral("BAR"));
        }
    }
    static void TearDownTestSuite()
    {
        delete s_cups;
        s_cups = nullptr;
    }
    void SetUp() override
    {
        if (const QString why = TPrivateCups::UnavailableReason(); !why.isEmpty())
            GTEST_SKIP() << "No private CUPS server: " << why.toStdString();
        ASSERT_TRUE(s_cups->isRunning()) << s_cups->error().toStdString();
        ASSERT_TRUE(s_ready) << s_cups->error().toStdString();
    }

    // A raw job of one line under the name, handed over whole or aborted; its number.
    static int sendJob(const QString& queue, const QString& name, bool finish)
    {
        TCupsRawJob job;
        EXPECT_TRUE(job.Open(queue) && job.Start(name) && job.Write(QByteArray("ticket\r\n")));
        const int id = job.JobId();
        if (finish)
            EXPECT_TRUE(job.Finish()) << job.ErrorText().toStdString();
        else
            job.Abort();
        return id;
    }

    // The title the server recorded for a job.
    static QString jobTitle(const QString& queue, int jobId)
    {
        cups_job_t* jobs = nullptr;
        const int n = cupsGetJobs(&jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
        QString title;
        for (int i = 0; i < n; ++i)
            if (jobs[i].id == jobId)
                title = QString::fromUtf8(jobs[i].title);
        cupsFreeJobs(n, jobs);
        return title;
    }

    // The state the server gives a job of the queue (pending when it does not list it).
    static ipp_jstate_t jobState(const char* queue, int jobId)
    {
        cups_job_t* jobs = nullptr;
        const int n = cupsGetJobs(&jobs, queue, 0, CUPS_WHICHJOBS_ALL);
        ipp_jstate_t state = IPP_JSTATE_PENDING;
        for (int i = 0; i < n; ++i)
            if (jobs[i].id == jobId)
                state = jobs[i].state;
        cupsFreeJobs(n, jobs);
        return state;
    }

    // The format the job's document was sent in, as the server recorded it.
    static QString jobFormat(int jobId)
    {
        ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        const QByteArray uri = QByteArray("ipp://localhost/jobs/") + QByteArray::number(jobId);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
        QString format;
        if (ipp_attribute_t* a = ippFindAttribute(response, "document-format-supplied", IPP_TAG_MIMETYPE))
            format = QString::fromUtf8(ippGetString(a, 0, nullptr));
        ippDelete(response);
        return format;
    }

    static TPrivateCups* s_cups;
    static bool s_ready;
};

TPrivateCups* CupsSpoolTest::s_cups = nullptr;
bool CupsSpoolTest::s_ready = false;

TEST_F(CupsSpoolTest, ListsQueuesAndTheDefault)
{
    const QList<CupsSpool::TDestination> dests = CupsSpool::Destinations();
    QStringList names;
    for (const auto& d : dests)
        names.append(d.Name);
    names.sort();
    EXPECT_EQ(names, (QStringList{"BAR", "CLOSED", "KITCHEN"}));
    EXPECT_EQ(CupsSpool::DefaultDestination(), QStringLiteral("BAR"));
}

TEST_F(CupsSpoolTest, RawJobDeliversTheBytesUnchanged)
{
    const int before = s_cups->jobs("KITCHEN").size();
    // Bytes a text filter would re-encode or drop: printer commands, NUL, high bytes.
    QByteArray data("\x1b@\x1b\x0f" "Masa 5\r\n\x80\x87\xa6\x00\xff\r\n\x0c\x1b" "c0\x04", 23);
    data += QByteArray(20000, 'x');   // more than one write
    TCupsRawJob job;
    ASSERT_TRUE(job.Open(QStringLiteral("kitchen"))) << job.ErrorText().toStdString();
    EXPECT_EQ(job.DestinationName(), QStringLiteral("KITCHEN"));
    ASSERT_TRUE(job.Start(QStringLiteral("Siparis 12"))) << job.ErrorText().toStdString();
    ASSERT_TRUE(job.Write(data.left(5000)));
    ASSERT_TRUE(job.Write(data.mid(5000)));
    ASSERT_TRUE(job.Finish()) << job.ErrorText().toStdString();

    ASSERT_TRUE(s_cups->waitForJobs("KITCHEN", before + 1));
    EXPECT_EQ(s_cups->jobs("KITCHEN").at(before), data);
    EXPECT_EQ(jobTitle(QStringLiteral("KITCHEN"), job.JobId()), QStringLiteral("Siparis 12"));
    // Never left to auto-typing, which would send a text file through the text filters.
    EXPECT_EQ(jobFormat(job.JobId()).toStdString(), "application/vnd.cups-raw");
}

TEST_F(CupsSpoolTest, UnknownOrEmptyNameOpensNothing)
{
    TCupsRawJob job;
    EXPECT_FALSE(job.Open(QStringLiteral("NO_SUCH_QUEUE")));
    // libcups would take the default for an empty name; a raw ticket must not land there.
    EXPECT_FALSE(job.Open(QString()));
    EXPECT_FALSE(job.Open(QStringLiteral("  ")));
    EXPECT_FALSE(job.Start(QStringLiteral("t")));
}

TEST_F(CupsSpoolTest, RejectingQueueFailsAtStart)
{
    TCupsRawJob job;
    ASSERT_TRUE(job.Open(QStringLiteral("CLOSED")));
    EXPECT_FALSE(job.Start(QStringLiteral("t")));
    EXPECT_FALSE(job.ErrorText().isEmpty());
    EXPECT_FALSE(job.Write(QByteArray("x")));
    EXPECT_FALSE(job.Finish());
}

TEST_F(CupsSpoolTest, AbortedJobReachesNoPrinter)
{
    const int before = s_cups->jobs("BAR").size();
    int jobId = 0;
    {
        TCupsRawJob job;
        ASSERT_TRUE(job.Open(QStringLiteral("BAR")));
        ASSERT_TRUE(job.Start(QStringLiteral("half")));
        ASSERT_TRUE(job.Write(QByteArray("half a ticket")));
        jobId = job.JobId();
        job.Abort();
    }
    ASSERT_TRUE(s_cups->waitUntilIdle());
    EXPECT_EQ(s_cups->jobs("BAR").size(), before);
    EXPECT_EQ(jobState("BAR", jobId), IPP_JSTATE_CANCELED);
}

// A job someone cancels while its document is still on the way never prints: the end
// of the document must not report it handed over.
TEST_F(CupsSpoolTest, AJobCancelledOnItsWayIsNotHandedOver)
{
    const int before = s_cups->jobs("BAR").size();
    TCupsRawJob job;
    ASSERT_TRUE(job.Open(QStringLiteral("BAR")));
    ASSERT_TRUE(job.Start(QStringLiteral("cancelled")));
    ASSERT_TRUE(job.Write(QByteArray("a whole ticket")));
    http_t* other = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(cupsCancelJob2(other, "BAR", job.JobId(), 0), IPP_STATUS_OK) << cupsLastErrorString();
    httpClose(other);
    EXPECT_FALSE(job.Finish());
    EXPECT_FALSE(job.ErrorText().isEmpty());
    ASSERT_TRUE(s_cups->waitUntilIdle());
    EXPECT_EQ(s_cups->jobs("BAR").size(), before);

    // A job nobody touches is handed over, and its end says so.
    TCupsRawJob kept;
    ASSERT_TRUE(kept.Open(QStringLiteral("BAR")));
    ASSERT_TRUE(kept.Start(QStringLiteral("kept")));
    ASSERT_TRUE(kept.Write(QByteArray("another ticket")));
    EXPECT_TRUE(kept.Finish()) << kept.ErrorText().toStdString();
    ASSERT_TRUE(s_cups->waitForJobs("BAR", before + 1));
}

// After a crash the scanner asks the server whether a ticket got there, by the job's
// number when it had one, else by its name.
TEST_F(CupsSpoolTest, TakenJobsTellsWhichJobsTheServerHas)
{
    ASSERT_TRUE(s_cups->addQueue(QStringLiteral("HELD")) && s_cups->pause(QStringLiteral("HELD")))
        << s_cups->error().toStdString();
    const int before = s_cups->jobs("KITCHEN").size();
    const int printed = sendJob("KITCHEN", "t-printed", true);
    sendJob("HELD", "t-waiting", true);   // taken, not printed yet
    const int aborted = sendJob("BAR", "t-aborted", false);
    // A sender killed between creating the job and sending its document leaves this.
    const int empty = cupsCreateJob(CUPS_HTTP_DEFAULT, "KITCHEN", "t-no-document", 0, nullptr);
    ASSERT_GT(empty, 0);
    ASSERT_TRUE(s_cups->waitForJobs("KITCHEN", before + 1));

    QSet<QString> taken;
    QString why;
    ASSERT_TRUE(CupsSpool::TakenJobs({{"t-printed", printed},
                                      {"t-waiting", 0},
                                      {"t-aborted", aborted},
                                      {"t-no-document", 0},
                                      {"t-never-sent", 0},
                                      {"t-other", printed},   // a number the server gave another job
                                      {"t-unknown-number", 999999}},
                                     taken, &why))
        << why.toStdString();
    EXPECT_EQ(taken, (QSet<QString>{"t-printed", "t-waiting"}));
    // The empty job can no longer take a document and print after the answer.
    EXPECT_EQ(jobState("KITCHEN", empty), IPP_JSTATE_CANCELED);

    // A server that cannot be reached gives no answer rather than "not taken".
    cupsSetServer("/nonexistent/cups.sock");
    EXPECT_FALSE(CupsSpool::TakenJobs({{"t-printed", printed}}, taken, &why));
    EXPECT_FALSE(why.isEmpty());
    cupsSetServer(QFile::encodeName(s_cups->socketPath()).constData());
    EXPECT_TRUE(s_cups->resume(QStringLiteral("HELD")));
}

// What became of jobs the server took, told the same whether a few are asked for (one
// by one) or many (read from the server's list of jobs, a page at a time).
TEST_F(CupsSpoolTest, JobFatesTellWhatBecameOfTakenJobs)
{
    ASSERT_TRUE(s_cups->addQueue(QStringLiteral("HOLD2")) && s_cups->pause(QStringLiteral("HOLD2")))
        << s_cups->error().toStdString();
    const int kitchen = int(s_cups->jobs("KITCHEN").size());
    QList<CupsSpool::TJobKey> few{{"f-completed", sendJob("KITCHEN", "f-completed", true)},
                                  {"f-waiting", sendJob("HOLD2", "f-waiting", true)},
                                  {"f-cancelled", sendJob("HOLD2", "f-cancelled", true)},
                                  {"f-lost", sendJob("HOLD2", "f-lost", true)},
                                  {"f-unknown-number", 999999}};
    few.append({"f-other", few[0].Id});   // a number the server gave another job
    QList<CupsSpool::TJobKey> many = few;
    for (int i = 0; i < 6; ++i) {
        const QString name = QStringLiteral("f-more-%1").arg(i);
        many.append({name, sendJob("KITCHEN", name, true)});
    }
    ASSERT_EQ(cupsCancelJob2(CUPS_HTTP_DEFAULT, "HOLD2", few[2].Id, 0), IPP_STATUS_OK);   // by a person
    ASSERT_EQ(cupsCancelJob2(CUPS_HTTP_DEFAULT, "HOLD2", few[3].Id, 1), IPP_STATUS_OK);   // gone from the server
    ASSERT_TRUE(s_cups->waitForJobs("KITCHEN", kitchen + 7));
    QDeadlineTimer finished(30000);
    while (jobState("KITCHEN", many.last().Id) != IPP_JSTATE_COMPLETED && !finished.hasExpired())
        QThread::msleep(50);
    // Many are read from the list a page at a time: one page, or many small ones.
    for (const int page : {2000, 3, 1})
    for (const auto& keys : {few, many}) {
        SCOPED_TRACE(QString("%1 keys, pages of %2").arg(keys.size()).arg(page).toStdString());
        CupsSpool::SetJobListPage(page);
        QHash<QString, CupsSpool::TJobFate> fates;
        QString why;
        const bool asked = CupsSpool::JobFates(keys, fates, &why);
        CupsSpool::SetJobListPage(2000);
        ASSERT_TRUE(asked) << why.toStdString();
        EXPECT_EQ(fates.value("f-completed"), CupsSpool::TJobFate::Completed);
        EXPECT_EQ(fates.value("f-waiting"), CupsSpool::TJobFate::Pending);
        EXPECT_EQ(fates.value("f-cancelled"), CupsSpool::TJobFate::Cancelled);
        EXPECT_EQ(fates.value("f-lost"), CupsSpool::TJobFate::Lost);
        EXPECT_EQ(fates.value("f-unknown-number"), CupsSpool::TJobFate::Lost);
        EXPECT_EQ(fates.value("f-other"), CupsSpool::TJobFate::Lost);
        EXPECT_EQ(fates.size(), keys.size());
    }
    EXPECT_TRUE(s_cups->resume(QStringLiteral("HOLD2")));
}

// A job sent without its number known is found by its name, waiting or printed; a name
// the server does not know is left out.
TEST_F(CupsSpoolTest, JobNumbersFindJobsByTheirNames)
{
    ASSERT_TRUE(s_cups->addQueue(QStringLiteral("HOLD3")) && s_cups->pause(QStringLiteral("HOLD3")))
        << s_cups->error().toStdString();
    const int kitchen = int(s_cups->jobs("KITCHEN").size());
    const int printed = sendJob("KITCHEN", "n-printed", true);
    const int waiting = sendJob("HOLD3", "n-waiting", true);
    ASSERT_TRUE(s_cups->waitForJobs("KITCHEN", kitchen + 1));
    QDeadlineTimer finished(30000);
    while (jobState("KITCHEN", printed) != IPP_JSTATE_COMPLETED && !finished.hasExpired())
        QThread::msleep(50);
    QHash<QString, int> ids;
    QString why;
    ASSERT_TRUE(CupsSpool::JobNumbers({"n-printed", "n-waiting", "n-never-sent"}, ids, &why)) << why.toStdString();
    EXPECT_EQ(ids, (QHash<QString, int>{{"n-printed", printed}, {"n-waiting", waiting}}));
    EXPECT_TRUE(s_cups->resume(QStringLiteral("HOLD3")));
}

// A scanner whose own record of its jobs is gone finds them again by their names:
// printed ones too, long after they completed, on every queue; a job made and never
// given its document is cancelled and not counted as taken, jobs of other names are
// left out.
TEST_F(CupsSpoolTest, JobsNamedFindsFinishedJobsByTheBeginningOfTheirNames)
{
    const int kitchen = int(s_cups->jobs("KITCHEN").size());
    const int bar = int(s_cups->jobs("BAR").size());
    const int printed = sendJob("KITCHEN", "scanner-a 1 S 20 1 5-7", true);
    const int second = sendJob("BAR", "scanner-a 2 A 40", true);
    sendJob("BAR", "scanner-a 3 A 41", false);
    sendJob("KITCHEN", "scanner-b 1 S 20 1 5", true);
    const int empty = cupsCreateJob(CUPS_HTTP_DEFAULT, "KITCHEN", "scanner-a 4 A 42", 0, nullptr);
    ASSERT_GT(empty, 0);
    ASSERT_TRUE(s_cups->waitForJobs("KITCHEN", kitchen + 2) && s_cups->waitForJobs("BAR", bar + 1));
    // The printers have the bytes; the server marks the jobs completed soon after.
    QDeadlineTimer finished(30000);
    while ((jobState("KITCHEN", printed) != IPP_JSTATE_COMPLETED || jobState("BAR", second) != IPP_JSTATE_COMPLETED)
           && !finished.hasExpired())
        QThread::msleep(50);
    ASSERT_EQ(jobState("KITCHEN", printed), IPP_JSTATE_COMPLETED);

    QList<CupsSpool::TKnownJob> jobs;
    QString why;
    ASSERT_TRUE(CupsSpool::JobsNamed("scanner-a ", jobs, &why)) << why.toStdString();
    QMap<QString, QPair<QString, bool>> seen;
    for (const CupsSpool::TKnownJob& j : jobs)
        seen.insert(j.Name, {j.Queue, j.Taken});
    const QMap<QString, QPair<QString, bool>> want{{"scanner-a 1 S 20 1 5-7", {"KITCHEN", true}},
                                                  {"scanner-a 2 A 40", {"BAR", true}},
                                                  {"scanner-a 3 A 41", {"BAR", false}},
                                                  {"scanner-a 4 A 42", {"KITCHEN", false}}};
    EXPECT_EQ(seen, want);
    for (const CupsSpool::TKnownJob& j : jobs) {
        if (j.Name == "scanner-a 2 A 40") {
            EXPECT_EQ(j.Id, second);
        }
    }
    EXPECT_EQ(jobState("KITCHEN", empty), IPP_JSTATE_CANCELED) << "it can never print later";

    cupsSetServer("/nonexistent/cups.sock");
    EXPECT_FALSE(CupsSpool::JobsNamed("scanner-a ", jobs, &why));
    EXPECT_FALSE(why.isEmpty());
    cupsSetServer(QFile::encodeName(s_cups->socketPath()).constData());
}

} // namespace

// A scan keeps the list it read at its start; a queue set up while it runs is still
// found by name, and a name no queue has still fails.
TEST_F(CupsSpoolTest, AKeptListIsReadOnceAndQueuesBesideItAreStillFound)
{
    CupsSpool::TDestinationCache kept;
    const QStringList before = CupsSpool::DestinationNames();
    ASSERT_TRUE(s_cups->addQueue(QStringLiteral("LATE"))) << s_cups->error().toStdString();
    EXPECT_EQ(CupsSpool::DestinationNames(), before);

    TCupsRawJob kitchen;
    ASSERT_TRUE(kitchen.Open(QStringLiteral("KITCHEN"))) << kitchen.ErrorText().toStdString();
    EXPECT_EQ(kitchen.DestinationName(), QStringLiteral("KITCHEN"));
    TCupsRawJob late;
    ASSERT_TRUE(late.Open(QStringLiteral("LATE"))) << late.ErrorText().toStdString();
    ASSERT_TRUE(late.Start(QStringLiteral("late ticket")));
    ASSERT_TRUE(late.Write(QByteArray("ONE\r\n")));
    EXPECT_TRUE(late.Finish()) << late.ErrorText().toStdString();
    EXPECT_TRUE(s_cups->waitForJobs(QStringLiteral("LATE"), 1));
    TCupsRawJob none;
    EXPECT_FALSE(none.Open(QStringLiteral("NOWHERE")));

    s_cups->runTool(QStringLiteral("lpadmin"), {QStringLiteral("-x"), QStringLiteral("LATE")});
}
