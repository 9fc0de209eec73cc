/*
 * Runs one SQL text with its parameters on an ODBC connection the caller has opened, and turns
 * what comes back into Qt values. The parameters are copied into buffers that must stay in place
 * until execution, after which the results of the batch are walked to the end. The first result
 * set is described column by column, and that description decides how each value of each row is
 * fetched and which variant type it becomes. Driver failures are not thrown: the diagnostic
 * records are collected at once and returned in the outcome.
 */
#include "OdbcStatement.h"

#include <QDateTime>
#include <QSqlField>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <limits>
#include <vector>

namespace {

// SQLWCHAR and char16_t pointers are cast into each other throughout; with a four-byte SQLWCHAR
// those casts would misread every text.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager's wide characters are UTF-16");

// SQL Server's own column types, which the catalogue of the driver may report.
constexpr SQLSMALLINT kSsVariant = -150;
constexpr SQLSMALLINT kSsXml = -152;
constexpr SQLSMALLINT kSsTime2 = -154;

// Must run right after the failed call, since the next ordinary ODBC call on the same handle
// discards its records. Records are numbered from 1 and read until none is left; the first
// supplies the SQLSTATE and native code, and all messages are joined. length is the full length
// even if the text was cut, so a message of 1500 characters is limited to the 1023 that fit beside
// the terminator.
TOdbcError diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    TOdbcError e;
    QStringList messages;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR text[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(type, handle, i, state, &native, text, SQLSMALLINT(std::size(text)), &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        if (i == 1) {
            e.sqlState = QString::fromUtf16(reinterpret_cast<const char16_t*>(state), 5);
            e.native = int(native);
        }
        messages << QString::fromUtf16(reinterpret_cast<const char16_t*>(text),
                                       qMin<qsizetype>(length, qsizetype(std::size(text)) - 1));
    }
    e.message = messages.join(QLatin1Char('\n'));
    if (e.message.isEmpty())
        e.message = QStringLiteral("ODBC sürücüsü hata bildirdi");
    return e;
}

// Decides what is sent as NULL. QVariant::isNull does not ask the string or date inside, so these
// are checked by type: a null QString becomes NULL, while an empty but non-null one stays an empty
// text. Invalid dates and times become NULL too.
bool isNullValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return true;
    switch (v.metaType().id()) {
    case QMetaType::QString: return v.toString().isNull();
    case QMetaType::QByteArray: return v.toByteArray().isNull();
    case QMetaType::QDateTime: return !v.toDateTime().isValid();
    case QMetaType::QDate: return !v.toDate().isValid();
    case QMetaType::QTime: return !v.toTime().isValid();
    default: return false;
    }
}

SQL_TIMESTAMP_STRUCT timestampOf(const QDateTime& d)
{
    SQL_TIMESTAMP_STRUCT ts{};
    ts.year = SQLSMALLINT(d.date().year());
    ts.month = SQLUSMALLINT(d.date().month());
    ts.day = SQLUSMALLINT(d.date().day());
    ts.hour = SQLUSMALLINT(d.time().hour());
    ts.minute = SQLUSMALLINT(d.time().minute());
    ts.second = SQLUSMALLINT(d.time().second());
    // ODBC counts the fraction in nanoseconds: 250 ms becomes 250000000, and the largest value,
    // 999000000, still fits 32 bits.
    ts.fraction = SQLUINTEGER(d.time().msec()) * 1000000u;
    return ts;
}

// The values bound to a statement live here until it has run.
struct TParamBuffers {
    // The driver keeps the addresses of these elements, so both vectors get their final size
    // before the first bind and must not grow afterwards.
    std::vector<QByteArray> data;
    std::vector<SQLLEN> indicators;
};

template <typename T>
QByteArray bytesOf(const T& v)
{
    return QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
}

// Copies the value into data and registers the addresses of data and indicator; the driver reads
// them only on execution, so both must outlive this call. The variant's type picks the C and SQL
// types even for a NULL, so a null date is still bound as a timestamp. An invalid variant has no
// type and ends up in the default branch as a wide text.
SQLRETURN bindParameter(SQLHSTMT st, SQLUSMALLINT number, const QVariant& v, QByteArray& data, SQLLEN& indicator)
{
    const bool null = isNullValue(v);
    struct {
        SQLSMALLINT cType;
        SQLSMALLINT sqlType;
        SQLULEN columnSize;
        SQLSMALLINT digits;
    } b{SQL_C_WCHAR, SQL_WVARCHAR, 1, 0};

    switch (v.metaType().id()) {
    case QMetaType::Bool:
        b = {SQL_C_BIT, SQL_BIT, 1, 0};
        data = bytesOf<unsigned char>(v.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Char:
        b = {SQL_C_SLONG, SQL_INTEGER, 10, 0};
        data = bytesOf<SQLINTEGER>(v.toInt());
        break;
    // UInt needs the wider type as well: 3000000000 does not fit the signed 32-bit integer used
    // above.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        b = {SQL_C_SBIGINT, SQL_BIGINT, 19, 0};
        data = bytesOf<SQLBIGINT>(v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        b = {SQL_C_DOUBLE, SQL_DOUBLE, 15, 0};
        data = bytesOf<double>(v.toDouble());
        break;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime: {
        // A date alone is midnight, a time alone lies on the suite's zero day.
        QDateTime d;
        if (v.metaType().id() == QMetaType::QDate)
            d = QDateTime(v.toDate(), QTime(0, 0));
        else if (v.metaType().id() == QMetaType::QTime)
            d = QDateTime(QDate(1899, 12, 30), v.toTime());
        else
            d = v.toDateTime();
        // 23 is the length of "yyyy-mm-dd hh:mm:ss.fff", with 3 digits after the point to match
        // the milliseconds timestampOf supplies.
        b = {SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3};
        data = bytesOf(null ? SQL_TIMESTAMP_STRUCT{} : timestampOf(d));
        break;
    }
    case QMetaType::QByteArray:
        // Up to 8000 bytes fit SQL Server's ordinary varbinary, and 4000 characters its nvarchar
        // in the text branch below; larger values are bound as long types. The column size is at
        // least 1 because drivers may reject a size of zero.
        data = v.toByteArray();
        b = {SQL_C_BINARY, data.size() > 8000 ? SQLSMALLINT(SQL_LONGVARBINARY) : SQLSMALLINT(SQL_VARBINARY),
             SQLULEN(qMax<qsizetype>(1, data.size())), 0};
        break;
    default: {
        const QString s = v.toString();
        b = {SQL_C_WCHAR, s.size() > 4000 ? SQLSMALLINT(SQL_WLONGVARCHAR) : SQLSMALLINT(SQL_WVARCHAR),
             SQLULEN(qMax<qsizetype>(1, s.size())), 0};
        data = QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * qsizetype(sizeof(char16_t)));
        break;
    }
    }
    // Taken before the padding below, so an empty text is still sent with length 0 and not as two
    // zero bytes.
    indicator = null ? SQL_NULL_DATA : SQLLEN(data.size());
    if (data.isEmpty())
        data = QByteArray(2, '\0');   // a valid address even for an empty text
    return SQLBindParameter(st, number, SQL_PARAM_INPUT, b.cType, b.sqlType, b.columnSize, b.digits, data.data(),
                            SQLLEN(data.size()), &indicator);
}

// How a value is fetched, kept apart from the type the caller sees: DecimalText is read as text
// but its column is reported as a double.
enum class ColumnRead { Bool, Int, BigInt, Double, DecimalText, DateTime, Date, Time, Text, Binary };

struct TColumn {
    QString name;
    ColumnRead read = ColumnRead::Text;
    QMetaType type;
    int size = 0;        // characters of a text column, digits of a number
    int digits = 0;
    bool nullable = true;
};

TColumn describeColumn(SQLHSTMT st, SQLUSMALLINT number)
{
    SQLWCHAR name[256] = {};
    SQLSMALLINT nameLength = 0, dataType = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLDescribeColW(st, number, name, SQLSMALLINT(std::size(name)), &nameLength, &dataType, &size, &digits, &nullable);
    TColumn c;
    c.name = QString::fromUtf16(reinterpret_cast<const char16_t*>(name),
                                qMin<qsizetype>(nameLength, qsizetype(std::size(name)) - 1));
    // A size beyond the int range, as long column types may report, becomes 0 instead of wrapping
    // into a wrong or negative length.
    c.size = size > SQLULEN(std::numeric_limits<int>::max()) ? 0 : int(size);
    c.digits = digits;
    // A driver that cannot tell reports neither yes nor no; such a column counts as nullable.
    c.nullable = nullable != SQL_NO_NULLS;
    switch (dataType) {
    case SQL_BIT: c.read = ColumnRead::Bool; c.type = QMetaType(QMetaType::Bool); break;
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER: c.read = ColumnRead::Int; c.type = QMetaType(QMetaType::Int); break;
    case SQL_BIGINT: c.read = ColumnRead::BigInt; c.type = QMetaType(QMetaType::LongLong); break;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: c.read = ColumnRead::Double; c.type = QMetaType(QMetaType::Double); break;
    case SQL_DECIMAL:
    case SQL_NUMERIC: c.read = ColumnRead::DecimalText; c.type = QMetaType(QMetaType::Double); break;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
    case SQL_DATETIME: c.read = ColumnRead::DateTime; c.type = QMetaType(QMetaType::QDateTime); break;
    case SQL_TYPE_DATE: c.read = ColumnRead::Date; c.type = QMetaType(QMetaType::QDate); break;
    case SQL_TYPE_TIME:
    case SQL_TIME:
    case kSsTime2: c.read = ColumnRead::Time; c.type = QMetaType(QMetaType::QTime); break;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: c.read = ColumnRead::Binary; c.type = QMetaType(QMetaType::QByteArray); break;
    case kSsVariant:
    case kSsXml:
    default: c.read = ColumnRead::Text; c.type = QMetaType(QMetaType::QString); break;
    }
    return c;
}

// Reads a long value in pieces; false on a failure of the driver.
bool readPieces(SQLHSTMT st, SQLUSMALLINT number, SQLSMALLINT cType, int terminatorBytes, QByteArray& out, bool& null)
{
    // Each SQLGetData call continues where the last one stopped and reports the bytes that were
    // left before it. With wide text two bytes of the buffer go to the terminator, leaving 8190: a
    // value of 20000 bytes reports 20000, 11810 and 3620, and is appended as 8190, 8190 and 3620.
    // Appending the whole buffer would put a terminator inside the text. Binary data has none and
    // uses all 8192 bytes.
    out.clear();
    null = false;
    char buffer[8192];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(st, number, cType, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA)
            return true;
        if (!SQL_SUCCEEDED(rc))
            return false;
        if (indicator == SQL_NULL_DATA) {
            null = true;
            return true;
        }
        const qsizetype room = qsizetype(sizeof buffer) - terminatorBytes;
        if (indicator == SQL_NO_TOTAL || indicator > room) {
            out.append(buffer, room);   // truncated piece: more follows
            continue;
        }
        out.append(buffer, indicator);
        return true;
    }
}

// One value of a fixed size: read as the driver's C type, made a variant by make.
template <typename T, typename Make>
bool readFixed(SQLHSTMT st, SQLUSMALLINT number, SQLSMALLINT cType, const QVariant& nullValue, QVariant& value,
               Make make)
{
    // v is meaningless when the indicator says NULL, so make is called only for a real value.
    T v{};
    SQLLEN indicator = 0;
    if (!SQL_SUCCEEDED(SQLGetData(st, number, cType, &v, sizeof v, &indicator)))
        return false;
    value = indicator == SQL_NULL_DATA ? nullValue : make(v);
    return true;
}

// Fetches one column of the current row, so SQLFetch must have succeeded first. Columns are asked
// for in ascending order and once each, as many drivers allow nothing else. A NULL becomes a null
// variant of the column's type, so the type survives.
bool readValue(SQLHSTMT st, SQLUSMALLINT number, const TColumn& c, QVariant& value)
{
    const QVariant nullValue(c.type);
    switch (c.read) {
    case ColumnRead::Bool:
        return readFixed<unsigned char>(st, number, SQL_C_BIT, nullValue, value,
                                        [](unsigned char b) { return QVariant(b != 0); });
    case ColumnRead::Int:
        return readFixed<SQLINTEGER>(st, number, SQL_C_SLONG, nullValue, value,
                                     [](SQLINTEGER n) { return QVariant(int(n)); });
    case ColumnRead::BigInt:
        return readFixed<SQLBIGINT>(st, number, SQL_C_SBIGINT, nullValue, value,
                                    [](SQLBIGINT n) { return QVariant(qlonglong(n)); });
    case ColumnRead::Double:
        return readFixed<double>(st, number, SQL_C_DOUBLE, nullValue, value, [](double d) { return QVariant(d); });
    case ColumnRead::DateTime:
        return readFixed<SQL_TIMESTAMP_STRUCT>(st, number, SQL_C_TYPE_TIMESTAMP, nullValue, value,
                                               [](const SQL_TIMESTAMP_STRUCT& ts) {
                                                   // Nanoseconds are cut down to whole milliseconds:
                                                   // 123456700 gives 123.
                                                   return QVariant(QDateTime(
                                                       QDate(ts.year, ts.month, ts.day),
                                                       QTime(ts.hour, ts.minute, ts.second, int(ts.fraction / 1000000u))));
                                               });
    case ColumnRead::Date:
        return readFixed<SQL_TIMESTAMP_STRUCT>(st, number, SQL_C_TYPE_TIMESTAMP, nullValue, value,
                                               [](const SQL_TIMESTAMP_STRUCT& ts) {
                                                   return QVariant(QDate(ts.year, ts.month, ts.day));
                                               });
    case ColumnRead::Time:
        return readFixed<SQL_TIME_STRUCT>(st, number, SQL_C_TYPE_TIME, nullValue, value, [](const SQL_TIME_STRUCT& t) {
            return QVariant(QTime(t.hour, t.minute, t.second));
        });
    case ColumnRead::Binary: {
        QByteArray bytes;
        bool null = false;
        if (!readPieces(st, number, SQL_C_BINARY, 0, bytes, null))
            return false;
        value = null ? nullValue : QVariant(bytes);
        return true;
    }
    case ColumnRead::DecimalText:
    case ColumnRead::Text: {
        QByteArray bytes;
        bool null = false;
        if (!readPieces(st, number, SQL_C_WCHAR, int(sizeof(SQLWCHAR)), bytes, null))
            return false;
        if (null) {
            value = nullValue;
            return true;
        }
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()),
                                                bytes.size() / qsizetype(sizeof(char16_t)));
        if (c.read == ColumnRead::Text) {
            value = text;
            return true;
        }
        // The server's text of a decimal always has a point; Qt reads it in the C locale.
        bool ok = false;
        // "12.50" becomes 12.5. Text that does not parse is handed on as a string instead of being
        // lost, so the variant may differ from the column's type.
        const double d = text.trimmed().toDouble(&ok);
        value = ok ? QVariant(d) : QVariant(text);
        return true;
    }
    }
    return false;
}

// Frees the statement on every way out of RunOdbcStatement. Closing it first ends an open cursor,
// including one left half read after an error. Must not be copied, or the handle would be freed
// twice.
struct TStatementHandle {
    SQLHSTMT handle = SQL_NULL_HSTMT;
    ~TStatementHandle()
    {
        if (handle != SQL_NULL_HSTMT) {
            SQLFreeStmt(handle, SQL_CLOSE);
            SQLFreeHandle(SQL_HANDLE_STMT, handle);
        }
    }
};

} // namespace

// The connection stays the caller's; only the statement is created and freed here. ok is set at
// the very end, so after a failure the outcome can already hold rows fetched before it, and
// callers have to test ok first.
TOdbcOutcome RunOdbcStatement(void* dbc, const QString& sql, const QVariantList& params, bool wantRows,
                              int timeoutSeconds)
{
    TOdbcOutcome out;
    TStatementHandle st;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(dbc), &st.handle))) {
        out.error = diagnostics(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc));
        return out;
    }
    // Needs a live statement handle; when its allocation fails, the error has to come from the
    // connection instead.
    const auto failed = [&] {
        out.error = diagnostics(SQL_HANDLE_STMT, st.handle);
        return out;
    };
    if (timeoutSeconds > 0 &&
        !SQL_SUCCEEDED(SQLSetStmtAttr(st.handle, SQL_ATTR_QUERY_TIMEOUT,
                                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeoutSeconds)), 0)))
        return failed();

    TParamBuffers buffers;
    buffers.data.resize(size_t(params.size()));
    buffers.indicators.resize(size_t(params.size()));
    for (qsizetype i = 0; i < params.size(); ++i)
        if (!SQL_SUCCEEDED(bindParameter(st.handle, SQLUSMALLINT(i + 1), params[i], buffers.data[size_t(i)],
                                         buffers.indicators[size_t(i)])))
            return failed();

    // SQLExecDirectW takes a pointer to non-const text, hence the copy; its length is in
    // characters, not bytes.
    std::u16string text(reinterpret_cast<const char16_t*>(sql.utf16()), size_t(sql.size()));
    SQLRETURN rc = SQLExecDirectW(st.handle, reinterpret_cast<SQLWCHAR*>(text.data()), SQLINTEGER(text.size()));
    bool haveRows = false;
    bool haveCount = false;
    for (;;) {
        // Ends the walk after the last result. It can also come from the execution itself, when an
        // update or delete matched no row, and is no failure then.
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            return failed();
        SQLSMALLINT columns = 0;
        SQLNumResultCols(st.handle, &columns);
        // Only the first result set is read, and only if rows are wanted; SQLMoreResults discards
        // the others. The walk still goes on to the end, because an error in a later statement of
        // the batch shows up only when its result is reached.
        if (columns > 0 && wantRows && !haveRows) {
            haveRows = true;
            QVector<TColumn> cols;
            for (SQLSMALLINT c = 1; c <= columns; ++c) {
                cols << describeColumn(st.handle, SQLUSMALLINT(c));
                QSqlField field(cols.last().name, cols.last().type);
                field.setLength(cols.last().size);
                field.setPrecision(cols.last().digits);
                field.setRequiredStatus(cols.last().nullable ? QSqlField::Optional : QSqlField::Required);
                out.result.record.append(field);
            }
            for (;;) {
                const SQLRETURN f = SQLFetch(st.handle);
                if (f == SQL_NO_DATA)
                    break;
                if (!SQL_SUCCEEDED(f))
                    return failed();
                QVector<QVariant> row(columns);
                for (SQLSMALLINT c = 0; c < columns; ++c)
                    if (!readValue(st.handle, SQLUSMALLINT(c + 1), cols[c], row[c]))
                        return failed();
                out.result.rows.append(std::move(row));
            }
        } else if (columns == 0 && !haveCount) {
            // A count of -1 means the driver has none, and the next result may still supply it.
            // The first real count is kept: updates of 3 and then 5 rows in one batch give 3.
            SQLLEN count = -1;
            if (SQL_SUCCEEDED(SQLRowCount(st.handle, &count)) && count >= 0) {
                out.result.rowsAffected = int(count);
                haveCount = true;
            }
        }
        rc = SQLMoreResults(st.handle);
    }
    // A plain query reports the number of rows fetched; a count from a changing statement in the
    // same batch takes precedence.
    if (haveRows && !haveCount)
        out.result.rowsAffected = out.result.rowCount();
    out.ok = true;
    return out;
}
