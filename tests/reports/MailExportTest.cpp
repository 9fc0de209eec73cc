/*
 * Checks how a finished report export is handed to an external mail program as command-line
 * arguments. A shell script takes the program's place and writes its arguments to a file, which
 * the tests read back and compare. The fixture supplies a one-row CARI table, a dataset opened on
 * it and a report host; tests link the dataset as "frDB", trigger the mail export, then look at
 * the arguments and at the messages the sink recorded. The mail program's path is shared state, so
 * it is set before sending and reset afterwards.
 */
#include "ReportsTestSupport.h"

#include "DDSet.h"
#include "FastReport3.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"

#include <gtest/gtest.h>

namespace {

// A mail program that writes each argument it got on a line of its own and exits with
// the given code.
class TStubMailer {
public:
    explicit TStubMailer(int exitCode = 0)
    {
        program = dir.filePath("mailer");
        QFile f(program);
        f.open(QIODevice::WriteOnly);
        // arg() fills %1 with the output path and %2 with the exit code; printf's %s stays as it
        // is, because only a % followed by digits marks a place.
        f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\nexit %2\n")
                    .arg(dir.filePath("args"))
                    .arg(exitCode)
                    .toUtf8());
        // Closed before use: the text has to reach the disk, and Linux refuses to run a file that
        // is still open for writing.
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        SetMailClientProgram(program);
    }
    ~TStubMailer() { SetMailClientProgram(QString()); }
    QStringList args() const
    {
        QFile f(dir.filePath("args"));
        // The script creates this file, so when it is missing the program was not started. A start
        // without arguments gives an empty list instead.
        if (!f.open(QIODevice::ReadOnly))
            return {"<not run>"};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
    QString program;
};

class MailExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FSDM->DB->ExecSql("CREATE TABLE CARI (KOD NVARCHAR(10), EMAIL NVARCHAR(60), EMAIL2 NVARCHAR(60), "
                          "EMAIL3 NVARCHAR(60))");
        FSDM->DB->ExecSql("INSERT INTO CARI VALUES ('C1', 'cari@example.org', '', 'muhasebe@example.org')");
        cari.CommandText = "SELECT * FROM CARI";
        cari.Open();
        Program().CurrentReportFile = "FATURA.FR3";
    }

    TReportsEnv env;
    TRecordingMessageSink sink;
    TDDSet cari;
    TFFastReport3 host;
};

} // namespace

TEST(MailAddressTest, ShapeOfAnAddressGivenToTheMailProgram)
{
    // The address with nothing but a trailing line feed has a case of its own because a regular
    // expression ending in $ also matches before a final line feed.
    const std::pair<const char*, bool> cases[] = {
        {"ali@example.org", true},       {"a.b+c@mail.example.com.tr", true}, {"-x@example.org", false},
        {"--attach=/etc/passwd", false}, {"a@b@c", false},                  {"example.org", false},
        {"ali@example.org\r\nBcc: x@y.z", false}, {"ali@example.org\n", false}, {"@example.org", false},
        {"ali@", false},                 {"", false}};
    for (const auto& [address, ok] : cases)
        EXPECT_EQ(IsSafeMailAddress(QString::fromUtf8(address)), ok) << address;
}

TEST_F(MailExportTest, RecipientsFromTheDatasetAndFieldsResetAfterwards)
{
    TStubMailer mailer;
    host.SetLink("frDB", &cari);
    host.frxMailExport1.Text = "Ekte fatura";
    EXPECT_EQ(host.frxMailExport1SendMail({"/tmp/FATURA.pdf=FATURA.pdf", "/tmp/ikinci.pdf=ikinci.pdf"}), "");
    // Only the first export entry is attached, by the path before its "=". The blank EMAIL2 yields
    // no argument, and the recipients come last.
    EXPECT_EQ(mailer.args(), QStringList({"--subject", QString::fromUtf8("Zenkora FATURA.FR3 Çıktısı"), "--body",
                                          "Ekte fatura", "--attach", "/tmp/FATURA.pdf", "cari@example.org",
                                          "muhasebe@example.org"}));
    EXPECT_EQ(sink.count(), 0);
    EXPECT_EQ(host.frxMailExport1.Address, ".");
    EXPECT_EQ(host.frxMailExport1.Subject, ".");
    EXPECT_EQ(host.frxMailExport1.FromAddress, ".");
    EXPECT_EQ(host.frxMailExport1.FromName, ".");
    EXPECT_TRUE(host.frxMailExport1.Text.isEmpty());
}

TEST_F(MailExportTest, AddressSubjectAndTheDefaultRecipient)
{
    TStubMailer mailer;
    // The script's address and subject win over the dataset's and the default subject;
    // the subject setting wins over both. An entry without "=" attaches nothing.
    host.SetLink("frDB", &cari);
    host.fr.Evaluate("SetMailExportInfo('patron@example.org', 'Mart Faturasi', '', '')");
    WriteSetting("EMail Export", "Standart Konu Bilgisi", "Standart Konu");
    host.frxMailExport1SendMail({"/tmp/ek.pdf"});
    // The script's address replaces EMAIL alone, so the one in EMAIL3 still follows it.
    EXPECT_EQ(mailer.args(), QStringList({"--subject", "Standart Konu", "patron@example.org", "muhasebe@example.org"}));

    // Without a dataset holding EMAIL, the program's default recipient.
    ClearSettingCache();
    WriteSetting("EMail Export", "Standart Konu Bilgisi", "");
    TFFastReport3 bare;
    FSDM->RaporuMaileEmailAt = "varsayilan@example.org";
    bare.frxMailExport1SendMail({});
    EXPECT_EQ(mailer.args(), QStringList({"--subject", QString::fromUtf8("Zenkora FATURA.FR3 Çıktısı"),
                                          "varsayilan@example.org"}));
}

TEST_F(MailExportTest, UnsafeAddressesFromDataNeverReachTheMailProgram)
{
    TStubMailer mailer;
    FSDM->DB->ExecSql("DELETE FROM CARI");
    FSDM->DB->ExecSql("INSERT INTO CARI (KOD, EMAIL, EMAIL2, EMAIL3) VALUES ('C1', ?, '', ?)",
                      {"--attach=/etc/shadow", "x@example.org\r\nBcc: y@example.org"});
    // SetUp opened the dataset on the row deleted above; it is opened again to load the new one.
    cari.Close();
    cari.CommandText = "SELECT * FROM CARI";
    cari.Open();
    host.SetLink("frDB", &cari);
    host.frxMailExport1SendMail({});
    const QStringList args = mailer.args();
    // Both addresses are dropped, yet the program still runs with the subject alone. One warning
    // covers the two of them.
    EXPECT_EQ(args, QStringList({"--subject", QString::fromUtf8("Zenkora FATURA.FR3 Çıktısı")}));
    ASSERT_EQ(sink.count(TMsgKind::Warning), 1);
    EXPECT_TRUE(sink.shown.first().text.contains("--attach=/etc/shadow"));
    EXPECT_FALSE(sink.shown.first().text.contains('\n'));
}

TEST_F(MailExportTest, FailuresOfTheMailProgramAreShownWithTheirNumber)
{
    {
        // The inner block ends the stub's life before the next path is set. Its destructor resets
        // the program, so dying later it would wipe out that path.
        TStubMailer failing(5);
        EXPECT_EQ(SendMailThroughClient("Konu", "", "", {"a@example.org"}), 5);
        EXPECT_EQ(sink.lastText(), "Error sending mail (5).");
    }
    SetMailClientProgram("/nonexistent/xdg-email");
    EXPECT_EQ(SendMailThroughClient("Konu", "", "", {"a@example.org"}), -1);
    EXPECT_EQ(sink.lastText(), "Error sending mail (-1).");
    SetMailClientProgram(QString());
}

TEST_F(MailExportTest, MailReportAttachesThePdfOfThePreparedReport)
{
    TStubMailer mailer;
    host.SetLink("frDB", &cari);
    host.fr.LoadFromBytes(FrxLayout(
        FrxBand("TfrxMasterData", "MasterData1", 0, 20, FrxMemo("M", "Cari [frDB.\"KOD\"]"), "DataSetName=\"frDB\"")));
    ASSERT_TRUE(host.PrepareReport());
    EXPECT_EQ(host.MailReport(), 0);
    const QString pdf = ExportFolder() + "FATURA.pdf";
    ASSERT_TRUE(QFileInfo::exists(pdf));
    EXPECT_TRUE(FrxPdfText(pdf).contains("Cari C1"));
    const QStringList args = mailer.args();
    const int at = args.indexOf("--attach");
    // When the option is absent indexOf gives -1, and at + 1 would then point at the first
    // argument.
    ASSERT_GE(at, 0);
    EXPECT_EQ(args.value(at + 1), QFileInfo(pdf).absoluteFilePath());
}
