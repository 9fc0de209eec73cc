/*
 * Supplies a SQLite connection with the date, text, LIKE and '+' behaviour that T-SQL statements
 * expect, and with a Turkish case-insensitive collation. Each SQL function reads its arguments
 * through small converters, computes with Qt types and hands back a result, NULL or an error on
 * the SQLite context. Collation, CHARINDEX and LIKE share one folding rule, so they agree on which
 * letters are the same. Dates travel between functions as text and are computed in UTC. Functions
 * and collation belong to a single connection, so registration has to run on each connection
 * before a statement uses them.
 */
#include "SqliteExtensions.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <QUuid>

#ifdef ORDIVEX_SQLITE_LOADABLE
// Built into the loadable extension: every sqlite3_ call goes through the routines of
// the program that loaded it.
#include <sqlite3ext.h>
// Declares the extension's routine pointer without defining it. The pointer must have been set by
// the extension's entry point before anything here runs, since each sqlite3_ call goes through it.
SQLITE_EXTENSION_INIT3
#else
#include <sqlite3.h>
#endif

#include <cmath>
#include <optional>

// Text rules of the server's Turkish case-insensitive collation: I pairs with ı and İ
// with i (so "i" and "I" differ), trailing blanks do not count, accents do.

namespace {

// The value as text, copied out of SQLite's buffer. The call may convert the value in place, after
// which SQLite no longer vouches for what sqlite3_value_type reports, so callers ask for the type
// first. NULL comes out as an empty string and has to be told apart beforehand.
QString valueText(sqlite3_value* v)
{
    // The text is fetched before the byte count: fetching may convert the value to UTF-8, and only
    // after that does sqlite3_value_bytes give the length of this buffer.
    const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(data, sqlite3_value_bytes(v));
}

void resultText(sqlite3_context* ctx, const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because the byte array dies
    // when this function returns. An empty string is returned as empty text, not as NULL.
    sqlite3_result_text(ctx, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
}

// True when at least one argument is NULL. Functions that use it answer NULL before any
// conversion, because a NULL read as text would look like an empty string.
bool anyNull(int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

// One code unit to one code unit, so positions in a folded text are those of the original.
char16_t foldChar(char16_t c)
{
    // The two Turkish pairs come before the general rule because Qt's lower-casing takes no
    // account of language and would turn 'I' into 'i', making two letters equal that this
    // collation keeps apart.
    if (c == u'I')
        return u'ı';
    if (c == u'İ')
        return u'i';
    // Works on single UTF-16 units, so a character stored as a surrogate pair passes through
    // unchanged.
    return QChar(c).toLower().unicode();
}

// Folds a whole text for searching. The output has exactly the length of the input, which
// CHARINDEX relies on when it reports a position found in the folded text as one in the original.
QString fold(QStringView s)
{
    QString out(s.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i)
        out[i] = QChar(foldChar(s[i].unicode()));
    return out;
}

// Sort weight of a folded character: the letters in Turkish alphabetical order, other
// ASCII before them, everything else after them. One weight per folded character, so the
// order is total and agrees with equality.
int weight(char16_t folded)
{
    // The position in this string is the sort order, so 'ç' at index 3 weighs 131, between 'c'
    // (130) and 'd' (132). Moving or adding a letter changes the collation's order and also which
    // characters a LIKE range such as [a-d] takes in.
    static const QString alphabet = u"abcçdefgğhıijklmnoöpqrsştuüvwxyz"_qs;
    const qsizetype rank = alphabet.indexOf(QChar(folded));
    if (rank >= 0)
        return 0x80 + static_cast<int>(rank);
    if (folded < 0x80)
        return folded;
    // The alphabet's 32 letters occupy 0x80 to 0x9F. Adding 0x100 puts every other non-ASCII
    // character at 0x180 or above, so no weight is given to two different characters.
    return folded + 0x100;
}

// Drops spaces (U+0020 only, no tabs or line ends) from the end. The result is a view into the
// caller's text and must not outlive it.
QStringView trimTrailingBlanks(QStringView s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    return s.left(n);
}

// Three-way comparison behind the collation: negative, zero or positive. Both sides lose their
// trailing blanks first, so "abc" and "abc  " are equal, and the first pair of differing weights
// decides.
int compareTurkish(QStringView a, QStringView b)
{
    a = trimTrailingBlanks(a);
    b = trimTrailingBlanks(b);
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int wa = weight(foldChar(a[i].unicode()));
        const int wb = weight(foldChar(b[i].unicode()));
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    // All shared positions weigh the same here, so the lengths decide: a text that is the
    // beginning of another sorts before it, as "ab" before "abc".
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// SQLite's collation callback. An index built with a collation is stored in that collation's
// order, so a change to the comparison rules leaves existing indexes out of step until they are
// rebuilt.
int collateTurkish(void*, int lenA, const void* a, int lenB, const void* b)
{
    // SQLite gives lengths in bytes, and each UTF-16 unit takes two. The cast to char16_t depends
    // on the collation being registered as SQLITE_UTF16_ALIGNED, which guarantees the pointer's
    // alignment.
    const QStringView va(static_cast<const char16_t*>(a), lenA / 2);
    const QStringView vb(static_cast<const char16_t*>(b), lenB / 2);
    return compareTurkish(va, vb);
}

// Upper case with the dotted and dotless pairs kept apart: "ılık ilik" becomes "ILIK İLİK". Unlike
// fold, the result may be longer than the input, since Qt's string conversion can expand a
// character ('ß' to "SS"), so positions must not be carried over.
QString upperTurkish(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        if (c == u'i')
            out += u'İ';
        else if (c == u'ı')
            out += u'I';
        else
            out += QString(c).toUpper();
    }
    return out;
}

// The counterpart of upperTurkish: 'I' gives 'ı' and 'İ' gives 'i', and the rest follows Qt's
// general mapping.
QString lowerTurkish(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        if (c == u'I')
            out += u'ı';
        else if (c == u'İ')
            out += u'i';
        else
            out += QString(c).toLower();
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// Dates. Values are read as the server reads them: the canonical text (also with a 'T',
// without seconds, with a fraction, or the date alone), 'yyyyMMdd', a time alone (on
// 1900-01-01, the server's day zero), or a number of days since 1900-01-01. QDateTime
// in UTC keeps day-light saving time out of the arithmetic.

const char* const kDateConversionError =
    "Conversion failed when converting date and/or time from character string.";

// Reads a number or a text as a UTC date-time; nullopt means the text has no known form or names a
// date or time that does not exist. Callers must rule out NULL first, because it would arrive as
// empty text and be read as day zero.
std::optional<QDateTime> parseDateTime(sqlite3_value* v)
{
    const QDate dayZero(1900, 1, 1);
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        const double days = sqlite3_value_double(v);
        // Rounding down rather than towards zero keeps the fraction positive for days before 1900:
        // -0.25 splits into day -1 and 0.75, which is 1899-12-31 18:00. Likewise 1.25 is
        // 1900-01-02 06:00.
        const double whole = std::floor(days);
        const qint64 msecs = std::llround((days - whole) * 86400000.0);
        return QDateTime(dayZero.addDays(static_cast<qint64>(whole)), QTime(0, 0), Qt::UTC).addMSecs(msecs);
    }
    const QString text = valueText(v).trimmed();
    // An empty or blank text counts as 1900-01-01 at midnight, not as an error.
    if (text.isEmpty())
        return QDateTime(dayZero, QTime(0, 0), Qt::UTC);
    // The patterns are static so that they are built once and not for each row. Only the shape is
    // checked here; whether the month, day or hour exists is left to QDate and QTime below.
    static const QRegularExpression full(
        uR"(^(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,7}))?)?)?Z?$)"_qs);
    static const QRegularExpression compact(
        uR"(^(\d{4})(\d{2})(\d{2})(?: (\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,7}))?)?)?$)"_qs);
    static const QRegularExpression timeOnly(uR"(^(\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,7}))?)?$)"_qs);
    QRegularExpressionMatch m = full.match(text);
    if (!m.hasMatch())
        m = compact.match(text);
    QDate date;
    // Index of the hour's capture group. The two patterns with a date have year, month and day in
    // groups 1 to 3 and the time from 4 on; the pattern for a time alone starts at 1. A change to
    // the groups has to keep this in step.
    int first = 4;
    if (m.hasMatch()) {
        date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    } else {
        m = timeOnly.match(text);
        if (!m.hasMatch())
            return std::nullopt;
        date = dayZero;
        first = 1;
    }
    const int hour = m.captured(first).isEmpty() ? 0 : m.captured(first).toInt();
    const int minute = m.captured(first + 1).isEmpty() ? 0 : m.captured(first + 1).toInt();
    const int second = m.captured(first + 2).isEmpty() ? 0 : m.captured(first + 2).toInt();
    // The fraction is padded and cut to three digits, so ".5" gives "500" (500 ms) and ".1234567"
    // gives 123 ms. Digits beyond the third are cut off, not rounded.
    const int msec = m.captured(first + 3).isEmpty() ? 0 : (m.captured(first + 3) + u"00"_qs).left(3).toInt();
    const QTime time(hour, minute, second, msec);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

// The date parts the three functions understand. DATEADD and DATEDIFF treat DayOfYear, Day and
// Weekday alike as days; only DATEPART tells them apart.
enum class Part { Year, Quarter, Month, DayOfYear, Day, Week, Weekday, Hour, Minute, Second, Millisecond };

// Turns a part's name or abbreviation into a Part, whatever its case; nullopt for an unknown one,
// which callers report as an error.
std::optional<Part> parsePart(sqlite3_value* v)
{
    // The language-neutral lower-casing is needed here. With the Turkish rule "MINUTE" would
    // become "mınute" and match nothing.
    const QString p = valueText(v).trimmed().toLower();
    if (p == u"year" || p == u"yy" || p == u"yyyy")
        return Part::Year;
    if (p == u"quarter" || p == u"qq" || p == u"q")
        return Part::Quarter;
    if (p == u"month" || p == u"mm" || p == u"m")
        return Part::Month;
    if (p == u"dayofyear" || p == u"dy" || p == u"y")
        return Part::DayOfYear;
    if (p == u"day" || p == u"dd" || p == u"d")
        return Part::Day;
    if (p == u"week" || p == u"wk" || p == u"ww")
        return Part::Week;
    if (p == u"weekday" || p == u"dw" || p == u"w")
        return Part::Weekday;
    if (p == u"hour" || p == u"hh")
        return Part::Hour;
    if (p == u"minute" || p == u"mi" || p == u"n")
        return Part::Minute;
    if (p == u"second" || p == u"ss" || p == u"s")
        return Part::Second;
    if (p == u"millisecond" || p == u"ms")
        return Part::Millisecond;
    return std::nullopt;
}

// Writes the result of DATEADD in the same text format GETDATE uses, so the two can be compared as
// text.
QString canonical(const QDateTime& dt)
{
    return dt.toString(QString::fromLatin1(kSqliteDateTimeFormat));
}

// Weekday with Sunday as day 1, the numbering of the server's default language.
int weekdaySundayFirst(const QDate& d)
{
    // Qt numbers Monday 1 to Sunday 7. The remainder sends Sunday to 0 and so to day 1, while
    // Saturday becomes 6 + 1 = 7.
    return d.dayOfWeek() % 7 + 1;
}

// DATEADD(part, n, date). Reads the date, moves it by n parts and writes it back as text. NULL in
// any argument gives NULL; an unknown part or unreadable date raises an error that ends the
// statement.
void fnDateAdd(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto part = parsePart(argv[0]);
    if (!part) {
        sqlite3_result_error(ctx, "DATEADD: unknown date part", -1);
        return;
    }
    // Taken as a whole number: SQLite cuts off a fraction, so 1.9 moves by 1.
    const qint64 n = sqlite3_value_int64(argv[1]);
    const auto dt = parseDateTime(argv[2]);
    if (!dt) {
        sqlite3_result_error(ctx, kDateConversionError, -1);
        return;
    }
    QDateTime r;
    switch (*part) {
    // Years, quarters and months go through QDate, which falls back to the last day of a shorter
    // month: 2020-01-31 plus one month is 2020-02-29. The time of day is put back unchanged. The
    // smaller parts have a fixed length and are added directly.
    case Part::Year: r = QDateTime(dt->date().addYears(static_cast<int>(n)), dt->time(), Qt::UTC); break;
    case Part::Quarter: r = QDateTime(dt->date().addMonths(static_cast<int>(3 * n)), dt->time(), Qt::UTC); break;
    case Part::Month: r = QDateTime(dt->date().addMonths(static_cast<int>(n)), dt->time(), Qt::UTC); break;
    case Part::DayOfYear:
    case Part::Day:
    case Part::Weekday: r = dt->addDays(n); break;
    case Part::Week: r = dt->addDays(7 * n); break;
    case Part::Hour: r = dt->addSecs(3600 * n); break;
    case Part::Minute: r = dt->addSecs(60 * n); break;
    case Part::Second: r = dt->addSecs(n); break;
    case Part::Millisecond: r = dt->addMSecs(n); break;
    }
    // Years outside 1 to 9999 would not fit the four-digit year of the text form, so they are
    // refused here before anything is written.
    if (!r.isValid() || r.date().year() < 1 || r.date().year() > 9999) {
        sqlite3_result_error(ctx, "Adding a value to a 'datetime' column caused an overflow.", -1);
        return;
    }
    resultText(ctx, canonical(r));
}

// Counts the boundaries of the part crossed from a to b, as the server does.
void fnDateDiff(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto part = parsePart(argv[0]);
    if (!part) {
        sqlite3_result_error(ctx, "DATEDIFF: unknown date part", -1);
        return;
    }
    const auto a = parseDateTime(argv[1]);
    const auto b = parseDateTime(argv[2]);
    if (!a || !b) {
        sqlite3_result_error(ctx, kDateConversionError, -1);
        return;
    }
    // Each finer count builds on the coarser one and adds the difference of the clock fields,
    // which counts boundaries and not elapsed time. From 10:59 to 11:00 on one day gives hours = 1
    // and minutes = 60 + 0 - 59 = 1. Results are negative when b lies before a.
    const qint64 days = a->date().daysTo(b->date());
    const qint64 hours = days * 24 + b->time().hour() - a->time().hour();
    const qint64 minutes = hours * 60 + b->time().minute() - a->time().minute();
    const qint64 seconds = minutes * 60 + b->time().second() - a->time().second();
    const qint64 months = (b->date().year() - a->date().year()) * 12LL + b->date().month() - a->date().month();
    qint64 r = 0;
    switch (*part) {
    // Only the year numbers matter, so from 31 December 2019 to 1 January 2020 the answer is 1
    // although a single day has passed.
    case Part::Year: r = b->date().year() - a->date().year(); break;
    case Part::Quarter:
        r = (b->date().year() - a->date().year()) * 4LL + (b->date().month() - 1) / 3 - (a->date().month() - 1) / 3;
        break;
    case Part::Month: r = months; break;
    case Part::DayOfYear:
    case Part::Day:
    case Part::Weekday: r = days; break;
    case Part::Week: {
        // Weeks begin on Sunday; Julian day 0 was a Monday.
        auto weekIndex = [](const QDate& d) {
            // Adding one makes each Sunday a multiple of 7, so the index goes up on Sundays.
            // Saturday 2020-08-01 gives 2459064 / 7 = 351294 and the next day 2459065 / 7 =
            // 351295, one week apart. The second branch rounds down for negative day numbers,
            // where integer division would round towards zero.
            const qint64 jd = d.toJulianDay() + 1;
            return jd >= 0 ? jd / 7 : (jd - 6) / 7;
        };
        r = weekIndex(b->date()) - weekIndex(a->date());
        break;
    }
    case Part::Hour: r = hours; break;
    case Part::Minute: r = minutes; break;
    case Part::Second: r = seconds; break;
    case Part::Millisecond: r = seconds * 1000 + b->time().msec() - a->time().msec(); break;
    }
    sqlite3_result_int64(ctx, r);
}

// DATEPART(part, date) as an integer. It follows the same steps as DATEADD: NULL first, then the
// part, then the date, each with its own error.
void fnDatePart(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto part = parsePart(argv[0]);
    if (!part) {
        sqlite3_result_error(ctx, "DATEPART: unknown date part", -1);
        return;
    }
    const auto dt = parseDateTime(argv[1]);
    if (!dt) {
        sqlite3_result_error(ctx, kDateConversionError, -1);
        return;
    }
    const QDate d = dt->date();
    const QTime t = dt->time();
    int r = 0;
    switch (*part) {
    case Part::Year: r = d.year(); break;
    case Part::Quarter: r = (d.month() - 1) / 3 + 1; break;
    case Part::Month: r = d.month(); break;
    case Part::DayOfYear: r = d.dayOfYear(); break;
    case Part::Day: r = d.day(); break;
    case Part::Week: {
        // Week 1 holds 1 January; weeks begin on Sunday.
        const QDate jan1(d.year(), 1, 1);
        // The days before 1 January in its week are added to the day of the year. In 2020, 1
        // January was a Wednesday (day 4), so Saturday the 4th gives (3 + 3) / 7 + 1 = 1 and
        // Sunday the 5th gives (4 + 3) / 7 + 1 = 2.
        r = (d.dayOfYear() - 1 + weekdaySundayFirst(jan1) - 1) / 7 + 1;
        break;
    }
    case Part::Weekday: r = weekdaySundayFirst(d); break;
    case Part::Hour: r = t.hour(); break;
    case Part::Minute: r = t.minute(); break;
    case Part::Second: r = t.second(); break;
    case Part::Millisecond: r = t.msec(); break;
    }
    sqlite3_result_int(ctx, r);
}

// One body for YEAR, MONTH and DAY. The QDate getter is a template argument, so each instance is a
// plain function that fits SQLite's callback type.
template <int (QDate::*Getter)() const>
void fnDateField(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto dt = parseDateTime(argv[0]);
    if (!dt) {
        sqlite3_result_error(ctx, kDateConversionError, -1);
        return;
    }
    sqlite3_result_int(ctx, (dt->date().*Getter)());
}

// The local clock at the moment of the call. It is registered as not deterministic, so SQLite does
// not treat repeated calls as one value, and two calls in a statement may differ.
void fnGetDate(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, QDateTime::currentDateTime().toString(QString::fromLatin1(kSqliteDateTimeFormat)));
}

void fnGetUtcDate(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, QDateTime::currentDateTimeUtc().toString(QString::fromLatin1(kSqliteDateTimeFormat)));
}

// ---------------------------------------------------------------------------------------
// Text.

void fnNewId(sqlite3_context* ctx, int, sqlite3_value**)
{
    // A fresh random identifier in upper case and without braces, for each call.
    resultText(ctx, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

// CHARINDEX(needle, haystack [, start]): 1-based, 0 when absent or the needle is empty.
void fnCharIndex(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Both sides are folded, so the search ignores case by the Turkish rule: 'I' finds 'ı' but not
    // 'i'.
    const QString needle = fold(valueText(argv[0]));
    const QString haystack = fold(valueText(argv[1]));
    qint64 start = 1;
    // A start that is missing, NULL, zero or negative means the first character.
    if (argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL)
        start = std::max<qint64>(1, sqlite3_value_int64(argv[2]));
    if (needle.isEmpty() || start > haystack.size()) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    // Converts between SQL's positions from 1 and Qt's from 0. CHARINDEX('B', 'abcb', 3) searches
    // from index 2, finds index 3 and returns 4; Qt's -1 for "not found" turns into 0.
    sqlite3_result_int64(ctx, haystack.indexOf(needle, start - 1) + 1);
}

// LEN(x): the length in UTF-16 units without trailing blanks, so 'ab  ' gives 2. A number is
// measured by its text form.
void fnLen(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = valueText(argv[0]);
    sqlite3_result_int64(ctx, trimTrailingBlanks(s).size());
}

// Bytes of the value as the server stores it: text columns are Unicode (two bytes a
// character), blobs their own length.
void fnDataLength(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: sqlite3_result_null(ctx); break;
    case SQLITE_BLOB: sqlite3_result_int(ctx, sqlite3_value_bytes(argv[0])); break;
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_value_int64(argv[0]);
        // SQLite does not tell the callback how wide the integer's column is, so the value
        // decides: 4 bytes when it fits 32 bits, otherwise 8.
        sqlite3_result_int(ctx, (v >= INT32_MIN && v <= INT32_MAX) ? 4 : 8);
        break;
    }
    case SQLITE_FLOAT: sqlite3_result_int(ctx, 8); break;
    default: sqlite3_result_int64(ctx, 2 * valueText(argv[0]).size()); break;
    }
}

// Checks a result's size before it is built, so that a huge count raises SQLite's "too big" error
// instead of first taking the memory. When it returns false the error is already set and the
// caller must simply return.
bool checkLength(sqlite3_context* ctx, qint64 chars)
{
    // A character takes up to three bytes in UTF-8.
    const qint64 limit = sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1);
    // Takes the worst case of three bytes per unit: with a limit of 1000 bytes, 333 characters
    // pass (999) and 334 do not (1002), even if they are plain ASCII. Passing -1 to sqlite3_limit
    // above reads the limit without changing it.
    if (chars * 3 > limit) {
        sqlite3_result_error_toobig(ctx);
        return false;
    }
    return true;
}

// LEFT and RIGHT in one body, chosen at compile time. A count beyond the text's length returns the
// whole text.
template <bool FromLeft>
void fnLeftRight(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const qint64 n = sqlite3_value_int64(argv[1]);
    // A negative count must be stopped here, because Qt's left and right would answer it with the
    // whole string.
    if (n < 0) {
        sqlite3_result_error(ctx, FromLeft ? "Invalid length parameter passed to the left function."
                                           : "Invalid length parameter passed to the right function.", -1);
        return;
    }
    const QString s = valueText(argv[0]);
    resultText(ctx, FromLeft ? s.left(n) : s.right(n));
}

// SPACE(n): n blanks, NULL for a NULL or negative count, and empty text for zero.
void fnSpace(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_int64(argv[0]) < 0) {
        sqlite3_result_null(ctx);
        return;
    }
    const qint64 n = sqlite3_value_int64(argv[0]);
    if (!checkLength(ctx, n))
        return;
    resultText(ctx, QString(n, u' '));
}

// REPLICATE(text, n). A NULL argument or negative count gives NULL, and a count of zero gives
// empty text.
void fnReplicate(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv) || sqlite3_value_int64(argv[1]) < 0) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = valueText(argv[0]);
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (!checkLength(ctx, s.size() * n))
        return;
    resultText(ctx, s.repeated(n));
}

// STR(x [, length [, decimals]]): right-aligned in length characters (10 by default) with
// decimals digits (0 by default); fewer decimals when it would not fit, stars when even
// the whole part does not.
void fnStr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const double x = sqlite3_value_double(argv[0]);
    const qint64 length = argc > 1 ? sqlite3_value_int64(argv[1]) : 10;
    // Decimals are held between 0 and 16, so a negative number of decimals acts as 0.
    const qint64 decimals = argc > 2 ? std::clamp<qint64>(sqlite3_value_int64(argv[2]), 0, 16) : 0;
    if (length <= 0 || length > 8000) {
        sqlite3_result_null(ctx);
        return;
    }
    // Tries the wanted decimals first and drops one at a time until the text fits; sign and
    // decimal point count towards the length. STR(1234.5, 5, 2) tries "1234.50" and "1234.5", both
    // too long, then rounds to "1235" and returns " 1235". STR(12345, 3) never fits and ends as
    // "***".
    for (qint64 d = decimals; d >= 0; --d) {
        // Halves round away from zero, as on the server (printf would round to even).
        const double scale = std::pow(10.0, static_cast<double>(d));
        const QString s = QString::number(std::round(x * scale) / scale, 'f', static_cast<int>(d));
        if (s.size() <= length) {
            resultText(ctx, s.rightJustified(length, u' '));
            return;
        }
    }
    resultText(ctx, QString(length, u'*'));
}

// Takes the place of SQLite's own UPPER, which by default changes ASCII letters only and knows
// nothing of the Turkish pairs.
void fnUpper(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, upperTurkish(valueText(argv[0])));
}

void fnLower(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, lowerTurkish(valueText(argv[0])));
}

// ---------------------------------------------------------------------------------------
// LIKE with the server's pattern language (%, _, [set], [^set], [a-z]) and the
// collation's case rules.

struct PatternItem {
    // A compiled pattern is a list of these: one given character, any one character, any run of
    // characters (also an empty one), or one character from a set.
    enum Kind { Literal, AnyOne, AnyRun, Set };
    Kind kind;
    char16_t ch = 0;
    bool negated = false;
    // Pairs of first and last weight, compared in alphabetical order and not by code. [a-d]
    // therefore covers 128 to 132 and takes in 'ç'. A single character is a range with equal ends,
    // and a range written backwards matches nothing.
    QList<QPair<int, int>> ranges;  // weights, inclusive

    static PatternItem of(Kind k, char16_t c = 0) { return PatternItem{k, c, false, {}}; }
};

// Translates the pattern text into items, with literals already folded, so the text matched
// against them must be folded too.
QList<PatternItem> compilePattern(const QString& pattern, std::optional<char16_t> escape)
{
    QList<PatternItem> items;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = pattern[i].unicode();
        // The character after the escape is taken literally, whatever it is. An escape with
        // nothing after it falls through and is read like any other character.
        if (escape && c == *escape && i + 1 < n) {
            items.append(PatternItem::of(PatternItem::Literal, foldChar(pattern[++i].unicode())));
        } else if (c == u'%') {
            // Runs of '%' shrink to one item, as a second one would match nothing more and only
            // add work.
            if (items.isEmpty() || items.last().kind != PatternItem::AnyRun)
                items.append(PatternItem::of(PatternItem::AnyRun));
        } else if (c == u'_') {
            items.append(PatternItem::of(PatternItem::AnyOne));
        } else if (c == u'[' && pattern.indexOf(u']', i + 2) > i) {
            // The search starts two places on, so a ']' directly after the '[' is a member of the
            // set and does not close it. Without a closing bracket the condition above fails and
            // '[' is an ordinary character.
            const qsizetype close = pattern.indexOf(u']', i + 2);
            PatternItem set = PatternItem::of(PatternItem::Set);
            qsizetype k = i + 1;
            // A '^' negates only when something follows it inside the brackets; in "[^]" it is the
            // set's one member.
            if (pattern[k] == u'^' && k + 1 < close) {
                set.negated = true;
                ++k;
            }
            for (; k < close; ++k) {
                const int from = weight(foldChar(pattern[k].unicode()));
                // A '-' makes a range only between two characters. In "[a-c]" with the bracket at
                // 0, k = 1 yields {128, 130} and skips to the end, while in "[a-]" the '-' stands
                // for itself.
                if (k + 2 < close && pattern[k + 1] == u'-') {
                    set.ranges.append({from, weight(foldChar(pattern[k + 2].unicode()))});
                    k += 2;
                } else {
                    set.ranges.append({from, from});
                }
            }
            items.append(set);
            i = close;
        } else {
            items.append(PatternItem::of(PatternItem::Literal, foldChar(c)));
        }
    }
    return items;
}

// Whether one item accepts one folded character. Items for runs are dealt with in likeMatch before
// this is asked, so here they match nothing.
bool matchesOne(const PatternItem& item, char16_t folded)
{
    switch (item.kind) {
    case PatternItem::Literal: return item.ch == folded;
    case PatternItem::AnyOne: return true;
    case PatternItem::Set: {
        const int w = weight(folded);
        bool in = false;
        for (const auto& r : item.ranges)
            if (w >= r.first && w <= r.second)
                in = true;
        return in != item.negated;
    }
    case PatternItem::AnyRun: return false;
    }
    return false;
}

// Greedy match with back-tracking to the last '%': linear in practice.
bool likeMatch(const QList<PatternItem>& p, const QString& folded)
{
    // pi and si are the places in pattern and text; starP is the last '%' met (-1 for none) and
    // starS the text position up to which it has swallowed characters.
    qsizetype pi = 0, si = 0, starP = -1, starS = 0;
    const qsizetype pn = p.size(), sn = folded.size();
    while (si < sn) {
        if (pi < pn && p[pi].kind == PatternItem::AnyRun) {
            starP = pi++;
            starS = si;
        } else if (pi < pn && matchesOne(p[pi], folded[si].unicode())) {
            ++pi;
            ++si;
        } else if (starP >= 0) {
            // On a mismatch the last '%' takes one character more and matching resumes right after
            // it. With "%ab" against "aab", the first try fails at the second 'a', the '%' then
            // swallows the first 'a', and "ab" matches the rest. Earlier '%' items need no second
            // look, since their parts already matched at the earliest place.
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    // The text is used up, so what remains of the pattern may only be a '%', which also matches
    // nothing at all. Trailing blanks of the text are not dropped here, unlike in the collation.
    while (pi < pn && p[pi].kind == PatternItem::AnyRun)
        ++pi;
    return pi == pn;
}

// SQLite calls like(pattern, text [, escape]) for "text LIKE pattern".
void fnLike(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    std::optional<char16_t> escape;
    if (argc > 2) {
        const QString e = valueText(argv[2]);
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e[0].unicode();
    }
    // The pattern is argument 0 and the text argument 1. The pattern is compiled anew on each
    // call, while the text is folded so that it meets the folded literals.
    const auto pattern = compilePattern(valueText(argv[0]), escape);
    sqlite3_result_int(ctx, likeMatch(pattern, fold(valueText(argv[1]))) ? 1 : 0);
}

// One row of a registration table. SQLite tells functions of the same name apart by their argument
// count, so a function with optional arguments has a row for each count it accepts.
struct FunctionDef {
    const char* name;
    int args;
    // Tells SQLite that equal arguments give equal results, which lets it reuse a result within a
    // statement. It must stay false for functions that read the clock or draw a random value.
    bool deterministic;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
};

// =======================================================================================
// T-SQL operators and conversions that the translator cannot settle in the text:
//   T_PLUS(a, b)        '+' by the operands' types as they are when the statement runs;
//   T_DATETIME(x[, s])  CONVERT/CAST of a value to DATETIME, text read by style s;
//   T_DATEARG(v, lit)   a date literal compared with v: read as a date-time (or a date)
//                       when v holds one;
//   T_NUM(x, whole)     a text column compared with a number: read as the number's type
//                       (whole: an integer), a text that is not one raises the server's
//                       conversion error naming it;
//   T_FIXED(x, scale)   a MONEY or DECIMAL value as the server writes it as text;
//   T_FLOAT(x)          CONVERT/CAST of a value to FLOAT (REAL, DECIMAL): a stored
//                       date-time gives its days since 1900-01-01 with the time of day as
//                       the fraction, text must read as a number.
// Text dates without a style are read as a Turkish user writes them: day first
// ('07.08.2020' is 7 August); year first and the unseparated 'yyyymmdd' read alike in
// every language. Results are in the stored form "yyyy-MM-dd HH:mm:ss" (milliseconds
// only when there are any).
// =======================================================================================
namespace tsqlops {

// Matters only for dates with the year last; the forms with the year first are read the same under
// either order.
enum class Order { DayFirst, MonthFirst };

// A value of a date-time column in the stored form.
bool isStoredDateTime(const QString& s)
{
    // Deliberately strict: two-digit fields, '-' between them and a blank before the time. A date
    // alone or one with a 'T' does not count, so other texts are less likely to be taken for
    // date-time values.
    static const QRegularExpression stored(uR"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}(?::\d{2}(?:\.\d{1,7})?)?$)"_qs);
    return stored.match(s).hasMatch();
}

QString storedText(const QDateTime& dt)
{
    return dt.toString(dt.time().msec() != 0 ? u"yyyy-MM-dd HH:mm:ss.zzz"_qs : u"yyyy-MM-dd HH:mm:ss"_qs);
}

// The time after a date. Empty text is midnight; nullopt means a wrong shape or a time that does
// not exist, such as 25:00. The fraction may follow a '.' or a ':'.
std::optional<QTime> parseTime(const QString& s)
{
    if (s.isEmpty())
        return QTime(0, 0);
    static const QRegularExpression time(uR"(^(\d{1,2}):(\d{2})(?::(\d{2})(?:[.:](\d{1,7}))?)?$)"_qs);
    const QRegularExpressionMatch m = time.match(s);
    if (!m.hasMatch())
        return std::nullopt;
    const int msec = m.captured(4).isEmpty() ? 0 : (m.captured(4) + u"00"_qs).left(3).toInt();
    const QTime t(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), msec);
    return t.isValid() ? std::optional<QTime>(t) : std::nullopt;
}

// The server's DATETIME range.
std::optional<QDateTime> makeDateTime(int year, int month, int day, const QString& time)
{
    // Two-digit years turn at 50: 49 becomes 2049 and 50 becomes 1950. This comes before the range
    // check, which would otherwise reject them.
    if (year < 100)
        year += year < 50 ? 2000 : 1900;
    const QDate date(year, month, day);
    const auto t = parseTime(time.trimmed());
    if (!date.isValid() || !t || year < 1753 || year > 9999)
        return std::nullopt;
    return QDateTime(date, *t, Qt::UTC);
}

// Tries the forms in turn, and the first whose shape fits decides: if its date does not exist the
// answer is nullopt and no other form is tried. The back-reference in the patterns demands the
// same separator twice, so "07.08-2020" is not a date.
std::optional<QDateTime> parseDateText(const QString& raw, Order order)
{
    const QString s = raw.trimmed();
    static const QRegularExpression yearFirst(uR"(^(\d{4})([-/.])(\d{1,2})\2(\d{1,2})(?:[ T](.*))?$)"_qs);
    static const QRegularExpression compact(uR"(^(\d{4})(\d{2})(\d{2})(?: +(.*))?$)"_qs);
    static const QRegularExpression yearLast(uR"(^(\d{1,2})([-/.])(\d{1,2})\2(\d{4}|\d{2})(?: +(.*))?$)"_qs);
    QRegularExpressionMatch m = yearFirst.match(s);
    if (m.hasMatch())
        return makeDateTime(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt(), m.captured(5));
    m = compact.match(s);
    if (m.hasMatch())
        return makeDateTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4));
    m = yearLast.match(s);
    if (m.hasMatch()) {
        const int first = m.captured(1).toInt();
        const int second = m.captured(3).toInt();
        // "07.08.2020" has first = 7 and second = 8: day first makes it 7 August, month first 8
        // July.
        return order == Order::DayFirst ? makeDateTime(m.captured(4).toInt(), second, first, m.captured(5))
                                        : makeDateTime(m.captured(4).toInt(), first, second, m.captured(5));
    }
    // A time alone is on the server's day zero.
    if (const auto t = parseTime(s); t && !s.isEmpty())
        return QDateTime(QDate(1900, 1, 1), *t, Qt::UTC);
    return std::nullopt;
}

// The CONVERT styles that write the month first; every other style number is read day first.
Order styleOrder(int style)
{
    switch (style) {
    case 1:
    case 101:
    case 10:
    case 110: return Order::MonthFirst;
    default: return Order::DayFirst;
    }
}

const char* const kOutOfRange =
    "The conversion of a varchar data type to a datetime data type resulted in an out-of-range value.";

// T_DATETIME. Numbers count days since 1900-01-01; text is read in the order its style asks for,
// or day first without a style.
void fnToDateTime(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const int type = sqlite3_value_type(argv[0]);
    std::optional<QDateTime> dt;
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        dt = parseDateTime(argv[0]);
    } else {
        const Order order = argc > 1 ? styleOrder(sqlite3_value_int(argv[1])) : Order::DayFirst;
        const QString text = valueText(argv[0]);
        dt = parseDateText(text, order);
        if (!dt) {
            // Digits in a date's shape whose day or month does not exist: the server's
            // out-of-range error; anything else cannot be read at all.
            static const QRegularExpression dateShape(uR"(^\s*\d[\d./ :T-]*$)"_qs);
            // "31.02.2020" looks like a date and gets the out-of-range error, while "abc" gets the
            // general conversion error.
            sqlite3_result_error(ctx, dateShape.match(text).hasMatch() ? kOutOfRange : kDateConversionError, -1);
            return;
        }
    }
    if (!dt) {
        sqlite3_result_error(ctx, kDateConversionError, -1);
        return;
    }
    resultText(ctx, storedText(*dt));
}

// Brings the literal into the same text form as the value beside it, because SQLite compares the
// two as text. Against '2020-08-07 00:00:00' the literal '07.08.2020' becomes '2020-08-07
// 00:00:00'; against '2020-08-07' it becomes '2020-08-07' and loses any time.
void fnDateArgument(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // A date alone is what a conversion to DATE gives.
    static const QRegularExpression dateAlone(uR"(^\d{4}-\d{2}-\d{2}$)"_qs);
    const QString value = sqlite3_value_type(argv[0]) == SQLITE_TEXT ? valueText(argv[0]) : QString();
    const bool dateTime = isStoredDateTime(value);
    if (!dateTime && !dateAlone.match(value).hasMatch()) {
        // The value holds no date, or is NULL, so the literal goes back untouched and the
        // comparison stays an ordinary one.
        sqlite3_result_value(ctx, argv[1]);
        return;
    }
    const auto dt = parseDateText(valueText(argv[1]), Order::DayFirst);
    if (!dt) {
        sqlite3_result_error(ctx, kDateConversionError, -1);
        return;
    }
    resultText(ctx, dateTime ? storedText(*dt) : dt->date().toString(u"yyyy-MM-dd"_qs));
}

bool isNumber(sqlite3_value* v)
{
    const int type = sqlite3_value_type(v);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

// The server's error for a text that does not read as an integer, naming the text.
void intConversionError(sqlite3_context* ctx, const QString& text)
{
    // The message lives only in this function, which is enough because sqlite3_result_error copies
    // it.
    const QByteArray message =
        u"Conversion failed when converting the varchar value '%1' to data type int."_qs.arg(text).toUtf8();
    sqlite3_result_error(ctx, message.constData(), message.size());
}

// Two integers give an integer as long as the sum fits 64 bits. On overflow, or when either side
// is a real number, the sum is made in floating point.
void addNumbers(sqlite3_context* ctx, sqlite3_value* a, sqlite3_value* b)
{
    if (sqlite3_value_type(a) == SQLITE_INTEGER && sqlite3_value_type(b) == SQLITE_INTEGER) {
        qint64 sum = 0;
        if (!__builtin_add_overflow(sqlite3_value_int64(a), sqlite3_value_int64(b), &sum)) {
            sqlite3_result_int64(ctx, sum);
            return;
        }
    }
    sqlite3_result_double(ctx, sqlite3_value_double(a) + sqlite3_value_double(b));
}

// text + number: a stored date-time moves by days; other text must read as the number's
// type, as the server converts it.
void addTextAndNumber(sqlite3_context* ctx, sqlite3_value* text, sqlite3_value* number)
{
    const QString s = valueText(text);
    if (isStoredDateTime(s)) {
        const auto dt = parseDateText(s, Order::DayFirst);
        // The number counts days and may have a fraction: '2020-08-07 00:00:00' plus 1.5 is
        // '2020-08-08 12:00:00'.
        const qint64 msecs = std::llround(sqlite3_value_double(number) * 86400000.0);
        const QDateTime r = dt ? dt->addMSecs(msecs) : QDateTime();
        if (!r.isValid() || r.date().year() < 1753 || r.date().year() > 9999) {
            sqlite3_result_error(ctx, "Arithmetic overflow error converting expression to data type datetime.", -1);
            return;
        }
        resultText(ctx, storedText(r));
        return;
    }
    bool ok = false;
    // The number's type decides how the text is read: '12' + 3 is 15, '12.5' + 3 is an error
    // because the text is no integer, and '12.5' + 3.0 is 15.5. The parsing takes a point as
    // decimal sign under any locale.
    if (sqlite3_value_type(number) == SQLITE_INTEGER) {
        const qint64 n = s.trimmed().toLongLong(&ok);
        if (!ok) {
            intConversionError(ctx, s);
            return;
        }
        qint64 sum = 0;
        if (!__builtin_add_overflow(n, sqlite3_value_int64(number), &sum))
            sqlite3_result_int64(ctx, sum);
        else
            sqlite3_result_double(ctx, double(n) + sqlite3_value_double(number));
        return;
    }
    const double d = s.trimmed().toDouble(&ok);
    if (!ok) {
        sqlite3_result_error(ctx, "Error converting data type varchar to float.", -1);
        return;
    }
    sqlite3_result_double(ctx, d + sqlite3_value_double(number));
}

// T_FLOAT. For dates it is the reverse of reading a number as days: '1900-01-02 12:00:00' gives
// 1.5, and dates before 1900 give negative numbers.
void fnToFloat(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
        return;
    }
    const QString s = valueText(argv[0]);
    static const QRegularExpression dateAlone(uR"(^\d{4}-\d{2}-\d{2}$)"_qs);
    if (isStoredDateTime(s) || dateAlone.match(s).hasMatch()) {
        const auto dt = parseDateText(s, Order::DayFirst);
        if (!dt) {
            sqlite3_result_error(ctx, kDateConversionError, -1);
            return;
        }
        const QDateTime zero(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC);
        sqlite3_result_double(ctx, double(zero.msecsTo(*dt)) / 86400000.0);
        return;
    }
    bool ok = false;
    const double d = s.trimmed().toDouble(&ok);
    if (!ok) {
        sqlite3_result_error(ctx, "Error converting data type varchar to float.", -1);
        return;
    }
    sqlite3_result_double(ctx, d);
}

// T_NUM. NULL and real numbers pass through as they are, even a fraction when an integer is asked
// for; only text is converted.
void fnToNumber(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL || isNumber(argv[0])) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const QString s = valueText(argv[0]);
    bool ok = false;
    if (sqlite3_value_int(argv[1]) != 0) {
        const qint64 n = s.trimmed().toLongLong(&ok);
        if (ok) {
            sqlite3_result_int64(ctx, n);
            return;
        }
        intConversionError(ctx, s);
        return;
    }
    const double d = s.trimmed().toDouble(&ok);
    if (!ok) {
        const QByteArray message = u"Error converting data type varchar to numeric: '%1'."_qs.arg(s).toUtf8();
        sqlite3_result_error(ctx, message.constData(), message.size());
        return;
    }
    sqlite3_result_double(ctx, d);
}

// T_FIXED: a number as text with exactly that many decimals, so 12.5 with scale 4 gives "12.5000".
// Numeric text is formatted too, and text that is not a number comes back unchanged. The scale is
// held between 0 and 38.
void fnFixed(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    bool ok = true;
    const double d = isNumber(argv[0]) ? sqlite3_value_double(argv[0]) : valueText(argv[0]).trimmed().toDouble(&ok);
    if (!ok) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    resultText(ctx, QString::number(d, 'f', qBound(0, sqlite3_value_int(argv[1]), 38)));
}

// T_PLUS. NULL on either side gives NULL. Two numbers are added, a text beside a number is
// converted, and two texts are joined: '12' and 3 make 15, '12' and '3' make '123'.
void fnPlus(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const bool numberA = isNumber(argv[0]);
    const bool numberB = isNumber(argv[1]);
    if (numberA && numberB)
        addNumbers(ctx, argv[0], argv[1]);
    else if (numberB)
        addTextAndNumber(ctx, argv[0], argv[1]);
    else if (numberA)
        addTextAndNumber(ctx, argv[1], argv[0]);
    else
        resultText(ctx, valueText(argv[0]) + valueText(argv[1]));
}

bool registerFunctions(sqlite3* db)
{
    // Each function here depends on its arguments alone, which is why the loop below sets the
    // deterministic flag for all rows. A function that reads the clock would need its own
    // handling.
    static const FunctionDef functions[] = {
        {"T_PLUS", 2, true, fnPlus},
        {"T_FLOAT", 1, true, fnToFloat},
        {"T_NUM", 2, true, fnToNumber},
        {"T_FIXED", 2, true, fnFixed},
        {"T_DATETIME", 1, true, fnToDateTime},
        {"T_DATETIME", 2, true, fnToDateTime},
        {"T_DATEARG", 2, true, fnDateArgument},
    };
    bool ok = true;
    for (const FunctionDef& f : functions)
        if (sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, f.fn, nullptr,
                                       nullptr, nullptr)
            != SQLITE_OK)
            ok = false;
    return ok;
}

}  // namespace tsqlops

}  // namespace

// Adds everything to one open connection and returns true only if each registration succeeded.
// After a failure it goes on with the rest and removes nothing, so a false result can leave the
// connection partly equipped. A null connection gives false.
bool RegisterSqliteExtensions(sqlite3* db)
{
    if (!db)
        return false;
    // Rows that carry the name and argument count of a built-in function, such as UPPER, LOWER and
    // LIKE, replace it on this connection. Replacing LIKE also changes the operator, since SQLite
    // evaluates it by calling this function.
    static const FunctionDef functions[] = {
        {"GETDATE", 0, false, fnGetDate},
        {"GETUTCDATE", 0, false, fnGetUtcDate},
        {"NEWID", 0, false, fnNewId},
        {"CHARINDEX", 2, true, fnCharIndex},
        {"CHARINDEX", 3, true, fnCharIndex},
        {"LEN", 1, true, fnLen},
        {"DATALENGTH", 1, true, fnDataLength},
        // LEFT and RIGHT are join keywords to SQLite's parser; the translator renames the calls.
        {"T_LEFT", 2, true, fnLeftRight<true>},
        {"T_RIGHT", 2, true, fnLeftRight<false>},
        {"SPACE", 1, true, fnSpace},
        {"REPLICATE", 2, true, fnReplicate},
        {"STR", 1, true, fnStr},
        {"STR", 2, true, fnStr},
        {"STR", 3, true, fnStr},
        {"YEAR", 1, true, fnDateField<&QDate::year>},
        {"MONTH", 1, true, fnDateField<&QDate::month>},
        {"DAY", 1, true, fnDateField<&QDate::day>},
        {"DATEADD", 3, true, fnDateAdd},
        {"DATEDIFF", 3, true, fnDateDiff},
        {"DATEPART", 2, true, fnDatePart},
        {"UPPER", 1, true, fnUpper},
        {"LOWER", 1, true, fnLower},
        {"LIKE", 2, true, fnLike},
        {"LIKE", 3, true, fnLike},
    };
    bool ok = true;
    for (const FunctionDef& f : functions) {
        int flags = SQLITE_UTF8;
        if (f.deterministic)
            flags |= SQLITE_DETERMINISTIC;
        if (sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.fn, nullptr, nullptr, nullptr)
            != SQLITE_OK)
            ok = false;
    }
    // SQLITE_UTF16_ALIGNED has to match what collateTurkish expects of its pointers; registered
    // for UTF-8, the same callback would misread the bytes.
    if (sqlite3_create_collation_v2(db, kTurkishCollation, SQLITE_UTF16_ALIGNED, nullptr, collateTurkish, nullptr)
        != SQLITE_OK)
        ok = false;
    if (!tsqlops::registerFunctions(db))
        ok = false;
    return ok;
}

// The type a column was declared with, taken from the first of the tables that has it, so the
// order of the list matters when several share a column name. A found column without a declared
// type gives an empty string, and a column found nowhere gives a null one.
QString SqliteColumnDeclType(sqlite3* db, const QStringList& tables, const QString& column)
{
    const QByteArray c = column.toUtf8();
    for (const QString& table : tables) {
        const char* declared = nullptr;
        const QByteArray t = table.toUtf8();
        // With no database name SQLite looks through all attached databases. A name that is
        // missing or belongs to a view returns an error, and the loop moves on to the next table.
        if (sqlite3_table_column_metadata(db, nullptr, t.constData(), c.constData(), &declared, nullptr, nullptr,
                                          nullptr, nullptr) == SQLITE_OK)
            return QString::fromUtf8(declared ? declared : "");
    }
    return QString();
}
