/*
 * Lists the report designs stored in the REPORTS table for one form class and shows, prints,
 * mails, edits, copies, renames, deletes, uploads or fetches them. Show builds the window, brings
 * the table to the present layout, opens the list and collects the record ids; the actions then
 * start from the list's current row. Two datasets share the work: TReports feeds the grid without
 * the layout text, and OpenReportRow loads one full row into qRow when its XML is needed. Edits go
 * to the table as direct SQL, after which OpenList reads the list again. A leading brace in the
 * stored UUID tells designs saved here from fetched ones, while comparisons use the normal form
 * without braces.
 */
#include "RaporSecDB.h"

#include "Abort.h"
#include "DDField.h"
#include "DDSet.h"
#include "DorsaServis.h"
#include "ErrorRouter.h"
#include "FSDM.h"
#include "FastReport3.h"
#include "FastReport5.h"
#include "GridModel.h"
#include "GridView.h"
#include "Helpers.h"
#include "LayoutDesigner.h"
#include "Messages.h"
#include "PasswordDialogs.h"
#include "ProgramValues.h"
#include "PromptDialogs.h"
#include "RSor.h"
#include "ReportChooserSupport.h"
#include "Rights.h"
#include "Settings.h"
#include "SqlDialectOps.h"
#include "StdDev.h"
#include "ZenkoraDB.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcRaporSecDB, "ordivex.reports.choosers")

// The column compared with a UUID in its one form (no braces, upper case), so that a row
// written "{…}" here and one fetched bare from the central service are the same design.
const QString kUuidKey = QStringLiteral("UPPER(REPLACE(REPLACE(UUID,'{',''),'}',''))");

// Looked up at each call, so a statement runs on whatever connection FSDM holds at that moment;
// null when there is no FSDM.
TZenkoraDB* Setup()
{
    return FSDM ? FSDM->DBSetup : nullptr;
}

// Designs fetched from the central service are stored with their UUID as the service
// writes it, without braces; designs saved here always carry braces.
bool CameFromCentralService(const QString& storedUuid)
{
    // Needs the UUID exactly as stored: after NormalUuid the brace is gone and a design saved here
    // would count as fetched. An empty text counts as fetched too.
    return !storedUuid.trimmed().startsWith(QLatin1Char('{'));
}

// A new UUID for a row made from (or replacing) the design of that UUID: one that came
// from the central service stays marked so (unbraced), so that no copy or rename of it
// regains the right to run statements.
QString UuidDerivedFrom(const QString& sourceUuid)
{
    // The braces are added below, so NewGuidString has to deliver the bare form; a brace of its
    // own would turn a copy of a fetched design into one saved here.
    const QString fresh = NewGuidString();
    return CameFromCentralService(sourceUuid) ? fresh : QStringLiteral("{") + fresh + QStringLiteral("}");
}

// Deleted designs are drawn struck through.
class TDeletedRowDelegate : public QStyledItemDelegate {
public:
    // The list is borrowed, not owned, and must stay alive as long as the view paints with this
    // delegate.
    TDeletedRowDelegate(TDDSet* list, QObject* parent) : QStyledItemDelegate(parent), m_list(list) {}
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base class fills the option from the model first; the strike-out is then added to
        // the font it leaves behind.
        QStyledItemDelegate::initStyleOption(option, index);
        const TField* f = m_list->Active() ? m_list->FindField(QStringLiteral("DELETED")) : nullptr;
        if (!f)
            return;
        // DELETED is not one of the grid's columns, so index.column() cannot lead to it; the value
        // is read from the dataset by the field's own position.
        const int column = m_list->FieldNames().indexOf(f->FieldName());
        const QVariant v = m_list->ViewValue(index.row(), column);
        // A null DELETED counts as not deleted, in line with ISNULL(DELETED,0) in the list's
        // SELECT.
        if (v.isValid() && !v.isNull() && v.toInt() != 0)
            option->font.setStrikeOut(true);
    }

private:
    TDDSet* m_list;
};

} // namespace

// The counterpart of kUuidKey for values on the program's side: " {ab-12} " becomes "AB-12". The
// two must strip and fold alike, or a bound UUID stops matching its row.
QString NormalUuid(const QString& uuid)
{
    QString u = uuid.trimmed();
    u.remove(QLatin1Char('{'));
    u.remove(QLatin1Char('}'));
    return u.toUpper();
}

// Returns the name the older table was kept under, or an empty string when nothing was renamed.
// Show calls it for each window, so each step must be harmless when repeated: the rename needs an
// ID column, the creation needs a missing table, and a default that cannot be added is passed
// over.
QString MaintainReportsTable(TZenkoraDB* setup)
{
    TSqlDialectOps& ops = setup->Ops();
    QString backup;
    if (ops.TableExists(QStringLiteral("REPORTS")) && ops.ColumnExists(QStringLiteral("REPORTS"), QStringLiteral("ID"))) {
        // An older layout: kept aside under a name of its own, never dropped.
        const QString base = QStringLiteral("REPORTS_OLD_") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        backup = base;
        // A second backup on the same day gets the suffix _2, a third _3, so an earlier backup is
        // not overwritten.
        for (int n = 2; ops.TableExists(backup); ++n)
            backup = base + QLatin1Char('_') + QString::number(n);
        // With the old table out of the way the next test finds no REPORTS and creates an empty
        // one; the old rows are not carried over here.
        ops.RenameTable(QStringLiteral("REPORTS"), backup);
        qCInfo(lcRaporSecDB).noquote() << "REPORTS of an older layout kept as" << backup;
    }
    if (!ops.TableExists(QStringLiteral("REPORTS"))) {
        TColumnDef uuid{QStringLiteral("UUID"), TColumnDef::Guid};
        uuid.notNull = true;
        ops.CreateTable(QStringLiteral("REPORTS"),
                        {{QStringLiteral("MODULID"), TColumnDef::Integer},
                         {QStringLiteral("FORMCLASS"), TColumnDef::String, 50},
                         {QStringLiteral("REPORTNAME"), TColumnDef::String, 100},
                         {QStringLiteral("XML"), TColumnDef::Memo},
                         uuid,
                         {QStringLiteral("DELETED"), TColumnDef::Bit},
                         {QStringLiteral("CREATED"), TColumnDef::DateTime}},
                        {QStringLiteral("UUID")});
        try {
            ops.CreateIndex(QStringLiteral("REPORTS"), QStringLiteral("IX_REPORTS"), {QStringLiteral("UUID")}, true);
        } catch (const std::exception& e) {
            // The key is unique already; an index of that name left by the old table stays.
            qCInfo(lcRaporSecDB) << "IX_REPORTS:" << e.what();
        }
    }
    // Named defaults where the engine takes them; they exist after the first time.
    for (const QString& sql : {QStringLiteral("ALTER TABLE REPORTS ADD CONSTRAINT DF_REPORTS_UUID DEFAULT newid() FOR UUID"),
                               QStringLiteral("ALTER TABLE REPORTS ADD CONSTRAINT DF_REPORTS_DELETED DEFAULT 0 FOR DELETED"),
                               QStringLiteral("ALTER TABLE REPORTS ADD CONSTRAINT DF_REPORTS_CREATED DEFAULT getdate() FOR CREATED")}) {
        // Each statement has its own try, so a default that exists already does not keep the next
        // from being added. The inserts below give UUID, DELETED and CREATED themselves and do not
        // depend on these defaults.
        try {
            setup->ExecSql(sql);
        } catch (const std::exception&) {
        }
    }
    return backup;
}

TFRaporSecDB::TFRaporSecDB(QWidget* parent)
    : TFormML(parent)
{
    setObjectName(QStringLiteral("FRaporSecDB"));
    setWindowTitle(QStringLiteral("Rapor Seç"));
    resize(560, 460);
    // Both datasets are made before the widgets, because the grid's delegate takes a pointer to
    // TReports and the scrolled signal is connected to it at the end.
    TReports = std::make_unique<TDDSet>();
    TReports->setObjectName(QStringLiteral("TReports"));
    TReports->Connection = Setup();
    qRow = std::make_unique<TDDSet>();
    qRow->Connection = Setup();

    auto* main = new QVBoxLayout(this);
    auto button = [this](QWidget* parent, const char* name, const QString& caption, auto&& slot) {
        auto* b = new QPushButton(caption, parent);
        b->setObjectName(QLatin1String(name));
        // An exception must not leave a Qt slot, so each action is run through RunGuarded; the
        // shortcut, the grid's menu, the double click and the row change do the same.
        connect(b, &QPushButton::clicked, this, [slot] { RunGuarded(slot); });
        return b;
    };
    TasPanel = new QWidget(this);
    TasPanel->setObjectName(QStringLiteral("TasPanel"));
    auto* bar = new QHBoxLayout(TasPanel);
    bar->setContentsMargins(0, 0, 0, 0);
    BtnYeni = button(TasPanel, "BtnYeni", QStringLiteral("Yeni Rapor"), [this] { NewDesign(); });
    BtnTasarla = button(TasPanel, "BtnTasarla", QStringLiteral("&Tasarla"), [this] { ExportDesign(); });
    BtnTasarimAl = button(TasPanel, "BtnTasarimAl", QStringLiteral("Tasarımı Al"), [this] { ImportDesign(false); });
    BtnKopyala = button(TasPanel, "BtnKopyala", QStringLiteral("K&opyala"), [this] { CopyReport(); });
    BtnSil = button(TasPanel, "BtnSil", QStringLiteral("Rapor Sil"), [this] { DeleteReport(); });
    BtnAdDegistir = button(TasPanel, "BtnAdDegistir", QStringLiteral("&Ad Değiştir"), [this] { RenameReport(); });
    BtnGuncelle = button(TasPanel, "BtnGuncelle", QStringLiteral("Güncelle"), [this] { Fetch(); });
    BtnUpload = button(TasPanel, "BtnUpload", QStringLiteral("&Upload"), [this] { Upload(); });
    for (QPushButton* b : {BtnYeni, BtnTasarla, BtnTasarimAl, BtnKopyala, BtnSil, BtnAdDegistir, BtnGuncelle, BtnUpload})
        bar->addWidget(b);
    main->addWidget(TasPanel);
    // Alt+U reaches the upload question also while the bar is hidden.
    m_uploadKey = new QShortcut(QKeySequence(QStringLiteral("Alt+U")), this);
    m_uploadKey->setEnabled(false);
    connect(m_uploadKey, &QShortcut::activated, this, [this] { RunGuarded([this] { Upload(); }); });

    Grid = new TDataGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->View()->setItemDelegate(new TDeletedRowDelegate(TReports.get(), Grid->View()));
    // A double click puts the report on the screen, so it must not open a cell editor.
    Grid->View()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->View()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Grid->View(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu;
        QAction* toggle = menu.addAction(QStringLiteral("Silinen Raporları Göster/Gizle"));
        toggle->setCheckable(true);
        toggle->setChecked(ShowDeleted);
        QAction* def = menu.addAction(QStringLiteral("Varsayılan Olarak Ata"));
        // The result is null when the menu is dismissed; it then equals neither action and nothing
        // happens.
        QAction* chosen = menu.exec(Grid->View()->viewport()->mapToGlobal(at));
        RunGuarded([&] {
            if (chosen == toggle)
                ToggleDeleted();
            else if (chosen == def)
                SetDefaultReport();
        });
    });
    connect(Grid->View(), &QAbstractItemView::doubleClicked, this,
            [this] { RunGuarded([this] { Output(TReportOutput::Screen); }); });
    main->addWidget(Grid, 1);
    LblName = new QLabel(this);
    LblName->setObjectName(QStringLiteral("LblName"));
    main->addWidget(LblName);

    auto* printers = new QHBoxLayout;
    CBPrinter = new QComboBox(this);
    CBPrinter->setObjectName(QStringLiteral("CBPrinter"));
    printers->addWidget(CBPrinter, 1);
    BtnSabitle = button(this, "BtnSabitle", QStringLiteral("Seçilen Yazıcıyı Sabitle"), [this] { PinPrinter(); });
    printers->addWidget(BtnSabitle);
    main->addLayout(printers);

    auto* outputs = new QHBoxLayout;
    BtnEkran = button(this, "BtnEkran", QStringLiteral("&Ekran"), [this] { Output(TReportOutput::Screen); });
    BtnEkran->setDefault(true);
    BtnYazici = button(this, "BtnYazici", QStringLiteral("&Yazıcı"), [this] { Output(TReportOutput::Printer); });
    BtnMail = button(this, "BtnMail", QStringLiteral("E-&Mail"), [this] { Output(TReportOutput::Mail); });
    BtnVazgec = button(this, "BtnVazgec", QStringLiteral("&Vazgeç"), [this] { close(); });
    for (QPushButton* b : {BtnEkran, BtnYazici, BtnMail, BtnVazgec})
        outputs->addWidget(b);
    main->addLayout(outputs);

    // Keeps the printer box, the buttons and the name label in step with the list's current row.
    connect(TReports.get(), &TDDSet::scrolled, this, [this] {
        RunGuarded([this] {
            PrinterForCurrent();
            updateButtons();
        });
    });
}

TFRaporSecDB::~TFRaporSecDB() = default;

// The window frees itself when closed, so the returned pointer is good only until then. The three
// datasets stay the caller's and must outlive the window.
TFRaporSecDB* TFRaporSecDB::Show(const QString& className, QWidget* sender, TDDSet* tFR, TDDSet* tFR2, TDDSet* tFR3)
{
    auto* f = new TFRaporSecDB(nullptr);
    f->setAttribute(Qt::WA_DeleteOnClose);
    f->FtFR = tFR;
    f->FtFR2 = tFR2;
    f->FtFR3 = tFR3;
    f->FSender = sender;
    // Has to come before OpenList, whose SELECT needs REPORTS to exist with its present columns.
    MaintainReportsTable(Setup());
    FillPrinterBox(f->CBPrinter);
    // The printer box is filled and this mode read before the list opens, since a row change
    // during the opening can already run PrinterForCurrent.
    f->m_perReport = PrinterPinnedPerReport();
    f->FClassName = className;
    // The setting holds the UUID written by SetDefaultReport for this form class. When it is
    // empty, or its design is no longer in the list, no particular row is sought or the first one
    // is taken.
    f->OpenList(ReadSetting(className, QStringLiteral("Varsayılan Rapor"), QString()));
    // The records the designs run for: the selected rows of the calling list.
    if (f->FRecordIds.isEmpty()) {
        // Only a TFStdDev sender has a list grid to read. For another sender, or when no row is
        // selected, the single id "0" is used, so that PrepareForm gets a list with one entry
        // instead of an empty one.
        const TDataGrid* grid = nullptr;
        if (auto* list = qobject_cast<TFStdDev*>(sender))
            grid = list->cxStdGrid;
        if (grid)
            f->FRecordIds = SelectedRowValues(grid->View(), 0);
        if (f->FRecordIds.isEmpty())
            f->FRecordIds = QStringList{QStringLiteral("0")};
    }
    // Called directly as well, so the box is right even if opening the list reported no row
    // change.
    f->PrinterForCurrent();
    f->show();
    return f;
}

void TFRaporSecDB::FormShow()
{
    TFormML::FormShow();
    // Level 5 and above gets the management bar; level 4 and below sees only the list, the
    // printers and the outputs.
    const bool manage = Program().UserLevel >= 5;
    TasPanel->setVisible(manage);
    // The shortcut is on only while the bar is hidden: the visible BtnUpload already answers Alt+U
    // through its caption, and Qt triggers neither of two active owners of one key in the normal
    // way but reports it as ambiguous.
    m_uploadKey->setEnabled(!manage);
    updateButtons();
}

void TFRaporSecDB::FormClose(TCloseAction& Action)
{
    // This value lives on the shared FSDM, not in the window, so it is emptied here to keep it
    // from reaching the next report.
    if (FSDM)
        FSDM->RaporuMaileEmailAt.clear();
    Action = TCloseAction::caFree;
}

// Gives the text as stored, braces included, which UuidDerivedFrom depends on. An empty result
// means a closed or empty list, and the callers take it as "no row".
QString TFRaporSecDB::CurrentUuid() const
{
    if (!TReports->Active() || TReports->IsEmpty())
        return QString();
    return TReports->FieldByName(QStringLiteral("UUID"))->AsString();
}

QString TFRaporSecDB::CurrentName() const
{
    if (!TReports->Active() || TReports->IsEmpty())
        return QString();
    return TReports->FieldByName(QStringLiteral("REPORTNAME"))->AsString();
}

void TFRaporSecDB::updateButtons()
{
    // Buttons that need a current design follow this flag. BtnYeni and BtnGuncelle are left out
    // because they also work on an empty list; Upload leaves by itself when no row can be loaded.
    const bool row = !CurrentUuid().isEmpty();
    for (QPushButton* b : {BtnEkran, BtnYazici, BtnMail, BtnTasarla, BtnTasarimAl, BtnKopyala, BtnSil, BtnAdDegistir})
        b->setEnabled(row);
    LblName->setText(CurrentName());
}

// Reads the list anew and makes the design with this UUID current. An empty UUID skips the search
// and leaves the row as the opening set it.
void TFRaporSecDB::OpenList(const QString& uuid)
{
    TReports->Close();
    TReports->CommandText = QStringLiteral("SELECT UUID, REPORTNAME, DELETED, CREATED FROM REPORTS WHERE "
                                           " MODULID = :MODULID AND FORMCLASS = :FORMCLASS")
                            + (ShowDeleted ? QString() : QStringLiteral(" AND  ISNULL(DELETED,0) = 0 "))
                            + QStringLiteral(" ORDER BY REPORTNAME");
    TReports->ParamByName(QStringLiteral("MODULID")).Value = Program().ModuleCode;
    TReports->ParamByName(QStringLiteral("FORMCLASS")).Value = FClassName;
    TReports->Open();
    // True on the first opening only: the grid is bound and its two columns are laid out once, and
    // later openings just refresh the model.
    if (Grid->DataSet() != TReports.get()) {
        Grid->SetDataSet(TReports.get());
        TGridColumn name;
        name.field = QStringLiteral("REPORTNAME");
        name.caption = QStringLiteral("Rapor");
        name.width = 300;
        TGridColumn created;
        created.field = QStringLiteral("CREATED");
        created.caption = QStringLiteral("Oluşturma");
        created.width = 160;
        Grid->Model()->SetColumns({name, created});
        Grid->ApplyColumns();
    }
    Grid->Model()->Refresh();
    if (!uuid.isEmpty()) {
        const QString key = NormalUuid(uuid);
        // Compares normal forms, so a UUID remembered with braces still finds a row stored without
        // them. Leaving by break keeps the cursor on the match; reaching the end means there is
        // none, for example a deleted design that is now hidden.
        for (TReports->First(); !TReports->Eof(); TReports->Next())
            if (NormalUuid(TReports->FieldByName(QStringLiteral("UUID"))->AsString()) == key)
                break;
        if (TReports->Eof())
            TReports->First();
    }
    updateButtons();
}

// Loads one full design row into qRow and returns false when there is none. AND binds tighter than
// OR, so the DELETED test belongs to the UUID half alone: a deleted row is not found by UUID but
// can still be found by name, form class and module. Output and ExportDesign pass an empty name so
// that the UUID decides.
bool TFRaporSecDB::OpenReportRow(const QString& uuid, const QString& name, const QString& className)
{
    qRow->Close();
    const bool blank = uuid.trimmed().isEmpty();
    qRow->CommandText = QStringLiteral("SELECT * FROM REPORTS R\rWHERE ISNULL([DELETED],0) = 0 AND ")
                        + (blank ? QStringLiteral(" 1=0 ") : kUuidKey + QStringLiteral(" = :UUID"))
                        + QStringLiteral("\r   OR (REPORTNAME=:REPORTNAME AND\r       FORMCLASS =:FORMCLASS AND\r"
                                         "       MODULID   =:MODULID\r)");
    // For a blank UUID the condition is 1=0 and the text has no :UUID parameter to fill.
    if (!blank)
        qRow->ParamByName(QStringLiteral("UUID")).Value = NormalUuid(uuid);
    qRow->ParamByName(QStringLiteral("REPORTNAME")).Value = name;
    qRow->ParamByName(QStringLiteral("FORMCLASS")).Value = className;
    qRow->ParamByName(QStringLiteral("MODULID")).Value = Program().ModuleCode;
    qRow->Open();
    if (qRow->IsEmpty())
        return false;
    // The two halves of the condition can return different rows, one by UUID and another by name.
    // The UUID match wins; the first row is used only when just the name matched.
    if (!blank)
        for (qRow->First(); !qRow->Eof(); qRow->Next())
            if (NormalUuid(qRow->FieldByName(QStringLiteral("UUID"))->AsString()) == NormalUuid(uuid))
                return true;
    qRow->First();
    return true;
}

// Deleted designs are counted as well, and only within the same form class and module; the same
// name may exist for another form.
bool TFRaporSecDB::ReportNameExists(const QString& name, const QString& className)
{
    const TQueryResult r = Setup()->OpenQuery(QStringLiteral("SELECT COUNT(REPORTNAME) FROM REPORTS R\r"
                                                             "WHERE (REPORTNAME=? AND\r       FORMCLASS =? AND\r"
                                                             "       MODULID   =?\r)"),
                                              {name, className, Program().ModuleCode});
    return r.value(0, 0).toInt() > 0;
}

// Asks until the name is usable or the user cancels, which alone gives false. The name is both
// proposal and result, so a refused entry is offered again. In a rename the design's own row
// counts too: confirming the unchanged name gets the "already exists" message.
bool TFRaporSecDB::askFreeName(const QString& caption, QString& name)
{
    for (;;) {
        if (!InputQuery(caption, QStringLiteral("Lütfen rapor için bir isim girin."), name))
            return false;
        QString why;
        if (!IsSafeReportName(name, &why)) {
            ShowMsg(why);
            continue;
        }
        if (ReportNameExists(name, FClassName)) {
            ShowMsgFmt(QStringLiteral("\"%s\" ismide rapor zaten var. Lütfen farklı bir isim verin."), {name});
            continue;
        }
        return true;
    }
}

void TFRaporSecDB::Output(TReportOutput kind)
{
    if (!OpenReportRow(CurrentUuid(), QString(), FClassName)) {
        close();
        return;
    }
    // The stored text is kept as it is, because the brace test below needs it; NormalUuid would
    // remove the difference.
    const QString storedUuid = qRow->FieldByName(QStringLiteral("UUID"))->AsString();
    const QByteArray xml = qRow->FieldByName(QStringLiteral("XML"))->AsString().toUtf8();
    const QString name = qRow->FieldByName(QStringLiteral("REPORTNAME"))->AsString();
    // The host is destroyed when this method returns, so ShowPreview, Print and MailReport must
    // have finished with it by then.
    std::unique_ptr<TFFastReport5> host(
        TFFastReport5::PrepareForm(FRecordIds, FFilterDate1, FFilterDate2, FtFR, FtFR2, FtFR3));
    // True only for a design saved here. It has to be set before the layout is loaded and
    // prepared, since that is where the design goes to work.
    host->AdoExecAllowed = !CameFromCentralService(storedUuid);
    host->fr.LoadFromBytes(xml);
    Program().CurrentReportFile = name;
    QString printer = CBPrinter->currentText();
    // Closes the chooser on each way out from here on: after an output, when PrepareReport gives
    // false, when no printer is picked, or when an exception passes through.
    struct TClose {
        TFRaporSecDB* f;
        ~TClose() { f->close(); }
    } closeAfter{this};
    switch (kind) {
    case TReportOutput::Screen:
        if (host->PrepareReport())
            host->ShowPreview(this);
        break;
    case TReportOutput::Printer:
        if (printer.isEmpty())
            printer = AskReportPrinter();
        // Still empty after the question means that no printer was picked; nothing is prepared or
        // printed.
        if (printer.isEmpty())
            return;
        if (host->PrepareReport())
            host->Print(printer);
        break;
    case TReportOutput::Mail:
        if (host->PrepareReport())
            host->MailReport();
        break;
    }
}

// The description parameter carries the design's UUID. A row is inserted when the UUID is blank,
// no row is found or saveAs is set; otherwise the found row's XML is replaced. A new design comes
// as ("", "", true) and is asked for a name, an edited one as (its UUID, its name, false) and is
// not. False means the name question was cancelled and nothing was written.
bool TFRaporSecDB::SaveDesign(const QByteArray& xml, const QString& description, const QString& fileName, bool saveAs)
{
    QString name = fileName;
    const bool found = OpenReportRow(description, fileName, FClassName);
    QString uuid;
    if (!found || description.trimmed().isEmpty() || saveAs) {
        if (!askFreeName(QStringLiteral("Yeni Rapor"), name))
            return false;
        // The braces mark the row as saved here.
        uuid = QStringLiteral("{") + NewGuidString() + QStringLiteral("}");
        Setup()->ExecSql(QStringLiteral("INSERT INTO REPORTS ([UUID],[MODULID],[FORMCLASS],[REPORTNAME],[XML],[DELETED],"
                                        "[CREATED]) VALUES (?, ?, ?, ?, ?, 0, GETDATE())"),
                         {uuid, Program().ModuleCode, FClassName, name, QString::fromUtf8(xml)});
    } else {
        // The UUID is taken from the row and stays as it is, so a fetched design edited here
        // remains unbraced and still counts as fetched.
        uuid = qRow->FieldByName(QStringLiteral("UUID"))->AsString();
        Setup()->ExecSql(QStringLiteral("UPDATE REPORTS SET [XML] = ? WHERE ") + kUuidKey + QStringLiteral(" = ?"),
                         {QString::fromUtf8(xml), NormalUuid(uuid)});
    }
    // Makes the saved row current; the designer's save step reads the new UUID and name back from
    // there.
    OpenList(uuid);
    return true;
}

QMap<QString, QStringList> TFRaporSecDB::DesignFields() const
{
    QMap<QString, QStringList> fields;
    const std::pair<const char*, TDDSet*> links[] = {{"frDB", FtFR}, {"frDB2", FtFR2}, {"frDB3", FtFR3}};
    // frDB is entered even without a dataset, then with an empty field list. With only FtFR2 set
    // the result is frDB with no fields and frDB2 with its own; frDB3 is absent.
    for (const auto& [name, ds] : links)
        if (ds || QLatin1String(name) == QLatin1String("frDB"))
            fields.insert(QLatin1String(name), ds ? ds->FieldNames() : QStringList());
    return fields;
}

// The stored design opens in the designer; each save writes it back to its REPORTS
// row. A new design gets its row (and name) at its first save.
void TFRaporSecDB::OpenDesigner(const QByteArray& xml, const QString& uuid, const QString& name)
{
    struct TRow {
        QString Uuid, Name;
    };
    // Shared with the save function so that what one save learns is there for the next. A new
    // design starts with an empty UUID and is inserted; after that the UUID is filled and the
    // second save updates the same row instead of asking for another name.
    auto row = std::make_shared<TRow>(TRow{uuid, name});
    // The chooser deletes itself on closing and the save function may still be called later; the
    // guarded pointer is null by then.
    QPointer<TFRaporSecDB> self(this);
    auto save = [self, row](const QByteArray& bytes) {
        if (!self)
            throw EFrxError(QStringLiteral("Rapor listesi kapatıldı; tasarım kaydedilemedi. Listeyi açıp yeniden deneyin."));
        bool saved = false;
        // The flag stays false when the name question is cancelled or SaveDesign is left by an
        // exception. The throw below then tells the designer that this save did not happen.
        RunGuarded([&] { saved = self->SaveDesign(bytes, row->Uuid, row->Name, row->Uuid.isEmpty()); });
        if (!saved)
            throw EFrxError(QStringLiteral("Tasarım kaydedilmedi."));
        // Read only after a successful save, because the name may have been typed and the UUID
        // made during it.
        row->Uuid = self->CurrentUuid();
        row->Name = self->CurrentName();
    };
    if (!OpenStoredLayoutDesigner(name.isEmpty() ? QStringLiteral("Yeni Rapor") : name, xml, save, DesignFields()))
        AbortWithMessage(QStringLiteral("Rapor tasarımcısı bu programda açılamaz."));
}

// Despite its name it writes no file: it opens the current design in the designer. The text goes
// out as UTF-8 bytes, the reverse of the conversion in SaveDesign.
void TFRaporSecDB::ExportDesign()
{
    if (!OpenReportRow(CurrentUuid(), QString(), FClassName))
        return;
    OpenDesigner(qRow->FieldByName(QStringLiteral("XML"))->AsString().toUtf8(), CurrentUuid(), CurrentName());
}

void TFRaporSecDB::NewDesign()
{
    // The empty UUID is what makes the first save insert a row and ask for the name.
    OpenDesigner(TFFastReport3::StartingLayout(), QString(), QString());
}

// Stores a layout file either as a new design, with the file name as the proposed name ("a.b.fr3"
// proposes "a.b"), or over the XML of the current design.
void TFRaporSecDB::ImportDesign(bool asNew)
{
    const QString path = AskOpenFileName(QStringLiteral("FastReport tasarımı|*.fr3|Tümü|*.*"),
                                         asNew ? QStringLiteral("Yeni Rapor") : QStringLiteral("Tasarımı Al"));
    if (path.isEmpty())
        return;
    QFile f(path);
    // The code after AbortWithMessage counts on it not returning; otherwise an unread file or a
    // layout that failed to load would go on to SaveDesign.
    if (!f.open(QIODevice::ReadOnly))
        AbortWithMessage(path + QStringLiteral(" okunamadı."));
    const QByteArray xml = f.readAll();
    // Only a layout the engine reads is stored.
    TFrxReport check;
    try {
        check.LoadFromBytes(xml);
    } catch (const EFrxError& e) {
        AbortWithMessage(path + QStringLiteral(": ") + e.Message());
    }
    if (asNew)
        SaveDesign(xml, QString(), QFileInfo(path).completeBaseName(), true);
    else
        SaveDesign(xml, CurrentUuid(), CurrentName(), false);
}

void TFRaporSecDB::CopyReport()
{
    const QString current = CurrentUuid();
    if (current.isEmpty())
        return;
    QString name = CurrentName();
    if (!askFreeName(QStringLiteral("Rapor Kopyala"), name))
        return;
    // Takes the UUID as stored, so that the copy is marked like its source.
    const QString uuid = UuidDerivedFrom(current);
    // The database copies module, form class and XML from the source row itself. DELETED is set to
    // 0 and CREATED to now, so copying a deleted design that is being shown gives a live one.
    Setup()->ExecSql(QStringLiteral("INSERT INTO REPORTS ([UUID], [MODULID],[FORMCLASS],[REPORTNAME],[XML],[DELETED],"
                                    "[CREATED])\rSELECT ?, [MODULID],[FORMCLASS],?,[XML],0,GETDATE() FROM REPORTS\rWHERE ")
                         + kUuidKey + QStringLiteral(" = ?"),
                     {uuid, name, NormalUuid(current)});
    OpenList(uuid);
}

void TFRaporSecDB::RenameReport()
{
    const QString current = CurrentUuid();
    if (current.isEmpty())
        return;
    QString name = CurrentName();
    if (!askFreeName(QStringLiteral("Rapor İsmini Değiştir"), name))
        return;
    // Only the name changes. The UUID stays, so a default set for this design still finds it.
    Setup()->ExecSql(QStringLiteral("UPDATE REPORTS SET REPORTNAME = ? WHERE ") + kUuidKey + QStringLiteral(" = ?"),
                     {name, NormalUuid(current)});
    OpenList(current);
}

void TFRaporSecDB::DeleteReport()
{
    const QString current = CurrentUuid();
    if (current.isEmpty())
        return;
    if (!ConfirmMsgFmt(QStringLiteral("\"%s\" isimli raporu silmek istediğinizden emin misiniz?"), {CurrentName()}))
        return;
    // The deleted row gets another UUID, so its place in the list is remembered by number instead.
    const int recNo = TReports->RecNo();
    // A new UUID: a default or a link to the old one no longer finds the design; its
    // name stays taken.
    Setup()->ExecSql(QStringLiteral("UPDATE REPORTS SET UUID = ?, DELETED = 1 WHERE ") + kUuidKey + QStringLiteral(" = ?"),
                     {UuidDerivedFrom(current), NormalUuid(current)});
    OpenList();
    // With position 2 of five rows and four left, the cursor goes to position 2, now held by the
    // following design. If position 4 was deleted and four are left, the test fails and the row
    // set by the reopening stays.
    if (recNo < TReports->RecordCount())
        TReports->SetRecNo(recNo);
    updateButtons();
}

void TFRaporSecDB::ToggleDeleted()
{
    // Read before the list is reopened. If the current design is a deleted one that now
    // disappears, OpenList falls back to the first row.
    const QString current = CurrentUuid();
    ShowDeleted = !ShowDeleted;
    OpenList(current);
}

void TFRaporSecDB::SetDefaultReport()
{
    // Stored under the form class and key that Show reads. The braces may stay in the value, as
    // OpenList ignores them.
    if (!CurrentUuid().isEmpty())
        WriteSetting(FClassName, QStringLiteral("Varsayılan Rapor"), CurrentUuid());
}

void TFRaporSecDB::Upload()
{
    QString typed;
    if (!InputQuery(QStringLiteral("Upload Şifresi"), QStringLiteral("Şifreyi Girin"), typed, true))
        return;
    const QString code = FtpUploadAccessCode();
    // An installation without a code uploads nothing.
    if (code.isEmpty() || !SecretEquals(typed, code))
        return;
    BeginWaitCursor();
    std::unique_ptr<TDorsaServisSoap> service = GetDorsaServisSoap();
    EndWaitCursor();
    if (!OpenReportRow(CurrentUuid(), QString(), FClassName))
        return;
    QString xml = qRow->FieldByName(QStringLiteral("XML"))->AsString();
    // Apostrophes travel as a marker, so "it's" is sent as "it#$$#s"; Fetch turns the marker back.
    // Both places must use the same text.
    xml.replace(QLatin1Char('\''), QStringLiteral("#$$#"));
    const bool ok = service->StdReports_Set(qRow->FieldByName(QStringLiteral("UUID"))->AsString(),
                                            qRow->FieldByName(QStringLiteral("MODULID"))->AsString(),
                                            qRow->FieldByName(QStringLiteral("FORMCLASS"))->AsString(),
                                            qRow->FieldByName(QStringLiteral("REPORTNAME"))->AsString(), xml);
    ShowMsg(ok ? QStringLiteral("İşlem tamalandı.") : QStringLiteral("Dosya Karşı Tarafa Yüklenemedi"));
}

void TFRaporSecDB::Fetch()
{
    if (!AskOperationPassword(QStringLiteral("İnternetten Güncelleme Şifreniz"), QString()))
        AbortWithMessage(QStringLiteral("Dizin Indirme Yetkiniz Sistemde Bulunamadı."));
    BeginWaitCursor();
    std::unique_ptr<TDorsaServisSoap> service = GetDorsaServisSoap();
    EndWaitCursor();
    const QList<TModulRaporListesi> designs = service->StdReports_Get(QString::number(Program().ModuleCode), FClassName);
    // These statements run on FSDM->DB and not on the setup connection, hence the database name in
    // front of REPORTS.
    TZenkoraDB* company = FSDM->DB;
    for (const TModulRaporListesi& d : designs) {
        // Besides serving the comparison, this is the value that is inserted: without braces,
        // whatever the service sent, which marks the row as fetched.
        const QString uuid = NormalUuid(d.UUID);
        // Every value from the service is bound; the UUID compared in its one form.
        const TQueryResult found = company->OpenQuery(
            QStringLiteral("SELECT UUID, REPORTNAME FROM ZOZIDEDORE..REPORTS   WHERE ") + kUuidKey + QStringLiteral(" = ?"),
            {uuid});
        if (!found.isEmpty()) {
            // A design that is already here under the same name is left alone, so its XML is not
            // refreshed and local edits survive. One that was deleted here has another UUID by now
            // and is inserted again.
            if (found.value(0, 1).toString() == d.REPORTNAME)
                continue;
            // The same design under another name here: the key is taken, the fetch stops.
            ReportError(QStringLiteral("%1 tasarımı alınamadı: UUID %2 burada \"%3\" adıyla kayıtlı.")
                            .arg(d.REPORTNAME, d.UUID, found.value(0, 1).toString()));
            break;
        }
        QString xml = d.XML;
        xml.replace(QStringLiteral("#$$#"), QStringLiteral("'"));
        try {
            company->ExecSql(QStringLiteral("  INSERT INTO  ZOZIDEDORE..REPORTS  (UUID,MODULID,FORMCLASS,REPORTNAME,XML,"
                                            "CREATED,DELETED)    SELECT ?,?,?,?,?,GETDATE(),0"),
                             {uuid, d.MODULID, d.FORMCLASS, d.REPORTNAME, xml});
        } catch (const std::exception& e) {
            ReportError(QString::fromUtf8(e.what()));
            // Stops at the first failure; designs inserted before it stay in the table.
            break;
        }
    }
    OpenList();
    // The window closes after a fetch that was cut short as well as after a complete one.
    close();
}

void TFRaporSecDB::PinPrinter()
{
    // The mode and UUID must be the same ones PrinterForCurrent passes, or the pinned printer is
    // not found again.
    PinSelectedPrinter(CBPrinter, m_perReport, CurrentUuid());
}

void TFRaporSecDB::PrinterForCurrent()
{
    // In per-report mode an empty list has no design to look a printer up for, so the box keeps
    // its present choice.
    if (m_perReport && CurrentUuid().isEmpty())
        return;
    SelectPinnedPrinter(CBPrinter, m_perReport, CurrentUuid());
}
