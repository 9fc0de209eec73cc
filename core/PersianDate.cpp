/*
 * Converts between day serials counted from 30 December 1899 and dates of the solar calendar, and
 * writes them as text. Both directions pass through one day number: EncodeSolarDate builds it from
 * daysBeforeYear and the month lengths, DecodeSolarDateTime finds the year again by an estimate
 * and a correction. The fraction of a serial is the time of day, counted forward even in negative
 * serials. FormatSolarDateTime decodes first and then walks the format, so a serial too early for
 * the calendar throws EConvertError before text is built.
 */
#include "PersianDate.h"

#include "SqlHelpers.h"

#include <cfenv>
#include <cmath>

namespace {

constexpr qint64 kMsPerDay = 86400000;
// One leap cycle: 33 years with 8 leap years.
constexpr int kCycleYears = 33;
constexpr int kLeapsPerCycle = 8;
constexpr int kCycleDays = kCycleYears * 365 + kLeapsPerCycle;
// Years whose remainder after division by 33 is listed are leap: 1403 leaves 17 and is leap, 1404
// leaves 18 and is not.
constexpr int kLeapRemainders[kLeapsPerCycle] = {1, 5, 9, 13, 17, 22, 26, 30};

// Rounds towards minus infinity where C++ division rounds towards zero: floorDiv(-1, 33) is -1,
// not 0. Remainders built from it stay within 0 to 32 for negative years too.
qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Leap years among the years 1 .. n (n >= 0), or minus those among n + 1 .. 0.
qint64 leapsThrough(qint64 n)
{
    // For n = 1402 there are 42 full cycles with 336 leap years and rest 16; remainders 1, 5, 9
    // and 13 add 4, giving 340.
    const qint64 cycles = floorDiv(n, kCycleYears);
    const qint64 rest = n - cycles * kCycleYears;
    qint64 leaps = cycles * kLeapsPerCycle;
    for (const int r : kLeapRemainders)
        leaps += r <= rest;
    return leaps;
}

// Day number of the day before 1 Farvardin of the year: 1 Farvardin 1403 is day 512,070.
qint64 daysBeforeYear(qint64 year)
{
    // For 1403: 365 * 1402 = 511,730, plus 340 leap days, minus 1 is 512,069.
    return 365 * (year - 1) + leapsThrough(year - 1) - 1;
}
const QDate kSerialZero(1899, 12, 30);

QStringList firstLetters(const QStringList& names, int count)
{
    QStringList out;
    for (const QString& n : names)
        out << n.left(count);
    return out;
}

TSolarFormatSettings makeSettings()
{
    TSolarFormatSettings s;
    s.DateSeparator = QStringLiteral("/");
    s.TimeSeparator = QStringLiteral(":");
    s.ShortDateFormat = QStringLiteral("yyyy/MM/dd");
    s.LongDateFormat = QStringLiteral("yyyy/MM/dd");
    s.ShortTimeFormat = QStringLiteral("hh:mm AMPM");
    s.LongTimeFormat = QStringLiteral("hh:mm:ss AMPM");
    s.TimeAMString = QStringLiteral("ق.ظ");
    s.TimePMString = QStringLiteral("ب.ظ");
    s.LongMonthNames = QStringList{QStringLiteral("فروردین"), QStringLiteral("اردیبهشت"), QStringLiteral("خرداد"),
                                   QStringLiteral("تیر"),     QStringLiteral("مرداد"),    QStringLiteral("شهریور"),
                                   QStringLiteral("مهر"),     QStringLiteral("آبان"),     QStringLiteral("آذر"),
                                   QStringLiteral("دی"),      QStringLiteral("بهمن"),     QStringLiteral("اسفند")};
    s.ShortMonthNames = firstLetters(s.LongMonthNames, 3);
    s.LongDayNames = QStringList{QStringLiteral("شنبه"),     QStringLiteral("یکشنبه"),  QStringLiteral("دوشنبه"),
                                 QStringLiteral("سه‌شنبه"), QStringLiteral("چهارشنبه"), QStringLiteral("پنجشنبه"),
                                 QStringLiteral("جمعه")};
    s.ShortDayNames = firstLetters(s.LongDayNames, 1);
    return s;
}

QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

} // namespace

const TSolarFormatSettings& SolarFormatSettings()
{
    static const TSolarFormatSettings settings = makeSettings();
    return settings;
}

bool IsSolarLeapYear(int year)
{
    const qint64 r = qint64(year) - floorDiv(year, kCycleYears) * kCycleYears;
    for (const int leap : kLeapRemainders)
        if (r == leap)
            return true;
    return false;
}

int SolarMonthDays(int year, int month)
{
    // The 0 makes EncodeSolarDate refuse a wrong month without a test of its own, since no day
    // from 1 up fits.
    if (month < 1 || month > 12)
        return 0;
    if (month <= 6)
        return 31;
    if (month <= 11)
        return 30;
    return IsSolarLeapYear(year) ? 30 : 29;
}

double DateToSerial(const QDate& date) { return double(kSerialZero.daysTo(date)); }

double DateTimeToSerial(const QDateTime& value)
{
    const double days = DateToSerial(value.date());
    const double frac = double(value.time().msecsSinceStartOfDay()) / double(kMsPerDay);
    // Before the zero day the fraction still counts forward in time as its absolute value.
    return days >= 0 ? days + frac : days - frac;
}

// Inverse of DateTimeToSerial: the whole part moves the day and the size of the fraction is the
// time, so -1.25 is 29 December 1899, 06:00.
QDateTime SerialToDateTime(double serial)
{
    const double whole = std::trunc(serial);
    qint64 ms = qint64(std::nearbyint(std::fabs(serial - whole) * double(kMsPerDay)));
    // Rounding can give 86,400,000, which QTime cannot hold; it becomes midnight of the same day,
    // not of the next.
    while (ms > kMsPerDay - 1)
        ms -= kMsPerDay;
    return QDateTime(kSerialZero.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

TSolarDateRec DecodeSolarDateTime(double serial)
{
    const double whole = std::trunc(serial);
    const qint64 D = qint64(whole) + kSolarDayOfSerialZero;
    // Round to the nearest millisecond, an exact half to the even neighbour.
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    qint64 T = qint64(std::nearbyint(std::fabs(serial - whole) * double(kMsPerDay)));
    std::fesetround(previous);
    // A time that rounds up to a whole day stays on the same day.
    while (T > kMsPerDay - 1)
        T -= kMsPerDay;
    if (D < 1)
        throw EConvertError(QStringLiteral("'%1.%2' is not a valid timestamp").arg(D).arg(T));

    // An estimate from the mean year, then the year whose first day is not after D.
    qint64 year = floorDiv((D - 1) * kCycleYears, kCycleDays) + 1;
    // Day 512,070 is estimated as 1402; the second loop then steps to 1403, since 512,069 days lie
    // before that year.
    while (daysBeforeYear(year) >= D)
        --year;
    while (daysBeforeYear(year + 1) < D)
        ++year;
    // R: the day of the year, 1 = 1 Farvardin.
    const qint64 R = D - daysBeforeYear(year);

    TSolarDateRec rec;
    rec.Year = std::uint16_t(year);
    // The first six months have 31 days, 186 together. Day 187 is therefore the 1st of month 7,
    // and day 366 gives (366 - 187) / 30 + 7 = 12 with day 30.
    if (R <= 186) {
        rec.Month = std::uint16_t((R - 1) / 31 + 1);
        rec.Day = std::uint16_t((R - 1) % 31 + 1);
    } else {
        rec.Month = std::uint16_t((R - 187) / 30 + 7);
        rec.Day = std::uint16_t((R - 187) % 30 + 1);
    }
    // 0 is Saturday, the first entry of LongDayNames, and the two must stay in step. Day 512,070
    // gives 512,075 % 7 = 4, Wednesday.
    rec.WeekDay = std::uint16_t((D + 5) % 7);
    rec.Hour = std::uint16_t(T / 3600000);
    rec.Minute = std::uint16_t((T % 3600000) / 60000);
    rec.Second = std::uint16_t((T % 60000) / 1000);
    rec.MilliSecond = std::uint16_t(T % 1000);
    return rec;
}

double EncodeSolarDate(int year, int month, int day)
{
    if (year < 1 || year > 9999 || day < 1 || day > SolarMonthDays(year, month))
        throw EConvertError(QStringLiteral("'%1/%2/%3' is not a valid date").arg(year).arg(month).arg(day));
    qint64 D = daysBeforeYear(year);
    // Both formulas give 186 for month 7, so the switch may lie on either side of it. 1403/7/1 is
    // 512,069 + 186 + 1 = 512,256.
    D += month <= 7 ? (month - 1) * 31 : 186 + (month - 7) * 30;
    D += day;
    return double(D - kSolarDayOfSerialZero);
}

QDate SolarToGregorian(int year, int month, int day)
{
    try {
        return kSerialZero.addDays(qint64(EncodeSolarDate(year, month, day)));
    } catch (const EConvertError&) {
        return QDate();
    }
}

QString FormatSolarDateTime(const QString& format, const TSolarFormatSettings& settings, double serial)
{
    const TSolarDateRec r = DecodeSolarDateTime(serial);
    // A working copy, because c, t and long d runs are replaced inside it by other format text
    // while it is read.
    QString fmt = format.isEmpty() ? QStringLiteral("c") : format;
    QString out;

    bool literal = false;
    // Set by an hour token and kept across separators, so the m of "hh:mm" means minutes; the next
    // date or time run clears it and m means the month again.
    bool hourState = false;
    // The last hour written and not yet turned into its 12-hour form.
    int hourPos = -1;
    int hourLen = 0;
    bool hourPadded = false;

    auto hourText = [&](int hour, bool padded) { return padded ? twoDigits(hour) : QString::number(hour); };
    auto ampmRewrite = [&] {
        if (hourPos < 0)
            return;
        // In "hh:mm AMPM" at 14:05 the text so far is "14:05 "; the stored position and length
        // turn 14 into 02. Hour 0 becomes 12. Resetting hourPos keeps a second marker from
        // rewriting the same hour.
        const int h12 = r.Hour == 0 ? 12 : (r.Hour > 12 ? r.Hour - 12 : r.Hour);
        out.replace(hourPos, hourLen, hourText(h12, hourPadded));
        hourPos = -1;
    };

    int i = 0;
    while (i < fmt.size()) {
        const QChar ch = fmt[i];
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            literal = !literal;
            ++i;
            // The character right after an opening quote is taken as it stands.
            if (literal && i < fmt.size())
                out += fmt[i++];
            continue;
        }
        if (literal) {
            out += ch;
            ++i;
            continue;
        }
        const QChar lower = ch.toLower();
        // A marker is taken whole, so its slash never reaches the separator branch below. The
        // forms with a slash copy their own letters, case kept: "AM/PM" at 14:05 writes "PM". The
        // form "ampm" takes the texts of the settings, and another "a" is plain text.
        if (lower == QLatin1Char('a')) {
            const QString rest = fmt.mid(i);
            const bool am = r.Hour < 12;
            if (rest.startsWith(QStringLiteral("am/pm"), Qt::CaseInsensitive)) {
                ampmRewrite();
                out += am ? rest.left(2) : rest.mid(3, 2);
                i += 5;
            } else if (rest.startsWith(QStringLiteral("a/p"), Qt::CaseInsensitive)) {
                ampmRewrite();
                out += am ? rest.left(1) : rest.mid(2, 1);
                i += 3;
            } else if (rest.startsWith(QStringLiteral("ampm"), Qt::CaseInsensitive)) {
                ampmRewrite();
                out += am ? settings.TimeAMString : settings.TimePMString;
                i += 4;
            } else {
                out += ch;
                ++i;
            }
            continue;
        }
        if (ch == QLatin1Char('/')) {
            out += settings.DateSeparator;
            ++i;
            continue;
        }
        if (ch == QLatin1Char(':')) {
            out += settings.TimeSeparator;
            ++i;
            continue;
        }
        static const QString kTokens = QStringLiteral("cdmyhnszt");
        if (!kTokens.contains(lower)) {
            out += ch;
            ++i;
            continue;
        }
        int n = 1;
        while (i + n < fmt.size() && fmt[i + n].toLower() == lower)
            ++n;
        // A token whose form is more format text: it replaces the run and is read next.
        auto insert = [&](const QString& text) {
            // i stays where it is, so the new text is read from its start. A settings format must
            // therefore not contain the token that inserts it, or the expansion would never end.
            fmt.replace(i, n, text);
            hourState = false;
        };
        switch (lower.unicode()) {
        case 'c': {
            QString text = settings.ShortDateFormat;
            if (r.Hour != 0 && r.Minute != 0 && r.Second != 0)
                text += QLatin1Char(' ') + settings.LongTimeFormat;
            insert(text);
            continue;
        }
        case 'd':
            if (n >= 5) {
                insert(n == 5 ? settings.ShortDateFormat : settings.LongDateFormat);
                continue;
            }
            out += n == 1 ? QString::number(r.Day)
                 : n == 2 ? twoDigits(r.Day)
                 : n == 3 ? settings.ShortDayNames.value(r.WeekDay)
                          : settings.LongDayNames.value(r.WeekDay);
            break;
        case 'm':
            if (n <= 2) {
                const int v = hourState ? r.Minute : r.Month;
                out += n == 1 ? QString::number(v) : twoDigits(v);
            } else {
                out += (n == 3 ? settings.ShortMonthNames : settings.LongMonthNames).value(r.Month - 1);
            }
            break;
        case 'y':
            out += n <= 2 ? twoDigits(r.Year % 100) : QStringLiteral("%1").arg(r.Year, 4, 10, QLatin1Char('0'));
            break;
        case 'h':
            hourPos = out.size();
            hourPadded = n >= 2;
            out += hourText(r.Hour, hourPadded);
            hourLen = out.size() - hourPos;
            hourState = true;
            i += n;
            // Skips the reset after the switch, so hourState lives on to the next token.
            continue;
        case 'n':
            out += n == 1 ? QString::number(r.Minute) : twoDigits(r.Minute);
            break;
        case 's':
            out += n == 1 ? QString::number(r.Second) : twoDigits(r.Second);
            break;
        case 'z':
            // Millisecond 7 is written as 7 for one or two letters, as 007 from three.
            out += n <= 2 ? QString::number(r.MilliSecond)
                          : QStringLiteral("%1").arg(r.MilliSecond, 3, 10, QLatin1Char('0'));
            break;
        case 't':
            insert(n == 1 ? settings.ShortTimeFormat : settings.LongTimeFormat);
            continue;
        }
        hourState = false;
        i += n;
    }
    return out;
}

QString SolarDateToStr(const TSolarFormatSettings& settings, double serial)
{
    return FormatSolarDateTime(settings.ShortDateFormat, settings, serial);
}

// With the built-in settings, whose short format is yyyy/MM/dd, the first day of 1403 is written
// as 1403/01/01.
QString PersianDateToStr(double serial) { return SolarDateToStr(SolarFormatSettings(), serial); }

QString PersianDateToStr(const QDate& date) { return PersianDateToStr(DateToSerial(date)); }
