/*
 * Runs a group of datasets as one unit. Membership is held on both sides: the list here holds
 * guarded pointers, and each dataset points back through m_transaction, so the two must change
 * together. Opening and posting walk up the MasterSource chain first. With cached updates, Post
 * ends open edits into the buffers, writes the buffers inside one database transaction, and only
 * then clears the change lists; Cancel undoes the buffers instead.
 */
#include "DDTransaction.h"

#include "DDSet.h"
#include "ZenkoraDB.h"

TDDTransaction::TDDTransaction(QObject* owner)
    : QObject(owner)
{
}

TDDTransaction::~TDDTransaction()
{
    // The datasets stay; they only leave the group.
    for (const QPointer<TDDSet>& ds : m_dataSets)
        if (ds && ds->m_transaction == this)
            ds->m_transaction = nullptr;
}

// Returns a snapshot of the members still alive, so a loop over it is not disturbed when an event
// handler adds or removes a dataset.
QList<TDDSet*> TDDTransaction::members() const
{
    QList<TDDSet*> out;
    for (const QPointer<TDDSet>& ds : m_dataSets)
        if (ds)
            out << ds.data();
    return out;
}

TDDSet* TDDTransaction::DataSet(int index) const
{
    // Destroyed members keep their slot until the next RemoveDataSet, so an index within range can
    // still give null.
    return index >= 0 && index < m_dataSets.size() ? m_dataSets[index].data() : nullptr;
}

void TDDTransaction::AddDataSet(TDDSet* ds)
{
    if (!ds)
        return;
    if (!m_dataSets.contains(QPointer<TDDSet>(ds)))
        m_dataSets.append(ds);
    // The old group's RemoveDataSet sets m_transaction to null, so the new owner has to be
    // assigned after that call.
    if (ds->m_transaction != this) {
        if (ds->m_transaction)
            ds->m_transaction->RemoveDataSet(ds);
        ds->m_transaction = this;
    }
    if (m_cachedUpdates)
        ds->SetLockType(TLockType::ltBatchOptimistic);
}

void TDDTransaction::RemoveDataSet(TDDSet* ds)
{
    m_dataSets.removeAll(QPointer<TDDSet>(ds));
    // Also drops slots whose dataset was destroyed. Going backwards keeps the indexes still to be
    // visited valid after a removal.
    for (int i = m_dataSets.size() - 1; i >= 0; --i)
        if (!m_dataSets[i])
            m_dataSets.removeAt(i);
    if (ds && ds->m_transaction == this)
        ds->m_transaction = nullptr;
}

TDDSet* TDDTransaction::FindDataSet(const QString& name) const
{
    for (TDDSet* ds : members())
        if (ds->objectName() == name)
            return ds;
    return nullptr;
}

void TDDTransaction::SetCachedUpdates(bool on)
{
    if (on == m_cachedUpdates)
        return;
    m_cachedUpdates = on;
    for (TDDSet* ds : members())
        ds->SetLockType(on ? TLockType::ltBatchOptimistic : TLockType::ltOptimistic);
}

void TDDTransaction::openMember(TDDSet* ds, QList<TDDSet*>& seen)
{
    // Stops a second visit to a master shared by several details, and ends the recursion if master
    // links form a circle.
    if (seen.contains(ds))
        return;
    seen << ds;
    if (ds->eNotClrCT && ds->CommandText.isEmpty())
        return;
    if (ds->TableNameFind().isEmpty())
        return;
    // A detail takes its parameters from the master's current row, so the master must be open
    // first. It is opened even when it is not a member of this group.
    if (TDDSet* master = ds->MasterSource(); master && !master->Active())
        openMember(master, seen);
    try {
        ds->Open();
    } catch (const std::exception&) {
        // A member that cannot be opened stays closed; the others still open.
    }
}

void TDDTransaction::Open()
{
    QList<TDDSet*> seen;
    for (TDDSet* ds : members())
        openMember(ds, seen);
}

void TDDTransaction::Close()
{
    for (TDDSet* ds : members())
        ds->Close();
}

void TDDTransaction::postMember(TDDSet* ds, QList<TDDSet*>& seen)
{
    if (seen.contains(ds))
        return;
    seen << ds;
    // With members added as detail, master, the detail's turn posts the master first; the master's
    // own turn then finds it in seen and returns.
    if (TDDSet* master = ds->MasterSource())
        postMember(master, seen);
    if (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert)
        ds->Post();
}

bool TDDTransaction::Post()
{
    if (m_readOnly)
        return false;
    m_commiting = true;
    // Clears the flag on every way out, including an exception from a member's Post.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_commiting};

    const QList<TDDSet*> list = members();
    QList<TDDSet*> seen;
    for (TDDSet* ds : list)
        postMember(ds, seen);

    if (!m_cachedUpdates) {
        // The posts went straight to the database: nothing is left pending.
        for (TDDSet* ds : list) {
            ds->clearChangeLists(true);
            ds->m_modified = false;
        }
        return true;
    }
    if (list.isEmpty())
        return true;

    // The transaction covers this one connection, so all members are expected to share the first
    // member's.
    TZenkoraDB* conn = list.first()->EffectiveConnection();
    if (!conn)
        return false;
    // A transaction that is already running is joined rather than nested, and the commit below
    // ends it too.
    if (!conn->InTransaction())
        conn->BeginTrans();
    try {
        for (TDDSet* ds : list)
            if (ds->HasUncommittedChanges())
                ds->applyCachedChanges();
        if (conn->InTransaction())
            conn->CommitTrans();
    } catch (...) {
        if (conn->InTransaction())
            conn->RollbackTrans();
        // The rollback undid the rows in the database, so the lists must show them as pending
        // again for a later Post to write them.
        for (TDDSet* ds : list)
            ds->restoreAppliedLists();
        throw;
    }
    // Only a committed transaction empties the lists: a failed one keeps the user's changes.
    for (TDDSet* ds : list) {
        ds->acceptChanges();
        ds->clearChangeLists(true);
        ds->m_modified = false;
    }
    return true;
}

bool TDDTransaction::Cancel()
{
    if (m_readOnly)
        return false;
    m_rollbacking = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_rollbacking};

    const QList<TDDSet*> list = members();
    // Two passes: the lists of all open members are emptied before any buffer is rolled back. A
    // member caught in edit or insert is closed here, so the second pass skips it and it stays
    // closed.
    for (TDDSet* ds : list) {
        if (!ds->Active())
            continue;
        // DisableControls counts its calls, so both the normal and the exception path must call
        // EnableControls once.
        ds->DisableControls();
        try {
            if (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert)
                ds->Close();
            ds->clearChangeLists(true);
        } catch (...) {
            ds->EnableControls();
            throw;
        }
        ds->EnableControls();
    }
    for (TDDSet* ds : list) {
        if (!ds->Active())
            continue;
        ds->DisableControls();
        try {
            ds->CancelBatch();
        } catch (...) {
            ds->EnableControls();
            throw;
        }
        ds->EnableControls();
    }
    return true;
}

bool TDDTransaction::HasChanges() const
{
    if (m_readOnly)
        return false;
    for (TDDSet* ds : members())
        if (ds->HasChanges())
            return true;
    return false;
}

bool TDDTransaction::HasUncommittedChanges() const
{
    if (m_readOnly)
        return false;
    for (TDDSet* ds : members())
        if (ds->HasUncommittedChanges())
            return true;
    return false;
}
