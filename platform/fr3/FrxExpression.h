#pragma once
// The expression language of the layouts, one evaluator for the [...] parts of memo
// texts, group conditions, highlight conditions, variable values and the script:
// literals ('text', #13, 12, 1.5, $FF), + - * / div mod, and or xor not, = <> < > <= >=,
// function calls, names and dotted paths (frDB."FIELD", MasterData1.Dataset.RecordCount,
// Page#), <...> references (<frDB."FIELD">, <Line#>), [a, b..c] sets (with + - * = <> <=
// >= and in), and in scripts @Name and P^ of pointers. Operators bind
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

// A script's reference: to one of its variables (`@Name`: the routine's frame, 0 for the
// script's globals) or to an object it made (TStringList.Create). nil is a null value.
struct TFrxRef {
    enum TKind { Variable, Object };
    TKind Kind = Variable;
    qint64 Id = 0;
    QString Name;             // Variable: upper-cased
    bool operator==(const TFrxRef& o) const { return Kind == o.Kind && Id == o.Id && Name == o.Name; }
};
Q_DECLARE_METATYPE(TFrxRef)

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
    // Script only: the pointer `@target` makes, the value a pointer leads to, and an
    // indexed property of an object the script made (List[i], List.Values['k']). False
    // where the context has no such thing.
    virtual bool AddressOf(const TFrxExpr& target, QVariant& pointer) { Q_UNUSED(target); Q_UNUSED(pointer); return false; }
    virtual bool Dereference(const QVariant& pointer, QVariant& value) { Q_UNUSED(pointer); Q_UNUSED(value); return false; }
    virtual bool IndexedProperty(const QStringList& path, const QVariantList& indices, QVariant& value)
    {
        Q_UNUSED(path); Q_UNUSED(indices); Q_UNUSED(value);
        return false;
    }
    // Script only: stores into an indexed property of an object the report holds
    // (Memo1.Lines[0] := 'x'). False where the context has no such thing.
    virtual bool AssignIndexed(const QStringList& path, const QVariantList& indices, const QVariant& value)
    {
        Q_UNUSED(path); Q_UNUSED(indices); Q_UNUSED(value);
        return false;
    }
    // Whether `name` is one of the report's objects (a value such as Sender, or a cast of
    // it, stands for the object it names).
    virtual bool ReportObject(const QString& name) { Q_UNUSED(name); return false; }
    // Script only: a member of an object the script made, reached from an element or a
    // type cast (Liste[i].Adet, TKalem(Liste[i]).Adet). False where `object` is none.
    virtual bool ObjectMember(const QVariant& object, const QString& name, QVariant& value)
    {
        Q_UNUSED(object); Q_UNUSED(name); Q_UNUSED(value);
        return false;
    }
    // Something an expression went on over (a NULL date printed empty): the report's
    // warnings say it once.
    virtual void Note(const QString& message) { Q_UNUSED(message); }
    // Something a script went on past (a member of a layout object the report cannot
    // carry out): the report's warnings say it once, as it stands.
    virtual void Warn(const QString& message) { Note(message); }
};

// Evaluates a parsed expression; throws EFrxError (undefined name, type mismatch,
// division by zero, unknown function).
QVariant FrxEvaluate(const TFrxExpr& expr, IFrxEvalContext& context);

// A binary operator on two values, as in an expression ("=", "+", "IN", ...).
QVariant FrxBinary(const QString& op, const QVariant& a, const QVariant& b);

// Value helpers shared by the engine.
bool FrxIsNumber(const QVariant& v);
bool FrxToBool(const QVariant& v);
double FrxToDouble(const QVariant& v);

// Names the layouts use as constants (True, clRed, fsBold, ...).
bool FrxConstant(const QString& name, QVariant& value);
