#pragma once
// Small helpers the standard ADO form's source files share.
#include "DDSet.h"
#include "DDTransaction.h"
#include "Messages.h"

#include <QLayout>
#include <QPushButton>

namespace StdAdoInternal {

inline QPushButton* button(QWidget* parent, QLayout* layout, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    layout->addWidget(b);
    return b;
}

// A slot that runs f with its errors shown to the user instead of escaping into the event loop.
template <typename F>
auto guarded(F f)
{
    return [f] { RunGuarded(f); };
}

inline bool batch(const TDDSet* ds)
{
    return ds && ds->LockType() == TLockType::ltBatchOptimistic;
}

inline bool editing(const TDDSet* ds)
{
    return ds && ds->Active() && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert);
}

// The dataset's transaction takes no changes.
inline bool readOnly(const TDDSet* ds)
{
    return ds && ds->eTransaction() && ds->eTransaction()->ReadOnly();
}

// Applies the cached changes of a batch dataset.
inline void applyBatch(TDDSet* ds)
{
    if (batch(ds) && ds->eTransaction())
        ds->eTransaction()->Post();
}

} // namespace StdAdoInternal
