#pragma once
// The preview window of the reporting tool: one report definition run and shown as a
// grid (its filter row and sorting sent back to the database), as a ".fr3" preview (the
// definition's own design or a layout made from the grid) and as a read-only sheet of
// the grid's rows; printed through CUPS, exported to PDF, XLSX and HTML, mailed, with up
// to five saved grid views stored in the definition.
//
// Also the entry points that open it: ShowReport, RunReportById, FindReportByRprName and
// ShowReportingTool.
//
// SQL safety: the grid filter is written by the shared filter renderer (bracketed field
// names, quoted texts, parsed numbers and dates, Booleans from the field type); a report
// definition fetched from the central store runs only when its SQL and the queries of its
// layout pass the read-only guard and the user confirmed its title and SQL before it is
// saved locally for the first time; a report is run by GUID only for a group that may
// see it.
#include "FilterSql.h"
#include "FormML.h"
#include "FrxExport.h"
#include "FrxPrepared.h"
#include "PivotView.h"
#include "ZnqReportDesigner.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPageLayout>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QToolBar;
class TDataGrid;
class TDDSet;
class TFrxPreview;
class TFrxReport;
class TZenkoraDB;
class TfrmFilter;
struct TZnqGridDesign;

// What the preview opens of other windows, filled where those windows are built. An empty
// slot makes the command say that the part is not there.
struct TReportPreviewHooks {
    // The ".fr3" layout made from the grid's view (reportType 0 laser, 1 dot matrix, not
    // for design), as layout bytes.
    std::function<QByteArray(TZnqReportDesigner& designer, TDataGrid& grid, int reportType)> BuildGridLayout;
    // The report filter dialog on a criteria frame of the definition; true when the user
    // confirmed it. With the outputs shown the dialog runs the definition itself.
    std::function<bool(TZnqReportDesigner* designer, TfrmFilter& frame, bool showFormats)> ShowFilterForm;
    // The list of the five views: captions and whether each holds a view; the row chosen
    // (0..4) or -1 when cancelled.
    std::function<int(const QStringList& captions, const QList<bool>& filled, int focused)> ChooseView;
    // The tool's main window, modal, in design mode for the definition.
    std::function<void(TZnqReportDesigner& designer)> DesignReport;
    // The tool's main window over a store: report connection, module, database name,
    // list connection and user group.
    std::function<void(TZenkoraDB* cnn, int module, const QString& dbName, TZenkoraDB* listCnn,
                       const QString& userGroup)>
        ShowReports;
};
TReportPreviewHooks& ReportPreviewHooks();

// Prepares a criteria panel for the definition: its caption, SQL, report connection and
// grid layout.
void PrepareFilterFor(TfrmFilter& frame, TZnqReportDesigner& designer);

// --- SQL of the preview -------------------------------------------------------------------
// The business-date macro expanded (idempotent).
QString PreviewFinalSql(const QString& sql);
// The SQL the grid's query runs: the final SQL narrowed by the grid's condition and
// ordered by its sort list ("SELECT TOP 100 PERCENT * FROM (...) T WHERE 1=1 AND ...").
QString PreviewGridSql(const QString& finalSql, const QString& gridFilter, const QString& gridOrder);
// The grid's filter tree as an SQL condition over the fields of the report's data: an
// equals on a text becomes a starts-with search, float and currency values are parsed
// numbers, a time column shown "HH:MM" compares hours and minutes, NULL asks IS NULL.
// Throws EFilterError for a value that does not fit its field.
QString PreviewGridFilterSql(const TFilterNode& root, const QList<TFilterField>& fields, SqlDialect dialect);

// --- Definitions from outside -------------------------------------------------------------
// Whether a definition that came from the central store may run here: its SQL and every
// query its ".fr3" design holds must pass the read-only guard. False with the reason.
bool CheckDownloadedReport(const TZnqReportDesigner& designer, QString* reason);

// --- Saved views --------------------------------------------------------------------------
// A view as stored in VIEW1..VIEW5: our own format, recognised by its header; bytes of
// any other kind are no view.
struct TPreviewViewColumn {
    QString Field;
    QString Caption;
    int Width = 100;
    bool Visible = true;
    int Position = -1;
    int SortIndex = -1;
    bool Descending = false;
    int GroupIndex = -1;
    int Summary = 0;   // TSummaryKind as a number
    bool operator==(const TPreviewViewColumn&) const = default;
};
struct TPreviewView {
    QString Name;
    QList<TPreviewViewColumn> Columns;
    QList<QPair<QString, QString>> Filter;   // field, text of the filter row
    QPageLayout Page;
};
QByteArray EncodePreviewView(const TPreviewView& view);
// False for bytes that are no view of ours (too short, another program's, damaged).
bool DecodePreviewView(const QByteArray& bytes, TPreviewView* view);
// The page setup kept in a definition's page design: our format, else invalid.
QByteArray EncodePageDesign(const QPageLayout& page);
QPageLayout DecodePageDesign(const QByteArray& bytes);
// The grid printout's default page: A4 landscape, margins 8 mm.
QPageLayout DefaultPreviewPage();

// The report grid's style sheet "DevExpress": each style's background and text colour and
// whether its font is bold (Arial 9 pt). Layouts generated from the grid copy from it.
struct TPreviewGridStyle {
    QString Name;
    QColor Color;
    QColor TextColor;
    bool Bold = false;
};
QList<TPreviewGridStyle> PreviewGridStyleSheet();
// The style of that name (case-insensitive); Background for an unknown name.
TPreviewGridStyle PreviewGridStyle(const QString& name);

class TFReportingToolPreview : public TFormML {
    Q_OBJECT
public:
    explicit TFReportingToolPreview(QWidget* parent = nullptr);
    ~TFReportingToolPreview() override;

    // Opens a preview of the definition with the criteria of the frame (may be null). With
    // reload the window works on a copy and the caller keeps the definition; otherwise the
    // window takes the definition over. A shown window frees itself on close. The print
    // preview output shows the preview and returns null; the sheet output returns the
    // window unshown for the caller to free.
    static TFReportingToolPreview* ShowReport(TZnqReportDesigner* designer, TfrmFilter* filter, TZnqReportTypes type,
                                              bool reload);

    // --- Parts ------------------------------------------------------------------------
    QTabWidget* Pages = nullptr;        // 0 grid, 1 cross table, 2 ".fr3", 3 sheet
    // The cross table of the report's rows, shown where the report has a readable
    // cross-tab design (its page is hidden otherwise).
    QTableView* PivotGrid = nullptr;
    const TPivotSheet& PivotSheet() const { return m_pivot; }
    const TPivotDesign& PivotDesign() const { return m_pivotDesign; }
    // "Çapraz Tasarımı" on the cross-table page: the designer over the report's fields.
    QPushButton* PivotDesignButton = nullptr;
    QLabel* PivotHint = nullptr;   // shown while the report has no cross-tab design
    // Opens the designer (modal); its "Uygula" and "Tamam" apply the design.
    void ShowPivotDesigner();
    // Writes the design into the definition's stored design (what did not change stays
    // byte for byte), saves the definition and builds the cross table again.
    void ApplyPivotDesign(const TPivotDesign& design);
    QLabel* grpReporTitle = nullptr;
    QLabel* grpReporTitle2 = nullptr;
    TDataGrid* cxGrid1 = nullptr;
    TFrxPreview* frxPreview1 = nullptr;
    TFrxExportOptions m_layoutExportOptions;   // the layout export's choices last made
    QTableView* Sheet = nullptr;
    QLabel* StatusText = nullptr;
    QProgressBar* prgrs = nullptr;

    QAction* ARefresh = nullptr;
    QAction* APageSetup = nullptr;
    QAction* AShowGridPreview = nullptr;
    QAction* ACreateFRDesing = nullptr;
    QAction* ACreateFRDesingDM = nullptr;
    QAction* AShowFR = nullptr;
    QAction* AFRStop = nullptr;   // cancels the ".fr3" preparation while it runs
    QAction* AFRPrint = nullptr;
    QAction* AFRExpPDF = nullptr;
    QAction* AFRExpEXCEL = nullptr;
    QAction* AFRExpMail = nullptr;
    QAction* AFRExpOther = nullptr;   // "Diğer Biçimler": shown on the cross-table and layout pages
    QAction* Action1 = nullptr;   // "Web Sayfası"
    QAction* AGridMode = nullptr;
    QAction* AView[5] = {};
    QAction* ASave = nullptr;
    QAction* AHideAll = nullptr;
    QAction* AShowAll = nullptr;
    QAction* ABestFit = nullptr;
    QAction* ASheetReload = nullptr;
    QAction* ASheetSave = nullptr;
    QAction* ADesign = nullptr;   // "Tasarla"

    // --- State ------------------------------------------------------------------------
    TZnqReportDesigner* Designer() const { return m_designer.get(); }
    TZnqReportDesigner* OrgDesigner() const { return m_orgDesigner; }
    TfrmFilter* Filter() const { return m_filter.get(); }
    QString FinalSql() const { return m_finalSql; }
    void SetFinalSql(const QString& sql);
    QString GridFilter() const { return m_gridFilter; }
    QString GridOrder() const { return m_gridOrder; }
    // The SQL the grid's query runs now.
    QString GridSql() const;
    bool Busy() const { return m_busy; }
    TDDSet* Query() const;
    TFrxReport* FastReport() const { return m_frx.get(); }
    QPageLayout PageLayout() const { return m_page; }
    void SetPageLayout(const QPageLayout& page) { m_page = page; }

    // --- Commands (the actions run these) ----------------------------------------------
    // Reopens the data after the criteria dialog; false when it was not confirmed.
    bool Refresh();
    // Grid filter and sorting taken from the grid and the data reopened.
    void GridFilterChanged();
    void GridSortChanged();
    // ".fr3" outputs.
    void ShowCustomDesign();
    void ShowDynamicDesign(int reportType);
    // The page shown: 0 grid, 2 ".fr3", 3 sheet.
    void ShowPage(int page);
    // Prints the current page (grid rows, the ".fr3" pages or the sheet) on the queue.
    void PrintTo(const QString& printerName);
    // Exports of the current page; the path written.
    QString ExportPdf(const QString& path);
    QString ExportXlsx(const QString& path);
    QString ExportHtml(const QString& path);
    // The layout page's prepared pages in one of the engine's formats; the file written
    // (the first page's for the picture formats).
    QString ExportLayout(TFrxExportKind kind, const QString& path, TFrxPageRange range = TFrxPageRange::All(),
                         const TFrxExportOptions& options = {});
    // The cross table as CSV (";" between the cells).
    QString ExportPivotCsv(const QString& path);
    // Exports the current page to PDF and mails it; without recipients the mail form asks.
    void MailExport(const QString& to);
    // Views 1..5.
    void SaveView(int n);
    bool RestoreView(int n);
    // The sheet: the grid's rows as a workbook in the temporary folder, shown read-only.
    QString SheetFile() const;
    void LoadSheet(bool reload);
    // Saves the sheet: ".bin" refused, any other name written as ".xlsx". The path written.
    QString SaveSheet(const QString& path);

protected:
    void FormClose(TCloseAction& Action) override;

private:
    void buildUi();
    void bindDesigner(TZnqReportDesigner* original, std::unique_ptr<TZnqReportDesigner> designer, TfrmFilter* filter,
                      bool reload);
    void openData();
    // Background batches of the rows wait until the window has painted its first page.
    void holdRowsUntilPainted();
    void showRecordCount();
    void applyDesignToGrid();
    QList<TFilterField> filterFields() const;
    void prepareReport();
    void showPreparedReport();
    void updateActions();
    QString askSavePath(const QString& title, const QString& filter, const QString& suffix);
    void runExport(const std::function<QString(const QString&)>& exporter, const QString& title,
                   const QString& filter, const QString& suffix);
    int currentPage() const;
    // The designer's report caption: the title of printouts, exports and mails.
    QString reportTitle() const;
    // The ".fr3" pages shown; throws when none were prepared.
    const TFrxPreparedPages& preparedPages() const;

    std::unique_ptr<TZnqReportDesigner> m_designer;
    QPointer<TZnqReportDesigner> m_orgDesigner;
    std::unique_ptr<TfrmFilter> m_filter;
    QStringList m_timeFields;
    QString m_sheetFile;
    std::unique_ptr<TFrxReport> m_frx;
    QStandardItemModel* m_sheetModel = nullptr;
    QString m_finalSql;
    QString m_gridFilter;
    QString m_gridOrder;
    QPageLayout m_page;
    bool m_busy = false;
    bool m_cancelled = false;
    bool m_hasSummaries = false;
    TPivotDesign m_pivotDesign;
    TPivotSheet m_pivot;
    void refreshPivot();
    int m_frMode = -1;   // 0 custom, 1 laser, 2 dot matrix
};

// Loads the report of that GUID text for the group and runs it through the criteria
// dialog into a preview. A text that is no GUID, a report the group may not see and a
// report without SQL are refused with a message. The connections may be null (the
// company connection then); a list connection other than the report connection reads
// the central store. The preview, when one opened.
TFReportingToolPreview* RunReportById(const QString& guidText, TZenkoraDB* reportCnn, TZenkoraDB* listCnn,
                                      const QString& userGroup);
// The same for the group of the user logged in.
TFReportingToolPreview* RunReportById(const QString& guidText, TZenkoraDB* reportCnn, TZenkoraDB* listCnn);
// The definition made from the ".RPR" file of that name in the setup database; else, when
// asked, the central store's, checked and confirmed, then saved locally as new.
std::unique_ptr<TZnqReportDesigner> FindReportByRprName(const QString& rprName, bool tryCentral);
// The tool's main window over the central store, after the upload access code.
void ShowReportingTool();
