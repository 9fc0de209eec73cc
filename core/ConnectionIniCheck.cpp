/*
 * Checks the connection INI and the embedded database files it names, and returns a Turkish text
 * for the first problem found. ConnectionIniState goes from the file outwards in: existence,
 * readability, text content, then the keys a server connection needs; ConnectionIniProblem is the
 * same check reduced to its text. EmbeddedDatabaseProblem does the reverse case and returns at
 * once for a server. It doesn't repeat the checks on the file itself, so a caller that wants those
 * reported has to run the state check first.
 */
#include "ConnectionIniCheck.h"

#include "AppPaths.h"
#include "FSDM.h"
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
    // UTF-16 stores plain Latin letters with a zero byte each, so a file starting with this byte
    // order mark is let through before the zero test.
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
    // Gives the text a place to go when the caller passes no pointer, so the code below can write
    // to out without testing it.
    QString ignored;
    QString& out = problem ? *problem : ignored;
    // Each exit goes through this helper, so state and text are set together. A usable file clears
    // the caller's string, and no text from an earlier call remains.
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
    // A folder with the INI's name passes the existence test above, so it is caught here and
    // reported as unreadable instead of missing.
    if (!info.isFile())
        return unreadable(QStringLiteral("%1 okunamadı: %2 bir dosya değil.").arg(name, shown));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(QStringLiteral("%1 okunamadı: %2 (%3).").arg(name, shown, file.errorString()));
    const QByteArray bytes = file.readAll();
    // A read can fail after a successful open, and readAll then returns only what it got. Without
    // this test a partly read file would go on to the checks below.
    if (file.error() != QFileDevice::NoError)
        return unreadable(QStringLiteral("%1 okunamadı: %2 (%3).").arg(name, shown, file.errorString()));
    if (looksBinary(bytes))
        return unreadable(QStringLiteral("%1 okunamadı: %2 bir metin dosyası değil.").arg(name, shown));

    // The keys are read only after the content has passed as text. An absent "SQL Server 2000" key
    // reads as "1", so a file that doesn't say otherwise is checked as a server connection.
    const TIniFile ini(path);
    const bool server = ini.ReadString(QStringLiteral("Database"), QStringLiteral("SQL Server 2000"), QStringLiteral("1")) ==
                        QLatin1String("1");
    // The embedded database file has a default name; a server connection has none.
    if (!server)
        return found(TConnectionIniState::Usable, QString());
    // Both keys are looked at before returning, so one message can name both. A value made only of
    // blanks counts as empty.
    QStringList empty;
    for (const QString& key : {QStringLiteral("Server Name"), QStringLiteral("Database Name")})
        if (ini.ReadString(kParams, key).trimmed().isEmpty())
            empty << QLatin1Char('"') + key + QLatin1Char('"');
    if (empty.isEmpty())
        return found(TConnectionIniState::Usable, QString());
    // The values go in through a single arg call, which replaces all placeholders in one pass; a
    // path that itself contains "%3" is therefore not filled in a second time. The word for "key"
    // follows the number of empty keys.
    return found(TConnectionIniState::Incomplete,
                 QStringLiteral("%1 eksik: %2 dosyasında [%3] bölümünün %4 %5 boş. SQL Server için doldurunuz; gömülü "
                                "veri tabanı için [Database] \"SQL Server 2000\" = 0 ve [%6] \"Veri Tabanı Dosyası\" "
                                "anahtarlarını kullanınız.")
                     .arg(name, shown, kParams, empty.join(QStringLiteral(", ")),
                          empty.size() == 1 ? QStringLiteral("anahtarı") : QStringLiteral("anahtarları"),
                          Program().AccessSection));
}

QString EmbeddedDatabaseProblem(bool firstStart)
{
    const QString name = ConnectionIniName() + QStringLiteral(".Ini");
    const QString path = AppPaths::Resolve(name);
    const TIniFile ini(path);
    if (ini.ReadString(QStringLiteral("Database"), QStringLiteral("SQL Server 2000"), QStringLiteral("1")) ==
        QLatin1String("1"))
        return QString();
    const QString section = Program().AccessSection;
    const QString key = QStringLiteral("Veri Tabanı Dosyası");
    // The search runs only when the key is absent from its own section; a copy elsewhere does no
    // harm once the right section has one. It stands before the firstStart test because a first
    // start would otherwise create files under the default name.
    if (!ini.ValueExists(section, key)) {
        // Read from a section of its own, the key would be given its default under the
        // right one, and the program would open a file nobody named.
        for (const QString& other : ini.ReadSections())
            if (ini.ValueExists(other, key))
                return QStringLiteral("%1 hatalı: %2 dosyasında \"%3\" anahtarı [%4] bölümünde; program bu anahtarı "
                                      "[%5] bölümünde okur. Bölümün adını düzeltiniz.")
                    .arg(name, QDir::toNativeSeparators(path), key, other, section);
    }
    // From here on the checks demand files that already exist, which a first start can't have yet.
    if (firstStart)
        return QString();
    // With the key in no section at all, the default name is checked like a named one, so a
    // missing default file is reported too.
    const QString named = ini.ReadString(section, key, QStringLiteral("DB\\ZENKORA.MDB")).trimmed();
    if (named.isEmpty())
        return QString();   // no database named: the start asks for one, or names the key
    const QFileInfo company(EmbeddedDatabaseFile(named));
    const QString firstStartHint = QStringLiteral(" Yeni bir kurulumun veri tabanlarını yalnızca ilk açılış yapar: "
                                                  "\"ordivex --ilk-kurulum\".");
    if (!company.isFile()) {
        // Tells a missing folder from a missing file, since a mistyped path and an unmounted share
        // need different remedies.
        const QDir folder = company.absoluteDir();
        const QString where = !folder.exists()
                                  ? QStringLiteral("klasör yok: %1").arg(QDir::toNativeSeparators(folder.absolutePath()))
                                  : QStringLiteral("klasörde başka bir veri tabanı da yok (bağlanmamış bir paylaşım "
                                                   "ya da yanlış bir klasör olabilir)");
        return QStringLiteral("Veri tabanı dosyası bulunamadı: %1 (%2; %3 dosyasındaki [%4] \"%5\" anahtarı). Hiçbir "
                              "dosya oluşturulmadı.%6")
            .arg(QDir::toNativeSeparators(company.absoluteFilePath()), where, name, section, key, firstStartHint);
    }
    // The setup database is looked for in the folder of the resolved company file, not in the
    // program's folder. With the company file at D:/Otel/DB/A.MDB it must be
    // D:/Otel/DB/ZOZIDEDORE.db.
    const QString setup = company.absolutePath() + QStringLiteral("/ZOZIDEDORE.db");
    if (!QFileInfo::exists(setup))
        return QStringLiteral("Kurulum veri tabanı bulunamadı: %1 (şirket veri tabanı %2 yanında olmalı). Hiçbir "
                              "dosya oluşturulmadı.%3")
            .arg(QDir::toNativeSeparators(setup), QDir::toNativeSeparators(company.absoluteFilePath()),
                 firstStartHint);
    return QString();
}
