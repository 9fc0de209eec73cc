/*
 * Deletes or checks the detail rows under a master's current row, and guards the levels of
 * LOCATIONS. DeleteDetails goes through the dataset row by row, while DeleteDetailsSQL sends one
 * statement straight to the connection, past the dataset's Delete and any cached updates. Both
 * raise DeletingItems through the same scope object.
 */
#include "DetailDelete.h"

#include "DDField.h"
#include "DDSet.h"
#include "FSDM.h"
#include "Messages.h"
#include "ZenkoraDB.h"

#include <QRegularExpression>
#include <stdexcept>

namespace {

// Sets DeletingItems for the scope; false again however the scope ends.
struct TDeletingScope {
    // The flag is not a counter: an inner scope would clear it while the outer one still runs, so
    // scopes must not nest.
    TDeletingScope()
    {
        if (FSDM)
            FSDM->DeletingItems = true;
    }
    ~TDeletingScope()
    {
        if (FSDM)
            FSDM->DeletingItems = false;
    }
};

} // namespace

void DeleteDetails(TDDSet* detail)
{
    if (!detail || !detail->MasterSource()) {
        ShowMsg(QStringLiteral("Master Source Yok, Detail Silinemez"));
        return;
    }
    TDeletingScope scope;
    if (!detail->Active())
        detail->Open();
    detail->First();
    // Ends only when the buffer is empty; an exception from Delete leaves the remaining rows in
    // place.
    while (!detail->IsEmpty())
        detail->Delete();
}

void DeleteDetailsSQL(TDDSet* detail, const QString&)
{
    if (!detail || !detail->MasterSource()) {
        ShowMsg(QStringLiteral("Master Source Yok, Detail Silinemez"));
        return;
    }
    static const QRegularExpression link(QStringLiteral(R"(^\s*\[?(\w+)\]?\s*=\s*:(\w+)\s*$)"));
    // "[MASTERID] = :ID" gives MASTERID and ID. The anchors refuse a filter with a second
    // condition. Names cannot be bound as parameters, so both patterns admit word characters only.
    const auto m = link.match(detail->eMasterDetayFilter);
    static const QRegularExpression name(QStringLiteral(R"(^\w+$)"));
    if (!m.hasMatch() || !name.match(detail->eTableName).hasMatch())
        throw std::runtime_error("Detail bağlantısı okunamadı: " + detail->eMasterDetayFilter.toStdString());
    TField* masterField = detail->MasterSource()->FieldByName(m.captured(2));
    TDeletingScope scope;
    detail->EffectiveConnection()->ExecSql(QStringLiteral("DELETE FROM [") + detail->eTableName + QStringLiteral("] WHERE [") +
                                               m.captured(1) + QStringLiteral("] = ?"),
                                           {masterField->Value()});
    // The statement bypassed the buffer, which still holds the deleted rows until this re-read.
    if (detail->Active())
        detail->Requery();
}

bool DetailVar(TDDSet* detail)
{
    if (!detail || !detail->MasterSource()) {
        ShowMsg(QStringLiteral("Master Source Yok, Detail Varmi Kontrol Edilemedi"));
        return false;
    }
    if (!detail->Active())
        detail->Open();
    return !detail->IsEmpty();
}

void LocationForeignCheck(TZenkoraDB& db, int level, const QVariant& id)
{
    // Level 3 looks for "4,5"; level 1 looks for "2" only.
    const QString levels = level == 3 ? QStringLiteral("4,5") : QString::number(level + 1);
    if (!db.OpenQuery(QStringLiteral("SELECT ID FROM LOCATIONS WHERE REFTYPE IN (") + levels +
                          QStringLiteral(") AND REFID = ?"),
                      {id})
             .isEmpty())
        AbortWithMessage(QStringLiteral("Tanımlı alt kayıtlar olduğundan bu kaydı silemezsiniz."));
}

void LocationOnNewRecord(TDDSet* location, int level, TDDSet* master)
{
    location->FieldByName(QStringLiteral("REFTYPE"))->SetValue(level);
    if (master && level > 1)
        location->FieldByName(QStringLiteral("REFID"))->SetValue(master->FieldByName(QStringLiteral("ID"))->Value());
}
