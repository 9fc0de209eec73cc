#pragma once
// Every output format a prepared report can be saved in, behind one call, with the
// names and file extensions a save dialog offers. Each writer throws EFrxError when
// the file cannot be written.
#include "FrxExport.h"

#include <QList>
#include <QString>
#include <QStringList>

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
void FrxExportRtf(const TFrxPreparedPages& pages, const QString& path, const QString& title, TFrxPageRange range,
                  bool pageBreaks = true);
// OpenDocument spreadsheet (numbers and dates typed) and text document (a table per page).
void FrxExportOds(const TFrxPreparedPages& pages, const QString& path, TFrxPageRange range, bool sheetPerPage = false);
void FrxExportOdt(const TFrxPreparedPages& pages, const QString& path, const QString& title, TFrxPageRange range,
                  bool pageBreaks = true);
// dBASE III table: one record per row of texts that fills more than one column; the
// fields are named after the layout objects of the first such row, numeric where every
// value of the column is a number.
void FrxExportDbf(const TFrxPreparedPages& pages, const QString& path, const QString& codePage, TFrxPageRange range);
// Plain text: each page's texts on a character grid, pages separated by a form feed
// (where the options ask for page breaks), in the options' code page.
void FrxExportText(const TFrxPreparedPages& pages, const QString& path, TFrxPageRange range, const TFrxExportOptions& options = {});
// One picture per page, or all pages one under the other in one picture; `format` is
// "png", "jpg", "bmp", "tiff" or "gif".
QStringList FrxExportImages(const TFrxPreparedPages& pages, const QString& path, const QString& format,
                            TFrxPageRange range, const TFrxExportOptions& options = {});
// The text of a CSV or plain-text export in the code page asked ("UTF-8" or an iconv
// name); throws EFrxError for an unknown code page.
QByteArray FrxEncodeText(const QString& text, const QString& codePage, bool byteOrderMark);

// The spreadsheet number format that shows a number the way the report's text shows
// it ("#,##0.00", "0", "\"₺\"#,##0.00"); empty when the text is no rendering of it.
QString FrxSpreadsheetNumberFormat(const QString& text, double value);
// True for a cell value that a spreadsheet holds as a date or a date and time.
bool FrxIsDateValue(const QVariant& v);
