#pragma once
// Views, functions and procedures of the database, re-created once per version. The
// flag CONFIG "Guncelleme"/"<name> <version> Olusturuldu" ("0" by default) records
// that the object of that version exists; it is set only after the object was
// verified, so a create that failed is tried again at the next start.
#include <QString>

class TZenkoraDB;

// The key of an object's version flag in section "Guncelleme".
QString SchemaObjectFlagKey(const QString& name, const QString& version);
// "/* Ver No:<v>  Created by <user> at <date time> */" after a blank line; one blank
// before "Created" for procedures. A "*/" in the user name is dropped.
QString SchemaObjectHeader(const QString& version, bool procedure);
// The warning written to the SQL log when the flag says the object is there already.
QString SchemaObjectSkippedWarning(const QString& flagKey);

// Each takes the object's name, its version text and its body; the connection (null:
// the company connection); whether create errors are shown (otherwise only when the
// per-computer "Database Islemleri"/"Teknik Hata Mesajlarini Uyar" is "1").
// True when the object exists afterwards (or was there already by its flag).
bool CreateSqlView(const QString& name, const QString& version, const QString& body, TZenkoraDB* conn = nullptr,
                   bool showErrors = false);
// The body carries the function's parameters and RETURNS clause after its name.
bool CreateSqlFunction(const QString& name, const QString& version, const QString& body,
                       TZenkoraDB* conn = nullptr, bool showErrors = false);
// The body carries the parameters, AS and the statements. dropFirst drops an existing
// procedure of that name first.
bool CreateSqlProcedure(const QString& name, const QString& version, const QString& body,
                        TZenkoraDB* conn = nullptr, bool dropFirst = true, bool showErrors = false);

// The statements on the server, for reading and checking without one.
namespace SchemaObjectSql {
QString DropView(const QString& name);
QString CreateView(const QString& name, const QString& body);
QString DropFunction(const QString& name);
QString CreateFunction(const QString& name, const QString& body);
QString DropProcedure(const QString& name);
QString CreateProcedure(const QString& name, const QString& body);
} // namespace SchemaObjectSql
