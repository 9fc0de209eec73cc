#pragma once
// The column designer of the reporting tool: where a report definition's SQL, title,
// key field and the columns of its result grid are edited. The tool's main window hosts
// one frame and binds its ribbon buttons to the frame's actions (found by object name,
// "AExecuteQuery", "ASaveReport", ...).
//
// Property edits apply to the columns picked with Ctrl-clicks (FSelectedCells), while the
// property list shows the focused column. The column summaries are kept twice: on the
// columns (what the grid shows) and as the definition's summary items (what the layout
// text stores); every summary edit brings the items in line with the columns.
#include "ReportSqlHelper.h"
#include "ZnqReportDesigner.h"
#include "ZnqReportRights.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QTableView;
class QTableWidget;
class QTabWidget;
class QToolButton;
class TDDSet;
class TDatasetTableModel;

// What the frame reaches in other windows of the tool. An empty slot makes its action
// say that the part is not available, and do nothing else.
struct TFrameDesignHooks {
    // The table wizard on a connection; the SQL it composed, empty when cancelled.
    std::function<QString(TZenkoraDB*)> SqlWizard;
    // Builds a ".fr3" layout from the grid view (type 0 laser, 1 dot matrix). For design
    // the layout becomes the definition's FastReport design and the designer opens;
    // otherwise it is shown as a preview.
    std::function<void(TZnqReportDesigner&, TZnqGridView&, int type, bool forDesign)> CreateFRDesign;
    // Opens the definition's FastReport design in the designer; its save writes back.
    std::function<void(TZnqReportDesigner&)> DesignFR;
    // The grid printer's page settings: read from and written to a definition's page
    // design, and the page-setup dialog (true when the user accepted it).
    std::function<void(const QByteArray&)> LoadPageDesign;
    std::function<QByteArray()> SavePageDesign;
    std::function<bool()> PageSetup;
    // Print preview of the grid with a title.
    std::function<void(TZnqGridView&, TDDSet&, const QString& title)> ShowGridPreview;
    // Runs a report by its GUID text on a report and a list connection.
    std::function<void(const QString& guid, TZenkoraDB* cnn, TZenkoraDB* cnnList)> RunReportById;
};
TFrameDesignHooks& FrameDesignHooks();

// Why a definition fetched from the central store may not run here: its SQL, a lookup
// query of its grid layout or a query inside its FastReport design is not a single
// reading statement. Empty when it may.
QString CentralReportRefusal(const TZnqReportDesigner& designer);

// Whether layout bytes are the layout text this program writes (a UTF-8 text of
// "[section]" heads and "key=value" lines); empty bytes count as readable.
bool IsReadableGridLayout(const QByteArray& bytes);

// What a grid cell of a column shows under its editor: the display format of a number
// or date column (a date-and-time column adds the time), a check box's state (NULL
// unchecked). Other columns show their plain text.
QString DesignCellText(const TZnqGridColumn& column, const QVariant& value, const QString& plain);
bool DesignCellChecked(const QVariant& value);

// The SQL editor: a line-number gutter and SQL highlighting.
class TDesignSqlMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TDesignSqlMemo(QWidget* parent = nullptr);
    int GutterWidth() const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class TDesignSqlGutter;
    void paintGutter(QPaintEvent* e);
    QWidget* m_gutter;
};

class TfrmDesign : public QWidget {
    Q_OBJECT
public:
    explicit TfrmDesign(QWidget* parent = nullptr);
    ~TfrmDesign() override;

    // Shows a definition; the frame never owns it.
    void Load(TZnqReportDesigner* ADesigner);
    // Runs the editor's SQL and rebuilds the grid. Database errors rise to the caller.
    void ExecuteQuery();
    void FreeAll();
    bool isLoading() const { return FLoading; }
    void SetDefaultReportType(TZnqReportTypes t);
    TZnqReportTypes GetDefatulReportType() const;
    // The column chooser's entries follow the columns' current captions.
    void CustomizationPopupShow(QObject* sender = nullptr);

    QString DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString& name) { FDatabaseName = name; }
    // The user group whose rights gate the exchange with the central store and cloning.
    void SetUserGroup(const QString& group) { m_userGroup = group; }

    std::function<void(TZnqReportDesigner*)> OnReportSaved;
    std::function<void(const TZnqGridColumn*)> OnFocusedColumnChanged;

    // --- What the grid and the property list do on a click or an edit --------------------
    // A click on a data cell of a column (index in view order), with or without Ctrl.
    void ClickColumn(int column, bool ctrl);
    void FocusColumn(int column);
    int FocusedColumn() const { return m_focused; }
    // Entering the grid marks the definition changed.
    void cxGrid1Enter();
    // The caption of the focused column (the tool window's "Sütun Başlığı"); false when
    // no column has the focus.
    bool SetFocusedColumnCaption(const QString& caption);
    QStringList SelectedColumnNames() const { return FSelectedCells; }
    // The property rows now shown (captions in order) and a row's shown value.
    QStringList PropertyRows() const;
    QString PropertyValue(const QString& row) const;
    // An edit of a property row, as the list's editor posts it.
    void SetPropertyValue(const QString& row, const QString& value);
    // The summary menu over a footer (position 0) or group-footer (1) cell of a column.
    void ChooseSummary(int column, int position, int kind, bool ctrl = false);
    void ShowSummaryProperties(int column);
    // "Tüm Ayarlamaları Kopyala" and "Yapıştır".
    void CopySettings();
    void PasteSettings();
    bool PasteEnabled() const;
    // The "Sorgu" button: fills the focused lookup column's list.
    void FillLookupOfFocused();

    TZnqReportDesigner* Designer() const { return FDesigner; }
    TZnqGridView* GridView() const { return FGridView; }
    const TZnqGridDesign& GridDesign() const { return m_design; }
    TDDSet* Query() const { return Q.get(); }
    // The key field the grid's query uses (the definition's own or the first field).
    QString GridKeyField() const { return m_gridKey; }
    // Whether the stored view was kept as it is because this program cannot read it.
    bool KeepsForeignLayout() const { return m_foreignLayout && !m_columnsEdited; }
    // A definition fetched from the central store waits for confirmation at its first save.
    bool AwaitsFirstSaveConfirmation() const { return m_confirmBeforeSave; }
    void UpdateActions();

    // Parts of the frame, named as the main window binds them.
    TDesignSqlMemo* FMemo;
    QLineEdit* txtReportTitle;
    QLineEdit* txtReportId;
    QToolButton* btnReportId;
    QComboBox* cbKeyFields;
    QTableView* cxGrid1;
    QTableWidget* cxVerticalGrid1;
    // The grid's footer rows under it, in line with its columns: the footer's summary
    // (row 0, with its value over the rows shown) and the group footer's (row 1, its
    // kind). Their context menu chooses a column's summary for that row.
    QTableWidget* cxFooter;
    QString FooterText(int column, int position) const;
    QTabWidget* pages;

    QAction* AExecuteQuery;
    QAction* AHideAllColumns;
    QAction* AShowAllColumns;
    QAction* AFocusPreColumn;
    QAction* AFocusNextColumn;
    QAction* AMoveColumnLeft;
    QAction* AMoveColumnRight;
    QAction* AColCaption;
    QAction* AColFilterCaption;
    QAction* ASaveReport;
    QAction* AResetColumns;
    QAction* ASqlWizard;
    QAction* ABestFitAllColumns;
    QAction* AShowAsFR;
    QAction* ACreateFRDesing;
    QAction* ACreateFRDesingDM;
    QAction* ADesignFR;
    QAction* AClearFRDesign;
    QAction* APageSetup;
    QAction* AShowGridPreview;
    QAction* ASaveToServer;
    QAction* AOpenRpr;
    QAction* AShowReport;
    QAction* AUpdateFromServer;
    QAction* ACloneReport;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* makeAction(const char* name, const QString& caption, void (TfrmDesign::*handler)());
    void buildLayout();
    void createActions();

    // Grid.
    void refreshGrid();
    void setupView();
    void applyLayout();
    void storeLayout();
    void removeFieldlessColumns();
    int columnIndexByName(const QString& name) const;
    QList<int> selectedIndexes() const;
    void setFocused(int column);
    TZnqGridColumn* focusedColumn();
    bool columnSelected(int column) const;
    void markChanged();
    void footerMenu(const QPoint& pos);
    void summaryMenu(QMenu* menu, int column, int position, bool ctrl);
    void refreshFooter();
    void cellMenu(const QPoint& pos);

    // Property list.
    struct PropRow {
        QString caption;
        QString value;
        QStringList choices;
        bool readOnly = false;
        bool heading = false;
    };
    void showRows(const QList<PropRow>& rows);
    void showColumnProperties();
    void applyProperty(const QString& row, const QString& value, bool& rebuild);
    void syncSummaryItems(int position);
    void propertyItemChanged(int row);

    // Actions.
    void doExecuteQuery();
    void doHideAll();
    void doShowAll();
    void doFocusPrev();
    void doFocusNext();
    void doMoveLeft();
    void doMoveRight();
    void doSave();
    void doResetColumns();
    void doSqlWizard();
    void doBestFit();
    void doShowAsFR();
    void doCreateFRLaser();
    void doCreateFRDotMatrix();
    void doDesignFR();
    void doClearFRDesign();
    void doPageSetup();
    void doGridPreview();
    void doSaveToServer();
    void doOpenRpr();
    void doShowReport();
    void doUpdateFromServer();
    void doClone();
    void copyReportId();
    bool allowCentralWork();
    void createFR(int type);
    bool hookMissing(bool empty, const QString& what);

    QPointer<TZnqReportDesigner> FDesigner;
    TZnqGridView* FGridView = nullptr;   // owned (child of the frame)
    QStringList FSelectedCells;           // component names of the selected columns
    int m_focused = -1;
    bool FLoading = false;
    bool FDestroying = false;
    bool m_fillingProps = false;
    Qt::KeyboardModifiers m_pressModifiers;   // of the last press on the grid's cells
    QString FDatabaseName = QString::fromLatin1(kLocalReportDb);
    QString m_userGroup;
    QString m_gridKey;
    TZnqGridDesign m_design;
    bool m_foreignLayout = false;
    bool m_columnsEdited = false;
    bool m_confirmBeforeSave = false;
    std::unique_ptr<TDDSet> Q;
    TDatasetTableModel* m_model;
    std::unique_ptr<TZnqReportDesigner> m_rprDesigner;   // a definition made from an ".RPR" file
    TReportDesignGate m_gate;
};
