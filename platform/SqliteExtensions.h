#pragma once
// SQL functions and the collation that every SQLite connection of the system gets, so
// that the T-SQL the suite writes behaves on SQLite as it does on the server.
#include <QString>
#include <QStringList>

struct sqlite3;

// Name of the Turkish-aware, case-insensitive, trailing-blank-insensitive collation.
inline constexpr const char* kTurkishCollation = "TRCI";

// Registers the functions (GETDATE, NEWID, CHARINDEX, ...) and the collation on db.
// Returns false when SQLite refused one of them.
bool RegisterSqliteExtensions(sqlite3* db);

// The canonical text form of a date-time in SQLite columns: "yyyy-MM-dd HH:mm:ss".
inline constexpr const char* kSqliteDateTimeFormat = "yyyy-MM-dd HH:mm:ss";

// The declared type of column in the first of tables that has it (the main database,
// then the attached ones); empty when none does. Views have none.
QString SqliteColumnDeclType(sqlite3* db, const QStringList& tables, const QString& column);
