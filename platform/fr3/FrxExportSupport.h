#pragma once
// What the export writers share: the pages of a range, a file written whole or not
// at all, a cell's typed value, and a small ZIP writer for the OpenDocument files.
#include "FrxExport.h"
#include "FrxPrepared.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

// The 0-based first and last page of a range.
QPair<int, int> FrxPageSpan(const TFrxPreparedPages& pages, TFrxPageRange range);
// Throws EFrxError when the file cannot be written; an old file stays as it was.
void FrxSaveExport(const QString& path, const QByteArray& bytes);

// A text of the pages as a spreadsheet cell: a number or a date when the text showed
// one value of that kind, else the text.
struct TFrxCellValue {
    enum class TType { Text, Number, Date };
    TType Type = TType::Text;
    QString Text;
    double Number = 0;
    QString NumberFormat;   // empty: the spreadsheet's general format
    QDateTime DateTime;
    bool HasTime = false;
};
TFrxCellValue FrxCellValue(const TFrxPreparedObject& object);
// The cells of a grid, row by row. A layout object's numbers share its thousands
// grouping: where one of its texts shows a separator ("1.234,50"), its smaller numbers
// ("12,50") get the grouped format too.
QList<QList<TFrxCellValue>> FrxGridCellValues(const TFrxGrid& grid);

// Little-endian integers, as the binary formats store them.
QByteArray FrxLe16(quint16 v);
QByteArray FrxLe32(quint32 v);

// A ZIP archive of stored (or deflated) entries, in the order added.
class TFrxZip {
public:
    void Add(const QString& name, const QByteArray& data, bool compress = true);
    QByteArray Finish();

private:
    QByteArray m_body, m_directory;
    int m_count = 0;
};
