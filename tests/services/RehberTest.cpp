/*
 * Drives the phone book form TFRehber against a REHBER table in a test database, calling its click
 * handlers directly instead of simulating the mouse. Where a test needs entries, it inserts them
 * before the form is shown, runs an action, then checks the stored rows, the messages caught by
 * the sink, the URLs caught by the opener or the jobs that reached a printer queue. The fixture
 * replaces process-wide hooks and values, so each replacement has to be undone before the objects
 * it refers to are destroyed.
 */
#include "../fr3/FrxTestSupport.h"
#include "Abort.h"
#include "AppPaths.h"
#include "DDField.h"
#include "DDSet.h"
#include "GridModel.h"
#include "GridView.h"
#include "FSDM.h"
#include "Folders.h"
#include "Fr3Runners.h"
#include "Launcher.h"
#include "LocalHttpServer.h"
#include "Session.h"
#include "PrivateCups.h"
#include "ProgramValues.h"
#include "RSor.h"
#include "Rehber.h"
#include "Settings.h"
#include "SmsTestSupport.h"
#include "TestFSDM.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTableView>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QMenu>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// Members are initialised before the constructor body runs, so fx is ready when the tables are
// created and savedModule already holds the module code from before the test. The destructor body
// runs while opened still exists, which lets the opener be removed before the list it writes to.
class RehberTest : public ::testing::Test {
protected:
    RehberTest()
    {
        // QMUH_HESAP is deliberately not among these tables: only accounts() creates it, and the
        // failed import test depends on its absence.
        for (const char* table : {"CONFIG", "FORMLAR", "FORMDETAY", "SAYACLAR", "REHBER"})
            fx.db().schemaTable(table);
        ClearSettingCache();
        // Returning true reports the URL as opened, so the form takes its success path while
        // nothing is launched.
        SetUrlOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }
    ~RehberTest() override
    {
        // The opener captured this fixture; left installed, it would write to a destroyed object.
        SetUrlOpener({});
        Program().ModuleCode = savedModule;
        ClearSettingCache();
    }

    // The name is a QVariant so that a test can store a real NULL, which differs from an empty
    // string in the import and in names().
    void entry(const QVariant& name, const QString& email, const QString& mobile, const QString& web = QString())
    {
        fx.db().exec("INSERT INTO REHBER (ADISOYADI, EMAIL, CEPTEL, WEB) VALUES (?,?,?,?)", {name, email, mobile, web});
    }
    // Creates the account table with one row per import case: two new titled accounts, one with a
    // NULL title, one with an empty title and one whose title a test may already have in the book.
    void accounts()
    {
        fx.db().table("QMUH_HESAP", {Col("HESAPID", TColumnDef::AutoInc), Col("UNVANI", TColumnDef::String, 100),
                                     Col("ADRES1", TColumnDef::String, 50), Col("ADRES2", TColumnDef::String, 50),
                                     Col("EMAIL", TColumnDef::String, 50), Col("GSM", TColumnDef::String, 14),
                                     Col("FAX", TColumnDef::String, 14), Col("TEL1", TColumnDef::String, 14),
                                     Col("TEL2", TColumnDef::String, 14), Col("GRUBU", TColumnDef::String, 10),
                                     Col("STATUSU", TColumnDef::String, 20)},
                      {"HESAPID"});
        const QVariantList rows[] = {
            {"DENIZ LOKANTASI", "Liman 1", "Kat 2", "d@x.com", "5301", "F1", "T1", "T2", "VIP", "ALICI"},
            {"ORMAN OTEL", "Yol 5", "", "o@x.com", "5302", "", "T3", "", "", "SATICI"},
            {QVariant(), "Adsız", "", "", "5303", "", "", "", "", ""},
            {"", "Boş", "", "", "5304", "", "", "", "", ""},
            {"VAR OLAN", "Eski", "", "", "5305", "", "", "", "", ""},
        };
        for (const QVariantList& r : rows)
            fx.db().exec("INSERT INTO QMUH_HESAP (UNVANI, ADRES1, ADRES2, EMAIL, GSM, FAX, TEL1, TEL2, GRUBU, STATUSU) "
                         "VALUES (?,?,?,?,?,?,?,?,?,?)",
                         r);
    }
    // Reads the table rather than the grid. The sort makes the result independent of insertion
    // order. Only NULL names are left out, so an account imported with an empty title would still
    // appear and fail the comparison.
    QStringList names()
    {
        const TQueryResult r =
            fx.db().company().OpenQuery("SELECT ADISOYADI FROM REHBER WHERE ADISOYADI IS NOT NULL ORDER BY ADISOYADI");
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.value(i, 0).toString();
        return out;
    }
    // Pending events are processed before returning, so work the form queued while being shown is
    // done when the test starts acting on it.
    std::unique_ptr<TFRehber> shown()
    {
        auto f = CreateForm<TFRehber>();
        f->show();
        QApplication::processEvents();
        return f;
    }
    static int rows(TFRehber& f) { return f.cxStdGrid->Model()->rowCount(); }

    TTestFSDM fx;
    TRecordingMessageSink sink;
    QList<QUrl> opened;
    int savedModule = Program().ModuleCode;
};

} // namespace

TEST_F(RehberTest, ImportAddsTitledNewAccountsDespiteANamelessEntryAndOnlyOnce)
{
    accounts();
    // In SQL, NOT IN against a list that contains NULL is true for no row, so one nameless entry
    // could silently stop every account from being imported.
    entry(QVariant(), "", "5999");   // an entry without a name
    entry("VAR OLAN", "", "");
    auto f = shown();
    EXPECT_EQ(rows(*f), 2);

    // No answer is queued, and the sink then lets the question pass as agreed. Two entries plus
    // the two new titled accounts give the four rows expected below.
    f->MCariClick();
    EXPECT_EQ(sink.shown.value(0).text, "Rehberde Olmayan Cari Kartlar Eklenecektir; Emin misiniz ?");
    EXPECT_EQ(names(), (QStringList{"DENIZ LOKANTASI", "ORMAN OTEL", "VAR OLAN"}));
    EXPECT_TRUE(f->tDBG->Active());
    EXPECT_EQ(rows(*f), 4);
    const TQueryResult r = fx.db().company().OpenQuery(
        "SELECT ISADRES, ISADRES2, EMAIL, CEPTEL, ISFAXNO, ISTEL, ISTEL2, GRUBU, ISADRES3 FROM REHBER "
        "WHERE ADISOYADI='DENIZ LOKANTASI'");
    ASSERT_EQ(r.rowCount(), 1);
    QStringList values;
    for (int c = 0; c < 9; ++c)
        values << r.value(0, c).toString();
    EXPECT_EQ(values, (QStringList{"Liman 1", "Kat 2", "d@x.com", "5301", "F1", "T1", "T2", "VIP", "ALICI"}));

    // Both accounts are now in the book by name, so a second import must add nothing.
    f->MCariClick();
    EXPECT_EQ(names(), (QStringList{"DENIZ LOKANTASI", "ORMAN OTEL", "VAR OLAN"}));

    // "No" leaves the book as it is.
    fx.db().exec("INSERT INTO QMUH_HESAP (UNVANI) VALUES ('YENI')");
    sink.answers = {TMsgAnswer::No};
    f->MCariClick();
    EXPECT_FALSE(names().contains("YENI"));
}

TEST_F(RehberTest, AFailedImportLeavesTheListOpen)
{
    entry("ALI", "", "");
    auto f = shown();
    // The abort must reach the caller after an error has been shown, and the list must still be
    // open with its one row.
    EXPECT_THROW(f->MCariClick(), EAbort);   // no account table here
    EXPECT_GE(sink.count(TMsgKind::Error), 1);
    EXPECT_TRUE(f->tDBG->Active());
    EXPECT_EQ(rows(*f), 1);
}

TEST_F(RehberTest, ModuleCodeOneHidesTheImport)
{
    for (int module : {1, 8}) {
        // Set before the form is created, since each form is checked right after being shown. The
        // fixture's destructor restores the old code.
        Program().ModuleCode = module;
        auto f = shown();
        EXPECT_EQ(f->MCari->isVisible(), module != 1) << module;
    }
}

TEST_F(RehberTest, MailToTheSelectionListsAddressesLastSelectedFirst)
{
    entry("A", "a@x.com", "");
    entry("B", "", "");
    entry("C", "c d?@y.com", "");
    auto f = shown();
    // Row 1 has no address and is skipped. The rest are taken from the last row to the first, each
    // followed by a semicolon.
    f->cxStdGrid->SelectRows({0, 1, 2});
    f->F4EMailAt1Click();
    ASSERT_EQ(opened.size(), 1);
    // The encoded form is compared because a raw "?" in an address would begin the query part of
    // the URL; here it must appear as %3F and the space as %20.
    EXPECT_EQ(opened[0].toEncoded(), "mailto:c%20d%3F@y.com;a@x.com;");
}

TEST_F(RehberTest, MailAndWebOfTheCurrentEntry)
{
    // The user name becomes the mail body. Its "&" has to arrive as %26, or it would start another
    // mailto parameter and cut the body short.
    FSDM->UserName = "Ayşe & Co";
    entry("A", "a@x.com", "", "www.x.com");
    entry("B", "b@x.com", "", "file:///etc/passwd");
    entry("C", "", "", "/usr/bin/xterm");
    auto f = shown();
    f->FocusRow(0);
    f->btnEMailClick();
    f->btnWebClick();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].toEncoded(), "mailto:a@x.com?body=Ay%C5%9Fe%20%26%20Co");
    EXPECT_EQ(opened[1].toString(), "http://www.x.com");

    // A file URL and a plain path are not web addresses: opened stays at the two earlier URLs and
    // each attempt shows one message. Clearing the sink makes the count apply to the current row
    // alone.
    for (int row : {1, 2}) {
        f->FocusRow(row);
        sink.shown.clear();
        f->btnWebClick();
        EXPECT_EQ(opened.size(), 2);
        ASSERT_EQ(sink.count(), 1);
        EXPECT_TRUE(sink.lastText().startsWith("Web adresi açılamadı")) << sink.lastText().toStdString();
    }
}

TEST_F(RehberTest, TheSelectionGivesTheMobileNumbersForTheSms)
{
    entry("A", "", "5001");
    entry("B", "", "");
    entry("C", "", "5003");
    auto f = shown();
    f->cxStdGrid->SelectRows({0, 2});
    ASSERT_EQ(f->SmsSelectedCount(), 2);
    // The index counts within the selection, not the list: with rows 0 and 2 selected, index 1 is
    // row 2. The call also moves the dataset and the grid's current cell there.
    EXPECT_EQ(f->SmsFocusSelected(1), "5003");
    EXPECT_EQ(f->tDBG->FieldByName("ADISOYADI")->AsString(), "C");
    EXPECT_EQ(f->cxStdGrid->View()->currentIndex().row(), 2);
    EXPECT_EQ(f->SmsSelectedCount(), 2);   // focusing keeps the selection
    EXPECT_EQ(f->SmsFocusSelected(0), "5001");
    EXPECT_EQ(f->tDBG->FieldByName("ADISOYADI")->AsString(), "A");
    f->cxStdGrid->SelectRows({0, 1, 2});
    // With all three rows selected, index 1 is now B, whose missing number comes back as an empty
    // string instead of being skipped at this level.
    EXPECT_EQ(f->SmsFocusSelected(1), "");
    // The cast matters because a base class pointer may differ from the pointer to the whole form.
    EXPECT_EQ(OpenSmsRecipients(), static_cast<ISmsRecipients*>(f.get()));

    // "No" to the question opens nothing.
    sink.answers = {TMsgAnswer::No};
    f->F2SMSGnder1Click();
    ASSERT_EQ(sink.count(), 1);
    EXPECT_EQ(sink.shown[0].kind, TMsgKind::YesNoCancel);
    EXPECT_EQ(sink.lastText(), "3 Adet Seçili Kayıda SMS Gönderilecektir. Emin misiniz ? ");
}

TEST_F(RehberTest, LabelsAndEnvelopesGoToTheRecordRunnerAfterTheQuestion)
{
    entry("A", "", "");
    QStringList printed;
    // The lambda holds a reference to the local list, so the runner is reset before the test ends.
    RehberRecordReportRunner() = [&](const QString& layout, TDDSet* ds) {
        printed << layout + ":" + ds->eTableName;
    };
    auto f = shown();
    f->ekEtiketBas1Click();
    f->KkZarfBas1Click();
    // The single "No" is used up by the first large envelope call; the second falls back to
    // agreement. That gives four questions but three prints, with BZarf once.
    sink.answers = {TMsgAnswer::No};
    f->BykZarfBas1Click();
    f->BykZarfBas1Click();
    RehberRecordReportRunner() = {};
    EXPECT_EQ(printed, (QStringList{"Etiket:REHBER", "KZarf:REHBER", "BZarf:REHBER"}));
    ASSERT_EQ(sink.count(), 4);
    EXPECT_EQ(sink.shown[0].text, "Listedeki Kayıtlara Etiket Basılacaktır ; Onaylar mısınız ?");
    EXPECT_EQ(sink.shown[2].text, "Listedeki Kayıtlara Büyük Zarf Basılacaktır ; Onaylar mısınız ?");
}

namespace {

// Chooses the printer output in the output question and the queue in the print dialog.
class TLabelPrintSink : public TRecordingMessageSink {
public:
    // Answers dialogs without a user: the output question gets the printer choice, the print
    // dialog is accepted with the queue already set on its printer, and any other dialog gets 0,
    // which is QDialog::Rejected. Class names are recorded so a test can prove a dialog really
    // appeared.
    int AnswerDialog(QDialog& dialog) override
    {
        dialogs << dialog.metaObject()->className();
        if (qobject_cast<TFRSor*>(&dialog))
            return rsYazdir;
        if (auto* print = qobject_cast<QPrintDialog*>(&dialog)) {
            print->printer()->setPrinterName(printer);
            return QDialog::Accepted;
        }
        return 0;
    }
    QString printer;
    QStringList dialogs;
};

} // namespace

TEST_F(RehberTest, ALabelPrintOfTheListReachesThePrinterThroughTheRecordRunner)
{
    // The test needs a working private print server and is skipped, not failed, where none can
    // run.
    if (const QString why = TPrivateCups::UnavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TPrivateCups cups;
    ASSERT_TRUE(cups.isRunning()) << cups.error().toStdString();
    ASSERT_TRUE(cups.addQueue("ETIKET"));
    WriteSetting("ftp", "Raporlari Otomatik ftp sitesinden guncelle", "0");
    // The label layout: one line per entry of the list.
    const QString layout = Fr3Folder() + "Etiket";
    QDir().mkpath(QFileInfo(layout).absolutePath());
    QFile file(layout);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A master data band is repeated for each record of its dataset, so this single memo prints
    // one name per entry. The file is closed before printing so that its content is on disk.
    file.write(FrxLayout(FrxBand("TfrxMasterData", "MasterData1", 0, 20, FrxMemo("A", "[frDB.\"ADISOYADI\"]"),
                                 "DataSetName=\"frDB\"")));
    file.close();
    entry("Ayşe Çelik", "a@x.com", "5301");
    entry("Burak Öz", "", "5302");
    entry("Cem Ünal", "", "");

    InstallReportEngine();
    const int savedLevel = Program().UserLevel;
    Program().UserLevel = 9;   // the output question is asked
    // This sink is created after the fixture's own and receives the messages from here on, as the
    // checks on it show.
    TLabelPrintSink printing;
    printing.printer = "ETIKET";
    auto f = shown();
    // Selecting only rows 0 and 2 shows that labels ignore the selection: the middle entry must be
    // printed too.
    f->cxStdGrid->SelectRows({0, 2});
    f->ekEtiketBas1Click();
    // Global state is put back before the first assertion that could leave the test early.
    Program().UserLevel = savedLevel;
    RehberRecordReportRunner() = {};

    EXPECT_EQ(printing.lastText(), "Listedeki Kayıtlara Etiket Basılacaktır ; Onaylar mısınız ?");
    EXPECT_TRUE(printing.dialogs.contains("TFRSor")) << printing.dialogs.join(",").toStdString();
    ASSERT_TRUE(cups.waitForJobs("ETIKET", 1));
    // Waiting for the queue to go idle ensures the job is complete before its bytes are read.
    ASSERT_TRUE(cups.waitUntilIdle());
    const QList<QByteArray> jobs = cups.jobs("ETIKET");
    ASSERT_EQ(jobs.size(), 1);
    const QString pdf = AppPaths::AppDir() + "etiket.pdf";
    QFile out(pdf);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(jobs[0]);
    out.close();
    // One job for the whole list, as the question says: every entry, in the list's order.
    const QString text = FrxPdfText(pdf).simplified();
    // Whitespace was collapsed, so names printed on separate lines can be matched as one string,
    // which also proves their order.
    EXPECT_TRUE(text.contains("Ayşe Çelik Burak Öz Cem Ünal")) << text.toStdString();
}

// NOT is a reserved word in SQL, so a dataset that builds its statements from field names must
// quote this column both when updating and when inserting.
TEST_F(RehberTest, TheNotColumnRoundTripsThroughTheDataset)
{
    entry("A", "", "");
    TDDSet ds;
    ds.eTableName = "REHBER";
    ds.Open();
    ds.Edit();
    ds.FieldByName("NOT")->SetAsString("Görüşme notu");
    ds.Post();
    // Reopening makes the value come from the table instead of the dataset's own buffer.
    ds.Close();
    ds.Open();
    EXPECT_EQ(ds.FieldByName("NOT")->AsString(), "Görüşme notu");
    ds.Insert();
    ds.FieldByName("ADISOYADI")->SetAsString("B");
    ds.FieldByName("NOT")->SetAsString("ikinci");
    ds.Post();
    const TQueryResult r = fx.db().company().OpenQuery("SELECT \"NOT\" FROM REHBER ORDER BY COUNTER");
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.value(1, 0).toString(), "ikinci");
}

TEST_F(RehberTest, ChoiceListsComeFromTheirOptionsFiles)
{
    auto f = shown();
    EXPECT_EQ(f->DBYazisma->count(), 3);
    EXPECT_EQ(f->DBCins->itemText(1), "Bayan");
    EXPECT_EQ(f->DBGrup->itemText(8), "ÖĞRENCİ");
    // The built-in items were written to the options files; an edited file wins.
    QFile grup(OptFolder() + "TelGrup.txt");
    ASSERT_TRUE(grup.exists());
    ASSERT_TRUE(grup.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Windows line endings must not leave a carriage return on an item, and the final line break
    // must not add an empty third one.
    grup.write("AILE\r\nIS\r\n");
    grup.close();
    // A second form is needed to see the edited file; the first one filled its lists when the file
    // still had the built-in items.
    auto g = shown();
    EXPECT_EQ(g->DBGrup->count(), 2);
    EXPECT_EQ(g->DBGrup->itemText(0), "AILE");
}

// The record page's editors show the current entry and change it; "Kaydet" stores it.
TEST_F(RehberTest, TheRecordPageEditsTheCurrentEntry)
{
    entry("A", "a@x.com", "5001");
    entry("B", "", "");
    auto f = shown();
    auto* name = qobject_cast<QLineEdit*>(f->FieldEditor("ADISOYADI"));
    auto* note = qobject_cast<QPlainTextEdit*>(f->FieldEditor("NOT"));
    auto* mobile = qobject_cast<QLineEdit*>(f->FieldEditor("CEPTEL"));
    // A cast gives null when the editor is of another widget type, so this also checks the kind of
    // each editor.
    ASSERT_TRUE(name && note && mobile);
    f->FocusRow(0);
    EXPECT_EQ(name->text(), "A");
    EXPECT_EQ(mobile->text(), "5001");

    f->FocusRow(1);
    EXPECT_EQ(name->text(), "B");
    name->setText("BERK");
    // setText does not emit textEdited, which Qt reserves for typing, so the signal is sent by
    // hand to make the form notice the change.
    emit name->textEdited("BERK");
    note->setPlainText("Görüşme & not");
    f->DBGrup->setCurrentText("BASIN");
    EXPECT_EQ(name->text(), "BERK");   // entering the edit state keeps what is typed
    f->AKaydetExecute();
    const TQueryResult r =
        fx.db().company().OpenQuery("SELECT ADISOYADI, \"NOT\", GRUBU FROM REHBER ORDER BY COUNTER");
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.value(0, 0).toString(), "A");
    // Saving B must not touch A; an unset group may be stored either as NULL or as an empty
    // string.
    EXPECT_TRUE(r.value(0, 2).isNull() || r.value(0, 2).toString().isEmpty());
    EXPECT_EQ(r.value(1, 0).toString(), "BERK");
    EXPECT_EQ(r.value(1, 1).toString(), "Görüşme & not");
    EXPECT_EQ(r.value(1, 2).toString(), "BASIN");

    // Moving to another entry shows its own values.
    f->FocusRow(0);
    EXPECT_EQ(name->text(), "A");
    EXPECT_EQ(f->DBGrup->currentText(), "");
    EXPECT_EQ(note->toPlainText(), "");

    // Reloading the group list (after editing its file) chooses nothing for the entry.
    TEditorRecorder editor;
    f->SpeedButton1Click();
    ASSERT_TRUE(WaitForSms([&] { return ReadSmsFile(editor.record()).endsWith('\n'); }));
    EXPECT_TRUE(QString::fromUtf8(ReadSmsFile(editor.record())).endsWith("TelGrup.txt\n"));
    // Refilling the combo box must not count as a user's choice, which would put the entry into
    // the edit state or give it a group.
    EXPECT_EQ(f->tDBG->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(f->DBGrup->currentText(), "");
    EXPECT_GT(f->DBGrup->count(), 10);
}

TEST_F(RehberTest, TheListShowsItsSevenColumnsAndKeepsTheOthersAtHand)
{
    entry("A", "a@x.com", "5001");
    auto f = shown();
    QStringList visible;
    QStringList hidden;
    for (const TGridColumn& c : f->cxStdGrid->Model()->Columns())
        (c.visible ? visible : hidden) << c.field;
    EXPECT_EQ(visible, (QStringList{"ADISOYADI", "FIRMA", "EMAIL", "ISTEL", "CEPTEL", "GOREVI", "GRUBU"}));
    EXPECT_TRUE(hidden.contains("NOT"));
    EXPECT_TRUE(hidden.contains("WEB"));
    // Seven visible columns leave 27 hidden ones; a column added to or dropped from the grid
    // changes this total.
    EXPECT_EQ(hidden.size() + visible.size(), 34);
}

// The SMS form sends to the phone book's selection: the entries without a mobile
// number are skipped, the last one in the list goes first.
TEST_F(RehberTest, BulkSmsGoesToTheSelectedEntries)
{
    TLocalHttpServer server;
    // Requests containing action 4 are answered with a two-line list, all others with a plain
    // "ID", which is enough for the form to finish with mrOk.
    server.setHandler([](const TLocalHttpServer::Request& req) {
        TLocalHttpServer::Response r;
        r.body = req.body.contains("<Action>4</Action>") ? QByteArray("900\nZENKORA\n") : QByteArray("ID");
        return r;
    });
    fx.setting("CRMSMS", "Mobilus SMS Adresi", server.url("/com.mobilus"));
    fx.setting("SMS", "SMS Şifre", ScramblePassword("pw"));
    entry("A", "", "5001");
    entry("B", "", "");
    entry("C", "", "5003");
    // D has a number but is not selected, so its absence from the requests shows that the
    // selection decides who gets the message.
    entry("D", "", "5004");
    TEditorRecorder editor;
    auto f = shown();
    f->cxStdGrid->SelectRows({0, 1, 2});
    auto sms = CreateForm<TFSendSMS>(f.get());
    sms->memMsg->setPlainText("Merhaba");
    sms->BitBtn1Click();
    QStringList numbers;
    for (const auto& req : server.requests())
        if (req.body.contains("<Numbers>"))
            numbers << QString::fromUtf8(req.body.mid(req.body.indexOf("<Numbers>") + 9, 4));
    EXPECT_EQ(numbers, (QStringList{"5003", "5001"}));
    EXPECT_EQ(sms->ModalResult(), mrOk);
}
