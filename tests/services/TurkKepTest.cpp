// The TurkKEP integrator's port: a .NET service whose nillable members are always written,
// with wrapped lists, a token parameter and renamed members.
#include "LocalHttpServer.h"
#include "SoapClient.h"
#include "SoapTestSupport.h"

#include <gtest/gtest.h>

using namespace soap;

namespace {

// Creates an object of the named class from this integrator's unit, with no member set yet.
SoapObject tk(const char* cls)
{
    return SoapObject::create("WSDLTurkKEP", cls);
}

const SoapPortInfo& port()
{
    return SoapRegistry::instance().requirePort("EFaturaEntegrasyon2Soap");
}

TEST(TurkKepTest, ThePortRegistersItsOperationsAndTypes)
{
    const SoapUnitInfo& unit = SoapRegistry::instance().requireUnit("WSDLTurkKEP");
    // Exact totals: a type added to the unit or dropped from it must be reflected here.
    EXPECT_EQ(unit.count(Category::Class), 18);
    EXPECT_EQ(unit.count(Category::Array), 11);
    EXPECT_EQ(unit.count(Category::Enum), 12);
    EXPECT_EQ(unit.type("CurrencyType")->desc->enumValues.size(), 179u);
    const SoapPortInfo& p = port();
    ASSERT_EQ(p.ops.size(), 58u);
    int results = 0, unflagged = 0;
    // Counts the operations that return something, and among those the ones whose result has no
    // flags. Of 58 operations 46 have a result, which leaves 12 without one; 5 of the 46 are
    // unflagged, so 41 carry a flag.
    for (const SoapOpInfo& o : p.ops) {
        if (o.resultKind != Kind::None) {
            ++results;
            unflagged += o.returnFlags == 0;
        }
    }
    EXPECT_EQ(CountParameters(p), 146);
    EXPECT_EQ(results, 46);
    EXPECT_EQ(unflagged, 5);
    // The first and last names pin down the order in which the operations are registered.
    EXPECT_EQ(p.ops.front().name, "eAarsivRaporHazirla");
    EXPECT_EQ(p.ops.back().name, "GelenFaturaAraByIssueDate");
    // The names as the service spells them, in the action and the body.
    EXPECT_EQ(p.soapAction(*p.op("OturumAc")), "http://tempuri.org/OturumAc");
    EXPECT_EQ(p.soapAction(*p.op("eAarsivRaporHazirla")), "http://tempuri.org/eAarsivRaporHazirla");
    EXPECT_NE(p.op("onayBekleyenGelenFaturaListeleByTarih"), nullptr);
    // SendMail and OturumAc stand for the two kinds of result: one without flags, one marked
    // optional.
    EXPECT_EQ(p.op("SendMail")->returnFlags, 0u);
    EXPECT_EQ(p.op("OturumAc")->returnFlags, unsigned(mfOptional));
    // A wrapped list result names its items after the element type: the class name for objects,
    // and string for plain text.
    EXPECT_EQ(p.op("KayitliMukellefListele")->resultItemName, "EFaturaMukellef");
    EXPECT_EQ(p.op("EtiketGetir")->resultItemName, "string");
}

TEST(TurkKepTest, RequestsOnTheWire)
{
    // Arguments are matched to parameters by position; the element names come from the operation's
    // registration. The body is compared whole, so an extra or missing element fails too.
    EXPECT_EQ(SoapBodyOf(BuildSoapRequest(port(), *port().op("SendMail"), {"u", "gizli", "a@b.c", "Konu", "Metin"})),
              "<SendMail xmlns=\"http://tempuri.org/\"><userName>u</userName><password>gizli</password>"
              "<to>a@b.c</to><subject>Konu</subject><body>Metin</body></SendMail>");
    EXPECT_EQ(SoapBodyOf(BuildSoapRequest(port(), *port().op("onayBekleyenGelenFaturaListeleByTarih"),
                                      {"t-1", "2020-08-01T00:00:00", "2020-08-31T00:00:00"})),
              "<onayBekleyenGelenFaturaListeleByTarih xmlns=\"http://tempuri.org/\"><token>t-1</token>"
              "<baslangicTarihi>2020-08-01T00:00:00</baslangicTarihi><bitisTarihi>2020-08-31T00:00:00</bitisTarihi>"
              "</onayBekleyenGelenFaturaListeleByTarih>");

    // Unset Lines write nothing; a nillable member left unset goes out as nil; plain members
    // always, enumerations as their first value.
    SoapObject invoice = tk("Invoice");
    // The third argument is the draft flag. It is true here and false in the second request below,
    // where its written form is checked.
    const std::string bare = SoapBodyOf(BuildSoapRequest(port(), *port().op("FaturaGonder"), {"t-1", invoice, true}));
    EXPECT_EQ(bare.find("<Lines"), std::string::npos);
    EXPECT_NE(bare.find("<invoice><InvoiceId>0</InvoiceId><CopyIndicator>false</CopyIndicator>"
                        "<IssueTime xsi:nil=\"true\"/><InvoiceType>None</InvoiceType><Profile>None</Profile>"
                        "<DocumentCurrency>None</DocumentCurrency><PricingExchangeRate xsi:nil=\"true\"/>"),
              std::string::npos)
        << bare;

    SoapObject first = tk("InvoiceLine");
    first.set("LineOrderNo", qint64(1));
    first.set("QuantityType", "Set");
    first.set("InvoicedQuantity", "2.000");
    // The second line gets no LineOrderNo on purpose, to show that a plain number left unset is
    // still written as 0.
    SoapObject second = tk("InvoiceLine");
    second.set("QuantityType", "Byte");
    invoice.set("Lines", SoapArray{first, second});
    SoapObject party = tk("Party");
    // The property is called Name_, yet the element must go out as Name, which the CustomerParty
    // check below confirms.
    party.set("Name_", "Çınar Gıda");
    invoice.set("CustomerParty", party);
    invoice.set("DocumentCurrency", "Euro");
    const std::string full = SoapBodyOf(BuildSoapRequest(port(), *port().op("FaturaGonder"), {"t-1", invoice, false}));
    EXPECT_NE(full.find("<Lines><InvoiceLine><LineOrderNo>1</LineOrderNo><QuantityType>Set</QuantityType>"
                        "<InvoicedQuantity>2.000</InvoicedQuantity>"),
              std::string::npos)
        << full;
    // The search starts at the first line's closing tag, so it proves that the second item follows
    // directly, with its unset order number as 0.
    EXPECT_NE(full.find("</InvoiceLine><InvoiceLine><LineOrderNo>0</LineOrderNo><QuantityType>Byte</QuantityType>"),
              std::string::npos);
    // Only Name was set. The closing tag right after PartyType shows that the party's flag and
    // enumeration are written with their defaults and that nothing else follows.
    EXPECT_NE(full.find("<CustomerParty><Name>Çınar Gıda</Name><IsPerson>false</IsPerson><PartyType>None</PartyType>"
                        "</CustomerParty>"),
              std::string::npos)
        << full;
    EXPECT_NE(full.find("<DocumentCurrency>Euro</DocumentCurrency>"), std::string::npos);
    EXPECT_NE(full.find("<isDraft>false</isDraft>"), std::string::npos);
}

TEST(TurkKepTest, RepliesAndFailures)
{
    TLocalHttpServer server;
    // Only some of the invoice's members are in this reply, and IssueTime is explicitly nil, so
    // reading must cope with a partial object.
    server.setResponse(200, SoapReplyEnvelope("<GidenFaturaOkuResponse xmlns=\"http://tempuri.org/\"><GidenFaturaOkuResult>"
                                              "<InvoiceId>42</InvoiceId><Lines><InvoiceLine><ItemName>Çay</ItemName>"
                                              "<QuantityType>Set</QuantityType><ItemPrice>12.50</ItemPrice></InvoiceLine>"
                                              "</Lines><IssueTime xsi:nil=\"true\"/><Profile>EARSIVFATURA</Profile>"
                                              "<TotalPayableAmount>118.0000</TotalPayableAmount></GidenFaturaOkuResult>"
                                              "</GidenFaturaOkuResponse>"));
    const SoapValue r = SoapClient(port(), server.url("/tk")).call("GidenFaturaOku", {"t-1", qint64(42)});
    // The reference points into r, which therefore has to live as long as the checks below. The
    // client was a temporary and is already gone.
    const SoapObject& invoice = *r.object();
    EXPECT_EQ(invoice.get("InvoiceId").toLong(), 42);
    ASSERT_EQ(invoice.array("Lines").size(), 1u);
    EXPECT_EQ(invoice.array("Lines")[0].object()->text("ItemName"), "Çay");
    EXPECT_EQ(invoice.array("Lines")[0].object()->text("ItemPrice"), "12.50");
    // An element marked nil is read as null and not as an empty time.
    EXPECT_TRUE(invoice.get("IssueTime").isNull());
    EXPECT_EQ(invoice.text("Profile"), "EARSIVFATURA");
    // Amounts are compared as text, because the trailing zeros of 118.0000 must survive; a detour
    // through a floating-point number would lose them.
    EXPECT_EQ(invoice.text("TotalPayableAmount"), "118.0000");
    // The action travels in double quotes, which are part of the header's value.
    EXPECT_EQ(server.requests().first().header("SOAPAction"), "\"http://tempuri.org/GidenFaturaOku\"");

    // The login's password never reaches an error text.
    server.setResponse(500, SoapFaultEnvelope("soap:Client", "Hatalı giriş &lt;kullaniciSifresi&gt;gizli"
                                                             "&lt;/kullaniciSifresi&gt;"));
    try {
        // The password argument is the same word that the fault text echoes inside escaped markup.
        // The resulting message must not contain it, although the service sent it back.
        SoapClient(port(), server.url("/tk")).call("OturumAc", {"u", "gizli"});
        FAIL() << "no fault";
    } catch (const SoapFault& e) {
        EXPECT_EQ(std::string(e.what()).find("gizli"), std::string::npos) << e.what();
    }
}

} // namespace
