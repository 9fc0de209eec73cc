/*
 * Extends the login with a company choice and prepares the setup database's tables behind it.
 * Showing the dialog completes or creates those tables, then fills the list. Leaving the user code
 * decides whether the company controls appear and refills the list for that user. Choosing a
 * company switches the connection and rereads the web login switch there. OK switches once more
 * before the inherited login runs, so that login works on the chosen company's connection.
 */
#include "Login.h"

#include "FSDM.h"
#include "Helpers.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "SchemaTables.h"
#include "Session.h"
#include "Settings.h"
#include "SqlDialectOps.h"
#include "SqlHelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

// ------------------------------------------------------------------------- company tables

void EnsureCompanyTables()
{
    TZenkoraDB* setup = FSDM->DBSetup;
    TSqlDialectOps& ops = setup->Ops();
    // The columns are looked for in SIRKETLER itself: a column of the same name in
    // another table must not keep them from being added.
    auto addColumn = [&](const char* name, TColumnDef::Kind kind) {
        if (ops.ColumnExists(QStringLiteral("SIRKETLER"), QLatin1String(name)))
            return;
        TColumnDef def;
        def.name = QLatin1String(name);
        def.kind = kind;
        ops.AddColumn(QStringLiteral("SIRKETLER"), def);
    };
    addColumn("VORELVERSION", TColumnDef::SmallInt);
    // The test keeps the UPDATE off a missing table. MODUL gets no such default below:
    // CompanyFilter reads its NULL as 0.
    if (ops.TableExists(QStringLiteral("SIRKETLER")))
        setup->ExecSql(QStringLiteral("UPDATE SIRKETLER SET VORELVERSION=1 WHERE VORELVERSION IS NULL"));
    addColumn("MODUL", TColumnDef::SmallInt);
    // Only this part turns an exception into a message; one raised by the SIRKETLER steps above
    // leaves the function, and FormShow answers it with CreateCompanyTable.
    try {
        if (!ops.TableExists(QStringLiteral("SIRKETLER_YETKI"))) {
            const TTableDef* def = FindTableDef(QStringLiteral("SIRKETLER_YETKI"));
            ops.CreateTable(def->name, def->columns, {def->key().name});
        }
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()));
    }
}

void CreateCompanyTable()
{
    TZenkoraDB* setup = FSDM->DBSetup;
    try {
        const TTableDef* def = FindTableDef(QStringLiteral("SIRKETLER"));
        if (!setup->Ops().TableExists(def->name))
            setup->Ops().CreateTable(def->name, def->columns, {def->key().name});
        // The peers read the company's connection string from this row as it stands. It
        // goes as a bound value, so it never shows in a statement's text or log.
        setup->ExecSql(QStringLiteral("INSERT INTO SIRKETLER (SIRKETADI,SIRKETCS) VALUES (?,?)"),
                       {Program().CurrentDatabaseName, FSDM->DB->ConnectionString()});
    } catch (const std::exception& e) {
        // The statement binds a connection string, so the error text is masked before it is shown.
        ShowMsg(MaskConnectionString(QString::fromUtf8(e.what())));
    }
}

// ------------------------------------------------------------------------------ TFLogin2

TFLogin2::TFLogin2(QWidget* parent)
    : TFLogin(parent)
{
    setWindowTitle(QStringLiteral("Kullanıcı Girişi"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(350, 238);
    m_langChangeHandler = false;
    auto* grid = qobject_cast<QGridLayout*>(m_body->layout());
    lblSIRKET = new QLabel(QStringLiteral("Şirket"), m_body);
    lblSIRKET->setObjectName(QStringLiteral("lblSIRKET"));
    DBLSIRKET = new QComboBox(m_body);
    DBLSIRKET->setObjectName(QStringLiteral("DBLSIRKET"));
    grid->addWidget(lblSIRKET, 3, 0);
    grid->addWidget(DBLSIRKET, 3, 1);
    lblSIRKET->hide();
    DBLSIRKET->hide();
    // QComboBox emits activated for a user's choice alone, so refilling the list in openCompanies
    // does not switch the company.
    connect(DBLSIRKET, &QComboBox::activated, this, [this] { RunGuarded([this] { DBLSIRKETExit(); }); });
}

void TFLogin2::FormCreate()
{
    TFLogin::FormCreate();
    lblSIRKET->setText(IsTurkishSystemLanguage() ? QStringLiteral("Şirket") : QStringLiteral("Product"));
}

// A company passes when its module matches and it either lists the user or has no SIRKETLER_YETKI
// row at all. The commas around the code make it match whole entries: ALI is searched as ',ALI,',
// which is found in ',ALI,VELI,' but not in ',ALIYE,'. KULLANICILAR therefore needs a comma before
// its first and after its last code.
QString TFLogin2::CompanyFilter(int moduleCode, const QString& userCode)
{
    return QStringLiteral("(ISNULL(MODUL,0)=") + QString::number(moduleCode) + QStringLiteral(")") +
           QStringLiteral(" AND ") +
           QStringLiteral(" (SIRKETID IN (SELECT SIRKETID FROM SIRKETLER_YETKI WHERE CHARINDEX(") +
           SqlQuote(QStringLiteral(",") + userCode + QStringLiteral(",")) + QStringLiteral(",KULLANICILAR)>0) OR ") +
           QStringLiteral("  NOT EXISTS(SELECT SIRKETID FROM SIRKETLER_YETKI WHERE SIRKETID=SIRKETLER.SIRKETID))");
}

void TFLogin2::openCompanies(const QString& filter)
{
    const TQueryResult rows = FSDM->DBSetup->OpenQuery(
        QStringLiteral("SELECT SIRKETID, SIRKETADI FROM SIRKETLER") +
        (filter.isEmpty() ? QString() : QStringLiteral(" WHERE ") + filter) + QStringLiteral(" ORDER BY SIRKETADI"));
    DBLSIRKET->clear();
    for (int r = 0; r < rows.rowCount(); ++r)
        DBLSIRKET->addItem(rows.value(r, 1).toString(), rows.value(r, 0).toString());
    // QComboBox selects the first item added to an empty list; without this reset BtnOkClick could
    // log in to a company nobody chose.
    DBLSIRKET->setCurrentIndex(-1);
}

void TFLogin2::FormShow()
{
    if (Program().ModuleCode == 1)
        lblSIRKET->setText(QStringLiteral("Otel"));
    // The embedded setup database keeps the companies as the server's does.
    try {
        EnsureCompanyTables();
        openCompanies();
    } catch (const std::exception&) {
        CreateCompanyTable();
        EnsureCompanyTables();
        openCompanies();
    }
    TFLogin::FormShow();
}

void TFLogin2::showCompanyControls(bool on)
{
    lblSIRKET->setVisible(on);
    DBLSIRKET->setVisible(on);
    if (on)
        DBLSIRKETPropertiesInitPopup();
}

void TFLogin2::EUserKoduExit()
{
    TFLogin::EUserKoduExit();
    const QString code = EUserKodu->text();
    const TQueryResult row = FSDM->DB->OpenQuery(
        QStringLiteral("SELECT ISNULL(COKLUCALISMA,1) SIRKETSEC FROM [USER] WHERE ((YGRUBU IS NULL) OR (YGRUBU=0)) AND KODU=") +
        SqlQuote(code));
    // A matching row settles it: COKLUCALISMA 1 or NULL shows the controls, another value hides
    // them. The two settings count just when no row matches, and either one at 1 is enough.
    if (row.rowCount() > 0) {
        showCompanyControls(row.value(0, 0).toInt() == 1);
        return;
    }
    showCompanyControls(
        ReadPcSetting(QStringLiteral("LOGIN"), QStringLiteral("LOGINDE SIRKET SECIMI AKTIF"), QStringLiteral("0")) ==
            QStringLiteral("1") ||
        ReadIniSetting(QStringLiteral("Database"), QStringLiteral("Sirket Secim Listesi Aktif"), QStringLiteral("0")) ==
            QStringLiteral("1"));
}

void TFLogin2::DBLSIRKETPropertiesInitPopup()
{
    openCompanies(CompanyFilter(Program().ModuleCode, EUserKodu->text()));
}

void TFLogin2::DBLSIRKETExit()
{
    if (DBLSIRKET->currentIndex() < 0)
        return;
    // Switch first: the setting read below has to come from the new company, and its cached value
    // still belongs to the previous one.
    SwitchCompanyConnection(DBLSIRKET->currentData().toString(), EUserKodu->text(), -1);
    // The new company's own switch.
    UncacheSetting(QStringLiteral("Login"), QStringLiteral("Sisteme Giris Web Servis Kullan Aktif"));
    LoginState().WebLogin = ReadSetting(QStringLiteral("Login"), QStringLiteral("Sisteme Giris Web Servis Kullan Aktif"),
                                        QStringLiteral("0")) == QStringLiteral("1");
    UserKoduSifreCharCaseAyarla();
}

void TFLogin2::BtnOkClick()
{
    // isHidden looks at the combo's own hide flag, so a company picked before the controls were
    // hidden is ignored and an empty id goes out.
    const QString company = !DBLSIRKET->isHidden() && DBLSIRKET->currentIndex() >= 0
                                ? DBLSIRKET->currentData().toString()
                                : QString();
    SwitchCompanyConnection(company, EUserKodu->text(), -1);
    TFLogin::BtnOkClick();
}
