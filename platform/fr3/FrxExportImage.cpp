// Picture exports: each page painted on an image and saved as PNG, JPEG, BMP, TIFF or
// GIF. TIFF and GIF are written here, since the image writers Qt ships may lack them.
#include "FrxExportFormats.h"
#include "FrxExportSupport.h"
#include "FrxObjects.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <cmath>

namespace {

void Put16(QByteArray& out, quint16 v)
{
    out += FrxLe16(v);
}

void Put32(QByteArray& out, quint32 v)
{
    out += FrxLe32(v);
}

// Baseline TIFF, little-endian, one strip of uncompressed 8-bit RGB, with the
// resolution in dots per inch.
QByteArray TiffBytes(const QImage& source, int dpi)
{
    // RGB888 gives three bytes per pixel in the order red, green, blue, which is the order the
    // strip is declared to have.
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    const quint32 w = quint32(image.width()), h = quint32(image.height());
    QByteArray pixels;
    pixels.reserve(qsizetype(w * h * 3));
    // Lines are copied one by one because QImage pads each to a multiple of four bytes. A picture
    // 5 pixels wide has lines of 16 bytes, of which 15 are pixels.
    for (int y = 0; y < image.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(image.constScanLine(y)), qsizetype(w * 3));
    constexpr int kEntries = 11;
    const quint32 ifdOffset = 8;
    // The offsets are worked out ahead and must agree with the order of writing below: the
    // directory ends at 8 + 2 + 11 * 12 + 4 = 146, the resolutions lie at 152 and 160, and the
    // pixels start at 168. A further tag needs kEntries raised with it.
    const quint32 extra = ifdOffset + 2 + kEntries * 12 + 4;  // bits per sample, then the two resolutions
    const quint32 xres = extra + 6, yres = xres + 8, data = yres + 8;
    // The length is given because the signature contains a zero byte, at which a plain C string
    // would end.
    QByteArray out("II*\0", 4);
    Put32(out, ifdOffset);
    Put16(out, kEntries);
    // A directory entry has four bytes for its value. A single 16-bit number sits in the first two
    // and is padded; a 32-bit number fills them. What does not fit, such as three 16-bit numbers
    // or a fraction, is stored elsewhere and `value` is its offset. Entries have to be added in
    // ascending order of tag.
    auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
        Put16(out, tag);
        Put16(out, type);
        Put32(out, count);
        if (type == 3 && count == 1) {
            Put16(out, quint16(value));
            Put16(out, 0);
        } else {
            Put32(out, value);
        }
    };
    entry(256, 4, 1, w);                            // width
    entry(257, 4, 1, h);                            // height
    entry(258, 3, 3, extra);                        // bits per sample: 8,8,8
    entry(259, 3, 1, 1);                            // no compression
    entry(262, 3, 1, 2);                            // RGB
    entry(273, 4, 1, data);                         // strip offset
    entry(277, 3, 1, 3);                            // samples per pixel
    entry(278, 4, 1, h);                            // rows per strip
    entry(279, 4, 1, quint32(pixels.size()));       // strip byte count
    entry(282, 5, 1, xres);
    entry(283, 5, 1, yres);
    Put32(out, 0);                                  // no further directory
    Put16(out, 8);
    Put16(out, 8);
    Put16(out, 8);
    // Horizontal and vertical resolution, each a fraction of two 32-bit numbers: dpi / 1.
    for (int i = 0; i < 2; ++i) {
        Put32(out, quint32(dpi));
        Put32(out, 1);
    }
    // Resolution unit: inch is the default (2), so no tag is needed.
    return out + pixels;
}

// GIF89a with a palette of at most 256 colours and LZW-compressed pixels.
QByteArray GifBytes(const QImage& source)
{
    QImage image = source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    QList<QRgb> palette = image.colorTable();
    // The header can only state palette sizes that are powers of two, so 200 colours need 8 bits
    // and black fills the table up to 256. Two bits is the least, since GIF's LZW does not allow a
    // smaller starting size.
    int bits = 1;
    while ((1 << bits) < palette.size())
        ++bits;
    bits = qMax(bits, 2);
    while (palette.size() < (1 << bits))
        palette << qRgb(0, 0, 0);
    QByteArray out("GIF89a");
    Put16(out, quint16(image.width()));
    Put16(out, quint16(image.height()));
    out += char(0x80 | ((bits - 1) << 4) | (bits - 1));  // global colour table of 2^bits entries
    out += char(0);
    out += char(0);
    for (QRgb c : palette) {
        out += char(qRed(c));
        out += char(qGreen(c));
        out += char(qBlue(c));
    }
    out += ',';
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, quint16(image.width()));
    Put16(out, quint16(image.height()));
    out += char(0);
    out += char(bits);

    // LZW with variable code sizes, the table reset when it is full.
    const int clear = 1 << bits, endCode = clear + 1;
    QByteArray codes;
    quint32 buffer = 0;
    int buffered = 0;
    int codeSize = bits + 1;
    // Packs codes from the lowest bit up and passes on whole bytes. Fewer than 8 bits remain
    // between calls, so with a code of at most 12 bits the buffer stays well within 32.
    auto put = [&](int code) {
        buffer |= quint32(code) << buffered;
        buffered += codeSize;
        while (buffered >= 8) {
            codes += char(buffer & 0xFF);
            buffer >>= 8;
            buffered -= 8;
        }
    };
    QHash<quint32, int> table;
    int next = endCode + 1;
    put(clear);
    int prefix = -1;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const int k = line[x];
            if (prefix < 0) {
                prefix = k;
                continue;
            }
            // A sequence is known by the code of its beginning plus one more colour. The colour is
            // below 256, so shifting the code by 8 gives each pair its own key.
            const quint32 key = (quint32(prefix) << 8) | quint32(k);
            const auto it = table.constFind(key);
            if (it != table.constEnd()) {
                prefix = it.value();
                continue;
            }
            put(prefix);
            if (next < 4096) {
                table.insert(key, next++);
                // The width grows only when the code just assigned no longer fits: after 512 is
                // given out, `next` is 513 and codes become 10 bits wide. The decoder adds each
                // entry one code later than this side does, so growing any earlier would put the
                // two out of step.
                if (next > (1 << codeSize) && codeSize < 12)
                    ++codeSize;
            } else {
                // The clear code must go out at the current width, before codeSize is reset,
                // because the decoder still reads at that width.
                put(clear);
                table.clear();
                next = endCode + 1;
                codeSize = bits + 1;
            }
            prefix = k;
        }
    }
    if (prefix >= 0)
        put(prefix);
    put(endCode);
    if (buffered > 0)
        codes += char(buffer & 0xFF);
    // Pixel data is stored in blocks of up to 255 bytes, each led by its length: 600 bytes become
    // 255, 255 and 90. The zero length written afterwards ends the data.
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        out += char(block.size());
        out += block;
    }
    out += char(0);
    out += ';';
    return out;
}

} // namespace

QStringList FrxExportImages(const TFrxPreparedPages& pages, const QString& path, const QString& format, TFrxPageRange range,
                            const TFrxExportOptions& options)
{
    const QString fmt = format.toLower();
    if (!QStringList{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("bmp"), QStringLiteral("tiff"), QStringLiteral("gif")}
             .contains(fmt))
        throw EFrxError(QStringLiteral("The picture format %1 is not written.").arg(format));
    // Keeps the resolution between 24 and 600 whatever the options hold. Page sizes are in units
    // of 96 to the inch, so 300 dpi scales by 3.125.
    const int dpi = qBound(24, options.ImageDpi, 600);
    const double scale = dpi / 96.0;
    const auto [first, last] = FrxPageSpan(pages, range);
    const QFileInfo info(path);
    // Rounds up so that a fraction of a pixel at the edge is not cut off. The same function gives
    // the picture's height and each page's offset below, which keeps pages stacked without gaps or
    // overlap.
    auto pixels = [scale](double layoutPx) { return qMax(1, int(std::ceil(layoutPx * scale))); };
    // The pictures: one per page, or the pages one under the other in one.
    QList<QPair<int, int>> pictures;
    // The check on the span matters when it is empty: without it one picture of no pages would be
    // listed. As it is, no file is written and the returned list is empty.
    if (options.SinglePicture && first <= last)
        pictures.append({first, last});
    else
        for (int i = first; i <= last; ++i)
            pictures.append({i, i});
    QStringList files;
    for (const auto& [from, to] : pictures) {
        int width = 1, height = 0;
        for (int i = from; i <= to; ++i) {
            // A combined picture is as wide as its widest page and as high as all its pages
            // together; narrower pages stay at the left on white.
            width = qMax(width, pixels(pages[size_t(i)].WidthPx()));
            height += pixels(pages[size_t(i)].HeightPx());
        }
        QImage image(width, qMax(1, height), QImage::Format_RGB32);
        // Qt keeps the resolution in dots per metre, so 96 dpi is stored as 3780. The TIFF writer
        // is given the dpi itself.
        const int dotsPerMeter = qRound(dpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            int top = 0;
            for (int i = from; i <= to; ++i) {
                painter.save();
                // Moved before scaling, so `top` counts in picture pixels; the other way round it
                // would be multiplied by the scale. Saving and restoring lets each page start from
                // an unscaled, unmoved painter.
                painter.translate(0, top);
                painter.scale(scale, scale);
                FrxPaintPage(painter, pages[size_t(i)]);
                painter.restore();
                top += pixels(pages[size_t(i)].HeightPx());
            }
        }
        // One picture takes the path as given. Several are numbered from the start of the range,
        // so pages 5 to 7 get _1, _2 and _3. The three parts go to a single arg() call, so a
        // percent sign in the file name is not taken for a placeholder.
        const QString file = pictures.size() == 1 ? path
                                                  : info.dir().filePath(QStringLiteral("%1_%2%3").arg(
                                                        info.completeBaseName(), QString::number(from - first + 1),
                                                        info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix()));
        QByteArray bytes;
        if (fmt == QLatin1String("tiff")) {
            bytes = TiffBytes(image, dpi);
        } else if (fmt == QLatin1String("gif")) {
            bytes = GifBytes(image);
        } else {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, fmt == QLatin1String("jpg") ? QByteArray("jpeg") : fmt.toLatin1());
            if (fmt == QLatin1String("jpg"))
                writer.setQuality(qBound(1, options.JpegQuality, 100));
            if (!writer.write(image))
                throw EFrxError(QStringLiteral("%1 cannot be written: %2").arg(file, writer.errorString()));
        }
        // Each picture is saved before the next one is painted. If a later one fails, the
        // exception leaves the earlier files in place.
        FrxSaveExport(file, bytes);
        files << file;
    }
    return files;
}
