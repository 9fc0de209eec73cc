/*
 * Builds and runs a standard list window with three pages, list, record and detail, over a dataset
 * behind the grid. The constructor makes the widgets, datasets and actions; FormCreate then reads
 * the form's FORMLAR row, which decides captions, tabs, detail link, date filter and size;
 * FormShow opens the list, restores the column layout, removes unused pages and applies the
 * rights. That order matters, as later steps read members the earlier ones set. Afterwards dataset
 * and selection signals queue UpdateActions, while PCChange opens and closes the child datasets as
 * pages change. tGrid is the dataset the page, rights and close code works on, normally tDBG.
 */
#include "StdDev.h"
#include "TimingTrace.h"

#include "AppPaths.h"
#include "DDSet.h"
#include "DDTransaction.h"
#include "ErrorRouter.h"
#include "FSDM.h"
#include "Folders.h"
#include "GridLayout.h"
#include "GridOutput.h"
#include "PromptDialogs.h"
#include "Helpers.h"
#include "IniFile.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "Rights.h"
#include "SchemaUpkeep.h"
#include "Session.h"
#include "Settings.h"
#include "SqlHelpers.h"
#include "StatusText.h"
#include "TextHelpers.h"
#include "StdDevOutput.h"
#include "Translate.h"
#include "PasswordDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// While at least one standard form exists, the wheel moves the grids row by row: a
// wheel turn over a grid becomes the up or down key.
class TWheelToKeys : public QObject {
public:
    // Installed on the application, so it sees the events of widgets in other windows too and must
    // let them pass. The wheel reaches the viewport of an item view, hence the step up to its
    // parent. The form is recognised by class name through inherits(), which also covers classes
    // derived from TFStdDev.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::Wheel)
            return false;
        auto* viewport = qobject_cast<QWidget*>(watched);
        auto* view = viewport ? qobject_cast<QAbstractItemView*>(viewport->parentWidget()) : nullptr;
        if (!view || !view->window() || !view->window()->inherits("TFStdDev"))
            return false;
        const int delta = static_cast<QWheelEvent*>(e)->angleDelta().y();
        // A purely horizontal turn has no vertical delta and stays with the view's own scrolling.
        if (delta == 0)
            return false;
        // The sign alone counts: a delta of -120 and one of -240 both give a single down key, one
        // row. sendEvent delivers at once, so the event can live on the stack, and returning true
        // keeps the view from scrolling as well.
        QKeyEvent key(QEvent::KeyPress, delta < 0 ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
        QApplication::sendEvent(view, &key);
        return true;
    }
};

// Number of living TFStdDev objects. The constructor raises it and the destructor lowers it;
// g_wheel exists exactly while it is above zero. There is no locking, so forms must be made and
// destroyed on the GUI thread.
int g_stdForms = 0;
TWheelToKeys* g_wheel = nullptr;

// The owner is the QObject parent and deletes the action. The name becomes the object name, by
// which findChild can reach the action, for instance when ReadFormValues applies stored labels.
QAction* makeAction(QObject* owner, const char* name, const QString& caption)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

} // namespace

// The double modulo maps negative indexes into the table as well. With 15 colours, index 15 gives
// entry 0, and -1 gives (-1 + 15) % 15 = 14, where a plain % would leave -1 and read before the
// table.
QColor InstanceBarColor(int index)
{
    // Light tints, one per running program instance, so that two programs open side by
    // side are told apart at a glance.
    static const QColor table[] = {
        QColor(222, 235, 247), QColor(229, 245, 224), QColor(254, 230, 206), QColor(239, 237, 245),
        QColor(255, 247, 188), QColor(253, 224, 221), QColor(224, 243, 248), QColor(240, 240, 240),
        QColor(247, 252, 185), QColor(236, 226, 240), QColor(255, 237, 160), QColor(204, 235, 197),
        QColor(252, 197, 192), QColor(208, 209, 230), QColor(246, 232, 195)};
    const int n = int(sizeof(table) / sizeof(table[0]));
    return table[((index % n) + n) % n];
}

// The path ends in the form's name plus "2.tnm". With the setting at "1", which is also the
// default, a folder named after the user comes in between, so each user keeps a layout of their
// own; otherwise one file serves everybody. User and form name both go through SafePathComponent,
// because they become parts of a path.
QString StdFormLayoutFile(const QString& formName)
{
    QString folder = AppPaths::Resolve(QStringLiteral("Tnm")) + QLatin1Char('/');
    if (ReadSetting(QStringLiteral("Formlar"), QStringLiteral("Kolon Dizaynlari Kullaniciya Gore Degissin"),
                    QStringLiteral("1")) == QLatin1String("1"))
        folder += SafePathComponent(FSDM ? FSDM->User : QString()) + QLatin1Char('/');
    return folder + SafePathComponent(formName) + QStringLiteral("2.tnm");
}

// --- Composition ---------------------------------------------------------------------------

TFStdDev::TFStdDev(QWidget* parent) : TFormML(parent), TStdListForm(TKind::StdDev)
{
    // The object name is a lookup key, not just a label: the layout file, the FORMLAR row and the
    // report folder are found by it. Changing it cuts the form off from what was stored under the
    // old name.
    setObjectName(QStringLiteral("FStdDev"));
    // Every standard form is a window of its own with its own taskbar button.
    setWindowFlag(Qt::Window, true);
    resize(800, 560);

    tDBG = new TDDSet(this);
    tDBG->setObjectName(QStringLiteral("tDBG"));
    tDBG->CommandTimeout = 300;
    // A long list shows its first rows at once; the rest follow while it is on screen.
    tDBG->FetchOnDemand = true;
    // Rows come in portions. The record number is brought up to date with every portion, but the
    // actions only after the last one, when FetchingRows() is false and the "next" and "last"
    // moves can be judged by the final row count. Portions of tDBG mean nothing to the display
    // when the grid works on another dataset.
    connect(tDBG, &TDDSet::rowsArrived, this, [this] {
        if (tGrid != tDBG)
            return;
        RecordNoShow();
        if (!tDBG->FetchingRows())
            UpdateActions();
    });
    TDBD = new TDDSet(this);
    TDBD->setObjectName(QStringLiteral("TDBD"));
    qForm = new TDDSet(this);
    qForm->setObjectName(QStringLiteral("qForm"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    BMBarCaption = new QToolBar(this);
    BMBarCaption->setObjectName(QStringLiteral("BMBarCaption"));
    BMBarCaption->hide();
    BMBarSmlStd = new QToolBar(this);
    BMBarSmlStd->setObjectName(QStringLiteral("BMBarSmlStd"));
    root->addWidget(BMBarCaption);
    root->addWidget(BMBarSmlStd);

    PStdT = new QWidget(this);
    PStdT->setObjectName(QStringLiteral("PStdT"));
    // The title of this panel is never seen as a window title. It carries the date column's name:
    // ReadFormValues writes it into TARIHALANI when it creates the form's row.
    PStdT->setWindowTitle(QString());
    auto* dateBar = new QHBoxLayout(PStdT);
    dateBar->setContentsMargins(2, 2, 2, 2);
    auto* dateMenuButton = new QToolButton(PStdT);
    mnuDateSetter = new QMenu(QStringLiteral("Tarih  Aralığı"), PStdT);
    mnuDateSetter->setObjectName(QStringLiteral("mnuDateSetter"));
    mnuDatePeriods = mnuDateSetter->addMenu(QStringLiteral("Dönemler"));
    mnuDatePeriods->setObjectName(QStringLiteral("mnuDatePeriods"));
    const QStringList periods = DatePeriodCaptions();
    // The position in the caption list is the period number given to DatePeriodClick. The separate
    // actions BBBuay and bbOncekGun pass 2 and 1 to the same method, so reordering the captions
    // would make them disagree with the menu.
    for (int i = 0; i < periods.size(); ++i)
        connect(mnuDatePeriods->addAction(periods[i]), &QAction::triggered, this,
                [this, i] { RunGuarded([&] { DatePeriodClick(i); }); });
    dateMenuButton->setMenu(mnuDateSetter);
    dateMenuButton->setPopupMode(QToolButton::InstantPopup);
    dateMenuButton->setText(mnuDateSetter->title());
    SDTP1 = new QDateEdit(PStdT);
    SDTP1->setObjectName(QStringLiteral("SDTP1"));
    SDTP1->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    SDTP1->setCalendarPopup(true);
    SDTP1->setMinimumDate(QDate(1899, 12, 30));
    SDTP2 = new QDateEdit(PStdT);
    SDTP2->setObjectName(QStringLiteral("SDTP2"));
    SDTP2->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    SDTP2->setCalendarPopup(true);
    SDTP2->setMinimumDate(QDate(1899, 12, 30));
    connect(SDTP1, &QDateEdit::dateChanged, this, [this] { SDTP1Change(); });
    dateBar->addWidget(dateMenuButton);
    dateBar->addWidget(SDTP1);
    dateBar->addWidget(SDTP2);
    root->addWidget(PStdT);

    PC = new QTabWidget(this);
    PC->setObjectName(QStringLiteral("PC"));
    PC->setTabPosition(QTabWidget::South);
    root->addWidget(PC, 1);

    TSG = new QWidget(PC);
    TSG->setObjectName(QStringLiteral("TSG"));
    auto* listLayout = new QVBoxLayout(TSG);
    listLayout->setContentsMargins(0, 0, 0, 0);
    cxStdGrid = new TDataGrid(TSG);
    cxStdGrid->setObjectName(QStringLiteral("cxStdGrid"));
    cxStdGrid->View()->setObjectName(QStringLiteral("DBG"));
    TabG = new QTabBar(TSG);
    TabG->setObjectName(QStringLiteral("TabG"));
    TabG->hide();
    listLayout->addWidget(cxStdGrid, 1);
    listLayout->addWidget(TabG);
    PC->addTab(TSG, QStringLiteral("Liste"));

    TSR = new QWidget(PC);
    TSR->setObjectName(QStringLiteral("TSR"));
    auto* recordLayout = new QVBoxLayout(TSR);
    recordLayout->setContentsMargins(0, 0, 0, 0);
    Panel3 = new QWidget(TSR);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* panelLayout = new QVBoxLayout(Panel3);
    LC = new QWidget(Panel3);
    LC->setObjectName(QStringLiteral("LC"));
    LC->hide();
    cxStdRGrid = new TDataGrid(Panel3);
    cxStdRGrid->setObjectName(QStringLiteral("cxStdRGrid"));
    cxStdRGrid->View()->setObjectName(QStringLiteral("RDBD"));
    cxStdRGrid->hide();
    panelLayout->addWidget(LC, 1);
    panelLayout->addWidget(cxStdRGrid, 1);
    recordLayout->addWidget(Panel3, 1);
    PC->addTab(TSR, QStringLiteral("Kayıt"));

    TSD = new QWidget(PC);
    TSD->setObjectName(QStringLiteral("TSD"));
    auto* detailLayout = new QVBoxLayout(TSD);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    cxStdDGrid = new TDataGrid(TSD);
    cxStdDGrid->setObjectName(QStringLiteral("cxStdDGrid"));
    cxStdDGrid->View()->setObjectName(QStringLiteral("DBD"));
    detailLayout->addWidget(cxStdDGrid, 1);
    PC->addTab(TSD, QStringLiteral("Detay"));

    BMBarDBNav = new QToolBar(this);
    BMBarDBNav->setObjectName(QStringLiteral("BMBarDBNav"));
    root->addWidget(BMBarDBNav);
    SBar = new QLabel(this);
    SBar->setObjectName(QStringLiteral("SBar"));
    SBar->hide();
    root->addWidget(SBar);

    BESubeler = new QLineEdit(this);
    BESubeler->setObjectName(QStringLiteral("BESubeler"));
    BESubeler->setPlaceholderText(QStringLiteral("Şubeler"));
    BESubeler->hide();
    SMenu = new QMenu(this);
    SMenu->setObjectName(QStringLiteral("SMenu"));

    cxStdGrid->View()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cxStdGrid->SetFilterRowVisible(true);
    cxStdGrid->SetGridMode(true);
    cxStdGrid->SetDataSet(tDBG);
    cxStdDGrid->SetDataSet(nullptr);
    // Must come after the toolbars, the date bar and its menu, which it fills, and before the
    // connections below: they lead to UpdateActions, which uses the actions without testing them
    // for null.
    buildActions();

    // A single shot of zero milliseconds fires when control returns to the event loop. One user
    // step can raise state, data, scroll and selection signals together; each restarts the timer,
    // and UpdateActions runs once for the whole burst.
    m_actionTimer.setSingleShot(true);
    m_actionTimer.setInterval(0);
    connect(&m_actionTimer, &QTimer::timeout, this, &TFStdDev::UpdateActions);
    connect(PC, &QTabWidget::currentChanged, this, &TFStdDev::ScheduleUpdateActions);
    connect(cxStdGrid->View()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFStdDev::ScheduleUpdateActions);
    connect(tDBG, &TDDSet::stateChanged, this, [this] {
        ScheduleUpdateActions();
        dsDBGStateChange();
    });
    connect(tDBG, &TDDSet::dataChanged, this, &TFStdDev::ScheduleUpdateActions);
    // Follows the current row of tDBG. The actions are refreshed even while a report walks the
    // rows; the rest is skipped then. The child datasets are reloaded only while tGrid is
    // browsing, so a record being typed in keeps its child rows.
    connect(tDBG, &TDDSet::scrolled, this, [this] {
        ScheduleUpdateActions();
        if (m_scrollHandlerOff)
            return;   // a report moves through the rows: the record page stays as it is
        RecordNoShow();
        setPageTitle();
        // The record page's child rows belong to the row now current.
        if (currentPage() == 1 && FtRec && FtRec->Active() && tGrid->State() == TDataSetState::dsBrowse)
            RunGuarded([&] {
                // Closing first forces a new read: an open dataset would keep the child rows of
                // the previous record.
                FtRec->Close();
                FtRec->Open();
            });
        // So do the detail page's rows (a detail linked to the list follows by itself).
        if (currentPage() == 2 && tDetay && tDetay->Active() && tDetay->MasterSource() != tGrid &&
            tGrid->State() == TDataSetState::dsBrowse)
            RunGuarded([&] { tDetay->CloseOpen(); });
    });
    connect(cxStdGrid, &TDataGrid::filterChanged, this, [this] { RunGuarded([&] { GridFilterChanged(); }); });
    connect(cxStdGrid, &TDataGrid::sortChanged, this, [this] { RunGuarded([&] { GridSortChanged(); }); });
    connect(cxStdGrid->View(), &QAbstractItemView::doubleClicked, this, [this] { RunGuarded([&] { AYenileExecute(); }); });
    connect(TabG, &QTabBar::currentChanged, this, [this](int i) { RunGuarded([&] { TabGChange(i); }); });
    connect(cxStdRGrid->View(), &QAbstractItemView::doubleClicked, this, [this] {
        RunGuarded([&] {
            if (FtRec)
                FtRec->Append();
        });
    });
    cxStdRGrid->View()->installEventFilter(this);
    cxStdDGrid->View()->installEventFilter(this);
    setupRecordGrids();

    // The first form installs the wheel filter for the whole application; later forms only raise
    // the count. A filter per form would turn one wheel step into several keys.
    if (g_stdForms++ == 0) {
        g_wheel = new TWheelToKeys;
        qApp->installEventFilter(g_wheel);
    }
}

TFStdDev::~TFStdDev()
{
    // With two forms open, closing one takes the count from 2 to 1 and the filter stays; closing
    // the other reaches 0 and removes it. The widgets and datasets made in the constructor go with
    // their Qt parents.
    if (--g_stdForms == 0 && g_wheel) {
        qApp->removeEventFilter(g_wheel);
        delete g_wheel;
        g_wheel = nullptr;
    }
}

// Creates the actions from one table: where to store the pointer, object name, caption and what to
// run. Each action runs through RunGuarded and is also added to the form itself, so its shortcut
// works whichever toolbar holds it or whether that bar is hidden, as BMBarCaption is.
void TFStdDev::buildActions()
{
    struct Def {
        QAction** target;
        const char* name;
        const char* caption;
        std::function<void()> run;
    };
    const QList<Def> defs{
        {&AEkle, "AEkle", "&Ekle ", [this] { AEkleExecute(); }},
        {&AYenile, "AYenile", "&Yenile", [this] { AYenileExecute(); }},
        {&AGor, "AGor", "&Göster", [this] { AGorExecute(); }},
        {&ASil, "ASil", "&Sil", [this] { ASilExecute(); }},
        {&ACogalt, "ACogalt", "K&opyala", [this] { ACogaltExecute(); }},
        {&ASec, "ASec", "Se&ç", [this] { ASecExecute(); }},
        {&AKaydet, "AKaydet", "&Kaydet", [this] { AKaydetExecute(); }},
        {&AVazgec, "btnVazgec", "&Vazgeç", [this] { BtnVazgecClick(); }},
        {&ADetay, "ADetay", "&Detaylar", [this] { ADetayExecute(); }},
        {&AZorunlu, "AZorunlu", "Zorunlu Alanları Seç", [this] { AZorunluExecute(); }},
        {&ARecSatirSil, "ARecSatirSil", "Satır Sil", [this] { ARecSatirSilExecute(); }},
        {&ADgeri, "ADgeri", "Geri", [this] { ADgeriExecute(); }},
        {&ADYenile, "ADYenile", "Yenile", [this] { ADYenileExecute(); }},
        {&AFilitre, "AFilitre", "&Filtrele", [this] { AFilitreExecute(); }},
        {&AYazdir, "AYazdir", "Ya&zdır", [this] { AYazdirExecute(); }},
        // The grid printout of the active grid, previewed.
        {&AListele, "AListele", "&Gönder", [this] {
             TDataGrid* grid = AktifGridBul();
             if (!grid || !grid->DataSet() || !grid->DataSet()->Active())
                 return;
             QPrinter printer;
             if (const QPageSize paper = ListPrintPageSize(); paper.isValid())
                 printer.setPageSize(paper);
             QPrintPreviewDialog preview(&printer, this);
             // The preview can ask for painting again and again, for example after a change of
             // paper or zoom. The handler holds the grid by reference, so the dialog has to be
             // finished before this function is left, which the modal call provides.
             connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&](QPrinter* p) {
                 PrintGrid(*grid, *p, windowTitle(), PrintHeaderRight, PrintFooterRight);
             });
             // The printout reads the rows; the record page's datasets stay as they are.
             m_scrollHandlerOff = true;
             // Printing moves through the rows and would make the scrolled handler reload child
             // rows at each step. The destructor switches that handler on again on every way out,
             // an exception included.
             struct TReattach {
                 bool& off;
                 ~TReattach() { off = false; }
             } reattach{m_scrollHandlerOff};
             ExecModalDialog(preview);
         }},
        {&AFormTasKaydet, "AFormTasKaydet", "Kolon Tasarımını Kaydet", [this] { ListeAlanlariniKaydet(); }},
        {&AKolonTasSifirla, "AKolonTasSifirla", "Kolon Tasarımını Sil", [this] { KolonTasarimSifirla(); }},
        {&AFormSil, "AFormSil", "Form Tasarımını Sil", [this] { FormTasarimSil(); }},
        {&AYetkiler, "AYetkiler", "Yetkiler", [this] {
             // Both hooks must be set before the password is asked, so that nobody types it for a
             // list that cannot be shown. The list is narrowed to two FORM values, the form's own
             // caption and the name its menu rights are kept under.
             if (!FormHooks().AskSystemPassword || !FormHooks().ShowRightsList || !FormHooks().AskSystemPassword())
                 return;
             const QString cap = OrgCaption();
             Program().RightsFormCaption = cap;
             FormHooks().ShowRightsList(QStringLiteral("(FORM=") + SqlQuote(cap) + QStringLiteral(" OR FORM=") +
                                        SqlQuote(RightsMenuFormName(cap)) + QLatin1Char(')'));
             // The list may have changed rights, so cached answers are dropped. The flags of this
             // open form are not touched here; they are set in Yetkilendirme.
             ClearRightsCache();
         }},
        {&btnFormBoyutlariniKaydet, "btnFormBoyutlariniKaydet", "Form Boyutlarını Kaydet",
         [this] { FormBoyutlariniKaydetClick(); }},
        {&BBBuay, "BBBuay", "Bu Ay", [this] { DatePeriodClick(2); }},
        {&bbOncekGun, "bbOncekGun", "Bu Hafta", [this] { DatePeriodClick(1); }},
        {&AGFilitreTemizle, "AGFilitreTemizle", "Filtreyi Temizle", [this] { cxStdGrid->ClearFilter(); }},
    };

    for (const Def& d : defs) {
        QAction* a = makeAction(this, d.name, QString::fromUtf8(d.caption));
        *d.target = a;
        // The table is local and gone when this method returns, so the connection must hold its
        // own copy of the function, not a reference into the table.
        const auto run = d.run;
        connect(a, &QAction::triggered, this, [run] { RunGuarded(run); });
        addAction(a);
    }
    for (QAction* a : {AEkle, AYenile, AGor, ASil, ACogalt, ASec, AKaydet, AVazgec, ADetay, AFilitre, AYazdir, AListele})
        BMBarSmlStd->addAction(a);
    for (QAction* a : {AFormTasKaydet, AKolonTasSifirla, AFormSil, AYetkiler, btnFormBoyutlariniKaydet, AZorunlu})
        BMBarCaption->addAction(a);
    // This action and the two on the navigation bar below serve as text fields: they have no
    // handler here, and other methods write into them with setText. setPageTitle fills this one.
    mnuFormCaption = BMBarCaption->addAction(QString());
    mnuFormCaption->setObjectName(QStringLiteral("mnuFormCaption"));
    mnuRecInfo = BMBarDBNav->addAction(QString());
    mnuRecInfo->setObjectName(QStringLiteral("mnuRecInfo"));
    mnuFilterInfo = BMBarDBNav->addAction(QString());
    mnuFilterInfo->setObjectName(QStringLiteral("mnuFilterInfo"));
    BMBarDBNav->addAction(AGFilitreTemizle);
    AGFilitreTemizle->setVisible(false);
    mnuDateSetter->addAction(BBBuay);
    mnuDateSetter->addAction(bbOncekGun);
    // Finds the date bar's layout by its type alone, which works as long as PStdT holds a single
    // QHBoxLayout. Another one added to that panel could be returned instead.
    auto* filterButton = PStdT->findChild<QHBoxLayout*>();
    auto* dxbbFilter = new QToolButton(PStdT);
    dxbbFilter->setObjectName(QStringLiteral("dxbbFilter"));
    dxbbFilter->setDefaultAction(AFilitre);
    filterButton->addWidget(dxbbFilter);
    filterButton->addStretch(1);
    AKaydet->setShortcut(QKeySequence(Qt::Key_F2));
    buildNavigationActions();
    buildOutputActions();
    buildFormActions();
}

// Makes an action in the same way as the table in buildActions: owned by the form, run through
// RunGuarded, with a shortcut that works form-wide. It is placed on no toolbar or menu; that is up
// to the caller. The checked state is not handed to the function, which must ask the returned
// action for it.
QAction* TFStdDev::AddFormAction(const char* name, const QString& caption, std::function<void()> run, bool checkable)
{
    QAction* a = makeAction(this, name, caption);
    a->setCheckable(checkable);
    connect(a, &QAction::triggered, this, [run = std::move(run)] { RunGuarded(run); });
    addAction(a);
    return a;
}

TGridColumn ListColumn(const QString& field, const QString& caption, int width, bool visible)
{
    TGridColumn c;
    c.field = field;
    c.caption = caption;
    c.width = width;
    c.visible = visible;
    return c;
}

// Page numbers are fixed: 0 list, 1 record, 2 detail. The result is null for other numbers and
// also for a page that prunePages has deleted, since the page pointers become null with their
// widget.
QWidget* TFStdDev::page(int index) const
{
    switch (index) {
    case 0: return TSG;
    case 1: return TSR;
    case 2: return TSD;
    default: return nullptr;
    }
}

// Compares widgets and not tab positions, because positions shift when prunePages removes a tab:
// without the record page the detail sits at tab 1 but is still page 2 here. The test of w matters
// too, as a null current widget would otherwise equal a deleted page. Whatever is neither record
// nor detail counts as the list.
int TFStdDev::currentPage() const
{
    QWidget* w = PC->currentWidget();
    if (w && w == TSR)
        return 1;
    if (w && w == TSD)
        return 2;
    return 0;
}

// A number without a page falls back to the list, so a caller may ask for page 1 or 2 without
// knowing whether it still exists.
void TFStdDev::setPage(int index)
{
    if (QWidget* w = page(index))
        PC->setCurrentWidget(w);
    else
        PC->setCurrentWidget(TSG);
}

// --- Creation ----------------------------------------------------------------------------

void TFStdDev::FormCreate()
{
    // Prepares the form before it is shown. The grid's dataset is settled first, because
    // ReadFormValues reads its table, filter and columns; the detail link and the tabs come after
    // it, because they use values from the FORMLAR row.
    TRecDDSET = tDBG;
    setPage(0);
    mnuFormCaption->setText(windowTitle());
    WriteSqlLog(QStringLiteral("FormCreate_1 "));
    // A plain instance takes the program's standard form name, which nothing sets:
    // it keeps its own.
    WriteSqlLog(QStringLiteral("FormCreate_2 "));
    WriteSqlLog(QStringLiteral("FormCreate_3 "));
    SetTarihAralik();
    // A derived form may have given the grid a dataset of its own; from here on the code works
    // through tGrid. Such a dataset without a connection borrows the one of tDBG.
    tGrid = cxStdGrid->DataSet() ? cxStdGrid->DataSet() : tDBG;
    if (tGrid != tDBG && !tGrid->Connection)
        tGrid->Connection = tDBG->Connection;
    if (cxStdRGrid && cxStdRGrid->DataSet())
        SettRec(cxStdRGrid->DataSet());
    if (cxStdDGrid && cxStdDGrid->DataSet())
        tDetay = cxStdDGrid->DataSet();
    // Worked out once, from the object name and user of this moment. Loading, saving and resetting
    // the columns all use this stored path, so the object name must be final before FormCreate.
    TnmFile2 = StdFormLayoutFile(objectName());
    TabFilitresi.clear();
    TarihFilitresi.clear();
    WriteSqlLog(QStringLiteral("FormCreate_4 "));
    ReadFormValues();
    WriteSqlLog(QStringLiteral("FormCreate_5 "));
    // Links the detail table named in FORMLAR to the list. DETAYKEY "FATID" with MASTERKEY "ID"
    // gives the filter "FATID=:ID", whose parameter bears the name of the list's column.
    // ReadFormValues has already emptied DETAYTABLO when one of the two names is not a plain
    // identifier.
    if (!DETAYTABLO.isEmpty()) {
        TDBD->Close();
        TDBD->eTableName = DETAYTABLO;
        TDBD->SetMasterSource(tDBG);
        TDBD->eMasterDetayFilter = DETAYKEY + QStringLiteral("=:") + MASTERKEY;
        if (!TDBD->Connection)
            TDBD->Connection = tDBG->Connection;
        cxStdDGrid->SetDataSet(TDBD);
        tDetay = TDBD;
    }
    WriteSqlLog(QStringLiteral("FormCreate_6 "));
    WriteSqlLog(QStringLiteral("FormCreate_7 "));
    buildTabs();
    WriteSqlLog(QStringLiteral("FormCreate_8 "));
    TFormML::FormCreate();
    for (QAction* a : {AEkle, AYenile, AYazdir, ASil, ASec, ACogalt, ADetay, AKaydet, AVazgec})
        ApplyStdFormShortcut(a);
    HookConstantsLookups();
    if (ReadSetting(QStringLiteral("Genel"), QStringLiteral("Ayni Anda Acilan Programlarda Renk Ayrimi Kullaniliyor"),
                    QStringLiteral("0")) == QLatin1String("1"))
        for (QToolBar* bar : {BMBarSmlStd, BMBarCaption}) {
            QPalette palette = bar->palette();
            palette.setColor(QPalette::Window, InstanceBarColor(Program().ListColorIndex));
            bar->setPalette(palette);
            bar->setAutoFillBackground(true);
        }
    // The required marks of the list's fields are checked before every post.
    auto previous = tDBG->BeforePost;
    // The handler set earlier runs first, so it can still fill in values before they are checked.
    // An empty text counts as missing just like NULL, since clearing a field by typing may leave
    // either. The exception names the first offending field and ends the handler before the row
    // can be written.
    tDBG->BeforePost = [this, previous](TDDSet* ds) {
        if (previous)
            previous(ds);
        for (int i = 0; i < ds->FieldCount(); ++i) {
            const TField* f = ds->Field(i);
            if (f->Required() && (f->IsNull() || f->AsString().isEmpty()))
                throw EDataSetError(QStringLiteral("Field '%1' must have a value").arg(f->FieldName()));
        }
    };
    // Fields are made anew on every open: their required marks with them.
    auto afterOpen = tDBG->AfterOpen;
    // Keeps the earlier handler in the chain and adds to it; assigning without calling the saved
    // one would silently drop what a derived form has hooked in.
    tDBG->AfterOpen = [this, afterOpen](TDDSet* ds) {
        if (afterOpen)
            afterOpen(ds);
        markRequiredFields(ds);
        TimingTrace(QStringLiteral("Grid After Open"), ttGrid);
    };
    auto afterCancel = tDBG->AfterCancel;
    tDBG->AfterCancel = [this, afterCancel](TDDSet* ds) {
        if (afterCancel)
            afterCancel(ds);
        CancelBatch_DigerDetayTablolar();
    };
}

// Compares names without regard to case. The mark is written for every field, not just set for the
// listed ones, so a field missing from ZorunluAlan loses a mark it had before.
void TFStdDev::markRequiredFields(TDDSet* ds) const
{
    const QStringList required = MandatoryFieldNames(ZorunluAlan);
    for (int i = 0; i < ds->FieldCount(); ++i)
        ds->Field(i)->SetRequired(required.contains(ds->Field(i)->FieldName(), Qt::CaseInsensitive));
}

// Fills the filter tabs below the list. Without a column to filter on there are none. Captions
// come from the query in TabSql when it is set, otherwise from the lines of Tabs; with neither,
// the bar stays hidden.
void TFStdDev::buildTabs()
{
    if (TabGenisligi > 0)
        TabG->setStyleSheet(QStringLiteral("QTabBar::tab { width: %1px; }").arg(TabGenisligi));
    if (FilitrelemeAlani.isEmpty())
        return;
    QStringList captions;
    if (!TabSql.isEmpty()) {
        try {
            std::unique_ptr<TDDSet> q = OpenSql(TabSql, tDBG->EffectiveConnection());
            // Numbers start at 1 because "&0" belongs to the tab for everything. The first two
            // rows "Ankara" and "Bursa" become "&1 Ankara" and "&2 Bursa", the digit after "&"
            // being the keyboard shortcut of the tab. Thus a row's number is also its tab index.
            int n = 0;
            for (q->First(); !q->Eof(); q->Next())
                captions << QStringLiteral("&%1 %2").arg(++n).arg(q->Field(0)->AsString());
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            ShowMsg(QString::fromUtf8(e.what()));
        }
        if (captions.isEmpty())
            return;
        TabG->setFixedHeight(24);
    } else if (!Tabs.isEmpty()) {
        captions = Tabs.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    } else {
        return;
    }
    // Adding the first tab to an empty bar makes it current and emits currentChanged, which would
    // start TabGChange and filter a list that is not open yet. The blocker holds until the method
    // ends.
    const QSignalBlocker block(TabG);
    while (TabG->count())
        TabG->removeTab(0);
    TabG->addTab(QStringLiteral("&0 HEPSI"));
    for (const QString& c : captions)
        TabG->addTab(c);
    TabG->show();
}

// Loads the form's definition from its FORMLAR row. On the first use of a form there is none: a
// row is written from the form's present state and read again, so that the code below has one
// source in both cases. When the row cannot be read, the members keep their values.
void TFStdDev::ReadFormValues()
{
    const QString name = SqlQuote(StoredKey(objectName()));
    OpenQueryInto(qForm, QStringLiteral("SELECT * FROM FORMLAR WITH(NOLOCK) WHERE FORMADI=") + name,
                  tDBG->EffectiveConnection());
    if (!qForm->Active())
        return;   // the runner has reported the failure
    if (qForm->IsEmpty()) {
        const QString caption = windowTitle();
        if (StdKayitFormCaption.isEmpty())
            StdKayitFormCaption = caption;
        if (StdDetayFormCaption.isEmpty())
            StdDetayFormCaption = caption;
        // The order must match the column list of the INSERT below, 18 of each. Filter, columns
        // and order are cut to 150, 100 and 15 characters, so the stored texts may be incomplete;
        // this method does not read them back. The leading "0" of the last value is harmless: 2 is
        // sent as 02, which SQL reads as 2.
        const QStringList values{
            name,
            QStringLiteral("1"),
            SqlQuote(caption),
            QString::number(isMaximized() ? 2 : 0),
            QString::number(SqlNumber(Program().StdRowCount)),
            SqlQuote(caption),
            SqlQuote(StdKayitFormCaption),
            SqlQuote(StdDetayFormCaption),
            cxStdGrid->Model()->Editable() ? QStringLiteral("1") : QStringLiteral("0"),
            cxStdDGrid && cxStdDGrid->Model()->Editable() ? QStringLiteral("1") : QStringLiteral("0"),
            SqlQuote(tGrid->eTableName),
            SqlQuote(tGrid->eFilter.left(150)),
            SqlQuote(tGrid->eColumns.left(100)),
            SqlQuote(tGrid->eOrder.left(15)),
            QString::number(width()),
            QString::number(height()),
            SqlQuote(PStdT->windowTitle()),
            QStringLiteral("0") + QString::number(SDTP1Tag),
        };
        ExecSqlTimed(QStringLiteral("INSERT INTO FORMLAR (FORMADI, TASARIMAKTIF,CAPTION, WSTATE, MAXKAYIT, LBASLIK, "
                                    "KBASLIK, DBASLIK, LGIRIS, DGIRIS, ETABLENAME, EFILTER, ECOLUMNS, EORDER,WIDTH,"
                                    "HEIGHT,TARIHALANI,TARIHARALIGI )VALUES (") +
                         values.join(QLatin1Char(',')) + QLatin1Char(')'),
                     tDBG->EffectiveConnection());
        if (!OpenQueryInto(qForm, QStringLiteral("SELECT  * FROM FORMLAR WITH(NOLOCK) WHERE FORMADI=") + name,
                           tDBG->EffectiveConnection()))
            return;
    }
    // These three helpers accept a FORMLAR table that lacks a column: it reads as empty text, as 0
    // or as null, where a direct field access would have no field to read.
    auto text = [this](const char* f) {
        const TField* fld = qForm->FindField(QString::fromLatin1(f));
        return fld ? fld->AsString() : QString();
    };
    auto number = [this](const char* f) {
        const TField* fld = qForm->FindField(QString::fromLatin1(f));
        return fld && !fld->IsNull() ? fld->AsInteger() : 0;
    };
    auto isNull = [this](const char* f) {
        const TField* fld = qForm->FindField(QString::fromLatin1(f));
        return !fld || fld->IsNull();
    };
    KayitSayfasiAktif = number("KAYITSAYFASIAKTIF") == 1;
    DETAYTABLO = text("DETAYTABLO").trimmed();
    DETAYKEY = text("DETAYKEY").trimmed();
    MASTERKEY = text("MASTERKEY").trimmed();
    // The link columns become a parameter and a column name of the detail's filter.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // Both names end up in SQL text, so only ASCII letters, digits and "_" pass, with no digit in
    // front. "FATURA_ID" is accepted; "A.ID", "2ID" and an empty name are not. On failure the user
    // is told and the form goes on without the detail link.
    if (!DETAYTABLO.isEmpty() && (!ident.match(DETAYKEY).hasMatch() || !ident.match(MASTERKEY).hasMatch())) {
        ShowMsg(QStringLiteral("Detay bağlantı alanları geçersiz: %1 / %2").arg(DETAYKEY, MASTERKEY));
        DETAYTABLO.clear();
    }
    // NULL counts as switched on; a stored value other than 1 switches it off.
    TasarimAktif = isNull("TASARIMAKTIF") || number("TASARIMAKTIF") == 1;

    if (number("WSTATE") == 2) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        setWindowState(windowState() & ~Qt::WindowMaximized);
        // Width and height are judged separately, and values up to 100 are ignored: a row with
        // WIDTH 900 and HEIGHT 0 changes the width and leaves the height alone.
        if (number("WIDTH") > 100)
            resize(number("WIDTH"), height());
        if (number("HEIGHT") > 100)
            resize(width(), number("HEIGHT"));
        // Below the main window's toolbar, where its picture is.
        QWidget* main = FindAppForm(QStringLiteral("FMain"));
        if (!main)
            main = FindAppForm(QStringLiteral("FMainS"));
        // The form moves only when all of this holds: the program's path does not contain "KVZ",
        // the setting is on (its default), and a main window with a "MainImage" child exists.
        if (!QCoreApplication::applicationFilePath().contains(QLatin1String("KVZ")) &&
            ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Ana Ekranda Formlar ToolBar Altinda Kalsın"),
                        QStringLiteral("1")) == QLatin1String("1") &&
            main && main->findChild<QObject*>(QStringLiteral("MainImage")))
            move(50, 150);
    }

    // The stored titles are compared before translation. A record or detail title equal to the
    // list's reuses CTSG, so identical texts are translated once.
    CTSG = TranslateText(text("LBASLIK"));
    CTSR = text("KBASLIK") != text("LBASLIK") ? TranslateText(text("KBASLIK")) : CTSG;
    CTSD = text("DBASLIK") != text("LBASLIK") ? TranslateText(text("DBASLIK")) : CTSG;

    // An empty string keeps "nothing stored" apart from a stored 0.
    FormMaxKayitSayisi = isNull("MAXKAYIT") ? QString() : QString::number(number("MAXKAYIT"));
    cxStdGrid->Model()->SetEditable(number("LGIRIS") == 1);
    if (cxStdDGrid)
        cxStdDGrid->Model()->SetEditable(number("DGIRIS") == 1);

    TarihFilitrelemeAlani = text("TARIHALANI").trimmed();
    TarihFiltresiAktif = !TarihFilitrelemeAlani.isEmpty();
    SDTP1Tag = number("TARIHARALIGI");
    SetTarihAralik();
    PStdT->setVisible(TarihFiltresiAktif);

    FilitrelemeAlani = text("TABALAN").trimmed();
    TabGenisligi = number("TABGENISLIK");
    TabSql = text("TABSQL");
    Tabs = text("TABS");
    ZorunluAlan = text("ZORUNLUALAN");
    // The AfterOpen handler that sets the marks is installed by FormCreate only after this method,
    // so a list already open would otherwise stay without them.
    if (tGrid->Active())
        markRequiredFields(tGrid);

    // Each pair names a component and its new label. The form's own name is compared without
    // regard to case and means the form itself, which findChild would not return. Children must
    // match exactly, and a name that fits nothing is passed over.
    for (const auto& [component, label] : LabelOverrides(text("ETIKETLER"))) {
        QObject* target = component.compare(objectName(), Qt::CaseInsensitive) == 0
                              ? static_cast<QObject*>(this)
                              : findChild<QObject*>(component, Qt::FindChildrenRecursively);
        if (target)
            SetControlCaption(target, label);
    }
}

// --- Showing -------------------------------------------------------------------------------

void TFStdDev::FormShow()
{
    // Brings the prepared form on screen. The list opens before AlanlariOku, because columns are
    // made from its fields; pages are removed before Yetkilendirme, because without a record page
    // the rights decide about typing straight into the list. The numbered log lines show how far a
    // slow or failing start got.
    BeginWaitCursor();
    struct TEnd {
        ~TEnd() { EndWaitCursor(); }
    } endCursor;
    if (IsTurkishSystemLanguage()) {
        PrintFooterRight = QStringLiteral("[Sayfa #] / [Toplam Sayfalar]");
        PrintHeaderRight = QStringLiteral("[Tarih Yazdırma]\n[Saat Yazdırma]");
    } else {
        PrintFooterRight = QStringLiteral("[Page #] / [Total Pages]");
        PrintHeaderRight = QStringLiteral("[Date Printed]\n[Saat Yazdırma]");
    }
    // The size stored by "Form Boyutlarını Kaydet", within the screen's work area.
    ExecSqlTimed(QStringLiteral("SELECT WIDTH ,HEIGHT, WSTATE FROM FORMLAR WITH(NOLOCK) WHERE FORMADI=") +
                     SqlQuote(StoredKey(objectName())),
                 tDBG->EffectiveConnection());
    // The statement above leaves its result in the shared query FSDM->q, so no other statement may
    // run between the two. Without a row the present size stays.
    if (FSDM && FSDM->q && FSDM->q->Active() && !FSDM->q->IsEmpty()) {
        TDDSet* q = FSDM->q;
        const int w = q->FieldByName(QStringLiteral("WIDTH"))->AsInteger();
        const int h = q->FieldByName(QStringLiteral("HEIGHT"))->AsInteger();
        if (q->FieldByName(QStringLiteral("WSTATE"))->AsInteger() == 2) {
            setWindowState(windowState() | Qt::WindowMaximized);
        } else if (w != 0 && h != 0) {
            // A stored size of 2400 x 900 on a work area of 1920 x 1040 becomes 1920 x 900. The
            // sizes are used only when neither is zero.
            const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, w, h);
            resize(qMin(w, area.width()), qMin(h, area.height()));
        }
    }
    RaporDizin = RprTsrFolder() + SafePathComponent(objectName()) + QLatin1Char('/');
    if (!BESubeler->isHidden() && Program().ModuleCode != 128)
        BESubeler->setText(Session().UserSubeKodu);
    // The user sees no page tabs; pages are changed in code, through setPage and the actions that
    // call it.
    PC->tabBar()->hide();

    WriteSqlLog(QStringLiteral("FormShow_1  "));
    OpenList();
    WriteSqlLog(QStringLiteral("FormShow_2  "));
    AlanlariOku();
    WriteSqlLog(QStringLiteral("FormShow_3  "));
    // Focus and the first row are a convenience: an error here must not keep the form from being
    // shown, so everything is caught.
    try {
        setPage(AP);
        if (AP == 0) {
            cxStdGrid->View()->setFocus();
            if (cxStdGrid->Model()->rowCount() > 0)
                cxStdGrid->View()->setCurrentIndex(cxStdGrid->Model()->index(0, 0));
        } else if (AP == 1 && TSR) {
            if (QWidget* next = TSR->nextInFocusChain())
                next->setFocus();
        }
    } catch (...) {
    }
    WriteSqlLog(QStringLiteral("FormShow_4  "));
    Secildi = false;
    WriteSqlLog(QStringLiteral("FormShow_5  "));
    prunePages();
    WriteSqlLog(QStringLiteral("FormShow_6  "));
    // Repeated because prunePages may have deleted the page chosen above; setPage then turns to
    // the list.
    setPage(AP);
    setPageTitle();
    // setPage merely changes the visible page. ADetayExecute goes through PCChange as well, which
    // opens the detail rows.
    if (AP == 2)
        ADetayExecute();
    // The form starts on the record page, ready for changes. This must precede Yetkilendirme,
    // whose applyEditRights takes the right to modify away while m_viewOnly is set.
    if (AP == 1) {
        AutoEdit = true;
        m_viewOnly = false;
    }
    WriteSqlLog(QStringLiteral("FormShow_7  "));
    Yetkilendirme(FSDM ? FSDM->UserG : QString(), OrgCaption(), SMenu);
    WriteSqlLog(QStringLiteral("FormShow_8  "));
    TFormML::FormShow();
    WriteSqlLog(QStringLiteral("FormShow_9  "));
    AddToUsersCfg(OrgCaption());
    WriteSqlLog(QStringLiteral("FormShow_10  "));
    UpdateActions();
}

// Opens the list unless it is open already or has neither a command nor a table name. Failures go
// two ways: a lost connection is closed and the open tried once more, other errors lead to the
// offer to bring the table's structure up to date.
void TFStdDev::OpenList()
{
    if (!tGrid || tGrid->Active() || (tGrid->CommandText.isEmpty() && tGrid->eTableName.isEmpty()))
        return;
    try {
        tGrid->SetFiltered(false);
        tGrid->SetFilterText(QString());
        if (!tGrid->eNotClrCT)
            tGrid->CommandText.clear();
        try {
            Filitrele();
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            const QString msg = QString::fromUtf8(e.what());
            // The kind of error is told by its text alone: "Bağlantı " with its blank or
            // "Connection" means the connection. Rewording those messages would send a lost
            // connection down the path for damaged tables.
            if (!msg.contains(QStringLiteral("Bağlantı ")) && !msg.contains(QStringLiteral("Connection")))
                AbortWithMessage(msg);
            tGrid->EffectiveConnection()->Close();
            tGrid->Open();
        }
    } catch (const EAbort&) {
        // An abort that left the dataset open needs no repair. Otherwise it is treated like a
        // failed open, with a general message, because the abort's own text is not used.
        if (tGrid->Active())
            return;
        offerMissingColumns(QStringLiteral("Tablo açılamadı"));
    } catch (const std::exception& e) {
        offerMissingColumns(QString::fromUtf8(e.what()));
    }
}

// The structure is changed only after the user agrees, with the cause and the dataset's name in
// the question.
void TFStdDev::offerMissingColumns(const QString& message)
{
    const QString question = TranslateText(QStringLiteral("Table Açılamadı, Yapısı Kontrol Edilip Versiyon Düzeltilsin mi?")) +
                             QLatin1Char('\n') + TranslateText(QStringLiteral("Hata Mesajı")) + QStringLiteral(" : ") +
                             message + QLatin1Char(' ') + tGrid->objectName();
    if (AskYesNoCancel(question))
        tGrid->AlterTable();
}

// Deletes pages that have nothing to show. removeTab only detaches a page, so it is deleted
// explicitly; the guarded pointers to the page and the grid on it become null, which is why other
// methods test them. Code running after FormShow cannot count on TSR or TSD.
void TFStdDev::prunePages()
{
    if (TSD && DETAYTABLO.isEmpty() && !(cxStdDGrid && cxStdDGrid->DataSet())) {
        PC->removeTab(PC->indexOf(TSD));
        delete TSD.data();
    }
    // Judges by the number of widgets whether a form has put anything on the record page. The
    // constructor gives Panel3 two direct children and TSR one; up to four and two still count as
    // unused. A visible LC or KayitSayfasiAktif keeps the page in any case.
    if (TSR && !KayitSayfasiAktif && Panel3 &&
        Panel3->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size() <= 4 &&
        TSR->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size() <= 2 && LC && LC->isHidden()) {
        PC->removeTab(PC->indexOf(TSR));
        delete TSR.data();
    }
    // Visibility carries meaning: AktifGridBul, AktifTblViewBul and UpdateActions take a hidden
    // record grid as "not in use", so it is shown only with a dataset.
    if (TSR && cxStdRGrid)
        cxStdRGrid->setVisible(cxStdRGrid->DataSet() != nullptr);
}

// An empty title leaves the previous caption in place.
void TFStdDev::setPageTitle()
{
    QString title;
    switch (currentPage()) {
    case 0: title = CTSG; break;
    default: title = CTSD_Olustur(); break;
    }
    if (!title.isEmpty())
        mnuFormCaption->setText(title);
}

// CTSD can hold a column name instead of a title. With "UNVAN" in it and a list field of that
// name, the title shows the current record's value; if the field is missing or empty, CTSR is
// used.
QString TFStdDev::CTSD_Olustur() const
{
    if (tGrid && tGrid->Active() && !CTSD.isEmpty())
        if (const TField* f = tGrid->FindField(CTSD); f && !f->AsString().isEmpty())
            return f->AsString();
    return CTSR;
}

// Puts a step in front of the child dataset's BeforeInsert and keeps the former handler in a
// member. It must run once per dataset: a second call would save this very step as the former
// handler, and it would then call itself without end.
void TFStdDev::SettRec(TDDSet* dataSet)
{
    FtRec = dataSet;
    if (!dataSet)
        return;
    tRecOrgBeforeInsert = dataSet->BeforeInsert;
    dataSet->BeforeInsert = [this](TDDSet* ds) {
        // A child row needs its header row in the database first.
        if (!tGrid || tGrid->State() != TDataSetState::dsInsert)
            return;
        try {
            PostGrid();
            if (tRecOrgBeforeInsert)
                tRecOrgBeforeInsert(ds);
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            ShowMsg(QString::fromUtf8(e.what()));
        }
    };
}

// On the record page the result is null while its grid is hidden, and on the detail page when that
// grid is gone, so callers must test it.
TDataGrid* TFStdDev::AktifGridBul() const
{
    switch (currentPage()) {
    case 1: return cxStdRGrid && !cxStdRGrid->isHidden() ? cxStdRGrid.data() : nullptr;
    case 2: return cxStdDGrid;
    default: return cxStdGrid;
    }
}

// Returns the view names that also serve as keys in the layout file. Unlike AktifGridBul, a record
// page without a visible grid answers with the list's "DBG", so AktifTableBul then returns the
// list's dataset, whose record that page shows.
QString TFStdDev::AktifTblViewBul() const
{
    switch (currentPage()) {
    case 1: return cxStdRGrid && !cxStdRGrid->isHidden() ? QStringLiteral("RDBD") : QStringLiteral("DBG");
    case 2: return QStringLiteral("DBD");
    default: return QStringLiteral("DBG");
    }
}

TDDSet* TFStdDev::AktifTableBul() const
{
    const QString view = AktifTblViewBul();
    if (view == QLatin1String("RDBD"))
        return cxStdRGrid ? cxStdRGrid->DataSet() : nullptr;
    if (view == QLatin1String("DBD"))
        return cxStdDGrid ? cxStdDGrid->DataSet() : nullptr;
    return cxStdGrid->DataSet();
}

// --- Rights --------------------------------------------------------------------------------

void TFStdDev::Yetkilendirme(const QString& group, const QString& caption, QMenu* menu)
{
    // Everything is granted first, so with RightsOn off the form is unrestricted. With it on, each
    // flag is the answer for one right number, "2" to "9", of this group and caption.
    YetkiEkle = YetkiYenile = YetkiSil = YetkiSec = YetkiCogalt = YetkiYazdir = YetkiListele = YetkiDetay = true;
    if (Program().RightsOn) {
        YetkiEkle = HasFormRight(group, caption, QStringLiteral("2"));
        YetkiYenile = HasFormRight(group, caption, QStringLiteral("3"));
        YetkiSil = HasFormRight(group, caption, QStringLiteral("4"));
        YetkiSec = HasFormRight(group, caption, QStringLiteral("5"));
        YetkiCogalt = HasFormRight(group, caption, QStringLiteral("6"));
        YetkiYazdir = HasFormRight(group, caption, QStringLiteral("7"));
        YetkiListele = HasFormRight(group, caption, QStringLiteral("8"));
        YetkiDetay = HasFormRight(group, caption, QStringLiteral("9"));
        if (menu) {
            // Menu items are numbered by position starting at 1, and the ninth and later ones
            // share right "9": the first asks for "1", the twelfth for min(12, 9) = 9. Inserting
            // an item therefore shifts the rights of those behind it.
            const QList<QAction*> items = menu->actions();
            for (int i = 0; i < items.size(); ++i)
                items[i]->setEnabled(HasFormRight(group, RightsMenuFormName(caption),
                                                  QString::number(qMin(i + 1, 9))));
        }
        // The lines below read whether AYenile is enabled, which still reflects the rights of
        // before until the actions are recomputed.
        UpdateActions();
        if (!TSR) {
            // Without a record page the list itself is where records are changed.
            // A right to add alone opens only the added row to typing.
            cxStdGrid->Model()->SetEditable(AYenile->isEnabled());
            cxStdGrid->Model()->SetNewRowEditable(YetkiEkle);
            AutoEdit = AYenile->isEnabled();
        }
    }
    applyEditRights();
    UpdateActions();
}

namespace {

// Two dynamic properties kept on the dataset itself: what the definition allowed, and what was
// left after the rights. Without the first, applying rights twice would narrow an already narrowed
// set, and a right granted later could not bring an operation back.
const char* const kDesignedKinds = "stdDevDesignedUpdateKinds";
const char* const kAppliedKinds = "stdDevAppliedUpdateKinds";

// What the form's definition lets the dataset do, before any right narrows it. A value
// set on the dataset since the rights were applied is the definition's new word.
TUpdateKinds designedKinds(const TDDSet* ds)
{
    const QVariant designed = ds->property(kDesignedKinds);
    const QVariant applied = ds->property(kAppliedKinds);
    // If the dataset's present value differs from the one last applied, somebody has assigned a
    // new one since, and that counts as the definition. Example: insert, modify and delete were
    // designed, delete was taken away; as long as the value is still insert and modify, the answer
    // remains all three.
    if (!designed.isValid() || !applied.isValid() || applied.toInt() != int(ds->eAllowedUpdateKinds))
        return ds->eAllowedUpdateKinds;
    return TUpdateKinds(designed.toInt());
}

} // namespace

void TFStdDev::applyEditRights()
{
    // The three pointers are often the same dataset. Repeating the work does no harm: the second
    // pass finds the applied value unchanged, starts from the designed kinds again and reaches the
    // same result.
    for (TDDSet* ds : {tDBG, tGrid, cxStdGrid->DataSet()}) {
        if (!ds)
            continue;
        const TUpdateKinds designed = designedKinds(ds);
        ds->setProperty(kDesignedKinds, int(designed));
        TUpdateKinds kinds = designed;
        if (!YetkiEkle)
            kinds &= ~TUpdateKinds(ukInsert);
        // View-only mode withdraws changes to existing rows and nothing else; adding and deleting
        // still depend on their own rights.
        if (!YetkiYenile || m_viewOnly)
            kinds &= ~TUpdateKinds(ukModify);
        if (!YetkiSil)
            kinds &= ~TUpdateKinds(ukDelete);
        ds->eAllowedUpdateKinds = kinds;
        ds->setProperty(kAppliedKinds, int(kinds));
    }
}

// For signal handlers: asks for one refresh at the next return to the event loop. Code that needs
// the enabled states immediately, as Yetkilendirme does, calls UpdateActions directly.
void TFStdDev::ScheduleUpdateActions()
{
    m_actionTimer.start();
}

// Derives the enabled state of the actions from dataset state, rights, definition and page. It
// changes no data, so it can be run at any time after buildActions. A missing or closed dataset
// counts as having no record.
void TFStdDev::UpdateActions()
{
    TDDSet* g = tGrid;
    const bool open = g && g->Active();
    const bool hasRec = open && !g->IsEmpty();
    const bool editing = open && (g->State() == TDataSetState::dsEdit || g->State() == TDataSetState::dsInsert);
    const bool browse = !editing;
    const bool readOnly = g && g->eTransaction() && g->eTransaction()->ReadOnly();
    // The rights are asked on their own below: here what the definition allows.
    auto allows = [&](TUpdateKind k) { return g && !readOnly && designedKinds(g).testFlag(k); };
    const int pg = currentPage();
    const bool onRecordGrid = pg == 1 && cxStdRGrid && !cxStdRGrid->isHidden();
    const bool batch = g && g->LockType() == TLockType::ltBatchOptimistic;

    AEkle->setEnabled(YetkiEkle && allows(ukInsert) && (pg == 0 || onRecordGrid));
    AYenile->setEnabled(YetkiYenile && hasRec && allows(ukModify) && browse);
    // On the list, delete and copy need their right, a record, the definition's permission and no
    // edit in progress. While the record page's grid is visible, the definition's permission to
    // modify is enough for both, also during an edit.
    ASil->setEnabled((YetkiSil && hasRec && allows(ukDelete) && browse) || (allows(ukModify) && onRecordGrid));
    ACogalt->setEnabled((YetkiCogalt && hasRec && allows(ukInsert) && browse) || (allows(ukModify) && onRecordGrid));
    ASec->setEnabled(YetkiSec && hasRec && browse);
    // A new row is saved under the right to add; a changed one under the right to change.
    const bool mayPost = g && (g->State() == TDataSetState::dsInsert ? YetkiEkle : YetkiYenile);
    // With batch locking a posted row can still wait to be sent to the database. Saving therefore
    // stays available on the record page even when no edit is in progress.
    AKaydet->setEnabled(mayPost && (editing || (batch && pg == 1)));
    ADetay->setEnabled(YetkiDetay && TSD && pg != 2);
    AYazdir->setEnabled(YetkiYazdir);
    AListele->setEnabled(YetkiListele);
    // The record moves: back while not at the first row, on while not at the last.
    const int row = hasRec ? g->ViewCurrentRow() : -1;
    const bool atStart = !hasRec || row <= 0;
    // While rows are still arriving, the last one loaded is not the end: on row 49 of 50 loaded
    // rows, counted from 0, "next" stays enabled until fetching has finished.
    const bool atEnd = !hasRec || (row >= g->ViewRowCount() - 1 && !g->FetchingRows());
    // The four moves are created together, so the first pointer stands for all of them.
    if (AIlkKayit) {
        AIlkKayit->setEnabled(!atStart);
        AOnceki->setEnabled(!atStart);
        ASonraki->setEnabled(!atEnd);
        ASonKayit->setEnabled(!atEnd);
    }
}

// --- Column layouts ------------------------------------------------------------------------

void TFStdDev::layoutFolderReady() const
{
    // The folder, above all the one named after the user, may not exist before the first save;
    // mkpath creates the missing levels.
    QDir().mkpath(QFileInfo(TnmFile2).absolutePath());
}

// Gives each grid its columns in two steps: from the dataset's fields when it has none, then the
// saved layout on top. Columns a form has defined itself are thus kept. Layouts are stored under
// the view names DBG, RDBD and DBD, so renaming a view loses its saved layout.
void TFStdDev::AlanlariOku()
{
    const bool haveFile = QFile::exists(TnmFile2);
    for (TDataGrid* grid : {cxStdGrid, cxStdRGrid.data(), cxStdDGrid.data()}) {
        if (!grid || !grid->DataSet())
            continue;
        TDDSet* ds = grid->DataSet();
        if (grid->Model()->columnCount() == 0) {
            try {
                grid->Model()->CreateColumnsFromFields();
            } catch (const EAbort&) {
                throw;
            } catch (const std::exception&) {
                continue;   // a dataset that cannot open keeps no columns
            }
        }
        if (haveFile) {
            try {
                TIniFile ini(TnmFile2);
                RestoreGridLayout(ini, grid->View()->objectName(), *grid);
            } catch (const std::exception&) {
                // A layout that cannot be read leaves the columns as the fields made them.
            }
        }
        grid->ApplyColumns();
        (void)ds;
    }
}

// Saves the layouts of the grids that have a dataset, after the system password if the setting
// asks for it. The list's visible columns also go to a second file, the same name with ".ini"
// behind it, such as "FStdDev2.tnm.ini".
void TFStdDev::ListeAlanlariniKaydet()
{
    if (ReadSetting(QStringLiteral("Genel"), QStringLiteral("Form Tasarımını Kaydet Şifreli"), QStringLiteral("0")) ==
            QLatin1String("1") &&
        !AskSystemPassword())
        return;
    layoutFolderReady();
    TIniFile ini(TnmFile2);
    for (TDataGrid* grid : {cxStdGrid, cxStdDGrid.data(), cxStdRGrid.data()})
        if (grid && grid->DataSet())
            SaveGridLayout(ini, grid->View()->objectName(), *grid);
    WriteVisibleColumnList(TnmFile2 + QStringLiteral(".ini"), *cxStdGrid);
}

// The file has to go first, or AlanlariOku would restore the old layout from it. Emptying the
// columns makes that method create them anew from the fields.
void TFStdDev::KolonTasarimSifirla()
{
    QFile::remove(TnmFile2);
    for (TDataGrid* grid : {cxStdGrid, cxStdRGrid.data(), cxStdDGrid.data()})
        if (grid && grid->DataSet())
            grid->Model()->SetColumns({});
    AlanlariOku();
}

void TFStdDev::FormTasarimSil()
{
    if (!ConfirmMsg(QStringLiteral("Kullanıcı Form Dizaynı Silinecektir; Emin misiniz ?")))
        return;
    try {
        const QString name = SqlQuote(StoredKey(objectName()));
        // The detail rows go before the form's own row. ReadFormValues writes a fresh FORMLAR row
        // the next time the form is created, which is why the user is asked to close and reopen
        // it.
        ExecSqlTimed(QStringLiteral("DELETE FROM FORMDETAY WHERE FORMADI=") + name, tDBG->EffectiveConnection());
        ExecSqlTimed(QStringLiteral("DELETE FROM FORMLAR WHERE FORMADI=") + name, tDBG->EffectiveConnection());
        if (ConfirmMsg(QStringLiteral("Kolon Tasarımları da Silinsin mi ?")))
            QFile::remove(TnmFile2);
    } catch (const EAbort&) {
    } catch (const std::exception&) {
    }
    ShowMsg(QStringLiteral("Lütfen Formu Kapatıp Tekrar Açınız"));
}

// Updates the row that ReadFormValues made sure of in FormCreate. WSTATE is 2 for maximized and 0
// otherwise, the values tested when the form is created and shown.
void TFStdDev::FormBoyutlariniKaydetClick()
{
    if (!ConfirmMsg(QStringLiteral("Form Boyutları Değiştirilecektir; Emin misiniz ?")))
        return;
    ExecSqlTimed(QStringLiteral("UPDATE FORMLAR SET WSTATE=") + QString::number(isMaximized() ? 2 : 0) +
                     QStringLiteral(", WIDTH = ") + QString::number(width()) + QStringLiteral(",HEIGHT = ") +
                     QString::number(height()) + QStringLiteral(" WHERE FORMADI=") + SqlQuote(StoredKey(objectName())),
                 tDBG->EffectiveConnection());
}

// --- Pages and lifecycle --------------------------------------------------------------------

void TFStdDev::RecordShow()
{
    // PCChange is called explicitly because the page widget's own signal only refreshes the
    // actions; the child rows would otherwise stay closed. Without a record page the cursor goes
    // to the list, where the record is then changed in place.
    if (TSR) {
        setPage(1);
        PCChange();
    } else {
        showFirstListColumn();
    }
}

// Walks the columns in the order seen on screen, which differs from the model's after columns were
// dragged: if model column 3 stands in front, position 0 yields 3. Hidden columns are passed over,
// and a missing current row (-1) becomes row 0.
void TFStdDev::showFirstListColumn()
{
    QHeaderView* h = cxStdGrid->View()->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical)) {
            const int row = tGrid ? qMax(0, tGrid->ViewCurrentRow()) : 0;
            cxStdGrid->View()->setCurrentIndex(cxStdGrid->Model()->index(row, logical));
            break;
        }
    }
    cxStdGrid->View()->setFocus();
}

void TFStdDev::ADetayExecute()
{
    if (TSD) {
        setPage(2);
        PCChange();
    }
}

// Must follow a page change made in code. It adapts the toolbar and date bar and keeps the child
// datasets open only on their own page: the detail on page 2, FtRec on page 1.
void TFStdDev::PCChange()
{
    const int pg = currentPage();
    // The list's view switches belong to the list page; the record moves stay.
    for (QAction* a : {AGruplama, AAltBilgi, AGrupAltBilgi, AGFilitre})
        a->setVisible(pg == 0);
    PStdT->setVisible((pg == 0 && TarihFiltresiAktif) || pg == 2);
    BeginWaitCursor();
    struct TEnd {
        ~TEnd() { EndWaitCursor(); }
    } endCursor;
    // An open or close that fails is taken as a sign of an outdated table, and AlterTable is
    // tried. An abort passes through, so that the user's cancellation does not lead to a change of
    // structure.
    auto openOrFix = [](TDDSet* ds, bool open) {
        try {
            if (open && !ds->Active())
                ds->Open();
            else if (!open && ds->Active())
                ds->Close();
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception&) {
            ds->AlterTable();
        }
    };
    // openOrFix leaves an open dataset alone. Closing here makes the detail be read again for the
    // list's current record whenever its page is entered.
    if (pg == 2 && !DETAYTABLO.isEmpty() && TDBD->Active())
        TDBD->Close();
    if (cxStdDGrid && tDetay) {
        openOrFix(tDetay, pg == 2);
        if (pg == 2 && tDetay->Active())
            tDetay->Last();
    }
    if (FtRec)
        openOrFix(FtRec, pg == 1);
    setPageTitle();
    ScheduleUpdateActions();
}

void TFStdDev::FormClose(TCloseAction& Action)
{
    // An edit still open is offered for saving. If it is declined, or if saving fails, the form
    // closes all the same, as the message says. The exception for TFFolyoIslG2 compares the exact
    // class name, so a class derived from it would be asked again.
    TFormML::FormClose(Action);
    if (tGrid && tGrid->Active() && tGrid->State() != TDataSetState::dsBrowse &&
        QString::fromLatin1(metaObject()->className()) != QLatin1String("TFFolyoIslG2")) {
        if (ConfirmMsg(QStringLiteral("Yaptığınız değişiklik kaydedilecektir emin misiniz?"))) {
            try {
                tGrid->Post();
            } catch (const EAbort&) {
            } catch (const std::exception& e) {
                ShowMsg(QString::fromUtf8(e.what()) + QStringLiteral(" : Form Kapanacaktır ! Kayıt Yapılamadı."));
            }
        }
    }
    try {
        if (tGrid)
            tGrid->Close();
        SetStatusText(QString());
        // The detail may still hold a half-typed row, which is dropped before closing. TSD is
        // tested because the page may have been removed.
        if (TSD && tDetay) {
            tDetay->Cancel();
            tDetay->Close();
        }
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()) + QStringLiteral(" : Table Kapatılamıyor"));
    }
    SecModu = false;
}

// Asks only on the record page with an edit in progress; leaving an edit on another page is
// handled by FormClose. False keeps the window open.
bool TFStdDev::FormCloseQuery()
{
    if (m_closing || currentPage() != 1 || !tGrid || tGrid->State() == TDataSetState::dsBrowse ||
        tGrid->State() == TDataSetState::dsInactive)
        return true;
    if (!ConfirmMsg(QStringLiteral("Kaydetmeden kapatıyorsunuz. Emin misiniz?")))
        return false;
    // Cancelling may itself close the form and so lead back here. The flag makes that inner call
    // return true at once, without a second question.
    m_closing = true;
    RunGuarded([&] {
        // A child row being added is cancelled by itself; in every other case the whole record
        // goes through the normal cancel action.
        if (FtRec && FtRec->Active() && FtRec->State() == TDataSetState::dsInsert)
            FtRec->Cancel();
        else
            BtnVazgecClick();
    });
    m_closing = false;
    return true;
}

void TFStdDev::closeEvent(QCloseEvent* e)
{
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    TFormML::closeEvent(e);
}

void TFStdDev::resizeEvent(QResizeEvent* e)
{
    TFormML::resizeEvent(e);
    QWidget* main = FindAppForm(QStringLiteral("FMain"));
    if (!main)
        main = FindAppForm(QStringLiteral("FMainS"));
    // Also leaves while m_closing is set, which here doubles as the mark of a resize made by this
    // method or by the cancel step in FormCloseQuery.
    if (!main || isMaximized() || m_closing)
        return;
    if (ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Standart Ekran Boyutu %70 den kucukse buyut"),
                    QStringLiteral("1")) != QLatin1String("1"))
        return;
    m_closing = true;   // no resize from inside this one
    // Raises the form to 70 % of the main window, then limits the height. For a main window of
    // 1000 x 800 the least size is 700 x 560 and the greatest height 690; the width has no upper
    // limit. The limit is applied last and wins in a low window: at height 300 the minimum is 210,
    // the limit 190, the result 190.
    int h = height(), w = width();
    if (h < int(main->height() * 0.7))
        h = int(main->height() * 0.7);
    if (w < int(main->width() * 0.7))
        w = int(main->width() * 0.7);
    if (h > main->height() - 110)
        h = main->height() - 110;
    move(10, 100);
    if (h != height() || w != width())
        resize(w, h);
    m_closing = false;
}

// Turns focus changes into grid events: entering the record grid calls RecordGridEnter, leaving
// the detail grid calls DBDExit. The events are passed on to the base class and not swallowed, so
// the grids still handle focus themselves. Both grids may have been deleted with their page, hence
// the tests.
bool TFStdDev::eventFilter(QObject* watched, QEvent* e)
{
    if (cxStdRGrid && watched == cxStdRGrid->View() && e->type() == QEvent::FocusIn)
        RunGuarded([&] { RecordGridEnter(); });
    else if (cxStdDGrid && watched == cxStdDGrid->View() && e->type() == QEvent::FocusOut)
        RunGuarded([&] { DBDExit(); });
    return TFormML::eventFilter(watched, e);
}

// Browsing leaves the text empty, which clears the word of the previous state.
void TFStdDev::dsDBGStateChange()
{
    QString text;
    switch (tDBG->State()) {
    case TDataSetState::dsInactive: text = QStringLiteral("Aktif Değil"); break;
    case TDataSetState::dsBrowse: break;
    case TDataSetState::dsEdit: text = QStringLiteral("Düzelt"); break;
    case TDataSetState::dsInsert: text = QStringLiteral("Yeni Kayıt"); break;
    case TDataSetState::dsCalcFields: text = QStringLiteral("dsCalcFields"); break;
    }
    SBar->setText(text);
}
