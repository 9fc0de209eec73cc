/*
 * Carries out schema and data jobs in the SQL of whichever engine a TZenkoraDB is connected to.
 * TSqlDialectOps::Create picks the implementation from the connection's dialect, and both
 * implementations work through that connection's OpenQuery and ExecSql. Where a job comes both as
 * T-SQL text and as definitions, the server class runs the text and the SQLite class builds its
 * own statements from the definitions. Qualified names are taken apart by SplitQualifiedName and
 * then quoted for the engine. The free functions at the end return the fragments, such as literals
 * and row limits, that differ between the two when a query is put together.
 */
#include "SqlDialectOps.h"

#include "AppPaths.h"
#include "PrivateFile.h"
#include "SqliteExtensions.h"
#include "TSqlTranslator.h"
#include "ZenkoraDB.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace {

// The first column of every row, as text.
QStringList columnOf(const TQueryResult& r)
{
    QStringList values;
    for (int i = 0; i < r.rowCount(); ++i)
        values << r.value(i, 0).toString();
    return values;
}

// Removes one enclosing pair of [ ] or double quotes, so "[Ad Soyad]" gives Ad Soyad. The length
// test keeps a lone double quote from counting as both the opening and the closing mark. A mark
// without its partner stays in the name.
QString unbracket(QString s)
{
    s = s.trimmed();
    if (s.size() >= 2 && ((s.startsWith('[') && s.endsWith(']')) || (s.startsWith('"') && s.endsWith('"'))))
        s = s.mid(1, s.size() - 2);
    return s;
}

// Doubling each quote keeps it inside the literal: it's becomes 'it''s'.
QString sqlString(const QString& s)
{
    QString v = s;
    v.replace('\'', "''");
    return '\'' + v + '\'';
}

// The SQL Server side. Questions about the schema go to the catalogue views and metadata
// functions, while most upkeep jobs run the T-SQL the caller passes; parameters left unnamed are
// the definitions that only the SQLite side needs.
class SqlServerOps final : public TSqlDialectOps {
public:
    explicit SqlServerOps(TZenkoraDB& db) : TSqlDialectOps(db) {}
    SqlDialect dialect() const override { return SqlDialect::SqlServer; }

    // "SETUP.dbo.USERS" becomes [SETUP]..[USERS]: the empty middle part leaves the schema to the
    // server's default. Without a database part it is just [USERS].
    static QString qualified(const QString& name)
    {
        QString database, table;
        SplitQualifiedName(name, database, table);
        return database.isEmpty() ? QuoteIdent(table) : QuoteIdent(database) + ".." + QuoteIdent(table);
    }
    // Goes in front of INFORMATION_SCHEMA or sys, with its dot, so that the catalogue of the named
    // database is asked. It is empty for the connection's current database.
    static QString catalogPrefix(const QString& name)
    {
        QString database, table;
        SplitQualifiedName(name, database, table);
        return database.isEmpty() ? QString() : QuoteIdent(database) + '.';
    }
    // The name without brackets, because the catalogue stores it so and it is compared there as a
    // parameter value.
    static QString bareName(const QString& name)
    {
        QString database, table;
        SplitQualifiedName(name, database, table);
        return table;
    }

    // OBJECT_ID gives one row in any case, with NULL for an unknown name, so the null test
    // decides. It resolves views as well as tables, which CreateOrReplaceView depends on.
    bool TableExists(const QString& name) override
    {
        const TQueryResult r = m_db.OpenQuery("SELECT OBJECT_ID(?)", {qualified(name)});
        return !r.isEmpty() && !r.value(0, 0).isNull();
    }
    bool IsView(const QString& name) override
    {
        const TQueryResult r = m_db.OpenQuery(
            "SELECT 1 FROM " + catalogPrefix(name) + "INFORMATION_SCHEMA.VIEWS WHERE TABLE_NAME = ?", {bareName(name)});
        return !r.isEmpty();
    }
    // COL_LENGTH is NULL when either the table or the column is missing, so one query answers for
    // both.
    bool ColumnExists(const QString& table, const QString& column) override
    {
        const TQueryResult r = m_db.OpenQuery("SELECT COL_LENGTH(?, ?)", {qualified(table), unbracket(column)});
        return !r.isEmpty() && !r.value(0, 0).isNull();
    }
    // The first three selected columns must stay in this order, because readNameTypeAndSize reads
    // them by position; nullability and default follow as 3 and 4.
    QList<TColumnInfo> Columns(const QString& table) override
    {
        const TQueryResult r = m_db.OpenQuery(
            "SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, IS_NULLABLE, COLUMN_DEFAULT FROM " +
                catalogPrefix(table) + "INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = ? ORDER BY ORDINAL_POSITION",
            {bareName(table)});
        QList<TColumnInfo> out;
        for (int i = 0; i < r.rowCount(); ++i) {
            TColumnInfo c;
            readNameTypeAndSize(r, i, c);
            c.nullable = r.value(i, 3).toString().compare("YES", Qt::CaseInsensitive) == 0;
            c.defaultSql = r.value(i, 4).toString();
            out << c;
        }
        return out;
    }
    // parent_object_id is the table that holds the foreign key. DISTINCT keeps a table with two
    // keys to the same target from being listed twice, and a table that refers to itself is in its
    // own list.
    QStringList ReferencingTables(const QString& table) override
    {
        const TQueryResult r = m_db.OpenQuery(
            "SELECT DISTINCT OBJECT_NAME(parent_object_id) FROM " + catalogPrefix(table) +
                "sys.foreign_keys WHERE referenced_object_id = OBJECT_ID(?)",
            {qualified(table)});
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.value(i, 0).toString();
        return out;
    }
    // ALTER keeps the permissions granted on an existing view, which a drop and create would lose.
    // CREATE VIEW and ALTER VIEW accept no database prefix, hence the bare name.
    void CreateOrReplaceView(const QString& name, const QString& selectSql) override
    {
        const QString verb = TableExists(name) ? "ALTER" : "CREATE";
        m_db.ExecSql(verb + " VIEW " + QuoteIdent(bareName(name)) + " AS " + selectSql);
    }
    // The key becomes a named constraint after the columns: key ID on table T adds CONSTRAINT
    // [PK_T] PRIMARY KEY ([ID]). The order of keyColumns is the order of the key. An empty list
    // makes a table without a primary key.
    void CreateTable(const QString& name, const QList<TColumnDef>& columns, const QStringList& keyColumns) override
    {
        QStringList parts;
        for (const TColumnDef& c : columns)
            parts << ColumnSql(c);
        if (!keyColumns.isEmpty()) {
            QStringList keys;
            for (const QString& k : keyColumns)
                keys << QuoteIdent(k);
            parts << "CONSTRAINT " + QuoteIdent("PK_" + bareName(name)) + " PRIMARY KEY (" + keys.join(", ") + ")";
        }
        m_db.ExecSql("CREATE TABLE " + qualified(name) + " (" + parts.join(", ") + ")");
    }
    // sp_rename takes the new name literally, so brackets left on it would become part of the
    // table's name. The prefix runs the procedure inside the database that owns the table.
    void RenameTable(const QString& name, const QString& newName) override
    {
        m_db.ExecSql("EXEC " + catalogPrefix(name) + "sys.sp_rename ?, ?", {bareName(name), unbracket(newName)});
    }
    void AddColumn(const QString& table, const TColumnDef& column) override
    {
        m_db.ExecSql("ALTER TABLE " + qualified(table) + " ADD " + ColumnSql(column));
    }
    // Uses ColumnTypeSql and not ColumnSql, because ALTER COLUMN takes a type and nullability but
    // no DEFAULT clause.
    void WidenColumn(const QString& table, const TColumnDef& column) override
    {
        // ALTER COLUMN without NULL or NOT NULL would make the column nullable.
        m_db.ExecSql("ALTER TABLE " + qualified(table) + " ALTER COLUMN " + QuoteIdent(column.name) + ' ' +
                     ColumnTypeSql(column) + (column.notNull ? " NOT NULL" : " NULL"));
    }
    // All four texts go into one arg() call, so a percent sign and digit inside a name are not
    // taken for a marker.
    void CreateIndex(const QString& table, const QString& index, const QStringList& columns, bool unique) override
    {
        QStringList cols;
        for (const QString& c : columns)
            cols << QuoteIdent(c);
        m_db.ExecSql(QString("CREATE %1INDEX %2 ON %3 (%4)")
                         .arg(unique ? "UNIQUE " : "", QuoteIdent(index), qualified(table), cols.join(", ")));
    }
    // On the server an index name is unique only within its table, so the table's object id is
    // part of the question.
    bool IndexExists(const QString& table, const QString& index) override
    {
        const TQueryResult r = m_db.OpenQuery("SELECT 1 FROM " + catalogPrefix(table) +
                                                  "sys.indexes WHERE name = ? AND object_id = OBJECT_ID(?)",
                                              {unbracket(index), qualified(table)});
        return !r.isEmpty();
    }
    bool DatabaseExists(const QString& name) override
    {
        const TQueryResult r = m_db.OpenQuery("SELECT DB_ID(?)", {unbracket(name)});
        return !r.isEmpty() && !r.value(0, 0).isNull();
    }
    void CreateDatabase(const QString& name) override { m_db.ExecSql("CREATE DATABASE " + QuoteIdent(name)); }

    // A size of 0 or less selects a default: a Decimal with size 0 and scale 2 becomes
    // DECIMAL(18,2), a String NVARCHAR(50) and a FixedString NCHAR(1). AutoInc carries its whole
    // numbering clause in the type text, and ColumnSql therefore adds nothing to it.
    QString ColumnTypeSql(const TColumnDef& c) const override
    {
        switch (c.kind) {
        case TColumnDef::Integer: return "INT";
        case TColumnDef::SmallInt: return "SMALLINT";
        case TColumnDef::BigInt: return "BIGINT";
        case TColumnDef::AutoInc: return "INT IDENTITY(1,1)";
        case TColumnDef::Bit: return "BIT";
        case TColumnDef::Float: return "FLOAT";
        case TColumnDef::Money: return "MONEY";
        case TColumnDef::Decimal: return QString("DECIMAL(%1,%2)").arg(c.size > 0 ? c.size : 18).arg(c.scale);
        case TColumnDef::String: return QString("NVARCHAR(%1)").arg(c.size > 0 ? QString::number(c.size) : "50");
        case TColumnDef::FixedString: return QString("NCHAR(%1)").arg(c.size > 0 ? c.size : 1);
        case TColumnDef::Memo: return "TEXT";
        case TColumnDef::WideMemo: return "NTEXT";
        case TColumnDef::DateTime: return "DATETIME";
        case TColumnDef::Guid: return "UNIQUEIDENTIFIER";
        case TColumnDef::Blob: return "IMAGE";
        }
        return "NVARCHAR(50)";
    }

    // With + a NULL operand makes the whole result NULL under the server's usual settings, so
    // callers must wrap columns that may be NULL.
    QString Concat(const QStringList& exprs) const override { return exprs.join(" + "); }
    QString DateAddDays(const QString& expr, const QString& days) const override
    {
        return "DATEADD(day, " + days + ", " + expr + ")";
    }
    // The unseparated forms read the same whatever the login's language and DATEFORMAT.
    QString DatePart(const QString& expr) const override
    {
        // Style 112 is yyyymmdd, so the time is cut off on the way through text: 5 March 2024
        // 14:30 becomes 20240305 and then midnight of that day.
        return "CONVERT(DATETIME, CONVERT(VARCHAR(10), " + expr + ", 112))";
    }

    // --- Schema upkeep and datasets: the system's T-SQL texts as written.
    void EnsureKeyedTable(const QStringList& tsql, const QString&, const QList<TColumnDef>&, const QString&,
                          const TRunner& run) override
    {
        // The statements go through the caller's runner in list order, so the runner decides what
        // a failure means for the ones after it.
        for (const QString& sql : tsql)
            run(sql);
    }
    void CreateTableByScript(const QString& tsql, const QString&, const QList<TColumnDef>&, const QStringList&) override
    {
        m_db.ExecSql(tsql);
    }
    // The name is ignored: the text itself has to be a query that returns a row exactly when the
    // table is there.
    bool UserTableExists(const QString&, const QString& tsql) override { return !m_db.OpenQuery(tsql).isEmpty(); }
    QStringList UserTableNames() override
    {
        // is_ms_shipped leaves out the tables that the server installs itself.
        return columnOf(m_db.OpenQuery("SELECT name FROM sys.tables WHERE is_ms_shipped = 0 ORDER BY name"));
    }
    // Only a lookup result of exactly 1 is a yes, whereas TableFound below takes any value but 0,
    // so that an object id can be the answer there.
    bool HasObjectProperty(const QString&, const QString&, const QString& tsql, const TLookup& lookup) override
    {
        return lookup(tsql) == 1;
    }
    bool TableFound(const QString&, const QString& tsql, const TLookup& lookup) override { return lookup(tsql) != 0; }
    void AddColumnIfMissing(const QString& tsql, const QString&, const QString&, const QString&,
                            const TRunner& run) override
    {
        run(tsql);
    }
    void AddMissingColumn(const QString& tsql, const QString&, const TColumnDef&) override { m_db.ExecSql(tsql); }
    void EnsureOwnIndex(const QString&, const QString&, const QStringList&) override
    {
        // A server's indexes are its administrator's.
    }
    void EnsureUniqueIndex(const QString& tsql, const QString&, const QString&, const QStringList&,
                           const TRunner& run) override
    {
        run(tsql);
    }
    void FillTableIfEmpty(const QString& tsql, const QString&, const QStringList&, const QList<QVariantList>&,
                          const TRunner& run) override
    {
        run(tsql);
    }
    // Hands back the first value of the text's result. No row gives an invalid QVariant, which
    // callers must tell apart from a number.
    QVariant NextCounter(const QString& tsql, const QString&, const QString&) override
    {
        const TQueryResult r = m_db.OpenQuery(tsql);
        return r.isEmpty() ? QVariant() : r.value(0, 0);
    }

    bool DatabaseCreated(const QString&, const QString& tsql, const QString& masterConnectionString) override
    {
        // The master database through a plain connection of its own, so that the question
        // can be asked before a company database is chosen.
        TZenkoraDB master(nullptr, "ADOdb");
        // The separate connection has a time-out of its own, so the one set on m_db is copied
        // before the query runs.
        master.ConnectionTimeout = m_db.ConnectionTimeout;
        master.SetConnectionString(masterConnectionString);
        return master.OpenQuery(tsql).rowCount() == 1;
    }
    // Runs the statements until one raises EDatabaseError and leaves out the rest. A failure alone
    // does not lead to the fallback: exists() is asked first, since the database may have been
    // made before a later statement failed. An error in the fallback goes to the caller, and so
    // does any other kind of exception from the list.
    void CreateDatabaseByScript(const QString&, const QStringList& tsql, const QString& fallbackTsql,
                                const std::function<bool()>& exists) override
    {
        bool failed = false;
        for (const QString& sql : tsql) {
            try {
                m_db.ExecSql(sql);
            } catch (const EDatabaseError&) {
                failed = true;
                break;
            }
        }
        if (failed && !exists())
            m_db.ExecSql(fallbackTsql);
    }
    // The new database cannot be connected to yet, so the statements run on a connection to
    // master. The first failure leaves the loop as an exception.
    void CreateNewDatabase(const QString&, const QStringList& tsql, const QString& masterConnectionString) override
    {
        TZenkoraDB master(nullptr, "ADOdb");
        master.SetConnectionString(masterConnectionString);
        for (const QString& sql : tsql)
            master.ExecSql(sql);
    }
    // Only the catalogue is replaced, so server, login and the other settings stay those of the
    // current connection. The base string counts only while m_db has no connection string yet.
    QString ConnectionStringFor(const QString& name, const QString& baseConnectionString) const override
    {
        TOleDbConnString cs = TOleDbConnString::Parse(m_db.ConnectionString().isEmpty() ? baseConnectionString
                                                                                        : m_db.ConnectionString());
        cs.set("Initial Catalog", name);
        return cs.toString();
    }
    // Runs on the main connection and ignores the setup connection passed in, so the T-SQL text
    // has to reach the setup table from there. The SQLite side does the opposite.
    void InsertIntoSetupTable(const QString& tsql, TZenkoraDB&, const QString&, const QStringList&,
                              const QVariantList&) override
    {
        m_db.ExecSql(tsql);
    }
    TDatabaseChoice DatabaseChoice(const QString& name, const QString&, const QString&) const override
    {
        return {QStringLiteral("SQL Server Params"), QStringLiteral("Database Name"), name, false};
    }

    bool KeepsStoredRoutines() const override { return true; }
    void ReplaceView(const QString&, const QString&, const QString& dropTsql, const QString& createTsql,
                     const TRunner& runQuietly, const TRunner& run) override
    {
        // The old view goes first, so that a view found afterwards is the new one.
        runQuietly(dropTsql);
        run(createTsql);
    }
    // The name goes in as given, neither split nor quoted, and an object of any kind counts, so
    // procedures and functions are found as well as views.
    bool StoredObjectExists(const QString& name) override
    {
        const TQueryResult r = m_db.OpenQuery("SELECT OBJECT_ID(N" + sqlString(name) + ")");
        return !r.isEmpty() && !r.value(0, 0).isNull();
    }

    QList<TColumnDetail> ColumnDetails(const QString& table) override
    {
        QString database, name;
        SplitQualifiedName(table, database, name);
        const QString catalog = database.isEmpty() ? QStringLiteral("INFORMATION_SCHEMA.COLUMNS")
                                                   : QuoteIdent(database) + ".INFORMATION_SCHEMA.COLUMNS";
        const QString object = database.isEmpty() ? name : database + ".." + name;
        // The markers are filled in order: the object name twice for the two COLUMNPROPERTY calls,
        // then the bare table name for the filter. The first three result columns again suit
        // readNameTypeAndSize.
        const TQueryResult r = m_db.OpenQuery("SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, "
                                              "COLUMNPROPERTY(OBJECT_ID(?), COLUMN_NAME, 'IsIdentity'), "
                                              "COLUMNPROPERTY(OBJECT_ID(?), COLUMN_NAME, 'IsComputed'), COLUMN_DEFAULT FROM " +
                                                  catalog + " WHERE TABLE_NAME = ? ORDER BY ORDINAL_POSITION",
                                              {object, object, name});
        QList<TColumnDetail> out;
        for (int i = 0; i < r.rowCount(); ++i) {
            TColumnDetail c;
            readNameTypeAndSize(r, i, c);
            // A NULL property reads as 0 and so as false.
            c.identity = r.value(i, 3).toInt() == 1;
            c.computed = r.value(i, 4).toInt() == 1;
            c.defaultSql = r.value(i, 5).toString();
            out << c;
        }
        return out;
    }
    QList<QPair<QString, QString>> ColumnDefaults(const QString& table) override
    {
        const QString q = QStringLiteral(
            "select COLUMN_NAME --name\r"
            ",COLUMN_DEFAULT --default\r"
            ",IS_NULLABLE --nullable\r"
            ",NUMERIC_PRECISION --precision\r"
            ",NUMERIC_PRECISION_RADIX --radix\r"
            ",NUMERIC_SCALE --scale\r"
            ",COLUMNPROPERTY(OBJECT_ID(?),COLUMN_NAME,'Iscomputed') AS ISCOMPUTED --is computed\r"
            " from INFORMATION_SCHEMA.columns where TABLE_name=?");
        const TQueryResult r = m_db.OpenQuery(q, {table, table});
        QList<QPair<QString, QString>> out;
        // A column without a default has NULL here and is left out of the pairs.
        for (int i = 0; i < r.rowCount(); ++i)
            if (!r.value(i, 1).isNull())
                out << qMakePair(r.value(i, 0).toString(), r.value(i, 1).toString());
        return out;
    }
    bool DeliversEveryIntegerAs64Bit() const override { return false; }
    QVariant InsertReturningIdentity(const QString& insertSql, const QVariantList& params,
                                     const QString&) override
    {
        // The server refuses OUTPUT without INTO on a table with a trigger; the identity of
        // this statement's row is read in the same batch, where no trigger's insert counts.
        const TQueryResult r = m_db.OpenQuery(insertSql + QStringLiteral("; SELECT CAST(SCOPE_IDENTITY() AS BIGINT)"),
                                              params);
        // The SELECT at the end of the batch gives the new identity; without a row the
        // connection's own last id is used.
        return r.isEmpty() ? m_db.LastInsertId() : r.value(0, 0);
    }
    // Changes only columns that are found, have a known length and are shorter than asked. For a
    // column of 50, a request for 100 alters it, while 50 or 30 is passed over, so that a text
    // column is never shortened. A length of 0, which stands for MAX and for types that are not
    // text, is passed over too.
    bool WidenTextColumns(const QString& table, const QList<QPair<QString, int>>& sizes) override
    {
        // Fails here when the table cannot be read, as opening it would.
        m_db.OpenQuery("SELECT TOP 1 * FROM [" + table + "]");
        const QList<TColumnInfo> columns = Columns(table);
        for (const auto& [field, size] : sizes) {
            for (const TColumnInfo& col : columns) {
                if (col.name.compare(field, Qt::CaseInsensitive) != 0 || col.size <= 0 || size <= col.size)
                    continue;
                // The type is read back so that the column keeps its kind, for example VARCHAR or
                // NCHAR, and only its length changes.
                const TQueryResult type = m_db.OpenQuery(
                    "SELECT DATA_TYPE FROM INFORMATION_SCHEMA.COLUMNS IC WHERE TABLE_NAME = ? AND COLUMN_NAME = ?",
                    {table, col.name});
                // Without NOT NULL the server would make a NOT NULL column nullable, and
                // refuse that for a key column.
                m_db.ExecSql(QStringLiteral("ALTER TABLE [%1] ALTER COLUMN [%2] %3(%4) ")
                                 .arg(table, field, type.value(0, 0).toString())
                                 .arg(size) +
                             (col.nullable ? QString() : QStringLiteral("NOT NULL")));
            }
        }
        return true;
    }
    QString AddedColumnType(const TColumnDef&, const QString& tsqlType) const override { return tsqlType; }
    QString ComputedColumnExpression(const QString& expr) const override { return expr; }
    // The whole procedural text goes to the server in one run; sameWork is the counterpart in code
    // that the SQLite side calls.
    void RunProceduralBatch(const QString& tsql, const TRunner& run, const std::function<void()>&) override
    {
        run(tsql);
    }

private:
    // The first three columns of a catalogue query: name, type and character length.
    static void readNameTypeAndSize(const TQueryResult& r, int row, TColumnInfo& c)
    {
        c.name = r.value(row, 0).toString();
        c.typeName = r.value(row, 1).toString().toUpper();
        // The length is NULL for types that are not text and -1 for MAX; both end up as 0, meaning
        // no fixed length.
        c.size = qMax(0, r.value(row, 2).toInt());
    }
};

// The SQLite side. Each further database of the server is a file of its own beside the main one,
// attached under its upper-cased name, and schemaOf maps a qualified name to that alias or to
// main. T-SQL texts are ignored in favour of the definitions, except where a view body or a
// default is translated.
class SqliteOps final : public TSqlDialectOps {
public:
    explicit SqliteOps(TZenkoraDB& db) : TSqlDialectOps(db) {}
    SqlDialect dialect() const override { return SqlDialect::Sqlite; }

    // The schema a qualified name lives in: "main" for the connection's own database.
    QString schemaOf(const QString& name, QString* table = nullptr) const
    {
        QString database, t;
        SplitQualifiedName(name, database, t);
        if (table)
            *table = t;
        // A name that spells out the connection's own database must also give main, because the
        // file is not attached under its own name. The upper case below matches the alias that
        // CreateDatabase attaches under.
        if (database.isEmpty() || database.compare(m_db.DatabaseName(), Qt::CaseInsensitive) == 0)
            return "main";
        return database.toUpper();
    }
    // "SETUP..USERS" becomes "SETUP"."USERS": SQLite has only the file's schema in front of a
    // table, so the server's middle part falls away.
    QString qualified(const QString& name) const
    {
        QString table;
        const QString schema = schemaOf(name, &table);
        return '"' + schema + "\".\"" + table + '"';
    }

    bool TableExists(const QString& name) override
    {
        QString table;
        const QString schema = schemaOf(name, &table);
        // A query on an unknown schema is an error in SQLite, so a database without a file answers
        // false before the query is tried.
        if (schema != "main" && !DatabaseExists(schema))
            return false;
        // Views match as well as tables, as with the server's OBJECT_ID; callers that need a real
        // table also ask IsView.
        const TQueryResult r = m_db.OpenQuery("SELECT 1 FROM \"" + schema +
                                                  "\".sqlite_master WHERE type IN ('table','view') AND name = ? "
                                                  "COLLATE NOCASE",
                                              {table});
        return !r.isEmpty();
    }
    // Every table of the schema is joined with its own foreign key list, and the p."table" column
    // there names the table referred to. A table comes back once however many of its keys match.
    QStringList ReferencingTables(const QString& name) override
    {
        QString table;
        const QString schema = schemaOf(name, &table);
        const TQueryResult r = m_db.OpenQuery("SELECT DISTINCT m.name FROM \"" + schema +
                                                  "\".sqlite_master m, pragma_foreign_key_list(m.name, '" + schema +
                                                  "') p WHERE m.type = 'table' AND p.\"table\" = ? COLLATE NOCASE",
                                              {table});
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.value(i, 0).toString();
        return out;
    }
    bool IsView(const QString& name) override
    {
        QString table;
        const QString schema = schemaOf(name, &table);
        const TQueryResult r = m_db.OpenQuery(
            "SELECT 1 FROM \"" + schema + "\".sqlite_master WHERE type = 'view' AND name = ? COLLATE NOCASE", {table});
        return !r.isEmpty();
    }
    bool ColumnExists(const QString& table, const QString& column) override
    {
        const QString c = unbracket(column);
        for (const TColumnInfo& info : Columns(table))
            if (info.name.compare(c, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    QList<TColumnInfo> Columns(const QString& name) override
    {
        QString table;
        const QString schema = schemaOf(name, &table);
        const TQueryResult r = m_db.OpenQuery("SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info(?, ?)",
                                              {table, schema});
        // Splits a declared type into name and first number: "NVARCHAR(50)" gives NVARCHAR and 50.
        // "DECIMAL(18,2)" also yields 18, but the size is taken over only when the type name
        // contains CHAR, so a precision is not mistaken for a text length.
        static const QRegularExpression sizeRx(R"(^\s*([A-Za-z ]+?)\s*(?:\(\s*(\d+)(?:\s*,\s*\d+)?\s*\))?\s*$)");
        QList<TColumnInfo> out;
        for (int i = 0; i < r.rowCount(); ++i) {
            TColumnInfo c;
            c.name = r.value(i, 0).toString();
            QString type = r.value(i, 1).toString();
            type = type.section(" COLLATE", 0, 0, QString::SectionCaseInsensitiveSeps);
            const auto m = sizeRx.match(type);
            c.typeName = (m.hasMatch() ? m.captured(1) : type).trimmed().toUpper();
            if (m.hasMatch() && !m.captured(2).isEmpty() && c.typeName.contains("CHAR"))
                c.size = m.captured(2).toInt();
            c.nullable = r.value(i, 2).toInt() == 0;
            c.defaultSql = r.value(i, 3).toString();
            out << c;
        }
        return out;
    }
    // Drop, create and triggers form one unit, so a body that SQLite refuses brings the old view
    // back. Dropping the view also removes its triggers, which is why they can be created again
    // under the same names. The body is translated before the transaction starts, so an error
    // there leaves nothing to undo.
    void CreateOrReplaceView(const QString& name, const QString& selectSql) override
    {
        const QString q = qualified(name);
        const QString body = TSqlTranslator::toSqlite(selectSql, m_db.DatabaseName());
        m_db.BeginTrans();   // a savepoint when the caller has a transaction open
        try {
            m_db.ExecSql("DROP VIEW IF EXISTS " + q);
            m_db.ExecSql("CREATE VIEW " + q + " AS " + body);
            createViewWriteTriggers(name, selectSql);
        } catch (...) {
            m_db.RollbackTrans();
            throw;
        }
        m_db.CommitTrans();
    }

    // The server writes through a view over one table; SQLite views are read-only. A
    // view that shows all columns of one table ("SELECT * FROM T [WHERE ...]") gets
    // triggers that send its updates, deletes and inserts to that table by its key.
    void createViewWriteTriggers(const QString& view, const QString& selectSql)
    {
        // "SELECT * FROM T WITH(NOLOCK) WHERE A=1" matches and captures T. A column list, a join
        // or an ORDER BY straight after the table does not match, and such a view stays read-only.
        static const QRegularExpression single(
            R"(^\s*SELECT\s+\*\s+FROM\s+(\[[^\]]+\]|[A-Za-z_][A-Za-z0-9_]*)(\s+WITH\s*\([^)]*\))?(\s+WHERE\b.*)?\s*$)",
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        const auto m = single.match(selectSql);
        if (!m.hasMatch())
            return;
        QString baseTable;
        const QString schema = schemaOf(m.captured(1), &baseTable);
        QString viewName;
        const QString viewSchema = schemaOf(view, &viewName);
        // Statements inside a SQLite trigger cannot name a schema for the table they change, so
        // view and table must share one.
        if (schema != viewSchema)
            return;
        const TQueryResult info = m_db.OpenQuery("SELECT name, pk FROM pragma_table_info(?, ?) ORDER BY cid", {baseTable, schema});
        QStringList cols, keys;
        for (int i = 0; i < info.rowCount(); ++i) {
            const QString c = '"' + info.value(i, 0).toString() + '"';
            cols << c;
            // pk is the column's place in the primary key, counted from 1, and 0 for other
            // columns; all parts of a compound key are collected.
            if (info.value(i, 1).toInt() > 0)
                keys << c;
        }
        // Without a key the triggers could not tell which row of the table a view row stands for.
        if (keys.isEmpty() || cols.isEmpty())
            return;
        // For columns ID and AD with key ID the update reads SET "ID" = NEW."ID", "AD" = NEW."AD"
        // WHERE "ID" = OLD."ID". The old key value finds the row even when the update changes the
        // key.
        QStringList sets, where, news;
        for (const QString& c : cols) {
            sets << c + " = NEW." + c;
            news << "NEW." + c;
        }
        for (const QString& k : keys)
            where << k + " = OLD." + k;
        const QString t = '"' + baseTable + '"';
        // The closing quote is missing on purpose: each statement adds its suffix and the quote,
        // as in "main"."V_UPD".
        const QString trig = '"' + viewSchema + "\".\"" + viewName;
        m_db.ExecSql("CREATE TRIGGER " + trig + "_UPD\" INSTEAD OF UPDATE ON \"" + viewName + "\" BEGIN UPDATE " + t +
                     " SET " + sets.join(", ") + " WHERE " + where.join(" AND ") + "; END");
        m_db.ExecSql("CREATE TRIGGER " + trig + "_DEL\" INSTEAD OF DELETE ON \"" + viewName + "\" BEGIN DELETE FROM " + t +
                     " WHERE " + where.join(" AND ") + "; END");
        // An INSERT that leaves out the key passes NULL for it, and SQLite then numbers an INTEGER
        // PRIMARY KEY itself.
        m_db.ExecSql("CREATE TRIGGER " + trig + "_INS\" INSTEAD OF INSERT ON \"" + viewName + "\" BEGIN INSERT INTO " + t +
                     " (" + cols.join(", ") + ") VALUES (" + news.join(", ") + "); END");
    }
    void CreateTable(const QString& name, const QList<TColumnDef>& columns, const QStringList& keyColumns) override
    {
        QStringList parts;
        bool autoKey = false;
        for (const TColumnDef& c : columns) {
            QString sql = ColumnSql(c);
            if (c.kind == TColumnDef::AutoInc) {
                // SQLite numbers rows itself only for its INTEGER PRIMARY KEY.
                autoKey = true;
            }
            parts << sql;
        }
        // An AutoInc column already says PRIMARY KEY in its type, and SQLite refuses a second one
        // in the same table. The caller's key is left out then; CreateTableByScript makes up for
        // it with a unique index.
        if (!keyColumns.isEmpty() && !autoKey) {
            QStringList keys;
            for (const QString& k : keyColumns)
                keys << '"' + unbracket(k) + '"';
            parts << "PRIMARY KEY (" + keys.join(", ") + ")";
        }
        m_db.ExecSql("CREATE TABLE " + qualified(name) + " (" + parts.join(", ") + ")");
    }
    void AddColumn(const QString& table, const TColumnDef& column) override
    {
        TColumnDef c = column;
        if (c.kind == TColumnDef::AutoInc)
            c.kind = TColumnDef::Integer;   // a key cannot be added afterwards
        m_db.ExecSql("ALTER TABLE " + qualified(table) + " ADD COLUMN " + ColumnSql(c));
    }
    void WidenColumn(const QString&, const TColumnDef&) override
    {
        // SQLite does not enforce text sizes: nothing to widen.
    }
    void RenameTable(const QString& name, const QString& newName) override
    {
        QString t;
        const QString schema = schemaOf(name, &t);
        // The new name carries no schema, because a rename cannot move a table into another file.
        m_db.ExecSql(QString("ALTER TABLE \"%1\".\"%2\" RENAME TO \"%3\"").arg(schema, t, unbracket(newName)));
    }
    void CreateIndex(const QString& table, const QString& index, const QStringList& columns, bool unique) override
    {
        QString t;
        const QString schema = schemaOf(table, &t);
        QStringList cols;
        for (const QString& c : columns)
            cols << '"' + unbracket(c) + '"';
        // SQLite wants the schema on the index name and a bare table name after ON, the reverse of
        // the server's form.
        m_db.ExecSql(QString("CREATE %1INDEX \"%2\".\"%3\" ON \"%4\" (%5)")
                         .arg(unique ? "UNIQUE " : "", schema, unbracket(index), t, cols.join(", ")));
    }
    // Index names are unique within a whole database file here, so the table serves only to find
    // the schema.
    bool IndexExists(const QString& table, const QString& index) override
    {
        const QString schema = schemaOf(table);
        const TQueryResult r = m_db.OpenQuery(
            "SELECT 1 FROM \"" + schema + "\".sqlite_master WHERE type = 'index' AND name = ? COLLATE NOCASE",
            {unbracket(index)});
        return !r.isEmpty();
    }
    // The connection's own database counts as present. For others the file beside the main one
    // decides, attached or not, so an attached alias whose file is gone counts as missing.
    bool DatabaseExists(const QString& name) override
    {
        const QString n = unbracket(name);
        if (n.compare(m_db.DatabaseName(), Qt::CaseInsensitive) == 0)
            return true;
        const TQueryResult r = m_db.OpenQuery("SELECT name FROM pragma_database_list");
        for (int i = 0; i < r.rowCount(); ++i)
            if (r.value(i, 0).toString().compare(n, Qt::CaseInsensitive) == 0)
                return QFileInfo::exists(siblingFile(n));
        return QFileInfo::exists(siblingFile(n));
    }
    // Makes the file, attaches it and writes its header. When the name is attached already only
    // the last step runs, so a repeated call does no harm.
    void CreateDatabase(const QString& name) override
    {
        const QString n = unbracket(name);
        // The name becomes both a file name and an identifier inside statement text, where a
        // parameter cannot stand, so only letters, digits and underscores are accepted, with no
        // digit first.
        static const QRegularExpression plain("^[A-Za-z_][A-Za-z0-9_]*$");
        if (!plain.match(n).hasMatch())
            throw EDatabaseError(TDbError{0, "CreateDatabase", "Geçersiz veri tabanı adı: " + n, {}, false}, {});
        const TQueryResult r = m_db.OpenQuery("SELECT name FROM pragma_database_list");
        bool attached = false;
        for (int i = 0; i < r.rowCount(); ++i)
            attached = attached || r.value(i, 0).toString().compare(n, Qt::CaseInsensitive) == 0;
        if (!attached) {
            // Must come before ATTACH, which would otherwise create the file with the engine's own
            // permissions.
            CreatePrivateFileIfMissing(siblingFile(n));
            m_db.ExecSql("ATTACH DATABASE ? AS \"" + n.toUpper() + '"', {siblingFile(n)});
        }
        // A table-less file is not written to disk: give it a header.
        m_db.ExecSql("PRAGMA \"" + n.toUpper() + "\".user_version = 1");
    }

    // With the main file /data/MAIN.db the name setup gives /data/SETUP.db. The upper case makes
    // every spelling of a name reach the same file on a case-sensitive file system.
    QString siblingFile(const QString& name) const
    {
        const TConnectionTarget t = ResolveConnectionString(m_db.ConnectionString());
        return QFileInfo(t.sqliteFile).absolutePath() + '/' + name.toUpper() + ".db";
    }

    QString ColumnTypeSql(const TColumnDef& c) const override
    {
        // Put on every text column, so that comparing and sorting follow this collation without
        // each query having to name it.
        const QString collate = QString(" COLLATE ") + kTurkishCollation;
        switch (c.kind) {
        case TColumnDef::Integer: return "INT";
        case TColumnDef::SmallInt: return "SMALLINT";
        case TColumnDef::BigInt: return "BIGINT";
        // Only the exact words INTEGER PRIMARY KEY make a column the row number. The plain Integer
        // kind is declared INT, so it is not numbered by the engine even as a key. AUTOINCREMENT
        // also keeps numbers of deleted rows from being given out again.
        case TColumnDef::AutoInc: return "INTEGER PRIMARY KEY AUTOINCREMENT";
        case TColumnDef::Bit: return "BIT";
        case TColumnDef::Float: return "FLOAT";
        case TColumnDef::Money: return "MONEY";
        case TColumnDef::Decimal: return QString("DECIMAL(%1,%2)").arg(c.size > 0 ? c.size : 18).arg(c.scale);
        case TColumnDef::String:
            return QString("NVARCHAR(%1)").arg(c.size > 0 ? QString::number(c.size) : "50") + collate;
        case TColumnDef::FixedString: return QString("NCHAR(%1)").arg(c.size > 0 ? c.size : 1) + collate;
        case TColumnDef::Memo: return "TEXT" + collate;
        case TColumnDef::WideMemo: return "NTEXT" + collate;
        case TColumnDef::DateTime: return "DATETIME";
        case TColumnDef::Guid: return "UNIQUEIDENTIFIER" + collate;
        case TColumnDef::Blob: return "BLOB";
        }
        return "NVARCHAR(50)" + collate;
    }

    // The outer parentheses let the result stand inside a larger expression; as on the server, one
    // NULL operand makes the whole text NULL.
    QString Concat(const QStringList& exprs) const override { return '(' + exprs.join(" || ") + ')'; }
    QString DateAddDays(const QString& expr, const QString& days) const override
    {
        // The number is joined into a modifier: 7 gives '7 days' and -3 gives '-3 days'. The
        // parentheses around days matter because || binds tighter than + or -, so a sum would
        // otherwise be split.
        return "datetime(" + expr + ", (" + days + ") || ' days')";
    }
    // date() cuts the time and datetime() puts midnight back: '2024-03-05 14:30:00' becomes
    // '2024-03-05 00:00:00'. The full form is needed because stored values are compared as text.
    QString DatePart(const QString& expr) const override { return "datetime(date(" + expr + "))"; }

    // --- Schema upkeep and datasets: the same jobs from the definitions.
    void EnsureKeyedTable(const QStringList&, const QString& name, const QList<TColumnDef>& columns, const QString& key,
                          const TRunner&) override
    {
        // Table and index are checked separately, so a table that was made earlier without the
        // index still gets it.
        if (!TableExists(name))
            CreateTable(name, portableDefaults(columns), {key});
        const QString index = "IX_" + name;
        if (!IndexExists(name, index))
            CreateIndex(name, index, {key}, true);
    }
    void CreateTableByScript(const QString&, const QString& name, const QList<TColumnDef>& columns,
                             const QStringList& keyColumns) override
    {
        if (TableExists(name))
            return;
        CreateTable(name, columns, keyColumns);
        // A numbered column becomes the row key here: a key of other columns keeps its
        // uniqueness through an index.
        const bool otherRowKey = std::any_of(columns.begin(), columns.end(), [&](const TColumnDef& c) {
            return c.kind == TColumnDef::AutoInc && !keyColumns.contains(c.name, Qt::CaseInsensitive);
        });
        // Example: with a numbered ID and the key KOD, ID becomes the primary key and KOD gets a
        // unique index. If the numbered column is itself among the key columns no index is added.
        if (otherRowKey && !keyColumns.isEmpty()) {
            QString table;
            // Called only for the bare table name, so that the index name contains no database
            // prefix.
            schemaOf(name, &table);
            CreateIndex(name, "IX_" + table, keyColumns, true);
        }
    }
    QStringList UserTableNames() override
    {
        // The name filter leaves out the engine's own tables, such as sqlite_sequence, which
        // appears once a table uses AUTOINCREMENT. Only the main file is listed, not the attached
        // ones.
        return columnOf(m_db.OpenQuery(
            "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%' ORDER BY name"));
    }
    bool UserTableExists(const QString& name, const QString&) override { return TableExists(name) && !IsView(name); }
    // Only the two properties that have a meaning here are answered. An engine error counts as no,
    // since the catch falls through to the final return.
    bool HasObjectProperty(const QString& name, const QString& property, const QString&, const TLookup&) override
    {
        try {
            if (property.compare("IsView", Qt::CaseInsensitive) == 0)
                return IsView(name);
            if (property.compare("IsUserTable", Qt::CaseInsensitive) == 0)
                return TableExists(name) && !IsView(name);
        } catch (const EDatabaseError&) {
        }
        // No procedures, functions or other object kinds here.
        return false;
    }
    // Unlike TableExists this does not raise: a schema that cannot be queried, such as a file that
    // exists but is not attached, is reported as not found.
    bool TableFound(const QString& name, const QString&, const TLookup&) override
    {
        try {
            return TableExists(name);
        } catch (const EDatabaseError&) {
            return false;
        }
    }
    void AddColumnIfMissing(const QString&, const QString& table, const QString& column, const QString& sqlType,
                            const TRunner&) override
    {
        if (ColumnExists(table, column))
            return;
        TColumnDef c;
        c.name = column;
        // A type that columnOfTSqlType knows goes through AddColumn and so gets the collation and
        // spelling of a created column. Other text is passed on unchanged, since SQLite accepts
        // unfamiliar type names.
        if (columnOfTSqlType(sqlType, c))
            AddColumn(table, c);
        else
            m_db.ExecSql("ALTER TABLE " + QuoteIdent(table) + " ADD COLUMN " + QuoteIdent(column) + " " + sqlType);
    }
    void AddMissingColumn(const QString&, const QString& table, const TColumnDef& column) override
    {
        TColumnDef c = portableDefaults({column}).first();
        // An added column cannot take a non-constant default or NOT NULL without one.
        if (c.kind == TColumnDef::Guid || c.defaultSql.contains("getdate", Qt::CaseInsensitive))
            c.defaultSql.clear();
        c.notNull = false;
        AddColumn(table, c);
    }
    void EnsureOwnIndex(const QString& table, const QString& index, const QStringList& columns) override
    {
        if (!IndexExists(table, index))
            CreateIndex(table, index, columns, false);
    }
    // A missing table is passed over quietly, because creating an index on it would be an error.
    void EnsureUniqueIndex(const QString&, const QString& table, const QString& index, const QStringList& columns,
                           const TRunner&) override
    {
        if (TableExists(table) && !IndexExists(table, index))
            CreateIndex(table, index, columns, true);
    }
    // The emptiness test and the inserts share one transaction, so a row that fails leaves the
    // table empty and a later call starts afresh. Each row needs as many values as there are
    // columns, in the same order, since they are bound by position.
    void FillTableIfEmpty(const QString&, const QString& table, const QStringList& columns,
                          const QList<QVariantList>& rows, const TRunner&) override
    {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        const QString insert = "INSERT INTO " + table + " (" + columns.join(',') + ") VALUES (" + marks.join(',') + ")";
        m_db.BeginTrans();
        try {
            if (m_db.OpenQuery("SELECT 1 FROM " + table + " LIMIT 1").isEmpty())
                for (const QVariantList& row : rows)
                    m_db.ExecSql(insert, row);
            m_db.CommitTrans();
        } catch (...) {
            m_db.RollbackTrans();
            throw;
        }
    }
    QVariant NextCounter(const QString&, const QString& table, const QString& keyField) override
    {
        // The UPDATE takes the write lock first, so two connections are served one after
        // the other; the savepoint nests inside a caller's transaction.
        const QString sp = QStringLiteral("COUNTER_STEP");
        m_db.ExecSql("SAVEPOINT " + sp);
        try {
            int n = 0;
            // SIRANO holds the next number to give out: a stored 7 becomes 8 and 7 is returned. A
            // row whose SIRANO is NULL is not matched and takes the path for a missing counter.
            const TQueryResult r =
                m_db.OpenQuery("UPDATE SAYACLAR SET SIRANO = SIRANO + 1 WHERE TABLENAME = ? AND SIRANO IS NOT NULL "
                               "RETURNING SIRANO - 1",
                               {table});
            if (!r.isEmpty()) {
                n = r.value(0, 0).toInt();
            } else {
                // Without a usable counter the numbering continues after the highest key in use: a
                // maximum of 41 gives 42 and stores 43. An empty table, a missing table or an
                // empty keyField starts at 1.
                n = 1;
                if (!keyField.isEmpty() && TableExists(table)) {
                    const TQueryResult m = m_db.OpenQuery("SELECT IFNULL(MAX(" + QuoteIdent(keyField) +
                                                          "),0) + 1 FROM " + QuoteIdent(table));
                    if (!m.isEmpty())
                        n = m.value(0, 0).toInt();
                }
                // Removes a row with a NULL SIRANO that the UPDATE passed over, so that the table
                // keeps a single counter row.
                m_db.ExecSql("DELETE FROM SAYACLAR WHERE TABLENAME = ?", {table});
                m_db.ExecSql("INSERT INTO SAYACLAR (TABLENAME, SIRANO) VALUES (?, ?)", {table, n + 1});
            }
            m_db.ExecSql("RELEASE " + sp);
            return n;
        } catch (...) {
            try {
                // ROLLBACK TO undoes the work but leaves the savepoint open, so RELEASE has to
                // follow. Errors in either are swallowed so that the caller sees the original one.
                m_db.ExecSql("ROLLBACK TO " + sp);
                m_db.ExecSql("RELEASE " + sp);
            } catch (...) {
            }
            throw;
        }
    }

    bool DatabaseCreated(const QString& name, const QString&, const QString&) override
    {
        // Opening a connection leaves an empty file behind (and attaching the setup
        // database creates it), so a database exists once its file holds a table.
        if (!DatabaseExists(name))
            return false;
        const QString file = siblingFile(name);
        if (!QFileInfo::exists(file) || QFileInfo(file).size() == 0)
            return false;
        // A connection of its own reads the file, so the answer does not depend on whether the
        // database is attached to m_db.
        TZenkoraDB probe(nullptr, "ADOdb");
        probe.SetConnectionString(SqliteConnectionString(file));
        return !probe.OpenQuery("SELECT 1 FROM sqlite_master WHERE type = 'table' LIMIT 1").isEmpty();
    }
    void CreateDatabaseByScript(const QString& name, const QStringList&, const QString&,
                                const std::function<bool()>&) override
    {
        CreateDatabase(name);
    }
    void CreateNewDatabase(const QString& connectionString, const QStringList&, const QString&) override
    {
        TZenkoraDB file(nullptr, "ADOdb");
        file.CreateIfMissing = true;
        file.SetConnectionString(connectionString);
        file.Open();
        file.ExecSql("PRAGMA user_version = 1");
    }
    QString ConnectionStringFor(const QString& name, const QString&) const override
    {
        return SqliteConnectionString(siblingFile(name));
    }
    // Runs on the setup connection passed in and binds the values by position, so columns and
    // values must have the same length and order.
    void InsertIntoSetupTable(const QString&, TZenkoraDB& setup, const QString& table, const QStringList& columns,
                              const QVariantList& values) override
    {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        setup.ExecSql("INSERT INTO " + table + " (" + columns.join(',') + ") VALUES (" + marks.join(',') + ")", values);
    }
    TDatabaseChoice DatabaseChoice(const QString&, const QString& connectionString,
                                   const QString& fileSection) const override
    {
        // A file is named relative to the application folder.
        const TConnectionTarget t = ResolveConnectionString(connectionString);
        return {fileSection, QStringLiteral("Veri Tabanı Dosyası"), QDir(AppPaths::AppDir()).relativeFilePath(t.sqliteFile),
                true};
    }

    bool KeepsStoredRoutines() const override { return false; }
    void ReplaceView(const QString& name, const QString& body, const QString&, const QString&, const TRunner&,
                     const TRunner&) override
    {
        // A view over missing tables is accepted here and fails only when read: the body
        // is tried first, so that a broken body leaves the old view alone.
        m_db.OpenQuery("SELECT * FROM (" + body + "\r\n) AS VIEW_BODY WHERE 1=0");
        CreateOrReplaceView(name, body);
    }
    bool StoredObjectExists(const QString& name) override { return IsView(name); }

    QList<TColumnDetail> ColumnDetails(const QString& table) override
    {
        QString name;
        const QString schema = schemaOf(table, &name);
        const TQueryResult r =
            m_db.OpenQuery("SELECT name, type, pk, hidden, dflt_value FROM pragma_table_xinfo(?, ?)", {name, schema});
        // Counts the columns of the primary key, because an INTEGER column that is one of several
        // key columns is not numbered by the engine.
        int keys = 0;
        for (int i = 0; i < r.rowCount(); ++i)
            keys += r.value(i, 2).toInt() > 0;
        static const QRegularExpression sizeRx(R"(^\s*([A-Za-z ]+?)\s*(?:\(\s*(\d+)(?:\s*,\s*\d+)?\s*\))?\s*$)");
        QList<TColumnDetail> out;
        for (int i = 0; i < r.rowCount(); ++i) {
            TColumnDetail c;
            c.name = r.value(i, 0).toString();
            const QString type =
                r.value(i, 1).toString().section(" COLLATE", 0, 0, QString::SectionCaseInsensitiveSeps);
            const auto match = sizeRx.match(type);
            c.typeName = (match.hasMatch() ? match.captured(1) : type).trimmed().toUpper();
            if (match.hasMatch() && !match.captured(2).isEmpty() && c.typeName.contains("CHAR"))
                c.size = match.captured(2).toInt();
            // Only an INTEGER PRIMARY KEY is numbered by the engine itself.
            c.identity = keys == 1 && r.value(i, 2).toInt() == 1 && c.typeName == "INTEGER";
            const int hidden = r.value(i, 3).toInt();
            // hidden is 2 for a virtual generated column and 3 for a stored one; 1 marks a hidden
            // column of a virtual table, which is not computed.
            c.computed = hidden == 2 || hidden == 3;
            c.defaultSql = r.value(i, 4).toString();
            out << c;
        }
        return out;
    }
    QList<QPair<QString, QString>> ColumnDefaults(const QString& table) override
    {
        QList<QPair<QString, QString>> out;
        for (const TColumnDetail& c : ColumnDetails(table))
            if (!c.defaultSql.isEmpty())
                out << qMakePair(c.name, c.defaultSql);
        return out;
    }
    // SQLite stores every integer in one 64-bit kind whatever the column declares, so a value's
    // width does not tell INT from BIGINT.
    bool DeliversEveryIntegerAs64Bit() const override { return true; }
    QVariant InsertReturningIdentity(const QString& insertSql, const QVariantList& params,
                                     const QString& identityColumn) override
    {
        // RETURNING gives the key from the insert itself, so no second query can pick up another
        // row's number.
        const TQueryResult r = m_db.OpenQuery(insertSql + " RETURNING " + QuoteIdent(identityColumn), params);
        return r.isEmpty() ? m_db.LastInsertId() : r.value(0, 0);
    }
    bool WidenTextColumns(const QString&, const QList<QPair<QString, int>>&) override
    {
        // Text sizes are not enforced here: nothing to widen.
        return false;
    }
    QString AddedColumnType(const TColumnDef& column, const QString&) const override
    {
        // Rows are numbered only through a key declared with the table.
        if (column.kind == TColumnDef::AutoInc)
            return QString();
        return ColumnTypeSql(column);
    }
    QString ComputedColumnExpression(const QString& expr) const override
    {
        // SQLite takes the expression of a generated column only in parentheses; text that already
        // opens with one is passed on unchanged.
        return expr.trimmed().startsWith('(') ? expr : '(' + expr + ')';
    }
    void RunProceduralBatch(const QString&, const TRunner&, const std::function<void()>& sameWork) override
    {
        m_db.BeginTrans();
        // Rolled back on any way out but the commit; a failed rollback must not hide the
        // failure that caused it.
        struct TUndoUnlessCommitted {
            TZenkoraDB& db;
            bool committed = false;
            ~TUndoUnlessCommitted()
            {
                if (committed)
                    return;
                // An exception leaving a destructor while another is in flight would end the
                // program.
                try {
                    db.RollbackTrans();
                } catch (...) {
                }
            }
        } undo{m_db};
        sameWork();
        // The flag is set only after the commit returns, so a commit that throws is rolled back
        // too.
        m_db.CommitTrans();
        undo.committed = true;
    }

private:
    // The server's newid() as a column default becomes a built-in expression giving the
    // same "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" text, which keeps the file readable by
    // any SQLite tool.
    static QList<TColumnDef> portableDefaults(const QList<TColumnDef>& columns)
    {
        // The random blobs of 4, 2, 2, 2 and 6 bytes give 8, 4, 4, 4 and 12 hex digits, 38
        // characters with dashes and braces. The outer parentheses are required, since SQLite
        // takes an expression as a default only inside them.
        static const QString guidDefault = QStringLiteral(
            "('{' || upper(hex(randomblob(4))) || '-' || upper(hex(randomblob(2))) || '-' || "
            "upper(hex(randomblob(2))) || '-' || upper(hex(randomblob(2))) || '-' || upper(hex(randomblob(6))) || '}')");
        QList<TColumnDef> out = columns;
        for (TColumnDef& c : out)
            if (c.defaultSql.contains("newid", Qt::CaseInsensitive))
                c.defaultSql = guidDefault;
        return out;
    }

    // A column definition from the T-SQL type text a caller gives ("NVARCHAR(50)", "INT").
    static bool columnOfTSqlType(const QString& text, TColumnDef& c)
    {
        // "DECIMAL(10, 2)" gives DECIMAL, 10 and 2, and "[INT]" gives INT. MAX does not convert to
        // a number and so becomes size 0. Anything after the type, such as NOT NULL, makes the
        // match fail.
        static const QRegularExpression rx(R"(^\s*\[?([A-Za-z]+)\]?\s*(?:\(\s*(\d+|MAX)\s*(?:,\s*(\d+)\s*)?\))?\s*$)",
                                           QRegularExpression::CaseInsensitiveOption);
        const auto m = rx.match(text);
        if (!m.hasMatch())
            return false;
        const QString t = m.captured(1).toUpper();
        const int size = m.captured(2).toInt();
        c.size = size;
        c.scale = m.captured(3).toInt();
        static const QList<QPair<QStringList, TColumnDef::Kind>> kinds = {
            {{"INT", "INTEGER"}, TColumnDef::Integer},
            {{"SMALLINT", "TINYINT"}, TColumnDef::SmallInt},
            {{"BIGINT"}, TColumnDef::BigInt},
            {{"BIT"}, TColumnDef::Bit},
            {{"FLOAT", "REAL"}, TColumnDef::Float},
            {{"MONEY", "SMALLMONEY"}, TColumnDef::Money},
            {{"DECIMAL", "NUMERIC"}, TColumnDef::Decimal},
            {{"NCHAR", "CHAR"}, TColumnDef::FixedString},
            {{"NTEXT"}, TColumnDef::WideMemo},
            {{"TEXT"}, TColumnDef::Memo},
            {{"DATETIME", "DATE", "SMALLDATETIME", "DATETIME2"}, TColumnDef::DateTime},
            {{"UNIQUEIDENTIFIER"}, TColumnDef::Guid},
            {{"IMAGE", "VARBINARY", "BINARY"}, TColumnDef::Blob},
        };
        if (t == "NVARCHAR" || t == "VARCHAR") {
            // NVARCHAR(50) stays a sized string; NVARCHAR(MAX) and a bare NVARCHAR have size 0 and
            // become an unlimited text column.
            c.kind = size > 0 ? TColumnDef::String : TColumnDef::WideMemo;
            return true;
        }
        for (const auto& [names, kind] : kinds)
            if (names.contains(t)) {
                c.kind = kind;
                return true;
            }
        return false;
    }
};

} // namespace

// Only SQLite has its own branch; every other dialect value gets the server's implementation.
std::unique_ptr<TSqlDialectOps> TSqlDialectOps::Create(TZenkoraDB& db)
{
    if (db.Dialect() == SqlDialect::Sqlite)
        return std::make_unique<SqliteOps>(db);
    return std::make_unique<SqlServerOps>(db);
}

// Puts together name, type, NOT NULL and DEFAULT for both engines, with the type from the virtual
// ColumnTypeSql: a required String KOD of 20 with default 0 reads [KOD] NVARCHAR(20) NOT NULL
// DEFAULT 0 on the server. AutoInc takes neither clause, because its type text is complete.
QString TSqlDialectOps::ColumnSql(const TColumnDef& c) const
{
    QString sql = QuoteIdent(c.name) + ' ' + ColumnTypeSql(c);
    if (c.notNull && c.kind != TColumnDef::AutoInc)
        sql += " NOT NULL";
    if (!c.defaultSql.isEmpty() && c.kind != TColumnDef::AutoInc) {
        QString d = c.defaultSql.trimmed();
        if (dialect() == SqlDialect::Sqlite) {
            // A default must be a constant there; the server's clock functions have
            // built-in counterparts in the canonical text form.
            static const QRegularExpression now(R"(^\(*\s*GETDATE\s*\(\s*\)\s*\)*$)",
                                                QRegularExpression::CaseInsensitiveOption);
            // Also matches the parenthesised form in which the server's catalogue returns the
            // default, such as (getdate()). Other defaults are translated and, unless they already
            // open with a parenthesis, wrapped in one.
            if (now.match(d).hasMatch())
                d = "(datetime('now','localtime'))";
            else if (!d.startsWith('('))
                d = '(' + TSqlTranslator::toSqlite(d) + ')';
            else
                d = TSqlTranslator::toSqlite(d);
        }
        sql += " DEFAULT " + d;
    }
    return sql;
}

// Splits at dots outside square brackets and drops the brackets, so "[A.B]" stays one part.
// "SETUP..USERS" gives SETUP, an empty part and USERS, hence the database SETUP and the table
// USERS.
void SplitQualifiedName(const QString& name, QString& database, QString& table)
{
    QStringList parts;
    QString cur;
    bool inBracket = false;
    for (const QChar ch : name.trimmed()) {
        if (ch == '[' && !inBracket) {
            inBracket = true;
            continue;
        }
        if (ch == ']' && inBracket) {
            inBracket = false;
            continue;
        }
        if (ch == '.' && !inBracket) {
            parts << cur;
            cur.clear();
            continue;
        }
        cur += ch;
    }
    // The last part is added even when it is empty, so parts.last() is valid for an empty name
    // too.
    parts << cur;
    for (QString& p : parts)
        p = unbracket(p);
    table = parts.last();
    database.clear();
    // Counted from the end, so in a four-part name the leading server part is ignored and the
    // database is still the third from last.
    if (parts.size() >= 3)
        database = parts[parts.size() - 3];
    else if (parts.size() == 2 && parts[0].compare("dbo", Qt::CaseInsensitive) != 0)
        database.clear();   // "schema.table": the schema is the server's dbo; nothing to switch to
}

// Outer brackets or quotes come off first, so T, [T] and "T" all give [T]. A closing bracket
// inside the name is doubled, as T-SQL requires. SQLite reads bracketed names as well, which lets
// shared code such as ColumnSql use this for both.
QString QuoteIdent(const QString& name)
{
    QString n = unbracket(name);
    n.replace(']', "]]");
    return '[' + n + ']';
}

// Both hints share one clause: with noLock and index IX_A the text is " WITH(NOLOCK , INDEX=IX_A)
// ". SQLite has no such clause and gets nothing.
QString SelectTableHints(SqlDialect dialect, bool noLock, const QString& index)
{
    if (dialect != SqlDialect::SqlServer)
        return QString();
    if (noLock)
        return " WITH(NOLOCK " + (index.isEmpty() ? QString() : ", INDEX=" + index) + ") ";
    if (!index.isEmpty())
        return " WITH(INDEX=" + index + ") ";
    return QString();
}

// Counterpart of SelectLimitClause: the server limits rows right after SELECT, SQLite at the end
// of the statement. A query builder can call both, since at most one returns text for a dialect.
// The row count goes into the statement as given.
QString SelectTopClause(SqlDialect dialect, const QString& top)
{
    if (dialect != SqlDialect::SqlServer || top.isEmpty())
        return QString();
    return "TOP " + top + ' ';
}

QString SelectLimitClause(SqlDialect dialect, const QString& top, const QString& statementSoFar)
{
    if (dialect == SqlDialect::SqlServer || top.isEmpty())
        return QString();
    return (statementSoFar.endsWith(' ') ? "LIMIT " : " LIMIT ") + top;
}

// Without a connection the server's dialect is assumed.
SqlDialect DialectOf(const TZenkoraDB* db)
{
    return db ? db->Dialect() : SqlDialect::SqlServer;
}

// In a text comparison '2024-03-05' is less than '2024-03-05 00:00:00', so without the time part a
// stored midnight would not equal its own day.
QString DayLiteralSql(SqlDialect dialect, const QDate& day)
{
    const QString text = day.toString(QStringLiteral("yyyy-MM-dd"));
    // The embedded engine compares date-times as text in their stored form.
    return '\'' + text + (dialect == SqlDialect::Sqlite ? QStringLiteral(" 00:00:00'") : QStringLiteral("'"));
}

// The server reads '20240305' the same under every DATEFORMAT. SQLite gets the full stored form
// with midnight, as from DayLiteralSql.
QString CompactDayLiteralSql(SqlDialect dialect, const QDate& day)
{
    return dialect == SqlDialect::SqlServer ? '\'' + day.toString(QStringLiteral("yyyyMMdd")) + '\''
                                            : '\'' + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00'");
}

// The server's form is yyyyMMdd with the time to the second, as in '20240305 14:30:00', so
// milliseconds are dropped there.
QString DateTimeLiteralSql(SqlDialect dialect, const QDateTime& value)
{
    return '\'' +
           value.toString(dialect == SqlDialect::SqlServer ? QStringLiteral("yyyyMMdd HH:mm:ss")
                                                           : QString::fromLatin1(kSqliteDateTimeFormat)) +
           '\'';
}

// The server gets the caller's formatted text. SQLite ignores that text and takes the time from
// value, placed on 1899-12-30, the zero day of OLE Automation dates: 14:30 becomes '1899-12-30
// 14:30:00'.
QString TimeLiteralSql(SqlDialect dialect, const QString& formatted, const QDateTime& value)
{
    if (dialect == SqlDialect::SqlServer)
        return sqlString(formatted);
    return "'1899-12-30 " + value.time().toString(QStringLiteral("HH:mm:ss")) + '\'';
}

// Without the N prefix the server would convert the literal to the database's code page and lose
// characters outside it. SQLite text is Unicode already and its syntax has no such prefix.
QString UnicodeTextSql(SqlDialect dialect, const QString& text)
{
    return (dialect == SqlDialect::SqlServer ? QStringLiteral("N") : QString()) + sqlString(text);
}
