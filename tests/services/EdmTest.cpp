// The EDM integrator's port: literal messages with per-operation SOAP actions, attributes
// always written, a currency code list and a wrapped user list.
#include "LocalHttpServer.h"
#include "SoapClient.h"
#include "SoapTestSupport.h"

#include <gtest/gtest.h>

using namespace soap;

namespace {

// Kept as bytes because the replies are built as QByteArray; the expected bodies convert it to
// std::string.
const QByteArray kT = "http://tempuri.org/";
// The namespace that the currencyID attribute of an amount is written in.
const QByteArray kK = "urn:un:unece:uncefact:codelist:specification:54217:2001";

SoapObject edm(const char* cls)
{
    return SoapObject::create("WSDLEDM", cls);
}

const SoapPortInfo& port()
{
    return SoapRegistry::instance().requirePort("EFaturaEDMPort");
}

TEST(EdmTest, ThePortRegistersItsTypes)
{
    const SoapUnitInfo& unit = SoapRegistry::instance().requireUnit("WSDLEDM");
    // Only the sum of the two categories is fixed, so a type that moves between class and fault
    // does not show here.
    EXPECT_EQ(unit.count(Category::Class) + unit.count(Category::Fault), 104);
    EXPECT_EQ(unit.count(Category::Array), 16);
    EXPECT_EQ(unit.count(Category::Enum), 6);
    EXPECT_EQ(unit.type("CurrencyCodeContentType")->desc->enumValues.size(), 169u);
    EXPECT_EQ(CountTypesWithOption(unit, xoLiteralParam), 35 + 4);
    ASSERT_EQ(port().ops.size(), 20u);
    // This port's actions are short message names without the namespace. The parameter name need
    // not match the action: for getApplicationResponse they are getAppRespRequest and
    // getApplicationResponseRequest.
    EXPECT_EQ(port().soapAction(*port().op("Login")), "LoginRequest");
    EXPECT_EQ(port().soapAction(*port().op("getApplicationResponse")), "getApplicationResponseRequest");
    EXPECT_EQ(port().op("Login")->params[0].name, "LoginRequest");
    EXPECT_EQ(port().op("getApplicationResponse")->params[0].name, "getAppRespRequest");
    EXPECT_EQ(unit.type("HEADER")->members.size(), 26u);
    EXPECT_EQ(unit.type("HEADER2")->members.size(), 10u);
    // HEADER and HEADER2 are separate types, with 26 and 10 members, that share one element name.
    // The digit exists only in the registry and must not reach the wire.
    EXPECT_EQ(unit.type("HEADER2")->xmlName, "HEADER");
    EXPECT_EQ(unit.type("SENDER2")->xmlName, "SENDER");
}

// TRXID always goes out, 0 when unset; the amount's currency in the code list's namespace,
// "TRY" for the lira; always-written booleans and the content type.
TEST(EdmTest, SendingInvoices)
{
    // Text becomes the content of the amount's element, while currencyID becomes an attribute on
    // it.
    SoapObject amount = edm("AmountType");
    amount.set("Text", "118.00");
    amount.set("currencyID", "TRY");
    SoapObject header = edm("HEADER");
    header.set("PAYABLE_AMOUNT", amount);
    header.set("TO_", "urn:mail:pk");
    SoapObject invoice = edm("INVOICE");
    invoice.set("HEADER", header);
    SoapObject send = edm("SendInvoiceRequest");
    // The array has no wrapper: its item is written as an INVOICE element directly below the
    // request.
    send.set("INVOICE", SoapArray{invoice});
    TLocalHttpServer server;
    // In this reply the children inherit the default namespace, while requests send them with an
    // empty one. The reader has to accept them here.
    server.setResponse(200, SoapReplyEnvelope("<SendInvoiceResponse xmlns=\"" + kT + "\"><REQUEST_RETURN>"
                                              "<INTL_TXN_ID>9</INTL_TXN_ID><RETURN_CODE>0</RETURN_CODE></REQUEST_RETURN>"
                                              "<INVOICE TRXID=\"77\" ID=\"EDM2020000000001\"/></SendInvoiceResponse>"));
    const SoapValue r = SoapClient(port(), server.url("/edm")).call("SendInvoice", {send});
    EXPECT_EQ(r.object()->array("INVOICE")[0].object()->get("TRXID").toLong(), 77);
    EXPECT_EQ(r.object()->array("INVOICE")[0].object()->text("ID"), "EDM2020000000001");
    const TLocalHttpServer::Request sent = server.requests().first();
    EXPECT_EQ(sent.header("SOAPAction"), "\"SendInvoiceRequest\"");
    // The empty xmlns on INVOICE takes it and its children out of the port's namespace. The
    // currency attribute needs a prefix, since a default namespace does not apply to attributes in
    // XML. TRXID, INTERNETSALES and EARCHIVE were not set and appear with their defaults.
    EXPECT_EQ(SoapBodyOf(sent.body),
              "<SendInvoiceRequest xmlns=\"" + kT.toStdString() + "\"><INVOICE xmlns=\"\" TRXID=\"0\"><HEADER>"
              "<PAYABLE_AMOUNT xmlns:ns1=\"" + kK.toStdString() + "\" ns1:currencyID=\"TRY\">118.00</PAYABLE_AMOUNT>"
              "<TO>urn:mail:pk</TO><INTERNETSALES>false</INTERNETSALES><EARCHIVE>false</EARCHIVE></HEADER></INVOICE>"
              "</SendInvoiceRequest>");

    // Nothing is set on this request, so the content type XML in the body is a default.
    SoapObject get = edm("GetInvoiceRequest");
    EXPECT_EQ(SoapBodyOf(BuildSoapRequest(port(), *port().op("GetInvoice"), {get})),
              "<GetInvoiceRequest xmlns=\"" + kT.toStdString() + "\"><INVOICE_CONTENT_TYPE xmlns=\"\">XML"
              "</INVOICE_CONTENT_TYPE></GetInvoiceRequest>");
    SoapObject session = edm("GetSessionInfoRequest");
    session.set("SESION_ID", "s-1");
    const QByteArray sessionXml = BuildSoapRequest(port(), *port().op("GetSessionInfo"), {session});
    EXPECT_EQ(SoapBodyOf(sessionXml), "<GetSessionInfoRequest xmlns=\"" + kT.toStdString() +
                                      "\"><SESION_ID xmlns=\"\">s-1</SESION_ID></GetSessionInfoRequest>");
    // The session number is masked like a password, so it must not be readable in the masked text.
    EXPECT_EQ(MaskCredentials(QString::fromUtf8(sessionXml)).indexOf("s-1"), -1);
}

// The internet-sale details are qualified in the port's namespace; the user list is wrapped.
TEST(EdmTest, QualifiedDetailsAndTheWrappedUserList)
{
    SoapObject legal = edm("tuzelKisi");
    legal.set("vkn", "1234567890");
    SoapObject carrier = edm("gonderiTasiyan");
    carrier.set("tuzelKisi", legal);
    SoapObject shipment = edm("gonderiBilgileri");
    shipment.set("gonderimTarihi", "2020-08-07");
    shipment.set("gonderiTasiyan", carrier);
    SoapObject details = edm("INTERNETSALESDETAILS");
    details.set("webAdresi", "https://ornek.test");
    details.set("gonderiBilgileri", shipment);
    SoapObject header = edm("HEADER");
    header.set("INTERNETSALES", true);
    header.set("INTERNETSALESDETAILS", details);
    SoapXmlWriter out;
    // With an empty namespace HEADER itself is written without a prefix, so the prefixes below it
    // come from the details' own members.
    WriteSoapValue(out, QString(), "HEADER", Kind::Class, &header.type(), header);
    // The siblings webAdresi and gonderiBilgileri each declare a prefix, first ns1 and then ns2.
    // Everything below gonderiBilgileri reuses ns2 instead of declaring another one.
    EXPECT_EQ(out.data().toStdString(),
              "<HEADER><INTERNETSALES>true</INTERNETSALES><EARCHIVE>false</EARCHIVE><INTERNETSALESDETAILS>"
              "<ns1:webAdresi xmlns:ns1=\"" + kT.toStdString() + "\">https://ornek.test</ns1:webAdresi>"
              "<ns2:gonderiBilgileri xmlns:ns2=\"" + kT.toStdString() + "\"><ns2:gonderimTarihi>2020-08-07"
              "</ns2:gonderimTarihi><ns2:gonderiTasiyan><ns2:tuzelKisi><ns2:vkn>1234567890</ns2:vkn></ns2:tuzelKisi>"
              "</ns2:gonderiTasiyan></ns2:gonderiBilgileri></INTERNETSALESDETAILS></HEADER>");

    // The outer Items element is the wrapper and the inner ones are the entries, although both
    // have the same name. Reading one level too high would give a single entry instead of two.
    const SoapValue users =
        ParseSoapReply(port(), *port().op("GetUserList"),
                       SoapReplyEnvelope("<GetUserListResponse xmlns=\"" + kT + "\"><Items xmlns=\"\"><Items>"
                                         "<IDENTIFIER>1234567890</IDENTIFIER><TYPE>Ozel</TYPE></Items><Items><UNIT_>x"
                                         "</UNIT_><UNIT>Birim</UNIT></Items></Items></GetUserListResponse>"))
            .result;
    const SoapArray& items = users.object()->array("Items");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].object()->text("TYPE_"), "Ozel");
    // The property UNIT_ belongs to the element UNIT. The reply also holds an element that is
    // really called UNIT_, and its \"x\" must not end up in this property.
    EXPECT_EQ(items[1].object()->text("UNIT_"), "Birim");

    // Here the result is the array itself, without an object around it. It is taken by value
    // because the parsed reply is a temporary that is gone after this statement.
    const SoapArray checked =
        ParseSoapReply(port(), *port().op("CheckUser"),
                       SoapReplyEnvelope("<CheckUserResponse xmlns=\"" + kT + "\"><GIBUSER><ALIAS>urn:mail:pk</ALIAS>"
                                         "</GIBUSER></CheckUserResponse>"))
            .result.array();
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(checked[0].object()->text("ALIAS"), "urn:mail:pk");
}

} // namespace
