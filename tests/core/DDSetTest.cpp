// The dataset over a real embedded database: reading, the record rules on post and new
// row, the statements it writes, and the maintenance operations.
#include "Abort.h"
#include "DDSet.h"
#include "DDTransaction.h"
#include "FSDM.h"
#include "RecordingMessageSink.h"
#include "StatementRecorder.h"
#include "TestFSDM.h"

#include <QMainWindow>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh fixture. SetUp fills a small database through t, the test drives ds, or a
// dataset of its own, and the outcome is checked mostly twice: in the dataset, which shows its
// buffer, and through other(), a separate connection that shows what really reached the tables. ds
// declares no connection, because Open takes the one of the shared module; tests that call it
// without opening set Connection themselves. The data left NULL here matters, since the rules on
// post act on NULL values.
class DDSetDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SAYACLAR holds one row per table with the next number to hand out. It starts empty, so
        // the first new row has to derive its number from the highest key in the table.
        t.db().table("SAYACLAR", {Col("TABLENAME", TColumnDef::String, 50), Col("SIRANO", TColumnDef::Integer)},
                     {"TABLENAME"});
        // The columns cover the different post rules: a float and a bit that go from NULL to zero,
        // two integers with "ID" inside their names that stay NULL, a text that may be empty, and
        // the audit and branch columns.
        t.db().table("STOK",
                     {Col("STOKID", TColumnDef::Integer), Col("ADI", TColumnDef::String, 40),
                      Col("ADET", TColumnDef::Float), Col("XIDY", TColumnDef::Integer),
                      Col("KIDEM", TColumnDef::Integer), Col("AKTIF", TColumnDef::Bit),
                      Col("ACIKLAMA", TColumnDef::String, 50), Col("ADD_USERID", TColumnDef::Integer),
                      Col("ADD_DATE", TColumnDef::DateTime), Col("EDIT_USERID", TColumnDef::Integer),
                      Col("EDIT_DATE", TColumnDef::DateTime), Col("SUBEID", TColumnDef::String, 10)},
                     {"STOKID"});
        // The keys go in as 10, 4, 7, neither ascending nor descending, so a test that expects
        // sorted rows must set eOrder.
        t.db().exec("INSERT INTO STOK (STOKID, ADI, ADET) VALUES (10, 'Çay', 2)");
        // This row already has an editor, 9, which a later edit by another user must not replace.
        t.db().exec("INSERT INTO STOK (STOKID, ADI, ADET, EDIT_USERID) VALUES (4, 'Kahve', 1.5, 9)");
        // ADET stays NULL here, for the tests of reading NULL and of turning it into zero on post.
        t.db().exec("INSERT INTO STOK (STOKID, ADI) VALUES (7, 'Su')");
        t.db().table("FSSTRARV",
                     {Col("COUNTER", TColumnDef::AutoInc), Col("ADISYONID", TColumnDef::Integer),
                      Col("STOKID", TColumnDef::Integer), Col("ADET", TColumnDef::Float),
                      Col("DURUM", TColumnDef::Integer)},
                     {"COUNTER"});
        // COUNTER numbers these rows 1, 2 and 3. ADISYONID 1 owns two of them and ADISYONID 2 one,
        // which gives the master and detail test different counts.
        t.db().exec("INSERT INTO FSSTRARV (ADISYONID, STOKID, ADET, DURUM) VALUES (1, 10, 2, 0)");
        t.db().exec("INSERT INTO FSSTRARV (ADISYONID, STOKID, ADET, DURUM) VALUES (1, 4, 1, 0)");
        t.db().exec("INSERT INTO FSSTRARV (ADISYONID, STOKID, ADET, DURUM) VALUES (2, 7, 3, 0)");
        // KAYNAK is a constant of the view and exists in no table, so a post through the view has
        // to leave it out.
        t.db().company().Ops().CreateOrReplaceView(
            "ADSSATIR", "SELECT COUNTER, ADISYONID, STOKID, ADET, DURUM, 'x' AS KAYNAK FROM FSSTRARV WHERE DURUM < 9");
        ds.setObjectName("tStok");
    }
    TZenkoraDB& other() { return t.db().company(); }   // a second connection to the same file
    QVariant cell(const QString& sql) { return other().OpenQuery(sql).value(0, 0); }

    // Members are destroyed in reverse order: ds goes first, while the message sink and the
    // database it works with still exist.
    TTestFSDM t;
    TRecordingMessageSink sink;
    TDDSet ds;
};

// ------------------------------------------------------------------ reading

TEST_F(DDSetDb, ReadsRowsAndMovesThroughThem)
{
    ds.eTableName = "STOK";
    ds.eOrder = "STOKID";
    ds.Open();
    // The composed text has two blanks after SELECT and one after the order clause; the comparison
    // is exact, so a change in how the text is built shows up here.
    EXPECT_EQ(ds.CommandText, "SELECT  * FROM [STOK] ORDER BY STOKID ");
    ASSERT_TRUE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.FieldCount(), 12);
    EXPECT_EQ(ds.Field(0)->FieldName(), "STOKID");
    // Field names are found regardless of case.
    EXPECT_EQ(ds.FieldByName("stokid")->DataType(), TFieldType::ftInteger);
    EXPECT_EQ(ds.FieldByName("ADI")->DataType(), TFieldType::ftWideString);
    EXPECT_EQ(ds.FieldByName("ADI")->Size(), 40);
    EXPECT_EQ(ds.FieldByName("ADET")->DataType(), TFieldType::ftFloat);
    EXPECT_EQ(ds.FieldByName("AKTIF")->DataType(), TFieldType::ftBoolean);
    EXPECT_EQ(ds.FieldByName("EDIT_DATE")->DataType(), TFieldType::ftDateTime);
    // The two lookups differ for an unknown name: FindField returns null for the caller to test,
    // FieldByName throws.
    EXPECT_EQ(ds.FindField("YOK"), nullptr);
    EXPECT_THROW(ds.FieldByName("YOK"), EFieldError);

    QStringList names;
    QList<int> recNos;
    EXPECT_TRUE(ds.Bof());
    // Eof becomes true only when Next cannot move any further, not on arrival at the last row.
    // That is why the loop sees all three rows and the last one is still current afterwards.
    while (!ds.Eof()) {
        names << ds.FieldByName("ADI")->AsString();
        recNos << ds.RecNo();
        ds.Next();
    }
    EXPECT_EQ(names, QStringList({"Kahve", "Su", "Çay"}));
    EXPECT_EQ(recNos, QList<int>({1, 2, 3}));
    EXPECT_EQ(ds.FieldByName("ADI")->AsString(), "Çay");   // stays on the last row
    // From row 3 this goes to row 2, key 7, the row whose ADET was never filled.
    ds.Prior();
    EXPECT_EQ(ds.FieldByName("STOKID")->AsInteger(), 7);
    // NULL reads as the empty value of each kind.
    EXPECT_TRUE(ds.FieldByName("ADET")->IsNull());
    EXPECT_EQ(ds.FieldByName("ADET")->AsString(), "");
    EXPECT_EQ(ds.FieldByName("ADET")->AsFloat(), 0.0);
    EXPECT_EQ(ds.FieldByName("XIDY")->AsInteger(), 0);
    EXPECT_FALSE(ds.FieldByName("AKTIF")->AsBoolean());
    EXPECT_FALSE(ds.FieldByName("EDIT_DATE")->AsDateTime().isValid());
    ds.First();
    EXPECT_EQ(ds.FieldByName("ADET")->AsFloat(), 1.5);
    // Unlike Next, Last sets Eof at once, although a row is current.
    ds.Last();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 3);
    ds.Close();
    EXPECT_THROW(ds.RecordCount(), EDataSetClosed);
}

// With no rows both ends are true together, RecNo is 0 instead of 1, and reading a field gives
// NULL and does not throw.
TEST_F(DDSetDb, EmptyResultIsBofAndEof)
{
    ds.eTableName = "STOK";
    ds.eFilter = "STOKID < 0";
    ds.Open();
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Eof());
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_EQ(ds.RecNo(), 0);
    EXPECT_TRUE(ds.FieldByName("ADI")->IsNull());
}

// The order of precedence for the query: a CommandText that is already set wins over eTableName
// and eFilter. Close empties it, so the next Open composes a new one, unless eNotClrCT keeps it.
TEST_F(DDSetDb, CommandTextLifecycle)
{
    ds.eTableName = "STOK";
    ds.CommandText = "SELECT STOKID FROM STOK WHERE STOKID = 4";
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 1);   // the preset text wins
    EXPECT_EQ(ds.FieldCount(), 1);
    ds.Close();
    EXPECT_TRUE(ds.CommandText.isEmpty());
    ds.Open();
    EXPECT_EQ(ds.CommandText, "SELECT  * FROM [STOK]");   // the reopen composes
    EXPECT_EQ(ds.RecordCount(), 3);
    ds.Close();

    ds.eNotClrCT = true;
    // This filter goes into the composed text, which eNotClrCT then carries over Close; the filter
    // set after it has no effect until the text is composed again.
    ds.eFilter = "STOKID = 10";
    ds.Open();
    ds.Close();
    EXPECT_EQ(ds.CommandText, "SELECT  * FROM [STOK] WHERE ( (STOKID = 10) )");
    ds.eFilter = "STOKID = 4";
    ds.Open();   // the kept text still wins
    EXPECT_EQ(ds.FieldByName("STOKID")->AsInteger(), 10);

    // CloseOpen composes again when the dataset has a filter and a table.
    ds.eNotClrCT = false;
    EXPECT_TRUE(ds.CloseOpen());
    EXPECT_EQ(ds.FieldByName("STOKID")->AsInteger(), 4);
}

TEST_F(DDSetDb, ParametersAreBound)
{
    // The last ':ADI' stands in quotes and is plain text, not a parameter. Only the :ID condition
    // can match, so exactly row 4 comes back.
    ds.CommandText = "SELECT * FROM STOK WHERE ADI = :ADI OR STOKID = :ID OR ADI = ':ADI'";
    // Pasted into the statement, this value would end the string and match all three rows. Bound
    // as a parameter it is compared as a whole and matches none.
    ds.ParamByName("ADI").Value = "Su' OR 1=1 --";
    ds.ParamByName("id").Value = 4;
    // Parameters come from the text, so asking for a name that does not occur in it throws and
    // does not create one.
    EXPECT_THROW(ds.ParamByName("YOK"), EDataSetError);
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName("ADI")->AsString(), "Kahve");
}

// ------------------------------------------------------------------ post rules

TEST_F(DDSetDb, PostRulesOnAnInsertedRow)
{
    // The QVariant members are the values expected in the database after the post; a default
    // QVariant means that the column must be NULL.
    struct Case {
        const char* name;
        bool notSetNumFZero;
        QVariant adet, xidy, kidem, aktif, aciklama;
    };
    // With the rules on, ADET and AKTIF become 0, the empty ACIKLAMA becomes NULL, and XIDY and
    // KIDEM stay NULL. With eNotSetNumFZero set, nothing is converted: the numbers stay NULL and
    // the empty text is stored as an empty text.
    const Case cases[] = {
        {"rules applied", false, 0.0, QVariant(), QVariant(), 0, QVariant()},
        {"rules switched off", true, QVariant(), QVariant(), QVariant(), QVariant(), ""},
    };
    int id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDDSet d;
        d.eTableName = "STOK";
        d.eNotSetNumFZero = c.notSetNumFZero;
        d.Open();
        d.Append();
        // The explicit key replaces the number that Append has drawn, so the query below can find
        // the row: 101 for the first case, 102 for the second.
        d.FieldByName("STOKID")->SetAsInteger(++id);
        d.FieldByName("ADI")->SetAsString("Yeni");
        d.FieldByName("ACIKLAMA")->SetAsString("");
        d.Post();
        const TQueryResult r = other().OpenQuery(
            "SELECT ADET, XIDY, KIDEM, AKTIF, ACIKLAMA FROM STOK WHERE STOKID = ?", {id});
        ASSERT_EQ(r.rowCount(), 1);
        const QVariant want[] = {c.adet, c.xidy, c.kidem, c.aktif, c.aciklama};
        for (int col = 0; col < 5; ++col) {
            SCOPED_TRACE(col);
            EXPECT_EQ(r.value(0, col).isNull(), want[col].isNull());
            if (want[col].isNull())
                continue;
            // Text is compared as text. The bit and float columns are compared as doubles, so the
            // integer type in the expectation need not match the type the driver returns.
            if (want[col].metaType().id() == QMetaType::QString) {
                EXPECT_EQ(r.value(0, col).toString(), want[col].toString());
            } else {
                EXPECT_EQ(r.value(0, col).toDouble(), want[col].toDouble());
            }
        }
    }
}

// Three posts by user 5: on a row that has an editor, on one that has none, and on a new row. The
// first two also show that the null-to-zero rule applies to edits as well as inserts.
TEST_F(DDSetDb, PostRulesOnAnEditedRowAndAuditColumns)
{
    t.sdm().DB->eUserID = 5;
    ds.eTableName = "STOK";
    ds.Open();
    ASSERT_TRUE(ds.Locate("STOKID", {4}));
    // The margin of two seconds keeps the comparison true even if the stored time has lost its
    // fraction of a second.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    ds.Edit();
    ds.FieldByName("ADI")->SetAsString("Türk Kahvesi");
    ds.Post();
    EXPECT_EQ(cell("SELECT EDIT_USERID FROM STOK WHERE STOKID = 4").toInt(), 9);   // the first editor stays
    EXPECT_GE(cell("SELECT EDIT_DATE FROM STOK WHERE STOKID = 4").toDateTime(), before);
    EXPECT_EQ(cell("SELECT AKTIF FROM STOK WHERE STOKID = 4").toInt(), 0);
    EXPECT_TRUE(cell("SELECT XIDY FROM STOK WHERE STOKID = 4").isNull());

    // Row 7 has no editor yet, so here the user's number is written.
    ASSERT_TRUE(ds.Locate("STOKID", {7}));
    ds.Edit();
    ds.FieldByName("ADI")->SetAsString("Maden Suyu");
    ds.Post();
    EXPECT_EQ(cell("SELECT EDIT_USERID FROM STOK WHERE STOKID = 7").toInt(), 5);
    EXPECT_EQ(cell("SELECT ADET FROM STOK WHERE STOKID = 7").toDouble(), 0.0);

    // A new row gets the ADD_ columns only; the EDIT_ columns wait for the first edit.
    ds.Append();
    ds.FieldByName("STOKID")->SetAsInteger(50);
    ds.Post();
    EXPECT_EQ(cell("SELECT ADD_USERID FROM STOK WHERE STOKID = 50").toInt(), 5);
    EXPECT_GE(cell("SELECT ADD_DATE FROM STOK WHERE STOKID = 50").toDateTime(), before);
    EXPECT_TRUE(cell("SELECT EDIT_USERID FROM STOK WHERE STOKID = 50").isNull());
}

// The same edit without a user number on the connection: not even EDIT_DATE is written, so the
// date depends on the user as well.
TEST_F(DDSetDb, AuditColumnsUntouchedWithoutUserId)
{
    ds.eTableName = "STOK";
    ds.Open();
    ASSERT_TRUE(ds.Locate("STOKID", {10}));
    ds.Edit();
    ds.FieldByName("ADI")->SetAsString("Açık Çay");
    ds.Post();
    EXPECT_TRUE(cell("SELECT EDIT_DATE FROM STOK WHERE STOKID = 10").isNull());
    EXPECT_TRUE(cell("SELECT EDIT_USERID FROM STOK WHERE STOKID = 10").isNull());
}

// eSubeZorunlu makes the dataset fill SUBEID from the connection at two moments, when the row is
// created and again on post.
TEST_F(DDSetDb, BranchColumnFromTheConnection)
{
    t.sdm().DB->eSUBEID = "03";
    ds.eTableName = "STOK";
    ds.eSubeZorunlu = true;
    ds.Open();
    ds.Append();
    EXPECT_EQ(ds.FieldByName("SUBEID")->AsString(), "03");
    ds.FieldByName("SUBEID")->Clear();
    ds.Post();   // still empty on post: filled again
    // The key 11 was never set by the test: it is the number Append drew, one above the highest
    // key 10.
    EXPECT_EQ(cell("SELECT SUBEID FROM STOK WHERE STOKID = 11").toString(), "03");
}

// The UPDATE must look for the key as it was read, 7, while it writes the new one, 70. Searching
// for the edited key would find no row.
TEST_F(DDSetDb, EditedKeyUpdatesTheRowItWasReadFrom)
{
    ds.eTableName = "STOK";
    ds.Open();
    ASSERT_TRUE(ds.Locate("STOKID", {7}));
    ds.Edit();
    ds.FieldByName("STOKID")->SetAsInteger(70);
    ds.Post();
    EXPECT_EQ(cell("SELECT COUNT(*) FROM STOK WHERE STOKID = 7").toInt(), 0);
    EXPECT_EQ(cell("SELECT ADI FROM STOK WHERE STOKID = 70").toString(), "Su");
    // The buffer now knows the new key: a second edit finds the row.
    ds.Edit();
    ds.FieldByName("ADI")->SetAsString("Su 2");
    ds.Post();
    EXPECT_EQ(cell("SELECT ADI FROM STOK WHERE STOKID = 70").toString(), "Su 2");
}

// Another connection removes the row after it was read, so the statement affects no rows. Post and
// Delete both report this as ERowNotFound, since otherwise the user would take a lost change for a
// saved one.
TEST_F(DDSetDb, PostThatFindsNoRowIsAFailure)
{
    ds.eTableName = "STOK";
    ds.Open();
    ASSERT_TRUE(ds.Locate("STOKID", {7}));
    other().ExecSql("DELETE FROM STOK WHERE STOKID = 7");
    ds.Edit();
    ds.FieldByName("ADI")->SetAsString("Kayıp");
    EXPECT_THROW(ds.Post(), ERowNotFound);
    EXPECT_EQ(ds.State(), TDataSetState::dsEdit);   // the user's change is still there
    EXPECT_EQ(ds.FieldByName("ADI")->AsString(), "Kayıp");
    ds.Cancel();
    EXPECT_THROW(ds.Delete(), ERowNotFound);
    // The failed statements must also end their transaction; one left open would hold up later
    // work on this connection.
    EXPECT_FALSE(t.sdm().DB->InTransaction());
}

// The UPDATE compares the old values of the columns it changes, besides the key. Two programs may
// therefore change different columns of one row, but a second change to the same column is refused
// and leaves the first one in place.
TEST_F(DDSetDb, APostDoesNotOverwriteWhatAnotherProgramChangedMeanwhile)
{
    struct Case {
        const char* name;
        const char* before;      // the row of STOKID 4 before it is read
        const char* meanwhile;   // another program's statement between reading and posting
        const char* field;       // the column this post changes
        QVariant value;
        bool posts;
        const char* check;       // a query over row 4 and the value it must give afterwards
        QVariant expected;
    };
    const QDateTime seen(QDate(2020, 8, 7), QTime(18, 30));
    // NULL needs its own cases because "= NULL" is never true in SQL: an old NULL must still match
    // a NULL and must not match a filled column. The fraction and date-time cases prove that a
    // value read into the buffer still equals the stored one when sent back for comparison.
    const QList<Case> cases{
        {"the same column changed meanwhile", "", "UPDATE STOK SET ADI = 'Türk Kahvesi' WHERE STOKID = 4", "ADI",
         "Filtre Kahve", false, "SELECT ADI FROM STOK WHERE STOKID = 4", "Türk Kahvesi"},
        {"another column changed meanwhile", "", "UPDATE STOK SET ADET = 9 WHERE STOKID = 4", "ADI", "Filtre Kahve",
         true, "SELECT ADI || '/' || ADET FROM STOK WHERE STOKID = 4", "Filtre Kahve/9.0"},
        {"a NULL kept", "", "", "ACIKLAMA", "sütlü", true, "SELECT ACIKLAMA FROM STOK WHERE STOKID = 4", "sütlü"},
        {"a NULL filled meanwhile", "", "UPDATE STOK SET ACIKLAMA = 'şekersiz' WHERE STOKID = 4", "ACIKLAMA", "sütlü",
         false, "SELECT ACIKLAMA FROM STOK WHERE STOKID = 4", "şekersiz"},
        {"a value emptied meanwhile", "UPDATE STOK SET ACIKLAMA = 'orta' WHERE STOKID = 4",
         "UPDATE STOK SET ACIKLAMA = NULL WHERE STOKID = 4", "ACIKLAMA", "sade", false,
         "SELECT COUNT(*) FROM STOK WHERE STOKID = 4 AND ACIKLAMA IS NULL", 1},
        {"a fraction kept", "", "", "ADET", 2.25, true, "SELECT ADET FROM STOK WHERE STOKID = 4", 2.25},
        {"a date-time kept", "UPDATE STOK SET EDIT_DATE = '2020-08-07 18:30:00' WHERE STOKID = 4", "", "EDIT_DATE",
         seen.addDays(1), true, "SELECT EDIT_DATE FROM STOK WHERE STOKID = 4", seen.addDays(1)},
        {"a date-time changed meanwhile", "UPDATE STOK SET EDIT_DATE = '2020-08-07 18:30:00' WHERE STOKID = 4",
         "UPDATE STOK SET EDIT_DATE = '2020-08-07 18:31:00' WHERE STOKID = 4", "EDIT_DATE", seen.addDays(1), false,
         "SELECT EDIT_DATE FROM STOK WHERE STOKID = 4", seen.addSecs(60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same row. AKTIF is set to 0 so that the null-to-zero rule
        // adds no column of its own to the update.
        other().ExecSql("UPDATE STOK SET ADI = 'Kahve', ADET = 1.5, ACIKLAMA = NULL, EDIT_DATE = NULL, KIDEM = 0, "
                        "AKTIF = 0 WHERE STOKID = 4");
        // An empty text means that the case has no such statement; the test looks at its first
        // character.
        if (*c.before)
            other().ExecSql(c.before);
        // ds is reused, so it is closed to drop the old rows and the old CommandText; Open then
        // reads the row as the "before" statement left it.
        ds.Close();
        ds.eTableName = "STOK";
        ds.eFilter = "STOKID = 4";
        ds.Open();
        // The moment matters: the row is already in the buffer, so the dataset still holds the old
        // value when it posts.
        if (*c.meanwhile)
            other().ExecSql(c.meanwhile);
        ds.Edit();
        ds.FieldByName(c.field)->SetValue(c.value);
        if (c.posts) {
            EXPECT_NO_THROW(ds.Post());
            EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
        } else {
            // A plain try block is used because the message text is checked as well as the
            // exception type.
            try {
                ds.Post();
                ADD_FAILURE() << "posted";
            } catch (const ERowNotFound& e) {
                EXPECT_TRUE(e.message().contains("değiştirilmiş ya da silinmiş")) << e.message().toStdString();
            }
            // The user's change is still in the dataset, to be posted again or cancelled.
            EXPECT_EQ(ds.State(), TDataSetState::dsEdit);
            EXPECT_EQ(ds.FieldByName(c.field)->Value(), c.value);
            ds.Cancel();
        }
        EXPECT_EQ(cell(c.check), c.expected);
        // Holds for both outcomes: a post ends its transaction whether it succeeds or fails.
        EXPECT_FALSE(t.sdm().DB->InTransaction());
    }
}

// Post compares the row with the values read and sends only the difference, so an edit that
// changes nothing sends no UPDATE at all.
TEST_F(DDSetDb, UnchangedPostWritesNothingAndOneChangeOneUpdate)
{
    other().ExecSql("UPDATE STOK SET AKTIF = 1");   // nothing left for the null-to-zero rule
    ds.eTableName = "STOK";
    ds.eFilter = "STOKID = 10";
    ds.Open();
    // The recorder listens to the connection that ds uses and is created after Open, so it sees
    // the statements of the edits below.
    TStatementRecorder rec(*t.sdm().DB);
    ds.Edit();
    ds.Post();
    EXPECT_EQ(rec.countMatching("^UPDATE"), 0);
    ds.Edit();
    ds.FieldByName("ADI")->SetAsString("Demli Çay");
    // The second assignment replaces the first in the buffer. The old value in the WHERE part
    // remains the one read from the database, not the one set in between.
    ds.FieldByName("ADI")->SetAsString("Demli Çay 2");
    ds.Post();
    ASSERT_EQ(rec.countMatching("^UPDATE"), 1);
    // SET names the changed column alone, and WHERE holds the key and that column's old value. No
    // audit column appears because no user number is set.
    EXPECT_EQ(rec.matching("^UPDATE").first(), "UPDATE [STOK] SET [ADI] = ? WHERE [STOKID] = ? AND [ADI] = ?")
        << rec.matching("^UPDATE").first().toStdString();
}

TEST_F(DDSetDb, DeleteRemovesTheRow)
{
    ds.eTableName = "STOK";
    ds.eOrder = "STOKID";
    ds.Open();
    // In the order 4, 7, 10 this selects the middle row. After the delete the following row, 10,
    // becomes the current one.
    ds.Next();
    ds.Delete();
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.FieldByName("STOKID")->AsInteger(), 10);
    EXPECT_EQ(cell("SELECT COUNT(*) FROM STOK WHERE STOKID = 7").toInt(), 0);
}

// Cancel restores the values of an edited row but removes an inserted row altogether, so the count
// is 3 again.
TEST_F(DDSetDb, CancelDiscardsTheEdit)
{
    ds.eTableName = "STOK";
    ds.eOrder = "STOKID";
    ds.Open();
    ds.Edit();
    ds.FieldByName("ADI")->SetAsString("Vazgeç");
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("ADI")->AsString(), "Kahve");
    ds.Insert();
    ds.Cancel();
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(cell("SELECT ADI FROM STOK WHERE STOKID = 4").toString(), "Kahve");
}

// Text is converted to the field's own type as it is assigned. A text that is not a number throws
// at that point and not on post, and an empty text gives NULL in an integer field.
TEST_F(DDSetDb, FieldValueConversion)
{
    ds.eTableName = "STOK";
    ds.Open();
    EXPECT_THROW(ds.FieldByName("ADI")->SetAsString("x"), EDataSetError);   // not editing
    ds.Edit();
    ds.FieldByName("XIDY")->SetAsString("42");
    EXPECT_EQ(ds.FieldByName("XIDY")->Value(), QVariant(42));
    EXPECT_THROW(ds.FieldByName("XIDY")->SetAsString("kırk"), EFieldError);
    ds.FieldByName("XIDY")->SetAsString("");
    EXPECT_TRUE(ds.FieldByName("XIDY")->IsNull());
    ds.FieldByName("AKTIF")->SetAsString("True");
    EXPECT_TRUE(ds.FieldByName("AKTIF")->AsBoolean());
    // Text dates are read and written as day.month.year with a 24-hour time.
    ds.FieldByName("EDIT_DATE")->SetAsString("07.08.2020 14:05:00");
    EXPECT_EQ(ds.FieldByName("EDIT_DATE")->AsDateTime(), QDateTime(QDate(2020, 8, 7), QTime(14, 5)));
    EXPECT_EQ(ds.FieldByName("EDIT_DATE")->AsString(), "07.08.2020 14:05:00");
    // Text longer than the field is cut without an error: 45 characters become 40.
    ds.FieldByName("ADI")->SetAsString(QString(45, 'a'));
    EXPECT_EQ(ds.FieldByName("ADI")->AsString().size(), 40);
    ds.Cancel();
}

// ------------------------------------------------------------------ counter

TEST_F(DDSetDb, NewRowCounterForAnIntegerIdKeyOnly)
{
    ds.eTableName = "STOK";
    ds.Open();
    ds.Append();
    EXPECT_EQ(ds.FieldByName("STOKID")->AsInteger(), 11);   // after the highest key
    ds.Post();
    ds.Append();
    EXPECT_EQ(ds.FieldByName("STOKID")->AsInteger(), 12);
    ds.Cancel();
    // The table keeps the next number, so it holds 13 after 11 and 12 were drawn. Cancelling the
    // row with 12 does not give that number back, which leaves a gap in the keys.
    EXPECT_EQ(cell("SELECT SIRANO FROM SAYACLAR WHERE TABLENAME = 'STOK'").toInt(), 13);

    // An auto-increment key and a text key get nothing.
    TDDSet lines;
    lines.eTableName = "FSSTRARV";
    lines.Open();
    EXPECT_EQ(lines.FieldByName("COUNTER")->DataType(), TFieldType::ftAutoInc);
    lines.Append();
    // The key stays NULL until the post, since the database assigns it.
    EXPECT_TRUE(lines.FieldByName("COUNTER")->IsNull());
    lines.FieldByName("STOKID")->SetAsInteger(10);
    lines.Post();
    EXPECT_EQ(lines.FieldByName("COUNTER")->AsInteger(), 4);   // read back from the database
    EXPECT_EQ(cell("SELECT STOKID FROM FSSTRARV WHERE COUNTER = 4").toInt(), 10);

    t.db().table("KART", {Col("KODU", TColumnDef::String, 20), Col("ADI", TColumnDef::String, 20)}, {"KODU"});
    TDDSet cards;
    cards.eTableName = "KART";
    cards.Open();
    cards.Append();
    EXPECT_TRUE(cards.FieldByName("KODU")->IsNull());
    cards.Cancel();
    // Only STOK has a counter row; the other two tables did not create one.
    EXPECT_EQ(cell("SELECT COUNT(*) FROM SAYACLAR").toInt(), 1);
}

// Once a counter row exists, its number is handed out as it stands and then raised by one,
// whatever the highest key is: 500, then 501.
TEST_F(DDSetDb, CounterKeepsCountingFromItsRow)
{
    other().ExecSql("INSERT INTO SAYACLAR (TABLENAME, SIRANO) VALUES ('STOK', 500)");
    ds.eTableName = "STOK";
    ds.Open();
    EXPECT_EQ(ds.SayacBul(), 500);
    EXPECT_EQ(ds.SayacBul(), 501);
    other().ExecSql("UPDATE SAYACLAR SET SIRANO = NULL");
    EXPECT_EQ(ds.SayacBul(), 11);   // no usable number: restart after the highest key
    // 11 was handed out, so 12 is stored for the next call.
    EXPECT_EQ(cell("SELECT SIRANO FROM SAYACLAR WHERE TABLENAME = 'STOK'").toInt(), 12);
}

// Clone puts a copy of the current row into insert state, with the key treated apart: an
// auto-increment key stays empty, an integer key gets a new number. The copy reaches the table
// only with Post.
TEST_F(DDSetDb, CloneLeavesAnAutoIncrementKeyToTheDatabase)
{
    TDDSet lines;
    lines.eTableName = "FSSTRARV";
    lines.eOrder = "COUNTER";
    lines.Open();
    lines.Clone();
    EXPECT_EQ(lines.State(), TDataSetState::dsInsert);
    EXPECT_TRUE(lines.FieldByName("COUNTER")->IsNull());
    EXPECT_EQ(lines.FieldByName("STOKID")->AsInteger(), 10);
    EXPECT_EQ(lines.FieldByName("ADISYONID")->AsInteger(), 1);   // "ID" inside the name of a later field is copied
    lines.Post();
    EXPECT_EQ(cell("SELECT COUNT(*) FROM FSSTRARV WHERE STOKID = 10").toInt(), 2);

    ds.eTableName = "STOK";
    ds.Open();
    ASSERT_TRUE(ds.Locate("STOKID", {4}));
    ds.Clone();
    // The counter table is empty before this. Entering the insert state draws 11 and Clone then
    // draws 12, so a clone uses up two numbers.
    EXPECT_EQ(ds.FieldByName("STOKID")->AsInteger(), 12);   // a fresh number after the new-row one
    EXPECT_EQ(ds.FieldByName("ADI")->AsString(), "Kahve");
    // The copy takes the audit values of the source row with it.
    EXPECT_EQ(ds.FieldByName("EDIT_USERID")->AsInteger(), 9);
    ds.Post();
    EXPECT_EQ(cell("SELECT ADI FROM STOK WHERE STOKID = 12").toString(), "Kahve");
}

// ------------------------------------------------------------------ a view as the table

TEST_F(DDSetDb, ViewRowsArePostedToTheUpdateTable)
{
    TDDSet lines;
    lines.eTableName = "ADSSATIR";
    lines.eOrder = "COUNTER";
    // Rows are read from the view, but inserts, updates and deletes go to this table, with
    // eUpdateKey naming the column that identifies the row.
    lines.eUpdateTable = "FSSTRARV";
    lines.eUpdateKey = "COUNTER";
    lines.Open();
    ASSERT_EQ(lines.RecordCount(), 3);
    lines.Next();
    lines.Edit();
    lines.FieldByName("DURUM")->SetAsInteger(1);
    lines.FieldByName("KAYNAK")->SetAsString("y");   // not a column of the base table
    lines.Post();
    EXPECT_EQ(cell("SELECT DURUM FROM FSSTRARV WHERE COUNTER = 2").toInt(), 1);
    // The sum proves that no other row was touched: all DURUM values were 0 and one is now 1.
    EXPECT_EQ(cell("SELECT SUM(DURUM) FROM FSSTRARV").toInt(), 1);

    lines.Append();
    lines.FieldByName("ADISYONID")->SetAsInteger(3);
    lines.FieldByName("STOKID")->SetAsInteger(7);
    lines.Post();
    // The key assigned by the base table is read back into the view's row, which the Delete below
    // needs to find it.
    EXPECT_EQ(lines.FieldByName("COUNTER")->AsInteger(), 4);
    lines.Delete();
    EXPECT_EQ(cell("SELECT COUNT(*) FROM FSSTRARV").toInt(), 3);

    // Without the override the embedded engine cannot write through the view.
    TDDSet plain;
    plain.eTableName = "ADSSATIR";
    plain.Open();
    plain.Edit();
    plain.FieldByName("DURUM")->SetAsInteger(5);
    EXPECT_THROW(plain.Post(), EDatabaseError);
    plain.Cancel();
}

// ------------------------------------------------------------------ refusals

TEST_F(DDSetDb, RefusedChangesAreSilentAborts)
{
    ds.eTableName = "STOK";
    ds.Open();
    struct Case {
        const char* name;
        TUpdateKinds allowed;
        std::function<void()> act;
    };
    // Each case allows the two other kinds and leaves out the one it tries, so the refusal can
    // only come from the missing kind.
    const Case cases[] = {
        {"edit", ukInsert | ukDelete, [&] { ds.Edit(); }},
        {"insert", ukModify | ukDelete, [&] { ds.Append(); }},
        {"delete", ukModify | ukInsert, [&] { ds.Delete(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ds.eAllowedUpdateKinds = c.allowed;
        EXPECT_THROW(c.act(), EAbort);
        EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
    }
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(sink.count(), 0);

    // All kinds are allowed again, so the refusals that follow come from the transaction alone.
    ds.eAllowedUpdateKinds = ukModify | ukInsert | ukDelete;
    TDDTransaction tr;
    tr.SetReadOnly(true);
    ds.SetTransaction(&tr);
    EXPECT_THROW(ds.Edit(), EAbort);
    EXPECT_THROW(ds.Insert(), EAbort);
    EXPECT_THROW(ds.Delete(), EAbort);
    EXPECT_EQ(sink.count(), 0);

    // In a transaction member both filter setters are turned down: each shows the message and
    // leaves its property as it was, hence two messages.
    ds.SetFiltered(true);
    ds.SetFilterText("ADI='Su'");
    EXPECT_FALSE(ds.Filtered());
    EXPECT_EQ(ds.Filter(), "");
    ASSERT_EQ(sink.count(), 2);
    EXPECT_EQ(sink.lastText(), "Transaction kullanıldığında filtre kullanılamaz.!");
    // ds lives longer than the local transaction object, so it is detached before that object is
    // destroyed.
    ds.SetTransaction(nullptr);
}

// ------------------------------------------------------------------ master and detail

TEST_F(DDSetDb, DetailFollowsTheMasterRow)
{
    t.db().table("ADISYON", {Col("ADISYONID", TColumnDef::Integer), Col("MASA", TColumnDef::String, 10)},
                 {"ADISYONID"});
    t.db().exec("INSERT INTO ADISYON VALUES (1, 'A1')").exec("INSERT INTO ADISYON VALUES (2, 'A2')");
    TDDSet master, detail;
    master.eTableName = "ADISYON";
    master.eOrder = "ADISYONID";
    detail.eTableName = "FSSTRARV";
    // The parameter takes its value from the master's field of the same name, so each move of the
    // master gives the detail another set of rows.
    detail.eMasterDetayFilter = "ADISYONID = :ADISYONID";
    detail.eOrder = "COUNTER";
    detail.SetMasterSource(&master);
    master.Open();
    detail.Open();
    EXPECT_EQ(detail.RecordCount(), 2);
    // No call on the detail is needed: moving the master to ADISYONID 2 reads its single line.
    master.Next();
    EXPECT_EQ(detail.RecordCount(), 1);
    EXPECT_EQ(detail.FieldByName("STOKID")->AsInteger(), 7);
    detail.Append();
    detail.FieldByName("STOKID")->SetAsInteger(4);
    detail.Post();   // the master's key is copied into the detail row
    EXPECT_EQ(cell("SELECT ADISYONID FROM FSSTRARV WHERE COUNTER = 4").toInt(), 2);
    master.First();
    EXPECT_EQ(detail.RecordCount(), 2);
}

// ------------------------------------------------------------------ lookup and calculated fields

TEST_F(DDSetDb, LookupAndCalculatedFields)
{
    // The lookup source has to be open to be searched. It is declared before lines, so it is also
    // destroyed after the dataset that points to it.
    TDDSet stock;
    stock.eTableName = "STOK";
    stock.Open();

    TDDSet lines;
    lines.eTableName = "FSSTRARV";
    lines.eOrder = "COUNTER";
    // Once fields are defined by hand, the dataset has just these, even though the query returns
    // more columns.
    lines.AddField({"COUNTER", TFieldType::ftAutoInc});
    lines.AddField({"STOKID", TFieldType::ftInteger});
    lines.AddField({"ADET", TFieldType::ftFloat});
    TFieldDef name{"STOKADI", TFieldType::ftWideString, 40};
    // The lookup takes STOKID of the current line, finds the row with this STOKID in stock and
    // shows its ADI: 10 gives "Çay".
    name.FieldKind = TFieldKind::fkLookup;
    name.LookupDataSet = &stock;
    name.KeyFields = "STOKID";
    name.LookupKeyFields = "STOKID";
    name.LookupResultField = "ADI";
    lines.AddField(name);
    TFieldDef twice{"IKIKAT", TFieldType::ftFloat};
    twice.FieldKind = TFieldKind::fkCalculated;
    lines.AddField(twice);
    // The handler assigns to a calculated field without Edit, which would throw for an ordinary
    // field outside of editing.
    lines.OnCalcFields = [](TDDSet* d) {
        d->FieldByName("IKIKAT")->SetAsFloat(d->FieldByName("ADET")->AsFloat() * 2);
    };
    lines.Open();
    EXPECT_EQ(lines.FieldCount(), 5);   // only the defined fields
    EXPECT_EQ(lines.FieldByName("STOKADI")->AsString(), "Çay");
    EXPECT_EQ(lines.FieldByName("IKIKAT")->AsFloat(), 4.0);
    lines.Edit();
    lines.FieldByName("STOKID")->SetAsInteger(4);
    lines.FieldByName("ADET")->SetAsFloat(5);
    // Both fields follow the edit before it is posted: key 4 gives "Kahve" and 5 * 2 gives 10.
    // Neither is a column of the table, and the post succeeds without them.
    EXPECT_EQ(lines.FieldByName("STOKADI")->AsString(), "Kahve");
    EXPECT_EQ(lines.FieldByName("IKIKAT")->AsFloat(), 10.0);
    lines.Post();
    EXPECT_EQ(cell("SELECT STOKID FROM FSSTRARV WHERE COUNTER = 1").toInt(), 4);
    lines.Close();

    // A data field that the query lacks is an error.
    lines.AddField({"YOKALAN", TFieldType::ftInteger});
    EXPECT_THROW(lines.Open(), EDataSetError);
}

// ------------------------------------------------------------------ table upkeep

TEST_F(DDSetDb, AlterTableAddsTheMissingFields)
{
    TDDSet d;
    d.eTableName = "FSSTRARV";
    d.AddField({"COUNTER", TFieldType::ftAutoInc});
    d.AddField({"NOTU", TFieldType::ftWideString, 30});
    d.AddField({"TUTAR", TFieldType::ftBCD});
    d.AddField({"ONAY", TFieldType::ftBoolean});
    d.AddField({"ZAMAN", TFieldType::ftDateTime});
    d.AddField({"BILGI", TFieldType::ftWideMemo});
    // This field becomes a column that the database calculates itself from the expression, so
    // existing rows have a value at once: ADET 3 gives 6.
    TFieldDef computed{"IKIADET", TFieldType::ftFloat};
    computed.Tag = 67;
    computed.DefaultExpression = "ADET*2";
    d.AddField(computed);
    // False says that the first attempt to open failed. The dataset is open all the same, because
    // it is opened again after the columns were added.
    EXPECT_FALSE(d.OpenFix());   // opening fails for the missing columns, which are then added
    EXPECT_TRUE(d.Active());
    EXPECT_EQ(sink.count(), 0);
    for (const char* c : {"NOTU", "TUTAR", "ONAY", "ZAMAN", "BILGI"})
        EXPECT_TRUE(other().Ops().ColumnExists("FSSTRARV", c)) << c;
    EXPECT_EQ(cell("SELECT IKIADET FROM FSSTRARV WHERE COUNTER = 3").toDouble(), 6.0);
    // A second run finds every column (the computed one too) and adds nothing.
    d.Close();
    // Recording starts after the first run, so an ALTER counted here could only come from the
    // repeated one.
    TStatementRecorder rec(*t.sdm().DB);
    EXPECT_TRUE(d.AlterTable());
    EXPECT_EQ(rec.countMatching("^ALTER"), 0);
    // The computed column is never written.
    EXPECT_TRUE(d.FieldByName("IKIADET")->Computed());
    d.Edit();
    d.FieldByName("NOTU")->SetAsString("acele");
    d.Post();
    EXPECT_EQ(cell("SELECT NOTU FROM FSSTRARV WHERE COUNTER = 1").toString(), "acele");
    EXPECT_EQ(cell("SELECT IKIADET FROM FSSTRARV WHERE COUNTER = 1").toDouble(), 4.0);
}

// A field that cannot be added produces one message and does not stop the rest: NOTU, defined
// last, is still created.
TEST_F(DDSetDb, AlterTableShowsTheFieldsItCannotAdd)
{
    TDDSet d;
    d.eTableName = "STOK";
    d.AddField({"STOKID", TFieldType::ftInteger});
    d.AddField({"SIRA", TFieldType::ftAutoInc});
    d.AddField({"ARAYUZ", TFieldType::ftInterface});
    d.AddField({"NOTU", TFieldType::ftWideString, 20});
    // AlterTable is called without an earlier Open, which would have supplied the connection.
    d.Connection = t.sdm().DB;
    // The others are added; opening afterwards fails on the columns still missing.
    EXPECT_THROW(d.AlterTable(), EDataSetError);
    ASSERT_EQ(sink.count(), 2);
    EXPECT_EQ(sink.shown[0].text, "Otomatik artan alan mevcut tabloya eklenemez; Field Name :SIRA");
    EXPECT_EQ(sink.shown[1].text, "Bu Alan Tipi Bulunamadı; Field Name :ARAYUZ");
    EXPECT_FALSE(other().Ops().ColumnExists("STOK", "SIRA"));
    EXPECT_TRUE(other().Ops().ColumnExists("STOK", "NOTU"));
}

// False has a second meaning here: the dataset was open already and there was nothing to do.
// Callers who need to know whether it is open should ask Active.
TEST_F(DDSetDb, OpenFixOnAFittingTable)
{
    ds.eTableName = "STOK";
    EXPECT_TRUE(ds.OpenFix());
    EXPECT_FALSE(ds.OpenFix());   // already open
}

TEST_F(DDSetDb, ColumnDefaultsBecomeFieldDefaultsAndNewRowValues)
{
    // The defaults are written in several ways on purpose: in quotes, in single and double
    // parentheses, as bare numbers and as a function call.
    other().ExecSql("CREATE TABLE URUN (URUNKOD NVARCHAR(10) PRIMARY KEY, ADI NVARCHAR(20) DEFAULT ('Yeni ürün'), "
                    "BIRIM NVARCHAR(5) DEFAULT 'AD', FIYAT FLOAT DEFAULT 1.5, AKTIF BIT DEFAULT ((0)), "
                    "SATISTA BIT DEFAULT 1, TARIH DATETIME DEFAULT (getdate()), NOTU NVARCHAR(10))");
    TDDSet d;
    d.eTableName = "URUN";
    d.eInitDefaultValues = true;
    d.Open();
    EXPECT_FALSE(d.eInitDefaultValues);   // runs once
    // Outer parentheses and quotes are removed, so ('Yeni ürün') becomes the bare text. For bit
    // columns the number turns into a word: ((0)) gives "False" and 1 gives "True".
    EXPECT_EQ(d.FieldByName("ADI")->DefaultExpression(), "Yeni ürün");
    EXPECT_EQ(d.FieldByName("BIRIM")->DefaultExpression(), "AD");
    EXPECT_EQ(d.FieldByName("FIYAT")->DefaultExpression(), "1.5");
    EXPECT_EQ(d.FieldByName("AKTIF")->DefaultExpression(), "False");
    EXPECT_EQ(d.FieldByName("SATISTA")->DefaultExpression(), "True");
    EXPECT_EQ(d.FieldByName("TARIH")->DefaultExpression(), "getdate()");   // as the engine keeps it
    EXPECT_EQ(d.FieldByName("NOTU")->DefaultExpression(), "");

    // Defaults are put into a new row only for a transaction member.
    d.Append();
    EXPECT_TRUE(d.FieldByName("ADI")->IsNull());
    d.Cancel();
    TDDTransaction tr;
    d.SetTransaction(&tr);
    d.Append();
    EXPECT_EQ(d.FieldByName("ADI")->AsString(), "Yeni ürün");
    EXPECT_EQ(d.FieldByName("FIYAT")->AsFloat(), 1.5);
    EXPECT_FALSE(d.FieldByName("AKTIF")->AsBoolean());
    EXPECT_TRUE(d.FieldByName("SATISTA")->AsBoolean());
    // The expression getdate() is evaluated when the row is created and not stored as text; five
    // seconds allow for a slow run.
    EXPECT_LE(qAbs(d.FieldByName("TARIH")->AsDateTime().secsTo(QDateTime::currentDateTime())), 5);
    EXPECT_TRUE(d.FieldByName("NOTU")->IsNull());
    d.Cancel();
}

// ------------------------------------------------------------------ refresh, checks, messages

TEST_F(DDSetDb, RefreshRecordRereadsTheCurrentRow)
{
    ds.eTableName = "STOK";
    ds.eOrder = "STOKID";
    ds.Open();
    ds.Next();
    other().ExecSql("UPDATE STOK SET ADI = 'Soda' WHERE STOKID = 7");
    other().ExecSql("UPDATE STOK SET ADI = 'Latte' WHERE STOKID = 4");
    ds.RefreshRecord();
    EXPECT_EQ(ds.FieldByName("ADI")->AsString(), "Soda");
    EXPECT_EQ(ds.RecNo(), 2);
    ds.Edit();   // the refreshed values are the row's original values now
    ds.FieldByName("ADET")->SetAsFloat(3);
    ds.Post();
    // The post sent ADET alone, so the name changed by the other connection survives.
    EXPECT_EQ(cell("SELECT ADI FROM STOK WHERE STOKID = 7").toString(), "Soda");
    ds.First();
    EXPECT_EQ(ds.FieldByName("ADI")->AsString(), "Kahve");   // the other row is not re-read

    ds.Last();
    int scrolls = 0;
    ds.AfterScroll = [&](TDDSet*) { ++scrolls; };
    // The new key 1 sorts first and moves row 10 from position 3 to 4, so returning to the same
    // row has to go by key and not by position.
    other().ExecSql("INSERT INTO STOK (STOKID, ADI) VALUES (1, 'İlk')");
    ds.RefreshWithoutBlink();
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(ds.FieldByName("STOKID")->AsInteger(), 10);   // back on the same row
    EXPECT_GT(scrolls, 0);
}

// The calls are counted, so nested users can each hold events back: after two Disable calls one
// Enable is not enough, and Prior still raises nothing.
TEST_F(DDSetDb, ScrollEventsCanBeHeldBack)
{
    ds.eTableName = "STOK";
    ds.Open();
    int before = 0, after = 0;
    ds.BeforeScroll = [&](TDDSet*) { ++before; };
    ds.AfterScroll = [&](TDDSet*) { ++after; };
    ds.Next();
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    ds.DisableScrollEvents();
    ds.DisableScrollEvents();
    ds.Next();
    ds.EnableScrollEvents();
    ds.Prior();
    EXPECT_EQ(after, 1);
    ds.EnableScrollEvents();
    // Were this surplus call to take the count to -1, a later Disable would only bring it back to
    // 0 and hold nothing back.
    ds.EnableScrollEvents();   // never below zero
    EXPECT_EQ(ds.ScrollEventsDisabled(), 0);
    ds.Next();
    EXPECT_EQ(after, 2);
}

// The handlers write their names into one list, so both the order and any unexpected event show up
// in a single comparison.
TEST_F(DDSetDb, EventsFireInOrder)
{
    ds.eTableName = "STOK";
    QStringList seen;
    ds.BeforeOpen = [&](TDDSet*) { seen << "BeforeOpen"; };
    ds.AfterOpen = [&](TDDSet*) { seen << "AfterOpen"; };
    ds.BeforeEdit = [&](TDDSet*) { seen << "BeforeEdit"; };
    // The value of ADET identifies the posted row: 2 belongs to row 10, inserted first. The
    // dataset has no eOrder, so the test relies on this row coming first.
    ds.BeforePost = [&](TDDSet* d) { seen << "BeforePost:" + d->FieldByName("ADET")->AsString(); };
    ds.AfterPost = [&](TDDSet*) { seen << "AfterPost"; };
    ds.OnNewRecord = [&](TDDSet* d) {
        seen << "OnNewRecord";
        d->FieldByName("ADI")->SetAsString("Varsayılan");
    };
    ds.Open();
    ds.Edit();
    ds.Post();   // the null-to-zero rule runs before the event
    ds.Append();
    EXPECT_EQ(ds.FieldByName("ADI")->AsString(), "Varsayılan");
    // Values set by OnNewRecord count as the row's starting state and not as a change by the user.
    EXPECT_FALSE(ds.Modified());
    ds.Cancel();
    EXPECT_EQ(seen, QStringList({"BeforeOpen", "AfterOpen", "BeforeEdit", "BeforePost:2", "AfterPost", "OnNewRecord"}))
        << seen.join(",").toStdString();

    // A before-post handler that aborts keeps the row in edit.
    ds.BeforePost = [](TDDSet*) { Abort(); };
    // The exception from the handler passes through Post to the caller before anything is written.
    ds.Edit();
    ds.FieldByName("ADI")->SetAsString("X");
    EXPECT_THROW(ds.Post(), EAbort);
    EXPECT_EQ(ds.State(), TDataSetState::dsEdit);
    ds.Cancel();
}

TEST_F(DDSetDb, CheckForInvalidDataListsWhatDoesNotFit)
{
    // The embedded engine enforces neither the declared length nor the integer type, so a row can
    // hold values that do not fit its fields. Here there are two: a text of 45 characters and
    // letters in XIDY.
    other().ExecSql("INSERT INTO STOK (STOKID, ADI, XIDY) VALUES (99, ?, 'abc')", {QString(45, 'u')});
    QMainWindow main;
    auto* memo = new QPlainTextEdit(&main);
    // The method finds the text box of the main window by this object name and writes the same
    // lines there that it returns.
    memo->setObjectName("mmoSQL");
    ds.eTableName = "STOK";
    ds.eFilter = "STOKID = 99";
    ds.Open();
    const QStringList lines = ds.CheckForInvalidData();
    // A wrong count ends the test here, because the lines below are read by index.
    ASSERT_EQ(lines.size(), 4) << lines.join("\n").toStdString();
    EXPECT_EQ(lines[0], "çok adımlı işlem hatalar üretti. Her bir durum değerini denetleyin /*");
    // The surplus is the length minus the field size: 45 - 40 = 5.
    EXPECT_EQ(lines[1], "ADI (ftWideString) size(40) : " + QString(45, 'u') + " - 5 karakter fazla girilmiş");
    EXPECT_EQ(lines[2], "XIDY (ftInteger) size(0) : abc");
    EXPECT_EQ(lines[3], "çok adımlı işlem hatalar üretti. Her bir durum değerini denetleyin */");
    EXPECT_EQ(memo->toPlainText(), lines.join('\n'));
}

TEST_F(DDSetDb, DatabaseMessagesInTheUsersLanguage)
{
    // LANGSENT holds the original sentences and LANGSENTD their translations, one row per sentence
    // and language code.
    t.db().table("LANGSENT",
                 {Col("LANGSENTID", TColumnDef::AutoInc), Col("FORMNAME", TColumnDef::String, 50),
                  Col("COMPNAME", TColumnDef::String, 50), Col("LANGSENT", TColumnDef::Memo)},
                 {"LANGSENTID"});
    t.db().table("LANGSENTD",
                 {Col("LANGSENTDID", TColumnDef::AutoInc), Col("LANGSENTID", TColumnDef::Integer),
                  Col("LANGCODE", TColumnDef::String, 20), Col("TRANSLATION", TColumnDef::Memo)},
                 {"LANGSENTDID"});
    ds.Connection = t.sdm().DB;
    EXPECT_EQ(ds.DDSetExcStr("Kayıt kilitli"), "Kayıt kilitli");   // no language set
    // For Turkish, the language the messages are written in, the text comes back unchanged.
    t.sdm().DB->eUserLang = "tr";
    EXPECT_EQ(ds.DDSetExcStr("Kayıt kilitli"), "Kayıt kilitli");
    // A code with quotes in it must be treated as plain data; the query below finds it stored
    // character for character.
    t.sdm().DB->eUserLang = "en' OR '1'='1";
    // A sentence not yet translated is recorded in both tables and returned in capitals by Turkish
    // rules, with a dotted İ, which makes it stand out on the screen.
    EXPECT_EQ(ds.DDSetExcStr("Kayıt kilitli"), "KAYIT KİLİTLİ");
    EXPECT_EQ(cell("SELECT COUNT(*) FROM LANGSENT").toInt(), 1);
    EXPECT_EQ(cell("SELECT LANGCODE FROM LANGSENTD").toString(), "en' OR '1'='1");
    other().ExecSql("UPDATE LANGSENTD SET TRANSLATION = 'Record locked'");
    EXPECT_EQ(ds.DDSetExcStr("Kayıt kilitli"), "Record locked");
    // The lookup found the existing rows and added none.
    EXPECT_EQ(cell("SELECT COUNT(*) FROM LANGSENT").toInt(), 1);
    EXPECT_EQ(cell("SELECT COUNT(*) FROM LANGSENTD").toInt(), 1);
}

// Setting a filter text alone is accepted; the exception comes when it is switched on. Otherwise
// the user would see all rows and believe them to be filtered.
TEST_F(DDSetDb, ClientFilterIsRefusedRatherThanIgnored)
{
    ds.eTableName = "STOK";
    ds.Open();
    ds.SetFilterText("ADI='Su'");
    EXPECT_THROW(ds.SetFiltered(true), EDataSetError);
    EXPECT_FALSE(ds.Filtered());
    ds.SetFilterText("");   // clearing, as the list forms do, works
    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 3);
}

// Other tests depend on this: they attach a recorder to the shared connection or set the user
// number on it, and expect ds to work through the same object.
TEST_F(DDSetDb, DefaultConnectionIsTheSharedModules)
{
    ds.eTableName = "STOK";
    ds.Open();
    EXPECT_EQ(ds.Connection, t.sdm().DB);
}

} // namespace
