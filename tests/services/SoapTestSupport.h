#pragma once
// Replies of a SOAP service for the tests of the SOAP clients.
#include <QByteArray>

inline QByteArray SoapReplyEnvelope(const QByteArray& bodyContent)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
           "<soap:Body>" +
           bodyContent + "</soap:Body></soap:Envelope>";
}

inline QByteArray SoapFaultEnvelope(const QByteArray& code, const QByteArray& text, const QByteArray& detail = {})
{
    return SoapReplyEnvelope("<soap:Fault><faultcode>" + code + "</faultcode><faultstring>" + text +
                             "</faultstring>" + (detail.isEmpty() ? QByteArray() : "<detail>" + detail + "</detail>") +
                             "</soap:Fault>");
}

#include "SoapRegistry.h"

#include <string>

// The content of a request envelope's body.
inline std::string SoapBodyOf(const QByteArray& envelope)
{
    const qsizetype from = envelope.indexOf("<soap:Body>");
    const qsizetype to = envelope.indexOf("</soap:Body>");
    if (from < 0 || to < 0)
        return envelope.toStdString();
    return envelope.mid(from + 11, to - from - 11).toStdString();
}

// How many types of the unit carry the serialization option.
inline int CountTypesWithOption(const soap::SoapUnitInfo& unit, unsigned option)
{
    int n = 0;
    for (const soap::SoapTypeInfo& t : unit.types)
        n += (t.desc->serializeOptions & option) != 0;
    return n;
}

// How many parameters the port's operations take in all.
inline int CountParameters(const soap::SoapPortInfo& port)
{
    int n = 0;
    for (const soap::SoapOpInfo& o : port.ops)
        n += int(o.params.size());
    return n;
}
