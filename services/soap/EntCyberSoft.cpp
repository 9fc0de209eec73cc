#include "EntCyberSoft.h"

#include "SoapXml.h"
#include "WsSecurity.h"

#include <QUuid>

namespace soap {

namespace {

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
    out.attributeAs(wsu, QStringLiteral("Id"), QStringLiteral("wsu"), CyberSoftSecurityTokenId());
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

QString CyberSoftSecurityTokenId()
{
    return QStringLiteral("SecurityToken-") + QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

void RegisterCyberSoftHooks(SoapRegistry& registry)
{
    registry.registerHooks("WSSecHeaderMdlIsl", &kHooks);
}

} // namespace soap
