#pragma once
// The text-layout interpreter: fills the lines of a ".RPF"/".LST"/".RPR" layout from a
// header dataset, a detail dataset and the program's values. The runner (RpfRunner.h)
// loads the file and routes the result; this class does the filling, one line at a
// time, on a run state shared by the steps.
//
// Layout language in short: "<027015>" printer codes; "[NAME]" placeholders whose
// bracketed span is the width of the value, with marks in front for alignment and
// decimals; a line after ">>>>>>>>>>>>>>>" is SQL that gives the detail dataset; one
// line in "{...}" is the detail template, repeated per row with groups, sub-groups,
// numbering, computed columns and totals.
#include "Abort.h"
#include "PrintOutcome.h"
#include "TextLayoutText.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TDDSet;
class TField;

// Ends a layout run after the user was told why (missing layout, a missing field the
// user did not want to skip). It is the silent abort, so every entry point swallows it
// as before; a caller that wants to know what became of the output reads Outcome.
class ETextLayoutAbort : public EAbort {
public:
    explicit ETextLayoutAbort(const QString& reason) : Outcome(TPrintOutcome::Failed(reason)) {}
    TPrintOutcome Outcome;
};

// What the interpreter takes from outside and a test may replace.
struct TTextLayoutHooks {
    // The clock for "GTARIH" and "BUSAAT". Unset: the current time.
    std::function<QDateTime()> Now;
    // The criteria clause of the open report criteria form, empty when none: the inline
    // SQL of a layout gets it after every WHERE, as the report's own SQL did.
    std::function<QString()> CriteriaClause;
};
TTextLayoutHooks& TextLayoutHooks();

// One placeholder of a layout line, parsed from its span.
struct TLayoutPlaceholder {
    enum class TKind { Field, RowNumber, Computed, Difference };

    int Start = 0;           // index of "[" in the line
    int Width = 0;           // span length, brackets included
    QString Name;            // what is left after the marks and the blanks
    TKind Kind = TKind::Field;
    TSpanAlign Align = TSpanAlign::Left;
    int Decimals = -1;       // -1: from the field type
    double Scale = 1.0;      // "*M" / "/M"
    bool Words = false;      // "%" (header only)
    // Detail marks.
    bool Group = false;      // "^"
    bool SubGroup = false;   // "_"
    bool Totalled = false;   // "~d", "+", "$", "€"
    bool GrandTotalled = false;   // totalled in the grand totals line too ("€" is not)
    bool BA = false;         // " (B)" / " (A)" / " (-)" after computed values
    int ColA = 0;            // computed and difference columns (1-based)
    int ColB = 0;
    QChar Op;
};

TLayoutPlaceholder ParseHeaderPlaceholder(const QString& span);
TLayoutPlaceholder ParseDetailPlaceholder(const QString& span);

// "{" and "}" both in the line.
bool IsDetailTemplate(QStringView line);
// A line holding the SQL marker (fifteen ">").
bool IsSqlMarkerLine(QStringView line);

class TTextLayoutRun {
public:
    TTextLayoutRun(QStringList lines, TDDSet* header, TDDSet* detail, const QString& layoutName);

    // The shared run state: the layout's lines, filled in place.
    TLayoutLines Lines;
    int I = 0;
    TDDSet* Header = nullptr;
    TDDSet* Detail = nullptr;
    QString LayoutName;

    // All lines in order: the SQL step, then printer codes and header placeholders of
    // every line, and the detail expansion of the template line. Whether a line is the
    // template is decided on the layout line before it is filled, so a "{" or "}" in a
    // header value never makes one.
    void Run();

    // The steps, each on line I.
    // Removes the marker and the SQL line after it, runs the SQL into FSDM->q and
    // takes it as the detail dataset (unchanged when the query failed).
    void SqlStep();
    void ConvertPrinterCodes();
    void FillHeaderLine();
    // Replaces the template at I with its rows, footers and totals; I ends on the
    // line left in the template's place.
    void ExpandDetailLine();

    // Rows the last detail expansion wrote.
    int RowsWritten() const { return m_rowsWritten; }

private:
    friend struct TDetailExpansion;

    QString headerValue(const TLayoutPlaceholder& ph, bool& isNumber) const;
    // Asks about a missing detail field the first time in the run; throws
    // ETextLayoutAbort unless the user wants to go on.
    void missingDetailField(const QString& name);

    bool m_skipMissingFields = false;
    int m_rowsWritten = 0;
};

// Whether a field name asks for the hours-and-minutes display ("SAAT"/"TIME").
bool IsTimeFieldName(const QString& name);
// "HH:MM" of a field: the display form for a date-time field, else the five characters
// starting two before the first ":" of its text.
QString TimeFieldText(const TField& field);
