#include "StartupStop.h"

#include "ConnString.h"
#include "ErrorRouter.h"
#include "FSDM.h"
#include "FormOpener.h"
#include "MessageSink.h"
#include "Settings.h"

#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>

bool HasScreen()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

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
    const TFormClass* dialog = FindFormClass(QStringLiteral("TFDYSec"));
    if (open || !dialog || !WindowsCanBeAnswered())
        return false;
    open = true;
    const auto reset = qScopeGuard([&open] { open = false; });
    QPointer<TFormML> instance;
    try {
        ShowStdForm(*dialog, instance, 0, QString(), true);
    } catch (const EDatabaseError&) {
        // The rights of a form are read from the database this dialog is to choose: once
        // the rights are on, a reopening without a database cannot show it.
        return false;
    }
    return true;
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
    const TConnectionTarget target = ResolveConnectionString(text);
    if (target.kind == TConnectionTarget::SqliteFile)
        return QStringLiteral("veri tabanı dosyası %1").arg(QDir::toNativeSeparators(target.sqliteFile));
    const TOleDbConnString cs = TOleDbConnString::Parse(text);
    QStringList parts;
    if (!cs.dataSource().isEmpty())
        parts << QStringLiteral("sunucu ") + cs.dataSource();
    if (!cs.initialCatalog().isEmpty())
        parts << QStringLiteral("veri tabanı ") + cs.initialCatalog();
    if (!cs.userId().isEmpty())
        parts << QStringLiteral("kullanıcı ") + cs.userId();
    return parts.join(QStringLiteral(", "));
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
