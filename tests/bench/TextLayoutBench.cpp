// Renders a detail layout over 1,000 rows: groups, numbering, a computed column,
// totals and the split of each row into two lines.
#include "DDSet.h"
#include "ProgramValues.h"
#include "Settings.h"
#include "SqlHelpers.h"
#include "TestFSDM.h"
#include "TextLayout.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 1000;

struct TBenchData {
    TTestFSDM fx;
    std::unique_ptr<TDDSet> detail;

    TBenchData()
    {
        fx.db().schemaTable("CONFIG");
        fx.db().table("SATIR", {Col("SIRA", TColumnDef::Integer), Col("GRUP", TColumnDef::String, 20),
                                Col("ADI", TColumnDef::String, 40), Col("ADET", TColumnDef::Integer),
                                Col("FIYAT", TColumnDef::Money), Col("NOTU", TColumnDef::String, 60)});
        fx.db().company().BeginTrans();
        for (int i = 0; i < kRows; ++i)
            fx.db().exec("INSERT INTO SATIR VALUES (?,?,?,?,?,?)",
                         {i, QStringLiteral("Grup %1").arg(i / 100), QStringLiteral("Ürün numarası %1").arg(i), 1 + i % 7,
                          12.5 + i % 40, QStringLiteral("Az pişmiş, soğansız")});
        fx.db().company().CommitTrans();
        detail = OpenSql("SELECT GRUP, ADI, ADET, FIYAT, NOTU FROM SATIR ORDER BY SIRA");
    }
};

void BM_RenderDetailLayout(benchmark::State& state)
{
    static TBenchData data;
    const QStringList layout = {
        QStringLiteral("<027064>         LİSTE"),
        QStringLiteral("Grup      No Ürün                 Adet     Fiyat      Tutar"),
        QStringLiteral("-- ------ -- -------------------- ---- --------- ----------"),
        QStringLiteral("{[^GRUP    ][>#][ADI                 ][+ADET][$FIYAT   ][$&04*05    ]é  [NOTU                 ]}"),
        QStringLiteral("<029086066000>"),
    };
    int lines = 0;
    for (auto _ : state) {
        TTextLayoutRun run(layout, nullptr, data.detail.get(), QStringLiteral("BENCH.RPF"));
        run.Run();
        lines = int(run.Lines.size());
        benchmark::DoNotOptimize(run.Lines);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["lines"] = lines;
    state.counters["time_per_row"] =
        benchmark::Counter(double(state.iterations() * kRows), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RenderDetailLayout)->Unit(benchmark::kMillisecond);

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
