// Gauges: a scale from the gauge's minimum to its maximum with its marks and numbers,
// and the current value (an expression, or a fixed value) shown by a needle on a dial
// (radial gauges) or a pointer along a bar (linear gauges); an interval gauge marks the
// stretch between its start and end values. The numbers are texts.
#include "FrxComposite.h"

#include "FrxExpression.h"
#include "FrxObjects.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// The first of the names the object has, as a number.
double NumberOf(const TFrxObject* obj, std::initializer_list<const char*> names, double def)
{
    // The order of the names is their priority: the first property the object has ends the search,
    // and the names after it are not read.
    for (const char* n : names)
        if (obj->HasProp(QLatin1String(n)))
            return obj->NumProp(QLatin1String(n), def);
    return def;
}

// A value: the expression when the gauge has one, else the stored number.
double ValueOf(const TFrxObject* obj, std::initializer_list<const char*> expressions, std::initializer_list<const char*> numbers,
               double def, IFrxCompositeHost& host)
{
    // Expressions come before stored numbers. The first one that is not empty after
    // FrxBareExpression is evaluated by the host, and the numbers are read only when all of them
    // are empty.
    for (const char* n : expressions) {
        const QString e = FrxBareExpression(obj->Prop(QLatin1String(n)));
        if (!e.isEmpty())
            return FrxToDouble(host.Evaluate(e));
    }
    return NumberOf(obj, numbers, def);
}

// The step decides the decimals, so all numbers of one scale get the same count: a step of 20
// gives 0, and 0.05 gives ceil(1.3) = 2, with 6 as the upper limit. Testing for a step of zero or
// less first keeps it out of the logarithm.
QString ScaleNumber(double v, double step)
{
    const int decimals = step >= 1 || step <= 0 ? 0 : qMin(6, int(std::ceil(-std::log10(step))));
    return QString::number(v, 'f', decimals);
}

} // namespace

// Settles the scale, the values and the colours first, for both shapes of gauge, then adds the
// pieces of either the bar or the dial. The order of out.Parts matters, since the background has
// to come before what lies on it.
TFrxCompositeResult FrxRenderGauge(TFrxObject* obj, const QSizeF& size, const PFrxDrawStyle& base, IFrxCompositeHost& host)
{
    TFrxCompositeResult out;
    const QString cls = obj->ClassName();
    const bool interval = cls == QLatin1String("TfrxIntervalGaugeView");
    const QString kind = obj->Prop(QStringLiteral("Kind"), obj->Prop(QStringLiteral("GaugeKind")));
    // Linear or dial is decided apart from interval or single value, so an interval gauge can take
    // either shape through its kind.
    const bool linear = cls == QLatin1String("TfrxLinearGaugeView") || kind.contains(QLatin1String("Linear"), Qt::CaseInsensitive);
    double lo = NumberOf(obj, {"Minimum", "Gauge.Minimum", "Min", "MinValue"}, 0);
    double hi = NumberOf(obj, {"Maximum", "Gauge.Maximum", "Max", "MaxValue"}, 100);
    // A scale without length would divide by zero in xOf and angleOf below and give qBound limits
    // in the wrong order.
    if (hi <= lo) {
        host.Warn(QStringLiteral("%1: göstergenin en büyük değeri en küçüğünden büyük değil; 0-100 ölçeği basıldı.").arg(obj->Name()));
        lo = 0;
        hi = 100;
    }
    // A gauge with neither an expression nor a stored value rests at the minimum.
    const double value = ValueOf(obj, {"Expression", "CurrentExpression", "Gauge.Expression"},
                                 {"CurrentValue", "Value", "Gauge.CurrentValue", "Gauge.CurrentPointer.Value"}, lo, host);
    const double startValue = interval ? ValueOf(obj, {"StartExpression"}, {"StartValue", "Gauge.StartValue"}, lo, host) : lo;
    const double endValue = interval ? ValueOf(obj, {"EndExpression"}, {"EndValue", "Gauge.EndValue"}, hi, host) : value;
    // A step that is missing, not positive or too fine is replaced by a fifth of the scale: on
    // 0-100 a step of 1 would make 100 divisions, over the limit of 50, so it becomes 20. The test
    // for zero must stay in front of the division.
    double major = NumberOf(obj, {"MajorStep", "Gauge.MajorStep", "MajorScale.Step"}, 0);
    if (major <= 0 || (hi - lo) / major > 50)
        major = (hi - lo) / 5;
    // At least 1, because the mark loops divide by it and take remainders with it.
    const int minorPerMajor = qMax(1, int(NumberOf(obj, {"MinorSteps", "Gauge.MinorSteps"}, 5)));
    const QColor pointer = FrxColorFromValue(obj->Prop(QStringLiteral("PointerColor"), obj->Prop(QStringLiteral("Gauge.Pointer.Color"))),
                                             QColor(0xE0, 0x3C, 0x31));
    const QColor band = FrxColorFromValue(obj->Prop(QStringLiteral("IntervalColor")), QColor(0x1F, 0x77, 0xB4));
    // Only the drawn position is held inside the scale; the printed text keeps the real value. On
    // 0-100 a value of 130 puts the pointer at 100 and prints 130.
    const double clamped = qBound(lo, value, hi);
    // The ends are put in order for drawing, so a start of 80 and an end of 20 still mark 20 to
    // 80, while the text shows them as given.
    const double from = qBound(lo, qMin(startValue, endValue), hi), to = qBound(lo, qMax(startValue, endValue), hi);

    FrxPieceBackground(out.Parts, size, base);
    const PFrxDrawStyle text = FrxLabelStyle(base, Qt::AlignCenter);
    const PFrxDrawStyle valueStyle = FrxStyleFrom(text, [](TFrxDrawStyle& s) { s.Bold = true; });
    const QFontMetricsF fm(text->Font(nullptr), FrxMeasureDevice());
    const double lineH = std::ceil(fm.height());
    const int majors = qMax(1, qRound((hi - lo) / major));
    const QString shown = interval ? QStringLiteral("%1 - %2").arg(host.Text(startValue), host.Text(endValue)) : host.Text(value);

    if (linear) {
        // A bar across the middle, its marks and numbers under it, the pointer above.
        const double margin = qMax(6.0, fm.horizontalAdvance(ScaleNumber(hi, major)) / 2 + 2);
        const QRectF bar(margin, size.height() / 2 - 4, size.width() - 2 * margin, 8);
        // Value to horizontal position: on 0-100, with a bar 200 wide starting at 10, the value 25
        // lands at 10 + 0.25 * 200 = 60.
        auto xOf = [&](double v) { return bar.left() + (v - lo) / (hi - lo) * bar.width(); };
        out.Parts.push_back(FrxPieceBox(bar, QColor(235, 235, 235), Qt::black));
        out.Parts.push_back(FrxPieceBox(QRectF(QPointF(xOf(interval ? from : lo), bar.top()), QPointF(xOf(interval ? to : clamped), bar.bottom())),
                                        interval ? band : pointer));
        // Each mark is computed from its index instead of by repeated adding, so rounding errors
        // do not pile up. The small tolerance keeps a last mark that rounding has pushed just
        // above the maximum.
        for (int i = 0; i <= majors * minorPerMajor; ++i) {
            const double v = lo + i * major / minorPerMajor;
            if (v > hi + 1e-9)
                break;
            const bool isMajor = i % minorPerMajor == 0;
            out.Parts.push_back(FrxPieceLine(QPointF(xOf(v), bar.bottom()), QPointF(xOf(v), bar.bottom() + (isMajor ? 6 : 3)), Qt::black));
            if (isMajor)
                out.Parts.push_back(FrxPieceText(QRectF(xOf(v) - 40, bar.bottom() + 7, 80, lineH), ScaleNumber(v, major), text));
        }
        if (!interval) {
            const double x = xOf(clamped);
            // The triangle is drawn in the piece's own coordinates, 12 by 10; its tip at (6, 10)
            // falls on x at the bar's top edge.
            out.Parts.push_back(FrxPiecePicture(QRectF(x - 6, bar.top() - 10, 12, 10), [&](QPainter& p) {
                QPainterPath tri;
                tri.moveTo(0, 0);
                tri.lineTo(12, 0);
                tri.lineTo(6, 10);
                tri.closeSubpath();
                p.fillPath(tri, pointer);
            }));
        }
        out.Parts.push_back(FrxPieceText(QRectF(0, qMax(0.0, bar.top() - 12 - lineH), size.width(), lineH), shown, valueStyle));
        return out;
    }

    // A dial: 240 degrees from the lower left to the lower right, clockwise.
    const double d = qMin(size.width(), size.height()) - 4;
    const QPointF c(size.width() / 2, size.height() / 2);
    const double r = d / 2;
    // The minimum lies at 210 degrees, the middle of the scale at 90 (straight up) and the maximum
    // at -30.
    auto angleOf = [&](double v) { return 210.0 - 240.0 * (v - lo) / (hi - lo); };  // degrees, counter-clockwise from 3 o'clock
    // The sine is subtracted because y grows downwards while the angles run counter-clockwise.
    auto at = [&](double deg, double radius) {
        const double a = qDegreesToRadians(deg);
        return QPointF(c.x() + radius * std::cos(a), c.y() - radius * std::sin(a));
    };
    const QRectF dial(c.x() - r, c.y() - r, d, d);
    out.Parts.push_back(FrxPiecePicture(dial, [&](QPainter& p) {
        // Inside the picture the centre is (r, r), not c, which is in the object's coordinates.
        const QPointF o(r, r);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(250, 250, 250));
        p.drawEllipse(QRectF(0.5, 0.5, d - 1, d - 1));
        // The marked stretch: the interval, or from the minimum to the value.
        const double a0 = angleOf(interval ? from : lo), a1 = angleOf(interval ? to : clamped);
        QPen arc(interval ? band : pointer, qMax(3.0, r * 0.08));
        arc.setCapStyle(Qt::FlatCap);
        p.setPen(arc);
        const double ar = r * 0.82;
        // Qt takes arc angles in sixteenths of a degree, counter-clockwise, so the arc starts at
        // the higher value and runs back to the lower one. On 0-100 with the value 50, a0 is 210
        // and a1 is 90: start 1440, span 1920.
        p.drawArc(QRectF(o.x() - ar, o.y() - ar, 2 * ar, 2 * ar), int(std::lround(a1 * 16)), int(std::lround((a0 - a1) * 16)));
        p.setPen(QPen(Qt::black, 1));
        for (int i = 0; i <= majors * minorPerMajor; ++i) {
            const double v = lo + i * major / minorPerMajor;
            if (v > hi + 1e-9)
                break;
            const double a = qDegreesToRadians(angleOf(v));
            const double inner = r * (i % minorPerMajor == 0 ? 0.72 : 0.78);
            p.drawLine(QPointF(o.x() + inner * std::cos(a), o.y() - inner * std::sin(a)),
                       QPointF(o.x() + r * 0.9 * std::cos(a), o.y() - r * 0.9 * std::sin(a)));
        }
        if (!interval) {
            const double a = qDegreesToRadians(angleOf(clamped));
            p.setPen(QPen(pointer.darker(130), qMax(2.0, r * 0.04), Qt::SolidLine, Qt::RoundCap));
            p.drawLine(o, QPointF(o.x() + r * 0.8 * std::cos(a), o.y() - r * 0.8 * std::sin(a)));
            // The hub is drawn last to cover the needle's inner end.
            p.setBrush(Qt::black);
            p.setPen(Qt::NoPen);
            p.drawEllipse(o, r * 0.06, r * 0.06);
        }
    }));
    for (int i = 0; i <= majors; ++i) {
        // A step that does not divide the scale evenly can overshoot: 40 on 0-100 rounds to 3
        // steps, and the last number is set at 100 instead of 120.
        const double v = qMin(hi, lo + i * major);
        const QPointF q = at(angleOf(v), r * 0.55);
        out.Parts.push_back(FrxPieceText(QRectF(q.x() - 30, q.y() - lineH / 2, 60, lineH), ScaleNumber(v, major), text));
    }
    // The value sits below the centre, in the 120 degrees the scale leaves open at the bottom.
    out.Parts.push_back(FrxPieceText(QRectF(c.x() - r, c.y() + r * 0.45, d, lineH), shown, valueStyle));
    return out;
}
