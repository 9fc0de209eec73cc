/*
 * Converts report GUIDs between QUuid and their text form, with ParseReportGuid as the one place
 * where a text is judged.
 */
#include "ReportGuid.h"

#include <QRegularExpression>

QString ReportGuidText(const QUuid& guid)
{
    return guid.toString(QUuid::WithBraces).toUpper();
}

QString ZeroReportGuidText()
{
    return ReportGuidText(QUuid());
}

QUuid NewReportGuid()
{
    return QUuid::createUuid();
}

QUuid ParseReportGuid(const QString& text)
{
    // QUuid alone would take other spellings too; only the two forms the tool writes
    // and reads are GUIDs here.
    static const QRegularExpression form(
        QStringLiteral("^(\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}|"
                       "[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12})$"));
    // The pattern is anchored at both ends, so blanks have to go first.
    const QString t = text.trimmed();
    if (!form.match(t).hasMatch())
        throw EReportGuidError(QStringLiteral("'%1' geçerli bir GUID değil.").arg(text.left(60)));
    const QUuid id = QUuid::fromString(t);
    // QUuid::fromString answers a failure with the null GUID too, so a null result passes only
    // when the text holds the 32 zeros of a real zero GUID.
    if (id.isNull() && t.count(u'0') < 32)
        throw EReportGuidError(QStringLiteral("'%1' geçerli bir GUID değil.").arg(text.left(60)));
    return id;
}

QUuid ParseReportGuidOrZero(const QString& text)
{
    return text.trimmed().isEmpty() ? QUuid() : ParseReportGuid(text);
}

QString NormalReportGuidText(const QString& text)
{
    return ReportGuidText(ParseReportGuid(text));
}
