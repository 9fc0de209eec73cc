/*
 * Turns each provider operation into a positional argument list for one generic SOAP client and
 * hands the reply back as plain text. The free functions build a new proxy for a single call and
 * drop it afterwards, so they keep no proxy between sends and queries. Nothing is caught here: an
 * error from the client reaches the caller.
 */
#include "Service1Soap.h"

using namespace soap;

TService1Soap::TService1Soap(const QString& address) : m_client(QStringLiteral("Service1Soap"), address) {}

QString TService1Soap::sendSingleSMS(const QString& username, const QString& password, const QString& numbers,
                                     const QString& message, const QString& origin, const QString& sd,
                                     const QString& ed)
{
    // The values carry no names, so their order in this list is all that tells them apart.
    return m_client.call(QStringLiteral("sendSingleSMS"), {username, password, numbers, message, origin, sd, ed}).text();
}

QString TService1Soap::getSmsDetailFromID(const QString& username, const QString& password, const QString& msgid)
{
    return m_client.call(QStringLiteral("getSmsDetailFromID"), {username, password, msgid}).text();
}

std::unique_ptr<TService1Soap> GetService1Soap(const QString& address)
{
    return std::make_unique<TService1Soap>(address);
}

QString TtMesajMessageId(const QString& reply)
{
    // The test is case-sensitive. A null or empty reply passes it and still yields an empty id,
    // while "*OK*123" yields "123".
    if (reply.left(3) == QLatin1String("WP:"))
        return QString();
    QString id = reply;
    id.remove(QLatin1String("*OK*"));
    return id;
}

QString TtMesajSendSms(const QString& username, const QString& password, const QString& numbers,
                       const QString& message, const QString& origin)
{
    const QString reply = GetService1Soap()->sendSingleSMS(username, password, numbers, message, origin,
                                                           QStringLiteral("0"), QStringLiteral("0"));
    return TtMesajMessageId(reply);
}

QString TtMesajDeliveryState(const QString& username, const QString& password, const QString& msgid)
{
    return GetService1Soap()->getSmsDetailFromID(username, password, msgid);
}
