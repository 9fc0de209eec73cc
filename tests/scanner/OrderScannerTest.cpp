#include "OrderScanner.h"
#include "RecordingMessageSink.h"
#include "ScannerFixture.h"
#include "Settings.h"
#include "SiparisMain.h"

#include "CodePage.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QByteArray cp857(const QString& s)
{
    return ToCodePage(s);
}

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
        if (const QString why = TPrivateCups::UnavailableReason(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        f = std::make_unique<TScannerFixture>();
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
        f->table("A'1", "01");
        f->table("B2", "01");
        f->table("Z5", "01", "TERAS");
    }

    std::unique_ptr<TScannerFixture> f;
    TRecordingMessageSink sink;
    TOrderScanner scanner;
};

} // namespace

TEST_F(OrderScannerTest, NothingIsScannedWhileTheDepartmentListIsEmpty)
{
    WritePcSetting("POCKET", "Siparis Yazdiracagi Departman Kodlari", "");
    f->bill(100, "01", "A'1");
    f->line(100, 1, 2);
    scanner.ScanOrders();
    scanner.ScanBills();
    EXPECT_EQ(f->unsent(), 1);
    f->cups()->waitUntilIdle();
    EXPECT_TRUE(f->cups()->jobs("SICAK").isEmpty());
}

TEST_F(OrderScannerTest, OneTicketPerPlaceAndEveryLoadedLineMarked)
{
    f->bill(100, "01", "A'1");
    const qlonglong kofte = f->line(100, 1, 2);
    const qlonglong salata = f->line(100, 2, 1);
    const qlonglong ayran = f->line(100, 3, 3);
    const qlonglong note = f->line(100, 4, 1);
    const qlonglong old = f->line(100, 1, 5, 10, true);   // already sent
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

    for (qlonglong c : {kofte, salata, ayran, note}) {
        EXPECT_TRUE(f->value(QString("SELECT SIP FROM FSSTRARV WHERE COUNTER=%1").arg(c)).toBool()) << c;
        const QDateTime t = f->value(QString("SELECT SIPSAAT FROM FSSTRARV WHERE COUNTER=%1").arg(c)).toDateTime();
        EXPECT_EQ(t.date(), QDate(1899, 12, 30)) << c;
    }
    EXPECT_EQ(f->value(QString("SELECT SIPSAAT FROM FSSTRARV WHERE COUNTER=%1").arg(old)).toDateTime().time(),
              QTime(8, 0))
        << "a line sent before is left alone";
    EXPECT_EQ(f->value("SELECT STATU FROM MASALAR WHERE MASANO = 'A''1'").toInt(), 1);
    EXPECT_EQ(f->value("SELECT COUNT(*) FROM FSSTRARV WHERE FISCOUNTER IN (101,102,103) AND ISNULL(SIP,0)=0").toInt(),
              3);

    // A second scan finds nothing to print.
    scanner.ScanOrders();
    f->cups()->waitUntilIdle();
    EXPECT_EQ(f->cups()->jobs("SICAK").size(), 1);
    EXPECT_EQ(f->cups()->jobs("SOGUK").size(), 1);
}

TEST_F(OrderScannerTest, ARefusingPrinterLosesNoTicketAndDoublesNone)
{
    f->bill(100, "01", "A'1");
    f->line(100, 1, 2);
    const qlonglong salata = f->line(100, 2, 1);
    f->bill(104, "01", "B2");
    f->line(104, 1, 1);
    ASSERT_TRUE(f->cups()->reject("SOGUK"));

    scanner.ScanOrders();
    ASSERT_EQ(scanner.Failures.size(), 1);
    EXPECT_TRUE(scanner.Failures.first().contains("SOGUK")) << scanner.Failures.first().toStdString();
    EXPECT_FALSE(f->value(QString("SELECT ISNULL(SIP,0) FROM FSSTRARV WHERE COUNTER=%1").arg(salata)).toBool())
        << "a ticket that did not print leaves its lines unsent";
    EXPECT_EQ(f->unsent(), 1);
    ASSERT_TRUE(f->cups()->waitForJobs("SICAK", 2)) << "the other place and the other bill went on";

    ASSERT_TRUE(f->cups()->accept("SOGUK"));
    scanner.ScanOrders();
    EXPECT_TRUE(scanner.Failures.isEmpty());
    ASSERT_TRUE(f->cups()->waitForJobs("SOGUK", 1));
    f->cups()->waitUntilIdle();
    EXPECT_EQ(f->cups()->jobs("SICAK").size(), 2) << "nothing printed twice";
    EXPECT_EQ(f->unsent(), 0);
}

TEST_F(OrderScannerTest, AMissingLayoutPrintsNothingAndMarksNothing)
{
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
        const char* list;
        const char* department;
        bool taken;
    } cases[] = {{"1", "10", false}, {"10", "10", true}, {" 01 , 02 ", "02", true}, {"01,02", "1", false},
                 {"", "01", false}};
    for (const Case& c : cases) {
        WritePcSetting("POCKET", "Siparis Yazdiracagi Departman Kodlari", c.list);
        const QString cond = TOrderScanner::DepartmentCondition();
        f->db().ExecSql("DELETE FROM ADISYON");
        f->bill(999, c.department, "X1");
        const int n = f->value("SELECT COUNT(*) FROM ADISYON WHERE FISCOUNTER=999" + cond).toInt();
        EXPECT_EQ(n == 1, c.taken) << c.list << " / " << c.department << " -> " << cond.toStdString();
    }
    WriteSetting("POCKET", "Tarama Islemini Butun Departmanlarda Yap", "1");
    EXPECT_TRUE(TOrderScanner::DepartmentCondition().isEmpty());
}

TEST_F(OrderScannerTest, BillsPrintOnTheirPrinterAndAreMarkedTogether)
{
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
        EXPECT_EQ(f->value(QString("SELECT DIRTY FROM ADISYON WHERE FISCOUNTER=%1").arg(bill)).toInt(), 1);
        EXPECT_EQ(f->value(QString("SELECT YAZCOUNT FROM ADISYON WHERE FISCOUNTER=%1").arg(bill)).toInt(), 1);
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
    WriteSetting("Yazici Ayarlari", "02 Nolu Departman Adisyon Yazicisi", "YOK_BOYLE_YAZICI");
    f->bill(300, "02", "Z1", 0);
    f->line(300, 1, 1, 10, true);
    f->bill(301, "01", "Z2", 0);
    f->line(301, 1, 1, 10, true);
    sink.answers << TMsgAnswer::Cancel;   // the printer chooser for the unknown printer is cancelled
    scanner.ScanBills();
    ASSERT_EQ(scanner.Failures.size(), 1) << scanner.Failures.join("\n").toStdString();
    EXPECT_EQ(f->value("SELECT DIRTY FROM ADISYON WHERE FISCOUNTER=300").toInt(), 0);
    EXPECT_EQ(f->value("SELECT DIRTY FROM ADISYON WHERE FISCOUNTER=301").toInt(), 1);
}

TEST_F(OrderScannerTest, FastReportPathWithoutAnEngineIsNotPrinted)
{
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
        w.cbSure->setEditText(c.text);
        w.btnTaramaBaslaClick();   // stop
        EXPECT_FALSE(w.tSipAd->isActive());
        w.btnTaramaBaslaClick();   // start
        EXPECT_TRUE(w.tSipAd->isActive());
        EXPECT_EQ(w.tSipAd->interval(), c.ms) << c.text;
    }

    f->bill(100, "01", "A'1");
    f->line(100, 1, 2);
    w.tSipAdTimer();
    EXPECT_EQ(f->unsent(), 0) << w.mmLog->toPlainText().toStdString();
    EXPECT_TRUE(w.mmLog->toPlainText().contains("100 Nolu Sipariş yazdırılıyor"));
    EXPECT_TRUE(w.mmLog->toPlainText().section('\n', 0, 0).contains("Nolu")) << "the newest line is on top";
    EXPECT_TRUE(w.tSipAd->isActive());
}

TEST_F(OrderScannerTest, ARepeatingTickFailureIsShownOnce)
{
    TFSiparisMain w;
    f->db().ExecSql("DROP VIEW ADSSATIR");   // every scan now fails at its bill list
    w.tSipAdTimer();
    w.tSipAdTimer();
    w.tSipAdTimer();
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
    FSDM->DB->CommandTimeout = 1;
    TZenkoraDB other;
    other.SetConnectionString(f->env().db().companyConnectionString());
    other.ExecSql("BEGIN EXCLUSIVE");
    w.tSipAdTimer();
    w.tSipAdTimer();
    EXPECT_TRUE(w.tSipAd->isActive()) << "scanning goes on while the database is away";
    EXPECT_GE(w.mmLog->toPlainText().count("locked"), 2) << w.mmLog->toPlainText().toStdString();
    other.ExecSql("ROLLBACK");

    w.tSipAdTimer();
    EXPECT_EQ(f->unsent(), 0) << w.mmLog->toPlainText().toStdString();
    ASSERT_TRUE(f->cups()->waitForJobs("SICAK", 1));
    ASSERT_TRUE(f->cups()->waitForJobs("SOGUK", 1));
    w.tSipAdTimer();
    f->cups()->waitUntilIdle();
    EXPECT_EQ(f->cups()->jobs("SICAK").size(), 1);
    EXPECT_EQ(f->cups()->jobs("SOGUK").size(), 1);
}
