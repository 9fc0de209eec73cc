#include "SchemaUpkeep.h"

#include "Abort.h"
#include "AppPaths.h"
#include "FSDM.h"
#include "IniFile.h"
#include "MessageWindows.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "Settings.h"
#include "StatementRecorder.h"
#include "TestFSDM.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace {

TTableDef def(const QString& name, const QList<TColumnDef>& columns)
{
    return TTableDef{name, columns};
}

// The declared column list of a table as SQLite keeps it: name -> (type, pk).
QMap<QString, QPair<QString, int>> columnsOf(TZenkoraDB& db, const QString& table)
{
    QMap<QString, QPair<QString, int>> out;
    const TQueryResult r = db.OpenQuery("SELECT name, type, pk FROM pragma_table_info(?)", {table});
    for (int i = 0; i < r.rowCount(); ++i)
        out.insert(r.value(i, 0).toString().toUpper(), {r.value(i, 1).toString().toUpper(), r.value(i, 2).toInt()});
    return out;
}

int storedCounter(TZenkoraDB& db, const QString& table)
{
    const TQueryResult r = db.OpenQuery("SELECT SIRANO FROM SAYACLAR WHERE TABLENAME = ?", {table});
    return r.isEmpty() ? -1 : r.value(0, 0).toInt();
}

int countSchemaStatements(const TStatementRecorder& rec)
{
    return rec.countMatching(R"(^\s*(CREATE|ALTER|DROP)\b)");
}

class SchemaUpkeepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearSettingCache();
        const TTableDef& config = *TFDMSTDTABLO().table("CONFIG");
        t.db().table("CONFIG", config.columns, {"CONFIGID"});
        t.db().table("SAYACLAR", SayaclarTableDef().columns, {"TABLENAME"});
    }
    void TearDown() override { ClearSettingCache(); }

    TZenkoraDB& db() { return *t.sdm().DB; }

    TTestFSDM t;
    TRecordingMessageSink sink;
};

} // namespace

// --- The server's statements, as composed -----------------------------------------------------

TEST(SchemaSqlTest, KeyColumnTextFollowsTheKeyType)
{
    struct Case {
        TColumnDef::Kind kind;
        int size;
        const char* text;
    };
    const Case cases[] = {
        {TColumnDef::Guid, 0, " [uniqueidentifier] NOT NULL DEFAULT (newid())) ON [PRIMARY] "},
        {TColumnDef::Integer, 0, " INT NOT NULL ) ON [PRIMARY] "},
        {TColumnDef::BigInt, 0, " BIGINT NOT NULL ) ON [PRIMARY] "},
        {TColumnDef::SmallInt, 0, " SMALLINT NOT NULL ) ON [PRIMARY] "},
        {TColumnDef::AutoInc, 0, " INT IDENTITY(1,1) NOT NULL ) ON [PRIMARY] "},
        {TColumnDef::DateTime, 0, " DATETIME NOT NULL ) ON [PRIMARY] "},
        {TColumnDef::String, 50, " NVARCHAR(50) NOT NULL ) ON [PRIMARY] "},
        {TColumnDef::Bit, 0, ""},
        {TColumnDef::Float, 0, ""},
        {TColumnDef::WideMemo, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(SchemaSql::KeyColumnText(Col("K", c.kind, c.size)), QString::fromUtf8(c.text));
    }
}

TEST(SchemaSqlTest, CreateTableIfMissingStatements)
{
    const QStringList sql = SchemaSql::CreateTableIfMissing("STOK", "STOKID", "STOKID INT NOT NULL ) ON [PRIMARY] ");
    ASSERT_EQ(sql.size(), 2);
    EXPECT_EQ(sql[0], "if not exists (select * from sysobjects where id = object_id(N'[dbo].[STOK]') and "
                      "OBJECTPROPERTY(id, N'IsUserTable') = 1) CREATE TABLE [dbo].[STOK] ( STOKID INT NOT NULL ) ON "
                      "[PRIMARY] ");
    EXPECT_EQ(sql[1], "IF  NOT EXISTS (SELECT * FROM sys.indexes WHERE object_id = OBJECT_ID(N'STOK') AND name = "
                      "N'PK_STOK')   ALTER TABLE [dbo].[STOK] WITH NOCHECK ADD CONSTRAINT [PK_STOK] PRIMARY KEY  "
                      "CLUSTERED \t( [STOKID] )  ON [PRIMARY] ,\tCONSTRAINT [IX_STOK] UNIQUE  NONCLUSTERED \t(\t\t"
                      "[STOKID] \t)  ON [PRIMARY] ");
}

TEST(SchemaSqlTest, CatalogueAndColumnStatements)
{
    EXPECT_EQ(SchemaSql::TableExists("LOG"), "select * from sysobjects where id = object_id(N'[dbo].[LOG]') and "
                                             "OBJECTPROPERTY(id, N'IsUserTable') = 1");
    EXPECT_EQ(SchemaSql::HasObjectProperty("ADSSATIR", "IsView"),
              "select OBJECTPROPERTY(id, N'IsView') SONUC  from dbo.sysobjects where id = object_id(N'[ADSSATIR]')");
    EXPECT_EQ(SchemaSql::AddColumnIfMissing("FSSTRARV", "SIPSAAT", "DATETIME"),
              "IF NOT EXISTS (SELECT * FROM syscolumns INNER JOIN sysobjects ON sysobjects.id = SYSCOLUMNS.id  WHERE "
              "SYSCOLUMNS.NAME = 'SIPSAAT' AND sysobjects.name = 'FSSTRARV')  ALTER TABLE [FSSTRARV] ADD [SIPSAAT] "
              "DATETIME");
    EXPECT_EQ(SchemaSql::DeleteCounterRow("STOK"), "DELETE FROM SAYACLAR WHERE [TABLENAME]='STOK'");
    EXPECT_EQ(SchemaSql::SayacBul("STOK", "STOKID"), "DECLARE @ID INT\rEXEC SPREADID2 'STOK','STOKID', @ID OUTPUT\r"
                                                     "SELECT @ID");
    // A name with an apostrophe stays one literal.
    EXPECT_TRUE(SchemaSql::TableExists("A'B").contains("N'[dbo].[A''B]'"));
}

TEST(SchemaSqlTest, AddMissingColumnTypes)
{
    struct Case {
        TColumnDef::Kind kind;
        int size;
        const char* type;
    };
    const Case cases[] = {
        {TColumnDef::Guid, 0, "uniqueidentifier"},  {TColumnDef::String, 40, "NVarChar (40)"},
        {TColumnDef::WideMemo, 0, "NText"},         {TColumnDef::Memo, 0, "NText"},
        {TColumnDef::Blob, 0, "IMAGE"},             {TColumnDef::AutoInc, 0, " INT IDENTITY(1,1) NOT NULL "},
        {TColumnDef::Integer, 0, "INTEGER"},        {TColumnDef::SmallInt, 0, "INTEGER"},
        {TColumnDef::BigInt, 0, "BIGINT"},          {TColumnDef::Float, 0, "FLOAT"},
        {TColumnDef::DateTime, 0, "DATETIME"},      {TColumnDef::Bit, 0, "BIT"},
        {TColumnDef::Decimal, 0, "DECIMAL(18,2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(SchemaSql::AddMissingColumnType(Col("X", c.kind, c.size)), QString::fromUtf8(c.type));
    }
    EXPECT_EQ(SchemaSql::AddMissingColumn("T", Col("C", TColumnDef::AutoInc)),
              "ALTER TABLE [T] ADD C  INT IDENTITY(1,1) NOT NULL ");
}

TEST(SchemaSqlTest, NextCounterValueIsOneAtomicBatch)
{
    EXPECT_EQ(SchemaSql::NextCounterValue("FIS'NO"),
              "SET NOCOUNT ON\r\nDECLARE @N INT\r\nBEGIN TRAN\r\n"
              "UPDATE SAYACLAR WITH (UPDLOCK, HOLDLOCK) SET @N = ISNULL(SIRANO,1), SIRANO = ISNULL(SIRANO,1) + 1 "
              "WHERE [TABLENAME] = 'FIS''NO'\r\nIF @N IS NULL\r\nBEGIN\r\n  SET @N = 1\r\n"
              "  INSERT INTO SAYACLAR ([TABLENAME],SIRANO) VALUES('FIS''NO',2)\r\nEND\r\nCOMMIT TRAN\r\n"
              "SELECT @N AS SIRANO");
    const QString body = SchemaSql::SpreadId2Body();
    EXPECT_TRUE(body.startsWith("@TNAME nvarchar(255),@FIELDNAME NVARCHAR(50) = '' , @NEWID int OUTPUT"));
    EXPECT_TRUE(body.contains("set @NEWID = SIRANO, SIRANO =SIRANO+1 where TABLENAME=@TNAME"));
    // Names reach the dynamic statement only quoted.
    EXPECT_TRUE(body.contains("QUOTENAME(@FIELDNAME)"));
    EXPECT_TRUE(body.contains("QUOTENAME(@TNAME)"));
    EXPECT_FALSE(body.contains("+ @TNAME"));
}

TEST(SchemaSqlTest, SetupAndCompanyDatabaseStatements)
{
    EXPECT_EQ(SchemaSql::LangDictIndex(),
              "CREATE UNIQUE INDEX LANGDICT_IDX ON [LANGDICT] ([APPNAME],[TYPE],[TR])\r    WITH (IGNORE_DUP_KEY = ON);");
    const QString rows = SchemaSql::LangCodeRows();
    EXPECT_TRUE(rows.startsWith("IF NOT EXISTS(SELECT TOP 1 * FROM LANGCODE) BEGIN \rINSERT INTO LANGCODE "
                                "(LANGCODE,LANGNAME) VALUES ('TR','TURKCE')\r"));
    EXPECT_TRUE(rows.endsWith("VALUES ('FA','PERSIAN')\rEND"));
    EXPECT_EQ(rows.count("INSERT INTO LANGCODE"), 10);
    EXPECT_EQ(SchemaSql::LangCodeObjectId(), "SELECT ISNULL(object_id(N'ZOZIDEDORE.DBO.LANGCODE'),0) ");
    EXPECT_EQ(SchemaSql::DatabaseExists("ZOZIDEDORE"), "SELECT * FROM master.dbo.sysdatabases WHERE name='ZOZIDEDORE'");
    EXPECT_EQ(SchemaSql::CreateSetupDatabase().first(), "CREATE DATABASE [ZOZIDEDORE] COLLATE Turkish_CI_AS");
    EXPECT_EQ(SchemaSql::CreateCompanyDatabase("ACME"),
              QStringList({"CREATE DATABASE [ACME] COLLATE Turkish_CI_AS ",
                           "ALTER  DATABASE [ACME]  SET RECOVERY SIMPLE   "}));
    EXPECT_EQ(SchemaSql::InsertCompanyRow("O'TEL", "Provider=SQLOLEDB;User ID=SA", 1, 8),
              "IF (SELECT COUNT(*) FROM master.dbo.SYSDATABASES WHERE name='ZOZIDEDORE')=1 \r INSERT INTO "
              "ZOZIDEDORE.DBO.SIRKETLER (SIRKETADI,SIRKETCS,VORELVERSION,MODUL) VALUES ('O''TEL','Provider=SQLOLEDB;"
              "User ID=SA',1,8)");
}

TEST(SchemaSqlTest, FixedTableColumnText)
{
    EXPECT_EQ(SchemaSql::FixedColumnText(ErisimTableDef()),
              "[ERISIMID] INT IDENTITY (1, 1) NOT NULL ,\r\n\t[USERID] int NULL ,\r\n\t[SUBEID] int NULL ,\r\n\t"
              "[TARIH] datetime NULL ,\r\n\t[SAAT] datetime NULL ,\r\n\t[STATU] nvarchar (1) NULL ) ON [PRIMARY]");
    EXPECT_TRUE(SchemaSql::FixedColumnText(OtelTableDef()).startsWith("[OTEL] nvarchar (50) NOT NULL ,"));
}

TEST(SchemaSqlTest, DatabaseNames)
{
    for (const char* good : {"ACME", "Sirket_2024", "_X"})
        EXPECT_TRUE(IsValidDatabaseName(good)) << good;
    for (const char* bad : {"", "A]B", "A B", "1ACME", "X;DROP", "A'B", "ÇAY"})
        EXPECT_FALSE(IsValidDatabaseName(QString::fromUtf8(bad))) << bad;
}

// --- Table maintenance on the embedded engine ------------------------------------------------

TEST_F(SchemaUpkeepTest, MaintainTableCreatesTheTableWithKeyAndAllColumns)
{
    const TTableDef stok = *TFDMPOSTABLO().table("STOK");
    MaintainTable(stok, &db());
    const auto cols = columnsOf(db(), "STOK");
    EXPECT_EQ(cols.size(), stok.columns.size());
    EXPECT_EQ(cols.value("STOKID").second, 1);
    EXPECT_TRUE(cols.contains("SFIYAT5"));
    EXPECT_TRUE(db().Ops().IndexExists("STOK", "IX_STOK"));
    EXPECT_EQ(sink.count(), 0) << sink.lastText().toStdString();

    // A second run finds nothing to change in the schema.
    TStatementRecorder rec(db());
    MaintainTable(stok, &db());
    EXPECT_EQ(countSchemaStatements(rec), 0) << rec.statements().join("\n").toStdString();
}

TEST_F(SchemaUpkeepTest, TheWaitWindowNamesEachTableInTurkish)
{
    // While a database's tables are made the program answers nothing else: the wait
    // window is the one thing a person reads then.
    QStringList shown;
    TMessageWindows& windows = MessageWindows();
    const auto before = windows.ShowWaitForm;
    windows.ShowWaitForm = [&shown](const QString& text) { shown << text; };
    MaintainTable(*TFDMPOSTABLO().table("GARSON"), &db());
    MaintainTable(*TFDMPOSTABLO().table("STOK"), &db());
    windows.ShowWaitForm = before;
    EXPECT_EQ(shown, (QStringList{"GARSON tablosu kontrol ediliyor...", "STOK tablosu kontrol ediliyor..."}));
}

TEST_F(SchemaUpkeepTest, MaintainTableAddsMissingColumnsToAnExistingTable)
{
    t.db().table("GARSON", {Col("GARSONID", TColumnDef::AutoInc), Col("GKODU", TColumnDef::String, 15)});
    t.db().exec("INSERT INTO GARSON (GKODU) VALUES ('G1')");
    MaintainTable(*TFDMPOSTABLO().table("GARSON"), &db());
    const auto cols = columnsOf(db(), "GARSON");
    EXPECT_TRUE(cols.contains("GADI"));
    EXPECT_TRUE(cols.contains("DEPKODU"));
    EXPECT_TRUE(cols.contains("POS"));
    // The rows stay.
    EXPECT_EQ(db().OpenQuery("SELECT GKODU FROM GARSON").value(0, 0).toString(), "G1");
}

// The scanner reads a bill's lines by FISCOUNTER: without an index each bill would read
// the whole lines table. A table of an older version gets the index on maintenance.
TEST_F(SchemaUpkeepTest, BillLinesGetTheirLookupIndexOnce)
{
    t.db().table("FSSTRARV", {Col("COUNTER", TColumnDef::AutoInc), Col("FISCOUNTER", TColumnDef::Integer)});
    t.db().exec("INSERT INTO FSSTRARV (FISCOUNTER) VALUES (7)");
    const TTableDef lines = *TFDMPOSTABLO().table("FSSTRARV");
    MaintainTable(lines, &db());
    EXPECT_TRUE(db().Ops().IndexExists("FSSTRARV", "IX_FSSTRARV_FISCOUNTER"));
    const TQueryResult plan = db().OpenQuery("EXPLAIN QUERY PLAN SELECT * FROM FSSTRARV WHERE FISCOUNTER = 7");
    QStringList steps;
    for (int i = 0; i < plan.rowCount(); ++i)
        steps << plan.value(i, plan.columnCount() - 1).toString();
    EXPECT_TRUE(steps.join(' ').contains("IX_FSSTRARV_FISCOUNTER")) << steps.join('\n').toStdString();
    EXPECT_EQ(db().OpenQuery("SELECT COUNT(*) FROM FSSTRARV WHERE FISCOUNTER = 7").value(0, 0).toInt(), 1);
    EXPECT_EQ(sink.count(), 0) << sink.lastText().toStdString();

    TStatementRecorder rec(db());
    MaintainTable(lines, &db());
    EXPECT_EQ(countSchemaStatements(rec), 0) << rec.statements().join("\n").toStdString();
}

TEST_F(SchemaUpkeepTest, KeyKindsOfMaintainedTables)
{
    // An auto-increment key numbers its rows itself.
    MaintainTable(def("T_AUTO", {Col("ID", TColumnDef::AutoInc), Col("AD", TColumnDef::String, 10)}), &db());
    EXPECT_EQ(columnsOf(db(), "T_AUTO").value("ID"), qMakePair(QString("INTEGER"), 1));
    db().ExecSql("INSERT INTO T_AUTO (AD) VALUES ('a')");
    db().ExecSql("INSERT INTO T_AUTO (AD) VALUES ('b')");
    EXPECT_EQ(db().OpenQuery("SELECT MAX(ID) FROM T_AUTO").value(0, 0).toInt(), 2);

    // A Boolean key makes no table, and that is no failure.
    MaintainTable(def("T_BOOL", {Col("B", TColumnDef::Bit), Col("AD", TColumnDef::String, 10)}), &db());
    EXPECT_FALSE(db().Ops().TableExists("T_BOOL"));
    EXPECT_EQ(sink.count(), 0);

    // A GUID key gets its braced text from the table's default.
    MaintainTable(*TFDMSETUPTABLO().table("REPORTS"), &db());
    db().ExecSql("INSERT INTO REPORTS (MODULID, REPORTNAME) VALUES (8, 'x')");
    const TQueryResult r = db().OpenQuery("SELECT UUID, DELETED FROM REPORTS");
    const QString uuid = r.value(0, 0).toString();
    EXPECT_EQ(uuid.size(), 38);
    EXPECT_TRUE(uuid.startsWith('{') && uuid.endsWith('}'));
    EXPECT_EQ(uuid, uuid.toUpper());
}

TEST_F(SchemaUpkeepTest, AViewIsNotMaintained)
{
    t.db().exec("CREATE VIEW V_STOK AS SELECT 1 AS STOKID");
    TSchemaModuleDef module;
    module.name = "TEST";
    module.tables = {def("V_STOK", {Col("STOKID", TColumnDef::Integer), Col("ADI", TColumnDef::String, 10)})};
    EXPECT_TRUE(IsView("V_STOK"));
    MaintainModuleTables(module, &db());
    EXPECT_TRUE(db().Ops().IsView("V_STOK"));
    EXPECT_EQ(sink.count(), 0) << sink.lastText().toStdString();
}

TEST_F(SchemaUpkeepTest, AFailingTableIsReportedAndTheNextOneFollows)
{
    // SAYACLAR is missing in this module's database, so the key re-seed fails.
    TZenkoraDB& setup = *t.sdm().DBSetup;
    TSchemaModuleDef module;
    module.name = "TEST";
    module.onSetup = true;
    module.tables = {def("T_INT", {Col("ID", TColumnDef::Integer)}),
                     def("T_TEXT", {Col("KODU", TColumnDef::String, 10), Col("AD", TColumnDef::String, 20)})};
    MaintainModuleTables(module, &setup);
    EXPECT_EQ(sink.count(TMsgKind::Information), 1);
    EXPECT_TRUE(setup.Ops().TableExists("T_TEXT"));
    EXPECT_TRUE(setup.Ops().ColumnExists("T_TEXT", "AD"));
}

TEST_F(SchemaUpkeepTest, TableExistsSeesTablesButNotViews)
{
    t.db().table("T1", {Col("ID", TColumnDef::Integer)});
    t.db().exec("CREATE VIEW V1 AS SELECT * FROM T1");
    EXPECT_TRUE(TableExists("T1"));
    EXPECT_FALSE(TableExists("V1"));
    EXPECT_FALSE(TableExists("NOPE"));
    EXPECT_TRUE(HasObjectProperty("T1", "IsUserTable"));
    EXPECT_FALSE(HasObjectProperty("T1", "IsView"));
}

// --- Counters -----------------------------------------------------------------------------

TEST_F(SchemaUpkeepTest, MaintenanceReseedsTheCounterAfterTheHighestKey)
{
    t.db().table("STOK", {Col("STOKID", TColumnDef::Integer), Col("ADI", TColumnDef::String, 10)}, {"STOKID"});
    for (int id : {3, 17, 41})
        t.db().exec("INSERT INTO STOK (STOKID, ADI) VALUES (?, 'x')", {id});
    t.db().exec("INSERT INTO SAYACLAR (TABLENAME, SIRANO) VALUES ('STOK', 5)");
    MaintainTable(*TFDMPOSTABLO().table("STOK"), &db());
    // The maintenance call itself took 42.
    EXPECT_EQ(storedCounter(db(), "STOK"), 43);
    EXPECT_EQ(NextCounterForKey(db(), "STOK", "STOKID"), 43);
    EXPECT_EQ(storedCounter(db(), "STOK"), 44);
    // A counter row whose number was emptied starts again after the highest key.
    db().ExecSql("UPDATE SAYACLAR SET SIRANO = NULL WHERE TABLENAME = 'STOK'");
    EXPECT_EQ(NextCounterForKey(db(), "STOK", "STOKID"), 42);
    EXPECT_EQ(storedCounter(db(), "STOK"), 43);
}

TEST_F(SchemaUpkeepTest, CounterStartsAtOneWithoutFieldOrTable)
{
    EXPECT_EQ(NextCounterForKey(db(), "TarananForm", ""), 1);
    EXPECT_EQ(storedCounter(db(), "TarananForm"), 2);
    EXPECT_EQ(NextCounterForKey(db(), "NO_SUCH_TABLE", "ID"), 1);
    EXPECT_EQ(storedCounter(db(), "NO_SUCH_TABLE"), 2);
}

TEST_F(SchemaUpkeepTest, NextCounterValueHandsOutOneThenTwo)
{
    EXPECT_EQ(NextCounterValue("FISNO"), 1);
    EXPECT_EQ(storedCounter(db(), "FISNO"), 2);
    EXPECT_EQ(NextCounterValue("FISNO"), 2);
    EXPECT_EQ(storedCounter(db(), "FISNO"), 3);
    // A name with an apostrophe is one counter like any other.
    EXPECT_EQ(NextCounterValue("O'NO"), 1);
    EXPECT_EQ(NextCounterValue("O'NO"), 2);
    // A row whose number was emptied starts again at 1.
    db().ExecSql("UPDATE SAYACLAR SET SIRANO = NULL WHERE TABLENAME = 'FISNO'");
    EXPECT_EQ(NextCounterValue("FISNO"), 1);
    EXPECT_EQ(storedCounter(db(), "FISNO"), 2);
}

TEST_F(SchemaUpkeepTest, CounterInsideACallersTransactionFollowsItsRollback)
{
    db().BeginTrans();
    EXPECT_EQ(NextCounterValue("FISNO"), 1);
    db().RollbackTrans();
    EXPECT_EQ(NextCounterValue("FISNO"), 1);
}

TEST_F(SchemaUpkeepTest, TwoConnectionsNeverGetTheSameNumber)
{
    TZenkoraDB& other = t.db().company();
    QSet<int> seen;
    for (int i = 0; i < 100; ++i) {
        seen.insert(NextCounterValue("FISNO", &db()));
        seen.insert(NextCounterValue("FISNO", &other));
    }
    EXPECT_EQ(seen.size(), 200);
    EXPECT_EQ(*std::max_element(seen.begin(), seen.end()), 200);
}

TEST_F(SchemaUpkeepTest, ConcurrentConnectionsNeverGetTheSameNumber)
{
    const QString cs = t.db().companyConnectionString();
    std::vector<int> numbers[2];
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int k = 0; k < 2; ++k)
        threads.emplace_back([&, k] {
            TZenkoraDB conn(nullptr, "worker");
            conn.CommandTimeout = 30;
            conn.SetConnectionString(cs);
            for (int i = 0; i < 100; ++i) {
                try {
                    numbers[k].push_back(NextCounterForKey(conn, "PARALEL", ""));
                } catch (...) {
                    ++failures;
                }
            }
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    QSet<int> seen;
    for (const auto& list : numbers)
        for (int n : list)
            seen.insert(n);
    EXPECT_EQ(seen.size(), 200);
    EXPECT_EQ(storedCounter(db(), "PARALEL"), 201);
}

TEST_F(SchemaUpkeepTest, AFailingCounterIsReportedAndNeverMadeUp)
{
    db().ExecSql("DROP TABLE SAYACLAR");
    // With the error box on, the router shows the text and ends the operation.
    EXPECT_THROW(NextCounterValue("FISNO"), EAbort);
    ASSERT_GE(sink.count(), 1);
    EXPECT_TRUE(sink.lastText().startsWith("Sıradaki Fis No Okunamıyor; Sayaclar Dosyasına Bakım Yaptırınız.("));

    // With the box off the caller gets an error instead of a number.
    WriteSetting("Error Handling", "Error Mesajlarini Goster", "0");
    ClearSettingCache();
    EXPECT_THROW(NextCounterValue("FISNO"), ECounterError);
}

// --- Columns added once --------------------------------------------------------------------

TEST_F(SchemaUpkeepTest, AddColumnIfMissingAddsOnceAndSetsItsFlag)
{
    MaintainTable(*TFDMPOSTABLO().table("FSSTRARV"), &db());
    db().ExecSql("CREATE TABLE OLDLINES (COUNTER INTEGER PRIMARY KEY, FISCOUNTER INT)");
    AddColumnIfMissing("OLDLINES", "SIPSAAT", "DATETIME");
    AddColumnIfMissing("OLDLINES", "SIPPRINT", "NVARCHAR(50)");
    EXPECT_TRUE(db().Ops().ColumnExists("OLDLINES", "SIPSAAT"));
    EXPECT_EQ(columnsOf(db(), "OLDLINES").value("SIPSAAT").first, "DATETIME");
    EXPECT_TRUE(columnsOf(db(), "OLDLINES").value("SIPPRINT").first.startsWith("NVARCHAR(50)"));
    ClearSettingCache();
    EXPECT_EQ(ReadSetting("Guncelleme YeniAlanlar", "OLDLINES SIPSAAT Eklendi", "0"), "1");

    // Once flagged, the column is not looked after again, even when it went missing.
    db().ExecSql("ALTER TABLE OLDLINES DROP COLUMN SIPSAAT");
    TStatementRecorder rec(db());
    AddColumnIfMissing("OLDLINES", "SIPSAAT", "DATETIME");
    EXPECT_EQ(countSchemaStatements(rec), 0);
    EXPECT_FALSE(db().Ops().ColumnExists("OLDLINES", "SIPSAAT"));
}

TEST_F(SchemaUpkeepTest, AFailedColumnAdditionIsTriedAgain)
{
    AddColumnIfMissing("LATER", "SIPSAAT", "DATETIME");
    ClearSettingCache();
    EXPECT_EQ(ReadSetting("Guncelleme YeniAlanlar", "LATER SIPSAAT Eklendi", "0"), "0");
    EXPECT_EQ(sink.count(), 0);   // quiet unless the computer asks for technical errors

    db().ExecSql("CREATE TABLE LATER (ID INT)");
    AddColumnIfMissing("LATER", "SIPSAAT", "DATETIME");
    EXPECT_TRUE(db().Ops().ColumnExists("LATER", "SIPSAAT"));
    ClearSettingCache();
    EXPECT_EQ(ReadSetting("Guncelleme YeniAlanlar", "LATER SIPSAAT Eklendi", "0"), "1");
}

TEST_F(SchemaUpkeepTest, TechnicalErrorsSettingReportsAFailedAddition)
{
    WritePcSetting("Database Islemleri", "Teknik Hata Mesajlarini Uyar", "1");
    WriteSetting("Error Handling", "Error Mesajlarini Goster", "0");
    WriteSetting("Error Handling", "Error Mesajlarini Kaydet", "1");
    ClearSettingCache();
    AddColumnIfMissing("MISSING_T", "C", "INT");
    QFile log(AppPaths::AppDir() + "Errors/ErrorLog.Txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains("MISSING_T"));
}

// --- Start-up tables -------------------------------------------------------------------------

TEST_F(SchemaUpkeepTest, StartUpTablesAreCreatedOnce)
{
    CreateErisimAndOtelTables();
    CreateMenuTables();
    for (const char* table : {"ERISIM", "OTEL", "TDMENU", "TDCONNSTR"})
        EXPECT_TRUE(db().Ops().TableExists(table)) << table;
    EXPECT_EQ(columnsOf(db(), "ERISIM").value("ERISIMID"), qMakePair(QString("INTEGER"), 1));
    EXPECT_TRUE(columnsOf(db(), "OTEL").contains("OTELADI"));
    db().ExecSql("INSERT INTO TDMENU (FORMADI) VALUES ('FStok')");
    TStatementRecorder rec(db());
    CreateErisimAndOtelTables();
    CreateMenuTables();
    EXPECT_EQ(countSchemaStatements(rec), 0);
    EXPECT_EQ(db().OpenQuery("SELECT COUNT(*) FROM TDMENU").value(0, 0).toInt(), 1);
}

// --- Setup database -----------------------------------------------------------------------------

namespace {

// A company database in an empty folder, with no setup database beside it.
class EmptyFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(dir.path() + "/DB");
        AppPaths::SetAppDirForTests(dir.path());
        Program() = TProgramValues();
        ClearSettingCache();
        sdm = std::make_unique<TFSDM>();
        sdm->DB->CreateIfMissing = true;
        sdm->DB->SetConnectionString(SqliteConnectionString(dir.path() + "/DB/ZENKORA.db"));
        sdm->DBSetup->SetConnectionString(SqliteConnectionString(dir.path() + "/DB/ZOZIDEDORE.db"));
        MaintainTable(*TFDMSTDTABLO().table("CONFIG"), sdm->DB);
    }
    void TearDown() override
    {
        sdm.reset();
        Program() = TProgramValues();
        ClearSettingCache();
        AppPaths::ResetAppDir();
    }

    QTemporaryDir dir;
    TRecordingMessageSink sink;
    std::unique_ptr<TFSDM> sdm;
};

} // namespace

TEST_F(EmptyFolderTest, TheSetupDatabaseIsCreatedWithItsLanguages)
{
    EXPECT_FALSE(DatabaseExists("ZOZIDEDORE"));
    EnsureSetupDatabase();
    EXPECT_TRUE(DatabaseExists("ZOZIDEDORE"));
    TZenkoraDB& setup = *sdm->DBSetup;
    for (const TTableDef& t : TFDMSETUPTABLO().tables)
        EXPECT_TRUE(setup.Ops().TableExists(t.name)) << t.name.toStdString();

    const TQueryResult langs = setup.OpenQuery("SELECT LANGCODE, LANGNAME FROM LANGCODE ORDER BY ROWID");
    ASSERT_EQ(langs.rowCount(), 10);
    EXPECT_EQ(langs.value(0, 0).toString(), "TR");
    EXPECT_EQ(langs.value(0, 1).toString(), "TURKCE");
    EXPECT_EQ(langs.value(9, 0).toString(), "FA");
    EXPECT_EQ(langs.value(9, 1).toString(), "PERSIAN");
    EXPECT_TRUE(setup.Ops().IndexExists("LANGDICT", "LANGDICT_IDX"));

    // The dictionary drops a duplicate entry silently.
    setup.ExecSql("INSERT INTO LANGDICT (APPNAME, TYPE, TR, EN) VALUES ('POS', 0, 'KAYDET', 'Save')");
    EXPECT_NO_THROW(setup.ExecSql("INSERT INTO LANGDICT (APPNAME, TYPE, TR, EN) VALUES ('POS', 0, 'KAYDET', 'x')"));
    EXPECT_EQ(setup.OpenQuery("SELECT COUNT(*) FROM LANGDICT").value(0, 0).toInt(), 1);

    // Another check adds no rows.
    SetupLanguageTables();
    EXPECT_EQ(setup.OpenQuery("SELECT COUNT(*) FROM LANGCODE").value(0, 0).toInt(), 10);
    EXPECT_EQ(sink.count(), 0) << sink.lastText().toStdString();
}

TEST_F(EmptyFolderTest, WithoutTheDictionaryTheCheckStopsWithItsMessage)
{
    EXPECT_THROW(SetupLanguageTables(), EAbort);
    ASSERT_EQ(sink.count(), 1);
    EXPECT_EQ(sink.shown[0].kind, TMsgKind::Error);
    EXPECT_EQ(sink.lastText(), "Tablo bulunamadı önce genel bakımı çalıştırınız.");
}

TEST_F(EmptyFolderTest, NewCompanyDatabase)
{
    // The current company database holds tables: its name is taken.
    MaintainModuleTables(TFDMSTDTABLO(), sdm->DB);
    const QString before = sdm->DB->ConnectionString();
    EXPECT_THROW(DMDatabaseYarat("ZENKORA", 1, 8), EAbort);
    EXPECT_EQ(sink.lastText(), "Bu veritabanı zaten mevcut!");

    // A name that could leave its brackets is refused before anything happens.
    sink.shown.clear();
    EXPECT_FALSE(DMDatabaseYarat("X] DROP", 1, 8));
    EXPECT_EQ(sink.count(), 1);
    EXPECT_EQ(QDir(dir.path() + "/DB").entryList({"X*"}).size(), 0);

    sink.shown.clear();
    ASSERT_TRUE(DMDatabaseYarat("YENISIRKET", 1, 8));
    const QString file = dir.path() + "/DB/YENISIRKET.db";
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(sdm->DB->ConnectionString(), before);
    EXPECT_TRUE(Program().ChosenDatabaseName.isEmpty());

    TZenkoraDB created(nullptr, "check");
    created.SetConnectionString(SqliteConnectionString(file));
    for (const char* table : {"CONFIG", "SAYACLAR", "LOG", "ADISYON", "FSSTRARV", "MASALAR", "DEPART"})
        EXPECT_TRUE(created.Ops().TableExists(table)) << table;
    EXPECT_FALSE(sdm->DB->Ops().TableExists("ADISYON"));   // the old database is left alone

    const TQueryResult row = sdm->DBSetup->OpenQuery("SELECT SIRKETADI, SIRKETCS, VORELVERSION, MODUL FROM SIRKETLER");
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.value(0, 0).toString(), "YENISIRKET");
    EXPECT_TRUE(row.value(0, 1).toString().contains("YENISIRKET.db"));
    EXPECT_EQ(row.value(0, 3).toInt(), 8);
    EXPECT_TRUE(DatabaseExists("YENISIRKET"));

    // Answered yes: the new database is the one opened at start.
    TIniFile ini(AppPaths::AppDir() + "Database.Ini");
    EXPECT_EQ(ini.ReadString("Hotel", "Veri Tabanı Dosyası"), "DB/YENISIRKET.db");
}

TEST(SchemaSqlTest, StoredConnectionStringsCarryNoPassword)
{
    const QString stored = SchemaSql::StoredConnectionString(
        "Provider=SQLOLEDB;User ID=SA;Password=\"se;cret\";Initial Catalog=ACME;Data Source=srv");
    EXPECT_FALSE(stored.contains("se;cret"));
    EXPECT_FALSE(stored.contains("Password", Qt::CaseInsensitive));
    EXPECT_TRUE(stored.contains("Initial Catalog=ACME"));
    EXPECT_TRUE(stored.contains("Data Source=srv"));
}
