#pragma once
// SQL text helpers and the statement and query runners.
//
// The literal helpers write the form the company connection's engine reads. The
// runners put a statement on one of the shared data module's datasets (FSDM->q, qL,
// q2, q3, q5, q6, qRapor, qRaporTarih), each with its own way of reporting a failure:
// the error router (ReportError), an information box, the SQL log, the status line or
// nothing. A text counts as a query when "SELECT" starts at its first, second or third
// character after the runner's own preparation of the text; otherwise it is executed
// as a statement without rows. A runner replaces the rows its dataset held before.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

class TDDSet;
class TZenkoraDB;

// A text that should be a number and is not.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// --- Text ------------------------------------------------------------------------------

// A text that no SQL literal can carry: one holding a zero character, which ends the
// statement's text for the embedded engine and for the server's driver alike.
class ESqlLiteralError : public std::runtime_error {
public:
    explicit ESqlLiteralError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// Every apostrophe doubled, the whole wrapped in apostrophes: l'arte -> 'l''arte'.
// A text holding a zero character is refused (ESqlLiteralError): no quoting keeps it
// whole in a statement's text; such a value goes as a bound parameter.
QString SqlQuote(const QString& text);
// The date part: '20200807' on the server (a form that reads the same in every login
// language), '2020-08-07 00:00:00' on the embedded engine.
QString SqlDate(const QDate& date);
QString SqlDate(const QDateTime& value);
// SqlDate of the program date.
QString SqlProgramDate();
// The value formatted with the (Qt) format in apostrophes on the server; the time of day
// in the embedded engine's one date-time form there.
QString SqlTime(const QString& format, const QDateTime& value);
// '20200807 14:05:00' on the server, '2020-08-07 14:05:00' embedded.
QString SqlDateTime(const QDateTime& value);

// Where the program date comes from (the session's date table). Until one is set, the
// program date is today.
void SetProgramDateSource(std::function<QDate()> source);
QDate CurrentProgramDate();

// The whole number in the text; EConvertError when it is none. For numbers that are
// spliced into SQL text.
qlonglong SqlNumber(const QString& text);

// "Raporlar"/"Zaman Asimi Suresi" (default "300") in seconds, read at every call;
// EConvertError when the setting is not a whole number.
int QueryTimeoutSeconds();

// --- Own datasets ------------------------------------------------------------------------
// Both run on the given connection or the company connection, open it when closed, and
// let every failure rise.

// A new open dataset with the rows; the caller owns it.
std::unique_ptr<TDDSet> OpenSql(const QString& sql, TZenkoraDB* conn = nullptr);
// The number of rows affected.
int ExecSql(const QString& sql, TZenkoraDB* conn = nullptr);

// --- Runners on the shared datasets ------------------------------------------------------

// FSDM->q. Upper-cased text tested. While a company database is named, the time-out
// setting applies. A failed query goes to the router as "Query Calismadi : " + message;
// a connection failure closes the connection instead. A failed statement goes to the
// router as message + " " + SQL.
void ExecSqlTimed(const QString& sql, TZenkoraDB* conn = nullptr);
// FSDM->qL. Trimmed, upper-cased text tested; no time-out. A failed query: a connection
// failure closes the company connection, any other goes to the router as "Query
// Calismadi : " + message; then the bare message goes to the router. A failed statement
// goes to the router as message + " " + SQL.
void ExecSqlQL(const QString& sql, TZenkoraDB* conn = nullptr);
// FSDM->q. A failed query is ignored; a failed statement goes to the SQL log.
void ExecSqlQuiet(const QString& sql, TZenkoraDB* conn = nullptr);
// FSDM->q2, q3 (with the time-out setting), q5, q6 (without). The text is tested as it
// is. A failed query shows "Query Calismadi : " + message in an information box and
// leaves the dataset closed; a failed statement rises.
void OpenQueryQ2(const QString& sql);
void OpenQueryQ3(const QString& sql);
void OpenQueryQ5(const QString& sql);
void OpenQueryQ6(const QString& sql);

// Row tests: the text is run as a query; true when it gave at least one row (the rows
// stay in the dataset).
// FSDM->qRapor, parameter parsing off. A connection failure closes the company
// connection; any other failure goes to the router as "Query Calismadi : " + message.
bool QueryHasRows(const QString& sql, TZenkoraDB* conn = nullptr);
// As QueryHasRows on FSDM->qRaporTarih.
bool QueryHasRowsDate(const QString& sql);
// FSDM->qRapor; a failure's message goes to the status line.
bool QueryHasRowsQuiet(const QString& sql);
// The caller's dataset variable; a new dataset owned by FSDM when it is null. The
// time-out setting applies. A failure goes to the router (a connection failure closes
// the dataset's connection first).
bool OpenQueryInto(TDDSet*& dataset, const QString& sql, TZenkoraDB* conn = nullptr);
