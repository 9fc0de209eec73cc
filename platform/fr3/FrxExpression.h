#pragma once
// The expression language of the layouts, one evaluator for the [...] parts of memo
// texts, group conditions, highlight conditions, variable values and the script:
// literals ('text', #13, 12, 1.5, $FF), + - * / div mod, and or xor not, = <> < > <= >=,
// function calls, names and dotted paths (frDB."FIELD", MasterData1.Dataset.RecordCount,
// Page#), <...> references (<frDB."FIELD">, <Line#>) and [a, b] sets. Operators bind
// as in Pascal: not and unary minus first, then * / div mod and, then + - or xor, then
// the comparisons.
#include "FrxFormat.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

struct TFrxExpr;
using PFrxExpr = std::shared_ptr<const TFrxExpr>;

struct TFrxExpr {
    // Index: Args[0] the indexed path, Args[1..] the indices (A[i], A[i, j], A[i][j]),
    // Parts the field names after them (A[i].Name).
    enum TKind { Const, Path, Unary, Binary, Call, Set, Index };
    TKind Kind = Const;
    QVariant Value;          // Const
    QStringList Parts;       // Path: the names, quotes removed
    QString Op;              // Unary/Binary: the operator, keywords upper-cased
    QString Name;            // Call: the name as written
    QString UpperName;       // Call: upper-cased, as functions are matched
    QList<PFrxExpr> Args;    // operands, call arguments, set members
    QString Text;            // the source text of the node
};

// A script's array: its elements and the index of the first (array[1..5] of ...).
struct TFrxArray {
    qint64 Low = 0;
    QVariantList Items;
};
Q_DECLARE_METATYPE(TFrxArray)

// The element `index` of an array (or the character of a text, from 1); throws
// EFrxError when there is none.
QVariant FrxElement(const QVariant& container, const QVariant& index);
// A field of a script record (a map by upper-cased field name); false when it has none.
bool FrxField(const QVariant& record, const QString& field, QVariant& value);

// Parses a whole expression; throws EFrxError with the position on a syntax error.
PFrxExpr FrxParseExpression(const QString& text);

// What an expression is evaluated against: the report (datasets, variables, system
// variables, objects, aggregates, user functions) or a script's scope over it.
class IFrxEvalContext {
public:
    virtual ~IFrxEvalContext() = default;
    // The value of a name or dotted path; false when the context knows no such name.
    virtual bool ResolvePath(const QStringList& parts, QVariant& value) = 0;
    // Runs a function the context owns (aggregates, registered functions, script
    // routines); false when the name is not its own. Arguments are evaluated with
    // `evaluator`, which sees the caller's local names.
    virtual bool CallFunction(const TFrxExpr& call, IFrxEvalContext& evaluator, QVariant& value) = 0;
    // Last chance for a name nothing else knows; false leaves it undefined.
    virtual bool Undefined(const QString& name, QVariant& value) { return false; }
    // Stores into a variable or object property; false when the target is unknown.
    virtual bool Assign(const QStringList& path, const QVariant& value) { return false; }
    virtual const TFrxFormatSettings& FormatSettings() const = 0;
    // Something an expression went on over (a NULL date printed empty): the report's
    // warnings say it once.
    virtual void Note(const QString& message) { Q_UNUSED(message); }
};

// Evaluates a parsed expression; throws EFrxError (undefined name, type mismatch,
// division by zero, unknown function).
QVariant FrxEvaluate(const TFrxExpr& expr, IFrxEvalContext& context);

// Value helpers shared by the engine.
bool FrxIsNumber(const QVariant& v);
bool FrxToBool(const QVariant& v);
double FrxToDouble(const QVariant& v);

// Names the layouts use as constants (True, clRed, fsBold, ...).
bool FrxConstant(const QString& name, QVariant& value);
