// Pricing of bill lines and the bill totals: the rules as a table of cases on the
// embedded database, and the totals on values and on datasets.
#include "Abort.h"
#include "FDMTestFixture.h"
#include "Pricing.h"
#include "SqlHelpers.h"

#include <QDialog>
#include <QTime>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Joins the gtest fixture to TFDMFixture, whose fdm, exec and setting the tests use. SetUp stores
// products and rates once per test, while a test with a table of cases calls resetCase before each
// case, so a case can change settings, department prices and bills without touching the next one.
class PricingTest : public ::testing::Test, public TFDMFixture {
protected:
    // The rows stored here are the ones resetCase leaves alone, so the expected numbers of whole
    // tables rest on them. A changed price, cost or group shows in several tests at once: product
    // 2 serves the happy hour, member discount and repricing tests.
    void SetUp() override
    {
        // The same day as the newer GBP rates below. The cases expect the 40 and 44 of that day,
        // not the 1 and 41 of 1 May.
        exec("INSERT INTO PTARIH (TARIH) VALUES ('2024-05-06 00:00:00')");
        // STOKID, SDOVIZ, SFIYAT1..5, MALIYET, SONMALIYET, GGRUP, SERVIS, UAI
        product(1, "", {10, 20, 30, 40, 50}, 4, 4.5, "G1", 2, 0);
        // Product 1 has an empty currency and this one has TL, yet lines of both are expected to
        // come out as TL with nothing converted.
        product(2, "TL", {20, 21, 22, 23, 24}, 8, 9, "G2", 1, 0);
        // No USD row goes into DOVIZISL, so the USD cases hang on UsdRate: the price 5 becomes 150
        // at a rate of 30 and stays 5 when no rate is set.
        product(3, "USD", {5, 6, 7, 8, 9}, 1, 1, "G3", 0, 0);
        product(4, "GBP", {5, 6, 7, 8, 9}, 1, 1, "G4", 0, 0);
        // The last argument, UAI, is 1 here and 0 for the others. It is what keeps the member
        // discount off this product's lines.
        product(5, "TL", {100, 0, 0, 0, 0}, 1, 1, "G5", 0, 1);
        exec("INSERT INTO DOVIZISL (TARIH,KODU,KUR2,KUR4) VALUES ('2024-05-06 00:00:00','GBP',40,44)");
        // An older rate with different numbers, so that taking the wrong day shows: 2 GBP at KUR4
        // would give 82 instead of 88.
        exec("INSERT INTO DOVIZISL (TARIH,KODU,KUR2,KUR4) VALUES ('2024-05-01 00:00:00','GBP',1,41)");
    }
    // The list must hold five prices, since the indexes 0 to 4 are read without a check. They
    // become SFIYAT1 to SFIYAT5, so price type 3 reads prices[2].
    void product(int id, const QString& currency, const QList<double>& prices, double cost, double lastCost,
                 const QString& group, int service, int uai)
    {
        exec("INSERT INTO STOK (STOKID,SDOVIZ,SFIYAT1,SFIYAT2,SFIYAT3,SFIYAT4,SFIYAT5,MALIYET,SONMALIYET,GGRUP,SERVIS,"
             "UAI,TURU) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,'Mamul')",
             {id, currency, prices[0], prices[1], prices[2], prices[3], prices[4], cost, lastCost, group, service, uai});
    }
    // Brings settings, department prices, happy hour rules, order values and bills back to the
    // start. The setting cache is cleared after CONFIG is emptied, because a value read by an
    // earlier case would otherwise still be answered from memory.
    void resetCase()
    {
        exec("DELETE FROM CONFIG");
        exec("DELETE FROM UFIYAT");
        exec("DELETE FROM HHOUR");
        ClearSettingCache();
        // Assigning through the base reference replaces just the TOrderValues part of fdm, so
        // flags and rates such as UsdRate go back to their defaults while the datasets stay the
        // same objects.
        static_cast<TOrderValues&>(*fdm) = TOrderValues();
        // Comes after the reset above, which could otherwise overwrite it. The UFIYAT and HHOUR
        // rows meant to apply carry this same '01'.
        fdm->DepartmentCode = "01";
        // Both datasets are closed before their tables are emptied, so neither goes on holding
        // rows that no longer exist.
        fdm->tAdsSatir->Close();
        fdm->tAdisyon->Close();
        exec("DELETE FROM ADISYON");
        exec("DELETE FROM FSSTRARV");
    }
    // A new line of the product on a bill of the price type and kind; the priced line.
    void priceNewLine(int stokId, const QString& priceType, const QString& tur, const QString& billExtraColumns = {},
                      const QString& billExtraValues = {})
    {
        // The extra columns and values are pasted into the SQL as they are, so both strings must
        // start with a comma and name equally many items, as ",OMDKI,OMDINDORAN" does with
        // ",1,15". The price type alone is quoted here.
        openBill(42, ",URUNFIYATTIPI" + billExtraColumns, "," + SqlQuote(priceType) + billExtraValues);
        TDDSet* b = fdm->tAdisyon;
        // The kind is stored on the bill before the line is added, because pricing depends on it:
        // with the cost switch on, product 1 costs 4 on an IKRAM bill, and without the switch 10.
        b->Edit();
        b->FieldByName("TUR")->SetAsString(tur);
        b->Post();
        fdm->tAdsSatir->Open();
        fdm->tAdsSatir->Append();
        fdm->tAdsSatir->FieldByName("STOKID")->SetAsInteger(stokId);
        // The line is left unposted, so the tests read the prices from the row still being added.
        fdm->tAdsSatirSTOKIDChange();
    }
    TField* lineField(const char* name) { return fdm->tAdsSatir->FieldByName(name); }
    // Writes straight to the table, past the dataset's handlers, so the tests call it before they
    // open tAdsSatir. The discount is a fraction here, 0.1 for 10 percent, while INDORAN on the
    // bill is a percentage, 10 for the same.
    void line(int bill, int stokId, double price, double adet = 1, double discount = 0)
    {
        exec("INSERT INTO FSSTRARV (FISCOUNTER,STOKID,BIRIMFIYAT,ADET,INDORAN) VALUES (?,?,?,?,?)",
             {bill, stokId, price, adet, discount});
    }
};

TEST_F(PricingTest, LinePricesByTypeCurrencyDepartmentHappyHourAndCost)
{
    // One row of the price table: what the line is made from, what is changed beforehand, and the
    // five fields the line must then carry. unitPrice is in the main currency, currencyAmount in
    // the product's own.
    struct Case {
        const char* name;
        int stokId;
        const char* priceType;
        const char* tur;
        // Runs after resetCase and before the line is made. An empty one means the defaults are
        // enough.
        std::function<void(PricingTest&)> setup;
        double unitPrice;
        double currencyAmount;
        const char* currency;
        bool happyHour;
        const char* group;
    };
    // Five prices exist, so type 7 and the text "x" both fall back to the first, 10. A foreign
    // price is multiplied into BIRIMFIYAT while DOVIZTUTAR keeps it as it was: 5 USD at 30 gives
    // 150 and 5, and 5 GBP at KUR2 40 gives 200 and 5. A missing rate leaves the price at 5 rather
    // than making it 0.
    const Case cases[] = {
        {"type 1", 1, "1", "SATIS", {}, 10, 10, "TL", false, "G1"},
        {"type 3", 1, "3", "SATIS", {}, 30, 30, "TL", false, "G1"},
        {"type 7 is type 1", 1, "7", "SATIS", {}, 10, 10, "TL", false, "G1"},
        {"type not a number", 1, "x", "SATIS", {}, 10, 10, "TL", false, "G1"},
        {"main currency", 2, "2", "SATIS", {}, 21, 21, "TL", false, "G2"},
        {"USD at the screen's rate", 3, "1", "SATIS", [](PricingTest& t) { t.fdm->UsdRate = 30; }, 150, 5, "USD",
         false, "G3"},
        {"USD without a rate", 3, "1", "SATIS", {}, 5, 5, "USD", false, "G3"},
        {"other currency at the rate type", 4, "1", "SATIS", [](PricingTest& t) { t.fdm->RateType = "KUR2"; }, 200, 5,
         "GBP", false, "G4"},
        {"department price", 1, "1", "SATIS",
         [](PricingTest& t) {
             t.fdm->DepartmentPricesEnabled = true;
             t.exec("INSERT INTO UFIYAT (DEPART,STOKID,FIYAT,FIYAT3,GGRUP) VALUES ('01',1,12,33,'DG')");
             // A row of another department with prices that stand out: a lookup that forgot the
             // department could return 99.
             t.exec("INSERT INTO UFIYAT (DEPART,STOKID,FIYAT,FIYAT3) VALUES ('02',1,99,99)");
         },
         12, 12, "TL", false, "DG"},
        {"department price of type 3", 1, "3", "SATIS",
         [](PricingTest& t) {
             t.fdm->DepartmentPricesEnabled = true;
             // This row names no GGRUP, so the line keeps the product's G1, whereas the case above
             // takes DG from its row.
             t.exec("INSERT INTO UFIYAT (DEPART,STOKID,FIYAT,FIYAT3) VALUES ('01',1,12,33)");
         },
         33, 33, "TL", false, "G1"},
        {"department price 0 keeps the product price", 1, "2", "SATIS",
         [](PricingTest& t) {
             t.fdm->DepartmentPricesEnabled = true;
             // Type 2 looks at FIYAT2, finds 0 and goes back to the product's SFIYAT2, which is
             // 20; the filled FIYAT of 12 is not used in its place.
             t.exec("INSERT INTO UFIYAT (DEPART,STOKID,FIYAT,FIYAT2) VALUES ('01',1,12,0)");
         },
         20, 20, "TL", false, "G1"},
        {"department price in a currency, KUR4 on the bill date", 1, "1", "SATIS",
         [](PricingTest& t) {
             t.fdm->DepartmentPricesEnabled = true;
             // The currency of the department row counts, although product 1 has none itself: 2
             // GBP times KUR4 44 makes 88, and DOVIZTUTAR stays 2.
             t.exec("INSERT INTO UFIYAT (DEPART,STOKID,FIYAT,DOVIZK) VALUES ('01',1,2,'GBP')");
         },
         88, 2, "GBP", false, "G1"},
        {"happy hour percentage", 2, "1", "SATIS",
         [](PricingTest& t) {
             t.setting("Urun", "01 Nolu Departmanda Happy Hour Uygula", "1");
             // Lets a rule without days or hours match, which keeps these cases independent of the
             // time the test runs.
             t.fdm->HappyHourAlways = true;
             t.exec("INSERT INTO HHOUR (STOKID,DEPART,GUNLER,HORAN) VALUES (2,'01','',50)");
         },
         10, 10, "TL", true, "G2"},
        {"happy hour fixed price", 2, "1", "SATIS",
         [](PricingTest& t) {
             t.setting("Urun", "01 Nolu Departmanda Happy Hour Uygula", "1");
             t.fdm->HappyHourAlways = true;
             // When a rule has both a fixed price and a percentage, the fixed price wins: 7, not
             // half of 20.
             t.exec("INSERT INTO HHOUR (STOKID,DEPART,GUNLER,HFIYAT,HORAN) VALUES (2,'01','',7,50)");
         },
         7, 7, "TL", true, "G2"},
        {"happy hour rule of another department", 2, "1", "SATIS",
         [](PricingTest& t) {
             t.setting("Urun", "01 Nolu Departmanda Happy Hour Uygula", "1");
             t.fdm->HappyHourAlways = true;
             // The rule belongs to department 02, so even with HappyHourAlways the line keeps 20
             // and its HHOUR flag stays off.
             t.exec("INSERT INTO HHOUR (STOKID,DEPART,GUNLER,HORAN) VALUES (2,'02','',50)");
         },
         20, 20, "TL", false, "G2"},
        {"happy hour over the department price", 2, "1", "SATIS",
         [](PricingTest& t) {
             t.setting("Urun", "01 Nolu Departmanda Happy Hour Uygula", "1");
             t.fdm->HappyHourAlways = true;
             t.fdm->DepartmentPricesEnabled = true;
             t.exec("INSERT INTO UFIYAT (DEPART,STOKID,FIYAT) VALUES ('01',2,30)");
             // The percentage is taken from the department price already found: half of 30 is 15,
             // while half of the product's own 20 would be 10.
             t.exec("INSERT INTO HHOUR (STOKID,DEPART,GUNLER,HORAN) VALUES (2,'01','',50)");
         },
         15, 15, "TL", true, "G2"},
        {"treat at cost", 1, "1", "IKRAM", [](PricingTest& t) { t.setting("Fiyat", "IKRAM Maliyet Uygula", "1"); }, 4,
         0, "", false, "G1"},
        {"treat at last cost", 1, "1", "IKRAM",
         [](PricingTest& t) {
             t.setting("Fiyat", "IKRAM Maliyet Uygula", "1");
             // Chooses SONMALIYET, 4.5, over the MALIYET of 4 used in the case before. In both
             // cases the currency amount is 0 and the code empty, as a cost is not a price in a
             // currency.
             t.setting("Fiyat", "SONMALIYET Alanını Kullan", "1");
         },
         4.5, 0, "", false, "G1"},
        {"treat without the cost switch", 1, "1", "IKRAM", {}, 10, 10, "TL", false, "G1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetCase();
        // Calling an empty std::function would throw, and many rows have none.
        if (c.setup)
            c.setup(*this);
        priceNewLine(c.stokId, c.priceType, c.tur);
        EXPECT_DOUBLE_EQ(lineField("BIRIMFIYAT")->AsFloat(), c.unitPrice);
        EXPECT_DOUBLE_EQ(lineField("DOVIZTUTAR")->AsFloat(), c.currencyAmount);
        EXPECT_EQ(lineField("DOVIZKODU")->AsString(), c.currency);
        EXPECT_EQ(lineField("HHOUR")->AsBoolean(), c.happyHour);
        EXPECT_EQ(lineField("GGRUP")->AsString(), c.group);
    }
}

TEST_F(PricingTest, MemberDiscountSkipsMarkedProducts)
{
    // The bill's 15 is a percentage and arrives on the line as the fraction 0.15. Product 5 gets 0
    // because of its UAI, and product 2 gets 0 once the switch is off.
    for (const auto& [stokId, enabled, expected] :
         {std::tuple{2, true, 0.15}, std::tuple{5, true, 0.0}, std::tuple{2, false, 0.0}}) {
        resetCase();
        // Set after resetCase, which puts the order values back to their defaults.
        fdm->MemberDiscountEnabled = enabled;
        priceNewLine(stokId, "1", "SATIS", ",OMDKI,OMDINDORAN", ",1,15");
        EXPECT_DOUBLE_EQ(lineField("INDORAN")->AsFloat(), expected) << stokId << enabled;
    }
}

TEST_F(PricingTest, UnknownProductIsRefusedAndTheLineKeepsItsValues)
{
    resetCase();
    openBill(42);
    fdm->tAdsSatir->Open();
    fdm->tAdsSatir->Append();
    lineField("BIRIMFIYAT")->SetAsFloat(3);
    // 999 is not among the products of SetUp. The price of 3 typed beforehand shows whether a
    // refused product leaves the line alone.
    lineField("STOKID")->SetAsInteger(999);
    EXPECT_THROW(fdm->tAdsSatirSTOKIDChange(), EAbort);
    EXPECT_EQ(sink.lastText(), "Bu Ürün Kodu Bulunmamaktadır. Esc ile Vazgeçiniz.");
    EXPECT_DOUBLE_EQ(lineField("BIRIMFIYAT")->AsFloat(), 3);
    // Note lines and empty lines are not priced at all.
    for (int id : {0, -1}) {
        lineField("STOKID")->SetAsInteger(id);
        EXPECT_NO_THROW(fdm->tAdsSatirSTOKIDChange());
        EXPECT_DOUBLE_EQ(lineField("BIRIMFIYAT")->AsFloat(), 3);
    }
}

// The rule's hours are built from this program's clock and compared with the database's, so the
// windows leave minutes to spare on either side for the two to differ.
TEST_F(PricingTest, HappyHourWindowOnTheDatabaseClock)
{
    const QTime now = QTime::currentTime();
    // QTime::addSecs wraps round at midnight. At 23:55 a window ending 300 seconds later would end
    // at 00:00, before it began, and the matching rows would fail.
    if (now < QTime(0, 10) || now > QTime(23, 50))
        GTEST_SKIP() << "too close to midnight for a window around now";
    const int today = QDate::currentDate().dayOfWeek();   // 1 = Monday
    // The day after today, with Sunday turning into Monday: 7 % 7 + 1 is 1, and 3 % 7 + 1 is 4.
    const QString other = QString::number(today % 7 + 1);
    // A bare time is stored as a date and time on 1899-12-30, day zero of TDateTime; the bill's
    // KSAATI has that date too.
    const auto at = [](const QTime& t) { return "1899-12-30 " + t.toString("HH:mm:ss"); };
    struct Case {
        QString days;
        QTime from, to;
        bool matches;
    };
    // The first two rows differ from the third by the day alone, and the fourth has the right day
    // but starts two minutes too late.
    const Case cases[] = {
        {QString::number(today), now.addSecs(-300), now.addSecs(300), true},
        {"1234567", now.addSecs(-300), now.addSecs(300), true},
        {other, now.addSecs(-300), now.addSecs(300), false},
        {QString::number(today), now.addSecs(120), now.addSecs(600), false},
        // A window across midnight never matches (kept as the rule tables expect).
        {"1234567", QTime(23, 59, 59), QTime(23, 59, 58), false},
    };
    for (const Case& c : cases) {
        resetCase();
        setting("Urun", "01 Nolu Departmanda Happy Hour Uygula", "1");
        // HappyHourAlways is left off here, so days and hours decide. A match halves the price of
        // product 2 from 20 to 10.
        exec("INSERT INTO HHOUR (STOKID,DEPART,GUNLER,HBASSAAT,HBITSAAT,HORAN) VALUES (2,'01',?,?,?,50)",
             {c.days, at(c.from), at(c.to)});
        priceNewLine(2, "1", "SATIS");
        EXPECT_DOUBLE_EQ(lineField("BIRIMFIYAT")->AsFloat(), c.matches ? 10 : 20) << c.days.toStdString();
    }
    // These look at the SQL text itself. A quote inside the department code must be doubled, or it
    // would end the string early.
    EXPECT_TRUE(HappyHourSql(2, "0'1", false).contains("(DEPART = '0''1')"));
    // One day is taken off because WEEKDAY counts from Sunday as 1 by default while GUNLER counts
    // from Monday: on a Monday the day before is Sunday, which gives 1.
    EXPECT_TRUE(HappyHourSql(2, "01", false).contains("DATEPART(WEEKDAY,GETDATE()-1)"));
    EXPECT_TRUE(HappyHourSql(2, "01", true).endsWith(" OR  (1=1) )"));
}

// Repricing existing lines follows other rules than pricing a new one, as the types without a
// price and the department prices below show.
TEST_F(PricingTest, PriceTypeChangeRepricesTheLines)
{
    resetCase();
    openBill(42, ",URUNFIYATTIPI", ",'1'");
    line(42, 1, 10);
    line(42, 2, 20);
    // A note line with product -1 and price 0. Repricing has to get past it, and it adds nothing
    // to the sum.
    line(42, -1, 0);
    fdm->tAdsSatir->Open();
    fdm->IncludeNoteLines = true;
    TDDSet* b = fdm->tAdisyon;
    // Type 3 sets 30 and 22. Types 9 and 0 then leave those prices standing, where a new line with
    // an unknown type would take the first price; falling back here would show as 10 and 20.
    for (const auto& [type, first, second] :
         {std::tuple{"3", 30.0, 22.0}, std::tuple{"9", 30.0, 22.0}, std::tuple{"0", 30.0, 22.0}}) {
        b->Edit();
        b->FieldByName("URUNFIYATTIPI")->SetAsString(type);
        fdm->tAdisyonURUNFIYATTIPIChange();
        // The flag must be down again when the handler returns, or later changes would still be
        // taken for part of the repricing.
        EXPECT_FALSE(fdm->RepricingLines);
        // The prices are read from the table next, so the changes have to be written there first.
        fdm->PostBill();
        EXPECT_DOUBLE_EQ(cell("SELECT BIRIMFIYAT FROM FSSTRARV WHERE STOKID=1").toDouble(), first) << type;
        EXPECT_DOUBLE_EQ(cell("SELECT BIRIMFIYAT FROM FSSTRARV WHERE STOKID=2").toDouble(), second) << type;
    }
    // 30 + 22 + 0 for the note line: the bill's sum follows the new prices.
    EXPECT_DOUBLE_EQ(b->FieldByName("STOPLAM")->AsFloat(), 52);

    fdm->DepartmentPricesEnabled = true;
    // Product 1 gets its FIYAT2 of 12. Product 2 has no row here and drops to 0 on repricing,
    // although its own second price is 21.
    exec("INSERT INTO UFIYAT (DEPART,STOKID,FIYAT,FIYAT2) VALUES ('01',1,11,12)");
    b->Edit();
    b->FieldByName("URUNFIYATTIPI")->SetAsString("2");
    fdm->tAdisyonURUNFIYATTIPIChange();
    fdm->PostBill();
    EXPECT_DOUBLE_EQ(cell("SELECT BIRIMFIYAT FROM FSSTRARV WHERE STOKID=1").toDouble(), 12);
    EXPECT_DOUBLE_EQ(cell("SELECT BIRIMFIYAT FROM FSSTRARV WHERE STOKID=2").toDouble(), 0);   // no department price
}

TEST_F(PricingTest, UnitPriceAboveTheMaximumIsRefused)
{
    resetCase();
    openBill(42);
    fdm->tAdsSatir->Open();
    fdm->tAdsSatir->Append();
    // The default limit is 1000 and belongs to the allowed range. The size counts, not the sign:
    // -1000 passes and -1001 is refused.
    for (const auto& [price, ok] : {std::pair{1000.0, true}, {-1000.0, true}, {1000.5, false}, {-1001.0, false}}) {
        lineField("BIRIMFIYAT")->SetAsFloat(price);
        if (ok) {
            EXPECT_NO_THROW(fdm->tAdsSatirBIRIMFIYATChange(5.0)) << price;
        } else {
            // The argument is the price the line had before; after a refusal it is put back, so
            // the field reads 5 again.
            EXPECT_THROW(fdm->tAdsSatirBIRIMFIYATChange(5.0), EAbort) << price;
            EXPECT_EQ(sink.lastText(), "Birim Fiyat Maximum Tutarı Aştı 1000 : ");
            EXPECT_DOUBLE_EQ(lineField("BIRIMFIYAT")->AsFloat(), 5);
        }
    }
    // With the limit raised to 2500, 2400 passes although it is above the default.
    setting("Adisyon", "Max Birim Fiyat", "2500");
    lineField("BIRIMFIYAT")->SetAsFloat(2400);
    EXPECT_NO_THROW(fdm->tAdsSatirBIRIMFIYATChange(5.0));
}

// ------------------------------------------------------------------ totals

TEST(PricingTotals, BillTotalsOnValues)
{
    // ComputeBillTotals works on plain values, so these cases need no database. A line is written
    // as quantity, price and discount fraction: {1, 30, 0.1} is 30 with 3 off.
    struct Case {
        const char* name;
        QList<TLineAmount> lines;
        TBillTotals bill;   // rates and the amounts as typed
        bool roundService;
        TBillTotals expected;
    };
    const auto bill = [](double indOran, double indTutar, double servisOran, double servisTutar) {
        TBillTotals t;
        t.INDORAN = indOran;
        t.INDTUTAR = indTutar;
        t.SERVISORAN = servisOran;
        t.SERVISTUTAR = servisTutar;
        return t;
    };
    const auto result = [](double s, double ind, double indTutar, double servis, double total) {
        TBillTotals t;
        t.STOPLAM = s;
        t.INDTOPLAM = ind;
        t.INDTUTAR = indTutar;
        t.SERVISTUTAR = servis;
        t.TOPLAM = total;
        return t;
    };
    // The bill discount is rounded to two places: 10 percent of 9.99 is 0.999, kept as 1. Service
    // is taken after both discounts: 200 less 100 on the line, less 10 on the bill, leaves 90, so
    // service is 9 and the total 99. An amount typed within 0.001 of the computed one stays:
    // 3.3339 against 3.3333, where rounding would give 3.33.
    const Case cases[] = {
        {"no lines", {}, bill(0, 0, 0, 0), false, result(0, 0, 0, 0, 0)},
        {"gross and line discount", {{2, 10, 0}, {1, 30, 0.1}}, bill(0, 0, 0, 0), false, result(50, 3, 0, 0, 47)},
        {"bill discount rounded", {{3, 3.33, 0}}, bill(10, 0, 0, 0), false, result(9.99, 0, 1, 0, 8.99)},
        {"typed discount within 0.001 kept", {{1, 100, 0}}, bill(3.3333, 3.3339, 0, 0), false,
         result(100, 0, 3.3339, 0, 96.6661)},
        {"service not rounded", {{3, 3.33, 0}}, bill(0, 0, 10, 0), false, result(9.99, 0, 0, 0.999, 10.989)},
        {"service rounded (FC)", {{3, 3.33, 0}}, bill(0, 0, 10, 0), true, result(9.99, 0, 0, 1, 10.99)},
        {"service on the discounted net", {{1, 200, 0.5}}, bill(10, 0, 10, 0), false, result(200, 100, 10, 9, 99)},
        {"typed service within 0.001 kept", {{1, 100, 0}}, bill(0, 0, 10, 10.0005), false,
         result(100, 0, 0, 10.0005, 110.0005)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TBillTotals r = ComputeBillTotals(c.lines, c.bill, c.roundService);
        // Sums of values such as 3.33 are not exact in binary, so the results are compared with a
        // small tolerance.
        EXPECT_NEAR(r.STOPLAM, c.expected.STOPLAM, 1e-9);
        EXPECT_NEAR(r.INDTOPLAM, c.expected.INDTOPLAM, 1e-9);
        EXPECT_NEAR(r.INDTUTAR, c.expected.INDTUTAR, 1e-9);
        EXPECT_NEAR(r.SERVISTUTAR, c.expected.SERVISTUTAR, 1e-9);
        EXPECT_NEAR(r.TOPLAM, c.expected.TOPLAM, 1e-9);
    }
}

TEST(PricingTotals, RatesFromAmounts)
{
    // The rate is taken on what the line discounts leave: 5 of 60 - 10 is 10 percent. In the next
    // call nothing is left, and the answer is 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(DiscountRateOfAmount(5, 60, 10), 10);
    EXPECT_DOUBLE_EQ(DiscountRateOfAmount(5, 10, 10), 0);
    double rate = -1;
    // Here both discounts come off first: 9 of 100 - 0 - 10 is 10 percent. With 100 - 50 - 50
    // there is no base for a rate, which is told by false.
    EXPECT_TRUE(ServiceRateOfAmount(9, 100, 0, 10, rate));
    EXPECT_DOUBLE_EQ(rate, 10);
    EXPECT_FALSE(ServiceRateOfAmount(9, 100, 50, 50, rate));
}

TEST_F(PricingTest, TotalsOnTheBillKeepTheLinePosition)
{
    resetCase();
    openBill(42, ",INDORAN,SERVISORAN", ",10,10");
    line(42, 1, 10, 2);
    // The sum is 20 + 9.99 = 29.99, less 0.999 on this line, leaving 28.991. The bill's 10 percent
    // is 2.8991, rounded to 2.9; 10 percent service on 26.091 is 2.6091; together 28.7001.
    line(42, 2, 3.33, 3, 0.1);
    TDDSet* l = fdm->tAdsSatir;
    l->Open();
    // Standing on the last row makes a lost position visible, since computing the totals has to
    // walk through the lines.
    l->Last();
    const int recNo = l->RecNo();
    fdm->AdisyonToplamHesapla();
    TDDSet* b = fdm->tAdisyon;
    EXPECT_EQ(l->RecNo(), recNo);
    EXPECT_FALSE(l->ControlsDisabled());
    // The totals are left in the open edit; posting them is up to the caller.
    EXPECT_EQ(b->State(), TDataSetState::dsEdit);
    EXPECT_NEAR(b->FieldByName("STOPLAM")->AsFloat(), 29.99, 1e-9);
    EXPECT_NEAR(b->FieldByName("INDTOPLAM")->AsFloat(), 0.999, 1e-9);
    EXPECT_NEAR(b->FieldByName("INDTUTAR")->AsFloat(), 2.9, 1e-9);   // 2.8991 rounded
    EXPECT_NEAR(b->FieldByName("SERVISTUTAR")->AsFloat(), 2.6091, 1e-9);
    EXPECT_NEAR(b->FieldByName("TOPLAM")->AsFloat(), 28.7001, 1e-9);
    EXPECT_NEAR(b->FieldByName("TOPIND")->AsFloat(), 3.899, 1e-9);
    EXPECT_EQ(b->FieldByName("KSAATI")->AsDateTime().date(), QDate(1899, 12, 30));
    // No rates set in this program: the currency totals are 0, not a division by 0.
    EXPECT_EQ(b->FieldByName("USDTOPLAM")->AsFloat(), 0);
    fdm->UsdRate = 2;
    // USDTOPLAM follows a new TOPLAM without computing the totals again: 10 at a rate of 2 is 5.
    b->FieldByName("TOPLAM")->SetAsFloat(10);
    EXPECT_EQ(b->FieldByName("USDTOPLAM")->AsFloat(), 5);

    // Drops the totals just computed, so what is read next comes from the second function.
    b->Cancel();
    l->First();
    // This variant posts the bill itself and rounds the service, 2.6091 to 2.61.
    AdisyonToplamHesaplaFC(*b, *l);
    EXPECT_EQ(b->State(), TDataSetState::dsBrowse);
    EXPECT_NEAR(b->FieldByName("SERVISTUTAR")->AsFloat(), 2.61, 1e-9);
    EXPECT_TRUE(l->Eof());   // the lines' position is not restored
}

TEST_F(PricingTest, BillDiscountRateIsLimited)
{
    resetCase();
    openBill(42, ",STOPLAM,INDTOPLAM", ",100,0");
    line(42, 1, 100, 1);
    fdm->tAdsSatir->Open();
    TDDSet* b = fdm->tAdisyon;
    b->Edit();
    // 20 off a sum of 100 gives a rate of 20 and a total of 80. No limit is set yet, so it passes.
    b->FieldByName("INDTUTAR")->SetAsFloat(20);
    fdm->tAdisyonINDTUTARChange();
    EXPECT_DOUBLE_EQ(b->FieldByName("INDORAN")->AsFloat(), 20);
    EXPECT_DOUBLE_EQ(b->FieldByName("TOPLAM")->AsFloat(), 80);
    setting("Adisyon", "Max Indirim Orani", "15");
    // Above the limit of 15 the change is refused, and the field is set to the limit rather than
    // to the earlier rate.
    b->FieldByName("INDORAN")->SetAsFloat(30);
    EXPECT_THROW(fdm->tAdisyonINDORANChange(), EAbort);
    EXPECT_EQ(sink.lastText(), "Maximum İndirim Oranı Aşıldı!..");
    EXPECT_DOUBLE_EQ(b->FieldByName("INDORAN")->AsFloat(), 15);

    b->FieldByName("SERVISTUTAR")->SetAsFloat(8);
    // Typed again so that the base is known whatever the refused rate left behind: 8 of 100 - 20
    // is a service rate of 10.
    b->FieldByName("INDTUTAR")->SetAsFloat(20);
    fdm->tAdisyonSERVISTUTARChange();
    EXPECT_DOUBLE_EQ(b->FieldByName("SERVISORAN")->AsFloat(), 10);
}

// ------------------------------------------------------------------ lines

TEST_F(PricingTest, LineCalculatedFields)
{
    resetCase();
    openBill(42, ",INDORAN,SERVISORAN", ",10,20");
    // 3 at 40 is 120, and an eighth off is 15. The net unit price also takes in the bill's rates:
    // 40 less 12.5 percent is 35, less 10 percent is 31.5, plus 20 percent service is 37.8.
    line(42, 1, 40, 3, 0.125);
    fdm->tAdsSatir->Open();
    EXPECT_DOUBLE_EQ(lineField("TUTAR")->AsFloat(), 120);
    EXPECT_DOUBLE_EQ(lineField("INDTUTAR")->AsFloat(), 15);
    EXPECT_EQ(lineField("IORAN")->AsString(), "% 12,5");
    EXPECT_NEAR(lineField("NBIRIMFIYAT")->AsFloat(), 37.8, 1e-9);
}

TEST_F(PricingTest, AquaParkMenuGivesTheFirstMenuProductFree)
{
    resetCase();
    exec("CREATE TABLE REZKISIAQUAPARK (REZKISIAQUAPARKID INTEGER PRIMARY KEY, URUNFREE1 INTEGER, URUNFREE2 INTEGER, "
         "URUNFREE3 INTEGER, URUNFREE4 INTEGER, URUNFREEKALAN1 INTEGER, URUNFREEKALAN2 INTEGER, URUNFREEKALAN3 "
         "INTEGER, URUNFREEKALAN4 INTEGER, MENU INTEGER, MENU1 INTEGER, ASRECNO INTEGER, ASRECNO1 INTEGER)");
    exec("CREATE TABLE PIKNIKMENU (PIKNIKMENUID INTEGER PRIMARY KEY, STOKID INTEGER, GRUBU INTEGER)");
    exec("CREATE TABLE PMENU (PMENUID INTEGER PRIMARY KEY, STOKID INTEGER)");
    // The tenth value is MENU, so this guest has one free menu and no free single items.
    exec("INSERT INTO REZKISIAQUAPARK VALUES (1,0,0,0,0,0,0,0,0,1,0,0,0)");
    exec("INSERT INTO PMENU (STOKID) VALUES (2)");
    fdm->AquaParkMode = true;
    openBill(42);
    fdm->tRezKisiAquaPark->Open();
    TDDSet* l = fdm->tAdsSatir;
    l->Open();
    // Enters the line at a price of 20 and posts it. The checks come after Post, on the values the
    // free-menu rules left on the line.
    const auto addLine = [&](int stokId, double adet) {
        l->Append();
        l->FieldByName("STOKID")->SetAsInteger(stokId);
        l->FieldByName("BIRIMFIYAT")->SetAsFloat(20);
        l->FieldByName("ADET")->SetAsFloat(adet);
        l->Post();
    };
    TDDSet* guest = fdm->tRezKisiAquaPark;
    addLine(1, 1);   // not a menu product
    EXPECT_DOUBLE_EQ(l->FieldByName("BIRIMFIYAT")->AsFloat(), 20);
    // Two are entered but one menu is left: the line becomes free and is marked MENU, and the
    // guest's MENU turns from 1 to -1, which means used.
    addLine(2, 2);
    EXPECT_DOUBLE_EQ(l->FieldByName("BIRIMFIYAT")->AsFloat(), 0);
    EXPECT_EQ(l->FieldByName("ACIKLAMA")->AsString(), "MENU");
    EXPECT_EQ(guest->FieldByName("MENU")->AsInteger(), -1);
    addLine(2, 3);   // the menu is used: the next one is paid and counts one
    EXPECT_DOUBLE_EQ(l->FieldByName("BIRIMFIYAT")->AsFloat(), 20);
    EXPECT_DOUBLE_EQ(l->FieldByName("ADET")->AsFloat(), 1);
    addLine(2, -1);  // cancelling gives the menu back
    EXPECT_EQ(l->FieldByName("ACIKLAMA")->AsString(), "I P T A L");
    EXPECT_EQ(guest->FieldByName("MENU")->AsInteger(), 1);
}

TEST_F(PricingTest, AquaParkPicnicItemsWhileTheGroupHasFreeItems)
{
    resetCase();
    exec("CREATE TABLE REZKISIAQUAPARK (REZKISIAQUAPARKID INTEGER PRIMARY KEY, URUNFREE1 INTEGER, URUNFREE2 INTEGER, "
         "URUNFREE3 INTEGER, URUNFREE4 INTEGER, URUNFREEKALAN1 INTEGER, URUNFREEKALAN2 INTEGER, URUNFREEKALAN3 "
         "INTEGER, URUNFREEKALAN4 INTEGER, MENU INTEGER, MENU1 INTEGER, ASRECNO INTEGER, ASRECNO1 INTEGER)");
    exec("CREATE TABLE PIKNIKMENU (PIKNIKMENUID INTEGER PRIMARY KEY, STOKID INTEGER, GRUBU INTEGER)");
    exec("CREATE TABLE PMENU (PMENUID INTEGER PRIMARY KEY, STOKID INTEGER)");
    // The third value is URUNFREE2: one free item in group 2, none used so far.
    exec("INSERT INTO REZKISIAQUAPARK VALUES (1,0,1,0,0,0,0,0,0,0,0,0,0)");
    // GRUBU 2 ties product 3 to the guest's URUNFREE2 and URUNFREEKALAN2.
    exec("INSERT INTO PIKNIKMENU (STOKID,GRUBU) VALUES (3,2)");
    fdm->AquaParkMode = true;
    openBill(42);
    fdm->tRezKisiAquaPark->Open();
    TDDSet* l = fdm->tAdsSatir;
    l->Open();
    // The first line uses up the one free item and is marked PIKNIK; the second finds none left
    // and keeps its price of 20 and an empty text.
    for (const auto& [free, text] : {std::pair{true, "PIKNIK"}, {false, ""}}) {
        l->Append();
        l->FieldByName("STOKID")->SetAsInteger(3);
        l->FieldByName("BIRIMFIYAT")->SetAsFloat(20);
        l->Post();
        EXPECT_DOUBLE_EQ(l->FieldByName("BIRIMFIYAT")->AsFloat(), free ? 0 : 20);
        EXPECT_EQ(l->FieldByName("ACIKLAMA")->AsString(), text);
    }
    // The field counts items used: it rose from 0 to 1 with the free line, and the paid line did
    // not raise it.
    EXPECT_EQ(fdm->tRezKisiAquaPark->FieldByName("URUNFREEKALAN2")->AsInteger(), 1);
}

} // namespace
