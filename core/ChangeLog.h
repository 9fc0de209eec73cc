#pragma once
// The change log: one row in table LOG for each changed or deleted record while a
// user is logged in. The formatter is kept apart from the writer so that its texts
// can be checked without a database.
#include "DDField.h"

#include <QList>
#include <QString>
#include <QVariant>

class TZenkoraDB;

// One field of the logged row.
struct TLogField {
    QString name;
    TFieldType type = TFieldType::ftString;
    QVariant oldValue;
    QVariant value;
};

struct TChangeLogRow {
    QString islem;        // "YENILE" or "SIL"
    QString table;
    QString kayitNo;
    QString degisiklik;
    QString icerik1;
};

// "NAME" padded to 12, ":", [" " old "\t-->"], " " value, CR.
QString ChangeLogLine(const QString& name, const QString& value, bool changed, const QString& oldValue);

// The row for a posted changed record; false when nothing is to be written (no field
// that is not a plain blob changed).
bool ComposeUpdateLog(const QString& table, const QString& keyText, const QList<TLogField>& fields,
                      TChangeLogRow& out);
// The row for a deleted record.
TChangeLogRow ComposeDeleteLog(const QString& table, const QString& keyText, const QList<TLogField>& fields);

// The condition on LOGLISTESI that finds the log rows of one record. The writer cuts
// the key and table name to the width of their columns (25/15 characters for a change,
// 50/50 for a delete), so every cut it makes is matched.
QString RecordHistoryFilter(const QString& table, const QString& keyText);

// Writes the row (all values bound). A failure is shown as "Log Kaydedilemedi; " + the
// database's message and is not raised.
void WriteChangeLog(TZenkoraDB& db, const TChangeLogRow& row);
