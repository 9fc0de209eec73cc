/*
 * Checks how RunRpfReport picks an output for a report, and then what the real outputs do. The
 * choice depends on the file name, Program().ModuleCode, Program().ListOutputType and the stored
 * settings, and a run may itself change ListOutputType. In the first half, TRecordingOutputs is
 * installed through SetRpfOutputs and notes the calls instead of showing or printing anything. In
 * the second half, tests call TRpfOutputs directly, with dialogs and messages answered by a
 * recording sink. Settings, module and type must be set before the run they are meant for.
 */
#include "RpfRunner.h"

#include "AppPaths.h"
#include "Cikti.h"
#include "DosCikti.h"
#include "Folders.h"
#include "TextLayoutTestFixture.h"
#include "PasswordDialogs.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <unistd.h>

namespace {

// Records which output a run took and answers as the program's outputs would on success.
class TRecordingOutputs : public IRpfOutputs {
public:
    // The meaning of text depends on the route: window caption, printer name, file name, path or
    // password operation. lines is filled for window, printer and file only, print for printer
    // only; the other routes leave them empty.
    struct Call {
        QString route;
        QString text;
        QStringList lines;
        TRpfPrintRequest print;
    };
    QList<Call> calls;
    // Refuses by default, which is why the routing table expects "none" for a list of type 4.
    bool passwordOk = false;

    TPrintOutcome Window(const QString& caption, const QStringList& lines) override
    {
        calls.append({"window", caption, lines, {}});
        return TPrintOutcome::Shown();
    }
    TPrintOutcome Printer(const TRpfPrintRequest& request) override
    {
        calls.append({"printer", request.PrinterName, request.Lines, request});
        return TPrintOutcome::Printed();
    }
    TPrintOutcome Excel(TDDSet*, const QString& name) override
    {
        calls.append({"excel", name, {}, {}});
        return TPrintOutcome::Exported();
    }
    TPrintOutcome TextFile(const QString& name, const QStringList& lines) override
    {
        calls.append({"file", name, lines, {}});
        return TPrintOutcome::Exported();
    }
    TPrintOutcome Xml(TDDSet*, const QString& fileName) override
    {
        calls.append({"xml", fileName, {}, {}});
        return TPrintOutcome::Exported(fileName);
    }
    TPrintOutcome ListHost(const QString& name, TDDSet*, TDDSet*) override
    {
        calls.append({"listhost", name, {}, {}});
        return TPrintOutcome::Shown();
    }
    TPrintOutcome Fr3List(const QString& fr3Name, TDDSet*) override
    {
        calls.append({"fr3", fr3Name, {}, {}});
        return TPrintOutcome::Shown();
    }
    TPrintOutcome EditLayout(const QString& path) override
    {
        calls.append({"edit", path, {}, {}});
        return TPrintOutcome::Shown();
    }
    bool AskOperationPassword(const QString& operation) override
    {
        calls.append({"password", operation, {}, {}});
        return passwordOk;
    }
    QString lastRoute() const
    {
        // Password questions are passed over, so a run that asked and was refused counts as
        // "none", the same as one that called nothing.
        for (int i = calls.size() - 1; i >= 0; --i)
            if (calls[i].route != "password")
                return calls[i].route;
        return "none";
    }
};

// These are lookup keys as well as descriptions: a setting is found by its whole text, so even the
// odd blank in "4 :Dosya" has to stay.
const QString kDirect = "Siparis ve Adisyon Direk Dos Ciktisi Ver";
const QString kFolio = QString::fromUtf8("Folyo ve Fatura Çıktısı (0:Ekran 1:DOS 2:Windows 3:Excel 4 :Dosya)");
const QString kLongBill = "Epson TMU Printerda Uzun Adisyon Bas";

class RpfRunnerTest : public TLayoutFixture {
protected:
    void SetUp() override
    {
        TLayoutFixture::SetUp();
        // Only a pointer is handed over. The base SetUp runs first, and TearDown takes the pointer
        // back before the outputs member is destroyed, so later tests never reach a dead object.
        SetRpfOutputs(&outputs);
    }
    void TearDown() override
    {
        SetRpfOutputs(nullptr);
        TLayoutFixture::TearDown();
    }

    QString Layout(const QString& name, const QStringList& lines)
    {
        // Writes a layout into the Tsr folder as UTF-8 with a byte order mark and CRLF between
        // lines, none after the last. An existing file of that name is replaced. The data is on
        // disk when the function returns, since the local QFile closes itself.
        QDir().mkpath(fx.appDir() + "Tsr");
        const QString path = fx.appDir() + "Tsr/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines.join("\r\n").toUtf8().prepend("\xEF\xBB\xBF"));
        return path;
    }

    TRecordingOutputs outputs;
};

// ------------------------------------------------------------------ routing table

TEST_F(RpfRunnerTest, RoutingTable)
{
    // One row is one run: the state before it, the settings as stored text, and the route and
    // ListOutputType expected afterwards.
    struct Case {
        const char* name;
        int module;
        int typeBefore;
        const char* direct;
        const char* folio;      // nullptr: not set
        const char* longBill;
        const char* route;
        int typeAfter;
        bool longBillExpected;
        const char* target;     // the text the output got, nullptr: not checked
    };
    // The first rows show the rule for text layouts. In module 8, type 2 with direct "1" becomes 9
    // and prints; with direct "0" it becomes 0 and opens the window. A type that is already 9
    // stays 9 and prints even with direct "0" or in module 5. Only the text "1" switches printing
    // on: "01" gives the window. In the folio rows the two settings act apart: TCIN with direct
    // "1" and folio "0" sets the type to 9 but still opens the window.
    const Case cases[] = {
        // Kitchen and bill layouts: direct printing at the default setting.
        {"SIPARIS.RPF", 8, 2, "1", nullptr, "0", "printer", 9, false, nullptr},
        {"SIPARIS.RPF", 8, 2, "0", nullptr, "0", "window", 0, false, nullptr},
        {"SIPARIS.RPF", 8, 9, "0", nullptr, "0", "printer", 9, false, nullptr},
        {"SIPARIS.RPF", 8, 0, "01", nullptr, "0", "window", 0, false, nullptr},
        {"SIPARIS.RPF", 5, 2, "1", nullptr, "0", "window", 0, false, nullptr},
        {"SIPARIS.RPF", 5, 9, "1", nullptr, "1", "printer", 9, false, nullptr},
        {"ADISYON.RPF", 8, 0, "1", nullptr, "1", "printer", 9, true, nullptr},
        {"adisyon.rpf", 8, 0, "1", nullptr, "1", "printer", 9, true, nullptr},
        {"ADISYON.RPF", 8, 0, "1", nullptr, "0", "printer", 9, false, nullptr},
        {"XADISYON.RPF", 8, 0, "1", nullptr, "1", "printer", 9, false, nullptr},
        // Lists.
        {"LISTE.LST", 8, 0, "1", nullptr, "0", "window", 0, false, "LISTE.LST"},
        {"LISTE.LST", 8, 1, "1", nullptr, "0", "listhost", 1, false, nullptr},
        {"LISTE.LST", 8, 2, "1", nullptr, "0", "excel", 2, false, nullptr},
        {"LISTE.LST", 8, 3, "1", nullptr, "0", "file", 3, false, nullptr},
        {"Liste.lst", 8, 5, "1", nullptr, "0", "fr3", 5, false, "LISTE.FR3"},
        {"LISTE.LST", 8, 9, "1", nullptr, "0", "none", 9, false, nullptr},
        {"LISTE.LST", 8, 4, "1", nullptr, "0", "none", 4, false, nullptr},   // password refused
        // File-based SQL reports.
        {"RAPOR.RPR", 8, 0, "1", nullptr, "0", "window", 0, false, nullptr},
        {"RAPOR.RPR", 8, 3, "1", nullptr, "0", "file", 3, false, nullptr},
        {"RAPOR.RPR", 8, 9, "1", nullptr, "0", "printer", 9, false, nullptr},
        {"RAPOR.RPR", 8, 7, "1", nullptr, "0", "none", 7, false, nullptr},
        // Folio and invoice layouts follow their own setting only.
        {"TCIN.RPF", 8, 0, "0", "0", "0", "window", 0, false, nullptr},
        {"TCIN.RPF", 8, 0, "0", "1", "0", "printer", 0, false, nullptr},
        {"TCIN.RPF", 8, 0, "0", "2", "0", "window", 0, false, nullptr},
        {"TCIN.RPF", 8, 0, "0", "3", "0", "excel", 0, false, nullptr},
        {"TCIN.RPF", 8, 0, "0", "4", "0", "file", 0, false, nullptr},
        {"TCIN.RPF", 8, 0, "0", "7", "0", "none", 0, false, nullptr},
        {"TCIN.RPF", 8, 0, "1", "0", "0", "window", 9, false, nullptr},
        {"FFATURA.RPF", 8, 0, "0", "1", "0", "printer", 0, false, nullptr},
        {"OZFAT.RPF", 8, 0, "0", "3", "0", "excel", 0, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(c.typeBefore) + " direct " + c.direct +
                     " folio " + (c.folio ? c.folio : "-"));
        // The file is stored in upper case while the run gets the name as written in the row, so
        // "adisyon.rpf" and "Liste.lst" also check that the case of the name does not matter.
        Layout(QString(c.name).toUpper(), {"Satır"});
        Program().ModuleCode = c.module;
        Program().ListOutputType = c.typeBefore;
        Setting("Yazici", kDirect, c.direct);
        Setting("Adisyon", kLongBill, c.longBill);
        // A null folio leaves the setting untouched, it does not clear it. Rows without one
        // therefore have to stand before the first row that sets it, as they do now.
        if (c.folio)
            PcSetting("Printer", kFolio, c.folio);
        // Calls add up across rows; without this, a row that reaches no output would report the
        // route of the row before.
        outputs.calls.clear();

        const TPrintOutcome outcome = RunRpfReport(c.name, nullptr, nullptr, "BAR");
        EXPECT_EQ(outputs.lastRoute(), QString(c.route));
        EXPECT_EQ(Program().ListOutputType, c.typeAfter);
        // A run that reaches no output must not look like a success to its caller.
        if (QString(c.route) == "none") {
            EXPECT_EQ(outcome.Result, TPrintResult::Failed);
        }
        if (QString(c.route) == "printer") {
            EXPECT_EQ(outputs.calls.last().print.LongBill, c.longBillExpected);
            EXPECT_EQ(outputs.calls.last().print.PrinterName, "BAR");
        }
        if (c.target) {
            EXPECT_EQ(outputs.calls.last().text, QString(c.target));
        }
    }
}

TEST_F(RpfRunnerTest, SqlReportsGoToExcelOrTheListHostBeforeAnyLayoutIsRead)
{
    // No YOKRAPOR.RPR is written here. Reading it would abort with an error message, so the
    // absence of both an exception and a message shows that types 1 and 2 branch off before the
    // layout is loaded.
    for (int type : {1, 2}) {
        Program().ListOutputType = type;
        outputs.calls.clear();
        EXPECT_NO_THROW(RunRpfReport("YOKRAPOR.RPR", nullptr, nullptr, QString()));
        EXPECT_EQ(outputs.lastRoute(), type == 1 ? "listhost" : "excel");
    }
    EXPECT_EQ(sink.count(), 0);
}

TEST_F(RpfRunnerTest, XmlGoesToTheTextFolderOfTheApplication)
{
    Layout("RAPOR.RPR", {"x"});
    // Type 5 depends on the extension: an .RPR report goes to XML, while a .LST list goes to fr3
    // in the routing table.
    Program().ListOutputType = 5;
    RunRpfReport("RAPOR.RPR", nullptr, nullptr, QString());
    ASSERT_EQ(outputs.lastRoute(), "xml");
    EXPECT_EQ(outputs.calls.last().text, fx.appDir() + "Text/XMLDosya.XML");
}

TEST_F(RpfRunnerTest, EditRouteNeedsTheOperationPassword)
{
    Layout("LISTE.LST", {"x"});
    Program().ListOutputType = 4;
    outputs.passwordOk = true;
    const TPrintOutcome outcome = RunRpfReport("LISTE.LST", nullptr, nullptr, QString());
    // Exactly two calls, password first: the layout must not be opened before the answer is in.
    ASSERT_EQ(outputs.calls.size(), 2);
    EXPECT_EQ(outputs.calls[0].route, "password");
    EXPECT_EQ(outputs.calls[0].text, QString::fromUtf8("Liste Çıktı Tasarımı"));
    EXPECT_EQ(outputs.calls[1].route, "edit");
    EXPECT_EQ(outputs.calls[1].text, fx.appDir() + "Tsr/LISTE.LST");
    EXPECT_EQ(outcome.Result, TPrintResult::Shown);
}

// ------------------------------------------------------------------ program-wide state

TEST_F(RpfRunnerTest, ListOutputTypeIsProgramWideAcrossRuns)
{
    Layout("SIPARIS.RPF", {"x"});
    Layout("LISTE.LST", {"x"});
    Program().ModuleCode = 8;
    // The type starts at 2 and is then carried from run to run. Direct printing turns it into 9,
    // and nothing in the following runs turns it back, whatever the setting says.
    Program().ListOutputType = 2;

    Setting("Yazici", kDirect, "1");
    RunRpfReport("SIPARIS.RPF", nullptr, nullptr, QString());
    EXPECT_EQ(Program().ListOutputType, 9);

    // Once 9, a list prints nothing and later text layouts keep printing.
    Setting("Yazici", kDirect, "0");
    outputs.calls.clear();
    RunRpfReport("LISTE.LST", nullptr, nullptr, QString());
    EXPECT_TRUE(outputs.calls.isEmpty());
    RunRpfReport("SIPARIS.RPF", nullptr, nullptr, QString());
    EXPECT_EQ(outputs.lastRoute(), "printer");

    // Only a type other than 9 lets the direct setting count again: with "0" the run now sets the
    // type to 0 and uses the window.
    Program().ListOutputType = 2;
    RunRpfReport("SIPARIS.RPF", nullptr, nullptr, QString());
    EXPECT_EQ(Program().ListOutputType, 0);
    EXPECT_EQ(outputs.lastRoute(), "window");
}

TEST_F(RpfRunnerTest, PrinterGetsTheFilledLinesAndThisRunsPageHeaders)
{
    fx.db().table("D", {Col("ADI", TColumnDef::String, 20)});
    fx.db().exec("INSERT INTO D VALUES ('Su')");
    auto detail = Query("SELECT ADI FROM D");
    // The detail line follows two heading lines, and those two become the page headers. The
    // eight-character tag <027015> comes out as the control sequence plus eight blanks. {[ADI]} is
    // seven characters wide, so "Su" is printed as " Su    ", also seven, and so are the rule and
    // the total line below it.
    Layout("SIPARIS.RPF", {"<027015>Fiş", "Ad", "--", "{[ADI]}"});
    Layout("SAYFAKES.RPF", {"<029086066000>"});
    Program().ModuleCode = 8;
    Setting("Yazici", kDirect, "1");

    RunRpfReport("SIPARIS.RPF", nullptr, detail.get(), "MUTFAK");
    ASSERT_EQ(outputs.lastRoute(), "printer");
    const TRpfPrintRequest first = outputs.calls.last().print;
    EXPECT_EQ(first.Lines, (QStringList{Esc(15) + QString(8, u' ') + QString::fromUtf8("Fiş"), "Ad", "--", " Su    ",
                                        " ======", "       ", " "}));
    EXPECT_EQ(first.Header1, "Ad");
    EXPECT_EQ(first.Header2, "--");
    EXPECT_EQ(first.PrinterName, "MUTFAK");

    // A layout without a detail line starts with empty page headers.
    RunRpfReport("SayfaKes.RPF", nullptr, nullptr, "MUTFAK");
    const TRpfPrintRequest cut = outputs.calls.last().print;
    EXPECT_EQ(cut.Lines.size(), 1);
    EXPECT_EQ(cut.Header1, "");
    EXPECT_EQ(cut.Header2, "");
}

// ------------------------------------------------------------------ failures

// A layout that is there but cannot be read is told apart from a missing one.
TEST_F(RpfRunnerTest, AnUnreadableLayoutIsNotCalledMissing)
{
    Program().ListOutputType = 0;
    const QString path = fx.appDir() + "Tsr/OKUNMAZ.RPF";
    // The superuser reads any file whatever its mode: a folder in its place then.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_TRUE(QDir().mkpath(path));
    } else {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<HEADER>\n");
        f.close();
        // An empty permission set removes read access for everyone, the owner included.
        ASSERT_TRUE(QFile::setPermissions(path, QFile::Permissions()));
    }
    // Stays empty if the run does not throw, and then the startsWith check fails, so no separate
    // flag is needed.
    QString text;
    try {
        RunRpfReport("OKUNMAZ.RPF", nullptr, nullptr, QString());
    } catch (const ETextLayoutAbort& e) {
        text = e.Outcome.Text;
    }
    EXPECT_TRUE(text.startsWith(path + " Form Dosyası Okunamadı")) << text.toStdString();
    EXPECT_TRUE(text.contains(root ? "klasör" : "okuma izni yok")) << text.toStdString();
    EXPECT_FALSE(text.contains("Bulunamadı")) << text.toStdString();
}

TEST_F(RpfRunnerTest, MissingLayoutShowsThePathAndAbortsWithAFailedOutcome)
{
    Program().ListOutputType = 0;
    // The same text has to arrive twice: in the outcome carried by the exception, for the caller,
    // and in a single error message, for the user.
    const QString expected = fx.appDir() + "Tsr/YOK.RPF Form Dosyası Bulunamadı";
    bool aborted = false;
    try {
        RunRpfReport("YOK.RPF", nullptr, nullptr, QString());
    } catch (const ETextLayoutAbort& e) {
        aborted = true;
        EXPECT_EQ(e.Outcome.Result, TPrintResult::Failed);
        EXPECT_EQ(e.Outcome.Text, expected);
    }
    EXPECT_TRUE(aborted);
    ASSERT_EQ(sink.count(), 1);
    EXPECT_EQ(sink.shown[0].kind, TMsgKind::Error);
    EXPECT_EQ(sink.shown[0].text, expected);
    EXPECT_TRUE(outputs.calls.isEmpty());
    // Entry points that know only the silent abort still swallow it.
    EXPECT_THROW(RunRpfReport("YOK.RPF", nullptr, nullptr, QString()), EAbort);
}

// ------------------------------------------------------------------ the program's outputs

class RpfRunnerOutputsTest : public TLayoutFixture {};

TEST_F(RpfRunnerOutputsTest, WindowShowsTheLinesUnderTheLayoutName)
{
    class TWindowSink : public TRecordingMessageSink {
    public:
        // The title and lines are copied while the dialog is being answered, because the window
        // belongs to the output and need not outlive the call. Returning 0, the value of
        // QDialog::Rejected, still counts as Shown: closing the window is no failure.
        int AnswerDialog(QDialog& dialog) override
        {
            title = dialog.windowTitle();
            if (auto* window = qobject_cast<TFCikti*>(&dialog))
                lines = window->Lines();
            return 0;
        }
        QString title;
        QStringList lines;
    } windowSink;
    TRpfOutputs outputs;
    const QStringList lines = {QString::fromUtf8("Başlık"), "  1 Çay"};
    EXPECT_EQ(outputs.Window("SIPARIS.RPF", lines).Result, TPrintResult::Shown);
    EXPECT_EQ(windowSink.title, "SIPARIS.RPF");
    EXPECT_EQ(windowSink.lines, lines);
}

TEST_F(RpfRunnerOutputsTest, ChooserIsShownWithoutAMatchAndItsCancelPrintsNothing)
{
    TRpfOutputs outputs;
    // An empty name and a name that no entry contains are treated alike: both leave the choice to
    // the user.
    for (const QString& printer : {QString(), QStringLiteral("YOKYAZICI")}) {
        SCOPED_TRACE(printer.toStdString());
        // Clearing the record makes the count below apply to this printer alone. The answer is
        // queued anew as well, since each shown dialog uses one up.
        sink.shown.clear();
        sink.answers = {TMsgAnswer::No};
        TRpfPrintRequest request;
        request.Lines = {"x"};
        request.PrinterName = printer;
        const TPrintOutcome outcome = outputs.Printer(request);
        EXPECT_EQ(outcome.Result, TPrintResult::Cancelled);
        ASSERT_EQ(sink.count(), 1);   // the chooser, nothing else
        EXPECT_EQ(sink.shown[0].kind, TMsgKind::Confirmation);
    }
}

TEST_F(RpfRunnerOutputsTest, PrinterNameSelectsExactlyElseTheLastEntryContainingIt)
{
    TFDosCikti chooser;
    // The list is filled by hand, so the cases do not depend on the print queues of the machine.
    chooser.PCB->clear();
    chooser.PCB->addItems({"EPSON TM-T88", "EPSON TM-U220", "BAR", "BAR2", "HAVUZBAR"});
    struct Case {
        const char* name;
        bool selected;
        const char* printer;
    };
    const Case cases[] = {{"EPSON", true, "EPSON TM-U220"}, {"bar", true, "BAR"}, {"HAVUZ", true, "HAVUZBAR"},
                          {"", false, nullptr}, {"HP", false, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case on EPSON TM-T88. "EPSON" must then move on to the later TM-U220, and
        // "bar" must stop at BAR although HAVUZBAR further down contains it too. For the names
        // that select nothing, only the return value is checked.
        chooser.PCB->setCurrentIndex(0);
        EXPECT_EQ(chooser.SelectPrinter(c.name), c.selected);
        if (c.printer) {
            EXPECT_EQ(chooser.PCB->currentText(), QString(c.printer));
        }
    }
}

TEST_F(RpfRunnerOutputsTest, MissingReportEnginesFailWithAClearMessage)
{
    TRpfOutputs outputs;
    const TPrintOutcome excel = outputs.Excel(nullptr, "RAPOR.RPR");
    EXPECT_EQ(excel.Result, TPrintResult::Failed);
    EXPECT_TRUE(excel.Text.contains("Excel"));
    const TPrintOutcome list = outputs.ListHost("LISTE.LST", nullptr, nullptr);
    const TPrintOutcome fr3 = outputs.Fr3List("LISTE.FR3", nullptr);
    // Both routes need the same engine, so they have to give the same explanation.
    for (const TPrintOutcome& o : {list, fr3}) {
        EXPECT_EQ(o.Result, TPrintResult::Failed);
        EXPECT_TRUE(o.Text.contains("FastReport rapor motoru"));
    }
    // Each failure is shown once, in call order: Excel, list, fr3. Index 1 is therefore the list
    // message, which must equal the text returned to the caller.
    ASSERT_EQ(sink.count(), 3);
    EXPECT_EQ(sink.shown[1].text, list.Text);
}

TEST_F(RpfRunnerOutputsTest, EditingALayoutAsksTheOperationPasswordOnceOneIsSet)
{
    TRpfOutputs outputs;
    const QString op = QString::fromUtf8("Liste Çıktı Tasarımı");
    // Must come before the password is stored: with none set, the operation is open to everyone
    // and no dialog is needed.
    EXPECT_TRUE(outputs.AskOperationPassword(op)) << "no password stored: nothing to ask";
    WriteSetting("Sistem", op, "gizli");
    // The recording seam declines the password dialog: the edit is refused with its message.
    EXPECT_FALSE(outputs.AskOperationPassword(op));
    EXPECT_TRUE(sink.lastText().contains(QString::fromUtf8("Yetkiniz Yok"))) << sink.lastText().toStdString();
}

TEST_F(RpfRunnerOutputsTest, TextFileIsSavedWhereTheSaveDialogSays)
{
    TRpfOutputs outputs;
    // An ESC sequence as it occurs in printer layouts; the file must keep it unchanged instead of
    // filtering it out.
    const QString ctrl = QString(QChar(27)) + "G";
    const TPrintOutcome saved = outputs.TextFile("LISTE.LST", {QString::fromUtf8("Başlık"), ctrl + "x", ""});
    ASSERT_EQ(saved.Result, TPrintResult::Exported);
    // The proposed name takes the report name with its extension replaced, in the Text folder of
    // the application.
    EXPECT_EQ(saved.Text, fx.appDir() + "Text/LISTE.Txt");
    QFile f(saved.Text);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compares the whole file byte for byte: UTF-8 without a byte order mark, and CRLF after every
    // line, so the empty last line adds a CRLF of its own. In the literal, \x1b ends before G
    // because G is not a hex digit.
    EXPECT_EQ(f.readAll(), QString::fromUtf8("Başlık\r\n\x1bGx\r\n\r\n").toUtf8());

    sink.answers = {TMsgAnswer::Cancel};
    // A cancelled save dialog is reported as Cancelled, not as Failed.
    EXPECT_EQ(outputs.TextFile("LISTE.LST", {"y"}).Result, TPrintResult::Cancelled);
}

TEST_F(RpfRunnerOutputsTest, XmlIsTheRowsetFormatWithEveryRow)
{
    fx.db().table("X", {Col("ID", TColumnDef::Integer), Col("ADI", TColumnDef::String, 20), Col("TUTAR", TColumnDef::Float),
                        Col("TARIH", TColumnDef::DateTime), Col("NOTU", TColumnDef::String, 20)});
    // The second row collects the awkward values: characters that XML must escape, a negative
    // number and a NULL date. The doubled quote is SQL for a single one, so the stored text is
    // a<b&'c.
    fx.db().exec("INSERT INTO X VALUES (1, ?, 10.5, '2024-03-05 14:07:00', NULL), (2, 'a<b&''c', -2, NULL, 'n')",
                 {QString::fromUtf8("Çay")});
    // The alias contains a blank, which an XML attribute name cannot have. The export therefore
    // calls the fifth column c4, counted from zero, and keeps the real name in the schema.
    auto ds = Query("SELECT ID, ADI, TUTAR, TARIH, NOTU AS [AD SOYAD] FROM X ORDER BY ID");
    // Moves to the second row first. The export must still write both rows and then return to this
    // one.
    ds->Next();
    TRpfOutputs outputs;
    const QString path = AppSubFolder("Text") + "XMLDosya.XML";
    EXPECT_EQ(outputs.Xml(ds.get(), path).Result, TPrintResult::Exported);
    EXPECT_EQ(ds->RecNo(), 2);   // the dataset stays where it was

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    QStringList types;
    QList<QXmlStreamAttributes> rows;
    QString spacedName;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // The schema part comes before the data: it gives each column's attribute name, its
        // original name in the rowset namespace, and its type.
        if (xml.name() == u"AttributeType") {
            if (xml.attributes().value("name") == u"c4")
                spacedName = xml.attributes().value("urn:schemas-microsoft-com:rowset", "name").toString();
        } else if (xml.name() == u"datatype") {
            // Types are collected in column order, so the list can be compared with the SELECT as
            // a whole.
            types << xml.attributes().value("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882", "type").toString();
        } else if (xml.name() == u"row" && xml.namespaceUri() == u"#RowsetSchema") {
            rows << xml.attributes();
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(types, (QStringList{"int", "string", "float", "dateTime", "string"}));
    EXPECT_EQ(spacedName, "AD SOYAD");
    ASSERT_EQ(rows.size(), 2);
    auto at = [&](int r, const char* name) { return rows[r].value(QString(name)).toString(); };
    EXPECT_EQ(at(0, "ID"), "1");
    EXPECT_EQ(at(0, "ADI"), QString::fromUtf8("Çay"));
    EXPECT_EQ(at(0, "TUTAR"), "10.5");
    EXPECT_EQ(at(0, "TARIH"), "2024-03-05T14:07:00");
    EXPECT_FALSE(rows[0].hasAttribute(QString("c4")));   // NULL values are left out
    EXPECT_EQ(at(1, "ADI"), "a<b&'c");
    EXPECT_EQ(at(1, "c4"), "n");
}

TEST_F(RpfRunnerOutputsTest, DefaultLayoutListsEveryFieldOnceAndIsNeverOverwritten)
{
    fx.db().table("S", {Col("KODU", TColumnDef::String, 20), Col("ADI", TColumnDef::String, 20)});
    auto ds = Query("SELECT KODU, ADI FROM S");
    CreateDefaultRpfLayout(ds.get(), "STOKKARTI_LISTE");
    // Both names used in this test lead to STOKKART.Rpf, which is their first eight characters.
    // That is why the second call below meets the file made by the first.
    const QString path = AppPaths::Resolve("Tsr/STOKKART.Rpf");
    QStringList lines;
    ASSERT_TRUE(LoadLayoutFile(path, lines));
    // The gap before the colon is a fixed seven blanks and not a column, so the colon moves with
    // the length of the field name.
    EXPECT_EQ(lines, (QStringList{"KODU       :        [KODU]", "ADI       :        [ADI]"}));

    // Stands in for a layout the user has edited: opening for writing empties the generated file
    // first. The next call must leave this text alone and, as the last check shows, do so without
    // a message.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("elle yazildi");
    f.close();
    CreateDefaultRpfLayout(ds.get(), "STOKKARTI");
    ASSERT_TRUE(LoadLayoutFile(path, lines));
    EXPECT_EQ(lines, QStringList{"elle yazildi"});
    EXPECT_EQ(sink.count(), 0);
}

} // namespace
