#pragma once
// Check box objects (TfrxCheckBoxView): whether a box is ticked and the mark drawn in
// it. The box's fill and frame are drawn as any object's; the mark is a picture of its
// own over them, so that the preview, printers, PDF and every picture export show it.
#include <QColor>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QVariant>

// Layout pixels are drawn at this many picture pixels: sharp at 384 dpi.
constexpr int FrxCheckBoxScale = 4;

// The mark of a box of that size (layout pixels): `checkStyle` when ticked ("csCross",
// "csCheck", "csLineCross", "csPlus"), `uncheckStyle` when not ("usEmpty", "usCross",
// "usLineCross", "usMinus"), in `color` on a transparent picture; a null picture when
// nothing is to be drawn. Unknown styles draw as the default ones (check, empty).
QImage FrxCheckBoxMark(bool checked, const QString& checkStyle, const QString& uncheckStyle, const QColor& color,
                       const QSizeF& size);

// Whether a value ticks the box: booleans, numbers other than zero, "True", and the
// one-letter flags tables keep ("E"vet, "T"rue, "Y"es); null and empty text do not.
// Throws EFrxError for text that is neither.
bool FrxCheckBoxValue(const QVariant& value);
