#include "DatabaseErrorText.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <sqlite3.h>

namespace {

constexpr int kFileFailures[] = {SQLITE_READONLY, SQLITE_FULL,     SQLITE_CORRUPT, SQLITE_NOTADB,
                                 SQLITE_IOERR,    SQLITE_CANTOPEN, SQLITE_PERM};

// Some failures reach us without their code (the driver's failed COMMIT keeps only the
// engine's text): the engine's fixed text of each code tells it.
int codeOfMessage(const QString& engineMessage)
{
    for (const int c : kFileFailures)
        if (engineMessage.startsWith(QString::fromUtf8(sqlite3_errstr(c))))
            return c;
    return 0;
}

} // namespace

QString SqliteFileFailureText(int code, const QString& file, const QString& engineMessage)
{
    if (code == 0)
        code = codeOfMessage(engineMessage.trimmed());
    // The engine tells a disk with no room left as an I/O error where it could not make
    // its side files (-wal, -shm) or map them: the folder's free space tells the truth.
    if ((code & 0xff) == SQLITE_IOERR) {
        const QStorageInfo disk(QFileInfo(file).absolutePath());
        if (disk.isValid() && disk.bytesAvailable() < 64 * 1024)
            code = SQLITE_FULL;
    }
    QString what;
    switch (code & 0xff) {
    case SQLITE_READONLY:
        what = QStringLiteral("Veri tabanı dosyasına yazılamıyor, dosya ya da klasörü salt okunur: %1");
        break;
    case SQLITE_FULL:
        what = QStringLiteral("Disk dolu, veri tabanı dosyasına yazılamadı: %1");
        break;
    case SQLITE_CORRUPT:
        what = QStringLiteral("Veri tabanı dosyası bozuk: %1. Yedeğinden geri yükleyiniz");
        break;
    case SQLITE_NOTADB:
        what = QStringLiteral("Dosya bir veri tabanı değil: %1");
        break;
    case SQLITE_IOERR:
        what = QStringLiteral("Veri tabanı dosyası okunurken ya da yazılırken disk hatası oluştu: %1");
        break;
    case SQLITE_CANTOPEN:
        what = QStringLiteral("Veri tabanı dosyası açılamadı (dosya, klasörü ya da erişim izni yok): %1");
        break;
    case SQLITE_PERM:
        what = QStringLiteral("Veri tabanı dosyasına erişim izni yok: %1");
        break;
    default:
        return QString();
    }
    QString text = what.arg(QDir::toNativeSeparators(file));
    if (!engineMessage.trimmed().isEmpty())
        text += QStringLiteral(" (SQLite: %1)").arg(engineMessage.trimmed());
    return text;
}
