#pragma once
// A dataset of the system as the report engine sees it: the engine walks the TDDSet's
// own cursor (a report leaves it where its walk ended) and reads field values by name.
// The adapter never closes the dataset and opens it only when the engine asks, which it
// does only for bindings that may open on need.
#include "FrxDataset.h"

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
    QStringList FieldNames() const override;
    int RecordCount() const override;

private:
    TDDSet* m_ds;
};
