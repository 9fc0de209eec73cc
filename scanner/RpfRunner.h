#pragma once
// The text-layout runner: loads a layout from "Tsr/" under the application folder,
// fills it (TextLayout.h) and hands the lines to the output that the layout name, the
// program-wide list output type and the output settings choose: the text output
// window, the raw printer, an Excel export, a text file, an XML file or a list report.
#include "PrintOutcome.h"

#include <QString>
#include <QStringList>

#include <functional>

class TDDSet;

// What the printer route prints.
struct TRpfPrintRequest {
    QStringList Lines;
    QString Header1;       // the page header lines repeated after each page break
    QString Header2;
    QString PrinterName;   // empty: the user chooses
    bool LongBill = false; // print through DosPrintBill
};

// The outputs a run can end in. The program uses the default set; tests install their
// own to see which output a run took and with what.
class IRpfOutputs {
public:
    virtual ~IRpfOutputs() = default;
    virtual TPrintOutcome Window(const QString& caption, const QStringList& lines) = 0;
    virtual TPrintOutcome Printer(const TRpfPrintRequest& request) = 0;
    virtual TPrintOutcome Excel(TDDSet* detail, const QString& name) = 0;
    virtual TPrintOutcome TextFile(const QString& name, const QStringList& lines) = 0;
    virtual TPrintOutcome Xml(TDDSet* detail, const QString& fileName) = 0;
    // The list report host, built from the text layout.
    virtual TPrintOutcome ListHost(const QString& name, TDDSet* header, TDDSet* detail) = 0;
    // A ".FR3" list layout run over the detail dataset.
    virtual TPrintOutcome Fr3List(const QString& fr3Name, TDDSet* detail) = 0;
    // Opens the layout file in the editor.
    virtual TPrintOutcome EditLayout(const QString& path) = 0;
    // The operation password check before a layout may be edited.
    virtual bool AskOperationPassword(const QString& operation) = 0;
};

// The outputs of the program.
class TRpfOutputs : public IRpfOutputs {
public:
    TPrintOutcome Window(const QString& caption, const QStringList& lines) override;
    // The printer chooser selects the named printer (exact name, else the last entry
    // containing it) and prints without showing itself; without a name or a match it
    // is shown, and a cancel prints nothing.
    TPrintOutcome Printer(const TRpfPrintRequest& request) override;
    TPrintOutcome Excel(TDDSet* detail, const QString& name) override;
    TPrintOutcome TextFile(const QString& name, const QStringList& lines) override;
    TPrintOutcome Xml(TDDSet* detail, const QString& fileName) override;
    TPrintOutcome ListHost(const QString& name, TDDSet* header, TDDSet* detail) override;
    TPrintOutcome Fr3List(const QString& fr3Name, TDDSet* detail) override;
    TPrintOutcome EditLayout(const QString& path) override;
    bool AskOperationPassword(const QString& operation) override;
};

// The report engine's routes of the program's outputs. The report library registers
// them (this library cannot link it); a route left unset fails with a message naming
// the missing engine.
struct TRpfReportRoutes {
    std::function<TPrintOutcome(const QString& name, TDDSet* header, TDDSet* detail)> ListHost;
    std::function<TPrintOutcome(const QString& fr3Name, TDDSet* detail)> Fr3List;
    // The workbook export of the detail dataset.
    std::function<TPrintOutcome(TDDSet* detail, const QString& name)> Excel;
};
void SetRpfReportRoutes(TRpfReportRoutes routes);

// nullptr restores the program's outputs.
void SetRpfOutputs(IRpfOutputs* outputs);
IRpfOutputs& RpfOutputs();

// Where the filled lines go.
enum class TRpfRoute { None, Window, Printer, Excel, TextFile, Xml, ListHost, Fr3List };

// The routing table: the layout name (upper-cased), the list output type after its
// adjustment, and the folio/invoice output setting (used only for the folio and
// invoice layouts).
TRpfRoute RpfRoute(const QString& upperName, int listOutputType, int folioOutput);

// Fills the layout and routes it. A missing layout shows "<path> Form Dosyası
// Bulunamadı" and ends with ETextLayoutAbort (the silent abort, carrying the failed
// outcome); so does a missing detail field the user did not want to skip.
TPrintOutcome RunRpfReport(const QString& name, TDDSet* header, TDDSet* detail, const QString& printerName);

// Writes "Tsr/" + the first 8 characters of the name + ".Rpf" when it does not exist:
// one line per field of the dataset, "<field>       :        [<field>]". A failure is
// shown in an information box.
void CreateDefaultRpfLayout(TDDSet* dataset, const QString& name);


// Writes the dataset's rows in the XML persistence format of ADO recordsets (the
// rowset schema followed by one z:row per row). Throws std::runtime_error when the
// file cannot be written.
void SaveDatasetAsAdoXml(TDDSet* dataset, const QString& path);
