// The list and record runners over layouts of the FR3 folder: the output each path
// chooses, the detail queries a list layout defines, the datasets a record layout gets,
// printing through a private CUPS server; the default text list layout of a grid and the
// extension replacement.
#include "ReportsTestSupport.h"

#include "Abort.h"
#include "DDSet.h"
#include "FastReport3.h"
#include "Fr3Runners.h"
#include "GridModel.h"
#include "GridView.h"
#include "PrivateCups.h"
#include "ProgramValues.h"
#include "RSor.h"
#include "RecordingMessageSink.h"
#include "Rehber.h"
#include "SqlHelpers.h"

#include <QDialog>
#include <QHeaderView>
#include <QPrintDialog>
#include <QPrinter>
#include <QTableView>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Answers the output question with a queued result, the password dialog with a refusal,
// the print dialog with a queued printer; keeps the page texts of every preview.
class TRunnerSink : public TRecordingMessageSink {
public:
    // Stands in for the user in every dialog the runners open. The class name is noted first, so a
    // test can check that a dialog was asked or was not, whatever the answer.
    int AnswerDialog(QDialog& dialog) override
    {
        dialogs << dialog.metaObject()->className();
        // With nothing queued the answer is the screen, so an unexpected question does not stop a
        // run; it shows up in the list of dialogs instead.
        if (qobject_cast<TFRSor*>(&dialog))
            return choices.isEmpty() ? rsEkran : choices.takeFirst();
        if (auto* print = qobject_cast<QPrintDialog*>(&dialog)) {
            if (printers.isEmpty())
                return QDialog::Rejected;
            // The choice is written to the dialog's own printer, where the code that opened it
            // finds the name after an accepted dialog.
            print->printer()->setPrinterName(printers.takeFirst());
            return QDialog::Accepted;
        }
        // The texts are read while the preview is open, because the runner frees the report host
        // afterwards. Only the first entry is kept for each preview.
        if (QString(dialog.metaObject()->className()) == QLatin1String("TFrxPreviewDialog") && FFastReport3)
            previews << FrxPageTexts(FFastReport3->fr).value(0);
        // Zero equals QDialog::Rejected, which is how the password dialog comes to be refused.
        return 0;
    }
    // Answers are taken from the front, one for each question, so a test queues them in the order
    // of its runs.
    QList<int> choices;
    QStringList printers;
    QStringList dialogs;
    QList<QStringList> previews;
};

// Each test starts with three master records in FSDM->q, their detail rows in SATIR and one branch
// in SUBELER. The sink answers all dialogs, so nothing waits for a person.
class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Program() is shared by the whole test program, so the level is set here and reset in
        // TearDown; the runners decide by it whether to ask where the output goes.
        Program().UserLevel = 0;
        Program().ModuleCode = 8;
        FSDM->DB->ExecSql("CREATE TABLE FIS (NO INTEGER, ADI NVARCHAR(20))");
        FSDM->DB->ExecSql("INSERT INTO FIS VALUES (1, 'Masa 1'), (2, 'Masa 2'), (3, 'Masa 3')");
        FSDM->DB->ExecSql("CREATE TABLE SATIR (FISNO INTEGER, URUN NVARCHAR(20))");
        // The detail rows of record 1 are not next to each other, so a correct grouping can only
        // come from matching FISNO.
        FSDM->DB->ExecSql("INSERT INTO SATIR VALUES (1, 'Köfte'), (2, 'Ayran'), (1, 'Salata'), (3, 'Çay')");
        FSDM->DB->ExecSql("CREATE TABLE SUBELER (SUBEID INTEGER, SUBEADI NVARCHAR(20))");
        FSDM->DB->ExecSql("INSERT INTO SUBELER VALUES (1, 'Merkez')");
        // The query is closed before its text changes and opened again, since the runners are
        // handed an open dataset.
        FSDM->q->Close();
        FSDM->q->CommandText = "SELECT * FROM FIS ORDER BY NO";
        FSDM->q->Open();
    }
    void TearDown() override
    {
        Program().UserLevel = 0;
        Program().RecordReportPrinter.clear();
    }

    // A master list over frDB with a detail band over frDB2, the variables given as
    // name/expression pairs.
    static QByteArray MasterDetailLayout(const QList<QPair<QString, QString>>& variables)
    {
        QString vars = "<Variables>";
        // The values are expressions and may hold quotes or angle brackets, which would end the
        // XML attribute early if they were not escaped.
        for (const auto& [n, v] : variables)
            vars += QStringLiteral("<item Name=\"%1\" Value=\"%2\"/>").arg(n, v.toHtmlEscaped());
        vars += "</Variables>";
        return FrxLayout(FrxBand("TfrxMasterData", "MasterData1", 0, 20, FrxMemo("M", "[frDB.\"ADI\"]"),
                                 "DataSetName=\"frDB\"")
                             + FrxBand("TfrxDetailData", "DetailData1", 30, 20, FrxMemo("D", "- [frDB2.\"URUN\"]"),
                                       "DataSetName=\"frDB2\""),
                         QString(), vars);
    }
    // The link only binds the band; the memo text has to name the same dataset itself, as in
    // "frDB6" with [frDB6."SUBEADI"].
    static QByteArray OneBandLayout(const QString& link, const QString& text)
    {
        return FrxLayout(FrxBand("TfrxMasterData", "MasterData1", 0, 20, FrxMemo("M", text),
                                 QStringLiteral("DataSetName=\"%1\"").arg(link)));
    }

    TReportsEnv env;
    TRunnerSink sink;
};

} // namespace

TEST(ReplaceFileExtensionTest, LastDotOnlyAndUpperCase)
{
    // Only the part after the last dot is exchanged, and the whole name becomes upper case. A name
    // without a dot gets no extension, and an empty extension takes the dot away too: "x.fr3"
    // becomes "X".
    const struct {
        const char* name;
        const char* ext;
        const char* expected;
    } cases[] = {
        {"rapor.list.rpr", ".FR3", "RAPOR.LIST.FR3"},
        {"RAPOR", ".FR3", "RAPOR"},
        {"x.fr3", "", "X"},
        {"satış.lst", ".fr3", "SATIŞ.FR3"},
        {"a.", ".rpr", "A.RPR"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceFileExtension(QString::fromUtf8(c.name), c.ext), QString::fromUtf8(c.expected)) << c.name;
}

// Compares the generated text layout byte by byte, then changes the language settings to see which
// labels and number marks follow.
TEST_F(RunnerTest, DefaultListLayoutOfAGrid)
{
    FSDM->DB->ExecSql("CREATE TABLE HAREKET (TARIH DATETIME, ADET INTEGER, ACIKLAMA NVARCHAR(40))");
    TDDSet ds;
    ds.CommandText = "SELECT * FROM HAREKET";
    ds.Open();
    QWidget window;
    // The grid is declared after its parent window and its dataset, so it is destroyed first;
    // otherwise the window would delete an object on the stack.
    TDataGrid grid(&window);
    grid.SetDataSet(&ds);
    QList<TGridColumn> cols(3);
    cols[0].field = "TARIH";
    cols[1].field = "ADET";
    cols[2].field = "ACIKLAMA";
    cols[0].caption = "Tarih";
    cols[1].caption = "Adet";
    cols[2].caption = "Açıklama alanının uzun başlığı";
    // The widths 40, 80 and 160 give 10, 10 and 20 characters in the golden text, so the narrow
    // column is not cut to 5. The third caption is longer than its column and is cut after 20
    // characters, at "uz".
    cols[0].width = 40;
    cols[1].width = 80;
    cols[2].width = 160;
    grid.Model()->SetColumns(cols);
    grid.ApplyColumns();
    // The header sections get the same sizes, so the widths on screen and in the column list
    // agree.
    for (int i = 0; i < 3; ++i)
        grid.View()->horizontalHeader()->resizeSection(i, cols[i].width);

    Program().LangCode = "tr";
    Program().TranslateOn = false;
    CreateDefaultLstLayout(grid, "HAREKET.LST", "Hareket Listesi");
    const QByteArray written = env.readFile("TSR/HAREKET.LST");
    // The default code "tr" is not "TR": English labels, Turkish number marks.
    const QByteArray golden =
        "\r\n"
        " Zenkora Bilisim                                                                       Date  : [BUGUN   ]\r\n"
        " [UNVAN1                                                                             ] Time  : [>BUSAAT ]\r\n"
        " [UNVAN2                                                                             ] User  : [PYETKILI]\r\n"
        " Hareket Listesi\r\n"
        "\r\n"
        " Tarih      Adet       A\xe7\xfdklama alan\xfdn\xfdn uz\r\n"
        " ---------- ---------- --------------------\r\n"
        "{[TARIH   ] [>ADET   ] [ACIKLAMA          ]}\r\n";
    // The file has one byte per character, so ç and ı appear as \xe7 and \xfd. ADET is a number
    // and carries the ">" mark; the braces enclose the line that holds the fields.
    EXPECT_EQ(written.toStdString(), golden.toStdString());
    // Skips the empty first line and takes the three lines with Date, Time and User, whose
    // right-hand parts must end in the same column.
    for (const QByteArray& line : written.split('\n').mid(1, 3))
        EXPECT_EQ(line.size(), 106) << line.toStdString();   // 105 characters and the CR

    // An existing file stays; a new one in "TR" takes the Turkish labels.
    Program().LangCode = "TR";
    CreateDefaultLstLayout(grid, "HAREKET.LST", "Başka");
    EXPECT_EQ(env.readFile("TSR/HAREKET.LST"), written);
    CreateDefaultLstLayout(grid, "HAREKET2.LST", "Başka");
    EXPECT_TRUE(env.readFile("TSR/HAREKET2.LST").contains("Tarih : [BUGUN   ]"));
    EXPECT_TRUE(env.readFile("TSR/HAREKET2.LST").contains("Yetki.: [PYETKILI]"));
    // Another language marks numbers "|".
    Program().LangCode = "en";
    Program().TranslateOn = true;
    CreateDefaultLstLayout(grid, "HAREKET3.LST", "List");
    EXPECT_TRUE(env.readFile("TSR/HAREKET3.LST").contains("[|ADET   ]"));
    // TearDown does not touch the language settings, so they are put back here for the tests that
    // follow.
    Program().LangCode = "tr";
    Program().TranslateOn = false;
}

TEST_F(RunnerTest, ListLayoutDetailQueriesFollowTheMasterRow)
{
    // SQLD holds the detail query, MFIELD the master field and DFIELD the detail field compared
    // with it. The inner quotes belong to the values, which are string expressions of the layout.
    env.writeFile("FR3/FISLER.FR3", MasterDetailLayout({{"SQLD", "'SELECT * FROM SATIR ORDER BY URUN'"},
                                                       {"MFIELD", "'NO'"},
                                                       {"DFIELD", "'FISNO'"}}));
    RunFr3ListReport("FISLER.FR3", FSDM->q);
    ASSERT_EQ(sink.previews.size(), 1);
    // Record 1 takes the two rows with FISNO 1, ordered by URUN. A detail query left unfiltered
    // would repeat all four rows under each master record.
    EXPECT_EQ(FrxJoin(sink.previews[0]), "Masa 1|- Köfte|- Salata|Masa 2|- Ayran|Masa 3|- Çay");
    EXPECT_EQ(sink.count(), 0);
    // The host of the report is gone after the run, so the next run does not find an old one.
    EXPECT_TRUE(FFastReport3.isNull());
}

TEST_F(RunnerTest, ListLayoutDetailWithoutItsFieldsOrWithAStatementThatWrites)
{
    // No DFIELD: the box names it, and the run goes on with every detail row.
    env.writeFile("FR3/FISLER.FR3",
                  MasterDetailLayout({{"SQLD", "'SELECT * FROM SATIR WHERE FISNO = 3'"}, {"MFIELD", "'NO'"}}));
    RunFr3ListReport("FISLER.FR3", FSDM->q);
    ASSERT_EQ(sink.count(), 1);
    EXPECT_EQ(sink.shown[0].text, QString::fromUtf8("Detay SQL İçin Detay Field Tanımlayınız  : DFIELD ?"));
    ASSERT_EQ(sink.previews.size(), 1);
    // Without the link field nothing ties the rows to the master, so the one row the query returns
    // is printed under all three records.
    EXPECT_EQ(FrxJoin(sink.previews[0]), "Masa 1|- Çay|Masa 2|- Çay|Masa 3|- Çay");

    // A detail "query" that changes data is not run.
    sink.shown.clear();
    env.writeFile("FR3/FISLER.FR3",
                  MasterDetailLayout({{"SQLD", "'DELETE FROM SATIR'"}, {"MFIELD", "'NO'"}, {"DFIELD", "'FISNO'"}}));
    RunFr3ListReport("FISLER.FR3", FSDM->q);
    // All four rows are still there, which proves the DELETE did not run; the message names the
    // variable that held it.
    EXPECT_EQ(FSDM->DB->OpenQuery("SELECT COUNT(*) FROM SATIR").value(0, 0).toInt(), 4);
    ASSERT_EQ(sink.count(), 1);
    EXPECT_TRUE(sink.shown[0].text.startsWith("SQLD")) << sink.shown[0].text.toStdString();
}

// Runs the same layout through each way the output can be chosen and then checks that each of
// them, the aborted one included, leaves the same state behind.
TEST_F(RunnerTest, ListRunnerOutputDecisions)
{
    env.writeFile("FR3/FISLER.FR3", OneBandLayout("frDB", "[frDB.\"ADI\"]"));
    // A design password is stored, so the design choice leads to the password dialog. The sink
    // refuses it and the run ends with EAbort.
    WriteSetting("Sistem", "FR Rapor Tasarım", "gizli");
    // Levels 0 and 5 go to the preview without a question, and so does level 9 while a filter form
    // is open. Only level 9 without that form is asked, and then cancelling shows nothing while
    // print and mail still pass through the preview.
    const struct {
        int level;
        bool filterForm;
        int choice;          // the output question's answer; 0 when it must not be asked
        bool aborts;
        int previews;
    } cases[] = {
        {0, false, 0, false, 1},
        {5, false, 0, false, 1},
        {9, true, 0, false, 1},
        {9, false, rsVazgec, false, 0},
        {9, false, rsDizayn, true, 0},
        {9, false, rsYazdir, false, 1},
        {9, false, rsMail, false, 1},
        {9, false, rsEkran, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " choice " << c.choice);
        sink.dialogs.clear();
        sink.previews.clear();
        sink.shown.clear();
        Program().UserLevel = c.level;
        Program().ReportTitle = "Başlık";
        std::unique_ptr<QWidget> filter;
        // The widget is not handed to anyone, so its object name is what makes the runner take it
        // for an open filter form. It is destroyed at the end of the round and cannot affect the
        // next case.
        if (c.filterForm) {
            filter = std::make_unique<QWidget>();
            filter->setObjectName("FFilitre");
        }
        if (c.choice)
            sink.choices << c.choice;
        // Switched off beforehand, so finding the controls on again later proves that the run did
        // it.
        FSDM->q->DisableControls();
        bool aborted = false;
        try {
            RunFr3ListReport("FISLER.FR3", FSDM->q);
        } catch (const EAbort&) {
            // Only EAbort counts as the expected way out; any other exception ends the test as a
            // failure.
            aborted = true;
        }
        EXPECT_EQ(aborted, c.aborts);
        EXPECT_EQ(sink.previews.size(), c.previews);
        // The sink would answer an unexpected question by itself, so the list of dialogs is what
        // shows that none was asked.
        EXPECT_EQ(sink.dialogs.contains("TFRSor"), c.choice != 0);
        if (c.aborts)
            EXPECT_TRUE(sink.lastText().contains("Tasarım Değiştirme Yetkiniz Sistemde Bulunamadı."));
        // Whatever the path: controls back on, title gone, no host left.
        EXPECT_FALSE(FSDM->q->ControlsDisabled());
        EXPECT_TRUE(Program().ReportTitle.isEmpty());
        EXPECT_TRUE(FFastReport3.isNull());
    }
}

TEST_F(RunnerTest, RecordRunnerBindsTheSixthDatasetOrTheBranchTable)
{
    env.writeFile("FR3/SUBE.FR3", OneBandLayout("frDB6", "[frDB6.\"SUBEADI\"]"));
    // The sixth dataset is null, so frDB6 falls back to the branch table and prints "Merkez".
    RunFr3RecordReport("SUBE.FR3", FSDM->q, nullptr, nullptr, nullptr, nullptr, nullptr, false, false);
    TDDSet other;
    other.CommandText = "SELECT 'Şube B' AS SUBEADI";
    other.Open();
    // A dataset given in the sixth place wins over the branch table. It belongs to the test and
    // stays open after the run.
    RunFr3RecordReport("SUBE.FR3", FSDM->q, nullptr, nullptr, nullptr, nullptr, &other, false, false);
    ASSERT_EQ(sink.previews.size(), 2);
    EXPECT_EQ(FrxJoin(sink.previews[0]), "Merkez");
    EXPECT_EQ(FrxJoin(sink.previews[1]), "Şube B");
    EXPECT_TRUE(FFastReport3.isNull());

    // A host prepared beforehand is the one used, and freed afterwards.
    TFFastReport3::PrepareForm(42);
    // A QPointer turns null when its object is deleted, so it can tell later that this very host
    // was freed.
    QPointer<TFFastReport3> prepared = FFastReport3;
    env.writeFile("FR3/ID.FR3", OneBandLayout("frDB", "[GetRecordId]"));
    RunFr3RecordReport("ID.FR3", FSDM->q, nullptr, nullptr, nullptr, nullptr, nullptr, false, false);
    // The number 42 was given only to the prepared host, so a newly made one could not have
    // printed it.
    EXPECT_EQ(sink.previews.value(2).value(0), "42");
    EXPECT_TRUE(prepared.isNull());
}

TEST_F(RunnerTest, MissingRecordLayoutIsWrittenWithoutAQuestion)
{
    // The run asks for direct printing, yet with no layout there is nothing to print: the file is
    // created and neither a confirmation nor a print dialog appears.
    RunFr3RecordReport("YENI.FR3", FSDM->q, nullptr, nullptr, nullptr, nullptr, nullptr, true, false);
    EXPECT_TRUE(QFileInfo::exists(env.app("FR3/YENI.FR3")));
    EXPECT_EQ(sink.count(TMsgKind::Confirmation), 0);
    EXPECT_FALSE(sink.dialogs.contains("QPrintDialog"));
}

namespace {

class RecordPrintTest : public RunnerTest {
protected:
    void SetUp() override
    {
        // Skipping comes before the base SetUp, so a machine without CUPS builds no tables and
        // starts no server.
        if (const QString why = TPrivateCups::UnavailableReason(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        RunnerTest::SetUp();
        cups = std::make_unique<TPrivateCups>();
        // A fatal failure in SetUp also keeps the test body from running, so no test prints to a
        // server that is not there.
        ASSERT_TRUE(cups->isRunning()) << cups->error().toStdString();
        ASSERT_TRUE(cups->addQueue("ETIKET"));
        ASSERT_TRUE(cups->addQueue("ZARF"));
        env.writeFile("FR3/KZarf", OneBandLayout("frDB", "[frDB.\"ADI\"]"));
    }
    std::unique_ptr<TPrivateCups> cups;
};

} // namespace

// The three runs build on each other: the job counts and the cleared printer name of one are the
// starting point of the next.
TEST_F(RecordPrintTest, PrintOnTheRecordPrinterOrThroughThePrintDialog)
{
    // Direct print, no printer set: the print dialog decides; the printer is then cleared.
    sink.printers << "ETIKET";
    RunFr3RecordReport("KZarf", FSDM->q, nullptr, nullptr, nullptr, nullptr, nullptr, true, false);
    // The class name depends on which print dialog Qt creates, so both names are accepted.
    EXPECT_TRUE(sink.dialogs.contains("QPrintDialog") || sink.dialogs.contains("QUnixPrintDialog"))
        << sink.dialogs.join(",").toStdString();
    // Jobs reach the queue some time after the print call returns, so the test waits for them
    // instead of counting at once.
    ASSERT_TRUE(cups->waitForJobs("ETIKET", 1));

    // A record printer: no dialog.
    sink.dialogs.clear();
    Program().RecordReportPrinter = "ZARF";
    RunFr3RecordReport("KZarf", FSDM->q, nullptr, nullptr, nullptr, nullptr, nullptr, true, false);
    EXPECT_TRUE(sink.dialogs.isEmpty()) << sink.dialogs.join(",").toStdString();
    ASSERT_TRUE(cups->waitForJobs("ZARF", 1));
    // The printer name holds for one run only. The next run therefore meets the dialog again.
    EXPECT_TRUE(Program().RecordReportPrinter.isEmpty());

    // A cancelled dialog prints nothing.
    RunFr3RecordReport("KZarf", FSDM->q, nullptr, nullptr, nullptr, nullptr, nullptr, true, false);
    // Waits for the server to finish first, so a job sent by mistake would be counted. The one job
    // left is from the first run.
    ASSERT_TRUE(cups->waitUntilIdle());
    EXPECT_EQ(cups->jobs("ETIKET").size(), 1);
}

TEST_F(RecordPrintTest, TheQuestionDecidesAboveLevelFiveAndThePhoneBookPrintsThroughTheRunner)
{
    // Fills the hook through which the phone book prints; the assertion after it guards the calls
    // below, as an empty hook cannot be called.
    InstallReportEngine();
    ASSERT_TRUE(bool(RehberRecordReportRunner()));
    Program().UserLevel = 9;

    // Level 9 gets the question, and cancelling it must stop the run before any preview or print
    // dialog.
    sink.choices << rsVazgec;
    RehberRecordReportRunner()("KZarf", FSDM->q);
    EXPECT_TRUE(sink.previews.isEmpty());
    EXPECT_FALSE(sink.dialogs.contains("QPrintDialog"));

    sink.choices << rsYazdir;
    // Choosing print leads on to the print dialog, which needs a queued printer; without one the
    // sink would reject it and no job would arrive.
    sink.printers << "ZARF";
    RehberRecordReportRunner()("KZarf", FSDM->q);
    ASSERT_TRUE(cups->waitForJobs("ZARF", 1));

    sink.choices << rsEkran;
    RehberRecordReportRunner()("KZarf", FSDM->q);
    ASSERT_EQ(sink.previews.size(), 1);
    EXPECT_EQ(FrxJoin(sink.previews[0]), "Masa 1|Masa 2|Masa 3");
    // The hook is global and would otherwise stay filled for the tests that run later.
    RehberRecordReportRunner() = {};
}
