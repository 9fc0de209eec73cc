#pragma once
// Connection strings. The suite stores and passes OLE DB style strings
// ("Provider=SQLOLEDB;User ID=..;Password=..;Initial Catalog=..;Data Source=..") in its
// INI file and tables; here they are parsed and turned into what the drivers on this
// platform take.
#include "DbTypes.h"
#include <QList>
#include <QPair>
#include <QString>

// One parsed "key=value;key=value" string. Keys are matched case-insensitively and
// with their usual synonyms; values may be quoted with " or ' (doubled inside).
class TOleDbConnString {
public:
    static TOleDbConnString Parse(const QString& text);

    QString value(const QString& key) const;   // "" when absent
    bool has(const QString& key) const;
    void set(const QString& key, const QString& value);
    void remove(const QString& key);

    QString provider() const { return value("Provider"); }
    QString userId() const;
    QString password() const;
    QString initialCatalog() const;
    QString dataSource() const;

    QString toString() const;                  // back to the same text form
    QList<QPair<QString, QString>> items() const { return m_items; }

private:
    QList<QPair<QString, QString>> m_items;
};

// How a connection string is opened on this platform.
struct TConnectionTarget {
    enum Kind { Invalid, SqlServerOdbc, SqliteFile, RawOdbc };
    Kind kind = Invalid;
    SqlDialect dialect = SqlDialect::SqlServer;
    QString odbcConnect;   // SqlServerOdbc and RawOdbc: the ODBC driver connect string
    QString sqliteFile;    // SqliteFile: the database file
    QString database;      // the catalog the connection is "in" (SQLite: the file's base name)
    QString error;         // Invalid: why
};

// Classifies a stored connection string:
//  - "Provider=SQLOLEDB[.1];..." becomes a FreeTDS ODBC connection;
//  - "Provider=SQLite;Data Source=FILE" is the embedded database file;
//  - "Provider=ODBC;<driver connect string>[;Dialect=Sqlite]" is handed to ODBC unchanged
//    (used to run the ODBC road against a SQLite file).
TConnectionTarget ResolveConnectionString(const QString& text);

// FreeTDS ODBC connect string from server ("host", "host\instance", "host,port"; a plain
// host on DefaultSqlServerPort()),
// database, login and password. Every value is brace-quoted as the driver reads braces:
// up to the first "};", a '}' inside taken as it stands (no value may hold "};").
QString BuildFreeTdsConnectString(const QString& server, const QString& database, const QString& login,
                                  const QString& password);

// The port of a server named without port or instance: FreeTDS's own setting for it (the
// TDSPORT environment variable), else SQL Server's 1433.
QString DefaultSqlServerPort();

// Brace-quotes an ODBC attribute value.
QString OdbcQuote(const QString& value);

// The FreeTDS driver: its name when unixODBC knows it, else the library path.
QString FreeTdsDriver();

// The string with its password replaced by asterisks; what may go to a log or a screen.
QString MaskConnectionString(const QString& text);

// Embedded connection string for a SQLite database file.
QString SqliteConnectionString(const QString& file);

// The connection string of another database of the same installation: the same server
// with that database, or the file "<database>.db" in the same folder as the file the string
// names (the file name keeps its case). Empty for a string that names neither (a raw ODBC
// string, an invalid one).
QString SiblingConnectionString(const QString& connectionString, const QString& database);

// Whether opening the string may make its database: only a file in a folder that already
// holds the installation's database files, never in a folder that a mistyped or unmounted
// path names. A server's databases are never made by connecting.
bool MayCreateDatabaseFile(const QString& connectionString);

// Where a connection string goes, in words for a message: the database file, or the
// server, database and login (never the password).
QString DescribeConnectionTarget(const QString& connectionString);
