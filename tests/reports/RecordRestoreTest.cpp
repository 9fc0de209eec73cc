// Putting a deleted record back from the change log: the reading of the logged lines,
// and the history list's restore over a real embedded database.
#include "../forms/LogTableFixture.h"
#include "../forms/StdDevFixture.h"

#include "DDSet.h"
#include "FSDM.h"
#include "Format.h"
#include "LogList.h"
#include "PasswordDialogs.h"
#include "RecordRestore.h"
#include "RecordingMessageSink.h"
#include "Settings.h"
#include "TestFSDM.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using enum TFieldType;

// One field for each way a logged value is converted. ID is here to show that identity columns are
// dropped; TARIH and GIRIS share a type so that full stamps and bare times of day can both be
// tried.
const QList<TRestoreField> kFields{{"ID", ftAutoInc},     {"ADI", ftWideString}, {"AKTIF", ftBoolean},
                                   {"TUTAR", ftFloat},    {"ADET", ftInteger},   {"TARIH", ftDateTime},
                                   {"GIRIS", ftDateTime}, {"DOGUM", ftDate}};

QString line(const QString& name, const QString& value)
{
    // Rebuilds a line as the log writes it: the name padded to 12 characters, a colon and blank,
    // the value and a carriage return. ADI thus gets nine blanks before the colon. A longer name
    // is not cut.
    return name.leftJustified(12, u' ') + QStringLiteral(": ") + value + u'\r';
}

// One row of the conversion table. Columns and values run in parallel, so the value at index i
// belongs to the column at index i.
struct TCase {
    const char* what;
    QString lines;
    QStringList columns;
    QVariantList values;
};

TEST(RestoreInsert, LoggedLinesBecomeTypedValues)
{
    // A reference to the program-wide settings: the change reaches the code under test and would
    // also reach later tests, hence the copy. The checks in between are EXPECTs, which do not
    // leave the function when they fail, so the restore at the end still runs.
    TFormatSettings& fs = ProgramFormatSettings();
    const TFormatSettings old = fs;
    fs.DecimalSeparator = u',';
    // 30.12.1899 is day zero of the date type and counts as empty when it stands alone, but stays
    // when a time follows it. Text of the wrong kind is handled by type: an unknown Boolean drops
    // the column, an unreadable number becomes 0, and an unreadable date throws, as checked after
    // the loop.
    const QList<TCase> cases{
        {"empty date gives no column", line("TARIH", "30.12.1899"), {}, {}},
        {"Booleans", line("AKTIF", "True"), {"AKTIF"}, {true}},
        {"Boolean false", line("AKTIF", "False"), {"AKTIF"}, {false}},
        {"Boolean -1", line("AKTIF", "-1"), {"AKTIF"}, {true}},
        {"other Boolean text is never written", line("AKTIF", "1);DROP TABLE X;--"), {}, {}},
        {"decimal comma", line("TUTAR", "12,50"), {"TUTAR"}, {12.5}},
        {"decimal point of older rows", line("TUTAR", "12.5"), {"TUTAR"}, {12.5}},
        {"no number gives 0", line("ADET", "abc"), {"ADET"}, {qlonglong(0)}},
        {"time of day", line("GIRIS", "10:15:00"), {"GIRIS"}, {QDateTime(QDate(1899, 12, 30), QTime(10, 15))}},
        {"time of day on the empty date", line("GIRIS", "30.12.1899 10:15:00"), {"GIRIS"},
         {QDateTime(QDate(1899, 12, 30), QTime(10, 15))}},
        {"date-time keeps its time", line("TARIH", "05.03.2024 14:30:15"), {"TARIH"},
         {QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15))}},
        {"date field keeps the date", line("DOGUM", "05.03.2024 14:30:15"), {"DOGUM"},
         {QDateTime(QDate(2024, 3, 5), QTime(0, 0))}},
        {"identity never listed", line("ID", "7") + line("ADI", "Çay"), {"ADI"}, {"Çay"}},
        {"quotes kept as text", line("ADI", "O'Brien \"Pub\"; --"), {"ADI"}, {"O'Brien \"Pub\"; --"}},
        {"empty value and unknown names skipped", line("ADI", "") + line("YOK", "x") + "no colon\r", {}, {}},
        {"line breaks of every kind", "ADI : a\r\nADET : 3\nAKTIF : FALSE", {"ADI", "ADET", "AKTIF"},
         {"a", qlonglong(3), false}},
    };
    for (const TCase& c : cases) {
        const TRestoreInsert insert = BuildRestoreInsert(kFields, c.lines);
        // All cases share these two checks, so the case's name is printed to tell which one
        // failed.
        EXPECT_EQ(insert.columns, c.columns) << c.what;
        EXPECT_EQ(insert.values, c.values) << c.what;
    }
    // Day 32 of month 13 is no date. The whole restore stops here, because neither dropping the
    // column nor writing a substitute would give the deleted record back.
    EXPECT_THROW(BuildRestoreInsert(kFields, line("TARIH", "32.13.2024")), ERestoreValueError);
    fs = old;
}

TEST(RestoreInsert, StatementBindsEveryValue)
{
    const TRestoreInsert insert = BuildRestoreInsert(kFields, line("ADI", "x") + line("AKTIF", "True"));
    // The values do not appear in the text: one question mark stands for each column, in the order
    // of columns. Table and column names cannot be bound, so they are written in brackets.
    EXPECT_EQ(insert.Sql("KART"), " INSERT INTO [KART]([ADI],[AKTIF]) VALUES (?,?) ");
}

// Answers the password dialog with the typed text.
class TPasswordSink : public TRecordingMessageSink {
public:
    QString typed;
    int asked = 0;
    int AnswerDialog(QDialog& dialog) override
    {
        auto* box = qobject_cast<TFSifreGir*>(&dialog);
        if (!box)
            return 0;
        ++asked;
        box->ESifre->setText(typed);
        // The text goes in before the click, so the dialog's own button code sees it.
        box->BtnPost->click();
        // Returned whatever was typed. The refusal of a wrong password in the tests below
        // therefore cannot come from this result code alone.
        return mrOk;
    }
};

// Runs the history list against an embedded database. Log rows come from two sources: deleteCard
// lets the dataset layer write a real one, while logRow writes any content a test wants to try.
class LogRestore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cached settings outlive a test's database, so they are dropped before this test's
        // password is stored and again in TearDown.
        ClearSettingCache();
        CreateFormTables(t.db());
        CreateLogTables(t.db());
        // One column for each kind of value that must survive the trip through the log: a key
        // given by the table, text, a Boolean, a fraction, a date with time, and NOTU for a null.
        t.db().table("KART",
                     {Col("ID", TColumnDef::AutoInc), Col("ADI", TColumnDef::String, 40), Col("AKTIF", TColumnDef::Bit),
                      Col("TUTAR", TColumnDef::Float), Col("OLUSTUR", TColumnDef::DateTime),
                      Col("NOTU", TColumnDef::String, 40)},
                     {"ID"});
        t.setting("Sistem", "Sistem Şifresi", "4321");
        sink.typed = "4321";
    }
    void TearDown() override { ClearSettingCache(); }

    // A card deleted through the dataset layer, which logs it.
    void deleteCard(const QString& name)
    {
        // The name is bound as a parameter, so quotes in it reach the table unchanged. NOTU is set
        // to NULL on purpose, to see what the restore makes of it.
        t.db().exec("INSERT INTO KART (ADI, AKTIF, TUTAR, OLUSTUR, NOTU) VALUES (?, 1, 12.5, '2024-03-05 14:30:15', NULL)",
                    {name});
        // The delete runs under this user code, which is cleared again afterwards so that later
        // work is not done in the same name.
        t.sdm().DB->eUserCode = "ayse";
        TDDSet ds;
        ds.eTableName = "KART";
        ds.Open();
        // A failed ASSERT leaves this helper but not the calling test, which then goes on to its
        // own checks without a deletion.
        ASSERT_TRUE(ds.Locate("ADI", {name}));
        ds.Delete();
        t.sdm().DB->eUserCode.clear();
    }
    std::unique_ptr<TFLog> showLog()
    {
        // The caller owns the form. Events queued by show() are handled before it is returned, so
        // a test can read the controls straight away.
        auto f = std::make_unique<TFLog>();
        f->EnsureCreated();
        f->show();
        QApplication::processEvents();
        return f;
    }
    // Writes to LOG directly, past the dataset layer. The counter is raised before use, so the
    // first row gets 10:00:01 and the second 10:00:02, and the latest call comes out on top of the
    // list.
    void logRow(const QString& islem, const QString& table, const QString& lines)
    {
        // Each row newer than the one before.
        t.db().exec("INSERT INTO LOG (TARIH, SAAT, [USER], ISLEM, [TABLE], ICERIK1, KAYITNO, DEGISIKLIK) "
                    "VALUES ('2030-01-01 00:00:00', ?, 'ali', ?, ?, ?, '1', 'BD')",
                    {QTime(10, 0).addSecs(++logged).toString("HH:mm:ss"), islem, table, lines});
    }
    TQueryResult cards() { return t.db().company().OpenQuery("SELECT * FROM KART ORDER BY ID"); }

    TTestFSDM t;
    TPasswordSink sink;
    int logged = 0;
};

TEST_F(LogRestore, DeletedRowComesBackWithTimeBooleanNullAndQuotes)
{
    deleteCard("Ali \"Baba\" Lokantası");
    // The table is empty before the restore, so the row found afterwards can only be the restored
    // one.
    ASSERT_EQ(cards().rowCount(), 0);
    auto f = showLog();
    // The form opens on the newest log row, here the deletion, so no row has to be chosen before
    // the click.
    ASSERT_EQ(f->tDBG->FieldByName("ISLEM")->AsString(), "SIL");
    // OLUSTUR has seven letters and is padded with five blanks to 12, the same shape that line()
    // builds by hand.
    EXPECT_TRUE(f->DBMemo1->toPlainText().contains("OLUSTUR     : 05.03.2024 14:30:15"));
    EXPECT_EQ(f->ETablo->text(), "KART");
    f->SpeedButton1->click();
    EXPECT_EQ(sink.lastText(), "Silinen kayıt tabloya tekrar eklendi.");

    const TQueryResult r = cards();
    ASSERT_EQ(r.rowCount(), 1);
    // The card had key 1. The logged ID is left out of the INSERT, so the identity column moves on
    // to 2.
    EXPECT_EQ(r.value(0, "ID").toInt(), 2) << "the table gives a new key";
    EXPECT_EQ(r.value(0, "ADI").toString(), "Ali \"Baba\" Lokantası");
    EXPECT_EQ(r.value(0, "AKTIF").toBool(), true);
    EXPECT_DOUBLE_EQ(r.value(0, "TUTAR").toDouble(), 12.5);
    EXPECT_EQ(r.value(0, "OLUSTUR").toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15)));
    // A logged line without a value gives no column in the INSERT, so the field comes back as null
    // and not as an empty string.
    EXPECT_TRUE(r.value(0, "NOTU").isNull());
}

TEST_F(LogRestore, ApostrophesAndFalseFromAHandWrittenRow)
{
    // Pasted into a statement, this name would end its literal and start a second command. Bound
    // as a value it is stored character for character, and the table is still there to be read.
    logRow("SIL", "KART",
           line("ID", "9") + line("ADI", "O'Brien'); DROP TABLE KART; --") + line("AKTIF", "False") +
               line("OLUSTUR", "30.12.1899 07:05:00"));
    auto f = showLog();
    f->SpeedButton1->click();
    const TQueryResult r = cards();
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.value(0, "ADI").toString(), "O'Brien'); DROP TABLE KART; --");
    EXPECT_EQ(r.value(0, "AKTIF").toBool(), false);
    // Day zero with a time is kept as a time of day; the same date alone would have given no
    // column.
    EXPECT_EQ(r.value(0, "OLUSTUR").toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(7, 5)));
    // The hand-written ID of 9 is ignored just like a real one.
    EXPECT_NE(r.value(0, "ID").toInt(), 9);
}

TEST_F(LogRestore, RefusalsChangeNothing)
{
    // A wrong password: nothing asked of the database.
    deleteCard("Çay");
    sink.typed = "yanlış";
    auto f = showLog();
    f->SpeedButton1->click();
    EXPECT_EQ(sink.lastText(), "Bu İşlemi Yapmak İçin Yetkiniz Yok !");
    EXPECT_EQ(cards().rowCount(), 0);

    // A row of another operation.
    sink.typed = "4321";
    logRow("EKLE", "KART", line("ADI", "x"));
    // Closing and opening reads the log again, so the row just written becomes the current one;
    // the check on ISLEM confirms it before the restore is tried.
    f->tDBG->Close();
    f->tDBG->Open();
    ASSERT_EQ(f->tDBG->FieldByName("ISLEM")->AsString(), "EKLE");
    try {
        // Called directly and not through click(), so the exception arrives in this try block with
        // its text.
        f->SpeedButton1Click();
        // Reached when no exception came. It marks the test as failed without leaving it, so the
        // table names below are still tried.
        ADD_FAILURE() << "an EKLE row was restored";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Sadece Silinen LOG kayıtları için kullanılabilir.");
    }

    // Table names that name no table of the database.
    for (const QString& table : {QStringLiteral("YOKTABLO"), QStringLiteral("KART;DELETE FROM LOG"),
                                 QStringLiteral("LOGLISTESI"), QStringLiteral("ZOZIDEDORE..KART")}) {
        // The content is valid in each round, so the table name is the reason for the refusal. The
        // names include one with a second statement attached and one with a database part.
        logRow("SIL", table, line("ADI", "y"));
        f->tDBG->Close();
        f->tDBG->Open();
        ASSERT_EQ(f->tDBG->FieldByName("TABLOADI")->AsString(), table.left(50));
        f->SpeedButton1->click();
        // Only the start is compared, because the reason after it differs from name to name.
        EXPECT_TRUE(sink.lastText().startsWith("Silinen kayıt tabloya tekrar eklenemedi. Nedeni : ")) << table.toStdString();
        EXPECT_EQ(cards().rowCount(), 0) << table.toStdString();
    }
    // The test has put six rows into LOG by now: one deletion, one EKLE and four table names. A
    // count above 4 shows that the attached DELETE did not run.
    EXPECT_GT(t.db().company().OpenQuery("SELECT COUNT(*) FROM LOG").value(0, 0).toInt(), 4);
    // Outer brackets and blanks around the name are removed, and the caller's letter case stays:
    // kart is returned although the table was created as KART. A stray closing bracket gives an
    // empty name.
    EXPECT_EQ(RestorableTable(t.db().company(), "[KART]"), "KART");
    EXPECT_EQ(RestorableTable(t.db().company(), " kart "), "kart");
    EXPECT_EQ(RestorableTable(t.db().company(), "[KART]]"), "");
}

TEST_F(LogRestore, ListIsReadOnlyAndNewestFirst)
{
    deleteCard("Su");
    logRow("SIL", "KART", line("ADI", "yeni"));
    auto f = showLog();
    EXPECT_EQ(f->tDBG->FieldByName("KAYITNO")->AsString(), "1");
    // The user tells the two rows apart: the deletion ran as ayse, while the newer row written by
    // hand names ali.
    EXPECT_EQ(f->tDBG->FieldByName("KULLANICI")->AsString(), "ali");
    // The history is not to be changed from its own list, so the three actions are disabled and
    // the grid model takes no edits either.
    EXPECT_FALSE(f->AEkle->isEnabled());
    EXPECT_FALSE(f->ASil->isEnabled());
    EXPECT_FALSE(f->ACogalt->isEnabled());
    EXPECT_FALSE(f->cxStdGrid->Model()->Editable());
}

TEST_F(LogRestore, DatabaseRefusalIsReportedWithItsReason)
{
    // The unique index makes the engine itself refuse an INSERT that has passed the checks on
    // password, operation and table name.
    t.db().exec("CREATE UNIQUE INDEX KART_ADI ON KART (ADI)");
    t.db().exec("INSERT INTO KART (ADI) VALUES ('Çay')");
    logRow("SIL", "KART", line("ADI", "Çay"));
    auto f = showLog();
    f->SpeedButton1->click();
    EXPECT_TRUE(sink.lastText().startsWith("Silinen kayıt tabloya tekrar eklenemedi. Nedeni : "));
    // The message must be longer than its fixed beginning, which shows that a reason was added
    // without tying the test to the engine's wording.
    EXPECT_GT(sink.lastText().size(), QString("Silinen kayıt tabloya tekrar eklenemedi. Nedeni : ").size());
    // The one row is the Çay inserted above; the refused copy left nothing behind.
    EXPECT_EQ(cards().rowCount(), 1);
}

} // namespace
