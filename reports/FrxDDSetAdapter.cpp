#include "FrxDDSetAdapter.h"

#include "DDSet.h"

bool TFrxDDSetAdapter::IsOpen() const
{
    return m_ds && m_ds->Active();
}

void TFrxDDSetAdapter::Open()
{
    if (m_ds && !m_ds->Active())
        m_ds->Open();
}

void TFrxDDSetAdapter::First()
{
    if (IsOpen())
        m_ds->First();
}

void TFrxDDSetAdapter::Next()
{
    if (IsOpen())
        m_ds->Next();
}

bool TFrxDDSetAdapter::Eof() const
{
    // A closed dataset has no records to walk; an empty one is at its end at once.
    return !IsOpen() || m_ds->Eof();
}

QVariant TFrxDDSetAdapter::FieldValue(const QString& fieldName) const
{
    if (!IsOpen() || m_ds->IsEmpty())
        return QVariant();
    TField* f = m_ds->FindField(fieldName);
    if (!f)
        return QVariant();
    return f->Value();
}

QStringList TFrxDDSetAdapter::FieldNames() const
{
    return m_ds ? m_ds->FieldNames() : QStringList();
}

int TFrxDDSetAdapter::RecordCount() const
{
    return IsOpen() ? m_ds->RecordCount() : 0;
}
