/*
 * Holds the report layout being designed and carries out the edits on it as undoable steps. An
 * edit finds its objects by name, calls Begin to store the serialized layout and the selection,
 * changes the tree, and calls Done, which marks the document modified and emits Changed. Undo and
 * Redo exchange whole snapshots through Restore, which parses the layout again; the selection is
 * therefore kept as names and not as pointers. Edits that add, remove, reorder or resize bands
 * also call Restack, which derives band positions from their order and heights. Methods that
 * change the selection emit SelectionChanged after Done.
 */
#include "FrxDesignDocument.h"

#include "FrxChartModel.h"
#include "FrxPrepared.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// The undo history keeps this many steps.
constexpr size_t kUndoDepth = 200;
// Space left between bands on the design page.
constexpr double kBandGap = 22;

// The layout of a new document: a data page and one empty A4 portrait page with 10 mm margins and
// no bands. The character references in ScriptText are carriage return and line feed, so the
// script starts as "begin", an empty line and "end.".
const char* const kStarting = R"FR3(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.0" ScriptLanguage="PascalScript" PrintOptions.Printer="Default" ScriptText.Text="begin&#13;&#10;&#13;&#10;end.">
<Datasets>
<item DataSetName="frDB"/>
</Datasets>
<Variables/>
<TfrxDataPage Name="Data" Height="1000" Width="1000"/>
<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10" Orientation="poPortrait"/>
</TfrxReport>
)FR3";

// The name prefix of a new object of the class ("TfrxMemoView" -> "Memo").
QString PrefixOf(const QString& className)
{
    // The order of the cuts matters, since "DMP" is at the start only once "Tfrx" is gone:
    // "TfrxDMPMemoView" becomes "DMPMemoView", "MemoView", then "Memo". A dot-matrix memo thus
    // shares its prefix, and its numbering, with an ordinary one.
    QString p = className;
    if (p.startsWith(QLatin1String("Tfrx")))
        p = p.mid(4);
    if (p.startsWith(QLatin1String("DMP")))
        p = p.mid(3);
    if (p.endsWith(QLatin1String("View")))
        p.chop(4);
    if (p == QLatin1String("BarCode"))
        p = QStringLiteral("BarCode");
    return p.isEmpty() ? QStringLiteral("Object") : p;
}

// Finds the child by address, not by name; -1 when it is not a direct child of the parent.
int IndexIn(const TFrxObject* parent, const TFrxObject* child)
{
    const auto& kids = parent->Children();
    for (size_t i = 0; i < kids.size(); ++i)
        if (kids[i].get() == child)
            return int(i);
    return -1;
}

// Puts the child at `index` among its parent's children (the model only appends).
void MoveChildTo(TFrxObject* parent, TFrxObject* child, int index)
{
    // Empties the parent, reorders the list and adds everyone back. The index counts places after
    // the child has been taken out: in A B C D, moving A to 2 gives B C A D. An index too large
    // means the end. The child must belong to the parent, since the search result is used
    // unchecked. Objects change hands by unique_ptr, so pointers to them stay valid.
    std::vector<std::unique_ptr<TFrxObject>> all;
    while (!parent->Children().empty())
        all.push_back(parent->TakeChild(parent->Children().front().get()));
    auto it = std::find_if(all.begin(), all.end(), [child](const auto& p) { return p.get() == child; });
    std::unique_ptr<TFrxObject> moved = std::move(*it);
    all.erase(it);
    index = std::clamp(index, 0, int(all.size()));
    all.insert(all.begin() + index, std::move(moved));
    for (auto& c : all)
        parent->AddChild(std::move(c));
}

// A deep copy with class, properties, inner text and children. Names are copied as they are, so
// the copy must not join the same layout before Paste has renamed the taken ones.
std::unique_ptr<TFrxObject> CloneTree(const TFrxObject& obj)
{
    auto copy = TFrxObject::Create(obj.ClassName());
    for (const auto& [name, value] : obj.Props())
        copy->SetProp(name, value);
    copy->SetInnerText(obj.InnerText());
    for (const auto& child : obj.Children())
        copy->AddChild(CloneTree(*child));
    return copy;
}

// Rounds to the nearest grid line: with a grid of 4, 13 becomes 12 and 14 becomes 16. A grid of
// zero or less leaves the value alone.
double Snap(double v, double grid)
{
    return grid > 0 ? std::round(v / grid) * grid : v;
}

// Rounds to hundredths first, so 33.3333 is written "33.33" and 100 is written "100"; what is read
// back can differ slightly from the value passed in.
QString Num(double v)
{
    // Layout numbers are written with a dot and without trailing zeros.
    return QString::number(std::round(v * 100) / 100, 'g', 12);
}

// Builds a readable path such as "TfrxReport/TfrxReportPage[Page1]"; an object without a name
// shows only its class.
QString PathOf(const TFrxObject& obj, const QString& parentPath)
{
    const QString name = obj.Name();
    return parentPath + (parentPath.isEmpty() ? QString() : QStringLiteral("/")) + obj.ClassName()
           + (name.isEmpty() ? QString() : QStringLiteral("[%1]").arg(name));
}

// Walks both trees together and adds a line for each difference. Children are paired by position,
// not by name, so an object inserted at the front shows up as a difference in the pairs after it.
// When the classes differ, the one line stands for the whole subtree and the walk goes no deeper.
void Compare(const TFrxObject& a, const TFrxObject& b, const QString& parentPath, QStringList& out)
{
    const QString path = PathOf(a, parentPath);
    if (a.ClassName() != b.ClassName()) {
        out << QStringLiteral("%1: element %2 became %3").arg(path, a.ClassName(), b.ClassName());
        return;
    }
    // The lookups by name make the order of properties irrelevant: the same properties written in
    // another order give no difference.
    QHash<QString, QString> pa, pb;
    for (const auto& [n, v] : a.Props())
        pa.insert(n, v);
    for (const auto& [n, v] : b.Props())
        pb.insert(n, v);
    for (const auto& [n, v] : a.Props()) {
        if (!pb.contains(n))
            out << QStringLiteral("%1@%2: removed").arg(path, n);
        else if (pb.value(n) != v)
            out << QStringLiteral("%1@%2: \"%3\" -> \"%4\"").arg(path, n, v, pb.value(n));
    }
    for (const auto& [n, v] : b.Props())
        if (!pa.contains(n))
            out << QStringLiteral("%1@%2: added \"%3\"").arg(path, n, v);
    if (a.InnerText() != b.InnerText())
        out << QStringLiteral("%1: text \"%2\" -> \"%3\"").arg(path, a.InnerText(), b.InnerText());
    // With three children against two, the first two pairs are compared and the third is reported
    // as removed; the other way round it is reported as added.
    const auto& ka = a.Children();
    const auto& kb = b.Children();
    const size_t common = std::min(ka.size(), kb.size());
    for (size_t i = 0; i < common; ++i)
        Compare(*ka[i], *kb[i], path, out);
    for (size_t i = common; i < ka.size(); ++i)
        out << QStringLiteral("%1: child removed").arg(PathOf(*ka[i], path));
    for (size_t i = common; i < kb.size(); ++i)
        out << QStringLiteral("%1: child added").arg(PathOf(*kb[i], path));
}

// A memo's text goes where the memo keeps it: "Text", or the plain-text forms other
// designers write ("Memo.UTF8W", "Memo.Text"); any other form is replaced by "Text".
void SetMemoText(TFrxMemoView* memo, const QString& text)
{
    // The first form found wins, so a memo that has both "Text" and "Memo.Text" gets only "Text"
    // changed.
    for (const char* name : {"Text", "Memo.UTF8W", "Memo.Text"})
        if (memo->HasProp(QLatin1String(name))) {
            memo->SetProp(QLatin1String(name), text);
            return;
        }
    memo->SetText(text);
}

// The element names objects have on a paper page and on a dot-matrix page.
const std::pair<QLatin1StringView, QLatin1StringView> kDotMatrixClasses[] = {
    {QLatin1StringView("TfrxReportPage"), QLatin1StringView("TfrxDMPPage")},
    {QLatin1StringView("TfrxMemoView"), QLatin1StringView("TfrxDMPMemoView")},
    {QLatin1StringView("TfrxLineView"), QLatin1StringView("TfrxDMPLineView")},
    {QLatin1StringView("TfrxShapeView"), QLatin1StringView("TfrxDMPShapeView")},
};

// Searches the column of the other kind of page and answers from the wanted one: "TfrxMemoView"
// with dotMatrix gives "TfrxDMPMemoView". A class already of the wanted kind, or without a
// counterpart such as "TfrxPictureView", comes back unchanged.
QString ClassOnPage(const QString& className, bool dotMatrix)
{
    for (const auto& [paper, dmp] : kDotMatrixClasses)
        if (className == (dotMatrix ? paper : dmp))
            return dotMatrix ? dmp : paper;
    return className;
}

// The object under its class on the other kind of page, with what it holds; an element
// whose class stays is moved over as it is.
std::unique_ptr<TFrxObject> Reclassed(std::unique_ptr<TFrxObject> obj, bool dotMatrix)
{
    // A null `out` means the class stays, and then the same object is returned, so pointers to it
    // hold. Otherwise a new object takes over its contents, the old one is destroyed, and the
    // caller must use the returned one.
    const QString cls = ClassOnPage(obj->ClassName(), dotMatrix);
    std::unique_ptr<TFrxObject> out = cls == obj->ClassName() ? nullptr : TFrxObject::Create(cls);
    if (!out) {
        // The children are all taken out before the first goes back. Adding each back to the same
        // parent within the loop would never leave it empty, and the loop would not end.
        std::vector<std::unique_ptr<TFrxObject>> kids;
        while (!obj->Children().empty())
            kids.push_back(obj->TakeChild(obj->Children().front().get()));
        for (auto& k : kids)
            obj->AddChild(Reclassed(std::move(k), dotMatrix));
        return obj;
    }
    for (const auto& [name, value] : obj->Props())
        out->SetProp(name, value);
    out->SetInnerText(obj->InnerText());
    while (!obj->Children().empty())
        out->AddChild(Reclassed(obj->TakeChild(obj->Children().front().get()), dotMatrix));
    return out;
}

// Asks a throwaway object of the class, so there is no separate list of band classes to keep up to
// date here.
bool IsBandClass(const QString& className)
{
    auto probe = TFrxObject::Create(className);
    return probe->IsBand();
}

} // namespace

// An empty result means the comparison found no difference in classes, properties, texts or
// children.
QStringList FrxCompareLayouts(const TFrxObject& a, const TFrxObject& b)
{
    QStringList out;
    Compare(a, b, QString(), out);
    return out;
}

TFrxDesignDocument::TFrxDesignDocument(QObject* parent) : QObject(parent)
{
    LoadStarting();
}

// Parsing comes first: if it throws, the history, selection and modified flag are as before and no
// signal goes out. The history is dropped because its snapshots belong to the previous layout.
void TFrxDesignDocument::Load(const QByteArray& bytes)
{
    m_layout.Load(bytes);
    m_undo.clear();
    m_redo.clear();
    m_selection.clear();
    m_modified = false;
    emit Changed();
    emit SelectionChanged();
}

void TFrxDesignDocument::LoadStarting()
{
    Load(QByteArray(kStarting));
}

QByteArray TFrxDesignDocument::Save() const
{
    return m_layout.Save();
}

// Must run before the first change to the layout or the selection, as it records both as they are
// now. A caller that has already changed the layout passes the earlier bytes in `before`. A new
// edit drops the redo steps, which would lead away from a state that no longer follows.
void TFrxDesignDocument::Begin(const QString& label, const QByteArray& before)
{
    m_undo.push_back({label, before.isEmpty() ? m_layout.Save() : before, m_selection});
    // The oldest step goes once there are more than 200: the 201st edit makes the first one
    // impossible to undo.
    if (m_undo.size() > kUndoDepth)
        m_undo.erase(m_undo.begin());
    m_redo.clear();
}

// Closes what Begin opened. It does not announce the selection; a caller that changed it emits
// SelectionChanged afterwards.
void TFrxDesignDocument::Done()
{
    m_modified = true;
    emit Changed();
}

// The layout and the selection are both in place before either signal is emitted, so a listener
// never sees one without the other. Going back counts as a modification too.
void TFrxDesignDocument::Restore(const TStep& step)
{
    m_layout.Load(step.Layout);
    m_selection = step.Selection;
    m_modified = true;
    emit Changed();
    emit SelectionChanged();
}

void TFrxDesignDocument::Undo()
{
    if (m_undo.empty())
        return;
    // The step is moved out before it is popped. The present state goes onto the redo stack under
    // the same label, so Redo can return to exactly this layout and selection.
    TStep step = std::move(m_undo.back());
    m_undo.pop_back();
    m_redo.push_back({step.Label, m_layout.Save(), m_selection});
    Restore(step);
}

void TFrxDesignDocument::Redo()
{
    if (m_redo.empty())
        return;
    TStep step = std::move(m_redo.back());
    m_redo.pop_back();
    // Pushed directly and not through Begin, which would clear the redo steps still left.
    m_undo.push_back({step.Label, m_layout.Save(), m_selection});
    Restore(step);
}

TFrxPage* TFrxDesignDocument::Page(int index) const
{
    const QList<TFrxPage*> pages = m_layout.Pages();
    return index >= 0 && index < pages.size() ? pages[index] : nullptr;
}

// Null when the name is unknown or belongs to something else. The type alone does not prove a
// band, so callers that need a real one also ask IsBand().
TFrxBand* TFrxDesignDocument::Band(const QString& name) const
{
    return dynamic_cast<TFrxBand*>(Object(name));
}

// Starts at the object itself, so a band is its own answer; a table cell climbs through its row
// and table to the band. Null when no band lies above it.
TFrxBand* TFrxDesignDocument::BandOf(TFrxObject* obj) const
{
    for (; obj; obj = obj->Parent())
        if (auto* band = dynamic_cast<TFrxBand*>(obj); band && obj->IsBand())
            return band;
    return nullptr;
}

// Direct children only, in file order, which is also the order in which Restack stacks them. A
// null page gives an empty list.
QList<TFrxBand*> TFrxDesignDocument::Bands(TFrxPage* page) const
{
    QList<TFrxBand*> bands;
    if (page)
        for (const auto& c : page->Children())
            if (auto* b = dynamic_cast<TFrxBand*>(c.get()); b && c->IsBand())
                bands << b;
    return bands;
}

// Takes the lowest free number, ignoring letter case: with "memo1" and "Memo3" present, the answer
// for "Memo" is "Memo2". Only objects already in the layout count, so a new object has to be added
// before the next name is asked for.
QString TFrxDesignDocument::FreeName(const QString& prefix) const
{
    QSet<QString> used;
    for (TFrxObject* o : m_layout.Root()->AllObjects())
        used.insert(o->Name().toUpper());
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!used.contains(name.toUpper()))
            return name;
    }
}

// Collects the declared datasets first, then the queries on the data page, which go by their
// UserName or else their Name. A name that differs only in case from an earlier one is left out,
// so the first spelling stays.
QStringList TFrxDesignDocument::DatasetNames() const
{
    QStringList names;
    if (TFrxObject* list = m_layout.Root()->ChildOfClass(QStringLiteral("Datasets")))
        for (const auto& item : list->Children()) {
            const QString n = item->Prop(QStringLiteral("DataSetName"), item->Prop(QStringLiteral("DataSet")));
            if (!n.isEmpty() && !names.contains(n, Qt::CaseInsensitive))
                names << n;
        }
    if (TFrxObject* data = m_layout.Root()->ChildOfClass(QStringLiteral("TfrxDataPage")))
        for (const auto& q : data->Children()) {
            const QString n = q->Prop(QStringLiteral("UserName"), q->Name());
            if (!n.isEmpty() && !names.contains(n, Qt::CaseInsensitive))
                names << n;
        }
    return names;
}

// Keeps the order of selection, which AlignSelection relies on, and skips names that no longer
// resolve.
QList<TFrxObject*> TFrxDesignDocument::SelectedObjects() const
{
    QList<TFrxObject*> list;
    for (const QString& n : m_selection)
        if (TFrxObject* o = Object(n))
            list << o;
    return list;
}

// The same names in another order count as a new selection, since the first one is the reference
// for aligning. The names are not checked here.
void TFrxDesignDocument::SetSelection(const QStringList& names)
{
    if (names == m_selection)
        return;
    m_selection = names;
    emit SelectionChanged();
}

// Changes properties and, if asked, the kind of the page in a single undo step. Switching may
// replace the page object, so the caller must go on with the returned pointer; the one passed in
// may be gone.
TFrxPage* TFrxDesignDocument::SetPageProps(TFrxPage* page, const QList<QPair<QString, QString>>& props, const QString& label,
                                           std::optional<bool> dotMatrix)
{
    if (!page)
        return nullptr;
    QList<QPair<QString, QString>> changed;
    for (const auto& pv : props)
        if (!page->HasProp(pv.first) || page->Prop(pv.first) != pv.second)
            changed << pv;
    // An empty `dotMatrix` means the kind of page is left as it is.
    const bool switching = dotMatrix && *dotMatrix != page->IsDotMatrix();
    if (changed.isEmpty() && !switching)
        return page;
    Begin(label);
    // Properties are set before the switch, so that Reclassed carries them over to the new page
    // object.
    for (const auto& [n, v] : changed)
        page->SetProp(n, v);
    if (switching) {
        TFrxObject* parent = page->Parent();
        // The place is read before the page is taken out, because AddChild appends: a page at
        // index 1 of three would otherwise end up last.
        const int at = IndexIn(parent, page);
        TFrxObject* added = parent->AddChild(Reclassed(parent->TakeChild(page), *dotMatrix));
        MoveChildTo(parent, added, at);
        page = static_cast<TFrxPage*>(added);
    }
    Done();
    return page;
}

TFrxPage* TFrxDesignDocument::SetDotMatrix(TFrxPage* page, bool on)
{
    return SetPageProps(page, {}, on ? QStringLiteral("Nokta vuruşlu sayfa") : QStringLiteral("Lazer sayfa"), on);
}

// Puts a gap of 22 above each band: heights of 30 and 50 give tops of 22 and 74. Tops already
// right are not rewritten. It records no undo step, so it belongs between Begin and Done; a null
// page does nothing.
void TFrxDesignDocument::Restack(TFrxPage* page)
{
    double top = 0;
    for (TFrxBand* b : Bands(page)) {
        top += kBandGap;
        if (b->Top() != top)
            b->SetProp(QStringLiteral("Top"), Num(top));
        top += b->Height();
    }
}

// Both checks throw before Begin, so a refused band leaves neither a change nor an undo step.
QString TFrxDesignDocument::AddBand(TFrxPage* page, const QString& className, double height, const QString& dataset, int index)
{
    if (!page)
        throw EFrxError(QStringLiteral("Bant eklenecek sayfa yok."));
    if (!IsBandClass(className))
        throw EFrxError(QStringLiteral("%1 bir bant değil.").arg(className));
    Begin(QStringLiteral("Bant ekle"));
    auto band = TFrxObject::Create(className);
    const QString name = FreeName(PrefixOf(className));
    band->SetProp(QStringLiteral("Name"), name);
    band->SetProp(QStringLiteral("Height"), Num(height));
    band->SetProp(QStringLiteral("Left"), QStringLiteral("0"));
    band->SetProp(QStringLiteral("Top"), QStringLiteral("0"));
    // The band spans the printable width: 210 mm of paper with margins of 10 mm each gives 190 mm,
    // turned into layout pixels.
    const double width = (page->PaperWidthMm() - page->LeftMarginMm() - page->RightMarginMm()) * FrxPixelsPerMm;
    band->SetProp(QStringLiteral("Width"), Num(width));
    if (!dataset.isEmpty())
        band->SetProp(QStringLiteral("DataSetName"), dataset);
    TFrxObject* added = page->AddChild(std::move(band));
    if (index >= 0) {
        // The list already includes the new band at its end. With three bands before and index 1,
        // it moves ahead of the second; an index of 3 or more, or a negative one, leaves it last.
        // The band index is turned into a child index because a page may have children that are
        // not bands.
        const QList<TFrxBand*> bands = Bands(page);
        if (index < bands.size() - 1)
            MoveChildTo(page, added, IndexIn(page, bands[index]));
    }
    Restack(page);
    m_selection = {name};
    Done();
    emit SelectionChanged();
    return name;
}

void TFrxDesignDocument::MoveBand(const QString& name, int delta)
{
    TFrxBand* band = Band(name);
    if (!band || !band->IsBand())
        return;
    auto* page = dynamic_cast<TFrxPage*>(band->Parent());
    const QList<TFrxBand*> bands = Bands(page);
    const int at = bands.indexOf(band);
    // A target place outside the list is refused, so moving the first band up or the last one down
    // does nothing and leaves no undo step.
    const int to = at + delta;
    if (to < 0 || to >= bands.size())
        return;
    Begin(QStringLiteral("Bant sırası"));
    // Works in both directions because the index applies after removal: in A B C, moving A by 1
    // inserts it at 1 and gives B A C, and moving C by -1 also inserts at 1 and gives A C B.
    MoveChildTo(page, band, IndexIn(page, bands[to]));
    Restack(page);
    Done();
}

void TFrxDesignDocument::SetBandHeight(const QString& name, double height)
{
    TFrxBand* band = Band(name);
    if (!band || !band->IsBand())
        return;
    // A band keeps a height of at least 1. An unchanged height records no step; a changed one
    // shifts the bands below, hence the restack.
    height = std::max(1.0, height);
    if (band->Height() == height)
        return;
    Begin(QStringLiteral("Bant yüksekliği"));
    band->SetProp(QStringLiteral("Height"), Num(height));
    Restack(dynamic_cast<TFrxPage*>(band->Parent()));
    Done();
}

QString TFrxDesignDocument::AddObject(const QString& bandName, const QString& className, const QRectF& rect,
                                      const QList<QPair<QString, QString>>& props)
{
    TFrxBand* band = Band(bandName);
    if (!band)
        throw EFrxError(QStringLiteral("Nesnenin konacağı bant yok: %1").arg(bandName));
    // A text, line or shape is of the kind its page prints: the printer's own on a
    // dot-matrix page, the ordinary one on paper.
    TFrxObject* on = band;
    // Climbs from the band to its page. If there is none, the class is used as given.
    while (on && !on->IsPage())
        on = on->Parent();
    const QString cls = on ? ClassOnPage(className, static_cast<TFrxPage*>(on)->IsDotMatrix()) : className;
    Begin(QStringLiteral("Nesne ekle"));
    auto obj = TFrxObject::Create(cls);
    const QString name = FreeName(PrefixOf(cls));
    obj->SetProp(QStringLiteral("Name"), name);
    obj->SetProp(QStringLiteral("Left"), Num(rect.left()));
    obj->SetProp(QStringLiteral("Top"), Num(rect.top()));
    obj->SetProp(QStringLiteral("Width"), Num(rect.width()));
    obj->SetProp(QStringLiteral("Height"), Num(rect.height()));
    // Applied after the geometry, so a property passed by the caller overrides the value set
    // above.
    for (const auto& [n, v] : props)
        obj->SetProp(n, v);
    TFrxObject* added = band->AddChild(std::move(obj));
    // Filled only once the table is in the layout, because FreeName sees the names of rows and
    // cells only there. A table that already has children keeps them.
    if (className == QLatin1String("TfrxTableObject") && added->Children().empty())
        FillTable(added, 3, 2);
    if (className == QLatin1String("TfrxChartView") && added->Children().empty() && !added->HasProp(QStringLiteral("Chart"))) {
        // A new chart prints at once: a column series of a few fixed values, to be
        // pointed at the report's data in the chart editor.
        TFrxChartModel chart;
        chart.Title = QStringLiteral("Grafik");
        TFrxChartSeriesModel s;
        s.Title = QStringLiteral("Seri 1");
        s.FixedData = true;
        s.Labels = QStringLiteral("A;B;C");
        s.Values = QStringLiteral("3;5;2");
        chart.Series.push_back(s);
        FrxWriteChartModel(*added, chart);
    }
    // The band grows to hold what is placed on it.
    if (band->IsBand() && rect.bottom() > band->Height()) {
        // An object at 20 with a height of 18 ends at 38, so a band of 30 grows to 38 and the ones
        // below move down. This is part of the same undo step.
        band->SetProp(QStringLiteral("Height"), Num(rect.bottom()));
        Restack(dynamic_cast<TFrxPage*>(band->Parent()));
    }
    m_selection = {name};
    Done();
    emit SelectionChanged();
    return name;
}

// A new table: columns sharing its width, rows its height, an empty cell in each place.
void TFrxDesignDocument::FillTable(TFrxObject* table, int columns, int rows)
{
    // A table of 300 by 40 with three columns and two rows gets columns of 100 and rows of 20;
    // neither goes below 1. The columns come first among the children, then the rows, each holding
    // its cells.
    const double w = std::max(1.0, table->Width() / columns);
    const double h = std::max(1.0, table->Height() / rows);
    for (int c = 0; c < columns; ++c) {
        auto col = TFrxObject::Create(QStringLiteral("TfrxTableColumn"));
        col->SetProp(QStringLiteral("Name"), FreeName(QStringLiteral("TableColumn")));
        col->SetProp(QStringLiteral("Width"), Num(w));
        table->AddChild(std::move(col));
    }
    for (int r = 0; r < rows; ++r) {
        auto row = TFrxObject::Create(QStringLiteral("TfrxTableRow"));
        row->SetProp(QStringLiteral("Name"), FreeName(QStringLiteral("TableRow")));
        row->SetProp(QStringLiteral("Height"), Num(h));
        // The row joins the table before its cells are made, so that each cell's name is visible
        // to FreeName when the next one is chosen.
        TFrxObject* added = table->AddChild(std::move(row));
        for (int c = 0; c < columns; ++c) {
            auto cell = TFrxObject::Create(QStringLiteral("TfrxTableCell"));
            cell->SetProp(QStringLiteral("Name"), FreeName(QStringLiteral("TableCell")));
            cell->SetProp(QStringLiteral("Text"), QString());
            added->AddChild(std::move(cell));
        }
    }
}

QString TFrxDesignDocument::DropField(const QString& bandName, const QString& dataset, const QString& field, const QPointF& at)
{
    // The expression names the dataset and quotes the field: dataset frDB and field Total give
    // [frDB."Total"].
    const QString text = QStringLiteral("[%1.\"%2\"]").arg(dataset, field);
    // On a dot-matrix page: ten characters on one line of the grid.
    TFrxObject* page = Band(bandName);
    while (page && !page->IsPage())
        page = page->Parent();
    const bool dotMatrix = page && static_cast<TFrxPage*>(page)->IsDotMatrix();
    const QSizeF size = dotMatrix ? QSizeF(10 * FrxGridMetrics().CharWidth, FrxGridMetrics().DesignLine) : QSizeF(100, 18);
    // An unknown band passes the lookup above as "not dot-matrix" and is refused by AddObject,
    // which throws. Creation, binding and text form one undo step.
    return AddObject(bandName, QStringLiteral("TfrxMemoView"), QRectF(at, size),
                     {{QStringLiteral("DataSetName"), dataset}, {QStringLiteral("DataField"), field},
                      {QStringLiteral("Text"), text}});
}

void TFrxDesignDocument::MoveSelection(double dx, double dy, double grid, double gridY)
{
    // Bands are left out, since their position follows from the stacking order; a selection of
    // bands alone records no step.
    QList<TFrxObject*> objs;
    for (TFrxObject* o : SelectedObjects())
        if (!o->IsBand())
            objs << o;
    if (objs.isEmpty() || (dx == 0 && dy == 0))
        return;
    Begin(QStringLiteral("Taşı"));
    for (TFrxObject* o : objs) {
        // The new position is snapped, not the distance: from 13, a move of 4 on a grid of 4 gives
        // 17 and lands on 16. Objects are held at 0 so they do not leave the band at the left or
        // top.
        o->SetProp(QStringLiteral("Left"), Num(std::max(0.0, Snap(o->Left() + dx, grid))));
        // A negative gridY means the vertical grid equals the horizontal one; a dot-matrix page
        // needs two, as its character cell is not square.
        o->SetProp(QStringLiteral("Top"), Num(std::max(0.0, Snap(o->Top() + dy, gridY < 0 ? grid : gridY))));
    }
    Done();
}

void TFrxDesignDocument::ResizeSelection(double dw, double dh)
{
    QList<TFrxObject*> objs;
    for (TFrxObject* o : SelectedObjects())
        if (!o->IsBand())
            objs << o;
    if (objs.isEmpty())
        return;
    Begin(QStringLiteral("Boyutlandır"));
    for (TFrxObject* o : objs) {
        // The change is added to each object's own size without snapping, and no side goes below
        // 1.
        o->SetProp(QStringLiteral("Width"), Num(std::max(1.0, o->Width() + dw)));
        o->SetProp(QStringLiteral("Height"), Num(std::max(1.0, o->Height() + dh)));
    }
    Done();
}

void TFrxDesignDocument::SetGeometry(const QString& name, const QRectF& rect, double grid)
{
    TFrxObject* o = Object(name);
    if (!o)
        return;
    if (o->IsBand()) {
        // A band takes only its height from the rectangle, since Restack decides where it lies.
        // SetBandHeight records the step itself.
        SetBandHeight(name, Snap(rect.height(), grid));
        return;
    }
    // The minimum is applied after snapping, as a width of 1.5 on a grid of 4 would otherwise
    // round to 0.
    const QRectF r(Snap(rect.left(), grid), Snap(rect.top(), grid), std::max(1.0, Snap(rect.width(), grid)),
                   std::max(1.0, Snap(rect.height(), grid)));
    if (r == QRectF(o->Left(), o->Top(), o->Width(), o->Height()))
        return;
    Begin(QStringLiteral("Konum"));
    const QList<QPair<QString, double>> values = {{QStringLiteral("Left"), r.left()}, {QStringLiteral("Top"), r.top()},
                                                  {QStringLiteral("Width"), r.width()}, {QStringLiteral("Height"), r.height()}};
    // Writes only values that differ or are missing, so the others keep the text they were stored
    // with.
    for (const auto& [n, v] : values)
        if (o->NumProp(n) != v || !o->HasProp(n))
            o->SetProp(n, Num(v));
    Done();
}

void TFrxDesignDocument::AlignSelection(TAlign how)
{
    QList<TFrxObject*> objs;
    for (TFrxObject* o : SelectedObjects())
        if (!o->IsBand())
            objs << o;
    if (objs.size() < 2)
        return;
    Begin(QStringLiteral("Hizala"));
    // The first selected object is the reference and stays as it is; the others take its edge,
    // centre or size. That is why at least two are needed.
    const TFrxObject* first = objs.front();
    const double l = first->Left(), t = first->Top(), w = first->Width(), h = first->Height();
    for (TFrxObject* o : objs.mid(1)) {
        switch (how) {
        case AlignLefts: o->SetProp(QStringLiteral("Left"), Num(l)); break;
        // With the reference at 10 and 100 wide, an object 40 wide goes to 70 so that both end at
        // 110; centred on it, the object would go to 40.
        case AlignRights: o->SetProp(QStringLiteral("Left"), Num(l + w - o->Width())); break;
        case AlignTops: o->SetProp(QStringLiteral("Top"), Num(t)); break;
        case AlignBottoms: o->SetProp(QStringLiteral("Top"), Num(t + h - o->Height())); break;
        case AlignCentersH: o->SetProp(QStringLiteral("Left"), Num(l + (w - o->Width()) / 2)); break;
        case AlignCentersV: o->SetProp(QStringLiteral("Top"), Num(t + (h - o->Height()) / 2)); break;
        case SameWidth: o->SetProp(QStringLiteral("Width"), Num(w)); break;
        case SameHeight: o->SetProp(QStringLiteral("Height"), Num(h)); break;
        }
    }
    Done();
}

void TFrxDesignDocument::BringToFront()
{
    ChangeZOrder(true);
}

void TFrxDesignDocument::SendToBack()
{
    ChangeZOrder(false);
}

// Objects are drawn in file order: the front is the end of the band's list.
void TFrxDesignDocument::ChangeZOrder(bool front)
{
    QList<TFrxObject*> objs;
    for (TFrxObject* o : SelectedObjects())
        if (o->Parent() && !o->IsBand())
            objs << o;
    if (objs.isEmpty())
        return;
    Begin(front ? QStringLiteral("Öne getir") : QStringLiteral("Arkaya gönder"));
    // Each object goes to place 0 in turn, so the last one handled ends up first. Reversing the
    // list keeps A before B when both are sent back.
    if (!front)
        std::reverse(objs.begin(), objs.end());
    // The child count is one more than the last place after removal; MoveChildTo limits it to the
    // end.
    for (TFrxObject* o : objs)
        MoveChildTo(o->Parent(), o, front ? int(o->Parent()->Children().size()) : 0);
    Done();
}

// Drops an object when something above it is selected as well: of a table and one of its cells
// only the table remains. Deleting or copying the outer object already covers the inner one.
QList<TFrxObject*> TFrxDesignDocument::OutermostSelected() const
{
    QList<TFrxObject*> objs = SelectedObjects();
    objs.erase(std::remove_if(objs.begin(), objs.end(),
                              [&objs](TFrxObject* o) {
                                  for (TFrxObject* p = o->Parent(); p; p = p->Parent())
                                      if (objs.contains(p))
                                          return true;
                                  return false;
                              }),
               objs.end());
    return objs;
}

void TFrxDesignDocument::DeleteSelection()
{
    // An object whose band goes too is removed with it.
    const QList<TFrxObject*> objs = OutermostSelected();
    if (objs.isEmpty())
        return;
    Begin(QStringLiteral("Sil"));
    // The pages are noted while the bands still have a parent, and a page losing several bands is
    // restacked once, after all are gone.
    QSet<TFrxPage*> pages;
    for (TFrxObject* o : objs) {
        if (o->IsBand())
            if (auto* page = dynamic_cast<TFrxPage*>(o->Parent()))
                pages.insert(page);
        // The returned owner is discarded, which destroys the object with its children; a pointer
        // to one of those children later in the list would be dangling, hence only the outermost
        // objects.
        if (o->Parent())
            o->Parent()->TakeChild(o);
    }
    for (TFrxPage* p : pages)
        Restack(p);
    m_selection.clear();
    Done();
    emit SelectionChanged();
}

// The clipboard holds a layout document whose root carries the copied objects, read
// and written by the engine like any layout.
QByteArray TFrxDesignDocument::CopySelection() const
{
    // Copies go into the clip, so the document keeps its own objects. The Clipboard property marks
    // the bytes for Paste. An empty selection gives a clip without children, which Paste ignores.
    TFrxLayout clip;
    clip.Load(QByteArray("<TfrxReport Clipboard=\"Objects\"/>"));
    for (TFrxObject* o : OutermostSelected())
        clip.Root()->AddChild(CloneTree(*o));
    return clip.Save();
}

QStringList TFrxDesignDocument::Paste(const QByteArray& bytes, const QString& bandName)
{
    TFrxLayout clip;
    try {
        clip.Load(bytes);
    } catch (const EFrxError&) {
        // Clipboard contents that are not a layout, or lack the mark checked below, paste nothing
        // and record no step.
        return {};
    }
    if (clip.Root()->Prop(QStringLiteral("Clipboard")) != QLatin1String("Objects"))
        return {};
    std::vector<std::unique_ptr<TFrxObject>> items;
    while (!clip.Root()->Children().empty())
        items.push_back(clip.Root()->TakeChild(clip.Root()->Children().front().get()));
    if (items.empty())
        return {};
    // The target is the named band, else the band of the first selected object that has one, else
    // the last band of the first page. Copied bands go to the page itself and need no target band.
    TFrxBand* target = Band(bandName);
    if (!target || !target->IsBand()) {
        target = nullptr;
        for (TFrxObject* o : SelectedObjects())
            if ((target = BandOf(o)))
                break;
    }
    TFrxPage* page = target ? dynamic_cast<TFrxPage*>(target->Parent()) : Page(0);
    if (!target) {
        const QList<TFrxBand*> bands = Bands(page);
        target = bands.isEmpty() ? nullptr : bands.back();
    }
    Begin(QStringLiteral("Yapıştır"));
    QStringList pasted;
    for (auto& item : items) {
        const bool band = item->IsBand();
        if (!band && !target)
            continue;
        // Pasted from a page of the other kind: its texts, lines and shapes become this page's.
        if (page)
            item = Reclassed(std::move(item), page->IsDotMatrix());
        // Names stay unique in a layout: every taken name in the pasted tree is renamed.
        item->SetProp(QStringLiteral("Name"), m_layout.FindObject(item->Name()) || item->Name().isEmpty()
                                                  ? FreeName(PrefixOf(item->ClassName()))
                                                  : item->Name());
        // Kept now because the item is moved into the layout on the next line and is empty
        // afterwards.
        const QString topName = item->Name();
        TFrxObject* added = band ? page->AddChild(std::move(item)) : target->AddChild(std::move(item));
        for (TFrxObject* inner : added->AllObjects()) {
            if (inner == added || inner->Name().isEmpty())
                continue;
            // The pasted tree is already in the layout, so each inner name is found at least once;
            // a count of 2 means another object has it too, and the inner one is renamed. Inner
            // objects without a name stay unnamed.
            int count = 0;
            for (TFrxObject* o : m_layout.Root()->AllObjects())
                count += o->Name().compare(inner->Name(), Qt::CaseInsensitive) == 0;
            if (count > 1)
                inner->SetProp(QStringLiteral("Name"), FreeName(PrefixOf(inner->ClassName())));
        }
        pasted << topName;
        if (band)
            Restack(page);
    }
    m_selection = pasted;
    Done();
    emit SelectionChanged();
    return pasted;
}

void TFrxDesignDocument::SetProperty(const QStringList& names, const QString& prop, const QString& value)
{
    SetProperties(names, {{prop, value}});
}

void TFrxDesignDocument::SetProperties(const QStringList& names, const QList<QPair<QString, QString>>& props)
{
    // Real changes are gathered first, so setting what is already there records no step. A
    // property the object lacks counts as changed only for a non-empty value, because an empty
    // value means removal.
    QList<QPair<TFrxObject*, QPair<QString, QString>>> changes;
    for (const QString& n : names)
        if (TFrxObject* o = Object(n))
            for (const auto& [prop, value] : props)
                if (!prop.isEmpty() && (o->HasProp(prop) ? o->Prop(prop) != value : !value.isEmpty()))
                    changes.append({o, {prop, value}});
    if (changes.isEmpty())
        return;
    // Names are checked before Begin, so a refusal leaves the layout untouched. A rename must
    // concern one object and give a non-empty name no other object has; finding the object itself
    // under that name is no conflict.
    for (const auto& [o, pv] : changes)
        if (pv.first == QLatin1String("Name")
            && (names.size() > 1 || pv.second.isEmpty() || (Object(pv.second) && Object(pv.second) != o)))
            throw EFrxError(QStringLiteral("\"%1\" adı kullanılamaz: adlar tek ve boş olmamalı.").arg(pv.second));
    Begin(props.size() == 1 ? QStringLiteral("Özellik: %1").arg(props.front().first) : QStringLiteral("Özellikler"));
    QSet<TFrxPage*> restack;
    for (const auto& [o, pv] : changes) {
        const auto& [prop, value] = pv;
        // The selection is updated while the object still has its old name; otherwise the renamed
        // object would drop out of it.
        if (prop == QLatin1String("Name"))
            if (const qsizetype at = m_selection.indexOf(o->Name()); at >= 0)
                m_selection[at] = value;
        if (value.isEmpty())
            o->RemoveProp(prop);
        else if (auto* memo = dynamic_cast<TFrxMemoView*>(o); memo && prop == QLatin1String("Text"))
            SetMemoText(memo, value);
        else
            o->SetProp(prop, value);
        // Only noted here; each page is restacked once, after all heights are set.
        if (prop == QLatin1String("Height") && o->IsBand())
            restack.insert(dynamic_cast<TFrxPage*>(o->Parent()));
    }
    for (TFrxPage* p : restack)
        Restack(p);
    Done();
}

void TFrxDesignDocument::SetScript(const QString& text)
{
    if (m_layout.ScriptText() == text)
        return;
    Begin(QStringLiteral("Betik"));
    m_layout.SetScriptText(text);
    Done();
}

void TFrxDesignDocument::EditObject(const QString& name, const QString& label, const std::function<void(TFrxObject&)>& change)
{
    TFrxObject* obj = Object(name);
    if (!obj)
        throw EFrxError(QStringLiteral("Düzenlenecek nesne yok: %1").arg(name));
    // The callback may change the object in ways not known here, so the whole layout is saved
    // first. If it throws, the saved layout is loaded back and the exception passed on, leaving no
    // partial edit and no undo step.
    const QByteArray was = m_layout.Save();
    try {
        change(*obj);
    } catch (...) {
        m_layout.Load(was);
        throw;
    }
    // Equal bytes mean the callback changed nothing. Otherwise the step is recorded after the
    // fact, with the earlier bytes as the state to return to.
    if (m_layout.Save() == was)
        return;
    Begin(label, was);
    Done();
}

void TFrxDesignDocument::Replace(const QByteArray& bytes)
{
    // A trial parse: bad bytes throw here, before the layout or the history is touched. Unlike
    // Load, this keeps the history and can be undone, and Begin stores the selection before it is
    // cleared.
    TFrxLayout probe;
    probe.Load(bytes);
    Begin(QStringLiteral("Yeniden yükle"));
    m_layout.Load(bytes);
    m_selection.clear();
    Done();
    emit SelectionChanged();
}
