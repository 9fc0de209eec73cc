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
// and one section "[~OptionsView]" with ShowTotalRow=0 and ShowTotalColumn=0 where the
// row of column totals (at the bottom) or the column of row totals (at the right) is
// left out (both shown by default).
// A design in another form (a binary stream) cannot be read: the cross-tab is not
// shown, and the stored bytes stay as they are.
//
// The cross-tab designer writes a design back into its stored text: only the keys of
// what changed are written, in place, and everything else (unknown keys and sections,
// comments, the order, the line ends) stays byte for byte; a design that did not change
// leaves the stored bytes as they were.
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
    QString Key;         // the name of its section
    QString FieldName;
    QString Caption;
    TPivotArea Area = TPivotArea::None;
    int AreaIndex = 0;
    TSummaryKind Summary = TSummaryKind::Sum;
    bool operator==(const TPivotField&) const = default;
};

struct TPivotDesign {
    QList<TPivotField> Fields;   // by area index
    bool ShowTotalRow = true;      // the row of the columns' totals, at the bottom
    bool ShowTotalColumn = true;   // the column of the rows' totals, at the right
    // Reads a stored design; an empty design when it is not in the text form above or
    // names no data field.
    static TPivotDesign Read(const QByteArray& stored);
    // Whether the stored bytes are a design of another form, which cannot be read.
    static bool IsForeign(const QByteArray& stored);
    // The stored text with this design written into it (see above). Over bytes of
    // another form, a new text.
    QByteArray Write(const QByteArray& stored) const;
    // A section name for a new field of the design: the stored section of the field that
    // the design does not use any more, else the field's name made unique.
    QString NewKey(const QString& fieldName, const QByteArray& stored) const;
    QList<TPivotField> InArea(TPivotArea area) const;
    bool IsEmpty() const { return InArea(TPivotArea::Data).isEmpty(); }
    bool operator==(const TPivotDesign&) const = default;
};

// The summaries a data field offers, with their Turkish names: "Toplam", "Sayı",
// "Ortalama", "En Az", "En Çok".
QList<TSummaryKind> PivotSummaryKinds();
QString PivotSummaryName(TSummaryKind kind);

// The cross-tab as a sheet: the header rows (the column fields' values, then the data
// fields' captions), then a row a combination of row-field values and the grand total
// row; the first columns hold the row fields' values, the last ones the row totals.
// Cells are texts (headers) or numbers (summaries); a missing combination is empty.
struct TPivotSheet {
    QList<QList<QVariant>> Cells;
    int HeaderRows = 0;
    int HeaderColumns = 0;
    bool HasTotalRow = true;   // the last row holds the totals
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
