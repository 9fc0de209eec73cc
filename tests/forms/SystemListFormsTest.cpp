// The rights editor, the settings editor and the constants list over a real embedded
// database.
#include "DDSet.h"
#include "FSDM.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "RightsListForm.h"
#include "Rights.h"
#include "SchemaTables.h"
#include "SettingsListForms.h"
#include "Settings.h"
#include "StdDevFixture.h"
#include "TSqlCheck.h"
#include "TestFSDM.h"
#include "ZenkoraDB.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// Each test starts with four groups, two plain users and an empty USERD, so the row counts in the
// tests come from the form's commands alone.
class SystemListFormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearSettingCache();
        ClearRightsCache();
        CreateFormTables(t.db());
        // The inserts below write [USER] in brackets because USER is a reserved word in T-SQL. ALI
        // has YGRUBU 0 and AYSE has NULL, so both ways of not being a group are covered.
        t.db().schemaTable("USER").schemaTable("USERD");
        // Groups of levels 1 to 4 and two plain users.
        t.db().exec("INSERT INTO [USER] (KODU, ADI, YETKISI, YGRUBU) VALUES ('G1','Bir',1,1), ('G2','İki',2,1), "
                    "('G3','Üç',3,1), ('G4','Dört',4,1), ('ALI','Ali',5,0), ('AYSE','Ayşe',5,NULL)");
        Program().RightsOn = false;
        // The rights editor works for the form of this caption: it fills FORM with it and shows it
        // in the panel.
        Program().RightsFormCaption = "Şube Tanımları";
    }
    QVariant cell(const QString& sql) { return t.db().company().OpenQuery(sql).value(0, 0); }
    // The condition is pasted in as SQL, so text in it brings its own quotes.
    int rows(const QString& where) { return cell("SELECT COUNT(*) FROM USERD WHERE " + where).toInt(); }

    TTestFSDM t;
    TRecordingMessageSink sink;
};

TEST_F(SystemListFormsTest, AddingTheGroupsGivesRightsByLevelOnce)
{
    auto f = ShowCreatedForm<TFYetkiTDev>();
    // Triggered twice: four groups give four rows for the form and four for its menu, and the
    // second run must leave the total at 8.
    f->GruplarEkle1->trigger();
    f->GruplarEkle1->trigger();
    EXPECT_EQ(rows("FORM='Şube Tanımları'"), 4);
    EXPECT_EQ(rows("FORM='" + RightsMenuFormName("Şube Tanımları") + "'"), 4);
    const auto g2 = t.db().company().OpenQuery("SELECT LISTE,EKLE,YENILE,SIL,SEC,COGALT,YAZDIR,DETAY,RAPOR FROM USERD "
                                               "WHERE KODU='G2' AND FORM='Şube Tanımları'");
    QList<int> rights;
    for (int i = 0; i < 9; ++i)
        rights << g2.value(0, i).toInt();
    // G2 has level 2. LISTE needs 1 and EKLE needs 2, so both are 1. YENILE and COGALT need 3 and
    // SIL needs 4, so they are 0. SEC, YAZDIR, DETAY and RAPOR do not depend on the level.
    EXPECT_EQ(rights, QList<int>({1, 1, 0, 0, 1, 0, 1, 1, 1}));
    // What the editor wrote is what the rights checker reads.
    EXPECT_TRUE(HasFormRight("G2", "Şube Tanımları", "2"));
    // The rights are asked for by position: "2" is EKLE, which level 2 has, and "3" is YENILE,
    // which it lacks.
    EXPECT_FALSE(HasFormRight("G2", "Şube Tanımları", "3"));
    EXPECT_TRUE(HasFormRight("G1", RightsMenuFormName("Şube Tanımları"), "1"));
    EXPECT_EQ(f->tDBG->RecordCount(), 8);
}

TEST_F(SystemListFormsTest, AddingTheUsersTwiceWithTurkishLettersMakesNoDuplicates)
{
    auto f = ShowCreatedForm<TFYetkiTDev>();
    f->KullanclarEkle1->trigger();
    f->KullanclarEkle1->trigger();
    // Two users with one row for the form and one for its menu make 4. A second run adds nothing
    // only if the caption with its Turkish letters equals the stored one.
    EXPECT_EQ(rows("KODU IN ('ALI','AYSE')"), 4);
    EXPECT_EQ(rows("KODU='AYSE' AND FORM='Şube Tanımları' AND LISTE=1 AND SIL=1 AND RAPOR=1"), 1);
}

TEST_F(SystemListFormsTest, TheStatementsAreTSqlOfTheSameText)
{
    // The caption holds an apostrophe, which must be doubled in both places where it enters the
    // statement, or the literal would end early.
    const QString groups = GroupRightsInsertSql("Müşteri'nin Kartı");
    EXPECT_EQ(groups,
              "INSERT INTO USERD (KODU,FORM,LISTE,EKLE,YENILE,SIL,SEC,COGALT,YAZDIR,DETAY,RAPOR)  SELECT "
              "KODU,'Müşteri''nin Kartı',CASE WHEN YETKISI>=1 THEN 1 ELSE 0 END, CASE WHEN YETKISI>=2 THEN 1 ELSE 0 "
              "END, CASE WHEN YETKISI>=3 THEN 1 ELSE 0 END, CASE WHEN YETKISI>=4 THEN 1 ELSE 0 END,1,CASE WHEN "
              "YETKISI>=3 THEN 1 ELSE 0 END,1,1,1 FROM [USER] WHERE ISNULL(YGRUBU,0)<>0 AND  KODU NOT IN (SELECT KODU "
              "FROM USERD WHERE FORM='Müşteri''nin Kartı')");
    // This condition is the opposite of the groups' ISNULL(YGRUBU,0)<>0, so no entry of [USER] is
    // taken by both statements.
    EXPECT_TRUE(UserRightsInsertSql("Şube").endsWith("WHERE (YGRUBU=0 OR YGRUBU IS NULL ) AND  KODU NOT IN (SELECT "
                                                     "KODU FROM USERD WHERE FORM='Şube')"));
}

TEST_F(SystemListFormsTest, AllRightsOnAndOffWalkDownTheList)
{
    auto f = ShowCreatedForm<TFYetkiTDev>();
    // The list is still empty, so both commands only give their message.
    f->HepsiniVer1->trigger();
    EXPECT_EQ(sink.lastText(), "Önce Grup ve Kullanıcıları Ekleyiniz...");
    f->mYetkileriAl1->trigger();
    EXPECT_EQ(sink.lastText(), "Önce Grup ve Kullaıcıları Ekleyiniz...");

    f->GruplarEkle1->trigger();
    f->tDBG->First();
    // The key is noted beforehand because the command changes the current row and then steps to
    // the next, after which the dataset no longer stands on it.
    const QString first = f->tDBG->FieldByName("USERDID")->AsString();
    f->mYetkileriAl1->trigger();
    EXPECT_EQ(f->tDBG->RecNo(), 2);
    // The nine rights are 0 or 1 each, so a sum of 0 means all are off and 9 means all are on.
    EXPECT_EQ(cell("SELECT LISTE+EKLE+YENILE+SIL+SEC+COGALT+YAZDIR+DETAY+RAPOR FROM USERD WHERE USERDID=" + first).toInt(), 0);
    f->tDBG->First();
    f->HepsiniVer1->trigger();
    EXPECT_EQ(cell("SELECT LISTE+EKLE+YENILE+SIL+SEC+COGALT+YAZDIR+DETAY+RAPOR FROM USERD WHERE USERDID=" + first).toInt(), 9);
}

TEST_F(SystemListFormsTest, ANewRightsRowTakesTheFormCaption)
{
    auto f = ShowCreatedForm<TFYetkiTDev>();
    // FORM is filled on Insert, before anything is typed. Cancel then drops the row, so nothing is
    // stored.
    f->tDBG->Insert();
    EXPECT_EQ(f->tDBG->FieldByName("FORM")->AsString(), "Şube Tanımları");
    f->tDBG->Cancel();
    EXPECT_EQ(f->Panel1->text(), "Şube Tanımları Yetkileri");
}

TEST_F(SystemListFormsTest, ANewConstantWithoutValueStoresItsName)
{
    // The list reads its form row on its own connection, the setup database's.
    for (const char* name : {"OPTIONS", "FORMLAR", "FORMDETAY"}) {
        const TTableDef* def = FindTableDef(name);
        t.db().table(def->name, def->columns, {def->key().name}, true);
    }
    auto f = ShowCreatedForm<TFSabitler>();
    // Set before Insert so that the new row takes it. It is stored in capitals with a plain I, not
    // the dotted Turkish İ.
    f->Section = "tStok.Birim";
    f->tDBG->Insert();
    // VALUE is left empty on purpose: Post then stores the name "Koli" in it.
    f->tDBG->FieldByName("NAME")->SetValue("Koli");
    f->tDBG->Post();
    const auto row = t.db().setup().OpenQuery("SELECT NAME, VALUE, SECTION, ACTIVE, DELETED, CREATED, MODIFIED FROM OPTIONS");
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.value(0, 1).toString(), "Koli");
    EXPECT_EQ(row.value(0, 2).toString(), "TSTOK.BIRIM");
    EXPECT_EQ(row.value(0, 3).toInt(), 1);
    EXPECT_EQ(row.value(0, 4).toInt(), 0);
    EXPECT_FALSE(row.value(0, 5).isNull());
    EXPECT_TRUE(row.value(0, 6).isNull());
    // Kept to compare after the edit, which must set MODIFIED, null until now, and leave CREATED
    // alone.
    const QVariant created = row.value(0, 5);

    f->tDBG->Edit();
    f->tDBG->FieldByName("VALUE")->SetValue("12");
    f->tDBG->Post();
    const auto edited = t.db().setup().OpenQuery("SELECT VALUE, CREATED, MODIFIED FROM OPTIONS");
    EXPECT_EQ(edited.value(0, 0).toString(), "12");
    EXPECT_EQ(edited.value(0, 1), created);   // the creation time stays
    EXPECT_FALSE(edited.value(0, 2).isNull());
}

TEST_F(SystemListFormsTest, TheSettingsEditorKeepsReadValuesUntilItCloses)
{
    t.setting("Genel", "Kasa No", "1");
    // This read puts "1" in the cache; without it the later check before closing would see the new
    // value.
    EXPECT_EQ(ReadSetting("Genel", "Kasa No", "0"), "1");
    auto f = ShowCreatedForm<TFConfig>();
    EXPECT_FALSE(f->LDB->text().isEmpty());
    // An assertion that stops the test, because the edit below would otherwise change another
    // setting's row.
    ASSERT_TRUE(f->tDBG->Locate("KEYNAME", {"Kasa No"}));
    EXPECT_TRUE(f->tDBG->FieldByName("KEYNAME")->ReadOnly());
    f->tDBG->Edit();
    f->tDBG->FieldByName("VALUESTR")->SetValue("7");
    f->tDBG->Post();
    EXPECT_EQ(ReadSetting("Genel", "Kasa No", "0"), "1");
    // Closing the editor is what lets the stored 7 through; Post alone changed the table but not
    // what ReadSetting returns.
    f->close();
    EXPECT_EQ(ReadSetting("Genel", "Kasa No", "0"), "7");
}

} // namespace
