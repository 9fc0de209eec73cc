/*
 * Shows a dataset as a table with filter boxes above and summaries below, and swaps the table for
 * a tree while columns are grouped. The table model holds the rows and the column settings; when
 * it resets, the group tree is rebuilt first, then the filter boxes, current row and footer. The
 * dataset's current row and the table's follow each other, with m_syncing stopping the echo.
 * Sorting and filtering only raise signals here; SortOrderText and FilterTree describe what is
 * wanted. Column settings go to the header through ApplyColumns and come back through
 * SyncColumnsFromView.
 */
#include "GridView.h"

#include "DDSet.h"
#include "Messages.h"

#include <QAction>
#include <QBrush>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QToolButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

// --- Filter row -------------------------------------------------------------------------

namespace {
// The text of a filter box the list was last filtered with.
const char* const kAppliedText = "ordivexAppliedFilter";
} // namespace

// The boxes are children of the bar, not of the header, so nothing moves them along with the
// sections. The header's signals do that here, and TDataGrid adds horizontal scrolling, which
// these four do not cover.
TColumnFilterBar::TColumnFilterBar(QHeaderView* header, QWidget* parent) : QWidget(parent), m_header(header)
{
    connect(header, &QHeaderView::sectionResized, this, &TColumnFilterBar::Relayout);
    connect(header, &QHeaderView::sectionMoved, this, &TColumnFilterBar::Relayout);
    connect(header, &QHeaderView::geometriesChanged, this, &TColumnFilterBar::Relayout);
    connect(header, &QHeaderView::sectionCountChanged, this, &TColumnFilterBar::Relayout);
}

// Makes one box per field, in the order of the model's columns, because Relayout pairs box i with
// logical section i. Texts are carried over by field name, so a column that stays keeps its filter
// even when its position changes; the text of a field that is gone is dropped.
void TColumnFilterBar::Rebuild(const QStringList& fields)
{
    const QHash<QString, QString> old = Values();
    qDeleteAll(m_boxes);
    m_boxes.clear();
    for (const QString& field : fields) {
        auto* box = new QLineEdit(this);
        box->setObjectName(field);
        box->setPlaceholderText(QStringLiteral("Filtrelemek için burayı kullanınız"));
        box->setText(old.value(field));
        // The carried-over text counts as already applied, so merely leaving the new box does not
        // filter again.
        box->setProperty(kAppliedText, box->text());
        // Enter and leaving the box both filter, once for each change of its text.
        connect(box, &QLineEdit::editingFinished, this, [this, box] {
            // editingFinished can come twice for one edit, on Enter and again when the focus
            // leaves. Comparing with the applied text lets only the first through: typing "ab" and
            // Enter emits, and tabbing out afterwards finds "ab" on both sides and returns.
            if (box->text() == box->property(kAppliedText).toString())
                return;
            // Recorded before the signal, so that an editingFinished raised while the listeners
            // run, for instance by a message box taking the focus, finds the text already applied.
            box->setProperty(kAppliedText, box->text());
            emit filterEdited();
        });
        m_boxes << box;
    }
    Relayout();
}

// Field names are compared without regard to case. If two columns show the same field, the first
// one's box is returned for both.
QLineEdit* TColumnFilterBar::Box(const QString& field) const
{
    for (QLineEdit* b : m_boxes)
        if (b->objectName().compare(field, Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

QHash<QString, QString> TColumnFilterBar::Values() const
{
    QHash<QString, QString> out;
    for (QLineEdit* b : m_boxes)
        if (!b->text().isEmpty())
            out.insert(b->objectName(), b->text());
    return out;
}

void TColumnFilterBar::Clear()
{
    for (QLineEdit* b : m_boxes) {
        b->clear();
        // The applied text is emptied together with the box; otherwise leaving the cleared box
        // would look like a new edit and filter a second time.
        b->setProperty(kAppliedText, QString());
    }
}

void TColumnFilterBar::Relayout()
{
    // The header may sit right of a vertical header: the boxes start where it starts.
    m_offset = m_header->geometry().left();
    for (int i = 0; i < m_boxes.size(); ++i) {
        QLineEdit* b = m_boxes[i];
        // Boxes can briefly outnumber the sections, since the header may report a change before
        // Rebuild has run; the surplus ones are hidden rather than placed by a section that does
        // not exist.
        if (i >= m_header->count() || m_header->isSectionHidden(i)) {
            b->hide();
            continue;
        }
        // i is the logical section, and sectionViewportPosition already accounts for moved
        // sections and scrolling. With the header starting at 30 and a section scrolled to -40,
        // the box lands at x = -10 and the bar clips its left part.
        b->setGeometry(m_offset + m_header->sectionViewportPosition(i), 0, m_header->sectionSize(i), height());
        // Screen readers (and the journeys) find a box by its column.
        if (const QAbstractItemModel* m = m_header->model())
            b->setAccessibleName(m->headerData(i, Qt::Horizontal).toString() + QStringLiteral(" filtresi"));
        b->show();
    }
}

QSize TColumnFilterBar::sizeHint() const
{
    // A throwaway line edit supplies the height, so the bar has its size before any box exists.
    return QSize(100, QLineEdit().sizeHint().height());
}

// --- Grouping ---------------------------------------------------------------------------

TGridGroupModel::TGridGroupModel(TDatasetTableModel* source, QObject* parent)
    : QAbstractItemModel(parent), m_source(source)
{
    connect(source, &QAbstractItemModel::modelReset, this, &TGridGroupModel::Rebuild);
    connect(source, &QAbstractItemModel::dataChanged, this, &TGridGroupModel::Rebuild);
}

// A negative column means no grouping.
void TGridGroupModel::SetGroupColumn(int column)
{
    SetGroupColumns(column >= 0 ? QList<int>{column} : QList<int>{});
}

// Takes the columns from the outermost level inwards. Out-of-range and repeated columns are
// dropped, so the accepted list can be shorter than the one passed; callers read GroupColumns
// afterwards, as TDataGrid::SetGroupColumns does. With 4 columns, {2, 9, 2, 0} becomes {2, 0}.
void TGridGroupModel::SetGroupColumns(const QList<int>& columns)
{
    m_columns.clear();
    for (const int c : columns)
        if (c >= 0 && c < m_source->columnCount() && !m_columns.contains(c))
            m_columns << c;
    Rebuild();
}

void TGridGroupModel::SetGroupFooters(bool on)
{
    if (on == m_footers)
        return;
    // The nodes stay as they are, since footers exist only as one more child in childCount. The
    // row counts of the groups change all at once, though, so views have to be told through a
    // reset.
    beginResetModel();
    m_footers = on;
    endResetModel();
}

// The group is counted among the outermost groups only. An unknown number gives an empty list: the
// lookup falls back to -1, and node 0 is the root, which is no group.
QList<int> TGridGroupModel::GroupRows(int group) const
{
    const int node = m_nodes.value(0).children.value(group, -1);
    return node > 0 ? m_nodes[node].rows : QList<int>();
}

QString TGridGroupModel::FooterText(int group, int column) const
{
    return nodeFooterText(m_nodes.value(0).children.value(group, -1), column);
}

// The root and unknown nodes give an empty text, so there is no footer over the whole list here. A
// column without a field is formatted as a floating-point number.
QString TGridGroupModel::nodeFooterText(int node, int column) const
{
    if (node <= 0 || node >= m_nodes.size() || column < 0 || column >= m_source->columnCount())
        return QString();
    const TGridColumn& col = m_source->Columns()[column];
    const TField* f = m_source->FieldOfColumn(column);
    const TSummaryKind kind = col.GroupFooterKind();
    return SummaryText(kind, m_source->Summary(column, m_nodes[node].rows, kind), f ? f->DataType() : TFieldType::ftFloat,
                       col.groupFooterFormat);
}

// Builds the tree as a flat list of nodes that refer to each other by position. Node 0 is the root
// and is present even without grouping, when it has no children and the model is therefore empty.
// Every node keeps all source rows below it, not only the deepest ones, so counts and summaries of
// outer groups need no descent.
void TGridGroupModel::Rebuild()
{
    beginResetModel();
    m_nodes.clear();
    m_nodes.append(Node{});
    // A column that went away with the columns ends the grouping from its level on.
    QList<int> columns;
    for (const int c : m_columns) {
        if (c >= m_source->columnCount())
            break;
        columns << c;
    }
    m_columns = columns;
    if (!m_columns.isEmpty()) {
        // Groups are made of every row, not only those a grid in grid mode has shown.
        m_source->FetchAll();
        for (int r = 0; r < m_source->rowCount(); ++r)
            m_nodes[0].rows << r;
        // Level by level; within a group, its groups in the order their first rows come
        // (the dataset's SQL order).
        QList<int> level{0};
        for (int depth = 0; depth < m_columns.size(); ++depth) {
            QList<int> next;
            for (const int parent : level) {
                QHash<QString, int> at;
                // This has to be a copy: appending to m_nodes below may move the nodes in memory,
                // and a reference into the parent's rows would then dangle in the middle of the
                // loop.
                const QList<int> rows = m_nodes[parent].rows;
                for (const int r : rows) {
                    // Rows are grouped by the text shown, so values that display alike share a
                    // group. For the texts A, B, A, row 0 makes node 1, row 1 makes node 2 and row
                    // 2 joins node 1: the root's children are 1 and 2, and node 1 holds rows 0 and
                    // 2.
                    const QString v = m_source->data(m_source->index(r, m_columns[depth])).toString();
                    auto it = at.find(v);
                    if (it == at.end()) {
                        Node n;
                        n.parent = parent;
                        n.level = depth;
                        n.value = v;
                        // The size before the append is the position the new node will get. The
                        // hash, the parent's children and the next level all take that number, so
                        // these lines must stay ahead of the append.
                        it = at.insert(v, int(m_nodes.size()));
                        m_nodes[parent].children << int(m_nodes.size());
                        next << int(m_nodes.size());
                        m_nodes.append(n);
                    }
                    m_nodes[*it].rows << r;
                }
            }
            // Only the groups just made are divided further, each over its own rows. The same text
            // under two different parents therefore gives two separate groups.
            level = next;
        }
    }
    endResetModel();
}

QString TGridGroupModel::GroupText(int group) const
{
    return nodeText(m_nodes.value(0).children.value(group, -1));
}

// Builds the caption from the column's heading, the group's value and its row count, then adds the
// columns that have a group row summary. A group of three rows under the heading City reads "City:
// Ankara (3)", followed by two spaces before each summary. The count covers the rows of inner
// groups too.
QString TGridGroupModel::nodeText(int node) const
{
    if (node <= 0 || node >= m_nodes.size())
        return QString();
    const Node& g = m_nodes[node];
    QString text = m_source->headerData(m_columns[g.level], Qt::Horizontal).toString() + QStringLiteral(": ") + g.value +
                   QStringLiteral(" (") + QString::number(g.rows.size()) + QLatin1Char(')');
    for (int c = 0; c < m_source->columnCount(); ++c) {
        const TGridColumn& col = m_source->Columns()[c];
        const TSummaryKind kind = col.GroupRowKind();
        if (kind == TSummaryKind::None)
            continue;
        const TField* f = m_source->FieldOfColumn(c);
        text += QStringLiteral("  ") + col.caption + QLatin1Char(' ') +
                SummaryText(kind, m_source->Summary(c, g.rows, kind), f ? f->DataType() : TFieldType::ftFloat,
                            col.groupRowFormat);
    }
    return text;
}

// An index's internal id is the node it lies under (0: the root).
int TGridGroupModel::nodeOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return 0;
    const int under = int(index.internalId());
    if (under < 0 || under >= m_nodes.size())
        return -1;
    return m_nodes[under].children.value(index.row(), -1);
}

// An outer group's children are its inner groups and a deepest group's are its data rows, with the
// footer one past them. A deepest group of 3 rows has 4 children when footers are on, and row 3 is
// the footer. The root gets no footer.
int TGridGroupModel::childCount(int node) const
{
    if (node < 0 || node >= m_nodes.size())
        return 0;
    const Node& n = m_nodes[node];
    if (node == 0)
        return int(n.children.size());
    const bool last = n.level == m_columns.size() - 1;
    return int(last ? n.rows.size() : n.children.size()) + (m_footers ? 1 : 0);
}

QModelIndex TGridGroupModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only column 0 carries children, as is usual for Qt tree models; rowCount applies the same
    // rule, and the two must agree.
    if (parent.isValid() && parent.column() != 0)
        return QModelIndex();
    const int node = nodeOf(parent);
    if (node < 0 || row < 0 || row >= childCount(node) || column < 0 || column >= columnCount())
        return QModelIndex();
    // The id stored is the parent's node, not the row's own. Data rows and footers have no node,
    // so this is the one scheme that serves all three kinds of row.
    return createIndex(row, column, quintptr(node));
}

// The id names the group the child lies under, so the parent index is that group's place among its
// own parent's children, tagged with the node above it. An id of 0 means an outermost group, whose
// parent is the invalid index.
QModelIndex TGridGroupModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return QModelIndex();
    const int under = int(child.internalId());
    if (under <= 0 || under >= m_nodes.size())
        return QModelIndex();
    const int above = m_nodes[under].parent;
    return createIndex(int(m_nodes[above].children.indexOf(under)), 0, quintptr(above));
}

int TGridGroupModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return childCount(nodeOf(parent));
}

int TGridGroupModel::columnCount(const QModelIndex&) const
{
    return m_source->columnCount();
}

QVariant TGridGroupModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int under = int(index.internalId());
    if (IsFooterRow(index)) {
        // The group's footer: each summary column's sum (count, ...) over the group.
        if (role == Qt::DisplayRole)
            return nodeFooterText(under, index.column());
        if (role == Qt::BackgroundRole)
            return QBrush(QColor(235, 235, 235));
        return QVariant();
    }
    // A group row has text in its first column only, and the view spans that column over the full
    // width. Other roles get nothing, so formatting of the source cells does not reach group rows.
    if (IsGroupRow(index))
        return role == Qt::DisplayRole && index.column() == 0 ? QVariant(nodeText(nodeOf(index))) : QVariant();
    // Data rows lie directly under a deepest group, and their row number is the position in that
    // group's list of source rows. In a group holding rows 0 and 2, index row 1 reads source row
    // 2.
    const int sourceRow = m_nodes.value(under).rows.value(index.row(), -1);
    return m_source->data(m_source->index(sourceRow, index.column()), role);
}

bool TGridGroupModel::IsGroupRow(const QModelIndex& index) const
{
    return index.isValid() && nodeOf(index) > 0;
}

// Turns an index of the tree into a row of the table model; group rows, footers and invalid
// indexes give -1.
int TGridGroupModel::SourceRow(const QModelIndex& index) const
{
    if (!index.isValid() || IsGroupRow(index) || IsFooterRow(index))
        return -1;
    return m_nodes.value(int(index.internalId())).rows.value(index.row(), -1);
}

int TGridGroupModel::Level(const QModelIndex& index) const
{
    if (IsGroupRow(index))
        return m_nodes[nodeOf(index)].level;
    if (IsFooterRow(index))
        return m_nodes[int(index.internalId())].level;
    return -1;
}

QList<int> TGridGroupModel::RowsOf(const QModelIndex& index) const
{
    if (IsGroupRow(index))
        return m_nodes[nodeOf(index)].rows;
    if (IsFooterRow(index))
        return m_nodes[int(index.internalId())].rows;
    return {};
}

bool TGridGroupModel::IsFooterRow(const QModelIndex& index) const
{
    if (!m_footers || !index.isValid())
        return false;
    const int under = int(index.internalId());
    // The footer is the last child, which is only true while childCount counts it; hence the test
    // of m_footers first. Without it the last data row would pass for a footer.
    return under > 0 && under < m_nodes.size() && index.row() == childCount(under) - 1;
}

QVariant TGridGroupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return m_source->headerData(section, orientation, role);
}

// --- Navigator ----------------------------------------------------------------------------

namespace {
// These names, the glyphs and the hints below are read with the same index as the button numbers,
// so a button added or moved must change in all of them alike. The names also become the object
// names by which Button finds a button.
const char* const kNavNames[TGridNavigator::nbCount] = {
    "First", "PriorPage", "Prior", "Next", "NextPage", "Last", "Insert", "Append",
    "Delete", "Edit", "Post", "Cancel", "Refresh", "SaveBookmark", "GotoBookmark", "Filter"};
} // namespace

TGridNavigator::TGridNavigator(TDataGrid* grid, QWidget* parent, const QList<int>& buttons)
    : QWidget(parent ? parent : grid), m_grid(grid)
{
    setObjectName(QStringLiteral("Navigator"));
    static const char* const glyphs[nbCount] = {"|<", "<<", "<", ">", ">>", ">|", "+", "++", "-", "^",
                                                "\u2713", "\u2717", "\u21bb", "*", "->*", "\u2207"};
    static const char* const hints[nbCount] = {
        "İlk Kayıt", "Önceki Sayfa", "Önceki Kayıt", "Sonraki Kayıt", "Sonraki Sayfa", "Son Kayıt", "Ekle",
        "Sona Ekle", "Sil", "Düzelt", "Kaydet", "Vazgeç", "Yenile", "İşaretle", "İşarete Git", "Filtre Satırı"};
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    m_buttons.fill(nullptr, nbCount);
    for (int i = 0; i < nbCount; ++i) {
        // An empty list means all buttons. Those left out keep a null entry in m_buttons, so
        // Button can return null for a valid name too.
        if (!buttons.isEmpty() && !buttons.contains(i))
            continue;
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(kNavNames[i]));
        b->setText(QString::fromUtf8(glyphs[i]));
        b->setToolTip(QString::fromUtf8(hints[i]));
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [this, i] { RunGuarded([&] { Click(i); }); });
        row->addWidget(b);
        m_buttons[i] = b;
    }
    row->addStretch(1);
}

QToolButton* TGridNavigator::Button(const QString& name) const
{
    for (int i = 0; i < nbCount; ++i)
        if (name.compare(QLatin1String(kNavNames[i]), Qt::CaseInsensitive) == 0)
            return m_buttons.value(i);
    return nullptr;
}

void TGridNavigator::Click(int index)
{
    // A handler that returns true has dealt with the click and replaces the standard action;
    // returning false lets it run as well.
    if (ButtonClick && ButtonClick(index))
        return;
    standard(index);
}

void TGridNavigator::standard(int index)
{
    TDDSet* ds = m_grid->DataSet();
    // Handled before the dataset is looked at, so the filter row can be toggled without one.
    if (index == nbFilter) {
        m_grid->SetFilterRowVisible(!m_grid->FilterRowVisible());
        return;
    }
    if (!ds)
        return;
    // Refresh alone is let through on a closed dataset, since it goes through CloseOpen and needs
    // no current row.
    if (!ds->Active() && index != nbRefresh)
        return;
    const QTableView* view = m_grid->View();
    // A page is the number of rows that fit the viewport, at least one. The inner minimum keeps a
    // section size of 0 from being a divisor. A viewport of 400 with rows of 20 gives 20.
    const int page = qMax(1, view->viewport()->height() / qMax(1, view->verticalHeader()->defaultSectionSize()));
    const int current = qMax(0, ds->ViewCurrentRow());
    const int count = ds->ViewRowCount();
    switch (index) {
    case nbFirst: ds->First(); break;
    // View rows count from 0 and SetRecNo from 1, hence the + 1. With a page of 20, row 5 goes to
    // max(0, -15) + 1 = 1, the first record.
    case nbPriorPage: if (count) ds->SetRecNo(qMax(0, current - page) + 1); break;
    case nbPrior: ds->Prior(); break;
    case nbNext: ds->Next(); break;
    // Stops at the last row: with 30 rows and a page of 20, row 15 goes to min(29, 35) + 1 = 30.
    case nbNextPage: if (count) ds->SetRecNo(qMin(count - 1, current + page) + 1); break;
    case nbLast: ds->Last(); break;
    case nbInsert: ds->Insert(); break;
    case nbAppend: ds->Append(); break;
    case nbDelete:
        if (count && ConfirmMsg(QStringLiteral("Kayıt Silinecektir. Emin misiniz ?")))
            ds->Delete();
        break;
    case nbEdit: if (count) ds->Edit(); break;
    // Post and Cancel do nothing while browsing, when there is no edit to end.
    case nbPost: if (ds->State() != TDataSetState::dsBrowse) ds->Post(); break;
    case nbCancel: if (ds->State() != TDataSetState::dsBrowse) ds->Cancel(); break;
    case nbRefresh: ds->CloseOpen(); break;
    // The bookmark is a row position counted from 0, with -1 for none; going to it checks it
    // against the present row count, which may have shrunk since.
    case nbSaveBookmark: m_bookmark = count ? current : -1; break;
    case nbGotoBookmark: if (m_bookmark >= 0 && m_bookmark < count) ds->SetRecNo(m_bookmark + 1); break;
    default: break;
    }
}

// --- The grid ---------------------------------------------------------------------------

TDataGrid::TDataGrid(QWidget* parent) : QWidget(parent)
{
    m_model = new TDatasetTableModel(this);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("View"));
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setAlternatingRowColors(true);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->horizontalHeader()->setSectionsMovable(true);
    m_view->horizontalHeader()->setSectionsClickable(true);
    m_view->horizontalHeader()->setSortIndicatorShown(true);
    m_view->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter see the copy key before the table handles it.
    m_view->installEventFilter(this);

    m_filterBar = new TColumnFilterBar(m_view->horizontalHeader(), this);
    m_filterBar->setObjectName(QStringLiteral("FilterRow"));
    m_footer = new QLabel(this);
    m_footer->setObjectName(QStringLiteral("Footer"));
    m_footer->hide();
    // Created before the modelReset connection below, so on a reset of the table model the groups
    // are rebuilt before TDataGrid::modelReset runs.
    m_groupModel = new TGridGroupModel(m_model, this);
    m_groupView = new QTreeView(this);
    m_groupView->setModel(m_groupModel);
    m_groupView->setFirstColumnSpanned(0, QModelIndex(), true);
    // Spans are kept by the view per row: a regrouping (the data changed) sets them anew.
    connect(m_groupModel, &QAbstractItemModel::modelReset, this, [this] { spanGroupRows(); });
    m_groupView->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_filterBar);
    // The table and the group tree take the same place in the layout; SetGroupColumns shows one
    // and hides the other.
    layout->addWidget(m_view, 1);
    layout->addWidget(m_groupView, 1);
    layout->addWidget(m_footer);

    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_filterBar, &TColumnFilterBar::Relayout);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        SortByColumn(section, QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
    });
    connect(m_view->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { showHeaderMenu(m_view->horizontalHeader(), pos); });
    // Grouped, the list shows in the group view: its heading offers the same menu, so a
    // further column can be grouped by (or the grouping removed) where the person is.
    m_groupView->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_groupView->header(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { showHeaderMenu(m_groupView->header(), pos); });
    connect(m_filterBar, &TColumnFilterBar::filterEdited, this, &TDataGrid::filterChanged);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TDataGrid::modelReset);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &TDataGrid::UpdateFooter);
    // FooterText gives nothing while rows are still being fetched, so the footer has to be filled
    // again once they are complete.
    connect(m_model, &TDatasetTableModel::rowsComplete, this, &TDataGrid::UpdateFooter);
    // The selection model belongs to the model set above. Giving the view another model would
    // replace it and leave this connection on the old one.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (m_syncing || !current.isValid())
                    return;
                TDDSet* ds = DataSet();
                // The dataset may already be on this row; moving it again would be a needless
                // scroll and a false rowChanged.
                if (!ds || !ds->Active() || ds->ViewCurrentRow() == current.row())
                    return;
                RunGuarded([&] { ds->SetRecNo(current.row() + 1); });
                emit rowChanged(current.row());
            });
}

void TDataGrid::SetDataSet(TDDSet* dataSet)
{
    // Without this the old dataset's scrolling would go on moving the current row of a grid that
    // no longer shows it.
    if (TDDSet* old = DataSet())
        disconnect(old, nullptr, this, nullptr);
    m_model->SetDataSet(dataSet);
    if (dataSet)
        connect(dataSet, &TDDSet::scrolled, this, &TDataGrid::followDataSet);
    modelReset();
}

TDDSet* TDataGrid::DataSet() const
{
    return m_model->DataSet();
}

void TDataGrid::modelReset()
{
    QStringList fields;
    for (const TGridColumn& c : m_model->Columns())
        fields << c.field;
    QStringList boxes;
    for (QLineEdit* box : m_filterBar->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
        boxes << box->objectName();
    // Rebuild deletes the boxes, and with them the focus and the cursor of the one in use. A reset
    // that leaves the fields and their order alone, such as a requery after filtering, therefore
    // keeps them.
    if (boxes != fields)
        m_filterBar->Rebuild(fields);
    // What the program computes cannot be asked of the database.
    for (int c = 0; c < fields.size(); ++c)
        if (const TField* f = m_model->FieldOfColumn(c))
            if (QLineEdit* box = m_filterBar->Box(fields[c]))
                box->setEnabled(!f->Calculated());
    followDataSet();
    UpdateFooter();
    m_filterBar->Relayout();
}

// Moves the table's current row to the dataset's. The opposite direction is the currentRowChanged
// handler in the constructor.
void TDataGrid::followDataSet()
{
    TDDSet* ds = DataSet();
    if (!ds || !ds->Active())
        return;
    const int row = ds->ViewCurrentRow();
    // In grid mode the model may not have the row yet, and an index can only be made for a row it
    // has.
    m_model->FetchTo(row);
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex cur = m_view->currentIndex();
    if (cur.isValid() && cur.row() == row)
        return;
    // While this is set, the currentRowChanged handler ignores the move, which would otherwise be
    // sent back to the dataset as if the user had made it.
    m_syncing = true;
    // The current column is kept, so scrolling through the records does not throw the cursor back
    // to the first column.
    m_view->selectionModel()->setCurrentIndex(m_model->index(row, cur.isValid() ? cur.column() : 0),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_syncing = false;
}

// Carries the column settings to the header: order, width, visibility, sort arrow and grouping.
// Call it after the settings have been loaded or changed in the model; it overwrites what the user
// has arranged in the header unless SyncColumnsFromView has stored that first.
void TDataGrid::ApplyColumns()
{
    QHeaderView* h = m_view->horizontalHeader();
    const QList<TGridColumn>& cols = m_model->Columns();
    // Visual order: columns with a position first, by position; the others after them.
    QList<int> order;
    for (int i = 0; i < cols.size(); ++i)
        order << i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        // Positions of -1, 1 and 0 for columns 0, 1 and 2 give the order 2, 1, 0: column 0 has no
        // position and sorts as the largest number. The stable sort keeps several such columns in
        // model order.
        const int va = cols[a].visualIndex < 0 ? INT_MAX : cols[a].visualIndex;
        const int vb = cols[b].visualIndex < 0 ? INT_MAX : cols[b].visualIndex;
        return va < vb;
    });
    for (int visual = 0; visual < order.size(); ++visual) {
        const int logical = order[visual];
        // The position is asked anew on each pass, because every move shifts other sections. Going
        // from left to right, the places before this one are settled and stay untouched.
        const int from = h->visualIndex(logical);
        if (from != visual)
            h->moveSection(from, visual);
        h->resizeSection(logical, cols[logical].width);
        h->setSectionHidden(logical, !cols[logical].visible);
    }
    int first = -1;
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].sortIndex == 0)
            first = i;
    if (first >= 0)
        h->setSortIndicator(first, cols[first].sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    else
        h->setSortIndicator(-1, Qt::AscendingOrder);
    // The grouping columns by their level.
    QList<int> grouping;
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].groupIndex >= 0)
            grouping << i;
    std::stable_sort(grouping.begin(), grouping.end(),
                     [&cols](int a, int b) { return cols[a].groupIndex < cols[b].groupIndex; });
    // Also writes the levels back without gaps: columns with group indexes 2 and 5 come out as 0
    // and 1.
    SetGroupColumns(grouping);
    m_filterBar->Relayout();
}

void TDataGrid::SyncColumnsFromView()
{
    QHeaderView* h = m_view->horizontalHeader();
    QList<TGridColumn>& cols = m_model->MutableColumns();
    for (int i = 0; i < cols.size(); ++i) {
        cols[i].visualIndex = h->visualIndex(i);
        cols[i].visible = !h->isSectionHidden(i);
        // A hidden section reports size 0. Keeping the old width means the column returns at its
        // former size when it is shown again.
        if (cols[i].visible && h->sectionSize(i) > 0)
            cols[i].width = h->sectionSize(i);
    }
}

void TDataGrid::SetColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    // Model and header are changed together; a change in the header alone would be undone by the
    // next ApplyColumns.
    m_model->MutableColumns()[column].visible = visible;
    m_view->horizontalHeader()->setSectionHidden(column, !visible);
    m_filterBar->Relayout();
}

// Builds the list for an ORDER BY from the columns' sort positions, lowest first, separated by
// commas and with DESC after descending ones. Columns whose field is missing or computed are left
// out, and with none left the text is empty.
QString TDataGrid::SortOrderText() const
{
    const QList<TGridColumn>& cols = m_model->Columns();
    QList<int> sorted;
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].sortIndex >= 0)
            sorted << i;
    std::sort(sorted.begin(), sorted.end(), [&](int a, int b) { return cols[a].sortIndex < cols[b].sortIndex; });
    QStringList parts;
    for (int i : sorted) {
        const TField* f = m_model->FieldOfColumn(i);
        if (!f || !f->IsData())
            continue;
        parts << FilterIdent(f->FieldName()) + (cols[i].sortDescending ? QStringLiteral(" DESC") : QString());
    }
    return parts.join(QLatin1Char(','));
}

// Changes the sort settings and the arrow, then emits sortChanged; the rows themselves are not
// reordered here. A plain click sorts by this column alone, and a second one turns the direction.
// With addToSort the column joins behind the others or, if it is already among them, turns its
// direction in place.
void TDataGrid::SortByColumn(int column, bool addToSort)
{
    QList<TGridColumn>& cols = m_model->MutableColumns();
    if (column < 0 || column >= cols.size())
        return;
    const TField* f = m_model->FieldOfColumn(column);
    if (f && !f->IsData())
        return;   // the database cannot sort by what the program computes
    TGridColumn& c = cols[column];
    if (addToSort) {
        if (c.sortIndex >= 0) {
            c.sortDescending = !c.sortDescending;
        } else {
            int next = 0;
            // One past the highest position in use. Unsorted columns hold -1 and contribute 0, so
            // the first column added gets 0; after positions 0 and 1 comes 2.
            for (const TGridColumn& o : cols)
                next = std::max(next, o.sortIndex + 1);
            c.sortIndex = next;
            c.sortDescending = false;
        }
    } else {
        // Has to be worked out before the loop below, which resets this column along with the
        // rest. A column that was one of several starts ascending again, even if it came first.
        const bool wasOnly = c.sortIndex == 0 && std::count_if(cols.begin(), cols.end(), [](const TGridColumn& o) {
                                                    return o.sortIndex >= 0;
                                                }) == 1;
        const bool desc = wasOnly ? !c.sortDescending : false;
        for (TGridColumn& o : cols) {
            o.sortIndex = -1;
            o.sortDescending = false;
        }
        c.sortIndex = 0;
        c.sortDescending = desc;
    }
    int first = -1;
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].sortIndex == 0)
            first = i;
    m_view->horizontalHeader()->setSortIndicator(first, first >= 0 && cols[first].sortDescending ? Qt::DescendingOrder
                                                                                               : Qt::AscendingOrder);
    emit sortChanged();
}

void TDataGrid::SetFilterRowVisible(bool on)
{
    m_filterBar->setVisible(on);
}

bool TDataGrid::FilterRowVisible() const
{
    // Asks whether the bar was hidden, not whether it is on screen, so the answer also holds
    // before the window is shown. FooterVisible does the same.
    return !m_filterBar->isHidden();
}

// Joins the filled boxes with And, one Equal condition each on the trimmed text. Boxes holding
// only blanks add nothing, so with no filter the group is empty.
TFilterNode TDataGrid::FilterTree() const
{
    QList<TFilterNode> conds;
    // In column order, so the text is the same for the same boxes.
    for (const TGridColumn& c : m_model->Columns())
        if (QLineEdit* box = m_filterBar->Box(c.field); box && !box->text().trimmed().isEmpty())
            conds << TFilterNode::Cond(c.field, TFilterOp::Equal, box->text().trimmed());
    return TFilterNode::Group(TFilterGroup::And, conds);
}

void TDataGrid::ClearFilter()
{
    // Clearing the boxes raises no filterEdited, since editingFinished does not follow from a
    // change made by the program. The one signal below therefore covers all of them.
    m_filterBar->Clear();
    emit filterChanged();
}

QList<int> TDataGrid::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& i : m_view->selectionModel()->selectedRows())
        rows << i.row();
    // The selection model lists rows in no promised order; sorting makes copied and exported rows
    // come out as they stand in the list.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TDataGrid::SelectRows(const QList<int>& rows)
{
    // Fetching up to the highest row brings in all the lower ones, so each index below can be made
    // even in grid mode.
    if (!rows.isEmpty())
        m_model->FetchTo(*std::max_element(rows.begin(), rows.end()));
    QItemSelection sel;
    for (int r : rows)
        sel.select(m_model->index(r, 0), m_model->index(r, std::max(0, m_model->columnCount() - 1)));
    m_view->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// One line per selected row with tabs between the cells, showing the visible columns in the order
// the user has arranged. Cell texts go out as they are, without quoting or a caption line.
QString TDataGrid::SelectedRowsText() const
{
    QHeaderView* h = m_view->horizontalHeader();
    QList<int> columns;
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        if (!h->isSectionHidden(logical))
            columns << logical;
    }
    QStringList lines;
    for (int r : SelectedRows()) {
        QStringList cells;
        for (int c : columns)
            cells << m_model->data(m_model->index(r, c)).toString();
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

void TDataGrid::CopySelectedRows() const
{
    if (QClipboard* cb = QGuiApplication::clipboard())
        cb->setText(SelectedRowsText());
}

void TDataGrid::BestFit()
{
    m_autoWidth = false;
    // Stretched sections cannot be resized by the program, so the mode has to change before the
    // columns are fitted. That is also why fitting ends automatic width.
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_view->resizeColumnsToContents();
    SyncColumnsFromView();
}

void TDataGrid::SetAutoWidth(bool on)
{
    m_autoWidth = on;
    m_view->horizontalHeader()->setSectionResizeMode(on ? QHeaderView::Stretch : QHeaderView::Interactive);
    m_filterBar->Relayout();
}

void TDataGrid::SetFooterVisible(bool on)
{
    m_footer->setVisible(on);
    // UpdateFooter skips a hidden footer, so the text may be out of date and is made anew after
    // showing it.
    UpdateFooter();
}

bool TDataGrid::FooterVisible() const
{
    return !m_footer->isHidden();
}

QString TDataGrid::FooterText(int column) const
{
    // A summary is shown once every row is read, never over a part of them.
    if (m_model->DataSet() && m_model->DataSet()->FetchingRows())
        return QString();
    if (column < 0 || column >= m_model->columnCount())
        return QString();
    const TField* f = m_model->FieldOfColumn(column);
    return SummaryText(m_model->Columns()[column].summary, m_model->Summary(column),
                       f ? f->DataType() : TFieldType::ftFloat, m_model->Columns()[column].footerFormat);
}

void TDataGrid::UpdateFooter()
{
    if (m_footer->isHidden())
        return;
    QStringList parts;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const QString t = FooterText(c);
        if (!t.isEmpty())
            parts << m_model->Columns()[c].caption + QStringLiteral(" ") + t;
    }
    m_footer->setText(parts.join(QStringLiteral("   ")));
}

void TDataGrid::SetGroupColumn(int column)
{
    SetGroupColumns(column >= 0 ? QList<int>{column} : QList<int>{});
}

// Hands the grouping to the group model, then writes the accepted levels back to the column
// settings, -1 for columns outside it. The tree replaces the table as long as any level remains,
// and the filter row, which lines up with the table's header, is disabled meanwhile.
void TDataGrid::SetGroupColumns(const QList<int>& columns)
{
    m_groupModel->SetGroupColumns(columns);
    // Read back rather than taken from the argument, since the model drops invalid and repeated
    // columns.
    const QList<int> grouping = m_groupModel->GroupColumns();
    QList<TGridColumn>& cols = m_model->MutableColumns();
    for (int i = 0; i < cols.size(); ++i)
        cols[i].groupIndex = int(grouping.indexOf(i));
    const bool grouped = !grouping.isEmpty();
    m_groupView->setVisible(grouped);
    m_view->setVisible(!grouped);
    m_filterBar->setEnabled(!grouped);
    spanGroupRows();
}

QList<int> TDataGrid::GroupColumns() const
{
    return m_groupModel->GroupColumns();
}

// Goes down the tree and spans the group rows over all columns, so their long captions are not cut
// to the first column. Data rows and footers are skipped because they need their separate cells.
void TDataGrid::spanGroupRows(const QModelIndex& parent)
{
    for (int r = 0; r < m_groupModel->rowCount(parent); ++r) {
        const QModelIndex row = m_groupModel->index(r, 0, parent);
        if (!m_groupModel->IsGroupRow(row))
            continue;
        m_groupView->setFirstColumnSpanned(r, parent, true);
        spanGroupRows(row);
    }
}

void TDataGrid::SelectAllRows()
{
    // The view can only select rows the model has, so the rest are fetched first.
    m_model->FetchAll();
    m_view->selectAll();
}

void TDataGrid::SetGridMode(bool on)
{
    m_model->SetGridMode(on);
    followDataSet();
    UpdateFooter();
}

bool TDataGrid::GridMode() const
{
    return m_model->GridMode();
}

void TDataGrid::SetGroupFootersVisible(bool on)
{
    m_groupModel->SetGroupFooters(on);
    // The reset that adds or removes the footers makes the view forget its spans.
    spanGroupRows();
}

// Creates the navigator on the first call and places it at the bottom of the grid. Later calls
// return the same one and ignore their button list.
TGridNavigator* TDataGrid::Navigator(const QList<int>& buttons)
{
    if (!m_navigator) {
        m_navigator = new TGridNavigator(this, this, buttons);
        if (auto* box = qobject_cast<QVBoxLayout*>(layout()))
            box->addWidget(m_navigator);
    }
    return m_navigator;
}

bool TDataGrid::GroupFootersVisible() const
{
    return m_groupModel->GroupFooters();
}

int TDataGrid::GroupColumn() const
{
    return m_groupModel->GroupColumn();
}

// Serves the headers of both the table and the group tree. The one passed in only gives the
// clicked column and the menu's place; the check marks come from the table's header, where
// visibility is kept.
void TDataGrid::showHeaderMenu(QHeaderView* header, const QPoint& pos)
{
    QMenu menu(this);
    for (int c = 0; c < m_model->columnCount(); ++c) {
        QAction* a = menu.addAction(m_model->Columns()[c].caption);
        a->setCheckable(true);
        a->setChecked(!m_view->horizontalHeader()->isSectionHidden(c));
        // Connected after setChecked, so setting the initial mark does not already count as a
        // toggle.
        connect(a, &QAction::toggled, this, [this, c](bool on) { SetColumnVisible(c, on); });
    }
    menu.addSeparator();
    connect(menu.addAction(QStringLiteral("En Uygun Genişlik")), &QAction::triggered, this, &TDataGrid::BestFit);
    QAction* autoWidth = menu.addAction(QStringLiteral("Otomatik Genişlik"));
    autoWidth->setCheckable(true);
    autoWidth->setChecked(m_autoWidth);
    connect(autoWidth, &QAction::toggled, this, &TDataGrid::SetAutoWidth);
    // This is -1 when the click falls beyond the last column. Grouping by it then leaves the list
    // ungrouped, and the entry for a further column is not offered.
    const int column = header->logicalIndexAt(pos);
    const QList<int> grouping = GroupColumns();
    if (grouping.isEmpty()) {
        connect(menu.addAction(QStringLiteral("Bu Kolona Göre Grupla")), &QAction::triggered, this,
                [this, column] { SetGroupColumn(column); });
    } else {
        // A further column groups within the groups there are.
        if (column >= 0 && !grouping.contains(column))
            connect(menu.addAction(QStringLiteral("Bu Kolona Göre de Grupla")), &QAction::triggered, this,
                    [this, column] { SetGroupColumns(GroupColumns() << column); });
        connect(menu.addAction(QStringLiteral("Gruplamayı Kaldır")), &QAction::triggered, this,
                [this] { SetGroupColumn(-1); });
    }
    menu.exec(header->mapToGlobal(pos));
}

bool TDataGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            CopySelectedRows();
            // The event ends here. Passed on, the table's own handling of the copy key would put
            // just the current cell on the clipboard in place of the rows.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
