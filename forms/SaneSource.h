#pragma once
// Image acquisition from scanners and cameras through SANE. Every call opens its own
// SANE session (init, work, exit), so the device list always reflects the current
// configuration and nothing stays open between scans.
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

// One device as SANE lists it: the name to open it by and a caption for the user.
struct TSaneDevice {
    QString name;
    QString caption;   // "vendor model (name)"
};

// The settings the scanning dialog offers; empty texts and 0 leave the device's own value.
struct TScanSettings {
    QString mode;          // e.g. "Gray", "Color", "Lineart"
    QString source;        // e.g. "Flatbed"
    int resolution = 0;    // dots per inch
    // Ask the device to find the page border and straighten the page when it can.
    bool autoBorder = false;
    bool autoDeskew = false;
};

// The choices a device offers for its settings, read from its option descriptors
// (empty lists where the device has no such option or no fixed list of values).
struct TScanChoices {
    QStringList modes;
    QStringList sources;
    QList<int> resolutions;   // a list, or the range's ends (min, max) when rangeResolution
    bool rangeResolution = false;
    TScanSettings current;
};

// The devices SANE finds; an empty list with error set when SANE cannot start.
QList<TSaneDevice> SaneDevices(QString* error = nullptr);
// The device's setting choices; false with error set when it cannot be opened.
bool SaneChoices(const QString& device, TScanChoices& choices, QString* error = nullptr);
// Scans one page. progress gets 0..100 and returns false to cancel. A null image with
// error set when the scan fails or is cancelled.
QImage SaneAcquire(const QString& device, const TScanSettings& settings,
                   const std::function<bool(int percent)>& progress, QString* error = nullptr);

// The image without its white border (pixels exactly white, tolerance 0). An image
// that is white all over is returned as it is.
QImage CropWhiteBorder(const QImage& image);
