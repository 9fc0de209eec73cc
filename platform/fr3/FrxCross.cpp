// Cross-tabs: the rows of a dataset summed up in a grid, by the values of the row fields
// down and of the column fields across, each cell field under its function (sum,
// count, minimum, maximum, average), with a total after each group of an outer field
// and grand totals. A grid wider than the room it may take is cut into blocks of
// columns, one under the other, each with the row headings again; a grid taller than
// the page goes on over the next pages with the band it stands in.
#include "FrxComposite.h"

#include "FrxDataset.h"
#include "FrxExpression.h"
#include "FrxObjects.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QHash>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

enum class TFunc { None, Sum, Min, Max, Avg, Count };

TFunc FuncOf(QString v)
{
    v = v.trimmed();
    bool number = false;
    const int n = v.toInt(&number);
    if (number)
        return n >= 0 && n <= 5 ? TFunc(n) : TFunc::Sum;
    v = v.toLower();
    if (v.startsWith(QLatin1String("cf")))
        v = v.mid(2);
    return v == QLatin1String("none")    ? TFunc::None
           : v == QLatin1String("min")   ? TFunc::Min
           : v == QLatin1String("max")   ? TFunc::Max
           : v == QLatin1String("avg")   ? TFunc::Avg
           : v == QLatin1String("count") ? TFunc::Count
                                         : TFunc::Sum;
}

QStringList ListProp(const TFrxObject* o, const QString& name)
{
    QString v = o->HasProp(name + QStringLiteral(".Text")) ? o->Prop(name + QStringLiteral(".Text")) : o->Prop(name);
    QStringList parts = v.split(QRegularExpression(QStringLiteral("[\\r\\n;]+")), Qt::SkipEmptyParts);
    for (QString& p : parts)
        p = p.trimmed();
    parts.removeAll(QString());
    return parts;
}

// Keys sort as the values they hold: numbers as numbers, dates as dates, texts by the
// letters' order.
bool KeyLess(const QVariant& a, const QVariant& b)
{
    if (!a.isValid() || a.isNull())
        return b.isValid() && !b.isNull();
    if (!b.isValid() || b.isNull())
        return false;
    if (FrxIsNumber(a) && FrxIsNumber(b))
        return FrxToDouble(a) < FrxToDouble(b);
    if (a.typeId() == QMetaType::QDate || a.typeId() == QMetaType::QDateTime)
        return a.toDateTime() < b.toDateTime();
    return QString::localeAwareCompare(a.toString(), b.toString()) < 0;
}

using TKey = QVariantList;

bool KeysLess(const TKey& a, const TKey& b)
{
    for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i) {
        if (KeyLess(a[i], b[i]))
            return true;
        if (KeyLess(b[i], a[i]))
            return false;
    }
    return a.size() < b.size();
}

QString KeyText(const TKey& k)
{
    QString s;
    for (const QVariant& v : k)
        s += v.toString() + QChar(0x1F);
    return s + QString::number(k.size());
}

struct TAcc {
    double Sum = 0;
    qint64 Count = 0;
    QVariant Min, Max;
    void Add(const QVariant& v)
    {
        if (!v.isValid() || v.isNull())
            return;
        ++Count;
        if (FrxIsNumber(v) || v.canConvert<double>())
            Sum += FrxToDouble(v);
        if (!Min.isValid() || KeyLess(v, Min))
            Min = v;
        if (!Max.isValid() || KeyLess(Max, v))
            Max = v;
    }
    QVariant Value(TFunc f) const
    {
        switch (f) {
        case TFunc::Count: return Count;
        case TFunc::Min: return Min;
        case TFunc::Max: return Max;
        case TFunc::Avg: return Count ? QVariant(Sum / double(Count)) : QVariant();
        case TFunc::None: return Count ? Max : QVariant();
        case TFunc::Sum: break;
        }
        return Count ? QVariant(Sum) : QVariant();
    }
};

// The leaves of one side of the grid in print order: full keys and, after each group
// of an outer level, the total of that group (a key cut to the group's level).
std::vector<TKey> Leaves(std::vector<TKey> keys, int levels, bool totals)
{
    std::sort(keys.begin(), keys.end(), KeysLess);
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<TKey> out;
    for (size_t i = 0; i < keys.size(); ++i) {
        out.push_back(keys[i]);
        if (!totals)
            continue;
        // The groups that end here, innermost first (the innermost level has no total).
        for (int lvl = levels - 1; lvl >= 1; --lvl) {
            const bool ends = i + 1 == keys.size() || keys[i + 1].mid(0, lvl) != keys[i].mid(0, lvl);
            if (ends)
                out.push_back(keys[i].mid(0, lvl));
        }
    }
    if (totals && levels > 0 && !keys.empty())
        out.push_back(TKey());
    return out;
}

// A heading of one side: at `level`, over leaves [first, first + span), `depth`
// levels deep (a total's heading reaches down to the last level).
struct THead {
    int First = 0, Span = 1, Level = 0, Depth = 1;
    QString Text;
    bool Total = false;
};

std::vector<THead> Heads(const std::vector<TKey>& leaves, int from, int to, int levels, IFrxCompositeHost& host)
{
    std::vector<THead> heads;
    for (int lvl = 0; lvl < levels; ++lvl) {
        for (int i = from; i < to;) {
            const TKey& k = leaves[size_t(i)];
            if (k.size() < lvl) {
                ++i;
                continue;
            }
            THead h;
            h.First = i - from;
            h.Level = lvl;
            if (k.size() == lvl) {
                h.Total = true;
                h.Depth = levels - lvl;
                h.Text = lvl == 0 ? QStringLiteral("Genel Toplam") : QStringLiteral("Toplam");
                ++i;
            } else {
                h.Text = host.Text(k[lvl]);
                const TKey group = k.mid(0, lvl + 1);
                int j = i + 1;
                while (j < to && leaves[size_t(j)].size() > lvl && leaves[size_t(j)].mid(0, lvl + 1) == group)
                    ++j;
                h.Span = j - i;
                i = j;
            }
            heads.push_back(h);
        }
    }
    return heads;
}

} // namespace

TFrxCompositeResult FrxRenderCross(TFrxObject* obj, const QSizeF& size, double room, const PFrxDrawStyle& base,
                                   IFrxCompositeHost& host)
{
    TFrxCompositeResult out;
    out.Height = size.height();
    const QString name = obj->Name();
    QStringList rowFields = ListProp(obj, QStringLiteral("RowFields"));
    const QStringList colFields = ListProp(obj, QStringLiteral("ColumnFields"));
    QStringList cellFields = ListProp(obj, QStringLiteral("CellFields"));
    QStringList funcNames = ListProp(obj, QStringLiteral("CellFunctions"));
    const QString dsName = obj->Prop(QStringLiteral("DataSetName"), obj->Prop(QStringLiteral("DataSet")));
    // The values: added by the script (Cross1.AddValue), or one a row of the dataset.
    std::vector<TFrxCrossValue> values = host.TakeCrossValues(obj);
    if (values.empty() && !dsName.isEmpty()) {
        IFrxDataset* ds = host.Dataset(dsName, name);
        if (!ds)
            return out;
        if (cellFields.isEmpty()) {
            host.Warn(QStringLiteral("%1: çapraz tablonun hücre alanı yok; basılmadı.").arg(name));
            return out;
        }
        // A field is a field of the dataset, or an expression over the report.
        auto exprs = [&](const QStringList& fields) {
            static const QRegularExpression plain(QStringLiteral("^\\w+$"), QRegularExpression::UseUnicodePropertiesOption);
            QStringList out;
            for (const QString& f : fields)
                out << (plain.match(f).hasMatch() ? QStringLiteral("<%1.\"%2\">").arg(dsName, f) : f);
            return out;
        };
        const QStringList rowExpr = exprs(rowFields), colExpr = exprs(colFields), cellExpr = exprs(cellFields);
        auto eval = [&](const QStringList& list) {
            QVariantList out;
            for (const QString& e : list)
                out << host.Evaluate(e);
            return out;
        };
        for (ds->First(); !ds->Eof(); ds->Next())
            values.push_back({eval(rowExpr), eval(colExpr), eval(cellExpr)});
    } else if (values.empty()) {
        host.Warn(QStringLiteral("%1: çapraz tablonun veri kümesi yok ve betik ona değer eklemedi; basılmadı.").arg(name));
        return out;
    }
    // Levels: as many as the fields named, or as the values have.
    auto levels = [&](const QStringList& fields, const char* prop, QVariantList TFrxCrossValue::*part) {
        int n = qMax(int(fields.size()), int(obj->NumProp(QLatin1String(prop), 0)));
        for (const TFrxCrossValue& v : values)
            n = qMax(n, int((v.*part).size()));
        return n;
    };
    const int R = levels(rowFields, "RowLevels", &TFrxCrossValue::Rows);
    const int C = levels(colFields, "ColumnLevels", &TFrxCrossValue::Columns);
    const int K = qMax(1, levels(cellFields, "CellLevels", &TFrxCrossValue::Cells));
    while (rowFields.size() < R)
        rowFields << QString();
    while (cellFields.size() < K)
        cellFields << QString();
    std::vector<TFunc> funcs;
    for (int i = 0; i < K; ++i)
        funcs.push_back(i < funcNames.size() ? FuncOf(funcNames[i]) : TFunc::Sum);

    // Every value adds to its cell and to the totals over it: a key cut to each level.
    QHash<QString, std::vector<TAcc>> acc;
    std::vector<TKey> rowKeys, colKeys;
    for (TFrxCrossValue& v : values) {
        while (v.Rows.size() < R)
            v.Rows << QVariant();
        while (v.Columns.size() < C)
            v.Columns << QVariant();
        const TKey& rk = v.Rows;
        const TKey& ck = v.Columns;
        rowKeys.push_back(rk);
        colKeys.push_back(ck);
        for (int r = 0; r <= R; ++r)
            for (int c = 0; c <= C; ++c) {
                std::vector<TAcc>& a = acc[KeyText(rk.mid(0, r)) + QChar(0x1E) + KeyText(ck.mid(0, c))];
                a.resize(size_t(K));
                for (int k = 0; k < K && k < v.Cells.size(); ++k)
                    a[size_t(k)].Add(v.Cells[k]);
            }
    }
    const std::vector<TKey> rows = Leaves(rowKeys, R, obj->BoolProp(QStringLiteral("ShowRowTotal"), true));
    const std::vector<TKey> cols = Leaves(colKeys, C, obj->BoolProp(QStringLiteral("ShowColumnTotal"), true));
    const bool showRowHeader = obj->BoolProp(QStringLiteral("ShowRowHeader"), true);
    const bool showColHeader = obj->BoolProp(QStringLiteral("ShowColumnHeader"), true);
    if (rows.empty() || cols.empty())
        return out;

    // Texts of the cells, to measure the columns.
    std::vector<std::vector<QString>> cellText(rows.size(), std::vector<QString>(cols.size() * size_t(K)));
    std::vector<std::vector<QVariant>> cellValue(rows.size(), std::vector<QVariant>(cols.size() * size_t(K)));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < cols.size(); ++c) {
            auto it = acc.constFind(KeyText(rows[r]) + QChar(0x1E) + KeyText(cols[c]));
            for (int k = 0; k < K; ++k) {
                const QVariant v = it == acc.constEnd() ? QVariant() : (*it)[size_t(k)].Value(funcs[size_t(k)]);
                cellValue[r][c * size_t(K) + size_t(k)] = v;
                cellText[r][c * size_t(K) + size_t(k)] = host.Text(v);
            }
        }

    const PFrxDrawStyle cellStyle = FrxStyleFrom(base, [](TFrxDrawStyle& s) {
        s.Frame = 15;
        s.WordWrap = false;
        s.Align = Qt::AlignRight | Qt::AlignVCenter;
    });
    const PFrxDrawStyle totalStyle = FrxStyleFrom(cellStyle, [](TFrxDrawStyle& s) { s.Bold = true; });
    const PFrxDrawStyle headStyle = FrxStyleFrom(cellStyle, [](TFrxDrawStyle& s) {
        s.Align = Qt::AlignHCenter | Qt::AlignVCenter;
        if (!s.Fill.isValid())
            s.Fill = QColor(235, 235, 235);
    });
    const PFrxDrawStyle headTotalStyle = FrxStyleFrom(headStyle, [](TFrxDrawStyle& s) { s.Bold = true; });
    const PFrxDrawStyle rowHeadStyle = FrxStyleFrom(headStyle, [](TFrxDrawStyle& s) { s.Align = Qt::AlignLeft | Qt::AlignVCenter; });
    const PFrxDrawStyle rowTotalHeadStyle = FrxStyleFrom(rowHeadStyle, [](TFrxDrawStyle& s) { s.Bold = true; });
    const QFontMetricsF fm(totalStyle->Font(nullptr), FrxMeasureDevice());
    const double gapX = cellStyle->GapX, gapY = cellStyle->GapY;
    const double rowH = std::ceil(fm.height() + 2 * gapY + 2);
    auto widthOf = [&](const QString& t) { return std::ceil(fm.horizontalAdvance(t) + 2 * gapX + 4); };

    // Row heading columns: one a row level (none when the row headings are hidden).
    std::vector<THead> rowHeads = showRowHeader ? Heads(rows, 0, int(rows.size()), R, host) : std::vector<THead>();
    std::vector<double> rowHeadW(size_t(showRowHeader ? R : 0), 0.0);
    for (int l = 0; l < int(rowHeadW.size()); ++l)
        rowHeadW[size_t(l)] = widthOf(rowFields[l]);
    for (const THead& h : rowHeads)
        if (h.Depth == 1)
            rowHeadW[size_t(h.Level)] = qMax(rowHeadW[size_t(h.Level)], widthOf(h.Text));
    double headW = 0;
    for (double w : rowHeadW)
        headW += w;
    // Cell columns: as wide as their widest text, the headings above them included.
    std::vector<double> colW(cols.size() * size_t(K), 0.0);
    for (size_t c = 0; c < colW.size(); ++c) {
        colW[c] = widthOf(cellFields[int(c % size_t(K))]);
        for (size_t r = 0; r < rows.size(); ++r)
            colW[c] = qMax(colW[c], widthOf(cellText[r][c]));
    }
    for (const THead& h : Heads(cols, 0, int(cols.size()), C, host))
        if (h.Span == 1)
            for (int k = 0; k < K; ++k)
                colW[size_t(h.First) * size_t(K) + size_t(k)] =
                    qMax(colW[size_t(h.First) * size_t(K) + size_t(k)], widthOf(h.Text) / K);

    // Blocks of columns that fit across the room.
    const double across = qMax(room, headW + 1);
    std::vector<std::pair<int, int>> blocks;  // leaves [first, last)
    for (int first = 0; first < int(cols.size());) {
        double w = headW;
        int last = first;
        while (last < int(cols.size())) {
            double leaf = 0;
            for (int k = 0; k < K; ++k)
                leaf += colW[size_t(last) * size_t(K) + size_t(k)];
            if (last > first && w + leaf > across + 0.01)
                break;
            w += leaf;
            ++last;
        }
        blocks.push_back({first, last});
        first = last;
    }

    const int headRows = (showColHeader ? C : 0) + (K > 1 ? 1 : 0);
    const double headH = headRows * rowH;
    // Where the pages end, in the object's own coordinates: a row never crosses the end
    // of a page, and a page the grid goes on to starts with the column headings again.
    double pageEnd = host.RoomOnPage();
    const double pageRoom = host.RoomOnNextPages();
    if (pageRoom < headH + 2 * rowH)
        pageEnd = std::numeric_limits<double>::infinity();  // no page holds a heading and a row: one piece
    while (pageEnd <= 0)
        pageEnd += pageRoom;  // the object starts below the end of its band's first page
    double y = 0;
    for (const auto& [first, last] : blocks) {
        std::vector<double> x0(size_t(last - first) * size_t(K) + 1, headW);
        for (size_t i = 1; i < x0.size(); ++i)
            x0[i] = x0[i - 1] + colW[size_t(first) * size_t(K) + i - 1];
        auto headings = [&, first = first, last = last](double top) {
            // Corner: the row fields' names over their columns.
            if (headRows > 0 && showRowHeader) {
                double x = 0;
                for (int l = 0; l < R; ++l) {
                    out.Parts.push_back(FrxPieceText(QRectF(x, top, rowHeadW[size_t(l)], headH), rowFields[l], rowHeadStyle));
                    x += rowHeadW[size_t(l)];
                }
            }
            if (showColHeader)
                for (const THead& h : Heads(cols, first, last, C, host)) {
                    const double left = x0[size_t(h.First) * size_t(K)], right = x0[size_t(h.First + h.Span) * size_t(K)];
                    out.Parts.push_back(FrxPieceText(QRectF(left, top + h.Level * rowH, right - left, h.Depth * rowH), h.Text,
                                                     h.Total ? headTotalStyle : headStyle));
                }
            if (K > 1)
                for (int c = 0; c < (last - first) * K; ++c)
                    out.Parts.push_back(FrxPieceText(QRectF(x0[size_t(c)], top + headH - rowH, x0[size_t(c) + 1] - x0[size_t(c)], rowH),
                                                     cellFields[c % K], headStyle));
        };
        auto nextPage = [&] {
            y = pageEnd;
            pageEnd += pageRoom;
        };
        if (y + headH + rowH > pageEnd + 0.01)
            nextPage();
        headings(y);
        y += headH;
        std::vector<double> rowY(rows.size());
        for (size_t r = 0; r < rows.size(); ++r) {
            if (y + rowH > pageEnd + 0.01) {
                nextPage();
                headings(y);
                y += headH;
            }
            rowY[r] = y;
            y += rowH;
        }
        // Row headings over the rows they head, once on each page those rows reach.
        for (const THead& h : rowHeads) {
            double x = 0;
            for (int l = 0; l < h.Level; ++l)
                x += rowHeadW[size_t(l)];
            double w = 0;
            for (int l = h.Level; l < h.Level + h.Depth; ++l)
                w += rowHeadW[size_t(l)];
            for (int a = h.First; a < h.First + h.Span;) {
                int b = a + 1;
                while (b < h.First + h.Span && qAbs(rowY[size_t(b)] - rowY[size_t(b - 1)] - rowH) < 0.01)
                    ++b;
                out.Parts.push_back(FrxPieceText(QRectF(x, rowY[size_t(a)], w, rowY[size_t(b - 1)] + rowH - rowY[size_t(a)]), h.Text,
                                                 h.Total ? rowTotalHeadStyle : rowHeadStyle));
                a = b;
            }
        }
        for (size_t r = 0; r < rows.size(); ++r)
            for (int c = 0; c < (last - first) * K; ++c) {
                const size_t cc = size_t(first) * size_t(K) + size_t(c);
                const bool total = int(rows[r].size()) < R || int(cols[cc / size_t(K)].size()) < C;
                TFrxPreparedObject p = FrxPieceText(QRectF(x0[size_t(c)], rowY[r], x0[size_t(c) + 1] - x0[size_t(c)], rowH),
                                                    cellText[r][cc], total ? totalStyle : cellStyle);
                p.Value = cellValue[r][cc];
                out.Parts.push_back(std::move(p));
            }
        y += blocks.size() > 1 ? rowH : 0;
    }
    if (blocks.size() > 1)
        y -= rowH;
    out.Height = qMax(y, 0.0);
    return out;
}
