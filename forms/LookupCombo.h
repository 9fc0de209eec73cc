#pragma once
// The program's one look-up box. Its list is the rows of a dataset, in one or more
// columns, one of them shown when the box is closed; a row's key is one field or several
// ("KOD;SUBE"). Unbound, the box only tells which key is chosen. Bound to fields of a
// dataset, it shows the row whose key those fields hold, follows the dataset as it
// scrolls or changes, and writes the chosen row's key into them.
#include <QComboBox>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QKeyEvent;
class TDDSet;

struct TLookupColumn {
    QString field;
    QString caption;     // empty: the field name
    int width = 0;       // 0: fitted
};

struct TLookupProperties {
    QString keyField;             // one field, or several separated by ";"
    QList<TLookupColumn> columns;
    int listFieldIndex = 0;       // the column the closed box shows
    int dropDownWidth = 0;        // 0: the box's width, or fitted with dropDownAutoSize
    bool dropDownAutoSize = false;
    bool clearKeyOnDelete = false;
    bool gridMode = false;        // the list shows column titles
};

class TLookupCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TLookupCombo(const TLookupProperties& properties, QWidget* parent = nullptr);
    explicit TLookupCombo(QWidget* parent = nullptr);
    const TLookupProperties& Properties() const { return m_props; }

    // --- The list
    // Reads the rows of the dataset's current view now (opened when closed and closed
    // again); its position is not moved.
    void Fill(TDDSet* dataSet);
    // A list read again at every drop-down (and by RefillList): for lists whose rows
    // change while the box is open, like the constants of a section.
    void SetListSource(TDDSet* listDataSet);
    // The same with a key and one shown field.
    void SetListSource(TDDSet* listDataSet, const QString& keyField, const QString& listField);
    TDDSet* ListDataSet() const { return m_list; }
    void RefillList();

    // --- The binding
    // The chosen row's key goes into these fields (one per key field, in order); the
    // first is the "DataField" property the forms' key handling reads.
    void SetDataSource(TDDSet* dataSet, const QStringList& fields);
    void SetDataSource(TDDSet* dataSet, const QString& field) { SetDataSource(dataSet, QStringList{field}); }
    TDDSet* DataSet() const { return m_ds; }
    QString DataField() const { return m_dataFields.value(0); }
    QStringList DataFields() const { return m_dataFields; }

    // The key: bound, what the bound fields hold; unbound, the chosen row's. One value
    // for a one-field key, a list for several.
    QVariant KeyValue() const;
    // Bound: writes the key into the fields (the dataset goes into edit). Unbound:
    // chooses the row with that key. False when no row of the list has it.
    bool SetKeyValue(const QVariant& key);
    // Empties the key (the Delete key where the box clears).
    void ClearValue();
    // Shows the row of the bound fields' key (nothing chosen when no row has it).
    void ShowFieldValue();
    // The text of a column of the row shown.
    QString ColumnText(int column) const;

    // Hooks of the owner: entering the box, before its list drops down, and keys
    // (true when the key is used up).
    std::function<void()> OnEnter;
    std::function<void()> OnDropDown;
    std::function<bool(QKeyEvent*)> OnKeyDown;

    void showPopup() override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setColumns(const QList<TLookupColumn>& columns);
    QStringList keyFields() const;
    int rowOfKey(const QVariantList& key) const;
    void writeKey(const QVariantList& key);

    TLookupProperties m_props;
    QPointer<TDDSet> m_ds;
    QPointer<TDDSet> m_list;
    QStringList m_dataFields;
    bool m_quiet = false;   // filling or showing: a change of row is not the user's
};
