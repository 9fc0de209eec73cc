/*
 * Puts a solar date box in the place of each visible date editor while the Gregorian date stays in
 * the editor or in the record. CreateSolarPickers runs first: it builds, wires and places the
 * pickers and lists them in SemsiTakvim, which FillSolarPickers later walks to show the record's
 * dates. TextHint links the two steps, as both the fill and the exit handler find the record's
 * field by it. Typed text travels back when a picker loses the focus.
 */
#include "SolarPickers.h"

#include "DDField.h"
#include "DDSet.h"
#include "FormML.h"
#include "Messages.h"
#include "PersianDate.h"
#include "SqlHelpers.h"

#include <QDateTimeEdit>
#include <QLayout>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {

// The picker shows the date with dots; a typed "/" is read as well.
const QRegularExpression kSolarText(QStringLiteral(R"(^\s*(\d{1,4})[./](\d{1,2})[./](\d{1,2})\s*$)"));

QString solarText(const QDate& date)
{
    if (!date.isValid())
        return QString();
    try {
        return PersianDateToStr(date).replace(QLatin1Char('/'), QLatin1Char('.'));
    } catch (const EConvertError&) {
        // A cleared editor holds a date before the calendar's first day: nothing to show.
        return QString();
    }
}

void placeOver(QWidget* editor, TSolarDatePicker* picker)
{
    QWidget* parent = editor->parentWidget();
    if (parent && parent->layout() && parent->layout()->indexOf(editor) >= 0) {
        // replaceWidget hands the old layout item back to the caller, hence the delete; the editor
        // itself lives on, hidden.
        delete parent->layout()->replaceWidget(editor, picker);
    } else if (parent && parent->layout()) {
        // The editor sits in a nested layout of its parent.
        for (QLayout* l : parent->findChildren<QLayout*>())
            if (l->indexOf(editor) >= 0) {
                delete l->replaceWidget(editor, picker);
                break;
            }
    }
    // Without a layout this is what places the picker; inside one the layout sets the geometry
    // again.
    picker->setGeometry(editor->geometry());
    editor->hide();
    picker->show();
}

// A data-aware editor's picker: a typed date goes into the record's field.
void SolarPickerExit(TFormML& form, TSolarDatePicker* picker, QDateTimeEdit* editor)
{
    // An empty picker leaves the field's date as it is.
    if (picker->text().trimmed().isEmpty())
        return;
    const QDate date = picker->Date();
    if (!date.isValid())
        return;
    editor->setDate(date);
    TDDSet* record = form.TRecDDSET;
    if (!record || !record->Active())
        return;
    TField* field = record->FindField(picker->TextHint);
    if (!field)
        return;
    // A browsing record must enter the edit state before its field is set; one being edited or
    // inserted keeps its state.
    if (record->State() == TDataSetState::dsBrowse)
        record->Edit();
    field->SetValue(QDateTime(date, QTime(0, 0)));
}

} // namespace

TSolarDatePicker::TSolarDatePicker(QWidget* parent)
    : QLineEdit(parent)
{
    // Unfinished input such as "1403." has to pass, since a validator refuses each key that breaks
    // its pattern. Whether the text is a whole date is decided in Date().
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral(R"(^\d{0,4}([./]\d{0,2}([./]\d{0,2})?)?$)")), this));
    setPlaceholderText(QStringLiteral("yyyy.mm.dd"));
}

QDate TSolarDatePicker::Date() const
{
    const QRegularExpressionMatch m = kSolarText.match(text());
    if (!m.hasMatch())
        return QDate();
    // "1403/1/1" and "1403.01.01" both arrive here as 1403, 1, 1.
    return SolarToGregorian(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

void TSolarDatePicker::SetDate(const QDate& date) { setText(solarText(date)); }

void TSolarDatePicker::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    emit exited();
}

void CreateSolarPickers(TFormML& form)
{
    // isVisibleTo tells whether the editor would show with the form, so the test also works before
    // the form is on screen.
    for (QDateTimeEdit* editor : form.findChildren<QDateTimeEdit*>()) {
        // Time editors show no date.
        if (!editor->isVisibleTo(&form) || !(editor->displayedSections() & QDateTimeEdit::DateSections_Mask))
            continue;
        auto* picker = new TSolarDatePicker(editor->parentWidget());
        form.SemsiTakvim.append(picker);
        const QString fieldName = editor->property("DataField").toString();
        if (IsDataAware(editor) && !fieldName.isEmpty()) {
            picker->setObjectName(QStringLiteral("PERS_") + editor->objectName());
            picker->TextHint = fieldName;
            QObject::connect(picker, &TSolarDatePicker::exited, &form, [&form, picker, editor] {
                RunGuarded([&] { SolarPickerExit(form, picker, editor); });
            });
        } else {
            picker->TextHint = editor->objectName();
            picker->SetDate(editor->date());
            // Both ways between the plain editor and its picker.
            QObject::connect(picker, &TSolarDatePicker::exited, editor, [picker, editor] {
                const QDate date = picker->Date();
                if (date.isValid())
                    editor->setDate(date);
            });
            // SetDate emits no exited(), so the way from picker to editor and back ends here.
            QObject::connect(editor, &QDateTimeEdit::dateChanged, picker,
                             [picker](const QDate& date) { picker->SetDate(date); });
        }
        placeOver(editor, picker);
    }
}

void FillSolarPickers(TFormML& form)
{
    TDDSet* record = form.TRecDDSET;
    if (!record || !record->Active())
        return;
    for (const QPointer<QWidget>& w : form.SemsiTakvim) {
        auto* picker = qobject_cast<TSolarDatePicker*>(w.data());
        if (!picker || picker->TextHint.isEmpty())
            continue;
        TField* field = record->FindField(picker->TextHint);
        // A null field leaves the picker's text unchanged.
        if (!field || field->IsNull())
            continue;
        picker->SetDate(field->AsDateTime().date());
    }
}
