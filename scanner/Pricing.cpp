/*
 * Turns a product number on a bill line into a price, adds up the bill and applies the rules that
 * run before a line is posted. Pricing goes through query objects shared on FSDM, so a row has to
 * be read or copied before the next query uses the same object. The totals are worked out on plain
 * values in ComputeBillTotals; the functions around it walk the lines dataset, feed it and write
 * its results into the bill. A discount rate on a line is a fraction, while the discount and
 * service rates on the bill are percentages, and the formulas here depend on that difference.
 */
#include "Pricing.h"

#include "Abort.h"
#include "Currency.h"
#include "DDSet.h"
#include "FDM.h"
#include "FSDM.h"
#include "Format.h"
#include "Lookups.h"
#include "Messages.h"
#include "Session.h"
#include "Settings.h"
#include "SharedRoutines.h"
#include "SqlHelpers.h"

#include <QColor>
#include <QTime>
#include <cmath>

namespace {

const QString kAdisyon = QStringLiteral("Adisyon");

TField* F(const TDDSet& ds, const char* name)
{
    return ds.FieldByName(QString::fromLatin1(name));
}

// The text is tried as it stands first, then with commas turned into points, so both "12.5" and
// "12,5" give 12.5. Text with both, such as "1.234,5", becomes "1.234.5", fails again and gives
// the fallback.
double numberSetting(const QString& section, const QString& key, const QString& def, double fallback)
{
    QString text = ReadSetting(section, key, def).trimmed();
    bool ok = false;
    double v = text.toDouble(&ok);
    if (!ok) {
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        v = text.toDouble(&ok);
    }
    return ok ? v : fallback;
}

// A number as the platform writes it without a format: shortest form, the program's
// decimal separator.
QString floatText(double v)
{
    // Fifteen significant digits hide binary rounding noise: a product like 7.000000000000001 is
    // written as 7.
    QString t = QString::number(v, 'g', 15);
    return t.replace(QLatin1Char('.'), ProgramFormatSettings().DecimalSeparator);
}

bool browsingOrEditing(const TDDSet* ds)
{
    // An empty dataset in browse state has no current row to read. One in insert or edit state
    // does, even when nothing is stored yet, so the state is tested before emptiness.
    return ds && ds->Active() && (ds->State() != TDataSetState::dsBrowse || !ds->IsEmpty());
}

// The product row the pricing reads, taken out of the shared query before the next
// runner replaces it.
struct TProduct {
    QString doviz;
    // Indexed directly by price type, so SFIYAT1 sits at index 1. Slot 0 is filler that the
    // loading loop does not touch.
    double sfiyat[6] = {0, 0, 0, 0, 0, 0};
    double maliyet = 0;
    double sonMaliyet = 0;
    QVariant ggrup;
    QVariant servis;
};

// Opens the list on first use. A hit also moves the list's cursor to the product, and
// LineBeforePost relies on that to read the group from the found row.
bool containsProduct(TDDSet* list, qint64 stokId)
{
    if (!list)
        return false;
    if (!list->Active())
        list->Open();
    return list->Locate(QStringLiteral("STOKID"), {stokId});
}

} // namespace

QString MainCurrencyOf(const TOrderValues& v)
{
    if (!v.MainCurrency.isEmpty())
        return v.MainCurrency;
    return ReadSetting(QStringLiteral("TL"), QStringLiteral("Ana Para Birimi"), QStringLiteral("TL"));
}

// Empty or non-numeric text gives 1. With clamp, "7" also gives 1; without it, "7" comes back as
// 7.
int BillPriceType(const QString& urunFiyatTipi, bool clamp)
{
    bool ok = false;
    const int f = urunFiyatTipi.trimmed().toInt(&ok);
    if (!ok)
        return 1;
    if (clamp && f > 5)
        return 1;
    return f;
}

// The main currency is tested before the two fixed rates, so a main currency of USD yields 1 even
// while UsdRate is still 0. The names are compared exactly: any spelling other than "USD" or
// "Euro" goes to ExchangeRate.
double PriceCurrencyRate(const QString& currency, const TOrderValues& v, const QString& rateType, const QDate& date)
{
    if (currency.isEmpty() || currency == MainCurrencyOf(v))
        return 1;
    if (currency == QLatin1String("USD"))
        return v.UsdRate;
    if (currency == QLatin1String("Euro"))
        return v.EuroRate;
    return ExchangeRate(currency, rateType, date);
}

// The always switch is joined by OR to the weekday and time tests only. Product and department
// must match in either case, so a product without a rule row is never affected. Style 108 writes
// times as fixed-width hh:mm:ss, which is why comparing them as text gives the right order.
QString HappyHourSql(qint64 stokId, const QString& departmentCode, bool always)
{
    // The server's weekday of yesterday under its default week start (Sunday = 1) is
    // today's weekday counted from Monday. A Turkish-language server login (week starting
    // Monday) shifts it by one day.
    return QStringLiteral("SELECT * FROM  HHOUR WHERE (STOKID = ") + QString::number(stokId) +
           QStringLiteral(") AND (DEPART = ") + SqlQuote(departmentCode) +
           QStringLiteral(") AND ( (CHARINDEX(CAST(DATEPART(WEEKDAY,GETDATE()-1) AS NVARCHAR), GUNLER) > 0) AND "
                          "CONVERT(NVARCHAR(10),GETDATE(),108) BETWEEN CONVERT(NVARCHAR(10),HBASSAAT,108)  AND "
                          "CONVERT(NVARCHAR(10),HBITSAAT,108)  OR ") +
           (always ? QStringLiteral(" (1=1) ") : QStringLiteral(" (1=0) ")) + QStringLiteral(")");
}

// QueryHasRows leaves its result in qRapor, and the rule is read from there, so no other query may
// run in between. HFIYAT wins over HORAN: with HFIYAT 0 and HORAN 80, a price of 50 becomes 40. A
// rule with both at 0 leaves the price alone but still switches the indicator on.
double HappyHourUygula(double price, qint64 stokId, const TOrderValues& v)
{
    // The T-SQL text, which the connection translates where the engine needs it.
    if (!QueryHasRows(HappyHourSql(stokId, v.DepartmentCode, v.HappyHourAlways)))
        return price;
    const TDDSet& rule = *FSDM->qRapor;
    const double fixedPrice = F(rule, "HFIYAT")->AsFloat();
    const double percent = F(rule, "HORAN")->AsFloat();
    if (fixedPrice != 0)
        price = fixedPrice;
    else if (percent != 0)
        price = percent * price / 100;
    if (v.PosMainForm)
        v.PosMainForm->ShowHappyHour(true);
    return price;
}

// Works in stages on the same line: list price, department price and happy hour, optional cost
// price, currency conversion, then member discount. Later stages read back BIRIMFIYAT and HHOUR as
// written by earlier ones, so the order of the stages matters. A STOKID of 0 or -1 means there is
// nothing to price, and the line is left untouched.
void PriceLine(TDDSet& bill, TDDSet& line, const TOrderValues& v)
{
    const int f = BillPriceType(bill.Active() ? F(bill, "URUNFIYATTIPI")->AsString() : QString());
    const qint64 id = F(line, "STOKID")->AsLargeInt();
    if (id == 0 || id == -1)
        return;

    OpenQueryQ2(QStringLiteral("SELECT STOKID,SDOVIZ AS DOVIZ,SFIYAT1 AS FIYAT,MALIYET,SONMALIYET,GGRUP,SERVIS,"
                               "SFIYAT1,SFIYAT2,SFIYAT3,SFIYAT4,SFIYAT5 FROM STOK WHERE STOKID=") +
                SqlQuote(QString::number(id)));
    TDDSet& q2 = *FSDM->q2;
    if (!q2.Active())
        Abort();   // the runner has shown the failure
    if (q2.IsEmpty())
        AbortWithMessage(QStringLiteral("Bu Ürün Kodu Bulunmamaktadır. Esc ile Vazgeçiniz."));
    TProduct p;
    p.doviz = F(q2, "DOVIZ")->AsString();
    for (int i = 1; i <= 5; ++i)
        p.sfiyat[i] = q2.FieldByName(QStringLiteral("SFIYAT") + QString::number(i))->AsFloat();
    p.maliyet = F(q2, "MALIYET")->AsFloat();
    p.sonMaliyet = F(q2, "SONMALIYET")->AsFloat();
    p.ggrup = F(q2, "GGRUP")->Value();
    p.servis = F(q2, "SERVIS")->Value();

    const QString dep = v.DepartmentCode;
    // Shared tail of the three UFIYAT queries below, which differ only in their SELECT list. The 0
    // in front of the number does not change its value: 0123 is read as 123.
    const QString depCondition = QStringLiteral(" FROM UFIYAT WHERE DEPART =") + SqlQuote(dep) +
                                 QStringLiteral(" AND STOKID=0") + QString::number(id);
    // The happy-hour switch is kept per department, with the department code as part of the
    // setting's key. Text that is not a whole number counts as switched off.
    bool switchOk = false;
    const int happyHour = ReadSetting(QStringLiteral("Urun"), dep + QStringLiteral(" Nolu Departmanda Happy Hour Uygula"),
                                      QStringLiteral("0"))
                              .trimmed()
                              .toInt(&switchOk);
    double price = p.sfiyat[f];
    if (switchOk && happyHour == 1) {
        // The count comes first so that a product without a department row keeps its list price
        // instead of taking the result of an empty lookup. The happy-hour percentage is then
        // applied to whichever price was found.
        if (v.DepartmentPricesEnabled && SqlLookupInt(QStringLiteral("SELECT COUNT(*)") + depCondition) > 0)
            price = SqlLookupFloat(QStringLiteral("SELECT FIYAT") + depCondition);
        price = HappyHourUygula(price, id, v);
        // This flag decides the branch further down. With SFIYAT1 at 100 and a rule of 80 percent,
        // the price 80 differs, HHOUR becomes true, and the department price is not read again
        // over the happy-hour price.
        F(line, "HHOUR")->SetAsBoolean(price != p.sfiyat[1]);
    } else {
        F(line, "HHOUR")->SetAsBoolean(false);
    }

    F(line, "BIRIMFIYAT")->SetAsFloat(price);
    F(line, "GGRUP")->SetValue(p.ggrup);
    F(line, "SERVIS")->SetValue(p.servis);

    // Treats, waste and the like may go out at cost.
    const QString tur = bill.Active() ? F(bill, "TUR")->AsString() : QString();
    // The setting's key is built from the bill's TUR, so each kind of bill other than SATIS can be
    // switched to cost separately. This path returns early: the cost is stored without currency
    // conversion, and the currency fields and the member discount are not set here.
    if (!tur.isEmpty() && tur != QLatin1String("SATIS") &&
        ReadSetting(QStringLiteral("Fiyat"), tur + QStringLiteral(" Maliyet Uygula"), QStringLiteral("0")) ==
            QLatin1String("1")) {
        const bool last = ReadSetting(QStringLiteral("Fiyat"), QStringLiteral("SONMALIYET Alanını Kullan"),
                                      QStringLiteral("0")) == QLatin1String("1");
        F(line, "BIRIMFIYAT")->SetAsFloat(last ? p.sonMaliyet : p.maliyet);
        return;
    }

    const QString main = MainCurrencyOf(v);
    double rate = 1;
    if (!p.doviz.isEmpty() && p.doviz != main) {
        rate = PriceCurrencyRate(p.doviz, v, v.RateType, ProgramDate());
        // Written as a negated comparison so that zero, negative and NaN rates all fall back to 1.
        // A missing rate then leaves the price unconverted rather than wiping it out.
        if (!(rate > 0))
            rate = 1;
    }

    // Department prices are applied only when happy hour did not change the price, since this
    // branch would otherwise replace the happy-hour price.
    if (v.DepartmentPricesEnabled && !F(line, "HHOUR")->AsBoolean()) {
        OpenQueryQ3(QStringLiteral("SELECT FIYAT,DOVIZK,FIYAT2,FIYAT3,FIYAT4,FIYAT5,GGRUP ") + depCondition);
        TDDSet& q3 = *FSDM->q3;
        if (!q3.Active())
            Abort();
        const QString dovizk = F(q3, "DOVIZK")->AsString();
        if (!dovizk.isEmpty() && dovizk != main) {
            const QDate billDate = bill.Active() ? F(bill, "TARIH")->AsDateTime().date() : QDate();
            // A currency on the department row replaces the rate found for the product. It is
            // looked up with KUR4 on the bill's own date, whereas the product's rate used RateType
            // and the program date.
            rate = PriceCurrencyRate(dovizk, v, QStringLiteral("KUR4"), billDate);
            if (rate == 0)
                rate = 1;
        }
        // Price types 2 to 5 have numbered columns, and type 1 is the plain FIYAT column.
        const double b = f >= 2 && f <= 5 ? q3.FieldByName(QStringLiteral("FIYAT") + QString::number(f))->AsFloat()
                                          : F(q3, "FIYAT")->AsFloat();
        // A group on the department row overrides the product's group; an empty one keeps the
        // value already written.
        const QString ggrup = F(q3, "GGRUP")->AsString();
        if (!ggrup.isEmpty())
            F(line, "GGRUP")->SetAsString(ggrup);
        // A department price of 10 at a rate of 30 stores 300 as the unit price and 10 as the
        // currency amount. A price of 0 counts as not set, and the unit price written earlier is
        // converted instead.
        if (b != 0) {
            F(line, "BIRIMFIYAT")->SetAsFloat(rate * b);
            F(line, "DOVIZTUTAR")->SetAsFloat(b);
        } else {
            F(line, "BIRIMFIYAT")->SetAsFloat(rate * F(line, "BIRIMFIYAT")->AsFloat());
            F(line, "DOVIZTUTAR")->SetAsFloat(F(line, "BIRIMFIYAT")->AsFloat());
        }
        F(line, "DOVIZKODU")->SetAsString(dovizk);
    } else {
        // The currency amount must be taken before the next statement converts the unit price.
        // With a price of 10 and a rate of 30, DOVIZTUTAR gets 10 and BIRIMFIYAT becomes 300; in
        // the reverse order both would hold 300.
        F(line, "DOVIZTUTAR")->SetAsFloat(F(line, "BIRIMFIYAT")->AsFloat());
        F(line, "BIRIMFIYAT")->SetAsFloat(rate * F(line, "BIRIMFIYAT")->AsFloat());
        F(line, "DOVIZKODU")->SetAsString(p.doviz);
    }
    if (F(line, "DOVIZKODU")->AsString().isEmpty())
        F(line, "DOVIZKODU")->SetAsString(main);

    if (v.MemberDiscountEnabled && bill.Active() && F(bill, "OMDKI")->AsBoolean()) {
        // Cleared first, so that repricing a line to an excluded product, or a member rate of 0,
        // does not leave the previous product's discount behind. The bill holds a percentage and
        // the line a fraction: 15 is stored as 0.15.
        F(line, "INDORAN")->SetAsFloat(0);
        const double memberRate = F(bill, "OMDINDORAN")->AsFloat();
        // Products marked UAI get no member discount.
        if (memberRate > 0 &&
            QueryHasRows(QStringLiteral("SELECT STOKID FROM STOK WHERE (UAI IS NULL OR UAI=0) AND STOKID=") +
                         QString::number(id)))
            F(line, "INDORAN")->SetAsFloat(memberRate / 100);
    }
}

// The setting is read twice, as text for the message and as a number for the test. The absolute
// value is compared, so with a limit of 1000 a price of -1500 is refused, while exactly 1000
// passes.
void CheckUnitPrice(double unitPrice)
{
    const QString text = ReadSetting(kAdisyon, QStringLiteral("Max Birim Fiyat"), QStringLiteral("1000"));
    const double max = numberSetting(kAdisyon, QStringLiteral("Max Birim Fiyat"), QStringLiteral("1000"), 1000);
    if (std::fabs(unitPrice) > max)
        AbortWithMessageFmt(QStringLiteral("Birim Fiyat Maximum Tutarı Aştı %s : "), {text});
}

// Example: quantity 2, price 50, line rate 0.1, bill discount 10, service 5. TUTAR is 100,
// INDTUTAR 10, IORAN "% 10", and NBIRIMFIYAT is 0.9 * 50 * 0.9 * 1.05 = 42.525. Without a readable
// bill row both bill rates count as 0, and the net price reflects the line discount only.
void CalcLineFields(TDDSet& line, const TDDSet* bill)
{
    const double adet = F(line, "ADET")->AsFloat();
    const double price = F(line, "BIRIMFIYAT")->AsFloat();
    const double rate = F(line, "INDORAN")->AsFloat();
    double billDiscount = 0, billService = 0;
    if (browsingOrEditing(bill)) {
        billDiscount = F(*bill, "INDORAN")->AsFloat();
        billService = F(*bill, "SERVISORAN")->AsFloat();
    }
    F(line, "TUTAR")->SetAsFloat(adet * price);
    F(line, "INDTUTAR")->SetAsFloat(adet * price * rate);
    F(line, "IORAN")->SetAsString(QStringLiteral("% ") + floatText(rate * 100));
    F(line, "NBIRIMFIYAT")->SetAsFloat((1 - rate) * price * (100 - billDiscount) / 100 * (billService + 100) / 100);
}

void CalcMenuFields(TDDSet& menu, const QString& urunFiyatTipi)
{
    const char* column = "SFIYAT1";
    if (urunFiyatTipi == QLatin1String("2"))
        column = "SFIYAT2";
    else if (urunFiyatTipi == QLatin1String("3"))
        column = "SFIYAT3";
    else if (urunFiyatTipi == QLatin1String("4"))
        column = "SFIYAT4";
    const double price = F(menu, column)->AsFloat();
    QString currency = F(menu, "SDOVIZ")->AsString();
    if (currency.isEmpty())
        currency = QStringLiteral("TL");
    F(menu, "FIYAT")->SetAsFloat(price);
    F(menu, "FIYATDOVIZ")->SetAsString(floatText(price) + QLatin1Char(' ') + currency);
}

// TOPIND joins the discounts given on single lines with the discount given on the whole bill.
void CalcBillFields(TDDSet& bill, const TOrderValues& v)
{
    const double total = F(bill, "TOPLAM")->AsFloat();
    F(bill, "TOPIND")->SetAsFloat(F(bill, "INDTOPLAM")->AsFloat() + F(bill, "INDTUTAR")->AsFloat());
    // The rates are set by the point-of-sale screens; without one there is no amount.
    F(bill, "USDTOPLAM")->SetAsFloat(v.UsdRate != 0 ? total / v.UsdRate : 0);
    F(bill, "EUROTOPLAM")->SetAsFloat(v.EuroRate != 0 ? total / v.EuroRate : 0);
}

// ---------------------------------------------------------------------------
// Totals

TBillTotals ComputeBillTotals(const QList<TLineAmount>& lines, TBillTotals bill, bool roundService)
{
    // Example used below: lines worth 200 with 20 of line discounts give a net of 180.
    double gross = 0, lineDiscounts = 0;
    for (const TLineAmount& l : lines) {
        gross += l.Adet * l.BirimFiyat;
        lineDiscounts += l.Adet * l.BirimFiyat * l.IndOran;
    }
    bill.STOPLAM = gross;
    bill.INDTOPLAM = lineDiscounts;
    const double net = gross - lineDiscounts;
    const double discount = bill.INDORAN * net / 100;
    // With INDORAN 10 the rate's amount is 18. A stored 18.0005 is close enough and stays as it
    // is, while a stored 17.5 is replaced by 18. An amount typed by hand therefore survives only
    // if INDORAN is set to match it, which is what DiscountRateOfAmount computes.
    if (std::fabs(bill.INDTUTAR - discount) > 0.001)
        bill.INDTUTAR = RoundDecimals(discount, 2);
    // Service is charged on what remains after the bill discount, so INDTUTAR must be settled
    // first. At 5 percent, 180 - 18 = 162 gives 8.1, and the total is 170.1.
    const double service = bill.SERVISORAN * (net - bill.INDTUTAR) / 100;
    if (std::fabs(bill.SERVISTUTAR - service) > 0.001)
        bill.SERVISTUTAR = roundService ? RoundDecimals(service, 2) : service;
    bill.TOPLAM = bill.SERVISTUTAR + (net - bill.INDTUTAR);
    return bill;
}

namespace {

// Leaves the dataset at its end. Callers disable the controls around it and restore the position
// if they need it.
QList<TLineAmount> lineAmounts(TDDSet& lines)
{
    QList<TLineAmount> out;
    for (lines.First(); !lines.Eof(); lines.Next())
        out << TLineAmount{F(lines, "ADET")->AsFloat(), F(lines, "BIRIMFIYAT")->AsFloat(),
                           F(lines, "INDORAN")->AsFloat()};
    return out;
}

// Edit is called only from browse state, because a bill already in insert or edit must keep its
// pending changes. The bill stays in edit afterwards, and posting is left to the caller.
void writeTotals(TDDSet& bill, const QList<TLineAmount>& amounts, bool roundService)
{
    if (bill.State() == TDataSetState::dsBrowse)
        bill.Edit();
    TBillTotals t;
    t.INDORAN = F(bill, "INDORAN")->AsFloat();
    t.INDTUTAR = F(bill, "INDTUTAR")->AsFloat();
    t.SERVISORAN = F(bill, "SERVISORAN")->AsFloat();
    t.SERVISTUTAR = F(bill, "SERVISTUTAR")->AsFloat();
    const TBillTotals r = ComputeBillTotals(amounts, t, roundService);
    F(bill, "STOPLAM")->SetAsFloat(r.STOPLAM);
    F(bill, "INDTOPLAM")->SetAsFloat(r.INDTOPLAM);
    // The two amounts are set only when the calculation changed them, so an amount kept within the
    // tolerance is not assigned again.
    if (r.INDTUTAR != t.INDTUTAR)
        F(bill, "INDTUTAR")->SetAsFloat(r.INDTUTAR);
    if (r.SERVISTUTAR != t.SERVISTUTAR)
        F(bill, "SERVISTUTAR")->SetAsFloat(r.SERVISTUTAR);
    F(bill, "TOPLAM")->SetAsFloat(r.TOPLAM);
    const QTime now = QTime::currentTime();
    // 30 December 1899 is day zero of a Delphi TDateTime, so the field carries only a time of day,
    // cut to whole seconds.
    F(bill, "KSAATI")->SetAsDateTime(QDateTime(QDate(1899, 12, 30), QTime(now.hour(), now.minute(), now.second())));
}

} // namespace

// The inner block ends before the bill is written, so the lines are back on their row with
// controls enabled by then. The bill is not posted here.
void AdisyonToplamHesapla(TDDSet& bill, TDDSet& lines)
{
    QList<TLineAmount> amounts;
    {
        const qint64 mark = lines.Bookmark();
        lines.DisableControls();
        struct TRestore {
            TDDSet& lines;
            qint64 mark;
            ~TRestore()
            {
                // Runs on normal exit and on an exception alike. The position is restored before
                // the controls are enabled, so they do not show the walk through the lines.
                if (mark != 0 && lines.BookmarkValid(mark))
                    lines.GotoBookmark(mark);
                lines.EnableControls();
            }
        } restore{lines, mark};
        amounts = lineAmounts(lines);
    }
    writeTotals(bill, amounts, false);
}

void AdisyonToplamHesaplaFC(TDDSet& bill, TDDSet& lines)
{
    QList<TLineAmount> amounts;
    {
        lines.DisableControls();
        struct TEnable {
            TDDSet& lines;
            ~TEnable() { lines.EnableControls(); }
        } enable{lines};
        amounts = lineAmounts(lines);
    }
    writeTotals(bill, amounts, true);
    bill.Post();
}

// Inverse of the discount step in ComputeBillTotals: 18 on a gross of 200 with 20 of line
// discounts gives 10 percent.
double DiscountRateOfAmount(double indTutar, double sToplam, double indToplam)
{
    const double base = sToplam - indToplam;
    if (base == 0)
        return 0;
    const double r = indTutar / base * 100;
    return std::isfinite(r) ? r : 0;
}

// On false, rate keeps the caller's value. Otherwise a service amount of 8.1 on 200 - 20 - 18 =
// 162 gives 5 percent.
bool ServiceRateOfAmount(double servisTutar, double sToplam, double indToplam, double indTutar, double& rate)
{
    const double base = sToplam - indToplam - indTutar;
    if (base == 0)
        return false;
    rate = servisTutar * 100 / base;
    return true;
}

double MaxDiscountRate()
{
    return numberSetting(kAdisyon, QStringLiteral("Max Indirim Orani"), QStringLiteral("100"), 100);
}

// ---------------------------------------------------------------------------
// Lines before post

void LineBeforePost(TDDSet& line, const TOrderValues& v, const TAquaParkSets& aqua)
{
    // Holds the quantity as entered. The rules below may change ADET, which is why the zero check
    // at the end reads the field again.
    const double adet = F(line, "ADET")->AsFloat();
    if (adet < 0 && F(line, "ACIKLAMA")->AsString().isEmpty())
        F(line, "ACIKLAMA")->SetAsString(QStringLiteral("I P T A L"));

    const qint64 stokId = F(line, "STOKID")->AsLargeInt();
    if (v.AquaParkMode && aqua.RezKisi && aqua.RezKisi->Active()) {
        TDDSet& guest = *aqua.RezKisi;
        const auto value = [&guest](const QString& name) { return guest.FieldByName(name)->AsInteger(); };
        // Slots 1 to 4 match the numbered columns. URUNFREEKALAN is used as a count of free items
        // already given: it is compared with URUNFREE and raised by one for each item.
        int allowed[5] = {0, 0, 0, 0, 0}, used[5] = {0, 0, 0, 0, 0};
        for (int g = 1; g <= 4; ++g) {
            allowed[g] = value(QStringLiteral("URUNFREE") + QString::number(g));
            used[g] = value(QStringLiteral("URUNFREEKALAN") + QString::number(g));
        }
        const auto makeFree = [&line](const QString& text) {
            F(line, "BIRIMFIYAT")->SetAsFloat(0);
            F(line, "ACIKLAMA")->SetAsString(text);
        };

        // Picnic items, while free items of their group are left.
        const bool usedUp = used[1] + used[2] >= allowed[1] + allowed[2] && used[3] + used[4] >= allowed[3] + allowed[4];
        if (!usedUp && containsProduct(aqua.PiknikMenu, stokId)) {
            guest.Edit();
            // The list still stands on the row found by containsProduct. If it has no GRUBU
            // column, the group is taken from the line.
            const TField* groupField = aqua.PiknikMenu->FindField(QStringLiteral("GRUBU"));
            const int g = groupField ? groupField->AsInteger() : line.FieldByName(QStringLiteral("GRUBU"))->AsInteger();
            if (g >= 1 && g <= 4 && used[g] < allowed[g]) {
                guest.FieldByName(QStringLiteral("URUNFREEKALAN") + QString::number(g))->SetAsInteger(used[g] + 1);
                makeFree(QStringLiteral("PIKNIK"));
            }
            guest.Post();
        }

        // The menu of a guest without free items: its first product is free.
        const int menu = value(QStringLiteral("MENU"));
        // MENU acts as a state: 1 or more means the menu is still available, and -1 means it has
        // been taken. Once taken, another menu product keeps its price and has its quantity set to
        // 1.
        if (allowed[1] + allowed[2] + allowed[3] + allowed[4] == 0 && adet > 0) {
            if (menu < 1) {
                if (menu < 0 && !guest.IsEmpty() && containsProduct(aqua.PMenu, stokId))
                    F(line, "ADET")->SetAsFloat(1);
            } else if (containsProduct(aqua.PMenu, stokId)) {
                guest.Edit();
                // The first line whose name starts with KONDIMENT is recorded in MENU1, so it goes
                // out free without using up MENU. Once MENU1 is set, a further such line takes the
                // main menu instead. The record number of the free line is stored beside the
                // marker.
                if (F(line, "URUNADI")->AsString().startsWith(QLatin1String("KONDIMENT")) &&
                    value(QStringLiteral("MENU1")) == 0) {
                    makeFree(QStringLiteral("MENU"));
                    F(guest, "MENU1")->SetAsInteger(-1);
                    F(guest, "ASRECNO1")->SetAsInteger(line.RecNo());
                } else {
                    makeFree(QStringLiteral("MENU"));
                    F(guest, "MENU")->SetAsInteger(-1);
                    F(guest, "ASRECNO")->SetAsInteger(line.RecNo());
                }
                guest.Post();
            }
        }
        // Cancelling the menu product gives the menu back.
        if (adet < 0 && menu < 0 && containsProduct(aqua.PMenu, stokId)) {
            guest.Edit();
            F(guest, "MENU")->SetAsInteger(1);
            guest.Post();
        }
    }

    if (stokId > 0 && F(line, "ADET")->AsFloat() == 0 &&
        ReadSetting(kAdisyon, QStringLiteral("0 Adet Ürün Girilemez"), QStringLiteral("0")) == QLatin1String("1")) {
        ShowOrderMessage(QStringLiteral("0 Adet Ürün Girilemez. Adet 1 olarak değiştirilecek"), false, 20,
                         QColor(Qt::red));
        F(line, "ADET")->SetAsFloat(1);
    }
}
