// The program on the SQL Server road, at the wire: start-up, settings, schema upkeep and
// a scan against the tests' TDS responder through the real ODBC driver. Every statement
// that reaches the server is checked: T-SQL that a parser reads, date literals that mean
// the same in every login language, no OUTPUT clause that a table's trigger would refuse.
#include "AppPaths.h"
#include "DDSet.h"
#include "FDM.h"
#include "FSDM.h"
#include "IniFile.h"
#include "OrderScanner.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "SchemaTables.h"
#include "SchemaUpkeep.h"
#include "Settings.h"
#include "SqlHelpers.h"
#include "TSqlCheck.h"
#include "TdsResponder.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using R = TTdsResponder;

// The parser's known gaps. A text it refuses is accepted when the same text with every
// gap written the way the parser reads it parses: then only the gap stood in the way.
struct TParserGap {
    const char* pattern;
    const char* rewrite;
    const char* reason;
};
const TParserGap kParserGaps[] = {
    {R"((\w|\])\.\.(\w|\[))", "\\1.dbo.\\2", "names with the schema left out (DB..TABLE)"},
    {R"(\s+ON\s+\[PRIMARY\])", "", "filegroup clauses (ON [PRIMARY])"},
    {R"(\bWITH\s+NOCHECK\b|\b(NON)?CLUSTERED\b)", "", "WITH NOCHECK and index kinds in constraint clauses"},
    {R"(\bBEGIN\b|\bEND\b)", ";", "BEGIN ... END blocks"},
    {R"(\bEXEC\s+(\w+)\s+[^;]*)", "SELECT 1", "EXEC of a procedure with arguments"},
    {R"(,(\s*)CONSTRAINT\b)", ",\\1ADD CONSTRAINT", "several constraints after one ADD"},
};

// Batches whose statements are not separated by ';' (another gap of the parser): a ';'
// before each statement that starts a line or follows a closing parenthesis or quote,
// except the statement an IF governs and the SELECT that feeds an INSERT.
QString separateStatements(const QString& text)
{
    static const QRegularExpression boundary(
        R"((?<=[\r\n)'])\s*(?=\b(INSERT|UPDATE|DELETE|SELECT|IF|DECLARE|EXEC|SET|ALTER|CREATE)\b))",
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype from = 0;
    qsizetype statementStart = 0;
    QString segment;
    bool ifWaitsForBody = false;
    auto it = boundary.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        segment += text.mid(from, m.capturedStart() - from);
        from = m.capturedStart();
        const QString head = text.mid(statementStart, m.capturedStart() - statementStart)
                                 .trimmed()
                                 .section(QRegularExpression(R"(\s|\()"), 0, 0)
                                 .toUpper();
        const QString next = m.captured(1).toUpper();
        if (!(head == "INSERT" && next == "SELECT"))
            statementStart = m.capturedStart();
        if (head == "IF" && !ifWaitsForBody) {
            ifWaitsForBody = true;   // this statement is the IF's body
            continue;
        }
        if (head == "INSERT" && next == "SELECT")
            continue;
        out += segment + ';';
        segment.clear();
        ifWaitsForBody = false;
    }
    return out + segment + text.mid(from);
}

// The parser reads an IF only as the last statement of a batch (one more gap): the
// statements of a batch are parsed one by one.
QStringList splitStatements(const QString& text)
{
    QStringList out;
    QString current;
    int depth = 0;
    QChar quote;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'[' || c == u'"') {
            quote = c == u'[' ? QChar(u']') : c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (c == u';' && depth == 0) {
            if (!current.trimmed().isEmpty())
                out << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

QStringList rewriteGaps(QString text)
{
    for (const TParserGap& g : kParserGaps)
        text.replace(QRegularExpression(QString::fromLatin1(g.pattern), QRegularExpression::CaseInsensitiveOption),
                     QString::fromLatin1(g.rewrite));
    return splitStatements(separateStatements(text));
}

// The texts the T-SQL parser does not read, gaps aside, each with the parser's word.
QStringList unreadableTexts(const QStringList& texts)
{
    QStringList refused;
    for (const TTSqlVerdict& v : ParseAsTSql(texts))
        if (!v.error.isEmpty())
            refused << v.text;
    QStringList pieces;
    QList<qsizetype> owner;
    for (qsizetype i = 0; i < refused.size(); ++i)
        for (const QString& piece : rewriteGaps(refused[i])) {
            pieces << piece;
            owner << i;
        }
    QStringList out;
    const QList<TTSqlVerdict> again = ParseAsTSql(pieces);
    for (qsizetype i = 0; i < pieces.size(); ++i)
        if (!again[i].error.isEmpty())
            out << refused[owner[i]] + "\n    the piece: " + pieces[i] + "\n    -> " + again[i].error;
    return out;
}

// A quoted literal that reads as a date in some login language only ('2024-12-06',
// '12.06.2024 10:00:00', '06/12/2024'); 'yyyymmdd[ hh:mi:ss]' reads the same in all.
const QRegularExpression kLanguageDependentDate(
    R"('(\d{4}-\d{1,2}-\d{1,2}|\d{1,2}[./-]\d{1,2}[./-]\d{2,4})([ T][^']*)?')");

class ServerRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        AppPaths::SetAppDirForTests(dir.path());
        Program() = TProgramValues();
        ClearSettingCache();
        TIniFile ini(dir.path() + "/Database.Ini");
        ini.WriteString("Database", "SQL Server 2000", "1");
        ini.WriteString("SQL Server Params", "Server Name", server.serverName());
        ini.WriteString("SQL Server Params", "Database Name", "ZENKORA");
        ini.WriteString("SQL Server Params", "Login Name", "SA");
        ini.WriteString("SQL Server Params", "Numeric Pswd Encrypted", "Kasa}2024;Ş");
    }
    void TearDown() override
    {
        ClearSettingCache();
        Program() = TProgramValues();
        AppPaths::ResetAppDir();
    }

    // The server holds the setting (the settings store reads one key at a time).
    void setting(const QString& section, const QString& key, const QString& value)
    {
        server.addRule("FROM CONFIG WHERE .*SECTIONSTR='" + QRegularExpression::escape(section) + "' AND KEYNAME='" +
                           QRegularExpression::escape(key) + "'",
                       R::resultSet({R::column("SECTIONSTR", "nvarchar"), R::column("KEYNAME", "nvarchar"),
                                     R::column("VALUESTR", "nvarchar")},
                                    {{section, key, value}}));
    }
    // A start-up of the shared data module on the server; the setup database's language
    // table is there.
    void startUp(TFSDM& sdm)
    {
        server.addRule(R"(object_id\(N'ZOZIDEDORE\.DBO\.LANGCODE'\))", R::resultSet({R::column("ID", "int")}, {{7}}));
        sdm.DataModuleCreate();
    }

    TTdsResponder server;
    QTemporaryDir dir;
    TRecordingMessageSink sink;
};

} // namespace

TEST_F(ServerRoad, StartUpSettingsUpkeepAndAScanSendOnlyReadableLanguageNeutralStatements)
{
    // The transaction log is on, so the setup connection writes its rows with dates too.
    setting("TransLog", "Transaction Log Aktif", "1");
    TFSDM sdm;
    startUp(sdm);

    WriteSetting("Siparis", "Siparis Tarama Suresi", "15");
    EXPECT_EQ(ReadSetting("Siparis", "Siparis Tarama Suresi", "30"), "15");
    FSDM->DB->BeginTrans();
    ExecSqlTimed("UPDATE ADISYON SET DIRTY = 0 WHERE TARIH < " + SqlDateTime(QDateTime(QDate(2024, 12, 13), QTime(9, 5))) +
                 " AND TARIH >= " + SqlDate(QDate(2024, 12, 1)));
    FSDM->DB->CommitTrans();

    for (const char* t : {"CONFIG", "SAYACLAR", "LOG", "ADISYON", "FSSTRARV", "MASALAR", "STOK", "STOKGRUP", "GARSON",
                          "DEPART"})
        MaintainTable(*FindTableDef(QString::fromLatin1(t)), FSDM->DB);

    // One bill with one line waits for the kitchen; no preparation place has a printer,
    // so the line is marked sent without a ticket.
    server.addRule("SELECT DISTINCT ADSSATIR.FISCOUNTER", R::resultSet({R::column("FISCOUNTER", "int")}, {{100}}));
    server.addRule("FROM ADISYON  WHERE FISCOUNTER=@",
                   R::resultSet({R::column("FISCOUNTER", "int"), R::column("DEPKODU", "nvarchar"),
                                 R::column("MASANO", "nvarchar"), R::column("GARSONKODU", "nvarchar"),
                                 R::column("TARIH", "datetime"), R::column("GADI", "nvarchar"),
                                 R::column("DEPADI", "nvarchar")},
                                {{100, "01", "A'1", "G1", "2024-12-13 21:00:00", QString::fromUtf8("Ayşe"), "SALON"}}));
    server.addRule("SELECT URUN.ADI AS URUNADI,ADSSATIR.\\* FROM ADSSATIR",
                   R::resultSet({R::column("URUNADI", "nvarchar"), R::column("COUNTER", "int"),
                                 R::column("FISCOUNTER", "int"), R::column("STOKID", "int"),
                                 R::column("ADET", "float"), R::column("SIP", "bit")},
                                {{QString::fromUtf8("Çay"), 7, 100, 1, 2.0, false}}));
    server.addRule("UPDATE FSSTRARV SET SIP=1", QJsonObject{{"count", 1}});
    TFDM fdm;
    fdm.DataModuleCreate();
    TOrderScanner scanner;
    scanner.Now = [] { return QDateTime(QDate(2024, 12, 13), QTime(21, 30)); };
    scanner.ScanOrders();
    scanner.ScanBills();

    const QJsonArray logins = server.requestsOf("login");
    ASSERT_GE(logins.size(), 2) << "the company and the setup connection";
    for (const QJsonValue& l : logins)
        EXPECT_EQ(l.toObject().value("password").toString(), QString::fromUtf8("Kasa}2024;Ş"));
    QStringList databases;
    for (const QJsonValue& l : logins)
        databases << l.toObject().value("database").toString();
    EXPECT_TRUE(databases.contains("ZENKORA"));
    EXPECT_TRUE(databases.contains("ZOZIDEDORE"));

    EXPECT_TRUE(scanner.Failures.isEmpty()) << scanner.Failures.join("\n").toStdString();
    const QStringList statements = server.statements();
    ASSERT_GT(statements.size(), 50);
    EXPECT_FALSE(statements.filter(QRegularExpression("^UPDATE FSSTRARV SET SIP=1.*WHERE")).isEmpty())
        << "the scan marked the bill's line";
    // The table's name and department go as bound parameters, never as text.
    // The table's name and department, and the bill's number, go as bound parameters,
    // never as text.
    const auto paramsOf = [&](const QString& start) {
        QStringList values;
        for (const QJsonValue& r : server.requestsOf("rpc"))
            if (r.toObject().value("text").toString().startsWith(start))
                for (const QJsonValue& p : r.toObject().value("params").toArray())
                    values << p.toObject().value("value").toVariant().toString();
        return values;
    };
    EXPECT_EQ(paramsOf("UPDATE MASALAR SET STATU=1 WHERE MASANO="), QStringList({"A'1", "01"}))
        << statements.filter("MASALAR").join("\n").toStdString();
    EXPECT_EQ(paramsOf("SELECT *, (SELECT TOP 1 GARSON.GADI"), QStringList({"100"}))
        << statements.filter("GARSON.GADI").join("\n").toStdString();
    EXPECT_FALSE(
        statements.filter(QRegularExpression("^UPDATE TRANSACTION_LOG SET BITIS = '\\d{8} \\d\\d:\\d\\d:\\d\\d'"))
            .isEmpty())
        << "the setup connection writes its date-time literal";
    QStringList dependentDates, outputs;
    QStringList distinct = statements;
    distinct.removeDuplicates();
    const QStringList unreadable = unreadableTexts(distinct);
    for (const QString& s : distinct) {
        if (kLanguageDependentDate.match(s).hasMatch())
            dependentDates << s;
        if (s.contains("OUTPUT INSERTED", Qt::CaseInsensitive) || s.contains("SET DATEFORMAT", Qt::CaseInsensitive))
            outputs << s;
    }
    EXPECT_TRUE(unreadable.isEmpty()) << unreadable.join("\n").toStdString();
    EXPECT_TRUE(dependentDates.isEmpty()) << dependentDates.join("\n").toStdString();
    EXPECT_TRUE(outputs.isEmpty()) << outputs.join("\n").toStdString();
}

TEST_F(ServerRoad, AQueryTheServerNeverAnswersFailsAfterTheTimeOutSettingIntoTheRunnersPolicy)
{
    setting("Raporlar", "Zaman Asimi Suresi", "2");
    server.addRule("FROM ADISYON WHERE DIRTY", QJsonObject{{"silent", true}});
    TFSDM sdm;
    startUp(sdm);
    server.clearRequests();

    QElapsedTimer clock;
    clock.start();
    OpenQueryQ3("SELECT FISCOUNTER FROM ADISYON WHERE DIRTY=0");
    EXPECT_GE(clock.elapsed(), 1500);
    EXPECT_LT(clock.elapsed(), 15000) << "the setting, not the driver's default, bounds the query";
    EXPECT_FALSE(FSDM->q3->Active());
    ASSERT_FALSE(sink.shown.isEmpty());
    EXPECT_TRUE(sink.lastText().startsWith("Query Calismadi : ")) << sink.lastText().toStdString();
    EXPECT_EQ(server.requestsOf("attention").size(), 1);
}
