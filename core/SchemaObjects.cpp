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

// The object exists on the server (any kind of object).
bool serverObjectExists(TZenkoraDB& db, const QString& name)
{
    try {
        const TQueryResult r = db.OpenQuery("SELECT OBJECT_ID(N" + SqlQuote(name) + ")");
        return !r.isEmpty() && !r.value(0, 0).isNull();
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

// The steps every creator shares. When the flag says the object is there nothing is
// done. Otherwise create() runs (false when it knows it failed) and the flag is set when
// exists() confirms the object. On the server the old object is dropped first, so an
// object found afterwards is the new one.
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

// The create statement on the server through the runner the error switch picks.
void runServerCreate(TZenkoraDB& db, const QString& sql, bool showErrors)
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
    if (db.Dialect() == SqlDialect::SqlServer) {
        return createOnce(
            name, version,
            [&] {
                ExecSqlQuiet(SchemaObjectSql::DropView(name), &db);
                runServerCreate(db, SchemaObjectSql::CreateView(name, text), showErrors);
                return true;
            },
            [&] { return serverObjectExists(db, name); });
    }
    return createOnce(
        name, version,
        [&] {
            // SQLite accepts a view over missing tables and fails only when it is read:
            // the body is tried first, so that a broken body leaves the old view alone.
            try {
                db.OpenQuery("SELECT * FROM (" + text + "\r\n) AS VIEW_BODY WHERE 1=0");
                db.Ops().CreateOrReplaceView(name, text);
                return true;
            } catch (const EAbort&) {
                throw;
            } catch (const std::exception& e) {
                const QString sql = SchemaObjectSql::CreateView(name, text);
                if (loud(showErrors))
                    ReportError(messageOf(e) + " " + sql);
                else
                    WriteSqlLog(QStringLiteral("***********************          Hata : ") + messageOf(e) + '\r' + sql,
                                true);
                return false;
            }
        },
        [&] {
            try {
                return db.Ops().IsView(name);
            } catch (const EAbort&) {
                throw;
            } catch (const std::exception&) {
                return false;
            }
        });
}

bool CreateSqlFunction(const QString& name, const QString& version, const QString& body, TZenkoraDB* conn,
                       bool showErrors)
{
    TZenkoraDB& db = dbOf(conn);
    // The embedded engine has no stored functions: the functions the system's SQL calls
    // are registered in C++ on every connection, so there is nothing to create.
    if (db.Dialect() != SqlDialect::SqlServer)
        return false;
    const QString text = body + SchemaObjectHeader(version, false);
    return createOnce(
        name, version,
        [&] {
            ExecSqlQuiet(SchemaObjectSql::DropFunction(name), &db);
            runServerCreate(db, SchemaObjectSql::CreateFunction(name, text), showErrors);
            return true;
        },
        [&] { return serverObjectExists(db, name); });
}

bool CreateSqlProcedure(const QString& name, const QString& version, const QString& body, TZenkoraDB* conn,
                        bool dropFirst, bool showErrors)
{
    TZenkoraDB& db = dbOf(conn);
    // The embedded engine has no stored procedures: each procedure the system calls is
    // done in C++ there (the counter procedure by NextCounterForKey).
    if (db.Dialect() != SqlDialect::SqlServer)
        return false;
    const QString text = body + SchemaObjectHeader(version, true);
    return createOnce(
        name, version,
        [&] {
            if (dropFirst)
                ExecSqlQuiet(SchemaObjectSql::DropProcedure(name), &db);
            runServerCreate(db, SchemaObjectSql::CreateProcedure(name, text), showErrors);
            return true;
        },
        [&] { return serverObjectExists(db, "[dbo].[" + name + "]"); });
}
