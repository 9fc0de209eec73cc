// The change-log rows: formatter texts, and the rows a dataset writes.
#include "ChangeLog.h"
#include "DDSet.h"
#include "FSDM.h"
#include "RecordingMessageSink.h"
#include "TestFSDM.h"

#include <gtest/gtest.h>

namespace {

// Checks the change log at two levels: the functions that compose its texts from lists of fields,
// and the LOG rows that a dataset writes when it posts or deletes. The first group needs no
// database and compares exact strings, including padding, separators and cuts. The second edits a
// small KART table through a dataset and reads LOG back; rows appear there only once a user code
// is set on the connection. This helper builds one field for the first group, taking the old value
// before the new one and text as the default type.
TLogField F(const QString& name, const QVariant& old, const QVariant& now, TFieldType t = TFieldType::ftWideString)
{
    return TLogField{name, t, old, now};
}

// The name is padded to 12 characters, so ADI gets nine blanks, while a name of 12 or more is
// neither padded nor cut. The second argument is the current value; the old one comes last and is
// shown only when the flag says the field changed.
TEST(ChangeLogFormat, FieldLines)
{
    EXPECT_EQ(ChangeLogLine("ADI", "Kahve", true, "Çay"), QString("ADI") + QString(9, ' ') + ": Çay\t--> Kahve\r");
    EXPECT_EQ(ChangeLogLine("ADI", "Kahve", false, QString()), QString("ADI") + QString(9, ' ') + ": Kahve\r");
    EXPECT_EQ(ChangeLogLine("ACIKLAMA_UZUN", "x", false, QString()), "ACIKLAMA_UZUN: x\r");
    EXPECT_EQ(ChangeLogLine("TWELVECHARSX", "x", false, QString()), "TWELVECHARSX: x\r");
}

// Each case gives the fields of one update and the two texts expected from it. The summary lists
// changed fields only, while the content text also has a line for unchanged ones, such as STOKID
// in the first case.
TEST(ChangeLogFormat, UpdateRowTexts)
{
    struct Case {
        const char* name;
        QString table;
        QList<TLogField> fields;
        bool written;
        QString degisiklik;
        QString icerik1;
    };
    const QString pad9(9, ' ');
    // Each quote becomes one blank, so "Big" Tea turns into a text with a leading blank and two
    // blanks before Tea. In the last case the ACIKLAMA line has 14 characters of heading, 5 of
    // arrow, 990 of value and a closing return, 1010 in all, so it is dropped from the content.
    // The summary still mentions the field, cut at 100 characters. A memo differs from a blob: its
    // change alone is enough for a row, though neither text shows it.
    const Case cases[] = {
        {"one changed field among others",
         "STOK",
         {F("STOKID", 7, 7, TFieldType::ftInteger), F("ADI", "Çay", "Kahve")},
         true,
         "BP : ADI:Çay->Kahve / ",
         "STOKID      : 7\rADI" + pad9 + ": Çay\t--> Kahve\r"},
        {"apostrophes and double quotes become blanks",
         "STOK",
         {F("ADI", "O'Neil", "\"Big\" Tea")},
         true,
         "BP : ADI:O Neil-> Big  Tea / ",
         "ADI" + pad9 + ": O Neil\t-->  Big  Tea\r"},
        {"password field never appears",
         "USER",
         {F("KODU", "A", "B"), F("SIFRESI", "eski", "yeni")},
         true,
         "BP : KODU:A->B / ",
         "KODU        : A\t--> B\r"},
        {"card table logs no field at all",
         "QFO4_REZKREDIKARTI",
         {F("KARTNO", "1111", "2222"), F("SKT", "01/20", "02/21")},
         true,
         "BP : ",
         ""},
        {"blob-only change writes nothing",
         "STOK",
         {F("ADI", "Çay", "Çay"), F("RESIM", QByteArray("a"), QByteArray("b"), TFieldType::ftBlob)},
         false,
         "",
         ""},
        {"memo change is a change but its line is left out",
         "STOK",
         {F("ADI", "Çay", "Çay"), F("NOTLAR", "eski", "yeni", TFieldType::ftWideMemo)},
         true,
         "BP : ",
         "ADI" + pad9 + ": Çay\r"},
        {"null and empty text are the same",
         "STOK",
         {F("ADI", QVariant(), "")},
         false,
         "",
         ""},
        {"a line of 1000 characters or more is left out",
         "STOK",
         {F("ADI", "a", "b"), F("ACIKLAMA", "", QString(990, 'x'))},
         true,
         ("BP : ADI:a->b / ACIKLAMA:->" + QString(990, 'x')).left(100),
         "ADI" + pad9 + ": a\t--> b\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh row for each case, so that no text from the previous case can satisfy the
        // comparison.
        TChangeLogRow row;
        const bool written = ComposeUpdateLog(c.table, "12", c.fields, row);
        ASSERT_EQ(written, c.written);
        // When nothing is to be logged, the contents of the row are not checked.
        if (!written)
            continue;
        EXPECT_EQ(row.islem, "YENILE");
        EXPECT_EQ(row.degisiklik.toStdString(), c.degisiklik.toStdString());
        EXPECT_EQ(row.icerik1.toStdString(), c.icerik1.toStdString());
        EXPECT_EQ(row.kayitNo, "12");
    }
}

TEST(ChangeLogFormat, UpdateCutsSummaryTableAndKey)
{
    QList<TLogField> fields;
    // Each field adds 19 characters such as "ALAN0:eski->yeni / ", so ten of them and the
    // 5-character prefix make 195, well past the limit of 100.
    for (int i = 0; i < 10; ++i)
        fields << F(QString("ALAN%1").arg(i), "eski", "yeni");
    TChangeLogRow row;
    ASSERT_TRUE(ComposeUpdateLog("COKUZUNTABLOADI_123456", QString(40, '9'), fields, row));
    EXPECT_EQ(row.degisiklik.size(), 100);
    // An update cuts the table name to 15 characters and the key to 25, tighter than the 50 a
    // delete allows.
    EXPECT_EQ(row.table, "COKUZUNTABLOADI");
    EXPECT_EQ(row.kayitNo, QString(25, '9'));
}

// A deletion lists the values without arrows and leaves out the password and memo fields. The
// limit on line length in updates does not apply: the 1200-character value is kept whole.
TEST(ChangeLogFormat, DeleteRowTexts)
{
    const QList<TLogField> fields = {F("STOKID", 7, 7, TFieldType::ftInteger), F("ADI", "Bay's", "Bay's"),
                                     F("SIFRESI", "x", "x"), F("NOTLAR", "m", "m", TFieldType::ftMemo),
                                     F("ACIKLAMA", QString(1200, 'y'), QString(1200, 'y'))};
    const TChangeLogRow row = ComposeDeleteLog("STOK", "7", fields);
    EXPECT_EQ(row.islem, "SIL");
    EXPECT_EQ(row.degisiklik, "BD");
    EXPECT_EQ(row.table, "STOK");
    EXPECT_EQ(row.kayitNo, "7");
    EXPECT_EQ(row.icerik1, "STOKID      : 7\rADI" + QString(9, ' ') + ": Bay s\rACIKLAMA    : " + QString(1200, 'y') +
                               '\r');
    // The LOG columns hold 50 characters.
    EXPECT_EQ(ComposeDeleteLog(QString(60, 'T'), QString(70, 'K'), {}).table.size(), 50);
    EXPECT_EQ(ComposeDeleteLog(QString(60, 'T'), QString(70, 'K'), {}).kayitNo.size(), 50);
}

// ------------------------------------------------------------------ rows a dataset writes

class ChangeLogRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.db().table("LOG",
                     {Col("LOGID", TColumnDef::AutoInc), Col("TARIH", TColumnDef::DateTime),
                      Col("SAAT", TColumnDef::String, 11), Col("USER", TColumnDef::String, 50),
                      Col("ISLEM", TColumnDef::String, 50), Col("TABLE", TColumnDef::String, 50),
                      Col("ICERIK1", TColumnDef::Memo), Col("KAYITNO", TColumnDef::String, 50),
                      Col("DEGISIKLIK", TColumnDef::String, 100)},
                     {"LOGID"});
        t.db().table("KART", {Col("KODU", TColumnDef::String, 20), Col("ADI", TColumnDef::String, 40),
                              Col("RESIM", TColumnDef::Blob)},
                     {"KODU"});
        // The key holds an apostrophe, so a statement that pasted it in unescaped would fail.
        t.db().exec("INSERT INTO KART (KODU, ADI) VALUES ('K''1', 'Çay')");
        ds.eTableName = "KART";
        ds.eOrder = "KODU";
    }
    // LOGID counts up, so the rows come back in the order they were written.
    TQueryResult logRows() { return t.db().company().OpenQuery("SELECT * FROM LOG ORDER BY LOGID"); }

    TTestFSDM t;
    TRecordingMessageSink sink;
    TDDSet ds;
};

// The user code is left unset, and neither the edit nor the deletion is logged.
TEST_F(ChangeLogRows, NoRowWithoutUserCode)
{
    ds.Open();
    ds.Edit();
    ds.FieldByName("ADI")->SetAsString("Kahve");
    ds.Post();
    ds.Delete();
    EXPECT_EQ(logRows().rowCount(), 0);
}

TEST_F(ChangeLogRows, EditAndDeleteOfAKeyWithAnApostrophe)
{
    t.sdm().DB->eUserCode = "ayse (KASA1)";
    ds.Open();
    ds.Insert();   // a new row is never logged
    ds.FieldByName("KODU")->SetAsString("K2");
    ds.FieldByName("ADI")->SetAsString("Su");
    ds.Post();
    // The inserted K2 is the current row after its Post, so the cursor must go back to the row
    // under test.
    ASSERT_TRUE(ds.Locate("KODU", {"K'1"}));
    ds.Edit();
    ds.FieldByName("ADI")->SetAsString("Kahve");
    ds.Post();
    ds.Delete();
    // A failed log insert is reported through the message sink, so an empty sink shows that both
    // log writes went through.
    EXPECT_EQ(sink.count(), 0) << sink.lastText().toStdString();
    const TQueryResult r = logRows();
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.value(0, "ISLEM").toString(), "YENILE");
    // The key column keeps the apostrophe, while the same value in ICERIK1 has a blank in its
    // place.
    EXPECT_EQ(r.value(0, "KAYITNO").toString(), "K'1");
    EXPECT_EQ(r.value(0, "USER").toString(), "ayse (KASA1)");
    EXPECT_EQ(r.value(0, "TABLE").toString(), "KART");
    EXPECT_EQ(r.value(0, "DEGISIKLIK").toString(), "BP : ADI:Çay->Kahve / ");
    EXPECT_EQ(r.value(0, "ICERIK1").toString(), "KODU        : K 1\rADI" + QString(9, ' ') + ": Çay\t--> Kahve\r");
    // TARIH holds the day only, with the time at midnight.
    EXPECT_EQ(r.value(0, "TARIH").toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    EXPECT_EQ(r.value(1, "ISLEM").toString(), "SIL");
    EXPECT_EQ(r.value(1, "DEGISIKLIK").toString(), "BD");
    EXPECT_EQ(r.value(1, "KAYITNO").toString(), "K'1");
    // The deletion logs the row as it stood after the edit, hence Kahve and not Çay. The blob
    // column RESIM has no line.
    EXPECT_EQ(r.value(1, "ICERIK1").toString(), "KODU        : K 1\rADI" + QString(9, ' ') + ": Kahve\r");
}

TEST_F(ChangeLogRows, BlobOnlyChangeWritesNoRow)
{
    t.sdm().DB->eUserCode = "ayse";
    ds.Open();
    ds.Edit();
    ds.FieldByName("RESIM")->SetValue(QByteArray("\x01\x02", 2));
    ds.Post();
    EXPECT_EQ(logRows().rowCount(), 0);
    // The length read back from the table proves that the post itself took place, so the empty log
    // is not due to a lost edit.
    EXPECT_EQ(t.db().company().OpenQuery("SELECT LENGTH(RESIM) FROM KART").value(0, 0).toInt(), 2);
}

// Without a LOG table the log insert must fail. The user gets one message, and the change to KART
// is neither undone nor stopped by an exception.
TEST_F(ChangeLogRows, FailedLogInsertIsShownAndThePostStands)
{
    t.sdm().DB->eUserCode = "ayse";
    t.db().exec("DROP TABLE LOG");
    ds.Open();
    ds.Edit();
    ds.FieldByName("ADI")->SetAsString("Kahve");
    ds.Post();
    ASSERT_EQ(sink.count(), 1);
    EXPECT_TRUE(sink.lastText().startsWith("Log Kaydedilemedi; ")) << sink.lastText().toStdString();
    EXPECT_EQ(t.db().company().OpenQuery("SELECT ADI FROM KART").value(0, 0).toString(), "Kahve");
}

TEST_F(ChangeLogRows, FailedPostWritesNoLogRow)
{
    t.sdm().DB->eUserCode = "ayse";
    ds.Open();
    // The dataset has already read the row, so Edit still works and the loss shows only at Post.
    // Since Post throws, the log must not claim a change that never reached the table.
    t.db().exec("DELETE FROM KART");   // another program removes the row
    ds.Edit();
    ds.FieldByName("ADI")->SetAsString("Kahve");
    EXPECT_THROW(ds.Post(), ERowNotFound);
    EXPECT_EQ(logRows().rowCount(), 0);
}

} // namespace
