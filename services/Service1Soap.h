#pragma once
// The SMS provider's port `Service1Soap` (the "ttmesaj" service): the typed calls this
// program makes. Every other operation of the port is registered as data only.
// Failures rise as soap::SoapError (transport, fault, reply).
#include "SoapClient.h"

#include <QString>

#include <memory>

class TService1Soap {
public:
    // A proxy at the address; empty: the default service address (setting
    // "CRMSMS"/"ttmesaj Servis Adresi" followed by "/service1.asmx").
    explicit TService1Soap(const QString& address = QString());

    // The reply text of the provider (null when the reply left it out).
    QString sendSingleSMS(const QString& username, const QString& password, const QString& numbers,
                          const QString& message, const QString& origin, const QString& sd, const QString& ed);
    QString getSmsDetailFromID(const QString& username, const QString& password, const QString& msgid);

    soap::SoapClient& client() { return m_client; }

private:
    soap::SoapClient m_client;
};

// The client factory: a new proxy at the address, or at the default address when empty.
std::unique_ptr<TService1Soap> GetService1Soap(const QString& address = QString());

// The message id in a reply of sendSingleSMS: empty for a refused message (the reply
// starts with "WP:"), else the reply with every "*OK*" removed.
QString TtMesajMessageId(const QString& reply);

// Sends one SMS through the provider at its default address (start and end "0") and
// gives the message id by TtMesajMessageId.
QString TtMesajSendSms(const QString& username, const QString& password, const QString& numbers,
                       const QString& message, const QString& origin);
// The delivery state of a message id as the provider tells it.
QString TtMesajDeliveryState(const QString& username, const QString& password, const QString& msgid);
