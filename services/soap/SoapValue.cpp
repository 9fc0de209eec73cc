/*
 * Implements the checked storage behind SOAP messages: a variant for one value, a deep-copying box
 * for nested objects, and objects whose slots run parallel to their type's member list. set turns
 * a name into a position and passes it to setSlot, which checks the value's kind before storing
 * it. The readers of SoapValue turn null into zero, an empty value or no object, and otherwise let
 * std::get throw when the alternative differs. The non-const get hands out the slot's value
 * itself, so writing through it neither checks the kind nor marks the member specified.
 */
#include "SoapValue.h"

#include <stdexcept>

namespace soap {

// The pointer breaks a cycle of types: an object holds values, and a value can hold an object.
SoapObjectBox::SoapObjectBox(SoapObject object) : m_object(std::make_unique<SoapObject>(std::move(object))) {}
// The other box must be filled; one that was moved from holds a null pointer.
SoapObjectBox::SoapObjectBox(const SoapObjectBox& other) : m_object(std::make_unique<SoapObject>(*other.m_object)) {}
// The copy is complete before the old object is released, so a copy that throws leaves this box
// unchanged.
SoapObjectBox& SoapObjectBox::operator=(const SoapObjectBox& other)
{
    if (this != &other)
        m_object = std::make_unique<SoapObject>(*other.m_object);
    return *this;
}
SoapObjectBox::~SoapObjectBox() = default;

SoapValue::SoapValue(SoapObject object) : v(SoapObjectBox(std::move(object))) {}

QString SoapValue::text() const
{
    if (isNull())
        return QString();
    return std::get<QString>(v);
}

qint32 SoapValue::toInt() const
{
    return isNull() ? 0 : std::get<qint32>(v);
}

// Also takes a qint32, because CheckValueKind lets an int stand in a Long member. toInt does not
// narrow the other way.
qint64 SoapValue::toLong() const
{
    if (isNull())
        return 0;
    if (const qint32* i = std::get_if<qint32>(&v))
        return *i;
    return std::get<qint64>(v);
}

double SoapValue::toDouble() const
{
    return isNull() ? 0.0 : std::get<double>(v);
}

bool SoapValue::toBool() const
{
    return isNull() ? false : std::get<bool>(v);
}

QByteArray SoapValue::bytes() const
{
    return isNull() ? QByteArray() : std::get<QByteArray>(v);
}

const SoapObject* SoapValue::object() const
{
    if (isNull())
        return nullptr;
    return &*std::get<SoapObjectBox>(v);
}

SoapObject* SoapValue::object()
{
    if (isNull())
        return nullptr;
    return &*std::get<SoapObjectBox>(v);
}

// The shared empty array lets null be answered by reference.
const SoapArray& SoapValue::array() const
{
    static const SoapArray empty;
    if (isNull())
        return empty;
    return std::get<SoapArray>(v);
}

// Null passes for every kind. Otherwise the alternative must fit: a qint32 of 7 suits Int and
// Long, a qint64 of 7 suits only Long. An array is checked item by item, and the first misfit
// throws.
void CheckValueKind(const SoapValue& value, Kind kind, const SoapTypeInfo* type, const QString& what)
{
    if (value.isNull())
        return;
    bool ok = false;
    switch (kind) {
    case Kind::None:
        break;
    case Kind::String:
    case Kind::DateTime:
    case Kind::Date:
    case Kind::Time:
    case Kind::Decimal:
    case Kind::Guid:
    case Kind::XmlData:
        ok = std::holds_alternative<QString>(value.v);
        break;
    // Without a type there is no list of values to compare with, so any text passes.
    case Kind::Enum:
        ok = std::holds_alternative<QString>(value.v) && (!type || type->hasEnumValue(value.text()));
        break;
    case Kind::Int:
        ok = std::holds_alternative<qint32>(value.v);
        break;
    case Kind::Long:
        ok = std::holds_alternative<qint64>(value.v) || std::holds_alternative<qint32>(value.v);
        break;
    case Kind::Double:
        ok = std::holds_alternative<double>(value.v);
        break;
    case Kind::Boolean:
        ok = std::holds_alternative<bool>(value.v);
        break;
    case Kind::Base64:
        ok = std::holds_alternative<QByteArray>(value.v);
        break;
    case Kind::Class:
        // Types are compared by address, so a class of the same name from another unit does not
        // match. A null type accepts any object.
        if (const SoapObject* o = std::holds_alternative<SoapObjectBox>(value.v) ? value.object() : nullptr) {
            // An object of the member's class or of a class derived from it.
            for (const SoapTypeInfo* t = &o->type(); t && !ok; t = t->base)
                ok = !type || t == type;
        }
        break;
    case Kind::Array:
        ok = std::holds_alternative<SoapArray>(value.v);
        if (ok && type) {
            for (const SoapValue& item : value.array())
                CheckValueKind(item, type->itemType ? Kind::Class : type->itemKind, type->itemType, what);
        }
        break;
    }
    if (!ok)
        throw std::invalid_argument(QStringLiteral("Value of the wrong kind for %1").arg(what).toStdString());
}

// One slot per member, inherited ones included. The hook runs last because it may already set
// members.
SoapObject::SoapObject(const SoapTypeInfo& type) : m_type(&type), m_slots(type.members.size())
{
    if (type.hooks && type.hooks->onCreate)
        type.hooks->onCreate(*this);
}

SoapObject SoapObject::create(const QString& unit, const QString& className)
{
    return SoapObject(SoapRegistry::instance().requireType(unit, className));
}

size_t SoapObject::index(const QString& prop) const
{
    const int i = m_type->memberIndex(prop);
    if (i < 0)
        throw std::invalid_argument(
            QStringLiteral("%1 has no member %2").arg(m_type->className, prop).toStdString());
    return size_t(i);
}

void SoapObject::set(const QString& prop, SoapValue value)
{
    setSlot(index(prop), std::move(value));
}

// at() throws for a bad position before the unchecked m_slots access, and a failed check leaves
// the slot as it was. Assigning null marks the member specified too.
void SoapObject::setSlot(size_t i, SoapValue value)
{
    const SoapMemberInfo& m = m_type->members.at(i);
    CheckValueKind(value, m.kind, m.type, m_type->className + u'.' + m.prop);
    m_slots[i].value = std::move(value);
    m_slots[i].specified = true;
}

const SoapValue& SoapObject::get(const QString& prop) const
{
    return m_slots[index(prop)].value;
}

SoapValue& SoapObject::get(const QString& prop)
{
    return m_slots[index(prop)].value;
}

bool SoapObject::isSpecified(const QString& prop) const
{
    return m_slots[index(prop)].specified;
}

} // namespace soap
