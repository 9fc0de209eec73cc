/*
 * Checks how a session gets its program date and its user folder, on tables that are set up anew
 * for each test. ProgramDate() reads PTARIH, seeds it with today when it is empty, and passes it
 * over when the module or the INI switch says so. PrepareUserFolder() turns the current user code
 * into a folder below "Users", which UserFolder() then returns, so it has to run again after the
 * user changes.
 */
#include "AppPaths.h"
#include "FSDM.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "Session.h"
#include "Settings.h"
#include "SqlHelpers.h"
#include "StatementRecorder.h"
#include "TestFSDM.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class SessionStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cache outlives a fixture: a setting read by an earlier test would otherwise be
        // answered from it and not from this test's CONFIG.
        ClearSettingCache();
        fx.db().schemaTable("CONFIG");
        // Seeding the program date also writes an audit row, so LOG has to exist before the first
        // ProgramDate().
        fx.db().table("LOG",
                      {Col("LOGID", TColumnDef::AutoInc), Col("TARIH", TColumnDef::DateTime),
                       Col("SAAT", TColumnDef::String, 11), Col("USER", TColumnDef::String, 50),
                       Col("ISLEM", TColumnDef::String, 50), Col("TABLE", TColumnDef::String, 50),
                       Col("KAYITNO", TColumnDef::String, 50), Col("DEGISIKLIK", TColumnDef::String, 100)},
                      {"LOGID"});
        fx.db().table("PTARIH", {Col("TARIH", TColumnDef::DateTime)});
    }
    void TearDown() override { ClearSettingCache(); }

    int Count(const QString& sql) { return fx.db().company().OpenQuery(sql).value(0, 0).toInt(); }

    TTestFSDM fx;
};

TEST_F(SessionStart, AnEmptyDateTableIsSeededOnceWithToday)
{
    TRecordingMessageSink sink;
    const QDate today = QDate::currentDate();
    EXPECT_EQ(ProgramDate(), today);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PTARIH"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM LOG WHERE [TABLE]='PTARIH' AND ISLEM='SETPROGDATE' AND KAYITNO='0'"), 1);

    // The stored date wins from then on, and nothing more is written.
    fx.db().exec("UPDATE PTARIH SET TARIH='2021-03-04 00:00:00'");
    // Recording starts after the seeding, so the count below covers just the later reads.
    TStatementRecorder rec(*fx.sdm().DB);
    EXPECT_EQ(ProgramDate(), QDate(2021, 3, 4));
    EXPECT_EQ(ProgramDateSql(), "'2021-03-04 00:00:00'");
    EXPECT_EQ(rec.countMatching("^\\s*(INSERT|UPDATE|DELETE)"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PTARIH"), 1);
    EXPECT_EQ(sink.count(), 0);
}

TEST_F(SessionStart, TheTimeOfTheStoredDateIsDropped)
{
    // One minute before midnight tells cutting from rounding: a rounded date would be 6 November.
    fx.db().exec("INSERT INTO PTARIH (TARIH) VALUES ('2022-11-05 23:59:00')");
    EXPECT_EQ(ProgramDate(), QDate(2022, 11, 5));
}

TEST_F(SessionStart, TodayWithoutTheDateTable)
{
    fx.db().exec("INSERT INTO PTARIH (TARIH) VALUES ('2021-03-04 00:00:00')");
    struct Case {
        const char* name;
        int module;
        bool fromTable;
        QDate expected;
    };
    // The table holds 2021-03-04 in all three cases, so a result of today proves that it was
    // passed over. Only module 8 with the switch on uses it here.
    const Case cases[] = {
        {"this program", 8, true, QDate(2021, 3, 4)},
        {"module above 8", 16, true, QDate::currentDate()},
        {"INI switch off", 8, false, QDate::currentDate()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program().ModuleCode = c.module;
        Program().ProgramDateFromTable = c.fromTable;
        EXPECT_EQ(ProgramDate(), c.expected);
    }
}

TEST_F(SessionStart, ADateTableThatCannotBeReadIsReported)
{
    fx.db().company().ExecSql("DROP TABLE PTARIH");
    TRecordingMessageSink sink;
    // A failed read is both shown and thrown, so the caller never goes on with today's date by
    // mistake.
    EXPECT_ANY_THROW(ProgramDate());
    EXPECT_EQ(sink.count(TMsgKind::Error), 1);
}

TEST_F(SessionStart, UserFolderUnderTheApplicationFolder)
{
    const QString root = fx.appDir();
    PrepareUserFolder();
    EXPECT_EQ(UserFolder(), root + "Users/");
    EXPECT_TRUE(QFileInfo(root + "Users").isDir());

    fx.sdm().User = "KASA1";
    PrepareUserFolder();
    EXPECT_EQ(UserFolder(), root + "Users/KASA1/");
    EXPECT_TRUE(QFileInfo(root + "Users/KASA1").isDir());

    // A user code is data: it never names a folder outside "Users".
    for (const char* code : {"../Kasa", "..", "a/b\\c"}) {
        fx.sdm().User = code;
        PrepareUserFolder();
        EXPECT_TRUE(UserFolder().startsWith(root + "Users/")) << code;
        // One step up must land on "Users" itself, which proves that the code became exactly one
        // folder name: "a/b\c" makes no nested folders and ".." does not climb to the application
        // folder.
        EXPECT_EQ(QDir::cleanPath(UserFolder() + ".."), QDir::cleanPath(root + "Users")) << code;
        EXPECT_TRUE(QFileInfo(UserFolder()).isDir()) << code;
    }
}

TEST_F(SessionStart, AnExistingUsersFolderIsUsedWhateverItsCase)
{
    ASSERT_TRUE(QDir(fx.appDir()).mkpath("users/kasa1"));
    fx.sdm().User = "KASA1";
    PrepareUserFolder();
    // The path comes back as spelled on disk, not as in the user code, so a case-sensitive file
    // system gets no second folder.
    EXPECT_EQ(UserFolder(), fx.appDir() + "users/kasa1/");
}

} // namespace
