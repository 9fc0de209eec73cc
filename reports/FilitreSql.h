#pragma once
// The SQL work of the report criteria form, as plain functions over texts: the report
// macros, the refusals, the criteria clause put after every WHERE of the report's SQL,
// grouping and ordering. Everything a user types reaches the SQL only through here:
// field names only from the report's own field list, numbers and dates parsed and
// written by the program, texts quoted, and the free extra conditions only when they
// stay a condition (see CheckExtraConditions).
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

// A refused criterion or report; the text is what the user is told.
class ECriteriaError : public std::runtime_error {
public:
    explicit ECriteriaError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// --- Macros ----------------------------------------------------------------------------------

// Every "BUGUN" (as written) becomes the program date literal; without the server, every
// "DATEDIFF(d" gets its d in double quotes; then every double quote becomes an
// apostrophe and every "*" right before an apostrophe a "%" (LIKE 'AHMET*').
QString ExpandSqlMacros(const QString& sql, const QString& programDateLiteral, bool sqlServerMode);
// The active-period values of the accounting module (code 128), ignoring case.
QString ExpandPeriodMacros(const QString& sql, int month, int year, int firmId);
// A query: "SELECT" starting at one of the first four characters, or "TRANSFORM" at
// one of the first nine (upper-cased). Anything else is a statement to execute.
bool IsReportQuery(const QString& sql);
// Whether a ";" outside literals, names and comments is followed by more text: a second
// statement that would run with the first.
bool HasFurtherStatements(const QString& sql);

// --- Refusals --------------------------------------------------------------------------------

// The message that refuses the report's SQL, empty when it may run: "USER" or "CONFIG"
// anywhere, or a folio, daily-management or department list without its list right
// (asked through hasListRight with the right's form name).
QString ReportSourceRefusal(const QString& sourceSql, const std::function<bool(const QString&)>& hasListRight);

// --- Values ----------------------------------------------------------------------------------

// The listed field the typed name stands for (the list's spelling; letter case ignored).
// ECriteriaError when it is not in the list.
QString ListedField(const QStringList& fields, const QString& typed);
// A number typed in the program's format ("," or "." before the decimals, no thousands
// separators, an optional sign) written with "."; ECriteriaError otherwise.
QString NumberValueSql(const QString& typed);
// A date: "BUGUN" (any case) stays the macro, anything else is read as dd.mm.yyyy and
// written as the engine's date literal; ECriteriaError when it is no date.
QString DateValueSql(const QString& typed);
// A text value quoted. The run turns double quotes into apostrophes and "BUGUN" into a
// quoted date, which would end the literal early: such values are refused.
QString TextValueSql(const QString& typed);

// The free extra conditions as they stand, when they stay one condition: literals and
// [names] closed, parentheses balanced, and outside literals no ";", "--", "/*" and none
// of INSERT UPDATE DELETE DROP ALTER CREATE EXEC EXECUTE MERGE TRUNCATE GRANT INTO UNION.
// Checked both as typed and as the run's macros leave it. ECriteriaError otherwise.
QString CheckExtraConditions(const QString& text, const QString& programDateLiteral, bool sqlServerMode);

// The expression behind a select alias ("A.KODU" for KOD in "SELECT A.KODU AS KOD, ..."):
// the text between the "," or "SELECT" before "AS <field>" and the alias, without
// blanks; the field itself when the SQL gives it no alias.
QString AliasExpression(const QString& sourceSql, const QString& field);

// --- Grouping and ordering -------------------------------------------------------------------

// An ORDER BY list of listed fields, each with an optional ASC or DESC, in the listed
// spelling and through the alias rule; ECriteriaError otherwise.
QString OrderByListSql(const QString& sourceSql, const QStringList& fields, const QString& typed);
// The ordering with the group field first: the field when the ordering is empty, else
// "field," + ordering unless the field is in it already.
QString OrderWithGroupFirst(const QString& order, const QString& groupField);
// The band line with its group mark moved to the field's mark: the first "^" removed,
// then "^" put right after the "[" in front of the field's first occurrence.
QString MoveGroupMark(const QString& bandLine, const QString& groupField);

// --- The criteria clause ---------------------------------------------------------------------

struct TCriteriaRow {
    QString Field;   // as typed in the row's field box
    QString First;
    QString Last;
    int Joiner = 0;  // 0 "Ve" (AND), anything else "Veya" (OR)
};

struct TCriteriaInput {
    QString SourceSql;        // the report's SQL as read
    QString TemplateText;     // the template with the ":N" / ":D" marks
    QStringList Fields;       // the report's field list
    QList<TCriteriaRow> Rows;
    QString BranchClause;     // the branch condition the clause starts with, or empty
    QString ExtraConditions;  // checked by CheckExtraConditions before
    QString OrderBy;          // checked by OrderByListSql before; empty: as the report says
};

struct TCriteriaSql {
    QString Sql;          // the report's SQL with the clause and the ordering
    QString Clause;       // what went after every WHERE (EkSQL)
    QString Conditions;   // " Koşullar : F: v1 .. v2, ..." for the report heading
};

// Builds the statement. Rows without a field or without both values are skipped; both
// values give BETWEEN, the first alone >=, the last alone <=. The clause goes after the
// character that follows every "WHERE" (as written, subqueries too); a statement without
// WHERE gets none. ECriteriaError for a field off the list or a bad value.
TCriteriaSql BuildCriteriaSql(const TCriteriaInput& input);
