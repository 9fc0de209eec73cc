#include "FrxBarcode.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QTransform>

#include <zint.h>

#include <memory>

namespace {

struct TKind {
    int Symbology;
    bool TwoD;
};

const QHash<QString, TKind>& Kinds()
{
    static const QHash<QString, TKind> kinds = {
        {QStringLiteral("BCCODE128"), {BARCODE_CODE128, false}},      {QStringLiteral("BCCODE128A"), {BARCODE_CODE128, false}},
        {QStringLiteral("BCCODE128B"), {BARCODE_CODE128, false}},     {QStringLiteral("BCCODE128C"), {BARCODE_CODE128, false}},
        {QStringLiteral("BCCODEEAN13"), {BARCODE_EANX, false}},       {QStringLiteral("BCCODEEAN8"), {BARCODE_EANX, false}},
        {QStringLiteral("BCCODE39"), {BARCODE_CODE39, false}},        {QStringLiteral("BCCODE39EXTENDED"), {BARCODE_EXCODE39, false}},
        {QStringLiteral("BCCODE2_5INTERLEAVED"), {BARCODE_C25INTER, false}},
        {QStringLiteral("BCCODE93"), {BARCODE_CODE93, false}},        {QStringLiteral("BCCODEUPC_A"), {BARCODE_UPCA, false}},
        {QStringLiteral("BCCODEQR"), {BARCODE_QRCODE, true}},         {QStringLiteral("BCCODEDATAMATRIX"), {BARCODE_DATAMATRIX, true}},
        {QStringLiteral("BCCODEPDF417"), {BARCODE_PDF417, true}},
    };
    return kinds;
}

} // namespace

bool FrxIsKnownBarType(const QString& barType)
{
    return Kinds().contains(barType.toUpper());
}

TFrxBarcodeImage FrxDrawBarcode(const TFrxBarcodeSpec& spec)
{
    TFrxBarcodeImage out;
    const auto kind = Kinds().constFind(spec.BarType.toUpper());
    if (kind == Kinds().constEnd()) {
        out.Error = QStringLiteral("the bar type %1 is not known").arg(spec.BarType);
        return out;
    }
    if (spec.Data.isEmpty()) {
        out.Error = QStringLiteral("there is no data to encode");
        return out;
    }
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> sym(ZBarcode_Create(), ZBarcode_Delete);
    sym->symbology = kind->Symbology;
    sym->input_mode = UNICODE_MODE;
    sym->show_hrt = 0;            // the text is drawn here, in the layout's font
    sym->scale = 0.5f;            // one bitmap pixel a module
    sym->height = 1;              // linear codes: one row, stretched below
    if (kind->Symbology == BARCODE_EANX || kind->Symbology == BARCODE_UPCA)
        sym->guard_descent = 0;
    const QByteArray data = spec.Data.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer(sym.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()), 0);
    if (rc >= ZINT_ERROR || !sym->bitmap) {
        out.Error = QString::fromUtf8(sym->errtxt);
        return out;
    }
    const int bw = sym->bitmap_width, bh = sym->bitmap_height;
    const double module = (kind->TwoD ? 2.0 : 1.0) * qMax(0.1, spec.Zoom);  // layout pixels
    const double scale = out.Scale;
    const int textPx = spec.ShowText && !kind->TwoD ? qRound(14 * scale) : 0;
    const int w = qMax(1, qRound(bw * module * scale));
    const int barsH = kind->TwoD ? qMax(1, qRound(bh * module * scale)) : qMax(1, qRound(spec.BarHeight * scale) - textPx);
    QImage img(w, barsH + textPx, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        // Modules as whole rectangles, without smoothing: scanners need sharp edges.
        // A linear code's bars are one row of the bitmap, drawn full height.
        for (int y = kind->TwoD ? 0 : bh / 2; y < (kind->TwoD ? bh : bh / 2 + 1); ++y) {
            const int y0 = kind->TwoD ? qRound(y * module * scale) : 0;
            const int y1 = kind->TwoD ? qRound((y + 1) * module * scale) : barsH;
            for (int x = 0; x < bw; ++x) {
                const unsigned char* px = sym->bitmap + 3 * (size_t(y) * size_t(bw) + size_t(x));
                if (px[0] < 128) {
                    const int x0 = qRound(x * module * scale), x1 = qRound((x + 1) * module * scale);
                    p.fillRect(x0, y0, x1 - x0, y1 - y0, Qt::black);
                }
            }
        }
        if (textPx > 0) {
            QFont f(spec.FontFamily);
            f.setPixelSize(qRound(11 * scale));
            p.setFont(f);
            p.setPen(Qt::black);
            p.drawText(QRect(0, barsH, w, textPx), Qt::AlignCenter, QString::fromUtf8(reinterpret_cast<const char*>(sym->text)).isEmpty()
                                                                          ? spec.Data
                                                                          : QString::fromUtf8(reinterpret_cast<const char*>(sym->text)));
        }
    }
    const int angle = ((spec.Rotation % 360) + 360) % 360;
    out.Image = angle ? img.transformed(QTransform().rotate(angle)) : img;
    return out;
}
