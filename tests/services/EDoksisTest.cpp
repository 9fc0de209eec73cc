// The eDoksis integrator's port: inputs that carry their credentials, required values always
// written, near names kept apart.
#include "LocalHttpServer.h"
#include "SoapClient.h"
#include "SoapTestSupport.h"

#include <gtest/gtest.h>

using namespace soap;

namespace {

// The tests pass this to the registry checks and the writer, while the expected XML and SOAP
// actions spell the same address out in full, so a change here has to be made in those literals
// too.
const QString kNs = QStringLiteral("http://efatura.edoksis.invalid");

// Classes and their properties are addressed by name at run time, so a misspelt class or property
// is not caught by the compiler.
SoapObject ed(const char* cls)
{
    return SoapObject::create("WSDLEdokSis1", cls);
}

const SoapPortInfo& port()
{
    return SoapRegistry::instance().requirePort("FaturaServiceSoap");
}

// Only the password varies, so a test that puts two identities into one message can tell which of
// them was written where.
SoapObject identity(const char* password)
{
    SoapObject k = ed("Kimlik");
    k.set("Sistem", "ZEZA");
    k.set("Kullanici", "kasa");
    k.set("Sifre", password);
    return k;
}

TEST(EDoksisTest, TheUnitRegistersItsPortsAndTypes)
{
    const SoapUnitInfo& unit = SoapRegistry::instance().requireUnit("WSDLEdokSis1");
    EXPECT_EQ(unit.count(Category::Class), 78);
    EXPECT_EQ(unit.count(Category::Array), 26);
    EXPECT_EQ(unit.count(Category::Alias), 1);
    EXPECT_EQ(unit.type("guid")->ns, "http://microsoft.com/wsdl/types/");
    int itemNames = 0, renamed = 0;
    // The comparisons add 0 or 1 per member. In the descriptors, xmlName is null unless the wire
    // name differs from the property name, which is why only 3 are counted although the checks at
    // the end read names from other members.
    for (const SoapTypeInfo& t : unit.types)
        for (const MemberDesc& m : t.desc->members) {
            itemNames += m.itemName != nullptr;
            renamed += m.xmlName != nullptr;
        }
    // One item name per list property of the records (34 of them).
    EXPECT_EQ(itemNames, 34);
    EXPECT_EQ(renamed, 3);   // Type of the two firm records, Not of an invoice line
    ASSERT_EQ(unit.ports.size(), 3u);
    EXPECT_EQ(port().ops.size(), 15u);
    // These two ports are registered with a namespace but no operations, and looking them up must
    // still succeed.
    for (const char* empty : {"FaturaServiceHttpGet", "FaturaServiceHttpPost"}) {
        const SoapPortInfo& p = SoapRegistry::instance().requirePort(empty);
        EXPECT_TRUE(p.ops.empty());
        EXPECT_EQ(p.ns, kNs);
    }
    // For this operation the action is the port's namespace, a slash and the operation name.
    EXPECT_EQ(port().soapAction(*port().op("ZarfGonder")), "http://efatura.edoksis.invalid/ZarfGonder");
    EXPECT_EQ(port().op("CevapVer")->returnName, "CevapVerResult");
    // Near names travel as written.
    EXPECT_EQ(unit.type("Mukellef")->members[0].xmlName, "KimlikNO");
    // XML names are case-sensitive, so KimlikNO and KimlikNo are different elements. The checks
    // pick members by index and therefore also depend on the order in which the members are
    // registered.
    EXPECT_EQ(unit.type("TarafKimlikleri")->members[1].xmlName, "KimlikNo");
    EXPECT_EQ(unit.type("Iletisim")->members[1].xmlName, "FaksNo");
}

// An answer in an envelope is an input of its own and carries its own identity; required
// booleans go out when false; a guid is always written.
TEST(EDoksisTest, RequestsOnTheWire)
{
    // Only Kimlik is set. The empty ETTN and the two false booleans in the expected body come from
    // the writer, which puts out required members without being given a value.
    SoapObject pdf = ed("FaturaPDFGirdi");
    pdf.set("Kimlik", identity("gizli"));
    EXPECT_EQ(SoapBodyOf(BuildSoapRequest(port(), *port().op("FaturaPDFGoruntule"), {pdf})),
              "<FaturaPDFGoruntule xmlns=\"http://efatura.edoksis.invalid\"><Girdi><Kimlik><Sistem>ZEZA</Sistem>"
              "<Kullanici>kasa</Kullanici><Sifre>gizli</Sifre></Kimlik><ETTN></ETTN><Gelen>false</Gelen>"
              "<Giden>false</Giden></Girdi></FaturaPDFGoruntule>");

    // The nested answer gets the password \"ikinci\" while the outer input has \"gizli\", so the
    // expected body shows that neither identity replaces the other.
    SoapObject answer = ed("CevapGirdi");
    answer.set("Kimlik", identity("ikinci"));
    answer.set("FaturaNo", "ABC2020000000001");
    answer.set("FaturaDuzenlemeTarihi", "2020-08-07T00:00:00");
    answer.set("Cevap", "KABUL");
    SoapObject envelope = ed("GidenZarf");
    envelope.set("ZarfETTN", "0f8fad5b-d9cb-469f-a165-70867728950e");
    SoapObject send = ed("ZarfGonderGirdi");
    send.set("Kimlik", identity("gizli"));
    send.set("Zarf", envelope);
    // The property name becomes the wrapper element Cevaplar, and the item inside it is named
    // after its class, CevapGirdi.
    send.set("Cevaplar", SoapArray{answer});
    const std::string body = SoapBodyOf(BuildSoapRequest(port(), *port().op("ZarfGonder"), {send}));
    EXPECT_EQ(body, "<ZarfGonder xmlns=\"http://efatura.edoksis.invalid\"><Girdi><Kimlik><Sistem>ZEZA</Sistem>"
                    "<Kullanici>kasa</Kullanici><Sifre>gizli</Sifre></Kimlik><Zarf>"
                    "<ZarfETTN>0f8fad5b-d9cb-469f-a165-70867728950e</ZarfETTN></Zarf><Cevaplar><CevapGirdi><Kimlik>"
                    "<Sistem>ZEZA</Sistem><Kullanici>kasa</Kullanici><Sifre>ikinci</Sifre></Kimlik>"
                    "<FaturaNo>ABC2020000000001</FaturaNo><FaturaDuzenlemeTarihi>2020-08-07T00:00:00"
                    "</FaturaDuzenlemeTarihi><Cevap>KABUL</Cevap></CevapGirdi></Cevaplar></Girdi></ZarfGonder>");
    // Masking has to reach the identity nested inside the answer as well as the outer one, so both
    // passwords are looked for.
    const QString masked = MaskCredentials(QString::fromStdString(body));
    EXPECT_EQ(masked.indexOf("gizli"), -1);
    EXPECT_EQ(masked.indexOf("ikinci"), -1);

    // The incoming listing's ETTN is an optional string; an invoice line's note goes out as "Not".
    SoapObject list = ed("GelenFaturaListelemeGirdi");
    // An explicit null is written as xsi:nil. The end date and SubelerideIslemle come out the same
    // way without being set, whereas the unset ETTN and Kimlik are left out of the body
    // altogether.
    list.set("FaturaDuzenlemeTarihiBaslangic", SoapValue());
    EXPECT_EQ(SoapBodyOf(BuildSoapRequest(port(), *port().op("GelenFaturaListeleme"), {list})),
              "<GelenFaturaListeleme xmlns=\"http://efatura.edoksis.invalid\"><Girdi>"
              "<FaturaDuzenlemeTarihiBaslangic xsi:nil=\"true\"/><FaturaDuzenlemeTarihiBitis xsi:nil=\"true\"/>"
              "<SubelerideIslemle xsi:nil=\"true\"/></Girdi></GelenFaturaListeleme>");
    SoapObject line = ed("GidenFaturaKalemi");
    line.set("Not_", "kalem notu");
    SoapXmlWriter out;
    // The value is written without a request around it, so its elements carry the ns1 prefix. The
    // check looks for one fragment because the other members of the line do not matter here.
    WriteSoapValue(out, kNs, "Kalem", Kind::Class, &line.type(), line);
    EXPECT_NE(out.data().indexOf("<ns1:Not>kalem notu</ns1:Not>"), -1) << out.data().constData();
}

TEST(EDoksisTest, RepliesAreReadIntoTheirRecords)
{
    TLocalHttpServer server;
    server.setResponse(200, SoapReplyEnvelope("<EFaturaFirmalari2Response xmlns=\"http://efatura.edoksis.invalid\">"
                                              "<EFaturaFirmalari2Result><Sonuc>1</Sonuc><Mesaj>Başarılı</Mesaj>"
                                              "<AktifFirmalar><EFaturaFirma2><Identifier>1234567890</Identifier>"
                                              "<Type>Ozel</Type><RegisterTime>2020-01-01T00:00:00</RegisterTime>"
                                              "<FinishTime xsi:nil=\"true\"/></EFaturaFirma2></AktifFirmalar>"
                                              "</EFaturaFirmalari2Result></EFaturaFirmalari2Response>"));
    SoapObject in = ed("EFaturaFirmalariGirdi");
    in.set("SorgulamaZamani", "2020-08-07T00:00:00");
    // The result is kept in a named value because out and firm are references reached through it.
    const SoapValue r = SoapClient(port(), server.url("/ed")).call("EFaturaFirmalari2", {in});
    const SoapObject& out = *r.object();
    EXPECT_EQ(out.text("Mesaj"), "Başarılı");
    ASSERT_EQ(out.array("AktifFirmalar").size(), 1u);
    const SoapObject& firm = *out.array("AktifFirmalar")[0].object();
    EXPECT_EQ(firm.text("Type_"), "Ozel");
    // An element sent with xsi:nil counts as specified and holds null. SilinenFirmalar, which the
    // reply does not contain, counts as not specified, and callers can tell the two apart.
    EXPECT_TRUE(firm.isSpecified("FinishTime"));
    EXPECT_TRUE(firm.get("FinishTime").isNull());
    EXPECT_FALSE(out.isSpecified("SilinenFirmalar"));
    // The quotation marks belong to the header's value, as SOAP 1.1 writes its action.
    EXPECT_EQ(server.requests().first().header("SOAPAction"), "\"http://efatura.edoksis.invalid/EFaturaFirmalari2\"");

    // A missing result element yields no result.
    server.setResponse(200, SoapReplyEnvelope("<FaturaAlindiResponse xmlns=\"http://efatura.edoksis.invalid\"/>"));
    EXPECT_TRUE(SoapClient(port(), server.url("/ed")).call("FaturaAlindi", {ed("FaturaAlindiGirdi")}).isNull());
}

} // namespace
