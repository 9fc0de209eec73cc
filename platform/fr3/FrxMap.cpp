// Maps: each layer of a map object read from its ESRI shapefile (the ".shp" shapes and
// the ".dbf" attributes beside it), the shapes fitted into the object keeping their
// proportions. A layer bound to a dataset colours each region by the sum of its
// analytical value over the dataset's rows whose spatial value equals the region's
// spatial column, from the start colour (least) to the end colour (most); regions
// without data stay grey. Labels come from the label column. Layers that need map
// tiles from the internet, or files of another kind, are named in the warnings.
#include "FrxComposite.h"

#include "FrxDataset.h"
#include "FrxExpression.h"
#include "FrxObjects.h"

#include "CodePage.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <cmath>

namespace {

// One record of the shapefile. A part is a ring, a line, or a single point, which is drawn as a
// small circle. A record whose kind is not read keeps its place here with no parts.
struct TShape {
    QList<QPolygonF> Parts;
    bool Closed = true;     // polygons are filled, lines are not
    QHash<QString, QString> Attributes;   // by upper-cased column name
};

// The position in Shapes is the link to everything else: attribute row r and fill colour r belong
// to shape r, so shapes must not be dropped or reordered. A text in Error means that the file
// could not be used.
struct TShapeFile {
    std::vector<TShape> Shapes;
    QRectF Bounds;
    QString Error;
};

// 64 MiB in bytes. The cast comes before the shift so that the calculation is done in qsizetype.
constexpr qsizetype kMaxShapeFile = qsizetype(64) << 20;

// Failure is reported through the error text alone: an empty file also returns an empty array, but
// with no error, so callers have to check the size before they read from the bytes.
QByteArray ReadAll(const QString& path, QString& error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1 açılamadı: %2").arg(path, f.errorString());
        return QByteArray();
    }
    // Checked before reading, so an oversized file is never loaded into memory; this holds for the
    // attribute table as well.
    if (f.size() > kMaxShapeFile) {
        error = QStringLiteral("%1 %2 MiB'tan büyük").arg(path).arg(kMaxShapeFile >> 20);
        return QByteArray();
    }
    return f.readAll();
}

// The attribute table: dBASE records, fields by name.
struct TDbfField {
    QString Name;
    int Offset, Length;
};

// Turns the column descriptions in the table's header into names and positions within a record.
// Data too short for a header gives no fields.
QList<TDbfField> ReadDbfFields(const QByteArray& d)
{
    QList<TDbfField> fields;
    if (d.size() < 32)
        return fields;
    const auto* b = reinterpret_cast<const uchar*>(d.constData());
    const quint16 headerLen = qFromLittleEndian<quint16>(b + 8);
    // Offsets are running sums of the field lengths, starting behind the one-byte mark: fields of
    // 10 and 5 bytes get the offsets 1 and 11.
    int offset = 1;  // the deletion mark
    // The size tests must come before b[at], as they keep the read inside the data when the header
    // is cut short or its end mark is missing.
    for (qsizetype at = 32; at + 32 <= d.size() && at + 32 <= headerLen && b[at] != 0x0D; at += 32) {
        const QByteArray raw = d.mid(at, 11);
        // The name ends at the first zero byte or fills all 11 bytes. Upper case is what the
        // lookups rely on, since the layer's column properties are upper-cased too.
        const QString name = QString::fromLatin1(raw.left(raw.indexOf('\0') < 0 ? 11 : raw.indexOf('\0'))).toUpper();
        const int len = b[at + 16];
        fields.append({name, offset, len});
        offset += len;
    }
    return fields;
}

// Joins table and shapes purely by position, row r to shape r. Rows marked as deleted are not
// skipped, which would shift all rows after them onto the wrong shapes.
void ReadDbf(const QByteArray& d, std::vector<TShape>& shapes)
{
    if (d.size() < 32)
        return;
    const auto* b = reinterpret_cast<const uchar*>(d.constData());
    const quint32 records = qFromLittleEndian<quint32>(b + 4);
    const quint16 headerLen = qFromLittleEndian<quint16>(b + 8), recordLen = qFromLittleEndian<quint16>(b + 10);
    const QList<TDbfField> fields = ReadDbfFields(d);
    for (quint32 r = 0; r < records && r < shapes.size(); ++r) {
        const qsizetype at = qsizetype(headerLen) + qsizetype(r) * recordLen;
        // A table that ends early leaves the remaining shapes without attributes; those already
        // filled keep theirs.
        if (at + recordLen > d.size())
            break;
        // Values are stored in fixed widths, so the padding is trimmed off; otherwise they would
        // not match the trimmed dataset values in FrxRenderMap.
        for (const TDbfField& f : fields)
            shapes[r].Attributes.insert(f.Name, DecodeCp1254(d.mid(at + f.Offset, f.Length)).trimmed());
    }
}

// The shapefile's attribute table beside it ("x.shp": "x.dbf", or upper case).
QString DbfOf(const QString& path)
{
    // Cuts off the last four characters unchecked, so the path has to end in a dot and three
    // letters. Only an ending wholly in upper case leads to ".DBF"; "x.Shp" gives "x.dbf".
    return path.left(path.size() - 4) + (path.endsWith(QLatin1String(".SHP")) ? QStringLiteral(".DBF") : QStringLiteral(".dbf"));
}

// Walks through the file record by record, then adds the attributes from the table beside it. A
// damaged record ends the walk, and the shapes read up to there are kept without an error.
TShapeFile ReadShapeFile(const QString& path)
{
    TShapeFile sf;
    const QByteArray d = ReadAll(path, sf.Error);
    if (!sf.Error.isEmpty())
        return sf;
    const auto* b = reinterpret_cast<const uchar*>(d.constData());
    // The size test comes first because the signature and the records behind the 100-byte header
    // are read straight from the pointer.
    if (d.size() < 100 || qFromBigEndian<qint32>(b) != 9994) {
        sf.Error = QStringLiteral("%1 bir shapefile değil").arg(path);
        return sf;
    }
    // Has no range check of its own; each use depends on the record length having been tested
    // before. Coordinates are little-endian, while the record lengths are big-endian.
    auto dbl = [&](qsizetype at) { return qFromLittleEndian<double>(b + at); };
    qsizetype at = 100;
    while (at + 8 <= d.size()) {
        // The length counts 16-bit words: 64 means 128 bytes, which puts the next record 136 bytes
        // on, with the 8-byte record header.
        const qsizetype len = qsizetype(qFromBigEndian<qint32>(b + at + 4)) * 2;
        const qsizetype content = at + 8;
        // Moved to the next record at once, so from here on "at" is the end of this record and
        // serves as the limit for its data. A length below 4, negative ones included, stops the
        // loop, which could otherwise fail to advance.
        at = content + len;
        if (len < 4 || at > d.size())
            break;
        TShape shape;
        const qint32 type = qFromLittleEndian<qint32>(b + content);
        // The remainder folds the variants together: 13 and 23 count as 3 (lines), 15 and 25 as 5
        // (polygons).
        const int base = type % 10;  // Z and M variants keep x and y where the plain ones do
        if (base == 3 || base == 5) {
            if (len < 44)
                break;
            const qint32 parts = qFromLittleEndian<qint32>(b + content + 36), points = qFromLittleEndian<qint32>(b + content + 40);
            // The points follow 44 fixed bytes and a 4-byte start index for each part, so with 2
            // parts they begin at content + 52. The counts come from the file and are checked
            // against the record's end before anything is read with them; the wide type keeps the
            // products from overflowing.
            const qsizetype pts = content + 44 + qsizetype(parts) * 4;
            if (parts < 0 || points < 0 || pts + qsizetype(points) * 16 > at)
                break;
            shape.Closed = base == 5;
            for (qint32 p = 0; p < parts; ++p) {
                const qint32 first = qFromLittleEndian<qint32>(b + content + 44 + p * 4);
                // A part ends where the next one starts, and the last part ends at the point
                // count. With starts 0 and 5 and 9 points, the parts are 0-4 and 5-8.
                const qint32 last = p + 1 < parts ? qFromLittleEndian<qint32>(b + content + 44 + (p + 1) * 4) : points;
                QPolygonF poly;
                // The start indices are file data too, so they are clamped to the record's points;
                // a start beyond its end gives an empty part.
                for (qint32 i = qMax(0, first); i < qMin(points, last); ++i)
                    poly << QPointF(dbl(pts + qsizetype(i) * 16), dbl(pts + qsizetype(i) * 16 + 8));
                sf.Bounds = sf.Bounds.isNull() ? poly.boundingRect() : sf.Bounds.united(poly.boundingRect());
                shape.Parts << poly;
            }
        } else if (base == 1 && len >= 20) {
            const QPointF p(dbl(content + 4), dbl(content + 12));
            shape.Parts << QPolygonF({p});
            shape.Closed = false;
            sf.Bounds = sf.Bounds.isNull() ? QRectF(p, QSizeF(0, 0)) : sf.Bounds.united(QRectF(p, QSizeF(0, 0)));
        }
        // Added even when no parts were read, to keep the shapes in step with the rows of the
        // attribute table.
        sf.Shapes.push_back(std::move(shape));
    }
    // Kept apart from sf.Error on purpose of the result: a table that is missing or unreadable
    // costs the layer its colours and labels, but its shapes are still drawn.
    QString dbfError;
    const QString dbf = DbfOf(path);
    if (QFileInfo::exists(dbf))
        ReadDbf(ReadAll(dbf, dbfError), sf.Shapes);
    return sf;
}

// Mixes each channel separately: f = 0 gives a, 1 gives b, and a green of 240 and 20 at 0.5 gives
// 130. The caller keeps f between 0 and 1.
QColor Blend(const QColor& a, const QColor& b, double f)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * f), float(a.greenF() + (b.greenF() - a.greenF()) * f),
                            float(a.blueF() + (b.blueF() - a.blueF()) * f));
}

} // namespace

// Needs only the attribute table; the shapes are not opened. The names come back upper-cased and
// sorted, and the list is empty when the table is missing or cannot be read.
QStringList FrxShapeFileColumns(const QString& path)
{
    QString error;
    const QString dbf = DbfOf(path);
    if (!QFileInfo::exists(dbf))
        return {};
    QStringList columns;
    for (const TDbfField& f : ReadDbfFields(ReadAll(dbf, error)))
        columns << f.Name;
    columns.sort();
    return columns;
}

// Works in two passes: first all layers are read and coloured and their common bounds gathered,
// then everything is drawn with one scale. Drawing cannot start earlier, because each further
// layer may change the bounds.
TFrxCompositeResult FrxRenderMap(TFrxObject* obj, const QSizeF& size, const PFrxDrawStyle& base, IFrxCompositeHost& host)
{
    TFrxCompositeResult out;
    const QString name = obj->Name();
    // Fill runs parallel to File.Shapes, one colour for each shape.
    struct TLayer {
        TShapeFile File;
        std::vector<QColor> Fill;
        QString LabelColumn;
    };
    std::vector<TLayer> layers;
    QRectF bounds;
    for (const auto& child : obj->Children()) {
        const QString cls = child->ClassName();
        if (!cls.startsWith(QLatin1String("Tfrx")) || !cls.contains(QLatin1String("Layer")))
            continue;
        const QString file = child->Prop(QStringLiteral("MapFileName"), child->Prop(QStringLiteral("FileName")));
        if (!file.toLower().endsWith(QLatin1String(".shp"))) {
            host.Warn(file.isEmpty() ? QStringLiteral("%1: %2 katmanı harita karolarını internetten ister ya da dosyası yok; "
                                                      "basılmadı (yalnızca shapefile katmanları basılır).")
                                           .arg(name, child->Name().isEmpty() ? cls : child->Name())
                                     : QStringLiteral("%1: %2 harita dosyası shapefile (.shp) değil; katman basılmadı.").arg(name, file));
            continue;
        }
        TLayer layer;
        layer.File = ReadShapeFile(file);
        // A layer that cannot be read is named and left out; the other layers are still printed.
        if (!layer.File.Error.isEmpty()) {
            host.Warn(QStringLiteral("%1: harita katmanı okunamadı (%2); basılmadı.").arg(name, layer.File.Error));
            continue;
        }
        layer.LabelColumn = child->Prop(QStringLiteral("LabelColumn")).toUpper();
        const QColor none(225, 225, 225);
        // Grey is set for all shapes beforehand, so only those that find a sum below are changed;
        // a layer without a complete data binding stays grey throughout.
        layer.Fill.assign(layer.File.Shapes.size(), none);
        // Data: the analytical value summed by spatial value over the dataset's rows.
        const QString dsName = child->Prop(QStringLiteral("DataSetName"), child->Prop(QStringLiteral("DataSet")));
        const QString column = child->Prop(QStringLiteral("SpatialColumn")).toUpper();
        const QString spatial = FrxBareExpression(child->Prop(QStringLiteral("SpatialValue")));
        const QString analytical = FrxBareExpression(child->Prop(QStringLiteral("AnalyticalValue")));
        if (!dsName.isEmpty() && !column.isEmpty() && !spatial.isEmpty() && !analytical.isEmpty()) {
            if (IFrxDataset* ds = host.Dataset(dsName, name)) {
                QHash<QString, double> sums;
                // Both expressions are evaluated against the dataset's current row, hence inside
                // the loop. Keys are trimmed and upper-cased, so rows "Ankara" 10 and "ANKARA " 5
                // add up to 15. The dataset is left at its end afterwards.
                for (ds->First(); !ds->Eof(); ds->Next())
                    sums[host.Text(host.Evaluate(spatial)).trimmed().toUpper()] += FrxToDouble(host.Evaluate(analytical));
                double lo = 0, hi = 0;
                bool any = false;
                // The first sum replaces both limits. Starting from 0 instead would stretch the
                // range and flatten the colours when all sums are far from zero. Sums that match
                // no region count as well.
                for (double v : sums) {
                    lo = any ? qMin(lo, v) : v;
                    hi = any ? qMax(hi, v) : v;
                    any = true;
                }
                const QColor start = FrxColorFromValue(child->Prop(QStringLiteral("ColorRanges.StartColor")), QColor(255, 240, 200));
                const QColor end = FrxColorFromValue(child->Prop(QStringLiteral("ColorRanges.EndColor")), QColor(180, 20, 20));
                for (size_t i = 0; i < layer.File.Shapes.size(); ++i) {
                    auto it = sums.constFind(layer.File.Shapes[i].Attributes.value(column).toUpper());
                    if (it != sums.constEnd())
                        layer.Fill[i] = Blend(start, end, hi > lo ? (*it - lo) / (hi - lo) : 1.0);
                }
            }
        }
        bounds = bounds.isNull() ? layer.File.Bounds : bounds.united(layer.File.Bounds);
        layers.push_back(std::move(layer));
    }
    FrxPieceBackground(out.Parts, size, base);
    if (layers.empty()) {
        // A layer child dropped above has already given its reason, so this warning is kept for a
        // map with no children at all.
        if (obj->Children().empty())
            host.Warn(QStringLiteral("%1: haritanın katmanı yok; basılmadı.").arg(name));
        return out;
    }
    // Map units to the object: north up, proportions kept, centred.
    const QRectF room(4, 4, size.width() - 8, size.height() - 8);
    // The smaller ratio makes both directions fit: a map of 10 by 5 units in a room of 200 by 200
    // gets min(20, 40) = 20 and fills 200 by 100, centred with 50 above and below. The tiny
    // minimum avoids dividing by zero for bounds without width or height.
    const double scale = qMin(room.width() / qMax(1e-9, bounds.width()), room.height() / qMax(1e-9, bounds.height()));
    const QPointF origin(room.left() + (room.width() - bounds.width() * scale) / 2,
                         room.top() + (room.height() - bounds.height() * scale) / 2);
    // Map y grows to the north and the object's y grows downwards, so y is measured from
    // bounds.bottom(), which is the largest y.
    auto toObj = [&](const QPointF& p) {
        return QPointF(origin.x() + (p.x() - bounds.left()) * scale, origin.y() + (bounds.bottom() - p.y()) * scale);
    };
    out.Parts.push_back(FrxPiecePicture(QRectF(QPointF(0, 0), size), [&](QPainter& p) {
        for (const TLayer& layer : layers)
            for (size_t i = 0; i < layer.File.Shapes.size(); ++i) {
                const TShape& s = layer.File.Shapes[i];
                QPainterPath path;
                // All parts of a shape go into one path under this rule, so a ring inside another
                // ring stays open as a hole.
                path.setFillRule(Qt::OddEvenFill);
                for (const QPolygonF& part : s.Parts) {
                    QPolygonF q;
                    for (const QPointF& pt : part)
                        q << toObj(pt);
                    if (q.size() == 1) {
                        path.addEllipse(q[0], 2.5, 2.5);
                        continue;
                    }
                    path.addPolygon(q);
                    if (s.Closed)
                        path.closeSubpath();
                }
                p.setPen(QPen(QColor(90, 90, 90), 0.6));
                // Lines need an explicit empty brush, because Qt would otherwise fill an open path
                // as if it were closed.
                p.setBrush(s.Closed ? QBrush(layer.Fill[i]) : QBrush(Qt::NoBrush));
                p.drawPath(path);
            }
    }));
    const PFrxDrawStyle label = FrxLabelStyle(base, Qt::AlignCenter);
    const QFontMetricsF fm(label->Font(nullptr), FrxMeasureDevice());
    // Labels are added after the picture with all layers, so that no layer's fill covers them.
    for (const TLayer& layer : layers) {
        if (layer.LabelColumn.isEmpty())
            continue;
        for (const TShape& s : layer.File.Shapes) {
            const QString text = s.Attributes.value(layer.LabelColumn);
            if (text.isEmpty() || s.Parts.isEmpty())
                continue;
            // At the middle of the shape's largest part.
            const QPolygonF* largest = &s.Parts.front();
            for (const QPolygonF& part : s.Parts)
                if (part.boundingRect().width() * part.boundingRect().height() >
                    largest->boundingRect().width() * largest->boundingRect().height())
                    largest = &part;
            const QPointF c = toObj(largest->boundingRect().center());
            const double w = fm.horizontalAdvance(text) + 4;
            out.Parts.push_back(FrxPieceText(QRectF(c.x() - w / 2, c.y() - fm.height() / 2, w, fm.height()), text, label));
        }
    }
    return out;
}
