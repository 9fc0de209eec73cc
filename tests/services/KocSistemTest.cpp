// The KocSistem integrator's e-invoice connector and e-archive service: what they register,
// and their requests and replies on the wire.
#include "LocalHttpServer.h"
#include "SoapClient.h"
#include "SoapTestSupport.h"

#include <gtest/gtest.h>

using namespace soap;

namespace {

// Only the registration table takes this constant. The expected requests and canned replies below
// spell the namespace out again, so editing it here changes what is counted and leaves the wire
// texts as they are.
const QString kEFatura = QStringLiteral("http://gib.gov.tr/vedop3/eFatura");
const QString kContract =
    QStringLiteral("http://schemas.datacontract.org/2004/07/KS_eArchive.ProcessingServiceLibrary.Contract");
// Built from kContract, so it has to stay below it: objects at namespace scope in one source file
// are initialized in order of definition.
const QString kOnline = kContract + ".SendDocumentInfoUbl21TR12.OnlineProcessing";
const QString kEnums = QStringLiteral("http://schemas.datacontract.org/2004/07/KS_eArchive.Data.DataDB.Enum");

// Creates a record of the connector unit. The unit is fixed here because a class name alone does
// not identify a type: documentType, for example, is registered by WSDLEntegrasyon as well.
SoapObject connectorObject(const char* cls)
{
    return SoapObject::create("WSDLKocSistem", cls);
}

// Creates a record of the archive unit by its class name, which can differ from its XML name:
// InvoiceInfo2 is written as an InvoiceInfo element further down.
SoapObject archiveObject(const char* cls)
{
    return SoapObject::create("WSDLKocSistemArsiv", cls);
}

TEST(KocSistemTest, TheUnitsRegisterTheirTypesPerNamespace)
{
    // Each row holds the expected counts for one unit within one namespace. A unit that registers
    // types in several namespaces has several rows, and the size checks after the loop tie those
    // rows together.
    const struct {
        const char* unit;
        QString ns;
        int classes, headers, arrays, enums;
    } rows[] = {
        {"WSDLKocSistem", kEFatura, 8, 2, 3, 1},
        {"WSDLKocSistem", QStringLiteral("http://www.w3.org/2005/05/xmlmime"), 1, 0, 0, 0},
        {"WSDLKocSistemArsiv", kContract, 28, 0, 1, 0},
        {"WSDLKocSistemArsiv", kOnline, 4, 0, 0, 0},
        {"WSDLKocSistemArsiv", kEnums, 0, 0, 0, 4},
    };
    for (const auto& r : rows) {
        int classes = 0, headers = 0, arrays = 0, enums = 0;
        for (const SoapTypeInfo& t : SoapRegistry::instance().requireUnit(r.unit).types) {
            // The loop walks the whole unit for each row, so types of the unit's other namespaces
            // are left to their own rows.
            if (t.ns != r.ns)
                continue;
            // Each comparison adds 0 or 1. A type of a category outside these four raises no
            // counter here, but it would still show in the unit's total size below.
            classes += t.category() == Category::Class;
            headers += t.category() == Category::Header;
            arrays += t.category() == Category::Array;
            enums += t.category() == Category::Enum;
        }
        EXPECT_EQ(classes, r.classes) << r.unit << " " << r.ns.toStdString();
        EXPECT_EQ(headers, r.headers) << r.unit << " " << r.ns.toStdString();
        EXPECT_EQ(arrays, r.arrays) << r.unit << " " << r.ns.toStdString();
        EXPECT_EQ(enums, r.enums) << r.unit << " " << r.ns.toStdString();
    }
    // The sums repeat the table by category. The connector has 8 + 1 classes and 2 headers, which
    // make 11, then 3 arrays and 1 enumeration: 15 types. The archive has 28 + 4 classes, 1 array
    // and 4 enumerations: 37. A type registered in a namespace without a row would break these
    // totals although each row still matched.
    EXPECT_EQ(SoapRegistry::instance().requireUnit("WSDLKocSistem").types.size(), 11u + 3 + 1);
    EXPECT_EQ(SoapRegistry::instance().requireUnit("WSDLKocSistemArsiv").types.size(), 32u + 1 + 4);

    // The params column is the sum over a port's operations, not a figure per operation, and
    // action belongs to the first registered operation.
    const struct {
        const char* port;
        size_t ops;
        int params;
        const char* action;
    } ports[] = {
        {"ConnectorSoap", 12, 13, "http://gib.gov.tr/vedop3/eFatura/getDocumentByUUID"},
        {"IProcess", 14, 14, "http://tempuri.org/IProcess/CancelDocument"},
    };
    for (const auto& r : ports) {
        const SoapPortInfo& p = SoapRegistry::instance().requirePort(r.port);
        // A fatal assertion, because front() two lines further down must not be called on an empty
        // list.
        ASSERT_EQ(p.ops.size(), r.ops);
        EXPECT_EQ(CountParameters(p), r.params) << r.port;
        EXPECT_EQ(p.soapAction(p.ops.front()), r.action);
    }
    const SoapPortInfo& process = SoapRegistry::instance().requirePort("IProcess");
    // GetDocument and GetDocumentHtml share their request record.
    EXPECT_EQ(process.op("GetDocument")->params[0].type, process.op("GetDocumentHtml")->params[0].type);
    // Both operations call their parameter requestInfo, but each record lives in its own
    // namespace. ArchiveRequests shows the effect: the prefix on requestInfo is bound to a
    // different namespace in each request.
    EXPECT_EQ(process.op("SendDocument_Ubl21Tr12")->params[0].ns, kOnline);
    EXPECT_EQ(process.op("CancelDocument")->params[0].ns, kContract);
    // The whole value is compared, so both flags must be present and no other flag may be added.
    EXPECT_EQ(process.op("CancelDocument")->returnFlags, unsigned(mfOptional | mfNillable));
    const SoapPortInfo& connector = SoapRegistry::instance().requirePort("ConnectorSoap");
    EXPECT_EQ(connector.op("TaxPayerQuery")->resultItemName, "RevenueAdministrationUser");
    EXPECT_EQ(connector.op("getDocument")->returnName, "getDocumentResult");
}

// The credentials header goes with every operation once attached, and may come back; the
// document's media type only when set, as an attribute of the xmlmime namespace.
TEST(KocSistemTest, ConnectorRequestsAndReplies)
{
    // The canned reply has to be in place before client.call, which sends the request and returns
    // the parsed result of that same exchange.
    TLocalHttpServer server;
    // The reply's header names the user "geri" while the request sends "kasa", so the later check
    // on replyHeaders cannot be met by the client's own header. The msg element resets the default
    // namespace with xmlns="", as members of this service are unqualified.
    server.setResponse(200, "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Header>"
                            "<UserCredentials xmlns=\"http://gib.gov.tr/vedop3/eFatura\"><UserName>geri</UserName>"
                            "</UserCredentials></soap:Header><soap:Body>"
                            "<sendDocumentResponse xmlns=\"http://gib.gov.tr/vedop3/eFatura\"><sendDocumentResult>"
                            "<msg xmlns=\"\">KABUL</msg></sendDocumentResult></sendDocumentResponse>"
                            "</soap:Body></soap:Envelope>");
    SoapClient client("ConnectorSoap", server.url("/ks"));
    SoapObject credentials = connectorObject("UserCredentials");
    credentials.set("UserName", "kasa");
    credentials.set("Password", "gizli");
    client.setHeader(credentials);
    // The Text member becomes the content of the element itself, not a child element. The three
    // bytes of "UBL" encode to the four base64 characters VUJM.
    SoapObject bin = connectorObject("base64Binary");
    bin.set("Text", QByteArray("UBL"));
    SoapObject doc = connectorObject("documentType");
    doc.set("fileName", "f.zip");
    doc.set("binaryData", bin);
    const SoapValue r = client.call("sendDocument", {doc});
    EXPECT_EQ(r.object()->text("msg"), "KABUL");
    // Fatal, because the next line indexes the first header.
    ASSERT_EQ(client.replyHeaders().size(), 1u);
    EXPECT_EQ(client.replyHeaders()[0].text("UserName"), "geri");
    const QByteArray sent = server.requests().first().body;
    // Members of the header are qualified with its prefix, in contrast to the members of the
    // document in the body below, which carry xmlns="".
    EXPECT_TRUE(sent.contains("<soap:Header><ns1:UserCredentials xmlns:ns1=\"http://gib.gov.tr/vedop3/eFatura\">"
                              "<ns1:UserName>kasa</ns1:UserName><ns1:Password>gizli</ns1:Password>"
                              "</ns1:UserCredentials></soap:Header>"))
        << sent.constData();
    // documentRequest takes the default namespace of sendDocument. Its members belong to no
    // namespace, so each has to cancel that default with xmlns="" or the service would see them as
    // eFatura elements.
    EXPECT_EQ(SoapBodyOf(sent), "<sendDocument xmlns=\"http://gib.gov.tr/vedop3/eFatura\"><documentRequest>"
                            "<fileName xmlns=\"\">f.zip</fileName><binaryData xmlns=\"\">VUJM</binaryData>"
                            "</documentRequest></sendDocument>");
    // The quotes are part of the header value: SOAP 1.1 defines SOAPAction as a quoted string.
    EXPECT_EQ(server.requests().first().header("SOAPAction"), "\"http://gib.gov.tr/vedop3/eFatura/sendDocument\"");

    // Every operation carries the header, also one without parameters.
    server.setResponse(200, SoapReplyEnvelope("<getUserListResponse xmlns=\"http://gib.gov.tr/vedop3/eFatura\">"
                                              "<getUserListResult><userList><User><Identifier>1234567890</Identifier>"
                                              "<Type>Ozel</Type></User><User><Alias>urn:mail:pk</Alias></User>"
                                              "</userList></getUserListResult></getUserListResponse>"));
    // The same client is used again without another setHeader call, which is what shows that the
    // header stays attached. The request is then read with last(), since first() is still
    // sendDocument.
    const SoapValue users = client.call("getUserList", {});
    EXPECT_TRUE(server.requests().last().body.contains("<ns1:UserCredentials"));
    const SoapArray& list = users.object()->array("userList");
    ASSERT_EQ(list.size(), 2u);
    // The member is called Type_ in the class and Type on the wire. The second User carries just
    // an Alias, so its Type_ must count as unspecified and not as an empty text.
    EXPECT_EQ(list[0].object()->text("Type_"), "Ozel");
    EXPECT_EQ(list[1].object()->text("Alias"), "urn:mail:pk");
    EXPECT_FALSE(list[1].object()->isSpecified("Type_"));

    // doc is given bin again after the change, so the check does not depend on whether doc shares
    // the earlier object or holds its own.
    bin.set("contentType", "application/zip");
    doc.set("binaryData", bin);
    // From here on requests are built in memory and the server is no longer involved.
    const SoapPortInfo& p = SoapRegistry::instance().requirePort("ConnectorSoap");
    // The attribute needs a prefix of its own, because in XML an attribute without a prefix
    // belongs to no namespace, whatever the default is.
    EXPECT_NE(BuildSoapRequest(p, *p.op("sendDocument"), {doc})
                  .indexOf("<binaryData xmlns=\"\" xmlns:ns1=\"http://www.w3.org/2005/05/xmlmime\" "
                           "ns1:contentType=\"application/zip\">VUJM</binaryData>"),
              -1);
    EXPECT_EQ(SoapBodyOf(BuildSoapRequest(p, *p.op("setAcceptanceStatusByUUID"), {"u-1", "RED"})),
              "<setAcceptanceStatusByUUID xmlns=\"http://gib.gov.tr/vedop3/eFatura\"><uuid>u-1</uuid>"
              "<acceptanceStatus>RED</acceptanceStatus></setAcceptanceStatusByUUID>");
    // The array argument becomes one vknList element with a string child per entry, and the
    // arguments are matched to the operation's parameters by position.
    EXPECT_EQ(SoapBodyOf(BuildSoapRequest(p, *p.op("TaxPayerQuery"), {SoapArray{"1", "2"}, "2020-01-01"})),
              "<TaxPayerQuery xmlns=\"http://gib.gov.tr/vedop3/eFatura\"><vknList><string>1</string>"
              "<string>2</string></vknList><startDate>2020-01-01</startDate></TaxPayerQuery>");
}

// Request records write every member, strings as nil when unset; the online record writes
// only what was set.
TEST(KocSistemTest, ArchiveRequests)
{
    const SoapPortInfo& p = SoapRegistry::instance().requirePort("IProcess");
    // EInvoiceUuid is the one member of this record left unset, so it is the one expected as nil.
    SoapObject cancel = archiveObject("CancelDocumentInfo2");
    cancel.set("EInvoiceCanceledDate", "2020-08-07T10:00:00");
    cancel.set("EInvoiceId", "ABC2020000000001");
    // Passed as text, the amount keeps its trailing zero on the wire; a floating-point number has
    // no way to carry it.
    cancel.set("EInvoiceTotalWithOutTax", "100.10");
    cancel.set("WcfUserName", "ks");
    cancel.set("WcfUserPassword", "gizli");
    const std::string contract = kContract.toStdString();
    // The xsi prefix is used here without a declaration because the envelope, which SoapBodyOf
    // leaves out, declares it. The ns1 prefix is declared once on requestInfo and inherited by its
    // members.
    EXPECT_EQ(SoapBodyOf(BuildSoapRequest(p, *p.op("CancelDocument"), {cancel})),
              "<CancelDocument xmlns=\"http://tempuri.org/\"><ns1:requestInfo xmlns:ns1=\"" + contract + "\">"
              "<ns1:EInvoiceCanceledDate>2020-08-07T10:00:00</ns1:EInvoiceCanceledDate>"
              "<ns1:EInvoiceId>ABC2020000000001</ns1:EInvoiceId>"
              "<ns1:EInvoiceTotalWithOutTax>100.10</ns1:EInvoiceTotalWithOutTax><ns1:EInvoiceUuid xsi:nil=\"true\"/>"
              "<ns1:WcfUserName>ks</ns1:WcfUserName><ns1:WcfUserPassword>gizli</ns1:WcfUserPassword>"
              "</ns1:requestInfo></CancelDocument>");

    SoapObject internet = archiveObject("SendDocumentInternetInfo2");
    internet.set("EInvoiceInternetPaymentMethodEnum", "EftHavale");
    internet.set("PaymentDay", "2020-08-07T00:00:00");
    // Covers three ways a member gets written: with a value, as false, and as nil after an
    // explicit null. Setting the member decides whether it appears, so IsFinalConsumer is sent
    // although its value is false.
    SoapObject send = archiveObject("SendDocumentInfo2");
    send.set("EInvoiceId", "ABC2020000000001");
    send.set("EInvoicePrintTypeEnum", "EpostaYoluylaEkOlarak");
    send.set("FileBytes", QByteArray("<Invoice/>"));
    send.set("IsFinalConsumer", false);
    send.set("MailReciverName", SoapValue());
    send.set("SendDocumentInternetInfo", internet);
    const std::string online = kOnline.toStdString();
    // The nested internet record shares the namespace of the outer one, so its members reuse ns1
    // without a new declaration.
    EXPECT_EQ(SoapBodyOf(BuildSoapRequest(p, *p.op("SendDocument_Ubl21Tr12"), {send})),
              "<SendDocument_Ubl21Tr12 xmlns=\"http://tempuri.org/\"><ns1:requestInfo xmlns:ns1=\"" + online + "\">"
              "<ns1:EInvoiceId>ABC2020000000001</ns1:EInvoiceId>"
              "<ns1:EInvoicePrintTypeEnum>EpostaYoluylaEkOlarak</ns1:EInvoicePrintTypeEnum>"
              "<ns1:FileBytes>PEludm9pY2UvPg==</ns1:FileBytes><ns1:IsFinalConsumer>false</ns1:IsFinalConsumer>"
              "<ns1:MailReciverName xsi:nil=\"true\"/><ns1:SendDocumentInternetInfo>"
              "<ns1:EInvoiceInternetPaymentMethodEnum>EftHavale</ns1:EInvoiceInternetPaymentMethodEnum>"
              "<ns1:PaymentDay>2020-08-07T00:00:00</ns1:PaymentDay></ns1:SendDocumentInternetInfo>"
              "</ns1:requestInfo></SendDocument_Ubl21Tr12>");

    SoapObject many = archiveObject("GetMultipleDocumentInfo2");
    SoapObject one = archiveObject("InvoiceInfo2");
    // The spelling InoviceId is the registered member name and also the element name expected on
    // the wire. Correcting it here would make the test ask for a member the record does not have.
    one.set("InoviceId", "A1");
    many.set("InvoiceInfoList", SoapArray{one});
    // Just the list is searched for, since the other members of the outer record are written as
    // well and do not matter here. Each entry is wrapped in an InvoiceInfo element, and its unset
    // InvoiceUuid goes out as nil.
    EXPECT_NE(SoapBodyOf(BuildSoapRequest(p, *p.op("GetDocumentMultipleHtml"), {many}))
                  .find("<ns1:InvoiceInfoList><ns1:InvoiceInfo><ns1:InoviceId>A1</ns1:InoviceId>"
                        "<ns1:InvoiceUuid xsi:nil=\"true\"/></ns1:InvoiceInfo></ns1:InvoiceInfoList>"),
              std::string::npos);
}

TEST(KocSistemTest, ArchiveRepliesAndFailures)
{
    TLocalHttpServer server;
    // The reply binds its namespaces to the prefixes a and i, which differ from those the client
    // writes. Members must therefore be matched by namespace and local name, not by prefix.
    server.setResponse(200, SoapReplyEnvelope(
                                "<GetDocumentStatusResponse xmlns=\"http://tempuri.org/\"><GetDocumentStatusResult "
                                "xmlns:a=\"" + kContract.toUtf8() + "\" xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">"
                                "<a:Date>2020-08-07T10:00:00</a:Date><a:Description>Onaylandı</a:Description>"
                                "<a:ExceptionDetailMessage i:nil=\"true\"/><a:ExceptionLogId i:nil=\"true\"/>"
                                "<a:Status>true</a:Status></GetDocumentStatusResult></GetDocumentStatusResponse>"));
    SoapObject request = archiveObject("GetDocumentStatusInfo2");
    // The same password text is echoed in the fault further down, where its absence from the
    // exception's message is checked.
    request.set("WcfUserPassword", "gizli");
    const SoapValue r = SoapClient("IProcess", server.url("/p")).call("GetDocumentStatus", {request});
    // This refers to the object held by r, so r has to stay in scope while result is used.
    const SoapObject& result = *r.object();
    EXPECT_EQ(result.text("Description"), "Onaylandı");
    EXPECT_TRUE(result.toBool("Status"));
    // Nil and absent are different states. ExceptionLogId arrived as nil, so it is specified and
    // null; UniqueLogId did not arrive at all, so it is unspecified.
    EXPECT_TRUE(result.isSpecified("ExceptionLogId"));
    EXPECT_TRUE(result.get("ExceptionLogId").isNull());
    EXPECT_FALSE(result.isSpecified("UniqueLogId"));
    EXPECT_EQ(server.requests().first().header("SOAPAction"), "\"http://tempuri.org/IProcess/GetDocumentStatus\"");

    // A fault that echoes the request's credentials shows none of them.
    server.setResponse(500, SoapFaultEnvelope("s:Client", "Hatalı istek &lt;WcfUserPassword&gt;gizli&lt;/WcfUserPassword&gt;"));
    // The fault text holds the password inside escaped markup, which turns into a WcfUserPassword
    // element in plain text once the XML is decoded. The check runs on that decoded message.
    try {
        SoapClient("IProcess", server.url("/p")).call("GetDocumentStatus", {request});
        // Reached only if the call returns normally. Without it a client that ignored the fault
        // would pass the test, as the checks stand in the catch block.
        FAIL() << "no fault";
    } catch (const SoapFault& e) {
        EXPECT_EQ(std::string(e.what()).find("gizli"), std::string::npos) << e.what();
        EXPECT_TRUE(e.detail().isNull());
    }
}

} // namespace
