/*
 * Reads and writes the stored text of a cross-tab design, computes the cross-tab from a report's
 * rows, and gives it out as CSV, XLSX, HTML or print. Read turns sections into fields, and Write
 * puts only the differences back into the stored text, so unknown keys and comments survive.
 * BuildPivotSheet makes one grid of QVariants that all outputs share: its first HeaderRows rows
 * and HeaderColumns columns are headings, and HasTotalRow marks the last row as the total. The
 * type of a cell carries meaning: LongLong is a count, Double an amount, the rest text.
 */
#include "PivotView.h"

#include "DDSet.h"
#include "ReportSqlHelper.h"

#include <QFile>
#include <QMap>
#include <QPagedPaintDevice>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTextDocument>

#include <algorithm>
#include <stdexcept>
#include <xlsxwriter.h>

namespace {

// Takes a name or a number, with or without the prefix "fa", in any case: "faRow", "row" and "1"
// all give Row. Anything else gives None, and Read drops such a field.
TPivotArea AreaOf(QString text)
{
    text = text.trimmed().toLower();
    if (text.startsWith(QLatin1String("fa")))
        text = text.mid(2);
    if (text == QLatin1String("row") || text == QLatin1String("1"))
        return TPivotArea::Row;
    if (text == QLatin1String("column") || text == QLatin1String("0"))
        return TPivotArea::Column;
    if (text == QLatin1String("data") || text == QLatin1String("3"))
        return TPivotArea::Data;
    if (text == QLatin1String("filter") || text == QLatin1String("2"))
        return TPivotArea::Filter;
    return TPivotArea::None;
}

// Takes a name or a number, with or without the prefix "st": "stMax" becomes "max", found at place
// 3, which is Max, and "4" gives Average. Missing, unknown and out-of-range texts give Sum.
TSummaryKind SummaryOf(QString text)
{
    text = text.trimmed().toLower();
    if (text.startsWith(QLatin1String("st")))
        text = text.mid(2);
    static const QStringList names = {QStringLiteral("sum"), QStringLiteral("count"), QStringLiteral("min"),
                                      QStringLiteral("max"), QStringLiteral("average")};
    // Must stay in the same order as names; the place in one list is the index into the other, and
    // the limit of 5 below is their length.
    static const TSummaryKind kinds[] = {TSummaryKind::Sum, TSummaryKind::Count, TSummaryKind::Min, TSummaryKind::Max,
                                         TSummaryKind::Average};
    bool number = false;
    const int n = text.toInt(&number);
    const int at = number ? n : int(names.indexOf(text));
    return at >= 0 && at < 5 ? kinds[at] : TSummaryKind::Sum;
}

// A running summary of one cell.
struct TAccumulator {
    qint64 Count = 0;
    double Sum = 0, Min = 0, Max = 0;

    // The first value sets both bounds; starting from the zeros would give a minimum of 0 for
    // values that are all positive. For 4, 10 and 1 the result is Count 3, Sum 15, Min 1, Max 10.
    void Add(double v)
    {
        Min = Count == 0 ? v : qMin(Min, v);
        Max = Count == 0 ? v : qMax(Max, v);
        Sum += v;
        ++Count;
    }
    QVariant Result(TSummaryKind kind) const
    {
        // No values gives an empty cell for every summary, the count included, and keeps the
        // average from dividing by zero.
        if (Count == 0)
            return QVariant();
        switch (kind) {
        // Count leaves as a 64-bit integer and the others as doubles; PivotCellText, the HTML and
        // the XLSX output choose their number format by that type.
        case TSummaryKind::Count: return Count;
        case TSummaryKind::Min: return Min;
        case TSummaryKind::Max: return Max;
        case TSummaryKind::Average: return Sum / double(Count);
        default: return Sum;
        }
    }
};

// The text is both the grouping key and the heading, so values with the same text fall into one
// row or column. Missing values form a group of their own, "(boş)".
QString KeyText(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QStringLiteral("(boş)");
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("Evet") : QStringLiteral("Hayır");
    // A midnight time is left out, so a date and a date-time at 00:00 share one key. Times are cut
    // to minutes: 10:15:05 and 10:15:40 on one day are one group.
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) {
        const QDateTime dt = v.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd.MM.yyyy")) : dt.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    }
    return v.toString();
}

// Keys in order: by the values' natural order where they are all numbers or dates,
// else by text.
void SortKeys(QList<QStringList>& keys)
{
    // Keys are compared field by field, and the first one that differs decides. The keys are texts
    // by now, so each pair is read back as numbers, then as dates: "9" comes before "10", and
    // "31.01.2024" before "01.02.2024", where plain text order would reverse both.
    std::sort(keys.begin(), keys.end(), [](const QStringList& a, const QStringList& b) {
        for (int i = 0; i < a.size(); ++i) {
            if (a[i] == b[i])
                continue;
            bool na = false, nb = false;
            const double da = a[i].toDouble(&na), db = b[i].toDouble(&nb);
            if (na && nb)
                return da < db;
            const QDateTime ta = QDateTime::fromString(a[i], QStringLiteral("dd.MM.yyyy")),
                            tb = QDateTime::fromString(b[i], QStringLiteral("dd.MM.yyyy"));
            if (ta.isValid() && tb.isValid())
                return ta < tb;
            return QString::localeAwareCompare(a[i], b[i]) < 0;
        }
        return false;
    });
}

const QString kOptions = QStringLiteral("~OptionsView");

QString AreaName(TPivotArea area)
{
    switch (area) {
    case TPivotArea::Row: return QStringLiteral("Row");
    case TPivotArea::Column: return QStringLiteral("Column");
    case TPivotArea::Data: return QStringLiteral("Data");
    case TPivotArea::Filter: return QStringLiteral("Filter");
    default: return QStringLiteral("None");
    }
}

QString SummaryName(TSummaryKind kind)
{
    switch (kind) {
    case TSummaryKind::Count: return QStringLiteral("Count");
    case TSummaryKind::Min: return QStringLiteral("Min");
    case TSummaryKind::Max: return QStringLiteral("Max");
    case TSummaryKind::Average: return QStringLiteral("Average");
    default: return QStringLiteral("Sum");
    }
}

// A stored text as lines to edit in place: its byte-order mark, its line end and
// whether it ends with one are kept.
class TDesignText {
public:
    // A trailing line end leaves an empty last element after the split; it is dropped and
    // remembered in m_finalEol. The CR left at each line's end by splitting at LF is cut off, and
    // Bytes() adds the line ends again.
    explicit TDesignText(QByteArray bytes)
    {
        m_bom = bytes.startsWith("\xEF\xBB\xBF");
        if (m_bom)
            bytes.remove(0, 3);
        const QString text = QString::fromUtf8(bytes);
        // One CR LF anywhere makes CR LF the line end of the whole text, and a new, empty text
        // gets it too.
        m_eol = text.isEmpty() || text.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
        m_lines = text.split(QLatin1Char('\n'));
        m_finalEol = text.isEmpty() || m_lines.last().isEmpty();
        if (m_lines.last().isEmpty())
            m_lines.removeLast();
        for (QString& l : m_lines)
            if (l.endsWith(QLatin1Char('\r')))
                l.chop(1);
    }
    QByteArray Bytes() const
    {
        QString text = m_lines.join(m_eol);
        if (m_finalEol && !m_lines.isEmpty())
            text += m_eol;
        return (m_bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
    }
    // Sets the key of the section (made at the end when missing): the key's line takes
    // the value, or a new line follows the section's last entry. With onlyIfPresent a
    // missing key stays missing.
    void Set(const QString& section, const QString& key, const QString& value, bool onlyIfPresent = false)
    {
        int at = header(section);
        if (at < 0) {
            if (onlyIfPresent)
                return;
            m_lines << QLatin1Char('[') + section + QLatin1Char(']');
            at = int(m_lines.size()) - 1;
        }
        int last = at;
        // Goes up to the next header or the end of the text. Blank lines and ";" lines do not move
        // last, so a new key lands directly after the last entry and before any blank lines that
        // part it from the next section.
        for (int i = at + 1; i < m_lines.size() && !isHeader(m_lines[i]); ++i) {
            const QString t = m_lines[i].trimmed();
            if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
                continue;
            last = i;
            const int eq = m_lines[i].indexOf(QLatin1Char('='));
            if (eq >= 0 && m_lines[i].left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
                // The part up to and including "=" is kept as written, with its spacing and the
                // case of the key. Only the first line with the key is changed.
                if (m_lines[i].mid(eq + 1) != value)
                    m_lines[i] = m_lines[i].left(eq + 1) + value;
                return;
            }
        }
        // When the section has no entries last is still the header, and the key goes right below
        // it.
        if (!onlyIfPresent)
            m_lines.insert(last + 1, key + QLatin1Char('=') + value);
    }

private:
    // A line counts as a header by its brackets alone, blanks around it ignored.
    static bool isHeader(const QString& line)
    {
        const QString t = line.trimmed();
        return t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'));
    }
    int header(const QString& name) const
    {
        for (int i = 0; i < m_lines.size(); ++i)
            if (isHeader(m_lines[i]) && m_lines[i].trimmed().mid(1).chopped(1).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    QStringList m_lines;
    QString m_eol;
    bool m_bom = false;
    bool m_finalEol = true;
};

// Never returns, so callers go on without an else branch. The reason is added only when there is
// one.
[[noreturn]] void CannotWrite(const QString& path, const QString& why = QString())
{
    throw std::runtime_error(
        (why.isEmpty() ? QStringLiteral("%1 yazılamadı").arg(path) : QStringLiteral("%1 yazılamadı: %2").arg(path, why))
            .toStdString());
}

} // namespace

// Sections become fields when they have an "Area" that AreaOf knows and are not switched off with
// Visible=0; all others are passed over here and left untouched by Write. Foreign or empty bytes
// give a design without fields.
TPivotDesign TPivotDesign::Read(const QByteArray& stored)
{
    TPivotDesign d;
    // Only the text form is read; a stream of another form has no sections.
    if (IsForeign(stored))
        return d;
    for (const TLayoutSection& s : ParseLayoutSections(stored)) {
        if (s.name.compare(kOptions, Qt::CaseInsensitive) == 0) {
            // Only "0" switches a total off; a missing key or any other text leaves it on.
            d.ShowTotalRow = s.text("ShowTotalRow", QStringLiteral("1")).trimmed() != QLatin1String("0");
            d.ShowTotalColumn = s.text("ShowTotalColumn", QStringLiteral("1")).trimmed() != QLatin1String("0");
            continue;
        }
        if (!s.has("Area") || s.text("Visible", QStringLiteral("1")).trimmed() == QLatin1String("0"))
            continue;
        TPivotField f;
        f.Key = s.name;
        f.FieldName = s.text("FieldName", s.name).trimmed();
        f.Caption = s.text("Caption", f.FieldName);
        f.Area = AreaOf(s.text("Area"));
        // Without a stored index the field takes the number of fields read so far, which keeps the
        // order of the text: the third field read gets 2.
        f.AreaIndex = s.integer("AreaIndex", int(d.Fields.size()));
        f.Summary = SummaryOf(s.text("SummaryType"));
        if (f.Area != TPivotArea::None && !f.FieldName.isEmpty())
            d.Fields << f;
    }
    // The sort runs across all areas, so indexes repeat, and being stable it keeps fields with
    // equal indexes in the order of the text. InArea relies on this order.
    std::stable_sort(d.Fields.begin(), d.Fields.end(), [](const TPivotField& a, const TPivotField& b) { return a.AreaIndex < b.AreaIndex; });
    return d;
}

// Text does not hold zero bytes, so one zero byte anywhere marks the stream as something other
// than the text form.
bool TPivotDesign::IsForeign(const QByteArray& stored)
{
    return stored.contains('\0');
}

// Compares this design with what Read gives for the stored bytes and edits only what differs. An
// unchanged design returns the stored bytes exactly, without passing through TDesignText. Foreign
// bytes are not edited but replaced by a new text.
QByteArray TPivotDesign::Write(const QByteArray& stored) const
{
    const TPivotDesign before = Read(stored);
    if (!IsForeign(stored) && !stored.isEmpty() && *this == before)
        return stored;
    TDesignText text(IsForeign(stored) ? QByteArray() : stored);
    // Keys are matched without regard to case, as TDesignText::Set finds sections, so both agree
    // on which section belongs to a field.
    auto previous = [&](const QString& key) -> const TPivotField* {
        for (const TPivotField& f : before.Fields)
            if (f.Key.compare(key, Qt::CaseInsensitive) == 0)
                return &f;
        return nullptr;
    };
    for (const TPivotField& f : Fields) {
        const TPivotField* was = previous(f.Key);
        // A section the reading passed over (left out, or new) gets every key.
        if (!was) {
            // Brings back a section that was switched off with Visible=0. Only an existing key is
            // changed, as Read takes a missing one for visible.
            text.Set(f.Key, QStringLiteral("Visible"), QStringLiteral("1"), true);
            if (f.FieldName.compare(f.Key, Qt::CaseInsensitive) != 0)
                text.Set(f.Key, QStringLiteral("FieldName"), f.FieldName);
        } else if (was->FieldName != f.FieldName) {
            text.Set(f.Key, QStringLiteral("FieldName"), f.FieldName);
        }
        if (!was || was->Area != f.Area)
            text.Set(f.Key, QStringLiteral("Area"), AreaName(f.Area));
        // The summary matters only for a value. A field turned into a value with Sum may get no
        // key here, which is sound because Read takes a missing SummaryType for Sum.
        if (f.Area == TPivotArea::Data && (!was || was->Summary != f.Summary))
            text.Set(f.Key, QStringLiteral("SummaryType"), SummaryName(f.Summary));
        if (!was || was->Caption != f.Caption)
            text.Set(f.Key, QStringLiteral("Caption"), f.Caption);
    }
    // The order within an area: written for every field of an area whose order changed.
    for (const TPivotArea area : {TPivotArea::Row, TPivotArea::Column, TPivotArea::Data, TPivotArea::Filter}) {
        QStringList now, then;
        for (const TPivotField& f : InArea(area))
            now << f.Key.toUpper();
        for (const TPivotField& f : before.InArea(area))
            then << f.Key.toUpper();
        // Additions and removals change the order too. With rows A, B, C and B taken out, A gets 0
        // and C gets 1, while areas that did not change keep their stored numbers, gaps included.
        if (now == then)
            continue;
        const QList<TPivotField> fields = InArea(area);
        for (int i = 0; i < fields.size(); ++i)
            text.Set(fields[i].Key, QStringLiteral("AreaIndex"), QString::number(i));
    }
    // A field the design left out keeps its section, switched off.
    for (const TPivotField& f : before.Fields) {
        // Deleting the section would lose its other keys; switched off, Read passes over it and
        // NewKey can find it again for the same field.
        const bool kept = std::any_of(Fields.begin(), Fields.end(),
                                      [&](const TPivotField& n) { return n.Key.compare(f.Key, Qt::CaseInsensitive) == 0; });
        if (!kept)
            text.Set(f.Key, QStringLiteral("Visible"), QStringLiteral("0"));
    }
    if (ShowTotalRow != before.ShowTotalRow)
        text.Set(kOptions, QStringLiteral("ShowTotalRow"), ShowTotalRow ? QStringLiteral("1") : QStringLiteral("0"));
    if (ShowTotalColumn != before.ShowTotalColumn)
        text.Set(kOptions, QStringLiteral("ShowTotalColumn"), ShowTotalColumn ? QStringLiteral("1") : QStringLiteral("0"));
    return text.Bytes();
}

// Finds the section name for a field added to the design. A section of the same field that the
// design does not use is preferred, so that its stored settings come back; otherwise the name must
// clash neither with the design nor with any stored section.
QString TPivotDesign::NewKey(const QString& fieldName, const QByteArray& stored) const
{
    auto used = [&](const QString& key) {
        return std::any_of(Fields.begin(), Fields.end(),
                           [&](const TPivotField& f) { return f.Key.compare(key, Qt::CaseInsensitive) == 0; });
    };
    QStringList sections;
    if (!IsForeign(stored))
        for (const TLayoutSection& s : ParseLayoutSections(stored)) {
            // The field's own section, left out of the design, takes it back.
            if (!used(s.name) && s.name.compare(kOptions, Qt::CaseInsensitive) != 0 &&
                s.text("FieldName", s.name).trimmed().compare(fieldName, Qt::CaseInsensitive) == 0)
                return s.name;
            sections << s.name.toUpper();
        }
    // A field Tutar gets "Tutar" when that is free, then "Tutar_2", "Tutar_3" and so on. This is
    // how one field can stand among the values several times.
    QString key = fieldName;
    for (int n = 2; used(key) || sections.contains(key.toUpper()); ++n)
        key = QStringLiteral("%1_%2").arg(fieldName).arg(n);
    return key;
}

// The order in which the summaries are offered. It differs from the numbers SummaryOf reads, so a
// place in this list must not be stored as a SummaryType.
QList<TSummaryKind> PivotSummaryKinds()
{
    return {TSummaryKind::Sum, TSummaryKind::Count, TSummaryKind::Average, TSummaryKind::Min, TSummaryKind::Max};
}

// The name for the user; the text written to the design comes from SummaryName and must not be
// translated, or SummaryOf would not know it.
QString PivotSummaryName(TSummaryKind kind)
{
    switch (kind) {
    case TSummaryKind::Count: return QStringLiteral("Sayı");
    case TSummaryKind::Average: return QStringLiteral("Ortalama");
    case TSummaryKind::Min: return QStringLiteral("En Az");
    case TSummaryKind::Max: return QStringLiteral("En Çok");
    default: return QStringLiteral("Toplam");
    }
}

// Keeps the order of Fields, which is the order of the area; AreaIndex is not looked at here.
QList<TPivotField> TPivotDesign::InArea(TPivotArea area) const
{
    QList<TPivotField> out;
    for (const TPivotField& f : Fields)
        if (f.Area == area)
            out << f;
    return out;
}

// Groups the rows by the texts of their row and column fields, sums up each group, then lays the
// groups out as a grid. Every report row goes into four cells: its own, the total of its row, the
// total of its column and the grand total. Averages and bounds in the totals therefore come from
// the single values and not from the group results.
TPivotSheet BuildPivotSheet(TDDSet& rows, const TPivotDesign& design)
{
    rows.FetchAllRows();   // summed over every row of the report
    TPivotSheet sheet;
    const QList<TPivotField> rowFields = design.InArea(TPivotArea::Row);
    const QList<TPivotField> colFields = design.InArea(TPivotArea::Column);
    const QList<TPivotField> dataFields = design.InArea(TPivotArea::Data);
    // Without a value field there is nothing to summarise; the caller gets a sheet without cells.
    if (dataFields.isEmpty())
        return sheet;
    // Resolves the names once, before any row is read, so a design that names a field missing from
    // the report fails at the start and gives no partial sheet.
    auto indexOf = [&](const TPivotField& f) {
        const TField* field = rows.FindField(f.FieldName);
        if (!field)
            throw std::runtime_error(QStringLiteral("Çapraz görünümün alanı raporda yok: %1").arg(f.FieldName).toStdString());
        return field->Index();
    };
    QList<int> rowIdx, colIdx, dataIdx;
    for (const TPivotField& f : rowFields)
        rowIdx << indexOf(f);
    for (const TPivotField& f : colFields)
        colIdx << indexOf(f);
    for (const TPivotField& f : dataFields)
        dataIdx << indexOf(f);

    // Cells by row key and column key; an empty key list stands for the total.
    QMap<QStringList, QMap<QStringList, QList<TAccumulator>>> cells;
    QList<QStringList> rowKeys, colKeys;
    auto add = [&](const QStringList& r, const QStringList& c, const QList<QVariant>& values) {
        // operator[] creates a missing cell with an empty list, which then gets one accumulator
        // for each value field. Combinations that never occur in the rows have no cell at all.
        QList<TAccumulator>& acc = cells[r][c];
        if (acc.isEmpty())
            acc.resize(dataFields.size());
        // Missing values are skipped, so they count neither in the count nor in the average. A
        // text that is no number adds 0 to the sum but is counted.
        for (int d = 0; d < values.size(); ++d)
            if (values[d].isValid() && !values[d].isNull())
                acc[d].Add(values[d].toDouble());
    };
    // The totals' key is a list with a control character as its one text. It has to differ from
    // the empty list, which is the key of each row when the design has no row or no column fields;
    // with the two equal, every value would be added twice to the same cell.
    const QStringList total{QStringLiteral("\x01")};
    for (int r = 0; r < rows.ViewRowCount(); ++r) {
        QStringList rk, ck;
        for (int i : rowIdx)
            rk << KeyText(rows.ViewValue(r, i));
        for (int i : colIdx)
            ck << KeyText(rows.ViewValue(r, i));
        QList<QVariant> values;
        for (int i : dataIdx)
            values << rows.ViewValue(r, i);
        if (!rowKeys.contains(rk))
            rowKeys << rk;
        if (!colKeys.contains(ck))
            colKeys << ck;
        add(rk, ck, values);
        add(rk, total, values);
        add(total, ck, values);
        add(total, total, values);
    }
    // The total's key is not in these lists during sorting; it is appended afterwards and so
    // always comes last.
    SortKeys(rowKeys);
    SortKeys(colKeys);
    // With no column field there is one column of values, which is the total itself.
    const bool columnTotals = !colFields.isEmpty() && design.ShowTotalColumn;
    // Also covers a report without rows, where there are no column keys: the total alone stands,
    // so the grid keeps at least one block of value columns.
    QList<QStringList> columns = colKeys;
    if (columnTotals || columns.isEmpty())
        columns << total;
    // Without column fields the only key is the empty list. Its cells would repeat the total, so
    // the total's column takes its place.
    if (colFields.isEmpty() && !colKeys.isEmpty())
        columns = {total};

    // At least one column, so that "Genel Toplam" has a place even when the design has no row
    // fields.
    sheet.HeaderColumns = qMax(1, int(rowFields.size()));
    sheet.HeaderRows = int(colFields.size()) + 1;
    // Each column key takes one grid column for each value field. With 2 row fields, 2 years plus
    // the total, and 2 values, the width is 2 + 3 * 2 = 8, and value 1 of block 2 stands at 2 + 2
    // * 2 + 1 = 7.
    const int width = sheet.HeaderColumns + int(columns.size() * dataFields.size());
    // Header rows: a column field's value over each of its columns, then the data captions.
    for (int h = 0; h < colFields.size(); ++h) {
        QList<QVariant> line(width);
        line[0] = colFields[h].Caption;
        // The key's text goes only into the first grid column of its block, the rest stay empty.
        // "Genel Toplam" is written in the first header row only, as the total's key has no text
        // for the further column fields.
        for (int c = 0; c < columns.size(); ++c)
            line[sheet.HeaderColumns + c * int(dataFields.size())] =
                columns[c] == total ? (h == 0 ? QStringLiteral("Genel Toplam") : QString()) : columns[c][h];
        sheet.Cells << line;
    }
    QList<QVariant> captions(width);
    for (int i = 0; i < rowFields.size(); ++i)
        captions[i] = rowFields[i].Caption;
    for (int c = 0; c < columns.size(); ++c)
        for (int d = 0; d < dataFields.size(); ++d)
            captions[sheet.HeaderColumns + c * int(dataFields.size()) + d] = dataFields[d].Caption;
    sheet.Cells << captions;
    // Likewise with no row field the one line of values is the total.
    QList<QStringList> lines = rowFields.isEmpty() ? QList<QStringList>() : rowKeys;
    // Without row fields the total is the only line of values, so it is shown even when the design
    // switches the totals row off.
    sheet.HasTotalRow = rowFields.isEmpty() || design.ShowTotalRow;
    if (sheet.HasTotalRow)
        lines << total;
    for (const QStringList& rk : lines) {
        QList<QVariant> line(width);
        if (rk == total)
            line[0] = QStringLiteral("Genel Toplam");
        else
            for (int i = 0; i < rk.size(); ++i)
                line[i] = rk[i];
        for (int c = 0; c < columns.size(); ++c) {
            // value() does not create entries, unlike the operator[] used for adding. A
            // combination without rows gives an empty list, and its grid cells stay blank instead
            // of showing 0.
            const QList<TAccumulator> acc = cells.value(rk).value(columns[c]);
            for (int d = 0; d < dataFields.size() && !acc.isEmpty(); ++d)
                line[sheet.HeaderColumns + c * int(dataFields.size()) + d] = acc[d].Result(dataFields[d].Summary);
        }
        sheet.Cells << line;
    }
    return sheet;
}

// The text of a cell for CSV and HTML; the XLSX output writes true numbers instead. Counts have no
// decimals, amounts have two, and empty cells give an empty text.
QString PivotCellText(const QVariant& cell)
{
    if (!cell.isValid() || cell.isNull())
        return QString();
    if (cell.typeId() == QMetaType::LongLong)
        return QString::number(cell.toLongLong());
    if (cell.typeId() == QMetaType::Double)
        return FormattedValueText(QStringLiteral("#,##0.00"), TFieldType::ftFloat, cell);
    return cell.toString();
}

// Fields are separated by ";" and lines end with CR LF. Lines of the grid all have the same width,
// so empty cells keep their separators.
void WritePivotCsv(const TPivotSheet& sheet, const QString& path)
{
    QString out;
    for (const QList<QVariant>& line : sheet.Cells) {
        QStringList fields;
        for (const QVariant& cell : line) {
            QString t = PivotCellText(cell);
            // A separator, quote or line break inside a text needs quotes around the field, with
            // inner quotes doubled: the text a;"b" is written as "a;""b""".
            if (t.contains(QLatin1Char(';')) || t.contains(QLatin1Char('"')) || t.contains(QLatin1Char('\n')))
                t = QLatin1Char('"') + t.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
            fields << t;
        }
        out += fields.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    }
    // QSaveFile writes beside the target and replaces it only at commit(), so a failed write
    // leaves an existing file as it was. The byte-order mark lets spreadsheet programs recognise
    // the text as UTF-8.
    QSaveFile f(path);
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + out.toUtf8();
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        CannotWrite(path, f.errorString());
}

// Writes the workbook to a temporary file and gives it the wanted name only when it is complete.
// Failures rise as std::runtime_error with the library's text where there is one.
void WritePivotXlsx(const TPivotSheet& sheet, const QString& title, const QString& path)
{
    // Made next to the target, so that the later rename stays within one folder. Until then a
    // throw leaves its removal to the destructor.
    QTemporaryFile temp(path + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        CannotWrite(path, temp.errorString());
    // Only the name is needed from here on; the library opens the file itself, which an open
    // handle could block on Windows.
    temp.close();
    lxw_workbook* wb = workbook_new(QFile::encodeName(temp.fileName()).constData());
    if (!wb)
        CannotWrite(path);
    QString name = title.left(31);
    name.remove(QRegularExpression(QStringLiteral("[:\\\\/?*\\[\\]]")));
    lxw_worksheet* ws = workbook_add_worksheet(wb, name.trimmed().isEmpty() ? "Çapraz" : name.toUtf8().constData());
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* amount = workbook_add_format(wb);
    format_set_num_format(amount, "#,##0.00");
    lxw_format* boldAmount = workbook_add_format(wb);
    format_set_num_format(boldAmount, "#,##0.00");
    format_set_bold(boldAmount);
    // The first error stops both loops but is not thrown at once, because the workbook must still
    // be closed.
    lxw_error err = LXW_NO_ERROR;
    for (int r = 0; r < sheet.Cells.size() && err == LXW_NO_ERROR; ++r) {
        const bool totalRow = sheet.HasTotalRow && r == sheet.Cells.size() - 1;
        for (int c = 0; c < sheet.Cells[r].size() && err == LXW_NO_ERROR; ++c) {
            const QVariant& v = sheet.Cells[r][c];
            if (!v.isValid() || v.isNull())
                continue;
            // Headings are bold, as is the whole totals row. Group keys are texts even when they
            // look like numbers, so a year in a heading is written as a string.
            const bool header = r < sheet.HeaderRows || c < sheet.HeaderColumns;
            if (v.typeId() == QMetaType::LongLong)
                err = worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v.toDouble(), totalRow ? bold : nullptr);
            else if (v.typeId() == QMetaType::Double)
                err = worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v.toDouble(), totalRow ? boldAmount : amount);
            else
                err = worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), v.toString().toUtf8().constData(),
                                             header || totalRow ? bold : nullptr);
        }
    }
    // Writes the file and frees the workbook with its sheet and formats, so none of these pointers
    // may be used afterwards. It runs after a cell error too, and that earlier error is then the
    // one reported.
    const lxw_error closed = workbook_close(wb);
    if (err != LXW_NO_ERROR || closed != LXW_NO_ERROR)
        CannotWrite(path, QString::fromUtf8(lxw_strerror(err != LXW_NO_ERROR ? err : closed)));
    // QFile::rename does not overwrite, so an existing file has to go first; this point is reached
    // only when the new workbook was written without error.
    QFile::remove(path);
    if (!QFile::rename(temp.fileName(), path))
        CannotWrite(path);
    // The file now bears its final name, and the destructor has nothing left to clean up.
    temp.setAutoRemove(false);
}

// A heading and a table, without the surrounding page, shared by WritePivotHtml and PrintPivot so
// that file and print look alike. Title and cell texts are escaped, as they come from report data.
QString PivotHtml(const TPivotSheet& sheet, const QString& title)
{
    QString html = QStringLiteral("<h3>%1</h3><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">").arg(title.toHtmlEscaped());
    for (int r = 0; r < sheet.Cells.size(); ++r) {
        html += QStringLiteral("<tr>");
        for (int c = 0; c < sheet.Cells[r].size(); ++c) {
            const QVariant& v = sheet.Cells[r][c];
            // Decided by the type and not by the text: a group key like "2024" is a string and
            // stays on the left.
            const bool number = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong;
            const bool strong =
                r < sheet.HeaderRows || c < sheet.HeaderColumns || (sheet.HasTotalRow && r == sheet.Cells.size() - 1);
            // The four texts go into one arg() call, which replaces all places in a single pass;
            // with chained calls a "%4" inside a cell's text would be taken for a place to fill.
            html += QStringLiteral("<td%1>%2%3%4</td>")
                        .arg(number ? QStringLiteral(" align=\"right\"") : QString(), strong ? QStringLiteral("<b>") : QString(),
                             PivotCellText(v).toHtmlEscaped(), strong ? QStringLiteral("</b>") : QString());
        }
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    return html;
}

void WritePivotHtml(const TPivotSheet& sheet, const QString& title, const QString& path)
{
    const QByteArray bytes = (QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head><body>\n")
                                  .arg(title.toHtmlEscaped()) +
                              PivotHtml(sheet, title) + QStringLiteral("\n</body></html>\n"))
                                 .toUtf8();
    // As with the CSV, an existing file is replaced only when everything was written.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        CannotWrite(path, f.errorString());
}

// Returns the number of pages. The page size has to be set before printing and counting: without
// one a QTextDocument is not divided into pages and pageCount() would give 1.
int PrintPivot(const TPivotSheet& sheet, const QString& title, QPagedPaintDevice& device)
{
    QTextDocument doc;
    doc.setHtml(PivotHtml(sheet, title));
    doc.setPageSize(device.pageLayout().paintRectPixels(device.logicalDpiX()).size());
    doc.print(&device);
    return doc.pageCount();
}
