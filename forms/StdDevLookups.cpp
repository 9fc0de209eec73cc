/*
 * Ties plain Qt editors to the fields of one dataset and supplies the dataset and filter text
 * behind the constants look-ups. Each binding is kept in a list; the dataset's signals lead to
 * Refresh, which fills the editors, while the editors' own signals lead to write or to the two
 * store methods, which put the dataset into edit and set the field. Both directions share the flag
 * m_showing: while it is set, a value being shown is not written back and a value being written is
 * not overwritten by the old one.
 */
#include "TextHelpers.h"
#include "StdDevLookups.h"

#include "DDField.h"
#include "DDSet.h"
#include "FSDM.h"
#include "FormML.h"
#include "Messages.h"
#include "SqlHelpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

// --- Editors bound to fields -----------------------------------------------------------------

void BeginRecordEdit(TDDSet* ds)
{
    // Any state other than browse is left alone, so an insert or edit already under way goes on
    // with the values entered so far.
    if (ds->State() == TDataSetState::dsBrowse) {
        if (ds->IsEmpty())
            ds->Append();
        else
            ds->Edit();
    }
}

TFieldBinder::TFieldBinder(TDDSet* dataSet, QObject* parent) : QObject(parent), m_ds(dataSet)
{
    // Scrolling, data and state changes all end in the same full Refresh. A binder made without a
    // dataset gets no signals and is refreshed only as editors are added or on request.
    if (m_ds) {
        connect(m_ds, &TDDSet::scrolled, this, &TFieldBinder::Refresh);
        connect(m_ds, &TDDSet::dataChanged, this, &TFieldBinder::Refresh);
        connect(m_ds, &TDDSet::stateChanged, this, &TFieldBinder::Refresh);
    }
}

QLineEdit* TFieldBinder::Edit(QLineEdit* editor, const QString& field)
{
    m_bindings.append({editor, field, {}, {}});
    // textEdited comes only from the user's typing, not from setText, so showing a value does not
    // start a write.
    connect(editor, &QLineEdit::textEdited, this, [this, field](const QString& text) { write(field, text); });
    Refresh();
    return editor;
}

QPlainTextEdit* TFieldBinder::Memo(QPlainTextEdit* editor, const QString& field)
{
    m_bindings.append({editor, field, {}, {}});
    // Unlike textEdited, textChanged also fires when Refresh sets the text; the m_showing test in
    // write stops that from putting the dataset into edit.
    connect(editor, &QPlainTextEdit::textChanged, this, [this, editor, field] { write(field, editor->toPlainText()); });
    Refresh();
    return editor;
}

QCheckBox* TFieldBinder::Check(QCheckBox* box, const QString& field, const QVariant& on, const QVariant& off)
{
    m_bindings.append({box, field, on, off});
    connect(box, &QCheckBox::toggled, this, [this, field, on, off](bool checked) { write(field, checked ? on : off); });
    Refresh();
    return box;
}

QComboBox* TFieldBinder::Choice(QComboBox* box, const QString& field, const QList<QPair<QString, QVariant>>& choices)
{
    for (const auto& [text, value] : choices)
        box->addItem(text, value);
    m_bindings.append({box, field, {}, {}});
    // activated comes only from a choice made by the user, so setCurrentIndex in show causes no
    // write. An index below 0 writes an invalid value, which clears the field.
    connect(box, QOverload<int>::of(&QComboBox::activated), this,
            [this, box, field](int index) { write(field, index >= 0 ? box->itemData(index) : QVariant()); });
    Refresh();
    return box;
}

void TFieldBinder::Radio(const QList<QPair<QAbstractButton*, QVariant>>& buttons, const QString& field)
{
    for (const auto& [button, value] : buttons) {
        button->setCheckable(true);
        button->setAutoExclusive(true);
        m_bindings.append({button, field, value, {}});
        connect(button, &QAbstractButton::toggled, this, [this, field, value = value](bool checked) {
            // Changing the choice toggles two buttons, the old one off and the new one on; only
            // the one switched on stores its value.
            if (checked)
                write(field, value);
        });
    }
    Refresh();
}

QLineEdit* TFieldBinder::RecordEdit(QLineEdit* editor, const QString& field)
{
    TBinding b{editor, field, {}, {}};
    b.record = true;
    m_bindings.append(b);
    connect(editor, &QLineEdit::editingFinished, this,
            [this, editor, field] { RunGuarded([&] { storeRecordEdit(editor, field); }); });
    Refresh();
    return editor;
}

QCheckBox* TFieldBinder::RecordCheck(QCheckBox* box, const QString& field)
{
    TBinding b{box, field, {}, {}};
    b.record = true;
    m_bindings.append(b);
    connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
        if (m_showing)
            return;
        RunGuarded([&] { storeRecordCheck(field, on); });
        // Shows the field again after the attempt, so a box whose value was not stored goes back
        // to the stored state.
        Refresh();
    });
    Refresh();
    return box;
}

void TFieldBinder::storeRecordEdit(QLineEdit* editor, const QString& field)
{
    TField* f = m_ds && m_ds->Active() ? m_ds->FindField(field) : nullptr;
    if (!f || !editor->isModified() || editor->isReadOnly())
        return;
    // Cleared before storing because Enter and then leaving the box both report the end of
    // editing; the second report finds nothing modified. It also lets the Refresh after a failure
    // replace the typed text, which showRecord would otherwise keep while the box has the focus.
    editor->setModified(false);
    if (f->AsString() == editor->text())
        return;
    // Entering edit or appending makes the dataset signal a change; with the flag set, Refresh
    // ignores it and the typed text survives until it is in the field.
    m_showing = true;
    try {
        BeginRecordEdit(m_ds);
        f->SetAsString(editor->text());
    } catch (...) {
        m_showing = false;
        Refresh();
        throw;
    }
    m_showing = false;
}

void TFieldBinder::storeRecordCheck(const QString& field, bool on)
{
    TField* f = m_ds && m_ds->Active() ? m_ds->FindField(field) : nullptr;
    if (!f || f->AsBoolean() == on)
        return;
    m_showing = true;
    try {
        BeginRecordEdit(m_ds);
        f->SetAsBoolean(on);
    } catch (...) {
        // The flag must be released before the exception leaves, or every later Refresh and write
        // would return at once.
        m_showing = false;
        throw;
    }
    m_showing = false;
}

void TFieldBinder::showRecord(const TBinding& b)
{
    const TField* f = m_ds && m_ds->Active() ? m_ds->FindField(b.field) : nullptr;
    if (auto* edit = qobject_cast<QLineEdit*>(b.editor.data())) {
        // What the person is typing stays until the box is left.
        if (edit->hasFocus() && edit->isModified())
            return;
        edit->setText(f ? f->AsString() : QString());
        edit->setReadOnly(!f || !f->IsData() || f->ReadOnly() || f->IsAutoInc() || f->Computed());
        edit->setModified(false);
    } else if (auto* check = qobject_cast<QCheckBox*>(b.editor.data())) {
        check->setChecked(f && !f->IsNull() && f->AsBoolean());
        check->setEnabled(f && !f->ReadOnly());
    }
}

QWidget* TFieldBinder::EditorOf(const QString& field) const
{
    for (const TBinding& b : m_bindings)
        if (b.field.compare(field, Qt::CaseInsensitive) == 0)
            return b.editor;
    return nullptr;
}

void TFieldBinder::write(const QString& field, const QVariant& value)
{
    if (m_showing || !m_ds)
        return;
    const bool was = m_showing;
    m_showing = true;   // entering edit must not put the old value back under the typing
    RunGuarded([&] {
        // A plain editor does not append a first row: on an empty dataset in browse the write is
        // dropped. BeginRecordEdit, used for record editors, does append.
        if (!m_ds->Active() || (m_ds->IsEmpty() && m_ds->State() == TDataSetState::dsBrowse))
            return;
        TField* f = m_ds->FieldByName(field);
        if (m_ds->State() == TDataSetState::dsBrowse)
            m_ds->Edit();
        // Emptied text becomes null in columns that are not text: "" typed for a number clears the
        // field, while "" in an ftString or ftWideString column is stored as an empty string.
        if (!value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isEmpty() &&
                                 f->DataType() != TFieldType::ftString && f->DataType() != TFieldType::ftWideString))
            f->Clear();
        else
            f->SetValue(value);
    });
    m_showing = was;
}

void TFieldBinder::show(const TBinding& b, const QVariant& value)
{
    QWidget* w = b.editor;
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        const QString text = value.isValid() ? value.toString() : QString();
        // Setting the same text again would move the cursor to the end while someone types, so
        // only a real difference is set.
        if (edit->text() != text)
            edit->setText(text);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
        const QString text = value.isValid() ? value.toString() : QString();
        if (memo->toPlainText() != text)
            memo->setPlainText(text);
    } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
        check->setChecked(value.isValid() && value.toString() == b.value.toString());
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        int at = -1;
        // Values are compared as text, so a stored number 1 finds the choice "1". The first match
        // wins; no match leaves -1, an empty selection.
        for (int i = 0; i < combo->count() && at < 0 && value.isValid(); ++i)
            if (combo->itemData(i).toString() == value.toString())
                at = i;
        combo->setCurrentIndex(at);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        const bool on = value.isValid() && value.toString() == b.value.toString();
        if (on || button->isChecked()) {
            // Qt refuses to uncheck the checked button of an exclusive group, so exclusivity is
            // lifted for the moment. Without this a null field would leave the former choice
            // standing.
            button->setAutoExclusive(false);
            button->setChecked(on);
            button->setAutoExclusive(true);
        }
    }
}

void TFieldBinder::Refresh()
{
    if (m_showing)
        return;
    m_showing = true;
    // An empty dataset that is inserting counts as having a row, so its editors are enabled and
    // show the new row's values.
    const bool any = m_ds && m_ds->Active() && (!m_ds->IsEmpty() || m_ds->State() != TDataSetState::dsBrowse);
    for (const TBinding& b : m_bindings) {
        if (!b.editor)
            continue;
        if (b.record) {
            showRecord(b);
            continue;
        }
        // A plain editor without its dataset is left as it is.
        if (!m_ds)
            continue;
        const TField* f = any ? m_ds->FindField(b.field) : nullptr;
        show(b, f && !f->IsNull() ? f->Value() : QVariant());
        b.editor->setEnabled(any);
    }
    m_showing = false;
}

// --- Constants look-ups ---------------------------------------------------------------------

TDDSet* ConstantsDataSet()
{
    // The QPointer falls back to null when the owning module is destroyed, and the next call then
    // makes a new dataset instead of returning a dead one.
    static QPointer<TDDSet> dataSet;
    if (!dataSet) {
        dataSet = new TDDSet(FSDM ? static_cast<QObject*>(FSDM) : static_cast<QObject*>(qApp));
        dataSet->setObjectName(QStringLiteral("TSABITLER"));
        dataSet->eTableName = QStringLiteral("OPTIONS");
        dataSet->eOrder = QStringLiteral("NAME");
    }
    // The setup connection of the run (tests build a new module per case).
    if (FSDM)
        dataSet->Connection = FSDM->DBSetup;
    return dataSet;
}

QString ConstantsSection(const TLookupCombo& combo)
{
    // A combo without a dataset gives a key that starts with the dot, such as ".BIRIM" for the
    // field BIRIM.
    const QString owner = combo.DataSet() ? combo.DataSet()->objectName() : QString();
    return StoredKey(owner + QLatin1Char('.') + combo.DataField());
}

QString ConstantsFilter(const QString& section)
{
    // StoredKey is applied here too, so a section that did not come from ConstantsSection is
    // brought to the same form before it is compared.
    return QStringLiteral("SECTION = ") + SqlQuote(StoredKey(section)) + QStringLiteral(" AND ACTIVE = 1 AND DELETED = 0");
}
