#pragma once
// The descriptor tables of a SOAP service unit: its types with their members, its port
// types with their operations, headers and faults. Everything here is plain constant
// data, so that a unit is a table and not code; the registry (SoapRegistry.h) resolves
// the names into runtime look-ups scoped to the unit.
//
// Names are UTF-8 (member names may hold Turkish letters). A null text means "none";
// where an external name is null, the property name is the XML name.
#include <cstdint>
#include <span>

namespace soap {

// Member flags, with the bit values that the registrations of the services use.
enum MemberFlag : unsigned {
    mfOptional = 1,      // may be absent; the member carries a "specified" flag
    mfUnbounded = 2,     // repeats without a wrapper element
    mfNillable = 4,      // a null value goes out as xsi:nil="true"
    mfUnqualified = 8,   // the element is in no namespace
    mfAttribute = 16,    // an XML attribute of the owner's element
    mfText = 32,         // the text content of the owner's element
    mfReference = 128,   // an element named after the member, in its type's own namespace
    mfQualified = 256,
    // Ours, not the platform's: a string member that keeps the XML it was read from.
    // Reading the owner's element stores that element's XML text in it, start and end
    // tags included; writing sends it, once set, as the escaped text of an element named
    // after the member, after the owner's other members.
    mfRawXml = 1u << 16,
};

// The kinds of parameters, results and members. Decimal, date, time, date-time, guid,
// enumeration values and XML fragments are kept as their XML text.
enum class Kind : std::uint8_t {
    None,      // an operation without a result
    String,
    Int,       // xs:int
    Long,      // xs:long
    Double,
    Boolean,
    DateTime,
    Date,
    Time,
    Decimal,
    Base64,    // xs:base64Binary, kept as the decoded bytes
    Guid,
    XmlData,   // an XML fragment kept unparsed
    Enum,
    Class,
    Array,
};

// When an element or attribute of a member is written.
enum class Presence : std::uint8_t {
    Auto,         // optional members: IfSpecified; attributes, objects and object-like values: IfNonNull; else Always
    Always,       // always; an unset scalar goes out as its zero value
    IfSpecified,  // only after the member was assigned
    IfNonNull,    // whenever it holds a value
};

enum class Category : std::uint8_t { Class, Header, Fault, Array, Enum, Alias, Simple };

// Serialize options of a type.
enum SerializeOption : unsigned {
    xoLiteralParam = 1,   // the single parameter or result object is itself the body element
    xoInlineArrays = 2,   // array items repeat without a wrapper element
    xoHolderClass = 4,
};

// Invoke options of a port. A port without ioDocument is RPC/encoded.
enum InvokeOption : unsigned {
    ioDocument = 1,
    ioLiteral = 2,
    ioHasNamespace = 4,
};

struct MemberDesc {
    const char* prop;                 // property name ("Name_")
    const char* xmlName = nullptr;    // XML name when it differs ("Name")
    Kind kind = Kind::String;
    const char* typeRef = nullptr;    // class, array, enumeration or alias of the same unit
    unsigned flags = 0;
    const char* ns = nullptr;         // namespace of the element when not the owner's
    const char* itemName = nullptr;   // item element name of an array member
    Presence presence = Presence::Auto;
};

struct EnumValueDesc {
    const char* ident;   // identifier in the unit ("wsu_MessageExpired")
    const char* xml;     // value on the wire ("wsu:MessageExpired")
};

struct TypeDesc {
    const char* className;
    const char* xmlName;            // null: not registered under an XML name of its own
    const char* ns;
    const char* base = nullptr;     // base class of the same unit (or a code base such as "TXSDateTime")
    Category category = Category::Class;
    std::span<const MemberDesc> members = {};
    Kind itemKind = Kind::None;     // arrays: kind of the items; aliases: the aliased kind
    const char* itemType = nullptr; // arrays of classes: the item class
    std::span<const EnumValueDesc> enumValues = {};
    unsigned serializeOptions = 0;
    bool registered = true;         // false for bases that only exist to be derived from
    // The members are not described: a received element is kept as raw XML, and an
    // object of the type writes that XML back unchanged.
    bool opaque = false;
};

struct ParamDesc {
    const char* name;
    const char* extName = nullptr;
    Kind kind = Kind::String;
    const char* typeRef = nullptr;
    unsigned flags = 0;
    const char* ns = nullptr;
    const char* itemName = nullptr;
};

struct OpDesc {
    const char* name;
    const char* extName = nullptr;
    std::span<const ParamDesc> params = {};
    Kind resultKind = Kind::None;
    const char* resultType = nullptr;
    const char* returnName = nullptr;
    unsigned returnFlags = 0;
    const char* resultItemName = nullptr;
    const char* resultNs = nullptr;
};

// A header class that the port sends with every operation once the caller set it.
struct HeaderBindingDesc {
    const char* className;
    const char* name;
    const char* ns;
    bool required = false;
};

// Where the port's default address comes from: a setting holding the server's base
// address, followed by the fixed path of the service.
struct AddressDesc {
    const char* section = nullptr;
    const char* key = nullptr;
    const char* defaultValue = nullptr;
    const char* path = nullptr;
    const char* wsdlSuffix = nullptr;
    const char* serviceName = nullptr;
    const char* portName = nullptr;
};

struct PortDesc {
    const char* name;
    const char* ns;
    const char* encoding = "utf-8";
    const char* actionTemplate = "";   // "%operationName%" is replaced by the operation's external name
    unsigned invokeOptions = 0;
    std::span<const OpDesc> ops = {};
    std::span<const HeaderBindingDesc> headers = {};
    std::span<const char* const> faults = {};
    AddressDesc address = {};
};

struct UnitDesc {
    const char* name;
    std::span<const TypeDesc> types;
    std::span<const PortDesc> ports = {};
};

} // namespace soap
