/*
 * Checks the report output window and its printer setup form, from page planning up to raw jobs
 * sent to a private CUPS server. The planning tests pass generated listings to free functions and
 * compare the returned lines, without a window or a database. The window tests share a fixture
 * holding a test database, a settings cache cleared before and after each test, and a message sink
 * that answers message boxes and records them. A test subclass of the window answers the file and
 * font dialogs. Settings must be written before the form or action that reads them runs.
 */
#include "Cikti.h"
#include "DosCikti.h"
#include "PrivateCups.h"
#include "PrnSetup.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "Settings.h"
#include "TestFSDM.h"
#include "PromptDialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPrinter>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QTextEdit>
#include <QButtonGroup>
#include <QAbstractButton>
#include <gtest/gtest.h>

namespace {

// ------------------------------------------------------------------ driver paging

QStringList report(int count)
{
    QStringList lines{"SATIS RAPORU", "ADI        TUTAR", "---------- -----"};
    for (int i = 3; i < count; ++i)
        lines << QStringLiteral("row%1").arg(i, 3, 10, QLatin1Char('0'));
    return lines;
}

// Indexes in the plan of the source lines (by their text) and of the page ends.
int indexOf(const QList<TDriverPrintLine>& plan, const QString& text)
{
    // Returns the first match, or -1 when the text is absent, so a result used as an offset needs
    // a check like the ASSERT_GE(at, 8) further down.
    for (int i = 0; i < plan.size(); ++i)
        if (plan.at(i).Text == text)
            return i;
    return -1;
}

// The number at the foot of the last page is not flagged PageEnd, so a plan of three pages yields
// two footers here.
QList<QString> pageFooters(const QList<TDriverPrintLine>& plan)
{
    QList<QString> footers;
    for (const auto& l : plan)
        if (l.PageEnd)
            footers << l.Text;
    return footers;
}

TEST(PlanDriverPages, HeadersRepeatedAndPagesNumbered)
{
    const QList<TDriverPrintLine> plan = PlanDriverPages(report(120), 55, false);
    EXPECT_EQ(pageFooters(plan), (QList<QString>{" Sayfa : 1 ", " Sayfa : 2 "}));

    // The first page breaks before line 55, later ones every 52 lines (104).
    for (const char* first : {"row055", "row104"}) {
        const int at = indexOf(plan, first);
        // Eight plan lines lie between the last row of one page and the first of the next. A
        // smaller index, or -1 for a missing row, would start the slice below outside the plan.
        ASSERT_GE(at, 8) << first;
        const QList<TDriverPrintLine> block = plan.mid(at - 8, 8);
        // Fields are text, bold and page end. The old page closes with a blank, a rule and its
        // footer; the new one opens with three blanks and the two repeated header lines. The
        // footer text is copied from the block because pageFooters has already checked it.
        const QList<TDriverPrintLine> expected{{"", false, false},
                                               {" ___________", true, false},
                                               {block[2].Text, true, true},
                                               {"", true, false},
                                               {"", true, false},
                                               {"", true, false},
                                               {"ADI        TUTAR", true, false},
                                               {"---------- -----", true, false}};
        EXPECT_EQ(block, expected) << first;
        EXPECT_FALSE(plan.at(at).Bold);
    }
    // Up to the first break plan and source indexes agree: row054 is at 54, then the blank at 55,
    // the rule at 56 and the footer at 57.
    EXPECT_EQ(plan.at(indexOf(plan, "row054") + 1).Text, "");
    EXPECT_TRUE(plan.at(indexOf(plan, "row054") + 3).PageEnd);

    // Title and header lines bold, then normal rows.
    EXPECT_TRUE(plan.at(0).Bold);
    EXPECT_TRUE(plan.at(2).Bold);
    EXPECT_FALSE(plan.at(3).Bold);

    // The last page is filled so that its number sits at the foot: 52 lines in all.
    ASSERT_GE(plan.size(), 2);
    EXPECT_EQ(plan.last().Text, " Sayfa : 3");
    EXPECT_EQ(plan.at(plan.size() - 2).Text, " ___________");
    // Footer 2 is at index 114, so the last page starts at 115. Three blanks, two headers and 16
    // rows make 21 lines, 29 filler lines follow, and the rule and number bring it to 52.
    const int lastPageStart = indexOf(plan, " Sayfa : 2 ") + 1;
    EXPECT_EQ(plan.size() - lastPageStart, 52);
}

struct TPlanCase {
    const char* name;
    QStringList lines;
    int linesPerPage;
    bool landscape;
    // Counts flagged footers only, so the last page of a paged listing is not included.
    int pageEnds;
    QString lineAfterFirstBreak;   // empty: no break expected
};

// Test names show the case, not its bytes.
void PrintTo(const TPlanCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlanDriverPagesTable : public ::testing::TestWithParam<TPlanCase> {};

TEST_P(PlanDriverPagesTable, Breaks)
{
    const TPlanCase& c = GetParam();
    const QList<TDriverPrintLine> plan = PlanDriverPages(c.lines, c.linesPerPage, c.landscape);
    EXPECT_EQ(pageFooters(plan).size(), c.pageEnds);
    // The search below stops only at a page end and would run off a plan without one, so cases
    // that expect no break must leave this text empty.
    if (!c.lineAfterFirstBreak.isEmpty()) {
        int firstEnd = 0;
        while (!plan.at(firstEnd).PageEnd)
            ++firstEnd;
        // Three blanks and two header lines follow the footer, which makes the sixth line after it
        // the first row of the new page.
        EXPECT_EQ(plan.at(firstEnd + 6).Text, c.lineAfterFirstBreak);
    }
}

QStringList withoutRule(int count)
{
    QStringList lines = report(count);
    // Equals signs do not count as the header rule, and without a header the plan gets no page
    // breaks at all.
    lines[2] = "==========";
    return lines;
}

// At 53 lines the later breaks come every 50, so 120 lines break at 53 and 100. At 3 lines the
// first break is before row003, and the step for later pages is 3 - 3 = 0, so no other break
// follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlanDriverPagesTable,
    ::testing::Values(
        // 75 * 210 / 297 = 53 lines per landscape page.
        TPlanCase{"LandscapeScalesThePage", report(120), 75, true, 2, "row053"},
        TPlanCase{"NoHeaderNoPages", withoutRule(120), 55, false, 0, {}},
        // Page lengths that would divide by zero break nothing more.
        TPlanCase{"ZeroLinesPerPage", report(120), 0, false, 0, {}},
        TPlanCase{"LaterPagesOfNoLines", report(20), 3, false, 1, "row003"}),
    [](const ::testing::TestParamInfo<TPlanCase>& info) { return std::string(info.param.name); });

TEST(PlanDriverPages, EqualsRuleTurnsBoldOnAfterTheHeaders)
{
    QStringList lines = report(10);
    // Blanks around the equals signs do not hide the rule. Ten lines fit on one page, so plan
    // index 5 is this very line; bold starts on it and carries over to the line after it.
    lines[5] = "  =====  ";
    const QList<TDriverPrintLine> plan = PlanDriverPages(lines, 55, false);
    EXPECT_FALSE(plan.at(4).Bold);
    EXPECT_TRUE(plan.at(5).Bold);
    EXPECT_TRUE(plan.at(6).Bold);
}

struct TOrientationCase {
    const char* name;
    int width;
    bool landscape;
    int fontSize;
    TOrientationAsk expected;
};

// Test names show the case, not its bytes.
void PrintTo(const TOrientationCase& c, std::ostream* os)
{
    *os << c.name;
}

class OrientationTable : public ::testing::TestWithParam<TOrientationCase> {};

TEST_P(OrientationTable, Asks)
{
    const TOrientationCase& c = GetParam();
    QStringList lines{"short", QString(c.width, 'x'), "x"};
    // Together with the three lines above, these put the 300-character line at index 17. If it
    // were measured, the width would come back as 300 instead of c.width.
    for (int i = 0; i < 14; ++i)
        lines << "x";
    lines << QString(300, 'y');   // the 17th line is not looked at
    int width = 0;
    EXPECT_EQ(OrientationQuestion(lines, c.landscape, 105, c.fontSize, &width), c.expected);
    EXPECT_EQ(width, c.width);
}

// The limit passed is 105 characters: 130 in portrait asks for landscape, while exactly 105 asks
// nothing. A listing of 90 in landscape is offered portrait at font size 9 but not at 10.
INSTANTIATE_TEST_SUITE_P(Cases, OrientationTable,
                         ::testing::Values(TOrientationCase{"WidePortrait", 130, false, 9, TOrientationAsk::Landscape},
                                           TOrientationCase{"NarrowPortrait", 105, false, 9, TOrientationAsk::None},
                                           TOrientationCase{"NarrowLandscapeSmallFont", 90, true, 9, TOrientationAsk::Portrait},
                                           TOrientationCase{"NarrowLandscapeBigFont", 90, true, 10, TOrientationAsk::None},
                                           TOrientationCase{"WideLandscape", 130, true, 9, TOrientationAsk::None}),
                         [](const ::testing::TestParamInfo<TOrientationCase>& info) { return std::string(info.param.name); });

TEST(ApproxPageCount, GuardsShortPages)
{
    EXPECT_EQ(ApproxPageCount(106, 55), 2);
    EXPECT_EQ(ApproxPageCount(80, 55), 2);
    // Page lengths of 2 and 0 fall back to the line count itself, as if each line took a page,
    // which also avoids a division by zero.
    EXPECT_EQ(ApproxPageCount(7, 2), 7);
    EXPECT_EQ(ApproxPageCount(7, 0), 7);
}

// ------------------------------------------------------------------ the window

// Answers the window's file and font dialogs.
class TTestCikti : public TFCikti {
public:
    QString saveName, openName;
    QString AskSaveFileName() override { return saveName; }
    QString AskOpenFileName() override { return openName; }
    bool AskFont(QFont& font) override
    {
        // The chosen font goes back through the reference, and true stands for an accepted dialog.
        font = QFont("DejaVu Sans Mono", 12);
        return true;
    }
};

class CiktiWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Values cached by an earlier test would otherwise hide what this test's own database
        // holds.
        ClearSettingCache();
        fx.db().schemaTable("CONFIG");
    }
    void TearDown() override { ClearSettingCache(); }

    // The stored value of a per-computer key; "<none>" without a row.
    QString stored(const QString& key)
    {
        // Queries the table directly instead of going through the settings cache, so a test sees
        // what was really written. A missing row stays distinct from a row holding empty text,
        // which the setup test depends on.
        const TQueryResult r = fx.db().company().OpenQuery(
            "SELECT VALUESTR FROM CONFIG WHERE SECTIONSTR=? AND KEYNAME=?", {PcSection("Printer"), key});
        return r.rowCount() == 0 ? QStringLiteral("<none>") : r.value(0, 0).toString();
    }

    TTestFSDM fx;
    TRecordingMessageSink sink;
};

TEST_F(CiktiWindow, ShowReadsThisComputersSettings)
{
    WritePcSetting("Printer", "Windows Çıktısında Satır Sayısı", "60");
    WritePcSetting("Printer", "Ekran Çıktı Font Büyüklüğü", "abc");
    WriteSetting("Rapor Tasarim", "Ekran Ciktisina Mudahale Edilemesin", "0");
    auto w = CreateForm<TTestCikti>();
    w->show();
    EXPECT_EQ(w->windowTitle(), "Rapor Çıktısı");
    EXPECT_EQ(w->ESS->text(), "60");
    EXPECT_EQ(w->EFB->text(), "9");
    EXPECT_EQ(w->M->font().pointSize(), 9);   // not a number: 9
    EXPECT_FALSE(w->M->isReadOnly());
    // Missing keys got the window's own defaults stored.
    EXPECT_EQ(stored("Ekran Çıktı Font Adı"), "Courier");
    EXPECT_EQ(stored("Windows Çıktısındaki Font Büyüklüğü"), "9");
    w->close();
}

TEST_F(CiktiWindow, SaveAsksAndReopens)
{
    auto w = CreateForm<TTestCikti>();
    w->SetLines({"Çorba  2", "İşkembe 1"});
    w->saveName = fx.appDir() + "Text/rapor.txt";
    QDir().mkpath(fx.appDir() + "Text");

    // Only one answer is queued, and the first click uses it up. The second click saves with the
    // list empty, so the sink's fallback answer has to accept.
    sink.answers = {TMsgAnswer::No};
    w->ToolButton6Click();
    EXPECT_FALSE(QFile::exists(w->saveName));
    ASSERT_EQ(sink.count(), 1);
    EXPECT_EQ(sink.shown[0].text, w->saveName + " Kaydedilsin mi ?");

    w->ToolButton6Click();
    ASSERT_TRUE(QFile::exists(w->saveName));
    // Emptying the window first means the lines compared below can only come from the file. The
    // Turkish letters also check that saving and loading agree on the encoding.
    w->SetLines({});
    w->openName = w->saveName;
    w->ToolButton1Click();
    EXPECT_EQ(w->Lines(), (QStringList{"Çorba  2", "İşkembe 1"}));
}

TEST_F(CiktiWindow, FontIsAppliedAndStored)
{
    auto w = CreateForm<TTestCikti>();
    w->ToolButton9Click();
    EXPECT_EQ(w->M->font().pointSize(), 12);
    EXPECT_EQ(stored("Ekran Çıktı Font Büyüklüğü"), "12");
    EXPECT_EQ(stored("Ekran Çıktı Font Adı"), w->M->font().family());
}

TEST_F(CiktiWindow, KeysActWithoutAltOnly)
{
    auto w = CreateForm<TTestCikti>();
    QKeyEvent withAlt(QEvent::KeyPress, Qt::Key_F6, Qt::AltModifier);
    // A false result leaves the key unhandled, so Alt combinations remain free for other uses.
    EXPECT_FALSE(w->FormKeyDown(&withAlt));
    EXPECT_EQ(sink.count(), 0);
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier);
    EXPECT_TRUE(w->FormKeyDown(&plain));
    ASSERT_EQ(sink.count(), 1);
    EXPECT_EQ(sink.lastText(), "Filtreleme Ekranındayken Çıktı Türü Olarak Excel Seçiniz");
}

TEST_F(CiktiWindow, LineCountBox)
{
    auto w = CreateForm<TTestCikti>();
    w->SetLines(report(106));
    w->ToolBar1DblClick();
    EXPECT_EQ(sink.lastText(), "Satir Sayisi:106  Yaklaşık Sayfa Sayısı:2");
    // The page length is read again on each double click, so the open window follows the change.
    // Two lines are too short a page, hence 106 pages for 106 lines.
    WritePcSetting("Printer", "DOS Çıktı Satır Sayısı", "2");
    w->ToolBar1DblClick();
    EXPECT_EQ(sink.lastText(), "Satir Sayisi:106  Yaklaşık Sayfa Sayısı:106");
}

TEST_F(CiktiWindow, RawPrintCancelledPrintsNothing)
{
    if (const QString why = TPrivateCups::UnavailableReason(); !why.isEmpty())
        GTEST_SKIP() << "No private CUPS server: " << why.toStdString();
    TPrivateCups cups;
    ASSERT_TRUE(cups.isRunning()) << cups.error().toStdString();
    // The test gives the chooser no queue name, so the job has to reach the server's default
    // printer.
    ASSERT_TRUE(cups.addQueue("MUTFAK") && cups.setDefault("MUTFAK")) << cups.error().toStdString();
    // Headers are repeated at page breaks only, so this two-line listing must print without them.
    Program().PageHeader1 = "ADI";
    Program().PageHeader2 = "---";

    auto w = CreateForm<TTestCikti>();
    w->show();
    w->SetLines({"Masa 4", "Çay 2"});
    sink.answers = {TMsgAnswer::Cancel};
    // The question comes before any print file is made, so Cancel leaves no file. The job count of
    // 1 at the end shows that it left no job either.
    EXPECT_EQ(w->ToolButton4Click().Result, TPrintResult::Cancelled);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(QFile::exists(fx.appDir() + "Temp/Dokum0.Txt"));
    EXPECT_EQ(FDosCikti, nullptr);   // the chooser is freed in every case

    sink.answers = {TMsgAnswer::Yes};
    const TPrintOutcome outcome = w->ToolButton4Click();
    ASSERT_TRUE(outcome.IsPrinted()) << outcome.Text.toStdString();
    ASSERT_TRUE(cups.waitForJobs("MUTFAK", 1));
    // The condensed command byte follows the text of the first line, and \x80 is Ç in the DOS code
    // page. The literal is split because the "a" would otherwise be read as part of the hex
    // escape.
    EXPECT_TRUE(cups.jobs("MUTFAK").first().startsWith("Masa 4\x0f\r\n\x80" "ay 2\r\n"));
    EXPECT_EQ(cups.jobs("MUTFAK").size(), 1);
    EXPECT_EQ(sink.shown.last().source, "FDosCikti");
    w->close();
}

TEST_F(CiktiWindow, RawPrintFailureIsShown)
{
    if (const QString why = TPrivateCups::UnavailableReason(); !why.isEmpty())
        GTEST_SKIP() << "No private CUPS server: " << why.toStdString();
    TPrivateCups cups;   // no printers at all
    ASSERT_TRUE(cups.isRunning()) << cups.error().toStdString();
    auto w = CreateForm<TTestCikti>();
    w->SetLines({"Masa 4"});
    EXPECT_EQ(w->ToolButton4Click().Result, TPrintResult::Failed);
    ASSERT_EQ(sink.count(), 2);   // the chooser, then the failure
    EXPECT_EQ(sink.shown[1].text, "Error:OpenPrinter!");
}

TEST_F(CiktiWindow, DialogsDoNotWaitUnderTheSeam)
{
    // Uses the window class itself, whose real dialog hooks must return at once here and leave
    // both the lines and the message sink untouched.
    auto w = CreateForm<TFCikti>();
    w->SetLines(report(10));
    w->ToolButton6Click();   // save
    w->ToolButton1Click();   // open
    w->ToolButton9Click();   // font
    w->ToolButton7Click();   // driver print
    EXPECT_EQ(sink.count(), 0);
    EXPECT_EQ(w->Lines(), report(10));
}

TEST(PaintDriverPages, OnePrinterPagePerPlannedPage)
{
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.path() + "/out.pdf");
    printer.setPageSize(QPageSize(QPageSize::A4));
    TFCikti::PaintDriverPages(printer, PlanDriverPages(report(120), 55, false), QFont("DejaVu Sans Mono", 8));
    QFile pdf(dir.path() + "/out.pdf");
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // The newline keeps the "/Type /Pages" tree node out of the count. Two flagged page ends plus
    // the last page give three.
    EXPECT_EQ(pdf.readAll().count("/Type /Page\n"), 3);
}

TEST_F(CiktiWindow, SetupSavesThisComputersKeys)
{
    auto w = CreateForm<TTestCikti>();
    auto setup = CreateForm<TFPrnSetup>();
    setup->EkranFontSize->setCurrentText("12");
    setup->EkranFontName->setText("");          // empty: not written
    setup->WinSatS->setCurrentText("60");
    setup->WinFontSize->setText("");             // empty: not written
    setup->WinFontName->setText("DejaVu Sans Mono");
    setup->DosSatS->setCurrentText("50");
    setup->DosKoyu->setText("");                 // always written
    setup->DosDar->setText("027015");
    setup->RGCiktiItems->button(2)->setChecked(true);
    Program().ListOutputType = 0;

    setup->BtnPostClick();

    EXPECT_EQ(stored("Ekran Çıktı Font Büyüklüğü"), "12");
    EXPECT_EQ(stored("Ekran Çıktı Font Adı"), "<none>");
    EXPECT_EQ(stored("Windows Çıktısında Satır Sayısı"), "60");
    EXPECT_EQ(stored("Windows Çıktısındaki Font Büyüklüğü"), "<none>");
    EXPECT_EQ(stored("Windows Çıktısındaki Font Adı"), "DejaVu Sans Mono");
    EXPECT_EQ(stored("DOS Çıktı Satır Sayısı"), "50");
    EXPECT_EQ(stored("DOS Çıktı Koyu Yazı Komutu"), "");
    EXPECT_EQ(stored("DOS Çıktı Dar Yazı Modu"), "027015");
    EXPECT_EQ(Program().ListOutputType, 2);
    EXPECT_EQ(setup->ModalResult(), mrOk);
    // The open window follows.
    EXPECT_EQ(w->ESS->text(), "60");
    EXPECT_EQ(w->M->font().pointSize(), 12);
    // Program() outlives the test, so the list output type is put back for the tests that follow.
    Program().ListOutputType = 0;
}

TEST_F(CiktiWindow, SetupShowsTheStoredValues)
{
    WritePcSetting("Printer", "DOS Çıktı Satır Sayısı", "47");
    Program().ListOutputType = 3;
    auto setup = CreateForm<TFPrnSetup>();
    setup->show();
    EXPECT_EQ(setup->windowTitle(), "Ekran ve Yazıcı Ayarları");
    EXPECT_EQ(setup->DosSatS->currentText(), "47");
    // No row is written for this key, nor for the next two, so the form's own fallbacks appear.
    // They differ from the window's, which stores Courier and 9.
    EXPECT_EQ(setup->EkranFontName->text(), "Courier New");
    EXPECT_EQ(setup->WinFontSize->text(), "8");
    EXPECT_EQ(setup->DosKoyu->text(), "027014");
    EXPECT_EQ(setup->RGCiktiItems->checkedId(), 3);
    setup->close();
    Program().ListOutputType = 0;
}

} // namespace
