#pragma once
// A shared data module over a fresh temporary company and setup database, for tests of
// everything that reaches the database through FSDM. The application folder points at
// the temporary folder for the test's lifetime.
#include "FSDM.h"
#include "TestDatabase.h"

#include <memory>

class TTestFSDM {
public:
    TTestFSDM();
    ~TTestFSDM();

    TTestDatabase& db() { return m_db; }
    TFSDM& sdm() { return *m_sdm; }
    QString appDir() const { return m_db.dir() + '/'; }
    // Puts the setting's row into CONFIG (replacing one there) and forgets the cached
    // settings, so that the next read sees it.
    void setting(const QString& section, const QString& key, const QString& value,
                 const QString& progName = QStringLiteral("ZEZA"));

private:
    TTestDatabase m_db;
    std::unique_ptr<TFSDM> m_sdm;
};
