#pragma once
// The reporting tool's main window "Raporlama Aracı": the report tree (TfrmTree) and the
// column designer frame under a ribbon of tabs, the copy of the central store's reports
// into the local store, and the tool's entries from the rest of the program.
//
// Two kinds of window: the single browsing window of a store (ShowReports, not modal)
// and a design window for one definition (DesignReport, modal, freed when it closes).
// The ribbon's tree-design tab "Tasarım" is shown only to users whose level is above the
// setting "Sistem"/"Yetki Seviyesinin Altında Kurulusu Gosterme"; everything else a user
// may do in the window follows from which tabs are shown.
#include "FormML.h"
#include "ZnqReportDesigner.h"

#include <QPointer>

#include <functional>
#include <memory>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QToolBar;
class TfrmFilter;
class TfrmTree;
class TZenkoraDB;
struct TZnqGridDesign;

// The column designer frame as the window drives it. Widget is placed in the window
// (which then owns it); Grid is its design grid, watched for focus. Every function may
// be left empty by a frame that lacks the step.
struct TReportingDesignFrame {
    QWidget* Widget = nullptr;
    QWidget* Grid = nullptr;
    std::function<void(TZnqReportDesigner*)> Load;   // a failure raises
    std::function<void()> FreeAll;
    std::function<bool()> IsLoading;
    std::function<void(const QString&)> SetDatabaseName;
    std::function<void(int)> SetDefaultReportType;
    std::function<int()> GetDefaultReportType;
    // The caption of the design grid's focused column; false when no column has focus.
    std::function<bool(const QString&)> SetFocusedColumnCaption;
    std::function<void()> GridEnter;
};
// What the frame tells the window.
struct TReportingDesignFrameEvents {
    std::function<void(TZnqReportDesigner*)> OnReportSaved;
    // A column got the focus (given) or none has it.
    std::function<void(bool given, const QString& caption)> OnFocusedColumnChanged;
};

// What the window opens of other parts, filled by those parts at start-up. A step whose
// part is not there says so (the design page shows a notice instead of the designer).
struct TReportingToolHooks {
    // The column designer frame under the parent, its events bound to the window.
    std::function<TReportingDesignFrame(QWidget* parent, const TReportingDesignFrameEvents& events)> CreateDesignFrame;
    // Loads a report of a store by its GUID text, asks its criteria and shows it; null
    // connections: the company connection.
    std::function<void(const QString& guid, TZenkoraDB* db, TZenkoraDB* listDb)> RunReportById;
    // The preview of a loaded definition with that output.
    std::function<void(TZnqReportDesigner*, TZnqReportTypes)> ShowReport;
    // The tool's data module, made once for the run when missing.
    std::function<void()> EnsureToolDataModule;
    // The definition made from a report file of that name, searched in the local store
    // and (when asked) in the central one; null when none. Empty: the local store only.
    std::function<std::unique_ptr<TZnqReportDesigner>(const QString& rprName, bool searchStd)> FindReportByRprName;
};
TReportingToolHooks& ReportingToolHooks();

// The criteria form's "Yeni Rapor Formatı": the tool's report made from the report file
// runs when there is one; otherwise a new one is made from the file and designed.
void NewReportStyleFromRprFile(const QString& rprPath);
// Puts the tool's entries into the other forms' hooks.
void InstallReportingTool();

// Copies the reports of the module that the local store lacks (by GUID) from the
// central store; a report already there only takes a changed MASTERGUID. Design
// columns keep NULL and empty apart. Asks first; false when declined. Database errors
// pass to the caller, rows copied until then stay.
bool DownloadReportsFromServer(TZenkoraDB& server, TZenkoraDB& local, int module);

// Whether the tree-design tab is shown at that user level.
bool ReportTreeDesignAllowed(int userLevel);

class TFReportingToolMain : public TFormML {
    Q_OBJECT
public:
    explicit TFReportingToolMain(QWidget* parent = nullptr);
    ~TFReportingToolMain() override;

    // --- Entries ---------------------------------------------------------------------
    // The browsing window of a store: shown when it exists, else made, filled and shown.
    static void ShowReports(TZenkoraDB* db, int module, const QString& userG, TZenkoraDB* listDb,
                            const QString& databaseName);
    // A modal design window for one definition (which stays the caller's). A load that
    // failed is told after the window closes.
    static void DesignReport(TZnqReportDesigner* definition, const QString& databaseName);
    // The browsing window of the central store, behind the upload access code.
    static void OpenToolOverStdReports();
    // The browsing window while it is open.
    static TFReportingToolMain* BrowsingWindow();

    // --- Parts -------------------------------------------------------------------------
    QTabWidget* Ribbon = nullptr;
    QWidget* rTabTree = nullptr;          // "Rapor"
    QWidget* rTabDesign = nullptr;        // "Tasarım"
    QWidget* rTabGridTasarim = nullptr;   // "Grid Tasarım" (context 0)
    QWidget* rTabServis = nullptr;        // "Servis" (never shown)
    QWidget* rTabTreeDesign = nullptr;    // "Ağaç Tasarım" (context 1)
    QWidget* rTabTreeMain = nullptr;      // "Tasarım" of the tree
    QStackedWidget* PC = nullptr;
    TfrmTree* frmTree1 = nullptr;
    TReportingDesignFrame frmDesign1;
    QLabel* DesignMissing = nullptr;      // stands where the designer is missing
    TfrmFilter* frmFilter1 = nullptr;     // the criteria of the prepared report
    QPushButton* btnRaporla = nullptr;
    QComboBox* cbReportType = nullptr;    // "Varsayılan Rapor Çıktısı"
    QLineEdit* edColumnCaption = nullptr; // "Sütun Başlığı"

    QAction* mnuRaporla = nullptr;
    QAction* NewButton = nullptr;
    QAction* mnuRaporDuzenle = nullptr;
    QAction* mnuDownload = nullptr;       // "Dorsa Sunucudan Raporları İndir"
    QAction* mnuYetkilendirme = nullptr;
    QAction* mnuBakimYap = nullptr;
    QAction* Action1 = nullptr;           // Ctrl+Alt+S

    // --- State -------------------------------------------------------------------------
    TZenkoraDB* DB() const { return m_db; }
    TZenkoraDB* DBList() const { return m_dbList; }
    QString DatabaseName() const { return m_databaseName; }
    bool TabShown(QWidget* tab) const;
    QWidget* ActiveTab() const;
    // Makes the tab current as a click would (the change may be refused).
    void ActivateTab(QWidget* tab);

    // --- Commands ----------------------------------------------------------------------
    void RaporlaClick();
    void NewButtonClick();
    void RaporDuzenleClick();
    void DownloadClick();
    void YetkilendirmeClick();
    void BakimYapClick();
    void Action1Execute();
    void ReportTypeChosen(int index);
    void ColumnCaptionEdited(const QString& text);

    void FormClose(TCloseAction& Action) override;
    void FormShow() override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildRibbon();
    QToolBar* addGroup(QWidget* tab, const QString& caption);
    static QHBoxLayout* ribbonRow(QWidget* tab);
    void setTabShown(QWidget* tab, bool shown);
    void showContext(int context, bool shown);
    void hookEvents();
    void tabChanged(int index);
    bool allowTabChange(QWidget* from, QWidget* to);
    void prepareCriteria(TZnqReportDesigner* d);
    void setDatabaseName(const QString& name);
    void showDefaultReportType();
    void freeFrames();

    TZenkoraDB* m_db = nullptr;
    TZenkoraDB* m_dbList = nullptr;
    QString m_databaseName = QString::fromLatin1(kLocalReportDb);
    QString m_userG;
    int m_module = -1;
    bool m_startNewReport = false;
    bool m_browsing = false;
    bool m_switching = false;
    QWidget* m_currentTab = nullptr;
    // The grid layout the criteria panel reads (it keeps a pointer to it).
    std::unique_ptr<TZnqGridDesign> m_criteriaDesign;
};
