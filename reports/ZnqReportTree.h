#pragma once
// The report tree of the reporting tool: the rows of RT_REPORTS of one module as folders
// and reports, less what the user's group may not see, with the actions that add, rename,
// clone, delete, move and renumber them, a title search, and the output buttons of a run.
// The main window of the tool creates it, calls PrepareReports and reacts to its events;
// the column designer and the preview window are reached through the hooks below.
#include "ZnqReportDesigner.h"
#include "ZnqReportRights.h"

#include "DbTypes.h"

#include <QAction>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWidget>

#include <functional>
#include <memory>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// Values of a node, in the order of the tree query's columns.
enum TReportTreeColumn {
    rtcPARENTID = 0,
    rtcREPORTID,
    rtcTITLE,
    rtcIMGINDEX,
    rtcORDERNO,
    rtcORDERNO2,
    rtcREPORTTYPE,
    rtcGUID,
    rtcMASTERGUID
};
// The item role that holds column c.
inline constexpr int ReportTreeRole(int column)
{
    return Qt::UserRole + 1 + column;
}

// Draws a title with the searched text marked (blue under the focused node, yellow under
// the others) and folders in bold.
class TReportTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString SearchText;   // with or without "%" signs
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The visible tree: dropping goes through the frame, never through the model's own move.
class TReportTreeView : public QTreeView {
    Q_OBJECT
public:
    using QTreeView::QTreeView;
    std::function<bool(const QModelIndex& target)> CanDrop;
    std::function<void(const QModelIndex& target)> Drop;

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
};

class TfrmTree : public QWidget {
    Q_OBJECT
public:
    explicit TfrmTree(QWidget* parent = nullptr);
    ~TfrmTree() override;

    // --- Parts ---------------------------------------------------------------------------
    TReportTreeView* TTree = nullptr;
    QStandardItemModel* Model = nullptr;
    TReportTreeDelegate* Delegate = nullptr;
    QLineEdit* txtSearch = nullptr;
    QPushButton* btnSearchNext = nullptr;    // "Sonraki"
    QPushButton* btnSearchClear = nullptr;   // "X"
    // Where the main window puts the criteria frame of the prepared report.
    QVBoxLayout* CriteriaPlace = nullptr;
    QList<QToolButton*> btnRType;            // the six outputs, tags 0..5
    QButtonGroup* RTypeGroup = nullptr;

    QAction* AEditReport = nullptr;
    QAction* APreview = nullptr;
    QAction* APrepare = nullptr;
    QAction* ANewReport = nullptr;
    QAction* ATreeNewNode = nullptr;
    QAction* ATreeNewSubNode = nullptr;
    QAction* ATreeNewReport = nullptr;
    QAction* ATreeDeleteNode = nullptr;
    QAction* ATreeExpand = nullptr;
    QAction* ATreeColapse = nullptr;
    QAction* ATreeMoveUp = nullptr;
    QAction* ATreeMoveDown = nullptr;
    QAction* ATreeMoveLeft = nullptr;
    QAction* ATreeRename = nullptr;
    QAction* ATreeReorderAll = nullptr;
    QAction* ATreeCloneReport = nullptr;

    // --- Operations --------------------------------------------------------------------------
    // Loads the tree of the module for the user group. A failing query raises its error.
    void PrepareReports(TZenkoraDB* db, int aktifModul, const QString& databaseName, TZenkoraDB* listDb,
                        const QString& userGroup);
    // Shows a saved definition: its node gets the caption, or a new report node is added.
    QStandardItem* ReportSaved(TZnqReportDesigner* designed);
    // The GUID text of the focused report (only when onlyReport and a report is focused).
    QString GetSelectedReportUUID(bool onlyReport);
    // Writes every node's place in the whole tree into ORDERNO.
    void Reorder();
    void FreeAll();
    bool isLoading() const { return m_loading; }
    TZnqReportDesigner* Designer() const { return m_dsg.get(); }
    QString DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString& name) { m_databaseName = name; }
    // A move was made since the last renumbering (the main window renumbers on closing).
    bool MovedSinceReorder() const { return m_moved; }

    // --- Node access ---------------------------------------------------------------------
    QStandardItem* FocusedNode() const;
    void FocusNode(QStandardItem* item);
    QStandardItem* FindNodeByGuid(const QString& guid) const;
    // 0-based place of the node counting every node in tree order.
    int TreePosition(const QStandardItem* item) const;
    static QVariant NodeValue(const QStandardItem* item, TReportTreeColumn c) { return item->data(ReportTreeRole(c)); }
    static bool IsReportNode(const QStandardItem* item);
    // Whether the focused node may be dropped on the target (a folder that is not the node
    // itself or below it); the drop itself.
    bool CanDropOn(QStandardItem* target) const;
    void DropOn(QStandardItem* target);
    // The search box's own two steps.
    void SearchFromFocus(const QString& text);
    void SearchNext();

    // --- Events and the parts of other windows -------------------------------------------------
    std::function<void(TZnqReportDesigner*)> OnStartDesign;
    std::function<void(TZnqReportDesigner*)> OnNewReport;
    std::function<void(TZnqReportTypes)> OnReportTypeClick;
    // The column designer frame loads a definition for design.
    std::function<void(TZnqReportDesigner*)> DesignFrameLoad;
    // The criteria frame is prepared for a loaded definition.
    std::function<void(TZnqReportDesigner*)> PrepareCriteria;
    // The preview window shows the definition with that output.
    std::function<void(TZnqReportDesigner*, TZnqReportTypes)> ShowReport;

private:
    void createActions();
    void fillTree(const TQueryResult& rows);
    QStandardItem* newNodeItem(const QString& title, int type, const QString& guid, const QString& master);
    QString guidOf(const QStandardItem* item) const;
    QStandardItem* parentOf(QStandardItem* item) const;   // null at the top level
    QList<QStandardItem*> childrenOf(QStandardItem* parent) const;
    QList<QStandardItem*> allNodes() const;
    QStandardItem* takeNode(QStandardItem* item);
    void insertNode(QStandardItem* parent, int row, QStandardItem* item);
    // Writes the node's row (title, parent, type, module, place) by its GUID.
    void saveNode(QStandardItem* item);
    bool allowDesign(const QStandardItem* item);
    bool searchFrom(int start, bool startsWith, const QString& text);
    void keepDesignerOnFocused();
    void updateActions();

    void doEditReport();
    void doPreview();
    void doPrepare();
    void doNewReport();
    void doNewNode(int type, bool besideOnly);
    void doDelete();
    void doMoveUp();
    void doMoveDown();
    void doMoveLeft();
    void doRename();
    void doClone();
    void typeButtonClicked(int tag);

    std::unique_ptr<TZnqReportDesigner> m_dsg;
    TZenkoraDB* m_db = nullptr;
    TZenkoraDB* m_listDb = nullptr;
    QString m_databaseName = QString::fromLatin1(kLocalReportDb);
    QString m_userGroup;
    int m_aktifModul = -1;
    bool m_loading = false;
    bool m_isNode = false;   // "Sonraki" has wrapped around once
    bool m_moved = false;
    QStandardItem* m_renaming = nullptr;
    TReportDesignGate m_gate;
};
