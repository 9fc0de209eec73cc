#pragma once
// Exports of a list as the user sees it: every row, the visible columns in view order,
// into a workbook (.xlsx), an HTML table, an XML document or a tab-separated text file.
// The old binary workbook (.xls) cannot be written by the workbook library the program
// uses; where that format is asked for, .xlsx is written.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

#include "DDField.h"
#include "GridModel.h"
#include "GridOutput.h"

class TDataGrid;

// The rows of a grid: captions, field types, the stored values and the texts shown.
struct TGridTable {
    QStringList captions;
    QList<TFieldType> types;
    QList<QVector<QVariant>> values;
    QList<QStringList> texts;
    // A table read from a grid (GridTable) keeps values and texts empty and reads each
    // row from the grid when a writer reaches it, so that a long list is not held a
    // second time; it is then good while the grid lives. TakeRows fills values and texts.
    // A writer that needs the texts of some columns only says which (wantText, one flag
    // per column); the others then come empty.
    int readerRows = 0;
    std::function<void(int row, QVector<QVariant>& values, QStringList& texts, const QVector<bool>* wantText)> readRow;
    int RowCount() const { return readRow ? readerRows : int(values.size()); }
    void Row(int row, QVector<QVariant>& rowValues, QStringList& rowTexts, const QVector<bool>* wantText = nullptr) const;
    void TakeRows();
    // How the grid shows each column: its display format (the layouts' masks) and
    // alignment.
    QStringList formats;
    QList<Qt::Alignment> alignments;
    // The footer under the rows, when the grid shows one: per column the summary, its
    // value, the text shown ("Toplam: 1.234,50") and the summary's format.
    bool hasFooter = false;
    QList<TSummaryKind> footerKinds;
    QVector<QVariant> footerValues;
    QStringList footerTexts;
    QStringList footerFormats;
    // A grouped list: per entry of values and texts what it is (a row, a group's own row
    // with its caption in the first text, a group footer whose values are the summaries)
    // and its grouping level; empty when every entry is a row. The group footers'
    // summary and format per column.
    QList<TGridLine::Kind> lineKinds;
    QList<int> lineLevels;
    int groupLevels = 0;
    QList<TSummaryKind> groupFooterKinds;
    QStringList groupFooterFormats;
    TGridLine::Kind KindOf(int entry) const { return lineKinds.value(entry, TGridLine::Row); }
};
TGridTable GridTable(TDataGrid& grid);

// A caption made fit to be a file name: path separators, characters that are not
// allowed in a file name and control characters become "_", leading dots and blanks go.
// "Liste" when nothing is left.
QString ExportFileBase(const QString& caption);
// The workbook's name: the file base cut to 25 characters, "_" + year + "_" + month +
// "_" + day (no leading zeros), the random number 0-99 and ".xlsx".
QString ExcelExportFileName(const QString& caption, const QDate& day, int random);

// Writers; failures rise as std::runtime_error and leave no partial file under the name.
// The workbook writes numbers and dates as such, in the columns' display formats, unless
// displayedNumbers, which writes the texts the grid shows; the footer's and the group
// footers' summaries are numbers under their label ("Toplam: " in the number format);
// a grouped list's rows carry outline levels, a group's own row above its content. The
// HTML table keeps the columns' alignment, the group rows and footers and the footer.
void WriteGridXlsx(const TGridTable& table, const QString& path, bool displayedNumbers);
void WriteGridHtml(const TGridTable& table, const QString& title, const QString& path);
void WriteGridXml(const TGridTable& table, const QString& path);
