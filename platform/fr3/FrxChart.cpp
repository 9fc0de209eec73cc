// Charts: a chart object holds the look of its chart as the chart control streams it
// (the "Chart" property: hex of a binary component stream with the chart and its series
// as components) and, as "TfrxSeriesItem" elements, where each series takes its points
// from: a dataset's rows (labels and values as expressions over its fields) or fixed
// lists. Bars, horizontal bars, lines, areas and pies are drawn; labels, the title and
// the legend are texts.
#include "FrxComposite.h"

#include "FrxChartModel.h"
#include "FrxDataset.h"
#include "FrxObjects.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

// A component of a binary component stream: its class, name, properties (dotted names
// as streamed, e.g. "Title.Text.Strings") and the components it owns. For writing it
// back, the bytes before its class name (its flags) and each property's value as
// streamed, in stream order.
struct TStreamed {
    QString ClassName, Name;
    // Decoded values for lookup, keyed by dotted name. If the stream repeats a name, the last
    // value wins here, while Raw keeps both entries.
    QHash<QString, QVariant> Props;
    // Owned components in stream order. The order carries meaning: the n-th series among them
    // belongs to the n-th series item of the chart object.
    std::vector<TStreamed> Children;
    // Empty when the component has no flags. Otherwise the flag byte plus the encoded child
    // position, if the flags announce one.
    QByteArray Head;
    // This is what WriteStreamed puts out; Props is not written. A change therefore has to reach
    // both, which SetStreamed takes care of.
    std::vector<std::pair<QString, QByteArray>> Raw;
};

// Reads the stream in one pass from front to back. Failure is a sticky flag: once m_ok is false
// the loops stop and Object returns false up the recursion, so single reads need no check of their
// own.
class TComponentReader {
public:
    explicit TComponentReader(const QByteArray& data) : m_data(data) {}

    // Needs the four-byte signature, then one root component. Bytes after the root are not looked
    // at. On false, root may be partly filled, so a caller has to reset it before using it.
    bool Read(TStreamed& root)
    {
        if (!m_data.startsWith("TPF0"))
            return false;
        m_pos = 4;
        return Object(root);
    }

private:
    // Does not reject a negative n; Bytes checks that itself before calling.
    bool Need(qsizetype n) const { return m_pos + n <= m_data.size(); }
    // Past the end this yields 0 and marks the read as failed. The 0 also ends lists and names, so
    // the loops come to a stop.
    quint8 Byte() { return Need(1) ? quint8(m_data[m_pos++]) : (m_ok = false, 0); }
    // Lengths come from the stream, so a negative one or one beyond the end fails here without
    // moving the position.
    QByteArray Bytes(qsizetype n)
    {
        if (n < 0 || !Need(n)) {
            m_ok = false;
            return QByteArray();
        }
        const QByteArray b = m_data.mid(m_pos, n);
        m_pos += n;
        return b;
    }
    // A short read gives 0 rather than a partly filled number, and Bytes has already marked the
    // failure.
    template <typename T> T Le()
    {
        const QByteArray b = Bytes(sizeof(T));
        return b.size() == sizeof(T) ? qFromLittleEndian<T>(b.constData()) : T(0);
    }
    // One length byte, then up to 255 Latin-1 characters. An empty result doubles as the end mark
    // of property lists and sets.
    QString Short() { return QString::fromLatin1(Bytes(Byte())); }

    // Reads one type byte and the payload that type calls for, leaving the position on the byte
    // after it. Object relies on this to cut out the raw bytes of a property.
    QVariant Value()
    {
        // Nesting as deep as no chart streams it: a damaged or made-up stream.
        struct TDepth {
            int& Level;
            explicit TDepth(int& level) : Level(++level) {}
            ~TDepth() { --Level; }
        } depth(m_depth);
        // The level is shared with Object, so nested lists and nested components count towards the
        // same limit.
        if (m_depth > kMaxDepth) {
            m_ok = false;
            return QVariant();
        }
        const quint8 type = Byte();
        switch (type) {
        case 0: case 13: return QVariant();
        // Elements follow each other until a 0 byte. The loop only peeks at it, and the Byte()
        // after the loop consumes it, or fails the read if the data ended first.
        case 1: {
            QVariantList list;
            while (m_ok && Need(1) && m_data[m_pos] != 0)
                list << Value();
            Byte();
            return list;
        }
        // The casts through signed types keep negative numbers: byte 0xFF becomes -1, not 255.
        case 2: return int(qint8(Byte()));
        case 3: return int(Le<qint16>());
        case 4: return int(Le<qint32>());
        // The mantissa comes first and holds its leading 1 explicitly, hence the extra 63 in the
        // exponent. For 1.0 the mantissa is 2^63 and the exponent 16383, so ldexp(2^63, -63) gives
        // 1. Precision drops to that of a double.
        case 5: {  // 80-bit extended
            const quint64 mant = Le<quint64>();
            const quint16 se = Le<quint16>();
            const int exp = se & 0x7FFF;
            const double v = mant == 0 ? 0.0 : std::ldexp(double(mant), exp - 16383 - 63);
            return (se & 0x8000) ? -v : v;
        }
        case 6: case 7: return Short();
        case 8: return false;
        case 9: return true;
        // A 32-bit byte count precedes the data.
        case 10: return Bytes(Le<qint32>());
        // Element names follow as short strings; the empty one that closes the set is consumed by
        // the loop itself.
        case 11: {
            QStringList set;
            for (QString s = Short(); m_ok && !s.isEmpty(); s = Short())
                set << s;
            return set;
        }
        case 12: return QString::fromLatin1(Bytes(Le<qint32>()));
        // A collection: each item is an optional order number, a list mark (1), then name and
        // value pairs up to an empty name. A 0 byte where the next item would begin closes the
        // collection.
        case 14: {
            QVariantList items;
            while (m_ok && Need(1) && m_data[m_pos] != 0) {
                // Types 2 to 4 are the integer forms. The number is read just to step over it,
                // since the items are kept in stream order.
                if (quint8(m_data[m_pos]) >= 2 && quint8(m_data[m_pos]) <= 4)
                    Value();  // the item's order
                if (Byte() != 1) {
                    m_ok = false;
                    break;
                }
                QHash<QString, QVariant> item;
                for (QString name = Short(); m_ok && !name.isEmpty(); name = Short())
                    item.insert(name, Value());
                items << QVariant::fromValue(item);
            }
            Byte();
            return items;
        }
        case 15: return double(Le<float>());
        // A 64-bit integer counting ten-thousandths: 15000 stands for 1.5.
        case 16: return double(Le<qint64>()) / 10000.0;
        case 17: case 21: {
            const quint64 bits = Le<quint64>();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return d;
        }
        // The count is in 16-bit units, so the byte length is twice that. It is widened to 64 bits
        // first so that a huge count cannot overflow before Bytes checks it.
        case 18: {
            const qint32 n = Le<qint32>();
            const QByteArray b = Bytes(qint64(n) * 2);
            return QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData()), b.size() / 2);
        }
        case 19: return qint64(Le<qint64>());
        // Here the count is in bytes, not characters.
        case 20: return QString::fromUtf8(Bytes(Le<qint32>()));
        // The length of an unknown type is unknown too, so nothing after it could be located and
        // the whole read fails.
        default: m_ok = false; return QVariant();
        }
    }

    // Layout: optional flags, class name, name, properties up to an empty name, then child
    // components up to a 0 byte. WriteStreamed mirrors this order, and the two must be changed
    // together.
    bool Object(TStreamed& o)
    {
        // Bounds both the total number of components and the nesting before any work is done, so a
        // made-up stream cannot exhaust memory or the call stack.
        if (++m_objects > kMaxObjects || m_depth + 1 > kMaxDepth)
            return m_ok = false;
        struct TDepth {
            int& Level;
            explicit TDepth(int& level) : Level(++level) {}
            ~TDepth() { --Level; }
        } depth(m_depth);
        const qsizetype head = m_pos;
        // The byte here is either flags, marked by a high half of F, or already the length of the
        // class name. A name of 240 or more characters would therefore be taken for flags.
        if (Need(1) && (quint8(m_data[m_pos]) & 0xF0) == 0xF0) {
            const quint8 flags = Byte();
            if (flags & 2)
                Value();  // position among its parent's children
        }
        o.Head = m_data.mid(head, m_pos - head);
        o.ClassName = Short();
        o.Name = Short();
        for (QString name = Short(); m_ok && !name.isEmpty(); name = Short()) {
            // Marks where the type byte of the value stands, so the raw copy includes it and can
            // be written back as it is.
            const qsizetype at = m_pos;
            o.Props.insert(name, Value());
            o.Raw.emplace_back(name, m_data.mid(at, m_pos - at));
        }
        while (m_ok && Need(1) && m_data[m_pos] != 0) {
            // The child is built in place at the end of the vector. The reference passed down
            // stays valid because the recursion adds to the child's own Children, not to this
            // vector.
            o.Children.emplace_back();
            if (!Object(o.Children.back()))
                return false;
        }
        // Consumes the 0 that ends the children; if the data stopped before it, this marks the
        // failure that is returned next.
        Byte();
        return m_ok;
    }

    static constexpr int kMaxDepth = 32, kMaxObjects = 10000;
    QByteArray m_data;
    qsizetype m_pos = 0;
    bool m_ok = true;
    int m_depth = 0, m_objects = 0;
};

// The ways of drawing this renderer has. Several streamed series classes can share one of them.
enum class TSeriesKind { Bar, HorizBar, Line, Area, Pie };

// One series ready to draw. ReadPoints leaves Labels and Values equally long, so both can be
// indexed by the same point number.
struct TSeries {
    TSeriesKind Kind = TSeriesKind::Bar;
    QString Title;
    QColor Color;
    // Palette colours by point instead of Color. For bars it takes effect only when the chart has
    // a single series.
    bool EachPoint = false;
    bool Marks = false;       // each point's value printed beside it
    QStringList Labels;
    QList<double> Values;
};

// A streamed colour may be a number or an identifier. Both go through their text form, which
// FrxColorFromValue takes. A property absent from the stream gives the fallback.
QColor StreamedColor(const QVariant& v, const QColor& fallback)
{
    if (!v.isValid())
        return fallback;
    return FrxColorFromValue(v.toString(), fallback);
}

QStringList SplitFixed(const QString& text)
{
    // A run of separators counts as one, so "a;;b" gives two entries. A blank between them
    // survives as an empty entry: "a; ;b" gives three.
    QStringList parts = text.split(QRegularExpression(QStringLiteral("[;\\r\\n]+")), Qt::SkipEmptyParts);
    for (QString& p : parts)
        p = p.trimmed();
    return parts;
}

// Takes numbers and numeric text as they are, then retries with a decimal comma: "12,5" gives
// 12.5. Anything still not a number counts as 0, so the point keeps its place.
double ToDouble(const QVariant& v)
{
    bool ok = false;
    double d = v.toDouble(&ok);
    if (!ok)
        d = v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? d : 0.0;
}

// The points of a series item: from the dataset's rows or the fixed lists.
void ReadPoints(const TFrxObject* item, TSeries& s, const QString& chartName, IFrxCompositeHost& host)
{
    const QString type = item->Prop(QStringLiteral("DataType"), QStringLiteral("dtDBData"));
    // Either property name may be in the layout; XSource wins over Source1. ItemKey makes the same
    // choice when an edited item is written back.
    const QString xs = item->Prop(QStringLiteral("XSource"), item->Prop(QStringLiteral("Source1")));
    const QString ys = item->Prop(QStringLiteral("YSource"), item->Prop(QStringLiteral("Source2")));
    if (type == QLatin1String("dtFixedData")) {
        s.Labels = SplitFixed(item->Prop(QStringLiteral("XValues"), xs));
        for (const QString& v : SplitFixed(item->Prop(QStringLiteral("YValues"), ys)))
            s.Values << ToDouble(v);
    } else {
        QString dsName = item->Prop(QStringLiteral("DataSetName"), item->Prop(QStringLiteral("DataSet")));
        if (type != QLatin1String("dtDBData")) {
            // Fed by a data band as it prints: the band's whole dataset is read instead.
            const TFrxObject* root = item;
            // The band can stand anywhere in the report, so the search starts from the topmost
            // object. The item's own dataset name, if it has one, takes precedence over the
            // band's.
            while (root->Parent())
                root = root->Parent();
            if (TFrxObject* band = const_cast<TFrxObject*>(root)->FindObject(item->Prop(QStringLiteral("DataBand"))); band && dsName.isEmpty())
                dsName = band->Prop(QStringLiteral("DataSetName"), band->Prop(QStringLiteral("DataSet")));
            host.Warn(QStringLiteral("%1: %2 veri türündeki seri basılan banttan beslenemiyor; bandın bütün veri kümesi okundu.")
                          .arg(chartName, type));
        }
        IFrxDataset* ds = dsName.isEmpty() ? nullptr : host.Dataset(dsName, chartName);
        if (!ds) {
            if (dsName.isEmpty())
                host.Warn(QStringLiteral("%1: serinin veri kümesi yok; seri boş basıldı.").arg(chartName));
            // The series stays empty but the caller still adds it, so later series keep their
            // palette colours and their pairing with the streamed ones.
            return;
        }
        // Sources are expressions over the dataset's fields.
        const QString xe = FrxBareExpression(xs), ye = FrxBareExpression(ys);
        // Walks the dataset itself, so its position is at the end afterwards. The expressions are
        // evaluated once a row. Without a label expression the points are numbered from 1; without
        // a value expression they are 0.
        for (ds->First(); !ds->Eof(); ds->Next()) {
            s.Labels << (xe.isEmpty() ? QString::number(s.Labels.size() + 1) : host.Text(host.Evaluate(xe)));
            s.Values << (ye.isEmpty() ? 0.0 : ToDouble(host.Evaluate(ye)));
        }
    }
    // Values decide how many points there are. With two labels and four values the missing labels
    // become "3" and "4"; surplus labels drop out below, since the index list counts values.
    while (s.Labels.size() < s.Values.size())
        s.Labels << QString::number(s.Labels.size() + 1);
    // Sorted and cut to the first N as the item asks; the rest summed under a caption.
    const QString order = item->Prop(QStringLiteral("SortOrder"), QStringLiteral("soNone"));
    // Positions are sorted rather than values so that each label stays with its value. The stable
    // sort leaves equal values in the order they were read.
    std::vector<int> idx(size_t(s.Values.size()));
    for (size_t i = 0; i < idx.size(); ++i)
        idx[i] = int(i);
    if (order == QLatin1String("soAscending"))
        std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return s.Values[a] < s.Values[b]; });
    else if (order == QLatin1String("soDescending"))
        std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return s.Values[a] > s.Values[b]; });
    QStringList labels;
    QList<double> values;
    // 0 or less keeps every point. The cut comes after the sort, so with soDescending and TopN 2
    // the values 10, 50, 20, 30 become 50, 30 and a rest of 30.
    const int topN = int(item->NumProp(QStringLiteral("TopN"), 0));
    double others = 0;
    for (size_t i = 0; i < idx.size(); ++i) {
        if (topN > 0 && int(i) >= topN) {
            others += s.Values[idx[i]];
            continue;
        }
        labels << s.Labels[idx[i]];
        values << s.Values[idx[i]];
    }
    // With no more points than N there is no rest, and no caption is added for it.
    if (topN > 0 && int(idx.size()) > topN) {
        labels << item->Prop(QStringLiteral("TopNCaption"), QStringLiteral("Diğer"));
        values << others;
    }
    s.Labels = labels;
    s.Values = values;
}

// Round steps for a value axis from lo to hi.
double NiceStep(double span, int ticks)
{
    // With nothing to span, a step of 1 keeps the caller from dividing by zero.
    if (span <= 0)
        return 1;
    // The raw step is rounded up to 1, 2, 2.5, 5 or 10 times its power of ten. For a span of 87
    // and 5 ticks: raw 17.4, power 10, and 2 x 10 is the first that reaches it, so the step is 20.
    const double raw = span / ticks;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (raw <= m * mag)
            return m * mag;
    return 10 * mag;
}

QString AxisNumber(double v, double step)
{
    const int decimals = step >= 1 ? 0 : qMin(6, int(std::ceil(-std::log10(step))));
    return QString::number(v, 'f', decimals);
}

} // namespace

// Lays the chart out from the outside in: title, legend and axis captions each cut their strip off
// `area`, and the plot gets what remains. The order of these steps therefore decides the layout.
// Parts are appended so that what has to lie on top comes later.
TFrxCompositeResult FrxRenderChart(TFrxObject* obj, const QSizeF& size, const PFrxDrawStyle& base, IFrxCompositeHost& host)
{
    TFrxCompositeResult out;
    const QString name = obj->Name();
    TStreamed chart;
    const QByteArray stream = QByteArray::fromHex(obj->Prop(QStringLiteral("Chart")).toLatin1());
    // A chart without a streamed look is no error: it goes on with defaults and draws bars. A
    // failed read may have left half a component behind, so `chart` is emptied before going on.
    if (!stream.isEmpty() && !TComponentReader(stream).Read(chart)) {
        host.Warn(QStringLiteral("%1: grafiğin görünümü okunamadı; çubuk grafik olarak basıldı.").arg(name));
        chart = TStreamed();
    }
    std::vector<TSeries> series;
    size_t streamed = 0;
    for (const auto& child : obj->Children()) {
        if (child->ClassName() != QLatin1String("TfrxSeriesItem"))
            continue;
        TSeries s;
        // Starting colour by position among the series, kept when the stream has no colour for
        // this one or no series at all.
        s.Color = FrxPaletteColor(int(series.size()));
        // The n-th series item fills the n-th series of the chart.
        while (streamed < chart.Children.size() && !chart.Children[streamed].ClassName.endsWith(QLatin1String("Series")))
            ++streamed;
        if (streamed < chart.Children.size()) {
            const TStreamed& cs = chart.Children[streamed++];
            const QString c = cs.ClassName;
            // Point and fast-line series share the line drawing. Any class not named here falls
            // through to bars, and the warning below tells the user which one it was.
            s.Kind = c == QLatin1String("THorizBarSeries")                                              ? TSeriesKind::HorizBar
                     : c == QLatin1String("TLineSeries") || c == QLatin1String("TFastLineSeries")
                             || c == QLatin1String("TPointSeries")                                      ? TSeriesKind::Line
                     : c == QLatin1String("TAreaSeries")                                                ? TSeriesKind::Area
                     : c == QLatin1String("TPieSeries")                                                 ? TSeriesKind::Pie
                                                                                                        : TSeriesKind::Bar;
            if (c != QLatin1String("TBarSeries") && s.Kind == TSeriesKind::Bar)
                host.Warn(QStringLiteral("%1: %2 türündeki seri çubuk olarak basıldı.").arg(name, c));
            s.Color = StreamedColor(cs.Props.value(QStringLiteral("SeriesColor")), s.Color);
            s.Title = cs.Props.value(QStringLiteral("Title")).toString();
            // A pie colours by point unless the stream says otherwise; the other kinds need the
            // property to be set.
            s.EachPoint = cs.Props.value(QStringLiteral("ColorEachPoint"), s.Kind == TSeriesKind::Pie).toBool();
            s.Marks = cs.Props.value(QStringLiteral("Marks.Visible"), false).toBool();
            // The legend needs some caption, so an untitled series goes by its component name.
            if (s.Title.isEmpty())
                s.Title = cs.Name;
        }
        ReadPoints(child.get(), s, name, host);
        series.push_back(std::move(s));
    }

    QRectF area(QPointF(0, 0), size);
    // Goes in first because everything after it is laid over the background.
    FrxPieceBackground(out.Parts, size, base);
    const PFrxDrawStyle text = FrxLabelStyle(base, Qt::AlignLeft | Qt::AlignVCenter);
    const QFontMetricsF fm(text->Font(nullptr), FrxMeasureDevice());
    // One text row, rounded up with a little air. The title, legend, axis captions and labels all
    // reserve space in this unit.
    const double lineH = std::ceil(fm.height()) + 2;
    area.adjust(4, 4, -4, -4);

    QStringList title = chart.Props.value(QStringLiteral("Title.Text.Strings")).toStringList();
    // Blank title lines take no space, and a title made only of them counts as absent.
    title.removeAll(QString());
    if (!title.isEmpty() && chart.Props.value(QStringLiteral("Title.Visible"), true).toBool()) {
        const auto ts = FrxStyleFrom(text, [](TFrxDrawStyle& s) {
            s.Bold = true;
            s.Align = Qt::AlignHCenter | Qt::AlignVCenter;
        });
        for (const QString& line : title) {
            out.Parts.push_back(FrxPieceText(QRectF(area.left(), area.top(), area.width(), lineH), line, ts));
            area.setTop(area.top() + lineH);
        }
        area.setTop(area.top() + 4);
    }
    // Everything below reads series[0], so a chart without series has to leave here.
    if (series.empty()) {
        host.Warn(QStringLiteral("%1: grafiğin serisi yok; yalnızca başlığı basıldı.").arg(name));
        return out;
    }

    // The legend: a point each for a pie or a series coloured by point, else a series each.
    const bool pie = series[0].Kind == TSeriesKind::Pie;
    // A legend entry a point makes sense only when the point colours belong to a single series;
    // otherwise the entries name the series.
    const bool byPoint = series.size() == 1 && (pie || series[0].EachPoint);
    QList<QPair<QString, QColor>> legend;
    if (byPoint) {
        for (int i = 0; i < series[0].Labels.size(); ++i)
            legend.append({series[0].Labels[i], pie || series[0].EachPoint ? FrxPaletteColor(i) : series[0].Color});
    } else {
        for (const TSeries& s : series)
            legend.append({s.Title, s.Color});
    }
    if (chart.Props.value(QStringLiteral("Legend.Visible"), true).toBool() && !legend.isEmpty()) {
        double w = 0;
        for (const auto& [label, c] : legend)
            w = qMax(w, fm.horizontalAdvance(label));
        const double box = std::floor(lineH * 0.6);
        // Wide captions may take at most half of what is left, so the chart keeps the other half.
        const double lw = qMin(area.width() / 2, w + box + 10);
        const double top = area.top() + qMax(0.0, (area.height() - legend.size() * lineH) / 2);
        for (int i = 0; i < legend.size(); ++i) {
            const double y = top + i * lineH;
            out.Parts.push_back(FrxPieceBox(QRectF(area.right() - lw, y + (lineH - box) / 2, box, box), legend[i].second, Qt::black));
            out.Parts.push_back(FrxPieceText(QRectF(area.right() - lw + box + 4, y, lw - box - 4, lineH), legend[i].first, text));
        }
        // Takes the legend and a gap of 8 off the right side, so what is laid out from here on
        // does not run under it.
        area.setRight(area.right() - lw - 8);
    }

    // The first series decides that the chart is a pie, and it alone is drawn.
    if (pie) {
        const TSeries& s = series[0];
        double total = 0;
        // Negative values count as 0, here and in the slices, so the shares still add up to a full
        // circle.
        for (double v : s.Values)
            total += qMax(0.0, v);
        const double d = qMin(area.width(), area.height());
        const QRectF circle(area.center().x() - d / 2, area.center().y() - d / 2, d, d);
        // Without a positive value there are no shares, and the slices would divide by zero.
        if (total > 0)
            out.Parts.push_back(FrxPiecePicture(circle, [&](QPainter& p) {
                // QPainter counts angles in sixteenths of a degree, anticlockwise from three
                // o'clock. 90 * 16 is twelve o'clock, and negative spans go clockwise. Values 1
                // and 3 give spans of -1440 (a quarter) and -4320 (three quarters).
                double start = 90 * 16;
                p.setPen(QPen(Qt::white, 1));
                for (int i = 0; i < s.Values.size(); ++i) {
                    const double span = -360.0 * 16 * qMax(0.0, s.Values[i]) / total;
                    p.setBrush(FrxPaletteColor(i));
                    // Rounding happens only for drawing. `start` goes on unrounded, so many small
                    // slices do not add up to a gap at the end.
                    p.drawPie(QRectF(0.5, 0.5, d - 1, d - 1), int(std::lround(start)), int(std::lround(span)));
                    start += span;
                }
            }));
        return out;
    }

    // Axis charts: categories from the first series, values on a rounded scale from 0.
    const bool horizontal = series[0].Kind == TSeriesKind::HorizBar;
    // Later series are matched to these categories by position, not by label; their points beyond
    // the last category are not drawn.
    const QStringList cats = series[0].Labels;
    const int n = int(cats.size());
    // Starting both at 0 keeps zero on the scale whatever the values are, so bars and areas have a
    // base line to stand on.
    double lo = 0, hi = 0;
    for (const TSeries& s : series)
        for (double v : s.Values) {
            lo = qMin(lo, v);
            hi = qMax(hi, v);
        }
    const double step = NiceStep(hi - lo, 5);
    // Widens the range to whole steps. Values from -12 to 87 span 99, giving a step of 20, a scale
    // from -20 to 100 and six intervals.
    lo = std::floor(lo / step) * step;
    hi = std::ceil(hi / step) * step;
    // When all values are 0 both ends are 0. One step of height keeps valuePos from dividing by
    // zero.
    if (hi <= lo)
        hi = lo + step;
    // The quotient is whole but for floating-point error, hence rounding rather than truncating.
    const int steps = qRound((hi - lo) / step);

    const QString bottomTitle = chart.Props.value(QStringLiteral("BottomAxis.Title.Caption")).toString();
    const QString leftTitle = chart.Props.value(QStringLiteral("LeftAxis.Title.Caption")).toString();
    if (!bottomTitle.isEmpty()) {
        out.Parts.push_back(FrxPieceText(QRectF(area.left(), area.bottom() - lineH, area.width(), lineH), bottomTitle,
                                         FrxStyleFrom(text, [](TFrxDrawStyle& s) { s.Align = Qt::AlignCenter; })));
        // Done before the left caption is placed, so that one is centred on the height that
        // remains.
        area.setBottom(area.bottom() - lineH);
    }
    if (!leftTitle.isEmpty()) {
        out.Parts.push_back(FrxPieceText(QRectF(area.left(), area.top(), lineH, area.height()), leftTitle,
                                         FrxStyleFrom(text, [](TFrxDrawStyle& s) {
                                             s.Align = Qt::AlignCenter;
                                             s.Rotation = 90;
                                         })));
        area.setLeft(area.left() + lineH);
    }
    QStringList valueLabels;
    for (int i = 0; i <= steps; ++i)
        valueLabels << AxisNumber(lo + i * step, step);
    // The column left of the plot holds categories for horizontal bars and scale numbers
    // otherwise, so it is measured on whichever will stand there.
    const QStringList& leftLabels = horizontal ? cats : valueLabels;
    double leftW = 0;
    for (const QString& l : leftLabels)
        leftW = qMax(leftW, fm.horizontalAdvance(l));
    // Long category names may take no more than a third of the width.
    leftW = qMin(std::ceil(leftW) + 6, area.width() / 3);
    // Scale numbers are centred on their grid lines, so half a row is kept above for the topmost
    // one. A full row below holds the labels under the plot.
    const QRectF plot(area.left() + leftW, area.top() + lineH / 2, area.width() - leftW - lineH / 2, area.height() - lineH - lineH / 2);
    if (plot.width() <= 4 || plot.height() <= 4) {
        host.Warn(QStringLiteral("%1: grafiğe çizim için yer kalmadı.").arg(name));
        return out;
    }
    const auto right = FrxStyleFrom(text, [](TFrxDrawStyle& s) { s.Align = Qt::AlignRight | Qt::AlignVCenter; });
    const auto centre = FrxStyleFrom(text, [](TFrxDrawStyle& s) { s.Align = Qt::AlignHCenter | Qt::AlignTop; });
    const auto markStyle = FrxLabelStyle(base, Qt::AlignCenter);
    // Value scale: grid lines and their numbers.
    auto valuePos = [&](double v) {
        // Share of the scale, 0 at lo and 1 at hi. Upright charts measure it from the bottom
        // because y grows downwards.
        const double f = (v - lo) / (hi - lo);
        return horizontal ? plot.left() + f * plot.width() : plot.bottom() - f * plot.height();
    };
    const QColor grid(210, 210, 210);
    for (int i = 0; i <= steps; ++i) {
        const double at = valuePos(lo + i * step);
        if (horizontal) {
            out.Parts.push_back(FrxPieceLine(QPointF(at, plot.top()), QPointF(at, plot.bottom()), grid));
            out.Parts.push_back(FrxPieceText(QRectF(at - 40, plot.bottom() + 2, 80, lineH), valueLabels[i], centre));
        } else {
            out.Parts.push_back(FrxPieceLine(QPointF(plot.left(), at), QPointF(plot.right(), at), grid));
            out.Parts.push_back(FrxPieceText(QRectF(area.left(), at - lineH / 2, leftW - 4, lineH), valueLabels[i], right));
        }
    }
    // The stretch of axis one category gets. The lower bound of 1 covers a first series without
    // points.
    const double slot = (horizontal ? plot.height() : plot.width()) / qMax(1, n);
    auto slotStart = [&](int i) { return horizontal ? plot.top() + i * slot : plot.left() + i * slot; };
    for (int i = 0; i < n; ++i) {
        if (horizontal)
            out.Parts.push_back(FrxPieceText(QRectF(area.left(), slotStart(i), leftW - 4, slot), cats[i], right));
        else
            out.Parts.push_back(FrxPieceText(QRectF(slotStart(i), plot.bottom() + 2, slot, lineH), cats[i], centre));
    }
    // Bar series share each slot side by side, so their number has to be known before the first is
    // drawn. Lines and areas take no room in it.
    const int bars = int(std::count_if(series.begin(), series.end(), [](const TSeries& s) {
        return s.Kind == TSeriesKind::Bar || s.Kind == TSeriesKind::HorizBar;
    }));
    int bar = 0;
    const double zero = valuePos(qBound(lo, 0.0, hi));
    for (const TSeries& s : series) {
        // A series may have fewer points than there are categories, or more; both ends are guarded
        // here.
        const int m = qMin(n, int(s.Values.size()));
        if (s.Kind == TSeriesKind::Bar || s.Kind == TSeriesKind::HorizBar) {
            // Bars fill the middle 70 % of a slot, leaving 15 % free on each side. With a slot of
            // 100 and two bar series each bar is 35 wide, and they start at 15 and 50.
            const double width = slot * 0.7 / qMax(1, bars);
            for (int i = 0; i < m; ++i) {
                const double at = slotStart(i) + slot * 0.15 + bar * width;
                const double v = valuePos(s.Values[i]);
                const QColor c = s.EachPoint && series.size() == 1 ? FrxPaletteColor(i) : s.Color;
                // The smaller coordinate goes first, so a negative value still gives a rectangle
                // of positive size, on the other side of the base line.
                const QRectF r = horizontal ? QRectF(QPointF(qMin(zero, v), at), QPointF(qMax(zero, v), at + width))
                                            : QRectF(QPointF(at, qMin(zero, v)), QPointF(at + width, qMax(zero, v)));
                out.Parts.push_back(FrxPieceBox(r, c));
                if (s.Marks) {
                    const QString mark = host.Text(s.Values[i]);
                    const double w = fm.horizontalAdvance(mark) + 4;
                    // The mark stands beyond the end of the bar: past its right or top for
                    // positive values, past its left or bottom for negative ones.
                    const bool below = s.Values[i] < 0;
                    out.Parts.push_back(FrxPieceText(horizontal ? QRectF(below ? r.left() - w - 2 : r.right() + 2, at, w, width)
                                                                : QRectF(at + width / 2 - w / 2, below ? r.bottom() + 1 : r.top() - lineH - 1, w, lineH),
                                                     mark, markStyle));
                }
            }
            ++bar;
            continue;
        }
        std::vector<QPointF> pts;
        for (int i = 0; i < m; ++i)
            pts.emplace_back(slotStart(i) + slot / 2, valuePos(s.Values[i]));
        // An area of fewer than two points encloses nothing, so it is drawn like a line: a lone
        // point shows as its square marker.
        if (s.Kind == TSeriesKind::Line || pts.size() < 2) {
            for (size_t i = 1; i < pts.size(); ++i)
                out.Parts.push_back(FrxPieceLine(pts[i - 1], pts[i], s.Color, 2));
            for (const QPointF& p : pts)
                out.Parts.push_back(FrxPieceBox(QRectF(p.x() - 2.5, p.y() - 2.5, 5, 5), s.Color));
            for (int i = 0; s.Marks && i < int(pts.size()); ++i)
                out.Parts.push_back(FrxPieceText(QRectF(pts[size_t(i)].x() - slot / 2, pts[size_t(i)].y() - lineH - 3, slot, lineH),
                                                 host.Text(s.Values[i]), markStyle));
        } else {
            // The picture covers the plot and has its own origin, so plot coordinates are shifted
            // by the plot's corner. The outline starts on the base line under the first point and
            // returns to it under the last.
            out.Parts.push_back(FrxPiecePicture(plot, [&](QPainter& p) {
                QPainterPath path;
                path.moveTo(pts.front().x() - plot.left(), zero - plot.top());
                for (const QPointF& q : pts)
                    path.lineTo(q - plot.topLeft());
                path.lineTo(pts.back().x() - plot.left(), zero - plot.top());
                path.closeSubpath();
                p.fillPath(path, s.Color);
            }));
        }
    }
    // Axes over the grid.
    out.Parts.push_back(FrxPieceLine(plot.bottomLeft(), plot.bottomRight(), Qt::black));
    out.Parts.push_back(FrxPieceLine(plot.topLeft(), plot.bottomLeft(), Qt::black));
    return out;
}

// ---- the chart as a designer edits it ------------------------------------------------

namespace {

const QString kSeriesItem = QStringLiteral("TfrxSeriesItem");

// Has to stay the same test as in FrxRenderChart, or the editor and the print would pair items
// with different series.
bool IsStreamedSeries(const TStreamed& c)
{
    return c.ClassName.endsWith(QLatin1String("Series"));
}

// Property values as the component stream holds them.
QByteArray LittleEndian32(qint32 v)
{
    char le[4];
    qToLittleEndian(v, le);
    return QByteArray(le, 4);
}

QByteArray StreamShort(const QString& s)
{
    // The length has to fit one byte, so longer text is cut at 255.
    const QByteArray b = s.toLatin1().left(255);
    return char(b.size()) + b;
}

// A text in the form `type` gives (the form the value it replaces had): wide (18) or
// UTF-8 (20) as they were, else a short string where the text is plain ASCII and wide
// where it is not.
QByteArray StreamString(const QString& s, quint8 type = 0)
{
    bool plain = true;
    for (const QChar c : s)
        plain = plain && c.unicode() < 128;
    // The count is of encoded bytes, which exceeds the number of characters for non-ASCII text.
    if (type == 20)
        return '\x14' + LittleEndian32(qint32(s.toUtf8().size())) + s.toUtf8();
    // Up to 255 characters fit the short form (6); longer text needs the one with a 32-bit count
    // (12).
    if (plain && type != 18)
        return s.size() < 256 ? '\x06' + StreamShort(s) : '\x0C' + LittleEndian32(qint32(s.size())) + s.toLatin1();
    // The count is in 16-bit units, as Value expects it: "Satış" is written as 5 followed by 10
    // bytes.
    return '\x12' + LittleEndian32(qint32(s.size()))
           + QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

// The text form of a streamed value (of its first line for a list).
quint8 StringTypeOf(const QByteArray& raw)
{
    // Type 1 is a list, whose next byte is the type of its first line. A missing value or an empty
    // list gives 0, which lets StreamString choose by content.
    const quint8 t = raw.isEmpty() ? 0 : quint8(raw[0]);
    return t == 1 && raw.size() > 1 ? quint8(raw[1]) : t;
}

QByteArray StreamBool(bool v)
{
    return QByteArray(1, v ? '\x09' : '\x08');
}

QByteArray StreamInt(qint32 v)
{
    // Picks the narrowest form that holds the number: 100 takes type 2 with one byte, 200 type 3
    // with two, 40000 type 4 with four.
    if (v >= -128 && v <= 127)
        return QByteArray("\x02") + char(qint8(v));
    if (v >= -32768 && v <= 32767) {
        char le[2];
        qToLittleEndian(qint16(v), le);
        return '\x03' + QByteArray(le, 2);
    }
    return '\x04' + LittleEndian32(v);
}

QByteArray StreamLines(const QStringList& lines, quint8 type)
{
    // With no lines this still gives a mark and an end byte. It is not empty, so SetStreamed
    // stores an empty list instead of removing the property.
    QByteArray b("\x01");
    for (const QString& l : lines)
        b += StreamString(l, type);
    return b + '\0';
}

QByteArray WriteStreamed(const TStreamed& o)
{
    // Inverse of TComponentReader::Object. Untouched properties go out with the bytes they came in
    // with, so parts of the look this code does not know survive an edit. The caller puts the
    // signature before the root.
    QByteArray b = o.Head + StreamShort(o.ClassName) + StreamShort(o.Name);
    for (const auto& [name, raw] : o.Raw)
        b += StreamShort(name) + raw;
    b += '\0';
    for (const TStreamed& c : o.Children)
        b += WriteStreamed(c);
    return b + '\0';
}

QByteArray RawOf(const TStreamed& o, const QString& name)
{
    for (const auto& [n, raw] : o.Raw)
        if (n == name)
            return raw;
    // An absent property gives no bytes, which StringTypeOf turns into "no form to keep".
    return QByteArray();
}

// Sets a property's streamed value (in its place, or added at the end), or removes it
// with an empty `raw`.
void SetStreamed(TStreamed& o, const QString& name, const QByteArray& raw)
{
    auto it = std::find_if(o.Raw.begin(), o.Raw.end(), [&](const auto& p) { return p.first == name; });
    if (raw.isEmpty()) {
        // Raw and Props are changed together in both branches, because the writer uses one and the
        // lookups the other.
        if (it != o.Raw.end())
            o.Raw.erase(it);
        o.Props.remove(name);
        return;
    }
    if (it != o.Raw.end())
        it->second = raw;
    else
        o.Raw.emplace_back(name, raw);
    // The new value is decoded by wrapping it in a minimal component and reading that, so Props
    // holds just what a later read of the stream would give. The two zero bytes end its properties
    // and its children.
    TStreamed probe;
    TComponentReader(QByteArray("TPF0") + StreamShort(QStringLiteral("T")) + StreamShort(QString()) + StreamShort(name) + raw
                     + QByteArray(2, '\0'))
        .Read(probe);
    o.Props.insert(name, probe.Props.value(name));
}

// The property an item keeps a value in: the first of `names` it has, else the
// source property ("XSource", "YSource": the last but one name).
QString ItemKey(const TFrxObject& item, std::initializer_list<const char*> names)
{
    // Needs at least two names, since the fallback is counted from the end of the list.
    for (const char* n : names)
        if (item.HasProp(QLatin1String(n)))
            return QLatin1String(n);
    return QLatin1String(*(names.end() - 2));
}

void SetItemProp(TFrxObject& item, const QString& name, const QString& value)
{
    // Writes when the value differs or the property is missing, so an empty value is still stored
    // for a new item and an equal one is left alone.
    if (item.Prop(name) != value || !item.HasProp(name))
        item.SetProp(name, value);
}

// Takes `obj`'s children out, lets `rebuild` order them, and puts them back.
void Reorder(TFrxObject& obj, const std::function<void(std::vector<std::unique_ptr<TFrxObject>>&)>& rebuild)
{
    // Ownership passes to this vector and back again. `rebuild` must leave no empty pointers in
    // it, as each entry is handed to AddChild.
    std::vector<std::unique_ptr<TFrxObject>> all;
    while (!obj.Children().empty())
        all.push_back(obj.TakeChild(obj.Children().front().get()));
    rebuild(all);
    for (auto& c : all)
        obj.AddChild(std::move(c));
}

// Fills the slots of `list` that `isSlot` marks with `fill` in order; extra ones go
// after the last slot (or the end), slots left over are dropped.
template <typename T, typename P>
void FillSlots(std::vector<T>& list, P isSlot, std::vector<T> fill)
{
    // With a, S1, b, S2 as the list and X, Y, Z as the fill the result is a, X, b, Y, Z; with only
    // X it is a, X, b. Elements that are not slots keep their order.
    std::vector<T> out;
    size_t next = 0;
    qsizetype lastSlot = -1;
    for (auto& e : list) {
        if (!isSlot(e)) {
            out.push_back(std::move(e));
            continue;
        }
        if (next < fill.size()) {
            out.push_back(std::move(fill[next++]));
            lastSlot = qsizetype(out.size()) - 1;
        }
    }
    // Counts from the last slot that was filled. Advancing `at` with each insertion keeps the
    // extra ones in their own order.
    qsizetype at = lastSlot < 0 ? qsizetype(out.size()) : lastSlot + 1;
    for (; next < fill.size(); ++next)
        out.insert(out.begin() + at++, std::move(fill[next]));
    list = std::move(out);
}

bool ReadStream(const TFrxObject& chart, TStreamed& root)
{
    const QByteArray stream = QByteArray::fromHex(chart.Prop(QStringLiteral("Chart")).toLatin1());
    // A chart without a stream counts as read and leaves root as it was. Only data that is present
    // and cannot be decoded gives false.
    return stream.isEmpty() || TComponentReader(stream).Read(root);
}

} // namespace

// Gathers the look from the stream and the data sources from the series items into one model. Each
// series also records its two positions, by which FrxWriteChartModel finds the item and the
// streamed component again.
TFrxChartModel FrxReadChartModel(const TFrxObject& chart)
{
    TFrxChartModel m;
    TStreamed root;
    if (!ReadStream(chart, root)) {
        m.StreamUnreadable = true;
        root = TStreamed();
    }
    QStringList title = root.Props.value(QStringLiteral("Title.Text.Strings")).toStringList();
    m.Title = title.join(QLatin1Char('\n'));
    m.Legend = root.Props.value(QStringLiteral("Legend.Visible"), true).toBool();
    m.BottomAxisCaption = root.Props.value(QStringLiteral("BottomAxis.Title.Caption")).toString();
    m.LeftAxisCaption = root.Props.value(QStringLiteral("LeftAxis.Title.Caption")).toString();
    // Points into root.Children, which must not change while these are in use.
    std::vector<const TStreamed*> streamed;
    for (const TStreamed& c : root.Children)
        if (IsStreamedSeries(c))
            streamed.push_back(&c);
    int items = 0;
    for (const auto& child : chart.Children()) {
        if (child->ClassName() != kSeriesItem)
            continue;
        TFrxChartSeriesModel s;
        // Counts series items only, so other children of the chart do not shift it.
        s.Item = items;
        if (size_t(items) < streamed.size()) {
            const TStreamed& cs = *streamed[size_t(items)];
            // The same number serves as position among the streamed series, because the n-th item
            // goes with the n-th of them. An item without a partner keeps the model's default
            // here.
            s.Streamed = items;
            s.Kind = cs.ClassName;
            s.Title = cs.Props.value(QStringLiteral("Title")).toString();
            // Stays an invalid colour when none is streamed, so that writing can tell "no colour
            // set" from a chosen one.
            s.Color = StreamedColor(cs.Props.value(QStringLiteral("SeriesColor")), QColor());
        }
        const TFrxObject& item = *child;
        s.FixedData = item.Prop(QStringLiteral("DataType"), QStringLiteral("dtDBData")) == QLatin1String("dtFixedData");
        s.DataSet = item.Prop(QStringLiteral("DataSetName"), item.Prop(QStringLiteral("DataSet")));
        const QString xs = item.Prop(QStringLiteral("XSource"), item.Prop(QStringLiteral("Source1")));
        const QString ys = item.Prop(QStringLiteral("YSource"), item.Prop(QStringLiteral("Source2")));
        // Fixed data holds a list of entries here, falling back to the source property; other
        // items hold the expression itself.
        s.Labels = s.FixedData ? item.Prop(QStringLiteral("XValues"), xs) : xs;
        s.Values = s.FixedData ? item.Prop(QStringLiteral("YValues"), ys) : ys;
        m.Series.push_back(s);
        ++items;
    }
    return m;
}

// Compares the model with what the chart holds now and writes just the differences, so untouched
// properties keep their exact bytes. The stream is rewritten first, then the series items are put
// in the same order, which keeps the n-th item with the n-th series.
void FrxWriteChartModel(TFrxObject& chart, const TFrxChartModel& model)
{
    TStreamed root;
    const bool hadStream = chart.HasProp(QStringLiteral("Chart"));
    if (!ReadStream(chart, root) || !hadStream) {
        // Without a readable stream the look starts from a bare chart component.
        root = TStreamed();
        root.ClassName = QStringLiteral("TChart");
        root.Name = QStringLiteral("Chart");
    }
    const TFrxChartModel before = FrxReadChartModel(chart);
    // An unchanged chart is left alone. One that has no Chart property yet goes on, so that it
    // gets a stream.
    if (hadStream && model == before)
        return;

    // The chart's own properties, each only when it changed.
    if (model.Title != before.Title) {
        // The new lines take the string form of the old first line, so a wide or UTF-8 title stays
        // one.
        SetStreamed(root, QStringLiteral("Title.Text.Strings"),
                    StreamLines(model.Title.isEmpty() ? QStringList() : model.Title.split(QLatin1Char('\n')),
                                StringTypeOf(RawOf(root, QStringLiteral("Title.Text.Strings")))));
        // Without this, a title typed into a chart whose title was switched off would not be
        // printed.
        if (!model.Title.isEmpty() && !root.Props.value(QStringLiteral("Title.Visible"), true).toBool())
            SetStreamed(root, QStringLiteral("Title.Visible"), StreamBool(true));
    }
    if (model.Legend != before.Legend)
        SetStreamed(root, QStringLiteral("Legend.Visible"), StreamBool(model.Legend));
    for (const auto& [name, now, was] : {std::tuple{QStringLiteral("BottomAxis.Title.Caption"), model.BottomAxisCaption, before.BottomAxisCaption},
                                         std::tuple{QStringLiteral("LeftAxis.Title.Caption"), model.LeftAxisCaption, before.LeftAxisCaption}})
        if (now != was)
            SetStreamed(root, name, now.isEmpty() ? QByteArray() : StreamString(now, StringTypeOf(RawOf(root, name))));

    // The series: those kept in their place and changed where the model differs, new
    // ones after them; streamed series no item fed stay at the end.
    std::vector<TStreamed> oldSeries;
    for (const TStreamed& c : root.Children)
        if (IsStreamedSeries(c))
            oldSeries.push_back(c);
    // Upper-cased because component names differ in more than case. Names of series about to be
    // dropped count as taken as well.
    QSet<QString> names;
    for (const TStreamed& c : oldSeries)
        names.insert(c.Name.toUpper());
    std::vector<TStreamed> series;
    for (const TFrxChartSeriesModel& s : model.Series) {
        TStreamed c;
        const TFrxChartSeriesModel* was = nullptr;
        if (s.Streamed >= 0 && size_t(s.Streamed) < oldSeries.size()) {
            // Works on a copy, so oldSeries keeps its order and the positions in the model stay
            // valid throughout the loop.
            c = oldSeries[size_t(s.Streamed)];
            for (const TFrxChartSeriesModel& b : before.Series)
                if (b.Streamed == s.Streamed)
                    was = &b;
        } else {
            // The first free number: beside Series1 and Series3 the new one becomes Series2.
            int n = 1;
            while (names.contains(QStringLiteral("SERIES%1").arg(n)))
                ++n;
            c.Name = QStringLiteral("Series%1").arg(n);
            names.insert(c.Name.toUpper());
        }
        if (!was || was->Kind != s.Kind) {
            // Another kind of series has other properties: only those every kind has go
            // with it.
            if (was) {
                static const QStringList common = {QStringLiteral("SeriesColor"), QStringLiteral("Title"), QStringLiteral("ColorEachPoint"),
                                                   QStringLiteral("ShowInLegend"), QStringLiteral("ValueFormat"), QStringLiteral("Active")};
                // Loops over a copy because SetStreamed erases from c.Raw on the way.
                for (const auto& [name, raw] : std::vector(c.Raw))
                    if (!common.contains(name) && !name.startsWith(QLatin1String("Marks.")))
                        SetStreamed(c, name, QByteArray());
            }
            c.ClassName = s.Kind;
        }
        // A new series has no `was` and gets its title and colour set in any case. An empty title
        // or an invalid colour removes the property, and the print then uses the component name or
        // the palette.
        if (!was || was->Title != s.Title)
            SetStreamed(c, QStringLiteral("Title"),
                        s.Title.isEmpty() ? QByteArray() : StreamString(s.Title, StringTypeOf(RawOf(c, QStringLiteral("Title")))));
        if (!was || was->Color != s.Color)
            SetStreamed(c, QStringLiteral("SeriesColor"),
                        s.Color.isValid() ? StreamInt(qint32(FrxColorToValue(s.Color).toLongLong())) : QByteArray());
        series.push_back(std::move(c));
    }
    // These had no item before, so they go after the new series; placed earlier, they would be
    // paired with the items of those. A series that had an item but is no longer in the model is
    // dropped.
    for (size_t i = before.Series.size(); i < oldSeries.size(); ++i)
        series.push_back(oldSeries[i]);
    FillSlots(root.Children, [](const TStreamed& c) { return IsStreamedSeries(c); }, std::move(series));

    const QByteArray oldStream = QByteArray::fromHex(chart.Prop(QStringLiteral("Chart")).toLatin1());
    const QByteArray stream = "TPF0" + WriteStreamed(root);
    // Comparing bytes rather than hex text keeps a mere difference in letter case from counting as
    // a change.
    if (stream != oldStream || !hadStream) {
        const QString old = chart.Prop(QStringLiteral("Chart"));
        // Follows the letter case of the old text, so the layout differs only where the stream
        // does. With no lower-case digit to go by, upper case is used.
        const bool lower = std::any_of(old.begin(), old.end(), [](QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('f'); });
        const QByteArray hex = stream.toHex();
        chart.SetProp(QStringLiteral("Chart"), QString::fromLatin1(lower ? hex : hex.toUpper()));
    }

    // The series items, in the series' order, where the items stood.
    Reorder(chart, [&](std::vector<std::unique_ptr<TFrxObject>>& all) {
        // Moving the items out leaves null pointers in `all`, which is how FillSlots recognises
        // their places below. Items no series claims are destroyed with this vector.
        std::vector<std::unique_ptr<TFrxObject>> taken;   // their places left empty
        for (auto& c : all)
            if (c->ClassName() == kSeriesItem)
                taken.push_back(std::move(c));
        std::vector<std::unique_ptr<TFrxObject>> items;
        for (const TFrxChartSeriesModel& s : model.Series) {
            std::unique_ptr<TFrxObject> item;
            // An item can be claimed once. A second series naming the same position finds it empty
            // and gets a new item.
            if (s.Item >= 0 && size_t(s.Item) < taken.size())
                item = std::move(taken[size_t(s.Item)]);
            const bool isNew = !item;
            if (isNew)
                item = TFrxObject::Create(kSeriesItem);
            const bool wasFixed = item->Prop(QStringLiteral("DataType"), QStringLiteral("dtDBData")) == QLatin1String("dtFixedData");
            // Written only when the kind of source changes, so an item fed by a data band keeps
            // its own type as long as it does not become fixed data.
            if (isNew || wasFixed != s.FixedData)
                SetItemProp(*item, QStringLiteral("DataType"), s.FixedData ? QStringLiteral("dtFixedData") : QStringLiteral("dtDBData"));
            if (isNew || item->Prop(QStringLiteral("DataSetName"), item->Prop(QStringLiteral("DataSet"))) != s.DataSet) {
                // Updates whichever of the two names the item uses; an item with neither gets
                // both.
                const bool either = item->HasProp(QStringLiteral("DataSet")) || item->HasProp(QStringLiteral("DataSetName"));
                for (const QString& key : {QStringLiteral("DataSet"), QStringLiteral("DataSetName")})
                    if (!either || item->HasProp(key)) {
                        if (s.DataSet.isEmpty())
                            item->RemoveProp(key);
                        else
                            SetItemProp(*item, key, s.DataSet);
                    }
            }
            // ItemKey follows the same order of names as FrxReadChartModel, so the text goes back
            // into the property it was read from.
            SetItemProp(*item, s.FixedData ? ItemKey(*item, {"XValues", "XSource", "Source1"}) : ItemKey(*item, {"XSource", "Source1"}), s.Labels);
            SetItemProp(*item, s.FixedData ? ItemKey(*item, {"YValues", "YSource", "Source2"}) : ItemKey(*item, {"YSource", "Source2"}), s.Values);
            items.push_back(std::move(item));
        }
        FillSlots(all, [](const std::unique_ptr<TFrxObject>& c) { return !c; }, std::move(items));
    });
}
