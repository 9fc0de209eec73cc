#pragma once
// Controls of a record page bound to one field of a dataset: they show the current
// row's value, follow the dataset as it scrolls or changes, and write a changed value
// back (putting the dataset into edit first).
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QString>

class TDDSet;
class TField;
class TFieldBinder;

// A record page's box and check box: bound to their field by a field binder of their
// own (TFieldBinder::RecordEdit, RecordCheck).
class TDBFieldEdit : public QLineEdit {
    Q_OBJECT
public:
    TDBFieldEdit(TDDSet* dataSet, const QString& field, QWidget* parent = nullptr);
    QString FieldName() const { return m_field; }
    // Reads the current row's value.
    void Reload();

private:
    QString m_field;
    TFieldBinder* m_binder;
};

class TDBFieldCheck : public QCheckBox {
    Q_OBJECT
public:
    TDBFieldCheck(TDDSet* dataSet, const QString& field, QWidget* parent = nullptr);
    QString FieldName() const { return m_field; }
    void Reload();

private:
    QString m_field;
    TFieldBinder* m_binder;
};

// A lookup field's box: the lookup dataset's result values listed; choosing one sets the
// key fields of the row to that entry's keys, the Delete key empties them.
class TLookupCombo;
TLookupCombo* NewLookupFieldCombo(TDDSet* dataSet, const QString& field, QWidget* parent = nullptr);
