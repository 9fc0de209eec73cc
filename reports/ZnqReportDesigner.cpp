/*
 * Holds one report definition in memory and moves it between the RT_REPORTS table, the preview
 * engine and old ".RPR" text files. Loading reads a row into a temporary definition and takes over
 * its content only once the whole row has been read. Saving builds one list of columns and values
 * and runs it as an INSERT or an UPDATE by GUID. The database name held in the definition decides
 * whether a save uses the assigned list connection or a connection opened for the central store.
 * Report data comes through a query on the other connection, so both must be assigned before a
 * load. Design streams are bytes in memory and code page text in the table.
 */
#include "ZnqReportDesigner.h"

#include "CodePage.h"
#include "DDSet.h"
#include "FSDM.h"
#include "FrxDDSetAdapter.h"
#include "FrxReport.h"
#include "GridModel.h"
#include "MailSender.h"
#include "Messages.h"
#include "PromptDialogs.h"
#include "Rights.h"
#include "SchemaTables.h"
#include "Settings.h"
#include "SqlDialectOps.h"
#include "ZenkoraDB.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QStringDecoder>
#include <QWidget>

namespace {

// Shown by LoadReport, and thrown by SaveReport and CloneReportRow, when the GUID matches no row.
const QString kNoReport = QStringLiteral("Rapor yüklemedi. (Rapor Yok)");

// The column lists of the two loads, spaced as the stored statements always were.
const char* const kDesignSelect =
    "SELECT TITLE, SQL, GRIDDESIGN, FRDESIGN, REPORTTYPE,       PAGEDESIGN, STYLESNAME, DEFAULTFORMAT, PIVOTDESIGN,"
    "        [GUID], MASTERGUID, KEYFIELDS, MODULEID, RPRNAME FROM %1..RT_REPORTS ";
// The design list plus the five views and their titles. readRow fetches values by column name, so
// a column it reads in both modes must stand in both lists.
const char* const kPreviewSelect =
    "SELECT TITLE, SQL, GRIDDESIGN, FRDESIGN, REPORTTYPE,       PAGEDESIGN, STYLESNAME, DEFAULTFORMAT, PIVOTDESIGN,"
    "        [GUID], MASTERGUID, KEYFIELDS, MODULEID, RPRNAME,        VIEW1, VIEW2, VIEW3, VIEW4, VIEW5,"
    "        VIEW1_TITLE, VIEW2_TITLE, VIEW3_TITLE, VIEW4_TITLE, VIEW5_TITLE FROM %1..RT_REPORTS ";
const char* const kRowCondition = " WHERE [GUID] = ? ";
// The server's statement log shows loads under this heading; it ends with a carriage
// return only, which the embedded engine's translation reads as a line end.
const char* const kLoadPrefix = "--- Rapor yükle toplam 1 kayıt \r";

// The way back from DesignColumnValue: a NULL column becomes an empty stream, other text becomes
// its code page bytes.
QByteArray streamFromColumn(const QVariant& v)
{
    return v.isNull() ? QByteArray() : DesignTextToBytes(v.toString());
}

// Each call opens a new connection, owned by the caller and separate from the ones assigned to the
// definition.
std::unique_ptr<TZenkoraDB> openCentralStore()
{
    auto db = std::make_unique<TZenkoraDB>(nullptr, QStringLiteral("ReportStore"));
    db->SetConnectionString(CentralDatabaseConnectionString());
    db->Open();
    return db;
}

// Tries the strictest reading first: a byte order mark settles it as UTF-8, then the bytes must
// decode as UTF-8 without error, and the Turkish code page is the last resort. For example "ş"
// stored as the single byte 0xFE is never valid UTF-8, so such a file falls through to the code
// page.
QString decodeRprText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // Stateless makes a sequence cut off at the end of the file count as an error instead of being
    // held back for a next call.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return DecodeCp1254(bytes);
}

// Drops everything up to and including the first c; text without c comes back whole. "A^B^C" with
// "^" gives "B^C".
QString stripThrough(const QString& text, QChar c)
{
    const int at = int(text.indexOf(c));
    return at < 0 ? text : text.mid(at + 1);
}

// Keeps what stands before the first c; text without c comes back whole. "KOD:10" with ":" gives
// "KOD".
QString cutBefore(const QString& text, QChar c)
{
    const int at = int(text.indexOf(c));
    return at < 0 ? text : text.left(at);
}

} // namespace

TZnqReportTypes ReportTypeFromOrdinal(int ordinal)
{
    // The bound is the last enumerator's ordinal. A new output type needs this 6 raised, or its
    // stored value will read back as the grid.
    if (ordinal < 0 || ordinal > 6)
        return TZnqReportTypes::tznqRTGrid;
    return TZnqReportTypes(ordinal);
}

QString DesignBytesToText(const QByteArray& bytes)
{
    return DecodeCp1254(bytes);
}

QByteArray DesignTextToBytes(const QString& text)
{
    QByteArray out;
    // The whole text is tried in one go; the slower loop below runs only when that fails.
    if (EncodeCp1254(text, out))
        return out;
    // A character the code page lacks (a row written by another program) becomes "?",
    // as the memo's ANSI conversion made it.
    out.clear();
    // Going one character at a time limits the loss to the character that cannot be encoded; its
    // neighbours keep their own bytes.
    for (QChar ch : text) {
        QByteArray one;
        out.append(EncodeCp1254(QString(ch), one) ? one : QByteArray("?"));
    }
    return out;
}

QVariant DesignColumnValue(const QByteArray& stream)
{
    // A stream of 9 bytes is saved as NULL and one of 10 bytes as text. Since NULL loads as an
    // empty stream, a shorter stream does not survive a save and reload.
    if (stream.size() < 10)
        return QVariant();
    return DesignBytesToText(stream);
}

QString CheckedReportDbName(const QString& name)
{
    if (name.isEmpty())
        throw EReportError(QStringLiteral("Veri tabanı adı boş."));
    // The name is pasted into the statement text, because a table name cannot be a bound
    // parameter. Letters, digits and the underscore pass, so "STD_REPORTS" is accepted while "A.B"
    // or "A B" raises the error.
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == u'_'))
            throw EReportError(QStringLiteral("Geçersiz veri tabanı adı: %1").arg(name));
    return name;
}

QString ExpandBugunMacro(const QString& sql)
{
    // The inserted text does not contain the macro word itself, so neither the later replacements
    // nor a second call can match inside it.
    const QString s = QStringLiteral("(SELECT MAX(P.TARIH) FROM PTARIH AS P)");
    QString out = sql;
    // This match also covers the tail of the two-character operators: "T<=BUGUN" already becomes
    // "T<=(SELECT ...)" at this step.
    out.replace(QStringLiteral("=BUGUN"), "=" + s);
    out.replace(QStringLiteral(">BUGUN"), ">" + s);
    out.replace(QStringLiteral("<BUGUN"), "<" + s);
    out.replace(QStringLiteral("<=BUGUN"), "<=" + s);
    out.replace(QStringLiteral(">=BUGUN"), ">=" + s);
    out.replace(QStringLiteral("(BUGUN"), "(" + s);
    out.replace(QStringLiteral("BUGUN)"), s + ")");
    out.replace(QStringLiteral("\"BUGUN\""), s);
    return out;
}

namespace {

const char* const kIndexOptions = "WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, "
                                  "ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]";

} // namespace

QString RtUserRightsCreateSql()
{
    QStringList l;
    l << "CREATE TABLE ZOZIDEDORE..[RT_USERRIGHTS]("
      << "[RT_USERRIGHTSID] [int] IDENTITY(1,1) NOT NULL,"
      << "[USERCODE] [varchar](15) NOT NULL,"
      << "[RIGHTS] [smallint] NOT NULL,"
      << "[REPORTID] [int] NULL,"
      << QString("CONSTRAINT [PK_RT_USERRIGHTS] PRIMARY KEY CLUSTERED ([RT_USERRIGHTSID] ASC) %1").arg(kIndexOptions)
      << ") ON [PRIMARY]";
    return l.join(u'\r') + u'\r';
}

// CloneReportRow lists these columns again by hand. A column added here must be added there too,
// or clones will be made without its value.
QString RtReportsCreateSql()
{
    QStringList l;
    l << "CREATE TABLE ZOZIDEDORE..[RT_REPORTS](";
    for (const char* c : {"KULLANICI_ID", "SOL", "UST", "GENISLIK", "YUKSEKLIK"})
        l << QString("[%1] [int] NULL,").arg(c);
    l << "[BASLIK] [nvarchar](50) NULL," << "[MESAJ] [ntext] NULL," << "[SILINDI] [bit] NULL,"
      << "[RENK] [int] NULL," << "[GORUNURLUK] [int] NULL," << "[YENI_MI] [int] NULL," << "[TARIH] [datetime] NULL,"
      << "[FIRMAID] [int] NULL," << "[STAKIPID] [int] NULL," << "[REPORTID] [int] IDENTITY(1,1) NOT NULL,"
      << "[REPORTTYPE] [int] NULL," << "[MODULEID] [int] NULL," << "[TITLE] [nvarchar](100) NULL,"
      << "[SQL] [ntext] NULL," << "[GRIDDESIGN] [ntext] NULL," << "[FRDESIGN] [ntext] NULL,"
      << "[PAGEDESIGN] [ntext] NULL," << "[STYLESNAME] [nvarchar](50) NULL," << "[DEFAULTFORMAT] [int] NULL,"
      << "[PARENTID] [int] NULL,";
    for (int i = 1; i <= 5; ++i)
        l << QString("[VIEW%1] [ntext] NULL,").arg(i);
    l << "[ORDERNO] [int] NULL,";
    for (int i = 1; i <= 5; ++i)
        l << QString("[VIEW%1_TITLE] [nvarchar](50) NULL,").arg(i);
    l << "[PIVOTDESIGN] [ntext] NULL,";
    for (int i = 1; i <= 5; ++i)
        l << QString("[PIVOT_VIEW%1] [ntext] NULL,").arg(i);
    // The GUID is the key by which rows are loaded, saved and cloned; REPORTID is only numbered by
    // the server.
    l << "[GUID] [nvarchar](50) NOT NULL," << "[MASTERGUID] [nvarchar](50) NULL," << "[KEYFIELDS] [nvarchar](50) NULL,"
      << QString("CONSTRAINT [PK_RT_REPORTS] PRIMARY KEY CLUSTERED ([GUID] ASC) %1,").arg(kIndexOptions)
      << QString("CONSTRAINT [IX_RT_REPORTS] UNIQUE NONCLUSTERED ([GUID] ASC) %1").arg(kIndexOptions)
      << ") ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]";
    return l.join(u'\r') + u'\r';
}

QString CloneReportRow(TZenkoraDB& db, const QString& dbName, const QString& sourceGuid, const QString& title)
{
    const QString source = NormalReportGuidText(sourceGuid);
    const QString fresh = ReportGuidText(NewReportGuid());
    // REPORTID is left out on purpose: it is an identity column, so the table numbers the new row
    // itself.
    QStringList cols{"KULLANICI_ID", "SOL", "UST", "GENISLIK", "YUKSEKLIK", "BASLIK", "MESAJ", "SILINDI", "RENK",
                     "GORUNURLUK", "YENI_MI", "TARIH", "FIRMAID", "STAKIPID", "REPORTTYPE", "MODULEID", "TITLE", "SQL",
                     "GRIDDESIGN", "FRDESIGN", "PAGEDESIGN", "STYLESNAME", "DEFAULTFORMAT", "PARENTID"};
    for (int i = 1; i <= 5; ++i)
        cols << QStringLiteral("VIEW%1").arg(i);
    cols << "ORDERNO";
    for (int i = 1; i <= 5; ++i)
        cols << QStringLiteral("VIEW%1_TITLE").arg(i);
    cols << "PIVOTDESIGN";
    for (int i = 1; i <= 5; ++i)
        cols << QStringLiteral("PIVOT_VIEW%1").arg(i);
    cols << "GUID" << "MASTERGUID" << "KEYFIELDS" << "RPRNAME";
    QStringList values;
    // A column that selects itself is copied inside the database, without its text passing through
    // this program. Only TITLE and GUID are bound. RPRNAME becomes NULL so that GetByRprName,
    // which searches by that name, does not find the clone in place of the imported report.
    for (const QString& c : cols)
        values << (c == QLatin1String("TITLE") || c == QLatin1String("GUID") ? QStringLiteral("?")
                   : c == QLatin1String("RPRNAME")                          ? QStringLiteral("NULL")
                                                                            : c);
    const QString table = CheckedReportDbName(dbName) + QStringLiteral("..RT_REPORTS");
    const QString sql = QStringLiteral("      INSERT INTO %1 (\r\n       ").arg(table) +
                        cols.join(QStringLiteral(",\r\n       ")) + QStringLiteral(")\r\n      SELECT\r\n       ") +
                        values.join(QStringLiteral(",\r\n       ")) + QStringLiteral("\r\n     FROM %1\r\n").arg(table) +
                        QStringLiteral("     WHERE [GUID] = ?");
    // TITLE comes before GUID in the column list.
    const int rows = db.ExecSql(sql, {title, fresh, source});
    // An INSERT fed by a SELECT that finds nothing is no error to the database, so the row count
    // is what tells that the source is missing.
    if (rows == 0)
        throw EReportError(kNoReport);
    return fresh;
}

QString ReportUploadAccessCode()
{
    return ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Rapor Sunucu Gonderme Sifresi"),
                       QStringLiteral("8563"));
}

// --- TZnqReportDesigner ------------------------------------------------------------------

TZnqReportDesigner::TZnqReportDesigner(QObject* parent) : QObject(parent) {}

TZnqReportDesigner::~TZnqReportDesigner()
{
    // The named queries and models sit in plain pointer lists, so they have to be deleted by hand
    // here.
    FreeAllDatasets();
}

// This and the setters below go through assignDesigned, so storing an equal value does not mark
// the definition as changed.
void TZnqReportDesigner::SetMasterGuid(const QUuid& id)
{
    assignDesigned(m_masterGuid, id);
}

void TZnqReportDesigner::SetReportCaption(const QString& text)
{
    assignDesigned(m_caption, text);
}

void TZnqReportDesigner::SetReportDescription(const QString& text)
{
    assignDesigned(m_description, text);
}

void TZnqReportDesigner::SetDefaultReportType(TZnqReportTypes t)
{
    assignDesigned(m_defaultType, t);
}

void TZnqReportDesigner::SetKeyFields(const QString& text)
{
    assignDesigned(m_keyFields, text);
}

void TZnqReportDesigner::SetReportSql(const QString& text)
{
    assignDesigned(m_sql, text);
}

void TZnqReportDesigner::SetGridStyleName(const QString& text)
{
    assignDesigned(m_styleName, text);
}

void TZnqReportDesigner::SetFrameFilter(std::unique_ptr<QWidget> frame)
{
    // Taking over a new frame deletes the one held before, so pointers obtained earlier from
    // FrameFilter must not be used afterwards.
    m_frameFilter = std::move(frame);
}

QString TZnqReportDesigner::GetSql() const
{
    // The macro is expanded on a copy. m_sql keeps the word, so the saved row goes on following
    // the business date.
    return ExpandBugunMacro(m_sql);
}

std::unique_ptr<TZnqReportDesigner> TZnqReportDesigner::CreateNewReport(int aktifModul, const QString& reportTitle,
                                                                        const QString& masterGuid)
{
    auto d = std::make_unique<TZnqReportDesigner>();
    d->SetReportCaption(reportTitle);
    d->m_reportId = NewReportGuid();
    if (!masterGuid.isEmpty())
        d->m_masterGuid = ParseReportGuid(masterGuid);
    d->m_new = true;
    // SetReportCaption above has marked the definition as changed when the title is not empty. The
    // mark is taken back, so a report just made does not count as edited.
    d->m_designed = false;
    // SaveReport refuses a definition whose module is still the initial -1.
    d->Aktif_Modul = aktifModul;
    return d;
}

// Each line after the first that holds "--" is a rule: its dash groups give the column positions,
// the line above the captions and the line below the fields. With "Code Name" above, "---- ------"
// as the rule and "[KOD [AD]" below, the first group covers 4 characters from 0 and gives field
// KOD with caption Code; the second covers 6 from 5 and gives AD with caption Name.
TZnqReportDesigner::TRprParse TZnqReportDesigner::ParseRprLines(const QStringList& lines)
{
    TRprParse r;
    if (lines.isEmpty())
        return r;
    const QString first = lines.first();
    // The search ignores case but the cut is made in the original text: "SELECT A FROM T order by
    // A" leaves "SELECT A FROM T " with its trailing blank.
    const int orderBy = int(first.toUpper().indexOf(QLatin1String("ORDER BY")));
    r.sql = orderBy >= 0 ? first.left(orderBy) : first;
    // Both spellings of the Turkish word are needed: QString::toUpper follows no locale, so
    // "listesi" becomes "LISTESI" with a plain I, while a title typed in Turkish capitals keeps
    // its dotted ones.
    static const QStringList titleWords{QStringLiteral("L İ S T E S İ"), QStringLiteral("R A P O R U"),
                                        QStringLiteral("LISTESI"), QStringLiteral("LİSTESİ"),
                                        QStringLiteral("RAPORU"), QStringLiteral("REPORT"), QStringLiteral("LIST")};
    for (int i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (!line.contains(QLatin1String("--"))) {
            const QString upper = line.toUpper();
            for (const QString& w : titleWords)
                if (upper.contains(w)) {
                    // The break leaves only the word loop, so a later title line replaces the
                    // caption found earlier.
                    r.caption = line.trimmed();
                    break;
                }
            continue;
        }
        int start = int(line.indexOf(QLatin1String("--")));
        // A rule on the last line has no line below; the empty text then yields no fields and so
        // no columns. The line above needs no such check, because the loop starts at 1.
        const QString below = i + 1 < lines.size() ? lines[i + 1] : QString();
        const QString above = lines[i - 1];
        for (const QString& word : line.split(u' ', Qt::SkipEmptyParts)) {
            const int len = int(word.size());
            QString field = below.mid(start, len).trimmed();
            // Removes what precedes the field name, one mark after the other, then what follows
            // it. "[X^+KOD:10]" becomes "+KOD:10]", then "KOD:10]", and the cut at the colon
            // leaves "KOD".
            for (QChar c : {QChar(u'^'), QChar(u'+'), QChar(u'~'), QChar(u'[')})
                field = stripThrough(field, c);
            field = cutBefore(cutBefore(field, u':'), u']');
            if (!field.isEmpty()) {
                const QString caption = above.mid(start, len).trimmed();
                r.layout << "[" + field + "]";
                // The numbers are taken from the count of layout lines so far: the first column
                // gets Index=1 and ID=2, the second, after six lines, Index=7 and ID=8.
                r.layout << "Index=" + QString::number(r.layout.size());
                r.layout << "ID=" + QString::number(r.layout.size());
                r.layout << "Caption=" + caption;
                r.layout << "FieldName=" + field;
                r.layout << QStringLiteral("Visible=1");
            }
            // Moves past the group and one blank, also when the group gave no field. The positions
            // hold as long as a single blank parts the groups.
            start += len + 1;
        }
    }
    return r;
}

std::unique_ptr<TZnqReportDesigner> TZnqReportDesigner::CreateNewReportFromRprFile(int aktifModul,
                                                                                   const QString& fileName,
                                                                                   const QString& masterGuid)
{
    QString path = fileName;
    if (path.isEmpty()) {
        path = AskOpenFileName(QStringLiteral("*.rpr|*.rpr"), QString());
        // The extension is checked only for a file picked in the dialog; a name passed in by the
        // caller is opened as it is.
        if (path.isEmpty() || QFileInfo(path).suffix().toLower() != QLatin1String("rpr"))
            return nullptr;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EReportError(QStringLiteral("%1 dosyası okunamadı.").arg(path));
    QString text = decodeRprText(f.readAll());
    // The pair must go first. Replacing single carriage returns before it would turn each "\r\n"
    // into two line ends, and the empty lines would part a rule from its caption and field lines.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();   // the line end of the last line starts no line

    const TRprParse parsed = ParseRprLines(lines);
    auto d = std::make_unique<TZnqReportDesigner>();
    d->m_sql = parsed.sql;
    // Only the file name without its folder is kept; it is saved as RPRNAME, the value
    // GetByRprName searches for.
    d->m_rprName = QFileInfo(path).fileName();
    if (!parsed.caption.isEmpty())
        d->m_caption = parsed.caption;
    if (!parsed.layout.isEmpty())
        d->m_gridDesign = QByteArray("\xEF\xBB\xBF") + (parsed.layout.join(QStringLiteral("\r\n")) + "\r\n").toUtf8();
    d->m_reportId = NewReportGuid();
    if (!masterGuid.isEmpty())
        d->m_masterGuid = ParseReportGuid(masterGuid);
    d->m_new = true;
    // The imported content exists only in memory until it is saved, so it counts as an unsaved
    // change from the start.
    d->m_designed = true;
    d->Aktif_Modul = aktifModul;
    return d;
}

std::unique_ptr<TZnqReportDesigner> TZnqReportDesigner::GetByRprName(int aktifModul, TZenkoraDB* db,
                                                                     const QString& rprName, const QString& dbName,
                                                                     bool forPreview)
{
    const TQueryResult r = db->OpenQuery(
        QStringLiteral("SELECT [GUID] FROM %1..RT_REPORTS WHERE RPRNAME = ? ").arg(CheckedReportDbName(dbName)), {rprName});
    if (r.isEmpty())
        return nullptr;
    auto d = std::make_unique<TZnqReportDesigner>();
    d->Aktif_Modul = aktifModul;
    d->m_dbName = dbName;
    d->m_cnn = db;
    // LoadReport needs both connections, and here one serves for both.
    d->m_cnnList = db;
    d->LoadReport(r.value(0, 0).toString(), forPreview);
    return d;
}

void TZnqReportDesigner::DBBakim(TZenkoraDB* cnn)
{
    const QString users = QStringLiteral("ZOZIDEDORE..RT_USERRIGHTS");
    const QString reports = QStringLiteral("ZOZIDEDORE..RT_REPORTS");
    TSqlDialectOps& ops = cnn->Ops();
    // The embedded engine numbers only its row key: REPORTID becomes the key there and
    // the GUID keeps its uniqueness through an index.
    const TSchemaModuleDef& setup = TFDMSETUPTABLO();
    // Each step first looks for what it would create, so running this again on a complete database
    // changes nothing.
    if (!ops.TableExists(users)) {
        const TTableDef* t = setup.table(QStringLiteral("RT_USERRIGHTS"));
        ops.CreateTableByScript(RtUserRightsCreateSql(), users, t->columns, {t->key().name});
    }
    if (!ops.TableExists(reports)) {
        const TTableDef* t = setup.table(QStringLiteral("RT_REPORTS"));
        ops.CreateTableByScript(RtReportsCreateSql(), reports, t->columns, {QStringLiteral("GUID")});
    }
    // Every load reads RPRNAME, which the creation text lacks: a table made here must not
    // wait for the setup database's maintenance before its first report loads.
    if (!ops.ColumnExists(reports, QStringLiteral("RPRNAME"))) {
        // This also reaches a table that already existed without the column, not just one created
        // a moment ago.
        TColumnDef c;
        c.name = QStringLiteral("RPRNAME");
        c.kind = TColumnDef::String;
        c.size = 50;
        ops.AddColumn(reports, c);
    }
}

QString TZnqReportDesigner::selectSql(bool forPreview) const
{
    return QString::fromLatin1(forPreview ? kPreviewSelect : kDesignSelect).arg(CheckedReportDbName(m_dbName));
}

bool TZnqReportDesigner::readRow(const QString& guidText, bool forPreview)
{
    const QString guid = NormalReportGuidText(guidText);
    const TQueryResult r = m_cnnList->OpenQuery(QString::fromUtf8(kLoadPrefix) + selectSql(forPreview) +
                                                    QString::fromLatin1(kRowCondition),
                                                {guid});
    if (r.isEmpty())
        return false;
    m_reportId = ParseReportGuid(r.value(0, "GUID").toString());
    m_masterGuid = ParseReportGuidOrZero(r.value(0, "MASTERGUID").toString());
    m_caption = r.value(0, "TITLE").toString();
    m_rprName = r.value(0, "RPRNAME").toString();
    m_keyFields = r.value(0, "KEYFIELDS").toString();
    const QVariant module = r.value(0, "MODULEID");
    // A NULL module becomes 0 and not -1, because SaveReport would refuse to write the report back
    // with -1.
    Aktif_Modul = module.isNull() ? 0 : module.toInt();
    m_sql = r.value(0, "SQL").toString();
    m_gridDesign = streamFromColumn(r.value(0, "GRIDDESIGN"));
    m_frDesign = streamFromColumn(r.value(0, "FRDESIGN"));
    m_pageDesign = streamFromColumn(r.value(0, "PAGEDESIGN"));
    m_pivotDesign = streamFromColumn(r.value(0, "PIVOTDESIGN"));
    m_styleName = r.value(0, "STYLESNAME").toString();
    // A NULL format converts to 0 and so reads as the grid.
    m_defaultType = ReportTypeFromOrdinal(r.value(0, "DEFAULTFORMAT").toInt());
    if (forPreview)
        for (int i = 0; i < 5; ++i) {
            m_views[i] = streamFromColumn(r.value(0, QStringLiteral("VIEW%1").arg(i + 1)));
            m_viewCaptions[i] = r.value(0, QStringLiteral("VIEW%1_TITLE").arg(i + 1)).toString();
        }
    // Remembered for SaveReport, which writes the view columns only when they were read.
    m_forPreview = forPreview;
    return true;
}

// Takes over what came from the row. The connections, the database name, the "new" flag and the
// description stay as they are.
void TZnqReportDesigner::takeContent(TZnqReportDesigner& from)
{
    m_reportId = from.m_reportId;
    m_masterGuid = from.m_masterGuid;
    m_caption = from.m_caption;
    m_rprName = from.m_rprName;
    m_keyFields = from.m_keyFields;
    Aktif_Modul = from.Aktif_Modul;
    // The named queries and the prepared report belong to the previous content, so they are
    // dropped before the new SQL and designs move in.
    FreeAllDatasets();
    if (m_frxR)
        m_frxR->Clear();
    m_sql = from.m_sql;
    m_gridDesign = from.m_gridDesign;
    m_frDesign = from.m_frDesign;
    m_pageDesign = from.m_pageDesign;
    m_pivotDesign = from.m_pivotDesign;
    m_styleName = from.m_styleName;
    m_defaultType = from.m_defaultType;
    // A design load brings no views, so the old ones stay in memory; the flag set below keeps
    // SaveReport from writing them under the new GUID.
    if (from.m_forPreview)
        for (int i = 0; i < 5; ++i) {
            m_views[i] = from.m_views[i];
            m_viewCaptions[i] = from.m_viewCaptions[i];
        }
    m_forPreview = from.m_forPreview;
}

bool TZnqReportDesigner::LoadReport(const QString& reportId, bool forPreview)
{
    bool loaded = false;
    bool openedList = false;
    try {
        // Thrown inside the try, so the user sees it as a message and the caller gets false.
        if (!m_cnn || !m_cnnList)
            throw EReportError(QStringLiteral("Rapor bağlantısı atanmamış."));
        m_cnn->Open();
        // Noted before opening, so that only a connection opened by this call is closed at the
        // end; one that was already open stays open for its other users.
        openedList = !m_cnnList->Connected();
        m_cnnList->Open();
        // The row is read into a definition of its own: a load that fails part-way must
        // not leave another report's SQL and designs under this GUID.
        TZnqReportDesigner fresh;
        fresh.m_cnnList = m_cnnList;
        fresh.m_dbName = m_dbName;
        if (fresh.readRow(reportId, forPreview)) {
            takeContent(fresh);
            loaded = true;
        } else {
            ShowMsg(kNoReport);
        }
    } catch (const EAbort&) {
        // An abort is passed on to the caller without a message; the handler below would otherwise
        // show it as an error.
        throw;
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()));
    }
    m_designed = false;
    if (openedList && m_cnnList)
        m_cnnList->Close();
    return loaded;
}

void TZnqReportDesigner::SaveReport()
{
    if (Aktif_Modul == -1)
        throw EReportError(QStringLiteral("Aktif modül atanmamış."));
    const bool central = m_dbName.compare(QLatin1String(kCentralReportDb), Qt::CaseInsensitive) == 0;
    std::unique_ptr<TZenkoraDB> centralDb;
    // A local row is written through the list connection, the same one it was read with, and not
    // through the data connection.
    TZenkoraDB* db = m_cnnList;
    if (central) {
        centralDb = openCentralStore();
        db = centralDb.get();
    }
    if (!db)
        throw EReportError(QStringLiteral("Rapor bağlantısı atanmamış."));
    const QString table = CheckedReportDbName(m_dbName) + QStringLiteral("..RT_REPORTS");
    const QString guid = ReportGuidText(m_reportId);
    const bool exists =
        !db->OpenQuery(QStringLiteral("SELECT [GUID] FROM %1 WHERE [GUID] = ? ").arg(table), {guid}).isEmpty();
    // A known report whose row has vanished from a local store is not quietly created again. In
    // the central store a missing row is normal, as on a first upload, and leads to the INSERT
    // below.
    if (!m_new && !exists && !central)
        throw EReportError(kNoReport);

    QStringList cols{"MASTERGUID", "TITLE", "KEYFIELDS", "MODULEID", "SQL", "REPORTTYPE", "RPRNAME",
                     "GRIDDESIGN", "FRDESIGN", "PAGEDESIGN", "PIVOTDESIGN", "STYLESNAME", "DEFAULTFORMAT"};
    // Values pair with cols by position, so both lists must change together. REPORTTYPE is written
    // as 1 for each report; the chosen output goes into DEFAULTFORMAT.
    QVariantList values{ReportGuidText(m_masterGuid), m_caption, m_keyFields, Aktif_Modul, m_sql, 1,
                        m_rprName, DesignColumnValue(m_gridDesign), DesignColumnValue(m_frDesign),
                        DesignColumnValue(m_pageDesign), DesignColumnValue(m_pivotDesign), m_styleName,
                        int(m_defaultType)};
    // Without a preview load the views in memory are not this row's. Writing them would overwrite
    // the saved views, so the columns are left out of the statement.
    if (m_forPreview) {
        for (int i = 0; i < 5; ++i) {
            cols << QStringLiteral("VIEW%1").arg(i + 1);
            values << DesignColumnValue(m_views[i]);
        }
        for (int i = 0; i < 5; ++i) {
            cols << QStringLiteral("VIEW%1_TITLE").arg(i + 1);
            values << m_viewCaptions[i];
        }
    }
    if (m_new || !exists) {
        QStringList marks;
        // The loop runs one step past the column count to add the mark for the GUID: 13 columns
        // need 14 marks, and the 23 of a preview definition need 24.
        for (int i = 0; i <= cols.size(); ++i)
            marks << QStringLiteral("?");
        db->ExecSql(QStringLiteral("INSERT INTO %1 ([GUID], %2) VALUES (%3)")
                        .arg(table, "[" + cols.join("], [") + "]", marks.join(", ")),
                    QVariantList{guid} + values);
    } else {
        QStringList sets;
        for (const QString& c : cols)
            sets << "[" + c + "] = ?";
        // The GUID is bound last here, since its mark stands in the WHERE clause after all the SET
        // marks; in the INSERT it comes first.
        db->ExecSql(QStringLiteral("UPDATE %1 SET %2 WHERE [GUID] = ?").arg(table, sets.join(", ")),
                    values + QVariantList{guid});
    }
    // Reached only when the statement went through; after an exception the definition still counts
    // as new or changed.
    m_new = false;
    m_designed = false;
}

bool AskReportUploadAccessCode()
{
    QInputDialog box;
    box.setWindowTitle(QStringLiteral("Rapor Şifresi"));
    box.setLabelText(QStringLiteral("Lütfen sunucuya göndermek için şifreyi girin."));
    box.setTextEchoMode(QLineEdit::Password);
    box.setTextValue(QString());
    // Cancelling ends without a message; only an answer that was given and did not match is
    // reported.
    if (ExecModalDialog(box) != QDialog::Accepted)
        return false;
    const QString code = ReportUploadAccessCode();
    // An installation that emptied the code gets nothing: an empty answer is no code.
    if (code.isEmpty() || !SecretEquals(box.textValue(), code)) {
        ShowMsg(QStringLiteral("Hatalı şifre girildi!"));
        return false;
    }
    return true;
}

void TZnqReportDesigner::SaveReportToDorsaServer()
{
    if (!AskReportUploadAccessCode())
        return;
    // SaveReport clears the "new" and "changed" flags, but an upload says nothing about the local
    // row. The flags, the connection and the database name are therefore put back on success and
    // on failure alike.
    TZenkoraDB* const savedCnn = m_cnn;
    const QString savedDbName = m_dbName;
    const bool savedNew = m_new;
    const bool savedDesigned = m_designed;
    auto restore = [&] {
        m_cnn = savedCnn;
        m_dbName = savedDbName;
        m_new = savedNew;
        m_designed = savedDesigned;
    };
    try {
        std::unique_ptr<TZenkoraDB> central = openCentralStore();
        m_cnn = central.get();
        // This name is what makes SaveReport write to the central store and allows it to insert a
        // missing row there.
        m_dbName = QString::fromLatin1(kCentralReportDb);
        SaveReport();
        central->Close();
        restore();
    } catch (...) {
        restore();
        throw;
    }
}

bool TZnqReportDesigner::isThereServerCopy()
{
    std::unique_ptr<TZenkoraDB> central = openCentralStore();
    return !central
                ->OpenQuery(QStringLiteral("SELECT [GUID] FROM STD_REPORTS..RT_REPORTS WHERE GUID = ? "),
                            {ReportGuidText(m_reportId)})
                .isEmpty();
}

// The connection is taken over only while the query has none, and the SQL only while it is closed.
// An open query keeps its old statement after the report's SQL changes; PrepareAdoQuery closes it
// first and so picks up the new one.
TDDSet* TZnqReportDesigner::AdoQuery()
{
    if (!m_adoQuery) {
        m_adoQuery = std::make_unique<TDDSet>();
        m_adoQuery->setObjectName(QStringLiteral("AdoQuery"));
    }
    if (!m_adoQuery->Connection)
        m_adoQuery->Connection = m_cnn;
    if (!m_adoQuery->Active())
        m_adoQuery->CommandText = m_sql;
    return m_adoQuery.get();
}

void TZnqReportDesigner::PrepareAdoQuery()
{
    TDDSet* q = AdoQuery();
    q->Close();
    q->CommandText = m_sql;
    q->Open();
}

TFrxDDSetAdapter* TZnqReportDesigner::FRDataSet()
{
    // FreeAllDatasets drops the adapter, so it is made again on the next use and tied to the query
    // on each call.
    if (!m_frDataSet)
        m_frDataSet = std::make_unique<TFrxDDSetAdapter>();
    m_frDataSet->SetDataSet(AdoQuery());
    return m_frDataSet.get();
}

void TZnqReportDesigner::LoadFRDesign(TFrxReport& frx)
{
    frx.LoadFromBytes(m_frDesign);
    // The tool's own layouts name the rows "MasterDataSet"; one made in the layout
    // designer from the criteria dialog names them "frDB", as the list forms' do.
    frx.SetDataset(QStringLiteral("MasterDataSet"), FRDataSet());
    frx.SetDataset(QStringLiteral("frDB"), FRDataSet());
}

void TZnqReportDesigner::PreviewAsFastReport()
{
    // The same limit as in DesignColumnValue: a stream too short to be saved is not previewed
    // either.
    if (m_frDesign.size() < 10)
        return;
    // The report object is kept after the preview closes, so PrivateReport can still hand it out
    // and the next preview uses it again.
    if (!m_frxR)
        m_frxR = std::make_unique<TFrxReport>();
    LoadFRDesign(*m_frxR);
    if (!m_frxR->Prepare())
        return;
    std::unique_ptr<QDialog> preview = m_frxR->CreatePreviewDialog();
    UseProgramMail(preview.get());
    ExecModalDialog(*preview);
}

// The name "STOK" gives the query "Q_STOK" and the model "DS_STOK". Both stay owned by this
// definition, so the caller must not delete them, and the pointers die with FreeAllDatasets, which
// a successful LoadReport also calls.
void TZnqReportDesigner::CreateDataset(TDDSet*& q, TDatasetTableModel*& ds, const QString& name)
{
    q = FindDataSetByName(QStringLiteral("Q_") + name);
    if (!q) {
        q = new TDDSet();
        q->setObjectName(QStringLiteral("Q_") + name);
        m_datasets << q;
    }
    q->Connection = m_cnn;
    // A query found again may still be open from its last use; it is handed back closed, ready for
    // a new statement.
    q->Close();
    ds = nullptr;
    for (TDatasetTableModel* m : m_datasources)
        if (m->objectName() == QStringLiteral("DS_") + name)
            ds = m;
    if (!ds) {
        ds = new TDatasetTableModel();
        ds->setObjectName(QStringLiteral("DS_") + name);
        ds->SetDataSet(q);
        m_datasources << ds;
    }
}

// Expects the full name with its "Q_" prefix, in matching case. The result is only lent, and is
// null when there is no such query.
TDDSet* TZnqReportDesigner::FindDataSetByName(const QString& name) const
{
    for (TDDSet* q : m_datasets)
        if (q->objectName() == name)
            return q;
    return nullptr;
}

void TZnqReportDesigner::FreeAllDatasets()
{
    // The models go before the queries they were attached to, so no model is left pointing at a
    // deleted query.
    for (TDatasetTableModel* m : m_datasources)
        delete m;
    m_datasources.clear();
    for (TDDSet* q : m_datasets) {
        q->Close();
        delete q;
    }
    m_datasets.clear();
    m_frDataSet.reset();
}

// The GUID and the "new" flag are copied as well, so the copy stands for the same row and saving
// it writes there. The connections are shared, not owned; queries, the prepared report and the
// criteria frame are not copied.
void TZnqReportDesigner::CopyFrom(const TZnqReportDesigner& s)
{
    m_sql = s.m_sql;
    Loading = s.Loading;
    m_forPreview = s.m_forPreview;
    Aktif_Modul = s.Aktif_Modul;
    m_new = s.m_new;
    m_rprName = s.m_rprName;
    m_designed = s.m_designed;
    m_masterGuid = s.m_masterGuid;
    m_styleName = s.m_styleName;
    m_description = s.m_description;
    m_cnn = s.m_cnn;
    m_cnnList = s.m_cnnList;
    m_dbName = s.m_dbName;
    m_defaultType = s.m_defaultType;
    m_caption = s.m_caption;
    m_reportId = s.m_reportId;
    m_keyFields = s.m_keyFields;
    auto copyStream = [](QByteArray& to, const QByteArray& from) {
        // A source stream of 10 bytes or fewer is passed over, and the target keeps the design it
        // already had.
        if (from.size() > 10)
            to = from;
    };
    copyStream(m_frDesign, s.m_frDesign);
    for (int i = 0; i < 5; ++i)
        copyStream(m_views[i], s.m_views[i]);
    copyStream(m_pageDesign, s.m_pageDesign);
    copyStream(m_pivotDesign, s.m_pivotDesign);
    copyStream(m_gridDesign, s.m_gridDesign);
}
