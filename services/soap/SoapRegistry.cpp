/*
 * Turns the constant descriptor tables of the units into linked runtime infos and finds them again
 * by name. The first use of the registry installs the hooks and then registers the built-in units,
 * in four passes: types, their bases and hooks, flattened members, and ports. Each pass relies on
 * the look-ups filled by the ones before it. The infos point at one another and into the tables,
 * so the tables must outlive the registry and the containers must keep their elements in place as
 * they grow.
 */
#include "SoapRegistry.h"

#include <stdexcept>

namespace soap {

void RegisterWsSecurityHooks(SoapRegistry& registry);   // WsSecurity.cpp
void RegisterCyberSoftHooks(SoapRegistry& registry);    // EntCyberSoft.cpp

namespace {

// A null text becomes an empty string, which is why later steps can test isEmpty() for "not
// given".
QString text(const char* s)
{
    return s ? QString::fromUtf8(s) : QString();
}

// The line break keeps the two parts apart: "ab" + "c" and "a" + "bc" would otherwise share one
// key.
QString xmlKey(const QString& ns, const QString& name)
{
    return ns + u'\n' + name;
}

// A mistake in a table is a programming error, hence logic_error and not one of the SOAP errors.
[[noreturn]] void badTable(const QString& unit, const QString& what)
{
    throw std::logic_error(QStringLiteral("SOAP unit %1: %2").arg(unit, what).toStdString());
}

// Settles Auto in a fixed order: an explicit choice wins, then mfOptional, then the attribute
// rule, then the kind. An optional Int attribute is thus IfSpecified, a plain Int attribute
// Always, a String attribute IfNonNull, a Date element IfNonNull and a String element Always.
Presence resolvePresence(Presence p, Kind kind, unsigned flags)
{
    if (p != Presence::Auto)
        return p;
    if (flags & mfOptional)
        return Presence::IfSpecified;
    // A text attribute that was never given a value is left out: an empty identifier
    // attribute would make the element invalid. A number, flag or enumeration attribute
    // is a plain field like any other and goes out as its zero value.
    if (flags & mfAttribute) {
        const bool plainValue = kind == Kind::Int || kind == Kind::Long || kind == Kind::Double ||
                                kind == Kind::Boolean || kind == Kind::Enum;
        return plainValue ? Presence::Always : Presence::IfNonNull;
    }
    return IsObjectKind(kind) ? Presence::IfNonNull : Presence::Always;
}

// The kinds that cannot be handled without a resolved type. For other kinds a type reference is
// extra information, and a member may name one the unit does not hold.
bool needsType(Kind kind)
{
    return kind == Kind::Class || kind == Kind::Array || kind == Kind::Enum;
}

} // namespace

// Dates, times and decimals count as objects although they are kept as text, so an unset one is
// left out instead of being written as a zero value. Guid, Base64 and Enum fall under the default
// and count as plain values.
bool IsObjectKind(Kind kind)
{
    switch (kind) {
    case Kind::Class:
    case Kind::Array:
    case Kind::XmlData:
    case Kind::DateTime:
    case Kind::Date:
    case Kind::Time:
    case Kind::Decimal:
        return true;
    default:
        return false;
    }
}

// The index is into the flattened list, where base members come first. If a derived class repeats
// a base's property name, the base's member is found. -1 means there is none.
int SoapTypeInfo::memberIndex(const QString& prop) const
{
    for (size_t i = 0; i < members.size(); ++i)
        if (members[i].prop == prop)
            return int(i);
    return -1;
}

// Compares the wire value exactly, including case and any prefix; the identifier in the unit is
// not considered.
bool SoapTypeInfo::hasEnumValue(const QString& xml) const
{
    for (const EnumValueDesc& v : desc->enumValues)
        if (QString::fromUtf8(v.xml) == xml)
            return true;
    return false;
}

// Looks for the operation's own name, not its external one; null if the port lacks it.
const SoapOpInfo* SoapPortInfo::op(const QString& opName) const
{
    for (const SoapOpInfo& o : ops)
        if (o.name == opName)
            return &o;
    return nullptr;
}

// With the template "ns/%operationName%" and the external name "Send" the action is "ns/Send". A
// template without the placeholder is returned as it stands.
QString SoapPortInfo::soapAction(const SoapOpInfo& o) const
{
    QString action = text(desc->actionTemplate);
    action.replace(QLatin1String("%operationName%"), o.extName);
    return action;
}

const SoapTypeInfo* SoapUnitInfo::type(const QString& className) const
{
    return byClass.value(className, nullptr);
}

// Finds only types entered in pass 1 as registered and with an XML name of their own; null for all
// others.
const SoapTypeInfo* SoapUnitInfo::typeByXml(const QString& ns, const QString& xmlName) const
{
    return byXml.value(xmlKey(ns, xmlName), nullptr);
}

// Bases marked as not registered are left out of the count.
int SoapUnitInfo::count(Category category) const
{
    int n = 0;
    for (const SoapTypeInfo& t : types)
        if (t.desc->registered && t.desc->category == category)
            ++n;
    return n;
}

SoapRegistry& SoapRegistry::instance()
{
    // The pointer is set only when the lambda returns, so other threads wait until all units are
    // in. Code run inside it must use r, because calling instance() from there would re-enter an
    // initialization still in progress.
    static SoapRegistry* registry = [] {
        static SoapRegistry r;
        // Hooks come before units because registerUnit copies the hook pointers into the types;
        // hooks added later do not reach units already registered.
        RegisterWsSecurityHooks(r);
        RegisterCyberSoftHooks(r);
        for (const UnitDesc* u : BuiltInSoapUnits())
            r.registerUnit(*u);
        return &r;
    }();
    return *registry;
}

// The pointer is kept, not the hooks themselves, so they must live as long as the registry.
void SoapRegistry::registerHooks(const char* className, const SoapHooks* hooks)
{
    m_hooks.insert(QString::fromUtf8(className), hooks);
}

const SoapUnitInfo& SoapRegistry::registerUnit(const UnitDesc& desc)
{
    const QString unitName = text(desc.name);
    // The name alone decides: registering a second table under a known name returns the first unit
    // and ignores the new table.
    if (const SoapUnitInfo* existing = unit(unitName))
        return *existing;
    SoapUnitInfo& u = m_units.emplace_back();
    u.desc = &desc;
    u.name = unitName;

    // Pass 1: the types and their names.
    for (const TypeDesc& t : desc.types) {
        SoapTypeInfo& info = u.types.emplace_back();
        info.desc = &t;
        info.unit = &u;
        info.className = text(t.className);
        // The class name stands in as XML name, for instance as a default item name, but such a
        // type is not entered in byXml below.
        info.xmlName = t.xmlName ? text(t.xmlName) : info.className;
        info.ns = text(t.ns);
        info.itemKind = t.itemKind;
        if (u.byClass.contains(info.className))
            badTable(unitName, QStringLiteral("class %1 listed twice").arg(info.className));
        u.byClass.insert(info.className, &info);
        if (t.registered && t.xmlName)
            u.byXml.insert(xmlKey(info.ns, info.xmlName), &info);
    }

    // Pass 2: bases, items and hooks.
    for (SoapTypeInfo& info : u.types) {
        // Runs after all types are known, so a table may name a base or item class that is listed
        // further down.
        const TypeDesc& t = *info.desc;
        if (t.base) {
            info.base = u.type(text(t.base));
            // A base outside the unit is a code base ("TXSDateTime"): it only brings hooks.
        }
        if (t.itemType) {
            info.itemType = u.type(text(t.itemType));
            if (!info.itemType)
                badTable(unitName, QStringLiteral("item type %1 of %2 unknown").arg(text(t.itemType), info.className));
        }
        // Climbs from the class to its bases, and the nearest hooks win. It follows the names in
        // the tables, not info.base, so that a base outside the unit is still looked up: a class
        // based on "TXSDateTime" tries its own name, then "TXSDateTime", and stops there because
        // the unit has no such type.
        for (const char* name = t.className; name;) {
            const QString n = text(name);
            if (const SoapHooks* h = m_hooks.value(n, nullptr)) {
                info.hooks = h;
                break;
            }
            const SoapTypeInfo* b = u.type(n);
            name = b ? b->desc->base : nullptr;
        }
    }

    // Pass 3: the members, the bases' members first.
    for (SoapTypeInfo& info : u.types) {
        // Each ancestor is put in front, so the root ends up first and the class itself last. This
        // order gives the order of the members.
        std::vector<const SoapTypeInfo*> chain;
        for (const SoapTypeInfo* t = &info; t; t = t->base) {
            // A chain of up to 33 classes, the class itself included, passes; a longer one is
            // taken for a loop.
            if (chain.size() > 32)
                badTable(unitName, QStringLiteral("base loop at %1").arg(info.className));
            chain.insert(chain.begin(), t);
            // One header class anywhere in the chain is enough, so classes derived from a header
            // are accepted by SoapClient::setHeader as well.
            if (t->desc->category == Category::Header)
                info.isHeader = true;
        }
        for (const SoapTypeInfo* t : chain) {
            for (const MemberDesc& m : t->desc->members) {
                // Base members are copied into each derived type, so users of a type need not
                // climb its bases.
                SoapMemberInfo mi;
                mi.desc = &m;
                mi.prop = text(m.prop);
                mi.xmlName = m.xmlName ? text(m.xmlName) : mi.prop;
                mi.ns = text(m.ns);
                mi.kind = m.kind;
                mi.flags = m.flags;
                mi.presence = resolvePresence(m.presence, m.kind, m.flags);
                if (m.typeRef) {
                    mi.type = u.type(text(m.typeRef));
                    // An unknown reference is an error only for kinds that depend on it; otherwise
                    // the type stays null and the kind decides alone.
                    if (!mi.type && needsType(m.kind))
                        badTable(unitName,
                                 QStringLiteral("type %1 of %2.%3 unknown").arg(text(m.typeRef), info.className, mi.prop));
                } else if (needsType(m.kind)) {
                    badTable(unitName, QStringLiteral("%1.%2 needs a type").arg(info.className, mi.prop));
                }
                mi.itemName = text(m.itemName);
                // An array without an item name takes the XML name of its item class, so an item
                // class with the XML name "Item" gives "Item" elements; without an item class the
                // name is "string".
                if (mi.itemName.isEmpty() && mi.type && mi.type->desc->category == Category::Array)
                    mi.itemName = mi.type->itemType ? mi.type->itemType->xmlName : QStringLiteral("string");
                info.members.push_back(std::move(mi));
            }
        }
    }

    // Pass 4: the ports.
    for (const PortDesc& p : desc.ports) {
        // Ports come last, as their parameters, results, headers and faults refer to types by
        // class name within the same unit.
        SoapPortInfo& port = u.ports.emplace_back();
        port.desc = &p;
        port.unit = &u;
        port.name = text(p.name);
        port.ns = text(p.ns);
        for (const OpDesc& o : p.ops) {
            SoapOpInfo& op = port.ops.emplace_back();
            op.desc = &o;
            op.name = text(o.name);
            op.extName = o.extName ? text(o.extName) : op.name;
            for (const ParamDesc& pd : o.params) {
                SoapParamInfo& pi = op.params.emplace_back();
                pi.desc = &pd;
                pi.name = text(pd.name);
                pi.extName = pd.extName ? text(pd.extName) : pi.name;
                pi.ns = text(pd.ns);
                pi.kind = pd.kind;
                pi.flags = pd.flags;
                pi.itemName = text(pd.itemName);
                // Stricter than for members: a parameter's type reference must resolve whatever
                // its kind.
                if (pd.typeRef) {
                    pi.type = u.type(text(pd.typeRef));
                    if (!pi.type)
                        badTable(unitName, QStringLiteral("type %1 of %2(%3) unknown").arg(text(pd.typeRef), op.name, pi.name));
                }
            }
            op.resultKind = o.resultKind;
            if (o.resultType) {
                op.resultType = u.type(text(o.resultType));
                if (!op.resultType)
                    badTable(unitName, QStringLiteral("result type %1 of %2 unknown").arg(text(o.resultType), op.name));
            }
            // The default is built from the operation's own name, not its external one: "GetList"
            // gives "GetListResult".
            op.returnName = o.returnName ? text(o.returnName) : op.name + QStringLiteral("Result");
            op.returnFlags = o.returnFlags;
            op.resultItemName = text(o.resultItemName);
            // Same default as for array members in pass 3.
            if (op.resultItemName.isEmpty() && op.resultType && op.resultType->desc->category == Category::Array)
                op.resultItemName = op.resultType->itemType ? op.resultType->itemType->xmlName : QStringLiteral("string");
            op.resultNs = text(o.resultNs);
        }
        for (const HeaderBindingDesc& h : p.headers) {
            SoapHeaderBinding& b = port.headers.emplace_back();
            b.type = u.type(text(h.className));
            if (!b.type)
                badTable(unitName, QStringLiteral("header class %1 unknown").arg(text(h.className)));
            b.name = text(h.name);
            b.ns = text(h.ns);
            b.required = h.required;
        }
        // Faults are kept as resolved types, in table order.
        for (const char* f : p.faults) {
            const SoapTypeInfo* ft = u.type(text(f));
            if (!ft)
                badTable(unitName, QStringLiteral("fault class %1 unknown").arg(text(f)));
            port.faults.push_back(ft);
        }
    }

    return u;
}

const SoapUnitInfo* SoapRegistry::unit(const QString& name) const
{
    // Also how registerUnit notices a repeated registration, so an unknown name must give null and
    // not throw.
    for (const SoapUnitInfo& u : m_units)
        if (u.name == name)
            return &u;
    return nullptr;
}

// Searches all units in the order of registration. Port names carry no unit, so if two units share
// one, the first registered is returned.
const SoapPortInfo* SoapRegistry::port(const QString& name) const
{
    for (const SoapUnitInfo& u : m_units)
        for (const SoapPortInfo& p : u.ports)
            if (p.name == name)
                return &p;
    return nullptr;
}

// The require look-ups are for names fixed in the code: a miss throws logic_error where the plain
// ones return null.
const SoapUnitInfo& SoapRegistry::requireUnit(const QString& name) const
{
    if (const SoapUnitInfo* u = unit(name))
        return *u;
    throw std::logic_error(QStringLiteral("No SOAP unit %1").arg(name).toStdString());
}

const SoapPortInfo& SoapRegistry::requirePort(const QString& name) const
{
    if (const SoapPortInfo* p = port(name))
        return *p;
    throw std::logic_error(QStringLiteral("No SOAP port %1").arg(name).toStdString());
}

// An unknown unit is reported by requireUnit before the class is looked up.
const SoapTypeInfo& SoapRegistry::requireType(const QString& unitName, const QString& className) const
{
    if (const SoapTypeInfo* t = requireUnit(unitName).type(className))
        return *t;
    throw std::logic_error(QStringLiteral("No class %1 in SOAP unit %2").arg(className, unitName).toStdString());
}

} // namespace soap
