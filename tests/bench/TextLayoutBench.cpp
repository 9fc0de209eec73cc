// Renders a detail layout over 1,000, 10,000 and 100,000 rows: groups, numbering, a
// computed column, totals and the split of each row into two lines. The cost per row at
// each size beside that of the smallest shows whether it grows with the list's length.
#include "BenchEnv.h"
#include "DDSet.h"
#include "ProgramValues.h"
#include "Settings.h"
#include "SqlHelpers.h"
#include "TestFSDM.h"
#include "TextLayout.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <memory>

namespace {

constexpr int kMaxRows = 100000;
constexpr int kFloorRows = 1000;

struct TBenchData {
    TTestFSDM fx;
    std::map<int, std::unique_ptr<TDDSet>> details;   // by number of rows

    TBenchData()
    {
        fx.db().schemaTable("CONFIG");
        fx.db().table("SATIR", {Col("SIRA", TColumnDef::Integer), Col("GRUP", TColumnDef::String, 20),
                                Col("ADI", TColumnDef::String, 40), Col("ADET", TColumnDef::Integer),
                                Col("FIYAT", TColumnDef::Money), Col("NOTU", TColumnDef::String, 60)});
        fx.db().company().BeginTrans();
        for (int i = 0; i < kMaxRows; ++i)
            fx.db().exec("INSERT INTO SATIR VALUES (?,?,?,?,?,?)",
                         {i, QStringLiteral("Grup %1").arg(i / 100), QStringLiteral("Ürün numarası %1").arg(i), 1 + i % 7,
                          12.5 + i % 40, QStringLiteral("Az pişmiş, soğansız")});
        fx.db().company().CommitTrans();
    }

    TDDSet* detail(int rows)
    {
        auto& d = details[rows];
        if (!d)
            d = OpenSql(QStringLiteral("SELECT GRUP, ADI, ADET, FIYAT, NOTU FROM SATIR WHERE SIRA < %1 ORDER BY SIRA").arg(rows));
        return d.get();
    }
};

void BM_RenderDetailLayout(benchmark::State& state)
{
    const int rows = int(state.range(0));
    static TBenchData data;
    TDDSet* detail = data.detail(rows);
    const QStringList layout = {
        QStringLiteral("<027064>         LİSTE"),
        QStringLiteral("Grup      No Ürün                 Adet     Fiyat      Tutar"),
        QStringLiteral("-- ------ -- -------------------- ---- --------- ----------"),
        QStringLiteral("{[^GRUP    ][>#][ADI                 ][+ADET][$FIYAT   ][$&04*05    ]é  [NOTU                 ]}"),
        QStringLiteral("<029086066000>"),
    };
    int lines = 0;
    std::chrono::steady_clock::duration clockTotal{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TTextLayoutRun run(layout, nullptr, detail, QStringLiteral("BENCH.RPF"));
        run.Run();
        lines = int(run.Lines.size());
        benchmark::DoNotOptimize(run.Lines);
        clockTotal += std::chrono::steady_clock::now() - start;
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["lines"] = lines;
    state.counters["time_per_row"] =
        benchmark::Counter(double(state.iterations() * rows), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The floor is the cost per row of the smallest list (run first, its last run
    // kept): a list ten or a hundred times longer should cost no more per row (ratio 1).
    const double perRowUs = double(state.iterations()) > 0
        ? std::chrono::duration<double, std::micro>(clockTotal).count() / (double(state.iterations()) * rows)
        : 0;
    static double floorUs = 0;
    if (rows == kFloorRows)
        floorUs = perRowUs;
    state.counters["us_per_row"] = perRowUs;
    state.counters["floor_us_per_row"] = floorUs;
    state.counters["ratio"] = floorUs > 0 ? perRowUs / floorUs : 0;
    bench::machineCounters(state);
}
BENCHMARK(BM_RenderDetailLayout)->Arg(kFloorRows)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
