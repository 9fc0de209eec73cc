/*
 * Runs a CUPS server of its own in a temporary folder, with loopback sockets standing in for
 * printers. start() writes the configuration, points the environment and libcups at the private
 * socket and waits until lpstat gets an answer; addQueue() then ties a queue to a TListener, whose
 * thread collects each connection as a job. Commands go through runTool(), which leaves its
 * failure text in m_error. Listeners live apart from the cupsd process, so queues keep their
 * printer ports while the server is killed and started again. Destruction stops the server, then
 * the listeners, and then restores the environment.
 */
#include "PrivateCups.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <cups/cups.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const CupsdPath = "/usr/sbin/cupsd";

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(content) == content.size();
}

// Remembers an environment variable and removes or replaces it.
void saveEnv(const char* name, QByteArray& old, bool& had)
{
    // Only reads the variable; start() changes it later. The flag is needed because qgetenv gives
    // an empty array both for an unset variable and for an empty one.
    had = qEnvironmentVariableIsSet(name);
    old = qgetenv(name);
}

void restoreEnv(const char* name, const QByteArray& old, bool had)
{
    if (had)
        qputenv(name, old);
    else
        qunsetenv(name);
}

} // namespace

// A printer on a loopback port: accepts one connection at a time and keeps everything
// read from it, up to the sender's end of stream, as one job.
class TPrivateCups::TListener {
public:
    // Does not throw: after a failure the port stays 0 and no thread runs, which addQueue()
    // checks.
    TListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof(addr);
        // pipe2 comes last in the chain, so a failure anywhere leaves m_wake at -1 and there is
        // only m_fd to close.
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(m_fd, 8) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || ::pipe2(m_wake, O_CLOEXEC) != 0) {
            ::close(m_fd);
            // Keeps the destructor from closing the same descriptor a second time.
            m_fd = -1;
            return;
        }
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { run(); });
    }

    ~TListener()
    {
        if (m_thread.joinable()) {
            const char c = 'x';
            // The byte is never read out of the pipe, so the pipe stays readable and every later
            // waitReadable() returns false as well. That ends the thread whether it waits for a
            // connection or for data.
            [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &c, 1);
            m_thread.join();
        }
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_wake[0] >= 0) {
            ::close(m_wake[0]);
            ::close(m_wake[1]);
        }
    }

    int port() const { return m_port; }

    QList<QByteArray> jobs() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // With no file open the jobs are in memory and can be returned as they are.
        if (!m_disk.isOpen())
            return m_jobs;
        // Each job on disk is its length and its bytes.
        m_disk.flush();
        // A second handle reads from the start of the file without moving the write position of
        // m_disk; the flush above makes buffered jobs visible to it.
        QFile in(m_disk.fileName());
        QList<QByteArray> out;
        if (!in.open(QIODevice::ReadOnly))
            return out;
        // m_jobs has one placeholder per job on disk, so its size says how many records to read.
        for (qsizetype i = 0; i < m_jobs.size(); ++i) {
            quint32 size = 0;
            if (in.read(reinterpret_cast<char*>(&size), sizeof size) != sizeof size)
                break;
            out.append(in.read(size));
        }
        return out;
    }

    int count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Right in both modes, because run() appends an entry even when the bytes went to disk.
        return int(m_jobs.size());
    }

    // Every job from now on goes to the file instead of memory.
    bool keepOnDisk(const QString& path)
    {
        // Jobs already in memory are not copied, and jobs() reads only the file once it is open,
        // so switch before the first job arrives.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_disk.setFileName(path);
        return m_disk.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }

private:
    // Waits for fd to be readable; false when woken to stop.
    bool waitReadable(int fd)
    {
        // The second entry is the wake pipe. There is no timeout: the thread sleeps until a peer
        // or the destructor acts.
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        for (;;) {
            const int rc = ::poll(fds, 2, -1);
            if (rc < 0 && errno == EINTR)
                continue;
            // The wake pipe is looked at first, so a stop wins over data that is waiting.
            if (rc < 0 || (fds[1].revents & POLLIN))
                return false;
            // Any event counts, hang-up and error included; the read() or accept4() that follows
            // then reports what happened.
            if (fds[0].revents)
                return true;
        }
    }

    void run()
    {
        while (waitReadable(m_fd)) {
            const int conn = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (conn < 0)
                continue;
            QByteArray job;
            char buf[8192];
            bool stopping = false;
            for (;;) {
                // A stop in mid-job still stores the bytes received so far before the thread
                // returns.
                if (!waitReadable(conn)) {
                    stopping = true;
                    break;
                }
                const ssize_t n = ::read(conn, buf, sizeof(buf));
                if (n < 0 && errno == EINTR)
                    continue;
                // End of stream and a read error both finish the job. A connection that sent
                // nothing is kept as an empty job.
                if (n <= 0)
                    break;
                job.append(buf, n);
            }
            // Closing tells the sender that the printer has everything.
            ::close(conn);
            {
                // The job is added after the close, so a sender can be done shortly before count()
                // rises; waitForJobs() polls for that reason.
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_disk.isOpen()) {
                    // The length goes in front in the machine's own byte order, as jobs() reads
                    // it: a job of 5 bytes takes 9 in the file.
                    const quint32 size = quint32(job.size());
                    m_disk.write(reinterpret_cast<const char*>(&size), sizeof size);
                    m_disk.write(job);
                    // Frees the bytes; the empty array appended below keeps the count right.
                    job.clear();
                }
                m_jobs.append(job);
            }
            if (stopping)
                return;
        }
    }

    int m_fd = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QList<QByteArray> m_jobs;   // empty placeholders while the jobs are kept on disk
    mutable QFile m_disk;
};

// An empty string means that the server can run. start() asks this first, so a test can use the
// same text as its reason to skip.
QString TPrivateCups::UnavailableReason()
{
    if (!QFileInfo(QString::fromLatin1(CupsdPath)).isExecutable())
        return QStringLiteral("cupsd is not installed (package cups-daemon): no private CUPS server can run");
    if (::geteuid() != 0)
        return QStringLiteral("the private CUPS server needs root (cupsd runs its backends as user lp)");
    if (!::getgrnam("lp"))
        return QStringLiteral("the group lp is missing: the private CUPS server cannot run its backends");
    return QString();
}

TPrivateCups::TPrivateCups()
    : m_dir(QDir::tempPath() + QStringLiteral("/ordivex-cups-XXXXXX"))
{
    // Has to come before start(), which overwrites CUPS_SERVER and removes the other two
    // variables.
    saveEnv("CUPS_SERVER", m_oldServer, m_hadServer);
    saveEnv("LPDEST", m_oldLpDest, m_hadLpDest);
    saveEnv("PRINTER", m_oldPrinter, m_hadPrinter);
    m_running = start();
}

TPrivateCups::~TPrivateCups()
{
    stop();
    cupsSetServer(nullptr);
    restoreEnv("CUPS_SERVER", m_oldServer, m_hadServer);
    restoreEnv("LPDEST", m_oldLpDest, m_hadLpDest);
    restoreEnv("PRINTER", m_oldPrinter, m_hadPrinter);
}

// Also serves startServer(), so it must work on a folder already in use: existing subfolders are
// kept and the two configuration files are written again.
bool TPrivateCups::start()
{
    if (const QString why = UnavailableReason(); !why.isEmpty()) {
        m_error = why;
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot create a temporary folder");
        return false;
    }
    const QString d = m_dir.path();
    // Not null here, as UnavailableReason() has already looked up the group.
    const struct group* lp = ::getgrnam("lp");
    // The backends run as lp and must reach the spool files under this folder.
    ::chmod(QFile::encodeName(d).constData(), 0755);
    for (const char* sub : {"conf", "spool", "spool/tmp", "cache", "state", "log"})
        QDir(d).mkpath(QString::fromLatin1(sub));
    for (const char* sub : {"spool", "spool/tmp", "cache"}) {
        const QByteArray p = QFile::encodeName(d + '/' + QString::fromLatin1(sub));
        // Owner root, group lp, mode 0770: the backends get in through the group and other users
        // do not. The explicit chmod makes the mode independent of the umask.
        if (::chown(p.constData(), 0, lp->gr_gid) != 0 || ::chmod(p.constData(), 0770) != 0) {
            m_error = QStringLiteral("cannot prepare %1").arg(QString::fromLocal8Bit(p));
            return false;
        }
    }

    // arg(d) fills every %1, so all that the server writes stays in the temporary folder.
    // ServerBin and DataDir point at the installed CUPS for its backends and data.
    const QByteArray files = QStringLiteral("ServerRoot %1/conf\n"
                                            "RequestRoot %1/spool\n"
                                            "CacheDir %1/cache\n"
                                            "StateDir %1/state\n"
                                            "TempDir %1/spool/tmp\n"
                                            "AccessLog %1/log/access_log\n"
                                            "ErrorLog %1/log/error_log\n"
                                            "PageLog %1/log/page_log\n"
                                            "ServerBin /usr/lib/cups\n"
                                            "DataDir /usr/share/cups\n"
                                            "User lp\n"
                                            "Group lp\n"
                                            "SystemGroup root\n")
                                 .arg(d)
                                 .toLocal8Bit();
    // The socket file is the only Listen line, so no TCP port is opened and a CUPS already on the
    // machine is not disturbed. Nothing here asks for a log-in, so the tools run without a
    // password prompt.
    const QByteArray conf = QStringLiteral("Listen %1/cups.sock\n"
                                           "Browsing No\n"
                                           "WebInterface No\n"
                                           "LogLevel warn\n"
                                           // A load test may hand over jobs faster than
                                           // the printers take them: no cap on waiting jobs.
                                           "MaxJobs 0\n"
                                           "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                           "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                                           "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                                .arg(d)
                                .toLocal8Bit();
    if (!writeFile(d + "/conf/cups-files.conf", files) || !writeFile(d + "/conf/cupsd.conf", conf)) {
        m_error = QStringLiteral("cannot write the server configuration");
        return false;
    }

    // For code in this process and for its child processes. LPDEST and PRINTER would otherwise
    // name a default queue ahead of the one set by setDefault().
    qputenv("CUPS_SERVER", QFile::encodeName(socketPath()));
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
    // libcups keeps its server per thread; this also drops a connection to another server.
    cupsSetServer(QFile::encodeName(socketPath()).constData());

    m_cupsd.setProgram(QString::fromLatin1(CupsdPath));
    // "-f" keeps cupsd in the foreground, so the process that m_cupsd watches, stops and kills is
    // the server itself and not a parent that has already exited.
    m_cupsd.setArguments({QStringLiteral("-f"), QStringLiteral("-c"), d + "/conf/cupsd.conf", QStringLiteral("-s"),
                          d + "/conf/cups-files.conf"});
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // The server must not outlive a test program that dies.
    m_cupsd.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_cupsd.start();
    if (!m_cupsd.waitForStarted(5000)) {
        m_error = QStringLiteral("cupsd did not start: ") + m_cupsd.errorString();
        return false;
    }

    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        // A server that gave up, for instance over its configuration, is reported at once with its
        // output and log instead of after the full wait.
        if (m_cupsd.state() != QProcess::Running) {
            m_error = QStringLiteral("cupsd stopped at start: ") + QString::fromLocal8Bit(m_cupsd.readAll()) + serverLog();
            return false;
        }
        QString out;
        // The socket file alone proves nothing, since a killed server can leave it behind, so
        // lpstat has to get an answer. Its "is not running" does not contain "is running".
        if (QFileInfo::exists(socketPath()) && runTool(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &out)
            && out.contains(QLatin1String("is running")))
            return true;
        QThread::msleep(50);
    }
    // Replaces whatever message the failed lpstat attempts left in m_error.
    m_error = QStringLiteral("cupsd did not answer in time") + serverLog();
    return false;
}

void TPrivateCups::stop()
{
    // Server first, so that no backend is still sending when the listeners close their ports and
    // join their threads.
    stopServer();
    m_listeners.clear();
}

QString TPrivateCups::serverLog() const
{
    QFile f(m_dir.path() + "/log/error_log");
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QStringLiteral("\n--- cupsd error_log ---\n") + QString::fromLocal8Bit(f.readAll());
}

bool TPrivateCups::runTool(const QString& program, const QStringList& args, QString* output)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set for the child explicitly, so the tool talks to the private server whatever this
    // process's environment says.
    env.insert(QStringLiteral("CUPS_SERVER"), socketPath());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // Also false when the program could not be started; kill() then has nothing to do and the same
    // message is set.
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(2000);
        m_error = program + QStringLiteral(" did not finish");
        return false;
    }
    const QString out = QString::fromLocal8Bit(p.readAll());
    // Filled before the exit code is checked, so the caller sees the output of a failed command
    // too, but not after a timeout.
    if (output)
        *output = out;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = program + ' ' + args.join(' ') + QStringLiteral(" failed: ") + out;
        return false;
    }
    return true;
}

bool TPrivateCups::addQueue(const QString& name)
{
    if (!m_running)
        return false;
    // Made before the queue because its port goes into the queue's address. If lpadmin fails, the
    // listener and its thread end with this pointer.
    auto listener = std::make_shared<TListener>();
    if (listener->port() == 0) {
        m_error = QStringLiteral("cannot listen on a loopback port for ") + name;
        return false;
    }
    const QString uri = QStringLiteral("socket://127.0.0.1:%1").arg(listener->port());
    // "-E" has to follow "-p": there it enables the queue and lets it accept jobs, while in front
    // it would ask for an encrypted connection.
    if (!runTool(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-v"), uri, QStringLiteral("-E")}))
        return false;
    // Upper case because CUPS ignores the case of queue names; port(), jobs() and waitForJobs()
    // convert their argument the same way.
    m_listeners.insert(name.toUpper(), listener);
    return true;
}

bool TPrivateCups::reject(const QString& name)
{
    // New jobs are refused at submission. pause() differs: the queue still takes jobs but holds
    // them unprinted.
    return runTool(QStringLiteral("cupsreject"), {name});
}

bool TPrivateCups::accept(const QString& name)
{
    return runTool(QStringLiteral("cupsaccept"), {name});
}

bool TPrivateCups::pause(const QString& name)
{
    return runTool(QStringLiteral("cupsdisable"), {name});
}

bool TPrivateCups::resume(const QString& name)
{
    return runTool(QStringLiteral("cupsenable"), {name});
}

void TPrivateCups::killServer()
{
    if (m_cupsd.state() != QProcess::NotRunning) {
        // No chance to shut down in order, as in a crash. The listeners stay, so the queues'
        // addresses are still valid after startServer().
        m_cupsd.kill();
        m_cupsd.waitForFinished(10000);
    }
    m_running = false;
}

void TPrivateCups::stopServer()
{
    if (m_cupsd.state() != QProcess::NotRunning) {
        // Asks cupsd to end in order and kills it only if it is still there after ten seconds.
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(10000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(5000);
        }
    }
    m_running = false;
}

bool TPrivateCups::startServer()
{
    // Call this only after stopServer() or killServer(): one QProcess cannot run a second program
    // while the first is alive.
    m_running = start();
    return m_running;
}

bool TPrivateCups::setDefault(const QString& name)
{
    return runTool(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name});
}

int TPrivateCups::port(const QString& name) const
{
    const auto it = m_listeners.find(name.toUpper());
    return it == m_listeners.end() ? 0 : it.value()->port();
}

QList<QByteArray> TPrivateCups::jobs(const QString& name) const
{
    const auto it = m_listeners.find(name.toUpper());
    return it == m_listeners.end() ? QList<QByteArray>() : it.value()->jobs();
}

bool TPrivateCups::keepJobsOnDisk()
{
    // Covers the queues added so far, one file for each. It stops at the first file that cannot be
    // opened, with the earlier queues already switched.
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it)
        if (!it.value()->keepOnDisk(m_dir.path() + QStringLiteral("/received-") + it.key()))
            return false;
    return true;
}

bool TPrivateCups::waitForJobs(const QString& name, int count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const auto it = m_listeners.find(name.toUpper());
        // More jobs than asked for also count. An unknown queue is no error here; the wait simply
        // runs out.
        if (it != m_listeners.end() && it.value()->count() >= count)
            return true;
        // Tested after the count, so a timeout of 0 still checks once.
        if (deadline.hasExpired())
            return false;
        // Keeps this thread's events going, so that work posted to it can run during the wait.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
}

bool TPrivateCups::waitUntilIdle(int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Not runTool(), which sets m_error and so cannot be called from a const method.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CUPS_SERVER"), socketPath());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("lpstat"), {QStringLiteral("-o")});
        p.waitForFinished(10000);
        // lpstat -o lists the unfinished jobs of all queues, so idle means no output and exit code
        // 0. A failed command, such as with the server down, does not count as idle, and jobs held
        // in a paused queue keep this waiting until the timeout.
        if (p.exitCode() == 0 && p.readAllStandardOutput().trimmed().isEmpty())
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
}
