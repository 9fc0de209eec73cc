#pragma once
// Rowset files: a table's rows as XML in the recordset persistence layout the Windows
// programs read and write (a schema block naming the columns, then one z:row element
// per row with a column's value as an attribute; a NULL value has no attribute).
// The dictionary's exchange and the text layouts' XML route both use it.
//
// Reading refuses a document type declaration, so no entity is ever expanded.
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

struct TXmlRowsetColumn {
    QString name;
    QString type = QStringLiteral("string");  // "int", "string", "dateTime", "float", "boolean"
    int width = 0;                             // characters of a string column, 0 when unlimited
};

struct TXmlRowset {
    QVector<TXmlRowsetColumn> columns;
    // Each row: column name -> value; a column missing from the map is NULL.
    QVector<QMap<QString, QString>> rows;
    QStringList columnNames() const;
};

QByteArray WriteXmlRowset(const TXmlRowset& rowset);
// The rowset of the text; a text that is not a rowset file (or holds a document type
// declaration) throws std::runtime_error with the reason.
TXmlRowset ReadXmlRowset(const QByteArray& xml);
