/*
 * Keeps database schemas in step with table definitions held in code, and creates the setup
 * database and new company databases. SchemaSql composes server texts without running them; the
 * routines below hand these texts, together with the definition's names and columns, to the
 * connection's Ops() object. Upkeep of a table runs in a fixed order: create it with its key,
 * restart the counter of an integer key, add missing columns, widen narrow ones, make secondary
 * indexes. The SAYACLAR table holds the counters, so it must exist before tables with integer keys
 * are maintained. A null connection argument generally means the shared company connection in
 * FSDM.
 */
#include "SchemaUpkeep.h"

#include "Abort.h"
#include "ConnString.h"
#include "ErrorRouter.h"
#include "FSDM.h"
#include "Folders.h"
#include "Helpers.h"
#include "Lookups.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "SchemaObjects.h"
#include "Settings.h"
#include "SqlDialectOps.h"
#include "SqlHelpers.h"
#include "ZenkoraDB.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// The same name is written out literally in several SchemaSql texts (the create statements, the
// LANGCODE check, the company row), so changing this constant alone would make the existence check
// and the statements speak of different databases.
const QString kSetupDatabase = QStringLiteral("ZOZIDEDORE");

// Throws std::runtime_error while the data module or its connection is missing. Callers that catch
// std::exception around this call turn that into their ordinary failure result: DatabaseExists,
// for one, then answers false.
TZenkoraDB& companyDb()
{
    if (!FSDM || !FSDM->DB)
        throw std::runtime_error("The shared data module is not created");
    return *FSDM->DB;
}

TZenkoraDB& dbOf(TZenkoraDB* conn)
{
    return conn ? *conn : companyDb();
}

// A database error carries its text in message(); other exceptions offer just what(), read here as
// UTF-8. The cast is needed because the handlers catch by the common base std::exception.
QString messageOf(const std::exception& e)
{
    if (const auto* d = dynamic_cast<const EDatabaseError*>(&e))
        return d->message();
    return QString::fromUtf8(e.what());
}

// Runs a statement whose failure does not matter (the next step checks the outcome).
void execIgnoring(TZenkoraDB& db, const QString& sql)
{
    try {
        db.ExecSql(sql);
    } catch (const EAbort&) {
        // An abort must still end the whole operation, so it is passed on while other standard
        // exceptions are swallowed. The handlers further down follow the same pattern.
        throw;
    } catch (const std::exception&) {
    }
}

bool loudSchemaErrors()
{
    // Any value but "1" counts as quiet, as does a missing entry, because the default is "0".
    return ReadPcSetting("Database Islemleri", "Teknik Hata Mesajlarini Uyar", "0") == "1";
}

// KeyColumnText returns an empty text for kinds that cannot be a key here, so the list of
// permitted key kinds lives in that one switch.
bool keyCreatesTable(const TColumnDef& key)
{
    return !SchemaSql::KeyColumnText(key).isEmpty();
}

// Creates the table with its key unless it exists; failures are ignored here (the next
// start tries again, or the caller checks the outcome).
void ensureKeyedTable(TZenkoraDB& db, const TTableDef& def, const QStringList& script)
{
    // Both forms of the work are passed along: the ready T-SQL in script, and the name, columns
    // and key for an engine that builds its own statement. The callback swallows a failed
    // statement, so a failing first statement does not by itself stop the second.
    try {
        db.Ops().EnsureKeyedTable(script, def.name, def.columns, def.key().name,
                                  [&db](const QString& sql) { execIgnoring(db, sql); });
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception&) {
    }
}

// A table made by a fixed statement at start-up.
void createFixedTable(TZenkoraDB& db, const TTableDef& def)
{
    ensureKeyedTable(db, def, SchemaSql::CreateTableIfMissing(def.name, def.key().name, SchemaSql::FixedColumnText(def)));
}

} // namespace

// --- T-SQL texts -------------------------------------------------------------------------

namespace SchemaSql {

// Each text closes the parenthesis that CreateTableIfMissing opens after the table name. An
// integer key ID thus gives "CREATE TABLE [dbo].[T] ( ID INT NOT NULL ) ON [PRIMARY]". A new kind
// added here must keep that closing parenthesis.
QString KeyColumnText(const TColumnDef& key)
{
    switch (key.kind) {
    case TColumnDef::Guid: return " [uniqueidentifier] NOT NULL DEFAULT (newid())) ON [PRIMARY] ";
    case TColumnDef::Integer: return " INT NOT NULL ) ON [PRIMARY] ";
    case TColumnDef::BigInt: return " BIGINT NOT NULL ) ON [PRIMARY] ";
    case TColumnDef::SmallInt: return " SMALLINT NOT NULL ) ON [PRIMARY] ";
    case TColumnDef::AutoInc: return " INT IDENTITY(1,1) NOT NULL ) ON [PRIMARY] ";
    case TColumnDef::DateTime: return " DATETIME NOT NULL ) ON [PRIMARY] ";
    case TColumnDef::String:
    case TColumnDef::FixedString:
        return " NVARCHAR(" + QString::number(key.size) + ") NOT NULL ) ON [PRIMARY] ";
    default: return QString();
    }
}

// The column text c has to bring its own closing parenthesis. Each statement has its own guard, so
// a run that made the table but failed on the key is completed by the next one. The second guard
// looks for PK_ alone: where that index exists, IX_ is not added either.
QStringList CreateTableIfMissing(const QString& t, const QString& k, const QString& c)
{
    const QString objectName = "N" + SqlQuote("[dbo].[" + t + "]");
    return {
        "if not exists (select * from sysobjects where id = object_id(" + objectName + ") " +
            "and OBJECTPROPERTY(id, N'IsUserTable') = 1)" + " CREATE TABLE [dbo].[" + t + "] ( " + c,
        "IF  NOT EXISTS (SELECT * FROM sys.indexes WHERE object_id = OBJECT_ID(N" + SqlQuote(t) +
            ") AND name = N" + SqlQuote("PK_" + t) + ")  " + " ALTER TABLE [dbo].[" + t +
            "] WITH NOCHECK ADD CONSTRAINT [PK_" + t + "] PRIMARY KEY  CLUSTERED " + "\t" + "( [" + k +
            "] )  ON [PRIMARY] ," + "\t" + "CONSTRAINT [IX_" + t + "] UNIQUE  NONCLUSTERED " + "\t" + "(" + "\t\t" +
            "[" + k + "] " + "\t" + ")  ON [PRIMARY] ",
    };
}

// Unlike the usual route, which creates the key column and adds the rest later, this writes all
// columns at once. An AutoInc ID followed by a String AD of size 30 gives "[ID] INT IDENTITY (1,
// 1) NOT NULL ,[AD] nvarchar (30) NULL ) ON [PRIMARY]", apart from the line break between columns.
// Kinds without a case become nvarchar (50).
QString FixedColumnText(const TTableDef& def)
{
    QStringList parts;
    for (int i = 0; i < def.columns.size(); ++i) {
        const TColumnDef& c = def.columns[i];
        QString type;
        switch (c.kind) {
        case TColumnDef::AutoInc: type = "INT IDENTITY (1, 1) NOT NULL"; break;
        case TColumnDef::Integer: type = "int"; break;
        case TColumnDef::SmallInt: type = "smallint"; break;
        case TColumnDef::DateTime: type = "datetime"; break;
        case TColumnDef::String: type = "nvarchar (" + QString::number(c.size) + ")"; break;
        default: type = QStringLiteral("nvarchar (50)"); break;
        }
        // The identity text already ends in NOT NULL. The first column is made NOT NULL whatever
        // its definition says, since a primary key cannot be put on a nullable column.
        if (c.kind != TColumnDef::AutoInc)
            type += (i == 0 || c.notNull) ? " NOT NULL" : " NULL";
        parts << "[" + c.name + "] " + type;
    }
    return parts.join(" ,\r\n\t") + " ) ON [PRIMARY]";
}

QString TableExists(const QString& t)
{
    return "select * from sysobjects where id = object_id(N" + SqlQuote("[dbo].[" + t + "]") +
           ") and OBJECTPROPERTY(id, N'IsUserTable') = 1";
}

// The value comes back in the column SONUC. An object that does not exist gives no row at all,
// rather than a zero.
QString HasObjectProperty(const QString& name, const QString& property)
{
    return "select OBJECTPROPERTY(id, N" + SqlQuote(property) + ") SONUC  from dbo.sysobjects where id = object_id(N" +
           SqlQuote("[" + name + "]") + ")";
}

QString AddColumnIfMissing(const QString& t, const QString& c, const QString& y)
{
    return "IF NOT EXISTS (SELECT * FROM syscolumns INNER JOIN sysobjects ON sysobjects.id = SYSCOLUMNS.id  WHERE "
           "SYSCOLUMNS.NAME = " +
           SqlQuote(c) + " AND sysobjects.name = " + SqlQuote(t) + ") " + " ALTER TABLE [" + t + "] ADD [" + c + "] " +
           y;
}

// The definition's notNull is not carried over: SQL Server refuses to add a NOT NULL column
// without a default to a table that already has rows. AutoInc can be NOT NULL because the server
// numbers the existing rows itself. SmallInt is widened to INTEGER here, while a SmallInt key is
// created as SMALLINT.
QString AddMissingColumnType(const TColumnDef& c)
{
    switch (c.kind) {
    case TColumnDef::Guid: return "uniqueidentifier";
    case TColumnDef::String:
    case TColumnDef::FixedString: return "NVarChar (" + QString::number(c.size) + ")";
    case TColumnDef::Memo:
    case TColumnDef::WideMemo: return "NText";
    case TColumnDef::Blob: return "IMAGE";
    case TColumnDef::AutoInc: return " INT IDENTITY(1,1) NOT NULL ";
    case TColumnDef::Integer:
    case TColumnDef::SmallInt: return "INTEGER";
    case TColumnDef::BigInt: return "BIGINT";
    case TColumnDef::Float:
    case TColumnDef::Money: return "FLOAT";
    case TColumnDef::DateTime: return "DATETIME";
    case TColumnDef::Bit: return "BIT";
    case TColumnDef::Decimal: return "DECIMAL(18,2)";
    }
    return QString();
}

QString AddMissingColumn(const QString& table, const TColumnDef& c)
{
    return "ALTER TABLE [" + table + "] ADD " + c.name + " " + AddMissingColumnType(c);
}

QString DeleteCounterRow(const QString& t)
{
    return "DELETE FROM SAYACLAR WHERE [TABLENAME]=" + SqlQuote(t);
}

// The procedure hands its number back through an OUTPUT parameter, so the batch ends with a SELECT
// that turns it into a one-value result.
QString SayacBul(const QString& table, const QString& keyField)
{
    return "DECLARE @ID INT\rEXEC SPREADID2 " + SqlQuote(table) + "," + SqlQuote(keyField) + ", @ID OUTPUT\rSELECT @ID";
}

// With no counter row and a highest key of 41, the call returns 42 and stores 43; the next call
// returns 43 and stores 44, as the UPDATE reads the old SIRANO while advancing it. A row whose
// SIRANO is null also leaves @NEWID null and is seeded afresh, which is why the old row is deleted
// before the INSERT. The statement is dynamic because T-SQL takes no table or column name from a
// variable.
QString SpreadId2Body()
{
    // One transaction with a range lock on the counter row: a caller that finds no row
    // keeps others from inserting one until its own row is stored. Names reach the
    // dynamic statement only through QUOTENAME.
    return QStringLiteral(
        "@TNAME nvarchar(255),@FIELDNAME NVARCHAR(50) = '' , @NEWID int OUTPUT\r\n"
        "AS\r\n"
        "BEGIN\r\n"
        "  SET NOCOUNT ON\r\n"
        "  DECLARE @SQL NVARCHAR(1000)\r\n"
        "  SET @NEWID = NULL\r\n"
        "  BEGIN TRAN\r\n"
        "  UPDATE SAYACLAR WITH (UPDLOCK, HOLDLOCK) set @NEWID = SIRANO, SIRANO =SIRANO+1 where TABLENAME=@TNAME\r\n"
        "  IF @NEWID IS NULL\r\n"
        "  BEGIN\r\n"
        "    IF ISNULL(@FIELDNAME,'') = '' OR OBJECT_ID(QUOTENAME(@TNAME)) IS NULL\r\n"
        "      SET @NEWID = 1\r\n"
        "    ELSE\r\n"
        "    BEGIN\r\n"
        "      SET @SQL = N'SELECT @OUTVALUE_OUT = ISNULL(MAX(' + QUOTENAME(@FIELDNAME) + N'),0) + 1 FROM ' + "
        "QUOTENAME(@TNAME)\r\n"
        "      EXEC sp_executesql @SQL, N'@OUTVALUE_OUT INT OUTPUT', @OUTVALUE_OUT = @NEWID OUTPUT\r\n"
        "    END\r\n"
        "    DELETE FROM SAYACLAR WHERE TABLENAME = @TNAME\r\n"
        "    INSERT INTO SAYACLAR (TABLENAME, SIRANO) VALUES (@TNAME, @NEWID + 1)\r\n"
        "  END\r\n"
        "  COMMIT TRAN\r\n"
        "END");
}

// A stored 7 is returned and becomes 8. An existing row with a null number counts as 1 and becomes
// 2, so @N stays null only when no row matched, and then the row is inserted with 2. Unlike
// SPREADID2, this never looks at the keys in the table itself.
QString NextCounterValue(const QString& t)
{
    const QString q = SqlQuote(t);
    return "SET NOCOUNT ON\r\n"
           "DECLARE @N INT\r\n"
           "BEGIN TRAN\r\n"
           "UPDATE SAYACLAR WITH (UPDLOCK, HOLDLOCK) SET @N = ISNULL(SIRANO,1), SIRANO = ISNULL(SIRANO,1) + 1 "
           "WHERE [TABLENAME] = " +
           q +
           "\r\n"
           "IF @N IS NULL\r\n"
           "BEGIN\r\n"
           "  SET @N = 1\r\n"
           "  INSERT INTO SAYACLAR ([TABLENAME],SIRANO) VALUES(" +
           q +
           ",2)\r\n"
           "END\r\n"
           "COMMIT TRAN\r\n"
           "SELECT @N AS SIRANO";
}

QStringList CreateSetupDatabase()
{
    return {"CREATE DATABASE [ZOZIDEDORE] COLLATE Turkish_CI_AS", "ALTER  DATABASE [ZOZIDEDORE] SET RECOVERY SIMPLE",
            "ALTER  DATABASE [ZOZIDEDORE] MODIFY FILE (NAME = ZOZIDEDORE    , SIZE = 30MB, FILEGROWTH = 10%)",
            "ALTER  DATABASE [ZOZIDEDORE] MODIFY FILE (NAME = ZOZIDEDORE_log, SIZE =  5MB, FILEGROWTH = 10%)"};
}

// The plain form leaves collation, recovery model and file sizes to the server's defaults, so it
// can still work where the full script is refused.
QString CreateSetupDatabaseFallback()
{
    return "CREATE DATABASE ZOZIDEDORE";
}

// The primary key on TABLENAME allows one counter row per table. SIRANO may be null, a state both
// counter statements allow for.
QString CreateSetupSayaclar()
{
    return " CREATE TABLE [dbo].[SAYACLAR]( \r\n"
           "\t[TABLENAME] [nvarchar](50) NOT NULL,\r\n"
           "\t[SIRANO] [int] NULL,\r\n"
           " CONSTRAINT [PK_SAYACLAR] PRIMARY KEY CLUSTERED \r\n"
           "(\r\n"
           "\t[TABLENAME] ASC\r\n"
           ") ON [PRIMARY]\r\n"
           ") ON [PRIMARY]";
}

// The three-part name lets the check run on the company connection. ISNULL turns a missing table
// into 0, so the lookup gets a number either way.
QString LangCodeObjectId()
{
    return "SELECT ISNULL(object_id(N'ZOZIDEDORE.DBO.LANGCODE'),0) ";
}

// With IGNORE_DUP_KEY, a later insert that repeats an APPNAME, TYPE and TR combination drops the
// repeated row with a warning instead of failing the whole statement.
QString LangDictIndex()
{
    return "CREATE UNIQUE INDEX LANGDICT_IDX ON [LANGDICT] ([APPNAME],[TYPE],[TR])\r    WITH (IGNORE_DUP_KEY = ON);";
}

// The emptiness test covers the whole batch: a table holding even one row gets none of the others.
QString LangCodeRows()
{
    QString sql = "IF NOT EXISTS(SELECT TOP 1 * FROM LANGCODE) BEGIN ";
    for (const auto& row : LanguageRows())
        sql += "\rINSERT INTO LANGCODE (LANGCODE,LANGNAME) VALUES (" + SqlQuote(row.first) + "," +
               SqlQuote(row.second) + ")";
    return sql + "\rEND";
}

QString DatabaseExists(const QString& name)
{
    return "SELECT * FROM master.dbo.sysdatabases WHERE name=" + SqlQuote(name);
}

// An empty login name falls back to SA. Persist Security Info is switched on only along with a
// password, because without it the provider no longer returns the password in the connection
// string once the connection has been opened.
QString MasterConnectionString()
{
    const TProgramValues& p = Program();
    TOleDbConnString cs;
    cs.set("Provider", "SQLOLEDB");
    cs.set("User ID", p.LoginName.isEmpty() ? QStringLiteral("SA") : p.LoginName);
    if (!p.Password.isEmpty()) {
        cs.set("Password", p.Password);
        cs.set("Persist Security Info", "True");
    } else {
        cs.set("Persist Security Info", "False");
    }
    cs.set("Initial Catalog", "master");
    cs.set("Data Source", p.ServerName);
    return cs.toString();
}

QStringList CreateCompanyDatabase(const QString& n)
{
    const QString q = QuoteIdent(n);
    return {"CREATE DATABASE " + q + " COLLATE Turkish_CI_AS ", "ALTER  DATABASE " + q + "  SET RECOVERY SIMPLE   "};
}

QString StoredConnectionString(const QString& connectionString)
{
    TOleDbConnString cs = TOleDbConnString::Parse(connectionString);
    cs.remove("Password");
    return cs.toString();
}

// The count test makes this do nothing, without an error, on a server that has no setup database.
// The three-part name reaches SIRKETLER from whichever database the connection is using.
QString InsertCompanyRow(const QString& n, const QString& cs, int v, int m)
{
    return "IF (SELECT COUNT(*) FROM master.dbo.SYSDATABASES WHERE name='ZOZIDEDORE')=1 \r INSERT INTO "
           "ZOZIDEDORE.DBO.SIRKETLER (SIRKETADI,SIRKETCS,VORELVERSION,MODUL) VALUES (" +
           SqlQuote(n) + "," + SqlQuote(cs) + "," + QString::number(v) + "," + QString::number(m) + ")";
}

} // namespace SchemaSql

// Both forms of filling LANGCODE, the T-SQL batch and the row list in SetupLanguageTables, draw on
// this list. Since they fill an empty table only, a language added here does not reach
// installations whose table already has rows.
QList<QPair<QString, QString>> LanguageRows()
{
    return {{"TR", "TURKCE"}, {"EN", "ENGLISH"}, {"DE", "DEUTSCH"}, {"NL", "DUTCH"},  {"FR", "FRENCH"},
            {"RU", "RUSSIAN"}, {"IT", "ITALIAN"}, {"AR", "ARABIC"},  {"TH", "THAI"}, {"FA", "PERSIAN"}};
}

// --- Catalogue --------------------------------------------------------------------------------

bool HasObjectProperty(const QString& name, const QString& property)
{
    return companyDb().Ops().HasObjectProperty(name, property, SchemaSql::HasObjectProperty(name, property),
                                               SqlLookupInt);
}

bool IsView(const QString& name)
{
    return HasObjectProperty(name, "IsView");
}

bool TableExists(const QString& table)
{
    return companyDb().Ops().UserTableExists(table, SchemaSql::TableExists(table));
}

// --- Tables and columns ----------------------------------------------------------------------

bool CreateTableIfMissing(const TTableDef& def, TZenkoraDB* conn)
{
    TZenkoraDB& db = dbOf(conn);
    if (def.columns.isEmpty() || !keyCreatesTable(def.key()))
        return false;
    ensureKeyedTable(
        db, def,
        SchemaSql::CreateTableIfMissing(def.name, def.key().name, def.key().name + SchemaSql::KeyColumnText(def.key())));
    // ensureKeyedTable swallows its failures, so the catalogue is asked for the outcome. A failing
    // question also counts as "not there".
    try {
        return db.Ops().TableExists(def.name);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

void AddColumnIfMissing(const QString& table, const QString& column, const QString& sqlType, TZenkoraDB* conn)
{
    // For table T and column C the flag is "T C Eklendi". Any stored value but "0" ends the call
    // without looking at the catalogue, so a column dropped afterwards is not added again while
    // the flag stands.
    const QString flagKey = table + " " + column + " Eklendi";
    if (ReadSetting("Guncelleme YeniAlanlar", flagKey, "0") != "0")
        return;
    TZenkoraDB& db = dbOf(conn);
    const bool loud = loudSchemaErrors();
    // The runners report a failed statement themselves; a failure of the catalogue work
    // around it is reported the same way.
    const auto run = [&db, loud](const QString& sql) {
        if (loud)
            ExecSqlTimed(sql, &db);
        else
            ExecSqlQuiet(sql, &db);
    };
    try {
        db.Ops().AddColumnIfMissing(SchemaSql::AddColumnIfMissing(table, column, sqlType), table, column, sqlType, run);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        // Only a database error knows the statement that failed; for other exceptions the SQL part
        // of the report stays empty.
        const auto* d = dynamic_cast<const EDatabaseError*>(&e);
        const QString sql = d ? d->sql : QString();
        if (loud)
            ReportError(messageOf(e) + " " + sql);
        else
            WriteSqlLog(QStringLiteral("***********************          Hata : ") + messageOf(e) + '\r' + sql, true);
    }
    // The flag follows the catalogue, not the statement: a failed addition stays due.
    bool present = false;
    try {
        present = db.Ops().ColumnExists(table, column);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception&) {
        present = false;
    }
    if (present)
        WriteSetting("Guncelleme YeniAlanlar", flagKey, "1");
}

// Names are compared in upper case, so a column that differs only in case is not added twice.
// QString::toUpper ignores the system locale, so "i" becomes "I" on a Turkish system too.
void AddMissingColumns(const TTableDef& def, TZenkoraDB* conn)
{
    TZenkoraDB& db = dbOf(conn);
    QSet<QString> have;
    for (const TColumnInfo& info : db.Ops().Columns(def.name))
        have.insert(info.name.toUpper());
    for (const TColumnDef& c : def.columns) {
        if (have.contains(c.name.toUpper()))
            continue;
        db.Ops().AddMissingColumn(SchemaSql::AddMissingColumn(def.name, c), def.name, c);
    }
}

namespace {

// Works in one direction: a definition of 100 widens a column of 50, but a column of 200 stays as
// it is, so stored text is never cut. Only the String kind is handled, and columns reported with a
// size of zero or less are left alone.
void widenNarrowColumns(TZenkoraDB& db, const TTableDef& def)
{
    const QList<TColumnInfo> columns = db.Ops().Columns(def.name);
    for (const TColumnDef& c : def.columns) {
        if (c.kind != TColumnDef::String || c.size <= 0)
            continue;
        for (const TColumnInfo& info : columns)
            if (info.name.compare(c.name, Qt::CaseInsensitive) == 0 && info.size > 0 && info.size < c.size) {
                // The column keeps the nullability it has in the database.
                TColumnDef wider = c;
                // Altering a column restates its nullability. Taking it from the definition could
                // turn a nullable column into NOT NULL, which fails once it holds nulls.
                wider.notNull = !info.nullable;
                db.Ops().WidenColumn(def.name, wider);
            }
    }
}

void maintainTableSteps(TZenkoraDB& db, const TTableDef& def)
{
    ShowWaitForm(def.name + QStringLiteral(" tablosu kontrol ediliyor..."));
    CreateTableIfMissing(def, &db);
    if (!db.Ops().TableExists(def.name))
        return;   // a key type that makes no table: nothing to bring in line
    // Deleting the row first forces NextCounterForKey to seed it from the table. The number it
    // returns is dropped: on the server, a highest key of 41 stores 43, so the next caller gets
    // 43. A failure here raises and skips the steps below for this table.
    if (def.key().kind == TColumnDef::Integer) {
        // The counter starts again after the highest key in the table.
        db.ExecSql(SchemaSql::DeleteCounterRow(def.name));
        NextCounterForKey(db, def.name, def.key().name);
    }
    AddMissingColumns(def, &db);
    widenNarrowColumns(db, def);
    // The table's secondary indexes, each made once under its own name.
    for (const TIndexDef& index : def.indexes)
        db.Ops().EnsureOwnIndex(def.name, index.name, index.columns);
}

} // namespace

// An error ends the remaining steps of this table only; a caller looping over tables goes on to
// the next. Messages containing "expecting:" are dropped without a box. The wait form shown by the
// steps is not closed here, but at the end of MaintainModuleTables.
void MaintainTable(const TTableDef& def, TZenkoraDB* conn)
{
    if (def.name.isEmpty() || def.columns.isEmpty())
        return;
    try {
        maintainTableSteps(dbOf(conn), def);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        const QString text = messageOf(e);
        if (!text.contains("expecting:", Qt::CaseInsensitive))
            ShowMsg(text);
    }
}

void MaintainModuleTables(const TSchemaModuleDef& module, TZenkoraDB* conn)
{
    TZenkoraDB* db = conn;
    if (!db) {
        if (!FSDM)
            throw std::runtime_error("The shared data module is not created");
        db = module.onSetup ? FSDM->DBSetup : FSDM->DB;
    }
    for (const TTableDef& t : module.tables) {
        // A question that fails counts as "not a view", so a catalogue error does not keep a table
        // from its upkeep.
        bool view = false;
        try {
            view = IsView(t.name);
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception&) {
            view = false;
        }
        if (!view)
            MaintainTable(t, db);
        // The procedure works on SAYACLAR, and on the server the integer-key tables that follow in
        // the list call it while being maintained. It is therefore made right after that table
        // rather than at the end of the module.
        if (t.name.compare("SAYACLAR", Qt::CaseInsensitive) == 0)
            CreateSpreadId2Proc(db);
    }
    CloseWaitForm();
}

// --- Counters ---------------------------------------------------------------------------

void CreateSpreadId2Proc(TZenkoraDB* conn)
{
    TZenkoraDB& db = dbOf(conn);
    // Where the engine keeps no procedures the counters are NextCounterForKey's own work,
    // which every caller of SPREADID2 here goes through.
    CreateSqlProcedure("SPREADID2", "2 " + db.objectName(), SchemaSql::SpreadId2Body(), &db, true, false);
}

int NextCounterForKey(TZenkoraDB& db, const QString& table, const QString& keyField)
{
    // A null result means that no number could be had. Raising here keeps toInt() from turning it
    // into 0, which a caller would take for a valid key.
    const QVariant n = db.Ops().NextCounter(SchemaSql::SayacBul(table, keyField), table, keyField);
    if (n.isNull())
        throw ECounterError("SPREADID2 : " + table);
    return n.toInt();
}

int NextCounterValue(const QString& table, TZenkoraDB* conn)
{
    TZenkoraDB& db = dbOf(conn);
    QString message;
    try {
        // The empty key field goes with the rule of this counter: it starts at 1 and is not seeded
        // from the table. A null result and an exception both fall through to the report below, so
        // the function either returns a number or throws.
        const QVariant n = db.Ops().NextCounter(SchemaSql::NextCounterValue(table), table, QString());
        if (!n.isNull())
            return n.toInt();
        message = "SAYACLAR : " + table;
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        message = messageOf(e);
    }
    const QString text = "Sıradaki Fis No Okunamıyor; Sayaclar Dosyasına Bakım Yaptırınız.(" + message + ")";
    ReportError(text);
    throw ECounterError(text);
}

// --- Start-up tables -------------------------------------------------------------------

void CreateErisimAndOtelTables()
{
    TZenkoraDB& db = companyDb();
    createFixedTable(db, ErisimTableDef());
    createFixedTable(db, OtelTableDef());
}

void CreateMenuTables()
{
    TZenkoraDB& db = companyDb();
    createFixedTable(db, TdMenuTableDef());
    createFixedTable(db, TdConnStrTableDef());
}

// --- Setup database and new companies ----------------------------------------------------

bool DatabaseExists(const QString& name)
{
    try {
        return companyDb().Ops().DatabaseCreated(name, SchemaSql::DatabaseExists(name),
                                                 SchemaSql::MasterConnectionString());
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

// A failed create is shown but does not end the routine: opening the setup connection is still
// tried and reports separately. SAYACLAR is made by its own script before the module upkeep, which
// needs it for counters. The language tables come last because SetupLanguageTables aborts when
// LANGCODE is missing.
void CreateSetupDatabase()
{
    DbSqlFolder();
    TZenkoraDB& db = companyDb();
    try {
        db.Ops().CreateDatabaseByScript(kSetupDatabase, SchemaSql::CreateSetupDatabase(),
                                        SchemaSql::CreateSetupDatabaseFallback(),
                                        [] { return DatabaseExists(kSetupDatabase); });
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        ShowMsg("Can not create ZOZIDEDORE Database. " + messageOf(e));
    }

    TZenkoraDB& setup = *FSDM->DBSetup;
    try {
        setup.Open();
        setup.Ops().CreateTableByScript(SchemaSql::CreateSetupSayaclar(), "SAYACLAR", SayaclarTableDef().columns,
                                        {"TABLENAME"});
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        ShowMsg(messageOf(e));
    }
    MaintainModuleTables(TFDMSETUPTABLO(), &setup);
    SetupLanguageTables();
}

void SetupLanguageTables()
{
    // The existence check runs on the company connection with a qualified name, while the index
    // and the rows below are written through the setup connection.
    TZenkoraDB& db = companyDb();
    const bool present = db.Ops().TableFound(kSetupDatabase + "..LANGCODE", SchemaSql::LangCodeObjectId(), SqlLookupInt);
    if (!present)
        ShowErrorAbort("Tablo bulunamadı önce genel bakımı çalıştırınız.");

    TZenkoraDB& setup = *FSDM->DBSetup;
    const auto runIgnoring = [&setup](const QString& sql) { execIgnoring(setup, sql); };
    try {
        setup.Ops().EnsureUniqueIndex(SchemaSql::LangDictIndex(), "LANGDICT", "LANGDICT_IDX", {"APPNAME", "TYPE", "TR"},
                                      runIgnoring);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception&) {
        // Existing duplicate rows keep the index from being made; the dictionary works without it.
    }
    QList<QVariantList> rows;
    for (const auto& row : LanguageRows())
        rows << QVariantList{row.first, row.second};
    try {
        setup.Ops().FillTableIfEmpty(SchemaSql::LangCodeRows(), "LANGCODE", {"LANGCODE", "LANGNAME"}, rows, runIgnoring);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception&) {
        // Failures ignored, as a failed batch's are: the next start tries again.
    }
}

void EnsureSetupDatabase()
{
    if (!DatabaseExists(kSetupDatabase))
        CreateSetupDatabase();
}

// An empty name fails too, as the pattern needs at least one character. "F2024" passes; "2024" and
// "A-B" do not. The narrow character set matters because the name goes into SQL texts as well as a
// connection string.
bool IsValidDatabaseName(const QString& name)
{
    static const QRegularExpression plain("^[A-Za-z_][A-Za-z0-9_]*$");
    return name.size() <= 100 && plain.match(name).hasMatch();
}

// False is returned for a refused name as well as for an empty one. The order counts: the new
// connection string is derived from the company connection while that still points at the old
// database, and the database is created before the connection is switched over to it.
bool DMDatabaseYarat(const QString& companyName, int version, int module)
{
    QString n = companyName;
    if (n.isEmpty())
        n = AskInfoText("Şirket Adını Giriniz ");
    n = n.trimmed();
    if (n.isEmpty())
        return false;
    if (!IsValidDatabaseName(n)) {
        ShowMsg("Veritabanı adında yalnız harf, rakam ve _ kullanılabilir: " + n);
        return false;
    }
    TZenkoraDB& db = companyDb();
    if (DatabaseExists(n))
        ShowErrorAbort("Bu veritabanı zaten mevcut!");

    // The connection string of the new database on the company connection's server or
    // beside its file.
    const QString newString = db.Ops().ConnectionStringFor(n, SchemaSql::MasterConnectionString());
    db.Ops().CreateNewDatabase(newString, SchemaSql::CreateCompanyDatabase(n), SchemaSql::MasterConnectionString());

    // The company connection works on the new database while its tables are made, so
    // that the settings and version flags are those of the new database. Its
    // before-connect handler builds the string again at every opening; as the explicit
    // string it is taken unchanged (a chosen name alone would be read as a file of that
    // name in the embedded mode).
    const QString oldString = db.ConnectionString();
    db.Close();
    Program().ExplicitConnectionString = newString;
    Program().ChosenDatabaseName = n;
    db.SetConnectionString(newString);
    ClearSettingCache();
    // The destructor puts the company connection back on its old database however the function
    // ends, including by an exception during upkeep. The cache is cleared again because settings
    // read meanwhile belong to the new database. It runs at the very end, so the registration and
    // start-up steps below still work with the new database.
    struct Restore {
        TZenkoraDB& db;
        QString text;
        ~Restore()
        {
            db.Close();
            db.SetConnectionString(text);
            Program().ExplicitConnectionString.clear();
            Program().ChosenDatabaseName.clear();
            ClearSettingCache();
        }
    } restore{db, oldString};

    // SAYACLAR comes before all else, since the upkeep of an integer-key table deletes and
    // rewrites its counter row there.
    MaintainTable(SayaclarTableDef(), &db);
    MaintainTable(*TFDMSTDTABLO().table("CONFIG"), &db);
    MaintainModuleTables(TFDMSTDTABLO(), &db);
    if (FSDM)
        FSDM->DatabaseGenelBakimYapilmali = true;
    // The sibling accounting (1024) and spa (4096) programs bring their own modules;
    // this suite has none of their tables.
    if (module <= 8) {
        MaintainModuleTables(TFDMONTABLO(), &db);
        MaintainModuleTables(TFDMONSATISTABLO(), &db);
        MaintainModuleTables(TFDMPOSTABLO(), &db);
    }

    // The setup database must exist before its tables are maintained and the company row is
    // written. CreateSetupDatabase already maintains the same module; the call after it is for a
    // setup database that was there before.
    if (!DatabaseExists(kSetupDatabase))
        CreateSetupDatabase();
    MaintainModuleTables(TFDMSETUPTABLO(), FSDM->DBSetup);

    const QString stored = SchemaSql::StoredConnectionString(newString);
    db.Ops().InsertIntoSetupTable(SchemaSql::InsertCompanyRow(n, stored, version, module), *FSDM->DBSetup, "SIRKETLER",
                                  {"SIRKETADI", "SIRKETCS", "VORELVERSION", "MODUL"}, {n, stored, version, module});

    // When no start-up database is stored and the choice does not ask for a question, the new one
    // is written without asking. In the other cases the user decides, and a refusal leaves the
    // stored setting as it was. The result is true either way, because the company has been
    // created.
    const TDatabaseChoice choice = db.Ops().DatabaseChoice(n, newString, Program().AccessSection);
    if ((!choice.askWhenUnset && ReadIniSetting(choice.section, choice.key, QString()).isEmpty()) ||
        ConfirmMsg("Bu veritabanının açılışta otomatik olarak gelmesini ister misiniz.?"))
        WriteIniSetting(choice.section, choice.key, choice.value);
    return true;
}
