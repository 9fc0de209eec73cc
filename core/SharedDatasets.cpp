/*
 * Builds a fixed set of datasets in one constructor and hands them out through SharedDatasets(),
 * which creates the holder on first call and makes a new one when the shared module has changed.
 * The constructor only sets names, SQL parts, masters and event handlers; no dataset is opened
 * here. The five location levels are wired in a loop in which a level relies on its master having
 * been made before it. Ownership runs from the shared module to the holder and from the holder to
 * the datasets.
 */
#include "SharedDatasets.h"

#include "DDField.h"
#include "DDSet.h"
#include "DetailDelete.h"
#include "FSDM.h"

#include <QDateTime>
#include <QPointer>
#include <stdexcept>

namespace {

// The owner deletes the dataset, so callers keep plain pointers. The connection may be null; only
// the location levels and TILLER are given DBSetup.
TDDSet* Make(QObject* owner, const QString& name, const QString& table, TZenkoraDB* connection)
{
    auto* ds = new TDDSet(owner);
    ds->setObjectName(name);
    ds->eTableName = table;
    ds->Connection = connection;
    return ds;
}

} // namespace

TSharedDatasets::TSharedDatasets(TFSDM& sdm) : QObject(&sdm)
{
    setObjectName(QStringLiteral("SharedDatasets"));
    tSube = Make(this, QStringLiteral("tSube"), QStringLiteral("SUBELER"), nullptr);
    tSube->CommandText = QStringLiteral("SELECT  * FROM [SUBELER] WITH(NOLOCK) ");
    tMesaj = Make(this, QStringLiteral("tMesaj"), QStringLiteral("MESAJ"), nullptr);
    tMesaj->OnNewRecord = [this](TDDSet* ds) { tMesajNewRecord(ds); };

    // Pointers to the members let the loop fill them in order. Parents must come first, because a
    // level reads its master from an entry already assigned: level 3 takes TSEHIRLER, while levels
    // 4 and 5 both take TILCE.
    TDDSet** levels[] = {&TULKE, &TSEHIRLER, &TILCE, &TMAHALLE, &TSEMT};
    const char* names[] = {"TULKE", "TSEHIRLER", "TILCE", "TMAHALLE", "TSEMT"};
    for (int i = 0; i < 5; ++i) {
        const int level = i + 1;
        TDDSet* ds = Make(this, QString::fromLatin1(names[i]), QStringLiteral("LOCATIONS"), sdm.DBSetup);
        ds->eOrder = QStringLiteral("NAME");
        // Neighbourhoods and quarters both hang under the district.
        TDDSet* master = level == 1 ? nullptr : level >= 4 ? TILCE : *levels[i - 1];
        if (master) {
            ds->eMasterDetayFilter = QStringLiteral("REFID = :ID");
            ds->SetMasterSource(master);
        }
        // Top rows have no parent, stored as NULL or -1. Levels 4 and 5 share one master, so REFID
        // alone would mix them; REFTYPE=4 or REFTYPE=5 keeps them apart.
        if (level == 1)
            ds->eFilter = QStringLiteral("REFID IS NULL OR REFID = -1");
        else if (level >= 4)
            ds->eFilter = QStringLiteral("REFTYPE=%1").arg(level);
        // Level and master are captured by value because the handler runs long after these loop
        // variables are gone.
        ds->OnNewRecord = [level, master](TDDSet* d) { LocationOnNewRecord(d, level, master); };
        if (level <= 3)
            ds->BeforeDelete = [level](TDDSet* d) {
                LocationForeignCheck(*d->EffectiveConnection(), level, d->FieldByName(QStringLiteral("ID"))->Value());
            };
        *levels[i] = ds;
    }

    TILLER = Make(this, QStringLiteral("TILLER"), QStringLiteral("CITIES"), sdm.DBSetup);
    TILLER->eOrder = QStringLiteral("NAME");
    tSehir = Make(this, QStringLiteral("tSehir"), QStringLiteral("SEHIR"), nullptr);
    tSehir->CommandText = QStringLiteral("SELECT  * FROM [SEHIR] WITH(NOLOCK) ");
    tLU_User = Make(this, QStringLiteral("tLU_User"), QStringLiteral("USER"), nullptr);
    // A user without a name is listed under the code.
    tLU_User->eColumns = QStringLiteral("USERID,KODU,ISNULL(ADI,KODU) AS ADI,GOREVI,GRUBU,DEPT");
    tFaaliyetPlan = Make(this, QStringLiteral("tFaaliyetPlan"), QStringLiteral("FAALIYET_PLAN"), nullptr);
    tFaaliyetPlan->eColumns = QStringLiteral("FAALIYETID,KODU,ACIKLAMA,KODU+' '+ACIKLAMA AS KODAD,DOVTURU");
    tFaaliyetPlan->eOrder = QStringLiteral("KODU");
    tHesapKod = Make(this, QStringLiteral("tHesapKod"), QStringLiteral("MUH_HESAP"), nullptr);
    tRehber = Make(this, QStringLiteral("tRehber"), QStringLiteral("REHBER"), nullptr);
    tRehber->eOrder = QStringLiteral("ADISOYADI");
    TTBL_NOTLAR = Make(this, QStringLiteral("TTBL_NOTLAR"), QStringLiteral("TBL_NOTLAR"), nullptr);
    // A condition that is never true, so opening fetches no existing notes.
    TTBL_NOTLAR->eFilter = QStringLiteral("1=0");
    tLog = Make(this, QStringLiteral("tLog"), QStringLiteral("LOG"), nullptr);
    tLog->eOrder = QStringLiteral("TARIH DESC,SAAT DESC");
}

// Runs for each new message row. Without the shared module the sender is left as an empty text.
void TSharedDatasets::tMesajNewRecord(TDDSet* dataSet)
{
    dataSet->FieldByName(QStringLiteral("GONDEREN"))->SetValue(FSDM ? FSDM->User : QString());
    dataSet->FieldByName(QStringLiteral("TARIH"))->SetValue(QDateTime::currentDateTime());
    dataSet->FieldByName(QStringLiteral("OKUNDU"))->SetValue(false);
}

TSharedDatasets& SharedDatasets()
{
    if (!FSDM)
        throw std::logic_error("the shared data module is not there");
    // QPointer turns null when the shared module deletes the holder as its child, so a stale
    // pointer is never returned. The parent test covers a module that was replaced while the old
    // one still exists.
    static QPointer<TSharedDatasets> instance;
    if (!instance || instance->parent() != FSDM)
        instance = new TSharedDatasets(*FSDM);
    return *instance;
}
