#pragma once
// What the tests of charts and maps share: chart streams written as the chart control
// writes them, a tiny shapefile, the picture export of a report and the bars found in it.
#include "FrxExportFormats.h"
#include "FrxReport.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <vector>

// A binary component stream as the chart control writes it: a component with its
// properties and owned components.
struct TStreamWriter {
    QByteArray Data = "TPF0";
    void Short(const QByteArray& s)
    {
        Data.append(char(s.size()));
        Data.append(s);
    }
    void Begin(const QByteArray& cls, const QByteArray& name)
    {
        Short(cls);
        Short(name);
    }
    void Ident(const QByteArray& prop, const QByteArray& v)
    {
        Short(prop);
        Data.append(char(7));
        Short(v);
    }
    void Bool(const QByteArray& prop, bool v)
    {
        Short(prop);
        Data.append(char(v ? 9 : 8));
    }
    void Int(const QByteArray& prop, qint32 v)
    {
        Short(prop);
        Data.append(char(4));
        char le[4];
        qToLittleEndian(v, le);
        Data.append(le, 4);
    }
    void Utf8(const QByteArray& prop, const QString& v)
    {
        Short(prop);
        Data.append(char(20));
        const QByteArray u = v.toUtf8();
        char le[4];
        qToLittleEndian(qint32(u.size()), le);
        Data.append(le, 4);
        Data.append(u);
    }
    void WideStrings(const QByteArray& prop, const QStringList& lines)
    {
        Short(prop);
        Data.append(char(1));
        for (const QString& l : lines) {
            Data.append(char(18));
            char le[4];
            qToLittleEndian(qint32(l.size()), le);
            Data.append(le, 4);
            Data.append(reinterpret_cast<const char*>(l.utf16()), l.size() * 2);
        }
        Data.append(char(0));
    }
    void Strings(const QByteArray& prop, const QStringList& lines)
    {
        Short(prop);
        Data.append(char(1));
        for (const QString& l : lines) {
            Data.append(char(6));
            Short(l.toLatin1());
        }
        Data.append(char(0));
    }
    void EndProps() { Data.append(char(0)); }
    void EndChildren() { Data.append(char(0)); }
    QString Hex() const { return QString::fromLatin1(Data.toHex().toUpper()); }
};

inline QImage FrxExportPng(const TFrxReport& fr, const QTemporaryDir& dir, int dpi)
{
    const QString path = dir.filePath(QStringLiteral("r.png"));
    TFrxExportOptions options;
    options.ImageDpi = dpi;
    const QStringList files = FrxExportImages(fr.PreparedPages(), path, QStringLiteral("png"), TFrxPageRange::Page(1), options);
    return QImage(files.value(0));
}

inline void FrxPut32(QByteArray& b, qint32 v, bool big)
{
    char x[4];
    if (big)
        qToBigEndian(v, x);
    else
        qToLittleEndian(v, x);
    b.append(x, 4);
}

inline void FrxPutD(QByteArray& b, double v)
{
    char x[8];
    qToLittleEndian(v, x);
    b.append(x, 8);
}

// Two unit squares side by side, (0,0)-(1,1) named "A" and (2,0)-(3,1) named "B".
inline void FrxWriteShapeFile(const QString& base)
{
    QByteArray recs;
    for (int i = 0; i < 2; ++i) {
        QByteArray c;
        FrxPut32(c, 5, false);
        for (double v : {2.0 * i, 0.0, 2.0 * i + 1, 1.0})
            FrxPutD(c, v);
        FrxPut32(c, 1, false);
        FrxPut32(c, 5, false);
        FrxPut32(c, 0, false);
        const double xs[] = {0, 0, 1, 1, 0}, ys[] = {0, 1, 1, 0, 0};
        for (int p = 0; p < 5; ++p) {
            FrxPutD(c, xs[p] + 2 * i);
            FrxPutD(c, ys[p]);
        }
        FrxPut32(recs, i + 1, true);
        FrxPut32(recs, qint32(c.size() / 2), true);
        recs.append(c);
    }
    QByteArray shp;
    FrxPut32(shp, 9994, true);
    shp.append(QByteArray(20, '\0'));
    FrxPut32(shp, qint32((100 + recs.size()) / 2), true);
    FrxPut32(shp, 1000, false);
    FrxPut32(shp, 5, false);
    for (double v : {0.0, 0.0, 3.0, 1.0, 0.0, 0.0, 0.0, 0.0})
        FrxPutD(shp, v);
    shp.append(recs);
    QFile f(base + QStringLiteral(".shp"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(shp);
    f.close();
    // The attributes: one character column NAME.
    QByteArray dbf(32, '\0');
    dbf[0] = 3;
    qToLittleEndian(quint32(2), dbf.data() + 4);
    qToLittleEndian(quint16(32 + 32 + 1), dbf.data() + 8);
    qToLittleEndian(quint16(1 + 10), dbf.data() + 10);
    QByteArray field(32, '\0');
    field.replace(0, 4, "NAME");
    field[11] = 'C';
    field[16] = 10;
    dbf.append(field);
    dbf.append(char(0x0D));
    dbf.append(QByteArray(" A         "));
    dbf.append(QByteArray(" B         "));
    dbf.append(char(0x1A));
    QFile d(base + QStringLiteral(".dbf"));
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    d.write(dbf);
}

// The bars drawn in pure `color` above `bottom`, left to right: a bar is a run of
// columns holding the colour, wider than `minWidth` (a legend's swatch is narrower);
// its height is the count of such pixels in the run's middle column.
inline std::vector<int> FrxBarHeights(const QImage& img, QRgb color, int bottom, int minWidth)
{
    std::vector<int> heights;
    auto heightAt = [&](int x) {
        int n = 0;
        for (int y = 0; y < bottom && y < img.height(); ++y)
            n += img.pixel(x, y) == color ? 1 : 0;
        return n;
    };
    int runStart = -1;
    for (int x = 0; x <= img.width(); ++x) {
        const bool any = x < img.width() && heightAt(x) > 0;
        if (any && runStart < 0)
            runStart = x;
        if (!any && runStart >= 0) {
            if (x - runStart > minWidth)
                heights.push_back(heightAt((runStart + x) / 2));
            runStart = -1;
        }
    }
    return heights;
}
