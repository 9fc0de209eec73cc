#pragma once
// Puts a dataset into a new spreadsheet workbook (.xlsx) under the standard three-row
// heading of the program's lists (product word, institution, date, time and the title),
// or into a semicolon-separated text file. The dataset's visible fields are exported
// (TField::SetVisible hides one).
//
// The workbook is always written to a file of the EXPORT folder; where the settings ask
// for the workbook to be shown, that file is then opened with the desktop's program for
// it through the file opener below.
#include <QString>

#include <functional>

class TDDSet;

// Writes the dataset as the workbook ExportFolder() + sheet name + ".xlsx", the sheet
// name being the title without , \ / * [ ] ? ( ) : " ' (control characters become "_")
// and cut to 30 characters. With "Excel"/"CSV formatinda kaydet" (this computer) at "1"
// it writes ExportDatasetToCsv(ExportFolder() + sheet name) instead. The workbook is
// opened when "Excel"/"Exceli acmadan kaydet" (this computer) is "0". Gives the file
// written; failures of the file rise as std::runtime_error.
QString ExportDatasetToExcel(TDDSet* DataSet, const QString& Title);

// The detail export of the list forms: the sheet is named "Zenkora", the file is
// ExportFolder() + the cleaned title (or "Zenkora" when nothing of it is left) +
// ".xlsx", opened when the company-wide "Excel"/"Exceli Açmadan Kaydet" is "0". Closes
// the shared query FSDM->q at the end, however it ends. Gives the file written.
QString ExportDetailToExcel(TDDSet* DataSet, const QString& Title);

// Writes every row of the dataset, from the first, as a Windows-1254 text file with
// CR LF line ends: a line of the quoted names of the visible fields, then one line per row, each value
// quoted (a quote inside it doubled) and followed by ";". The file is the given one
// with its name upper-cased, every ".XLS" and ".RPR" removed and ".csv" added (the
// folder is kept as given). Opened when "Excel"/"CSV formatini Open Office ile ac"
// (this computer) is "1". The dataset's position is kept. Gives the file written.
QString ExportDatasetToCsv(const QString& FileName, TDDSet* DataSet);

// Opens a written export with the desktop's program. Tests install their own; an empty
// function restores the desktop's.
// Opens a written export with the desktop's program (or the opener a test installed).
void OpenExportedFile(const QString& path);

using TExportFileOpener = std::function<void(const QString& path)>;
void SetExportFileOpener(TExportFileOpener opener);
