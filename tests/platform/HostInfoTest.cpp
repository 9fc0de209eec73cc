#include "HostInfo.h"

#include <QFile>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <climits>
#include <pwd.h>
#include <unistd.h>

namespace {

QString SystemHostName()
{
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
