/*
 * Runs the DorsaServisSoap proxy and the generic SoapClient against a local HTTP server and
 * compares both the bytes sent and the values read back. A test first stores a canned reply, then
 * makes the call, then inspects the requests the server recorded, so that order matters. The
 * address test takes the server's address from the CONFIG table instead, and has to clear the
 * setting cache around each change. The last test sends nothing and checks the registered port and
 * types.
 */
#include "DorsaServis.h"
#include "LocalHttpServer.h"
#include "ProgramValues.h"
#include "Settings.h"
#include "SoapTestSupport.h"
#include "TestFSDM.h"

#include <gtest/gtest.h>

using namespace soap;

namespace {

// The expected start of a request, compared byte for byte. Together with kEnvelopeEnd it encloses
// the operation element, so a change in how the envelope is written shows up in the comparison of
// the full body.
const QByteArray kEnvelopeStart = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                  "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                  "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soap:Body>";
const QByteArray kEnvelopeEnd = "</soap:Body></soap:Envelope>";

// Packs a body and an HTTP status into a server response. The default suits ordinary answers; the
// fault test passes 500.
TLocalHttpServer::Response xmlReply(const QByteArray& body, int status = 200)
{
    TLocalHttpServer::Response r;
    r.status = status;
    r.body = body;
    return r;
}

// The test framework builds a new fixture for each test, so each one starts with its own server
// and an empty request log, and first() is that test's own first call.
class DorsaServisTest : public ::testing::Test {
protected:
    TLocalHttpServer server;
    QString address() const { return server.url("/DorsaWs/DorsaServis.asmx"); }
};

// Follows one call through the whole path: method arguments to XML, HTTP headers, and the reply's
// text back to a bool.
TEST_F(DorsaServisTest, StdReportsSetSendsTheParametersInOrderWithTheActionOfTheOperation)
{
    server.setResponse(xmlReply(SoapReplyEnvelope(
        "<StdReports_SetResponse xmlns=\"http://tempuri.org/\"><StdReports_SetResult>true</StdReports_SetResult>"
        "</StdReports_SetResponse>")));
    // The design text as the report chooser passes it: apostrophes already "#$$#".
    const QString xml = "<TfrxReport Name=\"#$$#Rapor#$$#\">Ö&amp;ş</TfrxReport>";
    EXPECT_TRUE(GetDorsaServisSoap(address())->StdReports_Set("6F9619FF-8B86-D011-B42D-00C04FC964FF", "64",
                                                              "TFCariList", "Cari Listesi", xml));

    // ASSERT, because first() below needs an entry. The count also shows that one call makes one
    // request, with no preliminary or repeated one.
    ASSERT_EQ(server.requests().size(), 1);
    const TLocalHttpServer::Request req = server.requests().first();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.path, "/DorsaWs/DorsaServis.asmx");
    // The quotes are part of the header's value, and the action is the service namespace followed
    // by the operation's name.
    EXPECT_EQ(req.header("SOAPAction"), "\"http://tempuri.org/StdReports_Set\"");
    EXPECT_EQ(req.header("Content-Type"), "text/xml; charset=utf-8");
    // The design is escaped once more as element text: its own "&amp;" travels as "&amp;amp;", and
    // its quotes become "&quot;". The "#$$#" marks pass through unchanged, since turning them back
    // into apostrophes is not the proxy's task.
    EXPECT_EQ(req.body.toStdString(),
              (kEnvelopeStart +
                                "<StdReports_Set xmlns=\"http://tempuri.org/\">"
                                "<RefUUID>6F9619FF-8B86-D011-B42D-00C04FC964FF</RefUUID><ModulID>64</ModulID>"
                                "<FormCL>TFCariList</FormCL><RepName>Cari Listesi</RepName>"
                                "<XML>&lt;TfrxReport Name=&quot;#$$#Rapor#$$#&quot;&gt;Ö&amp;amp;ş&lt;/TfrxReport&gt;</XML>"
                                "</StdReports_Set>" +
                                kEnvelopeEnd).toStdString());
}

TEST_F(DorsaServisTest, StdReportsSetGivesTheServicesAnswer)
{
    // Both answers are tried because a method that returned a constant, or merely reported that
    // the call succeeded, would pass with one of them. Setting a new response replaces the
    // previous one.
    for (const QByteArray answer : {"true", "false"}) {
        server.setResponse(xmlReply(SoapReplyEnvelope("<StdReports_SetResponse xmlns=\"http://tempuri.org/\">"
                                                      "<StdReports_SetResult>" +
                                                      answer + "</StdReports_SetResult></StdReports_SetResponse>")));
        EXPECT_EQ(GetDorsaServisSoap(address())->StdReports_Set("u", "64", "F", "R", "X"), answer == "true") << answer.constData();
    }
}

TEST_F(DorsaServisTest, StdReportsGetReadsTheDesignsAndLeavesMissingMembersNull)
{
    // The second record leaves out UUID, FORMCLASS and XML, so the list has to cope with records
    // of different completeness.
    server.setResponse(xmlReply(SoapReplyEnvelope(
        "<StdReports_GetResponse xmlns=\"http://tempuri.org/\"><StdReports_GetResult>"
        "<ModulRaporListesi><UUID>A-1</UUID><MODULID>64</MODULID><FORMCLASS>TFCariList</FORMCLASS>"
        "<REPORTNAME>Cari Listesi</REPORTNAME><XML>&lt;TfrxReport Name=\"#$$#R#$$#\"/&gt;</XML></ModulRaporListesi>"
        "<ModulRaporListesi><MODULID>64</MODULID><REPORTNAME>Boş</REPORTNAME></ModulRaporListesi>"
        "</StdReports_GetResult></StdReports_GetResponse>")));
    const QList<TModulRaporListesi> list = GetDorsaServisSoap(address())->StdReports_Get("64", "TFCariList");

    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].UUID, "A-1");
    EXPECT_EQ(list[0].MODULID, 64);
    EXPECT_EQ(list[0].FORMCLASS, "TFCariList");
    // One level of escaping is removed on reading, which gives the design text back as markup,
    // while "#$$#" stays as stored.
    EXPECT_EQ(list[0].XML, "<TfrxReport Name=\"#$$#R#$$#\"/>");
    // isNull is stricter than isEmpty: a missing element must leave a null string, so it can be
    // told apart from an element that was sent empty.
    EXPECT_TRUE(list[1].UUID.isNull());
    EXPECT_TRUE(list[1].XML.isNull());
    EXPECT_EQ(list[1].REPORTNAME, "Boş");

    const QByteArray body = server.requests().first().body;
    EXPECT_TRUE(body.contains("<StdReports_Get xmlns=\"http://tempuri.org/\"><ModulID>64</ModulID>"
                              "<FormCL>TFCariList</FormCL></StdReports_Get>"))
        << body.constData();
    EXPECT_EQ(server.requests().first().header("SOAPAction"), "\"http://tempuri.org/StdReports_Get\"");
}

TEST_F(DorsaServisTest, StdReportsGetOfNothingStoredIsEmpty)
{
    // "Nothing stored" can arrive in two forms: an empty result element, or a response with no
    // result element at all. Both must give an empty list and not an error.
    for (const QByteArray result : {QByteArray("<StdReports_GetResult />"), QByteArray("")}) {
        server.setResponse(xmlReply(SoapReplyEnvelope("<StdReports_GetResponse xmlns=\"http://tempuri.org/\">" +
                                                      result + "</StdReports_GetResponse>")));
        EXPECT_TRUE(GetDorsaServisSoap(address())->StdReports_Get("64", "TFYok").isEmpty()) << result.constData();
    }
}

TEST_F(DorsaServisTest, AFaultRisesWithTheServicesText)
{
    // The fault comes with HTTP status 500, as SOAP 1.1 prescribes. The body still has to be
    // parsed, otherwise the caller would see a bare transport error without the service's text.
    server.setResponse(xmlReply(SoapFaultEnvelope("soap:Server", "Server was unable to process request."), 500));
    try {
        GetDorsaServisSoap(address())->StdReports_Get("64", "F");
        FAIL() << "no fault";
    } catch (const SoapFault& e) {
        EXPECT_EQ(e.faultCode(), "soap:Server");
        EXPECT_EQ(e.faultString(), "Server was unable to process request.");
        // The service's text must also be part of what(), so code that catches a general exception
        // can still show it.
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf("Server was unable to process request."), -1);
    }
}

TEST_F(DorsaServisTest, NameElementsFillTheUnderscoredMembers)
{
    server.setResponse(xmlReply(SoapReplyEnvelope(
        "<GetCitiesResponse xmlns=\"http://tempuri.org/\"><GetCitiesResult>"
        "<Cities><Id>34</Id><CountryCode>TR</CountryCode><Name>İstanbul</Name><Code>34</Code></Cities>"
        "</GetCitiesResult></GetCitiesResponse>")));
    // Calls the operation by name through the generic client, which returns plain values instead
    // of the proxy's own structures.
    SoapClient client(QStringLiteral("DorsaServisSoap"), address());
    const SoapValue cities = client.call("GetCities", {});
    ASSERT_EQ(cities.array().size(), 1u);
    const SoapObject& city = *cities.array()[0].object();
    // Members are read by their registered name, here Name_, although the element in the reply is
    // called Name.
    EXPECT_EQ(city.text("Name_"), "İstanbul");
    EXPECT_EQ(city.toInt("Id"), 34);
}

// The other products' types are declared without their members: each item is kept
// as the XML the service sent.
TEST_F(DorsaServisTest, ItemsOfTypesWithoutDescribedMembersKeepTheirXml)
{
    server.setResponse(xmlReply(SoapReplyEnvelope(
        "<Salutrix_IlacBirim_GetListResponse xmlns=\"http://tempuri.org/\"><Salutrix_IlacBirim_GetListResult>"
        "<Salutrix_IlacBirimleri><Kod>MG</Kod><Ad>Miligram</Ad></Salutrix_IlacBirimleri>"
        "<Salutrix_IlacBirimleri><Kod>ML</Kod></Salutrix_IlacBirimleri>"
        "</Salutrix_IlacBirim_GetListResult></Salutrix_IlacBirim_GetListResponse>")));
    SoapClient client(QStringLiteral("DorsaServisSoap"), address());
    const SoapValue list = client.call("Salutrix_IlacBirim_GetList", {});
    ASSERT_EQ(list.array().size(), 2u);
    // rawXml holds the item's content without the item's own element. The default namespace was
    // declared further out, so it is repeated on each top-level child; without that the kept piece
    // would lose its namespace when parsed on its own.
    EXPECT_EQ(list.array()[0].object()->rawXml.toStdString(),
              "<Kod xmlns=\"http://tempuri.org/\">MG</Kod><Ad xmlns=\"http://tempuri.org/\">Miligram</Ad>");
    // The item's class is still known even though its members are not described.
    EXPECT_EQ(list.array()[1].object()->type().className, "Salutrix_IlacBirimleri");
}

// The default address is the central server's setting followed by the service's path.
TEST(DorsaServisAddressTest, TheDefaultAddressComesFromTheSetting)
{
    TTestFSDM fx;
    // The cache outlives a single test, so it is emptied first; a value left from earlier would
    // hide the unset case tested next.
    ClearSettingCache();
    fx.db().schemaTable("CONFIG");
    TLocalHttpServer server;
    server.setResponse(200, SoapReplyEnvelope("<PingResponse xmlns=\"http://tempuri.org/\"><PingResult>true</PingResult>"
                                              "</PingResponse>"));
    // Unset: a clear error before anything is sent.
    try {
        // The error comes while the proxy is being created, before any operation is called.
        GetDorsaServisSoap();
        FAIL() << "no error for a missing address";
    } catch (const SoapTransportError& e) {
        // The message must contain the setting's name, so the reader learns which entry to fill
        // in.
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf("Merkez Servis Adresi"), -1) << e.what();
    }
    // The lookup above may have cached the unset value; without clearing it again, the address
    // written next might not be seen.
    ClearSettingCache();
    // An UPDATE changes an existing row and inserts nothing, so it relies on CONFIG already
    // holding this key.
    fx.db().exec("UPDATE CONFIG SET VALUESTR=? WHERE SECTIONSTR='WebServis' AND KEYNAME='Merkez Servis Adresi'",
                 {server.url("/")});
    auto proxy = GetDorsaServisSoap();
    // The stored value is the server's root address, and the service's path is joined to it with a
    // single slash between them.
    EXPECT_EQ(proxy->client().address(), server.url("/DorsaWs/DorsaServis.asmx"));
    EXPECT_TRUE(proxy->client().call("Ping", {}).toBool());
    // A total of one shows that the failed attempt above sent nothing.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().path, "/DorsaWs/DorsaServis.asmx");
    EXPECT_EQ(server.requests().first().header("SOAPAction"), "\"http://tempuri.org/Ping\"");
    // The server stops with this test, so its address must not stay in the cache for later ones.
    ClearSettingCache();
}

// The port and its types as the service defines them.
TEST(DorsaServisTablesTest, ThePortIsRegisteredWhole)
{
    const SoapUnitInfo& unit = SoapRegistry::instance().requireUnit("DorsaServis");
    EXPECT_EQ(unit.count(Category::Class), 14);
    EXPECT_EQ(unit.count(Category::Array), 12);
    const SoapPortInfo& port = SoapRegistry::instance().requirePort("DorsaServisSoap");
    ASSERT_EQ(port.ops.size(), 18u);
    EXPECT_EQ(port.ops.front().name, "Ping");
    EXPECT_EQ(port.ops.back().name, "Vededizi_BordroParametre_GetList");
    int members = 0;
    // The counts are added up, so a failure shows a wrong total of 30 but not which class caused
    // it. Each name must be registered, since the result is dereferenced at once.
    for (const char* cls : {"WsDate", "ModulRaporListesi", "EFaturaFirmalar", "Locations", "Options", "Cities",
                            "Zenkora_GetSQLRecordsResult"})
        members += int(unit.type(cls)->members.size());
    EXPECT_EQ(members, 3 + 5 + 5 + 4 + 8 + 4 + 1);

    // Return names and their flags: Boolean and Integer results carry none.
    const struct {
        const char* op;
        const char* returnName;
        unsigned flags;
        const char* item;
    } rows[] = {
        {"Ping", "PingResult", 0, ""},
        {"GetEFaturaFirmaCount", "GetEFaturaFirmaCountResult", 0, ""},
        {"StdReports_Set", "StdReports_SetResult", 0, ""},
        {"StdReports_Get", "StdReports_GetResult", mfOptional, "ModulRaporListesi"},
        {"GetEFaturaFirmaTarihli", "GetEFaturaFirmaTarihliResult", mfOptional, "EFaturaFirmalar"},
        {"Zenkora_GetSQLRecords", "Zenkora_GetSQLRecordsResult", mfOptional, ""},
    };
    for (const auto& r : rows) {
        const SoapOpInfo* op = port.op(r.op);
        // Stops before a null pointer is used, and names the operation that is missing.
        ASSERT_NE(op, nullptr) << r.op;
        EXPECT_EQ(op->returnName, r.returnName);
        EXPECT_EQ(op->returnFlags, r.flags) << r.op;
        // An item name is expected just for results that are lists. Zenkora_GetSQLRecords has the
        // optional flag but no item name, so the two properties are independent of each other.
        EXPECT_EQ(op->resultItemName, r.item) << r.op;
    }
    EXPECT_EQ(port.soapAction(*port.op("GetOptions")), "http://tempuri.org/GetOptions");
    // Members are addressed by position here: the second one of Options must be called Name on the
    // wire.
    EXPECT_EQ(unit.type("Options")->members[1].xmlName, "Name");
}

} // namespace
