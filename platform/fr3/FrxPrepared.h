#pragma once
// A prepared report: its pages with every object placed and its text worked out,
// ready to be painted on a preview, a printer or a PDF, or exported. Positions are in
// layout pixels (96 per inch) from the paper's top-left corner.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;

// How a text or shape looks; shared by every copy an object leaves on the pages.
struct TFrxDrawStyle {
    QString FontFamily = QStringLiteral("Arial");
    double FontSizePt = 10;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    QColor FontColor = Qt::black;
    QColor Fill;                     // invalid: none
    Qt::Alignment Align = Qt::AlignLeft | Qt::AlignTop;
    bool WordWrap = true;
    int Frame = 0;                   // 1 left, 2 right, 4 top, 8 bottom
    double FrameWidth = 1;
    QColor FrameColor = Qt::black;
    Qt::PenStyle FrameStyle = Qt::SolidLine;
    double GapX = 2, GapY = 1;
    bool Ellipse = false;            // shapes
    bool Diagonal = false;           // lines
    int Rotation = 0;                // degrees, texts
    bool Monospace = false;          // dot-matrix text on a character grid
    // Dot-matrix printer pitches: condensed (17 characters an inch) and wide (double
    // width); the grid's cells are as wide as the pitch's characters.
    bool Condensed = false, Wide = false;
    int Cpi = 10;                    // dot-matrix pitch: 10, 12 or 15 characters an inch
    bool Superscript = false, Subscript = false;
    // The character grid of dot-matrix text (layout pixels): each character takes one
    // cell, each line of the text (lines split by the engine) one line of the grid,
    // with the baseline `GridAscent` below the line's top. Zero: no grid.
    double GridCharWidth = 0, GridLineHeight = 0, GridAscent = 0;

    // The font for drawing on a device whose painter maps one layout pixel to
    // `scale` device pixels.
    QFont Font(const QPaintDevice* device = nullptr) const;
};
using PFrxDrawStyle = std::shared_ptr<const TFrxDrawStyle>;

struct TFrxPreparedObject {
    enum class TKind { Text, Line, Picture, Shape };
    TKind Kind = TKind::Text;
    QRectF Rect;
    QString Text;
    // The value when the text is one expression (a spreadsheet cell keeps numbers as numbers).
    QVariant Value;
    PFrxDrawStyle Style;
    QImage Image;
    QString Name;       // the layout object it came from
};

// An entry of the report's outline: the outline text of a band where it was printed.
struct TFrxOutlineEntry {
    QString Text;
    int Level = 0;          // 0 at the top; a group's rows one deeper than the group
    double Top = 0;         // layout pixels from the paper's top
};

struct TFrxPreparedPage {
    double WidthMm = 210, HeightMm = 297;
    bool Landscape = false;
    bool DotMatrix = false;          // laid out on the character grid of a dot-matrix printer
    std::vector<TFrxPreparedObject> Objects;
    std::vector<TFrxOutlineEntry> Outline;   // in the order printed

    double WidthPx() const;
    double HeightPx() const;
};

using TFrxPreparedPages = std::vector<TFrxPreparedPage>;

// A range of pages, 1-based and inclusive; {0, 0} is every page.
struct TFrxPageRange {
    int From = 0, To = 0;
    static TFrxPageRange All() { return {}; }
    static TFrxPageRange Page(int n) { return {n, n}; }
};

// The character grid of dot-matrix pages. Layouts place their objects on a grid of 10
// characters an inch and lines `DesignLine` layout pixels apart; printed, a line of the
// grid is as tall as the grid font's ascent and descent over every letter of the
// alphabet (accents and cedillas included), so that no glyph is cut. Layout pixels.
struct TFrxGridMetrics {
    double CharWidth = 9.6;
    double DesignLine = 17;
    double LineHeight = 17;
    double Ascent = 13;     // from a line's top to its baseline
};
const TFrxGridMetrics& FrxGridMetrics();
// The width of one character of a dot-matrix style in 1/120 inch: 12 at 10 an inch,
// 10 at 12 and 8 at 15; condensed 7 (from 10 an inch) or 6 (from 12); twice that wide.
int FrxGridPitchUnits(bool condensed, bool wide, int cpi = 10);
// The same in layout pixels.
double FrxGridCharWidth(bool condensed, bool wide, int cpi = 10);
// Where `used` cells of the grid start among `cells` under an alignment: at the start,
// at the end (`atEnd`) or in the middle (`centred`).
int FrxGridOffset(int cells, int used, Qt::Alignment align, Qt::Alignment atEnd, Qt::Alignment centred);

// Paints one page; the painter's transform maps layout pixels to the device (e.g. a
// scale of dpi/96).
void FrxPaintPage(QPainter& painter, const TFrxPreparedPage& page);
// A 96-dpi device for measuring text the way it is laid out.
QPaintDevice* FrxMeasureDevice();
