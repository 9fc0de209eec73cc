/*
 * Runs one-value queries on the shared data module and turns an empty result into an empty or zero
 * value. The SqlLookup functions go through lookUpFirstColumn, which runs the statement on qL,
 * reads the first field and closes qL again; they differ in how a failure is told. Text and date
 * look-ups report to the error router and let the silent abort rise, number look-ups show a
 * message and give 0. TableRecordCount works on q, and the remaining functions find institution,
 * translation and database names.
 */
#include "Lookups.h"

#include "Abort.h"
#include "AppPaths.h"
#include "ConnString.h"
#include "DDSet.h"
#include "ErrorRouter.h"
#include "FSDM.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "SqlHelpers.h"
#include "ZenkoraDB.h"

#include <QFileInfo>
#include <stdexcept>

namespace {

TFSDM& sdm()
{
    if (!FSDM)
        throw std::logic_error("The shared data module does not exist yet");
    return *FSDM;
}

QString messageOf(const std::exception& e)
{
    if (const auto* dbe = dynamic_cast<const EDatabaseError*>(&e))
        return dbe->message();
    return QString::fromUtf8(e.what());
}

// Runs the look-up on qL and hands its first column to read. The runner reports a
// failed query itself and leaves qL closed; reading it then fails like reading any
// closed dataset, which the callers report in their own way.
template <typename Read>
auto lookUpFirstColumn(const QString& sql, TZenkoraDB* conn, Read read)
{
    TFSDM& module = sdm();
    TDDSet& ds = *module.qL;
    // Closes qL on every way out, a throwing read included, so the next look-up starts from a
    // closed dataset.
    struct TCloseScope {
        TDDSet& ds;
        ~TCloseScope() { ds.Close(); }
    } closeAfter{ds};
    ExecSqlQL(sql, conn ? conn : module.DB);
    if (!ds.Active())
        throw EDataSetClosed(ds.objectName());
    using TResult = decltype(read(static_cast<TField*>(nullptr)));
    // TResult is whatever read returns, so no row gives an empty QString, a null QDateTime or 0
    // without a field being touched.
    if (ds.IsEmpty() || ds.FieldCount() == 0)
        return TResult();
    return read(ds.Field(0));
}

} // namespace

QString SqlLookup(const QString& sql, TZenkoraDB* conn)
{
    // Resolved before the try so that the handler can name the database; a missing data module
    // therefore rises as logic_error instead of being reported.
    TZenkoraDB* db = conn ? conn : sdm().DB;
    try {
        return lookUpFirstColumn(sql, db, [](TField* f) { return f->AsString(); });
    } catch (const EAbort&) {
        // The user has seen the runner's error box; the operation ends.
        throw;
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("DB : ") + db->DatabaseName() + QStringLiteral(" SQLLookup: ") + sql +
                    QLatin1Char(' ') + messageOf(e));
        return QString();
    }
}

QDateTime SqlLookupDate(const QString& sql, TZenkoraDB* conn)
{
    try {
        return lookUpFirstColumn(sql, conn, [](TField* f) { return f->IsNull() ? QDateTime() : f->AsDateTime(); });
    } catch (const EAbort&) {
        // Must stay ahead of the general handler, which would otherwise turn the silent abort into
        // a null date and let the caller go on.
        throw;
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("SQLLookup: ") + sql + QLatin1Char(' ') + messageOf(e));
        return QDateTime();
    }
}

double SqlLookupFloat(const QString& sql)
{
    try {
        return lookUpFirstColumn(sql, nullptr, [](TField* f) { return f->IsNull() ? 0.0 : f->AsFloat(); });
    } catch (const std::exception& e) {
        // The silent abort included: a number look-up never ends the caller's operation.
        ShowMsg(messageOf(e));
        return 0.0;
    }
}

qint64 SqlLookupInt(const QString& sql)
{
    try {
        return lookUpFirstColumn(sql, nullptr, [](TField* f) { return f->IsNull() ? qint64(0) : f->AsLargeInt(); });
    } catch (const std::exception& e) {
        ShowMsg(messageOf(e));
        return 0;
    }
}

qint64 TableRecordCount(const QString& table, const QString& condition)
{
    TFSDM& module = sdm();
    TDDSet& ds = *module.q;
    try {
        ExecSqlTimed(QStringLiteral("SELECT COUNT(*) AS KAYITSAYISI FROM ") + table + QLatin1Char(' ') + condition);
        if (!ds.Active())
            throw EDataSetClosed(ds.objectName());
        const qint64 n = ds.FieldByName(QStringLiteral("KAYITSAYISI"))->AsLargeInt();
        ds.Close();
        return n;
    } catch (const std::exception& e) {
        // q can still be open when reading the field failed, so it is closed before the message is
        // shown.
        ds.Close();
        ShowMsg(QStringLiteral("Kayıt sayısı hesaplanamadı. ") + messageOf(e));
        return 0;
    }
}

QString InstitutionName()
{
    const int module = Program().ModuleCode;
    if (module != 1 && module != 16 && module != 1024)
        return QString();
    if (!QueryHasRows(QStringLiteral("SELECT * FROM OTEL")))
        return QString();
    // Relies on QueryHasRows leaving its row open in qRapor; another use of qRapor in between
    // would change what is read here.
    return sdm().qRapor->FieldByName(QStringLiteral("OTEL"))->AsString();
}

QString LangSentTranslation(const QString& sentence, const QString& langCode)
{
    if (sentence.isEmpty() || langCode.isEmpty())
        return sentence;
    // SqlQuote has to supply the quotes around both values, as the statement text adds none of its
    // own.
    const QString sql = QStringLiteral("SELECT TOP 1 T.LANGSENT, D.TRANSLATION FROM LANGSENT T\r\n"
                                       "INNER JOIN LANGSENTD D ON T.LANGSENTID = D.LANGSENTID\r\n"
                                       "WHERE D.LANGCODE = ") +
                        SqlQuote(langCode) + QStringLiteral(" AND T.LANGSENT = ") + SqlQuote(sentence);
    const std::unique_ptr<TDDSet> ds = OpenSql(sql, sdm().DBSetup);
    if (ds->IsEmpty())
        return sentence;
    return ds->FieldByName(QStringLiteral("TRANSLATION"))->AsString();
}

QString ConnectionDatabaseName(const QString& connectionString)
{
    if (connectionString.trimmed().isEmpty())
        return QString();
    // A catalog wins over the source: with "Initial Catalog=HOTEL" the answer is HOTEL, while a
    // connection with only "Data Source=C:/data/hotel.mdb" gives hotel.mdb.
    const TOleDbConnString cs = TOleDbConnString::Parse(connectionString);
    const QString catalog = cs.initialCatalog();
    if (!catalog.isEmpty())
        return catalog;
    const QString source = cs.dataSource();
    if (source.isEmpty())
        return QString();
    return QFileInfo(AppPaths::Normalize(source)).fileName();
}

QString ConnectionDatabaseName(const TZenkoraDB* conn)
{
    return conn ? ConnectionDatabaseName(conn->ConnectionString()) : QString();
}
