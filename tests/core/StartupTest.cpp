// The program's start-up on the embedded engine: a first start on an empty folder, a
// second start over what the first one made, and the start-up's settings and logs.
#include "Abort.h"
#include "AppPaths.h"
#include "ConnString.h"
#include "FSDM.h"
#include "HostInfo.h"
#include "IniFile.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "SchemaUpkeep.h"
#include "Session.h"
#include "Settings.h"
#include "SqlDialectOps.h"
#include "SqlHelpers.h"
#include "StatementRecorder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPalette>
#include <QStyle>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Forms of the classes that keep the platform look under a skin.
class TfrxPreviewForm : public QWidget {
    Q_OBJECT
};
// Q_OBJECT gives each of these two widgets a meta-object of its own, so className() reports
// TfrxPreviewForm or TFGirisCikis and not QWidget. They stay outside the unnamed namespace because
// moc must be able to name them, and the moc include at the end of the file supplies their
// generated code.
class TFGirisCikis : public QWidget {
    Q_OBJECT
};

namespace {

// An application folder of its own, with a connection INI in embedded mode; start()
// runs the program's start-up there as a new run of the program would.
class Startup : public ::testing::Test {
protected:
    // The application folder is redirected before the INI is written, since appDir() and the
    // program must agree on one place. Only the mode key is written here; the start-up itself adds
    // the other keys, which EverySettingAndIniKeyIsThereWithItsDefault checks.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        AppPaths::SetAppDirForTests(dir.path());
        // Tests in one process share Program() and the setting cache, so whatever an earlier test
        // left there goes first.
        freshRun();
        TIniFile ini(appDir() + "Database.Ini");
        ini.WriteString("Database", "SQL Server 2000", "0");
    }
    void TearDown() override
    {
        // Both connections close before the temporary folder is removed, as an open database file
        // cannot be deleted on every platform. The program's values are reset only after the
        // module that uses them is gone.
        probeDb.reset();
        sdm.reset();
        freshRun();
        AppPaths::ResetAppDir();
    }

    // Clears the process-wide state that a real restart would lose. Without it a second start()
    // could answer from settings cached by the first and miss what setSetting() wrote in between.
    static void freshRun()
    {
        Program() = TProgramValues();
        ClearSettingCache();
    }

    // Ends in a slash, so callers append a relative name directly.
    QString appDir() const { return dir.path() + '/'; }
    QString companyFile() const { return appDir() + "DB/ZENKORA.db"; }
    QString setupFile() const { return appDir() + "DB/ZOZIDEDORE.db"; }

    // A new module and its start-up; the failure (if any) rises. prepare sees the
    // module before its start-up runs.
    TFSDM& start(const std::function<void(TFSDM&)>& prepare = {})
    {
        // The old probe and module go before the program's values are cleared, so two modules
        // never exist side by side and the next probe() call connects anew.
        probeDb.reset();
        sdm.reset();
        freshRun();
        // The module is stored before its start-up runs. When DataModuleCreate() throws, sdm still
        // holds the half-started module, and a test can look at how far it came.
        sdm = std::make_unique<TFSDM>();
        // An empty std::function tests as false, so a plain start() skips this. It is the one
        // point where a statement recorder can be attached before the start-up's first statement.
        if (prepare)
            prepare(*sdm);
        sdm->DataModuleCreate();
        return *sdm;
    }

    // A connection of the test's own on the company file (the setup file attached).
    TZenkoraDB& probe()
    {
        // Connects on first use, so a test that never asks holds no extra connection. It points to
        // companyFile() whatever the INI names; a test that works on another company database
        // needs its own TZenkoraDB, as the new-company test does.
        if (!probeDb) {
            probeDb = std::make_unique<TZenkoraDB>(nullptr, "probe");
            probeDb->SetConnectionString(SqliteConnectionString(companyFile()));
        }
        return *probeDb;
    }
    // Gives the first cell of the first row, with NULL turned into an empty text. Use it with
    // queries that yield a row; unlike setting() it does not look for an empty result.
    QString value(const QString& sql) { return probe().OpenQuery(sql).value(0, 0).toString(); }
    // NULL and text that is no number both come out as 0, so this suits COUNT queries.
    int count(const QString& sql) { return probe().OpenQuery(sql).value(0, 0).toInt(); }
    // Tables of the attached setup file are named with two dots here, as in ZOZIDEDORE..LANGCODE,
    // while the SQL texts sent to probe() use one.
    bool tableExists(const QString& name) { return probe().Ops().TableExists(name); }
    void setSetting(const QString& section, const QString& key, const QString& v)
    {
        // Delete and insert together leave exactly one row whether or not the key existed. The
        // module's cached settings are not touched: the new value is seen after the next start()
        // or a ClearSettingCache().
        probe().ExecSql("DELETE FROM CONFIG WHERE PROGNAME='ZEZA' AND SECTIONSTR=? AND KEYNAME=?", {section, key});
        probe().ExecSql("INSERT INTO CONFIG (PROGNAME,SECTIONSTR,KEYNAME,VALUESTR) VALUES ('ZEZA',?,?,?)",
                        {section, key, v});
    }
    QString setting(const QString& section, const QString& key)
    {
        const TQueryResult r = probe().OpenQuery(
            "SELECT VALUESTR FROM CONFIG WHERE PROGNAME='ZEZA' AND SECTIONSTR=? AND KEYNAME=?", {section, key});
        // An absent row gives "<missing>", so a check for an empty default such as "Hotel Database
        // Name" passes only when the row was really written.
        return r.isEmpty() ? QStringLiteral("<missing>") : r.value(0, 0).toString();
    }

    // Everything both databases hold: their objects and every table's rows.
    QStringList snapshot()
    {
        // Builds one text line per object and per row, so two snapshots can be compared as plain
        // lists and a difference names its schema and table.
        QStringList out;
        for (const QString& schema : {QStringLiteral("main"), QStringLiteral("ZOZIDEDORE")}) {
            const TQueryResult objects =
                probe().OpenQuery("SELECT type, name, sql FROM " + schema + ".sqlite_master ORDER BY type, name");
            for (int i = 0; i < objects.rowCount(); ++i) {
                const QString name = objects.value(i, 1).toString();
                // The object's SQL is part of the line, so an altered column or view shows up even
                // when no row changes.
                out << schema + '|' + objects.value(i, 0).toString() + '|' + name + '|' + objects.value(i, 2).toString();
                // Views are covered by their definition alone, and the rows of SQLite's internal
                // tables are left out.
                if (objects.value(i, 0).toString() != "table" || name.startsWith("sqlite_"))
                    continue;
                const TQueryResult rows = probe().OpenQuery("SELECT * FROM " + schema + ".[" + name + "]");
                QStringList lines;
                for (const auto& row : rows.rows) {
                    QStringList cells;
                    for (const QVariant& v : row)
                        cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
                    // NULL cells were written as "<null>", so a change between NULL and an empty
                    // text is seen.
                    lines << cells.join('|');
                }
                // A SELECT without ORDER BY promises no order, so the lines are sorted before
                // comparing. Duplicates stay, and a row inserted twice therefore still makes a
                // difference.
                lines.sort();
                for (const QString& l : lines)
                    out << schema + '.' + name + ':' + l;
            }
        }
        return out;
    }

    // Declared first and so destroyed last: the folder outlives the module and the probe even if
    // TearDown() did not reset them.
    QTemporaryDir dir;
    std::unique_ptr<TFSDM> sdm;
    std::unique_ptr<TZenkoraDB> probeDb;
};

TEST_F(Startup, AFirstStartOnAnEmptyFolderMakesBothDatabasesAndReachesTheEnd)
{
    // The sink must exist before start() to catch what the start-up shows. A start without trouble
    // shows nothing, and on failure the last text is printed.
    TRecordingMessageSink sink;
    ASSERT_NO_THROW(start());
    EXPECT_EQ(sink.count(), 0) << sink.lastText().toStdString();

    // The INI's file-database name is opened as the embedded file of the same name.
    EXPECT_TRUE(QFileInfo::exists(companyFile()));
    EXPECT_TRUE(QFileInfo::exists(setupFile()));
    EXPECT_FALSE(QFileInfo::exists(appDir() + "DB/ZENKORA.MDB"));
    // The resolved file is compared, not the connection string, because several spellings can lead
    // to the same file.
    EXPECT_EQ(ResolveConnectionString(sdm->DB->ConnectionString()).sqliteFile, companyFile());
    EXPECT_EQ(ResolveConnectionString(sdm->DBSetup->ConnectionString()).sqliteFile, setupFile());

    // Company tables of the standard, front-office and point-of-sale modules, the
    // start-up's own tables and view; the dictionary's languages in the setup file.
    for (const char* t : {"CONFIG", "USER", "DOVIZ", "LOG", "PTARIH", "SUBELER", "ADISYON", "FSSTRARV", "DEPART",
                          "ERISIM", "OTEL", "TDMENU", "TDCONNSTR", "ZOZIDEDORE..LANGCODE", "ZOZIDEDORE..TRANSACTION_LOG"})
        EXPECT_TRUE(tableExists(t)) << t;
    EXPECT_TRUE(probe().Ops().IsView("LOGLISTESI"));
    // Asked through the company connection, which has the setup file attached under the name
    // ZOZIDEDORE.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZOZIDEDORE.LANGCODE"), 10);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PTARIH"), 1);
    EXPECT_EQ(value("SELECT ADI FROM DOVIZ WHERE KODU='TL'"), "TURK LIRASI");

    // The last step ran.
    EXPECT_EQ(setting("StdList", "Gridde Enter ile Yenile çalışsın"), "0");
    EXPECT_TRUE(QDir(appDir() + "MNU").exists());
    EXPECT_TRUE(QDir(appDir() + "RPR").exists());
    EXPECT_TRUE(QDir(appDir() + "TSR").exists());
    // The menu file is per computer: its name comes from ComputerName().
    EXPECT_EQ(sdm->MenuFile, appDir() + "MNU/" + ComputerName() + ".MNU");
    EXPECT_TRUE(Program().RightsOn);
    EXPECT_TRUE(Program().MdiOn);
    // The name is kept as the INI spells it, with backslash and .MDB, although the opened file is
    // DB/ZENKORA.db. Compare files through ResolveConnectionString(), not through this value.
    EXPECT_EQ(Program().CurrentDatabaseName, "DB\\ZENKORA.MDB");

    // The other sibling of the company file opens beside it.
    sdm->DBAutoLog->Open();
    EXPECT_TRUE(QFileInfo::exists(appDir() + "DB/AUTOLOG.db"));
}

// After the first start, a database file that is not there is never made anew: the
// start-up stops with the full path and nothing is created.
TEST_F(Startup, AMissingDatabaseFileIsAnErrorNamingItsPathOnceTheInstallationExists)
{
    // This first start makes the installation. From here on a missing file has to be an error and
    // not an invitation to create one.
    ASSERT_NO_THROW(start());
    sdm.reset();
    // Taken after the module is gone, this list is what every case below must find unchanged.
    const QStringList made = QDir(appDir() + "DB").entryList(QDir::Files);
    struct Case {
        const char* name;
        QString iniValue;
        QString reported;   // the path the message must name
    };
    // Relative names are resolved against the application folder and .MDB becomes .db, so the
    // second case must report DB/ZENKROA.db. An absolute path is reported as it stands.
    const QList<Case> cases{
        {"a mistyped name", "DB\\ZENKROA.db", appDir() + "DB/ZENKROA.db"},
        {"a mistyped file-database name", "DB\\ZENKROA.MDB", appDir() + "DB/ZENKROA.db"},
        {"an absolute path in a folder that is not there", appDir() + "PAYLASIM/FIRMA.db", appDir() + "PAYLASIM/FIRMA.db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary TIniFile is destroyed at the end of this statement, before start() reads
        // the file.
        TIniFile(appDir() + "Database.Ini").WriteString("Hotel", "Veri Tabanı Dosyası", c.iniValue);
        TRecordingMessageSink sink;
        QString reported;
        // The path may arrive in the exception or in a shown message. Both texts are joined, so
        // the test does not depend on the way it is reported; if neither comes, the text stays
        // empty and the check fails.
        try {
            start();
        } catch (const std::exception& e) {
            reported = QString::fromUtf8(e.what());
        }
        for (const auto& shown : sink.shown)
            reported += shown.text;
        EXPECT_TRUE(reported.contains(c.reported)) << reported.toStdString();
        // Releases the failed module's connections before the folder is examined.
        sdm.reset();
        EXPECT_FALSE(QFileInfo::exists(c.reported));
        EXPECT_FALSE(QDir(appDir() + "PAYLASIM").exists());
        EXPECT_EQ(QDir(appDir() + "DB").entryList(QDir::Files), made);
    }

    // The right name again: the company database is there as it was left.
    TIniFile(appDir() + "Database.Ini").WriteString("Hotel", "Veri Tabanı Dosyası", "DB\\ZENKORA.MDB");
    // A new sink, as those of the failed cases hold their messages and this start must show none.
    TRecordingMessageSink sink;
    ASSERT_NO_THROW(start());
    EXPECT_EQ(sink.count(), 0) << sink.lastText().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZOZIDEDORE.LANGCODE"), 10);
}

// The first start of an installation in a configured folder of its own.
TEST_F(Startup, AFirstStartMakesTheDatabaseInAnEmptyConfiguredFolder)
{
    // Only the folder is made. FIRMA.db is not in it, and no earlier start has run in this
    // application folder.
    ASSERT_TRUE(QDir().mkpath(appDir() + "VERI"));
    TIniFile(appDir() + "Database.Ini").WriteString("Hotel", "Veri Tabanı Dosyası", appDir() + "VERI/FIRMA.db");
    TRecordingMessageSink sink;
    ASSERT_NO_THROW(start());
    EXPECT_EQ(sink.count(), 0) << sink.lastText().toStdString();
    EXPECT_TRUE(QFileInfo::exists(appDir() + "VERI/FIRMA.db"));
    // The setup file is made beside the configured company file, not in the application's DB
    // folder.
    EXPECT_TRUE(QFileInfo::exists(appDir() + "VERI/ZOZIDEDORE.db"));

    // A database chosen by its connection string while the program runs is not made.
    Program().ExplicitConnectionString = SqliteConnectionString(appDir() + "VERI/SECILEN.db");
    // Closing first makes the next Open() connect anew and so meet the explicit connection string
    // set above.
    sdm->DB->Close();
    EXPECT_THROW(sdm->DB->Open(), EDatabaseError);
    EXPECT_FALSE(QFileInfo::exists(appDir() + "VERI/SECILEN.db"));
}

// A new company database made while the program runs, its connection handlers bound.
TEST_F(Startup, ANewCompanyDatabaseIsMadeWithItsTablesInItsOwnFile)
{
    ASSERT_NO_THROW(start());
    // Made after the start, so its count covers the creation of the database alone.
    TRecordingMessageSink sink;
    ASSERT_TRUE(DMDatabaseYarat("YENISIRKET", 1, 8));
    // Only the question whether to open it at start.
    ASSERT_EQ(sink.count(), 1) << sink.lastText().toStdString();
    EXPECT_EQ(sink.shown[0].kind, TMsgKind::Confirmation);
    // The bare name must become DB/YENISIRKET.db; a file without the extension, in either folder,
    // would mean the name was opened unresolved.
    EXPECT_FALSE(QFileInfo::exists(appDir() + "YENISIRKET"));
    EXPECT_FALSE(QFileInfo::exists(appDir() + "DB/YENISIRKET"));

    const QString file = appDir() + "DB/YENISIRKET.db";
    ASSERT_TRUE(QFileInfo::exists(file));
    // probe() is bound to ZENKORA.db, so the new file needs a connection of its own. The tables
    // checked must be in this file and not in the company database that was open during the
    // creation.
    TZenkoraDB created(nullptr, "check");
    created.SetConnectionString(SqliteConnectionString(file));
    for (const char* table : {"CONFIG", "SAYACLAR", "LOG", "ADISYON", "FSSTRARV", "MASALAR", "DEPART"})
        EXPECT_TRUE(created.Ops().TableExists(table)) << table;
    // The new company is entered in the setup file's list, read here through the old company's
    // connection.
    EXPECT_EQ(probe().OpenQuery("SELECT SIRKETADI FROM ZOZIDEDORE.SIRKETLER").value(0, 0).toString(), "YENISIRKET");
    // The creation may not leave its target behind in the program's values, or later connections
    // would go to the new file.
    EXPECT_TRUE(Program().ExplicitConnectionString.isEmpty());
    EXPECT_TRUE(Program().ChosenDatabaseName.isEmpty());

    // Answered yes: the next start opens the new database.
    probeDb.reset();
    ASSERT_NO_THROW(start());
    EXPECT_EQ(ResolveConnectionString(sdm->DB->ConnectionString()).sqliteFile, file);
    // Still the one message from the creation: the second start added none.
    EXPECT_EQ(sink.count(), 1) << sink.lastText().toStdString();
}

// Compares what a first start writes with two lists of defaults, one for the CONFIG table and one
// for the INI. A setting added to the start-up needs its row here to be covered.
TEST_F(Startup, EverySettingAndIniKeyIsThereWithItsDefault)
{
    TRecordingMessageSink sink;
    start();
    struct Row {
        QString section;
        QString key;
        QString value;
    };
    // Sections and keys must match letter for letter: "Rapor Tasarım" and "Rapor Tasarim" are two
    // different sections, and both occur below.
    const QList<Row> settings{
        {"Excel", "Excelde Background Renkleri Kullan", "1"},
        {PcSection("Printer"), "Listeden Çıktı Türü (0:EkranI 1:EkranII 2:Excel 3:Dosya 5:XML 9:Yazici)", "0"},
        {"Menu", "Kullanıcı Tanımlı Raporlar Network User Name Gore", "0"},
        {"Sistem", "Kullanılan konfigurasyon parametreleri ekranda gorunsun", "0"},
        {"TL", "TL Kodu", "TL"},
        {"TL", "Ana Para Birimi", "TL"},
        {"Rapor Tasarım", "Raporlarken SQL i Filitreleri ile Birlikte Göster", "0"},
        {"Sistem", "Ozel Yetkiniz Yok Mesajı", ""},
        {"Sistem", "Parametreleri Hafızada Tut", "1"},
        {"DataSet", "Listelerde Std Kayit Sayisi", "1000"},
        {"Sistem", "Log Tutma Aktif", "1"},
        {"Sistem", "Form Adı Kaydet Modu", "0"},
        {"Genel Tanimlar", "Mizanda Bakiye Sutunlarini Fark Alarak Hesapla", "0"},
        {"Rapor Tasarim", "Ekran Ciktisina Mudahale Edilemesin", "1"},
        {"TL", "TL Std Kusurat", "2"},
        {"Fatura", "Tutar alanlari kusurat basamak sayisi", "2"},
        {"TL", "Borc Gosterim Simgesi", "B"},
        {"TL", "Alacak Gosterim Simgesi", "A"},
        {"Sistem", "MDI Sistem Std Olarak Aktif", "1"},
        {"Sistem", "UZUNSQL Log tutma aktif", "0"},
        {"Sistem", "UZUNSQL logu icin alt limit (3 sn.)", "3"},
        {"Otel", "Hotel Database Name", ""},
        {"Sistem", "Ekranda Listeler Koyu Formatta Gorunsun", "0"},
        {"Onburo Indexleri", "Iliskisel veritabani (Foreign Key) hatalarinin tumunde Duzeltme Ekrani Gelsin", "0"},
        {"Genel", "Formlarda Turkce Aktif", "1"},
        {"Sistem", "Semsi Takvim Aktif", "0"},
        {"StdList", "Gridde Enter ile Yenile çalışsın", "0"},
    };
    for (const Row& r : settings)
        EXPECT_EQ(setting(r.section, r.key), r.value) << r.section.toStdString() << " / " << r.key.toStdString();
    // One suite-wide row holds the password setting.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CONFIG WHERE KEYNAME='Kullanici Sifreleri Sifreli'"), 1);
    // Unlike the settings above, which setting() reads under ZEZA, this row belongs to ZENKORA.
    // The count before it ignores the program name, so a second copy under any program fails.
    EXPECT_EQ(value("SELECT VALUESTR FROM CONFIG WHERE PROGNAME='ZENKORA' AND KEYNAME='Kullanici Sifreleri Sifreli'"),
              "0");

    const QList<Row> iniKeys{
        {"Database", "SQL Server 2000", "0"},
        {"SQL Server Params", "Server Name", ""},
        {"SQL Server Params", "Login Name", "SA"},
        {"SQL Server Params", "Pswd Encrypted", ""},
        {"SQL Server Params", "Numeric Pswd Encrypted", ""},
        {"Hotel", "Veri Tabanı Dosyası", "DB\\ZENKORA.MDB"},
        {"Otel", "Program Tarihi Gece Raporu Alınca Değişsin", "1"},
        {"Rapor Tasarim", "Raporda Standart Unvan2", ""},
    };
    TIniFile ini(appDir() + "Database.Ini");
    for (const Row& r : iniKeys) {
        // Several defaults are empty, so the key's presence is checked apart from its value.
        EXPECT_TRUE(ini.ValueExists(r.section, r.key)) << r.key.toStdString();
        EXPECT_EQ(ini.ReadString(r.section, r.key, "<missing>"), r.value) << r.key.toStdString();
    }
    // Masks out the owner's bits and demands that nothing remains: mode 0600 passes, while 0644
    // fails because the group and others could read the file.
    EXPECT_EQ(QFile(appDir() + "Database.Ini").permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                                                 QFile::WriteOther),
              QFile::Permissions());
}

// The start-up must be repeatable: rows, table definitions, views and the INI's bytes all have to
// be the same after a second run.
TEST_F(Startup, ASecondStartChangesNothing)
{
    TRecordingMessageSink sink;
    start();
    const QStringList first = snapshot();
    QFile iniFile(appDir() + "Database.Ini");
    ASSERT_TRUE(iniFile.open(QIODevice::ReadOnly));
    const QByteArray ini = iniFile.readAll();
    // Closed so that the second start can work on the file and the later open reads it from the
    // beginning.
    iniFile.close();
    // Guards against a hollow success, since two nearly empty snapshots would also be equal.
    ASSERT_GT(first.size(), 100);

    start();
    EXPECT_EQ(snapshot(), first);
    ASSERT_TRUE(iniFile.open(QIODevice::ReadOnly));
    // Compared byte by byte, so even keys rewritten in another order would fail.
    EXPECT_EQ(iniFile.readAll(), ini);
    EXPECT_EQ(sink.count(), 0) << sink.lastText().toStdString();
}

// The stored code t'l is taken in upper case as T'L, and in an SQL literal its apostrophe is
// doubled: 'T''L'. A statement built without the doubling would be malformed.
TEST_F(Startup, TheLiraRowIsWrittenOnceForACodeWithAnApostrophe)
{
    TRecordingMessageSink sink;
    start();
    setSetting("TL", "TL Kodu", "t'l");
    std::unique_ptr<TStatementRecorder> rec;
    // Attached through prepare, because the statements of interest run inside DataModuleCreate()
    // and would be over once start() returns.
    const auto record = [&rec](TFSDM& m) { rec = std::make_unique<TStatementRecorder>(*m.DB); };
    start(record);
    EXPECT_EQ(sdm->LiraCode, "T'L");
    EXPECT_EQ(value("SELECT ADI FROM DOVIZ WHERE KODU='T''L'"), "TURK LIRASI");
    // The first start made a row for TL only, so the changed code needs exactly one insert.
    EXPECT_EQ(rec->countMatching("INSERT INTO DOVIZ"), 1);
    // The next start finds the row: every statement is well formed, nothing is inserted.
    start(record);
    // Each entry is checked because a failed lookup could pass unnoticed and look like a missing
    // row.
    for (const TStatementRecorder::Entry& e : rec->entries())
        EXPECT_FALSE(e.failed) << e.sql.toStdString() << ": " << e.error.toStdString();
    EXPECT_EQ(rec->countMatching("INSERT INTO DOVIZ"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DOVIZ WHERE KODU='T''L'"), 1);
    EXPECT_EQ(sink.count(), 0) << sink.lastText().toStdString();
}

// The start-up folds all copies of this setting into one ZENKORA row. It is 1 as soon as any
// program's row was 1, otherwise 0.
TEST_F(Startup, OneSuiteWidePasswordSettingRemainsAndAnyOneWins)
{
    TRecordingMessageSink sink;
    start();
    struct Case {
        const char* name;
        QList<QPair<QString, QString>> rows;   // program name, value
        QString expected;
    };
    // In the third case ZENKORA has no row, ZEZA has 1 and VEDEDIZI has 0: both go and a single
    // ZENKORA row with 1 remains.
    const QList<Case> cases{
        {"no row", {}, "0"},
        {"own row 0, another program's 1", {{"ZENKORA", "0"}, {"ZEZA", "1"}}, "1"},
        {"only other programs", {{"ZEZA", "1"}, {"VEDEDIZI", "0"}}, "1"},
        {"only the own row 1", {{"ZENKORA", "1"}}, "1"},
        {"every row 0", {{"ZENKORA", "0"}, {"ZEZA", "0"}}, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Deletes without regard to the program name, since the previous start left its merged row
        // behind.
        probe().ExecSql("DELETE FROM CONFIG WHERE SECTIONSTR='Sistem' AND KEYNAME='Kullanici Sifreleri Sifreli'");
        for (const auto& r : c.rows)
            probe().ExecSql("INSERT INTO CONFIG (PROGNAME,SECTIONSTR,KEYNAME,VALUESTR) "
                            "VALUES (?,'Sistem','Kullanici Sifreleri Sifreli',?)",
                            {r.first, r.second});
        start();
        const TQueryResult rows = probe().OpenQuery(
            "SELECT PROGNAME, VALUESTR FROM CONFIG WHERE SECTIONSTR='Sistem' AND KEYNAME='Kullanici Sifreleri Sifreli'");
        // Fatal on purpose: the cells of row 0 are read next.
        ASSERT_EQ(rows.rowCount(), 1);
        EXPECT_EQ(rows.value(0, 0).toString(), "ZENKORA");
        EXPECT_EQ(rows.value(0, 1).toString(), c.expected);
        // The program's own reading of the setting must agree with the merged row.
        EXPECT_EQ(UserPasswordsScrambled(), c.expected == "1");
    }
    EXPECT_EQ(sink.count(), 0) << sink.lastText().toStdString();
}

TEST_F(Startup, ASetupDatabaseWithoutTheDictionaryStopsTheStartUpWithOneMessage)
{
    {
        // Kept in a block of its own, so this sink is gone before the one that counts the messages
        // of the stopped start.
        TRecordingMessageSink quiet;
        start();
    }
    probe().ExecSql("DROP TABLE ZOZIDEDORE.LANGCODE");
    probe().ExecSql("DROP TABLE TDMENU");
    setSetting("StdList", "Gridde Enter ile Yenile çalışsın", "1");
    // Together with the two changes before it this leaves traces for the later steps: a table and
    // a setting they would restore, and a stored 1 that would switch GridEnterIleYenile on.
    probe().ExecSql("DELETE FROM CONFIG WHERE KEYNAME='UZUNSQL Log tutma aktif'");

    TRecordingMessageSink sink;
    // EAbort comes after the message has been shown, so the user sees one message and not a second
    // one for the exception.
    EXPECT_THROW(start(), EAbort);
    ASSERT_EQ(sink.count(), 1);
    EXPECT_EQ(sink.shown.first().kind, TMsgKind::Error);
    EXPECT_EQ(sink.lastText(), "Tablo bulunamadı önce genel bakımı çalıştırınız.");
    // Steps 18 to 24 did not run.
    EXPECT_FALSE(tableExists("TDMENU"));
    EXPECT_EQ(setting("Sistem", "UZUNSQL Log tutma aktif"), "<missing>");
    // Readable because start() stores the module before running it. The stored 1 was not read, so
    // the flag is still off.
    EXPECT_FALSE(sdm->GridEnterIleYenile);
    // The existing setup file was not made anew.
    EXPECT_FALSE(tableExists("ZOZIDEDORE..LANGCODE"));
}

// Follows two transactions through the log tables of the setup file, one committed and one rolled
// back, while a separate connection reads the result.
TEST_F(Startup, TheTransactionLogKeepsOneRowPerTransactionAndOnePerStatement)
{
    TRecordingMessageSink sink;
    start();
    setSetting("TransLog", "Transaction Log Aktif", "1");
    // The module is already running, so the cache must be emptied for it to see the setting; no
    // new start is needed.
    ClearSettingCache();

    TZenkoraDB& db = *sdm->DB;
    const QString insert = "INSERT INTO DOVIZ (KODU,ADI) VALUES ('USD','DOLAR')";
    const QString update = "UPDATE DOVIZ SET ADI='ABD DOLARI' WHERE KODU='USD'";
    db.BeginTrans();
    // BeginTrans() opens the log row and the flag stays set until the transaction ends.
    EXPECT_TRUE(sdm->StartedTramsLog);
    db.ExecSql(insert);
    db.ExecSql(update);
    db.CommitTrans();
    EXPECT_FALSE(sdm->StartedTramsLog);

    const TQueryResult log = probe().OpenQuery(
        "SELECT UUID, KULLANICI, BILGISAYAR, BITIS, SONUC, SONUC_LOG FROM ZOZIDEDORE.TRANSACTION_LOG");
    ASSERT_EQ(log.rowCount(), 1);
    // The id is stored bare in TRANSACTION_LOG but in braces in TRANSACTION_SQLS, as the check on
    // the first statement shows. A join of the two tables has to allow for that.
    EXPECT_EQ(log.value(0, "UUID").toString(), sdm->TransLogId);
    EXPECT_EQ(log.value(0, "BILGISAYAR").toString(), ComputerName());
    EXPECT_FALSE(log.value(0, "BITIS").isNull());
    EXPECT_EQ(log.value(0, "SONUC").toString(), "Commit");
    EXPECT_EQ(log.value(0, "SONUC_LOG").toString(), "");
    // Ordered by ID, the rows come in the order in which the statements ran.
    const TQueryResult sqls = probe().OpenQuery("SELECT UUID, [SQL] FROM ZOZIDEDORE.TRANSACTION_SQLS ORDER BY ID");
    ASSERT_EQ(sqls.rowCount(), 2);
    EXPECT_EQ(sqls.value(0, 0).toString(), "{" + sdm->TransLogId + "}");
    EXPECT_EQ(sqls.value(0, 1).toString(), insert);
    EXPECT_EQ(sqls.value(1, 1).toString(), update);
    EXPECT_EQ(value("SELECT ADI FROM DOVIZ WHERE KODU='USD'"), "ABD DOLARI");

    // A rolled-back transaction: its word, and the database's error with every
    // apostrophe made harmless.
    db.BeginTrans();
    db.ExecSql("DELETE FROM DOVIZ WHERE KODU='USD'");
    TDbError error;
    error.number = 19;
    error.source = "DB";
    error.description = "it's broken";
    error.sqlState = "23000";
    // Closes the log row by hand to pass a database error along, before the rollback itself.
    sdm->EndTransactionLog("Rollback", &error);
    db.RollbackTrans();   // the row is closed already: nothing more is written
    // TransLogId now belongs to the second transaction; the first one's row keeps its own id and
    // its "Commit".
    const TQueryResult second =
        probe().OpenQuery("SELECT SONUC, SONUC_LOG FROM ZOZIDEDORE.TRANSACTION_LOG WHERE UUID=?", {sdm->TransLogId});
    ASSERT_EQ(second.rowCount(), 1);
    EXPECT_EQ(second.value(0, 0).toString(), "Rollback");
    // Every field becomes "label : value" in double quotes, joined by commas, and the apostrophe
    // in "it's" becomes a backtick.
    EXPECT_EQ(second.value(0, 1).toString(),
              "\"Number : 19\",\"Source : DB\",\"Description : it`s broken\",\"SQLState : 23000\"");
    // Two statements of the first transaction and the DELETE make 3. The DELETE's log row outlives
    // the rollback, while the USD row it removed is back.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZOZIDEDORE.TRANSACTION_SQLS"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DOVIZ WHERE KODU='USD'"), 1);
    EXPECT_EQ(sink.count(), 0) << sink.lastText().toStdString();
}

// The same calls as in the test before, but with the setting left as the start-up has it: both log
// tables exist and stay empty.
TEST_F(Startup, WithoutTheSettingNoTransactionIsLogged)
{
    TRecordingMessageSink sink;
    start();
    sdm->DB->BeginTrans();
    sdm->DB->ExecSql("INSERT INTO DOVIZ (KODU,ADI) VALUES ('EUR','EURO')");
    sdm->DB->CommitTrans();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZOZIDEDORE.TRANSACTION_LOG"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZOZIDEDORE.TRANSACTION_SQLS"), 0);
}

TEST_F(Startup, ALongSetupStatementIsLoggedOnTheCompanyDatabase)
{
    TRecordingMessageSink sink;
    start();
    // The module takes over these two settings at its start, hence the first start to make the
    // tables and the second to apply the values.
    setSetting("Sistem", "UZUNSQL Log tutma aktif", "1");
    // Below every elapsed time: each statement counts as long.
    setSetting("Sistem", "UZUNSQL logu icin alt limit (3 sn.)", "-1");
    start();
    ASSERT_TRUE(sdm->LongSqlLogOn);
    // With the limit at -1 the start-up's own statements may have been logged too, so the test
    // counts from here.
    const int before = count("SELECT COUNT(*) FROM LOG WHERE ISLEM='SQLTEST'");
    // Sets the name to itself, so the data stays the same whichever rows match.
    const QString sql = "UPDATE LANGCODE SET LANGNAME=LANGNAME WHERE LANGCODE='xx'";
    sdm->DBSetup->ExecSql(sql);
    const TQueryResult rows = probe().OpenQuery(
        "SELECT [TABLE], KAYITNO, DEGISIKLIK, ICERIK1 FROM LOG WHERE ISLEM='SQLTEST' ORDER BY LOGID DESC");
    // Exactly one more row: neither the writing of the log entry nor the probe's queries are
    // logged in turn. The descending order puts the new entry in row 0.
    ASSERT_EQ(rows.rowCount(), before + 1);
    EXPECT_EQ(rows.value(0, 0).toString(), "UZUNZAMAN");
    EXPECT_EQ(rows.value(0, 1).toString(), "0");
    EXPECT_TRUE(rows.value(0, 2).toString().startsWith("Sure (sn): "));
    // Apostrophes become double quotes in this log, not backticks as in the transaction log.
    EXPECT_EQ(rows.value(0, 3).toString(), "UPDATE LANGCODE SET LANGNAME=LANGNAME WHERE LANGCODE=\"xx\"");
    EXPECT_EQ(sink.count(), 0) << sink.lastText().toStdString();
}

TEST_F(Startup, AnEmptyStoredMdiSettingCountsAsOn)
{
    TRecordingMessageSink sink;
    start();
    // An empty value is not the same as "0": only the stored 0 switches it off here.
    const QList<QPair<QString, bool>> cases{{"", true}, {"1", true}, {"0", false}};
    for (const auto& c : cases) {
        setSetting("Sistem", "MDI Sistem Std Olarak Aktif", c.first);
        start();
        EXPECT_EQ(Program().MdiOn, c.second) << "stored '" << c.first.toStdString() << "'";
    }
}

TEST_F(Startup, TheSkinFollowsTheStoredThemeOrTheDay)
{
    TRecordingMessageSink sink;
    start();
    // 8 August 2019.
    const QDate day = QDate(1899, 12, 30).addDays(43685);
    struct Case {
        const char* name;
        QString fixedTheme;          // "Gorunum"/"Varsayilan Tema"; "<none>" deletes it
        QString userTheme;           // "Gorunum"/" Tema"; "<none>" deletes it
        QString skin;
        bool native;
        QString storedUserTheme;
    };
    // An empty user theme means the skin of the day, Caramel for day 43685. In the last case the
    // user has no row, so the fixed theme is used and also stored as the user's own. The native
    // case follows a skinned one, which shows that the platform palette really comes back.
    const QList<Case> cases{
        {"empty theme: by the day", "", "", "Caramel", false, ""},
        {"a named skin", "", "Lilian", "Lilian", false, "Lilian"},
        {"the platform style", "", "Native", "", true, "Native"},
        {"the fixed theme is the user's default", "MoneyTwins", "<none>", "MoneyTwins", false, "MoneyTwins"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the whole section, as the case before may have stored a user theme. The key "
        // Tema" begins with a space that has to be kept.
        probe().ExecSql("DELETE FROM CONFIG WHERE SECTIONSTR='Gorunum'");
        if (c.fixedTheme != "<none>")
            setSetting("Gorunum", "Varsayilan Tema", c.fixedTheme);
        if (c.userTheme != "<none>")
            setSetting("Gorunum", " Tema", c.userTheme);
        ClearSettingCache();
        // A name that no case expects, so a match below proves that GorunumuAyarla() set it.
        sdm->SkinName = "DevExpressStyle";
        sdm->GorunumuAyarla(day);
        EXPECT_EQ(sdm->NativeStyle, c.native);
        if (!c.native) {
            EXPECT_EQ(sdm->SkinName, c.skin);
            EXPECT_NE(QApplication::palette().color(QPalette::Window), QApplication::style()->standardPalette().color(QPalette::Window));
        } else {
            EXPECT_EQ(QApplication::palette().color(QPalette::Window),
                      QApplication::style()->standardPalette().color(QPalette::Window));
        }
        EXPECT_EQ(setting("Gorunum", " Tema"), c.storedUserTheme);
    }
    // Days 43686 and 43689 are 9 and 12 August 2019, one and four days after the day used above.
    EXPECT_EQ(TFSDM::DaySkinName(43686), "Lilian");
    EXPECT_EQ(TFSDM::DaySkinName(43689), "Xmas2008Blue");
}

TEST_F(Startup, TheReportEnginesFormsKeepThePlatformLookUnderASkin)
{
    TRecordingMessageSink sink;
    start();
    probe().ExecSql("DELETE FROM CONFIG WHERE SECTIONSTR='Gorunum'");
    setSetting("Gorunum", " Tema", "Xmas2008Blue");
    ClearSettingCache();
    sdm->GorunumuAyarla();
    // Without an active skin the colour comparisons below would say nothing.
    ASSERT_FALSE(sdm->NativeStyle);
    const QColor skinned = QApplication::palette().color(QPalette::Window);

    // Created after the skin was applied, so all three begin with the skinned application palette.
    QWidget plain;
    TfrxPreviewForm preview;
    TFGirisCikis entry;
    // The casts give the list one element type, QWidget*, which the braces need for deduction.
    for (QWidget* w : {&plain, static_cast<QWidget*>(&preview), static_cast<QWidget*>(&entry)}) {
        bool useSkin = true;
        // useSkin goes in as true and is changed by the callback: it stays true for the plain
        // widget and turns false for the two special forms.
        TFSDM::dxSkinCSkinForm(sdm.get(), w, useSkin, sdm->SkinName);
        EXPECT_EQ(useSkin, w == &plain) << w->metaObject()->className();
        w->show();
    }
    EXPECT_EQ(plain.palette().color(QPalette::Window), skinned);
    // The form must have the platform's own window colour, not merely one that differs from the
    // skin.
    EXPECT_EQ(preview.palette().color(QPalette::Window), preview.style()->standardPalette().color(QPalette::Window));
    EXPECT_NE(preview.palette().color(QPalette::Window), skinned);
    EXPECT_NE(entry.palette().color(QPalette::Window), skinned);
}

// The branch id must be a whole number before any SQL is built from it; a valid one leads through
// SUBELER to the hotel database's connection string.
TEST_F(Startup, TheBranchConnectionNeedsAWholeNumberBranch)
{
    TRecordingMessageSink sink;
    start();
    // A branch whose hotel database is another embedded file.
    const QString hotel = appDir() + "DB/OTELDB.db";
    {
        TZenkoraDB h(nullptr, "hotel");
        // Lets this connection make the file. The block closes it again before the module opens
        // the same database.
        h.CreateIfMissing = true;
        h.SetConnectionString(SqliteConnectionString(hotel));
        h.ExecSql("CREATE TABLE FATISL (FATISLID INTEGER PRIMARY KEY)");
    }
    probe().ExecSql("INSERT INTO SUBELER (SUBEID, SUBEKODU, HOTELCONNSTR) VALUES (3, '03', ?)",
                    {SqliteConnectionString(hotel)});

    // Recorded on the company connection, because that is where the branch is looked up.
    TStatementRecorder rec(*sdm->DB);
    sdm->DB->eSUBEID = "";
    EXPECT_THROW(sdm->DBEnt->Open(), EAbort);
    EXPECT_EQ(sink.lastText(), "Kullanıcı Şubesi Belirlenmemiş ! Ent DB Açılamaz.");
    // Begins with a digit but is no whole number, so it is refused like the empty id. Each refusal
    // shows one message, and the recorder proves that no lookup was sent.
    sdm->DB->eSUBEID = "3 OR 1=1";
    EXPECT_THROW(sdm->DBEnt->Open(), EAbort);
    EXPECT_EQ(sink.count(), 2);
    EXPECT_EQ(rec.countMatching("SUBELER"), 0);

    sdm->DB->eSUBEID = "3";
    ASSERT_NO_THROW(sdm->DBEnt->Open());
    EXPECT_EQ(ResolveConnectionString(sdm->DBEnt->ConnectionString()).sqliteFile, hotel);
    // The statement puts a 0 before the id, so "3" is sent as 03, which SQL reads as the number 3
    // and which finds the branch inserted above.
    EXPECT_EQ(rec.matching("SUBELER"), QStringList{"SELECT HOTELCONNSTR FROM SUBELER WHERE SUBEID=03"});
    // Its column additions: the one table that exists gets its column, the missing ones are ignored.
    EXPECT_TRUE(sdm->DBEnt->Ops().ColumnExists("FATISL", "MASMERID"));
    // Still the two refusals: the tables absent from the hotel file caused no message.
    EXPECT_EQ(sink.count(), 2);
}

} // namespace

#include "StartupTest.moc"
