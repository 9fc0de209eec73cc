/*
 * Follows a reported error to its outlets: a log file, a message box with EAbort after it, and a
 * separate log of SQL lines. Two settings switch file and box independently. The file has the form
 * of an ini file, with one section per day and keys made of time and user, so the tests read it
 * back through TIniFile. They also cover files that cannot be written, growth and rotation, and
 * the masking of passwords before text reaches an outlet.
 */
#include "Abort.h"
#include "ErrorRouter.h"
#include "FSDM.h"
#include "IniFile.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "Settings.h"
#include "TestFSDM.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

class ErrorRouterTest : public ::testing::Test {
protected:
    // Settings are cached beyond a single test, so the cache is emptied before and after each one.
    // Otherwise values written by one test would decide about log and box in the next.
    void SetUp() override
    {
        ClearSettingCache();
        fx.db().schemaTable("CONFIG");
    }
    void TearDown() override { ClearSettingCache(); }

    QString LogPath() const { return fx.appDir() + "Errors/ErrorLog.Txt"; }
    QString Today() const { return QDate::currentDate().toString("dd.MM.yyyy"); }
    // Reads today's section only; entries the tests place under an older day are not counted.
    QList<QPair<QString, QString>> Entries() const { return TIniFile(LogPath()).ReadSectionValues(Today()); }
    QString LogText() const
    {
        QFile f(LogPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    TTestFSDM fx;
};

TEST_F(ErrorRouterTest, SettingsDecideLogBoxAndAbort)
{
    struct Case {
        const char* show;
        const char* log;
        bool entry;
        bool box;
    };
    // The box and the abort go together: the call returns normally only when nothing is shown.
    // Writing to the log does not affect that.
    const Case cases[] = {{"1", "1", true, true}, {"0", "1", true, false}, {"1", "0", false, true}, {"0", "0", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("show=") + c.show + " log=" + c.log);
        // Removes the file of the round before, so that its existence below says something about
        // this round.
        QDir(fx.appDir() + "Errors").removeRecursively();
        WriteSetting("Error Handling", "Error Mesajlarini Goster", c.show);
        WriteSetting("Error Handling", "Error Mesajlarini Kaydet", c.log);
        TRecordingMessageSink sink;
        bool continued = false;
        try {
            ReportError("Sorgu hatası: URUN");
            continued = true;
        } catch (const EAbort&) {
        }
        EXPECT_EQ(continued, !c.box);
        EXPECT_EQ(sink.count(TMsgKind::Error), c.box ? 1 : 0);
        // The total equals the count of errors, so no message of another kind was shown either.
        EXPECT_EQ(sink.count(), c.box ? 1 : 0);
        if (c.box) {
            EXPECT_EQ(sink.shown[0].source, "Sorgu hatası: URUN");
        }
        EXPECT_EQ(QFileInfo::exists(LogPath()), c.entry);
        if (c.entry) {
            ASSERT_EQ(Entries().size(), 1);
            EXPECT_EQ(Entries()[0].second, "Sorgu hatası: URUN");
        }
    }
}

TEST_F(ErrorRouterTest, DefaultsLogAndShow)
{
    TRecordingMessageSink sink;
    // No setting has been written here, so both outlets are on when nothing is configured.
    EXPECT_THROW(ReportError("varsayılan"), EAbort);
    EXPECT_EQ(sink.count(TMsgKind::Error), 1);
    EXPECT_EQ(Entries().size(), 1);
}

TEST_F(ErrorRouterTest, EntryKeyIsTimeAndUser)
{
    ASSERT_FALSE(QFileInfo::exists(fx.appDir() + "Errors"));
    LogErrorToFile("giriş öncesi");
    ASSERT_TRUE(QFileInfo(fx.appDir() + "Errors").isDir()) << "the folder is created";
    fx.sdm().User = "KASIYER1";
    LogErrorToFile("giriş sonrası");
    const auto entries = Entries();
    ASSERT_EQ(entries.size(), 2);
    // Without a user the key ends after the colon. A number such as " #2" may follow when the same
    // second already has an entry, so the pattern allows it.
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d :( #\\d+)?$").match(entries[0].first).hasMatch())
        << entries[0].first.toStdString();
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d : KASIYER1( #\\d+)?$").match(entries[1].first).hasMatch())
        << entries[1].first.toStdString();
}

TEST_F(ErrorRouterTest, ErrorsOfOneSecondAreAllKeptAndMultiLineTextStaysOneEntry)
{
    fx.sdm().User = "ALI";
    for (int i = 1; i <= 4; ++i)
        LogErrorToFile(QString("hata %1").arg(i));
    // Both kinds of line end become " | ". A raw line break would leave a line without a key,
    // which the ini format cannot read back.
    LogErrorToFile("ilk satır\r\nikinci satır\nüçüncü");
    const auto entries = Entries();
    ASSERT_EQ(entries.size(), 5);
    QStringList values;
    QSet<QString> keys;
    for (const auto& [k, v] : entries) {
        values << v;
        keys.insert(k);
    }
    // The five calls usually fall into the same second, and equal keys would hide each other when
    // read as an ini file.
    EXPECT_EQ(keys.size(), 5) << "every entry has its own key";
    EXPECT_EQ(values, (QStringList{"hata 1", "hata 2", "hata 3", "hata 4", "ilk satır | ikinci satır | üçüncü"}));
    // Every line of the file is a section, a key or blank: no orphan continuation lines.
    for (const QString& line : LogText().split("\r\n", Qt::SkipEmptyParts))
        EXPECT_TRUE(line.startsWith('[') || line.contains('=')) << line.toStdString();
}

TEST_F(ErrorRouterTest, ReadOnlyLogIsRenamedAndTheNextEntryStartsANewFile)
{
    QDir().mkpath(fx.appDir() + "Errors");
    {
        QFile f(LogPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[01.01.2020]\r\n10:00:00 : =eski\r\n");
    }
    // Makes opening the log for writing fail, although the folder still allows the file to be
    // renamed.
    QFile::setPermissions(LogPath(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);

    EXPECT_NO_THROW(LogErrorToFile("yazılamayan"));
    const QString renamed = fx.appDir() + "Errors/" + Today() + "ErrorLog.Txt";
    ASSERT_TRUE(QFileInfo::exists(renamed));
    // The failed call only moves the old file away. The log exists again after the next entry.
    EXPECT_FALSE(QFileInfo::exists(LogPath()));
    EXPECT_EQ(TIniFile(renamed).ReadString("01.01.2020", "10:00:00 :"), "eski") << "the old entries are kept";

    LogErrorToFile("yeni dosyada");
    ASSERT_EQ(Entries().size(), 1);
    EXPECT_EQ(Entries()[0].second, "yeni dosyada");
}

// On a full disk the first entry cannot be written: no empty log is left behind, under
// either name.
TEST_F(ErrorRouterTest, AnEntryThatCannotBeWrittenLeavesNoEmptyLog)
{
    QDir().mkpath(fx.appDir() + "Errors");
    // Writing beyond the file size limit raises SIGXFSZ, which ends the process by default. Once
    // ignored, the write just fails with an error.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit full = old;
    // With a limit of 0 a file can still be created but not one byte written, which is how an
    // empty log could be left behind. Only the soft limit is lowered, so it can be raised again
    // without special rights.
    full.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    EXPECT_NO_THROW(LogErrorToFile("diskte yer yok"));
    // Limit and handler belong to the whole process, so both are restored before anything else is
    // checked or written.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(QDir(fx.appDir() + "Errors").entryList(QDir::Files), QStringList());

    LogErrorToFile("yer açıldı");
    ASSERT_EQ(Entries().size(), 1);
    EXPECT_EQ(Entries()[0].second, "yer açıldı");
}

TEST_F(ErrorRouterTest, EntriesAreAppendedAndEarlierBytesStayAsTheyWere)
{
    QDir().mkpath(fx.appDir() + "Errors");
    // An older file: another day's section, and a last line without its line end.
    const QByteArray before = "[01.01.2020]\r\n10:00:00 : =eski\r\n10:00:01 : =son";
    {
        QFile f(LogPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    LogErrorToFile("bir");
    LogErrorToFile("iki");
    QFile f(LogPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray after = f.readAll();
    EXPECT_TRUE(after.startsWith(before));
    // The first call adds the section and the second one continues it.
    EXPECT_EQ(after.count("[" + Today().toUtf8() + "]"), 1) << "one section for the day";
    EXPECT_EQ(TIniFile(LogPath()).ReadString("01.01.2020", "10:00:01 :"), "son");
    const auto entries = Entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].second, "bir");
    EXPECT_EQ(entries[1].second, "iki");
}

TEST_F(ErrorRouterTest, NewLogIsReadableByItsOwnerOnly)
{
    LogErrorToFile("gizli");
    // All rights of group and others together; not one of these bits may be set on a newly created
    // log.
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(LogPath()).permissions() & others, 0);
}

TEST_F(ErrorRouterTest, FullLogIsPutAsideAndOnlyTheNewestOldFilesAreKept)
{
    QDir().mkpath(fx.appDir() + "Errors");
    const QString folder = fx.appDir() + "Errors/";
    // Each round fills the log to the limit and logs once: the full file moves to
    // ErrorLog.1.Txt, the ones before it one number up.
    for (int round = 1; round <= kErrorLogKeptFiles + 2; ++round) {
        {
            QFile f(LogPath());
            // Also discards the entry logged in the round before, so each file put aside holds
            // just the head and padding written here.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            const QByteArray head = "[01.01.2020]\r\n10:00:00 : =tur " + QByteArray::number(round) + "\r\n";
            f.write(head);
            // Fills the file up to exactly the limit. Lines beginning with a semicolon are
            // comments in an ini file, so the padding adds no entries.
            f.write(QByteArray(kErrorLogRotateBytes - head.size(), ';'));
        }
        LogErrorToFile(QString("tur %1").arg(round));
        ASSERT_EQ(Entries().size(), 1) << "round " << round;
        EXPECT_EQ(Entries()[0].second, QString("tur %1").arg(round));
    }
    for (int n = 1; n <= kErrorLogKeptFiles; ++n) {
        const QString old = folder + QString("ErrorLog.%1.Txt").arg(n);
        ASSERT_TRUE(QFileInfo::exists(old)) << n;
        // The newest file has the lowest number. If 3 files are kept there are 5 rounds: file 1
        // holds round 5, file 3 holds round 3, and rounds 1 and 2 are gone.
        EXPECT_EQ(TIniFile(old).ReadString("01.01.2020", "10:00:00 :"), QString("tur %1").arg(kErrorLogKeptFiles + 3 - n));
    }
    EXPECT_FALSE(QFileInfo::exists(folder + QString("ErrorLog.%1.Txt").arg(kErrorLogKeptFiles + 1)));
}

TEST_F(ErrorRouterTest, ATickOfManyFailuresCostsNoMoreWithALargeLog)
{
    QDir().mkpath(fx.appDir() + "Errors");
    const auto tick = [this] {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 300; ++i)
            LogErrorToFile(QString("Sipariş yazdırılamadı: masa %1, Error:StartDocPrinter!").arg(i));
        return t.elapsed();
    };
    const qint64 empty = tick();
    QFile::remove(LogPath());
    {
        // Just below the size at which it is put aside.
        QFile f(LogPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray line = "10:00:00 : ALI=Sipariş yazdırılamadı: masa 1, Error:StartDocPrinter!\r\n";
        f.write("[01.01.2020]\r\n");
        // The 100 KB left free are more than 300 short entries need, so the measured run does not
        // rotate the file, which would make it small again.
        while (f.size() + line.size() < kErrorLogRotateBytes - 100 * 1024)
            f.write(line);
    }
    const qint64 large = tick();
    // The factor and the fixed 500 ms absorb noise on a busy machine. Reading or rewriting the
    // whole log for each entry would go well beyond them.
    EXPECT_LT(large, 3 * empty + 500) << "empty log " << empty << " ms, large log " << large << " ms";
    EXPECT_EQ(Entries().size(), 300);
}

TEST_F(ErrorRouterTest, ALongDayStaysOneSectionAlsoWhenAnotherProgramWroteInBetween)
{
    const QString text = QString("Sipariş yazdırılamadı: ") + QString(80, 'x');
    for (int i = 0; i < 1000; ++i)   // far more than the end of the file read for each entry
        LogErrorToFile(text);
    {
        // Another copy of the program on the same folder adds its entry.
        QFile f(LogPath());
        ASSERT_TRUE(f.open(QIODevice::Append));
        // Lands at the end of the file and so in today's section, with a key that was not written
        // by this process.
        f.write("00:00:01 : KASA2=başka program\r\n");
    }
    LogErrorToFile("son");
    const QByteArray bytes = [this] {
        QFile f(LogPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // After 1000 entries the day's header is far from the end of the file. The writer must still
    // know that the section is open and not start it again.
    EXPECT_EQ(bytes.count("[" + Today().toUtf8() + "]"), 1);
    const auto entries = Entries();
    // The 1000 entries, the foreign one and the last one.
    ASSERT_EQ(entries.size(), 1002);
    EXPECT_EQ(entries.last().second, "son");
    QSet<QString> keys;
    for (const auto& e : entries)
        keys.insert(e.first);
    EXPECT_EQ(keys.size(), 1002) << "no entry hides another";
}

TEST_F(ErrorRouterTest, PasswordsNeverReachTheLogOrTheBox)
{
    Program().Password = "Kasa#2024";
    // Three forms of password: a plain connection string value, one in braces, and the program's
    // own password in running text. Inside braces "}}" stands for a single brace and a semicolon
    // does not end the value, so masking must not stop at either.
    const QString text = "Login failed. Provider=SQLOLEDB.1;Password=Gizli123;User ID=sa;Data Source=SRV "
                         "| DRIVER={FreeTDS};PWD={a}}b;c};UID=sa | parola Kasa#2024 reddedildi";
    TRecordingMessageSink sink;
    EXPECT_THROW(ReportError(text), EAbort);
    const QString logged = LogText();
    // An empty text would contain no secret either, so the checks below need a log that was really
    // written.
    ASSERT_FALSE(logged.isEmpty());
    for (const QString& shown : {logged, sink.lastText()}) {
        for (const char* secret : {"Gizli123", "a}}b;c", "Kasa#2024"})
            EXPECT_FALSE(shown.contains(secret)) << secret << " in " << shown.toStdString();
        EXPECT_TRUE(shown.contains("Password=*****"));
        EXPECT_TRUE(shown.contains("User ID=sa")) << "the rest stays readable";
    }
}

TEST_F(ErrorRouterTest, ShortPasswordsAreMaskedToo)
{
    // Replacing "e" wherever it occurs would ruin the words around it, so passwords this short are
    // masked only between quotes.
    for (const char* password : {"K7", "e", "ab3", "#1"}) {
        SCOPED_TRACE(password);
        Program().Password = password;
        const QString masked = MaskSecrets(QString("Login failed for user 'SA' with the password '%1'.").arg(password));
        EXPECT_EQ(masked, "Login failed for user 'SA' with the password '*****'.");
    }
    // Where it is not quoted it is not known to be the password: the message stays whole.
    Program().Password = "1";
    EXPECT_EQ(MaskSecrets("1 satır kaydedildi, 1 Nolu Sipariş"), "1 satır kaydedildi, 1 Nolu Sipariş");
    // Program() keeps its values between calls, so the password is cleared lest it mask text in a
    // later test.
    Program().Password.clear();
}

TEST_F(ErrorRouterTest, SqlLogIsSilentWhileItsSwitchIsOff)
{
    // The SQL log is one shared instance, so lines left by others are removed first and its own at
    // the end.
    TSqlLog::Instance().Clear();
    QList<QPair<QString, bool>> announced;
    const auto link = QObject::connect(&TSqlLog::Instance(), &TSqlLog::lineWritten,
                                       [&](const QString& text, bool isError) { announced.append({text, isError}); });
    // With the switch off, even a line marked as an error is neither stored nor announced.
    WriteSqlLog("UPDATE X SET A=1", true);
    EXPECT_TRUE(TSqlLog::Instance().Lines().isEmpty());
    EXPECT_TRUE(announced.isEmpty());

    Program().SqlDebugOn = true;
    WriteSqlLog("Provider=SQLOLEDB;Password=Gizli123", true);
    // The stored line is already masked, so whoever reads Lines() does not see the password.
    EXPECT_EQ(TSqlLog::Instance().Lines(), QStringList{"Provider=SQLOLEDB;Password=*****"});
    ASSERT_EQ(announced.size(), 1);
    EXPECT_TRUE(announced[0].second);
    // The handler refers to the local list, so it has to be disconnected before the list goes out
    // of scope.
    QObject::disconnect(link);
    TSqlLog::Instance().Clear();
}

} // namespace
