#pragma once
// The start the small programs over the demo company share with the program block.
#include "ProgramValues.h"

#include <QCoreApplication>
#include <QtGlobal>

// True without a display; such a run is drawn off screen (unless a platform is named).
// Before the application object is made.
inline bool PrepareDemoDisplay()
{
    const bool headless = qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (headless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return headless;
}

// The program-wide values the program block sets before the shared data module. title
// is the program's name as its message boxes show it ("<title> - Mesaj"): the short
// name is an internal one, never read by a user.
inline TProgramValues& SetDemoProgramValues(const QString& title)
{
    TProgramValues& p = Program();
    p.AccessSection = QStringLiteral("Hotel");
    p.ProgName = QStringLiteral("ZEZA");
    p.ModuleCode = 8;
    p.AppTitle = title;
    return p;
}

// "--level N" on the command line: the start-up logs nobody in, so the level stands for
// the user's. After the shared data module is created.
inline void ApplyDemoLevel(TProgramValues& p)
{
    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--level"));
    if (at > 0 && at + 1 < args.size())
        p.UserLevel = args.at(at + 1).toInt();
}
