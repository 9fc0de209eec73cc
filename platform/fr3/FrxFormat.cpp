/*
 * Turns numbers, dates, booleans and text into what a report prints, and splits memo text into
 * lines. Apply lays a field's own separators over the caller's settings, then sends the value by
 * kind and type to the float mask, the percent pattern or the date mask; what none of them takes
 * ends in FrxValueToText. The float mask picks a section by sign and zero, and one helper lays out
 * digits and literals. Settings travel as arguments, and the statics held here are constants, so
 * calls need no order. A percent pattern that cannot be carried out throws EFrxError.
 */
#include "FrxFormat.h"

#include "FixedDigits.h"

#include "FrxObjects.h"

#include <QLocale>

#include <cmath>

namespace {

// Day zero of the day numbers: 0 is 1899-12-30 00:00 and 1.5 is 1899-12-31 12:00. Both conversions
// below must count from the same moment to undo each other.
const QDateTime& Epoch()
{
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return epoch;
}

// Tests the stored type, not whether the value would convert: the text "12" and a Bool are not
// numeric here, so Apply leaves them to its other branches.
bool IsNumericVariant(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Marks the values that can be read with toLongLong without a detour through double, which would
// lose digits above 2^53.
bool IsIntegerVariant(const QVariant& v)
{
    return IsNumericVariant(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

// Digits of |value| rounded to `decimals`, split into integer and fraction digits.
// Rounding is half away from zero on the number's 15 significant digits, as the
// layouts' own formatting does (2.25 -> "2.3", 0.125 -> "0.13"), not the binary
// round-half-even of printf.
void SplitFixed(double value, int decimals, QString& intPart, QString& fracPart)
{
    std::string whole, fraction;
    FixedDigits(value, decimals, whole, fraction, TDigitTies::Up);
    intPart = QString::fromLatin1(whole.data(), qsizetype(whole.size()));
    fracPart = QString::fromLatin1(fraction.data(), qsizetype(fraction.size()));
}

// Puts a separator wherever the digits still to come are a multiple of three: "1234567" has 6 left
// at i = 1 and 3 left at i = 4, giving 1,234,567. Pass bare digits, because a sign would be
// counted as one: "-123" would become "-,123".
QString Group(const QString& digits, QChar sep)
{
    if (sep.isNull())
        return digits;
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += digits[i];
    }
    return out;
}

QString FixedText(double value, int decimals, bool grouped, const TFrxFormatSettings& fs)
{
    return FixedNumberText(value, decimals, grouped ? fs.ThousandSeparator : QChar(), fs.DecimalSeparator,
                           TDigitTies::Up);
}

// Splits a FormatFloat mask into its ';' sections, quotes respected.
QStringList MaskSections(const QString& mask)
{
    // Quotes stay in the sections, since FormatFloatSection still has to tell literals from
    // placeholders. The result has at least one entry, even for an empty mask, so sections[0] can
    // be read without a check.
    QStringList sections;
    QString cur;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    sections << cur;
    return sections;
}

// Lays out the number without a sign, which is the caller's job. With "#,##0.00 TL" and 1234.5 the
// run is "#,##0.00", so grouping is on, with at least 1 integer digit and exactly 2 decimals:
// "1,234.50 TL" when the separators are comma and point.
QString FormatFloatSection(const QString& section, double value, const TFrxFormatSettings& fs)
{
    // Placeholder run: from the first to the last of 0 # . , ; literals before and after it.
    qsizetype first = -1, last = -1;
    QChar quote;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        // Quoted characters are passed over, so a 0 or # inside quotes neither starts nor extends
        // the run.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') || c == QLatin1Char(',')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // Drops the quotes that delimit a literal but keeps the other kind inside it: "it's" in double
    // quotes gives it's.
    auto literal = [](const QString& s) {
        QString out;
        QChar q;
        for (QChar c : s) {
            if (!q.isNull()) {
                if (c == q)
                    q = QChar();
                else
                    out += c;
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                q = c;
            } else {
                out += c;
            }
        }
        return out;
    };
    // A section without placeholders is plain text, and the value does not appear at all.
    if (first < 0)
        return literal(section);
    const QString run = section.mid(first, last - first + 1);
    const qsizetype dot = run.indexOf(QLatin1Char('.'));
    const QString intMask = dot < 0 ? run : run.left(dot);
    const QString fracMask = dot < 0 ? QString() : run.mid(dot + 1);
    // One comma anywhere before the point turns grouping on; its position does not matter.
    const bool grouped = intMask.contains(QLatin1Char(','));
    const int minInt = int(intMask.count(QLatin1Char('0')));
    const int minFrac = int(fracMask.count(QLatin1Char('0')));
    // Rounding goes to all places, 0 and # alike; the zeros that only # asked for come off
    // afterwards. "0.0##" with 1.5 gives the fraction "500", cut back to "5" and no further than
    // minFrac.
    const int maxFrac = minFrac + int(fracMask.count(QLatin1Char('#')));

    QString ip, fp;
    SplitFixed(value, maxFrac, ip, fp);
    while (fp.size() > minFrac && fp.endsWith(QLatin1Char('0')))
        fp.chop(1);
    // Without a 0 before the point a lone zero is left out: "#.00" shows 0.5 as ".50".
    if (ip == QLatin1String("0") && minInt == 0)
        ip.clear();
    // Padding comes before grouping so that the added zeros are grouped too: "0,000" shows 5 as
    // "0,005".
    while (ip.size() < minInt)
        ip.prepend(QLatin1Char('0'));
    QString number = grouped ? Group(ip, fs.ThousandSeparator) : ip;
    if (!fp.isEmpty())
        number += fs.DecimalSeparator + fp;
    return literal(section.left(first)) + number + literal(section.mid(last + 1));
}

} // namespace

double FrxDateTimeToNumber(const QDateTime& dt)
{
    // Rebuilding the value from its date and time drops its time zone, so it counts by its own
    // clock reading, as the epoch does.
    return double(Epoch().msecsTo(QDateTime(dt.date(), dt.time()))) / 86400000.0;
}

QDateTime FrxNumberToDateTime(double days)
{
    // Rounds to the nearest millisecond, because a fraction such as a third of a day is not exact
    // in binary and truncating could land one millisecond early.
    return Epoch().addMSecs(qint64(std::llround(days * 86400000.0)));
}

QString FrxFloatToStr(double value, const TFrxFormatSettings& fs)
{
    // Fifteen significant digits hide binary noise, so 0.1 + 0.2 prints as 0.3. Very large or
    // small values come out with an exponent.
    QString s = QString::number(value, 'g', 15);
    s.replace(QLatin1Char('.'), fs.DecimalSeparator);
    return s;
}

// With "0.00;(0.00);-", 5 prints as "5.00", -5 as "(5.00)" and 0 as "-". A missing or empty second
// or third section falls back to the first.
QString FrxFormatFloat(const QString& mask, double value, const TFrxFormatSettings& fs)
{
    if (mask.isEmpty())
        return FrxFloatToStr(value, fs);
    const QStringList sections = MaskSections(mask);
    // The negative section gets the positive amount and no minus is added: the section shows the
    // sign in its own way, such as brackets.
    if (value < 0 && sections.size() > 1 && !sections[1].isEmpty())
        return FormatFloatSection(sections[1], -value, fs);
    if (sections.size() > 2 && !sections[2].isEmpty()) {
        // "zero" is decided after rounding to the first section's decimals.
        const QString s0 = sections[0];
        const qsizetype dot = s0.indexOf(QLatin1Char('.'));
        // Counts the first section's places as FormatFloatSection does: "0.00;;-" has 2, so 0.004
        // becomes "0.00" and takes the third section.
        const int decimals = dot < 0 ? 0 : int(s0.mid(dot + 1).count(QLatin1Char('0')) + s0.mid(dot + 1).count(QLatin1Char('#')));
        if (QString::number(std::fabs(value), 'f', decimals).toDouble() == 0)
            return FormatFloatSection(sections[2], value, fs);
    }
    QString out = FormatFloatSection(sections[0], std::fabs(value), fs);
    if (value < 0 && !out.isEmpty()) {
        // A negative number that rounds to zero shows no sign.
        bool nonZero = false;
        for (QChar c : out)
            if (c.isDigit() && c != QLatin1Char('0'))
                nonZero = true;
        // The minus goes before the whole text, leading literals included: "$0.00" with -5 gives
        // "-$5.00".
        if (nonZero)
            out.prepend(QLatin1Char('-'));
    }
    return out;
}

// Fills the first placeholder and copies the text around it. "%-8.3d|" with 42 reads left
// alignment, width 8 and precision 3, and gives "042", five spaces and the bar.
QString FrxFormatPattern(const QString& pattern, const QVariant& value, const TFrxFormatSettings& fs)
{
    const qsizetype pct = pattern.indexOf(QLatin1Char('%'));
    if (pct < 0)
        return pattern;
    qsizetype i = pct + 1;
    // A doubled percent before the placeholder is a literal one; the rest is formatted as a
    // pattern of its own, so "%%%d" with 5 gives "%5".
    if (i < pattern.size() && pattern[i] == QLatin1Char('%'))
        return pattern.left(pct) + QLatin1Char('%') + FrxFormatPattern(pattern.mid(i + 1), value, fs);
    // [index:][-][width][.precision]type
    qsizetype j = i;
    // Leading digits may be an index or a width, and only a colon after them tells which. Without
    // one, i stays put and they are read again as the width. An index is skipped, as there is a
    // single value.
    while (j < pattern.size() && pattern[j].isDigit())
        ++j;
    if (j < pattern.size() && pattern[j] == QLatin1Char(':'))
        i = j + 1;
    bool leftAlign = false;
    if (i < pattern.size() && pattern[i] == QLatin1Char('-')) {
        leftAlign = true;
        ++i;
    }
    // -1 means no precision was given, which several types treat differently from an explicit 0.
    int width = 0, precision = -1;
    while (i < pattern.size() && pattern[i].isDigit())
        width = width * 10 + pattern[i++].digitValue();
    if (i < pattern.size() && pattern[i] == QLatin1Char('.')) {
        ++i;
        precision = 0;
        while (i < pattern.size() && pattern[i].isDigit())
            precision = precision * 10 + pattern[i++].digitValue();
    }
    if (i >= pattern.size())
        throw EFrxError(QStringLiteral("Format pattern \"%1\" has no type.").arg(pattern));
    const QChar type = pattern[i].toLower();
    QString text;
    bool ok = true;
    // Text that holds a number converts too, so "12.5" is accepted by the numeric types; ok is
    // what they check before using d.
    const double d = value.toDouble(&ok);
    switch (type.unicode()) {
    case 'd': case 'u': {
        if (!IsNumericVariant(value) && !ok)
            throw EFrxError(QStringLiteral("Format \"%1\" needs a number.").arg(pattern));
        // Integers bypass the double to keep all their digits; other values lose their fraction
        // toward zero, so 2.9 gives 2 and -2.9 gives -2.
        const qint64 n = IsIntegerVariant(value) ? value.toLongLong() : qint64(std::trunc(d));
        text = QString::number(qAbs(n));
        // For integers the precision is a minimum digit count. The sign is added after the
        // padding, so "%.3d" shows -5 as "-005".
        while (precision > 0 && text.size() < precision)
            text.prepend(QLatin1Char('0'));
        if (n < 0)
            text.prepend(QLatin1Char('-'));
        break;
    }
    case 'f': case 'n': case 'm':
        if (!ok)
            throw EFrxError(QStringLiteral("Format \"%1\" needs a number.").arg(pattern));
        // Two decimals unless the pattern says otherwise; n and m group the thousands, f does not.
        text = FixedText(d, precision < 0 ? 2 : precision, type != QLatin1Char('f'), fs);
        break;
    case 'g':
        if (!ok)
            throw EFrxError(QStringLiteral("Format \"%1\" needs a number.").arg(pattern));
        text = QString::number(d, 'g', precision <= 0 ? 15 : precision).replace(QLatin1Char('.'), fs.DecimalSeparator);
        break;
    case 'e':
        if (!ok)
            throw EFrxError(QStringLiteral("Format \"%1\" needs a number.").arg(pattern));
        // The precision counts significant digits while Qt counts those after the point, hence one
        // less: "%.3e" shows 1234.5 as 1.23E+03.
        text = QString::number(d, 'E', precision < 0 ? 14 : qMax(0, precision - 1)).replace(QLatin1Char('.'), fs.DecimalSeparator);
        break;
    case 'x':
        text = QString::number(value.toLongLong(), 16).toUpper();
        break;
    case 's':
        text = FrxValueToText(value, fs);
        // For text the precision is a maximum length: "%.3s" cuts "abcdef" to "abc".
        if (precision >= 0)
            text.truncate(precision);
        break;
    default:
        throw EFrxError(QStringLiteral("Format pattern \"%1\" has an unknown type.").arg(pattern));
    }
    // The width is a minimum, so longer text is kept whole.
    if (text.size() < width)
        text = leftAlign ? text.leftJustified(width) : text.rightJustified(width);
    if (pct == 0 && i + 1 == pattern.size())   // the pattern is the one placeholder ("%2.2n")
        return text;
    // Only the pattern's tail has its doubled percents reduced; those in the formatted value stay
    // as they are.
    return pattern.left(pct) + text + pattern.mid(i + 1).replace(QStringLiteral("%%"), QStringLiteral("%"));
}

// Reads the mask left to right in runs of one letter, upper or lower case, where the length of the
// run picks the form: on 3 April 2024 "d.mm.yy" gives 3.04.24.
QString FrxFormatDateTime(const QString& mask, const QDateTime& value, const TFrxFormatSettings& fs)
{
    // Without a mask, midnight counts as a date with no time and prints the date alone.
    if (mask.isEmpty())
        return FrxFormatDateTime(value.time() == QTime(0, 0) ? fs.ShortDateFormat : fs.ShortDateFormat + QLatin1Char(' ') + fs.LongTimeFormat,
                                 value, fs);
    // Day and month names are Turkish whatever the system locale or the settings.
    static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    bool afterHour = false;
    const qsizetype n = mask.size();
    auto run = [&](qsizetype i, QChar c) {
        qsizetype k = i;
        while (k < n && mask[k].toLower() == c)
            ++k;
        return int(k - i);
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = mask[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = mask.indexOf(c, i + 1);
            // A quote that is never closed takes the rest of the mask as literal text.
            out += mask.mid(i + 1, (end < 0 ? n : end) - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        // Tested before the single letters, or the m in it would be read as a month or minutes.
        if (mask.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 5;
            continue;
        }
        switch (lc.unicode()) {
        case 'c':
            // Unlike an empty mask, c prints the time even at midnight.
            out += FrxFormatDateTime(fs.ShortDateFormat + QLatin1Char(' ') + fs.LongTimeFormat, value, fs);
            ++i;
            break;
        case 'd': {
            const int k = run(i, lc);
            if (k == 1) out += QString::number(d.day());
            else if (k == 2) out += QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'));
            else if (k == 3) out += turkish.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else if (k == 4) out += turkish.dayName(d.dayOfWeek(), QLocale::LongFormat);
            else out += FrxFormatDateTime(fs.ShortDateFormat, value, fs);
            i += k;
            break;
        }
        case 'm': {
            const int k = run(i, lc);
            // After an hour, m or mm means minutes, and the flag is then cleared: "hh:mm dd.mm" at
            // 09:05 on 3 April gives "09:05 03.04". Three or more letters are a month name even
            // there.
            if (afterHour && k <= 2) {
                out += k == 1 ? QString::number(t.minute()) : QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0'));
            } else if (k == 1) out += QString::number(d.month());
            else if (k == 2) out += QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'));
            else if (k == 3) out += turkish.monthName(d.month(), QLocale::ShortFormat);
            else out += turkish.monthName(d.month(), QLocale::LongFormat);
            afterHour = false;
            i += k;
            break;
        }
        case 'y': {
            const int k = run(i, lc);
            out += k <= 2 ? QStringLiteral("%1").arg(d.year() % 100, 2, 10, QLatin1Char('0')) : QString::number(d.year());
            i += k;
            break;
        }
        case 'h': {
            const int k = run(i, lc);
            out += k == 1 ? QString::number(t.hour()) : QStringLiteral("%1").arg(t.hour(), 2, 10, QLatin1Char('0'));
            afterHour = true;
            i += k;
            break;
        }
        case 'n': {
            const int k = run(i, lc);
            out += k == 1 ? QString::number(t.minute()) : QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0'));
            i += k;
            break;
        }
        case 's': {
            const int k = run(i, lc);
            out += k == 1 ? QString::number(t.second()) : QStringLiteral("%1").arg(t.second(), 2, 10, QLatin1Char('0'));
            i += k;
            break;
        }
        case 'z': {
            const int k = run(i, lc);
            // Three or more letters pad to three digits, so 7 ms prints as "007"; fewer print it
            // as "7".
            out += k >= 3 ? QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0')) : QString::number(t.msec());
            i += k;
            break;
        }
        case 't': {
            const int k = run(i, lc);
            out += FrxFormatDateTime(k == 1 ? QStringLiteral("hh:nn") : fs.LongTimeFormat, value, fs);
            i += k;
            break;
        }
        default:
            out += c;
            ++i;
        }
    }
    return out;
}

// The plain text of a value with no format of its own. Null and invalid values print as nothing,
// not as 0 or False.
QString FrxValueToText(const QVariant& value, const TFrxFormatSettings& fs)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double: case QMetaType::Float:
        return FrxFloatToStr(value.toDouble(), fs);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return FrxFormatDateTime(fs.ShortDateFormat, QDateTime(value.toDate(), QTime(0, 0)), fs);
    case QMetaType::QTime:
        // The day is only there to make a full date-time for the formatter.
        return FrxFormatDateTime(fs.LongTimeFormat, QDateTime(QDate(1899, 12, 30), value.toTime()), fs);
    case QMetaType::QDateTime:
        return FrxFormatDateTime(QString(), value.toDateTime(), fs);
    default:
        return value.toString();
    }
}

QString TFrxDisplayFormat::Apply(const QVariant& value, const TFrxFormatSettings& base) const
{
    // Works on a copy, so a field's own separators do not reach the caller's settings. They still
    // apply to the plain text fallback at the end.
    TFrxFormatSettings fs = base;
    if (!DecimalSeparator.isNull())
        fs.DecimalSeparator = DecimalSeparator;
    if (!ThousandSeparator.isNull())
        fs.ThousandSeparator = ThousandSeparator;
    switch (Kind) {
    case Numeric:
        if (IsNumericVariant(value)) {
            // A percent sign anywhere selects the pattern syntax; otherwise the string is a float
            // mask, where an empty one means plain digits.
            if (FormatStr.contains(QLatin1Char('%')))
                return FrxFormatPattern(FormatStr, value, fs);
            return FrxFormatFloat(FormatStr, value.toDouble(), fs);
        }
        break;
    case DateTime:
        if (value.typeId() == QMetaType::QDateTime)
            return FrxFormatDateTime(FormatStr, value.toDateTime(), fs);
        if (value.typeId() == QMetaType::QDate)
            return FrxFormatDateTime(FormatStr.isEmpty() ? fs.ShortDateFormat : FormatStr, QDateTime(value.toDate(), QTime(0, 0)), fs);
        // An empty format must be replaced here: the formatter's own default would print the
        // filler date of 1899 with the time.
        if (value.typeId() == QMetaType::QTime)
            return FrxFormatDateTime(FormatStr.isEmpty() ? fs.LongTimeFormat : FormatStr,
                                     QDateTime(QDate(1899, 12, 30), value.toTime()), fs);
        if (IsNumericVariant(value))
            return FrxFormatDateTime(FormatStr, FrxNumberToDateTime(value.toDouble()), fs);
        break;
    case Boolean:
        if (value.typeId() == QMetaType::Bool || IsNumericVariant(value)) {
            // The false text comes first: "No,Yes" prints False as No and True as Yes. Unless
            // there are exactly two parts, the value prints as plain text.
            const QStringList parts = FormatStr.split(QLatin1Char(','));
            if (parts.size() == 2)
                return value.toBool() ? parts[1] : parts[0];
        }
        break;
    case Text:
        break;
    }
    return FrxValueToText(value, fs);
}

// One final line break ends the last line and does not open another: "a\n" is one line, "a\n\n" is
// two, the second empty.
QStringList FrxMemoLines(const QString& text)
{
    // Splitting an empty text would give one empty line, but it has to count as none.
    if (text.isEmpty())
        return {};
    QString t = text;
    // The pair goes first; replacing single returns before it would turn each CR LF into two
    // breaks.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
