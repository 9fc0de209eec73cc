// The e-invoice integrator's unit: its registrations, its port and the UBL-TR invoice
// model written and read through the SOAP layer.
#include "LocalHttpServer.h"
#include "SoapClient.h"
#include "SoapTestSupport.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace soap;

namespace {

// The unit's name qualifies the type lookups below: classes are found by name within this unit.
const QString kUnit = QStringLiteral("WSDLUyumSoft");
const QString kService = QStringLiteral("http://tempuri.org/");
// These namespaces tell apart types that share one XML name, so the lookups by XML name need them
// as well as the name. The writer also puts them into the expected texts, where a single changed
// character would fail the comparison.
const QString kInvoiceNs = QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:Invoice-2");
const QString kCac = QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2");
const QString kCbc = QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2");
const QString kUdt = QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:UnqualifiedDataTypes-2");
const QString kCore = QStringLiteral("urn:un:unece:uncefact:data:specification:CoreComponentTypeSchemaModule:2");

const SoapUnitInfo& unit()
{
    return SoapRegistry::instance().requireUnit(kUnit);
}

const SoapPortInfo& port()
{
    return SoapRegistry::instance().requirePort(QStringLiteral("IIntegration"));
}

using Members = std::initializer_list<std::pair<const char*, SoapValue>>;

// Creates the object and sets the members in the order given. That order does not decide the order
// on the wire, which follows the type's description. Calls nest, so a whole tree can be written as
// one expression. An unsuitable value makes set throw, and the exception passes through to the
// caller.
SoapObject make(const char* cls, Members members = {})
{
    SoapObject o = SoapObject::create(kUnit, QString::fromUtf8(cls));
    for (const auto& [prop, value] : members)
        o.set(QString::fromUtf8(prop), value);
    return o;
}

// A basic component: its text and its attributes.
SoapObject basic(const char* cls, SoapValue text, Members attributes = {})
{
    // Attributes are members like others, so make can set them; the element's content goes into
    // the member Text. For example, the class ID with text 1234567890 and schemeID VKN becomes an
    // element with that attribute and that content.
    SoapObject o = make(cls, attributes);
    o.set(QStringLiteral("Text"), std::move(text));
    return o;
}

// The object written on its own as an element of its type's namespace (or of ns).
std::string xmlOf(const SoapObject& o, const QString& name = QStringLiteral("e"), QString ns = QString())
{
    // Without an explicit namespace the object's own type decides. Callers pass one when the
    // element has to stand in another namespace than its type's, as for a received invoice whose
    // class derives from InvoiceType.
    if (ns.isEmpty())
        ns = o.type().ns;
    SoapXmlWriter out;
    out.start(ns, name, true);
    // The content is written between start and end, and is told the namespace of the surrounding
    // element, so that both agree on which one is current.
    WriteSoapObjectContent(out, o, ns);
    out.end();
    return out.data().toStdString();
}

// The same without the declaration of that namespace, for tables where it is no matter.
std::string bare(const SoapObject& o)
{
    std::string xml = xmlOf(o);
    // This must match the writer's output to the character, leading space included. If it were not
    // found, replace would get a position past the end and throw std::out_of_range. Only the first
    // occurrence is cut, which is the one on the outer element; declarations of other namespaces
    // stay.
    const std::string declaration = " xmlns=\"" + o.type().ns.toStdString() + "\"";
    return xml.replace(xml.find(declaration), declaration.size(), "");
}

// The body element of the operation's request.
std::string requestBody(const char* op, const std::vector<SoapValue>& args)
{
    const QByteArray xml = BuildSoapRequest(port(), *port().op(QString::fromUtf8(op)), args);
    // 11 is the length of the opening Body tag, so the cut begins right behind it and ends before
    // the closing tag. The result is the operation's element with its own namespace declaration.
    const qsizetype from = xml.indexOf("<soap:Body>") + 11;
    return xml.mid(from, xml.indexOf("</soap:Body>") - from).toStdString();
}

TEST(UyumSoftRegistrationTest, TypesPerNamespace)
{
    // The order of the fields matters, since the rows below fill them by position: classes,
    // arrays, enumerations, aliases.
    struct Tally {
        int classes = 0, arrays = 0, enums = 0, aliases = 0;
        bool operator==(const Tally&) const = default;
    };
    QMap<QString, Tally> found;
    int renamed = 0;
    int total = 0;
    for (const SoapTypeInfo& t : unit().types) {
        // Types without a registration stay out of the tallies and out of the total; UyumInv is
        // looked at separately at the end.
        if (!t.desc->registered)
            continue;
        // Indexing the map creates a zero tally when a namespace is met for the first time, so a
        // namespace that nobody expected shows up in the map as well.
        Tally& n = found[t.ns];
        switch (t.category()) {
        case Category::Class:
            ++n.classes;
            break;
        case Category::Array:
            ++n.arrays;
            break;
        case Category::Enum:
            ++n.enums;
            break;
        case Category::Alias:
            ++n.aliases;
            break;
        default:
            // A type of another category fails the test by name but still counts towards the total
            // below.
            ADD_FAILURE() << t.className.toStdString();
        }
        // Counts types whose XML name is not their class name, such as MeasureType3, which is
        // written as MeasureType.
        renamed += t.xmlName != t.className;
        ++total;
    }
    const struct {
        QString ns;
        Tally expected;
    } rows[] = {
        {kCbc, {1066, 11, 0, 0}},
        {kCac, {90, 42, 0, 0}},
        {kService, {62, 17, 9, 0}},
        {"http://www.w3.org/2000/09/xmldsig#", {12, 5, 0, 6}},
        {kUdt, {19, 0, 0, 0}},
        {"urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2", {9, 2, 0, 0}},
        {kCore, {8, 0, 0, 0}},
        {kInvoiceNs, {1, 0, 0, 0}},
        {"urn:oasis:names:specification:ubl:schema:xsd:SignatureBasicComponents-2", {1, 0, 0, 0}},
        {"http://earsiv.efatura.gov.tr", {0, 0, 1, 0}},
    };
    // Each row takes its namespace out of the map. One that was never met yields a zero tally and
    // so fails on its counts, and whatever stays behind has no row.
    for (const auto& r : rows) {
        const Tally n = found.take(r.ns);
        EXPECT_EQ(n.classes, r.expected.classes) << r.ns.toStdString();
        EXPECT_EQ(n.arrays, r.expected.arrays) << r.ns.toStdString();
        EXPECT_EQ(n.enums, r.expected.enums) << r.ns.toStdString();
        EXPECT_EQ(n.aliases, r.expected.aliases) << r.ns.toStdString();
    }
    // The message is evaluated only when the check fails, that is when the map has a first key to
    // show.
    EXPECT_TRUE(found.isEmpty()) << found.firstKey().toStdString();
    // This is the sum of the rows: 1077 + 132 + 88 + 23 + 19 + 11 + 8 + 1 + 1 + 1 = 1361. A change
    // in a row has to be carried over to this number.
    EXPECT_EQ(total, 1361);
    EXPECT_EQ(renamed, 24);

    // The invoice that keeps its XML is the one class without a registration.
    const SoapTypeInfo* uyumInv = unit().type("UyumInv");
    // An assertion and not an expectation, because the next lines dereference the pointer.
    ASSERT_NE(uyumInv, nullptr);
    EXPECT_FALSE(uyumInv->desc->registered);
    // Type descriptions are compared by address, so the base must be the very entry that the
    // lookup by class name returns.
    EXPECT_EQ(uyumInv->base, unit().type("InvoiceType"));
}

// Members whose XML name, namespace or item name differs from the plain rule, and the
// enumeration values written under another name.
TEST(UyumSoftRegistrationTest, MemberExternalNames)
{
    int names = 0;
    int references = 0;
    for (const SoapTypeInfo& t : unit().types) {
        for (const MemberDesc& m : t.desc->members) {
            // A member counts once, however many of the three overrides it has. Each of them is a
            // pointer that is null where the plain rule applies.
            names += m.xmlName || m.ns || m.itemName;
            references += (m.flags & mfReference) != 0;
        }
        // Enumeration values join the same count when the identifier and the wire text differ.
        for (const EnumValueDesc& v : t.desc->enumValues)
            names += qstrcmp(v.ident, v.xml) != 0;
    }
    EXPECT_EQ(names, 367);
    // The summands come to 292 members that carry the reference flag.
    EXPECT_EQ(references, 237 + 10 + 26 + 17 + 1 + 1);

    // An empty namespace or item name in a row means that the member has none of its own.
    // InvoiceType shows why the namespace is kept per member: Note and InvoiceLine belong to the
    // same class but to different namespaces.
    const struct {
        const char* cls;
        const char* prop;
        const char* xml;
        QString ns;
        const char* item;
    } rows[] = {
        {"PartyNameType", "Name_", "Name", kCbc, ""},
        {"InvoiceType", "InvoiceLine", "InvoiceLine", kCac, ""},
        {"InvoiceType", "Note", "Note", kCbc, ""},
        {"CodeType", "name_", "name", "", ""},
        {"SignatureType2", "Object_", "Object", "", ""},
        {"MailingInformation", "To_", "To", "", ""},
        {"InvoiceInfo", "Notification", "Notification", "", "Mailing"},
        {"DocumentResponseInfo", "LineResponses", "LineResponses", "", "LineResponseInfo"},
        {"PGPDataType", "PGPKeyID", "PGPKeyID", "", "SPKISexp"},
        {"ReferenceType2", "Transforms", "Transforms", "", "Transform"},
    };
    for (const auto& r : rows) {
        const SoapTypeInfo* t = unit().type(r.cls);
        ASSERT_NE(t, nullptr) << r.cls;
        // The index is negative for an unknown property, so it has to be checked before it is used
        // on the member list.
        const int i = t->memberIndex(r.prop);
        ASSERT_GE(i, 0) << r.cls << "." << r.prop;
        EXPECT_EQ(t->members[i].xmlName, r.xml) << r.cls << "." << r.prop;
        EXPECT_EQ(t->members[i].ns, r.ns) << r.cls << "." << r.prop;
        // A null item name is turned into an empty string first, because EXPECT_STREQ treats null
        // and empty as different.
        EXPECT_STREQ(t->members[i].desc->itemName ? t->members[i].desc->itemName : "", r.item) << r.cls << "." << r.prop;
    }
}

TEST(UyumSoftRegistrationTest, OneXmlNameInThreeNamespacesNamesThreeTypes)
{
    for (const char* xml : {"MeasureType", "AmountType", "QuantityType", "TextType"}) {
        // The same XML name is looked up in three namespaces and must give three types. Their
        // class names differ only in the suffix: none for the core type, 2 for the unqualified one
        // and 3 for the basic component.
        const SoapTypeInfo* core = unit().typeByXml(kCore, xml);
        const SoapTypeInfo* udt = unit().typeByXml(kUdt, xml);
        const SoapTypeInfo* cbc = unit().typeByXml(kCbc, xml);
        ASSERT_TRUE(core && udt && cbc) << xml;
        EXPECT_EQ(core->className, QString::fromUtf8(xml));
        EXPECT_EQ(udt->className, QString::fromUtf8(xml) + "2");
        EXPECT_EQ(cbc->className, QString::fromUtf8(xml) + "3");
        // The three form a chain of bases. For the first name, MeasureType3 derives from
        // MeasureType2, and that one from MeasureType.
        EXPECT_EQ(cbc->base, udt);
        EXPECT_EQ(udt->base, core);
    }
    // Each measure written as itself: under its type's XML name, in its own namespace.
    for (const auto& [cls, ns] : {std::pair{"MeasureType3", kCbc}, {"MeasureType2", kUdt}, {"MeasureType", kCore}}) {
        // The element name is taken from the type, so the three texts differ only in their
        // namespace. The attribute unitCode can be set on each of them.
        const SoapObject measure = basic(cls, "1.5", {{"unitCode", "KGM"}});
        EXPECT_EQ(xmlOf(measure, measure.type().xmlName),
                  "<MeasureType xmlns=\"" + ns.toStdString() + "\" unitCode=\"KGM\">1.5</MeasureType>");
    }
    // The signature element of the aggregates and the XML-Signature one stay apart.
    EXPECT_EQ(unit().typeByXml(kCac, "Signature")->className, "Signature2");
    // Here the class without a suffix is the XML-Signature one, while the aggregate's element maps
    // to Signature2. A lookup by XML name alone could not choose between them.
    EXPECT_EQ(unit().typeByXml("http://www.w3.org/2000/09/xmldsig#", "Signature")->className, "Signature");
}

TEST(UyumSoftPortTest, OperationsAndTheirParameters)
{
    const SoapPortInfo& p = port();
    ASSERT_EQ(p.ops.size(), 37u);
    EXPECT_EQ(p.ns, kService);
    // This port's actions have the contract name IIntegration between the namespace and the
    // operation, which the namespace and operation name alone would not give.
    EXPECT_EQ(p.soapAction(*p.op("GetInboxInvoicePdf")), "http://tempuri.org/IIntegration/GetInboxInvoicePdf");
    EXPECT_EQ(p.op("SendInvoice")->returnName, "SendInvoiceResult");
    // Every operation returns an optional object. Its type is Response itself or has Response as
    // its direct base, so callers can read the success flag and the message the same way after
    // each call.
    for (const SoapOpInfo& op : p.ops) {
        EXPECT_EQ(op.returnFlags, unsigned(mfOptional)) << op.name.toStdString();
        // This stops the test before the base of a missing result type would be read.
        ASSERT_NE(op.resultType, nullptr) << op.name.toStdString();
        EXPECT_TRUE(op.resultType == unit().type("Response") || op.resultType->base == unit().type("Response"))
            << op.name.toStdString();
    }

    // The bodies are compared whole. They cover escaped text, lists of strings and of objects,
    // flags, and enumeration values. The unset invoice in ValidateInvoice still produces its
    // element, with a prefix of its own because the parameter lives in the invoice namespace. In
    // the queries the page members are attributes, and a page number or size that was not set goes
    // out as 0.
    const struct {
        const char* op;
        std::vector<SoapValue> args;
        const char* body;
    } rows[] = {
        {"SetXsltView", {"EmailBody", "<xsl/>"},
         "<SetXsltView xmlns=\"http://tempuri.org/\"><type>EmailBody</type><fileContent>&lt;xsl/&gt;</fileContent>"
         "</SetXsltView>"},
        {"SendDraft", {SoapArray{"A-1", "A-2", "A-3"}},
         "<SendDraft xmlns=\"http://tempuri.org/\"><invoiceIds><string>A-1</string><string>A-2</string>"
         "<string>A-3</string></invoiceIds></SendDraft>"},
        {"ChangeInvoiceArchiveStatus", {SoapArray{"A-1"}, true, false},
         "<ChangeInvoiceArchiveStatus xmlns=\"http://tempuri.org/\"><invoiceIds><string>A-1</string></invoiceIds>"
         "<isInbox>true</isInbox><isArchived>false</isArchived></ChangeInvoiceArchiveStatus>"},
        {"ValidateInvoice", {make("InvoiceType")},
         "<ValidateInvoice xmlns=\"http://tempuri.org/\"><ns1:invoice "
         "xmlns:ns1=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\"/></ValidateInvoice>"},
        {"SendDocumentResponse",
         {SoapArray{make("DocumentResponseInfo", {{"InvoiceId", "F-1"}, {"ResponseStatus", "Declined"}})}},
         "<SendDocumentResponse xmlns=\"http://tempuri.org/\"><responses><DocumentResponseInfo><InvoiceId>F-1</InvoiceId>"
         "<ResponseStatus>Declined</ResponseStatus></DocumentResponseInfo></responses></SendDocumentResponse>"},
        // Filters that were never set go out as nil, an unset status among them: a query
        // without a status must not ask for the first one.
        {"GetOutboxInvoiceList", {make("OutboxInvoiceListQueryModel", {{"PageIndex", 2}, {"CreateStartDate", "2020-08-01T00:00:00"}})},
         "<GetOutboxInvoiceList xmlns=\"http://tempuri.org/\"><query PageIndex=\"2\" PageSize=\"0\">"
         "<ExecutionStartDate xsi:nil=\"true\"/><ExecutionEndDate xsi:nil=\"true\"/>"
         "<CreateStartDate>2020-08-01T00:00:00</CreateStartDate><CreateEndDate xsi:nil=\"true\"/>"
         "<Status xsi:nil=\"true\"/><Scenario xsi:nil=\"true\"/></query></GetOutboxInvoiceList>"},
        {"GetEInvoiceUsers", {make("PagedQueryContext", {{"PageSize", 50}})},
         "<GetEInvoiceUsers xmlns=\"http://tempuri.org/\"><pagination PageIndex=\"0\" PageSize=\"50\"/>"
         "</GetEInvoiceUsers>"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(requestBody(r.op, r.args), r.body) << r.op;
}

TEST(UyumSoftPortTest, ACallPostsTheActionAndReadsTheResult)
{
    TLocalHttpServer server;
    // The result consists of attributes only, so this also covers reading members that are not
    // elements.
    server.setResponse(200, SoapReplyEnvelope("<IsEInvoiceUserResponse xmlns=\"http://tempuri.org/\">"
                                              "<IsEInvoiceUserResult IsSucceded=\"true\" Message=\"Kayıtlı\" Value=\"true\"/>"
                                              "</IsEInvoiceUserResponse>"));
    const SoapValue result = SoapClient(port(), server.url("/Services/Integration")).call("IsEInvoiceUser",
                                                                                          {"1234567890", "urn:mail:pk"});
    // The pointer is null when the value holds no object, and the lines below dereference it.
    ASSERT_NE(result.object(), nullptr);
    // The reply does not name a type, so the class has to come from the operation's registered
    // result type.
    EXPECT_EQ(result.object()->type().className, "FlagResponse");
    EXPECT_TRUE(result.object()->toBool("IsSucceded"));
    // The attribute is Message on the wire, but the property is Message_.
    EXPECT_EQ(result.object()->text("Message_"), "Kayıtlı");
    EXPECT_TRUE(result.object()->toBool("Value"));
    // The request is copied out of the server's list, so the checks work on a value of their own.
    const TLocalHttpServer::Request req = server.requests().first();
    EXPECT_EQ(req.header("SOAPAction"), "\"http://tempuri.org/IIntegration/IsEInvoiceUser\"");
    // Only the operation's element is searched for, since the recorded body also holds the
    // envelope around it.
    EXPECT_TRUE(req.body.contains("<IsEInvoiceUser xmlns=\"http://tempuri.org/\"><vknTckn>1234567890</vknTckn>"
                                  "<alias>urn:mail:pk</alias></IsEInvoiceUser>"))
        << req.body.constData();
}

// Values of the integrator's own types that a new object or an unset member gives.
TEST(UyumSoftTypesTest, DefaultsAndRenamedValues)
{
    // Enumerations and flags are written even when they were not set: Automated, Paper, 301 and
    // false are the values of a new object. Unset text is left out, whereas text set to the empty
    // string is written, as the two rows for Message show. Withholding codes are given as they
    // appear on the wire, 650 for instance.
    const struct {
        SoapObject object;
        std::string xml;
    } rows[] = {
        {make("InvoiceInfo"), "<e><Scenario>Automated</Scenario></e>"},
        {make("InvoiceInfo", {{"Scenario", "eArchive"}, {"LocalDocumentId", "K-7"}}),
         "<e LocalDocumentId=\"K-7\"><Scenario>eArchive</Scenario></e>"},
        {make("EArchiveInvoiceInformation"), "<e DeliveryType=\"Paper\"/>"},
        {make("Response"), "<e IsSucceded=\"false\"/>"},
        {make("Response", {{"Message_", ""}}), "<e IsSucceded=\"false\" Message=\"\"/>"},
        {make("EArchiveWithHoldingInformation", {{"Code", "650"}, {"Rate", "90"}, {"Total", "9.00"}}),
         "<e><Code>650</Code><Rate>90</Rate><Total>9.00</Total></e>"},
        {make("EArchiveWithHoldingInformation"), "<e><Code>301</Code></e>"},
        {make("MailingInformation", {{"To_", "a@b.c"}}), "<e EnableNotification=\"false\" To=\"a@b.c\"/>"},
    };
    // The outer element's namespace declaration is removed by bare, so the rows can show just the
    // content.
    for (const auto& r : rows)
        EXPECT_EQ(bare(r.object), r.xml);
    // The identifiers of the withholding codes are not values on the wire.
    EXPECT_THROW(make("EArchiveWithHoldingInformation", {{"Code", "_650"}}), std::invalid_argument);
    // 307 looks like a code but is not one of the enumeration's values, so it is rejected when it
    // is set and not later when the request is written.
    EXPECT_THROW(make("EArchiveWithHoldingInformation", {{"Code", "307"}}), std::invalid_argument);
}

TEST(UyumSoftTypesTest, BasicComponentsWriteTheirTextAndTheAttributesThatWereSet)
{
    // Empty and unset text differ: the ID with empty text has an opening and a closing tag, while
    // the amount without text becomes a self-closing element that keeps its attribute. A flag is
    // the exception, as an unset CopyIndicator writes false. Bytes go out as base64, so the four
    // bytes of %PDF become JVBERg==.
    const struct {
        SoapObject object;
        std::string xml;
    } rows[] = {
        {basic("ID", "F2020"), "<e>F2020</e>"},
        {basic("ID", "1234567890", {{"schemeID", "VKN"}}), "<e schemeID=\"VKN\">1234567890</e>"},
        {basic("ID", "", {{"schemeID", ""}}), "<e schemeID=\"\"></e>"},
        {basic("InvoiceTypeCode", "SATIS", {{"name_", "Satış"}}), "<e name=\"Satış\">SATIS</e>"},
        {basic("CopyIndicator", true), "<e>true</e>"},
        {basic("CopyIndicator", false), "<e>false</e>"},
        {make("CopyIndicator"), "<e>false</e>"},
        {basic("PayableAmount", "1180.00", {{"currencyID", "TRY"}}),
         "<e currencyID=\"TRY\">1180.00</e>"},
        {make("PayableAmount", {{"currencyID", "TRY"}}), "<e currencyID=\"TRY\"/>"},
        {basic("IssueTime", "14:05:09"), "<e>14:05:09</e>"},
        {basic("EmbeddedDocumentBinaryObject", QByteArray("%PDF"), {{"mimeCode", "application/pdf"}}),
         "<e mimeCode=\"application/pdf\">JVBERg==</e>"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(bare(r.object), r.xml);
}

TEST(UyumSoftInvoiceTest, ANewInvoiceIsAnEmptyElement)
{
    // Unlike the integrator's own types, a new invoice has no member that is written by default.
    // Even CopyIndicator is missing, because it is an object here and was never created.
    EXPECT_EQ(xmlOf(make("InvoiceType"), "Invoice"), "<Invoice xmlns=\"" + kInvoiceNs.toStdString() + "\"/>");
}

TEST(UyumSoftInvoiceTest, AnExtensionHoldsOneXmlSignature)
{
    // KeyInfo takes ready-made XML as text, and it goes out as markup and not escaped. The text
    // uses the ds prefix without declaring it, so it depends on the declaration that the writer
    // puts on the Signature element.
    SoapObject signature = make("Signature", {{"Id", "Sig-1"}, {"KeyInfo", "<ds:X509Data><ds:X509Certificate>TUlJ"
                                                                           "</ds:X509Certificate></ds:X509Data>"}});
    // SignatureValue is set after KeyInfo but is written before it, so the order comes from the
    // type and not from the calls. The bytes of imza become aW16YQ== in base64.
    signature.set("SignatureValue", basic("SignatureValueType", QByteArray("imza")));
    SoapObject extension = make("UBLExtensionType", {{"ExtensionContent", make("ExtensionContentType", {{"Signature", signature}})}});
    // The extension goes in as a list of one. The list has an element of its own, and the item
    // inside it is named after its type, UBLExtensionType.
    const SoapObject invoice = make("InvoiceType", {{"UBLExtensions", SoapArray{extension}}});
    // Each prefix is declared where its namespace first appears, and the elements nested inside
    // use it without repeating the declaration. Id is written as an attribute.
    EXPECT_EQ(xmlOf(invoice, "Invoice"),
              "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\">"
              "<ext:UBLExtensions xmlns:ext=\"urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2\">"
              "<ext:UBLExtensionType><ext:ExtensionContent>"
              "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"Sig-1\">"
              "<ds:SignatureValue>aW16YQ==</ds:SignatureValue>"
              "<ds:KeyInfo><ds:X509Data><ds:X509Certificate>TUlJ</ds:X509Certificate></ds:X509Data></ds:KeyInfo>"
              "</ds:Signature></ext:ExtensionContent></ext:UBLExtensionType></ext:UBLExtensions></Invoice>");
}

// An invoice with parties, tax totals and three lines, some optional members set and
// others left unset.
SoapObject sampleInvoice()
{
    // Two shorthands for what the invoice repeats most: an amount in TRY, and a name, whose class
    // is called Name_ just like the property that holds it.
    const auto amount = [](const char* cls, const char* value) { return basic(cls, value, {{"currencyID", "TRY"}}); };
    const auto name = [](const char* text) { return basic("Name_", text); };
    // PartyIdentification is a list, while PartyName and PostalAddress are single objects. On the
    // wire this list has no element around it; its item stands directly in the party.
    SoapObject supplier = make(
        "AccountingSupplierParty",
        {{"Party", make("PartyType",
                        {{"PartyIdentification",
                          SoapArray{make("PartyIdentificationType", {{"ID", basic("ID", "1234567890", {{"schemeID", "VKN"}})}})}},
                         {"PartyName", make("PartyNameType", {{"Name_", name("Lokanta A.Ş.")}})},
                         {"PostalAddress", make("AddressType", {{"CityName", basic("CityName", "İstanbul")},
                                                                {"Country", make("CountryType", {{"Name_", name("Türkiye")}})}})}})}});
    // The customer has nothing but an identification. Name and address stay unset and must leave
    // no trace in the expected text.
    SoapObject customer = make(
        "AccountingCustomerParty",
        {{"Party", make("PartyType", {{"PartyIdentification",
                                       SoapArray{make("PartyIdentificationType",
                                                      {{"ID", basic("ID", "11111111111", {{"schemeID", "TCKN"}})}})}}})}});
    // The figures are texts and nothing is calculated from them, so they have to agree by hand: 18
    // percent of 100.00 is 18.00. TaxAmount occurs twice, once for the total and once for its
    // single subtotal.
    SoapObject taxTotal = make(
        "TaxTotal",
        {{"TaxAmount", amount("TaxAmount", "18.00")},
         {"TaxSubtotal", SoapArray{make("TaxSubtotalType",
                                        {{"TaxableAmount", amount("TaxableAmount", "100.00")},
                                         {"TaxAmount", amount("TaxAmount", "18.00")},
                                         {"Percent", basic("Percent", "18")},
                                         {"TaxCategory", make("TaxCategoryType",
                                                              {{"TaxScheme", make("TaxSchemeType",
                                                                                  {{"Name_", name("KDV")},
                                                                                   {"TaxTypeCode", basic("TaxTypeCode", "0015")}})}})}})}}});
    SoapArray lines;
    for (int i = 1; i <= 3; ++i) {
        lines.push_back(make("InvoiceLine",
                             {{"ID", basic("ID", QString::number(i))},
                              {"InvoicedQuantity", basic("InvoicedQuantity", "2", {{"unitCode", "C62"}})},
                              {"LineExtensionAmount", amount("LineExtensionAmount", i == 1 ? "40.00" : "30.00")},
                              {"Item", make("ItemType", {{"Name_", name(i == 1 ? "Mercimek çorbası" : "Ayran")}})},
                              {"Price", make("PriceType", {{"PriceAmount", amount("PriceAmount", i == 1 ? "20.00" : "15.00")}})}}));
    }
    // The two notes are a list whose items are written as repeated Note elements, and the same
    // holds for the lines and the tax totals. A change to a value here needs the same change in
    // the expected text below.
    return make("InvoiceType",
                {{"UBLVersionID", basic("UBLVersionID", "2.1")},
                 {"ProfileID", basic("ProfileID", "TEMELFATURA")},
                 {"ID", basic("ID", "ABC2020000000001")},
                 {"CopyIndicator", basic("CopyIndicator", false)},
                 {"IssueDate", basic("IssueDate", "2020-08-07")},
                 {"InvoiceTypeCode", basic("InvoiceTypeCode", "SATIS")},
                 {"Note", SoapArray{basic("Note", "Masa 12"), basic("Note", "Yalnız yüz on sekiz TL")}},
                 {"DocumentCurrencyCode", basic("DocumentCurrencyCode", "TRY")},
                 {"LineCountNumeric", basic("LineCountNumeric", "3")},
                 {"AccountingSupplierParty", supplier},
                 {"AccountingCustomerParty", customer},
                 {"TaxTotal", SoapArray{taxTotal}},
                 {"LegalMonetaryTotal", make("LegalMonetaryTotal", {{"LineExtensionAmount", amount("LineExtensionAmount", "100.00")},
                                                                    {"PayableAmount", amount("PayableAmount", "118.00")}})},
                 {"InvoiceLine", lines}});
}

// The invoice as ValidateInvoice sends it; "{cbc}" and "{cac}" stand for the declarations
// of those prefixes, which the writer repeats on every element that needs them.
const char* const kSampleInvoiceXml =
    "<ns1:invoice xmlns:ns1=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\">"
    "<cbc:UBLVersionID{cbc}>2.1</cbc:UBLVersionID>"
    "<cbc:ProfileID{cbc}>TEMELFATURA</cbc:ProfileID>"
    "<cbc:ID{cbc}>ABC2020000000001</cbc:ID>"
    "<cbc:CopyIndicator{cbc}>false</cbc:CopyIndicator>"
    "<cbc:IssueDate{cbc}>2020-08-07</cbc:IssueDate>"
    "<cbc:InvoiceTypeCode{cbc}>SATIS</cbc:InvoiceTypeCode>"
    "<cbc:Note{cbc}>Masa 12</cbc:Note>"
    "<cbc:Note{cbc}>Yalnız yüz on sekiz TL</cbc:Note>"
    "<cbc:DocumentCurrencyCode{cbc}>TRY</cbc:DocumentCurrencyCode>"
    "<cbc:LineCountNumeric{cbc}>3</cbc:LineCountNumeric>"
    "<cac:AccountingSupplierParty{cac}><cac:Party>"
    "<cac:PartyIdentification><cbc:ID{cbc} schemeID=\"VKN\">1234567890</cbc:ID></cac:PartyIdentification>"
    "<cac:PartyName><cbc:Name{cbc}>Lokanta A.Ş.</cbc:Name></cac:PartyName>"
    "<cac:PostalAddress><cbc:CityName{cbc}>İstanbul</cbc:CityName>"
    "<cac:Country><cbc:Name{cbc}>Türkiye</cbc:Name></cac:Country></cac:PostalAddress>"
    "</cac:Party></cac:AccountingSupplierParty>"
    "<cac:AccountingCustomerParty{cac}><cac:Party>"
    "<cac:PartyIdentification><cbc:ID{cbc} schemeID=\"TCKN\">11111111111</cbc:ID></cac:PartyIdentification>"
    "</cac:Party></cac:AccountingCustomerParty>"
    "<cac:TaxTotal{cac}><cbc:TaxAmount{cbc} currencyID=\"TRY\">18.00</cbc:TaxAmount>"
    "<cac:TaxSubtotal><cbc:TaxableAmount{cbc} currencyID=\"TRY\">100.00</cbc:TaxableAmount>"
    "<cbc:TaxAmount{cbc} currencyID=\"TRY\">18.00</cbc:TaxAmount><cbc:Percent{cbc}>18</cbc:Percent>"
    "<cac:TaxCategory><cac:TaxScheme><cbc:Name{cbc}>KDV</cbc:Name><cbc:TaxTypeCode{cbc}>0015</cbc:TaxTypeCode>"
    "</cac:TaxScheme></cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>"
    "<cac:LegalMonetaryTotal{cac}><cbc:LineExtensionAmount{cbc} currencyID=\"TRY\">100.00</cbc:LineExtensionAmount>"
    "<cbc:PayableAmount{cbc} currencyID=\"TRY\">118.00</cbc:PayableAmount></cac:LegalMonetaryTotal>"
    "<cac:InvoiceLine{cac}><cbc:ID{cbc}>1</cbc:ID><cbc:InvoicedQuantity{cbc} unitCode=\"C62\">2</cbc:InvoicedQuantity>"
    "<cbc:LineExtensionAmount{cbc} currencyID=\"TRY\">40.00</cbc:LineExtensionAmount>"
    "<cac:Item><cbc:Name{cbc}>Mercimek çorbası</cbc:Name></cac:Item>"
    "<cac:Price><cbc:PriceAmount{cbc} currencyID=\"TRY\">20.00</cbc:PriceAmount></cac:Price></cac:InvoiceLine>"
    "<cac:InvoiceLine{cac}><cbc:ID{cbc}>2</cbc:ID><cbc:InvoicedQuantity{cbc} unitCode=\"C62\">2</cbc:InvoicedQuantity>"
    "<cbc:LineExtensionAmount{cbc} currencyID=\"TRY\">30.00</cbc:LineExtensionAmount>"
    "<cac:Item><cbc:Name{cbc}>Ayran</cbc:Name></cac:Item>"
    "<cac:Price><cbc:PriceAmount{cbc} currencyID=\"TRY\">15.00</cbc:PriceAmount></cac:Price></cac:InvoiceLine>"
    "<cac:InvoiceLine{cac}><cbc:ID{cbc}>3</cbc:ID><cbc:InvoicedQuantity{cbc} unitCode=\"C62\">2</cbc:InvoicedQuantity>"
    "<cbc:LineExtensionAmount{cbc} currencyID=\"TRY\">30.00</cbc:LineExtensionAmount>"
    "<cac:Item><cbc:Name{cbc}>Ayran</cbc:Name></cac:Item>"
    "<cac:Price><cbc:PriceAmount{cbc} currencyID=\"TRY\">15.00</cbc:PriceAmount></cac:Price></cac:InvoiceLine>"
    "</ns1:invoice>";

// Turns the readable template into the text that the writer really produces.
std::string expandPrefixes(const char* xml)
{
    // The replacements begin with a space because the markers sit directly behind the element
    // name: an ID marked with {cbc} becomes the name, a space and the declaration. The text passes
    // through QString as UTF-8 in both directions, so the Turkish letters are kept.
    return QString::fromUtf8(xml)
        .replace("{cbc}", " xmlns:cbc=\"" + kCbc + "\"")
        .replace("{cac}", " xmlns:cac=\"" + kCac + "\"")
        .toStdString();
}

TEST(UyumSoftInvoiceTest, AnInvoiceIsWrittenInSchemaOrderAndReadBackTheSame)
{
    // The first half compares the written body as a whole, which fixes the order of the elements,
    // the prefixes and the places where they are declared.
    const std::string body = requestBody("ValidateInvoice", {sampleInvoice()});
    EXPECT_EQ(body, "<ValidateInvoice xmlns=\"http://tempuri.org/\">" + expandPrefixes(kSampleInvoiceXml) +
                        "</ValidateInvoice>");

    const QByteArray request = BuildSoapRequest(port(), *port().op("ValidateInvoice"), {sampleInvoice()});
    // The parsed tree owns the nodes, so env has to outlive the pointer taken from it on the next
    // line.
    const SoapNode env = ParseSoapXml(request);
    // Children are found by their local name, so the element is asked for as invoice although it
    // is written with the prefix ns1.
    const SoapNode* node = env.child("Body")->child("ValidateInvoice")->child("invoice");
    ASSERT_NE(node, nullptr);
    // The element does not say what type it is, so the caller has to supply the kind and the type.
    const SoapValue back = ReadSoapValue(*node, Kind::Class, unit().type("InvoiceType"));
    EXPECT_EQ(back.object()->array("InvoiceLine").size(), 3u);
    // CustomizationID was never set, so it is not in the request. Reading must leave it
    // unspecified and not create an empty object, or the second writing would contain an element
    // that the first did not have.
    EXPECT_FALSE(back.object()->isSpecified("CustomizationID"));
    // Writing the invoice that was read must give the same bytes as the first request. This
    // catches losses that the single checks above would miss, such as a dropped attribute or a
    // changed number format.
    EXPECT_EQ(BuildSoapRequest(port(), *port().op("ValidateInvoice"), {back}), request);
}

// An invoice as the service returns it: the prefixes declared once, on the response.
const QByteArray kInboxInvoiceReply = SoapReplyEnvelope(
    "<GetInboxInvoiceResponse xmlns=\"http://tempuri.org/\" "
    "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\" "
    "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\">"
    "<GetInboxInvoiceResult IsSucceded=\"true\"><Value LocalDocumentId=\"L-1\">"
    "<Invoice><cbc:ID>GIB2020000000007</cbc:ID><cbc:IssueDate>2020-08-07</cbc:IssueDate>"
    "<cbc:Note>Not &amp; açıklama</cbc:Note>"
    "<cac:AccountingSupplierParty><cac:Party><cac:PartyName><cbc:Name>Toptancı</cbc:Name></cac:PartyName>"
    "</cac:Party></cac:AccountingSupplierParty>"
    "<cac:InvoiceLine><cbc:ID>1</cbc:ID><cbc:InvoicedQuantity unitCode=\"KGM\">1.5</cbc:InvoicedQuantity></cac:InvoiceLine>"
    "<cac:InvoiceLine><cbc:ID>2</cbc:ID></cac:InvoiceLine></Invoice>"
    "<Scenario>eInvoice</Scenario></Value></GetInboxInvoiceResult></GetInboxInvoiceResponse>");

TEST(UyumSoftInvoiceTest, AReceivedInvoiceKeepsItsXmlBesideItsMembers)
{
    TLocalHttpServer server;
    server.setResponse(200, kInboxInvoiceReply);
    // The server answers with the prepared reply whatever is asked, so the invoice number in the
    // argument has no influence on the result.
    const SoapValue result = SoapClient(port(), server.url("/Services/Integration")).call("GetInboxInvoice", {"F-7"});
    ASSERT_NE(result.object(), nullptr);
    // The invoice sits two levels down: the result holds Value, and Value holds the invoice beside
    // its local number and scenario.
    const SoapObject* info = result.object()->object("Value");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->text("LocalDocumentId"), "L-1");
    EXPECT_EQ(info->text("Scenario"), "eInvoice");
    const SoapObject* invoice = info->object("Invoice");
    ASSERT_NE(invoice, nullptr);
    // The declared class of this member is the one that derives from InvoiceType and adds
    // OzgunXML, the text of the received element.
    EXPECT_EQ(invoice->type().className, "UyumInv");

    // The members are those of the same element read as a plain invoice.
    const SoapNode reply = ParseSoapXml(kInboxInvoiceReply);
    // Walks to the same element in a separately parsed copy of the reply. The pointer refers to
    // nodes owned by reply, which stays alive to the end of the test.
    const SoapNode* element = reply.child("Body")->child("GetInboxInvoiceResponse")->child("GetInboxInvoiceResult")
                                  ->child("Value")->child("Invoice");
    // The same element read as the base type serves as the yardstick; it has no member for the
    // kept text.
    const SoapValue plain = ReadSoapValue(*element, Kind::Class, unit().type("InvoiceType"));
    // Works on a copy, because the original must keep its XML text for the checks further down.
    SoapObject members = *invoice;
    // A null string takes the member back to unset, so that only the members shared with the plain
    // invoice are written.
    members.set("OzgunXML", QString());
    // The namespace is passed explicitly for the derived class, so both sides get the same outer
    // element. The plain invoice gets it from its own type.
    EXPECT_EQ(xmlOf(members, "Invoice", kInvoiceNs), xmlOf(*plain.object(), "Invoice"));
    EXPECT_EQ(invoice->object("ID")->text("Text"), "GIB2020000000007");
    // The assertion guards the indexed access on the next line.
    ASSERT_EQ(invoice->array("InvoiceLine").size(), 2u);
    EXPECT_EQ(invoice->array("InvoiceLine")[0].object()->object("InvoicedQuantity")->text("unitCode"), "KGM");

    // The XML text is the invoice element itself, with the declarations that it needs.
    const QString kept = invoice->text("OzgunXML");
    // In the reply the Invoice element has no declaration of its own and inherits the default
    // namespace from the response element. The kept text has to state it, or it could not be
    // understood on its own.
    EXPECT_TRUE(kept.startsWith("<Invoice xmlns=\"http://tempuri.org/\">")) << kept.toStdString();
    EXPECT_TRUE(kept.endsWith("</Invoice>")) << kept.toStdString();
    // The cbc prefix was declared on the response too, and is now declared on the element that
    // uses it. The ampersand stays escaped, since this is XML text and not the content of the
    // note.
    EXPECT_TRUE(kept.contains("<cbc:Note xmlns:cbc=\"" + kCbc + "\">Not &amp; açıklama</cbc:Note>")) << kept.toStdString();
    const SoapNode again = ParseSoapXml(kept.toUtf8());
    // The element carries the service's namespace and not the invoice one, just as it did in the
    // reply.
    EXPECT_EQ(again.ns, kService);
    // Reading the kept text again gives the same invoice as the original element, so nothing was
    // lost when it was cut out. The value that is read is a temporary; it lives until the whole
    // expression has been evaluated, so the pointer into it is valid during the comparison.
    EXPECT_EQ(xmlOf(*ReadSoapValue(again, Kind::Class, unit().type("InvoiceType")).object(), "Invoice"),
              xmlOf(*plain.object(), "Invoice"));
    // Written back as a string member: the kept text, escaped, after the invoice's members.
    const std::string sent = xmlOf(*invoice, "Invoice", kInvoiceNs);
    // The output is parsed again so that the comparison below sees the unescaped text and does not
    // depend on how the writer escapes it.
    const SoapNode sentNode = ParseSoapXml(QByteArray::fromStdString(sent));
    // Calling back on an empty list would be undefined, so the test stops here if nothing was
    // written.
    ASSERT_FALSE(sentNode.elements().empty());
    EXPECT_EQ(sentNode.elements().back()->name, "OzgunXML") << sent;
    // Escaping on writing and unescaping on parsing must cancel out, including the ampersand that
    // was already escaped in the kept text.
    EXPECT_EQ(sentNode.elements().back()->text(), kept);
    // An invoice whose XML was never set sends none.
    EXPECT_EQ(xmlOf(members, "Invoice", kInvoiceNs).find("OzgunXML"), std::string::npos);

    // An envelope without an invoice holds none.
    server.setResponse(200, SoapReplyEnvelope("<GetInboxInvoiceResponse xmlns=\"http://tempuri.org/\">"
                                              "<GetInboxInvoiceResult IsSucceded=\"false\" Message=\"Bulunamadı\">"
                                              "<Value><Scenario>eArchive</Scenario></Value>"
                                              "</GetInboxInvoiceResult></GetInboxInvoiceResponse>"));
    // This call gets the reply that has just been set, which has a Value but no Invoice in it.
    const SoapValue missing = SoapClient(port(), server.url("/Services/Integration")).call("GetInboxInvoice", {"F-8"});
    // The service reports its refusal inside a normal reply with status 200, so call returns a
    // result and does not throw. Callers have to look at this flag.
    EXPECT_FALSE(missing.object()->toBool("IsSucceded"));
    EXPECT_EQ(missing.object()->text("Message_"), "Bulunamadı");
    // The Value object exists because its Scenario was sent, but the invoice in it is a null
    // pointer and not an empty object. Code that reads invoices has to test for that before using
    // it.
    EXPECT_EQ(missing.object()->object("Value")->object("Invoice"), nullptr);
    EXPECT_FALSE(missing.object()->object("Value")->isSpecified("Invoice"));
}

} // namespace
