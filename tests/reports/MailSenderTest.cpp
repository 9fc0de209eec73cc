// Mail over SMTP against a real aiosmtpd server on 127.0.0.1 (plain, STARTTLS and
// implicit TLS with a certificate made at test time); the messages that arrive are
// parsed by Python's email package.
#include "ReportsTestSupport.h"

#include "LocalFtpServer.h"
#include "LocalSmtpServer.h"
#include "MailForm.h"
#include "MailSender.h"
#include "Messages.h"
#include "RecordingMessageSink.h"
#include "WaitForms.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <unistd.h>

namespace {

// The parsed message: headers in order, the MIME tree, and the parser's complaints.
QJsonObject parseMail(const QByteArray& content)
{
    // The default policy makes the parser return decoded headers and text, so tests compare
    // against readable strings. Headers are passed on as a list of pairs, not as a dictionary,
    // which keeps their order and any repeated name. json.dumps escapes non-ASCII characters, so
    // the output does not depend on the locale Python runs in.
    static const char* script = R"PY(
import base64, email, json, sys
from email import policy
msg = email.message_from_bytes(sys.stdin.buffer.read(), policy=policy.default)
def info(p):
    d = {"type": p.get_content_type(), "filename": p.get_filename(), "disposition": p.get_content_disposition(),
         "charset": p.get_content_charset()}
    if p.is_multipart():
        d["parts"] = [info(x) for x in p.iter_parts()]
    elif p.get_content_maintype() == "text":
        d["text"] = p.get_content()
    else:
        d["base64"] = base64.b64encode(p.get_content()).decode()
    return d
out = info(msg)
out["headers"] = [[k, str(v)] for k, v in msg.items()]
out["defects"] = [repr(d) for part in msg.walk() for d in part.defects]
print(json.dumps(out))
)PY";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script)});
    p.write(content);
    // The script reads its input to the end; without closing the channel it would wait for more
    // until the 30 seconds run out.
    p.closeWriteChannel();
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        throw std::runtime_error("python could not parse the mail: " + p.readAllStandardError().toStdString());
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QStringList headerNames(const QJsonObject& mail)
{
    QStringList names;
    for (const QJsonValue& h : mail["headers"].toArray())
        names << h.toArray().at(0).toString();
    return names;
}

// Gives the first header of that name, whatever its case. A missing header and an empty one both
// come back as an empty string; use headerNames to tell them apart.
QString header(const QJsonObject& mail, const QString& name)
{
    for (const QJsonValue& h : mail["headers"].toArray())
        if (h.toArray().at(0).toString().compare(name, Qt::CaseInsensitive) == 0)
            return h.toArray().at(1).toString();
    return {};
}

// Records the messages and answers dialogs (the mail form) with a function.
class TDialogSink : public TRecordingMessageSink {
public:
    std::function<int(QDialog&)> onDialog;
    int dialogs = 0;
    // Counts the dialog before answering, so a test can also see that one was opened when no
    // function is set; the answer is then 0.
    int AnswerDialog(QDialog& dialog) override
    {
        ++dialogs;
        return onDialog ? onDialog(dialog) : 0;
    }
};

// Everything Qt's logging and the process's standard error (where libcurl's dialogue
// would go) receive while the object lives.
class TOutputCapture {
public:
    TOutputCapture()
    {
        // The text is static because Qt takes a plain function pointer as handler, and a lambda
        // that captures nothing is all that converts to one. Two captures alive at once would
        // therefore share and clear the same text.
        s_text.clear();
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& msg) {
            s_text += msg + u'\n';
        });
        if (!m_file.open())
            throw std::runtime_error("no file for standard error");
        // Flushed before the switch, so that output buffered earlier still goes to the real
        // standard error and not into the file. The duplicate taken next is what restore() puts
        // back.
        std::fflush(stderr);
        m_savedStderr = ::dup(2);
        ::dup2(m_file.handle(), 2);
    }
    ~TOutputCapture() { restore(); }
    QByteArray text()
    {
        // Reading ends the capture: what is written after this call goes to the normal outputs
        // again. Descriptor 2 shares its file position with m_file, so the position stands at the
        // end of the captured output and has to be moved back to the start.
        restore();
        m_file.seek(0);
        return s_text.toUtf8() + m_file.readAll();
    }

private:
    void restore()
    {
        // A negative descriptor marks the capture as already undone. This lets text() and then the
        // destructor both call restore() without closing the descriptor twice.
        if (m_savedStderr < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_savedStderr, 2);
        ::close(m_savedStderr);
        m_savedStderr = -1;
        qInstallMessageHandler(m_previous);
    }
    static inline QString s_text;
    QtMessageHandler m_previous = nullptr;
    QTemporaryFile m_file;
    int m_savedStderr = -1;
};

class MailSenderTest : public ::testing::Test {
protected:
    // The test server's certificate is made at test time, so no system store knows it. Each test
    // starts by trusting its authority; a test that wants an untrusted server has to take this
    // away itself.
    void SetUp() override { SetSmtpCaFile(TLocalSmtpServer::caFile()); }
    void TearDown() override
    {
        // The client outlives a single test and keeps its connection between mails. Without this,
        // the next test could start with a connection to a server that no longer exists.
        SmtpClient().Disconnect();
        SetSmtpCaFile(QString());
    }

    // The settings of a server; the TLS layer as the three two-level values.
    void configure(const TLocalSmtpServer& server, const QString& sslAktif = "0", const QString& tlsKullan = "0",
                   const QString& mode = "-1")
    {
        // The defaults stand for a program where TLS was not configured: layer off, negotiation
        // off and no mode chosen. The long key with the list of modes is the setting's full name
        // and has to be spelled exactly like this.
        configureAccount(server);
        WriteSetting("MailServer", "Mail Server SSL Aktif", sslAktif);
        WriteSetting("MailServer", "TLS Kullan", tlsKullan);
        WriteSetting("MailServer",
                     "SSL Turu (0=utNoTLSSupport,1=utUseImplicitTLS,2=utUseRequireTLS,3=utUseExplicitTLS)", mode);
    }
    // Writes the account without touching the TLS values, so that a test can leave those unset
    // under "MailServer" and see where else they are looked up.
    void configureAccount(const TLocalSmtpServer& server)
    {
        WriteSetting("MailServer", "Mail Server Host", server.host());
        WriteSetting("MailServer", "Mail Server Port", QString::number(server.port()));
        WriteSetting("MailServer", "Mail Server UserName", server.user());
        WriteSetting("MailServer", "Mail Server Password", server.password());
        WriteSetting("MailServer", "Standart GÖnderen Email Adresi", "rapor@example.org");
        WriteSetting("MailServer", "Standart GÖnderen Adı", "Zenkora Rapor Şubesi");
    }

    QString writePdf(const QString& name)
    {
        const QString path = dir.path() + u'/' + name;
        QFile f(path);
        // A short write counts as a failure too, since the tests later compare the attachment byte
        // for byte. The file is flushed and closed when f goes out of scope on return.
        if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size())
            throw std::runtime_error("cannot write the attachment");
        return path;
    }

    TReportsEnv env;
    TDialogSink sink;
    QTemporaryDir dir;
    // Binary content with line ends, a leading dot and bytes above 127.
    const QByteArray pdf = QByteArray("%PDF-1.4\r\n.\r\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n")
        + QByteArray(3000, '\x00') + "\n%%EOF\n";
};

} // namespace

TEST(MailSenderRules, TlsModeFromTheSettings)
{
    struct Case {
        const char* sslAktif;
        const char* tlsKullan;
        const char* mode;
        int port;
        TSmtpTls expected;
    };
    // Both switches have to be "1" before mode or port count: {"0", "1", "1", 465} stays
    // opportunistic although its mode and port both point to implicit TLS. With both on, modes 0
    // to 3 decide whatever the port is. "-1", "x" and "7" are no such mode and leave it to the
    // port, where 465 means implicit and 587 or 25 means required.
    const Case cases[] = {
        // The TLS layer off, or negotiation off: STARTTLS is tried all the same.
        {"0", "0", "-1", 587, TSmtpTls::Opportunistic},
        {"0", "1", "1", 465, TSmtpTls::Opportunistic},
        {"1", "0", "1", 465, TSmtpTls::Opportunistic},
        // The configured mode.
        {"1", "1", "0", 465, TSmtpTls::Opportunistic},
        {"1", "1", "1", 587, TSmtpTls::Implicit},
        {"1", "1", "2", 465, TSmtpTls::Required},
        {"1", "1", "3", 25, TSmtpTls::Required},
        // By port.
        {"1", "1", "-1", 465, TSmtpTls::Implicit},
        {"1", "1", "-1", 587, TSmtpTls::Required},
        {"1", "1", "-1", 25, TSmtpTls::Required},
        {"1", "1", "x", 465, TSmtpTls::Implicit},
        {"1", "1", "7", 465, TSmtpTls::Implicit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3 %4").arg(c.sslAktif, c.tlsKullan, c.mode).arg(c.port).toStdString());
        EXPECT_EQ(SmtpTlsFor({c.sslAktif, c.tlsKullan, c.mode, c.port}), c.expected);
    }
}

TEST(MailSenderRules, ConnectionRenewalNeverDividesByZero)
{
    struct Case {
        int mailNo;
        const char* n;
        bool renews;
    };
    // For a count above 1 a mail renews the connection when mailNo % n is 1: with 25 that is mail
    // 1, 26 and 51, with 2 it is mail 3 but not mail 4. Counts of 1, 0 and -4 renew at each mail
    // listed here; for 1 the remainder is always 0 and could not say so. An empty count must not
    // act like 0, or mail 2 would renew.
    const Case cases[] = {
        {1, "25", true},  {2, "25", false}, {25, "25", false}, {26, "25", true}, {27, "25", false},
        {51, "25", true}, {1, "0", true},   {2, "0", true},    {7, "1", true},   {2, "-4", true},
        {3, "2", true},   {4, "2", false},  {26, "abc", true}, {2, "", false},   {0, "25", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SmtpRenewsConnection(c.mailNo, c.n), c.renews) << c.mailNo << " every " << c.n;
}

TEST(MailSenderRules, AddressListsAndHeaderText)
{
    // Semicolons and commas both separate, and empty entries vanish. A line break is removed and
    // does not separate, so what follows it sticks to the address before it and cannot become a
    // recipient of its own.
    EXPECT_EQ(SplitMailAddresses(" a@example.org; Ayşe Kaya <ayse@example.org>,,b@example.org\r\nBcc: x@y "),
              (QStringList{"a@example.org", "Ayşe Kaya <ayse@example.org>", "b@example.orgBcc: x@y"}));
    // The comma inside the quoted name belongs to the name, so this gives two entries and not
    // three.
    EXPECT_EQ(SplitMailAddresses("\"Kaya, Ayşe\" <ayse@example.org>;can@example.org"),
              (QStringList{"\"Kaya, Ayşe\" <ayse@example.org>", "can@example.org"}));
    EXPECT_EQ(MailAddressOf("\"Kaya, Ayşe\" <ayse@example.org>"), "ayse@example.org");
    EXPECT_EQ(MailAddressOf(" a@example.org "), "a@example.org");
    EXPECT_EQ(EncodeHeaderText("Plain subject"), "Plain subject");
    EXPECT_EQ(EncodeHeaderText("Şube"), "=?UTF-8?B?" + QString("Şube").toUtf8().toBase64() + "?=");
    // Long texts fold into words of at most 75 characters, none splitting a letter.
    const QString longText = QString("Çğıöşü ").repeated(20) + "😀 son";
    // The frame "=?UTF-8?B?" and "?=" takes 12 of the 75 characters, which leaves 60 for Base64,
    // or 45 bytes of text. The 268 bytes here thus need at least 6 words. Cutting blindly at 45
    // bytes would split a letter at byte 135, 5 bytes into a 13-byte group of two-byte letters.
    // The emoji, two QChars long, catches a cut between those.
    const QByteArray folded = EncodeHeaderText(longText);
    QString decoded;
    const QByteArrayList words = folded.split('\n');
    EXPECT_GT(words.size(), 1);
    for (const QByteArray& line : words) {
        // Trimming takes off the carriage return and the blank that marks a folded line, neither
        // of which counts towards the word's length.
        const QByteArray word = line.trimmed();
        EXPECT_LE(word.size(), 75);
        ASSERT_TRUE(word.startsWith("=?UTF-8?B?") && word.endsWith("?=")) << word.constData();
        const QString part = QString::fromUtf8(QByteArray::fromBase64(word.mid(10).chopped(2)));
        // Each word is decoded alone, as a mail reader may do. A letter split across two words
        // would show up here as the replacement character, even if the joined bytes were right.
        EXPECT_FALSE(part.contains(QChar::ReplacementCharacter)) << word.constData();
        decoded += part;
    }
    EXPECT_EQ(decoded, longText);
}

TEST_F(MailSenderTest, Utf8SubjectAndPdfAttachmentArriveAsWellFormedMime)
{
    TLocalSmtpServer server(TLocalSmtpServer::TMode::StartTls);
    configure(server);
    const QString subject = "Mart ayı satış raporu: Şube İzmir / Çiğli — ödeme ve iade özetleri, ilk çeyrek";
    const QString attachment = writePdf("Satış Raporu.pdf");
    // After the body come the HTML flag, the attachment's path, the mail's number in the series,
    // which decides about renewing the connection, and whether a failure is raised as EAbort or
    // only shown.
    SendMail("Ayşe Kaya <ayse@example.org>; mehmet@example.org", subject, "Merhaba,\nrapor ektedir.\nİyi çalışmalar",
             0, attachment, 1, true);

    EXPECT_EQ(sink.count(), 0) << sink.lastText().toStdString();
    EXPECT_EQ(FBekle(), nullptr);
    const auto mails = server.received();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].MailFrom, "rapor@example.org");
    // The envelope carries bare addresses, while the To header checked below keeps the display
    // name.
    EXPECT_EQ(mails[0].RcptTo, (QStringList{"ayse@example.org", "mehmet@example.org"}));
    EXPECT_EQ(server.logins(), QStringList{"tls"});

    const QJsonObject m = parseMail(mails[0].Content);
    // The parser repairs much of what is malformed and only notes it as a defect, so the
    // comparisons below could pass on a broken message without this check.
    EXPECT_TRUE(m["defects"].toArray().isEmpty()) << QJsonDocument(m["defects"].toArray()).toJson().toStdString();
    EXPECT_EQ(header(m, "Subject"), subject);
    EXPECT_EQ(header(m, "From"), "Zenkora Rapor Şubesi <rapor@example.org>");
    EXPECT_EQ(header(m, "To"), "Ayşe Kaya <ayse@example.org>, mehmet@example.org");
    EXPECT_FALSE(header(m, "Date").isEmpty());
    EXPECT_FALSE(header(m, "Message-ID").isEmpty());
    EXPECT_EQ(m["type"].toString(), "multipart/mixed");
    const QJsonArray parts = m["parts"].toArray();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0]["type"].toString(), "text/plain");
    EXPECT_EQ(parts[0]["charset"].toString(), "utf-8");
    // Text travels in its canonical form, with CR LF line ends.
    EXPECT_EQ(parts[0]["text"].toString(), "Merhaba,\r\nrapor ektedir.\r\nİyi çalışmalar");
    EXPECT_EQ(parts[1]["type"].toString(), "application/pdf");
    EXPECT_EQ(parts[1]["disposition"].toString(), "attachment");
    EXPECT_EQ(parts[1]["filename"].toString(), "Satış Raporu.pdf");
    // The zero bytes, the bare line feeds and the lone dot would suffer in a transfer as text;
    // equal bytes show that the encoding carried them through.
    EXPECT_EQ(QByteArray::fromBase64(parts[1]["base64"].toString().toLatin1()), pdf);
}

TEST_F(MailSenderTest, BodyKindsAndAttachmentMakeTheMimeStructure)
{
    TLocalSmtpServer server(TLocalSmtpServer::TMode::Plain);
    configure(server);
    const QString attachment = writePdf("ek.pdf");
    struct Case {
        int isHtml;
        QString attachment;
        QStringList bodyLines;
        QString topType;
        QStringList partTypes;
        QString text;
    };
    const QString html = "<p>Rapor <b>ektedir</b></p>";
    const Case cases[] = {
        // A plain mail is multipart even without an attachment.
        {0, QString(), {}, "multipart/mixed", {"text/plain"}, html},
        {1, QString(), {}, "text/html", {}, html},
        {1, attachment, {}, "multipart/mixed", {"text/html", "application/pdf"}, html},
        // A file that is not there: the mail goes without attachment.
        {0, dir.path() + "/yok.pdf", {}, "multipart/mixed", {"text/plain"}, html},
        // Body lines take the place of the body.
        {0, QString(), {"birinci satır", "ikinci satır"}, "multipart/mixed", {"text/plain"},
         "birinci satır\r\nikinci satır"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        // n is raised here and serves twice: as the mail's number and, below, as the count of
        // mails the server should hold by then. The trace above was set before that and shows the
        // case's index from 0.
        SendMail("a@example.org", "Konu", html, c.isHtml, c.attachment, ++n, false, c.bodyLines);
        const auto mails = server.received();
        ASSERT_EQ(mails.size(), n) << sink.lastText().toStdString();
        const QJsonObject m = parseMail(mails.last().Content);
        EXPECT_TRUE(m["defects"].toArray().isEmpty());
        EXPECT_EQ(m["type"].toString(), c.topType);
        QStringList types;
        // A mail of a single part has its text at the top; for a multipart mail this is empty and
        // the loop takes the text from the part instead.
        QString text = m["text"].toString();
        for (const QJsonValue& p : m["parts"].toArray()) {
            types << p["type"].toString();
            if (p["type"].toString().startsWith("text/"))
                text = p["text"].toString();
        }
        EXPECT_EQ(types, c.partTypes);
        EXPECT_EQ(text.trimmed(), c.text.trimmed());
    }
    EXPECT_EQ(sink.count(), 0);
}

TEST_F(MailSenderTest, ConnectionIsRenewedEveryNMails)
{
    TLocalSmtpServer server(TLocalSmtpServer::TMode::StartTls);
    configure(server);
    // No count is written, so the default applies. Two connections for 26 mails mean that mail 1
    // opened the first, mails 2 to 25 shared it and mail 26 opened the second, with a log-in of
    // its own.
    for (int i = 1; i <= 26; ++i)
        SendMail("a@example.org", QString("Mail %1").arg(i), "x", 0, QString(), i, true);
    EXPECT_EQ(server.received().size(), 26);
    EXPECT_EQ(server.connections(), 2);
    EXPECT_EQ(server.logins(), (QStringList{"tls", "tls"}));

    // Every mail on a connection of its own when the count is 1 or less.
    for (const char* n : {"0", "1"}) {
        SCOPED_TRACE(n);
        // Drops the connection kept from the mails before, so that the count below starts from
        // nothing on the fresh server.
        SmtpClient().Disconnect();
        TLocalSmtpServer fresh(TLocalSmtpServer::TMode::Plain);
        configure(fresh);
        WriteSetting("MailServer", "Mail Server Max Mail Sayısı", n);
        for (int i = 1; i <= 3; ++i)
            SendMail("a@example.org", "Konu", "x", 0, QString(), i, true);
        EXPECT_EQ(fresh.received().size(), 3);
        EXPECT_EQ(fresh.connections(), 3);
    }
    EXPECT_EQ(sink.count(), 0);
}

TEST_F(MailSenderTest, TlsModesAgainstServers)
{
    using M = TLocalSmtpServer::TMode;
    struct Case {
        const char* name;
        M serverMode;
        QString sslAktif, tlsKullan, mode;
        bool trusted;
        bool delivered;
        QStringList logins;
    };
    const Case cases[] = {
        // Nothing configured: STARTTLS where offered, plain where not.
        {"opportunistic upgrade", M::StartTls, "0", "0", "-1", true, true, {"tls"}},
        {"opportunistic plain", M::Plain, "0", "0", "-1", true, true, {"plain"}},
        {"implicit", M::Implicit, "1", "1", "1", true, true, {"tls"}},
        {"explicit", M::StartTls, "1", "1", "3", true, true, {"tls"}},
        {"require", M::StartTls, "1", "1", "2", true, true, {"tls"}},
        // Configured TLS the server does not offer: no log-in at all.
        {"explicit without STARTTLS", M::Plain, "1", "1", "3", true, false, {}},
        {"implicit against a plain port", M::StartTls, "1", "1", "1", true, false, {}},
        // A certificate nobody vouches for stops the mail, even opportunistically.
        {"untrusted certificate", M::StartTls, "0", "0", "-1", false, false, {}},
        {"untrusted implicit", M::Implicit, "1", "1", "1", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpClient().Disconnect();
        // Without the authority's file the server's certificate cannot be verified, which makes
        // the untrusted cases out of the same servers.
        SetSmtpCaFile(c.trusted ? TLocalSmtpServer::caFile() : QString());
        // The sink lives through the whole loop; left uncleared, it would still hold the messages
        // of an earlier failing case and upset the counts below.
        sink.shown.clear();
        TLocalSmtpServer server(c.serverMode);
        configure(server, c.sslAktif, c.tlsKullan, c.mode);
        SendMail("a@example.org", "Konu", "x", 0, QString(), 1, false);
        EXPECT_EQ(server.received().size(), c.delivered ? 1 : 0);
        // The log-ins matter as much as the mails: for a failing case the list has to stay empty,
        // which shows that the client gave up before sending the password.
        EXPECT_EQ(server.logins(), c.logins);
        if (c.delivered) {
            EXPECT_EQ(sink.count(), 0) << sink.lastText().toStdString();
        } else {
            ASSERT_EQ(sink.count(), 1);
            EXPECT_EQ(sink.shown[0].kind, TMsgKind::Information);
            EXPECT_TRUE(sink.lastText().startsWith("Mail Gönderilemedi. Nedeni:")) << sink.lastText().toStdString();
            EXPECT_GT(sink.lastText().size(), QString("Mail Gönderilemedi. Nedeni:").size());
            // Raised, the same failure is an error box that ends the caller's operation.
            EXPECT_THROW(SendMail("a@example.org", "Konu", "x", 0, QString(), 1, true), EAbort);
            // The first call only informed the user and returned. The two calls differ in the kind
            // of box and in the exception, not in the text.
            EXPECT_EQ(sink.shown.last().kind, TMsgKind::Error);
            EXPECT_EQ(sink.lastText(), sink.shown[0].text);
            EXPECT_EQ(server.received().size(), 0);
        }
        EXPECT_EQ(FBekle(), nullptr);
    }
}

TEST_F(MailSenderTest, TlsSettingsFallBackOnTheReportMailSection)
{
    TLocalSmtpServer server(TLocalSmtpServer::TMode::Implicit);
    configureAccount(server);
    WriteSetting("Rapor Mail", "Mail Server SSL Aktif", "1");
    WriteSetting("Rapor Mail", "TLS Kullan", "1");
    WriteSetting("Rapor Mail", "SSL Turu (0=utNoTLSSupport,1=utUseImplicitTLS,2=utUseRequireTLS,3=utUseExplicitTLS)",
                 "1");
    // The server speaks TLS from the first byte, which an opportunistic start in plain text could
    // not manage. A delivered mail therefore shows that all three values came from "Rapor Mail".
    SendMail("a@example.org", "Konu", "x", 0, QString(), 1, true);
    EXPECT_EQ(server.received().size(), 1);
    EXPECT_EQ(server.logins(), QStringList{"tls"});
    // The value read is kept under "MailServer" from now on.
    EXPECT_EQ(ReadSetting("MailServer", "TLS Kullan", "0"), "1");
}

TEST_F(MailSenderTest, WithoutAHostNothingIsSent)
{
    TLocalSmtpServer server(TLocalSmtpServer::TMode::Plain);
    configure(server);
    // Written after configure, which has just stored the real host. The other values stay valid,
    // so the missing host is the only reason to stop.
    WriteSetting("MailServer", "Mail Server Host", "");

    SendMail("a@example.org", "Konu", "x", 0, QString(), 1, false);
    ASSERT_EQ(sink.count(), 1);
    EXPECT_EQ(sink.shown[0].kind, TMsgKind::Information);
    EXPECT_EQ(sink.lastText(), "Mail Ayarlarınızı Yapınız");
    EXPECT_EQ(FBekle(), nullptr);

    EXPECT_THROW(SendMail("a@example.org", "Konu", "x", 0, QString(), 1, true), EAbort);
    EXPECT_EQ(sink.shown.last().kind, TMsgKind::Error);
    EXPECT_EQ(sink.lastText(), "Mail Ayarlarınızı Yapınız");
    EXPECT_EQ(FBekle(), nullptr);
    EXPECT_EQ(server.connections(), 0);
    EXPECT_EQ(sink.dialogs, 0);
}

TEST_F(MailSenderTest, EmptyRecipientOpensTheMailForm)
{
    TLocalSmtpServer server(TLocalSmtpServer::TMode::Plain);
    configure(server);
    QString caption;
    QString sendButton;
    // Runs in place of the user while SendMail waits for the form. The cast to a reference throws
    // if another kind of dialog turns up, so the test cannot pass on the wrong one.
    sink.onDialog = [&](QDialog& dialog) {
        auto& form = dynamic_cast<TFMailForm&>(dialog);
        caption = form.windowTitle();
        sendButton = form.BtnPost->text();
        EXPECT_EQ(form.eKonu->text(), "Eski konu");
        form.eKime->setText("ayse@example.org; Can <can@example.org>");
        form.eCC->setText("muhasebe@example.org");
        form.eKonu->setText("Yeni konu");
        form.eIcerik->setPlainText("Formdan gelen içerik");
        return int(mrOk);
    };
    SendMail("", "Eski konu", "Eski içerik", 0, QString(), 1, true);
    EXPECT_EQ(caption, "Mail Form");
    EXPECT_EQ(sendButton, "&Gönder");
    auto mails = server.received();
    ASSERT_EQ(mails.size(), 1) << sink.lastText().toStdString();
    // Copy recipients join the envelope after those from the To field; the header alone would not
    // get the mail to them.
    EXPECT_EQ(mails[0].RcptTo, (QStringList{"ayse@example.org", "can@example.org", "muhasebe@example.org"}));
    QJsonObject m = parseMail(mails[0].Content);
    EXPECT_EQ(header(m, "Subject"), "Yeni konu");
    EXPECT_EQ(header(m, "Cc"), "muhasebe@example.org");
    EXPECT_EQ(m["parts"].toArray()[0].toObject()["text"].toString().trimmed(), "Formdan gelen içerik");

    // "Gönder" with an empty "Kime" ends the operation.
    sink.onDialog = [](QDialog& dialog) {
        dynamic_cast<TFMailForm&>(dialog).eKonu->setText("Konu");
        return int(mrOk);
    };
    // The form was confirmed with only a subject, so this is reported as a missing recipient
    // before any mail goes out.
    EXPECT_THROW(SendMail("", "Konu", "x", 0, QString(), 2, true), EAbort);
    EXPECT_EQ(sink.lastText(), "Gönderilecek Kişi Bilgisi Mevcut Değil!");
    EXPECT_EQ(FBekle(), nullptr);

    // Cancelling keeps the message as it was: without a recipient it cannot go.
    sink.onDialog = [](QDialog&) { return int(mrCancel); };
    // Blanks count as no recipient and open the form as well, which is why three dialogs are
    // expected at the end.
    SendMail("  ", "Konu", "x", 0, QString(), 3, false);
    EXPECT_TRUE(sink.lastText().startsWith("Mail Gönderilemedi. Nedeni:")) << sink.lastText().toStdString();
    EXPECT_EQ(server.received().size(), 1);
    EXPECT_EQ(sink.dialogs, 3);
}

TEST_F(MailSenderTest, LineBreaksInHeaderValuesAddNoHeader)
{
    TLocalSmtpServer server(TLocalSmtpServer::TMode::Plain);
    configure(server);
    WriteSetting("MailServer", "Standart GÖnderen Adı", "Rapor\r\nReply-To: kotu@example.net");
    // The single break would start a new header and the double one would end the headers and begin
    // the body. With the breaks removed, the whole text stays one subject line and the body is
    // still "x".
    SendMail("a@example.org", "Fatura\r\nBcc: gizli@example.net\r\n\r\nsahte gövde", "x", 0, QString(), 1, true);
    auto mails = server.received();
    ASSERT_EQ(mails.size(), 1) << sink.lastText().toStdString();
    const QJsonObject m = parseMail(mails[0].Content);
    // Comparing the complete list in order catches any additional header, whatever its name.
    EXPECT_EQ(headerNames(m), (QStringList{"Date", "From", "To", "Subject", "Message-ID", "MIME-Version",
                                           "Content-Type"}));
    EXPECT_EQ(header(m, "Subject"), "FaturaBcc: gizli@example.netsahte gövde");
    // The colon left in the name is a special character in an address header, so the name has to
    // be quoted.
    EXPECT_EQ(header(m, "From"), "\"RaporReply-To: kotu@example.net\" <rapor@example.org>");
    EXPECT_EQ(mails[0].RcptTo, QStringList{"a@example.org"});
    EXPECT_EQ(m["parts"].toArray()[0].toObject()["text"].toString(), "x");

    // A recipient list with a line break becomes one address the server refuses: no
    // second recipient, no extra header, nothing sent.
    SendMail("a@example.org\r\nBcc: gizli@example.net", "Konu", "x", 0, QString(), 2, false);
    EXPECT_EQ(server.received().size(), 1);
    EXPECT_TRUE(sink.lastText().startsWith("Mail Gönderilemedi. Nedeni:")) << sink.lastText().toStdString();
}

TEST_F(MailSenderTest, PasswordNeverAppearsInWhatTheProgramShowsOrLogs)
{
    // Created before the first mail, so that the dialogue of the refused log-in is captured too.
    TOutputCapture output;
    TLocalSmtpServer server(TLocalSmtpServer::TMode::StartTls);
    configure(server);
    // A refused log-in, a server that is gone, and a good mail.
    WriteSetting("MailServer", "Mail Server Password", "Yanlis-Parola-8812");
    // Has to come after configure, which stores the right password. The server records the attempt
    // even though it refuses it, hence one log-in and no mail.
    SendMail("a@example.org", "Konu", "x", 0, QString(), 1, false);
    ASSERT_EQ(sink.count(), 1);
    EXPECT_TRUE(sink.lastText().startsWith("Mail Gönderilemedi. Nedeni:")) << sink.lastText().toStdString();
    EXPECT_EQ(server.logins(), QStringList{"tls"});
    EXPECT_EQ(server.received().size(), 0);

    WriteSetting("MailServer", "Mail Server Password", server.password());
    SendMail("a@example.org", "Konu", "x", 0, QString(), 1, false);
    // Nothing listens on this port. The mail is again number 1 and so asks for a new connection;
    // the one kept from the good mail cannot hide the failure.
    WriteSetting("MailServer", "Mail Server Port", QString::number(TLocalFtpServer::closedPort()));
    SendMail("a@example.org", "Konu", "x", 0, QString(), 1, false);
    EXPECT_EQ(server.received().size(), 1);
    EXPECT_EQ(sink.count(), 2);

    QByteArray shown;
    for (const TMsgRequest& r : sink.shown)
        shown += (r.text + r.source + r.caption).toUtf8();
    // Taken before the checks start, since it ends the capture; failures reported below appear on
    // the real standard error.
    const QByteArray logged = output.text();
    const QByteArray mail = server.received()[0].Content;
    for (const QString& password : {QString("Yanlis-Parola-8812"), server.password()}) {
        // The password as it is and as the log-in mechanisms carry it.
        const QByteArray p = password.toUtf8();
        const QByteArray u = server.user().toUtf8();
        // SMTP's LOGIN sends the password alone in Base64, and PLAIN sends a zero byte, the user,
        // another zero byte and the password encoded together. The position of the bytes changes
        // the Base64 text, so the second form would not be found by looking for the first.
        for (const QByteArray& secret : {p, p.toBase64(), ('\0' + u + '\0' + p).toBase64()}) {
            SCOPED_TRACE(secret.constData());
            EXPECT_FALSE(shown.contains(secret));
            EXPECT_FALSE(logged.contains(secret));
            EXPECT_FALSE(mail.contains(secret));
        }
    }
}
