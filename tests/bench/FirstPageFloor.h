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

// Milliseconds to the first page of the floor; `engineSql` as the engine runs it.
inline double floorFirstPageMs(TZenkoraDB& db, const QString& engineSql, QSize size)
{
    QElapsedTimer timer;
    timer.start();
    QSqlQueryModel model;
    model.setQuery(QSqlQuery(engineSql, db.Handle()));
    if (model.lastError().isValid())
        throw std::runtime_error(model.lastError().text().toStdString());
    QTableView view;
    view.setModel(&model);
    view.resize(size);
    view.show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    view.viewport()->repaint();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace bench
