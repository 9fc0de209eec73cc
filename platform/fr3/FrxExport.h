#pragma once
// Output of a prepared report: PDF, a named printer, and the spreadsheet, HTML and
// CSV exports. Every function throws EFrxError when the output cannot be written.
#include "FrxPrepared.h"

#include <QString>

// Every format; FrxExportFormats.h writes any of them and names them for a menu.
enum class TFrxExportKind { Pdf, Xlsx, Html, Csv, Xml, Rtf, Ods, Odt, Dbf, Text, Png, Jpeg, Bmp, Tiff, Gif };

enum class TFrxPdfVersion { Pdf14, PdfA1b, Pdf16 };

// The choices of an export beyond its pages; each format reads those that concern it.
struct TFrxExportOptions {
    TFrxPdfVersion PdfVersion = TFrxPdfVersion::Pdf14;
    // XLSX and ODS: a worksheet for each page instead of the pages one under the other.
    bool SheetPerPage = false;
    // CSV: the character between cells.
    QChar Separator = QLatin1Char(';');
    // CSV and plain text: "UTF-8" (CSV with a byte order mark) or an iconv code page.
    QString TextCodePage = QStringLiteral("UTF-8");
    // Plain text, RTF and ODT: a page break between the report's pages.
    bool PageBreaks = true;
    // The code page DBF text is written in (an iconv name); the file's header names it
    // so that readers decode the text the same way.
    QString DbfCodePage = QStringLiteral("CP1254");
    // Pictures: resolution, JPEG quality, and every page one under the other in a
    // single picture instead of a file per page.
    int ImageDpi = 96;
    int JpegQuality = 90;
    bool SinglePicture = false;
};

void FrxExportPdf(const TFrxPreparedPages& pages, const QString& path, const QString& title,
                  TFrxPageRange range = TFrxPageRange::All(), TFrxPdfVersion version = TFrxPdfVersion::Pdf14);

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
// With `sheetPerPage` each page has a worksheet of its own ("Sayfa 1", ...).
void FrxExportXlsx(const TFrxPreparedPages& pages, const QString& path, TFrxPageRange range = TFrxPageRange::All(),
                   bool sheetPerPage = false);
// One HTML file, each page a positioned block.
void FrxExportHtml(const TFrxPreparedPages& pages, const QString& path, const QString& title,
                   TFrxPageRange range = TFrxPageRange::All());
// One line per row of texts, quotes where needed; by default UTF-8 with BOM and ';'
// between cells, else the options' separator and code page.
void FrxExportCsv(const TFrxPreparedPages& pages, const QString& path, TFrxPageRange range = TFrxPageRange::All(),
                  const TFrxExportOptions& options = {});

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
