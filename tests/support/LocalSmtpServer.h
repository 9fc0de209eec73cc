#pragma once
// A real SMTP server on 127.0.0.1 for one test: Python's aiosmtpd (Debian package
// python3-aiosmtpd) on a free port, with one account that every mail must log in with,
// in one of three security modes:
//   Plain     - no STARTTLS; AUTH accepted without encryption
//   StartTls  - STARTTLS offered; AUTH only after it
//   Implicit  - TLS from the first byte (the port is a TLS port)
// The certificate is made for 127.0.0.1 at test time (openssl) and serves as its own
// authority: caFile() is what a client must trust.
//
// Every mail received is kept as a file; the server's log lists the connections, the
// log-ins (with whether the connection was encrypted) and the mails. It is stopped when
// the object goes away.
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TLocalSmtpServer {
public:
    enum class TMode { Plain, StartTls, Implicit };

    struct TReceived {
        QString MailFrom;
        QStringList RcptTo;
        QByteArray Content;   // the message as it arrived (after the dot-unstuffing)
    };

    explicit TLocalSmtpServer(TMode mode, const QString& user = QStringLiteral("rapor@example.org"),
                              const QString& password = QStringLiteral("Gizli-Smtp-Parola-5519"));
    ~TLocalSmtpServer();

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    // The PEM file of the server's certificate.
    static QString caFile();

    // Connections accepted so far (a STARTTLS upgrade is not a new one).
    int connections() const;
    // The log-ins attempted: one entry per AUTH command, "tls" or "plain".
    QStringList logins() const;
    // The mails received, oldest first.
    QList<TReceived> received() const;
    // The server's whole log (commands it saw, without credentials).
    QStringList log() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_user;
    QString m_password;
    int m_port = 0;
};
