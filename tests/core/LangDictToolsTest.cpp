/*
 * Tests the routines that clean up the LANGDICT table, carry it through XML files and exchange
 * texts with a second database, and then the web translation. A test fills a new database, runs a
 * routine and compares the table as sorted text lines, so a change in a row that should have been
 * left alone shows up too. The difference between NULL and an empty APPNAME matters throughout and
 * is kept visible in those lines. The web tests write a loopback server's URL and a key into the
 * settings first, then look at the request received, the returned text and the log.
 */
#include "ErrorRouter.h"
#include "LangDictTools.h"
#include "LocalHttpServer.h"
#include "ProgramValues.h"
#include "TestDatabase.h"
#include "TestFSDM.h"
#include "XmlRowset.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class LangDictToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fx = std::make_unique<TTestFSDM>();
        fx->db().schemaTable(QStringLiteral("LANGDICT"));
    }
    void TearDown() override { fx.reset(); }
    TZenkoraDB& db() { return *fx->sdm().DBSetup; }

    // A default QVariant is bound as NULL, while "" is stored as an empty text. The tests rely on
    // that difference, above all in app.
    void Row(TZenkoraDB& d, const QVariant& app, int type, const QString& tr, const QVariant& en,
             const QVariant& fr = {}, const QVariant& nl = {})
    {
        d.ExecSql(QStringLiteral("INSERT INTO LANGDICT (APPNAME,[TYPE],TR,EN,FR,NL) VALUES (?,?,?,?,?,?)"),
                  {app, type, tr, en, fr, nl});
    }
    // Every row as "APPNAME|TYPE|TR|EN|FR|NL|NOTE" (NULL as "~"), sorted.
    QStringList Dump(TZenkoraDB& d)
    {
        const TQueryResult r = d.OpenQuery(QStringLiteral("SELECT APPNAME,[TYPE],TR,EN,FR,NL,NOTE FROM LANGDICT"));
        QStringList rows;
        for (const auto& row : r.rows) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << (v.isNull() ? QStringLiteral("~") : v.toString());
            rows << cells.join('|');
        }
        // Makes the comparison independent of the row order, so expected lists must be sorted as
        // well. By character code letters come before "|" and "|" before "~": "POS" rows first,
        // then the empty APPNAME, then NULL.
        rows.sort();
        return rows;
    }

    std::unique_ptr<TTestFSDM> fx;
};

TEST_F(LangDictToolsTest, FixMergesRowsWhoseKeysFoldAlikeKeepingEveryTranslation)
{
    // This row and the next two fold to the key CIKIS, and each brings a translation the others
    // lack, so the merged row has to collect all three.
    Row(db(), "POS", 0, QStringLiteral("Çıkış"), "Exit", {});
    Row(db(), "POS", 0, QStringLiteral("&çıkış "), {}, "Sortie");
    Row(db(), "POS", 0, QStringLiteral("CIKIS"), {}, {}, "Uitgang");
    Row(db(), "POS", 1, QStringLiteral("Çıkış"), "Exit message");       // another type
    Row(db(), {}, 0, QStringLiteral("Çıkış"), "Exit for all");          // another application
    Row(db(), "", 0, QStringLiteral("çıkış"), "Exit empty app");        // "" is not NULL
    Row(db(), "POS", 0, QStringLiteral("Müşteri Adı"), "Customer");

    // Seven rows become five, as only the first three share application, type and key. TR now
    // holds the folded key, and missing texts come back as empty instead of NULL, while a NULL
    // APPNAME stays NULL.
    EXPECT_EQ(LangDictFix(db()), 5);
    EXPECT_EQ(Dump(db()), (QStringList{
                              "POS|0|CIKIS|Exit|Sortie|Uitgang|",
                              "POS|0|MUSTERI ADI|Customer|||",
                              "POS|1|CIKIS|Exit message|||",
                              "|0|CIKIS|Exit empty app|||",
                              "~|0|CIKIS|Exit for all|||",
                          }));
}

TEST_F(LangDictToolsTest, FixFailingHalfwayLeavesTheTableAsItWas)
{
    Row(db(), "POS", 0, QStringLiteral("Kaydet"), "Save");
    Row(db(), "POS", 0, QStringLiteral("kaydet"), {}, "Enregistrer");
    Row(db(), "POS", 0, QStringLiteral("Sil"), "Delete");
    const QStringList before = Dump(db());
    // The second re-inserted row is refused by the database itself.
    db().ExecSql(QStringLiteral("CREATE TRIGGER LD_FAIL BEFORE INSERT ON LANGDICT WHEN NEW.TR = 'SIL' "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The trigger waits for the folded key "SIL", so it can only fire on a row the routine writes
    // back. By then the merged "KAYDET" row has been handled, and all of that must be undone.
    EXPECT_ANY_THROW(LangDictFix(db()));
    // A transaction left open would swallow later work on this connection.
    EXPECT_FALSE(db().InTransaction());
    EXPECT_EQ(Dump(db()), before);
}

TEST_F(LangDictToolsTest, XmlRoundTripKeepsTurkishLettersMarkupAndNullsAndMergesIdempotently)
{
    Row(db(), "ZENKORAV4", 0, QStringLiteral("Şube <Adı> & \"İl\" 'ğüşöç'"), QStringLiteral("Branch <name> & \"city\""));
    Row(db(), {}, 1, QStringLiteral("Kayıt bulunamadı"), "No record", QStringLiteral("Aucun enregistrement"));
    Row(db(), "", 0, QStringLiteral("Boş uygulama"), {});
    QTemporaryDir dir;
    const QString file = dir.path() + "/dict.xml";
    LangDictSaveXml(db(), file);
    // Taken after the export, as the state the merge has to restore.
    const QStringList saved = Dump(db());

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    EXPECT_TRUE(xml.contains("xmlns:s=\"uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882\"")) << xml.constData();
    EXPECT_TRUE(xml.contains("<rs:data>"));
    EXPECT_TRUE(xml.contains("<z:row "));

    // With the table empty, the merge has to insert every row from the file.
    db().ExecSql(QStringLiteral("DELETE FROM LANGDICT"));
    QList<QPair<int, int>> steps;
    EXPECT_EQ(LangDictMergeXml(db(), file, [&](int done, int total) { steps << qMakePair(done, total); }), 3);
    // Progress is reported once per row, after counting it, so it starts at 1 and ends at the
    // total.
    EXPECT_EQ(steps, (QList<QPair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    const QStringList first = Dump(db());
    EXPECT_EQ(first, saved);
    // The second merge must find all three rows again, including those with a NULL and an empty
    // APPNAME; a missed match would add a duplicate.
    LangDictMergeXml(db(), file);
    EXPECT_EQ(Dump(db()), first);
}

TEST_F(LangDictToolsTest, XmlMergeMatchesAppNameBySqlEqualityAndCopiesOnlyKnownFilledColumns)
{
    Row(db(), {}, 0, QStringLiteral("Kapat"), "Close (all)");
    Row(db(), "POS", 0, QStringLiteral("Aç"), "Open", "Ouvrir");
    // The extra column now exists in both the table and the file, so leaving it out cannot be
    // explained by a missing column.
    db().ExecSql(QStringLiteral("ALTER TABLE LANGDICT ADD SECRETCOL VARCHAR(10)"));
    TXmlRowset rowset;
    for (const char* c : {"ID", "APPNAME", "TYPE", "TR", "EN", "FR", "SECRETCOL"})
        rowset.columns << TXmlRowsetColumn{QString::fromLatin1(c)};
    // APPNAME "" must not match the NULL row: it is a row of its own.
    rowset.rows << QMap<QString, QString>{{"ID", "99"}, {"APPNAME", ""}, {"TYPE", "0"}, {"TR", "Kapat"},
                                          {"EN", "Close (empty)"}, {"SECRETCOL", "x"}};
    // An empty FR does not wipe the filled one; EN is replaced; ID and SECRETCOL are not copied.
    rowset.rows << QMap<QString, QString>{{"ID", "1"}, {"APPNAME", "POS"}, {"TYPE", "0"}, {"TR", QStringLiteral("Aç")},
                                          {"EN", "Open!"}, {"FR", ""}, {"SECRETCOL", "y"}};
    QTemporaryDir dir;
    QFile f(dir.path() + "/in.xml");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(WriteXmlRowset(rowset));
    f.close();
    LangDictMergeXml(db(), f.fileName());
    // The "Kapat" row with the NULL application is untouched and the one with an empty APPNAME was
    // added beside it. In the "POS" row EN was replaced and FR kept.
    EXPECT_EQ(Dump(db()), (QStringList{"POS|0|Aç|Open!|Ouvrir|~|~", "|0|Kapat|Close (empty)|~|~|~",
                                       "~|0|Kapat|Close (all)|~|~|~"}));
    // The new row must get its own ID and not the 99 from the file.
    EXPECT_EQ(db().OpenQuery(QStringLiteral("SELECT COUNT(*) FROM LANGDICT WHERE SECRETCOL IS NOT NULL OR ID = 99"))
                  .value(0, 0)
                  .toInt(),
              0);
}

TEST(XmlRowset, RefusesDocumentTypeDeclarationsAndFilesWithoutRowsetData)
{
    // Apart from the document type this is a rowset with data, so the declaration alone must cause
    // the refusal, before the entity could become a TR value.
    const QByteArray withEntity =
        "<?xml version=\"1.0\"?><!DOCTYPE xml [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
        "<xml xmlns:rs=\"urn:schemas-microsoft-com:rowset\" xmlns:z=\"#RowsetSchema\"><rs:data><z:row TR=\"&e;\"/>"
        "</rs:data></xml>";
    EXPECT_THROW(ReadXmlRowset(withEntity), std::runtime_error);
    // This one is well formed but has no rowset data; the next is cut off in the middle of a tag.
    EXPECT_THROW(ReadXmlRowset("<xml><data/></xml>"), std::runtime_error);
    EXPECT_THROW(ReadXmlRowset("<xml"), std::runtime_error);
}

TEST_F(LangDictToolsTest, FromServerFillsOnlyEmptyLocalTextsAndNeverNlOrFa)
{
    TTestDatabase central;
    central.schemaTable(QStringLiteral("LANGDICT"));
    // The central row belongs to "X" and the local one to "POS", yet they must match, so the
    // application plays no part.
    Row(central.setup(), "X", 0, QStringLiteral("Masa"), "Table", "Table FR", "Tafel");
    central.setup().ExecSql(QStringLiteral("UPDATE LANGDICT SET DE = 'Tisch', FA = 'miz'"));
    Row(db(), "POS", 0, QStringLiteral("Masa"), "Desk (mine)", {}, {});
    Row(db(), "POS", 0, QStringLiteral("Yok"), {}, {}, {});
    // These are the IDs of the two local rows, numbered in the order they were inserted.
    const QVariantList ids{1, 2};
    // "Yok" has no central counterpart, so only one row counts as changed.
    EXPECT_EQ(LangDictFromServer(db(), central.setup(), ids), 1);
    const TQueryResult r = db().OpenQuery(QStringLiteral("SELECT EN,FR,DE,NL,FA FROM LANGDICT WHERE ID = 1"));
    EXPECT_EQ(r.value(0, 0).toString(), "Desk (mine)");
    EXPECT_EQ(r.value(0, 1).toString(), "Table FR");
    EXPECT_EQ(r.value(0, 2).toString(), "Tisch");
    // The central row has both NL and FA, and the local ones are empty, but these two columns are
    // not taken over.
    EXPECT_TRUE(r.value(0, 3).isNull());
    EXPECT_TRUE(r.value(0, 4).isNull());
}

TEST_F(LangDictToolsTest, ToServerFillsEmptyCentralTextsAndInsertsMissingRowsWithTrAndTextsOnly)
{
    TTestDatabase central;
    central.schemaTable(QStringLiteral("LANGDICT"));
    Row(central.setup(), "X", 0, QStringLiteral("Masa"), "Table (central)");
    Row(db(), "POS", 0, QStringLiteral("Masa"), "Desk", "Table FR", "Tafel");
    Row(db(), "POS", 1, QStringLiteral("Yeni"), "New");
    // One row is filled up and one is inserted; both count.
    EXPECT_EQ(LangDictToServer(db(), central.setup(), {1, 2}), 2);
    // The central English text wins over "Desk", FR was empty and is filled, and "Tafel" is not
    // sent. The inserted row gets neither application nor type.
    EXPECT_EQ(Dump(central.setup()), (QStringList{"X|0|Masa|Table (central)|Table FR|~|~", "~|~|Yeni|New|~|~|~"}));
}

// --- Web translation against a loopback server -------------------------------------------

class WebTranslateTest : public LangDictToolsTest {
protected:
    void SetUp() override
    {
        // The base creates the database that the settings below are written to, so it has to run
        // first.
        LangDictToolsTest::SetUp();
        fx->db().schemaTable(QStringLiteral("CONFIG"));
        fx->setting("Language", "Web Ceviri URL", server.url("/language/translate/v2"));
        fx->setting("Language", "Web Ceviri Anahtari", "S3cr#t+key");
        // The log checks need the log to be on: with an empty log, the tests for an absent key
        // would pass without proving anything.
        Program().SqlDebugOn = true;
        TSqlLog::Instance().Clear();
    }
    void TearDown() override
    {
        // The flag and the log are shared by the whole process and would otherwise reach the next
        // test.
        Program().SqlDebugOn = false;
        TSqlLog::Instance().Clear();
        LangDictToolsTest::TearDown();
    }
    TLocalHttpServer server;
};

TEST_F(WebTranslateTest, SendsTheTextFullyEncodedAndDecodesTheJsonReply)
{
    // The reply carries JSON escapes for quotes, for é and for a line end, which must all come
    // back decoded.
    server.setResponse({200, "application/json; charset=utf-8",
                        R"({"data":{"translations":[{"translatedText":"igusoc \"&#+=?\" \u00e9\n"}]}})", {}});
    EXPECT_EQ(WebTranslate(QStringLiteral("ığüşöç &#+=?"), "tr", "en"), QStringLiteral("igusoc \"&#+=?\" é\n"));
    ASSERT_EQ(server.requests().size(), 1);
    const auto req = server.requests().first();
    EXPECT_EQ(req.method, "GET");
    // A bare "+" can be read as a blank in a query and "#" would cut off the rest, so both must be
    // encoded in the key and in the text. Letters go as UTF-8 bytes: "ı" becomes %C4%B1.
    EXPECT_EQ(req.path, "/language/translate/v2?format=text&key=S3cr%23t%2Bkey&source=tr&target=en"
                        "&q=%C4%B1%C4%9F%C3%BC%C5%9F%C3%B6%C3%A7%20%26%23%2B%3D%3F");
    const QString log = TSqlLog::Instance().Lines().join('\n');
    EXPECT_TRUE(log.contains("q=%C4%B1")) << log.toStdString();
    // The logged request keeps its text but loses the key, both the value and the parameter name.
    EXPECT_FALSE(log.contains("S3cr")) << log.toStdString();
    EXPECT_FALSE(log.contains("key=")) << log.toStdString();
}

TEST_F(WebTranslateTest, FailuresGiveAnEmptyTextAndKeepTheKeyOutOfTheLog)
{
    // Three ways to fail: an HTTP error, valid JSON without a translation, and a reply that is not
    // JSON.
    const TLocalHttpServer::Response cases[] = {
        {403, "application/json", R"({"error":{"message":"bad key"}})", {}},
        {200, "application/json", R"({"data":{"translations":[]}})", {}},
        {200, "text/html", "<html>not json</html>", {}},
    };
    for (const auto& c : cases) {
        server.setResponse(c);
        EXPECT_EQ(WebTranslate("Masa", "tr", "en"), QString()) << c.body.constData();
    }
    const QString log = TSqlLog::Instance().Lines().join('\n');
    EXPECT_TRUE(log.contains("HTTP 403")) << log.toStdString();
    EXPECT_FALSE(log.contains("S3cr")) << log.toStdString();

    fx->setting("Language", "Web Ceviri URL", "");
    // Drops the requests of the loop above, so the empty list below speaks for the last call only:
    // without a URL nothing is sent.
    server.clearRequests();
    EXPECT_EQ(WebTranslate("Masa", "tr", "en"), QString());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(WebTranslateTest, AServerThatNeverAnswersEndsInTime)
{
    server.setHandler([](const TLocalHttpServer::Request&) {
        // Sleeps longer than the 17 seconds allowed below, so the test passes only if the caller
        // gives up by itself.
        std::this_thread::sleep_for(std::chrono::seconds(20));
        return TLocalHttpServer::Response{200, "application/json", "{}", {}};
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WebTranslate("Masa", "tr", "en"), QString());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(17));
}

} // namespace
