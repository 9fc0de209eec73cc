/*
 * Runs the order scanner and its window against a private CUPS server and an embedded database,
 * then compares three records of each scan: the jobs the server received, the marks in the tables
 * and the log or failure list. A test inserts bills and lines, calls ScanOrders(), ScanBills() or
 * the window's tick directly, and waits for the server before it reads jobs. The recurring rule is
 * that a ticket's lines are marked when it printed and stay unsent when it did not, so that a
 * repeated scan neither loses nor doubles a ticket. The later tests disturb this on purpose with
 * crashes, locks, refused jobs and unreadable settings.
 */
#include "OrderScanner.h"
#include "RecordingMessageSink.h"
#include "ScannerFixture.h"
#include "Settings.h"
#include "SiparisMain.h"
#include "StatementRecorder.h"

#include "AppPaths.h"
#include "CodePage.h"
#include "CupsSpool.h"
#include "PrintJournal.h"
#include "TranPrn.h"

#include <QFileInfo>
#include <QJsonArray>
#include <cups/cups.h>

#include <QLabel>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The jobs hold the printer's code page bytes and not UTF-8, so a text has to be converted before
// it can be found in them.
QByteArray cp857(const QString& s)
{
    return ToCodePage(s);
}

// Tells that at least one job holds the text, not how many do; the tests check the number of jobs
// separately.
bool jobsContain(const QList<QByteArray>& jobs, const QString& text)
{
    for (const QByteArray& j : jobs)
        if (j.contains(cp857(text)))
            return true;
    return false;
}

class OrderScannerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a usable CUPS server the test is skipped here. GoogleTest then does not run its
        // body, so f may stay empty.
        if (const QString why = TPrivateCups::UnavailableReason(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        // Made here and not as a plain member, so that nothing is built before the check for the
        // CUPS server.
        f = std::make_unique<TScannerFixture>();
        // Switched off so that the department list on the next line decides which bills are
        // scanned.
        WriteSetting("POCKET", "Tarama Islemini Butun Departmanlarda Yap", "0");
        WritePcSetting("POCKET", "Siparis Yazdiracagi Departman Kodlari", "01,02");
        WriteSetting("Yazici Ayarlari", "01 Nolu Departman 1.GrupYazicisi", "SICAK");
        WriteSetting("Yazici Ayarlari", "01 Nolu Departman 2.GrupYazicisi", "SOGUK");
        WriteSetting("Yazici Ayarlari", "02 Nolu Departman 1.GrupYazicisi", "BAHCE");
        WriteSetting("Yazici Ayarlari", "01 Nolu Departman Adisyon Yazicisi", "KASA");
        f->product(1, "Köfte", "ANA", 1);
        f->product(2, "Çoban Salata", "SALATA", 2);
        f->product(3, "Ayran", "ICECEK", 3);          // place 3: no group printer
        f->product(4, "Servis Notu", "NOT", 1, "NOT");  // a group that is not "URUN"
        // The apostrophe in the table number shows up any statement that does not bind or quote
        // it.
        f->table("A'1", "01");
        f->table("B2", "01");
        f->table("Z5", "01", "TERAS");
    }

    // Declared first and so destroyed last, after the scanner. The scanner itself is constructed
    // before SetUp() fills this pointer.
    std::unique_ptr<TScannerFixture> f;
    TRecordingMessageSink sink;
    TOrderScanner scanner;
};

} // namespace

TEST_F(OrderScannerTest, NothingIsScannedWhileTheDepartmentListIsEmpty)
{
    // An empty list stands for no department at all, not for every department.
    WritePcSetting("POCKET", "Siparis Yazdiracagi Departman Kodlari", "");
    f->bill(100, "01", "A'1");
    f->line(100, 1, 2);
    scanner.ScanOrders();
    scanner.ScanBills();
    EXPECT_EQ(f->unsent(), 1);
    // Waiting for the server first matters for a check that nothing came: a job still on its way
    // would be missed.
    f->cups()->waitUntilIdle();
    EXPECT_TRUE(f->cups()->jobs("SICAK").isEmpty());
}

// A place with a printer but none of the bill's lines costs the bill no query.
TEST_F(OrderScannerTest, OnlyThePlacesTheLinesNameAreQueried)
{
    f->bill(100, "01", "A'1");
    const qlonglong salata = f->line(100, 2, 1);
    // Recording starts after the rows are in, so the counts cover the scan's own statements.
    TStatementRecorder rec(f->db());
    scanner.ScanOrders();
    EXPECT_TRUE(scanner.Failures.isEmpty()) << scanner.Failures.join("\n").toStdString();
    // Place 1 has a printer too, but the bill's one line belongs to place 2, so a single place
    // query is expected instead of two.
    EXPECT_EQ(rec.countMatching(R"(URUN\.HYERI=)"), 1) << rec.statements().join("\n").toStdString();
    ASSERT_TRUE(f->cups()->waitForJobs("SOGUK", 1));
    f->cups()->waitUntilIdle();
    EXPECT_TRUE(jobsContain(f->cups()->jobs("SOGUK"), "Çoban Salata"));
    EXPECT_TRUE(f->cups()->jobs("SICAK").isEmpty());
    EXPECT_TRUE(f->value(QString("SELECT SIP FROM FSSTRARV WHERE COUNTER=%1").arg(salata)).toBool());
}

// Bill after bill the scan runs the same texts, each value bound: the place, the lines
// and the bill's number never go into a statement's text.
TEST_F(OrderScannerTest, EveryBillRunsTheSameStatementTexts)
{
    f->bill(100, "01", "A'1");
    for (int product : {1, 2, 1, 2})
        f->line(100, product, 1);
    f->bill(101, "01", "B2");   // three lines load with the text of four
    for (int product : {2, 1, 1})
        f->line(101, product, 2);
    TStatementRecorder rec(f->db());
    scanner.ScanOrders();
    EXPECT_TRUE(scanner.Failures.isEmpty()) << scanner.Failures.join("\n").toStdString();
    EXPECT_EQ(f->unsent(), 0);
    ASSERT_TRUE(f->cups()->waitForJobs("SICAK", 2));
    ASSERT_TRUE(f->cups()->waitForJobs("SOGUK", 2));
    const QString all = rec.statements().join("\n");
    for (const QString& pattern : {R"(URUN\.HYERI=)", R"(^UPDATE MASALAR)",
                                   R"(FROM ADISYON\s+WHERE FISCOUNTER)"}) {
        const QStringList texts = rec.matching(pattern);
        // At least two runs are needed, or the check for a single distinct text would prove
        // nothing.
        EXPECT_GE(texts.size(), 2) << pattern.toStdString() << "\n" << all.toStdString();
        // The set folds equal texts into one. Its size of 1 shows that neither the bill, the place
        // nor the number of lines changes the statement.
        EXPECT_EQ(QSet<QString>(texts.begin(), texts.end()).size(), 1) << pattern.toStdString() << "\n"
                                                                       << all.toStdString();
    }
    for (const QString& text : rec.statements()) {
        // The pattern catches the bill numbers 100 and 101, a place written after HYERI= and a
        // list that starts with a digit. It is applied to each recorded statement, not just to the
        // three kinds above.
        EXPECT_FALSE(text.contains(QRegularExpression(R"(\b10[01]\b|HYERI=\d|IN \(\s*\d)"))) << text.toStdString();
    }
}

// Sets lines that print beside lines that do not, and bills the scan takes beside bills it leaves,
// to show that printing and marking follow different rules.
TEST_F(OrderScannerTest, OneTicketPerPlaceAndEveryLoadedLineMarked)
{
    f->bill(100, "01", "A'1");
    const qlonglong kofte = f->line(100, 1, 2);
    const qlonglong salata = f->line(100, 2, 1);
    const qlonglong ayran = f->line(100, 3, 3);
    const qlonglong note = f->line(100, 4, 1);
    const qlonglong old = f->line(100, 1, 5, 10, true);   // already sent
    // A fixed time is stored so that marking this line a second time would show as a changed
    // SIPSAAT.
    f->db().ExecSql("UPDATE FSSTRARV SET SIPSAAT = '1899-12-30 08:00:00' WHERE COUNTER = ?", {old});
    f->bill(101, "01", "B2", -1, "WEB");   // an order source: not the scanner's
    f->line(101, 1, 1);
    f->bill(102, "01", "Z5");               // a "Z" table: left out of the order scan
    f->line(102, 1, 1);
    f->bill(103, "10", "B2");               // department 10: not in "01,02"
    f->line(103, 1, 1);

    scanner.ScanOrders();
    EXPECT_TRUE(scanner.Failures.isEmpty()) << scanner.Failures.join("\n").toStdString();

    ASSERT_TRUE(f->cups()->waitForJobs("SICAK", 1));
    ASSERT_TRUE(f->cups()->waitForJobs("SOGUK", 1));
    f->cups()->waitUntilIdle();
    const QList<QByteArray> hot = f->cups()->jobs("SICAK");
    const QList<QByteArray> cold = f->cups()->jobs("SOGUK");
    ASSERT_EQ(hot.size(), 1);
    ASSERT_EQ(cold.size(), 1);
    EXPECT_TRUE(jobsContain(hot, "Köfte"));
    EXPECT_TRUE(jobsContain(hot, "A'1"));
    EXPECT_FALSE(jobsContain(hot, "Çoban")) << "each place gets its own lines";
    EXPECT_FALSE(jobsContain(hot, "Servis Notu")) << "a group that is not URUN is not printed";
    EXPECT_TRUE(jobsContain(cold, "Çoban Salata"));
    EXPECT_TRUE(f->cups()->jobs("BAHCE").isEmpty());

    // Four lines are marked although two tickets printed: the ayran has no printer for its place
    // and the note is of a group that is not printed, yet leaving them unsent would bring them
    // back in each scan.
    for (qlonglong c : {kofte, salata, ayran, note}) {
        EXPECT_TRUE(f->value(QString("SELECT SIP FROM FSSTRARV WHERE COUNTER=%1").arg(c)).toBool()) << c;
        const QDateTime t = f->value(QString("SELECT SIPSAAT FROM FSSTRARV WHERE COUNTER=%1").arg(c)).toDateTime();
        // The sending time is stored as a time of day, so its date is day zero of TDateTime.
        EXPECT_EQ(t.date(), QDate(1899, 12, 30)) << c;
    }
    EXPECT_EQ(f->value(QString("SELECT SIPSAAT FROM FSSTRARV WHERE COUNTER=%1").arg(old)).toDateTime().time(),
              QTime(8, 0))
        << "a line sent before is left alone";
    // An order sets the table's STATU to 1; printing its bill later sets it to 2.
    EXPECT_EQ(f->value("SELECT STATU FROM MASALAR WHERE MASANO = 'A''1'").toInt(), 1);
    // The three bills left out have one line each, and all three must still be waiting.
    EXPECT_EQ(f->value("SELECT COUNT(*) FROM FSSTRARV WHERE FISCOUNTER IN (101,102,103) AND ISNULL(SIP,0)=0").toInt(),
              3);

    // A second scan finds nothing to print.
    scanner.ScanOrders();
    f->cups()->waitUntilIdle();
    EXPECT_EQ(f->cups()->jobs("SICAK").size(), 1);
    EXPECT_EQ(f->cups()->jobs("SOGUK").size(), 1);
}

// A ticket's lines are marked by one statement, so a bill costs the same statements
// whatever the number of its lines; the marks still write what posting each line wrote
// (0 into empty numbers, nothing into empty texts) and keep what is there.
TEST_F(OrderScannerTest, ATicketsLinesAreMarkedTogetherWithThePostRules)
{
    f->bill(99, "01", "B2");   // the first scan reads what every later one keeps
    f->line(99, 1, 1);
    scanner.ScanOrders();

    // The bill's first line of each place is there already.
    auto scanBill = [&](int bill, int linesPerPlace) {
        // Starts at 1 because the first line of each place is already in. With linesPerPlace 6 it
        // adds five lines for each of the two places, twelve in all.
        for (int i = 1; i < linesPerPlace; ++i) {
            f->line(bill, 1, 1 + i);
            f->line(bill, 2, 1 + i);
        }
        TStatementRecorder rec(f->db());
        scanner.ScanOrders();
        EXPECT_TRUE(scanner.Failures.isEmpty()) << scanner.Failures.join("\n").toStdString();
        // One update for each ticket, and the bill has two: one for place 1 and one for place 2.
        EXPECT_EQ(rec.countMatching(R"(^UPDATE FSSTRARV SET SIP=1)"), 2) << rec.statements().join("\n").toStdString();
        return rec.count();
    };
    f->bill(100, "01", "A'1");
    f->line(100, 1, 1);
    f->line(100, 2, 1);
    const int few = scanBill(100, 1);
    f->bill(101, "01", "A'1");
    const qlonglong empty = f->line(101, 1, 1);
    const qlonglong kept = f->line(101, 2, 1);
    f->db().ExecSql("UPDATE FSSTRARV SET ACIKLAMA='', INDORAN=NULL, BEKLET=NULL, GGRUP='' WHERE COUNTER=?", {empty});
    f->db().ExecSql("UPDATE FSSTRARV SET ACIKLAMA='az pişmiş', INDORAN=5, GGRUP='G' WHERE COUNTER=?", {kept});
    const int many = scanBill(101, 6);
    // Two lines and twelve lines have to cost the same number of statements, counted over the
    // whole scan and not just over the marking.
    EXPECT_EQ(many, few);

    EXPECT_EQ(f->unsent(), 0);
    // Ordered by COUNTER, so row 0 is the line with the empty fields, inserted first, and row 1
    // the line whose values must survive.
    const TQueryResult r = f->db().OpenQuery(
        "SELECT COUNTER, ACIKLAMA, INDORAN, BEKLET, GGRUP, SIPSAAT FROM FSSTRARV WHERE COUNTER IN (?, ?) ORDER BY COUNTER",
        {empty, kept});
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_TRUE(r.value(0, 1).isNull());
    EXPECT_EQ(r.value(0, 2).toDouble(), 0.0);
    // A null would also read as 0.0, so this line shows that a real 0 was written.
    EXPECT_FALSE(r.value(0, 2).isNull());
    EXPECT_EQ(r.value(0, 3).toInt(), 0);
    EXPECT_FALSE(r.value(0, 3).isNull());
    EXPECT_TRUE(r.value(0, 4).isNull());
    EXPECT_EQ(r.value(1, 1).toString(), "az pişmiş");
    EXPECT_EQ(r.value(1, 2).toDouble(), 5.0);
    EXPECT_EQ(r.value(1, 4).toString(), "G");
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(r.value(row, 5).toDateTime().date(), QDate(1899, 12, 30)) << row;
}

TEST_F(OrderScannerTest, ARefusingPrinterLosesNoTicketAndDoublesNone)
{
    f->bill(100, "01", "A'1");
    f->line(100, 1, 2);
    const qlonglong salata = f->line(100, 2, 1);
    f->bill(104, "01", "B2");
    f->line(104, 1, 1);
    // The server still knows the queue but turns its jobs away, so the failure comes when the
    // ticket is sent.
    ASSERT_TRUE(f->cups()->reject("SOGUK"));

    scanner.ScanOrders();
    ASSERT_EQ(scanner.Failures.size(), 1);
    EXPECT_TRUE(scanner.Failures.first().contains("SOGUK")) << scanner.Failures.first().toStdString();
    EXPECT_FALSE(f->value(QString("SELECT ISNULL(SIP,0) FROM FSSTRARV WHERE COUNTER=%1").arg(salata)).toBool())
        << "a ticket that did not print leaves its lines unsent";
    // One line is left: the salad for the refusing printer. The köfte of the same bill was marked
    // with its own ticket.
    EXPECT_EQ(f->unsent(), 1);
    ASSERT_TRUE(f->cups()->waitForJobs("SICAK", 2)) << "the other place and the other bill went on";

    ASSERT_TRUE(f->cups()->accept("SOGUK"));
    // The second scan finds the salad alone, so SOGUK gets its ticket and SICAK stays at its two
    // jobs.
    scanner.ScanOrders();
    EXPECT_TRUE(scanner.Failures.isEmpty());
    ASSERT_TRUE(f->cups()->waitForJobs("SOGUK", 1));
    f->cups()->waitUntilIdle();
    EXPECT_EQ(f->cups()->jobs("SICAK").size(), 2) << "nothing printed twice";
    EXPECT_EQ(f->unsent(), 0);
}

TEST_F(OrderScannerTest, AMissingLayoutPrintsNothingAndMarksNothing)
{
    // The order layout is looked up when a ticket is printed, so removing the file makes the
    // ticket fail and not the start of the scanner.
    QFile::remove(f->env().appDir() + "Tsr/SIPARIS.RPF");
    f->bill(100, "01", "A'1");
    f->line(100, 1, 2);
    f->line(100, 3, 1);   // place without a printer: marked only once the bill went through
    scanner.ScanOrders();
    ASSERT_EQ(scanner.Failures.size(), 1);
    EXPECT_TRUE(scanner.Failures.first().contains("SIPARIS.RPF")) << scanner.Failures.first().toStdString();
    EXPECT_EQ(f->value("SELECT COUNT(*) FROM FSSTRARV WHERE ISNULL(SIP,0)=0 AND STOKID=1").toInt(), 1);
}

TEST_F(OrderScannerTest, DepartmentListIsMatchedItemByItem)
{
    struct Case {
        // The pairs "1" with "10" and "01,02" with "1" would match in a plain substring search and
        // must not. Blanks around an item are ignored.
        const char* list;
        const char* department;
        bool taken;
    } cases[] = {{"1", "10", false}, {"10", "10", true}, {" 01 , 02 ", "02", true}, {"01,02", "1", false},
                 {"", "01", false}};
    for (const Case& c : cases) {
        WritePcSetting("POCKET", "Siparis Yazdiracagi Departman Kodlari", c.list);
        const QString cond = TOrderScanner::DepartmentCondition();
        // The bill number 999 is used again in each case, so the previous bill has to go.
        f->db().ExecSql("DELETE FROM ADISYON");
        f->bill(999, c.department, "X1");
        // The condition is a piece of SQL added behind an existing WHERE clause, so it has to
        // bring its own AND.
        const int n = f->value("SELECT COUNT(*) FROM ADISYON WHERE FISCOUNTER=999" + cond).toInt();
        EXPECT_EQ(n == 1, c.taken) << c.list << " / " << c.department << " -> " << cond.toStdString();
    }
    // This switch goes before the list, and no condition at all then lets every department
    // through.
    WriteSetting("POCKET", "Tarama Islemini Butun Departmanlarda Yap", "1");
    EXPECT_TRUE(TOrderScanner::DepartmentCondition().isEmpty());
}

TEST_F(OrderScannerTest, BillsPrintOnTheirPrinterAndAreMarkedTogether)
{
    // The key carries the group of the table. Table Z5 is in TERAS and goes to BAHCE, while ZB'2
    // has no group and falls back to the department's KASA.
    WriteSetting("Yazici Ayarlari", "01 Nolu Departman TERAS MASAGRUP Adisyon Yazicisi", "BAHCE");
    f->bill(200, "01", "Z5", 0);       // table group TERAS: its own bill printer
    f->line(200, 1, 2, 12.5, true);
    f->bill(201, "01", "ZB'2", 0);     // no group: the department's bill printer
    f->table("ZB'2", "01");
    f->line(201, 2, 1, 30, true);
    f->bill(202, "01", "A'1", 0);      // not a "Z" table: left for the till
    f->line(202, 1, 1);
    f->bill(203, "01", "Z9", -1);      // not closed yet

    scanner.ScanBills();
    EXPECT_TRUE(scanner.Failures.isEmpty()) << scanner.Failures.join("\n").toStdString();
    ASSERT_TRUE(f->cups()->waitForJobs("BAHCE", 1));
    ASSERT_TRUE(f->cups()->waitForJobs("KASA", 1));
    f->cups()->waitUntilIdle();
    EXPECT_EQ(f->cups()->jobs("BAHCE").size(), 1);
    EXPECT_EQ(f->cups()->jobs("KASA").size(), 1);
    EXPECT_TRUE(jobsContain(f->cups()->jobs("BAHCE"), "Köfte"));
    EXPECT_FALSE(jobsContain(f->cups()->jobs("BAHCE"), "Çoban")) << "the header and lines are the one bill's";
    EXPECT_TRUE(jobsContain(f->cups()->jobs("KASA"), "ZB'2"));

    for (int bill : {200, 201}) {
        // Being printed is recorded in three places: DIRTY goes from 0 to 1, YAZCOUNT counts the
        // first print, and the lines get YAZ.
        EXPECT_EQ(f->value(QString("SELECT DIRTY FROM ADISYON WHERE FISCOUNTER=%1").arg(bill)).toInt(), 1);
        EXPECT_EQ(f->value(QString("SELECT YAZCOUNT FROM ADISYON WHERE FISCOUNTER=%1").arg(bill)).toInt(), 1);
        // The minimum is 1 just when no line of the bill was left unmarked.
        EXPECT_EQ(f->value(QString("SELECT MIN(YAZ) FROM FSSTRARV WHERE FISCOUNTER=%1").arg(bill)).toInt(), 1);
    }
    EXPECT_EQ(f->value("SELECT STATU FROM MASALAR WHERE MASANO='Z5'").toInt(), 2);
    EXPECT_EQ(f->value("SELECT STATU FROM MASALAR WHERE MASANO='ZB''2'").toInt(), 2);
    EXPECT_EQ(f->value("SELECT DIRTY FROM ADISYON WHERE FISCOUNTER=202").toInt(), 0);

    scanner.ScanBills();
    f->cups()->waitUntilIdle();
    EXPECT_EQ(f->cups()->jobs("BAHCE").size() + f->cups()->jobs("KASA").size(), 2) << "a printed bill is done";
}

TEST_F(OrderScannerTest, ABillThatDoesNotPrintStaysUnprintedAndOthersGoOn)
{
    // Gives department 02 a bill printer that is not installed, so bill 300 fails while bill 301
    // of department 01 can print.
    WriteSetting("Yazici Ayarlari", "02 Nolu Departman Adisyon Yazicisi", "YOK_BOYLE_YAZICI");
    f->bill(300, "02", "Z1", 0);
    f->line(300, 1, 1, 10, true);
    f->bill(301, "01", "Z2", 0);
    f->line(301, 1, 1, 10, true);
    scanner.ScanBills();
    ASSERT_EQ(scanner.Failures.size(), 1) << scanner.Failures.join("\n").toStdString();
    EXPECT_TRUE(scanner.Failures.first().contains("YOK_BOYLE_YAZICI yazıcısı kurulu değil"))
        << scanner.Failures.first().toStdString();
    EXPECT_EQ(sink.count(), 0) << "no chooser waits for a person during a scan";
    EXPECT_EQ(f->value("SELECT DIRTY FROM ADISYON WHERE FISCOUNTER=300").toInt(), 0);
    // Bill 301 is printed in the same scan, so the failure before it did not end the loop.
    EXPECT_EQ(f->value("SELECT DIRTY FROM ADISYON WHERE FISCOUNTER=301").toInt(), 1);
}

TEST_F(OrderScannerTest, FastReportPathWithoutAnEngineIsNotPrinted)
{
    // Selects the FastReport layout while the scanner has no RunFr3Report set. The ticket then has
    // to fail by name instead of falling back to the other layout.
    WriteSetting("Siparis", "Siparis Ciktisi FR3 Aktif", "1");
    f->bill(100, "01", "A'1");
    f->line(100, 1, 2);
    scanner.ScanOrders();
    ASSERT_EQ(scanner.Failures.size(), 1);
    EXPECT_TRUE(scanner.Failures.first().contains("SiparisPocket.fr3"));
    EXPECT_EQ(f->unsent(), 1);
}

TEST_F(OrderScannerTest, WindowPeriodAndTickRules)
{
    TFSiparisMain w;
    EXPECT_EQ(w.tSipAd->interval(), 15000) << "the first period is 15 s although the chooser shows 20";
    EXPECT_EQ(w.cbSure->currentText(), "20");
    EXPECT_TRUE(w.tSipAd->isActive());

    struct Case {
        const char* text;
        int ms;
    } cases[] = {{"20", 20000}, {"abc", 15000}, {"0", 15000}, {"-5", 15000}, {"120", 120000}};
    for (const Case& c : cases) {
        // The box takes free text. A text that is no number, zero or a negative value falls back
        // to 15 seconds, and 120 shows that values outside the list are accepted.
        w.cbSure->setEditText(c.text);
        // The timer is running at this point, so the first click stops it and the second starts it
        // with the period read from the box.
        w.btnTaramaBaslaClick();   // stop
        EXPECT_FALSE(w.tSipAd->isActive());
        w.btnTaramaBaslaClick();   // start
        EXPECT_TRUE(w.tSipAd->isActive());
        EXPECT_EQ(w.tSipAd->interval(), c.ms) << c.text;
    }

    f->bill(100, "01", "A'1");
    f->line(100, 1, 2);
    // The tick is called directly, so the test does not wait for the timer's period.
    w.tSipAdTimer();
    EXPECT_EQ(f->unsent(), 0) << w.mmLog->toPlainText().toStdString();
    EXPECT_TRUE(w.mmLog->toPlainText().contains("100 Nolu Sipariş yazdırılıyor"));
    EXPECT_TRUE(w.mmLog->toPlainText().section('\n', 0, 0).contains("Nolu")) << "the newest line is on top";
    EXPECT_TRUE(w.tSipAd->isActive());
}

// Builds the journal a killed scanner would leave, then checks that each open entry is settled by
// what the server knows: marked if it had the job, printed if it did not.
TEST_F(OrderScannerTest, AfterACrashATicketTheServerTookIsMarkedAndOneItNeverGotPrints)
{
    f->bill(100, "01", "A'1");
    const qlonglong took = f->line(100, 1, 2);
    f->bill(101, "01", "B2");
    const qlonglong never = f->line(101, 1, 1);
    f->bill(102, "01", "B2");
    const qlonglong byName = f->line(102, 2, 1);
    {
        // What a scanner killed in the middle of a tick left: one ticket the server had
        // whole (its number kept, its marks not in), and two whose jobs never got there.
        TPrintJournal j(TOrderScanner::JournalPath());
        // The entry keeps the counters of the lines the ticket stands for, so the next scan can
        // mark them without printing the ticket again.
        const TPrintJournal::TEntry e =
            j.Begin("100 Nolu Sipariş, 1. hazırlık yeri (SICAK)", {{"lines", QJsonArray{took}}, {"printer", ""}});
        TCupsRawJob job;
        // The job is started under the entry's id, which ties the job on the server to the journal
        // entry.
        ASSERT_TRUE(job.Open("SICAK") && job.Start(e.Id) && job.Write(QByteArray("SIPARIS MASA:A'1\r\n")));
        // The job number is kept before the job is finished, in the same order as a scan that dies
        // between sending and marking.
        j.Created(e.Id, job.JobId());
        ASSERT_TRUE(job.Finish()) << job.ErrorText().toStdString();
        // On the raw route the job's number is kept before any of it is sent: without one,
        // it is known that the server never got it.
        j.Begin("101 Nolu Sipariş, 1. hazırlık yeri (SICAK)", {{"lines", QJsonArray{never}}, {"printer", ""}}, true);
        // A route that learns no number: the server's list is asked by name, which a job
        // that printed may have left; the log does not claim to know.
        j.Begin("102 Nolu Sipariş, 2. hazırlık yeri (SOGUK)", {{"lines", QJsonArray{byName}}, {"printer", "SOGUK"}});
    }
    QStringList log;
    scanner.Log = [&](const QString& line) { log << line; };

    // While the server cannot say what it has, nothing prints and nothing is marked.
    cupsSetServer("/nonexistent/cups.sock");
    // The scan has to stop as a whole here: treating a silent server as one without the job could
    // print a ticket twice, and treating it as one with the job could lose a ticket.
    try {
        scanner.ScanOrders();
        ADD_FAILURE() << "the scan went on without knowing";
    } catch (const EPrintingStopped& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("(CUPS) sorulamadı")) << e.what();
    }
    // libcups keeps the server name that was set, so it has to point at the private server again
    // before the next scan.
    cupsSetServer(QFile::encodeName(f->cups()->socketPath()).constData());
    // Nothing was marked while the server could not be asked: the three lines of the three bills
    // are still unsent.
    EXPECT_EQ(f->unsent(), 3);

    scanner.ScanOrders();
    EXPECT_TRUE(scanner.Failures.isEmpty()) << scanner.Failures.join("\n").toStdString();
    ASSERT_TRUE(f->cups()->waitForJobs("SICAK", 2));
    f->cups()->waitUntilIdle();
    const QList<QByteArray> jobs = f->cups()->jobs("SICAK");
    // One job is the ticket sent by hand above and the other is bill 101's. A third would be bill
    // 100 printed twice.
    EXPECT_EQ(jobs.size(), 2) << "the ticket the server had is not printed again";
    // mid(1) leaves out the job sent by hand, so the match comes from what the scan printed.
    EXPECT_TRUE(jobsContain(jobs.mid(1), "B2"));
    EXPECT_EQ(f->unsent(), 0);
    EXPECT_TRUE(log.join('\n').contains("100 Nolu Sipariş, 1. hazırlık yeri (SICAK): yazdırılmıştı")) << log.join('\n').toStdString();
    EXPECT_TRUE(log.join('\n').contains("101 Nolu Sipariş, 1. hazırlık yeri (SICAK): yazıcıya ulaşmamıştı"));
    EXPECT_TRUE(log.join('\n').contains("102 Nolu Sipariş, 2. hazırlık yeri (SOGUK): yazıcı sunucusunda adıyla bulunamadı"))
        << log.join('\n').toStdString();
    // The wording matters to whoever reads the log: this ticket may have been printed before, so
    // it must not be reported as one that did not arrive.
    EXPECT_FALSE(log.join('\n').contains("(SOGUK): yazıcıya ulaşmamıştı"));
    ASSERT_TRUE(f->cups()->waitForJobs("SOGUK", 1));
    // The ticket marked now is followed until the server reports it completed.
    scanner.SettleJournal();
    TPrintJournal j(TOrderScanner::JournalPath());
    EXPECT_TRUE(j.Unsettled().isEmpty()) << "nothing left open";
}

// A ticket marked and waiting for its job is read back with little more than its job's
// number; when the server lost the job, what it marks and names comes from the journal
// again: the order ticket and the bill print again, the very bytes of their first print.
TEST_F(OrderScannerTest, AJobTheServerLostPrintsAgainByteForByte)
{
    f->bill(100, "01", "A'1");
    const qlonglong order = f->line(100, 1, 2);
    f->bill(200, "01", "ZB'2", 0);
    f->table("ZB'2", "01");
    f->line(200, 2, 1, 30, true);
    scanner.ScanOrders();
    scanner.ScanBills();
    ASSERT_TRUE(scanner.Failures.isEmpty()) << scanner.Failures.join("\n").toStdString();
    ASSERT_TRUE(f->cups()->waitForJobs("SICAK", 1));
    ASSERT_TRUE(f->cups()->waitForJobs("KASA", 1));
    f->cups()->waitUntilIdle();
    // Settles the real prints first, so that the entries made below are the only open ones.
    scanner.SettleJournal();
    ASSERT_TRUE(TPrintJournal(TOrderScanner::JournalPath()).Unsettled().isEmpty());

    struct TLost {
        const char* queue;
        QString what;
        QJsonObject marks;
    };
    // The marks repeat what identifies each ticket: the line counters with bill and place for an
    // order, and the bill number alone for a bill.
    const TLost lost[] = {
        {"SICAK", "100 Nolu Sipariş, 1. hazırlık yeri (SICAK)",
         {{"lines", QJsonArray{order}}, {"order", 100}, {"place", 1}, {"printer", ""}}},
        {"KASA", "200 Nolu Adisyon (KASA)", {{"bill", 200}}},
    };
    {
        // Both were printed and marked, then the server lost their jobs (numbers it never
        // gave).
        TPrintJournal j(TOrderScanner::JournalPath());
        // Counting starts far above the few jobs this server has had, so it has no job under these
        // numbers.
        int job = 90000;
        for (const TLost& l : lost) {
            // The calls follow the order of a normal print: begun, numbered, sent, marked. That
            // leaves an entry waiting for nothing but the server's word on its job.
            const QString id = j.Begin(l.what, l.marks, true).Id;
            j.Created(id, ++job);
            j.Sent(id);
            j.Marked(id);
        }
    }
    TPrintJournal::TEntry waiting = TPrintJournal(TOrderScanner::JournalPath()).Unsettled().value(0);
    EXPECT_TRUE(waiting.Marked);
    EXPECT_TRUE(waiting.What.isEmpty() && waiting.Marks.isEmpty()) << "a waiting ticket is read back light";

    QStringList log;
    scanner.Log = [&](const QString& line) { log << line; };
    scanner.ScanOrders();
    scanner.ScanBills();
    EXPECT_TRUE(scanner.Failures.isEmpty()) << scanner.Failures.join("\n").toStdString();
    for (const TLost& l : lost) {
        // Names the queue in any failure of this round, since the same checks run for both.
        SCOPED_TRACE(l.queue);
        ASSERT_TRUE(f->cups()->waitForJobs(l.queue, 2));
        f->cups()->waitUntilIdle();
        const QList<QByteArray> jobs = f->cups()->jobs(l.queue);
        ASSERT_EQ(jobs.size(), 2);
        // Comparing whole jobs also catches a reprint whose time, amounts or layout differ from
        // the first.
        EXPECT_EQ(jobs[1], jobs[0]) << "printed again as it printed first";
        EXPECT_TRUE(log.join('\n').contains(l.what + ": yazıcı sunucusu (CUPS) işi (")) << log.join('\n').toStdString();
    }
    EXPECT_EQ(f->unsent(), 0);
}

// Another scanner (another folder, another computer: another journal) prints the same
// ticket or bill between this one reading it and claiming it: the claim finds the rows
// sent already, nothing goes to the printer, and the skip is logged, not failed.
TEST_F(OrderScannerTest, ATicketAnotherScannerPrintedMeanwhileIsNotSent)
{
    // Both scans are put on the FastReport route, because RunFr3Report gives the test a place to
    // step in between reading and claiming.
    WriteSetting("Siparis", "Siparis Ciktisi FR3 Aktif", "1");
    WriteSetting("Adisyon", "Taranan Adisyonlari FR3 Yazdir", "1");
    // The key begins with a blank, which is part of its name.
    WriteSetting("Kesme", " Kesme Komutu Gonder", "0");
    f->bill(100, "01", "A'1");
    f->line(100, 1, 2);
    f->bill(101, "01", "B2");
    f->line(101, 1, 1);
    f->bill(102, "01", "Z5", 0);
    f->line(102, 1, 1, 10, true);
    f->bill(103, "01", "Z5", 0);
    f->line(103, 1, 1, 10, true);

    TZenkoraDB other;   // the other scanner's connection
    other.SetConnectionString(f->env().db().companyConnectionString());
    QStringList sent;
    // The scanner calls this with its datasets already open on the bill, so an update made here
    // comes after the read and before the claim.
    scanner.RunFr3Report = [&](const QString& layout, TDDSet* header, TDDSet*, TDDSet*, TDDSet*, bool, const QString&) {
        const qlonglong bill = header->FieldByName("FISCOUNTER")->AsLargeInt();
        // The other scanner takes bills 100 and 102 first.
        if (bill == 100)
            other.ExecSql("UPDATE FSSTRARV SET SIP=1 WHERE FISCOUNTER=100");
        if (bill == 102)
            other.ExecSql("UPDATE ADISYON SET DIRTY=1 WHERE FISCOUNTER=102");
        // Preparing the ticket succeeds for each bill. Whether it leaves the computer is decided
        // later, when Send is called or not.
        TTicketJob job{TPrintOutcome::Printed(), {}};
        // The layout and the bill number are copied because Send runs after this call has
        // returned; the list is a local of the test and outlives both.
        job.Send = [&sent, layout, bill](const TJobHandover&) {
            sent << layout + " " + QString::number(bill);
            return TPrintOutcome::Printed();
        };
        return job;
    };
    QStringList log;
    scanner.Log = [&](const QString& line) { log << line; };
    scanner.ScanOrders();
    scanner.ScanBills();

    // Bills 100 and 102 were prepared like the others, but their Send was not called because the
    // claim found the rows taken.
    EXPECT_EQ(sent, QStringList({"SiparisPocket.fr3 101", "ADSSIP.FR3 103"}));
    EXPECT_TRUE(scanner.Failures.isEmpty()) << scanner.Failures.join("\n").toStdString();
    const QString text = log.join('\n');
    EXPECT_EQ(text.count("başka bir tarayıcı bu arada yazdırmış"), 2) << text.toStdString();
    EXPECT_TRUE(text.contains("100 Nolu Sipariş, 1. hazırlık yeri (SICAK): başka bir tarayıcı")) << text.toStdString();
    EXPECT_TRUE(text.contains("102 Nolu Adisyon (KASA): başka bir tarayıcı")) << text.toStdString();
    EXPECT_EQ(f->unsent(), 0);
    // YAZCOUNT stays 0 on the bill the other connection took, so the skipped scan wrote nothing
    // over it.
    EXPECT_EQ(f->value("SELECT YAZCOUNT FROM ADISYON WHERE FISCOUNTER=102").toInt(), 0) << "left as the other wrote it";
    EXPECT_EQ(f->value("SELECT YAZCOUNT FROM ADISYON WHERE FISCOUNTER=103").toInt(), 1);
    TPrintJournal j(TOrderScanner::JournalPath());
    EXPECT_TRUE(j.Unsettled().isEmpty()) << "a skipped claim leaves nothing open";
}

TEST_F(OrderScannerTest, ARepeatingTickFailureIsShownOnce)
{
    TFSiparisMain w;
    f->db().ExecSql("DROP VIEW ADSSATIR");   // every scan now fails at its bill list
    w.tSipAdTimer();
    w.tSipAdTimer();
    w.tSipAdTimer();
    // Three ticks fail for the same cause and one warning is raised; the repeats go to the log
    // alone.
    EXPECT_EQ(sink.count(TMsgKind::Warning), 1);
    EXPECT_GE(w.mmLog->toPlainText().count("ADSSATIR"), 3) << "every failing tick is logged";
    EXPECT_TRUE(w.tSipAd->isActive()) << "scanning goes on";
}

TEST_F(OrderScannerTest, ALockedDatabaseFailsTicksUntilItReturnsWithNothingLostOrDoubled)
{
    TFSiparisMain w;
    f->bill(100, "01", "A'1");
    f->line(100, 1, 2);
    f->line(100, 2, 1);
    // Another program holds the company database locked: every statement waits, then fails.
    FSDM->DB->Close();
    // The connection was closed first, so it opens again with this short limit and each statement
    // gives up soon.
    FSDM->DB->CommandTimeout = 1;
    TZenkoraDB other;
    other.SetConnectionString(f->env().db().companyConnectionString());
    // Takes the lock on a second connection and holds it until the ROLLBACK below, so both ticks
    // in between run against a locked database.
    other.ExecSql("BEGIN EXCLUSIVE");
    w.tSipAdTimer();
    w.tSipAdTimer();
    EXPECT_TRUE(w.tSipAd->isActive()) << "scanning goes on while the database is away";
    EXPECT_GE(w.mmLog->toPlainText().count("locked"), 2) << w.mmLog->toPlainText().toStdString();
    other.ExecSql("ROLLBACK");

    // The first tick after the lock is gone prints and marks the bill without any other repair.
    w.tSipAdTimer();
    EXPECT_EQ(f->unsent(), 0) << w.mmLog->toPlainText().toStdString();
    ASSERT_TRUE(f->cups()->waitForJobs("SICAK", 1));
    ASSERT_TRUE(f->cups()->waitForJobs("SOGUK", 1));
    // One more tick shows that the failed attempts left nothing behind that would print again.
    w.tSipAdTimer();
    f->cups()->waitUntilIdle();
    EXPECT_EQ(f->cups()->jobs("SICAK").size(), 1);
    EXPECT_EQ(f->cups()->jobs("SOGUK").size(), 1);
}

// Needs no printer server, so it stands outside the fixture and is not skipped without one.
TEST(ScannerLogList, KeepsTheNewestLinesAtAConstantCostPerLine)
{
    TFSiparisMain w;
    w.tSipAd->stop();
    constexpr int kLines = 30000;
    qint64 slowest = 0;
    QElapsedTimer t;
    for (int i = 0; i < kLines; ++i) {
        t.start();
        w.AddLog(QString("17.12.2026 10:00:00: %1 Nolu Sipariş yazdırılıyor").arg(i));
        // The slowest single line is kept and not the average, because a costly trimming now and
        // then would vanish among 30000 lines.
        slowest = std::max(slowest, t.nsecsElapsed());
    }
    // Generous for a loaded machine; trimming that walks the whole list never returns.
    EXPECT_LT(slowest / 1000000, 100) << "slowest line took " << slowest / 1000000 << " ms";
    const QStringList lines = w.mmLog->toPlainText().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), TFSiparisMain::kMaxLogLines);
    EXPECT_TRUE(lines.first().contains(QString(" %1 Nolu").arg(kLines - 1))) << lines.first().toStdString();
    // With 30000 lines numbered from 0, the newest is 29999, and the oldest one kept is 30000 less
    // the cap.
    EXPECT_TRUE(lines.last().contains(QString(" %1 Nolu").arg(kLines - TFSiparisMain::kMaxLogLines)))
        << lines.last().toStdString();
    EXPECT_FALSE(w.mmLog->document()->isUndoAvailable()) << "an undo stack keeps every line added and trimmed";
}

namespace {

// Qt's message handler is a plain function and cannot capture, so it finds the list through this
// pointer. Null means that nothing is collected.
QStringList* gScannerLines = nullptr;

void keepScannerLine(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    // The category can be null, so it is tested before the comparison; messages of other
    // categories are left out.
    if (gScannerLines && context.category && QByteArray(context.category) == "ordivex.scanner")
        *gScannerLines << text;
}

} // namespace

// A tick's lines reach the list together when it ends: the list shows the very lines the
// program's log has, newest first, the oldest past the cap gone, as a line at a time would.
TEST_F(OrderScannerTest, TheLogListShowsEveryLineNewestFirstWithinItsCap)
{
    TFSiparisMain w;
    w.tSipAd->stop();
    QStringList all;
    gScannerLines = &all;
    const QtMessageHandler before = qInstallMessageHandler(keepScannerLine);
    // Fills the list to eight lines below its cap. The two-line entry that follows leaves room for
    // six, so the thirty bills of the tick have to push old lines out.
    for (int i = 0; i < TFSiparisMain::kMaxLogLines - 8; ++i)
        w.AddLog(QString("17.12.2026 09:00:00: eski satır %1").arg(i));
    // One entry with a line break takes two lines of the cap, and its two lines must stay in their
    // own order although entries are shown newest first.
    w.AddLog("17.12.2026 09:59:00: iki satırlık\nbir kayıt");
    for (int b = 100; b < 130; ++b) {
        f->bill(b, "01", "A'1");
        // Odd and even bill numbers alternate between the two places, so both printers take part.
        f->line(b, 1 + b % 2, 1);
    }
    w.tSipAdTimer();
    // The earlier handler is put back before the checks, since the collecting one writes to a
    // local list.
    qInstallMessageHandler(before);
    gScannerLines = nullptr;
    EXPECT_EQ(f->unsent(), 0);

    QString shown;
    // Rebuilds the expected text entry by entry from the newest back, then cuts it by lines.
    // Cutting by entries would go wrong at the entry that holds two lines.
    for (qsizetype i = all.size(); i-- > 0;)
        shown += all.at(i) + '\n';
    const QStringList expected = shown.split('\n').mid(0, TFSiparisMain::kMaxLogLines);
    QStringList lines = w.mmLog->toPlainText().split('\n');
    // The text ends with a line break, so split() leaves an empty last piece that has to be taken
    // off before comparing.
    ASSERT_EQ(lines.takeLast(), QString()) << "the list ends with its last line's end";
    EXPECT_GT(all.size(), TFSiparisMain::kMaxLogLines + 15) << "the tick pushed old lines out";
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(lines.first().contains("Nolu")) << lines.first().toStdString();
}

namespace {

// Returns an empty text when the log cannot be opened, so a missing file fails the check that
// searches it.
QString errorLogText()
{
    QFile f(AppPaths::FindFile(AppPaths::Resolve("Errors") + "/ErrorLog.Txt"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST_F(OrderScannerTest, AFailedSettingsReadLeavesTheLinesUnsentAndIsLogged)
{
    f->bill(100, "01", "A'1");
    f->line(100, 1, 2);
    f->line(100, 3, 1);   // a place without a printer: never taken for one whose read failed
    QStringList log;
    scanner.Log = [&log](const QString& line) { log << line; };

    struct Case {
        const char* name;
        // The two cases differ in how far the failure reaches: with the whole cache gone the scan
        // cannot start, and with the printer keys gone it fails at the bill.
        std::function<void()> forget;   // which settings must be read again
    } cases[] = {
        {"every setting: the scan stops", [] { ClearSettingCache(); }},
        {"the group printer: the bill stops",
         [] {
             // Drops the printer key of each preparation place from 1 to 11, so that the first one
             // the scan needs has to come from the table.
             for (int place = 1; place <= 11; ++place)
                 UncacheSetting("Yazici Ayarlari", QString("01 Nolu Departman %1.GrupYazicisi").arg(place));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // Read once, so that only what the case forgets has to come from the table.
        TOrderScanner::DepartmentCondition();
        ReadSetting("POCKET", "Zlenmis Siparisleride Gonder", "0");
        ReadSetting("Siparis", "Siparis Ciktisi FR3 Aktif", "0");
        c.forget();
        // With the table gone under its name, a read raises an error. An empty table would just
        // have given the defaults, which is the very mix-up this test guards against.
        f->db().ExecSql("ALTER TABLE CONFIG RENAME TO CONFIG_GONE");
        try {
            scanner.ScanOrders();
        } catch (const ESettingReadError& e) {
            log << QString::fromUtf8(e.what());   // the window logs what ends a scan
        }
        // Renamed back before the checks, so that the next case and the final scan can read
        // settings again.
        f->db().ExecSql("ALTER TABLE CONFIG_GONE RENAME TO CONFIG");
        EXPECT_EQ(f->unsent(), 2) << "nothing marked on a read that failed";
        EXPECT_TRUE(log.join('\n').contains("okunamadı")) << log.join('\n').toStdString();
        f->cups()->waitUntilIdle();
        EXPECT_TRUE(f->cups()->jobs("SICAK").isEmpty());
    }
    EXPECT_TRUE(errorLogText().contains("GrupYazicisi\" ayarı okunamadı")) << errorLogText().toStdString();

    // The same scanner works again once the table is back, so the failed read was not kept as an
    // answer.
    scanner.ScanOrders();
    EXPECT_TRUE(scanner.Failures.isEmpty()) << scanner.Failures.join('\n').toStdString();
    EXPECT_EQ(f->unsent(), 0);
    ASSERT_TRUE(f->cups()->waitForJobs("SICAK", 1));
}

TEST_F(OrderScannerTest, EveryMisroutingLeavesOneLogLinePerTick)
{
    ASSERT_TRUE(f->cups()->addQueue("HAVUZBAR"));
    // No queue is called BAR, but the name of HAVUZBAR contains it, and the scanner takes that one
    // in its place.
    WriteSetting("Yazici Ayarlari", "01 Nolu Departman 1.GrupYazicisi", "BAR");
    // Both bills are misrouted in the same two ways, so a count of 1 below means one line for the
    // tick and not one for each bill.
    for (int bill : {100, 101}) {
        f->bill(bill, "01", bill == 100 ? "A'1" : "B2");
        f->line(bill, 1, 2);
        f->line(bill, 3, 1);   // place 3 has no printer
    }
    TFSiparisMain w;
    w.tSipAdTimer();
    ASSERT_TRUE(f->cups()->waitForJobs("HAVUZBAR", 2));
    EXPECT_EQ(f->unsent(), 0);
    const QString log = w.mmLog->toPlainText();
    EXPECT_EQ(log.count("BAR yazıcısı kurulu değil; adı ona benzeyen HAVUZBAR yazıcısına yazdırılıyor"), 1)
        << log.toStdString();
    EXPECT_EQ(log.count("yazdırılmadan gönderildi sayıldı"), 1) << log.toStdString();
    // The line names the places that have no printer, not just place 3 where the ayran belongs.
    EXPECT_TRUE(log.contains("hazırlık yerleri: 3, 4, 5")) << log.toStdString();
    EXPECT_EQ(sink.count(), 0) << "a trace, not a failure";

    // The next tick that misroutes says so again.
    f->bill(102, "01", "B2");
    f->line(102, 1, 1);
    w.tSipAdTimer();
    // The total is 2, one from each tick, so the once-only rule starts afresh with every tick.
    EXPECT_EQ(w.mmLog->toPlainText().count("HAVUZBAR yazıcısına yazdırılıyor"), 2);
}

TEST_F(OrderScannerTest, ABillWhosePieceFailsPrintsNothingAndThenPrintsWholeOnce)
{
    // A long bill on a receipt printer goes in pieces, one page each.
    WriteSetting("Adisyon", "Epson TMU Printerda Uzun Adisyon Bas", "1");
    WriteSetting("Adisyon", "Uzun Adisyonlari 2 sayfada bas", "1");
    WriteSetting("Adisyon Basimi", "1.Sayfada Adisyon kalemleri sayisi", "20");
    f->bill(200, "01", "Z5", 0);
    // Two products used nowhere else mark the first and the last line, so the finished job can be
    // checked for both ends of the bill.
    f->product(10, "İlk Sayfa Ürünü", "ANA", 1);
    f->product(11, "Son Sayfa Ürünü", "ANA", 1);
    f->line(200, 10, 1, 10, true);
    // With the two marker lines the bill has 42 lines against 20 on the first page, which forces a
    // second page.
    for (int i = 0; i < 40; ++i)
        f->line(200, 1, 1, 10, true);
    f->line(200, 11, 1, 10, true);

    // The job that carries the second piece is cancelled on its way to the printer: past
    // the first page's bytes (about 900), or as soon as a second job starts.
    TTranPrn& spooler = TranPrn1();
    qint64 bytes = 0;
    int started = 0;
    bool cancelled = false;
    // Counts the jobs, so that the cancelling below also works when the second piece comes as a
    // job of its own.
    spooler.OnBeforePrint = [&](TTranPrn*) { ++started; };
    spooler.OnAfterReadByte = [&](TTranPrn* s) {
        // The flag limits this to one cancellation, since the callback goes on being called
        // afterwards.
        if (!cancelled && (++bytes > 1200 || started > 1)) {
            cancelled = true;
            f->cups()->runTool("cancel", {QString::number(s->JobId())});
        }
    };
    scanner.ScanBills();
    // The spooler is shared and outlives this test, while the callbacks refer to its local
    // variables, so they are removed straight after the scan.
    spooler.OnBeforePrint = nullptr;
    spooler.OnAfterReadByte = nullptr;
    ASSERT_TRUE(cancelled);
    ASSERT_EQ(scanner.Failures.size(), 1) << "the bill failed";
    // The bill stays at DIRTY 0, which is what lets the next scan find it again.
    EXPECT_EQ(f->value("SELECT DIRTY FROM ADISYON WHERE FISCOUNTER=200").toInt(), 0);
    f->cups()->waitUntilIdle();
    EXPECT_TRUE(f->cups()->jobs("BAHCE").isEmpty() && f->cups()->jobs("KASA").isEmpty())
        << "no piece of it came out";

    scanner.ScanBills();
    EXPECT_TRUE(scanner.Failures.isEmpty()) << scanner.Failures.join('\n').toStdString();
    ASSERT_TRUE(f->cups()->waitForJobs("KASA", 1));
    f->cups()->waitUntilIdle();
    const QList<QByteArray> jobs = f->cups()->jobs("KASA");
    ASSERT_EQ(jobs.size(), 1) << "the whole bill as one job";
    EXPECT_TRUE(jobs.first().contains(cp857("İlk Sayfa Ürünü")));
    EXPECT_TRUE(jobs.first().contains(cp857("Son Sayfa Ürünü")));
    // Each page ends with a form feed, so two of them in the one job show that both pages are in
    // it.
    EXPECT_GE(jobs.first().count('\f'), 2) << "both pages";
    EXPECT_EQ(f->value("SELECT DIRTY FROM ADISYON WHERE FISCOUNTER=200").toInt(), 1);
}

TEST_F(OrderScannerTest, NothingTheScanRaisesWaitsForAPersonOrHoldsALock)
{
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        std::function<void()> mendIt;
        const char* logged;
    };
    const QString layoutPath = f->env().appDir() + "Tsr/SIPARIS.RPF";
    QFile original(layoutPath);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // The layout is kept in memory so that the second case can put the removed file back.
    const QByteArray layout = original.readAll();
    original.close();
    // Each case breaks one thing, names the text the log must show for it, and mends it again, so
    // that the same bill can print in the second scan.
    const Case cases[] = {
        {"a printer that is not installed",
         [] { WriteSetting("Yazici Ayarlari", "01 Nolu Departman 1.GrupYazicisi", "YOK"); },
         [] { WriteSetting("Yazici Ayarlari", "01 Nolu Departman 1.GrupYazicisi", "SICAK"); },
         "YOK yazıcısı kurulu değil"},
        {"a layout that is missing", [&] { QFile::remove(layoutPath); },
         [&] {
             QFile back(layoutPath);
             ASSERT_TRUE(back.open(QIODevice::WriteOnly));
             back.write(layout);
         },
         "Form Dosyası Bulunamadı"},
        {"text in a number column", [this] { f->db().ExecSql("UPDATE FSSTRARV SET ADET='abc'"); },
         [this] { f->db().ExecSql("UPDATE FSSTRARV SET ADET=2"); }, "A isimli alan hatali"},
        {"a printer that refuses jobs", [this] { f->cups()->reject("SICAK"); }, [this] { f->cups()->accept("SICAK"); },
         "Error:StartDocPrinter!"},
    };
    TZenkoraDB till;   // another program writing bills while the scanner reports
    till.SetConnectionString(f->env().db().companyConnectionString());
    // A short limit turns a lock held by the scanner into an error here instead of a long wait.
    till.CommandTimeout = 1;
    int bill = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a bill of its own, 101 to 104, so a ticket left over from an earlier case
        // would show in the counts.
        ++bill;
        f->bill(bill, "01", "A'1");
        f->line(bill, 1, 2);
        c.breakIt();
        QStringList log, lockErrors;
        // The callback runs at the very moment the scanner reports. A transaction still open then
        // would make the two writes below fail and land in lockErrors.
        scanner.Log = [&](const QString& line) {
            log << line;
            // Where a window would have opened: the tills can write.
            try {
                till.ExecSql(QString("UPDATE ADISYON SET GARSONKODU='G1' WHERE FISCOUNTER=%1").arg(bill));
                till.ExecSql(QString("UPDATE ADSSATIR SET SERVIS=1 WHERE FISCOUNTER=%1").arg(bill));
            } catch (const std::exception& e) {
                lockErrors << QString::fromUtf8(e.what());
            }
        };
        scanner.ScanOrders();
        EXPECT_EQ(sink.count(), 0) << sink.lastText().toStdString();
        EXPECT_TRUE(lockErrors.isEmpty()) << lockErrors.join('\n').toStdString();
        // The cause is logged exactly once, even though it passes through several layers on its
        // way.
        EXPECT_EQ(log.join('\n').count(c.logged), 1) << log.join('\n').toStdString();
        // Just the bill of this case is unsent; those of the earlier cases were marked after
        // mending.
        EXPECT_EQ(f->unsent(), 1);

        c.mendIt();
        scanner.ScanOrders();
        EXPECT_TRUE(scanner.Failures.isEmpty()) << scanner.Failures.join('\n').toStdString();
        EXPECT_EQ(f->unsent(), 0);
    }
    f->cups()->waitUntilIdle();
    EXPECT_EQ(f->cups()->jobs("SICAK").size(), 4) << "each bill once";
}

TEST_F(OrderScannerTest, AFailingTickKeepsTheLoopGoingWithOneWarningWindowAtMost)
{
    TFSiparisMain w;
    f->bill(100, "01", "A'1");
    f->line(100, 1, 2);
    f->bill(101, "01", "B2");
    f->line(101, 1, 2);
    ASSERT_TRUE(f->cups()->reject("SICAK"));

    // Without a seam the warning is a real window that nobody closes.
    SetMessageSink(nullptr);
    // Puts the recording sink back when the test ends, also when an ASSERT returns early.
    struct Restore {
        IMessageSink* s;
        ~Restore() { SetMessageSink(s); }
    } restore{&sink};
    w.tSipAdTimer();
    EXPECT_TRUE(w.tSipAd->isActive()) << "the next tick is due with the warning open";
    ASSERT_NE(w.FailureBox(), nullptr);
    EXPECT_TRUE(w.FailureBox()->isVisible());
    // A modal window would block the main window until somebody closed it; this one leaves it
    // usable.
    EXPECT_FALSE(w.FailureBox()->isModal());
    TFConfirmMsgForm* first = w.FailureBox();
    // Two bills failed in the tick, and the window lists both instead of opening a second one.
    EXPECT_EQ(w.FailureBox()->lblmsg->text().count("Error:StartDocPrinter!"), 2) << "both bills in one window";

    w.tSipAdTimer();
    EXPECT_EQ(w.FailureBox(), first) << "a second failing tick updates the open window";
    int open = 0;
    // Looks through the application's top-level windows, because a second warning would not be
    // reachable through FailureBox().
    for (QWidget* top : QApplication::topLevelWidgets())
        open += qobject_cast<TFConfirmMsgForm*>(top) && top->isVisible();
    EXPECT_EQ(open, 1);
    // Two ticks with two failing bills each give two lines and not four, since bills that fail for
    // the same cause share a line.
    EXPECT_EQ(w.mmLog->toPlainText().count("Error:StartDocPrinter!"), 2) << "one log line per cause and tick";

    ASSERT_TRUE(f->cups()->accept("SICAK"));
    w.tSipAdTimer();
    // Both bills are sent while the warning is still on the screen, so recovery does not depend on
    // anybody closing it.
    EXPECT_EQ(f->unsent(), 0) << "the next tick prints while the window is still open";
    ASSERT_TRUE(f->cups()->waitForJobs("SICAK", 2));
    w.FailureBox()->close();
}
