#pragma once
// Solar (Persian) date pickers. While the solar calendar is on, the list forms and the
// dialogs show a picker in place of each of their date editors: the user reads and types
// the solar date ("1403.01.01"), and the hidden editor (or the record's field behind a
// data-aware one) receives the Gregorian date.
//
// A data-aware date editor is a QDateTimeEdit marked with SetDataAware whose "DataField"
// property names the field of the form's record dataset.
#include <QDate>
#include <QLineEdit>

class TFormML;

class TSolarDatePicker : public QLineEdit {
    Q_OBJECT
public:
    explicit TSolarDatePicker(QWidget* parent = nullptr);

    // The field (data-aware editor) or the editor's name (plain editor) it stands for.
    QString TextHint;

    // The Gregorian date of the typed solar date; invalid when the text is empty or no date.
    QDate Date() const;
    // Shows the solar date; an invalid date or one before the calendar's first day
    // shows an empty text.
    void SetDate(const QDate& date);

signals:
    void exited();

protected:
    void focusOutEvent(QFocusEvent* e) override;
};

// The base forms' creation step: a picker over every visible date editor of the form,
// appended to its SemsiTakvim; the editor is hidden.
void CreateSolarPickers(TFormML& form);
// The base forms' show step: pickers over fields of the record dataset show the
// field's date.
void FillSolarPickers(TFormML& form);
