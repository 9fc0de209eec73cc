// A master and its details with cached updates: nothing reaches the database before
// Post, which writes everything in one transaction or nothing at all.
#include "Abort.h"
#include "DDSet.h"
#include "DDTransaction.h"
#include "FSDM.h"
#include "RecordingMessageSink.h"
#include "StatementRecorder.h"
#include "TestFSDM.h"

#include <gtest/gtest.h>

namespace {

// Builds a bill table and a line table, seeds one bill with two lines, and joins two linked
// datasets to one shared transaction object. The tests change rows through the datasets, then call
// Post or Cancel on the transaction. They compare what the datasets hold, what statements were
// recorded on the writing connection and what cell() reads over a second connection, which sees
// committed work only. Tests that edit the fixture's datasets open them first through tr.Open().
class DDTransactionDb : public ::testing::Test {
protected:
    // The generated keys matter to the tests: the bill gets ADISYONID 1 and its lines COUNTER 1
    // and 2. A new bill is therefore expected as 2, and new lines are found with COUNTER > 2.
    void SetUp() override
    {
        t.db().table("ADISYON", {Col("ADISYONID", TColumnDef::AutoInc), Col("MASA", TColumnDef::String, 10)},
                     {"ADISYONID"});
        // A line with a negative quantity is refused by the database.
        t.db().exec("CREATE TABLE FSSTRARV (COUNTER INTEGER PRIMARY KEY AUTOINCREMENT, ADISYONID INT, STOKID INT, "
                    "ADET FLOAT CHECK (ADET >= 0), ACIKLAMA NVARCHAR(30))");
        t.db().exec("INSERT INTO ADISYON (MASA) VALUES ('A1')");
        t.db().exec("INSERT INTO FSSTRARV (ADISYONID, STOKID, ADET) VALUES (1, 10, 1)");
        t.db().exec("INSERT INTO FSSTRARV (ADISYONID, STOKID, ADET) VALUES (1, 11, 2)");

        master.setObjectName("tAdisyon");
        master.eTableName = "ADISYON";
        master.eOrder = "ADISYONID";
        detail.setObjectName("tSatir");
        detail.eTableName = "FSSTRARV";
        // The parameter takes its value from the master's current row, so the detail shows the
        // lines of that bill only.
        detail.eMasterDetayFilter = "ADISYONID = :ADISYONID";
        detail.eOrder = "COUNTER";
        detail.SetMasterSource(&master);
        // Set before the datasets join, and they still end up with the batch lock type, so a
        // joining dataset takes over the mode the transaction already has.
        tr.SetCachedUpdates(true);
        // The detail joins first: the master is still applied before it.
        detail.SetTransaction(&tr);
        master.SetTransaction(&tr);
    }
    // Serves two purposes: checking what was really committed, and playing another user who
    // changes rows behind the datasets.
    TZenkoraDB& other() { return t.db().company(); }
    QVariant cell(const QString& sql) { return other().OpenQuery(sql).value(0, 0); }

    // Leaves a bill and two lines pending, with the detail on the second one. A negative
    // secondQuantity is accepted here, because only the CHECK in the database refuses it, and that
    // is not asked before tr.Post().
    void newBillWithLines(double secondQuantity)
    {
        master.Append();
        master.FieldByName("MASA")->SetAsString("B7");
        detail.Append();   // posts the master row first
        detail.FieldByName("STOKID")->SetAsInteger(20);
        detail.FieldByName("ADET")->SetAsFloat(1);
        detail.Post();
        detail.Append();
        detail.FieldByName("STOKID")->SetAsInteger(21);
        detail.FieldByName("ADET")->SetAsFloat(secondQuantity);
        detail.Post();
    }

    // Members are destroyed in reverse order: the datasets go first, while the transaction they
    // belong to and the database still exist. Keep this order when adding members.
    TTestFSDM t;
    TRecordingMessageSink sink;
    TDDTransaction tr;
    TDDSet master, detail;
};

TEST_F(DDTransactionDb, MembersAndLookup)
{
    EXPECT_EQ(tr.DatasetCount(), 2);
    EXPECT_EQ(tr.FindDataSet("tAdisyon"), &master);
    EXPECT_EQ(tr.FindDataSet("tadisyon"), nullptr);   // exact name only
    EXPECT_EQ(master.LockType(), TLockType::ltBatchOptimistic);
    // Switching the mode also reaches datasets that have already joined.
    tr.SetCachedUpdates(false);
    EXPECT_EQ(detail.LockType(), TLockType::ltOptimistic);
    TDDTransaction second;
    // A dataset belongs to one transaction at a time: joining the second takes it out of the
    // first, so the counts go from 2 and 0 to 1 and 1.
    detail.SetTransaction(&second);
    EXPECT_EQ(tr.DatasetCount(), 1);
    EXPECT_EQ(second.DatasetCount(), 1);
    {
        // The inner scope destroys the dataset, which must take itself off the member list;
        // otherwise the transaction would keep a dangling pointer.
        TDDSet temporary;
        temporary.SetTransaction(&second);
        EXPECT_EQ(second.DatasetCount(), 2);
    }
    EXPECT_EQ(second.DatasetCount(), 1);
}

TEST_F(DDTransactionDb, OpenOpensTheMasterFirst)
{
    tr.Open();
    EXPECT_TRUE(master.Active());
    EXPECT_TRUE(detail.Active());
    // Two rows show that the filter had its value, ADISYONID 1, when the detail was opened,
    // although the detail joined first.
    EXPECT_EQ(detail.RecordCount(), 2);
    tr.Close();
    EXPECT_FALSE(master.Active());
    EXPECT_FALSE(detail.Active());
}

TEST_F(DDTransactionDb, MasterAndDetailsWrittenTogether)
{
    tr.Open();
    // Listens on the connection the datasets write through, so the counts below concern statements
    // sent from here on.
    TStatementRecorder rec(*t.sdm().DB);
    newBillWithLines(3);
    // The cursor stood on the line added last, STOKID 21; this goes back to the first new one.
    ASSERT_TRUE(detail.Locate("STOKID", {20}));
    detail.Edit();
    detail.FieldByName("ACIKLAMA")->SetAsString("acılı");
    detail.Post();   // still a pending insert: no separate update
    master.Edit();
    master.FieldByName("MASA")->SetAsString("B8");
    master.Post();
    EXPECT_EQ(rec.countMatching("^(INSERT|UPDATE|DELETE)"), 0);
    EXPECT_EQ(cell("SELECT COUNT(*) FROM ADISYON").toInt(), 1);
    EXPECT_TRUE(tr.HasChanges());

    EXPECT_TRUE(tr.Post());
    EXPECT_FALSE(t.sdm().DB->InTransaction());
    EXPECT_FALSE(tr.HasChanges());
    // Five posted changes, three inserts and two later edits, shrink to three INSERT statements:
    // the edits are merged into the rows that were still waiting.
    EXPECT_EQ(rec.countMatching("^INSERT INTO \\[ADISYON\\]"), 1);
    EXPECT_EQ(rec.countMatching("^INSERT INTO \\[FSSTRARV\\]"), 2);
    EXPECT_EQ(rec.countMatching("^(UPDATE|DELETE)"), 0);
    // The master's key came back from the database and went into the detail rows.
    EXPECT_EQ(master.FieldByName("ADISYONID")->AsInteger(), 2);
    EXPECT_EQ(cell("SELECT MASA FROM ADISYON WHERE ADISYONID = 2").toString(), "B8");
    // COUNTER > 2 leaves out the seeded lines, and the order by STOKID puts 20 in row 0 and 21 in
    // row 1.
    const TQueryResult lines =
        other().OpenQuery("SELECT ADISYONID, STOKID, ADET, ACIKLAMA FROM FSSTRARV WHERE COUNTER > 2 ORDER BY STOKID");
    ASSERT_EQ(lines.rowCount(), 2);
    EXPECT_EQ(lines.value(0, 0).toInt(), 2);
    EXPECT_EQ(lines.value(0, 3).toString(), "acılı");
    EXPECT_EQ(lines.value(1, 0).toInt(), 2);
    EXPECT_EQ(lines.value(1, 2).toDouble(), 3.0);

    // After the commit the rows are ordinary rows: an edit is an update by key.
    rec.clear();
    detail.Edit();
    detail.FieldByName("ADET")->SetAsFloat(4);
    detail.Post();
    tr.Post();
    // Only the changed column is set. Its old value stands beside the key in the WHERE, so the
    // update finds no row if someone else has changed that column meanwhile.
    EXPECT_EQ(rec.matching("^UPDATE").join('|'), "UPDATE [FSSTRARV] SET [ADET] = ? WHERE [COUNTER] = ? AND [ADET] = ?");
}

TEST_F(DDTransactionDb, FailingDetailRollsBackEverything)
{
    tr.Open();
    // The quantity -1 breaks the CHECK on the second line. The master goes first, so its insert
    // has already run by then and there is something to roll back.
    newBillWithLines(-1);
    detail.First();   // an existing line of the first bill is not shown: change the open one
    ASSERT_EQ(detail.RecordCount(), 2);
    EXPECT_THROW(tr.Post(), EDatabaseError);
    EXPECT_FALSE(t.sdm().DB->InTransaction());
    // Nothing was committed: a second connection sees the old state.
    EXPECT_EQ(cell("SELECT COUNT(*) FROM ADISYON").toInt(), 1);
    EXPECT_EQ(cell("SELECT COUNT(*) FROM FSSTRARV").toInt(), 2);
    // The changes are pending again: correcting the line and posting writes them all.
    EXPECT_TRUE(tr.HasChanges());
    ASSERT_TRUE(detail.Locate("STOKID", {21}));
    detail.Edit();
    detail.FieldByName("ADET")->SetAsFloat(2);
    detail.Post();
    EXPECT_TRUE(tr.Post());
    EXPECT_EQ(cell("SELECT COUNT(*) FROM ADISYON").toInt(), 2);
    // The retried bill gets number 2 again: the rollback also gave back the number of the failed
    // attempt.
    EXPECT_EQ(cell("SELECT COUNT(*) FROM FSSTRARV WHERE ADISYONID = 2").toInt(), 2);
    EXPECT_EQ(cell("SELECT ADET FROM FSSTRARV WHERE STOKID = 21").toDouble(), 2.0);
}

TEST_F(DDTransactionDb, EditingTwiceGivesOneUpdateWithTheLastFields)
{
    tr.Open();
    TStatementRecorder rec(*t.sdm().DB);
    detail.Edit();
    detail.FieldByName("ADET")->SetAsFloat(5);
    detail.Post();
    detail.Edit();
    detail.FieldByName("ACIKLAMA")->SetAsString("az şekerli");
    detail.Post();
    tr.Post();
    const QStringList updates = rec.matching("^UPDATE");
    ASSERT_EQ(updates.size(), 1);
    // The WHERE holds the values from before the first edit, not those between the two edits.
    // ACIKLAMA was null, and in SQL a comparison "= NULL" matches nothing, hence IS NULL.
    EXPECT_EQ(updates.first(),
              "UPDATE [FSSTRARV] SET [ADET] = ?, [ACIKLAMA] = ? WHERE [COUNTER] = ? AND [ADET] = ? AND [ACIKLAMA] IS NULL");
    EXPECT_EQ(cell("SELECT ACIKLAMA FROM FSSTRARV WHERE COUNTER = 1").toString(), "az şekerli");
    EXPECT_EQ(cell("SELECT ADET FROM FSSTRARV WHERE COUNTER = 1").toDouble(), 5.0);
}

TEST_F(DDTransactionDb, CachedUpdateLocatesItsRowByTheOriginalKey)
{
    t.db().table("KART", {Col("KODU", TColumnDef::String, 20), Col("ADI", TColumnDef::String, 20)}, {"KODU"});
    // The doubled quote is one apostrophe in SQL, so the key is K'1. It would break a statement
    // that pasted the key into its text unquoted.
    t.db().exec("INSERT INTO KART VALUES ('K''1', 'Eski')").exec("INSERT INTO KART VALUES ('K2', 'İkinci')");
    TDDSet cards;
    cards.eTableName = "KART";
    cards.eOrder = "KODU";
    // The fixture's own two datasets were never opened here, so Post also has to cope with closed
    // members.
    cards.SetTransaction(&tr);
    cards.Open();
    cards.Edit();
    // Changes the key itself. The database knows no K3 yet, so the UPDATE has to look for K'1.
    cards.FieldByName("KODU")->SetAsString("K3");
    cards.FieldByName("ADI")->SetAsString("Yeni");
    cards.Post();
    // The apostrophe sorts before the digit 2, so the cursor began on K'1 and this moves it to K2.
    cards.Next();
    cards.Delete();
    tr.Post();
    const TQueryResult r = other().OpenQuery("SELECT KODU, ADI FROM KART ORDER BY KODU");
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.value(0, 0).toString(), "K3");
    EXPECT_EQ(r.value(0, 1).toString(), "Yeni");
}

TEST_F(DDTransactionDb, RowChangedElsewhereFailsTheWholePost)
{
    tr.Open();
    detail.Edit();
    detail.FieldByName("ADET")->SetAsFloat(9);
    detail.Post();
    master.Edit();
    master.FieldByName("MASA")->SetAsString("Z1");
    master.Post();
    other().ExecSql("DELETE FROM FSSTRARV WHERE COUNTER = 1");
    // The master's update to Z1 runs first and succeeds; the detail's then matches no row. MASA is
    // back at A1 below because both share one transaction.
    EXPECT_THROW(tr.Post(), ERowNotFound);
    EXPECT_EQ(cell("SELECT MASA FROM ADISYON").toString(), "A1");
    EXPECT_TRUE(tr.HasChanges());
}

TEST_F(DDTransactionDb, AValueChangedElsewhereFailsTheWholePost)
{
    tr.Open();
    master.Edit();
    master.FieldByName("MASA")->SetAsString("Z1");
    master.Post();
    detail.Edit();
    detail.FieldByName("ADET")->SetAsFloat(9);
    detail.Post();
    other().ExecSql("UPDATE FSSTRARV SET ADET = 7 WHERE COUNTER = 1");
    // The row with COUNTER 1 still exists, but the update asks for the old ADET 1 and finds 7.
    // Without that condition the other user's value would be overwritten with 9.
    EXPECT_THROW(tr.Post(), ERowNotFound);
    EXPECT_EQ(cell("SELECT MASA FROM ADISYON").toString(), "A1");
    EXPECT_EQ(cell("SELECT ADET FROM FSSTRARV WHERE COUNTER = 1").toDouble(), 7.0);
    EXPECT_TRUE(tr.HasChanges());
}

TEST_F(DDTransactionDb, DeletingAnUnappliedRowStillRunsItsDelete)
{
    t.db().table("STOK", {Col("STOKID", TColumnDef::Integer), Col("ADI", TColumnDef::String, 20)}, {"STOKID"});
    t.db().table("SAYACLAR", {Col("TABLENAME", TColumnDef::String, 50), Col("SIRANO", TColumnDef::Integer)},
                 {"TABLENAME"});
    TDDSet stock;
    stock.eTableName = "STOK";
    stock.SetTransaction(&tr);
    stock.Open();
    stock.Append();
    // STOKID is not generated by the database, so the new row has its key right after Append: 1,
    // as the counter table is still empty.
    EXPECT_EQ(stock.FieldByName("STOKID")->AsInteger(), 1);
    stock.FieldByName("ADI")->SetAsString("Geçici");
    stock.Post();
    stock.Delete();
    EXPECT_TRUE(stock.HasChanges());
    TStatementRecorder rec(*t.sdm().DB);
    tr.Post();
    EXPECT_EQ(rec.countMatching("^INSERT INTO \\[STOK\\]"), 0);
    // The insert is dropped but the delete is sent, and it matches no row. Unlike an update, that
    // does not make Post fail.
    ASSERT_EQ(rec.countMatching("^DELETE FROM \\[STOK\\]"), 1);
    EXPECT_EQ(cell("SELECT COUNT(*) FROM STOK").toInt(), 0);
}

TEST_F(DDTransactionDb, CancelRestoresTheBuffer)
{
    tr.Open();
    detail.Edit();
    detail.FieldByName("ADET")->SetAsFloat(7);
    detail.Post();
    detail.Next();
    detail.Delete();
    detail.Append();
    detail.FieldByName("STOKID")->SetAsInteger(99);
    detail.Post();
    // One line deleted and one added make 2 again, the same count as after Cancel. That is why the
    // values are compared too.
    ASSERT_EQ(detail.RecordCount(), 2);
    EXPECT_TRUE(tr.Cancel());
    EXPECT_FALSE(tr.HasChanges());
    ASSERT_EQ(detail.RecordCount(), 2);
    detail.First();
    EXPECT_EQ(detail.FieldByName("ADET")->AsFloat(), 1.0);
    detail.Next();
    EXPECT_EQ(detail.FieldByName("STOKID")->AsInteger(), 11);
    TStatementRecorder rec(*t.sdm().DB);
    tr.Post();
    EXPECT_EQ(rec.countMatching("^(INSERT|UPDATE|DELETE)"), 0);
}

TEST_F(DDTransactionDb, ReadOnlyTransactionDoesNothing)
{
    tr.Open();
    tr.SetReadOnly(true);
    EXPECT_THROW(detail.Edit(), EAbort);
    EXPECT_THROW(detail.Append(), EAbort);
    // Each refusal is an EAbort without a message, which the sink count at the end confirms.
    EXPECT_THROW(detail.Delete(), EAbort);
    EXPECT_FALSE(tr.Post());
    EXPECT_FALSE(tr.Cancel());
    EXPECT_FALSE(tr.HasChanges());
    EXPECT_EQ(sink.count(), 0);
}

TEST_F(DDTransactionDb, CallersTransactionIsTheOneCommitted)
{
    tr.Open();
    t.sdm().DB->StartTrans();
    t.sdm().DB->ExecSql("INSERT INTO ADISYON (MASA) VALUES ('C1')");
    detail.Edit();
    detail.FieldByName("ADET")->SetAsFloat(6);
    detail.Post();
    // Post joins the transaction that is already open and commits it, the caller's own insert
    // included. The caller has nothing left to commit afterwards.
    tr.Post();
    EXPECT_FALSE(t.sdm().DB->InTransaction());
    EXPECT_EQ(cell("SELECT COUNT(*) FROM ADISYON WHERE MASA = 'C1'").toInt(), 1);
    EXPECT_EQ(cell("SELECT ADET FROM FSSTRARV WHERE COUNTER = 1").toDouble(), 6.0);
}

TEST_F(DDTransactionDb, WithoutCachedUpdatesPostsGoStraightToTheDatabase)
{
    tr.SetCachedUpdates(false);
    tr.Open();
    detail.Edit();
    detail.FieldByName("ADET")->SetAsFloat(8);
    // The edit was never posted by the test, so Post must first bring the dataset back to browse
    // state.
    tr.Post();   // posts the pending edit
    EXPECT_EQ(detail.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(cell("SELECT ADET FROM FSSTRARV WHERE COUNTER = 1").toDouble(), 8.0);
    EXPECT_FALSE(tr.HasChanges());
}

} // namespace
