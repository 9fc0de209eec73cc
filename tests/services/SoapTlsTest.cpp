// The SOAP transport verifies the server's certificate: a service behind a
// certificate that no known authority signed is refused before anything is sent.
#include "SoapClient.h"

#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace soap;

namespace {

// A loopback port that was free a moment ago.
quint16 freePort()
{
    // The port in addr stays zero, so bind lets the kernel pick a free one and getsockname reads
    // back which it was. If either call fails, 0 comes back, and the test asserts against that.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

TEST(SoapTlsTest, AServerWithAnUntrustedCertificateIsRefused)
{
    QTemporaryDir dir;
    QProcess req;
    req.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-days", "1",
                          "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                          dir.filePath("key.pem"), "-out", dir.filePath("cert.pem")});
    ASSERT_TRUE(req.waitForFinished(20000)) << "openssl req did not finish";
    ASSERT_EQ(req.exitCode(), 0) << req.readAllStandardError().constData();

    const quint16 port = freePort();
    ASSERT_NE(port, 0);
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start("openssl", {"s_server", "-accept", QStringLiteral("127.0.0.1:%1").arg(port), "-cert",
                             dir.filePath("cert.pem"), "-key", dir.filePath("key.pem"), "-www", "-naccept", "1"});
    ASSERT_TRUE(server.waitForStarted(5000));
    QByteArray banner;
    // s_server prints ACCEPT once it listens. Connecting earlier could end in a refused
    // connection, whose error text says nothing of a certificate. The loop also ends after 5
    // seconds without output.
    while (!banner.contains("ACCEPT") && server.waitForReadyRead(5000))
        banner += server.readAll();
    ASSERT_TRUE(banner.contains("ACCEPT")) << banner.constData();

    SoapClient client("DorsaServisSoap", QStringLiteral("https://127.0.0.1:%1/DorsaWs/DorsaServis.asmx").arg(port));
    client.options().totalTimeoutMs = 10000;
    try {
        client.call("Ping", {});
        // This records the failure without leaving the test, so the server is still stopped below.
        ADD_FAILURE() << "an untrusted certificate was accepted";
    } catch (const SoapTransportError& e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf("certificate", 0, Qt::CaseInsensitive), -1) << e.what();
        // A refusal must come from the handshake, not from the 10-second limit set above.
        EXPECT_FALSE(e.timedOut());
    }
    server.kill();
    server.waitForFinished(5000);
}

} // namespace
