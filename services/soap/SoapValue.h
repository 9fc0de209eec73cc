#pragma once
// The generic value of a SOAP message: a scalar, an object of a registered type with
// one slot per member, or an array. Objects own their object members and array items
// (values are copied deeply and freed with their owner). An optional member carries a
// "specified" bit: assigning the member sets it, and only specified optional members
// are written.
#include "SoapRegistry.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <variant>
#include <vector>

namespace soap {

class SoapObject;
struct SoapValue;
using SoapArray = std::vector<SoapValue>;

// An owned object, copied deeply.
class SoapObjectBox {
public:
    explicit SoapObjectBox(SoapObject object);
    SoapObjectBox(const SoapObjectBox& other);
    SoapObjectBox(SoapObjectBox&&) noexcept = default;
    SoapObjectBox& operator=(const SoapObjectBox& other);
    SoapObjectBox& operator=(SoapObjectBox&&) noexcept = default;
    ~SoapObjectBox();
    SoapObject& operator*() const { return *m_object; }
    SoapObject* operator->() const { return m_object.get(); }

private:
    std::unique_ptr<SoapObject> m_object;
};

struct SoapValue {
    // Null; text kinds (string, decimal, dates, guid, enumeration, XML data); xs:int;
    // xs:long; xs:double; xs:boolean; base64 bytes; an object; an array.
    std::variant<std::monostate, QString, qint32, qint64, double, bool, QByteArray, SoapObjectBox, SoapArray> v;

    SoapValue() = default;
    SoapValue(const QString& s) : v(s) {}
    SoapValue(const char* s) : v(QString::fromUtf8(s)) {}
    SoapValue(qint32 i) : v(i) {}
    SoapValue(qint64 i) : v(i) {}
    SoapValue(double d) : v(d) {}
    SoapValue(bool b) : v(b) {}
    SoapValue(const QByteArray& bytes) : v(bytes) {}
    SoapValue(SoapObject object);
    SoapValue(SoapArray array) : v(std::move(array)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(v); }
    // The text of a text kind; "" for null. Throws std::bad_variant_access otherwise.
    QString text() const;
    qint32 toInt() const;           // 0 for null
    qint64 toLong() const;          // 0 for null
    double toDouble() const;        // 0 for null
    bool toBool() const;            // false for null
    QByteArray bytes() const;
    const SoapObject* object() const;   // null for null
    SoapObject* object();
    const SoapArray& array() const;     // an empty array for null
};

// The SOAP header attributes and the settings of headers that steer their own element.
struct SoapHeaderFields {
    bool mustUnderstand = false;
    QString actor;
    bool alwaysMustUnderstand = false;   // write mustUnderstand="0" when not required
    QString nodeName;                    // fixed element name; empty: the name the port gives
    QString childNamespace;              // namespace of the children; kept from the first writing
    QString headerNamespace;             // fixed namespace of the element
    QString nodeNamespace;               // kept from the first writing
};

class SoapObject {
public:
    explicit SoapObject(const SoapTypeInfo& type);
    // An object of the class of the unit; throws std::logic_error when there is none.
    static SoapObject create(const QString& unit, const QString& className);

    const SoapTypeInfo& type() const { return *m_type; }

    // Assigns the member and marks it specified. Throws std::invalid_argument for an
    // unknown member or a value of another kind.
    void set(const QString& prop, SoapValue value);
    // The member's value (null when never assigned or received).
    const SoapValue& get(const QString& prop) const;
    SoapValue& get(const QString& prop);
    bool isSpecified(const QString& prop) const;

    // Shortcuts for get().
    QString text(const QString& prop) const { return get(prop).text(); }
    qint32 toInt(const QString& prop) const { return get(prop).toInt(); }
    bool toBool(const QString& prop) const { return get(prop).toBool(); }
    const SoapObject* object(const QString& prop) const { return get(prop).object(); }
    const SoapArray& array(const QString& prop) const { return get(prop).array(); }

    // By position, in the order of SoapTypeInfo::members.
    const SoapValue& slot(size_t index) const { return m_slots[index].value; }
    bool slotSpecified(size_t index) const { return m_slots[index].specified; }
    void setSlot(size_t index, SoapValue value);

    // The element content of an object whose type's members are not described.
    QByteArray rawXml;
    // Only used by header classes.
    SoapHeaderFields header;

private:
    struct Slot {
        SoapValue value;
        bool specified = false;
    };
    size_t index(const QString& prop) const;
    const SoapTypeInfo* m_type;
    std::vector<Slot> m_slots;
};

// Throws std::invalid_argument when the value cannot stand for the kind (and, for an
// enumeration, when it is not one of its values).
void CheckValueKind(const SoapValue& value, Kind kind, const SoapTypeInfo* type, const QString& what);

} // namespace soap
