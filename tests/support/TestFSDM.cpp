/*
 * Points the process-wide application folder, program values and caches at a fresh test database
 * before creating the data module, and resets them afterwards.
 */
#include "TestFSDM.h"

#include "AppPaths.h"
#include "ProgramValues.h"
#include "Settings.h"

TTestFSDM::TTestFSDM()
{
    AppPaths::SetAppDirForTests(m_db.dir());
    Program() = TProgramValues();
    // Settings read by an earlier test of the same process must not leak into this one.
    ClearSettingCache();
    ClearRightsCache();
    m_sdm = std::make_unique<TFSDM>();
    m_sdm->DB->SetConnectionString(m_db.companyConnectionString());
    m_sdm->DBSetup->SetConnectionString(m_db.setupConnectionString());
}

TTestFSDM::~TTestFSDM()
{
    // The module goes first, while the folder and program values it ran under still stand; m_db
    // outlives this body.
    m_sdm.reset();
    ClearSettingCache();
    ClearRightsCache();
    Program() = TProgramValues();
    AppPaths::ResetAppDir();
}

void TTestFSDM::setting(const QString& section, const QString& key, const QString& value, const QString& progName)
{
    // CONFIG must already exist, as the constructor creates no tables.
    m_db.exec("DELETE FROM CONFIG WHERE PROGNAME=? AND SECTIONSTR=? AND KEYNAME=?", {progName, section, key});
    m_db.exec("INSERT INTO CONFIG (PROGNAME,SECTIONSTR,KEYNAME,VALUESTR) VALUES (?,?,?,?)", {progName, section, key, value});
    ClearSettingCache();
}
