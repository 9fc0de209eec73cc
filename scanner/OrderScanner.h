#pragma once
// The kitchen-order scan and the bill scan: what one tick of the scanner window does.
//
// Nothing that did not print is marked: a ticket that did not come out leaves its lines
// unsent for the next tick, a bill that did not come out stays unprinted. Each bill is
// handled on its own, so one failing bill never holds up the others.
//
// A scan runs unattended (Unattended.h): nothing it raises waits for a person, and a
// ticket is made ready (layout filled, printer chosen) before its transaction begins;
// the transaction holds only the claim, the job going to the printer and the marks.
//
// Every ticket prints once: its claim is checked in the database (its rows are marked
// only where still unsent, before anything is sent, so another scanner with another
// journal never prints it again), each job sent goes through the print journal
// (PrintJournal.h), and each scan first settles what an earlier one left open. A ticket
// whose marks the database refuses for a reason of its own fails alone, before it
// prints. While a ticket that printed cannot be marked, the printer server cannot say
// whether it took one, or the journal waits for a person, the scan prints nothing
// (EPrintingStopped) and says why.
#include "PrintJournal.h"
#include "PrintOutcome.h"

#include <QDateTime>
#include <QJsonObject>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TDDSet;

class TOrderScanner {
public:
    TOrderScanner();
    ~TOrderScanner();

    // A line for the scanner's log list (newest on top is the window's business).
    std::function<void(const QString&)> Log;
    // The clock; tests replace it.
    std::function<QDateTime()> Now;
    using TFr3Runner = std::function<TTicketJob(const QString& layout, TDDSet* ds1, TDDSet* ds2, TDDSet* ds3,
                                                TDDSet* ds4, bool paged, const QString& printer)>;
    // The FastReport runner for the ticket ("SiparisPocket.fr3") and the bill
    // ("ADSSIP.FR3"): it makes the job ready, the scanner sends it. Unset means no report
    // engine is available (not printed). A new scanner starts with the program's runner
    // (SetDefaultFr3Runner).
    TFr3Runner RunFr3Report;
    // The runner every scanner created afterwards starts with; set by the program block
    // when the report engine is installed.
    static void SetDefaultFr3Runner(TFr3Runner runner);

    // The order scan. Raises only when the list of bills cannot be read or printing
    // stopped (EPrintingStopped).
    void ScanOrders();
    // One bill's tickets, its marks and its table status. Raises on failure.
    void PrintOrder(const QString& billNo);
    // The group printer of a department's preparation place (empty: no ticket). A
    // failed settings read raises ESettingReadError.
    static QString GroupPrinterOf(const QString& department, int place);
    // The bill scan. Raises only when the list of bills cannot be read or printing
    // stopped (EPrintingStopped).
    void ScanBills();
    // Settles what an earlier run left in the print journal (each scan does so first
    // too). Raises EPrintingStopped when that cannot be done yet.
    void SettleJournal();
    // The print journal of the company database the scanner works on.
    static QString JournalPath();
    // A person settles a journal that could not be trusted (damaged, or missing where
    // one was in use): printed = the tickets it held came out (they are marked without
    // printing), else they print again. Gives what was done, for the person.
    static QString ReleaseJournalHold(bool printed);

    // The department condition both scans share (" AND DEPKODU IN (...)" or nothing). A
    // failed settings read raises ESettingReadError.
    static QString DepartmentCondition();
    // The department list of this computer, split at commas and trimmed.
    static QStringList DepartmentList(const QString& text);

    // Failures of single bills in the last scan (for the window and tests).
    QStringList Failures;

private:
    TPrintOutcome printOrderPlace(int place, const QString& billNo, const QString& printer, const QList<qlonglong>& loaded,
                                  QList<qlonglong>& placeCounters);
    // The one rule from a ready ticket to the database: the ticket is journalled, then in
    // one short transaction the rows are claimed, the job goes to the printer whole, and
    // the marks are written; a job that does not come out gives the claim back and
    // marks nothing. what names the ticket for the log. numberFirst: the job's route
    // reports the server's job number before any of the ticket goes (the raw route).
    TPrintOutcome printAndMark(const TTicketJob& job, const QString& what, const QJsonObject& marks,
                               bool numberFirst);
    // The marks of a ticket, written only where its rows are still unsent; false when
    // some of them are not (sent meanwhile, or gone): nothing of it may print then.
    bool applyMarks(const QJsonObject& marks);
    // A ticket another scanner took first: logged, not printed.
    // The server's number of a job sent under the entry's name without one, recorded so
    // that the job is followed to its completion.
    void learnJobNumber(TPrintJournal& j, TPrintJournal::TEntry& entry);
    TPrintOutcome claimedElsewhere(const QString& what);
    // Opens the journal and settles what earlier scans left: a job the server took is
    // marked, one it never took is forgotten.
    TPrintJournal& journal();
    void settle();
    void settlePart(const QList<TPrintJournal::TEntry>& open);
    // A job the server lost before it completed: its marks are taken back, so that it
    // prints again.
    void reprintLost(const TPrintJournal::TEntry& e);
    // Records the journal's identity in the database, or holds a journal that is new
    // where the database knows another was in use.
    static void checkIdentity(TPrintJournal& j);
    // While the journal waits for a person, the tickets the printer server still knows
    // by this scanner's job names whose marks are not in are held with it (once): a
    // journal that lost the records of a ticket the server took never prints it again.
    // Raises EPrintingStopped when the server cannot be asked.
    static void askServer(TPrintJournal& j);
    // Whether the server took the job of a journal entry; raises EPrintingStopped when
    // it cannot be asked.
    bool jobTaken(const TPrintJournal::TEntry& entry);
    // Runs a scan with the journal open; closes it afterwards, whatever happened.
    void withJournal(const std::function<void()>& scan);
    void paperCut(const QString& printer);
    // Marks the lines still unsent, in one statement; printer is stamped into SIPPRINT
    // when given. Returns how many it marked.
    int markLinesOrdered(const QList<qlonglong>& counters, const QString& printer);
    QString markSetClause();
    void failure(const QString& what, const QString& why);
    void scanOrders();
    void scanBills();
    // Runs one scan under the unattended scope; its texts go to the log once per tick.
    void unattended(const std::function<void()>& scan);
    QString stamp() const;

    bool m_claimedElsewhere = false;   // the last ticket was left to the scanner that took it
    QString m_markSet;   // the null-to-zero part of the marking statement, per scan
    std::unique_ptr<TPrintJournal> m_journal;   // open during a scan
    // The places the loaded lines' products name, from the products' places read once
    // per scan; none when a product is not among them (asked for every place then).
    std::optional<QSet<int>> placesOfLines(TDDSet* lines);
    QHash<qlonglong, int> m_productPlaces;
    bool m_productPlacesRead = false;
};

// The outcome counts as "came out" for marking: printed, or shown/exported in the
// preview modes an installation chose.
bool OutcomeDone(const TPrintOutcome& o);
