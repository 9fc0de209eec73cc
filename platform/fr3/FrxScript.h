#pragma once
// The part of a layout's script this engine runs: procedures and functions with
// parameters, local variables and constants, the main block, const and type sections
// (records, arrays with bounds or sized by SetLength, enumerations), and the statements
// begin/end, ":=" to variables, array elements, record fields and object properties,
// if/then/else, for (to/downto), while, repeat, case (values, lists and ranges, else),
// with, try/except (one "on E: Exception do" handler)/finally, raise, break, continue,
// exit, Inc/Dec, Delete/Insert and SetLength on variables, and calls of registered
// functions and of the script's own routines. What else a script may hold (goto and labels, asm, classes, sets, pointers,
// uses) is not run: each such routine is listed once in Problems() with the line and
// the construct, and is left out as a whole rather than run in part.
#include "FrxExpression.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

struct TFrxStmt;
using PFrxStmt = std::shared_ptr<const TFrxStmt>;

struct TFrxStmt {
    enum TKind { Block, Assign, If, Call, Exit, For, While, Repeat, Case, With, Try, Break, Continue, Raise };
    TKind Kind = Block;
    QList<PFrxStmt> Body;        // Block; Repeat (the statements before until); Try (the guarded ones)
    // Assign (Target is a path or an array's element); If, While, Repeat (Value is the
    // condition); Call (Value); Raise (Value the message, null to raise again);
    // For (Target the counter, Value the start, Limit the end); Case (Value the selector);
    // With (Target the object); Try (Target the name an "on E: Exception do" handler gives the fault)
    PFrxExpr Target, Value, Limit;
    PFrxStmt Then, Else;         // If; For/While/With (Then is the body); Case, Try (Else: else/except part)
    PFrxStmt Finally;            // Try
    bool Down = false;           // For: downto
    // Case: each branch's labels, a label a value or a range (second may be null).
    QList<QList<QPair<PFrxExpr, PFrxExpr>>> Labels;
    QList<PFrxStmt> Branches;
    int Line = 0;
};

struct TFrxRoutine {
    QString Name;
    QStringList Params;          // upper-cased
    QStringList Locals;          // upper-cased; local variables and constants
    QHash<QString, QVariant> Initial;  // what locals start with: arrays and records filled, constants' values
    bool IsFunction = false;
    bool Runnable = true;
    PFrxStmt Body;
};

class TFrxScript {
public:
    // Reads the script text. Never throws: what cannot be run is listed in Problems().
    void Parse(const QString& text);
    const QStringList& Problems() const { return m_problems; }

    bool HasRoutine(const QString& name) const { return m_routines.contains(name.toUpper()); }
    const TFrxRoutine* Routine(const QString& name) const;
    bool HasMain() const { return m_main != nullptr; }

    // Runs the main block / a routine over the context; evaluation faults throw
    // EFrxError. A routine left out (see Problems) is not run: Call returns false.
    void RunMain(IFrxEvalContext& context);
    bool Call(const QString& name, const QVariantList& args, IFrxEvalContext& context, QVariant* result = nullptr);

    // The script's own global variables (upper-cased names), e.g. "SONUC" after
    // "begin Sonuc := <expr> end.".
    QVariant Global(const QString& name) const { return m_globals.value(name.toUpper()); }
    bool HasGlobal(const QString& name) const { return m_globals.contains(name.toUpper()); }
    void ClearGlobals() { m_globals.clear(); }
    const QHash<QString, QVariant>& Globals() const { return m_globals; }
    void SetGlobals(const QHash<QString, QVariant>& globals) { m_globals = globals; }

private:
    friend class TFrxScriptScope;
    QHash<QString, TFrxRoutine> m_routines;
    PFrxStmt m_main;
    QStringList m_problems;
    QHash<QString, QVariant> m_globals;
};
