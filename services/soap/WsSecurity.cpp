/*
 * Writes and reads the SOAP headers whose element name, namespace and envelope attributes depend
 * on the object itself. RegisterWsSecurityHooks ties two class names to hook tables; through them
 * dozWrite turns a header into XML and dozRead takes mustUnderstand and actor back from a reply.
 * Both work on the object's SoapHeaderFields, so what a create hook or an earlier write stored
 * there steers later writes.
 */
#include "WsSecurity.h"

#include "SoapXml.h"

namespace soap {

const char* const kWsseNs = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
const char* const kWsuNs = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
const char* const kWsaNs = "http://www.w3.org/2005/08/addressing";

QString WseDateTimeText(const QDateTime& moment)
{
    // The conversion must come before formatting, as the Z is only appended text: 15:30:00 at
    // +03:00 becomes 12:30:00Z.
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'Z';
}

namespace {

void dozWrite(SoapXmlWriter& out, SoapObject& header, const QString& nodeName, const QString& nodeNs,
              const QString& envelopeNs)
{
    SoapHeaderFields& h = header.header;
    const SoapTypeInfo& t = header.type();
    // What the first writing was given is kept for every later one.
    if (h.nodeNamespace.isEmpty())
        h.nodeNamespace = nodeNs;
    if (h.childNamespace.isEmpty())
        h.childNamespace = t.ns;
    // The object's own setting wins, then the caller's, then the type's; the name follows the same
    // order.
    const QString ns = !h.headerNamespace.isEmpty() ? h.headerNamespace : !nodeNs.isEmpty() ? nodeNs : t.ns;
    const QString name = !h.nodeName.isEmpty() ? h.nodeName : !nodeName.isEmpty() ? nodeName : t.xmlName;
    out.start(ns, name, false, true);   // always prefixed
    // Attributes go out before any child, since QXmlStreamWriter accepts them only directly after
    // a start tag.
    WriteSoapObjectAttributes(out, header);
    if (h.mustUnderstand)
        out.attribute(envelopeNs, QStringLiteral("mustUnderstand"), QStringLiteral("1"));
    else if (h.alwaysMustUnderstand)
        out.attribute(envelopeNs, QStringLiteral("mustUnderstand"), QStringLiteral("0"));
    if (!h.actor.isEmpty())
        out.attribute(envelopeNs, QStringLiteral("actor"), h.actor);
    WriteSoapObjectChildren(out, header, h.childNamespace);
    out.end();
}

// Tries the SOAP 1.1 namespace first, then 1.2; null when neither has the attribute.
const SoapNode::Attribute* envelopeAttribute(const SoapNode& node, const QString& name)
{
    if (const SoapNode::Attribute* a = node.attribute(kSoap11EnvelopeNs, name))
        return a;
    return node.attribute(kSoap12EnvelopeNs, name);
}

// A missing attribute leaves its field unchanged.
void dozRead(const SoapNode& node, SoapObject& header)
{
    if (const SoapNode::Attribute* a = envelopeAttribute(node, QStringLiteral("mustUnderstand")))
        header.header.mustUnderstand = a->value == QLatin1String("1") ||
                                       a->value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    if (const SoapNode::Attribute* a = envelopeAttribute(node, QStringLiteral("actor")))
        header.header.actor = a->value;
}

void eFaturaSecurityCreate(SoapObject& header)
{
    header.header.nodeName = QStringLiteral("Security");
}

const SoapHooks kDozHooks{nullptr, &dozWrite, &dozRead};
const SoapHooks kEFaturaSecurityHooks{&eFaturaSecurityCreate, &dozWrite, &dozRead};

} // namespace

void RegisterWsSecurityHooks(SoapRegistry& registry)
{
    registry.registerHooks("TDozSOAPHeader", &kDozHooks);
    registry.registerHooks("eFatura_Security", &kEFaturaSecurityHooks);
}

} // namespace soap
