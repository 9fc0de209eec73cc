// ordivex-db-shell [FILE [sqlite3 arguments...]]
// Opens the company database (the file "Database.Ini" beside this program names), or the
// named file, in the sqlite3 shell with the program's collation and SQL functions loaded
// from the extension beside it. Statements may come on standard input:
//     ordivex-db-shell <<< "PRAGMA integrity_check;"
#include "AppPaths.h"
#include "FSDM.h"
#include "IniFile.h"
#include "ProgramValues.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

int fail(const QString& text)
{
    std::fprintf(stderr, "ordivex-db-shell: %s\n", text.toUtf8().constData());
    return 2;
}

// The company file as the program finds it; empty (with why) on a server installation.
QString companyDatabaseFile(QString& why)
{
    // Only read: a missing key is not written back as the program's start-up would.
    const QString iniFile = AppPaths::Resolve(ConnectionIniName() + QStringLiteral(".Ini"));
    const TIniFile ini(iniFile);
    if (ini.ReadString(QStringLiteral("Database"), QStringLiteral("SQL Server 2000"), QStringLiteral("1")) ==
        QLatin1String("1")) {
        why = QStringLiteral("%1: şirket veri tabanı SQL Server'da ([Database] \"SQL Server 2000\"=1); açılacak "
                             "gömülü veri tabanı dosyasını belirtiniz")
                  .arg(QDir::toNativeSeparators(iniFile));
        return QString();
    }
    return EmbeddedDatabaseFile(
        ini.ReadString(Program().AccessSection, QStringLiteral("Veri Tabanı Dosyası"), QStringLiteral("DB\\ZENKORA.MDB")));
}

// An argument of a shell dot-command: single quotes take the text as it is.
QString dotArgument(const QString& text)
{
    if (!text.contains(QLatin1Char('\'')))
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Program().AccessSection = QStringLiteral("Hotel");
    Program().ModuleCode = 8;

    QString file;
    if (argc > 1) {
        file = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    } else {
        QString why;
        file = companyDatabaseFile(why);
        if (file.isEmpty())
            return fail(why);
    }
    // The shell would make an empty database under a mistyped name.
    if (!QFileInfo(file).isFile())
        return fail(QStringLiteral("%1: veri tabanı dosyası yok").arg(QDir::toNativeSeparators(file)));
    const QString extension = AppPaths::AppDir() + QStringLiteral("ordivex-sqlite");
    if (!QFileInfo::exists(extension + QStringLiteral(".so")))
        return fail(QStringLiteral("%1.so: SQLite eklentisi programın yanında değil").arg(extension));

    const QByteArray load = (QStringLiteral(".load ") + dotArgument(extension)).toUtf8();
    const QByteArray path = QFile::encodeName(file);
    std::vector<char*> args{const_cast<char*>("sqlite3"), const_cast<char*>("-cmd"), const_cast<char*>(load.constData()),
                            const_cast<char*>(path.constData())};
    for (int i = 2; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    // What the shell writes (a ".backup" copy, an ".output" file) holds the restaurant's
    // data: its owner's only, as the databases are.
    ::umask(077);
    execvp("sqlite3", args.data());
    return fail(QStringLiteral("sqlite3 başlatılamadı (Debian paketi \"sqlite3\"): %1")
                    .arg(QString::fromLocal8Bit(std::strerror(errno))));
}
