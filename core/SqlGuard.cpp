#include "SqlGuard.h"

#include <QSet>

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$';
}

const QSet<QString>& bannedWords()
{
    // EXECUTE is the long form of EXEC.
    static const QSet<QString> words{QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE"),
                                     QStringLiteral("MERGE"),  QStringLiteral("EXEC"),   QStringLiteral("EXECUTE"),
                                     QStringLiteral("DROP"),   QStringLiteral("ALTER"),  QStringLiteral("CREATE"),
                                     QStringLiteral("TRUNCATE"), QStringLiteral("GRANT"), QStringLiteral("INTO")};
    return words;
}

bool refuse(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
    return false;
}

} // namespace

bool IsReadOnlySelect(const QString& sql, QString* reason)
{
    const int n = int(sql.size());
    int i = 0;
    bool first = true;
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
            if (first)
                return refuse(reason, QStringLiteral("Sorgu SELECT veya WITH ile başlamalı."));
            continue;
        }
        if (c == u';')
            return refuse(reason, QStringLiteral("Sorguda \";\" kullanılamaz (konum %1).").arg(start + 1));
        if (c.isDigit()) {
            // A number ends where its digits end: "1DELETE" is a number and a word to the
            // server, so the word is read on its own.
            if (first)
                return refuse(reason, QStringLiteral("Sorgu SELECT veya WITH ile başlamalı."));
            while (i < n && (sql[i].isDigit() || sql[i] == u'.'))
                ++i;
            continue;
        }
        if (isWordChar(c)) {
            while (i < n && isWordChar(sql[i]))
                ++i;
            const QString word = sql.mid(start, i - start).toUpper();
            if (first) {
                if (word != QLatin1String("SELECT") && word != QLatin1String("WITH"))
                    return refuse(reason, QStringLiteral("Sorgu SELECT veya WITH ile başlamalı."));
                first = false;
            } else if (bannedWords().contains(word)) {
                return refuse(reason,
                              QStringLiteral("Sorguda %1 kullanılamaz (konum %2).").arg(word).arg(start + 1));
            }
            continue;
        }
        if (first)
            return refuse(reason, QStringLiteral("Sorgu SELECT veya WITH ile başlamalı."));
        ++i;
    }
    if (first)
        return refuse(reason, QStringLiteral("Sorgu boş."));
    return true;
}
