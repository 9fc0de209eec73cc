// Barcode objects drawn through libzint, read back from the PDF with a decoder (zbarimg).
#include "FrxTestSupport.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString Barcode(const char* cls, const char* name, const char* type, double left, double top, const QString& attrs,
                double width = 200, double height = 60)
{
    return QStringLiteral("<%1 Name=\"%2\" BarType=\"%3\" Left=\"%4\" Top=\"%5\" Width=\"%6\" Height=\"%7\" %8/>")
        .arg(QLatin1String(cls), QLatin1String(name), QLatin1String(type))
        .arg(left)
        .arg(top)
        .arg(width)
        .arg(height)
        .arg(attrs);
}

// What zbarimg reads on the PDF's pages ("EAN-13:8690123456789"), rendered at 200 dpi.
QStringList Decoded(const QString& pdf, QTemporaryDir& dir)
{
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"), pdf, dir.filePath(QStringLiteral("s"))});
    render.waitForFinished(120000);
    QStringList found;
    for (const QString& png : QDir(dir.path()).entryList({QStringLiteral("s*.png")})) {
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), dir.filePath(png)});
        zbar.waitForFinished(120000);
        found << QString::fromUtf8(zbar.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    return found;
}

TEST(FrxBarcodeTest, EveryKindIsReadBackFromThePdf)
{
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    const QString qrText = QStringLiteral("Masa 5: Çay ×2, Şiş");
    const QString codes =
        Barcode("TfrxBarCodeView", "Kod128", "bcCode128", 0, 0, QStringLiteral("Expression=\"&lt;frDB.&quot;KOD&quot;&gt;\""))
        + Barcode("TfrxBarCodeView", "Ean13", "bcCodeEAN13", 0, 100, QStringLiteral("Text=\"869012345678\""))
        + Barcode("TfrxBarCodeView", "Ean8", "bcCodeEAN8", 300, 100, QStringLiteral("Text=\"9638507\" Zoom=\"2\""))
        + Barcode("TfrxBarCodeView", "Kod39", "bcCode39", 0, 200, QStringLiteral("Text=\"KASA-12\" Rotation=\"90\""), 60, 200)
        + Barcode("TfrxBarCodeView", "Aralikli", "bcCode2_5interleaved", 300, 200, QStringLiteral("Text=\"[12345 + 1]70\" ShowText=\"False\""))
        + Barcode("TfrxBarcode2DView", "Kare", "bcCodeQR", 0, 450, QStringLiteral("Text=\"%1\" Zoom=\"2\"").arg(qrText.toHtmlEscaped()));
    const QByteArray layout = FrxLayout(FrxBand(QStringLiteral("TfrxMasterData"), QStringLiteral("Ana"), 0, 700, codes,
                                                QStringLiteral("DataSet=\"frDB\" DataSetName=\"frDB\"")));
    TFrxTestDataset ds({QStringLiteral("KOD")}, {{QStringLiteral("ORD-2024/15")}});
    TFrxReport fr;
    fr.LoadFromBytes(layout);
    fr.SetDataset(QStringLiteral("frDB"), &ds, TFrxDatasetOpen::Never);
    ASSERT_TRUE(fr.Prepare());
    EXPECT_TRUE(fr.Warnings().isEmpty()) << fr.Warnings().join(QLatin1Char('\n')).toStdString();

    // Rotation turns the symbol: its bars lie across the frame's width; zoom widens its modules.
    const TFrxPreparedObject* c39 = FrxFindPrepared(fr, 0, QStringLiteral("KASA-12"));
    ASSERT_TRUE(c39);
    EXPECT_NEAR(c39->Rect.width(), 60, 0.5);
    EXPECT_GT(c39->Rect.height(), 100);
    const TFrxPreparedObject* e8 = FrxFindPrepared(fr, 0, QStringLiteral("9638507"));
    ASSERT_TRUE(e8);
    EXPECT_NEAR(e8->Rect.width(), 2 * 81, 0.5);  // EAN-8: 67 modules and its quiet zones, 2 px each

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("kodlar.pdf"));
    fr.Export(TFrxExportKind::Pdf, pdf);
    QStringList found = Decoded(pdf, dir);
    found.sort();
    QStringList expected = {QStringLiteral("CODE-128:ORD-2024/15"), QStringLiteral("EAN-13:8690123456789"),
                            QStringLiteral("EAN-8:96385074"),       QStringLiteral("CODE-39:KASA-12"),
                            QStringLiteral("I2/5:01234670"), /* an odd count of digits gets a leading zero */         QStringLiteral("QR-Code:") + qrText};
    expected.sort();
    EXPECT_EQ(found.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
}

TEST(FrxBarcodeTest, DataABarcodeCannotHoldIsNamedAndThePageGoesOn)
{
    const QByteArray layout = FrxLayout(FrxBand(
        QStringLiteral("TfrxReportTitle"), QStringLiteral("Baslik"), 0, 100,
        FrxMemo(QStringLiteral("Yazi"), QStringLiteral("Fiş")) + Barcode("TfrxBarCodeView", "Ean", "bcCodeEAN13", 0, 20, QStringLiteral("Text=\"ABC\""))));
    TFrxReport fr;
    fr.LoadFromBytes(layout);
    ASSERT_TRUE(fr.Prepare());
    ASSERT_EQ(fr.Warnings().size(), 1);
    EXPECT_TRUE(fr.Warnings()[0].startsWith(QLatin1String("Ean: "))) << fr.Warnings()[0].toStdString();
    EXPECT_EQ(FrxJoin(FrxPageTexts(fr)[0]), "Fiş");
}

} // namespace
