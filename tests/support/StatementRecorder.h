#pragma once
// Records every statement a connection runs, with its outcome, so that a test can
// count and read them.
#include "ZenkoraDB.h"

#include <QMetaObject>
#include <QRegularExpression>
#include <QStringList>

class TStatementRecorder {
public:
    struct Entry {
        QString sql;
        int rowsAffected = -1;
        bool failed = false;
        QString error;
    };

    explicit TStatementRecorder(TZenkoraDB& db);
    ~TStatementRecorder();

    const QList<Entry>& entries() const { return m_entries; }
    QStringList statements() const;
    int count() const { return m_entries.size(); }
    // Statements whose text matches the pattern (case-insensitive).
    QStringList matching(const QString& pattern) const;
    int countMatching(const QString& pattern) const { return matching(pattern).size(); }
    void clear() { m_entries.clear(); }

private:
    QList<Entry> m_entries;
    QMetaObject::Connection m_complete;
};
