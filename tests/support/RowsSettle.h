#pragma once
// Lets the event loop run until a dataset that reads its rows on demand has read them
// all (bounded generously, for a loaded machine).
#include "DDSet.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

inline void SettleRows(TDDSet& ds)
{
    QDeadlineTimer deadline(60000);
    while (ds.FetchingRows() && !deadline.hasExpired())
        QCoreApplication::processEvents();
}
