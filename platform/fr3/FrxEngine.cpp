/*
 * Turns a report layout into prepared pages. Run reads the layout into page plans, registers
 * totals, opens the layout's queries, runs the script and the dialog pages, then lays the report
 * out in one pass or two. In a pass RunNode walks the datasets, PrintBand decides about pages and
 * columns, and RenderBand makes a band's objects. Expressions in texts, conditions and scripts
 * come back to the same engine through ResolvePath, CallFunction and Assign. Page position, totals
 * and script values are shared state that Mark saves and Rewind puts back when something kept
 * together has to move.
 */
#include "FrxEngine.h"

#include "FrxBarcode.h"
#include "FrxComposite.h"
#include "FrxDialogPage.h"
#include "FrxObjects.h"
#include "FrxReport.h"
#include "Screen.h"

#include <QDate>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTime>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

namespace {

// Thrown by EndPage when the progress callback answers false and caught in Run, which then returns
// no pages. It is not an EFrxError, so the handlers that put an object's name before an error let
// it pass.
struct TCancelled {};

bool IsSubreport(const TFrxObject* o)
{
    return o->ClassName() == QLatin1String("TfrxSubreport");
}

bool IsTable(const TFrxObject* o)
{
    return o->ClassName() == QLatin1String("TfrxTableObject");
}

// Caches keyed by text are emptied whole once they pass this size, which bounds the memory a
// script can use up by building new texts row after row.
constexpr qsizetype kMaxCached = 20000;

// A query of the layout with parameters: run when a band starts walking it, and again
// whenever the parameters' values (a master row's fields) differ from the last run's.
class TParamQuery final : public IFrxDataset {
public:
    // Either Expression is set and evaluated anew at each First, or Value is a constant; with both
    // empty the query gets a null.
    struct TParam {
        QString Name;
        QString Expression;  // evaluated when the query runs; empty: Value
        QVariant Value;
    };
    // OpenLayoutQueries sets these three functions before the query is bound; First relies on them
    // without testing.
    TFrxQueryRunner Runner;
    std::function<QVariant(const QString&)> Evaluate;  // an expression's value in the running report
    std::function<void(const QString&)> Warn;
    QString Name, ObjectName, Sql;
    std::vector<TParam> Params;

    // The parameters are evaluated at each call, but the query runs again only when they differ
    // from the last run. As a detail query this is called once per master row, so two neighbouring
    // rows with the same key share one result. A failed run is remembered in the same way, so its
    // warning is not repeated for the same values.
    void First() override
    {
        TFrxQueryParams values;
        for (const TParam& p : Params)
            values.append({p.Name, p.Expression.isEmpty() ? p.Value : Evaluate(p.Expression)});
        if (!m_ran || values != m_values) {
            m_ran = true;
            m_values = values;
            // Let go before the runner is called: if it throws, no rows that belong to the earlier
            // values stay behind.
            m_rows.reset();
            QString error;
            m_rows = Runner(Name, Sql, values, error);
            if (!m_rows)
                Warn(QStringLiteral("Düzenin %1 sorgusu çalıştırılmadı: %2").arg(ObjectName, error));
        }
        if (m_rows)
            m_rows->First();
    }
    void Next() override
    {
        if (m_rows)
            m_rows->Next();
    }
    // With no result the query counts as finished, so a band over a query that failed, or has not
    // run yet, sees no rows instead of a null pointer.
    bool Eof() const override { return !m_rows || m_rows->Eof(); }
    QVariant FieldValue(const QString& field) const override { return m_rows ? m_rows->FieldValue(field) : QVariant(); }
    QVariant FieldValueAt(int index, const QString& field) const override
    {
        return m_rows ? m_rows->FieldValueAt(index, field) : QVariant();
    }
    QStringList FieldNames() const override { return m_rows ? m_rows->FieldNames() : QStringList(); }
    int RecordCount() const override { return m_rows ? m_rows->RecordCount() : 0; }

private:
    bool m_ran = false;
    TFrxQueryParams m_values;
    std::shared_ptr<IFrxDataset> m_rows;
};

// The parameters a query object of the layout lists: "Parameters" (or "Params") holding
// an "item" each, with its Name and its Expression (evaluated when the query runs) or
// Value; one with neither takes the master dataset's field of its name when the query
// names a Master, else NULL. An empty text, with `params` filled; else what is not read
// (the query then does not run: a parameter left out would change what it reads).
QString ReadQueryParams(const TFrxObject* query, std::vector<TParamQuery::TParam>& params)
{
    const QString master = query->Prop(QStringLiteral("Master"));
    for (const auto& list : query->Children()) {
        const QString cls = list->ClassName();
        if (cls != QLatin1String("Parameters") && cls != QLatin1String("Params"))
            return QStringLiteral("içindeki %1 okunamıyor").arg(cls);
        for (const auto& item : list->Children()) {
            const QString name = item->Prop(QStringLiteral("Name"));
            if (item->ClassName() != QLatin1String("item") || name.isEmpty() || !item->Children().empty())
                return QStringLiteral("%1 biçimindeki parametre okunamıyor").arg(item->ClassName());
            // A missing direction counts as input. A parameter that hands a value back is refused,
            // because the runner is given values and returns rows only.
            const QString direction = item->Prop(QStringLiteral("Direction"), QStringLiteral("pdInput"));
            if (direction != QLatin1String("pdInput") && direction != QLatin1String("pdUnknown"))
                return QStringLiteral("%1 parametresi değer döndürüyor (%2)").arg(name, direction);
            TParamQuery::TParam p{name, item->Prop(QStringLiteral("Expression")).trimmed(), QVariant()};
            // With Master "frDB" and a parameter named ID the expression becomes <frDB."ID">,
            // which First evaluates on the master's current row. A stored Value goes before the
            // master's field, even an empty one, since only its presence is tested.
            if (p.Expression.isEmpty()) {
                if (item->HasProp(QStringLiteral("Value")))
                    p.Value = item->Prop(QStringLiteral("Value"));
                else if (!master.isEmpty())
                    p.Expression = QStringLiteral("<%1.\"%2\">").arg(master, name);
            }
            params.push_back(std::move(p));
        }
    }
    return QString();
}

// Events the engine does not fire. A view or band that has a handler for one is named in the
// warnings, from CompileView and PlanPage.
const char* const kUnrunEvents[] = {"OnAfterData", "OnPreviewClick", "OnClick", "OnMouseUp", "OnPreviewDblClick", "OnAfterCalcHeight"};

// In upper case, because they are compared with an expression's UpperName.
const QStringList& AggregateNames()
{
    static const QStringList names = {QStringLiteral("SUM"), QStringLiteral("MIN"), QStringLiteral("MAX"), QStringLiteral("AVG"),
                                      QStringLiteral("COUNT")};
    return names;
}

// Decides whether a group goes on. Null matches only null; values of one type are compared as they
// are; numbers of different types go through double, so the integer 5 and 5.0 stay in one group;
// the rest is compared as text.
bool SameGroupValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() != b.isNull())
        return false;
    if (a.typeId() == b.typeId())
        return a == b;
    if (FrxIsNumber(a) && FrxIsNumber(b))
        return a.toDouble() == b.toDouble();
    return a.toString() == b.toString();
}

// Reads either form a layout may hold: a number is the mask itself, and "[fsBold, fsItalic]" gives
// 1 + 2 = 3. Names not listed here add nothing.
int FontStyleMask(const QString& v)
{
    bool ok = false;
    const int n = v.toInt(&ok);
    if (ok)
        return n;
    int mask = 0;
    if (v.contains(QLatin1String("fsBold"), Qt::CaseInsensitive))
        mask |= 1;
    if (v.contains(QLatin1String("fsItalic"), Qt::CaseInsensitive))
        mask |= 2;
    if (v.contains(QLatin1String("fsUnderline"), Qt::CaseInsensitive))
        mask |= 4;
    if (v.contains(QLatin1String("fsStrikeOut"), Qt::CaseInsensitive))
        mask |= 8;
    return mask;
}

// The same two forms as the font style. The order of the bits is left, right, top, bottom, so
// "[ftLeft, ftTop]" gives 1 + 4 = 5 and all four sides give 15.
int FrameMask(const QString& v)
{
    bool ok = false;
    const int n = v.toInt(&ok);
    if (ok)
        return n;
    int mask = 0;
    if (v.contains(QLatin1String("ftLeft"), Qt::CaseInsensitive))
        mask |= 1;
    if (v.contains(QLatin1String("ftRight"), Qt::CaseInsensitive))
        mask |= 2;
    if (v.contains(QLatin1String("ftTop"), Qt::CaseInsensitive))
        mask |= 4;
    if (v.contains(QLatin1String("ftBottom"), Qt::CaseInsensitive))
        mask |= 8;
    return mask;
}

// Lines, Memo, Lines.Strings, Memo.Strings: the members of a memo that index its lines.
bool IsLinesPath(const QStringList& member)
{
    const QString u = member.join(QLatin1Char('.')).toUpper();
    return u == QLatin1String("LINES") || u == QLatin1String("MEMO") || u == QLatin1String("LINES.STRINGS")
           || u == QLatin1String("MEMO.STRINGS");
}

// A line's index checked against the lines there are (one past the last for Insert).
qsizetype LineIndex(const QVariant& index, qsizetype count, bool append)
{
    const qint64 i = qint64(FrxToDouble(index));
    if (i < 0 || i > count - (append ? 0 : 1))
        throw EFrxError(QStringLiteral("Liste sırası %1 sınırların dışında (0..%2)").arg(i).arg(count - (append ? 0 : 1)));
    return qsizetype(i);
}

// The names scripts give what the layout stores under another name.
QString StoredName(const QString& prop)
{
    return prop.compare(QLatin1String("FillColor"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Color") : prop;
}

// The properties of a dialog page's controls a script reads with their own types: a
// checked box is a Boolean, a date edit's date a date, a list's choice a number.
bool IsDialogObject(const TFrxObject* obj)
{
    return FrxIsDialogControl(obj) || obj->ClassName() == QLatin1String("TfrxDialogPage");
}

// The property a control keeps its text in: a memo control its lines.
QString ControlTextProp(const TFrxObject* obj)
{
    return obj->ClassName() == QLatin1String("TfrxMemoControl") ? QStringLiteral("Lines.Text") : QStringLiteral("Text");
}

QStringList ControlItems(const TFrxObject* obj)
{
    return FrxMemoLines(obj->Prop(QStringLiteral("Items.Text")));
}

// `u` is the whole property path in upper case. False leaves `value` untouched and sends the
// caller on to the general properties.
bool DialogProperty(const TFrxObject* obj, const QString& u, QVariant& value)
{
    if (!IsDialogObject(obj))
        return false;
    if (u == QLatin1String("CHECKED")) {
        value = obj->BoolProp(QStringLiteral("Checked"), false);
    } else if (u == QLatin1String("ENABLED")) {
        value = obj->BoolProp(QStringLiteral("Enabled"), true);
    } else if (u == QLatin1String("DATE")) {
        // The same fallback as in the dialog window, so a script and the person see the same date
        // when none is stored.
        bool ok = false;
        const double days = obj->Prop(QStringLiteral("Date")).toDouble(&ok);
        value = ok ? FrxNumberToDateTime(days).date() : QDate::currentDate();
    } else if (u == QLatin1String("ITEMINDEX")) {
        value = qint64(obj->NumProp(QStringLiteral("ItemIndex"), -1));
    } else if (u == QLatin1String("MODALRESULT")) {
        value = qint64(FrxModalResult(obj->Prop(QStringLiteral("ModalResult"))));
    } else if (u == QLatin1String("ITEMS") || u == QLatin1String("ITEMS.TEXT")) {
        value = obj->Prop(QStringLiteral("Items.Text"));
    } else if (u == QLatin1String("ITEMS.COUNT")) {
        value = qint64(ControlItems(obj).size());
    } else if (u == QLatin1String("TEXT") || u == QLatin1String("LINES.TEXT") || u == QLatin1String("LINES")) {
        QString text = obj->Prop(ControlTextProp(obj));
        // A list that only chooses shows the item chosen.
        if (text.isEmpty() && obj->HasProp(QStringLiteral("ItemIndex")))
            text = ControlItems(obj).value(int(obj->NumProp(QStringLiteral("ItemIndex"), -1)));
        value = text;
    } else {
        return false;
    }
    return true;
}

// The writing side of DialogProperty. In a combo box Text and ItemIndex are stored together, so
// that either one read later agrees with the other: setting a text looks up its index, -1 when it
// is no item, and setting an index takes that item's text.
bool AssignDialogProperty(TFrxObject* obj, const QString& u, const QVariant& value, const TFrxFormatSettings& format)
{
    if (!IsDialogObject(obj))
        return false;
    if (u == QLatin1String("TEXT") || u == QLatin1String("LINES.TEXT") || u == QLatin1String("LINES")) {
        const QString text = FrxValueToText(value, format);
        obj->SetProp(ControlTextProp(obj), text);
        if (obj->ClassName() == QLatin1String("TfrxComboBoxControl"))
            obj->SetNumProp(QStringLiteral("ItemIndex"), ControlItems(obj).indexOf(text));
    } else if (u == QLatin1String("DATE")) {
        QDateTime dt;
        // A date is taken at midnight, a date with time as it is, and another value is read as a
        // day number, the form the property is stored in.
        if (value.typeId() == QMetaType::QDate)
            dt = QDateTime(value.toDate(), QTime(0, 0));
        else if (value.typeId() == QMetaType::QDateTime)
            dt = value.toDateTime();
        else
            dt = FrxNumberToDateTime(FrxToDouble(value));
        obj->SetProp(QStringLiteral("Date"), QString::number(FrxDateTimeToNumber(dt), 'g', 15));
    } else if (u == QLatin1String("CHECKED") || u == QLatin1String("ENABLED")) {
        obj->SetBoolProp(u == QLatin1String("CHECKED") ? QStringLiteral("Checked") : QStringLiteral("Enabled"), FrxToBool(value));
    } else if (u == QLatin1String("ITEMINDEX") || u == QLatin1String("MODALRESULT")) {
        // Takes a number or a name such as mrCancel; a name goes through the same table the dialog
        // uses.
        const int n = FrxIsNumber(value) ? int(FrxToDouble(value)) : FrxModalResult(value.toString());
        obj->SetNumProp(u == QLatin1String("ITEMINDEX") ? QStringLiteral("ItemIndex") : QStringLiteral("ModalResult"), n);
        if (obj->ClassName() == QLatin1String("TfrxComboBoxControl"))
            obj->SetProp(QStringLiteral("Text"), ControlItems(obj).value(n));
    } else if (u == QLatin1String("ITEMS") || u == QLatin1String("ITEMS.TEXT")) {
        obj->SetProp(QStringLiteral("Items.Text"), FrxValueToText(value, format));
    } else {
        return false;
    }
    return true;
}

// What a view's property is when the layout leaves it at its default.
bool ViewDefault(const QString& prop, QVariant& value)
{
    // The keys are in upper case because the property is looked up that way. ObjectProperty asks
    // here last, after the stored properties, and for views only.
    static const QHash<QString, QVariant> defaults{
        {QStringLiteral("FONT.NAME"), QStringLiteral("Arial")},     {QStringLiteral("FONT.SIZE"), 10.0},
        {QStringLiteral("FONT.STYLE"), qint64(0)},                  {QStringLiteral("FONT.COLOR"), 0.0},
        {QStringLiteral("COLOR"), double(FrxColorNone)},            {QStringLiteral("FRAME.TYP"), qint64(0)},
        {QStringLiteral("FRAME.WIDTH"), 1.0},                       {QStringLiteral("FRAME.COLOR"), 0.0},
        {QStringLiteral("HALIGN"), QStringLiteral("haLeft")},       {QStringLiteral("VALIGN"), QStringLiteral("vaTop")},
    };
    const auto it = defaults.constFind(prop.toUpper());
    if (it == defaults.constEnd())
        return false;
    value = *it;
    return true;
}

// A set of flags as the layouts store it: a mask ([fsBold, fsItalic] evaluates to one),
// an empty set none.
QVariant FlagMask(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantList)
        return value;
    // A list of 1 and 2 gives 3 and an empty list 0. The values are joined with "or", so a flag
    // named twice counts once.
    qint64 mask = 0;
    for (const QVariant& v : value.toList())
        mask |= qint64(FrxToDouble(v));
    return mask;
}

// A decimal comma is accepted, so "1,5" gives 1.5. A text with both separators, such as "1.234,5",
// turns into "1.234.5", is no number and gives `def`.
double ToNumber(const QString& v, double def)
{
    bool ok = false;
    const double d = QString(v).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? d : def;
}

using TGetter = std::function<QString(const QString&, const QString&)>;

// Font properties under a prefix ("Font." or "Highlight.Font."); only those present
// change the style when `onlyPresent`.
void ApplyFont(TFrxDrawStyle& s, const QString& prefix, const TGetter& get, bool onlyPresent)
{
    // With `onlyPresent` a missing property leaves what the style already has; for a highlight
    // that is the memo's own value.
    auto has = [&](const char* n) { return !onlyPresent || !get(prefix + QLatin1String(n), QString()).isEmpty(); };
    if (has("Name"))
        s.FontFamily = get(prefix + QStringLiteral("Name"), QStringLiteral("Arial"));
    // Size goes before Height. Height is in pixels at 96 to the inch and its sign is ignored: -16
    // gives 16 * 72 / 96 = 12 points.
    const QString size = get(prefix + QStringLiteral("Size"), QString());
    const QString height = get(prefix + QStringLiteral("Height"), QString());
    if (!size.isEmpty())
        s.FontSizePt = ToNumber(size, 10);
    else if (!height.isEmpty())
        s.FontSizePt = qAbs(ToNumber(height, -13)) * 72.0 / 96.0;
    else if (!onlyPresent)
        s.FontSizePt = 10;
    // A style that is present replaces all four flags at once, so a highlight that says bold alone
    // takes away the memo's italic.
    if (has("Style")) {
        const int m = FontStyleMask(get(prefix + QStringLiteral("Style"), QStringLiteral("0")));
        s.Bold = m & 1;
        s.Italic = m & 2;
        s.Underline = m & 4;
        s.StrikeOut = m & 8;
    }
    if (has("Color"))
        s.FontColor = FrxColorFromValue(get(prefix + QStringLiteral("Color"), QStringLiteral("0")), Qt::black);
}

// The height a text takes in its object, gaps included: wrapped to the object's width
// as it is painted, or its lines on the character grid.
double TextBoxHeight(const TFrxDrawStyle& s, double width, const QString& text, const QFontMetricsF* metrics = nullptr)
{
    // Grid text is counted by its line breaks and is not wrapped here: two breaks make three
    // lines. On a dot-matrix page SnapToGrid has broken the text before this is asked. An empty
    // text takes no height, whereas off the grid it still takes its two gaps.
    if (s.GridLineHeight > 0)
        return text.isEmpty() ? 0 : (text.count(QLatin1Char('\n')) + 1) * s.GridLineHeight;
    if (text.isEmpty())
        return 2 * s.GapY;
    std::optional<QFontMetricsF> own;
    // A caller that measures often passes metrics it already has; they must belong to the font of
    // `s`, or the height will not match what is painted.
    if (!metrics)
        metrics = &own.emplace(s.Font(nullptr), FrxMeasureDevice());
    const int flags = int(s.Align) | (s.WordWrap ? Qt::TextWordWrap : 0);
    return metrics->boundingRect(QRectF(0, 0, qMax(1.0, width - 2 * s.GapX), 1e7), flags, text).height() + 2 * s.GapY;
}

// Where the lines of a text object begin, as it is painted (indexes into its text).
QList<qsizetype> LineStarts(const TFrxPreparedObject& o)
{
    // SplitBand cuts a text at these indexes. On the grid a line begins after each line break, so
    // "ab\ncd" gives 0 and 3; otherwise QTextLayout breaks the text with the same font, width and
    // wrapping as the object.
    const TFrxDrawStyle& s = *o.Style;
    QList<qsizetype> starts{0};
    if (s.GridLineHeight > 0) {
        for (qsizetype i = 0; i < o.Text.size(); ++i)
            if (o.Text[i] == QLatin1Char('\n'))
                starts << i + 1;
        return starts;
    }
    starts.clear();
    QString text = o.Text;
    // QTextLayout breaks lines at the separator character. One character stands in for one, so the
    // positions it reports still fit o.Text.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, s.Font(nullptr), FrxMeasureDevice());
    QTextOption option;
    // Without word wrap the text breaks at the separators alone.
    option.setWrapMode(s.WordWrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const double width = qMax(1.0, o.Rect.width() - 2 * s.GapX);
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        starts << line.textStart();
    }
    layout.endLayout();
    // An empty text may yield no line; callers count on at least one start.
    if (starts.isEmpty())
        starts << 0;
    return starts;
}

// A dot-matrix text broken into the lines of its cells: at the last blank that leaves
// the line within `cols` characters, inside a word when it has none.
QString WrapToGrid(const QString& text, int cols, bool wrap)
{
    // `cols` must be at least 1: with 0 the cut would take nothing off and the loop would not end.
    // SnapToGrid sees to that.
    QStringList lines;
    for (QString rest : text.split(QLatin1Char('\n'))) {
        while (wrap && rest.size() > cols) {
            // The search starts at position `cols` itself, since a blank there still leaves `cols`
            // characters before it: "abc def" with 3 columns finds the blank at 3 and gives "abc"
            // and "def". A blank at 0 is no break, and the line is then cut at `cols`.
            const qsizetype blank = rest.lastIndexOf(QLatin1Char(' '), cols);
            QString line = blank > 0 ? rest.left(blank) : rest.left(cols);
            rest = blank > 0 ? rest.mid(blank + 1) : rest.mid(cols);
            while (line.endsWith(QLatin1Char(' ')))
                line.chop(1);
            lines << line;
        }
        lines << rest;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// What the composite objects (charts, cross-tabs, rich text, ...) use of the report.
class TFrxEngine::TEngineHost final : public IFrxCompositeHost {
public:
    // `objectTop` is the object's top inside its band; RoomOnPage takes it off the room left under
    // the band's top.
    TEngineHost(TFrxEngine& engine, double objectTop) : m_engine(engine), m_objectTop(objectTop) {}
    // A dataset a band is walking goes back to the band's row, and one a footer reads
    // from its kept row reads from it again.
    ~TEngineHost() override
    {
        for (IFrxDataset* ds : m_kept)
            m_engine.m_useSnapshot.insert(ds);
        // The search runs from the innermost walk outwards. Row points at RunNode's own counter,
        // so it names the row being printed now, and SeekRow walks to it from the first row.
        for (IFrxDataset* ds : m_walked)
            for (auto run = m_engine.m_runs.rbegin(); run != m_engine.m_runs.rend(); ++run)
                if (run->Dataset == ds && run->Row) {
                    SeekRow(ds, *run->Row);
                    break;
                }
    }
    QVariant Evaluate(const QString& expression) override { return FrxEvaluate(*m_engine.Parse(expression), m_engine); }
    QString Expand(const QString& text) override { return m_engine.ExpandText(text); }
    QString Text(const QVariant& value) override { return FrxValueToText(value, m_engine.FormatSettings()); }
    // A dataset is noted once, however often the composite asks for it, so it is moved back once.
    // The kept row is switched off while the composite reads and switched on again by the
    // destructor.
    IFrxDataset* Dataset(const QString& name, const QString& user) override
    {
        IFrxDataset* ds = m_engine.OpenDataset(name, true, user);
        if (ds && !m_walked.contains(ds)) {
            m_walked.append(ds);
            if (m_engine.m_useSnapshot.remove(ds))
                m_kept.append(ds);  // the composite reads the rows, not the footer's kept row
        }
        return ds;
    }
    void Warn(const QString& message) override { m_engine.Warn(message); }
    // A band is laid out where it is then placed (one moved to the next page is laid
    // out again there); page objects are not parted.
    double RoomOnPage() override
    {
        // If the body ends at 900, the band starts at 600 and the object stands 20 below that, the
        // room is 280.
        return m_engine.m_currentBand ? m_engine.m_freeBottom - m_engine.m_curY - m_objectTop : std::numeric_limits<double>::infinity();
    }
    double RoomOnNextPages() override
    {
        // The whole body of a page: from under the headers that repeat down to the room kept for
        // the footers.
        return m_engine.m_currentBand ? m_engine.m_freeBottom - m_engine.m_bodyTop : std::numeric_limits<double>::infinity();
    }
    std::vector<TFrxCrossValue> TakeCrossValues(const TFrxObject* cross) override
    {
        // A band laid out again (moved to the next page) does not run its events again:
        // its cross-tab shows the values it showed.
        std::vector<TFrxCrossValue>& shown = m_engine.m_crossShown[cross];
        // Three cases: values added since the last print are taken and remembered; with none added
        // while events are held, the remembered ones are shown again; with none added while events
        // run, the cross-tab is empty.
        if (auto it = m_engine.m_crossValues.find(cross); it != m_engine.m_crossValues.end()) {
            shown = std::move(*it);
            m_engine.m_crossValues.erase(it);
        } else if (!m_engine.m_eventsHeld) {
            shown.clear();
        }
        return shown;
    }

private:
    TFrxEngine& m_engine;
    double m_objectTop;
    QList<IFrxDataset*> m_walked, m_kept;
};

TFrxEngine::TFrxEngine(TFrxReport& report) : m_report(report) {}
TFrxEngine::~TFrxEngine() = default;

// For a layout that changed as a whole. Page plans need no clearing here, as Run makes them anew.
void TFrxEngine::Invalidate()
{
    m_views.clear();
    m_layoutVars.clear();
    m_layoutVarsRead = false;
}

// To be called after a property of a view has changed; until then View hands out the form compiled
// from the old values.
void TFrxEngine::ObjectChanged(const TFrxObject* obj)
{
    m_views.remove(obj);
}

void TFrxEngine::Warn(const QString& message)
{
    m_report.Warn(message);
}

void TFrxEngine::Note(const QString& message)
{
    Warn(m_currentObject ? QStringLiteral("%1: %2").arg(m_currentObject->Name(), message) : message);
}

const TFrxFormatSettings& TFrxEngine::FormatSettings() const
{
    return m_report.m_format;
}

PFrxExpr TFrxEngine::Parse(const QString& expression)
{
    // Trees are shared by text: the same expression in two memos is one tree. That is why a total
    // is looked up by its band together with its node, not by the node alone. Clearing the cache
    // drops only its own hold; segments that use a tree keep it alive.
    auto it = m_exprCache.constFind(expression);
    if (it != m_exprCache.constEnd())
        return *it;
    if (m_exprCache.size() > kMaxCached)  // texts a script builds row by row
        m_exprCache.clear();
    PFrxExpr e = FrxParseExpression(expression);
    // "[frDB."F"]" as a whole expression (a condition, a variable) is the reference itself.
    if (e->Kind == TFrxExpr::Set && e->Args.size() == 1)
        e = e->Args[0];
    m_exprCache.insert(expression, e);
    return e;
}

// ---------------------------------------------------------------------------------
// Memo texts

std::shared_ptr<const TFrxEngine::TSegments> TFrxEngine::Segments(const QString& text, const QString& open, const QString& close)
{
    // Splits a text into literals and parsed expressions: "Sum [x] kg" gives a literal, an
    // expression and a literal. The delimiters are part of the key because the same text splits
    // differently under others.
    const QString key = open + QChar(1) + close + QChar(1) + text;
    auto it = m_segmentCache.constFind(key);
    if (it != m_segmentCache.constEnd())
        return *it;
    if (m_segmentCache.size() > kMaxCached)
        m_segmentCache.clear();
    auto result = std::make_shared<TSegments>();
    TSegments& segs = *result;
    QString literal;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype pos = text.indexOf(open, i);
        if (pos < 0) {
            literal += text.mid(i);
            break;
        }
        literal += text.mid(i, pos - i);
        qsizetype j = pos + open.size();
        // Nested delimiters are counted, and those inside single quotes are passed over: in
        // "[f(']') + [x]]" the expression runs to the last bracket.
        int depth = 1;
        bool quoted = false;
        while (j < n) {
            if (text[j] == QLatin1Char('\'')) {
                quoted = !quoted;
            } else if (!quoted) {
                // The closing delimiter is tried before the opening one, so that a pair using the
                // same sign on both sides ends here instead of nesting deeper.
                if (QStringView(text).mid(j).startsWith(close)) {
                    if (--depth == 0)
                        break;
                    j += close.size();
                    continue;
                }
                if (QStringView(text).mid(j).startsWith(open)) {
                    ++depth;
                    j += open.size();
                    continue;
                }
            }
            ++j;
        }
        if (j >= n) {  // no closing delimiter: plain text, and the author is told
            Note(QStringLiteral("%2. konumdaki \"%1\" kapatılmamış; metin oradan sonrası olduğu gibi basıldı.").arg(open).arg(pos + 1));
            literal += text.mid(pos);
            break;
        }
        QString exprText = text.mid(pos + open.size(), j - pos - open.size());
        TSegment seg;
        // A format tag at the end: "[<x> #n%2.2f]", "[<d> #ddd.mm.yyyy]", "[<b> #bNo,Yes]".
        bool q = false;
        // The sign must follow a blank, which keeps a name such as Page# from being read as a
        // format tag. In "[<x> #n%2.2f]" the kind is n, the format is "%2.2f" and the expression
        // is what stands before the sign.
        for (qsizetype k = 0; k + 1 < exprText.size(); ++k) {
            if (exprText[k] == QLatin1Char('\''))
                q = !q;
            else if (!q && exprText[k] == QLatin1Char('#') && k > 0 && exprText[k - 1].isSpace()) {
                const QChar kind = exprText[k + 1].toLower();
                if (kind == QLatin1Char('n') || kind == QLatin1Char('d') || kind == QLatin1Char('b')) {
                    seg.HasFormat = true;
                    seg.Format.Kind = kind == QLatin1Char('n')   ? TFrxDisplayFormat::Numeric
                                      : kind == QLatin1Char('d') ? TFrxDisplayFormat::DateTime
                                                                 : TFrxDisplayFormat::Boolean;
                    seg.Format.FormatStr = exprText.mid(k + 2);
                    exprText.truncate(k);
                    break;
                }
            }
        }
        if (!literal.isEmpty()) {
            TSegment lit;
            lit.Literal = literal;
            segs << lit;
            literal.clear();
        }
        seg.Expr = Parse(exprText.trimmed());
        segs << seg;
        i = j + close.size();
    }
    if (!literal.isEmpty()) {
        TSegment lit;
        lit.Literal = literal;
        segs << lit;
    }
    m_segmentCache.insert(key, result);
    return result;
}

QString TFrxEngine::ExpandText(const QString& text, const QString& open, const QString& close)
{
    QString out;
    // The shared pointer is held during the loop, since evaluating a segment may split other texts
    // and empty the cache.
    const auto segs = Segments(text, open, close);
    for (const TSegment& s : *segs) {
        if (!s.Expr) {
            out += s.Literal;
            continue;
        }
        const QVariant v = FrxEvaluate(*s.Expr, *this);
        out += s.HasFormat ? s.Format.Apply(v, FormatSettings()) : FrxValueToText(v, FormatSettings());
    }
    return out;
}

QString TFrxEngine::MemoText(TView& v, QVariant* singleValue)
{
    // The memo's own text goes first; the reference built from DataField and DataSetName fills in
    // only when that text is empty.
    auto* memo = static_cast<TFrxMemoView*>(v.Obj);
    QString text = memo->Text();
    if (text.isEmpty())
        text = v.DataText;
    if (!v.AllowExpressions)
        return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The segments are kept in the view and made again only when the text differs from the one
    // they were split from, so a memo printed on many rows skips even the cache lookup.
    std::shared_ptr<const TSegments> segs = v.SegmentsOfText;
    if (!segs || text != v.SegmentText) {
        try {
            segs = Segments(text, v.Open, v.Close);
        } catch (const EFrxError& e) {
            throw EFrxError(QStringLiteral("%1: %2").arg(memo->Name(), e.Message()));
        }
        v.SegmentText = text;
        v.SegmentsOfText = segs;
    }
    QString out;
    for (const TSegment& s : *segs) {
        if (!s.Expr) {
            out += s.Literal;
            continue;
        }
        QVariant value;
        try {
            value = FrxEvaluate(*s.Expr, *this);
        } catch (const EFrxError& e) {
            throw EFrxError(QStringLiteral("%1: %2").arg(memo->Name(), e.Message()));
        }
        // The raw value is handed out only when the memo is a single expression. With literal text
        // around it there is no one value, and the caller's variant stays as it was.
        if (singleValue && segs->size() == 1)
            *singleValue = value;
        // Leaves out the number but not the text around it: "Sum: [x]" with x = 0 prints "Sum: ".
        if (v.HideZeros && FrxIsNumber(value) && value.toDouble() == 0)
            continue;
        // A format tag inside the expression goes before the memo's DisplayFormat, and plain
        // conversion comes last.
        if (s.HasFormat)
            out += s.Format.Apply(value, FormatSettings());
        else if (v.HasFormat)
            out += v.Format.Apply(value, FormatSettings());
        else
            out += FrxValueToText(value, FormatSettings());
    }
    // Line breaks leave here as a single LF; the line counting in TextBoxHeight and the splitting
    // in LineStarts and WrapToGrid rely on that.
    if (!out.contains(QLatin1Char('\r')))
        return out;
    return out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// ---------------------------------------------------------------------------------
// Objects

// Held by shared pointer: a script run while the object prints may change it, which
// drops the compiled form from the cache but not from under its user.
std::shared_ptr<TFrxEngine::TView> TFrxEngine::View(TFrxObject* obj)
{
    // Compiling can warn about an object, so keeping the result also keeps those warnings from
    // coming back on each row.
    auto it = m_views.constFind(obj);
    if (it != m_views.constEnd())
        return *it;
    auto v = std::make_shared<TView>();
    CompileView(obj, *v);
    m_views.insert(obj, v);
    return v;
}

// Works out what stays the same from one printing to the next: kind, style, number format and
// parsed highlight conditions. What depends on the row is left to RenderView.
void TFrxEngine::CompileView(TFrxObject* obj, TView& v)
{
    v.Obj = obj;
    const QString cls = obj->ClassName();
    if (dynamic_cast<TFrxMemoView*>(obj))
        v.Kind = TView::Memo;
    else if (dynamic_cast<TFrxPictureView*>(obj))
        v.Kind = TView::Picture;
    else if (dynamic_cast<TFrxLineView*>(obj))
        v.Kind = TView::Line;
    else if (cls == QLatin1String("TfrxShapeView") || cls == QLatin1String("TfrxDMPShapeView"))
        v.Kind = TView::Shape;
    else if (cls == QLatin1String("TfrxBarCodeView") || cls == QLatin1String("TfrxBarcode2DView"))
        v.Kind = TView::Barcode;
    else if (cls == QLatin1String("TfrxCheckBoxView"))
        v.Kind = TView::CheckBox;
    else if (FrxIsCompositeClass(cls))
        v.Kind = TView::Composite;
    else {
        v.Kind = TView::Unsupported;
        Warn(QStringLiteral("%1 (%2) desteklenmiyor, basılmadı.").arg(obj->Name(), cls));
    }
    const TFrxObject* style = nullptr;
    if (obj->HasProp(QStringLiteral("Style")))
        style = m_report.m_layout.Style(obj->Prop(QStringLiteral("Style")));
    // The object's own property goes first, then the named style's, then the default. Properties
    // read straight from `obj` further down take no part in the named style.
    const TGetter get = [obj, style](const QString& name, const QString& def) {
        if (obj->HasProp(name))
            return obj->Prop(name);
        if (style && style->HasProp(name))
            return style->Prop(name);
        return def;
    };
    auto s = std::make_shared<TFrxDrawStyle>();
    ApplyFont(*s, QStringLiteral("Font."), get, false);
    // Color goes before Fill.BackColor when both are there.
    const QString fill = get(QStringLiteral("Color"), get(QStringLiteral("Fill.BackColor"), QString()));
    s->Fill = FrxColorFromValue(fill, QColor());
    const QString h = get(QStringLiteral("HAlign"), QStringLiteral("haLeft"));
    const QString va = get(QStringLiteral("VAlign"), QStringLiteral("vaTop"));
    Qt::Alignment align = h == QLatin1String("haRight")    ? Qt::AlignRight
                          : h == QLatin1String("haCenter") ? Qt::AlignHCenter
                          : h == QLatin1String("haBlock")  ? Qt::AlignJustify
                                                           : Qt::AlignLeft;
    align |= va == QLatin1String("vaBottom") ? Qt::AlignBottom : va == QLatin1String("vaCenter") ? Qt::AlignVCenter : Qt::AlignTop;
    s->Align = align;
    s->WordWrap = get(QStringLiteral("WordWrap"), QStringLiteral("True")).compare(QLatin1String("False"), Qt::CaseInsensitive) != 0;
    s->Frame = FrameMask(get(QStringLiteral("Frame.Typ"), QStringLiteral("0")));
    s->FrameWidth = ToNumber(get(QStringLiteral("Frame.Width"), QStringLiteral("1")), 1);
    s->FrameColor = FrxColorFromValue(get(QStringLiteral("Frame.Color"), QStringLiteral("0")), Qt::black);
    const QString fs = get(QStringLiteral("Frame.Style"), QStringLiteral("fsSolid"));
    s->FrameStyle = fs == QLatin1String("fsDash")      ? Qt::DashLine
                    : fs == QLatin1String("fsDot")     ? Qt::DotLine
                    : fs == QLatin1String("fsDashDot") ? Qt::DashDotLine
                                                       : Qt::SolidLine;
    s->GapX = ToNumber(get(QStringLiteral("GapX"), QStringLiteral("2")), 2);
    s->GapY = ToNumber(get(QStringLiteral("GapY"), QStringLiteral("1")), 1);
    s->Rotation = int(ToNumber(get(QStringLiteral("Rotation"), QStringLiteral("0")), 0));
    s->Diagonal = obj->BoolProp(QStringLiteral("Diagonal"), false);
    if (cls.startsWith(QLatin1String("TfrxDMP"))) {
        // A dot-matrix object stands on the character grid: 10 characters an inch in
        // the printer's monospaced font, no gaps inside the cells.
        s->FontFamily = QStringLiteral("Courier New");
        s->FontSizePt = 12;
        s->Monospace = true;
        s->GapX = s->GapY = 0;
        const TFrxGridMetrics& grid = FrxGridMetrics();
        s->GridCharWidth = grid.CharWidth;
        s->GridLineHeight = grid.LineHeight;
        s->GridAscent = grid.Ascent;
        const QString dmpStyle = get(QStringLiteral("FontStyle"), QString());
        // On the grid the bold, italic and underline read from Font.Style are dropped; the
        // FontStyle property alone sets them.
        s->Bold = s->Italic = s->Underline = false;
        // Brackets, commas and blanks all part the names, so "[fsxBold, fsx12cpi]" gives two
        // tokens.
        for (const QString& token : dmpStyle.split(QRegularExpression(QStringLiteral("[\\[\\],\\s]+")), Qt::SkipEmptyParts)) {
            if (token.compare(QLatin1String("fsxBold"), Qt::CaseInsensitive) == 0)
                s->Bold = true;
            else if (token.compare(QLatin1String("fsxItalic"), Qt::CaseInsensitive) == 0)
                s->Italic = true;
            else if (token.compare(QLatin1String("fsxUnderline"), Qt::CaseInsensitive) == 0)
                s->Underline = true;
            else if (token.compare(QLatin1String("fsxCondensed"), Qt::CaseInsensitive) == 0)
                s->Condensed = true;
            else if (token.compare(QLatin1String("fsxWide"), Qt::CaseInsensitive) == 0)
                s->Wide = true;
            else if (token.compare(QLatin1String("fsx12cpi"), Qt::CaseInsensitive) == 0)
                s->Cpi = 12;
            else if (token.compare(QLatin1String("fsx15cpi"), Qt::CaseInsensitive) == 0)
                s->Cpi = 15;
            else if (token.compare(QLatin1String("fsxSuperScript"), Qt::CaseInsensitive) == 0)
                s->Superscript = true;
            else if (token.compare(QLatin1String("fsxSubScript"), Qt::CaseInsensitive) == 0)
                s->Subscript = true;
            else
                Warn(QStringLiteral("%1: %2 nokta vuruşlu yazı biçimi desteklenmiyor; metin inç başına 10 karakterle basıldı.")
                         .arg(obj->Name(), token));
        }
        // Comes after the loop because condensed, wide and pitch decide the width of a cell
        // together.
        s->GridCharWidth = FrxGridCharWidth(s->Condensed, s->Wide, s->Cpi);
    }
    if (v.Kind == TView::Shape) {
        s->Ellipse = obj->Prop(QStringLiteral("Shape")) == QLatin1String("skEllipse");
        // All four sides, whatever Frame.Typ says: a shape is its outline.
        s->Frame = 15;
    }
    // From here on the style must stay as it is: prepared objects point to this same one, and
    // highlights begin as copies of it.
    v.Style = s;

    // A name not recognised here, or in the two choices below, falls back to the last case: no
    // stretching, no alignment, shifting on.
    const QString stretch = obj->Prop(QStringLiteral("StretchMode"), QStringLiteral("smDontStretch"));
    v.StretchMode = stretch == QLatin1String("smActualHeight") ? TView::TStretch::ActualHeight
                    : stretch == QLatin1String("smMaxHeight")  ? TView::TStretch::MaxHeight
                                                               : TView::TStretch::DontStretch;
    const QString place = obj->Prop(QStringLiteral("Align"), QStringLiteral("baNone"));
    v.Align = place == QLatin1String("baWidth")    ? TView::TAlign::Width
              : place == QLatin1String("baClient") ? TView::TAlign::Client
              : place == QLatin1String("baLeft")   ? TView::TAlign::Left
              : place == QLatin1String("baRight")  ? TView::TAlign::Right
              : place == QLatin1String("baCenter") ? TView::TAlign::Center
              : place == QLatin1String("baBottom") ? TView::TAlign::Bottom
                                                   : TView::TAlign::None;
    const QString shift = obj->Prop(QStringLiteral("ShiftMode"), QStringLiteral("smAlways"));
    v.ShiftMode = shift == QLatin1String("smDontShift")        ? TView::TShift::DontShift
                  : shift == QLatin1String("smWhenOverlapped") ? TView::TShift::WhenOverlapped
                                                               : TView::TShift::Always;
    for (const char* ev : kUnrunEvents)
        if (obj->HasProp(QLatin1String(ev)))
            Warn(QStringLiteral("%2 nesnesinin %1 olayı çalıştırılmadı.").arg(QLatin1String(ev), obj->Name()));

    if (v.Kind == TView::Memo) {
        const QString kind = get(QStringLiteral("DisplayFormat.Kind"), QStringLiteral("fkText"));
        v.Format.Kind = kind == QLatin1String("fkNumeric")    ? TFrxDisplayFormat::Numeric
                        : kind == QLatin1String("fkDateTime") ? TFrxDisplayFormat::DateTime
                        : kind == QLatin1String("fkBoolean")  ? TFrxDisplayFormat::Boolean
                                                              : TFrxDisplayFormat::Text;
        v.Format.FormatStr = get(QStringLiteral("DisplayFormat.FormatStr"), QString());
        const QString ds = get(QStringLiteral("DisplayFormat.DecimalSeparator"), QString());
        const QString ts = get(QStringLiteral("DisplayFormat.ThousandSeparator"), QString());
        if (!ds.isEmpty())
            v.Format.DecimalSeparator = ds[0];
        if (!ts.isEmpty())
            v.Format.ThousandSeparator = ts[0];
        v.HasFormat = v.Format.Kind != TFrxDisplayFormat::Text;
        v.HideZeros = obj->BoolProp(QStringLiteral("HideZeros"), false);
        v.AllowExpressions = obj->BoolProp(QStringLiteral("AllowExpressions"), true);
        // The default "[,]" splits into the two brackets. A value that does not give two non-empty
        // parts is ignored, and the view keeps the delimiters it started with.
        const QStringList delims = obj->Prop(QStringLiteral("ExpressionDelimiters"), QStringLiteral("[,]")).split(QLatin1Char(','));
        if (delims.size() == 2 && !delims[0].isEmpty() && !delims[1].isEmpty()) {
            v.Open = delims[0];
            v.Close = delims[1];
        }
        const QString field = obj->Prop(QStringLiteral("DataField"));
        QString dsName = obj->Prop(QStringLiteral("DataSetName"));
        if (dsName.isEmpty())
            dsName = obj->Prop(QStringLiteral("DataSet"));
        // DataSetName frDB and DataField Name give [frDB."Name"]. It is written with the memo's
        // own delimiters so that Segments reads it like typed text.
        if (!field.isEmpty() && !dsName.isEmpty())
            v.DataText = v.Open + dsName + QStringLiteral(".\"") + field + QStringLiteral("\"") + v.Close;
        // Font metrics are costly to build for each row. RenderBand uses these only while the memo
        // prints in this style and not in a highlight's.
        v.Metrics.emplace(s->Font(nullptr), FrxMeasureDevice());

        // Highlights: the older single one in attributes, the newer ones as elements.
        auto addHighlight = [&](const QString& condition, const TGetter& hget, const QString& prefix) {
            // A highlight is a copy of the memo's style with just the properties it names
            // replaced. Their order is kept, because RenderView takes the first whose condition
            // holds.
            if (condition.trimmed().isEmpty())
                return;
            auto hs = std::make_shared<TFrxDrawStyle>(*s);
            ApplyFont(*hs, prefix + QStringLiteral("Font."), hget, true);
            const QString color = hget(prefix + QStringLiteral("Color"), hget(prefix + QStringLiteral("Fill.BackColor"), QString()));
            if (!color.isEmpty())
                hs->Fill = FrxColorFromValue(color, QColor());
            THighlight hl;
            hl.Condition = Parse(condition);
            hl.Style = hs;
            v.Highlights << hl;
        };
        addHighlight(obj->Prop(QStringLiteral("Highlight.Condition")), get, QStringLiteral("Highlight."));
        for (TFrxObject* child : obj->AllObjects())
            if (child->ClassName() == QLatin1String("TfrxHighlight")) {
                const TGetter hget = [child](const QString& name, const QString& def) { return child->Prop(name, def); };
                addHighlight(child->Prop(QStringLiteral("Condition")), hget, QString());
            }
    } else if (v.Kind == TView::Barcode) {
        v.BarType = obj->Prop(QStringLiteral("BarType"), QStringLiteral("bcCode39"));
        v.BarExpression = obj->Prop(QStringLiteral("Expression")).trimmed();
        v.BarZoom = ToNumber(obj->Prop(QStringLiteral("Zoom"), QStringLiteral("1")), 1);
        v.BarRotation = int(ToNumber(obj->Prop(QStringLiteral("Rotation"), QStringLiteral("0")), 0));
        v.BarShowText = obj->BoolProp(QStringLiteral("ShowText"), true);
        v.BarCheckSum = obj->BoolProp(QStringLiteral("CalcCheckSum"), false);
        // Told once here; RenderView then leaves the barcode out without another word.
        if (!FrxIsKnownBarType(v.BarType))
            Warn(QStringLiteral("%1: %2 barkod türü desteklenmiyor; barkod basılmadı.").arg(obj->Name(), v.BarType));
    } else if (v.Kind == TView::CheckBox) {
        CompileCheckBox(obj, v);
    } else if (v.Kind == TView::Picture) {
        // The image is decoded at compile time and shared by the printings. Loading another one
        // through LoadPicture drops this view, so the new image is read.
        v.Image = static_cast<TFrxPictureView*>(obj)->Picture();
        if (v.Image.isNull() && !obj->Prop(QStringLiteral("Picture.PropData")).isEmpty())
            Warn(QStringLiteral("%1: resmin verisi çözülemedi; yerine bir şey basılmadı.").arg(obj->Name()));
        v.KeepAspect = obj->BoolProp(QStringLiteral("KeepAspectRatio"), true);
        v.Center = obj->BoolProp(QStringLiteral("Center"), false);
        v.Stretch = obj->BoolProp(QStringLiteral("Stretched"), true);
        v.AutoSize = obj->BoolProp(QStringLiteral("AutoSize"), false);
    }
}

// Fills `out` with the object as it prints now, in the band's coordinates. False means nothing is
// to be printed and `out` must be dropped. `place`, when given, is a table cell's rectangle and
// stands in for the object's own position and size.
bool TFrxEngine::RenderView(TFrxObject* obj, TFrxPreparedObject& out, double bandWidth, const QRectF* place)
{
    // Puts the outer object back on each way out, early returns and exceptions included, so that
    // Note names the right object afterwards.
    struct TCurrent {
        TFrxObject*& Slot;
        TFrxObject* Saved;
        ~TCurrent() { Slot = Saved; }
    } current{m_currentObject, m_currentObject};
    m_currentObject = obj;
    // The event comes before the visibility test and before View, because its script may hide the
    // object or change its text and font.
    FireEvent(obj, QStringLiteral("OnBeforePrint"));
    if (!obj->Visible())
        return false;
    const std::shared_ptr<TView> view = View(obj);
    TView& v = *view;
    if (v.Kind == TView::Unsupported)
        return false;
    QRectF r = place ? *place : QRectF(obj->Left(), obj->Top(), obj->Width(), obj->Height());
    // Only the horizontal side is settled here. The bottom alignment and the height of a
    // client-aligned object wait in RenderBand until the band's height is known.
    if (v.Align == TView::TAlign::Width || v.Align == TView::TAlign::Client) {
        r.setLeft(0);
        r.setWidth(bandWidth);
    } else if (v.Align == TView::TAlign::Left) {
        r.moveLeft(0);
    } else if (v.Align == TView::TAlign::Right) {
        r.moveLeft(bandWidth - r.width());
    } else if (v.Align == TView::TAlign::Center) {
        r.moveLeft((bandWidth - r.width()) / 2);
    }
    out.Name = obj->Name();
    out.Style = v.Style;
    switch (v.Kind) {
    case TView::Memo: {
        out.Kind = TFrxPreparedObject::TKind::Text;
        out.Text = MemoText(v, &out.Value);
        // The first condition that holds decides the style; later ones are not evaluated.
        for (const THighlight& h : v.Highlights) {
            bool on = false;
            try {
                on = FrxToBool(FrxEvaluate(*h.Condition, *this));
            } catch (const EFrxError& e) {
                throw EFrxError(QStringLiteral("%1 (vurgu): %2").arg(obj->Name(), e.Message()));
            }
            if (on) {
                out.Style = h.Style;
                break;
            }
        }
        break;
    }
    case TView::Picture: {
        out.Kind = TFrxPreparedObject::TKind::Picture;
        out.Image = v.Image;
        if (!v.Image.isNull()) {
            const QSizeF img(v.Image.width(), v.Image.height());
            if (v.AutoSize) {
                r.setSize(img);
            } else {
                // An image of 200 by 100 in a box of 100 by 100 becomes 100 by 50 when the aspect
                // is kept; centring then moves it down by 25.
                QSizeF target = v.Stretch ? (v.KeepAspect ? img.scaled(r.size(), Qt::KeepAspectRatio) : r.size()) : img;
                QPointF at = r.topLeft();
                if (v.Center)
                    at += QPointF((r.width() - target.width()) / 2, (r.height() - target.height()) / 2);
                r = QRectF(at, target);
            }
        }
        break;
    }
    case TView::Barcode: {
        if (!FrxIsKnownBarType(v.BarType))
            return false;
        TFrxBarcodeSpec spec;
        spec.BarType = v.BarType;
        spec.Zoom = v.BarZoom;
        spec.Rotation = v.BarRotation;
        spec.ShowText = v.BarShowText;
        spec.CheckSum = v.BarCheckSum;
        // At 90 or 270 degrees the bars lie on their side, so their length comes from the object's
        // width.
        spec.BarHeight = (v.BarRotation % 180 == 0) ? r.height() : r.width();
        spec.FontFamily = v.Style->FontFamily;
        try {
            spec.Data = v.BarExpression.isEmpty() ? ExpandText(obj->Prop(QStringLiteral("Text")))
                                                  : FrxValueToText(FrxEvaluate(*Parse(v.BarExpression), *this), FormatSettings());
        } catch (const EFrxError& e) {
            throw EFrxError(QStringLiteral("%1: %2").arg(obj->Name(), e.Message()));
        }
        const TFrxBarcodeImage bc = FrxDrawBarcode(spec);
        if (!bc.Error.isEmpty()) {
            // Once an object and run: a column of bad codes must not flood the warnings.
            if (!m_barcodesWarned.contains(obj)) {
                m_barcodesWarned.insert(obj);
                Warn(QStringLiteral("%1: \"%2\" için barkod çizilemedi (%3); yerine bir şey basılmadı.")
                         .arg(obj->Name(), spec.Data, bc.Error));
            }
            return false;
        }
        out.Kind = TFrxPreparedObject::TKind::Picture;
        out.Image = bc.Image;
        out.Text = spec.Data;
        // The size follows the drawn code and not the designed box: an image 600 wide with a Scale
        // of 3 takes 200.
        r.setSize(QSizeF(bc.Image.width() / bc.Scale, bc.Image.height() / bc.Scale));
        break;
    }
    case TView::CheckBox:
        RenderCheckBox(v, out, r.size());
        break;
    case TView::Composite: {
        // A placeholder without ink; its pieces follow it where the band is placed.
        out.Kind = TFrxPreparedObject::TKind::Text;
        // The host ends with this case, and its destructor puts the datasets back on the band's
        // row before OnAfterPrint runs.
        TEngineHost host(*this, r.top());
        TFrxCompositeResult res;
        try {
            res = FrxRenderComposite(obj, r.size(), qMax(r.width(), bandWidth - r.left()), v.Style, host);
        } catch (const EFrxError& e) {
            throw EFrxError(QStringLiteral("%1: %2").arg(obj->Name(), e.Message()));
        }
        // The pieces and the height leave through members, so the caller must take them before it
        // renders another composite.
        m_compositeParts = std::move(res.Parts);
        m_compositeHeight = res.Height;
        // A negative height says that the object keeps its designed one.
        if (res.Height >= 0)
            r.setHeight(res.Height);
        out.Style = m_blankStyle;
        break;
    }
    case TView::Line:
        out.Kind = TFrxPreparedObject::TKind::Line;
        break;
    case TView::Shape:
        out.Kind = TFrxPreparedObject::TKind::Shape;
        break;
    case TView::Unsupported:
        return false;
    }
    out.Rect = r;
    FireEvent(obj, QStringLiteral("OnAfterPrint"));
    return true;
}

// Lays a band out without touching the page: rectangles count from the band's top left corner, so
// PrintBand can drop the result and ask again elsewhere. The order matters: objects are rendered,
// then their heights measured, then the shifts, then the band's height, and last what depends on
// that height.
TFrxEngine::TBandOutput TFrxEngine::RenderBand(TFrxBand* band)
{
    TFrxBand* saved = m_currentBand;
    m_currentBand = band;
    TBandOutput out;
    const double bandWidth = m_printableWidth;
    const double designHeight = BandHeight(band);
    const bool stretched = band->BoolProp(QStringLiteral("Stretched"), false);
    struct TItem {
        std::shared_ptr<TView> View;
        // Top0 and Height0 are the place before growth, Height is the printed height and Shift the
        // way down caused by objects above.
        double Top0, Height0, Height, Shift = 0;
    };
    std::vector<TItem> items;
    // A composite's place in out.Objects together with the pieces that will stand there.
    std::vector<std::pair<size_t, std::vector<TFrxPreparedObject>>> pieces;
    bool grown = false;  // a composite object taller than designed makes the band taller
    std::vector<std::pair<TFrxObject*, std::optional<QRectF>>> parts;
    // Subreports are passed over here; PrintSubreports handles them once the band is on the page.
    // A table adds its cells one by one, each with its rectangle.
    for (const auto& child : band->Children()) {
        if (child->IsView()) {
            parts.push_back({child.get(), std::nullopt});
        } else if (IsTable(child.get()) && child->Visible()) {
            for (const auto& [cell, rect] : TableCells(child.get()))
                parts.push_back({cell, rect});
        }
    }
    out.Objects.reserve(parts.size());
    items.reserve(parts.size());
    for (const auto& [obj, place] : parts) {
        // Laid out where it stays (room for every part is made above).
        TFrxPreparedObject& o = out.Objects.emplace_back();
        if (!RenderView(obj, o, bandWidth, place ? &*place : nullptr)) {
            // Removed again so that out.Objects and items match index for index; the loops below
            // rely on it.
            out.Objects.pop_back();
            continue;
        }
        std::shared_ptr<TView> vp = View(obj);
        TView& v = *vp;
        if (m_dotMatrix)
            SnapToGrid(o, v.Kind == TView::Memo);
        TItem it{vp, o.Rect.top(), o.Rect.height(), o.Rect.height()};
        if (v.Kind == TView::Composite) {
            if (m_compositeHeight >= 0) {
                // Measuring from the designed height makes the growth count, so objects under the
                // composite move down by it.
                it.Height0 = place ? place->height() : obj->Height();
                grown = grown || it.Height > it.Height0;
                o.Rect.setHeight(it.Height0);
            }
            pieces.push_back({out.Objects.size() - 1, std::move(m_compositeParts)});
            m_compositeParts.clear();
        }
        // The height may come out below the designed one as well, which is how a stretched band
        // can get lower. The view's metrics serve only when no highlight changed the style.
        if (stretched && v.Kind == TView::Memo && v.StretchMode == TView::TStretch::ActualHeight)
            it.Height = TextBoxHeight(*o.Style, o.Rect.width(), o.Text, o.Style == v.Style ? &*v.Metrics : nullptr);
        items.push_back(it);
    }
    // Objects below one that grew move down with it (shift mode "always"; "when
    // overlapped" only when they lie under it).
    bool grew = false;
    for (const TItem& it : items)
        grew = grew || it.Height != it.Height0;
    if (grew) {
        std::vector<size_t> order(items.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Sorted by designed top, so that the shift of whatever stands above is final by the time
        // it is used.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return items[a].Top0 < items[b].Top0; });
        for (size_t oi = 0; oi < order.size(); ++oi) {
            TItem& it = items[order[oi]];
            if (it.View->ShiftMode == TView::TShift::DontShift)
                continue;
            const QRectF& ro = out.Objects[order[oi]].Rect;
            for (size_t pj = 0; pj < oi; ++pj) {
                const TItem& above = items[order[pj]];
                // An object counts as above when it ends no more than half a pixel below the
                // other's top, which forgives small overlaps in the design.
                if (above.Top0 + above.Height0 > it.Top0 + 0.5)
                    continue;
                const QRectF& ra = out.Objects[order[pj]].Rect;
                const bool overlapX = ra.left() < ro.right() && ro.left() < ra.right();
                if (it.View->ShiftMode == TView::TShift::WhenOverlapped && !overlapX)
                    continue;
                // Growth adds up down the band: A grows by 20 and pushes B by 20; B grows by 10
                // itself, so C under both moves by 20 + 10 = 30. Where several objects stand
                // above, the largest push counts.
                it.Shift = qMax(it.Shift, above.Shift + above.Height - above.Height0);
            }
        }
    }
    double height = designHeight;
    if ((stretched || grown) && !items.empty()) {
        // A stretched band takes what its objects need: designed at 40 with its lowest object
        // ending at 25, it becomes 25. A band made taller by a composite alone does not go below
        // its design.
        height = stretched ? 0 : designHeight;
        for (const TItem& it : items)
            height = qMax(height, it.Top0 + it.Shift + it.Height);
    }
    for (size_t i = 0; i < items.size(); ++i) {
        TItem& it = items[i];
        QRectF& r = out.Objects[i].Rect;
        r.moveTop(it.Top0 + it.Shift);
        r.setHeight(it.Height);
        // Needs the final band height, which is why these adjustments follow the loop that finds
        // it.
        if (it.View->StretchMode == TView::TStretch::MaxHeight && stretched)
            r.setHeight(height - r.top());
        if (it.View->Align == TView::TAlign::Bottom)
            r.moveTop(height - r.height());
        else if (it.View->Align == TView::TAlign::Client)
            r = QRectF(0, 0, bandWidth, height);
    }
    out.Height = height;
    // Comes last, because the pieces change the number of objects and the indexes in items no
    // longer fit afterwards.
    if (!pieces.empty())
        PlacePieces(out.Objects, pieces);
    m_currentBand = saved;
    // A band laid across in columns shows the same in each of them (a heading over each
    // column of the data band below it).
    if (!m_bandAcross.isEmpty())
        if (auto across = m_bandAcross.constFind(band); across != m_bandAcross.constEnd()) {
            // Taken before the loop, as the list grows while it is copied. With a step of 200 the
            // third copy stands 400 to the right.
            const size_t one = out.Objects.size();
            for (int c = 1; c < across->Count; ++c)
                for (size_t i = 0; i < one; ++i) {
                    TFrxPreparedObject copy = out.Objects[i];
                    copy.Rect.translate(c * across->Width, 0);
                    out.Objects.push_back(std::move(copy));
                }
        }
    return out;
}

void TFrxEngine::PlacePieces(std::vector<TFrxPreparedObject>& objects,
                             std::vector<std::pair<size_t, std::vector<TFrxPreparedObject>>>& pieces)
{
    // Puts the pieces where their placeholder stood, so the painting order of the band is kept.
    // `pieces` must be in ascending order of index, as RenderBand fills it, since the list is
    // walked once alongside the objects. A piece without a name takes the composite's.
    std::vector<TFrxPreparedObject> placed;
    placed.reserve(objects.size() + pieces.size() * 8);
    size_t next = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
        if (next < pieces.size() && pieces[next].first == i) {
            const QPointF at = objects[i].Rect.topLeft();
            for (TFrxPreparedObject& p : pieces[next].second) {
                p.Rect.translate(at);
                if (p.Name.isEmpty())
                    p.Name = objects[i].Name;
                placed.push_back(std::move(p));
            }
            ++next;
            continue;
        }
        placed.push_back(std::move(objects[i]));
    }
    objects = std::move(placed);
}

double TFrxEngine::BandHeight(const TFrxBand* band) const
{
    // On a dot-matrix page the height is rounded to whole design lines and then given in printed
    // lines: 2.4 design lines become 2 printed ones. Room kept for footers and for bands kept
    // together is measured this way too.
    if (!m_dotMatrix)
        return band->Height();
    const TFrxGridMetrics& g = FrxGridMetrics();
    return qRound(band->Height() / g.DesignLine) * g.LineHeight;
}

// Puts an object of a dot-matrix page on the character grid: its cells from the
// layout's grid, its lines as tall as the printed grid's lines, its text broken into
// the lines of its cells.
void TFrxEngine::SnapToGrid(TFrxPreparedObject& o, bool text) const
{
    const TFrxGridMetrics& g = FrxGridMetrics();
    const QRectF r = o.Rect;
    // Whole cells only, counted down: a part of a cell is no room for a character, and
    // a column past the paper's right edge would be cut by the printer.
    const double cw = o.Style && o.Style->GridCharWidth > 0 ? o.Style->GridCharWidth : g.CharWidth;
    // The left edge goes on the grid of normal cells, even for condensed or wide text; the number
    // of columns is counted in the object's own cell width.
    const double left = qRound(r.left() / g.CharWidth) * g.CharWidth;
    const double room = m_printableWidth - (m_currentBand ? m_currentBand->Left() : 0) - left;
    // The 0.01 absorbs rounding: 3.995 cells count as 4, while 3.9 count as 3.
    int cols = int(std::floor(qMin(r.width(), room) / cw + 0.01)), rows = qRound(r.height() / g.DesignLine);
    if (text) {
        // A text has at least one cell and one line; WrapToGrid needs a column count above 0 to
        // come to an end.
        cols = qMax(1, cols);
        rows = qMax(1, rows);
    }
    o.Rect = QRectF(left, qRound(r.top() / g.DesignLine) * g.LineHeight, cols * cw, rows * g.LineHeight);
    if (text && o.Style->GridLineHeight > 0)
        o.Text = WrapToGrid(o.Text, cols, o.Style->WordWrap);
}

std::vector<std::pair<TFrxObject*, QRectF>> TFrxEngine::TableCells(TFrxObject* table) const
{
    // Gives each printed cell its rectangle in the band. Sizes are gathered first, because a
    // spanning cell needs the widths and heights of columns and rows that come after it.
    std::vector<double> widths, heights;
    std::vector<TFrxObject*> rows;
    for (const auto& c : table->Children()) {
        if (c->ClassName() == QLatin1String("TfrxTableColumn"))
            widths.push_back(c->Width());
        else if (c->ClassName() == QLatin1String("TfrxTableRow")) {
            rows.push_back(c.get());
            heights.push_back(c->Height());
        }
    }
    std::vector<std::pair<TFrxObject*, QRectF>> cells;
    // Cells under another's span are covered by it.
    std::vector<std::vector<bool>> covered(rows.size(), std::vector<bool>(widths.size(), false));
    double y = table->Top();
    for (size_t r = 0; r < rows.size(); ++r) {
        double x = table->Left();
        size_t col = 0;
        for (const auto& cell : rows[r]->Children()) {
            if (!cell->IsView() || col >= widths.size())
                continue;
            // A covered cell prints nothing but still uses up its column. With widths 50, 60 and
            // 70 and a first cell spanning two, that cell is 110 wide, the second is skipped and
            // the third starts at 110. Spans that reach past the table are cut at its edge.
            if (!covered[r][col]) {
                const int colSpan = qMax(1, int(cell->NumProp(QStringLiteral("ColSpan"), 1)));
                const int rowSpan = qMax(1, int(cell->NumProp(QStringLiteral("RowSpan"), 1)));
                double w = 0, h = 0;
                for (size_t k = col; k < qMin(widths.size(), col + size_t(colSpan)); ++k)
                    w += widths[k];
                for (size_t k = r; k < qMin(rows.size(), r + size_t(rowSpan)); ++k) {
                    h += heights[k];
                    for (size_t j = col; j < qMin(widths.size(), col + size_t(colSpan)); ++j)
                        covered[k][j] = true;
                }
                cells.push_back({cell.get(), QRectF(x, y, w, h)});
            }
            x += widths[col];
            ++col;
        }
        y += heights[r];
    }
    return cells;
}

// A subreport prints its page's bands where it stands in its band: from its top in the
// band, at its left, going on over the pages as any band does; the band's own objects
// below it keep their place, and what follows the band comes after both.
void TFrxEngine::PrintSubreports(TFrxBand* band, double bandTop, double bandBottom)
{
    bool any = false;
    for (const auto& c : band->Children()) {
        if (!IsSubreport(c.get()) || !c->Visible())
            continue;
        TPagePlan* plan = m_subPlans.value(c.get());
        if (!plan)
            continue;  // said when planned
        // Stops a page whose subreport leads back to itself; the depth goes down again when a
        // subreport is finished.
        if (m_subDepth >= 8) {
            Warn(QStringLiteral("%1: alt raporlar çok derin iç içe (kendini basan bir sayfa mı?); alt rapor bir şey basmadı.").arg(c->Name()));
            continue;
        }
        ++m_subDepth;
        const int page = m_pageNo;
        // Goes back up into the band that was just placed. Each subreport starts from its own top,
        // so several can stand side by side.
        m_curY = bandTop + c->Top();
        const double savedX = m_offsetX;
        // Added to the offset in force, so a subreport inside another is measured from the outer
        // one's left.
        m_offsetX += band->Left() + c->Left();
        PrintBand(plan->Title);
        for (auto& m : plan->Masters)
            RunNode(*m);
        PrintBand(plan->Summary);
        ResetAggregates(plan->Summary);
        m_offsetX = savedX;
        --m_subDepth;
        // While the page is the same, the lower of the two ends counts. After a page break the old
        // bottom belongs to another page, and the position reached on the new one is all that
        // matters.
        if (m_pageNo == page)
            bandBottom = qMax(bandBottom, m_curY);
        else
            bandBottom = m_curY;
        any = true;
    }
    if (any)
        m_curY = bandBottom;
}

void TFrxEngine::NextColumnOrPage()
{
    // The footer is printed before the column number and the offset change, since it belongs under
    // the column being left. With columns 180 wide, going from column 1 to column 2 sets the
    // offset to 360.
    if (m_plan->Columns > 1 && m_column + 1 < m_plan->Columns) {
        PrintColumnFooter();
        ++m_column;
        m_offsetX = m_column * m_plan->ColumnWidth;
        m_curY = m_columnTop;
        PrintColumnHeader();
        return;
    }
    EndPage(false);
    StartPage();
}

TFrxEngine::TKeepPoint TFrxEngine::Mark() const
{
    // Pages only grow, so their sizes are enough to return to. Totals, script globals and report
    // variables change in place and are copied whole. Of the running walks only the innermost
    // one's line counters are saved, so Rewind must be called at the same depth of m_runs.
    TKeepPoint k;
    k.Pages = m_pages->size();
    k.Objects = m_page->Objects.size();
    k.Outline = m_page->Outline.size();
    k.PageNo = m_pageNo;
    k.Column = m_column;
    k.CurY = m_curY;
    k.OffsetX = m_offsetX;
    k.ColumnTop = m_columnTop;
    k.FreeBottom = m_freeBottom;
    k.HasContent = m_pageHasContent;
    k.Aggregates = m_aggs;
    k.Globals = m_report.m_script.Globals();
    k.Variables = m_report.m_variables;
    if (!m_runs.empty()) {
        k.Line = m_runs.back().Line;
        k.LineThrough = m_runs.back().LineThrough;
    }
    k.BandColumns = m_bandColumns;
    return k;
}

void TFrxEngine::Rewind(const TKeepPoint& k)
{
    // Cutting the lists takes off later pages, and from the marked page also the footers EndPage
    // had put there. The page pointer is set again because its old target may be gone. The
    // dataset's row is not part of the mark; a caller that needs it moves there with SeekRow.
    m_pages->resize(k.Pages);
    m_page = &m_pages->back();
    m_page->Objects.resize(k.Objects);
    m_page->Outline.resize(k.Outline);
    m_pageNo = k.PageNo;
    m_column = k.Column;
    m_curY = k.CurY;
    m_offsetX = k.OffsetX;
    m_columnTop = k.ColumnTop;
    m_freeBottom = k.FreeBottom;
    m_pageHasContent = k.HasContent;
    m_aggs = k.Aggregates;
    m_report.m_script.SetGlobals(k.Globals);
    m_report.m_variables = k.Variables;
    if (!m_runs.empty()) {
        m_runs.back().Line = k.Line;
        m_runs.back().LineThrough = k.LineThrough;
    }
    m_bandColumns = k.BandColumns;
}

// The dataset interface walks forward only: back to an earlier row is a walk from the
// first one. Only a group kept together that parts over a page goes back, once.
void TFrxEngine::SeekRow(IFrxDataset* ds, int row)
{
    if (!ds)
        return;
    // Stops early if the dataset has fewer rows than asked for.
    ds->First();
    for (int i = 0; i < row && !ds->Eof(); ++i)
        ds->Next();
}

// The column header heads every column of a page, the column footer closes it at the
// foot of the room the page leaves (which is kept for it).
void TFrxEngine::PrintColumnHeader()
{
    // Printed without leave to break the page, so the heading does not count as content: a band
    // that follows it still finds the column empty.
    if (m_plan->ColumnHeader)
        PrintBand(m_plan->ColumnHeader, false);
}

void TFrxEngine::PrintColumnFooter()
{
    TFrxBand* footer = m_plan->ColumnFooter;
    if (!footer)
        return;
    FireEvent(footer, QStringLiteral("OnBeforePrint"));
    if (footer->Visible()) {
        TBandOutput out = RenderBand(footer);
        // StartPage took this footer's height off m_freeBottom, so the footer begins exactly where
        // the room for bands ends, however far the bands came down.
        Place(out, m_leftPx + m_offsetX + footer->Left(), m_topPx + m_freeBottom);
        FireEvent(footer, QStringLiteral("OnAfterPrint"));
    }
    // The totals start again for the next column even when the footer was hidden.
    ResetAggregates(footer);
}

double TFrxEngine::KeptBelow(TFrxBand* band) const
{
    // Adds up the heights that must still fit under the band: its child band, the first data row
    // under a header, and the footer under the last row. Designed heights are used, as those bands
    // are not laid out yet.
    if (!m_keepBands.contains(band))
        return 0;
    double below = 0;
    if (band->BoolProp(QStringLiteral("KeepChild"), false) && band->HasProp(QStringLiteral("Child")))
        if (TFrxBand* child = BandByName(band->Prop(QStringLiteral("Child"))); child && child != band && child->Visible())
            below += BandHeight(child);
    if (band->Kind() == TFrxBand::Header && band->BoolProp(QStringLiteral("KeepHeader"), false))
        if (TFrxBand* data = m_linked.value(band))
            below += BandHeight(data);
    // RunNode sets m_lastRowOf around the printing of the last row only; on other rows the footer
    // asks for no room.
    if (band == m_lastRowOf && band->BoolProp(QStringLiteral("KeepFooter"), false))
        for (const TPagePlan& p : m_plans)
            for (const auto& m : p.Masters) {
                // The band does not know its node, so the tree is searched for it.
                std::function<const TDataNode*(const TDataNode&)> find = [&](const TDataNode& n) -> const TDataNode* {
                    if (n.Band == band)
                        return &n;
                    for (const auto& d : n.Details)
                        if (const TDataNode* f = find(*d))
                            return f;
                    return nullptr;
                };
                if (const TDataNode* n = find(*m); n && n->Footer)
                    below += BandHeight(n->Footer);
            }
    return below;
}

void TFrxEngine::Place(TBandOutput& out, double left, double top)
{
    // Moves the objects out. The output's Height stays as it was, and PrintBand still moves m_curY
    // by it after this call.
    for (TFrxPreparedObject& o : out.Objects) {
        o.Rect.translate(left, top);
        m_page->Objects.push_back(std::move(o));
    }
    out.Objects.clear();
}

void TFrxEngine::FireEvent(TFrxObject* obj, const QString& event)
{
    // Nothing runs while a band is laid out again. HasEvents spares the property lookup for
    // objects without handlers, which matters as this is called for each object on each row.
    if (m_eventsHeld || !obj->HasEvents())
        return;
    const QString proc = obj->Prop(event);
    if (proc.isEmpty())
        return;
    if (!m_report.m_script.HasRoutine(proc)) {
        Warn(QStringLiteral("Betikte %1 yordamı yok (%3 nesnesinin %2 olayı).").arg(proc, event, obj->Name()));
        return;
    }
    // The routine gets the name of the object as its single argument.
    m_report.m_script.Call(proc, {obj->Name()}, *this);
}

// ---------------------------------------------------------------------------------
// Planning

TFrxEngine::TPagePlan TFrxEngine::PlanPage(TFrxPage* page)
{
    // Reads the nesting of a page from the order of its bands: headers and group headers wait for
    // the next data band, a detail goes under the last master, and footers close the nearest node
    // still open. Names and Child links are collected in a first loop, because a band may name one
    // further down the page.
    TPagePlan plan;
    plan.Page = page;
    QList<TFrxBand*> bands;
    QSet<QString> children;
    for (const auto& c : page->Children())
        if (auto* b = dynamic_cast<TFrxBand*>(c.get())) {
            m_bandsByName.insert(b->Name().toUpper(), b);
            for (const char* ev : kUnrunEvents)
                if (b->HasProp(QLatin1String(ev)))
                    Warn(QStringLiteral("%2 nesnesinin %1 olayı çalıştırılmadı.").arg(QLatin1String(ev), b->Name()));
            if (b->HasProp(QStringLiteral("Child")))
                children.insert(b->Prop(QStringLiteral("Child")).toUpper());
            for (const auto& inner : b->Children())
                if (!inner->IsView() && !IsSubreport(inner.get()) && !IsTable(inner.get()))
                    WarnNotPrinted(inner.get());
            // Collected in advance so that printing can tell with one lookup that a band has no
            // keep rule.
            for (const char* keep : {"KeepChild", "KeepHeader", "KeepFooter"})
                if (b->BoolProp(QLatin1String(keep), false))
                    m_keepBands.insert(b);
            if (b->BoolProp(QStringLiteral("KeepTogether"), false))
                m_keepTogether.insert(b);
            // The step from one column to the next: with 720 printable, 3 columns, no ColumnWidth
            // and a gap of 10 it is 720 / 3 + 10 = 250. A data band spreads its rows over the
            // columns, another band repeats its contents in each.
            if (const int n = int(b->NumProp(QStringLiteral("Columns"), 1)); n > 1) {
                const double printable = (page->PaperWidthMm() - page->LeftMarginMm() - page->RightMarginMm()) * FrxPixelsPerMm;
                const double width = b->NumProp(QStringLiteral("ColumnWidth"), 0);
                const TBandColumns cols{n, (width > 0 ? width : printable / n) + b->NumProp(QStringLiteral("ColumnGap"), 0)};
                (b->IsDataBand() ? m_bandColumns : m_bandAcross).insert(b, cols);
            }
        }
    for (const auto& c : page->Children()) {
        if (auto* b = dynamic_cast<TFrxBand*>(c.get())) {
            if (b->Kind() != TFrxBand::Child)
                bands << b;
            else if (!children.contains(b->Name().toUpper()))
                Warn(QStringLiteral("%1 alt bandı hiçbir banda bağlı değil, basılmadı.").arg(b->Name()));
        } else if (c->IsView()) {
            plan.PageObjects << c.get();
        } else {
            WarnNotPrinted(c.get());
        }
    }
    // The vertical order is the meaning of the page. The sort is stable, so bands at the same
    // height keep their order in the layout.
    std::stable_sort(bands.begin(), bands.end(), [](TFrxBand* a, TFrxBand* b) { return a->Top() < b->Top(); });
    plan.Columns = qMax(1, int(page->NumProp(QStringLiteral("Columns"), 1)));
    if (plan.Columns > 1) {
        const double printable = (page->PaperWidthMm() - page->LeftMarginMm() - page->RightMarginMm()) * FrxPixelsPerMm;
        // The page's column width is in millimetres, while a band's ColumnWidth above is already
        // in pixels.
        plan.ColumnWidth = page->HasProp(QStringLiteral("ColumnWidth")) ? page->NumProp(QStringLiteral("ColumnWidth")) * FrxPixelsPerMm
                                                                        : printable / plan.Columns;
    }

    TFrxBand* pendingHeader = nullptr;
    QList<TFrxBand*> pendingGroups;
    TDataNode* lastData = nullptr;
    TDataNode* lastMaster = nullptr;
    TDataNode* lastDetail = nullptr;
    for (TFrxBand* b : bands) {
        switch (b->Kind()) {
        case TFrxBand::ReportTitle: plan.Title = b; break;
        case TFrxBand::ReportSummary: plan.Summary = b; break;
        case TFrxBand::PageHeader: plan.PageHeader = b; break;
        case TFrxBand::PageFooter: plan.PageFooter = b; break;
        case TFrxBand::Overlay: plan.Overlay = b; break;
        case TFrxBand::ColumnHeader: plan.ColumnHeader = b; break;
        case TFrxBand::ColumnFooter: plan.ColumnFooter = b; break;
        case TFrxBand::Header:
            if (pendingHeader)
                Warn(QStringLiteral("%1 başlığının veri bandı yok, basılmadı.").arg(pendingHeader->Name()));
            pendingHeader = b;
            break;
        case TFrxBand::GroupHeader: pendingGroups << b; break;
        case TFrxBand::MasterData:
        case TFrxBand::DetailData:
        case TFrxBand::SubdetailData: {
            auto node = std::make_unique<TDataNode>();
            node->Band = b;
            node->Header = pendingHeader;
            for (TFrxBand* g : pendingGroups)
                node->Groups.push_back({g, nullptr});
            pendingHeader = nullptr;
            pendingGroups.clear();
            // A detail without a master before it becomes a node at the top level, and later
            // details then hang under it.
            TDataNode* parent = b->Kind() == TFrxBand::DetailData      ? lastMaster
                                : b->Kind() == TFrxBand::SubdetailData ? lastDetail
                                                                       : nullptr;
            node->Parent = parent;
            // Taken before the node is moved into its list. The nodes live on the heap, so this
            // pointer stays good when the lists grow.
            TDataNode* raw = node.get();
            if (parent)
                parent->Details.push_back(std::move(node));
            else
                plan.Masters.push_back(std::move(node));
            if (b->Kind() == TFrxBand::MasterData || !parent)
                lastMaster = raw;
            if (b->Kind() == TFrxBand::DetailData)
                lastDetail = raw;
            lastData = raw;
            break;
        }
        case TFrxBand::Footer: {
            // Climbs to the nearest node without a footer: after a master and a detail, the first
            // footer closes the detail and the second the master.
            TDataNode* n = lastData;
            while (n && n->Footer)
                n = n->Parent;
            if (n)
                n->Footer = b;
            else
                Warn(QStringLiteral("%1 altlığının veri bandı yok, basılmadı.").arg(b->Name()));
            break;
        }
        case TFrxBand::GroupFooter: {
            bool placed = false;
            // The innermost group header still without a footer takes it; when the node has none
            // left, its parents are tried.
            for (TDataNode* n = lastData; n && !placed; n = n->Parent)
                for (auto it = n->Groups.rbegin(); it != n->Groups.rend(); ++it)
                    if (!it->second) {
                        it->second = b;
                        placed = true;
                        break;
                    }
            if (!placed)
                Warn(QStringLiteral("%1 grup altlığının grup başlığı yok, basılmadı.").arg(b->Name()));
            break;
        }
        default:
            WarnNotPrinted(b);
        }
    }
    if (pendingHeader)
        Warn(QStringLiteral("%1 başlığının veri bandı yok, basılmadı.").arg(pendingHeader->Name()));
    for (TFrxBand* g : pendingGroups)
        Warn(QStringLiteral("%1 grup başlığının veri bandı yok, basılmadı.").arg(g->Name()));
    // Ties headers, footers and group bands to the data band they surround. LinkedDataBand uses it
    // to find what a total sums when its expression names no band, KeptBelow to find the row under
    // a header.
    std::function<void(TDataNode&)> link = [&](TDataNode& n) {
        if (n.Header)
            m_linked.insert(n.Header, n.Band);
        if (n.Footer)
            m_linked.insert(n.Footer, n.Band);
        for (auto& [gh, gf] : n.Groups) {
            m_linked.insert(gh, n.Band);
            if (gf)
                m_linked.insert(gf, n.Band);
        }
        for (auto& d : n.Details)
            link(*d);
    };
    for (auto& m : plan.Masters)
        link(*m);
    // With two groups the group headers take levels 0 and 1, the data band with its header and
    // footer level 2, and a detail under it begins at 3.
    std::function<void(const TDataNode&, int)> levels = [&](const TDataNode& n, int base) {
        int level = base;
        for (auto& [gh, gf] : n.Groups)
            m_outlineLevels.insert(gh, level++);
        for (TFrxBand* b : {n.Header, n.Band, n.Footer})
            if (b)
                m_outlineLevels.insert(b, level);
        for (auto& d : n.Details)
            levels(*d, level + 1);
    };
    for (auto& m : plan.Masters)
        levels(*m, 0);
    return plan;
}

// The band's outline text (an expression, or a text with [expressions]) as an entry
// of the page's outline at `top`.
void TFrxEngine::AddOutline(TFrxBand* band, double top)
{
    const QString outline = band->Prop(QStringLiteral("OutlineText")).trimmed();
    if (outline.isEmpty())
        return;
    // RenderBand has already put the outer band back, so this one is made current again for the
    // evaluation.
    TFrxBand* saved = m_currentBand;
    m_currentBand = band;
    QString text;
    try {
        text = outline.contains(QLatin1Char('[')) ? ExpandText(outline)
                                                  : FrxValueToText(FrxEvaluate(*Parse(outline), *this), FormatSettings());
    } catch (const EFrxError&) {
        text = outline;   // not an expression: the text as it stands
    }
    m_currentBand = saved;
    m_page->Outline.push_back({text, m_outlineLevels.value(band, 0), top});
}

// The dialog pages in layout order, each to be confirmed before the report goes on;
// false when the person cancelled one. Nobody to ask: the controls keep their values.
bool TFrxEngine::RunDialogPages(const QList<TFrxObject*>& dialogPages)
{
    const bool show = m_report.m_dialogs == TFrxDialogs::Show || (m_report.m_dialogs == TFrxDialogs::Auto && HasScreen());
    for (TFrxObject* page : dialogPages) {
        if (!page->Visible())
            continue;
        if (!show) {
            Warn(QStringLiteral("%1: diyalog sayfası gösterilmedi (ekrana bakan yok); denetimler tasarımdaki değerleriyle kullanıldı.")
                     .arg(page->Name()));
            continue;
        }
        if (!FrxRunDialogPage(page, [this](TFrxObject* obj, const QString& event) { FireEvent(obj, event); }))
            return false;
        // The window writes into the properties directly, so forms compiled before it opened have
        // to be dropped.
        ObjectChanged(page);
        for (TFrxObject* o : page->AllObjects())
            ObjectChanged(o);
    }
    return true;
}

// An object, band or page the engine cannot print, named once in the warnings with
// what it holds, so that nothing leaves the report without a word.
void TFrxEngine::WarnNotPrinted(const TFrxObject* obj)
{
    int held = 0;
    for (const TFrxObject* o : obj->AllObjects())
        held += o->IsView() ? 1 : 0;
    const QString name = obj->Name().isEmpty() ? QStringLiteral("(adsız)") : obj->Name();
    Warn(held > 0 ? QStringLiteral("%1 (%2) desteklenmiyor; içindeki %3 nesneyle birlikte basılmadı.").arg(name, obj->ClassName()).arg(held)
                  : QStringLiteral("%1 (%2) desteklenmiyor, basılmadı.").arg(name, obj->ClassName()));
}

TFrxBand* TFrxEngine::BandByName(const QString& name) const
{
    return m_bandsByName.value(name.toUpper());
}

TFrxBand* TFrxEngine::LinkedDataBand(const TFrxBand* band) const
{
    // A band that surrounds a data band has its own link. Others, such as a title or a page
    // footer, take the first master of their page; null when the page has no data band.
    if (TFrxBand* b = m_linked.value(band))
        return b;
    for (const TPagePlan& p : m_plans)
        if (p.Page == band->Parent() && !p.Masters.empty())
            return p.Masters.front()->Band;
    return nullptr;
}

void TFrxEngine::CollectAggregates(const TFrxExpr& e, TFrxBand* container, const TPagePlan& plan)
{
    // Arguments first, so totals nested in other calls are found as well.
    for (const PFrxExpr& a : e.Args)
        CollectAggregates(*a, container, plan);
    if (e.Kind != TFrxExpr::Call || !AggregateNames().contains(e.UpperName))
        return;
    const bool isCount = e.UpperName == QLatin1String("COUNT");
    // COUNT takes the band as its first argument, the others after the expression: COUNT(Band,
    // flags) but SUM(x, Band, flags).
    const int bandArg = isCount ? 0 : 1;
    TFrxBand* dataBand = nullptr;
    if (e.Args.size() > bandArg) {
        const TFrxExpr& b = *e.Args[bandArg];
        if (b.Kind == TFrxExpr::Path && b.Parts.size() == 1)
            dataBand = BandByName(b.Parts[0]);
        if (!dataBand || !dataBand->IsDataBand()) {
            if (isCount)
                throw EFrxError(QStringLiteral("%1: %2 bir veri bandı belirtmiyor").arg(container->Name(), e.Text));
            return;  // Min/Max of two values
        }
    } else if (isCount) {
        throw EFrxError(QStringLiteral("%1: COUNT bir veri bandı ister").arg(container->Name()));
    } else {
        dataBand = LinkedDataBand(container);
        if (!dataBand)
            throw EFrxError(QStringLiteral("%1: %2 için toplanacak veri bandı yok").arg(container->Name(), e.Text));
    }
    // Two memos of a band with the same text share one tree and so one total; added twice, it
    // would be kept twice.
    if (m_aggIndex.contains({container, &e}))
        return;
    TAggregate a;
    a.Func = e.UpperName;
    a.Expr = isCount ? nullptr : e.Args[0];
    a.DataBand = dataBand;
    a.Container = container;
    if (e.Args.size() > bandArg + 1) {
        // Evaluated once, while the plans are made, so it cannot depend on a row. Bit 1 counts
        // hidden rows too, bit 2 keeps the total running past its band.
        const int flags = int(FrxEvaluate(*e.Args[bandArg + 1], *this).toLongLong());
        a.CountInvisible = flags & 1;
        a.Running = flags & 2;
    }
    const int idx = int(m_aggs.size());
    m_aggs.push_back(a);
    m_aggIndex.insert({container, &e}, idx);
    m_aggsByData[dataBand] << idx;
    m_aggsByContainer[container] << idx;
    Q_UNUSED(plan);
}

void TFrxEngine::RegisterAggregates(const TPagePlan& plan)
{
    for (TFrxObject* o : plan.Page->AllObjects()) {
        auto* band = dynamic_cast<TFrxBand*>(o);
        if (!band)
            continue;
        for (const auto& c : band->Children()) {
            auto* memo = dynamic_cast<TFrxMemoView*>(c.get());
            if (!memo || !memo->BoolProp(QStringLiteral("AllowExpressions"), true))
                continue;
            m_currentObject = memo;
            const std::shared_ptr<TView> vp = View(memo);
            const TView& v = *vp;
            const QString text = memo->Text().isEmpty() ? v.DataText : memo->Text();
            try {
                // Totals are found again by the address of their call node, so this has to go
                // through the same Segments and Parse caches, with the same delimiters, as
                // MemoText.
                const auto segs = Segments(text, v.Open, v.Close);
                for (const TSegment& s : *segs)
                    if (s.Expr)
                        CollectAggregates(*s.Expr, band, plan);
            } catch (const EFrxError& e) {
                m_currentObject = nullptr;
                throw EFrxError(QStringLiteral("%1: %2").arg(memo->Name(), e.Message()));
            }
            m_currentObject = nullptr;
        }
    }
}

void TFrxEngine::Accumulate(const TFrxBand* dataBand, bool visible)
{
    auto it = m_aggsByData.constFind(dataBand);
    if (it == m_aggsByData.constEnd())
        return;
    for (int idx : *it) {
        TAggregate& a = m_aggs[size_t(idx)];
        // A hidden row counts only for totals that ask for it.
        if (!visible && !a.CountInvisible)
            continue;
        if (!a.Expr) {
            ++a.Count;
            continue;
        }
        const QVariant v = FrxEvaluate(*a.Expr, *this);
        // Nulls are left out of the count as well as the sum: the average of 10, null and 20 is
        // 15, not 10.
        if (v.isNull() || !v.isValid())
            continue;
        ++a.Count;
        a.Sum += FrxToDouble(v);
        // Compared as numbers, but the value itself is kept, so a date stays a date.
        if (!a.Min.isValid() || FrxToDouble(v) < FrxToDouble(a.Min))
            a.Min = v;
        if (!a.Max.isValid() || FrxToDouble(v) > FrxToDouble(a.Max))
            a.Max = v;
    }
}

void TFrxEngine::ResetAggregates(const TFrxBand* container)
{
    // Null is allowed, since a group need not have a footer. Running totals are passed over here
    // and go on until RunPass clears them at the start of a pass.
    if (!container)
        return;
    for (int idx : m_aggsByContainer.value(container))
        if (!m_aggs[size_t(idx)].Running)
            m_aggs[size_t(idx)].Reset();
}

QVariant TFrxEngine::AggregateValue(const TAggregate& a) const
{
    // Without counted values AVG, MIN and MAX give 0, not a null or a division by zero.
    if (a.Func == QLatin1String("COUNT"))
        return a.Count;
    if (a.Func == QLatin1String("SUM"))
        return a.Sum;
    if (a.Func == QLatin1String("AVG"))
        return a.Count ? a.Sum / double(a.Count) : 0.0;
    if (a.Func == QLatin1String("MIN"))
        return a.Min.isValid() ? a.Min : QVariant(0);
    return a.Max.isValid() ? a.Max : QVariant(0);
}

int TFrxEngine::AggregateIndex(const TFrxExpr& call) const
{
    // The band is part of the key, so a total evaluated while another band is current gives -1.
    return m_aggIndex.value({m_currentBand, &call}, -1);
}

// ---------------------------------------------------------------------------------
// Layout

// The layout's own data objects: a query with its SQL is run by the caller's runner
// (the program's connection and its check that the text only reads) and bound under its
// names; one the caller bound itself keeps that binding. A query with parameters runs
// when its band starts, with their values then (a detail query's from its master row).
// What cannot run is said, with why, and its bands print no rows.
void TFrxEngine::OpenLayoutQueries()
{
    // Takes the objects that stand directly on the data page. A query without parameters runs at
    // once, so a failure is told before printing; one with parameters waits for its band.
    m_report.m_queries.clear();
    TFrxObject* dataPage = m_report.m_layout.Root()->ChildOfClass(QStringLiteral("TfrxDataPage"));
    if (!dataPage)
        return;
    for (TFrxObject* o : dataPage->AllObjects()) {
        const QString name = o->Name();
        if (name.isEmpty() || o->Parent() != dataPage)
            continue;
        const QString userName = o->Prop(QStringLiteral("UserName"), name);
        // A binding under either name counts, so the caller can replace a layout's query by its
        // own dataset.
        if (m_report.Dataset(name) || m_report.Dataset(userName))
            continue;
        const QString sql = o->HasProp(QStringLiteral("SQL.Text")) ? o->Prop(QStringLiteral("SQL.Text")) : o->Prop(QStringLiteral("SQL"));
        if (sql.trimmed().isEmpty() || !m_report.m_queryRunner) {
            Warn(QStringLiteral("Düzenin kendi veri nesnesi %1 (%2) çalıştırılmadı; bu adla bir veri kümesi bağlanmalı.").arg(name, o->ClassName()));
            continue;
        }
        const QString text = QString(sql).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        std::vector<TParamQuery::TParam> params;
        if (const QString problem = ReadQueryParams(o, params); !problem.isEmpty()) {
            Warn(QStringLiteral("Düzenin %1 sorgusu çalıştırılmadı: %2.").arg(name, problem));
            continue;
        }
        std::shared_ptr<IFrxDataset> ds;
        if (params.empty()) {
            QString error;
            ds = m_report.m_queryRunner(userName, text, {}, error);
            if (!ds) {
                Warn(QStringLiteral("Düzenin %1 sorgusu çalıştırılmadı: %2").arg(name, error));
                continue;
            }
        } else {
            auto q = std::make_shared<TParamQuery>();
            q->Runner = m_report.m_queryRunner;
            // Evaluated when First runs, not here, so a parameter sees the row its master stands
            // on at that moment.
            q->Evaluate = [this](const QString& expression) { return FrxEvaluate(*Parse(expression), *this); };
            q->Warn = [this](const QString& message) { Warn(message); };
            q->Name = userName;
            q->ObjectName = name;
            q->Sql = text;
            q->Params = std::move(params);
            ds = std::move(q);
        }
        // Both names lead to the same dataset, so a band and an expression that use different ones
        // share the row.
        m_report.m_queries.insert(name.toUpper(), {name, ds});
        m_report.m_queries.insert(userName.toUpper(), {userName, ds});
    }
}

// Fills `pages` and returns true; false when a dialog page was cancelled or the progress callback
// stopped the run. The order of the steps matters: plans, totals, queries, script, dialog pages,
// then the layout itself.
bool TFrxEngine::Run(TFrxPreparedPages& pages)
{
    // Much of this is keyed by raw pointers to objects and datasets; an entry kept from an earlier
    // run could meet another object at the same address.
    m_views.clear();
    m_plans.clear();
    m_aggs.clear();
    m_aggIndex.clear();
    m_aggsByData.clear();
    m_aggsByContainer.clear();
    m_linked.clear();
    m_bandsByName.clear();
    m_keepBands.clear();
    m_keepTogether.clear();
    m_bandColumns.clear();
    m_bandAcross.clear();
    m_keeping.clear();
    m_barcodesWarned.clear();
    m_fieldNames.clear();
    m_fieldBindings.clear();
    m_fieldBindingsAt.clear();
    m_snapshots.clear();
    m_snapshotFields.clear();
    m_useSnapshot.clear();
    m_layoutVarsRead = false;
    m_cancelled = false;
    m_totalPages = 0;
    m_pageNo = 0;
    m_running = true;
    // Cleans up on each way out. Printing methods that are left by an exception may leave a
    // current band, a walk or a column offset behind, and the next run must not start from those.
    struct TGuard {
        TFrxEngine& e;
        ~TGuard()
        {
            e.m_running = false;
            e.m_page = nullptr;
            e.m_plan = nullptr;
            e.m_currentBand = nullptr;
            e.m_runs.clear();
            e.m_reprint.clear();
            e.m_subDepth = 0;
            e.m_offsetX = 0;
            e.m_eventsHeld = false;
            e.m_currentObject = nullptr;
        }
    } guard{*this};

    TFrxLayout& layout = m_report.m_layout;
    QList<TFrxObject*> dialogPages;
    for (const auto& c : layout.Root()->Children())
        if (c->ClassName() == QLatin1String("TfrxDialogPage"))
            dialogPages << c.get();
        else if (c->ClassName().endsWith(QLatin1String("Page")) && !c->IsPage() && c->ClassName() != QLatin1String("TfrxDataPage"))
            WarnNotPrinted(c.get());
    // Pages a subreport object prints in place are no pages of their own.
    QHash<TFrxPage*, QList<const TFrxObject*>> subreportsOf;
    for (TFrxObject* o : layout.Root()->AllObjects())
        if (IsSubreport(o)) {
            auto* target = dynamic_cast<TFrxPage*>(layout.FindObject(o->Prop(QStringLiteral("Page"))));
            // A subreport that names the page it stands on is refused, as it would print itself.
            if (target && target != o->Parent()->Parent())
                subreportsOf[target] << o;
            else
                Warn(QStringLiteral("%1: alt rapor bir sayfa belirtmiyor (\"%2\"), bir şey basmadı.").arg(o->Name(), o->Prop(QStringLiteral("Page"))));
        }
    // A hidden page is planned as well when a subreport uses it, and RunPass then leaves it out as
    // a page of its own.
    for (TFrxPage* page : layout.Pages())
        if (page->Visible() || subreportsOf.contains(page)) {
            m_plans.push_back(PlanPage(page));
            m_plans.back().Subreport = subreportsOf.contains(page);
        }
    // Waits until the pages are planned, because a total may name a band of a later page.
    for (const TPagePlan& plan : m_plans)
        RegisterAggregates(plan);
    OpenLayoutQueries();

    // The queries are bound by now, so the main block can read them; it runs before the dialog
    // pages, whose events call the script's routines.
    m_report.m_script.RunMain(*this);
    if (!RunDialogPages(dialogPages))
        return false;
    FireEvent(layout.Root(), QStringLiteral("OnStartReport"));
    // A page the layout hides and the script shows as the report starts prints in its
    // place among the others.
    size_t at = 0;
    // The plans are in layout order, so walking both lists together finds the place of a missing
    // one: with pages 1, 2 and 3 and plans for 1 and 3, page 2 goes in at index 1.
    for (TFrxPage* page : layout.Pages()) {
        if (at < m_plans.size() && m_plans[at].Page == page) {
            ++at;
        } else if (page->Visible()) {
            m_plans.insert(m_plans.begin() + qsizetype(at), PlanPage(page));
            RegisterAggregates(m_plans[at++]);
        }
    }
    // Addresses of plans are taken only now, since an insertion above may have moved them.
    m_subPlans.clear();
    for (TPagePlan& plan : m_plans)
        for (const TFrxObject* o : subreportsOf.value(plan.Page))
            m_subPlans.insert(o, &plan);
    // What the script and the report's variables hold as the layout starts: the final
    // pass starts from it again, so that counters and totals are not carried over.
    const QHash<QString, QVariant> startGlobals = m_report.m_script.Globals();
    const QHash<QString, QVariant> startVariables = m_report.m_variables;

    bool doublePass = layout.Root()->BoolProp(QStringLiteral("EngineOptions.DoublePass"), false);
    // A search of the text, so a mention of TotalPages in some memo is enough to ask for the
    // second pass.
    if (!doublePass)
        for (TFrxObject* o : layout.Root()->AllObjects())
            if (auto* m = dynamic_cast<TFrxMemoView*>(o); m && m->Text().contains(QLatin1String("TotalPages"), Qt::CaseInsensitive)) {
                doublePass = true;
                break;
            }
    // And what the script may change in the objects (a memo's text, what is visible):
    // as they stand when the layout starts, again for the final pass.
    std::vector<std::pair<TFrxObject*, QList<QPair<QString, QString>>>> startProps;
    if (doublePass) {
        startProps.emplace_back(layout.Root(), layout.Root()->Props());
        for (TFrxObject* o : layout.Root()->AllObjects())
            startProps.emplace_back(o, o->Props());
    }
    try {
        if (doublePass) {
            // The first pass counts pages and nothing else: its result is thrown away, and the
            // final pass can print the number.
            TFrxPreparedPages first;
            m_finalPass = false;
            RunPass(first);
            m_totalPages = int(first.size());
            m_report.m_script.SetGlobals(startGlobals);
            m_report.m_variables = startVariables;
            for (const auto& [o, props] : startProps) {
                if (o->Props() == props)
                    continue;
                // What the script added has to go, so the properties are removed before the old
                // ones are set. The loop runs over a copy because RemoveProp changes the list it
                // reads.
                for (const auto& [name, value] : QList<QPair<QString, QString>>(o->Props()))
                    o->RemoveProp(name);
                for (const auto& [name, value] : props)
                    o->SetProp(name, value);
                ObjectChanged(o);
            }
        }
        m_finalPass = true;
        RunPass(pages);
    } catch (const TCancelled&) {
        pages.clear();
        return false;
    }
    // Counted again, since a single pass had no number before, and OnStopReport may ask for it.
    m_totalPages = int(pages.size());
    FireEvent(layout.Root(), QStringLiteral("OnStopReport"));
    return true;
}

// Lays out the whole report once. Totals and cross-tab values start empty, so the second pass
// repeats nothing of the first.
bool TFrxEngine::RunPass(TFrxPreparedPages& pages)
{
    pages.clear();
    m_pages = &pages;
    m_pageNo = 0;
    for (TAggregate& a : m_aggs)
        a.Reset();
    m_crossValues.clear();  // each pass's script adds its own
    m_crossShown.clear();
    // A page the script hid (Page2.Visible := False) as the report starts is left out.
    const TPagePlan* lastPlan = nullptr;
    // Found in advance, because EndPage has to know whether a page is the report's last one, for
    // footers that leave that page out.
    for (const TPagePlan& plan : m_plans)
        if (!plan.Subreport && plan.Page->Visible())
            lastPlan = &plan;
    for (TPagePlan& plan : m_plans) {
        if (plan.Subreport || !plan.Page->Visible())
            continue;
        m_plan = &plan;
        m_offsetX = 0;
        TFrxPage* p = plan.Page;
        m_dotMatrix = p->IsDotMatrix();
        m_leftPx = p->LeftMarginMm() * FrxPixelsPerMm;
        m_topPx = p->TopMarginMm() * FrxPixelsPerMm;
        m_printableWidth = (p->PaperWidthMm() - p->LeftMarginMm() - p->RightMarginMm()) * FrxPixelsPerMm;
        m_printableHeight = (p->PaperHeightMm() - p->TopMarginMm() - p->BottomMarginMm()) * FrxPixelsPerMm;
        // The title goes above the page header on the report's first page.
        const bool titleFirst = p->BoolProp(QStringLiteral("TitleBeforeHeader"), true) && plan.Title && plan.Title->Visible();
        m_planStarting = true;  // the first page's columns begin under the title
        StartPage(titleFirst);
        const int firstPage = m_pageNo;
        PrintBand(plan.Title);
        // Under the title, unless the title went on to further pages, which have their header.
        if (titleFirst && m_pageNo == firstPage && plan.PageHeader
            && (m_pageNo > 1 || plan.PageHeader->BoolProp(QStringLiteral("PrintOnFirstPage"), true)))
            PrintBand(plan.PageHeader, false);
        m_columnTop = m_curY;  // columns begin under the title
        m_planStarting = false;
        PrintColumnHeader();
        for (auto& m : plan.Masters)
            RunNode(*m);
        // The summary comes under the last row, in the column where the rows ended, and its totals
        // are cleared once it has printed.
        PrintBand(plan.Summary);
        ResetAggregates(plan.Summary);
        EndPage(&plan == lastPlan);
    }
    m_pages = nullptr;
    return true;
}

// Opens a page and prints what stands at its top: page objects, page header, headers to be
// repeated, then the column header. Each moves m_curY down, so the body begins under them. Called
// from within a band's printing, so the state of that band must survive it.
void TFrxEngine::StartPage(bool withoutHeader)
{
    const TFrxPage* p = m_plan->Page;
    TFrxPreparedPage page;
    page.WidthMm = p->PaperWidthMm();
    page.HeightMm = p->PaperHeightMm();
    page.Landscape = page.WidthMm > page.HeightMm;
    page.DotMatrix = m_dotMatrix;
    // Pages of a list hold about as many objects each: room for them is made at once.
    if (!m_pages->empty())
        page.Objects.reserve(m_pages->back().Objects.size());
    m_pages->push_back(std::move(page));
    m_page = &m_pages->back();
    ++m_pageNo;
    m_curY = 0;
    m_column = 0;
    // The offset of a subreport or column is put aside, so that bands of the page itself stand at
    // its left margin.
    const double savedX = m_offsetX;
    m_offsetX = 0;
    m_pageHasContent = false;
    // Room for the footers is taken off in advance, so other code need only compare with
    // m_freeBottom: a printable height of 1000 with footers of 40 and 30 leaves 930.
    m_freeBottom = m_printableHeight;
    TFrxBand* footer = m_plan->PageFooter;
    if (footer && footer->Visible())
        m_freeBottom -= BandHeight(footer);
    if (m_plan->ColumnFooter && m_plan->ColumnFooter->Visible())
        m_freeBottom -= BandHeight(m_plan->ColumnFooter);
    TFrxBand* saved = m_currentBand;
    // No band is current for page objects; a composite among them is then told that its room has
    // no end.
    m_currentBand = nullptr;
    for (TFrxObject* o : m_plan->PageObjects) {
        TFrxPreparedObject out;
        if (RenderView(o, out, m_printableWidth)) {
            if (View(o)->Kind == TView::Composite) {
                // A composite alone on the page is handed to PlacePieces as a list of one, and its
                // pieces take the same margins.
                std::vector<std::pair<size_t, std::vector<TFrxPreparedObject>>> pieces{{0, std::move(m_compositeParts)}};
                m_compositeParts.clear();
                std::vector<TFrxPreparedObject> placed{std::move(out)};
                PlacePieces(placed, pieces);
                for (TFrxPreparedObject& p : placed) {
                    p.Rect.translate(m_leftPx, m_topPx);
                    m_page->Objects.push_back(std::move(p));
                }
                continue;
            }
            if (m_dotMatrix)
                SnapToGrid(out, out.Kind == TFrxPreparedObject::TKind::Text);
            out.Rect.translate(m_leftPx, m_topPx);
            m_page->Objects.push_back(std::move(out));
        }
    }
    m_currentBand = saved;
    const bool firstPage = m_pageNo == 1;
    const bool header = m_plan->PageHeader && !withoutHeader
                        && (!firstPage || m_plan->PageHeader->BoolProp(QStringLiteral("PrintOnFirstPage"), true));
    if (header)
        PrintBand(m_plan->PageHeader, false);
    // Entries are null for headers that do not repeat; they hold a place so that RunNode can cut
    // the list by group level.
    for (TFrxBand* b : m_reprint)
        if (b)
            PrintBand(b, false);
    // Columns after the first start here, under the page header and the repeated headers.
    m_columnTop = m_curY;
    if (!m_planStarting)
        PrintColumnHeader();
    m_bodyTop = m_curY;
    // The first page may leave out (or put under its title) the page header the pages
    // after it have at their top.
    if (firstPage && !header && m_plan->PageHeader && m_plan->PageHeader->Visible())
        m_bodyTop += BandHeight(m_plan->PageHeader);
    // A subreport going on over the page goes on at its own left.
    if (m_plan->Columns <= 1)
        m_offsetX = savedX;
}

// Closes a page: column footer, then page footer, then the overlay, which is added last so that it
// is painted over the rest.
void TFrxEngine::EndPage(bool last)
{
    PrintColumnFooter();
    PrintPageFooter(last);
    // The overlay band lies over what the page holds, from the top of its printable area.
    if (TFrxBand* overlay = m_plan->Overlay) {
        FireEvent(overlay, QStringLiteral("OnBeforePrint"));
        if (overlay->Visible()) {
            TBandOutput out = RenderBand(overlay);
            Place(out, m_leftPx + overlay->Left(), m_topPx);
            FireEvent(overlay, QStringLiteral("OnAfterPrint"));
        }
    }
    // Only the final pass reports progress, so the pages of a counting pass are not told twice.
    if (m_finalPass && m_report.m_onProgress && !m_report.m_onProgress(m_pageNo))
        throw TCancelled{};
}

void TFrxEngine::PrintPageFooter(bool last)
{
    TFrxBand* footer = m_plan->PageFooter;
    if (!footer)
        return;
    FireEvent(footer, QStringLiteral("OnBeforePrint"));
    // A page that is first or last can leave the footer out. Its room is kept even then, since
    // StartPage looks only at its visibility.
    const bool allowed = footer->Visible() && (m_pageNo != 1 || footer->BoolProp(QStringLiteral("PrintOnFirstPage"), true))
                         && (!last || footer->BoolProp(QStringLiteral("PrintOnLastPage"), true));
    if (allowed) {
        TBandOutput out = RenderBand(footer);
        // Placed by its printed height from the bottom edge, so a footer that grew reaches upwards
        // and not off the page.
        Place(out, m_leftPx + footer->Left(), m_topPx + m_printableHeight - out.Height);
        FireEvent(footer, QStringLiteral("OnAfterPrint"));
    }
    // Totals of the page start again whether or not the footer printed.
    ResetAggregates(footer);
}

// A band laid out again where it moved to (a new page or column), for what depends on
// the page ([Page#]); the row's events have run already and a script that counts rows
// must see each row once.
TFrxEngine::TBandOutput TFrxEngine::RenderAgain(TFrxBand* band)
{
    // Lowered again on an exception as well, or later events would stay silent.
    m_eventsHeld = true;
    try {
        TBandOutput out = RenderBand(band);
        m_eventsHeld = false;
        return out;
    } catch (...) {
        m_eventsHeld = false;
        throw;
    }
}

// Prints a band at m_curY and moves it down, then the band's subreports and its child band. False
// for no band or a hidden one. With `allowNewPage` false, as for headings at the top of a page, it
// breaks no page and does not count as content.
bool TFrxEngine::PrintBand(TFrxBand* band, bool allowNewPage)
{
    if (!band)
        return false;
    // A band kept together (with the child bands under it) that parts over a page or
    // column: the layout goes back to where it began and the band starts the next one,
    // from the totals and script state it began with. Data rows and groups are kept
    // where they are walked.
    if (allowNewPage && m_pageHasContent && !m_keepTogether.isEmpty() && m_keepTogether.contains(band) && !band->IsDataBand()
        && band->Kind() != TFrxBand::GroupHeader && !m_keeping.contains(band)) {
        // The mark in m_keeping lets the inner calls pass this branch and print the band plainly.
        m_keeping.insert(band);
        try {
            const TKeepPoint mark = Mark();
            bool printed = PrintBand(band, true);
            // The second try starts on a fresh page or column. If the band is too tall for that as
            // well, it parts there, for the attempt is made once.
            if (m_pageNo != mark.PageNo || m_column != mark.Column) {
                Rewind(mark);
                NextColumnOrPage();
                printed = PrintBand(band, true);
            }
            m_keeping.remove(band);
            return printed;
        } catch (...) {
            m_keeping.remove(band);
            throw;
        }
    }
    // Comes before the test of visibility, as the script may hide the band or show it for this
    // row.
    FireEvent(band, QStringLiteral("OnBeforePrint"));
    if (!band->Visible())
        return false;
    // Ignored on a page that has no content yet, so the first band does not leave an empty page
    // before it.
    if (allowNewPage && m_pageHasContent && band->BoolProp(QStringLiteral("StartNewPage"), false)) {
        EndPage(false);
        StartPage();
    }
    TBandOutput out = RenderBand(band);
    // A data band in columns: its rows go across, each row of columns under the last.
    TBandColumns* cols = nullptr;
    double colShift = 0;
    if (allowNewPage && !m_bandColumns.isEmpty())
        if (auto it = m_bandColumns.find(band); it != m_bandColumns.end())
            cols = &*it;
    if (cols) {
        // The first cell of a row of columns, or a page other than the one the row began on,
        // starts a new row at m_curY. Otherwise the band goes back up to the row's top: with 3
        // columns 200 wide, the second row of data stands beside the first, 200 to the right.
        if (cols->Col == 0 || cols->Page != m_pageNo) {
            cols->Col = 0;
            cols->Page = m_pageNo;
            cols->RowTop = cols->RowBottom = m_curY;
        } else {
            m_curY = cols->RowTop;
        }
        colShift = cols->Col * cols->Width;
        m_offsetX += colShift;
    }
    // The keep rules: what must stand under the band on the same page counts as part of it.
    const double kept = allowNewPage ? KeptBelow(band) : 0;
    // Only for a band that fits by itself but not with what must follow it; one that does not fit
    // at all is dealt with below. The 0.01 keeps rounding from pushing out a band that fills the
    // page exactly.
    if (allowNewPage && m_pageHasContent && kept > 0 && m_curY + out.Height <= m_freeBottom + 0.01
        && m_curY + out.Height + kept > m_freeBottom + 0.01) {
        NextColumnOrPage();
        out = RenderAgain(band);
    }
    bool outlined = false;
    if (allowNewPage && m_curY + out.Height > m_freeBottom + 0.01) {
        // A band that does not fit in what is left of the page starts the next page,
        // unless the layout lets it split here; one taller than the room it then has
        // continues on the pages after.
        if (m_pageHasContent && !band->BoolProp(QStringLiteral("AllowSplit"), false)) {
            NextColumnOrPage();
            out = RenderAgain(band);
        }
        // Recorded before the band is split, since afterwards m_curY lies on the page where its
        // last part stands.
        AddOutline(band, m_topPx + m_curY);   // where the band begins
        outlined = true;
        PrintSplit(band, out);
    }
    const double bandTop = m_curY;
    if (!outlined)
        AddOutline(band, m_topPx + m_curY);
    Place(out, m_leftPx + m_offsetX + band->Left(), m_topPx + m_curY);
    m_curY += out.Height;
    if (allowNewPage)
        m_pageHasContent = true;
    if (cols) {
        // Undone before anything else prints, so subreports and child bands do not inherit the
        // column's offset.
        m_offsetX -= colShift;
        if (cols->Page != m_pageNo) {  // the row went on to a new page: it goes on there
            cols->Page = m_pageNo;
            cols->RowTop = bandTop;
            cols->RowBottom = m_curY;
        }
        // The tallest cell sets the bottom of the row, and what follows starts under it. The
        // column number wraps around, so with 3 columns it goes 0, 1, 2, 0.
        cols->RowBottom = qMax(cols->RowBottom, m_curY);
        m_curY = cols->RowBottom;
        cols->Col = (cols->Col + 1) % cols->Count;
    }
    if (!m_subPlans.isEmpty())
        PrintSubreports(band, bandTop, m_curY);
    FireEvent(band, QStringLiteral("OnAfterPrint"));
    if (band->HasProp(QStringLiteral("Child"))) {
        // A band that names itself as its child is passed over, or this would not end.
        TFrxBand* child = BandByName(band->Prop(QStringLiteral("Child")));
        if (child && child != band)
            PrintBand(child, allowNewPage);
    }
    return true;
}

// Prints what of the band fits on this page and goes on on the next pages (after their
// headers, above their footers) until what is left fits; `out` is left holding that.
void TFrxEngine::PrintSplit(TFrxBand* band, TBandOutput& out)
{
    const TFrxGridMetrics& grid = FrxGridMetrics();
    while (m_curY + out.Height > m_freeBottom + 0.01) {
        double room = m_freeBottom - m_curY;
        // Cut at whole printed lines, because a line of the printer cannot be halved.
        if (m_dotMatrix)
            room = std::floor(room / grid.LineHeight + 0.01) * grid.LineHeight;
        // On an empty page the split is forced, so each page takes something off the band. Where
        // there is no room at all, the loop would add pages without end, so it gives up and prints
        // over the footer.
        const bool emptyPage = !m_pageHasContent;
        if (emptyPage && room < 1) {
            Warn(QStringLiteral("%1: sayfa başlığı ve altlığı banda yer bırakmıyor; band altlığın üzerine basıldı.")
                     .arg(band->Name()));
            return;
        }
        TBandOutput rest;
        // False means nothing fitted above the cut: the whole output is then in `rest` and goes to
        // the next page or column.
        if (SplitBand(out, room, rest, emptyPage)) {
            Place(out, m_leftPx + m_offsetX + band->Left(), m_topPx + m_curY);
            m_curY += out.Height;
            m_pageHasContent = true;
        }
        NextColumnOrPage();
        out = std::move(rest);
    }
}

// Cuts a band's output at `cut` (band pixels): what lies above stays in `out`, what
// lies below moves to `rest`, up by the cut. A text across the cut keeps the lines that
// fit and continues with the others; frames, shapes, lines and pictures across it are
// cut in two. False, with everything moved to `rest`, when nothing would be printed
// above the cut; `force` (an empty page) then keeps at least the first line of a text.
bool TFrxEngine::SplitBand(TBandOutput& out, double cut, TBandOutput& rest, bool force)
{
    // Works in two rounds: the first finds where each text is to be cut and how much lower the
    // remainder must begin, the second moves and cuts the objects. Nothing is moved in the first,
    // so it can still decide to send the band on whole.
    constexpr double eps = 0.01;
    struct TTextCut {
        bool Split = false;
        QString Head, Tail;
        double HeadHeight = 0;
    };
    std::vector<TTextCut> cuts(out.Objects.size());
    double slack = 0;  // how much lower than before the continued texts begin
    bool progress = false;
    for (size_t i = 0; i < out.Objects.size(); ++i) {
        const TFrxPreparedObject& o = out.Objects[i];
        const QRectF& r = o.Rect;
        if (r.bottom() <= cut + eps) {
            progress = true;
            continue;
        }
        // What lies wholly below moves on, and what is not readable text is cut by its rectangle,
        // so neither needs measuring.
        if (r.top() >= cut - eps || o.Kind != TFrxPreparedObject::TKind::Text || o.Text.isEmpty() || o.Style->Rotation != 0)
            continue;
        const TFrxDrawStyle& s = *o.Style;
        const QList<qsizetype> starts = LineStarts(o);
        std::optional<QFontMetricsF> fm;
        if (s.GridLineHeight <= 0)
            fm.emplace(s.Font(nullptr), FrxMeasureDevice());
        // Line breaks and blanks at the end are dropped, so that the head is not measured with an
        // empty line under it.
        auto head = [&](qsizetype lines) {
            QString h = lines >= starts.size() ? o.Text : o.Text.left(starts[lines]);
            while (h.endsWith(QLatin1Char('\n')) || h.endsWith(QLatin1Char(' ')))
                h.chop(1);
            return h;
        };
        auto fits = [&](qsizetype lines) { return r.top() + TextBoxHeight(s, r.width(), head(lines), fm ? &*fm : nullptr) <= cut + eps; };
        // The most lines that fit: the heights grow with the lines.
        qsizetype lo = 0, hi = starts.size();
        while (lo < hi) {
            // The middle is rounded up; otherwise lo = 3 and hi = 4 would try 3 again without end.
            const qsizetype mid = (lo + hi + 1) / 2;
            if (fits(mid))
                lo = mid;
            else
                hi = mid - 1;
        }
        if (lo == 0 && force && r.top() <= eps)
            lo = 1;  // a line taller than the page: printed cut rather than never
        TTextCut& c = cuts[i];
        c.Split = true;
        c.Head = head(lo);
        c.Tail = lo >= starts.size() ? QString() : o.Text.mid(starts[lo]);
        c.HeadHeight = TextBoxHeight(s, r.width(), c.Head, fm ? &*fm : nullptr);
        if (lo > 0)
            progress = true;
        // The continuation's first line was one gap below the head's last line; it now
        // stands one gap below the top of what is left.
        if (!c.Tail.isEmpty())
            slack = qMax(slack, cut - r.top() - c.HeadHeight + (s.GridLineHeight > 0 ? 0 : 2 * s.GapY));
    }
    if (!progress && !force) {
        rest = std::move(out);
        out = TBandOutput();
        return false;
    }

    std::vector<TFrxPreparedObject> keep;
    // Objects below the cut move up by it and down again by the slack: with a cut at 100 and a
    // slack of 10, one at 120 lands at 30.
    const double shift = slack - cut;
    auto topAligned = [](const PFrxDrawStyle& style) {
        if (style->Align & Qt::AlignTop)
            return style;
        // Both parts begin at their top, since centred or bottom lines would leave a hole at the
        // cut. The style is shared with other prepared objects, so a changed one has to be a copy.
        auto s = std::make_shared<TFrxDrawStyle>(*style);
        s->Align = (s->Align & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
        return PFrxDrawStyle(s);
    };
    for (size_t i = 0; i < out.Objects.size(); ++i) {
        TFrxPreparedObject& o = out.Objects[i];
        const QRectF r = o.Rect;
        if (r.bottom() <= cut + eps) {
            keep.push_back(std::move(o));
            continue;
        }
        if (r.top() >= cut - eps) {
            o.Rect.translate(0, shift);
            rest.Objects.push_back(std::move(o));
            continue;
        }
        const bool rotated = o.Kind == TFrxPreparedObject::TKind::Text && o.Style->Rotation != 0 && !o.Text.isEmpty();
        if (rotated && !(force && r.top() <= eps)) {  // turned text is not cut: it moves on whole
            o.Rect.moveTop(0);
            rest.Objects.push_back(std::move(o));
            continue;
        }
        if (rotated) {
            Warn(QStringLiteral("%1 sayfadan uzun; alttan kesildi.").arg(o.Name));
            keep.push_back(std::move(o));
            continue;
        }
        TFrxPreparedObject head = o, tail = std::move(o);
        head.Rect.setBottom(cut);
        tail.Rect = QRectF(r.left(), 0, r.width(), r.bottom() - cut + slack);
        if (cuts[i].Split) {
            const TTextCut& c = cuts[i];
            head.Text = c.Head;
            tail.Text = c.Tail;
            head.Value = tail.Value = QVariant();  // neither part is the whole value any more
            head.Style = tail.Style = topAligned(head.Style);
            head.Rect.setHeight(qMax(head.Rect.height(), c.HeadHeight));
            tail.Rect.setHeight(qMax(tail.Rect.height(), TextBoxHeight(*tail.Style, r.width(), c.Tail)));
        } else if (head.Kind == TFrxPreparedObject::TKind::Line && r.width() != 0) {
            // A slanted line is parted in proportion: 100 high with the cut 50 below its top, half
            // of its width goes to each part, so the two still form one line.
            const double part = (cut - r.top()) / r.height();
            head.Rect.setWidth(r.width() * part);
            tail.Rect = QRectF(r.left() + r.width() * part, 0, r.width() * (1 - part), r.bottom() - cut);
        } else if (head.Kind == TFrxPreparedObject::TKind::Picture && !head.Image.isNull()) {
            // Rows of the image are shared out by height: 300 rows drawn 150 high and cut 50 below
            // the top give 100 rows to the head and 200 to the tail.
            const int rows = qBound(0, qRound(head.Image.height() * (cut - r.top()) / r.height()), head.Image.height());
            head.Image = head.Image.copy(0, 0, head.Image.width(), rows);
            tail.Image = tail.Image.copy(0, rows, tail.Image.width(), tail.Image.height() - rows);
            tail.Rect.setHeight(r.bottom() - cut);
        }
        keep.push_back(std::move(head));
        rest.Objects.push_back(std::move(tail));
    }
    // What is left is the height below the cut plus the slack, or more when a text's remainder
    // needs more room.
    rest.Height = out.Height - cut + slack;
    for (const TFrxPreparedObject& o : rest.Objects)
        rest.Height = qMax(rest.Height, o.Rect.bottom());
    out.Objects = std::move(keep);
    out.Height = cut;
    return true;
}

QVariant TFrxEngine::GroupValue(TFrxBand* groupHeader)
{
    // Without a condition the value is invalid on each row, and two of those compare equal, so
    // such a group opens once and stays open to the end.
    const QString condition = groupHeader->Condition().trimmed();
    if (condition.isEmpty())
        return QVariant();
    TFrxBand* saved = m_currentBand;
    m_currentBand = groupHeader;
    QVariant v;
    try {
        v = FrxEvaluate(*Parse(condition), *this);
    } catch (const EFrxError& e) {
        m_currentBand = saved;
        throw EFrxError(QStringLiteral("%1 (koşul): %2").arg(groupHeader->Name(), e.Message()));
    }
    m_currentBand = saved;
    return v;
}

// Keeps the values of the row just printed. A group's end is noticed when the dataset already
// stands on the next row, or past the last, yet the group's footer has to show the row that closed
// it.
void TFrxEngine::TakeSnapshot(IFrxDataset* ds)
{
    // Taken after every row: the field names are listed once per dataset and run.
    auto fields = m_snapshotFields.find(ds);
    if (fields == m_snapshotFields.end()) {
        QList<QPair<QString, QString>> list;
        for (const QString& f : ds->FieldNames())
            list.append({f, f.toUpper()});
        fields = m_snapshotFields.insert(ds, list);
    }
    QHash<QString, QVariant>& snap = m_snapshots[ds];
    for (int i = 0; i < fields->size(); ++i)
        snap.insert(fields->at(i).second, ds->FieldValueAt(i, fields->at(i).first));
}

// Walks one data band. For each row it closes the groups that changed, opens the new ones, prints
// the row and then the detail nodes under it, by calling itself. The band's own header comes
// before the first row, its footer after the last. Details call First on their dataset, so they
// start over for each master row.
void TFrxEngine::RunNode(TDataNode& node)
{
    TFrxBand* band = node.Band;
    IFrxDataset* ds = nullptr;
    int rowCount = 0;
    const QString dsName = band->DataSetName();
    if (!dsName.isEmpty()) {
        ds = OpenDataset(dsName, true, band->Name());
        if (!ds)
            return;
        ds->First();
    } else {
        // A band without a dataset prints RowCount times, once by default.
        rowCount = int(band->NumProp(QStringLiteral("RowCount"), 1));
    }
    int row = 0;
    auto atEnd = [&] { return ds ? ds->Eof() : row >= rowCount; };
    if (atEnd())
        return;  // an empty band prints neither its header nor its footer

    // The entry holds the address of the local `row`, so it must be taken off before this method
    // ends; on an exception Run's guard clears the list.
    m_runs.push_back(TRunState{&node, ds, 0, 0, false, &row});
    // The next row then begins at the first column, under what was printed last.
    auto restartColumns = [&] {
        if (auto it = m_bandColumns.find(band); it != m_bandColumns.end())
            it->Col = 0;
    };
    restartColumns();
    const size_t reprintBase = m_reprint.size();
    if (node.Header) {
        PrintBand(node.Header);
        // Added after the header has printed: if printing it opens a new page, it would otherwise
        // be repeated there and then printed a second time.
        m_reprint.push_back(node.Header->BoolProp(QStringLiteral("ReprintOnNewPage"), false) ? node.Header : nullptr);
    }
    const size_t groupBase = m_reprint.size();
    const size_t nGroups = node.Groups.size();
    std::vector<QVariant> prev(nGroups);
    bool first = true;
    // The last row is copied only where a footer may want it, as this costs a read of each field
    // on each row.
    const bool keepSnapshot = ds && (nGroups > 0 || node.Footer);
    auto printFooters = [&](size_t from) {
        if (ds && keepSnapshot)
            m_useSnapshot.insert(ds);
        // Innermost first: with three groups and `from` at 1, the footers of levels 2 and 1 print
        // and level 0 goes on.
        for (size_t k = nGroups; k-- > from;) {
            TFrxBand* gf = node.Groups[k].second;
            PrintBand(gf);
            ResetAggregates(gf);
        }
        if (ds)
            m_useSnapshot.remove(ds);
    };
    // Groups kept together (`KeepTogether` on their header), outermost first: where
    // each began, to go back there when the group parts over a page or column.
    struct TGroupKeep {
        // The index of the group's header in node.Groups; 0 is the outermost.
        size_t Level = 0;
        TKeepPoint Mark;
        int Row = 0;
        std::vector<QVariant> Values;
        std::vector<TFrxBand*> Reprint;
    };
    std::vector<TGroupKeep> keeps;
    int noKeepRow = -1;                // the row a parted group starts again from
    std::optional<size_t> resumeLevel; // after going back: the group headers from here on
    // Goes back to the start of the outermost kept group among those `footers` closed
    // that parted; it starts again on the next page or column, only once.
    auto rewindParted = [&](size_t level) {
        for (size_t i = 0; i < keeps.size(); ++i) {
            // Passed over are groups that are not being closed and those that end on the page and
            // column where they began. The list is outermost first, so the first one left takes
            // the inner ones back with it.
            if (keeps[i].Level < level || (keeps[i].Mark.PageNo == m_pageNo && keeps[i].Mark.Column == m_column))
                continue;
            // Moved out first, because shortening the list destroys the entry.
            TGroupKeep k = std::move(keeps[i]);
            keeps.resize(i);
            Rewind(k.Mark);
            m_reprint = std::move(k.Reprint);
            SeekRow(ds, k.Row);
            row = k.Row;
            prev = std::move(k.Values);
            // The row is remembered, and no new mark is made for it; a group longer than a page
            // would otherwise go back again and again.
            noKeepRow = k.Row;
            resumeLevel = k.Level;
            NextColumnOrPage();
            return true;
        }
        return false;
    };
    for (;;) {
        if (atEnd()) {
            restartColumns();
            printFooters(0);
            // Going back puts the dataset on an earlier row, so the loop is not finished after
            // all.
            if (!keeps.empty() && rewindParted(0))
                continue;
            break;
        }
        if (nGroups > 0) {
            std::vector<QVariant> cur;
            size_t changed = nGroups;
            if (resumeLevel) {
                // After going back, the values saved with the mark are already those of this row.
                // Nothing is compared and no footer printed; the headers just start from the saved
                // level.
                changed = *resumeLevel;
                resumeLevel.reset();
                cur = prev;
            } else {
                for (auto& g : node.Groups)
                    cur.push_back(GroupValue(g.first));
                changed = first ? 0 : nGroups;
                // Outermost first, and the first difference closes the groups inside it as well:
                // with Country and City, a new city gives 1, while a new country gives 0 and
                // closes both even if the city's name is the same.
                if (!first)
                    for (size_t k = 0; k < nGroups; ++k)
                        if (!SameGroupValue(cur[k], prev[k])) {
                            changed = k;
                            break;
                        }
                if (changed < nGroups && !first) {
                    printFooters(changed);
                    if (!keeps.empty() && rewindParted(changed))
                        continue;
                }
            }
            if (changed < nGroups) {
                while (!keeps.empty() && keeps.back().Level >= changed)
                    keeps.pop_back();  // closed on the page it began on
                // Cuts off the old headers of the groups that ended, so that a page break at the
                // new ones does not repeat them.
                m_reprint.resize(groupBase + changed);
                for (size_t k = changed; k < nGroups; ++k) {
                    TFrxBand* gh = node.Groups[k].first;
                    // Marked before the header prints, so going back takes the header along. On an
                    // empty page there is nothing to gain from moving.
                    if (m_pageHasContent && row != noKeepRow && m_keepTogether.contains(gh))
                        keeps.push_back(TGroupKeep{k, Mark(), row, cur, m_reprint});
                    PrintBand(gh);
                    m_reprint.push_back(gh->BoolProp(QStringLiteral("ReprintOnNewPage"), false) ? gh : nullptr);
                }
                // The line number starts again with each new group, while LineThrough goes on to
                // the end of the band.
                m_runs.back().Line = 0;
                restartColumns();
            }
            prev = std::move(cur);
        }
        first = false;
        // Raised before the row prints, so the first row reads 1.
        ++m_runs.back().Line;
        ++m_runs.back().LineThrough;
        const bool lastRow = m_keepBands.contains(band) && (ds ? row + 1 >= ds->RecordCount() : row + 1 >= rowCount);
        auto printRow = [&] {
            m_lastRowOf = lastRow ? band : nullptr;
            // The row is added to the totals before its details run, so a total over this band
            // shown in a detail includes the row. m_lastRowOf is cleared first, since it applies
            // to this band alone.
            const bool visible = PrintBand(band);
            m_lastRowOf = nullptr;
            Accumulate(band, visible);
            for (auto& d : node.Details)
                RunNode(*d);
        };
        if (m_keepTogether.contains(band) && m_pageHasContent) {
            // The row with its detail rows on one page: when they part, the page goes
            // back to where the row began and the row is laid out again on the next one,
            // from the same totals and script state.
            const TKeepPoint mark = Mark();
            printRow();
            if (m_pageNo != mark.PageNo) {
                Rewind(mark);
                NextColumnOrPage();
                printRow();
            }
        } else {
            printRow();
        }
        // Has to come before Next, which leaves the row. It is also after the details, whose own
        // footers are done by now.
        if (keepSnapshot)
            TakeSnapshot(ds);
        if (ds)
            ds->Next();
        ++row;
    }
    // Headers stop repeating before the footer prints, so a footer that moves to a new page does
    // not get a heading above it.
    m_reprint.resize(reprintBase);
    if (node.Footer) {
        if (keepSnapshot)
            m_useSnapshot.insert(ds);
        PrintBand(node.Footer);
        ResetAggregates(node.Footer);
        if (ds)
            m_useSnapshot.remove(ds);
    }
    m_runs.pop_back();
}

// ---------------------------------------------------------------------------------
// Names

QString TFrxEngine::UpperName(const QString& name) const
{
    auto it = m_upperNames.constFind(name);
    if (it != m_upperNames.constEnd())
        return *it;
    if (m_upperNames.size() > kMaxCached)
        m_upperNames.clear();
    return *m_upperNames.insert(name, name.toUpper());
}

// Datasets bound by the caller go before the layout's own queries of the same name. A query may be
// opened when needed; a bound dataset only when its binding says so.
bool TFrxEngine::Binding(const QString& name, TBindingRef& ref) const
{
    const QString upper = UpperName(name);
    auto it = m_report.m_datasets.constFind(upper);
    if (it == m_report.m_datasets.constEnd() || !it->Dataset) {
        auto q = m_report.m_queries.constFind(upper);
        if (q == m_report.m_queries.constEnd())
            return false;
        ref.Dataset = q->second.get();
        ref.MayOpen = true;
        ref.Name = q->first;
        return true;
    }
    ref.Dataset = it->Dataset;
    ref.MayOpen = it->Open == TFrxDatasetOpen::OnNeed;
    ref.Name = it->Name;
    return true;
}

// Null both for a name that is not bound and for a closed dataset that may not be opened; only the
// first is told.
IFrxDataset* TFrxEngine::OpenDataset(const QString& name, bool warnWhenMissing, const QString& user)
{
    TBindingRef ref;
    if (!Binding(name, ref)) {
        if (warnWhenMissing)
            Warn(QStringLiteral("%1: \"%2\" veri kümesi bağlı değil; band satır basmadı.").arg(user, name));
        return nullptr;
    }
    if (!ref.Dataset->IsOpen() && ref.MayOpen)
        ref.Dataset->Open();
    if (!ref.Dataset->IsOpen())
        return nullptr;
    return ref.Dataset;
}

QVariant TFrxEngine::FieldValue(const TBindingRef& ref, const QString& field)
{
    TFieldBinding binding;
    binding.Ref = ref;
    binding.Field = field;
    binding.Upper = UpperName(field);
    return FieldValue(binding);
}

QVariant TFrxEngine::FieldValue(TFieldBinding& b)
{
    IFrxDataset* ds = b.Ref.Dataset;
    // Footers read the kept row here. A field that is not in it is read from the dataset as usual.
    if (!m_useSnapshot.isEmpty() && m_useSnapshot.contains(ds)) {
        const QHash<QString, QVariant>& snap = m_snapshots[ds];
        auto it = snap.constFind(b.Upper);
        if (it != snap.constEnd())
            return *it;
    }
    if (!ds->IsOpen() && b.Ref.MayOpen)
        ds->Open();
    if (!ds->IsOpen())
        return QVariant();
    // An index below 0 means the field has not been looked up yet. Where two fields share a name,
    // the first one counts. An unknown field throws before the end of the data is tested, so a
    // misspelt name shows even with no rows.
    if (b.Index < 0) {
        // Checked against the dataset's fields once; afterwards read by its place.
        auto names = m_fieldNames.find(ds);
        if (names == m_fieldNames.end()) {
            QHash<QString, int> places;
            const QStringList list = ds->FieldNames();
            for (int i = 0; i < list.size(); ++i)
                if (!places.contains(list[i].toUpper()))
                    places.insert(list[i].toUpper(), i);
            names = m_fieldNames.insert(ds, places);
        }
        const auto place = names->constFind(b.Upper);
        if (place == names->constEnd())
            throw EFrxError(QStringLiteral("%1 veri kümesinde \"%2\" alanı yok.").arg(b.Ref.Name, b.Field));
        b.Index = *place;
        b.Field = ds->FieldNames().value(b.Index, b.Field);
    }
    // Past the last row the answer is null, not the last row's value.
    if (ds->Eof())
        return QVariant();
    return ds->FieldValueAt(b.Index, b.Field);
}

bool TFrxEngine::SystemVariable(const QString& u, QVariant& value)
{
    // During a first pass the number of pages is still 0. LINE counts within the innermost group
    // and LINE# over the whole band; both belong to the innermost walk and are 0 outside one.
    if (u == QLatin1String("PAGE#") || u == QLatin1String("PAGE"))
        value = m_pageNo;
    else if (u == QLatin1String("TOTALPAGES#") || u == QLatin1String("TOTALPAGES"))
        value = m_totalPages;
    else if (u == QLatin1String("LINE"))
        value = m_runs.empty() ? 0 : m_runs.back().Line;
    else if (u == QLatin1String("LINE#"))
        value = m_runs.empty() ? 0 : m_runs.back().LineThrough;
    else if (u == QLatin1String("DATE"))
        value = QDate::currentDate();
    else if (u == QLatin1String("TIME"))
        value = QTime::currentTime();
    else
        return false;
    return true;
}

// What a script asks of the running engine: "Engine.FinalPass" tells the passes of a
// two-pass report apart.
bool TFrxEngine::EngineProperty(const QString& u, QVariant& value)
{
    // CurY and FreeSpace are in pixels and count from the top of the printable area, without the
    // margin.
    if (u == QLatin1String("FINALPASS"))
        value = m_finalPass;
    else if (u == QLatin1String("TOTALPAGES"))
        value = m_totalPages;
    else if (u == QLatin1String("PAGENO"))
        value = m_pageNo;
    else if (u == QLatin1String("CURY"))
        value = m_curY;
    else if (u == QLatin1String("FREESPACE"))
        value = m_freeBottom - m_curY;
    else if (u == QLatin1String("PAGEHEIGHT"))
        value = m_printableHeight;
    else if (u == QLatin1String("PAGEWIDTH"))
        value = m_printableWidth;
    else
        return false;
    return true;
}

void TFrxEngine::ReadLayoutVariables()
{
    // Read once and kept until Run or Invalidate asks for it again.
    if (m_layoutVarsRead)
        return;
    m_layoutVars.clear();
    for (const auto& [name, expr] : m_report.m_layout.Variables())
        m_layoutVars.insert(name.toUpper(), expr);
    m_layoutVarsRead = true;
}

bool TFrxEngine::LayoutVariable(const QString& u, QVariant& value)
{
    // A layout variable is an expression and is evaluated at each read, so it follows the current
    // row. An empty one is known but has no value, which differs from an unknown name.
    ReadLayoutVariables();
    auto it = m_layoutVars.constFind(u);
    if (it == m_layoutVars.constEnd())
        return false;
    if (it->trimmed().isEmpty()) {
        value = QVariant();
        return true;
    }
    // The names being evaluated are noted, so A that refers to B that refers to A ends in an error
    // and not in endless recursion.
    if (m_varsInProgress.contains(u))
        throw EFrxError(QStringLiteral("%1 değişkeni kendine başvuruyor.").arg(u));
    m_varsInProgress.insert(u);
    try {
        value = FrxEvaluate(*Parse(*it), *this);
    } catch (...) {
        m_varsInProgress.remove(u);
        throw;
    }
    m_varsInProgress.remove(u);
    return true;
}

bool TFrxEngine::ObjectProperty(TFrxObject* obj, const QStringList& path, QVariant& value)
{
    // The places are tried in turn: a band's dataset, dialog controls, the properties with methods
    // of their own, those stored in the layout, and last the defaults of a view. `path` must not
    // be empty.
    const QString prop = path.join(QLatin1Char('.'));
    const QString u0 = path[0].toUpper();
    if (auto* band = dynamic_cast<TFrxBand*>(obj); band && u0 == QLatin1String("DATASET")) {
        IFrxDataset* ds = OpenDataset(band->DataSetName(), false, band->Name());
        if (path.size() == 1) {
            value = band->DataSetName();
            return true;
        }
        const QString u1 = path[1].toUpper();
        if (u1 == QLatin1String("RECORDCOUNT"))
            value = ds ? ds->RecordCount() : 0;
        else if (u1 == QLatin1String("EOF"))
            value = ds ? ds->Eof() : true;
        else
            return false;
        return true;
    }
    auto* memo = dynamic_cast<TFrxMemoView*>(obj);
    const QString u = prop.toUpper();
    if (DialogProperty(obj, u, value))
        return true;
    if (u0 == QLatin1String("VISIBLE")) {
        value = obj->Visible();
    } else if (u == QLatin1String("TEXT") || u == QLatin1String("LINES.TEXT") || u == QLatin1String("MEMO.TEXT")
               || (memo && (u == QLatin1String("LINES") || u == QLatin1String("MEMO")))) {
        value = memo ? memo->Text() : obj->Prop(QStringLiteral("Text"));
    } else if (memo && (u == QLatin1String("LINES.COUNT") || u == QLatin1String("MEMO.COUNT"))) {
        value = qint64(FrxMemoLines(memo->Text()).size());
    } else if (u0 == QLatin1String("LEFT") || u0 == QLatin1String("TOP") || u0 == QLatin1String("WIDTH")
               || u0 == QLatin1String("HEIGHT")) {
        // Brings the name to the spelling used in the layout: "LEFT" becomes "Left".
        value = obj->NumProp(path[0].left(1).toUpper() + path[0].mid(1).toLower());
    } else if (u0 == QLatin1String("NAME")) {
        value = obj->Name();
    } else {
        const QString name = StoredName(prop);
        if (u == QLatin1String("FONT.SIZE") && !obj->HasProp(name) && obj->HasProp(QStringLiteral("Font.Height"))) {
            // A stored height of -16 reads as 16 * 72 / 96 = 12 points; Assign turns it back the
            // same way.
            value = qAbs(obj->NumProp(QStringLiteral("Font.Height"))) * 72.0 / 96.0;
            return true;
        }
        for (const auto& [stored, v] : obj->Props())
            if (stored.compare(name, Qt::CaseInsensitive) == 0) {
                if (u == QLatin1String("FONT.STYLE")) {
                    value = qint64(FontStyleMask(v));
                } else if (u == QLatin1String("FRAME.TYP")) {
                    value = qint64(FrameMask(v));
                } else {
                    // Properties are stored as text; what reads as a number is given as one, so a
                    // script can calculate with it.
                    bool ok = false;
                    const double d = v.toDouble(&ok);
                    value = ok ? QVariant(d) : QVariant(v);
                }
                return true;
            }
        // What a view leaves at its default is not written in the layout.
        return obj->IsView() && ViewDefault(name, value);
    }
    return true;
}

bool TFrxEngine::ReportObject(const QString& name)
{
    const TFrxObject* obj = name.isEmpty() ? nullptr : m_report.m_layout.FindObject(name);
    return obj && obj != m_report.m_layout.Root();
}

bool TFrxEngine::IndexedProperty(const QStringList& path, const QVariantList& indices, QVariant& value)
{
    // Reads one line, as in Memo1.Lines[2]: a path of at least two names and a single index. A
    // line that does not exist throws in LineIndex.
    auto* memo = path.size() >= 2 && indices.size() == 1 ? dynamic_cast<TFrxMemoView*>(m_report.m_layout.FindObject(path[0])) : nullptr;
    if (!memo || !IsLinesPath(path.mid(1)))
        return false;
    const QStringList lines = FrxMemoLines(memo->Text());
    value = lines[LineIndex(indices[0], lines.size(), false)];
    return true;
}

bool TFrxEngine::AssignIndexed(const QStringList& path, const QVariantList& indices, const QVariant& value)
{
    auto* memo = path.size() >= 2 && indices.size() == 1 ? dynamic_cast<TFrxMemoView*>(m_report.m_layout.FindObject(path[0])) : nullptr;
    if (!memo || !IsLinesPath(path.mid(1)))
        return false;
    // The memo keeps one text, so it is taken apart, one line is replaced and the whole is joined
    // again with CR LF.
    QStringList lines = FrxMemoLines(memo->Text());
    lines[LineIndex(indices[0], lines.size(), false)] = FrxValueToText(value, FormatSettings());
    memo->SetText(lines.join(QLatin1String("\r\n")));
    ObjectChanged(memo);
    return true;
}

bool TFrxEngine::ObjectMethod(TFrxObject* obj, const QStringList& member, const QVariantList& args, QVariant& value)
{
    QStringList upper;
    for (const QString& m : member)
        upper << m.toUpper();
    // The lines of a memo, of a dialog page's memo control, and the items of its lists,
    // as the script library's string lists have them.
    auto* memo = dynamic_cast<TFrxMemoView*>(obj);
    QString listProp;
    // For dialog objects the list is kept in a text property: Items in "Items.Text", Lines in
    // whichever property the control has its text in.
    if (upper.size() == 2 && IsDialogObject(obj))
        listProp = upper[0] == QLatin1String("ITEMS") ? QStringLiteral("Items.Text")
                   : upper[0] == QLatin1String("LINES") ? ControlTextProp(obj) : QString();
    if ((memo || !listProp.isEmpty()) && upper.size() == 2
        && (!listProp.isEmpty() || upper[0] == QLatin1String("LINES") || upper[0] == QLatin1String("MEMO"))) {
        QStringList lines = FrxMemoLines(memo ? memo->Text() : obj->Prop(listProp));
        const QString& op = upper[1];
        auto text = [&](int i) { return FrxValueToText(args.value(i), FormatSettings()); };
        value = QVariant();
        if (op == QLatin1String("ADD") && args.size() == 1) {
            // Add answers with the new line's index, which is the number of lines before it.
            value = qint64(lines.size());
            lines << text(0);
        } else if (op == QLatin1String("CLEAR") && args.isEmpty()) {
            lines.clear();
        } else if (op == QLatin1String("DELETE") && args.size() == 1) {
            lines.removeAt(LineIndex(args[0], lines.size(), false));
        } else if (op == QLatin1String("INSERT") && args.size() == 2) {
            lines.insert(LineIndex(args[0], lines.size(), true), text(1));
        } else if (op == QLatin1String("INDEXOF") && args.size() == 1) {
            const QString wanted = text(0);
            // The search ignores case and gives -1 when nothing matches. Like Count it returns at
            // once, as there is nothing to write back.
            value = qint64(-1);
            for (qsizetype i = 0; i < lines.size(); ++i)
                if (lines[i].compare(wanted, Qt::CaseInsensitive) == 0) {
                    value = qint64(i);
                    break;
                }
            return true;
        } else if (op == QLatin1String("COUNT") && args.isEmpty()) {
            value = qint64(lines.size());
            return true;
        } else if ((op == QLatin1String("BEGINUPDATE") || op == QLatin1String("ENDUPDATE")) && args.isEmpty()) {
            return true;  // the text is set whole at each change anyway
        } else {
            return false;
        }
        // The changes above meet here: the list goes back as one text and the compiled view is
        // dropped.
        if (memo)
            memo->SetText(lines.join(QLatin1String("\r\n")));
        else
            obj->SetProp(listProp, lines.join(QLatin1String("\r\n")));
        ObjectChanged(obj);
        return true;
    }
    if (dynamic_cast<TFrxPictureView*>(obj) && args.size() == 1
        && (upper == QStringList{QStringLiteral("LOADFROMFILE")}
            || upper == QStringList{QStringLiteral("PICTURE"), QStringLiteral("LOADFROMFILE")})) {
        LoadPicture(obj, FrxValueToText(args[0], FormatSettings()));
        value = QVariant();
        return true;
    }
    return false;
}

// A picture the script loads: a file beside the layout only (FrxFileInFolder); another
// path, a missing file or one that is no picture is told and the picture stays as it was.
void TFrxEngine::LoadPicture(TFrxObject* obj, const QString& name)
{
    const QString folder = m_report.m_fileName.isEmpty() ? QString() : QFileInfo(m_report.m_fileName).absolutePath();
    QString why;
    // `why` stays empty when the name is accepted; otherwise it holds the reason for the warning
    // at the end.
    const QString path = FrxFileInFolder(folder, name, QStringLiteral("resim"), QStringLiteral("resmin"), why);
    if (why.isEmpty()) {
        try {
            static_cast<TFrxPictureView*>(obj)->LoadFromFile(path);
            ObjectChanged(obj);
            return;
        } catch (const EFrxError&) {
            why = QStringLiteral("dosya okunabilen bir resim değil");
        }
    }
    Warn(QStringLiteral("Betik: %1.LoadFromFile('%2') yapılmadı: %3; resim olduğu gibi basıldı.").arg(obj->Name(), name, why));
}

// The first match decides, in this order: fields of a bound dataset, Engine, system variables,
// report variables, layout variables, script globals, and objects of the layout. Since report
// variables go before layout ones, a value a script assigns covers the layout's expression.
bool TFrxEngine::ResolvePath(const QStringList& parts, QVariant& value)
{
    if (parts.isEmpty())
        return false;
    if (parts.size() == 2) {
        // A field of a bound dataset is found once a run and then read by its place.
        if (m_bindingsSeen != m_report.m_bindingsChanged) {
            m_fieldBindings.clear();
            m_fieldBindingsAt.clear();
            m_bindingsSeen = m_report.m_bindingsChanged;
        }
        // The quick way for a path met before: it is known by the address of its list data,
        // without comparing texts. The entry holds a copy of the list, and as Qt shares the data
        // between copies, that address cannot pass to another path while the entry exists.
        if (const auto at = m_fieldBindingsAt.find(parts.constData()); at != m_fieldBindingsAt.end()) {
            value = FieldValue(at->second);
            return true;
        }
        const auto bound = m_fieldBindings.find(parts);
        if (bound != m_fieldBindings.end()) {
            if (m_fieldBindingsAt.size() < kMaxCached)
                m_fieldBindingsAt.insert(parts.constData(), {parts, *bound});
            value = FieldValue(*bound);
            return true;
        }
        TBindingRef ref;
        if (Binding(parts[0], ref)) {
            const QString u1 = parts[1].toUpper();
            // RecordCount and Eof ask the dataset itself, unless it has a field of that name,
            // which then goes first.
            if (u1 == QLatin1String("RECORDCOUNT") || u1 == QLatin1String("EOF")) {
                QSet<QString> names;
                if (ref.Dataset->IsOpen())
                    for (const QString& f : ref.Dataset->FieldNames())
                        names.insert(f.toUpper());
                if (!names.contains(u1)) {
                    value = u1 == QLatin1String("EOF") ? QVariant(ref.Dataset->Eof()) : QVariant(ref.Dataset->RecordCount());
                    return true;
                }
            }
            TFieldBinding b;
            b.Ref = ref;
            b.Field = parts[1];
            b.Upper = UpperName(parts[1]);
            value = FieldValue(b);
            // The index is still unset when the value came from a kept row or the dataset is
            // closed; such a lookup is not stored, so the next one tries again.
            if (b.Index >= 0)
                m_fieldBindings.insert(parts, b);
            return true;
        }
    }
    // An object of the layout named Engine goes before the engine's own properties.
    if (parts.size() == 2 && parts[0].compare(QLatin1String("Engine"), Qt::CaseInsensitive) == 0
        && !m_report.m_layout.FindObject(parts[0]) && EngineProperty(parts[1].toUpper(), value))
        return true;
    if (parts.size() == 1) {
        const QString u = parts[0].toUpper();
        if (SystemVariable(u, value))
            return true;
        auto it = m_report.m_variables.constFind(u);
        if (it != m_report.m_variables.constEnd()) {
            value = *it;
            return true;
        }
        if (LayoutVariable(u, value))
            return true;
        // The script's own globals ("var Toplam: Extended;"), which memos show too.
        if (m_report.m_script.HasGlobal(u)) {
            value = m_report.m_script.Global(u);
            return true;
        }
    }
    if (TFrxObject* obj = m_report.m_layout.FindObject(parts[0]); obj && obj != m_report.m_layout.Root()) {
        if (parts.size() == 1) {
            value = obj->Name();
            return true;
        }
        return ObjectProperty(obj, parts.mid(1), value);
    }
    return false;
}

// Tried in turn: totals, Get and Set, a cross-tab's AddValue, methods of objects, functions the
// program registered, and routines of the script. False when none of them knows the name.
bool TFrxEngine::CallFunction(const TFrxExpr& call, IFrxEvalContext& evaluator, QVariant& value)
{
    const QString& u = call.UpperName;
    if (AggregateNames().contains(u)) {
        const int idx = AggregateIndex(call);
        if (idx >= 0) {
            value = AggregateValue(m_aggs[size_t(idx)]);
            return true;
        }
        // MIN and MAX of two plain values are ordinary functions and go on below. A total that was
        // not registered for the current band cannot be worked out here and is refused.
        const int bandArg = u == QLatin1String("COUNT") ? 0 : 1;
        const bool namesBand = call.Args.size() > bandArg && call.Args[bandArg]->Kind == TFrxExpr::Path
                               && call.Args[bandArg]->Parts.size() == 1
                               && m_report.m_layout.FindObject(call.Args[bandArg]->Parts[0])
                               && m_report.m_layout.FindObject(call.Args[bandArg]->Parts[0])->IsBand();
        if (namesBand || u == QLatin1String("COUNT") || u == QLatin1String("SUM") || u == QLatin1String("AVG"))
            throw EFrxError(QStringLiteral("%1 yalnızca rapor hazırlanırken bir bandın metin nesnesinde hesaplanır.").arg(call.Text));
    }
    if (u == QLatin1String("GET") && call.Args.size() == 1) {
        const QString name = FrxEvaluate(*call.Args[0], evaluator).toString();
        if (!ResolvePath({name}, value))
            throw EFrxError(QStringLiteral("Tanımsız değişken: %1").arg(name));
        return true;
    }
    if (u == QLatin1String("SET") && call.Args.size() == 2) {
        // Set writes a report variable even when none of that name exists yet, unlike Assign,
        // which takes known names only.
        const QString name = FrxEvaluate(*call.Args[0], evaluator).toString();
        m_report.m_variables.insert(name.toUpper(), FrxEvaluate(*call.Args[1], evaluator));
        value = QVariant();
        return true;
    }
    if (u.endsWith(QLatin1String(".ADDVALUE")) && call.Args.size() == 3) {
        // A cross-tab's value from the script: its row, column and cell values, each a
        // list in brackets (one a level) or one value.
        TFrxObject* cross = m_report.m_layout.FindObject(call.Name.section(QLatin1Char('.'), 0, -2));
        if (cross && (cross->ClassName() == QLatin1String("TfrxCrossView") || cross->ClassName() == QLatin1String("TfrxDBCrossView"))) {
            auto list = [&](const PFrxExpr& a) {
                QVariantList out;
                if (a->Kind == TFrxExpr::Set)
                    for (const PFrxExpr& m : a->Args)
                        out << FrxEvaluate(*m, evaluator);
                else
                    out << FrxEvaluate(*a, evaluator);
                return out;
            };
            m_crossValues[cross].push_back({list(call.Args[0]), list(call.Args[1]), list(call.Args[2])});
            value = QVariant();
            return true;
        }
    }
    if (call.Parts.size() >= 2) {
        if (TFrxObject* obj = m_report.m_layout.FindObject(call.Parts[0]); obj && obj != m_report.m_layout.Root()) {
            QVariantList args;
            for (const PFrxExpr& a : call.Args)
                args << FrxEvaluate(*a, evaluator);
            if (ObjectMethod(obj, call.Parts.mid(1), args, value))
                return true;
        }
    }
    auto fn = m_report.m_functions.constFind(u);
    if (fn != m_report.m_functions.constEnd()) {
        QVariantList args;
        for (const PFrxExpr& a : call.Args)
            args << FrxEvaluate(*a, evaluator);
        value = (*fn)(args);
        return true;
    }
    if (m_report.m_script.HasRoutine(call.Name)) {
        QVariantList args;
        for (const PFrxExpr& a : call.Args)
            args << FrxEvaluate(*a, evaluator);
        m_report.m_script.Call(call.Name, args, *this, &value);
        return true;
    }
    return false;
}

bool TFrxEngine::Undefined(const QString& name, QVariant& value)
{
    return m_report.m_onGetValue && m_report.m_onGetValue(name, value);
}

bool TFrxEngine::Assign(const QStringList& path, const QVariant& value)
{
    if (path.isEmpty())
        return false;
    if (path.size() == 1) {
        // A plain name is accepted only if the report or the layout knows it. The value of a
        // layout variable goes into the report's variables, which are read first, so the layout
        // keeps its expression.
        const QString u = path[0].toUpper();
        ReadLayoutVariables();
        if (m_report.m_variables.contains(u) || m_layoutVars.contains(u)) {
            m_report.m_variables.insert(u, value);
            return true;
        }
        return false;
    }
    TFrxObject* obj = m_report.m_layout.FindObject(path[0]);
    if (!obj)
        return false;
    const QString prop = StoredName(path.mid(1).join(QLatin1Char('.')));
    const QString u = prop.toUpper();
    // Controls go first, as their text, date and choice are stored in other forms than a view's.
    if (AssignDialogProperty(obj, u, value, FormatSettings())) {
        ObjectChanged(obj);
        return true;
    }
    if (u == QLatin1String("TEXT") || u == QLatin1String("LINES.TEXT") || u == QLatin1String("MEMO.TEXT")) {
        auto* memo = dynamic_cast<TFrxMemoView*>(obj);
        if (!memo)
            return false;
        memo->SetText(FrxValueToText(value, FormatSettings()));
    } else if (u == QLatin1String("VISIBLE")) {
        obj->SetVisible(FrxToBool(value));
    } else if (u == QLatin1String("ORIENTATION")) {
        auto* page = dynamic_cast<TFrxPage*>(obj);
        if (!page)
            return false;
        // Takes the name or its number: "poLandscape" or 1 turns the page on its side, another
        // value sets it upright.
        page->SetLandscape(value.toString() == QLatin1String("poLandscape") || (FrxIsNumber(value) && value.toInt() == 1));
    } else if (u == QLatin1String("LEFT") || u == QLatin1String("TOP") || u == QLatin1String("WIDTH") || u == QLatin1String("HEIGHT")) {
        obj->SetNumProp(prop.left(1).toUpper() + prop.mid(1).toLower(), FrxToDouble(value));
    } else if (value.typeId() == QMetaType::Bool) {
        obj->SetBoolProp(prop, value.toBool());
    } else if (u == QLatin1String("FONT.SIZE") && !obj->HasProp(QStringLiteral("Font.Size")) && obj->HasProp(QStringLiteral("Font.Height"))) {
        // The layouts keep the size as the font's height in pixels.
        obj->SetNumProp(QStringLiteral("Font.Height"), -qRound(FrxToDouble(value) * 96.0 / 72.0));
    } else if (u == QLatin1String("FONT.STYLE") || u == QLatin1String("FRAME.TYP")) {
        // The set is stored as a number, the form FontStyleMask and FrameMask take first: [fsBold,
        // fsItalic] is written as "3".
        obj->SetProp(u == QLatin1String("FONT.STYLE") ? QStringLiteral("Font.Style") : QStringLiteral("Frame.Typ"),
                     QString::number(qint64(FrxToDouble(FlagMask(value)))));
    } else {
        // The file's own spelling when the property is there, e.g. "Font.Color".
        QString name = prop;
        for (const auto& p : obj->Props())
            if (p.first.compare(prop, Qt::CaseInsensitive) == 0)
                name = p.first;
        obj->SetProp(name, FrxIsNumber(value) ? QString::number(value.toDouble(), 'g', 15) : FrxValueToText(value, FormatSettings()));
    }
    // The change may affect fonts, colours or text, so the compiled view goes and the next
    // printing sees the new value.
    ObjectChanged(obj);
    return true;
}
