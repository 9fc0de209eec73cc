#pragma once
// The reporting tool's ".fr3" side: a layout built from a report's grid view (title with
// logo or company line, caption and criteria text, page header and footer texts, one
// group header and footer per grouped column, a header, data and total cell per visible
// column, record count and page numbers), for laser printers or, with a dot-matrix page
// and taller bands, for dot-matrix printers; and the one data module that holds the
// report object the preview shows and the column designer stores.
//
//   TReportPrintPage page;                     // the grid print link's page
//   BuildGridLayout(frx, designer, view, TReportLayoutKind::Laser, page);
//   frx.Prepare();
#include "LookRepository.h"

#include "FrxReport.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class TZnqGridView;
class TZnqReportDesigner;

enum class TReportLayoutKind { Laser = 0, DotMatrix = 1 };

// The page of the grid print link: paper, orientation, margins and header and footer
// sizes in thousandths of a millimetre, and the three header and footer titles.
// The defaults are the grid link's: A4 landscape, 8 mm margins, 6.35 mm header and footer.
struct TReportPrintPage {
    double PaperWidthMm = 210;     // portrait width
    double PaperHeightMm = 297;    // portrait height
    bool Landscape = true;
    int MarginLeft = 8000, MarginRight = 8000, MarginTop = 8000, MarginBottom = 8000;
    int HeaderSize = 6350, FooterSize = 6350;
    QString HeaderLeft, HeaderCenter, HeaderRight;
    QString FooterLeft, FooterCenter, FooterRight;
};

// The styles of a grid view that the layout takes over; one not set leaves the cells'
// defaults.
struct TReportToolStyles {
    std::optional<TLookStyle> Background;                 // caption of the title
    std::optional<TLookStyle> Content;                    // data cells when ContentOdd is not set
    std::optional<TLookStyle> ContentEven;                // highlight of data cells on even lines
    std::optional<TLookStyle> ContentOdd;                 // data cells
    std::optional<TLookStyle> Footer;                     // total cells
    std::optional<TLookStyle> Group;                      // group header cells
    std::optional<TLookStyle> GroupFooterSortedSummary;   // group footer cells
    std::optional<TLookStyle> Header;                     // column header cells
};
// The styles named by a grid style sheet (content, even and odd rows, group rows and
// header), looked up in the shared style repository; the sheet names no others.
TReportToolStyles ReportToolStylesFromSheet(const TGridStyleSheet& sheet);

// A layout currency format: every ",0.00" becomes "#,##0.00".
QString ReportCurrencyFormat(const QString& displayFormat);

// A name for a new object of that class that no object of the layout has: the class
// name without its leading "T" and "frx", followed by the first free number
// ("TfrxMasterData" -> "MasterData1").
QString FrxUniqueName(const TFrxLayout& layout, const QString& className);

// Clears `frx` and builds the layout of the view into it, bound to the definition's
// data ("MasterDataSet"). Empty right-hand header and footer titles of `page` get the
// date and time and the page numbers, as the grid print link shows them. Errors of the
// engine rise as EFrxError.
void BuildGridLayout(TFrxReport& frx, TZnqReportDesigner& designer, const TZnqGridView& view, TReportLayoutKind kind,
                     TReportPrintPage& page, const TReportToolStyles& styles = {});

// What the data module cannot do on its own: the layout designer (an editor that
// writes its saves back through frxDesigner1SaveReport).
struct TReportToolDMHooks {
    std::function<void(TFrxReport& frx)> OpenDesigner;
};
TReportToolDMHooks& ReportToolDMHooks();

// The reporting tool's data module: one for the whole run (fReportToolDM()).
class TfReportToolDM {
public:
    TfReportToolDM();
    TfReportToolDM(const TfReportToolDM&) = delete;
    TfReportToolDM& operator=(const TfReportToolDM&) = delete;

    int FFRReportType = 0;                       // 0 laser, 1 dot matrix: of the last build
    QPointer<TZnqReportDesigner> FDesigner;      // where the designer's saves go; not owned
    QPointer<TZnqGridView> DBG;                  // the view the next build reads; not owned
    TReportPrintPage GridPrintPage;              // the grid print link's page
    TReportToolStyles Styles;
    TFrxReport frx;

    // Builds the layout of DBG into frx. For design it also becomes the definition's
    // ".fr3" design (marked changed) and the designer opens on it.
    void ACreateFRDesingExecute(TZnqReportDesigner* ADesigner, int AFRReportType, bool AForDesign);
    void SetReportDesign(TZnqReportDesigner* ADesigner) { FDesigner = ADesigner; }
    // "ReportFilterText" and "FirmaUnvanı" (ASCII letters compared in upper case) are
    // empty texts; other names are left to the engine (false).
    static bool frxGetValue(const QString& name, QVariant& value);
    // A save of the designer: save-as asks for a file and writes the layout there;
    // otherwise the layout replaces the design of FDesigner, marked changed. True.
    bool frxDesigner1SaveReport(TFrxReport& report, bool saveAs);
};
TfReportToolDM& fReportToolDM();
