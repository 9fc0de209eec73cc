#pragma once
// A small FTP client over libcurl: log-in check, listing, download, upload, rename,
// folder creation and an existence check. One easy handle per client, so consecutive
// operations reuse the same control connection.
//
// Paths are relative to the folder the server puts the account in after the log-in
// ("Qumel/Qumel/FR3/ADISYON.FR3"). The client never changes the server's current
// folder: every command carries its full path, so no operation depends on another.
// The user name and password travel only in their own libcurl options, never in a
// URL, and no error text of the client carries the password.
#include <QByteArray>
#include <QList>
#include <QString>

struct TFtpConfig {
    QString host;        // name or IPv4 address, optionally ":port"
    int port = 21;       // used when the host carries no port
    QString user;
    QString password;
    // Explicit TLS (AUTH TLS): 0 never, 1 when the server offers it, 2 required.
    int tls = 0;
    int timeoutMs = 15000;   // connect time-out, and the longest a transfer may stall
};

struct TFtpEntry {
    QString name;
    bool isDir = false;
    bool isLink = false;     // a symbolic link (never followed)
};

class TFtpClient {
public:
    TFtpClient();
    ~TFtpClient();
    TFtpClient(const TFtpClient&) = delete;
    TFtpClient& operator=(const TFtpClient&) = delete;

    // Logs in with the configuration; false with LastError() when the server cannot be
    // reached or refuses the log-in.
    bool Connect(const TFtpConfig& config);
    // Closes the control connection (QUIT).
    void Disconnect();
    bool Connected() const { return m_connected; }
    const TFtpConfig& Config() const { return m_config; }

    // The entries of the remote folder ("" is the log-in folder), "." and ".." left out.
    bool List(const QString& remoteDir, QList<TFtpEntry>& entries);
    // Retrieves the remote file into the local file (created or replaced). On failure
    // the local file may hold part of the transfer; the caller removes it.
    bool Download(const QString& remotePath, const QString& localPath);
    // Stores the local file under the remote path, replacing a file there.
    bool Upload(const QString& localPath, const QString& remotePath);
    // RNFR/RNTO.
    bool Rename(const QString& from, const QString& to);
    // Creates the folder and the missing folders above it. A level the server refuses
    // (most often because it exists) is passed over; false only when the server could
    // not be reached.
    bool MakeDir(const QString& remoteDir);
    // 1 when the remote file exists, 0 when the server says it does not, -1 when that
    // cannot be told (LastError() says why).
    int FileExists(const QString& remotePath);

    // The last failure: libcurl's code and a text for the user (password masked).
    int LastCode() const { return m_lastCode; }
    QString LastError() const { return m_lastError; }
    // The last failure was the server's "no such file".
    bool LastWasNotFound() const;

    // MLSD lines (or a Unix "ls -l" style LIST when the server has no MLSD) as entries.
    static QList<TFtpEntry> ParseMlsd(const QByteArray& text);
    static QList<TFtpEntry> ParseList(const QByteArray& text);
    // A path is refused when a control character (CR/LF would start a new command)
    // or a NUL is in it.
    static bool PathIsSendable(const QString& path);

private:
    struct Impl;
    bool prepare(const QString& remotePath, bool isDir);
    bool perform();
    bool fail(int code, const QString& text);
    QString mask(const QString& text) const;
    bool quote(const QList<QByteArray>& commands);

    Impl* d;
    TFtpConfig m_config;
    bool m_connected = false;
    int m_lastCode = 0;
    QString m_lastError;
};
