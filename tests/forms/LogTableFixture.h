#pragma once
// The change-log table LOG and its list view LOGLISTESI, as the record history reads them.
#include "TestDatabase.h"

inline void CreateLogTables(TTestDatabase& db)
{
    db.table("LOG",
             {Col("LOGID", TColumnDef::AutoInc), Col("TARIH", TColumnDef::DateTime), Col("SAAT", TColumnDef::String, 11),
              Col("USER", TColumnDef::String, 50), Col("ISLEM", TColumnDef::String, 50),
              Col("TABLE", TColumnDef::String, 50), Col("ICERIK1", TColumnDef::Memo),
              Col("KAYITNO", TColumnDef::String, 50), Col("DEGISIKLIK", TColumnDef::String, 100)},
             {"LOGID"});
    db.exec("CREATE VIEW LOGLISTESI AS SELECT LOGID,TARIH,SAAT,[USER] AS KULLANICI,ISLEM,[TABLE] AS TABLOADI,ICERIK1,"
            "KAYITNO,DEGISIKLIK FROM [LOG]");
}
