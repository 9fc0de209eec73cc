/*
 * Checks the exact XML text that SoapHeaderXml writes for security and addressing header objects,
 * and the opposite path, where ReadSoapHeader fills such an object from parsed XML. The helpers at
 * the top build objects by class name, the tests set properties and header flags on them, and the
 * output is mostly compared byte for byte, so attribute order and the place of each namespace
 * declaration count. One test sends a header through SoapClient to a local HTTP server and looks
 * at the request body that arrived. The last test looks at what the unit has put in the registry,
 * by which classes and XML names are found.
 */
#include "LocalHttpServer.h"
#include "SoapClient.h"
#include "SoapTestSupport.h"
#include "SoapXml.h"
#include "WsSecurity.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace soap;

namespace {

const QByteArray kWsse = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
const QByteArray kWsu = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
const QByteArray kWsa = "http://www.w3.org/2005/08/addressing";
const QByteArray kSoap = "http://schemas.xmlsoap.org/soap/envelope/";

// The unit name is fixed here and is the same one the registry test asks for; the class name picks
// the type within it.
SoapObject make(const char* cls)
{
    return SoapObject::create("EntUyumSoft", cls);
}

// Type_ is left unassigned on purpose: the tests that expect a Password element without a Type
// attribute depend on it.
SoapObject password(const QString& text)
{
    SoapObject pw = make("Password");
    pw.set("Text", text);
    return pw;
}

// The header's own flags stay at their defaults, so a test that wants mustUnderstand sets it on
// the returned object.
SoapObject securityHeader()
{
    SoapObject ts = make("Timestamp");
    // The 750 milliseconds are there to be dropped: the expected element reads 14:05:09Z, neither
    // rounded up to 14:05:10Z nor written with a fraction.
    ts.set("Created", WseDateTimeText(QDateTime(QDate(2020, 8, 7), QTime(14, 5, 9, 750), Qt::UTC)));
    ts.set("Expires", WseDateTimeText(QDateTime(QDate(2020, 8, 7), QTime(14, 10, 9), Qt::UTC)));
    ts.set("Id", "TS-1");
    SoapObject token = make("UsernameToken");
    token.set("Username", "kullanici");
    SoapObject pw = password("s3cret");
    pw.set("Type_", "PasswordText");
    token.set("Password", pw);
    token.set("Nonce", "bm9uY2U=");
    // Here Created is plain text that is expected in the output as given, unlike the Timestamp's
    // values, which go through WseDateTimeText.
    token.set("Created", "2020-08-07T14:05:09Z");
    token.set("Id", "UT-1");
    SoapObject security = make("Security");
    security.set("Timestamp", ts);
    security.set("UsernameToken", token);
    return security;
}

TEST(WsSecurityTest, ASecurityHeaderThatMustBeUnderstood)
{
    SoapObject security = securityHeader();
    security.header.mustUnderstand = true;
    // The soap prefix is declared on the root because the mustUnderstand attribute uses it. The
    // wsu prefix is declared separately on Timestamp and on UsernameToken, the elements that first
    // need it, and not once on the root. Moving a declaration would keep the XML equivalent but
    // fail this comparison.
    EXPECT_EQ(SoapHeaderXml(security).toStdString(),
              ("<wsse:Security xmlns:wsse=\"" + kWsse + "\" xmlns:soap=\"" + kSoap + "\" soap:mustUnderstand=\"1\">"
               "<wsu:Timestamp xmlns:wsu=\"" + kWsu + "\" wsu:Id=\"TS-1\">"
               "<wsu:Created>2020-08-07T14:05:09Z</wsu:Created><wsu:Expires>2020-08-07T14:10:09Z</wsu:Expires>"
               "</wsu:Timestamp>"
               "<wsse:UsernameToken xmlns:wsu=\"" + kWsu + "\" wsu:Id=\"UT-1\">"
               "<wsse:Username>kullanici</wsse:Username><wsse:Password Type=\"PasswordText\">s3cret</wsse:Password>"
               "<wsse:Nonce>bm9uY2U=</wsse:Nonce><wsu:Created>2020-08-07T14:05:09Z</wsu:Created>"
               "</wsse:UsernameToken></wsse:Security>")
                  .toStdString());
}

// Attached to a call, the header goes into the envelope's header block and uses the
// envelope's own prefix for its attributes.
TEST(WsSecurityTest, AHeaderAttachedToACallIsWrittenInTheEnvelope)
{
    TLocalHttpServer server;
    // The reply has to be in place before the call, since the client reads the result from it:
    // PingResult holds true, which the call returns as a value that toBool turns into true.
    server.setResponse(200, SoapReplyEnvelope("<PingResponse xmlns=\"http://tempuri.org/\"><PingResult>true</PingResult>"
                                              "</PingResponse>"));
    SoapClient client("DorsaServisSoap", server.url("/ws"));
    SoapObject to = make("ToHeader");
    to.set("Value", server.url("/ws"));
    to.header.mustUnderstand = true;
    client.setHeader(to);
    EXPECT_TRUE(client.call("Ping", {}).toBool());
    const QByteArray body = server.requests().first().body;
    // The header element has no xmlns:soap of its own here, unlike in the standalone output,
    // because the envelope already declares it. The searched text runs on to the start of the Ping
    // element, so it also fixes that the body follows the header block directly.
    EXPECT_TRUE(body.contains("<soap:Header><wsa:To xmlns:wsa=\"" + kWsa + "\" soap:mustUnderstand=\"1\">" +
                              server.url("/ws").toUtf8() + "</wsa:To></soap:Header><soap:Body><Ping "))
        << body.constData();
}

TEST(WsSecurityTest, MustUnderstandAndActorAttributes)
{
    // Each row gives the flags, the actor and the attribute text expected from them. A false
    // mustUnderstand is written as 0 only when alwaysMustUnderstand is set; with both false
    // nothing is written, and with both true the value is 1.
    const struct {
        bool mustUnderstand;
        bool always;
        const char* actor;
        const char* attributes;
    } rows[] = {
        {false, false, "", ""},
        {true, false, "", " soap:mustUnderstand=\"1\""},
        {false, true, "", " soap:mustUnderstand=\"0\""},
        {true, true, "", " soap:mustUnderstand=\"1\""},
        {false, false, "http://aracı", " soap:actor=\"http://aracı\""},
    };
    for (const auto& r : rows) {
        SoapObject to = make("ToHeader");
        to.set("Value", "https://servis.example/ws");
        to.header.mustUnderstand = r.mustUnderstand;
        to.header.alwaysMustUnderstand = r.always;
        // The last row's actor has a letter outside ASCII, so the bytes are decoded as UTF-8 here
        // and must come out as the same bytes in the XML.
        to.header.actor = QString::fromUtf8(r.actor);
        // The soap namespace is declared only when one of its attributes is written, so a row
        // without attributes expects no declaration either.
        const QByteArray soapNs = QByteArray(r.attributes).isEmpty() ? "" : " xmlns:soap=\"" + kSoap + "\"";
        EXPECT_EQ(SoapHeaderXml(to).toStdString(),
                  ("<wsa:To xmlns:wsa=\"" + kWsa + "\"" + soapNs + r.attributes + ">https://servis.example/ws</wsa:To>")
                      .toStdString());
    }
}

TEST(WsSecurityTest, TheReducedSecurityHeaderIsWrittenAsSecurity)
{
    // The class names differ from the XML names: eFatura_Security and eFatura_UsernameToken must
    // come out as wsse:Security and wsse:UsernameToken. No Id is set, so the wsu namespace does
    // not appear at all.
    SoapObject token = make("eFatura_UsernameToken");
    token.set("Username", "u");
    token.set("Password", password("p"));
    SoapObject header = make("eFatura_Security");
    header.set("UsernameToken", token);
    EXPECT_EQ(SoapHeaderXml(header).toStdString(),
              ("<wsse:Security xmlns:wsse=\"" + kWsse + "\"><wsse:UsernameToken>"
               "<wsse:Username>u</wsse:Username><wsse:Password>p</wsse:Password>"
               "</wsse:UsernameToken></wsse:Security>")
                  .toStdString());
}

TEST(WsSecurityTest, AddressingHeadersAndFixedNamesAndNamespaces)
{
    SoapObject action = make("Action");
    // Value becomes the text of the element itself, while the Address of ReplyTo below becomes a
    // child element.
    action.set("Value", "urn:GetInvoice");
    EXPECT_EQ(SoapHeaderXml(action).toStdString(),
              ("<wsa:Action xmlns:wsa=\"" + kWsa + "\">urn:GetInvoice</wsa:Action>").toStdString());

    SoapObject replyTo = make("ReplyTo");
    replyTo.set("Address", "http://www.w3.org/2005/08/addressing/anonymous");
    EXPECT_EQ(SoapHeaderXml(replyTo).toStdString(),
              ("<wsa:ReplyTo xmlns:wsa=\"" + kWsa + "\"><wsa:Address>http://www.w3.org/2005/08/addressing/anonymous"
               "</wsa:Address></wsa:ReplyTo>")
                  .toStdString());

    // A port's name and namespace for the header, and the header's own fixed ones over them.
    SoapObject id = make("MessageID");
    id.set("Value", "uuid:1");
    // The name and namespace passed in replace those of the class, and the namespace gets the
    // generated prefix ns1. The call also leaves its mark on the object's header, which the checks
    // at the end of this test read, so the two writings must stay in this order.
    EXPECT_EQ(SoapHeaderXml(id, "Kimlik", "urn:port").toStdString(),
              "<ns1:Kimlik xmlns:ns1=\"urn:port\">uuid:1</ns1:Kimlik>");
    // Once these two are set they win over the same arguments: the second call again passes Kimlik
    // and urn:port, yet the element is wsa:MessageID.
    id.header.headerNamespace = kWsa;
    id.header.nodeName = "MessageID";
    EXPECT_EQ(SoapHeaderXml(id, "Kimlik", "urn:port").toStdString(),
              ("<wsa:MessageID xmlns:wsa=\"" + kWsa + "\">uuid:1</wsa:MessageID>").toStdString());
    // What the first writing was given stays.
    EXPECT_EQ(id.header.nodeNamespace, "urn:port");
    EXPECT_EQ(id.header.childNamespace, QString::fromUtf8(kWsa));
}

TEST(WsSecurityTest, PasswordTypeOnlyWhenAssigned)
{
    SoapObject pw = password("x");
    EXPECT_EQ(SoapHeaderXml(pw).toStdString(), ("<wsse:Password xmlns:wsse=\"" + kWsse + "\">x</wsse:Password>").toStdString());
    // Assigning the property is what brings the attribute out; the same object has just been
    // written without it.
    pw.set("Type_", "");
    EXPECT_EQ(SoapHeaderXml(pw).toStdString(),
              ("<wsse:Password xmlns:wsse=\"" + kWsse + "\" Type=\"\">x</wsse:Password>").toStdString());
    // Only the presence of the attribute is checked, so neither its place nor the wsu declaration
    // is fixed here.
    pw.set("Id", "P-1");
    EXPECT_NE(SoapHeaderXml(pw).indexOf("wsu:Id=\"P-1\""), -1);
}

TEST(WsSecurityTest, TimesAreWrittenInUtcWithoutFractions)
{
    const QDateTime utc(QDate(2020, 8, 7), QTime(14, 5, 9, 750), Qt::UTC);
    EXPECT_EQ(WseDateTimeText(utc), "2020-08-07T14:05:09Z");
    // A time given in another zone is the same moment in UTC.
    const QDateTime istanbul(QDate(2020, 8, 7), QTime(17, 5, 9, 999), Qt::OffsetFromUTC, 3 * 3600);
    // 17:05:09.999 at three hours ahead of UTC is 14:05:09.999 in UTC; the fraction is cut, as
    // rounding would give 14:05:10Z.
    EXPECT_EQ(WseDateTimeText(istanbul), "2020-08-07T14:05:09Z");
    // The shift has to carry into the date: 01:00 on 1 January 2021, less three hours, is 22:00 on
    // 31 December 2020.
    const QDateTime newYear(QDate(2021, 1, 1), QTime(1, 0, 0), Qt::OffsetFromUTC, 3 * 3600);
    EXPECT_EQ(WseDateTimeText(newYear), "2020-12-31T22:00:00Z");
}

TEST(WsSecurityTest, ReadingMustUnderstandAndActor)
{
    // Where the attribute counts, before is the opposite of after, so the expected value can only
    // come from reading. Case does not matter for true, and a value that is neither true nor 1,
    // such as yes, clears the flag instead of keeping it.
    const struct {
        const char* attributes;
        bool before;
        bool after;
    } rows[] = {
        {" soap:mustUnderstand=\"TRUE\"", false, true},
        {" soap:mustUnderstand=\"1\"", false, true},
        {" soap:mustUnderstand=\"true\"", false, true},
        {" soap:mustUnderstand=\"0\"", true, false},
        {" soap:mustUnderstand=\"false\"", true, false},
        {" soap:mustUnderstand=\"yes\"", true, false},
        {"", true, true},     // absent: kept
        {"", false, false},
        {" mustUnderstand=\"1\"", false, false},   // not in the envelope namespace
    };
    for (const auto& r : rows) {
        const QByteArray xml = "<wsse:Security xmlns:wsse=\"" + kWsse + "\" xmlns:soap=\"" + kSoap + "\"" + r.attributes +
                               "><wsse:UsernameToken><wsse:Username>u</wsse:Username></wsse:UsernameToken></wsse:Security>";
        SoapObject security = make("Security");
        security.header.mustUnderstand = r.before;
        ReadSoapHeader(ParseSoapXml(xml), security);
        EXPECT_EQ(security.header.mustUnderstand, r.after) << r.attributes;
        EXPECT_EQ(security.object("UsernameToken")->text("Username"), "u");
    }
    SoapObject to = make("ToHeader");
    // The prefix is s instead of soap, so the actor must be found by its namespace and not by the
    // prefix.
    ReadSoapHeader(ParseSoapXml("<wsa:To xmlns:wsa=\"" + kWsa + "\" xmlns:s=\"" + kSoap +
                                "\" s:actor=\"urn:next\">https://x/</wsa:To>"),
                   to);
    EXPECT_EQ(to.header.actor, "urn:next");
    EXPECT_EQ(to.text("Value"), "https://x/");
}

TEST(WsSecurityTest, TheUnitRegistersItsClassesAndSimpleTypes)
{
    const SoapUnitInfo& unit = SoapRegistry::instance().requireUnit("EntUyumSoft");
    // Classes and headers are added together, so moving a type between these two categories
    // passes, while adding or removing one means changing the 13.
    EXPECT_EQ(unit.count(Category::Class) + unit.count(Category::Header), 13);
    EXPECT_EQ(unit.count(Category::Alias) + unit.count(Category::Enum), 3);
    EXPECT_TRUE(unit.ports.empty());
    // The lookup takes namespace and local name without a prefix, and the class found may be named
    // differently, as To gives ToHeader.
    EXPECT_EQ(unit.typeByXml(QString::fromUtf8(kWsa), "To")->className, "ToHeader");
    EXPECT_EQ(unit.typeByXml(QString::fromUtf8(kWsu), "Created")->className, "Created");
    EXPECT_EQ(unit.type("tTimestampFault")->desc->enumValues[0].xml, std::string("wsu:MessageExpired"));
    EXPECT_FALSE(unit.type("TDozSOAPHeader")->desc->registered);
    // Password: the members of AttributedString first.
    const SoapTypeInfo* pw = unit.type("Password");
    // An assertion that stops the test, because the lines below index up to member 2 and would
    // read past the end of a shorter list.
    ASSERT_EQ(pw->members.size(), 3u);
    EXPECT_EQ(pw->members[0].prop, "Text");
    EXPECT_EQ(pw->members[2].xmlName, "Type");
}

} // namespace
