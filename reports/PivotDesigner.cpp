/*
 * Lets the user rearrange a cross-tab design and hands the result to the Applied callback. The
 * window edits its own copy, m_design; each list item carries a key in Qt::UserRole, and chosen()
 * turns the chosen item back into an index into m_design.Fields. AddTo, Remove, Move and
 * SetSummary change that copy, then call fill(), which rebuilds the three right-hand lists and
 * ends in updateButtons(). One choice holds across the four lists, kept by choose(), while
 * m_filling silences the signals the code itself causes. Nothing reaches the caller before
 * Apply().
 */
#include "PivotDesigner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The name also serves as the accessible name. Single selection is needed because chosen() looks
// at one current item per list.
QListWidget* namedList(const QString& name, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setAccessibleName(name);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

// The box is made without a parent; the layout it is put into later gives it one.
QGroupBox* titled(const QString& title, QWidget* content)
{
    auto* box = new QGroupBox(title);
    auto* l = new QVBoxLayout(box);
    l->addWidget(content);
    return box;
}

} // namespace

TFPivotDesigner::TFPivotDesigner(const QList<QPair<QString, QString>>& fields, const TPivotDesign& design,
                                 const QByteArray& stored, QWidget* parent)
    : QDialog(parent), m_fields(fields), m_design(design), m_stored(stored)
{
    setWindowTitle(QStringLiteral("Çapraz Tasarımı"));
    setObjectName(QStringLiteral("FPivotDesigner"));
    FieldList = namedList(QStringLiteral("Alanlar"), this);
    RowList = namedList(QStringLiteral("Satır Alanları"), this);
    ColumnList = namedList(QStringLiteral("Sütun Alanları"), this);
    DataList = namedList(QStringLiteral("Veri Alanları"), this);
    // The slot needs to know which list sent the signal, so each connection captures its own list.
    for (QListWidget* list : {FieldList, RowList, ColumnList, DataList})
        connect(list, &QListWidget::currentItemChanged, this,
                [this, list](QListWidgetItem* item) { choose(list, item); });

    auto* buttons = new QVBoxLayout;
    auto button = [&](const QString& caption, auto&& run) {
        auto* b = new QPushButton(caption, this);
        // Without this, QDialog could make the focused button the default one, and Enter would
        // press it instead of "Tamam".
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, run);
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch(1);
    m_add << button(QStringLiteral("Satırlara Ekle"), [this] { AddTo(TPivotArea::Row); })
          << button(QStringLiteral("Sütunlara Ekle"), [this] { AddTo(TPivotArea::Column); })
          << button(QStringLiteral("Verilere Ekle"), [this] { AddTo(TPivotArea::Data); });
    m_remove = button(QStringLiteral("Çıkar"), [this] { Remove(); });
    m_up = button(QStringLiteral("Yukarı"), [this] { Move(-1); });
    m_down = button(QStringLiteral("Aşağı"), [this] { Move(1); });
    buttons->addStretch(1);

    SummaryBox = new QComboBox(this);
    SummaryBox->setAccessibleName(QStringLiteral("Özet"));
    for (const TSummaryKind k : PivotSummaryKinds())
        SummaryBox->addItem(PivotSummaryName(k), int(k));
    // activated comes only from the user's choice. updateButtons() also sets the index of this
    // box, and with a signal that reports such changes too it would run SetSummary again.
    connect(SummaryBox, &QComboBox::activated, this,
            [this](int i) { SetSummary(TSummaryKind(SummaryBox->itemData(i).toInt())); });
    auto* summaryLabel = new QLabel(QStringLiteral("Özet:"), this);
    summaryLabel->setBuddy(SummaryBox);

    auto* dataPart = new QWidget(this);
    auto* dl = new QVBoxLayout(dataPart);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->addWidget(DataList);
    auto* sl = new QHBoxLayout;
    sl->addWidget(summaryLabel);
    sl->addWidget(SummaryBox, 1);
    dl->addLayout(sl);

    auto* areas = new QGridLayout;
    areas->addWidget(titled(QStringLiteral("Satır Alanları"), RowList), 0, 0);
    areas->addWidget(titled(QStringLiteral("Sütun Alanları"), ColumnList), 0, 1);
    areas->addWidget(titled(QStringLiteral("Veri Alanları"), dataPart), 1, 0, 1, 2);

    auto* top = new QHBoxLayout;
    top->addWidget(titled(QStringLiteral("Alanlar"), FieldList), 1);
    top->addLayout(buttons);
    top->addLayout(areas, 2);

    TotalRowBox = new QCheckBox(QStringLiteral("Sütun toplamları (altta)"), this);
    TotalRowBox->setChecked(m_design.ShowTotalRow);
    TotalColumnBox = new QCheckBox(QStringLiteral("Satır toplamları (sağda)"), this);
    TotalColumnBox->setChecked(m_design.ShowTotalColumn);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(TotalRowBox);
    bottom->addWidget(TotalColumnBox);
    bottom->addStretch(1);
    auto* apply = new QPushButton(QStringLiteral("Uygula"), this);
    apply->setAutoDefault(false);
    connect(apply, &QPushButton::clicked, this, &TFPivotDesigner::Apply);
    auto* ok = new QPushButton(QStringLiteral("Tamam"), this);
    ok->setDefault(true);
    // Apply() runs before accept(), so the callback has the design by the time exec() or the
    // accepted signal returns to the caller.
    connect(ok, &QPushButton::clicked, this, [this] {
        Apply();
        accept();
    });
    // Cancelling drops what was changed in m_design since the last "Uygula"; a design already
    // handed over is not taken back.
    auto* cancel = new QPushButton(QStringLiteral("Vazgeç"), this);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(apply);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    resize(760, 480);

    // The visible text is the caption, or the name when there is no caption. AddTo and ChooseField
    // work with the name in Qt::UserRole, so the shown text can change freely.
    for (const auto& [name, caption] : m_fields) {
        auto* item = new QListWidgetItem(caption.isEmpty() ? name : caption, FieldList);
        item->setData(Qt::UserRole, name);
        if (!caption.isEmpty() && caption != name)
            item->setToolTip(name);
    }
    fill();
}

// Names are compared without regard to case, since a stored design may spell them differently from
// the report. An unknown field or an empty caption gives the name itself.
QString TFPivotDesigner::captionOf(const QString& fieldName) const
{
    for (const auto& [name, caption] : m_fields)
        if (name.compare(fieldName, Qt::CaseInsensitive) == 0 && !caption.isEmpty())
            return caption;
    return fieldName;
}

// The automatic caption of a value, such as "Tutar (Toplam)". AddTo assigns it, and fill() and
// SetSummary compare with it to tell an automatic caption from one of the design's own, so its
// form must stay the same for all three.
QString TFPivotDesigner::dataCaption(const QString& fieldName, TSummaryKind kind) const
{
    return QStringLiteral("%1 (%2)").arg(captionOf(fieldName), PivotSummaryName(kind));
}

// Gives nullptr for the filter area and for None, which have no list here; fill() asks only for
// the three areas that do.
QListWidget* TFPivotDesigner::listOf(TPivotArea area) const
{
    switch (area) {
    case TPivotArea::Row: return RowList;
    case TPivotArea::Column: return ColumnList;
    case TPivotArea::Data: return DataList;
    default: return nullptr;
    }
}

// An item must be both current and selected, because a list can keep a current item after its
// selection is cleared. The index returned holds only until m_design.Fields changes. The report
// fields on the left do not count here.
int TFPivotDesigner::chosen() const
{
    for (QListWidget* list : {RowList, ColumnList, DataList}) {
        const QListWidgetItem* item = list->currentItem();
        if (!item || !item->isSelected())
            continue;
        const QString key = item->data(Qt::UserRole).toString();
        for (int i = 0; i < m_design.Fields.size(); ++i)
            if (m_design.Fields[i].Key == key)
                return i;
    }
    return -1;
}

// Rebuilds the right-hand lists from m_design and chooses the item whose key is chooseKey. With an
// empty or unknown key nothing is chosen on the right afterwards. Old item pointers are dead after
// this call, as clear() deletes the items.
void TFPivotDesigner::fill(const QString& chooseKey)
{
    // Clearing and choosing emit currentItemChanged; the flag keeps choose() from acting on
    // half-filled lists, so updateButtons() has to be called explicitly at the end.
    m_filling = true;
    for (const TPivotArea area : {TPivotArea::Row, TPivotArea::Column, TPivotArea::Data}) {
        QListWidget* list = listOf(area);
        list->clear();
        for (const TPivotField& f : m_design.InArea(area)) {
            // A value shows its summary unless its caption says it.
            const QString text = area == TPivotArea::Data && f.Caption != dataCaption(f.FieldName, f.Summary)
                                     ? QStringLiteral("%1 (%2)").arg(f.Caption, PivotSummaryName(f.Summary))
                                     : f.Caption;
            // A value captioned "Ciro" and summed shows as "Ciro (Toplam)", while "Tutar (Toplam)"
            // on field Tutar stays as it is and does not get the summary twice.
            auto* item = new QListWidgetItem(text, list);
            item->setData(Qt::UserRole, f.Key);
            if (f.Key == chooseKey) {
                FieldList->clearSelection();
                list->setCurrentItem(item);
                item->setSelected(true);
            }
        }
    }
    m_filling = false;
    updateButtons();
}

void TFPivotDesigner::choose(QListWidget* list, QListWidgetItem* item)
{
    if (m_filling || !item)
        return;
    // One choice at a time, in whichever list it was made.
    m_filling = true;
    for (QListWidget* other : {FieldList, RowList, ColumnList, DataList})
        if (other != list) {
            other->clearSelection();
            // With the current item kept, a later click on that same item would not change it, so
            // no signal would come and the choice would not move back to that list.
            other->setCurrentItem(nullptr);
        }
    m_filling = false;
    item->setSelected(true);
    updateButtons();
}

// Brings the buttons and the summary box in line with the choice. The add buttons work for a
// report field and for a design field, the other buttons for a design field only, and the summary
// for a value only.
void TFPivotDesigner::updateButtons()
{
    const int at = chosen();
    const bool field = FieldList->currentItem() && FieldList->currentItem()->isSelected();
    for (QPushButton* b : m_add)
        b->setEnabled(field || at >= 0);
    m_remove->setEnabled(at >= 0);
    m_up->setEnabled(at >= 0);
    m_down->setEnabled(at >= 0);
    const bool data = at >= 0 && m_design.Fields[at].Area == TPivotArea::Data;
    SummaryBox->setEnabled(data);
    if (data)
        SummaryBox->setCurrentIndex(SummaryBox->findData(int(m_design.Fields[at].Summary)));
}

// setCurrentItem gives no signal when the item is already current, so choose() is called as well;
// running it twice does no harm.
void TFPivotDesigner::ChooseField(const QString& fieldName)
{
    for (int i = 0; i < FieldList->count(); ++i)
        if (FieldList->item(i)->data(Qt::UserRole).toString().compare(fieldName, Qt::CaseInsensitive) == 0) {
            FieldList->setCurrentItem(FieldList->item(i));
            choose(FieldList, FieldList->item(i));
        }
}

// The key must match in case, unlike the name in ChooseField.
void TFPivotDesigner::ChooseDesignField(const QString& key)
{
    fill(key);
}

// A design field chosen on the right is moved; only when there is none does the report field on
// the left count. Returns false, with the design unchanged, when nothing is chosen or the field
// already stands in that area.
bool TFPivotDesigner::AddTo(TPivotArea area)
{
    int at = chosen();
    const QListWidgetItem* fieldItem = FieldList->currentItem();
    if (at < 0 && !(fieldItem && fieldItem->isSelected()))
        return false;
    if (at < 0) {
        const QString name = fieldItem->data(Qt::UserRole).toString();
        // A field makes rows or columns once: where it already stands outside the values,
        // it moves; a value may be taken several times (its sum and its count).
        if (area != TPivotArea::Data)
            for (int i = 0; i < m_design.Fields.size(); ++i)
                if (m_design.Fields[i].Area != TPivotArea::Data &&
                    m_design.Fields[i].FieldName.compare(name, Qt::CaseInsensitive) == 0)
                    at = i;
        if (at < 0) {
            TPivotField f;
            f.Key = m_design.NewKey(name, m_stored);
            f.FieldName = name;
            // None differs from every area the buttons pass, so the test below does not take the
            // new field for one already in place.
            f.Area = TPivotArea::None;
            f.Caption = captionOf(name);
            m_design.Fields << f;
            at = int(m_design.Fields.size()) - 1;
        }
    }
    // Taken out first, so that the search for the last index does not count the field itself.
    TPivotField f = m_design.Fields.takeAt(at);
    if (f.Area == area) {
        m_design.Fields.insert(at, f);
        return false;
    }
    // Entering the values sets the automatic caption, replacing any other, and leaving them brings
    // back the plain one: "Tutar" becomes "Tutar (Toplam)" and then "Tutar" again.
    if (area == TPivotArea::Data)
        f.Caption = dataCaption(f.FieldName, f.Summary);
    else if (f.Area == TPivotArea::Data)
        f.Caption = captionOf(f.FieldName);
    f.Area = area;
    // At the end of its new area.
    int index = 0;
    // One above the highest index in use, so gaps do no harm: indexes 0 and 2 give 3. Appending to
    // Fields below keeps the list order and AreaIndex in agreement.
    for (const TPivotField& o : m_design.Fields)
        if (o.Area == area)
            index = std::max(index, o.AreaIndex + 1);
    f.AreaIndex = index;
    m_design.Fields << f;
    fill(f.Key);
    return true;
}

// Takes the field out of the design only; TPivotDesign::Write switches its stored section off, and
// NewKey can give that section back when the field is added again.
bool TFPivotDesigner::Remove()
{
    const int at = chosen();
    if (at < 0)
        return false;
    m_design.Fields.removeAt(at);
    fill();
    return true;
}

// Fields holds all areas mixed, so fields of other areas are stepped over. With A (row), T
// (value), B (row), moving B up passes T and gives B, T, A. At the end of its area a field stays
// and the result is false.
bool TFPivotDesigner::Move(int step)
{
    const int at = chosen();
    if (at < 0)
        return false;
    // The neighbour within the same area, in the list's order.
    int other = at + step;
    while (other >= 0 && other < m_design.Fields.size() && m_design.Fields[other].Area != m_design.Fields[at].Area)
        other += step;
    if (other < 0 || other >= m_design.Fields.size())
        return false;
    // The indexes are swapped before the items, so each index stays at its place in the list while
    // the fields change places. After the swap the moved field stands at other.
    std::swap(m_design.Fields[at].AreaIndex, m_design.Fields[other].AreaIndex);
    m_design.Fields.swapItemsAt(at, other);
    fill(m_design.Fields[other].Key);
    return true;
}

bool TFPivotDesigner::SetSummary(TSummaryKind kind)
{
    const int at = chosen();
    if (at < 0 || m_design.Fields[at].Area != TPivotArea::Data)
        return false;
    TPivotField& f = m_design.Fields[at];
    // Only an automatic caption follows the summary: "Tutar (Toplam)" becomes "Tutar (Ortalama)",
    // but a caption like "Ciro" is kept. The comparison needs the old summary, so it comes before
    // the assignment.
    if (f.Caption == dataCaption(f.FieldName, f.Summary))
        f.Caption = dataCaption(f.FieldName, kind);
    f.Summary = kind;
    fill(f.Key);
    return true;
}

// The two check boxes are read only here, so Design() shows their earlier state until then.
void TFPivotDesigner::Apply()
{
    m_design.ShowTotalRow = TotalRowBox->isChecked();
    m_design.ShowTotalColumn = TotalColumnBox->isChecked();
    if (Applied)
        Applied(m_design);
}
