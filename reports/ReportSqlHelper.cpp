/*
 * Holds the column model of the report grids, moves it to and from a layout text, and prepares the
 * SQL around a report. LoadGridLayout parses the text into sections and applies each to the view's
 * columns, collecting summaries and default values in the design; SaveGridLayout writes the same
 * keys from both. Sections find their column by field name, the design's entries by component
 * name. SyncGridColumns matches the columns to the dataset. Lookup queries and field lists pass a
 * read-only check before they run, while WrapWhere and WrapOrderBy just build text.
 */
#include "ReportSqlHelper.h"

#include "DDSet.h"
#include "FilterSql.h"
#include "FSDM.h"
#include "FrmFilter.h"
#include "Messages.h"
#include "SqlGuard.h"
#include "ZenkoraDB.h"
#include "ZnqReportDesigner.h"

#include <QStringDecoder>
#include <algorithm>

const QString LookupComboBoxProperties = QStringLiteral("TcxLookupComboBoxProperties");
const QString DateEditProperties = QStringLiteral("TcxDateEditProperties");
const QString CheckBoxProperties = QStringLiteral("TcxCheckBoxProperties");
const QString CurrencyEditProperties = QStringLiteral("TcxCurrencyEditProperties");
const QString TextEditProperties = QStringLiteral("TcxTextEditProperties");

TZnqGridSumItem TZnqGridSumItem::CreateItem(const QString& AColumnName, const QString& AFormat, int AKind, int APosition)
{
    TZnqGridSumItem item;
    item.ColumnName = AColumnName;
    item.Format = AFormat;
    item.Kind = AKind;
    item.Position = APosition;
    return item;
}

// --- View ------------------------------------------------------------------------------

TZnqGridView::TZnqGridView(QObject* owner, bool serverMode) : QObject(owner), m_serverMode(serverMode) {}

TDDSet* TZnqGridView::DataSet() const
{
    return m_dataSet;
}

void TZnqGridView::SetDataSet(TDDSet* dataSet)
{
    m_dataSet = dataSet;
}

int TZnqGridView::ColumnByField(const QString& fieldName) const
{
    for (int i = 0; i < Columns.size(); ++i)
        if (Columns[i].FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Matches the exact letter case, unlike ColumnByField, because the name is the key under which the
// design keeps default values and sum items.
int TZnqGridView::ColumnByName(const QString& name) const
{
    for (int i = 0; i < Columns.size(); ++i)
        if (Columns[i].Name == name)
            return i;
    return -1;
}

QString TZnqGridView::uniqueName(const QString& fieldName) const
{
    // Component names are identifiers: the field's letters and digits after the view's name.
    QString base = objectName().isEmpty() ? QStringLiteral("cxGridColumn") : objectName();
    for (const QChar c : fieldName)
        base += c.isLetterOrNumber() || c == u'_' ? c : QChar(u'_');
    QString name = base;
    // "CARI KOD" and "CARI-KOD" both become "cxGridColumnCARI_KOD" in a view without a name; the
    // second one added gets "cxGridColumnCARI_KOD1".
    for (int n = 1; ColumnByName(name) >= 0; ++n)
        name = base + QString::number(n);
    return name;
}

// The returned reference points into Columns, so it must not be used after another column is
// added, moved or removed.
TZnqGridColumn& TZnqGridView::AddColumn(const QString& fieldName)
{
    TZnqGridColumn c;
    c.FieldName = fieldName;
    c.Caption = fieldName;
    c.Name = uniqueName(fieldName);
    c.ID = m_nextId++;
    Columns << c;
    return Columns.last();
}

void TZnqGridView::MoveColumn(int from, int to)
{
    if (from < 0 || from >= Columns.size())
        return;
    // With five columns a target of 9 becomes 4. The check above has already ruled out an empty
    // list, for which the upper bound would be -1.
    to = std::clamp(to, 0, int(Columns.size()) - 1);
    Columns.move(from, to);
}

TZnqGridView* CreateServerModeView(QObject* owner)
{
    return new TZnqGridView(owner, true);
}

TZnqGridView* CreateServerModeViewOn(QObject* owner, TDDSet* source)
{
    auto* view = new TZnqGridView(owner, true);
    view->SetDataSet(source);
    return view;
}

TZnqGridView* CreateDBTableView(QObject* owner, TDDSet* query)
{
    auto* view = new TZnqGridView(owner, false);
    view->SetDataSet(query);
    return view;
}

// Clears the caller's pointer before the view is destroyed, so nothing reaches a half-deleted view
// through it and a second call does nothing. The dataset is detached, not deleted.
void FreeGridView(TZnqGridView*& view)
{
    if (!view)
        return;
    TZnqGridView* v = view;
    view = nullptr;
    v->SetDataSet(nullptr);
    delete v;
}

// Adds a column for each field that has none, then drops columns whose field is gone. Existing
// columns keep their caption, width and place.
void SyncGridColumns(TZnqGridView& view)
{
    TDDSet* ds = view.DataSet();
    if (!ds)
        return;
    for (int i = 0; i < ds->FieldCount(); ++i) {
        const TField* f = ds->Field(i);
        if (view.ColumnByField(f->FieldName()) < 0) {
            TZnqGridColumn& c = view.AddColumn(f->FieldName());
            c.Caption = f->DisplayLabel();
        }
    }
    // A dataset that is not open removes nothing, so columns made from a layout survive until the
    // real fields are known.
    if (!ds->Active())
        return;
    // Runs backwards because a removal shifts only the positions already visited.
    for (int i = int(view.Columns.size()) - 1; i >= 0; --i)
        if (!ds->FindField(view.Columns[i].FieldName))
            view.Columns.removeAt(i);
}

// The pointers lead into view.Columns and hold only until that list changes. The stable sort keeps
// grid order between columns with the same SortIndex.
QList<const TZnqGridColumn*> SortedColumns(const TZnqGridView& view)
{
    QList<const TZnqGridColumn*> sorted;
    for (const TZnqGridColumn& c : view.Columns)
        if (c.SortOrder != 0)
            sorted << &c;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TZnqGridColumn* a, const TZnqGridColumn* b) { return a->SortIndex < b->SortIndex; });
    return sorted;
}

// Gives the list without the words ORDER BY, as WrapOrderBy expects it. With A at SortIndex 1
// ascending and B at SortIndex 0 descending, B comes first with DESC and A follows. Without sorted
// columns the text is empty and WrapOrderBy leaves the SQL alone.
QString GetOrderByClause(const TZnqGridView& view)
{
    QStringList items;
    for (const TZnqGridColumn* c : SortedColumns(view))
        items << FilterIdent(c->FieldName) + (c->SortOrder != 1 ? QStringLiteral(" DESC ") : QString());
    return items.join(QLatin1Char(','));
}

// --- Layout text ---------------------------------------------------------------------------

namespace {

// The array index is the Position of a sum item: 0 footer, 1 group footer, 2 group. Both key
// arrays must keep this order, for saving and loading alike.
const char* const SummaryKindKeys[3] = {"Summary.FooterKind", "Summary.GroupFooterKind", "Summary.GroupKind"};
const char* const SummaryFormatKeys[3] = {"Summary.FooterFormat", "Summary.GroupFooterFormat", "Summary.GroupFormat"};

using LayoutSection = TLayoutSection;

QList<LayoutSection> parseLayout(const QByteArray& bytes)
{
    return ParseLayoutSections(bytes);
}

bool knownProperties(const QString& name)
{
    return name == LookupComboBoxProperties || name == DateEditProperties || name == CheckBoxProperties ||
           name == CurrencyEditProperties || name == TextEditProperties;
}

// Text-edit properties and those derived from them carry a display format; a check box does not.
bool hasDisplayFormat(const QString& properties)
{
    return !properties.isEmpty() && properties != CheckBoxProperties;
}

// Raised for a layout value outside its range; LoadGridLayout catches it and turns it into a
// message.
class ELayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Applies one section to its column, creating the column when the field has none yet. Values are
// set as they are read, so a section that throws midway leaves its earlier settings in place.
void applySection(TZnqGridView& view, const LayoutSection& s, TZnqGridDesign& design)
{
    int at = view.ColumnByField(s.name);
    if (at < 0) {
        view.AddColumn(s.name);
        at = int(view.Columns.size()) - 1;
    }
    {
        TZnqGridColumn& c = view.Columns[at];
        c.Caption = s.text("Caption", c.Caption);
    }
    // Sections are saved in grid order, so applying them one after another rebuilds it: with A,B,C
    // on screen and C,A,B stored, C moves to 0 and the others already stand right.
    const int index = s.integer("Index", at);
    if (index < 0)
        throw ELayoutError("Index");
    view.MoveColumn(at, index);
    // The column is looked up again because MoveColumn may have clamped the index, and a reference
    // taken before the move would now show another column.
    at = view.ColumnByField(s.name);
    TZnqGridColumn& c = view.Columns[at];
    c.Visible = s.integer("Visible", c.Visible ? 1 : 0) != 0;
    c.GroupIndex = s.integer("GroupIndex", c.GroupIndex);
    c.SortOrder = s.integer("SortOrder", c.SortOrder);
    if (c.SortOrder < 0 || c.SortOrder > 2)
        throw ELayoutError("SortOrder");
    c.SortIndex = s.integer("SortIndex", c.SortIndex);
    c.Width = s.integer("Width", c.Width);
    c.HeaderHint = s.text("AlternateCaption", c.HeaderHint);
    c.Tag = s.integer("Tag", c.Tag);
    const QString d1 = s.text("DefaultValue1");
    const QString d2 = s.text("DefaultValue2");
    if (!d1.isEmpty())
        design.DefaultValues.insert(c.Name, d1);
    if (!d2.isEmpty())
        design.DefaultValues2.insert(c.Name, d2);
    // An empty entry keeps the column's present editor; a name outside the five known ones is an
    // error.
    const QString properties = s.text("Properties").trimmed();
    if (!properties.isEmpty()) {
        if (!knownProperties(properties))
            throw ELayoutError("Properties");
        c.Properties = properties;
    }
    const QString keys = s.text("Properties.KeyFieldNames");
    if (!keys.isEmpty())
        c.KeyFieldNames = keys;
    const QString list = s.text("Properties.ListFieldNames");
    if (!list.isEmpty())
        c.ListFieldNames = list;
    const QString format = s.text("Properties.DisplayFormat");
    if (!format.isEmpty())
        c.DisplayFormat = format;
    // SaveGridLayout writes -1 where the setting does not apply, so a negative number leaves the
    // column's own value, here and for the alignment.
    const int kind = s.integer("Properties.Kind", -1);
    if (kind >= 0)
        c.DateKind = kind;
    const int alignment = s.integer("Properties.Alignment", -1);
    if (alignment >= 0)
        c.Alignment = alignment;
    // A missing key reads as 0 and clears the column's summary at that position. Any other kind
    // goes both into the column and into the design's items, from which the next save is made.
    for (int p = 0; p < 3; ++p) {
        const int k = s.integer(SummaryKindKeys[p], 0);
        if (k < 0 || k > 5)
            throw ELayoutError("Summary");
        c.SummaryKind[p] = k;
        c.SummaryFormat[p] = s.text(SummaryFormatKeys[p]);
        if (k != 0)
            design.SummaryItems << TZnqGridSumItem::CreateItem(c.Name, c.SummaryFormat[p], k, p);
    }
}

} // namespace

// Writes one section per column in grid order. Summaries and default values come from the design,
// not from the columns, so a summary changed only in SummaryKind is not saved. Without a view or
// columns the old layout text stays.
void SaveGridLayout(const TZnqGridView* view, TZnqGridDesign& design)
{
    if (!view || view->Columns.isEmpty())
        return;
    QString text;
    auto line = [&](const QString& key, const QString& value) { text += key + QLatin1Char('=') + value + QStringLiteral("\r\n"); };
    for (int i = 0; i < view->Columns.size(); ++i) {
        const TZnqGridColumn& c = view->Columns[i];
        const bool hasProperties = !c.Properties.isEmpty();
        text += QLatin1Char('[') + c.FieldName + QStringLiteral("]\r\n");
        // The position in the list is stored, not a field of the column; applySection moves the
        // column back to it.
        line(QStringLiteral("Index"), QString::number(i));
        line(QStringLiteral("ID"), QString::number(c.ID));
        line(QStringLiteral("Caption"), c.Caption);
        line(QStringLiteral("FieldName"), c.FieldName);
        line(QStringLiteral("Visible"), c.Visible ? QStringLiteral("1") : QStringLiteral("0"));
        line(QStringLiteral("Width"), QString::number(c.Width));
        line(QStringLiteral("GroupIndex"), QString::number(c.GroupIndex));
        line(QStringLiteral("SortOrder"), QString::number(c.SortOrder));
        line(QStringLiteral("SortIndex"), QString::number(c.SortIndex));
        line(QStringLiteral("AlternateCaption"), c.HeaderHint);
        line(QStringLiteral("Tag"), QString::number(c.Tag));
        line(QStringLiteral("DefaultValue1"), design.DefaultValues.value(c.Name));
        line(QStringLiteral("DefaultValue2"), design.DefaultValues2.value(c.Name));
        line(QStringLiteral("Properties"), c.Properties);
        const bool lookup = c.Properties == LookupComboBoxProperties;
        line(QStringLiteral("Properties.KeyFieldNames"), lookup ? c.KeyFieldNames : QString());
        line(QStringLiteral("Properties.ListFieldNames"), lookup ? c.ListFieldNames : QString());
        line(QStringLiteral("Properties.DisplayFormat"), hasDisplayFormat(c.Properties) ? c.DisplayFormat : QString());
        line(QStringLiteral("Properties.Kind"), QString::number(c.Properties == DateEditProperties ? c.DateKind : -1));
        line(QStringLiteral("Properties.Alignment"), QString::number(hasProperties ? c.Alignment : -1));
        // The first item for a column and position wins. A position without an item writes no key,
        // which loading reads as no summary.
        for (int p = 0; p < 3; ++p)
            for (const TZnqGridSumItem& item : design.SummaryItems)
                if (item.ColumnName == c.Name && item.Position == p) {
                    line(QLatin1String(SummaryKindKeys[p]), QString::number(item.Kind));
                    line(QLatin1String(SummaryFormatKeys[p]), item.Format);
                    break;
                }
        text += QStringLiteral("\r\n");
    }
    // The leading bytes are the UTF-8 byte order mark, which ParseLayoutSections strips again.
    design.GridDesign = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

void LoadGridLayout(TZnqGridView* view, TZnqGridDesign& design)
{
    if (!view || design.GridDesign.isEmpty())
        return;
    // Emptied only once there is a layout to read, because applySection appends sum items and a
    // second load would double them.
    design.SummaryItems.clear();
    design.DefaultValues.clear();
    design.DefaultValues2.clear();
    for (const LayoutSection& s : parseLayout(design.GridDesign)) {
        try {
            applySection(*view, s, design);
        } catch (const ELayoutError&) {
            // Loading stops at the first bad section; what the sections before it set remains, and
            // the later ones are not applied.
            ShowMsg(QStringLiteral("Grid tasarım okunurken hata oluştu.\r   Alan : ") + s.name);
            return;
        }
    }
}

// Carries the design's sum items over to the columns. An item is passed over when its column is
// gone, its kind is 0 or its position is not 0 to 2.
void ApplySummaryItems(TZnqGridView& view, const TZnqGridDesign& design)
{
    for (const TZnqGridSumItem& item : design.SummaryItems) {
        const int at = view.ColumnByName(item.ColumnName);
        if (at < 0 || item.Kind == 0 || item.Position < 0 || item.Position > 2)
            continue;
        TZnqGridColumn& c = view.Columns[at];
        // A column that already has this kind keeps its own format; the item's format comes only
        // with a change of kind.
        if (c.SummaryKind[item.Position] != item.Kind) {
            c.SummaryKind[item.Position] = item.Kind;
            c.SummaryFormat[item.Position] = item.Format;
        }
    }
}

// --- Lookups and field lists ---------------------------------------------------------------

QString LookupSql(const TZnqGridColumn& column)
{
    const QString hint = column.HeaderHint.trimmed();
    // A hint with SELECT in it is taken as the whole query, otherwise as the name of the table to
    // read.
    if (hint.toUpper().contains(QLatin1String("SELECT")))
        return hint;
    const QString keys = column.KeyFieldNames.trimmed();
    const QString list = column.ListFieldNames.trimmed();
    // Hint "CARI" with key "KOD" and list "AD" gives "SELECT KOD,AD FROM CARI"; if either name
    // list is empty, it gives "SELECT * FROM CARI".
    const QString fields = !keys.isEmpty() && !list.isEmpty() ? keys + QLatin1Char(',') + list : QStringLiteral("*");
    return QStringLiteral("SELECT ") + fields + QStringLiteral(" FROM ") + hint;
}

void PrepareLookupColumns(TZnqGridView& view, TZenkoraDB& reportConnection)
{
    for (int i = int(view.Columns.size()) - 1; i >= 0; --i) {
        TZnqGridColumn& c = view.Columns[i];
        if (c.HeaderHint.trimmed().isEmpty() || c.Properties != LookupComboBoxProperties)
            continue;
        // A fresh result is set before the checks, so a refused or failing lookup ends with no
        // rows instead of those of an earlier run, and the remaining columns are still prepared.
        c.LookupRows = std::make_shared<TQueryResult>();
        const QString sql = LookupSql(c);
        const QString failed = c.Caption + QStringLiteral(" için oluşturulan SQL hatalı.\r\r") + sql;
        // The hint comes from a stored layout: only a single reading statement runs.
        QString why;
        if (!IsReadOnlySelect(sql, &why)) {
            ShowMsg(failed + QStringLiteral("\r\r") + why);
            continue;
        }
        try {
            *c.LookupRows = reportConnection.OpenQuery(sql);
        } catch (const EDatabaseError& e) {
            *c.LookupRows = TQueryResult();
            ShowMsg(failed);
        }
    }
}

// Without a connection the main one of FSDM is used; when that is missing too, the check has only
// the text to go by. A refusal raises EReportError with the reason.
void RequireReadOnlyReportSql(const QString& sql, TZenkoraDB* db)
{
    if (!db && FSDM)
        db = FSDM->DB;
    QString why;
    if (!(db ? IsReadOnlyQuery(*db, sql, &why) : IsReadOnlySelect(sql, &why)))
        throw EReportError(QStringLiteral("Raporun SQL'i çalıştırılmadı: ") + why);
}

QStringList GetSqlFieldList(const QString& sql, TZenkoraDB& connection)
{
    // Neither the wrapped query nor the text as it stands runs unless it only reads.
    RequireReadOnlyReportSql(sql, &connection);
    const QString prefix = QStringLiteral("--- Field listesini getir toplam 1 kayıt\r");
    TQueryResult r;
    // The wrapper closes on a new line because a "--" comment at the end of the SQL would swallow
    // the bracket. Any database error leads to the second attempt, so an SQL that is wrong in
    // itself fails again there and that error reaches the caller.
    try {
        // One row at most: only the columns are wanted.
        r = connection.OpenQuery(prefix + QStringLiteral("SELECT TOP 1 * FROM (") + sql + QStringLiteral("\n) T"));
    } catch (const EDatabaseError&) {
        // The server takes no ORDER BY inside a derived table: such an SQL is read as it is.
        r = connection.OpenQuery(prefix + sql);
    }
    QStringList names;
    for (int i = 0; i < r.record.count(); ++i)
        names << r.record.fieldName(i);
    return names;
}

void NewGuid(QUuid& guid)
{
    const QUuid g = QUuid::createUuid();
    // If no GUID could be made, the caller's value is kept.
    if (!g.isNull())
        guid = g;
}

// --- Wrappers and names ----------------------------------------------------------------------

QString WrapWhere(const QString& sql, const QString& where)
{
    if (where.isEmpty())
        return sql;
    // Both texts go into one arg() call, which fills the places in a single pass. Chained calls
    // would also replace a "%2" that happens to stand inside the report's SQL, as in a LIKE
    // pattern.
    return QStringLiteral("SELECT TOP 100 PERCENT * FROM (%1) T WHERE %2 ").arg(sql, where);
}

QString WrapWhere(const QString& sql, const TfrmFilter& frame)
{
    return WrapWhere(sql, frame.GetWhere());
}

QString WrapOrderBy(const QString& sql, const QString& orderBy)
{
    if (orderBy.isEmpty())
        return sql;
    // SQL Server takes an ORDER BY inside a derived table only together with TOP, so TOP 100
    // PERCENT lets this result be wrapped again.
    return QStringLiteral("SELECT TOP 100 PERCENT * FROM (") + sql + QStringLiteral(") T ORDER BY ") + orderBy;
}

// "CARI_KOD ADI" becomes "Cari Kod Adi". Only A to Z change case; letters such as "İ" or "Ş" stay
// as they are.
QString PrettifyName(const QString& name)
{
    QString s = name;
    for (QChar& c : s)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    auto upper = [](QChar& c) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    };
    if (!s.isEmpty())
        upper(s[0]);
    for (int i = 1; i < s.size(); ++i)
        if (s[i - 1] == u' ' || s[i - 1] == u'_') {
            s[i - 1] = u' ';
            upper(s[i]);
        }
    return s;
}

// Overwrites labels set before. SyncGridColumns copies a label only into a column it adds, so this
// has to run before it to show in the grid.
void PrettifyFieldLabels(TDDSet& dataSet)
{
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        dataSet.Field(i)->SetDisplayLabel(PrettifyName(dataSet.Field(i)->FieldName()));
}

void PrettifyColumnCaptions(TZnqGridView& view)
{
    // Only a caption that still equals the field name is changed, so one set by the user or a
    // layout stays.
    for (TZnqGridColumn& c : view.Columns)
        if (!c.Caption.isEmpty() && c.Caption == c.FieldName)
            c.Caption = PrettifyName(c.FieldName);
}

// Tells a key stored with an empty value from one that is not there, which text() with its usual
// default cannot.
bool TLayoutSection::has(const char* key) const
{
    for (const auto& [k, v] : values)
        if (k.compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The first entry with the key counts. A key with an empty value returns that empty text, not the
// default.
QString TLayoutSection::text(const char* key, const QString& def) const
{
    for (const auto& [k, v] : values)
        if (k.compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
            return v;
    return def;
}

// A missing key, an empty value, a text that is no number and a number too large for int all give
// the default.
int TLayoutSection::integer(const char* key, int def) const
{
    bool ok = false;
    const int n = text(key).trimmed().toInt(&ok);
    return ok ? n : def;
}

QList<TLayoutSection> ParseLayoutSections(const QByteArray& bytes)
{
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QString text = QString::fromUtf8(data);
    QList<TLayoutSection> sections;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // The trimmed copy serves to recognise the line; values are cut from the untrimmed one, so
        // blanks after "=" are kept.
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
            continue;
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            const QString name = t.mid(1, t.size() - 2);
            // A repeated section is added without a name to catch the lines below it, which would
            // otherwise join the section before. Nameless sections are removed at the end.
            bool seen = false;
            for (const TLayoutSection& s : sections)
                seen = seen || s.name.compare(name, Qt::CaseInsensitive) == 0;
            // A repeated section adds nothing: the first one is the one read.
            sections << TLayoutSection{seen ? QString() : name, {}};
            continue;
        }
        // Only the first "=" divides the line, so a value such as "SELECT A FROM B WHERE C=1"
        // stays whole. Lines without "=" or ahead of the first section are dropped.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0 || sections.isEmpty())
            continue;
        sections.last().values << qMakePair(line.left(eq).trimmed(), line.mid(eq + 1));
    }
    sections.erase(std::remove_if(sections.begin(), sections.end(), [](const TLayoutSection& s) { return s.name.isEmpty(); }),
                   sections.end());
    return sections;
}

// These numbers stand in saved layouts, so changing one would alter the meaning of layouts already
// stored. Zero and unknown numbers mean no summary.
TSummaryKind GridSummaryKind(int storedKind)
{
    switch (storedKind) {
    case 1: return TSummaryKind::Sum;
    case 2: return TSummaryKind::Min;
    case 3: return TSummaryKind::Max;
    case 4: return TSummaryKind::Count;
    case 5: return TSummaryKind::Average;
    default: return TSummaryKind::None;
    }
}
