#pragma once
// Types shared by the connection layer and everything above it.
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVector>
#include <stdexcept>

// Which SQL engine a connection talks to. Only platform/ looks at it.
enum class SqlDialect { SqlServer, Sqlite };

// What the database said about a failure, in the shape the suite's handlers expect
// (number, source, description, SQL state).
struct TDbError {
    int number = 0;
    QString source;
    QString description;
    QString sqlState;
    bool connectionFailure = false;

    bool isEmpty() const { return description.isEmpty() && number == 0 && sqlState.isEmpty(); }
};

// A failed database operation. what() carries the database's message only; the SQL
// text is kept apart so that a caller decides whether to show it.
class EDatabaseError : public std::runtime_error {
public:
    EDatabaseError(TDbError e, QString sqlText)
        : std::runtime_error(e.description.toStdString()), error(std::move(e)), sql(std::move(sqlText)) {}
    TDbError error;
    QString sql;
    QString message() const { return error.description; }
    bool isConnectionFailure() const { return error.connectionFailure; }
};

// The rows of a query, fetched whole. Column values are already converted to the
// column's declared type (date-times as QDateTime, bits as bool, numbers as numbers)
// whichever engine produced them.
struct TQueryResult {
    QSqlRecord record;              // column names and types
    QVector<QVector<QVariant>> rows;
    int rowsAffected = -1;

    int columnCount() const { return record.count(); }
    int rowCount() const { return rows.size(); }
    int indexOf(const QString& column) const { return record.indexOf(column); }
    QVariant value(int row, int col) const { return rows.value(row).value(col); }
    QVariant value(int row, const QString& column) const { return value(row, indexOf(column)); }
    bool isEmpty() const { return rows.isEmpty(); }
};
