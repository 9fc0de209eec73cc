#pragma once
// Output of a grid's rows as the user sees them (visible columns in view order, the
// texts of the cells): printed pages, and text files for other programs.
#include <QList>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;
class TDataGrid;

// One line of a list's output. Grouped, the lines are what the grouped list shows with
// every group open: a group's own row (its caption as the screen writes it, with its
// count and summaries), its rows or inner groups, and its footer when the list shows
// group footers; not grouped, one line per row.
struct TGridLine {
    enum Kind { Row, Group, GroupFooter };
    Kind kind = Row;
    int level = -1;       // groups and footers: the grouping level, 0 the outermost
    int row = -1;         // rows: the row of the grid's model
    QString text;         // groups: the caption
    QStringList cells;    // footers: the text under each column of the model
    QList<int> rows;      // footers: the rows of the group
};
QList<TGridLine> GridLines(TDataGrid& grid);

// Prints the lines (groups with their footers) and the footer's summaries on the device, landscape, the columns scaled to the page width;
// the titles' "[Sayfa #]"/"[Page #]" and "[Toplam Sayfalar]"/"[Total Pages]" become
// the page number and count, "[Tarih Yazdırma]"/"[Date Printed]" and "[Saat Yazdırma]"
// the date and time. The number of pages printed.
int PrintGrid(TDataGrid& grid, QPagedPaintDevice& device, const QString& title, const QString& headerRight,
              const QString& footerRight);
// The rows as text: one line per line of GridLines (a group's caption in the first cell,
// a group footer's summaries under their columns), the cells separated by the separator,
// a caption line first, the footer's summaries last (all rows only; the selected rows go
// out without groups). A cell holding the separator, a quote or a line break is quoted.
QString GridRowsText(TDataGrid& grid, QChar separator, bool selectedOnly);
// Writes GridRowsText to the file in UTF-8 with a BOM; failures rise.
void ExportGrid(TDataGrid& grid, const QString& fileName, QChar separator);
