#pragma once
// An INI file with the semantics of the Windows profile functions, shared with
// installations that still run on Windows: section and key names are matched without
// regard to case (Turkish letters included), the first of duplicate sections or keys
// is the one read and written, values are taken as they stand (no escaping), and a
// write changes only the line concerned and leaves every other byte of the file as it
// was. QSettings is no substitute: it escapes non-ASCII keys and rewrites the file.
//
// Encodings read: UTF-8 with or without BOM, UTF-16LE with BOM, otherwise
// Windows-1254. A rewrite keeps the file's encoding; a Windows-1254 file that must
// take a character outside that code page becomes UTF-8 with BOM. New files are UTF-8
// without BOM and use CRLF line ends.
//
// Every read reflects the file's current contents; a missing file reads as empty.
// Writes go through a temporary file in the same folder that replaces the file by
// rename; a failed write throws std::runtime_error.
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TIniFile {
public:
    explicit TIniFile(const QString& path);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    QString FileName() const;

    // Mode given to the file on every write from now on (e.g. owner read/write only
    // for a file holding passwords). Without it a rewrite keeps the file's mode and a
    // new file gets the default mode of the process.
    void SetCreateMode(QFile::Permissions permissions);

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue = QString()) const;
    // Decimal, or hexadecimal written "0x1F" / "$1F"; anything else gives defaultValue.
    int ReadInteger(const QString& section, const QString& key, int defaultValue = 0) const;
    // A number other than 0 is true; text that is no number gives defaultValue.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue = false) const;

    // Throw std::invalid_argument for names or values the file format cannot hold
    // (a line break anywhere, '=' in a key, ']' in a section, an empty name) and
    // std::runtime_error when the file cannot be written.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    // Key names of the section in file order, each name once.
    QStringList ReadSection(const QString& section) const;
    // Section names in file order, each name once.
    QStringList ReadSections() const;
    // Key names with the values ReadString gives for them, in file order.
    QList<QPair<QString, QString>> ReadSectionValues(const QString& section) const;

    // Removes every section of that name with all its lines.
    void EraseSection(const QString& section);
    // Removes the key (and any repeats of it) from the section that reads see.
    void DeleteKey(const QString& section, const QString& key);

private:
    struct Document;
    Document Current() const;
    void Save(Document& doc);

    QString m_path;
    int m_mode = -1;  // explicit file mode, -1 when none was set
};
