#include "SqlGuard.h"

#include "TSqlTranslator.h"
#include "ZenkoraDB.h"

#include <QSet>
#include <QSqlDriver>
#include <sqlite3.h>

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$';
}

// The words that begin a statement of the server (SELECT and WITH are handled apart: they
// also continue a query). Any of them inside the text starts a second statement, or is a
// part of one that is not a query.
const QSet<QString>& statementWords()
{
    static const QSet<QString> words{
        QStringLiteral("ADD"),        QStringLiteral("ALTER"),     QStringLiteral("BACKUP"),
        QStringLiteral("BEGIN"),      QStringLiteral("BREAK"),     QStringLiteral("BULK"),
        QStringLiteral("CHECKPOINT"), QStringLiteral("CLOSE"),     QStringLiteral("COMMIT"),
        QStringLiteral("CONTINUE"),   QStringLiteral("CREATE"),    QStringLiteral("DBCC"),
        QStringLiteral("DEALLOCATE"), QStringLiteral("DECLARE"),   QStringLiteral("DELETE"),
        QStringLiteral("DENY"),       QStringLiteral("DISABLE"),   QStringLiteral("DROP"),
        QStringLiteral("ENABLE"),     QStringLiteral("EXEC"),      QStringLiteral("EXECUTE"),
        QStringLiteral("FETCH"),      QStringLiteral("GO"),        QStringLiteral("GOTO"),
        QStringLiteral("GRANT"),      QStringLiteral("IF"),        QStringLiteral("INSERT"),
        QStringLiteral("KILL"),       QStringLiteral("LINENO"),    QStringLiteral("MERGE"),
        QStringLiteral("MOVE"),       QStringLiteral("OPEN"),      QStringLiteral("PRINT"),
        QStringLiteral("RAISERROR"),  QStringLiteral("READTEXT"),  QStringLiteral("RECEIVE"),
        QStringLiteral("RECONFIGURE"), QStringLiteral("RESTORE"),  QStringLiteral("RETURN"),
        QStringLiteral("REVERT"),     QStringLiteral("REVOKE"),    QStringLiteral("ROLLBACK"),
        QStringLiteral("SAVE"),       QStringLiteral("SEND"),      QStringLiteral("SET"),
        QStringLiteral("SETUSER"),    QStringLiteral("SHUTDOWN"),  QStringLiteral("THROW"),
        QStringLiteral("TRUNCATE"),   QStringLiteral("UPDATE"),    QStringLiteral("UPDATETEXT"),
        QStringLiteral("USE"),        QStringLiteral("WAITFOR"),   QStringLiteral("WHILE"),
        QStringLiteral("WRITETEXT")};
    return words;
}

// Functions that read from (and through) other servers and files: the query itself
// would read, but what it reaches is outside the database.
const QSet<QString>& rowsetFunctions()
{
    static const QSet<QString> words{QStringLiteral("OPENROWSET"), QStringLiteral("OPENDATASOURCE"),
                                     QStringLiteral("OPENQUERY")};
    return words;
}

// After these a SELECT continues the same query.
const QSet<QString>& queryJoiners()
{
    static const QSet<QString> words{QStringLiteral("UNION"), QStringLiteral("ALL"), QStringLiteral("EXCEPT"),
                                     QStringLiteral("INTERSECT")};
    return words;
}

bool refuse(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
    return false;
}

QString cannotUse(const QString& word, int position)
{
    return QStringLiteral("Sorguda %1 kullanılamaz (konum %2).").arg(word).arg(position + 1);
}

} // namespace

bool IsReadOnlySelect(const QString& sql, QString* reason)
{
    const int n = int(sql.size());
    int i = 0;
    bool first = true;
    bool endedBySemicolon = false;
    bool startsWithWith = false;
    bool mainSelectSeen = false;
    int depth = 0;
    int openCases = 0;
    QString previous;   // the last token read: a word upper-cased, a character, or "" for a literal
    while (i < n) {
        const QChar c = sql[i];
        const int start = i;
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            // A line comment ends at either line-end character: the engines differ, and
            // reading it the short way leaves nothing hidden in it.
            while (i < n && sql[i] != u'\n' && sql[i] != u'\r')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            int level = 0;
            bool closed = false;
            while (i < n) {
                if (sql[i] == u'/' && i + 1 < n && sql[i + 1] == u'*') {
                    ++level;
                    i += 2;
                } else if (sql[i] == u'*' && i + 1 < n && sql[i + 1] == u'/') {
                    i += 2;
                    if (--level == 0) {
                        closed = true;
                        break;
                    }
                } else {
                    ++i;
                }
            }
            if (!closed)
                return refuse(reason, QStringLiteral("Kapanmamış açıklama (konum %1).").arg(start + 1));
            continue;
        }
        if (endedBySemicolon)
            return refuse(reason, QStringLiteral("Sorguda \";\" sonrasında ikinci bir deyim var (konum %1).").arg(start + 1));
        if (first && !isWordChar(c))
            return refuse(reason, QStringLiteral("Sorgu SELECT veya WITH ile başlamalı."));
        if (c == u'\'' || c == u'[' || c == u'"') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            ++i;
            bool closed = false;
            while (i < n) {
                if (sql[i] == close) {
                    if (i + 1 < n && sql[i + 1] == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                ++i;
            }
            if (!closed)
                return refuse(reason, QStringLiteral("Kapanmamış metin veya ad (konum %1).").arg(start + 1));
            previous.clear();
            continue;
        }
        if (c == u';') {
            // One ";" may end the statement; anything after it but blanks and comments is
            // a second statement (refused above).
            endedBySemicolon = true;
            ++i;
            continue;
        }
        if (c.isDigit()) {
            // A number ends where its digits end: "1DELETE" is a number and a word to the
            // server, so the word is read on its own.
            if (first)
                return refuse(reason, QStringLiteral("Sorgu SELECT veya WITH ile başlamalı."));
            while (i < n && (sql[i].isDigit() || sql[i] == u'.'))
                ++i;
            previous.clear();
            continue;
        }
        if (isWordChar(c)) {
            while (i < n && isWordChar(sql[i]))
                ++i;
            const QString word = sql.mid(start, i - start).toUpper();
            if (first) {
                if (word == QLatin1String("SELECT"))
                    mainSelectSeen = true;
                else if (word == QLatin1String("WITH"))
                    startsWithWith = true;
                else
                    return refuse(reason, QStringLiteral("Sorgu SELECT veya WITH ile başlamalı."));
                first = false;
            } else if (word == QLatin1String("SELECT")) {
                // A query goes on after "(", UNION, EXCEPT or INTERSECT; after WITH's table
                // expressions comes the one main query. Any other SELECT is a second statement.
                const bool continues = previous == QLatin1String("(") || queryJoiners().contains(previous);
                if (!continues) {
                    if (!startsWithWith || mainSelectSeen || depth != 0)
                        return refuse(reason, QStringLiteral("Sorguda ikinci bir deyim var: SELECT (konum %1).")
                                                  .arg(start + 1));
                    mainSelectSeen = true;
                }
            } else if (word == QLatin1String("CASE")) {
                ++openCases;
            } else if (word == QLatin1String("END")) {
                if (openCases == 0)
                    return refuse(reason, cannotUse(word, start));
                --openCases;
            } else if (word == QLatin1String("FETCH")
                       && (previous == QLatin1String("ROWS") || previous == QLatin1String("ROW"))) {
                // OFFSET ... ROWS FETCH NEXT ... ROWS ONLY: the paging of a query.
            } else if (word == QLatin1String("INTO") || statementWords().contains(word)
                       || rowsetFunctions().contains(word)) {
                return refuse(reason, cannotUse(word, start));
            }
            previous = word;
            continue;
        }
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        previous = QString(c);
        ++i;
    }
    if (first)
        return refuse(reason, QStringLiteral("Sorgu boş."));
    if (startsWithWith && !mainSelectSeen)
        return refuse(reason, QStringLiteral("WITH ile başlayan sorguda SELECT yok."));
    return true;
}

namespace {

sqlite3* embeddedHandle(TZenkoraDB& db)
{
    const QVariant h = db.Handle().driver()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(h.data());
    return nullptr;
}

// Prepares one translated statement on the file: it must be the only statement of its
// text and one that only reads.
bool embeddedStatementReads(sqlite3* handle, const QString& text, QString* reason)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(handle, utf8.constData(), int(utf8.size()), &statement, &tail) != SQLITE_OK) {
        // A text the engine cannot prepare runs nothing: the run itself fails with the
        // engine's own message, which says more than a refusal would.
        sqlite3_finalize(statement);
        return true;
    }
    if (!statement)
        return refuse(reason, QStringLiteral("Sorgu boş."));
    const bool reads = sqlite3_stmt_readonly(statement) != 0;
    sqlite3_finalize(statement);
    if (!reads)
        return refuse(reason, QStringLiteral("Sorgu veri ya da yapı değiştiriyor."));
    // Whatever follows must hold no further statement.
    sqlite3_stmt* further = nullptr;
    const int rest = int(utf8.constData() + utf8.size() - tail);
    const int rc = rest > 0 ? sqlite3_prepare_v2(handle, tail, rest, &further, nullptr) : SQLITE_OK;
    const bool more = rc != SQLITE_OK || further != nullptr;
    sqlite3_finalize(further);
    if (more)
        return refuse(reason, QStringLiteral("Sorguda ikinci bir deyim var."));
    return true;
}

} // namespace

bool IsReadOnlyQuery(TZenkoraDB& db, const QString& sql, QString* reason)
{
    if (!IsReadOnlySelect(sql, reason))
        return false;
    if (!db.IsSqlite())
        return true;
    const QStringList statements = TSqlTranslator::splitBatch(sql);
    if (statements.size() != 1)
        return refuse(reason, QStringLiteral("Sorguda ikinci bir deyim var."));
    sqlite3* handle = embeddedHandle(db);
    if (!handle)
        return refuse(reason, QStringLiteral("Veritabanı açılamadı."));
    return embeddedStatementReads(handle, db.EngineSql(statements.first()), reason);
}
