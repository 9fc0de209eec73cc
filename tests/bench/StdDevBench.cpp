// The standard list form over a large table: a fresh embedded database with N rows, the
// form created and shown until the list's first paint ends, beside the floor (Qt's
// QSqlQueryModel over the same SELECT in a plain table view, see FirstPageFloor.h), run
// one after the other in each round. Then the rest of the rows are let in and the list
// is scrolled to its last row. Reports the medians of the first page and of the floor,
// their ratio, the rows the model held at the first page, the time until every row was
// in, the statements run while scrolling (none: the rows are in the dataset's buffer),
// the processors and the load average.
// Run: QT_QPA_PLATFORM=offscreen ./tests/bench/bench_stddev
#include "BenchEnv.h"
#include "DDSet.h"
#include "FSDM.h"
#include "FirstPageFloor.h"
#include "ListBenchTable.h"
#include "RecordingMessageSink.h"
#include "RowsSettle.h"
#include "SchemaTables.h"
#include "StatementRecorder.h"
#include "StdDev.h"
#include "TestFSDM.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <stdexcept>

namespace {

void BM_StdDevFirstPage(benchmark::State& state)
{
    const int rows = int(state.range(0));
    TRecordingMessageSink sink;
    TTestFSDM t;
    fill(t, rows);
    std::vector<double> firstPage, floor;
    int held = 0, scrollStatements = 0;
    double allRowsMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        bench::TPaintClockApp::Instance().Start();
        TBenchForm form;
        form.EnsureCreated();
        form.resize(1000, 700);
        bench::TPaintClockApp::Instance().Watch(form.cxStdGrid->View()->viewport());
        form.show();
        firstPage.push_back(bench::firstPaintMs(form.cxStdGrid->View()->viewport()));
        held = form.tDBG->ViewRowCount();
        SettleRows(*form.tDBG);
        allRowsMs = double(timer.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        if (form.cxStdGrid->Model()->TotalRowCount() != rows)
            throw std::runtime_error("not every row is listed");
        floor.push_back(bench::floorFirstPageMs(*FSDM->DB, FSDM->DB->EngineSql(form.tDBG->CommandText), QSize(1000, 700)));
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
    state.counters["rows"] = rows;
    bench::againstFloor(state, "first_page", firstPage, floor);
    state.counters["rows_held"] = held;
    state.counters["all_rows_ms"] = allRowsMs;
    state.counters["scroll_statements"] = scrollStatements;
    bench::machineCounters(state);
}

} // namespace

BENCHMARK(BM_StdDevFirstPage)->Arg(1000)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    bench::TPaintClockApp app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
