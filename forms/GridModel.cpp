/*
 * Presents a dataset's rows to Qt views and turns field values, summaries and display masks into
 * text, alignment and spreadsheet formats. Columns name their fields; cacheFields turns the names
 * into field indexes, which the cell and summary code then uses. Two counters carry the row state:
 * m_rows is what the dataset has read, m_loaded what grid mode has handed over, and shownRows
 * picks the one the view sees. Dataset signals enter through Refresh and rowsArrived, scrolling
 * through fetchMore, and both have to change these counters inside Qt's begin/end calls.
 */
#include "GridModel.h"

#include "LookRepository.h"

#include "DDSet.h"
#include "Messages.h"

#include "FrxFormat.h"

#include <QBrush>
#include <QRegularExpression>
#include <QSet>
#include <QDateTime>

TFieldDef LabelledField(const QString& name, TFieldType type, int size, const QString& label, bool readOnly)
{
    TFieldDef d(name, type, size);
    d.DisplayLabel = label;
    d.ReadOnly = readOnly;
    return d;
}

// The shared module's filter and calculated styles.
QColor LookupColumnColor()
{
    return LookStyle(QStringLiteral("cxStyleFilter"))->color;
}

QColor CalculatedColumnColor()
{
    return LookStyle(QStringLiteral("cxSCalculated"))->color;
}

// The labels end in a colon and a space, so SummaryText can append the value directly. The switch
// has no default, which lets a compiler warn when a kind is added without a label.
QString SummaryLabel(TSummaryKind kind)
{
    switch (kind) {
    case TSummaryKind::None: return QString();
    case TSummaryKind::Count: return QStringLiteral("Adet: ");
    case TSummaryKind::Sum: return QStringLiteral("Toplam: ");
    case TSummaryKind::Average: return QStringLiteral("Ortalama: ");
    case TSummaryKind::Min: return QStringLiteral("En Az: ");
    case TSummaryKind::Max: return QStringLiteral("En Çok: ");
    }
    return QString();
}

QString SummaryText(TSummaryKind kind, const QVariant& value, TFieldType type, const QString& format)
{
    // Without a value there is no text at all, rather than a label with nothing after it; the
    // average of a column holding only nulls ends here.
    if (!value.isValid() || kind == TSummaryKind::None)
        return QString();
    // Sums and averages are numbers whatever the column holds; counts are whole numbers.
    const TFieldType valueType = kind == TSummaryKind::Count ? TFieldType::ftLargeint
                                 : kind == TSummaryKind::Sum ? (IsNumericType(type) ? type : TFieldType::ftFloat)
                                 : kind == TSummaryKind::Average ? TFieldType::ftFloat
                                                                 : type;
    // An unformatted count skips the field formatting: 12 rows give "Adet: 12" whatever type the
    // column has.
    if (kind == TSummaryKind::Count && format.isEmpty())
        return SummaryLabel(kind) + QString::number(value.toLongLong());
    // A format with words of its own ("Genel toplam = ,0.00") replaces the label.
    return (IsNumericType(valueType) && SummaryFormatHasWords(format) ? QString() : SummaryLabel(kind)) + FormattedValueText(format, valueType, value);
}

bool SummaryFormatHasWords(const QString& format)
{
    // Matches two or more letters in a row, so "Genel toplam = ,0.00" has words while "#,##0.00"
    // or a single letter has none. The Unicode option makes Turkish letters count as letters too.
    static const QRegularExpression words(QStringLiteral("[^\\W\\d_]{2,}"), QRegularExpression::UseUnicodePropertiesOption);
    return format.contains(words);
}

namespace {
// Decides which columns take digit masks and right-aligned cells. Booleans are shut out
// explicitly, as neither suits them.
bool IsMaskNumber(TFieldType type)
{
    return IsNumericType(type) && type != TFieldType::ftBoolean;
}
} // namespace

QString FormattedValueText(const QString& format, TFieldType type, const QVariant& value)
{
    if (format.isEmpty() || value.isNull() || !value.isValid())
        return TField::ValueText(type, value);
    const TFrxFormatSettings turkish;
    if (IsMaskNumber(type)) {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (ok)
            return FrxFormatFloat(format, d, turkish);
    } else if (IsDateTimeType(type) && value.toDateTime().isValid()) {
        return FrxFormatDateTime(format, value.toDateTime(), turkish);
    }
    // Also reached when a numeric field's value does not convert to a number, or a date field's
    // value is not a valid date: the mask is dropped and the field's own text is shown.
    return TField::ValueText(type, value);
}

Qt::Alignment ColumnAlignment(int alignment, TFieldType type)
{
    switch (alignment) {
    case 0: return Qt::AlignLeft | Qt::AlignVCenter;
    case 1: return Qt::AlignRight | Qt::AlignVCenter;
    case 2: return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        // Code -1 and any code other than 0, 1 or 2 end here: numbers go right, the rest left.
        return IsMaskNumber(type) ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QString SpreadsheetFormat(const QString& format, TFieldType type)
{
    if (format.isEmpty())
        return QString();
    QString f = format;
    if (IsMaskNumber(type)) {
        // The digits' part of the mask; the text around it is quoted, since letters
        // are codes in a spreadsheet's format.
        static const QRegularExpression digits(QStringLiteral("[#0,]*[#0][#0,]*(\\.[#0]+)?"));
        // Only the part before the first semicolon is used. In ",0.00 TL" the match is ",0.00"
        // with ".00" as the decimals; the comma turns it into "#,##0.00" and the rest is quoted,
        // giving #,##0.00" TL". A mask without any digit place yields no format.
        const QRegularExpressionMatch m = digits.match(f.section(QLatin1Char(';'), 0, 0));
        if (!m.hasMatch())
            return QString();
        // Quotes inside the text are removed because they would end the quoted part early. Empty
        // text stays empty, so no bare pair of quotes is added around the digits.
        auto quoted = [](QString s) { return s.isEmpty() ? s : QLatin1Char('"') + s.remove(QLatin1Char('"')) + QLatin1Char('"'); };
        // A comma anywhere groups thousands in the layouts' masks; spreadsheets want it
        // between the digits of the integer part.
        QString core = m.captured(0);
        const QString decimals = m.captured(1);
        if (core.contains(QLatin1Char(',')))
            core = QStringLiteral("#,##0") + decimals;
        return quoted(f.left(m.capturedStart())) + core + quoted(f.section(QLatin1Char(';'), 0, 0).mid(m.capturedEnd()));
    }
    // Minutes are "nn" in the display masks but "mm" in a spreadsheet: "dd.mm.yyyy hh:nn" becomes
    // "dd.mm.yyyy hh:mm".
    if (IsDateTimeType(type))
        return f.replace(QStringLiteral("nn"), QStringLiteral("mm"), Qt::CaseInsensitive);
    return QString();
}

TDatasetTableModel::TDatasetTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void TDatasetTableModel::SetDataSet(TDDSet* dataSet)
{
    if (m_ds == dataSet)
        return;
    // Cut the old dataset off first, or its later signals would still refresh a model that shows
    // another one.
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    beginResetModel();
    m_ds = dataSet;
    cacheFields();
    m_rows = m_ds ? m_ds->ViewRowCount() : 0;
    // A new dataset starts at the first batch. resetLoaded would not do here, because it keeps a
    // larger count left over from the previous dataset.
    m_loaded = qMin(m_rows, GridModeBatch);
    endResetModel();
    if (m_ds) {
        connect(m_ds, &TDDSet::dataChanged, this, &TDatasetTableModel::Refresh);
        connect(m_ds, &TDDSet::stateChanged, this, &TDatasetTableModel::Refresh);
        connect(m_ds, &TDDSet::rowsArrived, this, &TDatasetTableModel::rowsArrived);
    }
}

// Appends newly read rows without a reset, so the view keeps its scroll position and selection.
// Fewer rows than before cannot be an append and go through Refresh instead.
void TDatasetTableModel::rowsArrived()
{
    const int rows = m_ds ? m_ds->ViewRowCount() : 0;
    if (rows < m_rows) {
        Refresh();
        return;
    }
    if (m_gridMode) {
        // The view has the rows it was handed; the first batch fills up as rows come.
        m_rows = rows;
        // Only the first batch is topped up here. With 200 rows loaded and 800 now read, want is
        // 500 and rows 200 to 499 are inserted; once 500 or more are loaded, nothing is inserted
        // and the view asks through fetchMore.
        const int want = qMin(m_rows, qMax(m_loaded, GridModeBatch));
        if (want > m_loaded) {
            beginInsertRows(QModelIndex(), m_loaded, want - 1);
            m_loaded = want;
            endInsertRows();
        }
    } else if (rows > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    }
    if (!m_ds || !m_ds->FetchingRows())
        emit rowsComplete();
}

// Keeps m_fieldIndex parallel to m_columns, with -1 for a field the dataset lacks. It has to run
// whenever the columns or the dataset's fields change. A closed dataset is recorded as field count
// -1, so Refresh notices when it opens.
void TDatasetTableModel::cacheFields()
{
    m_fieldIndex.clear();
    m_fieldCount = m_ds && m_ds->Active() ? m_ds->FieldCount() : -1;
    for (const TGridColumn& c : m_columns) {
        const TField* f = m_ds ? m_ds->FindField(c.field) : nullptr;
        m_fieldIndex << (f ? f->Index() : -1);
    }
}

void TDatasetTableModel::SetColumns(const QList<TGridColumn>& columns)
{
    beginResetModel();
    m_columns = columns;
    cacheFields();
    m_rows = m_ds ? m_ds->ViewRowCount() : 0;
    resetLoaded();
    endResetModel();
}

void TDatasetTableModel::CreateColumnsFromFields()
{
    if (!m_ds)
        return;
    const bool wasOpen = m_ds->Active();
    if (!wasOpen)
        m_ds->Open();
    QList<TGridColumn> columns;
    for (int i = 0; i < m_ds->FieldCount(); ++i) {
        const TField* f = m_ds->Field(i);
        TGridColumn c;
        c.field = f->FieldName();
        c.caption = f->DisplayLabel();
        columns << c;
    }
    if (!wasOpen)
        m_ds->Close();
    // Runs after the dataset was closed again, if it was closed before. The field count is then
    // cached as -1, and the next opening makes Refresh look the field indexes up anew.
    SetColumns(columns);
}

int TDatasetTableModel::ColumnOfField(const QString& field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Field names match without regard to case. A new column goes to the end, so the numbers of
// existing columns stay valid. If the dataset lacks the field, the column is still made, with the
// field name as caption and index -1.
int TDatasetTableModel::EnsureColumn(const QString& field)
{
    const int existing = ColumnOfField(field);
    if (existing >= 0)
        return existing;
    TGridColumn c;
    c.field = field;
    const TField* f = m_ds ? m_ds->FindField(field) : nullptr;
    c.caption = f ? f->DisplayLabel() : field;
    const int at = m_columns.size();
    beginInsertColumns(QModelIndex(), at, at);
    m_columns << c;
    m_fieldIndex << (f ? f->Index() : -1);
    endInsertColumns();
    return at;
}

TField* TDatasetTableModel::FieldOfColumn(int column) const
{
    // The cached index is checked against the current field count as well, because the dataset may
    // have changed its fields before Refresh has run. Callers must expect null, also while the
    // dataset is closed.
    if (!m_ds || !m_ds->Active() || column < 0 || column >= m_fieldIndex.size() || m_fieldIndex[column] < 0 ||
        m_fieldIndex[column] >= m_ds->FieldCount())
        return nullptr;
    return m_ds->Field(m_fieldIndex[column]);
}

void TDatasetTableModel::Refresh()
{
    const int rows = m_ds ? m_ds->ViewRowCount() : 0;
    const int fields = m_ds && m_ds->Active() ? m_ds->FieldCount() : -1;
    if (rows != m_rows || fields != m_fieldCount) {
        beginResetModel();
        cacheFields();
        // A reopened list starts again with its first batch; a row added or removed
        // keeps what the view had.
        if (fields != m_fieldCount || rows < m_rows - 1 || rows > m_rows + 1)
            m_loaded = 0;
        m_rows = rows;
        // Needs the new m_rows, to which it limits the count. With 2000 rows loaded, growing from
        // 3000 to 3001 rows keeps 2000; growing to 3100 has set m_loaded to 0, which becomes 500
        // here.
        resetLoaded();
        endResetModel();
        return;
    }
    if (shownRows() > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(shownRows() - 1, int(m_columns.size()) - 1));
}

int TDatasetTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : shownRows();
}

// Reports only the difference in shown rows, not a reset. With 2000 rows read, switching on takes
// rows 500 to 1999 from the view and switching off gives them back; up to 500 rows nothing changes
// for the view.
void TDatasetTableModel::SetGridMode(bool on)
{
    if (on == m_gridMode)
        return;
    const int before = shownRows();
    m_gridMode = on;
    // Switched on, the view keeps the first batch (the grid then loads up to its
    // current row again).
    m_loaded = qMin(m_rows, GridModeBatch);
    const int after = shownRows();
    if (after > before) {
        beginInsertRows(QModelIndex(), before, after - 1);
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows(QModelIndex(), after, before - 1);
        endRemoveRows();
    }
}

// First has the dataset read on if the row lies beyond what was read, then hands rows over in grid
// mode. With 800 read and 500 loaded, FetchTo(650) inserts rows 500 to 650. A row past the end
// stops at the last row read.
void TDatasetTableModel::FetchTo(int row)
{
    if (m_ds && row >= m_rows)
        m_ds->FetchMoreRows(row + 1 - m_rows);
    if (!m_gridMode || row < m_loaded)
        return;
    const int to = qMin(m_rows, row + 1);
    if (to <= m_loaded)
        return;
    beginInsertRows(QModelIndex(), m_loaded, to - 1);
    m_loaded = to;
    endInsertRows();
}

void TDatasetTableModel::FetchAll()
{
    if (m_ds)
        m_ds->FetchAllRows();
    // Outside grid mode this has nothing left to do. For an empty list the row is -1, which
    // FetchTo turns away.
    FetchTo(m_rows - 1);
}

bool TDatasetTableModel::canFetchMore(const QModelIndex& parent) const
{
    // Two separate reasons to say yes: rows already read but not yet handed over, or a dataset
    // that is still reading.
    return !parent.isValid() && ((m_gridMode && m_loaded < m_rows) || (m_ds && m_ds->FetchingRows()));
}

void TDatasetTableModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    // Scrolled to the last row read: the dataset reads its next batch now.
    if (m_ds && m_ds->FetchingRows() && shownRows() >= m_rows)
        m_ds->FetchMoreRows(GridModeBatch);
    // With 1200 rows read and 500 loaded this asks for row 999, so 1000 are loaded afterwards. If
    // nothing new was read, the row is already loaded and FetchTo returns at once.
    if (m_gridMode)
        FetchTo(qMin(m_rows, m_loaded + GridModeBatch) - 1);
}

int TDatasetTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TDatasetTableModel::rawValue(int row, int column) const
{
    if (!m_ds || column < 0 || column >= m_fieldIndex.size() || m_fieldIndex[column] < 0)
        return QVariant();
    return m_ds->ViewValue(row, m_fieldIndex[column]);
}

namespace {
// Columns whose stored value is a password peers read in clear (the branch's e-archive
// login): a list never shows, copies or edits it.
bool IsSecretField(const TField& f)
{
    return f.FieldName().compare(QLatin1String("EARSIV_PAROLA"), Qt::CaseInsensitive) == 0;
}
} // namespace

QVariant TDatasetTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= shownRows())
        return QVariant();
    const TField* f = FieldOfColumn(index.column());
    switch (role) {
    case Qt::DisplayRole:
        // The stars show that a value is stored but not how long it is. Printing and export take
        // their texts from this role and so show the stars too.
        if (f && IsSecretField(*f))
            return rawValue(index.row(), index.column()).toString().isEmpty() ? QString() : QStringLiteral("******");
        return f ? FormattedValueText(m_columns[index.column()].displayFormat, f->DataType(), rawValue(index.row(), index.column()))
                 : QVariant();
    case Qt::EditRole:
        if (f && IsSecretField(*f))
            return QVariant();
        return rawValue(index.row(), index.column());
    case Qt::TextAlignmentRole:
        // An unset alignment on a non-numeric column is left to the view; callers that draw by
        // themselves must handle the invalid value.
        if (m_columns[index.column()].alignment >= 0 || (f && IsMaskNumber(f->DataType())))
            return QVariant(ColumnAlignment(m_columns[index.column()].alignment, f ? f->DataType() : TFieldType::ftString));
        return QVariant();
    case Qt::BackgroundRole:
        // Lookup is tested first, so a field that is both lookup and calculated gets the lookup
        // colour.
        if (f && f->Lookup())
            return QBrush(LookupColumnColor());
        if (f && f->Calculated())
            return QBrush(CalculatedColumnColor());
        return QVariant();
    default:
        return QVariant();
    }
}

namespace {
// The field types whose column title stands at the right.
bool RightAlignedTitle(TFieldType type)
{
    // A list of its own, separate from IsMaskNumber: types outside it, ftLargeint among them, keep
    // the header's default alignment however their cells are aligned.
    switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftAutoInc:
        return true;
    default:
        return false;
    }
}
} // namespace

QVariant TDatasetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns[section].caption;
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole) {
        // Counts and amounts carry their title over the right edge, where their digits end.
        const TField* f = FieldOfColumn(section);
        if (f && RightAlignedTitle(f->DataType()))
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    }
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return QVariant();
}

Qt::ItemFlags TDatasetTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags fl = QAbstractTableModel::flags(index);
    const TField* f = FieldOfColumn(index.column());
    // True only for the dataset's current row while it is in insert state; once the row is posted
    // or left, the ordinary m_editable rule applies to it again.
    const bool newRow = m_newRowEditable && m_ds && m_ds->State() == TDataSetState::dsInsert &&
                        m_ds->ViewCurrentRow() == index.row();
    if ((m_editable || newRow) && f && f->IsData() && !f->ReadOnly() && !f->Computed() && !f->IsAutoInc() && !IsSecretField(*f))
        fl |= Qt::ItemIsEditable;
    return fl;
}

bool TDatasetTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Tests the flags again, so code that calls setData directly is held to the same conditions as
    // the view's editor.
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    TField* f = FieldOfColumn(index.column());
    bool done = false;
    RunGuarded([&] {
        TDDSet* ds = m_ds;
        // SetValue writes to the dataset's current row, so the dataset has to move first. View
        // rows count from 0 and record numbers from 1: row 4 is record 5.
        if (ds->ViewCurrentRow() != index.row())
            ds->SetRecNo(index.row() + 1);   // posts the row left behind
        if (ds->State() == TDataSetState::dsBrowse)
            ds->Edit();
        f->SetValue(value);
        // Set last, so it stays false if any step before it throws, and the view is then not told
        // of a change.
        done = true;
    });
    if (done)
        emit dataChanged(index, index);
    return done;
}

QVariant TDatasetTableModel::Summary(int column) const
{
    // Summaries wait for every row (rowsComplete).
    if (m_ds && m_ds->FetchingRows())
        return QVariant();
    QList<int> rows;
    rows.reserve(shownRows());
    for (int r = 0; r < shownRows(); ++r)
        rows << r;
    return Summary(column, rows);
}

QVariant TDatasetTableModel::Summary(int column, const QList<int>& rows) const
{
    if (column < 0 || column >= m_columns.size())
        return QVariant();
    return Summary(column, rows, m_columns[column].summary);
}

// Nulls are skipped for every kind: 10, null and 20 give count 2, sum 30 and average 15, not 10.
// Without any value, count and sum are 0 while average, minimum and maximum are invalid.
QVariant TDatasetTableModel::Summary(int column, const QList<int>& rows, TSummaryKind kind) const
{
    if (column < 0 || column >= m_columns.size() || kind == TSummaryKind::None)
        return QVariant();
    qint64 count = 0;
    double sum = 0;
    QVariant best;
    for (int r : rows) {
        const QVariant v = rawValue(r, column);
        if (v.isNull() || !v.isValid())
            continue;
        ++count;
        if (kind == TSummaryKind::Sum || kind == TSummaryKind::Average)
            sum += v.toDouble();
        else if (kind == TSummaryKind::Min || kind == TSummaryKind::Max) {
            // Compares the stored values, not their display texts, so 9 ranks below 10. The first
            // value is taken because best is still invalid.
            const auto order = QVariant::compare(v, best);
            if (!best.isValid() || (kind == TSummaryKind::Min ? order == QPartialOrdering::Less
                                                              : order == QPartialOrdering::Greater))
                best = v;
        }
    }
    switch (kind) {
    case TSummaryKind::Count: return count;
    case TSummaryKind::Sum: return sum;
    case TSummaryKind::Average: return count ? QVariant(sum / double(count)) : QVariant();
    default: return best;
    }
}

TFieldsOfColumnsScope::TFieldsOfColumnsScope(TDDSet* dataSet, const QList<TGridColumn>& columns)
    : m_dataSet(dataSet)
{
    if (!dataSet)
        return;
    QSet<QString> shown;
    for (const TGridColumn& c : columns)
        if (c.visible)
            shown.insert(c.field.toUpper());
    // Both sides are upper-cased so names match regardless of case. Fields without any column are
    // hidden as well, not just those of hidden columns.
    for (int i = 0; i < dataSet->FieldCount(); ++i)
        dataSet->Field(i)->SetVisible(shown.contains(dataSet->Field(i)->FieldName().toUpper()));
}

TFieldsOfColumnsScope::~TFieldsOfColumnsScope()
{
    if (!m_dataSet)
        return;
    // Shows every field rather than putting back earlier states, so a field hidden before the
    // scope is visible afterwards, and an inner scope also ends the effect of an outer one. The
    // dataset may be gone by now; the QPointer is then null.
    for (int i = 0; i < m_dataSet->FieldCount(); ++i)
        m_dataSet->Field(i)->SetVisible(true);
}
