// The chooser over stored designs: REPORTS upkeep, the name rules of save, copy, rename
// and delete, the row look-up, the central service's fetch and upload against a loopback
// SOAP server, and the fixed printer per design or per computer.
#include "ReportsTestSupport.h"

#include "../services/SoapTestSupport.h"
#include "Abort.h"
#include "DDField.h"
#include "DDSet.h"
#include "FastReport5.h"
#include "FrxDesigner.h"
#include "GridView.h"
#include "HostInfo.h"
#include "LocalHttpServer.h"
#include "ProgramValues.h"
#include "RaporSecDB.h"
#include "RecordingMessageSink.h"
#include "ReportChooserSupport.h"
#include "ZenkoraDB.h"

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Answers prompts from a queue (an empty queue cancels), keeps their captions and echo
// modes, and the page texts of each preview.
class TChooserSink : public TRecordingMessageSink {
public:
    int AnswerDialog(QDialog& dialog) override
    {
        if (auto* box = qobject_cast<QInputDialog*>(&dialog)) {
            prompts << box->windowTitle();
            echoModes << box->textEchoMode();
            if (typed.isEmpty())
                return QDialog::Rejected;
            box->setTextValue(typed.takeFirst());
            return QDialog::Accepted;
        }
        if (QString(dialog.metaObject()->className()) == QLatin1String("TFrxPreviewDialog"))
            if (auto* host = qApp->findChild<TFFastReport5*>())
                previews << FrxPageTexts(host->fr).value(0);
        return 0;
    }
    QStringList typed;
    QStringList prompts;
    QList<QLineEdit::EchoMode> echoModes;
    QList<QStringList> previews;
};

const QByteArray kLayout = FrxLayout(FrxBand("TfrxReportTitle", "ReportTitle1", 0, 20, FrxMemo("M", "Kayıtlar [GetRecordIds]")));

class RaporSecDBTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Program().ModuleCode = 8;
        Program().UserLevel = 9;
        setup = FSDM->DBSetup;
        MaintainReportsTable(setup);
        chooser = std::make_unique<TFRaporSecDB>();
        chooser->FClassName = "TFCariList";
        chooser->FRecordIds = {"0"};
    }
    void TearDown() override { Program().UserLevel = 0; }

    void addRow(const QString& uuid, const QString& name, int deleted = 0, const QString& cls = "TFCariList",
                const QByteArray& xml = kLayout)
    {
        setup->ExecSql("INSERT INTO REPORTS (UUID, MODULID, FORMCLASS, REPORTNAME, XML, DELETED) VALUES (?, 8, ?, ?, ?, ?)",
                       {uuid, cls, name, QString::fromUtf8(xml), deleted});
    }
    TQueryResult rows(const QString& where = "1=1")
    {
        return setup->OpenQuery("SELECT UUID, REPORTNAME, DELETED, XML FROM REPORTS WHERE " + where + " ORDER BY REPORTNAME");
    }
    QStringList names(const QString& where = "1=1")
    {
        QStringList out;
        const TQueryResult r = rows(where);
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.value(i, 1).toString();
        return out;
    }

    TReportsEnv env;
    TChooserSink sink;
    TZenkoraDB* setup = nullptr;
    std::unique_ptr<TFRaporSecDB> chooser;
};

} // namespace

TEST(ReportsTableUpkeepTest, AnOlderLayoutIsKeptAsideAndANewTableMade)
{
    TReportsEnv env;
    TZenkoraDB* setup = FSDM->DBSetup;
    setup->ExecSql("CREATE TABLE REPORTS (ID INT, REPORTNAME NVARCHAR(100), XML TEXT)");
    setup->ExecSql("INSERT INTO REPORTS VALUES (1, 'Eski Fatura', '<TfrxReport/>')");
    const QString backup = MaintainReportsTable(setup);
    EXPECT_EQ(backup, "REPORTS_OLD_" + QDate::currentDate().toString("yyyyMMdd"));
    // The old designs are still there under the backup name.
    EXPECT_EQ(setup->OpenQuery("SELECT REPORTNAME FROM " + backup).value(0, 0).toString(), "Eski Fatura");
    EXPECT_TRUE(setup->Ops().ColumnExists("REPORTS", "UUID"));
    EXPECT_FALSE(setup->Ops().ColumnExists("REPORTS", "ID"));
    // Nothing happens to a table of the current layout.
    setup->ExecSql("INSERT INTO REPORTS (UUID, MODULID, FORMCLASS, REPORTNAME) VALUES ('{A}', 8, 'F', 'R')");
    EXPECT_EQ(MaintainReportsTable(setup), "");
    EXPECT_EQ(setup->OpenQuery("SELECT COUNT(*) FROM REPORTS").value(0, 0).toInt(), 1);
    // A second old table on the same day gets a name of its own.
    setup->ExecSql("DROP TABLE REPORTS");
    setup->ExecSql("CREATE TABLE REPORTS (ID INT)");
    EXPECT_EQ(MaintainReportsTable(setup), backup + "_2");
}

TEST_F(RaporSecDBTest, SaveCopyRenameAndDeleteKeepNamesUniqueAndSafe)
{
    addRow("{11111111-1111-1111-1111-111111111111}", "Silinmiş", 1);
    chooser->OpenList();

    // A new design asks for a name: the one held by a deleted row and an unsafe one are refused.
    sink.typed << "Silinmiş" << "../x" << "Cari Özet";
    ASSERT_TRUE(chooser->SaveDesign(kLayout, QString(), "Cari Özet", false));
    EXPECT_EQ(sink.prompts, QStringList({"Yeni Rapor", "Yeni Rapor", "Yeni Rapor"}));
    ASSERT_EQ(sink.count(), 2);
    EXPECT_EQ(sink.shown[0].text, QString::fromUtf8("\"Silinmiş\" ismide rapor zaten var. Lütfen farklı bir isim verin."));
    const QString saved = chooser->CurrentUuid();
    EXPECT_TRUE(saved.startsWith('{') && saved.endsWith('}')) << saved.toStdString();
    EXPECT_EQ(chooser->CurrentName(), QString::fromUtf8("Cari Özet"));

    // Saving again into the current design edits its row.
    const QByteArray changed = FrxLayout(FrxBand("TfrxReportTitle", "ReportTitle1", 0, 20, FrxMemo("M", "Yeni")));
    ASSERT_TRUE(chooser->SaveDesign(changed, saved, "Cari Özet", false));
    EXPECT_EQ(rows("REPORTNAME = 'Cari Özet'").value(0, 3).toString().toUtf8(), changed);

    // Copy: a new row with the same design.
    sink.typed << "Kopya";
    chooser->CopyReport();
    EXPECT_EQ(chooser->CurrentName(), "Kopya");
    EXPECT_NE(NormalUuid(chooser->CurrentUuid()), NormalUuid(saved));
    EXPECT_EQ(rows("REPORTNAME = 'Kopya'").value(0, 3).toString().toUtf8(), changed);

    // Rename.
    sink.typed << "Kopya/2" << "İkinci";
    chooser->RenameReport();
    EXPECT_EQ(names("ISNULL(DELETED,0) = 0"), QStringList({QString::fromUtf8("Cari Özet"), QString::fromUtf8("İkinci")}));

    // Delete: a new UUID and the mark; the default pointing at the old UUID finds nothing.
    chooser->OpenList(saved);
    chooser->SetDefaultReport();
    chooser->DeleteReport();
    const TQueryResult deleted = rows("REPORTNAME = 'Cari Özet'");
    EXPECT_EQ(deleted.value(0, 2).toInt(), 1);
    EXPECT_NE(NormalUuid(deleted.value(0, 0).toString()), NormalUuid(saved));
    EXPECT_FALSE(chooser->OpenReportRow(ReadSetting("TFCariList", "Varsayılan Rapor", ""), "", "TFCariList"));
    EXPECT_TRUE(chooser->ReportNameExists(QString::fromUtf8("Cari Özet"), "TFCariList"));
    // Deleted designs show only when asked for.
    EXPECT_EQ(chooser->TReports->RecordCount(), 1);
    chooser->ToggleDeleted();
    EXPECT_EQ(chooser->TReports->RecordCount(), 3);
}

// A design fetched from the central service may not run statements through AdoExec; a
// copy of it, and the row a delete leaves, stay fetched. A design made here keeps the right.
TEST_F(RaporSecDBTest, CopiesOfFetchedDesignsStayBarredFromAdoExec)
{
    FSDM->DB->ExecSql("CREATE TABLE ADOHEDEF (NO INT)");
    const QByteArray layout =
        FrxLayout(FrxBand("TfrxReportTitle", "ReportTitle1", 0, 20, FrxMemo("M", "[AdoExec('DELETE FROM ADOHEDEF')]")));
    const auto targetRows = [] { return FSDM->DB->OpenQuery("SELECT COUNT(*) FROM ADOHEDEF").value(0, 0).toInt(); };
    const struct {
        const char* uuid;
        const char* name;
        bool runs;
    } cases[] = {
        {"55555555-5555-5555-5555-555555555555", "Merkez", false},
        {"{66666666-6666-6666-6666-666666666666}", "Yerel", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FSDM->DB->ExecSql("DELETE FROM ADOHEDEF");
        FSDM->DB->ExecSql("INSERT INTO ADOHEDEF (NO) VALUES (1)");
        addRow(c.uuid, c.name, 0, "TFCariList", layout);
        chooser->OpenList(c.uuid);
        sink.typed << QString(c.name) + " Kopya";
        chooser->CopyReport();
        ASSERT_EQ(chooser->CurrentName(), QString(c.name) + " Kopya");
        EXPECT_EQ(chooser->CurrentUuid().startsWith('{'), c.runs) << chooser->CurrentUuid().toStdString();
        if (c.runs) {
            EXPECT_NO_THROW(chooser->Output(TReportOutput::Screen));
        } else {
            try {
                chooser->Output(TReportOutput::Screen);
                ADD_FAILURE() << "AdoExec ran in a copy of a fetched design";
            } catch (const std::exception& e) {
                EXPECT_NE(std::string(e.what()).find("merkezden"), std::string::npos) << e.what();
            }
        }
        EXPECT_EQ(targetRows(), c.runs ? 0 : 1);
        // The row a delete leaves behind keeps the mark too.
        chooser = std::make_unique<TFRaporSecDB>();
        chooser->FClassName = "TFCariList";
        chooser->FRecordIds = {"0"};
        chooser->OpenList(c.uuid);
        chooser->DeleteReport();
        EXPECT_EQ(rows(QString("REPORTNAME = '%1'").arg(c.name)).value(0, 0).toString().startsWith('{'), c.runs);
        chooser = std::make_unique<TFRaporSecDB>();
        chooser->FClassName = "TFCariList";
        chooser->FRecordIds = {"0"};
    }
}

TEST_F(RaporSecDBTest, RowLookUpFallsBackOnNameClassAndModule)
{
    addRow("{22222222-2222-2222-2222-222222222222}", "Fatura");
    addRow("33333333-3333-3333-3333-333333333333", "Fatura", 0, "TFBaska");
    // The UUID in any of its forms.
    ASSERT_TRUE(chooser->OpenReportRow("22222222-2222-2222-2222-222222222222", "", "TFCariList"));
    EXPECT_EQ(chooser->qRow->FieldByName("REPORTNAME")->AsString(), "Fatura");
    ASSERT_TRUE(chooser->OpenReportRow("{33333333-3333-3333-3333-333333333333}", "", "X"));
    EXPECT_EQ(chooser->qRow->FieldByName("FORMCLASS")->AsString(), "TFBaska");
    // Unknown UUID: the row of that name, class and module.
    ASSERT_TRUE(chooser->OpenReportRow("{99999999-9999-9999-9999-999999999999}", "Fatura", "TFBaska"));
    EXPECT_EQ(chooser->qRow->FieldByName("FORMCLASS")->AsString(), "TFBaska");
    EXPECT_FALSE(chooser->OpenReportRow("", "Yok", "TFCariList"));
}

TEST_F(RaporSecDBTest, OutputShowsTheDesignForTheRecordsOfTheList)
{
    addRow("{44444444-4444-4444-4444-444444444444}", "Liste");
    chooser->FRecordIds = {"5", "8"};
    chooser->OpenList();
    chooser->Output(TReportOutput::Screen);
    ASSERT_EQ(sink.previews.size(), 1);
    EXPECT_EQ(FrxJoin(sink.previews[0]), "Kayıtlar 5,8");
    EXPECT_EQ(Program().CurrentReportFile, "Liste");
}

namespace {

QByteArray GetReply(const QList<QStringList>& designs)
{
    QByteArray items;
    for (const QStringList& d : designs)
        items += ("<ModulRaporListesi><UUID>" + d[0] + "</UUID><MODULID>8</MODULID><FORMCLASS>TFCariList</FORMCLASS>"
                  "<REPORTNAME>" + d[1] + "</REPORTNAME><XML>" + d[2].toHtmlEscaped() + "</XML></ModulRaporListesi>")
                     .toUtf8();
    return SoapReplyEnvelope("<StdReports_GetResponse xmlns=\"http://tempuri.org/\"><StdReports_GetResult>" + items
                             + "</StdReports_GetResult></StdReports_GetResponse>");
}

class CentralServiceTest : public RaporSecDBTest {
protected:
    void SetUp() override
    {
        RaporSecDBTest::SetUp();
        WriteSetting("WebServis", "Merkez Servis Adresi", server.url("/").chopped(1));
    }
    TLocalHttpServer server;
};

} // namespace

TEST_F(CentralServiceTest, FetchingTwiceAddsNothingAndAUuidTakenByAnotherNameStops)
{
    const QString xml = "<TfrxReport Name=\"#$$#Fatura#$$#\"/>";
    server.setResponse(200, GetReply({{"AAAAAAAA-0000-0000-0000-000000000001", "Merkez Fatura", xml},
                                      {"aaaaaaaa-0000-0000-0000-000000000002", "Merkez Irsaliye", xml}}));
    chooser->Fetch();
    EXPECT_EQ(names(), QStringList({"Merkez Fatura", "Merkez Irsaliye"}));
    EXPECT_EQ(rows("REPORTNAME = 'Merkez Fatura'").value(0, 3).toString(), "<TfrxReport Name=\"'Fatura'\"/>");
    ASSERT_FALSE(server.requests().isEmpty());
    EXPECT_TRUE(server.requests().last().body.contains("<ModulID>8</ModulID><FormCL>TFCariList</FormCL>"));

    // The same designs again, one with braces and another case: nothing new.
    server.setResponse(200, GetReply({{"{aaaaaaaa-0000-0000-0000-000000000001}", "Merkez Fatura", xml},
                                      {"AAAAAAAA-0000-0000-0000-000000000002", "Merkez Irsaliye", xml}}));
    chooser->Fetch();
    EXPECT_EQ(names(), QStringList({"Merkez Fatura", "Merkez Irsaliye"}));

    // A UUID already here under another name: the error box ends the fetch there.
    server.setResponse(200, GetReply({{"AAAAAAAA-0000-0000-0000-000000000001", "Baska Ad", xml},
                                      {"AAAAAAAA-0000-0000-0000-000000000003", "Sonraki", xml}}));
    EXPECT_THROW(chooser->Fetch(), EAbort);
    EXPECT_EQ(names(), QStringList({"Merkez Fatura", "Merkez Irsaliye"}));
    EXPECT_TRUE(sink.lastText().contains("Baska Ad")) << sink.lastText().toStdString();
    // A design with the module's quotes in its texts goes in bound, as it is.
    server.setResponse(200, GetReply({{"AAAAAAAA-0000-0000-0000-000000000004", "O'Brien'); DROP TABLE REPORTS; --", xml}}));
    chooser->Fetch();
    EXPECT_TRUE(names().contains("O'Brien'); DROP TABLE REPORTS; --"));
}

TEST_F(CentralServiceTest, FetchNeedsTheUpdatePassword)
{
    WriteSetting("Sistem", "İnternetten Güncelleme Şifreniz", "gizli");
    EXPECT_THROW(chooser->Fetch(), EAbort);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(sink.lastText(), "Dizin Indirme Yetkiniz Sistemde Bulunamadı.");
}

TEST_F(CentralServiceTest, UploadOnlyWithTheCodeAndWithApostrophesEscaped)
{
    addRow("{55555555-5555-5555-5555-555555555555}", "Cari", 0, "TFCariList", "<TfrxReport Name='Cari'/>");
    chooser->OpenList();
    WriteSetting("Sistem", "FTP Upload Sifresi", "kod123");
    server.setResponse(200, SoapReplyEnvelope("<StdReports_SetResponse xmlns=\"http://tempuri.org/\">"
                                              "<StdReports_SetResult>true</StdReports_SetResult></StdReports_SetResponse>"));
    sink.typed << "yanlis";
    chooser->Upload();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(sink.echoModes.value(0), QLineEdit::Password);

    sink.typed << "kod123";
    chooser->Upload();
    ASSERT_EQ(server.requests().size(), 1);
    const QByteArray body = server.requests().first().body;
    EXPECT_TRUE(body.contains("<RefUUID>{55555555-5555-5555-5555-555555555555}</RefUUID><ModulID>8</ModulID>"))
        << body.toStdString();
    EXPECT_TRUE(body.contains("Name=#$$#Cari#$$#")) << body.toStdString();
    EXPECT_EQ(sink.lastText(), QString::fromUtf8("İşlem tamalandı."));

    server.setResponse(200, SoapReplyEnvelope("<StdReports_SetResponse xmlns=\"http://tempuri.org/\">"
                                              "<StdReports_SetResult>false</StdReports_SetResult></StdReports_SetResponse>"));
    sink.typed << "kod123";
    chooser->Upload();
    EXPECT_EQ(sink.lastText(), "Dosya Karşı Tarafa Yüklenemedi");
}

TEST_F(RaporSecDBTest, FixedPrinterPerDesignOrPerComputer)
{
    addRow("{66666666-6666-6666-6666-666666666666}", "A");
    addRow("{77777777-7777-7777-7777-777777777777}", "B");
    QComboBox* box = chooser->CBPrinter;
    box->addItems({"KASA", "MUTFAK", "BAR"});
    box->setCurrentText("KASA");
    const QString a = "{66666666-6666-6666-6666-666666666666}";
    const QString b = "{77777777-7777-7777-7777-777777777777}";

    // Per design: the printer stored for A; B has none and keeps the previous choice.
    SelectPinnedPrinter(box, false, a);
    WritePcSetting("StdPrinter", ComputerName() + " " + a + " Std Yazıcı", "MUTFAK");
    SelectPinnedPrinter(box, true, a);
    EXPECT_EQ(box->currentText(), "MUTFAK");
    SelectPinnedPrinter(box, true, b);
    EXPECT_EQ(box->currentText(), "MUTFAK");

    // Per computer: the computer's printer for every design; pinning stores under that key.
    WritePcSetting("StdPrinter", ComputerName() + " Std Yazıcı", "BAR");
    SelectPinnedPrinter(box, false, a);
    EXPECT_EQ(box->currentText(), "BAR");
    box->setCurrentText("KASA");
    PinSelectedPrinter(box, false, a);
    EXPECT_EQ(ReadPcSetting("StdPrinter", ComputerName() + " Std Yazıcı", ""), "KASA");
    PinSelectedPrinter(box, true, b);
    EXPECT_EQ(ReadPcSetting("StdPrinter", ComputerName() + " " + b + " Std Yazıcı", ""), "KASA");
    // A stored printer that is not installed leaves the previous one.
    WritePcSetting("StdPrinter", ComputerName() + " Std Yazıcı", "YOK");
    box->setCurrentText("MUTFAK");
    SelectPinnedPrinter(box, false, a);
    EXPECT_EQ(box->currentText(), "MUTFAK");
}

namespace {

// The designer windows open now, newest last.
QList<TFrxDesigner*> OpenDesigners()
{
    QList<TFrxDesigner*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TFrxDesigner*>(w); d && d->isVisible())
            out << d;
    return out;
}

} // namespace

TEST_F(RaporSecDBTest, TheDesignerSavesAStoredDesignBackToItsRowAndANewOneToANewRow)
{
    for (TFrxDesigner* d : OpenDesigners())
        delete d;
    addRow("{22222222-2222-2222-2222-222222222222}", "Adisyon");
    chooser->OpenList("{22222222-2222-2222-2222-222222222222}");

    // "Tasarla": the design opens beside the list, which is not waited on.
    chooser->BtnTasarla->click();
    ASSERT_EQ(OpenDesigners().size(), 1);
    TFrxDesigner* w = OpenDesigners().front();
    EXPECT_TRUE(w->windowTitle().contains("Adisyon"));
    TFrxDesignDocument& doc = w->Document();
    doc.SetProperty({"M"}, "Text", "Tel: 0212 555 00 00");
    ASSERT_TRUE(w->SaveLayout()) << w->LastMessage().toStdString();
    TFrxLayout stored;
    stored.Load(rows("REPORTNAME = 'Adisyon'").value(0, 3).toString().toUtf8());
    EXPECT_EQ(FrxCompareLayouts(*stored.Root(), *doc.Layout().Root()), QStringList());
    EXPECT_EQ(names(), QStringList{"Adisyon"});
    delete w;

    // "Yeni Rapor": the row is made at the first save, under the name asked then; the
    // next save edits that row.
    chooser->BtnYeni->click();
    ASSERT_EQ(OpenDesigners().size(), 1);
    w = OpenDesigners().front();
    w->Document().AddBand(w->Document().Page(0), "TfrxPageFooter");
    sink.typed << "Mutfak Fişi";
    ASSERT_TRUE(w->SaveLayout()) << w->LastMessage().toStdString();
    EXPECT_EQ(names(), (QStringList{"Adisyon", "Mutfak Fişi"}));
    w->Document().AddBand(w->Document().Page(0), "TfrxPageHeader");
    ASSERT_TRUE(w->SaveLayout()) << w->LastMessage().toStdString();
    EXPECT_EQ(names(), (QStringList{"Adisyon", "Mutfak Fişi"}));
    EXPECT_TRUE(rows("REPORTNAME = 'Mutfak Fişi'").value(0, 3).toString().contains("TfrxPageHeader"));

    // With the list gone the save is refused and said; the changes stay in the window.
    chooser.reset();
    w->Document().AddBand(w->Document().Page(0), "TfrxReportTitle");
    EXPECT_FALSE(w->SaveLayout());
    EXPECT_TRUE(w->Document().Modified());
    delete w;
}
