/*
 * Runs a report definition and shows its rows in one window with four tabs: a grid, a cross table,
 * laid-out report pages and a spreadsheet view. The query text is built from three kept strings,
 * the report's SQL narrowed by its criteria, the grid's filter and the grid's sort order; a change
 * to one of them replaces that string and runs openData again. ShowReport fixes the start-up
 * order: bind the definition, open the data, apply the stored grid layout, and open again if that
 * layout sorts. Printing and exporting look at the current tab to decide what goes out. Laying out
 * pages lets window events run, so m_busy blocks what must not start or close meanwhile. The free
 * functions at the end find a report, check it and ask for its criteria before handing it to
 * ShowReport.
 */
#include "ReportingToolPreview.h"

#include "CupsSpool.h"
#include "DDSet.h"
#include "FSDM.h"
#include "FrmFilter.h"
#include "FrxDDSetAdapter.h"
#include "FrxExport.h"
#include "FrxExportDialog.h"
#include "FrxExportFormats.h"
#include "FrxPreview.h"
#include "FrxReport.h"
#include "GridExport.h"
#include "GridOutput.h"
#include "GridView.h"
#include "MailSender.h"
#include "PivotDesigner.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "PromptDialogs.h"
#include "ReportSqlHelper.h"
#include "Rights.h"
#include "SqlGuard.h"
#include "StdDevOutput.h"
#include "Translate.h"
#include "ZenkoraDB.h"
#include "ZnqReportRights.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPalette>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryFile>
#include <QToolBar>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Stored bytes begin with one of these marks, which tells a view from a page design and both from
// foreign data. The JSON follows directly; sizeof counts the closing zero too, so the decoders
// skip sizeof - 1 = 13 bytes.
const char kViewMagic[] = "ORDVX-VIEW-1\n";
const char kPageMagic[] = "ORDVX-PAGE-1\n";
const QString kNoSql = QStringLiteral("Raporun Sql i yok!");

// The text shown when a hook is empty. The callers test the hook first, because calling an empty
// std::function throws.
QString missingPart(const QString& what)
{
    return QStringLiteral("%1 bu programda yok.").arg(what);
}

// Grid columns keep the summary as TSummaryKind; the definition numbers them
// 1 sum, 2 minimum, 3 maximum, 4 count, 5 average.
QJsonObject pageToJson(const QPageLayout& page)
{
    // Margins are converted to millimetres whatever unit the page holds, since pageFromJson reads
    // the numbers back as millimetres.
    const QMarginsF m = page.margins(QPageLayout::Millimeter);
    return QJsonObject{{"size", int(page.pageSize().id())},
                       {"landscape", page.orientation() == QPageLayout::Landscape},
                       {"left", m.left()},
                       {"top", m.top()},
                       {"right", m.right()},
                       {"bottom", m.bottom()}};
}

// The reverse of pageToJson. Unusable input gives a default QPageLayout, which is not valid;
// callers test isValid() and then keep the page they have.
QPageLayout pageFromJson(const QJsonObject& o)
{
    // A definition or view stored without a page arrives here as an empty object.
    if (o.isEmpty())
        return QPageLayout();
    // A missing or non-numeric size becomes -1 and fails the range test below, so no number
    // outside the enum is cast to a page size.
    const int id = o.value("size").toInt(-1);
    if (id < 0 || id > int(QPageSize::LastPageSize))
        return QPageLayout();
    return QPageLayout(QPageSize(QPageSize::PageSizeId(id)),
                       o.value("landscape").toBool() ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(o.value("left").toDouble(), o.value("top").toDouble(), o.value("right").toDouble(),
                                 o.value("bottom").toDouble()),
                       QPageLayout::Millimeter);
}

// The rows each sheet file was written with, so that a report shown again in the same run
// shows its sheet from the file it wrote before instead of exporting again.
QHash<QString, TGridTable>& sheetSnapshots()
{
    // A function-local static: built at the first call and shared by the preview windows of this
    // run. The key is the sheet file's full path, so two windows on the same report meet in one
    // entry.
    static QHash<QString, TGridTable> cache;
    return cache;
}

// Sends a finished PDF document to a CUPS queue as one job.
void sendPdfToQueue(const QString& pdfPath, const QString& printerName, const QString& title)
{
    // Reads the whole document into memory and hands it over in one Write. Each failure is thrown
    // as a runtime_error with its text in UTF-8, so a caller that gets past this call knows that
    // Finish reported success.
    QFile f(pdfPath);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("%1 okunamadı").arg(pdfPath).toStdString());
    const QByteArray bytes = f.readAll();
    TCupsRawJob job;
    if (!job.Open(printerName))
        throw std::runtime_error(QStringLiteral("Yazıcı bulunamadı: %1").arg(printerName).toStdString());
    // The steps depend on each other, and || stops at the first that fails, so the job's error
    // text is read right after the failing step.
    if (!job.Start(title) || !job.Write(bytes) || !job.Finish())
        throw std::runtime_error(
            QStringLiteral("%1 yazıcısı işi almadı: %2").arg(printerName, job.ErrorText()).toStdString());
}

// The grid layout a criteria panel reads its captions and editors from; it lives as long
// as the panel.
class TCriteriaDesignHolder : public QObject {
public:
    using QObject::QObject;
    // Held by value, because the criteria carry only its address.
    TZnqGridDesign Design;
};

} // namespace

// Fills a criteria panel from a definition: caption, SQL, connection and the stored grid layout.
// Both the panel shown before a report runs and the panel inside the preview window are prepared
// here, which keeps their criteria alike.
void PrepareFilterFor(TfrmFilter& frame, TZnqReportDesigner& designer)
{
    // A child of the panel, so Qt deletes it together with the panel. A local design would be gone
    // at the end of this function while the panel may still read it through criteria.Design.
    auto* holder = new TCriteriaDesignHolder(&frame);
    holder->Design.GridDesign = designer.GridDesign();
    TZnqCriteriaReport criteria;
    criteria.Caption = designer.ReportCaption();
    criteria.Sql = designer.GetSql();
    criteria.Connection = designer.Cnn();
    criteria.Design = &holder->Design;
    frame.PrepareFilter(criteria);
}

// One set of hooks for the whole program, created at the first call and returned by reference so
// that start-up code can fill it. A hook may be empty, so test it before calling.
TReportPreviewHooks& ReportPreviewHooks()
{
    static TReportPreviewHooks hooks;
    return hooks;
}

// --- SQL --------------------------------------------------------------------------------

QString PreviewFinalSql(const QString& sql)
{
    return ExpandBugunMacro(sql);
}

// Puts the report's SQL in a subquery so that filter and sort work on its result columns, whatever
// joins or conditions it has itself. With finalSql "SELECT * FROM A", filter "B=1" and order "C"
// the result is, extra spaces aside, "SELECT TOP 100 PERCENT * FROM (SELECT * FROM A) T WHERE 1=1
// AND B=1 ORDER BY C".
QString PreviewGridSql(const QString& finalSql, const QString& gridFilter, const QString& gridOrder)
{
    // Carries its own leading space and keyword, so the filtered form can append it without
    // testing whether there is a sort order.
    const QString order = gridOrder.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + gridOrder;
    if (!gridFilter.isEmpty())
        return QStringLiteral("SELECT TOP 100 PERCENT * FROM (") + finalSql + QStringLiteral(") T WHERE 1=1 AND ") +
               gridFilter + QStringLiteral(" ") + order;
    if (!gridOrder.isEmpty())
        return QStringLiteral("SELECT TOP 100 PERCENT * FROM (") + finalSql + QStringLiteral(") T ") + order;
    // With neither filter nor order the report's SQL runs as it was written, without the subquery.
    return finalSql + QStringLiteral(" ");
}

QString PreviewGridFilterSql(const TFilterNode& root, const QList<TFilterField>& fields, SqlDialect dialect)
{
    // Turns the grid's filter tree into the condition that PreviewGridSql puts after "1=1 AND". An
    // empty result means no filter and keeps the WHERE clause out. EFilterError from the renderer
    // passes through to the caller, which has to show it.
    TFilterOptions options;
    options.dialect = dialect;
    // An equals filter on a text searches from the start, as the report grid always did.
    options.completeWildcard = true;
    // A number is compared as given: 12 finds 12, not 12.5.
    options.castFloatToInt = false;
    const QString text = TFilterRenderer(fields, options).Render(root);
    if (text.isEmpty())
        return QString();
    // Conditions come in parentheses and AND binds them to "1=1 AND"; an OR list needs its own.
    const bool orList = root.isGroup && root.group == TFilterGroup::Or;
    return orList ? QStringLiteral(" (") + text + QStringLiteral(")") : QStringLiteral(" ") + text;
}

// --- Definitions from outside ------------------------------------------------------------

bool CheckDownloadedReport(const TZnqReportDesigner& designer, QString* reason)
{
    // Two places can carry SQL: the report's own query and the query objects in its page layout.
    // Both must pass IsReadOnlySelect, and the first that does not ends the check with false. The
    // reason pointer may be null.
    QString why;
    if (!IsReadOnlySelect(designer.ReportSql(), &why)) {
        if (reason)
            *reason = QStringLiteral("Raporun SQL'i çalıştırılmadı: ") + why;
        return false;
    }
    // The accessor is not const, hence the cast; the bytes are only read here.
    const QByteArray design = const_cast<TZnqReportDesigner&>(designer).FastReportDesign();
    // Ten bytes or fewer count as no page layout, the same limit that decides whether the custom
    // design button is enabled.
    if (design.size() <= 10)
        return true;
    TFrxLayout layout;
    try {
        // A layout that cannot be read is refused, because its queries could not be looked at.
        layout.Load(design);
    } catch (const std::exception& e) {
        if (reason)
            *reason = QStringLiteral("Raporun tasarımı okunamadı: ") + QString::fromUtf8(e.what());
        return false;
    }
    // A query object of the layout runs its SQL against this database when prepared.
    QList<TFrxObject*> objects = layout.Root()->AllObjects();
    // The root is put in front so that its own properties go through the same check as those of
    // the objects below it.
    objects.prepend(layout.Root());
    for (const TFrxObject* o : objects)
        for (const auto& [name, value] : o->Props()) {
            // Matches "SQL" itself and names with a part after the dot, in upper or lower case:
            // "sql" and "SQL.Text" are checked, "SQLName" is passed over.
            if (name.compare(QLatin1String("SQL"), Qt::CaseInsensitive) != 0 &&
                !name.startsWith(QLatin1String("SQL."), Qt::CaseInsensitive))
                continue;
            // A blank query has nothing to run, and testing it as a statement could refuse a
            // harmless layout.
            if (value.trimmed().isEmpty())
                continue;
            if (!IsReadOnlySelect(value, &why)) {
                if (reason)
                    *reason = QStringLiteral("Rapor tasarımındaki %1 sorgusu çalıştırılmadı: %2").arg(o->Name(), why);
                return false;
            }
        }
    return true;
}

// --- Views and page design -----------------------------------------------------------------

QPageLayout DefaultPreviewPage()
{
    // The page a window starts with. It stays in force until a stored page design, a restored view
    // or the page setup dialog replaces it.
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(8, 8, 8, 8),
                       QPageLayout::Millimeter);
}

// Writes a view as the mark followed by compact JSON. The key names are the stored format:
// DecodePreviewView looks for the same names, and renaming one would make saved views fall back to
// that key's default.
QByteArray EncodePreviewView(const TPreviewView& view)
{
    QJsonArray columns;
    for (const TPreviewViewColumn& c : view.Columns)
        columns.append(QJsonObject{{"field", c.Field},
                                   {"caption", c.Caption},
                                   {"width", c.Width},
                                   {"visible", c.Visible},
                                   {"position", c.Position},
                                   {"sortIndex", c.SortIndex},
                                   {"descending", c.Descending},
                                   {"groupIndex", c.GroupIndex},
                                   {"summary", c.Summary}});
    // The filter is a list of pairs such as ["KOD","12"], holding the text from the filter box and
    // not SQL, so that restoring a view renders it anew for the fields and dialect then in use.
    QJsonArray filter;
    for (const auto& [field, text] : view.Filter)
        filter.append(QJsonArray{field, text});
    QJsonObject o{{"name", view.Name}, {"columns", columns}, {"filter", filter}};
    // Without a valid page the key is left out; reading such a view gives an invalid layout, and
    // RestoreView then leaves the window's page alone.
    if (view.Page.isValid())
        o.insert("page", pageToJson(view.Page));
    return QByteArray(kViewMagic) + QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Reads a stored view and returns false for foreign, damaged or empty bytes. The view pointer may
// be null, which callers use merely to ask whether a slot holds a readable view.
bool DecodePreviewView(const QByteArray& bytes, TPreviewView* view)
{
    if (bytes.size() <= 10 || !bytes.startsWith(kViewMagic))
        return false;
    QJsonParseError error;
    // The mark has to be cut off first, since the JSON parser would reject it.
    const QJsonDocument doc = QJsonDocument::fromJson(bytes.mid(int(sizeof(kViewMagic)) - 1), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    // Filled as a local and copied out at the very end, so a failure halfway leaves the caller's
    // view untouched.
    TPreviewView v;
    v.Name = o.value("name").toString();
    for (const QJsonValue& cv : o.value("columns").toArray()) {
        const QJsonObject c = cv.toObject();
        TPreviewViewColumn col;
        col.Field = c.value("field").toString();
        // RestoreView matches columns by field name; a column without one fits nothing, so the
        // whole view is taken as damaged.
        if (col.Field.isEmpty())
            return false;
        col.Caption = c.value("caption").toString();
        // Keys that are missing get a usable default: width 100, visible, and -1 for no position,
        // no sorting and no grouping.
        col.Width = c.value("width").toInt(100);
        col.Visible = c.value("visible").toBool(true);
        col.Position = c.value("position").toInt(-1);
        col.SortIndex = c.value("sortIndex").toInt(-1);
        col.Descending = c.value("descending").toBool();
        col.GroupIndex = c.value("groupIndex").toInt(-1);
        // Kept within the enum's range because RestoreView casts the number back to TSummaryKind.
        // A stored 99 becomes Average, a stored -3 becomes 0.
        col.Summary = qBound(0, c.value("summary").toInt(), int(TSummaryKind::Average));
        v.Columns << col;
    }
    for (const QJsonValue& fv : o.value("filter").toArray()) {
        const QJsonArray pair = fv.toArray();
        // An entry that is not a pair is dropped; unlike a column without a field it does not
        // spoil the view.
        if (pair.size() == 2)
            v.Filter << qMakePair(pair[0].toString(), pair[1].toString());
    }
    v.Page = pageFromJson(o.value("page").toObject());
    if (view)
        *view = v;
    return true;
}

// The page on its own, in the same JSON form a view uses for its page but under its own mark, so
// neither decoder accepts the other's bytes.
QByteArray EncodePageDesign(const QPageLayout& page)
{
    return QByteArray(kPageMagic) + QJsonDocument(pageToJson(page)).toJson(QJsonDocument::Compact);
}

// Returns an invalid layout for bytes without the mark or with unreadable JSON; bindDesigner then
// keeps the default page.
QPageLayout DecodePageDesign(const QByteArray& bytes)
{
    if (!bytes.startsWith(kPageMagic))
        return QPageLayout();
    // No separate error test is needed: a failed parse gives an empty document, for which
    // isObject() is false.
    const QJsonDocument doc = QJsonDocument::fromJson(bytes.mid(int(sizeof(kPageMagic)) - 1));
    return doc.isObject() ? pageFromJson(doc.object()) : QPageLayout();
}

// --- Styles ---------------------------------------------------------------------------------

QList<TPreviewGridStyle> PreviewGridStyleSheet()
{
    // Colours as the layouts store them, $BBGGRR.
    auto bgr = [](quint32 v) { return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)); };
    // Read from the palette at the time of the call, so these entries follow the desktop's colours
    // while the others are fixed.
    const QColor windowText = QPalette().color(QPalette::WindowText);
    const QColor black(Qt::black);
    // In $BBGGRR the lowest byte is red: Selection's 0xC56A31 gives red 0x31, green 0x6A and blue
    // 0xC5, a blue tone. Background has to stay first, because PreviewGridStyle returns the first
    // entry for a name it does not find.
    return {
        {QStringLiteral("Background"), bgr(0xFFFFFF), windowText, false},
        {QStringLiteral("Content"), bgr(0xF7EAD9), black, false},
        {QStringLiteral("ContentEven"), bgr(0xFFFFFF), black, false},
        {QStringLiteral("ContentOdd"), bgr(0xF2F2F2), black, false},
        {QStringLiteral("FilterBox"), bgr(0xE1FFFF), black, false},
        {QStringLiteral("IncSearch"), bgr(0x47D5FE), black, false},
        {QStringLiteral("Footer"), bgr(0xFFFFFF), black, true},
        {QStringLiteral("Group"), bgr(0xE2EFF1), windowText, false},
        {QStringLiteral("GroupByBox"), bgr(0x47D5FE), black, false},
        {QStringLiteral("Header"), bgr(0xFFFFFF), black, true},
        {QStringLiteral("Inactive"), bgr(0xEBC4A4), windowText, false},
        {QStringLiteral("Indicator"), bgr(0xFFFFFF), windowText, false},
        {QStringLiteral("Preview"), bgr(0xE1FFFF), QColor(Qt::darkBlue), true},
        {QStringLiteral("Selection"), bgr(0xC56A31), QColor(Qt::white), false},
    };
}

// Looks a style up by name, ignoring case. An unknown name gives the Background style, so callers
// need no test of the result.
TPreviewGridStyle PreviewGridStyle(const QString& name)
{
    const QList<TPreviewGridStyle> sheet = PreviewGridStyleSheet();
    for (const TPreviewGridStyle& s : sheet)
        if (s.Name.compare(name, Qt::CaseInsensitive) == 0)
            return s;
    return sheet.first();
}

// --- The window ----------------------------------------------------------------------------

TFReportingToolPreview::TFReportingToolPreview(QWidget* parent) : TFormML(parent), m_page(DefaultPreviewPage())
{
    setObjectName(QStringLiteral("FReportingToolPreview"));
    buildUi();
}

// The grid is a child widget, and Qt deletes children in the base class destructor, after members
// such as m_designer are gone. Left bound, it would point at a destroyed query in between.
TFReportingToolPreview::~TFReportingToolPreview()
{
    // The grid lets go of the query before the definition that owns it goes.
    if (cxGrid1)
        cxGrid1->SetDataSet(nullptr);
    if (m_filter)
        m_filter->FreeAll();
}

// Builds the toolbar, the four tabs and the status bar, and wires them up. No report is bound yet
// at this point, so code that can run from here has to cope with a null Designer().
void TFReportingToolPreview::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    layout->addWidget(bar);
    auto action = [&](QAction*& a, const QString& caption, auto&& slot) {
        // Stores the new action in the member passed by reference, so the other methods can
        // enable, hide or check it later.
        a = bar->addAction(caption);
        // The slot is captured by value because the lambdas passed in are temporaries that end
        // with the call. Running it inside RunGuarded gives the toolbar actions one common place
        // for exceptions.
        connect(a, &QAction::triggered, this, [this, slot] { RunGuarded([&] { slot(); }); });
    };
    action(ARefresh, QStringLiteral("Filtrele"), [this] { Refresh(); });
    action(APageSetup, QStringLiteral("Sayfa Ayarları"), [this] {
        QPrinter printer;
        // The dialog starts from the window's page, and m_page changes only on OK. The change is
        // kept in the definition when a view is saved, since SaveView stores m_page with it.
        printer.setPageLayout(m_page);
        QPageSetupDialog dialog(&printer, this);
        if (ExecModalDialog(dialog) == QDialog::Accepted)
            m_page = printer.pageLayout();
    });
    action(AShowGridPreview, QStringLiteral("Önizle"), [this] {
        QPrinter printer;
        printer.setPageLayout(m_page);
        QPrintPreviewDialog preview(&printer, this);
        preview.setWindowTitle(Designer() ? Designer()->ReportCaption() : QString());
        // The preview dialog emits this signal again whenever its printer or page settings change,
        // so the grid is drawn anew for each request onto the printer passed in.
        connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) {
            PrintGrid(*cxGrid1, *p, Designer() ? Designer()->ReportCaption() : QString(), QString(), QString());
        });
        ExecModalDialog(preview);
    });
    action(AShowFR, QStringLiteral("Özel Tasarım"), [this] { ShowCustomDesign(); });
    action(ACreateFRDesing, QStringLiteral("Dinamik (Lazer)"), [this] { ShowDynamicDesign(0); });
    action(ACreateFRDesingDM, QStringLiteral("Dinamik (Nokta Vuruşlu)"), [this] { ShowDynamicDesign(1); });
    // Only raises a flag. The progress callback in prepareReport reads it between pages and ends
    // the run there.
    action(AFRStop, QStringLiteral("Durdur"), [this] { m_cancelled = true; });
    AFRStop->setEnabled(false);
    action(AFRPrint, QStringLiteral("Yazdır"), [this] {
        QInputDialog box(this);
        box.setWindowTitle(QStringLiteral("Yazdır"));
        box.setLabelText(QStringLiteral("Yazıcı"));
        box.setComboBoxItems(CupsSpool::DestinationNames());
        box.setTextValue(CupsSpool::DefaultDestination());
        // An empty printer name is treated like Cancel.
        if (ExecModalDialog(box) == QDialog::Accepted && !box.textValue().isEmpty())
            PrintTo(box.textValue());
    });
    action(AFRExpPDF, QStringLiteral("PDF"), [this] {
        runExport([this](const QString& p) { return ExportPdf(p); }, QStringLiteral("PDF"),
                  QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf"));
    });
    action(AFRExpEXCEL, QStringLiteral("Excel'e Gönder"), [this] {
        runExport([this](const QString& p) { return ExportXlsx(p); }, QStringLiteral("Excel'e Gönder"),
                  QStringLiteral("Excel Çalışma Kitabı (*.xlsx)"), QStringLiteral("xlsx"));
    });
    action(Action1, QStringLiteral("Web Sayfası"), [this] {
        runExport([this](const QString& p) { return ExportHtml(p); }, QStringLiteral("Web Sayfası"),
                  QStringLiteral("Web Sayfası (*.html)"), QStringLiteral("html"));
    });
    // The layout page's pages go out in every format the report engine writes.
    action(AFRExpOther, QStringLiteral("Diğer Biçimler"), [this] {
        if (currentPage() == 1) {
            // The cross table goes out as CSV besides its PDF, workbook and HTML.
            const TFrxExportFormat& csv = FrxExportFormat(TFrxExportKind::Csv);
            runExport([this](const QString& p) { return ExportPivotCsv(p); }, csv.Caption,
                      QStringLiteral("%1 (*.csv)").arg(csv.Caption), csv.Extension);
            return;
        }
        // The captions are added in the order of FrxExportFormats(), so the index of the chosen
        // caption is also the index of its format.
        QStringList captions;
        for (const TFrxExportFormat& f : FrxExportFormats())
            captions << f.Caption;
        QInputDialog box(this);
        box.setWindowTitle(QStringLiteral("Dışa Aktar"));
        box.setLabelText(QStringLiteral("Biçim"));
        box.setComboBoxItems(captions);
        if (ExecModalDialog(box) != QDialog::Accepted)
            return;
        const TFrxExportFormat& format = FrxExportFormats().value(int(captions.indexOf(box.textValue())));
        // The format's options window, before the file is asked for.
        TFrxExportOptionsDialog options(format.Kind, frxPreview1->PageCount(), frxPreview1->PageNo(), m_layoutExportOptions, this);
        if (ExecModalDialog(options) != QDialog::Accepted)
            return;
        // Kept in the window, so the options dialog opens with the last choices next time.
        m_layoutExportOptions = options.Options();
        const TFrxPageRange range = options.Range();
        runExport([this, &format, range](const QString& p) { return ExportLayout(format.Kind, p, range, m_layoutExportOptions); },
                  format.Caption, QStringLiteral("%1 (*.%2)").arg(format.Caption, format.Extension), format.Extension);
    });
    // Hidden at first because the grid tab is in front; ShowPage shows it for the cross table and
    // the layout pages.
    AFRExpOther->setVisible(false);
    action(AFRExpMail, QStringLiteral("Mail Gönder"), [this] { MailExport(QString()); });
    action(AGridMode, QStringLiteral("Grid Mod"), [this] { cxGrid1->SetGridMode(AGridMode->isChecked()); });
    AGridMode->setCheckable(true);
    // Buttons count from 0 and view slots from 1: AView[0] restores view 1, AView[4] view 5. The
    // index is captured by value, as the loop variable is gone when the button is pressed.
    for (int i = 0; i < 5; ++i) {
        action(AView[i], QStringLiteral("Görünüm %1").arg(i + 1), [this, i] { RestoreView(i + 1); });
        AView[i]->setCheckable(true);
    }
    action(ASave, QStringLiteral("Görünümü Kaydet"), [this] {
        if (!ReportPreviewHooks().ChooseView) {
            ShowMsg(missingPart(QStringLiteral("Rapor görünümleri listesi")));
            return;
        }
        QStringList captions;
        QList<bool> filled;
        int focused = 0;
        for (int n = 1; n <= 5; ++n) {
            captions << Designer()->PreviewCaption(n);
            // The null target makes this a test for a readable view; nothing is restored.
            filled << DecodePreviewView(Designer()->Preview(n), nullptr);
            if (AView[n - 1]->isChecked())
                focused = n - 1;
        }
        // The answer is a row counted from 0, so row 2 saves view 3. A value outside 0 to 4 saves
        // nothing.
        const int row = ReportPreviewHooks().ChooseView(captions, filled, focused);
        if (row >= 0 && row < 5)
            SaveView(row + 1);
    });
    action(AHideAll, QStringLiteral("Tüm Sütunları Gizle"), [this] {
        for (int c = 0; c < cxGrid1->Model()->columnCount(); ++c)
            cxGrid1->SetColumnVisible(c, false);
    });
    action(AShowAll, QStringLiteral("Tüm Sütunları Göster"), [this] {
        for (int c = 0; c < cxGrid1->Model()->columnCount(); ++c)
            cxGrid1->SetColumnVisible(c, true);
    });
    action(ABestFit, QStringLiteral("En Uygun Genişlik"), [this] { cxGrid1->BestFit(); });
    // Passing true writes the sheet file again from the grid even if its snapshot is still there.
    action(ASheetReload, QStringLiteral("Yeniden Yükle"), [this] { LoadSheet(true); });
    action(ASheetSave, QStringLiteral("Kaydet"), [this] {
        const QString path = AskSaveFileName(QStringLiteral("MS Excel 2007-2013|*.xlsx"), QStringLiteral("Kaydet"));
        if (!path.isEmpty())
            SaveSheet(path);
    });
    action(ADesign, QStringLiteral("Tasarla"), [this] {
        if (!ReportPreviewHooks().DesignReport) {
            ShowMsg(missingPart(QStringLiteral("Rapor tasarımı")));
            return;
        }
        if (!m_designer)
            return;
        // The hook works on this window's own definition by reference, so the copy ShowReport
        // makes below carries the changes. Passing false for reload there would leave two windows
        // owning one definition.
        ReportPreviewHooks().DesignReport(*m_designer);
        // The redesigned report opens in a new window on a copy; this one goes.
        ShowReport(m_designer.get(), m_filter.get(), m_designer->SelectedReportType, true);
        close();
    });
    QAction* close = bar->addAction(QStringLiteral("Kapat"));
    connect(close, &QAction::triggered, this, &QWidget::close);

    // The order in which tabs are added gives them their numbers: 0 grid, 1 cross table, 2 layout
    // pages, 3 sheet. ShowReport, ShowPage, printing and the exports compare against these
    // numbers, so a tab inserted in between would make them act on the wrong page.
    Pages = new QTabWidget(this);
    layout->addWidget(Pages, 1);
    auto* gridPage = new QWidget;
    auto* gl = new QVBoxLayout(gridPage);
    grpReporTitle = new QLabel(gridPage);
    QFont titleFont(QStringLiteral("Tahoma"), 13, QFont::Bold);
    grpReporTitle->setFont(titleFont);
    grpReporTitle->setAlignment(Qt::AlignCenter);
    gl->addWidget(grpReporTitle);
    cxGrid1 = new TDataGrid(gridPage);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->View()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    {
        // Rows in the sheet's even and odd colours, the selection in its own.
        QPalette palette = cxGrid1->View()->palette();
        palette.setColor(QPalette::Base, PreviewGridStyle(QStringLiteral("ContentEven")).Color);
        palette.setColor(QPalette::AlternateBase, PreviewGridStyle(QStringLiteral("ContentOdd")).Color);
        palette.setColor(QPalette::Highlight, PreviewGridStyle(QStringLiteral("Selection")).Color);
        palette.setColor(QPalette::HighlightedText, PreviewGridStyle(QStringLiteral("Selection")).TextColor);
        cxGrid1->View()->setPalette(palette);
        cxGrid1->View()->setShowGrid(false);
    }
    gl->addWidget(cxGrid1, 1);
    Pages->addTab(gridPage, QStringLiteral("Grid"));
    // The cross table of the report's rows, with its designer above it.
    auto* pivotPage = new QWidget;
    auto* pl = new QVBoxLayout(pivotPage);
    auto* pivotBar = new QHBoxLayout;
    PivotDesignButton = new QPushButton(QStringLiteral("Çapraz Tasarımı"), pivotPage);
    connect(PivotDesignButton, &QPushButton::clicked, this, [this] { RunGuarded([&] { ShowPivotDesigner(); }); });
    PivotHint = new QLabel(QStringLiteral("Bu raporun çapraz tasarımı yok: \"Çapraz Tasarımı\" ile satır, sütun ve veri "
                                          "alanlarını seçiniz."),
                           pivotPage);
    pivotBar->addWidget(PivotDesignButton);
    pivotBar->addWidget(PivotHint, 1);
    pl->addLayout(pivotBar);
    PivotGrid = new QTableView(pivotPage);
    PivotGrid->setObjectName(QStringLiteral("PivotGrid"));
    PivotGrid->setAccessibleName(QStringLiteral("Çapraz Tablo"));
    PivotGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // refreshPivot casts this model back to QStandardItemModel without a check, so the view must
    // keep a model of that type.
    PivotGrid->setModel(new QStandardItemModel(PivotGrid));
    pl->addWidget(PivotGrid, 1);
    Pages->addTab(pivotPage, QStringLiteral("Çapraz"));
    // Stays hidden until applyDesignToGrid has seen the report's stored cross table design and
    // found it can be shown.
    Pages->setTabVisible(1, false);
    frxPreview1 = new TFrxPreview;
    Pages->addTab(frxPreview1, QStringLiteral("Fast-Report"));
    auto* sheetPage = new QWidget;
    auto* sl = new QVBoxLayout(sheetPage);
    grpReporTitle2 = new QLabel(sheetPage);
    grpReporTitle2->setFont(titleFont);
    grpReporTitle2->setAlignment(Qt::AlignCenter);
    sl->addWidget(grpReporTitle2);
    Sheet = new QTableView(sheetPage);
    Sheet->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sheetModel = new QStandardItemModel(this);
    Sheet->setModel(m_sheetModel);
    sl->addWidget(Sheet, 1);
    Pages->addTab(sheetPage, QStringLiteral("Zenkora Excel"));
    // Connected after the tabs are in place, because adding the first tab to an empty tab widget
    // already changes the current page and would call ShowPage in the middle of building.
    connect(Pages, &QTabWidget::currentChanged, this, [this](int page) { RunGuarded([&] { ShowPage(page); }); });

    auto* status = new QStatusBar(this);
    StatusText = new QLabel(status);
    StatusText->setMinimumWidth(300);
    prgrs = new QProgressBar(status);
    prgrs->hide();
    status->addWidget(StatusText);
    status->addWidget(prgrs);
    layout->addWidget(status);

    // Filter and sort changes go back to the database as a new query instead of being worked out
    // on the rows already in the grid.
    connect(cxGrid1, &TDataGrid::filterChanged, this, [this] { RunGuarded([&] { GridFilterChanged(); }); });
    connect(cxGrid1, &TDataGrid::sortChanged, this, [this] { RunGuarded([&] { GridSortChanged(); }); });
    connect(frxPreview1, &TFrxPreview::PageChanged, this, [this](int page) {
        StatusText->setText(QStringLiteral("Hazır - %1 / %2").arg(page).arg(frxPreview1->PageCount()));
    });
    // Comes last, since it touches the actions as well as cxGrid1.
    updateActions();
}

// Brings the buttons in line with the definition and with m_busy. Call it after a change to either
// one, such as saving a view or starting and ending a page run.
void TFReportingToolPreview::updateActions()
{
    const bool hasDesigner = Designer() != nullptr;
    AShowFR->setEnabled(!m_busy && hasDesigner && Designer()->FastReportDesign().size() > 10);
    ACreateFRDesing->setEnabled(!m_busy);
    ACreateFRDesingDM->setEnabled(!m_busy);
    for (int n = 1; n <= 5; ++n) {
        // A slot whose bytes do not decode loses its button altogether, so the user sees buttons
        // just for views that can be restored.
        const bool filled = hasDesigner && DecodePreviewView(Designer()->Preview(n), nullptr);
        AView[n - 1]->setEnabled(filled);
        AView[n - 1]->setVisible(filled);
    }
    // Setting the check mark by code emits toggled but not triggered, so the button's own action
    // does not run and switch the grid again.
    AGridMode->setChecked(cxGrid1->GridMode());
}

// Null until a definition is bound. The query belongs to the definition, so the pointer must not
// be used after m_designer is replaced or destroyed.
TDDSet* TFReportingToolPreview::Query() const
{
    return m_designer ? m_designer->AdoQuery() : nullptr;
}

// The macro is expanded here, when the criteria change. Later filter and sort changes build on the
// stored text and do not expand it again.
void TFReportingToolPreview::SetFinalSql(const QString& sql)
{
    m_finalSql = PreviewFinalSql(sql);
}

QString TFReportingToolPreview::GridSql() const
{
    return PreviewGridSql(m_finalSql, m_gridFilter, m_gridOrder);
}

// Takes over the definition and gives the window its own criteria panel, titles and page. The
// caller's pointer is kept as m_orgDesigner, so saved views and cross table designs can be written
// to it as well; without a copy both pointers name the same object.
void TFReportingToolPreview::bindDesigner(TZnqReportDesigner* original, std::unique_ptr<TZnqReportDesigner> designer,
                                          TfrmFilter* filter, bool reload)
{
    m_orgDesigner = original;
    m_designer = std::move(designer);
    m_filter = std::make_unique<TfrmFilter>();
    TZnqReportDesigner& d = *m_designer;
    // The panel gets its criteria first and the caller's entries after that, because the settings
    // need the editors they belong to.
    PrepareFilterFor(*m_filter, d);
    if (filter)
        m_filter->AssingSettings(*filter);
    (void)reload;
    setWindowTitle(d.ReportCaption());
    grpReporTitle->setText(d.ReportCaption());
    grpReporTitle2->setText(d.ReportCaption());
    // An absent or unreadable page design is not valid, and the default page set in the
    // constructor stays.
    const QPageLayout stored = DecodePageDesign(d.PreviewDesign());
    if (stored.isValid())
        m_page = stored;
}

// Turns the stored grid layout into the grid's columns, summaries, grouping and sort order. The
// query has to be open already, since the columns come from its fields; ShowReport therefore opens
// the data before calling this.
void TFReportingToolPreview::applyDesignToGrid()
{
    TDDSet* q = Query();
    // A working view without a window: the layout is loaded into it, and its columns are then
    // translated one by one into the grid's own column type.
    TZnqGridView view(nullptr, false);
    view.SetDataSet(q);
    SyncGridColumns(view);
    TZnqGridDesign design;
    design.GridDesign = m_designer->GridDesign();
    LoadGridLayout(&view, design);
    ApplySummaryItems(view, design);
    SyncGridColumns(view);
    m_hasSummaries = !design.SummaryItems.isEmpty();
    m_timeFields.clear();
    QList<TGridColumn> cols;
    bool groupFooters = false;
    bool footer = false;
    // Holds pointers to the elements of view.Columns, so that list must not grow or be reordered
    // until the loop below is done.
    const QList<const TZnqGridColumn*> sorted = SortedColumns(view);
    // The stored grouping levels, in their order (the numbers may have gaps).
    QList<int> groupLevels;
    for (const TZnqGridColumn& c : view.Columns)
        if (c.GroupIndex >= 0 && !groupLevels.contains(c.GroupIndex))
            groupLevels << c.GroupIndex;
    // Gaps are closed by taking a level's place in the sorted list: stored levels 0, 3 and 5
    // become 0, 1 and 2. An ungrouped column's negative index is not in the list, so indexOf gives
    // -1 for it.
    std::sort(groupLevels.begin(), groupLevels.end());
    for (int i = 0; i < view.Columns.size(); ++i) {
        // A reference and not a copy, because the sort index is found by comparing addresses; a
        // copy's address would not be in the list, and each column would come out as unsorted.
        const TZnqGridColumn& c = view.Columns[i];
        // Remembered for filterFields, which tells the filter renderer that these fields are shown
        // as times of day.
        if (c.DisplayFormat.toUpper() == QLatin1String("HH:MM"))
            m_timeFields << c.FieldName;
        TGridColumn g;
        g.field = c.FieldName;
        g.caption = TranslateText(c.Caption);
        g.width = c.Width;
        g.visible = c.Visible;
        g.visualIndex = i;
        g.sortIndex = int(sorted.indexOf(&c));
        g.sortDescending = c.SortOrder == 2;
        g.groupIndex = int(groupLevels.indexOf(c.GroupIndex));
        // The footer, the group footers and the group rows each with their own summary.
        g.summary = GridSummaryKind(c.SummaryKind[0]);
        g.groupFooterSummary = GridSummaryKind(c.SummaryKind[1]);
        g.groupRowSummary = GridSummaryKind(c.SummaryKind[2]);
        g.groupRowFormat = c.SummaryFormat[2];
        // What the column designer set: the display format and alignment of its edit
        // properties, the formats of the footer and group footer summaries.
        if (!c.Properties.isEmpty()) {
            g.displayFormat = c.DisplayFormat;
            g.alignment = c.Alignment;
        }
        g.footerFormat = c.SummaryFormat[0];
        g.groupFooterFormat = c.SummaryFormat[1];
        // Kind 0 stands for no summary. One column with another kind is enough to show the footer,
        // and the group footers follow the same rule.
        footer = footer || c.SummaryKind[0] != 0;
        groupFooters = groupFooters || c.SummaryKind[1] != 0;
        cols << g;
    }
    cxGrid1->SetDataSet(q);
    cxGrid1->Model()->SetColumns(cols);
    cxGrid1->ApplyColumns();
    // Sums are taken over every row, so grid mode (rows handed over in batches) is off for
    // a report with summaries.
    cxGrid1->SetGridMode(!m_hasSummaries);
    cxGrid1->SetFooterVisible(footer);
    cxGrid1->SetGroupFootersVisible(groupFooters);
    // The stored sorting as ORDER BY text. The rows now in the grid were read without it, which is
    // why ShowReport opens the data again when it is not empty.
    m_gridOrder = cxGrid1->SortOrderText();
    m_pivotDesign = TPivotDesign::Read(m_designer->PivotDesign());
    // A design of another form cannot be shown nor edited here, and stays as it is.
    Pages->setTabVisible(1, !TPivotDesign::IsForeign(m_designer->PivotDesign()));
    refreshPivot();
}

// The fields a filter may name, with the time fields found in the layout. Without a query the list
// is empty.
QList<TFilterField> TFReportingToolPreview::filterFields() const
{
    TDDSet* q = Query();
    return q ? TFilterRenderer::FieldsOf(*q, m_timeFields) : QList<TFilterField>{};
}

// Runs after each opening and again whenever a batch of rows arrives, so the status text goes from
// "..." to the final count without further help.
void TFReportingToolPreview::showRecordCount()
{
    TDDSet* q = Query();
    if (!q)
        return;
    // The count follows once every row is read.
    StatusText->setText(q->FetchingRows() ? QStringLiteral("Hazır - ...")
                                          : QStringLiteral("Hazır - %1 kayıt").arg(q->ViewRowCount()));
}

// The single way rows get into the window: criteria, filter, sorting and restored views end here.
// It runs the current GridSql(), then refreshes what depends on the rows: grid, footer, cross
// table, grouping and status text. Errors go on to the caller.
void TFReportingToolPreview::openData()
{
    TDDSet* q = Query();
    prgrs->show();
    QElapsedTimer t;
    t.start();
    // The previous result is closed before its command text is replaced.
    q->Close();
    q->CommandText = GridSql();
    try {
        // Whatever the definition's origin (made here, read from a file, fetched from the
        // central store), only a single reading query runs.
        RequireReadOnlyReportSql(q->CommandText, q->Connection);
        // The first rows show at once; the rest follow while the window is up.
        q->FetchOnDemand = true;
        q->Open();
        // The same query object is opened many times during a window's life. Without
        // UniqueConnection each opening would add a connection, and one batch would update the
        // status text several times.
        connect(q, &TDDSet::rowsArrived, this, &TFReportingToolPreview::showRecordCount, Qt::UniqueConnection);
    } catch (...) {
        // The bar is taken down on failure too, or it would stay on screen after the error
        // message.
        prgrs->hide();
        throw;
    }
    cxGrid1->Model()->Refresh();
    cxGrid1->UpdateFooter();
    refreshPivot();
    // The grouping is set again with its own columns, now that the grid holds new rows.
    if (!cxGrid1->GroupColumns().isEmpty())
        cxGrid1->SetGroupColumns(cxGrid1->GroupColumns());
    prgrs->hide();
    showRecordCount();
    // The sheet file was written from the rows before this opening. Dropping its snapshot makes
    // the next LoadSheet export again, even though the file still exists.
    if (!m_sheetFile.isEmpty())
        sheetSnapshots().remove(m_sheetFile);
}

// Opens a preview window for a definition. With reload the window works on a copy and the caller
// keeps its own; without it the window takes ownership, and the caller must not delete the
// definition or use it after the window is gone. The result is null when there is no definition,
// and also after a direct grid preview, whose window has already been deleted.
TFReportingToolPreview* TFReportingToolPreview::ShowReport(TZnqReportDesigner* designer, TfrmFilter* filter,
                                                           TZnqReportTypes type, bool reload)
{
    if (!designer)
        return nullptr;
    auto* w = new TFReportingToolPreview();
    w->EnsureCreated();
    std::unique_ptr<TZnqReportDesigner> own;
    if (reload) {
        own = std::make_unique<TZnqReportDesigner>();
        // The selected report type is set by hand after the copy, so the new window starts with
        // the caller's choice.
        own->CopyFrom(*designer);
        own->SelectedReportType = designer->SelectedReportType;
    } else {
        // From here on the definition is owned by this function and then by the window, so it is
        // also freed when something below throws.
        own.reset(designer);
    }
    TZnqReportDesigner* original = designer;
    try {
        w->bindDesigner(original, std::move(own), filter, reload);
        // The query needs its connection before openData, which passes the connection to the
        // read-only check.
        w->m_designer->AdoQuery()->Connection = w->m_designer->Cnn();
        // The final SQL: the definition's SQL narrowed by the criteria, then the first open
        // gives the grid its columns and the stored layout its sort order.
        w->SetFinalSql(WrapWhere(w->m_designer->GetSql(), *w->m_filter));
        // The first opening runs without filter or order, because both refer to grid columns that
        // do not exist yet.
        w->m_gridFilter.clear();
        w->m_gridOrder.clear();
        w->openData();
        w->applyDesignToGrid();
        if (!w->m_gridOrder.isEmpty())
            w->openData();
        // A report without a stored layout shows its values whole, not cut at a default width.
        if (w->m_designer->GridDesign().isEmpty())
            w->cxGrid1->View()->resizeColumnsToContents();
    } catch (...) {
        // Deleting the window also frees the definition it has taken over, so nothing stays behind
        // when a query fails.
        delete w;
        throw;
    }
    w->updateActions();
    switch (type) {
    // trigger() runs the preview dialog to its end before it returns, so the window, which was not
    // shown itself, can be deleted straight away.
    case TZnqReportTypes::tznqRTGridPre:
        w->AShowGridPreview->trigger();
        delete w;
        return nullptr;
    // Returned without being shown, and before WA_DeleteOnClose is set: closing it does not delete
    // it, so the receiver has to.
    case TZnqReportTypes::tznqRTExcel:
        return w;
    default: break;
    }
    // A window that is shown frees itself when closed; the pointer returned below is good only
    // until then.
    w->setAttribute(Qt::WA_DeleteOnClose);
    // Has to come before the window is shown, so that row batches do not get in ahead of the first
    // paint.
    w->holdRowsUntilPainted();
    w->showMaximized();
    // The chosen layout is made before its page shows: the page, shown empty, would make
    // its default layout (the report's own design) first.
    if (type == TZnqReportTypes::tznqRTCustom)
        w->ShowCustomDesign(), w->Pages->setCurrentIndex(2);
    else if (type == TZnqReportTypes::tznqRTDynLaser)
        w->ShowDynamicDesign(0), w->Pages->setCurrentIndex(2);
    else if (type == TZnqReportTypes::tznqRTDynDotMatrix)
        w->ShowDynamicDesign(1), w->Pages->setCurrentIndex(2);
    else if (type == TZnqReportTypes::tznqRTPivot && w->Pages->isTabVisible(1))
        w->Pages->setCurrentIndex(1);
    return w;
}

namespace {
// Lets the query's background batches go once the window has painted (or is hidden
// before it could), then goes.
class TResumeFetchOnPaint : public QObject {
public:
    // A child of the window, so it goes with the window even if neither a paint nor a hide event
    // ever arrives.
    TResumeFetchOnPaint(QWidget* window, TDDSet* query) : QObject(window), m_query(query) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Hide counts as well: a window hidden before it has painted would otherwise leave the
        // fetch on hold, and the remaining rows would not come.
        if (e->type() == QEvent::Paint || e->type() == QEvent::Hide) {
            // After the paint itself: a batch posted now waits behind it.
            if (m_query)
                m_query->ResumeBackgroundFetch();
            // The filter is removed at the first hit and the object deleted later, because it is
            // still inside its own event handler here.
            watched->removeEventFilter(this);
            deleteLater();
        }
        // The event is passed on in every case; swallowing a paint event would leave the window
        // blank.
        return false;
    }

private:
    // Becomes null by itself if the query is destroyed first, for instance when the window is
    // closed early.
    QPointer<TDDSet> m_query;
};
} // namespace

// Gives the first paint priority over the remaining rows. With the rows already read there is
// nothing to hold back, and no helper object is made.
void TFReportingToolPreview::holdRowsUntilPainted()
{
    TDDSet* q = Query();
    if (!q || !q->FetchingRows())
        return;
    q->HoldBackgroundFetch();
    // Not leaked: it belongs to the window and deletes itself after the first paint or hide.
    new TResumeFetchOnPaint(this, q);
}

// Asks for the criteria again and reruns the report. Returns false, with the rows left as they
// are, while pages are being laid out, without a definition or hook, or when the criteria window
// is cancelled.
bool TFReportingToolPreview::Refresh()
{
    if (m_busy || !m_designer)
        return false;
    if (!ReportPreviewHooks().ShowFilterForm) {
        ShowMsg(missingPart(QStringLiteral("Rapor filtre penceresi")));
        return false;
    }
    if (!ReportPreviewHooks().ShowFilterForm(m_designer.get(), *m_filter, false))
        return false;
    // Only the report's part of the query changes; the grid's filter and order stay and are
    // applied to the new SQL by openData.
    SetFinalSql(WrapWhere(m_designer->GetSql(), *m_filter));
    openData();
    // The laid-out pages still show the old rows, so the layout in front is prepared again in its
    // last mode: 0 is the report's own design, 1 the laser and 2 the dot matrix layout. Mode 2
    // thus calls ShowDynamicDesign(1).
    if (currentPage() == 2) {
        if (m_frMode == 0)
            ShowCustomDesign();
        else if (m_frMode == 1 || m_frMode == 2)
            ShowDynamicDesign(m_frMode - 1);
    }
    return true;
}

void TFReportingToolPreview::GridFilterChanged()
{
    if (!m_designer)
        return;
    QString text;
    try {
        text = PreviewGridFilterSql(cxGrid1->FilterTree(), filterFields(), m_designer->Cnn()->Dialect());
    } catch (const EFilterError& e) {
        // The list stays as it was: a value that does not fit its field never reaches SQL.
        ShowMsg(e.message());
        return;
    }
    // Replaced only after rendering has succeeded, so the kept filter text is one that could be
    // turned into SQL.
    m_gridFilter = text;
    openData();
}

// Rebuilds the cross table from the current rows. It is called after each opening of the data,
// when the grid layout has been applied and when a new cross table design arrives.
void TFReportingToolPreview::refreshPivot()
{
    auto* model = static_cast<QStandardItemModel*>(PivotGrid->model());
    model->clear();
    // Emptied before the early return, so that an export does not write the table of an earlier
    // design.
    m_pivot = TPivotSheet();
    PivotHint->setVisible(m_pivotDesign.IsEmpty());
    if (m_pivotDesign.IsEmpty())
        return;
    // The rows the report's filter left, summed again after every filter.
    m_pivot = BuildPivotSheet(*Query(), m_pivotDesign);
    model->setRowCount(int(m_pivot.Cells.size()));
    // The first row gives the width. The test is needed because front() must not be called on an
    // empty list.
    model->setColumnCount(m_pivot.Cells.isEmpty() ? 0 : int(m_pivot.Cells.front().size()));
    for (int r = 0; r < m_pivot.Cells.size(); ++r)
        for (int c = 0; c < m_pivot.Cells[r].size(); ++c) {
            const QVariant& v = m_pivot.Cells[r][c];
            auto* item = new QStandardItem(PivotCellText(v));
            // Numbers are aligned right; texts, and values of other types, keep the default
            // alignment.
            if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Header rows, header columns and the total row are bold. The total is the last row:
            // in a sheet of 10 rows with a total that is r = 9.
            if (r < m_pivot.HeaderRows || c < m_pivot.HeaderColumns || (m_pivot.HasTotalRow && r == m_pivot.Cells.size() - 1)) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            // The model takes ownership of the item and frees it at the next clear().
            model->setItem(r, c, item);
        }
}

void TFReportingToolPreview::GridSortChanged()
{
    if (!m_designer)
        return;
    // Takes over the order the user has just set in the grid; the rows come back sorted by the
    // database.
    m_gridOrder = cxGrid1->SortOrderText();
    openData();
}

void TFReportingToolPreview::ShowPivotDesigner()
{
    if (!m_designer)
        return;
    QList<QPair<QString, QString>> fields;
    // The designer is offered the grid's columns, including hidden ones, with the captions the
    // user sees there.
    for (const TGridColumn& c : cxGrid1->Model()->Columns())
        fields << qMakePair(c.field, c.caption);
    TFPivotDesigner designer(fields, m_pivotDesign, m_designer->PivotDesign(), this);
    designer.Applied = [this](const TPivotDesign& design) { RunGuarded([&] { ApplyPivotDesign(design); }); };
    ExecModalDialog(designer);
}

void TFReportingToolPreview::ApplyPivotDesign(const TPivotDesign& design)
{
    if (!m_designer)
        return;
    // Write also gets the bytes stored so far. Comparing its result with them avoids saving the
    // report when the design has not changed.
    const QByteArray bytes = design.Write(m_designer->PivotDesign());
    if (bytes != m_designer->PivotDesign()) {
        m_designer->PivotDesign() = bytes;
        // The definition this window was copied from gets the same bytes, so a later window opened
        // from it shows the same cross table. Without a copy both pointers are equal and there is
        // nothing to do.
        if (m_orgDesigner && m_orgDesigner != m_designer.get())
            m_orgDesigner->PivotDesign() = bytes;
        m_designer->SaveReport();
    }
    // Read back from the stored bytes, so the table on screen is what the next opening of the
    // report will show.
    m_pivotDesign = TPivotDesign::Read(bytes);
    refreshPivot();
}

int TFReportingToolPreview::currentPage() const
{
    return Pages->currentIndex();
}

// Called at each change of tab. It fills the sheet and the layout pages when they are first
// needed, which spares a report shown only as a grid that work.
void TFReportingToolPreview::ShowPage(int page)
{
    AFRExpOther->setVisible(page == 1 || page == 2);
    if (!m_designer)
        return;
    if (page == 3) {
        LoadSheet(false);
        return;
    }
    // Pages that have been prepared before are shown again as they are. ShowReport relies on this:
    // it prepares the chosen layout first and then switches tabs, and no second layout is made
    // here.
    if (page == 2 && frxPreview1->PageCount() == 0 && !m_busy) {
        if (m_designer->FastReportDesign().size() <= 10)
            ShowDynamicDesign(0);
        else
            ShowCustomDesign();
    }
}

// Lays out the pages of m_frx, which the caller has to create and load beforehand. On success the
// pages go to the preview; if the user stops the run, only the status text changes.
void TFReportingToolPreview::prepareReport()
{
    // Set before the run because the progress callback processes window events: the user could
    // otherwise start another layout, change the criteria or close the window while m_frx is at
    // work.
    m_busy = true;
    updateActions();
    StatusText->setText(QStringLiteral("Hazırlanıyor..."));
    // A range from 0 to 0 makes the bar show movement without a percentage, as the number of pages
    // is not known in advance.
    prgrs->setRange(0, 0);
    prgrs->show();
    m_frx->SetOnGetValue([](const QString& name, QVariant& value) {
        // The filter text and the company title are printed empty in these layouts.
        if (name.compare(QLatin1String("ReportFilterText"), Qt::CaseInsensitive) == 0 ||
            name.compare(QStringLiteral("FirmaUnvanı"), Qt::CaseInsensitive) == 0) {
            value = QString();
            return true;
        }
        return false;
    });
    // Cleared before the stop button is enabled, so a stop from an earlier run cannot end this
    // one.
    m_cancelled = false;
    AFRStop->setEnabled(true);
    m_frx->SetOnProgress([this](int page) {
        prgrs->setRange(0, 0);
        StatusText->setText(QStringLiteral("Hazırlanıyor... %1").arg(page));
        // "Durdur" is heard between pages.
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        // False asks the report to stop, and Prepare's result then decides which status text is
        // shown.
        return !m_cancelled;
    });
    bool done = false;
    try {
        done = m_frx->Prepare();
    } catch (...) {
        // The same clean-up as on the normal path. Without it m_busy would stay set, and FormClose
        // would refuse to close the window from then on.
        m_busy = false;
        AFRStop->setEnabled(false);
        prgrs->hide();
        updateActions();
        throw;
    }
    m_busy = false;
    AFRStop->setEnabled(false);
    prgrs->hide();
    updateActions();
    if (done)
        showPreparedReport();
    else
        StatusText->setText(QStringLiteral("Durduruldu"));
}

void TFReportingToolPreview::showPreparedReport()
{
    // The preview gets its own copy of the pages, so it can go on showing them while m_frx is
    // replaced for the next layout.
    frxPreview1->SetPages(std::make_shared<TFrxPreparedPages>(m_frx->PreparedPages()));
    StatusText->setText(QStringLiteral("Hazır - %1 / %2").arg(frxPreview1->PageNo()).arg(frxPreview1->PageCount()));
}

void TFReportingToolPreview::ShowCustomDesign()
{
    // Returns without a message when the definition has no page design of its own; the button for
    // it is disabled in that case anyway.
    if (m_busy || !m_designer || m_designer->FastReportDesign().size() < 10)
        return;
    // Remembered so that Refresh can prepare the same kind of layout again with the new rows.
    m_frMode = 0;
    m_frx = std::make_unique<TFrxReport>();
    m_designer->LoadFRDesign(*m_frx);
    prepareReport();
}

// Builds a page layout from the grid as it stands and prepares it. A reportType of 1 means dot
// matrix and is kept as mode 2; other values mean laser and are kept as mode 1.
void TFReportingToolPreview::ShowDynamicDesign(int reportType)
{
    if (m_busy || !m_designer)
        return;
    if (!ReportPreviewHooks().BuildGridLayout) {
        ShowMsg(missingPart(QStringLiteral("Gridden rapor tasarımı oluşturma")));
        return;
    }
    m_frMode = reportType == 1 ? 2 : 1;
    // The old pages are taken away first, so a run that is stopped or fails does not leave the
    // previous layout on screen as if it were the new one.
    frxPreview1->SetPages(nullptr);
    // Brings widths and positions the user has changed by hand into the column list, from which
    // the layout is built.
    cxGrid1->SyncColumnsFromView();
    const QByteArray layout = ReportPreviewHooks().BuildGridLayout(*m_designer, *cxGrid1, reportType);
    m_frx = std::make_unique<TFrxReport>();
    m_frx->LoadFromBytes(layout);
    // Fixed texts of the built layout are translated; expressions are left alone.
    for (TFrxObject* o : m_frx->Layout().Root()->AllObjects())
        if (auto* memo = dynamic_cast<TFrxMemoView*>(o)) {
            QString text = memo->Text();
            // A bracket marks an expression: "[KOD]" stays as it is, while "Toplam" followed by a
            // line break is stripped of the break and translated.
            if (text.isEmpty() || text.contains(QLatin1Char('[')))
                continue;
            text.remove(QLatin1Char('\r'));
            text.remove(QLatin1Char('\n'));
            memo->SetText(TranslateText(text.trimmed()));
        }
    // The layout built by the hook has to use this very name for its data set, or its bands find
    // no rows.
    m_frx->SetDataset(QStringLiteral("MasterDataSet"), m_designer->FRDataSet(), TFrxDatasetOpen::Never);
    prepareReport();
}

// Prints what the current tab shows. Layout pages go straight to the printer; for the other tabs
// ExportPdf writes a temporary PDF, which is sent as one job.
void TFReportingToolPreview::PrintTo(const QString& printerName)
{
    const QString title = reportTitle();
    StatusText->setText(QStringLiteral("Yazdırılıyor..."));
    if (currentPage() == 2) {
        FrxPrint(preparedPages(), printerName, title);
    } else {
        QTemporaryFile pdf(QDir::tempPath() + QStringLiteral("/ordivex-grid-XXXXXX.pdf"));
        if (!pdf.open())
            throw std::runtime_error(pdf.errorString().toStdString());
        // Closes the handle but keeps the file and its name, so that ExportPdf can write to it.
        // The file is deleted when pdf goes out of scope, which is after it has been sent.
        pdf.close();
        ExportPdf(pdf.fileName());
        sendPdfToQueue(pdf.fileName(), printerName, title);
    }
    StatusText->setText(QStringLiteral("Hazır"));
}

QString TFReportingToolPreview::reportTitle() const
{
    return m_designer ? m_designer->ReportCaption() : QString();
}

const TFrxPreparedPages& TFReportingToolPreview::preparedPages() const
{
    // Throwing here keeps printing and exporting from producing an empty document when no pages
    // are ready. The reference returned below is valid until m_frx is replaced.
    if (!m_frx || m_frx->PageCount() == 0)
        throw std::runtime_error("Rapor sayfası hazırlanmadı");
    return m_frx->PreparedPages();
}

// Writes the current tab as a PDF: tab 2 its prepared pages, tab 1 the cross table, and the grid
// for the rest, so the sheet tab also gives the grid. Needs a page to be prepared if tab 2 is in
// front.
QString TFReportingToolPreview::ExportPdf(const QString& path)
{
    const QString title = reportTitle();
    StatusText->setText(QStringLiteral("Dışa Aktarılıyor..."));
    if (currentPage() == 2) {
        FrxExportPdf(preparedPages(), path, title);
    } else if (currentPage() == 1) {
        QPdfWriter writer(path);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Ordivex"));
        writer.setPageLayout(m_page);
        PrintPivot(m_pivot, title, writer);
    } else {
        QPdfWriter writer(path);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Ordivex"));
        // Set before the page layout and the drawing, so that PrintGrid measures the page at this
        // resolution.
        writer.setResolution(150);
        writer.setPageLayout(m_page);
        PrintGrid(*cxGrid1, writer, title, QStringLiteral("[Tarih Yazdırma] [Saat Yazdırma]"),
                  QStringLiteral("Sayfa : [Sayfa #]/[Toplam Sayfalar]"));
    }
    StatusText->setText(QStringLiteral("Hazır"));
    return path;
}

QString TFReportingToolPreview::ExportXlsx(const QString& path)
{
    // The name may change below, so callers must use the returned path and not the one they passed
    // in. completeBaseName drops just the last suffix: "a.b.xls" becomes "a.b.xlsx".
    QString target = path;
    // The workbook library writes the current format only: an ".xls" name becomes ".xlsx".
    if (QFileInfo(target).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0)
        target = QFileInfo(target).path() + QLatin1Char('/') + QFileInfo(target).completeBaseName() +
                 QStringLiteral(".xlsx");
    if (currentPage() == 2) {
        FrxExportXlsx(preparedPages(), target);
    } else if (currentPage() == 1) {
        WritePivotXlsx(m_pivot, reportTitle(), target);
    } else {
        WriteGridXlsx(GridTable(*cxGrid1), target, false);
    }
    return target;
}

QString TFReportingToolPreview::ExportLayout(TFrxExportKind kind, const QString& path, TFrxPageRange range,
                                            const TFrxExportOptions& options)
{
    StatusText->setText(QStringLiteral("Dışa Aktarılıyor..."));
    // Some formats write several files. If the list comes back empty, the path asked for is
    // returned instead.
    const QStringList files = FrxExportAs(kind, preparedPages(), path, reportTitle(), range, options);
    StatusText->setText(QStringLiteral("Hazır"));
    // A picture a page: the first page's file is the one opened.
    return files.value(0, path);
}

QString TFReportingToolPreview::ExportPivotCsv(const QString& path)
{
    // Writes the table kept by refreshPivot, so the file holds the same cells as the screen.
    WritePivotCsv(m_pivot, path);
    return path;
}

QString TFReportingToolPreview::ExportHtml(const QString& path)
{
    const QString title = reportTitle();
    if (currentPage() == 2) {
        FrxExportHtml(preparedPages(), path, title);
    } else if (currentPage() == 1) {
        WritePivotHtml(m_pivot, title, path);
    } else {
        WriteGridHtml(GridTable(*cxGrid1), title, path);
    }
    return path;
}

// The common path of the file exports: ask for a name, write, open the result. Cancelling the file
// dialog ends it without a message.
void TFReportingToolPreview::runExport(const std::function<QString(const QString&)>& exporter, const QString& title,
                                       const QString& filter, const QString& suffix)
{
    QString path = AskSaveFileName(filter, title);
    if (path.isEmpty())
        return;
    // A suffix is added only to a name without one: "liste" becomes "liste.pdf", while "liste.txt"
    // stays as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + suffix;
    // Opens the path the exporter returns, because ExportXlsx may have changed the name and
    // ExportLayout may have written several files.
    OpenGridExport(exporter(path));
}

void TFReportingToolPreview::MailExport(const QString& to)
{
    const QString title = reportTitle();
    // The process number in the folder name keeps two running copies of the program from writing
    // the same attachment.
    const QString dir = QDir::tempPath() + QStringLiteral("/ordivex-mail-") + QString::number(QCoreApplication::applicationPid());
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + ExportFileBase(title) + QStringLiteral(".pdf");
    ExportPdf(path);
    SendMail(to, title, title, 0, path, 1, false);
    // The attachment is removed as soon as SendMail returns, so SendMail must have finished with
    // the file by then.
    QFile::remove(path);
}

// Stores the grid's columns, filter texts and page as view n, counted from 1 to 5, and saves the
// definition. An earlier view in that slot is overwritten.
void TFReportingToolPreview::SaveView(int n)
{
    if (!m_designer || n < 1 || n > 5)
        return;
    // Widths and positions dragged by the user have to reach the column list first, as the loop
    // below reads them from there.
    cxGrid1->SyncColumnsFromView();
    TPreviewView view;
    view.Name = QStringLiteral("Görünüm %1").arg(n);
    const QHash<QString, QString> boxes = cxGrid1->FilterBar()->Values();
    for (const TGridColumn& c : cxGrid1->Model()->Columns()) {
        TPreviewViewColumn col;
        col.Field = c.field;
        col.Caption = c.caption;
        col.Width = c.width;
        col.Visible = c.visible;
        col.Position = c.visualIndex;
        col.SortIndex = c.sortIndex;
        col.Descending = c.sortDescending;
        col.GroupIndex = c.groupIndex;
        col.Summary = int(c.summary);
        view.Columns << col;
        // Just the fields that have an entry in the filter bar are stored; the others are simply
        // empty after restoring.
        if (boxes.contains(c.field))
            view.Filter << qMakePair(c.field, boxes.value(c.field));
    }
    view.Page = m_page;
    const QByteArray bytes = EncodePreviewView(view);
    m_designer->Preview(n) = bytes;
    m_designer->SetPreviewCaption(n, view.Name);
    // When the window works on a copy, the definition it came from gets the view too, so the two
    // do not drift apart.
    if (m_orgDesigner && m_orgDesigner != m_designer.get()) {
        m_orgDesigner->Preview(n) = bytes;
        m_orgDesigner->SetPreviewCaption(n, view.Name);
    }
    m_designer->SaveReport();
    updateActions();
    // Leaves just the saved view checked. setChecked does not emit triggered, so no view is
    // restored by this.
    for (int i = 0; i < 5; ++i)
        AView[i]->setChecked(i == n - 1);
}

// Applies view n to the grid and reruns the query with its filter and order. Returns false without
// changing anything when the slot is out of range or holds no readable view.
bool TFReportingToolPreview::RestoreView(int n)
{
    if (!m_designer || n < 1 || n > 5)
        return false;
    TPreviewView view;
    if (!DecodePreviewView(m_designer->Preview(n), &view))
        return false;
    // Starts from the report's present columns and changes those the view knows by name. A column
    // added to the report since keeps its settings, and one that has since gone is ignored.
    QList<TGridColumn> cols = cxGrid1->Model()->Columns();
    for (TGridColumn& c : cols)
        for (const TPreviewViewColumn& v : view.Columns)
            if (v.Field.compare(c.field, Qt::CaseInsensitive) == 0) {
                c.caption = v.Caption;
                c.width = v.Width;
                c.visible = v.Visible;
                c.visualIndex = v.Position;
                c.sortIndex = v.SortIndex;
                c.sortDescending = v.Descending;
                c.groupIndex = v.GroupIndex;
                // The cast is sound because DecodePreviewView has limited the number to the enum's
                // range.
                c.summary = TSummaryKind(v.Summary);
            }
    cxGrid1->Model()->SetColumns(cols);
    cxGrid1->ApplyColumns();
    // Emptied first, so a text in a box the view does not mention does not add to the restored
    // filter.
    cxGrid1->FilterBar()->Clear();
    for (const auto& [field, text] : view.Filter)
        if (QLineEdit* box = cxGrid1->FilterBar()->Box(field))
            box->setText(text);
    if (view.Page.isValid())
        m_page = view.Page;
    QString filter;
    try {
        filter = PreviewGridFilterSql(cxGrid1->FilterTree(), filterFields(), m_designer->Cnn()->Dialect());
    } catch (const EFilterError& e) {
        ShowMsg(e.message());
        // A stored text may no longer fit its field, for instance after the report was changed.
        // The view is then opened without a filter instead of not at all.
        filter.clear();
    }
    // Filter and order are both set before openData, so one query brings in the whole view.
    m_gridFilter = filter;
    m_gridOrder = cxGrid1->SortOrderText();
    openData();
    for (int i = 0; i < 5; ++i)
        AView[i]->setChecked(i == n - 1);
    return true;
}

// The name comes from the report's id, so the file is found again when the same report is shown
// later in this run.
QString TFReportingToolPreview::SheetFile() const
{
    return QDir::tempPath() + QLatin1Char('/') + (m_designer ? m_designer->ReportIdText() : QStringLiteral("Rapor")) +
           QStringLiteral(".xlsx");
}

// Shows the grid's rows as a sheet and makes sure the file behind it exists. The file is written
// again when asked for, when it is missing, or when its snapshot is missing, as after openData has
// read new rows.
void TFReportingToolPreview::LoadSheet(bool reload)
{
    m_sheetFile = SheetFile();
    auto& cache = sheetSnapshots();
    if (reload || !QFileInfo::exists(m_sheetFile) || !cache.contains(m_sheetFile)) {
        TGridTable table = GridTable(*cxGrid1);
        table.TakeRows();   // kept beyond this grid's rows
        WriteGridXlsx(table, m_sheetFile, false);
        // The temporary folder is shared between users, so reading and writing are limited to the
        // file's owner.
        QFile::setPermissions(m_sheetFile, QFile::ReadOwner | QFile::WriteOwner);
        // Stored after the file has been written: if writing throws, no snapshot is left that
        // claims a file which is not there.
        cache.insert(m_sheetFile, std::move(table));
    }
    // The view is filled from the snapshot and not by reading the workbook back. The reference
    // holds as long as the cache is not changed, which nothing below does.
    const TGridTable& t = cache[m_sheetFile];
    m_sheetModel->clear();
    m_sheetModel->setHorizontalHeaderLabels(t.captions);
    for (const QStringList& row : t.texts) {
        QList<QStandardItem*> items;
        for (const QString& cell : row)
            items << new QStandardItem(cell);
        m_sheetModel->appendRow(items);
    }
}

// Copies the sheet file to the chosen place and returns the name used, or an empty text for a type
// that cannot be written.
QString TFReportingToolPreview::SaveSheet(const QString& path)
{
    if (QFileInfo(path).suffix().compare(QLatin1String("bin"), Qt::CaseInsensitive) == 0) {
        ShowMsg(QStringLiteral("Bu dosya türü yazılamaz; lütfen .xlsx olarak kaydediniz."));
        return QString();
    }
    // The temporary file may have been cleared away or not yet written; LoadSheet makes it again.
    if (m_sheetFile.isEmpty() || !QFileInfo::exists(m_sheetFile))
        LoadSheet(false);
    // The copy is an xlsx workbook whatever suffix was typed, so the suffix is set to match:
    // "liste.xls" becomes "liste.xlsx".
    const QString target =
        QFileInfo(path).path() + QLatin1Char('/') + QFileInfo(path).completeBaseName() + QStringLiteral(".xlsx");
    // QFile::copy does not overwrite, so an existing file of that name has to go first.
    QFile::remove(target);
    if (!QFile::copy(m_sheetFile, target))
        throw std::runtime_error(QStringLiteral("%1 yazılamadı").arg(target).toStdString());
    return target;
}

void TFReportingToolPreview::FormClose(TCloseAction& Action)
{
    TFormML::FormClose(Action);
    // Pages are still being laid out and this close came in through the progress callback. Letting
    // the window go would destroy m_frx in the middle of its run.
    if (m_busy) {
        Action = TCloseAction::caNone;
        return;
    }
    if (cxGrid1->GroupColumn() >= 0)
        cxGrid1->SetGroupColumn(-1);
}

// --- Entry points --------------------------------------------------------------------------

TFReportingToolPreview* RunReportById(const QString& guidText, TZenkoraDB* reportCnn, TZenkoraDB* listCnn,
                                      const QString& userGroup)
{
    // Runs a report by its GUID: normalise the id, check the user's right, load the definition,
    // ask for criteria, then show it. Each step that fails or is cancelled returns null, and the
    // unique_ptr frees what was loaded so far.
    QString guid;
    try {
        guid = NormalReportGuidText(guidText);
    } catch (const EReportGuidError& e) {
        ShowMsg(e.message());
        return nullptr;
    }
    TZenkoraDB* cnn = reportCnn ? reportCnn : FSDM->DB;
    TZenkoraDB* list = listCnn ? listCnn : FSDM->DB;
    // The report list counts as central only when a list connection was passed and it leads to
    // another database than the one the report runs on. A list connection to the same database is
    // treated as local and goes through the group check.
    const bool central = listCnn && listCnn->ConnectionString() != cnn->ConnectionString();
    const QString dbName = QString::fromLatin1(central ? kCentralReportDb : kLocalReportDb);
    // The user's group decides which reports of the local store it may run, whoever asks by GUID.
    if (!central && !ReportVisibleForGroup(*list, dbName, guid, userGroup)) {
        ShowMsg(QStringLiteral("Bu raporu çalıştırma yetkiniz yok."));
        return nullptr;
    }
    auto designer = std::make_unique<TZnqReportDesigner>();
    designer->SetCnn(cnn);
    designer->SetCnnList(list);
    designer->SetDBName(dbName);
    // Must follow the three setters, which tell the definition where to look.
    if (!designer->LoadReport(guid, true))
        return nullptr;
    if (central) {
        QString why;
        // Checked before the criteria window appears, so a refused definition gets no further than
        // its message.
        if (!CheckDownloadedReport(*designer, &why)) {
            ShowMsg(why);
            return nullptr;
        }
    }
    if (designer->GetSql().trimmed().isEmpty()) {
        ShowMsg(kNoSql);
        return nullptr;
    }
    auto frame = std::make_unique<TfrmFilter>();
    PrepareFilterFor(*frame, *designer);
    // Taken before the move: the definition owns the panel afterwards, and the pointer stays good
    // as long as the definition lives.
    TfrmFilter* framePtr = frame.get();
    // The default is set before the criteria window opens, where the user may choose another type;
    // the choice is read back after it has closed.
    designer->SelectedReportType = designer->DefaultReportType();
    designer->SetFrameFilter(std::move(frame));
    if (!ReportPreviewHooks().ShowFilterForm) {
        ShowMsg(missingPart(QStringLiteral("Rapor filtre penceresi")));
        return nullptr;
    }
    if (!ReportPreviewHooks().ShowFilterForm(designer.get(), *framePtr, true))
        return nullptr;
    const TZnqReportTypes type = designer->SelectedReportType;
    // release() passes ownership to ShowReport, which takes the definition over because reload is
    // false. The panel belongs to that definition, so framePtr is still valid during the call.
    return TFReportingToolPreview::ShowReport(designer.release(), framePtr, type, false);
}

TFReportingToolPreview* RunReportById(const QString& guidText, TZenkoraDB* reportCnn, TZenkoraDB* listCnn)
{
    return RunReportById(guidText, reportCnn, listCnn, FSDM->UserG);
}

// Looks for a report by name in the local store first and, if allowed, in the central store. A
// central report is checked, confirmed by the user and saved locally before it is returned; null
// means not found, refused or declined.
std::unique_ptr<TZnqReportDesigner> FindReportByRprName(const QString& rprName, bool tryCentral)
{
    const int module = Program().ModuleCode;
    auto local =
        TZnqReportDesigner::GetByRprName(module, FSDM->DB, rprName, QString::fromLatin1(kLocalReportDb), true);
    if (local || !tryCentral)
        return local;
    const QString connection = CentralDatabaseConnectionString();
    // Without a connection text there is no central store to ask, which counts as not found and
    // not as an error.
    if (connection.isEmpty())
        return nullptr;
    // A connection for this one lookup; as a local object it is gone when the function returns.
    TZenkoraDB central(nullptr, QStringLiteral("RprCentral"));
    central.SetConnectionString(connection);
    central.Open();
    auto found =
        TZnqReportDesigner::GetByRprName(module, &central, rprName, QString::fromLatin1(kCentralReportDb), true);
    if (!found)
        return nullptr;
    // A definition from the central store runs its SQL on this database: it must only read,
    // and the user sees what it is before it becomes a local report.
    QString why;
    if (!CheckDownloadedReport(*found, &why)) {
        ShowMsg(QStringLiteral("Merkezden gelen rapor reddedildi: %1\r\r%2").arg(found->ReportCaption(), why));
        return nullptr;
    }
    if (!ConfirmMsg(QStringLiteral("Merkezden gelen rapor bu veri tabanına kaydedilecek.\r\rBaşlık: %1\r\rSQL:\r%2\r\r"
                                   "Onaylıyor musunuz?")
                        .arg(found->ReportCaption(), found->ReportSql())))
        return nullptr;
    // The definition was loaded through the local connection object above, so it is moved to the
    // program's own database before it is saved and before that object goes.
    found->SetCnn(FSDM->DB);
    found->SetCnnList(FSDM->DB);
    found->SetDBName(QString::fromLatin1(kLocalReportDb));
    // Marks the report as new to the local store, where it was not found; has to be set before
    // SaveReport.
    found->SetNew(true);
    found->SaveReport();
    return found;
}

void ShowReportingTool()
{
    // Server mode writes the central store: the upload access code comes first.
    QInputDialog box;
    box.setWindowTitle(QStringLiteral("Rapor Şifresi"));
    box.setLabelText(QStringLiteral("Lütfen sunucu raporları için şifreyi girin."));
    box.setTextEchoMode(QLineEdit::Password);
    if (ExecModalDialog(box) != QDialog::Accepted)
        return;
    // Fetched after the dialog has been accepted, so a cancelled dialog does not ask for it.
    const QString code = ReportUploadAccessCode();
    // An emptied code opens nothing: an empty answer is no code.
    if (code.isEmpty() || !SecretEquals(box.textValue(), code)) {
        ShowMsg(QStringLiteral("Hatalı şifre girildi!"));
        return;
    }
    if (!ReportPreviewHooks().ShowReports) {
        ShowMsg(missingPart(QStringLiteral("Raporlama aracı penceresi")));
        return;
    }
    // Static, so the connection outlives this call and the pointer given to ShowReports stays
    // valid after it returns. It is made at the first accepted code and used again later.
    static std::unique_ptr<TZenkoraDB> central;
    if (!central) {
        central = std::make_unique<TZenkoraDB>(nullptr, QStringLiteral("ReportToolCentral"));
        central->SetConnectionString(CentralDatabaseConnectionString());
    }
    // Runs at each call, so the connection is opened before ShowReports gets it, also when the
    // object was made earlier.
    central->Open();
    ReportPreviewHooks().ShowReports(FSDM->DB, Program().ModuleCode, QString::fromLatin1(kCentralReportDb),
                                     central.get(), FSDM->UserG);
}
