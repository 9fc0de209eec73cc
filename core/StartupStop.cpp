#include "StartupStop.h"

#include "ConnString.h"
#include "ErrorRouter.h"
#include "FSDM.h"
#include "MessageSink.h"
#include "MessageWindows.h"
#include "Settings.h"

#include <QDir>
#include <QGuiApplication>
#include <QScopeGuard>

bool WindowsCanBeAnswered()
{
    return CurrentMessageSink() != nullptr || HasScreen();
}

namespace {
bool g_selectionOpen = false;
}

bool DatabaseSelectionOpen()
{
    return g_selectionOpen;
}

bool ShowDatabaseSelection()
{
    bool& open = g_selectionOpen;
    const auto& showForm = MessageWindows().ShowRegisteredForm;
    if (open || !showForm || !WindowsCanBeAnswered())
        return false;
    open = true;
    const auto reset = qScopeGuard([&open] { open = false; });
    try {
        return showForm(QStringLiteral("TFDYSec"));
    } catch (const EDatabaseError&) {
        // The rights of a form are read from the database this dialog is to choose: once
        // the rights are on, a reopening without a database cannot show it.
        return false;
    }
}

namespace {

// Where the company connection was to go, in words; empty while it is open or has no string.
QString companyTarget()
{
    if (!FSDM || !FSDM->DB || FSDM->DB->Connected())
        return QString();
    const QString text = FSDM->DB->ConnectionString();
    if (text.isEmpty())
        return QString();
    return DescribeConnectionTarget(text);
}

} // namespace

QString StartupFailureText(const QString& why)
{
    QString text = MaskSecrets(why.trimmed());
    if (text.isEmpty())
        text = QStringLiteral("Başlangıç yarıda kaldı.");
    const QString target = companyTarget();
    if (target.isEmpty())
        return text;
    return MaskSecrets(QStringLiteral("Şirket veri tabanına bağlanılamadı (%1; %2.Ini): ")
                           .arg(target, ConnectionIniName())) +
           text;
}
