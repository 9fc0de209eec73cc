// A file the embedded engine is asked to open is refused, untouched, when it is not one
// of the engine's databases or its header shows damage; a sound or empty file opens.
#include "FileBytes.h"
#include "SqliteFileCheck.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A company database of several pages and its setup database, as the program leaves them
// after closing (the write-ahead log copied back and removed).
struct SoundFiles {
    QByteArray company;
    QByteArray setup;
};

const SoundFiles& soundFiles()
{
    static const SoundFiles files = [] {
        TTestDatabase t;
        t.table("STOK", {Col("STOKID", TColumnDef::Integer), Col("ADI", TColumnDef::String, 200)}, {"STOKID"});
        t.company().BeginTrans();
        for (int i = 0; i < 300; ++i)
            t.exec("INSERT INTO STOK (STOKID, ADI) VALUES (?, ?)", {i, QString(150, QChar(u'ç')) + QString::number(i)});
        t.company().CommitTrans();
        t.table("STOKLAR", {Col("ADI", TColumnDef::String, 200)}, {}, true);
        for (int i = 0; i < 100; ++i)
            t.setup().ExecSql("INSERT INTO STOKLAR (ADI) VALUES (?)", {QString(150, QChar(u'ş')) + QString::number(i)});
        t.company().Close();
        t.setup().Close();
        return SoundFiles{ReadFileBytes(t.companyFile()), ReadFileBytes(t.setupFile())};
    }();
    return files;
}

int pageSize(const QByteArray& db)
{
    const int raw = (quint8(db[16]) << 8) | quint8(db[17]);
    return raw == 1 ? 65536 : raw;
}

struct Spoil {
    const char* name;
    std::function<QByteArray(QByteArray)> change;
    const char* expected;   // a part of the message
};

const Spoil kSpoils[] = {
    {"a text file", [](QByteArray) { return QByteArray("[Database]\r\nSQL Server 2000=0\r\n"); }, "tanınmadı"},
    {"another program's binary file", [](QByteArray) { return QByteArray("\x7f" "ELF\x02\x01\x01", 7) + QByteArray(4096, '\0'); },
     "tanınmadı"},
    {"only the start of the header", [](QByteArray b) { return b.left(60); }, "başlığı eksik"},
    {"half of its pages", [](QByteArray b) { return b.left(b.size() / pageSize(b) / 2 * pageSize(b)); }, "kısalmış"},
    {"cut inside its last page", [](QByteArray b) { return b.left(b.size() - 100); }, "kısalmış"},
    {"an impossible page size",
     [](QByteArray b) {
         b[16] = char(0x03);
         b[17] = char(0xE8);
         return b;
     },
     "sayfa boyu"},
    {"its schema page overwritten",
     [](QByteArray b) {
         for (int i = 100; i < pageSize(b); ++i)
             b[i] = char(0xFF);
         return b;
     },
     "bozuk"},
};

void PrintTo(const Spoil& spoil, std::ostream* os)
{
    *os << spoil.name;
}

class RefusedFile : public ::testing::TestWithParam<Spoil> {};

} // namespace

TEST_P(RefusedFile, IsNotOpenedAndStaysAsItWas)
{
    const Spoil& spoil = GetParam();
    // The company file and, with a sound company file, the setup file attached to it.
    for (const bool spoilSetup : {false, true}) {
        SCOPED_TRACE(spoilSetup ? "setup database" : "company database");
        QTemporaryDir dir;
        ASSERT_TRUE(QDir().mkpath(dir.path() + "/DB"));
        const QString company = dir.path() + "/DB/ZENKORA.db";
        const QString setup = dir.path() + "/DB/ZOZIDEDORE.db";
        const QByteArray spoiled = spoil.change(spoilSetup ? soundFiles().setup : soundFiles().company);
        ASSERT_TRUE(WriteFileBytes(company, spoilSetup ? soundFiles().company : spoiled));
        ASSERT_TRUE(WriteFileBytes(setup, spoilSetup ? spoiled : soundFiles().setup));
        const QString bad = spoilSetup ? setup : company;

        TZenkoraDB db(nullptr, "DB");
        db.CreateIfMissing = true;   // even a connection that may make its file
        db.SetConnectionString(SqliteConnectionString(company));
        try {
            db.Open();
            FAIL() << spoil.name << " was opened";
        } catch (const EDatabaseFileRejected& e) {
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(bad))) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(spoil.expected))) << e.what();
            EXPECT_EQ(e.file, bad);
            EXPECT_TRUE(e.isConnectionFailure());
        }
        EXPECT_FALSE(db.Connected());
        EXPECT_EQ(ReadFileBytes(bad), spoiled) << "the refused file was changed";
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(QFile::exists(bad + suffix)) << "a " << suffix << " file was made beside the refused file";
    }
}

INSTANTIATE_TEST_SUITE_P(SqliteFileCheck, RefusedFile, ::testing::ValuesIn(kSpoils),
                         [](const auto& info) {
                             std::string n;
                             for (const char c : std::string(info.param.name))
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     n += c;
                             return n;
                         });

TEST(SqliteFileCheck, SoundAndEmptyFilesOpen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/DB"));
    const QString company = dir.path() + "/DB/ZENKORA.db";
    ASSERT_TRUE(WriteFileBytes(company, soundFiles().company));
    ASSERT_TRUE(WriteFileBytes(dir.path() + "/DB/ZOZIDEDORE.db", QByteArray()));
    TZenkoraDB db;
    db.SetConnectionString(SqliteConnectionString(company));
    EXPECT_EQ(db.OpenQuery("SELECT COUNT(*) FROM STOK WHERE ADI LIKE '%Ç299'").value(0, 0).toInt(), 1);
    // An empty file is a database with no tables yet, as the engine itself takes it.
    EXPECT_NO_THROW(db.ExecSql("CREATE TABLE ZOZIDEDORE.T (A INT)"));
    EXPECT_GT(QFile(dir.path() + "/DB/ZOZIDEDORE.db").size(), 0);
}

TEST(SqliteFileCheck, AFolderInPlaceOfTheFileIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/DB/ZENKORA.db"));
    TZenkoraDB db;
    db.SetConnectionString(SqliteConnectionString(dir.path() + "/DB/ZENKORA.db"));
    EXPECT_THROW(db.Open(), EDatabaseFileRejected);
}
