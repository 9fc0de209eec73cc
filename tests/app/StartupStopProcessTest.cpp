// The real program, as a separate process without a screen, whose company database
// cannot be had: a server that does not answer, a server that refuses the login, a
// connection INI that names no database. Nobody is there to close a box, so the program
// must stop by itself, soon, saying what it could not reach and never the password.
#include "FileBytes.h"
#include "IniFile.h"
#include "LocalFtpServer.h"
#include "Session.h"
#include "TdsResponder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString kPassword = QStringLiteral("Gizli-Sifre-7");

struct TStart {
    QString out;      // standard error and output
    QString errorLog; // Errors/ErrorLog.Txt
    int exitCode = -1;
    bool finished = false;
    qint64 ms = 0;
};

// The program copied into a fresh folder with the connection INI that ini writes, started
// off screen with nobody at it.
TStart runProgram(const std::function<void(TIniFile&)>& ini)
{
    TStart r;
    QTemporaryDir dir;
    const QString exe = dir.path() + "/ordivex";
    if (!QFile::copy(QStringLiteral(ORDIVEX_BIN), exe) ||
        !QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        r.out = "the program could not be copied";
        return r;
    }
    {
        TIniFile file(dir.path() + "/Database.Ini");
        ini(file);
    }
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    t.start();
    program.start(exe, {});
    program.waitForStarted(10000);
    // A refused or closed server answers at once; one that never answers is given up
    // within the start's bound of 30 s (a grace is left for a loaded machine).
    r.finished = program.waitForFinished(45000);
    r.ms = t.elapsed();
    if (!r.finished) {
        program.kill();
        program.waitForFinished(5000);
    }
    r.out = QString::fromUtf8(program.readAll());
    r.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    r.errorLog = QString::fromUtf8(ReadFileBytes(dir.path() + "/Errors/ErrorLog.Txt"));
    return r;
}

void serverIni(TIniFile& ini, const QString& server)
{
    ini.WriteString("Database", "SQL Server 2000", "1");
    ini.WriteString("SQL Server Params", "Server Name", server);
    ini.WriteString("SQL Server Params", "Login Name", "SA");
    ini.WriteString("SQL Server Params", "Pswd Encrypted", ScramblePassword(kPassword));
    ini.WriteString("SQL Server Params", "Database Name", "RESTORAN");
}

void expectStoppedNaming(const TStart& r, const QStringList& words)
{
    ASSERT_TRUE(r.finished) << "still waiting after " << r.ms << " ms:\n" << r.out.toStdString();
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
    for (const QString& w : words) {
        EXPECT_TRUE(r.out.contains(w)) << w.toStdString() << " not said:\n" << r.out.toStdString();
        EXPECT_TRUE(r.errorLog.contains(w)) << w.toStdString() << " not logged:\n" << r.errorLog.toStdString();
    }
    EXPECT_FALSE(r.out.contains(kPassword)) << r.out.toStdString();
    EXPECT_FALSE(r.errorLog.contains(kPassword)) << r.errorLog.toStdString();
    EXPECT_FALSE(r.out.contains("Taranıyor")) << "no scan ran";
}

} // namespace

TEST(StartupStop, AServerThatDoesNotAnswerStopsTheProgramNamingIt)
{
    const QString server = "127.0.0.1," + QString::number(TLocalFtpServer::closedPort());
    const TStart r = runProgram([&](TIniFile& ini) { serverIni(ini, server); });
    expectStoppedNaming(r, {server, "RESTORAN", "Database.Ini"});
}

// The start's bound: one login time-out (15 s), then the session's set-up (10 s) with its
// cancel; never the minutes of repeated attempts.
constexpr qint64 kStartBoundMs = 30000;

TEST(StartupStop, AServerThatNeverAnswersIsGivenUpWithinTheStartsBoundAfterOneAttempt)
{
    struct Case {
        const char* name;
        const char* silence;
    };
    for (const Case& c : {Case{"pre-login unanswered", "prelogin"}, Case{"silent after the login", "after-login"}}) {
        SCOPED_TRACE(c.name);
        TTdsResponder responder;
        responder.setSilence(c.silence);
        const TStart r = runProgram([&](TIniFile& ini) { serverIni(ini, responder.serverName()); });
        expectStoppedNaming(r, {responder.serverName(), "RESTORAN", "kullanıcı SA", "Database.Ini"});
        EXPECT_LT(r.ms, kStartBoundMs) << r.out.toStdString();
        QSet<int> connections;
        for (const QJsonValue& q : responder.requests())
            connections.insert(q.toObject()["conn"].toInt());
        EXPECT_EQ(connections.size(), 1) << "one attempt, not one per statement";
        EXPECT_FALSE(r.out.contains("LOGLISTESI")) << "no statement but the one that failed is named";
        if (QString(c.silence) == "after-login")
            EXPECT_TRUE(r.out.contains("SET TRANSACTION ISOLATION LEVEL")) << r.out.toStdString();
    }
}

TEST(StartupStop, ARefusedLoginStopsTheProgramNamingTheServerAndLogin)
{
    TTdsResponder responder;
    responder.refuseLogins(18456, "Login failed for user 'SA'.");
    const TStart r = runProgram([&](TIniFile& ini) { serverIni(ini, responder.serverName()); });
    expectStoppedNaming(r, {responder.serverName(), "kullanıcı SA", "Login failed"});
    const QJsonArray logins = responder.requestsOf("login");
    ASSERT_FALSE(logins.isEmpty()) << "the server was asked";
    EXPECT_EQ(logins.first().toObject()["password"].toString(), kPassword) << "the stored password was offered";
}

TEST(StartupStop, AConnectionIniNamingNoDatabaseFileStopsWithoutWaitingForTheDialog)
{
    const TStart r = runProgram([](TIniFile& ini) {
        ini.WriteString("Database", "SQL Server 2000", "0");
        ini.WriteString("Hotel", "Veri Tabanı Dosyası", "");
    });
    expectStoppedNaming(r, {"Database.Ini", "Veri Tabanı Dosyası"});
}

TEST(StartupStop, APasswordTheDriverCannotCarryIsToldReadablyBeforeAnyLogin)
{
    TTdsResponder responder;
    const TStart r = runProgram([&](TIniFile& ini) {
        serverIni(ini, responder.serverName());
        ini.WriteString("SQL Server Params", "Pswd Encrypted", ScramblePassword("};"));
    });
    // Masking the password must leave the message saying what is wrong with it.
    expectStoppedNaming(r, {"Password", QString::fromUtf8("\"}\" karakterinden hemen sonra \";\"")});
    EXPECT_TRUE(responder.requestsOf("login").isEmpty());
}
