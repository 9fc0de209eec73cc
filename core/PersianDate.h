#pragma once
// The solar (Persian) calendar: day arithmetic and a date-time formatter for it.
//
// Leap years follow the official Iranian calendar, whose year begins on the day of the
// March equinox in Tehran. For the years 1178 to 1633 that calendar is exactly the
// 33-year arithmetic rule (a year is leap when its remainder by 33 is 1, 5, 9, 13, 17,
// 22, 26 or 30); the same rule carries on beyond those years. An older 128-year cycle
// (((y + 38) * 31) mod 128 < 31) is one day off on whole years in use now (1403 is leap
// officially, common under that cycle), so it is not used. Solar dates are only shown
// and typed: nothing stores a solar date as text, every stored date is Gregorian, so
// the change moves no stored value.
//
// A date-time here is the suite's serial value: whole days since 30 December 1899, the
// fraction the time of day (for negative values the fraction's absolute value is the
// time). Day numbers count from 22 March 622 of the proleptic Gregorian calendar (day
// 1); 30 December 1899 is day number 466,699 and 1 Farvardin 1403 (20 March 2024) day
// number 512,070.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>

inline constexpr int kSolarDayOfSerialZero = 466699;

struct TSolarDateRec {
    std::uint16_t Year = 0;
    std::uint16_t Month = 0;     // 1..12
    std::uint16_t WeekDay = 0;   // 0 Saturday .. 6 Friday
    std::uint16_t Day = 0;       // 1..31
    std::uint16_t Hour = 0;
    std::uint16_t Minute = 0;
    std::uint16_t Second = 0;
    std::uint16_t MilliSecond = 0;
};

struct TSolarFormatSettings {
    QString DateSeparator;
    QString TimeSeparator;
    QString ShortDateFormat;
    QString LongDateFormat;
    QString ShortTimeFormat;
    QString LongTimeFormat;
    QString TimeAMString;
    QString TimePMString;
    QStringList LongMonthNames;    // Farvardin first
    QStringList ShortMonthNames;
    QStringList LongDayNames;      // Saturday first
    QStringList ShortDayNames;
};

// The calendar's own settings: "/" and ":", "yyyy/MM/dd", "hh:mm AMPM", the Persian
// markers and names.
const TSolarFormatSettings& SolarFormatSettings();

// The remainder of the year by 33 is one of 1, 5, 9, 13, 17, 22, 26, 30.
bool IsSolarLeapYear(int year);
// 31 for months 1-6, 30 for 7-11, 29 or 30 for 12; 0 for a month out of range.
int SolarMonthDays(int year, int month);

// Serial value of a date-time and back (millisecond precision).
double DateTimeToSerial(const QDateTime& value);
double DateToSerial(const QDate& date);
QDateTime SerialToDateTime(double serial);

// The solar date and time of a serial value. EConvertError "'%d.%d' is not a valid
// timestamp" (the day number and the milliseconds) for day numbers below 1.
TSolarDateRec DecodeSolarDateTime(double serial);
// The serial day of a solar date; EConvertError for a year, month or day out of range.
double EncodeSolarDate(int year, int month, int day);
// The Gregorian date of a solar date; an invalid QDate when out of range.
QDate SolarToGregorian(int year, int month, int day);

// The formatter: tokens as the suite's date formatter reads them, with solar values.
QString FormatSolarDateTime(const QString& format, const TSolarFormatSettings& settings, double serial);
// FormatSolarDateTime with the settings' short date format.
QString SolarDateToStr(const TSolarFormatSettings& settings, double serial);
// "yyyy/MM/dd" with the calendar's own settings, e.g. "1403/01/01".
QString PersianDateToStr(double serial);
QString PersianDateToStr(const QDate& date);
