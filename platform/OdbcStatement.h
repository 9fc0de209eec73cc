#pragma once
// One statement on an open ODBC connection, on a statement handle of its own. The
// server road runs its statements here rather than through Qt's result class, which
// cannot carry a statement time-out and binds text as the client's 8-bit code page:
//  - the statement's query time-out attribute is set before it runs;
//  - text parameters go as Unicode (NVARCHAR on the server), whatever the collation;
//  - a statement without parameters goes as a plain batch, so that session settings
//    (SET ..., temporary tables) outlive it as on any other client;
//  - decimals are read as text and converted without the C library's locale.
#include "DbTypes.h"

#include <QVariantList>

struct TOdbcError {
    QString sqlState;
    int native = 0;
    QString message;
};

struct TOdbcOutcome {
    bool ok = false;
    TOdbcError error;
    TQueryResult result;
};

// dbc: the ODBC connection handle (SQLHDBC). wantRows: the rows of the first result set
// that has columns are returned; every other result is read through so that errors in
// later statements of a batch are seen. timeoutSeconds 0: no limit.
TOdbcOutcome RunOdbcStatement(void* dbc, const QString& sql, const QVariantList& params, bool wantRows,
                              int timeoutSeconds);
