/*
 * Drives the SMS form and the gateway helper functions from end to end against a local HTTP
 * server, and checks the exact requests, message boxes and log lines that result. A test writes
 * settings that choose a gateway, sets the canned reply or handler, fills a form, calls a button
 * handler directly and then reads the server's recorded requests and the sink's recorded boxes.
 * The settings must be in place before the button is pressed. The bulk tests also need a fake
 * phone book to exist at that moment, and they read back the send log written for the run.
 */
#include "Abort.h"
#include "LocalHttpServer.h"
#include "SendSMS.h"
#include "Session.h"
#include "Settings.h"
#include "SmsGateways.h"
#include "SmsTestSupport.h"
#include "SoapTestSupport.h"
#include "TestFSDM.h"

#include <QComboBox>
#include <QDate>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// A message with every XML special character, a line break and Turkish letters.
const QString kMessage = QStringLiteral("Çay & <kek> \"şişe\" 'ığ'\nİkinci satır");
// Has to stay the escaped form of kMessage, character for character: & < > and both quote kinds
// become entities, while the line break and the Turkish letters go through unchanged. Edit the two
// together.
const QString kMessageXml =
    QStringLiteral("Çay &amp; &lt;kek&gt; &quot;şişe&quot; &apos;ığ&apos;\nİkinci satır");
// Holds two characters that every encoding must change: it goes out as p&amp;&lt;ss in XML and as
// p%26%3Css in a form post, so a skipped encoding step shows up in the compared bodies.
const QString kPassword = QStringLiteral("p&<ss");

// Resolves the Actions folder first and then looks the name up below it, the folder in which the
// tests expect both the exchange log and the bulk send log.
QString actionPath(const QString& name)
{
    return AppPaths::FindFile(AppPaths::Resolve(QStringLiteral("Actions")) + '/' + name);
}

// Builds the name from today's date at the time of the call, so 5 March 2024 gives
// Sms_05.03.24.log.
QString smsLogName()
{
    return QStringLiteral("Sms_") + QDate::currentDate().toString(QStringLiteral("dd.MM.yy")) + QStringLiteral(".log");
}

// The text of the first element of that name in the XML.
QString xmlElementText(const QByteArray& xml, const QString& name)
{
    // Reading through a real parser gives the text with its entities decoded, so a caller can
    // compare it with what was typed and proves at the same time that the body is well formed up
    // to that element.
    QXmlStreamReader r(xml);
    // atEnd() is also true after a parse error, so a broken document ends the loop instead of
    // spinning.
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == name)
            return r.readElementText();
    // A visible marker rather than an empty string, so that an absent element can be told from an
    // empty one in a failed comparison.
    return QStringLiteral("<missing>");
}

// Gives every test its own settings database, server and message sink. Tests talk to the form
// through its public widgets and handlers, and see the outcome through the server and the sink.
class SendSmsTest : public ::testing::Test {
protected:
    // The members are constructed before this body runs, so the CONFIG table can be created here.
    // Settings are cached outside the fixture, and clearing the cache keeps values read by an
    // earlier test from hiding the ones this test writes.
    SendSmsTest()
    {
        fx.db().schemaTable("CONFIG");
        ClearSettingCache();
    }
    // Runs before fx is destroyed, and leaves no cached value of this test's database for the next
    // one.
    ~SendSmsTest() override { ClearSettingCache(); }

    std::unique_ptr<TFSendSMS> form()
    {
        auto f = CreateForm<TFSendSMS>();
        return f;
    }
    // Sets every input in one go, so a test that reuses a form has no leftover field. The seven
    // strings are easily swapped: user, password, company, credit, originator, message, number.
    static void fill(TFSendSMS& f, const QString& user, const QString& pw, const QString& company, const QString& credit,
                     const QString& originator, const QString& message, const QString& number)
    {
        f.txtUser->setText(user);
        f.txtPw->setText(pw);
        f.txtCompany->setText(company);
        f.txtCredit->setText(credit);
        // Changes the edit text of the combo box without adding an entry to its list, as typing
        // would.
        f.cmbOriginator->setEditText(originator);
        f.memMsg->setPlainText(message);
        f.txtGSMNu->setText(number);
    }

    // The Mobilus gateway: a credit of 900 with one originator, an id for every send
    // but the one to 5002, which gets the status and body given.
    void mobilusFailingFor5002(int status, const QByteArray& body)
    {
        // status and body are captured by value because the handler is called long after this
        // function has returned.
        server.setHandler([status, body](const TLocalHttpServer::Request& req) {
            TLocalHttpServer::Response r;
            // The credit query is recognised by its Action 4 and has to be answered before the
            // number is looked at, since a bulk run asks for the credit ahead of its sends.
            if (req.body.contains("<Action>4</Action>")) {
                r.body = "900\nZENKORA\n";
            } else if (req.body.contains("<Numbers>5002</Numbers>")) {
                r.status = status;
                r.body = body;
            } else {
                r.body = "MSGID";
            }
            return r;
        });
    }

    // Declared first and so destroyed last: the database outlives the server and the sink.
    TTestFSDM fx;
    TLocalHttpServer server;
    TPasswordSink sink;
};

} // namespace

TEST(SmsGatewaysTest, ValuesAreEscapedAndSubstitutedInOnePass)
{
    // The value for MESAJ itself contains [TELNO]. It must come out literally, not as 5, which
    // replacing one placeholder after another over the whole text could not guarantee. A
    // placeholder without a value, [OTHER], stays as it is.
    const QString filled = FillSmsTemplate("<a>[UNAME]</a><b>[PWD]</b><c>[MESAJ]</c><d>[TELNO]</d><e>[OTHER]</e>",
                                           {{"UNAME", "ali"}, {"PWD", "x</b>"}, {"MESAJ", "ara [TELNO] &"}, {"TELNO", "5"}});
    EXPECT_EQ(filled, "<a>ali</a><b>x&lt;/b&gt;</b><c>ara [TELNO] &amp;</c><d>5</d><e>[OTHER]</e>");
    // A space becomes %20 and a real plus becomes %2B, so neither can be mistaken for the other on
    // decoding. An empty value still sends its name with the equals sign.
    EXPECT_EQ(SmsFormFields({{"mesaj", "Çay & su=1+2 ?"}, {"baslik", ""}}),
              "mesaj=%C3%87ay%20%26%20su%3D1%2B2%20%3F&baslik=");
    // The Mobilus user name is the user and the company joined by a hyphen, here ali-F1.
    EXPECT_EQ(MobilusCreditBody("ali", "F1", "p<w"),
              "<MainReportRoot><UserName>ali-F1</UserName><PassWord>p&lt;w</PassWord><Action>4</Action></MainReportRoot>");
}

TEST(SmsGatewaysTest, MobilusCodesAndCreditReplies)
{
    EXPECT_EQ(MobilusCodeMessage("02"), "Yetersiz kredi");
    EXPECT_EQ(MobilusCodeMessage("16"), "User başarıyla eklendi");
    // A code is exactly two digits from the known list. The near misses matter because an empty
    // result is how a reply is told from an error: a message id must not be read as a code.
    for (const char* notCode : {"00", "17", "2", "002", "02\n", "ab", ""})
        EXPECT_EQ(MobilusCodeMessage(notCode), "") << notCode;

    // The first line is the credit and the following lines are originators, each ended by a line
    // feed. A carriage return before the feed is dropped, as the second row shows.
    const struct {
        const char* reply;
        const char* credit;
        QStringList originators;   // empty: no originator, the parse fails
    } rows[] = {
        {"500\nSENDER\n", "500", {"SENDER"}},
        {"500\r\nA\r\nB\r\n", "500", {"A", "B"}},
        {"500\nA\nB", "500", {"A"}},   // the last piece has no line feed
        {"500\nSENDER", "", {}},
        {"500\n", "", {}},
        {"500", "", {}},
    };
    for (const auto& r : rows) {
        // A credit without any complete originator line is an error, not a partial result, so the
        // amount 500 in such a reply is not handed back.
        if (r.originators.isEmpty()) {
            EXPECT_THROW(ParseMobilusCredit(r.reply), std::runtime_error) << r.reply;
            continue;
        }
        const TMobilusCredit c = ParseMobilusCredit(r.reply);
        EXPECT_EQ(c.credit, r.credit);
        EXPECT_EQ(c.originators, r.originators) << r.reply;
    }
}

TEST_F(SendSmsTest, SendChecksComeInOrder)
{
    // With both the XML and the form-post switch off, the Mobilus gateway is used, so this address
    // serves the rows whose xml is false.
    fx.setting("CRMSMS", "Mobilus SMS Adresi", server.url("/com.mobilus"));
    const QString credentials = "Lütfen kullanıcı bilgilerinizi tam olarak giriniz";
    const QString ask = "Lütfen \"Bilgileri İste\" butonuna basarak\nKredi ve Originator bilgilerinizi ayarlayınız";
    const QString noMessage = "Lütfen mesajınızı giriniz";
    const QString noNumber = "Lütfen telefon numarasını giriniz";
    // Rows with several gaps fix the order of the checks. The fourth lacks the credit, the message
    // and the number and must ask for the credit; the sixth lacks the message and the number and
    // must ask for the message.
    const struct {
        bool xml;
        const char *user, *pw, *company, *credit, *originator, *message, *number;
        QString expected;   // empty: it is sent
    } rows[] = {
        {false, "", "", "", "", "", "", "", credentials},
        {false, "u", "p", "", "5", "O", "m", "1", credentials},
        {false, "u", "", "c", "5", "O", "m", "1", credentials},
        {false, "u", "p", "c", "", "O", "", "", ask},
        {false, "u", "p", "c", "5", "", "m", "1", ask},
        {false, "u", "p", "c", "5", "O", "", "", noMessage},
        {false, "u", "p", "c", "5", "O", "m", "", noNumber},
        {false, "u", "p", "c", "5", "O", "m", "1", QString()},
        // The XML gateway needs neither the company nor the credit.
        {true, "u", "p", "", "", "", "", "1", noMessage},
        {true, "", "p", "", "", "", "m", "1", credentials},
        {true, "u", "p", "", "", "", "m", "1", QString()},
    };
    // One reply serves both gateways: OK1 is not a Mobilus error code, so a send that gets through
    // shows no box.
    server.setResponse(200, "OK1");
    for (const auto& r : rows) {
        // Written on every row, also when off, because the setting outlives the row and would
        // otherwise carry over into the next one.
        fx.setting("CRMSMS", "XML Post SMS Aktif", r.xml ? "1" : "0");
        fx.setting("CRMSMS", "URL Post SMS Adresi", server.url("/xml"));
        auto f = form();
        fill(*f, r.user, r.pw, r.company, r.credit, r.originator, r.message, r.number);
        // The sink and the server are shared by all rows, so both records are emptied right before
        // the click to make the counts below belong to this row.
        sink.shown.clear();
        server.clearRequests();
        f->btnSendClick();
        if (r.expected.isEmpty()) {
            EXPECT_EQ(sink.count(), 0) << sink.lastText().toStdString();
            EXPECT_EQ(server.requests().size(), 1);
        } else {
            ASSERT_EQ(sink.count(), 1);
            EXPECT_EQ(sink.shown[0].kind, TMsgKind::Information);
            EXPECT_EQ(sink.lastText(), r.expected);
            // A failed check must stop the send before anything reaches the gateway.
            EXPECT_EQ(server.requests().size(), 0);
        }
    }
}

TEST_F(SendSmsTest, FormPostSendsEncodedFieldsWithItsHeadersAndKeepsCookies)
{
    fx.setting("CRMSMS", "URL Post SMS Aktif", "1");
    fx.setting("CRMSMS", "URL Post SMS Adresi", server.url("/kurecellapiV2/api-center/"));
    TLocalHttpServer::Response first;
    first.contentType = "text/html";
    first.body = "1500";
    // The Path attribute is there to be left out: the next request may return the name and value
    // alone.
    first.headers = {{"Set-Cookie", "oturum=abc123; Path=/"}};
    server.setResponse(first);
    auto f = form();
    fill(*f, "ali", kPassword, "F1", "", "", kMessage, "5321234567");
    // This gateway's whole reply body is taken as the credit. It names no originator, which is why
    // one is typed in before the send; without it the send would stop at its checks.
    f->btnGetCreditOriginatorClick();
    EXPECT_EQ(f->txtCredit->text(), "1500");

    server.setResponse(200, "ID:77");
    f->cmbOriginator->setEditText("ZEN&KORA");
    f->btnSendClick();
    EXPECT_EQ(sink.count(), 0) << sink.lastText().toStdString();
    ASSERT_EQ(server.requests().size(), 2);
    const auto credit = server.requests()[0];
    EXPECT_EQ(credit.method, "POST");
    EXPECT_EQ(credit.path, "/kurecellapiV2/api-center/");
    // apiNo tells the two calls apart, 2 for the credit and 1 for a send. The company is not part
    // of either body.
    EXPECT_EQ(credit.body, "apiNo=2&user=ali&pass=p%26%3Css");
    const auto send = server.requests()[1];
    EXPECT_EQ(send.body, "apiNo=1&user=ali&pass=p%26%3Css&mesaj=%C3%87ay%20%26%20%3Ckek%3E%20%22%C5%9Fi%C5%9Fe%22%20"
                         "%27%C4%B1%C4%9F%27%0A%C4%B0kinci%20sat%C4%B1r&numaralar=5321234567&baslik=ZEN%26KORA");
    // Decoded, the fields are what was typed.
    const QUrlQuery fields(QString::fromLatin1(send.body));
    // Closes the circle on the encoded text above: decoding has to give back the ampersand, the
    // quotes and the line break exactly.
    EXPECT_EQ(fields.queryItemValue("mesaj", QUrl::FullyDecoded), kMessage);
    EXPECT_EQ(send.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(send.header("Accept"), "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    EXPECT_EQ(send.header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(send.header("Cookie"), "oturum=abc123");
}

TEST_F(SendSmsTest, FormPostFailuresEndWithTheAddressBox)
{
    fx.setting("CRMSMS", "URL Post SMS Aktif", "1");
    fx.setting("CRMSMS", "URL Post SMS Adresi", server.url("/api"));
    auto f = form();
    fill(*f, "ali", "pw", "F1", "", "", "m", "5");
    server.setResponse(500, "bozuk");
    // The failure is reported in a box first and then ends the action by an EAbort, so a caller's
    // following steps are not run.
    EXPECT_THROW(f->btnGetCreditOriginatorClick(), EAbort);
    ASSERT_EQ(sink.count(TMsgKind::Error), 1);
    EXPECT_TRUE(sink.lastText().startsWith("<" + server.url("/api") + "> Sayfa Açılamadı.")) << sink.lastText().toStdString();
    EXPECT_EQ(f->txtCredit->text(), "");

    // A gateway that keeps the connection open without answering: the read time-out of
    // 5 s ends it.
    auto released = std::make_shared<std::atomic<bool>>(false);
    server.setHandler([released](const TLocalHttpServer::Request&) {
        // Waits at most 300 times 50 ms, 15 s, so a client that never gives up still cannot hang
        // the test run. Setting the flag ends the wait within about one 50 ms step.
        for (int i = 0; i < 300 && !*released; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return TLocalHttpServer::Response{};
    });
    QElapsedTimer t;
    t.start();
    EXPECT_THROW(f->btnGetCreditOriginatorClick(), EAbort);
    *released = true;
    // The limit of 5 s is checked with 100 ms to spare for timer inaccuracy.
    EXPECT_GE(t.elapsed(), 4900);
    EXPECT_LT(t.elapsed(), 15000);   // well before the 60 s of the whole exchange
    EXPECT_TRUE(sink.lastText().contains("Sayfa Açılamadı.")) << sink.lastText().toStdString();
    // The address box shows details of the failed request, and the password that went into its
    // body must not be among them.
    EXPECT_FALSE(sink.lastText().contains("pw"));
}

TEST_F(SendSmsTest, XmlPostFillsTheTemplatesAndLogsWithoutThePassword)
{
    fx.setting("CRMSMS", "XML Post SMS Aktif", "1");
    // The XML gateway shares this send address setting with the form-post gateway; just its
    // balance query has a setting of its own.
    fx.setting("CRMSMS", "URL Post SMS Adresi", server.url("/send"));
    fx.setting("CRMSMS", "URL Bakiye SMS Adresi", server.url("/kredi"));
    server.setResponse(200, "<SONUC>OK</SONUC>");
    auto f = form();
    // The company carries markup characters because this gateway sends it as the heading, baslik.
    // The originator is left empty and plays no part.
    fill(*f, "ali", kPassword, "Şirket<1>", "", "", kMessage, "5321234567");
    f->btnSendClick();
    ASSERT_EQ(server.requests().size(), 1);
    const auto send = server.requests()[0];
    EXPECT_EQ(send.method, "POST");
    EXPECT_EQ(send.path, "/send");
    // Compared after decoding from UTF-8, so the Turkish letters are checked as characters and a
    // wrong body encoding fails here.
    EXPECT_EQ(QString::fromUtf8(send.body),
              "<SMS><oturum><kullanici>ali</kullanici><sifre>p&amp;&lt;ss</sifre></oturum><mesaj><baslik>Şirket&lt;1&gt;"
              "</baslik><metin>" + kMessageXml + "</metin><alicilar>5321234567</alicilar></mesaj></SMS>");
    EXPECT_EQ(xmlElementText(send.body, "metin"), kMessage);

    server.setResponse(200, "KREDI 42");
    f->btnGetCreditOriginatorClick();
    EXPECT_EQ(f->txtCredit->text(), "KREDI 42");
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[1].path, "/kredi");
    EXPECT_EQ(server.requests()[1].body,
              "<RAPOR><oturum><kullanici>ali</kullanici><sifre>p&amp;&lt;ss</sifre></oturum></RAPOR>");

    // The credit query still asks for the company.
    f->txtCompany->clear();
    // Refused on the client's side: the request count below stays at 2.
    f->btnGetCreditOriginatorClick();
    EXPECT_EQ(sink.lastText(), "Bağlantı parametreleri eksik.Lütfen bilgilerinizi kontrol ediniz");
    EXPECT_EQ(server.requests().size(), 2);

    // The exchange log holds the request with its password masked, and the replies of both the
    // send and the credit query.
    const QByteArray log = ReadSmsFile(actionPath(smsLogName()));
    EXPECT_TRUE(log.contains(QString("Gönderilen :<SMS><oturum><kullanici>ali</kullanici><sifre>*****</sifre>").toUtf8()))
        << log.constData();
    EXPECT_TRUE(log.contains(QString("Sms Sonuç:<SONUC>OK</SONUC>").toUtf8()));
    EXPECT_TRUE(log.contains(QString("Sms Sonuç:KREDI 42").toUtf8()));
    // Checked in the escaped and in the raw form, since masking one spelling would not cover the
    // other.
    EXPECT_FALSE(log.contains("p&amp;&lt;ss"));
    EXPECT_FALSE(log.contains("p&<ss"));
}

TEST_F(SendSmsTest, MobilusSendsAGetWithTheXmlBody)
{
    fx.setting("CRMSMS", "Mobilus SMS Adresi", server.url("/com.mobilus"));
    // The final line feed counts: without it the last originator, IKINCI, would be dropped and the
    // list below would hold one entry. The first entry becomes the current one.
    server.setResponse(200, "500\nZENKORA\nIKINCI\n");
    auto f = form();
    fill(*f, "ali", kPassword, "F1", "", "", kMessage, "5321234567");
    f->btnGetCreditOriginatorClick();
    EXPECT_EQ(f->txtCredit->text(), "500");
    EXPECT_EQ(f->cmbOriginator->count(), 2);
    EXPECT_EQ(f->cmbOriginator->currentText(), "ZENKORA");

    server.setResponse(200, "MSG-1");
    f->btnSendClick();
    ASSERT_EQ(server.requests().size(), 2);
    const auto credit = server.requests()[0];
    // This gateway is asked with GET although the request has a body; the HTTP client must not
    // switch it to POST or leave the body out.
    EXPECT_EQ(credit.method, "GET");
    EXPECT_EQ(credit.path, "/com.mobilus");
    EXPECT_EQ(credit.body, "<MainReportRoot><UserName>ali-F1</UserName><PassWord>p&amp;&lt;ss</PassWord>"
                           "<Action>4</Action></MainReportRoot>");
    const auto send = server.requests()[1];
    EXPECT_EQ(send.method, "GET");
    EXPECT_EQ(QString::fromUtf8(send.body),
              "<MainmsgBody><UserName>ali-F1</UserName><PassWord>p&amp;&lt;ss</PassWord><Action>0</Action><Mesgbody>" +
                  kMessageXml + "</Mesgbody><Numbers>5321234567</Numbers><Originator></Originator><SDate></SDate>"
                                "</MainmsgBody>");
    EXPECT_EQ(xmlElementText(send.body, "Mesgbody"), kMessage);
    EXPECT_EQ(sink.count(), 0);
}

TEST_F(SendSmsTest, MobilusCreditRepliesAndFailures)
{
    fx.setting("CRMSMS", "Mobilus SMS Adresi", server.url("/com.mobilus"));
    // Each form starts with the credit "eski". It may be replaced by a reply that parses, and has
    // to survive an unfinished list, an error code and an HTTP failure.
    const struct {
        int status;
        const char* reply;
        QStringList boxes;   // the boxes shown, in order
        const char* credit;  // txtCredit afterwards
    } rows[] = {
        {200, "500\nSENDER\n", {}, "500"},
        {200, "500\nSENDER", {"Rapor bilgisi işlenemiyor. (397)"}, "eski"},
        {200, "02", {"Yetersiz kredi"}, "eski"},
        {500, "hata", {"Dönüş bilgisi alınamadı. (287)", "Sunucudan bilgi alınamıyor. (393)"}, "eski"},
    };
    for (const auto& r : rows) {
        server.setResponse(r.status, r.reply);
        auto f = form();
        fill(*f, "ali", "pw", "F1", "eski", "", "", "");
        sink.shown.clear();
        // Not every row ends by an EAbort, so it is swallowed here and the rows are judged by the
        // boxes and the credit field.
        try {
            f->btnGetCreditOriginatorClick();
        } catch (const EAbort&) {
        }
        QStringList boxes;
        for (const auto& m : sink.shown)
            boxes << m.text;
        EXPECT_EQ(boxes, r.boxes) << r.reply;
        EXPECT_EQ(f->txtCredit->text(), r.credit) << r.reply;
    }

    // No server at the address: the request cannot be sent.
    quint16 closedPort = 0;
    {
        // The server is started just to obtain a port and is gone at the end of the block, so
        // nothing listens on that port when the form connects.
        TLocalHttpServer gone;
        closedPort = gone.port();
    }
    fx.setting("CRMSMS", "Mobilus SMS Adresi", QString("http://127.0.0.1:%1/com.mobilus").arg(closedPort));
    auto f = form();
    fill(*f, "ali", "pw", "F1", "", "", "", "");
    sink.shown.clear();
    EXPECT_THROW(f->btnGetCreditOriginatorClick(), EAbort);
    // The low-level step reports first and the credit query second. The first number tells a
    // request that could not be sent, 285, from a reply that failed, 287 in the table above.
    ASSERT_EQ(sink.count(), 2);
    EXPECT_EQ(sink.shown[0].text, "Sorgu bilgisi gönderilemedi. (285)");
    EXPECT_EQ(sink.shown[1].text, "Sunucudan bilgi alınamıyor. (393)");
}

TEST_F(SendSmsTest, TtMesajSendsThroughTheServiceWithTheCompanyAsOriginator)
{
    fx.setting("CRMSMS", "SMS Firma", "ttmesaj");
    fx.setting("CRMSMS", "ttmesaj Servis Adresi", server.url("/"));
    server.setResponse(200, SoapReplyEnvelope("<sendSingleSMSResponse xmlns=\"http://tempuri.org/\"><sendSingleSMSResult>"
                                              "*OK*4711</sendSingleSMSResult></sendSingleSMSResponse>"));
    auto f = form();
    // The originator BASKA differs from the company on purpose, so the check of origin below shows
    // which of the two was used.
    fill(*f, "ali", kPassword, "ZENKORA", "5", "BASKA", kMessage, "5321234567");
    QString id;
    // The return value is the service's raw result, while the id receives what follows the *OK*
    // mark: *OK*4711 gives 4711.
    EXPECT_EQ(f->TTMesajSendSMS(kMessage, "5321234567", id), "*OK*4711");
    EXPECT_EQ(id, "4711");
    ASSERT_EQ(server.requests().size(), 1);
    const QByteArray body = server.requests()[0].body;
    EXPECT_EQ(xmlElementText(body, "message"), kMessage);
    EXPECT_EQ(xmlElementText(body, "password"), kPassword);
    EXPECT_EQ(xmlElementText(body, "origin"), "ZENKORA");
    EXPECT_EQ(xmlElementText(body, "sd"), "0");
    EXPECT_EQ(xmlElementText(body, "ed"), "0");
}

namespace {

// The phone book as the bulk send sees it: selected rows with their mobile numbers.
class TFakePhoneBook : public QWidget, public ISmsRecipients {
public:
    explicit TFakePhoneBook(QStringList selected) : m_selected(std::move(selected))
    {
        // Set in the constructor so that every fake can be found under this name from the start.
        setObjectName("FRehber");
    }
    int SmsSelectedCount() const override { return int(m_selected.size()); }
    // Records the order in which rows are visited, which the requests alone cannot show, since a
    // row without a number sends nothing. An index out of range gives an empty string.
    QString SmsFocusSelected(int index) override
    {
        focused << index;
        return m_selected.value(index);
    }
    QList<int> focused;

private:
    QStringList m_selected;
};

} // namespace

TEST_F(SendSmsTest, BulkSendGoesOverTheSelectionLastFirstAndLogsEachNumber)
{
    fx.setting("CRMSMS", "Mobilus SMS Adresi", server.url("/com.mobilus"));
    fx.setting("SMS", "SMS Kullanıcı Kodu", "ALI");
    fx.setting("SMS", "SMS Şirket", "F9");
    // An empty stored password is what makes the run ask for one.
    fx.setting("SMS", "SMS Şifre", "");
    // The reply arrives with status 200, so the failure lies in the code 10 alone. Such a refusal
    // concerns one number and the run goes on.
    mobilusFailingFor5002(200, "10");   // "SMS gönderilemedi"
    TEditorRecorder editor;
    const QString record = editor.record();

    // The second row has no mobile number: it is visited like the others but skipped for sending,
    // which gives four visits and three sends.
    TFakePhoneBook book({"5001", "", "5002", "5003"});
    auto f = form();
    f->memMsg->setPlainText("Yarın\nkapalıyız");
    // Answers the password box. The ampersand must reach the request escaped, as gizli&amp;.
    sink.typed = "gizli&";
    f->BitBtn1Click();

    EXPECT_EQ(sink.boxes, QStringList{"Şifre"});
    ASSERT_EQ(sink.echoModes.size(), 1);
    EXPECT_EQ(sink.echoModes[0], QLineEdit::Password);
    ASSERT_GE(sink.count(), 2);
    EXPECT_EQ(sink.shown[0].kind, TMsgKind::Confirmation);
    EXPECT_EQ(sink.shown[0].text, "Mesaj Seçili Tüm Kişilere Gönderilecektir");
    EXPECT_EQ(sink.lastText(), "SMS gönderilemedi");

    // The selection is walked from the highest index down, so 5003 is sent first and 5001 last.
    EXPECT_EQ(book.focused, (QList<int>{3, 2, 1, 0}));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4);   // the credit query and three sends
    EXPECT_TRUE(requests[0].body.contains("<UserName>ALI-F9</UserName><PassWord>gizli&amp;</PassWord><Action>4"));
    EXPECT_TRUE(requests[1].body.contains("<Numbers>5003</Numbers>"));
    EXPECT_TRUE(requests[2].body.contains("<Numbers>5002</Numbers>"));
    EXPECT_TRUE(requests[3].body.contains("<Numbers>5001</Numbers>"));

    const QString logName = SmsSendLogName();
    EXPECT_TRUE(QRegularExpression("^SMS\\d{8}\\.Txt$").match(logName).hasMatch()) << logName.toStdString();
    // The log begins with the message, its line break turned into a space so that it fills one
    // line, and continues with one line per number sent. The row without a number leaves no line.
    EXPECT_EQ(ActionLogTexts(logName),
              (QStringList{"Yarın kapalıyız", "5003", "5002 HATA: 10 SMS gönderilemedi", "5001"}));
    // The editor is started as a separate step that may finish after the click returns. Waiting
    // for the closing line feed avoids reading a half-written path.
    ASSERT_TRUE(WaitForSms([&] { return ReadSmsFile(record).endsWith('\n'); }));
    EXPECT_EQ(QString::fromUtf8(ReadSmsFile(record)), actionPath(logName) + '\n');
    EXPECT_EQ(f->ModalResult(), mrOk);
}

TEST_F(SendSmsTest, BulkSendTakesTheScrambledPasswordAndStopsAtAFailure)
{
    fx.setting("CRMSMS", "Mobilus SMS Adresi", server.url("/com.mobilus"));
    // The setting holds the password in scrambled form. The run has to unscramble it before use,
    // as the request below carries the plain text, and then shows no password box.
    fx.setting("SMS", "SMS Şifre", ScramblePassword("kayitli"));
    // An HTTP failure, unlike the error code in the test above, ends the whole run.
    mobilusFailingFor5002(503, "");
    TEditorRecorder editor;
    const QString record = editor.record();

    TFakePhoneBook book({"5001", "5002", "5003"});
    auto f = form();
    f->memMsg->setPlainText("Merhaba");
    EXPECT_THROW(f->BitBtn1Click(), EAbort);
    EXPECT_TRUE(sink.boxes.isEmpty());
    EXPECT_TRUE(server.requests()[0].body.contains("<PassWord>kayitli</PassWord>"));
    // The three are the credit query, 5003 and 5002, in that order.
    EXPECT_EQ(server.requests().size(), 3);   // the run ends at 5002; 5001 is never sent
    EXPECT_EQ(sink.lastText(), "Program Akışı Durduruldu");
    // The number that stopped the run is still logged with its error, so the log shows how far the
    // run came.
    EXPECT_EQ(ActionLogTexts(SmsSendLogName()),
              (QStringList{"Merhaba", "5003", "5002 HATA: Gönderilemedi"}));
    // An editor started by mistake would write its record a little later, so its absence means
    // something only after a pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(QFile::exists(record));   // the log is not opened
    EXPECT_NE(f->ModalResult(), mrOk);
}

TEST_F(SendSmsTest, BulkSendAsksNothingWithoutThePhoneBookAndStopsOnNo)
{
    auto f = form();
    f->memMsg->setPlainText("Merhaba");
    // No phone book exists yet, so the click ends without even the confirmation question.
    f->BitBtn1Click();
    EXPECT_EQ(sink.count(), 0);

    TFakePhoneBook book({"5001"});
    // Refusing the question has to end the run before a row is visited.
    sink.answers = {TMsgAnswer::No};
    f->BitBtn1Click();
    EXPECT_EQ(sink.count(), 1);
    EXPECT_TRUE(book.focused.isEmpty());

    // A cancelled password box stops the run before anything is asked of the gateway.
    fx.setting("SMS", "SMS Şifre", "");
    // From here the password box is dismissed. Together with the empty stored password this ends
    // the run ahead of the credit query.
    sink.cancel = true;
    f->BitBtn1Click();
    EXPECT_EQ(sink.boxes.size(), 1);
    EXPECT_EQ(server.requests().size(), 0);
    EXPECT_TRUE(book.focused.isEmpty());
}

// The vendors' hosts are not built in: a gateway whose address is not set names its
// setting and sends nothing.
TEST_F(SendSmsTest, AnUnsetGatewayAddressNamesItsSetting)
{
    // The key depends on the gateway and on the action: form post uses one address for both, while
    // XML post has a separate one for the credit query.
    const struct {
        const char* urlPost;
        const char* xmlPost;
        bool credit;
        const char* key;
    } rows[] = {
        {"0", "0", true, "Mobilus SMS Adresi"},
        {"0", "0", false, "Mobilus SMS Adresi"},
        {"1", "0", true, "URL Post SMS Adresi"},
        {"1", "0", false, "URL Post SMS Adresi"},
        {"0", "1", true, "URL Bakiye SMS Adresi"},
        {"0", "1", false, "URL Post SMS Adresi"},
    };
    for (const auto& r : rows) {
        fx.setting("CRMSMS", "URL Post SMS Aktif", r.urlPost);
        fx.setting("CRMSMS", "XML Post SMS Aktif", r.xmlPost);
        auto f = form();
        // Fully filled in, so the send passes its field checks and gets as far as looking for the
        // address.
        fill(*f, "ali", "pw", "F1", "5", "O", "m", "5001");
        sink.shown.clear();
        EXPECT_THROW(r.credit ? f->btnGetCreditOriginatorClick() : f->btnSendClick(), EAbort);
        // Further boxes may follow from the calling steps; the one that names the setting has to
        // come first.
        ASSERT_GE(sink.count(), 1);
        EXPECT_EQ(sink.shown[0].text, QString("SMS adresi tanımlı değil: \"CRMSMS\" / \"%1\" ayarını giriniz.").arg(r.key))
            << r.key;
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

// Each gateway's reply for a number goes into the send log with that number; an error
// reply is marked as such and never looks like a plain "sent".
TEST_F(SendSmsTest, BulkSendLogsEachGatewaysReplyWithTheNumber)
{
    fx.setting("SMS", "SMS Şifre", ScramblePassword("pw"));
    fx.setting("CRMSMS", "Mobilus SMS Adresi", server.url("/com.mobilus"));
    fx.setting("CRMSMS", "ttmesaj Servis Adresi", server.url("/"));
    fx.setting("CRMSMS", "URL Post SMS Adresi", server.url("/post"));
    fx.setting("CRMSMS", "URL Bakiye SMS Adresi", server.url("/kredi"));
    server.setHandler([](const TLocalHttpServer::Request& req) {
        TLocalHttpServer::Response r;
        // The number decides the outcome for all gateways alike, so the differences in the log
        // come from how each reply is read.
        const bool failing = req.body.contains("5002");
        // Credit queries are sorted out first, by path or by apiNo=2, and always succeed;
        // otherwise a run would end before its first send.
        if (req.path == "/com.mobilus" || req.path == "/kredi" || req.body.startsWith("apiNo=2")) {
            // The same text suits all gateways: Mobilus needs the credit and an originator on
            // lines of their own, the others have no such need.
            r.body = "900\nZENKORA\n";
        } else if (req.path == "/service1.asmx") {
            r.body = SoapReplyEnvelope("<sendSingleSMSResponse xmlns=\"http://tempuri.org/\"><sendSingleSMSResult>" +
                                       QByteArray(failing ? "WP:Kara liste" : "*OK*77") +
                                       "</sendSingleSMSResult></sendSingleSMSResponse>");
        } else if (req.body.startsWith("apiNo=1")) {
            // Both answers come with status 200. This gateway's text is not interpreted but logged
            // as Sonuç, so the reader of the log can see the refusal.
            r.body = failing ? "HATALI NUMARA" : "OK";
        } else {   // the XML gateway
            r.status = failing ? 500 : 200;
            r.body = failing ? "RED" : "<OK/>";
        }
        return r;
    });
    // Each expected log is the message followed by the numbers from last to first. An id is logged
    // without its mark, so *OK*77 becomes 5003 77, and an XML refusal shows both its status and
    // its body.
    const struct {
        const char* firm;
        const char* urlPost;
        const char* xmlPost;
        QStringList log;
    } rows[] = {
        {"ttmesaj", "0", "0", {"m", "5003 77", "5002 HATA: WP:Kara liste", "5001 77"}},
        {"", "1", "0", {"m", "5003 Sonuç: OK", "5002 Sonuç: HATALI NUMARA", "5001 Sonuç: OK"}},
        {"", "0", "1", {"m", "5003", "5002 HATA: HTTP 500 RED", "5001"}},
    };
    TEditorRecorder editor;
    for (const auto& r : rows) {
        fx.setting("CRMSMS", "SMS Firma", r.firm);
        fx.setting("CRMSMS", "URL Post SMS Aktif", r.urlPost);
        fx.setting("CRMSMS", "XML Post SMS Aktif", r.xmlPost);
        TFakePhoneBook book({"5001", "5002", "5003"});
        auto f = form();
        f->memMsg->setPlainText("m");
        // The form-post gateway's credit query names no originator: one typed on the
        // second page is used.
        f->cmbOriginator->setEditText("ZENKORA");
        sink.shown.clear();
        f->BitBtn1Click();
        EXPECT_EQ(sink.count(), 1) << sink.lastText().toStdString();   // the question only
        EXPECT_EQ(f->ModalResult(), mrOk);
        // Runs within the same day-count step share the log file: the last lines are this run's.
        const QStringList log = ActionLogTexts(SmsSendLogName());
        // Takes the message line and the three number lines. If all three runs share a file it
        // holds 12 lines in the end, and the last run's begin at index 8.
        EXPECT_EQ(log.mid(log.size() - 4), r.log) << r.firm << r.urlPost;
    }
}

// A gateway that repeats the password it was sent, in its reply or its refusal, gets it
// back masked in every log; control characters in the message never reach a body.
TEST_F(SendSmsTest, EchoedPasswordsAreMaskedAndControlCharactersBlanked)
{
    // Contains an ampersand so that its three spellings differ: raw, Gizli&amp;Sifre-9 in HTML and
    // Gizli%26Sifre-9 when percent-encoded. Masking has to catch each of them.
    const QString secret = QStringLiteral("Gizli&Sifre-9");
    fx.setting("SMS", "SMS Şifre", ScramblePassword(secret));
    fx.setting("CRMSMS", "XML Post SMS Aktif", "1");
    fx.setting("CRMSMS", "URL Post SMS Adresi", server.url("/send"));
    fx.setting("CRMSMS", "URL Bakiye SMS Adresi", server.url("/kredi"));
    server.setHandler([](const TLocalHttpServer::Request& req) {
        TLocalHttpServer::Response r;
        // Taken from the request after XML decoding, so the handler echoes the real password and
        // not its escaped form.
        const QString sent = xmlElementText(req.body, "sifre");
        if (req.path == "/kredi") {
            r.body = "900";
        } else if (req.body.contains("5002")) {
            r.status = 500;
            // The refusal repeats the password twice, raw and percent-encoded; the successful
            // reply below uses the HTML-escaped spelling.
            r.body = ("Kullanici reddedildi: sifre=" + sent + " / " + QUrl::toPercentEncoding(sent)).toUtf8();
        } else {
            r.body = ("<SONUC>OK " + sent.toHtmlEscaped() + "</SONUC>").toUtf8();
        }
        return r;
    });
    TFakePhoneBook book({"5001", "5002"});
    auto f = form();
    // Two control characters that XML 1.0 does not allow, next to a tab, which it does. Each
    // forbidden one becomes a single space, so Masa is followed by two spaces, and the tab is
    // kept.
    f->memMsg->setPlainText(QStringLiteral("Masa\x01 hazır\x1b[0m\tsatır"));
    f->BitBtn1Click();
    ASSERT_GE(server.requests().size(), 2);
    for (const auto& req : server.requests()) {
        // The balance query has no message element, so it is left out of the check.
        if (req.path != "/send")
            continue;
        // A well-formed body with the control characters blanked.
        EXPECT_EQ(xmlElementText(req.body, "metin"), QStringLiteral("Masa  hazır [0m\tsatır")) << req.body.constData();
        EXPECT_EQ(xmlElementText(req.body, "sifre"), secret);
    }
    // The reply text ends up in two places, the exchange log and the log of the bulk run, and both
    // are searched.
    for (const QString& file : {smsLogName(), SmsSendLogName()}) {
        const QString log = QString::fromUtf8(ReadSmsFile(actionPath(file)));
        EXPECT_FALSE(log.contains(secret)) << file.toStdString() << ": " << log.toStdString();
        EXPECT_FALSE(log.contains(secret.toHtmlEscaped())) << log.toStdString();
        EXPECT_FALSE(log.contains(QString::fromLatin1(QUrl::toPercentEncoding(secret)))) << log.toStdString();
        // Shows that the echoed text was logged and masked; without this, an empty or missing log
        // would satisfy the three checks above.
        EXPECT_TRUE(log.contains("*****")) << file.toStdString() << ": " << log.toStdString();
    }
}
