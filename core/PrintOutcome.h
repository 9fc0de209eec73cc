#pragma once
// What became of an output request, so that a caller can tell "printed" from
// "not printed": the scanner marks order lines and bills only on a real print.
#include <QString>

#include <functional>

enum class TPrintResult {
    Printed,    // handed to the printer and the job ended well
    Shown,      // shown on screen (the text output window, a preview)
    Exported,   // written to a file (Excel, text file, XML)
    Cancelled,  // the user cancelled (printer chooser, save dialog); nothing said
    Failed      // nothing came out; Text says why
};

struct TPrintOutcome {
    TPrintResult Result = TPrintResult::Failed;
    QString Text;   // the reason for a failure; otherwise empty or a note (e.g. the file written)

    static TPrintOutcome Printed(const QString& note = QString()) { return {TPrintResult::Printed, note}; }
    static TPrintOutcome Shown(const QString& note = QString()) { return {TPrintResult::Shown, note}; }
    static TPrintOutcome Exported(const QString& file = QString()) { return {TPrintResult::Exported, file}; }
    static TPrintOutcome Cancelled() { return {TPrintResult::Cancelled, QString()}; }
    static TPrintOutcome Failed(const QString& reason) { return {TPrintResult::Failed, reason}; }

    bool IsPrinted() const { return Result == TPrintResult::Printed; }
    bool IsFailed() const { return Result == TPrintResult::Failed; }
};

// How a job is handed to the printer server, so that the server can be asked later
// whether it took the job: the job's name (empty: the layout's or file's own), and what
// to do with the job's number once the server made the job, before any of it is sent
// (it may raise, and then nothing is sent). A route that learns the number only at the
// end does not call Created.
struct TJobHandover {
    QString Name;
    std::function<void(int jobId)> Created;
};

// A ticket or bill made ready to print: its layout filled, its printer chosen, every
// question settled. Nothing has reached a printer yet; Send hands the whole of it to
// the printer as one job, so that it comes out entirely or not at all.
struct TTicketJob {
    // Not done (failed, cancelled): nothing to send. Done without Send: nothing left to
    // send (shown on screen, or no lines).
    TPrintOutcome Ready;
    std::function<TPrintOutcome(const TJobHandover& handover)> Send;

    // The outcome of handing the job over, or Ready when there is nothing to send.
    TPrintOutcome Run(const TJobHandover& handover = {}) const { return Send ? Send(handover) : Ready; }
};
