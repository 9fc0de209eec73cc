/*
 * Keeps the state of the working session and carries out the steps around login and logout. That
 * state sits in function-local statics, one behind Session() and one behind UserFolder(), beside
 * the user fields of FSDM and the values in Program(). PrepareUserFolder has to run once the user
 * code is known, because UserFolder only returns what it stored. A web service call fills a
 * request template, posts it through libcurl and reads one result element from the reply. A
 * refused login or logout, or a declined user deletion, ends in ShowErrorAbort, so the code after
 * those checks relies on it not returning.
 */
#include "Session.h"

#include "Abort.h"
#include "AppPaths.h"
#include "ConnString.h"
#include "DDSet.h"
#include "ErrorRouter.h"
#include "FSDM.h"
#include "Folders.h"
#include "Format.h"
#include "Helpers.h"
#include "HostInfo.h"
#include "Lookups.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "SchemaUpkeep.h"
#include "Settings.h"
#include "SharedRoutines.h"
#include "SqlHelpers.h"
#include "StatusText.h"
#include "Translate.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QXmlStreamReader>

#include <curl/curl.h>

#include <memory>
#include <stdexcept>

namespace {

// Returned by reference so that PrepareUserFolder can assign it and UserFolder can read the same
// string, which is empty until then.
QString& userFolder()
{
    static QString folder;
    return folder;
}

// The date in the first column of a shared dataset's current row, when it has one.
bool storedDate(TDDSet* ds, QDate& date)
{
    // FieldByName is reached only on an open dataset with a current row. False means that no
    // usable date was found, and the caller then tries its next source.
    if (!ds || !ds->Active() || ds->IsEmpty())
        return false;
    TField* f = ds->FieldByName(QStringLiteral("TARIH"));
    if (f->IsNull())
        return false;
    date = f->AsDateTime().date();
    return date.isValid();
}

// A user code names a folder: path separators and dot names must not lead elsewhere.
QString folderNameOf(const QString& userCode)
{
    // The replacements keep the length of the code: "a/b" becomes "a_b" and ".." becomes "__". An
    // empty code stays empty, which PrepareUserFolder takes to mean that nobody is logged in.
    QString name = userCode;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        name.fill(QLatin1Char('_'));
    return name;
}

// An empty code stands both for a missing data module and for a session without a login, so
// callers need no null check of their own.
QString userCode()
{
    return FSDM ? FSDM->User : QString();
}

// "0" + a numeric text, as the suite writes ids into statements so that an empty id
// still reads as a number; anything that is no number is refused.
QString zeroPrefixed(const QString& id)
{
    // " 42 " gives "42" and a blank text gives "0". The result goes into statements without
    // quotes, so it has to be a number in every case.
    const QString t = id.trimmed();
    return t.isEmpty() ? QStringLiteral("0") : QString::number(SqlNumber(t));
}

// --- Web service ---------------------------------------------------------------------

const char* const kDefaultServiceUrl = "http://192.168.1.20/LumetteService/loginService.asmx";

// The bracketed words are placeholders that fillTemplate replaces. This text is the default for a
// setting, so a customer's own template has to use the same spellings to be filled in.
const char* const kDefaultLoginRequest =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
    "<Login xmlns=\"http://tempuri.org/\"><kullaniciadi>[USER]</kullaniciadi><sifre>[PSWD]</sifre>"
    "<uygulamaid>[APPID]</uygulamaid></Login></soap:Body></soap:Envelope>";

const char* const kDefaultLogoutRequest =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
    "<LogOut xmlns=\"http://tempuri.org/\"><kullaniciadi>[USER]</kullaniciadi>"
    "<uygulamaid>[APPID]</uygulamaid></LogOut></soap:Body></soap:Envelope>";

QString loginSetting(const char* key, const QString& defaultValue)
{
    // The first read of a key without a row stores the default in CONFIG. After that the stored
    // row wins, and a changed default in this code no longer reaches that installation.
    return ReadSetting(QStringLiteral("Login"), QString::fromUtf8(key), defaultValue);
}

// Each supported module has a setting of its own, with codes 16 and 1024 sharing one. For other
// modules the id is empty, so [APPID] is replaced by nothing.
QString webServiceAppId()
{
    switch (Program().ModuleCode) {
    case 1:
        return loginSetting("Web Servis HOTEL AppId", QStringLiteral("3"));
    case 8:
        return loginSetting("Web Servis POS AppId", QStringLiteral("7"));
    case 16:
    case 1024:
        return loginSetting("Web Servis VOREL AppId", QStringLiteral("9"));
    default:
        return QString();
    }
}

// What the reply says in its result element: Success and Description. The element holds
// either a JSON object ({"Success":true,"Description":"..","Object":..}) as its text or
// the members as child elements.
struct TServiceResult {
    bool found = false;
    // Starts as false, so a reply without the result element, or with content that cannot be read,
    // counts as a refusal.
    bool success = false;
    QString description;
};

// Scans for the first element with the wanted name, then reads on to its end tag while collecting
// its direct text and its child elements separately. Once a child element has been seen the
// members decide the result, otherwise the text is parsed as JSON.
TServiceResult readServiceResult(const QString& reply, const QString& element)
{
    TServiceResult result;
    QXmlStreamReader xml(reply);
    while (!xml.atEnd()) {
        // name() is the local name without a namespace prefix, so the prefix the server chooses
        // does not matter. The comparison is case-sensitive.
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != element)
            continue;
        result.found = true;
        QString text;
        QString successText;
        bool members = false;
        // Counts the open elements, with the result element itself as 1. Its direct children are
        // at 2, and the inner loop ends when its end tag brings the count to 0.
        int depth = 1;
        QString member;
        while (depth > 0 && !xml.atEnd()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::StartElement:
                ++depth;
                members = true;
                // Only a direct child sets the name. An element nested deeper leaves it alone, and
                // its text is ignored because the cases below ask for depth 2.
                member = depth == 2 ? xml.name().toString() : member;
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                // Back between two children: the finished name is dropped so that it cannot claim
                // text that follows.
                if (depth == 1)
                    member.clear();
                break;
            case QXmlStreamReader::Characters:
                // The reader may deliver one text in several pieces, for example around a CDATA
                // section, so the pieces are appended rather than assigned.
                if (depth == 1)
                    text += xml.text();
                else if (depth == 2 && member == QLatin1String("Success"))
                    successText += xml.text();
                else if (depth == 2 && member == QLatin1String("Description"))
                    result.description += xml.text();
                break;
            default:
                break;
            }
        }
        if (members) {
            // Only lower-case "true" counts, with blanks around it allowed. "True" or "1" is read
            // as a refusal.
            result.success = successText.trimmed() == QLatin1String("true");
        } else {
            // Text that is no JSON object leaves success false and the description empty. Success
            // must be a JSON boolean, since toBool gives the default false for a string such as
            // "true".
            const QJsonDocument doc = QJsonDocument::fromJson(text.trimmed().toUtf8());
            if (doc.isObject()) {
                const QJsonObject o = doc.object();
                result.success = o.value(QStringLiteral("Success")).toBool(false);
                result.description = o.value(QStringLiteral("Description")).toString();
            }
        }
        return result;
    }
    return result;
}

// Works on its own copy of the template. The values are escaped before they go in, so a user name
// such as "A&B" cannot break the XML. A null password leaves [PSWD] untouched, which suits the
// logout request, whose default text has no such placeholder.
QString fillTemplate(QString text, const QString& user, const QString* password)
{
    text.replace(QStringLiteral("[USER]"), XmlEscape(user));
    if (password)
        text.replace(QStringLiteral("[PSWD]"), XmlEscape(*password));
    text.replace(QStringLiteral("[APPID]"), XmlEscape(webServiceAppId()));
    return text;
}

// The write callback for libcurl, which may call it many times for one reply. It must return the
// full byte count, because any other number makes libcurl end the transfer with a write error.
size_t collectBody(char* data, size_t size, size_t count, void* target)
{
    static_cast<QByteArray*>(target)->append(data, qsizetype(size * count));
    return size * count;
}

// Ties curl_global_init to a constructor, so that the static object in PostXmlRequest runs it
// once, before the first handle is made.
struct TCurlGlobal {
    TCurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

} // namespace

// Created on the first call and shared by all callers. They get a reference, so a change made
// through it is seen everywhere at once.
TSessionValues& Session()
{
    static TSessionValues values;
    return values;
}

QDate ProgramDate()
{
    const QDate today = QDate::currentDate();
    // Module codes above 8 leave here without touching the database. The code further down uses
    // FSDM directly, so the data module must exist for the other programs.
    if (Program().ModuleCode > 8 || !Program().ProgramDateFromTable)
        return today;

    const QString select = QStringLiteral("SELECT TARIH FROM PTARIH WITH (NOLOCK)");
    QDate date;
    // Two datasets are tried in turn, qRaporTarih first and then q6. A null or invalid date in the
    // first does not end the search.
    if (QueryHasRowsDate(select) && storedDate(FSDM->qRaporTarih, date))
        return date;
    OpenQueryQ6(select);
    if (storedDate(FSDM->q6, date))
        return date;

    // One statement, so that two programs starting together store one row between them.
    const QString todaySql = SqlDate(today);
    ExecSqlTimed(QStringLiteral("INSERT INTO PTARIH (TARIH) SELECT ") + todaySql +
                 QStringLiteral(" WHERE NOT EXISTS (SELECT * FROM PTARIH)"));
    WriteAuditLog(QStringLiteral("PTARIH"), QStringLiteral("0"), QStringLiteral("SETPROGDATE"),
                  todaySql + QStringLiteral(" ONBURO"));
    // The date is read back instead of assuming today, since another program may have stored its
    // own row first and the programs have to agree on one day.
    const QDateTime stored = SqlLookupDate(QStringLiteral("SELECT TARIH FROM PTARIH"));
    // When the row could not be stored (the failure has been reported) the day goes on
    // with today rather than with the platform's day 0.
    return stored.isValid() ? stored.date() : today;
}

QString ProgramDateSql()
{
    return SqlDate(ProgramDate());
}

void PrepareUserFolder()
{
    const QString users = AppSubFolder(QStringLiteral("Users"));
    const QString user = folderNameOf(userCode());
    // The "Users" folder is requested first and on its own, so the path exists as a fallback for
    // an empty code and as the parent of the user's folder.
    userFolder() = user.isEmpty() ? users : AppSubFolder(QStringLiteral("Users/") + user);
}

QString UserFolder()
{
    return userFolder();
}

// --- Status line ---------------------------------------------------------------------------

void ShowLoginStatus()
{
    // The database name is chosen in three steps: the explicitly chosen name, then the
    // connection's name in server mode with the version added, then the connection's name without
    // branch or version. The same name later selects the picture.
    const TSessionValues& s = Session();
    QString branch = s.UserSubeKodu.isEmpty() ? QStringLiteral(" All Branches ")
                                              : QStringLiteral(" Branch : ") + s.UserSubeKodu + u' ';
    // A list of chosen branches takes the place of the single branch or of " All Branches ".
    if (!s.UserSubeList.isEmpty())
        branch = QStringLiteral(" Branches : ") + s.UserSubeList;

    const QString currency = ReadSetting(QStringLiteral("TL"), QStringLiteral("Ana Para Birimi"), QStringLiteral("TL"));
    const QString lang = Program().LangCode;
    const QString head = QLocale().toString(ProgramDate(), QLocale::ShortFormat) + QStringLiteral(" : ") + userCode() +
                         QStringLiteral(" (") + QString::number(Program().UserLevel) + QStringLiteral(") Logged In ");

    QString name;
    QString line;
    if (!Program().ChosenDatabaseName.isEmpty()) {
        name = Program().ChosenDatabaseName;
        line = head + name + branch + currency + u' ' + lang;
    } else if (Program().SqlServerMode) {
        name = FSDM ? ConnectionDatabaseName(FSDM->DB) : QString();
        line = head + name + branch + u' ' + currency + u' ' + lang.toUpper() + QStringLiteral(" Ver : ") + s.VersionText;
    } else {
        name = FSDM ? ConnectionDatabaseName(FSDM->DB) : QString();
        line = head + name + u' ' + currency + u' ' + lang;
    }
    SetStatusText(line, 1);

    // The picture needs an application object and a database name. Without them the status text is
    // already set, and the rest is skipped.
    if (!qApp || name.isEmpty())
        return;
    const QString picture = AppPaths::FindFile(AppPaths::AppDir() + u'/' + name + QStringLiteral(".jpg"));
    if (picture.isEmpty() || !QFileInfo::exists(picture))
        return;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // findChild looks only at descendants, so a top-level widget that is itself named
        // "MainImage" has to be tested separately. The first label found gets the picture and ends
        // the search.
        auto* image = top->objectName() == QLatin1String("MainImage") ? qobject_cast<QLabel*>(top)
                                                                     : top->findChild<QLabel*>(QStringLiteral("MainImage"));
        if (image) {
            image->setPixmap(QPixmap(picture));
            return;
        }
    }
}

// --- Audit identity, access row, recorded captions -----------------------------------------

void SetDbAuditUser()
{
    // The setting defaults to "1", so the audit identity is set unless the feature was switched
    // off. ReadSetting copes with a missing FSDM, which is why that test can come last.
    if (ReadSetting(QStringLiteral("Log"), QStringLiteral("Database LogTut Aktif"), QStringLiteral("1")) !=
            QStringLiteral("1") ||
        !FSDM)
        return;
    FSDM->DB->eUserCode = FSDM->User + QStringLiteral(" (") + ComputerName() + u')';
    // A blank id leaves eUserID as it was, so after a change of user the earlier number would
    // remain unless the new user has an id.
    if (!FSDM->UserID.trimmed().isEmpty())
        FSDM->DB->eUserID = int(SqlNumber(FSDM->UserID.trimmed()));
}

void RecordUserAccess(const QString& status)
{
    // Server mode is tested first, so in other modes the setting is not read and no default row
    // for it is added to CONFIG.
    if (!Program().SqlServerMode ||
        ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Erisimleri izle"), QStringLiteral("1")) != QStringLiteral("1"))
        return;
    // The table has to be there before the query on ERISIM below, so this call comes ahead of all
    // the other statements.
    CreateErisimAndOtelTables();
    const QString id = zeroPrefixed(SqlLookup(QStringLiteral("SELECT USERID FROM [USER] WHERE KODU=") + SqlQuote(userCode())));
    // Date and time come from one reading of the clock. Two readings around midnight could pair
    // the old date with the new time.
    const QDateTime now = QDateTime::currentDateTime();
    const QString date = SqlDate(now.date());
    const QString time = SqlTime(QStringLiteral("HH:mm:ss"), now);
    const QString branch = zeroPrefixed(Session().UserSubeID);
    // ERISIM is used as one row per user: an existing row is overwritten with the latest access,
    // so the table holds the last state and no history.
    if (QueryHasRows(QStringLiteral("SELECT * FROM ERISIM WHERE USERID=") + id))
        ExecSqlTimed(QStringLiteral("UPDATE ERISIM SET TARIH=") + date + QStringLiteral(",SAAT=") + time +
                     QStringLiteral(",SUBEID=") + branch + QStringLiteral(",STATU=") + SqlQuote(status) +
                     QStringLiteral(" WHERE USERID=") + id);
    else
        ExecSqlTimed(QStringLiteral("INSERT INTO ERISIM (USERID,TARIH,SAAT,SUBEID,STATU) VALUES (") + id + u',' + date +
                     u',' + time + u',' + branch + u',' + SqlQuote(status) + QStringLiteral(") "));
}

// Reads the whole file to look for the text, then appends only the new line. Existing content is
// never rewritten, and a file that cannot be read or written raises runtime_error.
void AddToUsersCfg(const QString& text)
{
    if (ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Form Adı Kaydet Modu"), QStringLiteral("0")) !=
        QStringLiteral("1"))
        return;
    QFile file(AppPaths::AppFile(QStringLiteral("Users.Cfg")));
    QByteArray data;
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(("Users.Cfg: " + file.errorString()).toStdString());
        data = file.readAll();
        file.close();
    }
    QString content = QString::fromUtf8(data);
    // A byte order mark left at the front would become part of the first line, and that line would
    // then never equal the text.
    if (content.startsWith(QChar(0xFEFF)))
        content.remove(0, 1);
    // With both line ends reduced to "\n", no piece keeps a trailing "\r" that would spoil the
    // comparison. This changes only the copy in memory.
    content.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = content.split(u'\n');
    if (lines.contains(text))
        return;
    // A last line without a line end would run into the new text. With "A" in the file and "B" to
    // add, the file becomes "A", line end, "B", line end.
    QByteArray add;
    if (!data.isEmpty() && !data.endsWith('\n'))
        add += "\r\n";
    add += text.toUtf8() + "\r\n";
    // The open flags include Append, so a missing file is created and an existing one keeps its
    // content. A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(add) != add.size())
        throw std::runtime_error(("Users.Cfg: " + file.errorString()).toStdString());
}

void RecordFormCaption(const QString& text)
{
    AddToUsersCfg(text);
}

// --- Company switch ---------------------------------------------------------------------

QString CompanyConnectionSuffix(int userId)
{
    // A negative id means that no user is known, and the connection string is then left without
    // any addition.
    if (userId < 0)
        return QString();
    QString title = Program().AppTitle;
    // A semicolon separates the parts of a connection string, so one inside the title would cut
    // the application name short. "A;B" is written as "AB".
    title.remove(u';');
    return Format(QStringLiteral(";Application Name=%s - V%s;Workstation ID=%s"),
                  {title, ExeVersionString(), QString::number(userId)});
}

namespace {

// Company rows keep no password (it is never written down). A row on the server and
// login of the open company connection takes that connection's password, as the row
// would have held it; a row naming another server or login gets none of it.
QString companyStringWithSessionPassword(const QString& stored)
{
    // Every case that does not qualify returns the stored text itself, not a rebuilt one. A row
    // with its own password entry keeps it. Server and login are compared without regard to case,
    // and both must match before the password is added.
    TOleDbConnString row = TOleDbConnString::Parse(stored);
    if (!FSDM || row.has(QStringLiteral("Password")) || row.dataSource().isEmpty())
        return stored;
    const TOleDbConnString session = TOleDbConnString::Parse(FSDM->DB->ConnectionString());
    if (session.password().isEmpty() ||
        row.dataSource().compare(session.dataSource(), Qt::CaseInsensitive) != 0 ||
        row.userId().compare(session.userId(), Qt::CaseInsensitive) != 0)
        return stored;
    row.set(QStringLiteral("Password"), session.password());
    return row.toString();
}

} // namespace

bool SwitchCompanyConnection(const QString& companyId, const QString& userCode, int userId)
{
    if (!FSDM)
        return false;
    // -1 asks for a lookup. LastUserID itself starts as -1, so before any login the id can still
    // be negative afterwards, and the suffix is then empty.
    if (userId == -1) {
        if (!userCode.isEmpty())
            userId = int(SqlLookupInt(QStringLiteral("select USERID\r\n  from [USER]\r\n where KODU = N") +
                                      SqlQuote(userCode)));
        else
            userId = Session().LastUserID;
    }
    const QString suffix = CompanyConnectionSuffix(userId);

    // Closes the connection, gives it the new string and opens it. With retry set, one failed
    // opening is followed by a close and a second attempt, whose failure goes to the handlers
    // below.
    auto reopen = [](TZenkoraDB* db, const QString& text, bool retry) {
        db->Close();
        db->SetConnectionString(QString());
        db->SetConnectionString(text);
        try {
            db->Open();
        } catch (const std::exception&) {
            if (!retry)
                throw;
            db->Close();
            db->Open();
        }
    };

    try {
        // A company id selects a row of SIRKETLER. Without one, only module 16 reopens its two
        // connections, while other modules go straight to the check at the end.
        if (!companyId.trimmed().isEmpty()) {
            TDDSet companies;
            companies.setObjectName(QStringLiteral("tSIRKETLER"));
            companies.Connection = FSDM->DBSetup;
            companies.eTableName = QStringLiteral("SIRKETLER");
            // Rows without a module belong to every program. Module 16 gets "MODUL IS NULL OR
            // MODUL=16".
            companies.eFilter = QStringLiteral("MODUL IS NULL OR MODUL=") + QString::number(Program().ModuleCode);
            companies.eOrder = QStringLiteral("SIRKETADI");
            companies.Open();
            // When no row matches, or the row has no connection string, the present connection
            // stays in use. The function can therefore return true without having switched.
            if (companies.Locate(QStringLiteral("SIRKETID"), {SqlNumber(companyId.trimmed())})) {
                const QString stored = companies.FieldByName(QStringLiteral("SIRKETCS"))->AsString();
                if (!stored.isEmpty()) {
                    Program().ExplicitConnectionString = companyStringWithSessionPassword(stored) + suffix;
                    reopen(FSDM->DB, Program().ExplicitConnectionString, false);
                    ShowLoginStatus();
                }
            }
        } else if (Program().ModuleCode == 16) {
            Program().ExplicitConnectionString = FSDM->DB->ConnectionString() + suffix;
            reopen(FSDM->DB, Program().ExplicitConnectionString, true);
            reopen(FSDM->DBSetup, FSDM->DBSetup->ConnectionString(), true);
        }
        // The connection opens on first use: the answer is whether it can be opened.
        if (!FSDM->DB->Connected())
            FSDM->DB->Open();
    } catch (const EAbort&) {
        // Must be caught ahead of the general handler, which would otherwise show a silent abort
        // as an error and turn it into a false result.
        throw;
    } catch (const std::exception& e) {
        // An error text may quote the connection string, and that can contain the password added
        // above, so it passes through MaskSecrets before it is shown.
        ShowMsg(MaskSecrets(QString::fromUtf8(e.what())));
        return false;
    }
    return FSDM->DB->Connected();
}

// --- Web service -----------------------------------------------------------------------------

QString XmlEscape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // One pass over the characters means that an ampersand written as part of an entity is not
    // escaped a second time, as could happen with successive replacements over the whole text.
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '\'': out += QStringLiteral("&apos;"); break;
        default: out += c;
        }
    }
    return out;
}

QString PostXmlRequest(const QString& url, const QString& request)
{
    // Built on the first call only. C++ makes the initialisation of a local static happen once
    // even when two threads arrive together.
    static TCurlGlobal global;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl)
        throw std::runtime_error("libcurl could not be initialised");
    // libcurl keeps only a pointer to the body set with CURLOPT_POSTFIELDS, so these byte arrays
    // have to live until the transfer has ended. Temporaries in the calls below would be gone too
    // early.
    const QByteArray address = url.toUtf8();
    const QByteArray body = request.toUtf8();
    QByteArray reply;
    char error[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/xml; charset=utf-8");
    // The whole body goes at once: no wait for a "100 Continue" that a server may never send.
    headers = curl_slist_append(headers, "Expect:");
    // The handle refers to this list during the transfer. The owner frees it on every way out,
    // including the exceptions thrown below.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, &curl_slist_free_all);

    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, address.constData());
    // The password travels in the body: only http and https, certificates verified
    // (libcurl's default), no redirects to follow, nothing echoed.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
    // Keeps libcurl from using signals for its time-outs, which matters in a process with several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.constData());
    // The length is given explicitly, so libcurl does not have to look for a terminating zero in
    // the body.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, long(body.size()));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
    // The read time-out: a reply that stalls for 10 s ends the call.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Together with the limit of 1 byte per second this ends a stalled transfer. There is no limit
    // on the total time, so a slow reply that keeps moving may take longer than 10 s.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 10L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collectBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);

    const CURLcode rc = curl_easy_perform(h);
    if (rc != CURLE_OK) {
        // libcurl does not fill the buffer for every failure. It was zeroed at the start, so an
        // empty first character selects the general text for the code instead.
        const QString message = error[0] ? QString::fromUtf8(error) : QString::fromUtf8(curl_easy_strerror(rc));
        throw std::runtime_error((message + QStringLiteral(" URL:") + url).toStdString());
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // An HTTP error such as 404 or 500 is still a completed transfer for libcurl, so the status
    // needs its own check. A SOAP fault sent with status 500 ends here without its body being
    // read.
    if (status != 200)
        ShowErrorAbort(QStringLiteral("İşlem gerçekleştirilemedi. URL:") + url);
    return QString::fromUtf8(reply);
}

bool WebServiceLogin(const QString& userCode, const QString& password)
{
    const QString url = loginSetting("Login SOAP URL", QString::fromLatin1(kDefaultServiceUrl));
    const QString request =
        fillTemplate(loginSetting("Login Request", QString::fromLatin1(kDefaultLoginRequest)), userCode, &password);
    const TServiceResult r = readServiceResult(PostXmlRequest(url, request), QStringLiteral("LoginResult"));
    // Tests success alone, so a missing LoginResult element is refused with an empty description.
    // The session flag below is set only after this check.
    if (!r.success)
        ShowErrorAbort(QStringLiteral("Sisteme Giriş Yapılamadı.\r\nWeb Servis Hata : ") + r.description);
    Session().WebServiceLoggedIn = true;
    return true;
}

bool WebServiceLogout(const QString& userCode)
{
    const QString url = loginSetting("Logout SOAP URL", QString::fromLatin1(kDefaultServiceUrl));
    const QString request =
        fillTemplate(loginSetting("Logout Request", QString::fromLatin1(kDefaultLogoutRequest)), userCode, nullptr);
    const TServiceResult r = readServiceResult(PostXmlRequest(url, request), QStringLiteral("LogOutResult"));
    // A refused logout leaves WebServiceLoggedIn as it was, so the session still counts as logged
    // in to the service.
    if (!r.success)
        ShowErrorAbort(QStringLiteral("Sisteme Çıkış Yapılamadı.\r\nWeb Servis Hata :") + r.description);
    Session().WebServiceLoggedIn = false;
    return true;
}

// --- User table ----------------------------------------------------------------------------

TDDSet* UserTable()
{
    if (!FSDM)
        return nullptr;
    // The object name serves as the registry: a later call finds the dataset made earlier, so its
    // handlers and state are shared. The name set below must stay the same as the one searched for
    // here.
    if (auto* existing = FSDM->findChild<TDDSet*>(QStringLiteral("tUser"), Qt::FindDirectChildrenOnly))
        return existing;
    // FSDM is the parent and destroys the dataset, so callers must not delete the pointer. It is
    // handed out without being opened here.
    auto* ds = new TDDSet(FSDM);
    ds->setObjectName(QStringLiteral("tUser"));
    ds->eTableName = QStringLiteral("USER");
    ds->OnNewRecord = &tUserNewRecord;
    ds->BeforeDelete = &tUserBeforeDelete;
    return ds;
}

void tUserNewRecord(TDDSet* dataSet)
{
    dataSet->FieldByName(QStringLiteral("YETKISI"))->SetAsInteger(7);
}

void tUserBeforeDelete(TDDSet* dataSet)
{
    // Runs before the user row is removed, so the abort after a "no" stops the deletion while both
    // the user and the USERD rows are still there.
    if (!ConfirmMsg(QStringLiteral("Kullanıcı Yetkileriyle Birlikte Silinecektir; Emin misiniz ?")))
        ShowErrorAbort(QStringLiteral("İşlem iptal Edildi"));
    // The code is taken from the current row, which is still readable at this point. After the
    // deletion it would no longer be available to find the rights.
    ExecSqlTimed(QStringLiteral("DELETE FROM USERD WHERE KODU=") +
                 SqlQuote(dataSet->FieldByName(QStringLiteral("KODU"))->AsString()));
}

// --- Passwords -------------------------------------------------------------------------------

bool UserPasswordsScrambled()
{
    // The program name is passed explicitly because an empty one would mean the running program.
    // All programs of the suite thus read the same row, and without a row the answer is no.
    return ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Kullanici Sifreleri Sifreli"), QStringLiteral("0"),
                       QStringLiteral("ZENKORA")) == QStringLiteral("1");
}

QString TemporaryPassword()
{
    return ReadSetting(QStringLiteral("Login"), QStringLiteral("Gecici Sifre"), QStringLiteral("123"));
}

QString ScramblePassword(const QString& password)
{
    QString out;
    for (QChar c : password) {
        const int code = int(c.unicode()) - 13;
        // Three digits hold 0 to 999. A larger code would take four digits and shift every later
        // group when the text is read back, so the character is refused instead.
        if (code < 0 || code > 999)
            throw EConvertError(QStringLiteral("Şifrede saklanamayan bir karakter var."));
        // "ab" gives 084 for "a", then 085 for "b" put in front, so the result is "085084". The
        // zero padding keeps each group at three digits.
        out.prepend(QStringLiteral("%1").arg(code, 3, 10, QLatin1Char('0')));
    }
    return out;
}

QString UnscramblePassword(const QString& scrambled)
{
    QString out;
    // The loop condition asks for a complete group, so "0850" yields one group and the last digit
    // is ignored.
    for (qsizetype i = 0; i + 3 <= scrambled.size(); i += 3) {
        bool ok = false;
        const QString group = scrambled.mid(i, 3);
        const int code = group.toInt(&ok);
        // A group that is not a number is a broken stored value, never a shorter password.
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(group));
        // Putting each character in front undoes the reversed order: "085084" gives "b" first,
        // then "a" ahead of it, so the result is "ab".
        out.prepend(QChar(char16_t(code + 13)));
    }
    return out;
}
