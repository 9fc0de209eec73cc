#pragma once
// The model every list of the system shows: a table over a TDDSet's buffered rows.
//
// The model reads rows straight from the dataset's buffer (all rows are in memory once
// the dataset is open, so scrolling never runs a statement) and never sorts or filters
// itself: sorting and filtering change the dataset's SQL. Editing goes through the
// dataset: a cell edit moves the dataset to the row, puts it into edit and sets the
// field; moving to another row posts it.
#include "DDField.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <optional>

#include "DDSet.h"

enum class TSummaryKind { None, Sum, Count, Min, Max, Average };

// One column of a grid view: the field it shows and how.
struct TGridColumn {
    QString field;
    QString caption;
    int width = 100;
    bool visible = true;
    int visualIndex = -1;     // position in the view; -1 keeps the model order
    int sortIndex = -1;       // place among the sorted columns; -1 not sorted
    bool sortDescending = false;
    int groupIndex = -1;      // -1 not grouped; 0 the (one) grouping column
    TSummaryKind summary = TSummaryKind::None;
    // Display formats as the column designer holds them: masks of the report layouts
    // ("#,##0.00", ",0.00", "dd.mm.yyyy hh:nn"); empty shows values as their field does.
    QString displayFormat;
    QString footerFormat;       // the footer's summary
    QString groupFooterFormat;  // the group footers' summaries
    int alignment = -1;         // -1 as the field's type wants, 0 left, 1 right, 2 centre
    // The group footers' and the group rows' own summaries where the column designer
    // set them apart from the footer's; unset they are the footer's.
    std::optional<TSummaryKind> groupFooterSummary;
    std::optional<TSummaryKind> groupRowSummary;
    QString groupRowFormat;     // the group rows' summaries
    TSummaryKind GroupFooterKind() const { return groupFooterSummary.value_or(summary); }
    TSummaryKind GroupRowKind() const { return groupRowSummary.value_or(summary); }
};

// A value's text in a display format (the field's own text when the format is empty or
// does not fit the value's type).
QString FormattedValueText(const QString& format, TFieldType type, const QVariant& value);
// The cell alignment of an alignment code of the column designer (-1: by the type).
Qt::Alignment ColumnAlignment(int alignment, TFieldType type);
// The spreadsheet number format of a display format ("#,##0.00"; dates with "mm" for
// months and minutes as spreadsheets read them); empty for none.
QString SpreadsheetFormat(const QString& format, TFieldType type);
// "Toplam: ", "Adet: ", ... the words a summary's value follows.
QString SummaryLabel(TSummaryKind kind);
// True when a summary's format carries its own words, which then stand for the label.
bool SummaryFormatHasWords(const QString& format);

// While it lives, each field of the dataset is visible exactly when one of the columns
// shows it (the outputs that go by the visible fields then show what the grid shows);
// when it ends, also by an exception, every field is visible again.
class TFieldsOfColumnsScope {
public:
    TFieldsOfColumnsScope(TDDSet* dataSet, const QList<TGridColumn>& columns);
    ~TFieldsOfColumnsScope();
    TFieldsOfColumnsScope(const TFieldsOfColumnsScope&) = delete;
    TFieldsOfColumnsScope& operator=(const TFieldsOfColumnsScope&) = delete;

private:
    QPointer<TDDSet> m_dataSet;
};

// A persistent field with the label its list column and record editor show.
TFieldDef LabelledField(const QString& name, TFieldType type, int size, const QString& label, bool readOnly = false);

// Background of lookup and calculated columns (the shared filter and calculated styles).
QColor LookupColumnColor();
QColor CalculatedColumnColor();
// "Toplam", "Adet", ... followed by the value, as the footer shows a summary.
QString SummaryText(TSummaryKind kind, const QVariant& value, TFieldType type, const QString& format = QString());

class TDatasetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDatasetTableModel(QObject* parent = nullptr);

    void SetDataSet(TDDSet* dataSet);
    TDDSet* DataSet() const { return m_ds; }

    // Grid mode: the view is given the rows in batches as it scrolls down rather than
    // all at once, which keeps a long list quick to show. Summaries then cover the
    // rows handed over so far, so whoever shows sums switches it off first.
    static constexpr int GridModeBatch = 500;
    void SetGridMode(bool on);
    bool GridMode() const { return m_gridMode; }
    // All rows of the dataset read so far (see TDDSet::FetchOnDemand), whether handed
    // to the view yet or not.
    int TotalRowCount() const { return m_rows; }
    // Hands the view every row (exports, printing, grouping and select-all need them),
    // or the rows up to and including one.
    void FetchAll();
    void FetchTo(int row);
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Editing through the grid is off until switched on (and then only for data
    // fields that are not read-only or computed).
    void SetEditable(bool on) { m_editable = on; }
    bool Editable() const { return m_editable; }
    // The row being added takes typing even where the others do not (a right to add
    // without the right to change).
    void SetNewRowEditable(bool on) { m_newRowEditable = on; }

    const QList<TGridColumn>& Columns() const { return m_columns; }
    QList<TGridColumn>& MutableColumns() { return m_columns; }
    void SetColumns(const QList<TGridColumn>& columns);
    // One column per field of the dataset (the dataset is opened for this when closed
    // and closed again).
    void CreateColumnsFromFields();
    // Adds a column for the field unless one exists; its index.
    int EnsureColumn(const QString& field);
    int ColumnOfField(const QString& field) const;
    // The dataset's field of a column; null when the dataset lacks it.
    TField* FieldOfColumn(int column) const;

    // The summary of a column over all rows; invalid for None or no rows.
    QVariant Summary(int column) const;
    QVariant Summary(int column, const QList<int>& rows) const;
    QVariant Summary(int column, const QList<int>& rows, TSummaryKind kind) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Re-reads the dataset: a reset when the rows or fields changed, else a repaint.
    void Refresh();

signals:
    // The dataset has read its last row: summaries over all rows can be shown.
    void rowsComplete();

private:
    void rowsArrived();
    void cacheFields();
    QVariant rawValue(int row, int column) const;

    QPointer<TDDSet> m_ds;
    QList<TGridColumn> m_columns;
    QList<int> m_fieldIndex;   // per column; -1 when the dataset lacks the field
    int shownRows() const { return m_gridMode ? m_loaded : m_rows; }
    void resetLoaded() { m_loaded = qMin(m_rows, qMax(m_loaded, GridModeBatch)); }

    int m_rows = 0;
    int m_loaded = 0;          // rows handed to the view in grid mode
    bool m_gridMode = false;
    int m_fieldCount = -1;
    bool m_editable = false;
    bool m_newRowEditable = false;
};
