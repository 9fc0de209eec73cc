/*
 * Checks the reporting tool's main window in both its uses, as a modal design window and as a
 * single browsing window, together with the rights list, the download from a central store and the
 * criteria form's entry. The tests work on the store fixture's database and answer modal windows
 * through the sink, which notes what a design window shows before closing it. The design frame and
 * the running of a report come in through shared hooks, so a test sets these before the step that
 * needs them. The fixture resets hooks and program values around each test.
 */
#include "ReportStoreFixture.h"

#include "DDSet.h"
#include "Filitre.h"
#include "FrmFilter.h"
#include "ProgramValues.h"
#include "ReportUserRights.h"
#include "ReportingToolMain.h"
#include "ZnqReportTree.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// Answers the modal windows it is shown: a design window is looked at, then closed.
class TToolSink : public TPromptAnsweringSink {
public:
    // A design window can be looked at only while it is open, so its tabs, active tab and page are
    // copied here, and Rejected then ends the modal run. Other dialogs get the base sink's
    // answers.
    int AnswerDialog(QDialog& dialog) override
    {
        if (auto* w = qobject_cast<TFReportingToolMain*>(&dialog)) {
            designTabs.clear();
            for (QWidget* t : {w->rTabTree, w->rTabDesign, w->rTabGridTasarim, w->rTabServis, w->rTabTreeDesign,
                               w->rTabTreeMain})
                if (w->TabShown(t))
                    designTabs << t->objectName();
            activeTab = w->ActiveTab() ? w->ActiveTab()->objectName() : QString();
            page = w->PC->currentIndex();
            ++designWindows;
            return QDialog::Rejected;
        }
        return TPromptAnsweringSink::AnswerDialog(dialog);
    }
    QStringList designTabs;
    QString activeTab;
    int page = -1;
    int designWindows = 0;
};

class ReportingToolTest : public ::testing::Test {
protected:
    // Hooks, the report number of the rights list and the program values are global and would
    // carry over from an earlier test. Module 7 is the one the tests give their own reports.
    ReportingToolTest()
    {
        ReportingToolHooks() = TReportingToolHooks();
        TFReportUserRights::SetCurrentReportId(0);
        Program().UserLevel = 0;
        Program().ModuleCode = 7;
    }
    ~ReportingToolTest() override
    {
        // The window works on the fixture's database, so it must go while store still lives; in
        // the destructor's body no member has been destroyed yet. Deleting null does nothing when
        // a test left no window.
        delete TFReportingToolMain::BrowsingWindow();
        ReportingToolHooks() = TReportingToolHooks();
        FilitreHooks() = TFilitreHooks();
        Program().UserLevel = 0;
        Program().ModuleCode = 8;
    }

    // Ten bytes and more, so that saving keeps the layout.
    static QByteArray listLayout()
    {
        // The band prints its memo once for each row of MasterDataSet, so a report with this
        // layout shows the ADI values of its query.
        return FrxLayout(FrxBand("TfrxMasterData", "MasterData1", 0, 20, FrxMemo("A", "[MasterDataSet.\"ADI\"]"),
                                 "DataSetName=\"MasterDataSet\""));
    }

    // The users, and the form rows of a list on the setup connection.
    void listTables()
    {
        TTestDatabase& db = store.env.env->db();
        db.schemaTable("USER");
        for (const char* t : {"FORMLAR", "FORMDETAY", "SAYACLAR"}) {
            const TTableDef* def = FindTableDef(QString::fromLatin1(t));
            db.table(def->name, def->columns, {}, true);
        }
    }

    TReportStoreFixture store;
    TToolSink sink;
};

// --- Rights per user level ---------------------------------------------------------------

TEST_F(ReportingToolTest, TreeDesignTabFollowsTheUserLevel)
{
    // The tab shows when the level is above the setting: with the default 4, level 4 does not see
    // it and 5 does; with 2 the border lies between 2 and 3. A text that is no number counts as 0,
    // so abc lets level 1 in and keeps 0 out.
    const struct {
        const char* setting;   // null: no row, the default "4"
        int level;
        bool shown;
    } cases[] = {
        {nullptr, 0, false}, {nullptr, 4, false}, {nullptr, 5, true}, {"2", 3, true},
        {"2", 2, false},      {"abc", 1, true},   {"abc", 0, false},
    };
    for (const auto& c : cases) {
        // A written row stays for the cases after it, so the three cases without a row have to
        // stand first.
        if (c.setting)
            store.env.env->setting("Sistem", "Yetki Seviyesinin Altında Kurulusu Gosterme", c.setting);
        Program().UserLevel = c.level;
        TFReportingToolMain w;
        EXPECT_EQ(w.TabShown(w.rTabTreeMain), c.shown) << (c.setting ? c.setting : "-") << " " << c.level;
        // The other tabs wait for a mode; without a tab the ribbon goes.
        for (QWidget* t : {w.rTabTree, w.rTabDesign, w.rTabGridTasarim, w.rTabServis, w.rTabTreeDesign})
            EXPECT_FALSE(w.TabShown(t)) << t->objectName().toStdString();
        // The window is not shown here, so isVisible would be false in either case; isVisibleTo
        // tells whether the ribbon would show with it.
        EXPECT_EQ(w.Ribbon->isVisibleTo(&w), c.shown);
    }
}

TEST_F(ReportingToolTest, DesignWindowShowsOnlyTheDesignTabs)
{
    // Level 9 is above the default 4 and would bring up rTabTreeMain in a window without a mode;
    // the tab list below shows that design mode leaves it out.
    Program().UserLevel = 9;
    auto d = TZnqReportDesigner::CreateNewReport(7, "Yeni", QString());
    d->SetCnn(FSDM->DB);
    TZnqReportDesigner* loaded = nullptr;
    ReportingToolHooks().CreateDesignFrame = [&](QWidget* parent, const TReportingDesignFrameEvents&) {
        TReportingDesignFrame f;
        f.Widget = new QWidget(parent);
        // The frame gets the caller's designer itself, not a copy, as the pointer comparison below
        // proves; what the frame changes in it therefore reaches the caller's object.
        f.Load = [&](TZnqReportDesigner* def) { loaded = def; };
        return f;
    };
    TFReportingToolMain::DesignReport(d.get(), "ZOZIDEDORE");
    EXPECT_EQ(sink.designTabs, QStringList({"rTabDesign", "rTabGridTasarim"}));
    EXPECT_EQ(sink.activeTab, "rTabDesign");
    EXPECT_EQ(sink.page, 1);
    EXPECT_EQ(loaded, d.get());
    EXPECT_EQ(sink.count(), 0);
}

TEST_F(ReportingToolTest, DesignWindowWithoutItsFrameSaysSoAfterClosing)
{
    auto d = TZnqReportDesigner::CreateNewReport(7, "Yeni", QString());
    d->SetCnn(FSDM->DB);
    // The fixture's constructor has emptied the hook. The window opens all the same; the user gets
    // one message, and the window carries a label saying the same.
    TFReportingToolMain::DesignReport(d.get(), "ZOZIDEDORE");
    EXPECT_EQ(sink.designWindows, 1);
    ASSERT_EQ(sink.count(), 1);
    EXPECT_TRUE(sink.lastText().contains("tasarım çerçevesi bu programda yok")) << sink.lastText().toStdString();
    TFReportingToolMain w;
    ASSERT_NE(w.DesignMissing, nullptr);
    EXPECT_TRUE(w.DesignMissing->text().contains("bu programda yok"));
}

TEST_F(ReportingToolTest, RibbonEditsGoToTheDesignFrame)
{
    TReportingDesignFrameEvents events;
    QStringList captions;
    int type = 2;
    ReportingToolHooks().CreateDesignFrame = [&](QWidget* parent, const TReportingDesignFrameEvents& e) {
        events = e;
        TReportingDesignFrame f;
        f.Widget = new QWidget(parent);
        f.SetFocusedColumnCaption = [&](const QString& c) {
            captions << c;
            return true;
        };
        f.SetDefaultReportType = [&](int t) { type = t; };
        f.GetDefaultReportType = [&] { return type; };
        return f;
    };
    // Making the window is enough to have the frame made, with no report loaded, so the hook must
    // be set before this line.
    TFReportingToolMain w;
    EXPECT_EQ(w.DesignMissing, nullptr);
    events.OnFocusedColumnChanged(true, "Ürün Adı");
    EXPECT_EQ(w.edColumnCaption->text(), QString::fromUtf8("Ürün Adı"));
    events.OnFocusedColumnChanged(false, QString());
    EXPECT_EQ(w.edColumnCaption->text(), QString::fromUtf8("Ürün Adı")) << "no column: the text stays";
    // Qt sends textEdited for typing and not for setText, so the test raises it by hand. The one
    // entry in the list also shows that the captions coming from the frame above were not sent
    // back to it.
    emit w.edColumnCaption->textEdited("Ürün");
    EXPECT_EQ(captions, QStringList{QString::fromUtf8("Ürün")});
    // The index goes to the frame unchanged as the report type. Raising the signal does not move
    // the combo, so the text Excel shows that the window itself brings the combo into line.
    emit w.cbReportType->activated(5);
    EXPECT_EQ(type, 5);
    EXPECT_EQ(w.cbReportType->currentText(), "Excel");
}

// --- Download from the central store ---------------------------------------------------------

class ReportDownloadTest : public ReportingToolTest {
protected:
    ReportDownloadTest()
    {
        // A central store whose table lacks some local columns and has one of its own.
        QDir().mkpath(store.env.app("Srv"));
        server = std::make_unique<TZenkoraDB>(nullptr, "Srv");
        server->CreateIfMissing = true;
        server->SetConnectionString(SqliteConnectionString(store.env.app("Srv/STD_REPORTS.db")));
        // RPRNAME is missing here and SUNUCUNOTU is unknown to the local table, so the download
        // has to work with the columns both sides have.
        server->ExecSql("CREATE TABLE RT_REPORTS (REPORTID INTEGER, GUID TEXT, MASTERGUID TEXT, TITLE TEXT, "
                        "MODULEID INTEGER, SQL TEXT, FRDESIGN TEXT, GRIDDESIGN TEXT, SUNUCUNOTU TEXT)");
    }
    // The values follow the column order of the table above. An invalid QVariant is stored as NULL
    // and an empty, non-null QString as empty text, a difference that the download must keep.
    void serverRow(int id, const QString& guid, const QVariant& master, const QString& title, int module,
                   const QVariant& fr, const QVariant& grid)
    {
        server->ExecSql("INSERT INTO RT_REPORTS VALUES (?, ?, ?, ?, ?, 'SELECT 1', ?, ?, 'not')",
                        {id, guid, master, title, module, fr, grid});
    }
    QList<QVariantList> localRows()
    {
        // Places in a row as the tests use them: 0 number, 1 GUID, 2 parent, 3 title, 5 SQL, 7
        // grid design, 8 and 9 whether the two designs are NULL. The sort by GUID gives two reads
        // the same order, so whole lists can be compared.
        const TQueryResult r = store.db().OpenQuery(
            "SELECT REPORTID, GUID, MASTERGUID, TITLE, MODULEID, SQL, FRDESIGN, GRIDDESIGN, "
            "FRDESIGN IS NULL, GRIDDESIGN IS NULL FROM ZOZIDEDORE..RT_REPORTS ORDER BY GUID");
        QList<QVariantList> out;
        for (const auto& row : r.rows)
            out << QVariantList(row.begin(), row.end());
        return out;
    }
    QVariantList localRow(const QString& guid)
    {
        for (const QVariantList& r : localRows())
            if (r[1].toString() == guid)
                return r;
        // An unknown GUID gives an empty list, on which an index would be out of range, so a
        // caller checks for that first.
        return {};
    }
    std::unique_ptr<TZenkoraDB> server;
};

TEST_F(ReportDownloadTest, NewReportsAreCopiedAndKnownOnesOnlyMove)
{
    const QString folder = ReportGuidText(NewReportGuid());
    const QString known = store.saveNew("Yerel Başlık", "SELECT 2");
    const QString same = store.saveNew("Yerinde", "SELECT 3");
    const QString fresh = ReportGuidText(NewReportGuid());
    const QString other = ReportGuidText(NewReportGuid());
    const QString design = QString::fromLatin1(listLayout());
    serverRow(500, fresh, folder, "Yeni Rapor", 7, QVariant(), QString(""));
    serverRow(501, known, folder, "Sunucu Başlık", 7, design, design);
    serverRow(503, other, QVariant(), "Başka Modül", 8, design, design);
    // Read before the server row is written, because that row takes over this parent. Its title
    // and design differ but its parent does not, so there is nothing to move and the whole local
    // row must stay as it is.
    const QVariantList sameBefore = localRow(same);
    serverRow(502, same, sameBefore[2], "Sunucuda Değişti", 7, design, QVariant());

    ASSERT_TRUE(DownloadReportsFromServer(*server, store.db(), 7));
    EXPECT_EQ(sink.count(TMsgKind::Confirmation), 1);

    const QVariantList copied = localRow(fresh);
    ASSERT_FALSE(copied.isEmpty());
    EXPECT_NE(copied[0].toInt(), 500) << "the local store numbers its own rows";
    EXPECT_EQ(copied[2].toString(), folder);
    EXPECT_EQ(copied[3].toString(), "Yeni Rapor");
    EXPECT_EQ(copied[5].toString(), "SELECT 1");
    EXPECT_EQ(copied[8].toInt(), 1) << "NULL design stays NULL";
    EXPECT_EQ(copied[9].toInt(), 0) << "empty design stays empty, not NULL";
    EXPECT_EQ(copied[7].toString(), "");

    const QVariantList moved = localRow(known);
    EXPECT_EQ(moved[2].toString(), folder) << "a changed parent is taken over";
    EXPECT_EQ(moved[3].toString(), "Yerel Başlık") << "the local content stays";
    EXPECT_EQ(moved[5].toString(), "SELECT 2");
    EXPECT_EQ(localRow(same), sameBefore);
    EXPECT_TRUE(localRow(other).isEmpty()) << "another module's report stays on the server";

    // By now the fresh report is known locally and the moved one has the server's parent, so
    // nothing is left to copy or move.
    const QList<QVariantList> after = localRows();
    ASSERT_TRUE(DownloadReportsFromServer(*server, store.db(), 7));
    EXPECT_EQ(localRows(), after) << "a second download changes nothing";
}

TEST_F(ReportDownloadTest, DeclinedDownloadCopiesNothing)
{
    serverRow(1, ReportGuidText(NewReportGuid()), QVariant(), "Yeni", 7, QVariant(), QVariant());
    sink.answers << TMsgAnswer::No;
    EXPECT_FALSE(DownloadReportsFromServer(*server, store.db(), 7));
    EXPECT_TRUE(localRows().isEmpty());
}

// --- Report rights list ----------------------------------------------------------------------

TEST_F(ReportingToolTest, GroupRowsAreAddedOnceForTheFilteredReport)
{
    listTables();
    // YGRUBU 1 marks a group. ALI with 0 and VELI with NULL are two ways of being none, and both
    // must be passed over.
    store.db().ExecSql("INSERT INTO [USER] (KODU, ADI, YGRUBU) VALUES ('MUDUR', 'Müdürler', 1), "
                       "('KASA', 'Kasiyerler', 1), ('ALI', 'Ali', 0), ('VELI', 'Veli', NULL)");
    // Right 0 differs from the 1 that an added row gets, so an overwritten row would show.
    store.db().ExecSql("INSERT INTO ZOZIDEDORE..RT_USERRIGHTS (USERCODE, RIGHTS, REPORTID) VALUES ('KASA', 0, 12)");
    auto count = [&](const QString& user, int report) {
        return store.count("SELECT COUNT(*) FROM ZOZIDEDORE..RT_USERRIGHTS WHERE USERCODE = ? AND REPORTID = ?",
                           {user, report});
    };
    {
        TFReportUserRights form;
        form.EnsureCreated();
        // Set before show, after which the report number is expected to be known. The leading zero
        // must not make it octal: 012 is 12, not 10.
        form.tDBG->eFilter = "REPORTID=012";
        form.show();
        EXPECT_EQ(TFReportUserRights::CurrentReportId(), 12);
        form.KullaniciGruplariniEkleClick();
        form.KullaniciGruplariniEkleClick();

        // The group code is chosen among the groups only.
        const int col = form.cxStdGrid->Model()->ColumnOfField("USERCODE");
        const QModelIndex cell = form.cxStdGrid->Model()->index(0, col);
        QAbstractItemDelegate* delegate = form.cxStdGrid->View()->itemDelegateForColumn(col);
        ASSERT_NE(qobject_cast<TReportGroupDelegate*>(delegate), nullptr);
        // The editor has the form as its parent as well as this pointer as its owner. It is
        // declared after the form, so it goes first and takes itself off the parent; the other way
        // round it would be deleted twice.
        std::unique_ptr<QWidget> editor(delegate->createEditor(&form, QStyleOptionViewItem(), cell));
        auto* box = qobject_cast<QComboBox*>(editor.get());
        ASSERT_NE(box, nullptr);
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        EXPECT_EQ(items, QStringList({"Kasiyerler (KASA)", QString::fromUtf8("Müdürler (MUDUR)")}));
        delegate->setEditorData(box, cell);
        EXPECT_EQ(box->currentData().toString(), cell.data(Qt::EditRole).toString());
        form.close();
    }
    EXPECT_EQ(count("MUDUR", 12), 1);
    EXPECT_EQ(count("KASA", 12), 1);
    EXPECT_EQ(store.value("SELECT RIGHTS FROM ZOZIDEDORE..RT_USERRIGHTS WHERE USERCODE='KASA'").toInt(), 0)
        << "an existing row keeps its right";
    EXPECT_EQ(count("ALI", 12) + count("VELI", 12), 0) << "only groups";
    EXPECT_EQ(store.value("SELECT RIGHTS FROM ZOZIDEDORE..RT_USERRIGHTS WHERE USERCODE='MUDUR'").toInt(), 1);

    // Opened without a report filter: the report of the last showing.
    TFReportUserRights plain;
    plain.EnsureCreated();
    plain.show();
    EXPECT_EQ(TFReportUserRights::CurrentReportId(), 12);
    plain.close();
}

TEST_F(ReportingToolTest, RightsListOfAFreshRunAddsForReportZero)
{
    listTables();
    store.db().ExecSql("INSERT INTO [USER] (KODU, ADI, YGRUBU) VALUES ('MUDUR', 'Müdürler', 1)");
    // The fixture's constructor set the shared number to 0 and no filter replaces it, so the one
    // group is added for report 0.
    TFReportUserRights form;
    form.EnsureCreated();
    form.show();
    form.KullaniciGruplariniEkleClick();
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM ZOZIDEDORE..RT_USERRIGHTS WHERE REPORTID = 0"), 1);
    form.close();
}

// --- The browsing window ---------------------------------------------------------------------

TEST_F(ReportingToolTest, BrowsingWindowRunsTheSelectedReportToPdf)
{
    store.db().ExecSql("CREATE TABLE STOK (KODU TEXT, ADI TEXT)");
    store.db().ExecSql("INSERT INTO STOK VALUES ('1', 'Domates'), ('2', 'Biber')");
    auto d = TZnqReportDesigner::CreateNewReport(7, "Stok Listesi", QString());
    d->SetCnn(FSDM->DB);
    d->SetCnnList(FSDM->DB);
    d->SetReportSql("SELECT KODU, ADI FROM STOK ORDER BY KODU");
    d->FastReportDesign() = listLayout();
    // Saved before the window opens, since the tree is later searched for this report by its GUID.
    d->SaveReport();
    const QString guid = d->ReportIdText();

    // The preview's part: the report of that GUID run through the report engine into a PDF.
    const QString pdf = store.env.app("stok.pdf");
    QStringList runs;
    // An ASSERT in here leaves just the lambda, not the test. The steps build on each other: the
    // report is loaded, its query prepared, its layout put into the engine, and the pages are
    // prepared before the export writes them.
    ReportingToolHooks().RunReportById = [&](const QString& id, TZenkoraDB* db, TZenkoraDB* list) {
        runs << id;
        TZnqReportDesigner r;
        r.SetCnn(db);
        r.SetCnnList(list);
        ASSERT_TRUE(r.LoadReport(id, true));
        r.PrepareAdoQuery();
        TFrxReport frx;
        r.LoadFRDesign(frx);
        ASSERT_TRUE(frx.Prepare());
        frx.Export(TFrxExportKind::Pdf, pdf);
    };

    TFReportingToolMain::ShowReports(FSDM->DB, 7, "KASA", nullptr, "ZOZIDEDORE");
    TFReportingToolMain* w = TFReportingToolMain::BrowsingWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Raporlama Aracı"));
    EXPECT_EQ(w->DBList(), FSDM->DB);
    EXPECT_EQ(sink.count(), 0) << sink.lastText().toStdString();

    // A second call shows the same window.
    TFReportingToolMain::ShowReports(FSDM->DB, 7, "KASA", nullptr, "ZOZIDEDORE");
    EXPECT_EQ(TFReportingToolMain::BrowsingWindow(), w);

    // Nothing selected: nothing runs.
    w->frmTree1->FocusNode(nullptr);
    w->btnRaporla->click();
    EXPECT_TRUE(runs.isEmpty());
    QStandardItem* node = w->frmTree1->FindNodeByGuid(guid);
    ASSERT_NE(node, nullptr);
    w->frmTree1->FocusNode(node);
    w->btnRaporla->click();
    EXPECT_EQ(runs, QStringList{guid});
    const QString text = FrxPdfText(pdf);
    EXPECT_TRUE(text.contains("Domates") && text.contains("Biber")) << text.toStdString();
    // The criteria of the prepared report stand in the tree's place for them.
    ASSERT_NE(w->frmFilter1, nullptr);
    EXPECT_EQ(w->frmFilter1->FieldCaptions().size(), 2);

    w->close();
    // Closing the window deletes it later, through the event queue. No event loop runs in the
    // test, so the deferred deletion is sent by hand; after that BrowsingWindow is null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TFReportingToolMain::BrowsingWindow(), nullptr);
}

TEST_F(ReportingToolTest, FailingTreeIsToldAndTheTablesMaintained)
{
    // Without this table the tree cannot load. That costs one message, the window stays, and the
    // table is made again, empty: the count below would fail on a missing table.
    store.db().ExecSql("DROP TABLE ZOZIDEDORE.RT_USERRIGHTS");
    TFReportingToolMain::ShowReports(FSDM->DB, 7, "KASA", nullptr, "ZOZIDEDORE");
    ASSERT_NE(TFReportingToolMain::BrowsingWindow(), nullptr);
    EXPECT_TRUE(TFReportingToolMain::BrowsingWindow()->isVisible());
    EXPECT_EQ(sink.count(), 1);
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM ZOZIDEDORE..RT_USERRIGHTS"), 0) << "made again";
}

TEST_F(ReportingToolTest, CentralStoreWindowNeedsTheUploadCode)
{
    Program().UserLevel = 9;
    TFReportingToolMain::ShowReports(FSDM->DB, 7, "KASA", nullptr, "ZOZIDEDORE");
    TFReportingToolMain* local = TFReportingToolMain::BrowsingWindow();
    sink.texts << "1234";
    // The local window closes even though the code is wrong, so no window is left at all. The
    // pointer local must not be used after the deletion below.
    local->Action1->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TFReportingToolMain::BrowsingWindow(), nullptr) << "closed, and no central window";
    EXPECT_TRUE(sink.lastText().contains("Hatalı şifre"));

    sink.texts << "8563";
    TFReportingToolMain::OpenToolOverStdReports();
    TFReportingToolMain* central = TFReportingToolMain::BrowsingWindow();
    ASSERT_NE(central, nullptr);
    EXPECT_TRUE(central->windowTitle().endsWith(" (Server Mod)"));
    EXPECT_EQ(central->DatabaseName(), "STD_REPORTS");
    EXPECT_EQ(central->DBList(), FSDM->dbZENKORA);
    EXPECT_EQ(sink.echo.last(), QLineEdit::Password);
    // Editing there is for the same users as anywhere.
    EXPECT_TRUE(central->TabShown(central->rTabTreeMain));
}

// --- The criteria form's entry ----------------------------------------------------------------

TEST_F(ReportingToolTest, NewReportStyleDesignsANewReportOrRunsTheMadeOne)
{
    InstallReportingTool();
    // Installing the tool fills the criteria form's hook; calling it while empty would throw.
    ASSERT_TRUE(FilitreHooks().NewReportStyle);
    store.env.writeFile("RPR/STOK.RPR", "SELECT KODU, ADI FROM STOK ORDER BY KODU\r\n0\r\nSTOK LISTESI\r\n");
    QList<QString> loaded;
    ReportingToolHooks().CreateDesignFrame = [&](QWidget* parent, const TReportingDesignFrameEvents&) {
        TReportingDesignFrame f;
        f.Widget = new QWidget(parent);
        f.Load = [&](TZnqReportDesigner* def) {
            // The ORDER BY of the file's SELECT is not part of ReportSql: from the line written
            // above, SELECT KODU, ADI FROM STOK remains.
            loaded << def->RprName() + "|" + def->ReportSql().trimmed();
            EXPECT_EQ(def->Cnn(), FSDM->DB);
            // The saved row carries the file's name in RPRNAME, which is how the second call can
            // find a made report and run it.
            def->SaveReport();   // as the designer's save would
        };
        return f;
    };
    QStringList runs;
    ReportingToolHooks().RunReportById = [&](const QString& id, TZenkoraDB* db, TZenkoraDB*) {
        runs << id;
        // A run from the criteria form names no connection, so a hook set for it has to cope with
        // null.
        EXPECT_EQ(db, nullptr);
    };
    FilitreHooks().NewReportStyle(store.env.app("RPR/STOK.RPR"));
    EXPECT_EQ(loaded, QStringList{"STOK.RPR|SELECT KODU, ADI FROM STOK"});
    EXPECT_EQ(sink.designWindows, 1);
    EXPECT_TRUE(runs.isEmpty());

    FilitreHooks().NewReportStyle(store.env.app("RPR/STOK.RPR"));
    EXPECT_EQ(sink.designWindows, 1) << "the made report runs instead";
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first(), store.value("SELECT GUID FROM ZOZIDEDORE..RT_REPORTS WHERE RPRNAME = 'STOK.RPR'").toString());
}

} // namespace
