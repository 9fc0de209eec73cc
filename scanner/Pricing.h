#pragma once
// Pricing of bill lines and the totals of a bill: the rules the point-of-sale screens
// run while a bill is edited. The kitchen scanner never runs them (it only reads the
// stored lines); they live here, beside the order data module, as a library.
//
// The rules read the order-module values (TOrderValues) that the point-of-sale screens
// set; the order data module TFDM is one of them.
#include "DbTypes.h"

#include <QDate>
#include <QList>
#include <QString>

class TDDSet;
class TZenkoraDB;

// Indicators and controls of the point-of-sale main window that the bill rules show,
// hide and enable. There is no such window in this program: the pointer stays null.
class IPosIndicators {
public:
    virtual ~IPosIndicators() = default;
    virtual void ShowHappyHour(bool on) = 0;
    virtual void ShowWaiterName(bool on) = 0;
    virtual void ShowCashierName(bool on) = 0;
    // The bill controls: enabled exactly while a bill is open (one of them only outside
    // aqua-park mode).
    virtual void EnableBillControls(bool billOpen, bool aquaParkMode) = 0;
};

// The values the point-of-sale screens set for the bill rules. Nothing in the scanner
// sets any of them: there they keep these initial values.
struct TOrderValues {
    QString DepartmentCode;
    QString WaiterCode;
    QString CashierCode;
    int GuestCount = 0;
    QString BranchIdText;
    bool UseTablePlan = false;
    bool IncludeNoteLines = false;
    bool SuspendTotals = false;
    bool RepricingLines = false;
    bool RepriceEditsPrinted = false;
    bool PointsPaymentEnabled = false;
    bool PointsApprovalLock = false;
    bool TicketBalanceCheck = false;
    bool SkipTableNumberCheck = false;
    bool AquaParkMode = false;
    bool PrinterPerComputer = false;
    bool PrinterPerTableGroup = false;
    bool HappyHourAlways = false;
    bool DepartmentPricesEnabled = false;
    bool MemberDiscountEnabled = false;
    double UsdRate = 0;
    double EuroRate = 0;
    QString RateType;
    QString CustomerRoomMark;
    TZenkoraDB* HotelConnection = nullptr;
    IPosIndicators* PosMainForm = nullptr;
    QString SelectedTableNo;
    QString DefaultRoomNo;
    QString DefaultDiscountRate;   // a whole number as text
    QString DefaultServiceRate;    // a whole number as text
    // The main currency; empty means the setting "TL"/"Ana Para Birimi" (default "TL").
    QString MainCurrency;
};

// The main currency of the values (read from the setting when they hold none).
QString MainCurrencyOf(const TOrderValues& v);

// The price type of a bill's URUNFIYATTIPI: its whole number, 1 when it is none; with
// clamp, a number above 5 is 1 as well.
int BillPriceType(const QString& urunFiyatTipi, bool clamp = true);

// The rate of a price's currency against the main currency: 1 for no currency or the
// main one; UsdRate for "USD", EuroRate for "Euro"; else ExchangeRate of the rate type
// on the date. The value as found: callers decide what a rate of 0 means.
double PriceCurrencyRate(const QString& currency, const TOrderValues& v, const QString& rateType,
                         const QDate& date);

// The happy-hour rule query for a product in a department. The time condition asks
// the database clock: today's weekday as a digit of GUNLER (1 = Monday .. 7 = Sunday)
// and the time of day between HBASSAAT and HBITSAAT. A window that crosses midnight
// (22:00-02:00) never matches; the rule tables are kept that way.
// The text is T-SQL; the connection translates it for the embedded engine.
QString HappyHourSql(qint64 stokId, const QString& departmentCode, bool always);

// The price with the happy-hour rule of the product applied: a non-zero HFIYAT is the
// price, else a non-zero HORAN makes it HORAN % of the price. Without a rule the price
// as given. A rule found shows the happy-hour indicator.
double HappyHourUygula(double price, qint64 stokId, const TOrderValues& v);

// Prices the current line of the lines dataset (in edit or insert) for its STOKID: the
// handler of a changed STOKID. The bill dataset gives URUNFIYATTIPI, TUR, TARIH, OMDKI
// and OMDINDORAN. A product that is not in STOK is refused with the error box.
void PriceLine(TDDSet& bill, TDDSet& line, const TOrderValues& v);

// The unit-price limit: refuses a unit price whose absolute value is above
// "Adisyon"/"Max Birim Fiyat" (default "1000").
void CheckUnitPrice(double unitPrice);

// Calculated fields of a line (TUTAR, INDTUTAR, IORAN, NBIRIMFIYAT); the bill's rates
// come from the bill dataset when it is open.
void CalcLineFields(TDDSet& line, const TDDSet* bill);
// Calculated fields of the product menu (FIYAT, FIYATDOVIZ) for the bill's price type.
void CalcMenuFields(TDDSet& menu, const QString& urunFiyatTipi);
// Calculated fields of the bill (TOPIND, USDTOPLAM, EUROTOPLAM). A rate of 0 gives an
// amount of 0.
void CalcBillFields(TDDSet& bill, const TOrderValues& v);

// --- Totals -----------------------------------------------------------------------------

struct TLineAmount {
    double Adet = 0;
    double BirimFiyat = 0;
    double IndOran = 0;   // a fraction
};

// The bill's rates and amounts as they stand, and what the totals make of them.
struct TBillTotals {
    double STOPLAM = 0;
    double INDTOPLAM = 0;
    double INDORAN = 0;       // percent
    double INDTUTAR = 0;
    double SERVISORAN = 0;    // percent
    double SERVISTUTAR = 0;
    double TOPLAM = 0;
};

// The totals rule on values: gross, line discounts, the bill discount kept when it is
// within 0.001 of its rate (else the rate's amount to 2 decimals), the service charge
// likewise (rounded to 2 decimals only with roundService), and the total.
TBillTotals ComputeBillTotals(const QList<TLineAmount>& lines, TBillTotals bill, bool roundService);

// Totals of the bill from all its lines. The lines' position is kept and their
// controls disabled meanwhile, also on error; the bill is put into edit when browsing.
void AdisyonToplamHesapla(TDDSet& bill, TDDSet& lines);
// The same on any two datasets, with the service charge rounded; the bill is posted,
// the lines' position is not restored.
void AdisyonToplamHesaplaFC(TDDSet& bill, TDDSet& lines);

// The rate of the bill discount that matches its amount (INDTUTAR over the lines' net),
// 0 when it cannot be computed.
double DiscountRateOfAmount(double indTutar, double sToplam, double indToplam);
// The service rate matching a service amount; false (nothing to change) when the base
// STOPLAM - INDTOPLAM - INDTUTAR is 0.
bool ServiceRateOfAmount(double servisTutar, double sToplam, double indToplam, double indTutar, double& rate);
// "Adisyon"/"Max Indirim Orani" (default "100") as a number (100 when it is none).
double MaxDiscountRate();

// --- Lines before post ---------------------------------------------------------------------

// The aqua-park datasets the line rules use: the guest row with its free-item
// allowances, and the picnic and menu product lists (STOKID columns).
struct TAquaParkSets {
    TDDSet* RezKisi = nullptr;     // tRezKisiAquaPark
    TDDSet* PiknikMenu = nullptr;  // tPiknikMenu
    TDDSet* PMenu = nullptr;       // tPMenu
};

// The line rules before a post: the cancellation text, the aqua-park free items and
// the zero quantity.
void LineBeforePost(TDDSet& line, const TOrderValues& v, const TAquaParkSets& aqua);
