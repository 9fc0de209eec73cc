/*
 * Finds files under the application folder when the configured spelling differs from the disk in
 * slashes or letter case. Resolve normalizes a path, puts AppDir in front of a relative one and
 * hands it to FindFile, which walks the components from the left and takes the real name of each
 * one it finds. The test folder is one process-wide string without a lock, so it must be set
 * before other threads look up paths.
 */
#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

QString& TestAppDir()
{
    static QString dir;
    return dir;
}

QString WithSlash(QString dir)
{
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

// Letter case is ignored the way a Turkish user expects: I, ı, İ and i count as one.
QString Fold(const QString& s)
{
    // toUpper leaves İ as it is while i and ı become I, so one replacement brings all four
    // together.
    QString u = s.toUpper();
    u.replace(QChar(0x0130), QLatin1Char('I'));
    return u;
}

}  // namespace

QString AppPaths::AppDir()
{
    if (!TestAppDir().isEmpty())
        return TestAppDir();
    QString dir;
    // applicationDirPath needs an application object; before one exists the folder comes from the
    // link of the running executable.
    if (QCoreApplication::instance())
        dir = QCoreApplication::applicationDirPath();
    else
        dir = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
    return WithSlash(dir);
}

void AppPaths::SetAppDirForTests(const QString& dir)
{
    // An empty folder removes the override, so AppDir goes back to the executable's folder.
    TestAppDir() = dir.isEmpty() ? QString() : WithSlash(Normalize(dir));
}

void AppPaths::ResetAppDir()
{
    TestAppDir().clear();
}

QString AppPaths::Normalize(const QString& path)
{
    QString out;
    out.reserve(path.size());
    for (QChar ch : path) {
        if (ch == QLatin1Char('\\'))
            ch = QLatin1Char('/');
        if (ch == QLatin1Char('/') && out.endsWith(QLatin1Char('/')))
            continue;
        out.append(ch);
    }
    return out;
}

QString AppPaths::FindFile(const QString& path)
{
    const QString normalized = Normalize(path);
    if (normalized.isEmpty() || QFileInfo::exists(normalized))
        return normalized;

    const bool absolute = normalized.startsWith(QLatin1Char('/'));
    const bool trailingSlash = normalized.endsWith(QLatin1Char('/'));
    const QStringList parts = normalized.split(QLatin1Char('/'), Qt::SkipEmptyParts);

    QString found = absolute ? QStringLiteral("/") : QString();
    qsizetype i = 0;
    for (; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const QString candidate = found + part;
        QString match;
        // An exact spelling wins over a case-insensitive match, so of "Tsr" and "TSR" side by side
        // the one asked for is taken.
        if (part == QLatin1String(".") || part == QLatin1String("..") || QFileInfo::exists(candidate)) {
            match = part;
        } else {
            const QDir dir(found.isEmpty() ? QStringLiteral(".") : found);
            const QString folded = Fold(part);
            const QStringList entries =
                dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
            for (const QString& entry : entries) {
                if (Fold(entry) == folded) {
                    match = entry;
                    break;
                }
            }
        }
        if (match.isEmpty())
            break;
        found += match;
        if (i + 1 < parts.size())
            found += QLatin1Char('/');
    }
    if (i < parts.size()) {
        // The rest does not exist: keep it as written under the folders found.
        if (!found.isEmpty() && !found.endsWith(QLatin1Char('/')))
            found += QLatin1Char('/');
        // With only "Tsr" present, "tsr/new/a.txt" stops at i = 1 and gives "Tsr/new/a.txt".
        found += parts.mid(i).join(QLatin1Char('/'));
    }
    // Splitting with SkipEmptyParts dropped the final slash, so it is put back.
    if (trailingSlash && !found.endsWith(QLatin1Char('/')))
        found += QLatin1Char('/');
    return found;
}

QString AppPaths::Resolve(const QString& relative)
{
    const QString normalized = Normalize(relative);
    if (normalized.startsWith(QLatin1Char('/')))
        return FindFile(normalized);
    return FindFile(AppDir() + normalized);
}
