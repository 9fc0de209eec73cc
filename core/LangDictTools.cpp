/*
 * Maintains the LANGDICT table and fetches translations from a web service. LangDictFix merges
 * rows that fold to the same key; the XML pair exports rows and merges them back; the server pair
 * fills blank translations in one database from the other. These work on the connections they are
 * given, bind their values as parameters and take column names from the known list or from the
 * table itself. Database and file errors leave as exceptions, whereas WebTranslate logs a failed
 * request and returns a null string.
 */
#include "LangDictTools.h"

#include "ErrorRouter.h"
#include "Settings.h"
#include "TextHelpers.h"
#include "ZenkoraDB.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSaveFile>

#include <curl/curl.h>

#include <memory>
#include <stdexcept>

namespace {

// Placeholders for IN and VALUES: 3 gives "?,?,?". A count of 0 gives an empty text, which SQL
// does not accept between the brackets, so callers must not ask for it with an empty list.
QString InList(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(',');
}

QString Quoted(const QString& column) { return '[' + column + ']'; }

// NULL and "" count alike as missing; a text of spaces does not.
bool Blank(const QVariant& v) { return v.isNull() || v.toString().isEmpty(); }

// The names come already quoted, in the order of the values, and there must be at least one. [EN]
// and [DE] give "SET [EN] = ?,[DE] = ? WHERE ID = ?"; the ID is bound last to match. The values
// are taken by copy, so appending the ID leaves the caller's list alone.
void UpdateRow(TZenkoraDB& db, const QStringList& names, QVariantList values, const QVariant& id)
{
    QStringList assign;
    for (const QString& n : names)
        assign << n + QStringLiteral(" = ?");
    db.ExecSql(QStringLiteral("UPDATE LANGDICT SET ") + assign.join(',') + QStringLiteral(" WHERE ID = ?"),
               values << id);
}

// The rows of the IDs, or every row; ordered by ID.
TQueryResult RowsOf(TZenkoraDB& db, const QVariantList& ids)
{
    if (ids.isEmpty())
        return db.OpenQuery(QStringLiteral("SELECT * FROM LANGDICT ORDER BY ID"));
    return db.OpenQuery(QStringLiteral("SELECT * FROM LANGDICT WHERE ID IN (") + InList(ids.size()) +
                            QStringLiteral(") ORDER BY ID"),
                        ids);
}

// The known columns the table has (language columns may be missing in an old table).
QStringList TableColumns(TZenkoraDB& db)
{
    // The condition is never true: the query brings the field names without any rows.
    const TQueryResult r = db.OpenQuery(QStringLiteral("SELECT * FROM LANGDICT WHERE 1=0"));
    QStringList columns;
    for (const QString& c : LangDictKnownColumns())
        if (r.indexOf(c) >= 0)
            columns << c;
    return columns;
}

} // namespace

// The order here is also the column order of the exported XML. A table column outside this list is
// neither exported nor merged, though LangDictFix, which reads the names from the table, does keep
// it.
QStringList LangDictKnownColumns()
{
    return {"ID", "APPNAME", "TYPE", "TR", "EN", "DE", "NL", "FR", "RU", "IT", "AR", "FA", "NOTE"};
}

// The languages exchanged with the central database; NL, FA and NOTE stay out of the exchange.
QStringList LangDictServerColumns() { return {"EN", "FR", "DE", "RU", "AR", "IT"}; }

// Reads the whole table, groups it in memory, empties the table and writes one row per group. The
// insert leaves ID to the table, so IDs read before this call must not be used after it.
int LangDictFix(TZenkoraDB& db)
{
    db.BeginTrans();
    try {
        const TQueryResult all = db.OpenQuery(QStringLiteral("SELECT * FROM LANGDICT ORDER BY ID"));
        QStringList values;
        for (int c = 0; c < all.columnCount(); ++c) {
            // Upper-cased for the comparison only; the list keeps the name as the table spells it.
            const QString name = all.record.fieldName(c).toUpper();
            if (name != u"ID" && name != u"APPNAME" && name != u"TR" && name != u"TYPE")
                values << all.record.fieldName(c);
        }
        struct TGroup {
            QVariant app, type;
            QString key;
            // Column name to the greatest text seen so far in the group.
            QMap<QString, QString> best;
        };
        // Groups stay in the order of their first row, so the new rows are written in the old ID
        // order; index finds a group's position by its composed key.
        QVector<TGroup> groups;
        QHash<QString, int> index;
        for (int row = 0; row < all.rowCount(); ++row) {
            const QVariant app = all.value(row, QStringLiteral("APPNAME"));
            const QVariant type = all.value(row, QStringLiteral("TYPE"));
            const QString key = FoldTurkish(all.value(row, QStringLiteral("TR")).toString());
            // NULL and "" stay different applications, as they are in the look-up.
            const QString id = (app.isNull() ? QStringLiteral("N") : 'V' + app.toString()) + QChar(0) +
                               (type.isNull() ? QStringLiteral("N") : type.toString()) + QChar(0) + key;
            // NULL gives "N", an empty APPNAME "V" and an APPNAME of "N" gives "VN", so the three
            // cannot meet. The zero character keeps the parts from running into one another.
            auto it = index.constFind(id);
            if (it == index.constEnd()) {
                it = index.insert(id, groups.size());
                groups.append({app, type, key, {}});
            }
            // Taken after the append, which may move the groups in memory and would leave an
            // earlier reference dangling.
            TGroup& g = groups[*it];
            for (const QString& c : values) {
                // MAX(ISNULL(x,'')): an empty text where no row of the group has one.
                const QVariant raw = all.value(row, c);
                const QString v = raw.isNull() ? QStringLiteral("") : raw.toString();
                // Compared by character code, so any text beats an empty one: of "", "Save" and
                // "Store" the group keeps "Store".
                if (!g.best.contains(c) || v > g.best[c])
                    g.best[c] = v;
            }
        }
        // From here on the rows exist just in memory until they are inserted again; the
        // transaction is what brings them back if an insert fails.
        db.ExecSql(QStringLiteral("DELETE FROM LANGDICT"));
        QStringList columns{QStringLiteral("APPNAME"), QStringLiteral("[TYPE]"), QStringLiteral("TR")};
        for (const QString& c : values)
            columns << Quoted(c);
        const QString insert = QStringLiteral("INSERT INTO LANGDICT (") + columns.join(',') +
                               QStringLiteral(") VALUES (") + InList(columns.size()) + ')';
        for (const TGroup& g : groups) {
            // The order has to match the column list built above: application, type, key, then the
            // value columns.
            QVariantList params{g.app, g.type, g.key};
            for (const QString& c : values)
                params << g.best.value(c);
            db.ExecSql(insert, params);
        }
        db.CommitTrans();
        return groups.size();
    } catch (...) {
        db.RollbackTrans();
        throw;
    }
}

// An empty ID list exports the whole table.
void LangDictSaveXml(TZenkoraDB& db, const QString& fileName, const QVariantList& ids)
{
    const TQueryResult r = RowsOf(db, ids);
    TXmlRowset rowset;
    // For each exported column its position in the query result, parallel to rowset.columns.
    QVector<int> at;
    for (const QString& c : TableColumns(db)) {
        TXmlRowsetColumn column;
        column.name = c;
        if (c == u"ID" || c == u"TYPE")
            column.type = QStringLiteral("int");
        else
            column.width = c == u"APPNAME" ? 20 : c == u"NOTE" ? 50 : 500;
        rowset.columns << column;
        at << r.indexOf(c);
    }
    for (const auto& row : r.rows) {
        QMap<QString, QString> values;
        // A NULL is left out of the row rather than written as "". LangDictMergeXml relies on
        // this: it takes an absent APPNAME or TYPE as NULL.
        for (int i = 0; i < rowset.columns.size(); ++i)
            if (!row.value(at[i]).isNull())
                values.insert(rowset.columns[i].name, row.value(at[i]).toString());
        rowset.rows << values;
    }
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed export
    // leaves an existing file as it was. An error during the write also makes commit fail.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error((QStringLiteral("Dosya yazılamadı: ") + fileName).toStdString());
    file.write(WriteXmlRowset(rowset));
    if (!file.commit())
        throw std::runtime_error((QStringLiteral("Dosya yazılamadı: ") + fileName).toStdString());
}

// No transaction is opened here: unless the caller holds one, the rows merged before a failure
// stay. The result is the number of rows in the file, skipped ones included.
int LangDictMergeXml(TZenkoraDB& db, const QString& fileName, const TLangProgress& progress)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error((QStringLiteral("Dosya okunamadı: ") + fileName).toStdString());
    const TXmlRowset rowset = ReadXmlRowset(file.readAll());
    const QStringList columns = TableColumns(db);
    const int total = rowset.rows.size();
    for (int i = 0; i < total; ++i) {
        // Counted from 1 and called before the row is handled, so rows without TR are reported
        // too.
        if (progress)
            progress(i + 1, total);
        const auto& row = rowset.rows[i];
        if (!row.contains(QStringLiteral("TR")))
            continue;
        QString where = QStringLiteral("TR = ?");
        QVariantList params{row.value(QStringLiteral("TR"))};
        // A row with TR and TYPE but no APPNAME is looked up by TR = ? AND [APPNAME] IS NULL AND
        // [TYPE] = ?. An equality test would not find the NULL.
        for (const QString& c : {QStringLiteral("APPNAME"), QStringLiteral("TYPE")}) {
            if (!columns.contains(c))
                continue;
            if (row.contains(c)) {
                where += QStringLiteral(" AND ") + Quoted(c) + QStringLiteral(" = ?");
                params << row.value(c);
            } else {
                where += QStringLiteral(" AND ") + Quoted(c) + QStringLiteral(" IS NULL");
            }
        }
        QStringList set;
        QVariantList values;
        for (const QString& c : columns) {
            if (c == u"ID" || c == u"TR" || c == u"APPNAME" || c == u"TYPE")
                continue;
            // A missing or empty text in the file leaves the table's text alone; a non-empty one
            // replaces it.
            const QString v = row.value(c);
            if (!v.isEmpty()) {
                set << Quoted(c);
                values << v;
            }
        }
        const TQueryResult found = db.OpenQuery(QStringLiteral("SELECT ID FROM LANGDICT WHERE ") + where, params);
        if (!found.isEmpty()) {
            // A row that brings no texts changes nothing when its entry exists, and UpdateRow
            // could not build a statement from an empty list.
            if (!set.isEmpty())
                UpdateRow(db, set, values, found.value(0, 0));
        } else {
            QStringList names{QStringLiteral("TR")};
            QVariantList insert{row.value(QStringLiteral("TR"))};
            for (const QString& c : {QStringLiteral("APPNAME"), QStringLiteral("TYPE")})
                if (columns.contains(c) && row.contains(c)) {
                    names << Quoted(c);
                    insert << (c == u"TYPE" ? QVariant(row.value(c).toInt()) : QVariant(row.value(c)));
                }
            // Names and values are extended in step, so each placeholder meets its own column.
            names << set;
            insert << values;
            db.ExecSql(QStringLiteral("INSERT INTO LANGDICT (") + names.join(',') + QStringLiteral(") VALUES (") +
                           InList(names.size()) + ')',
                       insert);
        }
    }
    return total;
}

namespace {

// Each local row of the IDs with the central rows of equal TR (the first one counts);
// the step answers whether it changed a row. Answers the number of changed rows.
using TServerStep = std::function<bool(const TQueryResult& rows, int row, const TQueryResult& server)>;
int ForEachWithServer(TZenkoraDB& local, TZenkoraDB& central, const QVariantList& ids, const TServerStep& step)
{
    // RowsOf would take an empty list as every row; here it means that nothing was chosen.
    if (ids.isEmpty())
        return 0;
    const TQueryResult rows = RowsOf(local, ids);
    int changed = 0;
    for (int row = 0; row < rows.rowCount(); ++row) {
        // One query to the central database per local row. TR is compared as stored, without
        // folding, and the result may be empty.
        const TQueryResult server = central.OpenQuery(QStringLiteral("SELECT * FROM LANGDICT WHERE TR = ? ORDER BY ID"),
                                                      {rows.value(row, QStringLiteral("TR"))});
        if (step(rows, row, server))
            ++changed;
    }
    return changed;
}

} // namespace

int LangDictFromServer(TZenkoraDB& local, TZenkoraDB& central, const QVariantList& ids)
{
    return ForEachWithServer(local, central, ids, [&](const TQueryResult& rows, int row, const TQueryResult& server) {
        if (server.isEmpty())
            return false;
        QStringList names;
        QVariantList values;
        for (const QString& c : LangDictServerColumns()) {
            // Copies just into a gap. With EN blank and DE "Speichern" here, and EN "Save" and DE
            // "Sichern" there, EN is taken and DE stays "Speichern".
            if (rows.indexOf(c) < 0 || server.indexOf(c) < 0 || !Blank(rows.value(row, c)) || Blank(server.value(0, c)))
                continue;
            names << Quoted(c);
            values << server.value(0, c);
        }
        if (names.isEmpty())
            return false;
        UpdateRow(local, names, values, rows.value(row, QStringLiteral("ID")));
        return true;
    });
}

int LangDictToServer(TZenkoraDB& local, TZenkoraDB& central, const QVariantList& ids)
{
    return ForEachWithServer(local, central, ids, [&](const TQueryResult& rows, int row, const TQueryResult& server) {
        QStringList names;
        QVariantList values;
        for (const QString& c : LangDictServerColumns()) {
            if (rows.indexOf(c) < 0 || Blank(rows.value(row, c)))
                continue;
            // Where the central row exists, a text it already has is not overwritten, and a column
            // it lacks is passed over.
            if (!server.isEmpty() && (server.indexOf(c) < 0 || !Blank(server.value(0, c))))
                continue;
            names << Quoted(c);
            values << rows.value(row, c);
        }
        // An unknown TR is inserted even when there is no translation to send along, hence the one
        // placeholder more than there are names; the row counts as changed.
        if (server.isEmpty()) {
            central.ExecSql(QStringLiteral("INSERT INTO LANGDICT (") + (QStringList{"TR"} + names).join(',') +
                                QStringLiteral(") VALUES (") + InList(names.size() + 1) + ')',
                            QVariantList{rows.value(row, QStringLiteral("TR"))} + values);
            return true;
        }
        if (names.isEmpty())
            return false;
        // The ID is that of the central row; the local row's ID means nothing in that table.
        UpdateRow(central, names, values, server.value(0, QStringLiteral("ID")));
        return true;
    });
}

// --- Web translation -------------------------------------------------------------------

namespace {

// Percent-encodes the UTF-8 bytes, so "a b&c" becomes "a%20b%26c" and cannot split the query.
// libcurl allocates the text, so curl_free has to release it.
QByteArray Escape(CURL* h, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::unique_ptr<char, decltype(&curl_free)> escaped(curl_easy_escape(h, utf8.constData(), int(utf8.size())),
                                                         &curl_free);
    return escaped ? QByteArray(escaped.get()) : QByteArray();
}

size_t Collect(char* data, size_t size, size_t count, void* target)
{
    auto* reply = static_cast<QByteArray*>(target);
    // Returning fewer bytes than were offered makes libcurl end the transfer with an error, which
    // WebTranslate treats like any other failure. The size is tested before the append, so the
    // last piece accepted may go past the limit.
    if (reply->size() > 4 * 1024 * 1024)
        return 0; // a translation is never that large
    reply->append(data, qsizetype(size * count));
    return size * count;
}

// Made as a local static, so the set-up runs at first use. The two methods below each hold their
// own; libcurl merely counts a repeated initialisation.
struct TCurlInit {
    TCurlInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

QByteArray Query(CURL* h, const QString& key, const QString& source, const QString& target, const QString& text)
{
    QByteArray q = "format=text";
    // A null key leaves the parameter out, which is how WebTranslateLogText keeps it from the log;
    // an empty key that is not null would still be sent.
    if (!key.isNull())
        q += "&key=" + Escape(h, key);
    q += "&source=" + Escape(h, source) + "&target=" + Escape(h, target) + "&q=" + Escape(h, text);
    return q;
}

} // namespace

QString WebTranslateLogText(const QString& url, const QString& source, const QString& target, const QString& text)
{
    static TCurlInit init;
    // This handle is used just for escaping; no request is made with it.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    return url + '?' + QString::fromLatin1(Query(curl.get(), QString(), source, target, text));
}

// Blocks the calling thread until the reply or a time-out. The result is null alike for a missing
// address, a failed request and a reply without the expected text.
QString WebTranslate(const QString& text, const QString& source, const QString& target)
{
    static TCurlInit init;
    const QString url = ReadSetting(QStringLiteral("Language"), QStringLiteral("Web Ceviri URL"), QString()).trimmed();
    const QString key = ReadSetting(QStringLiteral("Language"), QStringLiteral("Web Ceviri Anahtari"), QString());
    if (url.isEmpty())
        return QString();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl)
        return QString();
    CURL* h = curl.get();
    const QByteArray address = url.toUtf8() + '?' + Query(h, key, source, target, text);
    WriteSqlLog(WebTranslateLogText(url, source, target, text));
    QByteArray reply;
    char error[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_URL, address.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // A redirect is not followed, so the query with its key is not passed on to another address;
    // the 3xx status then counts as a failure below.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its time-outs, which would affect the whole process.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 30000L);
    // Together with the next line this ends a stalled transfer early: below 1 byte per second for
    // 10 seconds, so a reply that stops at second 12 is given up at about second 22 and not at 30.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 10L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    const CURLcode rc = curl_easy_perform(h);
    // Stays 0 when no HTTP response arrived.
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (rc != CURLE_OK || status != 200) {
        // libcurl's own text may quote the address: only the code's text and the
        // address without its query (which holds the key) are written.
        WriteSqlLog(QStringLiteral("Web çeviri hatası: ") +
                        (rc != CURLE_OK ? QString::fromUtf8(curl_easy_strerror(rc))
                                        : QStringLiteral("HTTP ") + QString::number(status)) +
                        QStringLiteral(" URL:") + url,
                    true);
        return QString();
    }
    const QJsonDocument doc = QJsonDocument::fromJson(reply);
    // Walks data, translations, first element, translatedText. A part that is missing or of
    // another type gives an empty or undefined value instead of an error, so the one test at the
    // end covers the whole chain, including a reply that is not JSON.
    const QJsonValue value = doc.object()
                                 .value(QStringLiteral("data"))
                                 .toObject()
                                 .value(QStringLiteral("translations"))
                                 .toArray()
                                 .at(0)
                                 .toObject()
                                 .value(QStringLiteral("translatedText"));
    return value.isString() ? value.toString() : QString();
}
