/*
 * Tests the dialog that picks the company database, from a list of files or from an SQL Server
 * page, and the company list with its connection string editor. The fixture lays out an INI, a
 * main database and a second company file, and its message sink answers questions and dialogs in
 * place of a person. Most tests open a form, fill its edits and call the click handlers directly,
 * then read back the INI, the session values and the live connection. Session and login values
 * belong to the whole process, so the fixture resets them before and after each test.
 */
#include "Abort.h"
#include "AppPaths.h"
#include "ConnString.h"
#include "DDField.h"
#include "DDSet.h"
#include "DYSec.h"
#include "FSDM.h"
#include "FormOpener.h"
#include "Login.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "SchemaTables.h"
#include "Session.h"
#include "Settings.h"
#include "SharedRoutines.h"
#include "Sirketler.h"
#include "TestFSDM.h"
#include "SharedWidgets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Answers modal dialogs for the tests. Each dialog's class name is recorded in order, then
// onDialog decides the result. Without a handler the result is 0, which is QDialog::Rejected, so a
// dialog that no test prepared for counts as declined.
class TDialogSink : public TRecordingMessageSink {
public:
    int AnswerDialog(QDialog& dialog) override
    {
        dialogs << dialog.metaObject()->className();
        return onDialog ? onDialog(dialog) : 0;
    }
    std::function<int(QDialog&)> onDialog;
    QStringList dialogs;
    bool saw(const QString& text) const
    {
        for (const TMsgRequest& r : shown)
            if (r.text.contains(text))
                return true;
        return false;
    }
};

// The attributes of an ODBC connect string as the FreeTDS driver reads them: a braced
// value runs to the first "}" that ends the string or stands before a ";", and a "}"
// inside it is taken as it stands.
QMap<QString, QString> odbcAttributes(const QString& text)
{
    QMap<QString, QString> out;
    int i = 0;
    while (i < text.size()) {
        const int eq = text.indexOf('=', i);
        // Text without a further "=" holds no attribute, so parsing ends there.
        if (eq < 0)
            break;
        // Keys are stored in upper case, so the tests look them up in upper case whatever the
        // string's own spelling.
        const QString key = text.mid(i, eq - i).toUpper();
        QString value;
        i = eq + 1;
        if (i < text.size() && text[i] == '{') {
            ++i;
            int end = i;
            // Passes over a "}" that has more value text behind it. In "{p}q};" the one at index 2
            // is followed by "q" and skipped, the one at index 4 is followed by ";" and ends the
            // value, which is "p}q".
            while ((end = text.indexOf('}', end)) >= 0 && end + 1 < text.size() && text[end + 1] != ';')
                ++end;
            // A brace that is not closed takes the rest of the text as its value. The qMin below
            // then keeps the position from running past the end.
            if (end < 0)
                end = text.size();
            value = text.mid(i, end - i);
            i = qMin(end + 1, int(text.size()));
        } else {
            const int semi = text.indexOf(';', i);
            value = text.mid(i, (semi < 0 ? text.size() : semi) - i);
            i = semi < 0 ? text.size() : semi;
        }
        // A repeated key replaces the earlier value, so a second DATABASE smuggled in through a
        // login name would show up in place of "master".
        out.insert(key, value);
        if (i < text.size() && text[i] == ';')
            ++i;
    }
    return out;
}

// A file that cannot be opened reads as empty, so a check that some text is absent holds for a
// missing file too.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class DYSecTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process-wide state is reset before the tables and the INI are set up, so that settings
        // and session values of an earlier test do not reach this one.
        ClearSettingCache();
        Session() = TSessionValues();
        LoginState() = TLoginState();
        Program().SqlServerMode = false;
        // An empty callback stands in while the test runs, so nothing is done through this hook;
        // TearDown takes it out again.
        SetLoginTerminate([] {});
        for (const char* name : {"CONFIG", "USER", "USERD", "PTARIH", "LOG", "LANGCODE", "LANGDICT", "SIRKETLER"})
            fx.db().schemaTable(name);
        WriteIniSetting("Database", "SQL Server 2000", "0");
        WriteIniSetting("Hotel", "Veri Tabanı Dosyası", "DB\\ZENKORA.db");
        // A second company beside the first.
        TZenkoraDB second(nullptr, "second");
        // IKINCI.db is not there yet. The flag goes in before the connection string and the first
        // statement, so that the file can be made.
        second.CreateIfMissing = true;
        second.SetConnectionString(SqliteConnectionString(fx.appDir() + "DB/IKINCI.db"));
        for (const char* name : {"CONFIG", "USER", "PTARIH", "LOG"}) {
            const TTableDef* def = FindTableDef(name);
            second.Ops().CreateTable(def->name, def->columns, {def->key().name});
        }
        // The session tests are built on this row: KASA with GIZLI goes on in the new company
        // without a login, KASA with another password is asked for one.
        second.ExecSql("INSERT INTO [USER] (KODU,ADI,SIFRESI,YETKISI,GRUBU) VALUES ('KASA','Kasa 1','GIZLI',4,'')");
    }
    void TearDown() override
    {
        SetLoginTerminate({});
        LoginState() = TLoginState();
        Session() = TSessionValues();
    }
    // The caller owns the dialog. Its start page follows the INI as it stands when the dialog
    // opens, so a test that needs other settings writes them before this call.
    std::unique_ptr<TFDYSec> openDialog()
    {
        auto f = std::make_unique<TFDYSec>();
        f->EnsureCreated();
        f->show();
        return f;
    }
    // Reads the file afresh on each call, so comparisons see what was really written and not a
    // cached setting.
    QString ini() const { return QString::fromUtf8(readFile(fx.appDir() + "Database.Ini")); }
    // Qt::MatchFixedString ignores case. A failed ASSERT leaves only this helper, not the test
    // that called it, so the test goes on with the old selection.
    void choose(TFDYSec& f, const QString& file)
    {
        const auto items = f.FLB->findItems(file, Qt::MatchFixedString);
        ASSERT_EQ(items.size(), 1) << file.toStdString();
        f.FLB->setCurrentItem(items.first());
    }

    // Members are destroyed in reverse order, after TearDown: the sink goes first, then fx with
    // its databases.
    TTestFSDM fx;
    TDialogSink sink;
};

} // namespace

TEST(DYSecConnection, TypedValuesCannotAddKeys)
{
    // The password holds the characters that carry meaning in connection strings: separator,
    // braces, equals sign and both quotes. The login tries to bring in a DATABASE key of its own.
    const QString password = "p;w}d='x\"{";
    const QString login = "sa;DATABASE=other";
    const QString ado = DYSecConnectionString("db1\\SQL2019", login, password);
    const TOleDbConnString parsed = TOleDbConnString::Parse(ado);
    EXPECT_EQ(parsed.password(), password);
    EXPECT_EQ(parsed.userId(), login);
    EXPECT_EQ(parsed.initialCatalog(), "master");

    const TConnectionTarget t = ResolveConnectionString(ado);
    ASSERT_EQ(t.kind, TConnectionTarget::SqlServerOdbc);
    const QMap<QString, QString> attrs = odbcAttributes(t.odbcConnect);
    EXPECT_EQ(attrs.value("PWD"), password);
    EXPECT_EQ(attrs.value("UID"), login);
    EXPECT_EQ(attrs.value("DATABASE"), "master");
    EXPECT_EQ(attrs.value("SERVER"), "db1\\SQL2019");
    // QMap gives its keys sorted, so the whole set can be compared at once; a key added by the
    // password or the login would make the list longer.
    EXPECT_EQ(attrs.keys(), (QStringList{"CLIENTCHARSET", "DATABASE", "DRIVER", "PWD", "SERVER", "TDS_VERSION", "UID"}));

    // Without a password the string says so and carries none.
    EXPECT_FALSE(TOleDbConnString::Parse(DYSecConnectionString("h", "sa", "")).has("Password"));
    // Object_id gives NULL where the database has no FISARSIV table under DBO, and NULL is not
    // greater than 0, so such databases drop out of the list.
    EXPECT_TRUE(DYSecDatabaseListSql(8).endsWith("AND Object_id(NAME+'.DBO.FISARSIV', 'U')>0"));
}

TEST_F(DYSecTest, UnreachableServerFailsFastWithoutShowingThePassword)
{
    auto f = openDialog();
    f->PC->setCurrentIndex(1);
    // The part after the comma is the TCP port, here port 1 of the local machine, where no SQL
    // Server is expected to answer.
    f->ESQLServerName->setText("127.0.0.1,1");
    f->ESQLServerUser->setText("sa");
    f->ESQLServerPsd->setText("Gizli;}Parola");
    // Set before the click, because the click makes the connection. The limit of 20000 ms below
    // leaves room beyond these 5 seconds for a slow machine.
    f->DBC.ConnectionTimeout = 5;
    QElapsedTimer timer;
    timer.start();
    f->RServerClick();
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_FALSE(f->DatabaseListOpen());
    ASSERT_EQ(sink.count(), 1);
    const QString text = sink.shown[0].text;
    EXPECT_TRUE(text.contains("SQL Server'a bağlanılamadı (127.0.0.1,1, sa)")) << text.toStdString();
    // The driver read the whole string (";" and "}" in the password included) and got as
    // far as the connection itself.
    EXPECT_TRUE(text.contains("Unable to connect")) << text.toStdString();
    // The password is looked for in two halves, because a message that cuts it at ";" or "}" could
    // still show either one.
    EXPECT_FALSE(text.contains("Gizli")) << text.toStdString();
    EXPECT_FALSE(text.contains("Parola")) << text.toStdString();

    // Without the list nothing can be selected.
    EXPECT_THROW(f->BtnPostClick(), EAbort);
    EXPECT_EQ(sink.shown.last().source, "Önce Databaseleri Seçiniz");
    EXPECT_FALSE(ini().contains("Server Name"));
}

TEST_F(DYSecTest, ServerPageNeedsServerAndLogin)
{
    auto f = openDialog();
    f->PC->setCurrentIndex(1);
    // Both edits are emptied, so that values filled in at opening do not hide the checks. The
    // server name is asked for first and the login name only once a server is given.
    f->ESQLServerName->clear();
    f->ESQLServerUser->clear();
    EXPECT_THROW(f->BtnPostClick(), EAbort);
    EXPECT_EQ(sink.shown.last().source, "Önce Server Adını Yazınız");
    f->ESQLServerName->setText("db1");
    EXPECT_THROW(f->BtnPostClick(), EAbort);
    EXPECT_EQ(sink.shown.last().source, "Önce User Adını Yazınız");
    // Fetching the database list makes the same demand for a login name as the selection does.
    EXPECT_THROW(f->RServerClick(), EAbort) << "no login name";
    EXPECT_FALSE(ini().contains("db1"));
}

TEST_F(DYSecTest, EmbeddedSelectionWritesTheIniAndKeepsTheSession)
{
    // These match the KASA row in IKINCI.db, which is what lets the session carry over without a
    // login dialog.
    fx.sdm().User = "KASA";
    fx.sdm().UserSifre = "GIZLI";
    auto f = openDialog();
    EXPECT_EQ(f->PC->currentIndex(), 0);
    QStringList files;
    for (int i = 0; i < f->FLB->count(); ++i)
        files << f->FLB->item(i)->text();
    EXPECT_EQ(files, (QStringList{"IKINCI.db", "ZENKORA.db"})) << "the setup database is no company";
    // The INI names DB\ZENKORA.db, so that file is selected when the dialog opens.
    EXPECT_EQ(f->FLB->currentItem()->text(), "ZENKORA.db");

    // Declined: nothing written, the dialog stays.
    choose(*f, "IKINCI.db");
    const QString before = ini();
    // The queue holds one answer and the first question uses it up. The second BtnPostClick below
    // meets an empty queue, where the sink accepts.
    sink.answers << TMsgAnswer::No;
    f->BtnPostClick();
    EXPECT_TRUE(sink.shown.last().text.contains("Açılıştaki Varsayılan Olarak Seçilen Şirket : IKINCI.db"));
    EXPECT_EQ(ini(), before);
    EXPECT_TRUE(f->isVisible());

    f->BtnPostClick();
    EXPECT_TRUE(ini().contains("Veri Tabanı Dosyası=DB\\IKINCI.db")) << ini().toStdString();
    EXPECT_TRUE(ini().contains("SQL Server 2000=0"));
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->ModalResult(), mrOk);
    EXPECT_TRUE(Program().RightsOn);
    EXPECT_TRUE(fx.sdm().DB->ConnectionString().contains("IKINCI.db"));
    // The fixture puts this user only into IKINCI.db, so the name proves that the live connection
    // has moved and not just its string.
    EXPECT_EQ(fx.sdm().DB->OpenQuery("SELECT ADI FROM [USER] WHERE KODU='KASA'").value(0, 0).toString(), "Kasa 1");
    // Same user, same password: the session goes on in the new company.
    EXPECT_TRUE(sink.dialogs.isEmpty());
    // The level comes from the new company's YETKISI, which is 4. UserG holds the user code
    // although GRUBU is empty in that row.
    EXPECT_EQ(Program().UserLevel, 4);
    EXPECT_EQ(fx.sdm().UserG, "KASA");
    EXPECT_EQ(fx.sdm().UserName, "Kasa 1");
}

// Opened on the server page, the dialog still lists the company files when a person
// turns to the file page.
TEST_F(DYSecTest, TheFilePageListsTheFilesWhenTheDialogOpensOnTheServerPage)
{
    WriteIniSetting("Database", "SQL Server 2000", "1");
    auto f = openDialog();
    EXPECT_EQ(f->PC->currentIndex(), 1);
    f->PC->setCurrentIndex(0);
    QStringList files;
    for (int i = 0; i < f->FLB->count(); ++i)
        files << f->FLB->item(i)->text();
    EXPECT_EQ(files, (QStringList{"IKINCI.db", "ZENKORA.db"}));
}

TEST_F(DYSecTest, AConnectionIniWithoutADatabaseOpensTheSelectionDialogAtStart)
{
    // Registered by class name, as the program's start-up does.
    FormClassOf<TFDYSec>();
    WriteIniSetting("Hotel", "Veri Tabanı Dosyası", "");
    TZenkoraDB& db = *fx.sdm().DB;
    fx.sdm().ConnectHandlers();
    // Brings the program back to a state without a database before each of the three parts. The
    // connection is closed first, then its string, the cached settings and the program values are
    // dropped.
    const auto unconfigured = [&db] {
        db.Close();
        db.SetConnectionString(QString());
        ClearSettingCache();
        Program() = TProgramValues();
    };

    // Chosen: the INI names the file and the connection works in it; the login follows.
    unconfigured();
    // Picks the second company in the selection dialog and declines everything else with 0, the
    // login that follows included. Both returns of 0 in the selection part make a missing file end
    // as a refusal instead of a crash.
    sink.onDialog = [&](QDialog& dialog) {
        auto* f = qobject_cast<TFDYSec*>(&dialog);
        if (!f)
            return 0;
        const auto items = f->FLB->findItems("IKINCI.db", Qt::MatchFixedString);
        if (items.size() != 1)
            return 0;
        f->FLB->setCurrentItem(items.first());
        f->BtnPostClick();
        return f->ModalResult();
    };
    ASSERT_NO_THROW(ConfigureCompanyConnection(&db));
    EXPECT_EQ(sink.dialogs, (QStringList{"TFDYSec", "TFLogin2"}));
    EXPECT_TRUE(ini().contains("Veri Tabanı Dosyası=DB\\IKINCI.db")) << ini().toStdString();
    EXPECT_EQ(db.OpenQuery("SELECT ADI FROM [USER] WHERE KODU='KASA'").value(0, 0).toString(), "Kasa 1");

    // Declined: the opening fails naming the file and the keys to fill.
    unconfigured();
    // Needed again because the first part wrote IKINCI.db into the INI. The third part can do
    // without it, since a declined dialog writes nothing.
    WriteIniSetting("Hotel", "Veri Tabanı Dosyası", "");
    sink.dialogs.clear();
    sink.onDialog = {};
    EXPECT_THROW(db.Open(), EAbort);
    EXPECT_EQ(sink.dialogs, QStringList{"TFDYSec"});
    EXPECT_TRUE(sink.lastText().contains("Database.Ini")) << sink.lastText().toStdString();
    EXPECT_FALSE(db.Connected());

    // Nobody at a screen and nobody answering: no dialog waits, the opening fails at once.
    unconfigured();
    sink.dialogs.clear();
    const int shown = sink.count();
    SetMessageSink(nullptr);
    bool waited = false;
    // Keeps the test from hanging. The timer can fire only while an event loop runs, which here
    // means that a modal window is waiting; it then notes the wait and closes the window, so the
    // test fails after 3 seconds and goes on.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&waited] {
        waited = true;
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    guard.start(3000);
    try {
        db.Open();
        ADD_FAILURE() << "opened without a database";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("Database.Ini")) << e.message().toStdString();
        EXPECT_TRUE(e.isConnectionFailure());
    }
    guard.stop();
    // The sink is put back before the last checks, so that later messages of this test reach it
    // again.
    SetMessageSink(&sink);
    EXPECT_FALSE(waited) << "a window waited for a person";
    EXPECT_EQ(sink.count(), shown);
}

TEST_F(DYSecTest, AnotherPasswordInTheNewCompanyAsksForALogin)
{
    fx.sdm().User = "KASA";
    // IKINCI.db has GIZLI for this user, so the session cannot simply go on. The sink declines the
    // login dialog, and only its appearance is checked.
    fx.sdm().UserSifre = "ESKI";
    auto f = openDialog();
    choose(*f, "IKINCI.db");
    f->BtnPostClick();
    EXPECT_EQ(sink.dialogs, QStringList{"TFLogin2"});
}

TEST_F(DYSecTest, CreateRefusesTakenAndInvalidNames)
{
    auto f = openDialog();
    struct Case {
        const char* name;
        const char* message;
        bool cleared;
    };
    const Case cases[] = {
        {"", "Lütfen Yeni Veri Tabanının Adını Giriniz", false},
        {"zenkora", "Lütfen Başka Bir Veri Tabanı Adı Giriniz", true},   // ZENKORA.db in another case
        {"ikinci", "Lütfen Başka Bir Veri Tabanı Adı Giriniz", true},
        {"Yeni Sirket", "Veritabanı adında yalnız harf, rakam ve _ kullanılabilir: Yeni Sirket", false},
        {"1SIRKET", "Veritabanı adında yalnız harf, rakam ve _ kullanılabilir: 1SIRKET", false},
        {"A];DROP", "Veritabanı adında yalnız harf, rakam ve _ kullanılabilir: A];DROP", false},
    };
    const QString before = ini();
    for (const Case& c : cases) {
        f->EDBName->setText(QString::fromUtf8(c.name));
        EXPECT_THROW(f->YSKurClick(), EAbort) << c.name;
        EXPECT_EQ(sink.shown.last().source, QString::fromUtf8(c.message)) << c.name;
        // A name already taken is wiped from the edit, while a malformed one stays to be
        // corrected: "zenkora" leaves it empty, "1SIRKET" leaves it filled. The empty name is
        // empty either way, hence the second half of the condition.
        EXPECT_EQ(f->EDBName->text().isEmpty(), c.cleared || !*c.name) << c.name;
    }
    EXPECT_EQ(ini(), before);
}

TEST_F(DYSecTest, CreateMakesANewFileDatabaseAndWorksInIt)
{
    auto f = openDialog();
    f->EDBName->setText("YENI_SIRKET");
    f->YSKurClick();
    EXPECT_TRUE(QFileInfo::exists(fx.appDir() + "DB/YENI_SIRKET.db"));
    EXPECT_TRUE(fx.sdm().DB->ConnectionString().contains("YENI_SIRKET.db"));
    EXPECT_TRUE(fx.sdm().DatabaseGenelBakimYapilmali);
    EXPECT_EQ(f->ModalResult(), mrOk);
    // Creating a database also enters it in the company list of the setup database, exactly once.
    EXPECT_EQ(fx.db().setup().OpenQuery("SELECT COUNT(*) FROM SIRKETLER WHERE SIRKETADI='YENI_SIRKET'").value(0, 0).toInt(), 1);
    EXPECT_TRUE(sink.dialogs.isEmpty()) << "nobody was logged in: no login dialog";
}

TEST_F(DYSecTest, CompaniesAreAddedRenamedCopiedAndDeletedWithTheirPasswordsMasked)
{
    // The company list keeps its form settings beside it in the setup database.
    for (const char* name : {"FORMLAR", "FORMDETAY"}) {
        const TTableDef* def = FindTableDef(name);
        fx.db().table(def->name, def->columns, {def->key().name}, true);
    }
    fx.db().setup().ExecSql(
        "INSERT INTO SIRKETLER (SIRKETADI,SIRKETCS,MODUL) VALUES ('MERKEZ','Provider=SQLOLEDB;User ID=sa;Password=Cok;Gizli;"
        "Initial Catalog=MERKEZ;Data Source=db1',8)");
    TFSIRKETLER f;
    f.EnsureCreated();
    f.show();
    TDatasetTableModel* m = f.cxStdGrid->Model();
    // Joins the whole row, so a password shown in any column is found and not only one in the
    // connection column.
    auto rowTexts = [&](int row) {
        QStringList out;
        for (int c = 0; c < m->columnCount(); ++c)
            out << m->index(row, c).data().toString();
        return out.join('|');
    };
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_TRUE(rowTexts(0).contains("MERKEZ"));
    EXPECT_TRUE(rowTexts(0).contains("Initial Catalog=MERKEZ"));
    EXPECT_FALSE(rowTexts(0).contains("Cok")) << rowTexts(0).toStdString();
    auto setup = [&](const QString& sql) { return fx.db().setup().OpenQuery(sql); };

    // Added in the list: the company belongs to this program's module.
    f.AEkleExecute();
    f.tDBG->FieldByName("SIRKETADI")->SetAsString("SUBE");
    f.PostGrid();
    TQueryResult r = setup("SELECT MODUL, VORELVERSION FROM SIRKETLER WHERE SIRKETADI='SUBE'");
    ASSERT_EQ(r.rowCount(), 1);
    // Only the name was entered; the module and the version 1 are filled in on the way to the
    // table.
    EXPECT_EQ(r.value(0, 0).toInt(), Program().ModuleCode);
    EXPECT_EQ(r.value(0, 1).toInt(), 1);

    // Renamed in place.
    ASSERT_TRUE(f.tDBG->Locate("SIRKETADI", {"SUBE"}));
    f.tDBG->Edit();
    f.tDBG->FieldByName("SIRKETADI")->SetAsString("SUBE 2");
    f.PostGrid();
    EXPECT_EQ(setup("SELECT COUNT(*) FROM SIRKETLER WHERE SIRKETADI='SUBE 2'").value(0, 0).toInt(), 1);

    // A copy takes the connection string and module under a key of its own.
    ASSERT_TRUE(f.tDBG->Locate("SIRKETADI", {"MERKEZ"}));
    f.CloneRecClick();
    f.PostGrid();
    r = setup("SELECT SIRKETID,SIRKETCS,MODUL FROM SIRKETLER WHERE SIRKETADI='MERKEZ' ORDER BY SIRKETID");
    ASSERT_EQ(r.rowCount(), 2);
    // The copy keeps the name, so only its own SIRKETID tells the two rows apart. Ordered by that
    // key, row 0 and row 1 are compared field by field.
    EXPECT_NE(r.value(0, 0), r.value(1, 0));
    EXPECT_EQ(r.value(1, 1), r.value(0, 1));
    EXPECT_EQ(r.value(1, 2).toInt(), 8);

    // Deleted after the question.
    ASSERT_TRUE(f.tDBG->Locate("SIRKETADI", {"SUBE 2"}));
    // No answer is queued here, so the sink accepts the question. MERKEZ and its copy are the two
    // rows that remain.
    f.KayitSil();
    EXPECT_EQ(setup("SELECT COUNT(*) FROM SIRKETLER WHERE SIRKETADI='SUBE 2'").value(0, 0).toInt(), 0);
    EXPECT_EQ(m->rowCount(), 2);
}

TEST_F(DYSecTest, ConnectionStringOfACompanyIsEditedAfterTheQuestion)
{
    // The company list keeps its form settings beside it in the setup database.
    for (const char* name : {"FORMLAR", "FORMDETAY"}) {
        const TTableDef* def = FindTableDef(name);
        fx.db().table(def->name, def->columns, {def->key().name}, true);
    }
    TFSIRKETLER empty;
    empty.EnsureCreated();
    empty.show();
    EXPECT_THROW(empty.BalantSzdizesiTanmla1Click(), EAbort);
    EXPECT_EQ(sink.shown.last().source, "Önce Şirket Kaydı Oluşturunuz");

    // Inserted before the second form opens, because that form reads the company list at opening.
    fx.db().setup().ExecSql("INSERT INTO SIRKETLER (SIRKETADI,SIRKETCS) VALUES ('SUBE','eski')");
    TFSIRKETLER f;
    f.EnsureCreated();
    f.show();
    sink.onDialog = [](QDialog& d) {
        auto& edit = dynamic_cast<TFConnStrEdit&>(d);
        edit.SetConnectionString("Provider=SQLOLEDB;User ID=sa;Password=P1;Initial Catalog=SUBE;Data Source=db2");
        return int(mrOk);
    };
    // This refuses the question that comes after the editor was closed with mrOk, so the new
    // string is typed but "eski" stays stored. The second click finds no queued answer and is
    // accepted.
    sink.answers << TMsgAnswer::No;
    f.BalantSzdizesiTanmla1Click();
    EXPECT_EQ(sink.shown.last().text, "SUBE Adlı Şirketin Bağlantı Bilgisi Kaydedilsin mi ?");
    EXPECT_EQ(fx.db().setup().OpenQuery("SELECT SIRKETCS FROM SIRKETLER").value(0, 0).toString(), "eski");

    f.BalantSzdizesiTanmla1Click();
    const QString stored = fx.db().setup().OpenQuery("SELECT SIRKETCS FROM SIRKETLER").value(0, 0).toString();
    EXPECT_EQ(TOleDbConnString::Parse(stored).password(), "P1") << "the peers read the full string";
    TDatasetTableModel* m = f.cxStdGrid->Model();
    // The table keeps the password and the grid's BAGLANTI column leaves it out, while the rest of
    // the string stays readable.
    EXPECT_FALSE(m->index(0, m->ColumnOfField("BAGLANTI")).data().toString().contains("P1"));
    EXPECT_TRUE(m->index(0, m->ColumnOfField("BAGLANTI")).data().toString().contains("Initial Catalog=SUBE"));
}
