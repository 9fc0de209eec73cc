#pragma once
// A durable record of each ticket on its way from the scanner to the printer, kept
// beside the company database. Before a job is handed over, its entry (what the ticket
// marks once printed) is written; the job's number at the printer server is written as
// soon as the server made the job; both are synced before any of the ticket goes to it
// (the entry on its own before the job is made, on a route that learns no number); once
// the server took the whole job that is noted; once the marks are in, the entry is
// settled. Whatever stops the program in
// between (killed, a full disk, a database that refuses the marks, a server restarting),
// the next scan finds the entry and settles it first: a job the server took gets its
// marks without printing again, a job it never took is forgotten and its lines, still
// unmarked, print as usual.
//
// One line per record, each a JSON object: {"id","what","marks"} for a ticket about to
// print, {"id","job"} with the server's job number, {"id","sent":true} once the server
// took it, {"id","done":true} once settled. A
// line cut short by a crash is dropped on opening. When nothing is left unsettled the
// file is emptied. The file is the owner's only (0600) and locked while open, so that
// two scanners never settle each other's jobs.
#include <QJsonObject>
#include <QList>
#include <QString>

#include <stdexcept>

// The scan cannot go on printing safely: a ticket would print twice or be lost. Ends
// the scan (not just one bill); its text says why and what waits.
class EPrintingStopped : public std::runtime_error {
public:
    explicit EPrintingStopped(const QString& text)
        : std::runtime_error(text.toStdString())
    {
    }
};

class TPrintJournal {
public:
    struct TEntry {
        QString Id;         // also the job's name at the printer server
        QString What;       // the ticket, for the log
        QJsonObject Marks;  // what the ticket marks once printed
        int JobId = 0;      // the server's job number; 0 before the job was made
        bool Sent = false;  // the server took the job
    };

    // Opens, creating it (0600), and locks the journal. Raises EPrintingStopped naming
    // the file when it cannot be opened, read or locked.
    explicit TPrintJournal(const QString& path);
    ~TPrintJournal();
    TPrintJournal(const TPrintJournal&) = delete;
    TPrintJournal& operator=(const TPrintJournal&) = delete;

    QString Path() const { return m_path; }
    // The entries not settled yet, oldest first.
    QList<TEntry> Unsettled() const { return m_entries; }

    // Records a ticket about to be printed and syncs it to disk. Raises EPrintingStopped
    // when it cannot be written: the ticket must not print. syncWithCreated: the route
    // reports the job's number (Created) before any of the ticket is sent, and that one
    // sync makes both records durable in time; a job made meanwhile and never given its
    // document cannot print.
    TEntry Begin(const QString& what, const QJsonObject& marks, bool syncWithCreated = false);
    // The server made the job: its number (and a begin waiting for it) is synced before
    // any of the ticket is sent. Raises EPrintingStopped when it cannot be written: the
    // job must not go on.
    void Created(const QString& id, int jobId);
    // The server took the job. A record that cannot be written is not fatal: the
    // server is asked again.
    void Sent(const QString& id);
    // The marks are in, or the job never reached the server.
    void Settle(const QString& id);

    // The file name for a company database: "<name>.Yazdirma.Jnl" beside an embedded
    // database file, else in the given folder.
    static QString PathFor(const QString& databaseFile, const QString& databaseName, const QString& folder);

private:
    bool append(const QJsonObject& record, bool sync);
    [[noreturn]] void fail(const QString& what) const;

    QString m_path;
    int m_fd = -1;
    qint64 m_size = 0;
    QList<TEntry> m_entries;
};
