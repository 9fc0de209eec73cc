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

// A ticket or bill made ready to print: its layout filled, its printer chosen, every
// question settled. Nothing has reached a printer yet; Send hands the whole of it to
// the printer as one job, so that it comes out entirely or not at all. The job goes
// under the name given (empty: the layout's own), by which the printer server can be
// asked later whether it took the job.
struct TTicketJob {
    // Not done (failed, cancelled): nothing to send. Done without Send: nothing left to
    // send (shown on screen, or no lines).
    TPrintOutcome Ready;
    std::function<TPrintOutcome(const QString& jobName)> Send;

    // The outcome of handing the job over, or Ready when there is nothing to send.
    TPrintOutcome Run(const QString& jobName = QString()) const { return Send ? Send(jobName) : Ready; }
};
