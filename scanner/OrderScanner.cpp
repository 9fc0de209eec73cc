#include "OrderScanner.h"

#include "Abort.h"
#include "AppPaths.h"
#include "ConnString.h"
#include "CupsSpool.h"
#include "DDSet.h"
#include "DosPrint.h"
#include "ErrorRouter.h"
#include "FDM.h"
#include "FSDM.h"
#include "ProgramValues.h"
#include "RpfRunner.h"
#include "Settings.h"
#include "SqlDialectOps.h"
#include "SqlHelpers.h"
#include "TextLayout.h"
#include "Unattended.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QThread>

#include <optional>

namespace {

// How many preparation places a product can name.
constexpr int kPlaces = 11;

// Closes a shared query whatever happens to the step that filled it.
struct CloseOnExit {
    TDDSet* ds;
    ~CloseOnExit()
    {
        if (ds)
            ds->Close();
    }
};

// The transaction around a ticket: its rows are claimed and marked in it before anything
// prints, and it is committed once the printer server took the job. A claim the
// database refuses fails that ticket alone with nothing printed; given back unless
// committed.
class TClaim {
public:
    TClaim()
        : m_db(FSDM->DB)
    {
        m_db->BeginTransWritingFirst();   // its first statement is the claim, a write
    }
    ~TClaim()
    {
        if (!m_done) {
            try {
                m_db->RollbackTrans();
            } catch (...) {
            }
        }
    }
    void Commit()
    {
        m_done = true;
        m_db->CommitTrans();
    }

private:
    TZenkoraDB* m_db;
    bool m_done = false;
};

// Opens one of the scan's datasets for one bill, its number bound (":FISNO") and any
// other values bound by their names. A query of the shared runners' datasets (q2, q3)
// keeps their time-out on the company connection.
void openForBill(TDDSet* ds, const QString& sql, qlonglong bill, bool runner = false,
                 const QList<QPair<QString, QVariant>>& values = {})
{
    ds->Close();
    if (runner) {
        ds->Connection = FSDM->DB;
        ds->CommandTimeout = QueryTimeoutSeconds();
    }
    ds->ParamCheck = true;
    ds->CommandText = sql;
    ds->ParamByName(QStringLiteral("FISNO")).Value = bill;
    for (const auto& [name, value] : values)
        ds->ParamByName(name).Value = value;
    ds->Open();
}

// The order lines a ticket's marks name.
QList<qlonglong> markedLines(const QJsonObject& marks)
{
    QList<qlonglong> counters;
    for (const QJsonValue& c : marks.value("lines").toArray())
        counters << c.toInteger();
    return counters;
}

// A list of values goes into a statement as a run of parameter marks whose length is
// rounded up to a power of two (the last value repeated, which changes nothing in an
// IN list): a scan's statements then have a handful of texts, each compiled once. A
// list longer than a server takes marks for is written into the text: its values are
// the scan's own integers.
constexpr int kMaxListMarks = 1024;

template <typename Mark>
QString listOf(const QList<qlonglong>& values, Mark&& mark)
{
    if (values.isEmpty())
        return QStringLiteral("NULL");   // matches nothing
    if (values.size() > kMaxListMarks) {
        QStringList parts;
        for (qlonglong v : values)
            parts << QString::number(v);
        return parts.join(QLatin1Char(','));
    }
    int marks = 1;
    while (marks < values.size())
        marks *= 2;
    QStringList text;
    for (int i = 0; i < marks; ++i)
        text << mark(i, values[std::min<qsizetype>(i, values.size() - 1)]);
    return text.join(QLatin1Char(','));
}

// "?,?,?,?" for the values, and the values to bind.
QString placeholders(const QList<qlonglong>& values, QVariantList& params)
{
    return listOf(values, [&](int, qlonglong v) {
        params << v;
        return QStringLiteral("?");
    });
}

// The same with named marks (":<prefix>0,:<prefix>1,..."), for a dataset's query.
QString namedPlaceholders(const QString& prefix, const QList<qlonglong>& values,
                          QList<QPair<QString, QVariant>>& bound)
{
    return listOf(values, [&](int i, qlonglong v) {
        const QString name = prefix + QString::number(i);
        bound.append({name, v});
        return QLatin1Char(':') + name;
    });
}

QList<qlonglong> countersOf(TDDSet* ds)
{
    QList<qlonglong> out;
    TField* f = ds->FindField("COUNTER");
    if (!f)
        return out;
    for (ds->First(); !ds->Eof(); ds->Next())
        out << f->AsLargeInt();
    ds->First();
    return out;
}

// What the log and the window say when a ticket that printed cannot be marked.
QString marksRefused(const QString& what, const std::exception& e)
{
    return QStringLiteral("%1 yazdırıldı, veritabanına işaretlenemedi: %2. Veritabanı yazılabilir olana dek yazdırma "
                          "durduruldu; fiş yeniden yazdırılmayacak")
        .arg(what, QString::fromUtf8(e.what()));
}

QString fieldText(TDDSet* ds, const QString& name)
{
    TField* f = ds->FindField(name);
    return f ? f->AsString() : QString();
}

// Runs a text layout and turns its aborts into an outcome: a layout that stopped
// (missing file, a refused question, an error box) did not print.
TPrintOutcome runRpf(const QString& layout, TDDSet* header, TDDSet* detail, const QString& printer)
{
    try {
        return RunRpfReport(layout, header, detail, printer);
    } catch (const ETextLayoutAbort& e) {
        return e.Outcome;
    } catch (const EAbort&) {
        return TPrintOutcome::Failed(layout + " çalışması durduruldu");
    }
}

// Fills a text layout and keeps what its printer route would send: the job is sent
// later, whole, inside the transaction that marks it.
TTicketJob prepareText(const QString& layout, TDDSet* header, TDDSet* detail, const QString& printer)
{
    TSpoolCapture capture;
    TTicketJob job;
    job.Ready = runRpf(layout, header, detail, printer);
    if (OutcomeDone(job.Ready) && capture.Pieces > 0)
        job.Send = [bytes = capture.Bytes, queue = capture.Printer](const TJobHandover& handover) {
            return SpoolCaptured(bytes, queue, handover);
        };
    return job;
}

} // namespace

bool OutcomeDone(const TPrintOutcome& o)
{
    return o.Result == TPrintResult::Printed || o.Result == TPrintResult::Shown ||
           o.Result == TPrintResult::Exported;
}

namespace {
TOrderScanner::TFr3Runner& DefaultFr3Runner()
{
    static TOrderScanner::TFr3Runner runner;
    return runner;
}
} // namespace

void TOrderScanner::SetDefaultFr3Runner(TFr3Runner runner)
{
    DefaultFr3Runner() = std::move(runner);
}

TOrderScanner::TOrderScanner()
    : Now([] { return QDateTime::currentDateTime(); }),
      RunFr3Report(DefaultFr3Runner())
{
}

TOrderScanner::~TOrderScanner() = default;

QString TOrderScanner::stamp() const
{
    return Now().toString("dd.MM.yyyy HH:mm:ss");
}

void TOrderScanner::failure(const QString& what, const QString& why)
{
    const QString reason = why.isEmpty() ? QStringLiteral("yazdırılamadı") : why;
    const QString text = what + ": " + reason;
    Failures << text;
    // One log line per cause and tick: the first bill it stopped names it.
    NoteUnattended(text, reason);
}

void TOrderScanner::unattended(const std::function<void()>& scan)
{
    // Every ticket of the scan goes to a queue of the same list.
    CupsSpool::TDestinationCache destinations;
    TUnattendedScope scope([this](const QString& text) {
        if (Log)
            Log(stamp() + ": " + text);
        LogErrorToFile(text);
    });
    scan();
}

QStringList TOrderScanner::DepartmentList(const QString& text)
{
    QStringList out;
    for (const QString& item : text.split(','))
        if (!item.trimmed().isEmpty())
            out << item.trimmed();
    return out;
}

QString TOrderScanner::DepartmentCondition()
{
    if (ReadSettingChecked("POCKET", "Tarama Islemini Butun Departmanlarda Yap", "0") != "0")
        return QString();
    const QString list = ReadPcSettingChecked("POCKET", "Siparis Yazdiracagi Departman Kodlari",
                                              FDM ? FDM->DepartmentCode : QString());
    // Each code of the list is one department: "1" does not take "10".
    const QStringList items = DepartmentList(list);
    if (items.isEmpty())
        return QStringLiteral(" AND 1=0 ");
    QStringList quoted;
    for (const QString& i : items)
        quoted << SqlQuote(i);
    return " AND DEPKODU IN (" + quoted.join(',') + ") ";
}

QString TOrderScanner::GroupPrinterOf(const QString& department, int place)
{
    return ReadSettingChecked("Yazici Ayarlari",
                              department + " Nolu Departman " + QString::number(place) + ".GrupYazicisi", QString());
}

namespace {
void RequireModules()
{
    if (!FSDM || !FDM)
        throw std::runtime_error("Veri modülleri oluşturulamadı; tarama yapılamıyor.");
}

// The bills' numbers a query lists (none where the number is null), read a batch at a
// time: a scan holds only the numbers while the bills print, not the rows read.
QList<std::optional<qlonglong>> billNumbers(const QString& sql, int timeoutSeconds)
{
    QList<std::optional<qlonglong>> numbers;
    const std::unique_ptr<TRowCursor> cursor = FSDM->DB->OpenCursor(sql, {}, timeoutSeconds);
    QVector<QVector<QVariant>> rows;
    for (bool more = true; more;) {
        rows.clear();
        more = cursor->Fetch(512, rows);
        for (const QVector<QVariant>& row : std::as_const(rows)) {
            const QVariant n = row.value(0);
            numbers << (n.isNull() ? std::nullopt : std::optional<qlonglong>(n.toLongLong()));
        }
    }
    return numbers;
}

QString billText(const std::optional<qlonglong>& bill)
{
    return bill ? QString::number(*bill) : QString();
}
} // namespace

void TOrderScanner::ScanOrders()
{
    RequireModules();
    Failures.clear();
    m_markSet.clear();
    m_productPlaces.clear();
    m_productPlacesRead = false;
    unattended([this] { withJournal([this] { scanOrders(); }); });
}

void TOrderScanner::SettleJournal()
{
    RequireModules();
    m_markSet.clear();
    unattended([this] { withJournal([] {}); });
}

QString TOrderScanner::JournalPath()
{
    // The database file of an embedded installation (empty for a server).
    const QString file = ResolveConnectionString(FSDM->DB->ConnectionString()).sqliteFile;
    return TPrintJournal::PathFor(file, FSDM->DB->DatabaseName(), AppPaths::AppDir());
}

void TOrderScanner::withJournal(const std::function<void()>& scan)
{
    struct CloseJournal {
        std::unique_ptr<TPrintJournal>& journal;
        ~CloseJournal() { journal.reset(); }
    } close{m_journal};
    journal();
    scan();
}

TPrintJournal& TOrderScanner::journal()
{
    if (!m_journal) {
        FSDM->DB->Open();   // its string (and so the journal's place) is set on opening
        m_journal = std::make_unique<TPrintJournal>(JournalPath());
        try {
            checkIdentity(*m_journal);
            if (m_journal->Hold().Active) {
                askServer(*m_journal);
                throw EPrintingStopped(m_journal->HoldText());
            }
            settle();
        } catch (...) {
            m_journal.reset();
            throw;
        }
    }
    return *m_journal;
}

namespace {
// The per-computer setting that keeps the identity of a journal in use: a journal found
// new where the database knows one was in use was deleted or moved.
QString identityKey(const QString& journalPath)
{
    return QStringLiteral("Yazdirma Gunlugu Kimligi ") +
           QString::fromLatin1(
               QCryptographicHash::hash(QFileInfo(journalPath).absoluteFilePath().toUtf8(), QCryptographicHash::Md5)
                   .toHex()
                   .left(12));
}
} // namespace

void TOrderScanner::checkIdentity(TPrintJournal& j)
{
    if (j.Hold().Active || j.Identity().isEmpty())
        return;
    const QString section = PcSection(QStringLiteral("POCKET"));
    const QString key = identityKey(j.Path());
    QString recorded;
    if (j.IsNew()) {
        // A new journal prints only once the database says no other was in use here.
        recorded = ReadSettingChecked(section, key, QString());
        if (!recorded.isEmpty() && recorded != j.Identity()) {
            j.HoldMissing(QStringLiteral("günlük dosyası yok ya da boş, oysa veritabanına göre bu klasörde bir günlük "
                                         "kullanılıyordu (silinmiş ya da taşınmış olabilir)"));
            return;
        }
    } else {
        // A journal that was there already needs no word from the database: its identity
        // is only brought up to date.
        try {
            recorded = ReadSettingChecked(section, key, QString());
        } catch (const ESettingReadError&) {
            return;
        }
    }
    if (recorded != j.Identity())
        WriteSetting(section, key, j.Identity());
}

QString TOrderScanner::ReleaseJournalHold(bool printed)
{
    RequireModules();
    FSDM->DB->Open();
    const QString path = JournalPath();
    // A scan that holds the journal ends within moments.
    std::unique_ptr<TPrintJournal> j;
    for (int attempt = 0; !j; ++attempt) {
        try {
            j = std::make_unique<TPrintJournal>(path);
        } catch (const EPrintingStopped&) {
            if (attempt >= 120)
                throw;
            QThread::msleep(500);
        }
    }
    if (!j->Hold().Active)
        return QStringLiteral("Yazdırma günlüğünde (%1) bekleyen bir karar yok; bir şey değiştirilmedi.")
            .arg(QDir::toNativeSeparators(path));
    // What the person says came out includes the tickets only the printer server
    // remembers (what did not come out prints anyway).
    if (printed)
        askServer(*j);
    const int n = int(j->Hold().Entries.size());
    j->Release(printed);
    return printed ? QStringLiteral("Yazdırma günlüğü çözüldü (%1): %2 fiş yazdırılmış sayılacak ve işaretlenecek; "
                                    "yazdırma bir sonraki taramada sürer.")
                         .arg(QDir::toNativeSeparators(path))
                         .arg(n)
                   : QStringLiteral("Yazdırma günlüğü çözüldü (%1): %2 fiş yazdırılmamış sayıldı ve bir sonraki "
                                    "taramada yazdırılacak.")
                         .arg(QDir::toNativeSeparators(path))
                         .arg(n);
}

void TOrderScanner::askServer(TPrintJournal& j)
{
    if (!j.Hold().Active || j.Hold().Asked)
        return;
    QList<CupsSpool::TKnownJob> jobs;
    QString why;
    if (!CupsSpool::JobsNamed(TPrintJournal::JobNamePrefix(j.Path()), jobs, &why))
        throw EPrintingStopped(j.HoldText() + QStringLiteral(" Yazıcı sunucusuna (CUPS) da sorulamadı (%1); "
                                                             "yazdırılmış fişler sorulana dek karar verilemez.")
                                                  .arg(why));
    TZenkoraDB* db = FSDM->DB;
    QList<TPrintJournal::TEntry> found;
    for (const CupsSpool::TKnownJob& job : jobs) {
        QJsonObject marks;
        bool whole = true;
        if (!job.Taken || !TPrintJournal::MarksOfJobName(job.Name, marks, &whole))
            continue;
        TPrintJournal::TEntry e;
        e.Id = job.Name;
        e.JobId = job.Id;
        e.ByName = false;
        if (marks.contains(QLatin1String("bill"))) {
            // Only a bill still unprinted is in doubt; its table is read as it stands.
            const TQueryResult r = db->OpenQuery(
                QStringLiteral("SELECT MASANO, DEPKODU FROM ADISYON WHERE FISCOUNTER=? AND ISNULL(DIRTY,0)=0"),
                {marks.value("bill").toInteger()});
            if (r.rowCount() == 0)
                continue;
            marks.insert(QStringLiteral("table"), r.value(0, 0).toString());
            marks.insert(QStringLiteral("department"), r.value(0, 1).toString());
            e.What = QStringLiteral("%1 Nolu Adisyon (%2)").arg(marks.value("bill").toInteger()).arg(job.Queue);
        } else {
            // Only lines still unsent are in doubt: a job of a ticket marked long ago is
            // no news.
            QVariantList params;
            const QString in = placeholders(markedLines(marks), params);
            if (db->OpenQuery("SELECT COUNT(*) FROM FSSTRARV WHERE COUNTER IN (" + in + ") AND ISNULL(SIP,0)=0", params)
                    .value(0, 0)
                    .toInt() == 0)
                continue;
            marks.insert(QStringLiteral("printer"), marks.value("printer").toBool() ? job.Queue : QString());
            e.What = QStringLiteral("%1 Nolu Sipariş, %2. hazırlık yeri (%3)%4")
                         .arg(marks.value("order").toInteger())
                         .arg(marks.value("place").toInt())
                         .arg(job.Queue,
                              whole ? QString()
                                    : QStringLiteral(" [satırlarının bir kısmı iş adına sığmadı; onlar yeniden yazdırılır]"));
        }
        e.Marks = marks;
        found.append(e);
    }
    // The hold's text names them from now on, every tick.
    j.HoldAlso(found);
}

void TOrderScanner::settle()
{
    // A part at a time: what a scan holds does not grow with the tickets an earlier one
    // left waiting for their jobs, and the server's list of jobs is read for each part's
    // own range of numbers.
    m_journal->ForEachUnsettled([this](const QList<TPrintJournal::TEntry>& open) { settlePart(open); });
}

void TOrderScanner::settlePart(const QList<TPrintJournal::TEntry>& open)
{
    QList<CupsSpool::TJobKey> asking, finishing;
    for (const TPrintJournal::TEntry& e : open) {
        if (!e.Sent)
            asking.append({e.Id, e.JobId});
        else if (e.Marked && e.JobId > 0)
            finishing.append({e.Id, e.JobId});
    }
    QSet<QString> taken;
    QString why;
    if (!asking.isEmpty() && !CupsSpool::TakenJobs(asking, taken, &why))
        throw EPrintingStopped(QStringLiteral("Yazıcı sunucusuna (CUPS) sorulamadı: %1. %2 fişin yazıcıya ulaşıp "
                                              "ulaşmadığı bilinmiyor (%3); öğrenilene dek yazdırma durduruldu")
                                   .arg(why)
                                   .arg(asking.size())
                                   .arg(m_journal->Whole(open.first()).What));
    // A job the server cannot report on now is asked about again on the next scan.
    QHash<QString, CupsSpool::TJobFate> fates;
    if (!finishing.isEmpty() && !CupsSpool::JobFates(finishing, fates, &why))
        fates.clear();
    for (const TPrintJournal::TEntry& e : open) {
        if (e.Marked) {
            if (e.JobId <= 0) {
                m_journal->Settle(e.Id);   // a job known by its name only: it cannot be followed
                continue;
            }
            const auto fate = fates.constFind(e.Id);
            if (fate == fates.constEnd() || *fate == CupsSpool::TJobFate::Pending)
                continue;
            if (*fate == CupsSpool::TJobFate::Lost)
                reprintLost(m_journal->Whole(e));
            m_journal->Settle(e.Id);
            continue;
        }
        if (!e.Sent && !taken.contains(e.Id)) {
            // Not taken: its lines are still unmarked and print as usual. A job looked for
            // by its name only may also have printed and left the server's list.
            m_journal->Settle(e.Id);
            if (Log)
                Log(stamp() + ": " + e.What +
                    (e.ByName && e.JobId <= 0
                         ? QStringLiteral(": yazıcı sunucusunda adıyla bulunamadı (yazıcıya ulaşmamış ya da yazdırılıp "
                                          "listeden düşmüş olabilir); yeniden yazdırılacak")
                         : QStringLiteral(": yazıcıya ulaşmamıştı; yeniden yazdırılacak")));
            continue;
        }
        m_journal->Sent(e.Id);
        try {
            TClaim claim;
            applyMarks(e.Marks);   // rows marked meanwhile stay as they are
            claim.Commit();
        } catch (const std::exception& x) {
            throw EPrintingStopped(marksRefused(e.What, x));
        }
        m_journal->Marked(e.Id);
        if (Log)
            Log(stamp() + ": " + e.What + ": yazdırılmıştı; şimdi işaretlendi, yeniden yazdırılmadı");
    }
}

void TOrderScanner::reprintLost(const TPrintJournal::TEntry& e)
{
    // The marks are taken back where they still stand, so that the scan prints it again.
    try {
        TClaim claim;
        if (e.Marks.contains(QLatin1String("bill"))) {
            FSDM->DB->ExecSql("UPDATE ADISYON SET DIRTY=0 WHERE FISCOUNTER=? AND DIRTY=1",
                              {e.Marks.value("bill").toInteger()});
        } else {
            QVariantList params;
            const QString in = placeholders(markedLines(e.Marks), params);
            FSDM->DB->ExecSql("UPDATE FSSTRARV SET SIP=0 WHERE COUNTER IN (" + in + ") AND SIP=1", params);
        }
        claim.Commit();
    } catch (const std::exception& x) {
        throw EPrintingStopped(QStringLiteral("%1: yazıcı sunucusu (CUPS) işi (%2) tamamlamadan kaybetti; yeniden "
                                              "yazdırmak için işaretler geri alınamadı: %3. Alınana dek yazdırma durduruldu")
                                   .arg(e.What)
                                   .arg(e.JobId)
                                   .arg(QString::fromUtf8(x.what())));
    }
    const QString text = QStringLiteral("%1: yazıcı sunucusu (CUPS) işi (%2) tamamlamadan kaybetti; yeniden yazdırılacak")
                             .arg(e.What)
                             .arg(e.JobId);
    if (Log)
        Log(stamp() + ": " + text);
    LogErrorToFile(text);
}

bool TOrderScanner::jobTaken(const TPrintJournal::TEntry& entry)
{
    QSet<QString> taken;
    QString why;
    if (!CupsSpool::TakenJobs({{entry.Id, entry.JobId}}, taken, &why))
        throw EPrintingStopped(QStringLiteral("Yazıcı sunucusuna (CUPS) sorulamadı: %1. %2 yazıcıya ulaşıp "
                                              "ulaşmadığı bilinmiyor; öğrenilene dek yazdırma durduruldu")
                                   .arg(why, entry.What));
    return taken.contains(entry.Id);
}

void TOrderScanner::scanOrders()
{
    TDDSet* q = FDM->qSipVar;
    q->Close();
    QString f = QStringLiteral(" ISNULL(SIPSRC,'')='' ");
    f += DepartmentCondition();
    if (ReadSettingChecked("POCKET", "Zlenmis Siparisleride Gonder", "0") == "0")
        f += QStringLiteral(" AND MASANO NOT LIKE 'Z%' ");
    // Only bills whose unsent lines have a product: the same join the line load uses, so
    // a line without a product does not bring its bill back on every tick.
    const QList<std::optional<qlonglong>> bills =
        billNumbers("SELECT DISTINCT ADSSATIR.FISCOUNTER FROM ADSSATIR, STOK AS URUN WHERE "
                    "ADSSATIR.STOKID=URUN.STOKID AND ISNULL(ADSSATIR.SIP,0)=0 AND ADSSATIR.FISCOUNTER IN "
                    "(SELECT FISCOUNTER FROM ADISYON WHERE  " +
                        f + ") ORDER BY ADSSATIR.FISCOUNTER",
                    q->CommandTimeout);
    for (const std::optional<qlonglong>& bill : bills) {
        if (!bill)
            continue;
        const QString n = billText(bill);
        try {
            PrintOrder(n);
        } catch (const EPrintingStopped&) {
            throw;
        } catch (const ETextLayoutAbort& e) {
            failure(n + " Nolu Sipariş", e.Outcome.Text);
        } catch (const EAbort&) {
            failure(n + " Nolu Sipariş", QStringLiteral("işlem durduruldu"));
        } catch (const std::exception& e) {
            failure(n + " Nolu Sipariş", QString::fromUtf8(e.what()));
        }
    }
}

void TOrderScanner::PrintOrder(const QString& billNo)
{
    const qlonglong bill = SqlNumber(billNo);
    const QString num = QString::number(bill);
    if (Log)
        Log(stamp() + ": " + billNo + " Nolu Sipariş yazdırılıyor");

    TDDSet* header = FDM->qAdisyon;
    openForBill(header,
                "SELECT *, (SELECT TOP 1 GARSON.GADI FROM GARSON WHERE GARSON.GKODU=ADISYON.GARSONKODU) "
                "GADI,(SELECT TOP 1 ADI FROM DEPART WHERE DEPART.KODU=ADISYON.DEPKODU) AS DEPADI  FROM "
                "ADISYON  WHERE FISCOUNTER=:FISNO",
                bill);
    if (header->IsEmpty())
        return;   // the bill was closed meanwhile
    const QString department = fieldText(header, "DEPKODU");
    const QString table = fieldText(header, "MASANO");

    TDDSet* lines = FDM->qAdsSatir;
    openForBill(lines,
                "SELECT URUN.ADI AS URUNADI,ADSSATIR.* FROM ADSSATIR,STOK AS URUN WHERE ISNULL(SIP,0)=0 AND "
                "ADSSATIR.STOKID=URUN.STOKID AND FISCOUNTER=:FISNO",
                bill);
    const QList<qlonglong> loaded = countersOf(lines);
    // A place none of the loaded lines names has no ticket: its query is not run.
    const std::optional<QSet<int>> linePlaces = placesOfLines(lines);

    // Every place's printer is known before anything prints: a failed read fails the
    // bill with nothing printed and nothing marked.
    QString printers[kPlaces + 1];
    QStringList withoutPrinter;
    for (int place = 1; place <= kPlaces; ++place) {
        printers[place] = GroupPrinterOf(department, place);
        if (printers[place].isEmpty())
            withoutPrinter << QString::number(place);
    }

    QSet<qlonglong> handled;   // printed (and marked) or failed: not marked as "no ticket"
    for (int place = 1; place <= kPlaces; ++place) {
        const QString& printer = printers[place];
        Program().CurrentPrinterName = printer;
        if (printer.isEmpty() || (linePlaces && !linePlaces->contains(place)))
            continue;
        QList<qlonglong> placeCounters;
        const TPrintOutcome o = printOrderPlace(place, num, printer, loaded, placeCounters);
        if (placeCounters.isEmpty())
            continue;
        for (qlonglong c : placeCounters)
            handled.insert(c);
        if (!OutcomeDone(o) && !m_claimedElsewhere)
            failure(billNo + " Nolu Sipariş, " + QString::number(place) + ". hazırlık yeri (" + printer + ")", o.Text);
    }

    // Lines that no ticket takes (a place without a group printer, a group that is not
    // "URUN", no valid place) are sent all the same; that leaves a trace.
    QList<qlonglong> rest;
    for (qlonglong c : loaded)
        if (!handled.contains(c))
            rest << c;
    markLinesOrdered(rest, QString());
    if (!rest.isEmpty())
        NoteUnattended(QString("%1 Nolu Sipariş: %2 satır mutfağa yazdırılmadan gönderildi sayıldı (%3 Nolu Departmanda "
                               "grup yazıcısı tanımlı olmayan hazırlık yerleri: %4; ya da grubu URUN olmayan ürün)")
                           .arg(billNo)
                           .arg(rest.size())
                           .arg(department, withoutPrinter.isEmpty() ? QStringLiteral("yok") : withoutPrinter.join(", ")),
                       "no-ticket " + department);

    FSDM->DB->ExecSql("UPDATE MASALAR SET STATU=1 WHERE MASANO=? AND DEPART=?", {table, department});
}

std::optional<QSet<int>> TOrderScanner::placesOfLines(TDDSet* lines)
{
    if (!m_productPlacesRead) {
        m_productPlacesRead = true;
        try {
            const TQueryResult r = FSDM->DB->OpenQuery(QStringLiteral("SELECT STOKID, HYERI FROM STOK"));
            for (int i = 0; i < r.rowCount(); ++i)
                m_productPlaces.insert(r.value(i, 0).toLongLong(), r.value(i, 1).toInt());
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception&) {
            m_productPlaces.clear();   // every place is asked, as without the list
        }
    }
    TField* product = lines->FindField("STOKID");
    if (!product)
        return std::nullopt;
    QSet<int> places;
    bool known = true;
    for (lines->First(); known && !lines->Eof(); lines->Next()) {
        const auto it = m_productPlaces.constFind(product->AsLargeInt());
        if (it == m_productPlaces.constEnd())
            known = false;   // a product added since the scan began
        else
            places.insert(*it);
    }
    lines->First();
    if (!known)
        return std::nullopt;
    return places;
}

TPrintOutcome TOrderScanner::printOrderPlace(int place, const QString& num, const QString& printer,
                                             const QList<qlonglong>& loaded, QList<qlonglong>& placeCounters)
{
    QList<QPair<QString, QVariant>> values{{QStringLiteral("HYERI"), place}};
    // Only the lines loaded for the bill: what prints is exactly what gets marked, and a
    // line a till adds meanwhile waits for the next tick.
    const QString loadedCond = " AND ADSSATIR.COUNTER IN (" + namedPlaceholders(QStringLiteral("SATIR"), loaded, values) + ") ";
    TDDSet* q3 = FSDM->q3;
    CloseOnExit closeQ3{q3};
    openForBill(q3,
                "SELECT  URUN.ADI AS URUNADI, UG.ADI AS GA, UG.KODU AS GK, (SELECT TOP 1 GARSON.GADI FROM GARSON "
                "WHERE GARSON.GKODU=ADSSATIR.GARSONKODU) GADI,ADSSATIR.SERVIS AS S,ADSSATIR.ADET AS "
                "A,ADSSATIR.*, (ADSSATIR.ADET*ADSSATIR.BIRIMFIYAT) AS TUTAR  FROM ADSSATIR,STOK AS URUN, STOKGRUP "
                "AS UG  WHERE ADSSATIR.STOKID=URUN.STOKID AND UG.KODU=URUN.GRUP AND UG.TURU='URUN' AND "
                "ISNULL(SIP,0)=0  AND URUN.HYERI=:HYERI " +
                    loadedCond + " AND FISCOUNTER=:FISNO ORDER BY S,UG.ADI,URUN.ADI",
                num.toLongLong(), true, values);
    if (q3->RecordCount() == 0)
        return TPrintOutcome::Printed();
    placeCounters = countersOf(q3);

    const bool fr3 = ReadSettingChecked("Siparis", "Siparis Ciktisi FR3 Aktif", "0") == "1";
    const TTicketJob job =
        !fr3 ? prepareText("SIPARIS.RPF", FDM->qAdisyon, q3, printer)
        : RunFr3Report
            ? RunFr3Report("SiparisPocket.fr3", FDM->qAdisyon, FDM->qAdsSatir, q3, nullptr, true, printer)
            : TTicketJob{TPrintOutcome::Failed(QStringLiteral("FastReport rapor motoru bulunamadı (SiparisPocket.fr3)")), {}};
    QJsonArray lines;
    for (qlonglong c : placeCounters)
        lines.append(c);
    const TPrintOutcome o =
        printAndMark(job, num + " Nolu Sipariş, " + QString::number(place) + ". hazırlık yeri (" + printer + ")",
                     {{QStringLiteral("lines"), lines},
                      {QStringLiteral("printer"), fr3 ? printer : QString()},
                      {QStringLiteral("order"), num.toLongLong()},
                      {QStringLiteral("place"), place}},
                     !fr3);
    if (OutcomeDone(o) && fr3)
        paperCut(printer);
    return o;
}

TPrintOutcome TOrderScanner::printAndMark(const TTicketJob& job, const QString& what, const QJsonObject& marks,
                                          bool numberFirst)
{
    m_claimedElsewhere = false;
    if (!OutcomeDone(job.Ready))
        return job.Ready;
    if (!job.Send) {
        // Shown on screen, or nothing to send: no printer is involved, only the marks.
        TClaim claim;
        if (!applyMarks(marks))
            return claimedElsewhere(what);
        claim.Commit();
        return job.Ready;
    }
    TPrintJournal& j = journal();
    TPrintJournal::TEntry entry = j.Begin(what, marks, numberFirst);
    std::optional<TClaim> claim;
    try {
        // The claim is the marks themselves, written only where the rows are still
        // unsent: another scanner that printed them meanwhile (whatever journal it keeps)
        // leaves fewer rows to take, and nothing is sent. A statement the database
        // refuses for this ticket's own data fails this ticket alone.
        claim.emplace();
        if (!applyMarks(marks)) {
            claim.reset();
            j.Settle(entry.Id);
            return claimedElsewhere(what);
        }
    } catch (...) {
        claim.reset();
        j.Settle(entry.Id);   // nothing was sent
        throw;
    }
    TPrintOutcome o = job.Send({entry.Id, [&](int jobId) {
                                    j.Created(entry.Id, jobId);
                                    entry.JobId = jobId;
                                }});
    if (!OutcomeDone(o)) {
        // Most failures leave no job behind; one that broke off after the server had the
        // whole job (a server restarting) must not print again on the next tick.
        if (!jobTaken(entry)) {
            claim.reset();   // the claim and the marks are given back
            j.Settle(entry.Id);
            return o;
        }
        o = TPrintOutcome::Printed();
    }
    if (entry.JobId <= 0 && OutcomeDone(o))
        learnJobNumber(j, entry);
    j.Sent(entry.Id);
    try {
        claim->Commit();
    } catch (const std::exception& e) {
        // The entry stays open: the next scan marks it before it prints anything.
        throw EPrintingStopped(marksRefused(what, e));
    }
    // Followed until the server reports the job completed.
    if (entry.JobId > 0)
        j.Marked(entry.Id);
    else
        j.Settle(entry.Id);
    return o;
}

void TOrderScanner::learnJobNumber(TPrintJournal& j, TPrintJournal::TEntry& entry)
{
    // A route that tells no number while it sends (a ".fr3" ticket) leaves a whole job
    // under the ticket's name: found by it, the job is followed to its completion like any
    // other. A server that cannot say now leaves the ticket unfollowed, as before.
    QHash<QString, int> ids;
    if (!CupsSpool::JobNumbers({entry.Id}, ids) || ids.value(entry.Id) <= 0)
        return;
    j.Created(entry.Id, ids.value(entry.Id));
    entry.JobId = ids.value(entry.Id);
}

TPrintOutcome TOrderScanner::claimedElsewhere(const QString& what)
{
    const QString text = what + QStringLiteral(": başka bir tarayıcı bu arada yazdırmış (ya da satırları değişmiş); "
                                               "bu tarayıcı yazdırmadı");
    if (Log)
        Log(stamp() + ": " + text);
    LogErrorToFile(text);
    m_claimedElsewhere = true;
    return TPrintOutcome::Cancelled();
}

bool TOrderScanner::applyMarks(const QJsonObject& marks)
{
    if (!marks.contains(QLatin1String("bill"))) {
        const QList<qlonglong> lines = markedLines(marks);
        return markLinesOrdered(lines, marks.value("printer").toString()) == lines.size();
    }
    const qlonglong num = marks.value("bill").toInteger();
    TZenkoraDB* db = FSDM->DB;
    // A bill gone or printed already (by another scanner, or marks that went in before a
    // crash) is left as it stands: a till may have moved on since.
    if (db->ExecSql("UPDATE ADISYON SET YAZCOUNT=1, DIRTY=1 WHERE FISCOUNTER=? AND ISNULL(DIRTY,0)=0", {num}) == 0)
        return false;
    db->ExecSql("UPDATE ADSSATIR SET YAZ=1 WHERE FISCOUNTER=?", {num});
    db->ExecSql("UPDATE MASALAR SET STATU=2 WHERE MASANO=? AND DEPART=?",
                {marks.value("table").toString(), marks.value("department").toString()});
    return true;
}

void TOrderScanner::paperCut(const QString& printer)
{
    // The key is built from the scanner's department code, which stays empty, so one key
    // " Kesme Komutu Gonder" serves every department (stored rows rely on it).
    const QString department = FDM ? FDM->DepartmentCode : QString();
    if (ReadSettingChecked("Kesme", department + " Kesme Komutu Gonder", "1") != "1")
        return;
    Program().ListOutputType = 9;
    const TPrintOutcome cut = runRpf("SayfaKes.RPF", nullptr, nullptr, printer);
    if (!OutcomeDone(cut))
        failure("SayfaKes.RPF (" + printer + ")", cut.Text);
}

QString TOrderScanner::markSetClause()
{
    if (!m_markSet.isNull())
        return m_markSet;
    // What posting a marked line through the dataset wrote besides the mark: 0 into NULL
    // numbers and bits whose names lack "ID", NULL into empty texts. Written as
    // expressions of the stored values so that a till's change in between is kept.
    static const QStringList numeric{"INT", "SMALLINT", "BIGINT", "TINYINT", "FLOAT", "REAL", "MONEY",
                                     "DECIMAL", "NUMERIC", "BIT", "DOUBLE", "SMALLMONEY", "INTEGER"};
    static const QStringList text{"NVARCHAR", "VARCHAR", "NCHAR", "CHAR"};
    static const QStringList own{"COUNTER", "SIP", "SIPSAAT", "SIPPRINT"};
    QString set = QStringLiteral("");
    for (const TColumnInfo& c : FSDM->DB->Ops().Columns("FSSTRARV")) {
        if (own.contains(c.name.toUpper()))
            continue;
        const QString col = QuoteIdent(c.name);
        if (numeric.contains(c.typeName) && !c.name.contains("ID"))
            set += ", " + col + "=ISNULL(" + col + ",0)";
        else if (text.contains(c.typeName))
            set += ", " + col + "=NULLIF(" + col + ",'')";
    }
    m_markSet = set;
    return m_markSet;
}

int TOrderScanner::markLinesOrdered(const QList<qlonglong>& counters, const QString& printer)
{
    if (counters.isEmpty())
        return 0;
    TZenkoraDB* db = FSDM->DB;
    const bool hasTime = FDM->qAdsSatir->FindField("SIPSAAT") != nullptr;
    const QDateTime timeOfDay(QDate(1899, 12, 30), Now().time());
    QString sql = QStringLiteral("UPDATE FSSTRARV SET SIP=1");
    QVariantList params;
    if (hasTime) {
        sql += QStringLiteral(", SIPSAAT=?");
        params << timeOfDay;
    }
    if (!printer.isEmpty()) {
        sql += QStringLiteral(", SIPPRINT=?");
        params << printer;
    }
    // One statement for all the lines: they are marked together or not at all. A line
    // changed or deleted by a till meanwhile is left out; that is no error.
    sql += markSetClause() + " WHERE COUNTER IN (" + placeholders(counters, params) + ") AND ISNULL(SIP,0)=0";
    return db->ExecSql(sql, params);
}

void TOrderScanner::ScanBills()
{
    RequireModules();
    Failures.clear();
    m_markSet.clear();
    unattended([this] { withJournal([this] { scanBills(); }); });
}

void TOrderScanner::scanBills()
{
    TDDSet* header = FDM->qAdisyon;
    header->Close();
    QString f = DepartmentCondition();
    if (ReadSettingChecked("POCKET", "Sadece Z lenmemisleri Yazdir", "0") == "1")
        f += QStringLiteral(" AND MASANO NOT LIKE 'Z%' ");
    else
        f += QStringLiteral(" AND MASANO LIKE 'Z%' ");
    const QString select =
        "SELECT DEPART.ADI AS DEPADI,ADISYON.*,(SELECT top 1 GARSON.GADI FROM GARSON WHERE "
        "GARSON.GKODU=ADISYON.GARSONKODU) GADI,(SELECT TOP 1 MASAGRUP FROM MASALAR AS M WHERE "
        "M.MASANO=ADISYON.MASANO AND M.DEPART=ADISYON.DEPKODU) AS MASAGRUP  FROM ADISYON,DEPART WHERE "
        "DEPART.KODU=DEPKODU AND DIRTY = 0 ";
    // The list holds the bills' numbers only: each bill's header is read when its turn
    // comes, so what a tick holds does not grow with the bills waiting.
    const QList<std::optional<qlonglong>> bills = billNumbers(
        "SELECT ADISYON.FISCOUNTER FROM ADISYON,DEPART WHERE DEPART.KODU=DEPKODU AND DIRTY = 0 " + f +
            " ORDER BY ADISYON.FISCOUNTER",
        FSDM->DB->CommandTimeout);

    for (const std::optional<qlonglong>& number : bills) {
        const QString n = billText(number);
        try {
            const qlonglong bill = SqlNumber(n);
            if (Log)
                Log(stamp() + ": " + n + " Nolu Adisyon yazdırılıyor");
            openForBill(FSDM->q2,
                        "SELECT URUN.SATISKDV AS KDVORAN, SUM( (100+ADISYON.SERVISORAN)/100 * (100-ADISYON.INDORAN)/100 "
                        "* (URUN.SATISKDV * ADSSATIR.BIRIMFIYAT* ADSSATIR.ADET) / (100+URUN.SATISKDV) ) AS KDVTUTAR "
                        "FROM (ADISYON INNER JOIN  ADSSATIR ON  ADISYON.FISCOUNTER =  ADSSATIR.FISCOUNTER)  INNER "
                        "JOIN STOK AS URUN ON  ADSSATIR.STOKID =  URUN.STOKID AND TURU='MAMUL'  WHERE "
                        "ADISYON.FISCOUNTER=:FISNO GROUP BY  URUN.SATISKDV ",
                        bill, true);
            // The layouts get this bill alone as their header; its table, department and
            // table group are taken before anything prints.
            openForBill(header, select + " AND ADISYON.FISCOUNTER=:FISNO", bill);
            if (header->IsEmpty())
                continue;   // printed or closed meanwhile
            const QString table = fieldText(header, "MASANO");
            const QString department = fieldText(header, "DEPKODU");
            const QString group = fieldText(header, "MASAGRUP");

            TDDSet* lines = FDM->qAdsSatir;
            openForBill(lines,
                        "SELECT URUN.ADI AS URUNADI,ADSSATIR.ADET*ADSSATIR.BIRIMFIYAT AS STUTAR,ADSSATIR.*  "
                        "FROM ADSSATIR,STOK AS URUN  WHERE ADSSATIR.STOKID=URUN.STOKID AND FISCOUNTER=:FISNO",
                        bill);

            QString printer = ReadSettingChecked(
                "Yazici Ayarlari", department + " Nolu Departman " + group + " MASAGRUP Adisyon Yazicisi", QString());
            if (printer.isEmpty())
                printer = ReadSettingChecked("Yazici Ayarlari", department + " Nolu Departman Adisyon Yazicisi", QString());
            Program().CurrentPrinterName = printer;

            const bool fr3 = ReadSettingChecked("Adisyon", "Taranan Adisyonlari FR3 Yazdir", "0") != "0";
            const TTicketJob job =
                !fr3 ? prepareText("ADISYON.RPF", header, lines, printer)
                : RunFr3Report
                    ? RunFr3Report("ADSSIP.FR3", header, lines, nullptr, nullptr, false, printer)
                    : TTicketJob{TPrintOutcome::Failed(QStringLiteral("FastReport rapor motoru bulunamadı (ADSSIP.FR3)")), {}};
            const TPrintOutcome o =
                printAndMark(job, n + " Nolu Adisyon (" + printer + ")",
                             {{QStringLiteral("bill"), SqlNumber(n)},
                              {QStringLiteral("table"), table},
                              {QStringLiteral("department"), department}},
                             !fr3);
            if (m_claimedElsewhere)
                continue;
            if (!OutcomeDone(o)) {
                failure(n + " Nolu Adisyon (" + printer + ")", o.Text);
                continue;
            }
            if (fr3)
                paperCut(printer);
        } catch (const EPrintingStopped&) {
            throw;
        } catch (const ETextLayoutAbort& e) {
            failure(n + " Nolu Adisyon", e.Outcome.Text);
        } catch (const EAbort&) {
            failure(n + " Nolu Adisyon", QStringLiteral("işlem durduruldu"));
        } catch (const std::exception& e) {
            failure(n + " Nolu Adisyon", QString::fromUtf8(e.what()));
        }
    }
}
