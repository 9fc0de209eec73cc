// ING Bank's literal e-invoice port and the Link integrator's port: registrations, and their
// messages on the wire.
#include "LocalHttpServer.h"
#include "SoapClient.h"
#include "SoapTestSupport.h"

#include <gtest/gtest.h>

using namespace soap;

namespace {

// Checks two SOAP ports from registration to wire: first which types, names and actions the
// registry holds, then the exact XML their records produce and the values read back. Records are
// created by class name, an operation is looked up on its port, and BuildSoapRequest turns both
// into a request whose body is compared as text. Replies come in either through SoapClient and a
// local HTTP server, which also records the headers sent, or directly through ParseSoapReply. The
// namespace below is shared by the registration checks, the expected bodies and the reply
// envelopes, so it must match the registered string character for character.
const QString kIng = QStringLiteral("http:/eservice.ingbank.invalid/eInvoice/");

// Takes the registered class name, which can differ from the element name: "InvoiceType" is
// created here but goes out as Invoice.
SoapObject ing(const char* cls)
{
    return SoapObject::create("WSDLIngBank", cls);
}

// A null currency leaves currencyID unset instead of setting it to an empty string. This lets a
// test see what the writer does with a unit that was never assigned.
SoapObject amount(const char* value, const char* currency)
{
    SoapObject a = ing("AmountType");
    a.set("Text", value);
    if (currency)
        a.set("currencyID", currency);
    return a;
}

TEST(IngBankLinkTest, RegistrationsKeepTheNamespaceAsRegistered)
{
    const SoapUnitInfo& unit = SoapRegistry::instance().requireUnit("WSDLIngBank");
    EXPECT_EQ(unit.count(Category::Class) + unit.count(Category::Fault), 53);
    EXPECT_EQ(unit.count(Category::Array), 16);
    // Each comparison adds 0 or 1. Of the 16 arrays 15 count, because Array_Of_string lives in the
    // XML Schema namespace, which gives 53 + 15 = 68.
    int inService = 0;
    for (const SoapTypeInfo& t : unit.types)
        inService += t.ns == kIng;
    EXPECT_EQ(inService, 53 + 15);
    EXPECT_EQ(unit.type("Array_Of_string")->ns, "http://www.w3.org/2001/XMLSchema");
    const SoapPortInfo& p = SoapRegistry::instance().requirePort("ClientEInvoiceServicesPort");
    EXPECT_EQ(p.ns, kIng);   // one slash after the scheme, as registered
    EXPECT_EQ(p.ops.size(), 8u);
    EXPECT_EQ(p.soapAction(*p.op("getInvoiceList")), "getInvoiceList");
    EXPECT_TRUE(p.faults.empty());   // ProcessingFault is a type only
    // Looks the member up by position, so registering another member ahead of it breaks this check
    // even if the name is unchanged.
    EXPECT_EQ(unit.type("ProcessingFault")->members[1].xmlName, "Message");
    EXPECT_EQ(CountTypesWithOption(unit, xoLiteralParam), 16);
    // Types are found by their unique class name, while xmlName is what appears on the wire. A
    // class name ending in 2 therefore still maps to the element name without the digit.
    EXPECT_EQ(unit.type("InvoiceType")->xmlName, "Invoice");
    EXPECT_EQ(unit.type("Array_Of_OtherCommunication2")->xmlName, "Array_Of_OtherCommunication");

    const SoapUnitInfo& link = SoapRegistry::instance().requireUnit("WSDLLinkEnt");
    EXPECT_EQ(link.count(Category::Class), 1);
    EXPECT_EQ(link.count(Category::Alias), 4);
    const SoapPortInfo& lp = SoapRegistry::instance().requirePort("LinkEntServSoap");
    EXPECT_EQ(lp.ops.size(), 9u);
    // This port's action is its namespace followed by the operation name, unlike the first port,
    // where the operation name stands alone.
    EXPECT_EQ(lp.soapAction(*lp.op("getResponse")), "http://efatura.link.invalid/getResponse");
}

// Amounts and quantities carry their value as text and their unit always; an identifier's
// scheme only when set; an invoice writes its required members and its ids only when set.
TEST(IngBankLinkTest, AnInvoiceOnTheWire)
{
    SoapObject id = ing("IDType");
    id.set("Text", "1234567890");
    SoapObject party = ing("PartyIdentification");
    party.set("ID", id);
    SoapObject supplier = ing("PartyType");
    supplier.set("PartyIdentification", SoapArray{party});
    SoapObject total = ing("LegalMonetaryTotal");
    total.set("PayableAmount", amount("118.00", "TRY"));
    // No unitCode is set on purpose: the expected body must still show it as an empty attribute.
    SoapObject quantity = ing("QuantityType");
    quantity.set("Text", "2.5");
    SoapObject line = ing("InvoiceLine");
    line.set("ID", "1");
    line.set("InvoicedQuantity", quantity);
    // The null currency comes out as currencyID="", next to the PayableAmount above that carries
    // "TRY".
    line.set("LineExtensionAmount", amount("100", nullptr));
    SoapObject invoice = ing("InvoiceType");
    invoice.set("ProfileID", "TEMELFATURA");
    invoice.set("IssueDate", "2020-08-07");
    invoice.set("AccountingSupplierParty", supplier);
    invoice.set("LegalMonetaryTotal", total);
    invoice.set("InvoiceLine", SoapArray{line});
    const SoapPortInfo& p = SoapRegistry::instance().requirePort("ClientEInvoiceServicesPort");
    const std::string ns = kIng.toStdString();
    // The array is passed as the operation's one argument, and the writer supplies the
    // sendInvoiceListRequest element around the Invoice items. Members never set here, such as
    // CopyIndicator and InvoiceTypeCode, appear with false or empty text because they are
    // required, while the unset UUID is missing altogether.
    EXPECT_EQ(SoapBodyOf(BuildSoapRequest(p, *p.op("sendInvoiceList"), {SoapValue(SoapArray{invoice})})),
              "<sendInvoiceListRequest xmlns=\"" + ns + "\"><Invoice><ProfileID>TEMELFATURA</ProfileID>"
              "<CopyIndicator>false</CopyIndicator><IssueDate>2020-08-07</IssueDate><InvoiceTypeCode></InvoiceTypeCode>"
              "<DocumentCurrencyCode></DocumentCurrencyCode><AccountingSupplierParty><PartyIdentification>"
              "<ID>1234567890</ID></PartyIdentification></AccountingSupplierParty><LegalMonetaryTotal>"
              "<PayableAmount currencyID=\"TRY\">118.00</PayableAmount></LegalMonetaryTotal><InvoiceLine><ID>1</ID>"
              "<InvoicedQuantity unitCode=\"\">2.5</InvoicedQuantity><LineExtensionAmount currencyID=\"\">100"
              "</LineExtensionAmount></InvoiceLine></Invoice></sendInvoiceListRequest>");

    // Changing id affects neither the party nor the supplier built from it earlier. Each level has
    // to be set again on its parent, from the inside out, before the change reaches the invoice.
    id.set("schemeID", "VKN");
    party.set("ID", id);
    invoice.set("UUID", "u-1");
    const std::string withIds = SoapBodyOf(BuildSoapRequest(p, *p.op("sendInvoiceList"), {SoapValue(SoapArray{invoice})}));
    // UUID was set last but is written before ProfileID, so element order follows the registration
    // and not the order of the set calls.
    EXPECT_NE(withIds.find("<Invoice><UUID>u-1</UUID><ProfileID>"), std::string::npos) << withIds;
    EXPECT_EQ(withIds.find("<PartyIdentification><ID schemeID=\"VKN\">"), std::string::npos);   // not yet assigned
    // Completes the chain of assignments: party into supplier, then supplier into invoice. After
    // that the scheme shows up in the body.
    supplier.set("PartyIdentification", SoapArray{party});
    invoice.set("AccountingSupplierParty", supplier);
    EXPECT_NE(SoapBodyOf(BuildSoapRequest(p, *p.op("sendInvoiceList"), {SoapValue(SoapArray{invoice})}))
                  .find("<PartyIdentification><ID schemeID=\"VKN\">1234567890</ID></PartyIdentification>"),
              std::string::npos);
}

// A literal call: the request record is the body, the SOAPAction the operation's name, the
// reply's list items named as registered.
TEST(IngBankLinkTest, LiteralCallsAndReplies)
{
    TLocalHttpServer server;
    // The reply has to be in place before the call below, which consumes it. The extra Other
    // element checks that content which is not a User adds no entry to the list.
    server.setResponse(200, SoapReplyEnvelope("<getUserListResponse xmlns=\"" + kIng.toUtf8() + "\"><User>"
                                              "<Identifier>1</Identifier><Alias>urn:mail:pk</Alias><Title>Çınar</Title>"
                                              "<Type>Ozel</Type><RegisterTime>2020-01-01T00:00:00</RegisterTime></User>"
                                              "<Other/></getUserListResponse>"));
    SoapObject request = ing("getUserListRequest");
    request.set("Identifier", "urn:mail:gb");
    request.set("VKN_TCKN", "1234567890");
    // The response record holds a single list, so the call returns that list itself and no record
    // has to be unpacked first.
    const SoapValue users = SoapClient("ClientEInvoiceServicesPort", server.url("/ing")).call("getUserList", {request});
    // Stops the test on a wrong size, since the lines below index the first entry.
    ASSERT_EQ(users.array().size(), 1u);
    // The member is called Type_ in the record although its element is Type; lookups use the
    // member name.
    EXPECT_EQ(users.array()[0].object()->text("Type_"), "Ozel");
    EXPECT_EQ(users.array()[0].object()->text("Title"), "Çınar");
    const TLocalHttpServer::Request sent = server.requests().first();
    // The quotation marks are part of the header value, so the operation name is compared together
    // with them.
    EXPECT_EQ(sent.header("SOAPAction"), "\"getUserList\"");
    // Role was never set and still goes out as an empty element, as a required member does.
    EXPECT_EQ(SoapBodyOf(sent.body), "<getUserListRequest xmlns=\"" + kIng.toStdString() +
                                     "\"><Identifier>urn:mail:gb</Identifier><VKN_TCKN>1234567890</VKN_TCKN><Role></Role>"
                                     "</getUserListRequest>");

    SoapObject status = ing("InvoiceStatusRequestType");
    status.set("UUID", "u-1");
    const SoapPortInfo& p = SoapRegistry::instance().requirePort("ClientEInvoiceServicesPort");
    // Only UUID is set, so the other four members come out empty. The item element is
    // InvoiceStatusRequest, without the Type ending of its class.
    EXPECT_EQ(SoapBodyOf(BuildSoapRequest(p, *p.op("getInvoiceStatus"), {SoapValue(SoapArray{status})})),
              "<getInvoiceStatusRequest xmlns=\"" + kIng.toStdString() + "\"><InvoiceStatusRequest><UUID>u-1</UUID>"
              "<CustInvID></CustInvID><Identifier></Identifier><VKN_TCKN></VKN_TCKN><Type></Type>"
              "</InvoiceStatusRequest></getInvoiceStatusRequest>");
    // The array is copied into a variable of its own because the parse result it comes from is a
    // temporary that ends with this statement.
    const SoapArray states =
        ParseSoapReply(p, *p.op("getInvoiceStatus"),
                       SoapReplyEnvelope("<getInvoiceStatusResponse xmlns=\"" + kIng.toUtf8() + "\">"
                                         "<InvoiceStatusResponse><UUID>u-1</UUID><StatusCode>1300</StatusCode>"
                                         "<StatusDate>2020-08-07T10:00:00</StatusDate></InvoiceStatusResponse>"
                                         "</getInvoiceStatusResponse>"))
            .result.array();
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].object()->text("StatusCode"), "1300");

    // This response has LastDate and Pending beside its list, so the result stays a record and the
    // invoices are reached through its InvoiceList member. Compare getUserList, where the lone
    // list is returned directly.
    const SoapValue list = ParseSoapReply(p, *p.op("getInvoiceList"),
                                          SoapReplyEnvelope("<getInvoiceListResponse xmlns=\"" + kIng.toUtf8() + "\">"
                                                            "<InvoiceList><Invoice><ID>A1</ID><LineCountNumeric>3"
                                                            "</LineCountNumeric></Invoice></InvoiceList>"
                                                            "<LastDate>2020-08-07T10:00:00</LastDate><Pending>12</Pending>"
                                                            "</getInvoiceListResponse>"))
                               .result;
    EXPECT_EQ(list.object()->array("InvoiceList")[0].object()->text("LineCountNumeric"), "3");
    EXPECT_EQ(list.object()->get("Pending").toLong(), 12);
}

// The second port takes plain arguments instead of a request record, and the result element of its
// reply becomes the returned object.
TEST(IngBankLinkTest, LinkSendsRawXmlAndReadsTheResult)
{
    TLocalHttpServer server;
    server.setResponse(200, SoapReplyEnvelope("<getResponseResponse xmlns=\"http://efatura.link.invalid/\">"
                                              "<getResponseResult><faturaUUID>u-1</faturaUUID><durumKodu>100</durumKodu>"
                                              "<durumAciklamasi>İşlendi</durumAciklamasi></getResponseResult>"
                                              "</getResponseResponse>"));
    SoapClient client("LinkEntServSoap", server.url("/link"));
    const SoapValue r = client.call("getResponse", {"u-1"});
    EXPECT_EQ(r.object()->toInt("durumKodu"), 100);
    EXPECT_EQ(r.object()->text("durumAciklamasi"), "İşlendi");
    // The reply has no faturaNo element. isSpecified tells this absence apart from a value that
    // was sent, which reading the text alone might not.
    EXPECT_FALSE(r.object()->isSpecified("faturaNo"));

    const SoapPortInfo& p = SoapRegistry::instance().requirePort("LinkEntServSoap");
    // The string argument is placed inside xmlBelge as markup, with its angle brackets unescaped
    // and its own urn:ubl namespace kept. An ordinary text member would have its brackets escaped,
    // and the receiver would then see text instead of an Invoice element.
    EXPECT_EQ(SoapBodyOf(BuildSoapRequest(p, *p.op("sendUBLDocument"), {"<Invoice xmlns=\"urn:ubl\"><ID>A1</ID></Invoice>"})),
              "<sendUBLDocument xmlns=\"http://efatura.link.invalid/\"><xmlBelge><Invoice xmlns=\"urn:ubl\"><ID>A1</ID>"
              "</Invoice></xmlBelge></sendUBLDocument>");
}

} // namespace
