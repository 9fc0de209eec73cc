#pragma once
// The list query of the standard ADO form: the filter boxes with their typed operator
// prefixes, the group tab, the user's extra condition and the sort column become one
// SELECT. Every value goes through the shared filter renderer; the extra condition is
// parsed by a small grammar into the same filter tree, so no typed text reaches the
// database as SQL.
#include "FilterSql.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// A typed extra condition the grammar does not accept; position is 1-based.
class EExtraFilterError : public EFilterError {
public:
    EExtraFilterError(const QString& text, int position)
        : EFilterError(QStringLiteral("Ek filtre %1. karakterde okunamadı: %2").arg(position).arg(text)),
          m_position(position)
    {
    }
    int position() const { return m_position; }

private:
    int m_position;
};

// The extra condition as a filter tree: comparisons (=, <>, !=, <, <=, >, >=), [NOT]
// LIKE, [NOT] IN (literals), IS [NOT] NULL, [NOT] BETWEEN .. AND .., AND/OR/NOT and
// parentheses over the given fields (plain or bracketed names) and string and number
// literals. Anything else (";", comments, sub-selects, functions, unknown names) throws
// EExtraFilterError. An empty text gives an empty tree.
TFilterNode ParseExtraFilter(const QString& text, const QList<TFilterField>& fields);

// One filter box: the operator typed before the value (">=", "<=", "<>", "<", "=", ">")
// and the value. A text box without an operator searches from the start of the column;
// a date means the whole day. Returns an empty tree for an empty box.
TFilterNode BoxCondition(const TFilterField& field, const QString& text);

struct TStdAdoQuery {
    QString table;
    QStringList columns;                      // empty: "*"
    bool distinct = false;
    QString top;                              // the standing row limit ("" = none)
    QString eFilter;                          // the form's own condition (program text)
    QString eOrder;                           // the form's own order (program text)
    QList<QPair<QString, QString>> boxes;     // field, typed text
    QString tabField, tabCaption;             // the group tab
    TFilterNode extra = TFilterNode::Group(TFilterGroup::And, {});   // the parsed extra condition
    QString sortField;                        // the explicit sort column, "" for none
    QStringList nameSearchFields;             // the box of the first searches all of them anywhere
};

struct TStdAdoSelect {
    QString sql;
    QString allFilter;                        // the WHERE text
    bool topKept = true;                      // no box or tab condition cleared the limit
};

// The SELECT of the list. Boxes whose value does not fit their column give no condition.
// Throws EFilterError for a field the renderer does not know.
TStdAdoSelect BuildStdAdoSelect(const TStdAdoQuery& q, const QList<TFilterField>& fields, SqlDialect dialect);

// The sort column after a title click: the same column again clears the sort; the
// account code column sorts by the code.
QString ToggleSortField(const QString& current, const QString& clicked);

// A record count as the count line shows it: the whole number with thousands separators.
QString ListCountText(qint64 count);
