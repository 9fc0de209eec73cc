// Barcode objects drawn through libzint, read back from the PDF with a decoder (zbarimg).
#include "FrxTestSupport.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QTransform>

#include <gtest/gtest.h>
#include <zint.h>

#include <memory>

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
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("-Supca.enable"), QStringLiteral("-Supce.enable"), dir.filePath(png)});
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

// Each linear kind a decoder reads, with the layout's options, stacked down one tall page.
TEST(FrxBarcodeTest, EachLinearKindIsReadBackWithItsOptions)
{
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    struct TCase {
        const char* Type;
        const char* Attrs;
        const char* Read;  // what the decoder reads
    };
    const TCase cases[] = {
        // 2 of 5 interleaved with its check digit (weights 3,1 from the right: 60 -> 0),
        // an even count then without a leading zero
        {"bcCode_2_5_interleaved", "Text=\"1234567\" CalcCheckSum=\"True\"", "I2/5:12345670"},
        {"bcCode39", "Text=\"KASA-12\" CalcCheckSum=\"True\"", "CODE-39:KASA-12L"},  // modulo 43: 107 -> L
        {"bcCode39", "Text=\"KASA-12\" Rotation=\"180\"", "CODE-39:KASA-12"},
        {"bcCode128A", "Text=\"ABC-12\"", "CODE-128:ABC-12"},
        {"bcCode128B", "Text=\"Masa-7b\" Rotation=\"270\"", "CODE-128:Masa-7b"},
        {"bcCode128C", "Text=\"12345678\" Zoom=\"2\"", "CODE-128:12345678"},
        {"bcCode93", "Text=\"KASA 93\"", "CODE-93:KASA 93"},
        {"bcCode93Extended", "Text=\"Masa 93\"", "CODE-93:Masa 93"},
        {"bcCodeCodabar", "Text=\"40156\"", "Codabar:A40156B"},
        {"bcCodeEAN8", "Text=\"9638507\" Rotation=\"90\"", "EAN-8:96385074"},
        {"bcCodeEAN13", "Text=\"8690123456789\"", "EAN-13:8690123456789"},  // given whole: verified
        {"bcCodeEAN8", "Text=\"12345\"", "EAN-8:00123457"},                // short: zeros before it
        {"bcCodeUPC_A", "Text=\"03600029145\"", "UPC-A:036000291452"},
        {"bcCodeUPC_E0", "Text=\"123456\"", "UPC-E:01234565"},
        {"bcCodeEAN128A", "Text=\"(01)08690123456789(10)LOT7\"", "CODE-128:010869012345678910LOT7"},
    };
    QString objects;
    double top = 0;
    int n = 0;
    for (const TCase& c : cases) {
        const bool quarter = QByteArray(c.Attrs).contains("Rotation=\"90\"") || QByteArray(c.Attrs).contains("Rotation=\"270\"");
        objects += Barcode("TfrxBarCodeView", QStringLiteral("Kod%1").arg(++n).toLatin1().constData(), c.Type, 0, top,
                           QLatin1String(c.Attrs), quarter ? 60 : 200, quarter ? 200 : 60);
        top += quarter ? 260 : 110;
    }
    // One page tall enough for all of them: the decoder reads each on its own rows.
    QByteArray layout = FrxLayout(FrxBand(QStringLiteral("TfrxReportTitle"), QStringLiteral("Baslik"), 0, top, objects));
    layout.replace("PaperHeight=\"297\"", QStringLiteral("PaperHeight=\"%1\"").arg(int(top / 3.78) + 40).toLatin1());
    TFrxReport fr;
    fr.LoadFromBytes(layout);
    ASSERT_TRUE(fr.Prepare());
    EXPECT_TRUE(fr.Warnings().isEmpty()) << fr.Warnings().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(fr.PageCount(), 1);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("kodlar.pdf"));
    fr.Export(TFrxExportKind::Pdf, pdf);
    QStringList found = Decoded(pdf, dir), expected;
    for (const TCase& c : cases)
        expected << QLatin1String(c.Read);
    found.sort();
    expected.sort();
    EXPECT_EQ(found.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
}

// libzint's own bitmap of `data`, one pixel a module (MaxiCode: at `scale`), drawn as
// the engine asks for it; a picture of the symbol must show the same modules.
QImage ZintBitmap(int symbology, const QByteArray& data, int option2 = 0, float scale = 0.5f)
{
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> sym(ZBarcode_Create(), ZBarcode_Delete);
    sym->symbology = symbology;
    sym->input_mode = UNICODE_MODE;
    sym->show_hrt = 0;
    sym->scale = scale;
    sym->option_2 = option2;
    const bool linear = symbology != BARCODE_DATAMATRIX && symbology != BARCODE_PDF417 && symbology != BARCODE_AZTEC
                        && symbology != BARCODE_MAXICODE;
    if (linear && symbology != BARCODE_POSTNET)
        sym->height = 1;
    sym->guard_descent = 0;
    if (ZBarcode_Encode_and_Buffer(sym.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()), 0) >= ZINT_ERROR)
        return {};
    QImage img(sym->bitmap_width, sym->bitmap_height, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, sym->bitmap[3 * (y * img.width() + x)] < 128 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return img;
}

bool Dark(const QImage& img, int x, int y)
{
    return qGray(img.pixel(x, y)) < 128;
}

// The picture's module grid as '#' and '.', a line a row, sampled at the centres of
// `cols` x `rows` cells.
std::string Modules(const QImage& img, int cols, int rows)
{
    QStringList out;
    for (int r = 0; r < rows; ++r) {
        QString line;
        for (int c = 0; c < cols; ++c)
            line += Dark(img, int((c + 0.5) * img.width() / cols), int((r + 0.5) * img.height() / rows)) ? QLatin1Char('#') : QLatin1Char('.');
        out << line;
    }
    return out.join(QLatin1Char('\n')).toStdString();
}

// Kinds no decoder here reads: the picture holds libzint's encoding of what the layout's
// options mean, module for module, at the object's zoom and turned back from its rotation.
TEST(FrxBarcodeTest, KindsWithoutADecoderShowTheirEncodingModuleForModule)
{
    struct TCase {
        const char* Type;
        const char* Attrs;
        int Symbology;
        const char* Encoded;  // what the encoder must have been given
        int Option2;
        double Module;        // layout pixels a module
    };
    const TCase cases[] = {
        {"bcCode_2_5_industrial", "Text=\"12345\" CalcCheckSum=\"True\"", BARCODE_C25IND, "12345", 1, 1},
        {"bcCode_2_5_matrix", "Text=\"9876\" Rotation=\"90\" Zoom=\"2\"", BARCODE_C25STANDARD, "9876", 0, 2},
        {"bcCodeMSI", "Text=\"1234\" CalcCheckSum=\"True\"", BARCODE_MSI_PLESSEY, "1234", 1, 1},
        {"bcCodePostNet", "Text=\"80122\"", BARCODE_POSTNET, "80122", 0, 1},
        {"bcCodeUPC_E1", "Text=\"123456\"", BARCODE_UPCE, "1123456", 0, 1},  // number system 1
        {"bcCodeUPC_Supp2", "Text=\"5\"", BARCODE_EANX, "05", 0, 1},
        {"bcCodeUPC_Supp5", "Text=\"52495\" Rotation=\"180\"", BARCODE_EANX, "52495", 0, 1},
        {"bcCodeDataMatrix", "Text=\"Masa 5: Çay\"", BARCODE_DATAMATRIX, "Masa 5: Çay", 0, 2},
        {"bcCodePDF417", "Text=\"Adisyon 42\" Rotation=\"270\"", BARCODE_PDF417, "Adisyon 42", 0, 2},
        {"bcCodeAztec", "Text=\"Kasa 3\" Zoom=\"2\"", BARCODE_AZTEC, "Kasa 3", 0, 4},
    };
    QString objects;
    int n = 0;
    for (const TCase& c : cases)
        objects += Barcode(QByteArray(c.Type).startsWith("bcCodeDataMatrix") || QByteArray(c.Type).startsWith("bcCodePDF") || QByteArray(c.Type).startsWith("bcCodeAztec")
                               ? "TfrxBarcode2DView"
                               : "TfrxBarCodeView",
                           QStringLiteral("Kod%1").arg(++n).toLatin1().constData(), c.Type, 0, 0,
                           QStringLiteral("%1 ShowText=\"False\"").arg(QString::fromUtf8(c.Attrs)), 200, 60);
    TFrxReport fr;
    fr.LoadFromBytes(FrxLayout(FrxBand(QStringLiteral("TfrxReportTitle"), QStringLiteral("Baslik"), 0, 100, objects)));
    ASSERT_TRUE(fr.Prepare());
    EXPECT_TRUE(fr.Warnings().isEmpty()) << fr.Warnings().join(QLatin1Char('\n')).toStdString();
    QHash<QString, QImage> drawn;  // by bar type, turned back
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Type);
        const QString text = QString::fromUtf8(c.Attrs).section(QLatin1Char('"'), 1, 1);
        const TFrxPreparedObject* o = FrxFindPrepared(fr, 0, text);
        ASSERT_TRUE(o);
        const int rotation = QString::fromUtf8(c.Attrs).contains(QLatin1String("Rotation")) ? QString::fromUtf8(c.Attrs).section(QLatin1Char('"'), 3, 3).toInt() : 0;
        const QImage img = rotation ? o->Image.transformed(QTransform().rotate(-rotation)) : o->Image;
        const QImage ref = ZintBitmap(c.Symbology, c.Encoded, c.Option2);
        ASSERT_FALSE(ref.isNull());
        // The zoom sets the module's width on the page.
        const double moduleOnPage = (rotation % 180 ? o->Rect.height() : o->Rect.width()) / ref.width();
        EXPECT_NEAR(moduleOnPage, c.Module, 0.01);
        EXPECT_EQ(Modules(img, ref.width(), ref.height()), Modules(ref, ref.width(), ref.height()));
        drawn.insert(QLatin1String(c.Type), img);
    }

    // Two of them against their standards rather than the encoder. MSI: start 110, each
    // digit's four bits (1 = 110, 0 = 100), the modulo 10 check digit (2 4 -> 48, 4+8 +
    // 1+3 = 16 -> 4), stop 1001.
    const QImage msi = drawn.value(QStringLiteral("bcCodeMSI"));
    QString msiRow = QString::fromStdString(Modules(msi, msi.width() / 4, 1));
    QString msiBits = QStringLiteral("110");
    for (const char d : QByteArray("12344"))
        for (int bit = 3; bit >= 0; --bit)
            msiBits += ((d - '0') >> bit) & 1 ? QStringLiteral("110") : QStringLiteral("100");
    msiBits += QStringLiteral("1001");
    EXPECT_EQ(msiRow.mid(msiRow.indexOf(QLatin1Char('#')), msiRow.lastIndexOf(QLatin1Char('#')) - msiRow.indexOf(QLatin1Char('#')) + 1)
                  .replace(QLatin1Char('#'), QLatin1Char('1')).replace(QLatin1Char('.'), QLatin1Char('0')).toStdString(),
              msiBits.toStdString());
    // POSTNET: a tall frame bar, five bars a digit (two tall), the check digit making the
    // sum a multiple of ten (13 -> 7), a tall frame bar.
    const QImage post = drawn.value(QStringLiteral("bcCodePostNet"));
    QString heights;
    for (int x = 0; x < post.width(); ++x)
        if (Dark(post, x, post.height() - 1) && (x == 0 || !Dark(post, x - 1, post.height() - 1)))
            heights += Dark(post, x, post.height() / 5) ? QLatin1Char('T') : QLatin1Char('s');
    const char* digit[] = {"TTsss", "sssTT", "ssTsT", "ssTTs", "sTssT", "sTsTs", "sTTss", "TsssT", "TssTs", "TsTss"};
    QString expected = QStringLiteral("T");
    for (const char d : QByteArray("801227"))
        expected += QLatin1String(digit[d - '0']);
    expected += QLatin1Char('T');
    EXPECT_EQ(heights.toStdString(), expected.toStdString());
}

// MaxiCode's hexagons come from the encoder at the picture's resolution: the picture is
// the encoder's, with its bullseye (three dark rings) at the centre.
TEST(FrxBarcodeTest, MaxiCodeIsTheEncodersPictureWithItsBullseye)
{
    TFrxReport fr;
    fr.LoadFromBytes(FrxLayout(FrxBand(QStringLiteral("TfrxReportTitle"), QStringLiteral("Baslik"), 0, 300,
                                       Barcode("TfrxBarcode2DView", "Maxi", "bcCodeMaxiCode", 0, 0, QStringLiteral("Text=\"Oda 204\"")))));
    ASSERT_TRUE(fr.Prepare());
    const TFrxPreparedObject* o = FrxFindPrepared(fr, 0, QStringLiteral("Oda 204"));
    ASSERT_TRUE(o);
    const QImage ref = ZintBitmap(BARCODE_MAXICODE, "Oda 204", 0, 4);  // 2 layout px a module, 4 picture px each
    ASSERT_EQ(o->Image.size(), ref.size());
    EXPECT_EQ(Modules(o->Image, ref.width(), ref.height()), Modules(ref, ref.width(), ref.height()));
    // Along the row through the centre, the bullseye: dark, light, dark, light, dark
    // rings out from the centre's light spot on either side.
    const int cy = o->Image.height() / 2, cx = o->Image.width() / 2;
    int changes = 0;
    bool was = Dark(o->Image, cx, cy);
    for (int x = cx; x < cx + o->Image.width() / 8; ++x)
        if (Dark(o->Image, x, cy) != was) {
            was = !was;
            ++changes;
        }
    EXPECT_GE(changes, 5);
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
