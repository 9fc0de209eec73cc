#include "FSDM.h"

#include "DDSet.h"

TFSDM* FSDM = nullptr;

TFSDM::TFSDM(QObject* parent)
    : QObject(parent)
{
    setObjectName("FSDM");
    // The datasets come first so that they go before the connections they use.
    const auto dataset = [this](const char* name) {
        auto* ds = new TDDSet(this);
        ds->setObjectName(QString::fromLatin1(name));
        return ds;
    };
    q = dataset("q");
    qL = dataset("qL");
    q2 = dataset("q2");
    q3 = dataset("q3");
    q5 = dataset("q5");
    q6 = dataset("q6");
    qRapor = dataset("qRapor");
    qRaporTarih = dataset("qRaporTarih");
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
