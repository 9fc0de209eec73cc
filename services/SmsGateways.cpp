/*
 * Reads the gateway settings, builds request bodies from them and from the message, runs the HTTP
 * exchange and takes replies apart. A caller reads the settings once, checks the address it is
 * about to use, builds a body, passes it to SmsHttp and gives the reply text to the matching
 * parser. The functions share no changing state. Values are escaped or encoded while a body is
 * built, so callers must pass them raw or they would be escaped twice.
 */
#include "SmsGateways.h"

#include "SoapTransport.h"
#include "Messages.h"
#include "Session.h"
#include "Settings.h"

#include <QRegularExpression>
#include <QUrl>

#include <stdexcept>

namespace {

const QString kSection = QStringLiteral("CRMSMS");

} // namespace

TSmsSettings TSmsSettings::Read()
{
    TSmsSettings s;
    // Only the exact text "1" switches a gateway on; "true" or a missing setting leaves it off.
    s.urlPost = ReadSetting(kSection, QStringLiteral("URL Post SMS Aktif"), QStringLiteral("0")) == QLatin1String("1");
    s.xmlPost = ReadSetting(kSection, QStringLiteral("XML Post SMS Aktif"), QStringLiteral("0")) == QLatin1String("1");
    // The vendors' hosts are not known here: an address is set by the installation
    // (for example "https://host/kurecellapiV2/api-center/", "http://host/com.mobilus").
    s.urlPostAddress = ReadSetting(kSection, QStringLiteral("URL Post SMS Adresi"), QString());
    // The send address serves as the default, so it must be read before this line.
    s.creditAddress = ReadSetting(kSection, QStringLiteral("URL Bakiye SMS Adresi"), s.urlPostAddress);
    s.sendTemplate = ReadSetting(
        kSection, QStringLiteral("SMS Mesaj XML Sablon"),
        QStringLiteral("<SMS><oturum><kullanici>[UNAME]</kullanici><sifre>[PWD]</sifre></oturum><mesaj><baslik>[KONU]"
                       "</baslik><metin>[MESAJ]</metin><alicilar>[TELNO]</alicilar></mesaj></SMS>"));
    s.creditTemplate =
        ReadSetting(kSection, QStringLiteral("SMS Get Kredit XML Sablon"),
                    QStringLiteral("<RAPOR><oturum><kullanici>[UNAME]</kullanici><sifre>[PWD]</sifre></oturum></RAPOR>"));
    s.mobilusAddress = ReadSetting(kSection, QStringLiteral("Mobilus SMS Adresi"), QString());
    return s;
}

void RequireSmsAddress(const QString& address, const QString& key)
{
    // An address of blanks counts as empty, but the trimmed text is used for this test only.
    if (address.trimmed().isEmpty())
        AbortWithMessage(QStringLiteral("SMS adresi tanımlı değil: \"%1\" / \"%2\" ayarını giriniz.").arg(kSection, key));
}

QString FillSmsTemplate(const QString& xmlTemplate, const QMap<QString, QString>& values)
{
    // Only capitals A to Z form a name, so "[pwd]" or "[TEL1]" is plain text even if the map holds
    // such a key.
    static const QRegularExpression placeholder(QStringLiteral("\\[([A-Z]+)\\]"));
    QString out;
    qsizetype from = 0;
    for (auto it = placeholder.globalMatch(xmlTemplate); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const auto value = values.constFind(m.captured(1));
        // Leaving from unmoved keeps the unknown placeholder: the next copy starts before it. With
        // only B known as "x", "[A][B]" becomes "[A]x".
        if (value == values.constEnd())
            continue;
        out += xmlTemplate.mid(from, m.capturedStart() - from);
        out += XmlEscape(*value);
        from = m.capturedEnd();
    }
    // Copies the tail after the last replacement, or the whole template when nothing was replaced.
    out += xmlTemplate.mid(from);
    return out;
}

QByteArray SmsFormFields(const QList<QPair<QString, QString>>& fields)
{
    QByteArray out;
    for (const auto& f : fields) {
        if (!out.isEmpty())
            out += '&';
        // Names are encoded like values, so the only bare "=" and "&" are the separators added
        // here.
        out += QUrl::toPercentEncoding(f.first) + '=' + QUrl::toPercentEncoding(f.second);
    }
    return out;
}

QString MobilusSendBody(const QString& user, const QString& company, const QString& password, const QString& message,
                        const QString& number)
{
    // The gateway user name is user and company joined by a hyphen: "ali" and "abc" give
    // "ali-abc".
    return QStringLiteral("<MainmsgBody><UserName>") + XmlEscape(user + QLatin1Char('-') + company) +
           QStringLiteral("</UserName><PassWord>") + XmlEscape(password) +
           QStringLiteral("</PassWord><Action>0</Action><Mesgbody>") + XmlEscape(message) +
           QStringLiteral("</Mesgbody><Numbers>") + XmlEscape(number) +
           QStringLiteral("</Numbers><Originator></Originator><SDate></SDate></MainmsgBody>");
}

QString MobilusCreditBody(const QString& user, const QString& company, const QString& password)
{
    return QStringLiteral("<MainReportRoot><UserName>") + XmlEscape(user + QLatin1Char('-') + company) +
           QStringLiteral("</UserName><PassWord>") + XmlEscape(password) +
           QStringLiteral("</PassWord><Action>4</Action></MainReportRoot>");
}

QString MobilusCodeMessage(const QString& reply)
{
    // Position decides the code: entry 0 belongs to "01" and entry 15 to "16", so the order must
    // stay and a new entry needs the range check below widened.
    static const char* const messages[] = {
        "Hatalı Kullanıcı Adı/Parola",
        "Yetersiz kredi",
        "Tanımsız Action değeri",
        "Gelen XML Yok",
        "XML Düğümü eksik ve ya hatalı",
        "Tanımsız Originator",
        "MsgId yok",
        "Verilen tarihlerde gönderilmiş rapor yok",
        "Tarih alanları boş hatalı",
        "SMS gönderilemedi",
        "Tanımlanamayan hata!!!",
        "Admin yetkisiyle ulaşılan bir alana Adminden başkası ulaşmaya çalıştı",
        "Rapor istenen User yok",
        "Eksik bilgi girişi.Yeni User oluşturulamadı",
        "Eklenmeye çalışılan User mevcut",
        "User başarıyla eklendi",
    };
    // Exactly two digits are required, so a longer reply such as "150" is not taken for a code.
    if (reply.size() != 2 || !reply[0].isDigit() || !reply[1].isDigit())
        return QString();
    const int code = reply.toInt();
    // Keeps "00" and "17" to "99" from indexing outside the table.
    if (code < 1 || code > 16)
        return QString();
    return QString::fromUtf8(messages[code - 1]);
}

TMobilusCredit ParseMobilusCredit(const QString& reply)
{
    auto piece = [](QString text) {
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        return text;
    };
    TMobilusCredit result;
    qsizetype lf = reply.indexOf(QLatin1Char('\n'));
    result.credit = piece(lf < 0 ? reply : reply.left(lf));
    // lf is the line feed before the current piece and next the one that ends it.
    // "100\r\nAAA\r\nBBB" gives credit "100" and originator "AAA"; "BBB" is dropped. An empty line
    // between two feeds counts as an empty originator.
    while (lf >= 0) {
        const qsizetype next = reply.indexOf(QLatin1Char('\n'), lf + 1);
        if (next < 0)
            break;   // a last piece without a line feed is no originator
        result.originators << piece(reply.mid(lf + 1, next - lf - 1));
        lf = next;
    }
    // A reply without any line feed also ends here, so a credit is never returned alone.
    if (result.originators.isEmpty())
        throw std::runtime_error("the credit reply names no originator");
    return result;
}

TSmsHttpReply SmsHttp(const TSmsHttpRequest& request)
{
    soap::SoapHttpOptions options;
    options.method = request.method;
    options.connectTimeoutMs = request.connectTimeoutMs;
    options.totalTimeoutMs = request.totalTimeoutMs;
    options.readTimeoutMs = request.readTimeoutMs;
    // Caps the reply at 4 MiB.
    options.maxReplyBytes = 4 * 1024 * 1024;
    options.cookieJar = request.cookieJar;
    const soap::SoapHttpReply reply = soap::SoapHttpPost(request.url, request.body, request.headers, options);
    // The status is passed on unjudged, so the caller has to tell an HTTP error page from a real
    // answer.
    return {reply.status, QString::fromUtf8(reply.body)};
}

QString SmsPlainText(const QString& text)
{
    QString out = text;
    // Characters are overwritten in place, so the text keeps its length.
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF)
            c = u' ';
    }
    return out;
}

QString SmsLogLine(const QString& text)
{
    QString line = text;
    // The pair goes first so that it becomes one blank; handled singly, "a\r\nb" would get two.
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return line;
}
