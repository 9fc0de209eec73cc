/*
 * Turns the criteria a user enters for a report into a bracketed SQL condition, and builds the
 * panel they are entered on. PrepareFilter has to run first: it opens the report's query for one
 * row to learn the fields, loads the grid layout and fills the field boxes. Choosing a field
 * rebuilds that row's two editors to suit the field's type or its column's editor properties.
 * GetWhere then gathers the rows, the free condition and the hotel list into a
 * TPanelCriteriaInput, and CriteriaWhere builds the text without touching a widget. The report and
 * the grid view can be shared between panels, while the query and field list are set up per panel.
 */
#include "FrmFilter.h"

#include "DDSet.h"
#include "FrxReport.h"
#include "Messages.h"
#include "ReportSqlHelper.h"
#include "SqlHelpers.h"
#include "StdAdoQuery.h"
#include "ZenkoraDB.h"
#include "SqlDialectOps.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QFrame>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

// --- The WHERE text ----------------------------------------------------------------------

namespace {

// A string of blanks counts as empty, but 0 and false do not, so "= 0" and an unchecked box remain
// usable criteria.
bool isEmptyValue(const QVariant& v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

// Dates get a fixed day-first form, so 5 March 2024 becomes "05.03.2024" whatever the system
// locale; the text editors and the error messages use the same form.
QString valueText(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    return v.toString();
}

// Never returning is part of the contract: boolOf ends in this call without a return value of its
// own.
[[noreturn]] void refuse(const TPanelCriteriaRow& row, const QVariant& v, const QString& what)
{
    // The three texts go into one arg call, which fills the places in a single pass; with chained
    // calls a "%2" typed by the user would be taken for a place marker.
    throw EPanelCriteriaError(QStringLiteral("%1 alanı için \"%2\" kullanılamaz: %3").arg(row.field, valueText(v), what));
}

// Number variants are taken directly and other types are parsed from their text. Infinity and NaN
// are refused on the direct path because they cannot be written as an SQL number.
QString numberOf(const TPanelCriteriaRow& row, const QVariant& v)
{
    double d = 0;
    bool ok = false;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        d = v.toDouble(&ok);
        ok = ok && std::isfinite(d);
        break;
    default:
        ok = ParseFilterNumber(v.toString(), &d);
    }
    if (!ok)
        refuse(row, v, QStringLiteral("sayı bekleniyor"));
    return FilterNumberText(d);
}

// A check box delivers a real bool, while text has to be one of the listed Turkish or English
// words or a digit; anything else is refused rather than read as false.
QString boolOf(const TPanelCriteriaRow& row, const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    const QString s = v.toString().trimmed().toLower();
    if (s == QLatin1String("1") || s == QLatin1String("true") || s == QStringLiteral("evet"))
        return QStringLiteral("1");
    if (s == QLatin1String("0") || s == QLatin1String("false") || s == QStringLiteral("hayır"))
        return QStringLiteral("0");
    refuse(row, v, QStringLiteral("Evet/Hayır bekleniyor"));
}

QDate dateOf(const TPanelCriteriaRow& row, const QVariant& v)
{
    const QDate d = FilterDateValue(v);
    if (!d.isValid())
        refuse(row, v, QStringLiteral("tarih bekleniyor"));
    return d;
}

} // namespace

// Builds the condition of one row, without the operator that joins it to the others. The field's
// type picks the form, and a filled second value turns a single comparison into a range. A value
// that does not fit the type raises EPanelCriteriaError, and a type with no form here gives an
// empty string, which CriteriaWhere skips.
QString CriteriaCondition(const TPanelCriteriaRow& row, SqlDialect dialect)
{
    const QString f = FilterIdent(row.field);
    const bool range = !isEmptyValue(row.value2);
    const TFieldType t = row.type;
    if (IsStringType(t) || IsMemoType(t)) {
        // The typed text is the whole pattern: no wildcard is added, so "Ali" matches just that
        // value and "Ali%" also matches longer ones.
        if (!range)
            return f + QStringLiteral(" like ") + SqlQuote(valueText(row.value1));
        return f + QStringLiteral(" between ") + SqlQuote(valueText(row.value1)) + QStringLiteral(" and ") +
               SqlQuote(valueText(row.value2));
    }
    // A range makes no sense for a yes/no field, so the second value is ignored.
    if (t == TFieldType::ftBoolean)
        return f + QStringLiteral(" = ") + boolOf(row, row.value1);
    if (IsNumericType(t)) {
        if (!range)
            return f + QStringLiteral(" = ") + numberOf(row, row.value1);
        return f + QStringLiteral(" between ") + numberOf(row, row.value1) + QStringLiteral(" and ") +
               numberOf(row, row.value2);
    }
    if (IsDateTimeType(t)) {
        const QDate first = dateOf(row, row.value1);
        // Without a second value the range is one day long. For a field with a time, 05.03.2024
        // alone becomes >= 5 March and < 6 March; with 07.03.2024 as the second value the upper
        // bound is < 8 March.
        const QDate last = range ? dateOf(row, row.value2) : first;
        // A pure date has no time of day to allow for, so equality and an inclusive between are
        // enough.
        if (t == TFieldType::ftDate) {
            if (!range)
                return f + QStringLiteral(" = ") + CompactDayLiteralSql(dialect, first);
            return f + QStringLiteral(" between ") + CompactDayLiteralSql(dialect, first) + QStringLiteral(" and ") +
                   CompactDayLiteralSql(dialect, last);
        }
        // A value with a time of day: the last day counts up to its end.
        return f + QStringLiteral(" >= ") + CompactDayLiteralSql(dialect, first) + QStringLiteral(" and ") + f +
               QStringLiteral(" < ") + CompactDayLiteralSql(dialect, last.addDays(1));
    }
    return QString();
}

// Appends each usable row as operator plus bracketed condition. Two conditions c1 and c2 in the
// first two rows, joined by OR, give "( 1=1  and (c1)OR (c2) )"; the leading 1=1 gives the first
// operator something on its left. Rows without a field or first value are left out, even when a
// second value is filled in.
QString CriteriaWhere(const TPanelCriteriaInput& input)
{
    QString w;
    for (int i = 0; i < input.rows.size(); ++i) {
        const TPanelCriteriaRow& row = input.rows[i];
        if (row.field.isEmpty() || isEmptyValue(row.value1))
            continue;
        QString condition;
        try {
            condition = CriteriaCondition(row, input.dialect);
        } catch (const EPanelCriteriaError& e) {
            // The error is raised again with the row as the user counts it: index 2 is reported as
            // "3. satır".
            throw EPanelCriteriaError(QStringLiteral("%1. satır: ").arg(i + 1) + e.message());
        }
        if (condition.isEmpty())
            continue;
        w += (i == 0 ? QStringLiteral(" and") : row.op) + QStringLiteral(" (") + condition + QLatin1Char(')');
    }
    const QString free = input.freeCondition.trimmed();
    if (!free.isEmpty()) {
        QString text = free;
        if (!input.rawFreeCondition) {
            try {
                // The parsed condition is rendered for the report's own dialect, with wildcard
                // completion and the float-to-int cast switched off, so the user's comparison
                // values are not widened or rounded.
                TFilterOptions options;
                options.dialect = input.dialect;
                options.completeWildcard = false;
                options.castFloatToInt = false;
                text = TFilterRenderer(input.fields, options).Render(ParseExtraFilter(free, input.fields));
            } catch (const EExtraFilterError& e) {
                // A parse error keeps its position, so the caller can point at the spot in the
                // free text; a rendering error has only its message.
                throw EPanelCriteriaError(e.message(), e.position());
            } catch (const EFilterError& e) {
                throw EPanelCriteriaError(e.message());
            }
        }
        // When no row contributed a condition, the chosen operator has nothing to join, so AND
        // ties the free text to the leading 1=1. An OR there would make the whole condition true
        // for every record.
        w = (w.trimmed().isEmpty() ? QStringLiteral(" AND ") : w + QLatin1Char(' ') + input.freeOp) +
            QStringLiteral(" (") + text + QLatin1Char(')');
    }
    QString hotels = input.hotels.trimmed();
    if (hotels.endsWith(QLatin1Char(',')))
        hotels.chop(1);
    // Blank entries are dropped and names trimmed, so "A, ,B," lists just A and B. Input made only
    // of commas adds no condition, which avoids an empty IN list, a syntax error in SQL.
    QStringList names;
    for (const QString& name : hotels.split(QLatin1Char(',')))
        if (!name.trimmed().isEmpty())
            names << SqlQuote(name.trimmed());
    if (!names.isEmpty())
        w += QStringLiteral(" AND ( OTEL IN(") + names.join(QLatin1Char(',')) + QStringLiteral(") )");
    // No criteria gives an empty string instead of a bare "( 1=1 )", so the caller can tell that
    // nothing is filtered.
    if (w.trimmed().isEmpty())
        return QString();
    return QStringLiteral("  ( 1=1 ") + w + QStringLiteral(" )");
}

// --- The panel -------------------------------------------------------------------------------

namespace {

// Editors keep "no value" apart from every real value: the lowest value of a spin box
// or currency box, the lowest date of a date box and the middle state of a check box.
constexpr int NoInt = std::numeric_limits<int>::min();
// A whole number of this size is held exactly by a double and survives the box's rounding to two
// decimals, so EditorValue can compare with == to detect the empty state.
constexpr double NoMoney = -1e15;
const QDate NoDate(1900, 1, 1);

// The dynamic property in which a text editor carries its field name. browseValue receives only
// the widget, so this is how it learns which field to read.
const char* const BrowseField = "ordivexBrowseField";

} // namespace

// Creates the fixed rows with empty value boxes; the editors inside them come later from
// rebuildEditors. Grid columns run operator, field, first value, copy button, last value, and row
// 0 of the grid holds the headings, which is why the rows are placed at r + 1.
TfrmFilter::TfrmFilter(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmFilter"));
    auto* outer = new QVBoxLayout(this);
    lblReportTitle = new QLabel(this);
    lblReportTitle->setObjectName(QStringLiteral("lblReportTitle"));
    lblReportTitle->setAlignment(Qt::AlignCenter);
    outer->addWidget(lblReportTitle);

    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    grid->addWidget(new QLabel(QStringLiteral("Alan Adı"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("İlk Değer"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Son Değer"), this), 0, 4);
    for (int r = 0; r < RowCount; ++r) {
        // The first row has nothing before it to be joined to, so it gets no operator button. Code
        // that walks butOp has to start at 1, as GetWhere does.
        if (r > 0) {
            butOp[r] = new QPushButton(QStringLiteral("AND"), this);
            butOp[r]->setObjectName(QStringLiteral("butOp%1").arg(r));
            butOp[r]->setVisible(false);
            connect(butOp[r], &QPushButton::clicked, this, [b = butOp[r]] {
                b->setText(b->text() == QLatin1String("AND") ? QStringLiteral("OR") : QStringLiteral("AND"));
            });
            grid->addWidget(butOp[r], r + 1, 0);
        }
        TableCB[r] = new QComboBox(this);
        TableCB[r]->setObjectName(QStringLiteral("TableCB%1").arg(r));
        // Rebuilds the editors when the user picks a field. Code that changes the box itself
        // raises m_settingField and calls rebuildEditors directly, so the editors are built once
        // and errors reach that caller.
        connect(TableCB[r], &QComboBox::currentIndexChanged, this, [this, r] {
            if (!m_settingField)
                RunGuarded([&] { rebuildEditors(r); });
        });
        grid->addWidget(TableCB[r], r + 1, 1);
        for (int second = 0; second < 2; ++second) {
            // A reference to the member array's slot, so assigning the new frame to it below
            // stores it in Edeger or EdegerS.
            QWidget*& panel = second ? EdegerS[r] : Edeger[r];
            // A sunken box of an editor's size: a row without a field still shows where
            // its values go.
            auto* box = new QFrame(this);
            box->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
            box->setMinimumSize(140, QLineEdit().sizeHint().height());
            box->setAccessibleName(QStringLiteral("%1 %2").arg(second ? QStringLiteral("Son Değer") : QStringLiteral("İlk Değer")).arg(r + 1));
            panel = box;
            panel->setObjectName(second ? QStringLiteral("EDeger%1s").arg(r) : QStringLiteral("EDeger%1").arg(r));
            auto* l = new QHBoxLayout(panel);
            l->setContentsMargins(0, 0, 0, 0);
            grid->addWidget(panel, r + 1, second ? 4 : 2);
        }
        BtnCopy[r] = new QPushButton(QStringLiteral(">"), this);
        BtnCopy[r]->setObjectName(QStringLiteral("BtnCopy%1").arg(r));
        // Both editors of a row are of the same kind, so a value read from the first can be
        // written to the second unchanged. A row without a field has no editors and the click does
        // nothing.
        connect(BtnCopy[r], &QPushButton::clicked, this, [this, r] {
            if (Editor(r, false) && Editor(r, true))
                SetEditorValue(r, true, EditorValue(r, false));
        });
        grid->addWidget(BtnCopy[r], r + 1, 3);
    }
    auto* free = new QHBoxLayout;
    cxButton1 = new QPushButton(QStringLiteral("AND"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setVisible(false);
    connect(cxButton1, &QPushButton::clicked, this, [this] {
        cxButton1->setText(cxButton1->text() == QLatin1String("AND") ? QStringLiteral("OR") : QStringLiteral("AND"));
    });
    free->addWidget(cxButton1);
    txtEkKosul = new QLineEdit(this);
    txtEkKosul->setObjectName(QStringLiteral("txtEkKosul"));
    txtEkKosul->setPlaceholderText(QStringLiteral("<Özel Filtreleme Yapmak İçin Buraya Tıklayın.>"));
    free->addWidget(txtEkKosul);
    outer->addLayout(free);
    txtOtelAdi = new QLineEdit(this);
    txtOtelAdi->setObjectName(QStringLiteral("txtOtelAdi"));
    txtOtelAdi->setPlaceholderText(QStringLiteral("<Otel Seçimi>"));
    outer->addWidget(txtOtelAdi);
    mnuProgress = new QProgressBar(this);
    mnuProgress->setObjectName(QStringLiteral("mnuProgress"));
    mnuProgress->setValue(0);
    outer->addWidget(mnuProgress);
}

TfrmFilter::~TfrmFilter() = default;

// Wraps the report's SQL so that at most maxRecords rows are read. The number is filled in before
// the SQL is appended, so a "%1" in the report's own text, as in a LIKE pattern, stays as it is.
// The line break before the closing bracket keeps a "--" comment on the SQL's last line from
// swallowing it.
QString TfrmFilter::qSql(int maxRecords) const
{
    return QStringLiteral("--- filtre hazırlığı toplam 1 kayıt \r") + QStringLiteral("SELECT TOP %1 * FROM (").arg(maxRecords) +
           m_report->Sql + QStringLiteral("\n) T");
}

// Runs the report's query, replacing an open one. The read-only check stands outside the try
// block, so a refusal rises to the caller and does not lead to the second attempt. A database
// error from the second attempt also rises.
void TfrmFilter::openQ(int maxRecords)
{
    m_q->Close();
    // Report SQL may come from a file or the central store: neither the wrapped query
    // nor the text as it stands runs unless it only reads.
    RequireReadOnlyReportSql(m_report->Sql, m_report->Connection);
    m_q->CommandText = qSql(maxRecords);
    // Remembered so that browseValue can tell the one-row probe from a full read. It is set before
    // Open, so after a failure only Active() tells whether there are rows.
    m_qLimit = maxRecords;
    try {
        m_q->Open();
    } catch (const EDatabaseError&) {
        // The server takes no ORDER BY inside a derived table: such a report is read whole.
        m_q->Close();
        m_q->CommandText = QStringLiteral("--- filtre hazırlığı toplam 1 kayıt \r") + m_report->Sql;
        m_q->Open();
    }
    // The maximum is kept at 1 or more because a QProgressBar whose minimum and maximum are both 0
    // shows an endless busy animation. An empty result leaves the bar at 0 of 1.
    mnuProgress->setMaximum(std::max(1, m_q->RecordCount()));
    mnuProgress->setValue(m_q->RecordCount());
}

// Sets the panel up for a report and can be called again for another one. The old field list goes
// first, then query, view, field boxes and editors are renewed in that order, because the later
// steps read what the earlier ones made.
void TfrmFilter::PrepareFilter(const TZnqCriteriaReport& report)
{
    m_report = std::make_shared<TZnqCriteriaReport>(report);
    m_fields.clear();
    lblReportTitle->setText(report.Caption);
    m_q = std::make_unique<TDDSet>();
    m_q->setObjectName(QStringLiteral("Q"));
    m_q->Connection = report.Connection;
    m_q->ParamCheck = false;
    m_q->eNotClrCT = true;
    if (!report.Sql.trimmed().isEmpty()) {
        try {
            // One row is enough here, since only the field names and types are needed. If the
            // query fails, the message is shown and the panel goes on with no fields to choose
            // from.
            openQ(1);
        } catch (const std::exception& e) {
            m_q->Close();
            ShowMsg(QString::fromUtf8(e.what()));
        }
    }
    // The layout must be loaded before the lookup lists, which belong to its columns, and both
    // must be in place before a row's editors are built, because a lookup editor copies its
    // entries from the column.
    m_view.reset(CreateServerModeView(nullptr));
    m_view->setObjectName(QStringLiteral("FGridView"));
    if (report.Design) {
        LoadGridLayout(m_view.get(), *report.Design);
        if (report.Connection)
            PrepareLookupColumns(*m_view, *report.Connection);
    }
    // Adding the first entry to an empty combo box selects it and fires the change signal, so the
    // flag keeps the rebuild from running in the middle of the refill.
    m_settingField = true;
    for (QComboBox* cb : TableCB) {
        cb->clear();
        cb->addItem(QString());
    }
    m_settingField = false;
    // The boxes now stand on their blank entry, so this removes editors left from the previous
    // report.
    for (int r = 0; r < RowCount; ++r)
        rebuildEditors(r);
    QList<int> preset;
    if (m_q->Active()) {
        for (int i = 0; i < m_q->FieldCount(); ++i) {
            const TField* f = m_q->Field(i);
            FieldInfo info;
            info.name = f->FieldName();
            info.type = f->DataType();
            // An index into the view's Columns, or negative when the layout has no column for the
            // field; the field name then serves as caption.
            info.column = m_view->ColumnByField(info.name);
            info.caption = info.column >= 0 ? m_view->Columns[info.column].Caption : info.name;
            m_fields << info;
            // Columns tagged 1 are preselected in field order until the rows run out; further
            // tagged columns are still offered in the boxes.
            if (info.column >= 0 && m_view->Columns[info.column].Tag == 1 && preset.size() < RowCount)
                preset << int(m_fields.size()) - 1;
        }
    }
    // The entries follow the order of m_fields behind one blank entry. rowField relies on exactly
    // this offset.
    m_settingField = true;
    for (QComboBox* cb : TableCB)
        for (const FieldInfo& f : m_fields)
            cb->addItem(f.caption);
    m_settingField = false;
    for (int r = 0; r < preset.size(); ++r)
        SetRowField(r, m_fields[preset[r]].caption);
}

QStringList TfrmFilter::FieldCaptions() const
{
    QStringList out;
    for (const FieldInfo& f : m_fields)
        out << f.caption;
    return out;
}

// Entry 0 is the blank one, so entry 3 stands for m_fields[2]. A blank or unselected box gives
// null, which callers take as "no field in this row". The pointer is valid only until m_fields
// changes.
const TfrmFilter::FieldInfo* TfrmFilter::rowField(int row) const
{
    const int at = TableCB[row]->currentIndex() - 1;
    return at >= 0 && at < m_fields.size() ? &m_fields[at] : nullptr;
}

// An empty caption clears the row, and an unknown one throws before anything is changed. The
// rebuild is called directly because selecting the entry that is already current fires no signal,
// yet the editors should start afresh.
void TfrmFilter::SetRowField(int row, const QString& caption)
{
    const int at = caption.isEmpty() ? 0 : TableCB[row]->findText(caption);
    if (at < 0)
        throw EPanelCriteriaError(QStringLiteral("Raporda \"%1\" alanı yok").arg(caption));
    m_settingField = true;
    TableCB[row]->setCurrentIndex(at);
    m_settingField = false;
    rebuildEditors(row);
}

// Replaces both editors of a row with new ones for its current field, so values entered before are
// lost and the layout's defaults are applied again.
void TfrmFilter::rebuildEditors(int row)
{
    // Deleted at once rather than with deleteLater: Editor() returns the panel's first child,
    // which would otherwise still be the old editor.
    for (QWidget* panel : {Edeger[row], EdegerS[row]})
        for (QWidget* child : panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            delete child;
    m_kinds[row] = EditorKind::None;
    const FieldInfo* f = rowField(row);
    if (!f)
        return;
    const TZnqGridColumn* column = f->column >= 0 && m_view ? &m_view->Columns[f->column] : nullptr;
    EditorKind kind = EditorKind::Text;
    // A column without editor properties is judged by the field's type; one with properties is
    // judged by those alone. Anything unrecognised, and a field without a column, gets a text
    // editor.
    if (column && column->Properties.isEmpty()) {
        if (IsDateTimeType(f->type))
            kind = EditorKind::Date;
        else if (f->type == TFieldType::ftSmallint || f->type == TFieldType::ftInteger || f->type == TFieldType::ftWord)
            kind = EditorKind::Spin;
    } else if (column) {
        if (column->Properties == DateEditProperties)
            kind = EditorKind::Date;
        else if (column->Properties == CheckBoxProperties)
            kind = EditorKind::Check;
        else if (column->Properties == CurrencyEditProperties)
            kind = EditorKind::Currency;
        else if (column->Properties == LookupComboBoxProperties)
            kind = EditorKind::Lookup;
    }
    m_kinds[row] = kind;
    for (int second = 0; second < 2; ++second) {
        QWidget* panel = second ? EdegerS[row] : Edeger[row];
        QWidget* editor = nullptr;
        switch (kind) {
        case EditorKind::Date: {
            auto* e = new QDateEdit(panel);
            e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
            e->setMinimumDate(NoDate);
            e->setSpecialValueText(QStringLiteral(" "));
            e->setDate(NoDate);
            e->installEventFilter(this);
            editor = e;
            break;
        }
        case EditorKind::Spin: {
            auto* e = new QSpinBox(panel);
            e->setRange(NoInt, std::numeric_limits<int>::max());
            e->setSpecialValueText(QStringLiteral(" "));
            e->setValue(NoInt);
            editor = e;
            break;
        }
        case EditorKind::Check: {
            auto* e = new QCheckBox(panel);
            e->setTristate(true);
            e->setCheckState(Qt::PartiallyChecked);
            editor = e;
            break;
        }
        case EditorKind::Currency: {
            auto* e = new QDoubleSpinBox(panel);
            e->setDecimals(2);
            e->setRange(NoMoney, 1e15);
            e->setSpecialValueText(QStringLiteral(" "));
            e->setValue(NoMoney);
            editor = e;
            break;
        }
        case EditorKind::Lookup: {
            auto* e = new QComboBox(panel);
            e->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            e->addItem(QString());
            if (column->LookupRows) {
                const TQueryResult& rows = *column->LookupRows;
                // If the key column is not in the list's result, its first column serves as key;
                // if the display column is missing, the key is shown instead. The key is kept as
                // item data, which is what EditorValue returns.
                const int key = rows.indexOf(column->KeyFieldNames.trimmed());
                const int shown = rows.indexOf(column->ListFieldNames.trimmed());
                for (int i = 0; i < rows.rowCount(); ++i) {
                    const QVariant k = rows.value(i, key >= 0 ? key : 0);
                    e->addItem(rows.value(i, shown >= 0 ? shown : (key >= 0 ? key : 0)).toString(), k);
                }
            }
            editor = e;
            break;
        }
        default: {
            auto* e = new QLineEdit(panel);
            // Up and Down walk through the report's values of the field.
            e->setProperty(BrowseField, f->name);
            e->installEventFilter(this);
            editor = e;
        }
        }
        editor->setObjectName(second ? QStringLiteral("Editor%1s").arg(row) : QStringLiteral("Editor%1").arg(row));
        panel->layout()->addWidget(editor);
        // Comes last because SetEditorValue finds the editor through the panel and casts it by
        // m_kinds, so both must already be up to date.
        if (column)
            applyDefault(row, second != 0, *column);
    }
}

// Evaluates the layout's default expression for the column as a small script and puts the result
// into the editor. An expression of 5 runs as "Sonuc := 5", and Sonuc is read back. The second
// editor has its own set of expressions. A failing script shows its message and leaves the editor
// empty.
void TfrmFilter::applyDefault(int row, bool second, const TZnqGridColumn& column)
{
    if (!m_report || !m_report->Design)
        return;
    const QString expression =
        (second ? m_report->Design->DefaultValues2 : m_report->Design->DefaultValues).value(column.Name).trimmed();
    if (expression.isEmpty())
        return;
    try {
        TFrxReport script;
        const QVariant value = script.RunScript(QStringLiteral("begin\r\n  Sonuc := ") + expression + QStringLiteral("\r\nend."),
                                                QStringLiteral("Sonuc"));
        SetEditorValue(row, second, value);
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()));
    }
}

QWidget* TfrmFilter::Editor(int row, bool second) const
{
    QWidget* panel = second ? EdegerS[row] : Edeger[row];
    const auto children = panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    return children.isEmpty() ? nullptr : children.first();
}

TfrmFilter::EditorKind TfrmFilter::EditorKindOf(int row) const
{
    return m_kinds[row];
}

// Returns an invalid variant for an editor in its empty state, so that CriteriaWhere drops the row
// or sees no range. The static casts rely on m_kinds matching the editor that rebuildEditors
// created.
QVariant TfrmFilter::EditorValue(int row, bool second) const
{
    QWidget* e = Editor(row, second);
    if (!e)
        return QVariant();
    switch (m_kinds[row]) {
    case EditorKind::Date: {
        const QDate d = static_cast<QDateEdit*>(e)->date();
        return d == NoDate ? QVariant() : QVariant(d);
    }
    case EditorKind::Spin: {
        const int v = static_cast<QSpinBox*>(e)->value();
        return v == NoInt ? QVariant() : QVariant(v);
    }
    case EditorKind::Check: {
        const Qt::CheckState s = static_cast<QCheckBox*>(e)->checkState();
        return s == Qt::PartiallyChecked ? QVariant() : QVariant(s == Qt::Checked);
    }
    case EditorKind::Currency: {
        const double v = static_cast<QDoubleSpinBox*>(e)->value();
        return v == NoMoney ? QVariant() : QVariant(v);
    }
    case EditorKind::Lookup: {
        auto* cb = static_cast<QComboBox*>(e);
        // The key is returned, not the text on display, because the condition is compared with the
        // stored field. The blank entry means no value.
        return cb->currentIndex() > 0 ? cb->currentData() : QVariant();
    }
    default: {
        const QString t = static_cast<QLineEdit*>(e)->text();
        return t.isEmpty() ? QVariant() : QVariant(t);
    }
    }
}

// The counterpart of EditorValue: an empty value, or one a date or number editor cannot read, puts
// the editor into its empty state instead of raising an error.
void TfrmFilter::SetEditorValue(int row, bool second, const QVariant& value)
{
    QWidget* e = Editor(row, second);
    if (!e)
        return;
    const bool empty = isEmptyValue(value);
    switch (m_kinds[row]) {
    case EditorKind::Date:
    {
        const QDate d = empty ? QDate() : FilterDateValue(value);
        static_cast<QDateEdit*>(e)->setDate(d.isValid() ? d : NoDate);
        break;
    }
    case EditorKind::Spin: {
        double d = 0;
        const bool ok = !empty && ParseFilterNumber(value.toString(), &d);
        static_cast<QSpinBox*>(e)->setValue(ok ? int(d) : NoInt);
        break;
    }
    case EditorKind::Check:
        static_cast<QCheckBox*>(e)->setCheckState(empty ? Qt::PartiallyChecked
                                                        : value.toBool() ? Qt::Checked : Qt::Unchecked);
        break;
    case EditorKind::Currency: {
        double d = 0;
        // A double is taken as it is, sparing it the trip through text; other types are parsed.
        const bool ok = !empty && (value.typeId() == QMetaType::Double ? (d = value.toDouble(), true)
                                                                        : ParseFilterNumber(value.toString(), &d));
        static_cast<QDoubleSpinBox*>(e)->setValue(ok ? d : NoMoney);
        break;
    }
    case EditorKind::Lookup: {
        auto* cb = static_cast<QComboBox*>(e);
        // A key that is not in the list gives -1, which is raised to 0 so that the blank entry is
        // selected.
        const int at = empty ? 0 : cb->findData(value);
        cb->setCurrentIndex(std::max(0, at));
        break;
    }
    default:
        static_cast<QLineEdit*>(e)->setText(empty ? QString() : valueText(value));
    }
}

// Reads the panel's current state on every call and keeps nothing; a value that does not fit its
// field raises EPanelCriteriaError.
QString TfrmFilter::GetWhere() const
{
    TPanelCriteriaInput in;
    for (int r = 0; r < RowCount; ++r) {
        TPanelCriteriaRow row;
        if (const FieldInfo* f = rowField(r)) {
            row.field = f->name;
            row.type = f->type;
            row.value1 = EditorValue(r, false);
            row.value2 = EditorValue(r, true);
        }
        if (r > 0)
            row.op = butOp[r]->text();
        // Rows without a field are added too, so that the row number in an error message matches
        // the row on the panel.
        in.rows << row;
    }
    in.freeCondition = txtEkKosul->text();
    in.freeOp = cxButton1->text();
    in.rawFreeCondition = m_designRight;
    for (const FieldInfo& f : m_fields) {
        TFilterField ff;
        ff.name = f.name;
        ff.type = f.type;
        in.fields << ff;
    }
    in.hotels = txtOtelAdi->text();
    in.dialect = DialectOf(m_report ? m_report->Connection : nullptr);
    return CriteriaWhere(in);
}

// Fields are stored by caption, not by index, so the settings can be applied to a panel whose
// report has its fields in another order.
TfrmFilterSettings TfrmFilter::Settings() const
{
    TfrmFilterSettings s;
    for (int r = 0; r < RowCount; ++r) {
        s.Rows[r].Field = TableCB[r]->currentText();
        s.Rows[r].Value1 = EditorValue(r, false);
        s.Rows[r].Value2 = EditorValue(r, true);
    }
    s.EkKosul = txtEkKosul->text();
    s.OtelAdi = txtOtelAdi->text();
    return s;
}

void TfrmFilter::ApplySettings(const TfrmFilterSettings& s)
{
    for (int r = 0; r < RowCount; ++r) {
        // A field this report does not have leaves the row empty.
        const int at = s.Rows[r].Field.isEmpty() ? 0 : TableCB[r]->findText(s.Rows[r].Field);
        m_settingField = true;
        TableCB[r]->setCurrentIndex(std::max(0, at));
        m_settingField = false;
        // The rebuild fills in the layout's defaults, and the stored values are written over them
        // afterwards. A value stored as empty therefore clears a default.
        rebuildEditors(r);
        if (at > 0) {
            SetEditorValue(r, false, s.Rows[r].Value1);
            SetEditorValue(r, true, s.Rows[r].Value2);
        }
    }
    txtEkKosul->setText(s.EkKosul);
    txtOtelAdi->setText(s.OtelAdi);
}

void TfrmFilter::AssingSettings(const TfrmFilter& master)
{
    ApplySettings(master.Settings());
}

// Shares the report and the view with the source instead of copying them. The query is not taken
// over, so value browsing does nothing on a panel that has not run PrepareFilter itself.
void TfrmFilter::CopyFrom(const TfrmFilter& source)
{
    m_report = source.m_report;
    m_view = source.m_view;
}

// Gives up this panel's hold on the view; a panel that shares it keeps it alive. Editors rebuilt
// after this are plain text ones, as no column can be looked up.
void TfrmFilter::FreeAll()
{
    m_view.reset();
}

// Shows the field's value in the current record and then moves, so from the start three presses of
// Down show records 1, 2 and 3. All text editors of the panel share the one query, so browsing in
// one also moves the position for the others.
void TfrmFilter::browseValue(QLineEdit* editor, bool up)
{
    if (!m_q || !m_report)
        return;
    // The first use replaces the one-row probe with a read of up to 50000 rows, so that cost falls
    // only on users who browse.
    if (m_qLimit == 1 || !m_q->Active()) {
        try {
            openQ(50000);
        } catch (const std::exception& e) {
            ShowMsg(QString::fromUtf8(e.what()));
            return;
        }
    }
    if (m_q->IsEmpty())
        return;
    if (const TField* f = m_q->FindField(editor->property(BrowseField).toString()))
        editor->setText(f->AsString());
    if (up)
        m_q->Prior();
    else
        m_q->Next();
}

bool TfrmFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down)
        return QWidget::eventFilter(watched, event);
    if (auto* date = qobject_cast<QDateEdit*>(watched)) {
        // A day up or down, whichever part of the date the cursor is in.
        if (date->date() != NoDate)
            date->setDate(date->date().addDays(key == Qt::Key_Up ? 1 : -1));
        return true;
    }
    if (auto* line = qobject_cast<QLineEdit*>(watched)) {
        RunGuarded([&] { browseValue(line, key == Qt::Key_Up); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
