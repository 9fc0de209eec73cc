#pragma once
// The part of a layout's script this engine runs: procedures and functions with
// parameters, local variables and constants, the main block, const and type sections
// (records, arrays with bounds or sized by SetLength, enumerations), and the statements
// begin/end, ":=" to variables, array elements, record fields and object properties,
// if/then/else, for (to/downto), while, repeat, case (values, lists and ranges, else),
// with, try/except (one "on E: Exception do" handler)/finally, raise, break, continue,
// exit, goto to a declared label (within its statement list or out to an enclosing one),
// Inc/Dec, Delete/Insert, SetLength, Include/Exclude on variables, sets ([a, b..c], in,
// + - * and comparisons), pointers to the script's variables (@Name, P^, nil, Assigned),
// the script library's TStringList and TList (Create, Free and their members), classes
// the script declares (fields, methods, constructors and a destructor, properties read
// and written through fields or methods, inheritance from another script class with
// `inherited`, Self; objects are references, made by a constructor and ended by Free),
// `uses` of unit files beside the layout, and calls of registered functions and of the
// script's own routines. Members of the layout's objects are the report's to carry out
// (Memo1.Lines.Add, Picture1.LoadFromFile): a member call the report cannot carry out is
// named once in its warnings where it is reached, and skipped. `asm` (machine code) is
// not run: each routine holding it is listed once in Problems() with the line, and is
// left out as a whole rather than run in part.
#include "FrxExpression.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// A file a layout names (a unit it uses, a picture its script loads): a path relative to
// `folder`, the layout's own, that stays inside it with links resolved, so that a layout
// fetched from elsewhere reaches no other file of the machine. Empty otherwise, with
// `error` saying why of the file `what` ("birim"; `whose` its genitive, "birimin").
QString FrxFileInFolder(const QString& folder, const QString& name, const QString& what, const QString& whose, QString& error);

struct TFrxStmt;
using PFrxStmt = std::shared_ptr<const TFrxStmt>;

struct TFrxStmt {
    enum TKind { Block, Assign, If, Call, Exit, For, While, Repeat, Case, With, Try, Break, Continue, Raise, Goto };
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
    QString Label;               // Goto: the label (upper-cased)
    QHash<QString, qsizetype> Targets;  // Block: the statement each label placed in it stands before
    int Line = 0;
    QString Unit;                // the unit file the statement comes from; empty for the layout's script
};

struct TFrxRoutine {
    QString Name;
    QStringList Params;          // upper-cased
    QStringList Locals;          // upper-cased; local variables and constants
    QHash<QString, QVariant> Initial;  // what locals start with: arrays and records filled, constants' values
    bool IsFunction = false;
    bool Runnable = true;
    PFrxStmt Body;
    QString Class;               // a method: its class (upper-cased); empty for a plain routine
    bool IsConstructor = false;
    bool IsDestructor = false;
};

// A property of a script class: what reading and writing it go through (a field or a
// method, upper-cased; empty where it cannot be written) and whether it takes an index.
struct TFrxProperty {
    QString Read, Write;
    bool Indexed = false;
};

// A class the script declares: its fields with the values they start with, its methods
// (declared in the class, their bodies read where they are implemented) and properties.
struct TFrxClass {
    QString Name;                // as declared
    QString Parent;              // a script class (upper-cased); empty for the library's base class
    QHash<QString, QVariant> Fields;
    QHash<QString, TFrxRoutine> Methods;
    QHash<QString, TFrxProperty> Properties;
    QString DefaultProperty;     // the indexed property Obj[i] stands for
};

class TFrxScript {
public:
    // Where the units a script names in `uses 'Ortak.pas'` are read from: a path
    // relative to this folder that stays inside it (links resolved). Empty (a layout not
    // loaded from a file): no unit is read.
    void SetUnitFolder(const QString& folder) { m_unitFolder = folder; }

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
    friend struct TFrxScriptReader;
    QHash<QString, TFrxRoutine> m_routines;
    QHash<QString, TFrxClass> m_classes;
    PFrxStmt m_main;
    QList<PFrxStmt> m_unitMains;   // the main blocks of used units, run before the script's own
    QString m_unitFolder;
    QStringList m_problems;
    QHash<QString, QVariant> m_globals;
    int m_depth = 0;               // routines running inside one another
};
