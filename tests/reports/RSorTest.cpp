/*
 * Drives the report chooser form against a local FTP server and checks its button results, its
 * handling of Escape and its password-guarded upload. The fixture stores the server's address and
 * login as settings and writes a small layout file, so a click handler called directly can run the
 * whole upload. Prompts go to a sink that answers from a preset value and records what was asked.
 * Success is judged by what the server then holds.
 */
#include "LocalFtpServer.h"
#include "ProgramValues.h"
#include "PromptDialogs.h"
#include "RSor.h"
#include "RecordingMessageSink.h"
#include "Session.h"
#include "Settings.h"
#include "StdFtp.h"
#include "TestFSDM.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QApplication>
#include <gtest/gtest.h>

namespace {

// Types the answer into the upload input box (or cancels it).
class TUploadSink : public TRecordingMessageSink {
public:
    // No value cancels the box, while an empty string is accepted as an empty answer; the tests
    // rely on that difference.
    std::optional<QString> typed;
    QList<QInputDialog*> boxes;
    QString label;
    int AnswerDialog(QDialog& dialog) override
    {
        auto* box = qobject_cast<QInputDialog*>(&dialog);
        if (!box)
            return 0;
        // Label and echo mode are recorded before the answer is chosen, so a cancelled box leaves
        // them behind too.
        label = box->labelText();
        echo = box->textEchoMode();
        if (!typed)
            return QDialog::Rejected;
        box->setTextValue(*typed);
        return QDialog::Accepted;
    }
    QLineEdit::EchoMode echo = QLineEdit::Normal;
};

class RSorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table has to exist before the settings below are written.
        fx.db().schemaTable("CONFIG");
        Program().CurrentReportFile = "ADISYON.FR3";
        for (const auto& [key, value] : {std::pair{"host II", server.hostAndPort()}, {"username II", server.user()},
                                         {"Pswd Encrypted II", ScramblePassword(server.password())}})
            setting("ftp params", key, value);
        // The replacement pause returns at once, so no test waits on it.
        SetFtpPause([](int) {});
        QDir().mkpath(fx.appDir() + "FR3");
        QFile f(fx.appDir() + "FR3/ADISYON.FR3");
        f.open(QIODevice::WriteOnly);
        f.write("layout");
    }
    void TearDown() override
    {
        // The pause hook, setting cache and program values outlive the fixture, so each is reset
        // for the next test.
        SetFtpPause({});
        ClearSettingCache();
        Program() = TProgramValues();
    }
    void setting(const QString& section, const QString& key, const QString& value) { fx.setting(section, key, value); }
    bool uploaded() const { return server.exists("Qumel/Qumel/FR3/ADISYON.FR3"); }

    TTestFSDM fx;
    TLocalFtpServer server;
    TUploadSink sink;
};

} // namespace

TEST_F(RSorTest, ResultButtonsAndNoCancelOnEscape)
{
    TFRSor f;
    f.EnsureCreated();
    EXPECT_NE(f.windowTitle(), "FormML");
    const QList<QPair<QPushButton*, int>> buttons = {
        {f.btnEkran, 11}, {f.BtnVazgec, 12}, {f.BtnDizayn, 13}, {f.SBYazdir, 14}, {f.SBMail, 15}};
    for (const auto& [button, result] : buttons) {
        f.show();
        button->click();
        EXPECT_EQ(f.ModalResult(), result) << button->objectName().toStdString();
    }
    f.show();
    // The loop leaves 15 behind; clearing it lets the check below show that Escape set no result.
    f.SetModalResult(mrNone);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&f, &esc);
    EXPECT_TRUE(f.isVisible()) << "no button is the cancel button";
    EXPECT_EQ(f.ModalResult(), mrNone);
    // The hidden upload button lies below the client area.
    EXPECT_GE(f.btnUpload->y(), f.height());
    EXPECT_EQ(f.btnUpload->text(), "&Upload");
}

TEST_F(RSorTest, UploadOnlyWithTheConfiguredCode)
{
    TFRSor f;
    f.EnsureCreated();

    // No code set: even an empty answer uploads nothing.
    sink.typed = QString();
    f.btnUploadClick();
    EXPECT_FALSE(uploaded());
    EXPECT_EQ(sink.label, QStringLiteral("ftp upload şifresi"));
    EXPECT_EQ(sink.echo, QLineEdit::Password);

    setting("Sistem", "FTP Upload Sifresi", "4821");
    // One digit off, a mere prefix, a trailing space, an empty answer and a cancel: "4821 " shows
    // that the typed text is not trimmed before comparing.
    const std::optional<QString> refused[] = {QString("4822"), QString("482"), QString("4821 "), QString(""),
                                              std::nullopt};
    for (const auto& answer : refused) {
        sink.typed = answer;
        f.btnUploadClick();
        EXPECT_FALSE(uploaded()) << answer.value_or("<cancelled>").toStdString();
    }
    EXPECT_EQ(sink.count(), 0) << "a wrong code shows nothing";

    sink.typed = QString("4821");
    f.btnUploadClick();
    EXPECT_TRUE(uploaded());
    // The bytes must match what SetUp wrote, not just the file name.
    EXPECT_EQ(server.fileContent("Qumel/Qumel/FR3/ADISYON.FR3"), "layout");
}
