#pragma once
// Output of a prepared report: PDF, a named printer, and the spreadsheet, HTML and
// CSV exports. Every function throws EFrxError when the output cannot be written.
#include "FrxPrepared.h"

#include <QString>

// Every format; FrxExportFormats.h writes any of them and names them for a menu.
enum class TFrxExportKind { Pdf, Xlsx, Html, Csv, Xml, Rtf, Ods, Odt, Dbf, Text, Png, Jpeg, Bmp, Tiff, Gif };

void FrxExportPdf(const TFrxPreparedPages& pages, const QString& path, const QString& title,
                  TFrxPageRange range = TFrxPageRange::All());

// How dot-matrix pages are written for the printer.
struct TFrxDotMatrixOptions {
    QString CodePage = QStringLiteral("CP857");   // an iconv name
    bool FinalFormFeed = true;                    // after the last page too (roll paper may not want it)
};

// Prints through the printer's queue ("" or "Default": the system's default printer).
// Copies below 1 count as 1. Dot-matrix pages go to the queue raw, as the printer's
// text (FrxDotMatrixJob); other pages as one PDF document.
void FrxPrint(const TFrxPreparedPages& pages, const QString& printerName, const QString& title,
              TFrxPageRange range = TFrxPageRange::All(), int copies = 1, const TFrxDotMatrixOptions& dotMatrix = {});

// Dot-matrix pages as the printer's own text: each line of the character grid in the
// code page, one byte a character, ESC/P codes around bold (ESC E/F), italic (ESC 4/5),
// underlined (ESC - 1/0), condensed (SI/DC2), wide (ESC W 1/0), 12 and 15 characters an
// inch (ESC M, ESC g, back with ESC P) and super- and subscript (ESC S 0/1, ESC T) text, CR LF after
// each line and a form feed after each page (the last one as the options say). Rules become dashes and bars; pictures
// and shapes have no characters and are left out. Throws EFrxError when the code page
// cannot be used.
QByteArray FrxDotMatrixJob(const TFrxPreparedPages& pages, const TFrxDotMatrixOptions& options,
                           TFrxPageRange range = TFrxPageRange::All(), int copies = 1);

// One worksheet; the texts of each page laid on a grid by their positions, a page
// after the other. Cells that came from one numeric expression stay numbers.
void FrxExportXlsx(const TFrxPreparedPages& pages, const QString& path, TFrxPageRange range = TFrxPageRange::All());
// One HTML file, each page a positioned block.
void FrxExportHtml(const TFrxPreparedPages& pages, const QString& path, const QString& title,
                   TFrxPageRange range = TFrxPageRange::All());
// UTF-8 with BOM, ';' between cells, one line per row of texts, quotes where needed.
void FrxExportCsv(const TFrxPreparedPages& pages, const QString& path, TFrxPageRange range = TFrxPageRange::All());

// The rows of texts the table exports write: per row the texts left to right, with
// the column index each text falls in.
struct TFrxGridCell {
    int Column = 0;
    const TFrxPreparedObject* Object = nullptr;
};
struct TFrxGrid {
    QList<QList<TFrxGridCell>> Rows;
    int ColumnCount = 0;
};
TFrxGrid FrxBuildGrid(const TFrxPreparedPages& pages, TFrxPageRange range);
