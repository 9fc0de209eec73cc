/*
 * Turns dataset rows into a drop-down list and keeps the chosen row in step with bound fields of
 * another dataset. Fill stores each row's key in the UserRole data of its first cell, and
 * searching, reading and writing go by that stored key, not by the text shown. In a bound box the
 * fields hold the truth: a user's choice goes through writeKey into them, and ShowFieldValue then
 * reads them back to pick the row. The dataset's signals end in the same ShowFieldValue. m_quiet
 * is raised while the code itself fills, writes or selects, so that the activated handler ignores
 * those changes.
 */
#include "LookupCombo.h"

#include "DDField.h"
#include "DDSet.h"
#include "FormML.h"
#include "Messages.h"
#include "StdDevLookups.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// A key with nothing in it (no value, or only empty ones) chooses no row.
bool emptyKey(const QVariantList& key)
{
    // A zero is not empty, since its text is "0"; a list without parts is.
    for (const QVariant& v : key)
        if (v.isValid() && !v.isNull() && !v.toString().isEmpty())
            return false;
    return true;
}

// Parts are compared in order and as text, so a number 5 in the list matches a field holding "5".
// Keys with different numbers of parts never match.
bool sameKey(const QVariantList& a, const QVariantList& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].toString() != b[i].toString())
            return false;
    return true;
}

// A missing value becomes a list of one invalid part, which emptyKey still counts as empty.
QVariantList asKey(const QVariant& key)
{
    return key.typeId() == QMetaType::QVariantList ? key.toList() : QVariantList{key};
}

QVariant fromKey(const QVariantList& key)
{
    return key.size() == 1 ? key[0] : QVariant(key);
}

// Restores a flag when the scope ends, also on an exception.
struct TQuiet {
    bool& flag;
    // Scopes nest: a dataset signal raised inside writeKey can run ShowFieldValue, and its inner
    // TQuiet must put back true, not false.
    bool was;
    explicit TQuiet(bool& f) : flag(f), was(f) { flag = true; }
    ~TQuiet() { flag = was; }
};

} // namespace

TLookupCombo::TLookupCombo(const TLookupProperties& properties, QWidget* parent) : QComboBox(parent), m_props(properties)
{
    // setColumns, Fill and showPopup cast the model and the view unchecked to these two classes,
    // so both must be in place before setColumns runs and must not be replaced by other types.
    setModel(new QStandardItemModel(0, 0, this));
    auto* list = new QTableView(this);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->verticalHeader()->hide();
    setView(list);
    setColumns(m_props.columns);
    // Qt sends activated for a user's choice, not for setCurrentIndex, so selecting a row in code
    // writes nothing to the dataset.
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        if (m_quiet || index < 0 || !m_ds)
            return;
        const QVariantList key = model()->index(index, 0).data(Qt::UserRole).toList();
        RunGuarded([&] { writeKey(key); });
    });
}

TLookupCombo::TLookupCombo(QWidget* parent) : TLookupCombo(TLookupProperties(), parent)
{
}

void TLookupCombo::setColumns(const QList<TLookupColumn>& columns)
{
    m_props.columns = columns;
    auto* model = static_cast<QStandardItemModel*>(this->model());
    // This drops the rows along with the titles; the list stays empty until the next Fill.
    model->clear();
    model->setColumnCount(int(columns.size()));
    for (int c = 0; c < columns.size(); ++c)
        model->setHeaderData(c, Qt::Horizontal, columns[c].caption.isEmpty() ? columns[c].field : columns[c].caption);
    auto* list = static_cast<QTableView*>(view());
    list->horizontalHeader()->setVisible(m_props.gridMode);
    list->setShowGrid(m_props.gridMode);
    // A one-column list looks like any drop-down: no grid, one column filling the width.
    list->horizontalHeader()->setStretchLastSection(columns.size() <= 1);
    // An index out of range is pulled in: with 3 columns, 5 becomes 2; with no columns the result
    // is 0.
    setModelColumn(qBound(0, m_props.listFieldIndex, qMax(0, int(columns.size()) - 1)));
}

QStringList TLookupCombo::keyFields() const
{
    return m_props.keyField.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

void TLookupCombo::Fill(TDDSet* dataSet)
{
    TQuiet quiet(m_quiet);
    auto* model = static_cast<QStandardItemModel*>(this->model());
    // Unlike clear, this keeps the columns and their titles. With no dataset the list simply stays
    // empty.
    model->removeRows(0, model->rowCount());
    if (dataSet) {
        const bool wasOpen = dataSet->Active();
        if (!wasOpen)
            dataSet->Open();
        // Every field is looked up before any row is read, so a misspelt one stops the
        // fill with its name rather than leaving half a list.
        QList<const TField*> keys, shown;
        for (const QString& k : keyFields())
            keys << dataSet->FieldByName(k);
        for (const TLookupColumn& col : m_props.columns)
            shown << dataSet->FieldByName(col.field);
        const int rows = dataSet->ViewRowCount();
        for (int r = 0; r < rows; ++r) {
            QList<QStandardItem*> row;
            for (const TField* f : shown)
                row << new QStandardItem(TField::ValueText(f->DataType(), dataSet->ViewValue(r, f->Index())));
            // The parts follow the order of keyField, the same order in which writeKey hands them
            // to the bound fields.
            QVariantList key;
            for (const TField* f : keys)
                key << dataSet->ViewValue(r, f->Index());
            if (!row.isEmpty())
                row[0]->setData(key, Qt::UserRole);
            model->appendRow(row);
        }
        if (!wasOpen)
            dataSet->Close();
    }
    // Qt may select the first row when an empty box gets its rows, so that choice is undone here.
    // ShowFieldValue then restores the row of a bound box; an unbound one ends with nothing
    // chosen.
    setCurrentIndex(-1);
    ShowFieldValue();
}

void TLookupCombo::SetListSource(TDDSet* listDataSet)
{
    m_list = listDataSet;
}

void TLookupCombo::SetListSource(TDDSet* listDataSet, const QString& keyField, const QString& listField)
{
    // The key and the index are set before setColumns, which reads the index. No rows are read
    // until RefillList or the next drop-down.
    m_props.keyField = keyField;
    m_props.listFieldIndex = 0;
    setColumns({TLookupColumn{listField.isEmpty() ? keyField : listField, {}, 0}});
    SetListSource(listDataSet);
}

void TLookupCombo::RefillList()
{
    if (m_list && !keyFields().isEmpty())
        Fill(m_list);
}

void TLookupCombo::SetDataSource(TDDSet* dataSet, const QStringList& fields)
{
    // Without this a former dataset would go on moving the box, and binding the same one again
    // would connect its signals twice.
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    m_ds = dataSet;
    m_dataFields = fields;
    setProperty("DataField", DataField());
    if (m_ds) {
        connect(m_ds, &TDDSet::scrolled, this, &TLookupCombo::ShowFieldValue);
        connect(m_ds, &TDDSet::dataChanged, this, &TLookupCombo::ShowFieldValue);
        connect(m_ds, &TDDSet::stateChanged, this, &TLookupCombo::ShowFieldValue);
    }
    ShowFieldValue();
}

int TLookupCombo::rowOfKey(const QVariantList& key) const
{
    // An empty key finds no row even if the list has a row with an empty key. Among duplicate keys
    // the first row wins.
    if (emptyKey(key))
        return -1;
    for (int row = 0; row < model()->rowCount(); ++row)
        if (sameKey(model()->index(row, 0).data(Qt::UserRole).toList(), key))
            return row;
    return -1;
}

QVariant TLookupCombo::KeyValue() const
{
    if (!m_ds) {
        const int row = currentIndex();
        return row < 0 ? QVariant() : fromKey(model()->index(row, 0).data(Qt::UserRole).toList());
    }
    if (!m_ds->Active() || m_dataFields.isEmpty())
        return QVariant();
    QVariantList key;
    for (const QString& name : m_dataFields) {
        const TField* f = m_ds->FindField(name);
        // An unknown or null field gives an empty part. A key of several parts counts as missing
        // only when all of them are empty.
        key << (f && !f->IsNull() ? f->Value() : QVariant());
    }
    return emptyKey(key) ? QVariant() : fromKey(key);
}

void TLookupCombo::writeKey(const QVariantList& key)
{
    if (!m_ds || !m_ds->Active() || m_dataFields.isEmpty())
        return;
    {
        TQuiet quiet(m_quiet);
        // The fields are looked up before the record goes into edit, so a misspelt name stops the
        // write with the record untouched.
        QList<TField*> fields;
        for (const QString& name : m_dataFields)
            fields << m_ds->FieldByName(name);
        BeginRecordEdit(m_ds);
        for (int i = 0; i < fields.size(); ++i) {
            // Parts beyond the end of the key read as invalid and clear their fields; this is how
            // the empty list from ClearValue empties them all.
            const QVariant v = key.value(i);
            if (v.isValid() && !v.isNull() && !v.toString().isEmpty())
                fields[i]->SetValue(v);
            else
                fields[i]->Clear();
        }
    }
    ShowFieldValue();
}

bool TLookupCombo::SetKeyValue(const QVariant& key)
{
    const QVariantList k = asKey(key);
    // The result only tells whether the list has the key. A bound box writes the key even when it
    // does not, for instance before the list is filled.
    const int row = rowOfKey(k);
    if (m_ds) {
        writeKey(k);
    } else {
        TQuiet quiet(m_quiet);
        setCurrentIndex(row);
    }
    return row >= 0;
}

void TLookupCombo::ClearValue()
{
    if (m_ds) {
        writeKey({});
    } else {
        TQuiet quiet(m_quiet);
        setCurrentIndex(-1);
    }
}

void TLookupCombo::ShowFieldValue()
{
    if (!m_ds)
        return;
    TQuiet quiet(m_quiet);
    const QVariant v = KeyValue();
    const int at = v.isValid() ? rowOfKey(asKey(v)) : -1;
    setCurrentIndex(at);
    // An editable box shows the bare key when no row matches, so a value absent from the list
    // stays visible.
    if (at < 0 && isEditable())
        setEditText(v.isValid() ? v.toString() : QString());
}

QString TLookupCombo::ColumnText(int column) const
{
    const int row = currentIndex();
    return row < 0 ? QString() : model()->index(row, column).data().toString();
}

void TLookupCombo::showPopup()
{
    // Stays false when the hook or the refill fails, and then the list does not open. The hook
    // runs first so that it can still change what the refill reads.
    bool ok = false;
    RunGuarded([&] {
        if (OnDropDown)
            OnDropDown();
        RefillList();
        ok = true;
    });
    if (!ok)
        return;
    auto* list = static_cast<QTableView*>(view());
    int total = 0;
    for (int c = 0; c < m_props.columns.size(); ++c) {
        if (m_props.columns[c].width > 0)
            list->setColumnWidth(c, m_props.columns[c].width);
        else if (m_props.columns.size() > 1)
            list->resizeColumnToContents(c);
        total += list->columnWidth(c);
    }
    // A set width wins over fitting, and the list is never narrower than the box. Fitted columns
    // of 80 and 120 with a scroll bar of 16 give 80 + 120 + 16 + 4 = 220; a box 300 wide makes it
    // 300.
    int width = m_props.dropDownWidth;
    if (width <= 0 && m_props.dropDownAutoSize)
        width = total + list->verticalScrollBar()->sizeHint().width() + 4;
    list->setMinimumWidth(qMax(width, this->width()));
    QComboBox::showPopup();
}

void TLookupCombo::focusInEvent(QFocusEvent* event)
{
    QComboBox::focusInEvent(event);
    if (OnEnter)
        RunGuarded([&] { OnEnter(); });
}

void TLookupCombo::keyPressEvent(QKeyEvent* event)
{
    // The owner's hook sees the key first and can keep Delete from clearing. Delete with a
    // modifier such as Shift goes on to the standard handling.
    bool used = false;
    if (OnKeyDown)
        RunGuarded([&] { used = OnKeyDown(event); });
    if (used)
        return;
    if (m_props.clearKeyOnDelete && event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        RunGuarded([&] { ClearValue(); });
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}
