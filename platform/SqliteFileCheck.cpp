#include "SqliteFileCheck.h"
#include "DatabaseErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <sqlite3.h>

namespace {

constexpr qint64 kHeaderSize = 100;
constexpr char kMagic[] = "SQLite format 3";   // with its terminating zero: 16 bytes

[[noreturn]] void reject(const QString& file, const QString& source, int code, const QString& description)
{
    TDbError e;
    e.source = source;
    e.number = code;
    e.description = description;
    e.connectionFailure = true;
    throw EDatabaseFileRejected(e, file);
}

[[noreturn]] void rejectNotSqlite(const QString& file, const QString& source)
{
    reject(file, source, SQLITE_NOTADB,
           QStringLiteral("Veri tabanı dosyası tanınmadı: %1 bir SQLite veri tabanı değil. Dosya açılmadı, "
                          "değiştirilmedi.")
               .arg(QDir::toNativeSeparators(file)));
}

[[noreturn]] void rejectDamaged(const QString& file, const QString& source, int code, const QString& why)
{
    reject(file, source, code,
           QStringLiteral("Veri tabanı dosyası bozuk: %1 (%2). Dosya değiştirilmedi; yedeğinden geri yükleyiniz.")
               .arg(QDir::toNativeSeparators(file), why));
}

quint32 be32(const char* p)
{
    return qFromBigEndian<quint32>(p);
}

} // namespace

void CheckSqliteDatabaseFile(const QString& file, const QString& source)
{
    const QFileInfo info(file);
    if (!info.exists() || (info.isFile() && info.size() == 0))
        return;
    QFile f(file);
    if (!info.isFile() || !f.open(QIODevice::ReadOnly))
        reject(file, source, SQLITE_CANTOPEN,
               QStringLiteral("Veri tabanı dosyası okunamadı: %1").arg(QDir::toNativeSeparators(file)));
    const QByteArray header = f.read(kHeaderSize);
    const qint64 size = f.size();
    f.close();

    if (header.size() < qsizetype(sizeof kMagic) || !header.startsWith(QByteArray(kMagic, sizeof kMagic)))
        rejectNotSqlite(file, source);
    if (header.size() < kHeaderSize)
        rejectDamaged(file, source, SQLITE_CORRUPT,
                      QStringLiteral("dosya başlığı eksik: %1 bayt").arg(header.size()));

    const char* h = header.constData();
    // Page size: a power of two from 512 to 32768, or 1 for 65536.
    const quint32 rawPageSize = qFromBigEndian<quint16>(h + 16);
    const qint64 pageSize = rawPageSize == 1 ? 65536 : rawPageSize;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        rejectDamaged(file, source, SQLITE_CORRUPT, QStringLiteral("sayfa boyu geçersiz: %1").arg(rawPageSize));
    // The payload fractions are fixed in every file the engine writes.
    if (quint8(h[21]) != 64 || quint8(h[22]) != 32 || quint8(h[23]) != 32)
        rejectDamaged(file, source, SQLITE_CORRUPT, QStringLiteral("dosya başlığı geçersiz"));

    // The page count in the header holds when it was written together with the change
    // counter. A write-ahead log beside the file may hold pages still to be copied into
    // it, and a rollback journal left by a broken write restores the old header: the
    // engine settles either when it opens the file, so the size is judged only without
    // them.
    const quint32 pages = be32(h + 28);
    const bool countValid = pages > 0 && be32(h + 24) == be32(h + 92);
    const auto pending = [&file](const char* suffix) {
        const QFileInfo log(file + QLatin1String(suffix));
        return log.exists() && log.size() > 0;
    };
    if (countValid && !pending("-wal") && !pending("-journal") && size < qint64(pages) * pageSize)
        rejectDamaged(file, source, SQLITE_CORRUPT,
                      QStringLiteral("dosya kısalmış: %1 sayfadan %2 sayfası var").arg(pages).arg(size / pageSize));
}

void RejectDamagedDatabase(int code, const QString& why, const QString& file, const QString& source)
{
    const int primary = code & 0xff;
    if (primary == SQLITE_NOTADB)
        rejectNotSqlite(file, source);
    if (primary == SQLITE_CORRUPT)
        rejectDamaged(file, source, code, why);
}

void ProbeSqliteSchema(sqlite3* db, const QString& schema, const QString& file, const QString& source)
{
    QString quoted = schema;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    const QByteArray sql = QStringLiteral("SELECT COUNT(*) FROM \"%1\".sqlite_master").arg(quoted).toUtf8();
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        return;
    const QString why = QString::fromUtf8(sqlite3_errmsg(db));
    RejectDamagedDatabase(rc, why, file, source);
    TDbError e;
    e.source = source;
    e.number = rc;
    // Told in Turkish with the file's name, the engine's own words after it.
    const QString told = SqliteFileFailureText(rc, file, why);
    e.description = told.isEmpty() ? why : told;
    e.connectionFailure = (rc & 0xff) == SQLITE_CANTOPEN;
    throw EDatabaseError(e, QString());
}
