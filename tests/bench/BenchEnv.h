#pragma once
// What every benchmark prints beside its figures: the processors, the load average, and
// the memory a measured step took (the peak resident size is reset before the step, so
// that what the set-up took does not count).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>
#include <malloc.h>
#include <thread>

namespace bench {

inline double loadAverage1()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

inline long statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(f.readAll());
    const auto m = QRegularExpression(QString::fromLatin1(key) + QStringLiteral(":\\s+(\\d+)")).match(text);
    return m.hasMatch() ? m.captured(1).toLong() : -1;
}

// Resets the peak resident size to the present one; the current size in kB. The heap's
// free memory goes back to the system first, so that what a step allocates shows as new
// resident memory rather than hiding in what an earlier step freed.
inline long resetPeak()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
    return statusKb("VmRSS");
}

// The peak resident size since the last reset, above `base` kB, in MB.
inline double peakAboveMb(long base)
{
    return double(statusKb("VmHWM") - base) / 1024.0;
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The medians of a measured step and of its floor over the rounds, and their ratio.
inline void againstFloor(benchmark::State& state, const std::string& name, const std::vector<double>& measured,
                         const std::vector<double>& floor)
{
    const double m = median(measured), f = median(floor);
    state.counters[name + "_ms"] = m;
    state.counters["floor_ms"] = f;
    state.counters["ratio"] = f > 0 ? m / f : 0;
}

inline void machineCounters(benchmark::State& state)
{
    state.counters["nproc"] = double(std::thread::hardware_concurrency());
    state.counters["load1"] = loadAverage1();
}

} // namespace bench
