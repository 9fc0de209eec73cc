#pragma once
// A durable record of each ticket on its way from the scanner to the printer, kept
// beside the company database. Before a job is handed over, its entry (what the ticket
// marks once printed) is written; the job's number at the printer server is written as
// soon as the server made the job; both are synced before any of the ticket goes to it
// (the entry on its own before the job is made, on a route that learns no number); once
// the server took the whole job that is noted; once the marks are in that is noted, and
// the entry is settled when the server reports the job completed. Whatever stops the
// program in between (killed, a full disk, a database that refuses the marks, a server
// restarting or dying), the next scan finds the entry and settles it first: a job the
// server took gets its marks without printing again, a job it never took is forgotten
// and its lines, still unmarked, print as usual, and a job the server lost before it
// completed has its marks taken back and prints again.
//
// One line per record, each a JSON object behind its checksum ("<md5, 8 hex> <json>"):
// {"journal"} names the journal (its identity, first line), {"id","what","marks"} a
// ticket about to print, {"id","job"} the server's job number, {"id","sent":true} the
// server took it, {"id","marked":true} its marks are in, {"id","done":true} settled;
// {"hold"} and {"release"} below. Each entry's id is its job's name at the server
// (JobNamePrefix). When nothing is left unsettled the file is cut back to
// its first line. The file is the owner's only (0600) and locked while open, so that two
// scanners never settle each other's jobs.
//
// A journal that cannot be read whole (a record cut short or spoilt, a file that is not
// a journal, a folder in its place, a read error) is never taken for an empty one: it
// is moved aside (".Bozuk-<time>", not deleted), and a new journal begins with a hold
// that names it and keeps the entries its readable records held; the scanner adds the
// tickets the printer server still knows by their jobs' names (HoldAlso). While the hold
// stands nothing prints; a person settles it (Release) once the printers were looked at.
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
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
        QString Id;         // also the job's name at the printer server (JobNamePrefix)
        QString What;       // the ticket, for the log
        QJsonObject Marks;  // what the ticket marks once printed
        int JobId = 0;      // the server's job number; 0 before the job was made
        bool Sent = false;  // the server took the job
        bool Marked = false;   // its marks are in; waiting for the server to finish the job
        bool ByName = false;   // its route learns no job number before the job is whole
        // Where its opening record starts in the file (-1: not read from the file). A
        // ticket read back already marked, waiting for its job, comes without its What
        // and Marks: Whole reads them back from here when they are needed.
        qint64 At = -1;
    };
    // A journal that could not be trusted, waiting for a person.
    struct THold {
        bool Active = false;
        bool Asked = false;        // the printer server was asked for the jobs it still knows
        QString Aside;             // where the journal that could not be read went ("" when it was gone)
        QString Why;               // what was wrong with it
        QList<TEntry> Entries;     // what its readable records held open
    };

    // Opens, creating it (0600), and locks the journal. Raises EPrintingStopped naming
    // the file when it cannot be opened, read or locked.
    explicit TPrintJournal(const QString& path);
    ~TPrintJournal();
    TPrintJournal(const TPrintJournal&) = delete;
    TPrintJournal& operator=(const TPrintJournal&) = delete;

    QString Path() const { return m_path; }
    // The journal's identity (a fresh one for every new journal).
    QString Identity() const { return m_identity; }
    // The file was made now (it was missing, or empty).
    bool IsNew() const { return m_new; }
    // The hold that stops printing, if any.
    const THold& Hold() const { return m_hold; }
    // Holds a journal that is new where one was in use before (deleted, or in another
    // place): nothing prints until a person settles it. Raises EPrintingStopped when the
    // hold cannot be written.
    void HoldMissing(const QString& why);
    // A person settles the hold: printed = the held tickets came out (their marks are
    // written by the next scan without printing), else they print again. False when
    // nothing was held.
    bool Release(bool printed);
    // Adds to the hold the tickets the printer server still knows that may have printed
    // (found by their jobs' names) and notes that the server was asked. Raises
    // EPrintingStopped when it cannot be written.
    void HoldAlso(const QList<TEntry>& found);
    // The entries not settled yet, oldest first, but for those marked since the journal
    // was opened: they wait for their jobs to complete, which the next opening follows.
    // Those already marked come without their What and Marks (see TEntry::At). Read from
    // the file at each call (a journal a long scan left holds many), so that nothing of
    // them is kept while the journal is open. Raises EPrintingStopped when the file
    // cannot be read.
    QList<TEntry> Unsettled() const;
    // The same entries, a part of at most partSize at a time, each part read from the
    // file as it is reached: what a journal holds at once does not grow with the tickets
    // waiting in it. Created, Sent, Marked and Settle act on the part's entries as on any.
    // Raises EPrintingStopped when the file cannot be read.
    static constexpr qsizetype kPartSize = 1000;
    void ForEachUnsettled(const std::function<void(const QList<TEntry>&)>& visit, qsizetype partSize = kPartSize);
    // The entry with its What and Marks, read back from its opening record when they were
    // left out. Raises EPrintingStopped when the record cannot be read.
    TEntry Whole(const TEntry& e) const;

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
    // The marks are in; the entry stays until the server reports the job completed (a
    // server that loses a job it took has it printed again), in the file only: the next
    // opening reads it back. Not fatal when it cannot be written: the marks are written
    // again, changing nothing.
    void Marked(const QString& id);
    // The job completed with its marks in, or never reached the server.
    void Settle(const QString& id);

    // Every job carries a name that says what its ticket marks, so that the tickets the
    // printer server took can be found there when the journal that named them is lost:
    // "ordivex <scanner> <key> <kind> <bill> [<place> <lines>]", where scanner stands
    // for this computer and journal (JobNamePrefix), key tells the ticket's jobs apart,
    // kind is "A" for a bill, "S" for order lines and "P" for order lines that note
    // their printer; lines are the lines' COUNTERs as "5-7,9". Within the server's limit
    // of 255 bytes: lines that do not fit are left out, their place shown by "+".
    static QString JobNamePrefix(const QString& journalPath);
    // What a job's name says (marks as Begin takes them: "lines" and "order"/"place",
    // or "bill"); false when it is not such a name. whole: every line is in it.
    static bool MarksOfJobName(const QString& name, QJsonObject& marks, bool* whole = nullptr);

    // The file name for a company database: "<name>.Yazdirma.Jnl" beside an embedded
    // database file, else in the given folder.
    static QString PathFor(const QString& databaseFile, const QString& databaseName, const QString& folder);

    // The text every tick shows while the hold stands, with the way to settle it.
    QString HoldText() const;

private:
    // The entries begun in the file from `from` on, before the opening's end, at most
    // limit of them (only: the one of that id, however many), each as the whole file
    // tells it now. Gives where the next part starts (m_loadedSize: none is left); ok is
    // cleared when the file could not be read to its end.
    qint64 readPart(qint64 from, qsizetype limit, const QString& only, QList<TEntry>& part, bool& ok) const;
    // A part of the unsettled entries from `from` on: those begun in the file, with those a
    // release in the file opened among them in the file's order (fromFile: how many of
    // them were begun in the file). Gives where the next part starts.
    qint64 partAt(qint64 from, qsizetype limit, QList<TEntry>& part, qsizetype& fromFile, bool& ok) const;
    // Each part in turn (fromFile as partAt gives it); false when the file could not be read.
    bool eachPart(qsizetype size, const std::function<void(const QList<TEntry>&, qsizetype fromFile)>& visit) const;
    // Every unsettled entry; ok cleared (and those read so far given) when the file
    // could not be read.
    QList<TEntry> unsettled(bool& ok) const;
    // How many entries begun in the file are still unsettled (counted once, then kept).
    qsizetype fileWaiting() const;
    // Where the entry of that id is kept: in memory, in the part being gone through (an
    // entry begun in the file, read back when asked for outside a part), or nowhere.
    enum class TWhere { Nowhere, Memory, File };
    TWhere locate(const QString& id, TEntry*& entry);
    // An entry begun in the file is marked or settled.
    void fileEntryDone(const QString& id);
    // Lets go of a ticket found by locate(), wherever it was held.
    void forget(const QString& id, TWhere where, TEntry* entry);
    // The file was cut or begun again: no entry of the opening is left in it.
    void forgetFileEntries();
    bool append(const QJsonObject& record, bool sync);
    // Fills in What and Marks from the entry's opening record: false when it cannot be read.
    bool readWhole(TEntry& e) const;
    // The entry whole where its record can be read, else as it is (a journal being set aside).
    TEntry wholeOrAsIs(const TEntry& e) const;
    // Reads the file: false when any of it could not be read whole.
    bool load(QString& why);
    // Moves the file that could not be read aside and begins a new journal holding it.
    void setAside(const QString& why);
    void openFile(bool create);
    void startNew();
    void writeHold();
    void cutBack();
    [[noreturn]] void fail(const QString& what) const;

    QString m_path;
    int m_fd = -1;
    qint64 m_size = 0;
    qint64 m_headSize = 0;   // the identity line's length (0: a journal written before it)
    QString m_identity;
    bool m_new = false;
    THold m_hold;
    // Entries held in memory: those begun or released since the opening, and those a
    // release in the file opened (m_releasedAt: where that release stands). The many a
    // long scan leaves waiting in the file are read from it a part at a time instead.
    QList<TEntry> m_entries;
    QHash<QString, qint64> m_releasedAt;
    qsizetype m_marked = 0;   // entries marked since the opening, waiting in the file only
    qint64 m_loadedSize = 0;  // the file's end at the opening: entries begun before it are read from it
    // Entries begun in the file and not settled, once known (-1: not counted yet).
    mutable qsizetype m_fileWaiting = -1;
    // Opening records of an id still open (a second begin of it), left out of the parts.
    mutable QSet<qint64> m_again;
    // Entries of the file marked or settled here whose record could not be written: left
    // out of the parts (the next opening settles them again).
    QSet<QString> m_unwritten;
    QHash<QString, TEntry> m_part;   // the entries of the file's part being gone through
    bool m_inPart = false;
};
