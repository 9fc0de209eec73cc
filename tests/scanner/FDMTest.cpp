// The order data module on the embedded database: the scanner's three queries, the
// creation step, and the bill rules of the point-of-sale screens.
#include "Abort.h"
#include "FDMTestFixture.h"
#include "HostInfo.h"
#include "ProgramValues.h"
#include "SqlHelpers.h"
#include "StatementRecorder.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// GoogleTest constructs a fresh object for each test, and TFDMFixture is a second base of it, so
// the database, the sink and the module exist before the test body starts and go away after it. No
// test sees rows left by another.
class FDMTest : public ::testing::Test, public TFDMFixture {
protected:
    // Adds one line with quantity 1 and price 10 to the base table. Both optional texts are
    // spliced into the statement, so each must begin with a comma and name the same number of
    // columns: line(7, 1, ",SIP", ",1") inserts a line that is already sent.
    void line(int bill, int stokId, const QString& more = QString(), const QString& values = QString())
    {
        exec("INSERT INTO FSSTRARV (FISCOUNTER,STOKID,ADET,BIRIMFIYAT" + more + ") VALUES (?,?,1,10" + values + ")",
             {bill, stokId});
    }
};

// ------------------------------------------------------------------ the scanner's part

TEST_F(FDMTest, CreationOpensNothingAndSetsTheGlobal)
{
    // The constructor publishes the module in the global FDM, and the destructor takes it out
    // again, which the end of the test checks.
    EXPECT_EQ(FDM, fdm.get());
    // findChildren() searches the whole object tree, so a dataset nested below another child of
    // the module is checked as well.
    for (TDDSet* ds : fdm->findChildren<TDDSet*>())
        EXPECT_FALSE(ds->Active()) << ds->objectName().toStdString();
    EXPECT_TRUE(fdm->DepartmentCode.isEmpty());
    EXPECT_EQ(fdm->UsdRate, 0);
    // Destroys the module early. The fixture's destructor resets the same pointer again, which
    // does nothing on an empty one.
    fdm.reset();
    EXPECT_EQ(FDM, nullptr);
}

TEST_F(FDMTest, FailedCreationLeavesNoModuleBehind)
{
    // The module made by the fixture has to go first; otherwise the final check would meet its
    // pointer and could not tell what the failed creation left.
    fdm.reset();
    // The connection is made from a connection INI that names no database, as on a
    // start with an empty "Database.Ini": its error box ends the creation step.
    fx.sdm().DB->Close();
    // Closing the connection above makes the next statement connect again, and this handler runs
    // just before that, replacing the good connection settings with those of the INI.
    const auto link = QObject::connect(fx.sdm().DB, &TZenkoraDB::beforeConnect,
                                       [] { ConfigureCompanyConnection(FSDM->DB); });
    // The fixture's module has already read its settings. With the cache still filled, the
    // creation step could be answered from memory and would not need the broken connection.
    ClearSettingCache();
    // C++ does not run the destructor of an object whose constructor throws, so the global cannot
    // be left for ~TFDM to clear: it has to be null again by the time EAbort leaves the
    // constructor.
    EXPECT_THROW(TFDM failed, EAbort) << "the creation step reads a setting";
    EXPECT_EQ(FDM, nullptr) << "a scan after a failed start must find no module, not a destroyed one";
    // Taken off before the test ends, so that a connection made during teardown does not meet the
    // handler.
    QObject::disconnect(link);
}

// Closing one of these datasets also forgets its statement, so a caller has to set CommandText
// before each Open().
TEST_F(FDMTest, ScannerQueriesUseTheStatementOnceAndDropItOnClose)
{
    exec("INSERT INTO ADISYON (FISCOUNTER,DEPKODU,MASANO) VALUES (7,'01','5')");
    exec("INSERT INTO STOK (STOKID,ADI) VALUES (1,'Çay')");
    line(7, 1);
    // The second line is already sent. ISNULL(SIP,0)=0 passes over it and keeps the first line,
    // whose SIP is null, so DISTINCT yields bill 7 in a single row.
    line(7, 1, ",SIP", ",1");
    TDDSet* q = fdm->qSipVar;
    q->CommandText = "SELECT DISTINCT FISCOUNTER FROM ADSSATIR WHERE ISNULL(SIP,0)=0 AND FISCOUNTER IN "
                     "(SELECT FISCOUNTER FROM ADISYON WHERE   ISNULL(SIPSRC,'')='' ) ";
    q->Open();
    ASSERT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->FieldByName("FISCOUNTER")->AsInteger(), 7);
    q->Close();
    EXPECT_TRUE(q->CommandText.isEmpty());
    // With no statement and no table there is nothing to read.
    EXPECT_ANY_THROW(q->Open());
}

// The row is read through a join over the ADSSATIR view and edited there, while the result is
// checked in FSSTRARV, the table the post has to reach.
TEST_F(FDMTest, MarkingALineWritesTheBaseTableWithTheNullRules)
{
    exec("INSERT INTO ADISYON (FISCOUNTER,DEPKODU,MASANO) VALUES (7,'01','5')");
    exec("INSERT INTO STOK (STOKID,ADI) VALUES (1,'Çay')");
    exec("INSERT INTO FSSTRARV (FISCOUNTER,STOKID,ADET,ACIKLAMA,GARSONKODU) VALUES (7,1,2,'','G1')");
    exec("INSERT INTO FSSTRARV (FISCOUNTER,STOKID,ADET) VALUES (8,1,3)");   // a bill that is not open
    TDDSet* l = fdm->qAdsSatir;
    // The bill number is written with a leading zero, which SQL reads as the number 7. STOK
    // appears under the alias URUN, so the post has to tell the line's own columns from URUNADI,
    // which comes from the joined table.
    l->CommandText = "SELECT URUN.ADI AS URUNADI,ADSSATIR.* FROM ADSSATIR,STOK AS URUN WHERE ISNULL(SIP,0)=0 AND "
                     "ADSSATIR.STOKID=URUN.STOKID AND FISCOUNTER=07";
    l->Open();
    ASSERT_EQ(l->RecordCount(), 1);
    l->Edit();
    l->FieldByName("SIP")->SetAsBoolean(true);
    // 1899-12-30 is day zero of TDateTime, so a value with this date stands for a time of day
    // alone.
    l->FieldByName("SIPSAAT")->SetAsDateTime(QDateTime(QDate(1899, 12, 30), QTime(14, 5, 0)));
    l->Post();

    const TQueryResult r = fx.db().company().OpenQuery(
        "SELECT SIP, SIPSAAT, ACIKLAMA, GARSONKODU, BIRIMFIYAT, INDORAN, BEKLET, ZAYII, STOKID FROM FSSTRARV "
        "WHERE FISCOUNTER=7");
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.value(0, 0).toInt(), 1);
    EXPECT_EQ(r.value(0, 1).toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(14, 5, 0)));
    // Comparing the stored text pins the format in the table, which a read converted to QDateTime
    // would hide.
    EXPECT_EQ(cell("SELECT CAST(SIPSAAT AS TEXT) FROM FSSTRARV WHERE FISCOUNTER=7").toString(), "1899-12-30 14:05:00");
    EXPECT_TRUE(r.value(0, 2).isNull());   // empty text -> NULL
    EXPECT_EQ(r.value(0, 3).toString(), "G1");
    for (int c : {4, 5, 6, 7}) {           // NULL numbers without "ID" -> 0
        EXPECT_FALSE(r.value(0, c).isNull()) << c;
        EXPECT_EQ(r.value(0, c).toDouble(), 0) << c;
    }
    EXPECT_EQ(r.value(0, 8).toInt(), 1);
    // Bill 8 has a line but no ADISYON row, so the view leaves it out. Its mark staying null shows
    // that the post wrote to the one line and not to the whole table.
    EXPECT_TRUE(cell("SELECT SIP FROM FSSTRARV WHERE FISCOUNTER=8").isNull());
}

// Both bills share department 01, so an update that found its row by the joined department would
// change bill 7 as well.
TEST_F(FDMTest, BillHeaderOfAJoinPostsToTheBillTable)
{
    exec("INSERT INTO DEPART (KODU,ADI) VALUES ('01','RESTORAN')");
    exec("INSERT INTO ADISYON (FISCOUNTER,DEPKODU,MASANO,DIRTY,YAZCOUNT) VALUES (7,'01','Z5',0,0)");
    exec("INSERT INTO ADISYON (FISCOUNTER,DEPKODU,MASANO,DIRTY,YAZCOUNT) VALUES (8,'01','Z6',0,0)");
    TDDSet* b = fdm->qAdisyon;
    // The post sets DIRTY to 1, after which the row no longer meets the DIRTY = 0 of the statement
    // that read it. The update still has to land on bill 8.
    b->CommandText = "SELECT DEPART.ADI AS DEPADI,ADISYON.* FROM ADISYON,DEPART WHERE DEPART.KODU=DEPKODU AND "
                     "DIRTY = 0 AND FISCOUNTER=8";
    b->Open();
    b->Edit();
    b->FieldByName("YAZCOUNT")->SetAsInteger(1);
    b->FieldByName("DIRTY")->SetAsInteger(1);
    b->Post();
    EXPECT_EQ(cell("SELECT YAZCOUNT FROM ADISYON WHERE FISCOUNTER=8").toInt(), 1);
    EXPECT_EQ(cell("SELECT YAZCOUNT FROM ADISYON WHERE FISCOUNTER=7").toInt(), 0);
}

TEST_F(FDMTest, CreationSeedsOnlyTheCashRegisterKeys)
{
    // The module ran its creation step when the fixture made it.
    const QString section = PcSection("YazarKasa");
    EXPECT_EQ(cell("SELECT VALUESTR FROM CONFIG WHERE SECTIONSTR=? AND KEYNAME='Vera Delta Aktif'", {section}), "0");
    // A count of 1 shows that creation wrote no key besides the one checked above.
    EXPECT_EQ(cell("SELECT COUNT(*) FROM CONFIG").toInt(), 1);

    // setting() replaces the row and drops the cached value, so the second creation step sees "1".
    // With the register switched on it also seeds the brand key, which makes two rows.
    setting(section, "Vera Delta Aktif", "1");
    fdm->DataModuleCreate();
    EXPECT_EQ(cell("SELECT VALUESTR FROM CONFIG WHERE SECTIONSTR=? AND KEYNAME='YazarKasa Marka'", {section}), "Vera");
    EXPECT_EQ(cell("SELECT COUNT(*) FROM CONFIG").toInt(), 2);
}

TEST_F(FDMTest, HotelFoliosUseTheBranchConnection)
{
    // Pointers are compared because the data could not tell the connections apart here:
    // GuestCardFillsTheBill inserts folio rows through the company database and the module still
    // finds them.
    EXPECT_EQ(fdm->tFolyoIsl->Connection, fx.sdm().DBEnt);
    EXPECT_EQ(fdm->tOtelBakiye->Connection, fx.sdm().DBEnt);
    EXPECT_EQ(fdm->tAdisyon->EffectiveConnection(), fx.sdm().DB);
}

// ------------------------------------------------------------------ new bill and lines

TEST_F(FDMTest, NewBillNumberSkipsArchivedNumbersAndGivesUpWithAMessage)
{
    struct Case {
        int archived;        // FISARSIV holds 1..archived
        int expected;        // 0: refused
    };
    // With the counters emptied, numbering starts at 1 and passes over archived numbers. With 50
    // archived, number 51 is still found; with 51 archived, the numbers 1 to 51 are taken and the
    // search ends with a message that names 51.
    for (const Case c : {Case{0, 1}, Case{3, 4}, Case{50, 51}, Case{51, 0}}) {
        exec("DELETE FROM FISARSIV");
        // The counters are emptied with the archive, since a counter moved on by the previous case
        // would start this one above 1.
        exec("DELETE FROM SAYACLAR");
        for (int n = 1; n <= c.archived; ++n)
            exec("INSERT INTO FISARSIV (FISCOUNTER) VALUES (?)", {n});
        // Cleared so that the message checked below comes from this case.
        sink.shown.clear();
        if (c.expected) {
            EXPECT_EQ(fdm->NewBillNumber(), c.expected) << c.archived;
        } else {
            EXPECT_THROW(fdm->NewBillNumber(), EAbort);
            EXPECT_TRUE(sink.lastText().contains("51")) << sink.lastText().toStdString();
        }
    }
}

// The defaults are checked on the appended row before the test sets a field, so each value comes
// from the module's own new-bill handling.
TEST_F(FDMTest, NewBillTakesTheOrderValuesAndIsStoredByPostBill)
{
    fdm->DepartmentCode = "02";
    fdm->WaiterCode = "GARSON1234";
    fdm->CashierCode = "K1";
    fdm->GuestCount = 3;
    fdm->DefaultDiscountRate = "10";
    // A rate that is not a number becomes 0 in SERVISORAN instead of raising an error, while the
    // text "10" above becomes 10 in INDORAN.
    fdm->DefaultServiceRate = "x";
    fdm->BranchIdText = "4";
    exec("DELETE FROM SAYACLAR");
    fdm->tAdisyon->Open();
    fdm->tAdisyon->Append();
    const auto f = [&](const char* n) { return fdm->tAdisyon->FieldByName(n); };
    EXPECT_EQ(f("FISCOUNTER")->AsInteger(), 1);
    EXPECT_EQ(f("DEPKODU")->AsString(), "02");
    EXPECT_EQ(f("TUR")->AsString(), "SATIS");
    EXPECT_EQ(f("FKISINO")->AsString(), "1");
    // A new bill starts at -1. The bill scan takes bills with DIRTY 0, so an open bill is not
    // printed by it.
    EXPECT_EQ(f("DIRTY")->AsInteger(), -1);
    EXPECT_TRUE(f("FISLI")->AsBoolean());
    EXPECT_EQ(f("KISI")->AsInteger(), 3);
    EXPECT_EQ(f("INDORAN")->AsFloat(), 10);
    EXPECT_EQ(f("SERVISORAN")->AsFloat(), 0);
    EXPECT_EQ(f("SUBEID")->AsInteger(), 4);
    // With no table chosen yet, the table number is made up from the first five letters of the
    // waiter code, "GARSO" of "GARSON1234", and the first five of the Windows user name, ten
    // characters at most.
    EXPECT_EQ(f("MASANO")->AsString(), ("GARSO" + WindowsUserName().left(5)).left(10));
    // The opening time is kept as a time of day, so its date part is day zero of TDateTime.
    EXPECT_EQ(f("ASAATI")->AsDateTime().date(), QDate(1899, 12, 30));

    fdm->UseTablePlan = true;
    // The apostrophe would end a string literal early if PostBill() put the table number unquoted
    // into a statement.
    fdm->SelectedTableNo = "A'7";
    f("MASANO")->SetAsString("A'7");
    // The appended row lives in the dataset's cache, so the table is still empty at this point.
    EXPECT_EQ(cell("SELECT COUNT(*) FROM ADISYON").toInt(), 0);
    fdm->PostBill();   // cached until applied
    EXPECT_EQ(cell("SELECT TUR FROM ADISYON WHERE FISCOUNTER=1").toString(), "SATIS");
    EXPECT_EQ(cell("SELECT DIRTY FROM ADISYON WHERE FISCOUNTER=1").toInt(), -1);
}

TEST_F(FDMTest, LineFilterFollowsTheBill)
{
    // Without an open bill the filter names -1, so the line dataset comes up empty rather than
    // showing the lines of another bill.
    EXPECT_EQ(fdm->LineFilter(), "FISCOUNTER=-1");
    openBill(42);
    // The bill number gets a leading zero, and 042 is still the number 42 to SQL. Lines with
    // STOKID -1 are notes and stay out unless IncludeNoteLines is set.
    EXPECT_EQ(fdm->LineFilter(), "STOKID<>(-1) AND FISCOUNTER=042");
    fdm->IncludeNoteLines = true;
    EXPECT_EQ(fdm->LineFilter(), "FISCOUNTER=042");

    line(42, 5);
    line(42, -1);
    line(43, 5);
    fdm->tAdsSatir->Open();
    // With notes included, the product line and the note of bill 42 are there, and the line of
    // bill 43 is not.
    EXPECT_EQ(fdm->tAdsSatir->RecordCount(), 2);
    // The dataset is closed and opened again so that the changed flag gets into its filter. The
    // note then drops out and one line remains.
    fdm->tAdsSatir->Close();
    fdm->IncludeNoteLines = false;
    fdm->tAdsSatir->Open();
    EXPECT_EQ(fdm->tAdsSatir->RecordCount(), 1);
}

TEST_F(FDMTest, NewLineDefaultsAndCancellationTextReachTheBaseTable)
{
    openBill(42);
    fdm->WaiterCode = "G7";
    TDDSet* l = fdm->tAdsSatir;
    l->Open();
    l->Append();
    EXPECT_EQ(l->FieldByName("FISCOUNTER")->AsInteger(), 42);
    EXPECT_EQ(l->FieldByName("ADET")->AsFloat(), 1);
    EXPECT_EQ(l->FieldByName("SIPSRC")->AsString(), "POS");
    EXPECT_FALSE(l->FieldByName("YAZ")->AsBoolean());
    l->FieldByName("STOKID")->SetAsInteger(5);
    // A negative quantity is a cancellation: posting the line fills ACIKLAMA with the cancellation
    // text, which the test did not set itself.
    l->FieldByName("ADET")->SetAsFloat(-2);
    l->Post();
    EXPECT_EQ(l->FieldByName("ACIKLAMA")->AsString(), "I P T A L");
    // The text has been seen in the dataset; storing the bill has to carry the line along, so both
    // values are then read from FSSTRARV itself.
    fdm->PostBill();
    EXPECT_EQ(cell("SELECT ACIKLAMA FROM FSSTRARV WHERE FISCOUNTER=42").toString(), "I P T A L");
    EXPECT_EQ(cell("SELECT GARSONKODU FROM FSSTRARV WHERE FISCOUNTER=42").toString(), "G7");
}

TEST_F(FDMTest, PrintedLinesAreKeptUnlessRepricing)
{
    openBill(42);
    // YAZ = 1 makes this a printed line, which Edit() refuses with a message and EAbort.
    line(42, 5, ",YAZ", ",1");
    TDDSet* l = fdm->tAdsSatir;
    l->Open();
    EXPECT_THROW(l->Edit(), EAbort);
    EXPECT_EQ(sink.lastText(), "Yazılmış Adisyonda Satır Değiştirilemez.");
    // This flag alone does not open a printed line. Edit() succeeds once RepricingLines is on as
    // well.
    fdm->RepriceEditsPrinted = true;
    EXPECT_THROW(l->Edit(), EAbort);
    fdm->RepricingLines = true;
    l->Edit();
    EXPECT_EQ(l->State(), TDataSetState::dsEdit);
}

TEST_F(FDMTest, PostBillUnlocksOnlyTheBillsTable)
{
    fdm->DepartmentCode = "01";
    // The table number is 1'2, and two departments have a table of that number. An unlock that
    // left out the department would free both, and one that did not quote the number would fail.
    exec("INSERT INTO MASALAR (MASANO,DEPART,LOCKEDUSER) VALUES ('1''2','01','AHMET')");
    exec("INSERT INTO MASALAR (MASANO,DEPART,LOCKEDUSER) VALUES ('1''2','02','AHMET')");
    exec("INSERT INTO ADISYON (FISCOUNTER,DEPKODU,MASANO) VALUES (9,'01','1''2')");
    fdm->tAdisyon->Open();
    fdm->PostBill();
    // With table locking switched off, PostBill() leaves both locks as they are.
    EXPECT_EQ(cell("SELECT COUNT(*) FROM MASALAR WHERE LOCKEDUSER=''").toInt(), 0);
    setting("Adisyon", "Masayi Kilitleme Aktif", "1");
    fdm->PostBill();
    EXPECT_EQ(cell("SELECT LOCKEDUSER FROM MASALAR WHERE DEPART='01'").toString(), "");
    EXPECT_EQ(cell("SELECT LOCKEDUSER FROM MASALAR WHERE DEPART='02'").toString(), "AHMET");
}

// A table number that begins with Z belongs to a closed bill and may change to another Z number
// but not lose the Z. An empty number is refused as well.
TEST_F(FDMTest, TableNumberOfAClosedBillStaysClosed)
{
    openBill(42);
    TDDSet* b = fdm->tAdisyon;
    struct Case {
        const char* before;
        const char* after;
        const char* refusal;   // null: accepted
    };
    const Case cases[] = {{"Z12", "12", "Kapanmış Adisyonda Değişiklik Yapılamaz"},
                          {"12", "Z12", nullptr},
                          {"Z12", "Z13", nullptr},
                          {"12", "", "Masa Numarası Boş Olamaz!.."}};
    for (const Case& c : cases) {
        b->Edit();
        b->FieldByName("MASANO")->SetAsString(c.after);
        if (c.refusal) {
            // The stored row has table 12 in each case; the old number reaches the handler as its
            // argument. A "Z12" found in the field after a refusal was therefore put back from
            // that argument.
            EXPECT_THROW(fdm->tAdisyonMASANOChange(c.before), EAbort) << c.before << c.after;
            EXPECT_EQ(sink.lastText(), c.refusal);
            EXPECT_EQ(b->FieldByName("MASANO")->AsString(), c.before);
        } else {
            EXPECT_NO_THROW(fdm->tAdisyonMASANOChange(c.before));
            EXPECT_EQ(b->FieldByName("MASANO")->AsString(), c.after);
        }
        // Drops the edit so that the next case starts from the stored row again.
        b->Cancel();
    }
    // A new bill may take any table number but an empty one.
    b->Append();
    b->FieldByName("MASANO")->SetAsString("5");
    EXPECT_NO_THROW(fdm->tAdisyonMASANOChange("Z1"));
    b->Cancel();
}

// ------------------------------------------------------------------ bill printer

TEST_F(FDMTest, BillPrinterKeysUseTheTurkishSpelling)
{
    fdm->DepartmentCode = "01";
    openBill(42);
    setting("Yazici Ayarlari", "01 Nolu Departman Adisyon Yazıcısı", "KASA");
    // The two keys differ in the dotless ı of the last word. The module has to read the first one,
    // while the scanner's own bill printing uses the spelling with a plain i.
    setting("Yazici Ayarlari", "01 Nolu Departman Adisyon Yazicisi", "SCANNER");
    EXPECT_EQ(fdm->AdisyonYaziciBul(false), "KASA");

    // openBill() gives the bill the kind SATIS. Once this switch is on, the printer set for that
    // kind goes before the department's.
    setting("Yazici Ayarlari", "01 Nolu Departman SATIS Yazicisi Farkli", "1");
    setting("Yazici Ayarlari", "01 Nolu Departman SATIS Yazicisi", "SATISYAZ");
    EXPECT_EQ(fdm->AdisyonYaziciBul(false), "SATISYAZ");

    // The switch is kept per computer, so its key begins with the computer name. It affects calls
    // with true, and the false call below still gets the printer of the bill's kind.
    setting("Yazdir", ComputerName() + " Odeme Al Icin Farkli Adisyon Dizayni Kullan", "1");
    setting("Yazici Ayarlari", "01 Nolu Departman 2.Adisyon Yazıcısı", "ODEME");
    EXPECT_EQ(fdm->AdisyonYaziciBul(true), "ODEME");
    EXPECT_EQ(fdm->AdisyonYaziciBul(false), "SATISYAZ");

    fdm->PrinterPerTableGroup = true;
    // openBill() put the bill on table 12 of department 01, so this row gives it the group TERAS,
    // whose name then goes in front of the printer key.
    exec("INSERT INTO MASALAR (MASANO,DEPART,MASAGRUP) VALUES ('12','01','TERAS')");
    setting("Yazici Ayarlari", "TERAS 01 Nolu Departman 2.Adisyon Yazıcısı", "TERASODEME");
    EXPECT_EQ(fdm->AdisyonYaziciBul(true), "TERASODEME");
    // The keys read are left in CONFIG with their defaults.
    EXPECT_EQ(cell("SELECT COUNT(*) FROM CONFIG WHERE KEYNAME='TERAS 01 Nolu Departman Adisyon Yazıcısı'").toInt(), 1);
}

TEST_F(FDMTest, BlockCheckOfLockCodes)
{
    struct Case {
        QString text;
        bool ok;
    };
    // The XOR of the three letters is 0x41 ^ 0x42 ^ 0x43 = 0x40, the check character for "ABC".
    const QChar x(QChar('A').unicode() ^ QChar('B').unicode() ^ QChar('C').unicode());
    // A code passes when the character before the last equals the XOR of those in front of it; the
    // last character does not count. "AAZ" passes since A equals A, while in "ABZ" A and B differ.
    // "AA" fails because nothing stands in front of its check character.
    const Case cases[] = {{"", false},        {"AA", false},          {"AAZ", true},           {"ABZ", false},
                          {"ABC" + QString(x) + "?", true}, {"ABC" + QString(x), false}, {"ÇÇ9", true}};
    for (const Case& c : cases)
        EXPECT_EQ(TFDM::Haefele_BCC_Kontrol(c.text), c.ok) << c.text.toStdString();
}

// ------------------------------------------------------------------ payments and guests

TEST_F(FDMTest, PaymentsGoOnlyIntoPaymentColumns)
{
    exec("INSERT INTO ADISYONODEMETURU (ADI,ODEMETURU) VALUES ('Nakit','ONAKIT')");
    exec("INSERT INTO ADISYONODEMETURU (ADI,ODEMETURU) VALUES ('Kart','okk')");
    exec("INSERT INTO ADISYONODEMETURU (ADI,ODEMETURU) VALUES ('Bozuk','TOPLAM')");
    // OKK starts at 99 and must end at 50, so the transfer replaces the old amount instead of
    // adding to it. OTICKET1 keeps its 5 because no payment kind names that column.
    openBill(42, ",TOPLAM,OKK,OTICKET1", ",100,99,5");
    // ODEMETURID refers to the kinds in the order they were inserted. Kind 1 adds up to 30 + 20 =
    // 50, kind 2 to 50 although its column is written in lower case, and kind 3 would put 1000
    // into the bill's total.
    for (const auto& [kind, amount] : {std::pair{1, 30.0}, {1, 20.0}, {2, 50.0}, {3, 1000.0}})
        exec("INSERT INTO ADISYONODEME (FISCOUNTER,ODEMETURID,TUTAR) VALUES (42,?,?)", {kind, amount});
    fdm->OdemeleriAdisyonaAktar();
    TDDSet* b = fdm->tAdisyon;
    EXPECT_EQ(b->FieldByName("ONAKIT")->AsFloat(), 50);
    EXPECT_EQ(b->FieldByName("OKK")->AsFloat(), 50);
    EXPECT_EQ(b->FieldByName("OTICKET1")->AsFloat(), 5);   // not cleared
    EXPECT_EQ(b->FieldByName("TOPLAM")->AsFloat(), 100);   // a kind naming another column is refused
    EXPECT_TRUE(sink.lastText().contains("TOPLAM")) << sink.lastText().toStdString();
    // The refused kind must not leave the payment dataset with its controls switched off.
    EXPECT_FALSE(fdm->tAdisyonOdeme->ControlsDisabled());
}

TEST_F(FDMTest, GuestCardFillsTheBill)
{
    exec("INSERT INTO RES (KNO,ODANO,DURUM) VALUES (500,'204','I')");
    exec("INSERT INTO REZKISI (REZKISIID,KNO,SIRA,AD,SOYAD,MKARTNO) VALUES (77,500,2,'Ali','Veli','123')");
    // Folio 500 has 40 on person 1 and 60 on person 2, so the room owes 100. Folio 501 belongs to
    // another stay and must not count.
    exec("INSERT INTO FOLYOISL (FOLYONO,BORC,KISINO) VALUES (500,40,'1')");
    exec("INSERT INTO FOLYOISL (FOLYONO,BORC,KISINO) VALUES (500,60,'2')");
    exec("INSERT INTO FOLYOISL (FOLYONO,BORC,KISINO) VALUES (501,1000,'2')");
    openBill(42);
    EXPECT_FALSE(fdm->KartNodanBul(""));
    EXPECT_FALSE(fdm->KartNodanBul("000123"));   // zeros kept while stripping is off
    setting("Adisyon", "KartNo dan Sifirlari Temizle", "1");
    // The blank in front is dropped as well as the zeros, so " 000123" finds card 123.
    ASSERT_TRUE(fdm->KartNodanBul(" 000123"));
    TDDSet* b = fdm->tAdisyon;
    EXPECT_EQ(b->FieldByName("MKNO")->AsInteger(), 500);
    // The person number comes from SIRA of the guest's row, and the balance by person below
    // depends on it.
    EXPECT_EQ(b->FieldByName("FKISINO")->AsString(), "2");
    EXPECT_EQ(b->FieldByName("MODANO")->AsString(), "204");
    EXPECT_EQ(b->FieldByName("MODAADI")->AsString(), "Ali Veli");
    EXPECT_EQ(b->FieldByName("MUSKARTNO")->AsString(), "123");
    EXPECT_EQ(b->FieldByName("REZKISIID")->AsInteger(), 77);
    EXPECT_EQ(b->FieldByName("KALANKREDI")->AsFloat(), 100);

    setting("Adisyon", "Hesap Limiti Oda Yerine Kisi Limitine Gore Olsun", "1");
    // By person, the balance counts the 60 of person 2, whom the card put on the bill, instead of
    // the room's 100.
    EXPECT_EQ(fdm->FolyoBakiyesi(), 60);
    // With stripping on, a card number holding a letter raises a conversion error rather than
    // returning false as an unknown card does.
    EXPECT_THROW(fdm->KartNodanBul("12A"), EConvertError);
}

// ------------------------------------------------------------------ lists and cards

TEST_F(FDMTest, EmptyDepartmentTableGetsTheFourDepartments)
{
    fdm->UseTablePlan = true;
    fdm->tDepart->Open();
    EXPECT_EQ(fdm->tDepart->RecordCount(), 4);
    const TQueryResult r = fx.db().company().OpenQuery("SELECT KODU, ADI FROM DEPART ORDER BY KODU");
    ASSERT_EQ(r.rowCount(), 4);
    EXPECT_EQ(r.value(2, 1).toString(), "LOBBY BAR");
    EXPECT_EQ(r.value(3, 0).toString(), "04");
    EXPECT_EQ(cell("SELECT COUNT(*) FROM MASALAR WHERE MASANO='01' AND DEPART='01' AND KISIS=2").toInt(), 1);
    fdm->tDepart->Close();
    // The second opening finds the four rows of the first and must not add them again.
    fdm->tDepart->Open();
    EXPECT_EQ(fdm->tDepart->RecordCount(), 4);
}

TEST_F(FDMTest, WaiterAndProductListsQuoteTheDepartment)
{
    // The code holds an apostrophe, which the literals below double. A list that put it unquoted
    // into its filter would fail to open.
    fdm->DepartmentCode = "0'1";
    exec("INSERT INTO GARSON (GKODU,GADI,DEPKODU,POS) VALUES ('A','Ahmet','0''1',1)");
    exec("INSERT INTO GARSON (GKODU,GADI,DEPKODU,POS) VALUES ('B','Burak','',0)");
    exec("INSERT INTO GARSON (GKODU,GADI,DEPKODU,POS) VALUES ('C','Cem','02',1)");
    fdm->tGarson->Open();
    EXPECT_EQ(fdm->tGarson->RecordCount(), 1);   // only those without a department
    fdm->tGarson->Close();
    setting("Adisyon", "Garsonlar Calistigi Departmana Gore Gelsin", "1");
    setting("Adisyon", "Pasif Olan Garsonlari Gosterme", "1");
    fdm->tGarson->Open();
    ASSERT_EQ(fdm->tGarson->RecordCount(), 1);
    // With both settings on, Ahmet is left: Burak has POS 0 and Cem works in department 02.
    EXPECT_EQ(fdm->tGarson->FieldByName("GKODU")->AsString(), "A");

    exec("INSERT INTO STOK (STOKID,ADI,TURU,SDEPART,EK1) VALUES (1,'Çay','Mamul','0''1','Tea')");
    exec("INSERT INTO STOK (STOKID,ADI,TURU,SDEPART) VALUES (2,'Su','Mamul','02')");
    setting("Adisyon", "Urunler Satildigi Departmanlara Gore Gelsin", "1");
    fdm->tLUrun->Open();
    ASSERT_EQ(fdm->tLUrun->RecordCount(), 1);
    // ADI2 is filled from the product's EK1 column.
    EXPECT_EQ(fdm->tLUrun->FieldByName("ADI2")->AsString(), "Tea");
}

TEST_F(FDMTest, CardCodesAndGroupChecksQuoteUserText)
{
    exec("INSERT INTO STOK (STOKID,KODU,GRUP,EKKOD,TURU) VALUES (1,'G''A007','G''A','007','Mamul')");
    exec("INSERT INTO STOKGRUP (KODU,ADI) VALUES ('G''A','Grup')");
    TDDSet* card = fdm->tStok;
    card->Open();
    card->Append();
    card->FieldByName("GRUP")->SetAsString("G'A");
    // The highest suffix in the group is 007, so the next is 008, with the leading zeros kept.
    fdm->SonEkKodYaz(*card, "STOK");
    EXPECT_EQ(card->FieldByName("EKKOD")->AsString(), "008");
    card->FieldByName("STOKID")->SetAsInteger(2);
    card->Post();
    // Posting puts KODU together from the group and the suffix: G'A and 008.
    EXPECT_EQ(cell("SELECT KODU FROM STOK WHERE STOKID=2").toString(), "G'A008");

    fdm->tSGrup->Open();
    // The group still has stock cards, so the deletion is stopped before the row is touched, and
    // the count below stays 1.
    EXPECT_THROW(fdm->tSGrup->Delete(), EAbort);
    EXPECT_EQ(sink.lastText(), "G'A Kodlu Karta Ait Stok Kartları Bulunmaktadır; Grup Kartıni Silemezsiniz");
    EXPECT_EQ(cell("SELECT COUNT(*) FROM STOKGRUP").toInt(), 1);
}

// ------------------------------------------------------------------ messages and e-invoice

class AnsweringSink : public TRecordingMessageSink {
public:
    // Answers for the user: notes what the order message shows and accepts it at once, so no
    // window waits. A dialog without a Label1 is accepted without being noted.
    int AnswerDialog(QDialog& dialog) override
    {
        if (auto* label = dialog.findChild<QLabel*>("Label1")) {
            texts << label->text();
            sizes << label->font().pointSize();
            // The dialog is not shown here, and isVisible() is false for each child of a window
            // that is not shown. isHidden() tells whether the button itself was hidden.
            cancelVisible << !dialog.findChild<QPushButton*>("BtnVazgec")->isHidden();
        }
        return QDialog::Accepted;
    }
    QStringList texts;
    QList<int> sizes;
    QList<bool> cancelVisible;
};

TEST_F(FDMTest, ZeroQuantityBecomesOneAfterTheOrderMessage)
{
    // Made after the fixture's own sink, this one receives the messages from here on.
    AnsweringSink answers;
    setting("Adisyon", "0 Adet Ürün Girilemez", "1");
    openBill(42);
    TDDSet* l = fdm->tAdsSatir;
    l->Open();
    l->Append();
    l->FieldByName("STOKID")->SetAsInteger(5);
    l->FieldByName("ADET")->SetAsFloat(0);
    l->Post();
    EXPECT_EQ(l->FieldByName("ADET")->AsFloat(), 1);
    ASSERT_EQ(answers.texts.size(), 1);
    EXPECT_EQ(answers.texts[0], "0 Adet Ürün Girilemez. Adet 1 olarak değiştirilecek");
    EXPECT_EQ(answers.sizes[0], 20);
    EXPECT_FALSE(answers.cancelVisible[0]);
    // A size of 0 falls back to 10 points, and true shows the cancel button; the zero-quantity
    // message came in 20 points without one.
    EXPECT_EQ(fdm->ShowOrderMessage("x", true, 0, Qt::black), QDialog::Accepted);
    EXPECT_EQ(answers.sizes[1], 10);
    EXPECT_TRUE(answers.cancelVisible[1]);
}

TEST_F(FDMTest, PointsPaymentNeedsACardAndEnoughPoints)
{
    AnsweringSink answers;
    // The fixture does not create this table. Customer 3 has earned 50 points and spent 10, so 40
    // are left: a payment of 30 goes through and one of 41 does not.
    exec("CREATE TABLE POSPARAPUAN (CARIID INTEGER, PUAN FLOAT, HARCAMA FLOAT)");
    exec("INSERT INTO POSPARAPUAN VALUES (3, 50, 10)");
    openBill(42);
    fdm->PointsPaymentEnabled = true;
    TDDSet* b = fdm->tAdisyon;
    b->Edit();
    b->FieldByName("OTICKET4")->SetAsFloat(30);
    // Without a customer on the bill the handler asks for the card and returns, so the test can go
    // on to set one.
    fdm->tAdisyonOTICKET4Change(QVariant());
    EXPECT_EQ(answers.texts.value(0), "Lütfen Kartınızı Okutunuz!");
    b->FieldByName("MUSTERIID")->SetAsInteger(3);
    fdm->tAdisyonOTICKET4Change(QVariant());
    EXPECT_EQ(b->FieldByName("OTICKET4")->AsFloat(), 30);
    b->FieldByName("OTICKET4")->SetAsFloat(41);
    // The argument is the value from before the change, and the refusal puts that 30 back into the
    // field.
    EXPECT_THROW(fdm->tAdisyonOTICKET4Change(30.0), EAbort);
    EXPECT_EQ(answers.lastText(), "Bu Kadar Birikmiş Puanınız Yok!");
    EXPECT_EQ(b->FieldByName("OTICKET4")->AsFloat(), 30);
}

TEST_F(FDMTest, TaxNumberChangeAsksTheWiredInvoiceDecision)
{
    openBill(42);
    int calls = 0;
    // The decider is set on the class, not on one module, and this one refers to local variables,
    // so it has to be replaced before the test returns.
    TFDM::SetBillInvoiceDecider([&](TDDSet& bill) {
        ++calls;
        EXPECT_EQ(&bill, fdm->tAdisyon);
    });
    fdm->tAdisyonFVDNOChange();
    EXPECT_EQ(calls, 0);   // no e-invoice working mode
    Program().EFaturaCalismaYontemi = 1;
    fdm->tAdisyonFVDNOChange();
    EXPECT_EQ(calls, 1);
    // Clearing the decider also covers the unwired case: with a working mode set and nothing to
    // ask, the change raises a logic error instead of passing silently.
    TFDM::SetBillInvoiceDecider(nullptr);
    EXPECT_THROW(fdm->tAdisyonFVDNOChange(), std::logic_error);
}

} // namespace
