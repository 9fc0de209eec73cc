#pragma once
// The floor a list's first page is held against: Qt's own QSqlQueryModel over the same
// SELECT on the same connection, in a plain table view of the same size, shown and its
// first page painted (the model fetches 256 rows and more only when scrolled).
#include "BenchEnv.h"
#include "ZenkoraDB.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>

#include <stdexcept>

namespace bench {

// The application of a first-page benchmark: it notes when a watched widget (a list's
// viewport) has finished its first paint, timed from Start.
class TPaintClockApp : public QApplication {
public:
    using QApplication::QApplication;
    static TPaintClockApp& Instance() { return *static_cast<TPaintClockApp*>(QCoreApplication::instance()); }
    void Start() { m_clock.start(); }
    void Watch(QObject* widget)
    {
        m_watched = widget;
        m_paintedNs = -1;
    }
    // Milliseconds to the end of the watched widget's first paint; -1 before it.
    double FirstPaintMs() const { return m_paintedNs < 0 ? -1 : double(m_paintedNs) / 1e6; }
    bool notify(QObject* receiver, QEvent* e) override
    {
        const bool watchedPaint = e->type() == QEvent::Paint && receiver == m_watched && m_paintedNs < 0;
        const bool done = QApplication::notify(receiver, e);
        if (watchedPaint)
            m_paintedNs = m_clock.nsecsElapsed();
        return done;
    }

private:
    QElapsedTimer m_clock;
    QObject* m_watched = nullptr;
    qint64 m_paintedNs = -1;
};

// Lets the event loop show the watched widget and gives the time of its first paint.
inline double firstPaintMs(QWidget* viewport)
{
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (TPaintClockApp::Instance().FirstPaintMs() < 0)
        viewport->repaint();
    const double ms = TPaintClockApp::Instance().FirstPaintMs();
    TPaintClockApp::Instance().Watch(nullptr);
    if (ms < 0)
        throw std::runtime_error("the list was not painted");
    return ms;
}

// Milliseconds to the first page of the floor; `engineSql` as the engine runs it.
inline double floorFirstPageMs(TZenkoraDB& db, const QString& engineSql, QSize size)
{
    TPaintClockApp::Instance().Start();
    QSqlQueryModel model;
    model.setQuery(QSqlQuery(engineSql, db.Handle()));
    if (model.lastError().isValid())
        throw std::runtime_error(model.lastError().text().toStdString());
    QTableView view;
    view.setModel(&model);
    view.resize(size);
    TPaintClockApp::Instance().Watch(view.viewport());
    view.show();
    return firstPaintMs(view.viewport());
}

} // namespace bench
