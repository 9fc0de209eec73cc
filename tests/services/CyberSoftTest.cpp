// The CyberSoft integrator's units: the WS-Security header that writes its own element.
#include "EntCyberSoft.h"
#include "SoapErrors.h"
#include "SoapXml.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace soap;

namespace {

const QString kWsse = QStringLiteral("http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd");
const QString kWsu = QStringLiteral("http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd");
const QString kPasswordText =
    QStringLiteral("http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordText");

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
    const SoapPortInfo& port = SoapRegistry::instance().requirePort("zenkoraSoap");
    return QString::fromUtf8(BuildSoapRequest(port, *port.op("indirim"), {"1"}, {&header}));
}

QString tokenId(const QString& xml)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("wsu:Id=\"([^\"]*)\"")).match(xml);
    return m.captured(1);
}

TEST(CyberSoftTest, TheSecurityHeaderWritesAUsernameToken)
{
    SoapObject header = securityHeader("kullanici", "s3cret");
    const QString xml = requestWith(header);
    const QString id = tokenId(xml);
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
    const SoapNode* token = env.child("Header")->child("Security")->child("UsernameToken");
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(token->ns, kWsse);
    EXPECT_NE(token->attribute(kWsu, "Id"), nullptr);
}

TEST(CyberSoftTest, EachSerializationHasAFreshTokenId)
{
    SoapObject header = securityHeader("u", "p");
    const QRegularExpression shape(
        QStringLiteral("^SecurityToken-\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    const QString first = tokenId(QString::fromUtf8(SoapHeaderXml(header)));
    const QString second = tokenId(QString::fromUtf8(SoapHeaderXml(header)));
    EXPECT_TRUE(shape.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(shape.match(second).hasMatch()) << second.toStdString();
    EXPECT_NE(first, second);
}

TEST(CyberSoftTest, AnEmptyPasswordIsStillWrittenWithItsType)
{
    SoapObject header = securityHeader("kullanici", "");
    const QString xml = QString::fromUtf8(SoapHeaderXml(header));
    // Written on its own, the header declares what it uses itself.
    EXPECT_TRUE(xml.startsWith("<wsse:Security xmlns:wsse=\"" + kWsse + "\"><wsse:UsernameToken xmlns:wsu=\"" + kWsu +
                               "\" wsu:Id=\""))
        << xml.toStdString();
    EXPECT_TRUE(xml.endsWith("<wsse:Username>kullanici</wsse:Username><wsse:Password Type=\"" + kPasswordText +
                             "\"></wsse:Password></wsse:UsernameToken></wsse:Security>"))
        << xml.toStdString();
    // An unset user name is an empty element too.
    SoapObject blank = SoapObject::create("EntCyberSoft", "WSSecHeaderMdlIsl");
    EXPECT_TRUE(QString::fromUtf8(SoapHeaderXml(blank)).contains("<wsse:Username></wsse:Username>"));
}

TEST(CyberSoftTest, ThePasswordIsMaskedInErrorTexts)
{
    SoapObject header = securityHeader("kullanici", "s3cret");
    const QString masked = MaskCredentials(requestWith(header));
    EXPECT_EQ(masked.indexOf("s3cret"), -1);
    EXPECT_NE(masked.indexOf("<wsse:Username>kullanici</wsse:Username>"), -1);
}

TEST(CyberSoftTest, TheHeaderUnitRegistersOneHolderClass)
{
    const SoapUnitInfo& unit = SoapRegistry::instance().requireUnit("EntCyberSoft");
    ASSERT_EQ(unit.types.size(), 1u);
    const SoapTypeInfo& t = unit.types.front();
    EXPECT_EQ(t.xmlName, "WSSecHeaderMdlIsl");
    EXPECT_TRUE(t.ns.isEmpty());
    EXPECT_TRUE(t.isHeader);
    EXPECT_EQ(t.desc->serializeOptions, unsigned(xoHolderClass));
    EXPECT_TRUE(unit.ports.empty());
}

} // namespace
