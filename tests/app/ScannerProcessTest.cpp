// The real program, as a separate process, on a demo restaurant in a fresh folder with
// kitchen printers on a private CUPS server: what arrives at each printer, the marks in
// the database and the table statuses after its ticks, how it rides out a table, a
// layout or a printer that is missing while nobody sits at it, a database that takes no
// marks, being killed while it prints and a printer server restarting, what names
// holding printer commands print as, and how it stops when its connection INI is
// unusable.
#include "CodePage.h"
#include "FileBytes.h"
#include "PrivateCups.h"
#include "ZenkoraDB.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <iostream>
#include <sys/resource.h>

namespace {

bool anyContains(const QList<QByteArray>& jobs, const QString& text)
{
    for (const QByteArray& j : jobs)
        if (j.contains(ToCodePage(text)))
            return true;
    return false;
}

// The demo restaurant made by the program's own installation builder in dir, with the
// program copied beside it. Empty when all went well, else what failed.
QString makeDemo(const QString& dir)
{
    QProcess setup;
    setup.start(QStringLiteral(DEMO_SETUP_BIN), {dir});
    if (!setup.waitForFinished(120000) || setup.exitCode() != 0)
        return "the demo could not be built: " + QString::fromUtf8(setup.readAllStandardError());
    const QString exe = dir + "/ordivex";
    if (!QFile::copy(QStringLiteral(ORDIVEX_BIN), exe) ||
        !QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return "the program could not be copied";
    return QString();
}

// The jobs every queue of the demo gets from one complete pass over its bills.
const QList<QPair<QString, int>> kDemoJobs{{"MUTFAK", 3}, {"SOGUK", 2}, {"BAR", 3}, {"KASA", 1}};
const QStringList kQueues{"MUTFAK", "SOGUK", "BAR", "KASA"};

// What reached the printers against what should have: every ticket is told apart by
// its queue, its kind and its table.
struct TTally {
    int expected = 0;
    int received = 0;   // jobs, all told
    int doubled = 0;    // jobs beyond the first of a ticket
    int lost = 0;       // tickets that never came
    QStringList unexpected;
    QStringList twice;   // the tickets that came more than once

    std::string text() const
    {
        return QString("expected %1, received %2, doubled %3, lost %4%5")
            .arg(expected)
            .arg(received)
            .arg(doubled)
            .arg(lost)
            .arg((unexpected.isEmpty() ? QString() : ", unexpected: " + unexpected.mid(0, 10).join("; ")) +
                 (twice.isEmpty() ? QString() : ", more than once: " + twice.mid(0, 10).join("; ")))
            .toStdString();
    }
};

// Stops a program when the test ends, however it ends.
struct TStopAtEnd {
    QProcess& p;
    ~TStopAtEnd()
    {
        p.terminate();
        if (!p.waitForFinished(5000))
            p.kill();
        p.waitForFinished(5000);
    }
};

// The demo restaurant in a fresh folder, its printers, and the program running there.
class ScannerProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const QString why = TPrivateCups::UnavailableReason(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        cups = std::make_unique<TPrivateCups>();
        ASSERT_TRUE(cups->isRunning()) << cups->error().toStdString();
        ASSERT_TRUE(dir.isValid());
        const QString made = makeDemo(dir.path());
        ASSERT_TRUE(made.isEmpty()) << made.toStdString();
        exe = dir.path() + "/ordivex";
        db.SetConnectionString(SqliteConnectionString(dir.path() + "/DB/ZENKORA.db"));
        db.CommandTimeout = 5;
    }
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(5000))
                program.kill();
            program.waitForFinished(5000);
        }
    }

    void addQueues(const QStringList& names)
    {
        for (const QString& q : names)
            ASSERT_TRUE(cups->addQueue(q)) << cups->error().toStdString();
    }
    // tickMs: the scan period instead of the program's 15 seconds.
    void start(int tickMs = 0)
    {
        program.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (tickMs > 0)
            env.insert("ORDIVEX_TEST_TICK_MS", QString::number(tickMs));
        program.setProcessEnvironment(env);
        // A file grown past the size limit a test sets is a failed write, as a full disk
        // gives, instead of the signal that would end the program.
        program.setChildProcessModifier([] { ::signal(SIGXFSZ, SIG_IGN); });
        program.start(exe, {});
        ASSERT_TRUE(program.waitForStarted(10000));
    }

    // Orders for the kitchen (a hot and a cold ticket each) and closed tables waiting for
    // their bills, each on a table of its own; with the demo's tickets they are what the
    // printers must get, once each.
    void addTickets(int orders, int bills)
    {
        expected = {"MUTFAK SIPARIS S1", "MUTFAK SIPARIS B1", "MUTFAK SIPARIS S'4", "SOGUK SIPARIS S1",
                    "SOGUK SIPARIS B1",  "BAR SIPARIS S1",    "BAR SIPARIS B1",     "BAR ADISYON Z1",
                    "KASA ADISYON Z2"};
        // A bill on its own table, with one line of each product given (sent or not).
        auto bill = [this](int no, const QString& table, int dirty, const QList<int>& products, int sent) {
            db.ExecSql("INSERT INTO ADISYON (FISCOUNTER, DEPKODU, MASANO, GARSONKODU, DIRTY, SIPSRC, SERVISORAN, "
                       "INDORAN) VALUES (?, '01', ?, 'G1', ?, NULL, 0, 0)",
                       {no, table, dirty});
            for (int product : products)
                db.ExecSql("INSERT INTO FSSTRARV (FISCOUNTER, STOKID, ADET, BIRIMFIYAT, SIP, YAZ, GARSONKODU, SERVIS) "
                           "VALUES (?, ?, 1, 100, ?, 0, 'G1', 1)",
                           {no, product, sent});
        };
        db.BeginTrans();
        for (int i = 0; i < orders; ++i) {
            const QString table = QString("K%1").arg(i, 4, 10, QChar('0'));
            bill(20000 + i, table, -1, {1, 4}, 0);   // Köfte to the kitchen, Çoban Salata to the cold side
            expected << "MUTFAK SIPARIS " + table << "SOGUK SIPARIS " + table;
        }
        for (int i = 0; i < bills; ++i) {
            const QString table = QString("Z%1").arg(i, 4, 10, QChar('0'));
            bill(40000 + i, table, 0, {2}, 1);
            expected << "KASA ADISYON " + table;
        }
        db.CommitTrans();
    }
    // The program's output without its progress lines, for failure messages.
    std::string notable() const
    {
        QStringList lines;
        for (const QString& l : log.split('\n'))
            if (!l.contains("yazdırılıyor"))
                lines << l;
        return lines.mid(qMax(0, int(lines.size()) - 60)).join('\n').toStdString();
    }
    int receivedCount() const
    {
        int n = 0;
        for (const QString& q : kQueues)
            n += int(cups->jobs(q).size());
        return n;
    }
    TTally tally() const
    {
        static const QRegularExpression head("(SIPARIS|ADISYON) +MASA: (\\S+)");
        QHash<QString, int> seen;
        TTally t;
        t.expected = int(expected.size());
        for (const QString& q : kQueues)
            for (const QByteArray& job : cups->jobs(q)) {
                ++t.received;
                const QRegularExpressionMatch m = head.match(QString::fromLatin1(job));
                const QString key = m.hasMatch() ? q + ' ' + m.captured(1) + ' ' + m.captured(2) : q + " ?";
                if (++seen[key] > 1) {
                    ++t.doubled;
                    t.twice << key;
                }
                if (!expected.contains(key))
                    t.unexpected << key;
            }
        for (const QString& key : expected)
            if (!seen.contains(key))
                ++t.lost;
        return t;
    }
    // Reads the program's output meanwhile, so that it never waits on a full pipe.
    bool waitUntil(const std::function<bool()>& done, int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > timeoutMs)
                return false;
            program.waitForReadyRead(50);
            log += QString::fromUtf8(program.readAll());
        }
        return true;
    }
    bool waitForAllTickets(int timeoutMs)
    {
        return waitUntil([this] { return tally().lost == 0; }, timeoutMs);
    }
    // After everything came: more ticks and an idle server bring nothing more.
    // billsLeft: closed bills that must stay unprinted (each failing on its own).
    void expectEveryTicketOnce(const char* run, int billsLeft = 0)
    {
        ASSERT_TRUE(waitForLog("Taranıyor", int(log.count("Taranıyor")) + 3, 60000)) << notable();
        drainLog(1500);
        ASSERT_TRUE(cups->waitUntilIdle(120000));
        const TTally t = tally();
        std::cout << "[ counts   ] " << run << ": " << t.text() << "; settled after the fault: "
                  << log.count("yazdırılmıştı; şimdi işaretlendi") << " marked without printing, "
                  << log.count("yazıcıya ulaşmamıştı") << " that never reached CUPS printed" << std::endl;
        ::testing::Test::RecordProperty(run, t.text());
        EXPECT_EQ(t.received, t.expected) << t.text();
        EXPECT_EQ(t.doubled, 0) << t.text();
        EXPECT_EQ(t.lost, 0) << t.text();
        EXPECT_TRUE(t.unexpected.isEmpty()) << t.text();
        EXPECT_EQ(value("SELECT COUNT(*) FROM FSSTRARV WHERE ISNULL(SIP,0)=0").toInt(), 1)
            << "every line marked but the web order's";
        EXPECT_EQ(value("SELECT COUNT(*) FROM ADISYON WHERE MASANO LIKE 'Z%' AND DIRTY=0").toInt(), billsLeft)
            << "every bill marked printed";
    }
    // Runs the program in a folder once with the arguments and gives its exit code.
    int runOnce(const QString& folder, const QStringList& args, QString* output = nullptr)
    {
        QProcess once;
        once.setProcessChannelMode(QProcess::MergedChannels);
        once.start(folder + "/ordivex", args);
        if (!once.waitForStarted(10000) || !once.waitForFinished(120000))
            return -1;
        if (output)
            *output = QString::fromUtf8(once.readAll());
        return once.exitStatus() == QProcess::NormalExit ? once.exitCode() : -1;
    }
    // Reads the program's log lines until the text has appeared count times.
    bool waitForLog(const QString& text, int count, int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            log += QString::fromUtf8(program.readAll());
            if (log.count(text) >= count)
                return true;
            if (t.elapsed() > timeoutMs || program.state() == QProcess::NotRunning)
                return false;
            program.waitForReadyRead(200);
        }
    }
    // Reads what the program writes during the next milliseconds.
    void drainLog(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            program.waitForReadyRead(100);
            log += QString::fromUtf8(program.readAll());
        }
    }
    // Waits for the next tick's start and gives its scan time to end.
    bool waitForTicks(int ticks)
    {
        const int seen = int(log.count("Taranıyor"));
        if (!waitForLog("Taranıyor", seen + ticks, ticks * 20000 + 10000))
            return false;
        // The scan has ended when the program has been quiet for a while.
        QElapsedTimer t;
        t.start();
        int quiet = 0;
        while (quiet < 2500 && t.elapsed() < 30000) {
            const bool more = program.waitForReadyRead(250);
            const QString text = QString::fromUtf8(program.readAll());
            log += text;
            quiet = more && !text.isEmpty() ? 0 : quiet + 250;
        }
        return cups->waitUntilIdle(120000);
    }
    void expectDemoJobsExactly(const QList<QPair<QString, int>>& expected)
    {
        for (const auto& [queue, n] : expected)
            EXPECT_EQ(cups->jobs(queue).size(), n) << queue.toStdString() << "\n" << log.toStdString();
    }
    QVariant value(const QString& sql) { return db.OpenQuery(sql).value(0, 0); }

    std::unique_ptr<TPrivateCups> cups;
    QStringList expected;   // "QUEUE KIND TABLE" of every ticket the printers must get
    QTemporaryDir dir;
    QString exe;
    QProcess program;
    QString log;
    TZenkoraDB db;   // a till of the restaurant, on its own connection
};

} // namespace

TEST_F(ScannerProcess, TicksPrintEveryTicketOnceAndMarkWhatPrinted)
{
    addQueues({"MUTFAK", "SOGUK", "BAR", "KASA"});
    start();

    // The first tick comes 15 seconds after the start.
    ASSERT_TRUE(cups->waitForJobs("MUTFAK", 3, 120000));
    ASSERT_TRUE(cups->waitForJobs("SOGUK", 2, 120000));
    ASSERT_TRUE(cups->waitForJobs("BAR", 3, 120000));
    ASSERT_TRUE(cups->waitForJobs("KASA", 1, 120000));
    ASSERT_TRUE(cups->waitUntilIdle(120000));

    // A second tick finds nothing left to print.
    ASSERT_TRUE(waitForLog("Taranıyor", 2, 45000)) << log.toStdString();
    ASSERT_TRUE(waitForTicks(0));
    expectDemoJobsExactly(kDemoJobs);

    EXPECT_TRUE(anyContains(cups->jobs("MUTFAK"), "Köfte"));
    EXPECT_TRUE(anyContains(cups->jobs("MUTFAK"), "S'4"));
    EXPECT_FALSE(anyContains(cups->jobs("MUTFAK"), "Servis Notu")) << "a group that is not URUN prints no ticket";
    EXPECT_TRUE(anyContains(cups->jobs("SOGUK"), "Çoban Salata"));
    EXPECT_TRUE(anyContains(cups->jobs("BAR"), "ADISYON   MASA: Z1")) << "the table group's own bill printer";
    EXPECT_TRUE(anyContains(cups->jobs("KASA"), "ADISYON   MASA: Z2"));

    EXPECT_EQ(value("SELECT COUNT(*) FROM FSSTRARV WHERE ISNULL(SIP,0)=0").toInt(), 1)
        << "only the web order's line is left";
    EXPECT_EQ(value("SELECT COUNT(*) FROM FSSTRARV WHERE FISCOUNTER=1001 AND SIP=1 AND SIPSAAT IS NOT NULL").toInt(), 6)
        << "every line of the bill sent, with its time (the line sent before keeps none)";
    EXPECT_EQ(value("SELECT STATU FROM MASALAR WHERE MASANO='S1'").toInt(), 1);
    EXPECT_EQ(value("SELECT STATU FROM MASALAR WHERE MASANO='S''4'").toInt(), 1);
    EXPECT_EQ(value("SELECT STATU FROM MASALAR WHERE MASANO='Z1'").toInt(), 2);
    EXPECT_EQ(value("SELECT STATU FROM MASALAR WHERE MASANO='S2'").toInt(), 0);
    EXPECT_EQ(value("SELECT DIRTY FROM ADISYON WHERE FISCOUNTER=1004").toInt(), 1);
    EXPECT_EQ(value("SELECT DIRTY FROM ADISYON WHERE FISCOUNTER=1006").toInt(), 1);
    EXPECT_EQ(value("SELECT MIN(YAZ) FROM FSSTRARV WHERE FISCOUNTER=1004").toInt(), 1);
}

TEST_F(ScannerProcess, ABillTableGoneForOneTickPrintsEverythingOnceWhenItIsBack)
{
    addQueues({"MUTFAK", "SOGUK", "BAR", "KASA"});
    start();
    QThread::msleep(3000);   // the window is up and its schema steps are done
    db.ExecSql("ALTER TABLE ADISYON RENAME TO ADISYON_BAKIMDA");
    ASSERT_TRUE(waitForLog("Taranıyor", 1, 40000)) << log.toStdString();
    ASSERT_TRUE(waitForLog("no such table: ADISYON", 1, 10000)) << "the failure is logged: " << log.toStdString();
    drainLog(2000);
    db.ExecSql("ALTER TABLE ADISYON_BAKIMDA RENAME TO ADISYON");
    ASSERT_TRUE(cups->waitUntilIdle(120000));
    for (const auto& [queue, n] : kDemoJobs)
        EXPECT_TRUE(cups->jobs(queue).isEmpty()) << queue.toStdString();

    // Within the next two ticks, with nobody answering anything.
    ASSERT_TRUE(waitForTicks(2)) << log.toStdString();
    expectDemoJobsExactly(kDemoJobs);
    ASSERT_TRUE(waitForTicks(1)) << log.toStdString();
    expectDemoJobsExactly(kDemoJobs);
    EXPECT_EQ(value("SELECT COUNT(*) FROM FSSTRARV WHERE ISNULL(SIP,0)=0").toInt(), 1);
    EXPECT_EQ(log.count("no such table: ADISYON"), 1) << "one line for one tick's cause\n" << log.toStdString();
}

TEST_F(ScannerProcess, ATicketLayoutMissingAtOneTickPrintsOnceWhenInstalled)
{
    addQueues({"MUTFAK", "SOGUK", "BAR", "KASA"});
    const QString layout = dir.path() + "/TSR/SIPARIS.RPF";
    ASSERT_TRUE(QFile::rename(layout, layout + ".yeni"));
    start();
    ASSERT_TRUE(waitForTicks(1)) << log.toStdString();
    EXPECT_EQ(log.count("Form Dosyası Bulunamadı"), 1) << "one line for the cause, not one per ticket\n"
                                                        << log.toStdString();
    for (const char* queue : {"MUTFAK", "SOGUK"})
        EXPECT_TRUE(cups->jobs(queue).isEmpty()) << queue;
    EXPECT_EQ(value("SELECT COUNT(*) FROM FSSTRARV WHERE ISNULL(SIP,0)=0").toInt(), 9) << "no ticket line marked";

    ASSERT_TRUE(QFile::rename(layout + ".yeni", layout));
    ASSERT_TRUE(waitForTicks(1)) << log.toStdString();
    expectDemoJobsExactly(kDemoJobs);
    ASSERT_TRUE(waitForTicks(1)) << log.toStdString();
    expectDemoJobsExactly(kDemoJobs);
    EXPECT_EQ(log.count("Form Dosyası Bulunamadı"), 1);
}

TEST_F(ScannerProcess, TillsWriteWhileAScannerWindowWaitsForAPerson)
{
    // The bar printer is not installed: the scan's warning opens and nobody closes it.
    addQueues({"MUTFAK", "SOGUK", "KASA"});
    start();
    ASSERT_TRUE(waitForLog("BAR yazıcısı kurulu değil", 1, 40000)) << log.toStdString();

    // A till opens a bill and orders while the warning waits.
    QElapsedTimer t;
    t.start();
    db.ExecSql("INSERT INTO ADISYON (FISCOUNTER, DEPKODU, MASANO, GARSONKODU, DIRTY, SIPSRC, SERVISORAN, INDORAN) "
               "VALUES (1010, '01', 'S3', 'G1', -1, NULL, 0, 0)");
    db.ExecSql("INSERT INTO ADSSATIR (FISCOUNTER, STOKID, ADET, BIRIMFIYAT, SIP, YAZ, GARSONKODU, SERVIS) "
               "VALUES (1010, 3, 1, 60, 0, 0, 'G1', 1)");
    db.ExecSql("UPDATE ADSSATIR SET ADET=2 WHERE FISCOUNTER=1010");
    db.ExecSql("UPDATE ADISYON SET GARSONKODU='G2' WHERE FISCOUNTER=1010");
    EXPECT_LT(t.elapsed(), 3000) << "the writes did not wait for the scanner";

    // The scan goes on: the new order reaches the kitchen on the next tick.
    ASSERT_TRUE(cups->waitForJobs("MUTFAK", 4, 120000)) << log.toStdString();
    EXPECT_TRUE(anyContains(cups->jobs("MUTFAK").mid(3), "S3"));
    ASSERT_TRUE(waitForTicks(1));
    EXPECT_EQ(cups->jobs("MUTFAK").size(), 4);
    EXPECT_EQ(cups->jobs("SOGUK").size(), 2);
    EXPECT_EQ(cups->jobs("KASA").size(), 1);
    EXPECT_EQ(value("SELECT DIRTY FROM ADISYON WHERE FISCOUNTER=1004").toInt(), 0) << "its bar bill waits";
    EXPECT_EQ(value("SELECT COUNT(*) FROM FSSTRARV WHERE ISNULL(SIP,0)=0 AND STOKID IN (6,7)").toInt(), 2)
        << "its bar lines wait";
}

TEST_F(ScannerProcess, ADatabaseThatTakesNoMarksStopsThePrintingAndEveryTicketComesOnce)
{
    addQueues(kQueues);
    addTickets(60, 20);
    start(1000);
    ASSERT_TRUE(waitUntil([this] { return receivedCount() > 0; }, 60000)) << log.toStdString();
    // From the first ticket of the tick on, no file of the program can grow past 4 kB, as
    // on a full disk: the database's log cannot take a page, so no mark goes in; the
    // journal and the print files, a few hundred bytes each, still can be written.
    rlimit full{4096, RLIM_INFINITY};
    ASSERT_EQ(::prlimit(program.processId(), RLIMIT_FSIZE, &full, nullptr), 0);
    ASSERT_TRUE(waitForLog("veritabanına işaretlenemedi", 1, 60000)) << notable();
    ASSERT_TRUE(cups->waitUntilIdle(120000));
    drainLog(500);
    const int printed = receivedCount();
    ASSERT_TRUE(waitForLog("veritabanına işaretlenemedi", int(log.count("veritabanına işaretlenemedi")) + 3, 60000))
        << "every tick says why it prints nothing\n"
        << notable();
    ASSERT_TRUE(cups->waitUntilIdle(120000));
    EXPECT_EQ(receivedCount(), printed) << "nothing printed while the marks cannot go in";
    EXPECT_LT(printed, int(expected.size()));

    rlimit room{RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(::prlimit(program.processId(), RLIMIT_FSIZE, &room, nullptr), 0);
    ASSERT_TRUE(waitForAllTickets(180000)) << tally().text() << "\n" << notable();
    expectEveryTicketOnce("database unwritable");
    EXPECT_TRUE(log.contains("yeniden yazdırılmadı")) << "the ticket that printed was marked, not printed again";
}

TEST_F(ScannerProcess, KilledAtRandomWhilePrintingEveryTicketComesOnce)
{
    addQueues(kQueues);
    addTickets(800, 391);   // with the demo's nine: 2,000 tickets
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator rng(seed);
    std::cout << "[ seed     ] " << seed << std::endl;
    int kills = 0;
    while (kills < 20 && tally().lost > 0) {
        start(500);
        // Somewhere in the printing: after a few more tickets came out, and a little more.
        const int target = receivedCount() + 1 + int(rng.bounded(40));
        if (!waitUntil([&] { return receivedCount() >= target || tally().lost == 0; }, 90000))
            FAIL() << "no printing after a restart; " << tally().text() << "\n" << notable();
        QThread::usleep(rng.bounded(200000));
        program.kill();
        ASSERT_TRUE(program.waitForFinished(10000));
        log += QString::fromUtf8(program.readAll());
        ++kills;
    }
    EXPECT_GE(kills, 20) << "the tickets ran out before twenty kills; " << tally().text();
    start(500);
    ASSERT_TRUE(waitForAllTickets(240000)) << tally().text() << "\n" << notable();
    expectEveryTicketOnce(QString("%1 kills (seed %2)").arg(kills).arg(seed).toUtf8().constData());
}

TEST_F(ScannerProcess, APrinterServerRestartMidTickPrintsEveryTicketOnce)
{
    addQueues(kQueues);
    addTickets(100, 20);
    // The printers hold their jobs until the end: a stopping server sends a job it had
    // begun to hand to a printer once more when it is back, whoever gave it the job.
    for (const QString& q : kQueues)
        ASSERT_TRUE(cups->pause(q)) << cups->error().toStdString();
    start(1000);
    ASSERT_TRUE(waitForLog("Nolu Sipariş yazdırılıyor", 30, 60000)) << notable();
    cups->stopServer();
    ASSERT_TRUE(waitForLog("sunucusuna (CUPS)", 2, 60000)) << "the scan stops and says why\n"
                                                                   << notable();
    ASSERT_TRUE(cups->startServer()) << cups->error().toStdString();
    for (const QString& q : kQueues)
        ASSERT_TRUE(cups->resume(q)) << cups->error().toStdString();
    ASSERT_TRUE(waitForAllTickets(180000)) << tally().text() << "\n" << notable();
    expectEveryTicketOnce("printer server restarted");
}

TEST_F(ScannerProcess, ControlCharactersInTableNamesStopNothingAndABillThatCannotBeMarkedFailsAlone)
{
    addQueues(kQueues);
    addTickets(20, 10);
    // Tables whose names hold a zero byte or other control characters, closed and open;
    // each prints (the characters as blanks) and takes its marks and its table status.
    struct TOdd {
        int no;
        const char* name;   // as an SQL expression
        const char* shown;  // what the ticket's table field starts with
        bool closed;
    };
    const TOdd odd[] = {{50001, "'ZN1' || char(0)", "ZN1", true},
                        {50002, "'ZN2' || char(27) || 'x'", "ZN2", true},
                        {50003, "'ZN3' || char(0) || char(10) || char(39)", "ZN3", true},
                        {50011, "'KN1' || char(0)", "KN1", false},
                        {50012, "'KN2' || char(13) || char(7) || char(0) || 'y'", "KN2", false}};
    db.BeginTrans();
    for (const TOdd& o : odd) {
        db.ExecSql(QString("INSERT INTO ADISYON (FISCOUNTER, DEPKODU, MASANO, GARSONKODU, DIRTY, SIPSRC, SERVISORAN, "
                           "INDORAN) VALUES (?, '01', %1, 'G1', ?, NULL, 0, 0)")
                       .arg(o.name),
                   {o.no, o.closed ? 0 : -1});
        db.ExecSql(QString("INSERT INTO MASALAR (MASANO, DEPART, STATU) VALUES (%1, '01', 0)").arg(o.name));
        for (int product : o.closed ? QList<int>{2} : QList<int>{1, 4})
            db.ExecSql("INSERT INTO FSSTRARV (FISCOUNTER, STOKID, ADET, BIRIMFIYAT, SIP, YAZ, GARSONKODU, SERVIS) "
                       "VALUES (?, ?, 1, 100, ?, 0, 'G1', 1)",
                       {o.no, product, o.closed ? 1 : 0});
        if (o.closed)
            expected << QString("KASA ADISYON ") + o.shown;
        else
            expected << QString("MUTFAK SIPARIS ") + o.shown << QString("SOGUK SIPARIS ") + o.shown;
    }
    // A closed bill whose table refuses every change: its marks cannot go in, so it fails
    // on its own, on every tick, with nothing printed.
    db.ExecSql("INSERT INTO ADISYON (FISCOUNTER, DEPKODU, MASANO, GARSONKODU, DIRTY, SIPSRC, SERVISORAN, INDORAN) "
               "VALUES (50020, '01', 'ZBAD', 'G1', 0, NULL, 0, 0)");
    db.ExecSql("INSERT INTO FSSTRARV (FISCOUNTER, STOKID, ADET, BIRIMFIYAT, SIP, YAZ, GARSONKODU, SERVIS) "
               "VALUES (50020, 2, 1, 100, 1, 0, 'G1', 1)");
    db.ExecSql("INSERT INTO MASALAR (MASANO, DEPART, STATU) VALUES ('ZBAD', '01', 0)");
    db.ExecSql("CREATE TRIGGER MASA_KILITLI BEFORE UPDATE ON MASALAR WHEN OLD.MASANO='ZBAD' "
               "BEGIN SELECT RAISE(ABORT, 'ZBAD masasi kilitli'); END");
    db.CommitTrans();
    db.Close();

    start(1000);
    ASSERT_TRUE(waitForAllTickets(180000)) << tally().text() << "\n" << notable();
    expectEveryTicketOnce("control characters in table names", 1);
    EXPECT_GE(log.count("ZBAD masasi kilitli"), 3) << "the bill that fails is logged on every tick\n" << notable();
    EXPECT_FALSE(log.contains("durduruldu")) << "printing never stopped\n" << notable();
    EXPECT_EQ(value("SELECT DIRTY FROM ADISYON WHERE FISCOUNTER=50020").toInt(), 0);
    for (const TOdd& o : odd)
        EXPECT_EQ(value(QString("SELECT STATU FROM MASALAR WHERE MASANO=%1").arg(o.name)).toInt(), o.closed ? 2 : 1)
            << o.shown;
}

TEST_F(ScannerProcess, TwoProgramFoldersOnOneDatabasePrintEveryTicketOnce)
{
    addQueues(kQueues);
    addTickets(300, 100);
    db.Close();
    // A second installation whose company database is the first one's, through a link:
    // its journal has a name of its own, so only the database keeps the two apart.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString made = makeDemo(other.path());
    ASSERT_TRUE(made.isEmpty()) << made.toStdString();
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(other.path() + "/DB/ZENKORA.db" + suffix);
    ASSERT_TRUE(QFile::link(dir.path() + "/DB/ZENKORA.db", other.path() + "/DB/ZENKORA.db"));

    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.setStandardOutputFile(other.path() + "/output.txt");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORDIVEX_TEST_TICK_MS", "500");
    second.setProcessEnvironment(env);
    second.start(other.path() + "/ordivex", {});
    ASSERT_TRUE(second.waitForStarted(10000));
    TStopAtEnd stopSecond{second};
    start(500);

    ASSERT_TRUE(waitForAllTickets(240000)) << tally().text() << "\n" << notable();
    expectEveryTicketOnce("two folders on one database");
    EXPECT_EQ(second.state(), QProcess::Running);
    const QString secondLog = QString::fromUtf8(ReadFileBytes(other.path() + "/output.txt"));
    const int skipped = int(log.count("başka bir tarayıcı bu arada yazdırmış") +
                            secondLog.count("başka bir tarayıcı bu arada yazdırmış"));
    std::cout << "[ counts   ] claims left to the other scanner: " << skipped << std::endl;
    EXPECT_GT(skipped, 0) << "both scanners worked on the same bills, and the skips are logged";
    EXPECT_GT(secondLog.count("Nolu Sipariş yazdırılıyor"), 0) << "the second scanner scanned";
}

namespace {

// Ways the print journal is spoilt while the program is stopped, with a ticket in it
// that the printer server took and whose marks never went in (the last one begun).
// Whether or not a readable record still names that ticket, the server's jobs do.
struct TJournalDamage {
    const char* name;
    bool (*spoil)(const QString& journal);
};

void PrintTo(const TJournalDamage& c, std::ostream* os)
{
    *os << c.name;
}

bool rewrite(const QString& journal, const std::function<QByteArray(const QByteArray&)>& change)
{
    const QByteArray bytes = ReadFileBytes(journal);
    return !bytes.isEmpty() && WriteFileBytes(journal, change(bytes));
}

const TJournalDamage kJournalDamages[] = {
    {"CutInsideTheTicketsRecord",
     [](const QString& j) {
         return rewrite(j, [](const QByteArray& b) { return b.left(b.lastIndexOf("\"marks\"") + 5); });
     }},
    {"CutInsideTheJobRecord",
     [](const QString& j) {
         return rewrite(j, [](const QByteArray& b) { return b.left(b.lastIndexOf("\"job\":") + 4); });
     }},
    {"Garbage",
     [](const QString& j) { return rewrite(j, [](const QByteArray& b) { return QByteArray(b.size(), '\xb3'); }); }},
    {"ZeroFilled",
     [](const QString& j) { return rewrite(j, [](const QByteArray& b) { return QByteArray(b.size(), '\0'); }); }},
    {"Deleted", [](const QString& j) { return QFile::remove(j); }},
    {"AFolderInItsPlace", [](const QString& j) { return QFile::remove(j) && QDir().mkdir(j); }},
};

class DamagedJournal : public ScannerProcess, public ::testing::WithParamInterface<TJournalDamage> {};

} // namespace

TEST_P(DamagedJournal, NothingPrintsUntilAPersonSettlesItAndEveryTickSaysSo)
{
    const TJournalDamage& c = GetParam();
    addQueues(kQueues);
    addTickets(10, 4);
    db.Close();
    start(1000);
    // A ticket is printed whose marks cannot go in (no file may grow, as on a full disk):
    // the journal keeps it open, and the program is killed in that state.
    ASSERT_TRUE(waitUntil([this] { return receivedCount() > 0; }, 60000)) << notable();
    rlimit full{4096, RLIM_INFINITY};
    ASSERT_EQ(::prlimit(program.processId(), RLIMIT_FSIZE, &full, nullptr), 0);
    ASSERT_TRUE(waitForLog("veritabanına işaretlenemedi", 1, 60000)) << notable();
    program.kill();
    ASSERT_TRUE(program.waitForFinished(10000));
    ASSERT_TRUE(cups->waitUntilIdle(120000));
    const QString journal = dir.path() + "/DB/ZENKORA.Yazdirma.Jnl";
    ASSERT_TRUE(ReadFileBytes(journal).contains("\"sent\":true")) << "a ticket the server took is open";
    const int printed = receivedCount();
    ASSERT_TRUE(c.spoil(journal));

    start(1000);
    const int ticks = int(log.count("Taranıyor"));
    ASSERT_TRUE(waitForLog("Taranıyor", ticks + 4, 60000)) << notable();
    drainLog(1500);
    ASSERT_TRUE(cups->waitUntilIdle(120000));
    EXPECT_EQ(receivedCount(), printed) << "nothing printed while the journal is in doubt\n" << notable();
    EXPECT_GE(log.count("Yazdırma günlüğü güvenilir değil"), 4) << "every tick says so\n" << notable();
    // The ticket in doubt is named, from the journal or from the printer server's jobs.
    EXPECT_TRUE(log.contains("Yazdırılmış olabilecek fişler")) << notable();
    if (QString(c.name) != "Deleted") {
        const QStringList aside = QDir(dir.path() + "/DB").entryList({"ZENKORA.Yazdirma.Jnl.Bozuk-*"},
                                                                     QDir::AllEntries | QDir::NoDotAndDotDot);
        EXPECT_EQ(aside.size(), 1) << "the journal is kept aside";
    }

    // The person looked at the printers: the ticket came out.
    QString said;
    ASSERT_EQ(runOnce(dir.path(), {"--yazdirma-gunlugu-coz", "yazdirildi"}, &said), 0) << said.toStdString();
    EXPECT_TRUE(said.contains("Yazdırma günlüğü çözüldü")) << said.toStdString();
    ASSERT_TRUE(waitForAllTickets(180000)) << tally().text() << "\n" << notable();
    const TTally t = tally();
    std::cout << "[ counts   ] journal " << c.name << ": " << t.text() << " (" << printed
              << " received before the damage)" << std::endl;
    ::testing::Test::RecordProperty(c.name, t.text());
    EXPECT_EQ(t.lost, 0) << t.text();
    expectEveryTicketOnce(c.name);
    EXPECT_FALSE(log.contains("yazıcıya ulaşmamıştı")) << "never said of a ticket the server took\n" << notable();
}

INSTANTIATE_TEST_SUITE_P(ScannerProcess, DamagedJournal, ::testing::ValuesIn(kJournalDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScannerProcess, APrinterServerKilledRightAfterTakingAJobLosesNoTicket)
{
    addQueues(kQueues);
    addTickets(30, 10);
    db.Close();
    // The printers hold what they get: the jobs the server took wait in it when it dies.
    for (const QString& q : kQueues)
        ASSERT_TRUE(cups->pause(q)) << cups->error().toStdString();
    // A server writes its queues down when it stops; the one killed below must have them.
    cups->stopServer();
    ASSERT_TRUE(cups->startServer()) << cups->error().toStdString();
    start(1000);
    // As soon as the server holds a job, it is killed: a job it never wrote down is gone
    // when it is back.
    QString held;
    ASSERT_TRUE(waitUntil(
        [&] {
            held.clear();
            return cups->runTool("lpstat", {"-o"}, &held) && !held.trimmed().isEmpty();
        },
        60000))
        << notable();
    cups->killServer();
    // A tick or two without the server (the scan may have handed it every ticket already).
    ASSERT_TRUE(waitForLog("Taranıyor", int(log.count("Taranıyor")) + 2, 60000)) << notable();
    ASSERT_TRUE(cups->startServer()) << cups->error().toStdString();
    for (const QString& q : kQueues)
        ASSERT_TRUE(cups->resume(q)) << cups->error().toStdString();
    ASSERT_TRUE(waitForAllTickets(180000)) << tally().text() << "\n" << notable();
    expectEveryTicketOnce("printer server killed after taking a job");
    std::cout << "[ counts   ] jobs the killed server lost, printed again: " << log.count("tamamlamadan kaybetti")
              << std::endl;
}

namespace {

// The bytes of a job with every control character the layouts and the paging put there
// taken out: the order ticket's "<027033000>" at its start, the paper cut of the layout's
// last line, the condensed-print and page-end characters, and the CR LF ending each line.
QByteArray withoutLayoutCodes(QByteArray job)
{
    if (job.startsWith(QByteArray("\x1b!\0", 3)))
        job.remove(0, 3);
    if (const qsizetype cut = job.lastIndexOf("\x1bi"); cut >= 0)
        job.remove(cut, 2);
    job.replace("\r\n", "");
    job.replace("\x0f", "");
    job.replace("\x0c", "");
    return job;
}

QString controlBytes(const QByteArray& bytes)
{
    QString found;
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            found += QString::asprintf("%02X ", static_cast<unsigned char>(c));
    return found;
}

} // namespace

TEST_F(ScannerProcess, NamesWithPrinterCommandsPrintAsPlainText)
{
    const QStringList queues{"MUTFAK", "SOGUK", "BAR", "KASA"};
    addQueues(queues);
    // A product named with printer reset, cash-drawer kick and paper cut; a waiter
    // and two tables with line ends, tab, bell and zero bytes.
    db.ExecSql("UPDATE STOK SET ADI = 'Köfte' || char(27) || '@' || char(27) || 'p0' || char(29) || 'V' || char(0) "
               "|| '!' WHERE STOKID = 1");
    db.ExecSql("UPDATE STOK SET ADI = 'Adana' || char(13) || char(10) || 'Kebap' WHERE STOKID = 2");
    db.ExecSql("UPDATE GARSON SET GADI = 'Ay' || char(9) || 'şe' || char(7) || char(127) WHERE GKODU = 'G1'");
    db.ExecSql("UPDATE GARSON SET GADI = 'Meh' || char(0) || 'met' || char(12) WHERE GKODU = 'G2'");
    for (const char* table : {"ADISYON", "MASALAR"}) {
        db.ExecSql(QString("UPDATE %1 SET MASANO = 'S' || char(27) || '1' WHERE MASANO = 'S1'").arg(table));
        db.ExecSql(QString("UPDATE %1 SET MASANO = 'Z' || char(10) || '1' WHERE MASANO = 'Z1'").arg(table));
    }
    db.Close();
    start();

    // The first tick comes 15 seconds after the start; the same tickets as the demo's.
    for (const auto& [queue, n] : kDemoJobs)
        ASSERT_TRUE(cups->waitForJobs(queue, n, 120000)) << queue.toStdString();
    ASSERT_TRUE(cups->waitUntilIdle(120000));

    QList<QByteArray> all;
    for (const QString& q : queues) {
        for (const QByteArray& job : cups->jobs(q)) {
            SCOPED_TRACE(q.toStdString());
            all << job;
            EXPECT_EQ(job.count('\r'), job.count("\r\n")) << "a CR only at a line's end";
            EXPECT_EQ(job.count('\n'), job.count("\r\n")) << "an LF only at a line's end";
            EXPECT_EQ(controlBytes(withoutLayoutCodes(job)), QString()) << job.toHex(' ').toStdString();
        }
    }
    // Each name is there, its control characters turned into blanks.
    EXPECT_TRUE(anyContains(all, "Köfte @ p0 V !"));
    EXPECT_TRUE(anyContains(all, "Adana  Kebap"));
    EXPECT_TRUE(anyContains(all, "Garson: Ay şe  "));
    EXPECT_TRUE(anyContains(all, "Garson: Meh met "));
    EXPECT_TRUE(anyContains(all, "MASA: S 1"));
    EXPECT_TRUE(anyContains(all, "ADISYON   MASA: Z 1"));
    // The layout's own code still reaches the kitchen: every order ticket starts with it.
    for (const QByteArray& job : cups->jobs("MUTFAK"))
        EXPECT_TRUE(job.startsWith(QByteArray("\x1b!\0", 3))) << job.left(16).toHex(' ').toStdString();
}

namespace {

struct TBadIni {
    const char* name;
    const char* says;   // what the message says about the file
    bool (*spoil)(const QString& ini);
};

void PrintTo(const TBadIni& c, std::ostream* os)
{
    *os << c.name;
}

const TBadIni kBadInis[] = {
    {"Empty", "Database.Ini eksik", [](const QString& ini) { return WriteFileBytes(ini, QByteArray()); }},
    {"Binary", "Database.Ini okunamadı",
     [](const QString& ini) {
         QFile exe(QStringLiteral(ORDIVEX_BIN));
         return exe.open(QIODevice::ReadOnly) && WriteFileBytes(ini, exe.read(4096));
     }},
    {"Unreadable", "Database.Ini okunamadı",
     [](const QString& ini) {
         // The superuser reads any file whatever its mode: a folder in its place then.
         if (::geteuid() == 0)
             return QFile::remove(ini) && QDir().mkdir(ini);
         return QFile::setPermissions(ini, QFile::Permissions());
     }},
    {"Missing", "Database.Ini bulunamadı", [](const QString& ini) { return QFile::remove(ini); }},
};

class FailedStart : public ::testing::TestWithParam<TBadIni> {};

} // namespace

TEST_P(FailedStart, StopsWithAMessageNamingTheFileAndNoTick)
{
    const TBadIni& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString made = makeDemo(dir.path());
    ASSERT_TRUE(made.isEmpty()) << made.toStdString();
    const QString ini = dir.path() + "/Database.Ini";
    ASSERT_TRUE(c.spoil(ini));
    const QByteArray before = ReadFileBytes(ini);
    const QByteArray company = ReadFileBytes(dir.path() + "/DB/ZENKORA.db");

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.start(dir.path() + "/ordivex", {});
    ASSERT_TRUE(program.waitForStarted(10000));
    TStopAtEnd stop{program};
    // Well before the first tick, which would come after 15 seconds.
    ASSERT_TRUE(program.waitForFinished(12000)) << "the program waits instead of stopping";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "no crash";
    EXPECT_EQ(program.exitCode(), 1);
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(err.contains(QString::fromUtf8(c.says))) << err.toStdString();
    EXPECT_TRUE(err.contains(QDir::toNativeSeparators(ini))) << err.toStdString();
    EXPECT_FALSE(err.contains("Taranıyor")) << "no scan ran";
    const QString logged = QString::fromUtf8(ReadFileBytes(dir.path() + "/Errors/ErrorLog.Txt"));
    EXPECT_TRUE(logged.contains(QString::fromUtf8(c.says))) << logged.toStdString();
    EXPECT_EQ(ReadFileBytes(ini), before) << "the file is left as it was";
    EXPECT_EQ(ReadFileBytes(dir.path() + "/DB/ZENKORA.db"), company) << "the database is not touched";
}

INSTANTIATE_TEST_SUITE_P(ScannerProcess, FailedStart, ::testing::ValuesIn(kBadInis),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// A start that would have to invent what is not there: each stops before anything is
// made or written.
struct TRefusedStart {
    const char* name;
    bool (*spoil)(const QString& dir);
    const char* named;   // the file the message names, under the folder
    const char* says;
};

void PrintTo(const TRefusedStart& c, std::ostream* os)
{
    *os << c.name;
}

bool setDatabaseKey(const QString& dir, const QString& value)
{
    QByteArray ini = ReadFileBytes(dir + "/Database.Ini");
    const qsizetype at = ini.indexOf("DB\\ZENKORA.db");
    if (at < 0)
        return false;
    ini.replace(at, qsizetype(strlen("DB\\ZENKORA.db")), value.toUtf8());
    return WriteFileBytes(dir + "/Database.Ini", ini);
}

const TRefusedStart kRefusedStarts[] = {
    {"MissingSetupDatabase",
     [](const QString& dir) {
         const bool was = QFileInfo::exists(dir + "/DB/ZOZIDEDORE.db");
         for (const char* suffix : {"", "-wal", "-shm"})
             QFile::remove(dir + "/DB/ZOZIDEDORE.db" + suffix);
         return was && !QFileInfo::exists(dir + "/DB/ZOZIDEDORE.db");
     },
     "DB/ZOZIDEDORE.db", "Kurulum veri tabanı bulunamadı"},
    {"MistypedRelativeFolder", [](const QString& dir) { return setDatabaseKey(dir, "DBX\\ZENKORA.db"); },
     "DBX/ZENKORA.db", "klasör yok"},
    {"EmptyAbsoluteFolder",
     [](const QString& dir) { return QDir().mkdir(dir + "/PAYLASIM") && setDatabaseKey(dir, dir + "/PAYLASIM/ZENKORA.db"); },
     "PAYLASIM/ZENKORA.db", "başka bir veri tabanı da yok"},
    {"MistypedSection",
     [](const QString& dir) {
         QByteArray ini = ReadFileBytes(dir + "/Database.Ini");
         return ini.contains("[Hotel]") && WriteFileBytes(dir + "/Database.Ini", ini.replace("[Hotel]", "[Hotell]"));
     },
     "Database.Ini", "[Hotell] bölümünde"},
};

class RefusedStart : public ::testing::TestWithParam<TRefusedStart> {};

// Every file under a folder with its bytes.
QMap<QString, QByteArray> filesUnder(const QString& dir)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.contains("/Errors"))
            files.insert(path, QFileInfo(path).isDir() ? QByteArray("<klasör>") : ReadFileBytes(path));
    }
    return files;
}

} // namespace

TEST_P(RefusedStart, StopsNamingTheFileAndMakesNothing)
{
    const TRefusedStart& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString made = makeDemo(dir.path());
    ASSERT_TRUE(made.isEmpty()) << made.toStdString();
    ASSERT_TRUE(c.spoil(dir.path()));
    const QMap<QString, QByteArray> before = filesUnder(dir.path());

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ORDIVEX_TEST_TICK_MS", "500");
    program.setProcessEnvironment(env);
    program.start(dir.path() + "/ordivex", {});
    ASSERT_TRUE(program.waitForStarted(10000));
    TStopAtEnd stop{program};
    ASSERT_TRUE(program.waitForFinished(30000)) << "the program goes on instead of stopping";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "no crash";
    EXPECT_EQ(program.exitCode(), 1);
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(err.contains(QDir::toNativeSeparators(dir.path() + "/" + c.named))) << err.toStdString();
    EXPECT_TRUE(err.contains(QString::fromUtf8(c.says))) << err.toStdString();
    EXPECT_FALSE(err.contains("Taranıyor")) << "no scan ran";
    const QMap<QString, QByteArray> after = filesUnder(dir.path());
    EXPECT_EQ(after.keys(), before.keys()) << "nothing made";
    EXPECT_TRUE(after == before) << "nothing written, Database.Ini byte for byte as it was";
}

INSTANTIATE_TEST_SUITE_P(ScannerProcess, RefusedStart, ::testing::ValuesIn(kRefusedStarts),
                         [](const auto& info) { return std::string(info.param.name); });

// The installation's first start, asked for by name, makes the databases the
// connection INI names.
TEST(FirstStart, MakesTheDatabasesOnlyWhenAskedFor)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString exe = dir.path() + "/ordivex";
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORDIVEX_BIN), exe));
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(WriteFileBytes(dir.path() + "/Database.Ini",
                               "[Database]\r\nSQL Server 2000=0\r\n\r\n[Hotel]\r\nVeri Tabanı Dosyası=DB\\ZENKORA.db\r\n"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    {
        QProcess plain;
        plain.setProcessEnvironment(env);
        plain.start(exe, {});
        TStopAtEnd stop{plain};
        ASSERT_TRUE(plain.waitForFinished(30000));
        EXPECT_EQ(plain.exitCode(), 1);
        EXPECT_TRUE(QString::fromUtf8(plain.readAllStandardError()).contains("--ilk-kurulum"));
        EXPECT_FALSE(QDir(dir.path() + "/DB").exists()) << "a plain start makes nothing";
    }
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(exe, {"--ilk-kurulum"});
    TStopAtEnd stop{first};
    QElapsedTimer t;
    t.start();
    while (!(QFileInfo::exists(dir.path() + "/DB/ZENKORA.db") && QFileInfo::exists(dir.path() + "/DB/ZOZIDEDORE.db")) &&
           t.elapsed() < 60000 && first.state() != QProcess::NotRunning)
        first.waitForFinished(200);
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/DB/ZENKORA.db"));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/DB/ZOZIDEDORE.db"));
}
