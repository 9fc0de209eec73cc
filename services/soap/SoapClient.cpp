/*
 * Resolves a port's service address from its settings and runs operations against it. A call finds
 * the operation in the port's table, builds the request from the arguments and the stored headers,
 * posts it and parses the answer into a result and reply headers. Request headers stay in the
 * client between calls, while reply headers are cleared by the next call that gets as far as
 * posting.
 */
#include "SoapClient.h"

#include "Settings.h"

namespace soap {

QString SoapDefaultAddress(const SoapPortInfo& port)
{
    const AddressDesc& a = port.desc->address;
    if (!a.section || !a.key)
        throw SoapTransportError(QStringLiteral("%1 servisinin adres ayarı yok").arg(port.name));
    const QString section = QString::fromUtf8(a.section);
    const QString key = QString::fromUtf8(a.key);
    QString base = ReadSetting(section, key, QString::fromUtf8(a.defaultValue ? a.defaultValue : "")).trimmed();
    if (base.isEmpty())
        throw SoapTransportError(
            QStringLiteral("%1 servisinin adresi tanımlı değil (ayar \"%2\" / \"%3\")").arg(port.name, section, key));
    // Trailing slashes go because the path is appended without a separator: "srv//" with "/a.asmx"
    // gives "srv/a.asmx". The path in the table must therefore bring its own leading slash.
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + QString::fromUtf8(a.path ? a.path : "");
}

// Keeps a pointer to the port, so the port info must outlive the client. The default address is
// read once here; a setting changed later affects new clients only.
SoapClient::SoapClient(const SoapPortInfo& port, const QString& address)
    : m_port(&port), m_address(address.isEmpty() ? SoapDefaultAddress(port) : address)
{
}

SoapClient::SoapClient(const QString& portName, const QString& address)
    : SoapClient(SoapRegistry::instance().requirePort(portName), address)
{
}

void SoapClient::setHeader(SoapObject header)
{
    if (!header.type().isHeader)
        throw std::invalid_argument(
            QStringLiteral("%1 is not a SOAP header class").arg(header.type().className).toStdString());
    // Types are compared by the address of their descriptor, so classes of the same name in two
    // units count as different headers.
    for (SoapObject& h : m_headers)
        if (&h.type() == &header.type()) {
            h = std::move(header);
            return;
        }
    m_headers.push_back(std::move(header));
}

SoapValue SoapClient::call(const QString& operation, const std::vector<SoapValue>& args)
{
    const SoapOpInfo* op = m_port->op(operation);
    if (!op)
        throw std::invalid_argument(
            QStringLiteral("Port %1 has no operation %2").arg(m_port->name, operation).toStdString());
    // These pointers lead into m_headers, which must not grow or shrink until the request is
    // built.
    std::vector<SoapObject*> headers;
    for (SoapObject& h : m_headers)
        headers.push_back(&h);
    const QByteArray request = BuildSoapRequest(*m_port, *op, args, headers);
    const QList<QPair<QByteArray, QByteArray>> httpHeaders = {
        {"Content-Type", "text/xml; charset=utf-8"},
        {"SOAPAction", '"' + m_port->soapAction(*op).toUtf8() + '"'},
    };
    // Cleared before posting, so a failed call does not leave an earlier reply's headers behind.
    m_replyHeaders.clear();
    const SoapHttpReply http = SoapHttpPost(m_address, request, httpHeaders, m_options);
    const bool ok = http.status >= 200 && http.status < 300;
    if (!ok) {
        // A SOAP fault comes with an error status (500); any other error reply is the
        // transport's failure.
        try {
            // Called for its exception: a fault passes through to the caller, while an unreadable
            // body or one that parses normally ends in the transport error below. SoapFault must
            // be caught before its base SoapError, or faults would be swallowed.
            ParseSoapReply(*m_port, *op, http.body);
        } catch (const SoapFault&) {
            throw;
        } catch (const SoapError&) {
        }
        // Each arg() fills the lowest place number left, so the status goes to %2 although %3
        // stands before it in the text.
        throw SoapTransportError(
            QStringLiteral("%1, %3 isteğine HTTP %2 ile yanıt verdi").arg(SoapDisplayUrl(m_address)).arg(http.status).arg(op->name),
            http.status);
    }
    SoapReply reply = ParseSoapReply(*m_port, *op, http.body);
    m_replyHeaders = std::move(reply.headers);
    // The result is a member of a local, which a plain return would copy; hence the explicit move.
    return std::move(reply.result);
}

} // namespace soap
