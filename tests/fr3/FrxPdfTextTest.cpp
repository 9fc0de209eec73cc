// Texts in the PDF: one that fits its object is drawn whole, one longer than its object
// is cut at the object's edge, not drawn over its neighbours.
#include "FrxTestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

TEST(FrxPdfTextTest, ATextIsCutAtItsObjectsEdgeOnly)
{
    // Objects at 96 px to the inch; the page rendered at 96 dpi puts them 10 mm (37.8 px)
    // in from the page's corner.
    const QByteArray layout = FrxLayout(FrxBand(QStringLiteral("TfrxReportTitle"), QStringLiteral("Baslik"), 0, 120,
                                                FrxMemo(QStringLiteral("Uzun"), QStringLiteral("Çok uzun bir metin burada kesilir"), 0, 0, 60, 18,
                                                        QStringLiteral("WordWrap=\"False\""))
                                                    + FrxMemo(QStringLiteral("Sarili"), QStringLiteral("Çok uzun bir metin burada kesilir"), 0, 60, 60, 18)
                                                    + FrxMemo(QStringLiteral("Kisa"), QStringLiteral("Ağış"), 300, 0, 100, 18)
                                                    + FrxMemo(QStringLiteral("Sag"), QStringLiteral("1.234,50"), 0, 30, 120, 18,
                                                              QStringLiteral("HAlign=\"haRight\""))));
    TFrxReport fr;
    fr.LoadFromBytes(layout);
    ASSERT_TRUE(fr.Prepare());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("kes.pdf"));
    fr.Export(TFrxExportKind::Pdf, pdf);
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf,
                                              dir.filePath(QStringLiteral("s"))});
    ASSERT_TRUE(render.waitForFinished(120000));
    const QImage page(dir.filePath(QStringLiteral("s.png")));
    ASSERT_FALSE(page.isNull());
    const double origin = 10 / 25.4 * 96;
    // Columns of the band's first line holding ink, in layout pixels.
    auto inked = [&](double from, double to, double top, double bottom) {
        int n = 0;
        for (int x = qRound(origin + from); x < qRound(origin + to); ++x)
            for (int y = qRound(origin + top); y < qRound(origin + bottom); ++y)
                n += qGray(page.pixel(x, y)) < 160;
        return n;
    };
    EXPECT_GT(inked(0, 60, 0, 18), 20);         // the long text inside its object
    EXPECT_EQ(inked(62, 298, 0, 18), 0);        // and nothing of it beyond
    EXPECT_GT(inked(300, 400, 0, 18), 20);      // the short one drawn, with its ğ and ş
    EXPECT_GT(inked(60, 120, 30, 48), 20);      // the number at the right of its object
    EXPECT_EQ(inked(0, 50, 30, 48), 0);
    EXPECT_GT(inked(0, 60, 60, 78), 20);        // a wrapped text's first line
    EXPECT_EQ(inked(0, 60, 79, 100), 0);        // and none below its object
}

} // namespace
