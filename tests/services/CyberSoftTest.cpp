// The CyberSoft integrator's units: the e-invoice connector port, and the WS-Security
// header that writes its own element.
#include "LocalHttpServer.h"
#include "SoapClient.h"
#include "SoapTestSupport.h"
#include "SoapErrors.h"
#include "SoapXml.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace soap;

namespace {

// These URIs are spliced into the expected XML below, so they must equal what the header writes
// character for character. kWsse and kWsu are also used as lookup namespaces once the output has
// been parsed.
const QString kWsse = QStringLiteral("http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd");
const QString kWsu = QStringLiteral("http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd");
const QString kPasswordText =
    QStringLiteral("http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordText");

// Creates the header through its registered unit and class names, so the tests that use it also
// depend on the EntCyberSoft unit being registered. Both members are assigned even when the
// argument is "", which is a different case from an object whose members were never set.
SoapObject securityHeader(const char* user, const char* password)
{
    SoapObject h = SoapObject::create("EntCyberSoft", "WSSecHeaderMdlIsl");
    h.set("UserName", user);
    h.set("PassWord", password);
    return h;
}

// A request of a registered port with the header attached.
QString requestWith(SoapObject& header)
{
    // The port is just a carrier here: any registered operation would do, and indirim takes a
    // single argument, which appears in the body as <ts1>1</ts1>. The header goes in by pointer,
    // so it has to stay alive until the request text has been built.
    const SoapPortInfo& port = SoapRegistry::instance().requirePort("zenkoraSoap");
    return QString::fromUtf8(BuildSoapRequest(port, *port.op("indirim"), {"1"}, {&header}));
}

// Returns the first wsu:Id value in the text, or an empty string when there is none, because a
// failed match captures nothing. A missing id therefore shows up in the caller's own checks and
// not here.
QString tokenId(const QString& xml)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("wsu:Id=\"([^\"]*)\"")).match(xml);
    return m.captured(1);
}

// Compares a whole request with its expected text. The token id differs on each write, so it is
// read out of the output and put back into the expectation; this fixes everything except the form
// of the id, which the next test covers.
TEST(CyberSoftTest, TheSecurityHeaderWritesAUsernameToken)
{
    SoapObject header = securityHeader("kullanici", "s3cret");
    const QString xml = requestWith(header);
    const QString id = tokenId(xml);
    // An exact comparison also fixes details a parser would not notice: wsse and wsu are declared
    // on the envelope, wsu is declared again on UsernameToken, and the user name comes before the
    // password.
    EXPECT_EQ(xml.toStdString(),
              ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope "
               "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:wsse=\"" + kWsse +
               "\" xmlns:wsu=\"" + kWsu + "\"><soap:Header><wsse:Security><wsse:UsernameToken xmlns:wsu=\"" + kWsu +
               "\" wsu:Id=\"" + id + "\"><wsse:Username>kullanici</wsse:Username><wsse:Password Type=\"" +
               kPasswordText + "\">s3cret</wsse:Password></wsse:UsernameToken></wsse:Security></soap:Header>"
               "<soap:Body><indirim xmlns=\"http://192.168.1.10:83\"><ts1>1</ts1></indirim></soap:Body>"
               "</soap:Envelope>")
                  .toStdString());
    // No nonce, no creation time, no must-understand mark.
    EXPECT_EQ(xml.indexOf("Nonce"), -1);
    EXPECT_EQ(xml.indexOf("Created"), -1);
    EXPECT_EQ(xml.indexOf("mustUnderstand"), -1);
    // The document parses, and the token's wsu is the utility namespace.
    const SoapNode env = ParseSoapXml(xml.toUtf8());
    // The tree is walked by local names. The namespace is checked separately below, so a token
    // that kept its prefix but was bound to another URI would still fail.
    const SoapNode* token = env.child("Header")->child("Security")->child("UsernameToken");
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(token->ns, kWsse);
    // The attribute is looked up by namespace URI and local name, which shows that the wsu prefix
    // really resolves to the utility namespace instead of merely being spelled that way.
    EXPECT_NE(token->attribute(kWsu, "Id"), nullptr);
}

// One header object is written twice with nothing changed in between. Two different ids therefore
// mean that the id is made at the time of writing and is not kept in the object from its creation.
TEST(CyberSoftTest, EachSerializationHasAFreshTokenId)
{
    SoapObject header = securityHeader("u", "p");
    // The id is a fixed prefix followed by a GUID in braces with upper-case hex digits. The
    // anchors make the pattern cover the whole value, so lower-case digits, missing braces or
    // trailing text all fail.
    const QRegularExpression shape(
        QStringLiteral("^SecurityToken-\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    const QString first = tokenId(QString::fromUtf8(SoapHeaderXml(header)));
    const QString second = tokenId(QString::fromUtf8(SoapHeaderXml(header)));
    EXPECT_TRUE(shape.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(shape.match(second).hasMatch()) << second.toStdString();
    EXPECT_NE(first, second);
}

// Uses SoapHeaderXml, which writes the header without an envelope. The text is checked from its
// start and from its end because the id between the two parts changes on each write.
TEST(CyberSoftTest, AnEmptyPasswordIsStillWrittenWithItsType)
{
    SoapObject header = securityHeader("kullanici", "");
    const QString xml = QString::fromUtf8(SoapHeaderXml(header));
    // Written on its own, the header declares what it uses itself.
    EXPECT_TRUE(xml.startsWith("<wsse:Security xmlns:wsse=\"" + kWsse + "\"><wsse:UsernameToken xmlns:wsu=\"" + kWsu +
                               "\" wsu:Id=\""))
        << xml.toStdString();
    // The empty password must appear as an opening and a closing tag with the Type attribute in
    // place. Leaving the element out, or shortening it to a self-closing tag, would break this
    // comparison.
    EXPECT_TRUE(xml.endsWith("<wsse:Username>kullanici</wsse:Username><wsse:Password Type=\"" + kPasswordText +
                             "\"></wsse:Password></wsse:UsernameToken></wsse:Security>"))
        << xml.toStdString();
    // An unset user name is an empty element too.
    SoapObject blank = SoapObject::create("EntCyberSoft", "WSSecHeaderMdlIsl");
    // Neither member was set on this object, yet the element is still written, unlike the unset
    // optional members of the connector's records, which are left out.
    EXPECT_TRUE(QString::fromUtf8(SoapHeaderXml(blank)).contains("<wsse:Username></wsse:Username>"));
}

TEST(CyberSoftTest, ThePasswordIsMaskedInErrorTexts)
{
    SoapObject header = securityHeader("kullanici", "s3cret");
    // The complete request is masked, not just the header, since that is the form in which a
    // request would end up in an error text.
    const QString masked = MaskCredentials(requestWith(header));
    EXPECT_EQ(masked.indexOf("s3cret"), -1);
    // Masking has to be selective: the user name stays readable in its element, so replacing the
    // whole security header would fail here.
    EXPECT_NE(masked.indexOf("<wsse:Username>kullanici</wsse:Username>"), -1);
}

// Checks the registration behind the header: the unit holds this one type and no port, so it adds
// something to attach to other ports' requests but no operations of its own.
TEST(CyberSoftTest, TheHeaderUnitRegistersOneHolderClass)
{
    const SoapUnitInfo& unit = SoapRegistry::instance().requireUnit("EntCyberSoft");
    ASSERT_EQ(unit.types.size(), 1u);
    const SoapTypeInfo& t = unit.types.front();
    EXPECT_EQ(t.xmlName, "WSSecHeaderMdlIsl");
    // The registry holds no namespace for this class although its output is in the wsse namespace:
    // the class supplies that namespace when it writes its own element.
    EXPECT_TRUE(t.ns.isEmpty());
    EXPECT_TRUE(t.isHeader);
    // The options are compared as a whole value, so an additional flag fails just as a missing one
    // does.
    EXPECT_EQ(t.desc->serializeOptions, unsigned(xoHolderClass));
    EXPECT_TRUE(unit.ports.empty());
}

// --- The e-invoice connector ------------------------------------------------------------

const QString kConnector = QStringLiteral("http://connector.cybersoft.invalid/");

// Looks the port up in the registry on each use, so a test that calls it also fails when the port
// is not registered.
const SoapPortInfo& connector()
{
    return SoapRegistry::instance().requirePort("ConnectorService");
}

// Creates an object of the connector's unit by class name. The names are those of the registry,
// which for some types differ from the names used in the XML.
SoapObject make(const char* cls)
{
    return SoapObject::create("WSDLCyberSoft", cls);
}

// Parses a reply without any HTTP: the content is wrapped in a SOAP envelope and read by the rules
// of the named operation. The operation must exist, because the lookup result is dereferenced
// straight away. Faults and malformed values come out as exceptions.
SoapValue connectorReply(const char* op, const QByteArray& content)
{
    return ParseSoapReply(connector(), *connector().op(op), SoapReplyEnvelope(content)).result;
}

// Holds the registered tables against fixed totals, so a type, operation or rename that is lost or
// added by accident shows up even when no other test uses it.
TEST(CyberSoftTest, TheConnectorRegistersItsTypes)
{
    const SoapUnitInfo& unit = SoapRegistry::instance().requireUnit("WSDLCyberSoft");
    // Faults are counted apart from classes: 167 together, of which 2 are faults, leaves 165
    // ordinary classes.
    EXPECT_EQ(unit.count(Category::Class) + unit.count(Category::Fault), 167);
    EXPECT_EQ(unit.count(Category::Fault), 2);
    EXPECT_EQ(unit.count(Category::Array), 30);
    EXPECT_EQ(unit.count(Category::Enum), 2);
    for (const SoapTypeInfo& t : unit.types)
        EXPECT_EQ(t.ns, kConnector) << t.className.toStdString();

    const SoapPortInfo& p = connector();
    // This has to be an ASSERT, since front() and back() below are undefined on an empty list. The
    // two names also pin the order of registration at both ends.
    ASSERT_EQ(p.ops.size(), 43u);
    EXPECT_EQ(p.ops.front().name, "belgeGonder");
    EXPECT_EQ(p.ops.back().name, "gidenTasinanBelgeleriIndir");
    EXPECT_STREQ(p.desc->encoding, "UTF-8");
    // Document style with a namespace and no other option. The archive port further down has
    // neither flag, and its requests are refused.
    EXPECT_EQ(p.desc->invokeOptions, unsigned(ioDocument | ioHasNamespace));
    ASSERT_EQ(p.faults.size(), 2u);
    int params = 0, external = 0;
    for (const SoapOpInfo& o : p.ops) {
        // Each operation takes exactly one parameter, the request record. The loop stops the test
        // if the count differs, because params[0] is read next.
        ASSERT_EQ(o.params.size(), 1u);
        EXPECT_EQ(o.params[0].name, "parametreler");
        EXPECT_EQ(p.soapAction(o), "") << o.name.toStdString();
        ++params;
    }
    EXPECT_EQ(params, 43);
    // The types N2 under the names N (42 requests, 30 record responses, 14 arrays, the
    // polymorphic base, entry2 and Exception2) and message_ of the two faults.
    for (const SoapTypeInfo& t : unit.types) {
        // A comparison adds 1 when it is true, so this counts types whose XML name differs from
        // the class name, and the inner loop adds members that carry an XML name of their own. The
        // expected sum is 91, so one rename too many or too few shifts it.
        external += t.xmlName != t.className;
        for (const MemberDesc& m : t.desc->members)
            external += m.xmlName != nullptr;
    }
    EXPECT_EQ(external, 42 + 30 + 14 + 3 + 2);

    // Serialization options: 17 holder classes, 4 literal records, 2 inline arrays.
    EXPECT_EQ(CountTypesWithOption(unit, xoHolderClass), 17);
    // These totals matter because the options change the wire form: an inline array, for example,
    // repeats its elements without a wrapper around them.
    EXPECT_EQ(CountTypesWithOption(unit, xoLiteralParam), 4);
    EXPECT_EQ(CountTypesWithOption(unit, xoInlineArrays), 2);
    EXPECT_EQ(unit.type("gidenBelgeDurumv4")->members.size(), 13u + 2 + 1 + 3);
    EXPECT_EQ(unit.type("belgev2")->members.size(), 8u + 10);
}

// The request record is the body element; unset optional members are absent, the string
// arrays repeat without a wrapper, and the empty SOAPAction goes with every call.
TEST(CyberSoftTest, ConnectorRequests)
{
    SoapObject params = make("gidenBelgeParametreleri");
    params.set("belgeNo", "ABC2020000000001");
    // Binary members travel as base64, so the three bytes "zip" appear as "emlw" in the expected
    // body.
    params.set("veri", QByteArray("zip"));
    SoapObject req = make("belgeGonderExt");
    req.set("parametreler", params);
    const QByteArray prefix = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope "
                              "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soap:Body>";
    // The comparison covers the absence of members too: of the parameter record just the two
    // assigned ones may appear, and there is no empty element for alanEtiket.
    EXPECT_EQ(BuildSoapRequest(connector(), *connector().op("belgeGonderExt"), {req}).toStdString(),
              (prefix + "<belgeGonderExt xmlns=\"http://connector.cybersoft.invalid/\"><parametreler>"
                        "<belgeNo>ABC2020000000001</belgeNo><veri>emlw</veri></parametreler></belgeGonderExt>"
                        "</soap:Body></soap:Envelope>")
                  .toStdString());
    // alanEtiket is written once assigned, before the other members.
    params.set("alanEtiket", "urn:mail:defaultpk");
    // The record is assigned again after the change, so the second request does not depend on
    // whether req shares params or holds a copy of it.
    req.set("parametreler", params);
    EXPECT_TRUE(BuildSoapRequest(connector(), *connector().op("belgeGonderExt"), {req})
                    .contains("<parametreler><alanEtiket>urn:mail:defaultpk</alanEtiket><belgeNo>"));

    SoapObject xml = make("gelenBelgeXmlleriniAl");
    xml.set("vergiTcKimlikNo", "1234567890");
    // Each array item becomes an ettnler element of its own, directly inside the request: two
    // items give two sibling elements, as the body check at the end shows.
    xml.set("ettnler", SoapArray{"e1", "e2"});
    // From here the call goes over real HTTP, because the SOAPAction is a request header and
    // cannot be seen in the text that BuildSoapRequest returns. The response has to be set before
    // the call is made.
    TLocalHttpServer server;
    server.setResponse(200, SoapReplyEnvelope("<ns2:gelenBelgeXmlleriniAlResponse xmlns:ns2=\"" + kConnector.toUtf8() +
                                              "\"><return>&lt;Invoice/&gt;</return><return>b</return>"
                                              "</ns2:gelenBelgeXmlleriniAlResponse>"));
    // The reply's two return elements come back as an array of two. The first holds escaped
    // markup, so &lt;Invoice/&gt; is read as the text <Invoice/> and not as a child element.
    const SoapValue r = SoapClient(connector(), server.url("/connector")).call("gelenBelgeXmlleriniAl", {xml});
    ASSERT_EQ(r.array().size(), 2u);
    EXPECT_EQ(r.array()[0].text(), "<Invoice/>");
    const TLocalHttpServer::Request sent = server.requests().first();
    // An empty action is still sent, as a header whose value is two quote characters. Leaving the
    // header out would give an empty string here and fail.
    EXPECT_EQ(sent.header("SOAPAction"), "\"\"");
    EXPECT_TRUE(sent.body.contains("<gelenBelgeXmlleriniAl xmlns=\"http://connector.cybersoft.invalid/\">"
                                   "<vergiTcKimlikNo>1234567890</vergiTcKimlikNo><ettnler>e1</ettnler>"
                                   "<ettnler>e2</ettnler></gelenBelgeXmlleriniAl>"))
        << sent.body.constData();
}

// Whether a tax number is a registered e-invoice user: the "return" child read as an
// xs:boolean, never a search of the reply's text.
TEST(CyberSoftTest, TheUserAnswerIsReadAsABoolean)
{
    // The rows cover both spellings of each value, surrounding blanks, which are ignored, and a
    // reply without a return element, which counts as false.
    const struct {
        const char* content;
        bool expected;
    } rows[] = {
        {"<return>true</return>", true},
        {"<return>1</return>", true},
        {"<return> true </return>", true},
        {"<return>false</return>", false},
        {"<return>0</return>", false},
        // Another descendant whose text is "true" changes nothing.
        {"<return>false</return><aciklama>true</aciklama>", false},
        {"<aciklama>true</aciklama>", false},
        {"", false},
    };
    for (const auto& r : rows) {
        const SoapValue v = connectorReply("efaturaKullanicisi", "<ns2:efaturaKullanicisiResponse xmlns:ns2=\"" +
                                                                     kConnector.toUtf8() + "\">" + r.content +
                                                                     "</ns2:efaturaKullanicisiResponse>");
        // The result is an object whose return member is converted on request. When that member is
        // missing, toBool gives false and does not throw, as the last two rows show.
        EXPECT_EQ(v.object()->toBool("return"), r.expected) << r.content;
    }
    // A text that is no xs:boolean is a reply error, not a silent false.
    EXPECT_THROW(connectorReply("efaturaKullanicisi", "<efaturaKullanicisiResponse><return>True</return>"
                                                      "</efaturaKullanicisiResponse>"),
                 SoapReplyError);
}

// A status list: each record is read as the class its xsi:type names.
TEST(CyberSoftTest, PolymorphicResultsAreReadByTheirType)
{
    // The four records differ in how they state their type: with a prefix declared on the response
    // element, with a prefix declared on the record itself, not at all, and with a class that does
    // not belong in this list. Prefixes must therefore be resolved by the declarations in scope,
    // not by their spelling.
    const QByteArray list =
        "<ns2:gidenBelgeleriListeleResponse xmlns:ns2=\"" + kConnector.toUtf8() + "\">"
        "<return xsi:type=\"ns2:gidenBelgeleriListeleData\"><belgeOid>oid-1</belgeOid><ettn>e1</ettn></return>"
        "<return xmlns:c=\"" + kConnector.toUtf8() + "\" xsi:type=\"c:gidenBelgeDurumv4\"><durum>3</durum>"
        "<ulastiMi>true</ulastiMi><gtbRefNo>R1</gtbRefNo></return>"
        "<return><belgeNo>plain</belgeNo></return>"
        "<return xsi:type=\"ns2:kalanKontorBilgisi\"><vknTckn>1</vknTckn></return>"
        "</ns2:gidenBelgeleriListeleResponse>";
    const SoapArray items = connectorReply("gidenBelgeleriListele", list).array();
    // All four records must arrive: one with an unsuitable type is kept as the base class and
    // neither dropped nor turned into an error.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].object()->type().className, "gidenBelgeleriListeleData");
    EXPECT_EQ(items[0].object()->text("belgeOid"), "oid-1");
    const SoapObject& status = *items[1].object();
    EXPECT_EQ(status.type().className, "gidenBelgeDurumv4");
    // The members that only the derived class offers are readable because the object was created
    // as that class. Each conversion starts from the element's text, here "3" to 3.
    EXPECT_EQ(status.toInt("durum"), 3);
    EXPECT_TRUE(status.toBool("ulastiMi"));
    EXPECT_EQ(status.text("gtbRefNo"), "R1");
    // Without a type, or with a type that is no such record, the declared base.
    EXPECT_EQ(items[2].object()->type().className, "serviceReturnType2");
    EXPECT_EQ(items[3].object()->type().className, "serviceReturnType2");

    // The remaining credit: decimals kept as text, the two enumerations.
    const SoapValue credit = connectorReply(
        "kontorBilgisiGetir", "<ns2:kontorBilgisiGetirResponse xmlns:ns2=\"" + kConnector.toUtf8() +
                                  "\"><return><kalan>1234.5600</kalan><kontorBirimi>ADET</kontorBirimi>"
                                  "<kontorTipi>ARSIVSMS</kontorTipi></return></ns2:kontorBilgisiGetirResponse>");
    // Unlike the list above, this operation's result is an object that contains the return record,
    // so one more step is needed to reach the values.
    const SoapObject& k = *credit.object()->object("return");
    // The trailing zeros survive because the amount is never turned into a number; going through a
    // floating-point type would give 1234.56.
    EXPECT_EQ(k.text("kalan"), "1234.5600");
    EXPECT_EQ(k.text("kontorTipi"), "ARSIVSMS");
    // An element missing from the reply leaves its member unspecified, which lets a caller tell
    // "not sent" from an empty or zero value.
    EXPECT_FALSE(k.isSpecified("toplamAlinan"));
}

// A fault whose detail names a registered fault class must arrive as SoapFault with a typed object
// inside. Any other exception type passes the handler and fails the test.
TEST(CyberSoftTest, TheExceptionDetailRisesAsItsFaultClass)
{
    try {
        connector();
        // The detail element is matched by its name and namespace, so ns2:Exception selects the
        // Exception class. Its message element fills the member message_, one of the renamed
        // members counted above.
        ParseSoapReply(connector(), *connector().op("belgeGonder"),
                       SoapFaultEnvelope("soap:Server", "Hata", "<ns2:Exception xmlns:ns2=\"" + kConnector.toUtf8() +
                                                                    "\"><message>Belge bulunamadı</message>"
                                                                    "</ns2:Exception>"));
        FAIL() << "no fault";
    } catch (const SoapFault& e) {
        ASSERT_NE(e.detail().object(), nullptr);
        EXPECT_EQ(e.detail().object()->type().className, "Exception");
        EXPECT_EQ(e.detail().object()->text("message_"), "Belge bulunamadı");
    }
}

// --- The e-archive service --------------------------------------------------------------

TEST(CyberSoftTest, TheArchivePortIsRegisteredOnly)
{
    const SoapUnitInfo& unit = SoapRegistry::instance().requireUnit("WSDLCyberSoftArsiv");
    EXPECT_EQ(unit.count(Category::Class), 62);
    EXPECT_EQ(unit.count(Category::Array), 1);
    EXPECT_EQ(unit.count(Category::Enum), 1);
    EXPECT_EQ(unit.type("belgeFormatiEnum")->desc->enumValues.size(), 10u);
    const SoapPortInfo& p = SoapRegistry::instance().requirePort("EarsivWebService");
    ASSERT_EQ(p.ops.size(), 16u);
    // 19 parameters over 16 operations: unlike the connector, some operations take several
    // separate values instead of one record.
    EXPECT_EQ(CountParameters(p), 19);
    // With no flags set the port counts as RPC, which is why BuildSoapRequest throws for it
    // further down.
    EXPECT_EQ(p.desc->invokeOptions, 0u);
    EXPECT_STREQ(p.desc->actionTemplate, "");
    // The separate parameters keep the interface's names, which differ from the record's.
    const SoapOpInfo& mail = *p.op("ePostaGonder");
    // The two names differ in a single capital letter, ilaveeposta against ilaveEposta. XML names
    // are case-sensitive, so neither may be "corrected" to match the other.
    EXPECT_EQ(mail.params[1].extName, "ilaveeposta");
    EXPECT_EQ(mail.params[2].kind, Kind::Int);
    EXPECT_EQ(unit.type("ePostaGonder")->members[1].xmlName, "ilaveEposta");
    // Pointers are compared: the operation must refer to the very type entry in the registry, not
    // to an equal copy. The same holds for the two member types below.
    EXPECT_EQ(mail.resultType, unit.type("earsivServiceResult"));
    // A wrapper's members come with every response derived from it.
    const SoapTypeInfo& created = *unit.type("faturaOlusturResponse");
    ASSERT_EQ(created.members.size(), 2u);
    EXPECT_EQ(created.members[0].type, unit.type("belge"));
    EXPECT_EQ(created.members[1].type, unit.type("earsivServiceResult"));

    // RPC with encoded parameters is registered, never sent.
    EXPECT_THROW(BuildSoapRequest(p, *p.op("faturaSorgula"), {"x"}), std::invalid_argument);

    // A document and a result on the wire: the enumeration, the bytes, the plain array.
    SoapObject doc = SoapObject::create("WSDLCyberSoftArsiv", "belge");
    // An enumeration value is assigned by its name, and the same name appears on the wire.
    doc.set("belgeFormati", "PDF_UBL");
    doc.set("belgeIcerigi", QByteArray("%PDF"));
    SoapObject entry = SoapObject::create("WSDLCyberSoftArsiv", "entry");
    entry.set("key", "faturaNo");
    entry.set("value", "ABC2020000000001");
    SoapObject result = SoapObject::create("WSDLCyberSoftArsiv", "earsivServiceResult");
    // The array gets a resultExtra element around its items, and each item is named entry, in
    // contrast to the connector's inline arrays.
    result.set("resultExtra", SoapArray{entry});
    SoapObject wrapper = SoapObject::create("WSDLCyberSoftArsiv", "faturaSorgulaResponse");
    wrapper.set("output", doc);
    wrapper.set("return", result);
    SoapXmlWriter out;
    // Writes the value without an envelope. The given namespace gets the prefix ns1 on the outer
    // element, and the nested elements reuse that prefix without declaring it again.
    WriteSoapValue(out, QStringLiteral("http://earsiv.cybersoft.invalid/"), "faturaSorgulaResponse", Kind::Class,
                   &wrapper.type(), wrapper);
    // The four bytes "%PDF" become "JVBERg==". Members that were never assigned, such as
    // resultCode, leave no element behind.
    EXPECT_EQ(out.data().toStdString(),
              "<ns1:faturaSorgulaResponse xmlns:ns1=\"http://earsiv.cybersoft.invalid/\"><ns1:output>"
              "<ns1:belgeFormati>PDF_UBL</ns1:belgeFormati><ns1:belgeIcerigi>JVBERg==</ns1:belgeIcerigi></ns1:output>"
              "<ns1:return><ns1:resultExtra><ns1:entry><ns1:key>faturaNo</ns1:key>"
              "<ns1:value>ABC2020000000001</ns1:value></ns1:entry></ns1:resultExtra></ns1:return>"
              "</ns1:faturaSorgulaResponse>");
    // Reads the text just written with the same type entry, so writer and reader have to agree on
    // names, nesting and array form.
    const SoapValue back = ReadSoapValue(ParseSoapXml(out.data()), Kind::Class, &wrapper.type());
    EXPECT_EQ(back.object()->object("output")->text("belgeFormati"), "PDF_UBL");
    EXPECT_EQ(back.object()->object("return")->array("resultExtra")[0].object()->text("value"), "ABC2020000000001");
    // An unset member is still unset after the round trip; it does not come back as an empty
    // value.
    EXPECT_FALSE(back.object()->object("return")->isSpecified("resultCode"));
}

} // namespace
