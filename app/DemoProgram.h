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

// The program-wide values the program block sets before the shared data module.
inline TProgramValues& SetDemoProgramValues()
{
    TProgramValues& p = Program();
    p.AccessSection = QStringLiteral("Hotel");
    p.ProgName = QStringLiteral("ZEZA");
    p.ModuleCode = 8;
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
