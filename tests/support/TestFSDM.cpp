#include "TestFSDM.h"

#include "AppPaths.h"
#include "ProgramValues.h"

TTestFSDM::TTestFSDM()
{
    AppPaths::SetAppDirForTests(m_db.dir());
    Program() = TProgramValues();
    m_sdm = std::make_unique<TFSDM>();
    m_sdm->DB->SetConnectionString(m_db.companyConnectionString());
    m_sdm->DBSetup->SetConnectionString(m_db.setupConnectionString());
}

TTestFSDM::~TTestFSDM()
{
    m_sdm.reset();
    Program() = TProgramValues();
    AppPaths::ResetAppDir();
}
