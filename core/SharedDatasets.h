#pragma once
// The datasets the shared data module offers every form beyond its connections: the
// branches, the internal messages, the location hierarchy (countries, cities,
// districts, neighbourhoods and quarters of LOCATIONS, each level the detail of the
// one above it) and a few look-up tables. They belong to the shared module and are
// made on first use.
#include <QObject>

class TDDSet;
class TFSDM;

class TSharedDatasets : public QObject {
public:
    explicit TSharedDatasets(TFSDM& sdm);

    TDDSet* tSube = nullptr;        // SUBELER
    TDDSet* tMesaj = nullptr;       // MESAJ: a new message is from the user, now, unread
    // LOCATIONS by level (1 to 5), ordered by name. A new row gets its level and its
    // master's ID; countries, cities and districts refuse deletion while rows below
    // refer to them.
    TDDSet* TULKE = nullptr;
    TDDSet* TSEHIRLER = nullptr;
    TDDSet* TILCE = nullptr;
    TDDSet* TMAHALLE = nullptr;
    TDDSet* TSEMT = nullptr;
    TDDSet* TILLER = nullptr;       // CITIES
    TDDSet* tSehir = nullptr;       // SEHIR
    TDDSet* tLU_User = nullptr;     // USER
    TDDSet* tFaaliyetPlan = nullptr; // FAALIYET_PLAN
    TDDSet* tHesapKod = nullptr;    // MUH_HESAP
    TDDSet* tRehber = nullptr;      // REHBER
    TDDSet* TTBL_NOTLAR = nullptr;  // TBL_NOTLAR, opened empty for inserting
    TDDSet* tLog = nullptr;         // LOG, newest first

    void tMesajNewRecord(TDDSet* dataSet);
};

// The shared module's datasets (made with it on first use); requires FSDM.
TSharedDatasets& SharedDatasets();
