/*
 * Checks the deletion of detail rows under a master, and the rules of a location tree kept in one
 * table. The first fixture has two masters with their lines; DeleteDetails removes the current
 * master's lines through the dataset, DeleteDetailsSQL with one statement. Both are expected to
 * leave the shared DeletingItems flag cleared, even after a failure. In the second fixture REFTYPE
 * is the level of a location and REFID its parent, and the tests cover refusing to delete a parent
 * and filling in a new child.
 */
#include "Abort.h"
#include "DDField.h"
#include "DDSet.h"
#include "DetailDelete.h"
#include "FSDM.h"
#include "RecordingMessageSink.h"
#include "TestFSDM.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class DetailDeleteTest : public ::testing::Test {
protected:
    // The datasets stay closed and unlinked here, because one test needs the detail without a
    // master. The others call link() first.
    void SetUp() override
    {
        fx.db().table("SAYACLAR", {Col("TABLENAME", TColumnDef::String, 50), Col("SIRANO", TColumnDef::Integer)},
                      {"TABLENAME"});
        fx.db().table("FIS", {Col("FISID", TColumnDef::Integer), Col("NO", TColumnDef::String, 10)}, {"FISID"});
        fx.db().table("FISD", {Col("FISDID", TColumnDef::AutoInc), Col("FISID", TColumnDef::Integer),
                               Col("TUTAR", TColumnDef::Float)},
                      {"FISDID"});
        fx.db().exec("INSERT INTO FIS VALUES (1, 'A')").exec("INSERT INTO FIS VALUES (2, 'B')");
        // Master 1 gets three lines with a sum of 35.5 and master 2 a single line of 7.0, so the
        // tests can tell whose lines were deleted.
        const QList<QVariantList> lines{{1, 10.0}, {1, 20.0}, {1, 5.5}, {2, 7.0}};
        for (const QVariantList& line : lines)
            fx.db().exec("INSERT INTO FISD (FISID, TUTAR) VALUES (?, ?)", line);
        master.eTableName = "FIS";
        master.eOrder = "FISID";
        detail.eTableName = "FISD";
        detail.eMasterDetayFilter = "FISID = :FISID";
        detail.eOrder = "FISDID";
    }
    // The source is set and the master opened before the detail, whose filter needs the master's
    // FISID. Afterwards the master stands on FISID 1.
    void link()
    {
        detail.SetMasterSource(&master);
        master.Open();
        detail.Open();
    }
    double total(int fis)
    {
        // SUM over no rows is NULL; COALESCE turns it into 0, the value expected once the lines
        // are gone.
        return fx.db().company().OpenQuery("SELECT COALESCE(SUM(TUTAR),0) FROM FISD WHERE FISID = ?", {fis})
            .value(0, 0)
            .toDouble();
    }
    int rows() { return fx.db().company().OpenQuery("SELECT COUNT(*) FROM FISD").value(0, 0).toInt(); }

    TTestFSDM fx;
    TRecordingMessageSink sink;
    TDDSet master, detail;
};

TEST_F(DetailDeleteTest, DeletesEveryDetailRowOfTheMasterWhileDeletingItemsIsSet)
{
    link();
    QList<bool> flags;
    QList<double> balances;
    // Runs after each deleted row while DeleteDetails is still at work. It notes the flag and what
    // the database then holds, so the last balance of 0 shows that the rows are already gone there
    // when the handler runs.
    detail.AfterDelete = [&](TDDSet*) {
        flags << FSDM->DeletingItems;
        balances << total(1);
    };
    EXPECT_TRUE(DetailVar(&detail));
    DeleteDetails(&detail);
    EXPECT_EQ(flags, (QList<bool>{true, true, true}));
    EXPECT_DOUBLE_EQ(balances.last(), 0.0);
    EXPECT_FALSE(FSDM->DeletingItems);
    EXPECT_EQ(detail.RecordCount(), 0);
    EXPECT_FALSE(DetailVar(&detail));
    EXPECT_DOUBLE_EQ(total(2), 7.0);
    EXPECT_EQ(sink.count(), 0);
}

TEST_F(DetailDeleteTest, AFailingDeleteStillClearsDeletingItems)
{
    link();
    // Refuses the line with TUTAR 20, the second one of master 1. That line survives the first
    // call, so the SQL form below runs into the same trigger.
    fx.db().exec("CREATE TRIGGER FISD_NO BEFORE DELETE ON FISD WHEN OLD.TUTAR = 20 BEGIN SELECT RAISE(ABORT,'no'); END");
    EXPECT_ANY_THROW(DeleteDetails(&detail));
    EXPECT_FALSE(FSDM->DeletingItems);
    EXPECT_ANY_THROW(DeleteDetailsSQL(&detail));
    EXPECT_FALSE(FSDM->DeletingItems);
}

TEST_F(DetailDeleteTest, WithoutAMasterSourceNothingIsDeletedAndTheUserIsTold)
{
    detail.Open();
    const struct {
        std::function<void()> run;
        const char* message;
    } cases[] = {
        {[&] { DeleteDetails(&detail); }, "Master Source Yok, Detail Silinemez"},
        {[&] { DeleteDetailsSQL(&detail, "x"); }, "Master Source Yok, Detail Silinemez"},
        {[&] { EXPECT_FALSE(DetailVar(&detail)); }, "Master Source Yok, Detail Varmi Kontrol Edilemedi"},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that lastText() cannot be a message left by the one before.
        sink.shown.clear();
        c.run();
        EXPECT_EQ(sink.lastText(), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(rows(), 4);
}

TEST_F(DetailDeleteTest, TheSqlFormDeletesTheMastersRowsInOneStatement)
{
    link();
    // Moves to FISID 2. Only its one line may go, which leaves 3 of the 4 rows.
    master.Next();
    DeleteDetailsSQL(&detail, "ignored");
    EXPECT_EQ(rows(), 3);
    EXPECT_DOUBLE_EQ(total(2), 0.0);
    // The statement bypasses the dataset, yet the dataset no longer shows the deleted row either.
    EXPECT_EQ(detail.RecordCount(), 0);
    EXPECT_FALSE(FSDM->DeletingItems);
}

// --- Locations -----------------------------------------------------------------------------

class LocationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fx.db().table("SAYACLAR", {Col("TABLENAME", TColumnDef::String, 50), Col("SIRANO", TColumnDef::Integer)},
                      {"TABLENAME"});
        fx.db().schemaTable("LOCATIONS");
        fx.db().exec("INSERT INTO SAYACLAR (TABLENAME, SIRANO) VALUES ('LOCATIONS', 100)");
    }
    // The new row is found by the highest ID, which works because the IDs go up. An empty ref is
    // stored as NULL: a location without a parent.
    QVariant add(const QString& name, int level, const QVariant& ref)
    {
        fx.db().exec("INSERT INTO LOCATIONS (NAME, REFTYPE, REFID) VALUES (?,?,?)", {name, level, ref});
        return fx.db().company().OpenQuery("SELECT MAX(ID) FROM LOCATIONS").value(0, 0);
    }
    // Only EAbort counts as a refusal. Any other exception passes through and fails the test.
    bool refused(int level, const QVariant& id)
    {
        try {
            LocationForeignCheck(fx.db().company(), level, id);
            return false;
        } catch (const EAbort&) {
            return true;
        }
    }
    TTestFSDM fx;
    TRecordingMessageSink sink;
};

TEST_F(LocationTest, ARowWithChildrenOneLevelDownIsKeptAndADistrictAlsoGuardsLevelFive)
{
    const QVariant country = add("Türkiye", 1, {});
    const QVariant city = add("İzmir", 2, country);
    const QVariant district = add("Konak", 3, city);
    const QVariant lonely = add("Boş İlçe", 3, city);
    const QVariant district5 = add("Bornova", 3, city);
    add("Alsancak", 4, district);
    // This child sits directly under a level 3 row and skips level 4. A check of the next level
    // alone would miss it and let Bornova be deleted.
    add("Kazımdirik", 5, district5);

    EXPECT_TRUE(refused(1, country));
    EXPECT_EQ(sink.lastText(), QString::fromUtf8("Tanımlı alt kayıtlar olduğundan bu kaydı silemezsiniz."));
    EXPECT_TRUE(refused(2, city));
    EXPECT_TRUE(refused(3, district));
    EXPECT_TRUE(refused(3, district5));
    EXPECT_FALSE(refused(3, lonely));
    EXPECT_FALSE(refused(1, add("Yunanistan", 1, {})));
}

TEST_F(LocationTest, ANewCityRefersToTheCurrentCountry)
{
    add("Almanya", 1, {});
    const QVariant country = add("Türkiye", 1, {});
    TDDSet countries, cities;
    countries.eTableName = cities.eTableName = "LOCATIONS";
    countries.eFilter = "REFTYPE = 1";
    countries.eOrder = "ID";
    cities.eFilter = "REFTYPE = 2";
    countries.Open();
    // Two countries exist and the cursor goes to the second. REFID would be wrong if the handler
    // took the first row instead of the current one.
    countries.Last();
    // Called for the new row during Append, so level and parent are filled in before the test sets
    // the name. It captures countries by reference, which therefore has to live as long as the
    // handler can run.
    cities.OnNewRecord = [&](TDDSet* ds) { LocationOnNewRecord(ds, 2, &countries); };
    cities.Open();
    cities.Append();
    cities.FieldByName("NAME")->SetValue("Ankara");
    cities.Post();
    const TQueryResult r = fx.db().company().OpenQuery("SELECT REFTYPE, REFID FROM LOCATIONS WHERE NAME = 'Ankara'");
    EXPECT_EQ(r.value(0, 0).toInt(), 2);
    EXPECT_EQ(r.value(0, 1), country);
}

} // namespace
