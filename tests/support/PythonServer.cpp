/*
 * Finds a Python interpreter that can import a given module, and runs a helper script under it as
 * a child process. The script's port comes back over its standard output, so the caller needs no
 * port chosen in advance. The caller owns the QProcess and its folder: after a successful start it
 * must keep both and end the server with StopPythonServer.
 */
#include "PythonServer.h"

#include <QDeadlineTimer>
#include <QFile>

#include <algorithm>
#include <stdexcept>
#include <string>

QString PythonWithModule(const QString& module, const QString& debianPackage)
{
    // Debian's packages install into the system interpreter; an interpreter of another
    // origin earlier on PATH may not see them.
    for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess probe;
        probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import ") + module});
        // A candidate that does not exist, hangs past 20 seconds or cannot import the module fails
        // this test, and the next one is tried.
        if (probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return candidate;
    }
    throw std::runtime_error(("python3 with " + module + " (Debian package " + debianPackage + ") is not installed")
                                 .toStdString());
}

int StartPythonServer(QProcess& process, const QString& python, const QString& folder, const char* script,
                      const QStringList& args, const char* what)
{
    const QString path = folder + QStringLiteral("/server.py");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(script) < 0)
        throw std::runtime_error(std::string("cannot write the script of the ") + what);
    // Closing flushes the buffered text, so the interpreter reads the whole script.
    f.close();

    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(python, QStringList{path} + args);
    if (!process.waitForStarted(10000))
        throw std::runtime_error(std::string("the ") + what + " did not start");
    int port = 0;
    const QDeadlineTimer deadline(20000);
    QByteArray out;
    while (!deadline.hasExpired()) {
        if (!process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            break;
        out += process.readAllStandardOutput();
        // Output may arrive in pieces, so the number counts only once its newline is there. For
        // "PORT 54321\n" at is 0 and end is 10, which leaves the 5 characters "54321".
        const qsizetype at = out.indexOf("PORT ");
        const qsizetype end = at >= 0 ? out.indexOf('\n', at) : -1;
        if (end > at) {
            port = out.mid(at + 5, end - at - 5).trimmed().toInt();
            break;
        }
    }
    if (port <= 0) {
        const QByteArray err = process.readAllStandardError();
        StopPythonServer(process);
        throw std::runtime_error(std::string("the ") + what + " did not report its port: " + err.toStdString());
    }
    return port;
}

void StopPythonServer(QProcess& process)
{
    // A process that never started or has already ended is left alone.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}
