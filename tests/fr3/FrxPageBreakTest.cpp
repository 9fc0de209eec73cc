// Bands taller than what is left of a page: split across pages, moved whole, or
// continued from an empty page; read back from the PDF as a reader would.
#include "FrxTestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const QString kFrDB = QStringLiteral("DataSet=\"frDB\" DataSetName=\"frDB\"");

QString Band(const char* cls, const char* name, double top, double height, const QString& children, const QString& attrs = QString())
{
    return FrxBand(QLatin1String(cls), QLatin1String(name), top, height, children, attrs);
}

// "k001 k002 ... kNNN": words whose order a reader can check.
QString Words(int from, int to)
{
    QStringList w;
    for (int i = from; i <= to; ++i)
        w << QStringLiteral("k%1").arg(i, 3, 10, QLatin1Char('0'));
    return w.join(QLatin1Char(' '));
}

// The numbers of the "kNNN" words in a text, in reading order.
QList<int> WordNumbers(const QString& text)
{
    QList<int> out;
    static const QRegularExpression word(QStringLiteral("\\bk(\\d{3})\\b"));
    for (auto it = word.globalMatch(text); it.hasNext();)
        out << it.next().captured(1).toInt();
    return out;
}

QList<int> Range(int from, int to)
{
    QList<int> out;
    for (int i = from; i <= to; ++i)
        out << i;
    return out;
}

// A page 100 mm high (about 300 px of room between header and footer) with a page
// header and footer, and a stretched data band whose memo holds a row's NOT text.
// At 300 px wide, the memo takes about 8 words to a line and 15 lines to a page:
// some 120 words.
QByteArray NotesLayout(const QString& dataAttrs = QString(), const QString& extra = QString())
{
    return FrxLayout(Band("TfrxPageHeader", "PageHeader1", 0, 24, FrxMemo(QStringLiteral("Ust"), QStringLiteral("UST BASLIK [Page#]"), 0, 0, 300, 20))
                         + Band("TfrxMasterData", "MasterData1", 50, 20,
                                FrxMemo(QStringLiteral("Not"), QStringLiteral("[frDB.\"NOT\"]"), 0, 0, 300, 20,
                                        QStringLiteral("StretchMode=\"smActualHeight\" Frame.Typ=\"15\""))
                                    + FrxMemo(QStringLiteral("Tutar"), QStringLiteral("[frDB.\"TUTAR\"]"), 420, 0, 80, 20),
                                kFrDB + QStringLiteral(" Stretched=\"True\" ") + dataAttrs)
                         + extra
                         + Band("TfrxPageFooter", "PageFooter1", 200, 22,
                                FrxMemo(QStringLiteral("Alt"), QStringLiteral("ALT SAYFA [Page#]"), 0, 0, 300, 20)),
                     QString())
        .replace("PaperHeight=\"297\"", "PaperHeight=\"100\"");
}

class FrxPageBreakTest : public ::testing::Test {
protected:
    void Prepare(const QByteArray& layout, std::vector<QVariantList> rows,
                 QStringList fields = {QStringLiteral("NOT"), QStringLiteral("TUTAR")})
    {
        report = std::make_unique<TFrxReport>();
        data = std::make_unique<TFrxTestDataset>(std::move(fields), std::move(rows));
        warnings.clear();
        report->SetOnWarning([this](const QString& m) { warnings << m; });
        report->LoadFromBytes(layout);
        report->SetDataset(QStringLiteral("frDB"), data.get());
        ASSERT_TRUE(report->Prepare());
        pdf = dir.filePath(QStringLiteral("rapor.pdf"));
        report->Export(TFrxExportKind::Pdf, pdf);
    }
    QString PageText(int page) const
    {
        return FrxPdfText(pdf, {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page)});
    }
    // Every other text of a page lies between the page header's foot and the page
    // footer's top, and each of them is there once.
    void ExpectInsideTheBody(int page) const
    {
        const TFrxPreparedPage& p = report->PreparedPages()[size_t(page - 1)];
        double headerBottom = 0, footerTop = 1e9;
        int headers = 0, footers = 0;
        for (const TFrxPreparedObject& o : p.Objects) {
            if (o.Name == QLatin1String("Ust")) {
                headerBottom = o.Rect.top() + 24;
                ++headers;
            }
            if (o.Name == QLatin1String("Alt")) {
                footerTop = o.Rect.top();
                ++footers;
            }
        }
        EXPECT_EQ(headers, 1) << "page " << page;
        EXPECT_EQ(footers, 1) << "page " << page;
        for (const TFrxPreparedObject& o : p.Objects)
            if (o.Name != QLatin1String("Ust") && o.Name != QLatin1String("Alt")) {
                EXPECT_GE(o.Rect.top(), headerBottom - 0.01) << o.Name.toStdString() << " on page " << page;
                EXPECT_LE(o.Rect.bottom(), footerTop + 0.01) << o.Name.toStdString() << " on page " << page;
            }
    }

    QTemporaryDir dir;
    std::unique_ptr<TFrxReport> report;
    std::unique_ptr<TFrxTestDataset> data;
    QStringList warnings;
    QString pdf;
};

TEST_F(FrxPageBreakTest, ALongMemoContinuesOnTheNextPagesBetweenHeaderAndFooter)
{
    Prepare(NotesLayout(), {{Words(1, 400), 12.5}});
    ASSERT_GE(report->PageCount(), 3);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();

    // All 400 words, once each and in order, over the pages.
    EXPECT_EQ(WordNumbers(FrxPdfText(pdf)), Range(1, 400));
    int next = 1;
    for (int page = 1; page <= report->PageCount(); ++page) {
        SCOPED_TRACE(page);
        const QString text = PageText(page);
        const qsizetype header = text.indexOf(QStringLiteral("UST BASLIK %1").arg(page));
        const qsizetype footer = text.indexOf(QStringLiteral("ALT SAYFA %1").arg(page));
        ASSERT_GE(header, 0) << text.toStdString();
        ASSERT_GT(footer, header) << text.toStdString();
        const QList<int> words = WordNumbers(text);
        ASSERT_FALSE(words.isEmpty());
        EXPECT_EQ(words.first(), next);
        next = words.last() + 1;
        // The words stand between the header and the footer.
        EXPECT_GT(text.indexOf(QStringLiteral("k%1").arg(words.first(), 3, 10, QLatin1Char('0'))), header);
        EXPECT_LT(text.indexOf(QStringLiteral("k%1").arg(words.last(), 3, 10, QLatin1Char('0'))), footer);
        ExpectInsideTheBody(page);
        // The text fills each page down to the footer, less than a line short of it.
        if (page < report->PageCount()) {
            EXPECT_GT(words.size(), 100);
            const auto& objects = report->PreparedPages()[size_t(page - 1)].Objects;
            const auto find = [&](const char* name) {
                return std::find_if(objects.begin(), objects.end(), [&](const auto& o) { return o.Name == QLatin1String(name); });
            };
            EXPECT_LT(find("Alt")->Rect.top() - find("Not")->Rect.bottom(), 16);
        }
    }
    EXPECT_EQ(next, 401);
    // The amount beside the note prints once, on the first page.
    EXPECT_TRUE(PageText(1).contains(QLatin1String("12,5")));
}

TEST_F(FrxPageBreakTest, ABandThatMayNotSplitStartsOnTheNextPage)
{
    // A first row fills most of page 1; the second (about 60 words, half a page) does
    // not fit below it.
    const struct {
        const char* attrs;
        bool startsOnFirstPage;
    } cases[] = {{"", false}, {"AllowSplit=\"False\"", false}, {"AllowSplit=\"True\"", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attrs);
        Prepare(NotesLayout(QLatin1String(c.attrs)), {{Words(1, 90), 1}, {Words(101, 160), 2}});
        ASSERT_EQ(report->PageCount(), 2);
        const QList<int> first = WordNumbers(PageText(1)), second = WordNumbers(PageText(2));
        EXPECT_EQ(first + second, Range(1, 90) + Range(101, 160));
        if (c.startsOnFirstPage) {
            EXPECT_TRUE(first.contains(101));
            EXPECT_TRUE(second.contains(160));
        } else {
            EXPECT_EQ(first, Range(1, 90));
            EXPECT_EQ(second, Range(101, 160));
        }
        ExpectInsideTheBody(1);
        ExpectInsideTheBody(2);
    }
}

TEST_F(FrxPageBreakTest, AGroupFooterAfterALongBandStillShowsItsSum)
{
    const QString groups =
        Band("TfrxGroupFooter", "GroupFooter1", 120, 22,
             FrxMemo(QStringLiteral("GToplam"), QStringLiteral("GRUP TOPLAMI [SUM(<frDB.\"TUTAR\">,MasterData1)]"), 0, 0, 400, 20))
        + Band("TfrxFooter", "Footer1", 160, 22,
               FrxMemo(QStringLiteral("Toplam"), QStringLiteral("GENEL TOPLAM [SUM(<frDB.\"TUTAR\">,MasterData1)]"), 0, 0, 400, 20));
    QByteArray layout = NotesLayout(QString(), groups);
    layout.replace("<TfrxMasterData",
                   "<TfrxGroupHeader Name=\"GroupHeader1\" Left=\"0\" Top=\"30\" Width=\"718\" Height=\"0\" Condition=\"frDB.&quot;GRUP&quot;\"/>"
                   "<TfrxMasterData");
    Prepare(layout,
            {{Words(1, 5), 7.0, QStringLiteral("A")}, {Words(6, 300), 20.0, QStringLiteral("A")}, {Words(301, 303), 100.0, QStringLiteral("B")}},
            {QStringLiteral("NOT"), QStringLiteral("TUTAR"), QStringLiteral("GRUP")});
    ASSERT_GE(report->PageCount(), 3);
    const QString text = FrxPdfText(pdf);
    EXPECT_EQ(WordNumbers(text), Range(1, 303));
    const qsizetype sumA = text.indexOf(QLatin1String("GRUP TOPLAMI 27"));
    const qsizetype sumB = text.indexOf(QLatin1String("GRUP TOPLAMI 100"));
    ASSERT_GE(sumA, 0) << text.toStdString();
    ASSERT_GE(sumB, 0) << text.toStdString();
    EXPECT_GT(sumA, text.indexOf(QLatin1String("k300")));
    EXPECT_LT(sumA, text.indexOf(QLatin1String("k301")));
    EXPECT_GT(sumB, text.indexOf(QLatin1String("k303")));
    EXPECT_TRUE(text.contains(QLatin1String("GENEL TOPLAM 127"))) << text.toStdString();
    for (int page = 1; page <= report->PageCount(); ++page)
        ExpectInsideTheBody(page);
}

TEST_F(FrxPageBreakTest, ABandTallerThanAnEmptyPageIsSplitNotCut)
{
    // A title band drawn 700 px high on a page with about 300 px of room: its texts,
    // its frame line and its picture go on over three pages.
    QImage stripes(10, 700, QImage::Format_RGB32);
    for (int y = 0; y < 700; ++y)
        for (int x = 0; x < 10; ++x)
            stripes.setPixel(x, y, y < 350 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    const auto layout = [&](const char* titleFirst) {
        return FrxLayout(
            Band("TfrxPageHeader", "PageHeader1", 0, 24, FrxMemo(QStringLiteral("Ust"), QStringLiteral("UST BASLIK [Page#]"), 0, 0, 300, 20))
                + Band("TfrxReportTitle", "ReportTitle1", 40, 700,
                       FrxMemo(QStringLiteral("Bir"), QStringLiteral("k001"), 0, 0, 300, 20)
                           + FrxMemo(QStringLiteral("Iki"), QStringLiteral("k002"), 0, 350, 300, 20)
                           + FrxMemo(QStringLiteral("Uc"), QStringLiteral("k003"), 0, 680, 300, 20)
                           + QStringLiteral("<TfrxLineView Name=\"Cizgi\" Left=\"600\" Top=\"0\" Width=\"0\" Height=\"700\"/>")
                           + QStringLiteral("<TfrxPictureView Name=\"Resim\" Left=\"650\" Top=\"0\" Width=\"10\" Height=\"700\" "
                                            "KeepAspectRatio=\"False\"/>"))
                + Band("TfrxPageFooter", "PageFooter1", 800, 22,
                       FrxMemo(QStringLiteral("Alt"), QStringLiteral("ALT SAYFA [Page#]"), 0, 0, 300, 20)),
            QStringLiteral("TitleBeforeHeader=\"%1\"").arg(QLatin1String(titleFirst)))
            .replace("PaperHeight=\"297\"", "PaperHeight=\"100\"");
    };
    const auto prepare = [&](const char* titleFirst) {
        report = std::make_unique<TFrxReport>();
        warnings.clear();
        report->SetOnWarning([this](const QString& m) { warnings << m; });
        report->LoadFromBytes(layout(titleFirst));
        report->FindObject<TFrxPictureView>(QStringLiteral("Resim"))->SetPicture(stripes);
        ASSERT_TRUE(report->Prepare());
        ASSERT_EQ(report->PageCount(), 3);
        pdf = dir.filePath(QStringLiteral("uzun.pdf"));
        report->Export(TFrxExportKind::Pdf, pdf);
        EXPECT_EQ(WordNumbers(FrxPdfText(pdf)), QList<int>({1, 2, 3}));
        EXPECT_EQ(WordNumbers(PageText(1)), QList<int>({1}));
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    };
    // Title above the page header: the header comes back on the pages the title goes on to.
    prepare("True");
    for (int page = 2; page <= 3; ++page)
        ExpectInsideTheBody(page);
    prepare("False");
    double line = 0, picture = 0, pictureRows = 0;
    for (int page = 1; page <= 3; ++page) {
        ExpectInsideTheBody(page);
        for (const TFrxPreparedObject& o : report->PreparedPages()[size_t(page - 1)].Objects) {
            if (o.Name == QLatin1String("Cizgi"))
                line += o.Rect.height();
            if (o.Name == QLatin1String("Resim")) {
                picture += o.Rect.height();
                pictureRows += o.Image.height();
                // Each part shows its own slice of the picture: red above 350, blue below.
                const double top = picture - o.Rect.height();
                EXPECT_EQ(o.Image.pixel(0, 0), top < 350 ? qRgb(255, 0, 0) : qRgb(0, 0, 255)) << page;
            }
        }
    }
    EXPECT_NEAR(line, 700, 0.5);
    EXPECT_NEAR(picture, 700, 0.5);
    EXPECT_EQ(pictureRows, 700);
}

TEST_F(FrxPageBreakTest, WhatTheEngineDoesNotDoIsReportedOnce)
{
    // A band's click event has nothing to run it: a report prepares without a window.
    QByteArray layout = NotesLayout().replace("Name=\"PageHeader1\"", "Name=\"PageHeader1\" OnPreviewClick=\"UstTik\"");
    Prepare(layout, {{Words(1, 10), 1}, {Words(11, 20), 2}});
    ASSERT_TRUE(report->Prepare());
    EXPECT_EQ(WordNumbers(FrxPdfText(pdf)), Range(1, 20));  // printed all the same
    ASSERT_EQ(warnings.size(), 1) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings[0].contains(QLatin1String("PageHeader1")));
    EXPECT_EQ(report->Warnings(), warnings);

    // Page header and footer that leave no room: each row prints over the footer of
    // its own page, said once, and the preparation ends.
    layout = NotesLayout();
    layout.replace("Name=\"PageHeader1\" Left=\"0\" Top=\"0\" Width=\"718\" Height=\"24\"",
                   "Name=\"PageHeader1\" Left=\"0\" Top=\"0\" Width=\"718\" Height=\"150\"");
    layout.replace("Height=\"22\"", "Height=\"160\"");
    Prepare(layout, {{Words(1, 10), 1}, {Words(11, 20), 2}});
    EXPECT_EQ(report->PageCount(), 2);
    EXPECT_EQ(WordNumbers(FrxPdfText(pdf)), Range(1, 20));
    ASSERT_EQ(warnings.size(), 1) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings[0].contains(QLatin1String("MasterData1")));
}

} // namespace
