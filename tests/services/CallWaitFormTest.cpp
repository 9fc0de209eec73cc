// A SOAP or SMS exchange started on the window's thread runs on a worker thread: the
// windows keep painting while it waits, the wait form's "İptal" aborts the transfer and
// the caller gets the cancel error; a reply comes back to the caller as before.
#include "LocalHttpServer.h"
#include "SmsGateways.h"
#include "SoapClient.h"
#include "SoapErrors.h"
#include "SoapRegistry.h"
#include "SoapTransport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace soap;

namespace {

// A server that holds every request until released (at most 30 s, so a failing test
// still ends).
class TSlowServer {
public:
    TSlowServer()
    {
        server.setHandler([this](const TLocalHttpServer::Request&) {
            for (int i = 0; i < 3000 && !released; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            TLocalHttpServer::Response r;
            r.body = "late";
            return r;
        });
    }
    ~TSlowServer() { released = true; }
    std::atomic_bool released{false};
    TLocalHttpServer server;
};

// A window that repaints itself all the time and counts the paints that reached it.
class TPaintCounter : public QWidget {
public:
    TPaintCounter()
    {
        resize(100, 100);
        connect(&timer, &QTimer::timeout, this, [this] { update(); });
        timer.start(20);
        show();
    }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }

private:
    QTimer timer;
};

QWidget* waitForm()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "FBekleIptal" && w->isVisible())
            return w;
    return nullptr;
}

struct Seen {
    bool formShown = false;
    bool formModal = false;
    int paintsWhileWaiting = 0;
};

// Runs the call; once the wait form has been up for a while, notes what was seen and
// presses "İptal".
Seen cancelAfterAWhile(TPaintCounter& window, const std::function<void()>& call, qint64& elapsedMs)
{
    Seen seen;
    int paintsAtShow = -1;
    QElapsedTimer shownFor;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget* form = waitForm();
        if (!form)
            return;
        if (paintsAtShow < 0) {
            paintsAtShow = window.paints;
            shownFor.start();
            return;
        }
        // Some paints of the other window, or three seconds, whichever comes first.
        if (window.paints - paintsAtShow < 5 && shownFor.elapsed() < 3000)
            return;
        seen.formShown = true;
        seen.formModal = form->isModal();
        seen.paintsWhileWaiting = window.paints - paintsAtShow;
        auto* cancel = form->findChild<QPushButton*>("btnIptal");
        EXPECT_NE(cancel, nullptr);
        EXPECT_EQ(cancel ? cancel->text() : QString(), "İptal");
        if (cancel)
            cancel->click();
        watcher.stop();
    });
    watcher.start(20);
    QElapsedTimer clock;
    clock.start();
    try {
        call();
        ADD_FAILURE() << "the call returned";
    } catch (const SoapCancelledError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Kullanıcı İsteği İle İptal Edildi.");
    }
    elapsedMs = clock.elapsed();
    return seen;
}

} // namespace

TEST(CallWaitFormTest, CancellingASlowCallWhileTheWindowsKeepPainting)
{
    const struct {
        const char* name;
        std::function<void(const QString& url)> call;
    } calls[] = {
        {"SOAP call",
         [](const QString& url) {
             SoapClient(SoapRegistry::instance().requirePort("IIntegration"), url).call("GetInboxInvoice", {"F-7"});
         }},
        {"SMS request",
         [](const QString& url) {
             TSmsHttpRequest request;
             request.url = url;
             request.body = "mesaj";
             SmsHttp(request);
         }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        TSlowServer slow;
        TPaintCounter window;
        qint64 elapsed = 0;
        const Seen seen = cancelAfterAWhile(window, [&] { c.call(slow.server.url("/svc")); }, elapsed);
        EXPECT_TRUE(seen.formShown);
        EXPECT_TRUE(seen.formModal);
        EXPECT_GE(seen.paintsWhileWaiting, 5);
        // Well before the exchange's own time-outs (15 s to connect, 30 s or more in all).
        EXPECT_LT(elapsed, 15000);
        EXPECT_EQ(waitForm(), nullptr) << "the wait form is gone";
    }
}

TEST(CallWaitFormTest, AReplyComesBackToTheCaller)
{
    TLocalHttpServer server;
    server.setResponse(200, "tamam");
    TSmsHttpRequest request;
    request.url = server.url("/sms");
    request.body = "mesaj";
    // A window whose deletion is pending (it closed itself) is not freed under its caller
    // while the call waits.
    QPointer<QWidget> closing = new QWidget;
    closing->deleteLater();
    const TSmsHttpReply reply = SmsHttp(request);
    EXPECT_FALSE(closing.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.text, "tamam");
    EXPECT_EQ(waitForm(), nullptr);

    // A failure of the exchange reaches the caller as its own error, not as a cancel.
    request.url = "ftp://127.0.0.1/x";
    try {
        SmsHttp(request);
        ADD_FAILURE() << "no error";
    } catch (const SoapCancelledError&) {
        ADD_FAILURE() << "reported as cancelled";
    } catch (const SoapTransportError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("Geçersiz servis adresi")) << e.what();
    }
}
