#pragma once
// TDDTransaction: groups a record form's master dataset and its details. With cached
// updates their changes stay in the datasets' buffers until Post writes them all in one
// database transaction, or Cancel discards them together.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class TDDSet;

class TDDTransaction : public QObject {
    Q_OBJECT
public:
    explicit TDDTransaction(QObject* owner = nullptr);
    ~TDDTransaction() override;

    int DatasetCount() const { return m_dataSets.size(); }
    TDDSet* DataSet(int index) const;
    bool CachedUpdates() const { return m_cachedUpdates; }
    void SetCachedUpdates(bool on);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on) { m_readOnly = on; }
    bool Commiting() const { return m_commiting; }
    bool Rollbacking() const { return m_rollbacking; }

    void AddDataSet(TDDSet* ds);
    void RemoveDataSet(TDDSet* ds);
    TDDSet* FindDataSet(const QString& name) const;

    // Opens the members, masters first; errors are ignored.
    void Open();
    void Close();
    // Posts pending edits and, with cached updates, applies every member's changes in one
    // database transaction. A failure rolls back, restores the pending changes and is
    // raised again. False when nothing was done (read-only).
    bool Post();
    // Discards the cached changes of all members. False when nothing was done (read-only).
    bool Cancel();
    bool HasChanges() const;
    bool HasUncommittedChanges() const;

private:
    void openMember(TDDSet* ds, QList<TDDSet*>& seen);
    void postMember(TDDSet* ds, QList<TDDSet*>& seen);
    QList<TDDSet*> members() const;

    bool m_cachedUpdates = false;
    bool m_readOnly = false;
    QList<QPointer<TDDSet>> m_dataSets;
    bool m_commiting = false;
    bool m_rollbacking = false;
};
