// The record commands of the standard list form over a real embedded database: add,
// edit, save, cancel, clone, delete with a detail table and its foreign key, the
// counter repair, the mandatory check and the selection mode.
#include "DDSet.h"
#include "FSDM.h"
#include "FormOpener.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "SchemaTables.h"
#include "Settings.h"
#include "StdDev.h"
#include "StdDevFixture.h"
#include "StdDevRules.h"
#include "TestFSDM.h"

#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {


// Drives the record commands of a list form against an embedded database and compares three things
// afterwards: the state of the list's dataset, the page in front and the row really stored. SetUp
// builds the tables, five cards and the form's definition row before the form is shown. The tests
// then trigger actions through run(), while the sink records the messages and hands out queued
// answers; with none queued, a question counts as confirmed. Two tests need no form and feed their
// rule functions from case tables, and the last one picks a row in a form opened for selection.
class StdDevEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearSettingCache();
        CreateFormTables(t.db());
        t.db().exec("CREATE TABLE KARTLAR (KARTID INT PRIMARY KEY, KODU NVARCHAR(10), ADI NVARCHAR(40), "
                    "DURUM INTEGER, NOTU NVARCHAR(20))");
        t.db().exec("CREATE TABLE KARTHAR (HARID INT PRIMARY KEY, KARTID INTEGER REFERENCES KARTLAR(KARTID), "
                    "ACIKLAMA NVARCHAR(30))");
        for (int i = 1; i <= 5; ++i)
            t.db().exec("INSERT INTO KARTLAR (KARTID, KODU, ADI, DURUM, NOTU) VALUES (?, ?, ?, 3, 'n')",
                        {i, QString("K%1").arg(i), QString("Kart %1").arg(i)});
        // The one detail row hangs on card 5, so with foreign keys on cards 1 to 4 can be deleted
        // and card 5 cannot.
        t.db().exec("INSERT INTO KARTHAR (HARID, KARTID, ACIKLAMA) VALUES (1, 5, 'bağlı')");
        // The card counter starts far above the seeded keys 1 to 5, so a key of 100 in a test can
        // have come from nowhere but the counter.
        t.db().exec("INSERT INTO SAYACLAR (TABLENAME, SIRANO) VALUES ('KARTLAR', 100), ('KARTHAR', 50)");
        // The row must exist before the form is shown, because the form takes its detail table,
        // keys and mandatory fields from it. The comma after ADI belongs to the format: a last
        // name without one is dropped by MandatoryFieldNames.
        t.db().exec("INSERT INTO FORMLAR (FORMADI, KAYITSAYFASIAKTIF, DETAYTABLO, DETAYKEY, MASTERKEY, ZORUNLUALAN) "
                    "VALUES ('FKARTLAR', 1, 'KARTHAR', 'KARTID', 'KARTID', 'ADI,')");
        FSDM->DB->ExecSql("PRAGMA foreign_keys = ON");
        Program().RightsOn = false;
        Program().ProgName = "ZEZA";
        f = ShowKartForm();
    }
    // ProgName is shared by the whole program and one test sets it to VOREL, so it is put back
    // here for the tests that follow.
    void TearDown() override
    {
        f.reset();
        Program().ProgName = "ZEZA";
    }
    // Asks the company database directly and not the form's dataset, so an unsaved edit does not
    // show in the result.
    QVariant cell(const QString& sql) { return t.db().company().OpenQuery(sql).value(0, 0); }
    // A command as the user gives it: after the event loop has brought the actions' state up to date.
    void run(QAction* a)
    {
        QApplication::processEvents();
        a->trigger();
    }

    // Members are destroyed in reverse order, so the form goes before the sink and the database it
    // works with.
    TTestFSDM t;
    TRecordingMessageSink sink;
    std::unique_ptr<TKartForm> f;
};

TEST_F(StdDevEditTest, AddSavesTheRowAndReturnsToTheList)
{
    ASSERT_TRUE(f->TSR);
    run(f->AEkle);
    EXPECT_EQ(f->tGrid->State(), TDataSetState::dsInsert);
    EXPECT_EQ(f->PC->currentWidget(), f->TSR.data());
    // The new row is counted before it is saved: five stored cards plus this one, with the cursor
    // on it.
    EXPECT_EQ(f->mnuRecInfo->text(), "6 / 6");
    f->tGrid->FieldByName("KODU")->SetValue("YENI");
    f->tGrid->FieldByName("ADI")->SetValue("Yeni Kart");
    run(f->AKaydet);
    EXPECT_EQ(f->tGrid->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(f->PC->currentWidget(), f->TSG.data());
    EXPECT_EQ(cell("SELECT ADI FROM KARTLAR WHERE KODU='YENI'").toString(), "Yeni Kart");
    EXPECT_EQ(cell("SELECT KARTID FROM KARTLAR WHERE KODU='YENI'").toInt(), 100);
}

TEST_F(StdDevEditTest, TheMandatoryCheckStopsTheSaveAtTheFirstMissingField)
{
    // YOKALAN is no column of the table and is passed over, ADI is empty and gets reported, and
    // KODU, though empty too, is not reached. That is why exactly one message is expected.
    f->ZorunluAlan = "YOKALAN,ADI,KODU,";
    run(f->AEkle);
    run(f->AKaydet);
    ASSERT_EQ(sink.count(), 1);
    EXPECT_EQ(sink.lastText(),
              "ADI Alanı Doldurulması Zorunludur. Lütfen Kaydetmeden Önce Bu Alanı Doldurunuz");
    EXPECT_EQ(f->tGrid->State(), TDataSetState::dsInsert);
    // While the form is not shown nothing is checked.
    f->hide();
    f->ZorunluAlanKontrol();
    EXPECT_EQ(sink.count(), 1);
}

TEST_F(StdDevEditTest, TheRequiredMarkOfTheDefinitionRowRefusesThePost)
{
    // ZORUNLUALAN "ADI," marks ADI required; the dataset's message becomes the form's.
    run(f->AEkle);
    f->tGrid->FieldByName("KODU")->SetValue("X");
    f->hide();   // the form's own check is off: the dataset's required mark answers
    run(f->AKaydet);
    ASSERT_EQ(sink.count(), 1);
    // The dataset's own English sentence is reworded by PostErrorText, which
    // CounterRepairAppliesToIntegerFieldsEndingWithID checks by itself.
    EXPECT_EQ(sink.lastText(), " 'ADI' alanını doldurmak zorundasınız!");
    EXPECT_EQ(f->tGrid->State(), TDataSetState::dsInsert);
}

TEST_F(StdDevEditTest, EditAndCancelKeepTheStoredRow)
{
    run(f->AYenile);
    EXPECT_EQ(f->tGrid->State(), TDataSetState::dsEdit);
    f->tGrid->FieldByName("ADI")->SetValue("Değişti");
    // One answer is queued for two cancels: the first takes the No and stays in the edit, the
    // second finds the queue empty and goes through.
    sink.answers << TMsgAnswer::No;
    run(f->AVazgec);
    EXPECT_EQ(f->tGrid->State(), TDataSetState::dsEdit);   // No keeps the edit
    run(f->AVazgec);
    EXPECT_EQ(sink.shown.last().text, "Yaptığınız değişiklikler kaydedilmeyecek ! Emin misiniz ?");
    EXPECT_EQ(f->tGrid->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(f->PC->currentWidget(), f->TSG.data());
    EXPECT_EQ(cell("SELECT ADI FROM KARTLAR WHERE KARTID=1").toString(), "Kart 1");
}

TEST_F(StdDevEditTest, ClosingTheRecordPageUnsavedAsksFirst)
{
    run(f->AYenile);
    ASSERT_EQ(f->PC->currentWidget(), f->TSR.data());
    // The No refuses the first close, so window and edit survive. The second close has no queued
    // answer, is confirmed, and closes the list's dataset along with the window.
    sink.answers << TMsgAnswer::No;
    f->close();
    EXPECT_EQ(sink.lastText(), "Kaydetmeden kapatıyorsunuz. Emin misiniz?");
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->tGrid->State(), TDataSetState::dsEdit);
    f->close();
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(f->tGrid->Active());
}

TEST_F(StdDevEditTest, EditWithoutRowsSaysSo)
{
    // The detail row has to go first, since its foreign key would otherwise refuse the delete of
    // card 5.
    t.db().exec("DELETE FROM KARTHAR");
    t.db().exec("DELETE FROM KARTLAR");
    // The rows were deleted behind the form's back; running the filter again lets the list see
    // that it is empty.
    run(f->AFilitre);
    // A double click on the list edits even when the command is off.
    RunGuarded([&] { f->AYenileExecute(); });
    EXPECT_EQ(sink.lastText(), "Kayıt Yok!");
}

// Runs CloneCopiesField over small datasets built in memory, with no form involved. The cases show
// that names are ignored without regard to case ("adi" leaves out ADI) and that an integer DURUM
// is left out when the VOREL flag is set, while a text DURUM is copied.
TEST_F(StdDevEditTest, CloneRules)
{
    struct Case {
        const char* name;
        QList<TFieldDef> fields;
        QStringList ignore;
        bool vorel;
        // The names expected to be copied, in field order, because the two lists are compared as
        // they stand.
        QStringList copied;
    };
    auto def = [](const char* n, TFieldType type) { return TFieldDef(QString::fromLatin1(n), type); };
    const QList<Case> cases{
        {"first field with ID is left to the counter",
         {def("KAYITID", TFieldType::ftInteger), def("KODU", TFieldType::ftString)}, {}, false, {"KODU"}},
        {"first field KODU is copied", {def("KODU", TFieldType::ftString), def("ADI", TFieldType::ftString)}, {}, false,
         {"KODU", "ADI"}},
        {"ID, OTOID and auto-increment are skipped",
         {def("KODU", TFieldType::ftString), def("ID", TFieldType::ftInteger), def("xOTOIDx", TFieldType::ftInteger),
          def("SIRA", TFieldType::ftAutoInc), def("ADI", TFieldType::ftString)},
         {}, false, {"KODU", "ADI"}},
        {"ignored names", {def("KODU", TFieldType::ftString), def("ADI", TFieldType::ftString)}, {"adi"}, false, {"KODU"}},
        {"VOREL integer DURUM", {def("KODU", TFieldType::ftString), def("DURUM", TFieldType::ftInteger)}, {}, true,
         {"KODU"}},
        {"VOREL text DURUM", {def("KODU", TFieldType::ftString), def("DURUM", TFieldType::ftString)}, {}, true,
         {"KODU", "DURUM"}},
        {"other program integer DURUM", {def("KODU", TFieldType::ftString), def("DURUM", TFieldType::ftInteger)}, {},
         false, {"KODU", "DURUM"}},
    };
    for (const Case& c : cases) {
        TDDSet ds;
        for (const TFieldDef& d : c.fields)
            ds.AddField(d);
        TCloneRules rules{c.ignore, c.vorel};
        QStringList copied;
        for (int i = 0; i < ds.FieldCount(); ++i)
            if (CloneCopiesField(*ds.Field(i), i, QVariant(1), rules))
                copied << ds.Field(i)->FieldName();
        EXPECT_EQ(copied, c.copied) << c.name;
    }
    TDDSet ds;
    ds.AddField(TFieldDef("KODU", TFieldType::ftString));
    EXPECT_FALSE(CloneCopiesField(*ds.Field(0), 0, QVariant(), {})) << "NULL is not copied";
}

TEST_F(StdDevEditTest, CloneCopiesTheRowIntoANewOne)
{
    // Set before the clone, as the program's name decides about DURUM: the source row holds 3
    // there and the copy must come out null.
    Program().ProgName = "VOREL";
    f->AddCloneIgnore("NOTU");
    run(f->ACogalt);
    ASSERT_EQ(f->tGrid->State(), TDataSetState::dsInsert);
    EXPECT_EQ(f->tGrid->FieldByName("KARTID")->AsInteger(), 100);   // the counter's, not the source's
    EXPECT_EQ(f->tGrid->FieldByName("KODU")->AsString(), "K1");
    EXPECT_TRUE(f->tGrid->FieldByName("DURUM")->IsNull());
    EXPECT_TRUE(f->tGrid->FieldByName("NOTU")->IsNull());
    // A different code lets the query below tell the copy from its source, as both are called
    // "Kart 1".
    f->tGrid->FieldByName("KODU")->SetValue("K1B");
    run(f->AKaydet);
    EXPECT_EQ(cell("SELECT COUNT(*) FROM KARTLAR").toInt(), 6);
    EXPECT_EQ(cell("SELECT ADI FROM KARTLAR WHERE KODU='K1B'").toString(), "Kart 1");
}

TEST_F(StdDevEditTest, DeletingThreeSelectedRowsAsksTheCount)
{
    // Rows are counted from 0, so these three are cards 1 to 3, none of which has a detail row
    // that could stop the delete.
    f->cxStdGrid->SelectRows({0, 1, 2});
    sink.answers << TMsgAnswer::No;
    run(f->ASil);
    EXPECT_EQ(sink.lastText(), "3 Adet Seçili Kayıt Silinecektir. Emin misiniz ? ");
    EXPECT_EQ(cell("SELECT COUNT(*) FROM KARTLAR").toInt(), 5);
    f->cxStdGrid->SelectRows({0, 1, 2});
    run(f->ASil);
    EXPECT_EQ(cell("SELECT COUNT(*) FROM KARTLAR").toInt(), 2);
    EXPECT_EQ(cell("SELECT MIN(KARTID) FROM KARTLAR").toInt(), 4);
    // The text reads "position / count". Cutting at the separator checks the count and leaves open
    // where the cursor ends up.
    EXPECT_EQ(f->mnuRecInfo->text().section(" / ", 1), "2");
}

TEST_F(StdDevEditTest, ARowOthersReferToNamesTheirTable)
{
    f->tGrid->Last();   // KARTID 5 has a detail row
    // With nothing selected the delete falls back on the current row, which Last() has put on card
    // 5.
    f->cxStdGrid->SelectRows({});
    run(f->ASil);
    // SQLite's error names no table, as the next test shows, so KARTHAR cannot have been read from
    // the error text.
    EXPECT_EQ(sink.lastText(), "Silinen kayıtla ilişkili kayıtlar olduğu için kayıt silinemiyor! İlişkili tablo: KARTHAR");
    EXPECT_EQ(cell("SELECT COUNT(*) FROM KARTLAR").toInt(), 5);
}

// Checks the recognition of delete errors from their text. SQL Server's wording yields the table,
// with the prefix dropped, so "dbo.KARTHAR" gives KARTHAR. SQLite's wording is recognised but
// leaves the table empty, and a clash of unique keys is not taken for a foreign key error.
TEST_F(StdDevEditTest, ForeignKeyMessagesOfBothEngines)
{
    struct Case {
        const char* message;
        bool fk;
        const char* table;
    };
    const QList<Case> cases{
        {"DELETE statement conflicted with COLUMN REFERENCE constraint 'FK_X'. The conflict occurred in database "
         "'D', table 'KARTHAR', column 'KARTID'.",
         true, "KARTHAR"},
        {"[FreeTDS][SQL Server]The DELETE statement conflicted with the REFERENCE constraint \"FK_X\". The conflict "
         "occurred in database \"D\", table \"dbo.KARTHAR\", column 'KARTID'.",
         true, "KARTHAR"},
        {"FOREIGN KEY constraint failed", true, ""},
        {"UNIQUE constraint failed: KARTLAR.KARTID", false, ""},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, so a table name found in one cannot pass for the result of
        // the next.
        QString table;
        EXPECT_EQ(IsForeignKeyDeleteError(QString::fromUtf8(c.message), table), c.fk) << c.message;
        EXPECT_EQ(table, QString::fromUtf8(c.table)) << c.message;
    }
}

TEST_F(StdDevEditTest, AKeyClashOffersTheCounterRepair)
{
    // Sets the counter back onto a key in use: the new row gets 5, the save clashes, and the
    // confirmed repair gives it 5 + 1 = 6.
    t.db().exec("UPDATE SAYACLAR SET SIRANO = 5 WHERE TABLENAME = 'KARTLAR'");
    run(f->AEkle);
    EXPECT_EQ(f->tGrid->FieldByName("KARTID")->AsInteger(), 5);   // taken already
    f->tGrid->FieldByName("ADI")->SetValue("Çakışan");
    run(f->AKaydet);
    ASSERT_GE(sink.count(), 2);
    EXPECT_EQ(sink.shown[0].text, "Sayaç Otomatik Düzeltilsin mi ?");
    EXPECT_TRUE(sink.shown[1].text.endsWith(" Hatası Düzeltildi"));
    EXPECT_EQ(f->tGrid->FieldByName("KARTID")->AsInteger(), 6);   // the highest key + 1
    EXPECT_EQ(f->tGrid->State(), TDataSetState::dsInsert);
    // The repair changes the key but does not store the row; it stays in insert state until this
    // second save.
    run(f->AKaydet);
    EXPECT_EQ(cell("SELECT ADI FROM KARTLAR WHERE KARTID=6").toString(), "Çakışan");
}

TEST_F(StdDevEditTest, CounterRepairAppliesToIntegerFieldsEndingWithID)
{
    struct Case {
        const char* name;
        TFieldType type;
        bool repair;
    };
    // An integer type and ID at the end are both needed, yet not enough: IDSTOKID ends with ID but
    // also begins with it, and is turned down.
    for (const Case& c : QList<Case>{{"STOKID", TFieldType::ftInteger, true},
                                     {"IDNO", TFieldType::ftInteger, false},
                                     {"STOKID", TFieldType::ftString, false},
                                     {"IDSTOKID", TFieldType::ftInteger, false}}) {
        TDDSet ds;
        ds.AddField(TFieldDef(QString::fromLatin1(c.name), c.type));
        EXPECT_EQ(CounterRepairField(*ds.Field(0)), c.repair) << c.name;
    }
    EXPECT_EQ(PostErrorText("Field 'ADI' must have a value"), " 'ADI' alanını doldurmak zorundasınız!");
}

TEST_F(StdDevEditTest, DetailRowsFollowTheListRow)
{
    ASSERT_TRUE(f->TSD);
    f->tGrid->Last();
    run(f->ADetay);
    EXPECT_EQ(f->PC->currentWidget(), f->TSD.data());
    ASSERT_TRUE(f->tDetay && f->tDetay->Active());
    EXPECT_EQ(f->tDetay->RecordCount(), 1);
    f->BtnDEkleClick();
    f->tDetay->FieldByName("ACIKLAMA")->SetValue("yeni hareket");
    f->tDetay->Post();
    // The test sets no KARTID on the new detail row; the 5 comes from the card the list stands on.
    EXPECT_EQ(cell("SELECT KARTID FROM KARTHAR WHERE ACIKLAMA='yeni hareket'").toInt(), 5);
    f->BtnDCogaltClick();
    f->tDetay->Post();
    // The seeded row, the added one and its clone make three.
    EXPECT_EQ(cell("SELECT COUNT(*) FROM KARTHAR WHERE KARTID=5").toInt(), 3);
    run(f->ADgeri);
    EXPECT_EQ(f->PC->currentWidget(), f->TSG.data());
    EXPECT_FALSE(f->tDetay->Active());
}

// Picks the third row of a list form shown for selection.
class TPickingSink : public TRecordingMessageSink {
public:
    // Takes the place of the user in a form opened as a dialog: shows it, lets its events run so
    // the list is ready, moves to a row and triggers the selection. Another kind of dialog gets 0.
    int AnswerDialog(QDialog& dialog) override
    {
        auto* form = dynamic_cast<TFStdDev*>(&dialog);
        if (!form)
            return 0;
        form->show();
        QApplication::processEvents();
        // Record numbers start at 1, so 3 is the third row, card 3, whose KARTID is what the test
        // expects as the selected value.
        form->tGrid->SetRecNo(3);
        QApplication::processEvents();
        form->ASec->trigger();
        return form->ModalResult();
    }
};

TEST_F(StdDevEditTest, SelectionModeReturns99WithTheFirstColumn)
{
    // The fixture's own form is closed first, leaving the selection form as the one over the card
    // table.
    f.reset();
    TPickingSink picking;
    QPointer<TKartForm> instance;
    EXPECT_EQ(ShowSelectForm(instance, QString()), 99);
    EXPECT_EQ(Program().SelectedRecordValue, "3");
    // A QPointer turns null when its object is deleted, so this shows that the selection form is
    // gone after the call.
    EXPECT_FALSE(instance);
}

} // namespace

