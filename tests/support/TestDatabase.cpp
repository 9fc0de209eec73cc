/*
 * Builds a pair of SQLite files in a temporary folder and lets a test fill them through chained
 * calls. Both connections are open once the constructor returns. Table creation picks one of them,
 * while exec runs on the company connection.
 */
#include "TestDatabase.h"

#include "SchemaTables.h"

#include <QDir>
#include <stdexcept>

TTestDatabase::TTestDatabase()
{
    if (!m_dir.isValid())
        throw std::runtime_error("temporary folder could not be made");
    QDir().mkpath(m_dir.path() + "/DB");
    // The setup database first, so that the company connection attaches an existing file.
    m_setup = std::make_unique<TZenkoraDB>(nullptr, "DBSetup");
    m_setup->CreateIfMissing = true;
    m_setup->SetConnectionString(setupConnectionString());
    m_setup->Open();
    // SQLite leaves a new file empty until the first write, so this gives the setup file a real
    // header before it is attached.
    m_setup->ExecSql("PRAGMA user_version = 1");
    m_company = std::make_unique<TZenkoraDB>(nullptr, "DB");
    m_company->CreateIfMissing = true;
    m_company->SetConnectionString(companyConnectionString());
    m_company->Open();
}

TTestDatabase::~TTestDatabase()
{
    // Reverse order of opening: the company connection has the setup file attached. Both close
    // before m_dir removes the folder.
    m_company.reset();
    m_setup.reset();
}

QString TTestDatabase::companyConnectionString() const
{
    return SqliteConnectionString(companyFile());
}

QString TTestDatabase::setupConnectionString() const
{
    return SqliteConnectionString(setupFile());
}

TTestDatabase& TTestDatabase::table(const QString& name, const QList<TColumnDef>& columns, const QStringList& keys,
                                    bool onSetup)
{
    TZenkoraDB& db = onSetup ? *m_setup : *m_company;
    db.Ops().CreateTable(name, columns, keys);
    return *this;
}

TTestDatabase& TTestDatabase::schemaTable(const QString& name)
{
    const TTableDef* def = FindTableDef(name);
    if (!def)
        throw std::runtime_error("no table definition for " + name.toStdString());
    // Company modules win: a name found in both TFDMSTDTABLO and TFDMSETUPTABLO goes to the
    // company database, as does one found in none of the four.
    const bool onSetup = !TFDMSTDTABLO().table(name) && !TFDMPOSTABLO().table(name) && !TFDMONTABLO().table(name) &&
                         TFDMSETUPTABLO().table(name);
    return table(def->name, def->columns, {def->key().name}, onSetup);
}

TTestDatabase& TTestDatabase::exec(const QString& sql, const QVariantList& params)
{
    m_company->ExecSql(sql, params);
    return *this;
}

TColumnDef Col(const QString& name, TColumnDef::Kind kind, int size)
{
    TColumnDef c;
    c.name = name;
    c.kind = kind;
    c.size = size;
    return c;
}
