#pragma once
// The check a database file passes before the embedded engine opens it: a file that is
// not a SQLite database, or whose header says it is damaged, is refused before anything
// is written to it or beside it.
#include "DbTypes.h"

struct sqlite3;

// A database file the program refuses to open. message() names the file.
class EDatabaseFileRejected : public EDatabaseError {
public:
    EDatabaseFileRejected(TDbError e, QString path) : EDatabaseError(std::move(e), QString()), file(std::move(path)) {}
    QString file;
};

// Reads the header of file (at most its first 100 bytes and its size). Throws
// EDatabaseFileRejected when the file is not a SQLite database or is shorter than its
// header says. A missing or empty file passes: the engine makes a new database there.
void CheckSqliteDatabaseFile(const QString& file, const QString& source);

// Reads the schema of the database opened as schema ("main" or an attached name) on db,
// the first read the engine makes of its pages; a damaged file fails it. Throws
// EDatabaseFileRejected when the engine finds the file damaged or not a database.
void ProbeSqliteSchema(sqlite3* db, const QString& schema, const QString& file, const QString& source);

// Throws EDatabaseFileRejected when the engine's result code (of opening or attaching
// file) says the file is damaged or not a database; returns for any other code.
void RejectDamagedDatabase(int code, const QString& why, const QString& file, const QString& source);
