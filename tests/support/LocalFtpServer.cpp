/*
 * Runs a Python FTP server as a child process and lets a test work on the served folder directly.
 * The constructor hands the script, the account and the root folder to StartPythonServer and keeps
 * the port it returns; the destructor gives the same process to StopPythonServer. putFile,
 * fileContent and exists use plain file calls on the root, not FTP, so a test can set up or
 * inspect the files independently of its client.
 */
#include "LocalFtpServer.h"

#include "PythonServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

} // namespace

TLocalFtpServer::TLocalFtpServer(const QString& user, const QString& password) : m_user(user), m_password(password)
{
    m_port = StartPythonServer(m_process, PythonWithModule(QStringLiteral("pyftpdlib"), QStringLiteral("python3-pyftpdlib")),
                               m_scriptDir.path(), kScript, {m_user, m_password, m_root.path()}, "FTP server");
}

TLocalFtpServer::~TLocalFtpServer()
{
    StopPythonServer(m_process);
}

void TLocalFtpServer::putFile(const QString& relative, const QByteArray& content) const
{
    const QString path = m_root.path() + u'/' + relative;
    // An existing folder is fine for mkpath; if the folder cannot be made, the open below fails
    // and throws.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray TLocalFtpServer::fileContent(const QString& relative) const
{
    QFile f(m_root.path() + u'/' + relative);
    // A missing file and an empty one both give an empty array; exists() tells them apart.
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
    // Port 0 makes the kernel pick a free port, which getsockname then writes back into addr.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    // The && chain stops at the first failure, so a failed socket() never reaches bind.
    const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
    if (fd >= 0)
        ::close(fd);
    // Thrown only after the close above, so the descriptor is released on failure too.
    if (!ok)
        throw std::runtime_error("no free port on 127.0.0.1");
    return ntohs(addr.sin_port);
}
