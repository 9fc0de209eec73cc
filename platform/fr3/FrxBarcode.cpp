#include "FrxBarcode.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QTransform>

#include <zint.h>

#include <cstring>
#include <memory>

namespace {

// What the layout's text becomes before it is encoded.
enum class TPrep {
    None,
    Codabar,    // start and stop characters (A ... B) unless the text has its own
    Digits,     // left-padded with zeros to `Length` digits (the check digit follows)
    UpcE0,      // six digits: number system 0 put before them
    UpcE1,      // six digits: number system 1 put before them
    Gs1,        // application identifiers in brackets or parentheses
};

struct TKind {
    int Symbology;
    bool TwoD = false;
    int CheckOption = 0;      // option_2 when the layout asks for a check character
    TPrep Prep = TPrep::None;
    int Length = 0;           // TPrep::Digits
};

// The layout's bar type, upper-cased and without underscores ("BCCODE25INTERLEAVED").
QString KeyOf(const QString& barType)
{
    return barType.toUpper().remove(QLatin1Char('_'));
}

const QHash<QString, TKind>& Kinds()
{
    static const QHash<QString, TKind> kinds = [] {
        QHash<QString, TKind> k;
        auto add = [&](const char* name, TKind kind) { k.insert(KeyOf(QLatin1String(name)), kind); };
        add("bcCode_2_5_interleaved", {BARCODE_C25INTER, false, 1});
        add("bcCode_2_5_industrial", {BARCODE_C25IND, false, 1});
        add("bcCode_2_5_matrix", {BARCODE_C25STANDARD, false, 1});
        add("bcCode39", {BARCODE_CODE39, false, 1});
        add("bcCode39Extended", {BARCODE_EXCODE39, false, 1});
        // Code 128's subsets are chosen per character by the encoder: a reader gets the
        // same text whichever the layout names.
        for (const char* n : {"bcCode128", "bcCode128A", "bcCode128B", "bcCode128C"})
            add(n, {BARCODE_CODE128});
        for (const char* n : {"bcCodeEAN128", "bcCodeEAN128A", "bcCodeEAN128B", "bcCodeEAN128C"})
            add(n, {BARCODE_GS1_128, false, 0, TPrep::Gs1});
        // Code 93 always carries its two check characters; the extended form is the
        // encoder's full-ASCII shift pairs.
        add("bcCode93", {BARCODE_CODE93});
        add("bcCode93Extended", {BARCODE_CODE93});
        add("bcCodeMSI", {BARCODE_MSI_PLESSEY, false, 1});
        add("bcCodePostNet", {BARCODE_POSTNET});
        add("bcCodeCodabar", {BARCODE_CODABAR, false, 1, TPrep::Codabar});
        add("bcCodeEAN8", {BARCODE_EANX, false, 0, TPrep::Digits, 7});
        add("bcCodeEAN13", {BARCODE_EANX, false, 0, TPrep::Digits, 12});
        add("bcCodeUPC_A", {BARCODE_UPCA, false, 0, TPrep::Digits, 11});
        add("bcCodeUPC_E0", {BARCODE_UPCE, false, 0, TPrep::UpcE0});
        add("bcCodeUPC_E1", {BARCODE_UPCE, false, 0, TPrep::UpcE1});
        add("bcCodeUPC_Supp2", {BARCODE_EANX, false, 0, TPrep::Digits, 2});
        add("bcCodeUPC_Supp5", {BARCODE_EANX, false, 0, TPrep::Digits, 5});
        add("bcCodeQR", {BARCODE_QRCODE, true});
        add("bcCodeDataMatrix", {BARCODE_DATAMATRIX, true});
        add("bcCodePDF417", {BARCODE_PDF417, true});
        add("bcCodeAztec", {BARCODE_AZTEC, true});
        add("bcCodeMaxiCode", {BARCODE_MAXICODE, true});
        return k;
    }();
    return kinds;
}

bool AllDigits(const QString& s)
{
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !s.isEmpty();
}

QString Prepared(const TKind& kind, const QString& data)
{
    switch (kind.Prep) {
    case TPrep::None:
        return data;
    case TPrep::Codabar: {
        auto isStop = [](QChar c) { return QStringLiteral("ABCD").contains(c.toUpper()); };
        if (data.size() >= 2 && isStop(data.front()) && isStop(data.back()))
            return data.toUpper();
        return QLatin1Char('A') + data + QLatin1Char('B');
    }
    case TPrep::Digits:
        return AllDigits(data) && data.size() < kind.Length ? data.rightJustified(kind.Length, QLatin1Char('0')) : data;
    case TPrep::UpcE0:
    case TPrep::UpcE1:
        return AllDigits(data) && data.size() == 6 ? QLatin1Char(kind.Prep == TPrep::UpcE0 ? '0' : '1') + data : data;
    case TPrep::Gs1:
        return data;
    }
    return data;
}

} // namespace

bool FrxIsKnownBarType(const QString& barType)
{
    return Kinds().contains(KeyOf(barType));
}

TFrxBarcodeImage FrxDrawBarcode(const TFrxBarcodeSpec& spec)
{
    TFrxBarcodeImage out;
    const auto kind = Kinds().constFind(KeyOf(spec.BarType));
    if (kind == Kinds().constEnd()) {
        out.Error = QStringLiteral("%1 barkod türü bilinmiyor").arg(spec.BarType);
        return out;
    }
    if (spec.Data.isEmpty()) {
        out.Error = QStringLiteral("kodlanacak veri yok");
        return out;
    }
    const double module = (kind->TwoD ? 2.0 : 1.0) * qMax(0.1, spec.Zoom);  // layout pixels
    const double scale = out.Scale;
    const bool maxi = kind->Symbology == BARCODE_MAXICODE;
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> sym(ZBarcode_Create(), ZBarcode_Delete);
    sym->symbology = kind->Symbology;
    sym->input_mode = UNICODE_MODE;
    sym->show_hrt = 0;            // the text is drawn here, in the layout's font
    // One bitmap pixel a module, drawn below at the module's size; MaxiCode's hexagons
    // come from the encoder at the picture's own resolution.
    sym->scale = maxi ? float(qMax(1.0, module * scale / 2)) : 0.5f;
    if (!kind->TwoD && kind->Symbology != BARCODE_POSTNET)
        sym->height = 1;          // linear codes: one row, stretched below
    if (kind->Symbology == BARCODE_EANX || kind->Symbology == BARCODE_UPCA || kind->Symbology == BARCODE_UPCE)
        sym->guard_descent = 0;
    if (spec.CheckSum && kind->CheckOption)
        sym->option_2 = kind->CheckOption;
    QString text = Prepared(*kind, spec.Data);
    if (kind->Prep == TPrep::Gs1) {
        sym->input_mode = GS1_MODE;
        if (text.startsWith(QLatin1Char('(')))
            sym->input_mode |= GS1PARENS_MODE;
    }
    const QByteArray data = text.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer(sym.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()), 0);
    if (rc >= ZINT_ERROR || !sym->bitmap) {
        // The encoder's own words ("Error 275: Invalid character in data"), after ours.
        out.Error = QStringLiteral("kodlayıcı veriyi kabul etmedi: %1").arg(QString::fromUtf8(sym->errtxt));
        return out;
    }
    const int bw = sym->bitmap_width, bh = sym->bitmap_height;
    auto dark = [&](int x, int y) { return sym->bitmap[3 * (size_t(y) * size_t(bw) + size_t(x))] < 128; };
    const int textPx = spec.ShowText && !kind->TwoD ? qRound(14 * scale) : 0;
    const int w = maxi ? bw : qMax(1, qRound(bw * module * scale));
    const int barsH = maxi ? bh : kind->TwoD ? qMax(1, qRound(bh * module * scale)) : qMax(1, qRound(spec.BarHeight * scale) - textPx);
    // Where bitmap column x / row y begins in the picture: whole modules, without smoothing,
    // since scanners need sharp edges; a linear code's rows are stretched to the bars' height.
    auto colAt = [&](int x) { return maxi ? x : qRound(x * module * scale); };
    auto rowAt = [&](int y) { return maxi ? y : kind->TwoD ? qRound(y * module * scale) : qRound(double(y) * barsH / bh); };
    QImage img(w, barsH + textPx, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        auto sameRow = [&](int a, int b) {
            return memcmp(sym->bitmap + 3 * size_t(a) * size_t(bw), sym->bitmap + 3 * size_t(b) * size_t(bw), 3 * size_t(bw)) == 0;
        };
        for (int y = 0; y < bh;) {
            int y2 = y + 1;  // rows alike are drawn as one
            while (y2 < bh && sameRow(y, y2))
                ++y2;
            const int y0 = rowAt(y), y1 = rowAt(y2);
            for (int x = 0; x < bw;) {
                if (!dark(x, y)) {
                    ++x;
                    continue;
                }
                int x2 = x + 1;
                while (x2 < bw && dark(x2, y))
                    ++x2;
                p.fillRect(colAt(x), y0, colAt(x2) - colAt(x), y1 - y0, Qt::black);
                x = x2;
            }
            y = y2;
        }
        if (textPx > 0) {
            QFont f(spec.FontFamily);
            f.setPixelSize(qRound(11 * scale));
            p.setFont(f);
            p.setPen(Qt::black);
            const QString shown = QString::fromUtf8(reinterpret_cast<const char*>(sym->text));
            p.drawText(QRect(0, barsH, w, textPx), Qt::AlignCenter, shown.isEmpty() ? spec.Data : shown);
        }
    }
    const int angle = ((spec.Rotation % 360) + 360) % 360;
    out.Image = angle ? img.transformed(QTransform().rotate(angle)) : img;
    return out;
}
