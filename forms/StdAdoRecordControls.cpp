/*
 * Creates the editing controls of a record page and ties them to one dataset field. The edit and
 * the check box leave reading and writing to a binder they own as a child object, and Reload just
 * refreshes it. The lookup combo is set up by a function from the field's definition.
 */
#include "StdAdoRecordControls.h"

#include "DDField.h"
#include "DDSet.h"
#include "Messages.h"
#include "LookupCombo.h"
#include "StdDevLookups.h"

namespace {

// Gives null for a missing or closed dataset as well as for an unknown field, so the caller has
// one case to test.
TField* fieldOf(TDDSet* ds, const QString& name)
{
    return ds && ds->Active() ? ds->FindField(name) : nullptr;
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

TLookupCombo* NewLookupFieldCombo(TDDSet* dataSet, const QString& field, QWidget* parent)
{
    const TField* f = fieldOf(dataSet, field);
    TLookupProperties props;
    props.clearKeyOnDelete = true;
    if (f && f->Lookup()) {
        const TFieldDef& d = f->Definition();
        props.keyField = d.LookupKeyFields;
        props.columns = {TLookupColumn{d.LookupResultField, {}, 0}};
    }
    auto* box = new TLookupCombo(props, parent);
    box->setObjectName(QStringLiteral("DBL") + field);
    box->setEnabled(f && f->Lookup() && f->Definition().LookupDataSet);
    // Without a lookup definition and its dataset there is nothing to list, so the box is returned
    // disabled and unbound.
    if (!box->isEnabled())
        return box;
    box->SetListSource(f->Definition().LookupDataSet);
    RunGuarded([&] { box->RefillList(); });
    // Several key fields are separated by ";": "A;B" gives A and B, and a trailing ";" adds no
    // empty name.
    box->SetDataSource(dataSet, f->Definition().KeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts));
    return box;
}
