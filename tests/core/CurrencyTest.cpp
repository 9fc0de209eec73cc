/*
 * Checks the currency code from rate lookup to amounts in words and the old and new lira. The
 * database tests share a fixture that stores rates for one day; ExchangeRate turns a rate type
 * into a column, looks the currency up for that day and falls back to 1 when it finds no usable
 * rate. A recording sink and a statement recorder show whether a fallback was silent and whether a
 * query was sent at all. The words and lira tests need no tables and compare results with fixed
 * values.
 */
#include "Currency.h"
#include "DDSet.h"
#include "FSDM.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "Settings.h"
#include "StatementRecorder.h"
#include "TestFSDM.h"
#include "YTLCevir.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Sets up the rate table and the settings table in a test database. The setting cache is cleared
// on both sides of a test, because a cached rate type would outlive the CONFIG rows it came from.
class CurrencyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearSettingCache();
        fx.db().schemaTable("CONFIG");
        fx.db().table("DOVIZISL",
                      {Col("DOVIZISLID", TColumnDef::AutoInc), Col("TARIH", TColumnDef::DateTime),
                       Col("KODU", TColumnDef::String, 5), Col("KUR1", TColumnDef::Float), Col("KUR2", TColumnDef::Float),
                       Col("KUR3", TColumnDef::Float), Col("KUR4", TColumnDef::Float),
                       Col("MBDOVSATIS", TColumnDef::Float), Col("MBEFALIS", TColumnDef::Float),
                       Col("MBEFSATIS", TColumnDef::Float)},
                      {"DOVIZISLID"});
        // The seven rates differ, so the value returned tells which column was read.
        rate("USD", 30.1, 30.2, 30.3, 30.4, 30.5, 30.6, 30.7);
        // The quote in the code would end a string literal if the code were pasted into the SQL.
        // KUR3 alone differs, so 2.5 proves that the row was found.
        rate("D'X", 2, 2, 2.5, 2, 2, 2, 2);
        // A row that exists but holds zeros, as opposed to a currency without a row.
        rate("GBP", 0, 0, 0, 0, 0, 0, 0);
    }
    void TearDown() override { ClearSettingCache(); }

    // Stores one row for the date that the member day also holds. The last three values go to the
    // MB columns, which the rate types KUR5, KUR6 and KUR7 select.
    void rate(const QString& code, double k1, double k2, double k3, double k4, double k5, double k6, double k7)
    {
        fx.db().exec("INSERT INTO DOVIZISL (TARIH,KODU,KUR1,KUR2,KUR3,KUR4,MBDOVSATIS,MBEFALIS,MBEFSATIS) "
                     "VALUES ('2024-05-06 00:00:00',?,?,?,?,?,?,?,?)",
                     {code, k1, k2, k3, k4, k5, k6, k7});
    }
    // The row carries the current program name, as settings are kept per program.
    void Setting(const QString& section, const QString& key, const QString& value)
    {
        fx.db().exec("INSERT INTO CONFIG (PROGNAME,SECTIONSTR,KEYNAME,VALUESTR) VALUES (?,?,?,?)",
                     {Program().ProgName, section, key, value});
    }

    const QDate day{2024, 5, 6};
    TTestFSDM fx;
};

TEST_F(CurrencyTest, RateTypeNamesTheColumn)
{
    Setting("Sistem", "Standart Kur Tipi", "KUR1");
    struct Case {
        const char* type;
        double rate;
    };
    // An empty type means KUR3, not the configured type: 30.3. Letter case does not matter. "X"
    // and "SATIS" do not start with KUR and take the type from the setting, here KUR1, hence 30.1.
    const Case cases[] = {
        {"", 30.3},      {"KUR1", 30.1}, {"kur2", 30.2}, {"KUR3", 30.3}, {"Kur4", 30.4},
        {"KUR5", 30.5},  {"KUR6", 30.6}, {"KUR7", 30.7}, {"X", 30.1},    {"SATIS", 30.1},
    };
    TRecordingMessageSink sink;
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ExchangeRate("USD", c.type, day), c.rate) << c.type;
    EXPECT_EQ(sink.count(), 0);
    // The lookup uses the module's shared query and must leave it closed for the next user.
    EXPECT_FALSE(fx.sdm().q->Active());
}

// A rate of 1 keeps an amount unchanged, where 0 would wipe it out. None of these cases is an
// error, so no message is expected.
TEST_F(CurrencyTest, MissingOrZeroRatesConvertAtOne)
{
    TRecordingMessageSink sink;
    TStatementRecorder rec(*fx.sdm().DB);
    EXPECT_DOUBLE_EQ(ExchangeRate("", "KUR1", day), 1);
    // Without a currency code there is nothing to look up, and no statement is sent.
    EXPECT_EQ(rec.count(), 0);
    EXPECT_DOUBLE_EQ(ExchangeRate("EUR", "KUR1", day), 1);
    // The day has to match exactly; the rate of the day before is not carried over.
    EXPECT_DOUBLE_EQ(ExchangeRate("USD", "KUR1", day.addDays(1)), 1);
    EXPECT_DOUBLE_EQ(ExchangeRate("GBP", "KUR3", day), 1);
    EXPECT_DOUBLE_EQ(ExchangeRate("D'X", "KUR3", day), 2.5);
    EXPECT_EQ(sink.count(), 0);
}

TEST_F(CurrencyTest, ATypeThatNamesNoColumnNeverReachesTheStatement)
{
    TRecordingMessageSink sink;
    TStatementRecorder rec(*fx.sdm().DB);
    // All three start with KUR, so the setting does not step in as it does for "X", yet none names
    // a column. The type becomes part of the SELECT as text and cannot be a parameter, so it has
    // to be refused before the statement is built.
    for (const char* type : {"KUR9", "KUR1 AS SONUC FROM CONFIG --", "KUR"}) {
        EXPECT_DOUBLE_EQ(ExchangeRate("USD", type, day), 1) << type;
        // Counts statements on the rate table alone, since reading a setting may send others.
        EXPECT_EQ(rec.countMatching("DOVIZISL"), 0) << type;
    }
    EXPECT_EQ(sink.count(TMsgKind::Error), 3);
}

TEST_F(CurrencyTest, AFailingQueryIsReportedAndGivesOne)
{
    // Makes the query itself fail. Unlike a missing row this is reported, but the caller still
    // gets 1 and no exception.
    fx.db().company().ExecSql("DROP TABLE DOVIZISL");
    TRecordingMessageSink sink;
    EXPECT_DOUBLE_EQ(ExchangeRate("USD", "KUR1", day), 1);
    EXPECT_EQ(sink.count(TMsgKind::Error), 1);
}

// ------------------------------------------------------------------ currency defaults

TEST_F(CurrencyTest, EmptyCurrencyListGetsTheFourCurrenciesOnlyWithoutACondition)
{
    fx.db().table("DOVIZ", {Col("KODU", TColumnDef::String, 5), Col("ADI", TColumnDef::String, 25)}, {"KODU"});
    fx.db().table("PTARIH", {Col("TARIH", TColumnDef::DateTime)});
    fx.db().exec("INSERT INTO PTARIH (TARIH) VALUES ('2024-05-06 00:00:00')");
    TDDSet doviz, rates;
    doviz.eTableName = "DOVIZ";
    // Matches no row. An empty result under a condition does not prove that the table is empty, so
    // nothing may be inserted.
    doviz.eFilter = "KODU='XX'";
    rates.eTableName = "DOVIZISL";
    // Must come before Open(), as the filling and the default date are attached to the datasets
    // here.
    BindCurrencyDataSets(&doviz, &rates, nullptr);
    doviz.Open();
    EXPECT_TRUE(doviz.IsEmpty());
    doviz.Close();
    doviz.eFilter.clear();
    doviz.Open();
    ASSERT_EQ(doviz.RecordCount(), 4);
    // Reads the table directly in rowid order, which is the order of insertion.
    const TQueryResult r = fx.db().company().OpenQuery("SELECT KODU FROM DOVIZ ORDER BY rowid");
    QStringList codes;
    for (int i = 0; i < r.rowCount(); ++i)
        codes << r.value(i, 0).toString();
    EXPECT_EQ(codes, QStringList({"TL", "USD", "EURO", "GBP"}));
    doviz.Close();
    // The list is no longer empty, so a second open must not add the four again.
    doviz.Open();
    EXPECT_EQ(doviz.RecordCount(), 4);

    rates.Open();
    rates.Append();
    // A new rate row starts with the date stored in PTARIH, at midnight.
    EXPECT_EQ(rates.FieldByName("TARIH")->AsDateTime(), QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
    rates.Cancel();
}

// ------------------------------------------------------------------ amounts in words

TEST(AmountWords, TutarYaziyla)
{
    struct Case {
        double amount;
        QString words;
    };
    // The blanks and capitals are part of the expected text. Fractions are rounded to whole units
    // first: 1234.5 is read as 1235, 1234.49 as 1234. One thousand is "Bin" without a "bir" before
    // it. Zero and negative amounts give no words.
    const Case cases[] = {
        {0, ""},
        {-5, ""},
        {1, " bir"},
        {123, "yüz yirmi üç"},
        {1000, "Bin"},
        {1100, "Binyüz"},
        {2019, " iki bin on dokuz"},
        {1e6, " bir milyon"},
        {5e12, " beş trilyon"},
        {1234.5, "Bin ikiyüz otuz beş"},
        {1234.49, "Bin ikiyüz otuz dört"},
        {1e15 + 7, " yedi"},   // only the last fifteen digits have words
    };
    for (const Case& c : cases) {
        // Starts with a text so that an empty result must have been assigned, not just left alone.
        QString text = "old";
        TutarYaziyla(text, c.amount);
        EXPECT_EQ(text, c.words) << c.amount;
    }
    QString three;
    UcHaneYaziyla("305", three);
    EXPECT_EQ(three, " üçyüz beş");
    // The same variable is passed again, so the earlier words must be replaced, not added to.
    UcHaneYaziyla("000", three);
    EXPECT_EQ(three, "");
}

// ------------------------------------------------------------------ old and new lira

TEST(LiraConverter, OldAndNewAmounts)
{
    struct Case {
        qint64 oldLira;
        qint64 newKurus;
    };
    // Ten thousand old lira make one new kuruş, with halves rounded up: 1235000 gives 123.5 and so
    // 124, 1234999 gives 123.
    for (const Case c : {Case{1234567, 123}, Case{1235000, 124}, Case{1234999, 123}, Case{2500000, 250},
                         Case{4999, 0}, Case{5000, 1}, Case{2147483647, 214748}})
        EXPECT_EQ(OldLiraToNewKurus(c.oldLira), c.newKurus) << c.oldLira;

    struct TextCase {
        const char* text;
        bool ok;
        qint64 oldLira;
    };
    // One new lira is a million old ones. A single dot or comma is the decimal sign; with both
    // present the dot groups thousands, so "1.234,56" is 1234.56. "0,0000015" is 1.5 old lira,
    // rounded to 2.
    for (const TextCase c : {TextCase{"2,5", true, 2500000}, TextCase{"2.5", true, 2500000}, TextCase{"1,23", true, 1230000},
                             TextCase{"1.234,56", true, 1234560000}, TextCase{"0,0000015", true, 2},
                             TextCase{"abc", false, 0}, TextCase{"", false, 0}}) {
        qint64 old = 0;
        EXPECT_EQ(NewLiraTextToOld(c.text, old), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(old, c.oldLira) << c.text;
    }
}

TEST(LiraConverter, FormConvertsFromTheEditLastUsedAndWritesNothing)
{
    TFYTLCevir form;
    EXPECT_EQ(form.windowTitle(), "TL-YTL Dönüşüm");
    form.ETL->setText("1234567");
    form.BtncevirClick();
    EXPECT_EQ(form.EYTL->text(), "1,23");
    // In the old-lira edit the dots group thousands: 1235000, which is 124 kuruş.
    form.ETL->setText("1.235.000");
    // Emits the signal itself, so no key event or visible window is needed.
    emit form.ETL->returnPressed();
    EXPECT_EQ(form.EYTL->text(), "1,24");
    form.EYTL->setText("2,5");
    emit form.EYTL->returnPressed();
    EXPECT_EQ(form.ETL->text(), "2500000");
}

} // namespace
