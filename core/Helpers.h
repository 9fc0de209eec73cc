#pragma once
// Small routines the whole system calls: text helpers for SQL and sorting, the system
// language, file choosers, GUIDs, the program's version, the computer name, grid
// selections, file copy, the text editor and the calculator, pop-up hints and three
// small prompts. The folders and the database look-ups have their own headers, which
// this one brings along.
#include "Folders.h"
#include "HostInfo.h"
#include "Lookups.h"
#include "StatusText.h"
#include "TextHelpers.h"

#include <QDate>
#include <QString>
#include <QStringList>

class QAbstractItemView;

// --- Text ---------------------------------------------------------------------------------

// The number's text with "." before the decimals, as SQL reads it.
QString FloatToSqlStr(double value);
// Spreadsheet column letters: 1 (and anything below) "A", 26 "Z", 27 "AA", 52 "AZ",
// 702 and anything above "ZZ".
QString ExcelColumnName(int column);
// "dd.mm.yyyy" by character positions; EConvertError when a part is no number or the
// parts make no date.
QDate ParseDottedDate(const QString& text);

// --- System ------------------------------------------------------------------------------

// The name of the system's language with its country, e.g. "Turkish (Türkiye)"; at most
// 50 characters.
QString SystemLanguageName();
// Whether a language name names Turkish or Turkey, in English or Turkish, in capitals or
// as written.
bool IsTurkishLanguageName(const QString& name);
bool IsTurkishSystemLanguage();

// A new GUID in its standard upper-case text form without braces (36 characters).
QString NewGuidString();
// The program's version "major.minor.release.build".
QString ExeVersionString();
// The computer name (the upper-case short host name, up to 255 characters); empty when
// it cannot be read. ComputerName() (HostInfo.h) is the same cut to 50 characters.
QString ComputerNameString();

// --- Files and programs --------------------------------------------------------------------

// A file chooser with the filter ("Text files|*.txt|All|*.*") and title; the chosen file,
// empty when cancelled. Saving does not ask before replacing a file. Run through
// ExecModalDialog (PromptDialogs.h).
QString AskSaveFileName(const QString& filter, const QString& title);
QString AskOpenFileName(const QString& filter, const QString& title);
// "Desc|*.x|Desc2|*.y;*.z" as name filters: "Desc (*.x)", "Desc2 (*.y *.z)".
QStringList FileDialogFilters(const QString& vclFilter);

// Copies the whole file, replacing the target. The target is replaced only by a
// complete copy; a failure is shown in an information box and leaves it as it was.
// True when the copy is complete.
bool CopyFileStream(const QString& source, const QString& target);
// Opens the file in the user's editor ($EDITOR, else the desktop's program for it
// through xdg-open). The file name is passed as one argument, never through a shell.
void OpenInNotepad(const QString& fileName);
// Starts the first calculator installed (gnome-calculator, galculator, kcalc); an
// information box says so when there is none.
void RunCalculator();

// --- Views -------------------------------------------------------------------------------

// The column's text in each selected row, in selection order (a negative column counts
// as 0); the current row's alone when no row is selected; else nothing.
QStringList SelectedRowValues(const QAbstractItemView* view, int column);

// Shows caption and hint in a pop-up at (x, y) of at most width pixels for the seconds;
// x of -1 is the main window's width - 220, y of -1 its height - 100. A new hint
// replaces the one shown and restarts the time.
void ShowTimedHint(int x, int y, const QString& caption, int width, int seconds, const QString& hint);
// The pop-up's window (null before the first hint), for the main window and tests.
QWidget* TimedHintWindow();

// --- Prompts (run through ExecModalDialog) ---------------------------------------------------

// A prompt with an edit of at most 255 characters and the check box "Tüm aynı kelimeleri
// değiştir."; on "Tamam" the text and the check box are handed back and the result is
// true; on "İptal" nothing changes.
bool InputQueryReplaceAll(const QString& caption, const QString& prompt, QString& text, bool& replaceAll);
// The text prompt TFBilgiSor with the group caption; the typed text, empty when cancelled.
QString AskInfoText(const QString& caption);
// The number pad TFRakamGir; the typed number (with the program's decimal separator),
// 0 when cancelled or when the text is no number. The message is not shown.
double GirilenRakamiGetir(const QString& message);
