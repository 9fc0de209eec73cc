#pragma once
// A dataset of the system as the report engine sees it: the engine walks the TDDSet's
// own cursor (a report leaves it where its walk ended) and reads field values by name.
// The adapter never closes the dataset and opens it only when the engine asks, which it
// does only for bindings that may open on need.
#include "FrxDataset.h"

#include <QStringList>

class TDDSet;

class TFrxDDSetAdapter : public IFrxDataset {
public:
    explicit TFrxDDSetAdapter(TDDSet* dataset = nullptr) : m_ds(dataset) {}

    TDDSet* DataSet() const { return m_ds; }
    void SetDataSet(TDDSet* dataset) { m_ds = dataset; }

    bool IsOpen() const override;
    void Open() override;
    void First() override;
    void Next() override;
    bool Eof() const override;
    QVariant FieldValue(const QString& fieldName) const override;
    QVariant FieldValueAt(int index, const QString& fieldName) const override;
    QStringList FieldNames() const override;
    int RecordCount() const override;

protected:
    TDDSet* m_ds;
};

// A detail query tied to a master dataset by field lists (";"-separated): the walk shows
// only the rows whose detail fields equal the master fields of the master's current row.
// With either list empty the link is unset and every row shows.
class TFrxDDSetDetailAdapter : public TFrxDDSetAdapter {
public:
    TFrxDDSetDetailAdapter(TDDSet* detail, TDDSet* master, const QString& masterFields, const QString& detailFields);

    void First() override;
    void Next() override;

private:
    bool linked() const { return m_master && !m_masterFields.isEmpty() && !m_detailFields.isEmpty(); }
    bool matches() const;
    void skipToMatch();

    TDDSet* m_master;
    QStringList m_masterFields;
    QStringList m_detailFields;
};
