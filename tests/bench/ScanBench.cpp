// The scanner under load, against the floor of its printer server.
//
// For each size, in a process of its own (so that each size's peak memory is its own):
// a fresh embedded database with N new bills (8 lines over 3 preparation places each,
// half of them on "Z" tables ready to be billed) and the scanner window's real tick (the
// order scan and the bill scan) printing through a private CUPS server. Right after it,
// in the same process, the very bytes the tick sent go again to the same queues, in the
// order the scanner made its jobs, through libcups alone (each queue looked up once; per
// ticket the job made, its document started, written and finished): the floor the
// scanner is held against. Printed per size: tickets, wall and processor time per bill
// and per ticket beside the floor's and their ratio, statements per bill of each scan
// (every statement the embedded engine ran, transaction statements included), the peak
// resident memory of the tick and the load average at the tick and at the floor; each
// size's raw figures follow as one JSON line.
//
// Run:  ./build/tests/bench/bench_scan [BILLS ...]      (default: 1000 10000)
#include "FSDM.h"
#include "RecordingMessageSink.h"
#include "ScannerFixture.h"
#include "Settings.h"
#include "SiparisMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDriver>
#include <QTextStream>
#include <QTimer>

#include <cups/cups.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <sys/resource.h>

namespace {

const QStringList kitchen{"SICAK", "SOGUK", "TATLI"};
const QString till = QStringLiteral("KASA");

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

// Kilobytes of a /proc/self/status line ("VmHWM", "VmRSS").
qint64 statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toLongLong();
    return -1;
}

// The processor time this process has used (all its threads).
double cpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Every statement the embedded engine starts, the bodies of triggers left out.
struct TStatementCounter {
    qint64 count = 0;

    static int onStatement(unsigned, void* self, void*, void* sqlText)
    {
        const char* text = static_cast<const char*>(sqlText);
        if (!(text && text[0] == '-' && text[1] == '-'))
            ++static_cast<TStatementCounter*>(self)->count;
        return 0;
    }
    void attach(TZenkoraDB& db)
    {
        const QVariant h = db.Handle().driver()->handle();
        sqlite3* lite = *static_cast<sqlite3* const*>(h.constData());
        sqlite3_trace_v2(lite, SQLITE_TRACE_STMT, &TStatementCounter::onStatement, this);
    }
};

// A plain libcups program printing the same tickets: each queue looked up once (as the
// scanner does in a scan), then per ticket the job made, its document started, written
// and finished. True when all went.
bool submitFloor(const QList<QPair<QString, QByteArray>>& jobs)
{
    struct TQueue {
        cups_dest_t* Dest = nullptr;
        cups_dinfo_t* Info = nullptr;
    };
    QHash<QString, TQueue> queues;
    bool ok = true;
    for (const auto& [queue, bytes] : jobs) {
        TQueue& q = queues[queue];
        if (!q.Dest) {
            q.Dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), nullptr);
            if (!q.Dest || !(q.Info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, q.Dest))) {
                ok = false;
                break;
            }
        }
        int id = 0;
        if (cupsCreateDestJob(CUPS_HTTP_DEFAULT, q.Dest, q.Info, &id, "floor", 0, nullptr) > IPP_STATUS_OK_CONFLICTING
            || id <= 0
            || cupsStartDocument(CUPS_HTTP_DEFAULT, q.Dest->name, id, "floor", CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE
            || cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), size_t(bytes.size())) != HTTP_STATUS_CONTINUE
            || cupsFinishDocument(CUPS_HTTP_DEFAULT, q.Dest->name) != IPP_STATUS_OK) {
            ok = false;
            break;
        }
    }
    for (const TQueue& q : std::as_const(queues)) {
        cupsFreeDestInfo(q.Info);
        if (q.Dest)
            cupsFreeDests(1, q.Dest);
    }
    return ok;
}

// The queue of each job the server took, in the order the jobs were made (their numbers
// rise as they are made; the private server keeps every job's history).
// (The server answers a question about jobs a page at a time: asked page after page.)
QStringList queuesInJobOrder(const QStringList& queues)
{
    QList<QPair<int, QString>> byId;
    for (const QString& q : queues) {
        const QByteArray uri = "ipp://localhost/printers/" + q.toUtf8();
        for (int first = 1;;) {
            ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
            ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
            ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
            ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-id");
            ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "first-index", first);
            ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
            int page = 0;
            const int lastId = byId.isEmpty() ? 0 : byId.last().first;
            for (ipp_attribute_t* a = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER); a;
                 a = ippFindNextAttribute(response, "job-id", IPP_TAG_INTEGER), ++page)
                byId.append({ippGetInteger(a, 0), q});
            ippDelete(response);
            // A server that ignores the page asked for gives the first page again.
            if (page > 0 && first > 1 && byId[byId.size() - page].first <= lastId) {
                byId.resize(byId.size() - page);
                break;
            }
            if (page == 0)
                break;
            first += page;
        }
    }
    std::sort(byId.begin(), byId.end());
    QStringList out;
    for (const auto& [id, dest] : byId)
        out << dest;
    return out;
}

// The machine's load average over 1, 5 and 15 minutes, as the kernel gives it.
QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

// One size, in this process; its figures go to stdout as one JSON line.
int runOne(int bills)
{
    TRecordingMessageSink sink;
    TScannerFixture f(kitchen + QStringList{till});
    WriteSetting("POCKET", "Tarama Islemini Butun Departmanlarda Yap", "1");
    WriteSetting("POCKET", "Zlenmis Siparisleride Gonder", "1");
    for (int p = 0; p < kitchen.size(); ++p)
        WriteSetting("Yazici Ayarlari", QString("01 Nolu Departman %1.GrupYazicisi").arg(p + 1), kitchen[p]);
    WriteSetting("Yazici Ayarlari", "01 Nolu Departman Adisyon Yazicisi", till);
    f.product(1, "Köfte", "ANA", 1);
    f.product(2, "Salata", "SOGUK", 2);
    f.product(3, "Baklava", "TATLI", 3);
    fill(f, bills);

    // The printers keep what they receive on disk: the memory measured is the scanner's.
    if (!f.cups()->keepJobsOnDisk())
        std::fprintf(stderr, "the printers cannot keep their jobs on disk\n");

    // The scanner window as the program shows it; its timer is not waited for.
    TFSiparisMain window;
    window.tSipAd->stop();
    window.show();
    QCoreApplication::processEvents();

    // Statements of each scan: the bill scan's first log line ends the order scan's share.
    TStatementCounter counter;
    counter.attach(f.db());
    qint64 orderStatements = -1;
    const auto log = window.Scanner.Log;
    window.Scanner.Log = [&](const QString& line) {
        if (orderStatements < 0 && line.contains(QStringLiteral("Nolu Adisyon yazdırılıyor")))
            orderStatements = counter.count;
        log(line);
    };

    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");   // the peak resident size starts again from here
    clear.close();
    const qint64 rssBefore = statusKb("VmRSS");
    const QString loadAtTick = loadAverage();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer tick;
    tick.start();
    window.tSipAdTimer();
    const double tickSeconds = tick.nsecsElapsed() / 1e9;
    const double tickCpu = cpuSeconds() - cpuBefore;
    const qint64 peakKb = statusKb("VmHWM");
    const qint64 statements = counter.count;
    if (orderStatements < 0)
        orderStatements = statements;

    const int expected = bills * int(kitchen.size()) + bills / 2;
    for (const QString& q : kitchen)
        f.cups()->waitForJobs(q, bills, 3600000);
    f.cups()->waitForJobs(till, bills / 2, 3600000);
    f.cups()->waitUntilIdle(3600000);

    // The same bytes to the same queues, in the order the scanner made the jobs (each
    // queue's printer receives its jobs in that queue's order).
    QHash<QString, QList<QByteArray>> received;
    for (const QString& q : kitchen + QStringList{till})
        received.insert(q, f.cups()->jobs(q));
    QHash<QString, int> next;
    QList<QPair<QString, QByteArray>> jobs;
    for (const QString& q : queuesInJobOrder(kitchen + QStringList{till})) {
        const QList<QByteArray>& mine = received[q];
        int& i = next[q];
        if (i < mine.size())
            jobs.append({q, mine[i++]});
    }
    const int tickets = int(jobs.size());
    // The floor starts where the tick started: a server with no job history to search.
    QString why;
    if (!f.cups()->runTool(QStringLiteral("cancel"), {QStringLiteral("-a"), QStringLiteral("-x")}, &why))
        std::fprintf(stderr, "the job history was not emptied: %s\n", qPrintable(why));
    const QString loadAtFloor = loadAverage();
    const double floorCpuBefore = cpuSeconds();
    QElapsedTimer floor;
    floor.start();
    const bool floorOk = submitFloor(jobs);
    const double floorSeconds = floor.nsecsElapsed() / 1e9;
    const double floorCpu = cpuSeconds() - floorCpuBefore;
    // The floor's jobs are not waited for: the server goes away with them.
    if (!floorOk)
        std::fprintf(stderr, "the floor's job was refused: %s\n", cupsLastErrorString());

    const QJsonObject out{{"bills", bills},
                          {"tickets", tickets},
                          {"expectedTickets", expected},
                          {"unsent", f.unsent()},
                          {"unbilled", f.value("SELECT COUNT(*) FROM ADISYON WHERE DIRTY=0").toInt()},
                          {"failures", int(window.Scanner.Failures.size())},
                          {"tickSeconds", tickSeconds},
                          {"tickCpuSeconds", tickCpu},
                          {"floorSeconds", floorOk ? floorSeconds : -1.0},
                          {"floorCpuSeconds", floorCpu},
                          {"orderStatements", double(orderStatements)},
                          {"billStatements", double(statements - orderStatements)},
                          {"loadAtTick", loadAtTick},
                          {"loadAtFloor", loadAtFloor},
                          {"rssBeforeKb", double(rssBefore)},
                          {"peakKb", double(peakKb)}};
    std::printf("RESULT %s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("--one"))
        return runOne(args[1].toInt());
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        std::printf("usage: bench_scan [BILLS ...]\n"
                    "  Fills a fresh embedded database with BILLS bills (8 lines over 3 preparation places\n"
                    "  each, half of them on \"Z\" tables) for each size given (default: 1000 10000), runs\n"
                    "  one tick of the scanner window against a private CUPS server and sends the same\n"
                    "  bytes again from a plain libcups loop. Run as root from the build folder.\n");
        return 0;
    }
    if (args.isEmpty())
        args = {"1000", "10000"};

    QTextStream out(stdout);
    out << "processors: " << std::thread::hardware_concurrency() << ", load average at start: " << loadAverage()
        << Qt::endl;
    QList<QJsonObject> results;
    for (const QString& a : args) {
        bool ok = false;
        const int bills = a.toInt(&ok);
        if (!ok || bills < 2) {
            out << "not a number of bills: " << a << Qt::endl;
            return 2;
        }
        QProcess child;
        child.setStandardErrorFile(QProcess::nullDevice());
        child.start(QCoreApplication::applicationFilePath(), {"--one", QString::number(bills)});
        child.waitForFinished(-1);
        QJsonObject r;
        for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
            if (line.startsWith("RESULT "))
                r = QJsonDocument::fromJson(line.mid(7)).object();
        if (r.isEmpty()) {
            out << bills << " bills: the run failed (exit " << child.exitCode() << ")" << Qt::endl;
            return 1;
        }
        results << r;
    }

    auto ms = [](double seconds, double n) { return QString::number(1000.0 * seconds / n, 'f', 2); };
    out << "bills   tickets  tick s   ms/bill  ms/ticket  floor ms/ticket  ticket/floor  cpu ms/ticket (tick, floor)"
           "  stmts/bill (orders, bills)  peak MB  load (tick; floor)\n";
    for (const QJsonObject& r : results) {
        const double bills = r["bills"].toDouble(), tickets = r["tickets"].toDouble();
        const double tick = r["tickSeconds"].toDouble(), floor = r["floorSeconds"].toDouble();
        out << QString("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11\n")
                   .arg(int(bills), -7)
                   .arg(int(tickets), -8)
                   .arg(QString::number(tick, 'f', 1), -8)
                   .arg(ms(tick, bills), -8)
                   .arg(ms(tick, tickets), -10)
                   .arg(ms(floor, tickets), -16)
                   .arg(QString::number(tick / floor, 'f', 2), -13)
                   .arg(QString("%1, %2").arg(ms(r["tickCpuSeconds"].toDouble(), tickets),
                                              ms(r["floorCpuSeconds"].toDouble(), tickets)),
                        -28)
                   .arg(QString("%1 (%2, %3)")
                            .arg(QString::number((r["orderStatements"].toDouble() + r["billStatements"].toDouble()) / bills, 'f', 2),
                                 QString::number(r["orderStatements"].toDouble() / bills, 'f', 2),
                                 QString::number(r["billStatements"].toDouble() / (bills / 2), 'f', 2)),
                        -27)
                   .arg(QString::number(r["peakKb"].toDouble() / 1024, 'f', 1), -8)
                   .arg(r["loadAtTick"].toString() + QStringLiteral("; ") + r["loadAtFloor"].toString());
        if (r["tickets"] != r["expectedTickets"] || r["unsent"].toInt() != 0 || r["unbilled"].toInt() != 0
            || r["failures"].toInt() != 0)
            out << "    (not all printed: " << QJsonDocument(r).toJson(QJsonDocument::Compact) << ")\n";
    }
    if (results.size() >= 2) {
        const QJsonObject& a = results.first();
        const QJsonObject& b = results.last();
        out << QString("per bill %1 vs %2 bills: %3x; peak memory: %4x\n")
                   .arg(b["bills"].toInt())
                   .arg(a["bills"].toInt())
                   .arg(QString::number((b["tickSeconds"].toDouble() / b["bills"].toDouble())
                                            / (a["tickSeconds"].toDouble() / a["bills"].toDouble()),
                                        'f', 2),
                        QString::number(b["peakKb"].toDouble() / a["peakKb"].toDouble(), 'f', 2));
    }
    out << "orders: statements per bill against 3 + 4 per printed place (3 places here); bills: one place\n";
    for (const QJsonObject& r : results)
        out << QJsonDocument(r).toJson(QJsonDocument::Compact) << "\n";
    return 0;
}
