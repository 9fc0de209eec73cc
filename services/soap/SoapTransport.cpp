/*
 * Sends one HTTP request through a fresh libcurl handle and turns the outcome into a SoapHttpReply
 * or a thrown SoapTransportError. SoapHttpPost runs postHere inside RunWithWaitForm, which
 * supplies the cancel flag; while curl_easy_perform runs, onData fills a Sink and onProgress
 * watches an Idle. The callbacks can stop the transfer only through their return value, so onData
 * and the idle check leave a flag behind, and postHere reads the flags afterwards to choose the
 * error. Cookies go into the handle before the transfer and are collected after it, whether it
 * succeeded or not.
 */
#include "SoapTransport.h"

#include "SoapErrors.h"
#include "WaitForms.h"

#include <QElapsedTimer>
#include <QUrl>

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace soap {

namespace {

// Holds the reply body as it grows. overLimit records that the cap ended the transfer, because
// curl itself then reports just a write error.
struct Sink {
    QByteArray data;
    qint64 limit = 0;
    bool overLimit = false;
};

// curl calls this for each piece of the body, so the limit is checked against the running total.
// With a limit of 100 and 90 bytes held, a piece of 10 is appended and a piece of 11 is refused
// whole.
size_t onData(char* ptr, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->data.size() + qint64(n) > sink->limit) {
        sink->overLimit = true;
        return 0;   // aborts the transfer
    }
    sink->data.append(ptr, qsizetype(n));
    return n;
}

// The read time-out (the time since the last byte went out or came in) and the wait
// form's cancel.
struct Idle {
    QElapsedTimer sinceProgress;
    // The totals seen at the last change; a different total counts as progress.
    curl_off_t sent = 0;
    curl_off_t received = 0;
    // 0 or less turns the idle check off, while cancelling still works.
    qint64 limitMs = 0;
    bool expired = false;
    const std::atomic_bool* cancelled = nullptr;
};

// curl calls this also while no data moves, which is how a silent connection gets noticed. With
// limitMs at 5000, a call 5001 ms after the last change ends the transfer and one at exactly 5000
// ms does not.
int onProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent)
{
    auto* idle = static_cast<Idle*>(user);
    if (idle->cancelled && *idle->cancelled)
        return 1;   // aborts the transfer
    if (received != idle->received || sent != idle->sent) {
        idle->received = received;
        idle->sent = sent;
        idle->sinceProgress.restart();
    } else if (idle->limitMs > 0 && idle->sinceProgress.elapsed() > idle->limitMs) {
        idle->expired = true;
        return 1;   // aborts the transfer
    }
    return 0;
}

// curl wants its global set-up done once before handles are used; call_once makes concurrent first
// calls wait for it.
void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

SoapHttpReply postHere(const QString& url, const QByteArray& body, const QList<QPair<QByteArray, QByteArray>>& headers,
                       const SoapHttpOptions& options, const std::atomic_bool& cancelled);

} // namespace

SoapCancelledError::SoapCancelledError()
    : SoapTransportError(QStringLiteral("Kullanıcı İsteği İle İptal Edildi."))
{
}

QString SoapDisplayUrl(const QString& url)
{
    return QUrl(url).toDisplayString(QUrl::RemoveUserInfo);
}

// The lambda fills reply by reference, so it must have finished by the time RunWithWaitForm
// returns.
SoapHttpReply SoapHttpPost(const QString& url, const QByteArray& body, const QList<QPair<QByteArray, QByteArray>>& headers,
                           const SoapHttpOptions& options)
{
    SoapHttpReply reply;
    RunWithWaitForm(SoapDisplayUrl(url), [&](const std::atomic_bool& cancelled) {
        reply = postHere(url, body, headers, options, cancelled);
    });
    return reply;
}

namespace {

SoapHttpReply postHere(const QString& url, const QByteArray& body, const QList<QPair<QByteArray, QByteArray>>& headers,
                       const SoapHttpOptions& options, const std::atomic_bool& cancelled)
{
    const QString shown = SoapDisplayUrl(url);
    const QUrl parsed(url);
    // QUrl lowers the scheme's case while parsing, so HTTP passes like http. An address without a
    // host is refused here, before a handle exists.
    if (!parsed.isValid() || (parsed.scheme() != QLatin1String("http") && parsed.scheme() != QLatin1String("https")) ||
        parsed.host().isEmpty())
        throw SoapTransportError(QStringLiteral("Geçersiz servis adresi \"%1\"").arg(shown));

    globalInit();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl)
        throw SoapTransportError(QStringLiteral("Bağlantı kitaplığı (libcurl) başlatılamadı"));
    curl_slist* list = nullptr;
    for (const auto& h : headers)
        list = curl_slist_append(list, (h.first + ": " + h.second).constData());
    // No "Expect: 100-continue" round trip before the body.
    list = curl_slist_append(list, "Expect:");
    // curl keeps only a pointer to the list, so it must outlive the transfer; the owner also frees
    // it on the throws below.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(list, &curl_slist_free_all);

    Sink sink;
    sink.limit = options.maxReplyBytes;
    // Starts empty so that the error branch can tell whether curl wrote a message.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray urlBytes = parsed.toEncoded();
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // A proxy from the environment never carries a call to this machine itself.
    QByteArray noProxy = qgetenv("no_proxy");
    if (noProxy.isEmpty())
        noProxy = qgetenv("NO_PROXY");
    // CURLOPT_NOPROXY replaces the list curl would read from the environment, so that list is
    // carried over by hand: "intranet" becomes "intranet," followed by the local names.
    noProxy += QByteArray(noProxy.isEmpty() ? "" : ",") + "localhost,127.0.0.1,::1";
    curl_easy_setopt(c, CURLOPT_NOPROXY, noProxy.constData());
    // Without this curl may use a signal to time out name look-ups, which does not suit a program
    // with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(options.connectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(options.totalTimeoutMs));
    // Refuses a reply whose announced length is too large before its body arrives; onData counts
    // the bytes in the other cases.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxReplyBytes));
    Idle idle;
    idle.limitMs = options.readTimeoutMs;
    idle.cancelled = &cancelled;
    idle.sinceProgress.start();
    // The progress callback runs only with this at 0; otherwise neither the cancel nor the read
    // time-out would work.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &idle);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // Changes just the verb; CURLOPT_POST above still makes curl send the body.
    if (options.method != "POST")
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, options.method.constData());
    if (options.cookieJar) {
        curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");
        for (const QByteArray& line : options.cookieJar->split('\n'))
            if (!line.isEmpty())
                curl_easy_setopt(c, CURLOPT_COOKIELIST, line.constData());
    }
    // curl does not copy the body, so it must stay alive through the transfer. The explicit size
    // lets it contain zero bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &onData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);

    const CURLcode rc = curl_easy_perform(c);
    // Done before the result is judged, so the cookies of a failed exchange are kept too. The
    // handle already holds the old ones, hence the jar is replaced and not extended.
    if (options.cookieJar) {
        curl_slist* cookies = nullptr;
        curl_easy_getinfo(c, CURLINFO_COOKIELIST, &cookies);
        options.cookieJar->clear();
        for (curl_slist* item = cookies; item; item = item->next)
            options.cookieJar->append(QByteArray(item->data) + '\n');
        curl_slist_free_all(cookies);
    }
    // The flags are asked before the general error codes, because a transfer stopped by a callback
    // would otherwise be reported as an unreachable address. A cancel wins over the other reasons.
    if (rc != CURLE_OK) {
        if (cancelled)
            throw SoapCancelledError();
        if (sink.overLimit || rc == CURLE_FILESIZE_EXCEEDED)
            throw SoapTransportError(QStringLiteral("%1 yanıtı %2 bayttan büyük olduğu için alınmadı")
                                         .arg(shown)
                                         .arg(options.maxReplyBytes));
        if (idle.expired)
            throw SoapTransportError(QStringLiteral("%1 %2 ms boyunca hiçbir şey göndermedi").arg(shown).arg(options.readTimeoutMs), 0,
                                     true);
        if (rc == CURLE_OPERATION_TIMEDOUT)
            throw SoapTransportError(QStringLiteral("%1 zamanında yanıt vermedi (%2)").arg(shown, QString::fromUtf8(errorBuffer)),
                                     0, true);
        const QString detail = errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl_easy_strerror(rc));
        throw SoapTransportError(QStringLiteral("%1 adresine ulaşılamadı: %2").arg(shown, detail));
    }
    // A status such as 500 also arrives here, since curl counts it as a completed exchange; a SOAP
    // fault sent with it thus reaches the caller.
    SoapHttpReply reply;
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    reply.status = int(status);
    char* type = nullptr;
    curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type);
    // The string belongs to the handle and is null when the server sent no content type; the
    // assignment copies it.
    if (type)
        reply.contentType = type;
    reply.body = std::move(sink.data);
    return reply;
}

} // namespace

} // namespace soap
