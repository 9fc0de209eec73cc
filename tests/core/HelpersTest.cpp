/*
 * Runs the helper routines for folders, text, system facts, files, started programs, views,
 * prompts and SQL look-ups against real effects: temporary folders, small shell scripts, Qt
 * widgets and a test database. A test creates a recording sink before the call, the helper's
 * message boxes and dialogs end up in it, and the test then reads what was shown or answers the
 * dialog in code. Programs and timers work on after the helper returns, so their effects are
 * awaited with a time limit. The helpers read process-wide values such as the application folder
 * and the setting cache, which the fixtures reset around each test.
 */
#include "Abort.h"
#include "AppPaths.h"
#include "DDSet.h"
#include "HostInfo.h"
#include "Helpers.h"
#include "ProgramValues.h"
#include "PromptDialogs.h"
#include "RecordingMessageSink.h"
#include "Settings.h"
#include "SqlHelpers.h"
#include "StatementRecorder.h"
#include "TestFSDM.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QUuid>
#include <functional>
#include "EnvScope.h"

#include <gtest/gtest.h>

namespace {

// Answers the message boxes like the recording sink and the modal dialogs with a
// function of the test.
class TDialogSink : public TRecordingMessageSink {
public:
    // Returns 0, the same value as QDialog::Rejected, when the test has set no function, so an
    // unexpected dialog counts as cancelled and does not block the run.
    int AnswerDialog(QDialog& dialog) override
    {
        ++dialogs;
        return onDialog ? onDialog(dialog) : 0;
    }
    std::function<int(QDialog&)> onDialog;
    int dialogs = 0;
};

// Runs the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    // processEvents comes back as soon as nothing is pending, so this loop polls. Handling events
    // here is what lets timers fire while the test waits.
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The condition is asked once more, so one that came true during the last slice still counts.
    return done();
}

QString readFile(const QString& path)
{
    // A file that cannot be opened reads as an empty text, so a caller can poll for a file that
    // does not exist yet.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed ASSERT leaves only this function; the calling test is marked as failed but goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// An executable shell script that appends its arguments, one a line, to a file.
void writeRecorderScript(const QString& path, const QString& record)
{
    // An argument split in two would give two lines, so a single line in the record proves a
    // single argument. The record path stands in single quotes within the script and must not
    // contain one itself.
    writeFile(path, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n")
                        .arg(record)
                        .toUtf8());
    // Without the execute bit the script could not be started as a program.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}


// ------------------------------------------------------------------ folders

class HelpersFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so no test runs with an unusable folder.
        ASSERT_TRUE(dir.isValid());
        // Has to come before the first folder helper of the test, since the folders are expected
        // below this path.
        AppPaths::SetAppDirForTests(dir.path());
        Program() = TProgramValues();
    }
    void TearDown() override
    {
        // The temporary folder is deleted with the fixture, after this method, so the application
        // folder must stop pointing at it first.
        AppPaths::ResetAppDir();
        Program() = TProgramValues();
    }
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }
    // Ends in a slash because the helpers return their folders that way and the tests compare
    // whole texts.
    QString root() const { return dir.path() + '/'; }

    QTemporaryDir dir;
};

TEST_F(HelpersFolders, EmptyNameIsTheApplicationFolderAndCreatesNothing)
{
    EXPECT_EQ(AppSubFolder(""), root());
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(HelpersFolders, NamedFoldersAreCreatedAndEndInASeparator)
{
    // The name behind Fr3Folder comes from this program value, while the other routines in the
    // list use fixed names.
    Program().Fr3FolderName = "FR3_en";
    // The last case passes a name that ends in a backslash: "MNU\\" must come back as "MNU/", with
    // one separator.
    const std::pair<std::function<QString()>, QString> cases[] = {
        {Fr3Folder, "FR3_en"},     {FrfFolder, "FRF"},   {RprFolder, "RPR"}, {RprTsrFolder, "RPRTSR"},
        {TsrFolder, "TSR"},        {DbSqlFolder, "DBSQL"}, {OptFolder, "OPT"}, {ExportFolder, "EXPORT"},
        {[] { return AppSubFolder("MNU\\"); }, "MNU"},
    };
    for (const auto& [routine, name] : cases) {
        SCOPED_TRACE(name.toStdString());
        const QString folder = routine();
        EXPECT_EQ(folder, root() + name + '/');
        // The text alone would not show that the folder was made, so the disk is asked as well.
        EXPECT_TRUE(QFileInfo(folder).isDir());
    }
}

TEST_F(HelpersFolders, AnExistingFolderIsFoundWhateverItsCase)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("Export"));
    EXPECT_EQ(ExportFolder(), root() + "Export/");
    // The test above expects "EXPORT" for a new folder. On a case-sensitive file system a plain
    // create would leave two folders here, so the listing must still hold only the one made by
    // hand.
    EXPECT_EQ(entries(), QStringList{"Export"});
}

// ------------------------------------------------------------------ text

TEST(HelpersText, ExcelColumnName)
{
    // Numbers run from 1 to 702, which is 26 single letters plus 26 * 26 pairs. Lower ones are
    // held at "A" and higher ones at "ZZ" without an error. At the edges 52 is "AZ" and 53 moves
    // the first letter on to "BA".
    const std::pair<int, const char*> cases[] = {{-5, "A"}, {0, "A"},   {1, "A"},    {26, "Z"},    {27, "AA"},
                                                 {52, "AZ"}, {53, "BA"}, {701, "ZY"}, {702, "ZZ"}, {703, "ZZ"},
                                                 {5000, "ZZ"}};
    for (const auto& [n, name] : cases)
        EXPECT_EQ(ExcelColumnName(n), QString(name)) << n;
}

TEST(HelpersText, FloatToSqlStrWritesAFullStop)
{
    // 0.1 + 0.2 is 0.30000000000000004 as a double, so "0.3" requires writing fewer digits than
    // the full binary value has.
    const std::pair<double, const char*> cases[] = {
        {12.5, "12.5"}, {-0.75, "-0.75"}, {1234567.89, "1234567.89"}, {3, "3"}, {0.1 + 0.2, "0.3"}};
    for (const auto& [v, text] : cases)
        EXPECT_EQ(FloatToSqlStr(v), QString(text)) << v;
}

TEST(HelpersText, FoldTurkishMakesTheDictionaryKey)
{
    // All four forms of the letter i end as a plain "I". Trimming takes control characters such as
    // \x01 along with blanks, and "À", which is not a Turkish letter, stays.
    const std::pair<QString, QString> cases[] = {
        {" Şişe & Çay ", "SISE  CAY"}, {"&Kaydet", "KAYDET"}, {"Kaydet&", "KAYDET"},
        {"ıİiI", "IIII"},              {"\t\x01öğü\r\n", "OGU"},  {"ÀB", "ÀB"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(FoldTurkish(in), out) << in.toStdString();
}

TEST(HelpersText, ParseDottedDateReadsByPosition)
{
    // The day comes first: this is 7 August, not 8 July.
    EXPECT_EQ(ParseDottedDate("07.08.2020"), QDate(2020, 8, 7));
    EXPECT_EQ(ParseDottedDate("01.01.1999"), QDate(1999, 1, 1));
    // Each part must have its full number of digits, so "7.8.2020" is refused, and "31.02.2020"
    // fails because the calendar has no such day.
    for (const char* bad : {"31.02.2020", "ab.08.2020", "7.8.2020", "", "07.08.20x0"})
        EXPECT_THROW(ParseDottedDate(bad), EConvertError) << bad;
}

// ------------------------------------------------------------------ system

TEST(HelpersSystem, TurkishLanguageNames)
{
    // The country in brackets counts as well as the language: "English (Turkey)" is taken as
    // Turkish, "English (United States)" is not.
    const std::pair<const char*, bool> cases[] = {
        {"Turkish (Türkiye)", true}, {"Türkçe (Türkiye)", true}, {"TURKISH", true}, {"English (Turkey)", true},
        {"TÜRKÇE", true},            {"English (United States)", false}, {"German (Germany)", false}, {"", false},
    };
    for (const auto& [name, turkish] : cases)
        EXPECT_EQ(IsTurkishLanguageName(QString::fromUtf8(name)), turkish) << name;
    // The name depends on the machine, so only its upper length can be checked.
    EXPECT_LE(SystemLanguageName().size(), 50);
}

TEST(HelpersSystem, GuidsAreBareAndNew)
{
    const QString a = NewGuidString();
    const QString b = NewGuidString();
    // 32 hex digits and 4 hyphens; with braces the text would have 38 characters.
    EXPECT_EQ(a.size(), 36);
    EXPECT_FALSE(a.contains('{') || a.contains('}'));
    EXPECT_FALSE(QUuid::fromString(a).isNull());
    EXPECT_NE(a, b);
}

TEST(HelpersSystem, VersionComesFromTheBuild)
{
    const QString v = ExeVersionString();
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+$").match(v).hasMatch()) << v.toStdString();
    EXPECT_NE(v, "0.0.0.0");
}

TEST(HelpersSystem, ComputerNameStringIsTheComputerName)
{
    const QString name = ComputerNameString();
    EXPECT_EQ(name, name.toUpper());
    EXPECT_FALSE(name.contains('.'));
    // ComputerName holds at most the first 50 characters of the full name.
    EXPECT_EQ(name.left(50), ComputerName());
}

// ------------------------------------------------------------------ files and programs

TEST(HelpersFiles, FileDialogFiltersFromTheStoredForm)
{
    // The stored form alternates label and pattern between bars. Semicolons between patterns
    // become the blanks Qt expects, "*.*" turns into "*", and a label without a pattern gets "*"
    // too.
    EXPECT_EQ(FileDialogFilters("Text files|*.txt|All|*.*"), QStringList({"Text files (*.txt)", "All (*.*)"}));
    EXPECT_EQ(FileDialogFilters("Excel|*.xls;*.xlsx"), QStringList({"Excel (*.xls *.xlsx)"}));
    EXPECT_EQ(FileDialogFilters("Only"), QStringList({"Only (*)"}));
    EXPECT_TRUE(FileDialogFilters("").isEmpty());
}

TEST(HelpersFiles, FileChoosersAreAnsweredThroughTheSink)
{
    QTemporaryDir dir;
    const QString existing = dir.path() + "/rapor.xlsx";
    writeFile(existing, "x");
    TDialogSink sink;
    QString title;
    QStringList filters;
    bool saving = false;
    // The function runs while the helper waits for its answer, so it notes what the dialog looks
    // like before it picks the file. The captured variables are overwritten by each dialog, so
    // they are compared after each call.
    sink.onDialog = [&](QDialog& d) {
        // Casting to a reference throws if some other dialog arrives, so a wrong one cannot pass
        // unnoticed.
        auto& fd = dynamic_cast<QFileDialog&>(d);
        title = fd.windowTitle();
        filters = fd.nameFilters();
        saving = fd.acceptMode() == QFileDialog::AcceptSave;
        fd.selectFile(existing);
        // accept is protected in QFileDialog but public in QDialog; the call through the base
        // still reaches the override.
        static_cast<QDialog&>(fd).accept();
        return fd.result();
    };
    // Saving over an existing file asks nothing more.
    EXPECT_EQ(AskSaveFileName("Excel|*.xlsx", "Kaydet"), existing);
    EXPECT_TRUE(saving);
    EXPECT_EQ(title, "Kaydet");
    EXPECT_EQ(filters, QStringList{"Excel (*.xlsx)"});
    EXPECT_EQ(AskOpenFileName("Excel|*.xlsx", "Aç"), existing);
    EXPECT_FALSE(saving);
    EXPECT_EQ(sink.count(), 0);

    sink.onDialog = nullptr;   // declined, as by a sink that does not handle dialogs
    EXPECT_EQ(AskSaveFileName("", "Kaydet"), "");
    EXPECT_EQ(AskOpenFileName("", "Aç"), "");
}

TEST(HelpersFiles, CopyFileStreamCopiesEveryByteOverTheTarget)
{
    QTemporaryDir dir;
    QByteArray content;
    // 251 is prime, so the pattern never lines up with a block size that is a power of two, and a
    // lost or repeated block would change the content. The values include zero bytes and line
    // ends.
    for (int i = 0; i < 200000; ++i)
        content.append(char(i % 251));
    writeFile(dir.path() + "/a.bin", content);
    writeFile(dir.path() + "/b.bin", "old content that is longer than nothing");
    TRecordingMessageSink sink;
    CopyFileStream(dir.path() + "/a.bin", dir.path() + "/b.bin");
    QFile b(dir.path() + "/b.bin");
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), content);
    EXPECT_EQ(sink.count(), 0);
}

TEST(HelpersFiles, AFailedCopyIsShownAndLeavesTheTarget)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/b.bin", "kept");
    TRecordingMessageSink sink;
    // The target must not be emptied before the source is known to open, or "kept" would be lost.
    CopyFileStream(dir.path() + "/missing.bin", dir.path() + "/b.bin");
    ASSERT_EQ(sink.count(TMsgKind::Information), 1);
    EXPECT_TRUE(sink.lastText().contains("missing.bin"));
    EXPECT_EQ(readFile(dir.path() + "/b.bin"), "kept");

    writeFile(dir.path() + "/a.bin", "new");
    CopyFileStream(dir.path() + "/a.bin", dir.path() + "/no/such/folder/b.bin");
    // The count includes the box of the first failure, so the second one added exactly one.
    EXPECT_EQ(sink.count(TMsgKind::Information), 2);
}

TEST(HelpersFiles, OpenInNotepadPassesTheFileAsOneArgument)
{
    QTemporaryDir dir;
    const QString record = dir.path() + "/args.txt";
    writeRecorderScript(dir.path() + "/editor", record);
    // A shell would split this name at the blanks and act on the semicolon, the backquotes and the
    // $(x). The file need not exist, as the script only records its argument.
    const QString file = dir.path() + "/not; a `command` $(x).txt";
    {
        TEnvScope editor("EDITOR", (dir.path() + "/editor").toUtf8());
        OpenInNotepad(file);
        // The editor runs on its own after the call returns. Waiting for the line end avoids
        // reading a record that is only half written.
        ASSERT_TRUE(waitFor([&] { return readFile(record).endsWith('\n'); }));
        EXPECT_EQ(readFile(record), file + '\n');
    }
    // Without an editor the desktop opens it.
    QFile::remove(record);
    writeRecorderScript(dir.path() + "/xdg-open", record);
    TEnvScope noEditor("EDITOR", QByteArray());
    // With only the test folder on the path, the script made above is the one xdg-open that can be
    // found. The script names /bin/sh in full and needs no other program from the path.
    TEnvScope path("PATH", dir.path().toUtf8());
    OpenInNotepad(file);
    // The record of the first run was removed above; otherwise its line would satisfy this wait at
    // once.
    ASSERT_TRUE(waitFor([&] { return readFile(record).endsWith('\n'); }));
    EXPECT_EQ(readFile(record), file + '\n');
}

TEST(HelpersFiles, RunCalculatorStartsAnInstalledOneOrSaysThereIsNone)
{
    QTemporaryDir dir;
    TRecordingMessageSink sink;
    // The folder is still empty, so no calculator can be found on the path.
    TEnvScope path("PATH", dir.path().toUtf8());
    RunCalculator();
    ASSERT_EQ(sink.count(TMsgKind::Information), 1);
    EXPECT_TRUE(sink.lastText().contains("hesap makinesi"));

    const QString record = dir.path() + "/started.txt";
    writeFile(dir.path() + "/galculator",
              QStringLiteral("#!/bin/sh\necho started > '%1'\n").arg(record).toUtf8());
    QFile::setPermissions(dir.path() + "/galculator", QFile::ReadOwner | QFile::ExeOwner);
    // The script was added after the first call, so this one passes only if the path is searched
    // again.
    RunCalculator();
    EXPECT_TRUE(waitFor([&] { return readFile(record) == "started\n"; }));
    // Still the one box from the first call: a successful start shows nothing.
    EXPECT_EQ(sink.count(), 1);
}

// ------------------------------------------------------------------ views

TEST(HelpersViews, SelectedRowValuesInSelectionOrder)
{
    // Each cell names its row and column, so an expected text shows which cell was read. The model
    // takes ownership of the items.
    QStandardItemModel model(4, 2);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c)
            model.setItem(r, c, new QStandardItem(QString("r%1c%2").arg(r).arg(c)));
    QTableView view;
    view.setModel(&model);
    QItemSelectionModel* sel = view.selectionModel();

    // With neither a selection nor a current row the result is empty.
    EXPECT_TRUE(SelectedRowValues(&view, 1).isEmpty());

    // NoUpdate moves the current index without selecting anything. The current row, 3, then stands
    // in for the missing selection.
    sel->setCurrentIndex(model.index(3, 0), QItemSelectionModel::NoUpdate);
    EXPECT_EQ(SelectedRowValues(&view, 1), QStringList{"r3c1"});

    // Row 2 is selected before row 0, and the result keeps that order instead of the order in the
    // table. Once there is a selection, the current row 3 no longer counts.
    sel->select(model.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(model.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(SelectedRowValues(&view, 1), QStringList({"r2c1", "r0c1"}));
    // A column below zero is read as column 0.
    EXPECT_EQ(SelectedRowValues(&view, -3), QStringList({"r2c0", "r0c0"}));
    EXPECT_TRUE(SelectedRowValues(nullptr, 0).isEmpty());
}

TEST(HelpersViews, TimedHintShowsAndHidesItself)
{
    QMainWindow main;
    main.resize(1000, 700);
    main.show();
    // -1, -1 asks for the default place. The expected point 780, 600 lies 220 left of and 100
    // above the lower right corner of the 1000 by 700 window.
    ShowTimedHint(-1, -1, "Bilgi", 300, 1, "Sipariş yazıcıya gönderildi");
    QWidget* hint = TimedHintWindow();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->pos(), QPoint(780, 600));
    EXPECT_LE(hint->width(), 300);
    QStringList texts;
    for (QLabel* l : hint->findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains("Bilgi"));
    EXPECT_TRUE(texts.contains("Sipariş yazıcıya gönderildi"));
    // The hint is only hidden, not deleted, so the pointer is still good for the second call,
    // which must reuse the same window.
    EXPECT_TRUE(waitFor([&] { return !hint->isVisible(); }, 3000));

    ShowTimedHint(10, 20, "", 200, 1, "ikinci");
    EXPECT_EQ(TimedHintWindow(), hint);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->pos(), QPoint(10, 20));
    // Hidden by hand, so the test need not wait for the timer again.
    hint->hide();
}

// ------------------------------------------------------------------ replace-all prompt

TEST(HelpersPrompts, InputQueryReplaceAllHandsBackTextAndFlag)
{
    TDialogSink sink;
    QString shownText, selected;
    int maxLength = 0;
    // Works the real widgets, reading them first and then typing, because the text and its
    // selection are gone after setText.
    sink.onDialog = [&](QDialog& d) {
        auto* edit = d.findChild<QLineEdit*>();
        shownText = edit->text();
        selected = edit->selectedText();
        maxLength = edit->maxLength();
        edit->setText("yeni");
        d.findChild<QCheckBox*>()->setChecked(true);
        // The button is clicked and not bypassed with accept, so the dialog's own connections set
        // the result that is returned.
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == "Tamam")
                b->click();
        return d.result();
    };
    QString text = "eski";
    bool all = false;
    EXPECT_TRUE(InputQueryReplaceAll("Değiştir", "Yeni kelime", text, all));
    EXPECT_EQ(shownText, "eski");
    EXPECT_EQ(selected, "eski");
    EXPECT_EQ(maxLength, 255);
    EXPECT_EQ(text, "yeni");
    EXPECT_TRUE(all);

    // Changes both inputs and then cancels. The caller's variables must keep "yeni" and true from
    // the first call, so they may be written only when the dialog is accepted.
    sink.onDialog = [](QDialog& d) {
        d.findChild<QLineEdit*>()->setText("başka");
        d.findChild<QCheckBox*>()->setChecked(false);
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == "İptal")
                b->click();
        return d.result();
    };
    EXPECT_FALSE(InputQueryReplaceAll("Değiştir", "Yeni kelime", text, all));
    EXPECT_EQ(text, "yeni");
    EXPECT_TRUE(all);
}

TEST(HelpersPrompts, ReplaceAllPromptShowsItsTexts)
{
    TDialogSink sink;
    QStringList captions;
    sink.onDialog = [&](QDialog& d) {
        captions << d.windowTitle();
        // findChildren lists the widgets in the order they were added to their parent, so the
        // expected list also fixes the order of the texts and buttons.
        for (QLabel* l : d.findChildren<QLabel*>())
            captions << l->text();
        captions << d.findChild<QCheckBox*>()->text();
        // The star marks the default button, which the expected list wants on "Tamam" alone.
        for (QPushButton* b : d.findChildren<QPushButton*>())
            captions << b->text() + (b->isDefault() ? "*" : "");
        return 0;
    };
    QString text;
    bool all = false;
    InputQueryReplaceAll("Başlık", "Soru", text, all);
    EXPECT_EQ(captions, QStringList({"Başlık", "Soru", "Tüm aynı kelimeleri değiştir.", "Tamam*", "İptal"}));
}

// ------------------------------------------------------------------ look-ups

class HelpersLookups : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A setting cached by an earlier test would hide the CONFIG rows that this one writes.
        ClearSettingCache();
        fx.db().schemaTable("CONFIG");
        fx.db().table("STOK",
                      {Col("STOKID", TColumnDef::Integer), Col("ADI", TColumnDef::String, 40),
                       Col("FIYAT", TColumnDef::Float), Col("ADET", TColumnDef::Integer),
                       Col("TARIH", TColumnDef::DateTime)},
                      {"STOKID"});
        // Row 1 has every column filled and row 2 has only its key, so the look-ups can ask for a
        // value, for NULL and, with number 99, for no row.
        fx.db().exec("INSERT INTO STOK (STOKID,ADI,FIYAT,ADET,TARIH) VALUES (1,'Çay',12.5,40,'2021-03-04 10:20:00')");
        fx.db().exec("INSERT INTO STOK (STOKID,ADI,FIYAT,ADET,TARIH) VALUES (2,NULL,NULL,NULL,NULL)");
    }
    void TearDown() override { ClearSettingCache(); }

    void Setting(const QString& section, const QString& key, const QString& value)
    {
        // Settings are stored per program, so the row carries the current ProgName.
        fx.db().exec("INSERT INTO CONFIG (PROGNAME,SECTIONSTR,KEYNAME,VALUESTR) VALUES (?,?,?,?)",
                     {Program().ProgName, section, key, value});
    }
    // The error router only logs.
    void RouterLogsOnly()
    {
        Setting("Error Handling", "Error Mesajlarini Goster", "0");
        Setting("Error Handling", "Error Mesajlarini Kaydet", "1");
    }
    // Without a log file this is an empty text, and the contains checks fail instead of stopping
    // the run.
    QString ErrorLog() const { return readFile(fx.appDir() + "Errors/ErrorLog.Txt"); }

    TTestFSDM fx;
};

TEST_F(HelpersLookups, NumberLookUpsGiveZeroForNoRowNullAndFailure)
{
    struct Case {
        const char* sql;
        double number;
        qint64 whole;
    };
    const Case cases[] = {
        {"SELECT ADET FROM STOK WHERE STOKID=1", 40, 40},
        {"SELECT ADET FROM STOK WHERE STOKID=99", 0, 0},
        {"SELECT ADET FROM STOK WHERE STOKID=2", 0, 0},
        {"SELECT COUNT(*) FROM STOK", 2, 2},
    };
    TRecordingMessageSink sink;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // Both routines run every statement, so no row, NULL and a real value are each checked for
        // both return types.
        EXPECT_DOUBLE_EQ(SqlLookupFloat(c.sql), c.number);
        EXPECT_EQ(SqlLookupInt(c.sql), c.whole);
        // The query object is shared, so it must be closed again after each look-up, also when no
        // row was found.
        EXPECT_FALSE(fx.sdm().qL->Active());
    }
    EXPECT_DOUBLE_EQ(SqlLookupFloat("SELECT FIYAT FROM STOK WHERE STOKID=1"), 12.5);
    EXPECT_DOUBLE_EQ(SqlLookupFloat("SELECT FIYAT FROM STOK WHERE STOKID=2"), 0);
    EXPECT_EQ(sink.count(), 0);
}

TEST_F(HelpersLookups, AFailingNumberLookUpIsShownAndGivesZero)
{
    TRecordingMessageSink sink;
    // The runner's error box ends in the silent abort, which the look-up catches and shows.
    EXPECT_EQ(SqlLookupInt("SELECT NOSUCH FROM STOK"), 0);
    // The ASSERT protects the indexing below, which would go out of range with fewer boxes.
    ASSERT_EQ(sink.count(), 2);
    EXPECT_EQ(sink.shown[0].kind, TMsgKind::Error);
    EXPECT_TRUE(sink.shown[0].text.contains("Query Calismadi"));
    EXPECT_EQ(sink.shown[1].kind, TMsgKind::Information);
    EXPECT_EQ(sink.shown[1].text, "Operation aborted");

    sink.shown.clear();
    // The statement itself succeeds here and only the conversion fails, so there is one box and
    // not the two of the case above.
    EXPECT_DOUBLE_EQ(SqlLookupFloat("SELECT ADI FROM STOK WHERE STOKID=1"), 0);   // 'Çay' is no number
    ASSERT_EQ(sink.count(), 1);
    EXPECT_EQ(sink.shown[0].kind, TMsgKind::Information);
}

TEST_F(HelpersLookups, TextLookUpOnEitherConnection)
{
    // The last argument puts the table on the setup connection, where the next line fills it. The
    // look-up finds it only when DBSetup is passed.
    fx.db().table("KUR", {Col("KODU", TColumnDef::String, 5), Col("ADI", TColumnDef::String, 25)}, {"KODU"}, true);
    fx.db().setup().ExecSql("INSERT INTO KUR (KODU,ADI) VALUES ('USD','Dolar')");
    TRecordingMessageSink sink;
    EXPECT_EQ(SqlLookup("SELECT ADI FROM STOK WHERE STOKID=1"), "Çay");
    // NULL and a missing row both give an empty text, so a caller cannot tell them apart.
    EXPECT_EQ(SqlLookup("SELECT ADI FROM STOK WHERE STOKID=2"), "");
    EXPECT_EQ(SqlLookup("SELECT ADI FROM STOK WHERE STOKID=99"), "");
    EXPECT_EQ(SqlLookup("SELECT ADI FROM KUR WHERE KODU='USD'", fx.sdm().DBSetup), "Dolar");
    EXPECT_EQ(SqlLookupDate("SELECT TARIH FROM STOK WHERE STOKID=1"), QDateTime(QDate(2021, 3, 4), QTime(10, 20)));
    EXPECT_FALSE(SqlLookupDate("SELECT TARIH FROM STOK WHERE STOKID=2").isValid());
    EXPECT_FALSE(SqlLookupDate("SELECT TARIH FROM STOK WHERE STOKID=99").isValid());
    EXPECT_EQ(sink.count(), 0);
}

TEST_F(HelpersLookups, TextLookUpFailuresReachTheRouterWithTheStatement)
{
    // With the box switched off nothing ends the operation, so the look-ups return their empty
    // values and the log is the only trace. The test below runs the same statement without this
    // and gets EAbort.
    RouterLogsOnly();
    TRecordingMessageSink sink;
    EXPECT_EQ(SqlLookup("SELECT NOSUCH FROM STOK"), "");
    EXPECT_FALSE(SqlLookupDate("SELECT NOSUCHDATE FROM STOK").isValid());
    const QString log = ErrorLog();
    EXPECT_TRUE(log.contains("DB : ZENKORA SQLLookup: SELECT NOSUCH FROM STOK ")) << log.toStdString();
    EXPECT_TRUE(log.contains("SQLLookup: SELECT NOSUCHDATE FROM STOK ")) << log.toStdString();
    EXPECT_EQ(sink.count(), 0);
}

TEST_F(HelpersLookups, TextLookUpEndsTheOperationAfterTheRunnersErrorBox)
{
    TRecordingMessageSink sink;
    // The abort passes through here, unlike in SqlLookupInt, which catches it and returns 0.
    EXPECT_THROW(SqlLookup("SELECT NOSUCH FROM STOK"), EAbort);
    EXPECT_EQ(sink.count(TMsgKind::Error), 1);
}

TEST_F(HelpersLookups, TableRecordCount)
{
    TRecordingMessageSink sink;
    EXPECT_EQ(TableRecordCount("STOK", ""), 2);
    // The second argument is a whole WHERE clause. Row 1 with 12.5 matches; the NULL price of row
    // 2 does not, as a comparison with NULL is not true in SQL.
    EXPECT_EQ(TableRecordCount("STOK", "WHERE FIYAT > 10"), 1);
    EXPECT_EQ(sink.count(), 0);
    EXPECT_EQ(TableRecordCount("NOSUCHTABLE", ""), 0);
    // Only the last box is fixed here; others may come before it.
    ASSERT_FALSE(sink.shown.isEmpty());
    EXPECT_EQ(sink.shown.last().kind, TMsgKind::Information);
    EXPECT_TRUE(sink.lastText().startsWith("Kayıt sayısı hesaplanamadı. "));
    // The shared query must be closed after the failure too.
    EXPECT_FALSE(fx.sdm().q->Active());
}

TEST_F(HelpersLookups, InstitutionNameOnlyForTheHotelAndSalesPrograms)
{
    fx.db().table("OTEL", {Col("OTEL", TColumnDef::String, 50), Col("UNVAN", TColumnDef::String, 250)}, {"OTEL"});
    fx.db().exec("INSERT INTO OTEL (OTEL,UNVAN) VALUES ('Deniz Otel','Deniz Turizm A.Ş.')");
    // Records the statements from here on, which shows whether the database was asked at all.
    TStatementRecorder rec(*fx.sdm().DB);
    Program().ModuleCode = 8;
    EXPECT_EQ(InstitutionName(), "");
    // The row exists, so the empty name comes from the module code and not from missing data, and
    // no statement may be sent.
    EXPECT_EQ(rec.count(), 0);
    for (int module : {1, 16, 1024}) {
        Program().ModuleCode = module;
        EXPECT_EQ(InstitutionName(), "Deniz Otel") << module;
    }
}

TEST_F(HelpersLookups, LangSentTranslation)
{
    fx.db().table("LANGSENT",
                  {Col("LANGSENTID", TColumnDef::Integer), Col("LANGSENT", TColumnDef::String, 500)}, {"LANGSENTID"}, true);
    fx.db().table("LANGSENTD",
                  {Col("LANGSENTDID", TColumnDef::AutoInc), Col("LANGSENTID", TColumnDef::Integer),
                   Col("LANGCODE", TColumnDef::String, 3), Col("TRANSLATION", TColumnDef::String, 500)},
                  {"LANGSENTDID"}, true);
    // The doubled quote stores MASA'YI KAPAT with one apostrophe. The look-ups below pass that
    // apostrophe and must still match.
    fx.db().setup().ExecSql("INSERT INTO LANGSENT (LANGSENTID,LANGSENT) VALUES (1,'MASA''YI KAPAT')");
    fx.db().setup().ExecSql("INSERT INTO LANGSENTD (LANGSENTID,LANGCODE,TRANSLATION) VALUES (1,'en','Close the table')");
    TStatementRecorder rec(*fx.sdm().DBSetup);
    // An empty language code gives the text back unchanged, and an empty text stays empty, both
    // without a statement.
    EXPECT_EQ(LangSentTranslation("MASA'YI KAPAT", ""), "MASA'YI KAPAT");
    EXPECT_EQ(LangSentTranslation("", "en"), "");
    EXPECT_EQ(rec.count(), 0);
    EXPECT_EQ(LangSentTranslation("MASA'YI KAPAT", "en"), "Close the table");
    // The sentence is known but has no German text, so the input comes back. The unknown "HESAP"
    // is treated the same way.
    EXPECT_EQ(LangSentTranslation("MASA'YI KAPAT", "de"), "MASA'YI KAPAT");
    EXPECT_EQ(LangSentTranslation("HESAP", "en"), "HESAP");
}

TEST(HelpersConnections, ConnectionDatabaseName)
{
    // For file databases the name is what follows the last slash or backslash of Data Source. When
    // Initial Catalog is present it wins: the last case gives "OTEL2024", not the server name.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"Provider=SQLite;Data Source=/srv/ordivex/DB/ZENKORA.db", "ZENKORA.db"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\Prog\\DB\\ZENKORA.MDB;Persist Security Info=False",
         "ZENKORA.MDB"},
        {"Provider=SQLOLEDB.1;User ID=sa;Initial Catalog=OTEL2024;Data Source=KASA\\DORSASQL", "OTEL2024"},
    };
    for (const auto& [cs, name] : cases)
        EXPECT_EQ(ConnectionDatabaseName(QString(cs)), QString(name)) << cs;
    // The cast picks the overload that takes a connection; a null one gives an empty name.
    EXPECT_EQ(ConnectionDatabaseName(static_cast<const TZenkoraDB*>(nullptr)), "");
}

} // namespace
