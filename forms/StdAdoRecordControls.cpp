#include "StdAdoRecordControls.h"

#include "DDField.h"
#include "DDSet.h"
#include "Messages.h"
#include "StdDevLookups.h"

namespace {

TField* fieldOf(TDDSet* ds, const QString& name)
{
    return ds && ds->Active() ? ds->FindField(name) : nullptr;
}

template <class W>
void follow(W* w, TDDSet* ds)
{
    if (!ds)
        return;
    QObject::connect(ds, &TDDSet::dataChanged, w, [w] { w->Reload(); });
    QObject::connect(ds, &TDDSet::stateChanged, w, [w] { w->Reload(); });
    QObject::connect(ds, &TDDSet::scrolled, w, [w] { w->Reload(); });
}

} // namespace

// --- TDBFieldEdit, TDBFieldCheck -----------------------------------------------------------

TDBFieldEdit::TDBFieldEdit(TDDSet* dataSet, const QString& field, QWidget* parent)
    : QLineEdit(parent), m_field(field), m_binder(new TFieldBinder(dataSet, this))
{
    setObjectName(QStringLiteral("DBE") + field);
    m_binder->RecordEdit(this, field);
}

void TDBFieldEdit::Reload()
{
    m_binder->Refresh();
}

TDBFieldCheck::TDBFieldCheck(TDDSet* dataSet, const QString& field, QWidget* parent)
    : QCheckBox(parent), m_field(field), m_binder(new TFieldBinder(dataSet, this))
{
    setObjectName(QStringLiteral("DBC") + field);
    m_binder->RecordCheck(this, field);
}

void TDBFieldCheck::Reload()
{
    m_binder->Refresh();
}

// --- TDBLookupFieldCombo --------------------------------------------------------------------------

TDBLookupFieldCombo::TDBLookupFieldCombo(TDDSet* dataSet, const QString& field, QWidget* parent)
    : QComboBox(parent), m_ds(dataSet), m_field(field)
{
    setObjectName(QStringLiteral("DBL") + field);
    follow(this, dataSet);
    connect(this, &QComboBox::activated, this, [this](int i) { RunGuarded([&] { store(i); }); });
    Reload();
}

void TDBLookupFieldCombo::fill()
{
    clear();
    const TField* f = fieldOf(m_ds, m_field);
    if (!f || !f->Lookup())
        return;
    const TFieldDef& d = f->Definition();
    TDDSet* src = d.LookupDataSet;
    if (!src)
        return;
    if (!src->Active())
        src->Open();
    const QStringList keys = d.LookupKeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const TField* result = src->FindField(d.LookupResultField);
    if (!result)
        return;
    QList<int> keyIndex;
    for (const QString& k : keys)
        if (const TField* kf = src->FindField(k))
            keyIndex << kf->Index();
    if (keyIndex.size() != keys.size())
        return;
    for (int r = 0; r < src->ViewRowCount(); ++r) {
        QVariantList values;
        for (int i : keyIndex)
            values << src->ViewValue(r, i);
        addItem(TField::ValueText(result->DataType(), src->ViewValue(r, result->Index())), values);
    }
}

void TDBLookupFieldCombo::Reload()
{
    if (m_loading)
        return;
    m_loading = true;
    if (count() == 0)
        RunGuarded([this] { fill(); });
    const TField* f = fieldOf(m_ds, m_field);
    const QString shown = f ? f->AsString() : QString();
    setCurrentIndex(shown.isEmpty() ? -1 : findText(shown));
    setEnabled(f != nullptr);
    m_loading = false;
}

void TDBLookupFieldCombo::store(int index)
{
    const TField* f = fieldOf(m_ds, m_field);
    if (!f || index < 0)
        return;
    const QStringList keys = f->Definition().KeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QVariantList values = itemData(index).toList();
    m_loading = true;
    try {
        BeginRecordEdit(m_ds);
        for (int i = 0; i < keys.size() && i < values.size(); ++i)
            m_ds->FieldByName(keys[i])->SetValue(values[i]);
    } catch (...) {
        m_loading = false;
        Reload();
        throw;
    }
    m_loading = false;
    Reload();
}

void TDBLookupFieldCombo::ClearValue()
{
    const TField* f = fieldOf(m_ds, m_field);
    if (!f)
        return;
    m_loading = true;
    try {
        BeginRecordEdit(m_ds);
        for (const QString& k : f->Definition().KeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            m_ds->FieldByName(k)->Clear();
    } catch (...) {
        m_loading = false;
        throw;
    }
    m_loading = false;
    Reload();
}
