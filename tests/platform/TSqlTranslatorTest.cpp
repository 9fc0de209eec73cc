#include "SqliteExtensions.h"
#include "TSqlTranslator.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A company database in memory with the setup database attached under its own name,
// holding the tables that the statements below use.
class TestDb {
public:
    explicit TestDb(bool setupIsMain = false)
    {
        if (sqlite3_open(":memory:", &m_db) != SQLITE_OK)
            throw std::runtime_error("open");
        if (!RegisterSqliteExtensions(m_db))
            throw std::runtime_error("extensions");
        const char* company = R"(
            CREATE TABLE CONFIG (CONFIGID INTEGER PRIMARY KEY, PROGNAME TEXT COLLATE TRCI,
                SECTIONSTR TEXT COLLATE TRCI, KEYNAME TEXT COLLATE TRCI, VALUESTR TEXT COLLATE TRCI);
            CREATE TABLE DOVIZ (KODU TEXT COLLATE TRCI, ADI TEXT COLLATE TRCI);
            CREATE TABLE SAYACLAR (TABLENAME TEXT COLLATE TRCI PRIMARY KEY, SIRANO INT);
            CREATE TABLE ADISYON (FISCOUNTER INT, MASANO TEXT COLLATE TRCI, DEPKODU TEXT COLLATE TRCI,
                GARSONKODU TEXT COLLATE TRCI, SIPSRC TEXT COLLATE TRCI, DIRTY INT, YAZCOUNT INT,
                SERVISORAN REAL, INDORAN REAL);
            CREATE TABLE FSSTRARV (COUNTER INTEGER PRIMARY KEY, FISCOUNTER INT, STOKID INT, ADET REAL,
                BIRIMFIYAT REAL, SERVIS INT, GARSONKODU TEXT COLLATE TRCI, SIP INT, SIPSAAT TEXT,
                SIPPRINT TEXT COLLATE TRCI, YAZ INT);
            CREATE VIEW ADSSATIR AS SELECT * FROM FSSTRARV WHERE FISCOUNTER IN (SELECT FISCOUNTER FROM ADISYON);
            CREATE TABLE STOK (STOKID INT, ADI TEXT COLLATE TRCI, GRUP TEXT COLLATE TRCI, HYERI INT,
                SATISKDV REAL, TURU TEXT COLLATE TRCI);
            CREATE TABLE STOKGRUP (KODU TEXT COLLATE TRCI, ADI TEXT COLLATE TRCI, TURU TEXT COLLATE TRCI);
            CREATE TABLE GARSON (GKODU TEXT COLLATE TRCI, GADI TEXT COLLATE TRCI);
            CREATE TABLE DEPART (KODU TEXT COLLATE TRCI, ADI TEXT COLLATE TRCI);
            CREATE TABLE MASALAR (MASANO TEXT COLLATE TRCI, DEPART TEXT COLLATE TRCI, STATU INT,
                MASAGRUP TEXT COLLATE TRCI);
            CREATE TABLE "LOG" (LOGID INTEGER PRIMARY KEY, TARIH TEXT, SAAT TEXT, "USER" TEXT COLLATE TRCI,
                ISLEM TEXT COLLATE TRCI, "TABLE" TEXT COLLATE TRCI, ICERIK1 TEXT, KAYITNO TEXT COLLATE TRCI,
                DEGISIKLIK TEXT);
            CREATE TABLE HHOUR (STOKID INT, DEPART TEXT COLLATE TRCI, GUNLER TEXT, HBASSAAT TEXT,
                HBITSAAT TEXT, HFIYAT REAL, HORAN REAL);
        )";
        const char* setup = R"(
            CREATE TABLE %1TRANSACTION_LOG (UUID TEXT COLLATE TRCI, PROGRAM TEXT, KULLANICI TEXT,
                BILGISAYAR TEXT, BASLANGIC TEXT, BITIS TEXT, SONUC TEXT, SONUC_LOG TEXT);
            CREATE TABLE %1LANGCODE (LANGCODE TEXT COLLATE TRCI, LANGNAME TEXT COLLATE TRCI);
            CREATE TABLE %1LANGDICT (APPNAME TEXT COLLATE TRCI, TYPE TEXT COLLATE TRCI,
                TR TEXT COLLATE TRCI, EN TEXT COLLATE TRCI);
        )";
        if (setupIsMain) {
            exec(QString::fromLatin1(setup).arg(QString()).toStdString());
            exec("ATTACH DATABASE ':memory:' AS COMPANY");
        } else {
            exec(company);
            exec("ATTACH DATABASE ':memory:' AS ZOZIDEDORE");
            exec(QString::fromLatin1(setup).arg(QStringLiteral("ZOZIDEDORE.")).toStdString());
        }
    }
    ~TestDb() { sqlite3_close(m_db); }
    TestDb(const TestDb&) = delete;
    TestDb& operator=(const TestDb&) = delete;

    sqlite3* handle() const { return m_db; }

    void exec(const std::string& sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(message + " in: " + sql);
        }
    }

    // Runs every statement of sql; the rows of the last one that returns rows.
    // An empty error means success.
    Rows query(const QString& sql, std::string* error = nullptr)
    {
        Rows rows;
        const QByteArray utf8 = sql.toUtf8();
        const char* tail = utf8.constData();
        while (tail && *tail) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(m_db, tail, -1, &stmt, &tail) != SQLITE_OK) {
                if (error)
                    *error = sqlite3_errmsg(m_db);
                return {};
            }
            if (!stmt)
                continue;  // white space or a comment
            Rows current;
            int rc;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                std::vector<std::string> row;
                for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                    row.push_back(text ? text : "<NULL>");
                }
                current.push_back(row);
            }
            if (rc != SQLITE_DONE) {
                if (error)
                    *error = sqlite3_errmsg(m_db);
                sqlite3_finalize(stmt);
                return {};
            }
            if (sqlite3_column_count(stmt) > 0)
                rows = current;
            sqlite3_finalize(stmt);
        }
        if (error)
            error->clear();
        return rows;
    }

    // Translates, runs, and fails the test on an error.
    Rows run(const QString& tsql, const QString& ownDatabase = QString())
    {
        const QString sql = TSqlTranslator::toSqlite(tsql, ownDatabase);
        std::string error;
        Rows rows = query(sql, &error);
        EXPECT_EQ(error, "") << sql.toStdString();
        return rows;
    }

private:
    sqlite3* m_db = nullptr;
};

std::vector<std::string> column(const Rows& rows, size_t c = 0)
{
    std::vector<std::string> out;
    for (const auto& r : rows)
        out.push_back(r.at(c));
    return out;
}

struct Pair {
    const char* name;
    const char* tsql;
    const char* sqlite;
    const char* ownDatabase = "";
    bool runs = true;  // executable against TestDb as it stands
};

// The system's own statements and the common T-SQL of stored report SQL, with the
// SQLite text each must become.
const Pair kPairs[] = {
    // Table hints
    {"NolockWithSpace",
     "SELECT * FROM FSSTRARV WITH (NOLOCK) WHERE FISCOUNTER IN (SELECT FISCOUNTER FROM ADISYON )",
     "SELECT * FROM FSSTRARV WHERE FISCOUNTER IN (SELECT FISCOUNTER FROM ADISYON )"},
    {"LogListView",
     " SELECT LOGID,TARIH,SAAT,[USER] AS KULLANICI,ISLEM,[TABLE] AS TABLOADI,ICERIK1,KAYITNO,DEGISIKLIK FROM [LOG] WITH(NOLOCK) ",
     "SELECT LOGID,TARIH,SAAT,[USER] AS KULLANICI,ISLEM,[TABLE] AS TABLOADI,ICERIK1,KAYITNO,DEGISIKLIK FROM [LOG]"},
    {"NolockWithIndex", "SELECT KODU FROM DOVIZ WITH (NOLOCK, INDEX=IX_DOVIZ) WHERE KODU='TL'",
     "SELECT KODU FROM DOVIZ WHERE KODU='TL'"},
    {"IndexHintAlone", "SELECT KODU FROM DOVIZ D WITH(INDEX(IX_DOVIZ)) WHERE D.KODU='TL'",
     "SELECT KODU FROM DOVIZ D WHERE D.KODU='TL'"},
    {"LockHintsOnUpdate", "UPDATE MASALAR WITH (ROWLOCK, UPDLOCK) SET STATU=1 WHERE MASANO='1' AND DEPART = '01'",
     "UPDATE MASALAR SET STATU=1 WHERE MASANO='1' AND DEPART = '01'"},
    {"ReadpastOnJoin", "SELECT M.MASANO FROM MASALAR M WITH (READPAST) INNER JOIN DEPART D WITH (NOLOCK) ON D.KODU=M.DEPART",
     "SELECT M.MASANO FROM MASALAR M INNER JOIN DEPART D ON D.KODU=M.DEPART"},
    {"BareNolock", "SELECT SIRANO FROM SAYACLAR (NOLOCK) WHERE [TABLENAME] = 'STOK'",
     "SELECT SIRANO FROM SAYACLAR WHERE [TABLENAME] = 'STOK'"},
    {"UpdateFromItself",
     "UPDATE SAYACLAR SET SIRANO = ISNULL(SIRANO,0) + 1 FROM SAYACLAR (NOLOCK) WHERE [TABLENAME] = 'STOK'",
     "UPDATE SAYACLAR SET SIRANO = IFNULL(SIRANO,0) + 1 WHERE [TABLENAME] = 'STOK'"},
    {"UpdateFromOtherTableKept",
     "UPDATE MASALAR SET STATU=2 FROM ADISYON WHERE ADISYON.MASANO=MASALAR.MASANO",
     "UPDATE MASALAR SET STATU=2 FROM ADISYON WHERE ADISYON.MASANO=MASALAR.MASANO"},

    // TOP
    {"TopAtEnd", "SELECT TOP 1 VALUESTR FROM CONFIG WHERE PROGNAME='ZENKORA' ORDER BY CONFIGID DESC",
     "SELECT VALUESTR FROM CONFIG WHERE PROGNAME='ZENKORA' ORDER BY CONFIGID DESC LIMIT 1"},
    {"DistinctTopParenthesised", "SELECT DISTINCT TOP (5) FISCOUNTER FROM ADSSATIR ORDER BY FISCOUNTER",
     "SELECT DISTINCT FISCOUNTER FROM ADSSATIR ORDER BY FISCOUNTER LIMIT (5)"},
    {"TopInScalarSubqueries",
     "SELECT DEPART.ADI AS DEPADI,ADISYON.*,(SELECT top 1 GARSON.GADI FROM GARSON WHERE GARSON.GKODU=ADISYON.GARSONKODU) GADI,"
     "(SELECT TOP 1 MASAGRUP FROM MASALAR AS M WHERE M.MASANO=ADISYON.MASANO AND M.DEPART=ADISYON.DEPKODU) AS MASAGRUP  "
     "FROM ADISYON,DEPART WHERE DEPART.KODU=DEPKODU AND DIRTY = 0  AND MASANO LIKE 'Z%' ",
     "SELECT DEPART.ADI AS DEPADI,ADISYON.*,(SELECT GARSON.GADI FROM GARSON WHERE GARSON.GKODU=ADISYON.GARSONKODU LIMIT 1) GADI,"
     "(SELECT MASAGRUP FROM MASALAR AS M WHERE M.MASANO=ADISYON.MASANO AND M.DEPART=ADISYON.DEPKODU LIMIT 1) AS MASAGRUP  "
     "FROM ADISYON,DEPART WHERE DEPART.KODU=DEPKODU AND DIRTY = 0  AND MASANO LIKE 'Z%'"},
    {"TopInInSubquery", "SELECT KODU FROM DOVIZ WHERE KODU IN (SELECT TOP 2 KODU FROM DOVIZ ORDER BY KODU DESC) ORDER BY KODU",
     "SELECT KODU FROM DOVIZ WHERE KODU IN (SELECT KODU FROM DOVIZ ORDER BY KODU DESC LIMIT 2) ORDER BY KODU"},
    {"TopInFirstUnionMember", "SELECT TOP 1 KODU FROM DOVIZ UNION ALL SELECT ADI FROM DOVIZ",
     "SELECT * FROM (SELECT KODU FROM DOVIZ LIMIT 1) UNION ALL SELECT ADI FROM DOVIZ"},
    {"TopInLastUnionMember", "SELECT ADI FROM DOVIZ UNION SELECT TOP 1 KODU FROM DOVIZ ORDER BY 1",
     "SELECT ADI FROM DOVIZ UNION SELECT * FROM (SELECT KODU FROM DOVIZ LIMIT 1) ORDER BY 1"},
    {"TopHundredPercent", "SELECT TOP 100 PERCENT KODU FROM DOVIZ ORDER BY KODU",
     "SELECT KODU FROM DOVIZ ORDER BY KODU"},
    {"LineCommentEndedByCarriageReturn", "--- Rapor yükle toplam 1 kayıt \rSELECT 1 -- son\r\nFROM DOVIZ",
     "--- Rapor yükle toplam 1 kayıt \n\rSELECT 1 -- son\r\nFROM DOVIZ"},
    {"TopBeforeLineComment", "SELECT TOP 2 KODU FROM DOVIZ -- ilk iki",
     "SELECT KODU FROM DOVIZ LIMIT 2 -- ilk iki"},
    {"CommentEndedByCarriageReturn", "--- Rapor yükle toplam 1 kayıt \rSELECT TOP 1 KODU FROM DOVIZ",
     "--- Rapor yükle toplam 1 kayıt \n\rSELECT KODU FROM DOVIZ LIMIT 1"},
    {"TopInsertSelect", "INSERT INTO CONFIG (PROGNAME,SECTIONSTR,KEYNAME,VALUESTR) SELECT TOP 1 'ZENKORA','Sistem','K',VALUESTR FROM CONFIG",
     "INSERT INTO CONFIG (PROGNAME,SECTIONSTR,KEYNAME,VALUESTR) SELECT 'ZENKORA','Sistem','K',VALUESTR FROM CONFIG LIMIT 1"},
    {"TopInExistsOfProcedure", "IF NOT EXISTS(SELECT TOP 1 * FROM LANGCODE) BEGIN SELECT 1 END",
     "IF NOT EXISTS(SELECT * FROM LANGCODE LIMIT 1) BEGIN SELECT 1 END", "", false},

    // Functions and literals
    {"OrderScan",
     "SELECT DISTINCT FISCOUNTER FROM ADSSATIR WHERE ISNULL(SIP,0)=0 AND FISCOUNTER IN (SELECT FISCOUNTER FROM ADISYON WHERE   "
     "ISNULL(SIPSRC,'')=''  AND CHARINDEX(DEPKODU,'01,02')>0  AND MASANO NOT LIKE 'Z%' ) ",
     "SELECT DISTINCT FISCOUNTER FROM ADSSATIR WHERE IFNULL(SIP,0)=0 AND FISCOUNTER IN (SELECT FISCOUNTER FROM ADISYON WHERE   "
     "IFNULL(SIPSRC,'')=''  AND CHARINDEX(DEPKODU,'01,02')>0  AND MASANO NOT LIKE 'Z%' )"},
    {"TicketLines",
     "SELECT  URUN.ADI AS URUNADI, UG.ADI AS GA, UG.KODU AS GK, (SELECT GARSON.GADI FROM GARSON WHERE GARSON.GKODU=ADSSATIR.GARSONKODU) GADI,"
     "ADSSATIR.SERVIS AS S,ADSSATIR.ADET AS A,ADSSATIR.*, (ADSSATIR.ADET*ADSSATIR.BIRIMFIYAT) AS TUTAR  FROM ADSSATIR,STOK AS URUN, STOKGRUP AS UG  "
     "WHERE ADSSATIR.STOKID=URUN.STOKID AND UG.KODU=URUN.GRUP AND UG.TURU='URUN' AND ISNULL(SIP,0)=0  AND URUN.HYERI=1  AND FISCOUNTER=7 ORDER BY S,UG.ADI,URUN.ADI",
     "SELECT  URUN.ADI AS URUNADI, UG.ADI AS GA, UG.KODU AS GK, (SELECT GARSON.GADI FROM GARSON WHERE GARSON.GKODU=ADSSATIR.GARSONKODU) GADI,"
     "ADSSATIR.SERVIS AS S,ADSSATIR.ADET AS A,ADSSATIR.*, (ADSSATIR.ADET*ADSSATIR.BIRIMFIYAT) AS TUTAR  FROM ADSSATIR,STOK AS URUN, STOKGRUP AS UG  "
     "WHERE ADSSATIR.STOKID=URUN.STOKID AND UG.KODU=URUN.GRUP AND UG.TURU='URUN' AND IFNULL(SIP,0)=0  AND URUN.HYERI=1  AND FISCOUNTER=7 ORDER BY S,UG.ADI,URUN.ADI"},
    {"LenIsKept", "SELECT LEN(ADI), len (KODU) FROM DOVIZ", "SELECT LEN(ADI), len (KODU) FROM DOVIZ"},
    {"NationalStrings", "SELECT KODU FROM DOVIZ WHERE ADI = N'TÜRK LİRASI' AND KODU <> n'it''s'",
     "SELECT KODU FROM DOVIZ WHERE ADI = 'TÜRK LİRASI' AND KODU <> 'it''s'"},
    {"NothingInsideLiteralsOrComments",
     "SELECT 'WITH (NOLOCK) TOP 1 [x] ISNULL( dbo.T N''a''' AS \"dbo.[T]\" /* SELECT TOP 1 ISNULL( */",
     "SELECT 'WITH (NOLOCK) TOP 1 [x] ISNULL( dbo.T N''a''' AS \"dbo.[T]\" /* SELECT TOP 1 ISNULL( */"},
    {"GetDateKept", "SELECT GETDATE(), GETUTCDATE()", "SELECT GETDATE(), GETUTCDATE()"},
    {"GetDateMinusDays", "SELECT DATEPART(WEEKDAY,GETDATE()-1), GETDATE() + 2",
     "SELECT DATEPART('weekday',DATEADD('day', -1, GETDATE())), DATEADD('day', 2, GETDATE())"},
    {"LeftRightCalls", "SELECT LEFT(D.ADI, 3), RIGHT (D.KODU,1) FROM DOVIZ D LEFT JOIN DOVIZ E ON 1=0 LEFT OUTER JOIN DOVIZ F ON 1=0",
     "SELECT T_LEFT(D.ADI, 3), T_RIGHT (D.KODU,1) FROM DOVIZ D LEFT JOIN DOVIZ E ON 1=0 LEFT OUTER JOIN DOVIZ F ON 1=0"},
    {"Substring", "SELECT SUBSTRING(ADI,1,5) FROM DOVIZ", "SELECT substr(ADI,1,5) FROM DOVIZ"},

    // Names
    {"DboPrefixes", "SELECT * FROM [dbo].[DOVIZ] D INNER JOIN dbo.DOVIZ E ON E.KODU=D.KODU",
     "SELECT * FROM [DOVIZ] D INNER JOIN DOVIZ E ON E.KODU=D.KODU"},
    {"BracketWithEscapedClose", "SELECT KODU AS [x]]y] FROM DOVIZ", "SELECT KODU AS \"x]y\" FROM DOVIZ"},
    {"OnPrimary", "CREATE TABLE [dbo].[ERISIM] ( ERISIMID INT NOT NULL ) ON [PRIMARY] ",
     "CREATE TABLE [ERISIM] ( ERISIMID INT NOT NULL )"},
    {"SetupDatabaseOtherConnection",
     "INSERT INTO ZOZIDEDORE..TRANSACTION_LOG (UUID, PROGRAM, KULLANICI, BILGISAYAR) VALUES \n('A1','Zenkora','ADMIN','KASA1')",
     "INSERT INTO ZOZIDEDORE.TRANSACTION_LOG (UUID, PROGRAM, KULLANICI, BILGISAYAR) VALUES \n('A1','Zenkora','ADMIN','KASA1')"},
    {"SetupDatabaseOwnConnection",
     "INSERT INTO ZOZIDEDORE..TRANSACTION_LOG (UUID, PROGRAM, KULLANICI, BILGISAYAR) VALUES \n('A1','Zenkora','ADMIN','KASA1')",
     "INSERT INTO TRANSACTION_LOG (UUID, PROGRAM, KULLANICI, BILGISAYAR) VALUES \n('A1','Zenkora','ADMIN','KASA1')",
     "ZOZIDEDORE"},
    {"ThreePartDbo", "SELECT L.LANGNAME FROM ZOZIDEDORE.DBO.LANGCODE L", "SELECT L.LANGNAME FROM ZOZIDEDORE.LANGCODE L"},
    {"BracketedTwoDots", "SELECT * FROM [ZOZIDEDORE]..[LANGCODE]", "SELECT * FROM [ZOZIDEDORE].[LANGCODE]"},
    {"OwnDatabaseAnyCase", "SELECT * FROM zozidedore.dbo.LANGCODE", "SELECT * FROM LANGCODE", "ZOZIDEDORE"},
    {"UpdateTransactionLog",
     "UPDATE TRANSACTION_LOG SET BITIS = '2020-08-07 14:05:00', SONUC = 'Commit', SONUC_LOG = '' WHERE UUID = 'A1' ",
     "UPDATE TRANSACTION_LOG SET BITIS = '2020-08-07 14:05:00', SONUC = 'Commit', SONUC_LOG = '' WHERE UUID = 'A1'"},

    // Identity look-ups
    {"AtAtIdentity", "SELECT @@IDENTITY", "SELECT last_insert_rowid()"},
    {"ScopeIdentity", "SELECT SCOPE_IDENTITY() AS ID", "SELECT last_insert_rowid() AS ID"},
    {"IdentCurrent", "SELECT IDENT_CURRENT('LOG')", "SELECT last_insert_rowid()"},

    // Session options: no statement at all
    {"IsolationLevel", "SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED", ""},
    {"NoCount", "SET NOCOUNT ON", ""},
    {"DateFormat", "set dateformat dmy;", ""},
    {"OptionList", "SET ANSI_NULLS, QUOTED_IDENTIFIER ON", ""},
    {"OptionThenQuery", "SET NOCOUNT ON; SELECT KODU FROM DOVIZ", "SELECT KODU FROM DOVIZ"},
    {"UpdateSetIsNoOption", "UPDATE CONFIG SET VALUESTR='1' WHERE KEYNAME='NOCOUNT'",
     "UPDATE CONFIG SET VALUESTR='1' WHERE KEYNAME='NOCOUNT'"},

    // Duplicate keys ignored by the server's index
    {"LangDictInsert", "INSERT INTO LANGDICT (APPNAME,TYPE,TR,EN) VALUES ('ZEZA','F','Kaydet','Save')",
     "INSERT OR IGNORE INTO LANGDICT (APPNAME,TYPE,TR,EN) VALUES ('ZEZA','F','Kaydet','Save')"},
    {"LangDictInsertQualified", "insert into ZOZIDEDORE..[LANGDICT] (APPNAME,TYPE,TR) VALUES ('ZEZA','F','Sil')",
     "INSERT OR IGNORE into ZOZIDEDORE.[LANGDICT] (APPNAME,TYPE,TR) VALUES ('ZEZA','F','Sil')"},
    {"InsertWithoutInto", "INSERT LANGDICT (APPNAME,TYPE,TR) VALUES ('ZEZA','F','Sil')",
     "INSERT OR IGNORE INTO LANGDICT (APPNAME,TYPE,TR) VALUES ('ZEZA','F','Sil')"},
    {"OtherInsertPlain", "INSERT INTO DOVIZ (KODU,ADI) VALUES ('TL','TURK LIRASI')",
     "INSERT INTO DOVIZ (KODU,ADI) VALUES ('TL','TURK LIRASI')"},
    {"UniqueIndexIgnoreDupKey",
     "CREATE UNIQUE INDEX LANGDICT_IDX ON [LANGDICT] ([APPNAME],[TYPE],[TR])\r    WITH (IGNORE_DUP_KEY = ON);",
     "CREATE UNIQUE INDEX LANGDICT_IDX ON [LANGDICT] ([APPNAME],[TYPE],[TR])\r    ;", "ZOZIDEDORE", false},

    // Conversions and date arithmetic
    {"TimeStyle", "SELECT CONVERT(NVARCHAR(10), SIPSAAT, 108), CONVERT(VARCHAR(5), SIPSAAT, 108) FROM FSSTRARV",
     "SELECT strftime('%H:%M:%S', SIPSAAT), substr(strftime('%H:%M:%S', SIPSAAT), 1, 5) FROM FSSTRARV"},
    {"DateRangeFilter",
     "SELECT LOGID FROM [LOG] WHERE (CONVERT(NVARCHAR(10),TARIH,121) BETWEEN '2020-08-01' AND '2020-08-07')",
     "SELECT LOGID FROM [LOG] WHERE (substr(strftime('%Y-%m-%d %H:%M:%f', TARIH), 1, 10) BETWEEN '2020-08-01' AND '2020-08-07')"},
    {"DisplayStyles",
     "SELECT CONVERT(NVARCHAR(10), TARIH, 104), CONVERT(VARCHAR(10), TARIH, 103), CONVERT(CHAR(8), TARIH, 112), CONVERT(NVARCHAR(19), TARIH, 120) FROM [LOG]",
     "SELECT strftime('%d.%m.%Y', TARIH), strftime('%d/%m/%Y', TARIH), strftime('%Y%m%d', TARIH), strftime('%Y-%m-%d %H:%M:%S', TARIH) FROM [LOG]"},
    {"TimeFilterOfLists", "SELECT LOGID FROM [LOG] WHERE ( SUBSTRING(CONVERT(NVARCHAR(10),SAAT,8),1,5)= '14:05')",
     "SELECT LOGID FROM [LOG] WHERE ( substr(strftime('%H:%M:%S', SAAT),1,5)= '14:05')"},
    {"DateOfDateTime", "SELECT LOGID FROM [LOG] WHERE CAST(CONVERT(NVARCHAR(10),[TARIH],126) AS DATETIME) >= '2020-08-07'",
     "SELECT LOGID FROM [LOG] WHERE T_DATETIME(substr(strftime('%Y-%m-%dT%H:%M:%S', [TARIH]), 1, 10)) >= "
     "T_DATEARG(T_DATETIME(substr(strftime('%Y-%m-%dT%H:%M:%S', [TARIH]), 1, 10)), '2020-08-07')"},
    {"PlainConversions",
     "SELECT CONVERT(INT, '42'), CONVERT(FLOAT, '2.5'), CONVERT(DATETIME, '2020-08-07 14:05:00'), CONVERT(VARCHAR(3), 'abcdef'), "
     "CAST(ADET AS NVARCHAR(5)), CAST(ADET AS NVARCHAR), CAST(SIPSAAT AS DATETIME), CONVERT(DECIMAL(18,2), 2.345) FROM FSSTRARV",
     "SELECT CAST('42' AS INTEGER), T_FLOAT('2.5'), T_DATETIME('2020-08-07 14:05:00'), substr(CAST('abcdef' AS TEXT), 1, 3), "
     "substr(CAST(ADET AS TEXT), 1, 5), CAST(ADET AS TEXT), T_DATETIME(SIPSAAT), ROUND(T_FLOAT(2.345), 2) FROM FSSTRARV"},
    {"NestedConversion", "SELECT CONVERT(INT, CONVERT(VARCHAR(4), TARIH, 112)) FROM [LOG]",
     "SELECT CAST(substr(strftime('%Y%m%d', TARIH), 1, 4) AS INTEGER) FROM [LOG]"},
    {"UnknownStyleLeftAlone", "SELECT CONVERT(NVARCHAR(30), TARIH, 109) FROM LOG",
     "SELECT CONVERT(NVARCHAR(30), TARIH, 109) FROM LOG", "", false},
    {"DateFunctions", "SELECT DATEADD(day, 1, TARIH), DATEADD(mm, -1, TARIH), DATEDIFF(dd, TARIH, GETDATE()) FROM LOG",
     "SELECT DATEADD('day', 1, TARIH), DATEADD('mm', -1, TARIH), DATEDIFF('dd', TARIH, GETDATE()) FROM LOG"},
    {"PlusOfTextsJoins", "SELECT 'a' + 'b', N'Türk' + ' ' + N'Lirası', ISNULL(ADI,'') + '-' FROM DOVIZ",
     "SELECT 'a' || 'b', 'Türk' || ' ' || 'Lirası', IFNULL(ADI,'') || '-' FROM DOVIZ"},
    {"PlusOfNumbersStays", "SELECT 1 + 2 * 3, ISNULL(SIRANO,0) + 1 - 2 FROM SAYACLAR",
     "SELECT 1 + 2 * 3, IFNULL(SIRANO,0) + 1 - 2 FROM SAYACLAR"},
    {"PlusOfUnknownTypesDecidedAtRunTime", "SELECT KODU + ' (' + ADI + ')', LEFT(KODU, 1) + KODU FROM DOVIZ WHERE KODU + 'x' <> ''",
     "SELECT T_PLUS(T_PLUS(T_PLUS(KODU , ' (') , ADI) , ')'), T_PLUS(T_LEFT(KODU, 1) , KODU) FROM DOVIZ WHERE T_PLUS(KODU , 'x') <> ''"},
    {"PlusInsideConversionAndCase",
     "SELECT CONVERT(NVARCHAR(20), SIRANO + 1), CASE WHEN SIRANO > 0 THEN 'a' + 'b' ELSE TABLENAME + '!' END + '.' FROM SAYACLAR",
     "SELECT substr(CAST(T_PLUS(SIRANO , 1) AS TEXT), 1, 20), T_PLUS(CASE WHEN SIRANO > 0 THEN 'a' || 'b' ELSE T_PLUS(TABLENAME , '!') END , '.') FROM SAYACLAR"},
    {"PlusWithTopAndUnion", "SELECT TOP 1 KODU + 'x' FROM DOVIZ UNION ALL SELECT ADI + 'y' FROM DOVIZ ORDER BY 1",
     "SELECT * FROM (SELECT T_PLUS(KODU , 'x') FROM DOVIZ LIMIT 1) UNION ALL SELECT T_PLUS(ADI , 'y') FROM DOVIZ ORDER BY 1"},
    {"DateOfDateTimeCompared", "SELECT LOGID FROM [LOG] WHERE CAST(TARIH AS DATE) = '07.08.2020'",
     "SELECT LOGID FROM [LOG] WHERE date(TARIH) = T_DATEARG(date(TARIH), '07.08.2020')"},
    {"DateLiteralComparisons",
     "SELECT LOGID FROM [LOG] WHERE TARIH >= '20200807' AND '07.08.2020 18:30:00' <> TARIH AND SAAT BETWEEN '20200801' AND '2020-08-07'",
     "SELECT LOGID FROM [LOG] WHERE TARIH >= T_DATEARG(TARIH, '20200807') AND T_DATEARG(TARIH, '07.08.2020 18:30:00') <> TARIH "
     "AND SAAT BETWEEN T_DATEARG(SAAT, '20200801') AND T_DATEARG(SAAT, '2020-08-07')"},
    {"DateLiteralsLeftAloneWhereNoDateIsCompared",
     "UPDATE [LOG] SET TARIH = '20200807', KAYITNO = '07.08.2020' WHERE KAYITNO = '20200807' + '1' "
     "AND CONVERT(NVARCHAR(10), TARIH, 112) = '20200807' AND TARIH >= '2020-08-07 00:00:00'",
     "UPDATE [LOG] SET TARIH = '20200807', KAYITNO = '07.08.2020' WHERE KAYITNO = '20200807' || '1' "
     "AND strftime('%Y%m%d', TARIH) = '20200807' AND TARIH >= '2020-08-07 00:00:00'"},
    {"DateTimeConversionsByStyle",
     "SELECT CONVERT(DATETIME, '07.08.2020', 104), CONVERT(DATETIME, '08/07/2020', 101), CAST('20200807' AS DATETIME) + 1",
     "SELECT T_DATETIME('07.08.2020', 104), T_DATETIME('08/07/2020', 101), T_PLUS(T_DATETIME('20200807') , 1)"},
    {"HappyHourCondition",
     "SELECT * FROM  HHOUR WHERE (STOKID = 5) AND (DEPART = '01') AND ( (CHARINDEX(CAST(DATEPART(WEEKDAY,GETDATE()-1) AS NVARCHAR), GUNLER) > 0) "
     "AND CONVERT(NVARCHAR(10),GETDATE(),108) BETWEEN CONVERT(NVARCHAR(10),HBASSAAT,108)  AND CONVERT(NVARCHAR(10),HBITSAAT,108)  OR  (1=0) )",
     "SELECT * FROM  HHOUR WHERE (STOKID = 5) AND (DEPART = '01') AND ( (CHARINDEX(CAST(DATEPART('weekday',DATEADD('day', -1, GETDATE())) AS TEXT), GUNLER) > 0) "
     "AND strftime('%H:%M:%S', GETDATE()) BETWEEN strftime('%H:%M:%S', HBASSAAT)  AND strftime('%H:%M:%S', HBITSAAT)  OR  (1=0) )"},
};

void PrintTo(const Pair& p, std::ostream* os)
{
    *os << p.name;
}

std::vector<Pair> runnablePairs()
{
    std::vector<Pair> out;
    for (const Pair& p : kPairs)
        if (p.runs && *p.sqlite != '\0')
            out.push_back(p);
    return out;
}

std::string pairName(const ::testing::TestParamInfo<Pair>& info)
{
    return info.param.name;
}

class TSqlTranslatorPairs : public ::testing::TestWithParam<Pair> {};

TEST_P(TSqlTranslatorPairs, TranslatesToExpectedText)
{
    const Pair& p = GetParam();
    EXPECT_EQ(TSqlTranslator::toSqlite(QString::fromUtf8(p.tsql), QString::fromUtf8(p.ownDatabase)).toStdString(),
              std::string(p.sqlite));
}

INSTANTIATE_TEST_SUITE_P(Pairs, TSqlTranslatorPairs, ::testing::ValuesIn(kPairs), pairName);

class TSqlTranslatorRuns : public ::testing::TestWithParam<Pair> {};

TEST_P(TSqlTranslatorRuns, TranslationRunsOnSqlite)
{
    const Pair& p = GetParam();
    TestDb db;
    db.run(QString::fromUtf8(p.tsql), QString::fromUtf8(p.ownDatabase));
}

INSTANTIATE_TEST_SUITE_P(Pairs, TSqlTranslatorRuns, ::testing::ValuesIn(runnablePairs()), pairName);

TEST(TSqlTranslatorTest, UnknownNamesAndConversionsFailInsteadOfGuessing)
{
    TestDb db;
    std::string error;
    // A misspelt bracketed column must not turn into a text literal.
    db.query(TSqlTranslator::toSqlite("SELECT [KODUX] FROM DOVIZ"), &error);
    EXPECT_NE(error, "");
    db.query(TSqlTranslator::toSqlite("SELECT CONVERT(NVARCHAR(30), TARIH, 109) FROM [LOG]"), &error);
    EXPECT_NE(error, "");
    db.query(TSqlTranslator::toSqlite("SELECT TOP 10 PERCENT KODU FROM DOVIZ"), &error);
    EXPECT_NE(error, "");
}

// ---------------------------------------------------------------------------------------
// Results that only come out right when the rewrite is right.

TEST(TSqlTranslatorRows, TopLimitsItsOwnSubqueryOnly)
{
    TestDb db;
    db.exec("INSERT INTO DOVIZ VALUES ('EUR','Euro'),('TL','Lira'),('USD','Dolar'),('GBP','Sterlin')");
    // LIMIT at the end of the outer query would return one row (EUR).
    EXPECT_EQ(column(db.run("SELECT KODU FROM DOVIZ WHERE KODU IN (SELECT TOP 2 KODU FROM DOVIZ ORDER BY KODU DESC) ORDER BY KODU")),
              (std::vector<std::string>{"TL", "USD"}));
    EXPECT_EQ(column(db.run("SELECT TOP 1 KODU FROM DOVIZ UNION ALL SELECT ADI FROM DOVIZ WHERE KODU='TL'")),
              (std::vector<std::string>{"EUR", "Lira"}));
    EXPECT_EQ(column(db.run("SELECT TOP (3) KODU FROM DOVIZ ORDER BY KODU")),
              (std::vector<std::string>{"EUR", "GBP", "TL"}));
}

TEST(TSqlTranslatorRows, CounterAdvancesOnlyItsOwnRow)
{
    TestDb db;
    db.exec("INSERT INTO SAYACLAR VALUES ('STOK', 7), ('GARSON', 3)");
    const auto before = db.run("SELECT SIRANO FROM SAYACLAR (NOLOCK) WHERE [TABLENAME] = 'stok'");
    ASSERT_EQ(column(before), std::vector<std::string>{"7"});
    db.run("UPDATE SAYACLAR SET SIRANO = ISNULL(SIRANO,0) + 1 FROM SAYACLAR (NOLOCK) WHERE [TABLENAME] = 'STOK'");
    EXPECT_EQ(db.run("SELECT TABLENAME, SIRANO FROM SAYACLAR ORDER BY TABLENAME"),
              (Rows{{"GARSON", "3"}, {"STOK", "8"}}));
}

TEST(TSqlTranslatorRows, OrderScanFindsUnsentLinesOfListedDepartments)
{
    TestDb db;
    db.exec(R"(
        INSERT INTO ADISYON (FISCOUNTER, MASANO, DEPKODU, SIPSRC, DIRTY) VALUES
            (1, 'A1', '01', NULL, 0), (2, 'A2', '1', '', 0), (3, 'Z1', '01', NULL, 0),
            (4, 'A4', '03', NULL, 0), (5, 'A5', '02', 'WEB', 0), (6, 'A6', '02', NULL, 0);
        INSERT INTO FSSTRARV (FISCOUNTER, STOKID, SIP) VALUES
            (1, 1, NULL), (1, 2, 0), (2, 1, 0), (3, 1, 0), (4, 1, 0), (5, 1, 0), (6, 1, 1), (9, 1, 0);
    )");
    const auto rows = db.run(
        "SELECT DISTINCT FISCOUNTER FROM ADSSATIR WHERE ISNULL(SIP,0)=0 AND FISCOUNTER IN (SELECT FISCOUNTER FROM ADISYON WHERE   "
        " ISNULL(SIPSRC,'')=''  AND CHARINDEX(DEPKODU,'01,02')>0  AND MASANO NOT LIKE 'Z%' ) ORDER BY FISCOUNTER");
    // Department "1" is found inside the list text too; bill 6 has no unsent line.
    EXPECT_EQ(column(rows), (std::vector<std::string>{"1", "2"}));
}

TEST(TSqlTranslatorRows, SetupDatabaseRowsFromBothConnections)
{
    TestDb company;
    company.run("INSERT INTO ZOZIDEDORE..TRANSACTION_LOG (UUID, PROGRAM, KULLANICI, BILGISAYAR) VALUES \n"
                "('0F1E2D3C-0000-4000-8000-000000000001','Zenkora','ADMIN','KASA1')");
    company.run("UPDATE ZOZIDEDORE.dbo.TRANSACTION_LOG SET BITIS = '2020-08-07 14:05:00', SONUC = 'Commit', SONUC_LOG = '' "
                "WHERE UUID = '0f1e2d3c-0000-4000-8000-000000000001' ");
    EXPECT_EQ(company.run("SELECT PROGRAM, BITIS, SONUC FROM [ZOZIDEDORE]..[TRANSACTION_LOG]"),
              (Rows{{"Zenkora", "2020-08-07 14:05:00", "Commit"}}));

    TestDb setup(true);
    setup.run("INSERT INTO ZOZIDEDORE..TRANSACTION_LOG (UUID, PROGRAM) VALUES ('X','P')", "ZOZIDEDORE");
    EXPECT_EQ(setup.run("SELECT PROGRAM FROM ZOZIDEDORE.DBO.TRANSACTION_LOG", "zozidedore"), (Rows{{"P"}}));
}

TEST(TSqlTranslatorRows, DictionaryIgnoresDuplicateKeysLikeTheServerIndex)
{
    TestDb setup(true);
    setup.run("CREATE UNIQUE INDEX LANGDICT_IDX ON [LANGDICT] ([APPNAME],[TYPE],[TR])\r    WITH (IGNORE_DUP_KEY = ON);",
              "ZOZIDEDORE");
    setup.run("INSERT INTO LANGDICT (APPNAME,TYPE,TR,EN) VALUES ('ZEZA','F','Kaydet','Save')", "ZOZIDEDORE");
    setup.run("INSERT INTO ZOZIDEDORE..LANGDICT (APPNAME,TYPE,TR,EN) VALUES ('zeza','F','KAYDET','Store')", "ZOZIDEDORE");
    setup.run("INSERT INTO LANGDICT (APPNAME,TYPE,TR,EN) VALUES ('ZEZA','F','Sil','Delete')", "ZOZIDEDORE");
    EXPECT_EQ(setup.run("SELECT TR, EN FROM LANGDICT ORDER BY TR"), (Rows{{"Kaydet", "Save"}, {"Sil", "Delete"}}));
}

TEST(TSqlTranslatorRows, IdentityOfTheLastInsert)
{
    TestDb db;
    db.run("INSERT INTO [LOG] (TARIH,SAAT,[USER],ISLEM,[TABLE],KAYITNO,DEGISIKLIK) "
           "VALUES ('2020-08-07','14:05','ADMIN(KASA1)','EKLE','STOK','12','x')");
    db.run("INSERT INTO [LOG] (TARIH,ISLEM) VALUES ('2020-08-07','SIL')");
    EXPECT_EQ(db.run("SELECT @@IDENTITY, SCOPE_IDENTITY(), IDENT_CURRENT('LOG')"), (Rows{{"2", "2", "2"}}));
    EXPECT_EQ(db.run("SELECT KULLANICI, TABLOADI FROM (SELECT LOGID,[USER] AS KULLANICI,[TABLE] AS TABLOADI FROM [LOG] WITH(NOLOCK)) X "
                     "WHERE LOGID=1"),
              (Rows{{"ADMIN(KASA1)", "STOK"}}));
}

TEST(TSqlTranslatorRows, DatesCompareAsCanonicalText)
{
    TestDb db;
    db.exec(R"(INSERT INTO "LOG" (LOGID, TARIH, SAAT) VALUES
        (1, '2020-07-31 23:59:59', '1899-12-30 09:00:00'),
        (2, '2020-08-01 00:00:00', '1899-12-30 14:05:00'),
        (3, '2020-08-07 18:30:00', '1899-12-30 14:05:59'),
        (4, '2020-08-08 00:00:00', '1899-12-30 23:00:00'))");
    EXPECT_EQ(column(db.run("SELECT LOGID FROM [LOG] WHERE (CONVERT(NVARCHAR(10),TARIH,121) BETWEEN '2020-08-01' AND '2020-08-07') ORDER BY LOGID")),
              (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(column(db.run("SELECT LOGID FROM [LOG] WHERE ( SUBSTRING(CONVERT(NVARCHAR(10),SAAT,8),1,5)= '14:05') ORDER BY LOGID")),
              (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(db.run("SELECT CONVERT(NVARCHAR(10),TARIH,104), CONVERT(NVARCHAR(10),TARIH,103), CONVERT(NVARCHAR(8),TARIH,112), "
                     "CONVERT(NVARCHAR(30),TARIH,121), CONVERT(NVARCHAR(10),SAAT,108) FROM [LOG] WHERE LOGID=3"),
              (Rows{{"07.08.2020", "07/08/2020", "20200807", "2020-08-07 18:30:00.000", "14:05:59"}}));
    EXPECT_EQ(db.run("SELECT DATEADD(day, 1, TARIH), DATEADD(month, 1, '2024-01-31 10:00:00'), DATEDIFF(day, TARIH, '2020-08-10 00:00:01') "
                     "FROM [LOG] WHERE LOGID=3"),
              (Rows{{"2020-08-08 18:30:00", "2024-02-29 10:00:00", "3"}}));
}

TEST(TSqlTranslatorRows, HappyHourRuleOfTheCurrentDayAndTime)
{
    TestDb db;
    db.exec(R"(INSERT INTO HHOUR VALUES
        (5, '01', '1234567', '1899-12-30 00:00:00', '1899-12-30 23:59:59', 10, 0),
        (6, '01', '', '1899-12-30 00:00:00', '1899-12-30 23:59:59', 10, 0))");
    auto sql = [](int stokId) {
        return QStringLiteral(
                   "SELECT * FROM  HHOUR WHERE (STOKID = %1) AND (DEPART = '01') AND ( (CHARINDEX(CAST(DATEPART(WEEKDAY,GETDATE()-1) AS NVARCHAR), GUNLER) > 0) "
                   "AND CONVERT(NVARCHAR(10),GETDATE(),108) BETWEEN CONVERT(NVARCHAR(10),HBASSAAT,108)  AND CONVERT(NVARCHAR(10),HBITSAAT,108)  OR  (1=0) )")
            .arg(stokId);
    };
    EXPECT_EQ(db.run(sql(5)).size(), 1u);
    EXPECT_EQ(db.run(sql(6)).size(), 0u);  // no weekday digit
}

TEST(TSqlTranslatorRows, ConversionsGiveTheServersValues)
{
    TestDb db;
    // Text is joined with || here: a '+' between texts is composed by the callers.
    EXPECT_EQ(db.run("SELECT CONVERT(INT, '42') + 1, CONVERT(INT, 12.7), CONVERT(VARCHAR(3), 'abcdef'), CAST(12 AS NVARCHAR(5)) || 'x', "
                     "CONVERT(DECIMAL(18,2), 2.345), CAST('2020-08-07 14:05:00' AS DATETIME), CONVERT(CHAR(4), 'ab') || '|', "
                     "CONVERT(FLOAT, '2.5') * 2"),
              (Rows{{"43", "12", "abc", "12x", "2.35", "2020-08-07 14:05:00", "ab  |", "5.0"}}));
}

// What the server gives for '+', conversions to DATETIME and comparisons of date-times
// with literals. Dates written with the day and month as numbers are read day first,
// as a Turkish user writes them ('07.08.2020' is 7 August). Date-times are shown in the
// stored form.
TEST(TSqlTranslatorRows, ResultsOfTheServer)
{
    TestDb db;
    db.exec(R"(INSERT INTO DOVIZ VALUES ('TL','Lira'), ('USD',NULL), ('20200807','kod');
        INSERT INTO SAYACLAR VALUES ('STOK', 7);
        INSERT INTO "LOG" (LOGID, TARIH) VALUES
            (1, '2020-07-31 23:59:59'), (2, '2020-08-01 00:00:00'), (3, '2020-08-07 18:30:00'), (4, '2020-08-08 00:00:00');
        CREATE TABLE FIYATLAR (KOD NVARCHAR(10) COLLATE TRCI, FIYAT MONEY, ORAN DECIMAL(18,3), ADET FLOAT,
            SOYAD NVARCHAR(20) COLLATE TRCI);
        INSERT INTO FIYATLAR VALUES ('0042', 12.5, 1.5, 2.5, NULL), ('ABC', 3, 0.125, 1, 'Kaya');
        CREATE TABLE KODLAR (KOD NVARCHAR(10) COLLATE TRCI);
        INSERT INTO KODLAR VALUES ('0042'), ('7'), (' 42'), (NULL))");
    struct Case {
        const char* tsql;
        const char* result;  // "<NULL>", or "<error>" where the server refuses the statement
    };
    const Case cases[] = {
        // '+'
        {"SELECT 'a'+'b'", "ab"},
        {"SELECT N'Türk ' + N'Lirası'", "Türk Lirası"},
        {"SELECT 'a' + NULL", "<NULL>"},
        {"SELECT NULL + 1", "<NULL>"},
        {"SELECT 1 + 2", "3"},
        {"SELECT 2.5 + 1", "3.5"},
        {"SELECT '1' + 2", "3"},
        {"SELECT 'a' + 1", "<error>"},
        {"SELECT (1 + 2) * 3 + 1", "10"},
        {"SELECT KODU + '/' + ADI FROM DOVIZ WHERE KODU='TL'", "TL/Lira"},
        {"SELECT ADI + KODU FROM DOVIZ WHERE KODU='USD'", "<NULL>"},
        {"SELECT ISNULL(ADI,'?') + '-' + KODU FROM DOVIZ WHERE KODU='USD'", "?-USD"},
        {"SELECT SIRANO + 1 FROM SAYACLAR", "8"},
        {"SELECT TABLENAME + CAST(SIRANO AS NVARCHAR(5)) FROM SAYACLAR", "STOK7"},
        {"SELECT KODU + SIRANO FROM DOVIZ, SAYACLAR WHERE KODU='TL'", "<error>"},
        {"SELECT 'Adet: ' + CONVERT(NVARCHAR(10), 3)", "Adet: 3"},
        {"SELECT CASE WHEN 1=1 THEN 'a' + 'b' END + 'c'", "abc"},
        {"SELECT TARIH + 1 FROM [LOG] WHERE LOGID=1", "2020-08-01 23:59:59"},
        // Text to DATETIME
        {"SELECT CONVERT(DATETIME, '07.08.2020', 104)", "2020-08-07 00:00:00"},
        {"SELECT CONVERT(DATETIME, '07.08.2020 14:05:00', 104)", "2020-08-07 14:05:00"},
        {"SELECT CONVERT(DATETIME, '07/08/2020', 103)", "2020-08-07 00:00:00"},
        {"SELECT CONVERT(DATETIME, '08/07/2020', 101)", "2020-08-07 00:00:00"},
        {"SELECT CONVERT(DATETIME, '14:05:30', 108)", "1900-01-01 14:05:30"},
        {"SELECT CONVERT(DATETIME, '20200807', 112)", "2020-08-07 00:00:00"},
        {"SELECT CONVERT(DATETIME, '2020-08-07 14:05:00', 120)", "2020-08-07 14:05:00"},
        {"SELECT CONVERT(DATETIME,'20200807')", "2020-08-07 00:00:00"},
        {"SELECT CAST('2020-08-07' AS DATETIME)", "2020-08-07 00:00:00"},
        {"SELECT CAST('20200807 14:05' AS DATETIME)", "2020-08-07 14:05:00"},
        {"SELECT CONVERT(DATETIME, NULL, 104)", "<NULL>"},
        {"SELECT CONVERT(DATETIME, '31.02.2020', 104)", "<error>"},
        {"SELECT CONVERT(DATETIME, 'bugün', 104)", "<error>"},
        {"SELECT CONVERT(DATETIME,'20200807') + 1", "2020-08-08 00:00:00"},
        {"SELECT CONVERT(DATETIME,'20200807') + 0.5", "2020-08-07 12:00:00"},
        {"SELECT CONVERT(NVARCHAR(10), CONVERT(DATETIME, '07.08.2020', 104), 112)", "20200807"},
        // Date-times compared with literals
        {"SELECT COUNT(*) FROM [LOG] WHERE TARIH >= '20200807'", "2"},
        {"SELECT COUNT(*) FROM [LOG] WHERE TARIH BETWEEN '20200801' AND '20200807 23:59:59'", "2"},
        {"SELECT COUNT(*) FROM [LOG] WHERE TARIH NOT BETWEEN '20200801' AND '20200807 23:59:59'", "2"},
        {"SELECT LOGID FROM [LOG] WHERE TARIH = '07.08.2020 18:30:00'", "3"},
        {"SELECT LOGID FROM [LOG] WHERE TARIH < '01.08.2020 00:00:00'", "1"},
        {"SELECT LOGID FROM [LOG] WHERE '20200808' <= TARIH", "4"},
        {"SELECT COUNT(*) FROM [LOG] WHERE TARIH <= '2020-08-01'", "2"},
        {"SELECT COUNT(*) FROM [LOG] WHERE CONVERT(DATETIME, '07.08.2020', 104) < TARIH", "2"},
        {"SELECT COUNT(*) FROM [LOG] WHERE TARIH + 1 > '20200808'", "2"},
        {"SELECT COUNT(*) FROM [LOG] WHERE TARIH > '32.08.2020'", "<error>"},
        {"SELECT LOGID FROM [LOG] WHERE CAST(TARIH AS DATE) = '07.08.2020'", "3"},
        {"SELECT COUNT(*) FROM [LOG] WHERE CONVERT(DATE, TARIH) BETWEEN '20200801' AND '20200807'", "2"},
        // A text column holding a date-shaped code still compares as text.
        {"SELECT ADI FROM DOVIZ WHERE KODU = '20200807'", "kod"},
        // A date-time as a number: days since 1900-01-01, the time of day the fraction
        {"SELECT CAST(TARIH AS FLOAT) FROM [LOG] WHERE LOGID=3", "44048.7708333333"},
        {"SELECT CONVERT(REAL, TARIH) FROM [LOG] WHERE LOGID=2", "44042.0"},
        {"SELECT CONVERT(DECIMAL(18,3), TARIH) FROM [LOG] WHERE LOGID=3", "44048.771"},
        {"SELECT CAST(FLOOR(CAST(TARIH AS FLOAT)) AS DATETIME) FROM [LOG] WHERE LOGID=3", "2020-08-07 00:00:00"},
        {"SELECT CAST(CAST(TARIH AS FLOAT) + 0.25 AS DATETIME) FROM [LOG] WHERE LOGID=2", "2020-08-01 06:00:00"},
        {"SELECT CAST('abc' AS FLOAT)", "<error>"},
        // MONEY and DECIMAL as text keep their scale; FLOAT as the server writes it
        {"SELECT CONVERT(VARCHAR(10), FIYAT) FROM FIYATLAR WHERE KOD='0042'", "12.50"},
        {"SELECT CAST(F.ORAN AS NVARCHAR(20)) FROM FIYATLAR AS F WHERE F.KOD='0042'", "1.500"},
        {"SELECT CONVERT(VARCHAR(10), ADET) FROM FIYATLAR WHERE KOD='0042'", "2.5"},
        // A text column compared with a number compares numbers; a text that is not one
        // is an error
        {"SELECT COUNT(*) FROM KODLAR WHERE KOD = 42", "2"},
        {"SELECT COUNT(*) FROM KODLAR K WHERE 7 = K.KOD", "1"},
        {"SELECT COUNT(*) FROM KODLAR WHERE KOD > 10", "2"},
        {"SELECT COUNT(*) FROM KODLAR WHERE KOD = '42'", "0"},
        {"SELECT COUNT(*) FROM FIYATLAR WHERE KOD = 42", "<error>"},
        // ISNULL takes its first argument's type
        {"SELECT ISNULL(SOYAD, 0) + '-' + KOD FROM FIYATLAR WHERE KOD='0042'", "0-0042"},
        {"SELECT ISNULL(SOYAD, 0) + '-' + KOD FROM FIYATLAR WHERE KOD='ABC'", "Kaya-ABC"},
    };
    // The catalogue, as the connection translates with it.
    const TColumnTypeLookup catalogue = [&db](const QStringList& tables, const QString& column) {
        return SqliteColumnDeclType(db.handle(), tables, column);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tsql);
        const QString sql = TSqlTranslator::toSqlite(QString::fromUtf8(c.tsql), QString(), catalogue);
        std::string error;
        const Rows rows = db.query(sql, &error);
        if (std::string(c.result) == "<error>") {
            EXPECT_NE(error, "") << sql.toStdString();
            continue;
        }
        EXPECT_EQ(error, "") << sql.toStdString();
        ASSERT_EQ(rows.size(), 1u) << sql.toStdString();
        EXPECT_EQ(rows[0].at(0), c.result) << sql.toStdString();
    }
    // As the server's, the error names the text that is not a number.
    std::string error;
    db.query(TSqlTranslator::toSqlite("SELECT COUNT(*) FROM FIYATLAR WHERE KOD = 42", QString(), catalogue), &error);
    EXPECT_NE(error.find("'ABC'"), std::string::npos) << error;
}

TEST(TSqlTranslatorTest, NoOpStatementsAreEmpty)
{
    // The connection skips an empty statement; it must not reach SQLite.
    for (const char* s : {"SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED", "SET TRANSACTION ISOLATION LEVEL SERIALIZABLE",
                          "SET NOCOUNT OFF", "SET DATEFORMAT @fmt", "SET LANGUAGE Turkish", "  -- yalniz yorum\n", ";"})
        EXPECT_TRUE(TSqlTranslator::toSqlite(QString::fromUtf8(s)).isEmpty()) << s;
    // SET ROWCOUNT changes results: it is not dropped.
    EXPECT_EQ(TSqlTranslator::toSqlite("SET ROWCOUNT 10"), QStringLiteral("SET ROWCOUNT 10"));
}

TEST(TSqlTranslatorTest, CacheKeepsDatabasesApart)
{
    TSqlTranslator::clearCache();
    const QString sql = QStringLiteral("SELECT * FROM ZOZIDEDORE..LANGCODE");
    EXPECT_EQ(TSqlTranslator::toSqlite(sql, "ZOZIDEDORE"), QStringLiteral("SELECT * FROM LANGCODE"));
    EXPECT_EQ(TSqlTranslator::toSqlite(sql, "OTEL"), QStringLiteral("SELECT * FROM ZOZIDEDORE.LANGCODE"));
    EXPECT_EQ(TSqlTranslator::toSqlite(sql, "ZOZIDEDORE"), QStringLiteral("SELECT * FROM LANGCODE"));
    EXPECT_EQ(TSqlTranslator::toSqlite(sql), QStringLiteral("SELECT * FROM ZOZIDEDORE.LANGCODE"));
}

TEST(TSqlTranslatorTest, ManyDistinctTextsStillTranslate)
{
    // Texts with literal values differ on every call; the cache must not grow without end
    // nor answer wrongly after it was emptied.
    TSqlTranslator::clearCache();
    for (int i = 0; i < 10000; ++i) {
        const QString sql = QStringLiteral("SELECT TOP 1 * FROM ADISYON WITH (NOLOCK) WHERE FISCOUNTER=0%1").arg(i);
        ASSERT_EQ(TSqlTranslator::toSqlite(sql), QStringLiteral("SELECT * FROM ADISYON WHERE FISCOUNTER=0%1 LIMIT 1").arg(i));
    }
    EXPECT_EQ(TSqlTranslator::toSqlite("SELECT TOP 1 * FROM ADISYON WITH (NOLOCK) WHERE FISCOUNTER=05"),
              QStringLiteral("SELECT * FROM ADISYON WHERE FISCOUNTER=05 LIMIT 1"));
}

// ---------------------------------------------------------------------------------------
// Batches

TEST(TSqlTranslatorBatch, SplitsAtSemicolonsAndGoLines)
{
    struct Case {
        const char* batch;
        QStringList statements;
    };
    const Case cases[] = {
        {"SELECT 1; SELECT 2;", {"SELECT 1", "SELECT 2"}},
        {"SELECT 1\nGO\nSELECT 2\r\n  go  \r\nSELECT 3", {"SELECT 1", "SELECT 2", "SELECT 3"}},
        {"SELECT 1\n\rGO\n\rSELECT 2", {"SELECT 1", "SELECT 2"}},
        {";;  ;\nGO\n", {}},
        {"SELECT 'a;b' AS [x;y], \"p;q\" -- c;d\n; SELECT 2 /* e;\nGO\n f */",
         {"SELECT 'a;b' AS [x;y], \"p;q\" -- c;d", "SELECT 2 /* e;\nGO\n f */"}},
        {"SELECT GO FROM T\nGOTO x\nSELECT 'GO'", {"SELECT GO FROM T\nGOTO x\nSELECT 'GO'"}},
        {"-- yalniz yorum\n;SELECT 1", {"SELECT 1"}},
        {"INSERT INTO T VALUES ((1));INSERT INTO T VALUES (2)", {"INSERT INTO T VALUES ((1))", "INSERT INTO T VALUES (2)"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSqlTranslator::splitBatch(QString::fromUtf8(c.batch)), c.statements) << c.batch;
}

TEST(TSqlTranslatorBatch, TriggerBodyStaysWhole)
{
    const QString batch = QStringLiteral(
        "CREATE TRIGGER TR_ADSSATIR INSTEAD OF UPDATE ON ADSSATIR BEGIN "
        "UPDATE FSSTRARV SET SIP = NEW.SIP WHERE COUNTER = OLD.COUNTER; "
        "UPDATE FSSTRARV SET YAZ = CASE WHEN NEW.YAZ IS NULL THEN 0 ELSE NEW.YAZ END WHERE COUNTER = OLD.COUNTER; END;"
        "SELECT 1");
    const QStringList parts = TSqlTranslator::splitBatch(batch);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_TRUE(parts[0].endsWith(QStringLiteral("END"))) << parts[0].toStdString();
    EXPECT_EQ(parts[1], QStringLiteral("SELECT 1"));

    TestDb db;
    db.exec(parts[0].toStdString());
    db.exec("INSERT INTO ADISYON (FISCOUNTER) VALUES (1); INSERT INTO FSSTRARV (COUNTER, FISCOUNTER, SIP) VALUES (10, 1, 0)");
    db.run("UPDATE ADSSATIR SET SIP=1, YAZ=NULL WHERE COUNTER=10");
    EXPECT_EQ(db.run("SELECT SIP, YAZ FROM FSSTRARV"), (Rows{{"1", "0"}}));
}

TEST(TSqlTranslatorBatch, EachStatementOfABatchTranslates)
{
    TestDb db;
    const QString batch = QStringLiteral(
        "SET NOCOUNT ON\nGO\n"
        "INSERT INTO DOVIZ (KODU,ADI) VALUES (N'TL','TURK LIRASI');\n"
        "INSERT INTO [dbo].[DOVIZ] (KODU,ADI) VALUES (N'USD','DOLAR')\nGO\n"
        "SELECT TOP 1 KODU FROM DOVIZ WITH (NOLOCK) ORDER BY KODU DESC");
    Rows last;
    for (const QString& statement : TSqlTranslator::splitBatch(batch)) {
        const QString sql = TSqlTranslator::toSqlite(statement);
        if (sql.isEmpty())
            continue;
        last = db.run(statement);
    }
    EXPECT_EQ(last, (Rows{{"USD"}}));
}

}  // namespace
