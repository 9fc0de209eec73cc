#include "Currency.h"

#include "DDSet.h"
#include "ErrorRouter.h"
#include "FSDM.h"
#include "Settings.h"
#include "SqlHelpers.h"

#include <stdexcept>

QString RateColumnOfType(const QString& rateType)
{
    const QString type = rateType.trimmed().toUpper();
    if (type == QLatin1String("KUR1") || type == QLatin1String("KUR2") || type == QLatin1String("KUR3") ||
        type == QLatin1String("KUR4"))
        return type;
    if (type == QLatin1String("KUR5"))
        return QStringLiteral("MBDOVSATIS");
    if (type == QLatin1String("KUR6"))
        return QStringLiteral("MBEFALIS");
    if (type == QLatin1String("KUR7"))
        return QStringLiteral("MBEFSATIS");
    return QString();
}

double ExchangeRate(const QString& currencyCode, const QString& rateType, const QDate& date)
{
    if (currencyCode.isEmpty())
        return 1;
    QString type = rateType.isEmpty() ? QStringLiteral("KUR3") : rateType;
    if (type.left(3).toUpper() != QLatin1String("KUR"))
        type = ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Standart Kur Tipi"), QStringLiteral("KUR3"));

    double rate = 0;
    try {
        // The type becomes a column name in the statement: only the seven known ones may.
        const QString column = RateColumnOfType(type);
        if (column.isEmpty()) {
            ReportError(QStringLiteral("Geçersiz kur tipi : ") + type);
        } else {
            if (!FSDM)
                throw std::logic_error("The shared data module does not exist yet");
            TDDSet& q = *FSDM->q;
            struct TCloseScope {
                TDDSet& ds;
                ~TCloseScope() { ds.Close(); }
            } closeAfter{q};
            ExecSqlTimed(QStringLiteral("SELECT ") + column + QStringLiteral(" AS SONUC FROM DOVIZISL WHERE TARIH=") +
                         SqlDate(date) + QStringLiteral(" AND KODU=") + SqlQuote(currencyCode));
            if (q.Active())
                rate = q.IsEmpty() ? 1 : q.FieldByName(QStringLiteral("SONUC"))->AsFloat();
        }
    } catch (const std::exception&) {
        // The silent abort after the runner's error box included: a rate is always given.
        rate = 0;
    }
    return rate == 0 ? 1 : rate;
}
