// The grid demo as a process on a real X server (Xvfb): the standard list form over the
// demo company's products is shown and its window, taken from the screen, is drawn.
#include "DemoFolder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

// Starts a private X server, runs the demo against it and judges the picture the demo saves.
TEST(GridDemoProcess, TheFormIsDrawnOnARealDisplay)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    // A display number of our own, free of other runs.
    int display = 0;
    // The process id spreads parallel runs over starting numbers 90 to 189: id 1234 starts at 124.
    // A number counts as taken when either its socket or its lock file exists.
    for (int n = 90 + int(getpid() % 100); n < 400; ++n)
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) && !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) {
            display = n;
            break;
        }
    ASSERT_NE(display, 0);
    QProcess server;
    server.start(xvfb, {QStringLiteral(":%1").arg(display), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    ASSERT_TRUE(server.waitForStarted(10000));
    // Stops the server on every way out, including a failed ASSERT. The demo process is declared
    // later and so destroyed first, while its display still exists.
    struct Stop {
        QProcess& p;
        ~Stop()
        {
            p.terminate();
            if (!p.waitForFinished(5000))
                p.kill();
            p.waitForFinished(5000);
        }
    } stop{server};
    // A started process may not accept clients yet; its socket is awaited for about ten seconds.
    for (int i = 0; i < 100 && !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)); ++i)
        QThread::msleep(100);
    ASSERT_TRUE(QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString exe = dir.path() + "/ordivex-grid-demo";
    // An ASSERT inside the helper only leaves the helper, so its failure must be passed on here.
    ASSERT_NO_FATAL_FAILURE(MakeDemoFolder(dir.path(), QStringLiteral(GRID_DEMO_BIN), exe));

    QProcess demo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QStringLiteral(":%1").arg(display));
    // Forces the X11 platform, even if the environment names another.
    env.insert("QT_QPA_PLATFORM", "xcb");
    demo.setProcessEnvironment(env);
    demo.setProcessChannelMode(QProcess::MergedChannels);
    const QString picture = dir.path() + "/window.png";
    demo.start(exe, {"--picture", picture});
    ASSERT_TRUE(demo.waitForFinished(60000));
    ASSERT_EQ(demo.exitCode(), 0) << demo.readAll().toStdString();

    const QImage image(picture);
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 400);
    EXPECT_GE(image.height(), 300);
    QSet<QRgb> colours;
    // Samples every fourth pixel each way; a 400 by 300 picture gives 7,500 samples.
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 10) << "the window came out blank";
}
