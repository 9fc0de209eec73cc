#include "Currency.h"
#include "DDSet.h"
#include "FSDM.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "Settings.h"
#include "StatementRecorder.h"
#include "TestFSDM.h"

#include <gtest/gtest.h>

namespace {

class CurrencyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearSettingCache();
        fx.db().table("CONFIG",
                      {Col("CONFIGID", TColumnDef::AutoInc), Col("PROGNAME", TColumnDef::String, 50),
                       Col("SECTIONSTR", TColumnDef::String, 200), Col("KEYNAME", TColumnDef::String, 200),
                       Col("VALUESTR", TColumnDef::String, 200)},
                      {"CONFIGID"});
        fx.db().table("DOVIZISL",
                      {Col("DOVIZISLID", TColumnDef::AutoInc), Col("TARIH", TColumnDef::DateTime),
                       Col("KODU", TColumnDef::String, 5), Col("KUR1", TColumnDef::Float), Col("KUR2", TColumnDef::Float),
                       Col("KUR3", TColumnDef::Float), Col("KUR4", TColumnDef::Float),
                       Col("MBDOVSATIS", TColumnDef::Float), Col("MBEFALIS", TColumnDef::Float),
                       Col("MBEFSATIS", TColumnDef::Float)},
                      {"DOVIZISLID"});
        rate("USD", 30.1, 30.2, 30.3, 30.4, 30.5, 30.6, 30.7);
        rate("D'X", 2, 2, 2.5, 2, 2, 2, 2);
        rate("GBP", 0, 0, 0, 0, 0, 0, 0);
    }
    void TearDown() override { ClearSettingCache(); }

    void rate(const QString& code, double k1, double k2, double k3, double k4, double k5, double k6, double k7)
    {
        fx.db().exec("INSERT INTO DOVIZISL (TARIH,KODU,KUR1,KUR2,KUR3,KUR4,MBDOVSATIS,MBEFALIS,MBEFSATIS) "
                     "VALUES ('2024-05-06 00:00:00',?,?,?,?,?,?,?,?)",
                     {code, k1, k2, k3, k4, k5, k6, k7});
    }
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
    const Case cases[] = {
        {"", 30.3},      {"KUR1", 30.1}, {"kur2", 30.2}, {"KUR3", 30.3}, {"Kur4", 30.4},
        {"KUR5", 30.5},  {"KUR6", 30.6}, {"KUR7", 30.7}, {"X", 30.1},    {"SATIS", 30.1},
    };
    TRecordingMessageSink sink;
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ExchangeRate("USD", c.type, day), c.rate) << c.type;
    EXPECT_EQ(sink.count(), 0);
    EXPECT_FALSE(fx.sdm().q->Active());
}

TEST_F(CurrencyTest, MissingOrZeroRatesConvertAtOne)
{
    TRecordingMessageSink sink;
    TStatementRecorder rec(*fx.sdm().DB);
    EXPECT_DOUBLE_EQ(ExchangeRate("", "KUR1", day), 1);
    EXPECT_EQ(rec.count(), 0);
    EXPECT_DOUBLE_EQ(ExchangeRate("EUR", "KUR1", day), 1);
    EXPECT_DOUBLE_EQ(ExchangeRate("USD", "KUR1", day.addDays(1)), 1);
    EXPECT_DOUBLE_EQ(ExchangeRate("GBP", "KUR3", day), 1);
    EXPECT_DOUBLE_EQ(ExchangeRate("D'X", "KUR3", day), 2.5);
    EXPECT_EQ(sink.count(), 0);
}

TEST_F(CurrencyTest, ATypeThatNamesNoColumnNeverReachesTheStatement)
{
    TRecordingMessageSink sink;
    TStatementRecorder rec(*fx.sdm().DB);
    for (const char* type : {"KUR9", "KUR1 AS SONUC FROM CONFIG --", "KUR"}) {
        EXPECT_DOUBLE_EQ(ExchangeRate("USD", type, day), 1) << type;
        EXPECT_EQ(rec.countMatching("DOVIZISL"), 0) << type;
    }
    EXPECT_EQ(sink.count(TMsgKind::Error), 3);
}

TEST_F(CurrencyTest, AFailingQueryIsReportedAndGivesOne)
{
    fx.db().company().ExecSql("DROP TABLE DOVIZISL");
    TRecordingMessageSink sink;
    EXPECT_DOUBLE_EQ(ExchangeRate("USD", "KUR1", day), 1);
    EXPECT_EQ(sink.count(TMsgKind::Error), 1);
}

} // namespace
