#pragma once
// Schema and catalogue work, and the few SQL expressions that cannot be written as one
// text for both engines. Everything that differs between the server and the embedded
// engine beyond statement translation is decided here.
#include "DbTypes.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

class TZenkoraDB;

// Literals for statements composed without a connection at hand.
// A day at midnight as "yyyy-MM-dd", compared with a date-time column.
QString DayLiteralSql(SqlDialect dialect, const QDate& day);
// A day at midnight in the form each engine reads under any language setting: 'yyyyMMdd'
// on the server, the stored 'yyyy-MM-dd 00:00:00' text on the embedded engine.
QString CompactDayLiteralSql(SqlDialect dialect, const QDate& day);
// A date-time to the second.
QString DateTimeLiteralSql(SqlDialect dialect, const QDateTime& value);
// A time of day: the text formatted as the caller wrote it on the server, the time on the
// day the embedded engine's time columns are stored on.
QString TimeLiteralSql(SqlDialect dialect, const QString& formatted, const QDateTime& value);
// A text literal that keeps every character ("N'..'" on the server), quotes doubled.
QString UnicodeTextSql(SqlDialect dialect, const QString& text);

// A column as the schema definitions of the suite describe it.
struct TColumnDef {
    enum Kind { Integer, SmallInt, BigInt, AutoInc, Bit, Float, Money, Decimal, String, FixedString, Memo,
                WideMemo, DateTime, Guid, Blob };
    QString name;
    Kind kind = String;
    int size = 0;        // characters for strings; precision for decimals
    int scale = 0;       // decimals
    bool notNull = false;
    QString defaultSql;  // a SQL literal or expression, as written for the server
};

// A column as the catalogue reports it.
struct TColumnInfo {
    QString name;
    QString typeName;    // upper case, without size ("NVARCHAR", "INT", "DATETIME", ...)
    int size = 0;        // characters for text columns; 0 when unknown or not text
    bool nullable = true;
    QString defaultSql;  // as stored by the engine; empty when none
};

// A column as a dataset needs it: generated columns included, with the roles that keep
// a column out of the statements the dataset writes.
struct TColumnDetail : TColumnInfo {
    bool identity = false;   // numbered by the engine
    bool computed = false;   // calculated from other columns
};

// Where the settings keep the database a start opens, and the value that names one.
struct TDatabaseChoice {
    QString section;
    QString key;
    QString value;
    bool askWhenUnset = false;   // false: an unset choice is written without asking
};

class TSqlDialectOps {
public:
    static std::unique_ptr<TSqlDialectOps> Create(TZenkoraDB& db);
    virtual ~TSqlDialectOps() = default;

    virtual SqlDialect dialect() const = 0;

    // Names may carry a database prefix ("ZOZIDEDORE..LANGCODE").
    virtual bool TableExists(const QString& name) = 0;   // a table or a view
    virtual bool IsView(const QString& name) = 0;
    virtual bool ColumnExists(const QString& table, const QString& column) = 0;
    virtual QList<TColumnInfo> Columns(const QString& table) = 0;
    // Tables whose foreign keys refer to the table (each name once).
    virtual QStringList ReferencingTables(const QString& table) = 0;

    // Replaces the view's definition (creating it when missing).
    virtual void CreateOrReplaceView(const QString& name, const QString& selectSql) = 0;
    // Creates a table with its primary key (the first of keyColumns; more make a compound key).
    virtual void CreateTable(const QString& name, const QList<TColumnDef>& columns, const QStringList& keyColumns) = 0;
    virtual void AddColumn(const QString& table, const TColumnDef& column) = 0;
    // Gives the table a new name in its own database (newName without a prefix).
    virtual void RenameTable(const QString& name, const QString& newName) = 0;
    // Widens a text column to the definition's size, NULL or NOT NULL as the definition
    // says; a no-op where sizes are not enforced.
    virtual void WidenColumn(const QString& table, const TColumnDef& column) = 0;
    virtual void CreateIndex(const QString& table, const QString& index, const QStringList& columns, bool unique) = 0;
    virtual bool IndexExists(const QString& table, const QString& index) = 0;

    virtual bool DatabaseExists(const QString& name) = 0;
    virtual void CreateDatabase(const QString& name) = 0;

    // The type of a column as this engine's DDL writes it.
    virtual QString ColumnTypeSql(const TColumnDef& column) const = 0;
    QString ColumnSql(const TColumnDef& column) const;

    // Expressions.
    virtual QString Concat(const QStringList& exprs) const = 0;             // text concatenation
    virtual QString DateAddDays(const QString& expr, const QString& days) const = 0;
    QString DateLiteral(const QDate& d) const { return CompactDayLiteralSql(dialect(), d); }   // at midnight
    QString DateTimeLiteral(const QDateTime& d) const { return DateTimeLiteralSql(dialect(), d); }
    QString TimeLiteral(const QString& formatted, const QDateTime& d) const
    {
        return TimeLiteralSql(dialect(), formatted, d);
    }
    virtual QString DatePart(const QString& expr) const = 0;                 // the date of a date-time, at midnight

    // --- Schema upkeep and datasets -------------------------------------------------------
    // The operations below take the T-SQL text the system writes for the job where it has
    // one. An engine that reads T-SQL runs that text as written, through the caller's runner
    // where one is given (the runner keeps the caller's failure policy); the others do the
    // same job from the definition, throwing EDatabaseError on a failure.
    using TRunner = std::function<void(const QString& sql)>;
    using TLookup = std::function<qint64(const QString& sql)>;

    // The table with its key and the key's unique index "IX_<name>", unless it exists.
    virtual void EnsureKeyedTable(const QStringList& tsql, const QString& name, const QList<TColumnDef>& columns,
                                  const QString& key, const TRunner& run) = 0;
    // A table made by a fixed CREATE TABLE text (which fails on an existing table where
    // the text is run); elsewhere made from the definition when missing, a key that cannot
    // be the row key there (beside a numbered column) kept unique by the index "IX_<table>".
    virtual void CreateTableByScript(const QString& tsql, const QString& name, const QList<TColumnDef>& columns,
                                     const QStringList& keyColumns) = 0;
    // The database's own tables (no views, nothing the engine keeps for itself), by name.
    virtual QStringList UserTableNames() = 0;
    // A table (not a view) of that name; tsql is a query that returns a row for one.
    virtual bool UserTableExists(const QString& name, const QString& tsql) = 0;
    // The catalogue's answer for an object property ("IsView", "IsUserTable", ...); tsql
    // returns 1 for yes through lookup. False for what the engine does not keep.
    virtual bool HasObjectProperty(const QString& name, const QString& property, const QString& tsql,
                                   const TLookup& lookup) = 0;
    // A table of that name; tsql returns its object number, 0 when missing, through lookup.
    virtual bool TableFound(const QString& name, const QString& tsql, const TLookup& lookup) = 0;
    // Adds the column unless the table has it; sqlType is the type as T-SQL writes it.
    virtual void AddColumnIfMissing(const QString& tsql, const QString& table, const QString& column,
                                    const QString& sqlType, const TRunner& run) = 0;
    // Adds a column the table lacks (a default that needs the engine's functions, or a NOT
    // NULL without a default, is dropped where a column added later cannot have it).
    virtual void AddMissingColumn(const QString& tsql, const QString& table, const TColumnDef& column) = 0;
    // A secondary index the program keeps itself; a no-op where the database's indexes
    // are its administrator's.
    virtual void EnsureOwnIndex(const QString& table, const QString& index, const QStringList& columns) = 0;
    // A unique index, made when the table exists and the index does not.
    virtual void EnsureUniqueIndex(const QString& tsql, const QString& table, const QString& index,
                                   const QStringList& columns, const TRunner& run) = 0;
    // The rows, inserted in one transaction when the table is empty.
    virtual void FillTableIfEmpty(const QString& tsql, const QString& table, const QStringList& columns,
                                  const QList<QVariantList>& rows, const TRunner& run) = 0;
    // The next number of the table's counter row (SAYACLAR), made after the highest key
    // when the row is missing (at 1 without a key field or table); null when tsql, which
    // hands the number out, gives none.
    virtual QVariant NextCounter(const QString& tsql, const QString& table, const QString& keyField) = 0;

    // Databases. masterConnectionString reaches the server's master database.
    // A database of that name has been made (a file counts once it holds a table).
    virtual bool DatabaseCreated(const QString& name, const QString& tsql, const QString& masterConnectionString) = 0;
    // Makes a database beside the connection's: tsql in order until one fails, then, when
    // exists() says it is still missing, fallbackTsql.
    virtual void CreateDatabaseByScript(const QString& name, const QStringList& tsql, const QString& fallbackTsql,
                                        const std::function<bool()>& exists) = 0;
    // Makes the database the connection string names (tsql on the master database).
    virtual void CreateNewDatabase(const QString& connectionString, const QStringList& tsql,
                                   const QString& masterConnectionString) = 0;
    // The connection string of another database beside this connection's; baseConnectionString
    // stands in when the connection has none.
    virtual QString ConnectionStringFor(const QString& name, const QString& baseConnectionString) const = 0;
    // Inserts a row into a table of the setup database: tsql on this connection, or the
    // values through the setup connection.
    virtual void InsertIntoSetupTable(const QString& tsql, TZenkoraDB& setup, const QString& table,
                                      const QStringList& columns, const QVariantList& values) = 0;
    // The setting that makes a start open this database; fileSection holds a file's path.
    virtual TDatabaseChoice DatabaseChoice(const QString& name, const QString& connectionString,
                                           const QString& fileSection) const = 0;

    // Stored objects of the system's SQL (views, functions, procedures).
    // Functions and procedures are kept by the engine (elsewhere the program's own code
    // stands in for them, registered on every connection).
    virtual bool KeepsStoredRoutines() const = 0;
    // Replaces a view: dropTsql through runQuietly, createTsql through run; elsewhere the
    // body is tried first, so that a broken body leaves the old view in place.
    virtual void ReplaceView(const QString& name, const QString& body, const QString& dropTsql,
                             const QString& createTsql, const TRunner& runQuietly, const TRunner& run) = 0;
    // An object the system stored under that name.
    virtual bool StoredObjectExists(const QString& name) = 0;

    // Datasets.
    virtual QList<TColumnDetail> ColumnDetails(const QString& table) = 0;
    // Each column's default as the engine stores it (columns without one left out).
    virtual QList<QPair<QString, QString>> ColumnDefaults(const QString& table) = 0;
    // The engine hands every whole number over as 64 bits, so that width says nothing of
    // the column.
    virtual bool DeliversEveryIntegerAs64Bit() const = 0;
    // Runs an INSERT and returns the identity of its row.
    virtual QVariant InsertReturningIdentity(const QString& insertSql, const QVariantList& params,
                                             const QString& identityColumn) = 0;
    // Widens the table's text columns to the sizes given (column name, characters), each
    // keeping its NULL or NOT NULL. False when the engine does not enforce sizes and
    // nothing was looked at.
    virtual bool WidenTextColumns(const QString& table, const QList<QPair<QString, int>>& sizes) = 0;
    // The type a column added to an existing table is declared with, tsqlType being the
    // T-SQL text for it; empty when the engine cannot add such a column later.
    virtual QString AddedColumnType(const TColumnDef& column, const QString& tsqlType) const = 0;
    // The expression of a computed column as "ADD <column> AS" takes it.
    virtual QString ComputedColumnExpression(const QString& expr) const = 0;

    // A T-SQL batch with variables and flow control, run as written where the engine reads
    // such batches; elsewhere sameWork does the batch's work statement by statement, in one
    // transaction (a savepoint inside the caller's) that a failure rolls back.
    virtual void RunProceduralBatch(const QString& tsql, const TRunner& run, const std::function<void()>& sameWork) = 0;

protected:
    explicit TSqlDialectOps(TZenkoraDB& db) : m_db(db) {}
    TZenkoraDB& m_db;
};

// Splits "DB..TABLE", "DB.dbo.TABLE", "[DB].[dbo].[TABLE]" into database and table.
void SplitQualifiedName(const QString& name, QString& database, QString& table);
// Brackets an identifier for the server ("]" doubled); the embedded engine reads brackets too.
QString QuoteIdent(const QString& name);

// The parts of a dataset's SELECT that each engine writes its own way, so that the
// dataset layer composes one statement without asking which engine it serves.
// The table's hints: " WITH(NOLOCK , INDEX=<index>) " (no NOLOCK when noLock is false,
// nothing without either) on the server; nothing on the embedded engine.
QString SelectTableHints(SqlDialect dialect, bool noLock, const QString& index);
// The row limit before the column list ("TOP <n> " on the server) and after the ORDER BY
// (" LIMIT <n>" on the embedded engine, without the blank when the text ends in one);
// nothing for an empty limit.
QString SelectTopClause(SqlDialect dialect, const QString& top);
QString SelectLimitClause(SqlDialect dialect, const QString& top, const QString& statementSoFar);

// The dialect statements for that connection are composed in; without a connection, the
// server's, in which the system's stored texts are written.
SqlDialect DialectOf(const TZenkoraDB* db);
