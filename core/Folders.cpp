/*
 * Turns a folder name into a full path ending in "/", making the folder on the way. The named
 * routines pass a program-wide setting or a fixed name to one shared routine; no result is kept,
 * so each call resolves afresh.
 */
#include "Folders.h"

#include "AppPaths.h"
#include "ProgramValues.h"

#include <QDir>

QString AppSubFolder(const QString& name)
{
    QString sub = AppPaths::Normalize(name);
    // "/EXPORT" and "EXPORT" thus name the same folder, and a name of slashes alone ends up empty.
    while (sub.startsWith(QLatin1Char('/')))
        sub.remove(0, 1);
    if (sub.isEmpty() || sub == QLatin1String("."))
        return AppPaths::AppDir();
    QString folder = AppPaths::Resolve(sub);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // A folder that cannot be made shows up when the caller writes into it.
    QDir().mkpath(folder);
    return folder;
}

QString Fr3Folder()
{
    return AppSubFolder(Program().Fr3FolderName);
}

QString FrfFolder()
{
    return AppSubFolder(Program().FrfFolderName);
}

QString RprFolder()
{
    return AppSubFolder(Program().RprFolderName);
}

QString RprTsrFolder()
{
    return AppSubFolder(QStringLiteral("RPRTSR"));
}

QString TsrFolder()
{
    return AppSubFolder(QStringLiteral("TSR"));
}

QString DbSqlFolder()
{
    return AppSubFolder(QStringLiteral("DBSQL"));
}

QString OptFolder()
{
    return AppSubFolder(QStringLiteral("OPT"));
}

QString ExportFolder()
{
    return AppSubFolder(QStringLiteral("EXPORT"));
}
