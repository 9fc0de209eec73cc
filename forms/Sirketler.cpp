/*
 * Lists the company records of the setup database and stores a connection string for the current
 * one. The string lives in SIRKETCS, which has no grid column; a calculated field gives the grid a
 * masked copy. It is changed through a form action that runs the connection editor, asks for
 * confirmation and posts the row.
 */
#include "Sirketler.h"

#include "ConnString.h"
#include "DDField.h"
#include "DDSet.h"
#include "FSDM.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "SharedRoutines.h"
#include "SharedWidgets.h"

#include <QAction>
#include <QMenu>

namespace {

TFieldDef field(const QString& name, TFieldType type, int size, const QString& label)
{
    TFieldDef d(name, type, size);
    d.DisplayLabel = label;
    return d;
}

} // namespace

TFSIRKETLER::TFSIRKETLER(QWidget* parent) : TFStdDev(parent)
{
    setObjectName(QStringLiteral("FSIRKETLER"));
    setWindowTitle(QStringLiteral("Şirket Tanımları"));
    // Without FSDM the dataset keeps its default connection.
    if (FSDM)
        tDBG->Connection = FSDM->DBSetup;
    tDBG->eTableName = QStringLiteral("SIRKETLER");
    tDBG->eOrder = QStringLiteral("SIRKETADI");
    TFieldDef id = field(QStringLiteral("SIRKETID"), TFieldType::ftAutoInc, 0, QString());
    tDBG->AddField(id);
    TFieldDef name = field(QStringLiteral("SIRKETADI"), TFieldType::ftString, 50, QStringLiteral("Şirket Adı"));
    name.Required = true;
    tDBG->AddField(name);
    tDBG->AddField(field(QStringLiteral("SIRKETCS"), TFieldType::ftString, 500, QStringLiteral("Bağlantı Dizesi")));
    tDBG->AddField(field(QStringLiteral("VORELVERSION"), TFieldType::ftSmallint, 0, QString()));
    tDBG->AddField(field(QStringLiteral("MODUL"), TFieldType::ftSmallint, 0, QString()));
    // The stored string carries the password in clear for the peers that read it; the
    // list shows it masked and never edits it in place.
    TFieldDef shown = field(QStringLiteral("BAGLANTI"), TFieldType::ftString, 500, QStringLiteral("Bağlantı Dizesi"));
    // A calculated field has no column in the table; OnCalcFields below fills it from SIRKETCS,
    // which must therefore stay declared although the grid does not show it.
    shown.FieldKind = TFieldKind::fkCalculated;
    tDBG->AddField(shown);
    tDBG->OnCalcFields = [](TDDSet* ds) {
        ds->FieldByName(QStringLiteral("BAGLANTI"))
            ->SetValue(MaskConnectionString(ds->FieldByName(QStringLiteral("SIRKETCS"))->AsString()));
    };
    // A company added here belongs to this program's module and suite generation, so the
    // login with company choice lists it.
    tDBG->OnNewRecord = [](TDDSet* ds) {
        ds->FieldByName(QStringLiteral("MODUL"))->SetValue(Program().ModuleCode);
        ds->FieldByName(QStringLiteral("VORELVERSION"))->SetValue(1);
    };
    cxStdGrid->Model()->SetColumns({ListColumn(QStringLiteral("SIRKETID"), QStringLiteral("SIRKETID"), 50, false),
                                    ListColumn(QStringLiteral("SIRKETADI"), QStringLiteral("Şirket Adı"), 200),
                                    ListColumn(QStringLiteral("BAGLANTI"), QStringLiteral("Bağlantı Dizesi"), 420)});
    BalantSzdizesiTanmla1 = AddFormAction("BalantSzdizesiTanmla1", QStringLiteral("Bağlantı Sözdizesi Tanımla"),
                                          [this] { BalantSzdizesiTanmla1Click(); });
    SMenu->addAction(BalantSzdizesiTanmla1);
}

TFSIRKETLER::~TFSIRKETLER() = default;

void TFSIRKETLER::BalantSzdizesiTanmla1Click()
{
    // A current row is needed to take the string. No return follows the call, so the steps below
    // rely on ShowErrorAbort not coming back.
    if (!tDBG->Active() || tDBG->IsEmpty())
        ShowErrorAbort(QStringLiteral("Önce Şirket Kaydı Oluşturunuz"));
    // The editor starts from an empty string and not from the stored one, so the result replaces
    // the whole connection string.
    QString cs;
    if (!EditConnectionString(cs) || cs.isEmpty())
        return;
    // Asked before the row enters edit state, so a refusal leaves nothing to undo.
    if (!ConfirmMsg(tDBG->FieldByName(QStringLiteral("SIRKETADI"))->AsString() +
                    QStringLiteral(" Adlı Şirketin Bağlantı Bilgisi Kaydedilsin mi ?")))
        return;
    // A row already being inserted or edited stays in that state, and its other unsaved values are
    // posted together with the string.
    if (tDBG->State() == TDataSetState::dsBrowse)
        tDBG->Edit();
    tDBG->FieldByName(QStringLiteral("SIRKETCS"))->SetAsString(cs);
    PostGrid();
}
