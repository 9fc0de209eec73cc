// The registered ports of the tax authority, the hotel system, the payment terminal, the
// online-order platform and the member-discount service: what each unit registers, and
// one request and one reply per port on the wire.
#include "SoapErrors.h"
#include "SoapTestSupport.h"
#include "SoapXml.h"

#include <gtest/gtest.h>

using namespace soap;

namespace {

const QString kNet = QStringLiteral("http://tempuri.org/");
// The KocSistem connector registers types in this same namespace. TaxAuthorityReplies relies on
// that overlap to check that each unit resolves names to its own classes.
const QString kEFatura = QStringLiteral("http://gib.gov.tr/vedop3/eFatura");
const QString kXmlMime = QStringLiteral("http://www.w3.org/2005/05/xmlmime");
const QString kMsTypes = QStringLiteral("http://microsoft.com/wsdl/types/");
// A prefix ending in a slash, completed by the five constants that follow. They are initialized in
// order of definition, so this one has to come first.
const QString kContract = QStringLiteral("http://schemas.datacontract.org/2004/07/");
const QString kProtelModel = kContract + "ProtelEntegrasyonWebService.WCFModel";
const QString kProtelShared = kContract + "MODEL_ORTAK";
const QString kVfEntity = kContract + "Verifone.Messages.VPlatformV2.Entity";
const QString kVfMessages = kContract + "Verifone.Messages.VPlatformV2";
const QString kVfService = kContract + "VerFrm.Service.Messages";
// Serves purely as an XML namespace. The tests in this file build and parse messages in memory and
// open no connection.
const QString kTavrin = QStringLiteral("http://192.168.1.10:83");

// Finds a port by name alone, without naming its unit. The port table below checks separately that
// each port belongs to the expected unit.
const SoapPortInfo& port(const char* name)
{
    return SoapRegistry::instance().requirePort(name);
}

// The content of the request's body.
std::string body(const char* portName, const char* op, const std::vector<SoapValue>& args,
                 const std::vector<SoapObject*>& headers = {})
{
    // Arguments are matched to the operation's parameters by position. SoapBodyOf removes the
    // envelope, so expected texts start at the operation's element; a test that cares about the
    // header block calls BuildSoapRequest itself.
    const SoapPortInfo& p = port(portName);
    return SoapBodyOf(BuildSoapRequest(p, *p.op(op), args, headers));
}

// Wraps the content in a success envelope and returns the parsed result. Replies that use xsi:nil
// without declaring the prefix depend on that envelope to declare it. Faults need another
// envelope, so those tests call ParseSoapReply directly.
SoapValue reply(const char* portName, const char* op, const QByteArray& content)
{
    const SoapPortInfo& p = port(portName);
    return ParseSoapReply(p, *p.op(op), SoapReplyEnvelope(content)).result;
}

// --- What each unit registers ----------------------------------------------------------

struct Figures {
    // The zero defaults let a table row name just the categories it expects; what a row leaves out
    // is then checked to be zero. The designated initializers in the rows must follow this
    // declaration order.
    int classes = 0, arrays = 0, enums = 0, aliases = 0, headers = 0;
};

// Counts the unit's registered types in one namespace, split by category.
Figures figures(const SoapUnitInfo& unit, const QString& ns)
{
    Figures f;
    for (const SoapTypeInfo& t : unit.types) {
        // Types not marked as registered are skipped here but still count in unit.types.size(), so
        // one of them would make the two totals at the end of the first test differ.
        if (!t.desc->registered || t.ns != ns)
            continue;
        // A category without a case falls to default and is not counted, which also shows up as a
        // difference between the totals.
        switch (t.category()) {
        case Category::Class: ++f.classes; break;
        case Category::Array: ++f.arrays; break;
        case Category::Enum: ++f.enums; break;
        case Category::Alias: ++f.aliases; break;
        case Category::Header: ++f.headers; break;
        default: break;
        }
    }
    return f;
}

// External names: types registered under an XML name of their own, members whose element
// has another name, parameters sent under another name.
int externalNames(const SoapUnitInfo& unit)
{
    // One sum over three sources: types, members and parameters. The figure describes a whole
    // unit, even where the caller starts from a port.
    int n = 0;
    for (const SoapTypeInfo& t : unit.types) {
        // Adds 1 when the names differ. ProductDetail2, for example, is written as ProductDetail.
        n += t.xmlName != t.className;
        // A null xmlName means that the member is written under its own name. Type_, which goes
        // out as Type, is a member that needs one.
        for (const MemberDesc& m : t.desc->members)
            n += m.xmlName != nullptr;
    }
    for (const SoapPortInfo& p : unit.ports)
        for (const SoapOpInfo& o : p.ops)
            for (const SoapParamInfo& pi : o.params)
                n += pi.extName != pi.name;
    return n;
}

TEST(PeerPortsTest, EachUnitRegistersItsTypesPerNamespace)
{
    // Each row gives the figures of one unit in one namespace. ProtelWebService, for instance, has
    // 14 classes and 6 arrays in its model namespace and 2 classes in the shared one, 22 types
    // together.
    const struct {
        const char* unit;
        QString ns;
        Figures f;
    } rows[] = {
        {"WSDLEntegrasyon", kNet, {.classes = 2, .enums = 1}},
        {"WSDLEntegrasyon", kEFatura, {.classes = 4}},
        {"WSDLEntegrasyon", kXmlMime, {.classes = 1}},
        {"WSDLEntegrasyon", kMsTypes, {.aliases = 1}},
        {"ProtelWebService", kProtelModel, {.classes = 14, .arrays = 6}},
        {"ProtelWebService", kProtelShared, {.classes = 2}},
        {"Yazarkasa_VerifoneWS", kVfEntity, {.classes = 8, .arrays = 3, .enums = 1}},
        {"Yazarkasa_VerifoneWS", kVfMessages, {.classes = 12, .arrays = 2}},
        {"Yazarkasa_VerifoneWS", kVfService, {.classes = 2}},
        {"YemekSepetiWs", kNet, {.classes = 5, .enums = 2, .headers = 1}},
        {"TavrinWs", kTavrin, {.classes = 1, .arrays = 1}},
        {"EntCyberSoft", QString(), {.headers = 1}},
    };
    // The first entry sums what the rows counted, the second the sizes of the units' complete type
    // lists.
    int total[2] = {};
    for (const auto& r : rows) {
        const SoapUnitInfo& unit = SoapRegistry::instance().requireUnit(r.unit);
        const Figures f = figures(unit, r.ns);
        EXPECT_EQ(f.classes, r.f.classes) << r.unit << " " << r.ns.toStdString();
        EXPECT_EQ(f.arrays, r.f.arrays) << r.unit << " " << r.ns.toStdString();
        EXPECT_EQ(f.enums, r.f.enums) << r.unit << " " << r.ns.toStdString();
        EXPECT_EQ(f.aliases, r.f.aliases) << r.unit << " " << r.ns.toStdString();
        EXPECT_EQ(f.headers, r.f.headers) << r.unit << " " << r.ns.toStdString();
        total[0] += f.classes + f.arrays + f.enums + f.aliases + f.headers;
    }
    // No type of these units lies outside the namespaces above.
    for (const char* u : {"WSDLEntegrasyon", "ProtelWebService", "Yazarkasa_VerifoneWS", "YemekSepetiWs", "TavrinWs",
                          "EntCyberSoft"})
        total[1] += int(SoapRegistry::instance().requireUnit(u).types.size());
    // Both sides come to 70 for these rows: 9 + 22 + 28 + 8 + 2 + 1, in the order of the units. A
    // type added in a namespace without a row would raise the right side to 71 while each row
    // still matched. A new unit has to be added both to the table and to the list of names above.
    EXPECT_EQ(total[0], total[1]);
}

TEST(PeerPortsTest, EachPortRegistersItsOperationsParametersAndNames)
{
    // The params column is summed over the port's operations, while externalNames covers the
    // port's whole unit. The first and last columns pin both ends of the registration order, so an
    // operation added at either end changes the row.
    const struct {
        const char* unit;
        const char* port;
        int ops, params, externalNames;
        const char* first;
        const char* last;
        const char* action;   // of the first operation
    } rows[] = {
        {"WSDLEntegrasyon", "EFaturaSoap", 4, 6, 0, "BelgeGonder", "getApplicationResponse",
         "http://tempuri.org/BelgeGonder"},
        // 8 types N2 under the names N, and Program (twice), Type and Name.
        {"ProtelWebService", "EuroprotelWebServiceSoap", 13, 12, 8 + 4, "TariheGoreGelirTahakkuk",
         "GetTransactionGrpRef", "http://tempuri.org/EuroprotelWebServiceSoap/TariheGoreGelirTahakkuk"},
        {"Yazarkasa_VerifoneWS", "IRestaurantAutomationService", 2, 4, 11, "SetOrderDetail",
         "GetCompletedOrderSummaryList", "RestaurantOtomationService/IRestaurantAutomationService/SetOrderDetail"},
        {"YemekSepetiWs", "IntegrationSoap", 18, 22, 0, "GetPaymentTypes", "GetRestaurantOrderString",
         "http://tempuri.org/GetPaymentTypes"},
        {"TavrinWs", "zenkoraSoap", 2, 3, 0, "indirim", "adsoyadliste", "http://192.168.1.10:83/indirim"},
    };
    for (const auto& r : rows) {
        const SoapPortInfo& p = port(r.port);
        EXPECT_EQ(p.unit->name, r.unit);
        // Fatal, because front() and back() below need at least one operation.
        ASSERT_EQ(int(p.ops.size()), r.ops) << r.port;
        EXPECT_EQ(CountParameters(p), r.params) << r.port;
        EXPECT_EQ(externalNames(*p.unit), r.externalNames) << r.port;
        EXPECT_EQ(p.ops.front().name, r.first);
        EXPECT_EQ(p.ops.back().name, r.last);
        EXPECT_EQ(p.soapAction(p.ops.front()), r.action);
        // Compared as a whole value, so a port that gained a further option would fail as well.
        EXPECT_EQ(p.desc->invokeOptions, unsigned(ioDocument)) << r.port;
    }
    // The STREQ form compares characters; EXPECT_EQ on two C strings would compare their
    // addresses. The two ports differ in what they register: one leaves the encoding empty, the
    // other names it.
    EXPECT_STREQ(port("IRestaurantAutomationService").desc->encoding, "");
    EXPECT_STREQ(port("EFaturaSoap").desc->encoding, "utf-8");

    // Member counts of the hotel system's records.
    const SoapUnitInfo& protel = SoapRegistry::instance().requireUnit("ProtelWebService");
    // The lookup goes by class name, so the names with and without the trailing 2 are separate
    // entries and InhouseObjects appears in both forms. A changed count means that a member was
    // added to or dropped from the record.
    const struct {
        const char* cls;
        size_t members;
    } records[] = {{"TahakkukObjects2", 21}, {"OdemeObjects2", 28}, {"FaturaSatirObjects2", 15},
                   {"FaturaObjects2", 36},   {"TransactionResult2", 3}, {"spepTransactionParameters2", 17},
                   {"DovizObjects2", 15},    {"InhouseObjects2", 21},  {"InhouseObjects", 21}};
    for (const auto& r : records)
        EXPECT_EQ(protel.type(r.cls)->members.size(), r.members) << r.cls;

    // Return names and their flags where the services differ.
    const struct {
        const char* port;
        const char* op;
        unsigned flags;
        const char* item;
    } results[] = {
        {"EFaturaSoap", "BelgeSorgula", mfOptional, ""},
        {"EuroprotelWebServiceSoap", "TariheGoreFaturaListesi", mfOptional | mfNillable, "FaturaObjects"},
        {"EuroprotelWebServiceSoap", "HotelDate", mfOptional, ""},
        {"EuroprotelWebServiceSoap", "GetTransactionGrpRef", mfOptional, ""},
        {"IRestaurantAutomationService", "GetCompletedOrderSummaryList", mfOptional | mfNillable, ""},
        {"IntegrationSoap", "IsRestaurantOpen", 0, ""},
        {"IntegrationSoap", "GetMenu", mfOptional, ""},
        {"zenkoraSoap", "adsoyadliste", mfOptional, "VIEW_ÜYEİNDİRİMLİST"},
    };
    for (const auto& r : results) {
        const SoapOpInfo* op = port(r.port).op(r.op);
        // Fatal, since op is dereferenced right after; a mistyped operation name then ends the
        // test with that name in the message.
        ASSERT_NE(op, nullptr) << r.op;
        // The result element is named after the operation, so HotelDate must answer with
        // HotelDateResult.
        EXPECT_EQ(op->returnName, QString::fromUtf8(r.op) + "Result");
        EXPECT_EQ(op->returnFlags, r.flags) << r.op;
        EXPECT_EQ(op->resultItemName, QString::fromUtf8(r.item)) << r.op;
    }
    // Because the header is not required, a request can be built without it, as the GetMessage
    // case in OnlineOrderPlatformRequests does.
    EXPECT_FALSE(port("IntegrationSoap").headers.front().required);
}

// --- On the wire ------------------------------------------------------------------------

SoapObject make(const char* unit, const char* cls)
{
    // The unit is passed explicitly because class names repeat between units: base64Binary and
    // documentType exist in this tax authority unit and in the KocSistem connector's.
    return SoapObject::create(unit, cls);
}

// A document with its binary data: unqualified members, the media type only when set.
TEST(PeerPortsTest, TaxAuthorityRequests)
{
    SoapObject bin = make("WSDLEntegrasyon", "base64Binary");
    bin.set("Text", QByteArray("<Invoice/>"));
    SoapObject doc = make("WSDLEntegrasyon", "documentType");
    doc.set("fileName", "ABC2020000000001.zip");
    doc.set("binaryData", bin);
    // Three namespaces meet here. The operation and hashCode use the default one, documentRequest
    // is prefixed for eFatura, and its members cancel the default with xmlns="". The ten bytes of
    // <Invoice/> become 16 base64 characters, the last two of them padding.
    EXPECT_EQ(body("EFaturaSoap", "BelgeGonder", {doc, "h1"}),
              "<BelgeGonder xmlns=\"http://tempuri.org/\">"
              "<ns1:documentRequest xmlns:ns1=\"http://gib.gov.tr/vedop3/eFatura\">"
              "<fileName xmlns=\"\">ABC2020000000001.zip</fileName><binaryData xmlns=\"\">PEludm9pY2UvPg==</binaryData>"
              "</ns1:documentRequest><hashCode>h1</hashCode></BelgeGonder>");
    bin.set("contentType", "application/zip");
    // Assigned again after contentType was added, so the expected text holds whether or not doc
    // shares the earlier object.
    doc.set("binaryData", bin);
    // An empty text is a value: the expected request below contains an empty hash element, whereas
    // the first request, with hash unset, had none.
    doc.set("hash", "");
    // The attribute's namespace gets ns2 because ns1 is already bound on the enclosing
    // documentRequest.
    EXPECT_EQ(body("EFaturaSoap", "sendDocument", {doc}),
              "<sendDocument xmlns=\"http://tempuri.org/\">"
              "<ns1:documentRequest xmlns:ns1=\"http://gib.gov.tr/vedop3/eFatura\">"
              "<fileName xmlns=\"\">ABC2020000000001.zip</fileName>"
              "<binaryData xmlns=\"\" xmlns:ns2=\"http://www.w3.org/2005/05/xmlmime\" ns2:contentType=\"application/zip\">"
              "PEludm9pY2UvPg==</binaryData><hash xmlns=\"\"></hash></ns1:documentRequest></sendDocument>");
    EXPECT_EQ(port("EFaturaSoap").soapAction(*port("EFaturaSoap").op("getApplicationResponse")),
              "http://tempuri.org/getApplicationResponse");
}

// The state of a document: members with Turkish letters in UTF-8, a nil guid, the enumeration.
TEST(PeerPortsTest, TaxAuthorityReplies)
{
    const QByteArray info = "<BelgeSorgulaResponse xmlns=\"http://tempuri.org/\"><BelgeSorgulaResult>"
                            "<KNO>0f8fad5b-d9cb-469f-a165-70867728950e</KNO><UUID xsi:nil=\"true\"/>"
                            "<BelgeTürü>FATURA</BelgeTürü><Alıcı><Ünvanı>Çınar Gıda A.Ş.</Ünvanı>"
                            "<VergiNumarası>1234567890</VergiNumarası><PostaKutusu>urn:mail:pk@x</PostaKutusu></Alıcı>"
                            "<Durum>3</Durum><ErpDurum>İşlendi</ErpDurum><ERPHataDetayı></ERPHataDetayı>"
                            "</BelgeSorgulaResult></BelgeSorgulaResponse>";
    // Kept in a named value because r refers to the object inside it, and because the same value
    // is written back further down.
    const SoapValue v = reply("EFaturaSoap", "BelgeSorgula", info);
    const SoapObject& r = *v.object();
    EXPECT_EQ(r.type().className, "BelgeInfo");
    EXPECT_EQ(r.text("KNO"), "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_TRUE(r.get("UUID").isNull());
    EXPECT_EQ(r.text("BelgeTürü"), "FATURA");
    EXPECT_EQ(r.object("Alıcı")->text("Ünvanı"), "Çınar Gıda A.Ş.");
    // Gönderen is missing from the reply and must stay unspecified, in contrast to UUID, which
    // arrived as nil and is read as null.
    EXPECT_FALSE(r.isSpecified("Gönderen"));
    EXPECT_EQ(r.toInt("Durum"), 3);
    EXPECT_EQ(r.text("ErpDurum"), "İşlendi");
    // An empty element still counts as received, so the member is specified although it has no
    // text.
    EXPECT_TRUE(r.isSpecified("ERPHataDetayı"));

    // Written back, the names go out as they stand, in UTF-8.
    SoapXmlWriter out;
    // Writes the value on its own, without an envelope, so the nil UUID has to declare xsi on its
    // own element. The output also shows that the states survive the round trip: UUID is nil
    // again, Gönderen is left out and ERPHataDetayı is empty.
    WriteSoapValue(out, kNet, "BelgeInfo", Kind::Class, &r.type(), v);
    EXPECT_EQ(QString::fromUtf8(out.data()).toStdString(),
              "<ns1:BelgeInfo xmlns:ns1=\"http://tempuri.org/\"><ns1:KNO>0f8fad5b-d9cb-469f-a165-70867728950e</ns1:KNO>"
              "<ns1:UUID xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:nil=\"true\"/>"
              "<ns1:BelgeTürü>FATURA</ns1:BelgeTürü><ns1:Alıcı><ns1:Ünvanı>Çınar Gıda A.Ş.</ns1:Ünvanı>"
              "<ns1:VergiNumarası>1234567890</ns1:VergiNumarası><ns1:PostaKutusu>urn:mail:pk@x</ns1:PostaKutusu>"
              "</ns1:Alıcı><ns1:Durum>3</ns1:Durum><ns1:ErpDurum>İşlendi</ns1:ErpDurum>"
              "<ns1:ERPHataDetayı></ns1:ERPHataDetayı></ns1:BelgeInfo>");
    // The bytes of "Türü" are given as escapes, with ü as C3 BC, so this check does not depend on
    // how the source file is encoded. A hex escape runs on for as long as hex digits follow; the
    // letter r is none, so it ends the escape before it.
    EXPECT_TRUE(out.data().contains("T\xc3\xbcr\xc3\xbc"));

    // The document types resolve to this unit's classes, not to those of the other unit that
    // registers the same names in the same namespace.
    const SoapUnitInfo& unit = SoapRegistry::instance().requireUnit("WSDLEntegrasyon");
    const SoapUnitInfo& other = SoapRegistry::instance().requireUnit("WSDLKocSistem");
    // A lookup by namespace and XML name has to be made within the unit. The two units hold
    // distinct descriptors under an identical key, so an index shared between units could return
    // the wrong one.
    EXPECT_EQ(unit.typeByXml(kEFatura, "documentType"), unit.type("documentType"));
    EXPECT_EQ(other.typeByXml(kEFatura, "documentType"), other.type("documentType"));
    EXPECT_NE(unit.type("documentType"), other.type("documentType"));
    const SoapValue ret = reply("EFaturaSoap", "BelgeGonder",
                                "<BelgeGonderResponse xmlns=\"http://tempuri.org/\"><BelgeGonderResult>"
                                "<msg xmlns=\"\">kabul</msg></BelgeGonderResult></BelgeGonderResponse>");
    // Compares descriptor addresses, not names, because a documentReturnType of another unit would
    // have the same name.
    EXPECT_EQ(&ret.object()->type(), unit.type("documentReturnType"));
    EXPECT_EQ(ret.object()->text("msg"), "kabul");

    // A fault reaches the caller as the generic fault: the port registers no fault class.
    try {
        // ParseSoapReply is called directly because reply() would wrap the fault in a success
        // envelope.
        const SoapPortInfo& p = port("EFaturaSoap");
        ParseSoapReply(p, *p.op("BelgeGonder"), SoapFaultEnvelope("soap:Server", "Belge reddedildi"));
        // Reached only when parsing did not throw; it keeps a swallowed fault from passing as
        // success.
        FAIL() << "no fault";
    } catch (const SoapFault& e) {
        EXPECT_EQ(e.faultString(), "Belge reddedildi");
        EXPECT_TRUE(e.detail().isNull());
    }
}

// Every member is optional: an unset member is absent, a set empty text is present, and a
// nillable member is written as nil only once it was assigned a null.
TEST(PeerPortsTest, HotelSystemRequests)
{
    // With no member set the record still goes out, as an empty element: passing it as an argument
    // is enough for the parameter to be written.
    SoapObject tx = make("ProtelWebService", "spepTransactionParameters2");
    EXPECT_EQ(body("EuroprotelWebServiceSoap", "PostTransaction", {tx}),
              "<PostTransaction xmlns=\"http://tempuri.org/\">"
              "<ns1:transaction xmlns:ns1=\"http://schemas.datacontract.org/2004/07/MODEL_ORTAK\"/></PostTransaction>");
    // These lines cover the cases in turn: a number, an empty text, a decimal given as text so
    // that 1250.50 keeps its last zero, a member whose element has another name, and an explicit
    // null. The other 12 of the record's 17 members stay unset and must not appear.
    tx.set("CashierID", 3);
    tx.set("Cur", "");
    tx.set("Price", "1250.50");
    tx.set("Type_", 2);
    tx.set("VoidReason", SoapValue());
    EXPECT_EQ(body("EuroprotelWebServiceSoap", "PostTransaction", {tx}),
              "<PostTransaction xmlns=\"http://tempuri.org/\">"
              "<ns1:transaction xmlns:ns1=\"http://schemas.datacontract.org/2004/07/MODEL_ORTAK\">"
              "<ns1:CashierID>3</ns1:CashierID><ns1:Cur></ns1:Cur><ns1:Price>1250.50</ns1:Price><ns1:Type>2</ns1:Type>"
              "<ns1:VoidReason xsi:nil=\"true\"/></ns1:transaction></PostTransaction>");
    // A null argument is written as nil too, so the RoomNo element is present without a value.
    EXPECT_EQ(body("EuroprotelWebServiceSoap", "InhouseListesiByRoomNo", {SoapValue()}),
              "<InhouseListesiByRoomNo xmlns=\"http://tempuri.org/\"><RoomNo xsi:nil=\"true\"/></InhouseListesiByRoomNo>");
    // This port's action includes the port name between namespace and operation, unlike that of
    // EFaturaSoap, where the operation follows the namespace directly.
    EXPECT_EQ(port("EuroprotelWebServiceSoap").soapAction(*port("EuroprotelWebServiceSoap").op("HotelDate")),
              "http://tempuri.org/EuroprotelWebServiceSoap/HotelDate");
}

TEST(PeerPortsTest, HotelSystemReplies)
{
    // Two invoices that differ in what they leave out. The first has a nil guest name and two
    // lines, the second just its number, so nil, absent and nested lists are covered by one reply.
    // The i prefix is declared on the element that uses it, and its scope includes that element's
    // own attributes.
    const QByteArray list =
        "<TariheGoreFaturaListesiResponse xmlns=\"http://tempuri.org/\">"
        "<TariheGoreFaturaListesiResult xmlns:a=\"http://schemas.datacontract.org/2004/07/"
        "ProtelEntegrasyonWebService.WCFModel\">"
        "<a:FaturaObjects><a:FaturaID>7</a:FaturaID><a:Tarih>2020-08-07T00:00:00</a:Tarih>"
        "<a:ToplamTutar>118.00</a:ToplamTutar><a:MisafirAdi i:nil=\"true\" "
        "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"/>"
        "<a:FaturaSatirlari><a:FaturaSatirObjects><a:Miktar>2</a:Miktar><a:Birim>ADET</a:Birim></a:FaturaSatirObjects>"
        "<a:FaturaSatirObjects><a:Miktar>1.5</a:Miktar></a:FaturaSatirObjects></a:FaturaSatirlari>"
        "</a:FaturaObjects><a:FaturaObjects><a:FaturaID>8</a:FaturaID></a:FaturaObjects>"
        "</TariheGoreFaturaListesiResult></TariheGoreFaturaListesiResponse>";
    // Held by value because the SoapValue returned by reply() is a temporary that ends with this
    // statement.
    const SoapArray invoices = reply("EuroprotelWebServiceSoap", "TariheGoreFaturaListesi", list).array();
    ASSERT_EQ(invoices.size(), 2u);
    const SoapObject& f = *invoices[0].object();
    EXPECT_EQ(f.type().className, "FaturaObjects2");
    EXPECT_EQ(f.toInt("FaturaID"), 7);
    EXPECT_EQ(f.text("ToplamTutar"), "118.00");   // a decimal keeps its text
    // MisafirAdi was sent as nil, so it is specified and null. Email was not sent, so it is not
    // specified.
    EXPECT_TRUE(f.isSpecified("MisafirAdi"));
    EXPECT_TRUE(f.get("MisafirAdi").isNull());
    EXPECT_FALSE(f.isSpecified("Email"));
    // Fatal, because the second line is indexed next.
    ASSERT_EQ(f.array("FaturaSatirlari").size(), 2u);
    EXPECT_EQ(f.array("FaturaSatirlari")[1].object()->text("Miktar"), "1.5");
    EXPECT_EQ(f.array("FaturaSatirlari")[0].object()->text("Birim"), "ADET");
    // A list that was not sent is unspecified, which a caller can tell from a list that came
    // without entries.
    EXPECT_FALSE(invoices[1].object()->isSpecified("FaturaSatirlari"));

    const SoapValue date = reply("EuroprotelWebServiceSoap", "HotelDate",
                                 "<HotelDateResponse xmlns=\"http://tempuri.org/\">"
                                 "<HotelDateResult>2020-08-07T00:00:00</HotelDateResult></HotelDateResponse>");
    // The date is read as the text that stood on the wire, with no conversion to another format.
    EXPECT_EQ(date.text(), "2020-08-07T00:00:00");
}

// Both InvoiceType members go out as "InvoiceType": the request's as the enumeration, the
// order's as an Integer; a record's entity members are in the entity namespace.
TEST(PeerPortsTest, PaymentTerminalRequests)
{
    // Objects are built from the inside out: the product line goes into the order's list and the
    // order into the request.
    SoapObject line = make("Yazarkasa_VerifoneWS", "ProductDetail2");
    line.set("Amount", 12.5);
    line.set("ProductName", "Çay");
    line.set("Quantity", 2);
    SoapObject order = make("Yazarkasa_VerifoneWS", "OrderDetail2");
    order.set("InvoiceType", 3);
    order.set("ProductDetailList", SoapArray{line});
    order.set("TableId", "Z12");
    SoapObject req = make("Yazarkasa_VerifoneWS", "SetOrderDetailRequest2");
    req.set("InvoiceType", "EArsiv");
    req.set("MerchantCode", "M1");
    // Despite its name, OrderList takes a single record here, not an array, and the expected XML
    // has the order's members directly beneath it.
    req.set("OrderList", order);
    const std::string entity = "http://schemas.datacontract.org/2004/07/Verifone.Messages.VPlatformV2.Entity";
    // A prefix is valid only inside the element that declares it. The order's three members are
    // siblings in the entity namespace, so each declares its own prefix and the numbering runs on
    // from ns2 to ns4. ProductDetail lies inside ProductDetailList and can reuse ns3.
    EXPECT_EQ(body("IRestaurantAutomationService", "SetOrderDetail", {req}),
              "<SetOrderDetail xmlns=\"RestaurantOtomationService\">"
              "<ns1:request xmlns:ns1=\"http://schemas.datacontract.org/2004/07/Verifone.Messages.VPlatformV2\">"
              "<ns1:InvoiceType>EArsiv</ns1:InvoiceType><ns1:MerchantCode>M1</ns1:MerchantCode><ns1:OrderList>"
              "<ns2:InvoiceType xmlns:ns2=\"" + entity + "\">3</ns2:InvoiceType>"
              "<ns3:ProductDetailList xmlns:ns3=\"" + entity + "\"><ns3:ProductDetail><ns3:Amount>12.5</ns3:Amount>"
              "<ns3:ProductName>Çay</ns3:ProductName><ns3:Quantity>2</ns3:Quantity></ns3:ProductDetail>"
              "</ns3:ProductDetailList><ns4:TableId xmlns:ns4=\"" + entity + "\">Z12</ns4:TableId>"
              "</ns1:OrderList></ns1:request></SetOrderDetail>");
    // The enumeration takes only its own values.
    EXPECT_THROW(req.set("InvoiceType", "Fatura"), std::invalid_argument);
    // All parameters are nillable.
    EXPECT_EQ(body("IRestaurantAutomationService", "GetCompletedOrderSummaryList",
                   {SoapValue(), "2020-08-07T00:00:00", "2020-08-08T00:00:00"}),
              "<GetCompletedOrderSummaryList xmlns=\"RestaurantOtomationService\"><merchantCode xsi:nil=\"true\"/>"
              "<startDate>2020-08-07T00:00:00</startDate><endDate>2020-08-08T00:00:00</endDate>"
              "</GetCompletedOrderSummaryList>");
}

// Reads a reply whose record and entities come from two namespaces, then writes a response record,
// then covers a nil result and a fault.
TEST(PeerPortsTest, PaymentTerminalReplies)
{
    // The prefix a stands for the message namespace and b for the entity one.
    // CompletedOrderInfoList itself is a member of the message record, so it carries a while its
    // entries carry b.
    const QByteArray summary =
        "<GetCompletedOrderSummaryListResponse xmlns=\"RestaurantOtomationService\">"
        "<GetCompletedOrderSummaryListResult xmlns:a=\"http://schemas.datacontract.org/2004/07/"
        "Verifone.Messages.VPlatformV2\" xmlns:b=\"http://schemas.datacontract.org/2004/07/"
        "Verifone.Messages.VPlatformV2.Entity\">"
        "<a:ErrorCode>0</a:ErrorCode><a:ErrorDescription>Başarılı</a:ErrorDescription><a:CompletedOrderInfoList>"
        "<b:CompletedOrderInfo><b:InvoiceType>2</b:InvoiceType><b:OrderCompleteDate>2020-08-07T21:30:00"
        "</b:OrderCompleteDate><b:PaymentDetailList><b:PaymentDetail><b:Amount>118.5</b:Amount>"
        "<b:CardNumber>5400********0001</b:CardNumber></b:PaymentDetail></b:PaymentDetailList>"
        "<b:TableId>Z12</b:TableId></b:CompletedOrderInfo></a:CompletedOrderInfoList>"
        "</GetCompletedOrderSummaryListResult></GetCompletedOrderSummaryListResponse>";
    const SoapValue v = reply("IRestaurantAutomationService", "GetCompletedOrderSummaryList", summary);
    const SoapObject& r = *v.object();
    EXPECT_EQ(r.text("ErrorDescription"), "Başarılı");
    // Fatal, because the next line indexes the first entry.
    ASSERT_EQ(r.array("CompletedOrderInfoList").size(), 1u);
    const SoapObject& done = *r.array("CompletedOrderInfoList")[0].object();
    // Here InvoiceType is read as a number, as in the order record; the enumeration of the same
    // name belongs to the request.
    EXPECT_EQ(done.toInt("InvoiceType"), 2);
    EXPECT_EQ(done.text("OrderCompleteDate"), "2020-08-07T21:30:00");
    EXPECT_EQ(done.array("PaymentDetailList")[0].object()->get("Amount").toDouble(), 118.5);

    // The base's members come before the derived ones.
    SoapObject resp = make("Yazarkasa_VerifoneWS", "SetOrderDetailResponse2");
    SoapObject validation = make("Yazarkasa_VerifoneWS", "ValidationDictionary2");
    validation.set("Key", "VKN");
    // Set before ErrorCode on purpose for the check below: the output has ErrorCode first, so the
    // order on the wire comes from the type's member list and not from the order of the set calls.
    resp.set("ValidationResultDictionary", SoapArray{validation});
    resp.set("ErrorCode", 5);
    SoapXmlWriter out;
    // The element name is passed in separately and need not match the type. Here the record
    // SetOrderDetailResponse2 is written as SetOrderDetailResult, the name of the operation's
    // return element.
    WriteSoapValue(out, kVfMessages, "SetOrderDetailResult", Kind::Class, &resp.type(), resp);
    EXPECT_EQ(out.data().toStdString(),
              "<ns1:SetOrderDetailResult xmlns:ns1=\"http://schemas.datacontract.org/2004/07/"
              "Verifone.Messages.VPlatformV2\"><ns1:ErrorCode>5</ns1:ErrorCode><ns1:ValidationResultDictionary>"
              "<ns1:ValidationDictionary><ns1:Key>VKN</ns1:Key></ns1:ValidationDictionary>"
              "</ns1:ValidationResultDictionary></ns1:SetOrderDetailResult>");

    // A nil result is no result.
    EXPECT_TRUE(reply("IRestaurantAutomationService", "SetOrderDetail",
                      "<SetOrderDetailResponse xmlns=\"RestaurantOtomationService\"><SetOrderDetailResult "
                      "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" i:nil=\"true\"/></SetOrderDetailResponse>")
                    .isNull());
    // The fault needs its own envelope, so this bypasses reply(). Both code and text must reach
    // the exception unchanged, the code with its prefix.
    try {
        const SoapPortInfo& p = port("IRestaurantAutomationService");
        ParseSoapReply(p, *p.op("SetOrderDetail"), SoapFaultEnvelope("s:Client", "Geçersiz sipariş"));
        FAIL() << "no fault";
    } catch (const SoapFault& e) {
        EXPECT_EQ(e.faultCode(), "s:Client");
        EXPECT_EQ(e.faultString(), "Geçersiz sipariş");
    }
}

// The authentication header goes in the header block, in the port's namespace, once set;
// the order number is a decimal kept as text, the state an enumeration.
TEST(PeerPortsTest, OnlineOrderPlatformRequests)
{
    const SoapPortInfo& p = port("IntegrationSoap");
    // Searches the complete message, envelope included, so that even an empty Header element would
    // be found.
    EXPECT_EQ(QString::fromUtf8(BuildSoapRequest(p, *p.op("GetMessage"), {})).indexOf("Header"), -1);
    SoapObject auth = make("YemekSepetiWs", "AuthHeader");
    auth.set("UserName", "rest");
    auth.set("Password", "gizli");
    // Compares the whole message, including the XML declaration and the envelope that declares xsi
    // for the nil members of other requests. The header is passed by pointer, so auth must live
    // until the call returns. The empty reason was given as an argument and is written as an empty
    // element.
    EXPECT_EQ(QString::fromUtf8(BuildSoapRequest(p, *p.op("UpdateOrder"), {"123456789012345", "OnDelivery", ""},
                                                 {&auth}))
                  .toStdString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope "
              "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soap:Header>"
              "<ns1:AuthHeader xmlns:ns1=\"http://tempuri.org/\"><ns1:UserName>rest</ns1:UserName>"
              "<ns1:Password>gizli</ns1:Password></ns1:AuthHeader></soap:Header><soap:Body>"
              "<UpdateOrder xmlns=\"http://tempuri.org/\"><orderId>123456789012345</orderId>"
              "<orderState>OnDelivery</orderState><reason></reason></UpdateOrder></soap:Body></soap:Envelope>");
    // "Lost" is not a value of the state enumeration. The request is refused while it is being
    // built, before there is anything to send.
    EXPECT_THROW(BuildSoapRequest(p, *p.op("UpdateOrder"), {"1", "Lost", ""}), std::invalid_argument);
    // A header whose user name is unset leaves it out.
    SoapObject partial = make("YemekSepetiWs", "AuthHeader");
    // An empty password is still a set member, so it appears as an empty element while the
    // untouched user name does not appear.
    partial.set("Password", "");
    EXPECT_NE(QString::fromUtf8(BuildSoapRequest(p, *p.op("GetMessage"), {}, {&partial}))
                  .indexOf("<ns1:AuthHeader xmlns:ns1=\"http://tempuri.org/\"><ns1:Password></ns1:Password>"
                           "</ns1:AuthHeader>"),
              -1);
}

TEST(PeerPortsTest, OnlineOrderPlatformReplies)
{
    // A data set comes back unparsed, schema and rows.
    const QByteArray menu = "<GetMenuResponse xmlns=\"http://tempuri.org/\"><GetMenuResult>"
                            "<xs:schema id=\"NewDataSet\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>"
                            "<diffgr:diffgram xmlns:diffgr=\"urn:schemas-microsoft-com:xml-diffgram-v1\">"
                            "<NewDataSet xmlns=\"\"><Table><Name>Lahmacun</Name></Table></NewDataSet>"
                            "</diffgr:diffgram></GetMenuResult></GetMenuResponse>";
    // The parsed object must stay alive in v while its text is read on the next line.
    const SoapValue v = reply("IntegrationSoap", "GetMenu", menu);
    // The member is called schema but holds the whole content of the result as XML text: it starts
    // with the schema element and goes on to the rows, which is why the dish name is found in it.
    const QString xml = v.object()->text("schema");
    EXPECT_TRUE(xml.startsWith("<xs:schema")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<Name>Lahmacun</Name>")) << xml.toStdString();

    EXPECT_TRUE(reply("IntegrationSoap", "IsRestaurantOpen",
                      "<IsRestaurantOpenResponse xmlns=\"http://tempuri.org/\"><IsRestaurantOpenResult>true"
                      "</IsRestaurantOpenResult></IsRestaurantOpenResponse>")
                    .toBool());
    // The class without members reads an empty element.
    const SoapValue points = reply("IntegrationSoap", "GetRestaurantPointsAndComments",
                                   "<GetRestaurantPointsAndCommentsResponse xmlns=\"http://tempuri.org/\">"
                                   "<GetRestaurantPointsAndCommentsResult/></GetRestaurantPointsAndCommentsResponse>");
    // An empty element still yields an object of the result's class rather than null. The class
    // has the same name as the operation's return element.
    EXPECT_EQ(points.object()->type().className, "GetRestaurantPointsAndCommentsResult");
}

// Names with Turkish letters go out and come back in UTF-8.
TEST(PeerPortsTest, MemberDiscountService)
{
    // The two name arguments go out as ts1 and ts2, matched by position.
    EXPECT_EQ(body("zenkoraSoap", "adsoyadliste", {"Öz", "Şen"}),
              "<adsoyadliste xmlns=\"http://192.168.1.10:83\"><ts1>Öz</ts1><ts2>Şen</ts2></adsoyadliste>");
    // The first entry carries each member, with the birth date as nil; the second carries just the
    // number and the birth date. That second entry is the one written back below.
    const QByteArray list =
        "<adsoyadlisteResponse xmlns=\"http://192.168.1.10:83\"><adsoyadlisteResult>"
        "<VIEW_ÜYEİNDİRİMLİST><ÜYE_NO>42</ÜYE_NO><AD>Gülşen</AD><SOYAD>Öztürk</SOYAD>"
        "<DOĞUMTARİHİ xsi:nil=\"true\"/><MEZUNYIL>1999</MEZUNYIL><AKTİF>true</AKTİF></VIEW_ÜYEİNDİRİMLİST>"
        "<VIEW_ÜYEİNDİRİMLİST><ÜYE_NO>43</ÜYE_NO><DOĞUMTARİHİ>1980-01-02T00:00:00</DOĞUMTARİHİ>"
        "</VIEW_ÜYEİNDİRİMLİST></adsoyadlisteResult></adsoyadlisteResponse>";
    // Held by value because the result of reply() ends with this statement, while the entries are
    // used until the end of the test.
    const SoapArray members = reply("zenkoraSoap", "adsoyadliste", list).array();
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].object()->toInt("ÜYE_NO"), 42);
    EXPECT_EQ(members[0].object()->text("SOYAD"), "Öztürk");
    // A nil date reads as null, while the date of the second entry keeps its wire text.
    EXPECT_TRUE(members[0].object()->get("DOĞUMTARİHİ").isNull());
    EXPECT_TRUE(members[0].object()->toBool("AKTİF"));
    EXPECT_EQ(members[1].object()->text("DOĞUMTARİHİ"), "1980-01-02T00:00:00");

    // Written back: the nillable members without the optional flag are always written.
    SoapXmlWriter out;
    // Four members of this entry were not received. MEZUNYIL and AKTİF are written as nil, AD and
    // SOYAD are left out, so reading and writing back does not reproduce the received XML exactly.
    // There is no envelope here, so each nil element declares xsi for itself.
    WriteSoapValue(out, kTavrin, "VIEW_ÜYEİNDİRİMLİST", Kind::Class, &members[1].object()->type(), members[1]);
    EXPECT_EQ(QString::fromUtf8(out.data()).toStdString(),
              "<ns1:VIEW_ÜYEİNDİRİMLİST xmlns:ns1=\"http://192.168.1.10:83\"><ns1:ÜYE_NO>43</ns1:ÜYE_NO>"
              "<ns1:DOĞUMTARİHİ>1980-01-02T00:00:00</ns1:DOĞUMTARİHİ>"
              "<ns1:MEZUNYIL xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:nil=\"true\"/>"
              "<ns1:AKTİF xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:nil=\"true\"/>"
              "</ns1:VIEW_ÜYEİNDİRİMLİST>");
}

} // namespace
