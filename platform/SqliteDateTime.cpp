#include "SqliteDateTime.h"

namespace {

// The number written by the ASCII digits at [from, from + count); -1 when any is not one.
int digits(QStringView s, int from, int count)
{
    int n = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

// The forms the format parser took, tried in the same order; kept for texts a fixed
// reading cannot settle (a local time that does not exist on its day).
QDateTime parseByFormats(QStringView text)
{
    static const char* const formats[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm",
                                          "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-dd"};
    const QString s = text.toString();
    for (const char* f : formats) {
        const QDateTime d = QDateTime::fromString(s, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    return QDateTime();
}

} // namespace

QDateTime ParseSqliteDateTime(QStringView s)
{
    const int n = int(s.size());
    if (n != 10 && n != 16 && n != 19 && n != 23)
        return QDateTime();
    if (s[4] != u'-' || s[7] != u'-')
        return QDateTime();
    const int year = digits(s, 0, 4), month = digits(s, 5, 2), day = digits(s, 8, 2);
    if (year < 1 || month < 0 || day < 0)
        return QDateTime();
    const QDate date(year, month, day);
    if (!date.isValid())
        return QDateTime();
    int hour = 0, minute = 0, second = 0, msec = 0;
    if (n > 10) {
        // "HH:mm" alone comes only after a space; seconds after a space or a 'T'.
        const QChar sep = s[10];
        if (!(sep == u' ' || (sep == u'T' && n != 16)) || s[13] != u':')
            return QDateTime();
        hour = digits(s, 11, 2);
        minute = digits(s, 14, 2);
        if (n >= 19) {
            if (s[16] != u':')
                return QDateTime();
            second = digits(s, 17, 2);
        }
        if (n == 23) {
            if (s[19] != u'.')
                return QDateTime();
            msec = digits(s, 20, 3);
        }
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0)
            return QDateTime();
    }
    const QDateTime d(date, QTime(hour, minute, second, msec));
    return d.isValid() ? d : parseByFormats(s);
}

QDateTime TSqliteDateTimeReader::Read(const QString& text)
{
    const auto it = m_made.constFind(text);
    if (it != m_made.constEnd())
        return *it;
    if (m_made.size() >= kMaxKept)
        m_made.clear();
    const QDateTime d = ParseSqliteDateTime(text);
    m_made.insert(text, d);
    return d;
}
