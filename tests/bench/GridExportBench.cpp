// The list exports over a large table: a fresh embedded database with N rows listed by a
// standard list form (every row in), then written as a workbook beside the floor, the
// workbook library called directly with the same cells and formats in its constant-memory
// mode (the cells made ready before the clock starts), one after the other in each
// round; and written as a text file. Reports the medians of both times, their ratio, the
// memory each took above what the process held before it (peak resident size, reset
// before each), the processors and the load average.
// Run: QT_QPA_PLATFORM=offscreen ./tests/bench/bench_gridexport
#include "BenchEnv.h"
#include "DDSet.h"
#include "FSDM.h"
#include "ListBenchTable.h"
#include "RecordingMessageSink.h"
#include "RowsSettle.h"
#include "SchemaTables.h"
#include "StdDev.h"
#include "StdDevOutput.h"
#include "TestFSDM.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <stdexcept>
#include <xlsxwriter.h>

namespace {

// One cell as the library takes it.
struct TCell {
    bool number = false;
    double value = 0;
    QByteArray text;
    bool dateTime = false;
};

// The cells the list writes: the captions, then per row the number or the text of each
// visible column, date-times as serial days in the list's date-time format.
std::vector<std::vector<TCell>> cellsOf(TDDSet& ds)
{
    std::vector<std::vector<TCell>> out;
    std::vector<TCell> head;
    for (int f = 0; f < ds.FieldCount(); ++f)
        head.push_back({false, 0, ds.Field(f)->FieldName().toUtf8()});
    out.push_back(head);
    static const QDate epoch(1899, 12, 30);
    for (int r = 0; r < ds.ViewRowCount(); ++r) {
        std::vector<TCell> row;
        for (int f = 0; f < ds.FieldCount(); ++f) {
            const QVariant v = ds.ViewValue(r, f);
            const TFieldType type = ds.Field(f)->DataType();
            if (IsDateTimeType(type)) {
                const QDateTime dt = v.toDateTime();
                row.push_back({true, double(epoch.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0, {}, true});
            } else if (IsNumericType(type)) {
                row.push_back({true, v.toDouble()});
            } else {
                row.push_back({false, 0, v.toString().toUtf8()});
            }
        }
        out.push_back(std::move(row));
    }
    return out;
}

void writeFloor(const std::vector<std::vector<TCell>>& cells, const QString& path)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Liste");
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* dateTime = workbook_add_format(wb);
    format_set_num_format(dateTime, "dd.mm.yyyy hh:mm");
    for (size_t r = 0; r < cells.size(); ++r)
        for (size_t c = 0; c < cells[r].size(); ++c) {
            const TCell& cell = cells[r][c];
            if (cell.number)
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), cell.value, cell.dateTime ? dateTime : nullptr);
            else
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), cell.text.constData(), r == 0 ? bold : nullptr);
        }
    if (workbook_close(wb) != LXW_NO_ERROR)
        throw std::runtime_error("the floor's workbook was not written");
}

// The list form over N rows, shown with every row in; exports are not opened.
struct TListed {
    explicit TListed(int rows)
    {
        fill(t, rows);
        SetGridExportOpener([](const QString&) {});
        form.EnsureCreated();
        form.show();
        QApplication::processEvents();
        SettleRows(*form.tDBG);
        if (form.cxStdGrid->Model()->TotalRowCount() != rows)
            throw std::runtime_error("not every row is listed");
    }
    ~TListed() { SetGridExportOpener({}); }
    TRecordingMessageSink sink;
    TTestFSDM t;
    TBenchForm form;
};

void BM_ExportWorkbook(benchmark::State& state)
{
    TListed listed(int(state.range(0)));
    TBenchForm& form = listed.form;
    const std::vector<std::vector<TCell>> cells = cellsOf(*form.tDBG);
    QTemporaryDir dir;
    std::vector<double> exportMs, floorMs;
    double exportMb = 0, floorMb = 0;
    qint64 bytes = 0, floorBytes = 0;
    for (auto _ : state) {
        long base = bench::resetPeak();
        QElapsedTimer timer;
        timer.start();
        const QString path = form.ExportActiveGrid(TFStdDev::TExportKind::Excel);
        exportMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        exportMb = bench::peakAboveMb(base);
        bytes = QFile(path).size();
        QFile::remove(path);

        state.PauseTiming();
        const QString floorPath = dir.filePath("floor.xlsx");
        base = bench::resetPeak();
        timer.restart();
        writeFloor(cells, floorPath);
        floorMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        floorMb = bench::peakAboveMb(base);
        floorBytes = QFile(floorPath).size();
        QFile::remove(floorPath);
        state.ResumeTiming();
    }
    bench::againstFloor(state, "export", exportMs, floorMs);
    state.counters["export_MB"] = exportMb;
    state.counters["floor_MB"] = floorMb;
    state.counters["memory_ratio"] = floorMb > 0 ? exportMb / floorMb : 0;
    state.counters["file_MB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["floor_file_MB"] = double(floorBytes) / (1024.0 * 1024.0);
    bench::machineCounters(state);
}

void BM_ExportText(benchmark::State& state)
{
    const int rows = int(state.range(0));
    TListed listed(rows);
    TBenchForm& form = listed.form;
    qint64 bytes = 0;
    double mb = 0;
    for (auto _ : state) {
        const long base = bench::resetPeak();
        const QString path = form.ExportActiveGrid(TFStdDev::TExportKind::Text);
        mb = bench::peakAboveMb(base);
        bytes = QFile(path).size();
        QFile::remove(path);
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file_MB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["export_MB"] = mb;
    bench::machineCounters(state);
}

} // namespace

BENCHMARK(BM_ExportWorkbook)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportText)->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
