// The reporting tool demo as a process, off screen, over a freshly built demo company:
// the window opens over the store and the tree shows the example reports, once.
#include "DemoFolder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ReportToolDemoProcess, OpensOverTheDemoStore)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString exe = dir.path() + "/ordivex-report-tool";
    ASSERT_NO_FATAL_FAILURE(MakeDemoFolder(dir.path(), QStringLiteral(REPORT_TOOL_BIN), exe));

    auto run = [&](const QString& level) {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        tool.setProcessEnvironment(env);
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(exe, {"--level", level});
        EXPECT_TRUE(tool.waitForFinished(60000));
        EXPECT_EQ(tool.exitCode(), 0);
        return QString::fromUtf8(tool.readAll());
    };
    const QString first = run("0");
    EXPECT_TRUE(first.contains(QString::fromUtf8("Raporlama Aracı"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QString::fromUtf8("  Stok Raporları\n    Ürün Listesi\n"))) << first.toStdString();
    EXPECT_FALSE(QImage(dir.path() + "/report-tool.png").isNull());
    // The examples are made once: a second start finds the store as it was left.
    EXPECT_EQ(run("0"), first);
    EXPECT_TRUE(first.contains("Sekmeler: -")) << "level 0 sees no tab";
    EXPECT_TRUE(run("5").contains(QString::fromUtf8("Sekmeler: Tasarım"))) << "level 5 designs the tree";
}
