#pragma once
// What the report engine asks of a dataset bound under a name ("frDB", "Subeler",
// "MasterDataSet", ...): a forward walk over its records and field values by name.
// The engine never closes a dataset; it opens one only when the binding allows it
// (see TFrxReport::SetDataset), and it leaves the cursor where the walk ended.
#include <QString>
#include <QStringList>
#include <QVariant>

class IFrxDataset {
public:
    virtual ~IFrxDataset() = default;

    virtual bool IsOpen() const { return true; }
    // Opens the dataset; called only for bindings that open on need.
    virtual void Open() {}

    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;
    // The value of the current record's field (names matched without regard to case);
    // an invalid QVariant for a field the dataset does not have.
    virtual QVariant FieldValue(const QString& fieldName) const = 0;
    virtual QStringList FieldNames() const = 0;
    // The same value for callers that found the field once: `index` is its place in
    // FieldNames(), `fieldName` its name there. A dataset that can reach a field by its
    // place answers from it; by default the name is looked up.
    virtual QVariant FieldValueAt(int index, const QString& fieldName) const
    {
        Q_UNUSED(index);
        return FieldValue(fieldName);
    }
    virtual int RecordCount() const = 0;
};
