#pragma once
// Schema upkeep at run time: missing tables and columns are created from the table
// definitions (SchemaTables.h), the counter procedure and the counters of SAYACLAR,
// the setup database with its dictionary rows, and new company databases.
//
// Every routine is idempotent. On the server the statements are the suite's own T-SQL
// (SchemaSql below composes them); on the embedded engine the same work goes through
// the connection's dialect interface.
#include "SchemaTables.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

class TZenkoraDB;

// The counter could not hand out a number. Raised after the error router saw the text
// and let the caller go on; a made-up number would only end in a duplicate key.
class ECounterError : public std::runtime_error {
public:
    explicit ECounterError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// --- T-SQL texts -------------------------------------------------------------------------
// Composed here so that the server statements can be read (and checked) without a server.
namespace SchemaSql {

// The text after the key column's name in the create statement; empty for a key type
// that creates no table (Boolean, numbers with decimals, text blobs).
QString KeyColumnText(const TColumnDef& key);
// The two statements of the create: the table with its first column, then the primary
// key "PK_<t>" and the unique index "IX_<t>" on it.
QStringList CreateTableIfMissing(const QString& table, const QString& key, const QString& columnText);
// The full column text of a table created by a fixed statement (ERISIM, OTEL, ...).
QString FixedColumnText(const TTableDef& def);
QString TableExists(const QString& table);
QString HasObjectProperty(const QString& name, const QString& property);
QString AddColumnIfMissing(const QString& table, const QString& column, const QString& sqlType);
// The column type AddMissingColumns writes for a definition.
QString AddMissingColumnType(const TColumnDef& column);
QString AddMissingColumn(const QString& table, const TColumnDef& column);
QString DeleteCounterRow(const QString& table);
// The dataset's counter call: the next number of a table, re-seeded from the key field.
QString SayacBul(const QString& table, const QString& keyField);
// Parameters and body of the procedure SPREADID2 (the text after its name).
QString SpreadId2Body();
// One atomic batch giving the next number of a table and advancing the stored one.
QString NextCounterValue(const QString& table);
QStringList CreateSetupDatabase();
QString CreateSetupDatabaseFallback();
QString CreateSetupSayaclar();
QString LangCodeObjectId();
QString LangDictIndex();
QString LangCodeRows();
QString DatabaseExists(const QString& name);
// The connection string of the server's "master" database for the program-wide login.
QString MasterConnectionString();
QStringList CreateCompanyDatabase(const QString& name);
// What the company row keeps of a connection string: everything but the password,
// which is filled in from the connection INI when the string is used.
QString StoredConnectionString(const QString& connectionString);
QString InsertCompanyRow(const QString& name, const QString& connectionString, int version, int module);

} // namespace SchemaSql

// The ten languages of LANGCODE, as (code, name) pairs.
QList<QPair<QString, QString>> LanguageRows();

// --- Catalogue ----------------------------------------------------------------------------

// Both look on the company connection, whichever database the caller works on.
bool IsView(const QString& name);
bool HasObjectProperty(const QString& name, const QString& property);
// A user table of that name exists in the company database. Failures rise.
bool TableExists(const QString& table);

// --- Tables and columns ------------------------------------------------------------------

// Creates the table with its key when it is missing (on the embedded engine with all its
// columns, the key declared inline, plus the unique index "IX_<t>"). A key type that
// creates no table does nothing. Failures are ignored; true when the table exists after.
bool CreateTableIfMissing(const TTableDef& def, TZenkoraDB* conn = nullptr);
// Adds a column once per installation. The flag "Guncelleme YeniAlanlar"/"<t> <c>
// Eklendi" is set only once the column is there; a failed addition is tried again at
// the next call. Errors are reported (error router) when "Database Islemleri"/"Teknik
// Hata Mesajlarini Uyar" is "1" on this computer, otherwise only logged.
void AddColumnIfMissing(const QString& table, const QString& column, const QString& sqlType,
                        TZenkoraDB* conn = nullptr);
// Adds every column of the definition that the table lacks. Failures rise.
void AddMissingColumns(const TTableDef& def, TZenkoraDB* conn = nullptr);
// Creates the table when missing, re-seeds the counter of an integer key, adds missing
// columns and widens narrow text columns. A failure is shown in an information box
// (unless it contains "expecting:") and the caller goes on.
void MaintainTable(const TTableDef& def, TZenkoraDB* conn = nullptr);
// Maintains every table of a module (views skipped) on the module's connection (the
// setup connection for the setup module unless one is given).
void MaintainModuleTables(const TSchemaModuleDef& module, TZenkoraDB* conn = nullptr);

// --- Counters --------------------------------------------------------------------------

// The counter procedure SPREADID2 on the server (once per version). The embedded engine
// has no procedures: its counters run in NextCounterForKey, so there this does nothing.
void CreateSpreadId2Proc(TZenkoraDB* conn = nullptr);
// The next number of a table's counter in SAYACLAR, taken and advanced in one atomic
// step. When the table has no counter row yet (or its number is empty), it starts
// after the highest value of keyField in the table (or at 1 without a key field or
// table), and the row is stored. This is the dataset's counter call (the rule of the
// server's SPREADID2). Failures rise.
int NextCounterForKey(TZenkoraDB& db, const QString& table, const QString& keyField);
// The next number of a table's counter (1 for a new counter, stored as 2). A failure
// goes to the error router as "Sıradaki Fis No Okunamıyor; ..." and then raises
// ECounterError when the router lets the caller go on.
int NextCounterValue(const QString& table, TZenkoraDB* conn = nullptr);

// --- Start-up tables -------------------------------------------------------------------

void CreateErisimAndOtelTables();
void CreateMenuTables();

// --- Setup database and new companies ---------------------------------------------------

// The database exists beside (embedded) or on the server of the company connection;
// false on any failure.
bool DatabaseExists(const QString& name);
void CreateSetupDatabase();
// The dictionary check: without the setup database's LANGCODE table the error box
// "Tablo bulunamadı önce genel bakımı çalıştırınız." ends the caller (silent abort).
// Otherwise the unique index of LANGDICT and the language rows are made sure of.
void SetupLanguageTables();
void EnsureSetupDatabase();
// A name a new database may take: letters a-z, digits and "_", not starting with a digit.
bool IsValidDatabaseName(const QString& name);
// Creates a new company database n for the program version v and module m, maintains
// its tables, registers it in SIRKETLER (its connection string without the password)
// and offers it as the start-up database. False when no name was given.
bool DMDatabaseYarat(const QString& companyName, int version, int module);
