#include "SchemaObjects.h"

#include "Abort.h"
#include "ErrorRouter.h"
#include "FSDM.h"
#include "Messages.h"
#include "Settings.h"
#include "SqlDialectOps.h"
#include "SqlHelpers.h"
#include "ZenkoraDB.h"

#include <QDateTime>

namespace {

TZenkoraDB& dbOf(TZenkoraDB* conn)
{
    if (conn)
        return *conn;
    if (!FSDM || !FSDM->DB)
        throw std::runtime_error("The shared data module is not created");
    return *FSDM->DB;
}

bool loud(bool showErrors)
{
    return showErrors || ReadPcSetting("Database Islemleri", "Teknik Hata Mesajlarini Uyar", "0") == "1";
}

QString messageOf(const std::exception& e)
{
    if (const auto* d = dynamic_cast<const EDatabaseError*>(&e))
        return d->message();
    return QString::fromUtf8(e.what());
}

// The object the system stored under that name is there; false when the catalogue
// cannot be read.
bool objectExists(TZenkoraDB& db, const QString& name)
{
    try {
        return db.Ops().StoredObjectExists(name);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

// The steps every creator shares. When the flag says the object is there nothing is
// done. Otherwise create() runs (false when it knows it failed) and the flag is set when
// exists() confirms the object. The old object is dropped first, so an object found
// afterwards is the new one.
template <typename Create, typename Exists>
bool createOnce(const QString& name, const QString& version, Create create, Exists exists)
{
    const QString key = SchemaObjectFlagKey(name, version);
    if (ReadSetting("Guncelleme", key, "0") != "0") {
        WriteSqlLog(SchemaObjectSkippedWarning(key));
        return true;
    }
    ShowWaitForm(name + " is being created...");
    if (!create() || !exists())
        return false;
    WriteSetting("Guncelleme", key, "1");
    return true;
}

// The create statement through the runner the error switch picks.
void runCreate(TZenkoraDB& db, const QString& sql, bool showErrors)
{
    if (loud(showErrors))
        ExecSqlTimed(sql, &db);
    else
        ExecSqlQuiet(sql, &db);
}

} // namespace

QString SchemaObjectFlagKey(const QString& name, const QString& version)
{
    return name + " " + version + " Olusturuldu";
}

QString SchemaObjectHeader(const QString& version, bool procedure)
{
    QString user = FSDM ? FSDM->User : QString();
    user.remove("*/");
    return QStringLiteral("\r\n\r\n/* Ver No:") + version + (procedure ? " Created by " : "  Created by ") + user +
           " at " + QDateTime::currentDateTime().toString("dd.MM.yyyy HH:mm:ss") + " */";
}

QString SchemaObjectSkippedWarning(const QString& flagKey)
{
    return QStringLiteral("\r\n***********************          UYARI :\r\nGuncelleme -> \"") + flagKey +
           "\" Parametresi = \"1\" olduğu için işlem yapılmadı...\r\n\r\n";
}

namespace SchemaObjectSql {

QString DropView(const QString& name)
{
    return "IF  EXISTS (SELECT * FROM sys.views WHERE object_id = OBJECT_ID(N" + SqlQuote(name) + ")) \r DROP VIEW " +
           name;
}

QString CreateView(const QString& name, const QString& body)
{
    return " CREATE VIEW " + name + " AS \r\n" + body;
}

QString DropFunction(const QString& name)
{
    return "IF  EXISTS (SELECT * FROM sys.objects WHERE object_id = OBJECT_ID(N" + SqlQuote(name) +
           ") AND type in (N'FN', N'IF', N'TF', N'FS', N'FT')) \r DROP FUNCTION " + name;
}

QString CreateFunction(const QString& name, const QString& body)
{
    // A function's parameters and RETURNS clause come before its AS: the body carries them.
    return " CREATE FUNCTION " + name + " \r\n" + body;
}

QString DropProcedure(const QString& name)
{
    return " DROP PROCEDURE [dbo].[" + name + "]";
}

QString CreateProcedure(const QString& name, const QString& body)
{
    return " CREATE  PROCEDURE [dbo].[" + name + "]  \r\n" + body;
}

} // namespace SchemaObjectSql

bool CreateSqlView(const QString& name, const QString& version, const QString& body, TZenkoraDB* conn,
                   bool showErrors)
{
    TZenkoraDB& db = dbOf(conn);
    const QString text = body + SchemaObjectHeader(version, false);
    const QString createSql = SchemaObjectSql::CreateView(name, text);
    return createOnce(
        name, version,
        [&] {
            try {
                db.Ops().ReplaceView(
                    name, text, SchemaObjectSql::DropView(name), createSql,
                    [&db](const QString& sql) { ExecSqlQuiet(sql, &db); },
                    [&db, showErrors](const QString& sql) { runCreate(db, sql, showErrors); });
                return true;
            } catch (const EAbort&) {
                throw;
            } catch (const std::exception& e) {
                if (loud(showErrors))
                    ReportError(messageOf(e) + " " + createSql);
                else
                    WriteSqlLog(QStringLiteral("***********************          Hata : ") + messageOf(e) + '\r' +
                                    createSql,
                                true);
                return false;
            }
        },
        [&] { return objectExists(db, name); });
}

bool CreateSqlFunction(const QString& name, const QString& version, const QString& body, TZenkoraDB* conn,
                       bool showErrors)
{
    TZenkoraDB& db = dbOf(conn);
    // Where the engine keeps no stored functions, the functions the system's SQL calls
    // are registered in C++ on every connection, so there is nothing to create.
    if (!db.Ops().KeepsStoredRoutines())
        return false;
    const QString text = body + SchemaObjectHeader(version, false);
    return createOnce(
        name, version,
        [&] {
            ExecSqlQuiet(SchemaObjectSql::DropFunction(name), &db);
            runCreate(db, SchemaObjectSql::CreateFunction(name, text), showErrors);
            return true;
        },
        [&] { return objectExists(db, name); });
}

bool CreateSqlProcedure(const QString& name, const QString& version, const QString& body, TZenkoraDB* conn,
                        bool dropFirst, bool showErrors)
{
    TZenkoraDB& db = dbOf(conn);
    // Where the engine keeps no stored procedures, each procedure the system calls is
    // done in C++ (the counter procedure by NextCounterForKey).
    if (!db.Ops().KeepsStoredRoutines())
        return false;
    const QString text = body + SchemaObjectHeader(version, true);
    return createOnce(
        name, version,
        [&] {
            if (dropFirst)
                ExecSqlQuiet(SchemaObjectSql::DropProcedure(name), &db);
            runCreate(db, SchemaObjectSql::CreateProcedure(name, text), showErrors);
            return true;
        },
        [&] { return objectExists(db, "[dbo].[" + name + "]"); });
}
