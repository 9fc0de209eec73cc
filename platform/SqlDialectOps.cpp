#include "SqlDialectOps.h"

#include "PrivateFile.h"
#include "SqliteExtensions.h"
#include "TSqlTranslator.h"
#include "ZenkoraDB.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString unbracket(QString s)
{
    s = s.trimmed();
    if (s.size() >= 2 && ((s.startsWith('[') && s.endsWith(']')) || (s.startsWith('"') && s.endsWith('"'))))
        s = s.mid(1, s.size() - 2);
    return s;
}

QString sqlString(const QString& s)
{
    QString v = s;
    v.replace('\'', "''");
    return '\'' + v + '\'';
}

class SqlServerOps final : public TSqlDialectOps {
public:
    explicit SqlServerOps(TZenkoraDB& db) : TSqlDialectOps(db) {}
    SqlDialect dialect() const override { return SqlDialect::SqlServer; }

    static QString qualified(const QString& name)
    {
        QString database, table;
        SplitQualifiedName(name, database, table);
        return database.isEmpty() ? QuoteIdent(table) : QuoteIdent(database) + ".." + QuoteIdent(table);
    }
    static QString catalogPrefix(const QString& name)
    {
        QString database, table;
        SplitQualifiedName(name, database, table);
        return database.isEmpty() ? QString() : QuoteIdent(database) + '.';
    }
    static QString bareName(const QString& name)
    {
        QString database, table;
        SplitQualifiedName(name, database, table);
        return table;
    }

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
    bool ColumnExists(const QString& table, const QString& column) override
    {
        const TQueryResult r = m_db.OpenQuery("SELECT COL_LENGTH(?, ?)", {qualified(table), unbracket(column)});
        return !r.isEmpty() && !r.value(0, 0).isNull();
    }
    QList<TColumnInfo> Columns(const QString& table) override
    {
        const TQueryResult r = m_db.OpenQuery(
            "SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, IS_NULLABLE, COLUMN_DEFAULT FROM " +
                catalogPrefix(table) + "INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = ? ORDER BY ORDINAL_POSITION",
            {bareName(table)});
        QList<TColumnInfo> out;
        for (int i = 0; i < r.rowCount(); ++i) {
            TColumnInfo c;
            c.name = r.value(i, 0).toString();
            c.typeName = r.value(i, 1).toString().toUpper();
            c.size = qMax(0, r.value(i, 2).toInt());
            c.nullable = r.value(i, 3).toString().compare("YES", Qt::CaseInsensitive) == 0;
            c.defaultSql = r.value(i, 4).toString();
            out << c;
        }
        return out;
    }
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
    void CreateOrReplaceView(const QString& name, const QString& selectSql) override
    {
        const QString verb = TableExists(name) ? "ALTER" : "CREATE";
        m_db.ExecSql(verb + " VIEW " + QuoteIdent(bareName(name)) + " AS " + selectSql);
    }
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
    void RenameTable(const QString& name, const QString& newName) override
    {
        m_db.ExecSql("EXEC " + catalogPrefix(name) + "sys.sp_rename ?, ?", {bareName(name), unbracket(newName)});
    }
    void AddColumn(const QString& table, const TColumnDef& column) override
    {
        m_db.ExecSql("ALTER TABLE " + qualified(table) + " ADD " + ColumnSql(column));
    }
    void WidenColumn(const QString& table, const TColumnDef& column) override
    {
        // ALTER COLUMN without NULL or NOT NULL would make the column nullable.
        m_db.ExecSql("ALTER TABLE " + qualified(table) + " ALTER COLUMN " + QuoteIdent(column.name) + ' ' +
                     ColumnTypeSql(column) + (column.notNull ? " NOT NULL" : " NULL"));
    }
    void CreateIndex(const QString& table, const QString& index, const QStringList& columns, bool unique) override
    {
        QStringList cols;
        for (const QString& c : columns)
            cols << QuoteIdent(c);
        m_db.ExecSql(QString("CREATE %1INDEX %2 ON %3 (%4)")
                         .arg(unique ? "UNIQUE " : "", QuoteIdent(index), qualified(table), cols.join(", ")));
    }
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

    QString Concat(const QStringList& exprs) const override { return exprs.join(" + "); }
    QString DateAddDays(const QString& expr, const QString& days) const override
    {
        return "DATEADD(day, " + days + ", " + expr + ")";
    }
    // The unseparated forms read the same whatever the login's language and DATEFORMAT.
    QString DateLiteral(const QDate& d) const override { return '\'' + d.toString("yyyyMMdd") + '\''; }
    QString DateTimeLiteral(const QDateTime& d) const override
    {
        return '\'' + d.toString("yyyyMMdd HH:mm:ss") + '\'';
    }
    QString TimeLiteral(const QString& formatted, const QDateTime&) const override { return sqlString(formatted); }
    QString DatePart(const QString& expr) const override
    {
        return "CONVERT(DATETIME, CONVERT(VARCHAR(10), " + expr + ", 112))";
    }
};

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
        if (database.isEmpty() || database.compare(m_db.DatabaseName(), Qt::CaseInsensitive) == 0)
            return "main";
        return database.toUpper();
    }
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
        if (schema != "main" && !DatabaseExists(schema))
            return false;
        const TQueryResult r = m_db.OpenQuery("SELECT 1 FROM \"" + schema +
                                                  "\".sqlite_master WHERE type IN ('table','view') AND name = ? "
                                                  "COLLATE NOCASE",
                                              {table});
        return !r.isEmpty();
    }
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
        if (schema != viewSchema)
            return;
        const TQueryResult info = m_db.OpenQuery("SELECT name, pk FROM pragma_table_info(?, ?) ORDER BY cid", {baseTable, schema});
        QStringList cols, keys;
        for (int i = 0; i < info.rowCount(); ++i) {
            const QString c = '"' + info.value(i, 0).toString() + '"';
            cols << c;
            if (info.value(i, 1).toInt() > 0)
                keys << c;
        }
        if (keys.isEmpty() || cols.isEmpty())
            return;
        QStringList sets, where, news;
        for (const QString& c : cols) {
            sets << c + " = NEW." + c;
            news << "NEW." + c;
        }
        for (const QString& k : keys)
            where << k + " = OLD." + k;
        const QString t = '"' + baseTable + '"';
        const QString trig = '"' + viewSchema + "\".\"" + viewName;
        m_db.ExecSql("CREATE TRIGGER " + trig + "_UPD\" INSTEAD OF UPDATE ON \"" + viewName + "\" BEGIN UPDATE " + t +
                     " SET " + sets.join(", ") + " WHERE " + where.join(" AND ") + "; END");
        m_db.ExecSql("CREATE TRIGGER " + trig + "_DEL\" INSTEAD OF DELETE ON \"" + viewName + "\" BEGIN DELETE FROM " + t +
                     " WHERE " + where.join(" AND ") + "; END");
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
        m_db.ExecSql(QString("ALTER TABLE \"%1\".\"%2\" RENAME TO \"%3\"").arg(schema, t, unbracket(newName)));
    }
    void CreateIndex(const QString& table, const QString& index, const QStringList& columns, bool unique) override
    {
        QString t;
        const QString schema = schemaOf(table, &t);
        QStringList cols;
        for (const QString& c : columns)
            cols << '"' + unbracket(c) + '"';
        m_db.ExecSql(QString("CREATE %1INDEX \"%2\".\"%3\" ON \"%4\" (%5)")
                         .arg(unique ? "UNIQUE " : "", schema, unbracket(index), t, cols.join(", ")));
    }
    bool IndexExists(const QString& table, const QString& index) override
    {
        const QString schema = schemaOf(table);
        const TQueryResult r = m_db.OpenQuery(
            "SELECT 1 FROM \"" + schema + "\".sqlite_master WHERE type = 'index' AND name = ? COLLATE NOCASE",
            {unbracket(index)});
        return !r.isEmpty();
    }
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
    void CreateDatabase(const QString& name) override
    {
        const QString n = unbracket(name);
        static const QRegularExpression plain("^[A-Za-z_][A-Za-z0-9_]*$");
        if (!plain.match(n).hasMatch())
            throw EDatabaseError(TDbError{0, "CreateDatabase", "Geçersiz veri tabanı adı: " + n, {}, false}, {});
        const TQueryResult r = m_db.OpenQuery("SELECT name FROM pragma_database_list");
        bool attached = false;
        for (int i = 0; i < r.rowCount(); ++i)
            attached = attached || r.value(i, 0).toString().compare(n, Qt::CaseInsensitive) == 0;
        if (!attached) {
            CreatePrivateFileIfMissing(siblingFile(n));
            m_db.ExecSql("ATTACH DATABASE ? AS \"" + n.toUpper() + '"', {siblingFile(n)});
        }
        // A table-less file is not written to disk: give it a header.
        m_db.ExecSql("PRAGMA \"" + n.toUpper() + "\".user_version = 1");
    }

    QString siblingFile(const QString& name) const
    {
        const TConnectionTarget t = ResolveConnectionString(m_db.ConnectionString());
        return QFileInfo(t.sqliteFile).absolutePath() + '/' + name.toUpper() + ".db";
    }

    QString ColumnTypeSql(const TColumnDef& c) const override
    {
        const QString collate = QString(" COLLATE ") + kTurkishCollation;
        switch (c.kind) {
        case TColumnDef::Integer: return "INT";
        case TColumnDef::SmallInt: return "SMALLINT";
        case TColumnDef::BigInt: return "BIGINT";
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

    QString Concat(const QStringList& exprs) const override { return '(' + exprs.join(" || ") + ')'; }
    QString DateAddDays(const QString& expr, const QString& days) const override
    {
        return "datetime(" + expr + ", (" + days + ") || ' days')";
    }
    QString DateLiteral(const QDate& d) const override { return '\'' + d.toString("yyyy-MM-dd") + " 00:00:00'"; }
    QString DateTimeLiteral(const QDateTime& d) const override
    {
        return '\'' + d.toString(QString::fromLatin1(kSqliteDateTimeFormat)) + '\'';
    }
    QString TimeLiteral(const QString&, const QDateTime& d) const override
    {
        return "'1899-12-30 " + d.time().toString("HH:mm:ss") + '\'';
    }
    QString DatePart(const QString& expr) const override { return "datetime(date(" + expr + "))"; }
};

} // namespace

std::unique_ptr<TSqlDialectOps> TSqlDialectOps::Create(TZenkoraDB& db)
{
    if (db.Dialect() == SqlDialect::Sqlite)
        return std::make_unique<SqliteOps>(db);
    return std::make_unique<SqlServerOps>(db);
}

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
    parts << cur;
    for (QString& p : parts)
        p = unbracket(p);
    table = parts.last();
    database.clear();
    if (parts.size() >= 3)
        database = parts[parts.size() - 3];
    else if (parts.size() == 2 && parts[0].compare("dbo", Qt::CaseInsensitive) != 0)
        database.clear();   // "schema.table": the schema is the server's dbo; nothing to switch to
}

QString QuoteIdent(const QString& name)
{
    QString n = unbracket(name);
    n.replace(']', "]]");
    return '[' + n + ']';
}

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

QString TodayWeekdayFromMondaySql(SqlDialect dialect)
{
    if (dialect == SqlDialect::SqlServer)
        return QStringLiteral("CAST(DATEPART(WEEKDAY,GETDATE()-1) AS NVARCHAR)");
    return QStringLiteral("CAST(((CAST(strftime('%w','now','localtime') AS INTEGER)+6)%7)+1 AS TEXT)");
}

QString TimeOfDaySql(SqlDialect dialect, const QString& expr)
{
    if (dialect == SqlDialect::SqlServer)
        return "CONVERT(NVARCHAR(10)," + expr + ",108)";
    return "strftime('%H:%M:%S'," + expr + ")";
}

QString NowTimeOfDaySql(SqlDialect dialect)
{
    if (dialect == SqlDialect::SqlServer)
        return TimeOfDaySql(dialect, QStringLiteral("GETDATE()"));
    return QStringLiteral("strftime('%H:%M:%S','now','localtime')");
}

QString TextContainsSql(SqlDialect dialect, const QString& text, const QString& needle)
{
    if (dialect == SqlDialect::SqlServer)
        return "CHARINDEX(" + needle + ", " + text + ") > 0";
    return "INSTR(IFNULL(" + text + ",''), " + needle + ") > 0";
}
