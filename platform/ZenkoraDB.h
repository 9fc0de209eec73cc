#pragma once
// The suite's connection. Every statement of the program goes through one of these:
// it opens lazily (running its before-connect handlers, which may set the string),
// translates T-SQL for the embedded engine, fires the statement and transaction
// events, and classifies failures.
#include "ConnString.h"
#include "DbTypes.h"

#include <QObject>
#include <QSqlDatabase>
#include <QVariantList>
#include <memory>

class TSqlDialectOps;

// The rows of a reading query, handed out a batch at a time. On the embedded file the
// statement stays open between batches and reads on as they are asked for; otherwise
// the rows are read at once and handed out the same way.
class TRowCursor {
public:
    virtual ~TRowCursor() = default;
    QSqlRecord Record;   // column names and types
    // Appends up to `count` rows; false once the last row is handed out (then nothing
    // more is read and the statement is let go). Throws EDatabaseError.
    virtual bool Fetch(int count, QVector<QVector<QVariant>>& rows) = 0;
};

class TZenkoraDB : public QObject {
    Q_OBJECT
public:
    explicit TZenkoraDB(QObject* parent = nullptr, const QString& objectName = QString());
    ~TZenkoraDB() override;

    // Identity of the logged-in user, read by the dataset rules; empty until a login.
    QString eUserCode;
    QString eUserLang;
    QString eSUBEID;
    int eUserID = 0;

    // Time-outs in seconds. The command time-out bounds every statement run on the
    // connection (0: no limit): on the server the statement's query time-out, on the
    // embedded engine the statement's run time and its wait for a lock.
    int CommandTimeout = 30;
    int ConnectionTimeout = 15;

    // When true an embedded database file that does not exist yet is created on open;
    // otherwise opening a missing file fails like an unreachable server.
    bool CreateIfMissing = false;

    QString ConnectionString() const { return m_connectionString; }
    // Closes the connection when the string changes; the next use opens it again.
    void SetConnectionString(const QString& text);

    bool Connected() const;
    void Open();    // throws EDatabaseError
    // After a failure that stops the program: every later use fails at once with why
    // (a connection failure) instead of trying the server again behind the message that
    // tells it. An empty why lets the connection open again.
    void HoldClosed(const QString& why) { m_heldClosed = why; }
    void Close();

    // The engine behind the current string (known before opening).
    SqlDialect Dialect() const;
    bool IsSqlite() const { return Dialect() == SqlDialect::Sqlite; }
    // The catalog the connection is in ("ZOZIDEDORE" for the setup database).
    QString DatabaseName() const;

    // Runs a statement (a batch is split where the engine needs it). Returns the rows
    // affected by the last statement. Positional '?' parameters bind params.
    int ExecSql(const QString& sql, const QVariantList& params = {});
    // Runs a query and fetches all its rows.
    TQueryResult OpenQuery(const QString& sql, const QVariantList& params = {});
    // The same with a time-out of its own (a dataset's) instead of CommandTimeout.
    TQueryResult OpenQuery(const QString& sql, const QVariantList& params, int timeoutSeconds);
    // Opens a reading query to fetch its rows a batch at a time (see TRowCursor). The
    // cursor must not outlive the connection; one left open on the embedded file keeps
    // its read of the file, so it is read to its end before the connection writes.
    std::unique_ptr<TRowCursor> OpenCursor(const QString& sql, const QVariantList& params, int timeoutSeconds);
    // The identity value of the last inserted row on this connection.
    QVariant LastInsertId();

    // Transactions. A nested begin is a savepoint; its commit releases it and its
    // rollback rolls back to it. Events fire for the outermost level only.
    void BeginTrans();
    // Begins a transaction about to write. True when the write lock is held from here on
    // (the embedded engine locks its file for writing at the begin, waiting no longer than
    // the command time-out); false when the first write takes its locks (the server, or a
    // begin nested in an open transaction).
    bool BeginWriteTrans();
    // Begins a transaction whose first statement writes (a claim that marks rows before
    // anything else): on the embedded engine that write takes the file's write lock and
    // waits for another program's as a locking begin does, so no statement of its own is
    // spent on the lock. Should a read come first after all, the lock is taken before it.
    void BeginTransWritingFirst();
    void CommitTrans();
    void RollbackTrans();
    int StartTrans();   // begins unless a transaction is open; the result carries no meaning
    bool InTransaction() const { return m_transLevel > 0; }
    int TransactionLevel() const { return m_transLevel; }

    TSqlDialectOps& Ops();

    // The text that actually goes to the engine for a statement of the system.
    QString EngineSql(const QString& sql) const;

    // For the dataset layer only: the open Qt connection (opens it when needed).
    QSqlDatabase& Handle();

    // Number of rows affected by the last statement (the long-statement log reads it).
    int LastRowsAffected() const { return m_lastRowsAffected; }

    // embedded: the error came from the embedded engine, whose driver labels every
    // failed step a "connection" error; there only the engine's own codes count.
    static bool IsConnectionFailure(const QSqlError& e, bool embedded = false);
    static TDbError ToDbError(const QSqlError& e, const QString& source, bool embedded = false);

    // Database names attached beside an embedded company file (the setup database).
    static QStringList EmbeddedSiblingDatabases();

signals:
    void beforeConnect();
    // A connection attempt to a server begins; it runs while the event loop goes on, and
    // a use of the connection meanwhile fails at once instead of starting another.
    void connectionAttempt();
    void afterConnect();
    void willExecute(const QString& sql);
    void executeComplete(const QString& sql, int rowsAffected, const TDbError* error);
    void beginTransComplete();
    void commitTransComplete(const TDbError* error);
    void rollbackTransComplete(const TDbError* error);

private:
    void ensureOpen();
    void openSqlite(const TConnectionTarget& t);
    void openOdbc(const TConnectionTarget& t);
    // Points m_db at the Qt connection of this name with that driver, replacing one made
    // with another driver.
    void useDriver(const QString& driver);
    [[noreturn]] void fail(const QSqlError& e, const QString& sql);
    [[noreturn]] void failWith(const TDbError& e, const QString& sql);
    // ToDbError, with the Turkish text that names the file for a failure of the file.
    TDbError dbError(const QSqlError& e) const;
    TQueryResult run(const QString& sql, const QVariantList& params, bool wantRows, int timeoutSeconds);
    friend class TSqliteRowCursor;
    void runTransactionStatement(const QString& sqlServerText, const QString& sqliteText);
    // The embedded file's write lock for the open transaction, waiting for it no longer
    // than the command time-out.
    void takeWriteLock();
    void readUserVersion();
    // What the embedded engine runs for a text of the program, kept by that text.
    struct TStatementCache;
    TStatementCache& statementCache();


    QString m_connName;
    QString m_connectionString;
    TConnectionTarget m_target;
    QSqlDatabase m_db;
    bool m_connecting = false;
    QString m_heldClosed;
    int m_transLevel = 0;
    int m_userVersion = -1;   // the embedded file's own, read once; stored back by BeginWriteTrans
    bool m_writeLockPending = false;   // begun by BeginTransWritingFirst, no statement run yet
    int m_lastRowsAffected = -1;
    std::unique_ptr<TSqlDialectOps> m_ops;
    std::unique_ptr<TStatementCache> m_cache;
};
