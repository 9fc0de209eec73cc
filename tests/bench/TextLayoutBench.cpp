// Renders a detail layout over 1,000 and 10,000 rows: groups, numbering, a computed
// column, totals and the split of each row into two lines. The rate per row at both
// sizes shows whether the cost grows with the length of the list.
#include "DDSet.h"
#include "ProgramValues.h"
#include "Settings.h"
#include "SqlHelpers.h"
#include "TestFSDM.h"
#include "TextLayout.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

constexpr int kMaxRows = 100000;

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
    for (auto _ : state) {
        TTextLayoutRun run(layout, nullptr, detail, QStringLiteral("BENCH.RPF"));
        run.Run();
        lines = int(run.Lines.size());
        benchmark::DoNotOptimize(run.Lines);
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["lines"] = lines;
    state.counters["time_per_row"] =
        benchmark::Counter(double(state.iterations() * rows), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RenderDetailLayout)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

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
