// The Izibiz integrator's e-invoice and e-archive ports: literal request records with a
// session header, unqualified members, attributes and same-named records.
#include "LocalHttpServer.h"
#include "SoapClient.h"
#include "SoapTestSupport.h"

#include <gtest/gtest.h>

using namespace soap;

namespace {

// Checks two related SOAP ports, e-invoice and e-archive, whose types are registered in separate
// units that partly reuse the same class names. Each port has a pair of helpers, one creating a
// record in its unit and one serializing that record for a named operation, and the tests compare
// the resulting body with literal XML. Replies are parsed from hand-written envelopes, once over a
// local HTTP server and otherwise directly, to see that each element lands in the right record
// type. Request elements are namespace-qualified while their members are not, which is why
// xmlns="" recurs in the expected text.
const QString kW = QStringLiteral("http://izibiz.invalid/ei/wsdl");

SoapObject iz(const char* cls)
{
    return SoapObject::create("WSDLIzibiz", cls);
}

// Serializes one request record without any network traffic. The operation must be registered on
// the port, because the lookup result is dereferenced at once. The outer element comes from the
// record and not from the operation: "Login" sends LoginRequest, and "getApplicationResponse"
// sends getAppRespRequest.
std::string request(const char* op, const SoapObject& o)
{
    const SoapPortInfo& p = SoapRegistry::instance().requirePort("EFaturaOIBPort");
    return SoapBodyOf(BuildSoapRequest(p, *p.op(op), {o}));
}

// With a null session the id stays unset, yet the header still writes an empty SESSION_ID element.
// The login test relies on this, as no session exists at that point.
SoapObject header(const char* session)
{
    SoapObject h = iz("REQUEST_HEADERType");
    if (session)
        h.set("SESSION_ID", session);
    return h;
}

TEST(IzibizTest, TheUnitRegistersItsTypes)
{
    const SoapUnitInfo& unit = SoapRegistry::instance().requireUnit("WSDLIzibiz");
    // Faults are added to the classes, so the total stays the same if a record moves from one
    // category to the other.
    EXPECT_EQ(unit.count(Category::Class) + unit.count(Category::Fault), 91);
    EXPECT_EQ(unit.count(Category::Array), 20);
    EXPECT_EQ(unit.count(Category::Enum), 4);
    EXPECT_EQ(unit.count(Category::Alias), 1);
    EXPECT_EQ(CountTypesWithOption(unit, xoLiteralParam), 29 + 7);
    // External member names: the members with a trailing underscore, and the item names of
    // the list members.
    int external = 0;
    // Walks the static member descriptors, where a null pointer means that no separate external
    // name was given. A member with both an element name and an item name still counts once.
    for (const SoapTypeInfo& t : unit.types)
        for (const MemberDesc& m : t.desc->members)
            external += m.xmlName != nullptr || m.itemName != nullptr;
    EXPECT_EQ(external, 19);
    const SoapPortInfo& p = SoapRegistry::instance().requirePort("EFaturaOIBPort");
    // Must hold before front() and back() are used, which need a list that is not empty.
    ASSERT_EQ(p.ops.size(), 18u);
    EXPECT_EQ(p.ops.back().params[0].name, "response");
    // An empty action is the registered value here; the reply test below checks that it still goes
    // out as a quoted empty header.
    EXPECT_EQ(p.soapAction(p.ops.front()), "");
    EXPECT_TRUE(p.faults.empty());
    // Same XML names, different records.
    EXPECT_EQ(unit.type("HEADER2")->xmlName, "HEADER");
    // The differing member counts show that the two HEADER records are not interchangeable. The
    // right one has to be chosen by the member that holds it, since the element name is the same
    // for both.
    EXPECT_NE(unit.type("HEADER2")->members.size(), unit.type("HEADER")->members.size());
    EXPECT_EQ(unit.type("ENVELOPE3")->xmlName, "ENVELOPE");
    EXPECT_EQ(unit.type("MARK2")->xmlName, "MARK");
}

// A login still carries the header with its session id; the credentials are masked in
// any error text.
TEST(IzibizTest, LoginAndSendInvoice)
{
    SoapObject login = iz("LoginRequest");
    login.set("REQUEST_HEADER", header(nullptr));
    login.set("USER_NAME", "kullanici");
    login.set("PASSWORD", "gizli");
    // The outer element sets a default namespace, so each direct member has to reset it with
    // xmlns="" to stay unqualified. Deeper elements such as SESSION_ID inherit the reset and need
    // no attribute of their own.
    EXPECT_EQ(request("Login", login),
              "<LoginRequest xmlns=\"http://izibiz.invalid/ei/wsdl\"><REQUEST_HEADER xmlns=\"\"><SESSION_ID></SESSION_ID>"
              "</REQUEST_HEADER><USER_NAME xmlns=\"\">kullanici</USER_NAME><PASSWORD xmlns=\"\">gizli</PASSWORD>"
              "</LoginRequest>");
    // The PASSWORD start tag carries an xmlns attribute in this body, so the masking has to
    // recognize the element even when its tag is more than the bare name.
    EXPECT_EQ(MaskCredentials(QString::fromStdString(request("Login", login))).indexOf("gizli"), -1);

    // Invoices repeat directly in the request after the parties; their ids are attributes.
    SoapObject sender = iz("SENDER");
    sender.set("vkn", "1234567890");
    sender.set("alias", "urn:mail:gb");
    SoapObject receiver = iz("RECEIVER");
    receiver.set("vkn", "9876543210");
    SoapObject content = iz("base64Binary");
    // Binary content is set as raw bytes and encoded by the writer. These ten bytes become
    // PEludm9pY2UvPg==, padded with two equals signs because one byte is left over after three
    // groups of three.
    content.set("Text", QByteArray("<Invoice/>"));
    SoapObject first = iz("INVOICE");
    first.set("ID", "ABC2020000000001");
    first.set("UUID", "u-1");
    first.set("CONTENT", content);
    SoapObject second = iz("INVOICE");
    // Set after content was stored in the first invoice, so just the second one carries the
    // attribute. The expected body depends on this order: moving the line above the first use
    // would add contentType to both.
    content.set("contentType", "application/xml");
    second.set("CONTENT", content);
    SoapObject send = iz("SendInvoiceRequest");
    send.set("REQUEST_HEADER", header("s-1"));
    send.set("SENDER", sender);
    send.set("RECEIVER", receiver);
    send.set("INVOICE", SoapArray{first, second});
    // SENDER and RECEIVER consist of attributes alone and close themselves. The second INVOICE has
    // neither ID nor UUID, and unset attributes are left out here instead of being written empty.
    EXPECT_EQ(request("SendInvoice", send),
              "<SendInvoiceRequest xmlns=\"http://izibiz.invalid/ei/wsdl\"><REQUEST_HEADER xmlns=\"\">"
              "<SESSION_ID>s-1</SESSION_ID></REQUEST_HEADER><SENDER xmlns=\"\" vkn=\"1234567890\" alias=\"urn:mail:gb\"/>"
              "<RECEIVER xmlns=\"\" vkn=\"9876543210\"/><INVOICE xmlns=\"\" ID=\"ABC2020000000001\" UUID=\"u-1\">"
              "<CONTENT>PEludm9pY2UvPg==</CONTENT></INVOICE><INVOICE xmlns=\"\"><CONTENT contentType=\"application/xml\">"
              "PEludm9pY2UvPg==</CONTENT></INVOICE></SendInvoiceRequest>");
}

// Names with a trailing underscore go out without it; the search key's dates as dates.
TEST(IzibizTest, ExternalNamesAndEnumerations)
{
    SoapObject key = iz("INVOICE_SEARCH_KEY");
    key.set("TO_", "urn:mail:pk");
    key.set("START_DATE", "2020-08-01");
    key.set("READ_INCLUDED", true);
    SoapObject get = iz("GetInvoiceRequest");
    get.set("REQUEST_HEADER", header("s-1"));
    get.set("INVOICE_SEARCH_KEY", key);
    // The searched text runs from the start tag to the end tag, so it also proves that no unset
    // member of the key is written between or after the three given ones.
    EXPECT_NE(request("GetInvoice", get).find("<INVOICE_SEARCH_KEY xmlns=\"\"><TO>urn:mail:pk</TO>"
                                              "<START_DATE>2020-08-01</START_DATE><READ_INCLUDED>true</READ_INCLUDED>"
                                              "</INVOICE_SEARCH_KEY>"),
              std::string::npos);
    SoapObject binary = iz("GetUserListBinaryRequest");
    binary.set("TYPE_", "XML");
    // The enumeration is checked when the value is assigned, not when the request is built. The
    // refused value leaves the earlier one in place, as the body below still says XML.
    EXPECT_THROW(binary.set("TYPE_", "JSON"), std::invalid_argument);
    EXPECT_EQ(request("GetUserListBinary", binary),
              "<GetUserListBinaryRequest xmlns=\"http://izibiz.invalid/ei/wsdl\"><TYPE xmlns=\"\">XML</TYPE>"
              "</GetUserListBinaryRequest>");
}

TEST(IzibizTest, RepliesAreReadIntoTheirRecords)
{
    TLocalHttpServer server;
    // The prefix is on the outer element alone and the members carry no namespace, which mirrors
    // the unqualified members of the requests. The second INVOICE is empty apart from its
    // attribute and must still produce an entry.
    server.setResponse(200, SoapReplyEnvelope("<ns2:GetInvoiceResponse xmlns:ns2=\"" + kW.toUtf8() + "\">"
                                              "<INVOICE ID=\"A1\" UUID=\"u-1\"><HEADER><SENDER>1234567890</SENDER>"
                                              "<TO>urn:mail:pk</TO><PAYABLE_AMOUNT currencyID=\"TRY\">118.00"
                                              "</PAYABLE_AMOUNT><GIB_STATUS_CODE>1300</GIB_STATUS_CODE></HEADER></INVOICE>"
                                              "<INVOICE ID=\"A2\"/></ns2:GetInvoiceResponse>"));
    SoapObject get = iz("GetInvoiceRequest");
    get.set("REQUEST_HEADER", header("s-1"));
    // The reply's repeated INVOICE elements come back directly as an array, without a response
    // record around them.
    const SoapValue r = SoapClient("EFaturaOIBPort", server.url("/iz")).call("GetInvoice", {get});
    ASSERT_EQ(r.array().size(), 2u);
    // A reference into r, so r has to stay alive for all the checks on the invoice.
    const SoapObject& invoice = *r.array()[0].object();
    EXPECT_EQ(invoice.text("ID"), "A1");
    // The element is plain HEADER, but the invoice's member is typed as HEADER2. The reader must
    // follow the member's type; choosing by element name could pick the other record.
    EXPECT_EQ(invoice.object("HEADER")->type().className, "HEADER2");
    EXPECT_EQ(invoice.object("HEADER")->text("TO_"), "urn:mail:pk");
    // An element with both text and attributes becomes a record: its content is kept under Text
    // and the attribute under its own name.
    EXPECT_EQ(invoice.object("HEADER")->object("PAYABLE_AMOUNT")->text("Text"), "118.00");
    EXPECT_EQ(invoice.object("HEADER")->object("PAYABLE_AMOUNT")->text("currencyID"), "TRY");
    EXPECT_EQ(invoice.object("HEADER")->toInt("GIB_STATUS_CODE"), 1300);
    EXPECT_EQ(r.array()[1].object()->text("ID"), "A2");
    // The header is still sent when the action is empty, as a pair of quotation marks with nothing
    // between them.
    EXPECT_EQ(server.requests().first().header("SOAPAction"), "\"\"");

    const SoapPortInfo& p = SoapRegistry::instance().requirePort("EFaturaOIBPort");
    // With two members in the response, REQUEST_RETURN and SESSION_ID, the result is a record, in
    // contrast to the bare array from GetInvoice.
    const SoapValue login = ParseSoapReply(p, *p.op("Login"),
                                           SoapReplyEnvelope("<ns2:LoginResponse xmlns:ns2=\"" + kW.toUtf8() + "\">"
                                                             "<REQUEST_RETURN><INTL_TXN_ID>7</INTL_TXN_ID><RETURN_CODE>0"
                                                             "</RETURN_CODE></REQUEST_RETURN><SESSION_ID>s-9</SESSION_ID>"
                                                             "</ns2:LoginResponse>"))
                                .result;
    EXPECT_EQ(login.object()->text("SESSION_ID"), "s-9");
    EXPECT_EQ(login.object()->object("REQUEST_RETURN")->get("INTL_TXN_ID").toLong(), 7);

    // The tax authority's application response: its own namespace, no header.
    SoapObject app = iz("getAppRespRequest");
    app.set("instanceIdentifier", "env-1");
    // The outer element takes a namespace other than the port's, so it cannot be assumed from the
    // port alone. The member inside is still unqualified.
    EXPECT_EQ(request("getApplicationResponse", app),
              "<getAppRespRequest xmlns=\"http://gib.gov.tr/vedop3/eFatura\"><instanceIdentifier xmlns=\"\">env-1"
              "</instanceIdentifier></getAppRespRequest>");
}

// --- The e-archive port ----------------------------------------------------------------

SoapObject arc(const char* cls)
{
    // Records for this port must come from its own unit. REQUEST_HEADERType exists in both units
    // with different members, and the other one has no SIGN_STATUS in its position.
    return SoapObject::create("WSDLIziBizArsiv", cls);
}

// The counterpart of request() for the archive port; it has the same need for a registered
// operation name.
std::string archiveRequest(const char* op, const SoapObject& o)
{
    const SoapPortInfo& p = SoapRegistry::instance().requirePort("EFaturaArchivePort");
    return SoapBodyOf(BuildSoapRequest(p, *p.op(op), {o}));
}

TEST(IzibizTest, TheArchiveUnitRegistersItsTypes)
{
    const SoapUnitInfo& unit = SoapRegistry::instance().requireUnit("WSDLIziBizArsiv");
    EXPECT_EQ(unit.count(Category::Class) + unit.count(Category::Fault), 92);
    EXPECT_EQ(unit.count(Category::Array), 13);
    EXPECT_EQ(unit.count(Category::Enum), 6);
    EXPECT_EQ(unit.count(Category::Alias), 13);
    EXPECT_EQ(CountTypesWithOption(unit, xoLiteralParam), 32);
    // Two simple types share the XML name "CLIENT_TXN_ID".
    EXPECT_EQ(unit.type("CLIENT_TXN_ID2")->xmlName, "CLIENT_TXN_ID");
    EXPECT_EQ(unit.type("CLIENT_TXN_ID")->xmlName, "CLIENT_TXN_ID");
    const SoapPortInfo& p = SoapRegistry::instance().requirePort("EFaturaArchivePort");
    ASSERT_EQ(p.ops.size(), 16u);
    EXPECT_EQ(p.ops.front().name, "WriteToArchive");
    EXPECT_EQ(p.ops.back().name, "GetEmailEarchiveInvoice");
    // The header of this port has the sign status before the attributes.
    const SoapTypeInfo& header = *unit.type("REQUEST_HEADERType");
    // Guards the index below: position 12 is the thirteenth of fourteen members. The other unit's
    // header has thirteen, which the last check of this test confirms.
    ASSERT_EQ(header.members.size(), 14u);
    EXPECT_EQ(header.members[12].prop, "SIGN_STATUS");
    EXPECT_EQ(SoapRegistry::instance().requireUnit("WSDLIzibiz").type("REQUEST_HEADERType")->members.size(), 13u);
}

// The ledger kinds go out with their blanks; the two wrapped lists hold their items in one
// element, every other list repeats its member's element.
TEST(IzibizTest, ArchiveRequests)
{
    SoapObject h = arc("REQUEST_HEADERType");
    h.set("SESSION_ID", "s-1");
    h.set("SIGN_STATUS", "SIGN_BY_CLIENTCER_TIFICATE");
    SoapObject doc = arc("DOCUMENT");
    doc.set("DONEM", "202008");
    doc.set("DOC_NAME", "kebir");
    // The enumeration's value is the wire text itself, blank included, and is not turned into an
    // identifier.
    doc.set("DOC_TYPE", "KEBIR DEFTERI");
    SoapObject second = arc("DOCUMENT");
    // The period and name are left unset here, and the expected body shows them as empty elements,
    // not as missing ones.
    second.set("DOC_TYPE", "YEVMIYE BERATI");
    SoapObject read = arc("GenericReadRequest");
    read.set("REQUEST_HEADER", h);
    read.set("DOCUMENT", SoapArray{doc, second});
    // DOCUMENT is an ordinary list: there is no surrounding element, and each item repeats the
    // member's name with its own xmlns="" reset.
    EXPECT_EQ(archiveRequest("GenericRead", read),
              "<GenericReadRequest xmlns=\"http://izibiz.invalid/ei/wsdl/archive\"><REQUEST_HEADER xmlns=\"\">"
              "<SESSION_ID>s-1</SESSION_ID><SIGN_STATUS>SIGN_BY_CLIENTCER_TIFICATE</SIGN_STATUS></REQUEST_HEADER>"
              "<DOCUMENT xmlns=\"\"><DONEM>202008</DONEM><DOC_NAME>kebir</DOC_NAME><DOC_TYPE>KEBIR DEFTERI</DOC_TYPE>"
              "</DOCUMENT><DOCUMENT xmlns=\"\"><DONEM></DONEM><DOC_NAME></DOC_NAME><DOC_TYPE>YEVMIYE BERATI</DOC_TYPE>"
              "</DOCUMENT></GenericReadRequest>");
    // An underscore in place of the blank is refused, so values must match the registered text
    // exactly. The request above was already compared, so this has no effect on it.
    EXPECT_THROW(doc.set("DOC_TYPE", "KEBIR_DEFTERI"), std::invalid_argument);

    SoapObject bytes = arc("base64Binary");
    bytes.set("Text", QByteArray("a"));
    SoapObject elements = arc("Elements");
    elements.set("ElementType", "XML");
    elements.set("ElementCount", 1);
    // Two equal entries must give two elements. Each holds the single byte "a", which encodes to
    // YQ==, and nothing is merged or dropped.
    elements.set("ElementList", SoapArray{bytes, bytes});
    SoapObject write = arc("ArchiveInvoiceWriteRequest");
    // One of the two wrapped lists: the member gives a single outer element and each item is named
    // Elements inside it. The ElementList within the same record repeats without a wrapper, so
    // both forms meet in one body.
    write.set("ArchiveInvoiceWriteContent", SoapArray{elements});
    EXPECT_EQ(archiveRequest("WriteToArchive", write),
              "<ArchiveInvoiceWriteRequest xmlns=\"http://izibiz.invalid/ei/wsdl/archive\">"
              "<ArchiveInvoiceWriteContent xmlns=\"\"><Elements><ElementType>XML</ElementType>"
              "<ElementCount>1</ElementCount><ElementList>YQ==</ElementList><ElementList>YQ==</ElementList></Elements>"
              "</ArchiveInvoiceWriteContent></ArchiveInvoiceWriteRequest>");

    SoapObject props = arc("INVOICE_PROPERTIES");
    props.set("EARSIV_FLAG", "Y");
    SoapObject extended = arc("ArchiveInvoiceExtendedRequest");
    // The second wrapped list, whose items are named INVOICE_PROPERTIES.
    extended.set("ArchiveInvoiceExtendedContent", SoapArray{props});
    // The searched text ends after the first flag, so the check fixes the wrapper and the item
    // name but leaves open what follows in the record.
    EXPECT_NE(archiveRequest("WriteToArchiveExtended", extended)
                  .find("<ArchiveInvoiceExtendedContent xmlns=\"\"><INVOICE_PROPERTIES><EARSIV_FLAG>Y</EARSIV_FLAG>"),
              std::string::npos);
}

TEST(IzibizTest, ArchiveReplies)
{
    const SoapPortInfo& p = SoapRegistry::instance().requirePort("EFaturaArchivePort");
    const QByteArray a = "http://izibiz.invalid/ei/wsdl/archive";
    // The INVOICE elements stand between single members and are gathered into one array member of
    // the response record. A list does not have to be the only content of a reply to be read this
    // way.
    const SoapValue info =
        ParseSoapReply(p, *p.op("ArchiveGetInvoiceInfo"),
                       SoapReplyEnvelope("<ns2:ArchiveGetInvoiceInfoResponse xmlns:ns2=\"" + a + "\"><PAGE_SIZE>10"
                                         "</PAGE_SIZE><INVOICE><HEADER><INVOICE_ID>A1</INVOICE_ID><SUB_STATUS>NEW"
                                         "</SUB_STATUS></HEADER></INVOICE><INVOICE><HEADER><UUID>u-2</UUID></HEADER>"
                                         "</INVOICE><REQUEST_RETURN><INTL_TXN_ID>5</INTL_TXN_ID><RETURN_CODE>0"
                                         "</RETURN_CODE></REQUEST_RETURN></ns2:ArchiveGetInvoiceInfoResponse>"))
            .result;
    // Refers into info, which therefore has to outlive every check made through r.
    const SoapObject& r = *info.object();
    EXPECT_EQ(r.toInt("PAGE_SIZE"), 10);
    ASSERT_EQ(r.array("INVOICE").size(), 2u);
    const SoapObject& header = *r.array("INVOICE")[0].object()->object("HEADER");
    // Within this port the same element name leads to two record types: HEADER2 in the invoice
    // information here, and HEADER in the status reply further down.
    EXPECT_EQ(header.type().className, "HEADER2");
    EXPECT_EQ(header.text("SUB_STATUS"), "NEW");
    EXPECT_EQ(r.object("REQUEST_RETURN")->toInt("RETURN_CODE"), 0);
    // A reply without an error leaves the member unspecified, which is how a caller can tell it
    // from an error record that was actually sent.
    EXPECT_FALSE(r.isSpecified("ERROR_TYPE"));

    // An error can arrive as an ordinary member of the response instead of a SOAP fault. Parsing
    // then returns normally, and a caller has to look at ERROR_TYPE to notice it. The invoice in
    // the same reply stays readable.
    const SoapValue status =
        ParseSoapReply(p, *p.op("GetEArchiveInvoiceStatus"),
                       SoapReplyEnvelope("<ns2:GetEArchiveInvoiceStatusResponse xmlns:ns2=\"" + a + "\"><INVOICE><HEADER>"
                                         "<PROFILE>EARSIVFATURA</PROFILE><REPORT_ID>3</REPORT_ID></HEADER></INVOICE>"
                                         "<ERROR_TYPE><INTL_TXN_ID>1</INTL_TXN_ID><ERROR_CODE>10</ERROR_CODE>"
                                         "<ERROR_SHORT_DES>Oturum yok</ERROR_SHORT_DES></ERROR_TYPE>"
                                         "</ns2:GetEArchiveInvoiceStatusResponse>"))
            .result;
    const SoapObject& earchive = *status.object()->array("INVOICE")[0].object()->object("HEADER");
    EXPECT_EQ(earchive.type().className, "HEADER");
    EXPECT_EQ(earchive.toInt("REPORT_ID"), 3);
    // The code is read as the number 10, while the description keeps its text, blank included.
    EXPECT_EQ(status.object()->object("ERROR_TYPE")->toInt("ERROR_CODE"), 10);
    EXPECT_EQ(status.object()->object("ERROR_TYPE")->text("ERROR_SHORT_DES"), "Oturum yok");
}

} // namespace
