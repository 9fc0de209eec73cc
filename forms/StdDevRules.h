#pragma once
// Rules of the standard list forms that need no window: how a definition row's texts
// are read, which columns a clone copies, how database messages are mapped, how a
// group tab's caption becomes a condition and which dates a date-range kind means.
#include "DbTypes.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TField;

// --- Definition row ---------------------------------------------------------------------
// The mandatory columns of "ADI,KODU,": every name that a comma ends. A last name
// without its comma is not one.
QStringList MandatoryFieldNames(const QString& zorunluAlan);
// The label overrides of "Comp=Text;Comp2=Text2;": pairs ended by ";" that hold "=".
QList<QPair<QString, QString>> LabelOverrides(const QString& etiketler);

// --- Clone ------------------------------------------------------------------------------
struct TCloneRules {
    QStringList ignore;        // names a derived form asked to leave out
    bool vorel = false;        // the "VOREL" program's integer DURUM/MUHFC/FISNO columns
};
// True when the clone copies the value of this field (the index-th of its dataset).
bool CloneCopiesField(const TField& field, int index, const QVariant& value, const TCloneRules& rules);

// --- Database messages ------------------------------------------------------------------
// A delete refused because other rows refer to the row: the server's messages (old
// and new forms, with or without the driver's prefix) and the embedded engine's.
// table gets the referring table when the message names it.
bool IsForeignKeyDeleteError(const QString& message, QString& table);
// A key clash on the first field: the server's primary key message or the embedded
// engine's unique-constraint message on that field.
bool IsKeyClash(const QString& message, const QString& firstField);
// Whether a counter repair applies to the first field: an integer whose upper-case
// name ends with its first "ID".
bool CounterRepairField(const TField& first);
// The text shown after a failed post: " 'ADI' alanını doldurmak zorundasınız!" for a
// required-field message, else the message and " Hatası Düzeltildi".
QString PostErrorText(const QString& message);

// --- Group tabs -------------------------------------------------------------------------
struct TTabCondition {
    bool all = false;          // "HEPSI"/"ALL": no condition
    QString value;             // the caption's value part
    bool numeric = false;      // the caption held "::"
};
TTabCondition ParseTabCaption(const QString& caption);
// The tab's condition on the column: empty for all; the column "TARIH" compares with
// the date of the value; a "::" caption compares with a number (quoted when it is none);
// else with the quoted text. Dates are written for the engine.
QString TabConditionSql(const QString& column, const QString& caption, SqlDialect dialect);

// --- Dates ------------------------------------------------------------------------------
// The dates of a date-range kind: 1 today, 2 this month, 3 this year, 4 today to the end
// of the month, any other the accounting period.
void DateRangeOfKind(int kind, const QDate& today, const QDate& periodStart, const QDate& periodEnd, QDate& start,
                     QDate& end);
// The period menu: 0 today, 1 this week (Monday to Sunday), 2 this month, 3 last month,
// 4 this year.
void DatePeriod(int choice, const QDate& today, QDate& start, QDate& end);
QStringList DatePeriodCaptions();
// " (CONVERT(NVARCHAR(10),col,121) BETWEEN 'd1' AND 'd2')", or the column compared as
// it is for the tables that store plain dates.
QString DateRangeSql(const QString& column, const QString& tableName, const QDate& start, const QDate& end,
                     SqlDialect dialect);
// A record count as the counter shows it: whole numbers, never in exponent form.
QString RecordCountText(qint64 count);
