/*
 * Checks how typed text becomes a web address and which addresses may be opened outside the
 * program. The second test swaps the opener for a recording lambda, so nothing is launched and the
 * accepted addresses can be compared in order.
 */
#include "Launcher.h"

#include <gtest/gtest.h>

TEST(LauncherTest, WebAddressesGetHttpAndOtherSchemesAreRefused)
{
    const struct {
        const char* typed;
        const char* url;   // empty: refused
    } rows[] = {
        {"www.x.com", "http://www.x.com"},
        {"  www.x.com/a?b=1  ", "http://www.x.com/a?b=1"},
        {"https://x.com.tr/yol", "https://x.com.tr/yol"},
        {"HTTP://X.COM", "http://x.com"},
        {"x.com:8080/a", "http://x.com:8080/a"},
        {"file:///etc/passwd", ""},
        {"/usr/bin/xterm", ""},
        {"javascript:alert(1)", ""},
        {"ftp://x.com", ""},
        {"mailto:a@x.com", ""},
        {"", ""},
        {"http://", ""},
    };
    // A refused address is expected as a URL whose toString() is empty.
    for (const auto& r : rows)
        EXPECT_EQ(WebAddressUrl(QString::fromUtf8(r.typed)).toString(), QString::fromUtf8(r.url)) << r.typed;
}

TEST(LauncherTest, OnlyWebAndMailAddressesReachTheOpener)
{
    QList<QUrl> opened;
    SetUrlOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    EXPECT_TRUE(OpenExternalUrl(QUrl("http://x.com")));
    EXPECT_TRUE(OpenExternalUrl(QUrl("mailto:a@x.com")));
    EXPECT_FALSE(OpenExternalUrl(QUrl("file:///etc/passwd")));
    EXPECT_FALSE(OpenExternalUrl(QUrl::fromLocalFile("/bin/sh")));
    EXPECT_FALSE(OpenExternalUrl(QUrl("smb://host/share")));
    // The lambda refers to the local list, so it has to be taken out before the list goes away.
    SetUrlOpener({});
    EXPECT_EQ(opened, (QList<QUrl>{QUrl("http://x.com"), QUrl("mailto:a@x.com")}));
}
