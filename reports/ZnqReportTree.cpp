/*
 * Shows the reports of one module as a tree, runs or designs the focused one, and lets the user
 * rearrange, rename, search and delete nodes. PrepareReports has to run first: it sets the
 * connections, the module and the group, creates the designer and fills the model. Each node
 * carries its table row in item roles, and the tree is linked by MASTERGUID. A move takes the node
 * out, inserts it at its new place and then calls saveNode, which derives ORDERNO from the
 * position in the whole tree. One designer object is shared by the design, prepare and preview
 * actions, so they first make sure that it holds the focused report.
 */
#include "ZnqReportTree.h"

#include "Messages.h"
#include "PromptDialogs.h"
#include "ZenkoraDB.h"

#include <QButtonGroup>
#include <QHash>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The text the title search and its marking look for: the typed text without its "%".
QString plainSearchText(const QString& text)
{
    // Only "%" is dropped, because it stands for a run of characters and is not itself part of a
    // title.
    QString t = text;
    t.remove(u'%');
    return t;
}

// A LIKE pattern ("%" any run, "_" one character) as an expression over a whole title,
// letters compared without case.
QRegularExpression likePattern(const QString& pattern)
{
    // The pattern is translated character by character, so everything except the two wildcards is
    // taken literally: "sat%2_" becomes "sat.*2.", which fits "Satış 2A".
    QString rx;
    for (QChar c : pattern) {
        if (c == u'%')
            rx += QStringLiteral(".*");
        else if (c == u'_')
            rx += u'.';
        else
            rx += QRegularExpression::escape(QString(c));
    }
    // The anchors make the pattern cover the whole title; a search inside a title therefore has to
    // bring its own "%" at both ends, as searchFrom does.
    return QRegularExpression(QRegularExpression::anchoredPattern(rx),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

// The flag is true while the scope lasts, however it ends.
struct TLoadingScope {
    // The end writes false and not the earlier value, so two scopes on the same flag must not be
    // nested: the inner one would clear it while the outer one still works.
    explicit TLoadingScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~TLoadingScope() { m_flag = false; }
    TLoadingScope(const TLoadingScope&) = delete;
    TLoadingScope& operator=(const TLoadingScope&) = delete;

private:
    bool& m_flag;
};

// Raises the event when the scope ends, also when the work in it failed: the main window
// switches its tabs on it either way.
struct TRaiseAtEnd {
    // Both the event and the designer are only borrowed, so the frame's event member and the
    // designer object must outlive the scope.
    TRaiseAtEnd(const std::function<void(TZnqReportDesigner*)>& event, TZnqReportDesigner* d) : m_event(event), m_d(d) {}
    ~TRaiseAtEnd()
    {
        if (!m_event)
            return;
        // A destructor may not let an exception out: it would end the program, above all while
        // another exception is already unwinding.
        try {
            m_event(m_d);
        } catch (...) {
            // An event handler's failure must not replace the failure of the work.
        }
    }
    TRaiseAtEnd(const TRaiseAtEnd&) = delete;
    TRaiseAtEnd& operator=(const TRaiseAtEnd&) = delete;

private:
    const std::function<void(TZnqReportDesigner*)>& m_event;
    TZnqReportDesigner* m_d;
};

// The order is fixed: the index of a caption is the button's id in RTypeGroup and the ordinal
// handed to ReportTypeFromOrdinal. The loop in the constructor reads exactly six entries.
const char* const kOutputCaptions[] = {"Liste (Grid)", "Liste (Önizle)", "Özel Tasarım", "Dinamik (Lazer)",
                                       "Dinamik (Nokta Vuruşlu)", "Excel'e Gönder"};

} // namespace

// --- Painting ----------------------------------------------------------------------------

void TReportTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Works on a copy because the text is cleared further down; the base class gets the untouched
    // option and fills in its own.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString title = opt.text;
    const QString needle = plainSearchText(SearchText);
    // Only the first occurrence is marked, and -1 stands both for no search and for no match, so
    // either case ends in the normal painting.
    const int at = needle.isEmpty() ? -1 : int(title.indexOf(needle, 0, Qt::CaseInsensitive));
    if (at < 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The item without its text, then the text in three parts.
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    if (style)
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    const QRect textRect = style ? style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget) : opt.rect;
    const bool focused = opt.state & QStyle::State_HasFocus || opt.state & QStyle::State_Selected;
    const QFontMetrics fm(opt.font);
    // The match is cut out of the title and not taken from the search text, so it keeps its own
    // letter case. With the title "Satış Raporu" and the search "rap", the position is 6 and the
    // parts are "Satış ", "Rap" and "oru".
    const QString before = title.left(at);
    const QString match = title.mid(at, needle.size());
    const QString after = title.mid(at + needle.size());
    painter->save();
    painter->setFont(opt.font);
    // The running left edge: each call of part moves it on by the width of the text it drew, so
    // the three parts have to be drawn in reading order.
    int x = textRect.left() + 2;
    const QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    const QColor normal = opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                     : QPalette::Text);
    auto part = [&](const QString& text, const QColor& fg, const QColor& bg) {
        const int w = fm.horizontalAdvance(text);
        const QRect r(x, textRect.top(), w, textRect.height());
        // An invalid colour means that the part has no background of its own, and what the style
        // drew stays visible.
        if (bg.isValid())
            painter->fillRect(r, bg);
        painter->setPen(fg);
        painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
        x += w;
    };
    part(before, normal, QColor());
    if (focused)
        part(match, Qt::white, Qt::blue);
    else
        part(match, Qt::black, Qt::yellow);
    part(after, normal, QColor());
    painter->restore();
}

// --- Dropping ----------------------------------------------------------------------------

void TReportTreeView::dragEnterEvent(QDragEnterEvent* e)
{
    // Only a drag that began in this view is taken, since the drop moves the frame's focused node
    // and does not look at the dragged data.
    if (e->source() == this)
        e->acceptProposedAction();
    else
        e->ignore();
}

void TReportTreeView::dragMoveEvent(QDragMoveEvent* e)
{
    // Acceptance is decided anew for the node under the pointer, so the cursor shows at once
    // whether this target would take the drop.
    const QModelIndex target = indexAt(e->position().toPoint());
    if (e->source() == this && target.isValid() && CanDrop && CanDrop(target))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TReportTreeView::dropEvent(QDropEvent* e)
{
    const QModelIndex target = indexAt(e->position().toPoint());
    // The model never moves rows itself: the frame moves the node and saves it.
    e->setDropAction(Qt::IgnoreAction);
    // Plain accept keeps the ignore action. acceptProposedAction would put the move back, and the
    // view would then remove the dragged rows itself after the drag.
    e->accept();
    if (e->source() == this && target.isValid() && CanDrop && CanDrop(target) && Drop)
        RunGuarded([&] { Drop(target); });
}

// --- Frame -------------------------------------------------------------------------------

TfrmTree::TfrmTree(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmTree"));
    auto* outer = new QHBoxLayout(this);
    auto* split = new QSplitter(this);
    outer->addWidget(split);

    auto* left = new QWidget(split);
    auto* leftBox = new QVBoxLayout(left);
    auto* searchRow = new QHBoxLayout();
    txtSearch = new QLineEdit(left);
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    btnSearchNext = new QPushButton(QStringLiteral("Sonraki"), left);
    btnSearchClear = new QPushButton(QStringLiteral("X"), left);
    searchRow->addWidget(txtSearch);
    searchRow->addWidget(btnSearchNext);
    searchRow->addWidget(btnSearchClear);
    leftBox->addLayout(searchRow);

    Model = new QStandardItemModel(this);
    TTree = new TReportTreeView(left);
    TTree->setObjectName(QStringLiteral("TTree"));
    TTree->setModel(Model);
    // Editing is started by doRename alone and no click or key may open an editor, because a
    // change of text is saved to the table.
    TTree->setHeaderHidden(true);
    TTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TTree->setDragEnabled(true);
    TTree->setAcceptDrops(true);
    TTree->setDropIndicatorShown(true);
    TTree->setDragDropMode(QAbstractItemView::InternalMove);
    Delegate = new TReportTreeDelegate(TTree);
    TTree->setItemDelegate(Delegate);
    // The view knows only indexes; these two callbacks turn them into items and leave the rules
    // and the saving to the frame.
    TTree->CanDrop = [this](const QModelIndex& i) { return CanDropOn(Model->itemFromIndex(i)); };
    TTree->Drop = [this](const QModelIndex& i) { DropOn(Model->itemFromIndex(i)); };
    leftBox->addWidget(TTree);

    auto* right = new QWidget(split);
    auto* rightBox = new QVBoxLayout(right);
    CriteriaPlace = new QVBoxLayout();
    // The criteria stand at the top (before this stretch), the outputs at the bottom,
    // also while no report is prepared.
    CriteriaPlace->addStretch(1);
    rightBox->addLayout(CriteriaPlace, 1);
    auto* buttons = new QHBoxLayout();
    RTypeGroup = new QButtonGroup(this);
    RTypeGroup->setExclusive(true);
    for (int i = 0; i < 6; ++i) {
        auto* b = new QToolButton(right);
        b->setObjectName(QStringLiteral("btnRType%1").arg(i + 1));
        b->setText(QString::fromUtf8(kOutputCaptions[i]));
        b->setCheckable(true);
        // The id equals the position in btnRType, so checkedId can be used directly as the ordinal
        // of the report type.
        RTypeGroup->addButton(b, i);
        btnRType << b;
        buttons->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, i] { RunGuarded([&] { typeButtonClicked(i); }); });
    }
    btnRType.first()->setChecked(true);
    rightBox->addLayout(buttons);

    // Needs the tree view with its model already set, because the actions follow the selection
    // model that setModel creates.
    createActions();
    connect(txtSearch, &QLineEdit::textEdited, this, [this](const QString& t) { RunGuarded([&] { SearchFromFocus(t); }); });
    connect(btnSearchNext, &QPushButton::clicked, this, [this] { RunGuarded([&] { SearchNext(); }); });
    connect(btnSearchClear, &QPushButton::clicked, this, [this] {
        txtSearch->clear();
        // clear on the line edit does not emit textEdited, so the marking has to be taken away
        // here by hand.
        Delegate->SearchText.clear();
        TTree->viewport()->update();
    });
    // The signal comes for every change of an item's data or flags, also for those made by loading
    // and moving. Only the item that doRename has put in m_renaming is a title typed by the user
    // and gets saved.
    connect(Model, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        if (item != m_renaming)
            return;
        // Cleared before the item is touched: the next two calls change the item and raise this
        // signal again, which would otherwise run the handler a second time.
        m_renaming = nullptr;
        item->setEditable(false);
        // saveNode reads the title from this role and not from the displayed text, so the typed
        // title has to be copied before it runs.
        item->setData(item->text(), ReportTreeRole(rtcTITLE));
        RunGuarded([&] { saveNode(item); });
    });
    connect(TTree->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        // An edit left without a change: editing is forbidden again all the same.
        if (m_renaming) {
            m_renaming->setEditable(false);
            m_renaming = nullptr;
        }
    });
}

TfrmTree::~TfrmTree() = default;

void TfrmTree::createActions()
{
    // Ties an action to a method without arguments. The actions that pass arguments to doNewNode
    // or do their work in a lambda are therefore written out below.
    auto make = [this](const QString& caption, const char* name, void (TfrmTree::*slot)()) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, slot] { RunGuarded([&] { (this->*slot)(); }); });
        addAction(a);
        return a;
    };
    AEditReport = make(QStringLiteral("Raporu Düzenle"), "AEditReport", &TfrmTree::doEditReport);
    APreview = make(QStringLiteral("Önizle"), "APreview", &TfrmTree::doPreview);
    APrepare = make(QStringLiteral("Hazırla"), "APrepare", &TfrmTree::doPrepare);
    ANewReport = make(QStringLiteral("Yeni Rapor Ekle"), "ANewReport", &TfrmTree::doNewReport);
    ATreeNewNode = new QAction(QStringLiteral("Yeni Kategori"), this);
    ATreeNewNode->setObjectName(QStringLiteral("ATreeNewNode"));
    connect(ATreeNewNode, &QAction::triggered, this, [this] { RunGuarded([&] { doNewNode(0, true); }); });
    ATreeNewSubNode = new QAction(QStringLiteral("Yeni Alt Kategori"), this);
    ATreeNewSubNode->setObjectName(QStringLiteral("ATreeNewSubNode"));
    connect(ATreeNewSubNode, &QAction::triggered, this, [this] { RunGuarded([&] { doNewNode(0, false); }); });
    ATreeNewReport = new QAction(QStringLiteral("Yeni Rapor Ekle"), this);
    ATreeNewReport->setObjectName(QStringLiteral("ATreeNewReport"));
    connect(ATreeNewReport, &QAction::triggered, this, [this] { RunGuarded([&] { doNewNode(1, false); }); });
    ATreeDeleteNode = make(QStringLiteral("Sil"), "ATreeDeleteNode", &TfrmTree::doDelete);
    ATreeExpand = new QAction(QStringLiteral("Genişlet"), this);
    ATreeExpand->setObjectName(QStringLiteral("ATreeExpand"));
    connect(ATreeExpand, &QAction::triggered, this, [this] {
        if (QStandardItem* n = FocusedNode())
            TTree->expand(n->index());
    });
    ATreeColapse = new QAction(QStringLiteral("Daralt"), this);
    ATreeColapse->setObjectName(QStringLiteral("ATreeColapse"));
    connect(ATreeColapse, &QAction::triggered, this, [this] {
        if (QStandardItem* n = FocusedNode())
            TTree->collapse(n->index());
    });
    ATreeMoveUp = make(QStringLiteral("Yukarı Taşı"), "ATreeMoveUp", &TfrmTree::doMoveUp);
    ATreeMoveDown = make(QStringLiteral("Aşağı Taşı"), "ATreeMoveDown", &TfrmTree::doMoveDown);
    ATreeMoveLeft = make(QStringLiteral("Üst Kategoriye Taşı"), "ATreeMoveLeft", &TfrmTree::doMoveLeft);
    ATreeRename = make(QStringLiteral("İsim Değiştir"), "ATreeRename", &TfrmTree::doRename);
    ATreeReorderAll = new QAction(QStringLiteral("Sıralamayı Düzenle"), this);
    ATreeReorderAll->setObjectName(QStringLiteral("ATreeReorderAll"));
    // Renumbering concerns no single report, so no rights row is looked up and the password alone
    // decides.
    connect(ATreeReorderAll, &QAction::triggered, this, [this] {
        RunGuarded([&] {
            if (m_gate.AllowWithoutReport())
                Reorder();
        });
    });
    ATreeCloneReport = make(QStringLiteral("Çoğalt"), "ATreeCloneReport", &TfrmTree::doClone);
    connect(TTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { updateActions(); });
    updateActions();
}

void TfrmTree::updateActions()
{
    const QStandardItem* n = FocusedNode();
    // Every type other than 0 counts as a report here, and a missing type reads as 0, which makes
    // the node a folder.
    const bool report = n && NodeValue(n, rtcREPORTTYPE).toInt() != 0;
    AEditReport->setEnabled(report);
    APreview->setEnabled(report);
    APrepare->setEnabled(report);
}

// --- Loading -----------------------------------------------------------------------------

void TfrmTree::PrepareReports(TZenkoraDB* db, int aktifModul, const QString& databaseName, TZenkoraDB* listDb,
                              const QString& userGroup)
{
    // Each call replaces the designer and frees the former one, so a pointer handed out earlier
    // through the callbacks is no longer valid afterwards. The connections are kept as plain
    // pointers and must outlive their use here.
    m_dsg = std::make_unique<TZnqReportDesigner>();
    m_dsg->SetDBName(databaseName);
    m_dsg->SetCnn(db);
    m_dsg->SetCnnList(listDb);
    m_db = db;
    m_listDb = listDb;
    m_databaseName = databaseName;
    m_userGroup = userGroup;
    m_aktifModul = aktifModul;
    // The parameters follow the placeholders: first the module, then the group once for each of
    // the three hide conditions.
    const TQueryResult rows =
        listDb->OpenQuery(ReportTreeSql(databaseName), {aktifModul, userGroup, userGroup, userGroup});
    fillTree(rows);
}

// Makes an item that belongs to no model yet; the caller has to insert it. REPORTID and ORDERNO
// are left empty, so until they are filled allowDesign finds no rights row for the node and turns
// to the password.
QStandardItem* TfrmTree::newNodeItem(const QString& title, int type, const QString& guid, const QString& master)
{
    auto* item = new QStandardItem(title);
    item->setEditable(false);
    item->setDragEnabled(true);
    item->setDropEnabled(type != 1);
    item->setData(title, ReportTreeRole(rtcTITLE));
    item->setData(type == 0 ? 0 : 1, ReportTreeRole(rtcIMGINDEX));
    item->setData(type, ReportTreeRole(rtcREPORTTYPE));
    item->setData(guid, ReportTreeRole(rtcGUID));
    item->setData(master, ReportTreeRole(rtcMASTERGUID));
    if (type == 0) {
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
    }
    return item;
}

void TfrmTree::fillTree(const TQueryResult& rows)
{
    Model->clear();
    // clear has deleted the items, so a pointer to one being renamed must not survive it.
    m_renaming = nullptr;
    struct Node {
        QStandardItem* item;
        QString guid;
        QString master;
    };
    QList<Node> nodes;
    QHash<QString, int> byGuid;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QVariant type = rows.value(r, "REPORTTYPE");
        const int t = type.isNull() ? 0 : type.toInt();
        QStandardItem* item = newNodeItem(rows.value(r, "TITLE").toString(), t, rows.value(r, "GUID").toString(),
                                          rows.value(r, "MASTERGUID").toString());
        // Folders keep their stored type (0 or NULL), the image tells folder from report.
        item->setData(type, ReportTreeRole(rtcREPORTTYPE));
        item->setData(rows.value(r, "IMGINDEX"), ReportTreeRole(rtcIMGINDEX));
        item->setData(rows.value(r, "PARENTID"), ReportTreeRole(rtcPARENTID));
        item->setData(rows.value(r, "REPORTID"), ReportTreeRole(rtcREPORTID));
        item->setData(rows.value(r, "ORDERNO"), ReportTreeRole(rtcORDERNO));
        item->setData(rows.value(r, "ORDERNO"), ReportTreeRole(rtcORDERNO2));
        // The image follows from the query: a type of 0 or NULL gives 0. This test therefore also
        // treats a row without a type as a folder, in bold and open for drops.
        if (rows.value(r, "IMGINDEX").toInt() == 0) {
            QFont f = item->font();
            f.setBold(true);
            item->setFont(f);
            item->setDropEnabled(true);
        } else {
            item->setDropEnabled(false);
        }
        const Node n{item, item->data(ReportTreeRole(rtcGUID)).toString(),
                     item->data(ReportTreeRole(rtcMASTERGUID)).toString()};
        // If two rows carry the same GUID, the first one in ORDERNO order becomes the parent of
        // the rows that name it.
        if (!byGuid.contains(n.guid))
            byGuid.insert(n.guid, int(nodes.size()));
        nodes << n;
    }
    // A parent that is not among the rows (a top-level row, or a row whose parent is
    // hidden) leaves the row at the top level; so does a chain of parents that runs in a
    // circle, which would otherwise hang the rows below nothing.
    auto parentIndex = [&](int i) -> int {
        // A row that names itself as its parent counts as having none.
        const int p = byGuid.value(nodes[i].master, -1);
        return p == i ? -1 : p;
    };
    QList<int> parentOf(nodes.size(), -1);
    for (int i = 0; i < nodes.size(); ++i) {
        int p = parentIndex(i);
        // Follows the parents upwards until there is none (-1) or one comes up again. If A and B
        // name each other and C names A, the walk from C visits A and B and meets A again: walk
        // ends at 0 or above, and C goes to the top level just like A and B.
        QSet<int> seen{i};
        int walk = p;
        while (walk >= 0 && !seen.contains(walk)) {
            seen.insert(walk);
            walk = parentIndex(walk);
        }
        parentOf[i] = walk >= 0 ? -1 : p;
    }
    // Rows come in ORDERNO order, so appending keeps every folder's children in that order.
    for (int i = 0; i < nodes.size(); ++i) {
        // Every item is attached to the root or to another item, so the model ends up owning them
        // all. A parent need not be in the model yet when its children are added.
        const int p = parentOf[i];
        if (p < 0)
            Model->appendRow(nodes[i].item);
        else
            nodes[p].item->appendRow(nodes[i].item);
    }
    // A reset of the model clears the current index without a currentChanged signal, so the
    // actions have to be brought up to date here.
    updateActions();
}

// --- Node access -------------------------------------------------------------------------

QStandardItem* TfrmTree::FocusedNode() const
{
    const QModelIndex i = TTree->currentIndex();
    return i.isValid() ? Model->itemFromIndex(i) : nullptr;
}

// Opens all ancestors first, so that the node can be seen and scrolled to. Setting the current
// index also runs updateActions through the selection model; null takes the focus away.
void TfrmTree::FocusNode(QStandardItem* item)
{
    if (!item) {
        TTree->setCurrentIndex(QModelIndex());
        return;
    }
    for (QStandardItem* p = item->parent(); p; p = p->parent())
        TTree->expand(p->index());
    TTree->setCurrentIndex(item->index());
    TTree->scrollTo(item->index());
}

QString TfrmTree::guidOf(const QStandardItem* item) const
{
    return item ? NodeValue(item, rtcGUID).toString() : QString();
}

// Narrower than the test in updateActions: only type 1 is a report here, so a node of another type
// counts as a place that can take children. Null gives false.
bool TfrmTree::IsReportNode(const QStandardItem* item)
{
    return item && NodeValue(item, rtcREPORTTYPE).toInt() == 1;
}

QStandardItem* TfrmTree::parentOf(QStandardItem* item) const
{
    return item ? item->parent() : nullptr;
}

QList<QStandardItem*> TfrmTree::childrenOf(QStandardItem* parent) const
{
    QList<QStandardItem*> out;
    // Items at the top level return null from parent(), so null stands for the top level
    // throughout this frame and is exchanged for the invisible root where rows are handled.
    QStandardItem* p = parent ? parent : Model->invisibleRootItem();
    for (int r = 0; r < p->rowCount(); ++r)
        out << p->child(r);
    return out;
}

// Lists each node before its children, top to bottom, whether expanded or not. Folder A with
// reports a1 and a2, followed by folder B, gives A, a1, a2, B, that is the positions 0 to 3 that
// are stored as ORDERNO.
QList<QStandardItem*> TfrmTree::allNodes() const
{
    QList<QStandardItem*> out;
    std::function<void(QStandardItem*)> walk = [&](QStandardItem* p) {
        for (int r = 0; r < p->rowCount(); ++r) {
            out << p->child(r);
            walk(p->child(r));
        }
    };
    walk(Model->invisibleRootItem());
    return out;
}

QStandardItem* TfrmTree::FindNodeByGuid(const QString& guid) const
{
    // The GUIDs are compared as text, letter case included, so the caller needs the same spelling
    // as the table.
    for (QStandardItem* n : allNodes())
        if (guidOf(n) == guid)
            return n;
    return nullptr;
}

// Gives -1 for an item that is not in the tree, so the position may only be asked after the item
// has been inserted. The cast serves the comparison alone.
int TfrmTree::TreePosition(const QStandardItem* item) const
{
    return int(allNodes().indexOf(const_cast<QStandardItem*>(item)));
}

// Takes the node out together with everything below it, without deleting it. Until insertNode puts
// it back the caller owns it, and it has neither parent nor row, so both must be read beforehand.
QStandardItem* TfrmTree::takeNode(QStandardItem* item)
{
    QStandardItem* p = item->parent() ? item->parent() : Model->invisibleRootItem();
    const QList<QStandardItem*> taken = p->takeRow(item->row());
    return taken.isEmpty() ? nullptr : taken.first();
}

void TfrmTree::insertNode(QStandardItem* parent, int row, QStandardItem* item)
{
    QStandardItem* p = parent ? parent : Model->invisibleRootItem();
    p->insertRow(row, item);
    // The new parent is recorded here, before saveNode writes it; the top level is stored as an
    // empty text. PARENTID keeps its loaded value, since the tree is built from MASTERGUID.
    item->setData(parent ? guidOf(parent) : QString(), ReportTreeRole(rtcMASTERGUID));
    FocusNode(item);
}

// --- Writing -----------------------------------------------------------------------------

void TfrmTree::saveNode(QStandardItem* item)
{
    // Node GUIDs come from the table: parsed before they reach a statement.
    const QString guid = NormalReportGuidText(guidOf(item));
    const QString master = NodeValue(item, rtcMASTERGUID).toString();
    const QString table = CheckedReportDbName(m_databaseName) + QStringLiteral("..RT_REPORTS");
    // Counted over the whole tree and not within the folder, so the node must already stand at its
    // final place when this method is called.
    const int position = TreePosition(item);
    const QVariant type = NodeValue(item, rtcREPORTTYPE);
    const QString title = NodeValue(item, rtcTITLE).toString();
    // The table decides between update and insert, so the same method serves a renamed or moved
    // row and a node from doNewNode that has never been saved.
    const bool exists =
        !m_listDb->OpenQuery(QStringLiteral("SELECT TITLE, GUID, MASTERGUID, REPORTTYPE, MODULEID, ORDERNO FROM %1 "
                                            "WHERE GUID = ? ")
                                 .arg(table),
                             {guid})
             .isEmpty();
    // Only this node's row is written. Siblings that shifted because of a move keep their stored
    // ORDERNO until Reorder runs.
    if (exists)
        m_listDb->ExecSql(QStringLiteral("UPDATE %1 SET TITLE = ?, MASTERGUID = ?, REPORTTYPE = ?, MODULEID = ?, "
                                         "ORDERNO = ? WHERE GUID = ?")
                              .arg(table),
                          {title, master, type, m_aktifModul, position, guid});
    else
        m_listDb->ExecSql(QStringLiteral("INSERT INTO %1 (TITLE, GUID, MASTERGUID, REPORTTYPE, MODULEID, ORDERNO) "
                                         "VALUES (?, ?, ?, ?, ?, ?)")
                              .arg(table),
                          {title, guid, master, type, m_aktifModul, position});
    item->setData(position, ReportTreeRole(rtcORDERNO));
    if (!exists) {
        // The table gives the new row its REPORTID. It is read back because allowDesign looks up
        // the group's rights row by it.
        const TQueryResult id =
            m_listDb->OpenQuery(QStringLiteral("SELECT REPORTID FROM %1 WHERE GUID = ?").arg(table), {guid});
        item->setData(id.value(0, 0), ReportTreeRole(rtcREPORTID));
    }
}

void TfrmTree::Reorder()
{
    if (!m_listDb)
        return;
    const QString table = CheckedReportDbName(m_databaseName) + QStringLiteral("..RT_REPORTS");
    QHash<QString, int> places;
    const QList<QStandardItem*> nodes = allNodes();
    // If a GUID occurs twice in the tree, its first place counts.
    for (int i = 0; i < nodes.size(); ++i)
        if (!places.contains(guidOf(nodes[i])))
            places.insert(guidOf(nodes[i]), i);
    const TQueryResult rows = m_listDb->OpenQuery(QStringLiteral("SELECT GUID,OrderNo FROM %1 ").arg(table));
    // The query covers all modules, but a row with no node in this tree, such as one of another
    // module or one hidden from the group, is skipped and keeps its number.
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString guid = rows.value(r, 0).toString();
        const auto found = places.constFind(guid);
        if (found == places.constEnd())
            continue;
        m_listDb->ExecSql(QStringLiteral("UPDATE %1 SET ORDERNO = ? WHERE GUID = ?").arg(table), {found.value(), guid});
    }
    // The nodes take over the numbers just written, and the flag for moves is cleared because the
    // stored order now matches the tree.
    for (int i = 0; i < nodes.size(); ++i)
        nodes[i]->setData(i, ReportTreeRole(rtcORDERNO));
    m_moved = false;
}

bool TfrmTree::allowDesign(const QStandardItem* item)
{
    if (!m_listDb)
        return false;
    // Without an item the gate gets an empty id, finds no row and asks for the password. The gate
    // shows its refusal itself, so callers simply return.
    return m_gate.Allow(*m_listDb, m_databaseName, m_userGroup, item ? NodeValue(item, rtcREPORTID) : QVariant());
}

// --- Actions -----------------------------------------------------------------------------

void TfrmTree::doEditReport()
{
    QStandardItem* n = FocusedNode();
    // The right is tested last, so that no password dialog or refusal appears for a folder or for
    // an empty focus.
    if (!n || NodeValue(n, rtcREPORTTYPE).toInt() == 0 || !m_dsg || !allowDesign(n))
        return;
    const TLoadingScope loading(m_loading);
    // Declared after the loading scope and so destroyed before it: the event is raised while
    // m_loading is still true, also when LoadReport throws.
    const TRaiseAtEnd raise(OnStartDesign, m_dsg.get());
    m_dsg->LoadReport(guidOf(n), false);
    if (DesignFrameLoad)
        DesignFrameLoad(m_dsg.get());
}

void TfrmTree::doPrepare()
{
    QStandardItem* n = FocusedNode();
    if (!n || NodeValue(n, rtcREPORTTYPE).toInt() == 0 || !m_dsg)
        return;
    const TLoadingScope loading(m_loading);
    m_dsg->LoadReport(guidOf(n), true);
    const int type = int(m_dsg->DefaultReportType());
    // The report's default type is used only when there is a button for it; otherwise the present
    // choice stays.
    if (type >= 0 && type < btnRType.size()) {
        // Checking a button in code emits no clicked signal, so this does not start a preview
        // through typeButtonClicked.
        btnRType[type]->setChecked(true);
        QFont f = btnRType[type]->font();
        f.setBold(true);
        btnRType[type]->setFont(f);
    }
    if (PrepareCriteria) {
        try {
            // The report is already loaded at this point, so a failure in here leaves the designer
            // usable. An abort is passed on to the caller and is not swallowed like the other
            // errors.
            PrepareCriteria(m_dsg.get());
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception&) {
            // The criteria stay empty; the report can still run without them.
        }
    }
}

// Loads the focused report only when the designer holds another one, so criteria already entered
// are not prepared anew on each run. On a folder doPrepare returns at once and the designer keeps
// its former report.
void TfrmTree::keepDesignerOnFocused()
{
    QStandardItem* n = FocusedNode();
    if (n && m_dsg && m_dsg->ReportIdText() != guidOf(n))
        doPrepare();
}

void TfrmTree::doPreview()
{
    keepDesignerOnFocused();
    QStandardItem* n = FocusedNode();
    // Tested again after the attempt to load: on a folder the designer still holds an earlier
    // report, which must not be shown in its place.
    if (!n || !m_dsg || m_dsg->ReportIdText() != guidOf(n))
        return;
    // Read after the loading, which may have checked the report's default button. With no button
    // checked the id is -1 and the first type is used.
    const int checked = RTypeGroup->checkedId();
    if (ShowReport)
        ShowReport(m_dsg.get(), ReportTypeFromOrdinal(checked < 0 ? 0 : checked));
}

void TfrmTree::typeButtonClicked(int tag)
{
    if (OnReportTypeClick)
        OnReportTypeClick(ReportTypeFromOrdinal(tag));
    keepDesignerOnFocused();
    // Preparing the report may have switched to its default type, so the clicked button is checked
    // again before doPreview reads the choice.
    btnRType[tag]->setChecked(true);
    btnRType[tag]->setFocus();
    doPreview();
}

QString TfrmTree::GetSelectedReportUUID(bool onlyReport)
{
    QStandardItem* n = FocusedNode();
    if (!onlyReport || !IsReportNode(n))
        return QString();
    // Asking for the GUID can load the focused report and prepare its criteria, because the answer
    // is taken from the designer and not from the node.
    keepDesignerOnFocused();
    return m_dsg ? m_dsg->ReportIdText() : QString();
}

void TfrmTree::doNewReport()
{
    QStandardItem* n = FocusedNode();
    // The new report has no rights row yet, so the password is needed here.
    if (!allowDesign(nullptr))
        return;
    // With a folder focused the new report goes into it, with a report focused into that report's
    // folder, and with no focus to the top level.
    QString parent;
    if (n && !IsReportNode(n))
        parent = guidOf(n);
    else if (n)
        parent = NodeValue(n, rtcMASTERGUID).toString();
    std::unique_ptr<TZnqReportDesigner> fresh;
    try {
        fresh = TZnqReportDesigner::CreateNewReport(m_aktifModul, QStringLiteral("Yeni Rapor"), parent);
    } catch (const EReportGuidError&) {
        // A parent text that is no GUID puts the new report at the top level.
        fresh = TZnqReportDesigner::CreateNewReport(m_aktifModul, QStringLiteral("Yeni Rapor"), QString());
    }
    fresh->SetCnn(m_listDb);
    fresh->SetCnnList(m_listDb);
    fresh->SetDBName(m_databaseName);
    // The former designer is freed here. The event scope below takes its pointer afterwards, so it
    // refers to the new one. No node is added yet: ReportSaved does that once the report has been
    // saved.
    m_dsg = std::move(fresh);
    const TRaiseAtEnd raise(OnNewReport, m_dsg.get());
    if (DesignFrameLoad)
        DesignFrameLoad(m_dsg.get());
}

// Puts the node last into the focused folder, or directly after the focused node when besideOnly
// is set or a report is focused: focus on row 2 gives row 3. With no focus it goes to the end of
// the top level.
void TfrmTree::doNewNode(int type, bool besideOnly)
{
    QStandardItem* n = FocusedNode();
    QStandardItem* parent = nullptr;
    int row = -1;
    if (n) {
        if (!besideOnly && !IsReportNode(n)) {
            parent = n;
        } else {
            parent = n->parent();
            row = n->row() + 1;
        }
    }
    // The node gets its GUID at once but exists only in the model. Its table row is created when a
    // rename or a move first calls saveNode.
    QStandardItem* item = newNodeItem(QString(), type, ReportGuidText(NewReportGuid()), guidOf(parent));
    QStandardItem* p = parent ? parent : Model->invisibleRootItem();
    if (row < 0)
        row = p->rowCount();
    p->insertRow(row, item);
    if (parent)
        TTree->expand(parent->index());
    FocusNode(item);
}

void TfrmTree::doDelete()
{
    QStandardItem* n = FocusedNode();
    if (!n || !allowDesign(n))
        return;
    const QString question = IsReportNode(n) ? QStringLiteral("Rapor kaydını silmek istediğinizden emin misiniz ?")
                                             : QStringLiteral("Kırılımı silmek istediğinizden emin misiniz ?");
    if (!ConfirmMsg(question))
        return;
    const QString guid = NormalReportGuidText(guidOf(n));
    // The node being renamed may lie anywhere below the deleted one, so its ancestors are
    // searched. Otherwise m_renaming would point to an item that removeRow has deleted.
    for (QStandardItem* r = m_renaming; r; r = r->parent())
        if (r == n)
            m_renaming = nullptr;   // its editor goes with the row
    // The table comes before the model, so the node stays in the tree if the statement fails. Only
    // the row with this GUID is named; rows below a deleted folder find no parent at the next load
    // and appear at the top level.
    m_listDb->ExecSql(QStringLiteral("DELETE FROM %1..RT_REPORTS WHERE GUID = ?").arg(CheckedReportDbName(m_databaseName)), {guid});
    QStandardItem* p = n->parent() ? n->parent() : Model->invisibleRootItem();
    // Deletes the item and all items below it, so n must not be used after this.
    p->removeRow(n->row());
}

void TfrmTree::doMoveUp()
{
    QStandardItem* n = FocusedNode();
    if (!n || n->row() == 0 || !allowDesign(n))
        return;
    // Parent and row are read before the node is taken out, because afterwards it has neither.
    QStandardItem* parent = n->parent();
    const int row = n->row();
    QStandardItem* item = takeNode(n);
    insertNode(parent, row - 1, item);
    // Set before the save, so the tree is known to have moved even if saveNode throws. Reorder
    // clears it.
    m_moved = true;
    saveNode(item);
}

void TfrmTree::doMoveDown()
{
    QStandardItem* n = FocusedNode();
    if (!n)
        return;
    QStandardItem* parent = n->parent();
    QStandardItem* p = parent ? parent : Model->invisibleRootItem();
    if (n->row() + 1 >= p->rowCount() || !allowDesign(n))
        return;
    const int row = n->row();
    QStandardItem* item = takeNode(n);
    // The row is counted after the removal: with A, B, C and A moved, B and C remain, and
    // inserting at 1 gives B, A, C.
    insertNode(parent, row + 1, item);
    m_moved = true;
    saveNode(item);
}

void TfrmTree::doMoveLeft()
{
    QStandardItem* n = FocusedNode();
    if (!n || !n->parent() || !allowDesign(n))
        return;
    // Has to be read while the node still has its parent; null means that it moves to the top
    // level.
    QStandardItem* grand = n->parent()->parent();
    QStandardItem* item = takeNode(n);
    // The node becomes the first child there and is not placed beside its former folder.
    insertNode(grand, 0, item);
    m_moved = true;
    saveNode(item);
}

bool TfrmTree::CanDropOn(QStandardItem* target) const
{
    QStandardItem* n = FocusedNode();
    // The dragged node is the focused one. Reports take no children, so only folders can be
    // targets; the folder the node already stands in is allowed and moves it to the end.
    if (!n || !target || IsReportNode(target))
        return false;
    // Dropping a folder on itself or on a folder below it would cut the branch off the tree.
    for (QStandardItem* t = target; t; t = t->parent())
        if (t == n)
            return false;
    return true;
}

void TfrmTree::DropOn(QStandardItem* target)
{
    if (!CanDropOn(target))
        return;
    QStandardItem* n = FocusedNode();
    if (!allowDesign(n))
        return;
    QStandardItem* item = takeNode(n);
    // The children are counted after the removal. If the target is already the parent and had
    // three children, two are left and the node goes in at 2, the last place.
    insertNode(target, target->rowCount(), item);
    m_moved = true;
    saveNode(item);
}

void TfrmTree::doRename()
{
    QStandardItem* n = FocusedNode();
    if (!n || !allowDesign(n))
        return;
    n->setEditable(true);   // a change of flags is an item change too: before m_renaming
    m_renaming = n;
    // Only opens the editor. The title is saved later by the itemChanged handler in the
    // constructor, and closeEditor clears up when nothing was changed.
    TTree->edit(n->index());
}

void TfrmTree::doClone()
{
    QStandardItem* n = FocusedNode();
    if (!n || !allowDesign(n))
        return;
    QInputDialog box;
    box.setWindowTitle(QStringLiteral("Rapor Çoğalt"));
    box.setLabelText(QStringLiteral("Yeni oluşacak rapor için başlık yazınız"));
    box.setTextValue(QStringLiteral("Kopyası - ") + NodeValue(n, rtcTITLE).toString());
    if (ExecModalDialog(box) != QDialog::Accepted)
        return;
    // The copy is written to the table only; no node is added to the tree here.
    CloneReportRow(*m_listDb, m_databaseName, guidOf(n), box.textValue());
    ShowMsg(QStringLiteral("Kopya rapor oluşturuldu!"));
}

// --- Search ------------------------------------------------------------------------------

bool TfrmTree::searchFrom(int start, bool startsWith, const QString& text)
{
    // For "sat" the patterns are "sat%" for titles that begin with it and "%sat%" for titles that
    // contain it. An empty text in the second form gives "%%", which fits every title.
    const QRegularExpression rx = likePattern(startsWith ? text + u'%' : u'%' + text + u'%');
    const QList<QStandardItem*> nodes = allNodes();
    // The start node itself is tested too, and a negative start, as TreePosition gives for an
    // unknown item, counts as 0.
    for (int i = qMax(0, start); i < nodes.size(); ++i)
        if (rx.match(NodeValue(nodes[i], rtcTITLE).toString()).hasMatch()) {
            FocusNode(nodes[i]);
            return true;
        }
    return false;
}

void TfrmTree::SearchFromFocus(const QString& text)
{
    // A changed text gives SearchNext its one jump back to the top again.
    m_isNode = false;
    Delegate->SearchText = text;
    if (!text.isEmpty()) {
        // Starts at the focused node and not after it, so the focus stays there as long as the
        // longer text still fits its title. Nodes above the focus are not searched.
        const int from = FocusedNode() ? TreePosition(FocusedNode()) : 0;
        searchFrom(from, true, text);
    }
    // The marking depends on the delegate's text and not on model data, so the view has to be told
    // to repaint.
    TTree->viewport()->update();
}

void TfrmTree::SearchNext()
{
    const QString text = txtSearch->text();
    Delegate->SearchText = text;
    // Starts one node further on, as the present match would otherwise be found again and the
    // button would never advance.
    const int from = FocusedNode() ? TreePosition(FocusedNode()) + 1 : 0;
    if (!searchFrom(from, false, text) && !m_isNode) {
        // The search wraps to the top once; after that a miss leaves the focus where it is until
        // the text is edited. If the second run finds nothing either, the focus stays on the top
        // node.
        m_isNode = true;
        const QList<QStandardItem*> nodes = allNodes();
        FocusNode(nodes.isEmpty() ? nullptr : nodes.first());
        // The top node counts on the second run: a title found only there is found.
        searchFrom(0, false, text);
    }
    TTree->viewport()->update();
}

// --- Saved definitions ---------------------------------------------------------------------

QStandardItem* TfrmTree::ReportSaved(TZnqReportDesigner* designed)
{
    const QString guid = designed->ReportIdText();
    QStandardItem* node = FindNodeByGuid(guid);
    if (node) {
        node->setText(designed->ReportCaption());
        // Display text and title role are set together, because the painting uses the first while
        // searching and saving use the second.
        node->setData(designed->ReportCaption(), ReportTreeRole(rtcTITLE));
    } else {
        QStandardItem* n = FocusedNode();
        // The same choice of folder as in doNewReport, made from the focus at the moment of
        // saving. The new node is added as the last one there, and nothing is written to the table
        // here.
        QStandardItem* parent = n ? (IsReportNode(n) ? n->parent() : n) : nullptr;
        node = newNodeItem(designed->ReportCaption(), 1, guid, guidOf(parent));
        (parent ? parent : Model->invisibleRootItem())->appendRow(node);
    }
    FocusNode(node);
    return node;
}

void TfrmTree::FreeAll()
{
    // The actions that need the designer test for null and then do nothing, until PrepareReports
    // or doNewReport creates a new one. Pointers handed to the callbacks end here.
    m_dsg.reset();
}
