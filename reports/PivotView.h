#pragma once
// The reporting tool's cross-tab: a report's rows summed by the values of its row and
// column fields, with row, column and grand totals, built from the report's stored
// cross-tab design.
//
// The design is a text of sections, one a field (the section's name is the field's
// name unless a "FieldName" key says otherwise):
//   Area=Row | Column | Data | Filter (also "faRow", ... or 0 column, 1 row, 2 filter,
//        3 data); fields without an area take no part
//   AreaIndex=n        order within the area
//   SummaryType=Sum | Count | Min | Max | Average (or 0..4 in that order); data fields
//   Caption=...        the title shown
//   Visible=0          leaves the field out
// A design in another form (a binary stream) cannot be read: the cross-tab is not
// shown, and the stored bytes stay as they are.
#include "GridModel.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QPagedPaintDevice;
class TDDSet;

enum class TPivotArea { None, Row, Column, Data, Filter };

struct TPivotField {
    QString FieldName;
    QString Caption;
    TPivotArea Area = TPivotArea::None;
    int AreaIndex = 0;
    TSummaryKind Summary = TSummaryKind::Sum;
};

struct TPivotDesign {
    QList<TPivotField> Fields;
    // Reads a stored design; an empty design when it is not in the text form above or
    // names no data field.
    static TPivotDesign Read(const QByteArray& stored);
    QList<TPivotField> InArea(TPivotArea area) const;
    bool IsEmpty() const { return InArea(TPivotArea::Data).isEmpty(); }
};

// The cross-tab as a sheet: the header rows (the column fields' values, then the data
// fields' captions), then a row a combination of row-field values and the grand total
// row; the first columns hold the row fields' values, the last ones the row totals.
// Cells are texts (headers) or numbers (summaries); a missing combination is empty.
struct TPivotSheet {
    QList<QList<QVariant>> Cells;
    int HeaderRows = 0;
    int HeaderColumns = 0;
    bool IsEmpty() const { return Cells.isEmpty(); }
};

// Sums the dataset's rows (from the first to the last) by the design; throws
// std::runtime_error naming a field the rows lack.
TPivotSheet BuildPivotSheet(TDDSet& rows, const TPivotDesign& design);
// A cell's text as the cross-tab shows it (numbers with two decimals and thousands).
QString PivotCellText(const QVariant& cell);

// Writers; failures rise as std::runtime_error and leave no partial file.
void WritePivotCsv(const TPivotSheet& sheet, const QString& path);
void WritePivotXlsx(const TPivotSheet& sheet, const QString& title, const QString& path);
// The sheet as an HTML table under the title, and as a page of its own.
QString PivotHtml(const TPivotSheet& sheet, const QString& title);
void WritePivotHtml(const TPivotSheet& sheet, const QString& title, const QString& path);
// Prints the sheet as a table, a title above it; the pages printed.
int PrintPivot(const TPivotSheet& sheet, const QString& title, QPagedPaintDevice& device);
