// The standard list form over a large table: a fresh embedded database with N rows,
// the form created and shown with its first page of rows drawn, then scrolled to the
// last row. Reports the time, the statements run while scrolling (none: the rows are in
// the dataset's buffer) and the process's peak memory.
// Run: QT_QPA_PLATFORM=offscreen ./tests/bench/bench_stddev
#include "DDSet.h"
#include "FSDM.h"
#include "RecordingMessageSink.h"
#include "SchemaTables.h"
#include "StatementRecorder.h"
#include "ListBenchTable.h"
#include "StdDev.h"
#include "TestFSDM.h"

#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <stdexcept>
#include <sys/resource.h>

namespace {

void BM_OpenStdDevForm(benchmark::State& state)
{
    const int rows = int(state.range(0));
    TRecordingMessageSink sink;
    TTestFSDM t;
    fill(t, rows);
    int scrollStatements = 0;
    for (auto _ : state) {
        TBenchForm form;
        form.EnsureCreated();
        form.resize(1000, 700);
        form.show();
        QApplication::processEvents();
        form.cxStdGrid->View()->viewport()->repaint();
        if (form.cxStdGrid->Model()->TotalRowCount() != rows)
            throw std::runtime_error("not every row is listed");
        state.PauseTiming();
        TStatementRecorder recorder(*FSDM->DB);
        QScrollBar* bar = form.cxStdGrid->View()->verticalScrollBar();
        for (int step = 0; step <= 20; ++step) {
            bar->setValue(bar->maximum() * step / 20);
            form.cxStdGrid->View()->viewport()->repaint();
        }
        // The last row: grid mode hands the view the rows up to it.
        form.tDBG->Last();
        scrollStatements = recorder.count();
        state.ResumeTiming();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["rows"] = rows;
    state.counters["scroll_statements"] = scrollStatements;
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
}

} // namespace

BENCHMARK(BM_OpenStdDevForm)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
