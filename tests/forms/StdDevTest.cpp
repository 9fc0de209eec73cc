// The standard list form over a real embedded database: its definition row, pages,
// column layouts, rights, record commands and the list's SQL.
#include "DDSet.h"
#include "FSDM.h"
#include "IniFile.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "Rights.h"
#include "SchemaTables.h"
#include "Settings.h"
#include "StdDev.h"
#include "StdDevFixture.h"
#include "TestFSDM.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QSet>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTableView>
#include <functional>
#include <gtest/gtest.h>

namespace {


// GoogleTest builds a new fixture object for each test, so t and sink start anew. Program(), FSDM
// and the setting and rights caches are shared by the tests, which is why SetUp writes them again.
// Tests keep their forms in local variables, so a form is destroyed before TearDown runs and
// before t goes.
class StdDevTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Values cached by an earlier test would otherwise answer for the tables created next.
        ClearSettingCache();
        ClearRightsCache();
        CreateFormTables(t.db());
        const TTableDef* userd = FindTableDef("USERD");
        t.db().table(userd->name, userd->columns, {"USERDID"});
        t.db().table("KARTLAR",
                     {Col("KARTID", TColumnDef::Integer), Col("KODU", TColumnDef::String, 10),
                      Col("ADI", TColumnDef::String, 40), Col("TUTAR", TColumnDef::Float),
                      Col("TARIH", TColumnDef::DateTime)},
                     {"KARTID"});
        // Row 3, for example, is K3, Kart 3, 4.5 and 2020-08-03 10:00:00. The day is padded to two
        // digits so that the text stays a valid date.
        for (int i = 1; i <= 5; ++i)
            t.db().exec("INSERT INTO KARTLAR (KARTID, KODU, ADI, TUTAR, TARIH) VALUES (?, ?, ?, ?, ?)",
                        {i, QString("K%1").arg(i), QString("Kart %1").arg(i), i * 1.5,
                         QString("2020-08-%1 10:00:00").arg(i, 2, 10, QChar('0'))});
        // The counter starts at 100, clear of the keys 1 to 5 inserted above.
        t.db().exec("INSERT INTO SAYACLAR (TABLENAME, SIRANO) VALUES ('KARTLAR', 100)");
        // Rights are off unless a test turns them on. Such a test must do so, and insert its USERD
        // row, before it creates the form.
        Program().RightsOn = false;
        Program().UserLevel = 5;
        Program().StdRowCount = "1000";
        Program().ProgName = "ZEZA";
        FSDM->User = "ali";
        FSDM->UserG = "KASA";
    }
    void TearDown() override
    {
        Program().RightsOn = false;
        ClearSettingCache();
        ClearRightsCache();
    }
    // Builds a form without showing it, which is enough for tests of the state taken from the
    // definition row. The caller owns the form, and dropping the result destroys it at once.
    template <class F = TKartForm>
    std::unique_ptr<F> created()
    {
        auto f = std::make_unique<F>();
        // The clock is replaced before EnsureCreated because the form works out its date range
        // during creation. A later change would leave the range on the real current month.
        f->Today = [] { return QDate(2021, 1, 13); };
        f->EnsureCreated();
        return f;
    }
    // Goes further than created(): the form is shown and pending events are run, so tests can look
    // at loaded rows, the record counter and the enabled state of actions.
    template <class F = TKartForm>
    std::unique_ptr<F> shown()
    {
        auto f = created<F>();
        f->show();
        QApplication::processEvents();
        return f;
    }
    // Reads through the company connection and not through the form's dataset, so a test sees what
    // is stored. Only the first column of the first row comes back.
    QVariant cell(const QString& sql) { return t.db().company().OpenQuery(sql).value(0, 0); }
    // Both arguments are pasted into the statement as SQL: text values bring their own quotes, and
    // NULL can be given as a word. Call it before the form is created, or creation inserts a
    // default row of its own.
    void formRow(const QString& columns, const QString& values)
    {
        t.db().exec("INSERT INTO FORMLAR (FORMADI, " + columns + ") VALUES ('FKARTLAR', " + values + ")");
    }

    TTestFSDM t;
    TRecordingMessageSink sink;
};

// --- Definition row ---------------------------------------------------------------------

TEST_F(StdDevTest, FirstCreationInsertsOneDefinitionRowAndTheNextNone)
{
    // The returned form is dropped at the end of this statement, so the second created() below is
    // a true second opening that finds the row already stored.
    created();
    EXPECT_EQ(cell("SELECT COUNT(*) FROM FORMLAR").toInt(), 1);
    const TQueryResult r = t.db().company().OpenQuery(
        "SELECT FORMADI, TASARIMAKTIF, CAPTION, MAXKAYIT, LBASLIK, ETABLENAME, TARIHARALIGI, LGIRIS FROM FORMLAR");
    EXPECT_EQ(r.value(0, "FORMADI").toString(), "FKARTLAR");
    EXPECT_EQ(r.value(0, "TASARIMAKTIF").toInt(), 1);
    EXPECT_EQ(r.value(0, "CAPTION").toString(), "Kartlar");
    // The same number as the StdRowCount given in SetUp.
    EXPECT_EQ(r.value(0, "MAXKAYIT").toInt(), 1000);
    EXPECT_EQ(r.value(0, "LBASLIK").toString(), "Kartlar");
    EXPECT_EQ(r.value(0, "ETABLENAME").toString(), "KARTLAR");
    EXPECT_EQ(r.value(0, "TARIHARALIGI").toInt(), 1);
    EXPECT_EQ(r.value(0, "LGIRIS").toInt(), 0);
    created();
    EXPECT_EQ(cell("SELECT COUNT(*) FROM FORMLAR").toInt(), 1);
}

TEST_F(StdDevTest, TheDefinitionRowIsFoundWhateverItsLetterCase)
{
    // MAXKAYIT 7 differs from the default 1000, so reading 7 back proves that this row was used,
    // and the count of 1 proves that no second row was added for FKARTLAR.
    t.db().exec("INSERT INTO FORMLAR (FORMADI, MAXKAYIT) VALUES ('fKartlar', 7)");
    auto f = created();
    EXPECT_EQ(cell("SELECT COUNT(*) FROM FORMLAR").toInt(), 1);
    EXPECT_EQ(f->FormMaxKayitSayisi, "7");
}

TEST_F(StdDevTest, DefinitionValuesGiveTheFormsState)
{
    // One definition row and what it must lead to. The columns and values go to formRow as they
    // stand, and check gets a form that is created but not shown.
    struct Case {
        const char* name;
        const char* columns;
        const char* values;
        std::function<void(TKartForm&)> check;
    };
    const QList<Case> cases{
        {"width 100 is ignored", "WIDTH, HEIGHT", "100, 100",
         [](TKartForm& f) {
             // The stored 100 by 100 is passed over and the form keeps its own 800 by 560.
             EXPECT_EQ(f.width(), 800);
             EXPECT_EQ(f.height(), 560);
         }},
        {"width 901 applies", "WIDTH, HEIGHT", "901, 601",
         [](TKartForm& f) {
             EXPECT_EQ(f.width(), 901);
             EXPECT_EQ(f.height(), 601);
         }},
        {"maximized", "WSTATE", "2", [](TKartForm& f) { EXPECT_TRUE(f.windowState() & Qt::WindowMaximized); }},
        {"both mandatory names end with a comma", "ZORUNLUALAN", "'ADI,KODU,'",
         [](TKartForm& f) {
             // The dataset is opened first so that FieldByName has fields to find.
             f.tDBG->Open();
             EXPECT_TRUE(f.tDBG->FieldByName("ADI")->Required());
             EXPECT_TRUE(f.tDBG->FieldByName("KODU")->Required());
             EXPECT_FALSE(f.tDBG->FieldByName("TUTAR")->Required());
         }},
        {"the last name has no comma", "ZORUNLUALAN", "'ADI,KODU'",
         [](TKartForm& f) {
             // A name counts only with the comma that ends it. In 'ADI,KODU' the piece "ADI," is
             // complete, while KODU at the end has no comma and stays optional.
             f.tDBG->Open();
             EXPECT_TRUE(f.tDBG->FieldByName("ADI")->Required());
             EXPECT_FALSE(f.tDBG->FieldByName("KODU")->Required());
         }},
        {"a name inside another is not it", "ZORUNLUALAN", "'XADI,'",
         [](TKartForm& f) {
             // "XADI," contains the text "ADI,", so a plain substring search would wrongly make
             // ADI mandatory.
             f.tDBG->Open();
             EXPECT_FALSE(f.tDBG->FieldByName("ADI")->Required());
         }},
        {"labels: only pieces ended by a semicolon", "ETIKETLER", "'AEkle=Yeni Kart;ASil=Kaldır'",
         [](TKartForm& f) {
             // "AEkle=Yeni Kart;" is complete and applies. "ASil=Kaldır" lacks its semicolon, so
             // ASil keeps the text it was built with.
             EXPECT_EQ(f.AEkle->text(), "Yeni Kart");
             EXPECT_EQ(f.ASil->text(), "&Sil");
         }},
        {"titles", "LBASLIK, KBASLIK, DBASLIK", "'Liste', 'Kart', 'Liste'",
         [](TKartForm& f) {
             EXPECT_EQ(f.CTSG, "Liste");
             EXPECT_EQ(f.CTSR, "Kart");
             EXPECT_EQ(f.CTSD, "Liste");
         }},
        {"list editing", "LGIRIS, MAXKAYIT", "1, 50",
         [](TKartForm& f) {
             EXPECT_TRUE(f.cxStdGrid->Model()->Editable());
             EXPECT_EQ(f.FormMaxKayitSayisi, "50");
         }},
        {"date range of this month", "TARIHALANI, TARIHARALIGI", "'TARIH', 2",
         [](TKartForm& f) {
             EXPECT_TRUE(f.TarihFiltresiAktif);
             // isHidden is asked and not isVisible, because a child of a window that was never
             // shown is not visible whatever its own setting.
             EXPECT_FALSE(f.PStdT->isHidden());
             // Today is fixed at 13 January 2021, so range 2 runs from the first to the last day
             // of that month.
             EXPECT_EQ(f.SDTP1->date(), QDate(2021, 1, 1));
             EXPECT_EQ(f.SDTP2->date(), QDate(2021, 1, 31));
         }},
        {"no date column, no date bar", "TARIHARALIGI", "2", [](TKartForm& f) { EXPECT_TRUE(f.PStdT->isHidden()); }},
        {"design empty is active", "TASARIMAKTIF", "NULL", [](TKartForm& f) { EXPECT_TRUE(f.TasarimAktif); }},
        {"design off", "TASARIMAKTIF", "0", [](TKartForm& f) { EXPECT_FALSE(f.TasarimAktif); }},
    };
    // The table is emptied on each turn because the form would otherwise find the row of the case
    // before. The form is destroyed at the end of the turn.
    for (const Case& c : cases) {
        t.db().exec("DELETE FROM FORMLAR");
        formRow(c.columns, c.values);
        auto f = created();
        // Adds the case name to the failures of the check that follows. It has to stand before
        // that call, since it covers only what runs later in this scope.
        SCOPED_TRACE(c.name);
        c.check(*f);
    }
}

// LGIRIS is 0, so the definition alone does not ask for list editing. The row leaves
// KAYITSAYFASIAKTIF unset, the form has no record page, and the rights to add and modify open the
// grid instead.
TEST_F(StdDevTest, WithoutRecordPageTheRightsMakeTheListEditable)
{
    formRow("LGIRIS", "0");
    Program().RightsOn = true;
    t.db().exec("INSERT INTO USERD (KODU,FORM,LISTE,EKLE,YENILE,SIL,SEC,COGALT,YAZDIR,RAPOR,DETAY,GORUNTULE) "
                "VALUES ('KASA','Kartlar',1,1,1,1,1,1,1,1,1,0)");
    auto f = shown();
    EXPECT_FALSE(f->TSR);
    EXPECT_TRUE(f->cxStdGrid->Model()->Editable());
    EXPECT_TRUE(f->AutoEdit);
}

// --- Pages ------------------------------------------------------------------------------

TEST_F(StdDevTest, APlainFormOpensWithTheListPageOnly)
{
    auto f = shown();
    EXPECT_EQ(f->PC->count(), 1);
    EXPECT_FALSE(f->TSR);
    EXPECT_FALSE(f->TSD);
    // With a single page left there is nothing to switch between, so the tabs are hidden.
    EXPECT_TRUE(f->PC->tabBar()->isHidden());
    EXPECT_EQ(f->cxStdGrid->Model()->rowCount(), 5);
    EXPECT_EQ(f->mnuRecInfo->text(), "1 / 5");
}

TEST_F(StdDevTest, TheFormDrawsItsRows)
{
    // Adds 15 rows to the 5 of SetUp. TUTAR and TARIH are left null, so empty number and date
    // cells are drawn as well.
    for (int i = 6; i <= 20; ++i)
        t.db().exec("INSERT INTO KARTLAR (KARTID, KODU, ADI) VALUES (?, ?, 'x')", {i, QString("K%1").arg(i)});
    auto f = shown();
    const QImage picture = f->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // Samples every third pixel in both directions. A window that painted only its background
    // would give very few colours, so more than 10 means that text and grid were really drawn.
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 3)
        for (int x = 0; x < picture.width(); x += 3)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 10);
    EXPECT_EQ(f->cxStdGrid->Model()->rowCount(), 20);
    const QRect lastRow = f->cxStdGrid->View()->visualRect(f->cxStdGrid->Model()->index(0, 2));
    EXPECT_FALSE(lastRow.isEmpty());
}

TEST_F(StdDevTest, PagesStayWhenTheDefinitionAsksForThem)
{
    // The detail table must exist before the form is created, because the definition row below
    // names it and its key.
    t.db().table("KARTHAR", {Col("HARID", TColumnDef::Integer), Col("KARTID", TColumnDef::Integer),
                             Col("ACIKLAMA", TColumnDef::String, 30)},
                 {"HARID"});
    formRow("KAYITSAYFASIAKTIF, DETAYTABLO, DETAYKEY, MASTERKEY", "1, 'KARTHAR', 'KARTID', 'KARTID'");
    auto f = shown();
    EXPECT_EQ(f->PC->count(), 3);
    EXPECT_TRUE(f->TSR);
    EXPECT_TRUE(f->TSD);
}

TEST_F(StdDevTest, ADetailLinkThatIsNoColumnNameIsRefused)
{
    // The master key holds more than a column name. That one value drops the whole detail setting:
    // DETAYTABLO comes back empty and a single message is recorded.
    formRow("DETAYTABLO, DETAYKEY, MASTERKEY", "'KARTHAR', 'KARTID', 'KARTID) OR (1=1'");
    auto f = created();
    EXPECT_TRUE(f->DETAYTABLO.isEmpty());
    EXPECT_EQ(sink.count(), 1);
}

// --- Column layouts ---------------------------------------------------------------------

TEST_F(StdDevTest, ColumnLayoutRoundTrip)
{
    QString layout;
    {
        // This block destroys the first form before the second one opens, so the second can know
        // the layout only from the files.
        auto f = shown();
        layout = f->TnmFile2;
        // A missing file gives one column per field.
        ASSERT_EQ(f->cxStdGrid->Model()->columnCount(), 5);
        EXPECT_FALSE(QFile::exists(layout));
        QHeaderView* h = f->cxStdGrid->View()->horizontalHeader();
        // moveSection takes positions on screen, hence the visualIndex call. Moving does not
        // renumber the logical sections, so 1, 3 and 2 below still mean KODU, TUTAR and ADI.
        h->moveSection(h->visualIndex(2), 0);   // ADI first
        h->resizeSection(1, 177);               // KODU wider
        f->cxStdGrid->SetColumnVisible(3, false);   // TUTAR hidden
        // The first call sorts ADI ascending and the second, on the same column, turns the order
        // round.
        f->cxStdGrid->SortByColumn(2, false);
        f->cxStdGrid->SortByColumn(2, false);   // ADI descending
        f->ListeAlanlariniKaydet();
    }
    EXPECT_TRUE(layout.contains("/Tnm/ali/FKARTLAR2.tnm")) << layout.toStdString();
    // The side file lists the visible fields in screen order, each line ended by CR LF. The hidden
    // TUTAR is missing, which leaves four lines for five columns.
    QFile list(layout + ".ini");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(list.readAll()), "ADI=ADI\r\nKARTID=KARTID\r\nKODU=KODU\r\nTARIH=TARIH\r\n");

    auto g = shown();
    const TDatasetTableModel* m = g->cxStdGrid->Model();
    QHeaderView* h = g->cxStdGrid->View()->horizontalHeader();
    ASSERT_EQ(m->columnCount(), 5);
    // logicalIndex(0) is the section drawn first. The other columns are found by field name,
    // because the reloaded model may number them differently from the first form.
    EXPECT_EQ(m->Columns()[h->logicalIndex(0)].field, "ADI");
    EXPECT_EQ(h->sectionSize(m->ColumnOfField("KODU")), 177);
    EXPECT_TRUE(h->isSectionHidden(m->ColumnOfField("TUTAR")));
    EXPECT_EQ(g->cxStdGrid->SortOrderText(), "[ADI] DESC");

    // Reset: the file goes, the columns come from the fields again.
    g->KolonTasarimSifirla();
    EXPECT_FALSE(QFile::exists(layout));
    // After the reset the columns follow the table again, so section 3 is TUTAR, which the saved
    // layout had hidden.
    EXPECT_FALSE(g->cxStdGrid->View()->horizontalHeader()->isSectionHidden(3));
}

TEST_F(StdDevTest, BarsTakeTheInstanceColourWhenAsked)
{
    Program().ListColorIndex = 3;
    // The temporary form lives until the end of this statement, long enough for the colour to be
    // copied out.
    const QColor plain = created()->BMBarSmlStd->palette().color(QPalette::Window);
    EXPECT_NE(plain, InstanceBarColor(3));
    // The first form stored the default; the row is replaced.
    t.db().exec("UPDATE CONFIG SET VALUESTR='1' WHERE PROGNAME='ZEZA' AND SECTIONSTR='Genel' AND "
                "KEYNAME='Ayni Anda Acilan Programlarda Renk Ayrimi Kullaniliyor'");
    // The UPDATE goes straight to the table, so the reader would keep answering with its cached
    // default without this call.
    ClearSettingCache();
    auto f = created();
    EXPECT_EQ(f->BMBarSmlStd->palette().color(QPalette::Window), InstanceBarColor(3));
    EXPECT_EQ(f->BMBarCaption->palette().color(QPalette::Window), InstanceBarColor(3));
    EXPECT_NE(InstanceBarColor(3), InstanceBarColor(4));
}

TEST_F(StdDevTest, TheUserFolderOfLayoutsCannotLeaveTheLayoutFolder)
{
    // The name is set before creation because the form derives its layout path then. What is left
    // of it, ".etc", is a single folder name below Tnm. SetUp puts "ali" back for the next test.
    FSDM->User = "../../etc";
    auto f = created();
    EXPECT_FALSE(f->TnmFile2.contains(".."));
    EXPECT_TRUE(f->TnmFile2.endsWith("/Tnm/.etc/FKARTLAR2.tnm")) << f->TnmFile2.toStdString();
}

// --- Rights -----------------------------------------------------------------------------

TEST_F(StdDevTest, RightsRowDecidesTheActionsAndTheMenu)
{
    Program().RightsOn = true;
    Program().UserLevel = 4;
    // In the first row EKLE, SIL, COGALT and DETAY are 0, which turns off AEkle, ASil, ACogalt and
    // YetkiDetay. In the "Kartlar MENU" row the columns stand for menu items by position: LISTE is
    // the first, EKLE the second, YENILE the third, so only "İki" is disabled.
    t.db().exec("INSERT INTO USERD (KODU,FORM,LISTE,EKLE,YENILE,SIL,SEC,COGALT,YAZDIR,RAPOR,DETAY,GORUNTULE) "
                "VALUES ('KASA','Kartlar',1,0,1,0,1,0,1,0,0,0), ('KASA','Kartlar MENU',1,0,1,1,1,1,1,1,1,1)");
    auto f = created();
    // The items are added after creation and before show, and still get their rights, so the
    // menu's rights are applied no earlier than show.
    for (const char* item : {"Bir", "İki", "Üç"})
        f->SMenu->addAction(QString::fromUtf8(item));
    f->show();
    QApplication::processEvents();
    EXPECT_FALSE(f->AEkle->isEnabled());
    EXPECT_TRUE(f->AYenile->isEnabled());
    EXPECT_FALSE(f->ASil->isEnabled());
    EXPECT_TRUE(f->ASec->isEnabled());
    EXPECT_FALSE(f->ACogalt->isEnabled());
    EXPECT_TRUE(f->AYazdir->isEnabled());
    EXPECT_FALSE(f->AListele->isEnabled());
    EXPECT_FALSE(f->YetkiDetay);
    const QList<QAction*> menu = f->SMenu->actions();
    EXPECT_TRUE(menu[0]->isEnabled());
    EXPECT_FALSE(menu[1]->isEnabled());
    EXPECT_TRUE(menu[2]->isEnabled());
    // Editing turns the edit and delete commands off until the row is posted.
    f->tGrid->Edit();
    // Called directly so that the check does not depend on the event loop. The YENILE right is
    // still held here; the dataset's edit state alone disables AYenile and enables AKaydet.
    f->UpdateActions();
    EXPECT_FALSE(f->AYenile->isEnabled());
    EXPECT_TRUE(f->AKaydet->isEnabled());
}

} // namespace
