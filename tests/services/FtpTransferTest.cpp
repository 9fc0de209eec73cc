/*
 * Checks file transfer between the program folder and an FTP server, and the unpacking of update
 * packages, against a server running on this machine. The fixture writes the connection settings
 * to CONFIG, and a test then puts files on either side, runs a transfer and compares both folders,
 * the download window, the messages and the error log. The download window, the pause and internet
 * hooks and the settings cache outlive a call, so TearDown resets them. Refused or failed files do
 * not make a list transfer return false; a failed connection does. The name checks and the package
 * tests at the end need no server, except for the one that downloads its package.
 */
#include "AppPaths.h"
#include "LocalFtpServer.h"
#include "PasswordDialogs.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "Session.h"
#include "Settings.h"
#include "StdFtp.h"
#include "TestFSDM.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>
#include <gtest/gtest.h>

namespace {

// Answers the operation password dialog with the given text.
class TFtpSink : public TRecordingMessageSink {
public:
    // Empty unless a test sets it; it is typed into the password dialog as it stands.
    QString typedPassword;
    int dialogs = 0;
    // Fills in the field before pressing the button, because the button's handler works on what
    // has been typed. Other dialogs get 0 and are not counted.
    int AnswerDialog(QDialog& dialog) override
    {
        if (auto* prompt = qobject_cast<TFSifreGir*>(&dialog)) {
            ++dialogs;
            prompt->ESifre->setText(typedPassword);
            prompt->BtnPostClick();
            return mrOk;
        }
        return 0;
    }
    // Searches the whole record, for texts that are followed by further messages and so are not
    // the last one.
    bool saw(const QString& part) const
    {
        for (const TMsgRequest& r : shown)
            if (r.text.contains(part))
                return true;
        return false;
    }
};

// A file that cannot be opened reads as empty, so a test that has to tell a missing file from an
// empty one checks for its existence instead.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the folders on the way and throws when the write falls short, so a test stops at its
// preparation and not at a misleading check later.
void WriteFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// Every file below the folder, relative, sorted.
QStringList FilesUnder(const QString& folder)
{
    QStringList files;
    // Hidden files are included because names starting with a dot, such as .keep or a leftover
    // .paket, would otherwise be missed on Unix.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // The iterator promises no order, and the tests compare whole lists.
    files.sort();
    return files;
}

// Matches the stamp at the end of a backup name, day first, as in _01_01_2024__10_00_00.
const QRegularExpression kLocalStamp(R"(_\d\d_\d\d_\d{4}__\d\d_\d\d_\d\d$)");

// Each test gets its own program folder, server and message record. Messages are answered by the
// sink, so nothing waits for a user.
class FtpTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearSettingCache();
        fx.db().schemaTable("CONFIG");
        // Module 8 with the program ZEZA leads to the server folder Qumel/Qumel/, which is where
        // the tests put and look for remote files.
        Program().ModuleCode = 8;
        Program().ProgName = "ZEZA";
        Setting("ftp params", "host II", server.hostAndPort());
        Setting("ftp params", "username II", server.user());
        // The setting holds the password in scrambled form, so a plain one stored here would not
        // log in.
        Setting("ftp params", "Pswd Encrypted II", ScramblePassword(server.password()));
        // Notes the pauses instead of waiting for them. The lambda points at this fixture, so
        // TearDown has to remove it before the fixture is gone.
        SetFtpPause([this](int ms) { pauses << ms; });
    }
    void TearDown() override
    {
        // The window survives the call that opened it. Deleting it here lets the next test start
        // without one, which the test for declined confirmations relies on; deleting a null
        // pointer does nothing.
        delete FtpDownloadWindow();
        SetFtpPause({});
        SetFtpInternetCheck({});
        ClearSettingCache();
    }

    void Setting(const QString& section, const QString& key, const QString& value)
    {
        fx.db().exec("INSERT INTO CONFIG (PROGNAME,SECTIONSTR,KEYNAME,VALUESTR) VALUES (?,?,?,?)",
                     {Program().ProgName, section, key, value});
    }
    QString app(const QString& relative) const { return fx.appDir() + relative; }
    QString errorLog() const { return QString::fromUtf8(ReadFile(app("Errors/ErrorLog.Txt"))); }
    // Splits the window's failure list into lines and drops empty ones, so the size is the number
    // of failures reported.
    QStringList redLines(TFStdFtp& w) const
    {
        return w.mmGelmedi->toPlainText().split('\n', Qt::SkipEmptyParts);
    }
    // Files in the server folder whose names start with the prefix.
    QStringList serverFiles(const QString& folder, const QString& prefix) const
    {
        // Folders are listed along with files, so an unwanted folder with the prefix would be
        // noticed too.
        return QDir(server.root() + '/' + folder).entryList({prefix + "*"}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }

    TTestFSDM fx;
    TLocalFtpServer server;
    TFtpSink sink;
    QList<int> pauses;
};

// --- Downloads ----------------------------------------------------------------------------

TEST_F(FtpTransferTest, DownloadReplacesTheDesignAndKeepsTheOldOneAside)
{
    server.putFile("Qumel/Qumel/FR3/ADISYON.FR3", "new layout");
    WriteFile(app("FR3/ADISYON.FR3"), "old layout");

    // The entry uses a backslash and names its own folder, so no default folder is needed. The
    // same relative path is used below the server's base folder and below the program folder.
    EXPECT_TRUE(FtpDownloadFiles("FR3\\ADISYON.FR3", ""));

    EXPECT_EQ(ReadFile(app("FR3/ADISYON.FR3")), "new layout");
    const QStringList backups = QDir(app("FR3")).entryList({"ADISYON.FR3_*"}, QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(kLocalStamp.match(backups[0]).hasMatch()) << backups[0].toStdString();
    EXPECT_EQ(ReadFile(app("FR3/" + backups[0])), "old layout");
    // No file with the temp_ prefix may be left next to the design once the download is finished.
    EXPECT_TRUE(QDir(app("FR3")).entryList({"temp_*"}, QDir::Files).isEmpty());

    ASSERT_TRUE(sink.saw("ftp sitesinden dosyalar indirilecek. Emin misiniz?\nFR3\\ADISYON.FR3"));
    TFStdFtp* w = FtpDownloadWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->mmGeldi->toPlainText().contains("ADISYON.FR3 dosyasi indirildi."));
    EXPECT_TRUE(w->mmGelmedi->toPlainText().isEmpty());
    EXPECT_EQ(w->pnlStatus->text(), QString::fromUtf8("Aktarım Bitti"));
    EXPECT_FALSE(w->btnKapat->isHidden());
    // A run without failures pauses for 2000 ms; the next test sees 3000 after a file has failed.
    EXPECT_TRUE(pauses.contains(2000));

    // The next call reuses the open window.
    EXPECT_TRUE(FtpDownloadFiles("FR3\\ADISYON.FR3", ""));
    EXPECT_EQ(FtpDownloadWindow(), w);
}

TEST_F(FtpTransferTest, DownloadListTakesTheDefaultFolderSkipsBackupsAndReportsMissingFiles)
{
    server.putFile("Qumel/Qumel/FR3/ADISYON.FR3", "a");
    server.putFile("Qumel/Qumel/FR3/SIL_ADISYON.FR3_01_01_2024__10_00_00", "backup");
    WriteFile(app("FR3/YOK.FR3"), "keep me");

    // The empty entry between the two semicolons is dropped, the SIL_ backup is skipped without a
    // report, and YOK.FR3 fails. That makes one red line for four positions in the list, and the
    // call still returns true.
    EXPECT_TRUE(FtpDownloadFiles("ADISYON.FR3;;SIL_ADISYON.FR3_01_01_2024__10_00_00;YOK.FR3", "FR3"));

    EXPECT_EQ(ReadFile(app("FR3/ADISYON.FR3")), "a");
    EXPECT_FALSE(QFileInfo::exists(app("FR3/SIL_ADISYON.FR3_01_01_2024__10_00_00")));
    // The file the server lacks stays as it was, with no backup and no temporary file.
    EXPECT_EQ(ReadFile(app("FR3/YOK.FR3")), "keep me");
    EXPECT_EQ(FilesUnder(app("FR3")), QStringList({"ADISYON.FR3", "YOK.FR3"}));

    const QStringList red = redLines(*FtpDownloadWindow());
    ASSERT_EQ(red.size(), 1);
    EXPECT_TRUE(red[0].endsWith(QString::fromUtf8("YOK.FR3 alınamadı..Nedeni: FTP sitesinde bu dosya yok ")))
        << red[0].toStdString();
    EXPECT_TRUE(pauses.contains(3000));
}

TEST_F(FtpTransferTest, DownloadThatCannotMoveTheOldFileAsideIsAFailure)
{
    server.putFile("Qumel/Qumel/FR3/ADISYON.FR3", "new");
    WriteFile(app("FR3/ADISYON.FR3"), "old");
    // Folders under every backup name of the next seconds: neither a move nor a copy
    // can put the old file there.
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = 0; s < 30; ++s) {
        // The format has to equal the stamp the download puts on its backups. The 30 names cover
        // the time from now until the file is moved.
        const QString name = "FR3/ADISYON.FR3_" + now.addSecs(s).toString("dd_MM_yyyy__HH_mm_ss");
        ASSERT_TRUE(QDir().mkpath(app(name + "/inside")));
    }

    TFStdFtp w;
    w.EnsureCreated();
    // DosyaIndir_ftpSetup works on an open connection, so the window is created and connected
    // first. This test uses a window of its own, not the shared one.
    ASSERT_TRUE(w.ftpConnect());
    // The single-file method reports the failure in its result, whereas the list functions return
    // true and leave it to the window.
    EXPECT_FALSE(w.DosyaIndir_ftpSetup("ADISYON.FR3", "ADISYON.FR3", "FR3\\"));

    EXPECT_EQ(ReadFile(app("FR3/ADISYON.FR3")), "old");
    // The success list must stay empty: although the server has the file, the download does not
    // count while the old design is in the way.
    EXPECT_TRUE(w.mmGeldi->toPlainText().isEmpty());
    ASSERT_EQ(redLines(w).size(), 1);
    EXPECT_TRUE(redLines(w)[0].contains(QString::fromUtf8("alınamadı..Nedeni: ")));
    EXPECT_TRUE(QDir(app("FR3")).entryList({"temp_*"}, QDir::Files).isEmpty());
}

TEST_F(FtpTransferTest, DeclinedConfirmationTransfersNothing)
{
    server.putFile("Qumel/Qumel/FR3/ADISYON.FR3", "a");
    WriteFile(app("FR3/UP.FR3"), "u");
    // One refusal for each of the three calls below.
    sink.answers = {TMsgAnswer::No, TMsgAnswer::No, TMsgAnswer::No};

    // Declining is not an error, so the calls return true although nothing was moved.
    EXPECT_TRUE(FtpDownloadFiles("FR3\\ADISYON.FR3", ""));
    EXPECT_TRUE(FtpUploadFiles("FR3\\UP.FR3", ""));
    EXPECT_TRUE(FtpDownloadDirectory("FR3", "FR3"));

    EXPECT_FALSE(QFileInfo::exists(app("FR3/ADISYON.FR3")));
    EXPECT_FALSE(server.exists("Qumel/Qumel/FR3/UP.FR3"));
    // The question comes before the window is made, so after a refusal there is none.
    EXPECT_EQ(FtpDownloadWindow(), nullptr);
}

TEST_F(FtpTransferTest, RecursiveFolderDownload)
{
    server.putFile("Qumel/Qumel/RPR/A.RPR", "a");
    server.putFile("Qumel/Qumel/RPR/Alt/B.RPR", "b");
    server.putFile("Qumel/Qumel/RPR/Alt/Derin/C.RPR", "c");
    // The file gives the folder Bos something to hold, and its leading dot checks that hidden
    // names are transferred too.
    server.putFile("Qumel/Qumel/RPR/Bos/.keep", "");

    EXPECT_TRUE(FtpDownloadDirectory("RPR", "RPR"));

    EXPECT_EQ(FilesUnder(app("RPR")), QStringList({"A.RPR", "Alt/B.RPR", "Alt/Derin/C.RPR", "Bos/.keep"}));
    EXPECT_EQ(ReadFile(app("RPR/Alt/Derin/C.RPR")), "c");
    EXPECT_FALSE(sink.saw("indirilemedi"));
}

TEST_F(FtpTransferTest, HostileNameFromTheServerListingIsRefused)
{
    server.putFile("Qumel/Qumel/RPR/A.RPR", "a");
    // A legal name on the server's disk that a Windows-style path would read as "go up".
    server.putFile("Qumel/Qumel/RPR/..\\..\\KACAK.TXT", "evil");

    // One refused name does not stop the folder: A.RPR still arrives and the result is true, with
    // the refusal shown in the message and the log.
    EXPECT_TRUE(FtpDownloadDirectory("RPR", "RPR"));

    EXPECT_EQ(FilesUnder(app("RPR")), QStringList({"A.RPR"}));
    EXPECT_FALSE(QDir(fx.appDir()).entryList({"*KACAK*"}, QDir::Files).size() > 0);
    // Two steps up from RPR would be the parent of the program folder, so that place is checked as
    // well.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(fx.appDir() + "../KACAK.TXT").absoluteFilePath()));
    EXPECT_TRUE(sink.saw("1 dosya indirilemedi."));
    EXPECT_TRUE(errorLog().contains(QString::fromUtf8("KACAK.TXT dosya adı geçersiz, aktarılmadı.")));
}

// --- Uploads ------------------------------------------------------------------------------

TEST_F(FtpTransferTest, UploadStoresNewFilesAndKeepsTheReplacedOneInItsFolder)
{
    server.putFile("Qumel/Qumel/FR3/ADISYON.FR3", "v1");
    WriteFile(app("FR3/ADISYON.FR3"), "v2");
    WriteFile(app("FR3/YENI.FR3"), "fresh");
    // The SIL_ prefix keeps a file out of a download but not out of an upload.
    WriteFile(app("FR3/SIL_NOT.FR3"), "sent too");

    // The first entry brings its own folder and the other two take the default one, so the three
    // meet in the same server folder.
    EXPECT_TRUE(FtpUploadFiles("FR3\\ADISYON.FR3;YENI.FR3;SIL_NOT.FR3", "FR3"));

    EXPECT_EQ(server.fileContent("Qumel/Qumel/FR3/ADISYON.FR3"), "v2");
    EXPECT_EQ(server.fileContent("Qumel/Qumel/FR3/YENI.FR3"), "fresh");
    EXPECT_EQ(server.fileContent("Qumel/Qumel/FR3/SIL_NOT.FR3"), "sent too");
    // On the server a backup has SIL_ in front and the stamp behind, unlike the local one, which
    // has only the stamp. The prefix is what lets downloads skip it.
    const QStringList backups = serverFiles("Qumel/Qumel/FR3", "SIL_ADISYON.FR3_");
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(kLocalStamp.match(backups[0]).hasMatch()) << backups[0].toStdString();
    EXPECT_EQ(server.fileContent("Qumel/Qumel/FR3/" + backups[0]), "v1");
    // A file that was not on the server before has nothing to keep, so no backup may appear.
    EXPECT_TRUE(serverFiles("Qumel/Qumel/FR3", "SIL_YENI").isEmpty());
    EXPECT_EQ(sink.lastText(), QString::fromUtf8("Dosyalar başarı ile yüklendi."));
}

TEST_F(FtpTransferTest, UploadIsReportedFailedWhenTheBackupOrTheStoreFails)
{
    server.putFile("Qumel/Qumel/FR3/ADISYON.FR3", "v1");
    WriteFile(app("FR3/ADISYON.FR3"), "v2");
    // Folders under every backup name of the next seconds: the rename cannot succeed.
    const QDateTime now = QDateTime::currentDateTime();
    // Putting a file called inside below a backup name turns that name into a folder on the
    // server, for the next 30 seconds' worth of stamps.
    for (int s = 0; s < 30; ++s)
        server.putFile("Qumel/Qumel/FR3/SIL_ADISYON.FR3_" + now.addSecs(s).toString("dd_MM_yyyy__HH_mm_ss") +
                           "/inside",
                       "x");
    // A folder where the file should go: the store fails.
    server.putFile("Qumel/Qumel/FR3/KLASOR.FR3/inside", "x");
    WriteFile(app("FR3/KLASOR.FR3"), "k");
    // The local file is missing: the remote one must not be moved aside for nothing.
    server.putFile("Qumel/Qumel/FR3/YEREL_YOK.FR3", "remote only");

    // The three entries fail at different steps: the rename, the store and the reading of the
    // local file.
    EXPECT_TRUE(FtpUploadFiles("ADISYON.FR3;KLASOR.FR3;YEREL_YOK.FR3", "FR3"));

    // When the old version cannot be kept, the new one must not be stored over it, so v1 is still
    // there.
    EXPECT_EQ(server.fileContent("Qumel/Qumel/FR3/ADISYON.FR3"), "v1");
    EXPECT_EQ(server.fileContent("Qumel/Qumel/FR3/YEREL_YOK.FR3"), "remote only");
    EXPECT_TRUE(serverFiles("Qumel/Qumel/FR3", "SIL_YEREL_YOK").isEmpty());
    EXPECT_EQ(sink.lastText(), QString::fromUtf8("3 dosya yüklenemedi."));
    const QString log = errorLog();
    // The text is compared only up to the reason, since the reason itself depends on the server
    // and the system.
    EXPECT_TRUE(log.contains(QString::fromUtf8("ADISYON.FR3 gönderilemedi.Nedeni: ")));
    EXPECT_TRUE(log.contains(QString::fromUtf8("KLASOR.FR3 gönderilemedi.Nedeni: ")));
    EXPECT_TRUE(log.contains(QString::fromUtf8("YEREL_YOK.FR3 gönderilemedi.Nedeni: ")));
}

// --- Names from a caller ------------------------------------------------------------------

TEST_F(FtpTransferTest, ListEntriesLeavingTheProgramFolderAreRefusedBothWays)
{
    WriteFile(app("FR3/OK.FR3"), "ok");
    server.putFile("Qumel/Qumel/FR3/OK.FR3", "ok");
    // Five ways to leave the program folder: up with a backslash, an absolute path, a drive
    // letter, up from inside a folder, and a leading backslash.
    const QStringList hostile = {"..\\x.txt", "/etc/passwd", "C:\\x.txt", "FR3/../../x.txt", "\\x.txt"};

    EXPECT_TRUE(FtpUploadFiles(hostile.join(';') + ";FR3\\OK.FR3", ""));
    // Only the five refused entries are counted; the valid file at the end of the list is sent as
    // usual.
    EXPECT_EQ(sink.lastText(), QString::fromUtf8("5 dosya yüklenemedi."));
    EXPECT_TRUE(FilesUnder(server.root()).filter("passwd").isEmpty());

    EXPECT_TRUE(FtpDownloadFiles(hostile.join(';'), "FR3"));
    const QStringList red = redLines(*FtpDownloadWindow());
    ASSERT_EQ(red.size(), hostile.size());
    // The red lines follow the order of the list and repeat the entry exactly as it was given.
    for (int i = 0; i < hostile.size(); ++i)
        EXPECT_EQ(red[i], hostile[i] + QString::fromUtf8(" dosya adı geçersiz, aktarılmadı."));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(fx.appDir() + "../x.txt").absoluteFilePath()));

    // A default folder that leaves the program folder is refused the same way.
    EXPECT_TRUE(FtpDownloadFiles("OK.FR3", "..\\disari"));
    // The previous call left five red lines in the same window, so a single one here also shows
    // that the list is emptied at the start of a run.
    EXPECT_EQ(redLines(*FtpDownloadWindow()).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(fx.appDir() + "../disari").absoluteFilePath()));
}

// A listing name must be one plain file name, so either kind of slash rules it out. Two dots are
// refused only when they are the whole name, which leaves ..x valid.
TEST(FtpNames, ListingNames)
{
    const struct {
        const char* name;
        bool safe;
    } cases[] = {
        {"ADISYON.FR3", true}, {"SIL_A.FR3_01_01_2024__10_00_00", true}, {"a b.fr3", true}, {"..x", true},
        {"../a", false},       {"a/b", false},                           {"a\\b", false},   {".", false},
        {"..", false},         {"", false},                              {"a\nb", false},   {"a\rb", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FtpListingNameIsSafe(QString::fromUtf8(c.name)), c.safe) << c.name;
}

// Unlike listing names, these may contain folders and either slash. Two dots are refused only as a
// whole part, so x..y passes and FR3/../x does not. Line breaks are refused because FTP ends a
// command at one, and DELE would then be read as the next command.
TEST(FtpNames, RelativePathsFromCallers)
{
    const struct {
        const char* path;
        bool safe;
    } cases[] = {
        {"FR3\\ADISYON.FR3", true}, {"FR3/ADISYON.FR3", true}, {"ADISYON.FR3", true}, {"FR3/", true},
        {"x..y", true},             {"..\\x", false},          {"/etc/x", false},     {"\\x", false},
        {"C:\\x", false},           {"FR3/../x", false},       {"FR3\\..", false},    {"", false},
        {"a\r\nDELE b", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FtpRelativePathIsSafe(QString::fromUtf8(c.path)), c.safe) << c.path;
}

// Empty entries disappear wherever they stand, so A.FR3;;B.FR3; gives two names and an empty text
// gives none.
TEST(FtpNames, ListSplitting)
{
    EXPECT_EQ(FtpSplitFileList("A.FR3"), QStringList({"A.FR3"}));
    EXPECT_EQ(FtpSplitFileList("A.FR3;;B.FR3;"), QStringList({"A.FR3", "B.FR3"}));
    EXPECT_TRUE(FtpSplitFileList("").isEmpty());
    // No silent cut after twenty entries.
    QStringList many;
    for (int i = 0; i < 25; ++i)
        many << QString("F%1.FR3").arg(i);
    EXPECT_EQ(FtpSplitFileList(many.join(';')), many);
}

// Modules 4 and 8 share a folder. A module without one of its own, like 2, falls back to the
// program name without a trailing slash, and ZADAZI with module 8 has a folder of its own.
TEST(FtpNames, RemoteBaseByModuleAndProgram)
{
    EXPECT_EQ(FtpRemoteBase(1, "ZEZA"), "ZenkoraV4/");
    EXPECT_EQ(FtpRemoteBase(4, "ZEZA"), "Qumel/Qumel/");
    EXPECT_EQ(FtpRemoteBase(8, "ZEZA"), "Qumel/Qumel/");
    EXPECT_EQ(FtpRemoteBase(16, "ZEZA"), "Vorelv4/Vorelv4/");
    EXPECT_EQ(FtpRemoteBase(128, "ZEZA"), "Vededizi/Vededizi/");
    EXPECT_EQ(FtpRemoteBase(2, "ZEZA"), "ZEZA");
    EXPECT_EQ(FtpRemoteBase(8, "ZADAZI"), "DuzedeVedivu/DuzedeVedivu/");
}

// --- Connection failures and secrets -------------------------------------------------------

TEST_F(FtpTransferTest, UnreachableServer)
{
    // SetUp has just stored a working host; the cache is cleared so that the changed row is the
    // one read.
    ClearSettingCache();
    fx.db().exec("UPDATE CONFIG SET VALUESTR=? WHERE KEYNAME='host II'",
                 {"127.0.0.1:" + QString::number(TLocalFtpServer::closedPort())});

    // Unlike a missing file, a failed connection makes the call return false.
    EXPECT_FALSE(FtpDownloadFiles("FR3\\ADISYON.FR3", ""));
    TFStdFtp* w = FtpDownloadWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->pnlStatus->text(), QString::fromUtf8("FTP ye bağlanılamadı"));
    ASSERT_EQ(redLines(*w).size(), 1);
    EXPECT_TRUE(redLines(*w)[0].startsWith(QString::fromUtf8("FTP ye bağlanılamadı....Nedeni: ")));
    // The line ends with the server folder that was to be opened, here the one for module 8.
    EXPECT_TRUE(redLines(*w)[0].endsWith(" Qumel/Qumel/"));
    EXPECT_FALSE(w->btnKapat->isHidden());

    EXPECT_FALSE(FtpUploadFiles("FR3\\ADISYON.FR3", ""));
    // Upload and folder download report through a message, while the file download reports in its
    // window.
    EXPECT_EQ(sink.lastText(), QString::fromUtf8("ftp sitesine bağlanılamadı."));
    EXPECT_FALSE(FtpDownloadDirectory("FR3", "FR3"));
    EXPECT_EQ(sink.lastText(), QString::fromUtf8("ftp sitesine bağlanılamadı."));
}

TEST_F(FtpTransferTest, NoInternetIsToldBeforeAnyConnect)
{
    // The replaced check answers no whatever host it is given, so the result does not depend on
    // the machine's network.
    SetFtpInternetCheck([](const QString&) { return false; });
    EXPECT_FALSE(FtpUploadFiles("FR3\\ADISYON.FR3", ""));
    ASSERT_GE(sink.count(), 2);
    // The line about the internet is followed by one more message, so it is the last but one.
    EXPECT_EQ(sink.shown[sink.count() - 2].text, QString::fromUtf8("Internet bağlantısı yok."));
}

TEST_F(FtpTransferTest, PasswordNeverReachesTheLogOrAMessage)
{
    // A refused log-in, and a host setting that carries the password in it.
    SetFtpInternetCheck([](const QString&) { return true; });
    const QString password = server.password();
    ClearSettingCache();
    // The server does not know this user name, so the log-in is refused although the password is
    // right.
    fx.db().exec("UPDATE CONFIG SET VALUESTR=? WHERE KEYNAME='username II'", {"baska-kullanici"});
    EXPECT_FALSE(FtpDownloadFiles("FR3\\ADISYON.FR3", ""));
    ClearSettingCache();
    // Gives a host of the form user:password@host:port, which puts the password into a text that a
    // connection error could easily quote.
    fx.db().exec("UPDATE CONFIG SET VALUESTR=? WHERE KEYNAME='host II'",
                 {server.user() + ":" + password + "@" + server.hostAndPort()});
    EXPECT_FALSE(FtpUploadFiles("FR3\\ADISYON.FR3", ""));

    const QString log = errorLog();
    // Both failures must really be in the log; otherwise the check that the password is absent
    // would also pass on an empty file.
    EXPECT_EQ(log.count(QString::fromUtf8("FTP ye bağlanılamadı....Nedeni: ")), 2) << log.toStdString();
    EXPECT_FALSE(log.contains(password)) << log.toStdString();
    EXPECT_FALSE(FtpDownloadWindow()->mmGelmedi->toPlainText().contains(password));
    EXPECT_FALSE(FtpDownloadWindow()->pnlStatus->text().contains(password));
    for (const TMsgRequest& r : sink.shown)
        EXPECT_FALSE(r.text.contains(password)) << r.text.toStdString();
}

// --- Operation passwords --------------------------------------------------------------------

TEST_F(FtpTransferTest, WrongOperationPasswordIsRefused)
{
    // Downloading and uploading have separate passwords, and the 1111 typed below is neither of
    // them.
    Setting("Sistem", QString::fromUtf8("İnternetten Güncelleme Şifreniz"), "4321");
    Setting("Sistem", QString::fromUtf8("İnternete Yükleme Şifreniz"), "8765");
    server.putFile("Qumel/Qumel/FR3/ADISYON.FR3", "a");
    WriteFile(app("FR3/UP.FR3"), "u");
    sink.typedPassword = "1111";

    const struct {
        std::function<bool()> call;
        const char* error;
    } cases[] = {
        {[] { return FtpDownloadFiles("FR3\\ADISYON.FR3", ""); }, "Tasarım Değiştirme Yetkiniz Sistemde Bulunamadı."},
        {[] { return FtpUploadFiles("FR3\\UP.FR3", ""); }, "Tasarım Değiştirme Yetkiniz Sistemde Bulunamadı."},
        {[] { return FtpDownloadDirectory("FR3", "FR3"); }, "Dizin Indirme Yetkiniz Sistemde Bulunamadı."},
    };
    for (const auto& c : cases) {
        // Only the record of messages is emptied; the count of dialogs runs on, so it reaches 3
        // after the three calls.
        sink.shown.clear();
        try {
            c.call();
            // Reached only when the call returns without throwing. It records a failure, and the
            // loop goes on to the next case.
            ADD_FAILURE() << "no error for " << c.error;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        ASSERT_EQ(sink.count(), 1);
        // The user sees one general refusal, while the exception carries the text that differs
        // between files and folders.
        EXPECT_EQ(sink.lastText(), QString::fromUtf8("Bu İşlemi Yapmak İçin Yetkiniz Yok !"));
    }
    EXPECT_EQ(sink.dialogs, 3);
    EXPECT_FALSE(QFileInfo::exists(app("FR3/ADISYON.FR3")));
    EXPECT_FALSE(server.exists("Qumel/Qumel/FR3/UP.FR3"));

    // The right passwords open the way.
    sink.typedPassword = "4321";
    EXPECT_TRUE(FtpDownloadFiles("FR3\\ADISYON.FR3", ""));
    EXPECT_EQ(ReadFile(app("FR3/ADISYON.FR3")), "a");
    sink.typedPassword = "8765";
    EXPECT_TRUE(FtpUploadFiles("FR3\\UP.FR3", ""));
    EXPECT_EQ(server.fileContent("Qumel/Qumel/FR3/UP.FR3"), "u");
}

// --- Update packages --------------------------------------------------------------------------

// Builds a gzip'd tar package. Each spec is "f|name|content", "d|name|" or "l|name|target".
void MakePackage(const QString& path, const QStringList& specs)
{
    // Python's tarfile writes names and link targets as given, including ../ and absolute ones,
    // which these tests need. A spec is split at the first two bars only, so the content may
    // contain more of them.
    const char* script = R"PY(
import io, sys, tarfile
with tarfile.open(sys.argv[1], "w:gz") as t:
    for spec in sys.argv[2:]:
        kind, name, data = spec.split("|", 2)
        info = tarfile.TarInfo(name)
        if kind == "f":
            b = data.encode()
            info.size = len(b)
            info.mode = 0o755
            t.addfile(info, io.BytesIO(b))
        elif kind == "d":
            info.type = tarfile.DIRTYPE
            info.mode = 0o755
            t.addfile(info)
        else:
            info.type = tarfile.SYMTYPE
            info.linkname = data
            t.addfile(info)
)PY";
    QProcess py;
    // The specs go in as separate arguments without a shell, so backslashes and line breaks in
    // them arrive unchanged.
    py.start("python3", QStringList{"-c", script, path} + specs);
    // A failed ASSERT leaves only this helper, and the calling test carries on. It also requires
    // the helper to return void.
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
}

TEST_F(FtpTransferTest, UpdatePackageIsUnpackedInsideTheProgramFolderAndNothingRuns)
{
    QTemporaryDir work;
    // The packed script would create this file if it were run, so its absence shows that unpacking
    // started nothing.
    const QString marker = work.path() + "/ran";
    MakePackage(work.path() + "/ZEZASetup.tar.gz",
                {"f|ZEZASetup.sh|#!/bin/sh\ntouch " + marker + "\n", "d|lib|", "f|lib/veri.txt|veri"});
    server.putFile("Paket/ZEZASetup.tar.gz", ReadFile(work.path() + "/ZEZASetup.tar.gz"));
    // A package from an earlier update already stands in the way and must be kept under a stamped
    // name.
    WriteFile(app("Guncelleme/ZEZASetup.tar.gz"), "older package");

    TFStdFtp w;
    w.EnsureCreated();
    // The package is named without its ending. It is taken from Paket on the server and unpacked
    // into Guncelleme below the program folder.
    ASSERT_TRUE(w.FTPdenVersiyonYukle(server.hostAndPort(), server.user(), "ZEZASetup", "Guncelleme", "Paket",
                                      server.password()))
        << w.mmGelmedi->toPlainText().toStdString();

    EXPECT_EQ(ReadFile(app("Guncelleme/lib/veri.txt")), "veri");
    EXPECT_TRUE(QFileInfo::exists(app("Guncelleme/ZEZASetup.sh")));
    EXPECT_FALSE(QFileInfo::exists(marker));
    const QStringList files = FilesUnder(app("Guncelleme"));
    // The pattern requires the stamp, so the package just downloaded, which has the plain name,
    // does not count.
    EXPECT_EQ(files.filter(QRegularExpression(R"(^ZEZASetup\.tar\.gz_\d\d_\d\d_\d{4}__\d\d_\d\d_\d\d$)")).size(), 1)
        << files.join(", ").toStdString();
    // Nothing with .paket in its path may remain once unpacking is done.
    EXPECT_TRUE(files.filter(".paket").isEmpty());
}

TEST(FtpPackage, HostileEntriesRefuseTheWholePackage)
{
    // Three of the cases begin with a harmless ok.txt and so does the plain link, so a refusal
    // must leave out even entries that come before the bad one. The last case first creates a link
    // to the parent folder and then writes through it.
    const struct {
        const char* label;
        QStringList specs;
    } cases[] = {
        {"parent", {"f|ok.txt|1", "f|../kacak.txt|x"}},
        {"absolute", {"f|ok.txt|1", "f|/tmp/ordivex-kacak.txt|x"}},
        {"backslash", {"f|ok.txt|1", "f|..\\kacak.txt|x"}},
        {"symlink", {"f|ok.txt|1", "l|link|/etc"}},
        {"symlink then through it", {"l|link|..", "f|link/kacak.txt|x"}},
    };
    for (const auto& c : cases) {
        QTemporaryDir work;
        const QString archive = work.path() + "/p.tar.gz";
        MakePackage(archive, c.specs);
        // The target lies one level below app, so ../kacak.txt, or a link to .. followed by
        // kacak.txt, would land in app, where the checks below look. The folder does not exist
        // before the call.
        const QString target = work.path() + "/app/Guncelleme";
        QStringList unpacked;
        QString error;
        EXPECT_FALSE(FtpUnpackPackage(archive, target, unpacked, error)) << c.label;
        EXPECT_FALSE(error.isEmpty()) << c.label;
        EXPECT_TRUE(unpacked.isEmpty()) << c.label;
        // FilesUnder lists files only and finds nothing in a missing folder, so it does not matter
        // whether the target folder was created before the refusal.
        EXPECT_TRUE(FilesUnder(work.path() + "/app").isEmpty()) << c.label;
        EXPECT_FALSE(QFileInfo::exists(work.path() + "/app/kacak.txt")) << c.label;
        EXPECT_FALSE(QFileInfo::exists("/tmp/ordivex-kacak.txt")) << c.label;
    }
}

} // namespace
