/*
 * Turns a report object of a composite class into drawable pieces, placed relative to the object's
 * top-left corner. A dispatcher picks the renderer by class name; the one for OLE objects is here,
 * and it searches the object's raw bytes for a picture it can decode. The rest are helpers that
 * build one text, box, line or picture piece each, or derive a draw style from another. Derived
 * styles are fresh copies, so changing one leaves the object's own style as it was.
 */
#include "FrxComposite.h"

#include "FrxObjects.h"

#include <QPainter>
#include <QtEndian>

namespace {

const QStringList& CompositeClasses()
{
    // Names are matched whole and case-sensitively. A class added here also needs its own branch
    // in FrxRenderComposite, or it is drawn as a gauge.
    static const QStringList classes = {
        QStringLiteral("TfrxChartView"),        QStringLiteral("TfrxCrossView"),      QStringLiteral("TfrxDBCrossView"),
        QStringLiteral("TfrxRichView"),         QStringLiteral("TfrxGaugeView"),      QStringLiteral("TfrxIntervalGaugeView"),
        QStringLiteral("TfrxLinearGaugeView"),  QStringLiteral("TfrxRadialGaugeView"), QStringLiteral("TfrxMapView"),
        QStringLiteral("TfrxOLEView"),
    };
    return classes;
}

// An image file or a device-independent bitmap somewhere in the bytes: an OLE object
// keeps the picture its server last drew (its presentation) inside its storage, either
// as a bitmap file or as a bare bitmap (a header of 40 bytes and the pixels).
QImage FindPicture(const QByteArray& data)
{
    QImage img;
    // Only the first place each signature occurs is tried. The bytes are passed on to the end of
    // the data, as the picture's length is not known here.
    for (const QByteArray& mark : {QByteArray("\x89PNG\r\n\x1a\n"), QByteArray("\xFF\xD8\xFF"), QByteArray("GIF8")}) {
        const qsizetype at = data.indexOf(mark);
        if (at >= 0 && img.loadFromData(data.mid(at)))
            return img;
    }
    // Each candidate is tried, up to a number no real object needs.
    constexpr int kMaxTries = 64;
    // Shared by both searches below: if the first uses up all 64 tries, the second does not run.
    // Each try copies the rest of the data, so the limit bounds the work on large objects.
    int tries = 0;
    for (qsizetype at = data.indexOf("BM"); at >= 0 && tries < kMaxTries; at = data.indexOf("BM", at + 1)) {
        // A bitmap file's header: its size and the pixels' offset inside it.
        if (at + 14 > data.size() || qFromLittleEndian<quint32>(data.constData() + at + 10) >= qFromLittleEndian<quint32>(data.constData() + at + 2))
            continue;
        // Counted only once the header looks plausible, so chance "BM" pairs don't use up the
        // tries.
        ++tries;
        if (img.loadFromData(data.mid(at), "BMP"))
            return img;
    }
    // The header's length, 40, as a little-endian 32-bit number. It has zero bytes, so its length
    // is given explicitly when searching.
    const char header[] = {40, 0, 0, 0};
    for (qsizetype at = data.indexOf(QByteArray(header, 4)); at >= 0 && at + 40 <= data.size() && tries < kMaxTries;
         at = data.indexOf(QByteArray(header, 4), at + 1)) {
        const auto* h = reinterpret_cast<const uchar*>(data.constData() + at);
        const qint32 w = qFromLittleEndian<qint32>(h + 4), ht = qFromLittleEndian<qint32>(h + 8);
        const quint16 planes = qFromLittleEndian<quint16>(h + 12), bpp = qFromLittleEndian<quint16>(h + 14);
        // These four bytes also turn up by chance, so the fields after them must make sense. A
        // negative height is accepted: it marks a bitmap stored from the top row down.
        if (planes != 1 || w <= 0 || w > 20000 || ht == 0 || qAbs(ht) > 20000 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32))
            continue;
        ++tries;
        const quint32 colours = qFromLittleEndian<quint32>(h + 32);
        // Up to 8 bits a pixel, a colour table of 4 bytes an entry precedes the pixels; a count of
        // zero means the full table. With 8 bits and no count that is 256 * 4 = 1024 bytes.
        const quint32 palette = bpp <= 8 ? (colours ? colours : (1u << bpp)) * 4 : 0;
        QByteArray file("BM");
        QByteArray rest = data.mid(at);
        // A bare bitmap lacks the 14-byte file header the decoder expects, so one is built: "BM",
        // total size, four zero bytes, offset of the pixels. With a 1024-byte palette the offset
        // is 14 + 40 + 1024 = 1078; with none, 54.
        const quint32 size = quint32(14 + rest.size()), offset = 14 + 40 + palette;
        char le[4];
        qToLittleEndian(size, le);
        file.append(le, 4);
        file.append(QByteArray(4, '\0'));
        qToLittleEndian(offset, le);
        file.append(le, 4);
        file.append(rest);
        if (img.loadFromData(file, "BMP"))
            return img;
    }
    return QImage();
}

TFrxCompositeResult RenderOle(TFrxObject* obj, const QSizeF& size, IFrxCompositeHost& host)
{
    TFrxCompositeResult out;
    // PropData wins when both properties are there. The bytes are stored as hex text.
    const QByteArray data = QByteArray::fromHex(obj->Prop(QStringLiteral("PropData"), obj->Prop(QStringLiteral("OLE.PropData"))).toLatin1());
    const QImage img = FindPicture(data);
    if (img.isNull()) {
        host.Warn(QStringLiteral("%1: OLE nesnesinin içinde basılabilir bir resim yok (belgesini yalnızca Windows'taki "
                                 "sunucu programı çizebilir); basılmadı.")
                      .arg(obj->Name()));
        return out;
    }
    // Scaled to fit with its proportions kept, then centred: a 200 x 100 picture in a 100 x 100
    // object becomes 100 x 50, placed 25 down.
    const QSizeF fit = QSizeF(img.size()).scaled(size, Qt::KeepAspectRatio);
    TFrxPreparedObject p;
    p.Kind = TFrxPreparedObject::TKind::Picture;
    p.Rect = QRectF(QPointF((size.width() - fit.width()) / 2, (size.height() - fit.height()) / 2), fit);
    p.Image = img;
    p.Style = std::make_shared<TFrxDrawStyle>();
    out.Parts.push_back(std::move(p));
    return out;
}

} // namespace

bool FrxIsCompositeClass(const QString& className)
{
    return CompositeClasses().contains(className);
}

TFrxCompositeResult FrxRenderComposite(TFrxObject* obj, const QSizeF& size, double room, const PFrxDrawStyle& base,
                                       IFrxCompositeHost& host)
{
    const QString cls = obj->ClassName();
    if (cls == QLatin1String("TfrxChartView"))
        return FrxRenderChart(obj, size, base, host);
    if (cls == QLatin1String("TfrxCrossView") || cls == QLatin1String("TfrxDBCrossView"))
        return FrxRenderCross(obj, size, room, base, host);
    if (cls == QLatin1String("TfrxRichView"))
        return FrxRenderRich(obj, size, base, host);
    if (cls == QLatin1String("TfrxMapView"))
        return FrxRenderMap(obj, size, base, host);
    if (cls == QLatin1String("TfrxOLEView"))
        return RenderOle(obj, size, host);
    // Whatever matched no branch above ends here, not only the gauge classes, so
    // FrxIsCompositeClass has to be asked first.
    return FrxRenderGauge(obj, size, base, host);
}

TFrxPreparedObject FrxPieceText(const QRectF& rect, const QString& text, const PFrxDrawStyle& style)
{
    TFrxPreparedObject p;
    p.Kind = TFrxPreparedObject::TKind::Text;
    p.Rect = rect;
    p.Text = text;
    p.Style = style;
    return p;
}

TFrxPreparedObject FrxPieceBox(const QRectF& rect, const QColor& fill, const QColor& frame, double frameWidth)
{
    auto s = std::make_shared<TFrxDrawStyle>();
    s->Fill = fill;
    s->Frame = frame.isValid() ? 15 : 0;
    s->FrameColor = frame;
    s->FrameWidth = frameWidth;
    TFrxPreparedObject p;
    p.Kind = TFrxPreparedObject::TKind::Shape;
    p.Rect = rect;
    p.Style = s;
    return p;
}

TFrxPreparedObject FrxPieceLine(const QPointF& a, const QPointF& b, const QColor& color, double width)
{
    auto s = std::make_shared<TFrxDrawStyle>();
    s->FrameColor = color;
    s->FrameWidth = width;
    // Set only when both coordinates differ: (0,0)-(40,30) is diagonal, (0,5)-(40,5) is not.
    s->Diagonal = a.x() != b.x() && a.y() != b.y();
    TFrxPreparedObject p;
    p.Kind = TFrxPreparedObject::TKind::Line;
    // Not normalised: a line is drawn from the rectangle's top-left to its bottom-right.
    p.Rect = QRectF(a, b);
    p.Style = s;
    return p;
}

TFrxPreparedObject FrxPiecePicture(const QRectF& rect, const std::function<void(QPainter&)>& paint, double scale)
{
    // Rounded up so that no edge is cut off, and at least one pixel, since an image of zero size
    // is null and can't be painted on. A width of 10.1 at scale 4 gives 41 pixels.
    QImage img(qMax(1, qCeil(rect.width() * scale)), qMax(1, qCeil(rect.height() * scale)), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // `paint` works in layout pixels from the picture's own corner; the position of `rect`
        // only places the finished piece. The block ends the painter before the image is handed
        // on.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        paint(p);
    }
    TFrxPreparedObject o;
    o.Kind = TFrxPreparedObject::TKind::Picture;
    o.Rect = rect;
    o.Image = img;
    o.Style = std::make_shared<TFrxDrawStyle>();
    return o;
}

void FrxPieceBackground(std::vector<TFrxPreparedObject>& parts, const QSizeF& size, const PFrxDrawStyle& base)
{
    // An empty text in the object's style carries its fill and frame. It is appended, so callers
    // add it before the pieces that go over it.
    if (base && (base->Fill.isValid() || base->Frame))
        parts.push_back(FrxPieceText(QRectF(QPointF(0, 0), size), QString(), base));
}

PFrxDrawStyle FrxLabelStyle(const PFrxDrawStyle& base, Qt::Alignment align)
{
    return FrxStyleFrom(base, [align](TFrxDrawStyle& s) {
        s.Fill = QColor();
        s.Frame = 0;
        s.GapX = s.GapY = 0;
        s.WordWrap = false;
        s.Align = align;
        s.Rotation = 0;
    });
}

QString FrxBareExpression(const QString& text)
{
    const QString e = text.trimmed();
    // One outer pair is removed, and spaces inside it stay.
    if (e.startsWith(QLatin1Char('[')) && e.endsWith(QLatin1Char(']')))
        return e.mid(1, e.size() - 2);
    return e;
}

PFrxDrawStyle FrxStyleFrom(const PFrxDrawStyle& base, const std::function<void(TFrxDrawStyle&)>& change)
{
    // Without a base, the change is applied to a default style, so the result is never null.
    auto s = base ? std::make_shared<TFrxDrawStyle>(*base) : std::make_shared<TFrxDrawStyle>();
    change(*s);
    return s;
}

QColor FrxPaletteColor(int n)
{
    static const QColor colors[] = {QColor(0xE0, 0x3C, 0x31), QColor(0x1F, 0x77, 0xB4), QColor(0x2C, 0xA0, 0x2C),
                                    QColor(0xFF, 0x9F, 0x1C), QColor(0x94, 0x67, 0xBD), QColor(0x17, 0xBE, 0xCF),
                                    QColor(0x8C, 0x56, 0x4B), QColor(0xE3, 0x77, 0xC2), QColor(0x7F, 0x7F, 0x7F),
                                    QColor(0xBC, 0xBD, 0x22)};
    constexpr int count = int(sizeof colors / sizeof colors[0]);
    // Wraps round in both directions. The remainder of a negative number is negative in C++, hence
    // the second step: with 10 colours, 12 gives index 2 and -1 gives 9.
    return colors[((n % count) + count) % count];
}
