#pragma once
// The settings store. Settings are addressed by section, key and default and live in
// the table CONFIG of the company database, one row per (program name, section, key).
// Reading a key that has no row inserts its default, so the table lists every key the
// program asks for. A value read once is answered from memory for the rest of the run.
// Connection settings live in the connection INI beside the executable, and per-form
// layout settings in "Tnm/<layout>.Tnm".
#include <QHash>
#include <QSet>
#include <QString>

#include <stdexcept>

// --- CONFIG ---------------------------------------------------------------------------

// The value of the setting; its default when nothing could be read.
QString ReadSetting(const QString& section, const QString& key, const QString& defaultValue,
                    const QString& progName = QString());
// The CONFIG read. An empty program name means this program's. Without the shared data
// module the value is returned as the caller passed it. A row gives its VALUESTR (NULL
// as ""); no row inserts the default and gives it; a failing query gives the default
// and neither inserts nor caches anything.
QString ReadSettingCore(const QString& section, const QString& key, const QString& defaultValue,
                        const QString& progName, QString& value);
// The setting in this computer's own section ("<COMPUTER>-<section>").
QString ReadPcSetting(const QString& section, const QString& key, const QString& defaultValue);

// A settings read whose query failed: nothing is known about the key.
class ESettingReadError : public std::runtime_error {
public:
    ESettingReadError(const QString& section, const QString& key, const QString& why);
};
// As ReadSetting and ReadPcSetting, for a caller that must not take a failed read for the
// default (a printer, a department list, a switch that decides what prints): a key
// without a row still gives (and stores) its default, but a failing query raises
// ESettingReadError.
QString ReadSettingChecked(const QString& section, const QString& key, const QString& defaultValue,
                           const QString& progName = QString());
QString ReadPcSettingChecked(const QString& section, const QString& key, const QString& defaultValue);

void WriteSetting(const QString& section, const QString& key, const QString& value);
// Replaces the row in one transaction (a savepoint inside an open one): a failure keeps
// the old row, and its database message is shown in an information box.
void WriteSettingCore(const QString& section, const QString& key, const QString& value,
                      const QString& progName = QString());
// Writes the per-computer setting and forgets it, so that the next read queries the database.
void WritePcSetting(const QString& section, const QString& key, const QString& value);

// "<COMPUTER>-<section>".
QString PcSection(const QString& section);

// --- Cache ----------------------------------------------------------------------------
// Entries are keyed on (program name, section, key); an empty program name means this
// program's.

// Looks the entry up only while the cache switch ("Parametreleri Hafızada Tut") is on.
bool GetCachedSetting(const QString& section, const QString& key, QString& value);
// Adds the entry unless one exists (the first value stays).
void CacheSetting(const QString& section, const QString& key, const QString& value,
                  const QString& progName = QString());
void UncacheSetting(const QString& section, const QString& key, const QString& progName = QString());
// False when no cache exists yet, else empties it and gives true.
bool ClearSettingCache();

// Per-form user rights: key rights code + "-" + form caption, value the right numbers
// held. Filled by the session's rights look-up; created on first use.
QHash<QString, QSet<int>>& RightsCache();
// False when no rights cache exists yet, else empties it and gives true.
bool ClearRightsCache();

// --- INI files beside the executable ---------------------------------------------------

// "DataMuh" for module code 64, else "Database".
QString ConnectionIniName();

// ReadIniCore / WriteIniCore on the connection INI. The connection INI is written
// readable by its owner only and is never cached.
QString ReadIniSetting(const QString& section, const QString& key, const QString& defaultValue, QString& value);
QString ReadIniSetting(const QString& section, const QString& key, const QString& defaultValue);
void WriteIniSetting(const QString& section, const QString& key, const QString& value);

// Reads "<fileName>.Ini" in the executable's folder. An empty section or key reads as
// "XXX". A missing key gives the default, which is written into the file at once,
// except for a key that holds a password: a password default is never put into a file.
// Any failure gives the default. While the cache switch is on, files other than the
// connection INI ("DATA..." names) are answered from the settings cache after the first read.
QString ReadIniCore(const QString& fileName, const QString& section, const QString& key,
                    const QString& defaultValue, QString& value);
// Writes the key into "<fileName>.Ini" in the executable's folder; failures rise.
void WriteIniCore(const QString& fileName, const QString& section, const QString& key, const QString& value);

// Reads "Tnm/<layout>.Tnm". An empty value counts as missing: the default is the value
// and is written into the file. Failures rise.
QString ReadTnmSetting(const QString& layout, const QString& section, const QString& key,
                       const QString& defaultValue, QString& value);
