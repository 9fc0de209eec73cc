// The SOAP layer against a small unit of its own: member flags, arrays, namespaces,
// per-unit look-ups, literal ports, headers, faults and the failures of a call.
#include "LocalHttpServer.h"
#include "SoapClient.h"
#include "SoapTestSupport.h"

#include <QElapsedTimer>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

using namespace soap;

namespace {

// kNsA and kNsB each hold a type with the XML name Item, while kShared is used by both units for
// the same type name. Together they show that a look-up needs the namespace and the unit as well
// as the name.
constexpr const char* kNsA = "urn:test:a";
constexpr const char* kNsB = "urn:test:b";
constexpr const char* kShared = "urn:test:shared";

// Each entry pairs a name with its XML text, and the tests set and read the XML text. The order
// matters: an unassigned Kind is written as the first entry, "Bir".
constexpr EnumValueDesc kSampleKind[] = {{"skBir", "Bir"}, {"skIki", "İki"}};
constexpr MemberDesc kLine[] = {
    {.prop = "Code", .kind = Kind::String, .flags = mfOptional},
    {.prop = "Qty", .kind = Kind::Int},
};
// The order here is the order on the wire, which the expected strings below spell out, so moving
// an entry breaks them. Lines and Boxes hold the same item class through two array types, one
// written inline and one with a wrapper. Name_ differs from its XML name so that a mix-up of the
// two is noticed.
constexpr MemberDesc kSample[] = {
    {.prop = "Code", .kind = Kind::String, .flags = mfOptional},
    {.prop = "Count", .kind = Kind::Int},
    {.prop = "Limit", .kind = Kind::Int, .flags = mfOptional},
    {.prop = "Name_", .xmlName = "Name", .kind = Kind::String},
    {.prop = "Tags", .kind = Kind::Array, .typeRef = "ArrayOfString", .flags = mfOptional, .itemName = "Tag"},
    {.prop = "Lines", .kind = Kind::Array, .typeRef = "Array_Of_Line"},
    {.prop = "Boxes", .kind = Kind::Array, .typeRef = "ArrayOfLine", .flags = mfOptional, .itemName = "Line"},
    {.prop = "Note", .kind = Kind::String, .flags = mfOptional | mfNillable},
    {.prop = "Kind", .kind = Kind::Enum, .typeRef = "SampleKind"},
    {.prop = "Amount", .kind = Kind::Decimal, .flags = mfOptional},
    {.prop = "Data", .kind = Kind::Base64, .flags = mfOptional},
    {.prop = "Ratio", .kind = Kind::Double, .flags = mfOptional},
    {.prop = "Ok", .kind = Kind::Boolean},
    {.prop = "Stamp", .kind = Kind::DateTime},
    {.prop = "Big", .kind = Kind::Long, .flags = mfOptional},
    {.prop = "Raw", .kind = Kind::XmlData, .flags = mfOptional},
};
constexpr MemberDesc kItemA[] = {{.prop = "InA", .kind = Kind::String}};
constexpr MemberDesc kItemB[] = {{.prop = "InB", .kind = Kind::String}};
// The two documentType classes have different members of different kinds, so a reply holding both
// A and B shows which unit's class was used to read it.
constexpr MemberDesc kDocA[] = {{.prop = "A", .kind = Kind::String, .flags = mfOptional}};
constexpr MemberDesc kDocB[] = {{.prop = "B", .kind = Kind::Int, .flags = mfOptional}};
constexpr MemberDesc kAuth[] = {
    {.prop = "UserName", .kind = Kind::String},
    {.prop = "Password", .kind = Kind::String},
};
constexpr MemberDesc kFault[] = {
    {.prop = "Reason", .kind = Kind::String, .flags = mfOptional},
    {.prop = "Code", .kind = Kind::Int},
};
constexpr MemberDesc kRequest[] = {
    {.prop = "Id", .kind = Kind::Int},
    {.prop = "Sample", .kind = Kind::Class, .typeRef = "Sample", .flags = mfOptional},
};
constexpr MemberDesc kResponse[] = {
    {.prop = "Status", .kind = Kind::String, .flags = mfOptional},
};

// typeRef, itemType and resultType refer to className, while xmlName is what appears in the XML.
// Item2 shows the difference: its own class name, but the XML name Item in another namespace.
// Array_Of_Line and ArrayOfLine differ in xoInlineArrays alone, apart from their names.
constexpr TypeDesc kTypesA[] = {
    {.className = "SampleKind", .xmlName = "SampleKind", .ns = kNsA, .category = Category::Enum, .enumValues = kSampleKind},
    {.className = "ArrayOfString", .xmlName = "ArrayOfString", .ns = kNsA, .category = Category::Array,
     .itemKind = Kind::String},
    {.className = "Line", .xmlName = "Line", .ns = kNsA, .members = kLine},
    {.className = "Array_Of_Line", .xmlName = "Array_Of_Line", .ns = kNsA, .category = Category::Array,
     .itemKind = Kind::Class, .itemType = "Line", .serializeOptions = xoInlineArrays},
    {.className = "ArrayOfLine", .xmlName = "ArrayOfLine", .ns = kNsA, .category = Category::Array,
     .itemKind = Kind::Class, .itemType = "Line"},
    {.className = "Sample", .xmlName = "Sample", .ns = kNsA, .members = kSample},
    {.className = "Item", .xmlName = "Item", .ns = kNsA, .members = kItemA},
    {.className = "Item2", .xmlName = "Item", .ns = kNsB, .members = kItemB},
    {.className = "documentType", .xmlName = "documentType", .ns = kShared, .members = kDocA},
    {.className = "AuthHeader", .xmlName = "AuthHeader", .ns = kNsA, .category = Category::Header, .members = kAuth},
    {.className = "SampleFault", .xmlName = "SampleFault", .ns = kNsA, .category = Category::Fault, .members = kFault},
    {.className = "Request", .xmlName = "Request", .ns = kNsA, .members = kRequest, .serializeOptions = xoLiteralParam},
    {.className = "Response", .xmlName = "Response", .ns = kNsA, .members = kResponse,
     .serializeOptions = xoLiteralParam},
};
constexpr ParamDesc kEchoParams[] = {{.name = "sample", .kind = Kind::Class, .typeRef = "Sample"}};
// Covers three cases in one operation: an external name that differs from the parameter's name, a
// parameter in a namespace other than the port's, and an array whose items get their element name
// from the parameter.
constexpr ParamDesc kNoteParams[] = {
    {.name = "value_", .extName = "value", .kind = Kind::Int},
    {.name = "other", .kind = Kind::String, .ns = kNsB},
    {.name = "list", .kind = Kind::Array, .typeRef = "ArrayOfString", .itemName = "string"},
};
constexpr OpDesc kDocOps[] = {
    {.name = "Echo", .params = kEchoParams, .resultKind = Kind::Class, .resultType = "Sample", .returnName = "EchoResult",
     .returnFlags = mfOptional},
    {.name = "GetDoc", .resultKind = Kind::Class, .resultType = "documentType", .returnName = "GetDocResult"},
    {.name = "Note_", .extName = "Note", .params = kNoteParams},
};
constexpr HeaderBindingDesc kDocHeaders[] = {{"AuthHeader", "AuthHeader", kNsA}};
constexpr const char* kDocFaults[] = {"SampleFault"};
constexpr ParamDesc kSendParams[] = {{.name = "request", .kind = Kind::Class, .typeRef = "Request"}};
constexpr OpDesc kLiteralOps[] = {
    {.name = "Send", .params = kSendParams, .resultKind = Kind::Class, .resultType = "Response"},
};
// Two ports reuse kLiteralOps, and it is the invoke options that decide how the operation is
// handled. TestRpcPort sets none of them, which makes it the port whose requests are refused.
// "%operationName%" is filled in with the operation's external name, and an empty template gives
// an empty action.
constexpr PortDesc kPortsA[] = {
    {.name = "TestDocPort", .ns = kNsA, .actionTemplate = "urn:test:a/%operationName%", .invokeOptions = ioDocument,
     .ops = kDocOps, .headers = kDocHeaders, .faults = kDocFaults},
    {.name = "TestLiteralPort", .ns = kNsA, .actionTemplate = "", .invokeOptions = ioDocument | ioLiteral,
     .ops = kLiteralOps},
    {.name = "TestRpcPort", .ns = kNsA, .ops = kLiteralOps},
};
constexpr UnitDesc kUnitA{.name = "SoapTestA", .types = kTypesA, .ports = kPortsA};

// A second unit with its own class under the same XML name and namespace.
constexpr TypeDesc kTypesB[] = {{.className = "documentType", .xmlName = "documentType", .ns = kShared, .members = kDocB}};
constexpr OpDesc kOpsB[] = {
    {.name = "GetDoc", .resultKind = Kind::Class, .resultType = "documentType", .returnName = "GetDocResult"}};
constexpr PortDesc kPortsB[] = {{.name = "TestDocPortB", .ns = kNsB, .invokeOptions = ioDocument, .ops = kOpsB}};
constexpr UnitDesc kUnitB{.name = "SoapTestB", .types = kTypesB, .ports = kPortsB};

// Registers the unit on each use, which is harmless because a repeated registration gives back the
// existing unit. This lets the tests run alone or in any order.
const SoapPortInfo& docPort()
{
    SoapRegistry::instance().registerUnit(kUnitA);
    return SoapRegistry::instance().requirePort("TestDocPort");
}

SoapObject sample()
{
    // Called for its effect alone: the unit has to be registered before an object of one of its
    // types can be created.
    docPort();
    return SoapObject::create("SoapTestA", "Sample");
}

// A null code leaves Code unassigned, so the element is left out. An empty string would be an
// assignment and would write <Code></Code>.
SoapObject line(const char* code, int qty)
{
    SoapObject l = SoapObject::create("SoapTestA", "Line");
    if (code)
        l.set("Code", code);
    l.set("Qty", qty);
    return l;
}

// The body element of Echo as the envelope writes it.
std::string echoBody(const SoapObject& s)
{
    const SoapPortInfo& port = docPort();
    const QByteArray xml = BuildSoapRequest(port, *port.op("Echo"), {SoapValue(s)});
    // Cuts out the text from the first opening tag to the first closing tag, 9 being the length of
    // "</sample>". If either tag is missing, the whole envelope is returned, so a failed
    // comparison shows what was really written.
    const qsizetype from = xml.indexOf("<sample>");
    const qsizetype to = xml.indexOf("</sample>");
    return from < 0 || to < 0 ? xml.toStdString() : xml.mid(from, to + 9 - from).toStdString();
}

TEST(SoapEngineTest, OptionalMembersAreWrittenOnlyOnceAssigned)
{
    SoapObject s = sample();
    // Plain members always go out (an unset Integer as 0, an enumeration as its first
    // value); optional and object members only when assigned.
    EXPECT_EQ(echoBody(s), "<sample><Count>0</Count><Name></Name><Kind>Bir</Kind><Ok>false</Ok></sample>");

    // Assigning counts, not the value: an empty string and a zero are written once they have been
    // set, though both members were absent from the output above.
    s.set("Code", "");
    s.set("Limit", 0);
    s.set("Note", SoapValue());   // nillable: a null that was assigned goes out as nil
    s.set("Name_", "Ad");
    EXPECT_EQ(echoBody(s), "<sample><Code></Code><Count>0</Count><Limit>0</Limit><Name>Ad</Name>"
                           "<Note xsi:nil=\"true\"/><Kind>Bir</Kind><Ok>false</Ok></sample>");
    EXPECT_TRUE(s.isSpecified("Code"));
    EXPECT_FALSE(s.isSpecified("Amount"));
}

TEST(SoapEngineTest, ArraysUseTheirItemNamesAndInlineArraysHaveNoWrapper)
{
    SoapObject s = sample();
    s.set("Tags", SoapArray{"kırmızı", "mavi"});
    // The second line has no code, so its element holds Qty alone. Being inline, each item becomes
    // a <Lines> element of its own, whereas Boxes has one wrapper with a <Line> for each item.
    s.set("Lines", SoapArray{line("L1", 2), line(nullptr, 0)});
    s.set("Boxes", SoapArray{line("B1", 1)});
    EXPECT_EQ(echoBody(s), "<sample><Count>0</Count><Name></Name><Tags><Tag>kırmızı</Tag><Tag>mavi</Tag></Tags>"
                           "<Lines><Code>L1</Code><Qty>2</Qty></Lines><Lines><Qty>0</Qty></Lines>"
                           "<Boxes><Line><Code>B1</Code><Qty>1</Qty></Line></Boxes>"
                           "<Kind>Bir</Kind><Ok>false</Ok></sample>");
}

TEST(SoapEngineTest, AWrittenObjectReadsBackTheSame)
{
    SoapObject s = sample();
    // The markup characters must be escaped on writing and restored on reading, or the envelope
    // would not parse.
    s.set("Code", "K-1 & <2>");
    s.set("Count", -7);
    s.set("Name_", "Çağlar");
    s.set("Tags", SoapArray{"a", ""});
    s.set("Lines", SoapArray{line("L1", 2), line("L2", 3)});
    // An assigned empty array must stay distinct from one that was never assigned: it reads back
    // as specified, with no items.
    s.set("Boxes", SoapArray{});
    s.set("Kind", "İki");
    s.set("Amount", "12345678901234567890.125");   // kept as text, no rounding
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
    s.set("Data", QByteArray("\x00\x01\xff", 3));
    s.set("Ratio", 0.1);
    s.set("Ok", true);
    s.set("Stamp", "2020-08-07T14:05:09.75+03:00");
    // 2 to the power of 40 is 1099511627776, which does not fit in 32 bits, so a Long handled as
    // an int anywhere on the way would come back changed.
    s.set("Big", qint64(1) << 40);
    s.set("Raw", "<x:a xmlns:x=\"urn:x\">1</x:a>");

    const SoapPortInfo& port = docPort();
    const SoapNode env = ParseSoapXml(BuildSoapRequest(port, *port.op("Echo"), {SoapValue(s)}));
    // child() finds elements by their local name: "Body" matches <soap:Body>. The pointer leads
    // into env, so env has to live as long as node is used.
    const SoapNode* node = env.child("Body")->child("Echo")->child("sample");
    ASSERT_NE(node, nullptr);
    const SoapValue back = ReadSoapValue(*node, Kind::Class, &s.type());
    const SoapObject& r = *back.object();
    EXPECT_EQ(r.text("Code"), "K-1 & <2>");
    EXPECT_EQ(r.toInt("Count"), -7);
    EXPECT_EQ(r.text("Name_"), "Çağlar");
    ASSERT_EQ(r.array("Tags").size(), 2u);
    EXPECT_EQ(r.array("Tags")[1].text(), "");
    ASSERT_EQ(r.array("Lines").size(), 2u);
    EXPECT_EQ(r.array("Lines")[1].object()->toInt("Qty"), 3);
    EXPECT_TRUE(r.isSpecified("Boxes"));
    EXPECT_TRUE(r.array("Boxes").empty());
    EXPECT_EQ(r.text("Kind"), "İki");
    EXPECT_EQ(r.text("Amount"), "12345678901234567890.125");
    EXPECT_EQ(r.get("Data").bytes(), QByteArray("\x00\x01\xff", 3));
    // Exact equality is intended: the number must be written with enough digits for the same
    // double to be read back.
    EXPECT_EQ(r.get("Ratio").toDouble(), 0.1);
    EXPECT_TRUE(r.toBool("Ok"));
    EXPECT_EQ(r.text("Stamp"), "2020-08-07T14:05:09.75+03:00");
    EXPECT_EQ(r.get("Big").toLong(), qint64(1) << 40);
    EXPECT_EQ(r.text("Raw"), "<x:a xmlns:x=\"urn:x\">1</x:a>");
    // Limit and Note were never assigned, so they were not written, and reading must not turn
    // their absence into a value.
    EXPECT_FALSE(r.isSpecified("Limit"));
    EXPECT_FALSE(r.isSpecified("Note"));
}

TEST(SoapEngineTest, ParametersUseTheirExternalNamesAndNamespaces)
{
    const SoapPortInfo& port = docPort();
    // Values match parameters by position. The second parameter belongs to urn:test:b, so it is
    // written with a prefix declared on the element itself, while its neighbours stay in the
    // default namespace of <Note>.
    const QByteArray xml = BuildSoapRequest(port, *port.op("Note_"), {5, "b", SoapArray{"x"}});
    EXPECT_TRUE(xml.contains("<soap:Body><Note xmlns=\"urn:test:a\"><value>5</value>"
                             "<ns1:other xmlns:ns1=\"urn:test:b\">b</ns1:other><list><string>x</string></list></Note>"))
        << xml.constData();
    EXPECT_EQ(port.soapAction(*port.op("Note_")), "urn:test:a/Note");
}

TEST(SoapEngineTest, ValuesOfTheWrongKindAreRefused)
{
    SoapObject s = sample();
    // No conversion takes place between text and number: "7" is refused for an Int even though it
    // would parse. Text is accepted for Kind, but it has to be one of the values listed in
    // kSampleKind.
    EXPECT_THROW(s.set("Count", "7"), std::invalid_argument);
    EXPECT_THROW(s.set("Kind", "Üç"), std::invalid_argument);
    EXPECT_THROW(s.set("Nope", 1), std::invalid_argument);
    EXPECT_THROW(s.set("Lines", SoapArray{"not a line"}), std::invalid_argument);
    // The item is an object, but of class Item and not Line. The check happens when the array is
    // assigned, so a wrong item is noticed before a request is built.
    EXPECT_THROW(s.set("Lines", SoapArray{SoapObject::create("SoapTestA", "Item")}), std::invalid_argument);
    const SoapPortInfo& port = docPort();
    // The number of values is checked too: Echo takes one parameter and gets none.
    EXPECT_THROW(BuildSoapRequest(port, *port.op("Echo"), {}), std::invalid_argument);
    EXPECT_THROW(BuildSoapRequest(port, *port.op("Note_"), {"5", "b", SoapArray{}}), std::invalid_argument);
    // An RPC/encoded port is registered, but not sent.
    EXPECT_THROW(BuildSoapRequest(SoapRegistry::instance().requirePort("TestRpcPort"),
                                  SoapRegistry::instance().requirePort("TestRpcPort").ops[0], {SoapValue()}),
                 std::invalid_argument);
}

TEST(SoapEngineTest, LookUpsAreScopedToTheUnitAndTheNamespace)
{
    docPort();
    const SoapUnitInfo& a = SoapRegistry::instance().registerUnit(kUnitA);   // a second registration changes nothing
    const SoapUnitInfo& b = SoapRegistry::instance().registerUnit(kUnitB);
    // Compares addresses: the registry must return the very same unit, since objects and other
    // code may hold references to its types.
    EXPECT_EQ(&a, SoapRegistry::instance().unit("SoapTestA"));
    EXPECT_EQ(a.typeByXml(kNsA, "Item")->className, "Item");
    EXPECT_EQ(a.typeByXml(kNsB, "Item")->className, "Item2");
    EXPECT_NE(a.typeByXml(kShared, "documentType"), b.typeByXml(kShared, "documentType"));

    // The same reply read by each unit's port gives each unit's class.
    TLocalHttpServer server;
    // The response element is in urn:test:a although TestDocPortB uses urn:test:b, and both ports
    // are expected to read it. Each class knows one of the two elements and passes over the other:
    // A is read as text by the first unit, B as 5 by the second.
    server.setResponse(200, SoapReplyEnvelope("<GetDocResponse xmlns=\"urn:test:a\"><GetDocResult><A>metin</A><B>5</B>"
                                              "</GetDocResult></GetDocResponse>"));
    const SoapValue docA = SoapClient("TestDocPort", server.url("/a")).call("GetDoc", {});
    const SoapValue docB = SoapClient("TestDocPortB", server.url("/b")).call("GetDoc", {});
    EXPECT_EQ(docA.object()->text("A"), "metin");
    EXPECT_EQ(docB.object()->toInt("B"), 5);
    // The type is compared by address, because both classes have the same name and namespace and
    // could not be told apart by those.
    EXPECT_EQ(&docA.object()->type(), a.type("documentType"));
    EXPECT_EQ(&docB.object()->type(), b.type("documentType"));
}

TEST(SoapEngineTest, ALiteralPortSendsTheParameterObjectAsTheBody)
{
    docPort();
    TLocalHttpServer server;
    // On a literal port the body holds the result object itself: there is no SendResponse or
    // SendResult element around it.
    server.setResponse(200, SoapReplyEnvelope("<Response xmlns=\"urn:test:a\"><Status>kabul</Status></Response>"));
    SoapObject request = SoapObject::create("SoapTestA", "Request");
    request.set("Id", 5);
    const SoapValue reply = SoapClient("TestLiteralPort", server.url("/lit")).call("Send", {request});
    EXPECT_EQ(reply.object()->text("Status"), "kabul");
    const TLocalHttpServer::Request req = server.requests().first();
    EXPECT_EQ(req.header("SOAPAction"), "\"\"");
    // Neither the operation's name nor the parameter's name appears: the object's own XML name,
    // Request, is the body element. Its optional Sample member was never assigned and is left out.
    EXPECT_TRUE(req.body.contains("<soap:Body><Request xmlns=\"urn:test:a\"><Id>5</Id></Request></soap:Body>"))
        << req.body.constData();
}

TEST(SoapEngineTest, ThePortsHeaderGoesWithEveryCall)
{
    docPort();
    TLocalHttpServer server;
    // The envelope is written out by hand because this reply needs a header of its own next to the
    // body. The response element is empty, so the call returns null instead of failing.
    server.setResponse(200, "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Header>"
                            "<AuthHeader xmlns=\"urn:test:a\"><UserName>geri</UserName></AuthHeader></soap:Header>"
                            "<soap:Body><GetDocResponse xmlns=\"urn:test:a\"/></soap:Body></soap:Envelope>");
    SoapClient client("TestDocPort", server.url("/h"));
    SoapObject auth = SoapObject::create("SoapTestA", "AuthHeader");
    auth.set("UserName", "kasa");
    auth.set("Password", "gizli");
    // This is not a member of the header class but a property of the header block, and it becomes
    // the soap:mustUnderstand attribute.
    auth.header.mustUnderstand = true;
    client.setHeader(auth);
    EXPECT_TRUE(client.call("GetDoc", {}).isNull());
    const QByteArray body = server.requests().first().body;
    EXPECT_TRUE(body.contains("<soap:Header><ns1:AuthHeader xmlns:ns1=\"urn:test:a\" soap:mustUnderstand=\"1\">"
                              "<ns1:UserName>kasa</ns1:UserName><ns1:Password>gizli</ns1:Password>"
                              "</ns1:AuthHeader></soap:Header>"))
        << body.constData();
    // The header in the reply has no Password, though that member is not optional: a plain member
    // missing from a reply is accepted.
    ASSERT_EQ(client.replyHeaders().size(), 1u);
    EXPECT_EQ(client.replyHeaders()[0].text("UserName"), "geri");
    // Line is a registered class, but the port binds AuthHeader as its header, so any other class
    // is refused at once and not at the next call.
    EXPECT_THROW(client.setHeader(SoapObject::create("SoapTestA", "Line")), std::invalid_argument);
}

TEST(SoapEngineTest, AFaultWithARegisteredDetailRisesWithThatObject)
{
    docPort();
    TLocalHttpServer server;
    server.setResponse(500, SoapFaultEnvelope("soap:Client", "Geçersiz istek",
                                              "<SampleFault xmlns=\"urn:test:a\"><Reason>neden</Reason><Code>7</Code>"
                                              "</SampleFault>"));
    try {
        SoapClient("TestDocPort", server.url("/f")).call("GetDoc", {});
        // FAIL() returns from the test, so the second fault is not tried when the first one is
        // missed.
        FAIL() << "no fault";
    } catch (const SoapFault& e) {
        EXPECT_EQ(e.faultString(), "Geçersiz istek");
        ASSERT_NE(e.detail().object(), nullptr);
        // The detail element is matched to the unit's fault class by name and namespace, which is
        // what gives the caller an object. The raw XML stays available beside it.
        EXPECT_EQ(e.detail().object()->type().className, "SampleFault");
        EXPECT_EQ(e.detail().object()->toInt("Code"), 7);
        EXPECT_TRUE(e.detailXml().contains("<Reason>neden</Reason>"));
    }
    // A SOAP 1.2 fault, and one whose detail is no registered class.
    server.setResponse(500, "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body><e:Fault>"
                            "<e:Code><e:Value>e:Receiver</e:Value></e:Code><e:Reason><e:Text xml:lang=\"tr\">Hata</e:Text>"
                            "</e:Reason><e:Detail><Other>x</Other></e:Detail></e:Fault></e:Body></e:Envelope>");
    try {
        SoapClient("TestDocPort", server.url("/f")).call("GetDoc", {});
        FAIL() << "no fault";
    } catch (const SoapFault& e) {
        // SOAP 1.2 puts the code in Code/Value and the text in Reason/Text, but both come out
        // through the same accessors as a SOAP 1.1 fault. The code keeps its prefix as received.
        // The unknown detail leaves a null value and does not hide the fault.
        EXPECT_EQ(e.faultCode(), "e:Receiver");
        EXPECT_EQ(e.faultString(), "Hata");
        EXPECT_TRUE(e.detail().isNull());
    }
}

// Replies that are not a usable answer: each a clear error of its own kind.
TEST(SoapEngineTest, BadRepliesAreClearErrors)
{
    docPort();
    enum Expect { Transport, Reply };
    // Transport stands for an HTTP status that rules the reply out, Reply for a body that cannot
    // be used. The 503 row carries a correct envelope and is still a transport error, so the
    // status is judged first. An empty body and one holding nothing but a comment have different
    // messages. The last two rows declare entities, one external and one that expands, and are
    // refused for the declaration itself.
    const struct {
        int status;
        QByteArray body;
        Expect expect;
        const char* message;
    } rows[] = {
        {404, "<html>Not Found</html>", Transport, "HTTP 404"},
        {500, "Internal error", Transport, "HTTP 500"},
        {503, SoapReplyEnvelope("<GetDocResponse xmlns=\"urn:test:a\"/>"), Transport, "HTTP 503"},
        {200, "Merhaba", Reply, "not well-formed"},
        {200, "", Reply, "is empty"},
        {200, "<!-- yalniz yorum -->", Reply, "not well-formed"},
        {200, "<html><body/></html>", Reply, "not a SOAP envelope"},
        {200, SoapReplyEnvelope("<OtherResponse xmlns=\"urn:test:a\"/>"), Reply, "instead of its response"},
        {200, SoapReplyEnvelope("<GetDocResponse xmlns=\"urn:test:a\"><GetDocResult><A>1</A>"), Reply, "not well-formed"},
        {200, "<?xml version=\"1.0\"?><!DOCTYPE e [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
              "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
              "<GetDocResponse xmlns=\"urn:test:a\"><GetDocResult><A>&x;</A></GetDocResult></GetDocResponse>"
              "</soap:Body></soap:Envelope>",
         Reply, "document type declaration"},
        {200, "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
              "<l>&b;</l>",
         Reply, "document type declaration"},
    };
    TLocalHttpServer server;
    for (const auto& r : rows) {
        server.setResponse(r.status, r.body);
        try {
            SoapClient("TestDocPort", server.url("/x")).call("GetDoc", {});
            ADD_FAILURE() << "no error for " << r.body.constData();
        } catch (const SoapTransportError& e) {
            // Both handlers compare with the expected kind, so an error with the right text but of
            // the wrong class still fails.
            EXPECT_EQ(r.expect, Transport) << e.what();
            EXPECT_EQ(e.httpStatus(), r.status);
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
        } catch (const SoapReplyError& e) {
            EXPECT_EQ(r.expect, Reply) << e.what();
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
            // "root:" is how a password file usually begins. Finding it here would mean that the
            // external entity had been read and its content had reached the error text.
            EXPECT_EQ(std::string(e.what()).find("root:"), std::string::npos);
        }
    }
}

// A hostile reply can cost the program neither its stack nor its memory: elements nested
// past the depth limit and replies of more nodes than the limit are refused as errors.
TEST(SoapEngineTest, DeepAndHugeRepliesAreRefused)
{
    docPort();
    // The 300000 elements are never closed. The expected message is the one about depth, so
    // parsing must stop at the limit, before the missing end tags are noticed.
    QByteArray deep;
    for (int i = 0; i < 300000; ++i)
        deep += "<a>";
    QByteArray many;
    // The loop includes the limit, giving kSoapMaxNodes + 1 elements, which is one too many even
    // without counting the envelope around them.
    for (int i = 0; i <= kSoapMaxNodes; ++i)
        many += "<a/>";
    const struct {
        QByteArray body;
        const char* message;
    } rows[] = {
        {SoapReplyEnvelope("<GetDocResponse xmlns=\"urn:test:a\">" + deep), "düzeyden derin"},
        {SoapReplyEnvelope("<GetDocResponse xmlns=\"urn:test:a\"><GetDocResult>" + many +
                           "</GetDocResult></GetDocResponse>"),
         "öğeden fazlası"},
    };
    TLocalHttpServer server;
    for (const auto& r : rows) {
        server.setResponse(200, r.body);
        SoapClient client("TestDocPort", server.url("/x"));
        // Raised to 64 MiB so that the size limit does not come first. That limit raises
        // SoapTransportError, which this test does not catch.
        client.options().maxReplyBytes = 64 * 1024 * 1024;
        try {
            client.call("GetDoc", {});
            ADD_FAILURE() << "no error for a reply of " << r.body.size() << " bytes";
        } catch (const SoapReplyError& e) {
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
        }
    }
    // Up to the limit a nested reply still parses.
    QByteArray nested;
    for (int i = 0; i < kSoapMaxDepth; ++i)
        nested += "<a>";
    nested += "x";
    for (int i = 0; i < kSoapMaxDepth; ++i)
        nested += "</a>";
    // Parsed directly and not through a call, because the envelope's own elements would use up
    // some of the permitted levels.
    const SoapNode root = ParseSoapXml(nested);
    const SoapNode* n = &root;
    // The root counts as the first level, so the walk starts at 1 and ends at kSoapMaxDepth,
    // exactly the number of elements opened.
    int depth = 1;
    while (const SoapNode* c = n->child("a")) {
        n = c;
        ++depth;
    }
    EXPECT_EQ(depth, kSoapMaxDepth);
    EXPECT_EQ(n->text(), "x");
}

// A tree far deeper than any parse makes is still freed (and moved) without recursion.
TEST(SoapEngineTest, ADeepTreeIsFreedWithoutRecursion)
{
    // Held by pointer so that the tree can be freed at a chosen point, with reset() below, and not
    // at the end of the scope.
    auto root = std::make_unique<SoapNode>();
    SoapNode* n = root.get();
    for (int i = 0; i < 1000000; ++i) {
        n->children.emplace_back();
        // n stays valid because each node gets a single child: its list is not extended again
        // after the address of that child is taken.
        n = &n->children.back();
        n->name = QStringLiteral("a");
    }
    // Reaching the next line is the whole check. A destructor calling itself for each of the
    // million levels would exhaust the stack here.
    root.reset();
    SUCCEED();
}

TEST(SoapEngineTest, ValuesThatDoNotParseAreReplyErrors)
{
    docPort();
    // The first row fixes the complete message, with element name, received text and expected
    // type. 99999999999 is made of digits but exceeds 2147483647, so the range is checked as well
    // as the form. The last row has its bad value inside an array item, and the message still
    // names Qty.
    const struct {
        const char* element;
        const char* message;
    } rows[] = {
        {"<Count>yedi</Count>", "Count \"yedi\" is not a valid int"},
        {"<Count>99999999999</Count>", "not a valid int"},
        {"<Ok>yes</Ok>", "not a valid boolean"},
        {"<Kind>Üç</Kind>", "not a valid enumeration"},
        {"<Data>!!</Data>", "not a valid base64Binary"},
        {"<Lines><Qty>x</Qty></Lines>", "Qty \"x\""},
    };
    TLocalHttpServer server;
    for (const auto& r : rows) {
        // The row's text is turned into a QByteArray because two plain character pointers cannot
        // be joined with +.
        server.setResponse(200, SoapReplyEnvelope("<EchoResponse xmlns=\"urn:test:a\"><EchoResult>" +
                                                  QByteArray(r.element) + "</EchoResult></EchoResponse>"));
        try {
            SoapClient("TestDocPort", server.url("/v")).call("Echo", {sample()});
            ADD_FAILURE() << "no error for " << r.element;
        } catch (const SoapReplyError& e) {
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
        }
    }
}

TEST(SoapEngineTest, TransportFailures)
{
    docPort();
    // A port nobody listens on.
    quint16 closedPort = 0;
    {
        // The server lives just long enough to be given a port. Once the block ends nothing
        // listens there, and the number is kept for the call below.
        TLocalHttpServer gone;
        closedPort = gone.port();
    }
    try {
        SoapClient("TestDocPort", QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort)).call("GetDoc", {});
        ADD_FAILURE() << "no error for a closed port";
    } catch (const SoapTransportError& e) {
        EXPECT_FALSE(e.timedOut());
        // Zero means that no HTTP reply was received at all. A refused connection must also not be
        // reported as a time-out, since callers can tell the two apart.
        EXPECT_EQ(e.httpStatus(), 0);
        EXPECT_NE(std::string(e.what()).find("adresine ulaşılamadı"), std::string::npos) << e.what();
    }

    // Neither another scheme, nor text without one, nor an empty address may lead to a request.
    // The file address matters most: it must not make the client read a local file.
    for (const char* address : {"ftp://127.0.0.1/x", "file:///etc/passwd", "not an address", ""}) {
        EXPECT_THROW(SoapClient("TestDocPort", address).call("GetDoc", {}), SoapTransportError) << address;
    }

    // A reply larger than the limit is refused.
    TLocalHttpServer big;
    big.setResponse(200, SoapReplyEnvelope("<GetDocResponse xmlns=\"urn:test:a\"><GetDocResult><A>" +
                                           QByteArray(5000, 'a') + "</A></GetDocResult></GetDocResponse>"));
    SoapClient capped("TestDocPort", big.url("/big"));
    // The reply holds 5000 letters besides its markup, well over 1000 bytes. The error is a
    // transport error and not a reply error, although the envelope itself is well-formed.
    capped.options().maxReplyBytes = 1000;
    try {
        capped.call("GetDoc", {});
        ADD_FAILURE() << "no error for a reply over the limit";
    } catch (const SoapTransportError& e) {
        EXPECT_NE(std::string(e.what()).find("1000 bayttan büyük"), std::string::npos) << e.what();
    }
}

TEST(SoapEngineTest, AServiceThatNeverAnswersTimesOut)
{
    docPort();
    TLocalHttpServer server;
    server.setHandler([](const TLocalHttpServer::Request&) {
        // The delay is five times the 300 ms allowed to the client, so the time-out comes first by
        // a wide margin even on a slow machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return TLocalHttpServer::Response{200, "text/xml", SoapReplyEnvelope("<GetDocResponse xmlns=\"urn:test:a\"/>")};
    });
    SoapClient client("TestDocPort", server.url("/slow"));
    client.options().totalTimeoutMs = 300;
    QElapsedTimer clock;
    clock.start();
    try {
        client.call("GetDoc", {});
        ADD_FAILURE() << "no time-out";
    } catch (const SoapTransportError& e) {
        EXPECT_TRUE(e.timedOut()) << e.what();
        EXPECT_NE(std::string(e.what()).find("zamanında yanıt vermedi"), std::string::npos) << e.what();
    }
    // The bound lies below the 1500 ms delay, which shows that the call gave up by itself and did
    // not wait for the reply before reporting the time-out.
    EXPECT_LT(clock.elapsed(), 1400);
}

TEST(SoapEngineTest, CredentialsAreMaskedInErrorTexts)
{
    // The value becomes five asterisks whatever its length, while tags, prefixes and attributes
    // stay. The name may end in the sensitive word, as UserPass does, but PasswordHint is left
    // alone. AuthHeader is masked as a whole, including the user name that is kept when it stands
    // by itself. Escaped markup is covered too, because a fault text often quotes a request in
    // that form.
    const struct {
        const char* in;
        const char* out;
    } rows[] = {
        {"<Password>s3cret</Password>", "<Password>*****</Password>"},
        {"<wsse:Password Type=\"t\">s3cret</wsse:Password>", "<wsse:Password Type=\"t\">*****</wsse:Password>"},
        {"a <UserPass>x</UserPass> b <password>y</password>", "a <UserPass>*****</UserPass> b <password>*****</password>"},
        {"<AuthHeader><UserName>u</UserName><Password>p</Password></AuthHeader>", "<AuthHeader>*****</AuthHeader>"},
        {"&lt;Sifre&gt;1234&lt;/Sifre&gt;", "&lt;Sifre&gt;*****&lt;/Sifre&gt;"},
        {"<PasswordHint>ipucu</PasswordHint>", "<PasswordHint>ipucu</PasswordHint>"},
        {"<UserName>u</UserName>", "<UserName>u</UserName>"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(MaskCredentials(QString::fromUtf8(r.in)).toStdString(), r.out);

    // A fault that echoes the request's credentials.
    docPort();
    TLocalHttpServer server;
    // The secret is placed twice: as escaped markup in the fault text and as a real element in the
    // detail. These reach the caller by different ways, so what(), faultString() and detailXml()
    // are each checked.
    server.setResponse(500, SoapFaultEnvelope("soap:Client", "Bad request &lt;Password&gt;s3cret&lt;/Password&gt;",
                                              "<Echo><password>s3cret</password></Echo>"));
    try {
        SoapClient("TestDocPort", server.url("/m")).call("GetDoc", {});
        ADD_FAILURE() << "no fault";
    } catch (const SoapFault& e) {
        EXPECT_EQ(std::string(e.what()).find("s3cret"), std::string::npos) << e.what();
        EXPECT_EQ(e.faultString().indexOf("s3cret"), -1);
        EXPECT_EQ(e.detailXml().indexOf("s3cret"), -1);
    }
}

} // namespace
