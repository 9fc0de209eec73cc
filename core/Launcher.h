#pragma once
// Hands an address to the desktop's program for it. Addresses often come from data (a
// contact's web page, an e-mail address), so only web pages (http, https) and mail
// links (mailto) are handed on, never a file, a program path or another scheme, and
// never through a shell.
#include <QString>
#include <QUrl>

#include <functional>

// Hands an accepted address on; true when the desktop took it.
using TUrlOpener = std::function<bool(const QUrl& url)>;
// Replaces the opener (QDesktopServices by default); an empty one restores the default.
// Tests install a recorder here.
void SetUrlOpener(TUrlOpener opener);

// True for an http, https or mailto address.
bool IsOpenableUrl(const QUrl& url);
// Hands the address to the opener when IsOpenableUrl; false when refused or not taken.
bool OpenExternalUrl(const QUrl& url);

// A web address as a person types it: "http://" goes in front when it names no scheme
// ("www.x.com"); an address of any scheme but http or https gives an invalid QUrl.
QUrl WebAddressUrl(const QString& text);
