/*
 * Checks the conversion of Unicode text to a single-byte DOS code page, where each character must
 * give exactly one byte so that printed columns stay aligned. A table of cases runs through one
 * parameterised test that compares both the bytes and their count. The plain tests cover the
 * default code page and the names that are refused with an exception.
 */
#include "CodePage.h"

#include <QList>
#include <gtest/gtest.h>

namespace {

// fromHex skips the spaces, so bytes can be written apart.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

struct TCodePageCase {
    const char* name;
    QString text;
    const char* codePage;
    // A QByteArray rather than a C string, because one case expects a NUL byte at its end.
    QByteArray expected;
};

// Test names show the case, not its bytes.
void PrintTo(const TCodePageCase& c, std::ostream* os)
{
    *os << c.name;
}

class CodePageTable : public ::testing::TestWithParam<TCodePageCase> {};

TEST_P(CodePageTable, OneBytePerCharacter)
{
    const TCodePageCase& c = GetParam();
    const QByteArray bytes = ToCodePage(c.text, QString::fromLatin1(c.codePage));
    // Compared as hex text so that a failure prints readable bytes.
    EXPECT_EQ(bytes.toHex(' ').toStdString(), c.expected.toHex(' ').toStdString());
    // Counted in UCS-4 because a character outside the basic plane takes two QChars: "a", an emoji
    // and "b" are four QChars but three characters, and so three bytes.
    EXPECT_EQ(bytes.size(), c.text.toUcs4().size());
}

// The literal with control characters is split before "A", which would otherwise be read as
// another digit of the hex escape. The closing lambda names each test after its case, so names
// must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodePageTable,
    ::testing::Values(
        TCodePageCase{"TurkishLetters", QStringLiteral("ÇçĞğİıÖöŞşÜü"), "CP857", hex("80 87 A6 A7 98 8D 99 94 9E 9F 9A 81")},
        // No transliteration: "EUR" would push every later column to the right.
        TCodePageCase{"EuroHasNoByte", QStringLiteral("€5"), "CP857", QByteArray("?5")},
        TCodePageCase{"OutsideBasicPlaneIsOneQuestionMark", QString::fromUcs4(U"a\U0001F600b"), "CP857", QByteArray("a?b")},
        TCodePageCase{"ControlCharactersPassThrough", QString::fromLatin1("\x1b\x0f" "A\x0c\r\n", 6) + QChar(0), "CP857",
                      hex("1B 0F 41 0C 0D 0A 00")},
        TCodePageCase{"BoxDrawingAndAscii", QStringLiteral("═ Toplam: 12,50"), "CP857", QByteArray("\xCD Toplam: 12,50")},
        // The setting may name another DOS code page: CP850 has Ç but no ğ.
        TCodePageCase{"OtherCodePage", QStringLiteral("Çğ"), "CP850", QByteArray("\x80?")},
        TCodePageCase{"NameIsCaseInsensitive", QStringLiteral("ş"), "cp857", hex("9F")}),
    [](const ::testing::TestParamInfo<TCodePageCase>& info) { return std::string(info.param.name); });

TEST(CodePage, DefaultIsCp857)
{
    EXPECT_EQ(ToCodePage(QStringLiteral("İş")), hex("98 9F"));
}

TEST(CodePage, UnknownCodePageIsAnError)
{
    EXPECT_FALSE(IsKnownCodePage(QStringLiteral("NO-SUCH-CODEPAGE")));
    EXPECT_FALSE(IsKnownCodePage(QString()));
    EXPECT_TRUE(IsKnownCodePage(QStringLiteral("CP857")));
    EXPECT_THROW(ToCodePage(QStringLiteral("a"), QStringLiteral("NO-SUCH-CODEPAGE")), ECodePageError);
    // A multi-byte encoding cannot give one byte per character.
    EXPECT_THROW(ToCodePage(QStringLiteral("a"), QStringLiteral("UTF-16")), ECodePageError);
}

} // namespace
