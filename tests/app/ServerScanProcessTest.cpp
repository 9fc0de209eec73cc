// The real program scanning a SQL Server (the tests' TDS responder on 127.0.0.1) when the
// server drops the connection in the middle of a tick: the lost connection is given up at
// once, so that the tick's next statement logs in again and the following ticks run as
// before. One failed tick at most.
#include "IniFile.h"
#include "Session.h"
#include "TdsResponder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

using R = TTdsResponder;

// The order scan of a tick, as the scanner writes it.
const QString kOrderScan = QStringLiteral("FROM ADSSATIR, STOK AS URUN");

struct TScanRun {
    QTemporaryDir dir;
    QProcess program;
    QString out;

    void start(const QString& server)
    {
        const QString exe = dir.path() + "/ordivex";
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORDIVEX_BIN), exe));
        ASSERT_TRUE(QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        {
            TIniFile ini(dir.path() + "/Database.Ini");
            ini.WriteString("Database", "SQL Server 2000", "1");
            ini.WriteString("SQL Server Params", "Server Name", server);
            ini.WriteString("SQL Server Params", "Login Name", "SA");
            ini.WriteString("SQL Server Params", "Pswd Encrypted", ScramblePassword("Sifre-1"));
            ini.WriteString("SQL Server Params", "Database Name", "RESTORAN");
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ORDIVEX_TEST_TICK_MS", "1000");
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(exe, {});
        ASSERT_TRUE(program.waitForStarted(10000));
    }
    // Reads the output meanwhile, so that the program never waits on a full pipe.
    bool waitUntil(const std::function<bool()>& done, int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > timeoutMs || program.state() == QProcess::NotRunning)
                return done();
            program.waitForReadyRead(200);
            out += QString::fromUtf8(program.readAll());
        }
        out += QString::fromUtf8(program.readAll());
        return true;
    }
    ~TScanRun()
    {
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(5000))
                program.kill();
            program.waitForFinished(5000);
        }
    }
};

// The connection numbers of the order scans the server got, in order.
QList<int> orderScans(const TTdsResponder& server)
{
    QList<int> conns;
    for (const QJsonValue& r : server.requests())
        if (r.toObject()["text"].toString().contains(kOrderScan))
            conns << r.toObject()["conn"].toInt();
    return conns;
}

// The program's log split into ticks: each holds the lines after its "Taranıyor" line.
QList<QStringList> ticks(const QString& out)
{
    QList<QStringList> all;
    for (const QString& line : out.split('\n')) {
        if (line.contains(QStringLiteral(": Taranıyor")))
            all.append(QStringList());
        else if (!all.isEmpty() && line.startsWith(QStringLiteral("ordivex.scanner:")))
            all.last() << line;
    }
    return all;
}

} // namespace

TEST(ServerScanProcess, AConnectionDroppedDuringATickCostsThatTickAtMost)
{
    struct Case {
        const char* name;
        QJsonObject drop;
    };
    const Case cases[] = {{"in the middle of the result", R::dropMidResult()}, {"after the statement", R::dropAfter()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTdsResponder server;
        // The start-up's check of the setup database's tables; everything else has no rows.
        server.addRule("object_id\\(N'ZOZIDEDORE", R::resultSet({R::column("A", "int")}, {{1}}));
        TScanRun run;
        run.start(server.serverName());
        ASSERT_TRUE(run.waitUntil([&] { return orderScans(server).size() >= 2; }, 60000)) << run.out.toStdString();

        server.addRuleOnce(QRegularExpression::escape(kOrderScan), c.drop);
        const auto dropped = [&] { return !server.requestsOf("drop").isEmpty(); };
        ASSERT_TRUE(run.waitUntil(dropped, 30000)) << run.out.toStdString();
        const int droppedConn = server.requestsOf("drop").first().toObject()["conn"].toInt();
        const int scansBefore = int(orderScans(server).size());
        // Three more ticks.
        ASSERT_TRUE(run.waitUntil([&] { return orderScans(server).size() >= scansBefore + 3; }, 60000))
            << run.out.toStdString();
        ASSERT_TRUE(run.waitUntil([&] { return ticks(run.out).size() >= 6; }, 30000)) << run.out.toStdString();

        const QList<int> scans = orderScans(server);
        EXPECT_NE(scans.last(), droppedConn) << "the later ticks run on a new connection";
        int failedTicks = 0;
        for (const QStringList& tick : ticks(run.out))
            if (!tick.isEmpty())
                ++failedTicks;
        EXPECT_LE(failedTicks, 1) << run.out.toStdString();
        const QList<QStringList> all = ticks(run.out);
        EXPECT_TRUE(all.last().isEmpty() && all[all.size() - 2].isEmpty()) << "the last ticks ran without a failure:\n"
                                                                            << run.out.toStdString();
        QSet<int> logins;
        for (const QJsonValue& l : server.requestsOf("login"))
            logins.insert(l.toObject()["conn"].toInt());
        EXPECT_LE(logins.size(), 3) << "one new login after the drop (and the setup database's own)";
    }
}
