/*
 * Offers three ways to tell the user to wait. CreateFBekle makes one shared form and FBekle hands
 * it out. RunWithWaitForm runs work on a second thread behind a modal form of its own with a
 * cancel button. TFLoadingForm keeps one small window for the whole program through a static
 * holder, whose counter pairs ShowWait with CloseWait. ShowWait handles pending events while it
 * works, so other handlers can close or replace the holder in the middle of it.
 */
#include "WaitForms.h"

#include "Translate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QEventLoop>
#include <QPushButton>
#include <QThread>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <memory>
#include <thread>

// --- TFBekle ----------------------------------------------------------------------------

namespace {
// Guarded but not owning: the pointer turns null if the form is deleted elsewhere, and
// CreateFBekle then makes a new one.
QPointer<TFBekle>& FBekleInstance()
{
    static QPointer<TFBekle> instance;
    return instance;
}
} // namespace

TFBekle::TFBekle(QWidget* parent)
    : TFormML(parent)
{
    setObjectName(QStringLiteral("FBekle"));
    setWindowTitle(QStringLiteral("Lütfen Bekleyiniz..."));
    resize(427, 270);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(87, 40, 257, 161);
    Image1->setScaledContents(true);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(161, 161));

    Lmsg = new QLabel(QStringLiteral("..."), this);
    Lmsg->setObjectName(QStringLiteral("Lmsg"));
    Lmsg->setAlignment(Qt::AlignCenter);
    Lmsg->setWordWrap(true);
    Lmsg->setFixedHeight(45);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch pushes the message to the bottom edge. The picture is placed by hand outside the
    // layout, and RunWithWaitForm later adds its button below the message.
    layout->addStretch(1);
    layout->addWidget(Lmsg);
}

namespace {

// Closing the call's wait form asks for the cancel instead; the form stays until the
// work has ended.
class TCancelOnClose : public QObject {
public:
    TCancelOnClose(QObject* parent, std::function<void()> cancel) : QObject(parent), m_cancel(std::move(cancel)) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::Close)
            return false;
        // Ignoring the event and returning true keep the form open, so the form and the flags on
        // the caller's stack outlive the worker.
        e->ignore();
        m_cancel();
        return true;
    }

private:
    std::function<void()> m_cancel;
};

} // namespace

// Returns only when the work has ended. Cancelling merely sets the flag, so work has to look at it
// and stop by itself. With a form shown, work runs on another thread and must not touch widgets.
void RunWithWaitForm(const QString& text, const std::function<void(const std::atomic_bool& cancelled)>& work)
{
    std::atomic_bool cancelled{false};
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Widgets belong to the application's thread. Without a QApplication, or when called from
    // another thread, the work runs directly and the flag stays false.
    if (!app || QThread::currentThread() != app->thread()) {
        work(cancelled);
        return;
    }

    TFBekle form;
    form.setObjectName(QStringLiteral("FBekleIptal"));
    form.setWindowModality(Qt::ApplicationModal);
    form.Lmsg->setText(text);
    auto* cancel = new QPushButton(QStringLiteral("İptal"), &form);
    cancel->setObjectName(QStringLiteral("btnIptal"));
    form.layout()->addWidget(cancel);
    form.layout()->setAlignment(cancel, Qt::AlignHCenter);
    const auto askCancel = [&cancelled, cancel] {
        cancelled = true;
        cancel->setEnabled(false);
    };
    QObject::connect(cancel, &QPushButton::clicked, &form, askCancel);
    form.installEventFilter(new TCancelOnClose(&form, askCancel));

    std::atomic_bool done{false};
    // Written by the worker and read here only after the join, so it needs no lock.
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work(cancelled);
        } catch (...) {
            // An exception leaving a thread function would end the program, so it is carried over
            // to the caller's thread.
            failure = std::current_exception();
        }
        // Set before the wake-up event is posted; the other way round, the loop could wake, still
        // see false and go back to sleep.
        done = true;
        // Wakes the waiting thread up.
        QMetaObject::invokeMethod(&form, [] {}, Qt::QueuedConnection);
    });
    form.show();
    // Events are handled while waiting, but not as a nested event loop: objects whose
    // deletion is pending stay until the loop that asked for it goes on.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The worker may still be posting its event to the form when done is seen, so it must finish
    // before the form and the captured locals go away.
    worker.join();
    // Hidden rather than closed, as the filter would turn a close into a cancel request.
    form.hide();
    if (failure)
        std::rethrow_exception(failure);
}

TFBekle* FBekle()
{
    return FBekleInstance().data();
}

TFBekle* CreateFBekle()
{
    // CreateForm's owner lets go of the form here, so it stays alive until something deletes it.
    if (!FBekleInstance())
        FBekleInstance() = CreateForm<TFBekle>().release();
    return FBekleInstance().data();
}

// --- TFLoadingForm ----------------------------------------------------------------------

namespace {

// A turning arc, standing in for the animated picture.
class TSpinner : public QWidget {
public:
    explicit TSpinner(QWidget* parent)
        : QWidget(parent)
    {
        m_timer.setInterval(80);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            // 30 degrees every 80 ms is twelve steps, or about one second, for a full turn.
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }
    void Start() { m_timer.start(); }
    bool Running() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 5, Qt::SolidLine, Qt::RoundCap));
        const QRectF box = QRectF(rect()).adjusted(6, 6, -6, -6);
        // drawArc counts in sixteenths of a degree and counter-clockwise, so the minus sign makes
        // the arc turn clockwise. It covers 270 degrees and leaves a quarter open.
        painter.drawArc(box, -m_angle * 16, 270 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

// A null holder means that nobody is waiting. The holder carries the form, the caption and the
// FSay count of open waits.
std::unique_ptr<TLoadingFormTh>& HolderRef()
{
    static std::unique_ptr<TLoadingFormTh> holder;
    return holder;
}

// Handlers run in here may call ShowWait or CloseWait, so a holder pointer taken before this call
// must not be used after it.
void ProcessPending()
{
    QCoreApplication::processEvents();
}

} // namespace

TFLoadingForm::TFLoadingForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FLoadingForm"));
    resize(324, 53);

    cxGroupBox1 = new QGroupBox(this);
    cxGroupBox1->setObjectName(QStringLiteral("cxGroupBox1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cxGroupBox1);

    lblMessage = new QLabel(cxGroupBox1);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->move(70, 20);
    lblMessage->resize(250, 20);

    Image1 = new TSpinner(cxGroupBox1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(3, 1, 50, 50);

    // The children cover the form and receive the mouse first, so their double-clicks are caught
    // here.
    for (QObject* o : {static_cast<QObject*>(cxGroupBox1), static_cast<QObject*>(lblMessage),
                       static_cast<QObject*>(Image1)})
        o->installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Only set up here; IdleApp starts it. It repeats, and each tick counts as one CloseWait: with
    // FSay at 3 the form goes at the third tick, after about six seconds.
    Timer1->setInterval(2000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    FormCreate();
}

TFLoadingForm::~TFLoadingForm() = default;

void TFLoadingForm::FormCreate()
{
    static_cast<TSpinner*>(Image1)->Start();
}

bool TFLoadingForm::Animating() const
{
    return static_cast<const TSpinner*>(Image1)->Running();
}

void TFLoadingForm::Timer1Timer()
{
    CloseWait();
}

void TFLoadingForm::cxGroupBox1DblClick()
{
    CloseWait();
}

bool TFLoadingForm::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonDblClick) {
        cxGroupBox1DblClick();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

// The holder stays owned here; the pointer is null when no wait is open and is no longer valid
// once CloseWait releases it.
TLoadingFormTh* TFLoadingForm::Holder()
{
    return HolderRef().get();
}

// With AInc each call needs its own CloseWait: two calls raise FSay to 2, and the second CloseWait
// closes the form. Without AInc the count stays as it is and only the caption changes.
void TFLoadingForm::ShowWait(const QString& s, bool AInc)
{
    if (!HolderRef())
        HolderRef() = std::make_unique<TLoadingFormTh>();
    const QString caption = TranslateText(s, 0);
    HolderRef()->FCaption = caption;
    if (TFLoadingForm* form = HolderRef()->FLoadingForm.data()) {
        // Stopped first, so that no pending tick closes the form while this call works on it.
        form->Timer1->stop();
        form->lblMessage->setText(caption);
    }
    ProcessPending();

    // The events just handled may have closed the wait, so the holder is made again with the
    // caption of this call.
    if (!HolderRef()) {
        HolderRef() = std::make_unique<TLoadingFormTh>();
        HolderRef()->FCaption = caption;
    }
    if (!HolderRef()->FLoadingForm) {
        auto* form = new TFLoadingForm;
        HolderRef()->FLoadingForm = form;
        form->lblMessage->setText(HolderRef()->FCaption);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect desk = screen->availableVirtualGeometry();
            form->move(desk.x() + (desk.width() - form->width()) / 2, desk.y() + (desk.height() - form->height()) / 2);
        }
        form->show();
        ProcessPending();
        // A CloseWait that ran while the form was being painted has ended this wait already.
        if (!HolderRef())
            return;
        HolderRef()->FSay = 0;
    }
    // The handled events may have started the timer again through IdleApp.
    if (TFLoadingForm* form = HolderRef()->FLoadingForm.data())
        form->Timer1->stop();
    if (AInc)
        ++HolderRef()->FSay;
}

void TFLoadingForm::CloseWait()
{
    TLoadingFormTh* holder = HolderRef().get();
    if (!holder)
        return;
    if (holder->FSay > 0)
        --holder->FSay;
    // A count that is already 0, as after ShowWait without AInc, closes at once.
    if (holder->FSay != 0)
        return;
    // Released from inside the form's own timer or double-click as well: the form goes
    // out of sight now and is deleted once that handler has returned.
    std::unique_ptr<TLoadingFormTh> released = std::move(HolderRef());
    if (TFLoadingForm* form = released->FLoadingForm.data()) {
        form->Timer1->stop();
        form->close();
        form->deleteLater();
    }
}

void TFLoadingForm::IdleApp()
{
    TLoadingFormTh* holder = HolderRef().get();
    // Starting a running timer begins its interval again, so repeated calls put off the closing.
    if (holder && holder->FLoadingForm)
        holder->FLoadingForm->Timer1->start();
}

bool TFLoadingForm::isShowing()
{
    // Tells whether a wait is open, not whether its window is visible: the holder exists shortly
    // before the form does.
    return HolderRef() != nullptr;
}

void TFLoadingForm::SetOnTop(bool AValue)
{
    TLoadingFormTh* holder = HolderRef().get();
    if (!holder || !holder->FLoadingForm)
        return;
    TFLoadingForm* form = holder->FLoadingForm.data();
    // Changing a window flag makes Qt hide the window and may move it, so its visibility and
    // position are noted first and restored afterwards.
    const bool visible = form->isVisible();
    const QPoint position = form->pos();
    form->setAttribute(Qt::WA_ShowWithoutActivating, true);
    form->setWindowFlag(Qt::WindowStaysOnTopHint, AValue);
    form->move(position);
    if (visible)
        form->show();
}
