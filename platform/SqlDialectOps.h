#pragma once
// Schema and catalogue work, and the few SQL expressions that cannot be written as one
// text for both engines. Everything that differs between the server and the embedded
// engine beyond statement translation is decided here.
#include "DbTypes.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class TZenkoraDB;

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
    virtual QString DateLiteral(const QDate& d) const = 0;                   // the date at midnight
    virtual QString DateTimeLiteral(const QDateTime& d) const = 0;
    virtual QString TimeLiteral(const QString& format, const QDateTime& d) const = 0;
    virtual QString DatePart(const QString& expr) const = 0;                 // the date of a date-time, at midnight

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

// Expressions on the database clock and texts, for statements composed without a
// connection at hand.
// Today's weekday as text, "1" = Monday .. "7" = Sunday. The server counts yesterday's
// weekday under its default week start (Sunday = 1), which is today's from Monday.
QString TodayWeekdayFromMondaySql(SqlDialect dialect);
// The time of day of a date-time expression as "HH:mm:ss" text; NowTimeOfDaySql: of the
// database clock's present.
QString TimeOfDaySql(SqlDialect dialect, const QString& expr);
QString NowTimeOfDaySql(SqlDialect dialect);
// A condition: the needle stands in the text (never for a NULL text).
QString TextContainsSql(SqlDialect dialect, const QString& text, const QString& needle);
