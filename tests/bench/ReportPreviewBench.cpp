// The reporting tool's preview over a large report: a fresh embedded database with N rows,
// a saved report definition of them opened in the preview window until the grid's first
// paint ends, beside the floor (Qt's QSqlQueryModel over the same SELECT in a plain table
// view, see FirstPageFloor.h); then the rest of the rows let in and the whole grid
// written as PDF. Reports the medians of the first page and of the floor, their ratio,
// the rows held at the first page, the time until every row was in and to the PDF, the
// processors and the load average.
// Run: QT_QPA_PLATFORM=offscreen ./tests/bench/bench_reportpreview
#include "BenchEnv.h"
#include "DDSet.h"
#include "FirstPageFloor.h"
#include "GridView.h"
#include "FSDM.h"
#include "RecordingMessageSink.h"
#include "RowsSettle.h"
#include "ReportingToolPreview.h"
#include "SchemaTables.h"
#include "SchemaUpkeep.h"
#include "TestFSDM.h"
#include "ZenkoraDB.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <stdexcept>

namespace {

void fillSales(TZenkoraDB& db, int rows)
{
    db.ExecSql("CREATE TABLE SATIS (SATISID INTEGER, KODU NVARCHAR(10), ADI NVARCHAR(40), TUTAR FLOAT, "
               "TARIH DATETIME, ACIKLAMA NVARCHAR(60))");
    db.BeginTrans();
    for (int i = 1; i <= rows; ++i)
        db.ExecSql("INSERT INTO SATIS VALUES (?,?,?,?,?,?)",
                   {i, QString("K%1").arg(i), QString("Ürün %1").arg(i), i * 0.25, "2020-08-01 10:00:00",
                    "Uzun bir açıklama metni " + QString::number(i)});
    db.CommitTrans();
}

void BM_PreviewReport(benchmark::State& state)
{
    const int rows = int(state.range(0));
    TRecordingMessageSink sink;
    TTestFSDM t;
    MaintainTable(*FindTableDef("CONFIG"), FSDM->DB);
    TZnqReportDesigner::DBBakim(FSDM->DB);
    fillSales(*FSDM->DB, rows);
    auto d = TZnqReportDesigner::CreateNewReport(8, "Satışlar", QString());
    d->SetCnn(FSDM->DB);
    d->SetCnnList(FSDM->DB);
    d->SetReportSql("SELECT SATISID, KODU, ADI, TUTAR, TARIH, ACIKLAMA FROM SATIS");
    d->SaveReport();
    const QString guid = d->ReportIdText();
    QTemporaryDir dir;
    std::vector<double> firstPage, floor;
    double allRowsMs = 0, totalMs = 0;
    int held = 0;
    qint64 pdfBytes = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        bench::TPaintClockApp::Instance().Start();
        auto loaded = std::make_unique<TZnqReportDesigner>();
        loaded->SetCnn(FSDM->DB);
        loaded->SetCnnList(FSDM->DB);
        loaded->LoadReport(guid, true);
        TFReportingToolPreview* w =
            TFReportingToolPreview::ShowReport(loaded.release(), nullptr, TZnqReportTypes::tznqRTGrid, false);
        if (!w)
            throw std::runtime_error("the preview did not open");
        bench::TPaintClockApp::Instance().Watch(w->cxGrid1->View()->viewport());
        firstPage.push_back(bench::firstPaintMs(w->cxGrid1->View()->viewport()));
        held = w->Query()->ViewRowCount();
        SettleRows(*w->Query());
        allRowsMs = double(timer.nsecsElapsed()) / 1e6;
        if (w->Query()->ViewRowCount() != rows)
            throw std::runtime_error("not every row is in the report");
        const QString pdf = w->ExportPdf(dir.filePath("rapor.pdf"));
        totalMs = double(timer.nsecsElapsed()) / 1e6;
        pdfBytes = QFile(pdf).size();
        state.PauseTiming();
        floor.push_back(bench::floorFirstPageMs(*FSDM->DB, FSDM->DB->EngineSql(w->Query()->CommandText), w->cxGrid1->size()));
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        delete w;
        state.ResumeTiming();
    }
    bench::againstFloor(state, "first_page", firstPage, floor);
    state.counters["rows_held"] = held;
    state.counters["all_rows_ms"] = allRowsMs;
    state.counters["to_pdf_ms"] = totalMs;
    state.counters["pdf_MB"] = double(pdfBytes) / (1024.0 * 1024.0);
    bench::machineCounters(state);
}

} // namespace

BENCHMARK(BM_PreviewReport)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    bench::TPaintClockApp app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
