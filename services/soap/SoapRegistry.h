#pragma once
// The registry of SOAP service units. Each unit's tables are resolved once into type,
// member, operation and port records whose look-ups are scoped to the unit: two units
// may register different classes under the same XML name and namespace, and each
// port reads and writes the classes of its own unit. Registration of a unit happens
// once; registering it again changes nothing, and nothing is ever unregistered.
#include "SoapDesc.h"

#include <QHash>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

namespace soap {

struct SoapTypeInfo;
struct SoapUnitInfo;
class SoapObject;
class SoapXmlWriter;
struct SoapNode;

// Behaviour that a class adds to the generic serializer; found through the class or
// the nearest base that has one.
struct SoapHooks {
    // Runs when an object of the class is created.
    void (*onCreate)(SoapObject& object) = nullptr;
    // Writes a header element in place of the generic writer.
    void (*writeHeader)(SoapXmlWriter& out, SoapObject& header, const QString& nodeName, const QString& nodeNs,
                        const QString& envelopeNs) = nullptr;
    // Reads a header element after the generic reader filled the members.
    void (*readHeader)(const SoapNode& node, SoapObject& header) = nullptr;
    // Declares on the envelope element the namespaces the header's writer expects there.
    void (*declareOnEnvelope)(SoapXmlWriter& out) = nullptr;
};

struct SoapMemberInfo {
    const MemberDesc* desc = nullptr;
    QString prop;
    QString xmlName;
    QString ns;          // explicit namespace; empty: decided by the writer
    QString itemName;
    Kind kind = Kind::String;
    const SoapTypeInfo* type = nullptr;   // for classes, arrays, enumerations and aliases
    Presence presence = Presence::Always; // resolved, never Auto
    unsigned flags = 0;
    bool isAttribute() const { return flags & mfAttribute; }
    bool isText() const { return flags & mfText; }
};

struct SoapTypeInfo {
    const TypeDesc* desc = nullptr;
    const SoapUnitInfo* unit = nullptr;
    QString className;
    QString xmlName;
    QString ns;
    const SoapTypeInfo* base = nullptr;
    std::vector<SoapMemberInfo> members;   // the bases' members first, in declaration order
    Kind itemKind = Kind::None;
    const SoapTypeInfo* itemType = nullptr;
    const SoapHooks* hooks = nullptr;
    bool isHeader = false;                 // a header class or derived from one
    Category category() const { return desc->category; }
    int memberIndex(const QString& prop) const;
    // Whether the value is one of the enumeration's XML values.
    bool hasEnumValue(const QString& xml) const;
};

struct SoapParamInfo {
    const ParamDesc* desc = nullptr;
    QString name;
    QString extName;
    QString ns;
    QString itemName;
    Kind kind = Kind::String;
    const SoapTypeInfo* type = nullptr;
    unsigned flags = 0;
};

struct SoapOpInfo {
    const OpDesc* desc = nullptr;
    QString name;
    QString extName;
    std::vector<SoapParamInfo> params;
    Kind resultKind = Kind::None;
    const SoapTypeInfo* resultType = nullptr;
    QString returnName;
    QString resultItemName;
    QString resultNs;
    unsigned returnFlags = 0;
};

struct SoapHeaderBinding {
    const SoapTypeInfo* type = nullptr;
    QString name;
    QString ns;
    bool required = false;
};

struct SoapPortInfo {
    const PortDesc* desc = nullptr;
    const SoapUnitInfo* unit = nullptr;
    QString name;
    QString ns;
    std::vector<SoapOpInfo> ops;
    std::vector<SoapHeaderBinding> headers;
    std::vector<const SoapTypeInfo*> faults;
    const SoapOpInfo* op(const QString& name) const;
    // The SOAPAction of the operation: the template with "%operationName%" replaced.
    QString soapAction(const SoapOpInfo& op) const;
    // Whether the single parameter object is itself the body element. A port whose
    // elements carry their own namespace (ioHasNamespace) is document/literal wrapped: its
    // request records are named like their operations, so they are the body element too.
    bool isLiteral() const { return desc->invokeOptions & (ioLiteral | ioHasNamespace); }
};

struct SoapUnitInfo {
    const UnitDesc* desc = nullptr;
    QString name;
    std::deque<SoapTypeInfo> types;   // stable addresses
    std::deque<SoapPortInfo> ports;
    QHash<QString, const SoapTypeInfo*> byClass;
    QHash<QString, const SoapTypeInfo*> byXml;   // key: namespace + '\n' + XML name
    const SoapTypeInfo* type(const QString& className) const;
    const SoapTypeInfo* typeByXml(const QString& ns, const QString& xmlName) const;
    // Counts of registered types by category.
    int count(Category category) const;
};

class SoapRegistry {
public:
    // The registry with every unit of the program registered.
    static SoapRegistry& instance();

    // Resolves and adds the unit; a unit already registered under that name is kept as
    // it is. Throws std::logic_error when a table names a type the unit lacks.
    const SoapUnitInfo& registerUnit(const UnitDesc& unit);
    // Adds the hooks of a class, for every unit registered later.
    void registerHooks(const char* className, const SoapHooks* hooks);

    const SoapUnitInfo* unit(const QString& name) const;
    const SoapPortInfo* port(const QString& name) const;
    // Throws std::logic_error for an unknown unit, port or type.
    const SoapUnitInfo& requireUnit(const QString& name) const;
    const SoapPortInfo& requirePort(const QString& name) const;
    const SoapTypeInfo& requireType(const QString& unit, const QString& className) const;

private:
    SoapRegistry() = default;
    std::deque<SoapUnitInfo> m_units;
    QHash<QString, const SoapHooks*> m_hooks;
};

// The units built into the program, in registration order.
std::span<const UnitDesc* const> BuiltInSoapUnits();

// Whether values of the kind are objects on the client side (written only when set).
bool IsObjectKind(Kind kind);

} // namespace soap
