#pragma once
// The string work of the text layouts: reading layout files, printer codes, Turkish
// number text and fitting a value into a placeholder's span. No dataset and no
// program state here, so every rule can be checked on plain strings.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// Layout files from existing installations are ANSI (Windows-1254); newer ones may be
// UTF-8 or UTF-16 with a BOM.
QString DecodeLayoutBytes(const QByteArray& bytes);
// Splits on CR LF, LF or CR; a final line end gives no extra empty line.
QStringList SplitLayoutLines(const QString& text);
// False when the file cannot be read.
bool LoadLayoutFile(const QString& path, QStringList& lines);

// The report criteria clause in a statement: clause + " AND " right after the character
// that follows every "WHERE" (upper case, as written; subqueries too), so the criteria
// are ANDed in front of each existing condition. The inserted text is not searched
// again; a statement without "WHERE" is given back as it is.
QString InsertAfterEveryWhere(const QString& sql, const QString& clause);

// Converts every "<ddd...>" span of the line into the characters it names (three
// decimal digits per character), keeping the printed columns: the span becomes blanks
// and the characters go in front of them. Scanning goes on after each converted span.
// Returns the number of spans with a bad group (not a number, or above 255); of those
// the characters decoded before the bad group are kept.
int ConvertPrinterCodesInLine(QString& line);

// The number in Turkish form: "." between thousands, "," before the decimals; a half
// at the last decimal rounds away from zero (on the number as printed with 15
// significant digits); a value that rounds to zero shows no minus sign.
QString FormatTrNumber(double value, int decimals);

// A value from data as it may stand in a printed line: every control character (C0,
// DEL, C1) becomes a blank. Printer commands come only from the layout's own "<...>"
// codes; a product, waiter or table name can never reset the printer, cut the paper or
// open the cash drawer.
QString PrintableText(QString value);

enum class TSpanAlign { Left, Right, Centre };

// The value as it goes into a span of the given width: a number too wide prints as
// "*" across the span (a cut number would read as a plausible wrong amount); a text
// too wide is cut on the right. Right: blanks in front; centred: blanks in front up to
// half the free room; then blanks behind to the width. "[" and "]" become blanks, and
// so do control characters (PrintableText).
QString FitToSpan(const QString& value, int width, TSpanAlign align, bool isNumber);
// The same written over exactly width characters at out, with nothing allocated.
void WriteSpan(QChar* out, QStringView value, int width, TSpanAlign align, bool isNumber);

// Index of the first placeholder span ("[" .. the next "]") at or after from; -1 when
// there is none. end receives the index of the "]".
int FindSpan(const QString& line, int from, int& end);

// Removes every occurrence of what from text; true when there was one.
bool RemoveAll(QString& text, const QString& what);

// The lines of a filled layout, held compactly: every character in one buffer and the
// end of each line beside it. A list of hundreds of thousands of lines is then two
// blocks of memory written in order, not one allocation per line scattered over the
// heap, and a line is written straight into its place. Edits move the lines after the
// one edited; a run edits only the line it is on, with few layout lines after it.
class TLayoutLines {
public:
    TLayoutLines() = default;
    TLayoutLines(const QStringList& lines);   // NOLINT: a layout is given as its lines

    qsizetype size() const { return qsizetype(m_ends.size()); }
    bool isEmpty() const { return m_ends.empty(); }
    // Views into the buffer: valid until the next change.
    QStringView at(qsizetype i) const { return QStringView(m_text).sliced(start(i), m_ends[size_t(i)] - start(i)); }
    QStringView operator[](qsizetype i) const { return at(i); }
    QStringView first() const { return at(0); }
    QStringView last() const { return at(size() - 1); }

    void append(QStringView line) { insert(size(), line); }
    void insert(qsizetype i, QStringView line);
    // A new line of the given length at i, to be written by the caller through the
    // pointer returned (valid until the next change).
    QChar* insertRoom(qsizetype i, qsizetype length);
    void replace(qsizetype i, QStringView line);
    void removeAt(qsizetype i);
    QString takeAt(qsizetype i);
    // Room for that many more lines and characters.
    void reserve(qsizetype moreLines, qsizetype moreChars);

    QStringList toStringList() const;

private:
    qsizetype start(qsizetype i) const { return i == 0 ? 0 : m_ends[size_t(i - 1)]; }
    // Moves the text from the start of line i on by delta characters (the room is
    // made or dropped just before it) and the ends of line i and after with it.
    void shiftFrom(qsizetype i, qsizetype delta);

    QString m_text;
    std::vector<qsizetype> m_ends;   // end of line k in m_text; line k starts where k-1 ends
};
