/*
 * Takes a session through its stages: status line, audit identity, access record, the caption file
 * Users.Cfg, company switch, user table, passwords and the web service login. Much of the code
 * under test reads its input from the global Program() and Session() values and from cached
 * settings, so a test sets these first and the fixture resets Session() and the cache around it.
 * Most tests run on an embedded database; a TDS responder plays the SQL server and a local HTTP
 * server the web service, so the tests can check what was really sent.
 */
#include "Abort.h"
#include "AppPaths.h"
#include "ConnString.h"
#include "DDSet.h"
#include "FSDM.h"
#include "HostInfo.h"
#include "LocalHttpServer.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "SchemaTables.h"
#include "Session.h"
#include "Settings.h"
#include "SqlHelpers.h"
#include "StatementRecorder.h"
#include "StatusText.h"
#include "TdsResponder.h"
#include "TestFSDM.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearSettingCache();
        // Session() is global, so a login flag or user id left by one test would steer the next.
        Session() = TSessionValues();
        fx.db().schemaTable("CONFIG");
        for (const char* name : {"USER", "USERD", "PTARIH", "LOG"})
            fromSchema(name);
    }
    void TearDown() override
    {
        ClearSettingCache();
        Session() = TSessionValues();
    }

    // Builds a table from the program's own schema definition, so the tests follow a change of its
    // columns. With onSetup the table goes to the setup database, which the SQL here reaches as
    // ZOZIDEDORE. A failed ASSERT leaves just this helper, not the calling test.
    void fromSchema(const char* name, bool onSetup = false)
    {
        const TTableDef* def = FindTableDef(name);
        ASSERT_NE(def, nullptr) << name;
        fx.db().table(def->name, def->columns, {def->key().name}, onSetup);
    }
    // Program, section and key together identify a setting, so one that is kept under another
    // program name needs prog, as the scrambling switch does with "ZENKORA".
    void setting(const QString& section, const QString& key, const QString& value,
                 const QString& prog = QStringLiteral("ZEZA"))
    {
        // A read before may have stored the default: the row is replaced, the cache forgotten.
        fx.db().exec("DELETE FROM CONFIG WHERE PROGNAME=? AND SECTIONSTR=? AND KEYNAME=?", {prog, section, key});
        fx.db().exec("INSERT INTO CONFIG (PROGNAME,SECTIONSTR,KEYNAME,VALUESTR) VALUES (?,?,?,?)",
                     {prog, section, key, value});
        ClearSettingCache();
    }
    QVariant value(const QString& sql) { return fx.db().company().OpenQuery(sql).value(0, 0); }
    int count(const QString& sql) { return value(sql).toInt(); }

    TTestFSDM fx;
};

// ------------------------------------------------------------------ status line, audit identity

TEST_F(SessionTest, StatusLineBeforeAnyLogin)
{
    // The status line shows the program date, so it is fixed here and does not follow the day of
    // the run.
    fx.db().exec("INSERT INTO PTARIH (TARIH) VALUES ('2024-05-06 00:00:00')");
    // Formatted with the default locale, as the expected text has to match on machines with other
    // regional settings.
    const QString date = QLocale().toString(QDate(2024, 5, 6), QLocale::ShortFormat);
    struct Case {
        const char* name;
        bool server;
        QString chosen;
        QString branch, branches;
        QString expected;
    };
    const QString head = date + " :  (0) Logged In ";
    Session().VersionText = "1.2";
    // The texts are compared exactly, blanks and letter case included. With no chosen database the
    // server case shows the default name and the version; a chosen one replaces the name and drops
    // the version. A branch list goes before a single code, and embedded mode leaves out the
    // branch even though MRK is set.
    const Case cases[] = {
        {"server", true, "", "", "", head + "ZENKORA.db All Branches  TL TR Ver : 1.2"},
        {"chosen database", true, "OTEL2024", "", "", head + "OTEL2024 All Branches TL tr"},
        {"branch code", true, "OTEL2024", "MRK", "", head + "OTEL2024 Branch : MRK TL tr"},
        {"branch list wins", true, "OTEL2024", "MRK", "1,2", head + "OTEL2024 Branches : 1,2TL tr"},
        {"embedded", false, "", "MRK", "", head + "ZENKORA.db TL tr"},
    };
    for (const Case& c : cases) {
        Program().SqlServerMode = c.server;
        Program().ChosenDatabaseName = c.chosen;
        Session().UserSubeKodu = c.branch;
        Session().UserSubeList = c.branches;
        ShowLoginStatus();
        EXPECT_EQ(StatusText(1), c.expected) << c.name;
    }
}

TEST_F(SessionTest, AuditIdentityOfTheCompanyConnection)
{
    fx.sdm().User = "KASA1";
    // Blanks around the number are accepted: " 12 " gives 12.
    fx.sdm().UserID = " 12 ";
    SetDbAuditUser();
    EXPECT_EQ(fx.sdm().DB->eUserCode, "KASA1 (" + ComputerName() + ")");
    EXPECT_EQ(fx.sdm().DB->eUserID, 12);

    // A text that is not wholly a number raises EConvertError instead of being cut to 12.
    fx.sdm().UserID = "12a";
    EXPECT_THROW(SetDbAuditUser(), EConvertError);

    // Switched off: nothing changes.
    ClearSettingCache();
    setting("Log", "Database LogTut Aktif", "0");
    fx.sdm().User = "OTHER";
    fx.sdm().UserID = "5";
    SetDbAuditUser();
    // 12 and KASA1 date from the first call: neither the failed conversion nor the call with the
    // setting off has replaced or cleared them.
    EXPECT_EQ(fx.sdm().DB->eUserID, 12);
    EXPECT_TRUE(fx.sdm().DB->eUserCode.startsWith("KASA1"));
}

// ------------------------------------------------------------------ access record

TEST_F(SessionTest, AccessRowIsInsertedThenUpdated)
{
    // KASA1 is the second row and gets id 2, so USERID=2 below shows that the id was looked up by
    // the user code.
    fx.db().exec("INSERT INTO [USER] (KODU) VALUES ('A'), ('KASA1')");
    fx.sdm().User = "KASA1";
    Session().UserSubeID = "3";
    RecordUserAccess("G");
    ASSERT_EQ(count("SELECT COUNT(*) FROM ERISIM"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ERISIM WHERE USERID=2 AND SUBEID=3 AND STATU='G'"), 1);
    EXPECT_FALSE(value("SELECT TARIH FROM ERISIM").isNull());

    // An empty branch id is stored as 0, not as NULL and not as the 3 of the call before.
    Session().UserSubeID.clear();
    RecordUserAccess("C");
    // Still one row: the second call found the row of user 2 and changed it in place.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ERISIM"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ERISIM WHERE USERID=2 AND SUBEID=0 AND STATU='C'"), 1);

    // A status letter is data, not SQL.
    RecordUserAccess("'");
    EXPECT_EQ(value("SELECT STATU FROM ERISIM").toString(), "'");
}

TEST_F(SessionTest, AccessRowOnlyOnTheServerAndWhileSwitchedOn)
{
    fx.sdm().User = "KASA1";
    Program().SqlServerMode = false;
    TStatementRecorder rec(*fx.sdm().DB);
    RecordUserAccess("G");
    // On the embedded database the function returns before it sends anything, even a read of its
    // setting.
    EXPECT_EQ(rec.count(), 0);

    Program().SqlServerMode = true;
    setting("Sistem", "Erisimleri izle", "0");
    RecordUserAccess("G");
    // Only statements that name ERISIM are counted here, because looking up the switch may itself
    // read CONFIG.
    EXPECT_EQ(rec.countMatching("ERISIM\\b"), 0);
}

// ------------------------------------------------------------------ Users.Cfg

TEST_F(SessionTest, UsersCfgGetsEachTextOnce)
{
    const QString path = fx.appDir() + "Users.Cfg";
    AddToUsersCfg("Stok Kartı");   // switched off by default
    EXPECT_FALSE(QFile::exists(path));

    setting("Sistem", "Form Adı Kaydet Modu", "1");
    AddToUsersCfg("Stok Kartı");
    RecordFormCaption("Garsonlar");
    AddToUsersCfg("Stok Kartı");
    RecordFormCaption("STOK KARTI");   // exact compare: another letter case is another line
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Four calls leave three lines, as the second "Stok Kartı" is already there; both functions
    // write to the same file. It is opened without text mode, so the UTF-8 bytes and the CR LF
    // ends are compared as stored.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "Stok Kartı\r\nGarsonlar\r\nSTOK KARTI\r\n");
}

TEST_F(SessionTest, UsersCfgWithoutFinalLineBreak)
{
    setting("Sistem", "Form Adı Kaydet Modu", "1");
    QFile f(fx.appDir() + "Users.Cfg");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The last line has no line break. It must still be recognised as "Kasa", and the next text
    // must start on a line of its own: a plain append would give "KasaMasa".
    f.write("Kasa");
    f.close();
    AddToUsersCfg("Kasa");
    AddToUsersCfg("Masa");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("Kasa\r\nMasa\r\n"));
}

// ------------------------------------------------------------------ company switch

TEST_F(SessionTest, CompanySwitchUsesTheCompanyRowOfThisModule)
{
    fromSchema("SIRKETLER", true);
    const QString cs = fx.db().companyConnectionString();
    // KASA1 is the third row and gets id 3, which comes back below as Workstation ID=3.
    fx.db().exec("INSERT INTO [USER] (KODU) VALUES ('A'), ('B'), ('KASA1')");
    // Company 1 belongs to module 16 and points at a file that does not exist, company 2 has no
    // module and the working connection string, company 3 has an empty string. Only company 2 can
    // be switched to.
    fx.db().exec("INSERT INTO ZOZIDEDORE.SIRKETLER (SIRKETADI,SIRKETCS,MODUL) VALUES ('Otel',?,16), ('Pos',?,NULL), "
                 "('Bos','',8)",
                 {QString("Provider=SQLite;Data Source=/nonexistent/x.db"), cs});
    Program().AppTitle = "Ordivex";
    TRecordingMessageSink sink;

    // A negative id stands for no user and gives no suffix at all.
    EXPECT_EQ(CompanyConnectionSuffix(-1), "");
    const QString suffix = CompanyConnectionSuffix(3);
    EXPECT_TRUE(suffix.startsWith(";Application Name=Ordivex - V")) << suffix.toStdString();
    EXPECT_TRUE(suffix.endsWith(";Workstation ID=3"));

    // The row of another module is not offered: nothing changes.
    const QString before = fx.sdm().DB->ConnectionString();
    // The result is true although the row was passed over, so true does not tell a caller that the
    // connection has changed.
    EXPECT_TRUE(SwitchCompanyConnection("1", "", 4));
    EXPECT_EQ(fx.sdm().DB->ConnectionString(), before);
    // An empty company string changes nothing either.
    SwitchCompanyConnection("3", "", 4);
    EXPECT_EQ(fx.sdm().DB->ConnectionString(), before);

    // The user id comes from the user code.
    EXPECT_TRUE(SwitchCompanyConnection("2", "KASA1", -1));
    EXPECT_EQ(Program().ExplicitConnectionString, cs + CompanyConnectionSuffix(3));
    EXPECT_EQ(fx.sdm().DB->ConnectionString(), Program().ExplicitConnectionString);
    EXPECT_TRUE(fx.sdm().DB->Connected());

    // Without a code, the last login's id.
    Session().LastUserID = 7;
    EXPECT_TRUE(SwitchCompanyConnection("2", "", -1));
    EXPECT_TRUE(fx.sdm().DB->ConnectionString().endsWith(";Workstation ID=7"));
    // None of the switches may show a message, not even those that changed nothing; a failure
    // prints the text.
    for (const auto& m : sink.shown)
        ADD_FAILURE() << m.text.toStdString();
}

TEST_F(SessionTest, ACompanyOnTheSessionsServerTakesItsPasswordWhichStaysUnwritten)
{
    TTdsResponder server;
    fromSchema("SIRKETLER", true);
    TZenkoraDB& db = *fx.sdm().DB;
    // The company connection has worked on the embedded file before it goes to the server.
    ASSERT_NO_THROW(db.OpenQuery("SELECT COUNT(*) FROM CONFIG"));
    // The semicolon and the brace are delimiters in connection strings, so the password reaches
    // the login unchanged only if each step quotes and parses it properly.
    const QString password = QStringLiteral("Gizli;1}x");
    db.SetConnectionString(server.connectionString("ILK", password));
    ASSERT_NO_THROW(db.Open()) << "the server road after the embedded one";

    // Rows as the database creation stores them: without the password.
    const auto storedRow = [](QString text) {
        TOleDbConnString cs = TOleDbConnString::Parse(text);
        cs.remove("Password");
        return cs.toString();
    };
    // Same server but another user, so the server name alone cannot decide whether the password is
    // passed on.
    TOleDbConnString otherLogin = TOleDbConnString::Parse(server.connectionString("UCUNCU"));
    otherLogin.set("User ID", "KASA");
    fx.db().exec("INSERT INTO ZOZIDEDORE.SIRKETLER (SIRKETADI,SIRKETCS) VALUES ('Ikinci',?), ('Ucuncu',?)",
                 {storedRow(server.connectionString("IKINCI")), storedRow(otherLogin.toString())});
    TRecordingMessageSink sink;

    const struct {
        const char* company;
        const char* database;
        const char* user;
        QString password;
    } cases[] = {
        {"1", "IKINCI", "SA", password},   // same server and login: the session's password
        {"2", "UCUNCU", "KASA", ""},       // another login is not given it
    };
    // The rounds build on each other: the second starts from the connection to IKINCI, whose login
    // SA is not KASA, so the login to UCUNCU carries an empty password.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.database);
        // Forgets the logins made so far, so the last one read below belongs to this switch.
        server.clearRequests();
        EXPECT_TRUE(SwitchCompanyConnection(c.company, "", 4));
        const QJsonArray logins = server.requestsOf("login");
        ASSERT_FALSE(logins.isEmpty());
        const QJsonObject login = logins.last().toObject();
        EXPECT_EQ(login["database"].toString(), c.database);
        EXPECT_EQ(login["user"].toString(), c.user);
        EXPECT_EQ(login["password"].toString(), c.password);
    }
    // The password is written nowhere: not into the company rows, not into a message.
    EXPECT_EQ(value("SELECT COUNT(*) FROM ZOZIDEDORE.SIRKETLER WHERE SIRKETCS LIKE '%Gizli%'").toInt(), 0);
    for (const auto& m : sink.shown)
        EXPECT_FALSE(m.text.contains("Gizli")) << m.text.toStdString();
}

// ------------------------------------------------------------------ user table

TEST_F(SessionTest, UserTableRules)
{
    fx.db().exec("INSERT INTO [USER] (KODU) VALUES ('KASA1'), ('KASA2')");
    // KASA1 has two rights rows and KASA2 one, so deleting KASA1 must take USERD from 3 rows to 1.
    fx.db().exec("INSERT INTO USERD (KODU,FORM) VALUES ('KASA1','Stok'), ('KASA1','Kasa'), ('KASA2','Stok')");
    TRecordingMessageSink sink;
    TDDSet* users = UserTable();
    ASSERT_NE(users, nullptr);
    // Repeated calls return the same dataset, so its position and its open or closed state are
    // shared by all who ask for it.
    EXPECT_EQ(UserTable(), users);

    users->Open();
    users->Append();
    EXPECT_EQ(users->FieldByName("YETKISI")->AsInteger(), 7);
    // The appended row with its default of 7 is dropped unposted, so the user count stays 2.
    users->Cancel();

    ASSERT_TRUE(users->Locate("KODU", {"KASA1"}));
    // The single No is for the first Delete(). The second one gets no prepared answer and goes
    // through.
    sink.answers = {TMsgAnswer::No};
    EXPECT_THROW(users->Delete(), EAbort);
    // The refusal shows two messages, the question and then the notice, before EAbort ends the
    // delete. The rights and the user row are both still there afterwards.
    ASSERT_EQ(sink.count(), 2);
    EXPECT_EQ(sink.shown[0].kind, TMsgKind::Confirmation);
    EXPECT_EQ(sink.shown[0].source, "Kullanıcı Yetkileriyle Birlikte Silinecektir; Emin misiniz ?");
    EXPECT_EQ(sink.shown[1].source, "İşlem iptal Edildi");
    EXPECT_EQ(count("SELECT COUNT(*) FROM USERD"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM [USER]"), 2);

    ASSERT_TRUE(users->Locate("KODU", {"KASA1"}));
    users->Delete();
    EXPECT_EQ(count("SELECT COUNT(*) FROM USERD"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM USERD WHERE KODU='KASA2'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM [USER]"), 1);
    users->Close();
}

// ------------------------------------------------------------------ passwords

TEST_F(SessionTest, PasswordScrambling)
{
    // The characters are taken from last to first, each as three digits: c has code 99 and gives
    // 086, 13 less, then b gives 085 and a gives 084.
    EXPECT_EQ(ScramblePassword("abc"), "086085084");
    EXPECT_EQ(UnscramblePassword("086085084"), "abc");
    // The two whole groups 086 and 085 read as c and b, and turning the order back gives "bc", not
    // "ab"; the lone 0 is no full group.
    EXPECT_EQ(UnscramblePassword("0860850"), "bc");   // a short tail is dropped
    for (const QString& p : {QString("ŞİFRE ığüöç"), QString("12 ab"), QString()})
        EXPECT_EQ(UnscramblePassword(ScramblePassword(p)), p);
    // A character that cannot be scrambled raises an error, so no password is stored that would
    // read back differently. With the shift of 13 seen above, a tab, code 9, would fall below
    // zero.
    EXPECT_THROW(ScramblePassword("a€"), EConvertError);
    EXPECT_THROW(ScramblePassword(QString(QChar(9))), EConvertError);
}

TEST_F(SessionTest, PasswordSettings)
{
    // CONFIG has no rows yet, so these are the built-in defaults.
    EXPECT_FALSE(UserPasswordsScrambled());
    EXPECT_EQ(TemporaryPassword(), "123");
    // The two calls above may have left their defaults in the cache, which would hide the rows
    // written next.
    ClearSettingCache();
    setting("Sistem", "Kullanici Sifreleri Sifreli", "1", "ZENKORA");
    setting("Login", "Gecici Sifre", "XQZ");
    EXPECT_TRUE(UserPasswordsScrambled());
    EXPECT_EQ(TemporaryPassword(), "XQZ");
}

// ------------------------------------------------------------------ web service

QByteArray loginReply(const QByteArray& result, const char* element = "LoginResult")
{
    // The result goes in unescaped, so a caller passes either escaped JSON or child elements. The
    // outer element stays LoginResponse for a logout too; what tells the two replies apart is the
    // result element.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><LoginResponse "
           "xmlns=\"http://tempuri.org/\"><" +
           QByteArray(element) + ">" + result + "</" + QByteArray(element) + "></LoginResponse></soap:Body></soap:Envelope>";
}

class SessionWebService : public SessionTest {
protected:
    void SetUp() override
    {
        // The base comes first because setting() needs the CONFIG table it creates. The server is
        // a member and already has its port here, so its address can go into the settings.
        SessionTest::SetUp();
        // Login and logout share one address, so just the request body says which is meant.
        setting("Login", "Login SOAP URL", server.url("/LumetteService/loginService.asmx"));
        setting("Login", "Logout SOAP URL", server.url("/LumetteService/loginService.asmx"));
    }
    TLocalHttpServer server;
    TRecordingMessageSink sink;
};

TEST_F(SessionWebService, SuccessfulLoginPostsTheFilledTemplate)
{
    // The JSON is escaped as XML text here, so it has to be unescaped before Success is read; the
    // logout reply further down has plain quotes and must work as well.
    server.setResponse(200, loginReply("{&quot;Success&quot;:true,&quot;Description&quot;:&quot;&quot;,&quot;Object&quot;:null}"));
    EXPECT_TRUE(WebServiceLogin("A<&B", "p\"w'd>"));
    EXPECT_TRUE(Session().WebServiceLoggedIn);
    EXPECT_EQ(sink.count(), 0);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    const auto& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/LumetteService/loginService.asmx");
    EXPECT_TRUE(r.header("Content-Type").startsWith("text/xml"));
    // The values are escaped: the typed text cannot change the request's structure.
    EXPECT_TRUE(r.body.contains("<kullaniciadi>A&lt;&amp;B</kullaniciadi>")) << r.body.toStdString();
    EXPECT_TRUE(r.body.contains("<sifre>p&quot;w&apos;d&gt;</sifre>"));
    EXPECT_TRUE(r.body.contains("<uygulamaid>7</uygulamaid>"));
    // These are the template's placeholders; one left in the body would mean that a value was not
    // filled in.
    EXPECT_FALSE(r.body.contains("[USER]") || r.body.contains("[PSWD]") || r.body.contains("[APPID]"));

    // A confirmed logout clears WebServiceLoggedIn, which the login had set.
    server.setResponse(200, loginReply("{\"Success\":true}", "LogOutResult"));
    EXPECT_TRUE(WebServiceLogout("A<&B"));
    EXPECT_FALSE(Session().WebServiceLoggedIn);
    const QByteArray logout = server.requests().last().body;
    EXPECT_TRUE(logout.contains("<LogOut ")) << logout.toStdString();
    EXPECT_TRUE(logout.contains("<kullaniciadi>A&lt;&amp;B</kullaniciadi>"));
    // The logout names the user but sends no password element.
    EXPECT_FALSE(logout.contains("sifre"));
}

TEST_F(SessionWebService, RefusedLogins)
{
    const QString head = "Sisteme Giriş Yapılamadı.\r\nWeb Servis Hata : ";
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        QString message;
    };
    // Without a readable LoginResult there is no description, so the message ends after the head.
    // A status of 500 gives another message, with the address, even though its body reports
    // success.
    const Case cases[] = {
        {"Success false", 200, loginReply("{\"Success\":false,\"Description\":\"Şifre yanlış\"}"), head + "Şifre yanlış"},
        {"member elements", 200, loginReply("<Success>false</Success><Description>Kilitli</Description>"),
         head + "Kilitli"},
        // A description that merely mentions success does not make one.
        {"description text", 200,
         loginReply("{\"Success\":false,\"Description\":\"\\\"Success\\\":true\"}"), head + "\"Success\":true"},
        {"no LoginResult", 200, "<html>bakım</html>", head},
        {"Success outside LoginResult", 200, "<x>\"Success\":true</x>", head},
        {"status 500", 500, loginReply("{\"Success\":true}"),
         "İşlem gerçekleştirilemedi. URL:" + server.url("/LumetteService/loginService.asmx")},
    };
    for (const Case& c : cases) {
        // Each refusal is to show exactly one message, and shown[0] must be the one of this round.
        sink.shown.clear();
        server.setResponse(c.status, c.body);
        EXPECT_THROW(WebServiceLogin("KASA1", "x"), EAbort) << c.name;
        ASSERT_EQ(sink.count(), 1) << c.name;
        EXPECT_EQ(sink.shown[0].kind, TMsgKind::Error) << c.name;
        EXPECT_EQ(sink.shown[0].source, c.message) << c.name;
        EXPECT_FALSE(Session().WebServiceLoggedIn) << c.name;
    }

    server.setResponse(200, loginReply("<Success>true</Success>"));
    EXPECT_TRUE(WebServiceLogin("KASA1", "x"));
    server.setResponse(200, loginReply("{\"Success\":false,\"Description\":\"Oturum yok\"}", "LogOutResult"));
    sink.shown.clear();
    EXPECT_THROW(WebServiceLogout("KASA1"), EAbort);
    EXPECT_EQ(sink.lastText().isEmpty(), false);
    EXPECT_EQ(sink.shown[0].source, "Sisteme Çıkış Yapılamadı.\r\nWeb Servis Hata :Oturum yok");
    // A refused logout leaves the flag set, since the service still counts the user as logged in.
    EXPECT_TRUE(Session().WebServiceLoggedIn);
}

TEST_F(SessionWebService, TransferFailuresAndOtherSchemes)
{
    // Nothing listens there: the client's own error.
    quint16 closedPort = 0;
    {
        // The server takes a free port and gives it up at the end of the block, so the number is a
        // valid one on which the connection should be refused.
        TLocalHttpServer gone;
        closedPort = gone.port();
    }
    const QString url = QString("http://127.0.0.1:%1/x").arg(closedPort);
    EXPECT_THROW(PostXmlRequest(url, "<a/>"), std::runtime_error);
    // Only http and https are ever asked.
    EXPECT_THROW(PostXmlRequest("file:///etc/passwd", "<a/>"), std::runtime_error);
    // PostXmlRequest() reports failure by exception alone; the messages seen in the tests above
    // come from the login and logout functions that call it.
    EXPECT_EQ(sink.count(), 0);

    server.setResponse(200, "<ok/>");
    EXPECT_EQ(PostXmlRequest(server.url("/p"), "<a>ş</a>"), "<ok/>");
    // The text goes out as UTF-8, so ş arrives as its two bytes and not as a question mark.
    EXPECT_EQ(server.requests().last().body, QString("<a>ş</a>").toUtf8());
}

} // namespace
