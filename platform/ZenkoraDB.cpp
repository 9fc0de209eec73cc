#include "ZenkoraDB.h"

#include "OdbcStatement.h"
#include "DatabaseErrorText.h"
#include "PrivateFile.h"
#include "SqlDialectOps.h"
#include "SqliteDateTime.h"
#include "SqliteExtensions.h"
#include "SqliteFileCheck.h"
#include "TSqlTranslator.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QThread>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlResult>
#include <sqlite3.h>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <optional>
#include <clocale>
#include <cstring>

namespace {

QAtomicInt g_connectionCounter;

// The declared type of a column decides how a stored SQLite value is read back, so
// that both engines give the layers above the same value types.
enum class ColumnClass { Dynamic, DateTime, Bit, Integer, Real, Text, Blob };

ColumnClass classify(const char* declType)
{
    if (!declType)
        return ColumnClass::Dynamic;
    const QByteArray t = QByteArray(declType).toUpper();
    if (t.contains("DATE") || t.contains("TIME"))
        return ColumnClass::DateTime;
    if (t.startsWith("BIT") || t.startsWith("BOOL"))
        return ColumnClass::Bit;
    if (t.contains("INT"))
        return ColumnClass::Integer;
    if (t.contains("FLOAT") || t.contains("REAL") || t.contains("MONEY") || t.contains("DECIMAL") ||
        t.contains("NUMERIC") || t.contains("DOUBLE"))
        return ColumnClass::Real;
    if (t.contains("CHAR") || t.contains("TEXT") || t.contains("CLOB") || t.contains("UNIQUEIDENTIFIER"))
        return ColumnClass::Text;
    if (t.contains("BLOB") || t.contains("IMAGE") || t.contains("BINARY"))
        return ColumnClass::Blob;
    return ColumnClass::Dynamic;
}

QMetaType metaTypeOf(ColumnClass c, const QMetaType& fallback)
{
    switch (c) {
    case ColumnClass::DateTime: return QMetaType(QMetaType::QDateTime);
    case ColumnClass::Bit: return QMetaType(QMetaType::Bool);
    case ColumnClass::Integer: return QMetaType(QMetaType::LongLong);
    case ColumnClass::Real: return QMetaType(QMetaType::Double);
    case ColumnClass::Text: return QMetaType(QMetaType::QString);
    case ColumnClass::Blob: return QMetaType(QMetaType::QByteArray);
    case ColumnClass::Dynamic: break;
    }
    return fallback;
}

QVariant convertValue(const QVariant& v, ColumnClass c, TSqliteDateTimeReader& dates)
{
    if (c == ColumnClass::Dynamic)
        return v;
    if (v.isNull())
        return QVariant(metaTypeOf(c, v.metaType()));
    switch (c) {
    case ColumnClass::DateTime: {
        if (v.metaType().id() == QMetaType::QDateTime)
            return v;
        const QDateTime d = dates.Read(v.toString().trimmed());
        return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDateTime));
    }
    case ColumnClass::Bit: {
        if (v.metaType().id() == QMetaType::QString) {
            const QString s = v.toString().trimmed().toLower();
            return QVariant(s == "1" || s == "true" || s == "-1");
        }
        return QVariant(v.toLongLong() != 0);
    }
    case ColumnClass::Integer: {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (ok)
            return QVariant(n);
        const double d = v.toDouble(&ok);
        return ok ? QVariant(qlonglong(d)) : v;
    }
    case ColumnClass::Real: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? QVariant(d) : v;
    }
    case ColumnClass::Text:
        return QVariant(v.toString());
    default:
        return v;
    }
}

// SQLite keeps date-times as text in one form; Qt would bind its ISO form with a 'T'.
QVariant bindValue(const QVariant& v, SqlDialect d)
{
    if (d != SqlDialect::Sqlite || v.isNull())
        return v;
    switch (v.metaType().id()) {
    case QMetaType::QDateTime: return v.toDateTime().toString(QString::fromLatin1(kSqliteDateTimeFormat));
    case QMetaType::QDate: return v.toDate().toString("yyyy-MM-dd") + " 00:00:00";
    case QMetaType::QTime: return "1899-12-30 " + v.toTime().toString("HH:mm:ss");
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    default: return v;
    }
}

sqlite3* sqliteHandle(QSqlDatabase& db)
{
    const QVariant h = db.driver()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(h.data());
    return nullptr;
}

sqlite3_stmt* sqliteStatement(const QSqlQuery& q)
{
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
        return *static_cast<sqlite3_stmt* const*>(h.data());
    return nullptr;
}

// The value classes of a result's columns by their declared types, with the record's
// types set to match. An expression has no declared type: one the server gives as a
// date-time (dateTimeColumns, asked only then) comes back as one.
QVector<ColumnClass> resultClasses(const QSqlQuery& q, QSqlRecord& record, const std::function<QList<int>()>& dateTimeColumns)
{
    const int cols = record.count();
    QVector<ColumnClass> classes(cols, ColumnClass::Dynamic);
    if (sqlite3_stmt* st = sqliteStatement(q))
        for (int c = 0; c < cols; ++c)
            classes[c] = classify(sqlite3_column_decltype(st, c));
    if (classes.contains(ColumnClass::Dynamic))
        for (const int c : dateTimeColumns())
            if (c < cols && classes[c] == ColumnClass::Dynamic)
                classes[c] = ColumnClass::DateTime;
    for (int c = 0; c < cols; ++c) {
        QSqlField f = record.field(c);
        f.setMetaType(metaTypeOf(classes[c], f.metaType()));
        record.replace(c, f);
    }
    return classes;
}

// Appends up to `count` rows of the query (all when negative); false when it ran out.
bool readRows(QSqlQuery& q, const QVector<ColumnClass>& classes, TSqliteDateTimeReader& dates, int count,
              QVector<QVector<QVariant>>& out)
{
    const int cols = int(classes.size());
    for (int n = 0; count < 0 || n < count; ++n) {
        if (!q.next())
            return false;
        QVector<QVariant> row(cols);
        for (int c = 0; c < cols; ++c)
            row[c] = convertValue(q.value(c), classes[c], dates);
        out.append(std::move(row));
    }
    return true;
}

// The ODBC connection handle under Qt's driver, on which the statements of the server
// road run (see OdbcStatement.h).
void* odbcConnectionHandle(QSqlDatabase& db)
{
    const QVariant h = db.driver()->handle();
    if (h.isValid() && h.metaType().sizeOf() == int(sizeof(SQLHANDLE)))
        return *static_cast<SQLHANDLE const*>(h.constData());
    return nullptr;
}

bool odbcConnectionDead(void* dbc)
{
    SQLUINTEGER dead = SQL_CD_FALSE;
    return dbc && SQL_SUCCEEDED(SQLGetConnectAttr(static_cast<SQLHDBC>(dbc), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
           dead == SQL_CD_TRUE;
}

const char* const kConnectionMarkers[] = {"Unable to connect",       "Adaptive Server is unavailable", "Communication link",
                                          "Login timeout",           "Connection refused",             "Server does not exist",
                                          "unable to open database", "Unexpected EOF from the server", "Adaptive Server connection"};

// The driver's own numbers for a connection that is gone: read or write failed on the
// socket, the server closed it, the connection timed out or died.
constexpr int kLostConnectionNumbers[] = {20002, 20003, 20004, 20006, 20017};

bool hasConnectionMarker(const QString& text)
{
    if (text.contains(QStringLiteral("Bağlantı ")))
        return true;
    for (const char* m : kConnectionMarkers)
        if (text.contains(QString::fromUtf8(m), Qt::CaseInsensitive))
            return true;
    return false;
}

TDbError odbcError(const TOdbcError& e, const QString& source)
{
    TDbError d;
    d.source = source;
    d.number = e.native;
    d.sqlState = e.sqlState;
    d.description = e.message;
    // Class 08 is a lost or refused connection; the driver tells some losses only by its
    // own numbers or text (a closed socket comes as a warning, "Unexpected EOF").
    d.connectionFailure = e.sqlState.startsWith(QLatin1String("08")) || hasConnectionMarker(e.message) ||
                          std::find(std::begin(kLostConnectionNumbers), std::end(kLostConnectionNumbers), e.native) !=
                              std::end(kLostConnectionNumbers);
    return d;
}

// A connection attempt blocks until the server answers or its login time-out runs out:
// on the user-interface thread it runs on a worker while the event loop goes on (timers
// and repaints only, so the wait window stays painted and no click starts anything new).
// Qt's driver does nothing thread-bound while it opens; the connection is handed back
// before anything else uses it.
bool openKeepingEventsGoing(QSqlDatabase& db)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return db.open();
    bool ok = false;
    QEventLoop wait;
    std::unique_ptr<QThread> worker(QThread::create([&db, &ok] { ok = db.open(); }));
    QObject::connect(worker.get(), &QThread::finished, &wait, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    return ok;
}

// The ODBC driver turns server numbers into text and back with the C library, which
// follows the process's numeric locale: under a Turkish one "12.50" would read as 12.
// Qt formats numbers for people with its own locale, so the C library's stays "C".
void useCNumericLocale()
{
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    if (!current || std::strcmp(current, "C") != 0)
        std::setlocale(LC_NUMERIC, "C");
}

// A statement of the embedded engine that runs past its deadline is interrupted: the
// progress handler is asked every few thousand steps whether to go on.
struct TSqliteDeadline {
    std::chrono::steady_clock::time_point end;
    static int check(void* self)
    {
        return std::chrono::steady_clock::now() >= static_cast<TSqliteDeadline*>(self)->end ? 1 : 0;
    }
};

// Binds the deadline (and the lock wait) of one statement to the connection while it runs.
class TSqliteTimeoutScope {
public:
    TSqliteTimeoutScope(sqlite3* h, int seconds) : m_handle(h)
    {
        if (!m_handle)
            return;
        // A busy wait longer than the statement's whole time would defeat the time-out.
        sqlite3_busy_timeout(m_handle, seconds > 0 ? seconds * 1000 : std::numeric_limits<int>::max());
        if (seconds > 0) {
            m_armed = true;
            m_deadline.end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
            sqlite3_progress_handler(m_handle, 4000, &TSqliteDeadline::check, &m_deadline);
        }
    }
    // The statement failed because its deadline interrupted it (a lock wait that ran out
    // keeps the engine's own "locked" message).
    bool interrupted(const TDbError& e) const
    {
        return m_armed && (e.number & 0xff) == SQLITE_INTERRUPT && std::chrono::steady_clock::now() >= m_deadline.end;
    }
    ~TSqliteTimeoutScope()
    {
        if (m_handle)
            sqlite3_progress_handler(m_handle, 0, nullptr, nullptr);
    }
    TSqliteTimeoutScope(const TSqliteTimeoutScope&) = delete;
    TSqliteTimeoutScope& operator=(const TSqliteTimeoutScope&) = delete;

private:
    sqlite3* m_handle;
    bool m_armed = false;
    TSqliteDeadline m_deadline;
};

QString timeoutText(int seconds)
{
    return QStringLiteral("Sorgu zaman aşımına uğradı (%1 sn)").arg(seconds);
}

// The first words of a statement, on one line: enough to tell which one it was.
QString statementHead(const QString& sql)
{
    const QString line = sql.simplified();
    return line.size() <= 80 ? line : line.left(80) + QStringLiteral("…");
}

bool isSelectLike(const QString& engineSql)
{
    const QString t = engineSql.trimmed().left(12).toUpper();
    return t.startsWith("SELECT") || t.startsWith("WITH") || t.startsWith("PRAGMA") || t.startsWith("VALUES");
}

// A statement that writes rows of a table (or a view's).
bool writesRows(const QString& engineSql)
{
    const QString t = engineSql.trimmed().left(8).toUpper();
    return t.startsWith("INSERT") || t.startsWith("UPDATE") || t.startsWith("DELETE") || t.startsWith("REPLACE");
}

// A statement that changes the catalogue (a table, a view, a column's type) rather than
// reading or writing rows.
bool changesCatalogue(const QString& engineSql)
{
    const QString t = engineSql.trimmed().left(8).toUpper();
    return !(isSelectLike(engineSql) || t.startsWith("INSERT") || t.startsWith("UPDATE") || t.startsWith("DELETE") ||
             t.startsWith("REPLACE"));
}

// A text the engine could read a parameter mark in.
bool mayHoldParameterMark(const QString& engineSql)
{
    for (const QChar c : engineSql)
        if (c == u'?' || c == u':' || c == u'@' || c == u'$')
            return true;
    return false;
}

} // namespace

// A scan runs the same few statements for every bill: each text is split, translated and
// compiled once and its compiled statement run again with new values. What is kept
// belongs to one open connection (a new one starts empty) and goes when the connection
// changes the catalogue, which is what a translation reads beside the text.
struct TZenkoraDB::TStatementCache {
    struct TStep {
        QString Source;                 // the statement as the program gave it
        QString Engine;                 // what the engine runs; empty: nothing to run
        QString ViewName, ViewBody;     // set for an ALTER VIEW, which is done another way
        bool DateTimesKnown = false;
        QList<int> DateTimeColumns;     // of Source, worked out on first need
    };
    static constexpr int MaxEntries = 512;

    sqlite3* Connection = nullptr;
    QHash<QString, QList<TStep>> Plans;                        // by (bound?) + text
    QHash<QString, std::shared_ptr<QSqlQuery>> Compiled;       // by engine text
    QSet<size_t> Seen;                                         // texts run once

    // A text is kept from its second run on: one with its values written in (run once)
    // would only fill the memory.
    bool seenBefore(const QString& engine)
    {
        const size_t h = qHash(engine);
        if (Seen.contains(h))
            return true;
        if (Seen.size() >= 8 * MaxEntries)
            Seen.clear();
        Seen.insert(h);
        return false;
    }

    // Forgets all when the connection is not the one the entries were made on.
    void belongTo(sqlite3* connection)
    {
        if (connection != Connection) {
            clear();
            Connection = connection;
        }
    }
    void clear()
    {
        Compiled.clear();
        Seen.clear();
        Plans.clear();
    }
};

TZenkoraDB::TStatementCache& TZenkoraDB::statementCache()
{
    if (!m_cache)
        m_cache = std::make_unique<TStatementCache>();
    return *m_cache;
}

TZenkoraDB::TZenkoraDB(QObject* parent, const QString& objectName)
    : QObject(parent)
{
    setObjectName(objectName);
    m_connName = QStringLiteral("ZenkoraDB#%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
}

TZenkoraDB::~TZenkoraDB()
{
    Close();
    m_cache.reset();
    m_db = QSqlDatabase();
    if (QSqlDatabase::contains(m_connName))
        QSqlDatabase::removeDatabase(m_connName);
}

void TZenkoraDB::SetConnectionString(const QString& text)
{
    if (text == m_connectionString)
        return;
    Close();
    m_connectionString = text;
    m_target = ResolveConnectionString(text);
}

bool TZenkoraDB::Connected() const
{
    return m_db.isValid() && m_db.isOpen();
}

SqlDialect TZenkoraDB::Dialect() const
{
    return m_target.dialect;
}

QString TZenkoraDB::DatabaseName() const
{
    return m_target.database;
}

QStringList TZenkoraDB::EmbeddedSiblingDatabases()
{
    return {QStringLiteral("ZOZIDEDORE")};
}

void TZenkoraDB::Open()
{
    if (Connected())
        return;
    if (m_connecting)
        return;   // a before-connect handler that touches the connection must not recurse
    // Statements compiled on a connection that went away are of no use on the next one
    // (which may even sit at the same address).
    if (m_cache)
        m_cache->belongTo(nullptr);
    if (!m_heldClosed.isEmpty()) {
        TDbError e;
        e.source = objectName();
        e.description = m_heldClosed;
        e.connectionFailure = true;
        throw EDatabaseError(e, QString());
    }
    m_connecting = true;
    struct Reset { bool& flag; ~Reset() { flag = false; } } reset{m_connecting};

    emit beforeConnect();
    if (m_target.kind == TConnectionTarget::Invalid) {
        TDbError e;
        e.source = objectName();
        e.description = m_target.error.isEmpty() ? QStringLiteral("Bağlantı bilgisi geçersiz") : m_target.error;
        e.connectionFailure = true;
        throw EDatabaseError(e, QString());
    }
    if (m_target.kind == TConnectionTarget::SqliteFile)
        openSqlite(m_target);
    else
        openOdbc(m_target);
    m_transLevel = 0;
    m_writeLockPending = false;
    m_connecting = false;
    // A session whose set-up failed (a server silent after the login) is not used: the
    // next use connects again.
    try {
        emit afterConnect();
    } catch (...) {
        Close();
        throw;
    }
}

void TZenkoraDB::openSqlite(const TConnectionTarget& t)
{
    const QString file = t.sqliteFile;
    if (!CreateIfMissing && !QFileInfo::exists(file)) {
        TDbError e;
        e.source = objectName();
        e.number = SQLITE_CANTOPEN;
        const QFileInfo info(file);
        e.description = info.absoluteDir().exists()
                            ? QStringLiteral("Veri tabanı dosyası bulunamadı: %1").arg(info.absoluteFilePath())
                            : QStringLiteral("Veri tabanı dosyası bulunamadı: %1 (klasör yok: %2)")
                                  .arg(info.absoluteFilePath(), info.absolutePath());
        e.connectionFailure = true;
        throw EDatabaseError(e, QString());
    }
    // Nothing is written to (or beside) a file that is not one of the engine's databases.
    CheckSqliteDatabaseFile(file, objectName());
    if (CreateIfMissing) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        // The engine gives its side files (-wal, -shm) the mode of the database file.
        CreatePrivateFileIfMissing(file);
    }
    useDriver(QStringLiteral("QSQLITE"));
    m_db.setDatabaseName(file);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(qMax(1, CommandTimeout) * 1000));
    if (!m_db.open())
        fail(m_db.lastError(), QString());
    sqlite3* h = sqliteHandle(m_db);
    if (!h || !RegisterSqliteExtensions(h)) {
        TDbError e;
        e.source = objectName();
        e.description = QStringLiteral("SQLite işlevleri kaydedilemedi");
        m_db.close();
        throw EDatabaseError(e, QString());
    }
    // A refused file leaves no open connection behind.
    const auto closingOnFailure = [this](const auto& step) {
        try {
            step();
        } catch (...) {
            m_db.close();
            throw;
        }
    };
    // The first read of the pages: a damaged file stops here, before the first write.
    closingOnFailure([&] { ProbeSqliteSchema(h, QStringLiteral("main"), file, objectName()); });
    QSqlQuery q(m_db);
    // WAL lets the scanner read while a till writes, which the server's dirty reads gave.
    q.exec("PRAGMA journal_mode=WAL");
    q.exec("PRAGMA synchronous=NORMAL");
    const QString dir = QFileInfo(file).absolutePath();
    for (const QString& name : EmbeddedSiblingDatabases()) {
        if (name.compare(t.database, Qt::CaseInsensitive) == 0)
            continue;
        const QString path = dir + '/' + name + ".db";
        closingOnFailure([&] { CheckSqliteDatabaseFile(path, objectName()); });
        // Attaching makes a missing file: made private first.
        CreatePrivateFileIfMissing(path);
        QSqlQuery a(m_db);
        a.prepare(QStringLiteral("ATTACH DATABASE ? AS \"%1\"").arg(name));
        a.addBindValue(path);
        if (!a.exec()) {
            const QSqlError err = a.lastError();
            m_db.close();
            RejectDamagedDatabase(err.nativeErrorCode().toInt(), err.databaseText(), path, objectName());
            fail(err, QString());
        }
        closingOnFailure([&] { ProbeSqliteSchema(h, name, path, objectName()); });
        QSqlQuery w(m_db);
        w.exec(QStringLiteral("PRAGMA \"%1\".journal_mode=WAL").arg(name));
    }
}

void TZenkoraDB::useDriver(const QString& driver)
{
    if (QSqlDatabase::contains(m_connName)) {
        m_db = QSqlDatabase::database(m_connName, false);
        if (m_db.driverName() == driver)
            return;
        // A connection switched between the embedded file and a server (a company on
        // another engine) needs the other driver: the old Qt connection goes first.
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connName);
    }
    m_db = QSqlDatabase::addDatabase(driver, m_connName);
}

void TZenkoraDB::openOdbc(const TConnectionTarget& t)
{
    useCNumericLocale();
    useDriver(QStringLiteral("QODBC"));
    m_db.setDatabaseName(t.odbcConnect);
    m_db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%2")
                               .arg(ConnectionTimeout)
                               .arg(ConnectionTimeout));
    emit connectionAttempt();
    if (!openKeepingEventsGoing(m_db)) {
        TDbError e = dbError(m_db.lastError());
        // Whatever the driver says (a login time-out comes as HYT00), an attempt that did
        // not connect is a connection failure.
        e.connectionFailure = true;
        failWith(e, QString());
    }
}

void TZenkoraDB::Close()
{
    m_userVersion = -1;
    if (m_cache)
        m_cache->belongTo(nullptr);
    if (m_db.isValid() && m_db.isOpen()) {
        if (m_transLevel > 0)
            m_db.rollback();
        m_db.close();
    }
    m_transLevel = 0;
    m_writeLockPending = false;
}

QSqlDatabase& TZenkoraDB::Handle()
{
    ensureOpen();
    return m_db;
}

TSqlDialectOps& TZenkoraDB::Ops()
{
    if (!m_ops || m_ops->dialect() != Dialect())
        m_ops = TSqlDialectOps::Create(*this);
    return *m_ops;
}

void TZenkoraDB::ensureOpen()
{
    if (!Connected())
        Open();
    if (!Connected()) {
        TDbError e;
        e.source = objectName();
        e.description = QStringLiteral("Bağlantı açılamadı");
        e.connectionFailure = true;
        throw EDatabaseError(e, QString());
    }
}

bool TZenkoraDB::IsConnectionFailure(const QSqlError& e, bool embedded)
{
    const QString code = e.nativeErrorCode();
    const QString text = e.databaseText() + ' ' + e.driverText();
    if (text.contains(QStringLiteral("Bağlantı ")))
        return true;
    if (embedded) {
        // The embedded driver reports constraint and trigger failures of a running
        // statement as connection errors; only a file that cannot be opened is one.
        const int n = code.toInt();
        return n == SQLITE_CANTOPEN || n == SQLITE_NOTADB ||
               text.contains(QStringLiteral("unable to open database"), Qt::CaseInsensitive);
    }
    if (e.type() == QSqlError::ConnectionError)
        return true;
    if (code.startsWith("08"))
        return true;
    if (std::find(std::begin(kLostConnectionNumbers), std::end(kLostConnectionNumbers), code.toInt()) !=
        std::end(kLostConnectionNumbers))
        return true;
    return hasConnectionMarker(text);
}

TDbError TZenkoraDB::ToDbError(const QSqlError& e, const QString& source, bool embedded)
{
    TDbError d;
    d.source = source;
    d.description = e.databaseText().isEmpty() ? e.driverText() : e.databaseText();
    if (d.description.isEmpty())
        d.description = e.text();
    const QString code = e.nativeErrorCode();
    // ODBC reports "SQLSTATE" codes; SQLite its own numbers.
    bool numeric = false;
    const int n = code.toInt(&numeric);
    if (numeric)
        d.number = n;
    else
        d.sqlState = code;
    d.connectionFailure = IsConnectionFailure(e, embedded);
    return d;
}

TDbError TZenkoraDB::dbError(const QSqlError& e) const
{
    const bool embedded = m_target.kind == TConnectionTarget::SqliteFile;
    TDbError d = ToDbError(e, objectName(), embedded);
    // A person is told which file and what happened; the engine's English follows.
    if (embedded)
        if (const QString text = SqliteFileFailureText(d.number, m_target.sqliteFile, d.description); !text.isEmpty())
            d.description = text;
    return d;
}

void TZenkoraDB::fail(const QSqlError& e, const QString& sql)
{
    failWith(dbError(e), sql);
}

void TZenkoraDB::failWith(const TDbError& d, const QString& sql)
{
    if (d.connectionFailure && Connected()) {
        // Drop the broken connection so that the next use reconnects (and runs the
        // before-connect work again). The statement itself is not retried.
        if (m_cache)
            m_cache->belongTo(nullptr);
        m_db.close();
        m_transLevel = 0;
        m_writeLockPending = false;
    }
    throw EDatabaseError(d, sql);
}

QString TZenkoraDB::EngineSql(const QString& sql) const
{
    if (Dialect() != SqlDialect::Sqlite)
        return sql;
    // The catalogue of the open file settles what depends on a column's type.
    QSqlDatabase db = m_db;
    sqlite3* lite = db.isValid() && db.isOpen() ? sqliteHandle(db) : nullptr;
    if (!lite)
        return TSqlTranslator::toSqlite(sql, DatabaseName());
    return TSqlTranslator::toSqlite(sql, DatabaseName(), [lite](const QStringList& tables, const QString& column) {
        return SqliteColumnDeclType(lite, tables, column);
    });
}

TQueryResult TZenkoraDB::run(const QString& sql, const QVariantList& params, bool wantRows, int timeoutSeconds)
{
    ensureOpen();
    emit willExecute(sql);
    TQueryResult result;
    const SqlDialect dialect = Dialect();
    const bool embedded = m_target.kind == TConnectionTarget::SqliteFile;

    // The statements of the text, each with what the engine runs; a text run before on
    // this connection comes with them.
    TStatementCache* cache = nullptr;
    QString planKey;
    QList<TStatementCache::TStep> plan;
    bool planned = false;
    if (embedded) {
        cache = &statementCache();
        cache->belongTo(sqliteHandle(m_db));
        planKey = (params.isEmpty() ? QLatin1Char('-') : QLatin1Char('?')) + sql;
        const auto it = cache->Plans.constFind(planKey);
        if (it != cache->Plans.constEnd()) {
            plan = *it;
            planned = true;
        }
    }
    QStringList statements;
    if (planned) {
        for (const TStatementCache::TStep& step : std::as_const(plan))
            statements << step.Source;
    } else if (dialect == SqlDialect::Sqlite && params.isEmpty()) {
        statements = TSqlTranslator::splitBatch(sql);
    } else {
        statements << sql;
    }
    bool catalogueChanged = false;
    // An expression's date-time columns are worked out from the text when first needed.
    bool learned = false;
    const auto dateTimeColumnsOf = [&](int s) {
        TStatementCache::TStep& step = plan[s];
        if (!step.DateTimesKnown) {
            step.DateTimeColumns = TSqlTranslator::dateTimeColumns(step.Source);
            step.DateTimesKnown = true;
            learned = true;
        }
        return step.DateTimeColumns;
    };

    QVariantList bound;
    for (const QVariant& p : params)
        bound << bindValue(p, dialect);

    std::optional<TDbError> failure;
    QString failedSql;
    for (int s = 0; s < statements.size() && !failure; ++s) {
        if (!planned) {
            // Translated when its turn comes: a statement may read what an earlier one of
            // the same text made (a table, a column's type).
            TStatementCache::TStep step;
            step.Source = statements[s];
            if (dialect == SqlDialect::Sqlite) {
                // The embedded engine has no ALTER VIEW: the view is replaced instead.
                static const QRegularExpression alterView(R"(^\s*ALTER\s+VIEW\s+(\S+)\s+AS\s+(.*)$)",
                                                          QRegularExpression::CaseInsensitiveOption |
                                                              QRegularExpression::DotMatchesEverythingOption);
                const auto m = alterView.match(statements[s]);
                if (m.hasMatch()) {
                    step.ViewName = m.captured(1);
                    step.ViewBody = m.captured(2);
                }
            }
            if (step.ViewName.isEmpty())
                step.Engine = EngineSql(statements[s]).trimmed();
            plan << step;
        }
        const TStatementCache::TStep& step = plan[s];
        if (!step.ViewName.isEmpty()) {
            Ops().CreateOrReplaceView(step.ViewName, step.ViewBody);
            catalogueChanged = true;
            if (cache)
                cache->clear();
            continue;
        }
        const QString engine = step.Engine;
        if (engine.isEmpty())
            continue;   // a statement with no meaning on this engine (isolation level, ...)
        if (!embedded) {
            useCNumericLocale();
            const TOdbcOutcome o = RunOdbcStatement(odbcConnectionHandle(m_db), engine, bound, wantRows, timeoutSeconds);
            if (!o.ok) {
                failure = odbcError(o.error, objectName());
                // The driver knows when its connection died (a server gone quiet that
                // never acknowledged the cancel, a socket closed between statements),
                // whatever text the failure came with.
                if (odbcConnectionDead(odbcConnectionHandle(m_db)))
                    failure->connectionFailure = true;
                // The driver's "Timeout expired" names neither the statement nor the limit.
                if (o.error.sqlState == QLatin1String("HYT00") || o.error.sqlState == QLatin1String("S1T00") ||
                    o.error.message.contains(QLatin1String("Timeout expired")))
                    failure->description = timeoutText(timeoutSeconds) + QStringLiteral(": ") +
                                           statementHead(statements[s]) + QStringLiteral(" (") +
                                           o.error.message.simplified() + QLatin1Char(')');
                else if (failure->connectionFailure)
                    // The driver's text ("Unexpected EOF", "Unknown error") says little alone.
                    failure->description = QStringLiteral("Sunucu bağlantısı koptu (%1): %2")
                                               .arg(statementHead(statements[s]), o.error.message.simplified());
                failedSql = statements[s];
                break;
            }
            result.rowsAffected = o.result.rowsAffected;
            if (wantRows && o.result.columnCount() > 0) {
                result.record = o.result.record;
                result.rows = o.result.rows;
            }
            continue;
        }
        // A statement that reads or writes rows is compiled once and run again with new
        // values; one that changes the catalogue, or whose text the engine could read a
        // parameter mark in with none bound, is run as it stands.
        const bool changing = changesCatalogue(engine);
        // A transaction begun for a write first: a write takes the lock itself (and waits
        // for it); anything else takes it before it runs.
        const bool locksByWriting = m_writeLockPending && writesRows(engine);
        if (m_writeLockPending && !locksByWriting)
            takeWriteLock();
        const bool reusable = cache && !changing && (!bound.isEmpty() || !mayHoldParameterMark(engine));
        std::shared_ptr<QSqlQuery> compiled = reusable ? cache->Compiled.value(engine) : nullptr;
        const bool wasCompiled = compiled != nullptr;
        if (!compiled) {
            compiled = std::make_shared<QSqlQuery>(m_db);
            compiled->setForwardOnly(true);
        }
        QSqlQuery& q = *compiled;
        // Done with, a kept statement lets go of what it read (the file's snapshot).
        const struct TFinish {
            QSqlQuery& q;
            ~TFinish() { q.finish(); }
        } finishing{q};
        sqlite3* lite = sqliteHandle(m_db);
        const int changesBefore = lite ? sqlite3_total_changes(lite) : 0;
        TSqliteTimeoutScope liteTimeout(lite, timeoutSeconds);
        bool ok;
        if (!reusable && bound.isEmpty()) {
            // Run as it stands: a text without parameters may still hold what the engine
            // would count as a parameter mark (an '@' or ':' word in a view body).
            ok = q.exec(engine);
        } else {
            ok = wasCompiled || q.prepare(engine);
            if (ok) {
                for (int b = 0; b < bound.size(); ++b)
                    q.bindValue(b, bound[b]);
                ok = q.exec();
            }
        }
        if (reusable) {
            if (!ok)
                cache->Compiled.remove(engine);
            else if (!wasCompiled && cache->seenBefore(engine)) {
                if (cache->Compiled.size() >= TStatementCache::MaxEntries)
                    cache->Compiled.clear();
                cache->Compiled.insert(engine, compiled);
            }
        }
        if (locksByWriting && ok)
            m_writeLockPending = false;
        if (changing && cache) {
            catalogueChanged = true;
            cache->clear();
        }
        if (!ok) {
            failure = dbError(q.lastError());
            if (liteTimeout.interrupted(*failure))
                failure->description = timeoutText(timeoutSeconds);
            failedSql = statements[s];
            break;
        }
        result.rowsAffected = q.numRowsAffected();
        // A write through a view is done by its triggers, which the statement's own count
        // leaves out; the connection's running total has them.
        if (lite && result.rowsAffected == 0)
            result.rowsAffected = sqlite3_total_changes(lite) - changesBefore;
        if (wantRows && (q.isSelect() || isSelectLike(engine))) {
            result.rows.clear();
            result.record = q.record();
            const QVector<ColumnClass> classes = resultClasses(q, result.record, [&] { return dateTimeColumnsOf(s); });
            TSqliteDateTimeReader dates;
            readRows(q, classes, dates, -1, result.rows);
            if (q.lastError().isValid()) {
                failure = dbError(q.lastError());
                if (liteTimeout.interrupted(*failure))
                    failure->description = timeoutText(timeoutSeconds);
                failedSql = statements[s];
            }
        }
    }
    if (cache && (planned ? learned : cache->seenBefore(planKey)) && !catalogueChanged && !failure) {
        if (cache->Plans.size() >= TStatementCache::MaxEntries)
            cache->Plans.clear();
        cache->Plans.insert(planKey, plan);
    }
    m_lastRowsAffected = result.rowsAffected;
    if (failure) {
        emit executeComplete(sql, -1, &*failure);
        failWith(*failure, failedSql);
    }
    emit executeComplete(sql, result.rowsAffected, nullptr);
    return result;
}

namespace {

// Rows already read, handed out in batches.
class TReadRowCursor : public TRowCursor {
public:
    explicit TReadRowCursor(TQueryResult r) : m_rows(std::move(r.rows)) { Record = r.record; }
    bool Fetch(int count, QVector<QVector<QVariant>>& rows) override
    {
        const int n = qMin(count, int(m_rows.size()) - m_next);
        for (int i = 0; i < n; ++i)
            rows.append(std::move(m_rows[m_next++]));
        if (m_next < m_rows.size())
            return true;
        m_rows.clear();
        return false;
    }

private:
    QVector<QVector<QVariant>> m_rows;
    int m_next = 0;
};

} // namespace

// A statement of the embedded file read on as batches are asked for.
class TSqliteRowCursor : public TRowCursor {
public:
    TSqliteRowCursor(TZenkoraDB& db, const QString& sql, int timeoutSeconds)
        : m_db(db), m_query(db.m_db), m_sql(sql), m_timeout(timeoutSeconds)
    {
        m_query.setForwardOnly(true);
    }
    ~TSqliteRowCursor() override { m_query.finish(); }
    bool Fetch(int count, QVector<QVector<QVariant>>& rows) override
    {
        if (m_done)
            return false;
        TSqliteTimeoutScope limit(sqliteHandle(m_db.m_db), m_timeout);
        m_done = !readRows(m_query, m_classes, m_dates, count, rows);
        if (m_query.lastError().isValid())
            fail(limit);
        if (m_done)
            m_query.finish();
        return !m_done;
    }

    bool Start(const QString& engine, const QVariantList& bound)
    {
        TSqliteTimeoutScope limit(sqliteHandle(m_db.m_db), m_timeout);
        bool ok = m_query.prepare(engine);
        for (int b = 0; ok && b < bound.size(); ++b)
            m_query.bindValue(b, bound[b]);
        if (ok)
            ok = m_query.exec();
        if (!ok)
            fail(limit);
        if (!m_query.isSelect())
            return false;
        Record = m_query.record();
        m_classes = resultClasses(m_query, Record, [this] { return TSqlTranslator::dateTimeColumns(m_sql); });
        return true;
    }

private:
    [[noreturn]] void fail(const TSqliteTimeoutScope& limit)
    {
        TDbError e = m_db.dbError(m_query.lastError());
        if (limit.interrupted(e))
            e.description = timeoutText(m_timeout);
        m_done = true;
        m_query.finish();
        m_db.failWith(e, m_sql);
    }

    TZenkoraDB& m_db;
    QSqlQuery m_query;
    QString m_sql;
    int m_timeout;
    QVector<ColumnClass> m_classes;
    TSqliteDateTimeReader m_dates;
    bool m_done = false;
};

std::unique_ptr<TRowCursor> TZenkoraDB::OpenCursor(const QString& sql, const QVariantList& params, int timeoutSeconds)
{
    ensureOpen();
    // One reading statement on the embedded file stays open; anything else (a batch, a
    // server) is read whole.
    if (m_target.kind == TConnectionTarget::SqliteFile && (!params.isEmpty() || TSqlTranslator::splitBatch(sql).size() == 1)) {
        const QString engine = EngineSql(sql).trimmed();
        const QString head = engine.left(6).toUpper();
        if (head.startsWith(QLatin1String("SELECT")) || head.startsWith(QLatin1String("WITH"))) {
            emit willExecute(sql);
            QVariantList bound;
            for (const QVariant& p : params)
                bound << bindValue(p, SqlDialect::Sqlite);
            auto cursor = std::make_unique<TSqliteRowCursor>(*this, sql, timeoutSeconds);
            try {
                if (cursor->Start(engine, bound)) {
                    emit executeComplete(sql, 0, nullptr);
                    return cursor;
                }
            } catch (const EDatabaseError& e) {
                const TDbError d = e.error;
                emit executeComplete(sql, -1, &d);
                throw;
            }
        }
    }
    return std::make_unique<TReadRowCursor>(OpenQuery(sql, params, timeoutSeconds));
}

int TZenkoraDB::ExecSql(const QString& sql, const QVariantList& params)
{
    return run(sql, params, false, CommandTimeout).rowsAffected;
}

TQueryResult TZenkoraDB::OpenQuery(const QString& sql, const QVariantList& params)
{
    return run(sql, params, true, CommandTimeout);
}

TQueryResult TZenkoraDB::OpenQuery(const QString& sql, const QVariantList& params, int timeoutSeconds)
{
    return run(sql, params, true, timeoutSeconds);
}

QVariant TZenkoraDB::LastInsertId()
{
    const QString text = Dialect() == SqlDialect::Sqlite ? QStringLiteral("SELECT last_insert_rowid()")
                                                         : QStringLiteral("SELECT CAST(SCOPE_IDENTITY() AS BIGINT)");
    return run(text, {}, true, CommandTimeout).value(0, 0);
}

void TZenkoraDB::runTransactionStatement(const QString& sqlServerText, const QString& sqliteText)
{
    QSqlQuery q(m_db);
    const QString text = Dialect() == SqlDialect::Sqlite ? sqliteText : sqlServerText;
    if (!q.exec(text))
        fail(q.lastError(), text);
}

void TZenkoraDB::BeginTrans()
{
    ensureOpen();
    // On the embedded engine every transaction takes its file's write lock at the
    // begin: one that read first would fail at once, without waiting, when another
    // program holds that lock by the time it writes.
    if (m_transLevel == 0 && Dialect() == SqlDialect::Sqlite) {
        BeginWriteTrans();
        return;
    }
    if (m_transLevel == 0) {
        if (!m_db.transaction())
            fail(m_db.lastError(), QStringLiteral("BEGIN TRANSACTION"));
        m_transLevel = 1;
        emit beginTransComplete();
        return;
    }
    const QString sp = QStringLiteral("sp%1").arg(m_transLevel);
    runTransactionStatement("SAVE TRANSACTION " + sp, "SAVEPOINT " + sp);
    ++m_transLevel;
}

bool TZenkoraDB::BeginWriteTrans()
{
    ensureOpen();
    if (m_transLevel > 0 || Dialect() != SqlDialect::Sqlite) {
        BeginTrans();
        return false;
    }
    readUserVersion();
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("BEGIN")))
        fail(q.lastError(), QStringLiteral("BEGIN"));
    m_transLevel = 1;
    try {
        takeWriteLock();
    } catch (...) {
        m_transLevel = 0;
        m_writeLockPending = false;
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    emit beginTransComplete();
    return true;
}

void TZenkoraDB::BeginTransWritingFirst()
{
    ensureOpen();
    if (m_transLevel > 0 || Dialect() != SqlDialect::Sqlite) {
        BeginTrans();
        return;
    }
    readUserVersion();
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("BEGIN")))
        fail(q.lastError(), QStringLiteral("BEGIN"));
    m_transLevel = 1;
    m_writeLockPending = true;
    emit beginTransComplete();
}

void TZenkoraDB::readUserVersion()
{
    // Read outside the transaction: a read inside it would leave the lock to be taken by
    // an upgrade, which fails at once instead of waiting.
    if (m_userVersion < 0)
        m_userVersion = run(QStringLiteral("PRAGMA main.user_version"), {}, true, CommandTimeout).value(0, 0).toInt();
}

void TZenkoraDB::takeWriteLock()
{
    m_writeLockPending = false;
    sqlite3* lite = sqliteHandle(m_db);
    // The write lock is taken on this connection's own file only: BEGIN IMMEDIATE would
    // lock every attached file too (the setup database), and the setup connection's own
    // writes (the transaction log) would then wait for this transaction to end. A write
    // as the transaction's first statement waits for another program's lock as BEGIN
    // IMMEDIATE does; it stores the file's own user version back unchanged.
    const QString take = QStringLiteral("PRAGMA main.user_version = %1").arg(m_userVersion);
    QSqlQuery q(m_db);
    bool ok;
    {
        TSqliteTimeoutScope liteTimeout(lite, CommandTimeout);
        ok = q.exec(take);
    }
    if (!ok)
        fail(q.lastError(), take);
}

void TZenkoraDB::CommitTrans()
{
    if (m_transLevel <= 0)
        return;
    if (m_transLevel > 1) {
        --m_transLevel;
        // The server has no release of a savepoint: its work joins the outer transaction.
        if (Dialect() == SqlDialect::Sqlite)
            runTransactionStatement(QString(), QStringLiteral("RELEASE SAVEPOINT sp%1").arg(m_transLevel));
        return;
    }
    m_transLevel = 0;
    m_writeLockPending = false;
    if (!m_db.commit()) {
        const QSqlError err = m_db.lastError();
        const TDbError d = dbError(err);
        m_db.rollback();
        emit commitTransComplete(&d);
        fail(err, QStringLiteral("COMMIT"));
    }
    emit commitTransComplete(nullptr);
}

void TZenkoraDB::RollbackTrans()
{
    if (m_transLevel <= 0)
        return;
    if (m_transLevel > 1) {
        --m_transLevel;
        const QString sp = QStringLiteral("sp%1").arg(m_transLevel);
        runTransactionStatement("ROLLBACK TRANSACTION " + sp,
                                "ROLLBACK TO SAVEPOINT " + sp);
        if (Dialect() == SqlDialect::Sqlite)
            runTransactionStatement(QString(), "RELEASE SAVEPOINT " + sp);
        return;
    }
    m_transLevel = 0;
    m_writeLockPending = false;
    if (!m_db.rollback()) {
        const QSqlError err = m_db.lastError();
        const TDbError d = dbError(err);
        emit rollbackTransComplete(&d);
        fail(err, QStringLiteral("ROLLBACK"));
    }
    emit rollbackTransComplete(nullptr);
}

int TZenkoraDB::StartTrans()
{
    if (!InTransaction())
        BeginTrans();
    return 0;
}
