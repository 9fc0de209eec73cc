#pragma once
// The XML side of the SOAP layer: a namespace-aware writer that chooses and declares
// prefixes itself (so the output is fixed for a given message), a reply parser that
// refuses document type declarations and entities, the serializer of values after
// their descriptors, and the envelopes of document-style calls.
#include "SoapValue.h"

#include <QBuffer>
#include <QList>
#include <QXmlStreamWriter>

namespace soap {

extern const QString kSoap11EnvelopeNs;
extern const QString kSoap12EnvelopeNs;
extern const QString kXsiNs;

class SoapXmlWriter {
public:
    SoapXmlWriter();
    // The XML written so far.
    QByteArray data() const;

    void startDocument();
    // An element in the namespace: as the default namespace when asDefault, always
    // prefixed when forcePrefix, else without prefix when the namespace is the default
    // one in scope. Missing declarations are written on the element.
    void start(const QString& ns, const QString& name, bool asDefault = false, bool forcePrefix = false);
    void attribute(const QString& ns, const QString& name, const QString& value);
    void text(const QString& text);
    // XML that is already well formed, copied as it stands.
    void raw(const QByteArray& xml);
    void end();
    // An element under the given prefix (empty: as the default namespace), declared
    // on the element unless that prefix is already bound to the namespace.
    void startAs(const QString& ns, const QString& name, const QString& prefix);
    // An attribute under the given prefix, declared the same way.
    void attributeAs(const QString& ns, const QString& name, const QString& prefix, const QString& value);
    // A prefix bound to the namespace, declared on the current element when needed.
    QString prefixFor(const QString& ns);
    // Declares the prefix on the current element even when an outer element bound it to
    // the same namespace already.
    void declare(const QString& prefix, const QString& ns);

private:
    struct Scope {
        QList<QPair<QString, QString>> prefixes;   // namespace, prefix
        QString defaultNs;
    };
    QString inScope(const QString& ns) const;
    QString boundTo(const QString& prefix) const;
    bool prefixTaken(const QString& prefix) const;
    QByteArray m_data;
    QBuffer m_buffer;
    QXmlStreamWriter m_xml;
    QList<Scope> m_scopes;
    int m_counter = 0;
};

// A parsed element. Text pieces are children with an empty name. A tree is freed
// without recursion, whatever its depth.
struct SoapNode {
    SoapNode() = default;
    SoapNode(const SoapNode&) = default;
    SoapNode(SoapNode&&) noexcept = default;
    SoapNode& operator=(const SoapNode&) = default;
    SoapNode& operator=(SoapNode&&) noexcept = default;
    ~SoapNode();

    struct Attribute {
        QString ns;
        QString name;
        QString value;
        QString prefix;
        QString valueNs;   // xsi:type: the namespace its prefix stands for
    };
    QString ns;
    QString name;
    QString prefix;   // as the reply wrote it; written out again under the same one
    QString textPiece;   // for a text child
    QList<Attribute> attributes;
    std::vector<SoapNode> children;

    bool isText() const { return name.isEmpty(); }
    // The concatenated text children.
    QString text() const;
    // The first element child with the local name, null when none.
    const SoapNode* child(const QString& localName) const;
    std::vector<const SoapNode*> elements() const;
    // The attribute by namespace (any namespace when ns is null) and name.
    const Attribute* attribute(const QString& ns, const QString& name) const;
    bool isNil() const;
    // The children written out again as XML, each with the declarations it needs.
    QByteArray innerXml() const;
    // The element itself written out again as XML, with the declarations it needs.
    QByteArray xml() const;
};

// What a reply may hold: elements nested deeper than this, or more nodes (elements and
// text pieces) than this, are refused before they cost the program its stack or memory.
inline constexpr int kSoapMaxDepth = 256;
inline constexpr int kSoapMaxNodes = 1000000;

// Parses a reply or fragment. Throws SoapReplyError for XML that is not well formed,
// for any document type declaration or entity reference, and beyond the limits above.
SoapNode ParseSoapXml(const QByteArray& xml);

// --- Values ---------------------------------------------------------------------------

// Writes the value as the element (ns, name).
void WriteSoapValue(SoapXmlWriter& out, const QString& ns, const QString& name, Kind kind, const SoapTypeInfo* type,
                    const SoapValue& value, const QString& itemName = QString(), unsigned flags = 0);
// Writes the attributes and children of the object; children are in childNs unless
// their member says otherwise. The two halves exist on their own for writers that add
// attributes of their own between them.
void WriteSoapObjectContent(SoapXmlWriter& out, const SoapObject& object, const QString& childNs);
void WriteSoapObjectAttributes(SoapXmlWriter& out, const SoapObject& object);
void WriteSoapObjectChildren(SoapXmlWriter& out, const SoapObject& object, const QString& childNs);
// Reads the element as a value of the kind. Throws SoapReplyError for a value that
// does not parse.
SoapValue ReadSoapValue(const SoapNode& node, Kind kind, const SoapTypeInfo* type, const QString& itemName = QString());
// Fills the object's members from the element's attributes and children.
void ReadSoapObjectContent(const SoapNode& node, SoapObject& object);
// The XML text of a scalar value.
QString SoapScalarText(Kind kind, const SoapValue& value);

// --- Headers --------------------------------------------------------------------------

// Writes the header object as an element of the header block: through its class's hook
// when it has one, else as a prefixed element (nodeNs, nodeName) with the attributes
// mustUnderstand and actor in the envelope namespace.
void WriteSoapHeader(SoapXmlWriter& out, SoapObject& header, const QString& nodeName, const QString& nodeNs,
                     const QString& envelopeNs = kSoap11EnvelopeNs);
// The header element alone, as XML.
QByteArray SoapHeaderXml(SoapObject& header, const QString& nodeName = QString(), const QString& nodeNs = QString(),
                         const QString& envelopeNs = kSoap11EnvelopeNs);
// Reads a header element into the object (members, then the class's hook).
void ReadSoapHeader(const SoapNode& node, SoapObject& header);

// --- Envelopes ------------------------------------------------------------------------

// The request envelope of the operation with its arguments in parameter order and the
// header objects to send. Throws std::invalid_argument for a wrong argument count or kind.
QByteArray BuildSoapRequest(const SoapPortInfo& port, const SoapOpInfo& op, const std::vector<SoapValue>& args,
                            const std::vector<SoapObject*>& headers = {});

struct SoapReply {
    SoapValue result;
    std::vector<SoapObject> headers;   // the reply's headers of the port's header classes
};
// Reads a reply envelope. A fault raises SoapFault; anything else that is not the
// operation's response raises SoapReplyError.
SoapReply ParseSoapReply(const SoapPortInfo& port, const SoapOpInfo& op, const QByteArray& body);

} // namespace soap
