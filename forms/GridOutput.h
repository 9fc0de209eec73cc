#pragma once
// Output of a grid's rows as the user sees them (visible columns in view order, the
// texts of the cells): printed pages, and text files for other programs.
#include <QString>

class QPagedPaintDevice;
class TDataGrid;

// Prints the rows and the footer's summaries on the device, landscape, the columns scaled to the page width;
// the titles' "[Sayfa #]"/"[Page #]" and "[Toplam Sayfalar]"/"[Total Pages]" become
// the page number and count, "[Tarih Yazdırma]"/"[Date Printed]" and "[Saat Yazdırma]"
// the date and time. The number of pages printed.
int PrintGrid(TDataGrid& grid, QPagedPaintDevice& device, const QString& title, const QString& headerRight,
              const QString& footerRight);
// The rows as text: one line per row, the cells separated by the separator, a caption
// line first, the footer's summaries last (all rows only). A cell holding the separator, a quote or a line break is quoted.
QString GridRowsText(TDataGrid& grid, QChar separator, bool selectedOnly);
// Writes GridRowsText to the file in UTF-8 with a BOM; failures rise.
void ExportGrid(TDataGrid& grid, const QString& fileName, QChar separator);
