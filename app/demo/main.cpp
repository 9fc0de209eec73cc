// Prepares a demo installation in the folder given as the only argument: the
// connection INI in embedded mode and the company and setup databases beside it.
#include "ConnString.h"
#include "IniFile.h"
#include "SqlDialectOps.h"
#include "ZenkoraDB.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace {

TColumnDef col(const QString& name, TColumnDef::Kind kind, int size = 0)
{
    TColumnDef c;
    c.name = name;
    c.kind = kind;
    c.size = size;
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "kullanım: ordivex-demo-setup KLASÖR\n");
        return 2;
    }
    const QString dir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(dir + "/DB");
    try {
        TIniFile ini(dir + "/Database.Ini");
        ini.SetCreateMode(QFile::ReadOwner | QFile::WriteOwner);
        ini.WriteString("Database", "SQL Server 2000", "0");
        ini.WriteString("Hotel", "Veri Tabanı Dosyası", "DB\\ZENKORA.db");

        TZenkoraDB setup(nullptr, "DBSetup");
        setup.CreateIfMissing = true;
        setup.SetConnectionString(SqliteConnectionString(dir + "/DB/ZOZIDEDORE.db"));
        if (!setup.Ops().TableExists("LANGCODE")) {
            setup.Ops().CreateTable("LANGCODE", {col("KODU", TColumnDef::String, 5), col("ADI", TColumnDef::String, 50)},
                                    {"KODU"});
            setup.ExecSql("INSERT INTO LANGCODE (KODU, ADI) VALUES ('tr', 'Türkçe')");
        }
        TZenkoraDB db(nullptr, "DB");
        db.CreateIfMissing = true;
        db.SetConnectionString(SqliteConnectionString(dir + "/DB/ZENKORA.db"));
        db.Open();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "demo kurulamadı: %s\n", e.what());
        return 1;
    }
    std::printf("Demo kuruldu: %s\n", qPrintable(dir));
    return 0;
}
