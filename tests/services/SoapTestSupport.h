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
