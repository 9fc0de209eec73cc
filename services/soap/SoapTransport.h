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
    qint64 maxReplyBytes = 32 * 1024 * 1024;
};

struct SoapHttpReply {
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

// Posts the body. Throws SoapTransportError when no HTTP reply came (no connection,
// time-out, TLS failure, reply over the limit); any HTTP status is returned.
SoapHttpReply SoapHttpPost(const QString& url, const QByteArray& body, const QList<QPair<QByteArray, QByteArray>>& headers,
                           const SoapHttpOptions& options);

// The address as it may be shown: without user name and password.
QString SoapDisplayUrl(const QString& url);

} // namespace soap
