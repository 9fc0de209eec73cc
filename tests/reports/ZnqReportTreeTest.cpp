/*
 * Drives the report tree through its actions, search box and callbacks, and checks both the nodes
 * it shows and the rows it stores. Tests insert rows with row(), which remembers the GUID under
 * the title, and then call load(); rows written straight to the table afterwards appear only after
 * another load(). Move, rename, clone and delete act on the focused node, so the focus is set
 * before they are triggered. Prompts are answered by a sink object that has to exist when the
 * action runs. Group rights come from RT_USERRIGHTS and decide which nodes are loaded and which
 * actions are refused.
 */
#include "ReportStoreFixture.h"

#include "ReportingToolParts.h"
#include "ReportingToolPreview.h"
#include "ReportingToolMain.h"
#include "StatementRecorder.h"
#include "ZnqReportTree.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Titles serve as keys throughout: a second row() with the same title replaces the remembered
// GUID, and node(), column() and reportId() then reach only the newer row.
class ReportTree : public ::testing::Test {
protected:
    // A row of module 7 (unless told); GUID made from the title's key.
    QString row(const QString& title, int type, const QVariant& master, const QVariant& orderNo, int module = 7)
    {
        const QString guid = ReportGuidText(NewReportGuid());
        // The stored SQL carries the title, so a test can tell from a designer's or a clone's SQL
        // which row it came from: title R gives SELECT 'R' AS T.
        fx.db().ExecSql("INSERT INTO ZOZIDEDORE..RT_REPORTS (GUID, TITLE, REPORTTYPE, MASTERGUID, ORDERNO, MODULEID, SQL) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?)",
                        {guid, title, type, master, orderNo, module, "SELECT '" + title + "' AS T"});
        guids[title] = guid;
        return guid;
    }
    // REPORTID is not among the columns row() inserts, so it is read back by GUID. Rights rows
    // refer to this id, not to the GUID.
    QVariant reportId(const QString& title)
    {
        return fx.value("SELECT REPORTID FROM ZOZIDEDORE..RT_REPORTS WHERE GUID = ?", {guids[title]});
    }
    // With the default rights of 0 the row hides the report from the group;
    // DesignActionsNeedTheDesignRight passes 1 to 3 instead, which leave it visible. An invalid
    // QVariant stores a NULL report id.
    void hide(const QString& group, const QVariant& reportIdValue, int rights = 0)
    {
        fx.db().ExecSql("INSERT INTO ZOZIDEDORE..RT_USERRIGHTS (USERCODE, RIGHTS, REPORTID) VALUES (?, ?, ?)",
                        {group, rights, reportIdValue});
    }
    // Module 7 matches the default of row(), so a row given another module stays out of the tree.
    void load(const QString& group = "G")
    {
        tree.PrepareReports(FSDM->DB, 7, "ZOZIDEDORE", FSDM->DB, group);
    }
    // An unknown title gives an empty GUID here, because value() does not add an entry the way
    // guids[title] does.
    QStandardItem* node(const QString& title)
    {
        return tree.FindNodeByGuid(guids.value(title));
    }
    // The tree as text: each node's title, children in parentheses.
    QString shape(QStandardItem* parent = nullptr)
    {
        QStandardItem* p = parent ? parent : tree.Model->invisibleRootItem();
        QStringList parts;
        for (int r = 0; r < p->rowCount(); ++r) {
            QStandardItem* c = p->child(r);
            parts << c->text() + (c->rowCount() ? "(" + shape(c) + ")" : QString());
        }
        return parts.join(' ');
    }
    QVariant column(const QString& title, const QString& col)
    {
        // A column name cannot be a bound parameter, so it is put into the text; the GUID is still
        // bound.
        return fx.value(QString("SELECT %1 FROM ZOZIDEDORE..RT_REPORTS WHERE GUID = ?").arg(col), {guids[title]});
    }

    // Declared before the tree, so the fixture is built first and destroyed last.
    TReportStoreFixture fx;
    TfrmTree tree;
    QHash<QString, QString> guids;
};

// A rights row on a report hides that report and two levels below it. A node whose parent is
// hidden but which is not hidden itself moves to the top.
TEST_F(ReportTree, HideRulesByGroup)
{
    // F > C > G > GG: a folder three levels deep; R a report at the top; N a row whose
    // parent is NULL; O belongs to another module.
    row("F", 0, "", 0);
    row("C", 0, guids["F"], 1);
    row("G", 1, guids["C"], 2);
    row("GG", 1, guids["G"], 3);
    row("R", 1, ZeroReportGuidText(), 4);
    row("N", 1, QVariant(), 5);
    row("O", 1, "", 6, 8);
    struct Case {
        const char* name;
        QList<QPair<QString, QString>> hideRows;   // group, title ("" = NULL report id)
        const char* viewer;
        const char* shape;
    };
    // Hiding F removes F, C and G, but GG is three levels down and survives as a top node. Hiding
    // C removes C, G and GG and leaves F empty. The NULL cases guard the SQL comparison: a plain
    // NOT IN over a list holding NULL is never true, so one such row would empty the whole tree.
    const Case cases[] = {
        {"NothingHidden", {}, "G", "F(C(G(GG))) R N"},
        {"FolderHidesTwoLevelsBelowIt", {{"G", "F"}}, "G", "GG R N"},
        {"ChildFolderHidesItsOwnTwoLevels", {{"G", "C"}}, "G", "F R N"},
        {"AnotherGroupSeesEverything", {{"G", "F"}}, "H", "F(C(G(GG))) R N"},
        {"NullReportIdHidesNothing", {{"G", ""}}, "G", "F(C(G(GG))) R N"},
        {"NullParentStaysWhenSomethingIsHidden", {{"G", "R"}, {"G", ""}}, "G", "F(C(G(GG))) N"},
    };
    for (const Case& c : cases) {
        // Rights rows would otherwise add up from case to case.
        fx.db().ExecSql("DELETE FROM ZOZIDEDORE..RT_USERRIGHTS");
        for (const auto& [group, title] : c.hideRows)
            hide(group, title.isEmpty() ? QVariant() : reportId(title));
        // The same tree is loaded again for each case, so a load has to replace the earlier nodes,
        // not add to them.
        load(c.viewer);
        EXPECT_EQ(shape(), QString(c.shape)) << c.name;
    }
    // A run by GUID follows the same rule.
    fx.db().ExecSql("DELETE FROM ZOZIDEDORE..RT_USERRIGHTS");
    // F hides G, two levels down, but not GG. The extra NULL row must not change either answer.
    hide("G", reportId("F"));
    hide("G", QVariant());
    EXPECT_FALSE(ReportVisibleForGroup(fx.db(), "ZOZIDEDORE", guids["G"], "G"));
    EXPECT_TRUE(ReportVisibleForGroup(fx.db(), "ZOZIDEDORE", guids["GG"], "G"));
    EXPECT_TRUE(ReportVisibleForGroup(fx.db(), "ZOZIDEDORE", guids["G"], "H"));
    // GG by itself is visible to this group, so a true result here would mean that the appended
    // text was read as SQL and not as part of the GUID value.
    EXPECT_FALSE(ReportVisibleForGroup(fx.db(), "ZOZIDEDORE", guids["GG"] + "' OR 1=1 --", "G"));
    // A GUID without a row counts as not visible.
    EXPECT_FALSE(ReportVisibleForGroup(fx.db(), "ZOZIDEDORE", ReportGuidText(NewReportGuid()), "G"));
}

TEST_F(ReportTree, TreeQueryBindsModuleAndGroup)
{
    row("A", 1, "", 0);
    // Created after the insert, so it records only what the load sends.
    TStatementRecorder rec(fx.db());
    load("O'GRUP");
    const QStringList q = rec.matching("RT_USERRIGHTS");
    // One statement per load reads the rights. The check stops the test here because first() needs
    // a non-empty list.
    ASSERT_EQ(q.size(), 1);
    EXPECT_FALSE(q.first().contains("O'GRUP"));
    // Compared literally, including the two spaces before WHERE.
    EXPECT_TRUE(q.first().contains("FROM ZOZIDEDORE..RT_REPORTS R  WHERE R.MODULEID = ?"));
    EXPECT_TRUE(q.first().contains("ISNULL(REPORTTYPE,0)"));
    EXPECT_EQ(shape(), "A");
    // Children come in ORDERNO order, folders are bold, reports are not.
    row("K", 0, "", 1);
    // K2 is inserted before K1 but has the higher ORDERNO, 9 against 3, so insertion order would
    // give the wrong result.
    row("K2", 1, guids["K"], 9);
    row("K1", 1, guids["K"], 3);
    load();
    EXPECT_EQ(shape(), "A K(K1 K2)");
    EXPECT_TRUE(node("K")->font().bold());
    EXPECT_FALSE(node("K1")->font().bold());
}

// A move saves the new parent and an ORDERNO that matches the node's position counted depth first
// over the whole tree, not its index among its siblings.
TEST_F(ReportTree, MovesSaveParentAndPlace)
{
    row("A", 0, "", 0);
    row("A1", 1, guids["A"], 1);
    row("A2", 1, guids["A"], 2);
    row("B", 1, "", 3);
    row("C", 1, "", 4);
    load();
    ASSERT_EQ(shape(), "A(A1 A2) B C");

    TStatementRecorder rec(fx.db());
    // Four moves with nowhere to go: A is already first and at the top level, C is last, and A2 is
    // last in its folder, which a move down does not leave. None of them may write a row or set
    // the moved flag.
    tree.FocusNode(node("A"));
    tree.ATreeMoveUp->trigger();
    tree.ATreeMoveLeft->trigger();
    tree.FocusNode(node("C"));
    tree.ATreeMoveDown->trigger();
    tree.FocusNode(node("A2"));
    tree.ATreeMoveDown->trigger();
    EXPECT_EQ(shape(), "A(A1 A2) B C");
    EXPECT_EQ(rec.countMatching("UPDATE|INSERT"), 0);
    EXPECT_FALSE(tree.MovedSinceReorder());

    tree.FocusNode(node("A1"));
    tree.ATreeMoveDown->trigger();
    EXPECT_EQ(shape(), "A(A2 A1) B C");
    EXPECT_EQ(column("A1", "MASTERGUID").toString(), guids["A"]);
    // Depth first the tree is now A 0, A2 1, A1 2; as a sibling index A1 would be 1.
    EXPECT_EQ(column("A1", "ORDERNO").toInt(), 2);
    EXPECT_EQ(tree.FocusedNode(), node("A1"));
    EXPECT_TRUE(tree.MovedSinceReorder());

    // Moving left takes A1 out of its folder and puts it directly before that folder, so it gets
    // place 0 and an empty parent.
    tree.ATreeMoveLeft->trigger();
    EXPECT_EQ(shape(), "A1 A(A2) B C");
    EXPECT_EQ(column("A1", "MASTERGUID").toString(), "");
    EXPECT_EQ(column("A1", "ORDERNO").toInt(), 0);

    tree.FocusNode(node("C"));
    tree.ATreeMoveUp->trigger();
    EXPECT_EQ(shape(), "A1 A(A2) C B");
    // A1 0, A 1, A2 2, C 3.
    EXPECT_EQ(column("C", "ORDERNO").toInt(), 3);

    // Dropping: never on a report, never on itself or below itself.
    tree.FocusNode(node("B"));
    EXPECT_FALSE(tree.CanDropOn(node("C")));
    // DropOn refuses the target by itself, so the tree stays intact even when a caller has not
    // asked CanDropOn first.
    tree.DropOn(node("C"));
    EXPECT_EQ(shape(), "A1 A(A2) C B");
    EXPECT_TRUE(tree.CanDropOn(node("A")));
    // The dropped node goes behind the folder's existing children.
    tree.DropOn(node("A"));
    EXPECT_EQ(shape(), "A1 A(A2 B) C");
    EXPECT_EQ(column("B", "MASTERGUID").toString(), guids["A"]);
    tree.FocusNode(node("A"));
    EXPECT_FALSE(tree.CanDropOn(node("A")));

    // Renumbering writes every node's place; rows of other modules keep theirs.
    row("X", 1, "", 77, 8);
    // Numbers run depth first from 0 without gaps: A1 0, A 1, A2 2, B 3, C 4. Renumbering also
    // clears the moved flag.
    tree.ATreeReorderAll->trigger();
    EXPECT_FALSE(tree.MovedSinceReorder());
    const QStringList order{"A1", "A", "A2", "B", "C"};
    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ(column(order[i], "ORDERNO").toInt(), i) << order[i].toStdString();
    EXPECT_EQ(column("X", "ORDERNO").toInt(), 77);
    // Reading the rows again proves that the order was stored and not just shown.
    load();
    EXPECT_EQ(shape(), "A1 A(A2 B) C");
}

TEST_F(ReportTree, NewNodesGoWhereTheFocusSays)
{
    row("F", 0, "", 0);
    row("R", 1, guids["F"], 1);
    load();
    // Without a focus the new node goes to the top level. It has a valid GUID at once, although no
    // row exists yet.
    tree.FocusNode(nullptr);
    tree.ATreeNewNode->trigger();
    QStandardItem* top = tree.FocusedNode();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->parent(), nullptr);
    EXPECT_EQ(TfrmTree::NodeValue(top, rtcREPORTTYPE).toInt(), 0);
    EXPECT_EQ(TfrmTree::NodeValue(top, rtcMASTERGUID).toString(), "");
    EXPECT_NO_THROW(ParseReportGuid(TfrmTree::NodeValue(top, rtcGUID).toString()));

    // A focused report does not become the parent; the new node goes into the report's folder, F.
    tree.FocusNode(node("R"));
    tree.ATreeNewSubNode->trigger();
    EXPECT_EQ(tree.FocusedNode()->parent(), node("F"));
    EXPECT_EQ(TfrmTree::NodeValue(tree.FocusedNode(), rtcMASTERGUID).toString(), guids["F"]);

    tree.FocusNode(node("F"));
    tree.ATreeNewReport->trigger();
    EXPECT_EQ(tree.FocusedNode()->parent(), node("F"));
    EXPECT_EQ(TfrmTree::NodeValue(tree.FocusedNode(), rtcREPORTTYPE).toInt(), 1);
    EXPECT_EQ(tree.FocusedNode()->text(), "");
    // Nothing is written before a title is given.
    EXPECT_EQ(fx.count("SELECT COUNT(*) FROM ZOZIDEDORE..RT_REPORTS"), 2);

    // Renaming through the tree's editor writes the row.
    tree.show();
    // The focus is still on the untitled report made last, so this edit supplies its first title
    // and causes its row to be inserted with parent and module.
    tree.ATreeRename->trigger();
    auto* editor = tree.TTree->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    editor->setText("Yeni Satış");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    QCoreApplication::processEvents();   // the view commits the editor's text queued
    // The GUID comes from the node because guids knows only the rows made by row().
    const QString guid = TfrmTree::NodeValue(tree.FocusedNode(), rtcGUID).toString();
    EXPECT_EQ(fx.value("SELECT TITLE FROM ZOZIDEDORE..RT_REPORTS WHERE GUID = ?", {guid}).toString(),
              QString::fromUtf8("Yeni Satış"));
    EXPECT_EQ(fx.value("SELECT MASTERGUID FROM ZOZIDEDORE..RT_REPORTS WHERE GUID = ?", {guid}).toString(), guids["F"]);
    EXPECT_EQ(fx.value("SELECT MODULEID FROM ZOZIDEDORE..RT_REPORTS WHERE GUID = ?", {guid}).toInt(), 7);
    // Editing is switched on for the rename alone and is off again after the commit.
    EXPECT_FALSE(tree.FocusedNode()->isEditable());
}

// The copy keeps parent, place, SQL and design, but gets its own GUID, REPORTID and title, and its
// RPRNAME stays NULL although the source has one.
TEST_F(ReportTree, CloneCopiesTheRowUnderANewGuidAndTitle)
{
    row("F", 0, "", 0);
    row("R", 1, guids["F"], 5);
    fx.db().ExecSql("UPDATE ZOZIDEDORE..RT_REPORTS SET RPRNAME = 'R.RPR', KEYFIELDS = 'K', GRIDDESIGN = ? WHERE GUID = ?",
                    {QString("[A]\r\nIndex=1"), guids["R"]});
    load();
    tree.FocusNode(node("R"));
    {
        // No text is queued, so the title prompt counts as cancelled and no row is added. The
        // inner scope ends this sink before the next one is made.
        TPromptAnsweringSink cancel;
        tree.ATreeCloneReport->trigger();
        EXPECT_EQ(cancel.dialogs, QStringList{QString::fromUtf8("Rapor Çoğalt")});
        EXPECT_EQ(fx.count("SELECT COUNT(*) FROM ZOZIDEDORE..RT_REPORTS"), 2);
    }
    TPromptAnsweringSink sink;
    sink.texts << "Kopya";
    tree.ATreeCloneReport->trigger();
    EXPECT_EQ(sink.lastText(), "Kopya rapor oluşturuldu!");
    const TQueryResult r = fx.db().OpenQuery(
        "SELECT GUID, REPORTID, TITLE, RPRNAME, MASTERGUID, ORDERNO, SQL, KEYFIELDS, GRIDDESIGN, MODULEID, REPORTTYPE "
        "FROM ZOZIDEDORE..RT_REPORTS WHERE TITLE = 'Kopya'");
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_NE(r.value(0, "GUID").toString(), guids["R"]);
    EXPECT_NO_THROW(ParseReportGuid(r.value(0, "GUID").toString()));
    EXPECT_NE(r.value(0, "REPORTID"), reportId("R"));
    EXPECT_TRUE(r.value(0, "RPRNAME").isNull());
    EXPECT_EQ(r.value(0, "MASTERGUID").toString(), guids["F"]);
    // The place is copied unchanged, so the clone shares ORDERNO 5 with its source.
    EXPECT_EQ(r.value(0, "ORDERNO").toInt(), 5);
    EXPECT_EQ(r.value(0, "SQL").toString(), "SELECT 'R' AS T");
    EXPECT_EQ(r.value(0, "KEYFIELDS").toString(), "K");
    EXPECT_EQ(r.value(0, "GRIDDESIGN").toString(), "[A]\r\nIndex=1");
    EXPECT_EQ(r.value(0, "MODULEID").toInt(), 7);
    EXPECT_EQ(r.value(0, "REPORTTYPE").toInt(), 1);
    // The tree is not reloaded by the clone.
    EXPECT_EQ(shape(), "F(R)");
}

// Only the folder's own row is deleted. Its children vanish from the shown tree together with the
// branch and come back as top nodes on the next load.
TEST_F(ReportTree, DeletingAFolderLeavesItsChildrenAtTheTop)
{
    row("F", 0, "", 0);
    row("R1", 1, guids["F"], 1);
    row("R2", 1, guids["F"], 2);
    load();
    tree.FocusNode(node("F"));
    {
        TPromptAnsweringSink no;
        no.answers << TMsgAnswer::No;
        tree.ATreeDeleteNode->trigger();
        EXPECT_EQ(no.lastText(), QString::fromUtf8("Kırılımı silmek istediğinizden emin misiniz ?"));
        EXPECT_EQ(shape(), "F(R1 R2)");
    }
    // With no answer queued, the deletion questions that follow are confirmed.
    TPromptAnsweringSink yes;
    tree.ATreeDeleteNode->trigger();
    EXPECT_EQ(shape(), "");
    EXPECT_EQ(fx.count("SELECT COUNT(*) FROM ZOZIDEDORE..RT_REPORTS"), 2);
    load();
    EXPECT_EQ(shape(), "R1 R2");
    tree.FocusNode(node("R1"));
    tree.ATreeDeleteNode->trigger();
    EXPECT_EQ(yes.lastText(), QString::fromUtf8("Rapor kaydını silmek istediğinizden emin misiniz ?"));
    EXPECT_EQ(shape(), "R2");
}

// A rights row for the group decides first: 3 allows design even with a password set, while 1 and
// 2 refuse it even without one. Only when there is no row does the operation password matter.
TEST_F(ReportTree, DesignActionsNeedTheDesignRight)
{
    row("F", 0, "", 0);
    row("R", 1, guids["F"], 1);
    row("S", 1, guids["F"], 2);
    const struct {
        const char* name;
        int rights;          // the group's row for R; -1 none
        bool password;       // an operation password is set (and not given)
        bool allowed;
    } cases[] = {
        {"RunRightOnly", 1, false, false},
        {"ExternalDataRight", 2, false, false},
        {"DesignRight", 3, true, true},
        {"NoRowNoPassword", -1, false, true},
        {"NoRowPasswordNotGiven", -1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fx.db().ExecSql("DELETE FROM ZOZIDEDORE..RT_USERRIGHTS");
        fx.db().ExecSql("DELETE FROM ZOZIDEDORE..RT_REPORTS WHERE TITLE LIKE 'Kopya%'");
        if (c.rights >= 0)
            hide("G", reportId("R"), c.rights);
        fx.env.env->setting("Sistem", "FR Rapor Tasarım", c.password ? "GIZLI" : "");
        TfrmTree t;
        t.PrepareReports(FSDM->DB, 7, "ZOZIDEDORE", FSDM->DB, "G");
        int designs = 0;
        t.OnStartDesign = [&](TZnqReportDesigner*) { ++designs; };
        TPromptAnsweringSink sink;
        sink.texts << "Kopya";
        // Kept across the moves and read after them, so a move has to keep the same item. It must
        // not be used after the delete.
        QStandardItem* r = t.FindNodeByGuid(guids["R"]);
        // An action can shift the focus, so R is focused again before each one.
        auto act = [&](QAction* a) {
            t.FocusNode(t.FindNodeByGuid(guids["R"]));
            a->trigger();
        };
        act(t.AEditReport);
        act(t.ATreeCloneReport);
        // R stands before S, so it has room to move down; the move left then takes it out of F,
        // which shows as an empty MASTERGUID.
        act(t.ATreeMoveDown);
        act(t.ATreeMoveLeft);
        act(t.ATreeRename);
        // Read before the delete, which removes the node.
        const bool editing = r->isEditable();
        act(t.ATreeDeleteNode);
        EXPECT_EQ(designs, c.allowed ? 1 : 0);
        EXPECT_EQ(fx.count("SELECT COUNT(*) FROM ZOZIDEDORE..RT_REPORTS WHERE TITLE = 'Kopya'"), c.allowed ? 1 : 0);
        EXPECT_EQ(column("R", "MASTERGUID").toString(), c.allowed ? "" : guids["F"]);
        EXPECT_EQ(editing, c.allowed);
        EXPECT_EQ(fx.count("SELECT COUNT(*) FROM ZOZIDEDORE..RT_REPORTS WHERE GUID = ?", {guids["R"]}),
                  c.allowed ? 0 : 1);
        // A refused case leaves R's row in place, so there is nothing to restore.
        if (!c.allowed) {
            EXPECT_TRUE(sink.lastText().contains("Yetkiniz Yok")) << sink.lastText().toStdString();
            continue;
        }
        // Put R back for the next case.
        fx.db().ExecSql("DELETE FROM ZOZIDEDORE..RT_REPORTS WHERE GUID = ?", {guids["R"]});
        fx.db().ExecSql("DELETE FROM ZOZIDEDORE..RT_REPORTS WHERE TITLE = 'Kopya'");
        fx.db().ExecSql("INSERT INTO ZOZIDEDORE..RT_REPORTS (GUID, TITLE, REPORTTYPE, MASTERGUID, ORDERNO, MODULEID) "
                        "VALUES (?, 'R', 1, ?, 1, 7)",
                        {guids["R"], guids["F"]});
    }
}

TEST_F(ReportTree, SearchStartsWithWhileTypingAndWrapsOnceOnNext)
{
    row("Satış Özeti", 1, "", 0);
    row("Alış", 1, "", 1);
    row("Stok Listesi", 1, "", 2);
    row("Kasa", 1, "", 3);
    load();
    // The search ignores case and goes downward from the focus, so "st" reaches "Stok Listesi".
    tree.FocusNode(node("Alış"));
    tree.SearchFromFocus("st");
    EXPECT_EQ(tree.FocusedNode(), node("Stok Listesi"));
    // "Sonraki": contains, after the focus; the only match above is found after one wrap.
    tree.txtSearch->setText("özet");
    // Kasa is the last row, so nothing below can match and the search has to start again from the
    // top.
    tree.FocusNode(node("Kasa"));
    tree.SearchNext();
    EXPECT_EQ(tree.FocusedNode(), node("Satış Özeti"));
    tree.txtSearch->setText("yok");
    tree.FocusNode(node("Kasa"));
    // Nothing matches "yok", so the wrap leaves the focus on the first node. The "özet" search had
    // already wrapped, which shows that a new search may wrap once again.
    tree.SearchFromFocus("yok");
    tree.SearchNext();
    EXPECT_EQ(tree.FocusedNode(), node("Satış Özeti"));
    // Already wrapped: the next miss keeps the focus where it is.
    tree.FocusNode(node("Kasa"));
    tree.SearchNext();
    EXPECT_EQ(tree.FocusedNode(), node("Kasa"));
    tree.btnSearchClear->click();
    EXPECT_TRUE(tree.txtSearch->text().isEmpty());
}

TEST_F(ReportTree, SearchMarkIsBlueUnderTheFocusAndYellowElsewhere)
{
    row("Kasa Raporu", 1, "", 0);
    row("Banka", 1, "", 1);
    row("Kasa Devir", 1, "", 2);
    load();
    tree.resize(400, 300);
    tree.show();
    // Counts pixels of exactly this colour in a fresh rendering of the view, so blended edge
    // pixels do not count.
    auto countColour = [&](const QColor& colour) {
        const QImage img = tree.TTree->viewport()->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixelColor(x, y) == colour;
        return n;
    };
    EXPECT_EQ(countColour(Qt::yellow), 0);
    tree.FocusNode(node("Banka"));
    // A leading "%" finds the text anywhere: the focus goes on to "Kasa Devir".
    tree.SearchFromFocus("%asa");
    EXPECT_EQ(tree.FocusedNode(), node("Kasa Devir"));
    EXPECT_GT(countColour(Qt::yellow), 0);
    EXPECT_GT(countColour(Qt::blue), 0);
    // Moving the focus is enough to turn the blue mark yellow; the search is not run again.
    tree.FocusNode(node("Banka"));
    EXPECT_GT(countColour(Qt::yellow), 0);
    EXPECT_EQ(countColour(Qt::blue), 0);
}

TEST_F(ReportTree, PreparingAndRunningKeepTheDesignerOnTheFocusedReport)
{
    row("F", 0, "", 0);
    const QString r = row("R", 1, guids["F"], 1);
    fx.db().ExecSql("UPDATE ZOZIDEDORE..RT_REPORTS SET DEFAULTFORMAT = 3 WHERE GUID = ?", {r});
    row("S", 1, guids["F"], 2);
    load();
    QList<QPair<QString, TZnqReportTypes>> runs;
    QList<TZnqReportTypes> clicks;
    int criteria = 0;
    // The callbacks hold references to locals of this test while the tree lives on in the fixture,
    // so nothing may trigger them after the test body.
    tree.ShowReport = [&](TZnqReportDesigner* d, TZnqReportTypes t) { runs << qMakePair(d->ReportIdText(), t); };
    tree.OnReportTypeClick = [&](TZnqReportTypes t) { clicks << t; };
    tree.PrepareCriteria = [&](TZnqReportDesigner*) {
        ++criteria;
        // The tree has to catch this, keep the report usable and leave its loading state.
        throw std::runtime_error("grid");   // goes no further
    };

    tree.FocusNode(node("F"));
    // A folder has no report to run, so even a request to prepare yields an empty GUID.
    EXPECT_EQ(tree.GetSelectedReportUUID(true), "");
    EXPECT_FALSE(tree.APreview->isEnabled());
    tree.FocusNode(node("R"));
    // Focusing does not prepare the report yet: false only asks for the current one, while true
    // loads it into the designer and returns its GUID.
    EXPECT_EQ(tree.GetSelectedReportUUID(false), "");
    EXPECT_EQ(tree.GetSelectedReportUUID(true), r);
    EXPECT_TRUE(tree.Designer()->ForPreview());
    EXPECT_EQ(tree.Designer()->ReportSql(), "SELECT 'R' AS T");
    // DEFAULTFORMAT 3 selects the button with index 3.
    EXPECT_TRUE(tree.btnRType[3]->isChecked());
    EXPECT_TRUE(tree.btnRType[3]->font().bold());
    // Focusing R and asking for it twice prepares the criteria just once.
    EXPECT_EQ(criteria, 1);
    EXPECT_FALSE(tree.isLoading());

    tree.FocusNode(node("S"));
    // S has not been prepared by a call here, so the click itself must bring the designer from R
    // to S before the run.
    tree.btnRType[5]->click();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first().first, guids["S"]);
    EXPECT_EQ(runs.first().second, TZnqReportTypes::tznqRTExcel);
    EXPECT_EQ(clicks, QList<TZnqReportTypes>{TZnqReportTypes::tznqRTExcel});
}

// Every output of the tree through the program's own preview, each twice in a row: the
// preview works on a copy, so the tree's definition survives whatever the window frees.
TEST_F(ReportTree, EachOutputRunsTwiceThroughTheRealPreview)
{
    InstallReportingToolParts();
    row("R", 1, "", 0);
    load();
    tree.ShowReport = [](TZnqReportDesigner* d, TZnqReportTypes t) { ReportingToolHooks().ShowReport(d, t); };
    // Accepts the filter without opening a form, so a click does not wait for input.
    ReportPreviewHooks().ShowFilterForm = [](TZnqReportDesigner*, TfrmFilter&, bool) { return true; };
    TPromptAnsweringSink sink;   // the print preview and any design dialog answered with Cancel
    tree.FocusNode(node("R"));
    ASSERT_EQ(tree.GetSelectedReportUUID(true), guids["R"]);
    const auto closeWindows = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TFReportingToolPreview*>(w))
                w->close();
        // Deletions requested with deleteLater() wait for the event loop, which the test does not
        // return to. Forcing them here frees the closed windows before the next run uses the
        // designer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    for (int type = 0; type < 6; ++type) {
        for (int time = 0; time < 2; ++time) {
            SCOPED_TRACE(testing::Message() << "output " << type << ", run " << time + 1);
            tree.btnRType[type]->click();
            ASSERT_NE(tree.Designer(), nullptr);
            EXPECT_EQ(tree.Designer()->ReportIdText(), guids["R"]);
            EXPECT_EQ(tree.Designer()->ReportSql(), "SELECT 'R' AS T");
            closeWindows();
        }
    }
    // The hooks are global, so they are reset for the tests that follow.
    ReportPreviewHooks() = TReportPreviewHooks();
}

TEST_F(ReportTree, SavedDefinitionsShowInTheTree)
{
    row("F", 0, "", 0);
    row("R", 1, guids["F"], 1);
    load();
    auto d = fx.designer();
    ASSERT_TRUE(d->LoadReport(guids["R"], false));
    // Only the designer's caption changes, not the stored row, so the new text in the tree must
    // come from the designer passed in.
    d->SetReportCaption("R yeni");
    EXPECT_EQ(tree.ReportSaved(d.get()), node("R"));
    EXPECT_EQ(node("R")->text(), "R yeni");

    // No node has this GUID, so ReportSaved adds one under the focused folder and focuses it,
    // where a known GUID only updates its node.
    auto fresh = TZnqReportDesigner::CreateNewReport(7, "Yeni", QString());
    tree.FocusNode(node("F"));
    QStandardItem* added = tree.ReportSaved(fresh.get());
    EXPECT_EQ(added->parent(), node("F"));
    EXPECT_EQ(TfrmTree::NodeValue(added, rtcGUID).toString(), fresh->ReportIdText());
    EXPECT_EQ(tree.FocusedNode(), added);
    int started = 0;
    tree.OnNewReport = [&](TZnqReportDesigner* n) {
        // The count proves that the callback ran; without it the checks inside could be skipped
        // unnoticed.
        ++started;
        EXPECT_EQ(n->MasterGuid(), ParseReportGuid(guids["F"]));
        EXPECT_TRUE(n->isNew());
    };
    // With a report focused, the new definition gets that report's folder, F, as its parent.
    tree.FocusNode(node("R"));
    tree.ANewReport->trigger();
    EXPECT_EQ(started, 1);
}

} // namespace
