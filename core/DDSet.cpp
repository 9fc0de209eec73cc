/*
 * Holds the rows of a query in memory, lets callers walk and change them, and writes changes back
 * with generated SQL. Open composes the statement, binds parameters, builds fields and loads rows,
 * the later ones possibly through a background cursor. Edit and Insert fill m_edit, setFieldValue
 * changes it, and Post writes it and stores it in m_rows; under batch locking the writing waits
 * for applyCachedChanges. m_state decides which buffer a field reads. Masters make their detail
 * datasets re-read when they scroll or post, and nested counters hold back signals and scroll
 * events.
 */
#include "DDSet.h"
#include "SchemaUpkeep.h"

#include "Abort.h"
#include "ChangeLog.h"
#include "DDTransaction.h"
#include "FSDM.h"
#include "Messages.h"
#include "SqlDialectOps.h"
#include "ZenkoraDB.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QDateTime>
#include <QLocale>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>
#include <algorithm>
#include <limits>
#include <QSqlField>

namespace {

QString upper(const QString& s)
{
    return s.toUpper();
}

// Two NULLs are equal and NULL equals nothing else. The comparison by text lets values of
// different types match, such as the number 5 and the text "5", which keys and parameters from
// different sources need.
bool sameValue(const QVariant& a, const QVariant& b)
{
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn;
    return a == b || a.toString() == b.toString();
}

// Restores a flag or counter when a step ends, however it ends.
template <typename T>
struct TRestore {
    T& ref;
    T saved;
    explicit TRestore(T& r) : ref(r), saved(r) {}
    ~TRestore() { ref = saved; }
};

} // namespace

EDataSetClosed::EDataSetClosed(const QString& dataSetName)
    : std::runtime_error(((dataSetName.isEmpty() ? QString() : dataSetName + ": ") +
                          QStringLiteral("Cannot perform this operation on a closed dataset"))
                             .toStdString())
{
}

// ---------------------------------------------------------------------------
// Construction

TDDSet::TDDSet(QObject* owner)
    : QObject(owner)
{
}

// The cursor goes first, because its hook calls back into this object; then the transaction and
// the master forget their pointers to it. Close is not called, so no close events fire and an
// unposted edit is simply dropped.
TDDSet::~TDDSet()
{
    dropCursor();
    if (m_transaction)
        m_transaction->RemoveDataSet(this);
    if (m_master)
        m_master->m_details.removeAll(QPointer<TDDSet>(this));
}

// The remaining rows are read before the change, since a member of a transaction does not load
// through a cursor. The old transaction is left before the new one is joined, so the dataset is
// never registered with two. Passing null only leaves the old one.
void TDDSet::SetTransaction(TDDTransaction* t)
{
    completeRows();
    if (t == m_transaction)
        return;
    if (m_transaction)
        m_transaction->RemoveDataSet(this);
    m_transaction = t;
    if (t)
        t->AddDataSet(this);
}

// Keeps both ends of the link in step: m_master supplies parameter values to bindParameters, and
// the master's m_details is the list it walks after a scroll or a post. Nothing is re-read here;
// the new master counts from the next open, requery or scroll.
void TDDSet::SetMasterSource(TDDSet* master)
{
    if (master == m_master)
        return;
    if (m_master)
        m_master->m_details.removeAll(QPointer<TDDSet>(this));
    m_master = master;
    if (master && !master->m_details.contains(QPointer<TDDSet>(this)))
        master->m_details.append(this);
}

// The dataset's own connection wins over the shared one. The result may be null, and the audit and
// log steps then do nothing, whereas db() below throws for work that cannot go on without a
// connection.
TZenkoraDB* TDDSet::EffectiveConnection() const
{
    if (Connection)
        return Connection;
    return FSDM ? FSDM->DB : nullptr;
}

TZenkoraDB& TDDSet::db() const
{
    TZenkoraDB* c = EffectiveConnection();
    if (!c)
        throw EDataSetError(objectName() + QStringLiteral(": Missing Connection or ConnectionString"));
    return *c;
}

// ---------------------------------------------------------------------------
// SELECT composition

QString TDDSet::ComposeSelect(SqlDialect dialect) const
{
    // A text longer than 30 characters goes in without brackets, as it stands, so it can be more
    // than a single table name.
    QString table = eTableName.length() <= 30 ? '[' + eTableName + ']' : eTableName;
    table += SelectTableHints(dialect, !eNotUseWithNoLock, eForceIndexName.trimmed());

    // The row limit comes from settings and forms: only a positive whole number counts.
    QString top;
    {
        // "0", "-5", "ten" and a number too large for 64 bits all leave top empty, which means no
        // limit is asked for.
        bool ok = false;
        const QString t = eTop.trimmed();
        static const QRegularExpression digits("^[0-9]+$");
        const qlonglong n = digits.match(t).hasMatch() ? t.toLongLong(&ok) : 0;
        if (ok && n > 0)
            top = QString::number(n);
    }

    QString sql = eDistinct ? QStringLiteral("SELECT DISTINCT ") : QStringLiteral("SELECT ");
    sql += SelectTopClause(dialect, top);
    if (!eColumns.trimmed().isEmpty())
        sql += eColumns + " FROM " + table;
    else
        sql += " * FROM " + table;

    QString w;
    // The master-detail condition comes first and, unlike the three filters after it, has no
    // option that switches it off.
    if (!eMasterDetayFilter.trimmed().isEmpty())
        w = " (" + eMasterDetayFilter + ") ";
    const struct {
        const QString& value;
        TeFilterOption off;
    } filters[] = {{eFilter, foNotUseFilter}, {eFilterUser, foNotUseUserFilter}, {eFilterSube, foNotUseSubeFilter}};
    // Each filter keeps its own brackets, so an OR inside one cannot reach into the next. With
    // eFilter "A=1 OR B=2" and eFilterSube "SUBEID=3" the result reads, blanks aside, WHERE ((A=1
    // OR B=2) AND (SUBEID=3)).
    for (const auto& f : filters) {
        if (f.value.trimmed().isEmpty() || eFilterOptions.testFlag(f.off))
            continue;
        if (!w.isEmpty())
            w += " AND ";
        w += " (" + f.value + ") ";
    }
    if (!w.trimmed().isEmpty())
        sql += " WHERE (" + w + ")";
    if (!eOrder.isEmpty())
        sql += " ORDER BY " + eOrder + ' ';
    // Dialects put the row limit either behind SELECT or at the end. The end clause is made last
    // because it is given the finished statement.
    sql += SelectLimitClause(dialect, top, sql);
    return sql;
}

// Without eTableName the table is the word behind the first "FROM " of the statement: "SELECT *
// FROM CARI WHERE ID=1" gives CARI. The word ends at white space, so punctuation attached to the
// name stays in it. An empty result means no "FROM " was found.
QString TDDSet::TableNameFind() const
{
    if (!eTableName.isEmpty())
        return eTableName;
    const int at = CommandText.indexOf(QStringLiteral("FROM "), 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    int i = at + 5;
    int end = i;
    while (end < CommandText.size() && !CommandText[end].isSpace())
        ++end;
    return CommandText.mid(i, end - i);
}

// ---------------------------------------------------------------------------
// Table information

const TDDSet::ColumnMeta* TDDSet::TableMeta::find(const QString& name) const
{
    for (const ColumnMeta& c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Accepts letters, digits, brackets, dots, underscore, $ and #, with accented Latin letters up to
// U+024F, which include the Turkish ones. A blank, comma or quote makes the text an expression,
// which is neither looked up in the catalogue nor quoted.
bool TDDSet::plainTableName(const QString& table)
{
    static const QRegularExpression rx(R"(^[\[\]A-Za-z0-9_.$#\x{00C0}-\x{024F}]+$)");
    return !table.isEmpty() && rx.match(table).hasMatch();
}

// A name with a dot or bracket is already qualified; quoting "dbo.CARI" as a whole would turn it
// into one identifier with a dot in it.
QString TDDSet::quotedTable(const QString& table) const
{
    if (table.contains('.') || table.contains('[') || !plainTableName(table))
        return table;
    return QuoteIdent(table);
}

// Reads the column details of a table once and keeps them under its upper-case name. A failed
// lookup is kept too, as an empty column list, and is not repeated until the cache is cleared;
// users of the list take empty as "unknown", not as "no columns". The returned reference points
// into the cache, so do not hold it across another lookup or a clear.
const TDDSet::TableMeta& TDDSet::tableMeta(const QString& table)
{
    static const TableMeta none{true, QString(), {}};
    if (!plainTableName(table))
        return none;
    const QString key = upper(table);
    auto it = m_metaCache.find(key);
    if (it != m_metaCache.end())
        return *it;
    TableMeta meta;
    meta.loaded = true;
    meta.table = table;
    try {
        for (const TColumnDetail& d : db().Ops().ColumnDetails(table)) {
            ColumnMeta m;
            m.name = d.name;
            m.typeName = d.typeName;
            m.size = d.size;
            m.autoInc = d.identity;
            m.computed = d.computed;
            m.defaultSql = d.defaultSql;
            meta.columns << m;
        }
    } catch (const EDatabaseError&) {
        // No catalogue information: types come from the query's values.
        meta.columns.clear();
    }
    return *m_metaCache.insert(key, meta);
}

// Three sources in order of trust: the identity flag, the catalogue's type name, then the type of
// the delivered value. The last decides for expressions and for columns the catalogue does not
// know. Exact names are tested before the contains() tests, which catch families such as
// SMALLDATETIME and VARBINARY.
TFieldType TDDSet::typeOf(const QString& typeName, int metaTypeId, bool autoInc) const
{
    using enum TFieldType;
    if (autoInc)
        return ftAutoInc;
    const QString t = typeName.toUpper();
    if (!t.isEmpty()) {
        if (t == "INT" || t == "INTEGER" || t == "MEDIUMINT")
            return ftInteger;
        if (t == "SMALLINT")
            return ftSmallint;
        if (t == "TINYINT")
            return ftByte;
        if (t == "BIGINT")
            return ftLargeint;
        if (t == "BIT" || t == "BOOLEAN" || t == "BOOL")
            return ftBoolean;
        if (t == "FLOAT" || t == "REAL" || t == "DOUBLE" || t == "DOUBLE PRECISION")
            return ftFloat;
        if (t == "MONEY" || t == "SMALLMONEY" || t == "DECIMAL" || t == "NUMERIC")
            return ftBCD;
        if (t == "NVARCHAR")
            return ftWideString;
        if (t == "NCHAR")
            return ftFixedWideChar;
        if (t == "VARCHAR")
            return ftString;
        if (t == "CHAR")
            return ftFixedChar;
        if (t == "NTEXT")
            return ftWideMemo;
        if (t == "TEXT" || t == "CLOB")
            return ftMemo;
        if (t.contains("DATE") || t.contains("TIME"))
            return ftDateTime;
        if (t == "UNIQUEIDENTIFIER")
            return ftGuid;
        if (t == "IMAGE" || t == "BLOB" || t.contains("BINARY"))
            return ftBlob;
    }
    switch (metaTypeId) {
    case QMetaType::Bool: return ftBoolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort: return ftInteger;
    case QMetaType::LongLong:
    // On an engine that delivers every integer as 64-bit the width says nothing, so ftInteger is
    // assumed. The counter key in newRecordDefaults depends on this, as it fills ftInteger fields
    // only.
    case QMetaType::ULongLong: return db().Ops().DeliversEveryIntegerAs64Bit() ? ftInteger : ftLargeint;
    case QMetaType::Double:
    case QMetaType::Float: return ftFloat;
    case QMetaType::QDateTime: return ftDateTime;
    case QMetaType::QDate: return ftDate;
    case QMetaType::QTime: return ftTime;
    case QMetaType::QByteArray: return ftBlob;
    default: return ftWideString;
    }
}

// ---------------------------------------------------------------------------
// Parameters

namespace {

// Finds ":NAME" parameters outside strings, bracketed names and comments.
struct TParamScan {
    QString text;         // with '?' in place of each parameter
    QStringList names;    // in order of appearance (repeats kept)
};

// One pass that copies the statement and replaces each parameter by '?'. "A=:X AND B=':Y'" becomes
// "A=? AND B=':Y'" with the single name X. Repeated names stay in the list, because every mark
// needs its own value.
TParamScan scanParams(const QString& sql)
{
    TParamScan out;
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        // A quoted part is copied whole. Inside quotes a doubled quote is an escape and does not
        // end the part, so 'it''s :A' holds no parameter; a bracketed name ends at its first ']'.
        // An unclosed part runs to the end of the text.
        if (c == '\'' || c == '"' || c == '[') {
            const QChar close = c == '[' ? QChar(']') : c;
            int j = i + 1;
            while (j < n) {
                if (sql[j] == close) {
                    if (close != ']' && j + 1 < n && sql[j + 1] == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out.text += sql.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        // The comment stops before the line break, which the main loop then copies, so the text
        // behind it stays on its own line.
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            int j = i;
            while (j < n && sql[j] != '\n' && sql[j] != '\r')
                ++j;
            out.text += sql.mid(i, j - i);
            i = j;
            continue;
        }
        if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            int j = sql.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out.text += sql.mid(i, j - i);
            i = j;
            continue;
        }
        // Both colons are copied together, otherwise the second one would start a parameter in a
        // cast such as "A::INT".
        if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
            out.text += QStringLiteral("::");
            i += 2;
            continue;
        }
        // A name starts with a letter or underscore and the colon must not follow a word
        // character, so neither "10:30" nor "A:B" is taken for a parameter.
        if (c == ':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == '_') &&
            (i == 0 || !(sql[i - 1].isLetterOrNumber() || sql[i - 1] == '_'))) {
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == '_'))
                ++j;
            out.names << sql.mid(i + 1, j - i - 1);
            out.text += '?';
            i = j;
            continue;
        }
        out.text += c;
        ++i;
    }
    return out;
}

} // namespace

// Each name is listed once, ignoring case, in order of first appearance.
QStringList TDDSet::ParamNames() const
{
    QStringList names;
    if (ParamCheck)
        for (const QString& n : scanParams(CommandText).names)
            if (!names.contains(n, Qt::CaseInsensitive))
                names << n;
    return names;
}

// m_paramText remembers the text the list was built from, so an unchanged statement costs one
// comparison. Going from ":A, :B" to ":B, :C" keeps the value of B, drops A and starts C as NULL.
void TDDSet::refreshParams()
{
    if (m_paramText == CommandText)
        return;
    // The parameter list follows the command text; values of names that stay are kept.
    QList<TParameter> next;
    if (ParamCheck)
        for (const QString& n : scanParams(CommandText).names) {
            bool seen = false;
            for (const TParameter& p : next)
                seen = seen || p.Name.compare(n, Qt::CaseInsensitive) == 0;
            if (seen)
                continue;
            TParameter p{n, QVariant()};
            for (const TParameter& old : m_params)
                if (old.Name.compare(n, Qt::CaseInsensitive) == 0)
                    p.Value = old.Value;
            next << p;
        }
    m_params = next;
    m_paramText = CommandText;
}

// Refreshes the list first, so values can be set as soon as CommandText is assigned and before
// Open. The returned reference points into that list and goes stale once the text changes and the
// list is rebuilt.
TParameter& TDDSet::ParamByName(const QString& name)
{
    refreshParams();
    for (TParameter& p : m_params)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return p;
    throw EDataSetError(objectName() + QStringLiteral(": Parameter '%1' not found").arg(name));
}

// Gives one value per '?', in order, so a name used twice is bound twice. A field of the open
// master wins over this dataset's own parameter of the same name; an open master without such a
// field leaves it to the own parameter. A name found nowhere is bound as NULL. With ParamCheck off
// the text passes through with no values at all.
QString TDDSet::bindParameters(const QString& text, QVariantList& values)
{
    values.clear();
    if (!ParamCheck)
        return text;
    const TParamScan scan = scanParams(text);
    for (const QString& name : scan.names) {
        QVariant v;
        bool found = false;
        if (m_master) {
            if (TField* f = m_master->Active() ? m_master->FindField(name) : nullptr) {
                v = f->Value();
                found = true;
            } else if (m_master->FindField(name) == nullptr && !m_master->Active()) {
                found = true;   // a closed master gives no rows
            }
        }
        if (!found)
            for (const TParameter& p : m_params)
                if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
                    v = p.Value;
        values << v;
    }
    return scan.text;
}

// ---------------------------------------------------------------------------
// Opening and closing

void TDDSet::checkActive() const
{
    if (!Active())
        throw EDataSetClosed(objectName());
}

// Signals only a real change. While controls are disabled nothing is remembered here; the methods
// that change state call notifyData afterwards, and that sets the pending flag EnableControls
// looks at.
void TDDSet::setState(TDataSetState s)
{
    if (s == m_state)
        return;
    m_state = s;
    if (!ControlsDisabled())
        emit stateChanged();
}

// While controls are disabled any number of changes shrinks to one flag, and so to one round of
// signals later.
void TDDSet::notifyData()
{
    if (ControlsDisabled())
        m_pendingNotify = true;
    else
        emit dataChanged();
}

// BeforeOpen fires before the connection, statement and parameters are read, so a handler may
// still set them. The state turns to browse only after the rows are loaded; if loading throws, the
// dataset stays closed. AfterOpen may already insert rows, as DovizAfterOpen does. Calling Open on
// an open dataset does nothing.
void TDDSet::Open()
{
    if (Active())
        return;
    designtimefieldexists = m_persistent;
    fire(BeforeOpen);
    // A missing connection is shown to the user here, and db() below then throws, so the open
    // fails all the same. Otherwise the shared connection is stored and the dataset stays with it
    // from now on.
    if (!Connection) {
        try {
            if (!FSDM || !FSDM->DB)
                throw EDataSetError(QStringLiteral("FSDM.DB bulunamadı"));
            Connection = FSDM->DB;
        } catch (const std::exception& e) {
            ShowMsg(QString::fromUtf8(e.what()));
        }
    }
    TZenkoraDB& c = db();
    // A statement already present is used as it is. The parameters are refreshed after composing,
    // because the master-detail filter can bring parameters of its own.
    if (CommandText.isEmpty())
        CommandText = ComposeSelect(c.Ops().dialect());
    refreshParams();
    reload(false);
    setState(TDataSetState::dsBrowse);
    fire(AfterOpen);
    InitDefaultValues();
    if (!IsEmpty())
        doAfterScroll();
    notifyData();
}

// Runs the statement and replaces all rows. With keepPosition it is a requery that keeps fields
// and row number; without it the fields are built anew and the cursor goes to the first row.
// Callers fire the scroll events and notifications themselves.
void TDDSet::reload(bool keepPosition)
{
    TZenkoraDB& c = db();
    dropCursor();
    QVariantList values;
    const QString sql = bindParameters(CommandText, values);
    const int keepRec = keepPosition ? m_cur : 0;
    // Reading in parts is only for a first load outside a transaction with plain optimistic
    // locking. The other cases read everything at once.
    if (FetchOnDemand && !keepPosition && !m_transaction && m_lockType == TLockType::ltOptimistic) {
        std::unique_ptr<TRowCursor> cursor = c.OpenCursor(sql, values, CommandTimeout);
        // The bound values are kept so that followMaster can tell whether the master's move
        // changes anything.
        m_openedWith = values;
        TQueryResult head;
        head.record = cursor->Record;
        const bool more = cursor->Fetch(FirstFetch, head.rows);
        // Fields come before rows, since appendRows converts each value by its field and sizes
        // each row by their number.
        buildFields(head, tableMeta(TableNameFind()));
        loadRows(head);
        if (more) {
            m_cursor = std::move(cursor);
            // A statement that may write reads the rest first: the rows stay as they
            // were when the list was opened.
            m_cursorHook = connect(&c, &TZenkoraDB::willExecute, this, [this](const QString& text) {
                // Only statements that begin with SELECT or WITH leave the cursor running; a
                // stored procedure call counts as one that may write.
                const QString head = text.trimmed().left(6).toUpper();
                if (!head.startsWith(QLatin1String("SELECT")) && !head.startsWith(QLatin1String("WITH")))
                    completeRows();
            });
            postFetch();
        }
    } else {
        const TQueryResult r = c.OpenQuery(sql, values, CommandTimeout);
        m_openedWith = values;
        // A requery keeps the field objects, so TField pointers held by callers stay good. It
        // relies on the statement returning the same columns in the same places.
        if (!keepPosition || m_fields.empty())
            buildFields(r, tableMeta(TableNameFind()));
        loadRows(r);
    }
    m_deletedRows.clear();
    // The row number is kept within the new rows: a cursor at index 9 goes to 4 when only five
    // rows come back, and to -1 when none do.
    m_cur = m_rows.empty() ? -1 : qBound(0, keepRec, int(m_rows.size()) - 1);
    m_bof = true;
    m_eof = m_rows.empty();
    m_modified = false;
}

void TDDSet::buildFields(const TQueryResult& r, const TableMeta& meta)
{
    const QSqlRecord& rec = r.record;
    // Persistent fields are only bound to their columns by name. A data field whose column is
    // missing stops the open, which is what makes OpenFix add columns; calculated and lookup
    // fields keep column -1.
    if (m_persistent) {
        for (auto& f : m_fields) {
            f->m_column = -1;
            if (!f->IsData())
                continue;
            f->m_column = rec.indexOf(f->FieldName());
            if (f->m_column < 0)
                throw EDataSetError(objectName() + QStringLiteral(": Field '%1' not found").arg(f->FieldName()));
            if (const ColumnMeta* m = meta.find(f->FieldName()))
                f->m_computed = m->computed;
        }
        return;
    }
    m_fields.clear();
    QStringList used;
    for (int c = 0; c < rec.count(); ++c) {
        QString name = rec.fieldName(c);
        // Names must be unique for FindField: three columns named ID become ID, ID_1 and ID_2. The
        // catalogue is still asked with the original name.
        if (used.contains(name, Qt::CaseInsensitive)) {
            int n = 1;
            while (used.contains(name + '_' + QString::number(n), Qt::CaseInsensitive))
                ++n;
            name += '_' + QString::number(n);
        }
        used << name;
        TFieldDef def;
        def.FieldName = name;
        const ColumnMeta* m = meta.find(rec.fieldName(c));
        def.DataType = typeOf(m ? m->typeName : QString(), rec.field(c).metaType().id(), m && m->autoInc);
        def.Size = m ? m->size : 0;
        if (def.Size == 0 && def.DataType == TFieldType::ftGuid)
            def.Size = 38;
        // Without a catalogue size the driver's length is taken, and an unknown negative length
        // becomes 0, which switches off the cutting in setFieldValue.
        if (def.Size == 0 && IsStringType(def.DataType))
            def.Size = qMax(0, rec.field(c).length());
        def.ReadOnly = def.DataType == TFieldType::ftAutoInc || (m && m->computed);
        auto f = std::unique_ptr<TField>(new TField(this, def, int(m_fields.size())));
        f->m_column = c;
        f->m_computed = m && m->computed;
        m_fields.push_back(std::move(f));
    }
}

// Row ids go on counting across loads, so a bookmark taken before a reload does not match a row
// read after it.
void TDDSet::loadRows(const TQueryResult& r)
{
    m_rows.clear();
    m_rows.reserve(r.rowCount());
    appendRows(r.rows);
}

// Ends reading in parts; rows already read stay. The hook is disconnected with the cursor, or each
// later statement on the connection would still call back here.
void TDDSet::dropCursor()
{
    if (m_cursorHook)
        disconnect(m_cursorHook);
    m_cursorHook = {};
    m_cursor.reset();
}

// Reads the next batch and drops the cursor when it was the last. If the read fails the cursor is
// dropped as well, so the error is raised once and the rows read so far stay usable.
void TDDSet::FetchMoreRows(int count)
{
    if (!m_cursor || !Active())
        return;
    QVector<QVector<QVariant>> rows;
    bool more = false;
    try {
        more = m_cursor->Fetch(count, rows);
    } catch (...) {
        dropCursor();
        throw;
    }
    appendRows(rows);
    if (!more)
        dropCursor();
    emit rowsArrived();
}

namespace {
const QEvent::Type kFetchEvent = QEvent::Type(QEvent::registerEventType());
}

// Each batch waits behind whatever else the event loop has: input, layout and the
// paints of the rows already read (which Qt posts at low priority) go first.
void TDDSet::postFetch()
{
    // At most one fetch event waits in the queue, however often this is called.
    if (m_fetchPosted)
        return;
    m_fetchPosted = true;
    QCoreApplication::postEvent(this, new QEvent(kFetchEvent), Qt::LowEventPriority - 1);
}

// An event that arrives while fetching is held is consumed without reading or posting another. The
// chain is then broken, so lifting the hold has to post a new event.
void TDDSet::ResumeBackgroundFetch()
{
    if (!m_fetchHeld)
        return;
    m_fetchHeld = false;
    if (m_cursor)
        postFetch();
}

bool TDDSet::event(QEvent* e)
{
    if (e->type() != kFetchEvent)
        return QObject::event(e);
    // Cleared before reading, because fetchInBackground posts the next event and postFetch would
    // refuse while the flag is set.
    m_fetchPosted = false;
    if (!m_fetchHeld)
        fetchInBackground();
    return true;
}

// Reads one batch and queues the next, which keeps the event loop responsive between batches. An
// error is shown and not thrown, since the caller is the event loop; no further batch follows it.
void TDDSet::fetchInBackground()
{
    if (!m_cursor)
        return;
    try {
        FetchMoreRows(FetchBatch);
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()));
        return;
    }
    // Asked again because the last batch drops the cursor, and so does a rowsArrived handler that
    // closes the dataset.
    if (m_cursor)
        postFetch();
}

void TDDSet::FetchAllRows()
{
    while (m_cursor && Active())
        FetchMoreRows(std::numeric_limits<int>::max());
}

// Called first by whatever depends on the full row set: counting, searching, going to the end,
// editing. It is const because it only completes what the open query stands for, although the
// buffer grows.
void TDDSet::completeRows() const
{
    if (m_cursor)
        const_cast<TDDSet*>(this)->FetchAllRows();
}

void TDDSet::appendRows(const QVector<QVector<QVariant>>& rows)
{
    m_rows.reserve(m_rows.size() + size_t(rows.size()));
    // Rows are indexed by field, not by query column, and have a slot for calculated and lookup
    // fields too. The slot of a lookup field stays NULL, since lookupValue works it out on each
    // read.
    const int n = FieldCount();
    for (const QVector<QVariant>& src : rows) {
        Row row;
        row.id = m_nextRowId++;
        row.cur.resize(n);
        for (const auto& f : m_fields) {
            if (f->m_column < 0)
                continue;
            const QVariant& v = src.value(f->m_column);
            try {
                row.cur[f->m_index] = TField::Convert(f->DataType(), v, f->FieldName());
            } catch (const EFieldError&) {
                row.cur[f->m_index] = v;   // shown as read; CheckForInvalidData reports it
            }
        }
        // Calculated fields are filled before the row is copied to orig, so both copies start out
        // equal.
        calcRow(row.cur);
        row.orig = row.cur;
        row.fromDb = true;
        m_rows.push_back(std::move(row));
    }
}

// BeforeClose fires while the rows can still be read. A row under edit is dropped without being
// posted, and unless the fields are persistent their objects go too, with any TField pointer taken
// from them.
void TDDSet::Close()
{
    if (!Active())
        return;
    fire(BeforeClose);
    dropCursor();
    m_rows.clear();
    m_deletedRows.clear();
    m_edit = Row();
    m_cur = -1;
    m_bof = m_eof = true;
    m_modified = false;
    if (!m_persistent)
        m_fields.clear();
    setState(TDataSetState::dsInactive);
    // An empty statement makes the next Open compose a new one from eTableName and the filters of
    // that moment. eNotClrCT keeps a handwritten statement across closes.
    if (!eNotClrCT)
        CommandText.clear();
    // Closing drops the buffered rows: the pending lists go with them. The field lists
    // stay until the transaction ends.
    clearChangeLists(false);
    fire(AfterClose);
    notifyData();
}

// Posts or cancels a row under edit, then runs the same statement again with parameters bound
// afresh. The row number is kept, not the row: if rows were added before it, the cursor stands on
// another one.
void TDDSet::Requery()
{
    checkActive();
    checkBrowseMode();
    doBeforeScroll();
    reload(true);
    if (!IsEmpty())
        doAfterScroll();
    notifyData();
}

bool TDDSet::CloseOpen()
{
    Close();
    // Close returns at once on a closed dataset and leaves the statement alone, so it is cleared
    // here too; otherwise a changed eFilter would have no effect.
    if (!eFilter.isEmpty() && !eTableName.isEmpty() && !eNotClrCT)
        CommandText.clear();
    Open();
    return Active();
}

// ---------------------------------------------------------------------------
// Navigation

int TDDSet::RecordCount() const
{
    // On a list read in parts this fetches all remaining rows, so asking for the count costs the
    // full read.
    completeRows();
    checkActive();
    return int(m_rows.size());
}

// A closed dataset is empty, while a row being inserted counts as content although m_rows does not
// hold it yet.
bool TDDSet::IsEmpty() const
{
    if (!Active())
        return true;
    return m_rows.empty() && m_state != TDataSetState::dsInsert;
}

bool TDDSet::Eof() const
{
    // A closed dataset is at both ends at once, so a loop that runs until Eof ends immediately.
    return !Active() || m_eof;
}

bool TDDSet::Bof() const
{
    return !Active() || m_bof;
}

// Before moving or re-reading: a changed row is posted, an unchanged one cancelled.
void TDDSet::checkBrowseMode()
{
    checkActive();
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert) {
        // A new row that nothing was entered into is dropped here, because insertRow resets
        // m_modified after the defaults. If Post throws, the move that called this does not
        // happen.
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

void TDDSet::doBeforeScroll()
{
    if (m_disableScrollEvents == 0)
        fire(BeforeScroll);
}

// The AfterScroll event depends only on its own counter. The signals and the details' re-reading
// depend on the controls being enabled; otherwise they are left to EnableControls.
void TDDSet::doAfterScroll()
{
    if (m_disableScrollEvents == 0)
        fire(AfterScroll);
    if (ControlsDisabled()) {
        m_pendingNotify = true;
        return;
    }
    emit scrolled();
    for (const QPointer<TDDSet>& d : m_details)
        if (d)
            d->followMaster();
}

// Needs no further rows from the cursor, as the first row is already there. The scroll events fire
// even if the cursor stood on it.
void TDDSet::First()
{
    checkBrowseMode();
    doBeforeScroll();
    m_cur = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    doAfterScroll();
}

void TDDSet::Last()
{
    // The last row is known only after all rows are read.
    completeRows();
    checkBrowseMode();
    doBeforeScroll();
    m_cur = int(m_rows.size()) - 1;
    m_eof = true;
    m_bof = m_rows.empty();
    doAfterScroll();
}

// Returns how far the cursor really moved. With ten rows and the cursor at index 7, MoveBy(5) aims
// at 12, stops at 9, sets Eof and returns 2. A Next from the last row moves nothing but sets Eof,
// so a loop until Eof sees each row once.
int TDDSet::MoveBy(int distance)
{
    checkBrowseMode();
    if (distance == 0 || m_rows.empty()) {
        if (m_rows.empty())
            m_bof = m_eof = true;
        return 0;
    }
    // Already past that end: no events fire and nothing is read again.
    if ((distance > 0 && m_eof) || (distance < 0 && m_bof))
        return 0;
    // The end can be judged only when the target lies within the rows read so far.
    if (distance > 0 && m_cur + distance >= int(m_rows.size()))
        completeRows();
    doBeforeScroll();
    const int target = m_cur + distance;
    const int last = int(m_rows.size()) - 1;
    const int now = qBound(0, target, last);
    const int moved = now - m_cur;
    m_cur = now;
    // Running past either end leaves the cursor on the last row it reached.
    m_eof = target > last;
    m_bof = target < 0;
    doAfterScroll();
    return moved;
}

void TDDSet::Next()
{
    MoveBy(1);
}

void TDDSet::Prior()
{
    MoveBy(-1);
}

// Counts from 1; 0 means closed, empty or inserting.
int TDDSet::RecNo() const
{
    if (!Active() || m_state == TDataSetState::dsInsert || m_cur < 0)
        return 0;
    return m_cur + 1;
}

// A number outside the rows is ignored without an error. The range is tested after
// checkBrowseMode, because posting a new row changes the number of rows.
void TDDSet::SetRecNo(int recNo)
{
    if (recNo > int(m_rows.size()))
        completeRows();
    checkBrowseMode();
    if (recNo < 1 || recNo > int(m_rows.size()) || recNo - 1 == m_cur)
        return;
    doBeforeScroll();
    m_cur = recNo - 1;
    m_bof = m_eof = false;
    doAfterScroll();
}

// A bookmark is the row's id, not its place, so it survives inserts and deletes around it. A row
// being inserted already has the id it keeps after Post.
qint64 TDDSet::Bookmark() const
{
    if (!Active())
        return 0;
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert)
        return m_edit.id;
    return m_cur >= 0 ? m_rows[m_cur].id : 0;
}

int TDDSet::rowIndexOf(qint64 bookmark) const
{
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (m_rows[i].id == bookmark)
            return i;
    return -1;
}

bool TDDSet::BookmarkValid(qint64 bookmark) const
{
    return Active() && rowIndexOf(bookmark) >= 0;
}

// The row is looked up after checkBrowseMode, since posting a new row can shift the indexes. An
// unknown bookmark throws, so test doubtful ones with BookmarkValid.
void TDDSet::GotoBookmark(qint64 bookmark)
{
    checkBrowseMode();
    const int i = rowIndexOf(bookmark);
    if (i < 0)
        throw EDataSetError(objectName() + QStringLiteral(": Record not found"));
    doBeforeScroll();
    m_cur = i;
    m_bof = m_eof = false;
    doAfterScroll();
}

// Searches from the first row and stops at the first match. Without a match the cursor stays where
// it was, though a row under edit has been posted or cancelled by then. NULL as a wanted value
// finds NULL.
bool TDDSet::Locate(const QString& keyFields, const QVariantList& values, bool caseInsensitive)
{
    completeRows();
    checkBrowseMode();
    QList<TField*> fields;
    for (const QString& n : keyFields.split(';', Qt::SkipEmptyParts))
        fields << FieldByName(n.trimmed());
    if (fields.size() != values.size())
        throw EDataSetError(objectName() + QStringLiteral(": Locate needs one value per field"));
    QVariantList wanted;
    for (int k = 0; k < fields.size(); ++k) {
        QVariant w = values[k];
        try {
            // Wanted values take the field's type, so the text "12" finds the number 12. A value
            // that cannot take that type cannot be in any row.
            w = TField::Convert(fields[k]->DataType(), w, fields[k]->FieldName());
        } catch (const EFieldError&) {
            return false;
        }
        wanted << w;
    }
    for (int i = 0; i < int(m_rows.size()); ++i) {
        bool match = true;
        for (int k = 0; k < fields.size() && match; ++k) {
            // Lookup values are not stored in the rows and must be worked out for each one.
            const QVariant have = fields[k]->Lookup() ? lookupValue(fields[k], m_rows[i].cur)
                                                      : m_rows[i].cur[fields[k]->m_index];
            if (caseInsensitive && IsStringType(fields[k]->DataType()) && !have.isNull() && !wanted[k].isNull())
                match = have.toString().compare(wanted[k].toString(), Qt::CaseInsensitive) == 0;
            else
                match = sameValue(have, wanted[k]);
        }
        if (match) {
            doBeforeScroll();
            m_cur = i;
            m_bof = m_eof = false;
            doAfterScroll();
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Fields

TField* TDDSet::FindField(const QString& name) const
{
    for (const auto& f : m_fields)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TField* TDDSet::FieldByName(const QString& name) const
{
    if (TField* f = FindField(name))
        return f;
    throw EFieldError(((objectName().isEmpty() ? QString() : objectName() + ": ") +
                       QStringLiteral("Field '%1' not found").arg(name))
                          .toStdString());
}

TField* TDDSet::Field(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw EFieldError(QStringLiteral("%1: List index out of bounds (%2)").arg(objectName()).arg(index).toStdString());
    return m_fields[index].get();
}

QList<TField*> TDDSet::VisibleFields() const
{
    QList<TField*> out;
    for (const auto& f : m_fields)
        if (f->Visible())
            out << f.get();
    return out;
}

QStringList TDDSet::FieldNames() const
{
    QStringList out;
    for (const auto& f : m_fields)
        out << f->FieldName();
    return out;
}

// The first call turns the dataset into one with persistent fields and throws away those of an
// earlier open. The returned pointer stays good until ClearFields, across opens and closes as
// well.
TField* TDDSet::AddField(const TFieldDef& def)
{
    if (Active())
        throw EDataSetError(objectName() + QStringLiteral(": Cannot perform this operation on an open dataset"));
    if (!m_persistent)
        m_fields.clear();
    if (FindField(def.FieldName))
        throw EDataSetError(objectName() + QStringLiteral(": Duplicate field name '%1'").arg(def.FieldName));
    m_persistent = true;
    auto f = std::unique_ptr<TField>(new TField(this, def, int(m_fields.size())));
    f->m_persistent = true;
    TField* raw = f.get();
    m_fields.push_back(std::move(f));
    return raw;
}

void TDDSet::ClearFields()
{
    if (Active())
        throw EDataSetError(objectName() + QStringLiteral(": Cannot perform this operation on an open dataset"));
    m_fields.clear();
    m_persistent = false;
}

// The one place that decides which buffer the fields read. The calculation step comes first,
// because calcRow may work on a row that is neither current nor under edit. Null means there is no
// row, and field values then read as NULL.
const QVector<QVariant>* TDDSet::currentValues() const
{
    if (m_state == TDataSetState::dsCalcFields && m_calcTarget)
        return m_calcTarget;
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert)
        return &m_edit.cur;
    if (m_state == TDataSetState::dsBrowse && m_cur >= 0 && m_cur < int(m_rows.size()))
        return &m_rows[m_cur].cur;
    return nullptr;
}

QVariant TDDSet::fieldValue(const TField* f) const
{
    const QVector<QVariant>* values = currentValues();
    if (!values)
        return QVariant();
    if (f->Lookup())
        return lookupValue(f, *values);
    return values->value(f->m_index);
}

// In a new row every old value is NULL. Under batch locking a posted row keeps its database values
// here until acceptChanges.
QVariant TDDSet::fieldOldValue(const TField* f) const
{
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert)
        return m_edit.orig.value(f->m_index);
    if (m_state == TDataSetState::dsBrowse && m_cur >= 0)
        return m_rows[m_cur].orig.value(f->m_index);
    return QVariant();
}

// A row being inserted is not in m_rows before Post, so the views count it separately. Rows the
// cursor has not delivered yet are not counted.
int TDDSet::ViewRowCount() const
{
    if (!Active())
        return 0;
    return int(m_rows.size()) + (m_state == TDataSetState::dsInsert ? 1 : 0);
}

int TDDSet::ViewCurrentRow() const
{
    if (!Active())
        return -1;
    return m_state == TDataSetState::dsInsert ? m_insertAt : m_cur;
}

// Maps a view row to its buffer. With m_insertAt 2, view rows 0 and 1 are buffer rows 0 and 1,
// view row 2 is the edit buffer and view row 3 is buffer row 2. A row under edit is shown with its
// unposted values.
QVariant TDDSet::ViewValue(int row, int fieldIndex) const
{
    if (!Active() || fieldIndex < 0 || fieldIndex >= FieldCount())
        return QVariant();
    const QVector<QVariant>* values = nullptr;
    int bufferRow = row;
    if (m_state == TDataSetState::dsInsert) {
        if (row == m_insertAt)
            values = &m_edit.cur;
        else if (row > m_insertAt)
            bufferRow = row - 1;
    } else if (m_state == TDataSetState::dsEdit && row == m_cur) {
        values = &m_edit.cur;
    }
    if (!values) {
        if (bufferRow < 0 || bufferRow >= int(m_rows.size()))
            return QVariant();
        values = &m_rows[bufferRow].cur;
    }
    const TField* f = m_fields[fieldIndex].get();
    if (f->Lookup())
        return lookupValue(f, *values);
    return values->value(f->m_index);
}

// Each field write ends up here. checkReadOnly is false for values the dataset sets itself, which
// may go into read-only fields. Lookup fields are refused in either case.
void TDDSet::setFieldValue(TField* f, const QVariant& v, bool checkReadOnly)
{
    // While OnCalcFields runs only calculated fields take a value; writes to others are ignored,
    // and m_modified is left alone.
    if (m_state == TDataSetState::dsCalcFields && m_calcTarget) {
        if (f->Calculated())
            (*m_calcTarget)[f->m_index] = TField::Convert(f->DataType(), v, f->FieldName());
        return;
    }
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert) {
        if (!Active())
            throw EDataSetClosed(objectName());
        throw EDataSetError(objectName() + QStringLiteral(": Dataset not in edit or insert mode"));
    }
    if (f->Lookup())
        throw EFieldError(QStringLiteral("Field '%1' cannot be modified").arg(f->FieldName()).toStdString());
    if (checkReadOnly && f->ReadOnly())
        throw EFieldError(QStringLiteral("Field '%1' cannot be modified").arg(f->FieldName()).toStdString());
    QVariant value = TField::Convert(f->DataType(), v, f->FieldName());
    // A text longer than the field is cut, not refused: "ABCDEFG" in a field of size 5 becomes
    // "ABCDE". GUIDs are exempt.
    if (IsStringType(f->DataType()) && f->Size() > 0 && !value.isNull() && f->DataType() != TFieldType::ftGuid &&
        value.toString().size() > f->Size())
        value = value.toString().left(f->Size());
    m_edit.cur[f->m_index] = value;
    m_modified = true;
    // Only a data field can change what calculated fields show, so writing one recalculates the
    // row under edit.
    if (f->IsData())
        calcRow(m_edit.cur);
    notifyData();
}

// Calculated fields are cleared first, so a value the handler no longer sets does not linger. The
// state is switched directly and not through setState, which keeps the step silent. Both TRestore
// objects put state and target back even if the handler throws.
void TDDSet::calcRow(QVector<QVariant>& values)
{
    bool any = false;
    for (const auto& f : m_fields)
        if (f->Calculated()) {
            values[f->m_index] = QVariant();
            any = true;
        }
    if (!any || !OnCalcFields)
        return;
    TRestore<TDataSetState> state(m_state);
    TRestore<QVector<QVariant>*> target(m_calcTarget);
    m_state = TDataSetState::dsCalcFields;
    m_calcTarget = &values;
    OnCalcFields(this);
}

// Searches the rows of the lookup dataset directly, so its cursor does not move and no events fire
// there. The first matching row wins. Anything missing, such as a closed source or an unknown
// field, gives NULL instead of an error.
QVariant TDDSet::lookupValue(const TField* f, const QVector<QVariant>& values) const
{
    const TFieldDef& d = f->Definition();
    TDDSet* src = d.LookupDataSet;
    if (!src || !src->Active())
        return QVariant();
    const QStringList keys = d.KeyFields.split(';', Qt::SkipEmptyParts);
    const QStringList lookupKeys = d.LookupKeyFields.split(';', Qt::SkipEmptyParts);
    if (keys.isEmpty() || keys.size() != lookupKeys.size())
        return QVariant();
    QVariantList wanted;
    for (const QString& k : keys) {
        const TField* kf = FindField(k.trimmed());
        if (!kf)
            return QVariant();
        // A key that is itself a lookup field counts as NULL, and a lookup field is refused as
        // result below, so lookups cannot call each other in a circle.
        wanted << (kf->Lookup() ? QVariant() : values.value(kf->m_index));
    }
    QList<const TField*> srcKeys;
    for (const QString& k : lookupKeys) {
        const TField* kf = src->FindField(k.trimmed());
        if (!kf)
            return QVariant();
        srcKeys << kf;
    }
    const TField* result = src->FindField(d.LookupResultField);
    if (!result || result->Lookup())
        return QVariant();
    for (const Row& row : src->m_rows) {
        bool match = true;
        for (int k = 0; k < srcKeys.size() && match; ++k) {
            const QVariant& have = row.cur[srcKeys[k]->m_index];
            // A NULL key matches nothing here, unlike in Locate.
            match = !wanted[k].isNull() && !have.isNull() &&
                    (have == wanted[k] || have.toString() == wanted[k].toString());
        }
        if (match)
            return row.cur[result->m_index];
    }
    return QVariant();
}

// ---------------------------------------------------------------------------
// Controls and scroll events

void TDDSet::DisableControls()
{
    ++m_disableControls;
}

// Only the outermost call does anything, and only if something changed meanwhile; surplus calls
// are ignored. It emits all three signals and lets the details follow, because doAfterScroll
// skipped both.
void TDDSet::EnableControls()
{
    if (m_disableControls == 0)
        return;
    if (--m_disableControls > 0 || !m_pendingNotify)
        return;
    m_pendingNotify = false;
    emit stateChanged();
    emit dataChanged();
    emit scrolled();
    for (const QPointer<TDDSet>& d : m_details)
        if (d)
            d->followMaster();
}

void TDDSet::DisableScrollEvents()
{
    ++m_disableScrollEvents;
}

// Unlike signals, scroll events suppressed in between are not made up for afterwards.
void TDDSet::EnableScrollEvents()
{
    if (m_disableScrollEvents > 0)
        --m_disableScrollEvents;
}

// Re-reads a detail after its master moved. A detail with a row under edit or with pending changes
// stays as it is, because the reload would throw them away.
void TDDSet::followMaster()
{
    if (!Active() || m_state != TDataSetState::dsBrowse || HasChanges())
        return;
    QVariantList values;
    bindParameters(CommandText, values);
    // If the new master row gives the same parameter values the query is not run again. Otherwise
    // fields are rebuilt as on an open.
    bool same = values.size() == m_openedWith.size();
    for (int i = 0; same && i < values.size(); ++i)
        same = sameValue(values[i], m_openedWith[i]);
    if (same)
        return;
    doBeforeScroll();
    reload(false);
    if (!IsEmpty())
        doAfterScroll();
    notifyData();
}

// ---------------------------------------------------------------------------
// Filter

// A member of a grouped transaction takes no filter; the user is told why.
bool TDDSet::filterRefusedInTransaction() const
{
    if (!m_transaction)
        return false;
    ShowMsg(QStringLiteral("Transaction kullanıldığında filtre kullanılamaz.!"));
    return true;
}

void TDDSet::SetFiltered(bool on)
{
    if (filterRefusedInTransaction())
        return;
    // Rows are not filtered in the buffer: a filter that would silently show every row
    // is refused instead. The server-side filters (eFilter, ...) do this work.
    if (on && !m_filterText.trimmed().isEmpty())
        throw EDataSetError(objectName() + QStringLiteral(": client-side filter is not supported; use eFilter"));
    m_filtered = on;
}

void TDDSet::SetFilterText(const QString& text)
{
    if (filterRefusedInTransaction())
        return;
    if (m_filtered && !text.trimmed().isEmpty())
        throw EDataSetError(objectName() + QStringLiteral(": client-side filter is not supported; use eFilter"));
    m_filterText = text;
}

// ---------------------------------------------------------------------------
// Editing

void TDDSet::Edit()
{
    completeRows();
    checkActive();
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert)
        return;
    // Editing an empty dataset starts a new row, so callers need not test for that.
    if (m_rows.empty()) {
        Insert();
        return;
    }
    if (!eAllowedUpdateKinds.testFlag(ukModify) || (m_transaction && m_transaction->ReadOnly()))
        Abort();
    fire(BeforeEdit);
    // The whole row is copied with its id and old values. m_rows stays untouched until Post, which
    // is why Cancel only has to drop the copy.
    m_edit = m_rows[m_cur];
    m_modified = false;
    setState(TDataSetState::dsEdit);
    fire(AfterEdit);
    notifyData();
}

void TDDSet::Insert()
{
    insertRow(false);
}

void TDDSet::Append()
{
    insertRow(true);
}

void TDDSet::insertRow(bool append)
{
    completeRows();
    checkBrowseMode();
    if (m_transaction && m_transaction->ReadOnly())
        Abort();
    // A detail row needs a master row: an empty master gets one here, and a master still inserting
    // is posted below, so that its key exists before the detail copies it.
    if (m_master && m_master->Active() && m_master->State() == TDataSetState::dsBrowse && m_master->IsEmpty())
        m_master->Insert();
    if (!eAllowedUpdateKinds.testFlag(ukInsert))
        Abort();
    if (m_master && m_master->State() == TDataSetState::dsInsert)
        m_master->Post();
    fire(BeforeInsert);
    doBeforeScroll();
    // The new row takes the next id now and keeps it. Its old values are all NULL, so
    // changedFieldNames later lists every field that has a value.
    m_edit = Row();
    m_edit.id = m_nextRowId++;
    m_edit.cur.resize(FieldCount());
    m_edit.orig.resize(FieldCount());
    m_edit.fromDb = false;
    // Insert takes the place of the current row and pushes it down; Append goes behind the last
    // one. m_cur is not changed, so after a cancel the former row is current again.
    m_insertAt = append || m_cur < 0 ? int(m_rows.size()) : m_cur;
    // The state must be set before the defaults, because setFieldValue refuses writes outside edit
    // and insert.
    setState(TDataSetState::dsInsert);
    calcRow(m_edit.cur);
    try {
        newRecordDefaults();
    } catch (...) {
        // A failing OnNewRecord or counter leaves no half-made row behind.
        m_edit = Row();
        setState(TDataSetState::dsBrowse);
        throw;
    }
    // Defaults do not count as the user's changes, but values set by AfterInsert do.
    m_modified = false;
    fire(AfterInsert);
    doAfterScroll();
    notifyData();
}

// The steps overwrite each other in this order: OnNewRecord, column defaults, the counter key, the
// branch. Column defaults are filled only inside a transaction; outside one, a column still NULL
// is left out of the INSERT by writeRow and the database applies its own default.
void TDDSet::newRecordDefaults()
{
    fire(OnNewRecord);
    if (m_transaction) {
        for (const auto& f : m_fields) {
            if (f->DefaultExpression().isEmpty())
                continue;
            try {
                QString expr = f->DefaultExpression();
                // "((0))" becomes "0", and the bare form is stored back in the field. A date
                // default is recognised by "getdate" and takes this machine's clock.
                expr.remove('(').remove(')');
                // The server makes new GUIDs itself ("(newid())" as well as "NEWID").
                if (expr.trimmed().toUpper() == "NEWID")
                    continue;
                f->SetDefaultExpression(expr);
                if (expr.toLower().contains("getdate"))
                    setFieldValue(f.get(), QDateTime::currentDateTime(), false);
                else if (!expr.isEmpty() && expr.toUpper() != "NULL")
                    setFieldValue(f.get(), expr, false);
            } catch (const std::exception& e) {
                ShowMsg(objectName() + " : " + QString::fromUtf8(e.what()));
            }
        }
    }
    if (FieldCount() > 0) {
        TField* first = m_fields[0].get();
        const QString name = upper(first->FieldName());
        // The first field gets a number from the counter if it is an integer without
        // auto-increment and its first "ID" stands at the very end: CARIID and ID qualify, IDNO
        // does not.
        if (first->IsData() && !first->IsAutoInc() && first->DataType() == TFieldType::ftInteger &&
            name.size() >= 2 && name.indexOf("ID") == name.size() - 2)
            setFieldValue(first, SayacBul(), false);
    }
    if (eSubeZorunlu) {
        TField* sube = FindField("SUBEID");
        TZenkoraDB* c = EffectiveConnection();
        if (sube && c && !c->eSUBEID.isEmpty())
            setFieldValue(sube, c->eSUBEID, false);
    }
}

void TDDSet::Cancel()
{
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        return;
    const bool wasInsert = m_state == TDataSetState::dsInsert;
    fire(BeforeCancel);
    m_edit = Row();
    m_modified = false;
    // Keeps the cursor inside the rows.
    if (m_cur >= int(m_rows.size()))
        m_cur = int(m_rows.size()) - 1;
    setState(TDataSetState::dsBrowse);
    fire(AfterCancel);
    // After a cancelled insert another row is current than before, which is a scroll for the views
    // and the details; a cancelled edit stays on its row.
    if (wasInsert)
        doAfterScroll();
    notifyData();
}

// ---------------------------------------------------------------------------
// Posting

void TDDSet::masterDetailCopy()
{
    // Copies the master's key into the detail row before each post. Brackets and blanks go first,
    // then "CARIID=:ID" is split so that eq + 2 skips "=" and ":", giving detail field CARIID and
    // master field ID. A filter with more than one condition yields no known field name, and
    // nothing is copied.
    if (eMasterDetayFilter.isEmpty() || !m_master || !m_master->Active())
        return;
    QString f = eMasterDetayFilter;
    f.remove('(').remove(')').remove(' ');
    const int eq = f.indexOf('=');
    if (eq < 0)
        return;
    const QString detail = f.left(eq);
    const QString master = f.mid(eq + 2);
    if (detail.isEmpty() || master.isEmpty())
        return;
    TField* d = FindField(detail);
    TField* m = m_master->FindField(master);
    if (d && m)
        setFieldValue(d, m->Value(), false);
}

// Stamps who and when into the ADD_ columns of a new row or the EDIT_ columns of a changed one,
// where the query has them. The date is set at each post, the user only while the column is NULL.
// The time is cut to whole seconds.
void TDDSet::auditColumns()
{
    TZenkoraDB* c = EffectiveConnection();
    if (!c)
        return;
    const bool isNew = m_state == TDataSetState::dsInsert;
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    if (c->eUserID != 0) {
        TField* user = FindField(isNew ? "ADD_USERID" : "EDIT_USERID");
        TField* date = FindField(isNew ? "ADD_DATE" : "EDIT_DATE");
        if (user && user->IsNull())
            setFieldValue(user, c->eUserID, false);
        if (date)
            setFieldValue(date, now, false);
    }
    if (eSubeZorunlu && !c->eSUBEID.isEmpty())
        if (TField* sube = FindField("SUBEID"); sube && sube->IsNull())
            setFieldValue(sube, c->eSUBEID, false);
}

// Numeric fields left NULL get 0, and Boolean ones false. Fields with "ID" in their name stay
// NULL, so that a missing reference is not stored as 0. Empty texts become NULL only if
// eEmptyStringsToNull asks for it. An error on one field is shown and the loop goes on with the
// next.
void TDDSet::nullToZero()
{
    const bool editing = m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert;
    for (const auto& f : m_fields) {
        if (!f->IsData() || f->IsAutoInc() || f->Computed())
            continue;   // the database fills these
        try {
            const TFieldType t = f->DataType();
            if (IsStringType(t)) {
                if (eEmptyStringsToNull && !f->IsNull() && f->AsString().isEmpty())
                    setFieldValue(f.get(), QVariant(), true);
            } else if (IsNumericType(t) && f->IsNull() && !f->FieldName().contains("ID") && editing) {
                setFieldValue(f.get(), t == TFieldType::ftBoolean ? QVariant(false) : QVariant(0), true);
            }
        } catch (const std::exception& e) {
            ShowMsg("Null to Zero " + QString::fromUtf8(e.what()));
        }
    }
}

// Master key, audit columns and zeros are filled before BeforePost, so the handler sees the row as
// it will be written and has the last word. FLastPostBookmark is already set when the handler
// runs.
void TDDSet::doBeforePost()
{
    TableNameFind();
    masterDetailCopy();
    auditColumns();
    FLastPostBookmark = m_edit.id;
    if (!eNotSetNumFZero)
        nullToZero();
    if (!Connection && FSDM)
        Connection = FSDM->DB;
    fire(BeforePost);
    FIsNewRow = m_state == TDataSetState::dsInsert;
}

// Compares display texts, so values that differ only in type or hidden digits count as unchanged.
// NULL and an empty text look alike there, hence the separate NULL tests. Calculated and lookup
// fields are left out, as they are not written.
QStringList TDDSet::changedFieldNames(const QVector<QVariant>& now, const QVector<QVariant>& old) const
{
    QStringList names;
    for (const auto& f : m_fields) {
        if (!f->IsData())
            continue;
        const QVariant& o = old.value(f->m_index);
        const QVariant& n = now.value(f->m_index);
        const bool oldNull = !o.isValid() || o.isNull();
        const bool newNull = !n.isValid() || n.isNull();
        const bool changed = (oldNull && !newNull) ||
                             TField::ValueText(f->DataType(), o) != TField::ValueText(f->DataType(), n) ||
                             (!oldNull && newNull);
        if (changed && !names.contains(f->FieldName(), Qt::CaseInsensitive))
            names << f->FieldName();
    }
    return names;
}

void TDDSet::Post()
{
    completeRows();
    checkActive();
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        return;
    const bool isNew = m_state == TDataSetState::dsInsert;
    // If this step or the write below throws, the dataset stays in edit or insert with all entered
    // values, and the user can correct them and post again.
    doBeforePost();
    const bool cached = m_lockType == TLockType::ltBatchOptimistic;

    std::unique_ptr<QStringList> modified;
    // Worked out while the edit buffer still holds both new and old values; applyCachedChanges
    // writes just these fields later.
    if (m_transaction && cached)
        modified = std::make_unique<QStringList>(changedFieldNames(m_edit.cur, m_edit.orig));
    // Copied because writeRow makes the new values the old ones, and the log needs both.
    const QVector<QVariant> logOld = m_edit.orig;

    if (!cached)
        writeRow(m_edit, isNew);

    // The change log records what was written; a failed write leaves no log row.
    if (!isNew)
        logUpdate(m_edit.cur, logOld);

    const qint64 bookmark = m_edit.id;
    if (isNew) {
        // A new row enters the buffer only now, at the place insertRow chose, and becomes current.
        const int at = qBound(0, m_insertAt, int(m_rows.size()));
        m_rows.insert(m_rows.begin() + at, m_edit);
        m_cur = at;
    } else {
        m_rows[m_cur] = m_edit;
    }
    m_insertAt = -1;
    m_edit = Row();
    m_modified = false;
    m_bof = m_eof = false;
    setState(TDataSetState::dsBrowse);
    fire(AfterPost);
    // The row is noted as pending only after AfterPost, and in a transaction only.
    if (m_transaction)
        afterPostTracking(bookmark, isNew, modified.get());
    notifyData();
    // The posted row may have new values in fields the details take as parameters.
    if (!ControlsDisabled())
        for (const QPointer<TDDSet>& d : m_details)
            if (d)
                d->followMaster();
}

// A new row that is edited again stays in the inserted list, as the database does not know it yet.
// The field list is replaced, not merged: it is always compared with the original values, so the
// latest one is complete.
void TDDSet::afterPostTracking(qint64 bookmark, bool isNew, const QStringList* modified)
{
    if (modified && !modified->isEmpty())
        FModifiedFields[bookmark] = *modified;
    if (isNew) {
        if (!FInsertedRecords.contains(bookmark))
            FInsertedRecords << bookmark;
    } else if (!FInsertedRecords.contains(bookmark) && !FUpdatedRecords.contains(bookmark)) {
        FUpdatedRecords << bookmark;
    }
    FIsNewRow = false;
    FLastPostBookmark = 0;
}

// ---------------------------------------------------------------------------
// Statements

QString TDDSet::updateTable() const
{
    return eUpdateTable.isEmpty() ? TableNameFind() : eUpdateTable;
}

// Without eUpdateKey the first field is taken as the key, so the query must put the key column
// first or eUpdateKey must be set. All writing, deleting and refreshing by key goes through here.
int TDDSet::keyFieldIndex() const
{
    if (!eUpdateKey.isEmpty())
        return FieldByName(eUpdateKey)->m_index;
    if (m_fields.empty())
        throw EDataSetError(objectName() + QStringLiteral(": No fields"));
    return 0;
}

// Looks only into the cache, so tableMeta must have been called for the update table before. If
// the columns are known, a field from another table of a join is refused; if they are unknown, the
// field's own flags decide.
bool TDDSet::writableColumn(const TField* f) const
{
    if (!f->IsData() || f->IsAutoInc() || f->Computed())
        return false;
    const auto it = m_metaCache.constFind(upper(updateTable()));
    if (it != m_metaCache.constEnd() && !it->columns.isEmpty()) {
        const ColumnMeta* m = it->find(f->FieldName());
        return m && !m->autoInc && !m->computed;
    }
    return true;
}

void TDDSet::writeRow(Row& row, bool isNew)
{
    // Called for its effect: it loads the column list writableColumn looks at.
    tableMeta(updateTable());
    if (isNew) {
        QStringList names;
        // NULL columns are left out, so the defaults of the database apply to them.
        for (const auto& f : m_fields)
            if (writableColumn(f.get()) && !row.cur[f->m_index].isNull())
                names << f->FieldName();
        const QVariant id = insertRowSql(row.cur, names);
        const int k = keyFieldIndex();
        // The identity the database gave becomes the key of the row in memory; later updates find
        // the row by it.
        if (id.isValid() && !id.isNull())
            row.cur[k] = TField::Convert(m_fields[k]->DataType(), id, m_fields[k]->FieldName());
    } else {
        QStringList names;
        for (const QString& n : changedFieldNames(row.cur, row.orig))
            if (writableColumn(FieldByName(n)))
                names << n;
        // The row is found by its old key, so a changed key value still reaches the right record.
        // Nothing changed means no statement.
        if (!names.isEmpty())
            updateRowSql(row.cur, row.orig[keyFieldIndex()], names, &row.orig);
    }
    row.orig = row.cur;
    row.fromDb = true;
}

// Returns the new identity, or an invalid value if the key is not made by the database and the row
// already carries it. Both the field type and the catalogue can say that it is automatic.
QVariant TDDSet::insertRowSql(const QVector<QVariant>& values, const QStringList& names)
{
    TZenkoraDB& c = db();
    const QString table = quotedTable(updateTable());
    const TField* key = m_fields[keyFieldIndex()].get();
    bool autoKey = key->IsAutoInc();
    if (const auto it = m_metaCache.constFind(upper(updateTable())); it != m_metaCache.constEnd())
        if (const ColumnMeta* m = it->find(key->FieldName()))
            autoKey = autoKey || m->autoInc;
    QStringList cols, marks;
    QVariantList params;
    for (const QString& n : names) {
        const TField* f = FieldByName(n);
        cols << QuoteIdent(f->FieldName());
        marks << QStringLiteral("?");
        params << values[f->m_index];
    }
    QString sql = "INSERT INTO " + table;
    // A row without a single value needs this form, since an empty column list is no valid SQL.
    if (cols.isEmpty())
        sql += QStringLiteral(" DEFAULT VALUES");
    else
        sql += " (" + cols.join(',') + ") VALUES (" + marks.join(',') + ")";
    if (!autoKey) {
        c.ExecSql(sql, params);
        return QVariant();
    }
    return c.Ops().InsertReturningIdentity(sql, params, key->FieldName());
}

// The marks are filled in textual order: new values, old key, then old values. Changing AD gives
// SET AD = ? WHERE ID = ? AND AD = ? with the new AD, the key and the old AD. With originals null
// only the key is compared.
void TDDSet::updateRowSql(const QVector<QVariant>& values, const QVariant& originalKey, const QStringList& names,
                          const QVector<QVariant>* originals)
{
    TZenkoraDB& c = db();
    const TField* key = m_fields[keyFieldIndex()].get();
    QStringList sets;
    QVariantList params;
    for (const QString& n : names) {
        const TField* f = FieldByName(n);
        sets << QuoteIdent(f->FieldName()) + " = ?";
        params << values[f->m_index];
    }
    QString where = QuoteIdent(key->FieldName()) + " = ?";
    params << originalKey;
    // The row is found by its key, and only while every column this post changes still
    // holds the value it was read with: a value another program wrote meanwhile is not
    // overwritten. Long texts and blobs cannot be compared by the server and are left
    // out; a date-time is compared to the second, as the server stores fractions of a
    // second in its own steps.
    if (originals) {
        for (const QString& n : names) {
            const TField* f = FieldByName(n);
            if (f->IsBlob() || f->m_index == key->m_index)
                continue;
            const QString col = QuoteIdent(f->FieldName());
            const QVariant& old = originals->value(f->m_index);
            // "= NULL" is never true in SQL, so an old NULL needs its own test.
            if (!old.isValid() || old.isNull()) {
                where += " AND " + col + " IS NULL";
            } else if (IsDateTimeType(f->DataType()) && old.canConvert<QDateTime>() && old.toDateTime().isValid()) {
                // An old time of 10:15:30.997 is looked for from 10:15:30 up to, but not
                // including, 10:15:31.
                QDateTime second = old.toDateTime();
                second.setTime(QTime(second.time().hour(), second.time().minute(), second.time().second()));
                where += " AND " + col + " >= ? AND " + col + " < ?";
                params << second << second.addSecs(1);
            } else {
                where += " AND " + col + " = ?";
                params << old;
            }
        }
    }
    const QString sql = "UPDATE " + quotedTable(updateTable()) + " SET " + sets.join(", ") + " WHERE " + where;
    // Exactly one row must change; anything else is undone and reported.
    c.BeginTrans();
    int rows = 0;
    try {
        rows = c.ExecSql(sql, params);
    } catch (...) {
        c.RollbackTrans();
        throw;
    }
    // Zero rows means the record is gone or one of the compared values differs; more than one
    // means the key is not unique. In both cases nothing is kept.
    if (rows != 1) {
        c.RollbackTrans();
        throw ERowNotFound(
            (objectName().isEmpty() ? QString() : objectName() + ": ") +
            QStringLiteral("Kayıt güncellenemedi; kayıt bulunamadı (%1 = %2). Kayıt başka bir program tarafından "
                           "değiştirilmiş ya da silinmiş olabilir.")
                .arg(key->FieldName(), TField::ValueText(key->DataType(), originalKey)));
    }
    c.CommitTrans();
}

int TDDSet::deleteRowSql(const QVariant& originalKey)
{
    const TField* key = m_fields[keyFieldIndex()].get();
    return db().ExecSql("DELETE FROM " + quotedTable(updateTable()) + " WHERE " + QuoteIdent(key->FieldName()) +
                            " = ?",
                        {originalKey});
}

// ---------------------------------------------------------------------------
// Deleting

void TDDSet::Delete()
{
    completeRows();
    checkActive();
    // A row being inserted exists only in the edit buffer, so deleting it is the same as
    // cancelling it.
    if (m_state == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (m_rows.empty())
        throw EDataSetError(objectName() + QStringLiteral(": Cannot perform this operation on an empty dataset"));
    if (m_state == TDataSetState::dsEdit)
        Cancel();
    if (!eAllowedUpdateKinds.testFlag(ukDelete) || (m_transaction && m_transaction->ReadOnly()))
        Abort();
    fire(BeforeDelete);
    // A reference into m_rows, good only until the erase below; the log and the list of deleted
    // rows therefore take their copies before it.
    const Row& row = m_rows[m_cur];
    const int k = keyFieldIndex();
    // The database knows the row by its original key, even if the key was changed and waits in the
    // cache.
    FDeleteRecId = row.fromDb ? row.orig.value(k) : row.cur.value(k);
    FDeleteRecBM = row.id;
    if (!Connection && FSDM)
        Connection = FSDM->DB;
    doBeforeScroll();
    const bool cached = m_lockType == TLockType::ltBatchOptimistic;
    // Under batch locking the statement waits for applyCachedChanges, and a row that was never
    // stored needs none.
    if (!cached && row.fromDb) {
        tableMeta(updateTable());
        db().BeginTrans();
        int rows = 0;
        try {
            rows = deleteRowSql(FDeleteRecId);
        } catch (...) {
            db().RollbackTrans();
            throw;
        }
        // As with updates, exactly one record must go; otherwise it is rolled back and the row
        // stays in the list.
        if (rows != 1) {
            db().RollbackTrans();
            throw ERowNotFound((objectName().isEmpty() ? QString() : objectName() + ": ") +
                               QStringLiteral("Kayıt silinemedi; kayıt bulunamadı (%1 = %2).")
                                   .arg(m_fields[k]->FieldName(),
                                        TField::ValueText(m_fields[k]->DataType(), FDeleteRecId)));
        }
        db().CommitTrans();
    }
    logDelete(row.fromDb ? row.orig : row.cur);
    // Kept so that CancelBatch can bring the row back.
    if (cached)
        m_deletedRows.push_back(row);
    m_rows.erase(m_rows.begin() + m_cur);
    // The row behind the deleted one moves up and becomes current; after deleting the last row it
    // is the new last one, and -1 when none is left.
    if (m_cur >= int(m_rows.size()))
        m_cur = int(m_rows.size()) - 1;
    m_eof = m_rows.empty();
    m_bof = m_rows.empty() || m_cur == 0;
    fire(AfterDelete);
    // A deleted row leaves the other pending lists, or it would be inserted or updated later. Its
    // key is noted once, and a NULL key is not noted, since no record could be found by it.
    if (m_transaction && FDeleteRecBM != 0) {
        FInsertedRecords.removeAll(FDeleteRecBM);
        FUpdatedRecords.removeAll(FDeleteRecBM);
        FModifiedFields.remove(FDeleteRecBM);
        bool known = false;
        for (const QVariant& v : FDeletedRecords)
            known = known || sameValue(v, FDeleteRecId);
        if (!FDeleteRecId.isNull() && !known)
            FDeletedRecords << FDeleteRecId;
    }
    FDeleteRecId = QVariant();
    FDeleteRecBM = 0;
    doAfterScroll();
    notifyData();
}

// ---------------------------------------------------------------------------
// Change log

void TDDSet::logUpdate(const QVector<QVariant>& now, const QVector<QVariant>& old)
{
    TZenkoraDB* c = EffectiveConnection();
    if (!c || c->eUserCode.isEmpty())
        return;
    QList<TLogField> fields;
    for (const auto& f : m_fields)
        if (f->IsData())
            fields << TLogField{f->FieldName(), f->DataType(), old.value(f->m_index), now.value(f->m_index)};
    const int k = eUpdateKey.isEmpty() ? 0 : keyFieldIndex();
    const QString keyText = m_fields.empty() ? QString() : TField::ValueText(m_fields[k]->DataType(), now.value(k));
    TChangeLogRow row;
    if (ComposeUpdateLog(TableNameFind(), keyText, fields, row))
        WriteChangeLog(*c, row);
}

void TDDSet::logDelete(const QVector<QVariant>& values)
{
    TZenkoraDB* c = EffectiveConnection();
    if (!c || c->eUserCode.isEmpty())
        return;
    QList<TLogField> fields;
    // A deleted row has no new values, so the same value is given for both.
    for (const auto& f : m_fields)
        if (f->IsData())
            fields << TLogField{f->FieldName(), f->DataType(), values.value(f->m_index), values.value(f->m_index)};
    const int k = eUpdateKey.isEmpty() ? 0 : keyFieldIndex();
    const QString keyText = m_fields.empty() ? QString() : TField::ValueText(m_fields[k]->DataType(), values.value(k));
    WriteChangeLog(*c, ComposeDeleteLog(TableNameFind(), keyText, fields));
}

// ---------------------------------------------------------------------------
// Counter

int TDDSet::SayacBul()
{
    const QString field = m_fields.empty() ? QString() : m_fields[0]->FieldName();
    return NextCounterForKey(db(), TableNameFind(), field);
}

// ---------------------------------------------------------------------------
// Table upkeep

bool TDDSet::OpenFix()
{
    if (Active())
        return false;
    try {
        Open();
        ModifyTable();
        return true;
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception&) {
        AlterTable();
        return false;
    }
}

bool TDDSet::ModifyTable()
{
    QList<QPair<QString, int>> sizes;
    for (const auto& f : m_fields)
        if (f->IsData())
            sizes << qMakePair(f->FieldName(), f->Size());
    // The cached column sizes are out of date once columns were widened.
    if (db().Ops().WidenTextColumns(eTableName, sizes))
        m_metaCache.clear();
    Open();
    return true;
}

// Adds a column for each data field the table does not have yet; existing columns are not touched.
// For each field two descriptions are made side by side: type is the server's wording and def a
// neutral one, and AddedColumnType gets both to produce the declaration.
bool TDDSet::AlterTable()
{
    using enum TFieldType;
    TZenkoraDB& c = db();
    const QString t = eTableName;
    // The catalogue with generated columns, which the plain column list leaves out.
    m_metaCache.clear();
    QStringList have;
    for (const ColumnMeta& col : tableMeta(t).columns)
        have << col.name.toUpper();
    // The names are copied by now, and the cache is emptied again since the loop changes the
    // table.
    m_metaCache.clear();
    for (const auto& f : m_fields) {
        if (!f->IsData() || have.contains(f->FieldName().toUpper()))
            continue;
        const TFieldType ft = f->DataType();
        QString type;
        TColumnDef def;
        def.name = f->FieldName();
        bool known = true;
        if (ft == ftGuid) {
            type = "uniqueidentifier";
            def.kind = TColumnDef::Guid;
        } else if (ft == ftString || ft == ftWideString || ft == ftFixedChar || ft == ftFixedWideChar) {
            type = "NVarChar (" + QString::number(f->Size()) + ")";
            def.kind = TColumnDef::String;
            def.size = f->Size();
        } else if (IsMemoType(ft)) {
            type = "NText";
            def.kind = TColumnDef::Memo;
        } else if (IsBlobType(ft)) {
            type = "IMAGE";
            def.kind = TColumnDef::Blob;
        } else if (ft == ftAutoInc) {
            type = " INT IDENTITY(1,1) NOT NULL ";
            def.kind = TColumnDef::AutoInc;
        } else if (ft == ftSmallint) {
            type = "SMALLINT";
            def.kind = TColumnDef::SmallInt;
        } else if (ft == ftInteger || ft == ftWord || ft == ftByte || ft == ftShortint || ft == ftLongWord) {
            type = "INTEGER";
            def.kind = TColumnDef::Integer;
        } else if (ft == ftLargeint) {
            type = "BIGINT";
            def.kind = TColumnDef::BigInt;
        } else if (ft == ftFloat || ft == ftCurrency || ft == ftExtended || ft == ftSingle) {
            type = "FLOAT";
            def.kind = TColumnDef::Float;
        } else if (IsDateTimeType(ft)) {
            type = "DATETIME";
            def.kind = TColumnDef::DateTime;
        } else if (ft == ftBoolean) {
            type = "BIT";
            def.kind = TColumnDef::Bit;
        } else if (ft == ftBCD || ft == ftFMTBcd) {
            type = "DECIMAL(18,2)";
            def.kind = TColumnDef::Decimal;
            def.size = 18;
            def.scale = 2;
        } else {
            known = false;
        }
        // A type without a column form is reported and skipped, so the remaining columns are still
        // added.
        if (!known) {
            ShowMsg("Bu Alan Tipi Bulunamadı; Field Name :" + f->FieldName());
            continue;
        }
        QString sql;
        // Such a field becomes a computed column whose formula is the field's default expression.
        if (f->Tag() == 67) {
            sql = "ALTER TABLE [" + t + "] ADD  [" + f->FieldName() + "] AS " +
                  c.Ops().ComputedColumnExpression(f->DefaultExpression());
        } else {
            const QString declared = c.Ops().AddedColumnType(def, type);
            // An empty declaration means the engine cannot add this column to an existing table.
            if (declared.isEmpty()) {
                ShowMsg("Otomatik artan alan mevcut tabloya eklenemez; Field Name :" + f->FieldName());
                continue;
            }
            sql = "ALTER TABLE [" + t + "] ADD  [" + f->FieldName() + "] " + declared;
        }
        c.ExecSql(sql);
    }
    m_metaCache.clear();
    Open();
    return true;
}

// ---------------------------------------------------------------------------
// Clone, refresh

bool TDDSet::Clone()
{
    completeRows();
    checkActive();
    checkBrowseMode();
    // Taken before the insert, because from then on the fields read the new row.
    QVector<QVariant> copy(FieldCount());
    if (m_cur >= 0)
        copy = m_rows[m_cur].cur;
    Insert();
    TField* first = m_fields.empty() ? nullptr : m_fields[0].get();
    if (first) {
        const QString name = upper(first->FieldName());
        if (first->DataType() == TFieldType::ftInteger && name.size() >= 2 && name.indexOf("ID") == name.size() - 2)
            setFieldValue(first, SayacBul(), false);
    }
    // The copied values overwrite the defaults. NULL values are skipped and leave the default
    // standing. Fields named ID, those containing OTOID and a first field with ID in its name are
    // skipped too, so the copy keeps its own key. The new row stays in insert state and the caller
    // posts it.
    for (const auto& f : m_fields) {
        if (!f->IsData() || f->IsAutoInc() || f->Computed())
            continue;
        const QVariant& v = copy.value(f->m_index);
        if (v.isNull())
            continue;
        const QString name = upper(f->FieldName());
        if (f->FieldName() == "ID" || name.contains("OTOID"))
            continue;
        if (f.get() == first && name.contains("ID"))
            continue;
        setFieldValue(f.get(), v, false);
    }
    return true;
}

// Re-reads the current row alone by its key and leaves cursor and other rows as they are. Values
// go into both the current and the old copy, so the row counts as unchanged and later updates
// compare with what was just read. Fields the result does not contain keep their values.
void TDDSet::RefreshRecord()
{
    checkActive();
    checkBrowseMode();
    if (m_cur < 0)
        return;
    Row& row = m_rows[m_cur];
    const int k = keyFieldIndex();
    const QVariant key = row.fromDb ? row.orig.value(k) : row.cur.value(k);
    const QString table = TableNameFind();
    const QString cols = eColumns.trimmed().isEmpty() ? QStringLiteral("*") : eColumns;
    const TQueryResult r = db().OpenQuery("SELECT " + cols + " FROM " + quotedTable(table) + " WHERE " +
                                              QuoteIdent(m_fields[k]->FieldName()) + " = ?",
                                          {key});
    if (r.isEmpty())
        throw ERowNotFound(objectName() + QStringLiteral(": Kayıt bulunamadı (%1 = %2)")
                                              .arg(m_fields[k]->FieldName(), key.toString()));
    for (const auto& f : m_fields) {
        if (!f->IsData())
            continue;
        const int col = r.indexOf(f->FieldName());
        if (col < 0)
            continue;
        QVariant v = r.value(0, col);
        try {
            v = TField::Convert(f->DataType(), v, f->FieldName());
        } catch (const EFieldError&) {
        }
        row.cur[f->m_index] = v;
        row.orig[f->m_index] = v;
    }
    calcRow(row.cur);
    notifyData();
}

// Closes and reopens while controls are disabled, so the views see a single change instead of an
// empty list in between. Key, row number and statement are noted first, because Close clears them.
void TDDSet::RefreshWithoutBlink()
{
    completeRows();
    checkActive();
    const qint64 bm = Bookmark();
    QVariant key;
    const int k = m_fields.empty() ? -1 : keyFieldIndex();
    if (k >= 0 && m_cur >= 0)
        key = m_rows[m_cur].cur.value(k);
    const int recNo = RecNo();
    DisableControls();
    const QString text = CommandText;
    try {
        Close();
        if (eTableName.isEmpty() && CommandText.isEmpty())
            CommandText = text;   // a dataset made from a statement reads the same statement
        Open();
    } catch (...) {
        // The counter must go down on failure as well, or the views would stay silent for good.
        EnableControls();
        throw;
    }
    // Back to the same row: by its key, else by its place.
    bool found = false;
    if (!key.isNull() && k >= 0)
        found = Locate(m_fields[k]->FieldName(), {key});
    if (!found && BookmarkValid(bm))
        GotoBookmark(bm);
    else if (!found && recNo > 0)
        SetRecNo(qMin(recNo, RecordCount()));
    // Set by hand so that EnableControls signals in any case.
    m_pendingNotify = true;
    EnableControls();
}

// ---------------------------------------------------------------------------
// Column defaults

namespace {

// Turns a default from the catalogue into the text newRecordDefaults can assign to a field. For a
// GUID, ('12AB') becomes ('{12AB}') here and {12AB} at the end; for an integer, ((5)) becomes 5.
QString defaultExpressionFor(TFieldType type, QString text)
{
    using enum TFieldType;
    if (type == ftGuid && !text.contains('{')) {
        text.replace("('", "('{");
        text.replace("')", "}')");
    }
    // Anything that is not a zero in some number of brackets counts as True, so ((1)) gives True.
    if (type == ftBoolean) {
        // "((0))" on the server; the embedded engine keeps one pair of brackets less.
        const QString bare = QString(text).remove('(').remove(')').trimmed();
        return text == "0" || text == "((0))" || bare == "0" ? QStringLiteral("False") : QStringLiteral("True");
    }
    // Convert reads numbers with the locale's decimal sign, so the point is replaced. The brackets
    // stay and are removed in newRecordDefaults.
    if (type == ftFloat || type == ftBCD || type == ftFMTBcd || type == ftCurrency) {
        const QString point = QLocale().decimalPoint();
        return text.replace('.', point);
    }
    if (IsDateTimeType(type)) {
        // The embedded engine's clock defaults mean what the server's getdate() means.
        const QString lower = text.toLower();
        if (lower.contains("datetime('now'") || lower.contains("current_timestamp"))
            return QStringLiteral("(getdate())");
        return text;
    }
    // A text literal ("(N'..')" on the server, "('..')" or "'..'" on the embedded engine).
    QString inner = text.trimmed();
    // Removes the outer brackets pair by pair, then the quotes; doubled quotes inside become
    // single. (N'A''B') ends as A'B.
    while (inner.startsWith('(') && inner.endsWith(')'))
        inner = inner.mid(1, inner.size() - 2).trimmed();
    if (inner.startsWith("N'") && inner.endsWith('\'') && inner.size() >= 3)
        text = inner.mid(2, inner.size() - 3).replace("''", "'");
    else if (inner.startsWith('\'') && inner.endsWith('\'') && inner.size() >= 2)
        text = inner.mid(1, inner.size() - 2).replace("''", "'");
    text.remove('(').remove(')');
    return text;
}

} // namespace

void TDDSet::InitDefaultValues()
{
    if (!eInitDefaultValues)
        return;
    // Cleared before the work, so the catalogue is asked once per dataset, even if the attempt
    // fails.
    eInitDefaultValues = false;
    if (eTableName.isEmpty())
        return;
    try {
        TZenkoraDB& c = db();
        const QList<QPair<QString, QString>> defaults = c.Ops().ColumnDefaults(eTableName);
        for (const auto& [name, text] : defaults) {
            // A default given in the field's definition wins over that of the database, and
            // read-only fields get none.
            TField* f = FindField(name);
            if (!f || !f->DefaultExpression().isEmpty() || f->ReadOnly())
                continue;
            f->SetDefaultExpression(defaultExpressionFor(f->DataType(), text));
        }
    } catch (...) {
        // Defaults are a convenience: a table without catalogue access still opens.
    }
}

// ---------------------------------------------------------------------------
// Checks and messages

QStringList TDDSet::CheckForInvalidData()
{
    // Checks the current row for numbers that cannot be read and texts longer than their field.
    // The first and last lines are always returned, so a result of two lines means nothing was
    // found. The lines are also added to the memo, if a main window has one.
    completeRows();
    QStringList lines;
    lines << QStringLiteral("çok adımlı işlem hatalar üretti. Her bir durum değerini denetleyin /*");
    if (Active()) {
        for (const auto& f : m_fields) {
            const QVariant v = f->Value();
            const QString text = v.isNull() ? QString() : v.toString();
            const TFieldType t = f->DataType();
            bool bad = false;
            if (t == TFieldType::ftFloat && !v.isNull()) {
                bool ok = false;
                v.toString().toDouble(&ok);
                bad = !ok && !(v.metaType().id() == QMetaType::Double);
            } else if (t == TFieldType::ftInteger && !v.isNull()) {
                bool ok = false;
                v.toString().trimmed().toInt(&ok);
                bad = !ok;
            }
            if (bad)
                lines << QString("%1 (%2) size(%3) : %4").arg(f->FieldName(), FieldTypeName(t)).arg(f->Size()).arg(text);
            if (IsStringType(t) && t != TFieldType::ftGuid && !v.isNull() && f->Size() > 0 && text.size() > f->Size())
                lines << QString("%1 (%2) size(%3) : %4 - %5 karakter fazla girilmiş")
                             .arg(f->FieldName(), FieldTypeName(t))
                             .arg(f->Size())
                             .arg(text)
                             .arg(text.size() - f->Size());
        }
    }
    lines << QStringLiteral("çok adımlı işlem hatalar üretti. Her bir durum değerini denetleyin */");
    // The SQL log memo of the main window, when there is one.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!qobject_cast<QMainWindow*>(w))
            continue;
        if (auto* memo = w->findChild<QPlainTextEdit*>("mmoSQL")) {
            for (const QString& l : lines)
                memo->appendPlainText(l);
            break;
        }
        if (auto* memo = w->findChild<QTextEdit*>("mmoSQL")) {
            for (const QString& l : lines)
                memo->append(l);
            break;
        }
    }
    return lines;
}

// Translates a message into the user's language through two tables, and fills them as it goes. An
// unknown sentence is stored in LANGSENT, and a missing translation is stored with the sentence
// itself as text, ready to be translated later. For Turkish or no language the message comes back
// unchanged and no table is read.
QString TDDSet::DDSetExcStr(const QString& message)
{
    TZenkoraDB& c = db();
    const QString lang = c.eUserLang;
    if (lang.isEmpty() || lang.toUpper() == "TR")
        return message;
    // Upper case as the Turkish locale writes it (i → İ, ı → I).
    const QString m = QString(message).replace(QChar('i'), QChar(0x130)).replace(QChar(0x131), QChar('I')).toUpper();
    // A dataset of its own for each table, tied to the same connection. The parameter can be set
    // before Open, because ParamByName reads the names from the statement.
    TDDSet sentence;
    sentence.Connection = &c;
    sentence.CommandText = QStringLiteral("SELECT *  FROM LANGSENT WHERE LANGSENT=:LANGSENT");
    sentence.ParamByName("LANGSENT").Value = m;
    sentence.Open();
    if (sentence.IsEmpty()) {
        sentence.Insert();
        if (TField* f = sentence.FindField("FORMNAME"))
            f->SetAsString(QString());
        if (TField* f = sentence.FindField("COMPNAME"))
            f->SetAsString(QString());
        sentence.FieldByName("LANGSENT")->SetAsString(m);
        sentence.Post();
    }
    // Read after the Post above, when a newly stored sentence is the current row.
    const QVariant id = sentence.FieldByName("LANGSENTID")->Value();
    TDDSet translation;
    translation.Connection = &c;
    translation.CommandText =
        QStringLiteral("SELECT * FROM LANGSENTD WHERE LANGCODE=:LANGCODE AND LANGSENTID=:LANGSENTID");
    translation.ParamByName("LANGCODE").Value = lang;
    translation.ParamByName("LANGSENTID").Value = id;
    translation.Open();
    if (translation.IsEmpty()) {
        translation.Insert();
        translation.FieldByName("LANGSENTID")->SetValue(id);
        translation.FieldByName("LANGCODE")->SetAsString(lang);
        translation.FieldByName("TRANSLATION")->SetAsString(m);
        translation.Post();
        return m;
    }
    return translation.FieldByName("TRANSLATION")->AsString();
}

// ---------------------------------------------------------------------------
// Cached updates

bool TDDSet::HasChanges() const
{
    return !FDeletedRecords.isEmpty() || !FInsertedRecords.isEmpty() || !FUpdatedRecords.isEmpty() ||
           !FModifiedFields.isEmpty() || m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert;
}

bool TDDSet::HasUncommittedChanges() const
{
    return !FDeletedRecords.isEmpty() || !FInsertedRecords.isEmpty() || !FUpdatedRecords.isEmpty() ||
           !FModifiedFields.isEmpty() || m_modified;
}

// The first three lists hold changes still to be written, the next three those applyCachedChanges
// has written. The changed field names are kept on request, as they outlive a close within a
// transaction.
void TDDSet::clearChangeLists(bool modifiedFieldsToo)
{
    FDeletedRecords.clear();
    FInsertedRecords.clear();
    FUpdatedRecords.clear();
    FDelRecords.clear();
    FInsRecords.clear();
    FUpdRecords.clear();
    if (modifiedFieldsToo)
        FModifiedFields.clear();
}

// Puts the changes already written back among the pending ones, so they can be written once more.
// This works because applyCachedChanges leaves FModifiedFields in place.
void TDDSet::restoreAppliedLists()
{
    FDeletedRecords += FDelRecords;
    FInsertedRecords += FInsRecords;
    FUpdatedRecords += FUpdRecords;
    FDelRecords.clear();
    FInsRecords.clear();
    FUpdRecords.clear();
}

// From here on the current values count as those of the database: later posts compare with them,
// and CancelBatch can neither undo them nor bring deleted rows back.
void TDDSet::acceptChanges()
{
    for (Row& r : m_rows) {
        r.orig = r.cur;
        r.fromDb = true;
    }
    m_deletedRows.clear();
}

// Returns to the last accepted state: rows never stored vanish, changed rows get their old values
// and deleted rows come back. The lists of pending changes are not touched; clearing them is the
// separate step clearChangeLists.
void TDDSet::CancelBatch()
{
    completeRows();
    if (!Active())
        return;
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert)
        Cancel();
    std::vector<Row> kept;
    for (Row& r : m_rows)
        if (r.fromDb) {
            r.cur = r.orig;
            calcRow(r.cur);
            kept.push_back(std::move(r));
        }
    for (Row& r : m_deletedRows)
        if (r.fromDb) {
            r.cur = r.orig;
            calcRow(r.cur);
            kept.push_back(std::move(r));
        }
    // Ids rise in the order of reading, so sorting by them puts the returned rows back in their
    // old places.
    std::sort(kept.begin(), kept.end(), [](const Row& a, const Row& b) { return a.id < b.id; });
    m_rows = std::move(kept);
    m_deletedRows.clear();
    m_cur = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    m_modified = false;
    notifyData();
}

// Writes the pending changes in the order deletes, inserts, updates, so a value freed by a delete
// can be used again by an insert. Each list moves to its applied counterpart only after all its
// rows went through. The old values in m_rows are left alone until acceptChanges.
void TDDSet::applyCachedChanges()
{
    completeRows();
    if (!Active())
        return;
    // The master goes first, so that a key the database gives it reaches the waiting detail rows
    // before they are inserted.
    if (m_master && m_master->HasUncommittedChanges())
        m_master->applyCachedChanges();
    DisableControls();
    // Enables the controls again even if a statement throws.
    struct Enable {
        TDDSet* ds;
        ~Enable() { ds->EnableControls(); }
    } enable{this};

    TZenkoraDB& c = db();
    const QString table = updateTable();
    tableMeta(table);
    const int k = keyFieldIndex();
    const TField* key = m_fields[k].get();

    for (const QVariant& id : FDeletedRecords)
        c.ExecSql("DELETE FROM " + quotedTable(table) + " WHERE " + QuoteIdent(key->FieldName()) + " = ?", {id});
    FDelRecords += FDeletedRecords;
    FDeletedRecords.clear();

    // The changed fields of a pending row that its table can take.
    auto writableChanges = [this](qint64 bm) {
        QStringList names;
        for (const QString& n : FModifiedFields.value(bm))
            if (TField* f = FindField(n); f && writableColumn(f))
                names << f->FieldName();
        return names;
    };

    for (qint64 bm : FInsertedRecords) {
        const int i = rowIndexOf(bm);
        // A row deleted from the buffer or without a changed field has nothing to write.
        if (i < 0 || !FModifiedFields.contains(bm))
            continue;
        const QStringList names = writableChanges(bm);
        // Noted before it is replaced, as the details recognise their rows by the former key.
        const QVariant oldKey = m_rows[i].cur.value(k);
        const QVariant id = insertRowSql(m_rows[i].cur, names);
        if (id.isValid() && !id.isNull()) {
            const QVariant newKey = TField::Convert(key->DataType(), id, key->FieldName());
            m_rows[i].cur[k] = newKey;
            for (const QPointer<TDDSet>& d : m_details)
                if (d)
                    d->masterKeyAssigned(this, oldKey, newKey);
        }
    }
    FInsRecords += FInsertedRecords;
    FInsertedRecords.clear();

    for (qint64 bm : FUpdatedRecords) {
        const int i = rowIndexOf(bm);
        if (i < 0 || !FModifiedFields.contains(bm))
            continue;
        const QStringList names = writableChanges(bm);
        if (names.isEmpty())
            continue;
        const Row& row = m_rows[i];
        // A row read from the database is compared with its old values; one that was not is found
        // by its current key alone.
        updateRowSql(row.cur, row.fromDb ? row.orig.value(k) : row.cur.value(k), names,
                     row.fromDb ? &row.orig : nullptr);
    }
    FUpdRecords += FUpdatedRecords;
    FUpdatedRecords.clear();
}

// A master row got its key from the database: the detail rows waiting to be inserted
// under the master's former key take the new one.
void TDDSet::masterKeyAssigned(TDDSet* master, const QVariant& oldKey, const QVariant& newKey)
{
    // Splits the filter as masterDetailCopy does, skipping "=" and ":".
    QString f = eMasterDetayFilter;
    f.remove('(').remove(')').remove(' ');
    const int eq = f.indexOf('=');
    if (eq < 0)
        return;
    TField* detail = FindField(f.left(eq));
    TField* masterField = master->FindField(f.mid(eq + 2));
    // Only a detail linked through the master's key field is affected by a new key.
    if (!detail || !masterField || masterField->m_index != master->keyFieldIndex())
        return;
    for (Row& r : m_rows) {
        // Rows from the database already hold a valid key. With old key 0 and new key 57, waiting
        // rows that hold 0 take 57 and the others stay.
        if (r.fromDb || !FInsertedRecords.contains(r.id) || !sameValue(r.cur.value(detail->m_index), oldKey))
            continue;
        r.cur[detail->m_index] = TField::Convert(detail->DataType(), newKey, detail->FieldName());
        QStringList& names = FModifiedFields[r.id];
        // The insert writes listed fields only, so the link field must be in the list.
        if (!names.contains(detail->FieldName(), Qt::CaseInsensitive))
            names << detail->FieldName();
    }
}
