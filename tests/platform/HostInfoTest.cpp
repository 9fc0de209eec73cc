/*
 * Compares the host queries with the same facts read straight from system calls, so the expected
 * values follow the machine that runs the tests. The time zone test changes the TZ variable
 * instead, which the whole process shares, and puts back what it found at the end.
 */
#include "HostInfo.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <climits>
#include <ctime>
#include <pwd.h>
#include <unistd.h>

namespace {

QString SystemHostName()
{
    // The buffer is zeroed and gethostname is told one byte less than its size, so even a name
    // that fills it ends in a null.
    char buffer[HOST_NAME_MAX + 1] = {};
    ::gethostname(buffer, sizeof buffer - 1);
    return QString::fromLocal8Bit(buffer);
}

TEST(HostInfo, ComputerNameIsTheShortNameInCapitals)
{
    const QString name = ComputerName();
    ASSERT_FALSE(name.isEmpty());
    EXPECT_LE(name.size(), 50);
    EXPECT_FALSE(name.contains(QLatin1Char('.')));
    EXPECT_EQ(name, name.toUpper());
    EXPECT_EQ(name, SystemHostName().section(QLatin1Char('.'), 0, 0).toUpper().left(50));
}

TEST(HostInfo, WindowsUserNameIsTheLoginName)
{
    const passwd* pw = ::getpwuid(::geteuid());
    ASSERT_NE(pw, nullptr);
    const QString login = QString::fromLocal8Bit(pw->pw_name);
    // A login of 30 characters or more is expected as an empty string, not cut: 29 characters come
    // back whole, 30 give nothing.
    EXPECT_EQ(WindowsUserName(), login.size() < 30 ? login : QString());
}

TEST(HostInfo, HostNameAndAddress)
{
    QString host = QStringLiteral("stale");
    QString address = QStringLiteral("stale");
    ASSERT_TRUE(HostNameAndAddress(host, address));
    EXPECT_EQ(host, SystemHostName());
    in_addr parsed {};
    EXPECT_EQ(::inet_pton(AF_INET, address.toLatin1().constData(), &parsed), 1) << address.toStdString();
}

}  // namespace

// Pinning TZ must not move local times, and must leave a zone someone chose alone.
TEST(HostInfo, PinnedTimeZoneKeepsLocalTimes)
{
    const QByteArray saved = qgetenv("TZ");
    const bool wasSet = qEnvironmentVariableIsSet("TZ");
    const QDateTime utc(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC);

    qunsetenv("TZ");
    tzset();
    const QDateTime before = utc.toLocalTime();
    PinLocalTimeZone();
    EXPECT_EQ(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    EXPECT_EQ(utc.toLocalTime().time(), before.time());

    qputenv("TZ", "Europe/Istanbul");
    PinLocalTimeZone();
    EXPECT_EQ(qgetenv("TZ"), QByteArray("Europe/Istanbul"));

    if (wasSet)
        qputenv("TZ", saved);
    else
        qunsetenv("TZ");
    tzset();
}
