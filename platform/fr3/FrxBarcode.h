#pragma once
// Barcode objects of the layouts, drawn by libzint: every linear kind a layout names
// (2 of 5 interleaved, industrial and matrix, Code 39 and its full-ASCII form, Code 93
// and its full-ASCII form, Code 128 and GS1-128, Codabar, MSI, POSTNET, EAN-8, EAN-13,
// UPC-A, UPC-E with number system 0 or 1, the 2- and 5-digit add-ons) and the
// two-dimensional QR, Data Matrix, PDF417, Aztec and MaxiCode.
#include <QImage>
#include <QString>

struct TFrxBarcodeSpec {
    QString BarType;          // the layout's name: "bcCode128", "bcCode_2_5_interleaved", "bcCodeQR", ...
    QString Data;
    double Zoom = 1;          // module width in layout pixels (twice that for 2D symbols)
    int Rotation = 0;         // 0, 90, 180, 270 degrees
    bool ShowText = true;     // the data under the bars of a linear code
    // The layout's "CalcCheckSum": add the check character where the code's check is
    // optional (2 of 5, Code 39, Codabar, MSI). EAN and UPC always carry theirs (given
    // whole, it is verified), as do Code 93, Code 128 and POSTNET.
    bool CheckSum = false;
    double BarHeight = 60;    // layout pixels, linear codes (before rotation)
    QString FontFamily = QStringLiteral("Arial");
};

struct TFrxBarcodeImage {
    QImage Image;             // at `Scale` image pixels per layout pixel, rotated
    double Scale = 4;
    QString Error;            // empty when drawn
};

// Whether the engine knows the bar type (case and underscores do not matter).
bool FrxIsKnownBarType(const QString& barType);
TFrxBarcodeImage FrxDrawBarcode(const TFrxBarcodeSpec& spec);
