#include "FSDM.h"

TFSDM* FSDM = nullptr;

TFSDM::TFSDM(QObject* parent)
    : QObject(parent)
{
    setObjectName("FSDM");
    DB = new TZenkoraDB(this, "DB");
    DB->CommandTimeout = 300;
    DB->ConnectionTimeout = 45;
    DBEnt = new TZenkoraDB(this, "DBEnt");
    DBSetup = new TZenkoraDB(this, "DBSetup");
    DBSetup->ConnectionTimeout = 45;
    DBAutoLog = new TZenkoraDB(this, "DBAutoLog");
    DBAutoLog->ConnectionTimeout = 45;
    dbZENKORA = new TZenkoraDB(this, "dbZENKORA");
    dbZENKORA->ConnectionTimeout = 100;
    FSDM = this;
}

TFSDM::~TFSDM()
{
    if (FSDM == this)
        FSDM = nullptr;
}
