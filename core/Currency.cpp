/*
 * Looks up daily exchange rates, seeds the currency datasets and turns amounts into Turkish words
 * or between old and new lira. ExchangeRate maps the rate type to a column through
 * RateColumnOfType and takes the result from the query dataset shared in FSDM, which it closes
 * before returning. BindCurrencyDataSets hangs the dataset defaults on AfterOpen and OnNewRecord,
 * so they run inside the open and the insert of each dataset. The word and lira functions keep no
 * state.
 */
#include "Currency.h"

#include "DDSet.h"
#include "ErrorRouter.h"
#include "FSDM.h"
#include "Settings.h"
#include "SqlHelpers.h"
#include "Format.h"
#include "Session.h"
#include "SharedRoutines.h"

#include <QRegularExpression>
#include <cmath>

#include <stdexcept>

// The result is joined into SQL unquoted, so nothing but these seven fixed names may leave this
// function. Input is trimmed and upper-cased first: " kur5 " gives MBDOVSATIS.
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
    // "KUR9" passes the prefix test, is reported below and gives 1; "X" is replaced by the
    // setting.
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
            // The throw lands in the catch below, so a missing module gives a rate of 1 instead of
            // an error.
            if (!FSDM)
                throw std::logic_error("The shared data module does not exist yet");
            TDDSet& q = *FSDM->q;
            // Closes the shared dataset on every way out, exceptions included.
            struct TCloseScope {
                TDDSet& ds;
                ~TCloseScope() { ds.Close(); }
            } closeAfter{q};
            ExecSqlTimed(QStringLiteral("SELECT ") + column + QStringLiteral(" AS SONUC FROM DOVIZISL WHERE TARIH=") +
                         SqlDate(date) + QStringLiteral(" AND KODU=") + SqlQuote(currencyCode));
            // No row gives 1 here; a NULL rate reads as 0 and becomes 1 at the return.
            if (q.Active())
                rate = q.IsEmpty() ? 1 : q.FieldByName(QStringLiteral("SONUC"))->AsFloat();
        }
    } catch (const std::exception&) {
        // The silent abort after the runner's error box included: a rate is always given.
        rate = 0;
    }
    return rate == 0 ? 1 : rate;
}

// ---------------------------------------------------------------------------
// Currency tables' defaults

void DovizAfterOpen(TDDSet& currencies)
{
    // With a WHERE, an empty result does not prove the table empty, so nothing is seeded.
    if (currencies.CommandText.contains(QLatin1String("WHERE"), Qt::CaseInsensitive) || !currencies.IsEmpty())
        return;
    for (const char* code : {"TL", "USD", "EURO", "GBP"}) {
        currencies.Append();
        currencies.FieldByName(QStringLiteral("KODU"))->SetAsString(QString::fromLatin1(code));
        currencies.Post();
    }
    // Appending leaves the cursor on the last code.
    currencies.First();
}

void KurNewRecord(TDDSet& rates)
{
    // The time is midnight because ExchangeRate compares TARIH for equality with a day.
    rates.FieldByName(QStringLiteral("TARIH"))->SetAsDateTime(QDateTime(ProgramDate(), QTime(0, 0)));
}

void BindCurrencyDataSets(TDDSet* doviz, TDDSet* dovizD, TDDSet* kurGir)
{
    if (doviz)
        doviz->AfterOpen = [](TDDSet* ds) { DovizAfterOpen(*ds); };
    for (TDDSet* rates : {dovizD, kurGir})
        if (rates)
            rates->OnNewRecord = [](TDDSet* ds) { KurNewRecord(*ds); };
}

// ---------------------------------------------------------------------------
// Amounts in words

void TutarYaziyla(QString& text, double amount)
{
    text.clear();
    // Written as a negation so that NaN ends here too.
    if (!(amount > 0))
        return;
    // Rounded half away from zero as the whole-number format writes it; only the last
    // fifteen digits have words.
    const double whole = std::fmod(std::round(amount), 1e15);
    text = NumberToWords(qint64(whole));
}

void UcHaneYaziyla(const QString& threeDigits, QString& text)
{
    bool ok = false;
    const int n = threeDigits.trimmed().right(3).toInt(&ok);
    text = ok && n > 0 ? NumberToWords(n) : QString();
}

// ---------------------------------------------------------------------------
// Old and new lira

qint64 OldLiraToNewKurus(qint64 oldLira)
{
    // Ten thousand old lira make one new kuruş. For 1,235,000 the rest is 5,000, so 123 becomes
    // 124.
    const qint64 rest = oldLira % 10000;
    return (oldLira - rest) / 10000 + (rest > 4999 ? 1 : 0);
}

bool NewLiraTextToOld(const QString& newLira, qint64& oldLira)
{
    QString t = newLira.trimmed();
    t.remove(QLatin1Char(' '));
    bool negative = false;
    if (t.startsWith(QLatin1Char('-'))) {
        negative = true;
        t.remove(0, 1);
    }
    // One decimal separator, either form; the other one, if any, groups thousands.
    const int comma = t.lastIndexOf(QLatin1Char(',')), dot = t.lastIndexOf(QLatin1Char('.'));
    // The last separator is the decimal one: "1.234,5" gives 1,234,500,000, while "1.234" gives
    // 1,234,000.
    const int sep = qMax(comma, dot);
    QString whole = sep < 0 ? t : t.left(sep);
    QString frac = sep < 0 ? QString() : t.mid(sep + 1);
    whole.remove(QLatin1Char(sep == comma ? '.' : ','));
    static const QRegularExpression digits(QStringLiteral("^[0-9]*$"));
    // Twelve digits times a million still fit in qint64. A repeated decimal separator stays in the
    // whole part and fails the digit test, as in "1.234.567". On failure oldLira is left
    // untouched.
    if ((whole.isEmpty() && frac.isEmpty()) || !digits.match(whole).hasMatch() || !digits.match(frac).hasMatch() ||
        whole.size() > 12)
        return false;
    // Millionths of a new lira are whole old lira: the seventh decimal rounds.
    const bool roundUp = frac.size() > 6 && frac.at(6) >= QLatin1Char('5');
    frac = frac.left(6).leftJustified(6, QLatin1Char('0'));
    // The rounding may carry into the whole part: "0,9999995" gives 999,999 + 1 = 1,000,000.
    qint64 value = (whole.isEmpty() ? 0 : whole.toLongLong()) * 1000000 + frac.toLongLong() + (roundUp ? 1 : 0);
    oldLira = negative ? -value : value;
    return true;
}
