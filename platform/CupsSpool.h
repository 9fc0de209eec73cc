#pragma once
// Our layer over libcups: the printer list with its default, and raw jobs. A raw job
// hands the bytes to the queue untouched (CUPS would otherwise type a text file as
// text/plain and run it through its text filters, which re-encode and paginate).
// Every call goes to the server of CUPS_HTTP_DEFAULT (CUPS_SERVER / client.conf).
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class TCupsRawJob;

namespace CupsSpool {

struct TDestination {
    QString Name;       // queue name (with "/instance" for an lpoptions instance)
    QString Info;       // the queue's printer-info text
    bool IsDefault = false;
};

// The destinations the server and lpoptions give, in their order. Empty when the
// server cannot be reached.
QList<TDestination> Destinations();
QStringList DestinationNames();
// The default destination's name (server default, lpoptions and LPDEST/PRINTER
// honoured); empty when there is none.
QString DefaultDestination();

// A job to ask the server about: its name (as given at Start) and, when known, its number.
struct TJobKey {
    QString Name;
    int Id = 0;
};
// Which of the jobs (by name) the server has taken: a job waiting, held, printing or
// printed with its document. A job cancelled or aborted was not taken; nor was one
// created whose document never arrived (its sender stopped): such a job is cancelled
// here, so that it can never print later. A job the server does not know was not taken
// (this relies on the server's job history, which CUPS keeps for its last 500 jobs by
// default). False, with error set, when the server cannot be asked.
bool TakenJobs(const QList<TJobKey>& jobs, QSet<QString>& taken, QString* error = nullptr);
// What became of jobs the server took: still waiting, held or printing; completed;
// cancelled (by a person); lost (aborted, or no longer known: a server that stopped
// before it had written the job down forgets it). False, with error set, when the
// server cannot be asked.
enum class TJobFate { Pending, Completed, Cancelled, Lost };
bool JobFates(const QList<TJobKey>& jobs, QHash<QString, TJobFate>& fates, QString* error = nullptr);
// How many jobs one request for the server's list of jobs brings at most when many jobs
// are followed (2,000 unless set; tests make it small to go through many pages).
void SetJobListPage(int jobs);
// The numbers of jobs known by their names only (a route that learns no number while it
// sends), as the server still knows them; a name it does not know is left out. False,
// with error set, when the server cannot be asked.
bool JobNumbers(const QStringList& names, QHash<QString, int>& ids, QString* error = nullptr);
// A job the server still knows, found by the beginning of its name.
struct TKnownJob {
    int Id = 0;
    QString Name;
    QString Queue;
    bool Taken = false;   // as TakenJobs says: waiting, held or printing with its document, or printed
};
// Every job the server still knows (finished ones too, as far as its job history goes)
// whose name begins with prefix. A job made and never given its document is cancelled
// here, as TakenJobs does. False, with error set, when the server cannot be asked.
bool JobsNamed(const QString& prefix, QList<TKnownJob>& jobs, QString* error = nullptr);
// While one lives, the destination list is asked of the server once and kept: a scan
// prints ticket after ticket to the same queues, and each would otherwise fetch the
// list again (twice, for the names and the default) and look its queue up once more.
// What a job is made with (the queue and what the server says it takes) is kept too, per
// queue, so that making a job is one request instead of three. Scopes nest; the
// outermost one owns the list.
class TDestinationCache {
public:
    TDestinationCache();
    ~TDestinationCache();
    TDestinationCache(const TDestinationCache&) = delete;
    TDestinationCache& operator=(const TDestinationCache&) = delete;

private:
    friend QList<TDestination> Destinations();
    friend class ::TCupsRawJob;
    static TDestinationCache* Current();
    struct TQueue;
    // The kept queue of that name, asked of the server on first use; nullptr when the
    // server does not know it (asked again next time).
    TQueue* queue(const QString& name);

    TDestinationCache* m_outer;
    bool m_filled = false;
    QList<TDestination> m_list;
    QList<TQueue*> m_queues;
};

} // namespace CupsSpool

// One raw job to a named destination, in the steps of a spooler: open the printer,
// start the document, write, finish (or abort). A job started and not finished is
// cancelled when the object goes away.
class TCupsRawJob {
public:
    TCupsRawJob();
    ~TCupsRawJob();
    TCupsRawJob(const TCupsRawJob&) = delete;
    TCupsRawJob& operator=(const TCupsRawJob&) = delete;

    // Finds the destination. An empty name is no printer (libcups would take the default).
    bool Open(const QString& printerName);
    // Creates the job under the title and starts its one document in the raw format.
    bool Start(const QString& title);
    // Sends a piece of the document.
    bool Write(const char* data, qsizetype size);
    bool Write(const QByteArray& data) { return Write(data.constData(), data.size()); }
    // Ends the document; true when the server accepted the whole job.
    bool Finish();
    // Ends the request and cancels the job.
    void Abort();

    QString DestinationName() const { return m_destName; }
    int JobId() const { return m_jobId; }
    // libcups' text for the last failure, for logs.
    QString ErrorText() const { return m_error; }

private:
    void noteError();

    QString m_destName;
    int m_jobId = 0;
    bool m_documentOpen = false;
    bool m_finished = false;
    QString m_error;
};
