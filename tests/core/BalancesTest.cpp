// Balances of datasets and tables, their texts, and the folio debit of a guest.
#include "Balances.h"
#include "DDSet.h"
#include "FSDM.h"
#include "RecordingMessageSink.h"
#include "Settings.h"
#include "StatementRecorder.h"
#include "TestFSDM.h"

#include <gtest/gtest.h>

namespace {

// Checks balance arithmetic three ways: over a dataset, over a table through SQL, and over a
// guest's folio, along with the texts made from the results. The fixture fills HAREKET with three
// rows whose debits sum to 150 and credits to 1254.5, so the plain balance is -1104.5 throughout.
// The dataset is configured but left closed, because several tests check that a calculation opens
// it and closes it again. FolioTest extends the same fixture with folio, guest and bill tables,
// and its tests go through a helper that rewrites the single bill before each calculation.
class BalancesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings are cached outside the fixture, so a value read by an earlier test would
        // otherwise outlive that test's CONFIG table.
        ClearSettingCache();
        fx.db().schemaTable("CONFIG");
        fx.db().table("HAREKET",
                      {Col("ID", TColumnDef::AutoInc), Col("BORC", TColumnDef::Float), Col("ALACAK", TColumnDef::Float),
                       Col("DeptTur", TColumnDef::String, 1)},
                      {"ID"});
        for (const auto& [debit, credit, kind] :
             {std::tuple{100.0, 0.0, "B"}, std::tuple{50.0, 20.0, "A"}, std::tuple{0.0, 1234.5, ""}})
            fx.db().exec("INSERT INTO HAREKET (BORC,ALACAK,DeptTur) VALUES (?,?,?)", {debit, credit, kind});
        ds.eTableName = "HAREKET";
        // Ordering by ID keeps the insertion order, which makes record 2 the "A" row.
        ds.eOrder = "ID";
    }
    void TearDown() override { ClearSettingCache(); }

    // Declared before the dataset so that it is destroyed after it; the database outlasts the
    // dataset working on it.
    TTestFSDM fx;
    TRecordingMessageSink sink;
    TDDSet ds;
};

TEST_F(BalancesTest, DatasetBalancesOpenAClosedDatasetAndCloseItAgain)
{
    EXPECT_DOUBLE_EQ(BakiyeHesapla(&ds, "BORC", "ALACAK"), 150 - 1254.5);
    EXPECT_FALSE(ds.Active());
    // An empty credit column name leaves that side out, so the result is the debit sum alone: 100
    // + 50 + 0.
    EXPECT_DOUBLE_EQ(BakiyeHesapla(&ds, "BORC", ""), 150);
    // Only the debit of the "A" row is dropped; its credit of 20 still counts in the 1254.5.
    EXPECT_DOUBLE_EQ(BorcHesapla(&ds, "BORC", "ALACAK"), 100 - 1254.5);   // the "A" row's debit is left out
    // Here the "A" row's debit does count: the text shows 150, not 100.
    EXPECT_EQ(BABHesapla(&ds, "BORC", "ALACAK"), "Borç :150,00  Alacak :1.254,50  Bakiye :-1.104,50");
    EXPECT_FALSE(ds.Active());
}

// A calculation on an open dataset covers all three rows, yet must leave the cursor on row 2 and
// the controls enabled. The unknown field YOK checks that the same holds when the calculation ends
// in an exception.
TEST_F(BalancesTest, DatasetBalancesKeepTheCurrentRow)
{
    ds.Open();
    ds.Next();
    EXPECT_DOUBLE_EQ(BakiyeHesapla(&ds, "BORC", "ALACAK"), -1104.5);
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_FALSE(ds.ControlsDisabled());
    EXPECT_THROW(BakiyeHesapla(&ds, "YOK", ""), EFieldError);
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_FALSE(ds.ControlsDisabled());
}

TEST_F(BalancesTest, NothingIsComputedWhileDetailsAreDeleted)
{
    // With this flag set the functions return zero or an empty text without even opening the
    // dataset.
    fx.sdm().DeletingItems = true;
    EXPECT_EQ(BakiyeHesapla(&ds, "BORC", "ALACAK"), 0);
    EXPECT_EQ(BorcHesapla(&ds, "BORC", "ALACAK"), 0);
    EXPECT_EQ(BABHesapla(&ds, "BORC", "ALACAK"), "");
    EXPECT_FALSE(ds.Active());
}

TEST_F(BalancesTest, BalanceTexts)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // The sign becomes a letter, (A) for negative and (B) for positive, and the number is shown
    // without it. 1234.5 with no decimals gives 1.235, so a half is rounded up here and not to the
    // even 1.234.
    for (const Case& c : {Case{-1234.5, 2, "1.234,50 (A)"}, Case{1234.5, 0, "1.235 (B)"}, Case{0, 2, "0,00 (-)"},
                          Case{1e6, 1, "1.000.000,0 (B)"}})
        EXPECT_EQ(BalanceText(c.value, c.decimals), c.text) << c.value;
}

TEST_F(BalancesTest, TableBalances)
{
    EXPECT_DOUBLE_EQ(SQLBakiyeHesapla("HAREKET", "BORC", "ALACAK", ""), -1104.5);
    EXPECT_DOUBLE_EQ(SQLBakiyeHesapla("HAREKET", "BORC", "", "WHERE DeptTur='B'"), 100);
    EXPECT_DOUBLE_EQ(SQLBakiyeHesapla("HAREKET", "", "ALACAK", "WHERE ID=0"), 0);   // no rows: a NULL sum
    EXPECT_EQ(SQLBakiyeHesaplaBA("HAREKET", "BORC", "ALACAK", ""), "1.104,50 (A)");
    EXPECT_EQ(SQLBakiyeHesaplaBA("HAREKET", "BORC", "ALACAK", "WHERE DeptTur='B'"), "100,00 (B)");
    // Debit less the same debit is 150 - 150 = 0. This text ends in a blank with no letter, unlike
    // BalanceText, which writes (-) for zero.
    EXPECT_EQ(SQLBakiyeHesaplaBA("HAREKET", "BORC", "BORC", ""), "0,00 ");
}

class FolioTest : public BalancesTest {
protected:
    void SetUp() override
    {
        // The base set-up must run first: it clears the setting cache and creates the CONFIG table
        // that setting() writes to.
        BalancesTest::SetUp();
        fx.db().table("FOLYOISL",
                      {Col("FOLYOISLID", TColumnDef::AutoInc), Col("FOLYONO", TColumnDef::Integer),
                       Col("BORC", TColumnDef::Float), Col("KISINO", TColumnDef::String, 1),
                       Col("RECID", TColumnDef::Integer)},
                      {"FOLYOISLID"});
        fx.db().table("REZKISI",
                      {Col("REZKISIID", TColumnDef::Integer), Col("KNO", TColumnDef::Integer),
                       Col("MKARTNO", TColumnDef::String, 30)},
                      {"REZKISIID"});
        fx.db().table("RES", {Col("KNO", TColumnDef::Integer), Col("DURUM", TColumnDef::String, 1)}, {"KNO"});
        fx.db().table("BILL",
                      {Col("ID", TColumnDef::Integer), Col("MKNO", TColumnDef::Float),
                       Col("FKISINO", TColumnDef::String, 1), Col("MODANO", TColumnDef::String, 15),
                       Col("MUSKARTNO", TColumnDef::String, 20)},
                      {"ID"});
        fx.db().exec("INSERT INTO RES VALUES (500,'I')");
        fx.db().exec("INSERT INTO RES VALUES (400,'O')");
        fx.db().exec("INSERT INTO REZKISI VALUES (70,500,'K''1')");
        fx.db().exec("INSERT INTO REZKISI VALUES (71,500,'K''1')");
        fx.db().exec("INSERT INTO REZKISI VALUES (90,400,'K''1')");   // checked out
        // The amounts are chosen so that each sum tells which lines were taken: 40 + 60 = 100 for
        // the room, 60 + 5 = 65 for record 71, 60 for person 2. The 1000 on folio 501 would show
        // at once if a neighbouring folio were read.
        for (const auto& [folio, debit, person, rec] :
             {std::tuple{500, 40.0, "1", 70}, std::tuple{500, 60.0, "2", 71}, std::tuple{500, 5.0, "A", 71},
              std::tuple{501, 1000.0, "1", 70}})
            fx.db().exec("INSERT INTO FOLYOISL (FOLYONO,BORC,KISINO,RECID) VALUES (?,?,?,?)",
                         {folio, debit, person, rec});
    }
    // Leaves exactly one bill in the table and returns the folio balance for it. An empty mkno is
    // stored as NULL. The default card number holds an apostrophe, so the lookup by card must cope
    // with one.
    double folio(const QString& mkno, const QString& person, const QString& room, const QString& card = "K'1")
    {
        fx.db().exec("DELETE FROM BILL");
        fx.db().exec("INSERT INTO BILL VALUES (1,?,?,?,?)",
                     {mkno.isEmpty() ? QVariant() : QVariant(mkno), person, room, card});
        // Reopening makes the dataset read the bill just inserted instead of the one from the
        // previous call.
        bill.Close();
        bill.eTableName = "BILL";
        bill.Open();
        return FolyoBakiyesi(bill);
    }
    void setting(const QString& key, const QString& value)
    {
        fx.db().exec("DELETE FROM CONFIG WHERE KEYNAME=?", {key});
        fx.db().exec("INSERT INTO CONFIG (PROGNAME,SECTIONSTR,KEYNAME,VALUESTR) VALUES ('ZEZA','Adisyon',?,?)",
                     {key, value});
        // Earlier folio() calls in the same test may have cached the old value, so the entry is
        // dropped after the table changes.
        UncacheSetting("Adisyon", key);
    }
    TDDSet bill;
};

TEST_F(FolioTest, RoomPersonAndTurnstileLimits)
{
    EXPECT_DOUBLE_EQ(folio("500", "1", "204"), 100);   // the room, without the "A" lines
    EXPECT_DOUBLE_EQ(folio("", "1", "204"), 0);
    // A turnstile sale: the lines of the card's latest in-house guest, whatever their person.
    EXPECT_DOUBLE_EQ(folio("500", "1", "TURNIKE3"), 65);
    // A card that belongs to no guest falls back to the room's balance.
    EXPECT_DOUBLE_EQ(folio("500", "1", "TURNIKE3", "NONE"), 100);
    setting("Hesap Limiti Oda Yerine Kisi Limitine Gore Olsun", "1");
    EXPECT_DOUBLE_EQ(folio("500", "2", "204"), 60);
}

// 500.7 is cut to 500, not rounded: folio 501 would give 1000 instead of 100. The recorder also
// checks the number as it stands in the statement text.
TEST_F(FolioTest, FolioNumberIsAWholeNumberInTheStatement)
{
    TStatementRecorder rec(*fx.sdm().DB);
    EXPECT_DOUBLE_EQ(folio("500.7", "1", "204"), 100);
    EXPECT_EQ(rec.countMatching("FOLYONO=0500 AND"), 1);
}

} // namespace
