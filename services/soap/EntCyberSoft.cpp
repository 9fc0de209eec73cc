// The CyberSoft integrator's WS-Security header ("WSSecHeaderMdlIsl", unit "EntCyberSoft"):
// a UsernameToken with the user name and the password as text, whose element the class
// writes itself. Its fields UserName and PassWord are never written as members.
#include "SoapXml.h"
#include "WsSecurity.h"

#include <QUuid>

namespace soap {

namespace {

// The token's wsu:Id: "SecurityToken-" and a fresh upper-case braced GUID.
QString securityTokenId()
{
    return QStringLiteral("SecurityToken-") + QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

const QString kPasswordText = QStringLiteral(
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordText");

// The service expects both prefixes on the envelope.
void declareOnEnvelope(SoapXmlWriter& out)
{
    out.prefixFor(QString::fromUtf8(kWsseNs));
    out.prefixFor(QString::fromUtf8(kWsuNs));
}

// <wsse:Security><wsse:UsernameToken xmlns:wsu=".." wsu:Id="SecurityToken-{GUID}">
// <wsse:Username>..</wsse:Username><wsse:Password Type="..#PasswordText">..</wsse:Password>
// </wsse:UsernameToken></wsse:Security>: no nonce, no creation time, no mustUnderstand.
void writeHeader(SoapXmlWriter& out, SoapObject& header, const QString&, const QString&, const QString&)
{
    const QString wsse = QString::fromUtf8(kWsseNs);
    const QString wsu = QString::fromUtf8(kWsuNs);
    const QString prefix = QStringLiteral("wsse");
    out.startAs(wsse, QStringLiteral("Security"), prefix);
    out.startAs(wsse, QStringLiteral("UsernameToken"), prefix);
    // The token declares wsu again, whatever the envelope declared.
    out.declare(QStringLiteral("wsu"), wsu);
    out.attributeAs(wsu, QStringLiteral("Id"), QStringLiteral("wsu"), securityTokenId());
    out.startAs(wsse, QStringLiteral("Username"), prefix);
    out.text(header.text(QStringLiteral("UserName")));
    out.end();
    out.startAs(wsse, QStringLiteral("Password"), prefix);
    out.attribute(QString(), QStringLiteral("Type"), kPasswordText);
    out.text(header.text(QStringLiteral("PassWord")));
    out.end();
    out.end();
    out.end();
}

const SoapHooks kHooks{nullptr, &writeHeader, nullptr, &declareOnEnvelope};

} // namespace

void RegisterCyberSoftHooks(SoapRegistry& registry)
{
    registry.registerHooks("WSSecHeaderMdlIsl", &kHooks);
}

} // namespace soap
