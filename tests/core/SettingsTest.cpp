/*
 * Checks the settings store on its two backings: rows of the CONFIG table, read and written
 * through a cache in memory, and INI files in a temporary application folder. The database cases
 * compare up to three views of one value: what a read returns, what Rows finds in the table, and
 * which statements TStatementRecorder saw. The file cases lay down bytes with Put, call the
 * readers and writers, and compare the result or the file's exact bytes. The setting cache
 * outlives a single test, so both fixtures clear it before and after each case.
 */
#include "AppPaths.h"
#include "FSDM.h"
#include "HostInfo.h"
#include "IniFile.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "Settings.h"
#include "StatementRecorder.h"
#include "TestFSDM.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// GoogleTest builds a new fixture object per test, so fx exists before SetUp runs and is destroyed
// after TearDown; both may use the database.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both caches are emptied before CONFIG is created, so a value remembered from an earlier
        // test cannot answer for a row this table does not hold.
        ClearSettingCache();
        ClearRightsCache();
        fx.db().schemaTable("CONFIG");
    }
    void TearDown() override { ClearSettingCache(); }

    // The CONFIG rows of a triple, read past the store.
    QStringList Rows(const QString& prog, const QString& section, const QString& key)
    {
        // Queries the table itself, so it shows what is stored even when the cache holds something
        // else. No match gives an empty list and duplicate rows give one entry each, which is how
        // a second insert would be noticed.
        const TQueryResult r = fx.db().company().OpenQuery(
            "SELECT VALUESTR FROM CONFIG WHERE PROGNAME=? AND SECTIONSTR=? AND KEYNAME=?", {prog, section, key});
        QStringList out;
        // NULL is spelled <null> because toString() gives an empty string both for NULL and for
        // empty text.
        for (int i = 0; i < r.rowCount(); ++i)
            out << (r.value(i, 0).isNull() ? QStringLiteral("<null>") : r.value(i, 0).toString());
        return out;
    }

    void PutRow(const QString& prog, const QString& section, const QString& key, const QVariant& value)
    {
        // Leaves the cache alone, so a key that was already read is still served from memory
        // afterwards. An invalid QVariant as the value stores NULL.
        fx.db().exec("INSERT INTO CONFIG (PROGNAME,SECTIONSTR,KEYNAME,VALUESTR) VALUES (?,?,?,?)",
                     {prog, section, key, value});
    }

    // Raw SQLite on the company file, for what the T-SQL layer does not write.
    void RawSql(const QString& sql)
    {
        QSqlQuery q(fx.db().company().Handle());
        // ASSERT_TRUE returns from this helper only; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }

    TTestFSDM fx;
};

// ------------------------------------------------------------------ CONFIG read

TEST_F(SettingsTest, MissingKeyInsertsItsDefaultOnceAndLaterReadsComeFromMemory)
{
    struct Case {
        QString key;
        QString def;
    };
    // The second case has an empty default: an empty value must count as a cache hit, not as a
    // missing key. The third carries letters outside ASCII through the insert and the lookup.
    const Case cases[] = {{"Bir", "1"}, {"Bos", ""}, {"Uzun Türkçe Anahtar İşaretli", "Değer ğüşıöç"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        TStatementRecorder rec(*FSDM->DB);
        EXPECT_EQ(ReadSetting("Sistem", c.key, c.def), c.def);
        EXPECT_EQ(rec.countMatching("^SELECT SECTIONSTR,KEYNAME,VALUESTR FROM CONFIG"), 1);
        EXPECT_EQ(rec.countMatching("^INSERT INTO CONFIG"), 1);
        EXPECT_EQ(Rows("ZEZA", "Sistem", c.key), QStringList{c.def});

        // Cleared after Rows and counted before the next Rows, so the zero below speaks of the
        // second ReadSetting alone.
        rec.clear();
        // Another default is passed to show that the remembered value wins: for Bir the answer
        // stays 1.
        EXPECT_EQ(ReadSetting("Sistem", c.key, "other default"), c.def);
        EXPECT_EQ(rec.count(), 0) << "a cached key must not reach the database";
        EXPECT_EQ(Rows("ZEZA", "Sistem", c.key).size(), 1);
    }
}

TEST_F(SettingsTest, ExistingRowGivesItsValueAndNullReadsAsEmpty)
{
    PutRow("ZEZA", "Yazdir", "Var", "abc");
    PutRow("ZEZA", "Yazdir", "Null", QVariant());
    // Shares section and key with the first row, so only PROGNAME tells the two apart. Reads
    // without a fourth argument match the ZEZA rows.
    PutRow("BASKA", "Yazdir", "Var", "of another program");
    EXPECT_EQ(ReadSetting("Yazdir", "Var", "def"), "abc");
    // A row holding NULL is still a found key: the answer is empty rather than def, and no default
    // is written over it.
    EXPECT_EQ(ReadSetting("Yazdir", "Null", "def"), "");
    EXPECT_EQ(ReadSetting("Yazdir", "Var", "def", "BASKA"), "of another program");
    EXPECT_EQ(Rows("ZEZA", "Yazdir", "Null"), QStringList{"<null>"}) << "a read must not rewrite a row";
}

TEST_F(SettingsTest, CacheEntriesAreKeptApartByProgramSectionAndKey)
{
    // Keys that a joined text would confuse.
    EXPECT_EQ(ReadSetting("A B", "C", "first"), "first");
    // Joined with a blank, this section and key and the pair before it would both read "A B C",
    // and a cache keyed that way would return "first" here.
    EXPECT_EQ(ReadSetting("A", "B C", "second"), "second");
    EXPECT_EQ(ReadSetting("S", "K", "ours"), "ours");
    // Section and key are the same as in the line before; the program name has to separate them
    // both in the cache and in the table.
    EXPECT_EQ(ReadSetting("S", "K", "theirs", "DIGER"), "theirs");
    EXPECT_EQ(Rows("ZEZA", "A", "B C"), QStringList{"second"});
    EXPECT_EQ(Rows("DIGER", "S", "K"), QStringList{"theirs"});

    // Served from memory, each its own value.
    TStatementRecorder rec(*FSDM->DB);
    EXPECT_EQ(ReadSetting("A B", "C", "x"), "first");
    EXPECT_EQ(ReadSetting("A", "B C", "x"), "second");
    EXPECT_EQ(ReadSetting("S", "K", "x"), "ours");
    EXPECT_EQ(ReadSetting("S", "K", "x", "DIGER"), "theirs");
    EXPECT_EQ(rec.count(), 0);
}

TEST_F(SettingsTest, ApostrophesRoundTripThroughReadInsertAndWrite)
{
    // Single and doubled apostrophes appear in the names and values. Text pasted into SQL
    // unescaped would break the statement, and text escaped twice would come back with extra
    // quotes.
    const QString section = "Kasa'nın Ayarı";
    const QString key = "Fiş'i ''yaz''";
    EXPECT_EQ(ReadSetting(section, key, "l'arte"), "l'arte");
    EXPECT_EQ(Rows("ZEZA", section, key), QStringList{"l'arte"});

    WriteSetting(section, key, "O'Neil's ''");
    EXPECT_EQ(Rows("ZEZA", section, key), QStringList{"O'Neil's ''"});
    // WriteSetting leaves the new value in the cache, which would hide a damaged row, so the cache
    // is emptied to make the next read fetch it.
    ClearSettingCache();
    EXPECT_EQ(ReadSetting(section, key, "unused"), "O'Neil's ''");
}

TEST_F(SettingsTest, WriteServesTheNewValueFromMemoryButPcWriteMakesTheNextReadQuery)
{
    EXPECT_EQ(ReadSetting("Printer", "Ad", "eski"), "eski");
    WriteSetting("Printer", "Ad", "yeni");
    {
        // Started after the write, so its count covers the read alone.
        TStatementRecorder rec(*FSDM->DB);
        EXPECT_EQ(ReadSetting("Printer", "Ad", "x"), "yeni");
        EXPECT_EQ(rec.count(), 0);
    }
    EXPECT_EQ(Rows("ZEZA", "Printer", "Ad"), QStringList{"yeni"});

    // The computer name in front of the section gives a machine its own row for a key: Ad under
    // Printer stays "yeni" while the PC section gets its own values.
    const QString pcSection = ComputerName() + "-Printer";
    EXPECT_EQ(PcSection("Printer"), pcSection);
    EXPECT_EQ(ReadPcSetting("Printer", "Ad", "pc-eski"), "pc-eski");
    // Unlike WriteSetting, this leaves no value to be served from memory. The read after the
    // UPDATE therefore returns "elle", not "pc-yeni", at the cost of one SELECT.
    WritePcSetting("Printer", "Ad", "pc-yeni");
    EXPECT_EQ(Rows("ZEZA", pcSection, "Ad"), QStringList{"pc-yeni"});
    // Another program changes the row: this process must see it.
    fx.db().exec("UPDATE CONFIG SET VALUESTR='elle' WHERE SECTIONSTR=?", {pcSection});
    TStatementRecorder rec(*FSDM->DB);
    EXPECT_EQ(ReadPcSetting("Printer", "Ad", "x"), "elle");
    EXPECT_EQ(rec.countMatching("^SELECT SECTIONSTR"), 1);
}

TEST_F(SettingsTest, FailedQueryGivesTheDefaultAndLeavesNoTrace)
{
    // Without the table the SELECT fails instead of finding nothing, and the two must be told
    // apart. A missing key inserts and caches its default; a failed query may do neither, or a
    // passing fault would hide the real value later.
    fx.db().exec("DROP TABLE CONFIG");
    TStatementRecorder rec(*FSDM->DB);
    QString value;   // a fresh variable, as most callers pass
    EXPECT_EQ(ReadSettingCore("Error Handling", "Error Mesajlarini Goster", "1", "", value), "1");
    EXPECT_EQ(value, "1");
    QString cached;
    EXPECT_FALSE(GetCachedSetting("Error Handling", "Error Mesajlarini Goster", cached));
    EXPECT_EQ(rec.countMatching("^INSERT"), 0);

    // Once the table is there, the next read asks the database again.
    SetUp();
    // The row holds 0 against a default of 1, so the answer can only have come from the table.
    PutRow("ZEZA", "Error Handling", "Error Mesajlarini Goster", "0");
    EXPECT_EQ(ReadSetting("Error Handling", "Error Mesajlarini Goster", "1"), "0");
}

TEST_F(SettingsTest, FailedDefaultInsertStillGivesTheDefault)
{
    // The trigger aborts inserts while SELECT still works: the read finds no row, fails to store
    // 300 and returns it all the same.
    RawSql("CREATE TRIGGER config_no_insert BEFORE INSERT ON CONFIG BEGIN SELECT RAISE(ABORT, 'kilitli'); END");
    EXPECT_EQ(ReadSetting("Raporlar", "Zaman Asimi Suresi", "300"), "300");
    EXPECT_TRUE(Rows("ZEZA", "Raporlar", "Zaman Asimi Suresi").isEmpty());
}

TEST_F(SettingsTest, WithoutSharedDataModuleTheCallersValueStays)
{
    // The global pointer is null during the two reads only and is put back before the checks, so
    // the rest of the test and the teardown find it as it was.
    TFSDM* saved = FSDM;
    FSDM = nullptr;
    QString value = "as passed";
    // The two entry points differ here: ReadSettingCore leaves its output argument alone and
    // returns that text, while ReadSetting falls back to the default.
    const QString result = ReadSettingCore("Sistem", "Yok", "default", "", value);
    const QString plain = ReadSetting("Sistem", "Yok", "default");
    FSDM = saved;
    EXPECT_EQ(result, "as passed");
    EXPECT_EQ(value, "as passed");
    EXPECT_EQ(plain, "default");
    EXPECT_TRUE(Rows("ZEZA", "Sistem", "Yok").isEmpty());
}

// ------------------------------------------------------------------ CONFIG write

TEST_F(SettingsTest, FailingInsertOfAWriteKeepsTheOldRow)
{
    PutRow("ZEZA", "Adisyon", "Ayar", "eski");
    // Puts "eski" into the cache before the failing writes, so the last check of each round also
    // shows that "yeni" was not remembered.
    EXPECT_EQ(ReadSetting("Adisyon", "Ayar", "d"), "eski");
    fx.db().table("DIS", {Col("A", TColumnDef::String, 10)});
    // From here on every insert into CONFIG fails (its trigger reads a table that is
    // not there), while the delete before it succeeds.
    RawSql("CREATE TABLE GECICI (A TEXT)");
    RawSql("CREATE TRIGGER config_guard BEFORE INSERT ON CONFIG BEGIN SELECT A FROM GECICI; END");
    // Dropped only once the trigger exists. The table's name then turns up in the error text, by
    // which the shown message is recognised below.
    RawSql("DROP TABLE GECICI");

    // The second round needs the row still at "eski", so it also relies on the first round having
    // left it intact.
    for (bool outerTransaction : {false, true}) {
        SCOPED_TRACE(outerTransaction ? "inside an open transaction" : "alone");
        // A new sink for each round keeps the expected message count at one.
        TRecordingMessageSink sink;
        if (outerTransaction) {
            FSDM->DB->BeginTrans();
            FSDM->DB->ExecSql("INSERT INTO DIS (A) VALUES ('dis')");
        }
        // The old row is already deleted when the insert fails, so it survives only if that delete
        // is undone. Inside an outer transaction the undo must reach no further than this write:
        // DIS keeps its row and the level stays at 1.
        WriteSetting("Adisyon", "Ayar", "yeni");
        ASSERT_EQ(sink.count(), 1);
        EXPECT_EQ(sink.shown[0].kind, TMsgKind::Information);
        EXPECT_TRUE(sink.lastText().contains("GECICI")) << sink.lastText().toStdString();
        if (outerTransaction) {
            EXPECT_EQ(FSDM->DB->TransactionLevel(), 1) << "the caller's transaction must stay open";
            FSDM->DB->CommitTrans();
            EXPECT_EQ(fx.db().company().OpenQuery("SELECT A FROM DIS").rowCount(), 1)
                << "the caller's own work must survive";
        }
        EXPECT_EQ(Rows("ZEZA", "Adisyon", "Ayar"), QStringList{"eski"});
        EXPECT_EQ(ReadSetting("Adisyon", "Ayar", "d"), "eski");
    }
}

TEST_F(SettingsTest, WriteInsideAnOpenTransactionJoinsIt)
{
    FSDM->DB->BeginTrans();
    WriteSetting("Adisyon", "Ic", "1");
    // WriteSetting may close only what it opened itself. Had it ended the outer transaction, the
    // level would have changed and the CommitTrans below would have nothing to commit.
    EXPECT_EQ(FSDM->DB->TransactionLevel(), 1);
    FSDM->DB->CommitTrans();
    EXPECT_EQ(Rows("ZEZA", "Adisyon", "Ic"), QStringList{"1"});
}

// ------------------------------------------------------------------ caches

TEST_F(SettingsTest, CacheSwitchGovernsOnlyTheCachedLookUp)
{
    CacheSetting("Sistem", "K", "ilk");
    CacheSetting("Sistem", "K", "ikinci");   // the first value stays
    QString value;
    ASSERT_TRUE(GetCachedSetting("Sistem", "K", value));
    EXPECT_EQ(value, "ilk");

    // The switch hides the entry without removing it, which is why "ilk" can still be served
    // further down.
    Program().CacheSettings = false;
    // Emptied first, so a failed lookup that filled the argument anyway would show.
    value.clear();
    EXPECT_FALSE(GetCachedSetting("Sistem", "K", value));
    EXPECT_EQ(value, "");
    // CONFIG reads use the cache whatever the switch says.
    TStatementRecorder rec(*FSDM->DB);
    EXPECT_EQ(ReadSetting("Sistem", "K", "x"), "ilk");
    EXPECT_EQ(rec.count(), 0);

    // Switched on again before the entry is removed, so the failed lookup that follows means it is
    // gone and not merely hidden.
    Program().CacheSettings = true;
    UncacheSetting("Sistem", "K");
    EXPECT_FALSE(GetCachedSetting("Sistem", "K", value));
    CacheSetting("Sistem", "K2", "v");
    EXPECT_TRUE(ClearSettingCache());
    EXPECT_FALSE(GetCachedSetting("Sistem", "K2", value));
}

TEST_F(SettingsTest, RightsCacheIsEmptiedOnRequest)
{
    // RightsCache() gives access to the live cache, so an entry can be planted here to give
    // ClearRightsCache something to remove.
    RightsCache()["ADMIN-Adisyon"] = {1, 3};
    EXPECT_TRUE(ClearRightsCache());
    EXPECT_TRUE(RightsCache().isEmpty());
}

// ------------------------------------------------------------------ INI files

class SettingsIniTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sends file access to the temporary folder. TearDown resets the path, and the folder
        // itself goes later, when dir is destroyed with the fixture.
        AppPaths::SetAppDirForTests(dir.path());
        // Default values take back what an earlier test may have set, such as CacheSettings or
        // ModuleCode, which influence caching and the name of the connection file.
        Program() = TProgramValues();
        ClearSettingCache();
    }
    void TearDown() override
    {
        ClearSettingCache();
        Program() = TProgramValues();
        AppPaths::ResetAppDir();
    }
    QString Path(const QString& name) const { return dir.path() + '/' + name; }
    QByteArray Bytes(const QString& name) const
    {
        QFile f(Path(name));
        // The marker keeps a file that cannot be opened apart from an empty one when contents are
        // compared.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void Put(const QString& name, const QByteArray& bytes) const
    {
        // QFile does not create folders, and Tnm/FADISYON.Tnm needs one.
        QDir().mkpath(QFileInfo(Path(name)).absolutePath());
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    QTemporaryDir dir;
};

TEST_F(SettingsIniTest, ReadIniCoreRules)
{
    struct Case {
        const char* name;
        QByteArray before;       // the file before the read
        QString section, key, def;
        QString expected;
        QByteArray after;        // the file after the read
    };
    // An empty "before" means that there is no file, and "after" must match to the byte, line ends
    // included. A missing key returns its default and is written back below the section's other
    // keys. A password key with a non-empty default is the exception: Gizli123 is returned, but
    // the file keeps only its section line.
    const Case cases[] = {
        {"present key", "[Database]\r\nSQL Server 2000=0\r\n", "Database", "SQL Server 2000", "1", "0",
         "[Database]\r\nSQL Server 2000=0\r\n"},
        {"a real value equal to the old sentinel", "[A]\r\nK=xyz123\r\n", "A", "K", "d", "xyz123",
         "[A]\r\nK=xyz123\r\n"},
        {"present but empty", "[A]\r\nK=\r\n", "A", "K", "d", "", "[A]\r\nK=\r\n"},
        {"missing key is written back", "[A]\r\nX=1\r\n", "A", "K", "d", "d", "[A]\r\nX=1\r\nK=d\r\n"},
        {"missing file is created", "", "Hotel", "Veri Tabanı Dosyası", "DB\\ZENKORA.MDB", "DB\\ZENKORA.MDB",
         "[Hotel]\r\nVeri Tabanı Dosyası=DB\\ZENKORA.MDB\r\n"},
        {"empty section and key read as XXX", "[XXX]\r\nXXX=var\r\n", "", "", "d", "var", "[XXX]\r\nXXX=var\r\n"},
        {"a password default stays out of the file", "[SQL Server Params]\r\n", "SQL Server Params",
         "Numeric Pswd Encrypted", "Gizli123", "Gizli123", "[SQL Server Params]\r\n"},
        {"an empty password key is still recorded", "[SQL Server Params]\r\n", "SQL Server Params",
         "Pswd Encrypted", "", "", "[SQL Server Params]\r\nPswd Encrypted=\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one file name and several share A and K, so both the file and the cached
        // values must go, or one case could answer for the next.
        QFile::remove(Path("Ayar.Ini"));
        if (!c.before.isEmpty())
            Put("Ayar.Ini", c.before);
        ClearSettingCache();
        // No case expects this text, so an output argument left untouched would be noticed.
        QString value = "caller";
        EXPECT_EQ(ReadIniCore("Ayar", c.section, c.key, c.def, value), c.expected);
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(Bytes("Ayar.Ini"), c.after);
    }
}

TEST_F(SettingsIniTest, UnusableFileGivesTheDefault)
{
    // A folder can neither be read nor written as a file, so reading the key and storing its
    // default both fail.
    QDir().mkpath(Path("Kirik.Ini"));   // a folder where the file should be
    QString value;
    EXPECT_EQ(ReadIniCore("Kirik", "A", "K", "varsayilan", value), "varsayilan");
}

TEST_F(SettingsIniTest, OnlyFilesOtherThanTheConnectionIniAreCached)
{
    struct Case {
        QString file;
        bool cacheSwitch;
        bool seesChange;
    };
    // seesChange tells whether an edit made outside the program shows at the second read. Ekran
    // keeps "eski" while the switch is on and gives "yeni" when it is off; Database gives "yeni"
    // even with the switch on.
    const Case cases[] = {{"Ekran", true, false}, {"Ekran", false, true}, {"Database", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE((c.file + (c.cacheSwitch ? " cached" : " uncached")).toStdString());
        ClearSettingCache();
        Program().CacheSettings = c.cacheSwitch;
        Put(c.file + ".Ini", "[A]\r\nK=eski\r\n");
        QString value;
        EXPECT_EQ(ReadIniCore(c.file, "A", "K", "d", value), "eski");
        Put(c.file + ".Ini", "[A]\r\nK=yeni\r\n");   // changed behind the program's back
        EXPECT_EQ(ReadIniCore(c.file, "A", "K", "d", value), c.seesChange ? "yeni" : "eski");
        // The program's own write is always seen.
        WriteIniCore(c.file, "A", "K", "kendi");
        EXPECT_EQ(ReadIniCore(c.file, "A", "K", "d", value), "kendi");
    }
}

TEST_F(SettingsIniTest, ConnectionIniIsFoundWhateverItsCaseAndKeptPrivate)
{
    // The name on disk is in capitals, so a case-sensitive file system finds it only through a
    // search that ignores case. The later check for Database.Ini shows that the write went into
    // this file and made no second one.
    Put("DATABASE.INI", "[Database]\r\nSQL Server 2000=0\r\n");
    EXPECT_EQ(ReadIniSetting("Database", "SQL Server 2000", "1"), "0");
    WriteIniSetting("SQL Server Params", "Login Name", "SA");
    EXPECT_EQ(Bytes("DATABASE.INI"), "[Database]\r\nSQL Server 2000=0\r\n[SQL Server Params]\r\nLogin Name=SA\r\n");
    EXPECT_FALSE(QFileInfo::exists(Path("Database.Ini")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Path("DATABASE.INI")).constData(), &st), 0);
    // 077 covers the permission bits of group and others. Mode 0600 leaves 0, while 0644 would
    // leave 044 and fail.
    EXPECT_EQ(st.st_mode & 077, 0u) << "the connection INI may hold a password";

    // This module code selects another connection file. DATABASE.INI holds 0 for the key, so an
    // answer of 1 shows that the new file was asked, and recording that default creates it.
    Program().ModuleCode = 64;
    EXPECT_EQ(ConnectionIniName(), "DataMuh");
    EXPECT_EQ(ReadIniSetting("Database", "SQL Server 2000", "1"), "1");
    EXPECT_TRUE(QFileInfo::exists(Path("DataMuh.Ini")));
}

TEST_F(SettingsIniTest, TnmEmptyValueCountsAsMissing)
{
    Put("Tnm/FADISYON.Tnm", "[Grid]\r\nBos=\r\nDolu=120\r\n");
    struct Case {
        QString key, def, expected;
    };
    // Bos is present but empty and yields 80, where ReadIniCore would return the empty text. Its
    // line is then filled in place, while Yok is added at the end of the section.
    const Case cases[] = {{"Bos", "80", "80"}, {"Dolu", "80", "120"}, {"Yok", "40", "40"}};
    for (const Case& c : cases) {
        QString value;
        EXPECT_EQ(ReadTnmSetting("FADISYON", "Grid", c.key, c.def, value), c.expected) << c.key.toStdString();
    }
    EXPECT_EQ(Bytes("Tnm/FADISYON.Tnm"), "[Grid]\r\nBos=80\r\nDolu=120\r\nYok=40\r\n");
    QString value;
    // An empty section and an empty key both become XXX, as in ReadIniCore, so the default is
    // stored under that name.
    EXPECT_EQ(ReadTnmSetting("FADISYON", "", "", "v", value), "v");
    EXPECT_EQ(TIniFile(Path("Tnm/FADISYON.Tnm")).ReadString("XXX", "XXX"), "v");
}

} // namespace
