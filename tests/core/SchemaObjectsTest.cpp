#include "SchemaObjects.h"

#include "ErrorRouter.h"
#include "FSDM.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "SchemaTables.h"
#include "Settings.h"
#include "TestFSDM.h"

#include <gtest/gtest.h>

namespace {

const char* const kLogListBody =
    " SELECT LOGID,TARIH,SAAT,[USER] AS KULLANICI,ISLEM,[TABLE] AS TABLOADI,ICERIK1,KAYITNO,DEGISIKLIK FROM [LOG] "
    "WITH(NOLOCK) ";

class SchemaObjectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearSettingCache();
        const TTableDef& config = *TFDMSTDTABLO().table("CONFIG");
        t.db().table("CONFIG", config.columns, {"CONFIGID"});
        const TTableDef& log = *TFDMSTDTABLO().table("LOG");
        t.db().table("LOG", log.columns, {"LOGID"});
        t.sdm().User = "ADMIN";
    }
    void TearDown() override { ClearSettingCache(); }

    QString flag(const QString& key)
    {
        ClearSettingCache();
        return ReadSetting("Guncelleme", key, "0");
    }
    QString viewSql(const QString& name)
    {
        return t.sdm().DB->OpenQuery("SELECT sql FROM sqlite_master WHERE type='view' AND name=?", {name})
            .value(0, 0)
            .toString();
    }

    TTestFSDM t;
    TRecordingMessageSink sink;
};

} // namespace

TEST(SchemaObjectSqlTest, ServerStatements)
{
    EXPECT_EQ(SchemaObjectSql::DropView("LOGLISTESI"),
              "IF  EXISTS (SELECT * FROM sys.views WHERE object_id = OBJECT_ID(N'LOGLISTESI')) \r DROP VIEW LOGLISTESI");
    EXPECT_EQ(SchemaObjectSql::CreateView("LOGLISTESI", "SELECT 1"), " CREATE VIEW LOGLISTESI AS \r\nSELECT 1");
    EXPECT_EQ(SchemaObjectSql::DropProcedure("SPREADID2"), " DROP PROCEDURE [dbo].[SPREADID2]");
    EXPECT_EQ(SchemaObjectSql::CreateProcedure("SPREADID2", "@A INT AS SELECT 1"),
              " CREATE  PROCEDURE [dbo].[SPREADID2]  \r\n@A INT AS SELECT 1");
    EXPECT_EQ(SchemaObjectFlagKey("LOGLISTESI", "3"), "LOGLISTESI 3 Olusturuldu");
}

TEST(SchemaObjectSqlTest, HeaderAndWarning)
{
    TFSDM sdm;
    sdm.User = "EVIL*/USER";
    const QString view = SchemaObjectHeader("3", false);
    EXPECT_TRUE(view.startsWith("\r\n\r\n/* Ver No:3  Created by EVILUSER at ")) << view.toStdString();
    EXPECT_TRUE(view.endsWith(" */"));
    EXPECT_EQ(view.count("*/"), 1);
    EXPECT_TRUE(SchemaObjectHeader("2 DB", true).startsWith("\r\n\r\n/* Ver No:2 DB Created by "));
    EXPECT_EQ(SchemaObjectSkippedWarning("LOGLISTESI 3 Olusturuldu"),
              "\r\n***********************          UYARI :\r\nGuncelleme -> \"LOGLISTESI 3 Olusturuldu\" Parametresi = "
              "\"1\" olduğu için işlem yapılmadı...\r\n\r\n");
}

TEST_F(SchemaObjectsTest, ViewIsCreatedOncePerVersion)
{
    EXPECT_TRUE(CreateSqlView("LOGLISTESI", "3", kLogListBody));
    EXPECT_TRUE(t.sdm().DB->Ops().IsView("LOGLISTESI"));
    EXPECT_EQ(flag("LOGLISTESI 3 Olusturuldu"), "1");
    t.sdm().DB->ExecSql("INSERT INTO LOG (TARIH, SAAT, [USER], ISLEM) VALUES ('2024-02-01 00:00:00', '10:00:00', 'U', 'SIL')");
    EXPECT_EQ(t.sdm().DB->OpenQuery("SELECT KULLANICI, ISLEM FROM LOGLISTESI").value(0, 0).toString(), "U");
    const QString first = viewSql("LOGLISTESI");
    EXPECT_TRUE(first.contains("Ver No:3"));

    // The flag says the view of this version is there: nothing is touched.
    CreateSqlView("LOGLISTESI", "3", " SELECT LOGID FROM [LOG] ");
    EXPECT_EQ(viewSql("LOGLISTESI"), first);

    // A new version replaces it.
    EXPECT_TRUE(CreateSqlView("LOGLISTESI", "4", " SELECT LOGID FROM [LOG] "));
    EXPECT_TRUE(viewSql("LOGLISTESI").contains("Ver No:4"));
    EXPECT_EQ(sink.count(), 0);
}

TEST_F(SchemaObjectsTest, AFailingViewLeavesItsFlagForTheNextStart)
{
    EXPECT_FALSE(CreateSqlView("V_BROKEN", "1", " SELECT NOPE FROM NO_SUCH_TABLE "));
    EXPECT_FALSE(t.sdm().DB->Ops().TableExists("V_BROKEN"));
    EXPECT_EQ(flag("V_BROKEN 1 Olusturuldu"), "0");
    EXPECT_EQ(sink.count(), 0);   // quiet by default

    // Once the body works the next call creates it.
    EXPECT_TRUE(CreateSqlView("V_BROKEN", "1", " SELECT LOGID FROM [LOG] "));
    EXPECT_EQ(flag("V_BROKEN 1 Olusturuldu"), "1");
}

TEST_F(SchemaObjectsTest, AFailingReplacementKeepsTheOldView)
{
    ASSERT_TRUE(CreateSqlView("V_KEEP", "1", " SELECT LOGID FROM [LOG] "));
    EXPECT_FALSE(CreateSqlView("V_KEEP", "2", " SELECT NOPE FROM NO_SUCH_TABLE "));
    EXPECT_TRUE(viewSql("V_KEEP").contains("Ver No:1"));
    EXPECT_EQ(flag("V_KEEP 2 Olusturuldu"), "0");
}

TEST_F(SchemaObjectsTest, ShownErrorsGoToTheErrorRouter)
{
    WriteSetting("Error Handling", "Error Mesajlarini Goster", "1");
    ClearSettingCache();
    EXPECT_ANY_THROW(CreateSqlView("V_LOUD", "1", " SELECT NOPE FROM NO_SUCH_TABLE ", nullptr, true));
    ASSERT_EQ(sink.count(), 1);
    EXPECT_TRUE(sink.lastText().contains("V_LOUD"));
}

TEST_F(SchemaObjectsTest, FunctionsAndProceduresAreServerOnly)
{
    EXPECT_FALSE(CreateSqlProcedure("SPREADID2", "2 DB", "@A INT AS SELECT 1"));
    EXPECT_FALSE(CreateSqlFunction("F1", "1", "() RETURNS INT AS BEGIN RETURN 1 END"));
    EXPECT_EQ(flag("SPREADID2 2 DB Olusturuldu"), "0");
}
