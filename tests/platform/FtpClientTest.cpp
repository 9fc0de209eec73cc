/*
 * Runs the FTP client against a small server started for the tests, and checks its listing parsers
 * on fixed text without any connection. Fixture tests take their settings from config(), connect,
 * and then act through the client. Results are compared with what the server itself holds, so an
 * error in the client cannot confirm itself. Files can also be put on the server directly, which
 * keeps a test of one operation independent of uploading.
 */
#include "FtpClient.h"
#include "LocalFtpServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A new fixture is built for each test, so no login, file or folder carries over. The client is
// declared last and thus destroyed first, while the server still exists.
class FtpClientTest : public ::testing::Test {
protected:
    // Returned by value: a test changes its own copy, for example the password or port, and the
    // next call gives working settings again.
    TFtpConfig config() const
    {
        TFtpConfig c;
        c.host = server.host();
        c.port = server.port();
        c.user = server.user();
        c.password = server.password();
        c.timeoutMs = 5000;
        return c;
    }
    QString local(const QString& name) const { return dir.path() + u'/' + name; }
    // A file that cannot be opened reads as empty, so compare the result with content that is not
    // empty.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The assertion leaves only this helper, not the calling test. The file is closed on return,
    // so its content is on disk before an upload reads it.
    static void write(const QString& path, const QByteArray& content)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

    TLocalFtpServer server;
    QTemporaryDir dir;
    TFtpClient ftp;
};

TEST_F(FtpClientTest, LogsInAndRefusesAWrongPasswordOrAClosedPort)
{
    EXPECT_TRUE(ftp.Connect(config()));
    EXPECT_TRUE(ftp.Connected());

    TFtpConfig wrong = config();
    wrong.password = "yanlis-parola";
    EXPECT_FALSE(ftp.Connect(wrong));
    // The earlier login must not linger: a failed Connect leaves the client disconnected.
    EXPECT_FALSE(ftp.Connected());
    EXPECT_FALSE(ftp.LastError().isEmpty());
    // The error text may be shown or logged, so it must not repeat the password.
    EXPECT_FALSE(ftp.LastError().contains("yanlis-parola"));

    TFtpConfig closed = config();
    closed.port = TLocalFtpServer::closedPort();
    EXPECT_FALSE(ftp.Connect(closed));
    EXPECT_FALSE(ftp.LastError().isEmpty());
}

TEST_F(FtpClientTest, TlsWhenOfferedOrRequired)
{
    // The test server speaks plain FTP only.
    TFtpConfig c = config();
    // With 1 the client goes on without TLS when the server has none; with 2 the same server is
    // refused.
    c.tls = 1;
    EXPECT_TRUE(ftp.Connect(c)) << ftp.LastError().toStdString();
    c.tls = 2;
    EXPECT_FALSE(ftp.Connect(c));
}

TEST_F(FtpClientTest, UploadsIntoNewFoldersAndDownloadsBack)
{
    ASSERT_TRUE(ftp.Connect(config()));
    // Blanks, '#' and Turkish letters must reach the server as part of the name.
    const QString remote = QString::fromUtf8("Qumel/Qumel/FR3/Sipariş #1 ADISYON.FR3");
    write(local("up.fr3"), "layout v2");
    // One call makes all three nested folders, and a slash at the end is accepted.
    ASSERT_TRUE(ftp.MakeDir("Qumel/Qumel/FR3/"));
    ASSERT_TRUE(ftp.Upload(local("up.fr3"), remote)) << ftp.LastError().toStdString();
    EXPECT_EQ(server.fileContent(remote), "layout v2");

    ASSERT_TRUE(ftp.Download(remote, local("down.fr3"))) << ftp.LastError().toStdString();
    EXPECT_EQ(read(local("down.fr3")), "layout v2");

    // Making a folder that exists already is no failure.
    EXPECT_TRUE(ftp.MakeDir("Qumel/Qumel/FR3"));
}

TEST_F(FtpClientTest, MissingFileIsToldApartFromOtherFailures)
{
    ASSERT_TRUE(ftp.Connect(config()));
    EXPECT_FALSE(ftp.Download("Qumel/yok.fr3", local("yok.fr3")));
    EXPECT_TRUE(ftp.LastWasNotFound()) << ftp.LastError().toStdString();

    server.putFile("Qumel/var.fr3", "x");
    // The answer is a number, not a bool, so the test compares with exactly 1 and 0.
    EXPECT_EQ(ftp.FileExists("Qumel/var.fr3"), 1);
    EXPECT_EQ(ftp.FileExists("Qumel/yok.fr3"), 0);
}

TEST_F(FtpClientTest, RenamesAndReportsAFailedRename)
{
    ASSERT_TRUE(ftp.Connect(config()));
    server.putFile("a/eski.txt", "old");
    ASSERT_TRUE(ftp.Rename("a/eski.txt", "a/SIL_eski.txt_01_02_2024__10_11_12")) << ftp.LastError().toStdString();
    EXPECT_FALSE(server.exists("a/eski.txt"));
    EXPECT_EQ(server.fileContent("a/SIL_eski.txt_01_02_2024__10_11_12"), "old");

    EXPECT_FALSE(ftp.Rename("a/none.txt", "a/other.txt"));
    EXPECT_FALSE(ftp.LastError().isEmpty());
}

TEST_F(FtpClientTest, ListsFilesAndFoldersAfterEachOtherOperation)
{
    server.putFile("tree/one.txt", "1");
    server.putFile("tree/sub/two.txt", "2");
    ASSERT_TRUE(ftp.Connect(config()));
    // A download first: the listing must not depend on where an earlier command left off.
    ASSERT_TRUE(ftp.Download("tree/sub/two.txt", local("two.txt")));
    QList<TFtpEntry> entries;
    ASSERT_TRUE(ftp.List("tree", entries)) << ftp.LastError().toStdString();
    // Only direct children count: one.txt and sub, but not two.txt inside sub.
    ASSERT_EQ(entries.size(), 2);
    QMap<QString, bool> byName;
    for (const TFtpEntry& e : entries)
        byName[e.name] = e.isDir;
    // The defaults are the opposite of what is expected, so a missing name fails too.
    EXPECT_FALSE(byName.value("one.txt", true));
    EXPECT_TRUE(byName.value("sub", false));

    ASSERT_TRUE(ftp.List("tree/sub", entries));
    // The list still held two entries from the call before; a size of 1 shows that List replaces
    // them.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].name, "two.txt");

    EXPECT_FALSE(ftp.List("nowhere", entries));
}

TEST_F(FtpClientTest, RefusesControlCharactersInPaths)
{
    ASSERT_TRUE(ftp.Connect(config()));
    server.putFile("x.txt", "x");
    // A line break would start a second command on the control connection.
    EXPECT_FALSE(ftp.Rename("x.txt", "y.txt\r\nDELE x.txt"));
    // A refusal alone would not prove that nothing was sent. The file still being there shows that
    // the DELE did not run.
    EXPECT_TRUE(server.exists("x.txt"));
    EXPECT_FALSE(ftp.MakeDir("a\nb"));
    EXPECT_FALSE(ftp.Download("x.txt\r\nDELE x.txt", local("x.txt")));
    EXPECT_TRUE(server.exists("x.txt"));
}

TEST(FtpListingParse, TypesNamesAndLinks)
{
    const QList<TFtpEntry> mlsd = TFtpClient::ParseMlsd(
        "type=cdir;modify=20240101000000; .\r\n"
        "type=pdir;modify=20240101000000; ..\r\n"
        "type=file;size=10;modify=20240101000000; ADISYON.FR3\r\n"
        "type=dir;modify=20240101000000; FR3\r\n"
        "type=OS.unix=slink:/etc;modify=20240101000000; link\r\n"
        "type=file;size=1; name with  two blanks\r\n");
    // Six lines give four entries, because the folder itself (cdir) and its parent (pdir) are left
    // out.
    ASSERT_EQ(mlsd.size(), 4);
    EXPECT_EQ(mlsd[0].name, "ADISYON.FR3");
    EXPECT_FALSE(mlsd[0].isDir);
    EXPECT_TRUE(mlsd[1].isDir);
    EXPECT_TRUE(mlsd[2].isLink);
    // The name is everything after the blank that ends the facts, so its own blanks stay as they
    // are, even two in a row.
    EXPECT_EQ(mlsd[3].name, "name with  two blanks");

    const QList<TFtpEntry> list = TFtpClient::ParseList(
        "total 8\r\n"
        "drwxr-xr-x 2 owner group 4096 Jan  1 10:00 FR3\r\n"
        "-rw-r--r-- 1 owner group   10 Jan  1 10:00 A B.FR3\r\n"
        "lrwxrwxrwx 1 owner group    4 Jan  1 10:00 up -> ../..\r\n");
    // The "total 8" line is no entry and is skipped.
    ASSERT_EQ(list.size(), 3);
    EXPECT_TRUE(list[0].isDir);
    EXPECT_EQ(list[1].name, "A B.FR3");
    EXPECT_TRUE(list[2].isLink);
    // For a link, the arrow and the target behind it are cut from the name.
    EXPECT_EQ(list[2].name, "up");
}

} // namespace
