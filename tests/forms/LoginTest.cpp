/*
 * Drives the login dialogs against a test database, from the typed user code to the session they
 * leave behind. A test writes settings and users, opens a dialog, leaves the code field, enters a
 * password and presses OK; the outcome is read from the login state, the data module, the tables
 * and the recorded messages. A refusal reaches the test as an exception. Settings, session, login
 * state and program values are shared globals, so the fixture resets them around each test, and
 * ending the program is replaced by a counter.
 */
#include "Abort.h"
#include "DDSet.h"
#include "FSDM.h"
#include "Helpers.h"
#include "LocalHttpServer.h"
#include "Login.h"
#include "PasswordDialogs.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "SchemaTables.h"
#include "Session.h"
#include "Settings.h"
#include "TestFSDM.h"
#include "ZenkoraDB.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace {

// Records the dialogs the login opens (the password change) and whether the login
// dialog was still visible then.
class TLoginSink : public TRecordingMessageSink {
public:
    // The state is noted at the moment the second dialog opens, because it is over by the time the
    // login returns: the forced-change flag, for one, is off again by then. Returning 0 answers
    // like QDialog::Rejected, so the password change counts as cancelled.
    int AnswerDialog(QDialog& dialog) override
    {
        dialogs << dialog.metaObject()->className();
        loginVisibleAtDialog = login && login->isVisible();
        forcedAtDialog = FSDM && FSDM->isSifreDegissin;
        return 0;
    }
    QStringList dialogs;
    // Not owned. It points at the dialog opened last and is set by openDialog, whose caller keeps
    // the dialog alive.
    QWidget* login = nullptr;
    // This and the next flag start with the opposite of what the tests expect, so a dialog that
    // does not appear cannot pass for a correct one.
    bool loginVisibleAtDialog = true;
    bool forcedAtDialog = false;
    // Compares whole texts, not parts, and accepts a match with either the source text or the
    // displayed one, which may differ when a message is translated.
    bool saw(const QString& text) const
    {
        for (const TMsgRequest& r : shown)
            if (r.source == text || r.text == text)
                return true;
        return false;
    }
};

// The result goes into the XML unescaped, so it must not contain < or &; the JSON used here has
// just quotes and braces. The element argument changes the inner element alone: a logout reply
// still sits in LoginResponse.
QByteArray loginReply(const QByteArray& result, const QByteArray& element = "LoginResult")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><LoginResponse "
           "xmlns=\"http://tempuri.org/\"><" + element + ">" +
           result + "</" + element + "></LoginResponse></soap:Body></soap:Envelope>";
}

class LoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearSettingCache();
        Session() = TSessionValues();
        LoginState() = TLoginState();
        Program() = TProgramValues();
        Program().SqlServerMode = false;
        // Counts the requests to end the program. The lambda holds this, so TearDown has to take
        // it out before the fixture is destroyed.
        SetLoginTerminate([this] { ++terminated; });
        for (const char* name : {"CONFIG", "USER", "USERD", "PTARIH", "LOG", "LANGCODE", "LANGDICT"})
            fx.db().schemaTable(name);
        // A fixed Windows user makes the key of the last-user setting predictable: "kasiyer Son
        // Kullanici".
        fx.sdm().WindowsUser = "kasiyer";
        // TURKISH is a second code for Turkish, used by the language test next to TR.
        for (const auto& [code, name] : {std::pair{"TR", "Türkçe"}, {"EN", "English"}, {"TURKISH", "Turkish (old)"}})
            fx.db().setup().ExecSql("INSERT INTO LANGCODE (LANGCODE,LANGNAME) VALUES (?,?)", {code, name});
        // Some messages follow the language of the system, so the expected text is picked at run
        // time.
        turkish = IsTurkishSystemLanguage();
    }
    void TearDown() override
    {
        SetLoginTerminate({});
        ClearSettingCache();
        LoginState() = TLoginState();
        Session() = TSessionValues();
        Program() = TProgramValues();
    }
    // Settings belong to a program name. ZEZA is the default here, while the switch for scrambled
    // passwords is written under ZENKORA.
    void setting(const QString& section, const QString& key, const QString& value,
                 const QString& prog = QStringLiteral("ZEZA"))
    {
        fx.setting(section, key, value, prog);
    }
    // The password is stored exactly as given, so a caller that wants it scrambled does that
    // first. POS is set to 1, which lets the user in when the module restriction is on.
    void addUser(const QString& code, const QString& password, int level = 3, const QString& lang = "TR")
    {
        fx.db().exec("INSERT INTO [USER] (KODU,ADI,SIFRESI,YETKISI,DIL,POS) VALUES (?,?,?,?,?,1)",
                     {code, code + " Adı", password, level, lang});
    }
    // TFLogin is the plain dialog; the company tests pass TFLogin2, which has the company list.
    template <class T = TFLogin>
    std::unique_ptr<T> openDialog()
    {
        auto form = std::make_unique<T>();
        form->EnsureCreated();
        form->show();
        sink.login = form.get();
        return form;
    }
    // Types the code (leaving the field as Tab would) and the password, then OK.
    void login(TFLogin& f, const QString& code, const QString& password)
    {
        f.EUserKodu->setText(code);
        // setText does not move the focus, so the exit handler is called by hand. It runs before
        // the password is entered because it can empty both fields.
        f.EUserKoduExit();
        f.ESifre->setText(password);
        // Called directly instead of through a click, so that exceptions reach the test without
        // crossing Qt's signal delivery.
        f.BtnOkClick();
    }
    // Takes the first column of the first row from the company connection; a null there reads as
    // 0.
    int scalar(const QString& sql) { return fx.db().company().OpenQuery(sql).value(0, 0).toInt(); }
    QString text(const QString& sql) { return fx.db().company().OpenQuery(sql).value(0, 0).toString(); }

    TTestFSDM fx;
    TLoginSink sink;
    int terminated = 0;
    bool turkish = true;
};

} // namespace

TEST_F(LoginTest, PasswordTable)
{
    // In is a completed login, Error a refusal with a message, and Silent a refusal without an
    // error message that leaves the dialog open.
    enum Outcome { In, Error, Silent };
    struct Case {
        bool scrambledFlag;
        QString stored;   // as the user typed it once; scrambled below while the flag is on
        QString typed;
        Outcome outcome;
    };
    const Case cases[] = {
        {false, "ABC", "ABC", In},
        {false, "ABC", "abc", In},        // the field gives upper case
        {false, "abc", "abc", Error},     // a lower-case clear password never matches the field
        {false, "ABC", "ABD", Error},
        {false, "", "X", Silent},         // one side empty: no message
        {false, "ABC", "", Silent},
        {false, "", "", In},
        {true, "abc", "abc", In},         // unscrambled and upper-cased
        {true, "ABC", "aBc", In},
        {true, "abc", "ABD", Error},
        {true, "", "X", Silent},
        {true, "ABC", "", Silent},
    };
    for (const Case& c : cases) {
        const std::string name = (c.scrambledFlag ? "scrambled " : "clear ") + c.stored.toStdString() + "/" +
                                 c.typed.toStdString();
        // Written in every round, since the rows of the table switch between clear and scrambled
        // storage.
        setting("Sistem", "Kullanici Sifreleri Sifreli", c.scrambledFlag ? "1" : "0", "ZENKORA");
        fx.db().exec("DELETE FROM [USER]");
        // An empty password is stored empty even when the flag is on, so the rows with one side
        // empty mean the same in both modes.
        addUser("KASA", c.scrambledFlag && !c.stored.isEmpty() ? ScramblePassword(c.stored) : c.stored, 4);
        sink.shown.clear();
        // Completed may still be set from the previous row and would hide a login that failed.
        LoginState() = TLoginState();
        auto f = openDialog();
        bool aborted = false;
        try {
            login(*f, "KASA", c.typed);
        } catch (const EAbort&) {
            aborted = true;
        }
        switch (c.outcome) {
        case In:
            EXPECT_FALSE(aborted) << name;
            EXPECT_TRUE(LoginState().Completed) << name;
            EXPECT_EQ(fx.sdm().User, "KASA") << name;
            // Level 4 differs from the default of addUser, so it must come from the row stored
            // above.
            EXPECT_EQ(Program().UserLevel, 4) << name;
            break;
        case Error:
            EXPECT_TRUE(aborted) << name;
            EXPECT_TRUE(sink.saw(turkish ? "Kullanıcı Şifresi Hatalı !" : "Wrong User Password !")) << name;
            EXPECT_FALSE(LoginState().Completed) << name;
            break;
        case Silent:
            EXPECT_TRUE(aborted) << name;
            EXPECT_EQ(sink.count(TMsgKind::Error), 0) << name;
            EXPECT_FALSE(LoginState().Completed) << name;
            EXPECT_TRUE(f->isVisible()) << name;
            break;
        }
        // Whatever happened, no password appears in a message.
        for (const TMsgRequest& r : sink.shown) {
            // An empty string is contained in every text, so rows without a stored password are
            // left out of this check.
            if (!c.stored.isEmpty()) {
                EXPECT_FALSE(r.text.contains(c.stored, Qt::CaseInsensitive)) << name;
            }
        }
    }
}

TEST_F(LoginTest, FirstUserSIsCreatedAndMustSetAPassword)
{
    auto f = openDialog();
    // The user table is empty here. S is created without a password, so the empty one typed
    // matches and the login goes through.
    login(*f, "S", "");
    EXPECT_TRUE(sink.saw(turkish ? "İlk Kullanıcı Kodu S Olarak Eklenmiştir !" : "As the first User Code \"S\" Added!"));
    // The group is itself a row of the user table, marked by YGRUBU=1, and S gets its level
    // through it.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM [USER] WHERE KODU='GENEL' AND YETKISI=7 AND YGRUBU=1"), 1);
    // ISNULL makes a null password and an empty one count alike.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM [USER] WHERE KODU='S' AND YETKISI=7 AND ISNULL(SIFRESI,'')=''"), 1);
    EXPECT_TRUE(LoginState().Completed);
    EXPECT_EQ(fx.sdm().User, "S");
    EXPECT_EQ(fx.sdm().UserG, "GENEL");
    EXPECT_EQ(Program().UserLevel, 7) << "the group's level";
    // The password change is forced at once, after the login dialog has gone.
    EXPECT_EQ(sink.dialogs, QStringList{"TFSifreD"});
    // The sink saw the login dialog already hidden when the password dialog opened, so the order
    // of the two is checked and not just the end result.
    EXPECT_FALSE(sink.loginVisibleAtDialog);
    EXPECT_TRUE(sink.forcedAtDialog);
}

TEST_F(LoginTest, TemporaryPasswordForcesTheChangeAfterTheDialogCloses)
{
    // The setting names the temporary password; a user whose password equals it has to choose
    // another.
    setting("Login", "Gecici Sifre", "Q7Z");
    addUser("GARSON", "Q7Z");
    addUser("KASA", "GIZLI");
    auto f = openDialog();
    login(*f, "KASA", "GIZLI");
    // KASA has a password of its own, so no dialog follows. This is the counter-check for GARSON
    // below.
    EXPECT_TRUE(sink.dialogs.isEmpty());

    // The first dialog object is still alive, but openDialog has pointed the sink at the new one,
    // whose visibility is the one that matters now.
    auto g = openDialog();
    login(*g, "GARSON", "Q7Z");
    EXPECT_TRUE(sink.saw("Geçiçi olarak verilmiş şifreyi değiştirmek zorundasınız."));
    EXPECT_EQ(sink.dialogs, QStringList{"TFSifreD"});
    EXPECT_FALSE(sink.loginVisibleAtDialog);
    EXPECT_TRUE(sink.forcedAtDialog);
    // The flag is on just while the password dialog is open and is off again once the login has
    // returned.
    EXPECT_FALSE(fx.sdm().isSifreDegissin);
}

TEST_F(LoginTest, UnknownCodePassiveUserAndEmptyCode)
{
    addUser("KASA", "");
    // The column is not part of the table as created, so it is added before a passive user can be
    // stored.
    fx.db().exec("ALTER TABLE [USER] ADD PASIF BIT");
    fx.db().exec("INSERT INTO [USER] (KODU,SIFRESI,YETKISI,PASIF) VALUES ('ESKI','',1,1)");
    auto f = openDialog();
    EXPECT_THROW(login(*f, "YOK", ""), EAbort);
    EXPECT_TRUE(sink.saw(turkish ? "Kullanıcı Kodu Hatalı !" : "Wrong User Code !"));
    // The same dialog is used again: a refused code leaves it ready for the next attempt.
    EXPECT_THROW(login(*f, "ESKI", ""), EAbort);
    EXPECT_TRUE(sink.saw("Kullanıcının Sisteme Girişi Kapatılmış"));
    try {
        login(*f, "", "");
        // Without this line a login that throws nothing would leave the try block quietly and
        // pass.
        ADD_FAILURE() << "an empty code logs in";
    } catch (const std::runtime_error& e) {
        // Here the text travels in the exception itself, while the two refusals above show a
        // message and then raise EAbort.
        EXPECT_EQ(QString::fromUtf8(e.what()), "Kullanıcı Kodunu Giriniz");
    }
    EXPECT_FALSE(LoginState().Completed);
}

TEST_F(LoginTest, LanguageChoice)
{
    addUser("KASA", "");
    struct Case {
        const char* listCode;
        const char* defaultLang;
        const char* code;
        bool translate;
    };
    // The three Turkish rows end as "tr" without translation, also when nothing is chosen and the
    // default is TR. EN in the list gives EN. In the last row the list says TR but the default is
    // EN, and the result is EN.
    const Case cases[] = {{"TURKISH", "TR", "tr", false}, {"TR", "TR", "tr", false}, {"", "TR", "tr", false},
                          {"EN", "TR", "EN", true},       {"TR", "EN", "EN", true}};
    for (const Case& c : cases) {
        setting("Sistem", "Varsayilan Program Dili", c.defaultLang);
        auto f = openDialog();
        f->EUserKodu->setText("KASA");
        // Leaving the code selects the user's own language, so it must come before the list is
        // set; the other way round it would overwrite the choice under test.
        f->EUserKoduExit();
        // When no entry has the code, findData gives -1 and the list is left without a selection,
        // which is the case meant by the empty code.
        f->DBLLang->setCurrentIndex(f->DBLLang->findData(QString::fromLatin1(c.listCode)));
        f->BtnOkClick();
        EXPECT_EQ(Program().LangCode, c.code) << c.listCode << " " << c.defaultLang;
        EXPECT_EQ(Program().TranslateOn, c.translate) << c.listCode << " " << c.defaultLang;
        EXPECT_EQ(fx.sdm().DB->eUserLang, c.code);
        // The report folder carries the language in lower case, although the code itself is EN.
        EXPECT_EQ(Program().Fr3FolderName, c.translate ? "FR3_en" : "FR3");
        // Qt's own texts (standard buttons and choosers) follow the interface language.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel") == "Cancel", c.translate) << c.listCode;
    }
    // The user's own language is chosen when the code is left.
    fx.db().exec("UPDATE [USER] SET DIL='EN' WHERE KODU='KASA'");
    auto f = openDialog();
    f->EUserKodu->setText("KASA");
    f->EUserKoduExit();
    EXPECT_EQ(f->DBLLang->currentData().toString(), "EN");
}

TEST_F(LoginTest, ModuleRestrictionAndModuleLevels)
{
    // KASA has POS=0 and is turned away once the restriction is on; MUDUR has POS=1 and gets in.
    fx.db().exec("INSERT INTO [USER] (KODU,SIFRESI,YETKISI,POS) VALUES ('KASA','',3,0)");
    fx.db().exec("INSERT INTO [USER] (KODU,SIFRESI,YETKISI,POS) VALUES ('MUDUR','',5,1)");
    setting("Yetkilendirme", "Modul Bazinda Giris Sinirlamasi Devrede", "1");
    setting("Yetkilendirme", "Modul Bazinda Giris Yetkisi On Hazirlik Yapildi v2", "1");
    auto f = openDialog();
    try {
        login(*f, "KASA", "");
        ADD_FAILURE() << "no refusal";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Bu Programa Giriş İzniniz Yok!.");
    }
    EXPECT_FALSE(LoginState().Completed);

    // Module levels need a column of their own, which the table does not have until now.
    fx.db().exec("ALTER TABLE [USER] ADD YETKISIPOS SMALLINT");
    setting("Yetkilendirme", "Modul Bazinda Yetki Seviyeleri Devrede", "1");
    auto g = openDialog();
    login(*g, "MUDUR", "");
    EXPECT_EQ(Program().UserLevel, 5) << "the one-time preparation copies YETKISI";
    EXPECT_EQ(scalar("SELECT YETKISIPOS FROM [USER] WHERE KODU='MUDUR'"), 5);
    // The level is changed after the preparation has run. If YETKISI were copied again at the next
    // login, the result would be 5 and not 2.
    fx.db().exec("UPDATE [USER] SET YETKISIPOS=2 WHERE KODU='MUDUR'");
    auto h = openDialog();
    login(*h, "MUDUR", "");
    EXPECT_EQ(Program().UserLevel, 2);
}

TEST_F(LoginTest, HiddenCodesComeFromTheSettings)
{
    auto f = openDialog();
    f->EUserKodu->setText("PRAMUZEKTOHVYSDR");
    // Filled before the code field is left, so that the test can see the handler empty it.
    f->ESifre->setText("X");
    f->EUserKoduExit();
    EXPECT_TRUE(LoginState().WebLogin);
    EXPECT_TRUE(f->EUserKodu->text().isEmpty());
    EXPECT_TRUE(f->ESifre->text().isEmpty());
    // The field otherwise turns input into upper case, as the password table relies on for its own
    // field; here the lower-case text has to stay.
    f->EUserKodu->setText("kasa");
    EXPECT_EQ(f->EUserKodu->text(), "kasa") << "mixed case while the web login is on";

    f->EUserKodu->setText("quirtazelmp");
    f->EUserKoduExit();
    EXPECT_FALSE(LoginState().WebLogin);
    // This code switches the web login off and leaves the ordinary code S in the field.
    EXPECT_EQ(f->EUserKodu->text(), "S");

    // Another installation's codes: the built-in ones do nothing there.
    setting("Login", "Web Login Acma Kodu", "ACAYIP1");
    f->EUserKodu->setText("PRAMUZEKTOHVYSDR");
    f->EUserKoduExit();
    EXPECT_FALSE(LoginState().WebLogin);
    f->EUserKodu->setText("ACAYIP1");
    f->EUserKoduExit();
    EXPECT_TRUE(LoginState().WebLogin);
}

TEST_F(LoginTest, WebLoginInsertsAnAcceptedUnknownUser)
{
    TLocalHttpServer server;
    // Login and logout share one address, so the handler tells them apart by the request body.
    setting("Login", "Login SOAP URL", server.url("/login.asmx"));
    setting("Login", "Logout SOAP URL", server.url("/login.asmx"));
    setting("Login", "Sisteme Giris Web Servis Kullan Aktif", "1");
    addUser("KASA", "");
    // Logouts (of the previous login, when a dialog opens) succeed; logins answer as set.
    std::mutex mutex;
    QByteArray loginAnswer;
    // Sets the reply for the logins that follow. The test writes it and the handler reads it, so
    // both take the mutex.
    auto answer = [&](const QByteArray& result) {
        std::lock_guard<std::mutex> lock(mutex);
        loginAnswer = loginReply(result);
    };
    server.setHandler([&](const TLocalHttpServer::Request& r) {
        TLocalHttpServer::Response response;
        std::lock_guard<std::mutex> lock(mutex);
        // A body with <LogOut gets a fixed success; otherwise the answer set last is returned.
        response.body = r.body.contains("<LogOut") ? loginReply("{\"Success\":true}", "LogOutResult") : loginAnswer;
        return response;
    });
    for (const bool scrambled : {false, true}) {
        setting("Sistem", "Kullanici Sifreleri Sifreli", scrambled ? "1" : "0", "ZENKORA");
        // Each round needs a code that is not in the table yet, because the first login inserts
        // its user. The mixed case must survive into the session and the table.
        const QString code = scrambled ? "webUser2" : "webUser1";
        answer("{\"Success\":true,\"Description\":\"\"}");
        auto f = openDialog();
        login(*f, code, "Gizli;1");
        EXPECT_TRUE(LoginState().Completed) << scrambled;
        EXPECT_EQ(fx.sdm().User, code);
        const QString stored = text("SELECT SIFRESI FROM [USER] WHERE KODU='" + code + "'");
        // The accepted password is stored in the form the current setting asks for, clear in the
        // first round and scrambled in the second.
        EXPECT_EQ(stored, scrambled ? ScramblePassword("Gizli;1") : QString("Gizli;1"));
        // A user inserted this way starts at level 0 in the group GENEL, whatever the service
        // answered.
        EXPECT_EQ(scalar("SELECT YETKISI FROM [USER] WHERE KODU='" + code + "'"), 0);
        EXPECT_EQ(text("SELECT GRUBU FROM [USER] WHERE KODU='" + code + "'"), "GENEL");
    }

    // A refusal shows the service's description; the fields are emptied.
    answer("{\"Success\":false,\"Description\":\"Hesap kilitli\"}");
    sink.shown.clear();
    auto f = openDialog();
    try {
        login(*f, "yabanci", "x");
        ADD_FAILURE() << "no refusal";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Kullanıcı WEB Servis Login olamadı");
    }
    // A fatal check, since the next line reads the first message.
    ASSERT_GE(sink.count(), 1);
    EXPECT_TRUE(sink.shown[0].text.contains("Hesap kilitli"));
    // The refused code must not leave a row behind; the insert belongs to an accepted login.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM [USER] WHERE KODU='yabanci'"), 0);
    EXPECT_TRUE(f->EUserKodu->text().isEmpty());
    EXPECT_TRUE(f->ESifre->text().isEmpty());
}

TEST_F(LoginTest, CancelAndCloseWithoutLoginEndTheProgram)
{
    addUser("KASA", "");
    auto f = openDialog();
    // The queued No serves the first cancel. The second finds no answer queued and is taken as
    // yes, so the program is ended once.
    sink.answers << TMsgAnswer::No;
    f->btnCancelClick();
    EXPECT_EQ(terminated, 0);
    EXPECT_TRUE(f->isVisible());
    f->btnCancelClick();
    EXPECT_TRUE(sink.saw("Program Kapanacaktır ; Emin misiniz ?"));
    EXPECT_EQ(terminated, 1);

    // The frame's close (Alt+F4 on Linux) without a login ends it too; after a login not.
    auto g = openDialog();
    // Closing the frame asks nothing and ends the program directly, which brings the counter to 2.
    g->close();
    EXPECT_EQ(terminated, 2);
    auto h = openDialog();
    login(*h, "KASA", "");
    // The login is complete, so closing adds nothing and the counter stays at 2.
    h->close();
    EXPECT_EQ(terminated, 2);
    // The key begins with the Windows user set in SetUp, so the last code is remembered for each
    // Windows user.
    EXPECT_EQ(ReadSetting("Login", "kasiyer Son Kullanici", QString()), "KASA");
    // The next dialog offers the last user.
    auto i = openDialog();
    EXPECT_EQ(i->EUserKodu->text(), "KASA");
}

TEST_F(LoginTest, CompanyListShowsTheUsersCompanies)
{
    fx.db().schemaTable("SIRKETLER");
    // Has to run before the inserts below: it adds the MODUL column they fill and creates
    // SIRKETLER_YETKI.
    EnsureCompanyTables();
    // Inserts a company and looks up its generated number by name, so the names in a test must
    // differ.
    auto company = [&](const QString& name, int module) {
        fx.db().setup().ExecSql("INSERT INTO SIRKETLER (SIRKETADI,SIRKETCS,MODUL) VALUES (?,'x',?)", {name, module});
        return fx.db().setup().OpenQuery("SELECT SIRKETID FROM SIRKETLER WHERE SIRKETADI=?", {name}).value(0, 0).toInt();
    };
    company("ACIK", 8);
    const int b = company("BIZIM", 8);
    const int c = company("BASKA", 8);
    company("OTEL", 1);
    // The user list has a comma on both sides of each code. KASA is therefore found in ",X,KASA,"
    // but not in ",KASA2,", where a plain search for the letters would match.
    fx.db().setup().ExecSql("INSERT INTO SIRKETLER_YETKI (SIRKETID,[DATABASE],KULLANICILAR) VALUES (?,'B',',X,KASA,')", {b});
    fx.db().setup().ExecSql("INSERT INTO SIRKETLER_YETKI (SIRKETID,[DATABASE],KULLANICILAR) VALUES (?,'C',',KASA2,')", {c});
    addUser("KASA", "");

    auto f = openDialog<TFLogin2>();
    f->EUserKodu->setText("KASA");
    f->EUserKoduExit();
    EXPECT_FALSE(f->DBLSIRKET->isHidden()) << "COKLUCALISMA empty counts as 1";
    QStringList names;
    for (int i = 0; i < f->DBLSIRKET->count(); ++i)
        names << f->DBLSIRKET->itemText(i);
    // ACIK has no rights row and is open to everybody, and BIZIM names KASA. BASKA names someone
    // else and OTEL belongs to module 1, so both are missing.
    EXPECT_EQ(names, (QStringList{"ACIK", "BIZIM"}));

    fx.db().exec("UPDATE [USER] SET COKLUCALISMA=0 WHERE KODU='KASA'");
    // Leaving the field again reads the user afresh, so the open dialog follows the change from an
    // empty COKLUCALISMA to 0.
    f->EUserKoduExit();
    EXPECT_TRUE(f->DBLSIRKET->isHidden());
}

TEST_F(LoginTest, EnsureCompanyTablesLooksAtTheCompanyTableItself)
{
    // Another table of the setup database has columns of those names.
    fx.db().table("DIGER", {Col("MODUL", TColumnDef::SmallInt), Col("VORELVERSION", TColumnDef::SmallInt)}, {}, true);
    // The company table is made without MODUL and VORELVERSION. A search for the column names
    // across the whole database would find them in DIGER and add nothing here.
    fx.db().table("SIRKETLER", {Col("SIRKETID", TColumnDef::AutoInc), Col("SIRKETADI", TColumnDef::String, 50),
                                Col("SIRKETCS", TColumnDef::String, 500)},
                  {"SIRKETID"}, true);
    // A row from before the upgrade, to show that the new column is filled for existing companies
    // too.
    fx.db().setup().ExecSql("INSERT INTO SIRKETLER (SIRKETADI,SIRKETCS) VALUES ('A','x')");
    // The second run meets columns and a table that already exist and has to leave them as they
    // are, without a message.
    for (int run = 0; run < 2; ++run) {
        EnsureCompanyTables();
        TSqlDialectOps& ops = fx.db().setup().Ops();
        EXPECT_TRUE(ops.ColumnExists("SIRKETLER", "MODUL")) << run;
        EXPECT_TRUE(ops.ColumnExists("SIRKETLER", "VORELVERSION")) << run;
        EXPECT_TRUE(ops.TableExists("SIRKETLER_YETKI")) << run;
        EXPECT_EQ(fx.db().setup().OpenQuery("SELECT VORELVERSION FROM SIRKETLER").value(0, 0).toInt(), 1);
    }
    EXPECT_EQ(sink.count(), 0);
}

TEST_F(LoginTest, BranchAndUnreadMessages)
{
    fx.db().schemaTable("SUBELER").schemaTable("MESAJ");
    fx.db().exec("INSERT INTO SUBELER (SUBEID,SUBEKODU,SUBEADI) VALUES (2,'KDK','Kadıköy')");
    fx.db().exec("INSERT INTO [USER] (KODU,SIFRESI,YETKISI,SUBEID) VALUES ('KASA','',3,2)");
    fx.db().exec("INSERT INTO [USER] (KODU,SIFRESI,YETKISI,SUBEID) VALUES ('GEZICI','',3,9)");
    // Two messages with OKUNDU=0 and one with 1, so the hint must say 2 and not 3.
    for (int read : {0, 0, 1})
        fx.db().exec("INSERT INTO MESAJ (OKUNDU,GONDEREN,ALAN,MESAJ) VALUES (?,'S','KASA','merhaba')", {read});
    setting("Mesaj", "Login Yaptığında Mesajları Kontrol Et", "1");

    auto f = openDialog();
    login(*f, "KASA", "");
    // The branch number is kept as text, while its code and name are looked up in SUBELER.
    EXPECT_EQ(fx.sdm().DB->eSUBEID, "2");
    EXPECT_EQ(Session().UserSubeKodu, "KDK");
    EXPECT_EQ(LoginState().UserSubeAdi, QStringLiteral("Kadıköy"));
    // A fatal check, because the loop below uses the window.
    ASSERT_NE(TimedHintWindow(), nullptr);
    bool shown = false;
    for (QLabel* l : TimedHintWindow()->findChildren<QLabel*>())
        shown = shown || l->text() == QStringLiteral("2 Adet Okunmamış Mesajınız Var");
    EXPECT_TRUE(shown);

    // A branch that is gone is taken off the user.
    auto g = openDialog();
    login(*g, "GEZICI", "");
    // Branch 9 has no row in SUBELER. The session is left without a branch and the user's own
    // column becomes null, so the next login does not meet it again.
    EXPECT_TRUE(fx.sdm().DB->eSUBEID.isEmpty());
    EXPECT_TRUE(fx.db().company().OpenQuery("SELECT SUBEID FROM [USER] WHERE KODU='GEZICI'").value(0, 0).isNull());
}

TEST_F(LoginTest, ChosenCompanyIsWhereTheUserLogsIn)
{
    // A second company database in a file of its own, reached through a separate connection.
    // CreateIfMissing lets the file come into being here.
    TZenkoraDB other(nullptr, "other");
    other.CreateIfMissing = true;
    const QString file = fx.appDir() + "DB/SUBE2.db";
    other.SetConnectionString(SqliteConnectionString(file));
    for (const char* name : {"CONFIG", "USER", "PTARIH", "LOG"}) {
        const TTableDef* def = FindTableDef(name);
        // The tables are built from the same definitions as the main database, with the key column
        // taken from the definition.
        other.Ops().CreateTable(def->name, def->columns, {def->key().name});
    }
    // SUBECI exists in this file alone, so a login against the first database could not succeed.
    other.ExecSql("INSERT INTO [USER] (KODU,ADI,SIFRESI,YETKISI) VALUES ('SUBECI','Şube Kasası','',2)");
    fx.db().schemaTable("SIRKETLER");
    EnsureCompanyTables();
    fx.db().setup().ExecSql("INSERT INTO SIRKETLER (SIRKETADI,SIRKETCS,MODUL) VALUES ('SUBE 2',?,8)",
                            {SqliteConnectionString(file)});
    // A user of no company here: the list is offered by the installation's switch.
    WriteIniSetting("Database", "Sirket Secim Listesi Aktif", "1");

    auto f = openDialog<TFLogin2>();
    f->EUserKodu->setText("SUBECI");
    f->EUserKoduExit();
    ASSERT_FALSE(f->DBLSIRKET->isHidden());
    ASSERT_EQ(f->DBLSIRKET->count(), 1);
    f->DBLSIRKET->setCurrentIndex(0);
    // Choosing an entry by code moves no focus, so the exit handler is called by hand. It switches
    // the connection and therefore has to run before OK.
    f->DBLSIRKETExit();
    EXPECT_TRUE(fx.sdm().DB->ConnectionString().contains("SUBE2.db"));
    f->ESifre->clear();
    f->BtnOkClick();
    EXPECT_TRUE(LoginState().Completed);
    // Name and level 2 are stored just in the second file, which shows that the user was read from
    // the chosen company.
    EXPECT_EQ(fx.sdm().UserName, QStringLiteral("Şube Kasası"));
    EXPECT_EQ(Program().UserLevel, 2);
}
