#include "Rehber.h"

#include "DDField.h"
#include "DDSet.h"
#include "FSDM.h"
#include "Folders.h"
#include "Helpers.h"
#include "Launcher.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "SharedRoutines.h"
#include "SqlHelpers.h"
#include "Translate.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QStringList& gridFields()
{
    static const QStringList fields{"ADISOYADI", "FIRMA", "EMAIL", "ISTEL", "CEPTEL", "GOREVI", "GRUBU"};
    return fields;
}
const QStringList& gridLabels()
{
    static const QStringList labels{"Adı Soyadı", "Firma", "E Mail", "İş Tel", "Cep Tel", "Görevi", "Grubu"};
    return labels;
}

QByteArray mailPart(const QString& text)
{
    return QUrl::toPercentEncoding(text, "@");
}

} // namespace

QStringList RehberYazismaItems()
{
    return {"EV", "IS", "EMAIL"};
}

QStringList RehberCinsItems()
{
    return {"Bay", "Bayan"};
}

QStringList RehberGrupItems()
{
    return {"VIP", "TOP VIP", "BASIN", "PROTOKOL", "YURTDISI", "YONETICI", "BLACK", "SAHIBI", "ÖĞRENCİ", "ÖĞRETMEN",
            "İŞADAMI", "MÜHENDİS", "AKADEMISYEN"};
}

QString RehberImportSql()
{
    // NOT EXISTS rather than NOT IN: an entry without a name must not make every
    // account look present.
    return QStringLiteral(
        "INSERT INTO REHBER ( ADISOYADI, ISADRES, ISADRES2, EMAIL, CEPTEL, ISFAXNO, ISTEL, ISTEL2,GRUBU,ISADRES3 )  "
        "SELECT CARI.UNVANI, CARI.ADRES1, CARI.ADRES2, CARI.EMAIL, CARI.GSM, CARI.FAX, CARI.TEL1, CARI.TEL2,CARI.GRUBU,"
        "CARI.STATUSU FROM QMUH_HESAP CARI WHERE CARI.UNVANI IS NOT NULL AND CARI.UNVANI <> '' AND NOT EXISTS "
        "(SELECT 1 FROM REHBER R WHERE R.ADISOYADI = CARI.UNVANI)");
}

QUrl RehberMailtoList(const QStringList& emails)
{
    QByteArray link = "mailto:";
    for (const QString& email : emails)
        if (!email.isEmpty())
            link += mailPart(email) + ';';
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

QUrl RehberMailtoEntry(const QString& email, const QString& body)
{
    return QUrl::fromEncoded("mailto:" + mailPart(email) + "?body=" + QUrl::toPercentEncoding(body), QUrl::StrictMode);
}

TRehberReportRunner& RehberRecordReportRunner()
{
    static TRehberReportRunner runner;
    return runner;
}

TFRehber::TFRehber(QWidget* parent) : TFormML(parent), tDBG(std::make_unique<TDDSet>())
{
    setObjectName(QStringLiteral("FRehber"));
    setWindowTitle(QStringLiteral("Rehber"));
    tDBG->setObjectName(QStringLiteral("tDBG"));
    tDBG->eTableName = QStringLiteral("REHBER");

    auto* layout = new QVBoxLayout(this);
    StdMenu = new QMenuBar(this);
    StdMenu->setObjectName(QStringLiteral("StdMenu"));
    layout->setMenuBar(StdMenu);
    AdresYazdir = StdMenu->addMenu(QStringLiteral("&1 Adres Yazdır"));
    ekEtiketBas1 = AdresYazdir->addAction(QStringLiteral("Etiket Bas"));
    KkZarfBas1 = AdresYazdir->addAction(QStringLiteral("Küçük Zarf Bas"));
    BykZarfBas1 = AdresYazdir->addAction(QStringLiteral("Büyük Zarf Bas"));
    F2SMSGnder1 = StdMenu->addAction(QStringLiteral("F2 SMS Gönder"));
    F2SMSGnder1->setShortcut(Qt::Key_F2);
    MCari = StdMenu->addAction(QStringLiteral("F3 Cari Kartları Ekle"));
    MCari->setShortcut(Qt::Key_F3);
    F4EMailAt1 = StdMenu->addAction(QStringLiteral("F4 EMail At"));
    F4EMailAt1->setShortcut(Qt::Key_F4);
    for (QAction* a : {F2SMSGnder1, MCari, F4EMailAt1}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }

    DBG = new QTableWidget(0, int(gridFields().size()), this);
    DBG->setObjectName(QStringLiteral("DBG"));
    DBG->setHorizontalHeaderLabels(gridLabels());
    DBG->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBG->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBG->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(DBG);

    auto* record = new QFormLayout;
    DBYazisma = new QComboBox(this);
    DBYazisma->setObjectName(QStringLiteral("DBYazisma"));
    DBYazisma->addItems(RehberYazismaItems());
    DBCins = new QComboBox(this);
    DBCins->setObjectName(QStringLiteral("DBCins"));
    DBCins->addItems(RehberCinsItems());
    DBGrup = new QComboBox(this);
    DBGrup->setObjectName(QStringLiteral("DBGrup"));
    DBGrup->addItems(RehberGrupItems());
    SpeedButton1 = new QPushButton(QStringLiteral("..."), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    auto* grup = new QHBoxLayout;
    grup->addWidget(DBGrup, 1);
    grup->addWidget(SpeedButton1);
    record->addRow(QStringLiteral("Yazış Adr."), DBYazisma);
    record->addRow(QStringLiteral("Cins."), DBCins);
    record->addRow(QStringLiteral("Grubu"), grup);
    auto* links = new QHBoxLayout;
    btnEMail = new QPushButton(QStringLiteral("e-mail"), this);
    btnEMail->setObjectName(QStringLiteral("btnEMail"));
    btnWeb = new QPushButton(QStringLiteral("Web"), this);
    btnWeb->setObjectName(QStringLiteral("btnWeb"));
    links->addWidget(btnEMail);
    links->addWidget(btnWeb);
    record->addRow(links);
    layout->addLayout(record);

    auto guarded = [this](QAction* action, void (TFRehber::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
    };
    guarded(ekEtiketBas1, &TFRehber::ekEtiketBas1Click);
    guarded(KkZarfBas1, &TFRehber::KkZarfBas1Click);
    guarded(BykZarfBas1, &TFRehber::BykZarfBas1Click);
    guarded(F2SMSGnder1, &TFRehber::F2SMSGnder1Click);
    guarded(MCari, &TFRehber::MCariClick);
    guarded(F4EMailAt1, &TFRehber::F4EMailAt1Click);
    connect(btnWeb, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnWebClick(); }); });
    connect(btnEMail, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnEMailClick(); }); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { SpeedButton1Click(); }); });
    connect(DBG, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0)
            RunGuarded([this, row] { FocusRow(row); });
    });
}

TFRehber::~TFRehber() = default;

void TFRehber::FormShow()
{
    MCari->setVisible(Program().ModuleCode != 1);
    LoadComboOptions(DBGrup, QStringLiteral("TelGrup"));
    LoadComboOptions(DBCins, QStringLiteral("Cins"));
    TFormML::FormShow();
    Refresh();
}

void TFRehber::Refresh()
{
    if (!tDBG->Active())
        tDBG->Open();
    else
        tDBG->Requery();
    DBG->setRowCount(0);
    DBG->setRowCount(tDBG->RecordCount());
    int row = 0;
    for (tDBG->First(); !tDBG->Eof(); tDBG->Next(), ++row)
        for (int c = 0; c < gridFields().size(); ++c)
            DBG->setItem(row, c, new QTableWidgetItem(tDBG->FieldByName(gridFields()[c])->AsString()));
    tDBG->First();
}

QList<int> TFRehber::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : DBG->selectionModel()->selectedRows())
        rows << index.row();
    return rows;
}

void TFRehber::FocusRow(int row)
{
    if (!tDBG->Active() || row < 0 || row >= tDBG->RecordCount())
        return;
    tDBG->SetRecNo(row + 1);
    // The grid shows the row as current without touching the selection.
    const QModelIndex index = DBG->model()->index(row, qMax(0, DBG->currentColumn()));
    if (DBG->currentIndex().row() != row)
        DBG->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

int TFRehber::SmsSelectedCount() const
{
    return int(SelectedRows().size());
}

QString TFRehber::SmsFocusSelected(int index)
{
    FocusRow(SelectedRows().value(index, -1));
    return tDBG->FieldByName(QStringLiteral("CEPTEL"))->AsString();
}

void TFRehber::F2SMSGnder1Click()
{
    if (!AskYesNoCancel(QString::number(SmsSelectedCount()) +
                        TranslateText(QStringLiteral(" Adet Seçili Kayıda SMS Gönderilecektir. Emin misiniz ? "))))
        return;
    auto sms = CreateForm<TFSendSMS>(this);
    sms->ShowModal();
}

void TFRehber::MCariClick()
{
    if (!ConfirmMsg(QStringLiteral("Rehberde Olmayan Cari Kartlar Eklenecektir; Emin misiniz ?")))
        return;
    tDBG->Close();
    // The list comes back whether the statement ran or not.
    struct Reopen {
        TFRehber* form;
        ~Reopen()
        {
            try {
                form->Refresh();
            } catch (...) {
            }
        }
    } reopen{this};
    ExecSqlTimed(RehberImportSql());
}

void TFRehber::F4EMailAt1Click()
{
    const QList<int> rows = SelectedRows();
    QStringList emails;
    for (int i = int(rows.size()) - 1; i >= 0; --i) {
        FocusRow(rows[i]);
        emails << tDBG->FieldByName(QStringLiteral("EMAIL"))->AsString();
    }
    OpenExternalUrl(RehberMailtoList(emails));
}

void TFRehber::printAddresses(const QString& question, const QString& layout)
{
    if (!ConfirmMsg(question))
        return;
    if (!RehberRecordReportRunner())
        AbortWithMessage(QStringLiteral("Kayıt raporu çalıştırılamıyor : ") + layout);
    RehberRecordReportRunner()(layout, tDBG.get());
}

void TFRehber::ekEtiketBas1Click()
{
    printAddresses(QStringLiteral("Listedeki Kayıtlara Etiket Basılacaktır ; Onaylar mısınız ?"), QStringLiteral("Etiket"));
}

void TFRehber::KkZarfBas1Click()
{
    printAddresses(QStringLiteral("Listedeki Kayıtlara Küçük Zarf Basılacaktır ; Onaylar mısınız ?"), QStringLiteral("KZarf"));
}

void TFRehber::BykZarfBas1Click()
{
    printAddresses(QStringLiteral("Listedeki Kayıtlara Büyük Zarf Basılacaktır ; Onaylar mısınız ?"), QStringLiteral("BZarf"));
}

void TFRehber::btnWebClick()
{
    const QString web = tDBG->FieldByName(QStringLiteral("WEB"))->AsString();
    const QUrl url = WebAddressUrl(web);
    if (!url.isValid() || !OpenExternalUrl(url))
        ShowMsg(QStringLiteral("Web adresi açılamadı : ") + web);
}

void TFRehber::btnEMailClick()
{
    OpenExternalUrl(RehberMailtoEntry(tDBG->FieldByName(QStringLiteral("EMAIL"))->AsString(), FSDM ? FSDM->UserName : QString()));
}

void TFRehber::SpeedButton1Click()
{
    OpenInNotepad(OptFolder() + QStringLiteral("TelGrup.txt"));
    // The editor runs on its own: the list takes the file as it is now.
    LoadComboOptions(DBGrup, QStringLiteral("TelGrup"));
}
