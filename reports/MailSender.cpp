/*
 * Composes MIME mails and sends them over one SMTP connection that libcurl keeps open between
 * mails. SendMail decides from the mail number whether to reconnect, fills a TMailMessage, asks
 * for the addressing when no recipient was given, and hands the message to TSmtpClient::Send,
 * which composes the text and uploads it. ConnectSmtp has to succeed before Send, since Send uses
 * the handle and the sender stored by it. The parsing and composing functions need no connection.
 */
#include "MailSender.h"

#include "ErrorRouter.h"
#include "FrxPreview.h"
#include "MailForm.h"
#include "Messages.h"
#include "PromptDialogs.h"
#include "Settings.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>
#include <QUuid>

#include <curl/curl.h>

#include <cstring>
#include <mutex>
#include <stdexcept>

namespace {

const QString kServer = QStringLiteral("MailServer");
const QString kReportMail = QStringLiteral("Rapor Mail");
const QString kFailed = QStringLiteral("Mail Gönderilemedi. Nedeni:");

QString serverSetting(const QString& key, const QString& def = QString())
{
    return ReadSetting(kServer, key, def);
}

// Read under "MailServer" with the value under "Rapor Mail" as its default.
QString twoLevelSetting(const QString& key, const QString& def)
{
    return ReadSetting(kServer, key, ReadSetting(kReportMail, key, def));
}

// Empty text counts as printable. The range leaves out CR, LF and tab, and a true result also
// means that toLatin1 loses nothing.
bool isAsciiPrintable(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// Every line, the last one included, ends in CR LF, and empty data gives empty output. 60 bytes
// become 80 characters, written as lines of 76 and 4.
QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    // For 80 characters this reserves 80 + 2 + 2 = 84, exactly the two line ends needed; a length
    // that is a multiple of 76 leaves two bytes over.
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (qsizetype at = 0; at < b64.size(); at += 76)
        out += b64.mid(at, 76) + "\r\n";
    return out;
}

// Every line end as CR LF.
QString crlfText(const QString& text)
{
    QString t = text;
    // The pairs are collapsed first, since the next step would otherwise turn the CR of a pair
    // into a second line end. "a\r\nb\rc" passes through "a\nb\nc" and comes out with two CR LF.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return t;
}

// RFC 2231 form of a parameter value: UTF-8''percent-encoded.
QByteArray rfc2231(const QString& value)
{
    // For example "ş.pdf" becomes UTF-8''%C5%9F.pdf.
    return "UTF-8''" + QUrl::toPercentEncoding(value);
}

// A display name for an address header: as it is when it is plain ASCII without
// characters that need quoting, quoted when it has such characters, encoded otherwise.
QByteArray displayName(const QString& name)
{
    if (!isAsciiPrintable(name))
        return EncodeHeaderText(name);
    // A comma, a parenthesis or a quote is not in this set, so such a name goes on to be quoted.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9!#$%&'*+/=?^_`{|}~ .-]*$"));
    if (plain.match(name).hasMatch())
        return name.toLatin1();
    QString quoted = name;
    // Backslashes are doubled before the quotes are escaped; the other way round, the backslashes
    // added for the quotes would be doubled too.
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'"', QStringLiteral("\\\""));
    return '"' + quoted.toLatin1() + '"';
}

QByteArray addressItem(const QString& item)
{
    const QString address = MailAddressOf(item);
    // The name is what stands before the first "<". With "<" at position 0 or absent there is no
    // name, and the bare address is written.
    const qsizetype lt = item.indexOf(u'<');
    QString name = lt > 0 ? item.left(lt).trimmed() : QString();
    // The quotes are taken off here and displayName puts them back if needed: "Sales, North" loses
    // them and regains them because of the comma. The size test keeps a lone quote from counting
    // as a pair.
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.mid(1, name.size() - 2);
    if (name.isEmpty())
        return address.toUtf8();
    return displayName(name) + " <" + address.toUtf8() + '>';
}

QByteArray addressList(const QStringList& items)
{
    QByteArrayList parts;
    for (const QString& item : items)
        parts << addressItem(item);
    // Each further address starts a new line with a space, which marks it as a continuation of the
    // same header.
    return parts.join(",\r\n ");
}

QByteArray textPart(const QString& body, bool html)
{
    // Base64 keeps the lines short and pure ASCII whatever the body holds. The empty line ends the
    // headers of the part.
    return QByteArray(html ? "Content-Type: text/html; charset=UTF-8\r\n" : "Content-Type: text/plain; charset=UTF-8\r\n")
        + "Content-Transfer-Encoding: base64\r\n\r\n" + base64Lines(crlfText(body).toUtf8());
}

QByteArray attachmentPart(const QString& path)
{
    QFile f(path);
    // The file is read while the mail is being composed, so an unreadable file throws before
    // anything of this mail goes to the server.
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("%1 okunamadı: %2").arg(path, f.errorString()).toStdString());
    const QByteArray content = f.readAll();
    const QString name = CleanHeaderValue(QFileInfo(path).fileName());
    // The type comes from the file name alone, not from the content; an unknown extension gives
    // the general binary type.
    const QByteArray type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toLatin1();
    QByteArray nameParam;
    QByteArray fileParam;
    // A quote or backslash would break the quoted parameter, so such names take the encoded form
    // even when they are ASCII.
    if (isAsciiPrintable(name) && !name.contains(u'"') && !name.contains(u'\\')) {
        nameParam = "name=\"" + name.toLatin1() + '"';
        fileParam = "filename=\"" + name.toLatin1() + '"';
    } else {
        // Encoded words for the readers that only know those, RFC 2231 for the rest.
        nameParam = "name=\"" + EncodeHeaderText(name).replace("\r\n ", " ") + '"';
        fileParam = "filename*=" + rfc2231(name);
    }
    return "Content-Type: " + type + "; " + nameParam + "\r\nContent-Transfer-Encoding: base64\r\n"
        + "Content-Disposition: attachment; " + fileParam + "\r\n\r\n" + base64Lines(content);
}

QByteArray rfc5322Date(const QDateTime& date)
{
    // The sign is handled apart from the size, because division and remainder of a negative offset
    // would both be negative. An offset of -210 minutes gives 210 / 60 = 3 and 210 % 60 = 30,
    // written as -0330. The C locale keeps the day and month names English.
    const int offset = date.offsetFromUtc() / 60;
    const int magnitude = qAbs(offset);
    return QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1()
        + QStringLiteral(" %1%2%3")
              .arg(QChar(offset < 0 ? u'-' : u'+'))
              .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
              .arg(magnitude % 60, 2, 10, QLatin1Char('0'))
              .toLatin1();
}

// The name the client gives itself in EHLO: this computer's name when it is a valid
// host name.
QString ehloName()
{
    const QString name = QSysInfo::machineHostName();
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]{0,252})$"));
    // A name such as "my_pc" does not match because of the underscore and is replaced by
    // localhost.
    return valid.match(name).hasMatch() ? name : QStringLiteral("localhost");
}

// Read when a connection is made; an empty path leaves libcurl its own default certificates.
QString g_caFile;

void curlGlobalInit()
{
    static std::once_flag once;
    // The library must be initialised before the first handle is made, and only once, even if
    // several threads arrive together.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t discardOutput(char*, size_t size, size_t count, void*)
{
    // libcurl treats any other count than the one offered as a write error, so all of it is
    // reported as taken.
    return size * count;
}

// Reading position in the composed mail. The data is borrowed and has to outlive the transfer.
struct TUpload {
    const QByteArray* data = nullptr;
    qsizetype at = 0;
};

size_t readUpload(char* buffer, size_t size, size_t count, void* user)
{
    auto* up = static_cast<TUpload*>(user);
    // The smaller of the buffer and the rest is copied. With 100 bytes and a buffer of 64 the
    // calls return 64, then 36, then 0, which libcurl takes as the end of the data.
    const qsizetype n = qMin<qsizetype>(qsizetype(size * count), up->data->size() - up->at);
    std::memcpy(buffer, up->data->constData() + up->at, size_t(n));
    up->at += n;
    return size_t(n);
}

} // namespace

// --- Pure parts -----------------------------------------------------------------------------

TSmtpTls SmtpTlsFor(const TSmtpTlsSettings& settings)
{
    // TLS becomes mandatory or implicit only when both switches are exactly "1". Otherwise the
    // mode number and the port are not looked at.
    if (settings.SslAktif.trimmed() != QLatin1String("1") || settings.TlsKullan.trimmed() != QLatin1String("1"))
        return TSmtpTls::Opportunistic;
    bool ok = false;
    int mode = settings.ModeNumber.trimmed().toInt(&ok);
    // A failed conversion yields 0, which is a valid mode, so it has to be turned into -1 here.
    // Negative numbers fall through to the port rule as well.
    if (!ok || mode > 3)
        mode = -1;
    switch (mode) {
    case 0: return TSmtpTls::Opportunistic;
    case 1: return TSmtpTls::Implicit;
    case 2:
    case 3: return TSmtpTls::Required;
    default: break;
    }
    // Without a usable mode the port decides: 465 speaks TLS from the first byte, while another
    // port such as 587 starts in clear and must upgrade.
    if (settings.Port == 465)
        return TSmtpTls::Implicit;
    return TSmtpTls::Required;
}

// Tells whether mail number MailNo starts a new connection, with numbering from 1. With the
// default of 25, mails 1, 26 and 51 do.
bool SmtpRenewsConnection(int MailNo, const QString& maxMailText)
{
    bool ok = false;
    int n = maxMailText.trimmed().toInt(&ok);
    if (!ok)
        n = 25;
    // One, zero and negative numbers mean a new connection for each mail; this also keeps zero
    // away from the remainder below.
    if (n <= 1)
        return true;
    return (MailNo - 1) % n == 0;
}

// A line break inside a value would end its header line and start another, so both characters are
// removed, not replaced: "a\r\nb" gives "ab".
QString CleanHeaderValue(const QString& value)
{
    QString v = value;
    v.remove(u'\r');
    v.remove(u'\n');
    return v;
}

// Empty pieces are dropped, so "a;;b," gives a and b. After an unclosed quote the rest of the text
// stays one item.
QStringList SplitMailAddresses(const QString& text)
{
    QStringList out;
    QString item;
    bool quoted = false;   // a "," or ";" inside a quoted name separates nothing
    auto flush = [&] {
        if (!item.trimmed().isEmpty())
            out << item.trimmed();
        item.clear();
    };
    for (const QChar c : CleanHeaderValue(text)) {
        // The quote switches the state but is still kept in the item, because addressItem strips
        // it later.
        if (c == u'"')
            quoted = !quoted;
        if (!quoted && (c == u',' || c == u';'))
            flush();
        else
            item += c;
    }
    // The last item has no separator after it and must be flushed here.
    flush();
    return out;
}

QString MailAddressOf(const QString& item)
{
    const QString clean = CleanHeaderValue(item).trimmed();
    // The last pair of brackets counts, so a "<" inside the display name does no harm. Text
    // without a pair is taken as the address itself.
    const qsizetype lt = clean.lastIndexOf(u'<');
    const qsizetype gt = clean.lastIndexOf(u'>');
    if (lt >= 0 && gt > lt)
        return clean.mid(lt + 1, gt - lt - 1).trimmed();
    return clean;
}

QByteArray EncodeHeaderText(const QString& text)
{
    const QString clean = CleanHeaderValue(text);
    if (isAsciiPrintable(clean))
        return clean.toLatin1();
    // Encoded words of at most 75 characters: 45 bytes of UTF-8 give 60 of base64. A
    // character is never split between two words.
    QByteArrayList words;
    QByteArray chunk;
    // Going by code points keeps a surrogate pair together as one character.
    const QList<uint> codePoints = clean.toUcs4();
    for (const uint cp : codePoints) {
        const QByteArray bytes = QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1).toUtf8();
        // Thirty "ş" take 60 bytes: 22 of them fill 44, the next would make 46, so a second word
        // starts with the remaining 8. A full word has 60 base64 characters plus 12 of framing,
        // which is 72.
        if (chunk.size() + bytes.size() > 45) {
            words << chunk;
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty())
        words << chunk;
    QByteArrayList encoded;
    for (const QByteArray& w : words)
        encoded << "=?UTF-8?B?" + w.toBase64() + "?=";
    // Readers drop the line break and space between neighbouring encoded words, so the text joins
    // up again without a gap.
    return encoded.join("\r\n ");
}

// Writes the headers and then one of two shapes: an HTML body without attachment is the whole
// content, and everything else, plain text alone included, goes into multipart/mixed. The message
// id is passed without its angle brackets.
QByteArray ComposeMailMessage(const TMailMessage& message, const QString& fromAddress, const QString& fromName,
                              const QDateTime& date, const QString& messageId)
{
    QByteArray out;
    out += "Date: " + rfc5322Date(date) + "\r\n";
    const QString from = MailAddressOf(fromAddress);
    if (!from.isEmpty()) {
        const QString name = CleanHeaderValue(fromName).trimmed();
        out += "From: " + (name.isEmpty() ? from.toUtf8() : displayName(name) + " <" + from.toUtf8() + '>') + "\r\n";
    }
    if (!message.To.isEmpty())
        out += "To: " + addressList(message.To) + "\r\n";
    if (!message.Cc.isEmpty())
        out += "Cc: " + addressList(message.Cc) + "\r\n";
    out += "Subject: " + EncodeHeaderText(message.Subject) + "\r\n";
    out += "Message-ID: <" + CleanHeaderValue(messageId).toUtf8() + ">\r\n";
    out += "MIME-Version: 1.0\r\n";

    const bool attach = !message.AttachmentFile.isEmpty();
    if (message.IsHtml && !attach) {
        // The part's own headers follow straight after MIME-Version and so become the headers of
        // the mail.
        out += textPart(message.Body, true);
        return out;
    }
    // The underscore does not occur in base64, so the boundary cannot turn up inside the encoded
    // contents.
    const QByteArray boundary = "=_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    // Text before the first boundary is seen only by readers that do not know multipart.
    out += "This is a multi-part message in MIME format.\r\n";
    out += "--" + boundary + "\r\n" + textPart(message.Body, message.IsHtml);
    if (attach)
        out += "--" + boundary + "\r\n" + attachmentPart(message.AttachmentFile);
    // The two closing dashes mark the end of the last part.
    out += "--" + boundary + "--\r\n";
    return out;
}

// --- The client -----------------------------------------------------------------------------

struct TSmtpClient::Impl {
    // A handle that is not null stands for an open connection throughout the client.
    CURL* curl = nullptr;
    // libcurl writes into this buffer during transfers, so it has to live as long as the handle.
    char error[CURL_ERROR_SIZE] = {0};
    QByteArray url;
    QByteArray user;
    QByteArray password;
    QByteArray mailFrom;
    QByteArray caFile;
    QString fromAddress;
    QString fromName;

    ~Impl() { close(); }

    // Can be called repeatedly, also without a handle. The password bytes held here are
    // overwritten before they are released.
    void close()
    {
        if (curl)
            curl_easy_cleanup(curl);   // QUIT on the open connection
        curl = nullptr;
        password.fill('\0');
        password.clear();
    }

    // The reason of a failed transfer, with the password masked should a server ever
    // echo it.
    QString reason(CURLcode rc) const
    {
        // The buffer holds the detailed text of the failure; when libcurl left it empty, the
        // general text of the code is used.
        QString text = error[0] ? QString::fromUtf8(error).trimmed() : QString::fromUtf8(curl_easy_strerror(rc));
        long response = 0;
        // The server's refusal code, when it was the server that refused.
        if (curl && curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response) == CURLE_OK && response >= 400
            && !text.contains(QString::number(response)))
            text += QStringLiteral(" (%1)").arg(response);
        // Masking comes last, over the finished text. An empty password is left out because an
        // empty search text would match at every position.
        if (!password.isEmpty())
            text.replace(QString::fromUtf8(password), QStringLiteral("********"));
        return text;
    }

    void perform()
    {
        // Cleared before each transfer, so that a reason never shows the text of an earlier
        // failure.
        error[0] = '\0';
        const CURLcode rc = curl_easy_perform(curl);
        if (rc != CURLE_OK)
            throw std::runtime_error(reason(rc).toStdString());
    }
};

TSmtpClient::TSmtpClient() : d(std::make_unique<Impl>()) {}

// Defined here because the unique_ptr needs the complete Impl to destroy it.
TSmtpClient::~TSmtpClient() = default;

bool TSmtpClient::Connected() const
{
    // Tells that a handle is held from an earlier connect; the server is not asked.
    return d->curl != nullptr;
}

void TSmtpClient::Disconnect()
{
    d->close();
}

// Returns true with a connection ready for Send. RaiseErrors only governs the missing host; a bad
// port, a bad host name and a failed log-in are thrown as runtime_error in either case.
bool TSmtpClient::ConnectSmtp(bool RaiseErrors)
{
    const QString host = serverSetting(QStringLiteral("Mail Server Host")).trimmed();
    const QString portText = serverSetting(QStringLiteral("Mail Server Port"), QStringLiteral("587"));
    const QString user = serverSetting(QStringLiteral("Mail Server UserName"));
    const QString password = serverSetting(QStringLiteral("Mail Server Password"));
    RegisterSecret(password);
    const QString fromAddress = serverSetting(QStringLiteral("Standart GÖnderen Email Adresi"));
    const QString fromName = serverSetting(QStringLiteral("Standart GÖnderen Adı"));
    TSmtpTlsSettings tls;
    tls.ModeNumber = twoLevelSetting(
        QStringLiteral("SSL Turu (0=utNoTLSSupport,1=utUseImplicitTLS,2=utUseRequireTLS,3=utUseExplicitTLS)"),
        QStringLiteral("-1"));
    tls.SslAktif = twoLevelSetting(QStringLiteral("Mail Server SSL Aktif"), QStringLiteral("0"));
    tls.TlsKullan = twoLevelSetting(QStringLiteral("TLS Kullan"), QStringLiteral("0"));

    if (host.isEmpty()) {
        const QString text = QStringLiteral("Mail Ayarlarınızı Yapınız");
        if (RaiseErrors)
            AbortWithMessage(text);
        ShowMsg(text);
        return false;
    }
    // An open connection is kept as it is, so changed settings take effect only after Disconnect.
    // The host is checked before this, and a host that has been cleared is reported even then.
    if (d->curl)
        return true;

    bool portOk = false;
    const int port = portText.trimmed().toInt(&portOk);
    // Zero, 65536 and text that is no number are refused here, before a URL is built from them.
    if (!portOk || port <= 0 || port > 65535)
        throw std::runtime_error(QStringLiteral("Geçersiz mail sunucusu portu: %1").arg(portText).toStdString());
    tls.Port = port;
    const TSmtpTls mode = SmtpTlsFor(tls);

    QUrl url;
    // smtps starts TLS with the first byte; smtp starts in clear and upgrades by STARTTLS.
    url.setScheme(mode == TSmtpTls::Implicit ? QStringLiteral("smtps") : QStringLiteral("smtp"));
    // Strict parsing refuses a host with characters that do not belong in one, and the test below
    // catches the invalid or empty result.
    url.setHost(host, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        throw std::runtime_error(QStringLiteral("Geçersiz mail sunucusu adı: %1").arg(host).toStdString());
    url.setPort(port);
    // libcurl takes the path of an SMTP URL as the name to give in EHLO.
    url.setPath(u'/' + ehloName());

    curlGlobalInit();
    d->close();
    d->curl = curl_easy_init();
    if (!d->curl)
        throw std::runtime_error("libcurl could not be initialised");
    d->url = url.toEncoded();
    d->user = user.toUtf8();
    d->password = password.toUtf8();
    d->mailFrom = '<' + MailAddressOf(fromAddress).toUtf8() + '>';
    d->caFile = QFile::encodeName(g_caFile);
    d->fromAddress = fromAddress;
    d->fromName = fromName;

    CURL* c = d->curl;
    curl_easy_setopt(c, CURLOPT_URL, d->url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, d->error);
    // Nothing of the dialogue (where the log-in travels) is ever written out.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 0L);
    // Keeps libcurl from using signals for its timeouts, which would affect the whole process.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 30000L);
    // Together with the next line this ends a transfer that stays below one byte a second for 60
    // seconds. There is no limit on the total time, so a large attachment may take as long as it
    // needs while it moves.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &discardOutput);
    // Without configured TLS STARTTLS is still tried; configured TLS is never given up,
    // so the log-in is not sent in clear after a failed upgrade.
    curl_easy_setopt(c, CURLOPT_USE_SSL,
                     long(mode == TSmtpTls::Opportunistic ? CURLUSESSL_TRY : CURLUSESSL_ALL));
    // The certificate and host name checks also hold when STARTTLS is merely tried.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    if (!d->caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, d->caFile.constData());
    // Without a user name no log-in data is given to libcurl at all.
    if (!d->user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, d->user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, d->password.constData());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, d->mailFrom.constData());

    // The connection (greeting, STARTTLS, log-in) is made now with a NOOP and stays
    // open for the mails.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "NOOP");
    try {
        d->perform();
    } catch (...) {
        // A failed attempt must not leave a handle behind, because Connected and the early return
        // above would take it for an open connection.
        d->close();
        throw;
    }
    // Takes the NOOP off the handle again, so that it is not left set for the mails.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, static_cast<char*>(nullptr));
    return true;
}

// Throws when there is no connection or no recipient, when the attachment cannot be read and when
// the transfer fails. The handle is kept in each case.
void TSmtpClient::Send(const TMailMessage& message)
{
    if (!d->curl)
        throw std::runtime_error("Mail sunucusuna bağlı değil");
    QList<QByteArray> addresses;
    // The server delivers to this envelope list, not to the headers, so the Cc addresses have to
    // be in it too.
    for (const QString& item : message.To + message.Cc) {
        const QString address = MailAddressOf(item);
        if (!address.isEmpty())
            addresses << '<' + address.toUtf8() + '>';
    }
    if (addresses.isEmpty())
        throw std::runtime_error(QStringLiteral("Alıcı adresi yok").toStdString());

    const QString domain = QUrl(QString::fromLatin1(d->url)).host();
    const QByteArray data = ComposeMailMessage(message, d->fromAddress, d->fromName, QDateTime::currentDateTime(),
                                               QUuid::createUuid().toString(QUuid::WithoutBraces) + u'@' + domain);
    curl_slist* rcpt = nullptr;
    // The list copies each string, and appending returns the head to keep.
    for (const QByteArray& a : addresses)
        rcpt = curl_slist_append(rcpt, a.constData());
    // Declared before the reset object below and therefore destroyed after it: the handle lets go
    // of the list before the list is freed.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> rcptList(rcpt, &curl_slist_free_all);

    TUpload upload{&data, 0};
    CURL* c = d->curl;
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &readUpload);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    // With the size known beforehand, libcurl can announce it to the server and knows where the
    // mail ends.
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(data.size()));
    // The handle outlives this call, while the recipients and the upload state are locals. The
    // destructor detaches them when the transfer throws as well.
    struct TReset {
        CURL* c;
        ~TReset()
        {
            curl_easy_setopt(c, CURLOPT_MAIL_RCPT, static_cast<curl_slist*>(nullptr));
            curl_easy_setopt(c, CURLOPT_READDATA, static_cast<void*>(nullptr));
            curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
        }
    } reset{c};
    d->perform();
}

TSmtpClient& SmtpClient()
{
    // Made at the first call and shared by the whole program, which lets successive mails of a
    // series use one connection.
    static TSmtpClient client;
    return client;
}

void SetSmtpCaFile(const QString& path)
{
    // Applies from the next new connection on; an open one keeps the file it was made with.
    g_caFile = path;
}

// --- The routines ---------------------------------------------------------------------------

bool AskMailAddressing(TMailMessage& message)
{
    TFMailForm form;
    form.eKime->setText(message.To.join(QStringLiteral(", ")));
    form.eCC->setText(message.Cc.join(QStringLiteral(", ")));
    form.eKonu->setText(message.Subject);
    form.eIcerik->setPlainText(message.Body);
    // On cancel the message stays as the caller passed it.
    if (ExecModalDialog(form) != mrOk)
        return false;
    if (form.eKime->text().trimmed().isEmpty())
        AbortWithMessage(QStringLiteral("Gönderilecek Kişi Bilgisi Mevcut Değil!"));
    // After OK the edited fields replace the recipients, subject, body and Cc as a whole. Commas
    // and semicolons both separate addresses, although the form was filled with commas.
    message.To = SplitMailAddresses(form.eKime->text());
    message.Subject = form.eKonu->text();
    message.Body = form.eIcerik->toPlainText();
    message.Cc = SplitMailAddresses(form.eCC->text());
    return true;
}

// MailNo is the position in a series, starting at 1. BodyLines takes the place of Body when it is
// not empty, and only the value 1 of IsHtml means HTML.
void SendMail(const QString& ToAddresses, const QString& Subject, const QString& Body, int IsHtml,
              const QString& AttachmentFile, int MailNo, bool RaiseErrors, const QStringList& BodyLines)
{
    // The destructor closes the wait form on every way out, exceptions included.
    struct TWaitScope {
        TWaitScope() { ShowWaitForm(QStringLiteral("Mail Gönderimi Başlıyor.")); }
        ~TWaitScope() { CloseWaitForm(); }
    } wait;
    auto report = [RaiseErrors](const char* reason) {
        const QString text = kFailed + QString::fromUtf8(reason);
        if (RaiseErrors)
            AbortWithMessage(text);
        ShowMsg(text);
    };

    TSmtpClient& smtp = SmtpClient();
    const QString renewal = ReadSetting(kServer, QStringLiteral("Mail Server Max Mail Sayısı"), QStringLiteral("25"));
    // A series that starts at another number than 1 still needs a connection.
    if (SmtpRenewsConnection(MailNo, renewal) || !smtp.Connected()) {
        // Needed before connecting, since ConnectSmtp returns at once while a handle is still
        // held.
        smtp.Disconnect();
        SetWaitFormText(QStringLiteral("Sunucuya bağlanılıyor."));
        bool connected = false;
        try {
            connected = smtp.ConnectSmtp(RaiseErrors);
        } catch (const std::runtime_error& e) {
            report(e.what());
            return;
        }
        // False means that ConnectSmtp has already shown its message, so nothing more is reported.
        if (!connected)
            return;
        SetWaitFormText(QStringLiteral("Sunucuya bağlandı."));
    }

    TMailMessage message;
    message.To = SplitMailAddresses(ToAddresses);
    message.Subject = Subject;
    message.Body = BodyLines.isEmpty() ? Body : BodyLines.join(QStringLiteral("\r\n"));
    // A cancelled dialog leaves To empty; Send then throws for the missing recipient, and that is
    // reported below.
    if (ToAddresses.trimmed().isEmpty())
        AskMailAddressing(message);
    message.IsHtml = IsHtml == 1;
    // A file that is not there means a mail without attachment.
    if (!AttachmentFile.isEmpty() && QFileInfo(AttachmentFile).isFile())
        message.AttachmentFile = AttachmentFile;

    SetWaitFormText(QStringLiteral("Mesaj Gönderiliyor."));
    try {
        smtp.Send(message);
    } catch (const std::runtime_error& e) {
        report(e.what());
        return;
    }
    SetWaitFormText(QStringLiteral("Mesaj Gönderildi."));
}

void UseProgramMail(QDialog* dialog)
{
    // A dialog of another type, or null, is left alone.
    auto* preview = qobject_cast<TFrxPreviewDialog*>(dialog);
    if (!preview)
        return;
    // The capture copies the previous handler before the assignment replaces it. The host is read
    // at each sending, so a changed setting decides anew between this mail and the previous
    // handler. The empty recipient makes SendMail ask for the addressing, and number 1 gives the
    // mail a new connection.
    preview->SendMail = [otherwise = preview->SendMail](const QString& file, const QString& subject) {
        if (!serverSetting(QStringLiteral("Mail Server Host")).trimmed().isEmpty())
            SendMail(QString(), subject, QString(), 0, file, 1, false);
        else if (otherwise)
            otherwise(file, subject);
    };
}
