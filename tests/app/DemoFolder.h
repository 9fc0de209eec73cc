#pragma once
// A demo company built by the demo builder in a folder, with a program copied beside it.
#include <QFile>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

// Use through ASSERT_NO_FATAL_FAILURE.
inline void MakeDemoFolder(const QString& dir, const QString& program, const QString& exe)
{
    QProcess setup;
    setup.start(QStringLiteral(DEMO_SETUP_BIN), {dir});
    ASSERT_TRUE(setup.waitForFinished(120000));
    ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
    ASSERT_TRUE(QFile::copy(program, exe));
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
