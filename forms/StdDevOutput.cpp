// The standard list form's exports, record history, default list layout and the SQL
// display.
#include "StdDevOutput.h"

#include "AppPaths.h"
#include "DDSet.h"
#include "FormOpener.h"
#include "GridExport.h"
#include "GridLayout.h"
#include "GridOutput.h"
#include "Folders.h"
#include "LCTuru.h"
#include "StdBelge.h"
#include "ListReportLayout.h"
#include "Messages.h"
#include "PasswordDialogs.h"
#include "PromptDialogs.h"
#include "Helpers.h"
#include "ProgramValues.h"
#include "Session.h"
#include "Settings.h"
#include "SqlHelpers.h"
#include "Translate.h"
#include "StdDev.h"
#include "ZenkoraDB.h"

#include <optional>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <QRandomGenerator>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

namespace {

TListReportRunner& listReportRunner()
{
    // A function-local static is built on first use, so registration does not depend on the order
    // in which source files are initialised. It stays empty until SetListReportRunner is called.
    static TListReportRunner runner;
    return runner;
}

TDatasetExcelExporters& excelExporters()
{
    static TDatasetExcelExporters exporters;
    return exporters;
}

// The registered export, or the message that the program has none.
const std::function<QString(TDDSet*, const QString&)>& excelExporter(bool detail)
{
    // Returns a reference into the static holder, not a copy. The return below counts on
    // AbortWithMessage not coming back, or the caller would invoke an empty function.
    const auto& e = detail ? excelExporters().ExportDetail : excelExporters().ExportDataset;
    if (!e)
        AbortWithMessage(QStringLiteral("Excel aktarımı bu programda yok."));
    return e;
}

TGridExportOpener& exportOpener()
{
    static TGridExportOpener opener;
    return opener;
}

// Reads a whole number from the per-computer settings. Text that is not a number, a value too
// large for int, zero and negatives all give the fallback, so the page size never gets an empty
// side.
int thousandths(const QString& key, int fallback)
{
    bool ok = false;
    const int v = ReadPcSetting(QStringLiteral("Sistem"), key, QString::number(fallback)).trimmed().toInt(&ok);
    return ok && v > 0 ? v : fallback;
}

} // namespace

QPageSize ListPrintPageSize()
{
    // After trimming, the comparison is exact and case-sensitive: "A4 " matches, but "a4" falls
    // through to the invalid size at the end.
    const QString paper =
        ReadPcSetting(QStringLiteral("Sistem"), QStringLiteral("Liste Yazdir Kagit Boyutu(A4,A5,Letter,Custom)"),
                      QStringLiteral("A4"))
            .trimmed();
    if (paper == QLatin1String("A4"))
        return QPageSize(QPageSize::A4);
    if (paper == QLatin1String("A5"))
        return QPageSize(QPageSize::A5);
    if (paper == QLatin1String("Letter"))
        return QPageSize(QPageSize::Letter);
    if (paper == QLatin1String("Custom")) {
        const int w = thousandths(QStringLiteral("Liste Yazdir Kagit Boyutu Yatay"), 210000);
        const int h = thousandths(QStringLiteral("Liste Yazdir Kagit Boyutu Dikey"), 297000);
        // Dividing by 1000.0 keeps the fraction: 148500 becomes 148.5 mm, and the defaults become
        // 210 by 297 mm.
        return QPageSize(QSizeF(w / 1000.0, h / 1000.0), QPageSize::Millimeter);
    }
    return QPageSize();
}

void SetListReportRunner(TListReportRunner runner)
{
    // Passing an empty function unregisters the runner, and ReportClick then stops with its
    // message.
    listReportRunner() = std::move(runner);
}

void SetDatasetExcelExporters(TDatasetExcelExporters exporters)
{
    // Both exports are replaced together, so a struct with only one of them filled clears the
    // other.
    excelExporters() = std::move(exporters);
}

void SetGridExportOpener(TGridExportOpener opener)
{
    exportOpener() = std::move(opener);
}

void OpenGridExport(const QString& path)
{
    // An installed opener is called at once, before this function returns; only the desktop route
    // waits.
    if (exportOpener()) {
        exportOpener()(path);
        return;
    }
    // The path is captured by value because the timer fires after this function has returned. With
    // qApp as context, the call is dropped if the application object is gone by then.
    QTimer::singleShot(1000, qApp, [path] { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
}

// --- The form's commands ------------------------------------------------------------------

void TFStdDev::buildOutputActions()
{
    AExceleGonder = AddFormAction("AExceleGonder", QStringLiteral("Listeyi Excel'e Gönder"),
                                  [this] { ExportActiveGrid(TExportKind::Excel); });
    AHTMLGonder =
        AddFormAction("AHTMLGonder", QStringLiteral("Listeyi HTML Gönder"), [this] { ExportActiveGrid(TExportKind::Html); });
    AXMLGonder =
        AddFormAction("AXMLGonder", QStringLiteral("Listeyi XML e Gönder"), [this] { ExportActiveGrid(TExportKind::Xml); });
    ATextGonder = AddFormAction("ATextGonder", QStringLiteral("Listeyi Text Olarak Gönder"),
                                [this] { ExportActiveGrid(TExportKind::Text); });
    // AktifTableBul is asked at each click, so the history follows whichever dataset is active
    // then.
    AKayitGecmisi = AddFormAction("AKayitGecmisi", QStringLiteral("Kayıt Geçmişi"), [this] { KayitGecmisi(AktifTableBul()); });
    AShowSQL = AddFormAction("mnuShowSQL", QStringLiteral("SQL"), [this] { ShowMsg(ShowSQLText()); });
    // The rebuild is confirmed first because the user may have a layout of their own. ReportClick
    // calls RaporOlustur without asking, but only when the layout file does not exist.
    ARaporOlustur = AddFormAction("ListektsnOtomaikDizaynEt1", QStringLiteral("Liste Çıktısını Otomatik Dizayn Et"), [this] {
        if (!ConfirmMsg(QStringLiteral("Mevcut Forma Göre Liste Çıktı Dizaynı Yeniden Yapılacak")))
            return;
        RaporOlustur(*cxStdGrid);
        ShowMsg(QStringLiteral("Mevcut Forma Göre Liste Çıktı Dizaynı Yapıldı"));
    });
    AZenkoraExcel =
        AddFormAction("AZenkoraExcel", QStringLiteral("Zenkora Excele Gönder"), [this] { AZenkoraExcelExecute(); });
    ADexcel = AddFormAction("ADexcel", QStringLiteral("Excel"), [this] { ADexcelExecute(); });
    ABelgeler = AddFormAction("ABelgeler", QStringLiteral("&Belgeler"), [this] { ABelgelerExecute(); });
    AListeRaporu = AddFormAction("ReportClick", QStringLiteral("&Listele"), [this] { ReportClick(); });
    // The menu is a child of the form, which deletes it. ADexcel and ABelgeler are created above
    // but are not put into it.
    auto* PMnuListele = new QMenu(this);
    PMnuListele->setObjectName(QStringLiteral("PMnuListele"));
    for (QAction* a :
         {AExceleGonder, AZenkoraExcel, AHTMLGonder, AXMLGonder, ATextGonder, AListeRaporu, AKayitGecmisi, AShowSQL,
          ARaporOlustur})
        PMnuListele->addAction(a);
    AListele->setMenu(PMnuListele);
}

// Writes the active grid to a file, has it opened and returns its path. Without a grid or an open
// dataset the result is an empty string; an open dataset with no rows is still exported.
QString TFStdDev::ExportActiveGrid(TExportKind kind)
{
    TDataGrid* grid = AktifGridBul();
    if (!grid || !grid->DataSet() || !grid->DataSet()->Active())
        return QString();
    PrepareUserFolder();
    // The file name is appended directly to this folder, so UserFolder() has to end with a slash,
    // as the fallback does.
    const QString folder = UserFolder().isEmpty() ? AppPaths::Resolve(QStringLiteral("EXPORT")) + QLatin1Char('/')
                                                  : UserFolder();
    QDir().mkpath(folder);
    const QString caption = windowTitle();
    QString path;
    switch (kind) {
    case TExportKind::Excel: {
        // The number ranges from 0 to 99 and goes into the name together with the date. The other
        // kinds name the file from the caption alone, so repeating such an export targets the same
        // path.
        path = folder + ExcelExportFileName(caption, Today(), int(QRandomGenerator::global()->bounded(100)));
        // Anything other than "0" counts as on here, not just "1".
        const bool displayed = ReadSetting(QStringLiteral("Excel"), QStringLiteral("Sayi Formati Griddeki Gibi Olsun"),
                                           QStringLiteral("0")) != QLatin1String("0");
        WriteGridXlsx(GridTable(*grid), path, displayed);
        // The old binary format cannot be written; the user is told what was written.
        if (ReadSetting(QStringLiteral("Excel"), QStringLiteral("XLSX Formatinda Olsun"), QString()) ==
            QLatin1String("0"))
            ShowMsg(QStringLiteral("Eski Excel biçimi (.xls) yazılamıyor; liste .xlsx olarak kaydedildi:\n") + path);
        break;
    }
    case TExportKind::Html:
        path = folder + ExportFileBase(caption) + QStringLiteral(".html");
        WriteGridHtml(GridTable(*grid), caption, path);
        break;
    case TExportKind::Xml:
        path = folder + ExportFileBase(caption) + QStringLiteral(".xml");
        WriteGridXml(GridTable(*grid), path);
        break;
    case TExportKind::Text:
        path = folder + ExportFileBase(caption) + QStringLiteral(".txt");
        // Text output takes the grid itself instead of a GridTable copy and separates the columns
        // with tabs.
        ExportGrid(*grid, path, QLatin1Char('\t'));
        break;
    }
    OpenGridExport(path);
    return path;
}

void TFStdDev::KayitGecmisi(TDDSet* ds)
{
    // With no current record there is no history to look up, so these cases return silently; only
    // a program without the log form gets a message.
    if (!ds || !ds->Active() || ds->IsEmpty() || ds->FieldCount() == 0)
        return;
    const TFormClass* log = FindFormClass(QStringLiteral("TFLog"));
    if (!log)
        AbortWithMessage(QStringLiteral("Kayıt geçmişi listesi bu programda yok."));
    QPointer<TFormML> instance;
    // The record is identified by the value of field 0, so the dataset's first column has to be
    // its key for the filter to find the right entries.
    ShowStdForm(*log, instance, 0, RecordHistoryFilter(ds->TableNameFind(), ds->Field(0)->AsString()), true, this);
}

QString TFStdDev::RaporOlustur(TDataGrid& grid)
{
    const QList<TListLayoutColumn> columns = ListLayoutColumns(grid);
    // The name is cut to eight characters before it is made a path component: FStokHareket gives
    // FStokHar.Lst. ReportClick and OpenLayoutInEditor build the same name on their own, so a
    // change here must be made there too.
    const QString path = AppPaths::Resolve(QStringLiteral("Tsr")) + QLatin1Char('/') +
                         SafePathComponent(objectName().left(8)) + QStringLiteral(".Lst");
    WriteListLayout(DefaultListLayout(columns, CTSG, Program().TranslateOn), path);
    return path;
}

QString TFStdDev::ShowSQLText() const
{
    // Dereferences its argument, so the calls below come only after a null check on the grid's
    // dataset.
    auto state = [](TDDSet* ds) {
        return ds->Active() ? QStringLiteral("(Acık) ") : QStringLiteral("(Kapalı) ");
    };
    QString text = tGrid ? tGrid->CommandText : QString();
    if (cxStdDGrid && cxStdDGrid->DataSet())
        text += QStringLiteral("\rDetay : ") + state(cxStdDGrid->DataSet()) + cxStdDGrid->DataSet()->CommandText;
    if (cxStdRGrid && cxStdRGrid->DataSet())
        text += QStringLiteral("\rRecord : ") + state(cxStdRGrid->DataSet()) + cxStdRGrid->DataSet()->CommandText;
    // The list dataset may be missing; the text then starts empty and the database name is left
    // blank.
    TZenkoraDB* db = tGrid ? tGrid->EffectiveConnection() : nullptr;
    text += QStringLiteral("\rDB: ") + (db ? db->DatabaseName() : QString());
    text += QStringLiteral("\rFormName ") + objectName();
    return text;
}

void TFStdDev::ReportClick()
{
    // The output kind first; cancelling it ends the report.
    QPointer<TFLCTuru> chooser;
    if (ShowModalForm(chooser, 0, this) != mrOk)
        return;
    if (!tGrid || !tGrid->Active() || tGrid->IsEmpty())
        AbortWithMessage(QStringLiteral("Yazdırılacak Kayıt Yok ! "));
    // The checks run from cheap to lasting: output kind, rows, confirmation, runner. Only after
    // all of them may a layout file be written.
    const QString title = mnuFormCaption->text();
    if (!AskYesNoCancel(title + QLatin1Char(' ') + TranslateText(QStringLiteral("Yazdırılacaktır. Emin misiniz ? "))))
        return;
    if (!listReportRunner())
        AbortWithMessage(QStringLiteral("Liste raporu bu programda yok."));
    const QString name = SafePathComponent(objectName().left(8)) + QStringLiteral(".Lst");
    // An existing layout is used as it stands, so edits made through OpenLayoutInEditor survive; a
    // default is generated only when the file is absent.
    if (!QFile::exists(AppPaths::Resolve(QStringLiteral("Tsr")) + QLatin1Char('/') + name))
        RaporOlustur(*cxStdGrid);
    Program().ReportTitle = title;
    tGrid->DisableControls();
    // Pairs with the DisableControls just above and re-enables the controls even when the runner
    // throws.
    struct TEnable {
        TDDSet* ds;
        ~TEnable() { ds->EnableControls(); }
    } enable{tGrid};
    // The list has no separate master here, so the same dataset serves as header and detail.
    listReportRunner()(name, tGrid, tGrid);
}

void TFStdDev::AZenkoraExcelExecute()
{
    TDDSet* ds = AktifTableBul();
    if (!ds || !ds->Active())
        return;
    BeginWaitCursor();
    // Restores the cursor on each way out, including the abort when no exporter is registered.
    struct TEnd {
        ~TEnd() { EndWaitCursor(); }
    } endCursor;
    // The workbook holds the fields the view shows.
    TDataGrid* grid = AktifGridBul();
    // Declared outside the if so that the column restriction lasts through the export. Being the
    // later local, it ends before the wait cursor does.
    std::optional<TFieldsOfColumnsScope> shown;
    // The restriction applies only when the active grid shows this very dataset; otherwise the
    // export runs without it. Syncing first brings the view's present column state into the model
    // that the scope reads.
    if (grid && grid->DataSet() == ds) {
        grid->SyncColumnsFromView();
        shown.emplace(ds, grid->Model()->Columns());
    }
    excelExporter(false)(ds, mnuFormCaption->text());
}

void TFStdDev::ADexcelExecute()
{
    // Sends the detail rows through the list exporter and does nothing when the detail is closed.
    // BtnDExcelClick uses the detail exporter instead and reports missing rows.
    if (tDetay && tDetay->Active())
        excelExporter(false)(tDetay, mnuFormCaption->text());
}

void TFStdDev::BtnDExcelClick()
{
    if (!tDetay || !tDetay->Active() || tDetay->IsEmpty())
        AbortWithMessage(QStringLiteral("Gönderilecek Kayıt Yok ! "));
    // The guard above has already excluded a null, closed or empty detail, so the exporter is
    // given at least one row.
    excelExporter(true)(tDetay, mnuFormCaption->text());
}

QString TFStdDev::ABelgelerExecute()
{
    // One documents window for the program, reused by every list.
    static QPointer<TFStdBelge> FStdBelge;
    // The key is field 0 of the current list row; it stays empty when the list is closed or has no
    // rows.
    const QString docNo =
        tGrid && tGrid->Active() && !tGrid->IsEmpty() && tGrid->FieldCount() > 0 ? tGrid->Field(0)->AsString() : QString();
    if (FBelgeBelgeNo.isEmpty())
        FBelgeBelgeNo = docNo;
    QString folder, mask;
    // Only "1" selects the shared folder. Otherwise each record gets its own: form FStok with key
    // 1024 uses FStok/1024/ under BELGELER, and a missing key uses 00. The mask then stays empty.
    if (ReadSetting(QStringLiteral("Belgeler"), QStringLiteral("Belgeler Sabit Bir Klasorde Kullaniliyor"),
                    QStringLiteral("0")) != QLatin1String("1")) {
        // The record's key is data: made one safe path component, it cannot leave the folder.
        folder = AppPaths::Resolve(QStringLiteral("BELGELER")) + QLatin1Char('/') + SafePathComponent(objectName()) +
                 QLatin1Char('/') + (docNo.isEmpty() ? QStringLiteral("00") : SafePathComponent(docNo)) + QLatin1Char('/');
    } else {
        folder = ReadSetting(QStringLiteral("Belgeler"), QStringLiteral("Belgeler Klasoru"),
                             AppSubFolder(QStringLiteral("BELGELER")));
        // A folder typed into the settings may lack the final slash that the other branch adds
        // itself.
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        // In a shared folder files are told apart by name prefix: FBelgeBelgeNo 1024 gives the
        // mask 1024*.
        mask = SafePathComponent(FBelgeBelgeNo) + QLatin1Char('*');
    }
    QDir().mkpath(folder);
    if (!FStdBelge) {
        FStdBelge = new TFStdBelge;
        // Closing must only hide the window, since the static pointer is meant to find it again on
        // the next call. It has no parent to delete it, so it is released when the application
        // quits.
        FStdBelge->setAttribute(Qt::WA_DeleteOnClose, false);
        connect(qApp, &QCoreApplication::aboutToQuit, FStdBelge.data(), &QObject::deleteLater);
        FStdBelge->EnsureCreated();
    }
    // Set on every call, so a reused window is pointed at the current record before it is shown.
    FStdBelge->HedefDizin = folder;
    FStdBelge->HdfFilterFileExt = mask;
    FStdBelge->TableName = tGrid ? tGrid->TableNameFind() : QString();
    FStdBelge->RecordID = docNo;
    FStdBelge->show();
    return folder;
}

// --- Printing through the report choosers ---------------------------------------------------

namespace {

TStdPrintChoosers& printChoosers()
{
    static TStdPrintChoosers choosers;
    return choosers;
}

} // namespace

void SetStdPrintChoosers(TStdPrintChoosers choosers)
{
    printChoosers() = std::move(choosers);
}

// Works out the folder for the file chooser, stores it in RaporDizin and creates it. The result
// always ends with a slash.
QString TFStdDev::PrintFolder()
{
    const QString own = AppPaths::Resolve(QStringLiteral("RPRTSR")) + QLatin1Char('/') + SafePathComponent(objectName()) +
                        QLatin1Char('/');
    // A RaporDizin that is already set is kept, unless a special folder is named below.
    if (RaporDizin.isEmpty())
        RaporDizin = own;
    // The special folder wins over any earlier value: form FStok with Toptan gives FStok/Toptan/
    // under RPRTSR.
    if (!FOzelYazdirDizin.isEmpty())
        RaporDizin = own + SafePathComponent(FOzelYazdirDizin) + QLatin1Char('/');
    QDir().mkpath(RaporDizin);
    return RaporDizin;
}

void TFStdDev::AYazdirExecute()
{
    QTableView* view = cxStdGrid->View();
    // With nothing selected, the current row is selected so that the report has a record to work
    // on; an existing selection is left alone.
    if (tGrid && tGrid->Active() && !tGrid->IsEmpty() && cxStdGrid->SelectedRows().isEmpty()) {
        // Row 0 is taken when no cell is current or the focus is in the filter bar, where the
        // current cell may not be the row the user means.
        if (cxStdGrid->FilterBar()->isAncestorOf(QApplication::focusWidget()) || !view->currentIndex().isValid())
            view->setCurrentIndex(cxStdGrid->Model()->index(0, 0));
        cxStdGrid->SelectRows({view->currentIndex().row()});
    }
    // On page 1 the record is saved before printing. The flag is raised ahead of the call so that
    // AKaydetExecute already finds it set.
    if (currentPage() == 1) {
        KaydettenSonraKapatma = true;
        AKaydetExecute();
    }
    // Each of the three may be null, so both this loop and the restoring one test before use.
    const QList<TDDSet*> bound{tGrid, FtRec, tDetay};
    for (TDDSet* ds : bound)
        if (ds)
            ds->DisableControls();
    // Lets pending events run before a chooser opens.
    QApplication::processEvents();
    // Whatever happens in the chooser, the form comes back as it was.
    struct TRestore {
        TFStdDev* form;
        QList<TDDSet*> bound;
        ~TRestore()
        {
            const QString first = form->children().isEmpty() ? QString() : form->children().first()->objectName();
            // The default "1" keeps the file chooser; any other value releases it after each
            // print.
            if (ReadPcSetting(QStringLiteral(" Sistem"), first + QStringLiteral(" RaporSecDb Kullan"),
                              QStringLiteral("1")) != QLatin1String("1") &&
                printChoosers().ReleaseFileChooser)
                RunGuarded([] { printChoosers().ReleaseFileChooser(); });
            // Guarded because an exception leaving a destructor ends the program. The page is
            // refreshed while the controls are still disabled and, after the file chooser, while
            // the scroll handler is still off.
            RunGuarded([&] { form->PCChange(); });
            for (TDDSet* ds : bound)
                if (ds)
                    ds->EnableControls();
            // Cleared last, so that re-enabling the controls cannot set off the scroll handler.
            form->m_scrollHandlerOff = false;
        }
    } restore{this, bound};

    TStdPrintRequest request;
    request.Form = this;
    request.ClassName = QString::fromLatin1(metaObject()->className());
    request.List = tDBG;
    request.ListGrid = cxStdGrid;
    // "1" selects the database chooser, which gets tDBG and TDBD. The default goes on to the file
    // chooser, for which List is overwritten with tGrid further down.
    if (ReadSetting(QStringLiteral(" Sistem"), request.ClassName + QStringLiteral(" RaporSecDb Kullan"),
                    QStringLiteral("0")) == QLatin1String("1")) {
        if (!printChoosers().ShowDbChooser)
            AbortWithMessage(QStringLiteral("Rapor seçici bu programda yok."));
        request.Detail = TDBD;
        printChoosers().ShowDbChooser(request);
        // Leaving here still runs the restore, as do the aborts.
        return;
    }
    if (!printChoosers().ShowFileChooser)
        AbortWithMessage(QStringLiteral("Rapor seçici bu programda yok."));
    request.Folder = PrintFolder();
    // Moving through the rows for the report must not reopen the record page's datasets.
    m_scrollHandlerOff = true;
    request.List = tGrid;
    request.Record = FtRec;
    request.Detail = tDetay;
    // Stays null on a form that has no dataset child of this name.
    request.Balance = findChild<TDDSet*>(QStringLiteral("QBAKIYE"));
    // The record grid is handed over only together with its dataset.
    request.RecordGrid = FtRec ? cxStdRGrid.data() : nullptr;
    printChoosers().ShowFileChooser(request);
}

void TFStdDev::KYazClick()
{
    // Entering edit gives the save a record to post even if the user changed nothing. An edit or
    // insert already in progress is saved as it is.
    if (tGrid && tGrid->Active() && tGrid->State() == TDataSetState::dsBrowse && !tGrid->IsEmpty())
        tGrid->Edit();
    AKaydetExecute();
    AYazdirExecute();
}

void TFStdDev::ARaporlamaExecute()
{
    if (!AskOperationPassword(QStringLiteral("Rapor Tasarıma Giriş Şifresi"), QString()))
        return;
    TDDSet* ds = AktifTableBul();
    if (!ds)
        return;
    const TFormClass* designer = FindFormClass(QStringLiteral("TFRaporTas"));
    if (!designer)
        AbortWithMessage(QStringLiteral("Rapor tasarımı bu programda yok."));
    // The application's designer when one is open; otherwise one for this design only.
    QPointer<TFormML> form = qobject_cast<TFormML*>(FindAppForm(QStringLiteral("FRaporTas")));
    // Owns only a designer created here, which is deleted on return. One found open in the
    // application is held by the QPointer alone and survives.
    std::unique_ptr<TFormML> own;
    if (!form) {
        own.reset(designer->Create());
        form = own.get();
        form->EnsureCreated();
    }
    // The list's SQL is appended, so a designer that was already open keeps the text it had.
    if (auto* memo = form->findChild<QPlainTextEdit*>(QStringLiteral("MM")))
        memo->appendPlainText(ds->CommandText);
    // Has to block until the dialog closes, because a designer created here is destroyed as soon
    // as this method ends.
    ExecModalDialog(*form);
}

void TFStdDev::OpenLayoutInEditor(bool detail, const QString& extension)
{
    if (!AskSystemPassword())
        return;
    // The D goes in front after the cut to eight characters: the detail print layout of
    // FStokHareket is DFStokHar.Rpf. Without it and with .Lst, this is the file RaporOlustur
    // writes.
    const QString name = (detail ? QStringLiteral("D") : QString()) + SafePathComponent(objectName().left(8));
    OpenInNotepad(AppPaths::Resolve(QStringLiteral("Tsr")) + QLatin1Char('/') + name + extension);
}
