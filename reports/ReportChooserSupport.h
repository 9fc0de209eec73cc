#pragma once
// What both report choosers share: the printer box with its fixed printer per computer or
// per report, the print dialog, the name prompt and the check of a report name typed by
// the user.
#include <QString>

class QComboBox;

// The box filled with the installed printers, the default one selected.
void FillPrinterBox(QComboBox* box);
// The print dialog; the printer chosen ("Default" for the default one), empty when cancelled.
QString AskReportPrinter();

// The fixed printer of the report choosers: section "StdPrinter" of this computer, key
// "<computer> <item> Std Yazıcı" when the printer is fixed per report (item), else
// "<computer> Std Yazıcı".
QString PinnedPrinterKey(const QString& item);
// "Rapor Seç"/"Form Adı bazinda Yazici Sabitlensin" is "1": fixed per report.
bool PrinterPinnedPerReport();
// Selects the fixed printer for the report (per report: only when one is stored for it;
// otherwise the computer's). When that leaves nothing selected, the previous selection
// comes back, or the default printer when there was none.
void SelectPinnedPrinter(QComboBox* box, bool perReport, const QString& item);
// Stores the box's text as the fixed printer of the current mode.
void PinSelectedPrinter(QComboBox* box, bool perReport, const QString& item);

// A one-line prompt (QInputDialog) with the text pre-filled; false when cancelled. A
// password prompt hides what is typed.
bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool password = false);

// A name the user gives a report that also becomes a file name: not empty, no "/", "\",
// "..", ";", control characters or leading ".". False with the reason otherwise.
bool IsSafeReportName(const QString& name, QString* why = nullptr);
