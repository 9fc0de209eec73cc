// What the embedded databases leave on disk (who may read them) and what a person is
// told when the engine fails on one of them.
#include "DatabaseErrorText.h"
#include "SqliteFileCheck.h"
#include "SqlDialectOps.h"
#include "ZenkoraDB.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

constexpr QFile::Permissions kOthers =
    QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

QString failureOf(TZenkoraDB& db, const QString& sql)
{
    try {
        db.ExecSql(sql);
    } catch (const EDatabaseError& e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}

// A new embedded company database at file, opened, with a table T holding one row.
void createWithOneRow(TZenkoraDB& db, const QString& file)
{
    db.CreateIfMissing = true;
    db.SetConnectionString(SqliteConnectionString(file));
    db.Open();
    db.ExecSql("CREATE TABLE T (A INT PRIMARY KEY, B TEXT)");
    db.ExecSql("INSERT INTO T VALUES (1, 'a')");
}

} // namespace

TEST(DatabaseFiles, NewDatabasesAndTheirSideFilesAreTheOwnersOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TZenkoraDB db;
    createWithOneRow(db, dir.path() + "/DB/ZENKORA.db");
    db.ExecSql("CREATE TABLE ZOZIDEDORE..S (A INT)");
    db.Ops().CreateDatabase("AUTOLOG");
    db.ExecSql("CREATE TABLE AUTOLOG..L (A INT)");

    const QString folder = dir.path() + "/DB/";
    const QStringList files = QDir(folder).entryList(QDir::Files);
    for (const char* expected : {"ZENKORA.db", "ZENKORA.db-wal", "ZENKORA.db-shm", "ZOZIDEDORE.db", "AUTOLOG.db"})
        EXPECT_TRUE(files.contains(expected)) << expected << " in " << files.join(' ').toStdString();
    for (const QString& f : files) {
        SCOPED_TRACE(f.toStdString());
        const QFileInfo info(folder + f);
        EXPECT_TRUE(info.permissions() & QFile::ReadOwner);
        EXPECT_EQ(info.permissions() & kOthers, 0);
    }
}

TEST(DatabaseFiles, FailuresOfTheFileAreToldInTurkishWithTheFileAndTheEnginesWords)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/ZENKORA.db";
    TZenkoraDB db;
    createWithOneRow(db, file);

    // The file cannot grow: what a full disk does.
    const int pages = db.OpenQuery("PRAGMA page_count").value(0, 0).toInt();
    db.ExecSql(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
    const QString full = failureOf(db, "INSERT INTO T SELECT A + 1, printf('%.5000c', 'x') FROM T");
    EXPECT_TRUE(full.startsWith("Disk dolu")) << full.toStdString();
    EXPECT_TRUE(full.contains(QDir::toNativeSeparators(file))) << full.toStdString();
    EXPECT_TRUE(full.contains("(SQLite: database or disk is full)")) << full.toStdString();

    db.ExecSql("PRAGMA query_only = 1");
    const QString readOnly = failureOf(db, "UPDATE T SET B = 'b'");
    EXPECT_TRUE(readOnly.contains("salt okunur")) << readOnly.toStdString();
    EXPECT_TRUE(readOnly.contains(QDir::toNativeSeparators(file))) << readOnly.toStdString();
    EXPECT_TRUE(readOnly.contains("(SQLite: attempt to write a readonly database)")) << readOnly.toStdString();
    db.ExecSql("PRAGMA query_only = 0");

    // A failure of the statement, not of the file, keeps the engine's words alone.
    EXPECT_EQ(failureOf(db, "INSERT INTO T VALUES (1, 'c')"), "UNIQUE constraint failed: T.A");
}

TEST(DatabaseFiles, AFailureWithoutItsCodeIsKnownByTheEnginesText)
{
    // A failed COMMIT reaches the connection with the engine's text only.
    const QString full = SqliteFileFailureText(0, "/db/Z.db", "database or disk is full");
    EXPECT_TRUE(full.startsWith("Disk dolu")) << full.toStdString();
    EXPECT_TRUE(SqliteFileFailureText(0, "/db/Z.db", "attempt to write a readonly database").contains("salt okunur"));
    EXPECT_TRUE(SqliteFileFailureText(0, "/db/Z.db", "no such table: T").isEmpty());
}

TEST(DatabaseFiles, EveryFileFailureHasItsTurkishText)
{
    struct Case {
        int code;
        const char* says;   // nullptr: the engine's message is shown alone
    };
    const Case cases[] = {
        {SQLITE_READONLY, "salt okunur"},
        {SQLITE_READONLY_DIRECTORY, "salt okunur"},
        {SQLITE_FULL, "Disk dolu"},
        {SQLITE_CORRUPT, "bozuk"},
        {SQLITE_NOTADB, "bir veri tabanı değil"},
        {SQLITE_IOERR_WRITE, "disk hatası"},
        {SQLITE_CANTOPEN, "açılamadı"},
        {SQLITE_PERM, "erişim izni yok"},
        {SQLITE_CONSTRAINT, nullptr},
        {SQLITE_BUSY, nullptr},
        {SQLITE_ERROR, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const QString text = SqliteFileFailureText(c.code, "/srv/ordivex/DB/ZENKORA.db", "engine says");
        if (!c.says) {
            EXPECT_TRUE(text.isEmpty()) << text.toStdString();
            continue;
        }
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << text.toStdString();
        EXPECT_TRUE(text.contains("/srv/ordivex/DB/ZENKORA.db"));
        EXPECT_TRUE(text.endsWith(" (SQLite: engine says)")) << text.toStdString();
    }
}

// A company file on a disk with no room left: the engine cannot make its side files and
// calls that an I/O error; the person is told the disk is full, with the file's name.
TEST(DatabaseFiles, AFullDiskAtTheFirstReadIsToldAsAFullDisk)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a small disk of its own needs root";
    QTemporaryDir mount;
    ASSERT_TRUE(mount.isValid());
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=1M", "tmpfs", mount.path()}) != 0)
        GTEST_SKIP() << "no tmpfs could be mounted here";
    struct TUnmount {
        QString path;
        ~TUnmount() { QProcess::execute("umount", {path}); }
    } unmount{mount.path()};

    const QString file = mount.path() + "/ZENKORA.db";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE T (A INT); INSERT INTO T VALUES (1);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);   // the last connection takes its side files with it
    }
    {
        QFile fill(mount.path() + "/fill");
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
        const QByteArray block(4096, '\0');
        while (fill.write(block) == block.size() && fill.flush()) {
        }
    }
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    try {
        ProbeSqliteSchema(db, "main", file, "test");
        sqlite3_close(db);
        GTEST_SKIP() << "the engine read the file without room for its side files";
    } catch (const EDatabaseError& e) {
        sqlite3_close(db);
        EXPECT_TRUE(e.message().startsWith("Disk dolu")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(file)) << e.message().toStdString();
    }
}
