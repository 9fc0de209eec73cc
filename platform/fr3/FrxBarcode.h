#pragma once
// Barcode objects of the layouts, drawn by libzint: the linear kinds (Code 128, EAN-13,
// EAN-8, Code 39, Interleaved 2 of 5, Code 93, UPC-A) and the two-dimensional QR,
// Data Matrix and PDF417.
#include <QImage>
#include <QString>

struct TFrxBarcodeSpec {
    QString BarType;          // the layout's name: "bcCode128", "bcCodeEAN13", "bcCodeQR", ...
    QString Data;
    double Zoom = 1;          // module width in layout pixels (twice that for 2D symbols)
    int Rotation = 0;         // 0, 90, 180, 270 degrees
    bool ShowText = true;     // the data under the bars of a linear code
    double BarHeight = 60;    // layout pixels, linear codes (before rotation)
    QString FontFamily = QStringLiteral("Arial");
};

struct TFrxBarcodeImage {
    QImage Image;             // at `Scale` image pixels per layout pixel, rotated
    double Scale = 4;
    QString Error;            // empty when drawn
};

// Whether the engine knows the bar type.
bool FrxIsKnownBarType(const QString& barType);
TFrxBarcodeImage FrxDrawBarcode(const TFrxBarcodeSpec& spec);
