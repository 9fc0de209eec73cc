/*
 * Talks to scanners through the SANE library: lists devices, reads what one offers and scans a
 * page into a QImage. Each of these three calls opens its own TSaneSession and closes it on
 * return, so no device stays open between calls. Where a device is needed, a TSaneHandle is
 * declared after the session, so that it is destroyed first and the device is closed before
 * sane_exit. Failures come back as an empty or false result with a text in the optional error
 * string. CropWhiteBorder is independent of SANE and works on any image.
 */
#include "SaneSource.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <QByteArray>
#include <QtEndian>
#include <cstring>

namespace {

QString statusText(SANE_Status status)
{
    return QString::fromLocal8Bit(sane_strstatus(status));
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// sane_init on construction, sane_exit when it goes.
class TSaneSession {
public:
    TSaneSession()
    {
        SANE_Int version = 0;
        status = sane_init(&version, nullptr);
    }
    ~TSaneSession()
    {
        // sane_exit is paired only with a sane_init that succeeded.
        if (ok())
            sane_exit();
    }
    bool ok() const { return status == SANE_STATUS_GOOD; }
    SANE_Status status;
};

// Owns one open device and reaches its options by name. The setters treat an option that is
// absent, inactive or not settable as success, so false means the device rejected a value; the
// getters give 0 or an empty result instead.
class TSaneHandle {
public:
    ~TSaneHandle()
    {
        if (handle) {
            // Ends a scan still in progress, so the early returns in SaneAcquire need no clean-up
            // of their own.
            sane_cancel(handle);
            sane_close(handle);
        }
    }
    bool open(const QString& device, QString* error)
    {
        const QByteArray name = device.toLocal8Bit();
        const SANE_Status status = sane_open(name.constData(), &handle);
        if (status != SANE_STATUS_GOOD) {
            // Cleared so that the destructor does not close a device that was never opened.
            handle = nullptr;
            setError(error, device + QStringLiteral(" : ") + statusText(status));
            return false;
        }
        return true;
    }
    // The option's number and descriptor, -1 when the device has no active option of that name.
    int find(const char* name, const SANE_Option_Descriptor** descriptor) const
    {
        // Option 0 holds the number of options, itself included, which is why the search starts at
        // 1.
        SANE_Int count = 0;
        if (sane_control_option(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
            return -1;
        for (int i = 1; i < count; ++i) {
            const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, i);
            // The name can be null, so it is tested before strcmp. Setting one option may activate
            // or renumber others; the setters and getters therefore search again on each call
            // instead of keeping a number.
            if (d && d->name && std::strcmp(d->name, name) == 0 && SANE_OPTION_IS_ACTIVE(d->cap)) {
                *descriptor = d;
                return i;
            }
        }
        return -1;
    }
    bool setString(const char* name, const QString& value, QString* error)
    {
        const SANE_Option_Descriptor* d = nullptr;
        const int index = find(name, &d);
        if (index < 0 || d->type != SANE_TYPE_STRING || !SANE_OPTION_IS_SETTABLE(d->cap))
            return true;   // a device without the option scans its own way
        QByteArray buffer = value.toLocal8Bit();
        // SANE expects a buffer of the option's full size, and the device may write the value it
        // really took back into it. With size 32, "Gray" is padded with zeros to 32 bytes; a text
        // longer than the size still gets its closing zero.
        buffer.resize(qMax<qsizetype>(d->size, buffer.size() + 1), '\0');
        return check(sane_control_option(handle, index, SANE_ACTION_SET_VALUE, buffer.data(), nullptr), name, error);
    }
    bool setNumber(const char* name, double value, QString* error)
    {
        const SANE_Option_Descriptor* d = nullptr;
        const int index = find(name, &d);
        // Only options of a single word are handled; an array option would make SANE read past the
        // one word passed below.
        if (index < 0 || !SANE_OPTION_IS_SETTABLE(d->cap) || d->size != SANE_Int(sizeof(SANE_Word)))
            return true;
        SANE_Word word = 0;
        // Fixed-point options hold the value times 65536, so 300 is sent as 19660800; integer and
        // boolean options take it as it is.
        if (d->type == SANE_TYPE_FIXED)
            word = SANE_FIX(value);
        else if (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_BOOL)
            word = SANE_Word(value);
        else
            return true;
        return check(sane_control_option(handle, index, SANE_ACTION_SET_VALUE, &word, nullptr), name, error);
    }
    double number(const char* name) const
    {
        const SANE_Option_Descriptor* d = nullptr;
        const int index = find(name, &d);
        // The same size test protects the single word that SANE writes into here.
        if (index < 0 || d->size != SANE_Int(sizeof(SANE_Word)))
            return 0;
        SANE_Word word = 0;
        if (sane_control_option(handle, index, SANE_ACTION_GET_VALUE, &word, nullptr) != SANE_STATUS_GOOD)
            return 0;
        return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : double(word);
    }
    QString string(const char* name) const
    {
        const SANE_Option_Descriptor* d = nullptr;
        const int index = find(name, &d);
        if (index < 0 || d->type != SANE_TYPE_STRING)
            return {};
        // The extra byte keeps the text terminated even if the device fills the whole size.
        QByteArray buffer(d->size + 1, '\0');
        if (sane_control_option(handle, index, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) != SANE_STATUS_GOOD)
            return {};
        return QString::fromLocal8Bit(buffer.constData());
    }
    QStringList stringList(const char* name) const
    {
        const SANE_Option_Descriptor* d = nullptr;
        QStringList out;
        // The list ends with a null pointer. A device that accepts free text or a range has no
        // such list and gives an empty result.
        if (find(name, &d) >= 0 && d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
            for (const SANE_String_Const* s = d->constraint.string_list; s && *s; ++s)
                out << QString::fromLocal8Bit(*s);
        return out;
    }

    SANE_Handle handle = nullptr;

private:
    static bool check(SANE_Status status, const char* name, QString* error)
    {
        if (status == SANE_STATUS_GOOD)
            return true;
        setError(error, QString::fromLatin1(name) + QStringLiteral(" : ") + statusText(status));
        return false;
    }
};

// One sample of a frame line as 8 bits.
int sample(const uchar* line, int index, int depth)
{
    // index counts samples, not pixels: in an RGB line, pixel x takes samples 3x to 3x+2.
    if (depth == 8)
        return line[index];
    // 16-bit samples arrive in the machine's own byte order; the shift keeps the high byte, so
    // 0xABCD becomes 0xAB.
    if (depth == 16)
        return qFromUnaligned<quint16>(line + 2 * index) >> 8;
    // 1 bit: a set bit is black.
    return (line[index / 8] & (0x80 >> (index % 8))) ? 0 : 255;
}

} // namespace

QList<TSaneDevice> SaneDevices(QString* error)
{
    QList<TSaneDevice> out;
    TSaneSession session;
    if (!session.ok()) {
        setError(error, statusText(session.status));
        return out;
    }
    const SANE_Device** list = nullptr;
    // SANE_FALSE asks for remote devices as well as local ones.
    const SANE_Status status = sane_get_devices(&list, SANE_FALSE);
    if (status != SANE_STATUS_GOOD) {
        setError(error, statusText(status));
        return out;
    }
    // The list belongs to SANE and is gone after sane_exit, so its texts are copied into QStrings.
    // Giving all three to one arg call fills the markers in a single pass; a "%1" inside a vendor
    // name is left alone.
    for (const SANE_Device** d = list; d && *d; ++d) {
        const QString name = QString::fromLocal8Bit((*d)->name);
        out.append({name, QStringLiteral("%1 %2 (%3)")
                              .arg(QString::fromLocal8Bit((*d)->vendor), QString::fromLocal8Bit((*d)->model), name)});
    }
    return out;
}

bool SaneChoices(const QString& device, TScanChoices& choices, QString* error)
{
    TSaneSession session;
    if (!session.ok()) {
        setError(error, statusText(session.status));
        return false;
    }
    TSaneHandle h;
    if (!h.open(device, error))
        return false;
    // Reset only once the device is open, so a failed call leaves the caller's choices untouched.
    choices = TScanChoices();
    choices.modes = h.stringList(SANE_NAME_SCAN_MODE);
    choices.sources = h.stringList(SANE_NAME_SCAN_SOURCE);
    const SANE_Option_Descriptor* d = nullptr;
    if (h.find(SANE_NAME_SCAN_RESOLUTION, &d) >= 0) {
        const auto value = [d](SANE_Word w) { return d->type == SANE_TYPE_FIXED ? int(SANE_UNFIX(w)) : int(w); };
        if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
            // Element 0 of a word list is its length: {3, 100, 200, 300} yields 100, 200 and 300.
            for (int i = 1; i <= d->constraint.word_list[0]; ++i)
                choices.resolutions << value(d->constraint.word_list[i]);
        } else if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
            // For a range, resolutions holds exactly two entries, the minimum and the maximum, and
            // the flag tells the reader not to take them as a list of choices.
            choices.rangeResolution = true;
            choices.resolutions << value(d->constraint.range->min) << value(d->constraint.range->max);
        }
    }
    choices.current.mode = h.string(SANE_NAME_SCAN_MODE);
    choices.current.source = h.string(SANE_NAME_SCAN_SOURCE);
    choices.current.resolution = int(h.number(SANE_NAME_SCAN_RESOLUTION));
    return true;
}

QImage SaneAcquire(const QString& device, const TScanSettings& settings,
                   const std::function<bool(int percent)>& progress, QString* error)
{
    TSaneSession session;
    if (!session.ok()) {
        setError(error, statusText(session.status));
        return {};
    }
    TSaneHandle h;
    if (!h.open(device, error))
        return {};
    // Empty texts, a resolution of 0 and switches that are off leave the device's own setting
    // alone. The chain stops at the first value the device rejects, with the reason already in
    // error.
    if ((!settings.mode.isEmpty() && !h.setString(SANE_NAME_SCAN_MODE, settings.mode, error))
        || (!settings.source.isEmpty() && !h.setString(SANE_NAME_SCAN_SOURCE, settings.source, error))
        || (settings.resolution > 0 && !h.setNumber(SANE_NAME_SCAN_RESOLUTION, settings.resolution, error))
        || (settings.autoBorder && !h.setNumber("swcrop", 1, error))
        || (settings.autoDeskew && !h.setNumber("swdeskew", 1, error)))
        return {};

    QImage image;
    QByteArray planes[3];   // the channels of a three-pass colour scan
    SANE_Parameters p {};
    // One turn per frame. Grey and RGB scans arrive in a single frame; a three-pass scan sends
    // red, green and blue separately, and the image is put together at the last one.
    do {
        SANE_Status status = sane_start(h.handle);
        if (status != SANE_STATUS_GOOD) {
            setError(error, statusText(status));
            return {};
        }
        // The parameters are asked for after sane_start because only then do they describe the
        // real frame and not an estimate. Both widths must be positive, as the line count below
        // divides by bytes_per_line.
        status = sane_get_parameters(h.handle, &p);
        if (status != SANE_STATUS_GOOD || p.bytes_per_line <= 0 || p.pixels_per_line <= 0) {
            setError(error, statusText(status));
            return {};
        }
        // A device that does not know the height in advance reports no positive line count;
        // expected is then 0 and no percentage can be given during reading.
        const qint64 expected = p.lines > 0 ? qint64(p.bytes_per_line) * p.lines : 0;
        QByteArray data;
        if (expected > 0)
            data.reserve(expected);
        SANE_Byte buffer[32768];
        for (;;) {
            SANE_Int length = 0;
            status = sane_read(h.handle, buffer, sizeof buffer, &length);
            if (status == SANE_STATUS_EOF)
                break;
            if (status != SANE_STATUS_GOOD) {
                setError(error, statusText(status));
                return {};
            }
            data.append(reinterpret_cast<const char*>(buffer), length);
            // 250000 of 1000000 bytes gives 25. The value is capped at 100 in case more data
            // arrives than announced, and starts again from 0 with each frame. A false answer ends
            // the scan.
            if (progress && expected > 0 && !progress(int(qMin<qint64>(100, data.size() * 100 / expected)))) {
                setError(error, QStringLiteral("Tarama iptal edildi"));
                return {};
            }
        }
        // The height comes from the bytes received, not from the announced lines; an incomplete
        // last line is dropped. 1000 bytes at 300 per line make 3 lines.
        const int lines = int(data.size() / p.bytes_per_line);
        if (lines == 0) {
            setError(error, QStringLiteral("Tarayıcı görüntü göndermedi"));
            return {};
        }
        const int width = p.pixels_per_line;
        if (p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB) {
            image = QImage(width, lines, QImage::Format_RGB32);
            for (int y = 0; y < lines; ++y) {
                // Lines are stepped by bytes_per_line because a device may pad them beyond the
                // pixels.
                const auto* line = reinterpret_cast<const uchar*>(data.constData()) + qint64(y) * p.bytes_per_line;
                auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < width; ++x) {
                    if (p.format == SANE_FRAME_GRAY) {
                        const int g = sample(line, x, p.depth);
                        out[x] = qRgb(g, g, g);
                    } else {
                        out[x] = qRgb(sample(line, 3 * x, p.depth), sample(line, 3 * x + 1, p.depth),
                                      sample(line, 3 * x + 2, p.depth));
                    }
                }
            }
        } else {
            const int channel = p.format == SANE_FRAME_RED ? 0 : p.format == SANE_FRAME_GREEN ? 1 : 2;
            // A plane holds one byte per pixel without padding, so pixel (x, y) lies at y * width
            // + x whatever the depth of the frame.
            QByteArray plane(qint64(width) * lines, '\0');
            for (int y = 0; y < lines; ++y) {
                const auto* line = reinterpret_cast<const uchar*>(data.constData()) + qint64(y) * p.bytes_per_line;
                for (int x = 0; x < width; ++x)
                    plane[qint64(y) * width + x] = char(sample(line, x, p.depth));
            }
            planes[channel] = plane;
            if (p.last_frame) {
                image = QImage(width, lines, QImage::Format_RGB32);
                for (int y = 0; y < lines; ++y) {
                    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
                    for (int x = 0; x < width; ++x) {
                        const qint64 at = qint64(y) * width + x;
                        // Passes may differ in length, and the image takes its size from the last
                        // one; a pixel that a shorter or absent plane lacks counts as 0 in that
                        // channel.
                        const auto c = [&](int i) { return at < planes[i].size() ? uchar(planes[i][at]) : 0; };
                        out[x] = qRgb(c(0), c(1), c(2));
                    }
                }
            }
        }
    } while (!p.last_frame);
    // The closing 100 also serves scans of unknown height; its answer is ignored, as the image is
    // already complete.
    if (progress)
        progress(100);
    return image;
}

// Only pure white counts as border, so a single pixel of 254,254,254 is kept as content. The
// search runs on an RGB32 copy, while the cut is made from the source, which keeps its own format.
QImage CropWhiteBorder(const QImage& source)
{
    if (source.isNull())
        return source;
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const QRgb white = qRgb(255, 255, 255);
    // The limits start inverted, so the first non-white pixel sets all four. Content in columns 10
    // to 19 of row 5 alone gives a cut at (10, 5) of 10 by 1 pixels.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0xFFFFFF) != (white & 0xFFFFFF)) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
    }
    // right is still -1 when the page is entirely white; it is then returned whole rather than as
    // an empty image.
    if (right < 0)
        return source;
    return source.copy(left, top, right - left + 1, bottom - top + 1);
}
