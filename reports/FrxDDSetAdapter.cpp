/*
 * Lets the report engine walk a TDDSet on that dataset's own cursor, and narrows a detail set to
 * the rows that fit its master's current row. The base calls check for a null or closed dataset
 * first and then do nothing or give an empty answer. The detail class moves with the base First
 * and Next, then steps over rows that do not match. Matching reads the master's cursor live, so
 * the master must stand on its row before the detail's First is called.
 */
#include "FrxDDSetAdapter.h"

#include "DDField.h"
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

QVariant TFrxDDSetAdapter::FieldValueAt(int index, const QString& fieldName) const
{
    if (!IsOpen() || m_ds->IsEmpty())
        return QVariant();
    // The place holds while the fields stay as they were listed.
    TField* f = index >= 0 && index < m_ds->FieldCount() ? m_ds->Field(index) : nullptr;
    // The name check catches a place that has gone stale: if another field now sits at this index,
    // the lookup by name takes over.
    if (f && f->FieldName() == fieldName)
        return f->Value();
    return FieldValue(fieldName);
}

QStringList TFrxDDSetAdapter::FieldNames() const
{
    return m_ds ? m_ds->FieldNames() : QStringList();
}

int TFrxDDSetAdapter::RecordCount() const
{
    return IsOpen() ? m_ds->RecordCount() : 0;
}

// --- Detail tied to a master ---------------------------------------------------------------

namespace {

QStringList FieldList(const QString& text)
{
    QStringList out;
    for (const QString& part : text.split(QLatin1Char(';')))
        if (!part.trimmed().isEmpty())
            out << part.trimmed();
    return out;
}

// Values compared as the engine shows them, so that 7 and 7.0 or a number and its text match.
QString KeyText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    bool ok = false;
    const double d = v.toDouble(&ok);
    // Numeric variants get 17 significant digits, enough to tell any two doubles apart; 7.0
    // becomes "7". Text stays as typed.
    if (ok && v.typeId() != QMetaType::QString)
        return QString::number(d, 'g', 17);
    return v.toString();
}

} // namespace

TFrxDDSetDetailAdapter::TFrxDDSetDetailAdapter(TDDSet* detail, TDDSet* master, const QString& masterFields,
                                               const QString& detailFields)
    : TFrxDDSetAdapter(detail), m_master(master), m_masterFields(FieldList(masterFields)),
      m_detailFields(FieldList(detailFields))
{
}

bool TFrxDDSetDetailAdapter::matches() const
{
    if (!m_master->Active() || m_master->IsEmpty())
        return false;
    const int n = int(qMin(m_masterFields.size(), m_detailFields.size()));
    for (int i = 0; i < n; ++i) {
        TField* mf = m_master->FindField(m_masterFields[i]);
        TField* df = m_ds->FindField(m_detailFields[i]);
        if (!mf || !df)
            return false;
        const QVariant mv = mf->Value();
        const QVariant dv = df->Value();
        // A null on either side never matches, not even another null, as with equality in an SQL
        // join.
        if (mv.isNull() || dv.isNull())
            return false;
        const QString a = KeyText(mv), b = KeyText(dv);
        bool an = false, bn = false;
        const double ad = a.toDouble(&an), bd = b.toDouble(&bn);
        // Numbers are compared only when both sides parse: "07" matches 7, while "A1" against 7 is
        // compared as text.
        if (an && bn ? ad != bd : a != b)
            return false;
    }
    return true;
}

void TFrxDDSetDetailAdapter::skipToMatch()
{
    // The end is tested before matches(), which needs a current row; with no match left the walk
    // stops at Eof.
    while (IsOpen() && !m_ds->Eof() && !matches())
        m_ds->Next();
}

void TFrxDDSetDetailAdapter::First()
{
    TFrxDDSetAdapter::First();
    if (linked())
        skipToMatch();
}

void TFrxDDSetDetailAdapter::Next()
{
    TFrxDDSetAdapter::Next();
    if (linked())
        skipToMatch();
}
