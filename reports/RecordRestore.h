#pragma once
// Putting a deleted record back from its change-log row. The log keeps the deleted
// row as one "NAME        : value" line per field (ChangeLog.h); the restore reads
// those lines against the table's real fields and inserts the row again with every
// value bound as a parameter of its field's type, so no logged text ever becomes SQL.
#include "DDField.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <stdexcept>

class TZenkoraDB;

// A field of the table the row goes back into.
struct TRestoreField {
    QString name;
    TFieldType type = TFieldType::ftString;
};

// The INSERT of a restored row: the table's own column names and their bound values.
struct TRestoreInsert {
    QStringList columns;
    QVariantList values;
    // " INSERT INTO [T]([A],[B]) VALUES (?,?) "
    QString Sql(const QString& table) const;
};

// A logged value that cannot be read as its field's type (a date that is no date).
class ERestoreValueError : public std::runtime_error {
public:
    explicit ERestoreValueError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// The columns and values of the logged lines. A line counts when it holds ":" and the
// text before the first ":" (trimmed) names a field that is not an auto-increment one
// (the table gives a new key); its value is the text after that ":", at most 1000
// characters, without the empty-date text "30.12.1899", trimmed; an empty value is left
// out (the column stays NULL). Values by type:
//   numbers: read with the program's decimal separator (or "."), 0 when no number;
//   Booleans: TRUE/1/-1 true, FALSE/0 false (any letter case), anything else left out;
//   dates and times: "hh:mm[:ss]" a time of day, "dd.mm.yyyy" a date,
//     "dd.mm.yyyy hh:mm:ss" a date with its time (a date field keeps the date only);
//     ERestoreValueError for a text that is none of these;
//   anything else: the text.
TRestoreInsert BuildRestoreInsert(const QList<TRestoreField>& fields, const QString& logLines);

// The table name of a log row, when it names a table of the connection's database:
// a plain name (letters, digits, "_"; brackets around it are dropped) that the
// catalogue lists as a table. Empty otherwise.
QString RestorableTable(TZenkoraDB& db, const QString& logTable);

// Inserts the logged row into the table (RestorableTable must have accepted it); the
// database's failure rises as EDatabaseError; a value that cannot be read, or a log
// whose lines name no field of the table, as ERestoreValueError (nothing written).
void RestoreLoggedRecord(TZenkoraDB& db, const QString& table, const QString& logLines);
