#include "ReportingToolMain.h"
#include "ReportingToolParts.h"

#include "FSDM.h"
#include "Filitre.h"
#include "FrmFilter.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "PromptDialogs.h"
#include "ReportSqlHelper.h"
#include "ReportUserRights.h"
#include "SchemaTables.h"
#include "SchemaUpkeep.h"
#include "Settings.h"
#include "ZenkoraDB.h"
#include "ZnqReportTree.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QPointer<TFReportingToolMain> g_browsing;

const char* const kOutputNames[] = {"Liste", "Liste Önizleme", "Özel", "Dinamik (Laser)", "Dinamik (Nokta Vuruşlu)",
                                    "Excel"};

bool isCentralStore(const QString& name)
{
    return name.compare(QLatin1String(kCentralReportDb), Qt::CaseInsensitive) == 0;
}

// A column name read from the catalogue, as it goes between brackets.
QString bracketed(const QString& column)
{
    if (column.isEmpty() || column.contains(u']'))
        throw EReportError(QStringLiteral("Geçersiz kolon adı: %1").arg(column));
    return u'[' + column + u']';
}

// A design stream's column value as read: NULL stays NULL and an empty text stays an
// empty text (a null string would be written as NULL).
QVariant keptValue(const QVariant& v)
{
    if (v.isNull() || v.metaType().id() != QMetaType::QString)
        return v;
    const QString s = v.toString();
    return s.isEmpty() ? QVariant(QString(QLatin1String(""))) : QVariant(s);
}

} // namespace

TReportingToolHooks& ReportingToolHooks()
{
    static TReportingToolHooks hooks;
    return hooks;
}

bool ReportTreeDesignAllowed(int userLevel)
{
    const QString limit = ReadSetting(QStringLiteral("Sistem"),
                                      QStringLiteral("Yetki Seviyesinin Altında Kurulusu Gosterme"), QStringLiteral("4"));
    bool ok = false;
    int n = limit.trimmed().toInt(&ok);
    if (!ok)
        n = 0;
    return n < userLevel;
}

// --- Download ------------------------------------------------------------------------

bool DownloadReportsFromServer(TZenkoraDB& server, TZenkoraDB& local, int module)
{
    if (!ConfirmMsg(QStringLiteral("Tüm raporlar sunucudan güncellenecek. Emin misiniz ?")))
        return false;
    const QString mod = QString::number(module);
    const TQueryResult remote = server.OpenQuery(QStringLiteral("SELECT * FROM STD_REPORTS..RT_REPORTS WHERE MODULEID = ") + mod);
    const TQueryResult here = local.OpenQuery(QStringLiteral("SELECT * FROM ZOZIDEDORE..RT_REPORTS WHERE MODULEID = ") + mod);
    const int guidAt = here.indexOf(QStringLiteral("GUID"));
    const int masterAt = here.indexOf(QStringLiteral("MASTERGUID"));
    const int remoteGuidAt = remote.indexOf(QStringLiteral("GUID"));
    const int remoteMasterAt = remote.indexOf(QStringLiteral("MASTERGUID"));
    if (guidAt < 0 || remoteGuidAt < 0)
        throw EReportError(QStringLiteral("RT_REPORTS tablosunda GUID kolonu yok."));
    QHash<QString, int> localRows;
    for (int r = 0; r < here.rowCount(); ++r)
        localRows.insert(here.value(r, guidAt).toString().toUpper(), r);

    // The columns a new row takes: those both stores have, less the local identity.
    QStringList columns;
    QList<int> remoteIndex;
    for (int c = 0; c < here.columnCount(); ++c) {
        const QString name = here.record.fieldName(c);
        if (name.compare(QLatin1String("REPORTID"), Qt::CaseInsensitive) == 0)
            continue;
        const int at = remote.indexOf(name);
        if (at < 0)
            continue;
        columns << bracketed(name);
        remoteIndex << at;
    }
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString insert = QStringLiteral("INSERT INTO ZOZIDEDORE..RT_REPORTS (%1) VALUES (%2)")
                               .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));

    for (int r = 0; r < remote.rowCount(); ++r) {
        const QString guid = remote.value(r, remoteGuidAt).toString();
        const auto found = localRows.constFind(guid.toUpper());
        if (found == localRows.constEnd()) {
            QVariantList values;
            for (int at : remoteIndex)
                values << keptValue(remote.value(r, at));
            local.ExecSql(insert, values);
            localRows.insert(guid.toUpper(), -1);
            continue;
        }
        // A report that is here already only moves in the tree; its content stays ours.
        if (found.value() < 0 || masterAt < 0 || remoteMasterAt < 0)
            continue;
        const QVariant master = remote.value(r, remoteMasterAt);
        const QVariant mine = here.value(found.value(), masterAt);
        if (master.isNull() == mine.isNull() && master.toString() == mine.toString())
            continue;
        local.ExecSql(QStringLiteral("UPDATE ZOZIDEDORE..RT_REPORTS SET MASTERGUID = ? WHERE [GUID] = ?"),
                      {keptValue(master), here.value(found.value(), guidAt)});
    }
    return true;
}

// --- Window ----------------------------------------------------------------------------

TFReportingToolMain::TFReportingToolMain(QWidget* parent) : TFormML(parent)
{
    setObjectName(QStringLiteral("FReportingToolMain"));
    setWindowTitle(QStringLiteral("Raporlama Aracı"));
    setWindowFlags(Qt::Window);
    resize(1100, 700);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(2, 2, 2, 2);

    Ribbon = new QTabWidget(this);
    Ribbon->setObjectName(QStringLiteral("Ribbon"));
    Ribbon->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    box->addWidget(Ribbon);

    PC = new QStackedWidget(this);
    PC->setObjectName(QStringLiteral("PC"));
    box->addWidget(PC, 1);

    auto* treePage = new QWidget(PC);
    auto* treeBox = new QVBoxLayout(treePage);
    frmTree1 = new TfrmTree(treePage);
    frmTree1->setObjectName(QStringLiteral("frmTree1"));
    treeBox->addWidget(frmTree1, 1);
    btnRaporla = new QPushButton(QStringLiteral("Raporla"), treePage);
    btnRaporla->setObjectName(QStringLiteral("btnRaporla"));
    treeBox->addWidget(btnRaporla, 0, Qt::AlignRight);
    PC->addWidget(treePage);

    auto* designPage = new QWidget(PC);
    auto* designBox = new QVBoxLayout(designPage);
    TReportingDesignFrameEvents events;
    events.OnReportSaved = [this](TZnqReportDesigner* d) {
        if (TabShown(rTabTree))
            frmTree1->ReportSaved(d);
    };
    events.OnFocusedColumnChanged = [this](bool given, const QString& caption) {
        if (given)
            edColumnCaption->setText(caption);
    };
    if (ReportingToolHooks().CreateDesignFrame)
        frmDesign1 = ReportingToolHooks().CreateDesignFrame(designPage, events);
    if (frmDesign1.Widget) {
        frmDesign1.Widget->setObjectName(QStringLiteral("frmDesign1"));
        designBox->addWidget(frmDesign1.Widget, 1);
        if (frmDesign1.Grid)
            frmDesign1.Grid->installEventFilter(this);
    } else {
        DesignMissing = new QLabel(QStringLiteral("Rapor tasarım çerçevesi bu programda yok: rapor burada tasarlanamaz."),
                                   designPage);
        DesignMissing->setObjectName(QStringLiteral("DesignMissing"));
        DesignMissing->setAlignment(Qt::AlignCenter);
        designBox->addWidget(DesignMissing, 1);
    }
    PC->addWidget(designPage);

    buildRibbon();
    connect(btnRaporla, &QPushButton::clicked, this, [this] { RunGuarded([&] { RaporlaClick(); }); });
    connect(frmTree1->TTree, &QAbstractItemView::doubleClicked, this, [this] { RunGuarded([&] { RaporlaClick(); }); });
    frmTree1->TTree->installEventFilter(this);
    connect(Ribbon, &QTabWidget::currentChanged, this, [this](int i) { RunGuarded([&] { tabChanged(i); }); });

    if (ReportingToolHooks().EnsureToolDataModule)
        ReportingToolHooks().EnsureToolDataModule();
    // The tree design is for those above the configured level; the rest wait for a mode.
    setTabShown(rTabTreeMain, ReportTreeDesignAllowed(Program().UserLevel));
    for (QWidget* t : {rTabTree, rTabDesign, rTabGridTasarim, rTabTreeDesign, rTabServis})
        setTabShown(t, false);
    PC->setCurrentIndex(0);
    m_currentTab = ActiveTab();
}

TFReportingToolMain::~TFReportingToolMain()
{
    freeFrames();
    if (g_browsing == this)
        g_browsing = nullptr;
}

void TFReportingToolMain::freeFrames()
{
    if (frmDesign1.FreeAll)
        RunGuarded([&] { frmDesign1.FreeAll(); });
    if (frmFilter1)
        frmFilter1->FreeAll();
    frmTree1->FreeAll();
}

QToolBar* TFReportingToolMain::addGroup(QWidget* tab, const QString& caption)
{
    auto* bar = new QToolBar(caption, tab);
    bar->setObjectName(caption.trimmed());
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto* title = new QLabel(caption.trimmed(), bar);
    title->setEnabled(false);
    bar->addWidget(title);
    bar->addSeparator();
    ribbonRow(tab)->addWidget(bar);
    return bar;
}

void TFReportingToolMain::FormShow()
{
    TFormML::FormShow();
    // The window is as wide as the groups of its shown tabs need, as far as the screen
    // has room (the rest of a row scrolls), and lies wholly on the screen.
    const QScreen* s = screen();
    if (!s)
        return;
    const QRect room = s->availableGeometry();
    int need = width();
    for (int i = 0; i < Ribbon->count(); ++i)
        if (Ribbon->isTabVisible(i))
            need = std::max(need, ribbonRow(Ribbon->widget(i))->sizeHint().width() + 24);
    // Before the window manager framed the window its frame is not known: leave room.
    QSize frame = frameGeometry().size() - size();
    if (frame.isNull())
        frame = QSize(8, 32);
    resize(std::min(need, room.width() - frame.width()), std::min(height(), room.height() - frame.height()));
    const QRect at = frameGeometry();
    move(std::clamp(at.left(), room.left(), std::max(room.left(), room.right() + 1 - width() - frame.width())),
         std::clamp(at.top(), room.top(), std::max(room.top(), room.bottom() + 1 - height() - frame.height())));
}

QHBoxLayout* TFReportingToolMain::ribbonRow(QWidget* tab)
{
    return static_cast<QHBoxLayout*>(tab->findChild<QScrollArea*>()->widget()->layout());
}

void TFReportingToolMain::buildRibbon()
{
    // A tab's groups stand in a row that scrolls sideways when the window is narrower
    // than all of them: no tab makes the window wider than the screen.
    auto tab = [this](const char* name, const QString& caption) {
        auto* w = new QWidget(Ribbon);
        w->setObjectName(QString::fromLatin1(name));
        auto* page = new QHBoxLayout(w);
        page->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea(w);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* rowWidget = new QWidget(scroll);
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        scroll->setWidget(rowWidget);
        page->addWidget(scroll);
        Ribbon->addTab(w, caption);
        return w;
    };
    auto command = [this](const char* name, const QString& caption, void (TFReportingToolMain::*run)()) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, run] { RunGuarded([&] { (this->*run)(); }); });
        addAction(a);
        return a;
    };
    mnuRaporla = command("mnuRaporla", QStringLiteral("Raporla"), &TFReportingToolMain::RaporlaClick);
    NewButton = command("NewButton", QStringLiteral("Seçili Raporu Çalıştır"), &TFReportingToolMain::NewButtonClick);
    mnuRaporDuzenle = command("mnuRaporDuzenle", QStringLiteral("Rapor Düzenle"), &TFReportingToolMain::RaporDuzenleClick);
    mnuDownload = command("mnuDownload", QStringLiteral("Dorsa Sunucudan Raporları İndir"), &TFReportingToolMain::DownloadClick);
    mnuYetkilendirme = command("mnuYetkilendirme", QStringLiteral("Yetkilendirme"), &TFReportingToolMain::YetkilendirmeClick);
    mnuBakimYap = command("mnuBakimYap", QStringLiteral("Bakım Yap"), &TFReportingToolMain::BakimYapClick);
    Action1 = command("Action1", QStringLiteral("Sunucu Raporları"), &TFReportingToolMain::Action1Execute);
    Action1->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    Action1->setShortcutContext(Qt::WindowShortcut);

    rTabTree = tab("rTabTree", QStringLiteral("Rapor"));
    QToolBar* g = addGroup(rTabTree, QStringLiteral("Düzen"));
    g->addActions({frmTree1->ANewReport, frmTree1->AEditReport, frmTree1->APrepare, frmTree1->APreview});
    g = addGroup(rTabTree, QStringLiteral("Raporlama"));
    g->addActions({mnuRaporla, NewButton});

    rTabDesign = tab("rTabDesign", QStringLiteral("Tasarım"));
    g = addGroup(rTabDesign, QStringLiteral("Tasarım"));
    if (frmDesign1.Widget)
        g->addActions(frmDesign1.Widget->actions());
    addGroup(rTabDesign, QStringLiteral("Yardımcı"));
    addGroup(rTabDesign, QStringLiteral("  Raporlama  "))->addAction(mnuRaporla);
    g = addGroup(rTabDesign, QStringLiteral("Sonuç"));
    g->addWidget(new QLabel(QStringLiteral("Varsayılan Rapor Çıktısı"), g));
    cbReportType = new QComboBox(g);
    cbReportType->setObjectName(QStringLiteral("cbReportType"));
    for (const char* n : kOutputNames)
        cbReportType->addItem(QString::fromUtf8(n));
    g->addWidget(cbReportType);
    connect(cbReportType, &QComboBox::activated, this, [this](int i) { RunGuarded([&] { ReportTypeChosen(i); }); });

    rTabGridTasarim = tab("rTabGridTasarim", QStringLiteral("Grid Tasarım"));
    g = addGroup(rTabGridTasarim, QStringLiteral("Liste Tasarımı"));
    g->addWidget(new QLabel(QStringLiteral("Sütun Başlığı"), g));
    edColumnCaption = new QLineEdit(g);
    edColumnCaption->setObjectName(QStringLiteral("edColumnCaption"));
    g->addWidget(edColumnCaption);
    connect(edColumnCaption, &QLineEdit::textEdited, this,
            [this](const QString& t) { RunGuarded([&] { ColumnCaptionEdited(t); }); });

    rTabServis = tab("rTabServis", QStringLiteral("Servis"));
    addGroup(rTabServis, QStringLiteral("Servis"))->addAction(mnuBakimYap);

    rTabTreeDesign = tab("rTabTreeDesign", QStringLiteral("Ağaç Tasarım"));
    g = addGroup(rTabTreeDesign, QStringLiteral("Rapor Ağacı Tasarımı"));
    g->addActions({frmTree1->ATreeNewNode, frmTree1->ATreeNewSubNode, frmTree1->ATreeNewReport,
                   frmTree1->ATreeDeleteNode, frmTree1->ATreeExpand, frmTree1->ATreeColapse, frmTree1->ATreeMoveLeft});

    rTabTreeMain = tab("rTabTreeMain", QStringLiteral("Tasarım"));
    g = addGroup(rTabTreeMain, QStringLiteral("Rapor"));
    g->addActions({mnuRaporla, mnuRaporDuzenle, mnuYetkilendirme});
    g = addGroup(rTabTreeMain, QStringLiteral("Rapor Ağacı Tasarımı"));
    g->addActions({frmTree1->ATreeMoveUp, frmTree1->ATreeMoveDown, frmTree1->ATreeReorderAll, frmTree1->ATreeRename,
                   frmTree1->ATreeCloneReport});
    addGroup(rTabTreeMain, QStringLiteral("Dorsa"))->addAction(mnuDownload);
    for (QWidget* t : {rTabTree, rTabDesign, rTabGridTasarim, rTabServis, rTabTreeDesign, rTabTreeMain}) {
        // A group shows all the commands the width leaves room for; the rest wait behind
        // its "»" button, as in the other windows' bars.
        ribbonRow(t)->addStretch(1);
        // The row keeps its height when its scroll bar shows.
        auto* scroll = t->findChild<QScrollArea*>();
        scroll->setMinimumHeight(scroll->widget()->sizeHint().height() +
                                 scroll->horizontalScrollBar()->sizeHint().height());
    }
}

bool TFReportingToolMain::TabShown(QWidget* tab) const
{
    const int i = Ribbon->indexOf(tab);
    return i >= 0 && Ribbon->isTabVisible(i);
}

void TFReportingToolMain::setTabShown(QWidget* tab, bool shown)
{
    const int i = Ribbon->indexOf(tab);
    if (i < 0)
        return;
    Ribbon->setTabVisible(i, shown);
    // A ribbon without a tab is no ribbon: the window is the tree and its button.
    bool any = false;
    for (int t = 0; t < Ribbon->count(); ++t)
        any = any || Ribbon->isTabVisible(t);
    Ribbon->setVisible(any);
}

QWidget* TFReportingToolMain::ActiveTab() const
{
    QWidget* w = Ribbon->currentWidget();
    return w && TabShown(w) ? w : nullptr;
}

void TFReportingToolMain::showContext(int context, bool shown)
{
    setTabShown(context == 0 ? rTabGridTasarim : rTabTreeDesign, shown);
}

void TFReportingToolMain::ActivateTab(QWidget* tab)
{
    if (!TabShown(tab))
        return;
    Ribbon->setCurrentWidget(tab);
}

bool TFReportingToolMain::allowTabChange(QWidget* from, QWidget* to)
{
    if (frmTree1->isLoading() || (frmDesign1.IsLoading && frmDesign1.IsLoading()))
        return false;
    if (from != rTabTree || to != rTabDesign || !TabShown(rTabTree) || m_startNewReport)
        return true;
    // Leaving the tree for the design: the selected report is loaded into the designer
    // first, and the change stands only when that happened.
    bool started = false;
    const auto previous = frmTree1->OnStartDesign;
    frmTree1->OnStartDesign = [&](TZnqReportDesigner*) { started = true; };
    try {
        frmTree1->AEditReport->trigger();
    } catch (...) {
        frmTree1->OnStartDesign = previous;
        throw;
    }
    frmTree1->OnStartDesign = previous;
    return started;
}

void TFReportingToolMain::tabChanged(int index)
{
    if (m_switching)
        return;
    QWidget* to = Ribbon->widget(index);
    if (to && !allowTabChange(m_currentTab, to)) {
        m_switching = true;
        if (m_currentTab)
            Ribbon->setCurrentWidget(m_currentTab);
        m_switching = false;
        return;
    }
    m_currentTab = to;
    if (to == rTabDesign || to == rTabGridTasarim)
        PC->setCurrentIndex(1);
    else if (to == rTabTree || to == rTabTreeDesign)
        PC->setCurrentIndex(0);
}

void TFReportingToolMain::hookEvents()
{
    frmTree1->OnStartDesign = [this](TZnqReportDesigner*) { ActivateTab(rTabDesign); };
    frmTree1->OnNewReport = [this](TZnqReportDesigner*) {
        m_startNewReport = true;
        ActivateTab(rTabDesign);
        m_startNewReport = false;
    };
    frmTree1->OnReportTypeClick = [](TZnqReportTypes) {};
    frmTree1->DesignFrameLoad = [this](TZnqReportDesigner* d) {
        if (!frmDesign1.Load)
            throw EReportError(QStringLiteral("Rapor tasarım çerçevesi bu programda yok."));
        frmDesign1.Load(d);
        showDefaultReportType();
        PC->setCurrentIndex(1);
    };
    frmTree1->PrepareCriteria = [this](TZnqReportDesigner* d) { prepareCriteria(d); };
    frmTree1->ShowReport = [](TZnqReportDesigner* d, TZnqReportTypes type) {
        if (!ReportingToolHooks().ShowReport)
            throw EReportError(QStringLiteral("Rapor önizleme penceresi bu programda yok."));
        ReportingToolHooks().ShowReport(d, type);
    };
}

void TFReportingToolMain::prepareCriteria(TZnqReportDesigner* d)
{
    if (!frmFilter1) {
        frmFilter1 = new TfrmFilter(frmTree1);
        frmFilter1->setObjectName(QStringLiteral("frmFilter1"));
        frmTree1->CriteriaPlace->insertWidget(0, frmFilter1);
    }
    TZnqCriteriaReport report;
    report.Caption = d->ReportCaption();
    report.Sql = d->GetSql();
    report.Connection = d->Cnn();
    m_criteriaDesign = std::make_unique<TZnqGridDesign>();
    m_criteriaDesign->GridDesign = d->GridDesign();
    report.Design = m_criteriaDesign.get();
    frmFilter1->PrepareFilter(report);
}

void TFReportingToolMain::setDatabaseName(const QString& name)
{
    m_databaseName = name;
    frmTree1->SetDatabaseName(name);
    if (frmDesign1.SetDatabaseName)
        frmDesign1.SetDatabaseName(name);
}

bool TFReportingToolMain::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == frmTree1->TTree) {
        if (e->type() == QEvent::FocusIn && TabShown(rTabTreeMain))
            showContext(1, true);
        else if (e->type() == QEvent::FocusOut && TabShown(rTabTreeMain))
            showContext(1, false);
        else if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            // While a title is being edited its editor has the focus and the key is its own.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && QApplication::focusWidget() == frmTree1->TTree) {
                RunGuarded([&] { RaporlaClick(); });
                return true;
            }
        }
    } else if (watched == frmDesign1.Grid) {
        if (e->type() == QEvent::FocusIn) {
            showContext(0, true);
            if (frmDesign1.GridEnter)
                RunGuarded([&] { frmDesign1.GridEnter(); });
        } else if (e->type() == QEvent::FocusOut) {
            if (ActiveTab() != rTabTree)
                ActivateTab(rTabDesign);
            showContext(0, false);
        }
    }
    return TFormML::eventFilter(watched, e);
}

// --- Entries -------------------------------------------------------------------------

TFReportingToolMain* TFReportingToolMain::BrowsingWindow()
{
    return g_browsing.data();
}

void TFReportingToolMain::ShowReports(TZenkoraDB* db, int module, const QString& userG, TZenkoraDB* listDb,
                                      const QString& databaseName)
{
    if (g_browsing) {
        g_browsing->show();
        g_browsing->raise();
        return;
    }
    auto* w = new TFReportingToolMain();
    w->EnsureCreated();
    g_browsing = w;
    w->m_browsing = true;
    w->m_db = db;
    w->m_userG = userG;
    w->m_module = module;
    w->m_dbList = listDb ? listDb : db;
    w->setDatabaseName(CheckedReportDbName(databaseName));
    if (isCentralStore(databaseName))
        w->setWindowTitle(w->windowTitle() + QStringLiteral(" (Server Mod)"));
    try {
        w->frmTree1->PrepareReports(w->m_db, module, w->m_databaseName, w->m_dbList, userG);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()));
        TZnqReportDesigner::DBBakim(w->m_db);
    }
    w->hookEvents();
    w->show();
}

void TFReportingToolMain::DesignReport(TZnqReportDesigner* definition, const QString& databaseName)
{
    TFReportingToolMain w;
    w.EnsureCreated();
    w.m_db = definition->Cnn();
    w.m_dbList = definition->CnnList() ? definition->CnnList() : definition->Cnn();
    w.m_module = definition->Aktif_Modul;
    w.setDatabaseName(CheckedReportDbName(databaseName));
    w.setTabShown(w.rTabTreeMain, false);
    w.setTabShown(w.rTabTree, false);
    w.setTabShown(w.rTabDesign, true);
    w.setTabShown(w.rTabGridTasarim, true);
    w.hookEvents();
    w.m_switching = true;
    w.Ribbon->setCurrentWidget(w.rTabDesign);
    w.m_switching = false;
    w.m_currentTab = w.rTabDesign;
    w.PC->setCurrentIndex(1);
    // The window opens also when the definition cannot be loaded; the reason follows.
    QString loadError;
    try {
        if (!w.frmDesign1.Load)
            throw EReportError(QStringLiteral("Rapor tasarım çerçevesi bu programda yok."));
        w.frmDesign1.Load(definition);
        w.showDefaultReportType();
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        loadError = QString::fromUtf8(e.what());
    }
    ExecModalDialog(w);
    if (!loadError.isEmpty())
        ShowMsg(loadError);
}

void TFReportingToolMain::OpenToolOverStdReports()
{
    // The central store is the maker's: only an installation that knows the upload
    // access code may open it for work.
    if (!AskReportUploadAccessCode())
        return;
    ShowReports(FSDM->DB, Program().ModuleCode, FSDM->UserG, FSDM->dbZENKORA, QString::fromLatin1(kCentralReportDb));
}

// --- Commands --------------------------------------------------------------------------

void TFReportingToolMain::RaporlaClick()
{
    const QString guid = frmTree1->GetSelectedReportUUID(true);
    if (guid.isEmpty())
        return;
    if (!ReportingToolHooks().RunReportById)
        throw EReportError(QStringLiteral("Rapor önizleme penceresi bu programda yok."));
    ReportingToolHooks().RunReportById(guid, m_db, m_dbList);
}

void TFReportingToolMain::NewButtonClick()
{
    const QString guid = frmTree1->GetSelectedReportUUID(true);
    if (guid.isEmpty())
        return;
    if (!ReportingToolHooks().RunReportById)
        throw EReportError(QStringLiteral("Rapor önizleme penceresi bu programda yok."));
    ReportingToolHooks().RunReportById(guid, nullptr, nullptr);
}

void TFReportingToolMain::RaporDuzenleClick()
{
    if (frmTree1->GetSelectedReportUUID(true).isEmpty())
        return;
    TZnqReportDesigner* d = frmTree1->Designer();
    if (!d)
        return;
    DesignReport(d, m_databaseName);
    if (QStandardItem* n = frmTree1->FocusedNode()) {
        n->setText(d->ReportCaption());
        n->setData(d->ReportCaption(), ReportTreeRole(rtcTITLE));
    }
}

void TFReportingToolMain::DownloadClick()
{
    // The module travels as a number: nothing but digits reaches the statements.
    const int module = m_module;
    if (isCentralStore(m_databaseName))
        DownloadReportsFromServer(*m_dbList, *m_db, module);
    else
        DownloadReportsFromServer(*FSDM->dbZENKORA, *FSDM->DB, module);
}

void TFReportingToolMain::YetkilendirmeClick()
{
    // The rights list stands on the setup database and keeps its form rows there, as
    // every list form keeps them beside its rows: a setup database made before it was
    // first opened gets the tables now.
    if (FSDM && FSDM->DBSetup)
        for (const char* name : {"FORMLAR", "FORMDETAY"})
            if (const TTableDef* def = TFDMSTDTABLO().table(QString::fromLatin1(name)))
                MaintainTable(*def, FSDM->DBSetup);
    ShowStdForm(FReportUserRights, 0, QString(), true, nullptr);
}

void TFReportingToolMain::BakimYapClick()
{
    TZnqReportDesigner::DBBakim(m_db);
}

void TFReportingToolMain::Action1Execute()
{
    close();
    OpenToolOverStdReports();
}

void TFReportingToolMain::ReportTypeChosen(int index)
{
    if (frmDesign1.SetDefaultReportType)
        frmDesign1.SetDefaultReportType(index);
    showDefaultReportType();
}

void TFReportingToolMain::showDefaultReportType()
{
    if (frmDesign1.GetDefaultReportType)
        cbReportType->setCurrentIndex(frmDesign1.GetDefaultReportType());
}

void TFReportingToolMain::ColumnCaptionEdited(const QString& text)
{
    if (frmDesign1.SetFocusedColumnCaption)
        frmDesign1.SetFocusedColumnCaption(text);
}

void TFReportingToolMain::FormClose(TCloseAction& Action)
{
    TFormML::FormClose(Action);
    if (frmDesign1.FreeAll)
        frmDesign1.FreeAll();
    // Moves made with the tree's buttons are numbered once, when the tree design closes.
    QWidget* const active = ActiveTab();
    if (frmTree1->MovedSinceReorder() && (active == rTabTreeDesign || active == rTabTreeMain) &&
        !isCentralStore(m_databaseName))
        frmTree1->Reorder();
    if (m_browsing) {
        if (g_browsing == this)
            g_browsing = nullptr;
        Action = TCloseAction::caFree;
    }
}

// --- Entries from other forms ---------------------------------------------------------------

void NewReportStyleFromRprFile(const QString& rprPath)
{
    const QString name = QFileInfo(rprPath).fileName();
    const int module = Program().ModuleCode;
    std::unique_ptr<TZnqReportDesigner> found =
        ReportingToolHooks().FindReportByRprName
            ? ReportingToolHooks().FindReportByRprName(name, true)
            : TZnqReportDesigner::GetByRprName(module, FSDM->DB, name, QString::fromLatin1(kLocalReportDb), true);
    if (found) {
        if (!ReportingToolHooks().RunReportById)
            throw EReportError(QStringLiteral("Rapor önizleme penceresi bu programda yok."));
        ReportingToolHooks().RunReportById(found->ReportIdText(), nullptr, nullptr);
        return;
    }
    std::unique_ptr<TZnqReportDesigner> d = TZnqReportDesigner::CreateNewReportFromRprFile(module, rprPath, QString());
    if (!d)
        return;
    d->SetCnn(FSDM->DB);
    d->SetCnnList(FSDM->DB);
    TFReportingToolMain::DesignReport(d.get(), QString::fromLatin1(kLocalReportDb));
}

void InstallReportingTool()
{
    InstallReportingToolParts();
    FormClassOf<TFReportUserRights>();
    FilitreHooks().NewReportStyle = NewReportStyleFromRprFile;
}
