#pragma once
// Date-times as the embedded engine stores them: text in one of a few fixed forms
// ("yyyy-MM-dd", "yyyy-MM-dd HH:mm", "yyyy-MM-dd HH:mm:ss" and ".zzz" after it, 'T' or a
// space between date and time). Reading them is on the path of every row a list shows,
// so the text is taken apart by position rather than by a format parser.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringView>

// The local date-time a stored text stands for; invalid when the text is in none of the
// forms (exact digit counts, year from 1) or names no valid date and time.
QDateTime ParseSqliteDateTime(QStringView text);

// The same for the values of one result: a local date-time costs the C library a look at
// the time-zone file each time one is made, and a column's values repeat (dates of the
// same day, the same time stamp), so a value read before is handed back as it was made.
class TSqliteDateTimeReader {
public:
    QDateTime Read(const QString& text);

private:
    static constexpr int kMaxKept = 4096;
    QHash<QString, QDateTime> m_made;
};
