/*
 * Checks the shared helper routines group by group: SQL conditions, numbers and dates, audit rows
 * and action logs, chooser dialogs, and helpers for grids, files and balances. Pure functions run
 * as plain tests on inputs and expected outputs, while routines that need a database, the
 * application folder or a dialog use the SharedRoutinesTest fixture. There a modal dialog goes to
 * TDialogAnswerer, whose onDialog inspects or changes the form and returns the button code, after
 * which the test looks at the routine's result. The SQL conditions are checked both as text and by
 * the rows they select.
 */
#include "SharedRoutines.h"

#include "AppPaths.h"
#include "DDSet.h"
#include "FSDM.h"
#include "FormML.h"
#include "HostInfo.h"
#include "IniFile.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "SchemaTables.h"
#include "Settings.h"
#include "TestFSDM.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <functional>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Answers the modal dialogs with a test's own hand.
class TDialogAnswerer : public TRecordingMessageSink {
public:
    // While this is unset, a dialog is cancelled at once, so it cannot wait for input. A handler
    // stays until another is assigned, and those here capture locals by reference, so they must
    // not run after the test body ends.
    std::function<int(QDialog&)> onDialog;
    int AnswerDialog(QDialog& dialog) override { return onDialog ? onDialog(dialog) : mrCancel; }
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    // The parent folders come first because QFile does not create them. A failing ASSERT below
    // leaves this helper only, not the test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened also reads as empty, so an empty result does not prove that the
    // file is there.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SharedRoutinesTest : public ::testing::Test {
protected:
    void SetUp() override { ClearSettingCache(); }
    void TearDown() override { ClearSettingCache(); }

    TZenkoraDB& db() { return *t.sdm().DB; }
    void makeTable(const QString& name)
    {
        // The columns come from the program's own table definition, so the test table has the
        // fields the routines expect. The ASSERT returns before an unknown name leads to a null
        // pointer being used.
        const TTableDef* def = FindTableDef(name);
        ASSERT_NE(def, nullptr);
        t.db().table(name, def->columns, {def->key().name});
    }

    TTestFSDM t;
    TDialogAnswerer sink;
};

} // namespace

// --- SQL conditions --------------------------------------------------------------------------

TEST(SqlConditionTest, CommaListFilterText)
{
    // Each code is searched with its commas, so 1 does not match inside ",11,". The last OR
    // accepts rows whose list is empty or NULL, whatever codes are asked for. The outer brackets
    // hold the ORs together when a caller puts AND in front.
    EXPECT_EQ(CommaListFilterSql("KODLAR", "1,2"),
              "((KODLAR LIKE '%,1,%') OR (KODLAR LIKE '%,2,%') OR  ISNULL(KODLAR,'')='')");
    // No codes give no text at all, so a caller must test for that before joining the result with
    // AND.
    EXPECT_EQ(CommaListFilterSql("KODLAR", ""), "");
    EXPECT_EQ(CommaListFilterSql("K", "O'1"), "((K LIKE '%,O''1,%') OR  ISNULL(K,'')='')");
    // A percent sign in a code is data, not a wildcard, so it is escaped and the ESCAPE clause is
    // added.
    EXPECT_EQ(CommaListFilterSql("K", "5%"), "((K LIKE '%,5\\%,%' ESCAPE '\\') OR  ISNULL(K,'')='')");
}

TEST(SqlConditionTest, BranchFilterText)
{
    // The commas at both ends of a stored list must not put an empty code into the IN list.
    EXPECT_EQ(BranchFilterSql(",01,02,"), " ( SUBEID IN (SELECT SUBEID FROM SUBELER WHERE SUBEKODU IN ('01','02')) ) ");
    EXPECT_EQ(BranchFilterSql("01"), " ( SUBEID IN (SELECT SUBEID FROM SUBELER WHERE SUBEKODU IN ('01')) ) ");
    // Here an empty list gives a condition that is true for any row, so the result can follow
    // WHERE or AND directly, unlike that of CommaListFilterSql. A lone comma counts as empty too.
    EXPECT_EQ(BranchFilterSql(""), " 1=1 ");
    EXPECT_EQ(BranchFilterSql(","), " 1=1 ");
    EXPECT_TRUE(BranchFilterSql(",O'1,").contains("IN ('O''1')"));
}

TEST_F(SharedRoutinesTest, CommaListFilterSelectsTheRightRowsWhenJoinedWithAnd)
{
    db().ExecSql("CREATE TABLE KS (ID INT, KODLAR NVARCHAR(50), AKTIF INT)");
    // IDs count from 1 in this order. Row 3 has an empty list and matches any codes, as does row
    // 99 with its NULL; rows 4 and 7 are there to catch a match on part of a code, 11 for 1 and 25
    // for 5%.
    const QList<QPair<QString, int>> rows = {{",1,", 1}, {",3,", 1}, {"", 1}, {",11,", 1}, {",2,5%,", 1},
                                             {",1,", 0}, {",25,", 1}};
    int id = 0;
    for (const auto& r : rows)
        db().ExecSql("INSERT INTO KS VALUES (?, ?, ?)", {++id, r.first, r.second});
    db().ExecSql("INSERT INTO KS VALUES (99, NULL, 1)");
    auto ids = [&](const QString& codes) {
        QList<int> out;
        const TQueryResult r = db().OpenQuery("SELECT ID FROM KS WHERE AKTIF = 1 AND " +
                                              CommaListFilterSql("KODLAR", codes) + " ORDER BY ID");
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.value(i, 0).toInt();
        return out;
    };
    // Row 6 holds code 1 but is not active: the AND keeps it out.
    EXPECT_EQ(ids("1,2"), QList<int>({1, 3, 5, 99}));
    // "5%" matches only the code "5%", not "25".
    EXPECT_EQ(ids("5%"), QList<int>({3, 5, 99}));
}

TEST_F(SharedRoutinesTest, BranchFilterSelectsTheBranchesRows)
{
    makeTable("SUBELER");
    db().ExecSql("INSERT INTO SUBELER (SUBEID, SUBEKODU) VALUES (1, '01'), (2, '02'), (3, '03')");
    db().ExecSql("CREATE TABLE HAREKET (ID INT, SUBEID INT)");
    // These rows know only the SUBEID, so the filter has to go through SUBELER: codes 01 and 03
    // become ids 1 and 3, which leaves rows 10 and 30.
    db().ExecSql("INSERT INTO HAREKET VALUES (10, 1), (20, 2), (30, 3)");
    const TQueryResult r =
        db().OpenQuery("SELECT ID FROM HAREKET WHERE " + BranchFilterSql(",01,03,") + " ORDER BY ID");
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.value(0, 0).toInt(), 10);
    EXPECT_EQ(r.value(1, 0).toInt(), 30);
}

// --- Numbers and dates ---------------------------------------------------------------------------

TEST(NumberWordsTest, WordsOfWholeNumbers)
{
    // Blanks and capitals are part of the result: 1 begins with a blank, 123 does not, and 1100 is
    // joined as Binyüz. One thousand is Bin alone, while 2019 counts its thousands as "iki bin".
    // Zero and negative numbers give an empty text.
    const QList<QPair<qint64, QString>> cases = {
        {0, ""},
        {1, " bir"},
        {123, "yüz yirmi üç"},
        {1000, "Bin"},
        {1001, "Bin bir"},
        {1100, "Binyüz"},
        {2019, " iki bin on dokuz"},
        {1250, "Bin ikiyüz elli"},
        {1000000, " bir milyon"},
        {5000000000000LL, " beş trilyon"},
        {-5, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberToWords(c.first), c.second) << c.first;
}

TEST(NumberWordsTest, AmountInWords)
{
    // Amounts are rounded to two decimals first: 10.999 becomes 11.00 and has no KR part, and
    // 99.995 becomes 100. 0.29 guards against plain truncation, since 0.29 * 100 is slightly below
    // 29 in binary and would give 28. The first letter is a capital and the leading blank of
    // NumberToWords is gone.
    const QList<QPair<double, QString>> cases = {
        {1250.5, "Bin ikiyüz elli TL- elli KR"},
        {10.999, "On bir TL"},
        {0, "TL"},
        {1000000, "Bir milyon TL"},
        {0.29, "TL- yirmi dokuz KR"},
        {99.995, "Yüz TL"},
        {2019.05, "Iki bin on dokuz TL- beş KR"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AmountInWords(c.first), c.second) << c.first;
}

TEST(NumberWordsTest, RoundDecimalsToTheEvenNeighbour)
{
    struct Case {
        double value;
        int digits;
        double expected;
    };
    // A tie goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, 0.125 gives 0.12 and 0.375 gives
    // 0.38. Binary floating point holds these values exactly, so they are true ties. With -1
    // digits the rounding is to tens, and 15 and 25 both give 20.
    const Case cases[] = {{2.5, 0, 2}, {3.5, 0, 4}, {-2.5, 0, -2}, {2.6, 0, 3}, {0.125, 2, 0.12},
                          {0.375, 2, 0.38}, {1234.5678, 2, 1234.57}, {15, -1, 20}, {25, -1, 20}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(RoundDecimals(c.value, c.digits), c.expected) << c.value << " " << c.digits;
}

TEST(NumberWordsTest, MonthAndYearBoundaries)
{
    EXPECT_EQ(LastDayOfMonth(QDate(2024, 2, 10)), QDate(2024, 2, 29));
    EXPECT_EQ(LastDayOfMonth(QDate(2023, 2, 10)), QDate(2023, 2, 28));
    // A date already on the boundary is returned unchanged, and December must not run over into
    // the next year.
    EXPECT_EQ(LastDayOfMonth(QDate(2024, 12, 31)), QDate(2024, 12, 31));
    EXPECT_EQ(LastDayOfMonth(QDate(2024, 4, 1)), QDate(2024, 4, 30));
    EXPECT_EQ(FirstDayOfMonth(QDate(2024, 2, 29)), QDate(2024, 2, 1));
    EXPECT_EQ(FirstDayOfYear(QDate(2024, 7, 9)), QDate(2024, 1, 1));
    EXPECT_EQ(LastDayOfYear(QDate(2024, 7, 9)), QDate(2024, 12, 31));
}

// --- Audit rows and logs ----------------------------------------------------------------------------

TEST_F(SharedRoutinesTest, WriteAuditLogWritesOneCleanRow)
{
    makeTable("LOG");
    t.sdm().User = "KULLANICI_KODU_UZUN";   // 19 characters
    // 140 characters, four of them quotes. The quotes are removed before the text is cut to 100;
    // the other way round only 96 would be left.
    const QString longChange = "FIYAT 'eski' \"yeni\" " + QString(120, 'x');
    WriteAuditLog("STOK", "42", "EKLE_VE_DEGISTIR_BIRLIKTE_UZUN", longChange);
    // Checked first because a failed insert is reported to the sink and not thrown, so its text
    // explains a missing row.
    EXPECT_EQ(sink.count(), 0) << sink.lastText().toStdString();
    const TQueryResult r = db().OpenQuery("SELECT TARIH, SAAT, [TABLE], [USER], ISLEM, KAYITNO, DEGISIKLIK FROM LOG");
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.value(0, 0).toDateTime().date(), QDate::currentDate());
    EXPECT_TRUE(QRegularExpression(R"(^\d\d:\d\d:\d\d$)").match(r.value(0, 1).toString()).hasMatch());
    EXPECT_EQ(r.value(0, 2).toString(), "STOK");
    // The user name is cut to 15 characters and followed by up to 15 of the computer name in
    // brackets, which makes 32 at most.
    EXPECT_EQ(r.value(0, 3).toString(), "KULLANICI_KODU_(" + ComputerName().left(15) + ")");
    EXPECT_EQ(r.value(0, 4).toString(), "EKLE_VE_DEGISTIR_BIRLIKTE");
    EXPECT_EQ(r.value(0, 4).toString().size(), 25);
    EXPECT_EQ(r.value(0, 5).toString(), "42");
    const QString change = r.value(0, 6).toString();
    EXPECT_EQ(change.size(), 100);
    EXPECT_TRUE(change.startsWith("FIYAT eski yeni x"));
}

TEST_F(SharedRoutinesTest, AFailedAuditRowIsShownNotRaised)
{
    // LOG was not created here, so the insert fails. The work being logged must go on, so the
    // error is shown together with its statement instead of reaching the caller.
    EXPECT_NO_THROW(WriteAuditLog("STOK", "1", "SIL", "x"));
    ASSERT_EQ(sink.count(), 1);
    EXPECT_TRUE(sink.lastText().contains(" (INSERT INTO LOG ")) << sink.lastText().toStdString();
}

TEST_F(SharedRoutinesTest, WriteActionLogAppendsUnderListe)
{
    WriteActionLog("Kasa/Gun Sonu", "ilk");
    WriteActionLog("Kasa/Gun Sonu", "ikinci");
    // The slash in the name becomes a dot, so the log is one file in Actions and not a file in a
    // subfolder.
    const QString file = AppPaths::AppDir() + "Actions/Kasa.Gun Sonu";
    ASSERT_TRUE(QFileInfo::exists(file));
    TIniFile ini(file);
    const auto values = ini.ReadSectionValues("Liste");
    ASSERT_GE(values.size(), 1);
    // A line's key is the time to the second and a two-digit number in brackets that keeps lines
    // of the same second apart.
    const QRegularExpression key(R"(^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d \((\d\d)\)$)");
    QStringList texts;
    for (const auto& kv : values) {
        const auto m = key.match(kv.first);
        ASSERT_TRUE(m.hasMatch()) << kv.first.toStdString();
        const int n = m.captured(1).toInt();
        EXPECT_GE(n, 10);
        EXPECT_LE(n, 98);
        texts << kv.second;
    }
    EXPECT_TRUE(texts.contains("ikinci"));
    // A text the file cannot hold is dropped without a word.
    EXPECT_NO_THROW(WriteActionLog("Kasa", "iki\nsatır"));
}

// Lines written within one second (a bulk run logs one per number) must not replace
// each other, even beyond the 89 numbers the brackets usually take.
TEST_F(SharedRoutinesTest, WriteActionLogKeepsEveryLineOfTheSameSecond)
{
    // Each line gets its own text, so 120 different texts at the end prove that none was replaced.
    // Keys made from the second and the usual numbers alone would run out if the loop finishes
    // within one second.
    for (int i = 0; i < 120; ++i)
        WriteActionLog("Toplu", QString::number(i));
    TIniFile ini(AppPaths::AppDir() + "Actions/Toplu");
    QSet<QString> texts;
    for (const auto& kv : ini.ReadSectionValues("Liste"))
        texts.insert(kv.second);
    EXPECT_EQ(texts.size(), 120);
}

// --- Choosers ------------------------------------------------------------------------------------

TEST_F(SharedRoutinesTest, ChooseBranchesTicksTheCurrentCodesAndGivesTheChosenOnes)
{
    makeTable("SUBELER");
    db().ExecSql("INSERT INTO SUBELER (SUBEID, SUBEKODU, SUBEADI) VALUES (1, '01', 'MERKEZ'), (2, '02', 'SAHIL'), "
                 "(3, '03', 'DAG')");
    QStringList seenItems;
    QList<bool> seenTicks;
    QString caption;
    sink.onDialog = [&](QDialog& dialog) {
        auto* form = qobject_cast<TFLCSecim*>(&dialog);
        // Another kind of dialog is cancelled, so the ASSERT on ChooseBranches fails instead of a
        // null form being used.
        if (!form)
            return int(mrCancel);
        caption = form->windowTitle();
        // The offer is noted before the ticks are changed. 02 and 03 arrive ticked; ticking 01 and
        // clearing 02 leaves ",01,03,".
        seenItems = form->Items();
        seenTicks = form->Checked();
        form->SetChecked(0, true);
        form->SetChecked(1, false);
        return int(mrOk);
    };
    QString result;
    ASSERT_TRUE(ChooseBranches(",02,03,", result));
    EXPECT_EQ(caption, "Liste");
    EXPECT_EQ(seenItems, QStringList({"01 MERKEZ", "02 SAHIL", "03 DAG"}));
    EXPECT_EQ(seenTicks, QList<bool>({false, true, true}));
    EXPECT_EQ(result, ",01,03,");

    // Cancel keeps the current codes.
    sink.onDialog = [](QDialog&) { return int(mrCancel); };
    // result still holds ",01,03," from the first call, so it must be overwritten with the current
    // codes even though false is returned.
    EXPECT_FALSE(ChooseBranches(",02,", result));
    EXPECT_EQ(result, ",02,");
}

TEST_F(SharedRoutinesTest, ChooseBranchesOffersOnlyTheUsersBranches)
{
    makeTable("SUBELER");
    makeTable("USER");
    db().ExecSql("INSERT INTO SUBELER (SUBEID, SUBEKODU, SUBEADI) VALUES (1, '01', 'MERKEZ'), (2, '02', 'SAHIL')");
    // SKODU ties this user to branch 02, so the form offers one of the two branches.
    db().ExecSql("INSERT INTO [USER] (KODU, SKODU) VALUES ('KASA', '02')");
    t.sdm().User = "KASA";
    QStringList seenItems;
    sink.onDialog = [&](QDialog& dialog) {
        seenItems = qobject_cast<TFLCSecim*>(&dialog)->Items();
        return int(mrOk);
    };
    QString result;
    // Nothing is ticked beforehand and the handler ticks nothing, so OK must give an empty text
    // and not a lone comma.
    ASSERT_TRUE(ChooseBranches("", result));
    EXPECT_EQ(seenItems, QStringList({"02 SAHIL"}));
    EXPECT_EQ(result, "");
}

// --- Grids, files, dialogs ------------------------------------------------------------------------

namespace {
// Makes the protected initStyleOption callable, so the option can be examined without painting a
// view.
class TExposedDelegate : public TStripedRowDelegate {
public:
    using TStripedRowDelegate::TStripedRowDelegate;
    using TStripedRowDelegate::initStyleOption;
};
} // namespace

TEST(StripedRowsTest, EvenRecordsAreGreyUnlessSelected)
{
    QPalette palette;
    // Fixes the base colour, so the expected white does not depend on the platform's theme.
    palette.setColor(QPalette::Base, Qt::white);
    EXPECT_EQ(StripedRowColor(1, palette), QColor(Qt::white));
    EXPECT_EQ(StripedRowColor(2, palette), QColor(230, 230, 230));

    QStandardItemModel model(3, 1);
    TExposedDelegate delegate;
    QStyleOptionViewItem option;
    option.palette = palette;
    // Model rows count from 0 and records from 1, so row 1 is record 2, an even one.
    delegate.initStyleOption(&option, model.index(1, 0));
    EXPECT_EQ(option.backgroundBrush.color(), QColor(230, 230, 230));

    QStyleOptionViewItem selected;
    selected.palette = palette;
    // The same even record again, now selected: it must not get the grey brush, which would
    // compete with the highlight.
    selected.state |= QStyle::State_Selected;
    delegate.initStyleOption(&selected, model.index(1, 0));
    EXPECT_NE(selected.backgroundBrush.color(), QColor(230, 230, 230));
}

TEST_F(SharedRoutinesTest, LanguageCopiesOfReportFiles)
{
    const QString app = AppPaths::AppDir();
    // The contents differ by folder, so a copy shows which file it was made from.
    writeFile(app + "FR3/Fis.fr3", "tr");
    writeFile(app + "FR3_en/Fis.fr3", "en");

    Program().LangCode = "tr";
    EXPECT_TRUE(EnsureLanguageReportFile("Fis.fr3", "FR3"));
    // "tr" works with the plain FR3 folder, so no copy of its own is made.
    EXPECT_FALSE(QDir(app + "FR3_tr").exists());

    // "de" has no file yet. It is copied from FR3_en, which comes ahead of the plain folder.
    Program().LangCode = "de";
    EXPECT_TRUE(EnsureLanguageReportFile("Fis.fr3", "FR3"));
    EXPECT_EQ(readFile(app + "FR3_de/Fis.fr3"), "en");

    Program().LangCode = "en";
    // With FR3_en gone the file in FR3 becomes the source, although FR3_de holds a copy as well;
    // "tr" in the new file tells them apart.
    QDir(app + "FR3_en").removeRecursively();
    EXPECT_TRUE(EnsureLanguageReportFile("Fis.fr3", "FR3"));
    EXPECT_EQ(readFile(app + "FR3_en/Fis.fr3"), "tr");

    // A copy already there is kept.
    writeFile(app + "FR3_de/Fis.fr3", "kendi");
    Program().LangCode = "de";
    EXPECT_TRUE(EnsureLanguageReportFile("Fis.fr3", "FR3"));
    EXPECT_EQ(readFile(app + "FR3_de/Fis.fr3"), "kendi");
}

TEST_F(SharedRoutinesTest, ComboOptionsFromTheOptionFolder)
{
    const QString app = AppPaths::AppDir();
    QComboBox gender;
    // Without a second argument the object name chooses the file, here OPT/Cins.txt.
    gender.setObjectName("Cins");
    gender.addItems({"Bay", "Bayan"});
    // No list yet: the control's items become the file.
    LoadComboOptions(&gender);
    EXPECT_EQ(readFile(app + "OPT/Cins.txt"), "Bay\r\nBayan\r\n");

    writeFile(app + "OPT/Cins.txt", "Erkek\r\nKadın\r\n");
    LoadComboOptions(&gender);
    // The lines of the file replace the items already there; adding them would give four.
    ASSERT_EQ(gender.count(), 2);
    EXPECT_EQ(gender.itemText(1), "Kadın");

    // A list beside the program is copied to the option folder and used.
    writeFile(app + "TelGrup.txt", "VIP\nBASIN\n");
    // This box has no object name, so the second argument names the file. Its lines end in a bare
    // LF, while the lists above use CRLF; both must split into clean items.
    QComboBox group;
    LoadComboOptions(&group, "TelGrup");
    EXPECT_TRUE(QFileInfo::exists(app + "OPT/TelGrup.txt"));
    EXPECT_EQ(group.count(), 2);
    EXPECT_EQ(group.itemText(0), "VIP");
}

TEST_F(SharedRoutinesTest, ConnectionEditorMasksThePasswordAndGivesTheEditedString)
{
    bool masked = false;
    QString shownPassword;
    sink.onDialog = [&](QDialog& dialog) {
        auto* form = qobject_cast<TFConnStrEdit*>(&dialog);
        // The echo mode hides the characters on screen only; text() still gives the real password.
        masked = form->Password->echoMode() == QLineEdit::Password;
        shownPassword = form->Password->text();
        EXPECT_EQ(form->Server->text(), "srv");
        EXPECT_EQ(form->Port->text(), "1433");
        form->Database->setText("YENI");
        return int(mrOk);
    };
    // Data Source joins server and port with a comma. The form shows them as srv and 1433 and puts
    // them together again on OK. Only the database is edited, so the other parts checked must come
    // back unchanged.
    QString cs = "Provider=SQLOLEDB;User ID=SA;Password=gizli;Initial Catalog=ESKI;Data Source=srv,1433";
    ASSERT_TRUE(EditConnectionString(cs));
    EXPECT_TRUE(masked);
    EXPECT_EQ(shownPassword, "gizli");
    EXPECT_TRUE(cs.contains("Initial Catalog=YENI"));
    EXPECT_TRUE(cs.contains("Data Source=srv,1433"));
    EXPECT_TRUE(cs.contains("User ID=SA"));

    sink.onDialog = [](QDialog&) { return int(mrCancel); };
    QString kept = "Provider=SQLite;Data Source=/x.db";
    // Cancel must leave the string as it was, letter for letter, and not rebuild it from the
    // form's fields.
    EXPECT_FALSE(EditConnectionString(kept));
    EXPECT_EQ(kept, "Provider=SQLite;Data Source=/x.db");
}

TEST_F(SharedRoutinesTest, BalanceOfADataSet)
{
    db().ExecSql("CREATE TABLE HESAP (ID INTEGER PRIMARY KEY, BORC FLOAT, ALACAK FLOAT)");
    // BORC adds up to 1500.5 and ALACAK to 266, so the balance is 1234.5, shown with a dot for
    // thousands and a comma for decimals.
    db().ExecSql("INSERT INTO HESAP (BORC, ALACAK) VALUES (1000, 0), (500.5, 200), (0, 66)");
    TDDSet ds;
    ds.Connection = &db();
    ds.eTableName = "HESAP";
    QString text;
    ASSERT_TRUE(BalanceText(&ds, "BORC", "ALACAK", text));
    EXPECT_EQ(text, "Bakiye : 1.234,50");
    // BalanceText had to open the set to add it up, and a set found closed must be closed again.
    EXPECT_FALSE(ds.Active());

    ds.Open();
    // Moves off the first record. A sum begun here would miss the 1000 and give 500,50, so the
    // routine must cover all records and then return to record 2. The empty second field name
    // subtracts nothing.
    ds.Next();
    ASSERT_TRUE(BalanceText(&ds, "BORC", "", text));
    EXPECT_EQ(text, "Bakiye : 1.500,50");
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.RecNo(), 2);

    // While items are being deleted no balance is worked out: the call returns false and clears
    // the text left by the one before.
    t.sdm().DeletingItems = true;
    EXPECT_FALSE(BalanceText(&ds, "BORC", "ALACAK", text));
    EXPECT_TRUE(text.isEmpty());
}

TEST(SmallRoutinesTest, PropertyTest)
{
    QComboBox combo;
    // currentText belongs to the combo box and objectName is inherited from QObject; both count. A
    // null object gives false instead of being dereferenced.
    EXPECT_TRUE(HasProperty(&combo, "currentText"));
    EXPECT_TRUE(HasProperty(&combo, "objectName"));
    EXPECT_FALSE(HasProperty(&combo, "eTableName"));
    EXPECT_FALSE(HasProperty(nullptr, "objectName"));

}
