#pragma once
// The HTTP side of the SOAP layer: one POST over libcurl. Certificates are verified,
// only http and https are spoken, redirects are not followed, the connect and the
// whole exchange have finite time-outs and the reply is capped in size. A proxy comes
// from the environment as for every libcurl client, except for this machine's own
// addresses.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace soap {

struct SoapHttpOptions {
    int connectTimeoutMs = 15000;
    int totalTimeoutMs = 60000;
    // When above 0: the exchange also ends when nothing was sent or received for this long.
    int readTimeoutMs = 0;
    qint64 maxReplyBytes = 32 * 1024 * 1024;
    // The request's method; the body goes with any of them (some gateways read a GET's body).
    QByteArray method = "POST";
    // When set, cookies are on: the jar's lines (libcurl's cookie-file lines) go with the
    // request and the jar holds the cookies the exchange left (kept across calls).
    QByteArray* cookieJar = nullptr;
};

struct SoapHttpReply {
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

// Sends the body with the options' method (POST by default). Throws SoapTransportError when no HTTP reply came (no connection,
// time-out, TLS failure, reply over the limit); any HTTP status is returned.
SoapHttpReply SoapHttpPost(const QString& url, const QByteArray& body, const QList<QPair<QByteArray, QByteArray>>& headers,
                           const SoapHttpOptions& options);

// The address as it may be shown: without user name and password.
QString SoapDisplayUrl(const QString& url);

} // namespace soap
