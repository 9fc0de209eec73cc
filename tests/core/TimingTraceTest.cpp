// The in-memory timing trace: off by default, its line format under a fixed clock, and
// the window lines.
#include "TimingTrace.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class TimingTraceTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override
    {
        reset();
        // The clock set by clockAt() captures this fixture, so it has to be replaced before the
        // fixture is destroyed; otherwise a later trace line would call into a dead object.
        SetTimingTraceClock({});
    }
    // The trace keeps its state in globals that outlive a test. Clearing them before and after
    // each one stops a start time or a pointer to a destroyed window from carrying over.
    static void reset()
    {
        TimingTraceEnabled = false;
        TimingTraceLines.reset();
        TimingTraceLastForm = nullptr;
        TimingTraceStart = QDateTime();
        TimingTraceLast = QDateTime();
    }
    void clockAt(const QDateTime& t)
    {
        now = t;
        // The lambda reads now at each call, so a test moves time on by assigning now, without
        // setting the clock again.
        SetTimingTraceClock([this] { return now; });
    }
    QDateTime now;
};

} // namespace

TEST_F(TimingTraceTest, SwitchedOffNothingIsKept)
{
    TimingTraceSql("SELECT 1");
    TimingTrace("Grid After Open", ttGrid);
    EXPECT_EQ(TimingTraceLines, nullptr);
    EXPECT_FALSE(TimingTraceStart.isValid());
}

TEST_F(TimingTraceTest, LineFormatUnderAFixedClock)
{
    TimingTraceEnabled = true;
    const QDate day(2024, 3, 5);
    clockAt(QDateTime(day, QTime(10, 15, 0)));
    TimingTraceSql("SELECT 1");   // the first line: no time has passed
    now = QDateTime(day, QTime(10, 15, 2, 250));
    TimingTraceSql("UPDATE T");
    now = QDateTime(day, QTime(10, 15, 2, 500));
    TimingTraceSql("SELECT 2");
    now = QDateTime(day, QTime(10, 15, 3, 0));
    // Forty characters overrun the 30-character text column ("SELECT 1" plus 22 blanks), which
    // shows that a long text is kept whole.
    const QString longText(40, QLatin1Char('x'));
    TimingTrace(longText, ttGrid);

    ASSERT_NE(TimingTraceLines, nullptr);
    QStringList lines;
    for (const TTimingTraceLine& l : *TimingTraceLines)
        if (l.Kind != ttWindow)
            lines << l.Text;
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "SELECT 1" + QString(22, ' ') + "~10:15:00.000/10:15:00.000 ~ Süre: 0 sn 0 sl   Kayıp Süre : 00:00:00.000");
    // Süre counts from the first line at 10:15:00.000 and Kayıp Süre from the line before: at
    // 10:15:02.500 that gives 2 sn 500 sl, and 250 ms since 10:15:02.250.
    EXPECT_EQ(lines[2], "SELECT 2" + QString(22, ' ') + "~10:15:02.250/10:15:02.500 ~ Süre: 2 sn 500 sl   Kayıp Süre : 00:00:00.250");
    EXPECT_EQ(lines[3], longText + "~10:15:02.500/10:15:03.000 ~ Süre: 3 sn 0 sl   Kayıp Süre : 00:00:00.500");
    EXPECT_EQ(TimingTraceLines->last().Kind, ttGrid);
    EXPECT_EQ(TimingTraceLast, now);
}

TEST_F(TimingTraceTest, OneWindowLineWhenTheActiveWindowChanges)
{
    TimingTraceEnabled = true;
    QWidget first;
    first.setObjectName("FListe");
    first.setWindowTitle("Liste");
    first.show();
    QApplication::setActiveWindow(&first);
    if (QApplication::activeWindow() != &first)
        GTEST_SKIP() << "the platform gives no active window";
    TimingTraceSql("SELECT 1");
    TimingTraceSql("SELECT 2");
    QWidget second;
    second.setObjectName("FKart");
    second.setWindowTitle("Kart");
    second.show();
    QApplication::setActiveWindow(&second);
    TimingTraceSql("SELECT 3");

    QList<int> kinds;
    QStringList windows;
    for (const TTimingTraceLine& l : *TimingTraceLines) {
        kinds << l.Kind;
        if (l.Kind == ttWindow)
            windows << l.Text;
    }
    // A change of window puts one window line ahead of the statement that notices it; SELECT 2
    // finds the same window as SELECT 1 and adds none.
    EXPECT_EQ(kinds, (QList<int>{ttWindow, ttSql, ttSql, ttWindow, ttSql}));
    EXPECT_EQ(windows, (QStringList{"FListe - Liste", "FKart - Kart"}));
}
