/*
 * Appends timed lines to a list in memory and measures each traced call against the one before it.
 * TimingTrace does the work and TimingTraceSql only sets the kind. The start time is fixed by the
 * first traced call, and TimingTraceLast moves on at the end of each one.
 */
#include "TimingTrace.h"

#include <QApplication>
#include <QWidget>

bool TimingTraceEnabled = false;
std::unique_ptr<QList<TTimingTraceLine>> TimingTraceLines;
QPointer<QWidget> TimingTraceLastForm;
QDateTime TimingTraceStart;
QDateTime TimingTraceLast;

namespace {

std::function<QDateTime()>& Clock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

QDateTime Now()
{
    return Clock() ? Clock()() : QDateTime::currentDateTime();
}

} // namespace

void SetTimingTraceClock(std::function<QDateTime()> clock)
{
    Clock() = std::move(clock);
}

void TimingTrace(const QString& text, int kind)
{
    if (!TimingTraceEnabled)
        return;
    if (!TimingTraceLines)
        TimingTraceLines = std::make_unique<QList<TTimingTraceLine>>();
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QWidget* active = app->activeWindow();
        // The QPointer turns null when its window is destroyed, so a later window at the same
        // address still counts as a change. The window's line holds its name and title only and
        // comes before the line of the call that noticed it.
        if (active && active != TimingTraceLastForm) {
            TimingTraceLastForm = active;
            TimingTraceLines->append({active->objectName() + QStringLiteral(" - ") + active->windowTitle(), ttWindow});
        }
    }
    if (!TimingTraceStart.isValid()) {
        TimingTraceStart = Now();
        TimingTraceLast = TimingTraceStart;
    }
    const QDateTime now = Now();
    const qint64 ms = TimingTraceStart.msecsTo(now);
    // Total time since the start, split for display: 2345 ms is written as "2 sn 345 sl".
    const qint64 seconds = ms / 1000;
    const qint64 lost = TimingTraceLast.msecsTo(now);
    // The remainder keeps the value within one day, which fits the int that addMSecs takes; a gap
    // of 25 hours shows as 01:00:00.000.
    const QTime lostTime = QTime(0, 0).addMSecs(int(lost % (24 * 3600 * 1000)));
    const QString line = text.leftJustified(30) + QLatin1Char('~') + TimingTraceLast.toString(QStringLiteral("HH:mm:ss.zzz"))
                         + QLatin1Char('/') + now.toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral(" ~ Süre: ")
                         + QString::number(seconds) + QStringLiteral(" sn ") + QString::number(ms - 1000 * seconds)
                         + QStringLiteral(" sl   Kayıp Süre : ") + lostTime.toString(QStringLiteral("hh:mm:ss.zzz"));
    TimingTraceLines->append({line, kind});
    TimingTraceLast = now;
}

void TimingTraceSql(const QString& text)
{
    TimingTrace(text, ttSql);
}
