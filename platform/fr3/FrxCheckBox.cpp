/*
 * Prints check boxes as pictures. Compiling turns the object's properties into a view holding a
 * parsed source, a fixed state, two styles and a colour. Rendering needs that view filled first:
 * it evaluates the source to a yes or no and paints the matching mark at the given size. Parse and
 * evaluation errors are rethrown with the object's name in front, so the report's designer can
 * find the box.
 */
#include "FrxCheckBox.h"

#include "FrxEngine.h"
#include "FrxExpression.h"
#include "FrxObjects.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

QImage FrxCheckBoxMark(bool checked, const QString& checkStyle, const QString& uncheckStyle, const QColor& color,
                       const QSizeF& size)
{
    QString style = checked ? checkStyle : uncheckStyle;
    // An unknown check style falls back to the tick, so a checked box is never blank.
    if (checked && style != QLatin1String("csCross") && style != QLatin1String("csLineCross") && style != QLatin1String("csPlus"))
        style = QStringLiteral("csCheck");
    // Any other uncheck style, the default "usEmpty" included, gives a null image.
    if (!checked && style != QLatin1String("usCross") && style != QLatin1String("usLineCross") && style != QLatin1String("usMinus"))
        return QImage();
    // Rounding up with a minimum of 1 keeps a zero-sized box from giving a null image that cannot
    // be painted on.
    const int w = qMax(1, int(std::ceil(size.width() * FrxCheckBoxScale)));
    const int h = qMax(1, int(std::ceil(size.height() * FrxCheckBoxScale)));
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The mark stands in the largest square the box holds, centred.
    const double side = qMin(w, h);
    const QRectF sq((w - side) / 2, (h - side) / 2, side, side);
    const bool thin = style.endsWith(QLatin1String("LineCross"));
    // A 70-pixel square gets a 10-pixel pen, or 5 for the line cross.
    QPen pen(color.isValid() ? color : QColor(Qt::black), qMax(1.0, side / (thin ? 14 : 7)), Qt::SolidLine, Qt::RoundCap,
             Qt::RoundJoin);
    p.setPen(pen);
    // Maps fractions of the square to pixels: in a 40 x 20 image the square starts at x = 10, so
    // (0.5, 0.5) lands on (20, 10).
    auto at = [&sq](double fx, double fy) { return QPointF(sq.left() + fx * sq.width(), sq.top() + fy * sq.height()); };
    // Must be tested before "Cross", which "csLineCross" also ends with.
    if (style.endsWith(QLatin1String("LineCross"))) {
        // Corner to corner, across the whole box.
        p.drawLine(QPointF(0, 0), QPointF(w, h));
        p.drawLine(QPointF(w, 0), QPointF(0, h));
    } else if (style.endsWith(QLatin1String("Cross"))) {
        p.drawLine(at(0.22, 0.22), at(0.78, 0.78));
        p.drawLine(at(0.78, 0.22), at(0.22, 0.78));
    } else if (style == QLatin1String("csPlus")) {
        p.drawLine(at(0.5, 0.18), at(0.5, 0.82));
        p.drawLine(at(0.18, 0.5), at(0.82, 0.5));
    } else if (style == QLatin1String("usMinus")) {
        p.drawLine(at(0.2, 0.5), at(0.8, 0.5));
    } else {
        // Only "csCheck" gets here.
        QPainterPath tick(at(0.18, 0.52));
        tick.lineTo(at(0.42, 0.76));
        tick.lineTo(at(0.84, 0.24));
        p.drawPath(tick);
    }
    return img;
}

bool FrxCheckBoxValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        const QString s = value.toString().trimmed();
        for (const char* yes : {"E", "Evet", "T", "Y", "Yes"})
            if (s.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
                return true;
        // Decoded as UTF-8 because the dotless i does not exist in Latin-1.
        for (const char* no : {"H", "Hayır", "F", "N", "No"})
            if (s.compare(QString::fromUtf8(no), Qt::CaseInsensitive) == 0)
                return false;
    }
    // Other text, such as "1", and non-text values are converted here, untrimmed.
    return FrxToBool(value);
}

void TFrxEngine::CompileCheckBox(TFrxObject* obj, TView& v)
{
    const QString field = obj->Prop(QStringLiteral("DataField"));
    QString dataset = obj->Prop(QStringLiteral("DataSetName"));
    if (dataset.isEmpty())
        dataset = obj->Prop(QStringLiteral("DataSet"));
    const QString expression = obj->Prop(QStringLiteral("Expression")).trimmed();
    try {
        // The field wins over the expression but needs its dataset: frDB and AD become frDB."AD".
        if (!field.isEmpty() && !dataset.isEmpty())
            v.CheckSource = Parse(QStringLiteral("%1.\"%2\"").arg(dataset, field));
        else if (!expression.isEmpty())
            v.CheckSource = Parse(expression);
    } catch (const EFrxError& e) {
        throw EFrxError(QStringLiteral("%1: %2").arg(obj->Name(), e.Message()));
    }
    v.Checked = obj->BoolProp(QStringLiteral("Checked"), true);
    v.CheckStyle = obj->Prop(QStringLiteral("CheckStyle"), QStringLiteral("csCheck"));
    v.UncheckStyle = obj->Prop(QStringLiteral("UncheckStyle"), QStringLiteral("usEmpty"));
    v.CheckColor = FrxColorFromValue(obj->Prop(QStringLiteral("CheckColor"), QStringLiteral("0")), Qt::black);
}

void TFrxEngine::RenderCheckBox(const TView& v, TFrxPreparedObject& out, const QSizeF& size)
{
    // The fixed state prints only when there is no source.
    bool checked = v.Checked;
    if (v.CheckSource) {
        try {
            checked = FrxCheckBoxValue(FrxEvaluate(*v.CheckSource, *this));
        } catch (const EFrxError& e) {
            throw EFrxError(QStringLiteral("%1: %2").arg(v.Obj->Name(), e.Message()));
        }
    }
    out.Kind = TFrxPreparedObject::TKind::Picture;
    out.Value = checked;
    out.Image = FrxCheckBoxMark(checked, v.CheckStyle, v.UncheckStyle, v.CheckColor, size);
}
