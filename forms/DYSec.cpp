/*
 * Lets the user pick or create the company database and moves the running program over to it. The
 * tab index steers the dialog: 0 means an embedded file, 1 a server database, and the same number
 * is saved in the INI and read back on the next show. On the server page RServerClick must have
 * filled the list, which m_listOpen records, before a choice counts. Selecting and creating both
 * close the company connection, write the settings, drop the cached ones, read them again,
 * configure, open, and check the user against the new database in relogin.
 */
#include "DYSec.h"

#include "AppPaths.h"
#include "DDField.h"
#include "DDSet.h"
#include "ErrorRouter.h"
#include "FSDM.h"
#include "FormOpener.h"
#include "Helpers.h"
#include "Login.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "Rights.h"
#include "SchemaUpkeep.h"
#include "Session.h"
#include "Settings.h"
#include "SharedRoutines.h"
#include "SqlHelpers.h"
#include "Translate.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Names the INI section that holds the server choice. BtnPostClick writes the database name here
// and FormShow reads it back, so the text has to stay the same for saved settings to be found.
const QString kParams = QStringLiteral("SQL Server Params");
// A stored key, not a caption, although the first tab shows the same words: translating it would
// cut the program off from the file name saved under it.
const QString kFileKey = QStringLiteral("Veri Tabanı Dosyası");

bool turkish() { return IsTurkishSystemLanguage(); }

// A new database name: an identifier, so that it can stand in DDL in brackets.
bool isDatabaseIdentifier(const QString& name)
{
    // One leading letter or underscore plus up to 127 more characters makes 128, the longest
    // identifier SQL Server takes. The classes are plain ASCII, so "FIRMA_2" passes while "2FIRMA"
    // and "ŞUBE" do not. IsValidDatabaseName has to agree as well.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,127}$"));
    return re.match(name).hasMatch() && IsValidDatabaseName(name);
}

} // namespace

// An empty password leaves the Password key out altogether and sets Persist Security Info to
// False. The catalog is fixed to master, so the server can be asked for its databases before a
// company database is chosen.
QString DYSecConnectionString(const QString& server, const QString& login, const QString& password)
{
    TOleDbConnString cs;
    cs.set(QStringLiteral("Provider"), QStringLiteral("SQLOLEDB"));
    cs.set(QStringLiteral("User ID"), login);
    if (!password.isEmpty()) {
        cs.set(QStringLiteral("Password"), password);
        cs.set(QStringLiteral("Persist Security Info"), QStringLiteral("True"));
    } else {
        cs.set(QStringLiteral("Persist Security Info"), QStringLiteral("False"));
    }
    cs.set(QStringLiteral("Initial Catalog"), QStringLiteral("master"));
    cs.set(QStringLiteral("Data Source"), server);
    // Values holding ";" or quotes are quoted here, and the driver's string built from
    // this one brace-quotes every value.
    return cs.toString();
}

// Object_id gives NULL for a database without the table, and NULL>0 is not true, so such a
// database drops out of the list. The dbid>4 test passes over SQL Server's own master, tempdb,
// model and msdb. A module code other than 1, 8 or 128 adds no table test.
QString DYSecDatabaseListSql(int moduleCode)
{
    QString sql = QStringLiteral("SELECT TOP 1000 name FROM sysdatabases WHERE dbid>4 ");
    if (moduleCode == 1)
        sql += QStringLiteral("AND Object_id(NAME+'.DBO.RES', 'U')>0");
    else if (moduleCode == 8)
        sql += QStringLiteral("AND Object_id(NAME+'.DBO.FISARSIV', 'U')>0");
    else if (moduleCode == 128)
        sql += QStringLiteral("AND Object_id(NAME+'.DBO.PSICIL', 'U')>0");
    return sql;
}

// The result holds bare file names without the folder, in name order without regard to case. A
// missing folder yields an empty list.
QStringList EmbeddedDatabaseFiles()
{
    const QString folder = AppPaths::Resolve(QStringLiteral("DB"));
    QStringList files = QDir(folder).entryList({QStringLiteral("*.db"), QStringLiteral("*.sqlite")}, QDir::Files,
                                               QDir::Name | QDir::IgnoreCase);
    // The comparison is on the name without its last suffix: "Log.db" and "log.sqlite" are both
    // left out when this list holds "LOG".
    const QStringList own = TZenkoraDB::EmbeddedSiblingDatabases();
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const QString& f) {
                                   return own.contains(QFileInfo(f).completeBaseName(), Qt::CaseInsensitive);
                               }),
                files.end());
    return files;
}

// Builds the widgets with English captions; FormCreate swaps them for Turkish ones when the system
// language calls for it. DBC is a connection apart from FSDM->DB, so listing a server's databases
// does not disturb the company connection.
TFDYSec::TFDYSec(QWidget* parent)
    : TFormML(parent), DBC(nullptr, QStringLiteral("DBC"))
{
    setObjectName(QStringLiteral("FDYSec"));
    setWindowTitle(QStringLiteral("Database Operations"));
    resize(360, 510);
    DBC.ConnectionTimeout = 50;
    DBC.CommandTimeout = 100;

    auto* layout = new QVBoxLayout(this);
    PC = new QTabWidget(this);
    PC->setObjectName(QStringLiteral("PC"));
    layout->addWidget(PC, 1);

    // Page 0: the embedded database files (the file-database page of the Windows program).
    auto* filePage = new QWidget(PC);
    auto* fileLayout = new QVBoxLayout(filePage);
    FLB = new QListWidget(filePage);
    FLB->setObjectName(QStringLiteral("FLB"));
    fileLayout->addWidget(FLB);
    // Added first to get index 0. FormShow, BtnPostClick and YSKurClick compare this index and the
    // INI stores it, so a change in tab order would change the meaning of settings already saved.
    PC->addTab(filePage, QStringLiteral("Veri Tabanı Dosyası"));

    // Page 1: the server.
    auto* serverPage = new QWidget(PC);
    auto* serverLayout = new QVBoxLayout(serverPage);
    auto* params = new QGroupBox(QStringLiteral("MS SQL Server Params"), serverPage);
    params->setObjectName(QStringLiteral("gbParams"));
    auto* grid = new QGridLayout(params);
    auto edit = [&](const char* name, const QString& caption, int row) {
        auto* label = new QLabel(caption, params);
        auto* e = new QLineEdit(params);
        e->setObjectName(QLatin1String(name));
        // The buddy link does more than serve the shortcut key: turkishCaptions finds the label of
        // an edit through it, since these labels are not kept in members.
        label->setBuddy(e);
        grid->addWidget(label, row, 0);
        grid->addWidget(e, row, 1);
        return e;
    };
    ESQLServerName = edit("ESQLServerName", QStringLiteral("SQL &Server Name / IP"), 0);
    ESQLServerUser = edit("ESQLServerUser", QStringLiteral("SQL &User Name"), 1);
    ESQLServerPsd = edit("ESQLServerPsd", QStringLiteral("SQL User &Password"), 2);
    ESQLServerPsd->setEchoMode(QLineEdit::Password);
    RServer = new QPushButton(QStringLiteral("Show &DBs "), params);
    RServer->setObjectName(QStringLiteral("RServer"));
    grid->addWidget(RServer, 3, 1);
    serverLayout->addWidget(params);
    dbg = new QListWidget(serverPage);
    dbg->setObjectName(QStringLiteral("dbg"));
    serverLayout->addWidget(dbg, 1);
    PC->addTab(serverPage, QStringLiteral("MS SQL Server"));

    // Creating a database works on either page: a file beside the others, or a database
    // on the server.
    gbCreateNewDatabase = new QGroupBox(QStringLiteral("Create A New Database"), this);
    gbCreateNewDatabase->setObjectName(QStringLiteral("gbCreateNewDatabase"));
    auto* create = new QHBoxLayout(gbCreateNewDatabase);
    lblYeniDBAdi = new QLabel(QStringLiteral("Na&me"), gbCreateNewDatabase);
    lblYeniDBAdi->setObjectName(QStringLiteral("lblYeniDBAdi"));
    EDBName = new QLineEdit(gbCreateNewDatabase);
    EDBName->setObjectName(QStringLiteral("EDBName"));
    lblYeniDBAdi->setBuddy(EDBName);
    YSKur = new QPushButton(QStringLiteral("&Create"), gbCreateNewDatabase);
    YSKur->setObjectName(QStringLiteral("YSKur"));
    create->addWidget(lblYeniDBAdi);
    create->addWidget(EDBName, 1);
    create->addWidget(YSKur);
    layout->addWidget(gbCreateNewDatabase);
    PB = new QProgressBar(this);
    PB->setObjectName(QStringLiteral("PB"));
    // Two steps: YSKurClick moves the bar by one when the connection is configured and to the
    // maximum when the new database is open.
    PB->setRange(0, 2);
    PB->setValue(0);
    layout->addWidget(PB);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    BtnPost = new QPushButton(QStringLiteral("&Select"), this);
    BtnPost->setObjectName(QStringLiteral("BtnPost"));
    BtnVazgec = new QPushButton(QStringLiteral("&Cancel"), this);
    BtnVazgec->setObjectName(QStringLiteral("BtnVazgec"));
    bottom->addWidget(BtnPost);
    bottom->addWidget(BtnVazgec);
    layout->addLayout(bottom);
    SetCancelButton(BtnVazgec);

    // The handlers leave early through ShowErrorAbort with no return after it, so they run inside
    // RunGuarded, and FormKeyDown does the same for the Enter key.
    connect(RServer, &QPushButton::clicked, this, [this] { RunGuarded([this] { RServerClick(); }); });
    connect(YSKur, &QPushButton::clicked, this, [this] { RunGuarded([this] { YSKurClick(); }); });
    connect(BtnPost, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnPostClick(); }); });
    connect(BtnVazgec, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); close(); });
}

void TFDYSec::FormCreate()
{
    TFormML::FormCreate();
    if (turkish())
        turkishCaptions();
    // Comes after the captions, so that it works on the final title.
    FitWindowTitle(this);
}

void TFDYSec::turkishCaptions()
{
    // Searches the edit's parent for the label whose buddy is this edit; an edit without such a
    // label is passed over silently.
    auto relabel = [](QLineEdit* edit, const QString& caption) {
        if (QWidget* parent = edit->parentWidget())
            for (QLabel* l : parent->findChildren<QLabel*>())
                if (l->buddy() == edit)
                    l->setText(caption);
    };
    setWindowTitle(QStringLiteral("Veri Tabanı İşlemleri"));
    relabel(ESQLServerName, QStringLiteral("SQL &Server Adı"));
    relabel(ESQLServerUser, QStringLiteral("SQL &Kullanıcı Adı"));
    relabel(ESQLServerPsd, QStringLiteral("SQL Kullanıcı Şi&fresi"));
    RServer->setText(QStringLiteral("Göster"));
    gbCreateNewDatabase->setTitle(QStringLiteral("Yeni bir veritabanı yarat"));
    lblYeniDBAdi->setText(QStringLiteral("A&dı"));
    YSKur->setText(QStringLiteral("&Oluştur"));
    // The group box is a local of the constructor, so it is looked up by object name; renaming
    // "gbParams" on one side would leave the English title standing.
    if (auto* params = findChild<QGroupBox*>(QStringLiteral("gbParams")))
        params->setTitle(QStringLiteral("MS SQL Server Bağlantısı"));
    BtnPost->setText(QStringLiteral("&Seç"));
    BtnVazgec->setText(QStringLiteral("&Vazgeç"));
}

void TFDYSec::fillFileList()
{
    // Cleared first, because FormShow calls this on each show and the names would otherwise pile
    // up.
    FLB->clear();
    FLB->addItems(EmbeddedDatabaseFiles());
}

void TFDYSec::FormShow()
{
    TFormML::FormShow();
    const QString mode = ReadIniSetting(QStringLiteral("Database"), QStringLiteral("SQL Server 2000"), QStringLiteral("1"));
    // The file page is filled whichever page opens first: a person on the server page
    // may turn to the files, and there must find them.
    fillFileList();
    const TProgramValues& p = Program();
    ESQLServerName->setText(p.ServerName);
    ESQLServerUser->setText(p.LoginName);
    ESQLServerPsd->setText(p.Password);
    bool ok = false;
    const int page = mode.toInt(&ok);
    // Text that is no number, or an index outside the tabs, falls back to the server page: "0"
    // opens the files, "7" and "abc" both open page 1.
    PC->setCurrentIndex(ok && page >= 0 && page < PC->count() ? page : 1);
    if (PC->currentIndex() == 0) {
        // The file the connection INI names is selected.
        const QString current = QFileInfo(AppPaths::Normalize(ReadIniSetting(p.AccessSection, kFileKey, QString()))).fileName();
        const QList<QListWidgetItem*> items = FLB->findItems(current, Qt::MatchFixedString);
        if (!items.isEmpty())
            FLB->setCurrentItem(items.first());
    } else if (m_listOpen) {
        // RServerClick is where m_listOpen becomes true, so this applies when the list was fetched
        // before the dialog was shown again.
        const QList<QListWidgetItem*> items =
            dbg->findItems(ReadIniSetting(kParams, QStringLiteral("Database Name"), QStringLiteral("SERVER")),
                           Qt::MatchFixedString);
        if (!items.isEmpty())
            dbg->setCurrentItem(items.first());
    }
    if (ESQLServerName->text().isEmpty())
        ESQLServerName->setFocus();
}

bool TFDYSec::FormKeyDown(QKeyEvent* key)
{
    if (TFormML::FormKeyDown(key))
        return true;
    // Enter in the server name field fetches the database list, as the button does; returning true
    // reports the key as handled.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && focusWidget() == ESQLServerName) {
        RunGuarded([this] { RServerClick(); });
        return true;
    }
    return false;
}

// The server name that is tested, connected to, saved and shown in messages comes from here, so
// stray blanks around it cannot make these differ.
QString TFDYSec::serverPart() const
{
    return ESQLServerName->text().trimmed();
}

// Connects DBC with the typed login and fills dbg. A failed connection or query is reported here
// and not thrown on, so YSKurClick has to look at m_listOpen afterwards.
void TFDYSec::RServerClick()
{
    if (serverPart().isEmpty()) {
        ESQLServerName->setFocus();
        ShowMsg(TranslateText(turkish() ? QStringLiteral("Lütfen SQL Server Adını veya IP Adresini Giriniz")
                                        : QStringLiteral("Please Enter Server Name or IP Address"),
                              1));
    }
    if (ESQLServerUser->text().isEmpty()) {
        ESQLServerUser->setFocus();
        ShowErrorAbort(TranslateText(turkish() ? QStringLiteral("Lütfen SQL Server Kullanıcı Kodunu ve Şifresini Giriniz.")
                                               : QStringLiteral("Please Enter SQL User Name and Password"),
                                     1));
    }
    // The old list goes before the new attempt: were it kept after a failure, BtnPostClick could
    // pair a database of the previous server with the server name typed now.
    m_listOpen = false;
    dbg->clear();
    DBC.Close();
    DBC.SetConnectionString(DYSecConnectionString(serverPart(), ESQLServerUser->text(), ESQLServerPsd->text()));
    try {
        const TQueryResult rows = DBC.OpenQuery(DYSecDatabaseListSql(Program().ModuleCode));
        for (int r = 0; r < rows.rowCount(); ++r)
            dbg->addItem(rows.value(r, 0).toString());
        // An empty result still counts as an open list, which lets YSKurClick create the first
        // database on a server that has none yet.
        m_listOpen = true;
        if (dbg->count() > 0)
            dbg->setCurrentRow(0);
        dbg->setFocus();
    } catch (const std::exception& e) {
        DBC.Close();
        // Which connection failed, in the driver's words; never the password.
        QString reason = MaskSecrets(QString::fromUtf8(e.what()));
        const QString password = ESQLServerPsd->text();
        if (password.size() >= 3)
            reason.replace(password, QStringLiteral("*****"));
        ShowMsg(TranslateText(QStringLiteral("SQL Server'a bağlanılamadı"), 1) + QStringLiteral(" (") + serverPart() +
                QStringLiteral(", ") + ESQLServerUser->text() + QStringLiteral(")\r\n") + reason);
    }
}

// Up to the question nothing is closed or written, so a refusal leaves the running connection as
// it was. ShowErrorAbort must not return: the lines after it use currentItem() without testing it
// again.
void TFDYSec::BtnPostClick()
{
    const int page = PC->currentIndex();
    QString database;
    if (page == 1) {
        if (serverPart().isEmpty())
            ShowErrorAbort(TranslateText(QStringLiteral("Önce Server Adını Yazınız"), 1));
        if (ESQLServerUser->text().isEmpty())
            ShowErrorAbort(TranslateText(QStringLiteral("Önce User Adını Yazınız"), 1));
        if (!m_listOpen || !dbg->currentItem())
            ShowErrorAbort(TranslateText(QStringLiteral("Önce Databaseleri Seçiniz"), 1));
        database = dbg->currentItem()->text();
    } else {
        if (!FLB->currentItem())
            ShowErrorAbort(TranslateText(QStringLiteral("Önce Databaseleri Seçiniz"), 1));
        database = QFileInfo(FLB->currentItem()->text()).fileName();
    }

    if (!AskYesNoCancel(TranslateText(QStringLiteral("Açılıştaki Varsayılan Olarak Seçilen Şirket : "), 1) + database +
                        QStringLiteral("\r") +
                        TranslateText(QStringLiteral("Tüm Kullanıcılar Sisteme Tekrar Girdiğinde Bu Şirkette Çalışacaklar ! "
                                                     "Emin misiniz ?"),
                                      1)))
        return;

    TProgramValues& p = Program();
    // The order from here on matters. The company connection is closed before its settings change,
    // the settings are written before the cache is cleared, ReadConnectionSettings comes after
    // that so it can take up the new values, and ConfigureCompanyConnection precedes Open.
    FSDM->DB->Close();
    WriteIniSetting(QStringLiteral("Database"), QStringLiteral("SQL Server 2000"), QString::number(page));
    p.SqlServerMode = page == 1;
    p.ChosenDatabaseName.clear();
    if (page == 1) {
        WriteIniSetting(kParams, QStringLiteral("Server Name"), serverPart());
        WriteIniSetting(kParams, QStringLiteral("Database Name"), database);
        WriteIniSetting(kParams, QStringLiteral("Pswd Encrypted"), ScramblePassword(ESQLServerPsd->text()));
        WriteIniSetting(kParams, QStringLiteral("Login Name"), ESQLServerUser->text());
        WriteActionLog(QStringLiteral("Sistem.Act"), FSDM->User + QStringLiteral(" Db:") + database + QStringLiteral(" Degistirdi."));
    } else {
        // The path stored next is relative, for example "DB\FIRMA.db", and the working directory
        // is set to the program's folder along with it.
        QDir::setCurrent(AppPaths::AppDir());
        WriteIniSetting(p.AccessSection, kFileKey, QStringLiteral("DB\\") + database);
    }

    ClearSettingCache();
    // An explicit connection string or a name chosen earlier in this run would still describe the
    // previous database, so both are emptied before the settings are read.
    p.ExplicitConnectionString.clear();
    p.ChosenDatabaseName.clear();
    ReadConnectionSettings();
    ConfigureCompanyConnection(FSDM->DB);
    FSDM->DB->Open();
    p.RightsOn = true;
    ShowLoginStatus();
    SetModalResult(mrOk);
    // Hidden before relogin, which may open the login form. The result is set once more
    // afterwards, so it ends as mrOk whether or not that form ran.
    hide();

    // With false as the first argument the second has no effect: a user not matched in the new
    // database gets the login form.
    relogin(false, !FSDM->User.isEmpty());
    SetModalResult(mrOk);
}

// Looks the current user up in the database just opened. When a row matches, the group, name and
// level are taken from it, because they belong to that database's USER table and may differ from
// the previous one, and the login form is skipped. With loginDialogOnlyAfterALogin set, the form
// is skipped as well when nobody had logged in before the change.
void TFDYSec::relogin(bool loginDialogOnlyAfterALogin, bool hadUser)
{
    // The stored password is compared here, not in the statement: it stays out of the
    // statement's text and the SQL log.
    bool same = false;
    if (!FSDM->User.isEmpty()) {
        const TQueryResult rows = FSDM->DB->OpenQuery(QStringLiteral("SELECT * FROM [USER] WHERE KODU=") + SqlQuote(FSDM->User));
        for (int r = 0; r < rows.rowCount() && !same; ++r) {
            const QVariant stored = rows.value(r, QStringLiteral("SIFRESI"));
            if (stored.isNull() || SecretEquals(stored.toString(), FSDM->UserSifre)) {
                same = true;
                // A user without a group stands as a group of one: the user "KASA" with an empty
                // GRUBU gets UserG "KASA".
                const QString group = rows.value(r, QStringLiteral("GRUBU")).toString();
                FSDM->UserG = group.isEmpty() ? FSDM->User : group;
                FSDM->UserName = rows.value(r, QStringLiteral("ADI")).toString();
                Program().UserLevel = rows.value(r, QStringLiteral("YETKISI")).toInt();
            }
        }
    }
    if (same || (loginDialogOnlyAfterALogin && !hadUser))
        return;
    QPointer<TFLogin2> login;
    ShowModalForm(login, 0);
}

// Creates a database of the kind the open page stands for and makes it the company database. The
// name has to pass three tests in turn, not empty, not taken and a plain identifier, before the
// current connection is closed.
void TFDYSec::YSKurClick()
{
    const int page = PC->currentIndex();
    QStringList existing;
    if (page == 1) {
        // Fetched anew, so the name is compared with the server as typed now. RServerClick has
        // already shown the reason when the list did not open.
        RServerClick();
        if (!m_listOpen)
            return;
        for (int i = 0; i < dbg->count(); ++i)
            existing << dbg->item(i)->text();
    } else {
        for (const QString& f : EmbeddedDatabaseFiles())
            existing << QFileInfo(f).completeBaseName();
        // EmbeddedDatabaseFiles leaves the installation's own databases out, so their names are
        // added back here; otherwise a new database could take one of them.
        existing << TZenkoraDB::EmbeddedSiblingDatabases();
    }

    const QString name = EDBName->text().trimmed();
    if (name.isEmpty()) {
        EDBName->setFocus();
        ShowErrorAbort(QStringLiteral("Lütfen Yeni Veri Tabanının Adını Giriniz"));
    }
    if (existing.contains(name, Qt::CaseInsensitive)) {
        // Clearing and focus come before ShowErrorAbort, since nothing after it runs.
        EDBName->clear();
        EDBName->setFocus();
        ShowErrorAbort(QStringLiteral("Lütfen Başka Bir Veri Tabanı Adı Giriniz"));
    }
    // The name stands in the database's DDL: letters, digits and "_" only.
    if (!isDatabaseIdentifier(name)) {
        EDBName->setFocus();
        ShowErrorAbort(QStringLiteral("Veritabanı adında yalnız harf, rakam ve _ kullanılabilir: ") + name);
    }

    TProgramValues& p = Program();
    // Noted before the connection changes, so relogin learns whether someone was logged in when
    // the button was pressed.
    const bool hadUser = !FSDM->User.isEmpty();
    FSDM->DB->Close();
    // The mode and, for a server, its name, login and password are saved at this point. The
    // database does not exist yet, so its name waits until DMDatabaseYarat has succeeded.
    WriteIniSetting(QStringLiteral("Database"), QStringLiteral("SQL Server 2000"), QString::number(page));
    if (page == 1) {
        WriteIniSetting(kParams, QStringLiteral("Server Name"), serverPart());
        WriteIniSetting(kParams, QStringLiteral("Pswd Encrypted"), ScramblePassword(ESQLServerPsd->text()));
        WriteIniSetting(kParams, QStringLiteral("Login Name"), ESQLServerUser->text());
    }
    p.SqlServerMode = page == 1;
    ClearSettingCache();
    p.ExplicitConnectionString.clear();
    ReadConnectionSettings();
    ConfigureCompanyConnection(FSDM->DB);
    PB->setValue(PB->value() + 1);

    // On false the method ends with the dialog still open and no result set.
    if (!DMDatabaseYarat(name, 1, p.ModuleCode))
        return;
    // The new database is the company database from now on.
    p.ChosenDatabaseName = page == 1 ? name : QStringLiteral("DB\\") + name + QStringLiteral(".db");
    p.ExplicitConnectionString.clear();
    // Configured a second time because the first pass ran before the new name was known.
    ConfigureCompanyConnection(FSDM->DB);
    FSDM->DB->Open();
    SetupLanguageTables();
    p.RightsOn = true;
    ShowLoginStatus();
    PB->setValue(PB->maximum());
    SetModalResult(mrOk);
    hide();
    // Raised before relogin, so it is already set while a login form is open.
    FSDM->DatabaseGenelBakimYapilmali = true;

    relogin(true, hadUser);
    SetModalResult(mrOk);
}
