/*
 * Checks how the program decides whether a bill goes out as an e-invoice, as an e-archive invoice
 * or on paper. A test fills CONFIG with settings, EFATURA_FIRMA with registered buyers and a bill
 * table with one row, calls the deciding function, then reads the outcome from the dataset, the
 * recorded messages, the error log or CONFIG. The working mode, the settings cache and the program
 * date are shared by the whole process, so the fixture resets the cache around a test, and a test
 * that rewrites CONFIG midway clears it again. Later tests put a fake integrator in front of the
 * local table.
 */
#include "DDSet.h"
#include "EFatura.h"
#include "FSDM.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "Settings.h"
#include "SqlHelpers.h"
#include "TestFSDM.h"

#include <QFile>
#include <memory>
#include <optional>
#include <stdexcept>
#include <gtest/gtest.h>

namespace {

// This is the KEYNAME of the mode's row, so it has to match the key used by the code under test
// character for character. It also names the four valid modes, 0 to 3.
const QString kModeKey = "EFatura Calisma Yontemi (0=Yok,1=Entegrator,2=Portal,3=DirekEnt)";

// Gives a test empty tables and working mode 1. Setting, Registered and Bill add rows, and
// SettingRow reads one back.
class EFaturaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cache outlives a test, so a value read by an earlier one would otherwise hide the
        // rows inserted here.
        ClearSettingCache();
        fx.db().schemaTable("CONFIG");
        // ID numbers the rows in the order they are inserted. Registered fills this table through
        // setup(), not through the exec used for settings and bills.
        fx.db().table("EFATURA_FIRMA",
                      {Col("ID", TColumnDef::AutoInc), Col("VDNO", TColumnDef::String, 15),
                       Col("KODU", TColumnDef::String, 250), Col("KAYITTARIHI", TColumnDef::DateTime)},
                      {"ID"}, true);
        // A bill with its own tax number field, and one (like the order bills) with FVDNO only.
        fx.db().table("FATURA",
                      {Col("FATURAID", TColumnDef::Integer), Col("EFATURADURUM", TColumnDef::Integer),
                       Col("EFATURA_PKUTUSU", TColumnDef::String, 250), Col("FISTURID", TColumnDef::Integer),
                       Col("VDNO", TColumnDef::String, 15), Col("FVDNO", TColumnDef::String, 15),
                       Col("TARIH", TColumnDef::DateTime)},
                      {"FATURAID"});
        // This table has neither VDNO nor FISTURID, so the decision for it can rest on no document
        // type and has to take the tax number from FVDNO.
        fx.db().table("ADISYON",
                      {Col("ADISYONID", TColumnDef::Integer), Col("EFATURADURUM", TColumnDef::Integer),
                       Col("EFATURA_PKUTUSU", TColumnDef::String, 250), Col("FVDNO", TColumnDef::String, 15),
                       Col("TARIH", TColumnDef::DateTime)},
                      {"ADISYONID"});
        // With mode 0 the decision leaves a bill alone, so the tests start from a mode in which it
        // acts.
        Program().EFaturaCalismaYontemi = 1;
    }
    void TearDown() override
    {
        // An empty source drops the lambda a test may have installed, so that its date does not
        // carry over into later tests.
        SetProgramDateSource({});
        ClearSettingCache();
    }

    // Adds a row without removing an old one or clearing the cache. To change a value midway, a
    // test first calls ClearSettingCache and deletes the CONFIG rows.
    void Setting(const QString& section, const QString& key, const QString& value)
    {
        fx.db().exec("INSERT INTO CONFIG (PROGNAME,SECTIONSTR,KEYNAME,VALUESTR) VALUES (?,?,?,?)",
                     {Program().ProgName, section, key, value});
    }
    QString SettingRow(const QString& section, const QString& key)
    {
        const TQueryResult r = fx.db().company().OpenQuery(
            "SELECT VALUESTR FROM CONFIG WHERE SECTIONSTR=? AND KEYNAME=?", {section, key});
        return r.isEmpty() ? "<none>" : r.value(0, 0).toString();
    }
    void Registered(const QString& vkn, const QString& alias, const QString& since)
    {
        fx.db().setup().ExecSql("INSERT INTO EFATURA_FIRMA (VDNO,KODU,KAYITTARIHI) VALUES (?,?,?)", {vkn, alias, since});
    }
    // One bill row, opened in its dataset.
    std::unique_ptr<TDDSet> Bill(const QVariant& durum, const QVariant& fisTur, const QString& vkn,
                                 const QVariant& tarih, const QString& table = "FATURA")
    {
        // The old alias 'ESKI' shows later whether the decision replaced it. The key is fixed at
        // 1, so the table must be emptied before a second bill is made. For ADISYON the document
        // type is ignored and the number goes into FVDNO.
        if (table == "FATURA")
            fx.db().exec("INSERT INTO FATURA (FATURAID,EFATURADURUM,EFATURA_PKUTUSU,FISTURID,VDNO,TARIH) "
                         "VALUES (1,?,'ESKI',?,?,?)",
                         {durum, fisTur, vkn, tarih});
        else
            fx.db().exec("INSERT INTO ADISYON (ADISYONID,EFATURADURUM,EFATURA_PKUTUSU,FVDNO,TARIH) "
                         "VALUES (1,?,'ESKI',?,?)",
                         {durum, vkn, tarih});
        // The dataset is opened after the insert, so it stands on the new row, and the caller owns
        // it.
        auto ds = std::make_unique<TDDSet>();
        ds->eTableName = table;
        ds->CommandText = "SELECT * FROM " + table;
        ds->Open();
        return ds;
    }

    TTestFSDM fx;
};

// ------------------------------------------------------------------ working mode

TEST_F(EFaturaTest, WorkingModeAndItsDefault)
{
    // An empty optional means that the row is absent before the call. The last two fields are what
    // CONFIG must hold afterwards, because reading a missing setting also stores its default.
    struct Case {
        const char* name;
        std::optional<QString> integrator;
        std::optional<QString> mode;
        int expected;
        QString integratorRow, modeRow;
    };
    // Without a mode row the integrator switch supplies the default: \"1\" gives mode 1 and a
    // missing switch gives 0. A stored mode wins over the switch, so \"1\" with mode \"2\" gives
    // 2.
    const Case cases[] = {
        {"both missing", std::nullopt, std::nullopt, 0, "0", "0"},
        {"integrator in use", "1", std::nullopt, 1, "1", "1"},
        {"mode set", "1", "2", 2, "1", "2"},
        {"direct", std::nullopt, "3", 3, "0", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearSettingCache();
        fx.db().exec("DELETE FROM CONFIG");
        if (c.integrator)
            Setting("EFaturaEnt", "Entegratör Kullanılıyor", *c.integrator);
        if (c.mode)
            Setting("EFatura", kModeKey, *c.mode);
        // 9 lies outside the valid modes, so a call that left the field untouched would fail the
        // comparison.
        Program().EFaturaCalismaYontemi = 9;
        EFaturaCalismaYontemiOku();
        EXPECT_EQ(Program().EFaturaCalismaYontemi, c.expected);
        EXPECT_EQ(SettingRow("EFaturaEnt", "Entegratör Kullanılıyor"), c.integratorRow);
        EXPECT_EQ(SettingRow("EFatura", kModeKey), c.modeRow);
    }
}

TEST_F(EFaturaTest, AModeThatIsNoNumberIsOffAndLogged)
{
    Setting("EFatura", kModeKey, "x");
    TRecordingMessageSink sink;
    // Starting from 2 proves that the 0 below was set by the call and is not what was there
    // before.
    Program().EFaturaCalismaYontemi = 2;
    EXPECT_NO_THROW(EFaturaCalismaYontemiOku());
    EXPECT_EQ(Program().EFaturaCalismaYontemi, 0);
    // The user sees no message; the bad value is reported in the log file only.
    EXPECT_EQ(sink.count(), 0);
    QFile log(fx.appDir() + "Errors/ErrorLog.Txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains("'x' is not a valid integer value"));
}

TEST_F(EFaturaTest, AModeOutsideTheFourIsOffAndLogged)
{
    // 4 and -1 are the nearest values on either side of the range 0 to 3, and 7 lies further out.
    for (const char* value : {"7", "4", "-1"}) {
        SCOPED_TRACE(value);
        ClearSettingCache();
        fx.db().exec("DELETE FROM CONFIG");
        Setting("EFatura", kModeKey, value);
        Program().EFaturaCalismaYontemi = 2;
        EXPECT_NO_THROW(EFaturaCalismaYontemiOku());
        EXPECT_EQ(Program().EFaturaCalismaYontemi, 0);
        QFile log(fx.appDir() + "Errors/ErrorLog.Txt");
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        // The log is not emptied between passes, so the text must include the value; an entry from
        // an earlier pass cannot satisfy this check.
        EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QString("'%1' bir e-fatura çalışma yöntemi değil").arg(value)));
    }
}

// ------------------------------------------------------------------ decision

TEST_F(EFaturaTest, DecisionTable)
{
    // When touched is false, the dataset must stay in browse mode without a message, and the three
    // expected values after it are not compared.
    struct Case {
        const char* name;
        int mode;
        QVariant durum;
        QVariant fisTur;
        QString vkn;
        QString tarih;
        bool eArsiv;
        // expected
        bool touched;
        int durumAfter;
        QString alias;
        QString message;
    };
    const QString eFatura = "E-Fatura Kullanan Bir İşletmeye Fatura Düzenliyorsunuz";
    const QString eArsiv = "E-Arşiv Kapsamında Fatura Düzenliyorsunuz";
    const QString paper = "Normal KAĞIT Fatura Düzenliyorsunuz";
    // Registration is compared by day: a buyer registered on 2024-01-10 at 10:30 counts for a bill
    // dated 2024-01-10 00:00 but not for one of the day before. An unregistered buyer gets
    // e-archive only with the switch on and a date from 2016-01-01, so 2015-12-31 is still paper.
    const Case cases[] = {
        {"mode 0", 0, 0, 52, "1234567890", "2024-05-06 00:00:00", true, false, 0, "ESKI", ""},
        {"document type 54", 1, 0, 54, "1234567890", "2024-05-06 00:00:00", true, false, 0, "ESKI", ""},
        {"document type empty", 1, 0, QVariant(), "1234567890", "2024-05-06 00:00:00", true, false, 0, "ESKI", ""},
        {"status 2 is beyond", 1, 2, 52, "1234567890", "2024-05-06 00:00:00", true, false, 2, "ESKI", ""},
        {"registered, blanks typed", 1, 0, 53, " 123 456 7890 ", "2024-05-06 00:00:00", false, true, 1,
         "urn:mail:defaultpk@a", eFatura},
        {"registered the same day", 1, QVariant(), 62, "1234567890", "2024-01-10 00:00:00", false, true, 1,
         "urn:mail:defaultpk@a", eFatura},
        {"registered later", 1, 0, 63, "1234567890", "2024-01-09 00:00:00", false, true, 0, "ESKI", paper},
        {"stored with blanks", 1, 0, 52, "5550001111", "2024-05-06 00:00:00", false, true, 1, "urn:mail:b", eFatura},
        {"no tax number, 2015", 1, 0, 52, "", "2015-12-31 00:00:00", true, true, 0, "ESKI", paper},
        {"no tax number, 2016", 1, 0, 52, "", "2016-01-01 00:00:00", true, true, 1, "ESKI", eArsiv},
        {"unknown buyer, archive on", 1, 0, 52, "999", "2024-05-06 00:00:00", true, true, 1, "ESKI", eArsiv},
        {"status 1 may turn to paper", 1, 1, 52, "", "2024-05-06 00:00:00", false, true, 0, "ESKI", paper},
    };
    Registered("1234567890", "urn:mail:defaultpk@a", "2024-01-10 10:30:00");
    // Stored with blanks while the bill has 5550001111, and the earlier case has the blanks on the
    // bill instead, so blanks must not count on either side.
    Registered("555 000 1111", "urn:mail:b", "2020-01-01 00:00:00");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the cached switch and the previous case's rows have to go, or this case would be
        // decided on old settings or find two bills with key 1.
        ClearSettingCache();
        fx.db().exec("DELETE FROM CONFIG");
        fx.db().exec("DELETE FROM FATURA");
        Setting("EFaturaEnt", "e-Arşiv Aktif", c.eArsiv ? "1" : "0");
        Program().EFaturaCalismaYontemi = c.mode;
        auto bill = Bill(c.durum, c.fisTur, c.vkn, c.tarih);
        TRecordingMessageSink sink;
        EFaturaDurumBelirle(*bill);
        if (!c.touched) {
            EXPECT_EQ(bill->State(), TDataSetState::dsBrowse);
            EXPECT_EQ(sink.count(), 0);
            continue;
        }
        EXPECT_EQ(bill->State(), TDataSetState::dsEdit);   // the caller posts
        EXPECT_EQ(bill->FieldByName("EFATURADURUM")->AsInteger(), c.durumAfter);
        // The alias is replaced only when a registered buyer is found. For e-archive and paper the
        // old 'ESKI' stays.
        EXPECT_EQ(bill->FieldByName("EFATURA_PKUTUSU")->AsString(), c.alias);
        ASSERT_EQ(sink.count(), 1);
        EXPECT_EQ(sink.shown[0].kind, TMsgKind::Information);
        EXPECT_EQ(sink.shown[0].source, c.message);
    }
}

// The aliases come in insertion order. The one registered in 2030 is left out because the bill is
// from 2024, and the neighbouring tax number must not match.
TEST_F(EFaturaTest, TheFirstAliasWinsAndTheListGetsThemAll)
{
    Registered("1234567890", "urn:mail:first", "2020-01-01 00:00:00");
    Registered("1234567890", "urn:mail:second", "2021-01-01 00:00:00");
    Registered("1234567890", "urn:mail:future", "2030-01-01 00:00:00");
    Registered("1234567891", "urn:mail:other", "2020-01-01 00:00:00");
    auto bill = Bill(0, 52, "1234567890", "2024-05-06 00:00:00");
    // A leftover entry proves that the list is emptied before it is filled.
    QStringList aliases{"stale"};
    TRecordingMessageSink sink;
    EFaturaDurumBelirle(*bill, nullptr, &aliases);
    EXPECT_EQ(bill->FieldByName("EFATURA_PKUTUSU")->AsString(), "urn:mail:first");
    EXPECT_EQ(aliases, QStringList({"urn:mail:first", "urn:mail:second"}));
}

// A quote inside a tax number has to be treated as part of the value. The first look-up finds the
// row stored as 1'2, while the second must match nothing, although its text would make an unquoted
// condition true for any row.
TEST_F(EFaturaTest, ATaxNumberIsQuotedIntoTheLookUp)
{
    Registered("1'2", "urn:mail:q", "2020-01-01 00:00:00");
    QString alias;
    EXPECT_TRUE(EFaturaFirmaLookUpLocal("1'2", alias, nullptr, QDate(2024, 1, 1)));
    EXPECT_EQ(alias, "urn:mail:q");
    EXPECT_FALSE(EFaturaFirmaLookUpLocal("' OR 1=1 --", alias, nullptr, QDate(2024, 1, 1)));
    // A failed look-up clears the alias, so the one found before does not remain.
    EXPECT_EQ(alias, "");
}

TEST_F(EFaturaTest, OrderBillsUseFvdno)
{
    Registered("1234567890", "urn:mail:a", "2020-01-01 00:00:00");
    auto bill = Bill(0, QVariant(), "1234567890", "2024-05-06 00:00:00", "ADISYON");
    TRecordingMessageSink sink;
    AdisyonEFaturaDurumBelirle(*bill);
    EXPECT_EQ(bill->FieldByName("EFATURADURUM")->AsInteger(), 1);
    EXPECT_EQ(bill->FieldByName("EFATURA_PKUTUSU")->AsString(), "urn:mail:a");
}

TEST_F(EFaturaTest, ABillWithoutADateIsDecidedOnTheProgramDate)
{
    // With no tax number and the archive switch on, only the date can change the result: 2015
    // gives 0 and 2016 gives 1.
    Setting("EFaturaEnt", "e-Arşiv Aktif", "1");
    for (const auto& [programDate, expected] : {std::pair{QDate(2015, 6, 1), 0}, std::pair{QDate(2016, 6, 1), 1}}) {
        fx.db().exec("DELETE FROM FATURA");
        // The source is called after this line has finished and stays installed until it is
        // replaced, so the lambda holds its own copy of the date.
        SetProgramDateSource([d = programDate] { return d; });
        auto bill = Bill(0, 52, "", QVariant());
        TRecordingMessageSink sink;
        EFaturaDurumBelirle(*bill);
        EXPECT_EQ(bill->FieldByName("EFATURADURUM")->AsInteger(), expected) << programDate.year();
    }
}

// ------------------------------------------------------------------ integrator

class TFakeIntegrator : public IEInvoiceIntegrator {
public:
    // The number is noted before the throw, so a question that fails is recorded too.
    bool KayitliKullaniciMi(const QString& vkn) override
    {
        asked << vkn;
        if (fail)
            throw std::runtime_error("boom");
        return registered;
    }
    QStringList asked;
    bool registered = false;
    bool fail = false;
};

TEST_F(EFaturaTest, IntegratorCheckWithoutAnIntegratorFallsBackAfterAnErrorBox)
{
    Setting("EFaturaEnt", "Fatura Keserken Kontrolu Entegratorden Yap", "1");
    Registered("1234567890", "urn:mail:a", "2020-01-01 00:00:00");
    auto bill = Bill(0, 52, "1234567890", "2024-05-06 00:00:00");
    TRecordingMessageSink sink;
    EFaturaDurumBelirle(*bill);
    // The first message is the error about the integrator, the second the usual information about
    // the decision that was still made.
    ASSERT_EQ(sink.count(), 2);
    EXPECT_EQ(sink.shown[0].kind, TMsgKind::Error);
    // The start, the middle and the end of the text are checked separately, which leaves the parts
    // between them open.
    EXPECT_TRUE(sink.shown[0].source.startsWith("Entegratörden Bilgi alınamadı!...\r\nEFATURA_FIRMA verileri kullanıldı."));
    EXPECT_TRUE(sink.shown[0].source.contains(
        "\"Fatura Keserken Kontrolu Entegratorden Yap\" Parametresi Aktif\r\nAncak Entegratör Tanımı bulunamadı"));
    EXPECT_TRUE(sink.shown[0].source.endsWith("Modul = StdEFatura\r\nYordam = EFaturaFirmasiMi"));
    EXPECT_EQ(bill->FieldByName("EFATURADURUM")->AsInteger(), 1);   // the local table decided
    EXPECT_EQ(bill->FieldByName("EFATURA_PKUTUSU")->AsString(), "urn:mail:a");
}

TEST_F(EFaturaTest, IntegratorDecidesWhenAskedAndFallsBackWhenItFails)
{
    Setting("EFaturaEnt", "Fatura Keserken Kontrolu Entegratorden Yap", "1");
    TFakeIntegrator integrator;
    integrator.registered = true;
    QString alias = "x";
    QStringList aliases{"stale"};
    TRecordingMessageSink sink;
    // The local table is still empty, so the true can only come from the integrator. It is asked
    // with the blanks removed and gives no alias, which is why the alias and the list end up
    // empty.
    EXPECT_TRUE(EFaturaFirmasiMi(" 123 456 ", alias, &aliases, &integrator, QDate(2024, 1, 1)));
    EXPECT_EQ(integrator.asked, QStringList{"123456"});
    EXPECT_EQ(alias, "");
    EXPECT_TRUE(aliases.isEmpty());
    EXPECT_EQ(sink.count(), 0);

    // From here the local table can answer, so the failing integrator leads to one error box and
    // then to the local alias.
    Registered("123456", "urn:mail:local", "2020-01-01 00:00:00");
    integrator.fail = true;
    EXPECT_TRUE(EFaturaFirmasiMi("123456", alias, &aliases, &integrator, QDate(2024, 1, 1)));
    EXPECT_EQ(alias, "urn:mail:local");
    ASSERT_EQ(sink.count(TMsgKind::Error), 1);
    EXPECT_TRUE(sink.shown[0].source.contains("Exception class = std::runtime_error\r\nException message = boom"));

    // With the switch off the integrator is not asked.
    ClearSettingCache();
    // The switch row is deleted after the cache has been cleared; with either still in place the
    // integrator would be asked again.
    fx.db().exec("DELETE FROM CONFIG");
    integrator.asked.clear();
    EXPECT_TRUE(EFaturaFirmasiMi("123456", alias, nullptr, &integrator, QDate(2024, 1, 1)));
    EXPECT_TRUE(integrator.asked.isEmpty());
}

} // namespace
