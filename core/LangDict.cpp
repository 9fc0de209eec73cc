/*
 * Turns Turkish texts into the chosen language through two in-memory caches, one for labels and
 * one for messages, backed by the setup database. A look-up folds the text to its key and tries
 * the cache; a missing message is then queried, while a missing label is inserted as an empty row,
 * since labels are loaded in bulk beforehand. Statements that name a language column get it from
 * LangColumn, which checks the code before it becomes part of the SQL; its callers stop when it
 * gives "". The caches and the accepted code are static, so LangLoadDictionary has to empty them
 * at each login.
 */
#include "LangDict.h"

#include "Abort.h"
#include "ErrorRouter.h"
#include "FSDM.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "SqlDialectOps.h"
#include "SqlHelpers.h"
#include "TextHelpers.h"

#include <QHash>
#include <QRegularExpression>
#include <QVector>

namespace {

// The letters a to z upper-cased, nothing else: how the caches compare keys.
QString CacheKey(const QString& key)
{
    return UpperAsciiLetters(key);
}

// Key -> text, keys compared without regard to the case of a to z, entries kept in the
// order they were added (the reverse look-up takes the first match).
class TLangCache {
public:
    // On a miss *value stays as it was; a null value pointer makes the call a mere test.
    bool find(const QString& key, QString* value) const
    {
        const auto it = m_index.constFind(CacheKey(key));
        if (it == m_index.constEnd())
            return false;
        if (value)
            *value = m_entries[*it].second;
        return true;
    }
    bool contains(const QString& key) const { return m_index.contains(CacheKey(key)); }
    // The first text given for a key wins; a later one is dropped without notice.
    void addIfMissing(const QString& key, const QString& value)
    {
        const QString k = CacheKey(key);
        if (m_index.contains(k))
            return;
        // The size before the append is the new entry's position, so the index comes first: with 3
        // entries, 3 is stored and the pair lands at m_entries[3].
        m_index.insert(k, m_entries.size());
        m_entries.append({key, value});
    }
    // An existing entry keeps its position and the spelling of its key; only its text changes.
    void set(const QString& key, const QString& value)
    {
        const auto it = m_index.constFind(CacheKey(key));
        if (it == m_index.constEnd())
            addIfMissing(key, value);
        else
            m_entries[*it].second = value;
    }
    // The key of the first entry whose value is exactly the text.
    bool keyOf(const QString& value, QString* key) const
    {
        // A linear scan, because the index covers the keys and not the texts.
        for (const auto& e : m_entries)
            if (e.second == value) {
                *key = e.first;
                return true;
            }
        return false;
    }
    void clear()
    {
        m_index.clear();
        m_entries.clear();
    }

private:
    // Folded key to position in m_entries. Entries are not removed singly, so a position holds
    // until clear().
    QHash<QString, int> m_index;
    // The key is kept as it was given, not as CacheKey folds it, and keyOf hands it back in that
    // form.
    QVector<QPair<QString, QString>> m_entries;
};

TLangCache& Labels()
{
    static TLangCache cache;
    return cache;
}

TLangCache& Messages()
{
    static TLangCache cache;
    return cache;
}

// An empty function means that the dictionary itself answers.
TLangTranslateOverride& Override()
{
    static TLangTranslateOverride lookup;
    return lookup;
}

// The language code that passed the LANGCODE check, with the setup connection it was
// checked on.
QString& AcceptedCode()
{
    // Holds the column, a line break and the connection string; empty until a check has passed.
    static QString accepted;
    return accepted;
}

// Null while the data module or its setup connection is missing. LangColumn tests for that, so its
// callers may use the result unchecked once they hold a non-empty column.
TZenkoraDB* SetupDb()
{
    return FSDM ? FSDM->DBSetup : nullptr;
}

bool IsTurkishCode(const QString& code)
{
    return code.trimmed().isEmpty() || code.compare(QStringLiteral("TR"), Qt::CaseInsensitive) == 0;
}

// The brackets let a code that is also an SQL word, such as IS or AS, serve as a column name. The
// callers pass what LangColumn accepted, so there is no "]" in it to double.
QString Bracketed(const QString& column)
{
    return u'[' + column + u']';
}

// A bound text value that is never NULL: an empty translation is stored as ''.
QVariant TextValue(const QString& text)
{
    // LangAppName gives a null string for the other modules; bound as NULL, APPNAME = ? would
    // match no row at all.
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// With the code set to "tr", later calls of LangColumn return before the check, so the warning is
// not repeated.
void RefuseLanguage(const QString& code)
{
    // Off first: the message box itself would otherwise ask the dictionary again.
    Program().LangCode = QStringLiteral("tr");
    Program().TranslateOn = false;
    AcceptedCode().clear();
    ShowWarningMsg(QStringLiteral("Geçersiz dil kodu : ") + code +
                   QStringLiteral("\rDil listesinde (LANGCODE) olmayan bir dil seçilemez; program Türkçe devam ediyor."));
}

} // namespace

void SetLangTranslateOverride(TLangTranslateOverride lookup)
{
    Override() = std::move(lookup);
}

QString LangAppName()
{
    switch (Program().ModuleCode) {
    case 1: return QStringLiteral("ZENKORAV4");
    case 8: return QStringLiteral("POS");
    case 16: return QStringLiteral("VOREL");
    default: return QString();
    }
}

QString LangColumn()
{
    // A copy, because RefuseLanguage overwrites Program().LangCode and still needs the refused
    // code for its message.
    const QString code = Program().LangCode;
    if (IsTurkishCode(code))
        return QString();
    TZenkoraDB* db = SetupDb();
    // This is no refusal: the code and the translation switch stay, so a later call tries again
    // once the connection exists.
    if (!db)
        return QString();

    // Two or three letters, and not LANGDICT's own ID column: the code is spliced in as
    // a column name.
    static const QRegularExpression letters(QStringLiteral("^[A-Za-z]{2,3}$"));
    const QString column = CacheKey(code);
    if (!letters.match(code).hasMatch() || column == QStringLiteral("ID")) {
        RefuseLanguage(code);
        return QString();
    }
    // A change of either the code or the connection gives another memo, and with it a new check
    // against LANGCODE.
    const QString memo = column + u'\n' + db->ConnectionString();
    if (AcceptedCode() == memo)
        return column;
    // Compared in upper case: under a Turkish collation "i" and "I" differ.
    if (db->OpenQuery(QStringLiteral("SELECT LANGCODE FROM LANGCODE WHERE LANGCODE = ?"), {column}).isEmpty()) {
        RefuseLanguage(code);
        return QString();
    }
    AcceptedCode() = memo;
    return column;
}

QString LangTranslate(const QString& text, bool typed)
{
    if (!Program().TranslateOn)
        return text;
    // The override gets the text as it came, before it is folded to a key.
    if (Override())
        return Override()(text, typed);

    const QString key = FoldTurkish(text);
    QString result;
    if (typed) {
        if (Messages().find(key, &result))
            return result;
        return LangLookupTyped(key);
    }
    // A label cached with an empty text is a hit too and gives "".
    if (Labels().find(key, &result))
        return result;
    WriteSqlLog(SqlQuote(key) + QStringLiteral(" no in dictionary !"));
    // Where a language column is in use, this also caches a non-blank key with an empty text, so
    // the next look-up hits the cache and neither logs nor inserts again.
    LangAddEntry(key, 0, QString());
    return QString();
}

// The key must be folded already. One without a translation is not cached, so it is queried again
// at its next use and a translation entered meanwhile is found.
QString LangLookupTyped(const QString& key)
{
    QString result = key;
    const QString column = LangColumn();
    if (column.isEmpty())
        return result;
    const QString col = Bracketed(column);
    const TQueryResult rows = SetupDb()->OpenQuery(QStringLiteral("SELECT TR, ") + col +
                                                       QStringLiteral(" FROM LANGDICT WHERE TR = ? AND [TYPE] = 1 AND "
                                                                      "COALESCE(") +
                                                       col + QStringLiteral(",'') <> '' ORDER BY TR"),
                                                   {key});
    // Each row is cached under its own TR, which can differ from the key where the database
    // compares more loosely than CacheKey does.
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString tr = rows.value(r, 0).toString();
        if (Messages().contains(tr))
            continue;
        const QString translation = rows.value(r, 1).toString();
        Messages().addIfMissing(tr, translation);
        result = translation;
    }
    return result;
}

void LangLoadDictionary()
{
    // A login starts from empty caches, also one in Turkish: nothing of the language
    // before may answer for the one chosen now.
    Labels().clear();
    Messages().clear();
    if (IsTurkishCode(Program().LangCode))
        return;
    // LANGCODE is read again at every login.
    AcceptedCode().clear();
    const QString column = LangColumn();
    if (column.isEmpty())
        return;
    // LangColumn gave a column, so the setup connection exists.
    TZenkoraDB& db = *SetupDb();

    // TH and codes added later have no column until a login asks for them.
    if (!db.Ops().ColumnExists(QStringLiteral("LANGDICT"), column)) {
        TColumnDef def;
        def.name = column;
        def.kind = TColumnDef::String;
        def.size = 500;
        // This has to come before the query below, which names the column and would fail without
        // it.
        db.Ops().AddColumn(QStringLiteral("LANGDICT"), def);
    }

    const QString col = Bracketed(column);
    // Declared outside the try so that the handler can read it; it is still empty when the query
    // itself fails.
    QString lastKey;
    try {
        // Rows without a translation are not loaded. Such a label misses once, and the NOT EXISTS
        // in LangAddEntry keeps it from getting a second row for the same application.
        const TQueryResult rows = db.OpenQuery(
            QStringLiteral("SELECT TR, ") + col +
                QStringLiteral(" FROM LANGDICT WHERE (APPNAME = ? OR APPNAME IS NULL) AND [TYPE] = 0 AND COALESCE(") +
                col + QStringLiteral(",'') <> '' ORDER BY TR"),
            {TextValue(LangAppName())});
        for (int r = 0; r < rows.rowCount(); ++r) {
            // TR is folded here as well, so a row stored unfolded is still found. When two rows
            // fold to one key, the first in TR order stays.
            lastKey = FoldTurkish(rows.value(r, 0).toString());
            Labels().addIfMissing(lastKey, rows.value(r, 1).toString());
        }
    } catch (const EDatabaseError& e) {
        // Works on a copy of the error, so its other fields and the SQL text travel on unchanged.
        TDbError error = e.error;
        error.description = e.message() + u'\r' + lastKey;
        throw EDatabaseError(error, e.sql);
    }
}

namespace {

// The common start of LangAddEntry and LangSetEntry: the key, or "" when nothing is to
// be written.
QString EntryKey(const QString& text)
{
    if (text.contains(QStringLiteral("Ekle")))
        WriteSqlLog(text);
    const QString key = FoldTurkish(text);
    WriteSqlLog(QStringLiteral("Add Translation :") + key);
    return key;
}

} // namespace

void LangAddEntry(const QString& text, int type, const QString& translation)
{
    if (text.isEmpty() || IsTurkishCode(Program().LangCode))
        return;
    const QString key = EntryKey(text);
    // Checked after folding: a text of blanks reaches the log but gets no row.
    if (key.trimmed().isEmpty())
        return;
    const QString column = LangColumn();
    if (column.isEmpty())
        return;
    const QString col = Bracketed(column);

    int affected = 0;
    // Test and insert are one statement, and its row count tells whether the entry was new. The
    // last two values both are the key: with EN in use and a message row whose EN text is "OK",
    // adding the key "OK" inserts nothing.
    if (type != 0) {
        // A message whose translation is the key itself counts as present too.
        affected = SetupDb()->ExecSql(
            QStringLiteral("INSERT INTO LANGDICT ([TYPE],TR,") + col +
                QStringLiteral(") SELECT ?,?,? WHERE NOT EXISTS (SELECT 1 FROM LANGDICT WHERE [TYPE] = ? AND "
                               "(TR = ? OR ") +
                col + QStringLiteral(" = ?))"),
            {type, key, TextValue(translation), type, key, key});
    } else {
        const QVariant app = TextValue(LangAppName());
        affected = SetupDb()->ExecSql(
            QStringLiteral("INSERT INTO LANGDICT (APPNAME,[TYPE],TR,") + col +
                QStringLiteral(") SELECT ?,?,?,? WHERE NOT EXISTS (SELECT 1 FROM LANGDICT WHERE APPNAME = ? AND "
                               "[TYPE] = ? AND TR = ?)"),
            {app, type, key, TextValue(translation), app, type, key});
    }
    // A count of 0 means that the row was there before. The cache takes the entry either way, but
    // keeps a text it already holds.
    if (affected > 0)
        WriteSqlLog(QStringLiteral("Add Translation :") + key);
    (type != 0 ? Messages() : Labels()).addIfMissing(key, translation.isNull() ? QStringLiteral("") : translation);
}

void LangSetEntry(const QString& text, int type, const QString& translation)
{
    // A blank translation is turned away, so an entry cannot be emptied through this method.
    // Turkish needs no test here, because LangColumn then gives "".
    if (text.isEmpty() || translation.trimmed().isEmpty())
        return;
    const QString key = EntryKey(text);
    if (key.trimmed().isEmpty())
        return;
    const QString column = LangColumn();
    if (column.isEmpty())
        return;
    const QString col = Bracketed(column);
    TZenkoraDB& db = *SetupDb();

    // Unlike in LangAddEntry the test is a query of its own, as its answer chooses between INSERT
    // and UPDATE.
    if (type != 0) {
        const bool exists = !db.OpenQuery(QStringLiteral("SELECT 1 FROM LANGDICT WHERE [TYPE] = ? AND (TR = ? OR ") +
                                              col + QStringLiteral(" = ?)"),
                                          {type, key, key})
                                 .isEmpty();
        if (!exists)
            db.ExecSql(QStringLiteral("INSERT INTO LANGDICT ([TYPE],TR,") + col + QStringLiteral(") VALUES (?,?,?)"),
                       {type, key, translation});
        else
            db.ExecSql(QStringLiteral("UPDATE LANGDICT SET ") + col + QStringLiteral(" = ? WHERE [TYPE] = ? AND TR = ?"),
                       {translation, type, key});
    } else {
        // APPNAME = ? does not match NULL, so a label row shared by all applications is neither
        // found nor changed here; the application gets a row of its own.
        const QVariant app = TextValue(LangAppName());
        const bool exists =
            !db.OpenQuery(QStringLiteral("SELECT 1 FROM LANGDICT WHERE APPNAME = ? AND [TYPE] = ? AND (TR = ? OR ") + col +
                              QStringLiteral(" = ?)"),
                          {app, type, key, key})
                 .isEmpty();
        if (!exists)
            db.ExecSql(QStringLiteral("INSERT INTO LANGDICT (APPNAME,[TYPE],TR,") + col +
                           QStringLiteral(") VALUES (?,?,?,?)"),
                       {app, type, key, translation});
        else
            db.ExecSql(QStringLiteral("UPDATE LANGDICT SET ") + col +
                           QStringLiteral(" = ? WHERE APPNAME = ? AND [TYPE] = ? AND TR = ?"),
                       {translation, app, type, key});
    }
    (type != 0 ? Messages() : Labels()).set(key, translation);
}

// Searches the labels and not the messages. The key comes back in its folded form, and where two
// labels share a translation the one cached first is given.
QString LangReverseLookup(const QString& text)
{
    QString key;
    if (Program().TranslateOn && Labels().keyOf(text, &key))
        return key;
    return text;
}
