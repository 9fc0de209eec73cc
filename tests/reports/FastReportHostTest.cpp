/*
 * Runs the FastReport3 host from end to end: script functions, settings read at the start of a
 * document, dataset links, a layout's own queries and the designer. Most tests load a small layout
 * built in memory, prepare it and compare the texts of the first prepared page with the three rows
 * of URUNLER. Settings have to be written before the step that reads them, and datasets passed to
 * SetLink stay owned by the test. Tests that run a layout's own queries also count the table
 * afterwards, so a statement that slipped through would be noticed.
 */
#include "ReportsTestSupport.h"

#include "DDSet.h"
#include "FastReport3.h"
#include "FrxDesigner.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "SharedRoutines.h"
#include "SqlHelpers.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The three prices are chosen for the tests below: 120.5 and 90 lie above the limit of 50, 15
// below it, and together they make 225.5.
class FastReportHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FSDM->DB->ExecSql("CREATE TABLE URUNLER (ID INT, ADI NVARCHAR(40), FIYAT FLOAT)");
        FSDM->DB->ExecSql("INSERT INTO URUNLER VALUES (1, 'Köfte', 120.5), (2, 'Ayran', 15), (3, 'Künefe', 90)");
    }
    // The global host outlives a test unless it is deleted here, and the next test would then find
    // the old record number. In tests that never prepared it the pointer is null, and deleting
    // null does nothing.
    void TearDown() override { delete FFastReport3.data(); }

    // The dataset is returned closed. Each test decides whether to open it, since open and closed
    // links behave differently. The caller owns it and has to keep it alive as long as a host is
    // linked to it.
    std::unique_ptr<TDDSet> query(const QString& sql)
    {
        auto ds = std::make_unique<TDDSet>();
        ds->CommandText = sql;
        return ds;
    }

    TReportsEnv env;
    TRecordingMessageSink sink;
};

} // namespace

TEST_F(FastReportHostTest, ScriptFunctionsAndTheUserVariable)
{
    FSDM->User = "kasa1";
    FSDM->UserID = "7";
    FSDM->DB->eSUBEID = "3";
    TFFastReport3 host;
    EXPECT_EQ(host.fr.ExpandText("[Yaziyla(123)]"), AmountInWords(123));
    EXPECT_FALSE(AmountInWords(123).isEmpty());
    // A host that was built directly, without PrepareForm, answers 0 for the record and for each
    // part of the active period.
    EXPECT_EQ(host.fr.ExpandText("[GetRecordId]|[AktifDonemYil]|[AktifDonemAy]|[AktifDonemFirmaID]"), "0|0|0|0");
    EXPECT_EQ(host.fr.ExpandText("[AktifUserID]/[AktifSubeID]"), "7/3");
    // Names of functions are matched in upper case, the user variable only as written.
    EXPECT_EQ(host.fr.ExpandText("[getrecordid]"), "0");
    EXPECT_EQ(host.fr.ExpandText("[USER]"), "kasa1");
    // ExpandText replaces the variable in its exact spelling. "User" is neither that variable nor
    // a known function, so evaluating it raises.
    EXPECT_THROW(host.fr.Evaluate("User"), EFrxError);

    // The global host keeps the record number it was prepared with.
    TFFastReport3::PrepareForm(42);
    ASSERT_FALSE(FFastReport3.isNull());
    EXPECT_EQ(FFastReport3->objectName(), "FFastReport3");
    EXPECT_EQ(FFastReport3->fr.ExpandText("[GetRecordId]"), "42");
    // A second PrepareForm reuses the existing object and only replaces its number, 42 by 5.
    // Pointers taken earlier therefore stay valid.
    TFFastReport3* first = FFastReport3.data();
    TFFastReport3::PrepareForm(5);
    EXPECT_EQ(FFastReport3.data(), first);
    EXPECT_EQ(first->FCurrentRecordId, 5);
}

TEST_F(FastReportHostTest, SetMailExportInfoFillsTheExportFromTheSettings)
{
    TFFastReport3 host;
    WriteSetting("MailServer", "Mail Server Host", "smtp.example.org");
    WriteSetting("MailServer", "Mail Server Port", "465");
    // The recipient, subject and text come from the first three arguments, while server and port
    // come from the settings. The fourth argument ends up in none of the fields checked here.
    host.fr.Evaluate("SetMailExportInfo('musteri@example.org', 'Fatura', 'Ekte', 'kullanilmaz')");
    EXPECT_EQ(host.frxMailExport1.Address, "musteri@example.org");
    EXPECT_EQ(host.frxMailExport1.Subject, "Fatura");
    EXPECT_EQ(host.frxMailExport1.Text, "Ekte");
    EXPECT_EQ(host.frxMailExport1.Server, "smtp.example.org");
    EXPECT_EQ(host.frxMailExport1.Port, 465);

    // A port with trailing letters raises; it is not cut down to 587. The new value is picked up
    // by the next call on the same host.
    WriteSetting("MailServer", "Mail Server Port", "587x");
    EXPECT_ANY_THROW(host.fr.Evaluate("SetMailExportInfo('a@b.c', 'x', 'y', '')"));
}

TEST_F(FastReportHostTest, BeginOfDocumentSettings)
{
    // One pass: two stored settings as text, each followed by the result expected from it.
    struct Case {
        const char* editable;
        bool editButton;
        const char* hideBranches;
        bool branchesVisible;
    };
    // Only "1" turns either setting on. "2" gives the same result as "0", so the value is not
    // treated as a general non-zero flag.
    const Case cases[] = {{"1", true, "1", false}, {"0", false, "0", true}, {"2", false, "2", true}};
    for (const Case& c : cases) {
        // All passes write the same two keys, so the cache is emptied before each one.
        ClearSettingCache();
        WriteSetting("Rapor", "FR Rapor Görüntüleri Değiştirilebilsin", c.editable);
        WriteSetting("Raporlar", "Raporlarda Sube Grup/Master/Footer Gorunmesin", c.hideBranches);
        TFFastReport3 host;
        // The title band has no branch prefix in its name and has to print in every pass. The
        // master and footer bands whose names start with "Sube" are the ones that the second
        // setting hides.
        host.fr.LoadFromBytes(FrxLayout(FrxBand("TfrxReportTitle", "ReportTitle1", 0, 20, FrxMemo("M", "Baslik"))
                                        + FrxBand("TfrxHeader", "SubeHeader", 20, 20, FrxMemo("H", "SUBE BASLIK"))
                                        + FrxBand("TfrxMasterData", "SubeMaster", 40, 20, FrxMemo("D", "SUBE SATIR"),
                                                  "RowCount=\"1\"")
                                        + FrxBand("TfrxFooter", "SubeFooter", 60, 20, FrxMemo("F", "SUBE ALT"))));
        ASSERT_TRUE(host.PrepareReport());
        SCOPED_TRACE(c.editable);
        EXPECT_EQ(host.PreviewEditButton, c.editButton);
        std::unique_ptr<QDialog> preview = host.CreatePreview();
        // When editing is not allowed the button is not created at all; a hidden button would
        // still be found here.
        EXPECT_EQ(preview->findChild<QPushButton*>("btnEdit") != nullptr, c.editButton);
        const QString texts = FrxPageTexts(host.fr).first().join('|');
        EXPECT_EQ(texts.contains("SUBE SATIR"), c.branchesVisible) << texts.toStdString();
        EXPECT_EQ(texts.contains("SUBE ALT"), c.branchesVisible) << texts.toStdString();
        EXPECT_TRUE(texts.contains("Baslik"));
    }
}

TEST_F(FastReportHostTest, AfterPrintRunsTheLayoutsProcedure)
{
    TFFastReport3 host;
    QVariantList calls;
    // The script can call a function registered on the host under this name. Recording the
    // argument shows both that the procedure ran and what it was given.
    host.fr.RegisterFunction("Kaydet", [&calls](const QVariantList& a) {
        calls << a.value(0);
        return QVariant();
    });
    // A layout without the procedure prints normally; the step after printing is simply skipped.
    host.frPrintReport();   // the starting layout declares none
    EXPECT_TRUE(calls.isEmpty());
    host.fr.LoadFromBytes(FrxLayout(FrxBand("TfrxReportTitle", "ReportTitle1", 0, 20, FrxMemo("M", "x")), QString(),
                                    QString(),
                                    "ScriptText.Text=\"procedure OnAfterPrint(S: String);&#13;&#10;begin&#13;&#10;  "
                                    "Kaydet('[' + S + ']');&#13;&#10;end;&#13;&#10;&#13;&#10;begin&#13;&#10;end.\""));
    ASSERT_TRUE(host.fr.HasProcedure("OnAfterPrint"));
    host.frPrintReport();
    // One entry means one call for the print. The script puts brackets around S, so "[]" shows
    // that the procedure received an empty string.
    EXPECT_EQ(calls, QVariantList{QString("[]")});
}

TEST_F(FastReportHostTest, StartingLayoutListsTheFirstLinkAndNeverOpensIt)
{
    auto open = query("SELECT ADI AS ADI FROM URUNLER ORDER BY ID");
    open->Open();
    {
        // The inner block destroys the host before the dataset is checked, so the check below also
        // covers what the host does on its way out.
        TFFastReport3 host;
        host.SetLink("frDB", open.get());
        // The starting layout's Memo4 is pointed at the linked field, which makes the product
        // names appear once per row.
        host.fr.FindObject<TFrxMemoView>("Memo4")->SetText("[frDB.\"ADI\"]");
        ASSERT_TRUE(host.PrepareReport());
        EXPECT_TRUE(host.fr.Warnings().isEmpty()) << host.fr.Warnings().join('\n').toStdString();
        const QString page = FrxPageTexts(host.fr).first().join('|');
        for (const char* t : {"Report", "Zenkora", "Köfte", "Ayran", "Künefe", "Yetkili", " 1"})
            EXPECT_TRUE(page.contains(QString::fromUtf8(t))) << t << " in " << page.toStdString();
    }
    // The host leaves an open dataset open.
    EXPECT_TRUE(open->Active());

    // "frDB" over a closed dataset stays closed and empty; another link opens its own.
    auto closed = query("SELECT ADI FROM URUNLER ORDER BY ID");
    // The filter leaves two of the three rows: 120.5 and 90 pass, 15 does not.
    auto detail = query("SELECT ADI, FIYAT FROM URUNLER WHERE FIYAT > 50 ORDER BY ID");
    TFFastReport3 host;
    host.SetLink("frDB", closed.get());
    host.SetLink("frDB2", detail.get());
    host.fr.LoadFromBytes(
        FrxLayout(FrxBand("TfrxMasterData", "MasterData1", 0, 20, FrxMemo("A", "[frDB.\"ADI\"]"), "DataSetName=\"frDB\"")
                  + FrxBand("TfrxMasterData", "MasterData2", 40, 20, FrxMemo("B", "<[frDB2.\"ADI\"]>"),
                            "DataSetName=\"frDB2\"")));
    ASSERT_TRUE(host.PrepareReport());
    EXPECT_FALSE(closed->Active());
    EXPECT_TRUE(detail->Active());
    // Nothing comes from MasterData1, whose dataset stayed closed. The angle brackets are plain
    // text around the field, so they also show that every line came from the second band.
    EXPECT_EQ(FrxPageTexts(host.fr).first(), QStringList({QString::fromUtf8("<Köfte>"), QString::fromUtf8("<Künefe>")}));
    // Link names are found without regard to case.
    EXPECT_EQ(host.LinkDataSet("FRDB2"), detail.get());
    // Linking a name to null removes the link, and a later lookup gives null. The dataset itself
    // is still owned by the test.
    host.SetLink("frDB2", nullptr);
    EXPECT_EQ(host.LinkDataSet("frDB2"), nullptr);
}

// A layout's own queries run on the program's connection; one that would change data is
// refused with the reason, its band prints no rows and the table is as it was.
TEST_F(FastReportHostTest, ALayoutsOwnQueriesRunOnTheProgramsConnectionOnlyWhenTheyRead)
{
    // Bands find a query by its UserName, not its Name: "Ana" prints from "Urunler" and "Silinen"
    // from "Sil". The second query is a DELETE, so its band would print "silindi" only if it
    // produced rows.
    const QByteArray layout = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"6.0\">"
        "<TfrxDataPage Name=\"Data\" Height=\"1000\" Width=\"1000\">"
        "<TfrxADOQuery Name=\"ADOQuery1\" UserName=\"Urunler\" SQL.Text=\"SELECT ADI, FIYAT FROM URUNLER ORDER BY ID\"/>"
        "<TfrxADOQuery Name=\"ADOQuery2\" UserName=\"Sil\" SQL.Text=\"DELETE FROM URUNLER\"/></TfrxDataPage>"
        "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\">"
        "<TfrxMasterData Name=\"Ana\" Top=\"0\" Height=\"20\" Width=\"700\" DataSet=\"Urunler\" DataSetName=\"Urunler\">"
        "<TfrxMemoView Name=\"Ad\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"18\" Text=\"[Urunler.&quot;ADI&quot;]\"/></TfrxMasterData>"
        "<TfrxMasterData Name=\"Silinen\" Top=\"40\" Height=\"20\" Width=\"700\" DataSet=\"Sil\" DataSetName=\"Sil\">"
        "<TfrxMemoView Name=\"Yok\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"18\" Text=\"silindi\"/></TfrxMasterData>"
        "<TfrxReportSummary Name=\"Ozet\" Top=\"80\" Height=\"20\" Width=\"700\">"
        "<TfrxMemoView Name=\"Toplam\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"18\" "
        "Text=\"[SUM(&lt;Urunler.&quot;FIYAT&quot;&gt;, Ana)]\"/></TfrxReportSummary>"
        "</TfrxReportPage></TfrxReport>")
                                  .toUtf8();
    TFFastReport3 host;
    host.fr.LoadFromBytes(layout);
    // A refused query does not make Prepare fail. The report is still built, and the refusal is
    // found only in the warnings.
    ASSERT_TRUE(host.fr.Prepare());
    QStringList texts;
    for (const TFrxPreparedObject& o : host.fr.PreparedPages()[0].Objects)
        texts << o.Text;
    // The last text is the sum over the rows of "Ana", 120.5 + 15 + 90 = 225.5, written with a
    // decimal comma. "silindi" is missing because its band had no rows.
    EXPECT_EQ(texts.join('|'), "Köfte|Ayran|Künefe|225,5");
    // The refused query with the check's reason, then its band that has no rows.
    ASSERT_EQ(host.fr.Warnings().size(), 2) << host.fr.Warnings().join('\n').toStdString();
    EXPECT_TRUE(host.fr.Warnings()[0].contains("ADOQuery2") && host.fr.Warnings()[0].contains("SELECT"))
        << host.fr.Warnings()[0].toStdString();
    EXPECT_TRUE(host.fr.Warnings()[1].startsWith("Silinen:")) << host.fr.Warnings()[1].toStdString();
    // Counted with a separate query on the same connection, so the result does not depend on what
    // the report host holds.
    auto count = query("SELECT COUNT(*) AS N FROM URUNLER");
    count->Open();
    EXPECT_EQ(count->FieldByName("N")->AsInteger(), 3);
}

// A new layout from the host: designed (a master data band on "frDB", two fields, a
// money format), saved, previewed over the host's rows, and the same when read again.
TEST_F(FastReportHostTest, ANewLayoutIsDesignedSavedAndPreviewedOverTheHostsRows)
{
    auto rows = query("SELECT ADI, FIYAT FROM URUNLER ORDER BY ID");
    rows->Open();
    TFFastReport3 host;
    host.SetLink("frDB", rows.get());
    const QString path = AppPaths::AppDir() + "FR3/Urunler.fr3";
    // No file exists at this path yet, so Design creates the layout and says so in Created, along
    // with a single message to the user.
    const TFrxDesignResult r = host.Design(path);
    EXPECT_TRUE(r.Created);
    ASSERT_EQ(sink.count(), 1);
    EXPECT_TRUE(sink.shown[0].text.contains("tasarımcıda açıldı")) << sink.shown[0].text.toStdString();
    TFrxDesigner* w = nullptr;
    // Design does not hand back the window, so it is searched for among the application's
    // top-level widgets. Only a visible designer counts.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TFrxDesigner*>(top); d && d->isVisible())
            w = d;
    ASSERT_NE(w, nullptr);

    TFrxDesignDocument& doc = w->Document();
    // The data tree offers the fields of the bound dataset.
    EXPECT_EQ(doc.DatasetNames().value(0), "frDB");
    // AddBand returns the name given to the new band, and DropField needs that name to place a
    // field in it. The same holds for the memo name used by SetProperty.
    const QString band = doc.AddBand(doc.Page(0), "TfrxMasterData", 20, "frDB");
    doc.DropField(band, "frDB", "ADI", QPointF(0, 0));
    const QString price = doc.DropField(band, "frDB", "FIYAT", QPointF(300, 0));
    doc.SetProperty({price}, "DisplayFormat.Kind", "fkNumeric");
    // Two decimals are asked for, so the preview must show 120.5 as "120,50" and 15 as "15,00".
    doc.SetProperty({price}, "DisplayFormat.FormatStr", "%2.2n");
    ASSERT_TRUE(w->SaveLayout()) << w->LastMessage().toStdString();

    w->Preview();
    ASSERT_FALSE(w->PreviewTexts().isEmpty()) << w->LastMessage().toStdString();
    const QString page = w->PreviewTexts().front().join('|');
    for (const char* t : {"Köfte", "120,50", "Ayran", "15,00", "Künefe", "90,00"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(t))) << t << " in " << page.toStdString();

    // The file is read into a fresh layout and compared with the document in memory. An empty list
    // of differences means that saving lost nothing, including the format set above.
    TFrxLayout again;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    again.Load(f.readAll());
    EXPECT_EQ(FrxCompareLayouts(*again.Root(), *doc.Layout().Root()), QStringList());
    // The window is deleted while the host and the rows, both declared earlier, still exist.
    delete w;
}

// A layout query's parameters go to the server as bound values: a value that reads like
// SQL is only a value, and the table is as it was.
TEST_F(FastReportHostTest, ALayoutQuerysParametersAreBoundOnTheProgramsConnection)
{
    // The value is escaped for XML before it is inserted, so its quotes cannot end the attribute.
    // What reaches the query is the exact text given by the test.
    const auto layout = [](const QString& value) {
        return QStringLiteral(
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"6.0\">"
                   "<TfrxDataPage Name=\"Data\" Height=\"1000\" Width=\"1000\">"
                   "<TfrxADOQuery Name=\"ADOQuery1\" UserName=\"Urunler\" "
                   "SQL.Text=\"SELECT ADI FROM URUNLER WHERE FIYAT &gt; :ALT OR ADI = :AD ORDER BY ID\">"
                   "<Parameters><item Name=\"ALT\" DataType=\"ftFloat\" Expression=\"50\"/>"
                   "<item Name=\"AD\" DataType=\"ftWideString\" Value=\"%1\"/></Parameters></TfrxADOQuery></TfrxDataPage>"
                   "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\">"
                   "<TfrxMasterData Name=\"Ana\" Top=\"0\" Height=\"20\" Width=\"700\" DataSet=\"Urunler\" DataSetName=\"Urunler\">"
                   "<TfrxMemoView Name=\"Ad\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"18\" Text=\"[Urunler.&quot;ADI&quot;]\"/>"
                   "</TfrxMasterData></TfrxReportPage></TfrxReport>")
            .arg(value.toHtmlEscaped())
            .toUtf8();
    };
    // The limit of 50 always lets Köfte and Künefe through. "Ayran" matches the name condition and
    // adds the third row, while the SQL-like text equals no name and adds none.
    for (const auto& [value, expected] : {std::pair{QStringLiteral("Ayran"), "Köfte|Ayran|Künefe"},
                                          std::pair{QStringLiteral("x'; DELETE FROM URUNLER; --"), "Köfte|Künefe"}}) {
        SCOPED_TRACE(value.toStdString());
        // A new host for each value keeps warnings and prepared pages of one pass out of the next.
        TFFastReport3 host;
        host.fr.LoadFromBytes(layout(value));
        ASSERT_TRUE(host.fr.Prepare());
        EXPECT_TRUE(host.fr.Warnings().isEmpty()) << host.fr.Warnings().join('\n').toStdString();
        QStringList texts;
        for (const TFrxPreparedObject& o : host.fr.PreparedPages()[0].Objects)
            texts << o.Text;
        EXPECT_EQ(texts.join('|'), QString::fromUtf8(expected));
    }
    // Still three rows after both passes: the DELETE inside the second value was compared as text
    // and not run.
    auto count = query("SELECT COUNT(*) AS N FROM URUNLER");
    count->Open();
    EXPECT_EQ(count->FieldByName("N")->AsInteger(), 3);
}
