/*
 * Turns SOAP calls into envelope XML and replies back into typed values, driven by the registry's
 * tables. On the way out BuildSoapRequest checks the arguments and passes them through
 * WriteSoapValue and the object writers into a SoapXmlWriter, which tracks the namespaces in
 * scope. On the way in ParseSoapReply builds a whole SoapNode tree with ParseSoapXml, then either
 * throws the fault or reads headers and result through ReadSoapValue and ReadSoapObjectContent,
 * which call each other for nested data. MaskCredentials hides credential values in the text that
 * SoapError and SoapFault keep.
 */
#include "SoapXml.h"

#include "SoapErrors.h"

#include "ErrorRouter.h"

#include <QLocale>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>
#include <limits>

namespace soap {

// Requests are written in this version; replies are accepted in this one and in 1.2.
const QString kSoap11EnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kSoap12EnvelopeNs = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
const QString kXsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

namespace {

// Prefixes of the namespaces a reader of our messages expects to see.
QString wellKnownPrefix(const QString& ns)
{
    static const QList<QPair<QString, QString>> known = {
        {kSoap11EnvelopeNs, QStringLiteral("soap")},
        {kSoap12EnvelopeNs, QStringLiteral("soap")},
        {kXsiNs, QStringLiteral("xsi")},
        {QStringLiteral("http://www.w3.org/2001/XMLSchema"), QStringLiteral("xsd")},
        {QStringLiteral("http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd"),
         QStringLiteral("wsse")},
        {QStringLiteral("http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd"),
         QStringLiteral("wsu")},
        {QStringLiteral("http://www.w3.org/2005/08/addressing"), QStringLiteral("wsa")},
        {QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"), QStringLiteral("cac")},
        {QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2"), QStringLiteral("cbc")},
        {QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2"), QStringLiteral("ext")},
        {QStringLiteral("http://www.w3.org/2000/09/xmldsig#"), QStringLiteral("ds")},
    };
    // An empty result makes the caller invent a numbered prefix. Both envelope versions map to
    // "soap", so if one document used both, the second would get a number.
    for (const auto& k : known)
        if (k.first == ns)
            return k.second;
    return QString();
}

} // namespace

// --- Writer ----------------------------------------------------------------------------

SoapXmlWriter::SoapXmlWriter() : m_buffer(&m_data), m_xml()
{
    m_buffer.open(QIODevice::WriteOnly);
    m_xml.setDevice(&m_buffer);
    // A base scope that belongs to no element, so that m_scopes.last() is valid before the first
    // start.
    m_scopes.append(Scope{});
}

// The buffer writes straight into m_data, so the document is complete only once each start has had
// its end.
QByteArray SoapXmlWriter::data() const
{
    return m_data;
}

void SoapXmlWriter::startDocument()
{
    m_xml.writeStartDocument();
}

// Searches from the innermost scope outwards. If an outer element binds p to A and an inner one
// rebinds p to B, a search for A finds p, sees that it now means B, and goes on; with no other
// prefix the result is empty.
QString SoapXmlWriter::inScope(const QString& ns) const
{
    for (qsizetype i = m_scopes.size() - 1; i >= 0; --i)
        for (const auto& p : m_scopes[i].prefixes)
            if (p.first == ns && boundTo(p.second) == ns)   // not bound again further in
                return p.second;
    return QString();
}

// The innermost declaration wins. An undeclared prefix gives an empty string, which differs from
// any real namespace, so startAs then declares it.
QString SoapXmlWriter::boundTo(const QString& prefix) const
{
    for (qsizetype i = m_scopes.size() - 1; i >= 0; --i)
        for (const auto& p : m_scopes[i].prefixes)
            if (p.second == prefix)
                return p.first;
    return QString();
}

// Writes an element under the prefix it was read with. Without a prefix or a namespace the element
// is written unprefixed, and its namespace becomes the default one. A prefixed element leaves the
// default namespace as it was, so that is copied into the new scope.
void SoapXmlWriter::startAs(const QString& ns, const QString& name, const QString& prefix)
{
    if (prefix.isEmpty() || ns.isEmpty()) {
        start(ns, name, true);
        return;
    }
    Scope scope;
    scope.defaultNs = m_scopes.last().defaultNs;
    const bool declare = boundTo(prefix) != ns;
    if (declare)
        scope.prefixes.append({ns, prefix});
    m_xml.writeStartElement(prefix + u':' + name);
    m_scopes.append(scope);
    if (declare)
        m_xml.writeAttribute(QStringLiteral("xmlns:") + prefix, ns);
}

// Must be called while the element's start tag is still open, since it may add a namespace
// declaration as well as the attribute.
void SoapXmlWriter::attributeAs(const QString& ns, const QString& name, const QString& prefix, const QString& value)
{
    if (ns.isEmpty()) {
        m_xml.writeAttribute(name, value);
        return;
    }
    // The xml prefix is bound by the XML standard itself and needs no declaration.
    if (ns == QLatin1String("http://www.w3.org/XML/1998/namespace")) {
        m_xml.writeAttribute(QStringLiteral("xml:") + name, value);
        return;
    }
    // An attribute without a prefix, or with one already bound correctly, goes through
    // attribute(), which may choose another prefix bound to the same namespace.
    if (prefix.isEmpty() || boundTo(prefix) == ns) {
        attribute(ns, name, value);
        return;
    }
    m_scopes.last().prefixes.append({ns, prefix});
    m_xml.writeAttribute(QStringLiteral("xmlns:") + prefix, ns);
    m_xml.writeAttribute(prefix + u':' + name, value);
}

// Shadowed bindings count too, so that a newly chosen prefix does not hide one declared further
// out.
bool SoapXmlWriter::prefixTaken(const QString& prefix) const
{
    for (qsizetype i = m_scopes.size() - 1; i >= 0; --i)
        for (const auto& p : m_scopes[i].prefixes)
            if (p.second == prefix)
                return true;
    return false;
}

// May write a declaration, so it has to run before any text or child of the current element. The
// counter is not set back when an element ends: after ns1 has gone out of scope, the next invented
// prefix is ns2.
QString SoapXmlWriter::prefixFor(const QString& ns)
{
    QString prefix = inScope(ns);
    if (!prefix.isEmpty())
        return prefix;
    prefix = wellKnownPrefix(ns);
    if (prefix.isEmpty() || prefixTaken(prefix)) {
        do
            prefix = QStringLiteral("ns%1").arg(++m_counter);
        while (prefixTaken(prefix));
    }
    m_scopes.last().prefixes.append({ns, prefix});
    m_xml.writeAttribute(QStringLiteral("xmlns:") + prefix, ns);
    return prefix;
}

// Declares without looking at what is in scope; declaring one prefix twice on the same element
// would give a duplicate attribute.
void SoapXmlWriter::declare(const QString& prefix, const QString& ns)
{
    m_scopes.last().prefixes.append({ns, prefix});
    m_xml.writeAttribute(QStringLiteral("xmlns:") + prefix, ns);
}

// Chooses between an unprefixed and a prefixed element. If the default namespace is A, starting an
// element in A writes the bare name, the same with forcePrefix writes a prefix, and an element
// without a namespace resets the default with an empty xmlns. A namespace other than the default
// gets a prefix unless asDefault is set, reusing one in scope where possible.
void SoapXmlWriter::start(const QString& ns, const QString& name, bool asDefault, bool forcePrefix)
{
    const QString currentDefault = m_scopes.last().defaultNs;
    Scope scope;
    scope.defaultNs = currentDefault;
    if (ns.isEmpty() || asDefault || (!forcePrefix && ns == currentDefault)) {
        m_xml.writeStartElement(name);
        m_scopes.append(scope);
        // The declaration is written only when the default changes, so a run of nested elements in
        // one namespace carries it once.
        if (m_scopes.last().defaultNs != ns) {
            m_scopes.last().defaultNs = ns;
            m_xml.writeAttribute(QStringLiteral("xmlns"), ns);
        }
        return;
    }
    QString prefix = inScope(ns);
    const bool declare = prefix.isEmpty();
    if (declare) {
        prefix = wellKnownPrefix(ns);
        if (prefix.isEmpty() || prefixTaken(prefix)) {
            do
                prefix = QStringLiteral("ns%1").arg(++m_counter);
            while (prefixTaken(prefix));
        }
        // Recorded in the new element's scope, so the prefix is forgotten when that element ends.
        scope.prefixes.append({ns, prefix});
    }
    m_xml.writeStartElement(prefix + u':' + name);
    m_scopes.append(scope);
    if (declare)
        m_xml.writeAttribute(QStringLiteral("xmlns:") + prefix, ns);
}

// An attribute without a prefix is in no namespace, whatever the default one is, so a namespaced
// attribute needs a prefix even where its element has none. prefixFor runs first and puts the
// declaration ahead of the attribute.
void SoapXmlWriter::attribute(const QString& ns, const QString& name, const QString& value)
{
    if (ns.isEmpty())
        m_xml.writeAttribute(name, value);
    else
        m_xml.writeAttribute(prefixFor(ns) + u':' + name, value);
}

void SoapXmlWriter::text(const QString& t)
{
    m_xml.writeCharacters(t);
}

// Goes around the stream writer and therefore around its escaping: the bytes must already be XML
// that fits at this place. Prefixes declared inside them stay unknown to m_scopes.
void SoapXmlWriter::raw(const QByteArray& xml)
{
    m_xml.writeCharacters(QString());   // closes an open start tag
    m_buffer.write(xml);
}

// Pairs with start and startAs; the element's prefixes and default namespace go out of scope with
// it.
void SoapXmlWriter::end()
{
    m_xml.writeEndElement();
    m_scopes.removeLast();
}

// --- Nodes -----------------------------------------------------------------------------

QString SoapNode::text() const
{
    // Joins the direct text only: "12", a child element and "3" give "123", without the child's
    // own text.
    QString t;
    for (const SoapNode& c : children)
        if (c.isText())
            t += c.textPiece;
    return t;
}

// Compares the local name and not the namespace, and the first match wins. A caller to whom the
// namespace matters checks it on the result, as ParseSoapReply does for the body.
const SoapNode* SoapNode::child(const QString& localName) const
{
    for (const SoapNode& c : children)
        if (!c.isText() && c.name == localName)
            return &c;
    return nullptr;
}

std::vector<const SoapNode*> SoapNode::elements() const
{
    std::vector<const SoapNode*> out;
    for (const SoapNode& c : children)
        if (!c.isText())
            out.push_back(&c);
    return out;
}

// A null attrNs matches any namespace, while an empty string that is not null matches only
// attributes without one. Callers must keep the two apart.
const SoapNode::Attribute* SoapNode::attribute(const QString& attrNs, const QString& attrName) const
{
    for (const Attribute& a : attributes)
        if (a.name == attrName && (attrNs.isNull() || a.ns == attrNs))
            return &a;
    return nullptr;
}

bool SoapNode::isNil() const
{
    const Attribute* nil = attribute(kXsiNs, QStringLiteral("nil"));
    return nil && (nil->value == QLatin1String("true") || nil->value == QLatin1String("1"));
}

namespace {

// Attributes go out before the children because they need the start tag open. The recursion goes
// one call deeper per level, which kSoapMaxDepth bounds for parsed trees.
void writeNode(SoapXmlWriter& out, const SoapNode& node)
{
    if (node.isText()) {
        out.text(node.textPiece);
        return;
    }
    out.startAs(node.ns, node.name, node.prefix);
    for (const SoapNode::Attribute& a : node.attributes)
        out.attributeAs(a.ns, a.name, a.prefix, a.value);
    for (const SoapNode& c : node.children)
        writeNode(out, c);
    out.end();
}

} // namespace

// The new writer knows nothing of the surrounding elements, so the namespaces that element and
// attribute names use are declared again inside the result, which can then be stored apart from
// its document.
QByteArray SoapNode::innerXml() const
{
    SoapXmlWriter out;
    for (const SoapNode& c : children)
        writeNode(out, c);
    return out.data();
}

QByteArray SoapNode::xml() const
{
    SoapXmlWriter out;
    writeNode(out, *this);
    return out.data();
}

SoapNode::~SoapNode()
{
    if (children.empty())
        return;
    // The descendants are taken out level by level, so each node is freed with no
    // children left to free through it.
    std::vector<SoapNode> pending = std::move(children);
    // A vector that was moved from is not promised to be empty, hence the explicit clear.
    children.clear();
    while (!pending.empty()) {
        // This node's children move to pending before it dies, so its own destructor returns at
        // the first test. A chain of 1000 nested nodes is freed without 1000 nested calls.
        SoapNode last = std::move(pending.back());
        pending.pop_back();
        for (SoapNode& c : last.children)
            pending.push_back(std::move(c));
        last.children.clear();
    }
}

// Builds the tree with an explicit stack of open elements: a start pushes, an end moves the
// finished node into its parent, and the last end yields the root. For an element a holding b with
// the text 5, a and b are pushed, 5 joins b, b moves into a, and a becomes the root. A failure
// throws, so no partial tree is returned.
SoapNode ParseSoapXml(const QByteArray& xml)
{
    if (xml.trimmed().isEmpty())
        throw SoapReplyError(QStringLiteral("The reply is empty"));
    QXmlStreamReader reader(xml);
    std::vector<SoapNode> stack;
    // The prefixes declared on each open element, innermost last, to resolve xsi:type.
    std::vector<QXmlStreamNamespaceDeclarations> declarations;
    // The reader resolves the prefixes of names but not one inside an attribute's value, so this
    // searches the open elements from the innermost outwards. An empty prefix finds the default
    // namespace, an unknown one gives an empty result.
    const auto resolve = [&declarations](const QString& prefix) {
        for (auto d = declarations.rbegin(); d != declarations.rend(); ++d)
            for (const QXmlStreamNamespaceDeclaration& n : *d)
                if (n.prefix() == prefix)
                    return n.namespaceUri().toString();
        return QString();
    };
    int nodes = 0;
    // Elements and text pieces count alike. The limit is tested before the node is made, so
    // exactly kSoapMaxNodes are allowed.
    const auto countNode = [&nodes, &reader] {
        if (++nodes > kSoapMaxNodes)
            throw SoapReplyError(QStringLiteral("Yanıtta %1 öğeden fazlası var; yanıt reddedildi (satır %2).")
                                     .arg(kSoapMaxNodes)
                                     .arg(reader.lineNumber()));
    };
    SoapNode root;
    bool haveRoot = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            throw SoapReplyError(QStringLiteral("The reply carries a document type declaration, which is refused"));
        case QXmlStreamReader::EntityReference:
            // Reported for entities the reader cannot resolve; the predefined ones, such as the
            // escaped ampersand, arrive as ordinary characters.
            throw SoapReplyError(QStringLiteral("The reply uses an entity reference, which is refused"));
        case QXmlStreamReader::StartElement: {
            // The stack holds the elements still open around this one, so with a limit of 3 a
            // fourth nested element is refused.
            if (int(stack.size()) >= kSoapMaxDepth)
                throw SoapReplyError(QStringLiteral("Yanıttaki öğeler %1 düzeyden derin; yanıt reddedildi (satır %2).")
                                         .arg(kSoapMaxDepth)
                                         .arg(reader.lineNumber()));
            countNode();
            SoapNode n;
            n.ns = reader.namespaceUri().toString();
            n.name = reader.name().toString();
            n.prefix = reader.prefix().toString();
            // Pushed before the attributes are read, because an element's own declarations already
            // apply to its xsi:type. The end of the element pops this together with the stack.
            declarations.push_back(reader.namespaceDeclarations());
            for (const QXmlStreamAttribute& a : reader.attributes()) {
                SoapNode::Attribute attr{a.namespaceUri().toString(), a.name().toString(), a.value().toString(),
                                         a.prefix().toString(), QString()};
                if (attr.ns == kXsiNs && attr.name == QLatin1String("type")) {
                    // "p:Order" looks up p; plain "Order" belongs to the default namespace.
                    const qsizetype colon = attr.value.indexOf(u':');
                    attr.valueNs = resolve(colon < 0 ? QString() : attr.value.left(colon));
                }
                n.attributes.append(attr);
            }
            stack.push_back(std::move(n));
            break;
        }
        case QXmlStreamReader::EndElement: {
            SoapNode n = std::move(stack.back());
            stack.pop_back();
            declarations.pop_back();
            if (stack.empty()) {
                root = std::move(n);
                haveRoot = true;
            } else {
                stack.back().children.push_back(std::move(n));
            }
            break;
        }
        case QXmlStreamReader::Characters:
            // Text outside the root has no parent and is dropped. White space between elements is
            // kept as text nodes and counts towards the limit.
            if (!stack.empty()) {
                countNode();
                SoapNode t;
                t.textPiece = reader.text().toString();
                stack.back().children.push_back(std::move(t));
            }
            break;
        default:
            break;
        }
    }
    // atEnd() turns true on an error as well, so the loop also ends for broken or cut-off input;
    // this test tells the cases apart before the root is accepted.
    if (reader.hasError())
        throw SoapReplyError(QStringLiteral("The reply is not well-formed XML (line %1: %2)")
                                 .arg(reader.lineNumber())
                                 .arg(reader.errorString()));
    if (!haveRoot)
        throw SoapReplyError(QStringLiteral("The reply holds no XML element"));
    return root;
}

// --- Values ----------------------------------------------------------------------------

namespace {

// The text of a null scalar that has to be written all the same, such as a member with
// Presence::Always. Text kinds give an empty string.
QString zeroText(Kind kind, const SoapTypeInfo* type)
{
    switch (kind) {
    case Kind::Int:
    case Kind::Long:
    case Kind::Double:
        return QStringLiteral("0");
    case Kind::Boolean:
        return QStringLiteral("false");
    case Kind::Enum:
        // An unset enumeration holds its first value.
        if (type && !type->desc->enumValues.empty())
            return QString::fromUtf8(type->desc->enumValues.front().xml);
        return QString();
    default:
        return QString();
    }
}

// Handles null itself because SoapScalarText has no type at hand and could not supply an
// enumeration's first value.
QString scalarText(Kind kind, const SoapTypeInfo* type, const SoapValue& value)
{
    if (value.isNull())
        return zeroText(kind, type);
    return SoapScalarText(kind, value);
}

// Decides whether a member is written at all. With IfSpecified an assigned scalar goes out even
// when null, as its zero text, but a null object does so only when nillable. IfNonNull ignores the
// specified mark: a null member is left out unless it is nillable, and then it goes out as
// xsi:nil.
bool present(const SoapMemberInfo& m, const SoapValue& value, bool specified)
{
    switch (m.presence) {
    case Presence::IfSpecified:
        return specified && (!value.isNull() || !IsObjectKind(m.kind) || (m.flags & mfNillable));
    case Presence::IfNonNull:
        return !value.isNull() || (m.flags & mfNillable);
    default:
        return true;
    }
}

// The first rule that applies wins: the member's own namespace, none for an unqualified member,
// the type's namespace for a reference, and else the one the parent passes down.
QString memberNs(const SoapMemberInfo& m, const QString& childNs)
{
    if (!m.ns.isEmpty())
        return m.ns;
    if (m.flags & mfUnqualified)
        return QString();
    if ((m.flags & mfReference) && m.type)
        return m.type->ns;
    return childNs;
}

// Without an array type the items are taken as strings, which matches the item name "string" used
// by the writers.
Kind itemKindOf(const SoapTypeInfo* arrayType)
{
    if (!arrayType)
        return Kind::String;
    return arrayType->itemType ? Kind::Class : arrayType->itemKind;
}

// The class an element stands for: the one its xsi:type names, when that is a class of the
// unit derived from the expected one (a record that travels under its own type); else the
// expected class.
const SoapTypeInfo* actualType(const SoapNode& node, const SoapTypeInfo* expected)
{
    const SoapNode::Attribute* xsiType = node.attribute(kXsiNs, QStringLiteral("type"));
    if (!xsiType || !expected->unit)
        return expected;
    // Without a colon indexOf gives -1, so mid starts at 0 and keeps the whole value; "p:Order"
    // gives "Order".
    const QString local = xsiType->value.mid(xsiType->value.indexOf(u':') + 1);
    const SoapTypeInfo* named = expected->unit->typeByXml(xsiType->valueNs, local);
    // Climbs from the named class to its bases but returns the named class, so a derived record
    // keeps its additional members. A name the unit does not know skips the loop and falls back to
    // the expected class.
    for (const SoapTypeInfo* t = named; t; t = t->base)
        if (t == expected || (t->xmlName == expected->xmlName && t->ns == expected->ns))
            return named;
    return expected;
}

// True when the items stand directly in the parent instead of inside an element of their own. Both
// WriteSoapValue and ReadSoapObjectContent ask this, so the two directions agree.
bool inlineArray(const SoapTypeInfo* arrayType, unsigned flags)
{
    return (flags & mfUnbounded) || (arrayType && (arrayType->desc->serializeOptions & xoInlineArrays));
}

[[noreturn]] void badValue(const QString& text, Kind kind, const QString& where)
{
    // Indexed by the number of the kind, so the entries must follow the order of Kind's values.
    static const char* names[] = {"none", "string", "int", "long", "double", "boolean", "dateTime", "date",
                                  "time", "decimal", "base64Binary", "guid", "XML", "enumeration", "object", "array"};
    // The value is shown to help whoever reads the log, unless it is a credential's.
    bool secret = false;
    // The place reads "element Name" or "Class.Member", and the blank or dot is part of the
    // comparison: "element Password" is masked, while "element OldPassword" does not match the
    // name Password.
    for (const QString& name : CredentialElementNames())
        secret = secret || where.endsWith(u' ' + name) || where.endsWith(u'.' + name);
    const QString shown = secret ? QStringLiteral("*****") : text.left(40);
    throw SoapReplyError(QStringLiteral("The reply's %1 \"%2\" is not a valid %3")
                             .arg(where, shown, QLatin1String(names[int(kind)])));
}

// Numbers, booleans and enumerations ignore blanks around them, but the error shows the text as it
// came. An empty element is not read as zero: a number kind refuses it.
SoapValue parseScalar(const QString& raw, Kind kind, const SoapTypeInfo* type, const QString& where)
{
    const QString t = raw.trimmed();
    bool ok = true;
    switch (kind) {
    case Kind::Int: {
        const qint32 v = t.toInt(&ok);
        if (!ok)
            badValue(raw, kind, where);
        return v;
    }
    case Kind::Long: {
        const qint64 v = t.toLongLong(&ok);
        if (!ok)
            badValue(raw, kind, where);
        return v;
    }
    case Kind::Double: {
        // The special values are spelled as XML Schema spells them, the same way SoapScalarText
        // writes them.
        if (t == QLatin1String("INF"))
            return std::numeric_limits<double>::infinity();
        if (t == QLatin1String("-INF"))
            return -std::numeric_limits<double>::infinity();
        if (t == QLatin1String("NaN"))
            return std::numeric_limits<double>::quiet_NaN();
        const double v = t.toDouble(&ok);
        if (!ok)
            badValue(raw, kind, where);
        return v;
    }
    case Kind::Boolean:
        if (t == QLatin1String("true") || t == QLatin1String("1"))
            return true;
        if (t == QLatin1String("false") || t == QLatin1String("0"))
            return false;
        // badValue does not return, so control cannot run on into the next case.
        badValue(raw, kind, where);
    case Kind::Base64: {
        QByteArray compact = t.toLatin1();
        // The decoder is set to stop at any foreign character, so the line breaks and blanks
        // common in long base64 text are removed first.
        compact.replace(' ', "").replace('\n', "").replace('\r', "").replace('\t', "");
        auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            badValue(raw, kind, where);
        return *decoded;
    }
    case Kind::Enum:
        if (type && !type->hasEnumValue(t))
            badValue(raw, kind, where);
        return t;
    default:
        // Text kinds keep their text as it came, blanks included.
        return raw;
    }
}

} // namespace

// The counterpart of parseScalar. Without a type a null enumeration gives empty text here;
// scalarText covers the typed case.
QString SoapScalarText(Kind kind, const SoapValue& value)
{
    if (value.isNull())
        return zeroText(kind, nullptr);
    switch (kind) {
    case Kind::Int:
    case Kind::Long:
        // Serves both kinds, since toLong also accepts a stored qint32.
        return QString::number(value.toLong());
    case Kind::Double: {
        const double d = value.toDouble();
        if (std::isnan(d))
            return QStringLiteral("NaN");
        if (std::isinf(d))
            return d > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
        // The shortest digits that read back as the same number: 0.1 goes out as 0.1 and not with
        // seventeen digits.
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case Kind::Boolean:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Base64:
        return QString::fromLatin1(value.bytes().toBase64());
    default:
        return value.text();
    }
}

void WriteSoapValue(SoapXmlWriter& out, const QString& ns, const QString& name, Kind kind, const SoapTypeInfo* type,
                    const SoapValue& value, const QString& itemName, unsigned flags)
{
    // A null value has three outcomes: a nillable one becomes an empty element marked xsi:nil,
    // another object kind writes nothing, and a scalar goes on to be written as its zero text.
    if (value.isNull()) {
        if (flags & mfNillable) {
            out.start(ns, name);
            out.attribute(kXsiNs, QStringLiteral("nil"), QStringLiteral("true"));
            out.end();
            return;
        }
        if (IsObjectKind(kind))
            return;
    }
    switch (kind) {
    case Kind::Class: {
        // Relies on IsObjectKind holding for Kind::Class, so that a null object has already
        // returned above; otherwise this would dereference null.
        const SoapObject& o = *value.object();
        out.start(ns, name);
        // Uses the namespace of the object's actual class, which can be one derived from the
        // declared type.
        WriteSoapObjectContent(out, o, o.type().ns);
        out.end();
        return;
    }
    case Kind::Array: {
        const Kind itemKind = itemKindOf(type);
        const SoapTypeInfo* itemType = type ? type->itemType : nullptr;
        // The items repeat the member's own name, so three items give three sibling elements and
        // an empty array leaves no trace.
        if (inlineArray(type, flags)) {
            for (const SoapValue& item : value.array())
                WriteSoapValue(out, ns, name, itemKind, itemType, item);
            return;
        }
        out.start(ns, name);
        // The member's item name goes first, then the item class's XML name, then "string" for
        // plain items.
        const QString item = !itemName.isEmpty() ? itemName
                             : itemType          ? itemType->xmlName
                                                 : QStringLiteral("string");
        for (const SoapValue& v : value.array())
            WriteSoapValue(out, ns, item, itemKind, itemType, v);
        out.end();
        return;
    }
    case Kind::XmlData:
        out.start(ns, name);
        // The text is already markup; writing it as characters would escape its tags.
        out.raw(value.text().toUtf8());
        out.end();
        return;
    default:
        out.start(ns, name);
        out.text(scalarText(kind, type, value));
        out.end();
        return;
    }
}

// Has to run directly after start, while attributes can still be added. An opaque type has no
// described members; its content lies in rawXml.
void WriteSoapObjectAttributes(SoapXmlWriter& out, const SoapObject& o)
{
    const SoapTypeInfo& t = o.type();
    if (t.desc->opaque)
        return;
    for (size_t i = 0; i < t.members.size(); ++i) {
        const SoapMemberInfo& m = t.members[i];
        if (m.isAttribute() && present(m, o.slot(i), o.slotSpecified(i)))
            out.attribute(m.ns, m.xmlName, scalarText(m.kind, m.type, o.slot(i)));
    }
}

// Writes members in table order, the bases' first. An object described only by rawXml is copied
// out as it is.
void WriteSoapObjectChildren(SoapXmlWriter& out, const SoapObject& o, const QString& childNs)
{
    const SoapTypeInfo& t = o.type();
    if (t.desc->opaque) {
        out.raw(o.rawXml);
        return;
    }
    for (size_t i = 0; i < t.members.size(); ++i) {
        const SoapMemberInfo& m = t.members[i];
        if (m.isAttribute() || !present(m, o.slot(i), o.slotSpecified(i)))
            continue;
        if (m.flags & mfRawXml) {
            // The kept XML goes out as the text of an element of its own once it is set.
            if (!o.slot(i).text().isEmpty())
                WriteSoapValue(out, memberNs(m, childNs), m.xmlName, Kind::String, nullptr, o.slot(i));
            continue;
        }
        if (m.isText())
            out.text(scalarText(m.kind, m.type, o.slot(i)));
        else
            WriteSoapValue(out, memberNs(m, childNs), m.xmlName, m.kind, m.type, o.slot(i), m.itemName, m.flags);
    }
}

// The two halves are separate functions because WriteSoapHeader puts the SOAP attributes between
// them.
void WriteSoapObjectContent(SoapXmlWriter& out, const SoapObject& o, const QString& childNs)
{
    WriteSoapObjectAttributes(out, o);
    WriteSoapObjectChildren(out, o, childNs);
}

SoapValue ReadSoapValue(const SoapNode& node, Kind kind, const SoapTypeInfo* type, const QString& itemName)
{
    // A nil element gives null whatever its kind, before its content is looked at; otherwise an
    // empty nil number would be refused as unreadable.
    if (node.isNil())
        return SoapValue();
    switch (kind) {
    case Kind::Class: {
        if (!type)
            throw SoapReplyError(QStringLiteral("No class for the reply's element %1").arg(node.name));
        // An xsi:type in the reply can make this an object of a derived class, whose additional
        // members are then read too.
        SoapObject o(*actualType(node, type));
        ReadSoapObjectContent(node, o);
        return o;
    }
    case Kind::Array: {
        SoapArray items;
        const Kind itemKind = itemKindOf(type);
        const SoapTypeInfo* itemType = type ? type->itemType : nullptr;
        // With an item name other children are ignored; without one each child element becomes an
        // item.
        for (const SoapNode* c : node.elements())
            if (itemName.isEmpty() || c->name == itemName)
                items.push_back(ReadSoapValue(*c, itemKind, itemType));
        return items;
    }
    case Kind::XmlData:
        return QString::fromUtf8(node.innerXml());
    default:
        return parseScalar(node.text(), kind, type, QStringLiteral("element %1").arg(node.name));
    }
}

// Goes through the members and looks each one up in the node, so the order of the elements does
// not matter and unknown ones are ignored. An attribute or element that is missing leaves its
// member null and unspecified; setSlot marks the ones found.
void ReadSoapObjectContent(const SoapNode& node, SoapObject& o)
{
    const SoapTypeInfo& t = o.type();
    if (t.desc->opaque) {
        o.rawXml = node.innerXml();
        return;
    }
    // A data-set result: its one XML member takes everything the element holds.
    if (t.members.size() == 1 && t.members[0].kind == Kind::XmlData && (t.members[0].flags & mfReference)) {
        o.setSlot(0, QString::fromUtf8(node.innerXml()));
        return;
    }
    for (size_t i = 0; i < t.members.size(); ++i) {
        const SoapMemberInfo& m = t.members[i];
        const QString where = t.className + u'.' + m.prop;
        if (m.isAttribute()) {
            // An empty namespace is turned into a null string on purpose, which makes attribute()
            // accept the attribute in any namespace.
            const SoapNode::Attribute* a = node.attribute(m.ns.isEmpty() ? QString() : m.ns, m.xmlName);
            if (a)
                o.setSlot(i, parseScalar(a->value, m.kind, m.type, where));
            continue;
        }
        if (m.isText()) {
            // Runs even when the element holds no text, so a numeric text member refuses an empty
            // element.
            o.setSlot(i, parseScalar(node.text(), m.kind, m.type, where));
            continue;
        }
        if (m.flags & mfRawXml) {
            // Keeps the element with its own tags and attributes, unlike the data-set case above,
            // which takes only the content.
            o.setSlot(i, QString::fromUtf8(node.xml()));
            continue;
        }
        if (m.kind == Kind::Array && inlineArray(m.type, m.flags)) {
            // The items stand among the other members' elements, so they are picked out by name.
            // When none is found the member stays unset and does not become an empty array.
            SoapArray items;
            for (const SoapNode* c : node.elements())
                if (c->name == m.xmlName)
                    items.push_back(ReadSoapValue(*c, itemKindOf(m.type), m.type ? m.type->itemType : nullptr));
            if (!items.empty())
                o.setSlot(i, std::move(items));
            continue;
        }
        if (const SoapNode* c = node.child(m.xmlName))
            o.setSlot(i, ReadSoapValue(*c, m.kind, m.type, m.itemName));
    }
}

// --- Headers ---------------------------------------------------------------------------

void WriteSoapHeader(SoapXmlWriter& out, SoapObject& header, const QString& nodeName, const QString& nodeNs,
                     const QString& envelopeNs)
{
    const SoapTypeInfo& t = header.type();
    // The hook takes over the whole element, including mustUnderstand and actor, so nothing below
    // runs for such a class.
    if (t.hooks && t.hooks->writeHeader) {
        t.hooks->writeHeader(out, header, nodeName, nodeNs, envelopeNs);
        return;
    }
    // The port's namespace applies to the header element alone; the children are written under the
    // class's own.
    const QString ns = nodeNs.isEmpty() ? t.ns : nodeNs;
    // The forced prefix keeps the header from depending on a default namespace. All attributes,
    // the SOAP ones included, have to be written before the children.
    out.start(ns, nodeName.isEmpty() ? t.xmlName : nodeName, false, true);
    WriteSoapObjectAttributes(out, header);
    if (header.header.mustUnderstand)
        out.attribute(envelopeNs, QStringLiteral("mustUnderstand"), QStringLiteral("1"));
    if (!header.header.actor.isEmpty())
        out.attribute(envelopeNs, QStringLiteral("actor"), header.header.actor);
    WriteSoapObjectChildren(out, header, t.ns);
    out.end();
}

// The header is not const because the writeHeader hook receives it as modifiable and may change it
// while writing.
QByteArray SoapHeaderXml(SoapObject& header, const QString& nodeName, const QString& nodeNs, const QString& envelopeNs)
{
    SoapXmlWriter out;
    WriteSoapHeader(out, header, nodeName, nodeNs, envelopeNs);
    return out.data();
}

void ReadSoapHeader(const SoapNode& node, SoapObject& header)
{
    ReadSoapObjectContent(node, header);
    const SoapTypeInfo& t = header.type();
    if (t.hooks && t.hooks->readHeader)
        t.hooks->readHeader(node, header);
}

// --- Envelopes -------------------------------------------------------------------------

QByteArray BuildSoapRequest(const SoapPortInfo& port, const SoapOpInfo& op, const std::vector<SoapValue>& args,
                            const std::vector<SoapObject*>& headers)
{
    // An argument error throws before anything is returned; the envelope is built in a local
    // writer, so a throw further down leaves no partial request with the caller either.
    if (!(port.desc->invokeOptions & ioDocument))
        throw std::invalid_argument(
            QStringLiteral("Port %1 is RPC/encoded, which this SOAP layer does not send").arg(port.name).toStdString());
    // Every parameter needs a value; one that is not used is passed as null.
    if (args.size() != op.params.size())
        throw std::invalid_argument(QStringLiteral("%1 takes %2 arguments, %3 given")
                                        .arg(op.name)
                                        .arg(op.params.size())
                                        .arg(args.size())
                                        .toStdString());
    // Checked up front so that the error names the place, such as "Login.user", and the writers
    // below do not meet a value of another kind.
    for (size_t i = 0; i < args.size(); ++i)
        CheckValueKind(args[i], op.params[i].kind, op.params[i].type, op.name + u'.' + op.params[i].name);

    const QString& env = kSoap11EnvelopeNs;
    SoapXmlWriter out;
    out.startDocument();
    // The prefix is forced, which leaves the default namespace free for the body's content.
    out.start(env, QStringLiteral("Envelope"), false, true);
    // Declares xsi once on the envelope, so that later nil marks reuse it and need not declare it
    // again.
    out.prefixFor(kXsiNs);
    // Has to happen before the Header element starts, while declarations can still be added to the
    // envelope's start tag.
    for (const SoapObject* h : headers)
        if (h->type().hooks && h->type().hooks->declareOnEnvelope)
            h->type().hooks->declareOnEnvelope(out);
    if (!headers.empty()) {
        out.start(env, QStringLiteral("Header"));
        for (SoapObject* h : headers) {
            QString name, ns;
            // The binding is found by the address of the type; if a class is bound twice, the last
            // binding wins. Without one both names stay empty, and the generic header writer falls
            // back to the class's own.
            for (const SoapHeaderBinding& b : port.headers)
                if (b.type == &h->type()) {
                    name = b.name;
                    ns = b.ns;
                }
            WriteSoapHeader(out, *h, name, ns, env);
        }
        out.end();
    }
    out.start(env, QStringLiteral("Body"));
    if (port.isLiteral() && !op.params.empty() && op.params[0].kind == Kind::Array && op.params[0].type) {
        // A list message: the array type's element holds the items.
        const SoapTypeInfo& t = *op.params[0].type;
        const QString item = !op.params[0].itemName.isEmpty() ? op.params[0].itemName
                             : t.itemType                      ? t.itemType->xmlName
                                                               : QStringLiteral("string");
        out.start(t.ns, t.xmlName, true);
        // A null list counts as empty, so just the surrounding element is sent.
        for (const SoapValue& v : args[0].array())
            WriteSoapValue(out, t.ns, item, t.itemType ? Kind::Class : t.itemKind, t.itemType, v);
        out.end();
    } else if (port.isLiteral() && !op.params.empty()) {
        // The single parameter object is the body element.
        const SoapObject* o = args[0].object();
        if (!o)
            throw std::invalid_argument(QStringLiteral("%1 needs its request object").arg(op.name).toStdString());
        // The object's actual class names the body element, so passing a derived class changes the
        // element's name too.
        out.start(o->type().ns, o->type().xmlName, true);
        WriteSoapObjectContent(out, *o, o->type().ns);
        out.end();
    } else {
        // Wrapped form: an element named after the operation holds one element per argument. As it
        // sets the default namespace, arguments in the port's namespace need no prefix.
        out.start(port.ns, op.extName, true);
        for (size_t i = 0; i < args.size(); ++i) {
            const SoapParamInfo& p = op.params[i];
            WriteSoapValue(out, p.ns.isEmpty() ? port.ns : p.ns, p.extName, p.kind, p.type, args[i], p.itemName,
                           p.flags);
        }
        out.end();
    }
    // Closes the body, then the envelope.
    out.end();
    out.end();
    return out.data();
}

namespace {

[[noreturn]] void throwFault(const SoapPortInfo& port, const SoapNode& fault)
{
    QString code, text, actor;
    const SoapNode* detail = nullptr;
    // SOAP 1.2 nests the code and the reason one level deeper and capitalises its names. The first
    // Text is taken, whatever its language. Parts that are missing stay empty in both versions.
    if (fault.ns == kSoap12EnvelopeNs) {
        if (const SoapNode* c = fault.child(QStringLiteral("Code")))
            if (const SoapNode* v = c->child(QStringLiteral("Value")))
                code = v->text().trimmed();
        if (const SoapNode* r = fault.child(QStringLiteral("Reason")))
            if (const SoapNode* v = r->child(QStringLiteral("Text")))
                text = v->text().trimmed();
        if (const SoapNode* r = fault.child(QStringLiteral("Role")))
            actor = r->text().trimmed();
        detail = fault.child(QStringLiteral("Detail"));
    } else {
        if (const SoapNode* c = fault.child(QStringLiteral("faultcode")))
            code = c->text().trimmed();
        if (const SoapNode* c = fault.child(QStringLiteral("faultstring")))
            text = c->text().trimmed();
        if (const SoapNode* c = fault.child(QStringLiteral("faultactor")))
            actor = c->text().trimmed();
        detail = fault.child(QStringLiteral("detail"));
    }
    QByteArray detailXml;
    SoapValue detailObject;
    if (detail) {
        // The detail can echo what was sent, so credentials are masked before the text is kept in
        // the exception.
        detailXml = MaskCredentials(QString::fromUtf8(detail->innerXml())).toUtf8();
        for (const SoapNode* e : detail->elements()) {
            for (const SoapTypeInfo* f : port.faults) {
                // A detail element without a namespace matches a fault class by name alone;
                // otherwise the namespaces must agree too. The first element that matches becomes
                // the typed detail, and the rest appear only in the XML text.
                if (f->xmlName == e->name && (e->ns.isEmpty() || f->ns == e->ns)) {
                    SoapObject o(*f);
                    ReadSoapObjectContent(*e, o);
                    detailObject = std::move(o);
                    break;
                }
            }
            if (!detailObject.isNull())
                break;
        }
    }
    throw SoapFault(code, text, actor, detailXml, std::move(detailObject));
}

} // namespace

// Checks the envelope first, then a fault, then reads headers and result. Each step throws on a
// reply it cannot use, so a returned SoapReply never stands for a fault.
SoapReply ParseSoapReply(const SoapPortInfo& port, const SoapOpInfo& op, const QByteArray& body)
{
    const SoapNode root = ParseSoapXml(body);
    if (root.name != QLatin1String("Envelope") || (root.ns != kSoap11EnvelopeNs && root.ns != kSoap12EnvelopeNs))
        throw SoapReplyError(QStringLiteral("The reply is not a SOAP envelope (root element %1)").arg(root.name));
    const SoapNode* bodyNode = root.child(QStringLiteral("Body"));
    // child() ignores namespaces, so a Body of another vocabulary or of the other SOAP version is
    // ruled out here.
    if (!bodyNode || bodyNode->ns != root.ns)
        throw SoapReplyError(QStringLiteral("The reply's SOAP envelope has no body"));
    const std::vector<const SoapNode*> content = bodyNode->elements();
    // Comes before the test for a missing result, so an operation that returns nothing still
    // reports a fault. throwFault does not return.
    if (!content.empty() && content.front()->name == QLatin1String("Fault") && content.front()->ns == root.ns)
        throwFault(port, *content.front());

    SoapReply reply;
    if (const SoapNode* headerNode = root.child(QStringLiteral("Header"))) {
        for (const SoapNode* h : headerNode->elements())
            for (const SoapHeaderBinding& b : port.headers)
                if (b.name == h->name) {
                    SoapObject o(*b.type);
                    ReadSoapHeader(*h, o);
                    reply.headers.push_back(std::move(o));
                    break;
                }
    }
    if (op.resultKind == Kind::None)
        return reply;
    if (content.empty())
        throw SoapReplyError(QStringLiteral("The reply to %1 has an empty body").arg(op.name));
    const SoapNode& response = *content.front();
    // In a literal reply the first body element is the result itself, and its name is not compared
    // with an expected one.
    if (port.isLiteral()) {
        reply.result = ReadSoapValue(response, op.resultKind, op.resultType, op.resultItemName);
        return reply;
    }
    // A wrapped reply to Login must hold LoginResponse, with the result in a child named by the
    // operation's table.
    if (response.name != op.extName + QLatin1String("Response"))
        throw SoapReplyError(QStringLiteral("The reply to %1 holds %2 instead of its response").arg(op.name, response.name));
    // Without the return element the result stays null, and no error is raised.
    if (const SoapNode* ret = response.child(op.returnName))
        reply.result = ReadSoapValue(*ret, op.resultKind, op.resultType, op.resultItemName);
    return reply;
}

// --- Errors ----------------------------------------------------------------------------

SoapError::SoapError(const QString& message) : std::runtime_error(MaskCredentials(message).toStdString()) {}

SoapTransportError::SoapTransportError(const QString& message, int httpStatus, bool timedOut)
    : SoapError(message), m_httpStatus(httpStatus), m_timedOut(timedOut)
{
}

// The base class masks only its combined message, so the fault string kept beside it is masked
// again. The detail text is stored as given; throwFault has masked it already.
SoapFault::SoapFault(const QString& code, const QString& faultString, const QString& actor, const QByteArray& detailXml,
                     SoapValue detail)
    : SoapError(QStringLiteral("SOAP fault %1: %2").arg(code, faultString)), m_code(code),
      m_string(MaskCredentials(faultString)), m_actor(actor), m_detailXml(detailXml), m_detail(std::move(detail))
{
}

// The comparison is case-sensitive, hence the spellings that differ only in case. badValue and
// MaskCredentials both work from this list, so a new credential element is added here once.
const QStringList& CredentialElementNames()
{
    static const QStringList names = {
        QStringLiteral("UserPass"),         QStringLiteral("password"),   QStringLiteral("Password"),
        QStringLiteral("PASSWORD"),         QStringLiteral("PassWord"),   QStringLiteral("Sifre"),
        QStringLiteral("WcfUserPassword"),  QStringLiteral("kullaniciSifresi"), QStringLiteral("UserCredentials"),
        QStringLiteral("AuthHeader"),       QStringLiteral("Kimlik"),     QStringLiteral("SESSION_ID"),
        QStringLiteral("SESION_ID"),
    };
    return names;
}

// Replaces the content of credential elements, keeping their tags: a Sifre element holding abc
// keeps its tags around five asterisks. Text without such elements still goes through MaskSecrets.
QString MaskCredentials(const QString& text)
{
    // Compiled once, on the first call, with two patterns per name.
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> list;
        for (const QString& name : CredentialElementNames()) {
            // <p:Name attrs>...</p:Name>, written plainly or escaped inside a text.
            for (const auto& [lt, gt] : {std::pair<QString, QString>{"<", ">"}, {"&lt;", "&gt;"}}) {
                // Together the parts form four groups: the whole opening tag, the name inside it,
                // the content, and the closing tag. The replacement puts back groups 1 and 4, so
                // adding a group here would shift those numbers.
                const QString open = lt + QStringLiteral("((?:[\\w.-]+:)?") + name + QStringLiteral(")(?:\\s[^<>]*?)?") + gt;
                const QString close = lt + QStringLiteral("/(?:[\\w.-]+:)?") + name + QStringLiteral("\\s*") + gt;
                // The content match is the shortest one, so two credential elements in a row are
                // masked separately and the text between them survives. The dot also matches line
                // breaks, for values that span lines.
                list.append(QRegularExpression(QStringLiteral("(") + open + QStringLiteral(")(.*?)(") + close +
                                                   QStringLiteral(")"),
                                               QRegularExpression::DotMatchesEverythingOption));
            }
        }
        return list;
    }();
    QString out = text;
    for (const QRegularExpression& re : patterns)
        out.replace(re, QStringLiteral("\\1*****\\4"));
    // The values in use, wherever a peer repeated them.
    return MaskSecrets(out);
}

} // namespace soap
