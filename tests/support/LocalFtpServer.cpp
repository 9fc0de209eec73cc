#include "LocalFtpServer.h"

#include "ScriptServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace {

// The user, password and root come as arguments; the chosen port is printed once the
// socket listens.
const char* kScript = R"PY(
import logging, os, sys, threading
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

logging.basicConfig(level=logging.ERROR)

# The test keeps our standard input open; when it ends (even by a crash) the server goes too.
def watch_parent():
    sys.stdin.buffer.read()
    os._exit(0)
threading.Thread(target=watch_parent, daemon=True).start()

user, password, root = sys.argv[1], sys.argv[2], sys.argv[3]
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")
handler = FTPHandler
handler.authorizer = authorizer
handler.passive_ports = None
# A refused log-in answers at once: tests need not wait out the usual delay.
handler.auth_failed_timeout = 0.05
server = FTPServer(("127.0.0.1", 0), handler)
print("PORT %d" % server.socket.getsockname()[1], flush=True)
server.serve_forever(handle_exit=True)
)PY";

QString PythonWithPyftpdlib()
{
    // Debian's package installs into the system interpreter; an interpreter of another
    // origin earlier on PATH may not see it.
    for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess probe;
        probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")});
        if (probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return candidate;
    }
    throw std::runtime_error("python3 with pyftpdlib (Debian package python3-pyftpdlib) is not installed");
}

} // namespace

TLocalFtpServer::TLocalFtpServer(const QString& user, const QString& password) : m_user(user), m_password(password)
{
    const QString script = m_scriptDir.path() + QStringLiteral("/ftpserver.py");
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly) || f.write(kScript) < 0)
        throw std::runtime_error("cannot write the FTP server script");
    f.close();

    m_port = StartScriptServer(m_process, PythonWithPyftpdlib(), {script, m_user, m_password, m_root.path()},
                               "the FTP server");
}

TLocalFtpServer::~TLocalFtpServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void TLocalFtpServer::putFile(const QString& relative, const QByteArray& content) const
{
    const QString path = m_root.path() + u'/' + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray TLocalFtpServer::fileContent(const QString& relative) const
{
    QFile f(m_root.path() + u'/' + relative);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool TLocalFtpServer::exists(const QString& relative) const
{
    return QFileInfo::exists(m_root.path() + u'/' + relative);
}

int TLocalFtpServer::closedPort()
{
    // Bound and released: nothing listens there afterwards.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        throw std::runtime_error("no free port on 127.0.0.1");
    return ntohs(addr.sin_port);
}
