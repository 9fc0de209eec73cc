/*
 * Turns the bytes of a layout into lines, converts printer codes and fits values into spans, and
 * keeps the lines in one text buffer. Loading goes from bytes to decoded text to separate lines;
 * the helpers after that work on a single string and share no state. In TLayoutLines the state is
 * m_text with m_ends beside it: insertRoom, replace and removeAt move the tail through shiftFrom
 * and then correct their own line's entry, so between those two steps the ends do not match the
 * lines.
 */
#include "TextLayoutText.h"

#include "CodePage.h"
#include "FixedDigits.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>

#include <cmath>

namespace {

QString decodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace

// The byte order mark is sliced off so that it does not become a character of the first line.
// Without a mark the bytes are read as Windows-1254, even when they are UTF-8.
QString DecodeLayoutBytes(const QByteArray& bytes)
{
    const QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        return decodeWith(QStringConverter::Utf8, view.sliced(3));
    if (view.startsWith("\xFF\xFE"))
        return decodeWith(QStringConverter::Utf16LE, view.sliced(2));
    if (view.startsWith("\xFE\xFF"))
        return decodeWith(QStringConverter::Utf16BE, view.sliced(2));
    return DecodeCp1254(view);
}

QStringList SplitLayoutLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            // Skipping the LF of a pair keeps it from ending a second, empty line: "a\r\n\r\nb"
            // gives "a", "" and "b".
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// With the clause "B=2", "WHERE A=1" becomes "WHERE B=2 AND A=1". The clause must not be empty,
// because " AND " goes in regardless.
QString InsertAfterEveryWhere(const QString& sql, const QString& clause)
{
    const QString inserted = clause + QStringLiteral(" AND ");
    QString out = sql;
    qsizetype from = 0;
    for (qsizetype at = out.indexOf(QLatin1String("WHERE"), from); at >= 0;
         at = out.indexOf(QLatin1String("WHERE"), from)) {
        // Five letters and the character after them; the bound covers a statement that ends right
        // at "WHERE".
        const qsizetype pos = qMin(at + 6, out.size());
        out.insert(pos, inserted);
        from = pos + inserted.size();
    }
    return out;
}

bool LoadLayoutFile(const QString& path, QStringList& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    lines = SplitLayoutLines(DecodeLayoutBytes(file.readAll()));
    return true;
}

// "<027015>" becomes characters 27 and 15 followed by eight blanks, so the line grows by two
// characters that take no printed column. An empty "<>" turns into two blanks and does not count
// as bad.
int ConvertPrinterCodesInLine(QString& line)
{
    int badSpans = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = line.indexOf(u'<', from);
        if (open < 0)
            break;
        const qsizetype close = line.indexOf(u'>', open + 1);
        if (close < 0)
            break;   // a "<" with no later ">" stays text
        const qsizetype spanLength = close - open + 1;
        QString digits = line.mid(open + 1, spanLength - 2);
        digits.remove(u' ');

        QString codes;
        bool bad = false;
        for (qsizetype p = 0; p < digits.size(); p += 3) {
            const QString group = digits.mid(p, 3);
            bool allDigits = !group.isEmpty();
            for (QChar c : group)
                allDigits = allDigits && c >= u'0' && c <= u'9';
            // A last group shorter than three digits is accepted: "<27>" gives character 27.
            const int code = allDigits ? group.toInt() : -1;
            if (code < 0 || code > 255) {
                bad = true;
                break;
            }
            codes.append(QChar(char16_t(code)));
        }
        if (bad)
            ++badSpans;
        line.replace(open, spanLength, codes + QString(spanLength, u' '));
        // Going on behind the codes matters because a code can itself be "<" (060), which must not
        // open a new span.
        from = open + codes.size() + spanLength;
    }
    return badSpans;
}

QString FormatTrNumber(double value, int decimals)
{
    // Infinity and NaN have no digits to format, so they print as a plain "0" whatever decimals
    // asks for.
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // The decimal digits of the value as a person reads it (15 significant digits),
    // rounded half away from zero at the wanted decimal.
    return FixedNumberText(value, qBound(0, decimals, 15), u'.', u',', TDigitTies::Even);
}

namespace {

bool isControlCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u <= 0x9f);
}

} // namespace

QString PrintableText(QString value)
{
    // Most values hold no control character: they are handed back shared, not copied.
    const auto first = std::find_if(value.cbegin(), value.cend(), isControlCharacter);
    if (first == value.cend())
        return value;
    // The index is taken before data(), which may detach the string and leave the iterator
    // pointing into the old buffer.
    const qsizetype from = first - value.cbegin();
    QChar* data = value.data();
    for (qsizetype k = from; k < value.size(); ++k)
        if (isControlCharacter(data[k]))
            data[k] = u' ';
    return value;
}

void WriteSpan(QChar* out, QStringView value, int width, TSpanAlign align, bool isNumber)
{
    if (width <= 0)
        return;
    if (value.size() > width) {
        if (isNumber) {
            std::fill(out, out + width, QChar(u'*'));
            return;
        }
        value = value.left(width);
    }
    // Three characters centred in a width of 10 leave 7 free: 3 blanks go in front and 4 behind.
    const qsizetype room = width - value.size();
    const qsizetype lead = align == TSpanAlign::Right ? room : align == TSpanAlign::Centre ? room / 2 : 0;
    QChar* at = std::fill_n(out, lead, QChar(u' '));
    // Each character is replaced one for one, so the width holds. A bracket left in a value would
    // look like a placeholder to a later FindSpan on the line.
    for (const QChar c : value)
        *at++ = isControlCharacter(c) || c == u'[' || c == u']' ? QChar(u' ') : c;
    std::fill(at, out + width, QChar(u' '));
}

QString FitToSpan(const QString& value, int width, TSpanAlign align, bool isNumber)
{
    if (width <= 0)
        return QString();
    // The string starts uninitialised; that works because WriteSpan fills the full width on each
    // of its paths.
    QString v(width, Qt::Uninitialized);
    WriteSpan(v.data(), value, width, align, isNumber);
    return v;
}

// end is set only when a span is found. An opening bracket without a later "]" counts as no span.
int FindSpan(const QString& line, int from, int& end)
{
    const qsizetype open = line.indexOf(u'[', from);
    if (open < 0)
        return -1;
    const qsizetype close = line.indexOf(u']', open + 1);
    if (close < 0)
        return -1;
    end = int(close);
    return int(open);
}

bool RemoveAll(QString& text, const QString& what)
{
    if (!text.contains(what))
        return false;
    text.remove(what);
    return true;
}

// --- Lines ------------------------------------------------------------------------------

TLayoutLines::TLayoutLines(const QStringList& lines)
{
    // Counting the characters first lets both blocks be reserved once, before the lines are
    // appended.
    qsizetype chars = 0;
    for (const QString& line : lines)
        chars += line.size();
    reserve(lines.size(), chars);
    for (const QString& line : lines)
        append(line);
}

// i may equal size(), in which case no text moves. With "ab" and "cd" (ends 2, 4), shiftFrom(1, 3)
// moves "cd" to index 5 and makes the ends 2, 7.
void TLayoutLines::shiftFrom(qsizetype i, qsizetype delta)
{
    const qsizetype from = start(i);
    const qsizetype tail = m_text.size() - from;
    if (delta > 0) {
        m_text.resize(m_text.size() + delta);
        QChar* data = m_text.data();
        // Source and target overlap, so a move to the right copies from the back and a move to the
        // left from the front; otherwise the tail would overwrite itself.
        std::copy_backward(data + from, data + from + tail, data + from + delta + tail);
    } else if (delta < 0) {
        QChar* data = m_text.data();
        std::copy(data + from, data + from + tail, data + from + delta);
        m_text.truncate(m_text.size() + delta);
    }
    for (size_t k = size_t(i); k < m_ends.size(); ++k)
        m_ends[k] += delta;
}

// For ends 2, 4 and a new line of length 3 at index 1, the shift gives 2, 7 and the insertion 2,
// 5, 7. The room holds no meaningful text until the caller writes it.
QChar* TLayoutLines::insertRoom(qsizetype i, qsizetype length)
{
    const qsizetype at = start(i);
    shiftFrom(i, length);
    m_ends.insert(m_ends.begin() + i, at + length);
    return m_text.data() + at;
}

// line must not be a view into this object, since making the room can move the buffer under it.
void TLayoutLines::insert(qsizetype i, QStringView line)
{
    QChar* out = insertRoom(i, line.size());
    std::copy(line.begin(), line.end(), out);
}

void TLayoutLines::replace(qsizetype i, QStringView line)
{
    const qsizetype at = start(i);
    const qsizetype old = m_ends[size_t(i)] - at;
    if (line.size() != old)
        shiftFrom(i + 1, line.size() - old);
    // shiftFrom began at the next line, so this line's own end is still the old one and is set
    // here.
    m_ends[size_t(i)] = at + line.size();
    std::copy(line.begin(), line.end(), m_text.data() + at);
}

void TLayoutLines::removeAt(qsizetype i)
{
    const qsizetype length = m_ends[size_t(i)] - start(i);
    // Closing the gap copies the tail over the removed line; its entry in m_ends must go too, or
    // an empty line would remain.
    shiftFrom(i + 1, -length);
    m_ends.erase(m_ends.begin() + i);
}

QString TLayoutLines::takeAt(qsizetype i)
{
    // The text is copied out first because removeAt invalidates the view.
    QString line = at(i).toString();
    removeAt(i);
    return line;
}

void TLayoutLines::reserve(qsizetype moreLines, qsizetype moreChars)
{
    m_ends.reserve(m_ends.size() + size_t(qMax<qsizetype>(0, moreLines)));
    m_text.reserve(m_text.size() + qMax<qsizetype>(0, moreChars));
}

QStringList TLayoutLines::toStringList() const
{
    QStringList lines;
    lines.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        lines.append(at(i).toString());
    return lines;
}
