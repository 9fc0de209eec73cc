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
    m_sdm.reset();
    ClearSettingCache();
    ClearRightsCache();
    Program() = TProgramValues();
    AppPaths::ResetAppDir();
}
