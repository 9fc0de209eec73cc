/*
 * Adds up debits and credits in two ways, by walking the rows of a dataset or by running SUM
 * statements on a table, and turns the result into a number or a display text. The dataset
 * functions share walkRows, which puts the dataset back as it was, and they give an empty result
 * while items are being deleted. The table functions go through sumOf and the shared query q5, so
 * each call replaces what q5 held. The folio debit picks a guest condition first and then runs a
 * single lookup with it.
 */
#include "Balances.h"

#include "DDSet.h"
#include "FSDM.h"
#include "Format.h"
#include "Lookups.h"
#include "Settings.h"
#include "SqlHelpers.h"

#include <QtMath>
#include <cmath>

namespace {

// Walks every row of the dataset from the first, with its controls disabled; a closed
// dataset is opened for the walk and closed again, an open one gets its row back. The
// visitor sees each row in turn.
template <typename Visit>
void walkRows(TDDSet* ds, Visit visit)
{
    const bool wasOpen = ds->Active();
    if (!wasOpen)
        ds->Open();
    // The mark is taken before First moves the cursor; without it an open dataset would stay at
    // its end after the walk.
    const qint64 mark = ds->Bookmark();
    ds->DisableControls();
    // The restoring sits in a destructor so that it also runs when the visitor throws, for
    // instance on an unknown field name. The row is put back before the controls are enabled, so
    // they don't follow the walk. If Open itself throws, this object doesn't exist yet and the
    // controls were never disabled.
    struct TRestoreScope {
        TDDSet* ds;
        qint64 mark;
        bool wasOpen;
        ~TRestoreScope()
        {
            if (wasOpen) {
                if (mark != 0 && ds->BookmarkValid(mark))
                    ds->GotoBookmark(mark);
            }
            ds->EnableControls();
            if (!wasOpen)
                ds->Close();
        }
    } restore{ds, mark, wasOpen};
    for (ds->First(); !ds->Eof(); ds->Next())
        visit();
}

bool deletingItems()
{
    return FSDM && FSDM->DeletingItems;
}

QString signedSuffix(double value, const QString& zero)
{
    if (value > 0)
        return QStringLiteral(" (B)");
    if (value < 0)
        return QStringLiteral(" (A)");
    return zero;
}

// The sum is returned as a plain number, so q5 is free for the next call as soon as this one
// returns. An unnamed field counts 0 without running a statement.
double sumOf(const QString& table, const QString& field, const QString& condition)
{
    if (field.isEmpty())
        return 0;
    OpenQueryQ5(QStringLiteral("SELECT SUM(") + field + QStringLiteral(") AS TUTAR FROM ") + table +
                QLatin1Char(' ') + condition);
    TDDSet& q = *FSDM->q5;
    if (!q.Active() || q.IsEmpty())
        return 0;
    return q.FieldByName(QStringLiteral("TUTAR"))->AsFloat();
}

} // namespace

double BakiyeHesapla(TDDSet* dataSet, const QString& debitField, const QString& creditField)
{
    if (!dataSet || deletingItems())
        return 0;
    double sum = 0;
    // With rows of debit 100, credit 30 and debit 0, credit 50 the sum runs 100, 70, 70, 20; the
    // result 20 is a debit balance.
    walkRows(dataSet, [&] {
        sum += dataSet->FieldByName(debitField)->AsFloat();
        if (!creditField.isEmpty())
            sum -= dataSet->FieldByName(creditField)->AsFloat();
    });
    return sum;
}

double BorcHesapla(TDDSet* dataSet, const QString& debitField, const QString& creditField)
{
    if (!dataSet || deletingItems())
        return 0;
    double sum = 0;
    walkRows(dataSet, [&] {
        // The comparison is exact, so "a" or a blank still counts as debit. A row of type "A" with
        // debit 100 and credit 30 changes the sum by -30, any other type by +70.
        if (dataSet->FieldByName(QStringLiteral("DeptTur"))->AsString() != QLatin1String("A"))
            sum += dataSet->FieldByName(debitField)->AsFloat();
        if (!creditField.isEmpty())
            sum -= dataSet->FieldByName(creditField)->AsFloat();
    });
    return sum;
}

QString BABHesapla(TDDSet* dataSet, const QString& debitField, const QString& creditField)
{
    if (!dataSet || deletingItems())
        return QString();
    double debit = 0, credit = 0;
    walkRows(dataSet, [&] {
        debit += dataSet->FieldByName(debitField)->AsFloat();
        if (!creditField.isEmpty())
            credit += dataSet->FieldByName(creditField)->AsFloat();
    });
    return QStringLiteral("Borç :") + Format(QStringLiteral("%.2n"), {debit}) + QStringLiteral("  Alacak :") +
           Format(QStringLiteral("%.2n"), {credit}) + QStringLiteral("  Bakiye :") +
           Format(QStringLiteral("%.2n"), {debit - credit});
}

QString BalanceText(double value, int decimals)
{
    // The number is shown without its sign, and the suffix alone tells debit from credit: -1234.5
    // with 2 decimals shows 1234.50 followed by " (A)". Negative decimals are raised to 0 before
    // they become the precision.
    return Format(QStringLiteral("%.*n"), {qMax(0, decimals), std::fabs(value)}) +
           signedSuffix(value, QStringLiteral(" (-)"));
}

double SQLBakiyeHesapla(const QString& table, const QString& debitField, const QString& creditField,
                        const QString& condition)
{
    // The two sums are separate statements run one after the other, so rows changed in between can
    // show in one of them only.
    const double debit = sumOf(table, debitField, condition);
    const double credit = sumOf(table, creditField, condition);
    return debit - credit;
}

QString SQLBakiyeHesaplaBA(const QString& table, const QString& debitField, const QString& creditField,
                           const QString& condition)
{
    const double value = SQLBakiyeHesapla(table, debitField, creditField, condition);
    return Format(QStringLiteral("%.2n"), {std::fabs(value)}) + signedSuffix(value, QStringLiteral(" "));
}

void SonKonaklayanKisi(const QString& cardNo, QString& result)
{
    result = SqlLookup(QStringLiteral("SELECT MAX(REZKISI.REZKISIID) FROM REZKISI WITH (NOLOCK) ,RES  WITH (NOLOCK) "
                                      "WHERE REZKISI.KNO=RES.KNO AND  MKARTNO=") +
                       SqlQuote(cardNo) + QStringLiteral(" AND RES.DURUM='I' "));
}

double FolyoBakiyesi(const TDDSet& bill)
{
    QString condition;
    if (ReadSetting(QStringLiteral("Adisyon"), QStringLiteral("Hesap Limiti Oda Yerine Kisi Limitine Gore Olsun"),
                    QStringLiteral("0")) == QLatin1String("1"))
        condition = QStringLiteral(" KISINO=") + SqlQuote(bill.FieldByName(QStringLiteral("FKISINO"))->AsString());
    else
        condition = QStringLiteral(" KISINO<>'A'");

    // The turnstile condition replaces the one chosen above instead of adding to it. When the card
    // has no in-house guest, the earlier condition stays in force.
    if (bill.FieldByName(QStringLiteral("MODANO"))->AsString().startsWith(QLatin1String("TURNIKE"))) {
        QString guest;
        SonKonaklayanKisi(bill.FieldByName(QStringLiteral("MUSKARTNO"))->AsString(), guest);
        // The leading 0 keeps the text a valid number: guest 57 gives "RECID=057", which SQL reads
        // as 57.
        if (!guest.trimmed().isEmpty())
            condition = QStringLiteral(" RECID=0") + QString::number(SqlNumber(guest.trimmed()));
    }

    // The folio number is a value of the bill: only its whole number goes into the
    // statement (none, or not a number, finds no folio).
    qint64 folioNo = 0;
    try {
        const double folio = bill.FieldByName(QStringLiteral("MKNO"))->AsFloat();
        // Values that aren't finite, or are 1e15 and larger, leave the number at 0, which keeps
        // the conversion to qint64 in range. A value of 123.9 becomes 123 and ends up as
        // "FOLYONO=0123".
        if (std::isfinite(folio) && std::fabs(folio) < 1e15)
            folioNo = qint64(std::trunc(folio));
    } catch (const EFieldError&) {
        folioNo = 0;
    }
    return SqlLookupFloat(QStringLiteral("SELECT SUM(BORC) FROM FOLYOISL  WITH (NOLOCK) WHERE FOLYONO=0") +
                          QString::number(folioNo) + QStringLiteral(" AND ") + condition);
}
