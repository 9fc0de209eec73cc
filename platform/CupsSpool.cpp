#include "CupsSpool.h"

#include <cups/cups.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace CupsSpool {

namespace {
TDestinationCache* g_cache = nullptr;

QList<TDestination> fetchDestinations();
} // namespace

TDestinationCache::TDestinationCache()
    : m_outer(g_cache)
{
    if (!m_outer)
        g_cache = this;
}

struct TDestinationCache::TQueue {
    QString Name;
    cups_dest_t* Dest = nullptr;
    cups_dinfo_t* Info = nullptr;
};

TDestinationCache::~TDestinationCache()
{
    if (g_cache == this)
        g_cache = m_outer;
    for (TQueue* q : m_queues) {
        cupsFreeDestInfo(q->Info);
        cupsFreeDests(1, q->Dest);
        delete q;
    }
}

TDestinationCache::TQueue* TDestinationCache::queue(const QString& name)
{
    for (TQueue* q : m_queues)
        if (q->Name == name)
            return q;
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.toUtf8().constData(), nullptr);
    if (!dest)
        return nullptr;
    cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    if (!info) {
        cupsFreeDests(1, dest);
        return nullptr;
    }
    m_queues.append(new TQueue{name, dest, info});
    return m_queues.last();
}

TDestinationCache* TDestinationCache::Current()
{
    return g_cache;
}

QList<TDestination> Destinations()
{
    TDestinationCache* cache = TDestinationCache::Current();
    if (!cache)
        return fetchDestinations();
    if (!cache->m_filled) {
        cache->m_list = fetchDestinations();
        // An unreachable server is asked again: it may be back for the next ticket.
        cache->m_filled = !cache->m_list.isEmpty();
    }
    return cache->m_list;
}

namespace {
QList<TDestination> fetchDestinations()
{
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests(&dests);
    QList<TDestination> result;
    result.reserve(count);
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& d = dests[i];
        TDestination dest;
        dest.Name = QString::fromUtf8(d.name);
        if (d.instance && *d.instance)
            dest.Name += QLatin1Char('/') + QString::fromUtf8(d.instance);
        if (const char* info = cupsGetOption("printer-info", d.num_options, d.options))
            dest.Info = QString::fromUtf8(info);
        dest.IsDefault = d.is_default != 0;
        result.append(dest);
    }
    cupsFreeDests(count, dests);
    return result;
}
} // namespace

QStringList DestinationNames()
{
    QStringList names;
    for (const TDestination& d : Destinations())
        names.append(d.Name);
    return names;
}

QString DefaultDestination()
{
    for (const TDestination& d : Destinations())
        if (d.IsDefault)
            return d.Name;
    return QString();
}

namespace {

int jobListPage = 2000;

struct TJobSeen {
    int Id = 0;
    QString Name;
    int State = 0;
    int Documents = 0;
    QByteArray Printer;   // the queue, from job-printer-uri
};

// Each job of a response in turn, from its group of attributes: a list of all the
// server's jobs is gone through without being held a second time.
template <typename Visit>
void forEachJob(ipp_t* response, Visit visit)
{
    TJobSeen job;
    auto keep = [&] {
        if (job.Id > 0)
            visit(job);
        job = TJobSeen();
    };
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        const char* name = ippGetName(a);
        if (!name) {   // between two jobs
            keep();
            continue;
        }
        if (std::strcmp(name, "job-id") == 0)
            job.Id = ippGetInteger(a, 0);
        else if (std::strcmp(name, "job-name") == 0)
            job.Name = QString::fromUtf8(ippGetString(a, 0, nullptr));
        else if (std::strcmp(name, "job-state") == 0)
            job.State = ippGetInteger(a, 0);
        else if (std::strcmp(name, "number-of-documents") == 0)
            job.Documents = ippGetInteger(a, 0);
        else if (std::strcmp(name, "job-printer-uri") == 0) {
            const QByteArray uri(ippGetString(a, 0, nullptr));
            job.Printer = uri.mid(uri.lastIndexOf('/') + 1);
        }
    }
    keep();
}

// The jobs of a response.
QList<TJobSeen> jobsOf(ipp_t* response)
{
    QList<TJobSeen> jobs;
    forEachJob(response, [&](const TJobSeen& j) { jobs.append(j); });
    return jobs;
}

ipp_t* jobsRequest(ipp_op_t op)
{
    ipp_t* request = ippNewRequest(op);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    static const char* const wanted[] = {"job-id", "job-name", "job-state", "number-of-documents", "job-printer-uri"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 5, nullptr, wanted);
    return request;
}

} // namespace

namespace {

// A connection of its own for asking about jobs: the default one may be left mid-request
// by a job that broke off. Null, with error set, when the server cannot be reached.
http_t* jobsConnection(QString* error)
{
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
    if (!http && error)
        *error = QString::fromUtf8(cupsLastErrorString());
    return http;
}

// Every job the server still knows, on all its queues, finished ones too (or only those
// not finished yet); from and limit > 0: a page of them, from that job's number on.
// Null, with error set, when it did not answer.
ipp_t* allJobs(http_t* http, QString* error, const char* which = "all", int from = 0, int limit = 0)
{
    ipp_t* request = jobsRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, which);
    if (from > 0 && limit > 0) {
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "first-job-id", from);
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "limit", limit);
    }
    ipp_t* response = cupsDoRequest(http, request, "/");
    if (response && cupsLastError() <= IPP_STATUS_OK_CONFLICTING)
        return response;
    if (error)
        *error = QString::fromUtf8(cupsLastErrorString());
    if (response)
        ippDelete(response);
    return nullptr;
}

// A finished job whose details the server put away may be listed without its name:
// asked for on its own, it is read back.
void completeName(http_t* http, TJobSeen& j)
{
    if (!j.Name.isEmpty())
        return;
    ipp_t* request = jobsRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", j.Id);
    if (ipp_t* response = cupsDoRequest(http, request, "/")) {
        for (const TJobSeen& full : jobsOf(response))
            if (full.Id == j.Id)
                j = full;
        ippDelete(response);
    }
}

// The server's jobs among the keys, each with the name it was asked for. A job known by
// its number is asked for; one known by its name only is looked for among the server's
// jobs (a name can be hidden from the list once the job is done, which is why the number
// is kept as soon as there is one). False, with error set, when the server did not answer.
bool findJobs(http_t* http, const QList<TJobKey>& keys, QList<QPair<QString, TJobSeen>>& found, QString* error,
              bool listFirst = false)
{
    auto failed = [&](ipp_t* response) {
        if (error)
            *error = QString::fromUtf8(cupsLastErrorString());
        if (response)
            ippDelete(response);
        return false;
    };
    // Many jobs known by their numbers (a scan following every ticket of the last one)
    // are read from one list of the server's jobs rather than asked for one by one; a job
    // the list does not show whole is asked for on its own.
    QSet<int> listed;
    if (listFirst && keys.size() > 8) {
        QHash<int, const TJobKey*> byId;
        for (const TJobKey& k : keys)
            if (k.Id > 0)
                byId.insert(k.Id, &k);
        auto take = [&](TJobSeen j) {
            const TJobKey* k = byId.value(j.Id);
            if (!k || j.State <= 0 || (!j.Name.isEmpty() && j.Name != k->Name) || listed.contains(j.Id))
                return;
            j.Name = k->Name;   // the key's own text, shared rather than held twice
            found.append({k->Name, j});
            listed.insert(j.Id);
        };
        // A page at a time from the lowest number asked for, so that a server that keeps
        // many jobs is never held whole; a server that does not page by number is read
        // in one list.
        int lowest = INT_MAX, highest = 0;
        for (auto it = byId.cbegin(); it != byId.cend(); ++it) {
            lowest = std::min(lowest, it.key());
            highest = std::max(highest, it.key());
        }
        const int kPage = jobListPage;
        bool paged = !byId.isEmpty();
        for (int from = lowest; paged && from <= highest;) {
            ipp_t* response = allJobs(http, nullptr, "all", from, kPage);
            if (!response) {
                paged = false;
                break;
            }
            int count = 0, last = from - 1;
            forEachJob(response, [&](const TJobSeen& j) {
                ++count;
                if (j.Id < from)
                    paged = false;   // the first number was not heeded
                last = std::max(last, j.Id);
            });
            if (paged)
                forEachJob(response, take);
            ippDelete(response);
            if (count == 0)
                break;   // nothing from that number on (a short page is not taken for the end)
            from = last + 1;
        }
        if (!paged) {
            ipp_t* response = allJobs(http, error);
            if (!response)
                return false;
            forEachJob(response, take);
            ippDelete(response);
        }
    }
    QSet<QString> byName;
    for (const TJobKey& k : keys) {
        if (k.Id <= 0) {
            byName.insert(k.Name);
            continue;
        }
        if (listed.contains(k.Id))
            continue;
        ipp_t* request = jobsRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", k.Id);
        ipp_t* response = cupsDoRequest(http, request, "/");
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
            if (response)
                ippDelete(response);
            continue;   // no such job: never taken, lost, or forgotten long after it printed
        }
        if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING)
            return failed(response);
        for (const TJobSeen& j : jobsOf(response))
            // A server that lost its jobs numbers again from 1: a number under another
            // name is another job.
            if (j.Id == k.Id && (j.Name.isEmpty() || j.Name == k.Name))
                found.append({k.Name, j});
        ippDelete(response);
    }
    if (!byName.isEmpty()) {
        ipp_t* response = allJobs(http, error);
        if (!response)
            return false;
        for (TJobSeen j : jobsOf(response)) {
            completeName(http, j);
            if (byName.contains(j.Name))
                found.append({j.Name, j});
        }
        ippDelete(response);
    }
    return true;
}

// Whether the server took the job: waiting, held or printing with its document, or
// printed; cancelled or aborted was not. A job created whose document never came is
// cancelled, since nobody sends it any more; ok is cleared (error set) when that fails.
bool wasTaken(http_t* http, const TJobSeen& j, bool& ok, QString* error)
{
    if (j.State == IPP_JSTATE_CANCELED || j.State == IPP_JSTATE_ABORTED)
        return false;
    if (j.State == IPP_JSTATE_COMPLETED || j.State == IPP_JSTATE_PROCESSING || j.Documents > 0)
        return true;
    const ipp_status_t status = cupsCancelJob2(http, j.Printer.constData(), j.Id, 0);
    if (status != IPP_STATUS_OK && status != IPP_STATUS_ERROR_NOT_POSSIBLE) {
        if (error)
            *error = QString::fromUtf8(cupsLastErrorString());
        ok = false;
    }
    return false;
}

// Connects and finds the keys' jobs: the connection to close, or null with error set.
http_t* connectAndFind(const QList<TJobKey>& keys, QList<QPair<QString, TJobSeen>>& found, QString* error,
                       bool listFirst = false)
{
    http_t* http = jobsConnection(error);
    if (http && !findJobs(http, keys, found, error, listFirst)) {
        httpClose(http);
        return nullptr;
    }
    return http;
}

} // namespace

bool TakenJobs(const QList<TJobKey>& keys, QSet<QString>& taken, QString* error)
{
    taken.clear();
    if (keys.isEmpty())
        return true;
    QList<QPair<QString, TJobSeen>> found;
    http_t* http = connectAndFind(keys, found, error);
    if (!http)
        return false;
    bool ok = true;
    for (const auto& [name, j] : found)
        if (wasTaken(http, j, ok, error))
            taken.insert(name);
    httpClose(http);
    return ok;
}

bool JobNumbers(const QStringList& names, QHash<QString, int>& ids, QString* error)
{
    ids.clear();
    if (names.isEmpty())
        return true;
    http_t* http = jobsConnection(error);
    if (!http)
        return false;
    // A job just sent is mostly still waiting or printing: those are listed first, and
    // only a name not among them is looked for in the whole history (finished jobs).
    const QSet<QString> wanted(names.cbegin(), names.cend());
    ipp_t* response = allJobs(http, error, "not-completed");
    if (!response) {
        httpClose(http);
        return false;
    }
    // Should a name have been used twice, the latest job is the one just sent.
    for (const TJobSeen& j : jobsOf(response))
        if (wanted.contains(j.Name))
            ids[j.Name] = std::max(ids.value(j.Name), j.Id);
    ippDelete(response);
    QList<TJobKey> rest;
    for (const QString& n : names)
        if (!ids.contains(n))
            rest.append({n, 0});
    QList<QPair<QString, TJobSeen>> found;
    const bool ok = rest.isEmpty() || findJobs(http, rest, found, error);
    for (const auto& [name, j] : found)
        ids[name] = std::max(ids.value(name), j.Id);
    httpClose(http);
    return ok;
}

bool JobsNamed(const QString& prefix, QList<TKnownJob>& jobs, QString* error)
{
    jobs.clear();
    http_t* http = jobsConnection(error);
    if (!http)
        return false;
    ipp_t* response = allJobs(http, error);
    if (!response) {
        httpClose(http);
        return false;
    }
    bool ok = true;
    for (TJobSeen j : jobsOf(response)) {
        completeName(http, j);
        if (j.Name.startsWith(prefix))
            jobs.append({j.Id, j.Name, QString::fromUtf8(j.Printer), wasTaken(http, j, ok, error)});
    }
    ippDelete(response);
    httpClose(http);
    return ok;
}

void SetJobListPage(int jobs)
{
    jobListPage = std::max(1, jobs);
}

bool JobFates(const QList<TJobKey>& keys, QHash<QString, TJobFate>& fates, QString* error)
{
    fates.clear();
    if (keys.isEmpty())
        return true;
    QList<QPair<QString, TJobSeen>> found;
    http_t* http = connectAndFind(keys, found, error, true);
    if (!http)
        return false;
    httpClose(http);
    for (const TJobKey& k : keys)
        fates.insert(k.Name, TJobFate::Lost);
    for (const auto& [name, j] : found)
        fates.insert(name, j.State == IPP_JSTATE_COMPLETED ? TJobFate::Completed
                           : j.State == IPP_JSTATE_CANCELED ? TJobFate::Cancelled
                           : j.State == IPP_JSTATE_ABORTED  ? TJobFate::Lost
                                                            : TJobFate::Pending);
    return true;
}

} // namespace CupsSpool

TCupsRawJob::TCupsRawJob() = default;

TCupsRawJob::~TCupsRawJob()
{
    if (m_jobId > 0 && !m_finished)
        Abort();
}

void TCupsRawJob::noteError()
{
    m_error = QString::fromUtf8(cupsLastErrorString());
}

bool TCupsRawJob::Open(const QString& printerName)
{
    m_destName.clear();
    if (printerName.trimmed().isEmpty()) {
        m_error = QStringLiteral("No printer name");
        return false;
    }
    if (CupsSpool::TDestinationCache::Current()) {
        // A queue on the kept list was there when the scan began; a queue removed since
        // fails when its job is created.
        for (const CupsSpool::TDestination& d : CupsSpool::Destinations())
            if (d.Name == printerName) {
                m_destName = printerName.section(QLatin1Char('/'), 0, 0);
                return true;
            }
    }
    QByteArray name = printerName.toUtf8();
    QByteArray instance;
    const int slash = name.indexOf('/');
    if (slash >= 0) {
        instance = name.mid(slash + 1);
        name.truncate(slash);
    }
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(),
                                         instance.isEmpty() ? nullptr : instance.constData());
    if (!dest) {
        noteError();
        return false;
    }
    m_destName = QString::fromUtf8(dest->name);
    cupsFreeDests(1, dest);
    return true;
}

bool TCupsRawJob::Start(const QString& title)
{
    if (m_destName.isEmpty())
        return false;
    const QByteArray name = m_destName.toUtf8();
    const QByteArray jobTitle = title.toUtf8();
    CupsSpool::TDestinationCache* cache = CupsSpool::TDestinationCache::Current();
    if (CupsSpool::TDestinationCache::TQueue* q = cache ? cache->queue(m_destName) : nullptr) {
        if (cupsCreateDestJob(CUPS_HTTP_DEFAULT, q->Dest, q->Info, &m_jobId, jobTitle.constData(), 0, nullptr)
            > IPP_STATUS_OK_CONFLICTING)
            m_jobId = 0;
    } else {
        m_jobId = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), jobTitle.constData(), 0, nullptr);
    }
    if (m_jobId <= 0) {
        m_jobId = 0;
        noteError();
        return false;
    }
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), m_jobId, jobTitle.constData(), CUPS_FORMAT_RAW, 1)
        != HTTP_STATUS_CONTINUE) {
        noteError();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), m_jobId, 0);
        m_finished = true;
        return false;
    }
    m_documentOpen = true;
    return true;
}

bool TCupsRawJob::Write(const char* data, qsizetype size)
{
    if (!m_documentOpen)
        return false;
    if (size <= 0)
        return true;
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, data, static_cast<size_t>(size)) != HTTP_STATUS_CONTINUE) {
        noteError();
        return false;
    }
    return true;
}

bool TCupsRawJob::Finish()
{
    if (!m_documentOpen)
        return false;
    m_documentOpen = false;
    m_finished = true;
    const QByteArray name = m_destName.toUtf8();
    // The server's answer to the document carries the job's state: a job cancelled while
    // its document was on the way is accepted all the same and never prints, so only a
    // job still alive counts as handed over. (cupsFinishDocument would throw the answer
    // away and leave a question of its own to the server for every ticket.)
    ipp_t* response = cupsGetResponse(CUPS_HTTP_DEFAULT, QByteArray("/printers/" + name).constData());
    int state = 0;
    if (response) {
        if (ipp_attribute_t* attr = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
            state = ippGetInteger(attr, 0);
        ippDelete(response);
    }
    if (cupsLastError() != IPP_STATUS_OK) {
        noteError();
        return false;
    }
    if (state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED) {
        m_error = QStringLiteral("The job was cancelled before it was complete");
        return false;
    }
    return true;
}

void TCupsRawJob::Abort()
{
    const QByteArray name = m_destName.toUtf8();
    if (m_jobId > 0) {
        // The default connection is busy with the open document request: the cancel
        // goes on a connection of its own, before the request ends, so that the
        // scheduler never gets a complete job to print.
        http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
        if (http) {
            cupsCancelJob2(http, name.constData(), m_jobId, 0);
            httpClose(http);
        }
    }
    if (m_documentOpen) {
        m_documentOpen = false;
        cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
    }
    if (m_jobId > 0)
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), m_jobId, 0);
    m_finished = true;
}
