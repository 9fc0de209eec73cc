#include "SqlGuard.h"

#include <QStringList>

namespace {

bool refuse(QString* why, const QString& reason)
{
    if (why)
        *why = reason;
    return false;
}

} // namespace

bool IsReadOnlySelect(const QString& sql, QString* why)
{
    static const QStringList forbidden{
        QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE"), QStringLiteral("MERGE"),
        QStringLiteral("EXEC"),   QStringLiteral("EXECUTE"), QStringLiteral("DROP"),  QStringLiteral("ALTER"),
        QStringLiteral("CREATE"), QStringLiteral("TRUNCATE"), QStringLiteral("GRANT"), QStringLiteral("INTO")};
    const int n = int(sql.size());
    QString firstWord;
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // Comments: "--" to the end of the line (a bare carriage return ends it too), "/* */".
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n' && sql[i] != u'\r')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const int end = sql.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0)
                return refuse(why, QStringLiteral("kapanmayan açıklama"));
            i = end + 2;
            continue;
        }
        // Literals and quoted names: their content is never a keyword.
        if (c == u'\'' || c == u'"' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            int j = i + 1;
            for (;;) {
                if (j >= n)
                    return refuse(why, QStringLiteral("kapanmayan tırnak"));
                if (sql[j] == close) {
                    if (j + 1 < n && sql[j + 1] == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            if (firstWord.isEmpty())
                return refuse(why, QStringLiteral("SELECT veya WITH ile başlamalı"));
            i = j + 1;
            continue;
        }
        if (c == u';')
            return refuse(why, QStringLiteral("\";\" ile birden çok komut yazılamaz"));
        if (c.isLetter() || c == u'_' || c == u'@' || c == u'#') {
            int j = i;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'_' || sql[j] == u'@' || sql[j] == u'#' ||
                             sql[j] == u'$'))
                ++j;
            const QString word = sql.mid(i, j - i).toUpper();
            if (firstWord.isEmpty()) {
                firstWord = word;
                if (word != QLatin1String("SELECT") && word != QLatin1String("WITH"))
                    return refuse(why, QStringLiteral("SELECT veya WITH ile başlamalı"));
            }
            if (forbidden.contains(word))
                return refuse(why, QStringLiteral("%1 kullanılamaz").arg(word));
            i = j;
            continue;
        }
        if (firstWord.isEmpty())
            return refuse(why, QStringLiteral("SELECT veya WITH ile başlamalı"));
        ++i;
    }
    if (firstWord.isEmpty())
        return refuse(why, QStringLiteral("boş SQL"));
    return true;
}
