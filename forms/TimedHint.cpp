/*
 * Shows short messages in one small window that is made on the first call and reused by later
 * ones. ShowTimedHint settles the position, refills the window and starts its timer, and the
 * timer's tick hides the window without deleting it. The window has no parent, and a guarded
 * pointer keeps track of it.
 */
#include "TimedHint.h"

#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

// --- Timed hint --------------------------------------------------------------------------

namespace {

class THintWindow : public QFrame {
public:
    THintWindow()
        : QFrame(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setObjectName(QStringLiteral("cxHint"));
        setFrameShape(QFrame::Box);
        // The keyboard focus stays where the user is working when the hint appears.
        setAttribute(Qt::WA_ShowWithoutActivating);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(6, 4, 6, 4);
        caption = new QLabel(this);
        caption->setObjectName(QStringLiteral("Caption"));
        QFont bold = caption->font();
        bold.setBold(true);
        caption->setFont(bold);
        text = new QLabel(this);
        text->setObjectName(QStringLiteral("Hint"));
        text->setWordWrap(true);
        layout->addWidget(caption);
        layout->addWidget(text);
        timer.setObjectName(QStringLiteral("HintTimer"));
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, this, [this] {
            timer.stop();
            hide();
        });
    }

    QLabel* caption = nullptr;
    QLabel* text = nullptr;
    QTimer timer;
};

QPointer<THintWindow>& hintWindow()
{
    static QPointer<THintWindow> window;
    return window;
}

// Hidden main windows are passed over. Without a visible one, the active window, the primary
// screen and finally a fixed size stand in, so there is a result even with no window open.
QSize mainWindowSize()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return w->size();
    if (QWidget* active = QApplication::activeWindow())
        return active->size();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry().size();
    return QSize(800, 600);
}

} // namespace

void ShowTimedHint(int x, int y, const QString& caption, int width, int seconds, const QString& hint)
{
    // -1 asks for the default place: a main window 1024 wide gives x = 804.
    if (x == -1)
        x = mainWindowSize().width() - 220;
    if (y == -1)
        y = mainWindowSize().height() - 100;
    QPointer<THintWindow>& window = hintWindow();
    if (!window)
        window = new THintWindow;   // lives for the run, like the data module's hint
    // Stopped before the new text goes in, or the time left from the previous hint would hide this
    // one too early.
    window->timer.stop();
    window->hide();
    window->caption->setText(caption);
    window->caption->setVisible(!caption.isEmpty());
    window->text->setText(hint);
    if (width > 0)
        window->setMaximumWidth(width);
    // The size depends on the texts and the maximum width, so it is worked out after both are set.
    window->adjustSize();
    window->move(x, y);
    window->show();
    // A time of 0 leaves the hint up until the next one, as a timer without interval never fires.
    if (seconds > 0)
        window->timer.start(seconds * 1000);
}

QWidget* TimedHintWindow()
{
    return hintWindow().data();
}
