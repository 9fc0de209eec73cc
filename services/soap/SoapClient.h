#pragma once
// A client of one registered port: builds the request envelope of an operation, posts
// it with the operation's SOAPAction and reads the reply into generic values. One
// client per user action; no retry and no cache.
#include "SoapErrors.h"
#include "SoapTransport.h"
#include "SoapXml.h"

namespace soap {

// The port's default service address: the server address kept in the port's setting
// followed by the service's path. Throws SoapTransportError when the setting is empty.
QString SoapDefaultAddress(const SoapPortInfo& port);

class SoapClient {
public:
    // A client of the port at the address; an empty address means the port's default.
    explicit SoapClient(const SoapPortInfo& port, const QString& address = QString());
    explicit SoapClient(const QString& portName, const QString& address = QString());

    const SoapPortInfo& port() const { return *m_port; }
    const QString& address() const { return m_address; }
    SoapHttpOptions& options() { return m_options; }

    // A header sent with every later call (an object of a header class); a header of
    // the same class replaces the one set before.
    void setHeader(SoapObject header);

    // Calls the operation with its arguments in parameter order and returns its result
    // (null for an operation without one, or when the reply left it out). Throws
    // SoapTransportError, SoapFault or SoapReplyError; std::invalid_argument for
    // arguments that do not fit the operation.
    SoapValue call(const QString& operation, const std::vector<SoapValue>& args);

    // The port's headers that came with the last reply.
    const std::vector<SoapObject>& replyHeaders() const { return m_replyHeaders; }

private:
    const SoapPortInfo* m_port;
    QString m_address;
    SoapHttpOptions m_options;
    std::vector<SoapObject> m_headers;
    std::vector<SoapObject> m_replyHeaders;
};

} // namespace soap
