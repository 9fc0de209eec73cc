#pragma once
// TDDSet: the suite's dataset. It composes its own SELECT from a handful of properties,
// keeps the rows in memory, and writes changes back with statements it generates
// (UPDATE of the changed columns located by the row's original key and their original
// values, INSERT with the new identity read back, DELETE), adding the suite's record
// rules around them.
//
// Rule for callers: eFilter, eFilterUser, eFilterSube and eOrder are SQL fragments by
// design. Whoever builds them must quote every value in them (SqlQuote or a parameter).
#include "DDField.h"
#include "DbTypes.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class TZenkoraDB;
class TDDTransaction;
class TRowCursor;

// Raised by operations that need an open dataset.
class EDataSetClosed : public std::runtime_error {
public:
    explicit EDataSetClosed(const QString& dataSetName);
};

// Any other misuse or failure of a dataset operation.
class EDataSetError : public std::runtime_error {
public:
    explicit EDataSetError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// A post or delete that found no row to change: the row was changed or deleted by
// another program since it was read.
class ERowNotFound : public EDataSetError {
public:
    using EDataSetError::EDataSetError;
};

enum TeFilterOption { foNotUseFilter = 0x1, foNotUseUserFilter = 0x2, foNotUseSubeFilter = 0x4 };
Q_DECLARE_FLAGS(TeFilterOptions, TeFilterOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TeFilterOptions)

enum TUpdateKind { ukModify = 0x1, ukInsert = 0x2, ukDelete = 0x4 };
Q_DECLARE_FLAGS(TUpdateKinds, TUpdateKind)
Q_DECLARE_OPERATORS_FOR_FLAGS(TUpdateKinds)

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };

// Optimistic: every post and delete goes to the database at once. Batch-optimistic
// (cached updates of a TDDTransaction): they change only the buffer until the
// transaction applies them.
enum class TLockType { ltOptimistic, ltBatchOptimistic };

// A named parameter (":NAME") of the command text.
struct TParameter {
    QString Name;
    QVariant Value;
};

class TDDSet : public QObject {
    Q_OBJECT
public:
    using TDataSetNotifyEvent = std::function<void(TDDSet*)>;

    explicit TDDSet(QObject* owner = nullptr);
    ~TDDSet() override;

    // Connection; null means the shared module's company connection (FSDM->DB), taken on open.
    TZenkoraDB* Connection = nullptr;
    // A text set before opening wins for the next open; empty composes the SELECT.
    QString CommandText;
    // Seconds the dataset's query may run (0: no limit); the connection's own applies to
    // the dataset's writes.
    int CommandTimeout = 30;
    // Parse ":NAME" parameters in the command text.
    bool ParamCheck = true;

    // Composition and record rules.
    QString eTableName;
    TeFilterOptions eFilterOptions;
    QString eMasterDetayFilter;   // "DETAILFIELD = :MASTERFIELD"
    QString eFilter;
    QString eFilterUser;
    QString eFilterSube;
    QString eOrder;
    QString eTop;                 // honoured only when it is a positive whole number
    QString eColumns;
    bool eNotClrCT = false;
    bool eDistinct = false;
    bool eSubeZorunlu = false;
    bool eNotSetNumFZero = false;
    bool eNotUseWithNoLock = false;
    QString eForceIndexName;
    TUpdateKinds eAllowedUpdateKinds = TUpdateKinds(ukModify | ukInsert | ukDelete);
    bool eInitDefaultValues = false;
    bool eEmptyStringsToNull = true;
    // Where posts and deletes go when the dataset reads a view: the base table and its
    // key column (empty: eTableName / the first field).
    QString eUpdateTable;
    QString eUpdateKey;

    // Rows on demand (lists): an open reads the first rows only and the rest follow in
    // batches while the event loop runs, so that a long list shows at once. Whatever
    // needs every row (RecordCount, Last, Locate, a move past the rows read, any edit,
    // a statement of the connection that is not a query) reads the rest first. Only
    // the embedded file reads this way; a re-read keeping the position reads whole.
    bool FetchOnDemand = false;
    static constexpr int FirstFetch = 256;
    static constexpr int FetchBatch = 2048;
    // True while rows of the last open are still to be read.
    bool FetchingRows() const { return m_cursor != nullptr; }
    // Reads up to `count` more rows now / all the rows still to be read.
    void FetchMoreRows(int count);
    void FetchAllRows();
    // While held, no batch is read in the background (FetchMoreRows and whatever
    // needs every row still read at once): a window that is about to show its first
    // page holds them until it has painted, so that a batch never delays that paint.
    void HoldBackgroundFetch() { m_fetchHeld = true; }
    void ResumeBackgroundFetch();

    TDDTransaction* eTransaction() const { return m_transaction; }
    // Leaves the old transaction and joins the new one.
    void SetTransaction(TDDTransaction* t);

    TLockType LockType() const { return m_lockType; }
    void SetLockType(TLockType t) { m_lockType = t; }

    // Master-detail: the detail's ":MASTERFIELD" parameters come from the master's
    // current row, and the detail re-reads its rows when the master row changes.
    void SetMasterSource(TDDSet* master);
    TDDSet* MasterSource() const { return m_master; }

    // Events, fired where the platform's dataset fired them.
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent OnNewRecord, OnCalcFields;

    // Opening and closing.
    void Open();
    void Close();
    bool Active() const { return m_state != TDataSetState::dsInactive; }
    void SetActive(bool on) { on ? Open() : Close(); }
    // Re-runs the current command text (parameters re-read), keeping the position when it can.
    void Requery();

    // The SELECT this dataset composes from its properties for an engine.
    QString ComposeSelect(SqlDialect dialect) const;

    // Navigation.
    TDataSetState State() const { return m_state; }
    int RecordCount() const;
    bool IsEmpty() const;
    bool Eof() const;
    bool Bof() const;
    void First();
    void Next();
    void Prior();
    void Last();
    int MoveBy(int distance);
    int RecNo() const;                 // 1-based; 0 when empty or on a new row
    void SetRecNo(int recNo);
    // Bookmarks are row ids; they stay valid for the row while the dataset is open.
    qint64 Bookmark() const;
    bool BookmarkValid(qint64 bookmark) const;
    void GotoBookmark(qint64 bookmark);
    // Fields separated by ';'; values one per field. Case-insensitive when asked.
    bool Locate(const QString& keyFields, const QVariantList& values, bool caseInsensitive = false);

    // Fields.
    TField* FieldByName(const QString& name) const;   // throws EFieldError when missing
    TField* FindField(const QString& name) const;
    int FieldCount() const { return int(m_fields.size()); }
    TField* Field(int index) const;
    QStringList FieldNames() const;
    // The fields not hidden (TField::SetVisible), in field order.
    QList<TField*> VisibleFields() const;
    // Persistent fields: defined once, kept across opens.
    TField* AddField(const TFieldDef& def);
    void ClearFields();
    bool HasPersistentFields() const { return m_persistent; }

    // Parameters of the command text.
    TParameter& ParamByName(const QString& name);
    QStringList ParamNames() const;

    // Editing.
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return m_modified; }
    // True while the row being edited was inserted.
    bool IsNewRow() const { return m_state == TDataSetState::dsInsert; }

    // Grids read any buffered row without moving the cursor. Rows count from 0; while
    // inserting, the new row stands at ViewCurrentRow() and the rows from there on move
    // down by one. The row being edited shows its edit buffer.
    int ViewRowCount() const;
    int ViewCurrentRow() const;
    QVariant ViewValue(int row, int fieldIndex) const;

    // Controls: while disabled, no change signals are sent and details do not follow.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableControls > 0; }
    void DisableScrollEvents();
    void EnableScrollEvents();
    int ScrollEventsDisabled() const { return m_disableScrollEvents; }

    // Client filter: refused while the dataset belongs to a transaction. Rows are not
    // filtered in the buffer, so switching a non-empty filter on is an error.
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool on);
    QString Filter() const { return m_filterText; }
    void SetFilterText(const QString& text);

    // Operations of the suite.
    QString TableNameFind() const;
    int SayacBul();
    bool CloseOpen();
    bool OpenFix();
    bool ModifyTable();
    bool AlterTable();
    bool Clone();
    void RefreshRecord();
    void RefreshWithoutBlink();
    void InitDefaultValues();
    // Lists fields whose value does not fit them; also appended to the main window's
    // SQL log when it has one.
    QStringList CheckForInvalidData();
    QString DDSetExcStr(const QString& message);

    // Cached-update tracking.
    bool HasChanges() const;
    bool HasUncommittedChanges() const;
    qint64 GetBookmarkValue() const { return Bookmark(); }
    // Discards the buffered changes: the rows return to their original values.
    void CancelBatch();

    // The connection this dataset uses (the default one when none is set).
    TZenkoraDB* EffectiveConnection() const;

signals:
    void stateChanged();
    void dataChanged();
    void scrolled();
    // Rows of an open on demand were added at the end (see FetchOnDemand).
    void rowsArrived();

private:
    bool filterRefusedInTransaction() const;
    friend class TField;
    friend class TDDTransaction;

    struct Row {
        qint64 id = 0;
        QVector<QVariant> cur;    // current values, one per field
        QVector<QVariant> orig;   // values as last read from or written to the database
        bool fromDb = false;      // the row exists in the database (orig holds its key)
    };

    struct ColumnMeta {
        QString name;
        QString typeName;
        int size = 0;
        bool autoInc = false;
        bool computed = false;
        QString defaultSql;
    };
    struct TableMeta {
        bool loaded = false;
        QString table;
        QList<ColumnMeta> columns;
        const ColumnMeta* find(const QString& name) const;
    };

    // State helpers.
    void checkActive() const;
    void checkBrowseMode();
    void setState(TDataSetState s);
    void fire(const TDataSetNotifyEvent& e) { if (e) e(this); }
    void doBeforeScroll();
    void doAfterScroll();
    void notifyData();
    void notifyScroll();

    // Buffer access for fields.
    const QVector<QVariant>* currentValues() const;
    QVariant fieldValue(const TField* f) const;
    QVariant fieldOldValue(const TField* f) const;
    void setFieldValue(TField* f, const QVariant& v, bool checkReadOnly);
    void calcRow(QVector<QVariant>& values);
    QVariant lookupValue(const TField* f, const QVector<QVariant>& values) const;

    // Open steps.
    const TableMeta& tableMeta(const QString& table);
    static bool plainTableName(const QString& table);
    QString quotedTable(const QString& table) const;
    TFieldType typeOf(const QString& typeName, int metaTypeId, bool autoInc) const;
    QString bindParameters(const QString& text, QVariantList& values);
    void refreshParams();
    void reload(bool keepPosition);
    void buildFields(const TQueryResult& r, const TableMeta& meta);
    void loadRows(const TQueryResult& r);
    void appendRows(const QVector<QVector<QVariant>>& rows);
    void dropCursor();
    void completeRows() const;
    void fetchInBackground();
    void postFetch();
    bool event(QEvent* e) override;

    // Post steps.
    void doBeforePost();
    void masterDetailCopy();
    void auditColumns();
    void nullToZero();
    QStringList changedFieldNames(const QVector<QVariant>& now, const QVector<QVariant>& old) const;
    void writeRow(Row& row, bool isNew);
    void afterPostTracking(qint64 bookmark, bool isNew, const QStringList* modified);
    void newRecordDefaults();
    void insertRow(bool append);

    // Statements.
    QString updateTable() const;
    int keyFieldIndex() const;
    QVariant insertRowSql(const QVector<QVariant>& values, const QStringList& names);
    // originals: the values the row was read with; the changed columns must still hold
    // them. Null for a row that has not been read from the database.
    void updateRowSql(const QVector<QVariant>& values, const QVariant& originalKey, const QStringList& names,
                      const QVector<QVariant>* originals);
    int deleteRowSql(const QVariant& originalKey);
    bool writableColumn(const TField* f) const;

    // Change log.
    void logUpdate(const QVector<QVariant>& now, const QVector<QVariant>& old);
    void logDelete(const QVector<QVariant>& values);

    // Cached updates (used by TDDTransaction).
    void applyCachedChanges();
    void restoreAppliedLists();
    void clearChangeLists(bool modifiedFieldsToo);
    void acceptChanges();
    int rowIndexOf(qint64 bookmark) const;
    void followMaster();
    void masterKeyAssigned(TDDSet* master, const QVariant& oldKey, const QVariant& newKey);

    // Connection and counter.
    TZenkoraDB& db() const;

    TDataSetState m_state = TDataSetState::dsInactive;
    TLockType m_lockType = TLockType::ltOptimistic;
    std::vector<std::unique_ptr<TField>> m_fields;
    bool m_persistent = false;
    bool designtimefieldexists = false;
    std::vector<Row> m_rows;
    std::unique_ptr<TRowCursor> m_cursor;   // rows of the open still to be read
    bool m_fetchHeld = false;
    bool m_fetchPosted = false;              // a background batch is waiting in the event queue
    QMetaObject::Connection m_cursorHook;
    std::vector<Row> m_deletedRows;   // rows deleted while cached, kept for CancelBatch
    int m_cur = -1;
    bool m_eof = true;
    bool m_bof = true;
    Row m_edit;                       // the row being edited or inserted
    int m_insertAt = -1;
    bool m_modified = false;
    qint64 m_nextRowId = 1;
    QVector<QVariant>* m_calcTarget = nullptr;

    QHash<QString, QVariant> m_paramValues;   // upper-case name -> value
    QList<TParameter> m_params;
    QString m_paramText;
    QVariantList m_openedWith;                // parameter values of the last open

    QPointer<TDDSet> m_master;
    QList<QPointer<TDDSet>> m_details;
    TDDTransaction* m_transaction = nullptr;

    int m_disableControls = 0;
    bool m_pendingNotify = false;
    int m_disableScrollEvents = 0;
    bool m_filtered = false;
    QString m_filterText;
    QHash<QString, TableMeta> m_metaCache;   // by upper-case table name

    // Cached-update tracking.
    QVariantList FDeletedRecords;
    QList<qint64> FInsertedRecords;
    QList<qint64> FUpdatedRecords;
    QVariantList FDelRecords;
    QList<qint64> FInsRecords;
    QList<qint64> FUpdRecords;
    QHash<qint64, QStringList> FModifiedFields;
    qint64 FLastPostBookmark = 0;
    bool FIsNewRow = false;
    QVariant FDeleteRecId;
    qint64 FDeleteRecBM = 0;
};
