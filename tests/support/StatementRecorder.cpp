/*
 * Listens to a connection's executeComplete signal and appends one entry for each statement
 * reported, in order of arrival. The queries read that list and leave it unchanged.
 */
#include "StatementRecorder.h"

TStatementRecorder::TStatementRecorder(TZenkoraDB& db)
{
    m_complete = QObject::connect(&db, &TZenkoraDB::executeComplete,
                                  [this](const QString& sql, int rows, const TDbError* error) {
                                      Entry e;
                                      e.sql = sql;
                                      e.rowsAffected = rows;
                                      // A null error pointer means the statement succeeded.
                                      e.failed = error != nullptr;
                                      if (error)
                                          e.error = error->description;
                                      m_entries.append(e);
                                  });
}

TStatementRecorder::~TStatementRecorder()
{
    // The lambda holds this, so the link must be cut before the object is gone; the connection may
    // live on.
    QObject::disconnect(m_complete);
}

QStringList TStatementRecorder::statements() const
{
    QStringList out;
    for (const Entry& e : m_entries)
        out << e.sql;
    return out;
}

QStringList TStatementRecorder::matching(const QString& pattern) const
{
    // The pattern is not anchored: "adisyon" also matches in the middle of "SELECT * FROM
    // ADISYON".
    const QRegularExpression rx(pattern, QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (const Entry& e : m_entries)
        if (rx.match(e.sql).hasMatch())
            out << e.sql;
    return out;
}
