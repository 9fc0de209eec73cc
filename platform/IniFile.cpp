/*
 * Treats the INI file as a list of raw lines that are parsed only when something is looked for.
 * Calls that concern entries load the whole file into a Document through Current, find the section
 * and then the key by folded name, and read or edit the line found. Edited documents go to Save,
 * which encodes them and swaps the file by a rename. Nothing is cached between calls; the object
 * carries just the path and an optional file mode. Code that edits must check Document::unreadable
 * before saving, as a file that failed to load looks like an empty one.
 */
#include "IniFile.h"

#include "CodePage.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Encoding { Utf8, Utf8Bom, Utf16LeBom, Cp1254 };


// Stateless makes a sequence cut off at the end of the bytes an error instead of holding it back
// for more input, so hasError covers the whole text. ConvertInitialBom keeps a leading U+FEFF as a
// character, because Load removes the file's BOM itself.
bool DecodeUtf8Strict(QByteArrayView bytes, QString& out)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    out = decoder.decode(bytes);
    return !decoder.hasError();
}

// Names are compared the way a Turkish user expects: case is ignored, and the four
// letters I, ı, İ, i count as one so that names typed with or without Turkish letters
// or on either keyboard layout still match.
QString Fold(const QString& s)
{
    QString u = s.trimmed().toUpper();
    u.replace(QChar(0x0130), QLatin1Char('I'));
    return u;
}

// hasValue tells a key line without '=' from one whose value is empty; ReadString treats the two
// differently.
struct Parsed {
    enum Kind { Blank, Comment, Section, Key, Other } kind = Blank;
    QString name;
    QString value;
    bool hasValue = false;
};

// Trims first, so indented headers and comments count too. The first '=' splits the line: "a =
// b=c" gives the name a and the value b=c. A line without '=' is still a Key, while one beginning
// with '=' has no name and is Other. A ';' further along starts no comment and stays in the value.
Parsed ParseLine(const QString& line)
{
    Parsed p;
    const QString t = line.trimmed();
    if (t.isEmpty())
        return p;
    if (t.startsWith(QLatin1Char(';'))) {
        p.kind = Parsed::Comment;
        return p;
    }
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        p.kind = Parsed::Section;
        // Without a ']' the rest of the line is the name; text after a ']' is ignored, so "[Ana]
        // x" is the section Ana.
        p.name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
        return p;
    }
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    p.name = (eq < 0 ? t : t.left(eq)).trimmed();
    if (p.name.isEmpty()) {
        p.kind = Parsed::Other;
        return p;
    }
    p.kind = Parsed::Key;
    if (eq >= 0) {
        p.hasValue = true;
        p.value = t.mid(eq + 1).trimmed();
        // A value wholly enclosed in a pair of quotes is read without them.
        if (p.value.size() >= 2) {
            const QChar q = p.value.front();
            if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && p.value.back() == q)
                p.value = p.value.mid(1, p.value.size() - 2);
        }
    }
    return p;
}

std::string Native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

[[noreturn]] void ThrowWriteError(const QString& path, int err)
{
    throw std::runtime_error(QStringLiteral("Cannot write the file \"%1\": %2")
                                 .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(err)))
                                 .toStdString());
}

void CheckText(const QString& text, const char* what)
{
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        throw std::invalid_argument(std::string("An INI ") + what + " cannot contain a line break");
}

}  // namespace

// The file's lines, each with the line end it came with, so that Text gives back exactly what
// SetText was given. The lookups parse the lines again each time, so there is no index to keep in
// step with edits. A line index they return holds only until lines before it are inserted or
// removed.
struct TIniFile::Document {
    struct Line {
        QString text;
        QString eol;  // "\r\n", "\n" or empty on a last line without line end
    };
    Encoding encoding = Encoding::Utf8;
    QString eol = QStringLiteral("\r\n");  // line end for new lines
    QList<Line> lines;
    bool unreadable = false;  // exists but could not be read: must not be rewritten

    void SetText(const QString& text)
    {
        lines.clear();
        bool eolChosen = false;
        qsizetype start = 0;
        while (start < text.size()) {
            const qsizetype nl = text.indexOf(QLatin1Char('\n'), start);
            Line line;
            if (nl < 0) {
                line.text = text.mid(start);
                start = text.size();
            } else {
                qsizetype end = nl;
                if (end > start && text.at(end - 1) == QLatin1Char('\r'))
                    --end;
                line.text = text.mid(start, end - start);
                line.eol = text.mid(end, nl + 1 - end);
                start = nl + 1;
                // The first line end found becomes the style for lines added later; in a mixed
                // file the others keep their own.
                if (!eolChosen) {
                    eol = line.eol;
                    eolChosen = true;
                }
            }
            lines.append(line);
        }
    }

    QString Text() const
    {
        QString out;
        for (const Line& l : lines)
            out += l.text + l.eol;
        return out;
    }

    // Index of the header of the first section of that name, -1 when none.
    qsizetype FindSection(const QString& foldedName) const
    {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const Parsed p = ParseLine(lines[i].text);
            if (p.kind == Parsed::Section && Fold(p.name) == foldedName)
                return i;
        }
        return -1;
    }

    // One past the last line of the section whose header is at index header.
    qsizetype SectionEnd(qsizetype header) const
    {
        qsizetype i = header + 1;
        while (i < lines.size() && ParseLine(lines[i].text).kind != Parsed::Section)
            ++i;
        return i;
    }

    // Index of the first line of the key in the section, -1 when none.
    qsizetype FindKey(qsizetype header, const QString& foldedKey) const
    {
        const qsizetype end = SectionEnd(header);
        for (qsizetype i = header + 1; i < end; ++i) {
            const Parsed p = ParseLine(lines[i].text);
            if (p.kind == Parsed::Key && Fold(p.name) == foldedKey)
                return i;
        }
        return -1;
    }

    // Starts from a fresh Document, so a missing file gives an empty one. The BOMs are tested
    // first because they settle the encoding. Without one, strict UTF-8 must be tried before
    // Windows-1254, since nearly any bytes pass as a single-byte code page. The byte 0xFE, which
    // is ş in Windows-1254, cannot occur in UTF-8 and so leads to the last branch; plain ASCII
    // counts as UTF-8.
    void Load(const QString& path)
    {
        *this = Document();
        QFile file(path);
        if (!file.exists())
            return;
        if (!file.open(QIODevice::ReadOnly)) {
            unreadable = true;
            return;
        }
        const QByteArray bytes = file.readAll();
        // readAll returns whatever it got before an error, so without this test the next save
        // could cut the file short.
        if (file.error() != QFileDevice::NoError) {
            unreadable = true;
            return;
        }
        QString text;
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            encoding = Encoding::Utf8Bom;
            const QByteArrayView body = QByteArrayView(bytes).sliced(3);
            // A damaged body is kept character for character rather than replaced.
            if (!DecodeUtf8Strict(body, text))
                text = DecodeCp1254(body);
        } else if (bytes.startsWith("\xFF\xFE")) {
            encoding = Encoding::Utf16LeBom;
            QStringDecoder decoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
            text = decoder.decode(QByteArrayView(bytes).sliced(2));
        } else if (DecodeUtf8Strict(bytes, text)) {
            encoding = Encoding::Utf8;
        } else {
            encoding = Encoding::Cp1254;
            text = DecodeCp1254(bytes);
        }
        SetText(text);
    }

    // Not const, because a text that does not fit Windows-1254 switches the document's encoding,
    // and the UTF-8 code at the end then adds the BOM.
    QByteArray Encode()
    {
        const QString text = Text();
        if (encoding == Encoding::Cp1254) {
            QByteArray out;
            if (EncodeCp1254(text, out))
                return out;
            encoding = Encoding::Utf8Bom;  // never drop a character the code page lacks
        }
        if (encoding == Encoding::Utf16LeBom) {
            QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
            return QByteArray("\xFF\xFE", 2) + QByteArray(encoder.encode(text));
        }
        QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QByteArray body = encoder.encode(text);
        return encoding == Encoding::Utf8Bom ? QByteArray("\xEF\xBB\xBF") + body : body;
    }
};

TIniFile::TIniFile(const QString& path) : m_path(path) {}

TIniFile::~TIniFile() = default;

QString TIniFile::FileName() const
{
    return m_path;
}

void TIniFile::SetCreateMode(QFile::Permissions permissions)
{
    // Translates Qt's flags bit by bit into a POSIX mode, Owner and User both meaning the owner:
    // ReadOwner | WriteOwner becomes 0600. Even without permissions the result is 0, which Save
    // still tells from the -1 of an unset mode.
    int mode = 0;
    if (permissions & (QFile::ReadOwner | QFile::ReadUser)) mode |= S_IRUSR;
    if (permissions & (QFile::WriteOwner | QFile::WriteUser)) mode |= S_IWUSR;
    if (permissions & (QFile::ExeOwner | QFile::ExeUser)) mode |= S_IXUSR;
    if (permissions & QFile::ReadGroup) mode |= S_IRGRP;
    if (permissions & QFile::WriteGroup) mode |= S_IWGRP;
    if (permissions & QFile::ExeGroup) mode |= S_IXGRP;
    if (permissions & QFile::ReadOther) mode |= S_IROTH;
    if (permissions & QFile::WriteOther) mode |= S_IWOTH;
    if (permissions & QFile::ExeOther) mode |= S_IXOTH;
    m_mode = mode;
}

// Read afresh on every call: another program may have changed the file, and a
// change within the same clock tick would slip past a size and time comparison.
TIniFile::Document TIniFile::Current() const
{
    Document doc;
    doc.Load(m_path);
    return doc;
}

// The default is returned when the section, the key or the '=' is missing; "key=" returns an empty
// text instead.
QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const Document doc = Current();
    const qsizetype header = doc.FindSection(Fold(section));
    if (header < 0)
        return defaultValue;
    const qsizetype at = doc.FindKey(header, Fold(key));
    if (at < 0)
        return defaultValue;
    const Parsed p = ParseLine(doc.lines[at].text);
    return p.hasValue ? p.value : defaultValue;
}

// Takes one sign, then a hexadecimal prefix if there is one, then digits that must fill the rest
// of the text: "-$10" is -16, while "12 km" and "0x" give the default. A missing key arrives as an
// empty text and gives the default too.
int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    QString s = ReadString(section, key, QString()).trimmed();
    bool negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s.front() == QLatin1Char('-');
        s.remove(0, 1);
    }
    int base = 10;
    if (s.startsWith(QLatin1Char('$'))) {
        base = 16;
        s.remove(0, 1);
    } else if (s.size() > 2 && s.front() == QLatin1Char('0') && (s.at(1) == QLatin1Char('x') || s.at(1) == QLatin1Char('X'))) {
        base = 16;
        s.remove(0, 2);
    }
    // toLongLong accepts a sign of its own, so a second one, as in "--5" or "$-5", has to be
    // turned away here.
    if (s.isEmpty() || !s.front().isLetterOrNumber())
        return defaultValue;
    bool ok = false;
    // Parsed in 64 bits because the sign is applied afterwards: 2147483648 does not fit an int,
    // but its negative does.
    const qlonglong magnitude = s.toLongLong(&ok, base);
    if (!ok)
        return defaultValue;
    const qlonglong value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return defaultValue;
    return int(value);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    CheckText(section, "section name");
    CheckText(key, "key name");
    CheckText(value, "value");
    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();
    if (sectionName.isEmpty() || sectionName.contains(QLatin1Char(']')))
        throw std::invalid_argument("Invalid INI section name: " + section.toStdString());
    // Such names would be parsed as something else later: a leading ';' makes the line a comment,
    // a leading '[' a header, and an '=' would end the name early.
    if (keyName.isEmpty() || keyName.contains(QLatin1Char('=')) || keyName.startsWith(QLatin1Char(';'))
        || keyName.startsWith(QLatin1Char('[')))
        throw std::invalid_argument("Invalid INI key name: " + key.toStdString());

    Document doc = Current();
    // The document is empty in this case, and saving it would replace all existing content with
    // this one key.
    if (doc.unreadable)
        ThrowWriteError(m_path, EACCES);

    const qsizetype header = doc.FindSection(Fold(sectionName));
    if (header >= 0) {
        const qsizetype at = doc.FindKey(header, Fold(keyName));
        if (at >= 0) {
            // Keep the line's own spelling and layout up to the value.
            QString& text = doc.lines[at].text;
            // A parsed key name never holds '=', so the first one in the raw line is the
            // separator. Blanks after it are kept: "Port =  80" set to 90 becomes "Port =  90".
            // When nothing but blanks follows, they are dropped.
            const qsizetype eq = text.indexOf(QLatin1Char('='));
            QString prefix;
            if (eq < 0) {
                prefix = text + QLatin1Char('=');
            } else {
                qsizetype valueStart = eq + 1;
                while (valueStart < text.size() && (text.at(valueStart) == QLatin1Char(' ') || text.at(valueStart) == QLatin1Char('\t')))
                    ++valueStart;
                prefix = text.left(valueStart == text.size() ? eq + 1 : valueStart);
            }
            text = prefix + value;
        } else {
            // A new key goes before the blank lines that end the section, so the gap before the
            // next header stays. With [A], x=1, a blank line and [B] at indexes 0 to 3, SectionEnd
            // gives 3 and the key lands at 2.
            qsizetype insertAt = doc.SectionEnd(header);
            while (insertAt > header + 1 && ParseLine(doc.lines[insertAt - 1].text).kind == Parsed::Blank)
                --insertAt;
            // The line before may be the file's last and lack a line end; without one the new key
            // would run into it.
            if (insertAt > 0 && doc.lines[insertAt - 1].eol.isEmpty())
                doc.lines[insertAt - 1].eol = doc.eol;
            doc.lines.insert(insertAt, {keyName + QLatin1Char('=') + value, doc.eol});
        }
    } else {
        if (!doc.lines.isEmpty() && doc.lines.back().eol.isEmpty())
            doc.lines.back().eol = doc.eol;
        doc.lines.append({QLatin1Char('[') + sectionName + QLatin1Char(']'), doc.eol});
        doc.lines.append({keyName + QLatin1Char('=') + value, doc.eol});
    }
    Save(doc);
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::SectionExists(const QString& section) const
{
    return Current().FindSection(Fold(section)) >= 0;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    const Document doc = Current();
    const qsizetype header = doc.FindSection(Fold(section));
    return header >= 0 && doc.FindKey(header, Fold(key)) >= 0;
}

QStringList TIniFile::ReadSection(const QString& section) const
{
    QStringList keys;
    for (const auto& [key, value] : ReadSectionValues(section))
        keys.append(key);
    return keys;
}

QStringList TIniFile::ReadSections() const
{
    QStringList sections;
    QSet<QString> seen;
    const Document doc = Current();
    for (const Document::Line& line : doc.lines) {
        const Parsed p = ParseLine(line.text);
        if (p.kind != Parsed::Section)
            continue;
        // The folded name decides what is a repeat, but the caller gets the first header's
        // spelling: [Ana] and [ANA] are reported once, as Ana.
        const QString folded = Fold(p.name);
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        sections.append(p.name);
    }
    return sections;
}

QList<QPair<QString, QString>> TIniFile::ReadSectionValues(const QString& section) const
{
    QList<QPair<QString, QString>> values;
    const Document doc = Current();
    const qsizetype header = doc.FindSection(Fold(section));
    if (header < 0)
        return values;
    QSet<QString> seen;
    // Walks the first section of that name and keeps the first of repeated keys, the same choice
    // FindSection and FindKey make for ReadString.
    const qsizetype end = doc.SectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const Parsed p = ParseLine(doc.lines[i].text);
        if (p.kind != Parsed::Key || seen.contains(Fold(p.name)))
            continue;
        seen.insert(Fold(p.name));
        values.append({p.name, p.value});
    }
    return values;
}

void TIniFile::EraseSection(const QString& section)
{
    Document doc = Current();
    if (doc.unreadable)
        ThrowWriteError(m_path, EACCES);
    const QString folded = Fold(section);
    bool changed = false;
    // Removing lines shifts the rest, so each round searches again from the top; it takes away at
    // least the header found, which ends the loop. Without a match nothing is written.
    for (qsizetype header = doc.FindSection(folded); header >= 0; header = doc.FindSection(folded)) {
        doc.lines.remove(header, doc.SectionEnd(header) - header);
        changed = true;
    }
    if (changed)
        Save(doc);
}

void TIniFile::DeleteKey(const QString& section, const QString& key)
{
    Document doc = Current();
    if (doc.unreadable)
        ThrowWriteError(m_path, EACCES);
    const qsizetype header = doc.FindSection(Fold(section));
    if (header < 0)
        return;
    const QString folded = Fold(key);
    bool changed = false;
    // header stays valid because the removed lines lie below it; only the key has to be looked up
    // again.
    for (qsizetype at = doc.FindKey(header, folded); at >= 0; at = doc.FindKey(header, folded)) {
        doc.lines.removeAt(at);
        changed = true;
    }
    if (changed)
        Save(doc);
}

// The old file stays whole until the final rename. Encoding comes first, before anything on disk
// is touched, and a system call that fails once the temporary file exists leads to its removal
// before the exception.
void TIniFile::Save(Document& doc)
{
    const QByteArray bytes = doc.Encode();

    // A link is followed so that the file it points to is the one replaced.
    QString target = m_path;
    const QFileInfo info(m_path);
    if (info.isSymLink() && !info.canonicalFilePath().isEmpty())
        target = info.canonicalFilePath();

    const QFileInfo targetInfo(target);
    const QString dir = targetInfo.absolutePath();
    if (!QDir().mkpath(dir))
        throw std::runtime_error(QStringLiteral("Cannot create the folder \"%1\" for the file \"%2\"")
                                     .arg(QDir::toNativeSeparators(dir), targetInfo.fileName())
                                     .toStdString());

    struct stat existing {};
    const bool existed = ::stat(Native(target).c_str(), &existing) == 0;
    // An explicit mode wins, then the existing file's permission bits, with 07777 cutting off the
    // file type. A new file without a set mode gets no fchmod below, so what the umask leaves of
    // 0666 stands.
    const mode_t mode = m_mode >= 0 ? mode_t(m_mode) : existed ? (existing.st_mode & 07777) : mode_t(0666);

    std::string tmp;
    int fd = -1;
    // O_EXCL refuses a name already in use. Only that error is worth another random name; others,
    // such as a missing right on the folder, would just repeat.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tmp = Native(dir + QLatin1String("/.") + targetInfo.fileName() + QLatin1Char('.')
                     + QString::number(QRandomGenerator::global()->generate(), 16) + QLatin1String(".tmp"));
        // New files take the process's umask; a set mode or an existing file's mode is
        // applied exactly below.
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, m_mode >= 0 ? mode : 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        ThrowWriteError(target, errno);

    // The error number comes in by value, as close and unlink may change errno. Not for use after
    // fd has been closed, so the last two steps clean up themselves.
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(tmp.c_str());
        ThrowWriteError(target, err);
    };
    if ((m_mode >= 0 || existed) && ::fchmod(fd, mode) != 0)
        fail(errno);
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // write may take fewer bytes than asked, so the rest goes out in further rounds.
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        p += n;
        left -= n;
    }
    // Forces the data to disk before the rename; otherwise a crash could leave the final name on
    // incomplete content.
    if (::fsync(fd) != 0)
        fail(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        ThrowWriteError(target, err);
    }
    if (::rename(tmp.c_str(), Native(target).c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        ThrowWriteError(target, err);
    }

}
