#include "PersianDate.h"
#include "SqlHelpers.h"

#include <gtest/gtest.h>

namespace {

double serial(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0, int ms = 0)
{
    return DateTimeToSerial(QDateTime(QDate(y, m, d), QTime(hh, mm, ss, ms)));
}

QString fmt(const QString& format, double value) { return FormatSolarDateTime(format, SolarFormatSettings(), value); }

} // namespace

TEST(PersianDate, KnownPairs)
{
    struct Case {
        QDate gregorian;
        const char* solar;
        int weekDay;
    };
    const Case cases[] = {
        {QDate(2024, 3, 19), "1402/12/29", 3},
        {QDate(2024, 3, 20), "1403/01/01", 4},   // a Wednesday
        {QDate(2000, 1, 1), "1378/10/11", 0},
        {QDate(2025, 3, 20), "1404/01/01", 5},   // 1403 is a common year under the cycle
        {QDate(2025, 3, 21), "1404/01/02", 6},
        {QDate(1899, 12, 30), "1278/10/09", 0},  // a Saturday
        {QDate(622, 3, 22), "0001/01/01", 6},
        {QDate(2021, 3, 20), "1399/12/30", 0},   // last day of a leap year
        {QDate(2024, 9, 22), "1403/07/01", 1},   // first 30-day month
        {QDate(2024, 9, 21), "1403/06/31", 0},
    };
    for (const Case& c : cases) {
        const double x = DateToSerial(c.gregorian);
        EXPECT_EQ(PersianDateToStr(x), QString::fromLatin1(c.solar)) << c.gregorian.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(DecodeSolarDateTime(x).WeekDay, c.weekDay) << c.gregorian.toString(Qt::ISODate).toStdString();
        const QStringList parts = QString::fromLatin1(c.solar).split('/');
        EXPECT_EQ(SolarToGregorian(parts[0].toInt(), parts[1].toInt(), parts[2].toInt()), c.gregorian) << c.solar;
    }
}

TEST(PersianDate, LeapYearsFollowTheCycle)
{
    EXPECT_TRUE(IsSolarLeapYear(1399));
    EXPECT_TRUE(IsSolarLeapYear(1404));
    EXPECT_FALSE(IsSolarLeapYear(1403));
    EXPECT_FALSE(IsSolarLeapYear(1402));
    int leaps = 0;
    for (int y = 1; y <= 128; ++y)
        leaps += IsSolarLeapYear(y);
    EXPECT_EQ(leaps, 31);
    EXPECT_EQ(SolarMonthDays(1403, 12), 29);
    EXPECT_EQ(SolarMonthDays(1404, 12), 30);
    EXPECT_EQ(SolarToGregorian(1403, 12, 30), QDate()) << "no 30 Esfand in a common year";
    EXPECT_THROW(EncodeSolarDate(1403, 13, 1), EConvertError);
}

TEST(PersianDate, EveryDayOfThreeThousandYearsRoundTrips)
{
    EXPECT_EQ(DateToSerial(QDate(622, 3, 22)) + kSolarDayOfSerialZero, 1);
    EXPECT_EQ(DateToSerial(QDate(1899, 12, 30)) + kSolarDayOfSerialZero, 466699);

    const double first = 1 - kSolarDayOfSerialZero;
    TSolarDateRec prev = DecodeSolarDateTime(first);
    ASSERT_EQ(prev.Year, 1);
    ASSERT_EQ(prev.Month, 1);
    ASSERT_EQ(prev.Day, 1);
    int failures = 0;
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
        const bool weekday = r.WeekDay == (prev.WeekDay + 1) % 7;
        if (!continuous || !back || !weekday) {
            ++failures;
            ADD_FAILURE() << "day " << x + kSolarDayOfSerialZero << ": " << r.Year << "/" << r.Month << "/" << r.Day;
        }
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
    const TSolarDateRec m = DecodeSolarDateTime(almost);
    EXPECT_EQ(PersianDateToStr(almost), "1403/01/01");
    EXPECT_EQ(m.Hour + m.Minute + m.Second + m.MilliSecond, 0);

    // Before day 1: the conversion error names the day number and the time.
    try {
        DecodeSolarDateTime(-kSolarDayOfSerialZero);
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), "'0.0' is not a valid timestamp");
    }
    EXPECT_THROW(PersianDateToStr(QDate(622, 3, 21)), EConvertError);
}

TEST(PersianDate, Formatter)
{
    const QString am = SolarFormatSettings().TimeAMString;
    struct Case {
        const char* format;
        double value;
        QString expected;
    };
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
