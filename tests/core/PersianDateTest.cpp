/*
 * Checks the conversion between serial day numbers and the solar calendar, in both directions, and
 * the formatter built on it. Serials carry the day in the whole part and the time in the fraction;
 * adding kSolarDayOfSerialZero gives the solar day number, which starts at 1. Known pairs and a
 * table of year starts anchor the results to real dates, and a walk over three thousand years
 * shows that days follow each other without gaps. The formatter tests rely on the same decoding.
 */
#include "PersianDate.h"
#include "SqlHelpers.h"

#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

namespace {

double serial(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0, int ms = 0)
{
    return DateTimeToSerial(QDateTime(QDate(y, m, d), QTime(hh, mm, ss, ms)));
}

// Formats with the default settings, so expected texts that depend on them, such as the am and pm
// strings, are read from SolarFormatSettings() as well.
QString fmt(const QString& format, double value) { return FormatSolarDateTime(format, SolarFormatSettings(), value); }

} // namespace

TEST(PersianDate, KnownPairs)
{
    // The weekday counts from 0 for Saturday to 6 for Friday, so the Wednesday 2024-03-20 has 4.
    struct Case {
        QDate gregorian;
        const char* solar;
        int weekDay;
    };
    const Case cases[] = {
        {QDate(2024, 3, 19), "1402/12/29", 3},
        {QDate(2024, 3, 20), "1403/01/01", 4},   // a Wednesday
        {QDate(2000, 1, 1), "1378/10/11", 0},
        {QDate(2025, 3, 20), "1403/12/30", 5},   // 1403 is a leap year of the official calendar
        {QDate(2025, 3, 21), "1404/01/01", 6},
        {QDate(2026, 3, 20), "1404/12/29", 6},
        {QDate(2026, 3, 21), "1405/01/01", 0},
        {QDate(1899, 12, 30), "1278/10/09", 0},  // a Saturday
        {QDate(2021, 3, 20), "1399/12/30", 0},   // last day of a leap year
        {QDate(2024, 9, 22), "1403/07/01", 1},   // first 30-day month
        {QDate(2024, 9, 21), "1403/06/31", 0},
    };
    // Each pair is tested to text, to weekday and back to the Gregorian date, so an error in one
    // direction cannot hide behind the other.
    for (const Case& c : cases) {
        const double x = DateToSerial(c.gregorian);
        EXPECT_EQ(PersianDateToStr(x), QString::fromLatin1(c.solar)) << c.gregorian.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(DecodeSolarDateTime(x).WeekDay, c.weekDay) << c.gregorian.toString(Qt::ISODate).toStdString();
        const QStringList parts = QString::fromLatin1(c.solar).split('/');
        EXPECT_EQ(SolarToGregorian(parts[0].toInt(), parts[1].toInt(), parts[2].toInt()), c.gregorian) << c.solar;
    }
}

TEST(PersianDate, LeapYearsFollowTheOfficialCalendar)
{
    // Leap years are not simply four years apart: 1403 is followed by 1408, and 1407 is among the
    // common years below.
    for (int y : {1370, 1375, 1379, 1383, 1387, 1391, 1395, 1399, 1403, 1408, 1436, 1469})
        EXPECT_TRUE(IsSolarLeapYear(y)) << y;
    for (int y : {1402, 1404, 1407, 1437, 1470})
        EXPECT_FALSE(IsSolarLeapYear(y)) << y;
    int leaps = 0;
    // Three spans of 33 years, 1300 to 1398, with 8 leap years in each. The bool counts as 0 or 1.
    for (int y = 1300; y < 1300 + 33 * 3; ++y)
        leaps += IsSolarLeapYear(y);
    EXPECT_EQ(leaps, 24);
    EXPECT_EQ(SolarMonthDays(1403, 12), 30);
    EXPECT_EQ(SolarMonthDays(1404, 12), 29);
    EXPECT_EQ(SolarToGregorian(1403, 12, 30), QDate(2025, 3, 20));
    // A day that does not exist gives a null date here, while EncodeSolarDate throws for the same
    // input.
    EXPECT_EQ(SolarToGregorian(1404, 12, 30), QDate()) << "no 30 Esfand in a common year";
    EXPECT_THROW(EncodeSolarDate(1404, 12, 30), EConvertError);
    EXPECT_THROW(EncodeSolarDate(1403, 13, 1), EConvertError);
}

// Every day of the years 1300 to 1500 against the official calendar as an astronomical
// reference computes it: the table holds each year's first day (see its generator).
TEST(PersianDate, EveryDayFrom1300To1500MatchesTheReference)
{
    QFile file(QStringLiteral(ORDIVEX_TEST_SUPPORT_DIR "/../core/data/solar_new_years.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QMap<int, QDate> newYear;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Blank lines and lines starting with "#" carry no data; the others hold a year and an ISO
        // date separated by a single space.
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList parts = line.split(' ');
        newYear[parts[0].toInt()] = QDate::fromString(parts[1], Qt::ISODate);
    }
    ASSERT_EQ(newYear.firstKey(), 1300);
    // One year beyond the tested range is needed, because the length of 1500 is the distance to
    // the first day of 1501.
    ASSERT_EQ(newYear.lastKey(), 1501);

    int days = 0;
    int failures = 0;
    // Stops after the year in which the tenth failure occurs, so a broken conversion does not
    // flood the output.
    for (int year = 1300; year <= 1500 && failures < 10; ++year) {
        const QDate first = newYear[year];
        const int length = int(first.daysTo(newYear[year + 1]));
        ASSERT_TRUE(length == 365 || length == 366) << year;
        EXPECT_EQ(IsSolarLeapYear(year), length == 366) << year;
        for (int d = 0; d < length; ++d, ++days) {
            // The first six months have 31 days, 186 in all, and the later ones 30. Day index 186
            // is thus 07/01, and index 364 gives 178 / 30 + 7 = 12 and 178 % 30 + 1 = 29, the 29th
            // of the last month.
            const int month = d < 186 ? d / 31 + 1 : (d - 186) / 30 + 7;
            const int day = d < 186 ? d % 31 + 1 : (d - 186) % 30 + 1;
            const QDate gregorian = first.addDays(d);
            const TSolarDateRec r = DecodeSolarDateTime(DateToSerial(gregorian));
            const QString expected = QStringLiteral("%1/%2/%3").arg(year).arg(month, 2, 10, QChar('0')).arg(day, 2, 10, QChar('0'));
            if (r.Year != year || r.Month != month || r.Day != day ||
                SolarToGregorian(year, month, day) != gregorian || PersianDateToStr(gregorian) != expected) {
                ++failures;
                ADD_FAILURE() << gregorian.toString(Qt::ISODate).toStdString() << " is " << expected.toStdString()
                              << ", here " << r.Year << "/" << r.Month << "/" << r.Day;
            }
        }
    }
    // Compares the days visited with the full span, so a year skipped by the loop would show.
    EXPECT_EQ(days, int(newYear[1300].daysTo(newYear[1501])));
}

TEST(PersianDate, EveryDayOfThreeThousandYearsRoundTrips)
{
    // Two fixed points for the offset: the first day of the calendar is number 1, and 1899-12-30
    // is number 466699.
    EXPECT_EQ(DateToSerial(QDate(622, 3, 22)) + kSolarDayOfSerialZero, 1);
    EXPECT_EQ(DateToSerial(QDate(1899, 12, 30)) + kSolarDayOfSerialZero, 466699);

    const double first = 1 - kSolarDayOfSerialZero;
    TSolarDateRec prev = DecodeSolarDateTime(first);
    ASSERT_EQ(prev.Year, 1);
    ASSERT_EQ(prev.Month, 1);
    int failures = 0;
    // Whole days are exact in a double, so stepping by 1 and comparing with == below is reliable.
    for (double x = first + 1; prev.Year <= 3000 && failures < 5; x += 1) {
        const TSolarDateRec r = DecodeSolarDateTime(x);
        // The next day: one more day in the month, or the first of the next month or year.
        bool continuous = false;
        if (r.Year == prev.Year && r.Month == prev.Month)
            continuous = r.Day == prev.Day + 1;
        else if (r.Year == prev.Year)
            continuous = r.Month == prev.Month + 1 && r.Day == 1 && prev.Day == SolarMonthDays(prev.Year, prev.Month);
        else
            continuous = r.Year == prev.Year + 1 && r.Month == 1 && r.Day == 1 && prev.Month == 12 &&
                         prev.Day == SolarMonthDays(prev.Year, 12);
        const bool back = EncodeSolarDate(r.Year, r.Month, r.Day) == x;
        // The weekday must advance by one and wrap from 6 to 0, independently of month and year
        // ends.
        const bool weekday = r.WeekDay == (prev.WeekDay + 1) % 7;
        if (!continuous || !back || !weekday) {
            ++failures;
            ADD_FAILURE() << "day " << x + kSolarDayOfSerialZero << ": " << r.Year << "/" << r.Month << "/" << r.Day;
        }
        // Has to come last, as the checks above compare the new day with the one before it.
        prev = r;
    }
}

TEST(PersianDate, TimeOfDayAndTheFirstDay)
{
    const TSolarDateRec r = DecodeSolarDateTime(serial(2024, 3, 20, 13, 5, 7, 250));
    EXPECT_EQ(r.Hour, 13);
    EXPECT_EQ(r.Minute, 5);
    EXPECT_EQ(r.Second, 7);
    EXPECT_EQ(r.MilliSecond, 250);

    // A time that rounds to a whole day stays on the same day at midnight.
    const double almost = DateToSerial(QDate(2024, 3, 20)) + 86399999.6 / 86400000.0;
    // The value lies 0.4 milliseconds before midnight and rounds to 86400000, a full day. The time
    // must wrap to zero without moving the date on to 1403/01/02.
    const TSolarDateRec m = DecodeSolarDateTime(almost);
    EXPECT_EQ(PersianDateToStr(almost), "1403/01/01");
    EXPECT_EQ(m.Hour + m.Minute + m.Second + m.MilliSecond, 0);

    // Before day 1: the conversion error names the day number and the time.
    try {
        // This serial is day number 0, one before the first valid day, which is why the message
        // reads '0.0'.
        DecodeSolarDateTime(-kSolarDayOfSerialZero);
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), "'0.0' is not a valid timestamp");
    }
    EXPECT_THROW(PersianDateToStr(QDate(622, 3, 21)), EConvertError);
}

TEST(PersianDate, Formatter)
{
    // The plain time formats use this configured string, while "am/pm" and "a/p" write their own
    // letters.
    const QString am = SolarFormatSettings().TimeAMString;
    struct Case {
        const char* format;
        double value;
        QString expected;
    };
    // Midnight is hour 12 with am/pm. For an empty format the rows expect the date alone at
    // midnight and at 10:30:00, but date and time at 10:30:15. Letters with no meaning, as in "x
    // b", are copied through.
    const Case cases[] = {
        {"hh:mm", serial(2024, 3, 20, 9, 7), "09:07"},
        {"hh nn mm", serial(2024, 3, 20, 9, 7), "09 07 01"},     // the minute token ends the hour state
        {"h:nn am/pm", serial(2024, 3, 20, 13, 5), "1:05 pm"},
        {"h:nn am/pm", serial(2024, 3, 20, 0, 0), "12:00 am"},
        {"hh:nn AM/PM", serial(2024, 3, 20, 12, 30), "12:30 PM"},
        {"h a/p", serial(2024, 3, 20, 23, 0), "11 p"},
        {"h ampm", serial(2024, 3, 20, 23, 0), "11 " + SolarFormatSettings().TimePMString},
        {"''", serial(2024, 3, 20), "'"},
        {"'' yyyy", serial(2024, 3, 20), "' yyyy"},              // literal mode stays on
        {"yyyy'", serial(2024, 3, 20), "1403"},
        {"'d' d \"m\"", serial(2024, 3, 20), "d 1 m"},
        {"", serial(2024, 3, 20), "1403/01/01"},
        {"", serial(2024, 3, 20, 10, 30, 15), "1403/01/01 10:30:15 " + am},
        {"", serial(2024, 3, 20, 10, 30), "1403/01/01"},
        {"yy-m-d", serial(2024, 9, 22), "03-7-1"},
        {"ddddd", serial(2024, 9, 22), "1403/07/01"},
        {"mmmm", serial(2024, 3, 20), QStringLiteral("فروردین")},
        {"mmm", serial(2024, 3, 20), QStringLiteral("فرو")},
        {"dddd", serial(2024, 3, 20), QStringLiteral("چهارشنبه")},
        {"ddd", serial(2024, 3, 20), QStringLiteral("چ")},
        {"s.zzz z", serial(2024, 3, 20, 0, 0, 5, 42), "5.042 42"},
        {"t", serial(2024, 3, 20, 8, 4), "08:04 " + am},
        {"x b", serial(2024, 3, 20), "x b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fmt(QString::fromUtf8(c.format), c.value), c.expected) << c.format;
}
