/*
 * Drives Format with a table of format texts, arguments and expected results, checks its error and
 * its separator settings in tests of their own, and runs a second table through FoldTurkish. Each
 * table row becomes a separate test case whose body makes one call and compares one text. Rows
 * that pass no settings rely on the process-wide ProgramFormatSettings holding a decimal comma and
 * a thousands full stop, so the test that changes them has to put them back.
 */
#include "Format.h"
#include "TextHelpers.h"

#include <gtest/gtest.h>

namespace {

struct FormatCase {
    const char* format;
    QVariantList args;
    const char* expected;
};

class FormatTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTable, GivesTheLibraryText)
{
    const FormatCase& c = GetParam();
    // The cases are only numbered in the test names, so the format text is streamed to show which
    // row failed.
    EXPECT_EQ(Format(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.expected)) << c.format;
}

// The double nearest to 2.675 lies just below it, so rounding the binary value would give 2,67;
// the expected 2,68 needs rounding on the decimal digits. In "%1:s %0:s %s" an index also moves
// the position: after argument 0 the plain %s takes argument 1, hence "b a b". "%*d" takes its
// width, 5, from the list before the value 42.
INSTANTIATE_TEST_SUITE_P(
    FormatSpecifiers, FormatTable,
    ::testing::Values(
        // Text, width, precision, justification.
        FormatCase{"%s", {QStringLiteral("abc")}, "abc"},
        FormatCase{"[%6s]", {QStringLiteral("abc")}, "[   abc]"},
        FormatCase{"[%-6s]", {QStringLiteral("abc")}, "[abc   ]"},
        FormatCase{"%.3s", {QStringLiteral("abcdef")}, "abc"},
        FormatCase{"Şişe %s", {QStringLiteral("Çay")}, "Şişe Çay"},
        // A "%" inside an argument is inserted once and stays as it is.
        FormatCase{"%s %s", {QStringLiteral("%s"), QStringLiteral("x")}, "%s x"},
        FormatCase{"100%% %s", {QStringLiteral("a%db")}, "100% a%db"},
        // Whole numbers.
        FormatCase{"%d", {42}, "42"},
        FormatCase{"[%5d]", {42}, "[   42]"},
        FormatCase{"[%-5d]", {42}, "[42   ]"},
        FormatCase{"%.4d", {-12}, "-0012"},
        FormatCase{"%d", {qlonglong(9000000000LL)}, "9000000000"},
        FormatCase{"%d", {3.0}, "3"},
        FormatCase{"%u", {-1}, "4294967295"},
        FormatCase{"%x", {255}, "FF"},
        FormatCase{"%.4x", {255}, "00FF"},
        FormatCase{"%x", {-1}, "FFFFFFFF"},
        FormatCase{"%x", {qlonglong(-1)}, "FFFFFFFFFFFFFFFF"},
        // Decimals: Turkish separators, rounding half away from zero on the decimal form.
        FormatCase{"%f", {1.5}, "1,50"},
        FormatCase{"%.2f", {2.675}, "2,68"},
        FormatCase{"%.2f", {-2.675}, "-2,68"},
        FormatCase{"%.0f", {2.5}, "3"},
        FormatCase{"%.2f", {9.995}, "10,00"},
        FormatCase{"%.2f", {-0.001}, "0,00"},
        FormatCase{"%.3f", {1234.5}, "1234,500"},
        FormatCase{"%f", {7}, "7,00"},
        FormatCase{"[%8.2f]", {3.14159}, "[    3,14]"},
        FormatCase{"%n", {1234567.891}, "1.234.567,89"},
        FormatCase{"%.0n", {999.5}, "1.000"},
        FormatCase{"%n", {-1234.5}, "-1.234,50"},
        FormatCase{"%e", {1234.5}, "1,23450000000000E+003"},
        FormatCase{"%.3e", {-0.000123}, "-1,23E-004"},
        FormatCase{"%g", {0.5}, "0,5"},
        FormatCase{"%g", {100.0}, "100"},
        FormatCase{"%g", {1e20}, "1E+020"},
        // Argument order.
        FormatCase{"%1:s %0:s %s", {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, "b a b"},
        FormatCase{"[%*d]", {5, 42}, "[   42]"},
        FormatCase{"%s", {QVariant()}, ""},
        FormatCase{"no specifiers", {}, "no specifiers"}));

TEST(FormatErrors, RaiseTheConversionErrorWithTheLibraryMessage)
{
    // A fraction is refused for %d, while 3.0 in the table above passes as "3". Text is not parsed
    // for %f either, even when it reads as a number.
    EXPECT_THROW(Format("%d", {1.5}), EFormatError);
    EXPECT_THROW(Format("%f", {QStringLiteral("1,5")}), EFormatError);
    EXPECT_THROW(Format("%k", {1}), EFormatError);
    EXPECT_THROW(Format("abc%", {}), EFormatError);
    EXPECT_THROW(Format("%.2", {1.0}), EFormatError);
    try {
        Format("%s %s", {QStringLiteral("a")});
        // Without this line a call that raises nothing would pass, because the checks on the
        // message sit in the handler.
        FAIL() << "a missing argument must raise";
    } catch (const EFormatError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No argument for format '%s %s'"));
    }
    try {
        Format("%d", {QStringLiteral("x")});
        FAIL() << "a text for %d must raise";
    } catch (const EFormatError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Format '%d' invalid or incompatible with argument"));
    }
}

TEST(FormatSettings, SeparatorsComeFromTheSettingsGiven)
{
    const TFormatSettings english{u'.', u','};
    EXPECT_EQ(Format("%.2f", {1.5}, english), QStringLiteral("1.50"));
    EXPECT_EQ(Format("%n", {1234.5}, english), QStringLiteral("1,234.50"));

    // This must be a copy: the function returns a reference, so the assignment below would change
    // a reference too.
    const TFormatSettings saved = ProgramFormatSettings();
    ProgramFormatSettings() = english;
    // 2.25 is exact in binary, so 2.3 shows the half going away from zero and not to the even
    // digit, 2.2.
    EXPECT_EQ(Format("%.1f", {2.25}), QStringLiteral("2.3"));
    ProgramFormatSettings() = saved;
}

struct FoldCase {
    const char* text;
    const char* key;
};

class FormatFoldTurkish : public ::testing::TestWithParam<FoldCase> {};

TEST_P(FormatFoldTurkish, GivesTheKey)
{
    EXPECT_EQ(FoldTurkish(QString::fromUtf8(GetParam().text)), QString::fromUtf8(GetParam().key));
}

// Only the ends are trimmed. In " Şişe & Çay " the "&" is dropped and both of its neighbouring
// spaces stay, which gives two spaces in the key.
INSTANTIATE_TEST_SUITE_P(
    FormatKeys, FormatFoldTurkish,
    ::testing::Values(FoldCase{" Şişe & Çay ", "SISE  CAY"}, FoldCase{"&Kaydet", "KAYDET"},
                      FoldCase{" kaydet\t", "KAYDET"}, FoldCase{"KAYDET", "KAYDET"},
                      FoldCase{"ığüşöçİĞÜŞÖÇ", "IGUSOCIGUSOC"},
                      // Only a to z change case: other letters stay as they are.
                      FoldCase{"éa", "éA"}, FoldCase{"", ""}));

} // namespace
