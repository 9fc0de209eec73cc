/*
 * Runs a standard list form over one dataset, tDBG, with a filtered list and, where present, a
 * record and a detail page. FormCreate builds the widgets, FormShow loads the stored layout
 * through AlanlariOku and fills the list, and FormClose closes the datasets the form opened
 * itself. Filitrele turns boxes, tab, date, extra filter and sort order into one query. The add,
 * edit and copy handlers note IslemMode and OldRecord before the record page is shown; saveRecord
 * or BtnVazgecClick ends the change. AP, the start page, decides whether leaving a record closes
 * the form or returns to the list.
 */
#include "StdAdo.h"

#include "Abort.h"
#include "AlanSec.h"
#include "AppPaths.h"
#include "ChangeLog.h"
#include "DDSet.h"
#include "FSDM.h"
#include "HostInfo.h"
#include "ProgramValues.h"
#include "Messages.h"
#include "Rights.h"
#include "StdAdoPrint.h"
#include "FormOpener.h"
#include "Helpers.h"
#include "Settings.h"
#include "StdDevRules.h"
#include "Translate.h"
#include "ZenkoraDB.h"
#include "SqlDialectOps.h"
#include "PasswordDialogs.h"
#include "PromptDialogs.h"
#include "RPFSec.h"
#include "DDTransaction.h"
#include "Session.h"
#include "SqlHelpers.h"
#include "StatusText.h"
#include "StdAdoInternal.h"
#include "LookupCombo.h"
#include "StdAdoRecordControls.h"
#include "SharedWidgets.h"
#include "TextHelpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScrollArea>
#include <QDateEdit>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace StdAdoInternal;

QToolButton* image(QWidget* parent, QLayout* layout, const char* name, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    b->setText(hint.left(1));
    b->setToolTip(hint);
    // Read out by its whole hint, not by the one letter it shows.
    b->setAccessibleName(hint);
    layout->addWidget(b);
    return b;
}

} // namespace

// The lowest byte is red and the third one blue: 0x8080FF gives red 255, green 128 and blue 128.
// Passing the number straight to QColor would swap red and blue.
QColor BgrColor(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

TFStdAdo::TFStdAdo(QWidget* parent) : TFormML(parent), TStdListForm(TKind::StdAdo)
{
    tDBG = new TDDSet(this);
    tDBG->setObjectName(QStringLiteral("tDBG"));
    // text goes in as the proposed value and comes back as the answer. On Cancel QInputDialog
    // returns an empty text, so a caller must not use it when the result is false.
    AskExtraFilter = [this](QString& text) {
        bool ok = false;
        text = QInputDialog::getText(this, TranslateText(QStringLiteral("Ek Filitreyi Giriniz")), QStringLiteral("Ek Filitre"),
                                     QLineEdit::Normal, text, &ok);
        return ok;
    };
    // Without a registered TFLCTuru form there is nothing to choose and the output goes on. With
    // one, mrCancel is the result that stops it.
    ChooseOutputKind = [this] {
        const TFormClass* chooser = FindFormClass(QStringLiteral("TFLCTuru"));
        if (!chooser)
            return true;
        QPointer<TFormML> instance;
        return ShowModalForm(*chooser, instance, 0, this) != mrCancel;
    };
    ChooseReport = [this](const QStringList& names) {
        return ChooseRpfReport(names, StdAdoReportPath(objectName().left(8) + QStringLiteral(".Rpf")), this);
    };
}

TFStdAdo::~TFStdAdo() = default;

// The report engines are static, so they are shared by all instances of the form and have to be
// set before the first print. RunTextLayout and RunFr3RecordReport are tested before they are
// called, because calling an empty std::function throws std::bad_function_call instead of giving
// the user a message.
std::function<TPrintOutcome(const QString&, TDDSet*, TDDSet*, TDDSet*)> TFStdAdo::RunFr3RecordReport;
std::function<TPrintOutcome(const QString&, TDDSet*, TDDSet*)> TFStdAdo::RunTextLayout;
std::function<QString(TDDSet*, const QString&)> TFStdAdo::ExportDetailToExcel;

TPrintOutcome RunStdAdoReport(const QString& name, TDDSet* header, TDDSet* detail)
{
    if (!TFStdAdo::RunTextLayout)
        AbortWithMessage(TranslateText(QStringLiteral("Rapor motoru yüklenmedi")));
    return TFStdAdo::RunTextLayout(name, header, detail);
}

QString TFStdAdo::LayoutPath() const
{
    return StdAdoLayoutPath(StdAdoLayoutName(objectName(), OrgCaption()));
}

SqlDialect TFStdAdo::Dialect() const
{
    return DialectOf(tDBG->EffectiveConnection());
}

QList<TFilterField> TFStdAdo::FilterFields() const
{
    return TFilterRenderer::FieldsOf(*tDBG);
}

// Null when the form has no record detail grid and also when that grid has no dataset, so callers
// need to test just this one result.
TDDSet* TFStdAdo::RecordDetailDataSet() const
{
    return RDBD ? RDBD->DataSet() : nullptr;
}

TDDSet* TFStdAdo::DetailDataSet() const
{
    return DBD ? DBD->DataSet() : nullptr;
}

void TFStdAdo::FormCreate()
{
    auto* root = new QVBoxLayout(this);
    StdMenu = new QMenuBar(this);
    StdMenu->setObjectName(QStringLiteral("StdMenu"));
    root->setMenuBar(StdMenu);

    auto* header = new QHBoxLayout;
    header->setObjectName(QStringLiteral("Panel1Layout"));
    RapImg = image(this, header, "RapImg", TranslateText(QStringLiteral("Rapor Tasarımı")));
    Panel1 = new QLabel(QStringLiteral("Formun Adı"), this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAlignment(Qt::AlignCenter);
    QFont titleFont = Panel1->font();
    titleFont.setBold(true);
    titleFont.setPointSize(titleFont.pointSize() + 4);
    Panel1->setFont(titleFont);
    header->addWidget(Panel1, 1);
    LogImage = image(this, header, "LogImage", TranslateText(QStringLiteral("Kayıt Tarihçesi (Log)")));
    GuvenlikImage = image(this, header, "GuvenlikImage", TranslateText(QStringLiteral("Yetki Tanımları")));
    LOGO = image(this, header, "LOGO", QStringLiteral("SQL"));
    LogImage->hide();
    GuvenlikImage->hide();
    root->addLayout(header);

    PC = new QTabWidget(this);
    PC->setObjectName(QStringLiteral("PC"));
    // Pages change only through the buttons and keys.
    PC->tabBar()->hide();
    TSG = new QWidget(PC);
    TSG->setObjectName(QStringLiteral("TSG"));
    PC->addTab(TSG, QStringLiteral("Liste"));
    root->addWidget(PC, 1);

    auto* list = new QVBoxLayout(TSG);
    TabG = new QTabBar(TSG);
    TabG->setObjectName(QStringLiteral("TabG"));
    TabG->hide();
    DBG = new TDataGrid(TSG);
    DBG->setObjectName(QStringLiteral("DBG"));
    DBG->SetDataSet(tDBG);
    DBG->SetFilterRowVisible(true);
    DBG->FilterBar()->setObjectName(QStringLiteral("PFilter"));
    DBG->View()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->addWidget(DBG, 1);
    list->addWidget(TabG);

    auto* search = new QHBoxLayout;
    search->setObjectName(QStringLiteral("GBALt"));
    BBul = button(TSG, search, "BBul", QStringLiteral("&Bul"));
    EAra = new QLineEdit(TSG);
    EAra->setObjectName(QStringLiteral("EAra"));
    search->addWidget(EAra);
    LBul = new QLabel(TSG);
    LBul->setObjectName(QStringLiteral("LBul"));
    LBul->hide();
    search->addWidget(LBul);
    LCount = new QLabel(TSG);
    LCount->setObjectName(QStringLiteral("LCount"));
    search->addWidget(LCount, 1);
    cbTarihFiltreVar = new QCheckBox(TranslateText(QStringLiteral("Tari&h Filtresi Var")), TSG);
    cbTarihFiltreVar->setObjectName(QStringLiteral("cbTarihFiltreVar"));
    cbTarihFiltreVar->hide();
    search->addWidget(cbTarihFiltreVar);
    dtpTarih = new QDateEdit(QDate::currentDate(), TSG);
    dtpTarih->setCalendarPopup(true);
    dtpTarih->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    dtpTarih->hide();
    search->addWidget(dtpTarih);
    EkFilitre = new QLineEdit(TSG);
    EkFilitre->setObjectName(QStringLiteral("EkFilitre"));
    EkFilitre->setReadOnly(true);
    EkFilitre->setStyleSheet(QStringLiteral("color: maroon;"));
    EkFilitre->hide();
    search->addWidget(EkFilitre, 1);
    SBEkFilitre = new QToolButton(TSG);
    SBEkFilitre->setObjectName(QStringLiteral("SBEkFilitre"));
    SBEkFilitre->setText(QStringLiteral("..."));
    search->addWidget(SBEkFilitre);
    SBSil = new QToolButton(TSG);
    SBSil->setObjectName(QStringLiteral("SBSil"));
    SBSil->setText(QStringLiteral("X"));
    SBSil->setToolTip(TranslateText(QStringLiteral("Filitreleri Kaldırıp Tüm Kayıtları Gösterir")));
    search->addWidget(SBSil);
    list->addLayout(search);

    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("Panel4"));
    NewRec = button(TSG, buttons, "NewRec", QStringLiteral("&Ekle"));
    EditRec = button(TSG, buttons, "EditRec", QStringLiteral("&Yenile"));
    DeleteRec = button(TSG, buttons, "DeleteRec", QStringLiteral(" &Sil"));
    SelectRec = button(TSG, buttons, "SelectRec", QStringLiteral(" Se&ç"));
    CloneRec = button(TSG, buttons, "CloneRec", QStringLiteral("Ç&oğalt"));
    BtnDetay = button(TSG, buttons, "BtnDetay", QStringLiteral("&Detay"));
    PrintRec = button(TSG, buttons, "PrintRec", QStringLiteral("Ya&z"));
    Report = button(TSG, buttons, "Report", QStringLiteral("&Listele"));
    btnFilitrele = button(TSG, buttons, "btnFilitrele", QStringLiteral("&Filtrele"));
    BtnPost = button(TSG, buttons, "BtnPost", QStringLiteral("Kapa&t"));
    list->addLayout(buttons);

    // The page builders come before the menu and before the grid loop at the end, because both of
    // those walk RDBD and DBD and skip a grid that is null at that moment. A grid created later
    // would get no context menu, no event filter and no cell painter.
    buildRecordPage();
    buildDetailPage();

    SBar = new QLabel(this);
    SBar->setObjectName(QStringLiteral("SBar"));
    SBar->setTextInteractionFlags(Qt::TextSelectableByMouse);
    root->addWidget(SBar);

    // The handlers report trouble by throwing, for example through AbortWithMessage, and Qt does
    // not support an exception that leaves a slot. A new connection to a handler that can abort
    // therefore needs guarded or RunGuarded as well.
    connect(NewRec, &QPushButton::clicked, this, guarded([this] { NewRecClick(); }));
    connect(EditRec, &QPushButton::clicked, this, guarded([this] { EditRecClick(); }));
    connect(DeleteRec, &QPushButton::clicked, this, guarded([this] { KayitSil(); }));
    connect(SelectRec, &QPushButton::clicked, this, guarded([this] { SelectRecClick(); }));
    connect(CloneRec, &QPushButton::clicked, this, guarded([this] { CloneRecClick(); }));
    connect(BtnDetay, &QPushButton::clicked, this, guarded([this] { BtnDetayClick(); }));
    // "Ya&z" prints the current record, as "Kaydet ve Ya&zdır" does after saving.
    connect(PrintRec, &QPushButton::clicked, this, guarded([this] { PrintRecClick(); }));
    connect(Report, &QPushButton::clicked, this, guarded([this] { ReportClick(); }));
    connect(btnFilitrele, &QPushButton::clicked, this, guarded([this] { Filitrele(); }));
    connect(BtnPost, &QPushButton::clicked, this, [this] {
        QApplication::restoreOverrideCursor();
        close();
    });
    connect(DBG->View(), &QAbstractItemView::doubleClicked, this, guarded([this] { EditRecClick(); }));
    buildMenu();
    connect(BBul, &QPushButton::clicked, this, guarded([this] {
        EAra->setFocus();
        if (!EAra->text().isEmpty())
            Bul(EAra->text());
    }));
    connect(EAra, &QLineEdit::textEdited, this, guarded([this] { EAraChange(); }));
    connect(cbTarihFiltreVar, &QCheckBox::toggled, this, guarded([this] { Filitrele(); }));
    // The date counts only while the check box is ticked, so moving through the calendar with the
    // box off does not run the filter.
    connect(dtpTarih, &QDateEdit::dateChanged, this, guarded([this] {
        if (cbTarihFiltreVar->isChecked())
            Filitrele();
    }));
    connect(SBEkFilitre, &QToolButton::clicked, this, guarded([this] { SBEkFilitreClick(); }));
    connect(SBSil, &QToolButton::clicked, this, guarded([this] { SBSilClick(); }));
    connect(DBG, &TDataGrid::filterChanged, this, guarded([this] { Filitrele(); }));
    connect(TabG, &QTabBar::currentChanged, this, [this](int i) { RunGuarded([&] { TabGChange(i); }); });
    // sectionClicked reports the logical index, not the position on screen, so a header that was
    // dragged elsewhere still sorts by its own field.
    connect(DBG->View()->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const QList<TGridColumn>& cols = DBG->Model()->Columns();
        if (section >= 0 && section < cols.size())
            RunGuarded([&] { TitleClick(cols[section].field); });
    });
    connect(LOGO, &QToolButton::clicked, this, guarded([this] { LOGOClick(); }));
    connect(LogImage, &QToolButton::clicked, this, guarded([this] { RecordHistoryClick(); }));
    connect(GuvenlikImage, &QToolButton::clicked, this, guarded([this] { YetkiTanimlariClick(); }));
    connect(RapImg, &QToolButton::clicked, this, guarded([this] { RaporTasarimClick(); }));
    for (TDataGrid* grid : {DBG, RDBD.data(), DBD.data()})
        if (grid) {
            grid->View()->viewport()->installEventFilter(this);
            SetStdAdoCellPainter(grid, grid == RDBD.data() ? BgrColor(0xF0EBFE) : BgrColor(0xE6E6E6));
        }
}

void TFStdAdo::buildColumns()
{
    QList<TGridColumn> cols;
    for (const TTnmColumn& c : Layout.columns) {
        const TField* f = tDBG->FindField(c.field);
        TGridColumn g;
        // The dataset's spelling of the name is preferred, so that grid, filter bar and dataset
        // share one key. A name the dataset lacks is kept as the layout has it; its column stays
        // and gets a disabled box below.
        g.field = f ? f->FieldName() : c.field;
        g.caption = c.caption;
        g.width = c.width;
        cols << g;
    }
    DBG->Model()->SetColumns(cols);
    DBG->ApplyColumns();
    DBG->View()->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: maroon; color: white; font-weight: bold; }"));
    QStringList fields;
    for (const TGridColumn& g : cols)
        fields << g.field;
    // The boxes are fetched by field name in the loop that follows, so the bar has to be rebuilt
    // from the same names first.
    DBG->FilterBar()->Rebuild(fields);
    for (const TGridColumn& g : cols) {
        QLineEdit* box = DBG->FilterBar()->Box(g.field);
        if (!box)
            continue;
        const TField* f = tDBG->FindField(g.field);
        if (!f) {
            // A column of another version of the table: a disabled placeholder keeps the
            // boxes in line with the columns.
            box->setEnabled(false);
            box->setStyleSheet(QStringLiteral("background: %1;").arg(BgrColor(0x8080FF).name()));
            SetStatusText(g.field + QStringLiteral(" : ") + TranslateText(QStringLiteral("Alan bulunamadı")));
            continue;
        }
        // Boxes filter data and lookup columns; a calculated one has nothing to ask.
        const bool enabled = f->IsData() || f->Lookup();
        box->setEnabled(enabled);
        box->setStyleSheet(enabled ? QStringLiteral("background: %1;").arg(BgrColor(0xC8FDFC).name()) : QString());
        // Tag 99 marks a date box that FormKeyDown steps by a day with the Up and Down keys. The
        // column must be wider than 55: at 56 the keys work, at 55 the tag is 0 and they do not.
        box->setProperty("Tag", IsDateTimeType(f->DataType()) && g.width > 55 ? 99 : 0);
        if (enabled)
            box->setToolTip(TranslateText(QStringLiteral("Aramak istediğiniz bilgiyi yazarak Enter a basınız. ")) + g.field);
    }
    // Bul and the search box look in this field, so the first column of the layout is the one
    // searched. Without columns the name is empty and Bul returns false at once.
    LBulField = cols.isEmpty() ? QString() : cols.first().field;
    LBul->setText(LBulField);
}

// Takes the layout's columns as they stand. Unlike buildColumns it does not look the names up in
// the dataset, which may still be closed at this point. recordDetail picks the header colour and
// nothing else.
void TFStdAdo::buildDetailColumns(TDataGrid* grid, const QList<TTnmColumn>& columns, bool recordDetail)
{
    QList<TGridColumn> cols;
    for (const TTnmColumn& c : columns) {
        TGridColumn g;
        g.field = c.field;
        g.caption = c.caption;
        g.width = c.width;
        cols << g;
    }
    grid->Model()->SetColumns(cols);
    grid->ApplyColumns();
    grid->View()->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: %1; color: white; font: 9pt \"Arial\"; }")
            .arg(recordDetail ? QStringLiteral("blue") : QStringLiteral("navy")));
}

// Loads the stored layout into Layout and sets up grids, titles, tab field and date filter from
// it. The dataset's fields must be known first, both for writing a first layout and for checking
// the date field, so a closed dataset is opened before the layout file is touched.
void TFStdAdo::AlanlariOku()
{
    OrgEFilter = tDBG->eFilter;
    m_orgOrder = tDBG->eOrder;
    if (!tAcik && !tDBG->Active()) {
        // The fields of the table without its rows.
        tDBG->eFilter = QStringLiteral("1=0");
        try {
            tDBG->Open();
        } catch (...) {
            // The condition is put back on both ways out. Otherwise a failed open would leave
            // "1=0" behind, and later opens of this dataset would find no rows.
            tDBG->eFilter = OrgEFilter;
            throw;
        }
        tDBG->eFilter = OrgEFilter;
    }

    TStdAdoLayout layout(LayoutPath(), StdAdoWindowLayoutName(objectName()));
    // Without a layout file a first one is written with every field, each 100 wide, and with the
    // list of required fields. It is then loaded below in the same way as a stored one, so the
    // rest of the method knows a single case.
    if (!layout.Exists()) {
        QList<TTnmColumn> cols;
        QList<QPair<QString, QString>> required;
        for (int i = 0; i < tDBG->FieldCount(); ++i) {
            const TField* f = tDBG->Field(i);
            cols << TTnmColumn{f->FieldName(), f->DisplayLabel(), 100};
            if (f->Required())
                required << qMakePair(f->FieldName(), f->DisplayLabel());
        }
        layout.WriteFirst(cols, required);
    }
    // The detail grids' first layout is written from the columns they show.
    auto gridColumns = [](TDataGrid* grid) {
        QList<TTnmColumn> out;
        if (!grid || !grid->DataSet())
            return out;
        TDDSet* ds = grid->DataSet();
        const bool wasOpen = ds->Active();
        // A closed dataset whose grid has no columns yet is opened just long enough to list its
        // fields. If the open fails, the list stays empty. In the other cases the columns come
        // from the grid's model and the dataset is not touched.
        if (!wasOpen && grid->Model()->Columns().isEmpty()) {
            RunGuarded([&] { ds->Open(); });
            if (ds->Active())
                for (int i = 0; i < ds->FieldCount(); ++i)
                    out << TTnmColumn{ds->Field(i)->FieldName(), ds->Field(i)->DisplayLabel(), 100};
            if (ds->Active())
                ds->Close();
            return out;
        }
        for (const TGridColumn& g : grid->Model()->Columns())
            out << TTnmColumn{g.field, g.caption, g.width};
        return out;
    };
    TStdAdoLayoutDefaults defaults;
    defaults.caption = OrgCaption();
    defaults.standardRows = Program().StdRowCount.toInt();
    defaults.hasDetailGrid = DetailDataSet() != nullptr;
    defaults.hasRecordDetailGrid = RecordDetailDataSet() != nullptr;
    if (defaults.hasDetailGrid)
        defaults.detailColumns = gridColumns(DBD);
    if (defaults.hasRecordDetailGrid)
        defaults.recordDetailColumns = gridColumns(RDBD);
    Layout = layout.Load(defaults);
    // The layout's opening row count becomes the program's standard one; stored layouts
    // are written with that in mind.
    Program().StdRowCount = QString::number(Layout.maxRows);
    if (Layout.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    CTSG = Layout.listTitle;
    CTSR = Layout.recordTitle;
    CTSD = Layout.detailTitle;
    FieldEditButton = Layout.editButtonColumn;
    FieldDown = Layout.autoOpenColumn;
    DBG->Model()->SetEditable(!Layout.listReadOnly);
    if (!DetailDataSet())
        BtnDetay->setEnabled(false);
    else {
        buildDetailColumns(DBD, Layout.detailColumns, false);
        DBD->Model()->SetEditable(!Layout.detailReadOnly);
    }
    if (RecordDetailDataSet())
        buildDetailColumns(RDBD, Layout.recordDetailColumns, true);
    FilitrelemeAlani = Layout.tabField;
    if (Layout.tabWidth >= 2)
        TabG->setStyleSheet(QStringLiteral("QTabBar::tab { width: %1px; }").arg(Layout.tabWidth));
    // The date filter needs both the layout's switch and a field of that name in the table; a
    // layout that names a missing field just leaves the check box and the date hidden.
    const bool dateFilter = Layout.dateFilter && tDBG->FindField(Layout.dateField);
    cbTarihFiltreVar->setVisible(dateFilter);
    dtpTarih->setVisible(dateFilter);
    if (dateFilter) {
        dtpTarih->setObjectName(QStringLiteral("dtp") + Layout.dateField);
        // The list first shows today's rows.
        if (AP == 0) {
            // Ticking the box emits toggled, which would run Filitrele here, before buildColumns
            // has set up the columns and their filter boxes. FormShow runs the first query itself.
            const QSignalBlocker block(cbTarihFiltreVar);
            dtpTarih->setDate(QDate::currentDate());
            cbTarihFiltreVar->setChecked(true);
        }
    }
    buildColumns();
}

// The order of the steps matters. tAcik has to be read before AlanlariOku, which may open the
// dataset itself. The layout has to be loaded before the tabs and the first query, which take
// their settings from it. Yetkilendirme comes after both because it looks at the editable flag
// that the layout has set on the grid.
void TFStdAdo::FormShow()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    TabFilitresi.clear();
    if (BtnVazgec)
        BtnVazgec->setVisible(true);
    // A list opened by the caller is shown as it stands, and stays open on close.
    tAcik = tDBG->Active();
    AlanlariOku();
    // Group tabs: the rows of the layout's query, or its fixed texts.
    QStringList tabs = Layout.fixedTabs;
    if (!FilitrelemeAlani.isEmpty() && !Layout.tabSql.isEmpty()) {
        tabs.clear();
        RunGuarded([&] {
            const TQueryResult r = tDBG->EffectiveConnection()->OpenQuery(Layout.tabSql);
            // Each tab gets a number with an accelerator: a second row "Nakit" becomes "&2 Nakit".
            // TabGChange hands this whole text to the filter, so the form of the prefix must stay
            // in step with what the query builder expects.
            for (int i = 0; i < r.rowCount(); ++i)
                tabs << QStringLiteral("&%1 %2").arg(i + 1).arg(r.value(i, 0).toString());
        });
    } else {
        QStringList numbered;
        // A stored number wins over the position. If only the first of the texts A and B has a
        // number, say 5, the tabs read "&5 A" and "&2 B".
        for (int i = 0; i < tabs.size(); ++i)
            numbered << QStringLiteral("&%1 %2").arg(Layout.fixedTabNumbers.value(i, i + 1)).arg(tabs[i]);
        tabs = numbered;
    }
    if (!FilitrelemeAlani.isEmpty() && !tabs.isEmpty()) {
        // The first tab added to an empty bar becomes the current one and emits currentChanged.
        // Unblocked, that would start a query from TabGChange in the middle of the setup.
        const QSignalBlocker block(TabG);
        TabG->addTab(QStringLiteral("&0 HEPSI"));
        for (const QString& t : tabs)
            TabG->addTab(t);
        TabG->setMinimumHeight(24);
        TabG->show();
    }
    if (!tAcik) {
        try {
            // Two levels of error handling. The inner one recognises a dropped connection by the
            // message text alone, reconnects and opens the list again. Other errors, and those of
            // the second attempt, reach the outer one, which offers to adjust the table's
            // structure. An EAbort ends the opening without a further message.
            try {
                Filitrele();
            } catch (const EAbort&) {
                throw;
            } catch (const std::exception& e) {
                const QString msg = QString::fromUtf8(e.what());
                if (!msg.contains(QStringLiteral("Bağlantı ")) && !msg.toUpper().contains(QStringLiteral("CONNECTION")))
                    throw;
                // A dropped connection: open it again and show the list as it stands.
                tDBG->EffectiveConnection()->Close();
                tDBG->Open();
                SetStatusText(TranslateText(QStringLiteral("Bağlantı Açılıp Kapatıldı")));
                SBar->setText(TranslateText(QStringLiteral("Bağlantı Açılıp Kapatıldı")));
                Panel1->setStyleSheet(QStringLiteral("background: maroon; color: white;"));
            }
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            const QString question =
                TranslateText(QStringLiteral("Table Açılamadı, Yapısı Kontrol Edilip Versiyon Düzeltilsin mi?")) +
                QLatin1Char('\n') + TranslateText(QStringLiteral("Hata Mesajı")) + QStringLiteral(" : ") +
                QString::fromUtf8(e.what());
            if (AskYesNoCancel(question))
                RunGuarded([this] { tDBG->AlterTable(); });
        }
    } else {
        RecordNoShow();
    }
    // The record detail is open while its page is.
    if (TDDSet* rd = RecordDetailDataSet()) {
        // The state found here is what saveRecord, BtnVazgecClick and FormClose go by: a record
        // detail that the caller had open is not closed by them. Starting on the list page leaves
        // such a dataset open too.
        tAcikRD = rd->Active();
        try {
            if (AP == 1)
                rd->Open();
            else if (!tAcikRD)
                rd->Close();
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            ShowMsg(QString::fromUtf8(e.what()) + QStringLiteral(" :  Table Açılamadı"));
        }
    }
    if (TDDSet* d = DetailDataSet())
        tAcikD = d->Active();
    Secildi = false;
    prunePages();
    if (RDBD && TSR)
        RDBD->setVisible(RecordDetailDataSet() != nullptr);
    // The start page.
    SetActivePage(AP);
    // A form opened straight on its record page did not pass through NewRecClick or EditRecClick.
    // Mode and old values are therefore derived from the state the dataset is already in, since
    // LogTut compares against them. For a new record OldRecord holds one invalid value for each
    // field, which reads as "no old value".
    if (AP == 1 && TSR) {
        if (tDBG->State() == TDataSetState::dsInsert) {
            IslemMode = QStringLiteral("EKLE");
            OldRecord = QVariantList(tDBG->FieldCount());
        } else {
            IslemMode = QStringLiteral("YENILE");
            OldRecord.clear();
            RunGuarded([this] {
                for (int i = 0; i < tDBG->FieldCount(); ++i)
                    OldRecord << tDBG->Field(i)->Value();
            });
        }
    }
    if (AP == 2 && TSD)
        RunGuarded([this] { BtnDetayClick(); });
    else
        setPageTitle();
    // Focus: the search box, the first record control or the detail's search box.
    if (AP == 0 && EAra->isVisibleTo(this))
        EAra->setFocus();
    else if (AP == 1 && TSR) {
        if (QWidget* first = TSR->nextInFocusChain())
            first->setFocus();
    } else if (AP == 2 && EAraD && EAraD->isVisibleTo(this))
        EAraD->setFocus();
    Yetkilendirme();
    const QString firstTitle = DBG->Model()->Columns().isEmpty() ? QString() : DBG->Model()->Columns().first().caption;
    BBul->setText(Program().TranslateOn ? QStringLiteral("&Find ") + firstTitle : QStringLiteral("&Bul  ") + firstTitle);
    RunGuarded([this] { CaptionKaydet(); });
    setWindowTitle(Program().TranslateOn ? QStringLiteral("QUMEL") : OrgCaption());
    GuvenlikImage->setVisible(Program().RightsOn);
    TZenkoraDB* db = tDBG->EffectiveConnection();
    LogImage->setVisible(db && !db->eUserCode.isEmpty());
}

void TFStdAdo::CaptionKaydet()
{
    AddToUsersCfg(OrgCaption());
}

// Sets the buttons from the USERD row of the user's group and this form, or from the user's level
// when there is no such row. It does nothing while rights are switched off, so the buttons then
// keep the state they had.
void TFStdAdo::Yetkilendirme()
{
    if (!Program().RightsOn)
        return;
    const QString group = FSDM ? FSDM->UserG : QString();
    const QString caption = OrgCaption();
    SetStatusText(QStringLiteral("User : ") + group + QStringLiteral("    Form : ") + caption + QStringLiteral("  ve  ") +
                  caption + QStringLiteral(" Menu "));
    // The rows are found by the form's caption, with Turkish letters folded and in upper case. A
    // form whose caption changes no longer finds its rows and falls back to the user level.
    const QString key = FoldTurkish(caption).toUpper();
    auto rightsRow = [&](const QString& form, TQueryResult& r) {
        if (Program().RightsFormColumn.trimmed().isEmpty())
            Program().RightsFormColumn = QStringLiteral(" FORM ");
        const QString sql = QStringLiteral("SELECT KODU,FORM,LISTE,EKLE,YENILE,SIL,SEC,COGALT,YAZDIR,RAPOR,DETAY FROM USERD "
                                           "WHERE KODU = ") +
                            SqlQuote(group) + QStringLiteral(" AND ") + Program().RightsFormColumn + QStringLiteral(" = ") +
                            SqlQuote(form);
        // found stays false when the query fails, so an unreadable rights table has the same
        // effect as a missing row: the user's level decides.
        bool found = false;
        RunGuarded([&] {
            TZenkoraDB* db = FSDM && FSDM->DB ? FSDM->DB : tDBG->EffectiveConnection();
            r = db->OpenQuery(sql);
            found = r.rowCount() > 0;
        });
        return found;
    };
    // Column numbers follow the SELECT above: 3 is EKLE, 4 YENILE, 10 DETAY. A column added in the
    // middle of that list would shift them. A null value converts to 0 and means no.
    auto on = [](const TQueryResult& r, int column) { return r.value(0, column).toInt() != 0; };
    TQueryResult r;
    // A grid that is read-only before the rights are applied stays read-only at the end, whatever
    // the row says. The rights can take editing in the list away but cannot grant it.
    const bool readOnlyBefore = !DBG->Model()->Editable();
    if (rightsRow(key, r)) {
        NewRec->setEnabled(on(r, 3));
        EditRec->setEnabled(on(r, 4));
        DeleteRec->setEnabled(on(r, 5));
        SelectRec->setEnabled(on(r, 6));
        CloneRec->setEnabled(on(r, 7));
        PrintRec->setEnabled(on(r, 8));
        Report->setEnabled(on(r, 9));
        BtnDetay->setEnabled(on(r, 10) && DetailDataSet());
    } else {
        // The levels build on each other. Level 2 may add, choose, copy, print and list, level 3
        // may also edit, and level 4 may also delete. At level 1 all of these are off.
        const int level = Program().UserLevel;
        for (QPushButton* b : {NewRec, SelectRec, CloneRec, PrintRec, Report})
            b->setEnabled(level > 1);
        BtnDetay->setEnabled(level > 1 && DetailDataSet());
        EditRec->setEnabled(level > 2);
        DeleteRec->setEnabled(level > 3);
    }
    if (BitBtn5)
        BitBtn5->setEnabled(SelectRec->isEnabled());
    DBG->Model()->SetEditable(EditRec->isEnabled() && !readOnlyBefore);
    // The menu entry's row: item i takes LISTE, EKLE, ... DETAY in turn, later items RAPOR.
    TQueryResult m;
    const bool menuRow = rightsRow(key + QStringLiteral(" MENU"), m);
    const QList<QAction*> items = StdMenu->actions();
    // Item 0 reads column 2 (LISTE) and item 8 reads column 10 (DETAY); from item 9 on it is
    // column 9 (RAPOR). Without a row for the menu, a level above 1 enables all items.
    for (int i = 0; i < items.size(); ++i)
        items[i]->setEnabled(menuRow ? on(m, i <= 8 ? i + 2 : 9) : Program().UserLevel > 1);
}

// A list row still being edited is posted, and cancelled only if posting fails, so that the form
// can close after the message. A pending row of the detail is cancelled outright. tAcik, tAcikD
// and tAcikRD keep datasets open that were open before the form was shown.
void TFStdAdo::FormClose(TCloseAction& Action)
{
    Q_UNUSED(Action);
    if (tDBG->Active() && tDBG->State() != TDataSetState::dsBrowse) {
        try {
            tDBG->Post();
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            ShowMsg(QString::fromUtf8(e.what()) + QStringLiteral(" : Form Kapanacaktır ! Kayıt Yapılamadı."));
            RunGuarded([this] { tDBG->Cancel(); });
        }
    }
    try {
        if (tDBG->Filtered())
            tDBG->SetFiltered(false);
        if (!tAcik)
            tDBG->Close();
        SetStatusText(QString());
        if (TSD && DetailDataSet()) {
            TDDSet* d = DetailDataSet();
            if (d->Active() && d->State() != TDataSetState::dsBrowse)
                d->Cancel();
            if (!tAcikD)
                d->Close();
        }
        if (TDDSet* rd = RecordDetailDataSet(); rd && !tAcikRD && rd->Active()) {
            if (rd->State() != TDataSetState::dsBrowse)
                rd->Cancel();
            rd->Close();
        }
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()) + QStringLiteral(" : Table Kapatılamıyor"));
    }
    SecModu = false;
    if (Program().MdiOn)
        RemoveFormTab(this);
}

// A count equal to the row limit means that there may be more rows than shown. With eTop "500" and
// 500 rows the text asks for a filter; with 499 rows it gives the plain total. An empty eTop does
// not convert to a number and also gives the plain total.
void TFStdAdo::RecordNoShow()
{
    const qint64 n = tDBG->Active() ? tDBG->RecordCount() : 0;
    bool ok = false;
    const qint64 top = tDBG->eTop.toLongLong(&ok);
    if (ok && n != 0 && n == top)
        LCount->setText(TranslateText(QStringLiteral("İlk ")) + ListCountText(n) +
                        TranslateText(QStringLiteral(" Kayıt ... Hepsi İçin % İle Filitreleyiniz... ")));
    else if (Program().TranslateOn)
        LCount->setText(QStringLiteral("Total : ") + ListCountText(n) + QStringLiteral(" Records"));
    else
        LCount->setText(QStringLiteral("Toplam : ") + ListCountText(n) + QStringLiteral(" Kayıt"));
}

// Stores the columns of the grid on the page in view; the grids of the other pages are not saved.
// The system password is asked only when the setting is "1", and its default is "0".
void TFStdAdo::FormTasariminiKaydet()
{
    if (ReadSetting(QStringLiteral("Genel"), QStringLiteral("Form Tasarımını Kaydet Şifreli"), QStringLiteral("0")) ==
            QLatin1String("1") &&
        !AskSystemPassword())
        return;
    auto columnsOf = [](TDataGrid* grid) {
        // Widths and positions that the user dragged live in the view's header, so they are
        // brought into the model before the columns are read. Hidden columns are left out of the
        // result.
        grid->SyncColumnsFromView();
        QList<TTnmColumn> cols;
        for (const TGridColumn& g : grid->Model()->Columns())
            if (g.visible) {
                const TField* f = grid->Model()->DataSet() ? grid->Model()->DataSet()->FindField(g.field) : nullptr;
                // The list writes the field's display name, the record detail its title.
                cols << TTnmColumn{g.field, g.caption.isEmpty() && f ? f->DisplayLabel() : g.caption, g.width};
            }
        return cols;
    };
    TStdAdoLayout layout(LayoutPath(), StdAdoWindowLayoutName(objectName()));
    const int page = ActivePage();
    if (page == 2 && DBD)
        layout.SaveDesign(TStdAdoLayout::Page::Detail, columnsOf(DBD));
    else if (page == 1 && RDBD && RecordDetailDataSet())
        layout.SaveDesign(TStdAdoLayout::Page::Record, columnsOf(RDBD));
    else if (page == 0)
        layout.SaveDesign(TStdAdoLayout::Page::List, columnsOf(DBG));
    else
        return;
    // Read again: a column made too narrow is gone.
    Layout = layout.Load({OrgCaption(), Layout.maxRows, DetailDataSet() != nullptr, RecordDetailDataSet() != nullptr, {}, {}});
    buildColumns();
    if (DBD && DetailDataSet())
        buildDetailColumns(DBD, Layout.detailColumns, false);
    if (RDBD && RecordDetailDataSet())
        buildDetailColumns(RDBD, Layout.recordDetailColumns, true);
}

void TFStdAdo::AlanlarListedenSe1Click()
{
    if (!AskSystemPassword())
        return;
    TStdAdoLayout layout(LayoutPath(), StdAdoWindowLayoutName(objectName()));
    const QString section = QStringLiteral("Alanlar");
    // The keys of this section are the fields now shown, and they fill the right-hand list in file
    // order. The left-hand list gets the dataset's other fields. The comparison ignores case, so a
    // field spelled differently in the file is not offered twice. Nothing is written unless the
    // dialog ends with OK.
    const QStringList keys = layout.Ini().ReadSection(section);
    TFKolonD chooser(this);
    chooser.EnsureCreated();
    for (int i = 0; i < tDBG->FieldCount(); ++i)
        if (!keys.contains(tDBG->Field(i)->FieldName(), Qt::CaseInsensitive))
            chooser.SrcList->addItem(tDBG->Field(i)->FieldName());
    chooser.DstList->addItems(keys);
    chooser.SetButtons();
    if (ExecModalDialog(chooser) != mrOk)
        return;
    QList<QPair<QString, QString>> chosen;
    for (const QString& name : chooser.Chosen()) {
        // A column kept keeps its caption; a new one takes the field's label.
        QString caption;
        if (keys.contains(name, Qt::CaseInsensitive))
            caption = ParseTnmColumn(name, layout.Ini().ReadString(section, name)).caption;
        else if (const TField* f = tDBG->FindField(name))
            caption = f->DisplayLabel();
        chosen << qMakePair(name, caption);
    }
    layout.SaveChooser(chosen, DBG->width());
    AlanlariOku();
}

// --- Filter and search ---------------------------------------------------------------

bool TFStdAdo::Filitrele()
{
    // The dataset is closed and opened again below, which would lose a row still being edited. It
    // is posted first, and if that fails the filter stops with a message and the list stays as it
    // is.
    if (tDBG->State() == TDataSetState::dsEdit || tDBG->State() == TDataSetState::dsInsert) {
        try {
            tDBG->Post();
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            AbortWithMessage(TranslateText(QStringLiteral("Kayıt yapılamadı : ")) + QString::fromUtf8(e.what()));
        }
    }
    TStdAdoQuery q;
    q.table = tDBG->TableNameFind();
    q.top = QString::number(Layout.maxRows);
    // The form's own condition is the starting point, not tDBG->eFilter. That one holds the
    // complete condition of the last query, and building on it would add the old boxes again with
    // each call.
    q.eFilter = OrgEFilter;
    const QHash<QString, QString> values = DBG->FilterBar()->Values();
    for (const TGridColumn& g : DBG->Model()->Columns())
        if (!values.value(g.field).trimmed().isEmpty())
            q.boxes << qMakePair(g.field, values.value(g.field));
    // The visibility test matters as well as the tick: a layout without a date filter hides the
    // check box, and a hidden box must not limit the list.
    if (cbTarihFiltreVar->isChecked() && cbTarihFiltreVar->isVisibleTo(this)) {
        // A column with times compares the whole day, a plain date column the date.
        const QString day = dtpTarih->date().toString(QStringLiteral("dd.MM.yyyy"));
        // For 5 March 2024 a column with times is asked for "05.03.2024" and a plain date column
        // for "=05.03.2024". The condition goes in beside those of the filter boxes.
        q.boxes << qMakePair(Layout.dateField, Layout.dateFieldHasTime ? day : QStringLiteral("=") + day);
    }
    q.tabField = FilitrelemeAlani;
    q.tabCaption = TabFilitresi;
    q.extra = ExtraFilter;
    q.sortField = SortField;
    q.eOrder = m_orgOrder;
    // On by default, but it needs both name fields in the table. With the setting off, or with one
    // of the fields missing, nameSearchFields stays empty.
    if (ReadSetting(QStringLiteral("Onburo"), QStringLiteral("Listede Isim Ararken 1. ve 2. Kisi de Birlikte Ara"),
                    QStringLiteral("1")) == QLatin1String("1") &&
        tDBG->FindField(QStringLiteral("MADI1")) && tDBG->FindField(QStringLiteral("MADI2")))
        q.nameSearchFields = {QStringLiteral("MADI1"), QStringLiteral("MADI2")};
    TStdAdoSelect s;
    try {
        s = BuildStdAdoSelect(q, FilterFields(), Dialect());
    } catch (const EFilterError& e) {
        AbortWithMessage(e.message());
    }
    SBar->setText(s.sql);
    SetStatusText(s.sql);
    // The same statement on an open list would bring the same query again, so nothing is done, and
    // false tells the caller that the list was not reopened. A closed dataset is opened even when
    // the text has not changed.
    if (s.sql == m_lastSql && tDBG->Active())
        return false;
    AllFilter = s.allFilter;
    // The dataset keeps the whole condition (a requery shows the same rows); the form's
    // own condition and order stay in OrgEFilter and m_orgOrder.
    tDBG->Close();
    tDBG->eFilter = AllFilter;
    // When the builder dropped the row limit, eTop is emptied too. RecordNoShow then reads no
    // limit and shows the plain total instead of the hint about the first rows.
    tDBG->eTop = s.topKept ? q.top : QString();
    tDBG->eOrder = SortField.isEmpty() ? m_orgOrder : FilterIdent(SortField);
    tDBG->Open();
    m_lastSql = s.sql;
    DBG->Model()->Refresh();
    RecordNoShow();
    return true;
}

void TFStdAdo::SBSilClick()
{
    DBG->FilterBar()->Clear();
    Filitrele();
}

void TFStdAdo::TitleClick(const QString& field)
{
    SortField = ToggleSortField(SortField, field);
    Filitrele();
}

// An index of -1, which a tab bar reports when it has no current tab, means no tab filter.
// Otherwise the tab's complete text, number included, is handed to the query builder.
void TFStdAdo::TabGChange(int index)
{
    TabFilitresi = index >= 0 ? TabG->tabText(index) : QString();
    Filitrele();
}

// The text is parsed before anything changes. When the parser throws, the assignment does not
// happen, so the old extra filter and the text shown for it stay in force. The box for it is
// visible only while it holds text.
bool TFStdAdo::SetExtraFilter(const QString& text)
{
    try {
        ExtraFilter = ParseExtraFilter(text, FilterFields());
    } catch (const EExtraFilterError& e) {
        ShowMsg(e.message());
        return false;
    }
    EkFilitre->setText(text.trimmed());
    EkFilitre->setVisible(!EkFilitre->text().isEmpty());
    Filitrele();
    return true;
}

void TFStdAdo::SBEkFilitreClick()
{
    if (!AskOperationPassword(QStringLiteral("Ek Filitre Şifresi"), QString()))
        return;
    QString text = EkFilitre->text();
    if (AskExtraFilter && AskExtraFilter(text))
        SetExtraFilter(text);
}

// Finds the first shown row whose text begins with the given one, ignoring case; "12" finds 12 as
// well as 1200. Rows are read through ViewValue without moving the current record, so a search
// without a hit leaves the list where it was.
bool TFStdAdo::Bul(const QString& text)
{
    if (!tDBG->Active() || LBulField.isEmpty() || text.isEmpty())
        return false;
    const TField* f = tDBG->FindField(LBulField);
    if (!f)
        return false;
    if (IsDateTimeType(f->DataType())) {
        if (text.size() != 5 && text.size() != 10)
            return false;   // still being typed
        // For a date field "05.03" is completed with the current year, but just to check that it
        // is a real date. The comparison below still uses the five characters typed. Other lengths
        // count as unfinished and end the search without a message.
        const QString full = text.size() == 5 ? text + QLatin1Char('.') + QString::number(QDate::currentDate().year()) : text;
        if (!QDate::fromString(full, QStringLiteral("dd.MM.yyyy")).isValid())
            AbortWithMessage(TranslateText(QStringLiteral("Tarihi Lütfen Tam Giriniz !")));
    }
    const int column = f->Index();
    for (int row = 0; row < tDBG->ViewRowCount(); ++row) {
        const QString value = TField::ValueText(f->DataType(), tDBG->ViewValue(row, column));
        if (value.startsWith(text, Qt::CaseInsensitive)) {
            // View rows count from 0 and record numbers from 1. The dataset and the grid are moved
            // separately, so both have to be set to the same row.
            tDBG->SetRecNo(row + 1);
            DBG->View()->selectRow(row);
            return true;
        }
    }
    return false;
}

// Runs at each change of the search text, so a list above the limit is left alone, by default 2000
// rows while choosing and 100 otherwise. There the search still works through the button or Enter,
// which call Bul directly.
void TFStdAdo::EAraChange()
{
    if (!tDBG->Active())
        return;
    const QString key = SecModu ? QStringLiteral("SECMODU nda otomatik arama yapilacak maximum kayit sayisi")
                                : QStringLiteral("NORMAL MOD da otomatik arama yapilacak maximum kayit sayisi");
    bool ok = false;
    int limit = ReadSetting(QStringLiteral("Genel Tanimlar"), key, SecModu ? QStringLiteral("2000") : QStringLiteral("100"))
                    .trimmed()
                    .toInt(&ok);
    if (!ok)
        limit = SecModu ? 2500 : 100;
    if (tDBG->RecordCount() > limit)
        return;
    // Emptying the box returns to the first row and removes the marking that the last hit left.
    if (EAra->text().isEmpty()) {
        tDBG->First();
        DBG->View()->clearSelection();
        return;
    }
    Bul(EAra->text());
}

// Writes one LOG row about the current record. ICERIK1 receives the fields with their values and
// DEGISIKLIK a short list of the changes. The first field serves as the record's key, so it is
// written but not compared. A failed insert gives a message and is not passed on, so it cannot
// stop the caller's work.
void TFStdAdo::LogTut()
{
    if (ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Log Tutma Aktif"), QStringLiteral("1")) != QLatin1String("1"))
        return;
    TZenkoraDB* db = tDBG->EffectiveConnection();
    // A connection that carries a user code gets no row from here, and neither does a dataset
    // whose fields are not known.
    if (!db || !db->eUserCode.isEmpty() || tDBG->FieldCount() == 0)
        return;
    auto label = [](const TField* f) { return f->FieldName().leftJustified(12, QLatin1Char(' ')) + QStringLiteral("\t:"); };
    auto quoted = [](const QString& v) { return QLatin1Char('"') + v + QLatin1Char('"'); };
    const TField* first = tDBG->Field(0);
    QString content = label(first) + quoted(first->AsString());
    QString changes;
    for (int i = 1; i < tDBG->FieldCount(); ++i) {
        const TField* f = tDBG->Field(i);
        // value(i) gives an invalid QVariant when OldRecord is shorter than the field list.
        // Together with the isValid test below, a field without an old value is logged with its
        // new text alone.
        const QVariant old = OldRecord.value(i);
        const QString now = f->AsString();
        const QString was = TField::ValueText(f->DataType(), old);
        if (now.isEmpty() && was.isEmpty())
            continue;
        content += QStringLiteral("\r\n") + label(f);
        // A date whose new value is null or not later than 30.12.1899 does not count as changed;
        // the line then shows the new text without the old one.
        const bool dateOk = !IsDateTimeType(f->DataType()) || (!f->IsNull() && f->Value().toDateTime().date() > QDate(1899, 12, 30));
        if (IslemMode == QLatin1String("YENILE") && !old.isNull() && old.isValid() && dateOk && now != was) {
            // A quantity changed from 10 to 12 gives "10" --> "12" on its line in the content and
            // 10->12 in the summary. Modes other than YENILE write the new values only.
            content += QLatin1Char(' ') + quoted(was) + QStringLiteral("\t-->\t");
            changes += was + QStringLiteral("->") + now + QLatin1Char(' ');
        }
        content += QLatin1Char(' ') + quoted(now);
    }
    QString host, ip;
    if (HostNameAndAddress(host, ip) && !host.isEmpty())
        content += QStringLiteral("\r\nHost and IP : ") + host + QLatin1Char(' ') + ip;
    const QDateTime now = QDateTime::currentDateTime();
    // The texts are cut before they are bound: the user to 30 characters, table name and key to
    // 50, the summary to 100. Long change lists therefore lose their end in DEGISIKLIK, while
    // ICERIK1 takes the content whole.
    try {
        // [USER] and [TABLE] are reserved words; every value is bound.
        db->ExecSql(QStringLiteral("INSERT INTO LOG (TARIH,SAAT,[USER],ISLEM,[TABLE],KAYITNO,DEGISIKLIK,ICERIK1) "
                                   "VALUES (?,?,?,?,?,?,?,?)"),
                    {QDateTime(now.date(), QTime(0, 0)), now.time().toString(QStringLiteral("HH:mm:ss")),
                     (FSDM ? FSDM->User : QString()).left(30), IslemMode, tDBG->TableNameFind().left(50),
                     first->AsString().left(50), changes.left(100), content});
    } catch (const std::exception& e) {
        ShowMsg(QStringLiteral("Log Tutulamıyor; ") + QString::fromUtf8(e.what()));
    }
}

// Returns an open dataset with the log rows of the current record, or null when there is no
// record. The first field is taken as the key. The caller owns the result; RecordHistoryClick
// keeps it in a unique_ptr.
TDDSet* TFStdAdo::RecordHistory()
{
    if (!tDBG->Active() || tDBG->IsEmpty() || tDBG->FieldCount() == 0)
        return nullptr;
    const TField* key = tDBG->Field(0);
    auto* log = new TDDSet();
    log->Connection = tDBG->EffectiveConnection();
    log->eTableName = QStringLiteral("LOGLISTESI");
    log->eFilter = RecordHistoryFilter(tDBG->TableNameFind(), TField::ValueText(key->DataType(), key->Value()));
    log->eOrder = QStringLiteral("LOGID");
    log->eAllowedUpdateKinds = {};
    log->Open();
    return log;
}

void TFStdAdo::RecordHistoryClick()
{
    if (!tDBG->Active() || tDBG->IsEmpty() || tDBG->FieldCount() == 0)
        return;
    // The program's log list form when it has one.
    if (const TFormClass* logForm = FindFormClass(QStringLiteral("TFLog"))) {
        const TField* key = tDBG->Field(0);
        QPointer<TFormML> instance;
        ShowStdForm(*logForm, instance, 0,
                    RecordHistoryFilter(tDBG->TableNameFind(), TField::ValueText(key->DataType(), key->Value())), true,
                    this);
        return;
    }
    // log has to be declared before view. Locals are destroyed in reverse order, so the dialog and
    // its grid are gone before the dataset they show.
    std::unique_ptr<TDDSet> log(RecordHistory());
    if (!log)
        return;
    TFormML view(this);
    view.setObjectName(QStringLiteral("FLog"));
    view.setWindowTitle(TranslateText(QStringLiteral("Log Listesi")));
    auto* layout = new QVBoxLayout(&view);
    auto* grid = new TDataGrid(&view);
    layout->addWidget(grid);
    grid->SetDataSet(log.get());
    // The log's columns as they are: without them the rows would show nothing.
    grid->Model()->CreateColumnsFromFields();
    // Closed with its button or Escape, as every list window.
    auto* close = new QPushButton(QStringLiteral("&Kapat"), &view);
    close->setObjectName(QStringLiteral("BtnKapat"));
    layout->addWidget(close, 0, Qt::AlignRight);
    view.SetCancelButton(close);
    connect(close, &QPushButton::clicked, &view, [&view] {
        view.SetModalResult(mrCancel);
        view.close();
    });
    view.resize(900, 400);
    view.EnsureCreated();
    ExecModalDialog(view);
}

// --- Printing ----------------------------------------------------------------------------

void TFStdAdo::ReportClick()
{
    if (ChooseOutputKind && !ChooseOutputKind())
        return;
    if (!tDBG->Active() || tDBG->IsEmpty())
        AbortWithMessage(TranslateText(QStringLiteral("Yazdırılacak Kayıt Yok ! ")));
    // The layout file is made from the grid's columns when there is none yet. This comes before
    // the question, so the file exists even when the user then answers no.
    WriteLayoutIfMissing(listLayoutPath(), listLayoutLines());
    const QString header = Panel1->text();
    if (!AskYesNoCancel(header + QLatin1Char(' ') + TranslateText(QStringLiteral("Yazdırılacaktır. Emin misiniz ? "))))
        return;
    // ReportTitle belongs to the whole program and is only borrowed for this report. It is
    // restored after success and in the catch block alike, as are the dataset's controls; a new
    // way out of this method has to do both.
    const QString oldTitle = Program().ReportTitle;
    Program().ReportTitle = header;
    tDBG->DisableControls();
    try {
        // The report's outputs that go by the fields (its workbook) hold the grid's.
        DBG->SyncColumnsFromView();
        // shown lives until the end of the try block, so its effect on the fields ends before the
        // controls are enabled again.
        const TFieldsOfColumnsScope shown(tDBG, DBG->Model()->Columns());
        RunStdAdoReport(objectName().left(8) + QStringLiteral(".Lst"), tDBG, tDBG);
    } catch (...) {
        tDBG->EnableControls();
        Program().ReportTitle = oldTitle;
        throw;
    }
    tDBG->EnableControls();
    Program().ReportTitle = oldTitle;
}

// The first eight characters of the object name make the file name: FSIPARISLISTE gives
// FSIPARIS.Lst. Two forms that share these eight characters share the layout file too.
QString TFStdAdo::listLayoutPath() const
{
    return StdAdoReportPath(objectName().left(8) + QStringLiteral(".Lst"));
}

QStringList TFStdAdo::listLayoutLines()
{
    DBG->SyncColumnsFromView();
    QList<TListLayoutColumn> cols;
    // Columns that are hidden, or whose field the dataset lacks, do not get into the layout: the
    // field's data type is needed for each one.
    for (const TGridColumn& g : DBG->Model()->Columns())
        if (g.visible)
            if (const TField* f = tDBG->FindField(g.field))
                cols << TListLayoutColumn{g.field, g.caption, g.width, f->DataType()};
    return StdAdoListLayout(cols, Layout.listTitle, Program().TranslateOn);
}

void TFStdAdo::ListeCiktisiniDizaynEt()
{
    if (!ConfirmMsg(TranslateText(QStringLiteral("Mevcut Forma Göre Liste Çıktı Dizaynı Yeniden Yapılacak"))))
        return;
    // The old file has to go first, because the call below writes only where a file is missing.
    // Changes made to it by hand are lost, which is why the user is asked beforehand.
    QFile::remove(listLayoutPath());
    WriteLayoutIfMissing(listLayoutPath(), listLayoutLines());
    ShowMsg(TranslateText(QStringLiteral("Mevcut Forma Göre Liste Çıktı Dizaynı Yapıldı")));
}

// Marks the rows from the current one down to the last; rows above it are not passed on. To mark
// the whole list the first row has to be the current one. qMax turns a negative row number into 0.
void TFStdAdo::HepsiniSec()
{
    if (!tDBG->Active() || tDBG->IsEmpty())
        return;
    QList<int> rows;
    for (int r = qMax(0, tDBG->ViewCurrentRow()); r < tDBG->ViewRowCount(); ++r)
        rows << r;
    DBG->SelectRows(rows);
}

void TFStdAdo::buildMenu()
{
    PupM = new QMenu(this);
    PupM->setObjectName(QStringLiteral("PupM"));
    auto item = [this](const QString& caption, auto f) {
        QAction* a = PupM->addAction(TranslateText(caption));
        connect(a, &QAction::triggered, this, [f] { RunGuarded(f); });
    };
    // Layout files open in the text editor only after the system password.
    auto edit = [](const QString& path) {
        return [path] {
            if (AskSystemPassword())
                OpenInNotepad(path);
        };
    };
    item(QStringLiteral("Kayıt Tarihçesi (Log)"), [this] { RecordHistoryClick(); });
    // edit returns a function, and the second pair of brackets runs it at once. The path is thus
    // worked out when the entry is clicked, not when the menu is built.
    item(QStringLiteral("Liste Çıktısı Dizaynını Göster"), [this, edit] { edit(listLayoutPath())(); });
    item(QStringLiteral("Liste Çıktısını Otomatik Dizayn Et"), [this] { ListeCiktisiniDizaynEt(); });
    item(QStringLiteral("Kayıt Yaz Formu Dizaynı"),
         [this, edit] { edit(StdAdoReportPath(objectName().left(8) + QStringLiteral(".Rpf")))(); });
    // Detail files take a leading "D" and seven characters of the object name, again eight in all:
    // FSIPARIS gives DFSIPARI.Lst.
    item(QStringLiteral("Detay Listesi Rapor Dizaynı"),
         [this, edit] { edit(StdAdoReportPath(QStringLiteral("D") + objectName().left(7) + QStringLiteral(".Lst")))(); });
    item(QStringLiteral("Detay Listesi Kayıt Yaz Formu "),
         [this, edit] { edit(StdAdoReportPath(QStringLiteral("D") + objectName().left(7) + QStringLiteral(".Rpf")))(); });
    PupM->addSeparator();
    item(QStringLiteral("Formda Gözükecek Alanları Seç"), [this] { AlanlarListedenSe1Click(); });
    item(QStringLiteral("Form Tasarım Dosyasını Aç"), [this, edit] { edit(LayoutPath())(); });
    item(QStringLiteral("Form Tasarımını Kaydet"), [this] { FormTasariminiKaydet(); });
    item(QStringLiteral("Dil Tasarımı"),
         [this] { OpenInNotepad(AppPaths::Resolve(QStringLiteral("Lng/") + objectName() + QStringLiteral(".Lng"))); });
    item(QStringLiteral("Tüm Kayıtları Seçili Yap"), [this] { HepsiniSec(); });
    item(QStringLiteral("Aktif Parametreler"), [this] {
        if (AskSystemPassword())
            ShowMsg(ActiveParametersText());
    });
    PupM->addSeparator();
    item(QStringLiteral("Telefon Rehberi"), [this] { RehberClick(); });
    item(QStringLiteral("Hesap Makinesi"), [] { RunCalculator(); });
    // The calculator's action is fetched as the last one added. An entry inserted between these
    // two lines would get the shortcut instead.
    PupM->actions().last()->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12));
    item(QStringLiteral("Yetki Tanımları"), [this] { YetkiTanimlariClick(); });
    item(QStringLiteral("Rapor Tasarımı"), [this] { RaporTasarimClick(); });
    for (TDataGrid* grid : {DBG, RDBD.data(), DBD.data()}) {
        if (!grid)
            continue;
        grid->View()->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid->View(), &QWidget::customContextMenuRequested, this,
                [this, grid](const QPoint& pos) { PupM->popup(grid->View()->viewport()->mapToGlobal(pos)); });
    }
}

QString TFStdAdo::ActiveParametersText() const
{
    QStringList lines;
    lines << QStringLiteral("Form : ") + objectName() + QStringLiteral(" (") + OrgCaption() + QLatin1Char(')');
    lines << QStringLiteral("Tasarım Dosyası : ") + LayoutPath();
    lines << QStringLiteral("Tablo : ") + tDBG->TableNameFind();
    lines << QStringLiteral("Açılırken Max Kayıt : ") + QString::number(Layout.maxRows);
    lines << QStringLiteral("Tarih Filitresi Aktif : ") + (Layout.dateFilter ? Layout.dateField : QStringLiteral("0"));
    lines << QStringLiteral("Listeden Bilgi Girilemesin : ") + (Layout.listReadOnly ? QStringLiteral("1") : QStringLiteral("0"));
    lines << QStringLiteral("Tab de kullanilacak Alan : ") + FilitrelemeAlani;
    lines << QStringLiteral("Zorunlu Alanlar : ") + Layout.required.join(QStringLiteral(", "));
    lines << QStringLiteral("Ek Filitre : ") + EkFilitre->text();
    lines << QStringLiteral("SQL : ") + tDBG->CommandText;
    return lines.join(QLatin1Char('\n'));
}

void TFStdAdo::RehberClick()
{
    const TFormClass* rehber = FindFormClass(QStringLiteral("TFRehber"));
    if (!rehber)
        AbortWithMessage(TranslateText(QStringLiteral("Telefon rehberi bu programda yok.")));
    QPointer<TFormML> instance;
    ShowModalForm(*rehber, instance, 0, this);
}

// Prints the current record. The user is asked for a report only when the layout names two or
// more; with fewer, the object name is the base name. No chooser, or an answer outside the list,
// ends the method before a dataset is touched.
void TFStdAdo::PrintRecClick()
{
    TStdAdoLayout layout(LayoutPath(), StdAdoWindowLayoutName(objectName()));
    QString base = objectName();
    bool fr3 = false;
    if (layout.Exists()) {
        const QList<QPair<QString, QString>> reports = layout.Reports(objectName());
        if (reports.size() >= 2) {
            QStringList names;
            for (const auto& r : reports)
                names << r.first;
            const int chosen = ChooseReport ? ChooseReport(names) : -1;
            if (chosen < 0 || chosen >= reports.size())
                return;
            base = reports[chosen].second;
        }
        fr3 = layout.UseFr3Design();
    }
    // The detail grids' datasets are opened for the print and closed again afterwards.
    TDDSet* rd = RecordDetailDataSet();
    TDDSet* d = DetailDataSet();
    QList<TDDSet*> opened;
    tDBG->DisableControls();
    // The guard also runs when the report or an open fails. It closes just the datasets in opened,
    // so a detail that was already open stays open and keeps its position under the control of its
    // owner.
    const auto restore = qScopeGuard([&] {
        for (TDDSet* ds : opened) {
            ds->Close();
            ds->EnableControls();
        }
        tDBG->EnableControls();
    });
    for (TDDSet* ds : {rd, d})
        if (ds) {
            if (!ds->Active()) {
                ds->Open();
                // A dataset enters the list only after Open has succeeded, so the guard does not
                // close one that never opened.
                opened << ds;
                ds->DisableControls();
            }
        }
    if (fr3) {
        if (!RunFr3RecordReport)
            AbortWithMessage(TranslateText(QStringLiteral("Rapor motoru yüklenmedi")));
        RunFr3RecordReport(base + QStringLiteral(".FR3"), tDBG, rd, d);
    } else {
        // The text report takes a single detail: the detail grid's dataset, else the record
        // detail's, else the list itself. The FR3 report above gets both details, and either may
        // be null.
        RunStdAdoReport(base + QStringLiteral(".Rpf"), tDBG, d ? d : rd ? rd : tDBG);
    }
}

// Prints the current record with the form's own .Rpf file, which is first made from the dataset's
// fields if missing. Unlike PrintRecClick it offers no choice of reports and opens only the detail
// grid's dataset, which is closed again if it was closed before.
void TFStdAdo::IslemleriIleYazdir()
{
    if (!tDBG->Active() || tDBG->IsEmpty())
        return;
    const QString name = objectName().left(8) + QStringLiteral(".Rpf");
    WriteLayoutIfMissing(StdAdoReportPath(name), StdAdoRecordLayout(*tDBG));
    if (!ConfirmMsg(TranslateText(QStringLiteral("Kayıt Yazdırılacaktır. Emin misiniz ? "))))
        return;
    TDDSet* d = DetailDataSet();
    const bool opened = d && !d->Active();
    if (opened)
        d->Open();
    const auto close = qScopeGuard([&] {
        if (opened)
            d->Close();
    });
    RunStdAdoReport(name, tDBG, d ? d : tDBG);
}

// --- Editing -----------------------------------------------------------------------------

using namespace StdAdoInternal;

// The button's state is tested again here because KaydetVeYeni calls this method directly, without
// a click. A read-only dataset gets no new row, but the record page is shown all the same.
void TFStdAdo::NewRecClick()
{
    if (!NewRec->isEnabled())
        return;
    IslemMode = QStringLiteral("EKLE");
    OldRecord = QVariantList(tDBG->FieldCount());
    if (!readOnly(tDBG)) {
        if (!tDBG->Active())
            tDBG->Open();
        tDBG->Append();
    }
    RecordShow();
    // The four buttons are used without a null test, so a form with a record page must have
    // created every one of them.
    if (TSR)
        for (QPushButton* b : {BtnKaydet, BitBtn10, KYaz, BitBtn22})
            b->setEnabled(true);
}

void TFStdAdo::EditRecClick()
{
    if (!EditRec->isEnabled() || !tDBG->Active() || tDBG->IsEmpty())
        return;
    IslemMode = QStringLiteral("YENILE");
    // The old values are copied before the record can be changed, since afterwards the fields give
    // the new ones and LogTut would find no difference.
    OldRecord.clear();
    for (int i = 0; i < tDBG->FieldCount(); ++i)
        OldRecord << tDBG->Field(i)->Value();
    if (!readOnly(tDBG))
        tDBG->Edit();
    RecordShow();
}

void TFStdAdo::CloneRecClick()
{
    if (!CloneRec->isEnabled() || !tDBG->Active() || tDBG->IsEmpty())
        return;
    OldRecord = QVariantList(tDBG->FieldCount());
    IslemMode = QStringLiteral("COGALT");
    QVector<QVariant> copy(tDBG->FieldCount());
    // The values are copied out first because Insert makes a new row current; from then on the
    // fields no longer give the source row.
    for (int i = 0; i < tDBG->FieldCount(); ++i)
        copy[i] = tDBG->Field(i)->Value();
    tDBG->Insert();
    for (int i = 0; i < tDBG->FieldCount(); ++i) {
        TField* f = tDBG->Field(i);
        // The copy rules decide field by field, and read-only fields are skipped even when the
        // rules would copy them. The new row stays unsaved until the user stores it, so cancelling
        // leaves no copy behind.
        if (CloneCopiesField(*f, i, copy[i], TCloneRules{}) && !f->ReadOnly())
            f->SetValue(copy[i]);
    }
    DBG->Model()->Refresh();
    RecordShow();
}

void TFStdAdo::KayitSil()
{
    // Deleting works from the list page only. The page is tested here as well as the button, so a
    // call from another page does nothing.
    if (!DeleteRec->isEnabled() || ActivePage() != 0 || !tDBG->Active() || tDBG->IsEmpty() || readOnly(tDBG))
        return;
    IslemMode = QStringLiteral("SIL");
    OldRecord = QVariantList(tDBG->FieldCount());
    // The list is refreshed on failure too: when several rows are marked, some may already be gone
    // before a later one fails.
    const auto refresh = qScopeGuard([this] {
        DBG->Model()->Refresh();
        RecordNoShow();
    });
    try {
        deleteMarkedRows(DBG, tDBG);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        const QString msg = QString::fromUtf8(e.what());
        QString table;
        if (IsForeignKeyDeleteError(msg, table))
            AbortWithMessageFmt(QStringLiteral("Silinen kayıtla ilişkili kayıtlar olduğu için kayıt silinemiyor! "
                                               "İlişkili tablo: %s"),
                                {table});
        AbortWithMessage(msg);
    }
}

// Aborts at the first required field without a value and names it by its label. Outside insert and
// edit state it checks nothing. A required name that the dataset lacks is passed over, so an
// outdated layout does not block saving.
void TFStdAdo::ZorunluAlanKontrol()
{
    if (!editing(tDBG))
        return;
    for (const QString& name : Layout.required) {
        const TField* f = tDBG->FindField(name);
        // An empty text is stored as NULL on post: it counts as missing too.
        if (f && (f->IsNull() || (IsStringType(f->DataType()) && f->AsString().trimmed().isEmpty())))
            AbortWithMessage(f->DisplayLabel() + TranslateText(QStringLiteral(
                                                     " Alanı Doldurulması Zorunludur\rLütfen Kaydetmeden Önce Bu Alanı Doldurunuz")));
    }
}

// Stores the record and its detail rows. Failures leave through an exception, so the callers do
// not reach leaveRecord and the record page stays open with the user's input. The required fields
// are checked before the first write.
void TFStdAdo::saveRecord()
{
    // The open cell editor commits when it loses the focus.
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    ZorunluAlanKontrol();
    TDDSet* rd = RecordDetailDataSet();
    try {
        if (tDBG->Active() && tDBG->State() != TDataSetState::dsBrowse) {
            if (batch(tDBG)) {
                // The detail rows go first, then the header.
                if (batch(rd) && rd->Active()) {
                    if (editing(rd))
                        rd->Post();
                    applyBatch(rd);
                }
                tDBG->Post();
                applyBatch(tDBG);
            } else {
                tDBG->Post();
            }
        }
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        AbortWithMessage(TranslateText(QStringLiteral("Kayıt yapılamadı : ")) + QString::fromUtf8(e.what()));
    }
    // Without batch updates the header has been posted by now, and its detail rows follow. A
    // failure here leaves the header stored, which is why the message speaks of the detail
    // separately.
    if (!batch(tDBG) && rd && rd->Active()) {
        try {
            if (editing(rd))
                rd->Post();
            applyBatch(rd);
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            AbortWithMessage(TranslateText(QStringLiteral("Detay kaydı yapılamadı : ")) + QString::fromUtf8(e.what()));
        }
    }
    if (rd && !tAcikRD && rd->Active())
        rd->Close();
    DBG->Model()->Refresh();
    RecordNoShow();
}

// AP 1 means that the form was opened for this one record: the value of its first field is left
// for the caller in SelectedRecordValue and the form closes. In the other case the form goes back
// to the list page.
void TFStdAdo::leaveRecord()
{
    if (AP == 1) {
        Program().SelectedRecordValue = tDBG->Active() && !tDBG->IsEmpty() ? tDBG->Field(0)->AsString() : QString();
        if (!KaydetYeni)
            closeWithOk();
        return;
    }
    SetActivePage(0);
    PCChange();
}

// The result is true whenever the method returns; a failed save leaves through the exception from
// saveRecord.
bool TFStdAdo::BtnKaydetClick()
{
    saveRecord();
    leaveRecord();
    return true;
}

// Undoes the detail before the header. For batch datasets Cancel drops the row being edited and
// CancelBatch the rows posted but not yet written to the database, so both are needed, in this
// order.
void TFStdAdo::BtnVazgecClick()
{
    if (TDDSet* rd = RecordDetailDataSet(); rd && rd->Active()) {
        if (batch(rd)) {
            rd->Cancel();
            rd->CancelBatch();
        } else {
            rd->Cancel();
        }
        if (!tAcikRD)
            rd->Close();
    }
    if (tDBG->Active()) {
        tDBG->Cancel();
        if (batch(tDBG))
            tDBG->CancelBatch();
    }
    DBG->Model()->Refresh();
    RecordNoShow();
    if (AP == 1) {
        close();   // opened for this one record
        return;
    }
    SetActivePage(0);
    PCChange();
}

void TFStdAdo::KaydetVeYeni()
{
    AP = 0;   // the form stays open from now on
    KaydetYeni = true;
    // If saving aborts, NewRecClick is not reached, and the guard still resets the flag. Otherwise
    // a later plain save would find it set.
    const auto reset = qScopeGuard([this] { KaydetYeni = false; });
    BtnKaydetClick();
    NewRecClick();
}

void TFStdAdo::KYazClick()
{
    // Both the required-field check and the post are skipped for a browsing record. Putting it
    // into edit state makes saveRecord carry them out before the record is printed.
    if (tDBG->Active() && tDBG->State() == TDataSetState::dsBrowse && !tDBG->IsEmpty())
        tDBG->Edit();
    saveRecord();
    PrintRecClick();
    if (TDDSet* rd = RecordDetailDataSet(); rd && !tAcikRD && rd->Active())
        rd->Close();
    leaveRecord();
}

// Outside selection mode this only moves the focus to the list. In selection mode the first
// field's value goes to SelectedRecordValue, Secildi records that a choice was made, and the modal
// result 99 ends the form. The caller reads the choice from those, not from the dataset.
void TFStdAdo::SelectRecClick()
{
    if (!SecModu) {
        DBG->View()->setFocus();
        return;
    }
    // Enter in a filter box filters; a choice needs a row.
    if (QLineEdit* box = qobject_cast<QLineEdit*>(focusWidget()); box && !box->text().isEmpty()) {
        Filitrele();
        return;
    }
    if (!tDBG->Active() || tDBG->IsEmpty())
        return;
    Program().SelectedRecordValue = tDBG->Field(0)->AsString();
    SecModu = false;
    Secildi = true;
    SetModalResult(99);
}

// Returns true when the key has been dealt with. The tests depend on their order: form-wide keys
// come first, then the filter and search boxes, and these leave through the base class before the
// keys for combos, grids and other controls are looked at. A key added further down therefore does
// not work in the search row.
bool TFStdAdo::FormKeyDown(QKeyEvent* key)
{
    // Keys of the number pad carry KeypadModifier. Without removing it, Delete on the pad would
    // fail the comparisons with NoModifier below.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const int k = key->key();
    const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
    if (ctrl && k == Qt::Key_Delete)
        return true;   // the grid's own row delete would skip the question
    if (ctrl && shift && k == Qt::Key_F12) {
        RunCalculator();
        return true;
    }
    if (ctrl && shift && k == Qt::Key_F11) {
        RunGuarded([this] { RehberClick(); });
        return true;
    }
    QWidget* focus = focusWidget();
    const bool browsing = !tDBG->Active() || tDBG->State() == TDataSetState::dsBrowse;
    const int page = ActivePage();
    if (k == Qt::Key_Escape) {
        if (!browsing)
            return false;   // the editor cancels its change first
        // Escape returns to the list only when the form began there. A form opened on its record
        // or detail page closes, and so does one already showing the list.
        if (page != 0 && AP == 0) {
            SetActivePage(0);
            RunGuarded([this] { PCChange(); });
        } else {
            close();
        }
        return true;
    }
    auto* box = qobject_cast<QLineEdit*>(focus);
    const bool filterBox = box && box->parentWidget() == DBG->FilterBar();
    const bool inList = focus && (focus == DBG->View() || DBG->View()->isAncestorOf(focus));
    // In the search box Home and End move through the list instead of the text. In the grid they
    // do so only while no row is being edited; otherwise they belong to the cell editor.
    if (page == 0 && tDBG->Active() && (focus == EAra || (inList && browsing)) &&
        (k == Qt::Key_End || k == Qt::Key_Home)) {
        k == Qt::Key_End ? tDBG->Last() : tDBG->First();
        return true;
    }
    if (filterBox && box->property("Tag").toInt() == 99 && (k == Qt::Key_Up || k == Qt::Key_Down)) {
        // A wide date box steps a day at a time; an empty one starts today.
        const QDate d = FilterDateValue(box->text());
        // Up goes back a day and Down forward: from "05.03.2024" they give "04.03.2024" and
        // "06.03.2024".
        const QDate next = d.isValid() ? d.addDays(k == Qt::Key_Up ? -1 : 1) : QDate::currentDate();
        box->setText(next.toString(QStringLiteral("dd.MM.yyyy")));
        return true;
    }
    if (enter && (filterBox || focus == dtpTarih)) {
        // dtpTarih has to be tested first, because box is null then. Enter in an empty filter box
        // filters too, which lifts the condition it held before, but the key is then passed on to
        // the base class.
        const bool hadText = focus == dtpTarih || !box->text().isEmpty();
        RunGuarded([this] { Filitrele(); });
        if (hadText)
            return true;
    }
    if (focus == EAra && tDBG->Active()) {
        if (k == Qt::Key_Up || k == Qt::Key_Down) {
            k == Qt::Key_Up ? tDBG->Prior() : tDBG->Next();
            return true;
        }
        if (enter) {
            // Enter searches whatever the number of rows, while the search during typing stops at
            // the limit in EAraChange.
            if (!EAra->text().isEmpty())
                RunGuarded([this] { Bul(EAra->text()); });
            return true;
        }
    }
    // The rest does not apply to the search row.
    const bool inSearchRow = focus && focus->parentWidget() == TSG.data() &&
                             (focus == EAra || focus == BBul || focus == EkFilitre || focus == SBEkFilitre ||
                              focus == SBSil || focus == cbTarihFiltreVar || focus == dtpTarih);
    if (inSearchRow || filterBox)
        return TFormML::FormKeyDown(key);
    if (ctrl && k == Qt::Key_Insert && page == 1) {
        static const QStringList keepOut{QStringLiteral("FAdisyon"), QStringLiteral("FMuhFisi"), QStringLiteral("FStokFis"),
                                         QStringLiteral("FFaturaT"), QStringLiteral("FSiparis"),
                                         QStringLiteral("FUretimTalep")};
        if (!keepOut.contains(objectName(), Qt::CaseInsensitive)) {
            // Stores the record and begins the next one without leaving the page. Edit has to come
            // first, since the required-field check does nothing in browse state. A missing value
            // aborts there, before Post and Append.
            RunGuarded([this] {
                if (tDBG->State() == TDataSetState::dsBrowse && !tDBG->IsEmpty())
                    tDBG->Edit();
                ZorunluAlanKontrol();
                tDBG->Post();
                tDBG->Append();
            });
            return true;
        }
    }
    if (auto* combo = qobject_cast<TLookupCombo*>(focus)) {
        if (k == Qt::Key_Delete && mods == Qt::NoModifier) {
            RunGuarded([combo] { combo->ClearValue(); });
            return true;
        }
        // While the list of the combo is closed, the arrow keys open it, so they cannot change the
        // value unseen.
        if ((k == Qt::Key_Up || k == Qt::Key_Down) && !combo->view()->isVisible()) {
            combo->showPopup();
            return true;
        }
    }
    // grid is also set when the focus is in a cell editor inside it. The later tests for focus ==
    // grid->View() are what leave Delete and Enter to that editor.
    TDataGrid* grid = nullptr;
    for (TDataGrid* g : {DBG, RDBD.data(), DBD.data()})
        if (g && focus && (focus == g->View() || g->View()->isAncestorOf(focus)))
            grid = g;
    if (grid && focus == grid->View() && k == Qt::Key_Delete && mods == Qt::NoModifier) {
        // A lookup cell is emptied through its key fields.
        const QModelIndex current = grid->View()->currentIndex();
        TField* f = current.isValid() ? grid->Model()->FieldOfColumn(current.column()) : nullptr;
        TDDSet* ds = grid->DataSet();
        if (f && f->Lookup() && !f->IsNull() && ds) {
            RunGuarded([&] {
                if (ds->State() == TDataSetState::dsBrowse)
                    ds->Edit();
                // Several key fields are separated by semicolons: "A;B" clears both A and B. The
                // record is put into edit state first when it is only being browsed.
                for (const QString& name : f->Definition().KeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                    ds->FieldByName(name)->Clear();
            });
            return true;
        }
    }
    if (enter) {
        if (page == 0 && SecModu && focus == SelectRec) {
            RunGuarded([this] { SelectRecClick(); });
            return true;
        }
        if (grid && focus == grid->View()) {
            RunGuarded([&] { GridEnter(grid); });
            // GridEnter may have added a row, so the count is shown again.
            if (page == 0)
                RecordNoShow();
            return true;
        }
        // On other controls Enter moves to the next one, as Tab does. Buttons keep it as their
        // click, and cell editors and the detail's search box handle it themselves.
        if (focus && !qobject_cast<QAbstractButton*>(focus) && !grid && focus != EAraD) {
            focusNextChild();
            return true;
        }
    }
    return TFormML::FormKeyDown(key);
}

// Moves to the next visible column, and after the last one to the first visible column: of a new
// row when the grid takes input, of the same row otherwise. The search goes by visual position. If
// columns 0, 1, 2 are shown in the order 2, 0, 1, Enter in column 0 leads to column 1. Without a
// current cell it starts before the first position.
void TFStdAdo::GridEnter(TDataGrid* grid)
{
    QTableView* view = grid->View();
    const QHeaderView* header = view->horizontalHeader();
    const QModelIndex current = view->currentIndex();
    // The next visible column in the order shown.
    int visual = current.isValid() ? header->visualIndex(current.column()) : -1;
    int next = -1;
    for (int v = visual + 1; v < header->count(); ++v)
        if (!header->isSectionHidden(header->logicalIndex(v))) {
            next = header->logicalIndex(v);
            break;
        }
    int first = -1;
    for (int v = 0; v < header->count() && first < 0; ++v)
        if (!header->isSectionHidden(header->logicalIndex(v)))
            first = header->logicalIndex(v);
    int row = current.isValid() ? current.row() : 0;
    TDDSet* ds = grid->DataSet();
    if (next < 0) {
        next = first;
        // Past the last column a new row begins, unless the grid takes no input.
        const bool readOnly = !grid->Model()->Editable() || !ds ||
                              ds->objectName().compare(QLatin1String("tHESAPISL"), Qt::CaseInsensitive) == 0;
        if (!readOnly && ds->Active()) {
            if (ds->State() != TDataSetState::dsBrowse)
                ds->Post();
            ds->Append();
            // The model has to learn of the new row before its index is asked for below; an index
            // for a row it does not know would be invalid and would clear the current cell.
            grid->Model()->Refresh();
            row = ds->ViewCurrentRow();
        }
    }
    // next is still -1 when every column is hidden; the current cell then stays as it is.
    if (next >= 0)
        view->setCurrentIndex(grid->Model()->index(row, next));
}
