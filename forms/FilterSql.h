#pragma once
// The list filter as a tree, and its one translation into the WHERE text of a dataset.
//
// The grids never filter rows themselves: whatever the user sets (the filter row, the
// filter builder, a record form's typed conditions) becomes a TFilterNode tree, and
// TFilterRenderer writes it as SQL for the dataset to compose into its SELECT. The
// renderer is the only place that turns a user's value into SQL text:
//   - identifiers only from the fields it was given (the dataset's fields and lookup
//     definitions), each bracketed with "]" doubled;
//   - text through SqlQuote (with N'' on the server), LIKE wildcards other than the
//     grid's "%" made to match themselves;
//   - numbers parsed and written back with a decimal point;
//   - dates and times as the engine's literals;
//   - Booleans as 1/0 comparisons.
// A value that does not fit its field's type is refused with EFilterValueError: the
// caller shows the message and keeps the list as it was.
#include "DDField.h"
#include "DbTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <stdexcept>

class TDDSet;

enum class TFilterGroup { And, Or, NotAnd, NotOr };

enum class TFilterOp {
    Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Like, NotLike, Between, NotBetween, In, NotIn,
    IsNull, IsNotNull
};

struct TFilterNode {
    bool isGroup = false;
    // Group.
    TFilterGroup group = TFilterGroup::And;
    QList<TFilterNode> children;
    // Condition.
    QString field;
    TFilterOp op = TFilterOp::Equal;
    QVariantList values;   // one value; two for ranges; any number for in-lists

    static TFilterNode Group(TFilterGroup kind, QList<TFilterNode> children);
    static TFilterNode Cond(const QString& field, TFilterOp op, const QVariantList& values = {});
    static TFilterNode Cond(const QString& field, TFilterOp op, const QVariant& value);
    bool isEmpty() const { return isGroup && children.isEmpty(); }
};

// What the renderer knows of a field it may name.
struct TFilterField {
    QString name;
    TFieldType type = TFieldType::ftString;
    bool timeOfDay = false;     // shown "HH:MM": compared on hours and minutes
    // Lookup fields: the key field of this dataset, the lookup table, its key and result.
    // A key of several fields is a ";" list on both sides, paired in order; it needs this
    // dataset's own table, whose row the condition then names.
    bool lookup = false;
    QString keyField;
    QString lookupTable;
    QString lookupKey;
    QString lookupResult;
    QString ownTable;
    TFieldType lookupResultType = TFieldType::ftString;
};

struct TFilterOptions {
    SqlDialect dialect = SqlDialect::SqlServer;   // the form of date and time literals
    // Text conditions search from the start: "Ali" finds "Ali%"
    bool completeWildcard = true;
    // Fields whose text search matches anywhere ("%Ali%")
    QStringList containsFields;
    // Whole float and currency values compare the whole part (CAST(F AS INT) = 12)
    bool castFloatToInt = true;
};

class EFilterError : public std::runtime_error {
public:
    explicit EFilterError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};
// A value that does not fit its field.
class EFilterValueError : public EFilterError {
public:
    using EFilterError::EFilterError;
};

class TFilterRenderer {
public:
    TFilterRenderer(QList<TFilterField> fields, TFilterOptions options);
    // The fields of a dataset: data fields by their type, lookup fields with their
    // single-key definition (a lookup over several keys is left out).
    static QList<TFilterField> FieldsOf(const TDDSet& dataSet, const QStringList& timeOfDayFields = {});

    // The SQL text of the tree; empty for an empty tree. Throws EFilterError for an
    // unknown field or a refused value.
    QString Render(const TFilterNode& root) const;

    const TFilterOptions& options() const { return m_options; }

private:
    QString renderNode(const TFilterNode& node, bool top) const;
    QString renderCond(const TFilterNode& c) const;
    QString renderValueCondition(const QString& column, const TFilterField& f, TFieldType type, TFilterOp op,
                                 const QVariantList& values, bool contains) const;
    const TFilterField& fieldOf(const QString& name) const;

    QList<TFilterField> m_fields;
    TFilterOptions m_options;
};

// Bracketed identifier, "]" doubled.
QString FilterIdent(const QString& name);
// A number as a user types it: the locale's own form ("12,5" where the comma is the
// decimal mark), or digits with "." or "," as the decimal mark; no group separators,
// exponents, words or operators. False when the text is no such number.
bool ParseFilterNumber(const QString& text, double* value);
// The number as SQL text: whole numbers without a fraction, others with a decimal point.
QString FilterNumberText(double value);
// The date of a filter value: a date, a date-time, "dd.MM.yyyy" or "yyyy-MM-dd"; invalid when none.
QDate FilterDateValue(const QVariant& v);
