#include "SqlGuard.h"

#include <QSet>
#include <QStringList>

namespace {

const QSet<QString>& ForbiddenWords()
{
    static const QSet<QString> words{QStringLiteral("INSERT"), QStringLiteral("UPDATE"),   QStringLiteral("DELETE"),
                                     QStringLiteral("MERGE"),  QStringLiteral("EXEC"),     QStringLiteral("EXECUTE"),
                                     QStringLiteral("DROP"),   QStringLiteral("ALTER"),    QStringLiteral("CREATE"),
                                     QStringLiteral("TRUNCATE"), QStringLiteral("GRANT"),  QStringLiteral("INTO")};
    return words;
}

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#')
           || c == QLatin1Char('$');
}

bool Fail(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return false;
}

} // namespace

bool IsReadOnlySelect(const QString& sql, QString* why)
{
    QStringList words;   // the bare words outside literals, quoted names and comments
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            // A literal or quoted name; its closing character doubled stands for itself.
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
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
                return Fail(why, QStringLiteral("Kapanmamış tırnak veya köşeli parantez"));
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int end = int(sql.indexOf(QStringLiteral("*/"), i + 2));
            if (end < 0)
                return Fail(why, QStringLiteral("Kapanmamış açıklama"));
            i = end + 2;
            continue;
        }
        if (c == QLatin1Char(';'))
            return Fail(why, QStringLiteral("Birden fazla komut (;) kullanılamaz"));
        if (IsWordChar(c)) {
            const int start = i;
            while (i < n && IsWordChar(sql[i]))
                ++i;
            words << sql.mid(start, i - start).toUpper();
            continue;
        }
        ++i;
    }
    if (words.isEmpty() || (words.first() != QLatin1String("SELECT") && words.first() != QLatin1String("WITH")))
        return Fail(why, QStringLiteral("Sorgu SELECT veya WITH ile başlamalı"));
    for (const QString& w : words)
        if (ForbiddenWords().contains(w))
            return Fail(why, QStringLiteral("Sorguda %1 kullanılamaz").arg(w));
    if (why)
        why->clear();
    return true;
}
