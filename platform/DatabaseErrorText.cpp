#include "DatabaseErrorText.h"

#include <QDir>
#include <sqlite3.h>

QString SqliteFileFailureText(int code, const QString& file, const QString& engineMessage)
{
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
