#pragma once
// A fresh embedded company database and its setup database in a temporary folder,
// for one test. Tables are created from column definitions through the dialect, the
// same road the program's schema upkeep takes.
#include "SqlDialectOps.h"
#include "ZenkoraDB.h"

#include <QTemporaryDir>
#include <memory>

class TTestDatabase {
public:
    TTestDatabase();
    ~TTestDatabase();

    QString dir() const { return m_dir.path(); }
    QString companyFile() const { return m_dir.path() + "/DB/ZENKORA.db"; }
    QString setupFile() const { return m_dir.path() + "/DB/ZOZIDEDORE.db"; }
    QString companyConnectionString() const;
    QString setupConnectionString() const;

    // The company connection (with the setup database attached) and the setup connection.
    TZenkoraDB& company() { return *m_company; }
    TZenkoraDB& setup() { return *m_setup; }

    // Creates a table in the company database, or in the setup one when onSetup.
    TTestDatabase& table(const QString& name, const QList<TColumnDef>& columns, const QStringList& keys = {},
                         bool onSetup = false);
    // Creates a table from the system's own definition of it, in the database its
    // schema module lives in.
    TTestDatabase& schemaTable(const QString& name);
    // Runs a statement (T-SQL) on the company connection.
    TTestDatabase& exec(const QString& sql, const QVariantList& params = {});

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TZenkoraDB> m_company;
    std::unique_ptr<TZenkoraDB> m_setup;
};

// Shorthands for column definitions in tests.
TColumnDef Col(const QString& name, TColumnDef::Kind kind, int size = 0);
