// The standard ADO form over a real embedded database: the layout file written and
// read on open, the filter boxes and the extra condition, the record history, and the
// editing actions.
#include "Abort.h"
#include "AlanSec.h"
#include "DDSet.h"
#include "HostInfo.h"
#include "LogTableFixture.h"
#include "PasswordDialogs.h"
#include "ProgramValues.h"
#include "SchemaTables.h"
#include "RecordingMessageSink.h"
#include "Settings.h"
#include "StdAdo.h"
#include "StdDevFixture.h"
#include "TestFSDM.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QAbstractItemDelegate>
#include <QStyleOptionViewItem>
#include <gtest/gtest.h>

namespace {

// List form over the KART table that most tests below open. Its object name, title, table and
// order are set in the constructor, so they are in place before EnsureCreated() runs.
class TKartAdo : public TFStdAdo {
public:
    TKartAdo()
    {
        // The layout file is named after this: layoutText() and the tests open Tnm/FKARTADO.tnm,
        // so a new name has to be changed there too.
        setObjectName("FKARTADO");
        // The rights tests store their USERD rows under FORM 'KARTLAR' and 'KARTLAR MENU', the
        // upper-case form of this title.
        setWindowTitle("Kartlar");
        tDBG->eTableName = "KART";
        tDBG->eOrder = "KODU";
    }
};

// Gives each test its own database with three KART rows. Program() is global and there is no
// TearDown, so values a test changes there stay until the next SetUp writes them again.
class StdAdoFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings are cached outside the fixture, so values read by an earlier test must go
        // before this database is used.
        ClearSettingCache();
        CreateFormTables(t.db());
        t.db().table("KART",
                     {Col("KODU", TColumnDef::String, 10), Col("ADI", TColumnDef::String, 30),
                      Col("TUTAR", TColumnDef::Float), Col("TARIH", TColumnDef::DateTime)},
                     {"KODU"});
        // The values sit on borders the filters have to respect. K1 and K2 share a day, K2 one
        // minute before midnight, and K3 starts exactly at the next midnight. Only K2 and K3 have
        // a TUTAR of 5 or more, and the apostrophe in K3 tests quoting.
        const char* rows[][4] = {{"K1", "Ali", "4.5", "2024-01-05 09:15:00"},
                                 {"K2", "Ayşe", "7.25", "2024-01-05 23:59:00"},
                                 {"K3", "O'Neil", "12", "2024-01-06 00:00:00"}};
        for (const auto& r : rows)
            t.db().exec("INSERT INTO KART (KODU, ADI, TUTAR, TARIH) VALUES (?, ?, ?, ?)",
                        {QString(r[0]), QString::fromUtf8(r[1]), QString(r[2]).toDouble(), QString(r[3])});
        // Has to be set back for every test: the two rights tests leave RightsOn true and change
        // the level, and a layout's row limit overwrites StdRowCount.
        Program().RightsOn = false;
        Program().UserLevel = 5;
        Program().StdRowCount = "1000";
        // The log test expects this user in its row, and the USERD rows of the rights tests are
        // written for this group.
        FSDM->User = "ali";
        FSDM->UserG = "KASA";
    }
    // Builds and opens a fresh form, so a layout file changed between two calls is read anew. The
    // caller owns the form; processEvents() lets work queued by show() finish before the checks.
    std::unique_ptr<TKartAdo> shown()
    {
        auto f = std::make_unique<TKartAdo>();
        f->EnsureCreated();
        f->show();
        QApplication::processEvents();
        return f;
    }
    // Collects the first dataset column of the visible rows, in list order. KODU is the first
    // column of both KART and MISAFIR, whatever order the layout gives the grid.
    QStringList codes(TFStdAdo& f)
    {
        QStringList out;
        for (int r = 0; r < f.tDBG->ViewRowCount(); ++r)
            out << f.tDBG->ViewValue(r, 0).toString();
        return out;
    }
    // Gives an empty string when the file cannot be opened, so a layout that was never written
    // fails the comparison instead of stopping the test.
    QString layoutText() const
    {
        QFile file(QString(t.appDir()) + "Tnm/FKARTADO.tnm");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    TTestFSDM t;
    // Keeps the messages the form shows: tests compare count() and lastText(), and put replies to
    // questions into answers.
    TRecordingMessageSink sink;
};

// Without a layout file the form writes one line per table column, with the field name as caption
// and a width of 100. The second form must take order, captions, widths and row limit from the
// edited file.
TEST_F(StdAdoFormTest, FirstOpenWritesTheLayoutAndTheSecondReadsIt)
{
    {
        // The inner block destroys this form before the layout file is edited.
        auto f = shown();
        EXPECT_EQ(f->DBG->Model()->Columns().size(), 4);
        EXPECT_EQ(codes(*f), QStringList({"K1", "K2", "K3"}));
        EXPECT_EQ(f->DBG->Model()->rowCount(), 3);
        EXPECT_EQ(f->DBG->Model()->index(1, 1).data().toString(), "Ayşe");
        EXPECT_TRUE(layoutText().startsWith("[Alanlar]\r\nKODU=KODU,100\r\nADI=ADI,100\r\nTUTAR=TUTAR,100\r\n"
                                            "TARIH=TARIH,100\r\n"))
            << layoutText().toStdString();
        EXPECT_TRUE(f->LCount->text().contains("Toplam : 3 Kayıt")) << f->LCount->text().toStdString();
    }
    TIniFile ini(QString(t.appDir()) + "Tnm/FKARTADO.tnm");
    // Without this the TUTAR and TARIH lines written by the first form would remain and the grid
    // would show four columns instead of two.
    ini.EraseSection("Alanlar");
    ini.WriteString("Alanlar", "ADI", "Adı,140");
    ini.WriteString("Alanlar", "KODU", "Kod,60");
    ini.WriteString("Max", "Açılırken Max Kayıt", "2");
    auto f = shown();
    const QList<TGridColumn>& cols = f->DBG->Model()->Columns();
    ASSERT_EQ(cols.size(), 2);
    EXPECT_EQ(cols[0].field, "ADI");
    EXPECT_EQ(cols[0].caption, "Adı");
    EXPECT_EQ(cols[0].width, 140);
    EXPECT_EQ(cols[1].caption, "Kod");
    // The row limit of the layout holds while no box asks for something.
    EXPECT_EQ(codes(*f).size(), 2);
    EXPECT_TRUE(f->LCount->text().startsWith("İlk 2 Kayıt")) << f->LCount->text().toStdString();
    // The pattern matches every code, so it narrows nothing, but it counts as a request: the limit
    // of 2 no longer holds and the third row appears.
    f->DBG->FilterBar()->Box("KODU")->setText("%");
    f->Filitrele();
    EXPECT_EQ(codes(*f).size(), 3);
}

// A dataset that is already open when the form is created keeps its filter and is still open after
// close(). One the form opened itself is closed with it. tAcik tells the two cases apart.
TEST_F(StdAdoFormTest, AListOpenedByTheCallerStaysAsItIs)
{
    // Built by hand because shown() would leave no room to open the dataset before
    // EnsureCreated().
    auto f = std::make_unique<TKartAdo>();
    f->tDBG->eFilter = "KODU <> 'K2'";
    f->tDBG->Open();
    f->EnsureCreated();
    f->show();
    QApplication::processEvents();
    EXPECT_TRUE(f->tAcik);
    EXPECT_EQ(codes(*f), QStringList({"K1", "K3"}));
    EXPECT_EQ(f->DBG->Model()->rowCount(), 2);
    f->close();
    EXPECT_TRUE(f->tDBG->Active());
    auto g = shown();
    EXPECT_FALSE(g->tAcik);
    g->close();
    EXPECT_FALSE(g->tDBG->Active());
}

TEST_F(StdAdoFormTest, FilterBoxesExtraConditionAndSort)
{
    auto f = shown();
    // A box may begin with a comparison operator: 7.25 and 12 pass, 4.5 does not.
    f->DBG->FilterBar()->Box("TUTAR")->setText(">=5");
    EXPECT_TRUE(f->Filitrele());
    EXPECT_EQ(codes(*f), QStringList({"K2", "K3"}));
    EXPECT_FALSE(f->Filitrele());   // nothing changed: no requery
    f->DBG->FilterBar()->Box("TUTAR")->setText("");
    // A bare date stands for the whole day: K1 at 09:15 and K2 at 23:59 match, while K3 at 00:00
    // of the next day does not.
    f->DBG->FilterBar()->Box("TARIH")->setText("05.01.2024");
    f->Filitrele();
    EXPECT_EQ(codes(*f), QStringList({"K1", "K2"}));
    f->SBSilClick();
    EXPECT_EQ(codes(*f).size(), 3);

    // TUTAR > 5 leaves K2 and K3, and the name pattern then leaves only K2.
    EXPECT_TRUE(f->SetExtraFilter("TUTAR > 5 AND ADI LIKE 'A%'"));
    EXPECT_EQ(codes(*f), QStringList({"K2"}));
    EXPECT_EQ(f->EkFilitre->text(), "TUTAR > 5 AND ADI LIKE 'A%'");
    const int before = sink.count();
    // The semicolon is the fourth character, which is the position the message names. A refused
    // condition returns false, shows one message and never reaches the database, so KART still has
    // its three rows.
    EXPECT_FALSE(f->SetExtraFilter("1=1; DROP TABLE KART"));
    EXPECT_EQ(sink.count(), before + 1);
    EXPECT_TRUE(sink.lastText().contains("4. karakter")) << sink.lastText().toStdString();
    EXPECT_EQ(codes(*f), QStringList({"K2"}));   // the accepted condition stays
    EXPECT_EQ(t.db().company().OpenQuery("SELECT COUNT(*) FROM KART").value(0, 0).toInt(), 3);
    // An empty condition is accepted and takes the former one away.
    EXPECT_TRUE(f->SetExtraFilter(""));
    // The newest title replaces the earlier one as the sort column, so ADI is gone after the click
    // on TUTAR. A second click on the same title goes back to the form's own eOrder, KODU.
    f->TitleClick("ADI");
    f->TitleClick("TUTAR");
    EXPECT_TRUE(f->SBar->text().endsWith("ORDER BY [TUTAR]")) << f->SBar->text().toStdString();
    f->TitleClick("TUTAR");
    EXPECT_TRUE(f->SBar->text().endsWith("ORDER BY KODU")) << f->SBar->text().toStdString();

    EXPECT_FALSE(f->Bul("o'n"));   // the search field is the first column: KODU
    // The search ignores case, so k2 finds K2. A miss returns false, as with the name typed while
    // KODU is still the search field.
    EXPECT_TRUE(f->Bul("k2"));
    EXPECT_EQ(f->tDBG->FieldByName("KODU")->AsString(), "K2");
    f->LBulField = "ADI";
    EXPECT_TRUE(f->Bul("o'n"));
    EXPECT_EQ(f->tDBG->FieldByName("KODU")->AsString(), "K3");
}

// A guest list names two people per row: a name typed in the first name's box finds the
// second person too, unless the setting says otherwise.
TEST_F(StdAdoFormTest, TheFirstNameBoxSearchesBothNamesUnlessSwitchedOff)
{
    // M1 has the name in the first column, M2 in the second and M3 in neither, so the result shows
    // which columns were searched.
    t.db().table("MISAFIR",
                 {Col("KODU", TColumnDef::String, 10), Col("MADI1", TColumnDef::String, 30),
                  Col("MADI2", TColumnDef::String, 30)},
                 {"KODU"});
    t.db().exec("INSERT INTO MISAFIR (KODU, MADI1, MADI2) VALUES ('M1', 'Veli', 'Ayşe'), ('M2', 'Ayşe', 'Veli'), "
                "('M3', 'Can', 'Ece')");
    // The unwritten case must come first: nothing removes the setting again, so after a
    // WriteSetting the default could no longer be seen.
    const struct {
        const char* setting;   // nullptr: never written
        QStringList found;
    } cases[] = {{nullptr, {"M1", "M2"}}, {"1", {"M1", "M2"}}, {"0", {"M1"}}};
    for (const auto& c : cases) {
        // Makes the form of this round read the stored setting instead of the value cached by the
        // round before.
        ClearSettingCache();
        if (c.setting)
            WriteSetting("Onburo", "Listede Isim Ararken 1. ve 2. Kisi de Birlikte Ara", c.setting);
        auto f = std::make_unique<TKartAdo>();
        // Replaces the name and table from the constructor, and does so before EnsureCreated() so
        // that the form is set up for MISAFIR.
        f->setObjectName("FMISAFIR");
        f->tDBG->eTableName = "MISAFIR";
        f->EnsureCreated();
        f->show();
        QApplication::processEvents();
        f->DBG->FilterBar()->Box("MADI1")->setText("Veli");
        f->Filitrele();
        EXPECT_EQ(codes(*f), c.found) << (c.setting ? c.setting : "default");
    }
}

// The steps build on one another: K4 is added, K1 changed and cancelled, K3 cloned into K5, then
// K2 deleted. The row counts checked on the way depend on this order.
TEST_F(StdAdoFormTest, EditCloneDeletePostCancel)
{
    auto f = shown();
    // A new row: the key is mandatory, an empty text counts as missing.
    TIniFile(QString(t.appDir()) + "Tnm/FKARTADO.tnm").WriteString("Zorunlu Alanlar", "KODU", "Kodu");
    // The new mandatory field is meant for a form opened after it was written. reset() comes first
    // because the assignment alone would build the new form while the old one still exists.
    f.reset();
    f = shown();
    f->NewRecClick();
    EXPECT_EQ(f->IslemMode, "EKLE");
    f->tDBG->FieldByName("KODU")->SetAsString(" ");
    f->tDBG->FieldByName("ADI")->SetAsString("Yeni");
    // The save stops with EAbort after the message has been shown. The new row stays pending with
    // its ADI, so filling in the key is enough for the next save.
    EXPECT_THROW(f->BtnKaydetClick(), EAbort);
    EXPECT_TRUE(sink.lastText().startsWith("KODU Alanı Doldurulması Zorunludur")) << sink.lastText().toStdString();
    f->tDBG->FieldByName("KODU")->SetAsString("K4");
    // A form opened for one record closes after the save and hands the record's key over.
    f->AP = 1;
    EXPECT_TRUE(f->BtnKaydetClick());
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(Program().SelectedRecordValue, "K4");
    EXPECT_EQ(t.db().company().OpenQuery("SELECT ADI FROM KART WHERE KODU='K4'").value(0, 0).toString(), "Yeni");
    // The save closed the previous form, so the remaining steps need a new one.
    f = shown();

    // Change with its snapshot, then cancel.
    ASSERT_TRUE(f->tDBG->Locate("KODU", {"K1"}));
    f->EditRecClick();
    EXPECT_EQ(f->IslemMode, "YENILE");
    // Index 1 is ADI, the second column of KART. The snapshot keeps the value from before the
    // change.
    EXPECT_EQ(f->OldRecord.value(1).toString(), "Ali");
    f->tDBG->FieldByName("ADI")->SetAsString("Veli");
    f->BtnVazgecClick();
    EXPECT_EQ(t.db().company().OpenQuery("SELECT ADI FROM KART WHERE KODU='K1'").value(0, 0).toString(), "Ali");

    // A clone copies the values; nothing is posted by the clone itself.
    ASSERT_TRUE(f->tDBG->Locate("KODU", {"K3"}));
    f->CloneRecClick();
    EXPECT_EQ(f->IslemMode, "COGALT");
    EXPECT_EQ(f->tDBG->FieldByName("KODU")->AsString(), "K3");
    EXPECT_EQ(f->tDBG->FieldByName("ADI")->AsString(), "O'Neil");
    // Four rows are K1 to K3 and the saved K4; the clone exists only in the dataset so far.
    EXPECT_EQ(t.db().company().OpenQuery("SELECT COUNT(*) FROM KART").value(0, 0).toInt(), 4);
    // The clone still carries the key K3, which is taken, so it needs its own before it can be
    // saved.
    f->tDBG->FieldByName("KODU")->SetAsString("K5");
    // Save and new: saved, the form stays and a new row begins; a failed save resets the switch.
    f->AP = 1;
    f->KaydetVeYeni();
    // The two rows are K3 and its clone K5.
    EXPECT_EQ(t.db().company().OpenQuery("SELECT COUNT(*) FROM KART WHERE ADI='O''Neil'").value(0, 0).toInt(), 2);
    EXPECT_EQ(f->tDBG->State(), TDataSetState::dsInsert);
    // AP was 1, which closed the form after a plain save above. Here the form stays open, and AP
    // is back at 0 so that later saves do not close it either.
    EXPECT_EQ(f->ModalResult(), mrNone);
    EXPECT_EQ(f->AP, 0);
    EXPECT_FALSE(f->KaydetYeni);
    // K1 already exists and KODU is the primary key, so the database refuses the row.
    f->tDBG->FieldByName("KODU")->SetAsString("K1");   // a key clash
    EXPECT_THROW(f->KaydetVeYeni(), EAbort);
    EXPECT_FALSE(f->KaydetYeni);
    EXPECT_TRUE(sink.lastText().startsWith("Kayıt yapılamadı : ")) << sink.lastText().toStdString();
    // The refused row is still pending and has to be dropped before the list can move to another
    // record.
    f->BtnVazgecClick();

    // Delete after the question; a "no" keeps the row.
    ASSERT_TRUE(f->tDBG->Locate("KODU", {"K2"}));
    // The No is meant for the first question only. The second KayitSil() runs without a prepared
    // reply and deletes the row.
    sink.answers = {TMsgAnswer::No};
    f->KayitSil();
    EXPECT_EQ(t.db().company().OpenQuery("SELECT COUNT(*) FROM KART WHERE KODU='K2'").value(0, 0).toInt(), 1);
    ASSERT_TRUE(f->tDBG->Locate("KODU", {"K2"}));
    f->KayitSil();
    EXPECT_EQ(f->IslemMode, "SIL");
    EXPECT_EQ(t.db().company().OpenQuery("SELECT COUNT(*) FROM KART WHERE KODU='K2'").value(0, 0).toInt(), 0);
}

// The apostrophe has to survive both the writing of the log and the search for the record's key in
// it.
TEST_F(StdAdoFormTest, RecordHistoryOfAKeyWithAnApostrophe)
{
    CreateLogTables(t.db());
    t.db().exec("INSERT INTO KART (KODU, ADI) VALUES ('O''K', 'x')");
    auto f = shown();
    // With a user code set, the dataset layer writes the log rows itself on each save; LogTut() is
    // not called here.
    t.sdm().DB->eUserCode = "ayse";
    ASSERT_TRUE(f->tDBG->Locate("KODU", {"O'K"}));
    f->EditRecClick();
    f->tDBG->FieldByName("ADI")->SetAsString("y");
    ASSERT_TRUE(f->BtnKaydetClick());
    // This second change writes a log row for another key, so the single row expected below proves
    // that the history is limited to the current record.
    ASSERT_TRUE(f->tDBG->Locate("KODU", {"K1"}));
    f->EditRecClick();
    f->tDBG->FieldByName("ADI")->SetAsString("z");
    ASSERT_TRUE(f->BtnKaydetClick());
    ASSERT_TRUE(f->tDBG->Locate("KODU", {"O'K"}));
    // The caller takes ownership of the returned dataset.
    std::unique_ptr<TDDSet> log(f->RecordHistory());
    ASSERT_TRUE(log);
    ASSERT_EQ(log->RecordCount(), 1);
    EXPECT_EQ(log->FieldByName("KAYITNO")->AsString(), "O'K");
    EXPECT_EQ(log->FieldByName("ISLEM")->AsString(), "YENILE");
}

// A USERD row for the group and form decides alone: in the first case YENILE is 0 and editing is
// off in spite of level 5. Without a row the level decides: 2 allows adding, selecting and
// cloning, and 4 allows changing and deleting too.
TEST_F(StdAdoFormTest, RightsFromTheRowOrTheUserLevel)
{
    ClearRightsCache();
    const TTableDef* userd = FindTableDef("USERD");
    t.db().table(userd->name, userd->columns, {"USERDID"});
    Program().RightsOn = true;
    struct Case {
        const char* row;   // EKLE,YENILE,SIL,SEC,COGALT of the row; nullptr: no row
        int level;
        bool ekle, yenile, sil, sec, cogalt;
    };
    const Case cases[] = {{"1,0,1,1,0", 5, true, false, true, true, false},
                          {"0,1,0,1,1", 5, false, true, false, true, true},
                          {nullptr, 2, true, false, false, true, true},
                          {nullptr, 4, true, true, true, true, true}};
    for (const Case& c : cases) {
        // Rights are cached, so without this the form would go on using the row of the previous
        // case.
        ClearRightsCache();
        t.db().exec("DELETE FROM USERD");
        if (c.row)
            t.db().exec(QString("INSERT INTO USERD (KODU,FORM,LISTE,EKLE,YENILE,SIL,SEC,COGALT,YAZDIR,RAPOR,DETAY,GORUNTULE) "
                                "VALUES ('KASA','KARTLAR',1,%1,1,1,1,0)").arg(c.row));
        Program().UserLevel = c.level;
        auto f = shown();
        const std::string name = c.row ? c.row : "level " + std::to_string(c.level);
        EXPECT_EQ(f->NewRec->isEnabled(), c.ekle) << name;
        EXPECT_EQ(f->EditRec->isEnabled(), c.yenile) << name;
        EXPECT_EQ(f->DeleteRec->isEnabled(), c.sil) << name;
        EXPECT_EQ(f->SelectRec->isEnabled(), c.sec) << name;
        EXPECT_EQ(f->CloneRec->isEnabled(), c.cogalt) << name;
        // A refused action does nothing.
        f->tDBG->First();
        f->KayitSil();
        // The list stands on K1. With the right to delete it goes and two rows remain; without it
        // the call leaves all three.
        EXPECT_EQ(t.db().company().OpenQuery("SELECT COUNT(*) FROM KART").value(0, 0).toInt(), c.sil ? 2 : 3) << name;
        // Puts K1 back so that the next case starts with three rows again.
        if (c.sil)
            t.db().exec("INSERT INTO KART (KODU, ADI, TUTAR, TARIH) VALUES ('K1', 'Ali', 4.5, '2024-01-05 09:15:00')");
    }
}

TEST_F(StdAdoFormTest, MenuItemsFollowTheMenuRowOrTheUserLevel)
{
    ClearRightsCache();
    const TTableDef* userd = FindTableDef("USERD");
    t.db().table(userd->name, userd->columns, {"USERDID"});
    Program().RightsOn = true;
    // Items 0..8 take LISTE..DETAY of the menu row in turn, later ones RAPOR; without
    // the row every item needs a level above 1.
    struct Case {
        const char* row;   // LISTE,EKLE,YENILE,SIL,SEC,COGALT,YAZDIR,RAPOR,DETAY; nullptr: no row
        int level;
        const char* enabled;   // one mark per item
    };
    // In the first row RAPOR, the eighth value, is 0, so the nine marks 101010101 are followed by
    // 00. In the second it is 1, so 010101010 is followed by 11, even though the level is only 1.
    const Case cases[] = {{"1,0,1,0,1,0,1,0,1", 5, "10101010100"},
                          {"0,1,0,1,0,1,0,1,0", 1, "01010101011"},
                          {nullptr, 1, "00000000000"},
                          {nullptr, 2, "11111111111"}};
    for (const Case& c : cases) {
        t.db().exec("DELETE FROM USERD");
        if (c.row)
            t.db().exec(QString("INSERT INTO USERD (KODU,FORM,LISTE,EKLE,YENILE,SIL,SEC,COGALT,YAZDIR,RAPOR,DETAY) "
                                "VALUES ('KASA','KARTLAR MENU',%1)").arg(c.row));
        Program().UserLevel = c.level;
        auto f = std::make_unique<TKartAdo>();
        f->EnsureCreated();
        // Eleven items give two more than the nine columns, which covers the fallback to RAPOR.
        // They are added before show() so that they exist when the rights are applied.
        for (int i = 0; i < 11; ++i)
            f->StdMenu->addAction(QString("Menü %1").arg(i));
        f->show();
        QApplication::processEvents();
        QString marks;
        for (QAction* a : f->StdMenu->actions())
            marks += a->isEnabled() ? '1' : '0';
        EXPECT_EQ(marks, QString(c.enabled)) << (c.row ? c.row : "no row") << " level " << c.level;
    }
}

TEST_F(StdAdoFormTest, DateCellsEditThroughTheMaskAndKeepTheirTime)
{
    auto f = shown();
    ASSERT_TRUE(f->tDBG->Locate("KODU", {"K1"}));
    QTableView* view = f->DBG->View();
    // Row 0 is K1 because the list is ordered by KODU.
    const QModelIndex cell = f->DBG->Model()->index(0, f->DBG->Model()->ColumnOfField("TARIH"));
    QAbstractItemDelegate* painter = view->itemDelegate();
    // The delegate is driven by hand in the order a view would use: create the editor, fill it
    // from the cell, write it back. The caller owns the editor.
    std::unique_ptr<QWidget> editor(painter->createEditor(view->viewport(), QStyleOptionViewItem(), cell));
    auto* edit = qobject_cast<QLineEdit*>(editor.get());
    ASSERT_TRUE(edit);
    // In a Qt mask 0 permits a digit and 9 requires one, so the year needs four digits. The
    // character after the semicolon is shown for blanks.
    EXPECT_EQ(edit->inputMask(), "00/00/9999;_");
    painter->setEditorData(edit, cell);
    EXPECT_EQ(edit->text(), "05/01/2024");
    edit->setText("07/02/2024");
    painter->setModelData(edit, f->DBG->Model(), cell);
    // Only the date part is replaced: 5 January 09:15 becomes 7 February 09:15.
    EXPECT_EQ(f->tDBG->FieldByName("TARIH")->AsDateTime(), QDateTime(QDate(2024, 2, 7), QTime(9, 15)));
    // A text that is no date changes nothing.
    edit->setText("31/02/2024");
    painter->setModelData(edit, f->DBG->Model(), cell);
    EXPECT_EQ(f->tDBG->FieldByName("TARIH")->AsDateTime(), QDateTime(QDate(2024, 2, 7), QTime(9, 15)));
    EXPECT_EQ(sink.lastText(), "Tarihi Lütfen Tam Giriniz !");
    // Other cells keep the plain editor.
    const QModelIndex name = f->DBG->Model()->index(0, f->DBG->Model()->ColumnOfField("ADI"));
    std::unique_ptr<QWidget> plain(painter->createEditor(view->viewport(), QStyleOptionViewItem(), name));
    EXPECT_TRUE(!qobject_cast<QLineEdit*>(plain.get()) || qobject_cast<QLineEdit*>(plain.get())->inputMask().isEmpty());
}

// The row limit of the layout replaces the 1000 from SetUp, and the date filter starts switched
// on.
TEST_F(StdAdoFormTest, DateFilterSwitchAndRowCountOfTheLayout)
{
    QDir(t.appDir()).mkpath("Tnm");
    TIniFile ini(QString(t.appDir()) + "Tnm/FKARTADO.tnm");
    ini.WriteString("Genel", "Tarih Filitresi Aktif", "1");
    ini.WriteString("Genel", "Tablodaki Tarih Filtresi Alanı Saat Bilgisi İçeriyor", "1");
    ini.WriteString("Max", "Açılırken Max Kayıt", "250");
    ini.WriteString("Alanlar", "KODU", "Kodu,60");
    auto f = shown();
    EXPECT_EQ(Program().StdRowCount, "250");
    EXPECT_FALSE(f->cbTarihFiltreVar->isHidden());
    ASSERT_EQ(f->dtpTarih->objectName(), "dtpTARIH");
    // The list opens on today's rows.
    EXPECT_TRUE(f->cbTarihFiltreVar->isChecked());
    EXPECT_EQ(f->dtpTarih->date(), QDate::currentDate());
    // The rows are all from January 2024, so today's list is empty.
    EXPECT_TRUE(codes(*f).isEmpty());
    // Changing the date queries again at once, without a call to Filitrele(). The day runs from
    // midnight to midnight: K2 at 23:59 belongs to the 5th, K3 at 00:00 to the 6th.
    f->dtpTarih->setDate(QDate(2024, 1, 5));
    EXPECT_EQ(codes(*f), QStringList({"K1", "K2"}));
    f->dtpTarih->setDate(QDate(2024, 1, 6));
    EXPECT_EQ(codes(*f), QStringList({"K3"}));
    f->cbTarihFiltreVar->setChecked(false);
    EXPECT_EQ(codes(*f).size(), 3);
}

TEST_F(StdAdoFormTest, SearchAndTypeAhead)
{
    auto f = shown();
    f->LBulField = "TARIH";
    EXPECT_TRUE(f->Bul("06.01"));             // day and month of this year's form
    EXPECT_EQ(f->tDBG->FieldByName("KODU")->AsString(), "K3");
    // Back to K1, so that the next hit on K3 cannot be left over from this search.
    f->tDBG->First();
    EXPECT_FALSE(f->Bul("05.01.2"));           // still being typed: nothing happens
    // Complete in form but no real day, so unlike the half-typed date it shows the message and
    // aborts.
    EXPECT_THROW(f->Bul("32.01.2024"), EAbort);
    EXPECT_EQ(sink.lastText(), "Tarihi Lütfen Tam Giriniz !");
    EXPECT_TRUE(f->Bul("06.01.2024"));
    EXPECT_EQ(f->tDBG->FieldByName("KODU")->AsString(), "K3");

    f->LBulField = "ADI";
    f->tDBG->First();
    // The limit applies to the number of rows in the list: 3 is more than 2, so typing leaves the
    // cursor on K1.
    t.setting("Genel Tanimlar", "NORMAL MOD da otomatik arama yapilacak maximum kayit sayisi", "2");
    f->EAra->setText("ay");
    f->EAraChange();
    EXPECT_EQ(f->tDBG->FieldByName("KODU")->AsString(), "K1");   // 3 rows are above the limit
    // A limit that is not a number does not hold the search back, and "ay" moves the cursor to
    // Ayşe in K2.
    t.setting("Genel Tanimlar", "NORMAL MOD da otomatik arama yapilacak maximum kayit sayisi", "x");
    f->EAraChange();
    EXPECT_EQ(f->tDBG->FieldByName("KODU")->AsString(), "K2");
    f->EAra->clear();
    // An emptied search box takes the cursor back to the first row.
    f->EAraChange();
    EXPECT_EQ(f->tDBG->FieldByName("KODU")->AsString(), "K1");
}

TEST_F(StdAdoFormTest, LogTutWritesOneRowForAChange)
{
    CreateLogTables(t.db());
    auto f = shown();
    ASSERT_TRUE(f->tDBG->Locate("KODU", {"K3"}));
    f->EditRecClick();
    f->tDBG->FieldByName("ADI")->SetAsString("Neil");
    f->tDBG->FieldByName("TUTAR")->SetValue(15);
    ASSERT_TRUE(f->BtnKaydetClick());
    // Runs after the save and sets the values kept by EditRecClick() against the saved ones.
    f->LogTut();
    const TQueryResult r = t.db().company().OpenQuery("SELECT * FROM LOG");
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.value(0, "ISLEM").toString(), "YENILE");
    EXPECT_EQ(r.value(0, "USER").toString(), "ali");
    EXPECT_EQ(r.value(0, "TABLE").toString(), "KART");
    EXPECT_EQ(r.value(0, "KAYITNO").toString(), "K3");
    // Changed fields only, as old->new, each followed by a blank; hence the blank at the end.
    EXPECT_EQ(r.value(0, "DEGISIKLIK").toString(), "O'Neil->Neil 12->15 ");
    // Field names are padded to 12 characters. Unchanged fields show one value, changed ones the
    // old and the new value around an arrow.
    const QString fields = "KODU        \t:\"K3\"\r\n"
                           "ADI         \t: \"O'Neil\"\t-->\t \"Neil\"\r\n"
                           "TUTAR       \t: \"12\"\t-->\t \"15\"\r\n"
                           "TARIH       \t: \"" + f->tDBG->FieldByName("TARIH")->AsString() + "\"";
    const QString text = r.value(0, "ICERIK1").toString();
    EXPECT_TRUE(text.startsWith(fields)) << text.toStdString();
    QString host, ip;
    // The last line depends on the machine, so the full text is compared only where host name and
    // address can be found.
    if (HostNameAndAddress(host, ip) && !host.isEmpty())
        EXPECT_EQ(text, fields + "\r\nHost and IP : " + host + " " + ip);
    // Off by the switch, and when the dataset layer logs by itself.
    t.setting("Sistem", "Log Tutma Aktif", "0");
    f->LogTut();
    t.setting("Sistem", "Log Tutma Aktif", "1");
    // The same user code as in the history test: the dataset layer now logs by itself, and a row
    // from LogTut() would be a duplicate. The count therefore stays at 1.
    t.sdm().DB->eUserCode = "ali";
    f->LogTut();
    EXPECT_EQ(t.db().company().OpenQuery("SELECT COUNT(*) FROM LOG").value(0, 0).toInt(), 1);
}

} // namespace


namespace {

TEST_F(StdAdoFormTest, SelectionAndDateBoxKeys)
{
    auto f = shown();
    // Focus decides what the keys and SelectRecClick() do, so the window has to be active before
    // setFocus() is relied on.
    f->activateWindow();
    QApplication::processEvents();
    QLineEdit* box = f->DBG->FilterBar()->Box("TARIH");
    ASSERT_TRUE(box);
    box->setFocus();
    // Hands the key straight to the form's handler; true means the form used it up.
    auto key = [&](int k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        return f->FormKeyDown(&e);
    };
    // In an empty date box the key fills in today's date. With a date present Down adds a day and
    // Up takes one off: 05 becomes 06, and two Ups give 04.
    EXPECT_TRUE(key(Qt::Key_Down));
    EXPECT_EQ(box->text(), QDate::currentDate().toString("dd.MM.yyyy"));
    box->setText("05.01.2024");
    EXPECT_TRUE(key(Qt::Key_Down));
    EXPECT_EQ(box->text(), "06.01.2024");
    EXPECT_TRUE(key(Qt::Key_Up));
    EXPECT_TRUE(key(Qt::Key_Up));
    EXPECT_EQ(box->text(), "04.01.2024");
    // Enter in a filter box filters, also in selection mode.
    f->SecModu = true;
    box->setText("05.01.2024");
    f->SelectRecClick();
    EXPECT_EQ(codes(*f), QStringList({"K1", "K2"}));
    EXPECT_FALSE(f->Secildi);
    // With the focus on the list instead of a box, the same call selects the current record.
    f->DBG->View()->setFocus();
    ASSERT_TRUE(f->tDBG->Locate("KODU", {"K2"}));
    f->SelectRecClick();
    EXPECT_TRUE(f->Secildi);
    EXPECT_FALSE(f->SecModu);
    // A selection ends with result 99, leaves selection mode and puts the record's key into
    // Program().
    EXPECT_EQ(f->ModalResult(), 99);
    EXPECT_EQ(Program().SelectedRecordValue, "K2");
}

// Enter moves through columns 0 to 3. Past the last one it appends a row when entry is allowed; in
// a read-only list it returns to column 0 of the same row.
TEST_F(StdAdoFormTest, EnterWalksTheColumnsAndAppendsAtTheEnd)
{
    for (const bool readOnly : {false, true}) {
        if (readOnly) {
            // Written before this round's form is created, since the layout is read on opening.
            // The first round cancelled its new row, so both rounds start with the same three.
            TIniFile(QString(t.appDir()) + "Tnm/FKARTADO.tnm").WriteString("Genel", "Listeden Bilgi Girilemesin", "1");
        }
        auto f = shown();
        QTableView* view = f->DBG->View();
        const int rows = f->tDBG->ViewRowCount();
        f->activateWindow();
        QApplication::processEvents();
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, 0));
        ASSERT_EQ(view->currentIndex().column(), 0);
        ASSERT_EQ(f->focusWidget(), view);
        auto enter = [&] {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            EXPECT_TRUE(f->FormKeyDown(&key));
        };
        enter();
        EXPECT_EQ(view->currentIndex().column(), 1);
        enter();
        enter();
        EXPECT_EQ(view->currentIndex().column(), 3);
        enter();   // past the last column
        EXPECT_EQ(view->currentIndex().column(), 0);
        if (readOnly) {
            EXPECT_EQ(f->tDBG->ViewRowCount(), rows);
            EXPECT_EQ(f->tDBG->State(), TDataSetState::dsBrowse);
            EXPECT_EQ(view->currentIndex().row(), 0);
        } else {
            EXPECT_EQ(f->tDBG->ViewRowCount(), rows + 1);
            EXPECT_EQ(f->tDBG->State(), TDataSetState::dsInsert);
            // The cursor of the grid must follow the dataset to the appended row, or typing would
            // go into the old one.
            EXPECT_EQ(view->currentIndex().row(), f->tDBG->ViewCurrentRow());
        }
        // Escape leaves a pending row to its editor; while browsing it closes the form.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        EXPECT_EQ(f->FormKeyDown(&esc), readOnly);
        if (!readOnly) {
            // Drops the pending row; the dataset browses again, and the same Escape now closes the
            // form.
            f->BtnVazgecClick();
            EXPECT_TRUE(f->FormKeyDown(&esc));
        }
        EXPECT_FALSE(f->isVisible());
    }
}

// Answers the system password and the column chooser.
class TChooserSink : public TRecordingMessageSink {
public:
    QString password;
    // Plays the user in the column chooser and returns the dialog's result. While it is empty the
    // chooser is cancelled.
    std::function<int(TFKolonD&)> choose;
    // Dialogs are told apart by their type. Other dialogs get 0, and the two known ones are
    // operated through their own widgets.
    int AnswerDialog(QDialog& dialog) override
    {
        if (auto* box = qobject_cast<TFSifreGir*>(&dialog)) {
            box->ESifre->setText(password);
            // Clicking the real button runs the dialog's own handler on the typed text.
            box->BtnPost->click();
            return mrOk;
        }
        if (auto* f = qobject_cast<TFKolonD*>(&dialog))
            return choose ? choose(*f) : int(mrCancel);
        return 0;
    }
};

TEST_F(StdAdoFormTest, ColumnChooserRewritesTheListColumns)
{
    TChooserSink chooserSink;
    t.setting("Sistem", "Sistem Şifresi", "11");
    chooserSink.password = "11";
    {
        // With only KODU and ADI in the layout, TUTAR and TARIH are left for the chooser to offer.
        TIniFile ini(QString(t.appDir()) + "Tnm/FKARTADO.tnm");
        ini.WriteString("Alanlar", "KODU", "Kod,60");
        ini.WriteString("Alanlar", "ADI", "Adı,140");
    }
    auto f = shown();
    // Set before the chooser runs, because the column widths checked below are exact numbers.
    f->DBG->resize(439, 200);
    QStringList offered, chosenBefore;
    // Notes the contents of both lists before moving anything, so the checks see what the form put
    // in.
    chooserSink.choose = [&](TFKolonD& c) {
        for (int i = 0; i < c.SrcList->count(); ++i)
            offered << c.SrcList->item(i)->text();
        for (int i = 0; i < c.DstList->count(); ++i)
            chosenBefore << c.DstList->item(i)->text();
        // KODU taken away, TARIH added.
        c.DstList->item(0)->setSelected(true);
        c.ExcludeBtn->click();
        // Drops whatever is still selected in the source list, so that the include button moves
        // TARIH alone.
        c.SrcList->clearSelection();
        c.SrcList->findItems("TARIH", Qt::MatchExactly).value(0)->setSelected(true);
        c.IncludeBtn->click();
        c.OkBtn->click();
        return int(mrOk);
    };
    f->AlanlarListedenSe1Click();
    EXPECT_EQ(offered, QStringList({"TUTAR", "TARIH"}));
    EXPECT_EQ(chosenBefore, QStringList({"KODU", "ADI"}));
    TIniFile ini(QString(t.appDir()) + "Tnm/FKARTADO.tnm");
    EXPECT_EQ(ini.ReadSection("Alanlar"), QStringList({"ADI", "TARIH"}));
    // A column that stays keeps its caption; a newly added one gets its field name as caption.
    // Widths are written anew for both.
    EXPECT_EQ(ini.ReadString("Alanlar", "ADI"), "Adı,200");
    EXPECT_EQ(ini.ReadString("Alanlar", "TARIH"), "TARIH,194");
    const QList<TGridColumn>& cols = f->DBG->Model()->Columns();
    ASSERT_EQ(cols.size(), 2);
    EXPECT_EQ(cols[1].field, "TARIH");

    // A wrong password opens nothing; a cancelled chooser writes nothing.
    chooserSink.password = "x";
    // The choose function from above is still set and would fill this list again, so an empty list
    // proves that the chooser did not open.
    offered.clear();
    f->AlanlarListedenSe1Click();
    EXPECT_TRUE(offered.isEmpty());
    chooserSink.password = "11";
    chooserSink.choose = [](TFKolonD&) { return int(mrCancel); };
    f->AlanlarListedenSe1Click();
    EXPECT_EQ(TIniFile(QString(t.appDir()) + "Tnm/FKARTADO.tnm").ReadSection("Alanlar"), QStringList({"ADI", "TARIH"}));
}

} // namespace
