#include "PrintJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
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

} // namespace

TPrintJournal::TPrintJournal(const QString& path)
    : m_path(path)
{
    const QByteArray name = QFile::encodeName(path);
    const bool existed = QFileInfo::exists(path);
    m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
        fail(QStringLiteral("açılamadı"));
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(m_fd);
        m_fd = -1;
        if (busy)
            throw EPrintingStopped(QStringLiteral("Yazdırma günlüğünü başka bir tarayıcı kullanıyor (%1); aynı klasörde "
                                                  "iki tarayıcı yazdıramaz, hiçbir fiş yazdırılmadı")
                                       .arg(QDir::toNativeSeparators(path)));
        fail(QStringLiteral("kilitlenemedi"));
    }
    ::fchmod(m_fd, 0600);
    if (!existed) {
        // The new name must outlive a power cut as well as its content.
        const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }

    QByteArray content;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::pread(m_fd, buf, sizeof(buf), content.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(QStringLiteral("okunamadı"));
        if (n == 0)
            break;
        content.append(buf, n);
    }
    // A record cut short by a crash was never acted on: its ticket did not print.
    const qsizetype end = content.lastIndexOf('\n') + 1;
    if (end < content.size()) {
        content.truncate(end);
        if (::ftruncate(m_fd, end) != 0)
            fail(QStringLiteral("düzeltilemedi"));
    }
    m_size = content.size();

    for (const QByteArray& line : content.split('\n')) {
        const QJsonObject r = QJsonDocument::fromJson(line).object();
        const QString id = r.value(QLatin1String("id")).toString();
        if (id.isEmpty())
            continue;
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const TEntry& e) { return e.Id == id; });
        if (r.contains(QLatin1String("marks"))) {
            if (it == m_entries.end())
                m_entries.append({id, r.value(QLatin1String("what")).toString(), r.value(QLatin1String("marks")).toObject(),
                                  0, false});
        } else if (it != m_entries.end()) {
            if (r.value(QLatin1String("done")).toBool())
                m_entries.erase(it);
            else if (r.value(QLatin1String("sent")).toBool())
                it->Sent = true;
            else if (r.contains(QLatin1String("job")))
                it->JobId = r.value(QLatin1String("job")).toInt();
        }
    }
    if (m_entries.isEmpty() && m_size > 0 && ::ftruncate(m_fd, 0) == 0)
        m_size = 0;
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
    const QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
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
    TEntry e{QStringLiteral("ordivex-") + QUuid::createUuid().toString(QUuid::WithoutBraces), what, marks, 0, false};
    if (!append({{QStringLiteral("id"), e.Id}, {QStringLiteral("what"), what}, {QStringLiteral("marks"), marks}},
                !syncWithCreated))
        throw EPrintingStopped(QStringLiteral("Yazdırma günlüğü yazılamıyor (%1): %2; %3 ve sonrası yazdırılmadı")
                                   .arg(QDir::toNativeSeparators(m_path), systemError(), what));
    m_entries.append(e);
    return e;
}

void TPrintJournal::Created(const QString& id, int jobId)
{
    for (TEntry& e : m_entries)
        if (e.Id == id) {
            if (!append({{QStringLiteral("id"), id}, {QStringLiteral("job"), jobId}}, true))
                throw EPrintingStopped(QStringLiteral("Yazdırma günlüğü yazılamıyor (%1): %2; %3 ve sonrası yazdırılmadı")
                                           .arg(QDir::toNativeSeparators(m_path), systemError(), e.What));
            e.JobId = jobId;
        }
}

void TPrintJournal::Sent(const QString& id)
{
    for (TEntry& e : m_entries)
        if (e.Id == id && !e.Sent) {
            e.Sent = true;
            append({{QStringLiteral("id"), id}, {QStringLiteral("sent"), true}}, false);
        }
}

void TPrintJournal::Settle(const QString& id)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const TEntry& e) { return e.Id == id; });
    if (it == m_entries.end())
        return;
    m_entries.erase(it);
    // A settle that is lost settles again: marks already in change nothing.
    if (m_entries.isEmpty() && ::ftruncate(m_fd, 0) == 0)
        m_size = 0;
    else
        append({{QStringLiteral("id"), id}, {QStringLiteral("done"), true}}, false);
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
