#include "CupsSpool.h"

#include <cups/cups.h>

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

TDestinationCache::~TDestinationCache()
{
    if (g_cache == this)
        g_cache = m_outer;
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
    m_jobId = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), jobTitle.constData(), 0, nullptr);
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
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) != IPP_STATUS_OK) {
        noteError();
        return false;
    }
    // A job cancelled while its document was on the way is accepted all the same and
    // never prints: only a job still alive counts as handed over.
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 QByteArray("ipp://localhost/printers/" + name).constData());
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", m_jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    static const char* const wanted[] = {"job-state"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, wanted);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    int state = 0;
    if (response) {
        if (ipp_attribute_t* attr = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
            state = ippGetInteger(attr, 0);
        ippDelete(response);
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
