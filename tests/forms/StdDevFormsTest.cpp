// The standard list form's view switches, its record and detail grids (navigators, the
// record grid's filter, rows from a rowset file), the constants look-ups, printing
// through the report choosers and the forms it opens (the form list, the settings, the
// handbook), over a real embedded database.
#include "../fr3/FrxTestSupport.h"
#include "DDSet.h"
#include "FSDM.h"
#include "FormList.h"
#include "FormOpener.h"
#include "ListPrintChoosers.h"
#include "Manual.h"
#include "PasswordDialogs.h"
#include "PrivateCups.h"
#include "ProgramValues.h"
#include "RaporSec.h"
#include "RaporSecDB.h"
#include "RaporTas.h"
#include "Rehber.h"
#include "RecordingMessageSink.h"
#include "SchemaTables.h"
#include "Settings.h"
#include "SettingsListForms.h"
#include "SolarPickers.h"
#include "StdDevFixture.h"
#include "StdDevLookups.h"
#include "TestFSDM.h"
#include "XmlRowset.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTabBar>
#include <QTableView>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Answers the system password with the stored one and hands every other dialog to the
// test.
class TDialogSink : public TRecordingMessageSink {
public:
    // The password dialog is filled in and answered here and does not enter the dialogs list, so a
    // test can tell a refused password by the list not growing. Other dialogs are noted by class
    // name before the handler runs; without a handler they get 0.
    int AnswerDialog(QDialog& dialog) override
    {
        if (auto* password = dynamic_cast<TFSifreGir*>(&dialog)) {
            password->ESifre->setText(Password);
            password->BtnPostClick();
            return password->ModalResult();
        }
        dialogs << QString::fromLatin1(dialog.metaObject()->className());
        return OnDialog ? OnDialog(dialog) : 0;
    }
    QString Password;
    QStringList dialogs;
    // Its return value becomes the dialog's result. The handler shows the dialog itself where it
    // needs the list inside to be open.
    std::function<int(QDialog&)> OnDialog;
};

// An order list whose record page holds the order's lines in the record grid and a
// unit chosen among the constants.
class TSiparisForm : public TFStdDev {
public:
    // Sets up both datasets and the unit box before the form is created and shown, so that opening
    // finds the tables, the order and the link between order and lines in place.
    TSiparisForm()
    {
        setObjectName("FSIPARISLER");
        setWindowTitle("Siparişler");
        tDBG->eTableName = "SIPARIS";
        tDBG->eOrder = "SIPARISID";
        lines = new TDDSet(this);
        lines->setObjectName("tSatir");
        lines->eTableName = "SIPSATIR";
        lines->eOrder = "SATIRID";
        lines->SetMasterSource(tDBG);
        // The parameter takes its value from the order the list stands on, so the lines change
        // with it.
        lines->eMasterDetayFilter = "SIPARISID = :SIPARISID";
        cxStdRGrid->SetDataSet(lines);
        // The detail grid reads the same line table through a dataset of its own, apart from the
        // record page's.
        TDBD->eTableName = "SIPSATIR";
        cxStdDGrid->SetDataSet(TDBD);
        LC->show();
        auto* box = new QVBoxLayout(LC);
        unit = new TLookupCombo(LC);
        unit->setObjectName("DBBirim");
        unit->SetDataSource(tDBG, "BIRIM");
        // The box stores the constant's ID in BIRIM and shows its NAME: picking "Koli" puts "1"
        // into the field.
        unit->SetListSource(ConstantsDataSet(), "ID", "NAME");
        box->addWidget(unit);
    }
    TDDSet* lines = nullptr;
    TLookupCombo* unit = nullptr;
};

class StdDevFormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearSettingCache();
        CreateFormTables(t.db());
        // The constants list reads its own form row on the setup database.
        for (const char* name : {"OPTIONS", "FORMLAR", "FORMDETAY"}) {
            const TTableDef* def = FindTableDef(name);
            // The last argument places these tables in the setup database, where the constants are
            // kept; the company database has got its own FORMLAR and FORMDETAY above.
            t.db().table(def->name, def->columns, {def->key().name}, true);
        }
        t.db().exec("CREATE TABLE SIPARIS (SIPARISID INT PRIMARY KEY, KODU NVARCHAR(10), BIRIM NVARCHAR(10))");
        // The line number is given by the database itself, so a number brought along from
        // elsewhere can be left out on insert.
        t.db().exec("CREATE TABLE SIPSATIR (SATIRID INTEGER PRIMARY KEY AUTOINCREMENT, SIPARISID INT, "
                    "URUN NVARCHAR(30), MIKTAR FLOAT, TARIH DATETIME, TESLIM BIT)");
        t.db().exec("INSERT INTO SIPARIS (SIPARISID, KODU) VALUES (1, 'S1'), (2, 'S2')");
        // Order 1 has three lines, two of them beginning with B for the filter test; order 2 has
        // one line, which must not turn up among them.
        t.db().exec("INSERT INTO SIPSATIR (SIPARISID, URUN, MIKTAR) VALUES (1, 'Biber', 2), (1, 'Bal', 1), "
                    "(1, 'Çay', 5), (2, 'Un', 1)");
        // Two of the four constants fit the unit box: "Kasa" belongs to another section and "Eski"
        // is marked deleted.
        t.db().setup().ExecSql(
            "INSERT INTO OPTIONS (ID, NAME, VALUE, SECTION, ACTIVE, DELETED) VALUES "
            "(1, 'Koli', 'Koli', 'TDBG.BIRIM', 1, 0), (2, 'Adet', 'Adet', 'TDBG.BIRIM', 1, 0), "
            "(3, 'Kasa', 'Kasa', 'TSTOK.BIRIM', 1, 0), (4, 'Eski', 'Eski', 'TDBG.BIRIM', 1, 1)");
        t.db().exec("INSERT INTO FORMLAR (FORMADI, KAYITSAYFASIAKTIF) VALUES ('FSIPARISLER', 1)");
        Program().RightsOn = false;
        Program().StdRowCount = "1000";
    }
    std::unique_ptr<TSiparisForm> showOrders() { return ShowCreatedForm<TSiparisForm>(); }
    // The record page of the first order with its lines.
    std::unique_ptr<TSiparisForm> orderRecord()
    {
        auto f = showOrders();
        f->tGrid->First();
        f->AYenile->trigger();
        QApplication::processEvents();
        return f;
    }
    QVariant cell(const QString& sql) { return t.db().company().OpenQuery(sql).value(0, 0); }
    // Reads by row number of the view and not through the current record. The field's position is
    // looked up once for all rows.
    static QStringList column(TDDSet* ds, const QString& field)
    {
        QStringList out;
        const int i = ds->FieldByName(field)->Index();
        for (int r = 0; r < ds->ViewRowCount(); ++r)
            out << ds->ViewValue(r, i).toString();
        return out;
    }

    TTestFSDM t;
    TDialogSink sink;
};

TEST_F(StdDevFormsTest, ViewSwitchesTurnGridModeFootersAndGroupFooters)
{
    t.db().exec("CREATE TABLE KARTLAR (KARTID INT PRIMARY KEY, KODU NVARCHAR(10))");
    // Counts up to 600 inside SQLite. The number has to be larger than one batch of grid mode, or
    // the two modes could not be told apart by their row count.
    t.db().exec("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 600) "
                "INSERT INTO KARTLAR (KARTID, KODU) SELECT x, 'K' || x FROM n");
    auto f = ShowKartForm();
    TDataGrid* g = f->cxStdGrid;
    // The list opens in grid mode: the first batch reaches the view.
    ASSERT_EQ(f->tGrid->RecordCount(), 600);
    EXPECT_TRUE(g->GridMode());
    EXPECT_EQ(g->Model()->rowCount(), TDatasetTableModel::GridModeBatch);
    // The footer needs every row while it shows.
    f->AAltBilgi->trigger();
    EXPECT_TRUE(g->FooterVisible());
    EXPECT_FALSE(g->GridMode());
    EXPECT_EQ(g->Model()->rowCount(), 600);
    // Hiding the footer brings grid mode back by itself, as the footer was what had ended it.
    f->AAltBilgi->trigger();
    EXPECT_FALSE(g->FooterVisible());
    EXPECT_TRUE(g->GridMode());
    // "Hızlı Mod Aktif" toggles grid mode and shows pressed while it is off, also
    // while the footer has it off.
    EXPECT_FALSE(f->AHizliMod->isChecked());
    f->AHizliMod->trigger();
    EXPECT_FALSE(g->GridMode());
    EXPECT_TRUE(f->AHizliMod->isChecked());
    f->AHizliMod->trigger();
    EXPECT_TRUE(g->GridMode());
    EXPECT_FALSE(f->AHizliMod->isChecked());
    // The footer ends grid mode here without the action being triggered, and the action still has
    // to show as checked.
    f->AAltBilgi->trigger();
    EXPECT_TRUE(f->AHizliMod->isChecked());
    f->AAltBilgi->trigger();
    EXPECT_TRUE(g->GridMode());
    EXPECT_FALSE(f->AHizliMod->isChecked());
    f->AGrupAltBilgi->trigger();
    EXPECT_TRUE(g->GroupFootersVisible());
    f->AGrupAltBilgi->trigger();
    EXPECT_FALSE(g->GroupFootersVisible());
    // Select-all takes the rows grid mode has not shown yet.
    f->ATumunuSec->trigger();
    // In grid mode the view holds one batch, yet the selection covers all 600 rows of the dataset.
    EXPECT_EQ(g->SelectedRows().size(), 600);
}

TEST_F(StdDevFormsTest, TheListSwitchesShowOnTheListPageOnly)
{
    auto f = orderRecord();
    ASSERT_EQ(f->PC->currentWidget(), f->TSR.data());
    for (QAction* a : {f->AGruplama, f->AAltBilgi, f->AGrupAltBilgi, f->AGFilitre})
        EXPECT_FALSE(a->isVisible()) << a->objectName().toStdString();
    EXPECT_TRUE(f->ASonraki->isVisible());
    // Cancelling leads back to the list page, where the switches hidden a moment ago must
    // reappear.
    f->BtnVazgecClick();
    for (QAction* a : {f->AGruplama, f->AAltBilgi, f->AGrupAltBilgi, f->AGFilitre})
        EXPECT_TRUE(a->isVisible()) << a->objectName().toStdString();
}

TEST_F(StdDevFormsTest, RecordGridNavigatorTogglesWidthAndAFilterThatReachesTheSql)
{
    auto f = orderRecord();
    TDataGrid* r = f->cxStdRGrid;
    ASSERT_TRUE(f->FtRec && f->FtRec->Active());
    EXPECT_EQ(f->FtRec->RecordCount(), 3);
    TGridNavigator* nav = r->Navigator();
    // The starting width mode is remembered because the test asks for a change, not for a certain
    // value. The navigator's bookmark button serves as the switch.
    const bool width = r->AutoWidth();
    nav->Click(TGridNavigator::nbSaveBookmark);
    EXPECT_NE(r->AutoWidth(), width);

    // The filter button shows the filter row, ends grid mode and filters the lines in
    // their SELECT; pressed again, every line comes back.
    EXPECT_FALSE(r->FilterRowVisible());
    nav->Click(TGridNavigator::nbFilter);
    EXPECT_TRUE(r->FilterRowVisible());
    EXPECT_FALSE(r->GridMode());
    // The percent sign is typed by the user here; "Biber" and "Bal" fit and "Çay" does not.
    r->FilterBar()->Box("URUN")->setText("B%");
    emit r->FilterBar()->filterEdited();
    EXPECT_EQ(column(f->FtRec, "URUN"), QStringList({"Biber", "Bal"}));
    EXPECT_TRUE(f->FtRec->eFilterUser.contains("URUN"));
    // A value that does not fit its column changes nothing.
    r->FilterBar()->Box("URUN")->clear();
    // The product box is empty by now, but MIKTAR is a number column and refuses the text. The
    // whole new condition is dropped and the former one stays, so the same two lines remain.
    r->FilterBar()->Box("MIKTAR")->setText("1) OR (1=1");
    emit r->FilterBar()->filterEdited();
    EXPECT_EQ(column(f->FtRec, "URUN"), QStringList({"Biber", "Bal"}));
    // The second press undoes all of it: row hidden, grid mode back, condition emptied and the
    // three lines of the order shown again.
    nav->Click(TGridNavigator::nbFilter);
    EXPECT_FALSE(r->FilterRowVisible());
    EXPECT_TRUE(r->GridMode());
    EXPECT_EQ(f->FtRec->RecordCount(), 3);
    EXPECT_TRUE(f->FtRec->eFilterUser.isEmpty());
    // Other buttons do their own work.
    f->FtRec->First();
    nav->Click(TGridNavigator::nbNext);
    EXPECT_EQ(f->FtRec->FieldByName("URUN")->AsString(), "Bal");
}

// In the detail grid the filter button has no effect, unlike in the record grid, while the
// bookmark button switches the width in both.
TEST_F(StdDevFormsTest, DetailNavigatorFilterButtonDoesNothing)
{
    auto f = showOrders();
    TDataGrid* d = f->cxStdDGrid;
    ASSERT_TRUE(d);
    const bool row = d->FilterRowVisible();
    d->Navigator()->Click(TGridNavigator::nbFilter);
    EXPECT_EQ(d->FilterRowVisible(), row);
    const bool width = d->AutoWidth();
    d->Navigator()->Click(TGridNavigator::nbSaveBookmark);
    EXPECT_NE(d->AutoWidth(), width);
}

TEST_F(StdDevFormsTest, RowsFromARowsetFileJoinTheRecordAndAreSavedWithIt)
{
    QTemporaryDir dir;
    TXmlRowset rowset;
    // Two columns are there to be left out: SATIRID, which the table numbers itself, and RENK,
    // which it does not have.
    rowset.columns = {{"SATIRID", "int"}, {"URUN", "string", 30}, {"MIKTAR", "float"}, {"TARIH", "dateTime"},
                      {"TESLIM", "boolean"}, {"RENK", "string"}};
    rowset.rows = {{{"SATIRID", "99"}, {"URUN", "Şeker O'Neil"}, {"MIKTAR", "2.5"}, {"TARIH", "2024-03-01T10:30:00"},
                    {"TESLIM", "True"}, {"RENK", "mavi"}},
                   {{"URUN", "Tuz"}}};
    QFile file(dir.filePath("satirlar.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(WriteXmlRowset(rowset));
    file.close();

    auto f = orderRecord();
    // A file that is no rowset (here one declaring entities) adds nothing.
    QFile bad(dir.filePath("kotu.xml"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e \"e\">]><xml>&e;</xml>");
    bad.close();
    // Answers the choice of a file in place of the file dialog. The lambda refers to the local
    // file object, which must outlive the call.
    f->ChooseOpenFile = [&] { return bad.fileName(); };
    // Going through the action turns the failure into a message in the sink, and the order keeps
    // its three lines.
    f->BBDosyadanOku->trigger();
    EXPECT_TRUE(sink.lastText().startsWith("Dosya okunamadı"));
    EXPECT_EQ(f->FtRec->RecordCount(), 3);

    f->ChooseOpenFile = [&] { return file.fileName(); };
    // Called directly because the method returns the number of rows added.
    EXPECT_EQ(f->BBDosyadanOkuClick(), 2);
    EXPECT_EQ(f->FtRec->RecordCount(), 5);
    // Saving the order stores the added lines with it. The query asks for SIPARISID 1, which the
    // file does not contain, so the lines must have received the key of the open order.
    f->AKaydet->trigger();
    const auto rows = t.db().company().OpenQuery(
        "SELECT SATIRID, URUN, MIKTAR, TARIH, TESLIM FROM SIPSATIR WHERE SIPARISID = 1 AND URUN IN ('Şeker O''Neil', 'Tuz') "
        "ORDER BY SATIRID");
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.value(0, 1).toString(), "Şeker O'Neil");
    // The counter is the table's own; columns the table lacks are left out.
    EXPECT_NE(rows.value(0, 0).toInt(), 99);
    EXPECT_DOUBLE_EQ(rows.value(0, 2).toDouble(), 2.5);
    EXPECT_EQ(rows.value(0, 3).toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(10, 30)));
    // The text "True" of the file arrives as 1 in the BIT column.
    EXPECT_EQ(rows.value(0, 4).toInt(), 1);
    EXPECT_EQ(rows.value(1, 1).toString(), "Tuz");
}

TEST_F(StdDevFormsTest, ConstantsLookupOffersItsSectionAndF3PicksFromTheConstantsList)
{
    auto f = orderRecord();
    TLookupCombo* unit = f->unit;
    EXPECT_EQ(unit->toolTip(), "Kayıt seçimi için F3 e basınız");
    TDDSet* constants = ConstantsDataSet();
    EXPECT_TRUE(constants->Active());
    // Entering the box narrows the constants dataset to its own section, named after the list's
    // dataset and the field: TDBG.BIRIM.
    unit->OnEnter();
    EXPECT_EQ(constants->eFilter, "SECTION = 'TDBG.BIRIM' AND ACTIVE = 1 AND DELETED = 0");
    unit->RefillList();
    // "Koli" and "Adet" are left, and "Adet" comes first although its ID is the higher one.
    EXPECT_EQ(unit->count(), 2);
    EXPECT_EQ(unit->itemText(0), "Adet");

    QString section;
    // Starts at -1, so a list that was not reached cannot be mistaken for one with no rows.
    int listed = -1;
    sink.OnDialog = [&](QDialog& dialog) {
        auto* list = dynamic_cast<TFSabitler*>(&dialog);
        if (!list)
            return 0;
        // The list is shown and its events are run before it is read, so its section and rows are
        // in place.
        list->show();
        QApplication::processEvents();
        section = list->Section;
        listed = list->tGrid->RecordCount();
        // Puts the list on "Koli" before the selection command, which takes the current row.
        EXPECT_TRUE(list->tGrid->Locate("NAME", {"Koli"}));
        list->ASec->trigger();
        return list->ModalResult();
    };
    QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    EXPECT_TRUE(unit->OnKeyDown(&f3));
    EXPECT_EQ(sink.dialogs, QStringList({"TFSabitler"}));
    EXPECT_EQ(section, "TDBG.BIRIM");
    EXPECT_EQ(listed, 2);
    // The field receives the ID as text, while the box beside it goes on to show the name.
    EXPECT_EQ(f->tGrid->FieldByName("BIRIM")->AsString(), "1");
    EXPECT_EQ(unit->currentText(), "Koli");

    // Nothing picked: the field keeps its value.
    sink.OnDialog = [](QDialog&) { return int(mrCancel); };
    // F3 counts as handled even when the list is cancelled.
    EXPECT_TRUE(unit->OnKeyDown(&f3));
    EXPECT_EQ(f->tGrid->FieldByName("BIRIM")->AsString(), "1");
}

// --- Printing through the report choosers --------------------------------------------

class StdDevPrintTest : public StdDevFormsTest {
protected:
    // The choosers are set for the whole program and the tests' lambdas refer to local variables.
    // Emptying them here keeps a later test from calling into variables that no longer exist.
    void TearDown() override { SetStdPrintChoosers({}); }
};

TEST_F(StdDevPrintTest, TheDatabaseChooserTakesTheListWhenTheClassAsksForIt)
{
    // The form has no class of its own: the key is its base class's.
    t.setting(" Sistem", "TFStdDev RaporSecDb Kullan", "1");
    QList<TStdPrintRequest> db, files;
    // The three entries are the database chooser, the file chooser and the release of the file
    // chooser. Both choosers record their requests, so the test can also see which one was left
    // alone.
    SetStdPrintChoosers({[&](const TStdPrintRequest& r) { db << r; }, [&](const TStdPrintRequest& r) { files << r; },
                         {}});
    auto f = showOrders();
    f->AYazdir->trigger();
    ASSERT_EQ(db.size(), 1);
    EXPECT_TRUE(files.isEmpty());
    EXPECT_EQ(db[0].ClassName, "TFStdDev");
    EXPECT_EQ(db[0].List, f->tDBG);
    EXPECT_EQ(db[0].Detail, f->TDBD);
    // The focused row was selected for the report.
    EXPECT_EQ(f->cxStdGrid->SelectedRows(), QList<int>({0}));
}

TEST_F(StdDevPrintTest, TheFileChooserGetsTheFormsFolderAndTheListFollowsItsRowsAgainAfterwards)
{
    QList<TStdPrintRequest> files;
    QString counterDuringReport;
    // Switches the chooser between returning normally and throwing, so that both ways out of a
    // report go through the same checks.
    bool fail = false;
    SetStdPrintChoosers({{},
                         [&](const TStdPrintRequest& r) {
                             files << r;
                             // The report walks the rows: the record page is left alone.
                             const QString before = r.Form->mnuRecInfo->text();
                             // Moves the list from the first to the second order. The counter text
                             // would change if the record page were still following the list.
                             r.List->Last();
                             counterDuringReport = r.Form->mnuRecInfo->text() == before ? "same" : "moved";
                             // Thrown after the move, so the form has to restore the link between
                             // list and page on the way out of an error as well.
                             if (fail)
                                 throw std::runtime_error("yazıcı yok");
                         },
                         {}});
    auto f = showOrders();
    f->FOzelYazdirDizin = "Ozel";
    f->AYazdir->trigger();
    ASSERT_EQ(files.size(), 1);
    // canonicalPath() settles differences in separators and links but is empty for a folder that
    // does not exist. Two missing folders would compare equal, which is why the next check asks
    // for the folder itself.
    EXPECT_EQ(QDir(files[0].Folder).canonicalPath(), QDir(t.appDir() + "RPRTSR/FSIPARISLER/Ozel").canonicalPath());
    EXPECT_TRUE(QDir(files[0].Folder).exists());
    EXPECT_EQ(files[0].Record, f->FtRec);
    EXPECT_EQ(files[0].RecordGrid, f->cxStdRGrid.data());
    EXPECT_EQ(counterDuringReport, "same");
    // Afterwards, also after a failing report, moving the list updates the counter again.
    for (bool failing : {false, true}) {
        fail = failing;
        if (failing)
            f->AYazdir->trigger();
        f->tGrid->First();
        f->tGrid->Next();
        EXPECT_EQ(f->mnuRecInfo->text(), "2 / 2") << failing;
    }
    EXPECT_TRUE(sink.lastText().contains("yazıcı yok"));
}

TEST_F(StdDevPrintTest, TheSharedFileChooserIsReleasedWhenTheComputerSaysSo)
{
    int released = 0;
    SetStdPrintChoosers({{}, [](const TStdPrintRequest&) {}, [&] { ++released; }});
    auto f = showOrders();
    f->AYazdir->trigger();
    EXPECT_EQ(released, 0);
    // The setting lies in the computer's section, and its key begins with the name of the form's
    // first child object, not with the class name as for the database chooser. The value "0" has
    // the file chooser released after printing.
    t.setting(PcSection(" Sistem"), f->children().first()->objectName() + " RaporSecDb Kullan", "0");
    f->AYazdir->trigger();
    EXPECT_EQ(released, 1);
    // Without a chooser the user is told.
    SetStdPrintChoosers({});
    f->AYazdir->trigger();
    EXPECT_EQ(sink.lastText(), "Rapor seçici bu programda yok.");
}

// The choosers the program installs: the list's selected orders print one job each on a
// private CUPS queue, through the layout files or through a stored design.
class StdDevChooserPrintTest : public StdDevPrintTest {
protected:
    // The check for a usable CUPS comes first, so a machine without it skips the test before any
    // table is made. The choosers are installed last, when queue and data are there.
    void SetUp() override
    {
        if (const QString why = TPrivateCups::UnavailableReason(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        StdDevPrintTest::SetUp();
        cups = std::make_unique<TPrivateCups>();
        ASSERT_TRUE(cups->isRunning()) << cups->error().toStdString();
        ASSERT_TRUE(cups->addQueue("ETIKET"));
        // A third order makes it possible to select the first and the last with a gap between
        // them.
        t.db().exec("INSERT INTO SIPARIS (SIPARISID, KODU) VALUES (3, 'S3')");
        InstallListPrintChoosers();
    }
    // The base class empties the choosers first. Chooser windows stay alive between prints as
    // top-level widgets, so they are deleted here and do not reach the next test with datasets of
    // this one.
    void TearDown() override
    {
        StdDevPrintTest::TearDown();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TFRaporSec*>(w) || qobject_cast<TFRaporSecDB*>(w))
                delete w;
    }
    // Writes each job of the queue to a PDF file and returns its text with the white space evened
    // out, in job order. The jobs add up during a test, so a second call returns the earlier ones
    // again.
    QStringList jobTexts()
    {
        QStringList out;
        const QList<QByteArray> jobs = cups->jobs("ETIKET");
        for (int i = 0; i < jobs.size(); ++i) {
            const QString path = t.appDir() + QString("job%1.pdf").arg(i);
            QFile file(path);
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            file.write(jobs[i]);
            file.close();
            out << FrxPdfText(path).simplified();
        }
        return out;
    }
    // Looks for the chooser among the top-level windows, because it stays open by itself and does
    // not pass through the sink. Returns null when none is visible.
    static TFRaporSecDB* openDbChooser()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<TFRaporSecDB*>(w); c && c->isVisible())
                return c;
        return nullptr;
    }
    // Created in SetUp and not with the fixture, so a skipped test does not start a print server.
    std::unique_ptr<TPrivateCups> cups;
};

TEST_F(StdDevChooserPrintTest, TheFileChooserPrintsEachSelectedOrderFromTheFormsFolder)
{
    const QString folder = t.appDir() + "RPRTSR/FSIPARISLER";
    // The layout has to lie in the folder before printing, as the chooser lists the files it finds
    // there.
    QDir().mkpath(folder);
    QFile layout(folder + "/siparis.fr3");
    ASSERT_TRUE(layout.open(QIODevice::WriteOnly));
    // The title takes KODU from the current order, so each printed page tells which row it was
    // made for.
    layout.write(FrxLayout(FrxBand("TfrxReportTitle", "ReportTitle1", 0, 20, FrxMemo("K", "Sipariş [frDB.\"KODU\"]"))));
    layout.close();

    QStringList shownFiles;
    sink.OnDialog = [&](QDialog& dialog) {
        auto* chooser = qobject_cast<TFRaporSec*>(&dialog);
        if (!chooser)
            return 0;
        for (int i = 0; i < chooser->RFLB->count(); ++i)
            shownFiles << chooser->RFLB->item(i)->text();
        // Prints to the private queue and reports success, as the user would by choosing a printer
        // and pressing the button.
        chooser->CBPrinter->setCurrentText("ETIKET");
        chooser->YaziciClick();
        return int(mrOk);
    };
    auto f = showOrders();
    ASSERT_EQ(f->tGrid->RecordCount(), 3);
    f->cxStdGrid->SelectRows({0, 1, 2});
    f->AYazdir->trigger();
    EXPECT_EQ(sink.dialogs, QStringList{"TFRaporSec"});
    EXPECT_EQ(shownFiles, QStringList{"siparis.fr3"});
    ASSERT_TRUE(cups->waitForJobs("ETIKET", 3));
    // The queue must be idle before the jobs are read; waiting for their number alone does not say
    // that they are finished.
    ASSERT_TRUE(cups->waitUntilIdle());
    const QStringList texts = jobTexts();
    ASSERT_EQ(texts.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(texts[i].contains(QString("Sipariş S%1").arg(i + 1))) << texts[i].toStdString();

    // The chooser is kept between prints unless this computer says otherwise.
    QPointer<TFRaporSec> kept = &RaporSecInstance();
    // A click on the second order: focused and the only one selected.
    f->cxStdGrid->View()->setCurrentIndex(f->cxStdGrid->Model()->index(1, 0));
    ASSERT_EQ(f->cxStdGrid->SelectedRows(), QList<int>{1});
    f->AYazdir->trigger();
    // The queue keeps counting: three jobs from before plus this one make four.
    ASSERT_TRUE(cups->waitForJobs("ETIKET", 4));
    EXPECT_FALSE(kept.isNull());
    t.setting(PcSection(" Sistem"), f->children().first()->objectName() + " RaporSecDb Kullan", "0");
    f->AYazdir->trigger();
    ASSERT_TRUE(cups->waitForJobs("ETIKET", 5));
    EXPECT_TRUE(kept.isNull());
    ASSERT_TRUE(cups->waitUntilIdle());
    const QStringList later = jobTexts();
    // Index 3 is the fourth job, the one for the clicked order. value() gives an empty text if it
    // is missing, so the test fails instead of reading past the end.
    EXPECT_TRUE(later.value(3).contains("Sipariş S2")) << later.value(3).toStdString();
}

TEST_F(StdDevChooserPrintTest, TheStoredDesignChooserPrintsForTheSelectedOrders)
{
    t.setting(" Sistem", "TFStdDev RaporSecDb Kullan", "1");
    // The REPORTS table has to be in place before the design can be inserted into it.
    MaintainReportsTable(FSDM->DBSetup);
    FSDM->DBSetup->ExecSql(
        "INSERT INTO REPORTS (UUID, MODULID, FORMCLASS, REPORTNAME, XML, DELETED) VALUES (?, ?, 'TFStdDev', 'Liste', ?, 0)",
        {"{55555555-5555-5555-5555-555555555555}", Program().ModuleCode,
         QString::fromUtf8(FrxLayout(FrxBand("TfrxReportTitle", "ReportTitle1", 0, 20,
                                             FrxMemo("M", "Kayıtlar [GetRecordIds]"))))});
    auto f = showOrders();
    // Rows 0 and 2 are orders 1 and 3; leaving out the middle one shows that the selection counts
    // and not a range.
    f->cxStdGrid->SelectRows({0, 2});
    f->AYazdir->trigger();
    // The file chooser is not asked; the stored designs' chooser stays open on its own.
    EXPECT_TRUE(sink.dialogs.isEmpty()) << sink.dialogs.join(",").toStdString();
    // Held by a QPointer because the chooser may delete itself after printing; the last check
    // accepts that as well as a hidden window.
    QPointer<TFRaporSecDB> chooser = openDbChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->FClassName, "TFStdDev");
    EXPECT_EQ(chooser->FtFR, f->tDBG);
    EXPECT_EQ(chooser->FtFR2, f->TDBD);
    EXPECT_EQ(chooser->FRecordIds, QStringList({"1", "3"}));
    EXPECT_EQ(chooser->CurrentName(), "Liste");
    chooser->CBPrinter->setCurrentText("ETIKET");
    chooser->Output(TReportOutput::Printer);
    ASSERT_TRUE(cups->waitForJobs("ETIKET", 1));
    ASSERT_TRUE(cups->waitUntilIdle());
    // One report receives both keys, joined by a comma, where the file chooser printed a job for
    // each order.
    EXPECT_TRUE(jobTexts().value(0).contains("Kayıtlar 1,3")) << jobTexts().value(0).toStdString();
    QApplication::processEvents();
    EXPECT_TRUE(chooser.isNull() || !chooser->isVisible());
}

// --- Forms opened from the list --------------------------------------------------------

TEST_F(StdDevFormsTest, FormDesignOpensTheFormListOnThisFormsRow)
{
    t.setting("Sistem", "Sistem Şifresi", "gizli");
    sink.Password = "gizli";
    auto f = showOrders();
    QStringList names;
    sink.OnDialog = [&](QDialog& dialog) {
        if (auto* list = dynamic_cast<TFFormList*>(&dialog))
            names = column(list->tDBG, "FORMADI");
        return int(mrOk);
    };
    f->AFormTasAc->trigger();
    EXPECT_EQ(sink.dialogs, QStringList({"TFFormList"}));
    EXPECT_EQ(names, QStringList({"FSIPARISLER"}));
    // A wrong password opens nothing.
    sink.Password = "yanlis";
    f->AFormTasAc->trigger();
    // Still the one dialog from before, since the form list did not open and password dialogs are
    // not noted.
    EXPECT_EQ(sink.dialogs.size(), 1);
}

TEST_F(StdDevFormsTest, FormListNewRowDefaultsAndDeletingOnlyItsDesignedFields)
{
    t.db().exec("INSERT INTO FORMLAR (FORMADI) VALUES ('FSTOK')");
    t.db().exec("INSERT INTO FORMDETAY (FORMDETAYID, FORMADI, ALANADI) VALUES (1, 'FSIPARISLER', 'KODU'), "
                "(2, 'FSIPARISLER', 'BIRIM'), (3, 'FSTOK', 'ADI')");
    auto f = ShowCreatedForm<TFFormList>();
    ASSERT_TRUE(f->tDBG->Locate("FORMADI", {"FSIPARISLER"}));
    // Loads the designed fields of the form the list stands on: two of the three rows, as the
    // third belongs to FSTOK.
    f->Panel5Click();
    EXPECT_EQ(f->tFormDetay->RecordCount(), 2);
    // The queued No stops the first delete; the second click finds no answer waiting and counts as
    // confirmed.
    sink.answers = {TMsgAnswer::No};
    f->cxButton1->click();
    EXPECT_EQ(cell("SELECT COUNT(*) FROM FORMDETAY").toInt(), 3);
    f->cxButton1->click();
    EXPECT_EQ(cell("SELECT COUNT(*) FROM FORMDETAY WHERE FORMADI='FSIPARISLER'").toInt(), 0);
    EXPECT_EQ(cell("SELECT COUNT(*) FROM FORMDETAY WHERE FORMADI='FSTOK'").toInt(), 1);
    EXPECT_EQ(f->tFormDetay->RecordCount(), 0);

    f->tDBG->Append();
    EXPECT_EQ(f->tDBG->FieldByName("CLASSNAME")->AsString(), "TFStdDev");
    // SetUp puts the same number into the program's StdRowCount.
    EXPECT_EQ(f->tDBG->FieldByName("MAXKAYIT")->AsInteger(), 1000);
    EXPECT_EQ(f->tDBG->FieldByName("TASARIMAKTIF")->AsInteger(), 1);
    // The record page's editors write their fields.
    auto* caption = f->findChild<QLineEdit*>("ECAPTION");
    ASSERT_TRUE(caption);
    caption->setText("Yeni Form");
    // setText() does not send textEdited, the signal for typing by the user, so it is sent by
    // hand; otherwise the field would not follow.
    emit caption->textEdited("Yeni Form");
    f->tDBG->FieldByName("FORMADI")->SetValue("FYENI");
    auto* maximum = f->findChild<QRadioButton*>("RBWSTATE2");
    auto* noList = f->findChild<QCheckBox*>("CLGIRIS");
    auto* range = f->findChild<QComboBox*>("ETARIHARALIGI");
    ASSERT_TRUE(maximum && noList && range);
    maximum->click();
    noList->click();
    range->setCurrentIndex(2);
    // For the same reason: setting the index from code does not send activated.
    emit range->activated(2);
    f->tDBG->Post();
    const auto row = t.db().company().OpenQuery("SELECT CAPTION, WSTATE, LGIRIS, TARIHARALIGI FROM FORMLAR WHERE FORMADI='FYENI'");
    EXPECT_EQ(row.value(0, 0).toString(), "Yeni Form");
    EXPECT_EQ(row.value(0, 1).toInt(), 2);
    EXPECT_EQ(row.value(0, 2).toInt(), 1);
    // The combo box stores its third entry, index 2, as 3.
    EXPECT_EQ(row.value(0, 3).toInt(), 3);
    // Moving to another form shows its values.
    ASSERT_TRUE(f->tDBG->Locate("FORMADI", {"FSTOK"}));
    EXPECT_FALSE(maximum->isChecked());
    EXPECT_FALSE(noList->isChecked());
    EXPECT_EQ(caption->text(), "");
}

TEST_F(StdDevFormsTest, WorkingParametersListOnlyThisFormsSettings)
{
    t.setting("Siparişler", "Renk", "1");
    // Begins with the form's caption as well and is expected in the list; "Stok" is not.
    t.setting("Siparişler Ek", "Boy", "2");
    t.setting("Stok", "Renk", "3");
    auto f = showOrders();
    QStringList sections;
    sink.OnDialog = [&](QDialog& dialog) {
        if (auto* config = dynamic_cast<TFConfig*>(&dialog)) {
            config->show();
            QApplication::processEvents();
            sections = column(config->tDBG, "SECTIONSTR");
            // Sorted so that the comparison does not depend on the order of the rows.
            sections.sort();
        }
        return int(mrOk);
    };
    EXPECT_EQ(ReadSetting("Siparişler", "Renk", "0"), "1");
    f->btnFormCalismaParametreleri->trigger();
    EXPECT_EQ(sink.dialogs, QStringList({"TFConfig"}));
    EXPECT_EQ(sections, QStringList({"Siparişler", "Siparişler Ek"}));
}

TEST_F(StdDevFormsTest, ReportDesignGetsTheActiveListsStatement)
{
    // Makes the report designer known to the program; the command below is expected to open it.
    InstallSqlReportForms();
    auto f = showOrders();
    QStringList lines;
    sink.OnDialog = [&](QDialog& dialog) {
        if (auto* designer = dynamic_cast<TFRaporTas*>(&dialog))
            lines = designer->Lines();
        return int(mrOk);
    };
    f->ARaporlama->trigger();
    EXPECT_EQ(sink.dialogs, QStringList({"TFRaporTas"}));
    ASSERT_FALSE(lines.isEmpty());
    // The designer's first line is the list's complete statement as it was last opened.
    EXPECT_EQ(lines.first(), f->tDBG->CommandText);
    EXPECT_TRUE(lines.first().contains("SIPARIS")) << lines.first().toStdString();
    // Behind its password when one is set.
    t.setting("Sistem", "Rapor Tasarıma Giriş Şifresi", "rapor");
    sink.Password = "yanlis";
    f->ARaporlama->trigger();
    // The count stays at one, so the wrong password kept the designer from opening a second time.
    EXPECT_EQ(sink.dialogs.size(), 1);
}

TEST_F(StdDevFormsTest, ASolarPickerWritesItsGregorianDateIntoTheListField)
{
    // The column is added before the form opens, so the list's fields include it.
    t.db().exec("ALTER TABLE SIPARIS ADD COLUMN TARIH DATETIME");
    auto f = showOrders();
    TSolarDatePicker picker;
    // The hint text names the field that the picker's date goes to.
    picker.TextHint = "TARIH";
    picker.SetDate(QDate(2024, 3, 20));
    ASSERT_FALSE(picker.text().isEmpty());
    // Called directly with a picker that is not on the form, so what links the two is the hint and
    // not the parent.
    f->PersianDateExit(&picker);
    EXPECT_EQ(f->tGrid->FieldByName("TARIH")->AsDateTime().date(), QDate(2024, 3, 20));
    // An empty picker leaves the field alone.
    picker.clear();
    // The field is cleared first; if it is still null after the call, the empty picker has written
    // nothing.
    f->tGrid->FieldByName("TARIH")->Clear();
    f->PersianDateExit(&picker);
    EXPECT_TRUE(f->tGrid->FieldByName("TARIH")->IsNull());
}

TEST_F(StdDevFormsTest, AFormInTheBackgroundLeavesNoTabCurrent)
{
    QMainWindow main;
    // The main window is named and shown before the tab bar is asked for, which the test then
    // expects to exist.
    main.setObjectName("FMain");
    main.show();
    QTabBar* bar = EnsureFormTabBar();
    ASSERT_TRUE(bar);
    auto f = showOrders();
    AddFormTab("Siparişler", f.get());
    QWidget other;
    AddFormTab("Diğer", &other);
    SelectFormTab(f.get());
    // This form was added first and still has index 1, because a tab added later stands in front
    // of it.
    EXPECT_EQ(SelectedFormTab(), 1);
    // Sent by hand, so the result does not depend on whether the window system really changes the
    // active window.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(f.get(), &deactivate);
    EXPECT_EQ(SelectedFormTab(), -1);
    // The bar draws without a current tab and a click on the same tab marks it again.
    EXPECT_FALSE(bar->grab().isNull());
    // The clicked tab is the one that was current before. The click must mark it again although it
    // is no change from the last tab chosen.
    emit bar->tabBarClicked(1);
    EXPECT_EQ(SelectedFormTab(), 1);
    f->FormDeactivate();
    SelectFormTab(&other);
    EXPECT_EQ(SelectedFormTab(), 0);
    // The tabs are taken out while both widgets still exist, since the bar would otherwise outlast
    // the windows it stands for.
    RemoveFormTab(&other);
    RemoveFormTab(f.get());
}

TEST_F(StdDevFormsTest, CtrlShiftF11OpensThePhoneBook)
{
    t.db().schemaTable("REHBER");
    FormClassOf<TFRehber>();
    auto f = showOrders();
    sink.OnDialog = [](QDialog&) { return int(mrOk); };
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F11, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(f->FormKeyDown(&key));
    f->elefonRehberi1Click();
    // One entry comes from the key and one from the menu method, so both ways lead to the same
    // form.
    EXPECT_EQ(sink.dialogs, QStringList({"TFRehber", "TFRehber"}));
}

// --- The handbook --------------------------------------------------------------------

TEST_F(StdDevFormsTest, TheHandbookTakesTheClipboardPictureAsBmpAndDeleteRemovesIt)
{
    auto f = std::make_unique<TFManual>();
    f->EnsureCreated();
    // Its table is made on first use.
    t.db().exec("INSERT INTO MANUAL (KONUNO, KONU, METIN) VALUES ('1.2', 'Kasa', 'Kasa açılışı'), "
                "('1.1', 'Giriş', 'Program')");
    f->show();
    QApplication::processEvents();
    ASSERT_TRUE(f->tDBG->Active());
    // Topic 1.1 was inserted second and is shown first, so the handbook goes by topic number and
    // not by order of entry.
    EXPECT_EQ(f->tDBG->FieldByName("KONU")->AsString(), "Giriş");
    EXPECT_EQ(f->DBMetin->toPlainText(), "Program");
    f->BtnSonraki->click();
    EXPECT_EQ(f->DBMetin->toPlainText(), "Kasa açılışı");

    // Width and height differ, so a picture turned on its side would be noticed when the size is
    // compared.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QApplication::clipboard()->setImage(picture);
    f->BitBtn22->click();
    f->tDBG->Post();
    const QByteArray stored = cell("SELECT RESIM FROM MANUAL WHERE KONUNO='1.2'").toByteArray();
    // A BMP file begins with the letters BM, which tells the stored format apart from the others
    // the clipboard picture could have been written in.
    EXPECT_TRUE(stored.startsWith("BM"));
    EXPECT_EQ(QImage::fromData(stored).size(), QSize(40, 30));
    EXPECT_EQ(f->DBImage1->pixmap().size(), QSize(40, 30));

    // The key's release is sent straight to the picture, which then empties the field; the post
    // below stores that as null.
    QKeyEvent del(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(f->DBImage1, &del);
    f->tDBG->Post();
    EXPECT_TRUE(cell("SELECT RESIM FROM MANUAL WHERE KONUNO='1.2'").isNull());
    EXPECT_TRUE(f->DBImage1->pixmap().isNull());

    // With an empty clipboard the button has nothing to take and says so.
    QApplication::clipboard()->clear();
    f->BitBtn22->click();
    EXPECT_EQ(sink.lastText(), "Hafızada resim yok.");
}

TEST_F(StdDevFormsTest, TheListOpensTheHandbook)
{
    auto f = showOrders();
    int topics = -1;
    sink.OnDialog = [&](QDialog& dialog) {
        if (auto* manual = dynamic_cast<TFManual*>(&dialog)) {
            manual->show();
            QApplication::processEvents();
            // Three results can be told apart: -1 if the handbook did not open, -2 if its table
            // was not active, and the number of topics otherwise. The expected 0 therefore means
            // an open but empty handbook.
            topics = manual->tDBG->Active() ? manual->tDBG->RecordCount() : -2;
        }
        return int(mrOk);
    };
    f->Manual1Click();
    EXPECT_EQ(sink.dialogs, QStringList({"TFManual"}));
    EXPECT_EQ(topics, 0);
}

} // namespace

