#pragma once
// A private CUPS server for tests that print, started in a temporary folder with its
// own configuration and a Unix socket, so that a system CUPS is never touched. Each
// queue's device is socket://127.0.0.1:PORT, the road a network receipt printer takes
// in the field; a listener on PORT keeps each connection's bytes as one job.
//
// While the object lives, CUPS_SERVER (and libcups' own server setting) point at the
// private socket, and LPDEST/PRINTER are unset so that the default destination is the
// server's. Only one instance may live at a time in a process.
//
// Usage:
//   if (const QString why = TPrivateCups::UnavailableReason(); !why.isEmpty())
//       GTEST_SKIP() << why.toStdString();
//   TPrivateCups cups;
//   ASSERT_TRUE(cups.isRunning()) << cups.error().toStdString();
//   ASSERT_TRUE(cups.addQueue("KITCHEN"));
//   ... print to "KITCHEN" ...
//   ASSERT_TRUE(cups.waitForJobs("KITCHEN", 1));
//   QByteArray bytes = cups.jobs("KITCHEN").first();
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class TPrivateCups {
public:
    // Why no private cupsd can run on this machine at all (not installed, not root);
    // empty when it can. Tests skip only for this reason: a server that is there and
    // fails to start is a failure.
    static QString UnavailableReason();

    // Starts the server and waits until it answers.
    TPrivateCups();
    ~TPrivateCups();
    TPrivateCups(const TPrivateCups&) = delete;
    TPrivateCups& operator=(const TPrivateCups&) = delete;

    bool isRunning() const { return m_running; }
    // What went wrong (start or the last admin command), with the server's error log.
    QString error() const { return m_error; }
    QString dir() const { return m_dir.path(); }
    QString socketPath() const { return m_dir.path() + QStringLiteral("/cups.sock"); }

    // Adds an accepting, enabled queue with its own listener.
    bool addQueue(const QString& name);
    // The queue refuses new jobs (a print then fails at job creation) / takes them again.
    bool reject(const QString& name);
    bool accept(const QString& name);
    // The server's default destination.
    bool setDefault(const QString& name);
    // The queue holds the jobs it takes instead of sending them to its printer / sends
    // them again.
    bool pause(const QString& name);
    bool resume(const QString& name);
    // The server goes away as in a restart (its queues, their state and its jobs stay on
    // disk; the printers' listeners stay) / comes back.
    void stopServer();
    bool startServer();
    // The server dies at once (SIGKILL), keeping only what it had written to disk.
    void killServer();

    int port(const QString& name) const;
    // The jobs the queue's printer has received so far, each as its bytes.
    QList<QByteArray> jobs(const QString& name) const;
    // From now on the printers of the queues there are keep the jobs they receive in files
    // instead of memory (a load test measures its own memory); jobs() reads them back.
    bool keepJobsOnDisk();
    // Waits (pumping the event loop) until the queue's printer has at least count jobs. The
    // limits are generous: they only bound a failure, and a loaded machine drains slowly.
    bool waitForJobs(const QString& name, int count, int timeoutMs = 120000) const;
    // Waits until the queue has no pending jobs, so that nothing more can arrive.
    bool waitUntilIdle(int timeoutMs = 120000) const;

    // Runs a CUPS client tool against this server; true on exit code 0.
    bool runTool(const QString& program, const QStringList& args, QString* output = nullptr);

private:
    class TListener;

    bool start();
    void stop();
    QString serverLog() const;

    QTemporaryDir m_dir;
    QProcess m_cupsd;
    bool m_running = false;
    QString m_error;
    QHash<QString, std::shared_ptr<TListener>> m_listeners;   // by upper-cased name

    QByteArray m_oldServer, m_oldLpDest, m_oldPrinter;
    bool m_hadServer = false, m_hadLpDest = false, m_hadPrinter = false;
};
