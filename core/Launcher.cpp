/*
 * Hands addresses to the desktop only after a scheme check. OpenExternalUrl refuses what
 * IsOpenableUrl rejects, then uses the installed opener or, when the slot is empty,
 * QDesktopServices. WebAddressUrl is a separate first step that turns typed text into a QUrl and
 * opens nothing itself.
 */
#include "Launcher.h"

#include <QDesktopServices>
#include <QRegularExpression>

namespace {

TUrlOpener& openerSlot()
{
    static TUrlOpener opener;
    return opener;
}

} // namespace

void SetUrlOpener(TUrlOpener opener)
{
    openerSlot() = std::move(opener);
}

bool IsOpenableUrl(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return true;
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool OpenExternalUrl(const QUrl& url)
{
    if (!IsOpenableUrl(url))
        return false;
    if (openerSlot())
        return openerSlot()(url);
    return QDesktopServices::openUrl(url);
}

QUrl WebAddressUrl(const QString& text)
{
    const QString address = text.trimmed();
    if (address.isEmpty())
        return QUrl();
    // A scheme is letters, digits, "+", "-" or "." before ":" (RFC 3986); "host:port"
    // alone is read as a host, as a person means it.
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const QRegularExpressionMatch m = scheme.match(address);
    const bool hasScheme = m.hasMatch() && !QRegularExpression(QStringLiteral("^[A-Za-z0-9.-]+:\\d+(/|$)")).match(address).hasMatch();
    QUrl url(hasScheme ? address : QStringLiteral("http://") + address, QUrl::StrictMode);
    const QString s = url.scheme().toLower();
    if (!url.isValid() || (s != QLatin1String("http") && s != QLatin1String("https")) || url.host().isEmpty())
        return QUrl();
    return url;
}
