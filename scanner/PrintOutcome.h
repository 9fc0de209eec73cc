#pragma once
// What became of an output request, so that a caller can tell "printed" from
// "not printed": the scanner marks order lines and bills only on a real print.
#include <QString>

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
