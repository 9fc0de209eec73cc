#pragma once
// Data-aware editors of the record pages (plain editors bound to fields, look-up combo
// boxes), and the constants look-ups: a
// combo whose list is the program's constants dataset TSABITLER (table OPTIONS of the
// setup database) offers only the constants of its own section, the bound dataset's
// name, "." and the bound field's name in upper case; F3 opens the constants list to
// pick or add one.
#include "LookupCombo.h"

#include <QComboBox>
#include <QPointer>
#include <QString>
#include <functional>

class QAbstractButton;
class QCheckBox;
class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class TDDSet;

// The dataset in edit for a change of the current row made on a record page: a row in
// browse is edited, an empty dataset gets its first row appended.
void BeginRecordEdit(TDDSet* ds);

// Binds editors to fields of one dataset: each shows its field's value of the current
// row and follows the dataset as it scrolls or changes. A plain editor writes as it is
// typed into (putting the dataset into edit); a record page's editor writes once it is
// left (see RecordEdit).
class TFieldBinder : public QObject {
    Q_OBJECT
public:
    explicit TFieldBinder(TDDSet* dataSet, QObject* parent = nullptr);
    QLineEdit* Edit(QLineEdit* editor, const QString& field);
    QPlainTextEdit* Memo(QPlainTextEdit* editor, const QString& field);
    // A check box storing the two values.
    QCheckBox* Check(QCheckBox* box, const QString& field, const QVariant& on, const QVariant& off);
    // A combo box of fixed choices (text, stored value).
    QComboBox* Choice(QComboBox* box, const QString& field, const QList<QPair<QString, QVariant>>& choices);
    // Radio buttons, each storing its value.
    void Radio(const QList<QPair<QAbstractButton*, QVariant>>& buttons, const QString& field);
    // A record page's box: the field's text, written when editing ends (the dataset put
    // into edit, or a first row appended to an empty one); read-only where the field
    // cannot be written; left as typed while the person is still in it.
    QLineEdit* RecordEdit(QLineEdit* editor, const QString& field);
    // A record page's check box over a logical field, off where the field is read-only.
    QCheckBox* RecordCheck(QCheckBox* box, const QString& field);
    void Refresh();
    // The editor bound to the field (the first one); null when none.
    QWidget* EditorOf(const QString& field) const;

private:
    struct TBinding {
        QPointer<QWidget> editor;
        QString field;
        QVariant value;      // check box: on; radio: its value
        QVariant offValue;   // check box: off
        bool record = false; // a record page's editor (RecordEdit, RecordCheck)
    };
    void write(const QString& field, const QVariant& value);
    void show(const TBinding& b, const QVariant& value);
    void showRecord(const TBinding& b);
    void storeRecordEdit(QLineEdit* editor, const QString& field);
    void storeRecordCheck(const QString& field, bool on);
    QPointer<TDDSet> m_ds;
    QList<TBinding> m_bindings;
    bool m_showing = false;
};

// The program's constants dataset "TSABITLER" over OPTIONS of the setup database,
// ordered by NAME; made on first use, owned by the application.
TDDSet* ConstantsDataSet();
// "<DATASET>.<FIELD>" of a combo's binding, upper case.
QString ConstantsSection(const TLookupCombo& combo);
// The list condition of a section: its active, not deleted constants.
QString ConstantsFilter(const QString& section);
