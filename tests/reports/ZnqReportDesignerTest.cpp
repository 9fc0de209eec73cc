/*
 * Checks how a report definition is built, stored, loaded, copied and sent to a central store,
 * mostly through TZnqReportDesigner. The first tests cover text conversion, macro expansion, RPR
 * import and GUID parsing, and use no report table. The TEST_F cases share a store fixture: they
 * save through one designer and then read the row back by plain SQL or through a second designer,
 * so what is compared comes from the database and not from memory. Where a call may prompt or
 * report an error, a TPromptAnsweringSink must exist before that call, because it supplies the
 * answers and collects the messages.
 */
#include "ReportStoreFixture.h"

#include "DDSet.h"
#include "FrxDDSetAdapter.h"
#include "GridModel.h"
#include "StatementRecorder.h"

#include <gtest/gtest.h>

namespace {

QByteArray allBytes()
{
    // The values run from 0 to 255, so the array starts with a zero byte and ends with bytes above
    // 0x7F. A conversion that stopped at the first zero or dropped the high bit would fail on it.
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(char(i));
    return b;
}

TEST(ReportDesignCodec, EveryByteSurvivesTheTextColumnForm)
{
    const QByteArray bytes = allBytes();
    const QString text = DesignBytesToText(bytes);
    // One character per byte is the rule: 256 bytes give 256 characters, with the zero byte
    // counted too. A multi-byte encoding would give a different length and could not be turned
    // back byte for byte.
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(DesignTextToBytes(text), bytes);
    // Turkish letters are the code page's own.
    EXPECT_EQ(DesignBytesToText(QByteArray("\xDE\xF0\xFD")), QString::fromUtf8("Şğı"));
    EXPECT_EQ(DesignTextToBytes(QString::fromUtf8("a€")), QByteArray("a\x80"));
    // A character outside the code page turns into a question mark, so only text that came from
    // bytes is sure to survive the way back.
    EXPECT_EQ(DesignTextToBytes(QString::fromUtf8("a✓b")), QByteArray("a?b"));
}

TEST(ReportMacro, BusinessDateReplacements)
{
    const QString s = "(SELECT MAX(P.TARIH) FROM PTARIH AS P)";
    // BUGUN is replaced when it directly follows =, >=, <, an opening bracket or a comma, and
    // double quotes around it disappear with it. A blank before it, apostrophes around it or lower
    // case leave the text as it was.
    const struct {
        QString in, out;
    } cases[] = {
        {"WHERE TARIH=BUGUN", "WHERE TARIH=" + s},
        {"WHERE TARIH>=BUGUN AND T<BUGUN", "WHERE TARIH>=" + s + " AND T<" + s},
        {"WHERE TARIH IN (BUGUN)", "WHERE TARIH IN (" + s + ")"},
        {"DATEADD(d,-1,BUGUN)", "DATEADD(d,-1," + s + ")"},
        {"WHERE TARIH=\"BUGUN\"", "WHERE TARIH=" + s},
        {"WHERE TARIH = BUGUN", "WHERE TARIH = BUGUN"},
        {"WHERE TARIH='BUGUN'", "WHERE TARIH='BUGUN'"},
        {"WHERE TARIH=bugun", "WHERE TARIH=bugun"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExpandBugunMacro(c.in), c.out) << c.in.toStdString();
        // Expanding twice must equal expanding once. This holds because the inserted subquery
        // contains PTARIH and TARIH but not BUGUN, so a second pass finds nothing to replace.
        EXPECT_EQ(ExpandBugunMacro(ExpandBugunMacro(c.in)), c.out) << "twice: " << c.in.toStdString();
    }
}

TEST(ReportRprImport, SevenLineFileGivesSqlTitleAndTwoColumns)
{
    TReportsEnv env;
    // The dash line sets the columns: 14 characters from position 0 and 10 from position 15. The
    // heading line above it gives the captions and the line below it the field names.
    const QByteArray file = "SELECT * FROM CARI ORDER BY ADI\r\n"
                            "1\r\n"
                            "CARI LISTESI\r\n"
                            "R A P O R U\r\n"
                            "CARI ADI       TUTAR\r\n"
                            "-------------- ----------\r\n"
                            "[CARIADI:14]   [~TUTAR:10]\r\n";
    env.writeFile("RPR/CARI.RPR", file);
    auto d = TZnqReportDesigner::CreateNewReportFromRprFile(5, env.app("RPR/CARI.RPR"), QString());
    ASSERT_TRUE(d);
    // The statement is cut where ORDER BY begins, and the blank before it stays. Of the two title
    // lines the later one becomes the caption.
    EXPECT_EQ(d->ReportSql(), "SELECT * FROM CARI ");
    EXPECT_EQ(d->ReportCaption(), "R A P O R U");
    EXPECT_EQ(d->RprName(), "CARI.RPR");
    EXPECT_TRUE(d->isNew());
    EXPECT_TRUE(d->isDesigned());
    EXPECT_EQ(d->Aktif_Modul, 5);
    EXPECT_FALSE(d->ReportId().isNull());
    const QByteArray expected = "\xEF\xBB\xBF"
                                "[CARIADI]\r\nIndex=1\r\nID=2\r\nCaption=CARI ADI\r\nFieldName=CARIADI\r\nVisible=1\r\n"
                                "[TUTAR]\r\nIndex=7\r\nID=8\r\nCaption=TUTAR\r\nFieldName=TUTAR\r\nVisible=1\r\n";
    EXPECT_EQ(d->GridDesign(), expected);
}

TEST(ReportRprImport, RuleLinesAndFieldMarks)
{
    // Two blanks between the dash groups shift the second column one place to the right.
    auto shifted = TZnqReportDesigner::ParseRprLines(
        {"SELECT 1", "AD    KOD", "----  ---", "[AD]  [KOD]"});
    // Only one blank is counted after the four dashes, so the second column starts at 5 and not at
    // 6. Its three characters are " KO" in the heading and " [K" in the field line, which leaves
    // KO and K. Two sections of six lines make 12, and entries 9 and 10 are the second section's
    // caption and field name.
    ASSERT_EQ(shifted.layout.size(), 12);
    EXPECT_EQ(shifted.layout[4], "FieldName=AD");
    EXPECT_EQ(shifted.layout[10], "FieldName=K");
    EXPECT_EQ(shifted.layout[9], "Caption=KO");

    // The marks before the name and the width after it are not part of the field.
    auto marks = TZnqReportDesigner::ParseRprLines({"select x order by y", "A", "----------", "^+[SAYI:5]"});
    // ORDER BY is found in lower case as well.
    EXPECT_EQ(marks.sql, "select x ");
    ASSERT_EQ(marks.layout.size(), 6);
    EXPECT_EQ(marks.layout[0], "[SAYI]");
    EXPECT_EQ(marks.layout[3], "Caption=A");

    // A column with nothing under it gives no section; a file without rule lines no layout.
    EXPECT_TRUE(TZnqReportDesigner::ParseRprLines({"SELECT 1", "--- ---", ""}).layout.isEmpty());
    EXPECT_TRUE(TZnqReportDesigner::ParseRprLines({"SELECT 1", "Satış Raporu"}).layout.isEmpty());
    EXPECT_EQ(TZnqReportDesigner::ParseRprLines({"SELECT 1", "Satış Raporu"}).caption, QString::fromUtf8("Satış Raporu"));
}

TEST(ReportRprImport, CancelledOrForeignChoiceGivesNothing)
{
    TReportsEnv env;
    TPromptAnsweringSink sink;   // no answers: the chooser is cancelled
    // An empty path opens the file chooser. Cancelling it is a normal outcome and gives a null
    // pointer, while a path to a file that does not exist throws.
    EXPECT_FALSE(TZnqReportDesigner::CreateNewReportFromRprFile(1, QString(), QString()));
    EXPECT_THROW(TZnqReportDesigner::CreateNewReportFromRprFile(1, env.app("RPR/YOK.RPR"), QString()), EReportError);
    // The file has to exist here, so that the exception can come only from the GUID text in the
    // third argument.
    env.writeFile("RPR/A.RPR", "SELECT 1\r\n");
    EXPECT_THROW(TZnqReportDesigner::CreateNewReportFromRprFile(1, env.app("RPR/A.RPR"), "not-a-guid"),
                 EReportGuidError);
}

TEST(ReportGuids, ParsingRefusesEverythingButTheTwoForms)
{
    const QString g = "{0F8FAD5B-D9CB-469F-A165-70867728950E}";
    // Both accepted forms, with braces or without, end up as upper case in braces, and blanks
    // around the text are dropped. Comparing GUIDs as text relies on this single form.
    EXPECT_EQ(NormalReportGuidText(g), g);
    EXPECT_EQ(NormalReportGuidText(" 0f8fad5b-d9cb-469f-a165-70867728950e "), g);
    // Empty text means the zero GUID only in this function; ParseReportGuid throws on it, as the
    // list below shows.
    EXPECT_EQ(ParseReportGuidOrZero(""), QUuid());
    EXPECT_EQ(ZeroReportGuidText(), "{00000000-0000-0000-0000-000000000000}");
    // The whole text must match. Refused are extra text after the closing brace, missing dashes, a
    // digit too few, round brackets, empty text and a character that is not a hex digit.
    for (const char* bad : {"{0F8FAD5B-D9CB-469F-A165-70867728950E}' OR '1'='1", "0F8FAD5BD9CB469FA16570867728950E",
                            "{0F8FAD5B-D9CB-469F-A165-70867728950}", "(0F8FAD5B-D9CB-469F-A165-70867728950E)", "",
                            "{GF8FAD5B-D9CB-469F-A165-70867728950E}"})
        EXPECT_THROW(ParseReportGuid(bad), EReportGuidError) << bad;
    const QString fresh = ReportGuidText(NewReportGuid());
    // 32 hex digits, 4 dashes and 2 braces make 38.
    EXPECT_EQ(fresh.size(), 38);
    EXPECT_EQ(fresh, fresh.toUpper());
}

// GoogleTest builds a new object of this class for each TEST_F, so fx is set up again every time.
// The row counts in the tests rely on starting without report rows.
class ReportDesigner : public ::testing::Test {
protected:
    TReportStoreFixture fx;
};

TEST_F(ReportDesigner, SaveInsertsThenUpdatesTheSameRow)
{
    auto d = TZnqReportDesigner::CreateNewReport(7, "Satışlar", QString());
    d->SetCnn(FSDM->DB);
    d->SetCnnList(FSDM->DB);
    d->SetReportSql("SELECT * FROM STOK");
    d->SetKeyFields("KODU");
    d->SetDefaultReportType(TZnqReportTypes::tznqRTExcel);
    d->SaveReport();
    // A successful save clears both flags. The cleared new flag is what sends the next save to the
    // existing row instead of inserting another.
    EXPECT_FALSE(d->isNew());
    EXPECT_FALSE(d->isDesigned());
    const QString guid = d->ReportIdText();
    EXPECT_EQ(fx.count("SELECT COUNT(*) FROM ZOZIDEDORE..RT_REPORTS"), 1);
    // The row's number is kept for comparison after the second save. If it stays the same, the row
    // was updated in place and not deleted and added again.
    const QVariant id = fx.value("SELECT REPORTID FROM ZOZIDEDORE..RT_REPORTS WHERE GUID = ?", {guid});
    EXPECT_FALSE(id.isNull());

    d->SetReportCaption("Satışlar 2");
    EXPECT_TRUE(d->isDesigned());
    d->SaveReport();
    EXPECT_EQ(fx.count("SELECT COUNT(*) FROM ZOZIDEDORE..RT_REPORTS"), 1);
    TQueryResult r = fx.db().OpenQuery(
        "SELECT TITLE, REPORTID, REPORTTYPE, MODULEID, DEFAULTFORMAT, KEYFIELDS, MASTERGUID, ORDERNO FROM "
        "ZOZIDEDORE..RT_REPORTS");
    EXPECT_EQ(r.value(0, "TITLE").toString(), QString::fromUtf8("Satışlar 2"));
    EXPECT_EQ(r.value(0, "REPORTID"), id);
    EXPECT_EQ(r.value(0, "REPORTTYPE").toInt(), 1);
    EXPECT_EQ(r.value(0, "MODULEID").toInt(), 7);
    EXPECT_EQ(r.value(0, "DEFAULTFORMAT").toInt(), 5);
    EXPECT_EQ(r.value(0, "KEYFIELDS").toString(), "KODU");
    // A report without a parent gets the zero GUID as text, not NULL, whereas an order number that
    // was not set stays NULL.
    EXPECT_EQ(r.value(0, "MASTERGUID").toString(), ZeroReportGuidText());
    EXPECT_TRUE(r.value(0, "ORDERNO").isNull());

    // Deleted meanwhile: the setup database refuses, nothing is added back.
    fx.db().ExecSql("DELETE FROM ZOZIDEDORE..RT_REPORTS");
    try {
        d->SaveReport();
        FAIL() << "saved a deleted row";
    } catch (const EReportError& e) {
        EXPECT_EQ(e.message(), "Rapor yüklemedi. (Rapor Yok)");
    }
    EXPECT_EQ(fx.count("SELECT COUNT(*) FROM ZOZIDEDORE..RT_REPORTS"), 0);

    // Marked as new, the save no longer needs an existing row, so it is the module number -1 that
    // makes it throw. The count shows that this happens without leaving a row behind.
    d->Aktif_Modul = -1;
    d->SetNew(true);
    EXPECT_THROW(d->SaveReport(), EReportError);
    EXPECT_EQ(fx.count("SELECT COUNT(*) FROM ZOZIDEDORE..RT_REPORTS"), 0);
}

TEST_F(ReportDesigner, DesignStreamsFollowTheTenByteRule)
{
    const QByteArray all = allBytes();
    // The sizes lie on both sides of the limit: 9 bytes are stored as NULL and 10 are kept. The
    // 256-byte case also sends every byte value through the text columns.
    const struct {
        int size;
        bool stored;
    } cases[] = {{0, false}, {9, false}, {10, true}, {256, true}};
    for (const auto& c : cases) {
        auto d = TZnqReportDesigner::CreateNewReport(7, "R", QString());
        d->SetCnn(FSDM->DB);
        d->SetCnnList(FSDM->DB);
        // The short samples start at 0x75, so the 10-byte one runs from 0x75 to 0x7E.
        const QByteArray bytes = c.size == 256 ? all : all.mid(0x75, c.size);
        d->GridDesign() = bytes;
        d->FastReportDesign() = bytes;
        d->PreviewDesign() = bytes;
        d->PivotDesign() = bytes;
        d->SaveReport();
        const QString guid = d->ReportIdText();
        // The columns are checked in the table itself, because after a load NULL and an empty
        // stream would both look like an empty array.
        for (const char* column : {"GRIDDESIGN", "FRDESIGN", "PAGEDESIGN", "PIVOTDESIGN"})
            EXPECT_EQ(fx.value(QString("SELECT %1 FROM ZOZIDEDORE..RT_REPORTS WHERE GUID = ?").arg(column), {guid})
                          .isNull(),
                      !c.stored)
                << column << " " << c.size;
        auto back = fx.designer();
        ASSERT_TRUE(back->LoadReport(guid, false));
        const QByteArray expected = c.stored ? bytes : QByteArray();
        EXPECT_EQ(back->GridDesign(), expected) << c.size;
        EXPECT_EQ(back->FastReportDesign(), expected) << c.size;
        EXPECT_EQ(back->PreviewDesign(), expected) << c.size;
        EXPECT_EQ(back->PivotDesign(), expected) << c.size;
    }
}

TEST_F(ReportDesigner, EmptyMasterGuidLoadsAsZeroAndSavesAsZeroText)
{
    const QString guid = fx.saveNew("R", "SELECT 1");
    fx.db().ExecSql("UPDATE ZOZIDEDORE..RT_REPORTS SET MASTERGUID = '' WHERE GUID = ?", {guid});
    auto d = fx.designer();
    ASSERT_TRUE(d->LoadReport(guid, false));
    EXPECT_TRUE(d->MasterGuid().isNull());
    // Nothing was changed since the load, yet the save still writes the row and so replaces the
    // empty parent text with the zero GUID.
    d->SaveReport();
    EXPECT_EQ(fx.value("SELECT MASTERGUID FROM ZOZIDEDORE..RT_REPORTS WHERE GUID = ?", {guid}).toString(),
              ZeroReportGuidText());
}

TEST_F(ReportDesigner, FailedLoadKeepsNothingOfTheNewRow)
{
    const QString a = fx.saveNew("A", "SELECT 'A'");
    const QString b = fx.saveNew("B", "SELECT 'B'");
    // B's parent text is broken: reading its row fails part-way.
    fx.db().ExecSql("UPDATE ZOZIDEDORE..RT_REPORTS SET MASTERGUID = 'bozuk' WHERE GUID = ?", {b});
    auto d = fx.designer();
    ASSERT_TRUE(d->LoadReport(a, false));
    // This unsaved edit shows that a failed load leaves even changes in memory alone, not just the
    // values last read from the table.
    d->SetReportSql("SELECT 'A2'");
    TPromptAnsweringSink sink;
    // A row that cannot be read gives false and one message, not an exception. The message quotes
    // the text that could not be parsed.
    EXPECT_FALSE(d->LoadReport(b, false));
    ASSERT_EQ(sink.count(), 1);
    EXPECT_TRUE(sink.lastText().contains("bozuk"));
    EXPECT_EQ(d->ReportIdText(), a);
    EXPECT_EQ(d->ReportSql(), "SELECT 'A2'");
    EXPECT_EQ(d->ReportCaption(), "A");
    // The save must still go to A. Had the failed load already taken over B's GUID, this would
    // write A's SQL into B's row, which is why both rows are checked.
    d->SaveReport();
    EXPECT_EQ(fx.value("SELECT SQL FROM ZOZIDEDORE..RT_REPORTS WHERE GUID = ?", {a}).toString(), "SELECT 'A2'");
    EXPECT_EQ(fx.value("SELECT SQL FROM ZOZIDEDORE..RT_REPORTS WHERE GUID = ?", {b}).toString(), "SELECT 'B'");

    // No row: the documented message, the earlier content stays and is marked unchanged.
    d->SetReportSql("SELECT 'A3'");
    EXPECT_FALSE(d->LoadReport(ReportGuidText(NewReportGuid()), false));
    EXPECT_EQ(sink.lastText(), "Rapor yüklemedi. (Rapor Yok)");
    EXPECT_EQ(d->ReportIdText(), a);
    EXPECT_FALSE(d->isDesigned());
}

TEST_F(ReportDesigner, HostileGuidTextIsRefusedBeforeAnyStatement)
{
    const QString a = fx.saveNew("A", "SELECT 1");
    auto d = fx.designer();
    // The recorder starts after saveNew, so the insert of the test row is not among the statements
    // counted below.
    TStatementRecorder rec(fx.db());
    TPromptAnsweringSink sink;
    EXPECT_FALSE(d->LoadReport(a + "' OR '1'='1", false));
    EXPECT_EQ(rec.countMatching("RT_REPORTS"), 0);
    ASSERT_EQ(sink.count(), 1);
    EXPECT_TRUE(sink.lastText().contains(QString::fromUtf8("geçerli bir GUID değil")));
    EXPECT_TRUE(d->ReportId().isNull());

    // The text goes as a parameter: the statement holds no GUID of its own.
    ASSERT_TRUE(d->LoadReport(a.toLower(), true));
    const QStringList loads = rec.matching("Rapor yükle");
    ASSERT_EQ(loads.size(), 1);
    // Position 1 skips the opening brace, so the eight characters are the first group of the GUID.
    EXPECT_FALSE(loads.first().contains(a.mid(1, 8), Qt::CaseInsensitive));
    EXPECT_TRUE(loads.first().startsWith(QString::fromUtf8("--- Rapor yükle toplam 1 kayıt \rSELECT TITLE,")));
}

TEST_F(ReportDesigner, ViewsAreWrittenOnlyByADefinitionLoadedForRunning)
{
    const QString guid = fx.saveNew("R", "SELECT 1");
    const QByteArray view = "GÖRÜNÜM-1-0123456789";
    auto run = fx.designer();
    ASSERT_TRUE(run->LoadReport(guid, true));
    run->Preview(2) = view;
    run->SetPreviewCaption(2, "Özet");
    run->SaveReport();
    EXPECT_EQ(fx.value("SELECT VIEW2_TITLE FROM ZOZIDEDORE..RT_REPORTS").toString(), QString::fromUtf8("Özet"));

    auto design = fx.designer();
    ASSERT_TRUE(design->LoadReport(guid, false));
    // A definition loaded with false does not read the views, so they are empty in memory although
    // the table holds them. Its save must leave the view columns out, or it would overwrite the
    // stored view with nothing.
    EXPECT_TRUE(design->Preview(2).isEmpty());
    design->SetReportSql("SELECT 2");
    design->SaveReport();
    auto again = fx.designer();
    ASSERT_TRUE(again->LoadReport(guid, true));
    EXPECT_EQ(again->Preview(2), view);
    EXPECT_EQ(again->PreviewCaption(2), QString::fromUtf8("Özet"));
    EXPECT_EQ(again->ReportSql(), "SELECT 2");
}

TEST_F(ReportDesigner, LookupByRprNameBindsTheName)
{
    auto d = TZnqReportDesigner::CreateNewReport(7, "R", QString());
    d->SetCnn(FSDM->DB);
    d->SetCnnList(FSDM->DB);
    // The apostrophe would end a quoted SQL literal early, so the save and the lookup work only if
    // the name travels as a parameter.
    d->SetRprName("O'NEIL.RPR");
    d->SetReportSql("SELECT 'X'");
    d->SaveReport();
    auto found = TZnqReportDesigner::GetByRprName(7, FSDM->DB, "O'NEIL.RPR", "ZOZIDEDORE", true);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->ReportIdText(), d->ReportIdText());
    EXPECT_EQ(found->ReportSql(), "SELECT 'X'");
    EXPECT_TRUE(found->ForPreview());
    EXPECT_FALSE(TZnqReportDesigner::GetByRprName(7, FSDM->DB, "YOK.RPR", "ZOZIDEDORE", false));
    // SQL cannot bind a database name as a parameter, so text that is not a plain name is refused
    // with an exception. An unknown report name, in contrast, just gives a null pointer.
    EXPECT_THROW(TZnqReportDesigner::GetByRprName(7, FSDM->DB, "X", "ZOZIDEDORE;DROP", false), EReportError);
}

TEST_F(ReportDesigner, MaintenanceCreatesOnlyWhatIsMissing)
{
    // One row in each table is there before the maintenance runs. Unchanged counts show that
    // existing tables are neither recreated nor emptied.
    fx.db().ExecSql("INSERT INTO ZOZIDEDORE..RT_USERRIGHTS (USERCODE, RIGHTS, REPORTID) VALUES ('G', 0, 1)");
    fx.saveNew("R", "SELECT 1");
    EXPECT_NO_THROW(TZnqReportDesigner::DBBakim(FSDM->DB));
    EXPECT_EQ(fx.count("SELECT COUNT(*) FROM ZOZIDEDORE..RT_USERRIGHTS"), 1);
    EXPECT_EQ(fx.count("SELECT COUNT(*) FROM ZOZIDEDORE..RT_REPORTS"), 1);
    // The GUID stays unique on the embedded engine too.
    const QString g = fx.value("SELECT GUID FROM ZOZIDEDORE..RT_REPORTS").toString();
    EXPECT_THROW(fx.db().ExecSql("INSERT INTO ZOZIDEDORE..RT_REPORTS (GUID) VALUES (?)", {g}), EDatabaseError);

    // The server's creation text: one column a line, each line ended by a carriage return.
    const QString sql = RtReportsCreateSql();
    EXPECT_TRUE(sql.startsWith("CREATE TABLE ZOZIDEDORE..[RT_REPORTS](\r[KULLANICI_ID] [int] NULL,\r"));
    EXPECT_TRUE(sql.contains("\r[REPORTID] [int] IDENTITY(1,1) NOT NULL,\r"));
    EXPECT_TRUE(sql.endsWith(") ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]\r"));
    EXPECT_FALSE(sql.contains('\n'));
    EXPECT_TRUE(RtUserRightsCreateSql().contains("CONSTRAINT [PK_RT_USERRIGHTS] PRIMARY KEY CLUSTERED"));
}

TEST_F(ReportDesigner, UploadNeedsTheAccessCodeAndLeavesTheLocalDefinitionAsItWas)
{
    auto d = TZnqReportDesigner::CreateNewReport(7, "Merkez", QString());
    d->SetCnn(FSDM->DB);
    d->SetCnnList(FSDM->DB);
    d->SetReportSql("SELECT 1");
    d->SaveReport();
    d->SetReportSql("SELECT 2");   // unsaved change
    // Counts the rows straight on the central connection, without using the designer whose
    // connection settings are being tested.
    auto centralRows = [&] { return fx.central->OpenQuery("SELECT COUNT(*) FROM RT_REPORTS").value(0, 0).toInt(); };

    {
        // Each block has its own sink, so answers and messages of one attempt cannot leak into the
        // next.
        TPromptAnsweringSink sink;
        sink.texts << "1234";
        d->SaveReportToDorsaServer();
        EXPECT_EQ(sink.dialogs, QStringList{QString::fromUtf8("Rapor Şifresi")});
        ASSERT_EQ(sink.echo.size(), 1);
        EXPECT_EQ(sink.echo.first(), QLineEdit::Password);
        EXPECT_EQ(sink.lastText(), QString::fromUtf8("Hatalı şifre girildi!"));
        EXPECT_EQ(centralRows(), 0);
        EXPECT_FALSE(d->isThereServerCopy());
    }
    {
        TPromptAnsweringSink sink;
        sink.texts << "8563";
        d->SaveReportToDorsaServer();
        EXPECT_EQ(sink.count(), 0);
        EXPECT_EQ(centralRows(), 1);
        // The central row holds the unsaved text, so the upload sends what is in memory and not
        // what the local table holds.
        EXPECT_EQ(fx.central->OpenQuery("SELECT SQL FROM RT_REPORTS").value(0, 0).toString(), "SELECT 2");
        EXPECT_TRUE(d->isThereServerCopy());
        EXPECT_EQ(d->Cnn(), FSDM->DB);
        EXPECT_EQ(d->DBName(), "ZOZIDEDORE");
        EXPECT_FALSE(d->isNew());
        // The changed flag stays set because the local row still has the old SQL; an upload does
        // not replace a local save.
        EXPECT_TRUE(d->isDesigned());
    }
    {
        // The code is a setting.
        fx.env.env->setting("Sistem", "Rapor Sunucu Gonderme Sifresi", "S3cret");
        TPromptAnsweringSink sink;
        sink.texts << "8563";
        d->SaveReportToDorsaServer();
        EXPECT_EQ(sink.lastText(), QString::fromUtf8("Hatalı şifre girildi!"));
    }
    {
        // A failing upload: the error reaches the caller, the local state is restored.
        fx.central->ExecSql("DROP TABLE RT_REPORTS");
        // The flag is false at this point. Setting it to true makes the check after the failure
        // meaningful, since a value merely reset to false would show up.
        d->SetNew(true);
        TPromptAnsweringSink sink;
        sink.texts << "S3cret";
        EXPECT_THROW(d->SaveReportToDorsaServer(), EDatabaseError);
        EXPECT_EQ(d->Cnn(), FSDM->DB);
        EXPECT_EQ(d->DBName(), "ZOZIDEDORE");
        EXPECT_TRUE(d->isNew());
        EXPECT_TRUE(d->isDesigned());
    }
    // The next local save writes the setup database as before.
    d->SetNew(false);
    d->SaveReport();
    EXPECT_EQ(fx.value("SELECT SQL FROM ZOZIDEDORE..RT_REPORTS").toString(), "SELECT 2");
}

TEST_F(ReportDesigner, CentralStoreAppendsARowItDoesNotHold)
{
    auto d = TZnqReportDesigner::CreateNewReport(7, "R", QString());
    d->SetCnn(FSDM->DB);
    d->SetCnnList(FSDM->DB);
    // The database name decides the target: with this one the save lands in fx.central although
    // the connection set above is the local one.
    d->SetDBName("STD_REPORTS");
    d->SetNew(false);   // known locally, missing centrally
    d->SaveReport();
    EXPECT_EQ(fx.central->OpenQuery("SELECT COUNT(*) FROM RT_REPORTS").value(0, 0).toInt(), 1);
    // The second save finds the row the first one appended and updates it, so the count stays at
    // 1. In the setup database a missing row is an error instead.
    d->SaveReport();
    EXPECT_EQ(fx.central->OpenQuery("SELECT COUNT(*) FROM RT_REPORTS").value(0, 0).toInt(), 1);
}

TEST_F(ReportDesigner, CopyTakesStreamsOnlyWhenTheSourceHasMoreThanTenBytes)
{
    auto src = TZnqReportDesigner::CreateNewReport(3, "Kaynak", QString());
    src->SetReportSql("SELECT 1");
    // Twelve bytes are enough to be copied. The limit is one higher than for saving, where exactly
    // ten bytes are already stored.
    src->GridDesign() = "0123456789AB";
    src->FastReportDesign() = "0123456789";   // exactly ten: not copied
    TZnqReportDesigner dst;
    dst.FastReportDesign() = "kendi";
    dst.SetPreviewCaption(1, "Kendi");
    dst.CopyFrom(*src);
    // The copy keeps the source's GUID, so both objects stand for the same report row.
    EXPECT_EQ(dst.ReportId(), src->ReportId());
    EXPECT_EQ(dst.ReportSql(), "SELECT 1");
    EXPECT_EQ(dst.Aktif_Modul, 3);
    EXPECT_TRUE(dst.isNew());
    EXPECT_EQ(dst.GridDesign(), "0123456789AB");
    EXPECT_EQ(dst.FastReportDesign(), "kendi");
    EXPECT_EQ(dst.PreviewCaption(1), "Kendi");
}

TEST_F(ReportDesigner, DataQueryRunsTheRawSqlAndLookupsAreNamed)
{
    const QString guid = fx.saveNew("R", "SELECT 'BUGUN' AS A, 2 AS B");
    auto d = fx.designer();
    ASSERT_TRUE(d->LoadReport(guid, true));
    d->PrepareAdoQuery();
    // The query and the dataset adapter give access to the same result row, so one column is read
    // through each.
    EXPECT_EQ(d->AdoQuery()->FieldByName("A")->AsString(), "BUGUN");
    EXPECT_EQ(d->FRDataSet()->FieldValue("B").toInt(), 2);

    TDDSet* q = nullptr;
    TDatasetTableModel* ds = nullptr;
    // Both pointers are passed by reference and filled in. The objects are named with the prefixes
    // Q_ and DS_, and the model is already tied to the query.
    d->CreateDataset(q, ds, "STOK");
    ASSERT_TRUE(q && ds);
    EXPECT_EQ(q->objectName(), "Q_STOK");
    EXPECT_EQ(ds->objectName(), "DS_STOK");
    EXPECT_EQ(ds->DataSet(), q);
    TDDSet* q2 = nullptr;
    TDatasetTableModel* ds2 = nullptr;
    d->CreateDataset(q2, ds2, "STOK");
    // A repeated name returns the objects made earlier instead of new ones, so callers may ask for
    // the same lookup more than once.
    EXPECT_EQ(q2, q);
    EXPECT_EQ(ds2, ds);
    EXPECT_EQ(d->FindDataSetByName("Q_STOK"), q);
    // The search by name is case-sensitive and gives a null pointer when nothing matches.
    EXPECT_EQ(d->FindDataSetByName("q_stok"), nullptr);
    // A new load drops the lookups of the earlier report.
    ASSERT_TRUE(d->LoadReport(guid, false));
    EXPECT_EQ(d->FindDataSetByName("Q_STOK"), nullptr);
}

} // namespace
