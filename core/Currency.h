#pragma once
// Exchange rates of the currency tables (DOVIZ, DOVIZISL) and their defaults, amounts
// in words, and the old/new lira conversion (its window: YTLCevir.h of the forms library).
#include <QDate>
#include <QString>

class TDDSet;

// The rate of the currency on the day from DOVIZISL. The rate type names the column:
// "KUR1".."KUR4" themselves, "KUR5".."KUR7" the central-bank columns MBDOVSATIS,
// MBEFALIS and MBEFSATIS (any letter case). An empty type is "KUR3"; a type that does
// not begin with "KUR" is replaced by the standard type setting Sistem/"Standart Kur
// Tipi" (default "KUR3"). An empty currency code gives 1; so do no row, a rate of 0,
// a failed query (reported by the runner) and a type that names no rate column.
double ExchangeRate(const QString& currencyCode, const QString& rateType, const QDate& date);

// The rate column a rate type names; empty when it names none.
QString RateColumnOfType(const QString& rateType);

// --- Currency tables' defaults ------------------------------------------------------------

// After the currencies dataset opened: when its statement has no WHERE and it holds no
// row, the currencies "TL", "USD", "EURO" and "GBP" are inserted in that order.
void DovizAfterOpen(TDDSet& currencies);
// A new rate row starts on the program date.
void KurNewRecord(TDDSet& rates);
// Binds the two rules above to the currency list (tDoviz), its rates (tDovizD) and the
// rate entry (tKurGir); any of them may be null.
void BindCurrencyDataSets(TDDSet* doviz, TDDSet* dovizD, TDDSet* kurGir);

// --- Amounts in words ---------------------------------------------------------------------

// The amount (rounded to a whole number, its last 15 digits) in Turkish words, each word
// with its leading blank as NumberToWords writes them; empty for 0 or less.
void TutarYaziyla(QString& text, double amount);
// The words of a group of three digits ("123" -> "yüz yirmi üç" joined as written).
void UcHaneYaziyla(const QString& threeDigits, QString& text);

// --- Old and new Turkish lira --------------------------------------------------------------

// An old-lira amount (whole number) in new kuruş: a million old lira is one new lira,
// half a new kuruş and more rounds up (1,234,567 -> 123; 1,235,000 -> 124).
qint64 OldLiraToNewKurus(qint64 oldLira);
// A new-lira amount written as a decimal text ("2,5" or "2.5"; at most 6 decimals
// count) in whole old lira (2,500,000); false when the text is no number.
bool NewLiraTextToOld(const QString& newLira, qint64& oldLira);
