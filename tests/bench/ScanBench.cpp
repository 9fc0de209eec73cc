// The scanner under load: a fresh embedded database with N new bills (8 lines over 3
// preparation places each, half of them on "Z" tables ready to be billed), one order
// scan and one bill scan printing through a private CUPS server.
// Run: ./tests/bench/bench_scan   (reports bills/s, statements per bill; measure peak
// memory with /usr/bin/time -v).
#include "OrderScanner.h"
#include "RecordingMessageSink.h"
#include "ScannerFixture.h"
#include "Settings.h"
#include "StatementRecorder.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

void fill(TScannerFixture& f, int bills)
{
    f.db().BeginTrans();
    for (int b = 1; b <= bills; ++b) {
        const bool z = b % 2 == 0;
        const QString table = (z ? "Z" : "M") + QString::number(b);
        f.bill(b, "01", table, z ? 0 : -1);
        for (int l = 0; l < 8; ++l)
            f.line(b, 1 + l % 3, 1 + l, 10);
    }
    f.db().CommitTrans();
}

void BM_ScanOrdersAndBills(benchmark::State& state)
{
    const int bills = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        TRecordingMessageSink sink;
        TScannerFixture f({"SICAK", "SOGUK", "TATLI", "KASA"});
        WriteSetting("POCKET", "Tarama Islemini Butun Departmanlarda Yap", "1");
        WriteSetting("POCKET", "Zlenmis Siparisleride Gonder", "1");
        WriteSetting("Yazici Ayarlari", "01 Nolu Departman 1.GrupYazicisi", "SICAK");
        WriteSetting("Yazici Ayarlari", "01 Nolu Departman 2.GrupYazicisi", "SOGUK");
        WriteSetting("Yazici Ayarlari", "01 Nolu Departman 3.GrupYazicisi", "TATLI");
        WriteSetting("Yazici Ayarlari", "01 Nolu Departman Adisyon Yazicisi", "KASA");
        f.product(1, "Köfte", "ANA", 1);
        f.product(2, "Salata", "SOGUK", 2);
        f.product(3, "Baklava", "TATLI", 3);
        fill(f, bills);
        TOrderScanner scanner;
        TStatementRecorder rec(f.db());
        state.ResumeTiming();

        scanner.ScanOrders();
        scanner.ScanBills();
        f.cups()->waitForJobs("KASA", bills / 2, 600000);
        f.cups()->waitUntilIdle(600000);

        state.PauseTiming();
        state.counters["bills"] = bills;
        state.counters["statements_per_bill"] = double(rec.count()) / bills;
        state.counters["unsent_lines"] = f.unsent();
        state.counters["failures"] = scanner.Failures.size();
        state.counters["bills_per_s"] = benchmark::Counter(bills, benchmark::Counter::kIsRate);
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_ScanOrdersAndBills)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
