// The look at the connection INI before the start reads a setting from it.
#include "AppPaths.h"
#include "ConnectionIniCheck.h"
#include "FileBytes.h"
#include "ProgramValues.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks how the program judges its connection INI before starting: missing, incomplete,
// unreadable or usable. Each case gives the bytes of a file and a fragment of the expected
// message; the parameterised test writes them into a temporary folder that stands in for the
// program's own, then compares the message and the state. Two separate tests cover what bytes
// cannot express, a folder in the file's place and a file without read permission. The program
// folder and the program values are global, so the tests put them back when they finish.
struct IniCase {
    const char* name;
    const char* bytes;   // nullptr: no file
    int size;            // of bytes, which may hold zeros; -1: up to the first zero
    const char* says;    // nullptr: the file can start the program
    TConnectionIniState state;
};

// GoogleTest finds this by the argument's namespace and then prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const IniCase& c, std::ostream* os)
{
    *os << c.name;
}

// Server mode needs both the server and the database name, and applies even when the [Database]
// section is absent; embedded mode needs neither. Some literals are split or escaped for the
// compiler's sake: an E directly after \x7f would be read as another hex digit, and a plain 2
// after \0 would become part of the octal escape.
const IniCase kCases[] = {
    {"Missing", nullptr, 0, "Database.Ini bulunamadı", TConnectionIniState::Missing},
    {"Empty", "", -1, "Database.Ini eksik", TConnectionIniState::Incomplete},
    {"Binary", "\x7f" "ELF\x02\x01\x01\0\0\0\0[Database]\r\nSQL Server 2000=0\r\n", 36, "bir metin dosyası değil", TConnectionIniState::Unreadable},
    {"ServerWithoutItsDatabase", "[Database]\r\nSQL Server 2000=1\r\n[SQL Server Params]\r\nServer Name=SRV\r\n", -1,
     "\"Database Name\" anahtarı boş", TConnectionIniState::Incomplete},
    {"NoDatabaseSectionMeansServer", "[SQL Server Params]\r\nLogin Name=SA\r\n", -1,
     "\"Server Name\", \"Database Name\" anahtarları boş", TConnectionIniState::Incomplete},
    {"Embedded", "[Database]\r\nSQL Server 2000=0\r\n", -1, nullptr, TConnectionIniState::Usable},
    {"EmbeddedWithItsFile", "[database]\r\nsql server 2000=0\r\n[Hotel]\r\nVeri Tabanı Dosyası=DB\\ZENKORA.db\r\n", -1,
     nullptr, TConnectionIniState::Usable},
    {"Server", "[Database]\r\nSQL Server 2000=1\r\n[SQL Server Params]\r\nServer Name=SRV\\SQL\r\nDatabase Name=OTEL\r\n",
     -1, nullptr, TConnectionIniState::Usable},
    {"Utf16WithBom",
     "\xFF\xFE[\0D\0a\0t\0a\0b\0a\0s\0e\0]\0\r\0\n\0S\0Q\0L\0 \0S\0e\0r\0v\0e\0r\0 \0\x32\0\x30\0\x30\0\x30\0=\0\x30\0\r\0\n\0",
     68, nullptr, TConnectionIniState::Usable},
};

class ConnectionIniCheck : public ::testing::TestWithParam<IniCase> {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, though TearDown still runs.
        ASSERT_TRUE(dir.isValid());
        AppPaths::SetAppDirForTests(dir.path());
        Program() = TProgramValues();
        // Matches the [Hotel] section in the EmbeddedWithItsFile case.
        Program().AccessSection = "Hotel";
    }
    void TearDown() override
    {
        AppPaths::ResetAppDir();
        Program() = TProgramValues();
    }
    // Destroyed, and its folder removed, only after TearDown has pointed the program folder
    // elsewhere.
    QTemporaryDir dir;
};

} // namespace

TEST_P(ConnectionIniCheck, NamesTheFileAndWhatIsWrongWithoutWritingIt)
{
    const IniCase& c = GetParam();
    // Names are matched without regard to case, as every file of the program.
    const QString path = dir.path() + "/DATABASE.INI";
    QByteArray bytes;
    if (c.bytes) {
        // The one-argument constructor stops at the first zero byte, so contents with zeros in
        // them need the explicit size.
        bytes = c.size < 0 ? QByteArray(c.bytes) : QByteArray(c.bytes, c.size);
        ASSERT_TRUE(WriteFileBytes(path, bytes));
    }
    const QString problem = ConnectionIniProblem();
    QString told;
    // The state and the message come from two calls, which must agree on the same file.
    EXPECT_EQ(ConnectionIniState(&told), c.state);
    EXPECT_EQ(told, problem);
    if (!c.says) {
        EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    } else {
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.says))) << problem.toStdString();
        // A file that exists is named as it is spelled on disk, here DATABASE.INI; a missing one
        // is named Database.Ini.
        EXPECT_TRUE(problem.contains(QDir::toNativeSeparators(c.bytes ? path : dir.path() + "/Database.Ini")))
            << problem.toStdString();
    }
    if (c.bytes)
        EXPECT_EQ(ReadFileBytes(path), bytes) << "the file is only read";
    else
        EXPECT_FALSE(QFile::exists(path)) << "no file is made";
}

// The case names become part of the test names, so they must be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, ConnectionIniCheck, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Something does exist under that name, so the answer must be unreadable and not missing.
TEST(ConnectionIniCheckFile, AFolderInItsPlaceIsUnreadable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AppPaths::SetAppDirForTests(dir.path());
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/Database.Ini"));
    EXPECT_TRUE(ConnectionIniProblem().startsWith("Database.Ini okunamadı")) << ConnectionIniProblem().toStdString();
    EXPECT_EQ(ConnectionIniState(), TConnectionIniState::Unreadable);
    AppPaths::ResetAppDir();
}

TEST(ConnectionIniCheckFile, AFileWithoutReadRightIsUnreadable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(WriteFileBytes(dir.path() + "/Database.Ini", "[Database]\r\nSQL Server 2000=0\r\n"));
    QFile::setPermissions(dir.path() + "/Database.Ini", QFile::Permissions());
    QFile probe(dir.path() + "/Database.Ini");
    // Opening the file is the only sure test of whether the permissions bind this user. The skip
    // returns at once, so it comes before the program folder is redirected and leaves nothing to
    // reset.
    if (probe.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "file modes do not stop this user (the superuser reads every file)";
    AppPaths::SetAppDirForTests(dir.path());
    EXPECT_TRUE(ConnectionIniProblem().startsWith("Database.Ini okunamadı")) << ConnectionIniProblem().toStdString();
    AppPaths::ResetAppDir();
}
