#include "Sirketler.h"

#include "ConnString.h"
#include "DDField.h"
#include "DDSet.h"
#include "FSDM.h"
#include "Messages.h"
#include "SharedRoutines.h"

#include <QAction>
#include <QHeaderView>
#include <QMenuBar>
#include <QTableWidget>
#include <QVBoxLayout>

TFSIRKETLER::TFSIRKETLER(QWidget* parent)
    : TFormML(parent)
{
    setObjectName(QStringLiteral("FSIRKETLER"));
    setWindowTitle(QStringLiteral("Şirket Tanımları"));
    resize(640, 400);
    auto* layout = new QVBoxLayout(this);
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    BalantSzdizesiTanmla1 = MainMenu->addAction(QStringLiteral("Bağlantı Sözdizesi Tanımla"));
    BalantSzdizesiTanmla1->setObjectName(QStringLiteral("BalantSzdizesiTanmla1"));
    ACogalt = MainMenu->addAction(QStringLiteral("K&opyala"));
    ACogalt->setObjectName(QStringLiteral("ACogalt"));
    layout->setMenuBar(MainMenu);
    Grid = new QTableWidget(0, 2, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels({QStringLiteral("Şirket Adı"), QStringLiteral("Bağlantı Dizesi")});
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(Grid);

    tDBG = new TDDSet(this);
    tDBG->setObjectName(QStringLiteral("tDBG"));
    tDBG->eTableName = QStringLiteral("SIRKETLER");
    tDBG->eOrder = QStringLiteral("SIRKETADI");
    tDBG->Connection = FSDM ? FSDM->DBSetup : nullptr;

    connect(BalantSzdizesiTanmla1, &QAction::triggered, this,
            [this] { RunGuarded([this] { BalantSzdizesiTanmla1Click(); }); });
    connect(ACogalt, &QAction::triggered, this, [this] { RunGuarded([this] { ACogaltClick(); }); });
    connect(Grid, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0 && tDBG->Active() && row < tDBG->RecordCount())
            tDBG->SetRecNo(row + 1);
    });
}

TFSIRKETLER::~TFSIRKETLER() = default;

void TFSIRKETLER::FormShow()
{
    TFormML::FormShow();
    Refresh();
}

void TFSIRKETLER::Refresh()
{
    const int current = Grid->currentRow();
    if (tDBG->Active())
        tDBG->Close();
    tDBG->Open();
    Grid->setRowCount(0);
    int row = 0;
    for (tDBG->First(); !tDBG->Eof(); tDBG->Next(), ++row) {
        Grid->insertRow(row);
        Grid->setItem(row, 0, new QTableWidgetItem(tDBG->FieldByName(QStringLiteral("SIRKETADI"))->AsString()));
        // The stored string carries the password in clear for the peers that read it.
        Grid->setItem(row, 1, new QTableWidgetItem(MaskConnectionString(tDBG->FieldByName(QStringLiteral("SIRKETCS"))->AsString())));
    }
    if (row > 0)
        Grid->setCurrentCell(qBound(0, current, row - 1), 0);
}

void TFSIRKETLER::BalantSzdizesiTanmla1Click()
{
    if (!tDBG->Active() || tDBG->IsEmpty())
        ShowErrorAbort(QStringLiteral("Önce Şirket Kaydı Oluşturunuz"));
    if (Grid->currentRow() >= 0)
        tDBG->SetRecNo(Grid->currentRow() + 1);
    QString cs;
    if (!EditConnectionString(cs) || cs.isEmpty())
        return;
    if (!ConfirmMsg(tDBG->FieldByName(QStringLiteral("SIRKETADI"))->AsString() +
                    QStringLiteral(" Adlı Şirketin Bağlantı Bilgisi Kaydedilsin mi ?")))
        return;
    if (tDBG->State() == TDataSetState::dsBrowse)
        tDBG->Edit();
    tDBG->FieldByName(QStringLiteral("SIRKETCS"))->SetAsString(cs);
    tDBG->Post();
    Refresh();
}

void TFSIRKETLER::ACogaltClick()
{
    if (!tDBG->Active() || tDBG->IsEmpty())
        return;
    if (Grid->currentRow() >= 0)
        tDBG->SetRecNo(Grid->currentRow() + 1);
    tDBG->Clone();
    tDBG->Post();
    Refresh();
}
