// Texts in the PDF: one that fits its object is drawn whole, one longer than its object
// is cut at the object's edge, not drawn over its neighbours; a text drawn from a layout
// kept for the whole output lies exactly where drawing it afresh puts it.
#include "FrxTestSupport.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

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

// The words of a PDF with where pdftotext finds them, to the thousandth of a point.
QStringList WordBoxes(const QString& pdf)
{
    QProcess words;
    words.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!words.waitForFinished(120000))
        return {};
    QStringList boxes;
    for (const QString& line : QString::fromUtf8(words.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.trimmed().startsWith(QLatin1String("<word")))
            boxes << line.trimmed();
    return boxes;
}

TEST(FrxPdfTextTest, ATextLaidOutOnceLiesWhereDrawingItAfreshPutsIt)
{
    // Every alignment, each text twice (the second drawn from the first one's layout),
    // beside a text that wraps and one that is cut, which are drawn afresh.
    QString memos;
    int n = 0;
    double top = 0;
    for (const char* va : {"vaTop", "vaCenter", "vaBottom"})
        for (const char* ha : {"haLeft", "haCenter", "haRight"}) {
            const QString attrs = QStringLiteral("HAlign=\"%1\" VAlign=\"%2\"").arg(QLatin1String(ha), QLatin1String(va));
            for (const double left : {0.0, 250.0})
                memos += FrxMemo(QStringLiteral("M%1").arg(++n), QStringLiteral("Şişli 1.234,50"), left, top, 150.3, 27.7, attrs);
            memos += FrxMemo(QStringLiteral("W%1").arg(n), QStringLiteral("Ağır ölçüler iki satıra sarılır"), 500, top, 110, 40, attrs);
            memos += FrxMemo(QStringLiteral("K%1").arg(n), QStringLiteral("Çok uzun bir metin burada kesilir"), 620, top, 60, 18,
                             attrs + QStringLiteral(" WordWrap=\"False\""));
            top += 45;
        }
    TFrxReport fr;
    fr.LoadFromBytes(FrxLayout(FrxBand(QStringLiteral("TfrxReportTitle"), QStringLiteral("Baslik"), 0, top, memos)));
    ASSERT_TRUE(fr.Prepare());
    QTemporaryDir dir;
    const QString exported = dir.filePath(QStringLiteral("bir.pdf"));
    fr.Export(TFrxExportKind::Pdf, exported);

    // The same page painted object by object, each text through drawText.
    const TFrxPreparedPage& page = fr.PreparedPages().front();
    const QString fresh = dir.filePath(QStringLiteral("iki.pdf"));
    {
        QPdfWriter writer(fresh);
        writer.setResolution(300);
        const double w = page.WidthMm, h = page.HeightMm;
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(qMin(w, h), qMax(w, h)), QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                                         w > h ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        QPainter painter(&writer);
        painter.scale(writer.logicalDpiX() / 96.0, writer.logicalDpiY() / 96.0);
        FrxPaintPage(painter, page);
    }
    const QStringList boxes = WordBoxes(exported);
    EXPECT_GE(boxes.size(), 9 * 2 * 2);
    EXPECT_EQ(boxes.join(QLatin1Char('\n')).toStdString(), WordBoxes(fresh).join(QLatin1Char('\n')).toStdString());
}

} // namespace
