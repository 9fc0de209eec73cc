/*
 * Answers HTTP requests on a background thread, so that a client may block the test's own thread
 * while it waits. The constructor opens the listening socket and then starts serve(), which takes
 * one connection at a time and passes it to handle(); that reads the request, records it, picks
 * the reply and sends it. The test and the server thread share the handler, the fixed response and
 * the request list, all used under m_mutex. The destructor sets m_stop and joins the thread before
 * it closes the socket.
 */
#include "LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

bool sendAll(int fd, const QByteArray& data)
{
    // send() may take only part of the data, so the loop goes on from what was sent. MSG_NOSIGNAL
    // turns a closed connection into an error return; without it SIGPIPE could end the test
    // program.
    qsizetype sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

} // namespace

QByteArray TLocalHttpServer::Request::header(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

TLocalHttpServer::TLocalHttpServer()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0)
        throw std::runtime_error("TLocalHttpServer: socket failed");
    const int on = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, 16) != 0) {
        ::close(m_listen);
        throw std::runtime_error("TLocalHttpServer: bind/listen failed");
    }
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    // Started last: the socket and port are set by then, and a throw above leaves no thread
    // behind.
    m_thread = std::thread([this] { serve(); });
}

TLocalHttpServer::~TLocalHttpServer()
{
    // serve() sees the flag after its current 50 ms poll or the request in hand. The socket stays
    // open until the join because the thread still uses it.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_listen);
}

QString TLocalHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void TLocalHttpServer::setResponse(const Response& response)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_response = response;
    // handle() prefers a handler to the fixed reply, so an old handler has to go for this reply to
    // count.
    m_handler = nullptr;
}

void TLocalHttpServer::setResponse(int status, const QByteArray& body)
{
    Response r;
    r.status = status;
    r.body = body;
    setResponse(r);
}

void TLocalHttpServer::setHandler(Handler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handler = std::move(handler);
}

QList<TLocalHttpServer::Request> TLocalHttpServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void TLocalHttpServer::clearRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
}

void TLocalHttpServer::serve()
{
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        // The short timeout brings the loop back to m_stop even when no client connects.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        handle(client);
        ::close(client);
    }
}

void TLocalHttpServer::handle(int client)
{
    QByteArray data;
    qsizetype headerEnd = -1;
    qsizetype contentLength = 0;
    char buffer[4096];
    // Reads until the head and the announced body are in, or the client stops sending.
    for (;;) {
        // The 4 is the blank line "\r\n\r\n": a 60-byte head with Content-Length 10 is complete at
        // 74 bytes.
        if (headerEnd >= 0 && data.size() >= headerEnd + 4 + contentLength)
            break;
        pollfd p{client, POLLIN, 0};
        // A client silent for five seconds is dropped without a reply, and its request is not
        // recorded.
        if (::poll(&p, 1, 5000) <= 0)
            return;
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        data.append(buffer, n);
        if (headerEnd < 0) {
            // Searches all data so far, so an end of head split over two reads is still found.
            headerEnd = data.indexOf("\r\n\r\n");
            if (headerEnd >= 0) {
                for (const QByteArray& line : data.left(headerEnd).split('\n')) {
                    const qsizetype colon = line.indexOf(':');
                    if (colon > 0 && line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
                        contentLength = line.mid(colon + 1).trimmed().toLongLong();
                }
            }
        }
    }

    Request request;
    const QList<QByteArray> lines = data.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    request.body = data.mid(headerEnd + 4, contentLength);

    Response response;
    {
        // The handler runs with m_mutex held, so it must not call setResponse, setHandler,
        // requests or clearRequests on this server. Recording comes before the reply, so a client
        // that has its answer finds its request in requests().
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.append(request);
        response = m_handler ? m_handler(request) : m_response;
    }
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonOf(response.status) + "\r\n";
    reply += "Content-Type: " + response.contentType + "\r\n";
    reply += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto& h : response.headers)
        reply += h.first + ": " + h.second + "\r\n";
    reply += "Connection: close\r\n\r\n";
    reply += response.body;
    sendAll(client, reply);
}
