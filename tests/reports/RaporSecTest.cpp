// The chooser over a list form's layout files: copies, renames and deletions inside the
// report folder, one print job per selected row through a private CUPS server, and the
// PDF mail to a loopback SMTP server.
#include "ReportsTestSupport.h"

#include "Abort.h"
#include "DDSet.h"
#include "FastReport3.h"
#include "GridModel.h"
#include "GridView.h"
#include "LocalSmtpServer.h"
#include "MailForm.h"
#include "MailSender.h"
#include "PrivateCups.h"
#include "ProgramValues.h"
#include "RaporSec.h"
#include "RecordingMessageSink.h"

#include <QComboBox>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Plays the user for modal dialogs: the dialog's type decides which result code it gets, and the
// three lists let a test prepare answers beforehand and read afterwards what was asked.
class TFileSink : public TRecordingMessageSink {
public:
    int AnswerDialog(QDialog& dialog) override
    {
        // Logged ahead of every branch, so a dialog that is then rejected or left unanswered still
        // shows up in dialogs.
        dialogs << dialog.metaObject()->className();
        if (auto* box = qobject_cast<QInputDialog*>(&dialog)) {
            echoModes << box->textEchoMode();
            // An empty queue means the user cancels. Otherwise texts are taken from the front, one
            // per input box, so a test queues one text for each prompt it expects.
            if (typed.isEmpty())
                return QDialog::Rejected;
            box->setTextValue(typed.takeFirst());
            return QDialog::Accepted;
        }
        if (auto* mail = qobject_cast<TFMailForm*>(&dialog)) {
            // This address is what the mail test later finds as the recipient on the server.
            mail->eKime->setText("formdan@example.org");
            return int(mrOk);
        }
        // 0 equals QDialog::Rejected, so any other dialog ends as if it had been cancelled.
        return 0;
    }
    QStringList typed;
    QStringList dialogs;
    QList<QLineEdit::EchoMode> echoModes;
};

// Sets up a master and detail pair: the detail query takes :NO from the current row of list, so
// moving through FIS changes which SATIR rows are read.
class RaporSecTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Level 9 lies above the 5 at which the management bar appears. The level lives in
        // Program(), outside the fixture, which is why TearDown sets it back to 0.
        Program().UserLevel = 9;
        FSDM->DB->ExecSql("CREATE TABLE FIS (NO INTEGER, ADI NVARCHAR(20))");
        FSDM->DB->ExecSql("INSERT INTO FIS VALUES (1, 'Masa 1'), (2, 'Masa 2'), (3, 'Masa 3')");
        FSDM->DB->ExecSql("CREATE TABLE SATIR (FISNO INTEGER, URUN NVARCHAR(20))");
        // The rows of receipt 1 are split by one of receipt 2, so a detail that ignores the master
        // shows at once: 1 has Köfte and Salata, 2 has Ayran, 3 has Çay.
        FSDM->DB->ExecSql("INSERT INTO SATIR VALUES (1, 'Köfte'), (2, 'Ayran'), (1, 'Salata'), (3, 'Çay')");
        list.CommandText = "SELECT * FROM FIS ORDER BY NO";
        list.Open();
        detail.CommandText = "SELECT * FROM SATIR WHERE FISNO = :NO ORDER BY URUN";
        detail.eNotClrCT = true;   // closed before each row and opened again by the report
        // Linked before Open, so that :NO can be filled from the current row of list when the
        // query first runs.
        detail.SetMasterSource(&list);
        detail.Open();
        listGrid.SetDataSet(&list);
        // The columns are made from the dataset's fields, so list must be open and attached before
        // this call; ApplyColumns then brings them to the view.
        listGrid.Model()->CreateColumnsFromFields();
        listGrid.ApplyColumns();
        detailGrid.SetDataSet(&detail);
        // Datasets go in by position: list in the first slot and detail in the third, which the
        // layouts read as frDB and frDB3. The result is a reference, so the fixture keeps its
        // address and does not delete it.
        chooser = &PrepareRaporSec("TFFisList", QString(), &list, nullptr, &detail, nullptr, nullptr, &listGrid,
                                   &detailGrid);
        folder = env.app("RPRTSR/TFFisList");
    }
    void TearDown() override { Program().UserLevel = 0; }

    void layout(const QString& name)
    {
        // The title band prints the master's ADI, and the data band repeats for each frDB3 row.
        // For receipt 1 that gives Masa 1 followed by Köfte and Salata.
        env.writeFile("RPRTSR/TFFisList/" + name,
                      FrxLayout(FrxBand("TfrxReportTitle", "ReportTitle1", 0, 20, FrxMemo("T", "[frDB.\"ADI\"]"))
                                + FrxBand("TfrxMasterData", "MasterData1", 30, 20, FrxMemo("D", "- [frDB3.\"URUN\"]"),
                                          "DataSetName=\"frDB3\"")));
    }
    void select(const QList<int>& rows)
    {
        // The old selection is cleared first and each row is then added with Select, so the result
        // is exactly the given rows. Selecting this way leaves the current index where it was.
        QItemSelectionModel* s = listGrid.View()->selectionModel();
        s->clearSelection();
        for (int r : rows)
            s->select(listGrid.Model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QStringList files(const QString& sub = QString()) const
    {
        // QDir::Files leaves out directories, so the SIL subfolder does not appear among the
        // layouts. Sorting by name allows a comparison with a fixed list.
        return QDir(folder + sub).entryList(QDir::Files, QDir::Name);
    }

    // Members are destroyed in reverse order: the grids go before the datasets they show, detail
    // before its master list, and env last. Keep env first when adding members.
    TReportsEnv env;
    TFileSink sink;
    TDDSet list, detail;
    TDataGrid listGrid, detailGrid;
    TFRaporSec* chooser = nullptr;
    QString folder;
};

} // namespace

TEST_F(RaporSecTest, CopiesAndDeletionsTakeTheFirstFreeNumber)
{
    layout("fatura.fr3");
    // The layout is written before this call. No row is chosen before the first copy, so the test
    // also relies on SetFolder leaving the single file selected.
    chooser->SetFolder(folder);
    chooser->KopyalaClick();
    // The source is picked again by its exact name, because the copy's name begins with the same
    // text. Copying the original twice must give 1 and then 2, not a copy of the copy.
    chooser->RFLB->setCurrentRow(chooser->RFLB->row(chooser->RFLB->findItems("fatura.fr3", Qt::MatchExactly).value(0)));
    chooser->KopyalaClick();
    EXPECT_EQ(files(), QStringList({"fatura.fr3", "fatura.fr3 Kopya 1", "fatura.fr3 Kopya 2"}));

    // An earlier deletion already holds Sil-1, so the next one has to pass over it and take Sil-2.
    env.writeFile("RPRTSR/TFFisList/SIL/fatura.fr3 Sil-1", "eski");
    chooser->RFLB->setCurrentRow(0);
    // Stops the test if row 0 is another file, before the wrong one is deleted.
    ASSERT_EQ(chooser->SelectedFile(), folder + "/fatura.fr3");
    // No answer is queued here and the file moves into SIL, while the queued No further down stops
    // the second deletion.
    chooser->SilClick();
    EXPECT_EQ(files("/SIL"), QStringList({"fatura.fr3 Sil-1", "fatura.fr3 Sil-2"}));
    EXPECT_EQ(files(), QStringList({"fatura.fr3 Kopya 1", "fatura.fr3 Kopya 2"}));

    // Declined: nothing moves.
    sink.answers << TMsgAnswer::No;
    chooser->SilClick();
    EXPECT_EQ(files().size(), 2);
}

TEST_F(RaporSecTest, RenameStaysInTheFolder)
{
    layout("fatura.fr3");
    chooser->SetFolder(folder);
    // The names cover a step up, a subfolder, the backslash form of a step up, a leading dot and a
    // semicolon. After each one the folder must still hold the single original.
    for (const char* bad : {"../x", "alt/x", "..\\x", ".gizli", "a;b"}) {
        sink.typed << bad;
        // A refusal may come as EAbort or as a plain return; both are accepted, since the folder's
        // content decides. Any other exception fails the test.
        try {
            chooser->AdDegistirClick();
        } catch (const EAbort&) {
        }
        EXPECT_EQ(files(), QStringList{"fatura.fr3"}) << bad;
        // From RPRTSR/TFFisList the name ../x would land in RPRTSR/x, a place files() does not
        // look at.
        EXPECT_FALSE(QFileInfo::exists(env.app("RPRTSR/x"))) << bad;
    }
    sink.typed << "irsaliye.fr3";
    chooser->AdDegistirClick();
    EXPECT_EQ(files(), QStringList{"irsaliye.fr3"});
    // The selection follows the file to its new name, so a next action works on the renamed
    // layout.
    EXPECT_EQ(chooser->SelectedFile(), folder + "/irsaliye.fr3");
}

TEST_F(RaporSecTest, ManagementBarOnlyFromLevelFiveAndTheUploadCodeIsMasked)
{
    // isVisible() is false for a child of a hidden form, so each check is made while the form is
    // shown. Changing the level between two show() calls proves that the bar is decided anew on
    // showing.
    Program().UserLevel = 3;
    chooser->SetFolder(folder);
    chooser->show();
    EXPECT_FALSE(chooser->TasPanel->isVisible());
    chooser->hide();
    Program().UserLevel = 5;
    chooser->show();
    EXPECT_TRUE(chooser->TasPanel->isVisible());
    // This path is relative to the application folder, unlike folder, which is absolute.
    EXPECT_EQ(chooser->setup_altdizin, "RPRTSR/TFFisList");
    chooser->hide();

    layout("fatura.fr3");
    chooser->SetFolder(folder);
    WriteSetting("Sistem", "FTP Upload Sifresi", "kod");
    sink.typed << "yanlis";
    chooser->UploadClick();
    // value(0) gives the default Normal mode when no box was opened, so a missing prompt fails
    // here instead of reading past the end.
    EXPECT_EQ(sink.echoModes.value(0), QLineEdit::Password);
    EXPECT_EQ(sink.count(), 0);   // a wrong code does nothing and says nothing
}

namespace {

// Adds a print queue to the base fixture, so that a print run can be read back as text job by job.
class RaporSecPrintTest : public RaporSecTest {
protected:
    void SetUp() override
    {
        // Skipping inside SetUp keeps the test body from running, so a machine without a usable
        // CUPS reports a skip, not a failure.
        if (const QString why = TPrivateCups::UnavailableReason(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        cups = std::make_unique<TPrivateCups>();
        ASSERT_TRUE(cups->isRunning()) << cups->error().toStdString();
        ASSERT_TRUE(cups->addQueue("ETIKET"));
        // Called after the queue is added, so ETIKET already exists when the chooser is prepared
        // and looks for printers.
        RaporSecTest::SetUp();
        layout("fis.fr3");
        chooser->SetFolder(folder);
        chooser->CBPrinter->setCurrentText("ETIKET");
    }
    QString jobText(const QByteArray& job)
    {
        // The same file serves every job: Truncate removes the previous content, and closing it
        // puts all bytes on disk before the text is read.
        const QString path = env.app("job.pdf");
        QFile out(path);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(job);
        out.close();
        return FrxPdfText(path);
    }
    std::unique_ptr<TPrivateCups> cups;
};

} // namespace

TEST_F(RaporSecPrintTest, EachSelectedRowIsAJobWithItsOwnDetail)
{
    // setCurrentText on a combo box that cannot be edited has no effect for an unknown entry, so
    // this makes sure the jobs will go to the private queue.
    ASSERT_EQ(chooser->CBPrinter->currentText(), "ETIKET");
    select({0, 1, 2});
    chooser->YaziciClick();
    ASSERT_TRUE(cups->waitForJobs("ETIKET", 3));
    // The jobs are read after the queue has gone idle, not merely once three of them are counted.
    ASSERT_TRUE(cups->waitUntilIdle());
    const QList<QByteArray> jobs = cups->jobs("ETIKET");
    ASSERT_EQ(jobs.size(), 3);
    const QString first = jobText(jobs[0]), second = jobText(jobs[1]), third = jobText(jobs[2]);
    EXPECT_TRUE(first.contains("Masa 1") && first.contains("Köfte") && first.contains("Salata")) << first.toStdString();
    // Ayran belongs to receipt 2; finding it here would mean the detail was not read again for the
    // row being printed.
    EXPECT_FALSE(first.contains("Ayran"));
    EXPECT_TRUE(second.contains("Masa 2") && second.contains("Ayran") && !second.contains("Köfte")) << second.toStdString();
    EXPECT_TRUE(third.contains("Masa 3") && third.contains("Çay")) << third.toStdString();

    // No selection: the focused row.
    listGrid.View()->selectionModel()->clearSelection();
    // NoUpdate moves the current index without selecting, so the selection stays empty while row
    // 1, Masa 2, has the focus.
    listGrid.View()->selectionModel()->setCurrentIndex(listGrid.Model()->index(1, 0), QItemSelectionModel::NoUpdate);
    chooser->YaziciClick();
    ASSERT_TRUE(cups->waitForJobs("ETIKET", 4));
    // The three earlier jobs are still listed, so the new one is at index 3.
    const QString focused = jobText(cups->jobs("ETIKET").value(3));
    EXPECT_TRUE(focused.contains("Masa 2") && focused.contains("Ayran")) << focused.toStdString();
}

TEST_F(RaporSecPrintTest, PdfMailGoesToTheSmtpServerOrAsksForTheRecipient)
{
    TLocalSmtpServer server(TLocalSmtpServer::TMode::Plain);
    WriteSetting("MailServer", "Mail Server Host", server.host());
    WriteSetting("MailServer", "Mail Server Port", QString::number(server.port()));
    WriteSetting("MailServer", "Mail Server UserName", server.user());
    WriteSetting("MailServer", "Mail Server Password", server.password());
    WriteSetting("MailServer", "Standart GÖnderen Email Adresi", "rapor@example.org");
    // SSL and TLS are both switched off to match the server's Plain mode.
    WriteSetting("MailServer", "Mail Server SSL Aktif", "0");
    WriteSetting("MailServer", "TLS Kullan", "0");
    // With this at 0 the mail takes the SMTP settings above, which the test confirms by reading it
    // from the server.
    WriteSetting("Fast Report Mail", "Standart Bir Mail Programi Kullaniliyor", "0");

    // The list has no EMAIL field: the mail form asks for every row.
    select({0, 2});
    chooser->MailClick();
    // Two selected rows open the form twice, so the recipient is asked per row and not once for
    // the whole run.
    EXPECT_EQ(sink.dialogs.count("TFMailForm"), 2);
    const auto mails = server.received();
    ASSERT_EQ(mails.size(), 2);
    EXPECT_EQ(mails[0].RcptTo, QStringList{"formdan@example.org"});
    // The attachment takes the full layout name, extension included, followed by an underscore;
    // the file pattern for EXPORT below relies on the same prefix.
    EXPECT_TRUE(mails[0].Content.contains("fis.fr3_")) << mails[0].Content.left(600).toStdString();
    EXPECT_TRUE(mails[0].Content.contains("application/pdf")) << mails[0].Content.left(600).toStdString();
    const QStringList pdfs = QDir(env.app("EXPORT")).entryList({"fis.fr3_*.pdf"}, QDir::Files);
    EXPECT_FALSE(pdfs.isEmpty());
    // The client is reached through a function and outlives this test, so its session is ended
    // before the local server goes out of scope.
    SmtpClient().Disconnect();
}
