// The design refresh from a real FTP server, and the text-layout runner's list-host and
// FastReport list routes once the report engine is installed.
#include "ReportsTestSupport.h"

#include "DDSet.h"
#include "FastReport3.h"
#include "Fr3Runners.h"
#include "LocalFtpServer.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "RpfRunner.h"
#include "Session.h"
#include "StdFtp.h"

#include <QDialog>
#include <gtest/gtest.h>

namespace {

// Notes which dialogs came up and closes each with 0, so a preview is recorded without waiting for
// a user.
class TPreviewSink : public TRecordingMessageSink {
public:
    int AnswerDialog(QDialog& dialog) override
    {
        dialogs << dialog.metaObject()->className();
        return 0;
    }
    QStringList dialogs;
};

// Points the program's FTP settings at a loopback server. The number of confirmations shows
// whether a refresh wanted to fetch, and the file on disk shows what it fetched.
class RefreshFromFtpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Module code and program name are part of the remote path, so they are set before remote
        // is built from them.
        Program().ModuleCode = 8;
        Program().ProgName = "ZEZA";
        WriteSetting("ftp", "Raporlari Otomatik ftp sitesinden guncelle", "1");
        WriteSetting("ftp params", "host II", server.hostAndPort());
        WriteSetting("ftp params", "username II", server.user());
        // Stored scrambled, unlike host and user name, so the download has to turn it back before
        // it can log in.
        WriteSetting("ftp params", "Pswd Encrypted II", ScramblePassword(server.password()));
        // Replaces the pause of the FTP code with one that returns at once, which keeps the tests
        // quick. TearDown hands back an empty function to undo this.
        SetFtpPause([](int) {});
        remote = FtpRemoteBase(Program().ModuleCode, Program().ProgName) + "/FR3/ADISYON.FR3";
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the window goes while the
        // environment and the server still exist. Deleting a null pointer does nothing.
        delete FtpDownloadWindow();
        SetFtpPause({});
    }
    int confirmations() const { return sink.count(TMsgKind::Confirmation); }

    TReportsEnv env;
    TLocalFtpServer server;
    TPreviewSink sink;
    QString remote;
};

} // namespace

TEST_F(RefreshFromFtpTest, MissingOrOutdatedDesignsAreFetched)
{
    server.putFile(remote, "sunucudaki tasarim");

    // Missing: fetched, and the version recorded.
    RefreshReportFromFtp("ADISYON.FR3", "FR3", "1.0");
    EXPECT_EQ(env.readFile("FR3/ADISYON.FR3"), "sunucudaki tasarim");
    // The fallback ? would come back if no version had been recorded.
    EXPECT_EQ(ReadSetting("Rapor Versiyon", "ADISYON.FR3", "?"), "1.0");
    // No answer is queued, yet the design arrives, so the sink's default answer lets the fetch go
    // ahead.
    EXPECT_EQ(confirmations(), 1);

    // Present and of the same version: nothing asked.
    RefreshReportFromFtp("ADISYON.FR3", "FR3", "1.0");
    EXPECT_EQ(confirmations(), 1);

    // Another recorded version: one fetch, then the caller's version is recorded.
    WriteSetting("Rapor Versiyon", "ADISYON.FR3", "2.0");
    // The server gets new content, so the file's text proves a second transfer. The recorded 2.0
    // is higher than the caller's 1.0 and still leads to a fetch: a difference counts, not which
    // version is newer.
    server.putFile(remote, "yeni tasarim");
    // The folder is given with a trailing backslash this time and must lead to the same file as
    // FR3 without it.
    RefreshReportFromFtp("ADISYON.FR3", "FR3\\", "1.0");
    EXPECT_EQ(confirmations(), 2);
    EXPECT_EQ(env.readFile("FR3/ADISYON.FR3"), "yeni tasarim");
    EXPECT_EQ(ReadSetting("Rapor Versiyon", "ADISYON.FR3", "?"), "1.0");

    // Switched off: nothing, even for a missing design.
    WriteSetting("ftp", "Raporlari Otomatik ftp sitesinden guncelle", "0");
    RefreshReportFromFtp("YOK.FR3", "FR3", "1.0");
    EXPECT_EQ(confirmations(), 2);
    EXPECT_FALSE(QFileInfo::exists(env.app("FR3/YOK.FR3")));
}

TEST_F(RefreshFromFtpTest, ADesignTheServerLacksRecordsNoVersion)
{
    RefreshReportFromFtp("YOK.FR3", "FR3", "1.0");
    // Nothing was put on the server, yet the question is asked, so it comes before the server's
    // answer is known.
    EXPECT_EQ(confirmations(), 1);
    EXPECT_FALSE(QFileInfo::exists(env.app("FR3/YOK.FR3")));
    // The fallback yok is returned, which means the failed fetch left no entry.
    EXPECT_EQ(ReadSetting("Rapor Versiyon", "YOK.FR3", "yok"), "yok");
}

namespace {

// Tries the two routes that InstallReportEngine hooks into the text-layout runner, each chosen
// through ListOutputType.
class ReportRoutesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallReportEngine();
        FSDM->DB->ExecSql("CREATE TABLE LISTE (ADI NVARCHAR(40), TUTAR FLOAT)");
        FSDM->DB->ExecSql("INSERT INTO LISTE VALUES ('Köfte', 120), ('Ayran', 15)");
        list.CommandText = "SELECT * FROM LISTE";
        list.Open();
        // The layout starts with a UTF-8 byte order mark. Its last hex escape ends because S is
        // not a hex digit; a title beginning with a digit or a letter from A to F would be
        // swallowed by the escape, so such a literal must be split.
        env.writeFile("Tsr/SATIS.RPR", "\xEF\xBB\xBFSATIŞ LİSTESİ\r\n\r\nÜrün      Tutar\r\n\r\n{[ADI     ][~TUTAR ]}\r\n");
        env.writeFile("Tsr/URUN.LST", "\xEF\xBB\xBF{[ADI     ]}\r\n");
    }
    // The routes are held outside the fixture, so they are removed here and later tests run
    // without the engine.
    void TearDown() override { SetRpfReportRoutes({}); }

    TReportsEnv env;
    TPreviewSink sink;
    TDDSet list;
};

} // namespace

TEST_F(ReportRoutesTest, ListHostBuildsSavesOnceAndPreviews)
{
    // Type 1 takes the list-host route, which turns the text layout into a report, saves it under
    // FR3 and previews it.
    Program().ListOutputType = 1;
    const TPrintOutcome o = RunRpfReport("SATIS.RPR", &list, &list, "");
    EXPECT_EQ(o.Result, TPrintResult::Shown) << o.Text.toStdString();
    EXPECT_EQ(sink.dialogs, QStringList{"TFrxPreviewDialog"});
    ASSERT_TRUE(QFileInfo::exists(env.app("FR3/SATIS.FR3")));
    TFrxReport saved;
    saved.LoadFromFile(env.app("FR3/SATIS.FR3"));
    // The saved file is loaded again to prove that it is a readable design whose first memo
    // carries the heading of the text layout.
    EXPECT_EQ(saved.FindObject<TFrxMemoView>("Memo1")->Text(), QString::fromUtf8("SATIŞ LİSTESİ"));
    EXPECT_TRUE(FFastReport3.isNull());

    // An existing file is kept as it is.
    env.writeFile("FR3/SATIS.FR3", "kendi tasarimim");
    RunRpfReport("SATIS.RPR", &list, &list, "");
    // The second run had the chance to save again, but a user's own design under that name must
    // not be overwritten.
    EXPECT_EQ(env.readFile("FR3/SATIS.FR3"), "kendi tasarimim");
}

TEST_F(ReportRoutesTest, FastReportListRouteRunsTheFr3LayoutOfTheListName)
{
    // Type 5 takes the list's name, changes the extension and looks for that design: URUN.LST
    // leads to FR3/URUN.FR3.
    Program().ListOutputType = 5;
    Program().ReportTitle = "Başlık";
    // Missing: offered, created from the starting layout on "yes", nothing shown.
    const TPrintOutcome created = RunRpfReport("URUN.LST", nullptr, &list, "");
    // Creating the design counts as a failed run, because no report was shown to the caller.
    EXPECT_TRUE(created.IsFailed());
    // Stops here if a message is missing, since the next lines read entries 0 and 1.
    ASSERT_GE(sink.count(), 2);
    EXPECT_EQ(sink.shown[0].text, QString::fromUtf8("FR3 dizaynı bulunmadı; şimdi siz oluşturmak ister misiniz ? "));
    EXPECT_EQ(sink.shown[1].text, QString::fromUtf8("Dizayn Dosyası Yaratıldı ; Rapor İçin FSDM.q tablosunu kullanınız..."));
    TFrxReport written, starting;
    written.LoadFromFile(env.app("FR3/URUN.FR3"));
    starting.LoadFromBytes(TFFastReport3::StartingLayout());
    // Both sides pass through the same load and save, so differences in how the text was first
    // written do not matter.
    EXPECT_EQ(written.SaveToBytes(), starting.SaveToBytes());
    EXPECT_TRUE(sink.dialogs.isEmpty());
    // The title is used up even by a run that shows nothing, so it cannot turn up on the next
    // report.
    EXPECT_TRUE(Program().ReportTitle.isEmpty());

    // Present: previewed over the list at once (no login, user level 0).
    env.writeFile("FR3/URUN.FR3",
                  FrxLayout(FrxBand("TfrxMasterData", "MasterData1", 0, 20, FrxMemo("M", "[frDB.\"ADI\"]"),
                                    "DataSetName=\"frDB\"")));
    const TPrintOutcome shown = RunRpfReport("URUN.LST", nullptr, &list, "");
    EXPECT_EQ(shown.Result, TPrintResult::Shown) << shown.Text.toStdString();
    EXPECT_EQ(sink.dialogs, QStringList{"TFrxPreviewDialog"});
    // Holds the file name without its folder.
    EXPECT_EQ(Program().CurrentReportFile, "URUN.FR3");

    // Declined: nothing written.
    sink.answers << TMsgAnswer::No;
    // Calls the list runner directly. A declined offer is reported as Cancelled, unlike the
    // accepted offer above, which ended as a failure.
    EXPECT_EQ(RunFr3ListReport("BASKA.FR3", &list).Result, TPrintResult::Cancelled);
    EXPECT_FALSE(QFileInfo::exists(env.app("FR3/BASKA.FR3")));
}
