#pragma once
// The shared data module: one instance for the whole run (FSDM), created by the
// program block before every other module. It owns the connections through which
// every form reaches the database.
#include "ZenkoraDB.h"

#include <QObject>

class TDDSet;

class TFSDM : public QObject {
    Q_OBJECT
public:
    // Creates the connections only; the start-up sequence is a separate step so that
    // a test can build the module over its own databases.
    explicit TFSDM(QObject* parent = nullptr);
    ~TFSDM() override;

    TZenkoraDB* DB = nullptr;          // company database
    TZenkoraDB* DBEnt = nullptr;       // branch database named in SUBELER
    TZenkoraDB* DBSetup = nullptr;     // setup database "ZOZIDEDORE"
    TZenkoraDB* DBAutoLog = nullptr;   // auto-log database
    TZenkoraDB* dbZENKORA = nullptr;   // the maker's central database

    // Shared datasets of the statement and query runners (SqlHelpers.h); each holds
    // the rows of its runner's last call.
    TDDSet* q = nullptr;
    TDDSet* qL = nullptr;
    TDDSet* q2 = nullptr;
    TDDSet* q3 = nullptr;
    TDDSet* q5 = nullptr;
    TDDSet* q6 = nullptr;
    TDDSet* qRapor = nullptr;
    TDDSet* qRaporTarih = nullptr;

    // Fields of the logged-in user and the run.
    QString TransLogId;
    bool StartedTramsLog = false;
    bool GridEnterIleYenile = false;
    QString User;
    QString UserID;
    QString UserG;
    QString UserName;
    QString UserSifre;
    QString UserMuhOnay;
    int SecilenDonemID = 0;
    bool DatabaseGenelBakimYapilmali = false;
    bool isSifreDegissin = false;
    QString RaporuMaileEmailAt;
    bool DeletingItems = false;
};

// The single instance; null until the program block (or a test) creates it.
extern TFSDM* FSDM;
