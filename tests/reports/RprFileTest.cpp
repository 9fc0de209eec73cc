/*
 * Tests the report text files, from their bytes up to their names. Lines are encoded and decoded
 * in four encodings, then written to a temporary folder and read back, where a refused write must
 * leave the old file in place. The parsing tests work on line lists alone: first the SQL, then an
 * optional output type number, then the template that gives the heading and the fields. No test
 * needs the result of another.
 */
#include "RprFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TRoundTrip {
    const char* name;
    QStringList lines;
};

const QList<TRoundTrip>& reports()
{
    static const QList<TRoundTrip> list{
        {"plain", {"SELECT * FROM STOK", "0", "{ [KODU  ] [ADI       ]}"}},
        {"turkish letters",
         {QString::fromUtf8("SELECT ADI FROM CARI WHERE SEHIR='İĞDIR' AND UNVAN LIKE 'Şİ*'"), "",
          QString::fromUtf8("          ÇIKIŞ LİSTESİ"), QString::fromUtf8("{ [ADI     ] [>TUTAR:N] ğüşöç }")}},
        {"blank lines and trailing blanks", {"SELECT 1 AS A", " 3 ", "", "   ", "{ [A ] }   "}},
    };
    return list;
}

} // namespace

TEST(RprFileTest, RoundTripsKeepLinesAndEncoding)
{
    for (const TRprEncoding encoding :
         {TRprEncoding::Ansi, TRprEncoding::Utf8Bom, TRprEncoding::Utf16LE, TRprEncoding::Utf16BE}) {
        // Three samples in four encodings make 12 round trips. The Turkish letters used here exist
        // in Windows-1254, so the Ansi pass can hold them too.
        for (const TRoundTrip& report : reports()) {
            const QByteArray bytes = EncodeRprText({report.lines, encoding});
            const TRprText back = DecodeRprText(bytes);
            EXPECT_EQ(back.Lines, report.lines) << report.name << " encoding " << int(encoding);
            EXPECT_EQ(back.Encoding, encoding) << report.name;
            EXPECT_EQ(EncodeRprText(back), bytes) << report.name << ": a second save changes nothing";
        }
    }
}

TEST(RprFileTest, AnsiIsWindows1254AndUtf8CarriesItsMark)
{
    const QStringList lines{QString::fromUtf8("Ş"), QString::fromUtf8("ı")};
    // Each line ends in CR LF, the last one too. Two lines of one letter take 3 + 3 = 6 bytes in
    // Ansi, and 3 + 4 + 4 = 11 in UTF-8 with its mark.
    EXPECT_EQ(EncodeRprText({lines, TRprEncoding::Ansi}), QByteArray("\xDE\r\n\xFD\r\n"));
    EXPECT_EQ(EncodeRprText({lines, TRprEncoding::Utf8Bom}), QByteArray("\xEF\xBB\xBF\xC5\x9E\r\n\xC4\xB1\r\n"));
    // A Windows file without a mark reads as Windows-1254, whatever its line ends.
    const TRprText read = DecodeRprText(QByteArray("SELECT '\xDE' AS A\n0\r{ [A ] }"));
    // The sample has a lone LF, a lone CR and a last line without an end, and still gives three
    // lines.
    EXPECT_EQ(read.Encoding, TRprEncoding::Ansi);
    EXPECT_EQ(read.Lines, (QStringList{QString::fromUtf8("SELECT 'Ş' AS A"), "0", "{ [A ] }"}));
}

TEST(RprFileTest, TextTheFileCannotHoldIsRefusedAndTheFileKept)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/A.RPR";
    WriteRprText(path, {{"SELECT 1", "0"}, TRprEncoding::Ansi});
    // The refusal has to come before the file is emptied, or the old report would be lost; the
    // read below finds the first two lines again.
    EXPECT_THROW(WriteRprText(path, {{QString::fromUtf8("SELECT '日本'"), "0"}, TRprEncoding::Ansi}), ERprError);
    TRprText kept;
    ASSERT_TRUE(ReadRprText(path, kept));
    EXPECT_EQ(kept.Lines, (QStringList{"SELECT 1", "0"}));
    // The same text in a UTF-8 file is fine.
    WriteRprText(path, {{QString::fromUtf8("SELECT '日本'"), "0"}, TRprEncoding::Utf8Bom});
    ASSERT_TRUE(ReadRprText(path, kept));
    EXPECT_EQ(kept.Lines.first(), QString::fromUtf8("SELECT '日本'"));
    EXPECT_FALSE(ReadRprText(dir.path() + "/YOK.RPR", kept));
}

TEST(RprFileTest, OutputTypeLine)
{
    struct Case {
        const char* line;
        bool number;
        int type;
    };
    // Blanks are dropped inside the number as well, so "1 2" gives 12. A letter behind a digit
    // makes the whole line text, as in "7a".
    const Case cases[] = {{" 7 ", true, 7}, {"1 2", true, 12}, {"0", true, 0}, {"9", true, 9},   {"abc", false, 0},
                          {"", false, 0},   {"   ", false, 0}, {"7a", false, 0}, {"{ [A] }", false, 0}};
    for (const Case& c : cases) {
        int type = -1;
        EXPECT_EQ(ParseRprOutputType(c.line, type), c.number) << c.line;
        if (c.number)
            EXPECT_EQ(type, c.type) << c.line;
    }
}

TEST(RprFileTest, ParseReportFile)
{
    // Six lines less the SQL and the output type leave 4 template lines. The signs ^ ~ > $ and the
    // endings :N and :D are not part of a field name, [#] gives no field, and ADET is listed once
    // although the total line has it too.
    const TRprReport r = ParseRprLines({"SELECT KODU,ADI,ADET FROM STOK", " 4 ", "   Stok Listesi   ",
                                        "   STOK RAPORU", "{[^KODU  ] [~ADI     ] [>ADET:N  ] [$TUTAR:N] [#] [TARIH:D ]}",
                                        "TOPLAM [~ADET]"},
                                       false);
    EXPECT_EQ(r.Sql, "SELECT KODU,ADI,ADET FROM STOK");
    EXPECT_TRUE(r.HasOutputType);
    EXPECT_EQ(r.OutputType, 4);
    EXPECT_EQ(r.Template.size(), 4) << "the output type line is no template line";
    EXPECT_EQ(r.Heading, "   STOK RAPORU") << "the last heading line wins";
    EXPECT_EQ(r.Fields, (QStringList{"KODU", "ADI", "ADET", "TUTAR", "TARIH"}));
    EXPECT_TRUE(r.TemplateText.contains("ADET:N"));

    // A line 1 that is no number is the first template line.
    const TRprReport t = ParseRprLines({"SELECT A FROM T", "abc LISTESI", "{ [A ] }"}, false);
    EXPECT_FALSE(t.HasOutputType);
    EXPECT_EQ(t.Template, (QStringList{"abc LISTESI", "{ [A ] }"}));
    EXPECT_EQ(t.Heading, "abc LISTESI") << "letters a to z are upper-cased for the heading test";

    // Without a band line nothing is a field, except in a form letter.
    const QStringList letter{"SELECT ADI FROM CARI", "0", "Sayın [ADI     ],", "[ADRES   ]"};
    EXPECT_TRUE(ParseRprLines(letter, false).Fields.isEmpty());
    EXPECT_TRUE(ParseRprLines(letter, false).TemplateText.isEmpty());
    EXPECT_EQ(ParseRprLines(letter, true).Fields, (QStringList{"ADI", "ADRES"}));

    // The SQL alone is no report, and neither is an empty list.
    EXPECT_THROW(ParseRprLines({"SELECT 1"}, false), ERprError);
    EXPECT_THROW(ParseRprLines({}, false), ERprError);
}

TEST(RprFileTest, NamesAndOutputChoice)
{
    EXPECT_EQ(RprLayoutName("STOK.RPR"), "STOK.FR3");
    EXPECT_EQ(RprLayoutName("stok.rpr"), "stok.FR3");
    EXPECT_EQ(RprLayoutName("MEKTUP.SBL"), "MEKTUP.SBL.FR3");
    EXPECT_TRUE(IsFormLetterReport("mektup.sbl"));
    EXPECT_FALSE(IsFormLetterReport("STOK.RPR"));
    // Numbers outside the choices are brought back into them: 9 becomes 7 and -1 becomes 0, while
    // 3 stays.
    EXPECT_EQ(RprOutputItem(9), 7);
    EXPECT_EQ(RprOutputItem(3), 3);
    EXPECT_EQ(RprOutputItem(-1), 0);

    for (const char* ok : {"STOK.RPR", "Stok Listesi.RPR", "A.B.RPR"})
        EXPECT_NO_THROW(CheckRprName(ok)) << ok;
    // Path separators, two dots in a row, a semicolon, a line break and a blank name are refused;
    // single dots, as in A.B.RPR, are fine.
    for (const char* bad : {"", "  ", "A;B.RPR", "../A.RPR", "X\\A.RPR", "X/A.RPR", "A..RPR", "A\nB.RPR"})
        EXPECT_THROW(CheckRprName(bad), ERprError) << bad;
}
