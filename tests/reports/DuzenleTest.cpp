/*
 * Runs host.Duzenle() on small text designs and checks the report layout it builds from them. The
 * fixture fills a LISTE table, links its rows to the host as "frDB" and names the design file. A
 * test writes that file with design(), runs the conversion, then reads the parsed columns from
 * DuzenleState() and the finished memos from the layout's bands. DuzenleState() is reached through
 * a free function, so it has to be read after the conversion it is meant to describe.
 */
#include "ReportsTestSupport.h"

#include "DDSet.h"
#include "FastReport3.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"

#include <gtest/gtest.h>

namespace {

// A placeholder of the given width, brackets included.
QString ph(const QString& inside, int width)
{
    // Both brackets count towards the width: ph("ADI", 20) is "[", ADI, 15 blanks and "]". Longer
    // text is not cut, so it must fit in width - 2 characters or the following columns shift.
    return '[' + inside.leftJustified(width - 2, ' ') + ']';
}

// A title line whose captions start at the given columns of the band line.
QString captions(const QList<QPair<int, QString>>& items)
{
    QString line;
    for (const auto& [column, text] : items) {
        // Columns must ascend, since padding can only lengthen the line. They count from 0, where
        // the band line has its "{", so the first caption stands at column 1.
        line = line.leftJustified(column, ' ');
        line += text;
    }
    return line;
}

class DuzenleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FSDM->User = "kasa1";
        FSDM->DB->ExecSql("CREATE TABLE LISTE (ADI NVARCHAR(40), GRUP NVARCHAR(20), TUTAR FLOAT, ORAN FLOAT, PARA MONEY, "
                          "TARIHSAAT DATETIME, ISLEMTARIHI DATETIME, ADET INT)");
        // The amounts give the sums looked for on the prepared pages: 1234.5 + 100 = 1334.5 for
        // ANA, and 1349.75 with the 15.25 of ICECEK.
        FSDM->DB->ExecSql("INSERT INTO LISTE VALUES ('Köfte', 'ANA', 1234.5, 2.25, 10, '2024-03-01 14:35:00', "
                          "'2024-03-01 00:00:00', 2), ('Pilav', 'ANA', 100, 1, 5, '2024-03-01 15:00:00', "
                          "'2024-03-02 00:00:00', 1), ('Ayran', 'ICECEK', 15.25, 0.5, 3, '2024-03-01 16:10:00', "
                          "'2024-03-03 00:00:00', 4)");
        // Sorting by GRUP first keeps the rows of a group together, so its band breaks once per
        // group.
        list.CommandText = "SELECT * FROM LISTE ORDER BY GRUP, ADI";
        list.Open();
        host.SetLink("frDB", &list);
        host.TSRFile = "TEST.LST";
    }

    // UTF-8 with a byte order mark and CRLF line ends, under the name SetUp gives to host.TSRFile.
    void design(const QStringList& lines) { env.writeFile("Tsr/TEST.LST", "\xEF\xBB\xBF" + lines.join("\r\n").toUtf8()); }

    // Counts only the band's direct children that are memos, from 0. A missing band or too few
    // memos give null, and the tests use the result unchecked, so a wrong count would crash them
    // unless cellCount() is asserted first.
    TFrxMemoView* cellIn(const QString& band, int index)
    {
        TFrxObject* b = host.fr.FindObject(band);
        if (!b)
            return nullptr;
        int n = 0;
        for (const auto& child : b->Children())
            if (auto* m = dynamic_cast<TFrxMemoView*>(child.get()))
                if (n++ == index)
                    return m;
        return nullptr;
    }
    int cellCount(const QString& band)
    {
        TFrxObject* b = host.fr.FindObject(band);
        int n = 0;
        for (const auto& child : b ? b->Children() : decltype(b->Children()){})
            n += dynamic_cast<TFrxMemoView*>(child.get()) != nullptr;
        return n;
    }
    bool landscape() { return dynamic_cast<TFrxPage*>(host.fr.FindObject("Page1"))->Landscape(); }

    // Members are destroyed in reverse order: the host goes before the list it is linked to, the
    // environment last.
    TReportsEnv env;
    TRecordingMessageSink sink;
    TDDSet list;
    TFFastReport3 host;
};

} // namespace

TEST_F(DuzenleTest, ThreeColumnsOnAPortraitPage)
{
    Program().ReportConditions = "Tarih: Mart";
    design({"", "  MÜŞTERİ LİSTESİ", captions({{1, "Adı"}, {21, "Grubu"}, {61, "Tutar"}}), "",
            '{' + ph("ADI", 20) + ph("GRUP", 40) + ph("~TUTAR", 20) + '}'});
    host.Duzenle();

    const TDuzenleState& st = DuzenleState();
    EXPECT_EQ(st.DizaynBaslik, QString::fromUtf8("MÜŞTERİ LİSTESİ"));
    EXPECT_EQ(st.SonKolon, 2);
    // Three columns have two gaps of 3, which leaves 718 - 6 = 712 for 80 characters, 8.9 each.
    EXPECT_DOUBLE_EQ(st.Olcek, 8.9);
    EXPECT_FALSE(landscape());
    // The caption runs from its word's start through the placeholder's "]".
    EXPECT_EQ(st.Alanlar[0].KolonBaslik, QString::fromUtf8("Adı").leftJustified(20, ' '));
    EXPECT_EQ(st.Alanlar[2].KolonBaslik.trimmed(), "Tutar");

    // Characters times scale: 20 * 8.9 = 178 and 40 * 8.9 = 356. A left edge is the previous right
    // edge plus the gap: 178 + 3 = 181, then 181 + 356 + 3 = 540, and the last column ends at 718.
    const double widths[] = {178, 356, 178};
    const double lefts[] = {0, 181, 540};
    const char* texts[] = {"[frDB.\"ADI\"]", "[frDB.\"GRUP\"]", "[frDB.\"TUTAR\"]"};
    ASSERT_EQ(cellCount("Header1"), 3);
    ASSERT_EQ(cellCount("MasterData1"), 4);   // the template's own memo first
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        TFrxMemoView* h = cellIn("Header1", i);
        TFrxMemoView* d = cellIn("MasterData1", i + 1);
        EXPECT_DOUBLE_EQ(h->Width(), widths[i]);
        EXPECT_DOUBLE_EQ(h->Left(), lefts[i]);
        EXPECT_EQ(h->Prop("Color"), "128");
        EXPECT_EQ(h->Prop("Font.Color"), "16777215");
        EXPECT_DOUBLE_EQ(d->Left(), lefts[i]);
        EXPECT_DOUBLE_EQ(d->Width(), widths[i]);
        EXPECT_EQ(d->Text(), texts[i]);
    }
    EXPECT_EQ(cellIn("MasterData1", 3)->Prop("HAlign"), "haRight");
    EXPECT_EQ(cellIn("MasterData1", 3)->Prop("DisplayFormat.Kind"), "fkNumeric");
    EXPECT_EQ(cellIn("MasterData1", 3)->Prop("DisplayFormat.FormatStr"), "%2.2n");
    EXPECT_EQ(cellIn("MasterData1", 1)->Prop("HAlign"), "haLeft");
    // Only the totalled column has a footer cell.
    ASSERT_EQ(cellCount("Footer1"), 2);
    TFrxMemoView* total = cellIn("Footer1", 1);
    EXPECT_EQ(total->Text(), "[SUM(<frDB.\"TUTAR\">,MasterData1)]");
    EXPECT_DOUBLE_EQ(total->Left(), 540);
    // Unlike "%2.2n" in the data cell, this format groups no thousands: the page shows 1349,75 but
    // 1.234,50.
    EXPECT_EQ(total->Prop("DisplayFormat.FormatStr"), "%2.2f");
    // No group column: the group bands go.
    EXPECT_EQ(host.fr.FindObject("GroupHeader1"), nullptr);
    EXPECT_EQ(host.fr.FindObject("GroupFooter1"), nullptr);
    EXPECT_EQ(host.fr.FindObject<TFrxMemoView>("Memo1")->Text(), QString::fromUtf8("MÜŞTERİ LİSTESİ"));
    EXPECT_EQ(host.fr.FindObject<TFrxMemoView>("Yetkili")->Text(), "Yetkili:kasa1");
    EXPECT_EQ(host.fr.FindObject<TFrxMemoView>("Kosullar")->Text(), "Tarih: Mart");
    EXPECT_EQ(host.fr.FindObject<TFrxMemoView>("Unvan1")->Text(), "Zenkora \r\n");
    // One conversion uses the conditions up, so the next report does not inherit them.
    EXPECT_TRUE(Program().ReportConditions.isEmpty());

    // The converted layout runs: values, their formats and the total.
    ASSERT_TRUE(host.PrepareReport());
    const QString page = FrxPageTexts(host.fr).first().join('|');
    for (const char* t : {"Köfte", "ICECEK", "1.234,50", "1349,75", "Yetkili:kasa1"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(t))) << t << " in " << page.toStdString();
}

TEST_F(DuzenleTest, WidthDecidesOrientationAndScale)
{
    struct Case {
        int first, second;
        bool landscape;
        double scale;
    };
    // A single character decides: 139 stay portrait, 140 turn the page. Two columns have one gap,
    // hence the 3 taken off before dividing. In the first case the scale is 715 / 139, about
    // 5.144, and the second column starts at 355 + 3 = 358.
    const Case cases[] = {{69, 70, false, (718.0 - 3) / 139}, {70, 70, true, (1060.0 - 3) / 140}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + c.second);
        // The conversion alters host.fr and writes FR3/Sablon.FR3 when there is none, so the
        // layout is loaded again and the file removed to give both cases the same start.
        host.LoadStartingLayout();
        design({"", "", "", "", '{' + ph("ADI", c.first) + ph("GRUP", c.second) + '}'});
        QFile::remove(env.app("FR3/Sablon.FR3"));
        host.Duzenle();
        EXPECT_EQ(landscape(), c.landscape);
        EXPECT_DOUBLE_EQ(DuzenleState().Olcek, c.scale);
        EXPECT_DOUBLE_EQ(cellIn("Header1", 1)->Left(), std::nearbyint(c.first * c.scale) + 3);
    }
}

TEST_F(DuzenleTest, PlaceholderMarks)
{
    // The fourth field of the list (index 3) is ORAN.
    design({"SATIŞ LİSTESİ", "", captions({{1, "Tutar"}, {13, "Oran"}, {21, "Grup"}, {28, "Dördüncü"}, {35, "Para"}}), "",
            "{[~3TUTAR   ][|2ORAN][^GRUP][.03  ][$PARA     ][TARIHSAAT   ][ISLEMTARIHI ][>ADET]}"});
    host.Duzenle();
    const TDuzenleState& st = DuzenleState();
    ASSERT_EQ(st.SonKolon, 7);
    struct Expect {
        const char* name;
        const char* alignment;
        const char* format;
        bool total;
        int width;
    };
    // "~" and "$" total the column and align it right, "|" and ">" align right without a total,
    // and "^" names the group field. The digit after "~" or "|" sets the decimals of the mask, so
    // 3 gives "###,###.###"; "$" has two without a digit and ">" has none.
    const Expect expected[] = {{"TUTAR", "Right", "###,###.###", true, 12}, {"ORAN", "Right", "###,###.##", false, 8},
                               {"GRUP", "Left", "", false, 7},          {"ORAN", "Left", "", false, 7},
                               {"PARA", "Right", "###,###.##", true, 12}, {"TARIHSAAT", "Left", "", false, 14},
                               {"ISLEMTARIHI", "Left", "", false, 14},  {"ADET", "Right", "###,###", false, 7}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(st.Alanlar[i].AlanAdi, expected[i].name);
        EXPECT_EQ(st.Alanlar[i].Alignment, expected[i].alignment);
        EXPECT_EQ(st.Alanlar[i].DFormat, expected[i].format);
        EXPECT_EQ(st.Alanlar[i].AltToplam, expected[i].total);
        EXPECT_EQ(st.Alanlar[i].GenisLik, expected[i].width);
    }
    EXPECT_EQ(st.GrupAlani, "GRUP");
    EXPECT_EQ(host.fr.FindObject<TFrxBand>("GroupHeader1")->Condition(), "frDB.\"GRUP\"");
    EXPECT_EQ(host.fr.FindObject<TFrxMemoView>("GMemo")->Text(), "[frDB.\"GRUP\"]");

    // Data cells: a float with a mask is numeric, money is not, date-times by their names.
    TFrxMemoView* tutar = cellIn("MasterData1", 1);
    // Memo 0 belongs to the template, so column i is memo i + 1. The mask's three decimals do not
    // reach the cell.
    EXPECT_EQ(tutar->Prop("DisplayFormat.FormatStr"), "%2.2n");
    TFrxMemoView* para = cellIn("MasterData1", 5);
    EXPECT_EQ(para->Text(), "[frDB.\"PARA\"]");
    EXPECT_FALSE(para->HasProp("DisplayFormat.Kind"));
    TFrxMemoView* saat = cellIn("MasterData1", 6);
    EXPECT_EQ(saat->Prop("DisplayFormat.Kind"), "fkDateTime");
    EXPECT_EQ(saat->Prop("DisplayFormat.FormatStr"), "HH:MM");
    TFrxMemoView* tarih = cellIn("MasterData1", 7);
    EXPECT_EQ(tarih->Prop("DisplayFormat.Kind"), "fkDateTime");
    EXPECT_FALSE(tarih->HasProp("DisplayFormat.FormatStr"));
    EXPECT_FALSE(cellIn("MasterData1", 8)->HasProp("DisplayFormat.Kind"));   // an integer

    // Totals: TUTAR and PARA, in the footer and in the group footer.
    ASSERT_EQ(cellCount("Footer1"), 3);
    EXPECT_EQ(cellIn("Footer1", 1)->Prop("DisplayFormat.FormatStr"), "%2.2f");
    EXPECT_EQ(cellIn("Footer1", 2)->Text(), "[SUM(<frDB.\"PARA\">,MasterData1)]");
    EXPECT_FALSE(cellIn("Footer1", 2)->HasProp("DisplayFormat.Kind"));
    ASSERT_EQ(cellCount("GroupFooter1"), 3);
    EXPECT_EQ(cellIn("GroupFooter1", 1)->Prop("DisplayFormat.FormatStr"), "%2.2f");

    ASSERT_TRUE(host.PrepareReport());
    const QString page = FrxPageTexts(host.fr).first().join('|');
    for (const char* t : {"ANA", "14:35", "1334,50", "15,25"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(t))) << t << " in " << page.toStdString();
}

TEST_F(DuzenleTest, TitleAndTheEndMark)
{
    // Of the two titles above the end mark the later one wins. Below the mark nothing counts,
    // neither the third title nor the two-field band, so the last column's index stays 0.
    design({"MÜŞTERİ LİSTESİ", "", "SATIŞ ANALİZİ", "", "Adı", "", "{[ADI      ]}", ">>>>>>>>> son",
            "PERSONEL RAPORU", "{[ADI      ][GRUP    ]}"});
    host.Duzenle();
    EXPECT_EQ(DuzenleState().DizaynBaslik, QString::fromUtf8("SATIŞ ANALİZİ"));
    EXPECT_EQ(DuzenleState().SonKolon, 0);
    EXPECT_EQ(cellCount("Header1"), 1);
}

TEST_F(DuzenleTest, TemplateFromTheFolderOrWrittenFromTheBuiltInOne)
{
    design({"", "", "", "", "{[ADI      ]}"});
    ASSERT_FALSE(QFileInfo::exists(env.app("FR3/Sablon.FR3")));
    host.Duzenle();
    ASSERT_TRUE(QFileInfo::exists(env.app("FR3/Sablon.FR3")));
    // Read back into a report of its own, because host.fr has been converted by now.
    TFrxReport written;
    written.LoadFromFile(env.app("FR3/Sablon.FR3"));
    EXPECT_NE(written.FindObject("MasterData1"), nullptr);
    EXPECT_NE(written.FindObject("GroupHeader1"), nullptr);   // written before the conversion changed it

    // A template of the installation is used as it is: here one without "Unvan1", which
    // the conversion then adds to the title.
    env.writeFile("FR3/Sablon.FR3",
                  FrxLayout(FrxBand("TfrxReportTitle", "ReportTitle1", 0, 40, FrxMemo("Kendi", "KENDI SABLONUM"))
                            + FrxBand("TfrxHeader", "Header1", 40, 20, QString())
                            + FrxBand("TfrxMasterData", "MasterData1", 60, 20, QString(), "DataSetName=\"frDB\"")));
    // The same one-column design runs again, now on the folder's template. Its MasterData1 starts
    // without a memo, so the single one counted below is the column's cell.
    host.Duzenle();
    EXPECT_NE(host.fr.FindObject("Kendi"), nullptr);
    auto* unvan = host.fr.FindObject<TFrxMemoView>("Unvan1");
    ASSERT_NE(unvan, nullptr);
    EXPECT_EQ(unvan->Parent()->Name(), "ReportTitle1");
    EXPECT_DOUBLE_EQ(unvan->Width(), 400);
    EXPECT_EQ(cellCount("MasterData1"), 1);
}

TEST_F(DuzenleTest, MissingDesignLeavesTheLayout)
{
    // The error has to come before anything is changed: a finished conversion would have written
    // the template and, with no group column, removed GroupHeader1.
    host.TSRFile = "YOK.LST";
    try {
        host.Duzenle();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), AppPaths::AppDir() + "Tsr\\YOK.LST Form Dosyası Bulunamadı");
    }
    EXPECT_NE(host.fr.FindObject("GroupHeader1"), nullptr);
    EXPECT_FALSE(QFileInfo::exists(env.app("FR3/Sablon.FR3")));
}
