#pragma once
// Detail rows of a master-detail pair, and the guards of the location hierarchy
// (table LOCATIONS: country 1, city 2, district 3, quarter 4, neighbourhood 5, each
// row's REFID the ID of the row above it).
#include <QVariant>

class TDDSet;
class TZenkoraDB;

// Deletes every row of the detail (the rows of its master's current row). The shared
// module's DeletingItems is set meanwhile and cleared however the deletion ends.
// Without a master source: "Master Source Yok, Detail Silinemez", nothing deleted.
void DeleteDetails(TDDSet* detail);
// The same through one DELETE statement on the detail's table (the rows its master
// filter "DETAILFIELD = :MASTERFIELD" selects); the detail is read again afterwards.
void DeleteDetailsSQL(TDDSet* detail, const QString& unused = QString());
// Whether the detail has rows; without a master source "Master Source Yok, Detail Varmi
// Kontrol Edilemedi" and false.
bool DetailVar(TDDSet* detail);

// The delete guard of a location row of the level: refused with "Tanımlı alt kayıtlar
// olduğundan bu kaydı silemezsiniz." (an abort) while a row one level down refers to it;
// a district also while a level 5 row does, so that no neighbourhood is orphaned.
void LocationForeignCheck(TZenkoraDB& db, int level, const QVariant& id);
// A new location row of the level: REFTYPE the level, REFID the master's current ID
// (none for a country).
void LocationOnNewRecord(TDDSet* location, int level, TDDSet* master);
