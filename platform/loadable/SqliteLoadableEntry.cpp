// Entry point of the loadable extension: the sqlite3 shell (".load ordivex-sqlite") and
// any other SQLite tool get the collation and the functions the program registers on its
// own connections, from the same registration routine.
#include "SqliteExtensions.h"

#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

// The name SQLite derives from the file name "ordivex-sqlite".
extern "C" __attribute__((visibility("default"))) int sqlite3_ordivexsqlite_init(sqlite3* db, char** errorMessage,
                                                                               const sqlite3_api_routines* api)
{
    SQLITE_EXTENSION_INIT2(api);
    if (RegisterSqliteExtensions(db))
        return SQLITE_OK;
    if (errorMessage)
        *errorMessage = sqlite3_mprintf("ordivex-sqlite: SQLite refused a function or the collation");
    return SQLITE_ERROR;
}
