#include "ConnectionIniCheck.h"

#include "AppPaths.h"
#include "IniFile.h"
#include "ProgramValues.h"
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kParams = QStringLiteral("SQL Server Params");

// A text file never holds a zero byte outside UTF-16; a program or an image does.
bool looksBinary(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return false;
    return bytes.contains('\0');
}

} // namespace

QString ConnectionIniProblem()
{
    QString problem;
    ConnectionIniState(&problem);
    return problem;
}

TConnectionIniState ConnectionIniState(QString* problem)
{
    QString ignored;
    QString& out = problem ? *problem : ignored;
    const auto found = [&out](TConnectionIniState state, const QString& text) {
        out = text;
        return state;
    };
    const QString name = ConnectionIniName() + QStringLiteral(".Ini");
    const QString path = AppPaths::Resolve(name);
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (!info.exists())
        return found(TConnectionIniState::Missing,
                     QStringLiteral("%1 bulunamadı: %2. Veri tabanı bağlantısını tanımlayan bu dosya programın "
                                    "klasöründe olmalıdır.")
                         .arg(name, shown));
    const auto unreadable = [&](const QString& text) { return found(TConnectionIniState::Unreadable, text); };
    if (!info.isFile())
        return unreadable(QStringLiteral("%1 okunamadı: %2 bir dosya değil.").arg(name, shown));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(QStringLiteral("%1 okunamadı: %2 (%3).").arg(name, shown, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return unreadable(QStringLiteral("%1 okunamadı: %2 (%3).").arg(name, shown, file.errorString()));
    if (looksBinary(bytes))
        return unreadable(QStringLiteral("%1 okunamadı: %2 bir metin dosyası değil.").arg(name, shown));

    const TIniFile ini(path);
    const bool server = ini.ReadString(QStringLiteral("Database"), QStringLiteral("SQL Server 2000"), QStringLiteral("1")) ==
                        QLatin1String("1");
    // The embedded database file has a default name; a server connection has none.
    if (!server)
        return found(TConnectionIniState::Usable, QString());
    QStringList empty;
    for (const QString& key : {QStringLiteral("Server Name"), QStringLiteral("Database Name")})
        if (ini.ReadString(kParams, key).trimmed().isEmpty())
            empty << QLatin1Char('"') + key + QLatin1Char('"');
    if (empty.isEmpty())
        return found(TConnectionIniState::Usable, QString());
    return found(TConnectionIniState::Incomplete,
                 QStringLiteral("%1 eksik: %2 dosyasında [%3] bölümünün %4 %5 boş. SQL Server için doldurunuz; gömülü "
                                "veri tabanı için [Database] \"SQL Server 2000\" = 0 ve [%6] \"Veri Tabanı Dosyası\" "
                                "anahtarlarını kullanınız.")
                     .arg(name, shown, kParams, empty.join(QStringLiteral(", ")),
                          empty.size() == 1 ? QStringLiteral("anahtarı") : QStringLiteral("anahtarları"),
                          Program().AccessSection));
}
