#pragma once
// The standard list form's output helpers: the paper of the list printout and the opener
// of exported files. The record-history filter is the change log's own (ChangeLog.h).
#include "ChangeLog.h"

#include <QPageSize>
#include <QString>
#include <functional>

// The list printout's paper from the per-computer "Sistem"/"Liste Yazdir Kagit
// Boyutu(A4,A5,Letter,Custom)" setting; Custom reads its width and height in
// thousandths of a millimetre (a value that is no number gives A4's). Invalid for
// any other value (the printer's own paper is kept).
QPageSize ListPrintPageSize();

class TDDSet;

// The text-layout runner of the list report: fills the layout file of that name (in
// "Tsr") from the datasets and sends it where the list output kind says. The program
// registers it at start; without one the list report says it is not there.
using TListReportRunner = std::function<void(const QString& layoutName, TDDSet* header, TDDSet* detail)>;
void SetListReportRunner(TListReportRunner runner);

// The program's own workbook exports of a dataset (every field, under the product's
// heading): the list export and the detail export. Registered at start like the runner.
struct TDatasetExcelExporters {
    std::function<QString(TDDSet* dataSet, const QString& title)> ExportDataset;
    std::function<QString(TDDSet* dataSet, const QString& title)> ExportDetail;
};
void SetDatasetExcelExporters(TDatasetExcelExporters exporters);

// Opens an exported file with the desktop's program a second after it was written.
// Tests install their own; an empty function restores the desktop's.
using TGridExportOpener = std::function<void(const QString& path)>;
void SetGridExportOpener(TGridExportOpener opener);
void OpenGridExport(const QString& path);
