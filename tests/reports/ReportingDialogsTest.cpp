// The reporting tool's small windows: the table wizard's SELECT (odd names included,
// run on the embedded engine), the report filter dialog with and without the output
// choice, the views list and the layout chooser's "+" button.
#include "FrmFilter.h"
#include "RPFSec.h"
#include "RecordingMessageSink.h"
#include "ReportSqlHelper.h"
#include "ReportingDialogs.h"
#include "TestDatabase.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// Answers the dialogs run through the modal routine with a test's own steps.
class TDialogSink : public TRecordingMessageSink {
public:
    // Runs the test's steps on the dialog inside the modal call. A TFormML is answered with the
    // ModalResult that its buttons have set, so steps on such a form may return 0; for another
    // dialog the steps' own return value is the answer.
    int AnswerDialog(QDialog& dialog) override
    {
        ++dialogs;
        if (!answer)
            return 0;
        const int r = answer(dialog);
        if (auto* form = qobject_cast<TFormML*>(&dialog))
            return form->ModalResult();
        return r;
    }
    std::function<int(QDialog&)> answer;
    int dialogs = 0;
};

TEST(ReportingWizardSql, NamesAreQuotedOnlyWhereNeededAndTheirQuotesDoubled)
{
    // The fields keep the order they are given in, and the lines are parted by a bare carriage
    // return. With all six sort boxes empty the ORDER BY line is left out altogether, as the next
    // case shows.
    EXPECT_EQ(WizardSql("CARI", {"ADI", "KODU"}, {"KODU", "", "", "", "", ""}),
              "SELECT TOP 100 PERCENT \r     ADI,KODU  \rFROM CARI\rORDER BY KODU");
    EXPECT_EQ(WizardSql("CARI", {"ADI"}, {"", "", "", "", "", ""}), "SELECT TOP 100 PERCENT \r     ADI  \rFROM CARI");
    // Sort fields in box order, the empty boxes skipped.
    EXPECT_EQ(WizardSql("CARI", {"ADI"}, {"", "KODU", "", "ADI", "", ""}),
              "SELECT TOP 100 PERCENT \r     ADI  \rFROM CARI\rORDER BY KODU,ADI");
    // Letters and underscores leave a name bare, Ü counting as a letter. A space, comma,
    // semicolon, bracket, quote or leading digit brings quotes round the whole name. Worked
    // through: SAYI"2" has two quotes of its own, each is doubled, then one is put at either end,
    // giving "SAYI""2""".
    const struct {
        const char* name;
        const char* quoted;
    } cases[] = {
        {"ADI", "ADI"},
        {"ÜRÜN_ADI", "ÜRÜN_ADI"},
        {"MUSTERI ADI", "\"MUSTERI ADI\""},
        {"A,B", "\"A,B\""},
        {"SAYI\"2\"", "\"SAYI\"\"2\"\"\""},
        {"X;DROP TABLE CARI", "\"X;DROP TABLE CARI\""},
        {"1ALAN", "\"1ALAN\""},
        {"A]B", "\"A]B\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WizardQuotedName(QString::fromUtf8(c.name)), QString::fromUtf8(c.quoted)) << c.name;
}

class ReportingWizard : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.table("CARI", {Col("KODU", TColumnDef::String, 10), Col("ADI", TColumnDef::String, 40), Col("BAKIYE", TColumnDef::Float)},
                 {"KODU"});
        db.table("STOK", {Col("KODU", TColumnDef::String, 10), Col("FIYAT", TColumnDef::Float)}, {"KODU"});
        // K2 goes in before K1, so that Ali as the first row comes from the sort and not from the
        // order of insertion.
        db.exec("INSERT INTO CARI (KODU, ADI, BAKIYE) VALUES ('K2', 'Veli', 5), ('K1', 'Ali', 7)");
        // A table whose names need quotes, made on the engine directly.
        QSqlQuery q(db.company().Handle());
        // In SQL a quote inside a quoted name is doubled, so this makes a table called TUHAF "AD"
        // with a column called A"B.
        ASSERT_TRUE(q.exec("CREATE TABLE \"TUHAF \"\"AD\"\"\" (NO INTEGER, \"MUSTERI ADI\" TEXT, \"A\"\"B\" TEXT)"));
        ASSERT_TRUE(q.exec("INSERT INTO \"TUHAF \"\"AD\"\"\" VALUES (1, 'Ayşe', 'x'), (2, 'Can', 'y')"));
    }
    // Static, so that steps without captures can call it too. The ASSERT leaves just this helper
    // when the field is missing; the test itself runs on with a recorded failure.
    static void tick(TFReportingTableWizard& w, const QString& text, bool on = true)
    {
        QListWidgetItem* item = w.FieldItem(text);
        ASSERT_NE(item, nullptr) << text.toStdString();
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    TTestDatabase db;
    TRecordingMessageSink sink;
};

TEST_F(ReportingWizard, TickedFieldsAndSortsGiveTheSelect)
{
    // The constructor alone fills the table list, with the plain names and no SQL quotes. No table
    // is chosen yet, so OK is disabled.
    TFReportingTableWizard w(&db.company());
    QStringList tables;
    for (int i = 0; i < w.txtTables->count(); ++i)
        tables << w.txtTables->itemText(i);
    EXPECT_EQ(tables, QStringList({"CARI", "STOK", "TUHAF \"AD\""}));
    EXPECT_FALSE(w.btnOk->isEnabled());

    w.txtTables->setCurrentText("CARI");
    ASSERT_EQ(w.lstFields->count(), 4);
    EXPECT_EQ(w.lstFields->item(0)->text(), "* (Tümü)");
    // ADI is ticked before KODU although the table has KODU first: the SELECT follows the order of
    // ticking.
    tick(w, "ADI");
    tick(w, "KODU");
    w.txtSort[0]->setCurrentText("KODU");
    EXPECT_EQ(w.BuildSql(), "SELECT TOP 100 PERCENT \r     ADI,KODU  \rFROM CARI\rORDER BY KODU");
    EXPECT_TRUE(w.btnOk->isEnabled());
    const TQueryResult rows = db.company().OpenQuery(w.BuildSql());
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.value(0, "ADI").toString(), "Ali");

    // All fields: table order, the other entries disabled; unticked, the fields ticked
    // one by one stay.
    tick(w, "* (Tümü)");
    EXPECT_EQ(w.ChosenFields(), QStringList({"KODU", "ADI", "BAKIYE"}));
    EXPECT_FALSE(w.FieldItem("BAKIYE")->flags() & Qt::ItemIsEnabled);
    // A row is selected here, so it is the tick on all fields, not a missing selection, that
    // disables removal.
    w.lstVisibleFlds->setCurrentRow(1);
    EXPECT_FALSE(w.ARemove->isEnabled());
    tick(w, "* (Tümü)", false);
    EXPECT_EQ(w.ChosenFields(), QStringList({"ADI", "KODU"}));
    EXPECT_TRUE(w.FieldItem("BAKIYE")->flags() & Qt::ItemIsEnabled);

    // Moving and removing.
    w.lstVisibleFlds->setCurrentRow(0);
    // ADI stands at the top and cannot go up. Moving it down takes the selection along to row 1,
    // the last of two, where down is disabled in turn; the next move therefore acts on the same
    // field.
    EXPECT_FALSE(w.AUp->isEnabled());
    w.ADown->trigger();
    EXPECT_EQ(w.ChosenFields(), QStringList({"KODU", "ADI"}));
    EXPECT_EQ(w.lstVisibleFlds->currentRow(), 1);
    EXPECT_FALSE(w.ADown->isEnabled());
    w.AUp->trigger();
    EXPECT_EQ(w.ChosenFields(), QStringList({"ADI", "KODU"}));
    // AUp brought the selection back to row 0, so ADI is what goes. Its tick must go as well, or
    // the field list would show a field that the SELECT lacks.
    w.ARemove->trigger();
    EXPECT_EQ(w.ChosenFields(), QStringList({"KODU"}));
    EXPECT_EQ(w.FieldItem("ADI")->checkState(), Qt::Unchecked);

    // Another table: its fields only; a sort field it lacks is cleared, one it has stays.
    w.txtSort[1]->setCurrentText("ADI");
    w.txtTables->setCurrentText("STOK");
    EXPECT_TRUE(w.ChosenFields().isEmpty());
    EXPECT_EQ(w.txtSort[0]->currentText(), "KODU");
    EXPECT_EQ(w.txtSort[1]->currentText(), "");
    EXPECT_EQ(w.FieldItem("ADI"), nullptr);
    EXPECT_EQ(sink.count(), 0) << sink.lastText().toStdString();
}

TEST_F(ReportingWizard, OddNamesGiveASelectTheEngineRuns)
{
    TDialogSink dialogs;
    dialogs.answer = [](QDialog& d) {
        auto& w = dynamic_cast<TFReportingTableWizard&>(d);
        w.txtTables->setCurrentText("TUHAF \"AD\"");
        tick(w, "* (Tümü)");
        w.txtSort[0]->setCurrentText("MUSTERI ADI");
        w.btnOk->click();
        return d.result();
    };
    const QString sql = TFReportingTableWizard::ShowWizard(&db.company());
    // Of the three fields NO stays bare, the one with a space is quoted, and A"B has its quote
    // doubled inside the added pair. The table and the sort field are quoted in the same way.
    EXPECT_EQ(sql, "SELECT TOP 100 PERCENT \r     NO,\"MUSTERI ADI\",\"A\"\"B\"  \rFROM \"TUHAF \"\"AD\"\"\"\rORDER BY \"MUSTERI ADI\"")
        << sql.toStdString();
    const TQueryResult rows = db.company().OpenQuery(sql);
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.value(0, "MUSTERI ADI").toString(), "Ayşe");
    EXPECT_EQ(rows.value(1, 2).toString(), "y");

    dialogs.answer = [](QDialog& d) {
        auto& w = dynamic_cast<TFReportingTableWizard&>(d);
        w.txtTables->setCurrentText("CARI");
        tick(w, "ADI");
        w.btnCancel->click();
        return d.result();
    };
    // A table and a field were chosen, yet Cancel gives the empty text, by which a caller can tell
    // that there is no SELECT.
    EXPECT_EQ(TFReportingTableWizard::ShowWizard(&db.company()), "");
}

class ReportingFilterDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.table("CARI", {Col("KODU", TColumnDef::String, 10), Col("ADI", TColumnDef::String, 40)}, {"KODU"});
        report.Caption = "Cariler";
        report.Sql = "SELECT KODU, ADI FROM CARI";
        // The report holds plain pointers to the connection and the design, and both are declared
        // before it below: members are destroyed in reverse order, so the two outlive it.
        report.Connection = &db.company();
        report.Design = &design;
        frame.PrepareFilter(report);
        frame.SetRowField(0, "ADI");
        frame.SetEditorValue(0, false, "Ali");
        designer.SetReportId(QUuid::createUuid());
        ReportingDialogsHooks() = {};
    }
    // The hooks are shared by the whole program and hold lambdas that capture a test's locals;
    // emptied here, they cannot be called after those locals are gone.
    void TearDown() override { ReportingDialogsHooks() = {}; }

    TTestDatabase db;
    TZnqGridDesign design;
    TZnqCriteriaReport report;
    TfrmFilter frame;
    TZnqReportDesigner designer;
    TDialogSink sink;
};

TEST_F(ReportingFilterDialog, OkCopiesTheEntriesBackAndCancelKeepsThem)
{
    QString shownValue;
    sink.answer = [&](QDialog& d) {
        auto& f = dynamic_cast<TFReportingToolFilter&>(d);
        EXPECT_EQ(f.windowTitle(), "Raporu Yenile");
        EXPECT_TRUE(f.pnlReportFormats->isHidden());
        EXPECT_FALSE(f.Panel1->isHidden());
        shownValue = f.frmFilter1->EditorValue(0, false).toString();
        // This writes to the dialog's own frame. The caller's frame gets the value when OK is
        // clicked, and keeps its old one on Cancel.
        f.frmFilter1->SetEditorValue(0, false, "Veli");
        f.btnOk->click();
        return 0;
    };
    EXPECT_TRUE(TFReportingToolFilter::ShowFilterForm(&designer, frame, false));
    EXPECT_EQ(shownValue, "Ali");
    EXPECT_EQ(frame.EditorValue(0, false).toString(), "Veli");

    sink.answer = [&](QDialog& d) {
        auto& f = dynamic_cast<TFReportingToolFilter&>(d);
        f.frmFilter1->SetEditorValue(0, false, "Can");
        f.btnCancel->click();
        return 0;
    };
    EXPECT_FALSE(TFReportingToolFilter::ShowFilterForm(&designer, frame, false));
    EXPECT_EQ(frame.EditorValue(0, false).toString(), "Veli");
}

TEST_F(ReportingFilterDialog, WithOutputsTheReportRunsFromInsideAndTheAnswerIsNo)
{
    // The value is copied at the moment of the run, because the same frame is edited between the
    // two runs. The frame pointer is kept for comparison and is not followed after the dialog has
    // closed.
    struct Shown {
        TfrmFilter* frame;
        TZnqReportTypes type;
        bool reload;
        QString value;
    };
    QList<Shown> shown;
    ReportingDialogsHooks().ShowReport = [&](TZnqReportDesigner* d, TfrmFilter* f, TZnqReportTypes t, bool reload) {
        EXPECT_EQ(d, &designer);
        shown << Shown{f, t, reload, f->EditorValue(0, false).toString()};
    };
    designer.SetDefaultReportType(TZnqReportTypes::tznqRTDynLaser);
    TfrmFilter* dialogFrame = nullptr;
    sink.answer = [&](QDialog& d) {
        auto& f = dynamic_cast<TFReportingToolFilter&>(d);
        dialogFrame = f.frmFilter1;
        EXPECT_FALSE(f.pnlReportFormats->isHidden());
        EXPECT_TRUE(f.Panel1->isHidden());
        // The designer's default output is chosen: "&4- Dinamik (Lazer)", second in order.
        EXPECT_EQ(f.OptionIndex(), 1);
        EXPECT_EQ(f.rbOptionGroup->button(1)->text(), "&4- Dinamik (Lazer)");
        f.btnShowReport->click();
        // Button ids count the outputs from 0, and 5 is Excel. The choice must count without a
        // clicked signal, as setChecked sends none. The first run has left the dialog open for the
        // second.
        f.rbOptionGroup->button(5)->setChecked(true);
        f.frmFilter1->SetEditorValue(0, false, "Veli");
        f.btnShowReport->click();
        f.btnClose->click();
        return 0;
    };
    EXPECT_FALSE(TFReportingToolFilter::ShowFilterForm(&designer, frame, true));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].frame, dialogFrame);
    EXPECT_EQ(shown[0].type, TZnqReportTypes::tznqRTDynLaser);
    EXPECT_TRUE(shown[0].reload);
    EXPECT_EQ(shown[0].value, "Ali");
    EXPECT_EQ(shown[1].type, TZnqReportTypes::tznqRTExcel);
    EXPECT_EQ(shown[1].value, "Veli");
    EXPECT_EQ(designer.SelectedReportType, TZnqReportTypes::tznqRTExcel);
    EXPECT_EQ(frame.EditorValue(0, false).toString(), "Ali") << "entries stay the dialog's";

    // A pivot default chooses no output, and nothing runs until one is chosen.
    designer.SetDefaultReportType(TZnqReportTypes::tznqRTPivot);
    sink.answer = [&](QDialog& d) {
        auto& f = dynamic_cast<TFReportingToolFilter&>(d);
        EXPECT_EQ(f.OptionIndex(), -1);
        EXPECT_FALSE(f.btnShowReport->isEnabled());
        f.btnClose->click();
        return 0;
    };
    EXPECT_FALSE(TFReportingToolFilter::ShowFilterForm(&designer, frame, true));
    EXPECT_EQ(shown.size(), 2);
}

TEST_F(ReportingFilterDialog, DesignOpensTheToolThenRunsTheSavedReport)
{
    QStringList steps;
    ReportingDialogsHooks().DesignReport = [&](TZnqReportDesigner* d, const QString& dbName) {
        EXPECT_EQ(d, &designer);
        steps << "design " + dbName;
    };
    ReportingDialogsHooks().RunReportById = [&](const QString& guid) { steps << "run " + guid; };
    sink.answer = [&](QDialog& d) {
        // No click on Close follows: the design button ends the dialog by itself, and the saved
        // report is run by its GUID after the tool returns.
        dynamic_cast<TFReportingToolFilter&>(d).btnDesign->click();
        return 0;
    };
    EXPECT_FALSE(TFReportingToolFilter::ShowFilterForm(&designer, frame, true));
    EXPECT_EQ(steps, QStringList({"design ZOZIDEDORE", "run " + designer.ReportIdText()}));

    // With "Özel Tasarım" chosen it is the report's own layout that is designed, in the
    // layout designer, and the dialog stays for the run after it.
    steps.clear();
    ReportingDialogsHooks().DesignLayout = [&](TZnqReportDesigner* d) {
        EXPECT_EQ(d, &designer);
        steps << "layout";
    };
    bool stayed = false;
    sink.answer = [&](QDialog& d) {
        auto& f = dynamic_cast<TFReportingToolFilter&>(d);
        f.rbOptionGroup->button(3)->click();
        EXPECT_EQ(f.OptionIndex(), 3);
        EXPECT_EQ(f.OptionTypes()[3], TZnqReportTypes::tznqRTCustom);
        f.btnDesign->click();
        // Read before Close is clicked, which would set a result of its own; mrNone means that the
        // design button has not ended the dialog.
        stayed = f.ModalResult() == mrNone;
        f.btnClose->click();
        return 0;
    };
    EXPECT_FALSE(TFReportingToolFilter::ShowFilterForm(&designer, frame, true));
    EXPECT_EQ(steps, QStringList({"layout"}));
    EXPECT_TRUE(stayed);

    // Without the tool's windows the user is told, and nothing runs.
    ReportingDialogsHooks() = {};
    sink.answer = [&](QDialog& d) {
        auto& f = dynamic_cast<TFReportingToolFilter&>(d);
        f.btnDesign->click();
        f.btnShowReport->click();
        f.btnClose->click();
        return 0;
    };
    EXPECT_FALSE(TFReportingToolFilter::ShowFilterForm(&designer, frame, true));
    // One message for the design button and one for the show button; the dialogs before this one
    // gave none.
    EXPECT_EQ(sink.count(), 2);
}

TEST(ReportingViews, FiveRowsWithNamesAndChecks)
{
    TFReportingViews v;
    EXPECT_EQ(v.windowTitle(), "Rapor Görünümleri");
    ASSERT_EQ(v.Grid->rowCount(), 5);
    EXPECT_EQ(v.Grid->horizontalHeaderItem(0)->text(), "Görünüm Adı");
    // Rows count from zero, so this is the third view. Row 0 is looked at as well, to see that the
    // check did not spread.
    v.SetView(2, "Görünüm 3", true);
    EXPECT_EQ(v.ViewName(2), "Görünüm 3");
    EXPECT_TRUE(v.Checked(2));
    EXPECT_FALSE(v.Checked(0));
    v.btnOk->click();
    EXPECT_EQ(v.result(), QDialog::Accepted);
}

TEST(LayoutChooser, AddButtonWorksOnlyWithAFile)
{
    TFRPFSec f;
    EXPECT_FALSE(f.BtnEkle->isEnabled());
    // The test does not create this file: a name is enough to enable the button, and an empty one
    // disables it again.
    f.SetFile("/tmp/FKART.Rpf");
    EXPECT_TRUE(f.BtnEkle->isEnabled());
    f.SetFile(QString());
    EXPECT_FALSE(f.BtnEkle->isEnabled());
    // A label that still reads its own component name stands for no file. Setting the text
    // directly goes past SetFile, so FormShow has to judge the label itself.
    f.LDosya->setText("LDosya");
    f.FormShow();
    EXPECT_FALSE(f.BtnEkle->isEnabled());
}

} // namespace
