#pragma once
// Objects that print as several pieces: charts, cross-tabs, rich text, gauges, maps and
// the pictures that OLE objects carry. Each is laid out here into the engine's own
// pieces (texts, shapes, lines, pictures), so that the preview, PDF, pictures and the
// table exports show them without knowing the object: a chart's labels are texts in a
// PDF, a cross-tab's cells are cells in a spreadsheet.
#include "FrxPrepared.h"

#include <QRectF>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class IFrxDataset;
class TFrxObject;
struct TFrxFormatSettings;

// One value a script added to a cross-tab (Cross1.AddValue([rows], [columns], [cells])).
struct TFrxCrossValue {
    QVariantList Rows, Columns, Cells;
};

// What a composite object asks of the report being laid out.
class IFrxCompositeHost {
public:
    virtual ~IFrxCompositeHost() = default;
    // The value of an expression in the running report; throws EFrxError.
    virtual QVariant Evaluate(const QString& expression) = 0;
    // A text with its [expressions] worked out.
    virtual QString Expand(const QString& text) = 0;
    // A value as a memo would print it.
    virtual QString Text(const QVariant& value) = 0;
    // The dataset bound under the name, open; null (and a warning) when there is none.
    virtual IFrxDataset* Dataset(const QString& name, const QString& user) = 0;
    // Reported once in the report's warnings.
    virtual void Warn(const QString& message) = 0;
    // How far down from the object's top the page it begins on ends, and how much room
    // each page after it has (layout pixels); infinite where the object is not on a
    // band that may go on over pages.
    virtual double RoomOnPage() = 0;
    virtual double RoomOnNextPages() = 0;
    // The values the script added to the cross-tab since it last printed, taken.
    virtual std::vector<TFrxCrossValue> TakeCrossValues(const TFrxObject* cross) = 0;
};

struct TFrxCompositeResult {
    // Relative to the object's top-left corner.
    std::vector<TFrxPreparedObject> Parts;
    // How tall the content is, when it sets the object's height (a cross-tab of many
    // rows, a long rich text); below zero: the object keeps its height.
    double Height = -1;
};

// True for the classes laid out here.
bool FrxIsCompositeClass(const QString& className);
// Lays the object out in a rectangle of `rect.size()` (`room`: how wide it may grow).
// `base` is the object's own text style (font, frame, fill).
TFrxCompositeResult FrxRenderComposite(TFrxObject* obj, const QSizeF& size, double room, const PFrxDrawStyle& base,
                                       IFrxCompositeHost& host);

// --- shared by the composite objects --------------------------------------------------

// A text piece.
TFrxPreparedObject FrxPieceText(const QRectF& rect, const QString& text, const PFrxDrawStyle& style);
// A filled rectangle (no frame unless `frame` is valid).
TFrxPreparedObject FrxPieceBox(const QRectF& rect, const QColor& fill, const QColor& frame = QColor(), double frameWidth = 1);
// A straight line from `a` to `b`.
TFrxPreparedObject FrxPieceLine(const QPointF& a, const QPointF& b, const QColor& color, double width = 1);
// A picture of what `paint` draws in a `size` rectangle (layout pixels), at `scale`
// device pixels per layout pixel, on a clear background: for curves and wedges.
TFrxPreparedObject FrxPiecePicture(const QRectF& rect, const std::function<void(QPainter&)>& paint, double scale = 4);
// The object's fill and frame under its pieces, when it has either.
void FrxPieceBackground(std::vector<TFrxPreparedObject>& parts, const QSizeF& size, const PFrxDrawStyle& base);
// Labels in the object's font: no fill, frame, gaps, wrapping or turn.
PFrxDrawStyle FrxLabelStyle(const PFrxDrawStyle& base, Qt::Alignment align);
// An expression as written in a property, with or without its [ ].
QString FrxBareExpression(const QString& text);
// A copy of `base` changed by `change`.
PFrxDrawStyle FrxStyleFrom(const PFrxDrawStyle& base, const std::function<void(TFrxDrawStyle&)>& change);
// The n-th colour of the palette charts and maps colour their points with.
QColor FrxPaletteColor(int n);

// Charts (FrxChart.cpp), cross-tabs (FrxCross.cpp), rich text (FrxRich.cpp), gauges and
// maps (FrxGauge.cpp, FrxMap.cpp).
TFrxCompositeResult FrxRenderChart(TFrxObject* obj, const QSizeF& size, const PFrxDrawStyle& base, IFrxCompositeHost& host);
TFrxCompositeResult FrxRenderCross(TFrxObject* obj, const QSizeF& size, double room, const PFrxDrawStyle& base,
                                   IFrxCompositeHost& host);
TFrxCompositeResult FrxRenderRich(TFrxObject* obj, const QSizeF& size, const PFrxDrawStyle& base, IFrxCompositeHost& host);
TFrxCompositeResult FrxRenderGauge(TFrxObject* obj, const QSizeF& size, const PFrxDrawStyle& base, IFrxCompositeHost& host);
TFrxCompositeResult FrxRenderMap(TFrxObject* obj, const QSizeF& size, const PFrxDrawStyle& base, IFrxCompositeHost& host);
// The columns of a shapefile's attribute table (upper case, sorted): what a map layer's
// region key and labels can name. Empty when it has none or it cannot be read.
QStringList FrxShapeFileColumns(const QString& path);
