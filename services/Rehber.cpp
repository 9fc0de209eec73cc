#include "Rehber.h"

#include "DDField.h"
#include "DDSet.h"
#include "GridModel.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace {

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

namespace {

// The list's columns: the fields with their labels; the grid shows the first seven.
const QList<QPair<const char*, const char*>>& rehberColumns()
{
    static const QList<QPair<const char*, const char*>> columns{
        {"ADISOYADI", "Adı Soyadı"}, {"FIRMA", "Firma"}, {"EMAIL", "E Mail"}, {"ISTEL", "İş Tel"},
        {"CEPTEL", "Cep Tel"}, {"GOREVI", "Görevi"}, {"GRUBU", "Grubu"}, {"COUNTER", "Counter"},
        {"DYERI", "D.Yeri"}, {"BABAADI", "Baba Adı"}, {"DTARIHI", "D. Tarihi"}, {"CINSIYETI", "Cins."},
        {"YAZISMA", "Yazış Adr."}, {"NOT", "Notlar"}, {"ISADRES", "İş Adresi"}, {"ISADRES2", "İş Adresi"},
        {"ISADRES3", "İş Adresi 2"}, {"ISPKODU", "İş PKodu"}, {"VD", "Vergi D"}, {"VDNO", "VD No"},
        {"ISTEL2", "İş Tel 2"}, {"ISTEL3", "İş Tel 3"}, {"ISFAXNO", "İş Fax No"}, {"EVADRES", "Ev Adresi"},
        {"EVADRES2", "Ev Adresi 2"}, {"EVADRES3", "Ev Adresi 3"}, {"EVPKODU", "Ev P.Kodu"}, {"EVTEL", "Ev Tel"},
        {"EVFAX", "Ev Fax"}, {"ARACTEL", "Araç Tel"}, {"NOTLAR", "Notlar 2"}, {"WEB", "Web Adresi"},
        {"OzelKod1", "OzelKod1"}, {"OzelKod2", "OzelKod2"}};
    return columns;
}

} // namespace

TFRehber::TFRehber(QWidget* parent) : TFStdDev(parent)
{
    setObjectName(QStringLiteral("FRehber"));
    setWindowTitle(QStringLiteral("Rehber"));
    tDBG->eTableName = QStringLiteral("REHBER");
    QList<TGridColumn> columns;
    for (const auto& c : rehberColumns()) {
        TGridColumn column;
        column.field = QString::fromLatin1(c.first);
        column.caption = QString::fromUtf8(c.second);
        column.visible = columns.size() < 7;
        columns << column;
    }
    cxStdGrid->Model()->SetColumns(columns);

    StdMenu = new QMenuBar(this);
    StdMenu->setObjectName(QStringLiteral("StdMenu"));
    layout()->setMenuBar(StdMenu);
    AdresYazdir = new QMenu(QStringLiteral("&1 Adres Yazdır"), this);
    AdresYazdir->setObjectName(QStringLiteral("AdresYazdir"));
    ekEtiketBas1 = AdresYazdir->addAction(QStringLiteral("Etiket Bas"));
    KkZarfBas1 = AdresYazdir->addAction(QStringLiteral("Küçük Zarf Bas"));
    BykZarfBas1 = AdresYazdir->addAction(QStringLiteral("Büyük Zarf Bas"));
    SMenu->addMenu(AdresYazdir);
    F2SMSGnder1 = SMenu->addAction(QStringLiteral("F2 SMS Gönder"));
    F2SMSGnder1->setShortcut(Qt::Key_F2);
    MCari = SMenu->addAction(QStringLiteral("F3 Cari Kartları Ekle"));
    MCari->setShortcut(Qt::Key_F3);
    F4EMailAt1 = SMenu->addAction(QStringLiteral("F4 EMail At"));
    F4EMailAt1->setShortcut(Qt::Key_F4);
    StdMenu->addActions(SMenu->actions());
    for (QAction* a : {F2SMSGnder1, MCari, F4EMailAt1}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }

    // Under the list: the current entry's choices and its links.
    auto* entry = new QWidget(TSG);
    entry->setObjectName(QStringLiteral("PRehberKayit"));
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    DBYazisma = new QComboBox(entry);
    DBYazisma->setObjectName(QStringLiteral("DBYazisma"));
    DBYazisma->addItems(RehberYazismaItems());
    DBCins = new QComboBox(entry);
    DBCins->setObjectName(QStringLiteral("DBCins"));
    DBCins->addItems(RehberCinsItems());
    DBGrup = new QComboBox(entry);
    DBGrup->setObjectName(QStringLiteral("DBGrup"));
    DBGrup->addItems(RehberGrupItems());
    SpeedButton1 = new QPushButton(QStringLiteral("..."), entry);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    btnEMail = new QPushButton(QStringLiteral("e-mail"), entry);
    btnEMail->setObjectName(QStringLiteral("btnEMail"));
    btnWeb = new QPushButton(QStringLiteral("Web"), entry);
    btnWeb->setObjectName(QStringLiteral("btnWeb"));
    for (QComboBox* combo : {DBYazisma, DBCins, DBGrup}) {
        combo->setEditable(true);
        combo->setCurrentIndex(-1);
    }
    row->addWidget(new QLabel(QStringLiteral("Yazış Adr."), entry));
    row->addWidget(DBYazisma);
    row->addWidget(new QLabel(QStringLiteral("Cins."), entry));
    row->addWidget(DBCins);
    row->addWidget(new QLabel(QStringLiteral("Grubu"), entry));
    row->addWidget(DBGrup, 1);
    row->addWidget(SpeedButton1);
    row->addWidget(btnEMail);
    row->addWidget(btnWeb);
    TSG->layout()->addWidget(entry);
    bindChoice(DBYazisma, QStringLiteral("YAZISMA"));
    bindChoice(DBCins, QStringLiteral("CINSIYETI"));
    bindChoice(DBGrup, QStringLiteral("GRUBU"));
    connect(tDBG, &TDDSet::scrolled, this, [this] { showChoices(); });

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
}

TFRehber::~TFRehber() = default;

void TFRehber::bindChoice(QComboBox* combo, const QString& field)
{
    // A choice goes into the current entry at once; a choice the field cannot take (a
    // failed post) is shown by the list's post handling.
    auto write = [this, combo, field] {
        RunGuarded([&] {
            if (!tDBG->Active() || tDBG->IsEmpty())
                return;
            TField* f = tDBG->FieldByName(field);
            if (f->AsString() == combo->currentText())
                return;
            if (tDBG->State() == TDataSetState::dsBrowse)
                tDBG->Edit();
            f->SetAsString(combo->currentText());
            PostGrid();
        });
    };
    connect(combo, &QComboBox::activated, this, write);
    if (combo->lineEdit())
        connect(combo->lineEdit(), &QLineEdit::editingFinished, this, write);
}

void TFRehber::showChoices()
{
    if (!tDBG->Active())
        return;
    const bool any = !tDBG->IsEmpty();
    const QList<QPair<QComboBox*, const char*>> choices{{DBYazisma, "YAZISMA"}, {DBCins, "CINSIYETI"}, {DBGrup, "GRUBU"}};
    for (const auto& c : choices) {
        const QSignalBlocker block(c.first);
        c.first->setCurrentText(any ? tDBG->FieldByName(QString::fromLatin1(c.second))->AsString() : QString());
        c.first->setEnabled(any);
    }
}

void TFRehber::FormShow()
{
    MCari->setVisible(Program().ModuleCode != 1);
    LoadComboOptions(DBGrup, QStringLiteral("TelGrup"));
    LoadComboOptions(DBCins, QStringLiteral("Cins"));
    TFStdDev::FormShow();
    showChoices();
}

QList<int> TFRehber::SelectedRows() const
{
    return cxStdGrid->SelectedRows();
}

void TFRehber::FocusRow(int row)
{
    if (!tDBG->Active() || row < 0 || row >= cxStdGrid->Model()->rowCount())
        return;
    // The grid's current row moves the dataset; NoUpdate keeps the selection.
    QTableView* view = cxStdGrid->View();
    view->selectionModel()->setCurrentIndex(cxStdGrid->Model()->index(row, qMax(0, view->currentIndex().column())),
                                            QItemSelectionModel::NoUpdate);
    if (tDBG->ViewCurrentRow() != row)
        tDBG->SetRecNo(row + 1);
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
                form->OpenList();
                form->showChoices();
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
    RehberRecordReportRunner()(layout, tDBG);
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
