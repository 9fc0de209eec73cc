/*
 * Runs the SMS service client against a local HTTP server that returns canned SOAP replies, then
 * checks both the values the client hands back and the bytes the server recorded. A reply has to
 * be set before the call it answers, and requests() grows with each call, so the counts and the
 * first() and last() look-ups depend on the order of calls within a test. Two tests need no
 * server: one covers the rule that turns a reply text into a message id, the other the registered
 * description of the port. The setting cache outlives a single test, so the test that stores the
 * provider's address clears it before and after.
 */
#include "LocalHttpServer.h"
#include "ProgramValues.h"
#include "Settings.h"
#include "Service1Soap.h"
#include "SoapTestSupport.h"
#include "TestFSDM.h"

#include <gtest/gtest.h>

using namespace soap;

namespace {

// The text is spliced into the XML as it stands, without escaping, so a caller must pass text that
// is already valid element content. Replies such as "*OK*123" or "WP:Yetersiz kontor" hold no
// markup characters and come through unchanged.
QByteArray sendReply(const QByteArray& text)
{
    return SoapReplyEnvelope("<sendSingleSMSResponse xmlns=\"http://tempuri.org/\"><sendSingleSMSResult>" + text +
                             "</sendSingleSMSResult></sendSingleSMSResponse>");
}

TEST(Service1SoapTest, SendSingleSmsWritesItsParametersInOrderUnderTheirWireNames)
{
    TLocalHttpServer server;
    server.setResponse(200, sendReply("*OK*123"));
    const QString reply = GetService1Soap(server.url("/service1.asmx"))
                              ->sendSingleSMS("ZENKORA", "gizli", "5321234567", "Masanız hazır", "ZENKORA", "0", "0");
    EXPECT_EQ(reply, "*OK*123");

    // This has to stop the test when nothing arrived, because first() on an empty list has no
    // element to give. It also shows that one send makes one request.
    ASSERT_EQ(server.requests().size(), 1);
    const TLocalHttpServer::Request req = server.requests().first();
    EXPECT_EQ(req.path, "/service1.asmx");
    EXPECT_EQ(req.header("SOAPAction"), "\"http://tempuri.org/sendSingleSMS\"");
    // The comparison is byte for byte: no white space between elements, parameters in the order of
    // the call, and the Turkish letters as UTF-8. Two parameters carry the same value ZENKORA, so
    // it is the element names and their order that tell username from origin.
    const QByteArray expected = "<soap:Body><sendSingleSMS xmlns=\"http://tempuri.org/\"><username>ZENKORA</username>"
                                "<password>gizli</password><numbers>5321234567</numbers>"
                                "<message>Masanız hazır</message><origin>ZENKORA</origin><sd>0</sd><ed>0</ed>"
                                "</sendSingleSMS></soap:Body>";
    EXPECT_TRUE(req.body.contains(expected)) << req.body.constData();
}

TEST(Service1SoapTest, TheReplyGivesTheMessageId)
{
    // The "WP:" prefix turns the whole reply into an empty id, and the match is case-sensitive, so
    // "wp:xx" counts as any other reply. In "*OK*12*OK*3" both markers are removed and the
    // remaining pieces join to "123".
    const struct {
        const char* reply;
        const char* id;
    } rows[] = {
        {"*OK*123", "123"},
        {"WP:xx", ""},
        {"WP:", ""},
        {"ERR", "ERR"},               // any other reply is the id as it stands
        {"*OK*12*OK*3", "123"},       // every "*OK*" goes
        {"", ""},
        {"wp:xx", "wp:xx"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(TtMesajMessageId(QString::fromUtf8(r.reply)), QString::fromUtf8(r.id)) << r.reply;

}

// The send as the SMS form makes it: the provider's address from its setting, "0" for
// the start and the end, the id by the reply rule.
TEST(Service1SoapTest, TtMesajSendSmsGoesToTheConfiguredProvider)
{
    TTestFSDM fx;
    // Settings are cached across tests, so a provider address read earlier could hide the row
    // inserted below and send the request elsewhere.
    ClearSettingCache();
    fx.db().schemaTable("CONFIG");
    TLocalHttpServer server;
    // The stored address ends at "/", yet the request is expected at "/service1.asmx", so the send
    // itself adds the page name to the configured address.
    fx.db().exec("INSERT INTO CONFIG (PROGNAME,SECTIONSTR,KEYNAME,VALUESTR) VALUES (?,?,?,?)",
                 {Program().ProgName, "CRMSMS", "ttmesaj Servis Adresi", server.url("/")});
    const struct {
        const char* reply;
        const char* id;
    } rows[] = {{"*OK*987", "987"}, {"WP:Yetersiz kontor", ""}, {"ERR", "ERR"}};
    for (const auto& r : rows) {
        server.setResponse(200, sendReply(r.reply));
        EXPECT_EQ(TtMesajSendSms("ZENKORA", "gizli", "5321234567", "Deneme", "ZENKORA"), QString::fromUtf8(r.id));
    }
    // One request for each of the three rows: a reply that gives an empty id, or "ERR", does not
    // lead to a second attempt.
    ASSERT_EQ(server.requests().size(), 3);
    EXPECT_EQ(server.requests().first().path, "/service1.asmx");
    EXPECT_TRUE(server.requests().first().body.contains("<origin>ZENKORA</origin><sd>0</sd><ed>0</ed>"));

    // The new response replaces the send reply, since the delivery query calls another operation
    // and expects that operation's own response element. Its request becomes the fourth one
    // recorded, which is why last() is used below.
    server.setResponse(200, SoapReplyEnvelope("<getSmsDetailFromIDResponse xmlns=\"http://tempuri.org/\">"
                                              "<getSmsDetailFromIDResult>ILETILDI</getSmsDetailFromIDResult>"
                                              "</getSmsDetailFromIDResponse>"));
    EXPECT_EQ(TtMesajDeliveryState("ZENKORA", "gizli", "987"), "ILETILDI");
    EXPECT_TRUE(server.requests().last().body.contains("<msgid>987</msgid>"));
    // The cached address points at a server that ends with this test, so it must not be left for
    // later tests.
    ClearSettingCache();
}

TEST(Service1SoapTest, AnOriginatorListIsReadFromRepeatedStringElements)
{
    TLocalHttpServer server;
    // The empty third element must be kept as an item with empty text. A reader that skipped it
    // would return two items, and positions in the list would no longer match the reply.
    server.setResponse(200, SoapReplyEnvelope("<getSmsOriginatorListbyListResponse xmlns=\"http://tempuri.org/\">"
                                              "<getSmsOriginatorListbyListResult><string>ZENKORA</string>"
                                              "<string>ÇAĞRI</string><string></string>"
                                              "</getSmsOriginatorListbyListResult></getSmsOriginatorListbyListResponse>"));
    SoapClient client(QStringLiteral("Service1Soap"), server.url("/service1.asmx"));
    const SoapValue list = client.call("getSmsOriginatorListbyList", {QString("u"), QString("p")});
    ASSERT_EQ(list.array().size(), 3u);
    EXPECT_EQ(list.array()[0].text(), "ZENKORA");
    EXPECT_EQ(list.array()[1].text(), "ÇAĞRI");
    EXPECT_EQ(list.array()[2].text(), "");
}

TEST(Service1SoapTest, MembersWithTurkishLettersAndNestedArraysAreRead)
{
    TLocalHttpServer server;
    server.setResponse(200, SoapReplyEnvelope(
                                "<GetUserInfoResponse xmlns=\"http://tempuri.org/\"><GetUserInfoResult>"
                                "<ServisHata>0</ServisHata><Unvan>Lokanta</Unvan><Kontor>150</Kontor>"
                                "<OriginList><Originn><OriginName>ZENKORA</OriginName><ID>7</ID></Originn></OriginList>"
                                "</GetUserInfoResult></GetUserInfoResponse>"));
    SoapClient client(QStringLiteral("Service1Soap"), server.url("/service1.asmx"));
    // The value is kept in a named variable because o below is a reference to the object it gives
    // out.
    const SoapValue kisi = client.call("GetUserInfo", {QString("u"), QString("p")});
    const SoapObject& o = *kisi.object();
    EXPECT_EQ(o.text("Kontor"), "150");
    // The reply has no SMSTip element, and the reader must report that as unassigned, not as an
    // empty value that was sent.
    EXPECT_FALSE(o.isSpecified("SMSTip"));
    ASSERT_EQ(o.array("OriginList").size(), 1u);
    EXPECT_EQ(o.array("OriginList")[0].object()->toInt("ID"), 7);

    server.setResponse(200, SoapReplyEnvelope(
                                "<reportSmsSummaryListResponse xmlns=\"http://tempuri.org/\"><reportSmsSummaryListResult>"
                                "<SmsPaket><PaketId>P1</PaketId><MesajUzunluğu>2</MesajUzunluğu><İletilen>40</İletilen>"
                                "</SmsPaket></reportSmsSummaryListResult></reportSmsSummaryListResponse>"));
    // The same client is used for a second operation after the server's response is exchanged.
    // Here the array is the result itself, so its items sit directly under the result element,
    // with no member such as OriginList around them.
    const SoapValue paket = client.call("reportSmsSummaryList", {QString("u"), QString("p"), QString("1"), QString("2")});
    ASSERT_EQ(paket.array().size(), 1u);
    EXPECT_EQ(paket.array()[0].object()->toInt(QString::fromUtf8("MesajUzunluğu")), 2);
    EXPECT_EQ(paket.array()[0].object()->toInt(QString::fromUtf8("İletilen")), 40);
}

// A data-set result hands over everything it holds, schema and rows, unparsed.
TEST(Service1SoapTest, ADataSetResultIsKeptAsXml)
{
    TLocalHttpServer server;
    server.setResponse(200, SoapReplyEnvelope(
                                "<reportSmsSummaryResponse xmlns=\"http://tempuri.org/\"><reportSmsSummaryResult>"
                                "<xs:schema id=\"NewDataSet\" xmlns=\"\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                "<xs:element name=\"NewDataSet\"/></xs:schema>"
                                "<diffgr:diffgram xmlns:diffgr=\"urn:schemas-microsoft-com:xml-diffgram-v1\">"
                                "<NewDataSet xmlns=\"\"><Table><Adet>3</Adet></Table></NewDataSet></diffgr:diffgram>"
                                "</reportSmsSummaryResult></reportSmsSummaryResponse>"));
    SoapClient client(QStringLiteral("Service1Soap"), server.url("/service1.asmx"));
    const SoapValue result = client.call("reportSmsSummary", {QString("u"), QString("p"), QString("1"), QString("2")});
    // The member "schema" holds both children of the result, one after the other. The text is
    // written anew from the parsed tree and is not the received bytes: the empty xmlns
    // declarations are gone and the xmlns:xs declaration now stands before the id attribute. A
    // change in how attributes or namespaces are written shows up here.
    EXPECT_EQ(result.object()->text("schema").toStdString(),
              "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" id=\"NewDataSet\"><xs:element name=\"NewDataSet\"/>"
              "</xs:schema><diffgr:diffgram xmlns:diffgr=\"urn:schemas-microsoft-com:xml-diffgram-v1\">"
              "<NewDataSet><Table><Adet>3</Adet></Table></NewDataSet></diffgr:diffgram>");
}

TEST(Service1SoapTest, AFaultEndsTheSend)
{
    TLocalHttpServer server;
    // The status is 500, but because the body holds a fault the caller gets SoapFault and not an
    // error about the HTTP status.
    server.setResponse(500, SoapFaultEnvelope("soap:Client", "Kullanici adi veya sifre hatali"));
    EXPECT_THROW(GetService1Soap(server.url("/service1.asmx"))->sendSingleSMS("u", "p", "5", "m", "o", "0", "0"),
                 SoapFault);
}

TEST(Service1SoapTest, ThePortIsRegisteredWhole)
{
    const SoapUnitInfo& unit = SoapRegistry::instance().requireUnit("Service1");
    EXPECT_EQ(unit.count(Category::Class), 11);
    EXPECT_EQ(unit.count(Category::Array), 7);
    const SoapPortInfo& port = SoapRegistry::instance().requirePort("Service1Soap");
    EXPECT_EQ(port.ops.size(), 24u);
    int members = 0;
    for (const SoapTypeInfo& t : unit.types)
        members += int(t.members.size());
    // One term for each of the eleven classes, 48 in total. The loop runs over the array types as
    // well, and a type without members adds nothing. A member that is added to or dropped from a
    // class has to change its term here.
    EXPECT_EQ(members, 11 + 2 + 5 + 11 + 2 + 3 + 3 + 1 + 2 + 6 + 2);

    // Parameters: message_/Message_ go out as "message"/"Message"; three are Integer.
    EXPECT_EQ(port.op("sendSingleSMS")->params[3].extName, "message");
    // Parameters are addressed by position, so inserting one ahead of these shifts the index and
    // fails the check even if the names are right.
    EXPECT_EQ(port.op("sendSMSbyInteractive")->params[2].extName, "Message");
    EXPECT_EQ(port.op("SendGroupMessage")->params[2].extName, "Message");
    EXPECT_EQ(port.op("getSmsDetailFromIDListbyStatus")->params[3].kind, Kind::Int);
    EXPECT_EQ(port.op("DLL_ALICI_EKLE")->params[7].kind, Kind::Int);
    EXPECT_EQ(port.op("DLL_ALICI_EKLE")->params[8].kind, Kind::Int);
    EXPECT_EQ(port.op("sendSMSbyInteractive")->resultKind, Kind::None);
    // Operations without a result are passed over. For the others the flags must equal mfOptional
    // exactly, so an additional flag fails as well.
    for (const SoapOpInfo& op : port.ops)
        if (op.resultKind != Kind::None)
            EXPECT_EQ(op.returnFlags, unsigned(mfOptional)) << op.name.toStdString();
    EXPECT_EQ(unit.type("Group")->members[0].xmlName, "Name");
    EXPECT_EQ(unit.type("BlackListResult")->members[1].itemName, "User");
    // Unlike the parameters above, this type keeps its trailing underscore in the XML name.
    EXPECT_EQ(unit.type("ArrayOfString_")->xmlName, "ArrayOfString_");
}

} // namespace
