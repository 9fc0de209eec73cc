#include "SqliteDateTime.h"

#include <gtest/gtest.h>

namespace {

// How stored date-times were read before: the format parser over the forms the engine
// keeps, in this order. The fixed reading must give the very same values.
QDateTime byFormats(const QString& s)
{
    for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm", "yyyy-MM-ddTHH:mm:ss",
                          "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-dd"}) {
        const QDateTime d = QDateTime::fromString(s, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    return QDateTime();
}

struct TCase {
    const char16_t* text;
    bool valid;
};

const TCase kCases[] = {
    // The forms the engine keeps.
    {u"2020-08-01 10:00:00", true},
    {u"2020-08-01 10:00:00.123", true},
    {u"2020-08-01 10:00:00.000", true},
    {u"2020-08-01 10:00", true},
    {u"2020-08-01T10:00:00", true},
    {u"2020-08-01T10:00:00.250", true},
    {u"2020-08-01", true},
    {u"2020-02-29", true},
    {u"1899-12-30 10:00:00", true},
    {u"0001-01-01", true},
    {u"9999-12-31 23:59:59.999", true},
    {u"2020-12-31 23:59:59", true},
    // Digit counts are exact.
    {u"2020-8-01 10:00:00", false},
    {u"2020-08-1 10:00:00", false},
    {u"20-08-01 10:00:00", false},
    {u"02020-08-01", false},
    {u"2020-08-01 7:00:00", false},
    {u"2020-08-01 10:0:00", false},
    {u"2020-08-01 10:00:0", false},
    {u"2020-08-01 1:2:3", false},
    {u"2020-08-01 10:00:00.5", false},
    {u"2020-08-01 10:00:00.50", false},
    {u"2020-08-01 10:00:00.1234", false},
    {u"2020-08-01 10:00:00.", false},
    // Minutes alone only after a space; separators as written.
    {u"2020-08-01T10:00", false},
    {u"2020-08-01t10:00:00", false},
    {u"2020-08-01  10:00:00", false},
    {u"2020/08/01", false},
    {u"2020-08-01 10.00.00", false},
    {u"2020-08-01 10:00:00,123", false},
    // Nothing after the value, no zone, no signs.
    {u"2020-08-01 10:00:00Z", false},
    {u"2020-08-01 10:00:00 ", false},
    {u"2020-08-01 10:00:00+02:00", false},
    {u"+2020-08-01", false},
    {u"2020-+8-01", false},
    {u"2020-08-01 -1:00:00", false},
    // Dates and times that do not exist.
    {u"2020-02-30", false},
    {u"2021-02-29 00:00:00", false},
    {u"2020-13-01", false},
    {u"2020-00-10", false},
    {u"0000-01-01", false},
    {u"2020-08-01 24:00:00", false},
    {u"2020-08-01 23:60:00", false},
    {u"2020-08-01 23:59:60", false},
    // Other text.
    {u"", false},
    {u"abc", false},
    {u"abcdefghij", false},
    {u"２０２０-08-01", false},
    {u"2020-08-01 ١٠:00:00", false},
};

TEST(SqliteDateTime, ReadsEveryStoredFormAsTheFormatParserDid)
{
    for (const TCase& c : kCases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        const QDateTime expected = byFormats(text);
        const QDateTime got = ParseSqliteDateTime(text);
        ASSERT_EQ(expected.isValid(), c.valid);   // the table itself is right about the old reading
        EXPECT_EQ(got.isValid(), c.valid);
        if (c.valid) {
            EXPECT_EQ(got.date(), expected.date());
            EXPECT_EQ(got.time(), expected.time());
            EXPECT_EQ(got.timeSpec(), expected.timeSpec());
            EXPECT_EQ(got, expected);
        }
    }
}

TEST(SqliteDateTime, AResultsReaderGivesTheSameValuesAsReadingEachAlone)
{
    // Repeated texts come back from what was made for them, new ones are read afresh,
    // and a reader kept over more distinct texts than it keeps still reads each right.
    TSqliteDateTimeReader reader;
    for (int round = 0; round < 2; ++round)
        for (const TCase& c : kCases) {
            const QString text = QString::fromUtf16(c.text);
            SCOPED_TRACE(text.toStdString());
            const QDateTime got = reader.Read(text);
            EXPECT_EQ(got.isValid(), c.valid);
            if (c.valid)
                EXPECT_EQ(got, byFormats(text));
        }
    const QDateTime start(QDate(2020, 1, 1), QTime(0, 0));
    for (int i = 0; i < 10000; i += 7) {
        const QDateTime d = start.addSecs(qint64(i) * 61);
        EXPECT_EQ(reader.Read(d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))), d);
    }
}

} // namespace
