// The list exports over a large table: a fresh embedded database with N rows listed by
// a standard list form, then written as a workbook and as a text file. Reports rows per
// second and the process's peak memory (the listed rows included).
// Run: QT_QPA_PLATFORM=offscreen ./tests/bench/bench_gridexport
#include "DDSet.h"
#include "FSDM.h"
#include "RecordingMessageSink.h"
#include "ListBenchTable.h"
#include "SchemaTables.h"
#include "StdDev.h"
#include "StdDevOutput.h"
#include "TestFSDM.h"

#include <QApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <stdexcept>
#include <sys/resource.h>

namespace {

void BM_ExportList(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const auto kind = state.range(1) == 0 ? TFStdDev::TExportKind::Excel : TFStdDev::TExportKind::Text;
    TRecordingMessageSink sink;
    TTestFSDM t;
    fill(t, rows);
    SetGridExportOpener([](const QString&) {});
    TBenchForm form;
    form.EnsureCreated();
    form.show();
    QApplication::processEvents();
    if (form.cxStdGrid->Model()->TotalRowCount() != rows)
        throw std::runtime_error("not every row is listed");
    qint64 bytes = 0;
    for (auto _ : state) {
        const QString path = form.ExportActiveGrid(kind);
        bytes = QFile(path).size();
        QFile::remove(path);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["rows_per_s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file_MB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
    SetGridExportOpener({});
}

} // namespace

// Second argument: 0 the workbook, 1 the text file.
BENCHMARK(BM_ExportList)->Args({100000, 0})->Args({100000, 1})->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
