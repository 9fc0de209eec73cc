#pragma once
// What the list benchmarks share: a list form over KARTLAR and the table filled with
// N rows in a fresh embedded database, every row listed.
#include "SchemaTables.h"
#include "StdDev.h"
#include "TestFSDM.h"

#include <QString>

namespace {

class TBenchForm : public TFStdDev {
public:
    TBenchForm()
    {
        setObjectName(QStringLiteral("FBENCH"));
        setWindowTitle(QStringLiteral("Kartlar"));
        tDBG->eTableName = QStringLiteral("KARTLAR");
    }
};

inline void fill(TTestFSDM& t, int rows)
{
    for (const char* table : {"CONFIG", "FORMLAR", "FORMDETAY", "SAYACLAR"})
        t.db().schemaTable(QString::fromLatin1(table));
    t.db().table("KARTLAR",
                 {Col("KARTID", TColumnDef::Integer), Col("KODU", TColumnDef::String, 10),
                  Col("ADI", TColumnDef::String, 40), Col("TUTAR", TColumnDef::Float),
                  Col("TARIH", TColumnDef::DateTime), Col("ACIKLAMA", TColumnDef::String, 60)},
                 {"KARTID"});
    t.db().company().BeginTrans();
    for (int i = 1; i <= rows; ++i)
        t.db().company().ExecSql("INSERT INTO KARTLAR (KARTID, KODU, ADI, TUTAR, TARIH, ACIKLAMA) VALUES (?,?,?,?,?,?)",
                                 {i, QString("K%1").arg(i), QString("Kart %1").arg(i), i * 0.25,
                                  "2020-08-01 10:00:00", "Uzun bir açıklama metni " + QString::number(i)});
    t.db().company().CommitTrans();
    // No row limit: the whole table is listed.
    t.db().exec("INSERT INTO FORMLAR (FORMADI, MAXKAYIT) VALUES ('FBENCH', 0)");
}

} // namespace
