#pragma once
// A real FTP server on 127.0.0.1 for one test: Python's pyftpdlib serving a temporary
// root folder to one user with a password, on a free port the server picks itself.
// It is stopped (killed) when the object goes away.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class TLocalFtpServer {
public:
    // Starts the server and waits until it listens; throws std::runtime_error when it
    // cannot be started (python3 or pyftpdlib missing).
    TLocalFtpServer(const QString& user = QStringLiteral("ftpuser"),
                    const QString& password = QStringLiteral("Gizli-Ftp-Parola-7731"));
    ~TLocalFtpServer();

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    // "127.0.0.1:<port>", the form of the host setting.
    QString hostAndPort() const { return host() + u':' + QString::number(m_port); }
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    // The server's root folder on disk; what the server holds is read and written here.
    QString root() const { return m_root.path(); }

    // A file under the root (folders made as needed) and its content.
    void putFile(const QString& relative, const QByteArray& content) const;
    QByteArray fileContent(const QString& relative) const;
    bool exists(const QString& relative) const;

    // A port on 127.0.0.1 on which nothing listens.
    static int closedPort();

private:
    QTemporaryDir m_scriptDir;
    QTemporaryDir m_root;
    QProcess m_process;
    QString m_user;
    QString m_password;
    int m_port = 0;
};
