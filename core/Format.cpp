/*
 * Builds text by walking the format once, copying plain characters and replacing each specifier
 * with a converted argument. A specifier yields its index, width and precision first, then its
 * value, which goes through one of the converters and is padded. The decimal converters work on
 * plain digit strings and put in the separators from the settings last, so the separators have no
 * part in rounding. One argument cursor runs through the whole call. A mismatch between format and
 * arguments leaves by EFormatError, so no half-built text is returned.
 */
#include "Format.h"

#include <QLocale>
#include <QMetaType>
#include <cmath>
#include <cstdio>
#include <limits>

// Hands out the one shared object by reference, so a change made through it applies to every later
// Format call that passes no settings of its own.
TFormatSettings& ProgramFormatSettings()
{
    static TFormatSettings settings;
    return settings;
}

QString Format(const QString& format, const QVariantList& args)
{
    return Format(format, args, ProgramFormatSettings());
}

namespace {

[[noreturn]] void InvalidFormat(const QString& format)
{
    throw EFormatError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
}

[[noreturn]] void ArgumentMissing(const QString& format)
{
    throw EFormatError(QStringLiteral("No argument for format '%1'").arg(format));
}

// Booleans and text are not listed, so %d refuses them even where QVariant could convert them.
bool IsWholeType(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool IsDecimalType(const QVariant& v)
{
    const int id = v.metaType().id();
    return id == QMetaType::Double || id == QMetaType::Float;
}

// Whether the whole number was held in 64 bits (the hexadecimal form of a negative
// number depends on it).
bool IsWide(const QVariant& v)
{
    const int id = v.metaType().id();
    return id == QMetaType::LongLong || id == QMetaType::ULongLong;
}

qint64 WholeArg(const QVariant& v, const QString& format)
{
    if (IsWholeType(v)) {
        if (v.metaType().id() == QMetaType::ULongLong)
            return static_cast<qint64>(v.toULongLong());
        return v.toLongLong();
    }
    if (IsDecimalType(v)) {
        const double d = v.toDouble();
        // The bound stays just under the largest qint64, about 9.22e18, because casting a larger
        // double is undefined.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
            return static_cast<qint64>(d);
    }
    InvalidFormat(format);
}

double DecimalArg(const QVariant& v, const QString& format)
{
    if (IsDecimalType(v) || IsWholeType(v))
        return v.toDouble();
    InvalidFormat(format);
}

// The digits of |value| in plain decimal notation with exactly `decimals` decimals,
// rounded half away from zero on the value's shortest decimal form.
QString FixedDigits(double value, int decimals)
{
    // Works on the shortest text that reads back as the same double, not on the binary value. So
    // 2.345 with 2 decimals is seen as "2.345" and gives "2.35", even if the stored number lies
    // slightly below that.
    QString plain = QString::number(std::fabs(value), 'f', QLocale::FloatingPointShortest);
    qsizetype point = plain.indexOf(u'.');
    QString intPart = point < 0 ? plain : plain.left(point);
    QString fracPart = point < 0 ? QString() : plain.mid(point + 1);
    if (fracPart.size() <= decimals) {
        fracPart += QString(decimals - fracPart.size(), u'0');
    } else {
        const bool roundUp = fracPart.at(decimals) >= u'5';
        fracPart.truncate(decimals);
        if (roundUp) {
            // The carry runs from the right over both parts joined without the point. With 9.995
            // and 2 decimals, "999" becomes "000", the index drops below 0, a "1" is put in front,
            // and "1000" is split again into "10" and "00".
            QString all = intPart + fracPart;
            qsizetype i = all.size() - 1;
            while (i >= 0) {
                if (all.at(i) == u'9') {
                    all[i] = u'0';
                    --i;
                } else {
                    all[i] = QChar(all.at(i).unicode() + 1);
                    break;
                }
            }
            if (i < 0)
                all.prepend(u'1');
            intPart = all.left(all.size() - decimals);
            fracPart = all.right(decimals);
        }
    }
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    return decimals > 0 ? intPart + u'.' + fracPart : intPart;
}

// A separator goes in wherever the count of digits still to come is a multiple of three, except at
// the front: "1234567" gets one at positions 1 and 4. Expects digits only, without a sign.
QString GroupThousands(const QString& intPart, QChar separator)
{
    QString out;
    const qsizetype n = intPart.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out.append(separator);
        out.append(intPart.at(i));
    }
    return out;
}

// Looks for "." and not the configured separator, so it must be given the digits as FixedDigits
// returns them.
bool AllZero(const QString& digits)
{
    for (QChar c : digits)
        if (c != u'0' && c != u'.')
            return false;
    return true;
}

QString NonFinite(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

QString FormatFixed(double value, int decimals, bool thousands, const TFormatSettings& fs)
{
    if (!std::isfinite(value))
        return NonFinite(value);
    const QString digits = FixedDigits(value, decimals);
    qsizetype point = digits.indexOf(u'.');
    QString intPart = point < 0 ? digits : digits.left(point);
    if (thousands)
        intPart = GroupThousands(intPart, fs.ThousandSeparator);
    QString out = intPart;
    if (point >= 0)
        out += fs.DecimalSeparator + digits.mid(point + 1);
    // The sign is decided after rounding: -0.001 with 2 decimals has the digits "0.00" and is
    // shown without a minus.
    if (value < 0 && !AllZero(digits))
        out.prepend(u'-');
    return out;
}

// Mantissa digits (significant, without point) and the decimal exponent of |value|
// rounded to `precision` significant digits.
void Significant(double value, int precision, QString& digits, int& exponent)
{
    char buf[64];
    // The %e form has one digit before the point, so precision - 1 decimals give precision
    // significant digits. 1234 with precision 3 prints "1.23e+03", which splits into digits "123"
    // and exponent 3. Precision must be at least 1; the callers' limit of 18 keeps the text well
    // inside the buffer.
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(value));
    const QString text = QString::fromLatin1(buf);
    const qsizetype e = text.indexOf(u'e');
    digits = text.left(e).remove(u'.');
    exponent = text.mid(e + 1).toInt();
}

// At least three exponent digits with a sign: 3 gives "E+003".
QString ExponentText(int exponent)
{
    QString num = QString::number(std::abs(exponent));
    if (num.size() < 3)
        num.prepend(QString(3 - num.size(), u'0'));
    return QStringLiteral("E") + (exponent < 0 ? u'-' : u'+') + num;
}

// With "," as decimal separator, 1250 at precision 3 becomes "1,25E+003". Trailing zeros stay,
// unlike in FormatGeneral.
QString FormatScientific(double value, int precision, const TFormatSettings& fs)
{
    if (!std::isfinite(value))
        return NonFinite(value);
    QString digits;
    int exponent = 0;
    Significant(value, precision, digits, exponent);
    QString out = digits.left(1);
    if (digits.size() > 1)
        out += fs.DecimalSeparator + digits.mid(1);
    out += ExponentText(value == 0 ? 0 : exponent);
    if (value < 0)
        out.prepend(u'-');
    return out;
}

QString FormatGeneral(double value, int precision, const TFormatSettings& fs)
{
    if (!std::isfinite(value))
        return NonFinite(value);
    if (value == 0)
        return QStringLiteral("0");
    QString digits;
    int exponent = 0;
    Significant(value, precision, digits, exponent);
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);
    QString out;
    // The exponent decides the form. At precision 15, 1e15 turns scientific as "1E+015", while
    // 0.00001234 has exponent -5 and is still written out in full.
    if (exponent >= precision || exponent < -5) {
        out = digits.left(1);
        if (digits.size() > 1)
            out += fs.DecimalSeparator + digits.mid(1);
        out += ExponentText(exponent);
    } else if (exponent >= 0) {
        // Trailing zeros were stripped above, so those that belong to the whole part are put back:
        // 1500 arrives as "15" with exponent 3 and gets two zeros.
        QString intPart = digits.left(exponent + 1);
        if (intPart.size() < exponent + 1)
            intPart += QString(exponent + 1 - intPart.size(), u'0');
        out = intPart;
        if (digits.size() > exponent + 1)
            out += fs.DecimalSeparator + digits.mid(exponent + 1);
    } else {
        // An exponent of -3 needs two zeros after the separator before the first significant
        // digit.
        out = QStringLiteral("0") + fs.DecimalSeparator + QString(-exponent - 1, u'0') + digits;
    }
    if (value < 0)
        out.prepend(u'-');
    return out;
}

// A minDigits of -1, the mark for no precision given, adds nothing; 255 in base 16 with 4 gives
// "00FF".
QString ZeroPadded(quint64 magnitude, int base, int minDigits)
{
    QString digits = QString::number(magnitude, base).toUpper();
    if (minDigits > digits.size())
        digits.prepend(QString(minDigits - digits.size(), u'0'));
    return digits;
}

} // namespace

QString Format(const QString& format, const QVariantList& args, const TFormatSettings& fs)
{
    QString out;
    qsizetype argIndex = 0;
    const qsizetype n = format.size();
    qsizetype i = 0;

    // Returns a reference into args and moves the cursor on, so each call uses up an argument,
    // including those made for "*".
    auto nextArg = [&]() -> const QVariant& {
        if (argIndex >= args.size())
            ArgumentMissing(format);
        return args.at(argIndex++);
    };
    // A decimal number or "*" at i; -1 when neither is there.
    auto readNumber = [&]() -> int {
        if (i < n && format.at(i) == u'*') {
            ++i;
            const QVariant& v = nextArg();
            if (!IsWholeType(v))
                InvalidFormat(format);
            return v.toInt();
        }
        if (i >= n || !format.at(i).isDigit())
            return -1;
        qint64 value = 0;
        while (i < n && format.at(i).isDigit()) {
            value = value * 10 + format.at(i).digitValue();
            // Checked at every digit, so a long run of digits throws before the number can
            // overflow.
            if (value > 100000)
                InvalidFormat(format);
            ++i;
        }
        return static_cast<int>(value);
    };

    while (i < n) {
        const QChar c = format.at(i);
        if (c != u'%') {
            out.append(c);
            ++i;
            continue;
        }
        ++i;
        if (i >= n)
            InvalidFormat(format);
        if (format.at(i) == u'%') {
            out.append(u'%');
            ++i;
            continue;
        }

        // This first number may be an index or a width; only a following ":" tells. In "%1:8s" it
        // is the index, in "%8s" the width.
        int number = readNumber();
        if (i < n && format.at(i) == u':') {
            if (number < 0)
                InvalidFormat(format);
            // The cursor moves for good: after "%1:s" a plain "%s" takes argument 2.
            argIndex = number;
            ++i;
            number = -1;
        }
        bool left = false;
        if (number < 0 && i < n && format.at(i) == u'-') {
            left = true;
            ++i;
        }
        int width = number >= 0 ? number : readNumber();
        int precision = -1;
        if (i < n && format.at(i) == u'.') {
            ++i;
            precision = readNumber();
            if (precision < 0)
                precision = 0;
        }
        if (i >= n)
            InvalidFormat(format);
        const QChar type = format.at(i).toLower();
        ++i;

        QString piece;
        switch (type.unicode()) {
        case u'd': {
            const qint64 v = WholeArg(nextArg(), format);
            // Negating in unsigned arithmetic also covers the smallest qint64, whose positive
            // counterpart does not fit a signed 64-bit number.
            const quint64 magnitude = v < 0 ? quint64(0) - quint64(v) : quint64(v);
            piece = ZeroPadded(magnitude, 10, precision);
            if (v < 0)
                piece.prepend(u'-');
            break;
        }
        case u'u': {
            const QVariant& arg = nextArg();
            qint64 v = WholeArg(arg, format);
            quint64 magnitude = v < 0 && !IsWide(arg) ? quint64(quint32(qint32(v))) : quint64(v);
            piece = ZeroPadded(magnitude, 10, precision);
            break;
        }
        case u'x': {
            const QVariant& arg = nextArg();
            const qint64 v = WholeArg(arg, format);
            // An int of -1 gives FFFFFFFF, a 64-bit -1 gives sixteen F digits.
            const quint64 bits = IsWide(arg) ? quint64(v) : quint64(quint32(qint32(v)));
            piece = ZeroPadded(bits, 16, precision);
            break;
        }
        case u'f':
            piece = FormatFixed(DecimalArg(nextArg(), format), precision < 0 ? 2 : std::min(precision, 18), false, fs);
            break;
        case u'n':
            piece = FormatFixed(DecimalArg(nextArg(), format), precision < 0 ? 2 : std::min(precision, 18), true, fs);
            break;
        case u'e':
            // Significant needs at least one digit, so a precision of 0 falls back to 15 just like
            // a missing one.
            piece = FormatScientific(DecimalArg(nextArg(), format), precision < 1 ? 15 : std::min(precision, 18), fs);
            break;
        case u'g':
            piece = FormatGeneral(DecimalArg(nextArg(), format), precision < 1 ? 15 : std::min(precision, 18), fs);
            break;
        case u's': {
            const QVariant& arg = nextArg();
            if (arg.isValid() && !arg.isNull() && !arg.canConvert<QString>())
                InvalidFormat(format);
            piece = arg.isValid() ? arg.toString() : QString();
            if (precision >= 0 && piece.size() > precision)
                piece.truncate(precision);
            break;
        }
        default:
            InvalidFormat(format);
        }

        // Width only pads; a longer piece goes out whole.
        if (width > piece.size())
            piece = left ? piece.leftJustified(width, u' ') : piece.rightJustified(width, u' ');
        out.append(piece);
    }
    return out;
}
