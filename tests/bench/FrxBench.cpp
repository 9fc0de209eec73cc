// Prepares a list layout (page header and footer with page totals, a group per 100
// rows with sums, a numeric display format): alone over 1,000, 10,000 and 100,000 rows,
// for the rate of rows per second at each size beside the rate a list is held to (ratio
// above 1: faster), and over 10,000 rows written to PDF (rows a second prepared and
// written, and written alone, by the wall clock and by CPU time, beside the 12,000 a
// second the PDF is held to). Counters: rows or pages per second, the peak resident
// memory of the process, the processors and the load average.
#include "BenchEnv.h"
#include "FrxReport.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <chrono>
#include <sys/resource.h>
#include <time.h>

namespace {

constexpr double kFloorRowsPerSecond = 35000;
constexpr double kFloorPdfRowsPerSecond = 12000;

class TRows : public IFrxDataset {
public:
    explicit TRows(int rows = 10000) : m_rows(rows) {}
    void First() override { m_pos = 0; }
    void Next() override { ++m_pos; }
    bool Eof() const override { return m_pos >= m_rows; }
    QVariant FieldValue(const QString& name) const override
    {
        if (name.compare(QLatin1String("GRUP"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Grup %1").arg(m_pos / 100);
        if (name.compare(QLatin1String("ADI"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Ürün numarası %1 az pişmiş").arg(m_pos);
        if (name.compare(QLatin1String("ADET"), Qt::CaseInsensitive) == 0)
            return 1 + m_pos % 7;
        return 12.5 + m_pos % 40;
    }
    // Reached by place, as the program's datasets are.
    QVariant FieldValueAt(int index, const QString& name) const override
    {
        switch (index) {
        case 0: return QStringLiteral("Grup %1").arg(m_pos / 100);
        case 1: return QStringLiteral("Ürün numarası %1 az pişmiş").arg(m_pos);
        case 2: return 1 + m_pos % 7;
        case 3: return 12.5 + m_pos % 40;
        default: return FieldValue(name);
        }
    }
    QStringList FieldNames() const override
    {
        return {QStringLiteral("GRUP"), QStringLiteral("ADI"), QStringLiteral("ADET"), QStringLiteral("FIYAT")};
    }
    int RecordCount() const override { return m_rows; }

private:
    int m_rows;
    int m_pos = 0;
};

QString Memo(const char* name, const char* text, int left, int width, const char* attrs = "")
{
    return QStringLiteral("<TfrxMemoView Name=\"%1\" Left=\"%2\" Top=\"0\" Width=\"%3\" Height=\"18\" Text=\"%4\" %5/>")
        .arg(QLatin1String(name))
        .arg(left)
        .arg(width)
        .arg(QString::fromUtf8(text).toHtmlEscaped(), QLatin1String(attrs));
}

QByteArray Layout()
{
    const char* money = "HAlign=\"haRight\" DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"%2.2n\"";
    QString body;
    body += QStringLiteral("<TfrxPageHeader Name=\"PageHeader1\" Top=\"0\" Height=\"24\">%1</TfrxPageHeader>")
                .arg(Memo("H", "SATIŞ LİSTESİ  [Date]", 0, 700, "Font.Style=\"1\" Frame.Typ=\"8\""));
    body += QStringLiteral("<TfrxGroupHeader Name=\"GroupHeader1\" Top=\"40\" Height=\"20\" Condition=\"frDB.&#34;GRUP&#34;\">%1</TfrxGroupHeader>")
                .arg(Memo("G", "[frDB.\"GRUP\"]", 0, 300, "Font.Style=\"1\""));
    body += QStringLiteral("<TfrxMasterData Name=\"MasterData1\" Top=\"80\" Height=\"18\" DataSetName=\"frDB\">%1</TfrxMasterData>")
                .arg(Memo("L", "[Line#]", 0, 50) + Memo("A", "[frDB.\"ADI\"]", 50, 300) + Memo("Q", "[frDB.\"ADET\"]", 360, 60, "HAlign=\"haRight\"")
                     + Memo("P", "[frDB.\"FIYAT\"]", 430, 120, money)
                     + Memo("T", "[<frDB.\"ADET\"> * <frDB.\"FIYAT\">]", 560, 150, money));
    body += QStringLiteral("<TfrxGroupFooter Name=\"GroupFooter1\" Top=\"120\" Height=\"20\">%1</TfrxGroupFooter>")
                .arg(Memo("GS", "[SUM(<frDB.\"ADET\"> * <frDB.\"FIYAT\">,MasterData1)]", 560, 150, money));
    body += QStringLiteral("<TfrxPageFooter Name=\"PageFooter1\" Top=\"160\" Height=\"20\">%1</TfrxPageFooter>")
                .arg(Memo("PF", "Sayfa [Page#] / [TotalPages#]", 0, 300));
    return QStringLiteral("<TfrxReport><TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\">%1</TfrxReportPage></TfrxReport>")
        .arg(body)
        .toUtf8();
}

double peakRssMiB()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_maxrss) / 1024.0;
}

void BM_FrxPrepareList(benchmark::State& state)
{
    const int rows = int(state.range(0));
    TRows data(rows);
    const QByteArray layout = Layout();
    int pages = 0;
    std::chrono::steady_clock::duration clockTotal{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TFrxReport fr;
        fr.LoadFromBytes(layout);
        fr.SetDataset(QStringLiteral("frDB"), &data);
        fr.Prepare();
        pages = fr.PageCount();
        clockTotal += std::chrono::steady_clock::now() - start;
    }
    const double seconds = std::chrono::duration<double>(clockTotal).count();
    const double rate = seconds > 0 ? double(rows) * double(state.iterations()) / seconds : 0;
    state.counters["pages"] = pages;
    state.counters["rows_per_s"] = rate;
    // The floor here is the rate a list is held to: 35,000 rows a second at every size.
    state.counters["floor_rows_per_s"] = kFloorRowsPerSecond;
    state.counters["ratio"] = rate / kFloorRowsPerSecond;
    state.counters["peak_rss_MiB"] = peakRssMiB();
    bench::machineCounters(state);
}
BENCHMARK(BM_FrxPrepareList)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The CPU time of this thread: the steady figure on a shared machine.
std::chrono::duration<double> threadCpu()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

void BM_FrxListToPdf(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    const int rowCount = 10000;
    TRows rows(rowCount);
    int pages = 0;
    // Wall clock and CPU time of the whole (preparing and writing) and of the writing alone.
    std::chrono::duration<double> wallAll{}, wallPdf{}, cpuAll{}, cpuPdf{};
    for (auto _ : state) {
        const auto wall0 = std::chrono::steady_clock::now();
        const auto cpu0 = threadCpu();
        TFrxReport fr;
        fr.LoadFromBytes(Layout());
        fr.SetDataset(QStringLiteral("frDB"), &rows);
        fr.Prepare();
        const auto wall1 = std::chrono::steady_clock::now();
        const auto cpu1 = threadCpu();
        fr.Export(TFrxExportKind::Pdf, pdf);
        wallPdf += std::chrono::steady_clock::now() - wall1;
        cpuPdf += threadCpu() - cpu1;
        wallAll += std::chrono::steady_clock::now() - wall0;
        cpuAll += threadCpu() - cpu0;
        pages = fr.PageCount();
    }
    const double total = double(rowCount) * double(state.iterations());
    auto rate = [total](std::chrono::duration<double> d) { return d.count() > 0 ? total / d.count() : 0; };
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] = benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
    // Rows a second prepared and written, and written alone; by the wall clock and by CPU time.
    state.counters["rows_per_s"] = rate(wallAll);
    state.counters["pdf_rows_per_s"] = rate(wallPdf);
    state.counters["rows_per_cpu_s"] = rate(cpuAll);
    state.counters["pdf_rows_per_cpu_s"] = rate(cpuPdf);
    // The floor for writing: 12,000 rows a second, prepared and written together.
    state.counters["floor_rows_per_s"] = kFloorPdfRowsPerSecond;
    state.counters["ratio"] = rate(wallAll) / kFloorPdfRowsPerSecond;
    state.counters["peak_rss_MiB"] = peakRssMiB();
    bench::machineCounters(state);
}
BENCHMARK(BM_FrxListToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
