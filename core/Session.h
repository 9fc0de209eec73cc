#pragma once
// The working session: the program (business) date and the user folder.
#include <QDate>
#include <QString>

// The program date. Programs above module code 8, and every program while the
// connection INI's program-date switch is off, work on today. Otherwise the date comes
// from the one row of PTARIH; when the table has no row, today is stored there first
// (with an audit row) and the stored date is given. Read on every call.
QDate ProgramDate();
// ProgramDate as an SQL date literal.
QString ProgramDateSql();

// Creates "Users/<user code>/" under the application folder (the "Users" folder itself
// before a login) and makes it the user folder.
void PrepareUserFolder();
// The folder PrepareUserFolder made, with a trailing "/"; empty before the first call.
QString UserFolder();
