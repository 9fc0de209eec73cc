#pragma once
// Turns the T-SQL text that the system (and users' stored report SQL) writes into
// SQLite text. Only constructs that can be rewritten safely as text are handled here.
// '+' keeps the server's meaning: text joined with text, numbers added, NULL giving NULL;
// where the operands' types are not visible in the text, T_PLUS decides as the statement
// runs. CONVERT/CAST with the usual types and date styles (text to DATETIME through
// T_DATETIME), DATEADD/DATEDIFF/DATEPART (run by the functions of SqliteExtensions), and
// comparisons with date literals such as '20200807' or '07.08.2020 14:05:00' (T_DATEARG)
// are rewritten; a conversion without a safe form is left as written so that it fails
// instead of giving a wrong value.
// A statement with no meaning on SQLite (SET NOCOUNT, SET TRANSACTION ISOLATION LEVEL,
// SET DATEFORMAT, ...) translates to an empty text, which the caller skips.
#include <QString>
#include <QStringList>

#include <functional>

// The declared type of a column ("NVARCHAR(30)", "MONEY", ...) in the first of the tables
// that has it; empty when none does.
using TColumnTypeLookup = std::function<QString(const QStringList& tables, const QString& column)>;

class TSqlTranslator {
public:
    // ownDatabase: the database name the connection itself is (e.g. "ZOZIDEDORE" on the
    // setup connection). "X..T" becomes "T" when X is the own database, else "X.T"
    // (an attached schema). Results are cached per (ownDatabase, text).
    static QString toSqlite(const QString& tsql, const QString& ownDatabase = QString());
    // The same with the connection's catalogue: a number compared with a text column is
    // compared as a number (T_NUM), a MONEY or DECIMAL column converted to text keeps its
    // scale (T_FIXED).
    static QString toSqlite(const QString& tsql, const QString& ownDatabase, const TColumnTypeLookup& types);

    // The positions (from 0) of the items of a SELECT's list that are date-time values on
    // the server though the engine gives them as text: GETDATE(), DATEADD(...), a
    // conversion to DATETIME, each maybe with days added.
    static QList<int> dateTimeColumns(const QString& tsql);

    // Splits a batch into its statements at top-level ';' and at lines holding only "GO".
    // Strings, bracketed names and comments are respected. Empty statements are dropped.
    static QStringList splitBatch(const QString& sql);

    static void clearCache();
};
