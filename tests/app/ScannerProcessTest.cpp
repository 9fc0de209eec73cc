// The real program, as a separate process, on a demo restaurant in a fresh folder with
// kitchen printers on a private CUPS server: what arrives at each printer, the marks in
// the database and the table statuses after its ticks.
#include "CodePage.h"
#include "PrivateCups.h"
#include "ZenkoraDB.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

bool anyContains(const QList<QByteArray>& jobs, const QString& text)
{
    for (const QByteArray& j : jobs)
        if (j.contains(ToCodePage(text)))
            return true;
    return false;
}

QVariant value(TZenkoraDB& db, const QString& sql)
{
    return db.OpenQuery(sql).value(0, 0);
}

} // namespace

TEST(ScannerProcess, TicksPrintEveryTicketOnceAndMarkWhatPrinted)
{
    if (const QString why = TPrivateCups::UnavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TPrivateCups cups;
    ASSERT_TRUE(cups.isRunning()) << cups.error().toStdString();
    for (const char* q : {"MUTFAK", "SOGUK", "BAR", "KASA"})
        ASSERT_TRUE(cups.addQueue(QString::fromLatin1(q)));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess setup;
    setup.start(QStringLiteral(DEMO_SETUP_BIN), {dir.path()});
    ASSERT_TRUE(setup.waitForFinished(120000));
    ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
    const QString exe = dir.path() + "/ordivex";
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORDIVEX_BIN), exe));
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(exe, {});
    ASSERT_TRUE(program.waitForStarted(10000));
    struct Stop {
        QProcess& p;
        ~Stop()
        {
            p.terminate();
            if (!p.waitForFinished(5000))
                p.kill();
            p.waitForFinished(5000);
        }
    } stop{program};

    // The first tick comes 15 seconds after the start.
    ASSERT_TRUE(cups.waitForJobs("MUTFAK", 3, 60000));
    ASSERT_TRUE(cups.waitForJobs("SOGUK", 2, 20000));
    ASSERT_TRUE(cups.waitForJobs("BAR", 3, 20000));
    ASSERT_TRUE(cups.waitForJobs("KASA", 1, 20000));
    ASSERT_TRUE(cups.waitUntilIdle(20000));

    // A second tick finds nothing left to print.
    QString log;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 45000 && log.count("Taranıyor") < 2) {
        program.waitForReadyRead(200);
        log += QString::fromUtf8(program.readAll());
    }
    QThread::msleep(3000);   // the second tick's scan itself
    log += QString::fromUtf8(program.readAll());
    ASSERT_TRUE(cups.waitUntilIdle(20000));
    EXPECT_EQ(cups.jobs("MUTFAK").size(), 3);
    EXPECT_EQ(cups.jobs("SOGUK").size(), 2);
    EXPECT_EQ(cups.jobs("BAR").size(), 3);
    EXPECT_EQ(cups.jobs("KASA").size(), 1);
    EXPECT_GE(log.count("Taranıyor"), 2) << log.toStdString();

    EXPECT_TRUE(anyContains(cups.jobs("MUTFAK"), "Köfte"));
    EXPECT_TRUE(anyContains(cups.jobs("MUTFAK"), "S'4"));
    EXPECT_FALSE(anyContains(cups.jobs("MUTFAK"), "Servis Notu")) << "a group that is not URUN prints no ticket";
    EXPECT_TRUE(anyContains(cups.jobs("SOGUK"), "Çoban Salata"));
    EXPECT_TRUE(anyContains(cups.jobs("BAR"), "ADISYON   MASA: Z1")) << "the table group's own bill printer";
    EXPECT_TRUE(anyContains(cups.jobs("KASA"), "ADISYON   MASA: Z2"));

    TZenkoraDB db;
    db.SetConnectionString(SqliteConnectionString(dir.path() + "/DB/ZENKORA.db"));
    EXPECT_EQ(value(db, "SELECT COUNT(*) FROM FSSTRARV WHERE ISNULL(SIP,0)=0").toInt(), 1)
        << "only the web order's line is left";
    EXPECT_EQ(value(db, "SELECT COUNT(*) FROM FSSTRARV WHERE FISCOUNTER=1001 AND SIP=1 AND SIPSAAT IS NOT NULL").toInt(),
              6)
        << "every line of the bill sent, with its time (the line sent before keeps none)";
    EXPECT_EQ(value(db, "SELECT STATU FROM MASALAR WHERE MASANO='S1'").toInt(), 1);
    EXPECT_EQ(value(db, "SELECT STATU FROM MASALAR WHERE MASANO='S''4'").toInt(), 1);
    EXPECT_EQ(value(db, "SELECT STATU FROM MASALAR WHERE MASANO='Z1'").toInt(), 2);
    EXPECT_EQ(value(db, "SELECT STATU FROM MASALAR WHERE MASANO='S2'").toInt(), 0);
    EXPECT_EQ(value(db, "SELECT DIRTY FROM ADISYON WHERE FISCOUNTER=1004").toInt(), 1);
    EXPECT_EQ(value(db, "SELECT DIRTY FROM ADISYON WHERE FISCOUNTER=1006").toInt(), 1);
    EXPECT_EQ(value(db, "SELECT MIN(YAZ) FROM FSSTRARV WHERE FISCOUNTER=1004").toInt(), 1);
}
