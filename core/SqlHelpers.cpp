#include "SqlHelpers.h"

#include "Abort.h"
#include "DDSet.h"
#include "ErrorRouter.h"
#include "FSDM.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "Settings.h"
#include "SqlDialectOps.h"
#include "SqliteExtensions.h"
#include "StatusText.h"
#include "Translate.h"
#include "ZenkoraDB.h"

namespace {

constexpr int kOwnQueryTimeout = 3000;

std::function<QDate()>& programDateSource()
{
    static std::function<QDate()> source;
    return source;
}

// The company connection's dialect; before the connection exists, the engine its settings
// name.
SqlDialect literalDialect()
{
    if (FSDM && FSDM->DB)
        return FSDM->DB->Ops().dialect();
    return Program().SqlServerMode ? SqlDialect::SqlServer : SqlDialect::Sqlite;
}

TFSDM& sdm()
{
    if (!FSDM)
        throw std::logic_error("The shared data module does not exist yet");
    return *FSDM;
}

TZenkoraDB& connectionOrCompany(TZenkoraDB* conn)
{
    return conn ? *conn : *sdm().DB;
}

// The SQL-wait cursor for the runner's lifetime; the arrow again however it ends.
struct TWaitCursorScope {
    TWaitCursorScope() { BeginWaitCursor(); }
    ~TWaitCursorScope() { EndWaitCursor(); }
    TWaitCursorScope(const TWaitCursorScope&) = delete;
    TWaitCursorScope& operator=(const TWaitCursorScope&) = delete;
};

// "SELECT" at the first, second or third character (a line break or two may lead).
bool isQueryText(const QString& prepared)
{
    const qsizetype at = prepared.indexOf(QLatin1String("SELECT"));
    return at >= 0 && at <= 2;
}

struct TFailure {
    QString message;
    bool connection = false;
};

TFailure describe(const std::exception& e)
{
    TFailure f;
    if (const auto* dbe = dynamic_cast<const EDatabaseError*>(&e)) {
        f.message = dbe->message();
        f.connection = dbe->isConnectionFailure();
    } else {
        f.message = QString::fromUtf8(e.what());
    }
    // The provider's wording of a lost connection, wherever the error came from.
    if (f.message.contains(QStringLiteral("Bağlantı ")))
        f.connection = true;
    return f;
}

QString queryFailedText(const QString& message)
{
    return TranslateText(QStringLiteral("Query Calismadi"), 1) + QStringLiteral(" : ") + message;
}

void prepareQuery(TDDSet& ds, TZenkoraDB& db, const QString& sql)
{
    ds.Connection = &db;
    // Runner texts are composed whole: a ':' in them is never a parameter.
    ds.ParamCheck = false;
    ds.CommandText = sql;
}

// The frame of OpenQueryQ2..Q6.
void openQueryOn(TDDSet& ds, const QString& sql, bool timed)
{
    ds.Close();
    TWaitCursorScope cursor;
    TZenkoraDB& db = *sdm().DB;
    const int timeout = timed ? QueryTimeoutSeconds() : 0;
    if (isQueryText(sql)) {
        prepareQuery(ds, db, sql);
        if (timed)
            ds.CommandTimeout = timeout;
        try {
            ds.Open();
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            ds.Close();
            ShowMsg(queryFailedText(describe(e).message));
        }
    } else {
        if (timed)
            db.CommandTimeout = timeout;
        db.ExecSql(sql);
    }
}

// A failed query of a runner: its dataset stays closed; a lost connection is closed so
// that the next use reconnects (and nothing is shown), anything else goes to the router.
// Which connection is closed is the runner's rule: the one it ran on, or the company's.
TFailure routeQueryFailure(TDDSet& ds, TZenkoraDB& closeOnLoss, const std::exception& e)
{
    ds.Close();
    const TFailure f = describe(e);
    if (f.connection)
        closeOnLoss.Close();
    else
        ReportError(queryFailedText(f.message));
    return f;
}

// The query part of QueryHasRows and QueryHasRowsDate.
bool hasRowsRouted(TDDSet& ds, const QString& sql, TZenkoraDB* conn)
{
    ds.Close();
    TWaitCursorScope cursor;
    TZenkoraDB& db = connectionOrCompany(conn);
    prepareQuery(ds, db, sql);
    try {
        ds.Open();
        return !ds.IsEmpty();
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        routeQueryFailure(ds, *sdm().DB, e);
        return false;
    }
}

} // namespace

// --- Text ------------------------------------------------------------------------------

QString SqlQuote(const QString& text)
{
    if (text.contains(QChar(0)))
        throw ESqlLiteralError(QStringLiteral("SQL metnine yazılamayan değer (içinde sıfır karakteri var): \"%1\"")
                                   .arg(QString(text).replace(QChar(0), QStringLiteral("\\0"))));
    QString s = text;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString SqlDate(const QDate& date)
{
    return CompactDayLiteralSql(literalDialect(), date);
}

QString SqlDate(const QDateTime& value)
{
    return SqlDate(value.date());
}

QString SqlProgramDate()
{
    return SqlDate(CurrentProgramDate());
}

QString SqlTime(const QString& format, const QDateTime& value)
{
    return TimeLiteralSql(literalDialect(), value.toString(format), value);
}

QString SqlDateTime(const QDateTime& value)
{
    return DateTimeLiteralSql(literalDialect(), value);
}

void SetProgramDateSource(std::function<QDate()> source)
{
    programDateSource() = std::move(source);
}

QDate CurrentProgramDate()
{
    const auto& source = programDateSource();
    return source ? source() : QDate::currentDate();
}

qlonglong SqlNumber(const QString& text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return n;
}

int QueryTimeoutSeconds()
{
    QString value;
    ReadSettingCore(QStringLiteral("Raporlar"), QStringLiteral("Zaman Asimi Suresi"), QStringLiteral("300"), QString(),
                    value);
    bool ok = false;
    const int seconds = value.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(value));
    return seconds;
}

// --- Own datasets ------------------------------------------------------------------------

std::unique_ptr<TDDSet> OpenSql(const QString& sql, TZenkoraDB* conn)
{
    TZenkoraDB& db = connectionOrCompany(conn);
    auto ds = std::make_unique<TDDSet>();
    ds->CommandTimeout = kOwnQueryTimeout;
    if (!db.Connected())
        db.Open();
    prepareQuery(*ds, db, sql);
    ds->Open();
    return ds;
}

int ExecSql(const QString& sql, TZenkoraDB* conn)
{
    TZenkoraDB& db = connectionOrCompany(conn);
    if (!db.Connected())
        db.Open();
    // The statement's own time-out; the connection's stays as it was for everyone else.
    struct TTimeoutScope {
        TZenkoraDB& db;
        int saved;
        ~TTimeoutScope() { db.CommandTimeout = saved; }
    } scope{db, db.CommandTimeout};
    db.CommandTimeout = kOwnQueryTimeout;
    return db.ExecSql(sql);
}

// --- Runners on the shared datasets ------------------------------------------------------

namespace {

// How a runner of the shared datasets reports a failed query or statement.
enum class TQueryFailure { Routed, RoutedWithBareMessage, Ignored };
enum class TStatementFailure { Routed, SqlLog };

// The frame the statement runners share: close the runner's dataset, the wait cursor,
// the SELECT test on the runner's form of the text, then open or execute inside the
// runner's failure policy. A connection-class failure of a query closes the connection
// (the next use reconnects) and shows nothing.
void runOnSharedDataset(TDDSet& ds, const QString& sql, TZenkoraDB* conn, const QString& testText, bool timed,
                        TQueryFailure queryFailure, TStatementFailure statementFailure)
{
    ds.Close();
    TWaitCursorScope cursor;
    TZenkoraDB& db = connectionOrCompany(conn);
    const int timeout = timed ? QueryTimeoutSeconds() : 0;
    if (isQueryText(testText)) {
        prepareQuery(ds, db, sql);
        if (timed) {
            ds.CommandTimeout = timeout;
            db.CommandTimeout = timeout;
        }
        try {
            ds.Open();
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            if (queryFailure == TQueryFailure::Ignored) {
                ds.Close();
                return;
            }
            // The bare-message runner closes the company connection on a lost one, the
            // others the connection they ran on.
            const bool bare = queryFailure == TQueryFailure::RoutedWithBareMessage;
            const TFailure f = routeQueryFailure(ds, bare ? *sdm().DB : db, e);
            if (bare)
                ReportError(f.message);
        }
        return;
    }
    if (timed)
        db.CommandTimeout = timeout;
    try {
        db.ExecSql(sql);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        if (statementFailure == TStatementFailure::SqlLog)
            WriteSqlLog(QStringLiteral("***********************          Hata : ") + describe(e).message +
                            QLatin1Char('\r') + sql,
                        true);
        else
            ReportError(describe(e).message + QLatin1Char(' ') + sql);
    }
}

} // namespace

void ExecSqlTimed(const QString& sql, TZenkoraDB* conn)
{
    runOnSharedDataset(*sdm().q, sql, conn, sql.toUpper(), !Program().CurrentDatabaseName.isEmpty(),
                       TQueryFailure::Routed, TStatementFailure::Routed);
}

void ExecSqlQL(const QString& sql, TZenkoraDB* conn)
{
    runOnSharedDataset(*sdm().qL, sql, conn, sql.trimmed().toUpper(), false, TQueryFailure::RoutedWithBareMessage,
                       TStatementFailure::Routed);
}

void ExecSqlQuiet(const QString& sql, TZenkoraDB* conn)
{
    runOnSharedDataset(*sdm().q, sql, conn, sql.toUpper(), false, TQueryFailure::Ignored, TStatementFailure::SqlLog);
}

void OpenQueryQ2(const QString& sql)
{
    openQueryOn(*sdm().q2, sql, true);
}

void OpenQueryQ3(const QString& sql)
{
    openQueryOn(*sdm().q3, sql, true);
}

void OpenQueryQ5(const QString& sql)
{
    openQueryOn(*sdm().q5, sql, false);
}

void OpenQueryQ6(const QString& sql)
{
    openQueryOn(*sdm().q6, sql, false);
}

bool QueryHasRows(const QString& sql, TZenkoraDB* conn)
{
    return hasRowsRouted(*sdm().qRapor, sql, conn);
}

bool QueryHasRowsDate(const QString& sql)
{
    return hasRowsRouted(*sdm().qRaporTarih, sql, nullptr);
}

bool QueryHasRowsQuiet(const QString& sql)
{
    TDDSet& ds = *sdm().qRapor;
    ds.Close();
    TWaitCursorScope cursor;
    prepareQuery(ds, *sdm().DB, sql);
    try {
        ds.Open();
        return !ds.IsEmpty();
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        ds.Close();
        SetStatusText(describe(e).message);
        return false;
    }
}

bool OpenQueryInto(TDDSet*& dataset, const QString& sql, TZenkoraDB* conn)
{
    TFSDM& module = sdm();
    if (!dataset)
        dataset = new TDDSet(&module);   // the module frees it at the end of the run
    TDDSet& ds = *dataset;
    ds.Close();
    TWaitCursorScope cursor;
    TZenkoraDB& db = connectionOrCompany(conn);
    ds.CommandTimeout = QueryTimeoutSeconds();
    prepareQuery(ds, db, sql);
    try {
        ds.Open();
        return !ds.IsEmpty();
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        ds.Close();
        const TFailure f = describe(e);
        // Only a lost connection is dropped: closing a live one would roll back the
        // caller's open transaction.
        if (f.connection)
            db.Close();
        ReportError(f.message);
        return false;
    }
}
