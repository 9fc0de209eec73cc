#pragma once
// Exchange rates of the currency tables (DOVIZ, DOVIZISL).
#include <QDate>
#include <QString>

// The rate of the currency on the day from DOVIZISL. The rate type names the column:
// "KUR1".."KUR4" themselves, "KUR5".."KUR7" the central-bank columns MBDOVSATIS,
// MBEFALIS and MBEFSATIS (any letter case). An empty type is "KUR3"; a type that does
// not begin with "KUR" is replaced by the standard type setting Sistem/"Standart Kur
// Tipi" (default "KUR3"). An empty currency code gives 1; so do no row, a rate of 0,
// a failed query (reported by the runner) and a type that names no rate column.
double ExchangeRate(const QString& currencyCode, const QString& rateType, const QDate& date);

// The rate column a rate type names; empty when it names none.
QString RateColumnOfType(const QString& rateType);
