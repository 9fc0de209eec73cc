/*
 * Checks how paths written with backslashes or the wrong letter case are mapped to the real files
 * of a case-sensitive file system. The fixture builds a small folder tree in a temporary directory
 * and makes it the application folder, a process-wide setting that its teardown takes back. The
 * normalising test is a plain TEST because it only rewrites strings and needs no files.
 */
#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class AppPathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Ends in a slash, as AppDir() does, so expected paths are made by plain concatenation.
        root = dir.path() + QLatin1Char('/');
        // mkpath also makes the parent Tsr. The folders must come before the Touch calls, since
        // opening a QFile creates no folders.
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("Tsr/Alt Klasör")));
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("MNU")));
        Touch(QStringLiteral("Database.Ini"));
        Touch(QStringLiteral("Tsr/SIPARIS.RPF"));
        Touch(QStringLiteral("Tsr/Alt Klasör/Fiş.Tnm"));
        AppPaths::SetAppDirForTests(dir.path());
    }
    // Runs after a failed test too, so the next one does not inherit a folder that is already
    // deleted.
    void TearDown() override { AppPaths::ResetAppDir(); }

    void Touch(const QString& relative)
    {
        // Opening for writing creates the empty file, and the destructor closes it.
        QFile f(root + relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    QTemporaryDir dir;
    QString root;
};

TEST(AppPathsNormalize, BackslashesAndRepeatedSeparators)
{
    // A run of separators of either kind becomes one slash, so the three in "Tsr\\/\\Alt" give
    // "Tsr/Alt". This holds at the start of a path too, and a trailing separator is kept.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Tsr\\Siparis.Rpf", "Tsr/Siparis.Rpf"},
        {"Tsr\\\\Alt\\\\x.ini", "Tsr/Alt/x.ini"},
        {"Tsr//Alt///x", "Tsr/Alt/x"},
        {"Tsr\\/\\Alt", "Tsr/Alt"},
        {"\\\\server\\share\\a", "/server/share/a"},
        {"MNU\\", "MNU/"},
        {"/opt/app//Database.Ini", "/opt/app/Database.Ini"},
        {"Database.Ini", "Database.Ini"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppPaths::Normalize(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(AppPathsTest, AppDirIsTheTestFolderThenTheExecutablesFolder)
{
    EXPECT_EQ(AppPaths::AppDir(), root);
    AppPaths::ResetAppDir();
    EXPECT_EQ(AppPaths::AppDir(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
}

TEST_F(AppPathsTest, ResolveFindsFilesWhateverTheirCase)
{
    // Where only the leading folders exist, they take their spelling on disk and the rest stays as
    // asked: "tsr/Yeni/Dosya.Ini" gives "Tsr/Yeni/Dosya.Ini".
    const struct {
        const char* asked;
        const char* found;  // relative to the application folder
    } cases[] = {
        {"DATABASE.INI", "Database.Ini"},
        {"database.ini", "Database.Ini"},
        {"tsr/siparis.rpf", "Tsr/SIPARIS.RPF"},
        {"TSR\\Siparis.Rpf", "Tsr/SIPARIS.RPF"},
        {"tsr\\ALT KLASÖR\\FİŞ.TNM", "Tsr/Alt Klasör/Fiş.Tnm"},
        {"tsr/alt klasör/fis.tnm", "Tsr/Alt Klasör/fis.tnm"},  // s is not ş: no such file
        {"mnu/", "MNU/"},
        {"Tsr/yeni.rpf", "Tsr/yeni.rpf"},
        {"tsr/Yeni/Dosya.Ini", "Tsr/Yeni/Dosya.Ini"},
        {"Yok/Dosya.Ini", "Yok/Dosya.Ini"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(AppPaths::Resolve(QString::fromUtf8(c.asked)), root + QString::fromUtf8(c.found));
    }
    EXPECT_EQ(AppPaths::AppFile(QStringLiteral("DATABASE.INI")), root + QStringLiteral("Database.Ini"));
}

TEST_F(AppPathsTest, AbsolutePathIsLookedUpWhereItIs)
{
    // With an application folder that does not exist, a match can only come from the absolute path
    // itself.
    AppPaths::SetAppDirForTests(QStringLiteral("/nonexistent-app-dir"));
    EXPECT_EQ(AppPaths::Resolve(root + QStringLiteral("TSR//siparis.rpf")), root + QStringLiteral("Tsr/SIPARIS.RPF"));
    EXPECT_EQ(AppPaths::FindFile(root + QStringLiteral("tsr\\SIPARIS.rpf")), root + QStringLiteral("Tsr/SIPARIS.RPF"));
}

TEST_F(AppPathsTest, ExactSpellingPreferredWhenSeveralCasesExist)
{
    Touch(QStringLiteral("tsr.txt"));
    Touch(QStringLiteral("TSR.TXT"));
    EXPECT_EQ(AppPaths::Resolve(QStringLiteral("TSR.TXT")), root + QStringLiteral("TSR.TXT"));
    EXPECT_EQ(AppPaths::Resolve(QStringLiteral("tsr.txt")), root + QStringLiteral("tsr.txt"));
    // Neither file has this exact spelling, so the test accepts whichever one is found.
    const QString either = AppPaths::Resolve(QStringLiteral("Tsr.Txt"));
    EXPECT_TRUE(either == root + QStringLiteral("TSR.TXT") || either == root + QStringLiteral("tsr.txt")) << either.toStdString();
}

}  // namespace
