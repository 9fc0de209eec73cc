/*
 * Starts any given program as a server and reads its port from the "PORT n" line on its standard
 * output. On success the process is left running, and the caller, who owns it, has to end it.
 */
#include "ScriptServer.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <stdexcept>
#include <string>

int StartScriptServer(QProcess& process, const QString& program, const QStringList& arguments, const char* what)
{
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        throw std::runtime_error(std::string(what) + " did not start");
    const QDeadlineTimer deadline(20000);
    QByteArray out;
    int port = 0;
    while (!deadline.hasExpired()) {
        // The wait uses what is left of the 20 seconds, so repeated output cannot prolong it.
        if (!process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            break;
        out += process.readAllStandardOutput();
        const qsizetype at = out.indexOf("PORT ");
        const qsizetype end = at >= 0 ? out.indexOf('\n', at) : -1;
        if (end > at) {
            port = out.mid(at + 5, end - at - 5).trimmed().toInt();
            break;
        }
    }
    // Text that is not a number converts to 0 and ends here too, like a missing line.
    if (port <= 0) {
        const QByteArray err = process.readAllStandardError();
        process.kill();
        process.waitForFinished(5000);
        throw std::runtime_error(std::string(what) + " did not report its port: " + err.toStdString());
    }
    return port;
}
