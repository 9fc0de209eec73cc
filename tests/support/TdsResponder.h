#pragma once
// A stand-in SQL Server on 127.0.0.1 for one test: tds_responder.py beside this file,
// reached through the real FreeTDS ODBC driver and Qt's ODBC plugin. It records every
// request and answers with the rules the test sets (see the script's header).
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TTdsResponder {
public:
    // Starts the server and waits until it listens; throws std::runtime_error otherwise.
    TTdsResponder();
    ~TTdsResponder();

    int port() const { return m_port; }
    // "127.0.0.1,<port>", the server name form of the connection settings.
    QString serverName() const { return QStringLiteral("127.0.0.1,") + QString::number(m_port); }
    // The suite's stored form of a connection to this server.
    QString connectionString(const QString& database, const QString& password = QStringLiteral("Sifre-1")) const;

    // Replaces the answer rules; the first rule whose pattern matches a statement answers it.
    void setRules(const QJsonArray& rules);
    void addRule(const QString& pattern, const QJsonValue& reply);
    // A rule that answers one statement only; later ones go on to the rules after it.
    void addRuleOnce(const QString& pattern, const QJsonValue& reply);
    // Refuses every login from now on with the server's error (18456 for a wrong login
    // or password).
    void refuseLogins(int number, const QString& message);
    // A server that stops answering: "prelogin" (a connection is accepted and nothing is
    // answered), "after-login" (the login is accepted, then nothing, not even the
    // client's attention); an empty mode answers again.
    void setSilence(const QString& mode);
    // Replies that end the connection: after the first packet of a result set, or once
    // the statement is answered.
    static QJsonObject dropMidResult() { return QJsonObject{{"drop", "mid-result"}}; }
    static QJsonObject dropAfter() { return QJsonObject{{"drop", "after"}}; }
    // rows: one array of values a row (decimals as text "12.50", date-times as
    // "yyyy-mm-dd hh:mm:ss").
    static QJsonObject resultSet(const QJsonArray& columns, const QList<QJsonArray>& rows);
    static QJsonObject column(const QString& name, const QString& type);

    // Every request so far, in arrival order.
    QJsonArray requests() const;
    QJsonArray requestsOf(const QString& kind) const;
    // The texts of the batches and calls so far.
    QStringList statements() const;
    void clearRequests();

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QJsonArray m_rules;
    QJsonObject m_extra;   // what the script holds beside the rules
    int m_port = 0;
};
