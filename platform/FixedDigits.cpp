#include "FixedDigits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string_view>

namespace {

// The value's first `count` significant digits, correctly rounded (ties to even), and
// the power of ten of the first one.
void leadingDigits(double magnitude, int count, std::string& digits, int& exponent)
{
    char buf[96];
    const auto written = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, count - 1);
    const char* end = written.ptr;
    const char* e = std::find(static_cast<const char*>(buf), end, 'e');
    digits.clear();
    digits.push_back(buf[0]);
    if (e > buf + 2)
        digits.append(buf + 2, size_t(e - (buf + 2)));
    exponent = 0;
    if (e < end) {
        const char* p = e + 1;
        if (*p == '+')
            ++p;
        std::from_chars(p, end, exponent);
    }
}

// Rounds the digits up in their last place; a carry out of the first adds a digit.
void roundUpLast(std::string& digits, int& exponent)
{
    long i = long(digits.size()) - 1;
    for (; i >= 0; --i) {
        if (digits[size_t(i)] == '9') {
            digits[size_t(i)] = '0';
        } else {
            ++digits[size_t(i)];
            return;
        }
    }
    digits.insert(digits.begin(), '1');
    ++exponent;
}

} // namespace

void FixedDigits(double value, int decimals, std::string& whole, std::string& fraction, TDigitTies ties)
{
    decimals = std::max(decimals, 0);
    const double magnitude = std::isfinite(value) ? std::fabs(value) : 0.0;

    // Most amounts are whole multiples of the last decimal kept (12.50, 3.00): when the
    // scaled value is a whole number below 10^15 it differs from the true one by at most
    // one part in 2^53, less than half a unit of the fifteenth digit, so its digits are
    // the ones the rounding below would give.
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    if (decimals < int(std::size(kPowers))) {
        const double scaled = magnitude * kPowers[decimals];
        if (scaled < 1e15 && scaled == std::floor(scaled)) {
            char buf[24] = {};
            const auto written = std::to_chars(buf, buf + sizeof buf, static_cast<unsigned long long>(scaled));
            std::string_view all(buf, size_t(written.ptr - buf));
            const size_t dec = size_t(decimals);
            if (all.size() <= dec) {
                whole.assign("0");
                fraction.assign(dec - all.size(), '0');
                fraction.append(all);
            } else {
                whole.assign(all.substr(0, all.size() - dec));
                fraction.assign(all.substr(all.size() - dec));
            }
            return;
        }
    }

    // Sixteen correctly rounded digits decide the fifteenth unless the sixteenth is a 5
    // (at most 4 or at least 6 tells on which side of half-way the rest lies, a carry
    // included); a 5 is read again with the tie rule.
    std::string digits;
    digits.reserve(48);
    int exponent = 0;
    leadingDigits(magnitude, 16, digits, exponent);
    if (digits[15] != '5') {
        const bool up = digits[15] > '5';
        digits.resize(15);
        if (up)
            roundUpLast(digits, exponent);
    } else if (ties == TDigitTies::Even) {
        leadingDigits(magnitude, 15, digits, exponent);
    } else {
        leadingDigits(magnitude, 40, digits, exponent);
        const bool up = digits[15] >= '5';
        digits.resize(15);
        if (up)
            roundUpLast(digits, exponent);
    }
    if (digits.size() > 15)   // a carry out of the first digit
        digits.resize(15);
    if (magnitude == 0) {
        digits = "0";
        exponent = 0;
    }

    // digits[0] stands for 10^exponent. Keep the digits down to 10^-decimals.
    const long keep = long(exponent) + 1 + decimals;
    if (keep < 0) {
        digits = "0";
        exponent = 0;
    } else {
        const bool up = keep < long(digits.size()) && digits[size_t(keep)] >= '5';
        if (keep < long(digits.size()))
            digits.resize(size_t(keep));
        if (up)
            roundUpLast(digits, exponent);
        if (digits.empty()) {   // nothing kept and no carry: zero
            digits = "0";
            exponent = 0;
        }
    }

    // Lay the digits out around the decimal point.
    const int intDigits = exponent + 1;
    if (intDigits <= 0)
        digits.insert(0, size_t(-intDigits + 1), '0');
    const size_t intLen = size_t(std::max(1, intDigits));
    if (digits.size() < intLen + size_t(decimals))
        digits.append(intLen + size_t(decimals) - digits.size(), '0');
    size_t firstDigit = 0;
    while (firstDigit + 1 < intLen && digits[firstDigit] == '0')
        ++firstDigit;
    whole.assign(digits, firstDigit, intLen - firstDigit);
    fraction.assign(digits, intLen, size_t(decimals));
}

QString FixedNumberText(double value, int decimals, QChar thousands, QChar point, TDigitTies ties)
{
    std::string whole, fraction;
    FixedDigits(value, decimals, whole, fraction, ties);
    const bool zero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;

    QString out;
    out.reserve(qsizetype(whole.size() + whole.size() / 3 + fraction.size() + 2));
    if (value < 0 && !zero)
        out.append(QLatin1Char('-'));
    const size_t n = whole.size();
    for (size_t i = 0; i < n; ++i) {
        if (!thousands.isNull() && i > 0 && (n - i) % 3 == 0)
            out.append(thousands);
        out.append(QLatin1Char(whole[i]));
    }
    if (!fraction.empty()) {
        out.append(point);
        out.append(QLatin1StringView(fraction.data(), qsizetype(fraction.size())));
    }
    return out;
}
