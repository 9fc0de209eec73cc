// The real program, as a separate process, on a demo restaurant in a fresh folder with
// kitchen printers on a private CUPS server: what arrives at each printer, the marks in
// the database and the table statuses after its ticks.
#include "CodePage.h"
#include "FileBytes.h"
#include "PrivateCups.h"
#include "ZenkoraDB.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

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

// Stops the program when the test ends, however it ends.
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
    const QString made = makeDemo(dir.path());
    ASSERT_TRUE(made.isEmpty()) << made.toStdString();

    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(dir.path() + "/ordivex", {});
    ASSERT_TRUE(program.waitForStarted(10000));
    TStopAtEnd stop{program};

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

namespace {

// The bytes of a job with every control character the layouts and the paging put there
// taken out: the order ticket's "<027033000>" at its start, the condensed-print and
// page-end characters, and the CR LF ending each line.
QByteArray withoutLayoutCodes(QByteArray job)
{
    if (job.startsWith(QByteArray("\x1b!\0", 3)))
        job.remove(0, 3);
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

TEST(ScannerProcess, NamesWithPrinterCommandsPrintAsPlainText)
{
    if (const QString why = TPrivateCups::UnavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TPrivateCups cups;
    ASSERT_TRUE(cups.isRunning()) << cups.error().toStdString();
    const QStringList queues{"MUTFAK", "SOGUK", "BAR", "KASA"};
    for (const QString& q : queues)
        ASSERT_TRUE(cups.addQueue(q));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString made = makeDemo(dir.path());
    ASSERT_TRUE(made.isEmpty()) << made.toStdString();
    {
        // A product named with printer reset, cash-drawer kick and paper cut; a waiter
        // and two tables with line ends, tab, bell and zero bytes.
        TZenkoraDB db;
        db.SetConnectionString(SqliteConnectionString(dir.path() + "/DB/ZENKORA.db"));
        db.ExecSql("UPDATE STOK SET ADI = 'Köfte' || char(27) || '@' || char(27) || 'p0' || char(29) || 'V' || char(0) "
                   "|| '!' WHERE STOKID = 1");
        db.ExecSql("UPDATE STOK SET ADI = 'Adana' || char(13) || char(10) || 'Kebap' WHERE STOKID = 2");
        db.ExecSql("UPDATE GARSON SET GADI = 'Ay' || char(9) || 'şe' || char(7) || char(127) WHERE GKODU = 'G1'");
        db.ExecSql("UPDATE GARSON SET GADI = 'Meh' || char(0) || 'met' || char(12) WHERE GKODU = 'G2'");
        for (const char* table : {"ADISYON", "MASALAR"}) {
            db.ExecSql(QString("UPDATE %1 SET MASANO = 'S' || char(27) || '1' WHERE MASANO = 'S1'").arg(table));
            db.ExecSql(QString("UPDATE %1 SET MASANO = 'Z' || char(10) || '1' WHERE MASANO = 'Z1'").arg(table));
        }
    }

    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(dir.path() + "/ordivex", {});
    ASSERT_TRUE(program.waitForStarted(10000));
    TStopAtEnd stop{program};

    // The first tick comes 15 seconds after the start; the same tickets as the demo's.
    ASSERT_TRUE(cups.waitForJobs("MUTFAK", 3, 60000)) << QString::fromUtf8(program.readAll()).toStdString();
    ASSERT_TRUE(cups.waitForJobs("SOGUK", 2, 20000));
    ASSERT_TRUE(cups.waitForJobs("BAR", 3, 20000));
    ASSERT_TRUE(cups.waitForJobs("KASA", 1, 20000));
    ASSERT_TRUE(cups.waitUntilIdle(20000));

    QList<QByteArray> all;
    for (const QString& q : queues) {
        for (const QByteArray& job : cups.jobs(q)) {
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
    for (const QByteArray& job : cups.jobs("MUTFAK"))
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
