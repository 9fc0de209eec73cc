/*
 * Runs FTP operations over one libcurl easy handle held in Impl. Each operation goes through
 * prepare(), which checks host and path, resets the handle's options and sets the common ones; the
 * operation then adds its own options and calls perform(). That order matters, because an option
 * set before prepare() is lost in the reset. perform() and fail() leave the outcome in m_lastCode
 * and m_lastError, which LastWasNotFound() and the callers read afterwards. Listings are collected
 * in memory and parsed into entries, while downloads and uploads stream through a QFile.
 */
#include "FtpClient.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <string>

namespace {

void GlobalInit()
{
    // Clients may be created on several threads; call_once makes the process-wide set-up run a
    // single time and the others wait for it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t WriteToBuffer(char* data, size_t size, size_t count, void* user)
{
    // libcurl treats a return value other than the byte count it offered as a write error, so the
    // full count is returned once the bytes are appended.
    static_cast<QByteArray*>(user)->append(data, qsizetype(size * count));
    return size * count;
}

// What a request without a body would otherwise print (size and date lines).
size_t Discard(char*, size_t size, size_t count, void*)
{
    // Claiming all the bytes keeps the transfer going although nothing is stored.
    return size * count;
}

size_t WriteToFile(char* data, size_t size, size_t count, void* user)
{
    // QFile::write gives -1 on failure; turned into 0 it is a short count, which makes libcurl
    // stop with a write error.
    const qint64 written = static_cast<QFile*>(user)->write(data, qint64(size * count));
    return written < 0 ? 0 : size_t(written);
}

size_t ReadFromFile(char* data, size_t size, size_t count, void* user)
{
    // 0 at the end of the file tells libcurl the upload is complete, so a read error must not look
    // the same: it aborts the transfer instead.
    const qint64 read = static_cast<QFile*>(user)->read(data, qint64(size * count));
    return read < 0 ? CURL_READFUNC_ABORT : size_t(read);
}

// Each path segment percent-encoded, so that blanks, '#', '?' or '%' in a name stay
// part of the name. A leading '/' (a path from the server's root) becomes "%2F".
QByteArray EncodePath(CURL* curl, const QString& path)
{
    // "/a b/c#1" becomes "%2Fa%20b/c%231": the root slash is encoded, the separating slashes stay
    // as they are.
    QByteArray out;
    QString rest = path;
    if (rest.startsWith(u'/')) {
        out = "%2F";
        rest.remove(0, 1);
    }
    const QStringList parts = rest.split(u'/');
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += '/';
        const QByteArray raw = parts[i].toUtf8();
        // The separator is already written, so "a//b" keeps both slashes.
        if (raw.isEmpty())
            continue;
        char* esc = curl_easy_escape(curl, raw.constData(), int(raw.size()));
        out += esc;
        curl_free(esc);
    }
    return out;
}

bool HostIsValid(const QString& host)
{
    // '/', '@' and '[' do not match, so a host text cannot spill into another part of the URL, and
    // a bracketed IPv6 address is refused.
    static const QRegularExpression re(QStringLiteral(R"(^[A-Za-z0-9][A-Za-z0-9.\-]*(:[0-9]{1,5})?$)"));
    return re.match(host).hasMatch();
}

} // namespace

// libcurl writes into errbuf during a transfer and keeps only its address, so the buffer lives
// here beside the handle and not on a method's stack.
struct TFtpClient::Impl {
    CURL* curl = nullptr;
    char errbuf[CURL_ERROR_SIZE] = {};
    QByteArray url;
    QByteArray user;
    QByteArray password;
};

TFtpClient::TFtpClient() : d(new Impl)
{
    GlobalInit();
    // A null handle is not reported here; prepare() turns it into an error at the first operation.
    d->curl = curl_easy_init();
}

TFtpClient::~TFtpClient()
{
    Disconnect();
    delete d;
}

// Checks UTF-16 units one by one. An empty path passes, and so do letters outside ASCII, which are
// sent as UTF-8.
bool TFtpClient::PathIsSendable(const QString& path)
{
    for (QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

QString TFtpClient::mask(const QString& text) const
{
    QString out = text;
    // Too short a password would mask ordinary letters of every message.
    if (m_config.password.size() >= 3)
        out.replace(m_config.password, QStringLiteral("*****"));
    return out;
}

// Every failure text is stored through here, so the masking is applied in one place. It returns
// false so that callers can end with "return fail(...)".
bool TFtpClient::fail(int code, const QString& text)
{
    m_lastCode = code;
    m_lastError = mask(text);
    return false;
}

bool TFtpClient::LastWasNotFound() const
{
    return m_lastCode == CURLE_REMOTE_FILE_NOT_FOUND;
}

// Must come first in each operation: the reset removes what the previous one set, such as an
// upload flag or a custom command. False means the request was not set up and perform() must not
// follow.
bool TFtpClient::prepare(const QString& remotePath, bool isDir)
{
    if (!d->curl)
        return fail(CURLE_FAILED_INIT, QStringLiteral("libcurl could not be initialised"));
    if (!HostIsValid(m_config.host))
        return fail(CURLE_URL_MALFORMAT, QStringLiteral("Invalid FTP host name: \"%1\"").arg(m_config.host));
    if (!PathIsSendable(remotePath))
        return fail(CURLE_URL_MALFORMAT, QStringLiteral("Control character in remote path"));
    CURL* c = d->curl;
    // Resetting the options keeps the open connection for the next transfer.
    curl_easy_reset(c);
    // With port 21 and the folder "a b", the text after the host is ":21/a%20b/". A port written
    // in the host takes precedence over m_config.port.
    QByteArray url = "ftp://" + m_config.host.toUtf8();
    if (!m_config.host.contains(u':'))
        url += ':' + QByteArray::number(m_config.port);
    url += '/' + EncodePath(c, remotePath);
    // The closing slash is what makes libcurl list a folder rather than retrieve a file of that
    // name.
    if (isDir && !remotePath.isEmpty() && !url.endsWith('/'))
        url += '/';
    d->url = url;
    d->user = m_config.user.toUtf8();
    d->password = m_config.password.toUtf8();
    // perform() prefers this text, so one left from an earlier failure would be reported for the
    // new one.
    d->errbuf[0] = 0;
    curl_easy_setopt(c, CURLOPT_URL, d->url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c, CURLOPT_USERNAME, d->user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, d->password.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, d->errbuf);
    // Keeps libcurl from using signals for its time-outs, which would disturb a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(m_config.timeoutMs));
    // This option counts whole seconds: 15000 ms gives 15, and 500 ms would give 0, so the least
    // is 1.
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(std::max(1, m_config.timeoutMs / 1000)));
    // Together with the next option: less than one byte a second for that long ends the transfer.
    // A long transfer that keeps moving has no limit on its total time.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(std::max(1, m_config.timeoutMs / 1000)));
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(c, CURLOPT_FTP_USE_EPSV, 1L);   // passive transfers (EPSV, then PASV)
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);   // binary
    // With 1 the session goes on unencrypted when the server refuses TLS; with 2 or more the
    // request fails instead.
    const long ssl = m_config.tls >= 2 ? long(CURLUSESSL_ALL) : m_config.tls == 1 ? long(CURLUSESSL_TRY) : long(CURLUSESSL_NONE);
    curl_easy_setopt(c, CURLOPT_USE_SSL, ssl);
    // libcurl's default would write to standard output. List() and Download() replace this with
    // their own receiver.
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Discard);
    return true;
}

bool TFtpClient::perform()
{
    const CURLcode res = curl_easy_perform(d->curl);
    if (res == CURLE_OK) {
        m_lastCode = 0;
        m_lastError.clear();
        return true;
    }
    // The error buffer usually has the more specific text; it can be empty, and then the general
    // text of the code is used.
    QString text = QString::fromUtf8(d->errbuf).trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(curl_easy_strerror(res));
    return fail(res, text);
}

bool TFtpClient::Connect(const TFtpConfig& config)
{
    // Dropping the old connection first makes the test below a real log-in with the new settings.
    Disconnect();
    m_config = config;
    if (m_config.host.isEmpty())
        return fail(CURLE_URL_MALFORMAT, QStringLiteral("No FTP host given"));
    // Without a file the request logs in and ends: the log-in is the test.
    if (!prepare(QString(), true))
        return false;
    curl_easy_setopt(d->curl, CURLOPT_NOBODY, 1L);
    // Only Connect() and Disconnect() change this flag; a transfer that fails later leaves it as
    // it is.
    m_connected = perform();
    return m_connected;
}

void TFtpClient::Disconnect()
{
    // Cleaning up the handle sends QUIT on the open connection.
    if (d->curl)
        curl_easy_cleanup(d->curl);
    // A new handle is made at once, so prepare() has one to work with. m_config is kept, and a
    // later operation would log in again with it.
    d->curl = curl_easy_init();
    m_connected = false;
}

bool TFtpClient::List(const QString& remoteDir, QList<TFtpEntry>& entries)
{
    entries.clear();
    QByteArray body;
    if (!prepare(remoteDir, true))
        return false;
    curl_easy_setopt(d->curl, CURLOPT_CUSTOMREQUEST, "MLSD");
    curl_easy_setopt(d->curl, CURLOPT_WRITEFUNCTION, WriteToBuffer);
    curl_easy_setopt(d->curl, CURLOPT_WRITEDATA, &body);
    if (perform()) {
        entries = ParseMlsd(body);
        return true;
    }
    // 500 and 502 mean the server does not know or support the command. Other replies, such as 550
    // for a missing folder, are real failures and keep the error perform() stored.
    long response = 0;
    curl_easy_getinfo(d->curl, CURLINFO_RESPONSE_CODE, &response);
    if (response != 500 && response != 502)
        return false;
    // A server without MLSD: the classic listing.
    body.clear();
    // Preparing again drops the MLSD request, so libcurl sends its usual LIST.
    if (!prepare(remoteDir, true))
        return false;
    curl_easy_setopt(d->curl, CURLOPT_WRITEFUNCTION, WriteToBuffer);
    curl_easy_setopt(d->curl, CURLOPT_WRITEDATA, &body);
    if (!perform())
        return false;
    entries = ParseList(body);
    return true;
}

bool TFtpClient::Download(const QString& remotePath, const QString& localPath)
{
    // Comes before the file is opened, so a refused host or path leaves an existing local file
    // untouched.
    if (!prepare(remotePath, false))
        return false;
    QFile out(localPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(CURLE_WRITE_ERROR, localPath + QStringLiteral(": ") + out.errorString());
    curl_easy_setopt(d->curl, CURLOPT_WRITEFUNCTION, WriteToFile);
    curl_easy_setopt(d->curl, CURLOPT_WRITEDATA, &out);
    const bool ok = perform();
    // QFile buffers its writes, so a full disk may show only here. When the transfer itself
    // failed, its error is kept.
    if (!out.flush() && ok)
        return fail(CURLE_WRITE_ERROR, localPath + QStringLiteral(": ") + out.errorString());
    out.close();
    return ok;
}

bool TFtpClient::Upload(const QString& localPath, const QString& remotePath)
{
    QFile in(localPath);
    if (!in.open(QIODevice::ReadOnly))
        return fail(CURLE_READ_ERROR, localPath + QStringLiteral(": ") + in.errorString());
    if (!prepare(remotePath, false))
        return false;
    curl_easy_setopt(d->curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(d->curl, CURLOPT_READFUNCTION, ReadFromFile);
    curl_easy_setopt(d->curl, CURLOPT_READDATA, &in);
    // Tells libcurl how many bytes to expect; the _LARGE option takes sizes above 2 GB.
    curl_easy_setopt(d->curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(in.size()));
    return perform();
}

// Sends raw commands over the control connection with no transfer after them. A refused command
// stops the list and fails the call, unless it starts with "*".
bool TFtpClient::quote(const QList<QByteArray>& commands)
{
    if (!prepare(QString(), true))
        return false;
    curl_slist* list = nullptr;
    for (const QByteArray& cmd : commands)
        list = curl_slist_append(list, cmd.constData());
    curl_easy_setopt(d->curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(d->curl, CURLOPT_QUOTE, list);
    const bool ok = perform();
    // libcurl keeps the pointer without copying the list, so the option is cleared before the list
    // is freed, and the list is freed only after perform().
    curl_easy_setopt(d->curl, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(list);
    return ok;
}

bool TFtpClient::Rename(const QString& from, const QString& to)
{
    // quote() prepares an empty path, so the check in prepare() does not see these two; they go
    // into the commands as they are.
    if (!PathIsSendable(from) || !PathIsSendable(to))
        return fail(CURLE_URL_MALFORMAT, QStringLiteral("Control character in remote path"));
    // RNTO must directly follow RNFR; if RNFR is refused, RNTO is not sent.
    return quote({"RNFR " + from.toUtf8(), "RNTO " + to.toUtf8()});
}

bool TFtpClient::MakeDir(const QString& remoteDir)
{
    if (!PathIsSendable(remoteDir))
        return fail(CURLE_URL_MALFORMAT, QStringLiteral("Control character in remote path"));
    // One MKD per level; "*" lets a level that exists already pass.
    QList<QByteArray> commands;
    // "a/b/c" gives MKD for "a", "a/b" and "a/b/c", parents first. A leading slash is kept, so the
    // levels count from the root.
    QString path = remoteDir.startsWith(u'/') ? QStringLiteral("/") : QString();
    for (const QString& part : remoteDir.split(u'/', Qt::SkipEmptyParts)) {
        path += part;
        commands.append("*MKD " + path.toUtf8());
        path += u'/';
    }
    // "" and "/" name no level to create; this succeeds without contacting the server.
    if (commands.isEmpty())
        return true;
    return quote(commands);
}

int TFtpClient::FileExists(const QString& remotePath)
{
    if (!prepare(remotePath, false))
        return -1;
    // Asks about the file without fetching its content.
    curl_easy_setopt(d->curl, CURLOPT_NOBODY, 1L);
    if (perform())
        return 1;
    // Only a clear "not found" counts as 0; a lost connection or a refused log-in gives -1.
    return LastWasNotFound() ? 0 : -1;
}

QList<TFtpEntry> TFtpClient::ParseMlsd(const QByteArray& text)
{
    QList<TFtpEntry> entries;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // "fact=value;fact=value; name": the name is everything after the first blank.
        const qsizetype blank = line.indexOf(' ');
        // Skips lines without facts before the blank, and the empty piece after the last line
        // break.
        if (blank <= 0)
            continue;
        TFtpEntry e;
        e.name = QString::fromUtf8(line.mid(blank + 1));
        QString type;
        // "type=file;size=12; a b.txt" yields the type "file" and the name "a b.txt". The piece
        // after the last ';' is empty and has no '=', so it is passed over.
        for (const QByteArray& fact : line.left(blank).split(';')) {
            const qsizetype eq = fact.indexOf('=');
            if (eq > 0 && fact.left(eq).compare("type", Qt::CaseInsensitive) == 0)
                type = QString::fromUtf8(fact.mid(eq + 1)).toLower();
        }
        // The type is tested as well as the name, because a server may give the listed folder or
        // its parent under another name.
        if (type == QLatin1String("cdir") || type == QLatin1String("pdir") || e.name == QLatin1String(".") ||
            e.name == QLatin1String(".."))
            continue;
        e.isDir = type == QLatin1String("dir");
        // Tested by prefix, since the link's target may follow the type. A link has isDir false
        // even when it points to a folder.
        e.isLink = type.startsWith(QLatin1String("os.unix=slink")) || type.startsWith(QLatin1String("os.unix=symlink"));
        entries.append(e);
    }
    return entries;
}

QList<TFtpEntry> TFtpClient::ParseList(const QByteArray& text)
{
    // Eight columns come before the name, and just one blank is taken after them, so further
    // blanks belong to the name. Lines such as "total 12" do not match and are skipped.
    QList<TFtpEntry> entries;
    // "drwxr-xr-x 2 owner group 4096 Jan  1 10:00 name" (or "-> target" for a link).
    static const QRegularExpression re(QStringLiteral(R"(^([dl\-])\S*\s+\S+\s+\S+\s+\S+\s+\S+\s+\S+\s+\S+\s+\S+\s(.*)$)"));
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QRegularExpressionMatch m = re.match(QString::fromUtf8(line));
        if (!m.hasMatch())
            continue;
        TFtpEntry e;
        e.name = m.captured(2);
        e.isDir = m.captured(1) == QLatin1String("d");
        e.isLink = m.captured(1) == QLatin1String("l");
        if (e.isLink) {
            // "cur -> v2" is stored as "cur"; the target is dropped.
            const qsizetype arrow = e.name.indexOf(QLatin1String(" -> "));
            if (arrow >= 0)
                e.name.truncate(arrow);
        }
        if (e.name == QLatin1String(".") || e.name == QLatin1String(".."))
            continue;
        entries.append(e);
    }
    return entries;
}
