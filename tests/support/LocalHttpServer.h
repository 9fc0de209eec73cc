#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of the HTTP clients. It listens on a
// free port from construction to destruction, serves on its own thread (the clients
// under test block the test's thread while they wait for the reply), records every
// request and answers each from a handler, or with the fixed reply when none is set.
// One request per connection; the connection is closed after the reply.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

class TLocalHttpServer {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // The value of the first header of that name (any letter case); empty when none.
        QByteArray header(const QByteArray& name) const;
    };
    struct Response {
        int status = 200;
        QByteArray contentType = "text/xml; charset=utf-8";
        QByteArray body;
        // Further header lines of the reply (name, value).
        QList<QPair<QByteArray, QByteArray>> headers;
    };
    using Handler = std::function<Response(const Request&)>;

    TLocalHttpServer();
    ~TLocalHttpServer();
    TLocalHttpServer(const TLocalHttpServer&) = delete;
    TLocalHttpServer& operator=(const TLocalHttpServer&) = delete;

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>" + path.
    QString url(const QString& path = QStringLiteral("/")) const;

    // The reply to every request from now on.
    void setResponse(const Response& response);
    void setResponse(int status, const QByteArray& body);
    // Answers each request through the handler (called on the server's thread).
    void setHandler(Handler handler);

    QList<Request> requests() const;
    void clearRequests();

private:
    void serve();
    void handle(int client);

    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    Handler m_handler;
    Response m_response;
    QList<Request> m_requests;
};
