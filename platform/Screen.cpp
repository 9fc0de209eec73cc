/*
 * Tells a visible desktop from a headless run by application class and platform plugin name.
 */
#include "Screen.h"

#include <QGuiApplication>

bool HasScreen()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}
