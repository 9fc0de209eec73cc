/*
 * Tells who and where this process is: the machine's name, its IPv4 address and the account it
 * runs under, and fixes the process's time zone. ComputerName() and HostNameAndAddress() both
 * start from ReadHostName(), but the first shortens and upper-cases the name while the second
 * returns it whole. The functions share no state and can be called in any order.
 */
#include "HostInfo.h"

#include <QByteArray>
#include <QFile>

#include <arpa/inet.h>
#include <climits>
#include <ctime>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kComputerNameMax = 50;
// A name of 29 characters passes and one of 30 gives an empty result; computer names over their
// limit are cut instead.
constexpr int kUserNameBuffer = 30;  // including the terminator

bool ReadHostName(QString& name)
{
    // The last byte is never offered to gethostname, so the text stays terminated even if the name
    // is cut.
    char buffer[HOST_NAME_MAX + 2] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0)
        return false;
    name = QString::fromLocal8Bit(buffer).trimmed();
    return !name.isEmpty();
}

bool IsLoopback(const in_addr& a)
{
    // s_addr is in network byte order; after ntohl the first number is the top byte, so all of
    // 127.x.x.x matches.
    return (ntohl(a.s_addr) >> 24) == 127;
}

QString Dotted(const in_addr& a)
{
    char text[INET_ADDRSTRLEN] = {};
    return ::inet_ntop(AF_INET, &a, text, sizeof text) ? QString::fromLatin1(text) : QString();
}

}  // namespace

QString ComputerName()
{
    QString name;
    if (!ReadHostName(name))
        return QString();
    // "till-3.shop.local" becomes "TILL-3".
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name.toUpper().left(kComputerNameMax);
}

QString WindowsUserName()
{
    QString name;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit, hence the fallback size.
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    passwd entry {};
    passwd* result = nullptr;
    // An unknown user id also returns 0, but with a null result, so both are tested. pw_name
    // points into buffer and is copied while that exists.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_name)
        name = QString::fromLocal8Bit(result->pw_name);
    if (name.isEmpty())
        name = QString::fromLocal8Bit(qgetenv("USER"));
    return name.size() < kUserNameBuffer ? name : QString();
}

// True means the host name was read; ipv4 can still be empty.
bool HostNameAndAddress(QString& host, QString& ipv4)
{
    host.clear();
    ipv4.clear();
    QString name;
    if (!ReadHostName(name))
        return false;
    host = name;

    QString loopback;
    addrinfo hints {};
    hints.ai_family = AF_INET;
    // Without a socket type each address would be listed once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(QFile::encodeName(name).constData(), nullptr, &hints, &list) == 0) {
        for (addrinfo* ai = list; ai && ipv4.isEmpty(); ai = ai->ai_next) {
            const in_addr a = reinterpret_cast<sockaddr_in*>(ai->ai_addr)->sin_addr;
            if (!IsLoopback(a))
                ipv4 = Dotted(a);
            else if (loopback.isEmpty())
                loopback = Dotted(a);
        }
        ::freeaddrinfo(list);
    }
    // Many Linux hosts resolve their own name to 127.0.1.1, which would make every
    // terminal look the same; the interfaces know the address others reach us at.
    if (ipv4.isEmpty()) {
        ifaddrs* interfaces = nullptr;
        if (::getifaddrs(&interfaces) == 0) {
            for (ifaddrs* ifa = interfaces; ifa && ipv4.isEmpty(); ifa = ifa->ifa_next) {
                // An interface may have no address at all, and the cast below holds only for
                // AF_INET.
                if (!ifa->ifa_addr || ifa->ifa_addr->sa_family != AF_INET)
                    continue;
                const in_addr a = reinterpret_cast<sockaddr_in*>(ifa->ifa_addr)->sin_addr;
                if (!IsLoopback(a))
                    ipv4 = Dotted(a);
                else if (loopback.isEmpty())
                    loopback = Dotted(a);
            }
            ::freeifaddrs(interfaces);
        }
    }
    // A loopback address is used only when neither source gave another one.
    if (ipv4.isEmpty())
        ipv4 = loopback;
    return true;
}

// Changes the environment of the whole process, so call it before other threads start. A TZ that
// is already set wins.
void PinLocalTimeZone()
{
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    qputenv("TZ", ":/etc/localtime");
    tzset();
}
