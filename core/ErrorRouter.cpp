#include "ErrorRouter.h"

#include "AppPaths.h"
#include "FSDM.h"
#include "IniFile.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "Settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

constexpr int kSqlLogLines = 2000;

QString currentUser()
{
    return FSDM ? FSDM->User : QString();
}

// The log is an INI file: a value must stay on one line.
QString oneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" | "));
    text.replace(QLatin1Char('\r'), QStringLiteral(" | "));
    text.replace(QLatin1Char('\n'), QStringLiteral(" | "));
    return text;
}

// A user code is free text; '=' would end the key early.
QString safeKey(QString key)
{
    key.replace(QLatin1Char('='), QLatin1Char('-'));
    return oneLine(key);
}

bool readOnlyFile(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && !(info.permissions() & QFileDevice::WriteOwner);
}

} // namespace

QString MaskSecrets(const QString& text)
{
    static const QRegularExpression pair(
        QStringLiteral(R"((\b(?:password|pwd|pswd)\s*=\s*)(\{(?:[^}]|\}\})*\}|"[^"]*"|'[^']*'|[^;\s]*))"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(pair, QStringLiteral("\\1*****"));
    // A password may also reach a message outside any connection string.
    QStringList secrets{Program().Password};
    if (FSDM)
        secrets << FSDM->UserSifre;
    // However short. A short one is masked where it stands on its own (quoted, or between
    // blanks), so that the letters of other words stay readable.
    for (const QString& s : secrets) {
        if (s.size() >= 4) {
            out.replace(s, QStringLiteral("*****"));
        } else if (!s.isEmpty()) {
            const QRegularExpression alone(QStringLiteral("(?<![\\p{L}\\p{N}])") + QRegularExpression::escape(s) +
                                           QStringLiteral("(?![\\p{L}\\p{N}])"));
            out.replace(alone, QStringLiteral("*****"));
        }
    }
    return out;
}

void ReportError(const QString& text)
{
    if (ReadSetting(QStringLiteral("Error Handling"), QStringLiteral("Error Mesajlarini Kaydet"), QStringLiteral("1")) ==
        QLatin1String("1"))
        LogErrorToFile(text);
    if (ReadSetting(QStringLiteral("Error Handling"), QStringLiteral("Error Mesajlarini Goster"), QStringLiteral("1")) ==
        QLatin1String("1"))
        ShowErrorAbort(MaskSecrets(text));
}

void LogErrorToFile(const QString& text)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString date = now.toString(QStringLiteral("dd.MM.yyyy"));
    QString folder;
    QString file;
    try {
        folder = AppPaths::Resolve(QStringLiteral("Errors"));
        if (!QDir().mkpath(folder))
            throw std::runtime_error("the Errors folder cannot be created");
        file = AppPaths::FindFile(folder + QStringLiteral("/ErrorLog.Txt"));
        if (readOnlyFile(file))
            throw std::runtime_error("the error log is read-only");
        TIniFile ini(file);
        const QString base = safeKey(now.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" : ") + currentUser());
        QString key = base;
        // Two errors in the same second by the same user must not share a key.
        for (int n = 2; ini.ValueExists(date, key); ++n)
            key = base + QStringLiteral(" #") + QString::number(n);
        ini.WriteString(date, key, oneLine(MaskSecrets(text)));
    } catch (const std::exception&) {
        if (!file.isEmpty())
            QFile::rename(file, QFileInfo(file).absolutePath() + QLatin1Char('/') + date + QStringLiteral("ErrorLog.Txt"));
    }
}

TSqlLog& TSqlLog::Instance()
{
    static TSqlLog log;
    return log;
}

void WriteSqlLog(const QString& text, bool isError)
{
    if (!Program().SqlDebugOn)
        return;
    TSqlLog& log = TSqlLog::Instance();
    const QString line = MaskSecrets(text);
    log.m_lines.append(line);
    while (log.m_lines.size() > kSqlLogLines)
        log.m_lines.removeFirst();
    emit log.lineWritten(line, isError);
}
