// Band layout of the report engine on small layouts the tests write.
#include "FrxTestSupport.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

// Writes small report layouts as XML, binds in-memory datasets to them, prepares the report and
// compares the texts and places on the prepared pages with values worked out by hand. Band and
// Memo shorten the support helpers, and PrepareLayout runs the fixed sequence of load, bind and
// prepare. Tests that need a warning handler, a second dataset or a failing preparation spell that
// sequence out themselves. Each test builds its own report and datasets, so none depends on
// another having run. Positions are in pixels, with FrxPixelsPerMm turning the page margins into
// the same unit.
QString Band(const char* cls, const char* name, double top, double height, const QString& children, const QString& attrs = QString())
{
    return FrxBand(QLatin1String(cls), QLatin1String(name), top, height, children, attrs);
}

// The attributes come before the geometry here, while FrxMemo takes them last. A test can so add a
// property without giving a place; the default is a box of 300 by 18 at the band's top left
// corner.
QString Memo(const char* name, const QString& text, const QString& attrs = QString(), double left = 0, double top = 0, double width = 300,
             double height = 18)
{
    return FrxMemo(QLatin1String(name), text, left, top, width, height, attrs);
}

// Has no space at either end, so attributes joined to it must begin with one, as " Child=..." and
// " Stretched=..." do.
const QString kFrDB = QStringLiteral("DataSet=\"frDB\" DataSetName=\"frDB\"");

// The rows of a group stand next to each other, which the group test relies on. The amounts give
// 10 + 5 = 15 for İçecek, 7 for Tatlı and 22 in all; the tests below expect these numbers.
TFrxTestDataset Sales()
{
    return TFrxTestDataset({QStringLiteral("GRUP"), QStringLiteral("ADI"), QStringLiteral("TUTAR"), QStringLiteral("TARIH")},
                           {{QStringLiteral("İçecek"), QStringLiteral("Çay"), 10.0, QDateTime(QDate(2024, 1, 2), QTime(9, 5))},
                            {QStringLiteral("İçecek"), QStringLiteral("Kahve"), 5.0, QDateTime(QDate(2024, 1, 2), QTime(9, 6))},
                            {QStringLiteral("Tatlı"), QStringLiteral("Baklava"), 7.0, QDateTime(QDate(2024, 1, 3), QTime(21, 30))}});
}

// Loads the layout, binds frDB, prepares; the texts per page.
QList<QStringList> PrepareLayout(TFrxReport& fr, const QByteArray& layout, IFrxDataset* frDB)
{
    fr.LoadFromBytes(layout);
    // Null is for layouts without a data band. With Never the report does not open the dataset
    // itself, so it has to be open already; one that is closed prints no rows.
    if (frDB)
        fr.SetDataset(QStringLiteral("frDB"), frDB, TFrxDatasetOpen::Never);
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_TRUE(fr.Prepare());
    return FrxPageTexts(fr);
}

// One band of each kind over three sales rows. The child band is tied to the master band by name,
// so it follows each row rather than printing once.
TEST(FrxEngineTest, EveryBandKindPrintsInItsPlace)
{
    const QByteArray layout = FrxLayout(
        Band("TfrxReportTitle", "ReportTitle1", 0, 20, Memo("Memo1", QStringLiteral("Başlık")))
        + Band("TfrxPageHeader", "PageHeader1", 30, 20, Memo("Memo2", QStringLiteral("Sayfa başı [Page#]")))
        + Band("TfrxHeader", "Header1", 60, 20, Memo("Memo3", QStringLiteral("Ürün")))
        + Band("TfrxMasterData", "MasterData1", 90, 20, Memo("Memo4", QStringLiteral("[frDB.\"ADI\"]")),
               kFrDB + QStringLiteral(" Child=\"Child1\""))
        + Band("TfrxChild", "Child1", 120, 16, Memo("Memo5", QStringLiteral("alt [<frDB.\"ADI\">]")))
        + Band("TfrxFooter", "Footer1", 150, 20, Memo("Memo6", QStringLiteral("Toplam [SUM(<frDB.\"TUTAR\">,MasterData1)]")))
        + Band("TfrxReportSummary", "ReportSummary1", 180, 20, Memo("Memo7", QStringLiteral("Özet [COUNT(MasterData1)]")))
        + Band("TfrxPageFooter", "PageFooter1", 210, 20, Memo("Memo8", QStringLiteral("Sayfa [Page#]/[TotalPages#]"))));
    TFrxTestDataset ds = Sales();
    TFrxReport fr;
    const QList<QStringList> pages = PrepareLayout(fr, layout, &ds);
    // The lines below index page 0, so another page count has to end the test here.
    ASSERT_EQ(pages.size(), 1);
    // The title comes before the page header and the child after its own row. The footer sums 10 +
    // 5 + 7 = 22, the summary counts 3 rows, and the page footer comes last although the summary
    // stands just before it on the page.
    EXPECT_EQ(FrxJoin(pages[0]), FrxJoin(QStringList{"Başlık", "Sayfa başı 1", "Ürün", "Çay", "alt Çay", "Kahve", "alt Kahve", "Baklava",
                                     "alt Baklava", "Toplam 22", "Özet 3", "Sayfa 1/1"}));
    // Bands stack from the top margin; the page footer sits on the bottom margin.
    const double top = 10 * FrxPixelsPerMm;
    // The top margin is 10 mm, about 37.8 px, and the title is the first band under it.
    EXPECT_NEAR(FrxFindPrepared(fr, 0, QStringLiteral("Başlık"))->Rect.top(), top, 0.01);
    // The page header has a design top of 30 but prints 20 px below the margin, right under the
    // title. The gaps of 10 px between the bands in the layout are not printed.
    EXPECT_NEAR(FrxFindPrepared(fr, 0, QStringLiteral("Sayfa başı 1"))->Rect.top(), top + 20, 0.01);
    // Title, page header, column header and the first master row, 20 px each, put the first child
    // band 80 px down.
    EXPECT_NEAR(FrxFindPrepared(fr, 0, QStringLiteral("alt Çay"))->Rect.top(), top + 80, 0.01);
    // 297 mm of paper less the 10 mm bottom margin is where the page footer ends, so its top is
    // one band height of 20 px higher.
    EXPECT_NEAR(FrxFindPrepared(fr, 0, QStringLiteral("Sayfa 1/1"))->Rect.top(), (297 - 10) * FrxPixelsPerMm - 20, 0.01);
    EXPECT_NEAR(FrxFindPrepared(fr, 0, QStringLiteral("Başlık"))->Rect.left(), 10 * FrxPixelsPerMm, 0.01);
}

// A group ends where the condition's value changes from one row to the next. The same SUM over
// MasterData1 gives the group's total in the group footer and the whole list's total in the
// footer.
TEST(FrxEngineTest, GroupsPrintHeadersAndFootersWithTheirOwnTotals)
{
    // The quotes inside the condition are written as &#34; because the condition itself is an XML
    // attribute in double quotes.
    const QByteArray layout = FrxLayout(
        Band("TfrxGroupHeader", "GroupHeader1", 0, 20, Memo("GMemo", QStringLiteral("Grup [frDB.\"GRUP\"]")),
             QStringLiteral("Condition=\"frDB.&#34;GRUP&#34;\""))
        + Band("TfrxMasterData", "MasterData1", 30, 20, Memo("Memo1", QStringLiteral("[Line]. [frDB.\"ADI\"] ([Line#])")), kFrDB)
        + Band("TfrxGroupFooter", "GroupFooter1", 60, 20,
               Memo("Memo2", QStringLiteral("[frDB.\"GRUP\"]: [SUM(<frDB.\"TUTAR\">,MasterData1)] / [COUNT(MasterData1)]")))
        + Band("TfrxFooter", "Footer1", 90, 20,
               Memo("Memo3", QStringLiteral("Genel [SUM(<frDB.\"TUTAR\">,MasterData1)] en az [MIN(<frDB.\"TUTAR\">,MasterData1)] "
                                            "en çok [MAX(<frDB.\"TUTAR\">,MasterData1)] ort. [AVG(<frDB.\"TUTAR\">,MasterData1) #n%2.2n]"))));
    TFrxTestDataset ds = Sales();
    TFrxReport fr;
    const QList<QStringList> pages = PrepareLayout(fr, layout, &ds);
    ASSERT_EQ(pages.size(), 1);
    // [Line] starts again at 1 in each group while [Line#] counts on, hence "1. Baklava (3)". The
    // average is 22 / 3 = 7.333, which the format in the expression cuts to two decimals with a
    // Turkish comma.
    EXPECT_EQ(FrxJoin(pages[0]), FrxJoin(QStringList{"Grup İçecek", "1. Çay (1)", "2. Kahve (2)", "İçecek: 15 / 2", "Grup Tatlı", "1. Baklava (3)",
                                     "Tatlı: 7 / 1", "Genel 22 en az 5 en çok 10 ort. 7,33"}));
}

TEST(FrxEngineTest, NestedGroupsCloseFromTheInside)
{
    // The last row changes A from 1 to 2 but keeps B at 2. The inner group must still close and
    // open again there, because the outer one breaks.
    TFrxTestDataset ds({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("V")},
                       {{1, 1, 1}, {1, 1, 2}, {1, 2, 3}, {2, 2, 4}});
    // The outer condition has the field in angle brackets and the inner one has it bare; both
    // forms must work.
    const QByteArray layout = FrxLayout(
        Band("TfrxGroupHeader", "GroupHeader1", 0, 10, Memo("M1", QStringLiteral("A=[frDB.\"A\"]")), QStringLiteral("Condition=\"&lt;frDB.&#34;A&#34;&gt;\""))
        + Band("TfrxGroupHeader", "GroupHeader2", 20, 10, Memo("M2", QStringLiteral("B=[frDB.\"B\"]")), QStringLiteral("Condition=\"frDB.&#34;B&#34;\""))
        + Band("TfrxMasterData", "MasterData1", 40, 10, Memo("M3", QStringLiteral("[frDB.\"V\"]")), kFrDB)
        + Band("TfrxGroupFooter", "GroupFooter2", 60, 10, Memo("M4", QStringLiteral("/B [SUM(<frDB.\"V\">,MasterData1)]")))
        + Band("TfrxGroupFooter", "GroupFooter1", 80, 10, Memo("M5", QStringLiteral("/A [SUM(<frDB.\"V\">,MasterData1)]"))));
    TFrxReport fr;
    // Inner footers print before the outer one: B gives 1 + 2 = 3 and then 3, A gives 6. The row
    // with value 4 opens both groups anew and closes them with 4 each.
    EXPECT_EQ(FrxJoin(PrepareLayout(fr, layout, &ds)[0]), FrxJoin(QStringList{"A=1", "B=1", "1", "2", "/B 3", "B=2", "3", "/B 3", "/A 6", "A=2", "B=2", "4",
                                                    "/B 4", "/A 4"}));
}

// [TotalPages#] is not known while the first page is being laid out, so the "/ 3" on page 1 shows
// that the totals are filled in with the final count.
TEST(FrxEngineTest, LongListsBreakIntoPagesWithTotalsOfTheSecondPass)
{
    std::vector<QVariantList> rows;
    for (int i = 1; i <= 120; ++i)
        rows.push_back({QStringLiteral("Satır %1").arg(i), i});
    TFrxTestDataset ds({QStringLiteral("ADI"), QStringLiteral("NO")}, rows);
    // Memo5 lies directly on the page and not in a band, at 1020 px down. It must print once on
    // each page whatever the bands do.
    const QByteArray layout = FrxLayout(
        Band("TfrxPageHeader", "PageHeader1", 0, 20, Memo("Memo1", QStringLiteral("Liste")))
        + Band("TfrxHeader", "Header1", 30, 20, Memo("Memo2", QStringLiteral("Ad")), QStringLiteral("ReprintOnNewPage=\"True\""))
        + Band("TfrxMasterData", "MasterData1", 60, 20, Memo("Memo3", QStringLiteral("[frDB.\"ADI\"]")), kFrDB)
        + Band("TfrxPageFooter", "PageFooter1", 100, 20,
               Memo("Memo4", QStringLiteral("Sayfa [Page#] / [TotalPages#] ara toplam [SUM(<frDB.\"NO\">,MasterData1)]")))
        + Memo("Memo5", QStringLiteral("kenar [Page#]"), QString(), 500, 1020, 200, 18));
    TFrxReport fr;
    QList<int> progress;
    // The handler's return value decides whether the preparation goes on; true continues it.
    fr.SetOnProgress([&](int page) {
        progress << page;
        return true;
    });
    const QList<QStringList> pages = PrepareLayout(fr, layout, &ds);
    // 1046.9 px of paper height less 20 + 20 for header and footer: 50 rows a page,
    // less the repeated column header (20 px) = 49 on pages after the first too.
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(fr.PageCount(), 3);
    // Each page is reported once and in order, so work repeated for the total page count must not
    // show up as further progress.
    EXPECT_EQ(progress, (QList<int>{1, 2, 3}));
    int seen = 0, sum = 0;
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        const QStringList& t = pages[p];
        EXPECT_EQ(t.first(), QStringLiteral("Liste"));
        // The column header is back as the second text of each page because of ReprintOnNewPage.
        EXPECT_EQ(t[1], QStringLiteral("Ad"));
        int onPage = 0, pageSum = 0;
        // Rows must run on across a page break without a gap or a repeat: with 49 rows seen, the
        // first one on page 2 has to be "Satır 50".
        for (const QString& s : t)
            if (s.startsWith(QStringLiteral("Satır "))) {
                ++onPage;
                EXPECT_EQ(s, QStringLiteral("Satır %1").arg(seen + onPage));
                pageSum += seen + onPage;
            }
        seen += onPage;
        sum += pageSum;
        // In the page footer the sum covers the rows of that page alone: 1 to 49 give 1225, 50 to
        // 98 give 3626 and 99 to 120 give 2409, together 7260.
        const QString footerText = QStringLiteral("Sayfa %1 / 3 ara toplam %2").arg(p + 1).arg(pageSum);
        // Fatal, since the footer is looked up by this text below and the result is used without a
        // null check.
        ASSERT_TRUE(t.contains(footerText)) << footerText.toStdString() << " in " << t.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("kenar %1").arg(p + 1)));
        // No row runs into the page footer.
        const double footerTop = FrxFindPrepared(fr, p, footerText)->Rect.top();
        for (const TFrxPreparedObject& o : fr.PreparedPages()[size_t(p)].Objects) {
            if (o.Text.startsWith(QStringLiteral("Satır "))) {
                EXPECT_LE(o.Rect.bottom() + 2, footerTop + 0.01);  // memo 18 high in a band of 20
            }
        }
    }
    EXPECT_EQ(seen, 120);
    EXPECT_EQ(sum, 120 * 121 / 2);
}

TEST(FrxEngineTest, PreparationCanBeCancelled)
{
    // 200 rows of 20 px need four pages at about 52 rows a page, so the handler is sure to be
    // asked about page 2.
    std::vector<QVariantList> rows(200, QVariantList{QStringLiteral("x")});
    TFrxTestDataset ds({QStringLiteral("ADI")}, rows);
    TFrxReport fr;
    fr.LoadFromBytes(FrxLayout(Band("TfrxMasterData", "MasterData1", 0, 20, Memo("Memo1", QStringLiteral("[frDB.\"ADI\"]")), kFrDB)));
    fr.SetDataset(QStringLiteral("frDB"), &ds);
    // Lets page 1 pass and stops at page 2.
    fr.SetOnProgress([](int page) { return page < 2; });
    // Cancelling is reported by the return value and not by an exception. The page finished before
    // it is thrown away too, so the page count is 0.
    EXPECT_FALSE(fr.Prepare());
    EXPECT_EQ(fr.PageCount(), 0);
    EXPECT_THROW(fr.Print(QStringLiteral("X")), EFrxError);  // nothing prepared
}

TEST(FrxEngineTest, StretchedBandsGrowWithTheirTextAndPushWhatFollows)
{
    const QString longText = QStringLiteral("Az pişmiş, soğansız, yanında ayran ve ekstra acı sos; masaya servis edilecek. ").repeated(3);
    // The note may grow, "altında" starts right under it and "yanında" starts at the same height
    // but 400 px to the right, so not under it. The band must be stretched for the growth to move
    // what follows.
    const QByteArray layout = FrxLayout(
        Band("TfrxMasterData", "MasterData1", 0, 20,
             Memo("Not", QStringLiteral("[frDB.\"NOT\"]"), QStringLiteral("StretchMode=\"smActualHeight\""), 0, 0, 150, 18)
                 + Memo("Alti", QStringLiteral("altında"), QString(), 0, 18, 150, 18)
                 + Memo("Yani", QStringLiteral("yanında"), QString(), 400, 18, 150, 18),
             kFrDB + QStringLiteral(" Stretched=\"True\""))
        + Band("TfrxFooter", "Footer1", 60, 20, Memo("Son", QStringLiteral("son"))));
    TFrxTestDataset ds({QStringLiteral("NOT")}, {{longText}, {QStringLiteral("kısa")}});
    TFrxReport fr;
    PrepareLayout(fr, layout, &ds);
    const TFrxPreparedObject* note = FrxFindPrepared(fr, 0, longText.trimmed() + QLatin1Char(' '));
    if (!note)
        note = FrxFindPrepared(fr, 0, longText);
    ASSERT_NE(note, nullptr);
    // The note is 18 px high in the layout, so more than 60 px means that the wrapped lines were
    // measured.
    EXPECT_GT(note->Rect.height(), 60);  // several lines at 150 px
    // The pointers refer to the objects of the prepared page and hold only until the report is
    // prepared again. Entries 0 and 1 belong to the first record, 2 and 3 to the second.
    const QList<const TFrxPreparedObject*> below = [&] {
        QList<const TFrxPreparedObject*> l;
        for (const TFrxPreparedObject& o : fr.PreparedPages()[0].Objects)
            if (o.Text == QStringLiteral("altında") || o.Text == QStringLiteral("yanında"))
                l << &o;
        return l;
    }();
    ASSERT_EQ(below.size(), 4);
    EXPECT_NEAR(below[0]->Rect.top(), note->Rect.bottom(), 0.01);      // pushed down under the note
    EXPECT_NEAR(below[1]->Rect.top(), below[0]->Rect.top(), 0.01);     // shifts too (shift mode "always")
    const TFrxPreparedObject* shortNote = FrxFindPrepared(fr, 0, QStringLiteral("kısa"));
    ASSERT_NE(shortNote, nullptr);
    EXPECT_NEAR(shortNote->Rect.top(), below[0]->Rect.bottom(), 0.01);  // the band was as tall as its content
    // smActualHeight fits the box to the text of each record, so the height of the long note must
    // not carry over to the short one.
    EXPECT_LT(shortNote->Rect.height(), note->Rect.height() / 3);       // actual height: one line
    // The footer starts at the end of the second record's memos. Their design bottom of 18 + 18 =
    // 36 px lies below the band's own height of 20, so the band has to contain them.
    EXPECT_NEAR(FrxFindPrepared(fr, 0, QStringLiteral("son"))->Rect.top(), below[2]->Rect.bottom(), 0.01);
}

TEST(FrxEngineTest, BandAlignmentPlacesObjectsAgainstTheBand)
{
    // The lefts and tops given here are meant to be overruled: "geniş" asks for left 50 and width
    // 100 but must fill the band, and "alt" asks for top 0 but must end at the band's bottom.
    const QByteArray layout = FrxLayout(Band(
        "TfrxReportTitle", "ReportTitle1", 0, 40,
        Memo("W", QStringLiteral("geniş"), QStringLiteral("Align=\"baWidth\""), 50, 0, 100)
            + Memo("R", QStringLiteral("sağ"), QStringLiteral("Align=\"baRight\""), 0, 0, 100)
            + Memo("C", QStringLiteral("orta"), QStringLiteral("Align=\"baCenter\""), 0, 0, 100)
            + Memo("B", QStringLiteral("alt"), QStringLiteral("Align=\"baBottom\""), 0, 0, 100, 10)));
    TFrxReport fr;
    PrepareLayout(fr, layout, nullptr);
    // 190 mm is the A4 width of 210 less two margins of 10; the band spans it from the left margin
    // on.
    const double left = 10 * FrxPixelsPerMm, width = 190 * FrxPixelsPerMm, top = 10 * FrxPixelsPerMm;
    EXPECT_NEAR(FrxFindPrepared(fr, 0, QStringLiteral("geniş"))->Rect.left(), left, 0.01);
    EXPECT_NEAR(FrxFindPrepared(fr, 0, QStringLiteral("geniş"))->Rect.width(), width, 0.01);
    EXPECT_NEAR(FrxFindPrepared(fr, 0, QStringLiteral("sağ"))->Rect.right(), left + width, 0.01);
    EXPECT_NEAR(FrxFindPrepared(fr, 0, QStringLiteral("orta"))->Rect.center().x(), left + width / 2, 0.01);
    EXPECT_NEAR(FrxFindPrepared(fr, 0, QStringLiteral("alt"))->Rect.bottom(), top + 40, 0.01);
}

TEST(FrxEngineTest, DisplayFormatsHideZerosAndHighlights)
{
    // An amount with thousands, a zero and a negative one. The zero sits in the second row, where
    // the highlight applies as well.
    TFrxTestDataset ds({QStringLiteral("TUTAR"), QStringLiteral("SAAT")},
                       {{1234.5, QDateTime(QDate(2024, 1, 1), QTime(8, 5))},
                        {0.0, QDateTime(QDate(2024, 1, 1), QTime(23, 59))},
                        {-7.25, QDateTime(QDate(2024, 1, 1), QTime(12, 0))}});
    // Four memos share a row, each with its own format. Only "Tutar" hides zeros, and "Nokta"
    // brings its own separators, so one amount shows as 1.234,50 and as 1,234.50 side by side.
    const QByteArray layout = FrxLayout(Band(
        "TfrxMasterData", "MasterData1", 0, 20,
        Memo("Tutar", QStringLiteral("[frDB.\"TUTAR\"]"),
             QStringLiteral("DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"%2.2n\" HideZeros=\"True\" "
                            "Highlight.Condition=\"&lt;Line&gt; mod 2 = 0\" Highlight.Font.Color=\"255\" Highlight.Color=\"65535\""))
            + Memo("Nokta", QStringLiteral("[frDB.\"TUTAR\"] TL"),
                   QStringLiteral("DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"#,##0.00\" "
                                  "DisplayFormat.DecimalSeparator=\".\" DisplayFormat.ThousandSeparator=\",\""),
                   320)
            + Memo("Saat", QStringLiteral("[frDB.\"SAAT\"]"),
                   QStringLiteral("DisplayFormat.Kind=\"fkDateTime\" DisplayFormat.FormatStr=\"HH:MM\""), 640, 0, 60)
            + QStringLiteral("<TfrxMemoView Name=\"Tek\" Left=\"720\" Top=\"0\" Width=\"50\" Height=\"18\" Text=\"[Line#]\">"
                             "<TfrxHighlight Condition=\"&lt;Line#&gt; mod 2\" Font.Style=\"1\"/></TfrxMemoView>"),
        kFrDB));
    TFrxReport fr;
    const QList<QStringList> pages = PrepareLayout(fr, layout, &ds);
    // A hidden zero leaves an empty text and not a missing object, so the second row still has
    // four entries. In "HH:MM" the letters after the hours give minutes: 8:05 shows as 08:05.
    EXPECT_EQ(FrxJoin(pages[0]), FrxJoin(QStringList{"1.234,50", "1,234.50 TL", "08:05", "1", "", "0.00 TL", "23:59", "2", "-7,25", "-7.25 TL", "12:00",
                                     "3"}));
    QList<const TFrxPreparedObject*> amounts, lines;
    for (const TFrxPreparedObject& o : fr.PreparedPages()[0].Objects) {
        if (o.Name == QLatin1String("Tutar"))
            amounts << &o;
        if (o.Name == QLatin1String("Tek"))
            lines << &o;
    }
    ASSERT_EQ(amounts.size(), 3);
    EXPECT_EQ(amounts[0]->Style->FontColor, QColor(Qt::black));
    EXPECT_FALSE(amounts[0]->Style->Fill.isValid());
    // Colour numbers keep red in the lowest byte: 255 is pure red, and 65535 is 255 + 255 * 256,
    // so red and green together make yellow.
    EXPECT_EQ(amounts[1]->Style->FontColor, QColor(255, 0, 0));
    EXPECT_EQ(amounts[1]->Style->Fill, QColor(255, 255, 0));
    // The highlight belongs to the row that met the condition; the third row is back to the memo's
    // own style.
    EXPECT_EQ(amounts[2]->Style->FontColor, QColor(Qt::black));
    ASSERT_EQ(lines.size(), 3);
    // The condition is a plain number here: 1 mod 2 = 1 counts as true and 2 mod 2 = 0 as false,
    // so rows 1 and 3 are bold.
    EXPECT_TRUE(lines[0]->Style->Bold);
    EXPECT_FALSE(lines[1]->Style->Bold);
    EXPECT_TRUE(lines[2]->Style->Bold);
}

// The list template's shape: the named objects callers fill, hide, remove and change.
TEST(FrxEngineTest, NamedObjectFillsChangeWhatIsPrinted)
{
    // Memo2 sums without naming a band and still gets the total of its group. SubeMaster names its
    // dataset by DataSetName alone.
    const QByteArray layout = FrxLayout(
        Band("TfrxReportTitle", "ReportTitle1", 0, 40,
             Memo("Unvan1", QString()) + Memo("Kosullar", QString(), QString(), 0, 20) + Memo("Baslik", QStringLiteral("[Baslik]"), QString(), 320))
        + Band("TfrxGroupHeader", "GroupHeader1", 50, 20, Memo("GMemo", QStringLiteral("[frDB.\"GRUP\"]")),
               QStringLiteral("Condition=\"frDB.&#34;GRUP&#34;\""))
        + Band("TfrxMasterData", "MasterData1", 80, 20, Memo("Memo1", QStringLiteral("[frDB.\"ADI\"]")), kFrDB)
        + Band("TfrxGroupFooter", "GroupFooter1", 110, 20, Memo("Memo2", QStringLiteral("ara [SUM(<frDB.\"TUTAR\">)]")))
        + Band("TfrxHeader", "SubeHeader", 140, 20, Memo("Memo3", QStringLiteral("Şubeler")))
        + Band("TfrxMasterData", "SubeMaster", 170, 20, Memo("Memo4", QStringLiteral("[Subeler.\"ADI\"]")),
               QStringLiteral("DataSetName=\"Subeler\""))
        + Band("TfrxFooter", "SubeFooter", 200, 20, Memo("Memo5", QStringLiteral("şube sonu"))),
        QString(), QStringLiteral("<Variables><item Name=\"AKTIFFIRMAID\" Value=\"0\"/><item Name=\"Baslik\" Value=\"''\"/></Variables>"));
    TFrxTestDataset sales = Sales();
    TFrxTestDataset branches({QStringLiteral("ADI")}, {{QStringLiteral("Merkez")}});

    TFrxReport fr;
    fr.LoadFromBytes(layout);
    fr.SetDataset(QStringLiteral("frDB"), &sales, TFrxDatasetOpen::Never);
    fr.SetDataset(QStringLiteral("Subeler"), &branches);
    // A first preparation of the layout as it stands, so that the changes below are known to work
    // on a report that was prepared before.
    ASSERT_TRUE(fr.Prepare());
    EXPECT_TRUE(FrxPageTexts(fr)[0].contains(QStringLiteral("Merkez")));
    EXPECT_TRUE(FrxPageTexts(fr)[0].contains(QStringLiteral("ara 15")));

    fr.FindObject<TFrxMemoView>(QStringLiteral("Unvan1"))->SetText(QStringLiteral("Lokanta A.Ş."));
    // The text set from code is evaluated like one from the layout. Tarih is not among the
    // layout's variables, so setting it must also create it.
    fr.FindObject<TFrxMemoView>(QStringLiteral("Kosullar"))->SetText(QStringLiteral("Tarih: [Tarih]"));
    fr.SetVariable(QStringLiteral("Tarih"), QDate(2024, 3, 1));
    fr.SetVariable(QStringLiteral("Baslik"), QStringLiteral("Satışlar"));
    // Grouping by name makes each row a group of its own, while the header memo still prints GRUP;
    // that is why "İçecek" appears twice in the result.
    fr.FindObject<TFrxBand>(QStringLiteral("GroupHeader1"))->SetCondition(QStringLiteral("frDB.\"ADI\""));
    ASSERT_TRUE(fr.RemoveObject(QStringLiteral("GroupFooter1")));
    for (const char* n : {"SubeHeader", "SubeMaster", "SubeFooter"})
        fr.FindObject(QLatin1String(n))->SetVisible(false);
    fr.FindObject<TFrxPage>(QStringLiteral("Page1"))->SetLandscape(true);
    ASSERT_TRUE(fr.Prepare());
    // The texts follow their place on the page: "Baslik" at top 0 comes before "Kosullar" at top
    // 20, although it is written after it. Nothing remains of the removed group footer or the
    // three hidden bands.
    EXPECT_EQ(FrxJoin(FrxPageTexts(fr)[0]), FrxJoin(QStringList{"Lokanta A.Ş.", "Satışlar", "Tarih: 01.03.2024", "İçecek", "Çay", "İçecek", "Kahve", "Tatlı",
                                                "Baklava"}));
    EXPECT_TRUE(fr.PreparedPages()[0].Landscape);
    EXPECT_DOUBLE_EQ(fr.PreparedPages()[0].WidthMm, 297);
}

TEST(FrxEngineTest, DatasetsOpenOnlyWhereTheBindingAllows)
{
    // Four bands for four cases: a closed dataset that may not be opened, a closed one that may, a
    // name that is not bound at all, and a band without data that prints RowCount times.
    const QByteArray layout = FrxLayout(
        Band("TfrxMasterData", "MasterData1", 0, 20, Memo("Memo1", QStringLiteral("1:[frDB.\"ADI\"]")), kFrDB)
        + Band("TfrxMasterData", "MasterData2", 30, 20, Memo("Memo2", QStringLiteral("2:[frDB2.\"ADI\"]")), QStringLiteral("DataSetName=\"frDB2\""))
        + Band("TfrxMasterData", "MasterData3", 60, 20, Memo("Memo3", QStringLiteral("3:[frDB3.\"ADI\"]")), QStringLiteral("DataSetName=\"frDB3\""))
        + Band("TfrxMasterData", "MasterData4", 90, 20, Memo("Memo4", QStringLiteral("[Line]")), QStringLiteral("RowCount=\"2\"")));
    TFrxTestDataset closedMain({QStringLiteral("ADI")}, {{QStringLiteral("a")}}, false);
    TFrxTestDataset closedOther({QStringLiteral("ADI")}, {{QStringLiteral("b")}}, false);
    TFrxReport fr;
    QStringList warnings;
    fr.SetOnWarning([&](const QString& m) { warnings << m; });
    fr.LoadFromBytes(layout);
    fr.SetDataset(QStringLiteral("frDB"), &closedMain, TFrxDatasetOpen::Never);
    // Bound as "FRDB2" while the layout says "frDB2": names are matched without regard to case.
    fr.SetDataset(QStringLiteral("FRDB2"), &closedOther, TFrxDatasetOpen::OnNeed);
    ASSERT_TRUE(fr.Prepare());
    EXPECT_EQ(FrxJoin(FrxPageTexts(fr)[0]), FrxJoin(QStringList{"2:b", "1", "2"}));
    EXPECT_EQ(closedMain.OpenCalls, 0);
    EXPECT_EQ(closedOther.OpenCalls, 1);
    // Only the unbound name gives a warning. The closed dataset bound with Never prints nothing
    // and is not reported.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QLatin1String("frDB3"))) << warnings[0].toStdString();
}

TEST(FrxEngineTest, AFieldTheDatasetLacksFailsThePreparationByName)
{
    TFrxTestDataset ds = Sales();
    TFrxReport fr;
    fr.LoadFromBytes(FrxLayout(Band("TfrxMasterData", "MasterData1", 0, 20, Memo("Fiyat", QStringLiteral("[frDB.\"FIYAT\"]")), kFrDB)));
    fr.SetDataset(QStringLiteral("frDB"), &ds);
    // Fails if Prepare returns at all, whatever it returns; the error has to arrive as an
    // exception.
    try {
        fr.Prepare();
        ADD_FAILURE() << "prepared";
    } catch (const EFrxError& e) {
        // The message starts with the name of the memo, "Fiyat", and holds the field as "FIYAT".
        // The comparison is case-sensitive, so the two checks cannot be met by the same word.
        EXPECT_TRUE(e.Message().startsWith(QLatin1String("Fiyat: "))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QLatin1String("FIYAT")));
    }
}

TEST(FrxEngineTest, DetailBandsRunForEachMasterRecord)
{
    // Nothing links the detail rows to a master row, so the same two rows must come again under
    // M2. The detail dataset has to be read from its start for each master record.
    TFrxTestDataset master({QStringLiteral("MASA")}, {{QStringLiteral("M1")}, {QStringLiteral("M2")}});
    TFrxTestDataset detail({QStringLiteral("URUN")}, {{QStringLiteral("d1")}, {QStringLiteral("d2")}});
    TFrxReport fr;
    fr.LoadFromBytes(FrxLayout(Band("TfrxMasterData", "MasterData1", 0, 20, Memo("M", QStringLiteral("[frDB.\"MASA\"]")), kFrDB)
                               + Band("TfrxDetailData", "DetailData1", 30, 20, Memo("D", QStringLiteral("  [frDB2.\"URUN\"] [Line]")),
                                      QStringLiteral("DataSetName=\"frDB2\""))
                               // A footer under the detail band closes each master's details.
                               + Band("TfrxFooter", "Footer1", 60, 20, Memo("F", QStringLiteral("[COUNT(DetailData1)] kalem")))));
    fr.SetDataset(QStringLiteral("frDB"), &master);
    fr.SetDataset(QStringLiteral("frDB2"), &detail);
    ASSERT_TRUE(fr.Prepare());
    // [Line] starts again at 1 and the count is 2 both times and not 4 under M2, so both are reset
    // for each master.
    EXPECT_EQ(FrxJoin(FrxPageTexts(fr)[0]), FrxJoin(QStringList{"M1", "  d1 1", "  d2 2", "2 kalem", "M2", "  d1 1", "  d2 2", "2 kalem"}));
}

TEST(FrxEngineTest, ScriptEventsRunAroundBandsAndObjects)
{
    // The band's handler decides from the current record whether Memo1 shows and in what colour.
    // The memo's handler picks a text and adds up the amounts, and the main block sets the sum to
    // 0 before the bands run.
    const QString script = QStringLiteral(
        "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\nbegin\n"
        "  Memo1.Visible := <frDB.\"TUTAR\"> > 6;\n"
        "  if <frDB.\"TUTAR\"> > 8 then Memo1.Font.Color := clRed else Memo1.Font.Color := clBlack;\nend;\n\n"
        "procedure Memo2OnBeforePrint(Sender: TfrxComponent);\nbegin\n"
        "  if <Line> = 2 then Memo2.Text := 'ikinci' else Memo2.Text := '[Line]';\n"
        "  Toplam := Toplam + <frDB.\"TUTAR\">;\nend;\n\n"
        "var Toplam: Extended;\nbegin\n  Toplam := 0;\nend.");
    // The script sits in an XML attribute, where a parser turns raw line breaks into spaces, so
    // they are written as character references.
    const QByteArray layout = FrxLayout(
        Band("TfrxMasterData", "MasterData1", 0, 20,
             Memo("Memo1", QStringLiteral("[frDB.\"ADI\"]")) + Memo("Memo2", QString(), QStringLiteral("OnBeforePrint=\"Memo2OnBeforePrint\""), 320),
             kFrDB + QStringLiteral(" OnBeforePrint=\"MasterData1OnBeforePrint\""))
            + Band("TfrxReportSummary", "ReportSummary1", 40, 20, Memo("Memo3", QStringLiteral("script toplamı [Toplam]"))),
        QString(), QString(),
        QStringLiteral("ScriptText.Text=\"%1\"").arg(script.toHtmlEscaped().replace(QLatin1String("\n"), QLatin1String("&#13;&#10;"))));
    TFrxTestDataset ds = Sales();
    TFrxReport fr;
    // Kahve costs 5, not above 6, so its name is hidden while "ikinci" from Memo2 still prints.
    // The '[Line]' put in by the script is evaluated to 1 and 3, and the handler has added 10 + 5
    // + 7 = 22 by the summary.
    EXPECT_EQ(FrxJoin(PrepareLayout(fr, layout, &ds)[0]), FrxJoin(QStringList{"Çay", "1", "ikinci", "Baklava", "3", "script toplamı 22"}));
    // A property the script changes shows from the next print of the object on.
    EXPECT_EQ(FrxFindPrepared(fr, 0, QStringLiteral("Çay"))->Style->FontColor, QColor(255, 0, 0));
    EXPECT_EQ(FrxFindPrepared(fr, 0, QStringLiteral("Baklava"))->Style->FontColor, QColor(0, 0, 0));
}

TEST(FrxEngineTest, DotMatrixPagesPrintOnACharacterGrid)
{
    TFrxReport fr;
    // Written out by hand because both the page and the memo are of the dot matrix classes. All
    // margins are 0.
    fr.LoadFromBytes(QByteArray("<TfrxReport><TfrxDMPPage Name=\"Page1\" PaperWidth=\"80\" PaperHeight=\"200\" LeftMargin=\"0\" "
                                "RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\"><TfrxReportTitle Name=\"R\" Top=\"0\" Height=\"17\">"
                                "<TfrxDMPMemoView Name=\"D\" Left=\"0\" Top=\"0\" Width=\"288\" Height=\"17\" Text=\"MASA 5\" "
                                "FontStyle=\"fsxBold\"/></TfrxReportTitle></TfrxDMPPage></TfrxReport>"));
    ASSERT_TRUE(fr.Prepare());
    const TFrxPreparedObject* o = FrxFindPrepared(fr, 0, QStringLiteral("MASA 5"));
    ASSERT_NE(o, nullptr);
    // The layout asks for no font; the fixed width comes with the dot matrix class, and only the
    // bold style is set, by fsxBold.
    EXPECT_TRUE(o->Style->Monospace);
    EXPECT_TRUE(o->Style->Bold);
    EXPECT_DOUBLE_EQ(fr.PreparedPages()[0].WidthMm, 80);
}

TEST(FrxEngineTest, UnsupportedObjectsAreReportedNotDropped)
{
    TFrxReport fr;
    QStringList warnings;
    // Set before loading, so that a warning given at that time is caught as well.
    fr.SetOnWarning([&](const QString& m) { warnings << m; });
    fr.LoadFromBytes(FrxLayout(Band("TfrxReportTitle", "ReportTitle1", 0, 40,
                                    Memo("Memo1", QStringLiteral("metin"))
                                        + QStringLiteral("<TfrxBarCodeView Name=\"BarCode1\" Left=\"0\" Top=\"20\" Width=\"100\" Height=\"20\"/>"))
                               + Band("TfrxVerticalBand", "Dikey1", 100, 20, QString())));
    ASSERT_TRUE(fr.Prepare());
    // A second preparation must not repeat the warnings: two objects give two messages in all, not
    // four.
    ASSERT_TRUE(fr.Prepare());
    EXPECT_EQ(FrxJoin(FrxPageTexts(fr)[0]), "metin");
    EXPECT_EQ(warnings.size(), 2) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings.join(QLatin1Char(' ')).contains(QLatin1String("BarCode1")));
    EXPECT_TRUE(warnings.join(QLatin1Char(' ')).contains(QLatin1String("Dikey1")));
}

} // namespace
