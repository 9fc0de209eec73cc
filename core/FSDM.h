#pragma once
// The shared data module: one instance for the whole run (FSDM), created by the
// program block before every other module. It owns the connections through which
// every form reaches the database.
#include "ZenkoraDB.h"

#include <QObject>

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
