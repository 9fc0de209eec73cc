#pragma once
// The grid views of the reporting tool and the SQL around a report: the columns of a
// view kept in step with the report's fields, the ORDER BY of its sorted columns, the
// view's layout as the INI text stored in RT_REPORTS.GRIDDESIGN (captions, order,
// visibility, grouping, sorting, widths, edit properties, lookups, default values and
// summaries), the lists of lookup columns, the field list of an SQL and the wrappers
// that narrow or order a report's SQL.
//
// GRIDDESIGN rows are shared with the installations that still run the Windows
// programs, so the key and class names of the layout text are theirs and must stay.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <memory>

#include "DbTypes.h"
#include "GridModel.h"

class TDDSet;
class TZenkoraDB;
class TfrmFilter;

// The edit-properties classes a column may carry, by the names layouts store.
extern const QString LookupComboBoxProperties;   // "TcxLookupComboBoxProperties"
extern const QString DateEditProperties;         // "TcxDateEditProperties"
extern const QString CheckBoxProperties;         // "TcxCheckBoxProperties"
extern const QString CurrencyEditProperties;     // "TcxCurrencyEditProperties"
extern const QString TextEditProperties;         // "TcxTextEditProperties"

// One summary of a grid column.
struct TZnqGridSumItem {
    QString ColumnName;   // component name of the column
    QString Format;       // display format of the value
    int Kind = 0;         // 0 none, 1 sum, 2 minimum, 3 maximum, 4 count, 5 average
    int Position = 0;     // 0 column footer, 1 group footer, 2 group row

    static TZnqGridSumItem CreateItem(const QString& AColumnName, const QString& AFormat, int AKind, int APosition);
    bool operator==(const TZnqGridSumItem&) const = default;
};

// What a report definition keeps of its grid: the GRIDDESIGN bytes and what reading
// them yields for others (summaries; default-value expressions of the criteria frame,
// by column component name).
struct TZnqGridDesign {
    QByteArray GridDesign;
    QList<TZnqGridSumItem> SummaryItems;
    QHash<QString, QString> DefaultValues;
    QHash<QString, QString> DefaultValues2;
};

// A stored view layout as sections of key/value pairs, read as the Windows profile
// functions read it: names without regard to case, the first of repeated keys and
// sections wins.
struct TLayoutSection {
    QString name;
    QList<QPair<QString, QString>> values;

    bool has(const char* key) const;
    QString text(const char* key, const QString& def = QString()) const;
    int integer(const char* key, int def) const;
};
QList<TLayoutSection> ParseLayoutSections(const QByteArray& bytes);

// The grid's summary of a stored summary kind (1 sum, 2 min, 3 max, 4 count, 5 average).
TSummaryKind GridSummaryKind(int storedKind);

// One column of a report grid view.
struct TZnqGridColumn {
    QString Name;            // component name, unique within the view's owner
    int ID = 0;              // identity number in the view
    QString FieldName;
    QString Caption;
    bool Visible = true;
    int Width = 64;
    int GroupIndex = -1;
    int SortOrder = 0;       // 0 none, 1 ascending, 2 descending
    int SortIndex = -1;
    QString HeaderHint;      // for a lookup column: the lookup source (table, view or SELECT)
    int Tag = 0;             // 1: offered at once by the criteria frame
    QString Properties;      // edit-properties class, empty for none
    QString KeyFieldNames;   // lookup columns
    QString ListFieldNames;
    QString DisplayFormat;   // text-edit properties
    int DateKind = 0;        // date-edit properties: 0 date, 1 date and time
    int Alignment = 0;       // with properties: 0 left, 1 right, 2 centre
    int SummaryKind[3] = {0, 0, 0};   // by position: footer, group footer, group row
    QString SummaryFormat[3];
    // The lookup list, filled by PrepareLookupColumns; empty when the lookup failed.
    std::shared_ptr<TQueryResult> LookupRows;
};

// A report's grid view: its columns in view order over the report's data. Views of the
// server mode and data-bound views differ only in how the shown grid fetches rows; for
// these helpers both are a column list over a dataset.
class TZnqGridView : public QObject {
    Q_OBJECT
public:
    explicit TZnqGridView(QObject* owner = nullptr, bool serverMode = true);

    QList<TZnqGridColumn> Columns;
    bool ServerMode() const { return m_serverMode; }
    TDDSet* DataSet() const;
    void SetDataSet(TDDSet* dataSet);

    int ColumnByField(const QString& fieldName) const;   // -1 when none
    int ColumnByName(const QString& name) const;
    // A new column bound to the field, with a component name unique within the owner
    // and the next identity number; added at the end.
    TZnqGridColumn& AddColumn(const QString& fieldName);
    // Moves a column to a position (clamped to the last).
    void MoveColumn(int from, int to);

private:
    QString uniqueName(const QString& fieldName) const;
    QPointer<TDDSet> m_dataSet;
    bool m_serverMode;
    int m_nextId = 0;
};

TZnqGridView* CreateServerModeView(QObject* owner);
TZnqGridView* CreateServerModeViewOn(QObject* owner, TDDSet* source);
TZnqGridView* CreateDBTableView(QObject* owner, TDDSet* query);
// Detaches the view from its data (which stays its maker's), frees it and clears the reference.
void FreeGridView(TZnqGridView*& view);

// Adds a column for every field of the view's data that has none; then, when the data
// is open, removes the columns whose field it does not have.
void SyncGridColumns(TZnqGridView& view);

// The columns that sort (a non-zero sort order), in the order of their sort indexes as
// numbers: the tenth sorted column comes after the ninth.
QList<const TZnqGridColumn*> SortedColumns(const TZnqGridView& view);

// The ORDER BY list of the sorted columns, in the order of their sort indexes (as
// numbers), each name bracketed, descending ones followed by " DESC ": "[A],[B] DESC ".
// Empty when no column sorts.
QString GetOrderByClause(const TZnqGridView& view);

// The view's columns as GRIDDESIGN text (UTF-8 with BOM, CRLF), into design.GridDesign.
// Nothing happens without a view or columns.
void SaveGridLayout(const TZnqGridView* view, TZnqGridDesign& design);
// Applies design.GridDesign to the view and refills the design's summary items and
// default values. A section that cannot be applied shows "Grid tasarım okunurken hata
// oluştu.\r   Alan : <section>" and ends the reading.
void LoadGridLayout(TZnqGridView* view, TZnqGridDesign& design);
// Sets the design's summaries on the view's columns (an item whose kind the column
// already has leaves the column's format alone).
void ApplySummaryItems(TZnqGridView& view, const TZnqGridDesign& design);

// Fills the list of every lookup column from its header hint (a table or view name, or
// a SELECT), run once as a query on the report's connection when the read-only guard
// passes it. A hint that fails or is refused shows "<caption> için oluşturulan SQL
// hatalı." with the SQL and leaves the list empty.
void PrepareLookupColumns(TZnqGridView& view, TZenkoraDB& reportConnection);
// The SQL of a lookup column's list (see above).
QString LookupSql(const TZnqGridColumn& column);

// The field names of the SQL's result; the database's error rises. SQL that is not a
// single reading query (IsReadOnlyQuery) raises EReportError and runs in no form.
QStringList GetSqlFieldList(const QString& sql, TZenkoraDB& connection);

// Raises EReportError (the reason in Turkish) unless the report SQL may run on db as a
// single reading query; db null: the program's company connection.
void RequireReadOnlyReportSql(const QString& sql, TZenkoraDB* db);

// A new GUID from the system's generator; on failure the GUID stays as it was.
void NewGuid(QUuid& guid);

// The SQL narrowed by a WHERE text (unchanged for an empty one) or by the criteria
// frame's conditions, and ordered by an ORDER BY list (unchanged for an empty one).
QString WrapWhere(const QString& sql, const QString& where);
QString WrapWhere(const QString& sql, const TfrmFilter& frame);
QString WrapOrderBy(const QString& sql, const QString& orderBy);

// "MUSTERI_ADI" -> "Musteri Adi".
QString PrettifyName(const QString& name);
// Readable display labels for the fields of a dataset.
void PrettifyFieldLabels(TDDSet& dataSet);
// Readable captions for the columns still captioned with their field name.
void PrettifyColumnCaptions(TZnqGridView& view);
