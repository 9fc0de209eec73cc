#pragma once
// The FastReport runners over the layouts of the FR3 folder: the scanner's kitchen
// ticket and bill (RunFr3Report), the list runner the text-layout runner hands ".FR3"
// names to (RunFr3ListReport), the list host that turns a text design into a list
// report, and the design refresh from the FTP server that comes before every run.
//
// InstallReportEngine connects them to the scanner and the text-layout runner, which
// cannot link this library; the program block calls it once at start-up.
#include "PrintOutcome.h"

#include <QString>

class TDDSet;
class TDataGrid;
class TFFastReport3;

// Prints a layout of the FR3 folder over up to four datasets ("frDB".."frDB4"; "frDB"
// is never opened by the report) on the printer, without a dialog. A missing
// layout is a failed print: the starting layout is written under its name, opened in
// the text editor (never modally) and the outcome names the file. A layout still
// unchanged from that starting layout is refused the same way, so that nothing prints
// (and nothing gets marked) from a design nobody has made yet. Errors of loading,
// preparing and printing give a failed outcome; a refused list right ends the
// caller's operation with the silent abort after its error box.
TPrintOutcome RunFr3Report(const QString& layoutName, TDDSet* dataSet1, TDDSet* dataSet2, TDDSet* dataSet3,
                           TDDSet* dataSet4, bool pagePrompt, const QString& printerName);
// The same run in two steps for a caller that marks what printed in a transaction:
// everything up to the print (design refresh, right, loading, preparing, the printer
// box) happens here; the job's Send prints. Inside unattended work (Unattended.h) the
// design refresh is skipped (the layout on disk is used) and the preview opens beside
// the program without waiting.
TTicketJob PrepareFr3Report(const QString& layoutName, TDDSet* dataSet1, TDDSet* dataSet2, TDDSet* dataSet3,
                            TDDSet* dataSet4, bool pagePrompt, const QString& printerName);

// Fetches the design from the FTP server when its local copy is missing or its recorded
// version ("Rapor Versiyon"/name) differs, unless "ftp"/"Raporlari Otomatik ftp
// sitesinden guncelle" is "0". folderName is a folder of the program folder ("FR3").
void RefreshReportFromFtp(const QString& reportName, const QString& folderName, const QString& version);

// Runs a list layout of the FR3 folder over the dataset: previewed at once when the
// report filter form is open or the user level is 5 or less, otherwise as the output
// question (TFRSor) says. A missing layout is offered to be created.
TPrintOutcome RunFr3ListReport(const QString& layoutName, TDDSet* dataSet);

// Runs a record layout of the FR3 folder over up to six datasets ("frDB".."frDB5";
// "frDB6" is dataSet6 or the branch table). directPrint prints without asking; otherwise
// mailIt starts the mail choice and, above user level 5, the output question decides.
// Printing goes to RecordReportPrinter, else to the printer the print dialog gives. A
// missing layout is written from the starting layout and opened for design.
TPrintOutcome RunFr3RecordReport(const QString& layoutName, TDDSet* dataSet1, TDDSet* dataSet2, TDDSet* dataSet3,
                                 TDDSet* dataSet4, TDDSet* dataSet5, TDDSet* dataSet6, bool directPrint, bool mailIt);

// Writes the default text list layout of the grid's columns to "TSR/<name>" unless that
// file exists.
void CreateDefaultLstLayout(const TDataGrid& grid, const QString& layoutName, const QString& title);

// The name upper-cased with the text after its last "." replaced by the extension
// (given with its dot, upper-cased); a name without "." only upper-cased.
QString ReplaceFileExtension(const QString& fileName, const QString& extension);

// The list host route of the text-layout runner: the text design "Tsr/<name>" becomes
// a list report over the header dataset, is saved once as "<name without .RPR>.FR3" in
// the FR3 folder and previewed.
TPrintOutcome RunListHostReport(const QString& name, TDDSet* header);

// Fills the objects every runner fills when the layout has them: the logo pictures
// from "LOGO/LOGO.JPG" ("Logo" too when asked), "Unvan1", "Unvan2", "Kosullar",
// "Baslik", and the user's name into "YetkiliAdi", "Yetkili", "Yetkili2" when asked.
void FillFr3StandardObjects(TFFastReport3& host, bool logoObject, bool userObjects);

// Connects the runners above to the scanner's FastReport paths and to the text-layout
// runner's list-host, FastReport list and Excel routes.
void InstallReportEngine();
