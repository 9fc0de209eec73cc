#pragma once
// One-value look-ups in the database and small questions about connections.
//
// The look-ups share the shared data module's look-up dataset qL (the record count
// uses q): they must not be nested, and a caller that needs the rows of those datasets
// must finish with them first.
#include <QDateTime>
#include <QString>

class TZenkoraDB;

// The first column of the first row as text; empty when there is no row. Runs on the
// given connection or the company connection. A failure goes to the error router as
// "DB : <database> SQLLookup: <statement> <message>".
QString SqlLookup(const QString& sql, TZenkoraDB* conn = nullptr);
// The first column of the first row as a date-time; a null date-time (the platform's
// day 0) when there is no row, the value is NULL, or the look-up failed (reported to
// the error router as "SQLLookup: <statement> <message>").
QDateTime SqlLookupDate(const QString& sql, TZenkoraDB* conn = nullptr);
// The first column of the first row on the company connection as a number; 0 when
// there is no row, the value is NULL, or anything failed. A failure (the silent abort
// after the runner's own error box included) is shown in an information box.
double SqlLookupFloat(const QString& sql);
qint64 SqlLookupInt(const QString& sql);

// "SELECT COUNT(*) AS KAYITSAYISI FROM <table> <condition>". Both texts are spliced
// into the statement: callers pass names and conditions of their own, never text a
// user typed. A failure shows "Kayıt sayısı hesaplanamadı. <message>" and gives 0.
qint64 TableRecordCount(const QString& table, const QString& condition);

// The institution name for report headings: OTEL.OTEL for the hotel and sales
// programs (module codes 1, 16, 1024); empty without reading anything for the others.
QString InstitutionName();

// The translation of a stored dictionary sentence (LANGSENT/LANGSENTD on the setup
// database) into the language; the sentence itself when either is empty (nothing is
// read) or there is no translation. Database failures rise to the caller.
QString LangSentTranslation(const QString& sentence, const QString& langCode);

// The database a connection works on: empty without a connection string; its catalog
// ("Initial Catalog") when set; otherwise the file name of its "Data Source".
QString ConnectionDatabaseName(const QString& connectionString);
QString ConnectionDatabaseName(const TZenkoraDB* conn);
