// Prepares a demo installation in the folder given as the only argument: the
// connection INI in embedded mode, then a first start of the program there, which
// makes the company and setup databases with their tables and dictionary rows.
#include "Abort.h"
#include "AppPaths.h"
#include "FSDM.h"
#include "Folders.h"
#include "IniFile.h"
#include "MessageSink.h"
#include "ProgramValues.h"
#include "Settings.h"
#include "SqlHelpers.h"

#include <QFile>

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <memory>

namespace {

// Nobody sits at the demo builder: what the start-up would show goes to the error
// stream, and a question is answered yes.
class TPrintingSink : public IMessageSink {
public:
    TMsgAnswer Answer(const TMsgRequest& request) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(request.text));
        return request.kind == TMsgKind::Confirmation || request.kind == TMsgKind::YesNoCancel ? TMsgAnswer::Yes
                                                                                                : TMsgAnswer::Ok;
    }
};

// A small restaurant: two departments with tables, waiters, products in groups and
// preparation places, open bills with lines not yet sent to the kitchen, bills waiting
// to be printed, and the printers of each place and of the bills.
void FillDemoData()
{
    TZenkoraDB& db = *FSDM->DB;
    if (db.OpenQuery("SELECT COUNT(*) FROM ADISYON").value(0, 0).toInt() > 0)
        return;   // an existing demo is left as it is
    db.BeginTrans();
    db.ExecSql("INSERT INTO DEPART (KODU, ADI) VALUES ('01', 'SALON'), ('02', 'BAHÇE')");
    db.ExecSql("INSERT INTO MASALAR (MASANO, DEPART, STATU, MASAGRUP) VALUES ('S1','01',0,NULL), ('S2','01',0,NULL), "
               "('S3','01',0,NULL), ('S''4','01',0,NULL), ('B1','02',0,NULL), ('B2','02',0,NULL), ('Z1','01',0,'TERAS'), ('Z2','02',0,NULL)");
    db.ExecSql("INSERT INTO GARSON (GKODU, GADI) VALUES ('G1', 'Ayşe'), ('G2', 'Mehmet')");
    db.ExecSql("INSERT INTO STOKGRUP (KODU, ADI, TURU) VALUES ('ANA', 'Ana Yemekler', 'URUN'), "
               "('SALATA', 'Salatalar', 'URUN'), ('ICECEK', 'İçecekler', 'URUN'), ('TATLI', 'Tatlılar', 'URUN'), ('NOT', 'Notlar', 'NOT')");
    db.ExecSql("INSERT INTO STOK (STOKID, ADI, GRUP, HYERI, SATISKDV, TURU) VALUES "
               "(1, 'Köfte', 'ANA', 1, 8, 'Mamul'), (2, 'Adana Kebap', 'ANA', 1, 8, 'Mamul'), "
               "(3, 'Mercimek Çorbası', 'ANA', 1, 8, 'Mamul'), (4, 'Çoban Salata', 'SALATA', 2, 8, 'Mamul'), "
               "(5, 'Künefe', 'TATLI', 2, 8, 'Mamul'), (6, 'Ayran', 'ICECEK', 3, 8, 'Mamul'), "
               "(7, 'Türk Kahvesi', 'ICECEK', 3, 8, 'Mamul'), (8, 'Servis Notu', 'NOT', 1, 0, 'Not'), "
               "(9, 'Ekmek', 'ANA', 4, 8, 'Mamul')");
    // Bills: three with orders for the kitchen, one order from the web (not the
    // scanner's), and two closed tables waiting for their bills (one in a table group
    // with its own bill printer).
    db.ExecSql("INSERT INTO ADISYON (FISCOUNTER, DEPKODU, MASANO, GARSONKODU, DIRTY, SIPSRC, SERVISORAN, INDORAN) "
               "VALUES (1001, '01', 'S1', 'G1', -1, NULL, 0, 0), (1002, '02', 'B1', 'G2', -1, NULL, 0, 0), "
               "(1003, '01', 'S2', 'G1', -1, 'WEB', 0, 0), (1004, '01', 'Z1', 'G2', 0, NULL, 10, 0), "
               "(1005, '01', 'S''4', 'G1', -1, NULL, 0, 0), (1006, '02', 'Z2', 'G2', 0, NULL, 0, 0)");
    const char* lines[][4] = {{"1001", "1", "2", "180"}, {"1001", "3", "2", "60"}, {"1001", "4", "1", "70"},
                              {"1001", "6", "2", "25"},  {"1002", "2", "1", "250"}, {"1002", "5", "2", "120"},
                              {"1002", "7", "2", "60"},  {"1003", "1", "1", "180"}, {"1001", "8", "1", "0"},
                              {"1001", "9", "1", "10"},  {"1005", "1", "1", "180"}};
    for (const auto& l : lines)
        db.ExecSql("INSERT INTO FSSTRARV (FISCOUNTER, STOKID, ADET, BIRIMFIYAT, SIP, YAZ, GARSONKODU, SERVIS) "
                   "VALUES (?, ?, ?, ?, 0, 0, 'G1', 1)",
                   {QString(l[0]).toInt(), QString(l[1]).toInt(), QString(l[2]).toDouble(), QString(l[3]).toDouble()});
    db.ExecSql("INSERT INTO FSSTRARV (FISCOUNTER, STOKID, ADET, BIRIMFIYAT, SIP, YAZ, GARSONKODU, SERVIS) "
               "VALUES (1004, 2, 2, 250, 1, 0, 'G2', 1), (1004, 7, 2, 60, 1, 0, 'G2', 1), (1006, 5, 1, 120, 1, 0, 'G2', 1), "
               "(1001, 1, 1, 180, 1, 0, 'G1', 1)");
    // The products were given their numbers here: the counter goes on after them, so
    // that the first product a person adds takes the next free number.
    db.ExecSql("DELETE FROM SAYACLAR WHERE TABLENAME='STOK'");
    db.ExecSql("INSERT INTO SAYACLAR (TABLENAME, SIRANO) SELECT 'STOK', MAX(STOKID)+1 FROM STOK");
    // The closed tables' bills carry their sums as a till leaves them: lines, service and total.
    db.ExecSql("UPDATE ADISYON SET STOPLAM=(SELECT SUM(ADET*BIRIMFIYAT) FROM FSSTRARV AS L "
               "WHERE L.FISCOUNTER=ADISYON.FISCOUNTER) WHERE MASANO LIKE 'Z%'");
    db.ExecSql("UPDATE ADISYON SET SERVISTUTAR=ROUND(STOPLAM*SERVISORAN/100, 2), "
               "TOPLAM=STOPLAM+ROUND(STOPLAM*SERVISORAN/100, 2) WHERE MASANO LIKE 'Z%'");
    db.CommitTrans();

    WritePcSetting("POCKET", "Siparis Yazdiracagi Departman Kodlari", "01,02");
    for (const char* dep : {"01", "02"}) {
        const QString d = QString::fromLatin1(dep);
        WriteSetting("Yazici Ayarlari", d + " Nolu Departman 1.GrupYazicisi", "MUTFAK");
        WriteSetting("Yazici Ayarlari", d + " Nolu Departman 2.GrupYazicisi", "SOGUK");
        WriteSetting("Yazici Ayarlari", d + " Nolu Departman 3.GrupYazicisi", "BAR");
        WriteSetting("Yazici Ayarlari", d + " Nolu Departman Adisyon Yazicisi", "KASA");
    }
    WriteSetting("Yazici Ayarlari", "01 Nolu Departman TERAS MASAGRUP Adisyon Yazicisi", "BAR");
    // The paper is cut after every ticket: the text layouts end with the cut code, and the
    // cut layout follows the ".fr3" tickets when those are switched on.
    WriteSetting("Kesme", " Kesme Komutu Gonder", "1");

    // 40 characters a line, the width of an 80 mm receipt printer's small font; the
    // paper is cut at the end of each.
    const QList<QPair<QString, QString>> layouts{
        {"SIPARIS.RPF", "<027033000>\n"
                        "SIPARIS   MASA: [MASANO  ]\n"
                        "Sipariş No: [FISCOUNTER]  [DEPADI      ]\n"
                        "Tarih: [GTARIH    ]  Saat: [BUSAAT  ]\n"
                        "Garson: [GADI               ]\n"
                        " =======================================\n"
                        "{[URUNADI                       ][>A  ]}\n"
                        "\n"
                        "<027105>\n"},
        {"ADISYON.RPF", "ADISYON   MASA: [MASANO  ]\n"
                        "Adisyon No: [FISCOUNTER]  [DEPADI      ]\n"
                        "Tarih: [GTARIH    ]  Saat: [BUSAAT  ]\n"
                        "Garson: [GADI               ]\n"
                        " =======================================\n"
                        "{[URUNADI        ][>ADET][$STUTAR     ]}\n"
                        "Servis                   [$SERVISTUTAR]\n"
                        "TOPLAM                  [$TOPLAM      ]\n"
                        "\n"
                        "<027105>\n"},
        {"SayfaKes.RPF", "<027105>\n"}};
    for (const auto& [name, text] : layouts) {
        QFile f(TsrFolder() + name);
        if (f.exists())
            continue;
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error(("layout not written: " + name).toStdString());
        f.write("\xEF\xBB\xBF");
        f.write(text.toUtf8());
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "kullanım: ordivex-demo-setup KLASÖR\n");
        return 2;
    }
    const QString dir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(dir);
    TPrintingSink sink;
    SetMessageSink(&sink);
    try {
        TIniFile ini(dir + "/Database.Ini");
        ini.SetCreateMode(QFile::ReadOwner | QFile::WriteOwner);
        ini.WriteString("Database", "SQL Server 2000", "0");
        ini.WriteString("Hotel", "Veri Tabanı Dosyası", "DB\\ZENKORA.db");

        // The program's own first start, run as if from the demo folder.
        AppPaths::SetAppDirForTests(dir);
        Program().AppTitle = QStringLiteral("Ordivex");
        auto sdm = std::make_unique<TFSDM>();
        sdm->DataModuleCreate();
        FillDemoData();
    } catch (const EAbort&) {
        std::fprintf(stderr, "demo kurulamadı: açılış durduruldu\n");
        return 1;
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "demo kurulamadı: %s\n", qPrintable(e.message()));
        return 1;
    } catch (const EConvertError& e) {
        std::fprintf(stderr, "demo kurulamadı: %s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "demo kurulamadı: %s\n", e.what());
        return 1;
    }
    std::printf("Demo kuruldu: %s\n", qPrintable(dir));
    return 0;
}
