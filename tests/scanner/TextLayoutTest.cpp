/*
 * Pins, character for character, what a text layout prints from a header dataset and a detail
 * dataset: column widths, blanks, totals and printer codes. The header tests mostly fill a single
 * line; the detail tests hand whole layouts to RunLayout and compare the lines that come back.
 * Expected widths follow from the template: a placeholder takes as many columns as its span with
 * the brackets, and a brace around a detail template leaves one blank. Runs also read settings and
 * Program(), and leave the page headers there, so a test sets these values up before it runs a
 * layout.
 */
#include "TextLayoutTestFixture.h"

#include "FSDM.h"
#include "SharedRoutines.h"

namespace {

// Blanks are written as counts so that an expected line can be added up against its template: B(7)
// + "1.235" makes 12 columns, the length of "[>TUTAR    ]".
QString B(int n)
{
    return QString(n, u' ');
}
QString Dots(int n)
{
    return QString(n, u'.');
}
// The expectations put a blank before a rule and one more rule character after it, so a rule line
// is n + 2 columns wide. For '=' that is the template's full length, or its first part's when it
// is split; for '_' it is one column less. A template of 41 columns gives n = 39 and n = 38.
QString Rule(int n, char c)
{
    return QString(n, QChar(c));
}

// ------------------------------------------------------------------ header placeholders

class TextLayoutHeader : public TLayoutFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first: the table, the header query and the user name below are all
        // built on its fx.
        TLayoutFixture::SetUp();
        // The column order is part of the test: "[2.        ]" finds ADI because indexes start at
        // 0 (TUTAR 0, FIYAT 1, ADI 2), and "[99.       ]" lies beyond the last column. A new
        // column belongs at the end, with its value at the end of the insert.
        fx.db().table("HDR", {Col("TUTAR", TColumnDef::Float), Col("FIYAT", TColumnDef::Money), Col("ADI", TColumnDef::String, 50),
                              Col("ADET", TColumnDef::Integer), Col("SAAT", TColumnDef::DateTime),
                              Col("UZUN", TColumnDef::String, 50), Col("NOTSAAT", TColumnDef::String, 50),
                              Col("ZERO", TColumnDef::Float), Col("BUYUK", TColumnDef::Float), Col("NEG", TColumnDef::Float),
                              Col("MUS", TColumnDef::String, 50)});
        // The values sit on edges: 1234.5 is a half to be rounded, 1234567.891 is too wide for a
        // short span, one name contains square brackets, NOTSAAT has a time inside a text, and MUS
        // has the braces that mark a detail line in a layout.
        fx.db().exec("INSERT INTO HDR VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                     {1234.5, 12.5, QString("Ali [Veli]"), 7, QString("2024-03-05 14:07:00"),
                      QString::fromUtf8("Çok uzun bir müşteri adı"), QString::fromUtf8("Giriş 09:45:10"), 0.0, 1234567.891,
                      -12.345, QString::fromUtf8("{Müşteri}")});
        header = Query("SELECT * FROM HDR");
        Program().ReportTitle1 = "Lokanta";
        Program().ReportTitle2 = QString::fromUtf8("Kadıköy");
        Program().ReportFilterText = QString::fromUtf8("Şube 1");
        Program().CurrentDatabaseName = "DEMO";
        fx.sdm().UserName = QString::fromUtf8("Ayşe");
    }

    // Calls FillHeaderLine directly instead of Run, with no detail dataset, so the result is the
    // filled header line alone, without any step that Run adds around it.
    QString Fill(const QString& line)
    {
        TTextLayoutRun run({line}, header.get(), nullptr, "TEST.RPF");
        run.FillHeaderLine();
        return run.Lines.first().toString();
    }

    std::unique_ptr<TDDSet> header;
};

TEST_F(TextLayoutHeader, MarksNamesAndValues)
{
    struct Case {
        const char* span;
        QString expected;
    };
    // Without decimals 1234.5 rounds up to 1.235; "/M" divides by a million, so "~3" shows 0,001.
    // Grouped, BUYUK is 1.234.568, which needs 9 columns: a span of 8 gives asterisks, a span of
    // 10 gives one leading blank. When centring leaves an odd number of blanks, the extra one goes
    // to the right: 9 characters in 12 columns get 1 before and 2 after.
    const Case cases[] = {
        {"[>TUTAR    ]", B(7) + "1.235"},
        {"[~2TUTAR   ]", B(4) + "1.234,50"},
        {"[~ TUTAR   ]", B(4) + "1.234,50"},   // "~" without a digit: 2 decimals
        {"[$FIYAT    ]", B(7) + "12,50"},
        {"[FIYAT     ]", "12,50" + B(7)},      // money fields take 2 decimals
        {"[TUTAR]", "1.235  "},                // float without a mark: no decimals
        {"[:ADET  ]", B(4) + "7" + B(4)},
        {"[>TUTAR*M          ]", B(7) + "1.234.500.000"},
        {"[~3TUTAR/M  ]", B(8) + "0,001"},
        {"[ADI       ]", "Ali  Veli   "},     // brackets in a value become blanks
        {"[UZUN   ]", QString::fromUtf8("Çok uzun ")},
        {"[>BUYUK]", "********"},              // a number never prints cut
        {"[>BUYUK  ]", " 1.234.568"},
        {"[>NEG   ]", B(6) + "-12"},
        {"[$ZERO  ]", B(5) + "0,00"},
        {"[ADET]", "7" + B(5)},                // integers print as text in the header
        {"[SAAT  ]", "14:07   "},
        {"[NOTSAAT ]", "09:45" + B(5)},
        {"[BUGUN     ]", "05.03.2024  "},
        {"[BUGUN+7   ]", "12.03.2024  "},
        {"[BUGUN + 30]", "04.04.2024  "},
        {"[bugun     ]", "UNDEFINED   "},     // lower case is a field name
        {"[unvan1    ]", "Lokanta     "},
        {"[UNVAN2    ]", QString::fromUtf8("Kadıköy     ")},
        {"[unvan2    ]", "UNDEFINED   "},     // UNVAN2 only in exact case
        {"[2.        ]", "Ali  Veli   "},     // field by index
        {"[99.       ]", "UNDEFINED   "},
        {"[YOK       ]", "UNDEFINED   "},
        {"[GTARIH    ]", "01.06.2024  "},
        {"[BUSAAT    ]", "10:20:30    "},
        {"[FILITRE   ]", QString::fromUtf8("Şube 1      ")},
        {"[PYETKILI  ]", QString::fromUtf8("Ayşe        ")},
        {"[zenkora   ]", "DEMO        "},
        {"[:AD:xI    ]", " Ali  Veli  "},     // a further ":" goes with the character after it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span);
        const QString span = QString::fromUtf8(c.span);
        // Checks the table before the code: an expectation of another width than its span is a
        // typing error here. The span is decoded from UTF-8 first, so that both sizes count
        // characters of the string and not bytes.
        ASSERT_EQ(c.expected.size(), span.size());
        EXPECT_EQ(Fill(span), c.expected);
    }
}

TEST_F(TextLayoutHeader, LineKeepsItsTextAroundSeveralPlaceholders)
{
    // A filled span keeps its width, so the text after it does not move: "[ADET]" becomes 7 and 5
    // blanks, and "[>TUTAR  ]" becomes 5 blanks and 1.235.
    EXPECT_EQ(Fill("Masa [ADET] Tutar: [>TUTAR  ] TL"), "Masa 7      Tutar:      1.235 TL");
    // "]" before the first "[" is plain text.
    EXPECT_EQ(Fill("a] [ADET]"), "a] 7     ");
}

TEST_F(TextLayoutHeader, ProductWordAndAmountInWords)
{
    Program().EditionSwitch = true;
    EXPECT_EQ(Fill("[ZENKORA   ]"), "Zenkora     ");
    Program().EditionSwitch = false;
    // The setting's key is the database name that SetUp put into Program(). With the switch off,
    // the text stored under that key is printed in place of the product word.
    Setting("Rapor Baslik", "DEMO", QString::fromUtf8("Merkez Şube"));
    EXPECT_EQ(Fill("[Zenkora    ]"), QString::fromUtf8("Merkez Şube  "));

    // The amount in words of the field's value, cut like any text.
    const QString words = AmountInWords(1234.5);
    // The expectations below come from the same AmountInWords the layout is compared with, so its
    // form is checked first; otherwise two empty strings would agree and prove nothing.
    ASSERT_TRUE(words.contains(" TL-") && words.endsWith(" KR")) << words.toStdString();
    // The span is 8 columns longer than the words ("[%TUTAR" and "]"), so nothing is cut and the
    // rest is padding. The "*M" span further down is 12 columns wide and shows the cut; there the
    // factor is applied before the number is put into words.
    const QString wide = "[%TUTAR" + B(words.size()) + "]";
    EXPECT_EQ(Fill(wide), words.leftJustified(wide.size()));
    EXPECT_EQ(Fill("[%TUTAR*M  ]"), AmountInWords(1234500000).left(12));
}

TEST_F(TextLayoutHeader, BadPrinterCodesAreReportedOncePerSpanAndTheLineStillPrints)
{
    TTextLayoutRun run({"<027X15>[ADET]", "<027071>[ADET]"}, header.get(), nullptr, "TEST.RPF");
    run.Run();
    EXPECT_EQ(run.Lines[0], QString(QChar(27)) + B(8) + "7     ");
    EXPECT_EQ(run.Lines[1], Esc('G') + B(8) + "7     ");
    // The second line is well formed and must add no message, so one message in all is expected
    // from the two lines.
    ASSERT_EQ(sink.count(), 1);
    EXPECT_EQ(sink.shown[0].kind, TMsgKind::Information);
    EXPECT_EQ(sink.shown[0].text, QString::fromUtf8("Yazıcı Komutları Hatalı; Formatı <027015> Şeklinde Olmalı"));
}

TEST_F(TextLayoutHeader, BracesInAHeaderValueNeverMakeADetailLine)
{
    // The detail needs a row: if the braces in the customer's value were taken for a template,
    // there would be something to print and the output would grow by row and totals lines. The
    // result is just the two layout lines, the value being 9 characters padded to the 11 of its
    // span.
    fx.db().table("D", {Col("ADI", TColumnDef::String, 20)});
    fx.db().exec("INSERT INTO D VALUES ('Çay')");
    auto detail = Query("SELECT ADI FROM D");
    const QStringList out = RunLayout({QString::fromUtf8("Müşteri: [MUS      ]"), "Son"}, header.get(), detail.get());
    ExpectLines(out, {QString::fromUtf8("Müşteri: {Müşteri}  "), "Son"});
}

// ------------------------------------------------------------------ detail lines

class TextLayoutDetail : public TLayoutFixture {
protected:
    void SetUp() override
    {
        TLayoutFixture::SetUp();
        // The Font column marks a row as bold once the matching printer setting is on; the tests
        // that check bold codes pass 1 for it, and Row defaults it to 0. The insert in Row is
        // positional, so both must keep the same column order.
        fx.db().table("SATIR", {Col("SIRA", TColumnDef::Integer), Col("GRUP", TColumnDef::String, 20),
                                Col("ALT", TColumnDef::String, 20), Col("ADI", TColumnDef::String, 40),
                                Col("ADET", TColumnDef::Integer), Col("FIYAT", TColumnDef::Money),
                                Col("TUTAR", TColumnDef::Float), Col("Font", TColumnDef::Integer)});
    }
    void Row(int sira, const QString& grup, const QString& alt, const QString& adi, int adet, double fiyat, double tutar,
             int font = 0)
    {
        fx.db().exec("INSERT INTO SATIR VALUES (?,?,?,?,?,?,?,?)", {sira, grup, alt, adi, adet, fiyat, tutar, font});
    }
    // SQL promises no row order without ORDER BY, and the expected lines, group breaks and running
    // totals below depend on the order. SIRA fixes it, whatever the order of the Row calls.
    std::unique_ptr<TDDSet> Rows() { return Query("SELECT * FROM SATIR ORDER BY SIRA"); }
};

TEST_F(TextLayoutDetail, MinimumRowCountTotalsAndPageHeaders)
{
    Row(1, "", "", QString::fromUtf8("Çay"), 2, 5, 10);
    Row(2, "", "", "Kahve", 1, 25.5, 25.5);
    auto detail = Rows();
    // The number after the closing brace is the minimum row count: 05 with 2 rows adds 3 empty
    // lines, placed after the totals and before the closing line. Both the "+" and the "$" column
    // are totalled, giving 3 and 35,50.
    const QStringList out =
        RunLayout({QString::fromUtf8("Başlık"), "{[ADI     ] [+ADET] [$TUTAR   ]}05", "Son"}, nullptr, detail.get());
    ExpectLines(out, {
                         QString::fromUtf8("Başlık"),
                         QString::fromUtf8(" Çay") + B(7) + " " + B(6) + "2" + " " + B(6) + "10,00" + " ",
                         " Kahve" + B(5) + " " + B(6) + "1" + " " + B(6) + "25,50" + " ",
                         " " + Rule(30, '=') + "=",
                         " " + B(10) + " " + B(6) + "3" + " " + B(6) + "35,50" + " ",
                         "",
                         "",
                         "",
                         " ",
                         "Son",
                     });
    // The last two layout lines above the template become the page headers. With a single line
    // above it, that line goes into the second header and the first is empty.
    EXPECT_EQ(Program().PageHeader1, "");
    EXPECT_EQ(Program().PageHeader2, QString::fromUtf8("Başlık"));
    // The walk leaves the dataset on its first row.
    EXPECT_EQ(detail->RecNo(), 1);
    // The walk has to undo its own disabling of the controls; otherwise anything bound to the
    // dataset would stay frozen after the run.
    EXPECT_FALSE(detail->ControlsDisabled());
}

TEST_F(TextLayoutDetail, GroupsSubGroupsFootersAndListFooter)
{
    const QString icecek = QString::fromUtf8("İçecek");
    Row(1, icecek, QString::fromUtf8("Sıcak"), QString::fromUtf8("Çay"), 1, 10, 10);
    Row(2, icecek, QString::fromUtf8("Sıcak"), "Kahve", 1, 20, 20);
    Row(3, icecek, QString::fromUtf8("Soğuk"), "Kola", 1, 15, 15);
    Row(4, "Yemek", "Ana", "Kebap", 1, 100, 100);
    auto detail = Rows();
    // "^" marks the group column and "_" the sub group column. The template is 41 columns wide and
    // the amount starts at column 29, counted from 0, which fixes the padding in the helpers
    // below. The .LST name brings the footer with the number of listed rows.
    const QStringList out = RunLayout({"Rapor", "Grup Alt Ad Tutar", "{[^GRUP  ] [_ALT ] [ADI    ] [~2TUTAR  ]}"}, nullptr,
                                      detail.get(), "GRUPLU.LST");
    auto row = [&](const QString& g, const QString& a, const QString& n, const QString& t) {
        return " " + g.leftJustified(9) + " " + a.leftJustified(7) + " " + n.leftJustified(9) + " " + t.rightJustified(11) + " ";
    };
    // The count takes the first 12 columns (8 for the label, 4 for the number) and 17 blanks lead
    // to the amount at column 29. The group total below has the same geometry with another label.
    auto subTotal = [&](int n, const QString& t) {
        return "   Adet:" + QString::number(n).rightJustified(4) + B(17) + t.rightJustified(11) + " ";
    };
    auto groupTotal = [&](int n, const QString& t) {
        return " Adet : " + QString::number(n).rightJustified(4) + B(17) + t.rightJustified(11) + " ";
    };
    // A sub group is closed before its group: after the third row come the subtotal of 1 row and
    // then the group total of 3. The dots under a group title are as long as the title (14 for the
    // first, 13 for the second), while a sub group title is filled with dots up to 40 columns.
    ExpectLines(out, {
                         "Rapor",
                         "Grup Alt Ad Tutar",
                         " Grup : " + icecek,
                         Dots(14),
                         QString::fromUtf8("   Alt Grup : Sıcak") + Dots(21),
                         row(icecek, QString::fromUtf8("Sıcak"), QString::fromUtf8("Çay"), "10,00"),
                         row(icecek, QString::fromUtf8("Sıcak"), "Kahve", "20,00"),
                         "  " + Dots(38),
                         subTotal(2, "30,00"),
                         "",
                         QString::fromUtf8("   Alt Grup : Soğuk") + Dots(21),
                         row(icecek, QString::fromUtf8("Soğuk"), "Kola", "15,00"),
                         "  " + Dots(38),
                         subTotal(1, "15,00"),
                         "",
                         " " + Rule(38, '_') + "_",
                         groupTotal(3, "45,00"),
                         "",
                         " Grup : Yemek",
                         Dots(13),
                         "   Alt Grup : Ana" + Dots(23),
                         row("Yemek", "Ana", "Kebap", "100,00"),
                         "  " + Dots(38),
                         subTotal(1, "100,00"),
                         "",
                         " " + Rule(38, '_') + "_",
                         groupTotal(1, "100,00"),
                         "",
                         " " + Rule(39, '=') + "=",
                         " " + B(9) + " " + B(7) + " " + B(9) + " " + QString("145,00").rightJustified(11) + " ",
                         " ",
                         " _______________",
                         " Listelenen    4",
                         " ",
                     });
    EXPECT_EQ(Program().PageHeader1, "Rapor");
    EXPECT_EQ(Program().PageHeader2, "Grup Alt Ad Tutar");
}

TEST_F(TextLayoutDetail, ListFooterOnlyForListsWithTheSettingOn)
{
    Row(1, "", "", "Su", 1, 1, 1);
    auto detail = Rows();
    const QStringList layout = {"{[ADI ]}"};
    // The same dataset serves several runs, which works because a run leaves it on its first row.
    // The name's extension decides: .RPF has no footer, while .RPR and .LST have it as long as the
    // setting is not "0".
    EXPECT_FALSE(RunLayout(layout, nullptr, detail.get(), "A.RPF").contains(" _______________"));
    EXPECT_TRUE(RunLayout(layout, nullptr, detail.get(), "A.RPR").contains(" _______________"));
    Setting("Rapor Ciktisi", "Listelenen Kismi Yazsin", "0");
    EXPECT_FALSE(RunLayout(layout, nullptr, detail.get(), "A.LST").contains(" _______________"));
}

TEST_F(TextLayoutDetail, NumberingComputedColumnsAndRunningDifference)
{
    Row(1, "", "", QString::fromUtf8("Çay"), 2, 5, 0);
    Row(2, "", "", "Su", 0, 3, 0);
    auto detail = Rows();
    // The numbers after "&" are column positions in the template, counted from 1 with "#"
    // included, not field indexes: 03 is ADET, 04 is FIYAT and 05 is the computed product. "&&"
    // accumulates its result from row to row.
    const QStringList out = RunLayout({"{[>#][ADI   ][+ADET][$FIYAT  ][$&03*04  ][>&04/03 ][+&&04-05BA   ]}"}, nullptr,
                                      detail.get(), "HESAP.RPF");
    // First row: 2 * 5 = 10, 5 / 2 = 2,50 and 5 - 10 = -5. Second row: 0 * 3 = 0 and 3 - 0 = 3,
    // which brings the running difference to -2. The totals line repeats that last balance instead
    // of adding -5 and -2, and leaves the quotient column blank.
    ExpectLines(out, {
                         " " + B(3) + "1" + QString::fromUtf8("Çay") + B(5) + B(6) + "2" + B(6) + "5,00" + B(6) + "10,00" +
                             B(6) + "2,50" + B(6) + "-5,00 (A)" + " ",
                         // 3 / 0 gives 0.
                         " " + B(3) + "2" + "Su" + B(6) + B(6) + "0" + B(6) + "3,00" + B(7) + "0,00" + B(6) + "0,00" + B(6) +
                             "-2,00 (A)" + " ",
                         " " + Rule(65, '=') + "=",
                         " " + B(4) + B(8) + B(6) + "2" + B(6) + "8,00" + B(6) + "10,00" + B(10) + B(6) + "-2,00 (A)" + " ",
                         " ",
                     });
}

TEST_F(TextLayoutDetail, SplitAtTheTemplatesLetterNeverAtTheData)
{
    PcSetting("Printer", QString::fromUtf8("FONT Alanina Göre Koyu Yaz"), "1");
    Row(1, "", "", QString::fromUtf8("Café Latte"), 2, 0, 0, 1);
    Row(2, "", "", QString::fromUtf8("Çay"), 1, 0, 0, 0);
    auto detail = Rows();
    // The "é" between the placeholders breaks the row into two printed lines and is not printed
    // itself. The first row's name contains the same letter and must stay whole. The bold code
    // opens before the first part and closes after the second, so both parts are bold; the totals
    // line is split in the same way.
    const QStringList out = RunLayout({QString::fromUtf8("{[ADI        ]é  [>ADET]}")}, nullptr, detail.get());
    ExpectLines(out, {
                         Esc('G') + QString::fromUtf8(" Café Latte") + B(3),
                         B(8) + "2 " + Esc('H'),
                         QString::fromUtf8(" Çay") + B(10),
                         B(8) + "1 ",
                         " " + Rule(12, '=') + "=",
                         B(14),
                         B(10),
                         " ",
                     });

    // Without the letter in the template a row stays one line, whatever its data holds.
    PcSetting("Printer", QString::fromUtf8("FONT Alanina Göre Koyu Yaz"), "0");
    const QStringList plain = RunLayout({"{[ADI        ]}"}, nullptr, detail.get());
    EXPECT_EQ(plain.first(), QString::fromUtf8(" Café Latte") + B(4));
}

TEST_F(TextLayoutDetail, BoldCodesComeFromTheSettings)
{
    PcSetting("Printer", QString::fromUtf8("FONT Alanina Göre Koyu Yaz"), "1");
    // The settings hold character codes in decimal: 69 is E and 70 is F, hence ESC E before the
    // row and ESC F after it.
    PcSetting("Printer", QString::fromUtf8("Dos Çıktısında Koyu Yazı Modu"), "69");
    PcSetting("Printer", QString::fromUtf8("Dos Çıktısında Koyu Yazı Modu İptali"), "70");
    Row(1, "", "", "Su", 1, 0, 0, 1);
    auto detail = Rows();
    EXPECT_EQ(RunLayout({"{[ADI]}"}, nullptr, detail.get()).first(), Esc('E') + " Su" + B(4) + Esc('F'));
}

// Names typed by anyone who may name a product, a table or a waiter: printer reset,
// cash-drawer kick and paper cut among them. Only the layout's own codes and the
// settings' bold codes may reach the printer as control characters.
TEST_F(TextLayoutDetail, DataNeverCarriesPrinterCommands)
{
    const QString esc(QChar(27));
    const QString gs(QChar(29));
    const QString nul(QChar(0));
    fx.db().table("BAS", {Col("MASA", TColumnDef::String, 20), Col("GARSON", TColumnDef::String, 20)});
    // The strings are built piece by piece because a NUL inside a literal would end it. The values
    // cover the low control characters, DEL (0x7f) and, in the detail row, the range from 0x80 to
    // 0x9f.
    fx.db().exec("INSERT INTO BAS VALUES (?,?)",
                 {QString("S1") + esc + "@" + nul + "\r\n", QString("Ali") + QChar(7) + "\t" + QChar(12) + QChar(0x7f)});
    auto header = Query("SELECT * FROM BAS");
    Row(1, QString("Izgara") + QChar(0x85) + QChar(0x9b), "", QString::fromUtf8("Köfte") + esc + "p0" + gs + "V" + QChar(1),
        2, 0, 0, 1);
    auto detail = Rows();
    PcSetting("Printer", QString::fromUtf8("FONT Alanina Göre Koyu Yaz"), "1");

    // The layout's own span is allowed to send codes: 027, 112 and 048 are ESC, p and 0. The
    // detail row carries the same sequence as data; there ESC turns into a blank and "p0" stays
    // behind as plain text.
    const QStringList out = RunLayout({"<027112048>Masa [MASA     ] Garson [GARSON  ]", "Ad", "----",
                                       "{[^GRUP    ] [ADI          ]}"},
                                      header.get(), detail.get());
    ASSERT_GE(out.size(), 6);
    // The code's characters in front of the blanks of its span; each control character
    // of a value is a blank, so the columns stay where the layout drew them.
    EXPECT_EQ(out[0], esc + "p0" + B(11) + "Masa " + QString("S1 @").leftJustified(11) + " Garson " +
                          QString("Ali").leftJustified(10));
    // The title ends in two blanks, one for each of the two control characters in the group's
    // value, so it also shows that the title is not trimmed.
    const int group = int(out.indexOf(" Grup : Izgara  "));
    ASSERT_GE(group, 0) << out.join('|').toStdString();
    const QString row = " " + QString("Izgara").leftJustified(11) + " " + QString::fromUtf8("Köfte p0 V").leftJustified(15) + " ";
    EXPECT_TRUE(out.contains(Esc('G') + row + Esc('H'))) << out.join('|').toStdString();

    // Every control character of the output is one the layout or the settings put there.
    QString controls;
    for (const QString& line : out)
        for (const QChar c : line)
            if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f))
                controls += c;
    // Exactly three are expected. More would mean that a value leaked a control character; fewer
    // would mean that the layout's or the settings' own codes were lost along with the data's.
    EXPECT_EQ(controls, esc + esc + esc) << "the layout's ESC p and the bold row's ESC G ... ESC H";
}

TEST_F(TextLayoutDetail, MissingFieldIsAskedOnceAndNoStopsTheLayout)
{
    Row(1, "", "", QString::fromUtf8("Çay"), 1, 0, 0);
    Row(2, "", "", "Su", 1, 0, 0);
    auto detail = Rows();
    const QStringList layout = {"{[35.] [YOKALAN ] [ADI  ]}"};

    // No answer is queued, and the run goes on. An unknown field in a detail line prints as blanks
    // of its span's width, unlike the UNDEFINED of a header line. Both rows need the field, yet
    // one question is shown.
    const QStringList out = RunLayout(layout, nullptr, detail.get());
    ASSERT_EQ(sink.count(), 1);   // once per run; "35." begins with "3" and is never asked
    EXPECT_EQ(sink.shown[0].kind, TMsgKind::Confirmation);
    EXPECT_EQ(sink.shown[0].text, QString::fromUtf8("YOKALAN isimli alan hatali ; Devam Edilsin mi ?"));
    EXPECT_EQ(out.first(), " " + B(5) + " " + B(10) + " " + QString::fromUtf8("Çay") + B(4) + " ");

    sink.shown.clear();
    sink.answers = {TMsgAnswer::No};
    try {
        RunLayout(layout, nullptr, detail.get());
        // FAIL records the failure and returns from the test without throwing, so the handler
        // below sees just the exception raised by the layout after the answer No.
        FAIL() << "the layout went on after No";
    } catch (const ETextLayoutAbort& e) {
        EXPECT_EQ(e.Outcome.Result, TPrintResult::Failed);
        EXPECT_TRUE(e.Outcome.Text.startsWith("YOKALAN"));
    }
    // The abort leaves in the middle of the run by an exception, so the controls must be enabled
    // again on that path too.
    EXPECT_FALSE(detail->ControlsDisabled());
}

TEST_F(TextLayoutDetail, ReportConditionsGoAboveTheHeaderLinesOfLists)
{
    Row(1, "", "", "Su", 1, 0, 0);
    auto detail = Rows();
    Program().ReportConditions = "  Tarih > 01.01.2024  ";
    const QStringList layout = {QString::fromUtf8("Başlık 1"), QString::fromUtf8("Başlık 2"), "{[ADI                    ]}"};
    // The conditions are trimmed, given one leading blank and followed by an empty line. They
    // stand above the header lines without becoming a page header: the first page header is still
    // the layout's own first line.
    const QStringList list = RunLayout(layout, nullptr, detail.get(), "LISTE.LST");
    ASSERT_GE(list.size(), 5);
    EXPECT_EQ(list.mid(0, 5), (QStringList{" Tarih > 01.01.2024", "", QString::fromUtf8("Başlık 1"),
                                           QString::fromUtf8("Başlık 2"), " Su" + B(24)}));
    EXPECT_EQ(Program().PageHeader1, QString::fromUtf8("Başlık 1"));

    // Cut to the template's length minus one.
    Program().ReportConditions = "Tarih > 01.01.2024 ve Masa = 12";
    // The template has 11 columns, so 10 remain, the leading blank included: " Tarih > 0". A .RPF
    // layout prints no conditions at all.
    EXPECT_EQ(RunLayout({"{[ADI    ]}"}, nullptr, detail.get(), "L.RPR").first(), " Tarih > 0");
    EXPECT_EQ(RunLayout(layout, nullptr, detail.get(), "FIS.RPF").first(), QString::fromUtf8("Başlık 1"));
}

TEST_F(TextLayoutDetail, AccountingLayoutsCountThreeCharacterCodesAndDeriveBalances)
{
    fx.db().table("MIZ", {Col("SIRA", TColumnDef::Integer), Col("KODU", TColumnDef::String, 20), Col("BORC", TColumnDef::Float),
                          Col("ALACAK", TColumnDef::Float), Col("BB", TColumnDef::Float), Col("AB", TColumnDef::Float)});
    // The row 100.01 repeats the amounts of its parent 100. Counting both would double them, which
    // is what the different totals of the two layout names below reveal.
    fx.db().exec("INSERT INTO MIZ VALUES (1,'100',50,20,30,0),(2,'100.01',50,20,30,0),(3,'320',0,100,0,100)");
    auto detail = Query("SELECT KODU, BORC, ALACAK, BB, AB FROM MIZ ORDER BY SIRA");
    const QStringList layout = {"{[KODU  ][+BORC ][+ALACAK][+BB   ][+AB   ]}"};
    // Finds the totals by the rule above them, so lines before it don't matter. If the rule were
    // missing, indexOf would give -1 and the first line would be compared, which fails visibly.
    auto totals = [&](const QStringList& out) { return out.value(out.indexOf(" " + Rule(41, '=') + "=") + 1); };

    Setting("Rapor Ciktisi", "Listelenen Kismi Yazsin", "0");
    // With 100 and 320 counted and 100.01 left out: 50 + 0, 20 + 100, 30 + 0 and 0 + 100.
    EXPECT_EQ(totals(RunLayout(layout, nullptr, detail.get(), "FMIZAN.LST")),
              " " + B(8) + B(6) + "50" + B(6) + "120" + B(6) + "30" + B(5) + "100" + " ");
    Setting("Genel Tanimlar", "Mizanda Bakiye Sutunlarini Fark Alarak Hesapla", "1");
    // The balance now comes from the totals themselves: 50 - 120 = -70, so the debit balance is 0
    // and the credit balance 70. The setting stays on for the MIZAN.LST run below, which still
    // adds up its own columns.
    EXPECT_EQ(totals(RunLayout(layout, nullptr, detail.get(), "FMIZAN.LST")),
              " " + B(8) + B(6) + "50" + B(6) + "120" + B(7) + "0" + B(6) + "70" + " ");
    // Other layouts count every row and keep their own columns.
    EXPECT_EQ(totals(RunLayout(layout, nullptr, detail.get(), "MIZAN.LST")),
              " " + B(8) + B(5) + "100" + B(6) + "140" + B(6) + "60" + B(5) + "100" + " ");
}

TEST_F(TextLayoutDetail, EuroColumnsAreTotalledPerGroupButNotInTheGrandTotal)
{
    Row(1, "A", "", "x", 1, 2, 1.5);
    Row(2, "B", "", "y", 1, 3, 2.5);
    auto detail = Rows();
    // The "€" column occupies columns 8 to 15, so the 12 columns of the count run over its first 4
    // blanks and the amount follows without a gap. The grand total leaves this column blank, while
    // the FIYAT column shows 2 + 3 = 5,00.
    const QStringList out = RunLayout({QString::fromUtf8("{[^GRUP][€TUTAR][~2FIYAT]}")}, nullptr, detail.get());
    // The count overwrites the first 12 columns of a group's totals line.
    ExpectLines(out, {
                         " Grup : A",
                         Dots(9),
                         " A" + B(6) + B(4) + "1,50" + B(5) + "2,00" + " ",
                         " " + Rule(23, '_') + "_",
                         " Adet :    1" + QString("1,50") + B(5) + "2,00" + " ",
                         "",
                         " Grup : B",
                         Dots(9),
                         " B" + B(6) + B(4) + "2,50" + B(5) + "3,00" + " ",
                         " " + Rule(23, '_') + "_",
                         " Adet :    1" + QString("2,50") + B(5) + "3,00" + " ",
                         "",
                         " " + Rule(24, '=') + "=",
                         " " + B(7) + B(8) + B(5) + "5,00" + " ",
                         " ",
                     });
}

// ------------------------------------------------------------------ SQL step

TEST_F(TextLayoutDetail, SqlLineGivesTheDetailWithTheProgramDate)
{
    Row(1, "", "", QString::fromUtf8("Çay"), 1, 0, 0);
    fx.db().table("GUN", {Col("TARIH", TColumnDef::DateTime), Col("ADI", TColumnDef::String, 20)});
    fx.db().exec("INSERT INTO GUN VALUES ('2024-03-05 00:00:00','Bugün'),('2024-03-04 00:00:00','Dün')");
    auto detail = Rows();
    // The line of ">" announces the SQL on the next line, and neither is printed. BUGUN in the
    // statement stands for the program date, so one of the two rows in GUN matches. The query's
    // result replaces the dataset passed in, whose row must not appear.
    const QStringList out = RunLayout({"Liste", ">>>>>>>>>>>>>>>", "SELECT ADI FROM GUN WHERE TARIH = BUGUN",
                                       "{[ADI   ]}"},
                                      nullptr, detail.get());
    ExpectLines(out, {"Liste", QString::fromUtf8(" Bugün") + B(4), " " + Rule(8, '=') + "=", B(10), " "});
}

TEST_F(TextLayoutDetail, FailedSqlKeepsTheDetailDataset)
{
    // Error messages are switched off because the statement is meant to fail: its table does not
    // exist.
    Setting("Error Handling", "Error Mesajlarini Goster", "0");
    Row(1, "", "", QString::fromUtf8("Çay"), 1, 0, 0);
    auto detail = Rows();
    const QStringList out =
        RunLayout({">>>>>>>>>>>>>>>", "SELECT * FROM YOKTABLO", "{[ADI   ]}"}, nullptr, detail.get());
    // The row comes from the dataset passed in, and as the first output line it also shows that
    // the marker and the SQL line are dropped even when the query fails.
    EXPECT_EQ(out.first(), QString::fromUtf8(" Çay") + B(6));
}

// ------------------------------------------------------------------ golden ticket

TEST_F(TextLayoutDetail, GoldenKitchenTicket)
{
    fx.db().table("ADS", {Col("MASANO", TColumnDef::Integer), Col("GARSON", TColumnDef::String, 30)});
    fx.db().exec("INSERT INTO ADS VALUES (12, ?)", {QString::fromUtf8("Mehmet Yılmaz")});
    fx.db().table("SIP", {Col("SIRA", TColumnDef::Integer), Col("URUN", TColumnDef::String, 40),
                          Col("ADET", TColumnDef::Integer), Col("NOTU", TColumnDef::String, 60)});
    // The notes cover three cases: a short one, a NULL that must print as blanks, and one longer
    // than its 17 columns.
    fx.db().exec("INSERT INTO SIP VALUES (1,'Adana Kebap',2,?),(2,?,1,NULL),(3,?,3,?)",
                 {QString::fromUtf8("Acılı"), QString::fromUtf8("Café Latte"), QString::fromUtf8("Künefe"),
                  QString::fromUtf8("Fıstıklı, bol şerbetli")});
    auto header = Query("SELECT MASANO, GARSON FROM ADS");
    auto detail = Query("SELECT URUN, ADET, NOTU FROM SIP ORDER BY SIRA");

    // A whole ticket: codes within a line, header fields, a numbered and split detail line with a
    // minimum of 4 rows, and a code line after the detail that has to come out last.
    const QStringList layout = {
        QString::fromUtf8("<027064><027071>MUTFAK SİPARİŞİ<027072>"),
        "Masa: [MASANO ] Garson: [GARSON     ]",
        "Tarih: [BUGUN     ] [:BUSAAT ]",
        QString::fromUtf8("Ürün                  Adet"),
        "-- ------------------ ----",
        QString::fromUtf8("{[>#][URUN              ] [+ADET]é  Not: [NOTU           ]}04"),
        "<029086066000>",
    };
    const QStringList out = RunLayout(layout, header.get(), detail.get(), "SIPARIS.RPF");

    const QString gs = QString(QChar(29)) + QChar(86) + QChar(66) + QChar(0);
    // The minimum counts rows, not printed lines: 3 rows print as 6 lines, yet one empty line is
    // still added to reach 4. The fixed text "Not:" is repeated in the totals line with its field
    // blank, and the long note is cut after 17 characters. The last code ends in a NUL, which must
    // survive as a character of the line.
    ExpectLines(out, {
                         Esc('@') + B(8) + Esc('G') + B(8) + QString::fromUtf8("MUTFAK SİPARİŞİ") + Esc('H') + B(8),
                         "Masa: 12" + B(8) + QString::fromUtf8("Garson: Mehmet Yılmaz"),
                         "Tarih: 05.03.2024" + B(4) + "10:20:30 ",
                         QString::fromUtf8("Ürün                  Adet"),
                         "-- ------------------ ----",
                         "    1Adana Kebap" + B(9) + " " + B(6) + "2",
                         QString::fromUtf8("  Not: Acılı") + B(12) + " ",
                         QString::fromUtf8("    2Café Latte") + B(10) + " " + B(6) + "1",
                         "  Not: " + B(17) + " ",
                         QString::fromUtf8("    3Künefe") + B(14) + " " + B(6) + "3",
                         QString::fromUtf8("  Not: Fıstıklı, bol şer "),
                         " " + Rule(31, '=') + "=",
                         " " + B(4) + B(20) + " " + B(6) + "6",
                         "  Not: " + B(17) + " ",
                         "",
                         " ",
                         gs + B(14),
                     });
    // Of the five lines above the template, the two nearest to it become the page headers, here
    // the column titles and their underline.
    EXPECT_EQ(Program().PageHeader1, QString::fromUtf8("Ürün                  Adet"));
    EXPECT_EQ(Program().PageHeader2, "-- ------------------ ----");
}

} // namespace
