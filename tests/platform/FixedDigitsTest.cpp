#include "FixedDigits.h"

#include <gtest/gtest.h>

namespace {

struct TDigitsCase {
    double value;
    int decimals;
    TDigitTies ties;
    const char* whole;
    const char* fraction;
};

// Amounts as a person reads them: 15 significant digits, then half away from zero at
// the decimal asked for; a value exactly half-way at the 15th digit follows its rule.
TEST(FixedDigits, RoundsAtFifteenDigitsAndThenAtTheDecimal)
{
    const TDigitsCase cases[] = {
        {0, 2, TDigitTies::Even, "0", "00"},
        {-0.0, 0, TDigitTies::Up, "0", ""},
        {1234.5, 0, TDigitTies::Even, "1235", ""},
        {-2.5, 0, TDigitTies::Even, "3", ""},
        {0.125, 2, TDigitTies::Even, "0", "13"},
        {0.004, 2, TDigitTies::Even, "0", "00"},
        {0.005, 2, TDigitTies::Even, "0", "01"},
        {0.0004, 0, TDigitTies::Even, "0", ""},
        {0.6, 0, TDigitTies::Up, "1", ""},
        {999.999, 2, TDigitTies::Even, "1000", "00"},
        {1.1, 20, TDigitTies::Even, "1", "10000000000000000000"},
        // 0.1 + 0.2 is 0.30000000000000004: the 17th digit is noise and goes.
        {0.1 + 0.2, 16, TDigitTies::Even, "0", "3000000000000000"},
        {1e20, 1, TDigitTies::Even, "100000000000000000000", "0"},
        {1.0 / 0.0, 2, TDigitTies::Even, "0", "00"},
        // Exactly half-way after the 15th digit: printf's rule keeps the even digit,
        // Qt's takes the larger one.
        {354906270071318.5, 0, TDigitTies::Even, "354906270071318", ""},
        {354906270071318.5, 0, TDigitTies::Up, "354906270071319", ""},
        {354906270071317.5, 1, TDigitTies::Even, "354906270071318", "0"},
        {354906270071317.5, 1, TDigitTies::Up, "354906270071318", "0"},
        {999999999999999.5, 0, TDigitTies::Up, "1000000000000000", ""},
    };
    for (const TDigitsCase& c : cases) {
        std::string whole, fraction;
        FixedDigits(c.value, c.decimals, whole, fraction, c.ties);
        EXPECT_EQ(whole, c.whole) << c.value << " to " << c.decimals;
        EXPECT_EQ(fraction, c.fraction) << c.value << " to " << c.decimals;
    }
}

} // namespace
