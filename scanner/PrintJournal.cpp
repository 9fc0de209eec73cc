#include "PrintJournal.h"

#include "HostInfo.h"

#include <QByteArrayMatcher>
#include <QDir>
#include <QFile>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The cause of a failed call, in the words the log uses.
QString systemError()
{
    switch (errno) {
    case ENOSPC:
        return QStringLiteral("diskte yer kalmadı");
    case EDQUOT:
        return QStringLiteral("disk kotası doldu");
    case EFBIG:
        return QStringLiteral("dosya boyut sınırına ulaştı");
    case EACCES:
    case EPERM:
        return QStringLiteral("erişim izni yok");
    case EROFS:
        return QStringLiteral("dosya sistemi salt okunur");
    case EIO:
        return QStringLiteral("disk giriş/çıkış hatası");
    case EISDIR:
        return QStringLiteral("dosyanın yerinde bir klasör var");
    case ENOENT:
        return QStringLiteral("dosya ya da klasör yok");
    default:
        return QStringLiteral("sistem hatası %1 (%2)").arg(errno).arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
}

bool writeAll(int fd, const QByteArray& bytes, qint64 at)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done), at + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

QByteArray checksum(const QByteArray& json)
{
    return QCryptographicHash::hash(json, QCryptographicHash::Md5).toHex().left(8);
}

// A record as one line: its checksum, a blank, the JSON text, the line end.
QByteArray sealed(const QJsonObject& record)
{
    const QByteArray json = QJsonDocument(record).toJson(QJsonDocument::Compact);
    return checksum(json) + ' ' + json + '\n';
}

// The record a line holds; empty when the line is not a whole record.
QJsonObject unsealed(const QByteArray& line)
{
    QByteArray json;
    if (line.startsWith('{')) {
        json = line;   // written before records carried a checksum
    } else {
        if (line.size() < 10 || line.at(8) != ' ')
            return {};
        json = line.mid(9);
        if (checksum(json) != line.left(8))
            return {};
    }
    QJsonParseError error{};
    const QJsonDocument d = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !d.isObject())
        return {};
    return d.object();
}

QJsonObject entryRecord(const TPrintJournal::TEntry& e)
{
    return {{QStringLiteral("id"), e.Id},
            {QStringLiteral("what"), e.What},
            {QStringLiteral("marks"), e.Marks},
            {QStringLiteral("job"), e.JobId},
            {QStringLiteral("sent"), e.Sent},
            {QStringLiteral("marked"), e.Marked},
            {QStringLiteral("byName"), e.ByName}};
}

TPrintJournal::TEntry entryOf(const QJsonObject& r)
{
    return {r.value(QLatin1String("id")).toString(),          r.value(QLatin1String("what")).toString(),
            r.value(QLatin1String("marks")).toObject(),       r.value(QLatin1String("job")).toInt(),
            r.value(QLatin1String("sent")).toBool(),          r.value(QLatin1String("marked")).toBool(),
            r.value(QLatin1String("byName")).toBool()};
}

// The part of a job's name that says what the ticket marks (JobNamePrefix).
QString markText(const QJsonObject& marks)
{
    if (marks.contains(QLatin1String("bill")))
        return QStringLiteral("A %1").arg(marks.value(QLatin1String("bill")).toInteger());
    QList<qlonglong> counters;
    for (const QJsonValue& c : marks.value(QLatin1String("lines")).toArray())
        counters << c.toInteger();
    std::sort(counters.begin(), counters.end());
    counters.erase(std::unique(counters.begin(), counters.end()), counters.end());
    QString text = QStringLiteral("%1 %2 %3 ")
                       .arg(marks.value(QLatin1String("printer")).toString().isEmpty() ? QStringLiteral("S")
                                                                                         : QStringLiteral("P"))
                       .arg(marks.value(QLatin1String("order")).toInteger())
                       .arg(marks.value(QLatin1String("place")).toInt());
    // The whole name stays within the server's 255 bytes (prefix 18, key 13, " +" 2).
    constexpr qsizetype room = 255 - 18 - 13 - 2;
    QStringList ranges;
    qsizetype length = text.size();
    bool cut = false;
    for (qsizetype i = 0; i < counters.size();) {
        qsizetype j = i;
        while (j + 1 < counters.size() && counters.at(j + 1) == counters.at(j) + 1)
            ++j;
        const QString range = i == j ? QString::number(counters.at(i))
                                     : QStringLiteral("%1-%2").arg(counters.at(i)).arg(counters.at(j));
        if (length + range.size() + 1 > room) {
            cut = true;
            break;
        }
        ranges << range;
        length += range.size() + 1;
        i = j + 1;
    }
    return text + ranges.join(QLatin1Char(',')) + (cut ? QStringLiteral(" +") : QString());
}

// Reads the file from `from` on a piece at a time and gives each whole line (without its
// end) with where it starts. end: where the reading stopped; the piece after the last
// line end goes to rest. False (errno set) when a read failed.
template <typename Line>
bool readLines(int fd, qint64 from, Line line, qint64& end, QByteArray* rest = nullptr)
{
    QByteArray pending;   // the part of a line read so far
    qint64 size = from, lineAt = from;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::pread(fd, buf, sizeof(buf), size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            end = size;
            return false;
        }
        if (n == 0)
            break;
        const qint64 chunkAt = size;
        size += n;
        qsizetype from = 0;
        for (qsizetype e; (e = qsizetype(std::find(buf + from, buf + n, '\n') - buf)) < n; from = e + 1) {
            if (pending.isEmpty()) {
                line(QByteArray::fromRawData(buf + from, e - from), lineAt);
            } else {
                pending.append(buf + from, e - from);
                line(pending, lineAt);
                pending.clear();
            }
            lineAt = chunkAt + e + 1;
        }
        pending.append(buf + from, n - from);
    }
    end = size;
    if (rest)
        *rest = pending;
    return true;
}

// The id a record names, read from its text without taking the record apart (a record's
// keys are written in order, and none before "id" holds another object). Empty when it
// cannot be read so: the record is then read whole.
QByteArray idOf(const QByteArray& line)
{
    static const QByteArrayMatcher key(QByteArrayLiteral("\"id\":\""));
    const qsizetype i = key.indexIn(line);
    if (i < 0)
        return {};
    const qsizetype from = i + 6;
    const qsizetype end = line.indexOf('"', from);
    if (end < 0)
        return {};
    const QByteArray id = QByteArray::fromRawData(line.constData() + from, end - from);
    return id.contains('\\') ? QByteArray() : id;
}

void syncFolderOf(const QString& path)
{
    // A new or moved name must outlive a power cut as well as its content.
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

TPrintJournal::TPrintJournal(const QString& path)
    : m_path(path)
{
    openFile(true);
    QString why;
    if (m_fd < 0 || !load(why))
        setAside(why);
    else if (m_size == 0)
        startNew();
    else if (m_entries.isEmpty() && !m_hold.Active && m_size > m_headSize && m_fileWaiting == 0)
        cutBack();
}

void TPrintJournal::openFile(bool create)
{
    const QByteArray name = QFile::encodeName(m_path);
    const bool existed = QFileInfo::exists(m_path);
    m_fd = ::open(name.constData(), O_RDWR | (create ? O_CREAT : 0) | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        if (errno == EISDIR && create)
            return;   // set aside by the caller
        fail(QStringLiteral("açılamadı"));
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(m_fd);
        m_fd = -1;
        if (busy)
            throw EPrintingStopped(QStringLiteral("Yazdırma günlüğünü başka bir tarayıcı kullanıyor (%1); aynı klasörde "
                                                  "iki tarayıcı yazdıramaz, hiçbir fiş yazdırılmadı")
                                       .arg(QDir::toNativeSeparators(m_path)));
        fail(QStringLiteral("kilitlenemedi"));
    }
    ::fchmod(m_fd, 0600);
    if (!existed)
        syncFolderOf(m_path);
}

bool TPrintJournal::load(QString& why)
{
    // Read a piece at a time, each record as its line ends. The tickets begun in it are
    // only counted: a journal a long scan left waiting for its jobs is read back a part at
    // a time when it is gone through (ForEachUnsettled). Only the entries a release
    // opened (what a person settled) are kept, with what they said.
    QHash<QString, TEntry> released;          // by id
    QList<QPair<QString, qint64>> order;      // ids as released, with where
    qint64 begun = 0, done = 0;
    bool whole = true;
    auto record = [&](const QByteArray& line, qint64 lineAt) {
        const QJsonObject r = unsealed(line);
        if (r.isEmpty()) {
            if (whole)
                why = QStringLiteral("okunamayan kayıt var (%1. bayt)").arg(lineAt + 1);
            whole = false;
            return;
        }
        if (r.contains(QLatin1String("journal"))) {
            if (lineAt == 0) {
                m_identity = r.value(QLatin1String("journal")).toString();
                m_headSize = line.size() + 1;
            }
            return;
        }
        if (r.contains(QLatin1String("hold"))) {
            m_hold.Active = true;
            m_hold.Asked = r.value(QLatin1String("asked")).toBool();
            m_hold.Aside = r.value(QLatin1String("hold")).toString();
            m_hold.Why = r.value(QLatin1String("why")).toString();
            m_hold.Entries.clear();
            for (const QJsonValue& e : r.value(QLatin1String("entries")).toArray())
                m_hold.Entries.append(entryOf(e.toObject()));
            return;
        }
        if (r.contains(QLatin1String("release"))) {
            if (r.value(QLatin1String("release")).toString() == QLatin1String("printed"))
                for (TEntry e : std::as_const(m_hold.Entries)) {
                    e.Sent = true;   // marked by the next scan, not printed again
                    if (!released.contains(e.Id)) {
                        order.append({e.Id, lineAt});
                        released.insert(e.Id, e);
                    }
                }
            m_hold = THold();
            return;
        }
        const QString id = r.value(QLatin1String("id")).toString();
        if (id.isEmpty())
            return;
        if (r.contains(QLatin1String("marks"))) {
            ++begun;
            return;
        }
        const bool isDone = r.value(QLatin1String("done")).toBool();
        done += isDone;
        const auto it = released.find(id);
        if (it == released.end())
            return;
        if (isDone)
            released.erase(it);
        else if (r.value(QLatin1String("sent")).toBool())
            it->Sent = true;
        else if (r.value(QLatin1String("marked")).toBool())
            it->Sent = it->Marked = true;
        else if (r.contains(QLatin1String("job")))
            it->JobId = r.value(QLatin1String("job")).toInt();
    };
    qint64 size = 0;
    QByteArray pending;
    const bool read = readLines(m_fd, 0, record, size, &pending);
    m_size = m_loadedSize = size;
    if (!read) {
        why = QStringLiteral("okunamadı (%1)").arg(systemError());
        return false;
    }
    m_new = size == 0;
    // Nothing is written but whole lines: a piece after the last line end is a record
    // that was cut, and what it said is not known.
    if (!pending.isEmpty()) {
        why = QStringLiteral("son kaydı yarım kalmış");
        whole = false;
    }
    for (const auto& [id, at] : std::as_const(order)) {
        const auto it = released.constFind(id);
        if (it != released.constEnd()) {
            m_entries.append(*it);
            m_releasedAt.insert(id, at);
            released.erase(it);
        }
    }
    // Nothing begun is nothing waiting; as many settles as begins most likely settled all,
    // which the count tells (the journal is cut back then).
    if (begun == 0)
        m_fileWaiting = 0;
    else if (whole && done >= begun)
        fileWaiting();
    return whole;
}

qint64 TPrintJournal::readPart(qint64 from, qsizetype limit, const QString& only, QList<TEntry>& part, bool& ok) const
{
    part.clear();
    if (m_fd < 0 || from >= m_loadedSize)
        return m_loadedSize;
    const QByteArray onlyKey = only.toUtf8();
    QList<TEntry> begun;
    QList<bool> live;
    QHash<QByteArray, qsizetype> open;   // id: its place in begun while it is open
    qint64 next = m_loadedSize;
    bool collecting = true;
    auto record = [&](const QByteArray& line, qint64 at) {
        if (at >= m_loadedSize)
            collecting = false;   // begun since the opening: held in memory
        // Most records are of other tickets: known as such by their id alone.
        const QByteArray key = idOf(line);
        if (!key.isEmpty()) {
            const bool wanted = only.isEmpty() ? open.contains(key) : key == onlyKey;
            if (!wanted && !(collecting && only.isEmpty() && line.contains("\"marks\":")))
                return;
        }
        const QJsonObject r = unsealed(line);
        const QString id = r.value(QLatin1String("id")).toString();
        if (id.isEmpty() || (!only.isEmpty() && id != only))
            return;
        const QByteArray idKey = id.toUtf8();
        const auto it = open.find(idKey);
        if (r.contains(QLatin1String("marks"))) {
            if (it != open.end()) {
                m_again.insert(at);   // begun again while open: the first one stands
                return;
            }
            if (!collecting || m_again.contains(at))
                return;
            TEntry e = entryOf(r);
            e.At = at;
            open.insert(idKey, begun.size());
            begun.append(e);
            live.append(true);
            if (only.isEmpty() && begun.size() >= limit) {
                collecting = false;
                next = at + line.size() + 1;
            }
            return;
        }
        if (it == open.end())
            return;
        TEntry& e = begun[*it];
        if (r.value(QLatin1String("done")).toBool()) {
            live[*it] = false;
            open.erase(it);
        } else if (r.value(QLatin1String("sent")).toBool()) {
            e.Sent = true;
        } else if (r.value(QLatin1String("marked")).toBool()) {
            e.Sent = e.Marked = true;
            // Most of a long scan's tickets wait here for their jobs, and nearly all of
            // them complete: what they say is read back only for one the server lost.
            e.What.clear();
            e.Marks = QJsonObject();
            if (at >= m_loadedSize)
                live[*it] = false;   // marked since the opening: the next opening follows it
        } else if (r.contains(QLatin1String("job"))) {
            e.JobId = r.value(QLatin1String("job")).toInt();
        }
    };
    qint64 end = 0;
    if (!readLines(m_fd, from, record, end))
        ok = false;
    for (qsizetype i = 0; i < begun.size(); ++i)
        if (live.at(i) && !m_unwritten.contains(begun.at(i).Id))
            part.append(begun.at(i));
    return next;
}

qint64 TPrintJournal::partAt(qint64 from, qsizetype limit, QList<TEntry>& part, qsizetype& fromFile, bool& ok) const
{
    const qint64 next = m_fileWaiting == 0 ? m_loadedSize : readPart(from, limit, QString(), part, ok);
    if (m_fileWaiting == 0)
        part.clear();
    fromFile = part.size();
    // The entries a release in the file opened take their places among them.
    for (const TEntry& e : m_entries) {
        const auto at = m_releasedAt.constFind(e.Id);
        if (at == m_releasedAt.constEnd() || *at < from || *at >= next)
            continue;
        const auto after = std::find_if(part.cbegin(), part.cend(), [&](const TEntry& p) {
            return !m_releasedAt.contains(p.Id) ? p.At > *at : m_releasedAt.value(p.Id) > *at;
        });
        part.insert(after - part.cbegin(), e);
    }
    return next;
}

bool TPrintJournal::eachPart(qsizetype size, const std::function<void(const QList<TEntry>&, qsizetype)>& visit) const
{
    for (qint64 from = 0;;) {
        QList<TEntry> part;
        qsizetype fromFile = 0;
        bool ok = true;
        const qint64 next = partAt(from, size, part, fromFile, ok);
        if (!ok)
            return false;
        visit(part, fromFile);
        if (next >= m_loadedSize)
            return true;
        from = next;
    }
}

QList<TPrintJournal::TEntry> TPrintJournal::unsettled(bool& ok) const
{
    QList<TEntry> all;
    qsizetype fromFile = 0;
    ok = eachPart(kPartSize, [&](const QList<TEntry>& part, qsizetype n) {
        for (TEntry e : part) {
            const auto kept = m_part.constFind(e.Id);   // as this opening left it
            all.append(kept == m_part.constEnd() ? e : *kept);
        }
        fromFile += n;
    });
    if (!ok)
        return all;
    m_fileWaiting = fromFile;
    for (const TEntry& e : m_entries)
        if (!m_releasedAt.contains(e.Id))
            all.append(e);
    return all;
}

QList<TPrintJournal::TEntry> TPrintJournal::Unsettled() const
{
    bool ok = true;
    const QList<TEntry> all = unsettled(ok);
    if (!ok)
        fail(QStringLiteral("okunamadı"));
    return all;
}

qsizetype TPrintJournal::fileWaiting() const
{
    if (m_fileWaiting < 0) {
        qsizetype n = 0;
        if (eachPart(kPartSize, [&](const QList<TEntry>&, qsizetype fromFile) { n += fromFile; }))
            m_fileWaiting = n;
    }
    return m_fileWaiting;
}

void TPrintJournal::ForEachUnsettled(const std::function<void(const QList<TEntry>&)>& visit, qsizetype partSize)
{
    struct TEndPart {
        TPrintJournal& j;
        ~TEndPart()
        {
            j.m_part.clear();
            j.m_inPart = false;
        }
    } endPart{*this};
    m_part.clear();
    qsizetype left = 0;
    const bool ok = eachPart(std::max<qsizetype>(1, partSize), [&](const QList<TEntry>& part, qsizetype) {
        for (const TEntry& e : part)
            if (!m_releasedAt.contains(e.Id))
                m_part.insert(e.Id, e);
        m_inPart = true;
        if (!part.isEmpty())
            visit(part);
        m_inPart = false;
        left += m_part.size();   // those neither marked nor settled
        m_part.clear();
    });
    if (!ok)
        fail(QStringLiteral("okunamadı"));
    m_fileWaiting = left;
    QList<TEntry> recent;
    for (const TEntry& e : std::as_const(m_entries))
        if (!m_releasedAt.contains(e.Id))
            recent.append(e);
    for (qsizetype i = 0; i < recent.size(); i += std::max<qsizetype>(1, partSize))
        visit(recent.mid(i, std::max<qsizetype>(1, partSize)));
    if (m_entries.isEmpty() && m_marked == 0 && !m_hold.Active && m_fileWaiting == 0 && m_size > m_headSize)
        cutBack();
}

TPrintJournal::TWhere TPrintJournal::locate(const QString& id, TEntry*& entry)
{
    for (TEntry& e : m_entries)
        if (e.Id == id) {
            entry = &e;
            return TWhere::Memory;
        }
    auto it = m_part.find(id);
    if (it == m_part.end()) {
        // Outside a part an entry of the file is read back when asked for by its id.
        if (m_inPart || m_fileWaiting == 0)
            return TWhere::Nowhere;
        QList<TEntry> found;
        bool ok = true;
        readPart(0, 0, id, found, ok);
        if (found.isEmpty())
            return TWhere::Nowhere;
        it = m_part.insert(id, found.last());
    }
    entry = &*it;
    return TWhere::File;
}

void TPrintJournal::fileEntryDone(const QString& id)
{
    // Counted while it still stands in the file, when the count is not known yet.
    if (m_fileWaiting < 0 && !m_inPart)
        fileWaiting();
    if (m_fileWaiting > 0)
        --m_fileWaiting;
    m_part.remove(id);
}

void TPrintJournal::forgetFileEntries()
{
    m_loadedSize = m_size;
    m_fileWaiting = 0;
    m_again.clear();
    m_unwritten.clear();
    m_part.clear();
    m_releasedAt.clear();
}

void TPrintJournal::setAside(const QString& reason)
{
    QString why = reason;
    if (m_fd < 0)
        why = QStringLiteral("dosyanın yerinde bir klasör var");
    // What the readable records held stays held, with what an earlier hold held.
    QList<TEntry> held = m_hold.Entries;
    bool readable = true;
    for (const TEntry& e : unsettled(readable))
        held.append(wholeOrAsIs(e));
    QString aside = m_path + QStringLiteral(".Bozuk-") + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = m_path + QStringLiteral(".Bozuk-") + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss") +
                QStringLiteral("-%1").arg(n);
    if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(aside).constData()) != 0) {
        const int saved = errno;
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        errno = saved;
        fail(QStringLiteral("okunamıyor (%1) ve kenara alınamadı").arg(why));
    }
    syncFolderOf(m_path);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_entries.clear();
    m_releasedAt.clear();
    m_hold = THold();
    m_identity.clear();
    m_headSize = 0;
    m_size = 0;
    openFile(true);
    if (m_fd < 0)
        fail(QStringLiteral("açılamadı"));
    startNew();
    m_hold = {true, false, aside, why, held};
    writeHold();
}

void TPrintJournal::startNew()
{
    if (::ftruncate(m_fd, 0) != 0)
        fail(QStringLiteral("yazılamıyor"));
    m_size = 0;
    m_identity = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!append({{QStringLiteral("journal"), m_identity}}, true))
        fail(QStringLiteral("yazılamıyor"));
    m_headSize = m_size;
    m_new = true;
    forgetFileEntries();
}

void TPrintJournal::cutBack()
{
    if (m_headSize > 0 && ::ftruncate(m_fd, m_headSize) == 0) {
        m_size = m_headSize;
        forgetFileEntries();
    } else if (m_headSize == 0)
        startNew();   // a journal written before it had an identity
}

void TPrintJournal::writeHold()
{
    QJsonArray entries;
    for (const TEntry& e : std::as_const(m_hold.Entries))
        entries.append(entryRecord(e));
    if (!append({{QStringLiteral("hold"), m_hold.Aside}, {QStringLiteral("why"), m_hold.Why},
                 {QStringLiteral("asked"), m_hold.Asked}, {QStringLiteral("entries"), entries}},
                true))
        fail(QStringLiteral("yazılamıyor"));
}

void TPrintJournal::HoldMissing(const QString& why)
{
    for (const TEntry& e : Unsettled())
        m_hold.Entries.append(Whole(e));
    m_entries.clear();
    // What the file began is held now, not settled by this opening.
    m_releasedAt.clear();
    m_part.clear();
    m_loadedSize = m_headSize;
    m_fileWaiting = 0;
    m_hold.Active = true;
    m_hold.Why = why;
    writeHold();
}

void TPrintJournal::HoldAlso(const QList<TEntry>& found)
{
    if (!m_hold.Active)
        return;
    THold before = m_hold;
    for (const TEntry& e : found)
        if (std::none_of(m_hold.Entries.cbegin(), m_hold.Entries.cend(), [&](const TEntry& h) { return h.Id == e.Id; }))
            m_hold.Entries.append(e);
    m_hold.Asked = true;
    try {
        writeHold();
    } catch (...) {
        m_hold = before;
        throw;
    }
}

bool TPrintJournal::Release(bool printed)
{
    if (!m_hold.Active)
        return false;
    if (!append({{QStringLiteral("release"), printed ? QStringLiteral("printed") : QStringLiteral("reprint")}}, true))
        fail(QStringLiteral("yazılamıyor"));
    if (printed)
        for (TEntry e : std::as_const(m_hold.Entries)) {
            e.Sent = true;
            m_entries.append(e);
        }
    m_hold = THold();
    if (m_entries.isEmpty() && m_marked == 0 && fileWaiting() == 0)
        cutBack();
    return true;
}

bool TPrintJournal::readWhole(TEntry& e) const
{
    if (e.At < 0 || !e.What.isEmpty() || !e.Marks.isEmpty())
        return true;
    if (m_fd < 0)
        return false;
    QByteArray line;
    char buf[4096];
    for (qint64 at = e.At;;) {
        const ssize_t n = ::pread(m_fd, buf, sizeof(buf), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        const char* end = std::find(buf, buf + n, '\n');
        line.append(buf, end - buf);
        if (end < buf + n)
            break;
        at += n;
    }
    const QJsonObject r = unsealed(line);
    if (r.value(QLatin1String("id")).toString() != e.Id || !r.contains(QLatin1String("marks")))
        return false;
    e.What = r.value(QLatin1String("what")).toString();
    e.Marks = r.value(QLatin1String("marks")).toObject();
    return true;
}

TPrintJournal::TEntry TPrintJournal::wholeOrAsIs(const TEntry& e) const
{
    TEntry w = e;
    return readWhole(w) ? w : e;
}

TPrintJournal::TEntry TPrintJournal::Whole(const TEntry& e) const
{
    TEntry w = e;
    if (!readWhole(w)) {
        errno = EIO;
        fail(QStringLiteral("okunamadı"));
    }
    return w;
}

QString TPrintJournal::HoldText() const
{
    QStringList tickets;
    for (const TEntry& e : m_hold.Entries)
        tickets << e.What;
    const QString where = m_hold.Aside.isEmpty()
                              ? QString()
                              : QStringLiteral(" Eski günlük silinmedi, kenara alındı: %1.").arg(QDir::toNativeSeparators(m_hold.Aside));
    const QString which = tickets.isEmpty()
                              ? QStringLiteral(" Yazıcıya gönderilmiş ama işaretlenmemiş fişler olabilir.")
                              : QStringLiteral(" Yazdırılmış olabilecek fişler: %1.").arg(tickets.join("; "));
    return QStringLiteral("Yazdırma günlüğü güvenilir değil (%1): %2.%3%4 Bir fişin iki kez yazdırılmaması için "
                          "hiçbir fiş yazdırılmıyor. Yazıcılara bakıp program klasöründe \"ordivex "
                          "--yazdirma-gunlugu-coz yazdirildi\" (fişler çıktı; işaretlenir) ya da \"ordivex "
                          "--yazdirma-gunlugu-coz yazdirilmadi\" (yeniden yazdırılır) komutunu çalıştırın.")
        .arg(QDir::toNativeSeparators(m_path), m_hold.Why, where, which);
}

TPrintJournal::~TPrintJournal()
{
    if (m_fd >= 0)
        ::close(m_fd);   // also releases the lock
}

void TPrintJournal::fail(const QString& what) const
{
    throw EPrintingStopped(QStringLiteral("Yazdırma günlüğü %1 (%2): %3; hiçbir fiş yazdırılmadı")
                               .arg(what, QDir::toNativeSeparators(m_path), systemError()));
}

bool TPrintJournal::append(const QJsonObject& record, bool sync)
{
    const QByteArray line = sealed(record);
    if (writeAll(m_fd, line, m_size) && (!sync || ::fdatasync(m_fd) == 0)) {
        m_size += line.size();
        return true;
    }
    const int saved = errno;
    // A piece of the record must not join the next one.
    [[maybe_unused]] const int rc = ::ftruncate(m_fd, m_size);
    errno = saved;
    return false;
}

TPrintJournal::TEntry TPrintJournal::Begin(const QString& what, const QJsonObject& marks, bool syncWithCreated)
{
    const QString key = QString::fromLatin1(QUuid::createUuid().toRfc4122().toHex().left(12));
    TEntry e{JobNamePrefix(m_path) + key + QLatin1Char(' ') + markText(marks), what, marks, 0, false};
    e.ByName = !syncWithCreated;
    QJsonObject record{{QStringLiteral("id"), e.Id}, {QStringLiteral("what"), what}, {QStringLiteral("marks"), marks}};
    if (e.ByName)
        record.insert(QStringLiteral("byName"), true);
    if (!append(record, !syncWithCreated))
        throw EPrintingStopped(QStringLiteral("Yazdırma günlüğü yazılamıyor (%1): %2; %3 ve sonrası yazdırılmadı")
                                   .arg(QDir::toNativeSeparators(m_path), systemError(), what));
    m_entries.append(e);
    return e;
}

void TPrintJournal::Created(const QString& id, int jobId)
{
    TEntry* e = nullptr;
    if (locate(id, e) == TWhere::Nowhere)
        return;
    if (!append({{QStringLiteral("id"), id}, {QStringLiteral("job"), jobId}}, true))
        throw EPrintingStopped(QStringLiteral("Yazdırma günlüğü yazılamıyor (%1): %2; %3 ve sonrası yazdırılmadı")
                                   .arg(QDir::toNativeSeparators(m_path), systemError(), e->What));
    e->JobId = jobId;
}

void TPrintJournal::Sent(const QString& id)
{
    TEntry* e = nullptr;
    if (locate(id, e) == TWhere::Nowhere || e->Sent)
        return;
    e->Sent = true;
    append({{QStringLiteral("id"), id}, {QStringLiteral("sent"), true}}, false);
}

void TPrintJournal::forget(const QString& id, TWhere where, TEntry* entry)
{
    if (where == TWhere::Memory) {
        m_entries.removeAt(entry - m_entries.data());
        m_releasedAt.remove(id);
    } else {
        fileEntryDone(id);
    }
}

void TPrintJournal::Marked(const QString& id)
{
    TEntry* e = nullptr;
    const TWhere where = locate(id, e);
    if (where == TWhere::Nowhere || e->Marked)
        return;
    // Nothing more is done with it while this journal is open: the next opening reads it
    // back and follows its job. Only its count stays, so that what a scan holds does not
    // grow with the tickets it printed.
    forget(id, where, e);
    if (!append({{QStringLiteral("id"), id}, {QStringLiteral("marked"), true}}, false) && where == TWhere::File)
        m_unwritten.insert(id);   // the file still shows it waiting to be marked
    ++m_marked;
}

void TPrintJournal::Settle(const QString& id)
{
    TEntry* e = nullptr;
    const TWhere where = locate(id, e);
    if (where == TWhere::Nowhere)
        return;
    forget(id, where, e);
    // Whether the file still holds entries of its own is known once it was gone through
    // (in a part it is not: what is left is cut back at the end of it).
    const bool nothingLeft = m_entries.isEmpty() && m_marked == 0 && !m_hold.Active &&
                             (m_fileWaiting >= 0 || m_inPart ? m_fileWaiting == 0 : fileWaiting() == 0);
    // A settle that is lost settles again: marks already in change nothing.
    if (nothingLeft)
        cutBack();
    else if (!append({{QStringLiteral("id"), id}, {QStringLiteral("done"), true}}, false) && where == TWhere::File)
        m_unwritten.insert(id);
}

QString TPrintJournal::JobNamePrefix(const QString& journalPath)
{
    // The computer and the journal's place: scanners of other folders or computers on the
    // same printer server have other names, and it outlives the journal itself.
    const QByteArray who = (ComputerName() + QLatin1Char('\n') + QFileInfo(journalPath).absoluteFilePath()).toUtf8();
    return QStringLiteral("ordivex ") +
           QString::fromLatin1(QCryptographicHash::hash(who, QCryptographicHash::Md5).toHex().left(8)) + QLatin1Char(' ');
}

bool TPrintJournal::MarksOfJobName(const QString& name, QJsonObject& marks, bool* whole)
{
    const QStringList parts = name.split(QLatin1Char(' '));
    bool ok = parts.size() >= 5 && parts.at(0) == QLatin1String("ordivex");
    const qlonglong bill = ok ? parts.at(4).toLongLong(&ok) : 0;
    if (!ok)
        return false;
    const QString kind = parts.at(3);
    if (kind == QLatin1String("A") && parts.size() == 5) {
        marks = {{QStringLiteral("bill"), bill}};
        if (whole)
            *whole = true;
        return true;
    }
    if ((kind != QLatin1String("S") && kind != QLatin1String("P")) || parts.size() < 7 || parts.size() > 8)
        return false;
    const int place = parts.at(5).toInt(&ok);
    QJsonArray lines;
    for (const QString& range : parts.at(6).split(QLatin1Char(','))) {
        bool fromOk = false, toOk = false;
        const qlonglong from = range.section(QLatin1Char('-'), 0, 0).toLongLong(&fromOk);
        const qlonglong to = range.contains(QLatin1Char('-')) ? range.section(QLatin1Char('-'), 1).toLongLong(&toOk) : from;
        if (!ok || !fromOk || (range.contains(QLatin1Char('-')) && !toOk) || to < from || to - from > 100000)
            return false;
        for (qlonglong c = from; c <= to; ++c)
            lines.append(c);
    }
    const bool cut = parts.size() == 8;
    if (cut && parts.at(7) != QLatin1String("+"))
        return false;
    marks = {{QStringLiteral("lines"), lines},
             {QStringLiteral("order"), bill},
             {QStringLiteral("place"), place},
             {QStringLiteral("printer"), kind == QLatin1String("P")}};
    if (whole)
        *whole = !cut;
    return true;
}

QString TPrintJournal::PathFor(const QString& databaseFile, const QString& databaseName, const QString& folder)
{
    if (!databaseFile.isEmpty()) {
        const QFileInfo f(databaseFile);
        return f.absolutePath() + QLatin1Char('/') + f.completeBaseName() + QStringLiteral(".Yazdirma.Jnl");
    }
    QString name = databaseName;
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    QString dir = folder;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + (name.isEmpty() ? QStringLiteral("Sirket") : name) + QStringLiteral(".Yazdirma.Jnl");
}
