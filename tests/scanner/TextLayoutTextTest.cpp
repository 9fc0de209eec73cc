/*
 * Checks the text layer under a layout run: decoding file bytes into lines, turning printer code
 * spans into characters, formatting numbers, fitting values to a width, and editing the line list.
 * The value functions are checked with tables of input and expected output. The line container is
 * checked against a plain QStringList that gets the same edits. What ties the cases together is
 * column position: a conversion or a fitted value must leave the text after it where the layout
 * drew it.
 */
#include "TextLayoutText.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Goes through char16_t so that codes from 0 to 255 each become one UTF-16 unit with no 8-bit
// decoding. C(0) is a string of length one holding NUL, not an empty string.
QString C(int code)
{
    return QString(QChar(char16_t(code)));
}

QString B(int n)
{
    return QString(n, u' ');
}

// ------------------------------------------------------------------ printer codes

struct CodeCase {
    const char* label;
    QString line;
    QString expected;
    // Expected return value: the number of spans with a bad group, each counted once however much
    // of it was left undecoded.
    int badSpans;
};

TEST(TextLayoutPrinterCodes, SpansBecomeTheirCharactersInFrontOfBlanks)
{
    // The rule behind the expected strings: a span becomes its decoded characters followed by as
    // many blanks as the span was long, brackets included. So the 8 characters of <027015> give
    // two codes and 8 blanks, and the line grows by two. Decoding of a span ends at its first bad
    // group: <027X15> keeps 27, while <02A015> keeps nothing, not even the valid 015.
    const CodeCase cases[] = {
        {"condensed", "<027015>AB", C(27) + C(15) + B(8) + "AB", 0},
        {"mid line keeps columns", "X<027071>Y", "X" + C(27) + C(71) + B(8) + "Y", 0},
        {"blanks inside dropped", "<0 27 015>", C(27) + C(15) + B(10), 0},
        {"two spans", "<027>x<015>", C(27) + B(5) + "x" + C(15) + B(5), 0},
        {"paper cut", "<029086066000>", C(29) + C(86) + C(66) + C(0) + B(14), 0},
        {"short last group read as a number", "<01>", C(1) + B(4), 0},
        {"255 is the last code", "<255>", C(255) + B(5), 0},
        {"empty span", "a<>b", "a" + B(2) + "b", 0},
        {"no closing bracket stays text", "Fiyat < 100", "Fiyat < 100", 0},
        {"closing before opening stays text", "a > b < c", "a > b < c", 0},
        // A decoded "<" (060) must not open a new span with the ">" further on.
        {"decoded bracket is not rescanned", "<060>abc>", "<" + B(5) + "abc>", 0},
        {"bad group keeps what was decoded", "<027X15>Z", C(27) + B(8) + "Z", 1},
        {"bad first group", "<02A015>", B(8), 1},
        {"code above 255 is a bad group", "<027300>", C(27) + B(8), 1},
        {"bad span does not stop later spans", "<ab><015>", B(4) + C(15) + B(5), 1},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The conversion edits its argument in place, so it gets a copy of the const case.
        QString line = c.line;
        EXPECT_EQ(ConvertPrinterCodesInLine(line), c.badSpans);
        EXPECT_EQ(line, c.expected);
    }
}

TEST(TextLayoutPrinterCodes, PrintedColumnsStayWhereTheLayoutDrewThem)
{
    const QString layout = "<027015>Masa [NO]  <027071>Toplam";
    QString line = layout;
    ConvertPrinterCodesInLine(line);
    // Control sequences take no print column: without them every text is where it was.
    QString printed = line;
    // The two-character branch has to come first. ESC also lies in the control range, so the other
    // order would remove it alone and leave its argument, such as the G of code 071, as a printed
    // column.
    printed.remove(QRegularExpression(QStringLiteral("\\x1b.|[\\x00-\\x1f]")));
    EXPECT_EQ(printed.indexOf("Masa"), layout.indexOf("Masa"));
    EXPECT_EQ(printed.indexOf("[NO]"), layout.indexOf("[NO]"));
    EXPECT_EQ(printed.indexOf("Toplam"), layout.indexOf("Toplam"));
}

// ------------------------------------------------------------------ numbers

TEST(TextLayoutNumbers, TurkishFormWithHalvesAwayFromZero)
{
    struct Case {
        double value;
        int decimals;
        const char* expected;
    };
    // Rounding has to carry into the grouping: 999.995 with two decimals becomes 1000.00 and so
    // gains a thousands dot. Halves move outward on both sides of zero, 2.5 to 3 and -2.5 to -3.
    const Case cases[] = {
        {1234.5, 0, "1.235"},
        {1234.5, 2, "1.234,50"},
        {0, 0, "0"},
        {0, 2, "0,00"},
        {-1234567.891, 2, "-1.234.567,89"},
        {1.005, 2, "1,01"},          // the half as printed, not the binary value below it
        {0.125, 2, "0,13"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {999.995, 2, "1.000,00"},
        {-0.001, 2, "0,00"},         // no minus on a zero
        {123, 3, "123,000"},
        {1e15, 0, "1.000.000.000.000.000"},
        {0.0012345, 3, "0,001"},
        {100, 0, "100"},
        {1000, 0, "1.000"},
    };
    for (const Case& c : cases) {
        // These cases have no label, so value and decimals name them. std::to_string shows six
        // decimals, which shortens 0.0012345 in the trace but not in the call.
        SCOPED_TRACE(std::to_string(c.value) + "/" + std::to_string(c.decimals));
        EXPECT_EQ(FormatTrNumber(c.value, c.decimals), QString::fromUtf8(c.expected));
    }
}

TEST(TextLayoutNumbers, FitToSpanCutsTextsAndStarsNumbers)
{
    struct Case {
        const char* label;
        QString value;
        int width;
        TSpanAlign align;
        // Decides what happens to a value wider than the span: a text loses its end, a number
        // becomes all stars, because a number with digits cut off would read as a different
        // amount.
        bool number;
        QString expected;
    };
    // Centring gives the odd blank to the right: "abc" in 6 has three to share, one before and two
    // after. Blanked brackets keep their place, so "a]b[c" is still five wide and gets two blanks
    // of padding in 7.
    const Case cases[] = {
        {"right number", "1.235", 12, TSpanAlign::Right, true, B(7) + "1.235"},
        {"number too wide", "1.234.567,89", 8, TSpanAlign::Right, true, "********"},
        {"number exactly wide", "1.234.567", 9, TSpanAlign::Right, true, "1.234.567"},
        {"text cut on the right", "Kebap Porsiyon", 5, TSpanAlign::Left, false, "Kebap"},
        {"left padded", "Su", 5, TSpanAlign::Left, false, "Su" + B(3)},
        {"centred even room", "ab", 6, TSpanAlign::Centre, false, "  ab  "},
        {"centred odd room", "abc", 6, TSpanAlign::Centre, false, " abc  "},
        {"brackets blanked", "a]b[c", 7, TSpanAlign::Left, false, "a b c  "},
        {"empty", "", 3, TSpanAlign::Right, false, B(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(FitToSpan(c.value, c.width, c.align, c.number), c.expected);
    }
}

// ------------------------------------------------------------------ files

TEST(TextLayoutFiles, AnsiUnlessABomSaysOtherwise)
{
    // Windows-1254: é 0xE9, € 0x80, ı 0xFD, ş 0xFE, ğ 0xF0, İ 0xDD.
    EXPECT_EQ(DecodeLayoutBytes(QByteArray("\xE9\x80\xFD\xFE\xF0\xDD")), QString::fromUtf8("é€ışğİ"));
    // The three leading bytes are the UTF-8 BOM. They choose the decoder and must not show up in
    // the text.
    EXPECT_EQ(DecodeLayoutBytes(QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("Café ş").toUtf8()),
              QString::fromUtf8("Café ş"));
    const QString text = QString::fromUtf8("Çay é");
    QByteArray le("\xFF\xFE");
    // Writes each UTF-16 unit low byte first, to match the FF FE mark: Ç, U+00C7, becomes C7 00.
    // The zero bytes are appended one by one because a string literal passed to QByteArray would
    // end at the first of them.
    for (QChar c : text)
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    EXPECT_EQ(DecodeLayoutBytes(le), text);
    // Without a BOM, UTF-8 bytes are taken as ANSI: the decision is the BOM's alone.
    EXPECT_EQ(DecodeLayoutBytes(QByteArray("\xC3\xA9")), QString::fromUtf8("Ã©"));
}

TEST(TextLayoutFiles, LinesSplitOnAnyLineEndAndNulSurvives)
{
    // A CR LF pair is one line end, and a line end after the last line adds no empty line. Empty
    // lines between others are kept, as the next check shows.
    EXPECT_EQ(SplitLayoutLines("a\r\nb\nc\r"), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(SplitLayoutLines("a\r\n\r\nb"), (QStringList{"a", "", "b"}));

    QTemporaryDir dir;
    const QString path = dir.filePath("T.RPF");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("Ba\xFEl\xFDk\r\n<000>x\r\n"));
    // Closing flushes the buffered bytes; the loader opens the file by its path and could
    // otherwise find it incomplete.
    f.close();
    QStringList lines;
    ASSERT_TRUE(LoadLayoutFile(path, lines));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QString::fromUtf8("Başlık"));
    QString second = lines[1];
    ConvertPrinterCodesInLine(second);
    // One NUL, five blanks for the five characters of <000>, and the x. A NUL treated as the end
    // of the string would make this shorter.
    EXPECT_EQ(second.size(), 7);
    EXPECT_EQ(second.at(0), QChar(0));

    EXPECT_FALSE(LoadLayoutFile(dir.filePath("YOK.RPF"), lines));
}

// ------------------------------------------------------------------ lines

// Every edit a run makes, anywhere in the list, against a plain list of strings: a
// line moved by a wrong offset shows as a neighbour's text, one character off.
TEST(TextLayoutLines, EditsLeaveEveryOtherLineAsItWas)
{
    // One edit in two forms, the first for the container under test and the second for the list
    // that shows what it should hold.
    struct Edit {
        const char* label;
        std::function<void(TLayoutLines&)> lines;
        std::function<void(QStringList&)> reference;
    };
    const QString row = QString::fromUtf8("Çorba      2   45,00");
    // The edits build on each other and their order matters: "take the last" expects the row that
    // the first edit appended, and the fixed indexes count on the lines inserted before them.
    const std::vector<Edit> edits = {
        {"append", [&](TLayoutLines& l) { l.append(row); }, [&](QStringList& r) { r.append(row); }},
        {"insert at the front", [](TLayoutLines& l) { l.insert(0, u"ilk"); }, [](QStringList& r) { r.insert(0, "ilk"); }},
        {"insert an empty line in the middle", [](TLayoutLines& l) { l.insert(2, QStringView()); },
         [](QStringList& r) { r.insert(2, QString()); }},
        {"written in place", [](TLayoutLines& l) { std::fill_n(l.insertRoom(3, 4), 4, QChar(u'ş')); },
         [](QStringList& r) { r.insert(3, QString(4, u'ş')); }},
        {"replace with a longer line", [](TLayoutLines& l) { l.replace(1, u"<027015> uzun satır"); },
         [](QStringList& r) { r[1] = QString::fromUtf8("<027015> uzun satır"); }},
        {"replace with a shorter line", [](TLayoutLines& l) { l.replace(4, u"k"); }, [](QStringList& r) { r[4] = "k"; }},
        {"replace with nothing", [](TLayoutLines& l) { l.replace(0, QStringView()); }, [](QStringList& r) { r[0].clear(); }},
        {"remove from the middle", [](TLayoutLines& l) { l.removeAt(3); }, [](QStringList& r) { r.removeAt(3); }},
        {"take the last", [&](TLayoutLines& l) { EXPECT_EQ(l.takeAt(l.size() - 1), row); },
         [](QStringList& r) { r.removeLast(); }},
        {"remove the first", [](TLayoutLines& l) { l.removeAt(0); }, [](QStringList& r) { r.removeAt(0); }},
        {"insert at the end", [&](TLayoutLines& l) { l.insert(l.size(), row); }, [&](QStringList& r) { r.append(row); }},
    };
    const QStringList start = {"{[A]}", "", QString::fromUtf8("Başlık"), "-- --", "son"};
    TLayoutLines lines(start);
    QStringList reference = start;
    ASSERT_EQ(lines.toStringList(), reference);
    for (const Edit& e : edits) {
        e.lines(lines);
        e.reference(reference);
        // ASSERT, because after one mismatch the later edits would start from different lists and
        // their failures would mean nothing.
        ASSERT_EQ(lines.toStringList(), reference) << e.label;
        ASSERT_EQ(lines.size(), reference.size()) << e.label;
        // Reads the lines singly as well, so that access by index is checked and not just the
        // conversion of the whole list.
        for (qsizetype i = 0; i < reference.size(); ++i)
            ASSERT_EQ(lines.at(i), reference.at(i)) << e.label << " line " << i;
    }
}

// A run reserves room for the rows it is about to write: reserving never changes
// what the lines hold, and lines added past the room still land in order.
TEST(TextLayoutLines, RoomReservedOrOutgrownKeepsTheLines)
{
    TLayoutLines lines(QStringList{"baş", "son"});
    lines.reserve(2, 8);
    QStringList reference = {"baş", "son"};
    EXPECT_EQ(lines.toStringList(), reference);
    for (int k = 0; k < 1000; ++k) {
        // The length varies from line to line: 7 gives an empty line, 13 gives "13" six times.
        const QString line = QString::number(k).repeated(k % 7);
        // Inserts before the last line, so "son" has to move on each pass and the new lines stay
        // in counting order behind "baş".
        lines.insert(lines.size() - 1, line);
        reference.insert(reference.size() - 1, line);
    }
    EXPECT_EQ(lines.toStringList(), reference);
    EXPECT_EQ(lines.first(), u"baş");
    EXPECT_EQ(lines.last(), u"son");
}

} // namespace
