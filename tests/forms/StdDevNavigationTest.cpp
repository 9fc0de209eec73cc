// The standard list form's navigation, close key, keyboard table and the paste import of
// spreadsheet rows, over a real embedded database.
#include "DDSet.h"
#include "FSDM.h"
#include "Messages.h"
#include "PasteImport.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "Settings.h"
#include "StdDev.h"
#include "StdDevFixture.h"
#include "TestFSDM.h"

#include <QAction>
#include <QLineEdit>
#include <QApplication>
#include <QKeyEvent>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// Each test starts with a new form over KARTLAR rows 1 to 5, drives it through its actions or its
// key handler, and reads the outcome back with SQL, so a check sees what was stored and not just
// what the form shows.
class StdDevNavigationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings are cached beyond a single test, and the Escape test writes one, so the cache
        // is emptied before the new form reads anything.
        ClearSettingCache();
        CreateFormTables(t.db());
        t.db().exec("CREATE TABLE KARTLAR (KARTID INT PRIMARY KEY, KODU NVARCHAR(10), ADI NVARCHAR(40), "
                    "DURUM INTEGER, STOKID INTEGER)");
        // Row i gets KARTID i and KODU "Ki"; STOKID is not given and stays NULL. The navigation
        // test relies on row number and key being equal.
        for (int i = 1; i <= 5; ++i)
            t.db().exec("INSERT INTO KARTLAR (KARTID, KODU, ADI, DURUM) VALUES (?, ?, ?, 3)",
                        {i, QString("K%1").arg(i), QString("Kart %1").arg(i)});
        // The counter stands at 100, well clear of the keys 1 to 5 inserted above.
        t.db().exec("INSERT INTO SAYACLAR (TABLENAME, SIRANO) VALUES ('KARTLAR', 100)");
        t.db().exec("INSERT INTO FORMLAR (FORMADI, KAYITSAYFASIAKTIF) VALUES ('FKARTLAR', 1)");
        // Program() is shared by the whole process, so its values are set before the form is
        // shown. TearDown puts ModuleCode back to 8 because one test changes it to 16.
        Program().RightsOn = false;
        Program().ModuleCode = 8;
        f = ShowKartForm();
    }
    void TearDown() override
    {
        // The form goes first, while the database and the message sink are still alive.
        f.reset();
        Program().ModuleCode = 8;
    }
    QVariant cell(const QString& sql) { return t.db().company().OpenQuery(sql).value(0, 0); }
    int count(const QString& where = "1=1") { return cell("SELECT COUNT(*) FROM KARTLAR WHERE " + where).toInt(); }
    bool key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The event goes straight to the form's handler and not through Qt's event delivery. The
        // result is the handler's own answer: true when it used the key.
        QKeyEvent e(QEvent::KeyPress, k, mods);
        return f->FormKeyDown(&e);
    }
    // The paste import of the text; a failure's message is shown through the sink.
    void paste(const QString& text)
    {
        // The form reads its clipboard text through this function, so the system clipboard is not
        // touched. The text is captured by value because the function stays in the form after
        // paste() has returned.
        f->ClipboardText = [text] { return text; };
        f->AExceldenOku->trigger();
    }

    TTestFSDM t;
    TRecordingMessageSink sink;
    std::unique_ptr<TKartForm> f;
};

TEST_F(StdDevNavigationTest, PasteWithHeadersInsertsTheRows)
{
    paste("KODU\tADI\r\nP1\tŞeker İç\r\n");
    // The line end after P1 does not count as another row: 5 + 1 = 6.
    ASSERT_EQ(count(), 6);
    EXPECT_EQ(cell("SELECT ADI FROM KARTLAR WHERE KODU='P1'").toString(), "Şeker İç");
    EXPECT_EQ(sink.shown.at(0).text.left(60), "Excelden Kolon Başlıkları ile  Hafızaya Aldığınız Satırları ");
    EXPECT_EQ(sink.shown.at(1).text, "İlk satırda kolon başlıkları var mı?");
}

TEST_F(StdDevNavigationTest, AnUnknownHeaderAsksBeforeEveryLineAndNoKeepsEarlierRows)
{
    // Confirm, with headers, then the question for the header line and the first row
    // (yes), and for the second row (no).
    sink.answers = {TMsgAnswer::Yes, TMsgAnswer::Yes, TMsgAnswer::Yes, TMsgAnswer::Yes, TMsgAnswer::No};
    paste("KODU\tRENK\tADI\nA1\tmavi\tBir\nA2\tyeşil\tİki\nA3\tsarı\tÜç\n");
    int questions = 0;
    // The question comes for the header line, for A1 and for A2. The No at A2 ends the import, so
    // A3 is not asked about and the count is 3.
    for (const TMsgRequest& r : sink.shown)
        questions += r.text == "Aşağıdaki alanlar bulunamadı. Bu alanlar aktarılmadan devam edilsin mi ?\n\n[RENK]";
    EXPECT_EQ(questions, 3);
    EXPECT_EQ(sink.lastText(), "Kullanıcı İsteği İle İptal Edildi.");
    // A1 was written before the No and stays; A2 and A3 are missing.
    EXPECT_EQ(count("KODU LIKE 'A%'"), 1);
    EXPECT_EQ(cell("SELECT ADI FROM KARTLAR WHERE KODU='A1'").toString(), "Bir");
}

TEST_F(StdDevNavigationTest, WithoutHeadersTheCellsFillTheVisibleColumnsAndExtrasAreIgnored)
{
    // The list shows KARTID, KODU, ADI, DURUM and STOKID; hide the key and the product.
    f->cxStdGrid->SetColumnVisible(f->cxStdGrid->Model()->ColumnOfField("KARTID"), false);
    f->cxStdGrid->SetColumnVisible(f->cxStdGrid->Model()->ColumnOfField("STOKID"), false);
    // The second answer, No, says that the first line is already data.
    sink.answers = {TMsgAnswer::Yes, TMsgAnswer::No};
    // KODU, ADI and DURUM are the columns left visible and take B1, Beş and 7 in that order. The
    // last two cells have no column; the NULL check below shows that they do not spill into the
    // hidden STOKID.
    paste("B1\tBeş\t7\tfazla\tdaha fazla\n");
    EXPECT_EQ(cell("SELECT ADI || '/' || DURUM FROM KARTLAR WHERE KODU='B1'").toString(), "Beş/7");
    EXPECT_TRUE(cell("SELECT STOKID FROM KARTLAR WHERE KODU='B1'").isNull());
}

TEST_F(StdDevNavigationTest, StokAdiLooksTheProductUp)
{
    t.db().exec("CREATE TABLE STOK (STOKID INT PRIMARY KEY, ADI NVARCHAR(40))");
    t.db().exec("INSERT INTO STOK VALUES (41, 'Un'), (42, 'Süt')");
    f->tGrid->FieldByName("STOKID");
    // Pasted headers are matched with column captions, so the STOKID column is retitled to make
    // the pasted product name lead to it.
    f->cxStdGrid->Model()->MutableColumns()[f->cxStdGrid->Model()->ColumnOfField("STOKID")].caption = "Stok Adı";
    paste("KODU\tStok Adı\nS1\tSüt\nS2\tYok böyle\n");
    // The name Süt is turned into its key 42. A name that is not in STOK still lets the row in,
    // with STOKID left NULL.
    EXPECT_EQ(cell("SELECT STOKID FROM KARTLAR WHERE KODU='S1'").toInt(), 42);
    EXPECT_EQ(count("KODU='S2' AND STOKID IS NULL"), 1);
}

// A thousand rows with a value that is no number in the middle, stopped and skipped.
TEST_F(StdDevNavigationTest, ABadRowInAThousandRollsBackOrIsSkipped)
{
    QString text = "KODU\tDURUM\n";
    for (int i = 1; i <= 1000; ++i)
        text += QString("M%1\t%2\n").arg(i).arg(i == 500 ? QString("beş'); DROP TABLE KARTLAR;--") : QString::number(i));
    struct Case {
        TMsgAnswer skip;
        int written;
    };
    // Both runs use the same table, so their order matters: the stopped run leaves 0 rows, and the
    // second can then add its 1000 - 1 = 999 without meeting rows from the first.
    for (const Case& c : {Case{TMsgAnswer::No, 0}, Case{TMsgAnswer::Yes, 999}}) {
        SCOPED_TRACE(c.written);
        sink.shown.clear();
        sink.answers = {TMsgAnswer::Yes, TMsgAnswer::Yes, c.skip};
        paste(text);
        EXPECT_EQ(count("KODU LIKE 'M%'"), c.written);
        EXPECT_EQ(count("KODU='M500'"), 0);
        bool named = false;
        for (const TMsgRequest& r : sink.shown)
            named = named || r.text.startsWith("501. satır aktarılamadı: ");
        EXPECT_TRUE(named);
        // The list shows what the table holds.
        EXPECT_EQ(f->tGrid->RecordCount(), count());
        EXPECT_EQ(f->tGrid->State(), TDataSetState::dsBrowse);
    }
    // A row after the bad one kept its own value, so skipping did not shift the lines.
    EXPECT_EQ(cell("SELECT DURUM FROM KARTLAR WHERE KODU='M1000'").toInt(), 1000);
}

TEST_F(StdDevNavigationTest, SplitKeepsFiftyCellsOfAHundredCharacters)
{
    QStringList cells;
    for (int i = 0; i < 60; ++i)
        cells << QString(120, QChar(u'ş'));
    // Sixty cells of 120 characters come back as 50 cells of 100. The letter ş takes two bytes in
    // UTF-8, so a limit counted in bytes would give a shorter cell.
    const QStringList out = SplitPastedLine(cells.join('\t'));
    ASSERT_EQ(out.size(), 50);
    EXPECT_EQ(out.last(), QString(100, QChar(u'ş')));
}

TEST_F(StdDevNavigationTest, EscapeOnTheListHidesOrCloses)
{
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(f->tGrid->Active());   // hidden, still in memory

    f->show();
    // With this setting at 0 the same key closes the form instead of hiding it, which shows in the
    // dataset no longer being active.
    WriteSetting("Sistem", "Formlar Kapata Bastıgında Hafizada Kalsın", "0");
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(f->tGrid->Active());   // closed
}

TEST_F(StdDevNavigationTest, CtrlInsertOnTheRecordPageSavesAndStartsANewRecord)
{
    struct Case {
        const char* form;
        bool saves;
    };
    for (const Case& c : {Case{"FSiparis", false}, Case{"FUretimTalep", false}, Case{"FKARTLAR", true}}) {
        SCOPED_TRACE(c.form);
        // The handler decides by the form's object name, so one form plays all three. The key
        // counts as used in each case, but only FKARTLAR stores the record and goes on to a new
        // one.
        f->setObjectName(c.form);
        f->AYenile->trigger();
        ASSERT_EQ(f->PC->currentWidget(), f->TSR.data());
        f->tGrid->FieldByName("ADI")->SetValue(QString("Yeni ") + c.form);
        EXPECT_TRUE(key(Qt::Key_Insert, Qt::ControlModifier));
        EXPECT_EQ(count(QString("ADI='Yeni %1'").arg(c.form)), c.saves ? 1 : 0);
        EXPECT_EQ(f->tGrid->State(), c.saves ? TDataSetState::dsInsert : TDataSetState::dsEdit);
        // Drops the record still open, whichever state it is in, so that the next case starts from
        // the list page.
        f->tGrid->Cancel();
        f->PC->setCurrentWidget(f->TSG);
    }
}

TEST_F(StdDevNavigationTest, KeyTable)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        bool used;
        int recNo;   // the list's row afterwards
    };
    f->cxStdGrid->View()->setFocus();
    // The cases build on each other: from row 3 Ctrl+Delete stays at 3, End goes to 5, Home goes
    // to 1, and A is left unused and stays at 1.
    f->tGrid->SetRecNo(3);
    for (const Case& c : {Case{Qt::Key_Delete, Qt::ControlModifier, true, 3}, Case{Qt::Key_End, Qt::NoModifier, true, 5},
                          Case{Qt::Key_Home, Qt::NoModifier, true, 1}, Case{Qt::Key_A, Qt::NoModifier, false, 1}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(key(c.key, c.mods), c.used);
        EXPECT_EQ(f->tGrid->RecNo(), c.recNo);
    }
    EXPECT_EQ(count(), 5);   // Ctrl+Delete deleted nothing
}

TEST_F(StdDevNavigationTest, NavigationWithModule16SavesThePendingEditFirst)
{
    Program().ModuleCode = 16;
    f->tGrid->SetRecNo(2);
    f->tGrid->Edit();
    f->tGrid->FieldByName("ADI")->SetValue("Düzeltildi");
    f->ASonraki->trigger();
    EXPECT_EQ(cell("SELECT ADI FROM KARTLAR WHERE KARTID=2").toString(), "Düzeltildi");
    EXPECT_EQ(f->tGrid->RecNo(), 3);
    // RecNo counts from 1 and SelectedRows from 0, so row 3 is index 2.
    EXPECT_EQ(f->cxStdGrid->SelectedRows(), QList<int>{2});
    EXPECT_FALSE(f->Browser);

    // A save that fails (the key clashes) leaves the cursor where it was.
    f->tGrid->Edit();
    // Row 3 takes the key of row 1, which the primary key refuses.
    f->tGrid->FieldByName("KARTID")->SetValue(1);
    f->ASonKayit->trigger();
    EXPECT_EQ(f->tGrid->RecNo(), 3);
    EXPECT_FALSE(f->Browser);
    f->tGrid->Cancel();

    Program().ModuleCode = 8;
    QApplication::processEvents();   // the moves' enabled states follow the cursor
    EXPECT_TRUE(f->AIlkKayit->isEnabled());
    // Triggering a disabled action does nothing, hence the check just before that it is enabled.
    f->AIlkKayit->trigger();
    EXPECT_EQ(f->tGrid->RecNo(), 1);
    QApplication::processEvents();
    EXPECT_FALSE(f->AIlkKayit->isEnabled());
    EXPECT_FALSE(f->AOnceki->isEnabled());
    EXPECT_TRUE(f->ASonraki->isEnabled());
    f->ASonKayit->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(f->ASonraki->isEnabled());
    EXPECT_FALSE(f->ASonKayit->isEnabled());
    EXPECT_TRUE(f->AOnceki->isEnabled());
}

} // namespace

namespace {

// Enter moves to the next control outside the grids; in a grid or its filter box the
// grid keeps it.
TEST_F(StdDevNavigationTest, EnterMovesOnOutsideTheGrids)
{
    auto* first = new QLineEdit(f.get());
    auto* second = new QLineEdit(f.get());
    first->show();
    second->show();
    // Focus is only given within an active window; the ASSERT below stops the test if the platform
    // did not grant it.
    f->activateWindow();
    first->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), first);
    EXPECT_TRUE(key(Qt::Key_Return));
    // Only leaving the first box is checked, as the next control depends on the form's tab order.
    EXPECT_NE(QApplication::focusWidget(), first);

    f->cxStdGrid->View()->setFocus();
    EXPECT_FALSE(key(Qt::Key_Return));
    EXPECT_EQ(QApplication::focusWidget(), f->cxStdGrid->View());
}

} // namespace
