/*
 * Reads and writes program settings from two kinds of source, the CONFIG table and INI-style
 * files, with an in-memory cache in front of them. A read that finds no entry normally stores the
 * caller's default there, so reading can also write. CONFIG and INI entries share one map and are
 * kept apart by their keys, while user rights have a cache of their own. Cached values are not
 * replaced in place: a writer has to forget the old entry before a new one can be added.
 */
#include "Settings.h"

#include "Abort.h"
#include "AppPaths.h"
#include "FSDM.h"
#include "HostInfo.h"
#include "IniFile.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "SqlHelpers.h"
#include "StatusText.h"

#include <QFile>
#include <map>
#include <memory>
#include <tuple>

namespace {

// (scope, section, key): the scope is the program name for CONFIG rows, or a marker
// and the file name for INI values, so that no two sources share an entry.
using TCacheKey = std::tuple<QString, QString, QString>;
using TCache = std::map<TCacheKey, QString>;

// The pointer stays null until something is cached, which lets ClearSettingCache report whether
// there was a cache at all.
std::unique_ptr<TCache>& settingsCache()
{
    static std::unique_ptr<TCache> cache;
    return cache;
}

TCache& ensureSettingsCache()
{
    auto& c = settingsCache();
    if (!c)
        c = std::make_unique<TCache>();
    return *c;
}

std::unique_ptr<QHash<QString, QSet<int>>>& rightsCache()
{
    static std::unique_ptr<QHash<QString, QSet<int>>> cache;
    return cache;
}

QString progOrOwn(const QString& progName)
{
    return progName.isEmpty() ? Program().ProgName : progName;
}

// The program name is resolved before it becomes part of the key, so an empty name and the
// program's own name written out lead to the same entry.
TCacheKey configKey(const QString& progName, const QString& section, const QString& key)
{
    return {progOrOwn(progName), section, key};
}

TCacheKey iniKey(const QString& fileName, const QString& section, const QString& key)
{
    // A program name never starts with a control character.
    return {QStringLiteral("\x01INI:") + fileName.toUpper(), section, key};
}

// On a miss the value is left untouched, so callers can pass in a variable that already holds
// their fallback.
bool lookUp(const TCacheKey& k, QString& value)
{
    const auto& c = settingsCache();
    if (!c)
        return false;
    const auto it = c->find(k);
    if (it == c->end())
        return false;
    value = it->second;
    return true;
}

// emplace does nothing when the key exists, so the first value stays. Code that has a newer value
// must call forget first.
void addUnlessPresent(const TCacheKey& k, const QString& value)
{
    ensureSettingsCache().emplace(k, value);
}

void forget(const TCacheKey& k)
{
    if (auto& c = settingsCache())
        c->erase(k);
}

QString iniPath(const QString& fileName)
{
    return AppPaths::Resolve(fileName + QStringLiteral(".Ini"));
}

bool isConnectionIni(const QString& fileName)
{
    // The test covers both names ConnectionIniName can give, "Database" and "DataMuh", and any
    // other name with that beginning. Such files are not cached and are created for their owner
    // only.
    return fileName.startsWith(QStringLiteral("DATA"), Qt::CaseInsensitive);
}

// Keys whose values are passwords (plain or scrambled). Their defaults stay out of files.
bool holdsPassword(const QString& key)
{
    static const char* marks[] = {"pswd", "password", "passwd", "pwd", "sifre", "şifre", "parola"};
    // A mark may stand anywhere in the key, in either case: "Web Password 2" matches through
    // "password".
    const QString k = key.toLower();
    for (const char* m : marks)
        if (k.contains(QString::fromUtf8(m)))
            return true;
    return false;
}

QString orXXX(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("XXX") : name;
}

} // namespace

// --- CONFIG ---------------------------------------------------------------------------

QString ReadSetting(const QString& section, const QString& key, const QString& defaultValue, const QString& progName)
{
    // Starting with the default matters when there is no connection, because readConfig then
    // returns this variable unchanged.
    QString value = defaultValue;
    return ReadSettingCore(section, key, defaultValue, progName, value);
}

namespace {

// The CONFIG read behind both forms; failed is set (and the default given) when the
// query itself failed.
QString readConfig(const QString& section, const QString& key, const QString& defaultValue,
                   const QString& progName, QString& value, QString* failed)
{
    // Without a connection the caller's value comes back as it was passed in. This does not count
    // as a failure, so failed stays unset.
    if (!FSDM || !FSDM->DB)
        return value;
    const QString prog = progOrOwn(progName);
    const TCacheKey k = configKey(prog, section, key);
    // This lookup does not depend on Program().CacheSettings, unlike GetCachedSetting and
    // ReadIniCore.
    if (lookUp(k, value))
        return value;

    TZenkoraDB& db = *FSDM->DB;
    TQueryResult rows;
    try {
        rows = db.OpenQuery("SELECT SECTIONSTR,KEYNAME,VALUESTR FROM CONFIG WHERE PROGNAME=" + SqlQuote(prog) +
                            " AND SECTIONSTR=" + SqlQuote(section) + " AND KEYNAME=" + SqlQuote(key));
    } catch (const EDatabaseError& e) {
        // Nothing is known about the key: the caller's default holds for this read only,
        // and the next read asks again.
        SetStatusText(e.message());
        // A null string means success to ReadSettingChecked, so a failure without a message is
        // reported as an empty but non-null text.
        if (failed)
            *failed = e.message().isNull() ? QStringLiteral("") : e.message();
        value = defaultValue;
        return value;
    }

    if (rows.isEmpty()) {
        try {
            // Stores the default so that the key becomes visible in the table. If that fails, only
            // the status text tells of it, and the default is still returned and cached.
            db.ExecSql("INSERT INTO CONFIG (PROGNAME,SECTIONSTR,KEYNAME,VALUESTR) VALUES (" + SqlQuote(prog) + "," +
                       SqlQuote(section) + "," + SqlQuote(key) + "," + SqlQuote(defaultValue) + ")");
        } catch (const EDatabaseError& e) {
            SetStatusText(QStringLiteral("Config tablosuna yazilamadi: ") + e.message());
        }
        value = defaultValue;
    } else {
        const QVariant v = rows.value(0, QStringLiteral("VALUESTR"));
        // A row whose VALUESTR is NULL gives an empty string and not the default, because the key
        // does exist.
        value = v.isNull() ? QString() : v.toString();
    }
    addUnlessPresent(k, value);
    return value;
}

} // namespace

QString ReadSettingCore(const QString& section, const QString& key, const QString& defaultValue,
                        const QString& progName, QString& value)
{
    return readConfig(section, key, defaultValue, progName, value, nullptr);
}

QString ReadSettingChecked(const QString& section, const QString& key, const QString& defaultValue,
                           const QString& progName)
{
    QString value = defaultValue;
    QString failed;
    // Unlike ReadSetting, a failed query raises an exception here, so the caller can tell a stored
    // value from a default given for want of an answer.
    readConfig(section, key, defaultValue, progName, value, &failed);
    if (!failed.isNull())
        throw ESettingReadError(section, key, failed);
    return value;
}

QString ReadPcSettingChecked(const QString& section, const QString& key, const QString& defaultValue)
{
    return ReadSettingChecked(PcSection(section), key, defaultValue);
}

ESettingReadError::ESettingReadError(const QString& section, const QString& key, const QString& why)
    : std::runtime_error(QStringLiteral("\"%1\"/\"%2\" ayarı okunamadı: %3").arg(section, key, why).toStdString())
{
}

QString PcSection(const QString& section)
{
    // The computer name is cut to 50 characters: section "Login" on KASA1 becomes "KASA1-Login".
    // Computers whose names agree in the first 50 characters share their settings.
    return ComputerName().left(50) + '-' + section;
}

QString ReadPcSetting(const QString& section, const QString& key, const QString& defaultValue)
{
    return ReadSetting(PcSection(section), key, defaultValue);
}

void WriteSetting(const QString& section, const QString& key, const QString& value)
{
    WriteSettingCore(section, key, value, QString());
}

// Replaces the row by a delete and an insert inside one transaction, so a failed insert does not
// lose the old value. Errors are shown in a message and not passed on, so a caller cannot see that
// the write failed.
void WriteSettingCore(const QString& section, const QString& key, const QString& value, const QString& progName)
{
    if (!FSDM || !FSDM->DB)
        return;
    const QString prog = progOrOwn(progName);
    const TCacheKey k = configKey(prog, section, key);
    TZenkoraDB& db = *FSDM->DB;
    const QString where = " WHERE PROGNAME=" + SqlQuote(prog) + " AND SECTIONSTR=" + SqlQuote(section) +
                          " AND KEYNAME=" + SqlQuote(key);
    // Tells the handler whether there is a transaction to roll back. It stays false when
    // BeginTrans itself fails and is cleared again after the commit.
    bool begun = false;
    try {
        db.BeginTrans();
        begun = true;
        db.ExecSql("DELETE FROM [CONFIG]" + where);
        // The old entry has to go before the new value is cached after the commit, since adding
        // never overwrites.
        forget(k);
        db.ExecSql("INSERT INTO [CONFIG] (PROGNAME,SECTIONSTR,KEYNAME,VALUESTR) VALUES (" + SqlQuote(prog) + "," +
                   SqlQuote(section) + "," + SqlQuote(key) + "," + SqlQuote(value) + ")");
        db.CommitTrans();
        begun = false;
        addUnlessPresent(k, value);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        if (begun) {
            try {
                db.RollbackTrans();
            } catch (const std::exception&) {
                // The connection is gone; the server rolls the transaction back itself.
            }
        }
        // With no entry left, the next read asks the database for what is really stored there.
        forget(k);
        // A database error carries its own QString message. For other exceptions the bytes of
        // what() are decoded as UTF-8.
        const auto* dbe = dynamic_cast<const EDatabaseError*>(&e);
        ShowMsg(dbe ? dbe->message() : QString::fromUtf8(e.what()));
    }
}

void WritePcSetting(const QString& section, const QString& key, const QString& value)
{
    const QString pcSection = PcSection(section);
    WriteSetting(pcSection, key, value);
    // WriteSetting has just cached the value under this key. Removing it makes the next read go to
    // the table again.
    UncacheSetting(pcSection, key);
}

// --- Cache ----------------------------------------------------------------------------

bool GetCachedSetting(const QString& section, const QString& key, QString& value)
{
    if (!Program().CacheSettings)
        return false;
    // The empty program name stands for the running program, so settings of other programs cannot
    // be read through this function.
    return lookUp(configKey(QString(), section, key), value);
}

void CacheSetting(const QString& section, const QString& key, const QString& value, const QString& progName)
{
    addUnlessPresent(configKey(progName, section, key), value);
}

void UncacheSetting(const QString& section, const QString& key, const QString& progName)
{
    forget(configKey(progName, section, key));
}

bool ClearSettingCache()
{
    auto& c = settingsCache();
    // False means that nothing was ever cached. A cache that exists but is already empty still
    // gives true.
    if (!c)
        return false;
    c->clear();
    return true;
}

QHash<QString, QSet<int>>& RightsCache()
{
    auto& c = rightsCache();
    if (!c)
        c = std::make_unique<QHash<QString, QSet<int>>>();
    // The object is emptied by ClearRightsCache but not replaced, so a reference obtained earlier
    // stays valid, though its contents may vanish.
    return *c;
}

bool ClearRightsCache()
{
    auto& c = rightsCache();
    if (!c)
        return false;
    c->clear();
    return true;
}

// --- INI files --------------------------------------------------------------------------

QString ConnectionIniName()
{
    return Program().ModuleCode == 64 ? QStringLiteral("DataMuh") : QStringLiteral("Database");
}

QString ReadIniSetting(const QString& section, const QString& key, const QString& defaultValue, QString& value)
{
    return ReadIniCore(ConnectionIniName(), section, key, defaultValue, value);
}

QString ReadIniSetting(const QString& section, const QString& key, const QString& defaultValue)
{
    QString value;
    return ReadIniSetting(section, key, defaultValue, value);
}

void WriteIniSetting(const QString& section, const QString& key, const QString& value)
{
    WriteIniCore(ConnectionIniName(), section, key, value);
}

QString ReadIniCore(const QString& fileName, const QString& section, const QString& key,
                    const QString& defaultValue, QString& value)
{
    const QString s = orXXX(section);
    const QString k = orXXX(key);
    // Connection files are read from disk on every call even when caching is on, so a change made
    // to them takes effect at the next read.
    const bool cached = Program().CacheSettings && !isConnectionIni(fileName);
    const TCacheKey ck = iniKey(fileName, s, k);
    if (cached && lookUp(ck, value))
        return value;
    try {
        TIniFile ini(iniPath(fileName));
        // The mode is set before anything is written, because the WriteString below may be what
        // creates the file.
        if (isConnectionIni(fileName))
            ini.SetCreateMode(QFile::ReadOwner | QFile::WriteOwner);
        // An entry that exists but is empty counts as present and gives an empty value. The
        // default applies only when the entry is missing.
        if (ini.ValueExists(s, k)) {
            value = ini.ReadString(s, k, QString());
        } else {
            value = defaultValue;
            // A non-empty default for a password key is returned but not written. An empty one may
            // be written, as it reveals nothing.
            if (defaultValue.isEmpty() || !holdsPassword(k))
                ini.WriteString(s, k, defaultValue);
        }
    } catch (const std::exception&) {
        // Any failure, including one while storing the default, gives the default and skips the
        // cache, so the next call tries the file again.
        value = defaultValue;
        return value;
    }
    if (cached)
        addUnlessPresent(ck, value);
    return value;
}

void WriteIniCore(const QString& fileName, const QString& section, const QString& key, const QString& value)
{
    // There is no handler here, so an exception from writing the file reaches the caller, whereas
    // ReadIniCore falls back to its default.
    TIniFile ini(iniPath(fileName));
    if (isConnectionIni(fileName))
        ini.SetCreateMode(QFile::ReadOwner | QFile::WriteOwner);
    ini.WriteString(section, key, value);
    // A value read before must not outlive the file's new content.
    forget(iniKey(fileName, orXXX(section), orXXX(key)));
}

QString ReadTnmSetting(const QString& layout, const QString& section, const QString& key,
                       const QString& defaultValue, QString& value)
{
    const QString s = orXXX(section);
    const QString k = orXXX(key);
    TIniFile ini(AppPaths::Resolve(QStringLiteral("Tnm/") + layout + QStringLiteral(".Tnm")));
    value = ini.ReadString(s, k, QString());
    // Here an empty entry is treated like a missing one and is overwritten with the default, which
    // differs from ReadIniCore. Nothing is cached, so each call reads the layout file.
    if (value.isEmpty()) {
        value = defaultValue;
        ini.WriteString(s, k, defaultValue);
    }
    return value;
}
