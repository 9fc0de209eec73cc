/*
 * Runs a Python SMTP server as a child process and reads back what it did from files in a
 * temporary folder. The constructor gets the shared certificate, turns the mode into the word the
 * script compares, and starts the script; the destructor stops it. The script appends events to a
 * log and writes two files per mail, and log(), connections(), logins() and received() read these
 * anew at each call. Results therefore grow while the server runs, and nothing is cached on the
 * C++ side.
 */
#include "LocalSmtpServer.h"

#include "PythonServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <mutex>
#include <stdexcept>

namespace {

// Arguments: mode, certificate, key, user, password, folder. Prints the port once the
// socket listens. Log lines go to <folder>/log, mails to <folder>/mail-N.env and .eml.
const char* kScript = R"PY(
import asyncio, logging, os, ssl, sys, threading
from aiosmtpd.smtp import SMTP, AuthResult

mode, certfile, keyfile, user, password, folder = sys.argv[1:7]

# The test keeps our standard input open; when it ends (even by a crash) the server goes too.
def watch_parent():
    sys.stdin.buffer.read()
    os._exit(0)
threading.Thread(target=watch_parent, daemon=True).start()

logging.basicConfig(level=logging.ERROR)

logfile = open(os.path.join(folder, "log"), "a", buffering=1)
def log(line):
    logfile.write(line + "\n")
    logfile.flush()

count = [0]

class Handler:
    async def handle_DATA(self, server, session, envelope):
        count[0] += 1
        base = os.path.join(folder, "mail-%04d" % count[0])
        with open(base + ".eml", "wb") as f:
            f.write(envelope.content)
        with open(base + ".env", "w") as f:
            f.write(envelope.mail_from + "\n" + "\n".join(envelope.rcpt_tos) + "\n")
        log("MAIL %d" % count[0])
        return "250 OK"

def authenticator(server, session, envelope, mechanism, auth_data):
    ok = (auth_data.login.decode() == user and auth_data.password.decode() == password)
    log("AUTH-RESULT " + ("ok" if ok else "refused"))
    return AuthResult(success=ok, handled=False)

class Server(SMTP):
    def connection_made(self, transport):
        if self._original_transport is None:
            log("CONNECT")
        super().connection_made(transport)

    def encrypted(self):
        return self._tls_protocol is not None or self.transport.get_extra_info("sslcontext") is not None

    async def smtp_AUTH(self, arg):
        log("AUTH " + ("tls" if self.encrypted() else "plain"))
        return await super().smtp_AUTH(arg)

    async def smtp_STARTTLS(self, arg):
        log("STARTTLS")
        return await super().smtp_STARTTLS(arg)

    async def smtp_NOOP(self, arg):
        log("NOOP")
        return await super().smtp_NOOP(arg)

context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
context.load_cert_chain(certfile, keyfile)

loop = asyncio.new_event_loop()
asyncio.set_event_loop(loop)

def factory():
    return Server(Handler(), hostname="smtp.test", authenticator=authenticator,
                  tls_context=context if mode == "starttls" else None,
                  auth_required=True, auth_require_tls=(mode == "starttls"), loop=loop)

server = loop.run_until_complete(loop.create_server(
    factory, host="127.0.0.1", port=0, ssl=context if mode == "implicit" else None))
print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
loop.run_forever()
)PY";

// One certificate for the whole test program, made on first use.
struct TCertificate {
    // Holds both PEM files; they are removed with the static object when the program ends.
    QTemporaryDir dir;
    QString cert;
    QString key;
};

const TCertificate& Certificate()
{
    static TCertificate c;
    static std::once_flag once;
    // If the lambda throws, call_once leaves the flag unset, so the next caller tries again
    // instead of getting paths to files that were not made.
    std::call_once(once, [] {
        c.cert = c.dir.path() + QStringLiteral("/cert.pem");
        c.key = c.dir.path() + QStringLiteral("/key.pem");
        QProcess p;
        // "-nodes" leaves the key without a passphrase, so the script can load it unattended. The
        // subjectAltName entry is there because clients that verify the host match an IP address
        // against it.
        p.start(QStringLiteral("openssl"),
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                 QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                 QStringLiteral("-keyout"), c.key, QStringLiteral("-out"), c.cert, QStringLiteral("-days"),
                 QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                 QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
        // waitForFinished also returns false when openssl could not be started, so a missing
        // program ends here too.
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            throw std::runtime_error("openssl could not make the test certificate: "
                                     + p.readAllStandardError().toStdString());
    });
    return c;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TLocalSmtpServer::TLocalSmtpServer(TMode mode, const QString& user, const QString& password)
    : m_user(user), m_password(password)
{
    // Needed in Plain mode as well: the script loads the certificate before it looks at the mode.
    const TCertificate& cert = Certificate();
    // The script tests for "starttls" and "implicit" by these exact words; "plain" matches neither
    // and so gets no TLS. A change here must be made in kScript too.
    const QString modeName = mode == TMode::Plain ? QStringLiteral("plain")
        : mode == TMode::StartTls                 ? QStringLiteral("starttls")
                                                  : QStringLiteral("implicit");
    // The argument order must match the sys.argv[1:7] unpacking in the script. m_dir is both the
    // script's folder and the one for log and mails.
    m_port = StartPythonServer(m_process, PythonWithModule(QStringLiteral("aiosmtpd"), QStringLiteral("python3-aiosmtpd")),
                               m_dir.path(), kScript, {modeName, cert.cert, cert.key, m_user, m_password, m_dir.path()},
                               "SMTP server");
}

TLocalSmtpServer::~TLocalSmtpServer()
{
    StopPythonServer(m_process);
}

QString TLocalSmtpServer::caFile()
{
    // The certificate is self-signed, so it is its own authority. A call before any server exists
    // creates it.
    return Certificate().cert;
}

QStringList TLocalSmtpServer::log() const
{
    return QString::fromUtf8(readAll(m_dir.path() + QStringLiteral("/log"))).split(u'\n', Qt::SkipEmptyParts);
}

int TLocalSmtpServer::connections() const
{
    // Counts whole entries equal to "CONNECT", not lines that merely contain the word.
    return int(log().count(QStringLiteral("CONNECT")));
}

QStringList TLocalSmtpServer::logins() const
{
    QStringList out;
    // The space after AUTH keeps out the "AUTH-RESULT" lines; "AUTH tls" yields "tls".
    for (const QString& line : log())
        if (line.startsWith(QLatin1String("AUTH ")))
            out << line.mid(5);
    return out;
}

QList<TLocalSmtpServer::TReceived> TLocalSmtpServer::received() const
{
    QList<TReceived> out;
    for (int n = 1;; ++n) {
        // Must match the script's "mail-%04d": mail 7 is mail-0007. Numbers start at 1 without
        // gaps, so the first missing one ends the list.
        const QString base = m_dir.path() + QStringLiteral("/mail-%1").arg(n, 4, 10, QLatin1Char('0'));
        // The script writes .eml before it opens .env, so the content is complete once .env
        // exists.
        if (!QFile::exists(base + QStringLiteral(".env")))
            break;
        const QStringList env = QString::fromUtf8(readAll(base + QStringLiteral(".env"))).split(u'\n', Qt::SkipEmptyParts);
        TReceived r;
        // handle_DATA writes the sender on the first line and one recipient on each line after it.
        r.MailFrom = env.value(0);
        r.RcptTo = env.mid(1);
        r.Content = readAll(base + QStringLiteral(".eml"));
        out << r;
    }
    return out;
}
