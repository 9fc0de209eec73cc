#pragma once
// The decimal digits of a number as a person reads it: its 15 significant digits (what
// a double holds reliably), rounded half away from zero at the wanted decimal. Shared
// by the text layouts and the report engine's number formats, which print every
// amount of a list through it.
#include <QChar>
#include <QString>

#include <string>

// How a value lying exactly half-way between two 15-digit numbers is taken to 15 digits:
// to the even one (the C library's printf) or to the larger one (Qt's number texts).
// Each printing path keeps the rule it has always printed with.
enum class TDigitTies { Even, Up };

// Whole part without leading zeros ("0" at least) and exactly `decimals` digits after
// the point, of the value's magnitude; a value that is not finite gives zero.
void FixedDigits(double value, int decimals, std::string& whole, std::string& fraction,
                 TDigitTies ties = TDigitTies::Even);

// The value as text: a minus unless it shows as zero, the whole part grouped by threes
// when a thousands separator is given (a null QChar: none), and the decimals after the
// decimal separator.
QString FixedNumberText(double value, int decimals, QChar thousands, QChar point, TDigitTies ties);
