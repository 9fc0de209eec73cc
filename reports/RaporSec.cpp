/*
 * Lists the report files of one folder, loads the chosen one into a report host and sends it to
 * the preview, a printer or mail. PrepareRaporSec comes first: it points the one shared form at a
 * folder and gives it a new host, linked datasets and grids. Printing and mailing go through
 * RaporuYukle, which loads and fills the layout, then perRow, which calls produce once for each
 * selected grid row. The actions that change the folder's files end in refresh, which reads the
 * list again and picks a row.
 */
#include "RaporSec.h"

#include "AppPaths.h"
#include "DDField.h"
#include "DDSet.h"
#include "FastReport3.h"
#include "Folders.h"
#include "GridLayout.h"
#include "GridView.h"
#include "Helpers.h"
#include "Lookups.h"
#include "MailSender.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "RSor.h"
#include "ReportChooserSupport.h"
#include "Rights.h"
#include "Settings.h"
#include "StdFtp.h"
#include "Translate.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTime>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// The object of that name on the layout's first page only.
TFrxObject* FindOnFirstPage(TFrxReport& fr, const QString& name)
{
    // The search goes depth first and starts with the page itself, so a parent wins over its
    // children and the first match ends it. A name found only on a later page gives null.
    const QList<TFrxPage*> pages = fr.Layout().Pages();
    if (pages.isEmpty())
        return nullptr;
    std::function<TFrxObject*(TFrxObject*)> find = [&](TFrxObject* obj) -> TFrxObject* {
        if (obj->Name() == name)
            return obj;
        for (const auto& child : obj->Children())
            if (TFrxObject* hit = find(child.get()))
                return hit;
        return nullptr;
    };
    return find(pages.first());
}

// The first free "<path><infix>n", n from 1.
QString FirstFree(const QString& path, const QString& infix)
{
    // The number goes after the whole name, extension included: with "a.fr3 Kopya 1" present, a
    // copy of "a.fr3" becomes "a.fr3 Kopya 2". A number freed by a removed file is used again.
    for (int n = 1;; ++n) {
        const QString candidate = path + infix + QString::number(n);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// The shared chooser and the host of the current print live as long as the program (not
// beyond it: they are never destroyed after the application object).
QPointer<TFRaporSec>& Instance()
{
    // QPointer turns null by itself when the form is deleted, so RaporSecInstance can then build a
    // new one.
    static QPointer<TFRaporSec> instance;
    return instance;
}

} // namespace

TFRaporSec::TFRaporSec(QWidget* parent)
    : TFSimple(parent)
{
    setObjectName(QStringLiteral("FRaporSec"));
    setWindowTitle(QStringLiteral("Rapor Seç"));
    Panel2->setText(QStringLiteral("Rapor Seç"));
    resize(520, 480);
    BtnPost->hide();
    auto* body = new QVBoxLayout(Panel3);
    auto button = [this](QWidget* parent, const char* name, const QString& caption, void (TFRaporSec::*slot)()) {
        auto* b = new QPushButton(caption, parent);
        b->setObjectName(QLatin1String(name));
        connect(b, &QPushButton::clicked, this, [this, slot] { RunGuarded([this, slot] { (this->*slot)(); }); });
        return b;
    };
    TasPanel = new QWidget(Panel3);
    TasPanel->setObjectName(QStringLiteral("TasPanel"));
    auto* bar = new QHBoxLayout(TasPanel);
    bar->setContentsMargins(0, 0, 0, 0);
    BtnYeni = button(TasPanel, "BtnYeni", QStringLiteral("Yeni Rapor"), &TFRaporSec::YeniRaporClick);
    BtnTasarla = button(TasPanel, "BtnTasarla", QStringLiteral("&Tasarla"), &TFRaporSec::TasarlaClick);
    BtnKopyala = button(TasPanel, "BtnKopyala", QStringLiteral("K&opyala"), &TFRaporSec::KopyalaClick);
    BtnSil = button(TasPanel, "BtnSil", QStringLiteral("Rapor Sil"), &TFRaporSec::SilClick);
    BtnAdDegistir = button(TasPanel, "BtnAdDegistir", QStringLiteral("&Ad Değiştir"), &TFRaporSec::AdDegistirClick);
    BtnGuncelle = button(TasPanel, "BtnGuncelle", QStringLiteral("Güncelle"), &TFRaporSec::GuncelleClick);
    BtnUpload = button(TasPanel, "BtnUpload", QStringLiteral("&Upload"), &TFRaporSec::UploadClick);
    for (QPushButton* b : {BtnYeni, BtnTasarla, BtnKopyala, BtnSil, BtnAdDegistir, BtnGuncelle, BtnUpload})
        bar->addWidget(b);
    body->addWidget(TasPanel);

    RFLB = new QListWidget(Panel3);
    RFLB->setObjectName(QStringLiteral("RFLB"));
    // setCurrentRow in refresh raises this signal too, not only a click of the user.
    connect(RFLB, &QListWidget::currentRowChanged, this, [this] { RunGuarded([this] { printerForSelected(false); }); });
    connect(RFLB, &QListWidget::itemDoubleClicked, this, [this] { RunGuarded([this] { EkranClick(); }); });
    body->addWidget(RFLB, 1);

    auto* printers = new QHBoxLayout;
    CBPrinter = new QComboBox(Panel3);
    CBPrinter->setObjectName(QStringLiteral("CBPrinter"));
    printers->addWidget(CBPrinter, 1);
    BtnSabitle = button(Panel3, "BtnSabitle", QStringLiteral("Seçilen Yazıcıyı Sabitle"), &TFRaporSec::SabitleClick);
    printers->addWidget(BtnSabitle);
    body->addLayout(printers);

    auto* outputs = new QHBoxLayout;
    BtnEkran = button(Panel3, "BtnEkran", QStringLiteral("&Ekran"), &TFRaporSec::EkranClick);
    BtnEkran->setDefault(true);
    BtnYazici = button(Panel3, "BtnYazici", QStringLiteral("&Yazıcı"), &TFRaporSec::YaziciClick);
    BtnMail = button(Panel3, "BtnMail", QStringLiteral("E-&Mail"), &TFRaporSec::MailClick);
    for (QPushButton* b : {BtnEkran, BtnYazici, BtnMail})
        outputs->addWidget(b);
    body->addLayout(outputs);
}

TFRaporSec::~TFRaporSec() = default;

void TFRaporSec::SetFolder(const QString& folder)
{
    // The cleaned path has no trailing slash, so the members can append "/" and a file name to it.
    m_folder = QDir::cleanPath(folder);
    // A form used for the first time has no folder yet; it is made here, so that the list is just
    // empty and a new report has a place to go.
    QDir().mkpath(m_folder);
    refresh(QString());
}

void TFRaporSec::refresh(const QString& select)
{
    RFLB->clear();
    const QStringList files = QDir(m_folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    RFLB->addItems(files);
    // A name that is not in the list gives -1, which qMax turns into row 0, the first file. Only
    // an empty folder leaves no row selected.
    const int at = select.isEmpty() ? 0 : int(files.indexOf(select));
    RFLB->setCurrentRow(files.isEmpty() ? -1 : qMax(0, at));
}

// An empty text means that nothing is selected; the callers test for it before they touch a file.
QString TFRaporSec::SelectedFile() const
{
    const QListWidgetItem* item = RFLB->currentItem();
    return item ? m_folder + QLatin1Char('/') + item->text() : QString();
}

QString TFRaporSec::printerItem() const
{
    return setup_altdizin + QLatin1Char(' ') + SelectedFile();
}

// With printers pinned per report, each selection change looks up that report's printer. With one
// common printer it is chosen only when the form is shown, so moving through the list does not
// undo a printer the user has picked since.
void TFRaporSec::printerForSelected(bool onShow)
{
    if (SelectedFile().isEmpty() && m_perFile)
        return;
    if (m_perFile) {
        const QString stored =
            ReadPcSetting(QStringLiteral("StdPrinter"), PinnedPrinterKey(printerItem()), QString());
        // A report without a pinned printer leaves the box on the printer it already shows.
        if (stored.isEmpty())
            return;
    } else if (!onShow) {
        return;
    }
    SelectPinnedPrinter(CBPrinter, m_perFile, printerItem());
}

void TFRaporSec::FormShow()
{
    TFSimple::FormShow();
    RFLB->setFocus();
    // setup_altdizin and m_perFile must be set before printerForSelected below: the first is part
    // of the printer key, the second decides which way it goes.
    setup_altdizin = QDir(AppPaths::AppDir()).relativeFilePath(m_folder);
    BtnGuncelle->setToolTip(setup_altdizin + QStringLiteral(" dizinindeki dosyaları günceller."));
    m_perFile = PrinterPinnedPerReport();
    printerForSelected(true);
    // Level 5 and up get the design and file buttons; level 4 sees just the list, the printers and
    // the outputs.
    TasPanel->setVisible(Program().UserLevel >= 5);
}

void TFRaporSec::SabitleClick()
{
    PinSelectedPrinter(CBPrinter, m_perFile, printerItem());
}

bool TFRaporSec::RaporuYukle()
{
    // Cleared first and set only after the load, so a return without a report, or a load that
    // throws, does not leave the previous report's name behind.
    Program().CurrentReportFile.clear();
    const QString path = SelectedFile();
    if (path.isEmpty() || !Host)
        return false;
    Host->fr.LoadFromFile(path);
    Program().CurrentReportFile = path;
    const QString logo = AppPaths::Resolve(QStringLiteral("LOGO/LOGO.JPG"));
    // Without a logo file the pictures stored in the layout stay as they are.
    if (QFileInfo::exists(logo))
        for (const QString& name : {QStringLiteral("LOGO"), QStringLiteral("Picture1")})
            if (auto* picture = Host->fr.FindObject<TFrxPictureView>(name))
                picture->LoadFromFile(logo);
    const TProgramValues& pv = Program();
    const QList<QPair<QString, QString>> memos{{QStringLiteral("Unvan1"), InstitutionName()},
                                               {QStringLiteral("Unvan2"), pv.ReportTitle2},
                                               {QStringLiteral("Kosullar"), pv.ReportConditions},
                                               {QStringLiteral("Baslik"), pv.ReportTitle}};
    // An empty value keeps the text the layout has for that memo. The cast passes over an object
    // that has the name but is not a memo.
    for (const auto& [name, text] : memos)
        if (!text.isEmpty())
            if (auto* memo = dynamic_cast<TFrxMemoView*>(FindOnFirstPage(Host->fr, name)))
                memo->SetText(text);
    return true;
}

// The preview is made once with the datasets as they stand; it does not go through the row loop of
// perRow.
void TFRaporSec::EkranClick()
{
    if (!RaporuYukle())
        return;
    if (Host->PrepareReport())
        Host->ShowPreview(this);
}

void TFRaporSec::YaziciClick()
{
    perRow(TOutput::Printer);
}

void TFRaporSec::MailClick()
{
    perRow(TOutput::Mail);
}

// The layout is loaded once and then used for each row; without a list grid there is a single
// output.
void TFRaporSec::perRow(TOutput kind)
{
    if (!RaporuYukle())
        return;
    if (!DBG) {
        produce(kind);
        return;
    }
    QTableView* view = DBG->View();
    QItemSelectionModel* selection = view->selectionModel();
    QList<int> rows;
    for (const QModelIndex& i : selection->selectedRows())
        rows << i.row();
    // With no or one selected row the focus decides: if row 3 is selected but row 5 has the focus,
    // row 5 is selected and printed. Without a focused cell it is row 0.
    if (rows.size() <= 1) {
        // The focused row is the one printed.
        const int focused = view->currentIndex().isValid() ? view->currentIndex().row() : 0;
        selection->select(view->model()->index(focused, 0),
                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        rows = {focused};
    }
    for (int row : rows) {
        // The detail re-reads its rows for the row focused next.
        if (RDBD && RDBD->DataSet())
            RDBD->DataSet()->Close();
        // NoUpdate moves the focus alone, so the user's multiple selection is still there after
        // the loop.
        view->selectionModel()->setCurrentIndex(view->model()->index(row, 0), QItemSelectionModel::NoUpdate);
        produce(kind);
    }
}

// The printer is settled before the report is prepared, for mail as well, so giving no printer
// ends either kind of output.
void TFRaporSec::produce(TOutput kind)
{
    QString printer = CBPrinter->currentText();
    if (printer.isEmpty())
        printer = AskReportPrinter();
    if (printer.isEmpty())
        return;
    if (!Host->PrepareReport())
        return;
    if (kind == TOutput::Printer) {
        Host->Print(printer);
        return;
    }
    // "1", also the default when nothing is stored, leaves the mail to the host; any other value
    // exports a PDF and passes it to SendMail.
    if (ReadSetting(QStringLiteral("Fast Report Mail"), QStringLiteral("Standart Bir Mail Programi Kullaniliyor"),
                    QStringLiteral("1"))
        == QLatin1String("1")) {
        Host->MailReport();
        return;
    }
    // RaporuYukle has already found a selected file, so currentItem is not null here. The entry
    // "a.fr3" at 14:05:09 gives "a.fr3_14_05_09.pdf"; the colons are replaced because Windows does
    // not allow them in file names.
    const QString entry = RFLB->currentItem()->text();
    const QString pdf = ExportFolder() + entry + QLatin1Char('_')
                        + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).replace(QLatin1Char(':'), QLatin1Char('_'))
                        + QStringLiteral(".pdf");
    QDir().mkpath(QFileInfo(pdf).absolutePath());
    Host->fr.Export(TFrxExportKind::Pdf, pdf);
    QString to;
    // The address comes from the list dataset's current record; without the dataset or an EMAIL
    // field it stays empty.
    if (TDDSet* list = Host->LinkDataSet(QStringLiteral("frDB")))
        if (TField* f = list->FindField(QStringLiteral("EMAIL")))
            to = f->AsString();
    SendMail(to, QString(), QString(), 0, pdf, 1, true);
}

void TFRaporSec::TasarlaClick()
{
    if (RaporuYukle())
        Host->Design(SelectedFile());
}

void TFRaporSec::YeniRaporClick()
{
    if (!Host)
        return;
    // Declared outside the loop, so a refused name is offered again for correction. The loop is
    // left only by cancelling or with a name that is accepted and not in use.
    QString name;
    for (;;) {
        if (!InputQuery(QStringLiteral("Yeni Rapor"), QStringLiteral("Lütfen rapor için bir isim girin."), name))
            return;
        QString why;
        if (!IsSafeReportName(name, &why)) {
            ShowMsg(why);
            continue;
        }
        if (QFileInfo::exists(m_folder + QLatin1Char('/') + name)) {
            ShowMsgFmt(QStringLiteral("\"%s\" ismide rapor zaten var. Lütfen farklı bir isim verin."), {name});
            continue;
        }
        break;
    }
    // Drops the layout an earlier output or design left in the host, so the new report starts
    // empty.
    Host->fr.Clear();
    Host->Design(m_folder + QLatin1Char('/') + name);
    // If the designer was left without saving, the name is not in the folder and the first file is
    // selected.
    refresh(name);
}

void TFRaporSec::KopyalaClick()
{
    const QString path = SelectedFile();
    if (path.isEmpty())
        return;
    const QString target = FirstFree(path, QStringLiteral(" Kopya "));
    if (!CopyFileStream(path, target))
        AbortWithMessage(target + QStringLiteral(" yazılamadı."));
    refresh(QFileInfo(target).fileName());
}

void TFRaporSec::AdDegistirClick()
{
    const QString path = SelectedFile();
    if (path.isEmpty())
        return;
    const QString current = QFileInfo(path).fileName();
    QString name = current;
    // Cancelling, an empty name and an unchanged name all end without a message.
    if (!InputQuery(QStringLiteral("Dorsa"), TranslateText(QStringLiteral("Yeni adı")), name) || name.isEmpty()
        || name == current)
        return;
    QString why;
    // Unlike in YeniRaporClick, a refused name ends the action instead of asking again.
    if (!IsSafeReportName(name, &why))
        AbortWithMessage(why);
    const QString target = m_folder + QLatin1Char('/') + name;
    // The new name stays in the folder of the old one.
    if (QFileInfo(target).absolutePath() != QFileInfo(path).absolutePath())
        AbortWithMessage(QStringLiteral("Rapor adı klasör dışına çıkamaz."));
    if (QFileInfo::exists(target))
        AbortWithMessage(QStringLiteral("\"%1\" isimli dosya zaten var.").arg(name));
    if (!QFile::rename(path, target))
        AbortWithMessage(path + QStringLiteral(" adı değiştirilemedi."));
    refresh(name);
}

void TFRaporSec::SilClick()
{
    const QString path = SelectedFile();
    if (path.isEmpty())
        return;
    const QString name = QFileInfo(path).fileName();
    if (!AskYesNoCancel(name + TranslateText(QStringLiteral(" Silinecektir; Emin misiniz?"))))
        return;
    // The file is moved, not erased. Deleting "a.fr3" twice over time leaves "a.fr3 Sil-1" and
    // "a.fr3 Sil-2" in SIL, and the list does not show that folder because refresh reads files
    // only.
    const QString bin = m_folder + QStringLiteral("/SIL");
    QDir().mkpath(bin);
    const QString target = FirstFree(bin + QLatin1Char('/') + name, QStringLiteral(" Sil-"));
    if (!QFile::rename(path, target))
        AbortWithMessage(path + QStringLiteral(" taşınamadı."));
    refresh(QString());
}

void TFRaporSec::GuncelleClick()
{
    // The same path, relative to the program's folder, serves as both arguments; FormShow sets it.
    FtpDownloadDirectory(setup_altdizin, setup_altdizin);
    refresh(QString());
}

void TFRaporSec::UploadClick()
{
    const QString path = SelectedFile();
    if (path.isEmpty())
        return;
    QString typed;
    if (!InputQuery(QStringLiteral("Dorsa"), TranslateText(QStringLiteral("ftp upload şifresi")), typed, true))
        return;
    const QString code = FtpUploadAccessCode();
    // An installation without a code uploads nothing, even for an empty answer, and a wrong code
    // ends without a message.
    if (code.isEmpty() || !SecretEquals(typed, code))
        return;
    FtpUploadFiles(setup_altdizin + QLatin1Char('\\') + QFileInfo(path).fileName(), QString());
}

TFRaporSec& RaporSecInstance()
{
    // Built on the first call and shared from then on, so what one print leaves in the form is
    // still there for the next until PrepareRaporSec replaces it.
    if (!Instance())
        Instance() = new TFRaporSec();
    return *Instance();
}

TFRaporSec& PrepareRaporSec(const QString& formName, const QString& subFolder, TDDSet* list, TDDSet* record,
                            TDDSet* detail, TDDSet* balance, TDDSet* branches, TDataGrid* listGrid,
                            TDataGrid* detailGrid)
{
    TFRaporSec& f = RaporSecInstance();
    QString folder = RprTsrFolder() + SafePathComponent(formName);
    if (!subFolder.isEmpty())
        folder += QLatin1Char('/') + SafePathComponent(subFolder);
    f.SetFolder(folder);
    FillPrinterBox(f.CBPrinter);
    // A fresh host for every print; the previous one goes with it.
    delete f.Host.data();
    // The form is the parent and so owns the host. From the delete above until Host is set below
    // there is none, a state RaporuYukle and YeniRaporClick check for.
    auto* created = new TFFastReport3(&f);
    TFFastReport3& host = *created;
    host.SetLink(QStringLiteral("frDB"), list);
    host.SetLink(QStringLiteral("frDB2"), record);
    host.SetLink(QStringLiteral("frDB3"), detail);
    // The balance and branch links are optional: a null dataset is not linked, and the branches
    // must also be open.
    if (balance)
        host.SetLink(QStringLiteral("frDB4"), balance);
    if (branches && branches->Active())
        host.SetLink(QStringLiteral("frDB6"), branches);
    f.Host = &host;
    // The grids are overwritten even with null, so a call without a list grid does not loop over
    // the rows of an earlier form's grid.
    f.DBG = listGrid;
    f.RDBD = detailGrid;
    f.Modal = true;
    return f;
}
