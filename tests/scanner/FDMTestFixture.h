/*
 * Builds a private company database for one test, puts a live TFDM on it and offers shortcuts for
 * raw SQL, settings and an open bill. The constructor makes the tables first, then the view that
 * reads them, then the module, whose creation step already reads a setting.
 */
#pragma once
// The order data module over a fresh embedded company database holding the point-of-
// sale tables, the view of open bill lines and the settings table.
#include "DDSet.h"
#include "FDM.h"
#include "FSDM.h"
#include "RecordingMessageSink.h"
#include "SchemaTables.h"
#include "SchemaUpkeep.h"
#include "Settings.h"
#include "TestFSDM.h"

#include <QVariant>
#include <memory>

class TFDMFixture {
public:
    TFDMFixture()
    {
        ClearSettingCache();
        for (const char* table : {"SAYACLAR", "CONFIG", "PTARIH", "DOVIZ", "DOVIZISL", "ADISYON", "FISARSIV", "FSSTRARV",
                                  "MASALAR", "GARSON", "STOK", "STOKGRUP", "HHOUR", "UFIYAT", "ADISYONODEMETURU",
                                  "ADISYONODEME", "DEPART", "REZKISI", "RES", "FOLYOISL"})
            MaintainTable(*FindTableDef(QString::fromLatin1(table)));
        // The view keeps the lines whose bill has an ADISYON row, so a line inserted without its
        // bill stays invisible through it.
        fx.db().company().Ops().CreateOrReplaceView(
            "ADSSATIR", "SELECT * FROM FSSTRARV WHERE FISCOUNTER IN (SELECT FISCOUNTER FROM ADISYON)");
        sink.shown.clear();
        fdm = std::make_unique<TFDM>();
    }
    ~TFDMFixture()
    {
        fdm.reset();
        ClearSettingCache();
    }

    void exec(const QString& sql, const QVariantList& params = {}) { fx.db().exec(sql, params); }
    QVariant cell(const QString& sql, const QVariantList& params = {})
    {
        return fx.db().company().OpenQuery(sql, params).value(0, 0);
    }
    void setting(const QString& section, const QString& key, const QString& value)
    {
        exec("DELETE FROM CONFIG WHERE SECTIONSTR=? AND KEYNAME=?", {section, key});
        exec("INSERT INTO CONFIG (PROGNAME,SECTIONSTR,KEYNAME,VALUESTR) VALUES (?,?,?,?)",
             {QStringLiteral("ZEZA"), section, key, value});
        // The row was changed behind the settings cache, which would otherwise go on returning the
        // old value.
        UncacheSetting(section, key);
    }
    // A bill row and its opened header dataset.
    void openBill(int number, const QString& extraColumns = QString(), const QString& extraValues = QString())
    {
        exec("INSERT INTO ADISYON (FISCOUNTER,DEPKODU,MASANO,TARIH,TUR" + extraColumns +
             ") VALUES (?,'01','12','2024-05-06 00:00:00','SATIS'" + extraValues + ")",
             {number});
        fdm->tAdisyon->Open();
    }

    // Members are destroyed in reverse order, so the database outlives the sink and the module.
    TTestFSDM fx;
    TRecordingMessageSink sink;
    std::unique_ptr<TFDM> fdm;
};
