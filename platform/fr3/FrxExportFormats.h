#pragma once
// Every output format a prepared report can be saved in, behind one call, with the
// names and file extensions a save dialog offers. Each writer throws EFrxError when
// the file cannot be written.
#include "FrxExport.h"

#include <QList>
#include <QString>
#include <QStringList>

struct TFrxExportOptions {
    // The code page DBF text is written in (an iconv name); the file's header names it
    // so that readers decode the text the same way.
    QString DbfCodePage = QStringLiteral("CP1254");
    // Resolution of the picture exports.
    int ImageDpi = 96;
    int JpegQuality = 90;
};

struct TFrxExportFormat {
    TFrxExportKind Kind;
    QString Caption;     // shown in the export menu and the save dialog's filter
    QString Extension;   // without the dot
};
// In the order an export menu lists them.
const QList<TFrxExportFormat>& FrxExportFormats();
const TFrxExportFormat& FrxExportFormat(TFrxExportKind kind);

// Writes the pages in the given format. The picture formats write one file per page:
// `path` itself for a single page, else `path` with "_1", "_2", ... before its
// extension. Returns the files written.
QStringList FrxExportAs(TFrxExportKind kind, const TFrxPreparedPages& pages, const QString& path, const QString& title,
                        TFrxPageRange range = TFrxPageRange::All(), const TFrxExportOptions& options = {});

// Excel 2003 XML spreadsheet: one worksheet, numbers and dates typed, formats kept.
void FrxExportXmlSpreadsheet(const TFrxPreparedPages& pages, const QString& path, const QString& title, TFrxPageRange range);
// Rich text: each page's rows of texts as a table, a page break between pages.
void FrxExportRtf(const TFrxPreparedPages& pages, const QString& path, const QString& title, TFrxPageRange range);
// OpenDocument spreadsheet (numbers and dates typed) and text document (a table per page).
void FrxExportOds(const TFrxPreparedPages& pages, const QString& path, TFrxPageRange range);
void FrxExportOdt(const TFrxPreparedPages& pages, const QString& path, const QString& title, TFrxPageRange range);
// dBASE III table: one record per row of texts that fills more than one column; the
// fields are named after the layout objects of the first such row, numeric where every
// value of the column is a number.
void FrxExportDbf(const TFrxPreparedPages& pages, const QString& path, const QString& codePage, TFrxPageRange range);
// Plain text: each page's texts on a character grid, pages separated by a form feed.
void FrxExportText(const TFrxPreparedPages& pages, const QString& path, TFrxPageRange range);
// One picture per page; `format` is "png", "jpg", "bmp", "tiff" or "gif".
QStringList FrxExportImages(const TFrxPreparedPages& pages, const QString& path, const QString& format,
                            TFrxPageRange range, int dpi = 96, int jpegQuality = 90);

// The spreadsheet number format that shows a number the way the report's text shows
// it ("#,##0.00", "0", "\"₺\"#,##0.00"); empty when the text is no rendering of it.
QString FrxSpreadsheetNumberFormat(const QString& text, double value);
// True for a cell value that a spreadsheet holds as a date or a date and time.
bool FrxIsDateValue(const QVariant& v);
