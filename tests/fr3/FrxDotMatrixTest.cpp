// Dot-matrix pages: text on the character grid, with lines tall enough for every
// glyph of the Turkish alphabet, on the page image and on a CUPS queue.
#include "FrxTestSupport.h"
#include "PrivateCups.h"

#include "CodePage.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

const QString kTicketLine = QStringLiteral("Şişli Çiğ Köfte Ayşe ğüı");
const QString kAlphabetLine = QStringLiteral("ÇĞİÖŞÜ çğıöşü Qjy");

// A dot-matrix page 80 mm wide (30 characters) without margins, `heightMm` long.
QByteArray DotMatrixLayout(const QString& bands, double heightMm = 200)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"6.0\"><TfrxDMPPage Name=\"Page1\" "
                          "PaperWidth=\"80\" PaperHeight=\"%1\" LeftMargin=\"0\" RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\">"
                          "%2</TfrxDMPPage></TfrxReport>")
        .arg(heightMm)
        .arg(bands)
        .toUtf8();
}

QString DmpMemo(const QString& name, const QString& text, double left, double top, double width, double height,
                const QString& attrs = QString())
{
    return QStringLiteral("<TfrxDMPMemoView Name=\"%1\" Left=\"%2\" Top=\"%3\" Width=\"%4\" Height=\"%5\" Text=\"%6\" %7/>")
        .arg(name)
        .arg(left)
        .arg(top)
        .arg(width)
        .arg(height)
        .arg(text.toHtmlEscaped(), attrs);
}

// A kitchen ticket: two one-line memos, one under the other as the designer's grid
// puts them (lines 17 px apart), and an amount at the right.
QByteArray TicketLayout()
{
    return DotMatrixLayout(QStringLiteral("<TfrxReportTitle Name=\"R\" Left=\"0\" Top=\"0\" Width=\"302\" Height=\"51\">%1%2%3</TfrxReportTitle>")
                               .arg(DmpMemo(QStringLiteral("Satir1"), kTicketLine, 0, 0, 288, 17),
                                    DmpMemo(QStringLiteral("Satir2"), kAlphabetLine, 0, 17, 288, 17),
                                    DmpMemo(QStringLiteral("Tutar"), QStringLiteral("12,50"), 192, 34, 96, 17,
                                            QStringLiteral("HAlign=\"haRight\" FontStyle=\"fsxBold\""))));
}

const TFrxPreparedObject& Find(const TFrxReport& fr, const QString& name, int page = 0)
{
    for (const TFrxPreparedObject& o : fr.PreparedPages()[size_t(page)].Objects)
        if (o.Name == name)
            return o;
    throw std::runtime_error("no object " + name.toStdString());
}

// The rows of dark pixels in a part of an image: first and last, -1 when blank.
std::pair<int, int> InkRows(const QImage& img, int x0, int x1, int y0 = 0, int y1 = INT_MAX)
{
    int top = -1, bottom = -1;
    for (int y = qMax(0, y0); y < qMin(img.height(), y1); ++y)
        for (int x = qMax(0, x0); x < qMin(img.width(), x1); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
    return {top, bottom};
}

TEST(FrxDotMatrixTest, TextStandsOnTheCharacterGridWithLinesThatHoldEveryGlyph)
{
    TFrxReport fr;
    fr.LoadFromBytes(TicketLayout());
    ASSERT_TRUE(fr.Prepare());
    const TFrxPreparedObject& first = Find(fr, QStringLiteral("Satir1"));
    const TFrxDrawStyle& style = *first.Style;
    ASSERT_TRUE(style.Monospace);
    const double cw = style.GridCharWidth, lh = style.GridLineHeight;
    EXPECT_DOUBLE_EQ(cw, 9.6);  // 10 characters an inch

    // A line holds the ascent and descent of the font, and the ink of every letter
    // (dots, breves and cedillas too), in regular and bold.
    for (const bool bold : {false, true}) {
        TFrxDrawStyle s = style;
        s.Bold = bold;
        const QFontMetricsF fm(s.Font(nullptr), FrxMeasureDevice());
        EXPECT_GE(style.GridAscent, fm.ascent() - 0.01);
        EXPECT_GE(lh - style.GridAscent, fm.descent() - 0.01);
        for (const QChar c : kTicketLine + kAlphabetLine) {
            const QRectF ink = fm.tightBoundingRect(QString(c));
            EXPECT_LE(-ink.top(), style.GridAscent + 0.01) << QString(c).toStdString();
            EXPECT_LE(ink.bottom(), lh - style.GridAscent + 0.01) << QString(c).toStdString();
        }
    }

    // Objects on the grid: the designer's 17 px lines become printed lines of `lh`.
    const struct {
        const char* name;
        double left, top, width;
    } cells[] = {{"Satir1", 0, 0, 288}, {"Satir2", 0, 1, 288}, {"Tutar", 192, 2, 96}};
    for (const auto& c : cells) {
        SCOPED_TRACE(c.name);
        const TFrxPreparedObject& o = Find(fr, QLatin1String(c.name));
        EXPECT_NEAR(o.Rect.left(), c.left, 0.01);
        EXPECT_NEAR(o.Rect.top(), c.top * lh, 0.01);
        EXPECT_NEAR(o.Rect.width(), c.width, 0.01);
        EXPECT_NEAR(o.Rect.height(), lh, 0.01);
    }
    EXPECT_TRUE(Find(fr, QStringLiteral("Tutar")).Style->Bold);

    // A printer font style the grid does not have is said once; the text still prints.
    QStringList warnings;
    fr.SetOnWarning([&](const QString& m) { warnings << m; });
    QByteArray condensed = TicketLayout();
    condensed.replace("FontStyle=\"fsxBold\"", "FontStyle=\"[fsxBold, fsxDoubleStrike]\"");
    fr.LoadFromBytes(condensed);
    ASSERT_TRUE(fr.Prepare());
    ASSERT_TRUE(fr.Prepare());
    EXPECT_EQ(Find(fr, QStringLiteral("Tutar")).Text, QStringLiteral("12,50"));
    EXPECT_TRUE(Find(fr, QStringLiteral("Tutar")).Style->Bold);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QLatin1String("Tutar")) && warnings[0].contains(QLatin1String("fsxDoubleStrike")))
        << warnings[0].toStdString();
}

TEST(FrxDotMatrixTest, StretchedTextWrapsToItsCellsAndGoesOnOverPages)
{
    // Ten characters wide; a page of 40 mm holds a few lines only.
    QStringList words;
    for (int i = 1; i <= 30; ++i)
        words << QStringLiteral("ş%1").arg(i, 2, 10, QLatin1Char('0'));
    const QByteArray layout = DotMatrixLayout(
        QStringLiteral("<TfrxMasterData Name=\"M\" Left=\"0\" Top=\"0\" Width=\"302\" Height=\"34\" RowCount=\"1\" Stretched=\"True\">%1%2"
                       "</TfrxMasterData>")
            .arg(DmpMemo(QStringLiteral("Not"), words.join(QLatin1Char(' ')), 0, 0, 96, 17, QStringLiteral("StretchMode=\"smActualHeight\"")),
                 DmpMemo(QStringLiteral("Son"), QStringLiteral("SON"), 0, 17, 96, 17)),
        40);
    TFrxReport fr;
    QStringList warnings;
    fr.SetOnWarning([&](const QString& m) { warnings << m; });
    fr.LoadFromBytes(layout);
    ASSERT_TRUE(fr.Prepare());
    ASSERT_GE(fr.PageCount(), 3);
    const double lh = FrxGridMetrics().LineHeight;
    const double pageHeight = fr.PreparedPages()[0].HeightPx();
    QStringList lines;
    for (int p = 0; p < fr.PageCount(); ++p)
        for (const TFrxPreparedObject& o : fr.PreparedPages()[size_t(p)].Objects) {
            // On the grid's lines, inside the paper, each text line within ten characters.
            EXPECT_NEAR(std::fmod(o.Rect.top() + 0.001, lh), 0, 0.01) << p;
            EXPECT_LE(o.Rect.bottom(), pageHeight + 0.01) << p;
            EXPECT_NEAR(o.Rect.height(), lh * (o.Text.count(QLatin1Char('\n')) + 1), 0.01) << p;
            for (const QString& l : o.Text.split(QLatin1Char('\n'))) {
                EXPECT_LE(l.size(), 10) << l.toStdString();
                lines << l;
            }
        }
    // Two words to a line, every word once and in order, then the memo below it.
    EXPECT_EQ(lines.first(), QStringLiteral("ş01 ş02"));
    EXPECT_EQ(lines.join(QLatin1Char(' ')), words.join(QLatin1Char(' ')) + QStringLiteral(" SON"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST(FrxDotMatrixTest, ThePageImageShowsTheWholeOfEveryGlyph)
{
    TFrxReport fr;
    fr.LoadFromBytes(TicketLayout());
    ASSERT_TRUE(fr.Prepare());
    const TFrxPreparedPage& page = fr.PreparedPages()[0];
    constexpr double scale = 3;  // 288 dpi
    QImage img(qCeil(page.WidthPx() * scale), qCeil(4 * FrxGridMetrics().LineHeight * scale), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.scale(scale, scale);
        FrxPaintPage(p, page);
    }
    for (const char* name : {"Satir1", "Satir2"}) {
        const TFrxPreparedObject& o = Find(fr, QLatin1String(name));
        const TFrxDrawStyle& s = *o.Style;
        const double baseline = (o.Rect.top() + s.GridAscent) * scale;
        for (int i = 0; i < o.Text.size(); ++i) {
            const QChar c = o.Text[i];
            if (c == QLatin1Char(' '))
                continue;
            SCOPED_TRACE(QString(c).toStdString());
            const double x = (o.Rect.left() + i * s.GridCharWidth) * scale;
            const int x0 = qFloor(x), x1 = qCeil(x + s.GridCharWidth * scale);
            // The same glyph alone, nothing around it to cut it.
            QImage ref(x1 - x0 + 40, qCeil(s.GridLineHeight * scale * 3), QImage::Format_RGB32);
            ref.fill(Qt::white);
            const double refBaseline = s.GridLineHeight * scale * 1.5;
            {
                QPainter p(&ref);
                p.scale(scale, scale);
                p.setFont(s.Font(&ref));
                p.setPen(Qt::black);
                p.drawText(QPointF((x - x0 + 20) / scale, refBaseline / scale), QString(c));
            }
            const auto [refTop, refBottom] = InkRows(ref, 20, x1 - x0 + 20);
            // What the page shows in the glyph's own line of the grid.
            const auto [top, bottom] = InkRows(img, x0, x1, qRound(o.Rect.top() * scale), qRound(o.Rect.bottom() * scale));
            ASSERT_GE(refTop, 0);
            ASSERT_GE(top, 0);
            // The whole glyph fits in its line, and the line shows all of it.
            EXPECT_GE(refTop - refBaseline + baseline, o.Rect.top() * scale - 0.5);
            EXPECT_LE(refBottom - refBaseline + baseline, o.Rect.bottom() * scale + 0.5);
            EXPECT_NEAR(top - baseline, refTop - refBaseline, 1.5);
            EXPECT_NEAR(bottom - baseline, refBottom - refBaseline, 1.5);
            // The descender rows of these letters are not blank.
            if (QStringLiteral("yjQşŞçÇğ").contains(c))
                EXPECT_GT(bottom, baseline + scale) << "descender of " << QString(c).toStdString();
        }
    }
}

// A kitchen ticket in the printer's styles: bold, condensed with an amount at the
// right, wide, a note at 12 characters an inch raised; Turkish letters in the printer's
// code page.
QByteArray StyledTicketLayout()
{
    return DotMatrixLayout(
        QStringLiteral("<TfrxReportTitle Name=\"R\" Left=\"0\" Top=\"0\" Width=\"302\" Height=\"68\">%1%2%3%4%5</TfrxReportTitle>")
            .arg(DmpMemo(QStringLiteral("Ad"), QStringLiteral("Şişli Çiğ Köfte"), 0, 0, 288, 17, QStringLiteral("FontStyle=\"fsxBold\"")),
                 DmpMemo(QStringLiteral("Kalem"), QStringLiteral("2 x Ayran"), 0, 17, 96, 17, QStringLiteral("FontStyle=\"fsxCondensed\"")),
                 DmpMemo(QStringLiteral("Tutar"), QStringLiteral("12,50"), 192, 17, 96, 17, QStringLiteral("HAlign=\"haRight\"")),
                 DmpMemo(QStringLiteral("Son"), QStringLiteral("AFİYET"), 0, 34, 288, 17, QStringLiteral("FontStyle=\"fsxWide\"")),
                 DmpMemo(QStringLiteral("Not"), QStringLiteral("Acı"), 0, 51, 96, 17, QStringLiteral("FontStyle=\"[fsx12cpi, fsxSuperScript]\""))),
        40);
}

// What the printer is sent for that ticket, byte for byte: CP857, ESC E/F around bold,
// SI/DC2 around condensed, ESC W 1/0 around wide, ESC M/P around 12 characters an inch
// and ESC S 0/ESC T around superscript, CR LF lines, a form feed at the end.
QByteArray StyledTicketBytes()
{
    return QByteArray("\x1b" "E" "\x9e" "i" "\x9f" "li " "\x80" "i" "\xa7" " K" "\x94" "fte" "\x1b" "F" "\r\n")
           + QByteArray("\x0f" "2 x Ayran" "\x12") + QByteArray(20, ' ') + QByteArray("12,50\r\n")
           + QByteArray("\x1bW\x01" "AF" "\x98" "YET", 9) + QByteArray("\x1bW\x00", 3) + QByteArray("\r\n")
           + QByteArray("\x1bM\x1bS\x00" "Ac" "\x8d" "\x1bP\x1bT", 12) + QByteArray("\r\n\f");
}

TEST(FrxDotMatrixTest, TheTicketIsThePrintersOwnTextInItsCodePage)
{
    TFrxReport fr;
    QStringList warnings;
    fr.SetOnWarning([&](const QString& m) { warnings << m; });
    fr.LoadFromBytes(StyledTicketLayout());
    ASSERT_TRUE(fr.Prepare());
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    const QByteArray job = FrxDotMatrixJob(fr.PreparedPages(), {});
    EXPECT_EQ(job.toHex(' ').toStdString(), StyledTicketBytes().toHex(' ').toStdString());
    // Condensed cells are narrower: the same 96 px hold 17 characters, not 10.
    EXPECT_NEAR(Find(fr, QStringLiteral("Kalem")).Rect.width(), 17 * FrxGridCharWidth(true, false), 0.01);
    EXPECT_NEAR(Find(fr, QStringLiteral("Not")).Rect.width(), 12 * FrxGridCharWidth(false, false, 12), 0.01);
    // The code page is a setting; one iconv does not know is an error, not a garbled job.
    EXPECT_THROW(FrxDotMatrixJob(fr.PreparedPages(), {QStringLiteral("NO-SUCH-CODEPAGE")}), EFrxError);
    // Roll paper: no form feed after the last page, between copies still one.
    const QByteArray roll = FrxDotMatrixJob(fr.PreparedPages(), {QStringLiteral("CP857"), false}, TFrxPageRange::All(), 2);
    EXPECT_EQ(roll, StyledTicketBytes() + StyledTicketBytes().chopped(1));
}

TEST(FrxDotMatrixTest, AColumnNeverCrossesThePapersRightEdge)
{
    // 31.5 columns on paper 31.49 columns wide: the text wraps within 31.
    const QByteArray layout = DotMatrixLayout(
        QStringLiteral("<TfrxMasterData Name=\"M\" Left=\"0\" Top=\"0\" Width=\"302\" Height=\"17\" RowCount=\"1\" Stretched=\"True\">%1"
                       "</TfrxMasterData>")
            .arg(DmpMemo(QStringLiteral("Meyve"), QStringLiteral("Elma armut kiraz çilek muz limon"), 0, 0, 302.4, 17,
                         QStringLiteral("StretchMode=\"smActualHeight\""))));
    TFrxReport fr;
    fr.LoadFromBytes(layout);
    ASSERT_TRUE(fr.Prepare());
    const TFrxPreparedObject& o = Find(fr, QStringLiteral("Meyve"));
    EXPECT_LE(o.Rect.right(), fr.PreparedPages()[0].WidthPx() + 0.01);
    EXPECT_EQ(o.Text, QStringLiteral("Elma armut kiraz çilek muz\nlimon"));
    EXPECT_TRUE(FrxDotMatrixJob(fr.PreparedPages(), {}).contains("\r\nlimon\r\n"));
}

TEST(FrxDotMatrixTest, TheTicketPrintedThroughCupsCarriesTheWholeText)
{
    if (const QString why = TPrivateCups::UnavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TPrivateCups cups;
    ASSERT_TRUE(cups.isRunning()) << cups.error().toStdString();
    ASSERT_TRUE(cups.addQueue(QStringLiteral("MUTFAK")));
    TFrxReport fr;
    fr.LoadFromBytes(TicketLayout());
    ASSERT_TRUE(fr.Prepare());
    fr.Print(QStringLiteral("MUTFAK"));
    ASSERT_TRUE(cups.waitForJobs(QStringLiteral("MUTFAK"), 1)) << cups.error().toStdString();
    // Raw, as the text layouts' jobs: no driver's PDF, the printer's own text.
    const QByteArray plain = cups.jobs(QStringLiteral("MUTFAK")).first();
    EXPECT_EQ(plain, ToCodePage(kTicketLine + QStringLiteral("\r\n") + kAlphabetLine + QStringLiteral("\r\n") + QString(25, QLatin1Char(' '))
                                + QStringLiteral("\x1b" "E12,50\x1b" "F\r\n\f")))
        << plain.toHex(' ').toStdString();

    TFrxReport styled;
    styled.LoadFromBytes(StyledTicketLayout());
    ASSERT_TRUE(styled.Prepare());
    styled.Print(QStringLiteral("MUTFAK"));
    ASSERT_TRUE(cups.waitForJobs(QStringLiteral("MUTFAK"), 2)) << cups.error().toStdString();
    EXPECT_EQ(cups.jobs(QStringLiteral("MUTFAK")).last().toHex(' ').toStdString(), StyledTicketBytes().toHex(' ').toStdString());
}

} // namespace
