/*
 * Checks the datasets behind SharedDatasets() on a test database: how a master's current record
 * limits its detail sets, which deletes are refused, what a new record is filled with, and in what
 * state or order a set opens. The location levels share the table LOCATIONS, where REFTYPE holds
 * the level and REFID the ID of the master row. Refused deletes raise EAbort and leave their text
 * in the sink.
 */
#include "Abort.h"
#include "DDField.h"
#include "DDSet.h"
#include "FSDM.h"
#include "RecordingMessageSink.h"
#include "SharedDatasets.h"
#include "TestFSDM.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

class SharedDatasetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* table : {"SAYACLAR", "LOCATIONS", "MESAJ"})
            fx.db().schemaTable(QString::fromLatin1(table));
        // The message test expects this name as the sender of a new record.
        FSDM->User = "ali";
    }
    QVariant add(const QString& name, int level, const QVariant& ref)
    {
        fx.sdm().DBSetup->ExecSql("INSERT INTO LOCATIONS (NAME, REFTYPE, REFID) VALUES (?,?,?)", {name, level, ref});
        // The highest ID belongs to the row just inserted as long as IDs rise and nothing else
        // inserts in between. Callers pass it as ref for the next level down.
        return fx.sdm().DBSetup->OpenQuery("SELECT MAX(ID) FROM LOCATIONS").value(0, 0);
    }
    TTestFSDM fx;
    TRecordingMessageSink sink;
};

TEST_F(SharedDatasetsTest, TheLocationLevelsFollowTheirMastersAndGuardTheirChildren)
{
    const QVariant tr = add("Türkiye", 1, {});
    // The countries have different roots, a NULL reference above and -1 here, and both must be
    // counted as top level.
    add("Almanya", 1, -1);
    const QVariant izmir = add("İzmir", 2, tr);
    const QVariant konak = add("Konak", 3, izmir);
    add("Alsancak", 4, konak);
    // Levels 4 and 5 both refer to the district, so only REFTYPE keeps Alsancak and Kültürpark in
    // separate sets.
    add("Kültürpark", 5, konak);
    TSharedDatasets& s = SharedDatasets();
    s.TULKE->Open();
    ASSERT_EQ(s.TULKE->RecordCount(), 2);
    // The levels below follow this position; on Almanya, which has no city, they would have
    // nothing to show.
    ASSERT_TRUE(s.TULKE->Locate("NAME", {QString::fromUtf8("Türkiye")}));
    for (TDDSet* level : {s.TSEHIRLER, s.TILCE, s.TMAHALLE, s.TSEMT})
        level->Open();
    EXPECT_EQ(s.TSEHIRLER->FieldByName("NAME")->AsString(), QString::fromUtf8("İzmir"));
    EXPECT_EQ(s.TMAHALLE->RecordCount(), 1);
    EXPECT_EQ(s.TSEMT->FieldByName("NAME")->AsString(), QString::fromUtf8("Kültürpark"));

    // A country with a city is kept.
    EXPECT_THROW(s.TULKE->Delete(), EAbort);
    EXPECT_EQ(sink.lastText(), QString::fromUtf8("Tanımlı alt kayıtlar olduğundan bu kaydı silemezsiniz."));
    // A district with only a quarter left below it is kept too.
    s.TMAHALLE->Delete();
    EXPECT_THROW(s.TILCE->Delete(), EAbort);
    s.TSEMT->Delete();
    s.TILCE->Delete();
    EXPECT_TRUE(fx.sdm().DBSetup->OpenQuery("SELECT ID FROM LOCATIONS WHERE ID = ?", {konak}).isEmpty());

    // A new city belongs to the current country.
    s.TSEHIRLER->Append();
    s.TSEHIRLER->FieldByName("NAME")->SetValue("Ankara");
    s.TSEHIRLER->Post();
    const TQueryResult r = fx.sdm().DBSetup->OpenQuery("SELECT REFTYPE, REFID FROM LOCATIONS WHERE NAME = 'Ankara'");
    // The test filled in only NAME, so the level and the country's ID must have come from the
    // dataset.
    EXPECT_EQ(r.value(0, 0).toInt(), 2);
    EXPECT_EQ(r.value(0, 1), tr);
}

TEST_F(SharedDatasetsTest, ANewMessageIsFromTheUserNowAndUnread)
{
    TDDSet* m = SharedDatasets().tMesaj;
    m->Open();
    // One second of slack allows for a time stored without milliseconds: 10:00:00 would otherwise
    // count as earlier than 10:00:00.700.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    m->Append();
    EXPECT_EQ(m->FieldByName("GONDEREN")->AsString(), "ali");
    EXPECT_FALSE(m->FieldByName("OKUNDU")->Value().toBool());
    EXPECT_GE(m->FieldByName("TARIH")->Value().toDateTime(), before);
    m->Cancel();
}

TEST_F(SharedDatasetsTest, BranchesOpenThroughTheirCommandNotesOpenEmptyAndTheLogNewestFirst)
{
    for (const char* table : {"SUBELER", "TBL_NOTLAR", "LOG"})
        fx.db().schemaTable(QString::fromLatin1(table));
    fx.db().exec("INSERT INTO SUBELER (SUBEID, SUBEKODU) VALUES (1, 'MERKEZ')");
    // With a row in the table, the empty set seen below comes from the way it opens and not from a
    // lack of data.
    fx.db().exec("INSERT INTO TBL_NOTLAR (BASLIK) VALUES ('not')");
    // Two rows share the later date, so the date alone does not decide; the time has to put 10:00
    // ahead of 08:00.
    fx.db().exec("INSERT INTO LOG (TARIH, SAAT) VALUES ('2026-01-01', '09:00'), ('2026-01-02', '08:00'), "
                 "('2026-01-02', '10:00')");
    TSharedDatasets& s = SharedDatasets();
    s.tSube->Open();
    EXPECT_EQ(s.tSube->FieldByName("SUBEKODU")->AsString(), "MERKEZ");
    s.TTBL_NOTLAR->Open();
    EXPECT_TRUE(s.TTBL_NOTLAR->IsEmpty());
    s.tLog->Open();
    ASSERT_EQ(s.tLog->RecordCount(), 3);
    EXPECT_EQ(s.tLog->FieldByName("SAAT")->AsString(), "10:00");
}

} // namespace
