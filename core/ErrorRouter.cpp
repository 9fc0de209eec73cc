#include "ErrorRouter.h"

#include "AppPaths.h"
#include "FSDM.h"
#include "PrivateFile.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "Settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kSqlLogLines = 2000;

QString currentUser()
{
    return FSDM ? FSDM->User : QString();
}

// The log is an INI file: a value must stay on one line.
QString oneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" | "));
    text.replace(QLatin1Char('\r'), QStringLiteral(" | "));
    text.replace(QLatin1Char('\n'), QStringLiteral(" | "));
    return text;
}

// A user code is free text; '=' would end the key early.
QString safeKey(QString key)
{
    key.replace(QLatin1Char('='), QLatin1Char('-'));
    return oneLine(key);
}

bool readOnlyFile(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && !(info.permissions() & QFileDevice::WriteOwner);
}

// The error log grows by appending: an entry costs the same whatever the file's size.
// Several copies of the program may write the same file; an entry is one write under
// an exclusive lock, so entries never interleave.
class TLogAppender {
public:
    explicit TLogAppender(const QString& path) : m_path(path) { open(); }
    ~TLogAppender()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TLogAppender(const TLogAppender&) = delete;
    TLogAppender& operator=(const TLogAppender&) = delete;

    // Writes "key=value" under the section date, opening that section when the file's
    // last section is another; a key already used in this second gets " #2", " #3", ...
    void append(const QString& date, const QString& key, const QString& value)
    {
        const qint64 size = fileSize();
        // A file in UTF-16 (from an older installation) cannot take UTF-8 lines: it is
        // put aside like a full one.
        if (size >= kErrorLogRotateBytes || startsWithUtf16Bom()) {
            rotate();
            open();
        }
        const TTail tail = readTail();
        QByteArray entry;
        if (!tail.endsWithLineEnd)
            entry += "\r\n";
        if (tail.section != date)
            entry += '[' + date.toUtf8() + "]\r\n";
        int used = tail.section == date ? tail.highestNumber(key) : 0;
        // A second with more entries than the end read holds: the program's own count.
        const TLastEntry& last = lastEntry();
        if (tail.section == date && last.valid && last.key == key && sameFile(last))
            used = qMax(used, last.keyNumber);
        const QString uniqueKey = used == 0 ? key : key + QStringLiteral(" #") + QString::number(used + 1);
        entry += uniqueKey.toUtf8() + '=' + value.toUtf8() + "\r\n";
        writeAll(entry);
        remember(date, key, used + 1);
    }

private:
    // What the end of the file says: the last section and the lines after it.
    struct TTail {
        QString section;
        QStringList keysAfterSection;   // newest last
        bool endsWithLineEnd = true;

        // 0 when no entry of this key is in the section's last lines; 1 for the key
        // itself, n for "key #n".
        int highestNumber(const QString& key) const
        {
            int highest = 0;
            const QString numbered = key + QStringLiteral(" #");
            for (const QString& k : keysAfterSection) {
                if (k == key) {
                    highest = qMax(highest, 1);
                } else if (k.startsWith(numbered)) {
                    bool ok = false;
                    const int n = k.mid(numbered.size()).toInt(&ok);
                    if (ok)
                        highest = qMax(highest, n);
                }
            }
            return highest;
        }
    };

    void open()
    {
        m_fd = OpenPrivateFile(m_path, O_RDWR | O_APPEND | O_CREAT);
        if (m_fd < 0)
            throw std::runtime_error("the error log cannot be opened");
        int rc;
        do
            rc = ::flock(m_fd, LOCK_EX);
        while (rc != 0 && errno == EINTR);
    }

    qint64 fileSize() const
    {
        struct stat st {};
        return ::fstat(m_fd, &st) == 0 ? qint64(st.st_size) : 0;
    }

    bool startsWithUtf16Bom() const
    {
        char bom[2] = {};
        return ::pread(m_fd, bom, 2, 0) == 2 && bom[0] == '\xff' && bom[1] == '\xfe';
    }

    // ErrorLog.Txt becomes ErrorLog.1.Txt, the one before ErrorLog.2.Txt, and so on;
    // the oldest beyond kErrorLogKeptFiles goes.
    void rotate()
    {
        const QFileInfo info(m_path);
        const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.');
        const QString suffix = QLatin1Char('.') + info.suffix();
        QFile::remove(stem + QString::number(kErrorLogKeptFiles) + suffix);
        for (int n = kErrorLogKeptFiles - 1; n >= 1; --n)
            QFile::rename(stem + QString::number(n) + suffix, stem + QString::number(n + 1) + suffix);
        if (!QFile::rename(m_path, stem + QStringLiteral("1") + suffix))
            throw std::runtime_error("the error log cannot be rotated");
        ::close(m_fd);   // releases the lock on the file put aside
        m_fd = -1;
    }

    // Reads the file backwards up to its last section line. The program remembers the
    // section of its own last entry: while the file is as it left it, the last piece
    // (for the keys of the current second) is enough, whatever the section's length.
    TTail readTail() const
    {
        TTail t;
        struct stat st {};
        if (::fstat(m_fd, &st) != 0)
            throw std::runtime_error("the error log cannot be read");
        const qint64 size = st.st_size;
        const TLastEntry& last = lastEntry();
        const bool known = last.valid && last.device == st.st_dev && last.inode == st.st_ino && last.size == size &&
                           last.modified.tv_sec == st.st_mtim.tv_sec && last.modified.tv_nsec == st.st_mtim.tv_nsec;
        if (size == 0)
            return t;
        qint64 pos = size;
        QByteArray pending;   // the front of a line whose start is in an earlier piece
        bool first = true;
        while (pos > 0) {
            const qint64 from = qMax<qint64>(0, pos - kTailBytes);
            QByteArray bytes = readAt(from, pos - from) + pending;
            pos = from;
            if (first)
                t.endsWithLineEnd = bytes.endsWith('\n');
            QList<QByteArray> lines = bytes.split('\n');
            pending = from > 0 ? lines.takeFirst() : QByteArray();
            for (qsizetype i = lines.size() - 1; i >= 0; --i) {
                const QString line = QString::fromUtf8(lines.at(i)).trimmed();
                if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
                    t.section = line.mid(1, line.size() - 2);
                    return t;
                }
                if (const qsizetype eq = line.indexOf(QLatin1Char('=')); first && eq > 0)
                    t.keysAfterSection.prepend(line.left(eq));
            }
            first = false;
            if (known) {
                t.section = last.section;
                return t;
            }
        }
        return t;
    }

    QByteArray readAt(qint64 from, qint64 length) const
    {
        QByteArray bytes(length, Qt::Uninitialized);
        qint64 got = 0;
        while (got < length) {
            const ssize_t n = ::pread(m_fd, bytes.data() + got, size_t(length - got), off_t(from + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw std::runtime_error("the error log cannot be read");
            got += n;
        }
        return bytes;
    }

    // Where this program left the file after its last entry.
    struct TLastEntry {
        bool valid = false;
        dev_t device = 0;
        ino_t inode = 0;
        qint64 size = 0;
        timespec modified {};
        QString section;
        QString key;          // the key of the entry without its number
        int keyNumber = 0;    // 1 for the key itself, n for "key #n"
    };

    bool sameFile(const TLastEntry& last) const
    {
        struct stat st {};
        return ::fstat(m_fd, &st) == 0 && last.device == st.st_dev && last.inode == st.st_ino;
    }
    static TLastEntry& lastEntry()
    {
        static TLastEntry entry;
        return entry;
    }

    void remember(const QString& section, const QString& key, int keyNumber)
    {
        struct stat st {};
        TLastEntry& last = lastEntry();
        last.valid = ::fstat(m_fd, &st) == 0;
        last.device = st.st_dev;
        last.inode = st.st_ino;
        last.size = st.st_size;
        last.modified = st.st_mtim;
        last.section = section;
        last.key = key;
        last.keyNumber = keyNumber;
    }

    void writeAll(const QByteArray& bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw std::runtime_error("the error log cannot be written");
            done += n;
        }
    }

    static constexpr qint64 kTailBytes = 64 * 1024;
    QString m_path;
    int m_fd = -1;
};

} // namespace

namespace {

struct TSecrets {
    QMutex lock;
    QStringList values;
};

TSecrets& registeredSecrets()
{
    static TSecrets secrets;
    return secrets;
}

} // namespace

void RegisterSecret(const QString& value)
{
    if (value.isEmpty())
        return;
    TSecrets& s = registeredSecrets();
    QMutexLocker hold(&s.lock);
    if (!s.values.contains(value))
        s.values.append(value);
}

QString MaskSecrets(const QString& text)
{
    static const QRegularExpression pair(
        QStringLiteral(R"((\b(?:password|pwd|pswd)\s*=\s*)(\{(?:[^}]|\}\})*\}|"[^"]*"|'[^']*'|[^;\s]*))"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(pair, QStringLiteral("\\1*****"));
    // A password may also reach a message outside any connection string.
    QStringList secrets{Program().Password};
    if (FSDM)
        secrets << FSDM->UserSifre;
    {
        TSecrets& registered = registeredSecrets();
        QMutexLocker hold(&registered.lock);
        // A peer may echo a secret escaped as XML or encoded for a form or an address.
        for (const QString& v : std::as_const(registered.values)) {
            secrets << v << v.toHtmlEscaped() << QString::fromLatin1(QUrl::toPercentEncoding(v));
            QString apostrophes = v.toHtmlEscaped();
            secrets << apostrophes.replace(u'\'', QStringLiteral("&apos;"));
        }
        secrets.removeDuplicates();
        // The longer first, so that a secret inside another leaves none of it readable.
        std::sort(secrets.begin(), secrets.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    }
    // However short. A short one is masked only where it stands quoted, as a server or a
    // peer quotes what it was given: between blanks it would take every "1" and "ab" of
    // the program's own messages ("1 satır kaydedildi") along with it.
    for (const QString& s : secrets) {
        if (s.size() >= 4) {
            out.replace(s, QStringLiteral("*****"));
        } else if (!s.isEmpty()) {
            const QRegularExpression quoted(QStringLiteral("(['\"])") + QRegularExpression::escape(s) +
                                            QStringLiteral("\\1"));
            out.replace(quoted, QStringLiteral("\\1*****\\1"));
        }
    }
    return out;
}

void ReportError(const QString& text)
{
    if (ReadSetting(QStringLiteral("Error Handling"), QStringLiteral("Error Mesajlarini Kaydet"), QStringLiteral("1")) ==
        QLatin1String("1"))
        LogErrorToFile(text);
    if (ReadSetting(QStringLiteral("Error Handling"), QStringLiteral("Error Mesajlarini Goster"), QStringLiteral("1")) ==
        QLatin1String("1"))
        ShowErrorAbort(MaskSecrets(text));
}

void LogErrorToFile(const QString& text)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString date = now.toString(QStringLiteral("dd.MM.yyyy"));
    QString file;
    try {
        const QString folder = AppPaths::Resolve(QStringLiteral("Errors"));
        if (!QDir().mkpath(folder))
            throw std::runtime_error("the Errors folder cannot be created");
        file = AppPaths::FindFile(folder + QStringLiteral("/ErrorLog.Txt"));
        if (readOnlyFile(file))
            throw std::runtime_error("the error log is read-only");
        const QString key = safeKey(now.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" : ") + currentUser());
        TLogAppender log(file);
        log.append(date, key, oneLine(MaskSecrets(text)));
    } catch (const std::exception&) {
        // A log that cannot be written goes aside under the day's name; one that holds
        // nothing (made by this very attempt) is only removed.
        if (!file.isEmpty() && QFileInfo(file).size() == 0)
            QFile::remove(file);
        else if (!file.isEmpty())
            QFile::rename(file, QFileInfo(file).absolutePath() + QLatin1Char('/') + date + QStringLiteral("ErrorLog.Txt"));
    }
}

TSqlLog& TSqlLog::Instance()
{
    static TSqlLog log;
    return log;
}

void WriteSqlLog(const QString& text, bool isError)
{
    if (!Program().SqlDebugOn)
        return;
    TSqlLog& log = TSqlLog::Instance();
    const QString line = MaskSecrets(text);
    log.m_lines.append(line);
    while (log.m_lines.size() > kSqlLogLines)
        log.m_lines.removeFirst();
    emit log.lineWritten(line, isError);
}
