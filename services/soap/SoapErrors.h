#pragma once
// The failures of a SOAP call. Their texts never carry a credential element's value.
#include "SoapValue.h"

#include <stdexcept>

namespace soap {

class SoapError : public std::runtime_error {
public:
    explicit SoapError(const QString& message);
};

// The service could not be reached, did not answer in time, answered with an HTTP
// error that is not a SOAP fault, or sent more than the reply limit.
class SoapTransportError : public SoapError {
public:
    SoapTransportError(const QString& message, int httpStatus = 0, bool timedOut = false);
    int httpStatus() const { return m_httpStatus; }
    bool timedOut() const { return m_timedOut; }

private:
    int m_httpStatus;
    bool m_timedOut;
};

// The person cancelled the exchange on the wait form ("İptal"): the transfer was aborted.
class SoapCancelledError : public SoapTransportError {
public:
    SoapCancelledError();
};

// The reply is not a SOAP envelope we accept (not XML, a document type declaration,
// an entity, a value that does not parse, no body).
class SoapReplyError : public SoapError {
public:
    using SoapError::SoapError;
};

// The service answered with a SOAP fault. When the detail holds an element of a fault
// class that the port registered, detail() is that object.
class SoapFault : public SoapError {
public:
    SoapFault(const QString& code, const QString& faultString, const QString& actor, const QByteArray& detailXml,
              SoapValue detail);
    const QString& faultCode() const { return m_code; }
    const QString& faultString() const { return m_string; }
    const QString& faultActor() const { return m_actor; }
    // The detail element's content as XML, credentials masked.
    const QByteArray& detailXml() const { return m_detailXml; }
    const SoapValue& detail() const { return m_detail; }

private:
    QString m_code;
    QString m_string;
    QString m_actor;
    QByteArray m_detailXml;
    SoapValue m_detail;
};

// The names of the elements whose content is a credential. Their text is replaced by
// "*****" wherever a message or a reply may reach a log or a person.
const QStringList& CredentialElementNames();
QString MaskCredentials(const QString& text);

} // namespace soap
