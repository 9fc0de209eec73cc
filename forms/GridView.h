#pragma once
// TDataGrid: the grid widget of every list. A table view over TDatasetTableModel with
//   - a filter row (one box per column, kept in line with the header) whose boxes make
//     a filter tree for the SQL renderer;
//   - server-side sort: a header click sorts by that column, Shift+click adds columns;
//     the grid only reports the order text, the dataset sorts;
//   - show/hide of columns, best fit and auto width from the header's menu;
//   - copy of the selected rows as tab-separated text;
//   - a footer with the columns' summaries;
//   - grouping by one column or several: a tree of "Caption: value (n)" rows with group
//     sums, a level per grouping column, each group with its own footer row.
// The dataset's cursor follows the current row of the view and the other way round.
#include "FilterSql.h"
#include "GridModel.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QTableView>
#include <QWidget>
#include <functional>

class QToolButton;
class QHeaderView;
class QLabel;
class QTreeView;
class TDDSet;

// The filter row: one line edit per column of a header, placed over its section.
class TColumnFilterBar : public QWidget {
    Q_OBJECT
public:
    TColumnFilterBar(QHeaderView* header, QWidget* parent = nullptr);
    // Boxes for the header's sections; the object name of a box is its field name.
    void Rebuild(const QStringList& fields);
    QLineEdit* Box(const QString& field) const;
    QHash<QString, QString> Values() const;
    void Clear();
    void Relayout();
    QSize sizeHint() const override;

signals:
    void filterEdited();

private:
    QHeaderView* m_header;
    QList<QLineEdit*> m_boxes;   // by logical section
    int m_offset = 0;
};

// Groups of the rows of a table model by one column or several, as a tree: the groups of
// the first column at the top, within each the groups of the next column, and so on; the
// rows under the groups of the last column. The int-group routines below speak of the
// top level; the index-based ones of any level.
class TGridGroupModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TGridGroupModel(TDatasetTableModel* source, QObject* parent = nullptr);
    void SetGroupColumn(int column);
    int GroupColumn() const { return m_columns.value(0, -1); }
    // The grouping columns from the outermost level in; empty ends grouping.
    void SetGroupColumns(const QList<int>& columns);
    QList<int> GroupColumns() const { return m_columns; }
    void Rebuild();
    int GroupCount() const { return int(m_nodes.value(0).children.size()); }
    // "Caption: value (n)", then the group sums of the summary columns.
    QString GroupText(int group) const;
    QList<int> GroupRows(int group) const;
    // Group footers: a last row under each group with its summary columns' values.
    void SetGroupFooters(bool on);
    bool GroupFooters() const { return m_footers; }
    QString FooterText(int group, int column) const;
    bool IsFooterRow(const QModelIndex& index) const;
    // Whether the index is a group's own row (any level).
    bool IsGroupRow(const QModelIndex& index) const;
    // The source row a row of the tree shows; -1 for a group's own row and a footer.
    int SourceRow(const QModelIndex& index) const;
    // The grouping level (0 the outermost) of a group's own row or of its footer; -1
    // for a source row.
    int Level(const QModelIndex& index) const;
    // Every source row of the group whose own row or footer the index is.
    QList<int> RowsOf(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // Node 0 is the root; every other node is a group. A group of the last level holds
    // source rows as its children, the others groups.
    struct Node {
        int parent = -1;
        int level = -1;          // the grouping column's place; -1 for the root
        QString value;
        QList<int> rows;         // every source row under the node
        QList<int> children;     // child nodes (none for a group of the last level)
    };
    int nodeOf(const QModelIndex& index) const;   // the group node an index's row is
    int childCount(int node) const;
    QString nodeText(int node) const;
    QString nodeFooterText(int node, int column) const;

    TDatasetTableModel* m_source;
    QList<int> m_columns;
    bool m_footers = false;
    QList<Node> m_nodes;
};

class TDataGrid;

// The navigator under a grid: sixteen buttons by fixed index, each doing its dataset
// move or change unless the owner's click handler says it handled it.
class TGridNavigator : public QWidget {
    Q_OBJECT
public:
    enum TButton {
        nbFirst, nbPriorPage, nbPrior, nbNext, nbNextPage, nbLast, nbInsert, nbAppend, nbDelete, nbEdit,
        nbPost, nbCancel, nbRefresh, nbSaveBookmark, nbGotoBookmark, nbFilter, nbCount
    };
    // The buttons by index (all of them when none are named).
    explicit TGridNavigator(TDataGrid* grid, QWidget* parent = nullptr, const QList<int>& buttons = {});
    QToolButton* Button(int index) const { return m_buttons.value(index); }
    // By name: "First", "PriorPage", "Prior", "Next", "NextPage", "Last", "Insert",
    // "Append", "Delete", "Edit", "Post", "Cancel", "Refresh", "SaveBookmark",
    // "GotoBookmark", "Filter"; null for a button the navigator does not have.
    QToolButton* Button(const QString& name) const;
    // Runs the button: the handler first; its standard work when the handler did not
    // take it.
    void Click(int index);
    // True when the click was handled and the standard work must not run.
    std::function<bool(int index)> ButtonClick;

private:
    void standard(int index);
    TDataGrid* m_grid;
    QList<QToolButton*> m_buttons;   // by index; null where the navigator has none
    int m_bookmark = -1;
};

class TDataGrid : public QWidget {
    Q_OBJECT
public:
    explicit TDataGrid(QWidget* parent = nullptr);

    TDatasetTableModel* Model() const { return m_model; }
    QTableView* View() const { return m_view; }
    TColumnFilterBar* FilterBar() const { return m_filterBar; }
    QTreeView* GroupView() const { return m_groupView; }
    TGridGroupModel* GroupModel() const { return m_groupModel; }

    void SetDataSet(TDDSet* dataSet);
    TDDSet* DataSet() const;

    // Columns: the model's column list applied to the header (order, widths, hidden),
    // and read back from it after the user changed them.
    void ApplyColumns();
    void SyncColumnsFromView();
    void SetColumnVisible(int column, bool visible);

    // Sorting: the order text of the sorted data columns ("A,B DESC"); calculated and
    // lookup columns do not sort.
    QString SortOrderText() const;
    void SortByColumn(int column, bool addToSort);

    // Filter row.
    void SetFilterRowVisible(bool on);
    bool FilterRowVisible() const;
    TFilterNode FilterTree() const;
    void ClearFilter();

    // Rows.
    QList<int> SelectedRows() const;
    void SelectRows(const QList<int>& rows);
    // Every row of the list, also those grid mode has not shown yet.
    void SelectAllRows();
    QString SelectedRowsText() const;
    void CopySelectedRows() const;
    void BestFit();
    void SetAutoWidth(bool on);
    bool AutoWidth() const { return m_autoWidth; }

    // Footer and grouping.
    void SetFooterVisible(bool on);
    bool FooterVisible() const;
    QString FooterText(int column) const;
    void UpdateFooter();
    // Groups by the column (-1 ends grouping).
    void SetGroupColumn(int column);
    int GroupColumn() const;
    // Groups by the columns, the first the outermost level (empty ends grouping).
    void SetGroupColumns(const QList<int>& columns);
    QList<int> GroupColumns() const;
    void SetGroupFootersVisible(bool on);
    bool GroupFootersVisible() const;
    // Grid mode of the model (rows shown in batches).
    void SetGridMode(bool on);
    bool GridMode() const;
    // The navigator under the grid, made on first use with those buttons (all when
    // none are named).
    TGridNavigator* Navigator(const QList<int>& buttons = {});

signals:
    void sortChanged();
    void filterChanged();
    void rowChanged(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Group rows (of every level) span the whole width.
    void spanGroupRows(const QModelIndex& parent = QModelIndex());
    void modelReset();
    void followDataSet();
    void showHeaderMenu(QHeaderView* header, const QPoint& pos);

    TDatasetTableModel* m_model;
    QTableView* m_view;
    TColumnFilterBar* m_filterBar;
    QLabel* m_footer;
    QTreeView* m_groupView;
    TGridGroupModel* m_groupModel;
    TGridNavigator* m_navigator = nullptr;
    bool m_autoWidth = false;
    bool m_syncing = false;
};
