#pragma once
// Text formatting with the rules of the original run-time library, over our own
// argument list. The format text is never handed to printf, so a format text that
// comes from the dictionary or from data cannot read memory it should not, and an
// argument is inserted as it stands: a "%" inside an argument is shown unchanged.
//
// A format specifier is  % [index:] [-] [width] [.precision] type  where index, width
// and precision are decimal numbers or "*" (taken from the next argument), "-"
// left-justifies within the width and type is one of
//   d  whole number; precision = the least number of digits (zero-padded)
//   u  whole number, negative ones as unsigned 32-bit
//   x  whole number in upper-case hexadecimal; precision as for d
//   f  fixed decimals (precision, default 2)
//   n  as f with thousand separators
//   e  scientific, "d.dddE+ddd" with precision significant digits (default 15)
//   g  the shorter of fixed and scientific with precision significant digits (default 15)
//   s  text; precision = the most characters shown
// "%%" gives "%". Numbers are rounded half away from zero on their shortest decimal
// form. An unknown type, a missing argument or an argument of the wrong kind throws
// EFormatError with the library's message. Whole numbers are accepted where a
// decimal is asked for, a whole decimal where a whole number is, and any value for
// %s (a null value as empty text).
#include <QChar>
#include <QString>
#include <QVariantList>
#include <stdexcept>

// The separators the program formats numbers with. Installations run with the
// Turkish regional settings: "," before the decimals and "." between thousands.
struct TFormatSettings {
    QChar DecimalSeparator = u',';
    QChar ThousandSeparator = u'.';
};

// The program-wide settings that Format uses; changeable at start-up.
TFormatSettings& ProgramFormatSettings();

// Raised where the run-time library raised its conversion error for a format.
class EFormatError : public std::runtime_error {
public:
    explicit EFormatError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromStdString(what()); }
};

QString Format(const QString& format, const QVariantList& args);
QString Format(const QString& format, const QVariantList& args, const TFormatSettings& settings);
