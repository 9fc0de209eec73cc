/*
 * Checks raw DOS printing in two layers: the functions that page a listing or bill and turn it
 * into bytes, and whole print calls against a private CUPS server. The paging tests compare line
 * lists directly. The server tests then rebuild the expected bytes with those same functions and
 * compare them with what the queue received. One server serves all tests of a suite, so each test
 * notes the number of jobs already in the queue and looks only at later ones. Jobs arrive
 * asynchronously, so waiting has to come before reading them.
 */
#include "AppPaths.h"
#include "CodePage.h"
#include "DosCikti.h"
#include "DosPrint.h"
#include "PrivateCups.h"
#include "RecordingMessageSink.h"
#include "Settings.h"
#include "TestFSDM.h"
#include "TranPrn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QChar FF(12);
const QChar SI(15);

QStringList numberedLines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0'));
    return lines;
}

// The default arguments, with 55 lines per page, match what the print calls use when nothing is
// stored. The server tests rely on this when they rebuild the expected bytes.
TDosPrintSettings settings(int linesPerPage, bool condensed = true, bool finalFormFeed = true, int billFirst = 40)
{
    TDosPrintSettings s;
    s.LinesPerPage = linesPerPage;
    s.Condensed = condensed;
    s.FinalFormFeed = finalFormFeed;
    s.BillFirstPageLines = billFirst;
    return s;
}

// Indexes of the lines that end a page (the closing form-feed line not counted).
QList<int> pageEnds(const QStringList& lines, const QString& mark)
{
    QList<int> ends;
    // The second condition matters when the mark is a lone form feed: the closing line would then
    // match as well and look like one more page end.
    for (int i = 0; i < lines.size(); ++i)
        if (lines.at(i).endsWith(mark) && lines.at(i) != QString(FF))
            ends << i;
    return ends;
}

// ------------------------------------------------------------------ raw paging

struct TLinesCase {
    const char* name;
    QStringList lines;
    QString h1, h2;
    TDosPrintSettings s;
    QList<int> ends;                       // lines ending with FF
    // Pairs of output index and expected text; besides header copies they also hold the row that
    // follows a break, which shows that no source line was lost.
    QList<QPair<int, QString>> expectAt;   // inserted header copies
    int size;
};

// Test names show the case, not its bytes.
void PrintTo(const TLinesCase& c, std::ostream* os)
{
    *os << c.name;
}

class PageDosLinesTable : public ::testing::TestWithParam<TLinesCase> {};

TEST_P(PageDosLinesTable, PagesAsSet)
{
    const TLinesCase& c = GetParam();
    const QStringList out = PageDosLines(c.lines, c.h1, c.h2, c.s);
    EXPECT_EQ(pageEnds(out, QString(FF)), c.ends);
    for (const auto& [index, text] : c.expectAt) {
        ASSERT_LT(index, out.size());
        EXPECT_EQ(out.at(index), text) << "line " << index;
    }
    EXPECT_EQ(out.size(), c.size);
    // The condensed command is appended to the first line rather than put on a line of its own, so
    // it adds nothing to the size.
    EXPECT_EQ(out.first().endsWith(SI), c.s.Condensed);
    EXPECT_EQ(out.last() == QString(FF), c.s.FinalFormFeed);
}

QStringList withFoundHeaders(int count, int ruleAt)
{
    QStringList lines = numberedLines(count);
    // The titles go on the line before the rule, as paging without given headers copies both of
    // these lines to later pages.
    lines[ruleAt - 1] = QStringLiteral("ADI        TUTAR");
    lines[ruleAt] = QStringLiteral("---------- -----");
    return lines;
}

// Breaks fall on output indexes that are multiples of the page length minus one: 54 and 108 for
// 55, or 9, 18 and 27 for 10. In the first case, 120 lines, two header pairs and the closing form
// feed make 125. A length of 3 leaves two lines per page, which the two headers would fill
// completely.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageDosLinesTable,
    ::testing::Values(
        // Inserted header lines count towards the next page.
        TLinesCase{"HeadersGiven", numberedLines(120), "H1", "H2", settings(55), {54, 108},
                   {{55, "H1"}, {56, "H2"}, {57, "L055"}, {109, "H1"}, {110, "H2"}, {111, "L107"}}, 125},
        TLinesCase{"NoPaging", numberedLines(120), "H1", "H2", settings(0), {}, {{1, "L001"}}, 121},
        TLinesCase{"NoFinalFormFeed", numberedLines(120), "H1", "H2", settings(55, true, false), {54, 108}, {}, 124},
        TLinesCase{"NoCondensed", numberedLines(10), {}, {}, settings(55, false), {}, {{0, "L000"}}, 11},
        TLinesCase{"WithoutHeadersOnlyFormFeeds", numberedLines(120), {}, {}, settings(55), {54, 108}, {{55, "L055"}}, 121},
        TLinesCase{"HeadersFoundInLines", withFoundHeaders(30, 4), {}, {}, settings(10), {9, 18, 27},
                   {{10, "ADI        TUTAR"}, {11, "---------- -----"}, {12, "L010"}, {19, "ADI        TUTAR"}}, 37},
        // The rule line must be the fourth line or later.
        TLinesCase{"RuleTooEarlyIsNoHeader", withFoundHeaders(30, 2), {}, {}, settings(10), {9, 18, 27}, {{10, "L010"}}, 31},
        // A page length of one line would divide by zero.
        TLinesCase{"OneLinePagesDoNotBreak", numberedLines(10), "H1", "H2", settings(1), {}, {}, 11},
        // Pages too short to hold the repeated headers break without them (else the
        // headers would break pages themselves without end).
        TLinesCase{"ShortPagesSkipHeaders", numberedLines(10), "H1", "H2", settings(3), {2, 4, 6, 8}, {{3, "L003"}}, 11}),
    [](const ::testing::TestParamInfo<TLinesCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ bill paging

TEST(PageDosBill, FirstPageLongerThanTheOthers)
{
    const QStringList out = PageDosBill(numberedLines(120), "H1", "H2", settings(55));
    const QString pageEnd = FF + BillPaperCommand;
    // The literal is split because "c0" would otherwise be read as part of the hex escape.
    EXPECT_EQ(BillPaperCommand, QString::fromLatin1("\x1b" "c0\x04"));
    // The first page runs through index 40. Later breaks are 40 - 15 = 25 output lines apart, at
    // 60, 85 and 110, so the second page is shorter with its 20 lines, two of them headers.
    EXPECT_EQ(pageEnds(out, pageEnd), (QList<int>{40, 60, 85, 110}));
    EXPECT_EQ(out.at(41), "H1");
    EXPECT_EQ(out.at(42), "H2");
    EXPECT_EQ(out.at(40), "L040" + pageEnd);
    EXPECT_EQ(out.at(61), "H1");
    // Four breaks add two header lines each, and the closing form feed adds one.
    EXPECT_EQ(out.size(), 120 + 8 + 1);
}

struct TBillGuardCase {
    const char* name;
    int linesPerPage;
    int first;
    QList<int> ends;
};

// Test names show the case, not its bytes.
void PrintTo(const TBillGuardCase& c, std::ostream* os)
{
    *os << c.name;
}

class PageDosBillGuards : public ::testing::TestWithParam<TBillGuardCase> {};

TEST_P(PageDosBillGuards, Breaks)
{
    const TBillGuardCase& c = GetParam();
    const QStringList out = PageDosBill(numberedLines(60), {}, {}, settings(c.linesPerPage, true, true, c.first));
    EXPECT_EQ(pageEnds(out, FF + BillPaperCommand), c.ends);
}

// A page length of 0 switches paging off; otherwise the breaks follow from the first page's
// length. With 20, later pages hold 20 - 15 = 5 lines, so breaks run from 20 to 55 in fives, and
// 60 is past the last index.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageDosBillGuards,
    ::testing::Values(TBillGuardCase{"PagingOff", 0, 40, {}},
                      // Later pages of F - 15 lines or less: only the first page breaks.
                      TBillGuardCase{"FirstPage15", 55, 15, {15}},
                      TBillGuardCase{"FirstPage0", 55, 0, {}},
                      TBillGuardCase{"FirstPage20", 55, 20, {20, 25, 30, 35, 40, 45, 50, 55}}),
    [](const ::testing::TestParamInfo<TBillGuardCase>& info) { return std::string(info.param.name); });

TEST(PageDosBill, ShortLaterPagesTerminateWithoutHeaderCopies)
{
    // A first page of 17 leaves 17 - 15 = 2 lines for later pages, just the size of the two
    // headers. Copying them there would fill page after page without using up any bill lines.
    const QStringList out = PageDosBill(numberedLines(40), "H1", "H2", settings(55, true, true, 17));
    EXPECT_EQ(out.count("H1"), 1);   // after the first page only
    EXPECT_FALSE(pageEnds(out, FF + BillPaperCommand).isEmpty());
}

// ------------------------------------------------------------------ pieces

TEST(SplitBillPieces, OnePiecePerPageEnd)
{
    // The bill breaks once, after L040. Two headers and nine rows are left, too few to reach the
    // next break at index 60.
    const QStringList paged = PageDosBill(numberedLines(50), "H1", "H2", settings(55));
    const QList<QStringList> pieces = SplitBillPieces(paged);
    ASSERT_EQ(pieces.size(), 2);   // the page break and the closing form feed; the blank rest is no piece
    EXPECT_EQ(pieces[0].size(), 41);
    // The paper command that followed this form feed is cut off here and opens the next piece
    // instead, so it is sent with the paper it applies to.
    EXPECT_EQ(pieces[0].last(), "L040" + QString(FF));
    EXPECT_EQ(pieces[0].first(), "L000" + QString(SI));

    QStringList second;
    second << BillPaperCommand;
    // Eleven blank lines go in after the paper command and before the repeated headers.
    for (int i = 0; i < 11; ++i)
        second << QString();
    second << "H1" << "H2";
    for (int i = 41; i < 50; ++i)
        second << QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0'));
    second << QString(FF);
    EXPECT_EQ(pieces[1], second);
}

TEST(SplitBillPieces, TextAfterTheLastFormFeedIsALastPiece)
{
    const QStringList paged = PageDosBill(numberedLines(50), {}, {}, settings(55, false, false));
    const QList<QStringList> pieces = SplitBillPieces(paged);
    ASSERT_EQ(pieces.size(), 2);
    EXPECT_EQ(pieces[1].first(), BillPaperCommand);
    // The paper command, eleven blank lines and the rows L041 to L049 make 21 lines. With no
    // closing form feed to end it, this rest must still be kept as a piece.
    EXPECT_EQ(pieces[1].size(), 1 + 11 + 9);
    EXPECT_EQ(pieces[1].last(), "L049");
}

TEST(PrintFileBytes, CodePageAndLineEnds)
{
    // A character the code page lacks, here the euro sign, becomes "?". Lines end in CR LF, even
    // the one that holds only a form feed.
    const QByteArray bytes = PrintFileBytes({QStringLiteral("Çay") + SI, QString(FF), QStringLiteral("€")}, "CP857");
    EXPECT_EQ(bytes, QByteArray("\x80" "ay\x0f\r\n\x0c\r\n?\r\n"));
}

// ------------------------------------------------------------------ through a CUPS server

class DosPrintCups : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Only leaves the server unstarted; the skip itself is issued in SetUp, which runs for
        // each test.
        if (!TPrivateCups::UnavailableReason().isEmpty())
            return;
        s_cups = new TPrivateCups;
        // CLOSED exists but refuses jobs, which gives a failure different from an unknown queue
        // name. The first step that fails ends the chain and leaves s_ready false.
        s_ready = s_cups->isRunning() && s_cups->addQueue("KITCHEN") && s_cups->addQueue("CLOSED")
                  && s_cups->reject("CLOSED");
    }
    static void TearDownTestSuite()
    {
        delete s_cups;
        s_cups = nullptr;
    }

    void SetUp() override
    {
        if (const QString why = TPrivateCups::UnavailableReason(); !why.isEmpty())
            GTEST_SKIP() << "No private CUPS server: " << why.toStdString();
        ASSERT_TRUE(s_ready) << s_cups->error().toStdString();
        ClearSettingCache();
        fx.db().schemaTable("CONFIG");
        chooser = std::make_unique<TFDosCikti>();
        ASSERT_TRUE(chooser->SelectPrinter("KITCHEN"));
        // Jobs of earlier tests stay listed on the shared server, so newJobs() takes only those
        // from this position on.
        before = s_cups->jobs("KITCHEN").size();
    }
    void TearDown() override { ClearSettingCache(); }

    QList<QByteArray> newJobs() const { return s_cups->jobs("KITCHEN").mid(before); }

    static QString jobTitle(int jobId)
    {
        cups_job_t* jobs = nullptr;
        // Finished jobs are asked for too, since the job may be done by now. On failure CUPS
        // returns -1, the loop does not run and the title stays empty.
        const int n = cupsGetJobs(&jobs, "KITCHEN", 0, CUPS_WHICHJOBS_ALL);
        QString title;
        for (int i = 0; i < n; ++i)
            if (jobs[i].id == jobId)
                title = QString::fromUtf8(jobs[i].title);
        cupsFreeJobs(n, jobs);
        return title;
    }


    static TPrivateCups* s_cups;
    static bool s_ready;
    TTestFSDM fx;
    TRecordingMessageSink sink;
    std::unique_ptr<TFDosCikti> chooser;
    int before = 0;
};

TPrivateCups* DosPrintCups::s_cups = nullptr;
bool DosPrintCups::s_ready = false;

TEST_F(DosPrintCups, PrintFileReachesThePrinterUnchanged)
{
    QStringList lines = numberedLines(70);
    lines[5] = QStringLiteral("Çorba  İşkembe  1 adet");
    const TPrintOutcome outcome = DosPrintLines(lines, "ADI", "----");
    ASSERT_TRUE(outcome.IsPrinted()) << outcome.Text.toStdString();
    // On success the outcome text is the path of the print file, although the file itself is
    // already gone.
    EXPECT_EQ(outcome.Text, fx.appDir() + "Temp/Dokum0.Txt");
    EXPECT_FALSE(QFile::exists(outcome.Text)) << "the spooler took the job: the ticket is not left on disk";

    const QByteArray file = PrintFileBytes(PageDosLines(lines, "ADI", "----", settings(55)), "CP857");
    EXPECT_TRUE(file.contains("\x80orba  \x98\x9fkembe"));
    // Waiting for the total count, old jobs included, keeps the comparison from running before the
    // job has arrived.
    ASSERT_TRUE(s_cups->waitForJobs("KITCHEN", before + 1));
    EXPECT_EQ(newJobs(), QList<QByteArray>{file});
    // Without a document name the job is named after the print file.
    EXPECT_EQ(jobTitle(TranPrn1().JobId()), outcome.Text);
    EXPECT_EQ(sink.count(), 0);
}

TEST_F(DosPrintCups, SettingsOfThisComputerDecideTheFile)
{
    WritePcSetting("Printer", "DOS Çıktısında Dar Yazı Komutu Gönder", "0");
    // With paging off the headers passed in are not used either, so the job must equal the bare
    // lines: no condensed command, no form feed, no header copies.
    WritePcSetting("Printer", "DOS Çıktı Satır Sayısı", "elli");   // not a number: no page breaks
    WritePcSetting("Printer", "Sayfa Sonu Komutu Gonder", "0");
    WritePcSetting("Printer", "DOS Çıktı Kod Sayfası", "CP850");
    QStringList lines = numberedLines(120);
    lines[0] = QStringLiteral("Çğ");
    const TPrintOutcome outcome = DosPrintLines(lines, "H1", "H2");
    ASSERT_TRUE(outcome.IsPrinted()) << outcome.Text.toStdString();
    ASSERT_TRUE(s_cups->waitForJobs("KITCHEN", before + 1));
    EXPECT_EQ(newJobs().first(), PrintFileBytes(lines, "CP850"));
    // CP850 has Ç at \x80 but no ğ, which turns into "?".
    EXPECT_TRUE(newJobs().first().startsWith("\x80?\r\n"));
}

struct TFailureCase {
    const char* name;
    const char* printer;   // nullptr: no chooser
    const char* text;
};

// Test names show the case, not its bytes.
void PrintTo(const TFailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class DosPrintFailures : public DosPrintCups, public ::testing::WithParamInterface<TFailureCase> {};

TEST_P(DosPrintFailures, FailureIsTheOutcomeNotASuccess)
{
    const TFailureCase& c = GetParam();
    // An empty name is not a null pointer, so that case types an empty text here and keeps the
    // chooser. The box must be editable, because otherwise Qt ignores a text that is not in its
    // list.
    if (c.printer)
        chooser->PCB->setEditable(true), chooser->PCB->setCurrentText(c.printer);
    else
        chooser.reset();
    const TPrintOutcome outcome = DosPrintLines(numberedLines(5), {}, {});
    EXPECT_EQ(outcome.Result, TPrintResult::Failed);
    EXPECT_TRUE(outcome.Text.startsWith(c.text)) << outcome.Text.toStdString();
    EXPECT_EQ(sink.count(), 0);   // the caller decides what the user is told
    // A ticket that did not print may stay behind for the next try, readable by its owner only.
    const QFileInfo left(PrintFileFolder() + "Dokum0.Txt");
    ASSERT_TRUE(left.exists());
    // No bit for group or others may be set, as the ticket's contents stay on disk after a
    // failure.
    EXPECT_EQ(left.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
    // Without this wait the queue could look empty merely because a job was still on its way.
    ASSERT_TRUE(s_cups->waitUntilIdle());
    EXPECT_TRUE(newJobs().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, DosPrintFailures,
                         ::testing::Values(TFailureCase{"UnknownQueue", "NO_SUCH_PRINTER", "Error:OpenPrinter!"},
                                           TFailureCase{"RejectingQueue", "CLOSED", "Error:StartDocPrinter!"},
                                           TFailureCase{"EmptyName", "", "Error:OpenPrinter!"},
                                           TFailureCase{"NoChooser", nullptr, "Error:OpenPrinter!"}),
                         [](const ::testing::TestParamInfo<TFailureCase>& info) { return std::string(info.param.name); });

TEST_F(DosPrintCups, FileHeldByAnotherPrintTakesTheNextNumber)
{
    const QString folder = PrintFileFolder();
    // O_CREAT makes the file but not its folder, so the folder has to exist once PrintFileFolder()
    // has returned.
    const int fd = ::open(QFile::encodeName(folder + "Dokum0.Txt").constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // flock locks belong to the open file description, so this one blocks the print call even
    // within the same process. It must be held until DosPrintLines returns; closing the descriptor
    // releases it.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const TPrintOutcome outcome = DosPrintLines(numberedLines(3), {}, {});
    ::close(fd);
    ASSERT_TRUE(outcome.IsPrinted()) << outcome.Text.toStdString();
    EXPECT_TRUE(outcome.Text.endsWith("/Temp/Dokum1.Txt")) << outcome.Text.toStdString();
}

TEST_F(DosPrintCups, NoPrintFileIsAFailure)
{
    // "Temp" taken by a file: no print file can be made under any number.
    QFile blocker(fx.appDir() + "Temp");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const TPrintOutcome outcome = DosPrintLines(numberedLines(3), {}, {});
    EXPECT_EQ(outcome.Result, TPrintResult::Failed);
    EXPECT_TRUE(outcome.Text.startsWith("Yazdırma dosyası oluşturulamadı")) << outcome.Text.toStdString();
    ASSERT_TRUE(s_cups->waitUntilIdle());
    EXPECT_TRUE(newJobs().isEmpty());
}

TEST_F(DosPrintCups, LongBillInPiecesIsOneJobPerPage)
{
    const TPrintOutcome outcome = DosPrintBill(numberedLines(50), "H1", "H2");
    ASSERT_TRUE(outcome.IsPrinted()) << outcome.Text.toStdString();
    ASSERT_TRUE(s_cups->waitForJobs("KITCHEN", before + 2));
    // Two jobs are already there at this point; waiting for idle lets an unwanted third one show
    // up before the count is checked.
    ASSERT_TRUE(s_cups->waitUntilIdle());
    const QList<QByteArray> jobs = newJobs();
    ASSERT_EQ(jobs.size(), 2);
    const QList<QStringList> pieces = SplitBillPieces(PageDosBill(numberedLines(50), "H1", "H2", settings(55)));
    EXPECT_EQ(jobs[0], PrintFileBytes(pieces[0], "CP857"));
    EXPECT_EQ(jobs[1], PrintFileBytes(pieces[1], "CP857"));
    EXPECT_TRUE(jobs[0].endsWith("L040\x0c\r\n"));
    QByteArray secondStart("\x1b" "c0\x04\r\n");
    for (int i = 0; i < 11; ++i)
        secondStart += "\r\n";   // room to load the next paper
    // The second job opens with the paper command and eleven blank lines, and the headers come
    // only after them.
    EXPECT_TRUE(jobs[1].startsWith(secondStart + "H1\r\nH2\r\nL041"));
    // Asked once, between the two pieces.
    ASSERT_EQ(sink.count(), 1);
    EXPECT_EQ(sink.shown[0].kind, TMsgKind::Information);
    EXPECT_EQ(sink.shown[0].text, BillNextPagePrompt);
}

TEST_F(DosPrintCups, LongBillWithoutClosingFormFeedKeepsItsLastPage)
{
    WritePcSetting("Printer", "Sayfa Sonu Komutu Gonder", "0");
    // With the closing form feed off, the last page ends in plain text, and splitting only at form
    // feeds would lose L041 to L049.
    ASSERT_TRUE(DosPrintBill(numberedLines(50), {}, {}).IsPrinted());
    ASSERT_TRUE(s_cups->waitForJobs("KITCHEN", before + 2));
    ASSERT_TRUE(s_cups->waitUntilIdle());
    ASSERT_EQ(newJobs().size(), 2);
    EXPECT_TRUE(newJobs()[1].endsWith("L049\r\n"));
}

TEST_F(DosPrintCups, LongBillInOneJobWhenPiecesAreOff)
{
    WriteSetting("Adisyon", "Uzun Adisyonlari 2 sayfada bas", "0");
    ASSERT_TRUE(DosPrintBill(numberedLines(50), "H1", "H2").IsPrinted());
    ASSERT_TRUE(s_cups->waitForJobs("KITCHEN", before + 1));
    ASSERT_TRUE(s_cups->waitUntilIdle());
    ASSERT_EQ(newJobs().size(), 1);
    // The job is the unsplit paging result, so the paper command stays behind the form feed of
    // L040 and no blank lines are added for loading paper.
    EXPECT_EQ(newJobs()[0], PrintFileBytes(PageDosBill(numberedLines(50), "H1", "H2", settings(55)), "CP857"));
    EXPECT_EQ(sink.count(), 0);
}

TEST_F(DosPrintCups, FailedPieceStopsTheBill)
{
    chooser->PCB->setEditable(true);
    chooser->PCB->setCurrentText("CLOSED");
    const TPrintOutcome outcome = DosPrintBill(numberedLines(50), "H1", "H2");
    EXPECT_EQ(outcome.Result, TPrintResult::Failed);
    // The print server's reason follows the failure, so that the log says why.
    EXPECT_EQ(outcome.Text, "Error:StartDocPrinter! (yazıcı sunucusu: Destination \"CLOSED\" is not accepting jobs.)");
    // The first of the two pieces is refused, so the bill ends before the prompt and the second
    // piece is not sent.
    EXPECT_EQ(sink.count(), 0);   // no prompt for a next page
}

} // namespace
