#pragma once
// Rows copied from a spreadsheet (tab-separated text) written into a list's table.
//
// Each value goes through its field's type (the dataset converts it and refuses a text
// that is no value of that type) and is written by the dataset's own statements with
// bound values. The whole paste is one transaction: a row that fails is named by its
// line number and nothing of it is written; the user then chooses to skip the failing
// rows (the rest is written) or to stop, which rolls the whole paste back.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class TDDSet;

// A line split into cells: at most 50 cells of at most 100 characters each.
QStringList SplitPastedLine(const QString& line);

// One visible column of the target view, in view order.
struct TPasteColumn {
    QString field;
    QString caption;
};

struct TPasteImportSteps {
    // Starts the new row (the form's add command); false when it did not start one.
    std::function<bool()> addRow;
    // Saves the row (the form's save command or the dataset's post).
    std::function<void()> saveRow;
    // Before each line while header cells match no field: the question's answer
    // (false stops the import, keeping the rows written so far).
    std::function<bool(const QStringList& unmatched)> continueWithoutFields;
    // After a row failed and before any skipping was chosen: true skips the failing
    // rows from here on, false rolls the whole paste back.
    std::function<bool(int line, const QString& message)> skipFailingRows;
    // After each line: the line's index counted from 0 and the number of lines.
    std::function<void(int index, int count)> progress;
    // The product id of a product name ("Stok Adı"/"Stok Kodu" headers on STOKID);
    // invalid when there is none.
    std::function<QVariant(const QString& name)> productId;
};

struct TPasteImportResult {
    int written = 0;
    QList<QPair<int, QString>> skipped;   // line number (from 1) and the failure
    bool cancelled = false;               // stopped by the user at an unmatched-field question
};

// The header cell's field of the dataset: by field name, else by display name, else by
// the caption of a column; empty when none.
QString MatchPasteHeader(const TDDSet& dataSet, const QList<TPasteColumn>& columns, const QString& header);

// Imports the text's lines into the open dataset. Rises (std::runtime_error naming the
// line's number and failure) after rolling the paste back when a row fails and the
// user does not skip it.
TPasteImportResult ImportPastedRows(TDDSet& dataSet, const QList<TPasteColumn>& columns, const QString& text,
                                    bool withHeader, const TPasteImportSteps& steps);

// "Aşağıdaki alanlar bulunamadı. ..." with the unmatched names.
QString UnmatchedFieldsQuestion(const QStringList& unmatched);
// "<line>. satır aktarılamadı: <failure>".
QString PasteRowFailureText(int line, const QString& message);
