// The SQL report designer: its texts alone, the field chooser and column chooser, the
// designer window over a real embedded database, and the way the designer and the
// report criteria form open each other.
#include "../forms/LogTableFixture.h"
#include "ReportsTestSupport.h"

#include "../forms/StdDevFixture.h"
#include "AlanSec.h"
#include "FormOpener.h"
#include "LogList.h"
#include "DDSet.h"
#include "Filitre.h"
#include "GridView.h"
#include "IniFile.h"
#include "PasswordDialogs.h"
#include "ProgramValues.h"
#include "PromptDialogs.h"
#include "RaporTas.h"
#include "RecordingMessageSink.h"
#include "SqlDesigner.h"
#include "StdDevOutput.h"
#include "XmlRowset.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

using enum TFieldType;

// --- Texts -------------------------------------------------------------------------------------

TEST(DesignerTemplate, ColumnsGiveCaptionDashAndBandLines)
{
    // The numbers are column widths: 64 and 200 give 8 and 20 characters in the caption, dash and
    // band lines. GIZLI is left out because it is not visible, DAR because 7 is too narrow.
    const QStringList lines = TemplateLines({{"KODU", "KODU", 64, true, ftString},
                                             {"ADI", "ADI", 200, true, ftWideString},
                                             {"GIZLI", "GIZLI", 100, false, ftString},
                                             {"DAR", "DAR", 7, true, ftString}},
                                            "Zenkora");
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[1], "Zenkora");
    EXPECT_EQ(lines[2], QString(78, ' ') + "Tarih       : [BUGUN   ]");
    EXPECT_EQ(lines[6], QString(25, ' ') + "............      LİSTESİ  ");
    EXPECT_EQ(lines[9], "  KODU     ADI                 ");
    EXPECT_EQ(lines[10], "  -------- --------------------");
    EXPECT_EQ(lines[11], "{ [KODU  ] [ADI               ]}");
}

TEST(DesignerTemplate, MarksByTypeWidenNarrowColumns)
{
    // The mark sets the least width: [>ADET:N] takes 9 characters, so the column gets 9 dashes and
    // a caption padded to 9, which keeps the three lines in step.
    const QStringList lines = TemplateLines({{"ADET", "ADET", 40, true, ftInteger}}, "Zenkora");
    EXPECT_EQ(lines.last(), "{ [>ADET:N]}");
    EXPECT_EQ(lines[lines.size() - 2], "  ---------");
    EXPECT_EQ(lines[lines.size() - 3], "  ADET     ");
    // Whole numbers and booleans are marked >F:N, fractions and money $F:N, dates and times F:D. A
    // memo gets the bare name.
    const QList<QPair<TFieldType, QString>> marks{{ftBoolean, ">F:N"}, {ftAutoInc, ">F:N"}, {ftLargeint, ">F:N"},
                                                  {ftFloat, "$F:N"}, {ftBCD, "$F:N"},     {ftCurrency, "$F:N"},
                                                  {ftDateTime, "F:D"}, {ftTime, "F:D"},   {ftWideMemo, "F"}};
    for (const auto& [type, mark] : marks)
        EXPECT_EQ(TemplateFieldMark("F", type), mark) << FieldTypeName(type).toStdString();
}

TEST(DesignerSql, FieldChooserSelect)
{
    // With the second argument true the field list is ignored and * is written. 1=1 holds for
    // every row, so it filters nothing and more conditions can follow with AND. ORDER BY appears
    // only when a sort field is given.
    EXPECT_EQ(FieldChooserSql({"KODU", "ADI"}, false, "STOK", ""), "SELECT KODU,ADI  FROM STOK WHERE 1=1 ");
    EXPECT_EQ(FieldChooserSql({"KODU"}, true, "STOK", "ADI"), "SELECT * FROM STOK WHERE 1=1  ORDER BY ADI");
}

TEST(DesignerTexts, TableStructureAndTranslationFit)
{
    const QStringList lines =
        TableStructureLines("STOK", {{"KODU", ftWideString, 20}, {"ID", ftAutoInc, 0}, {"TARIH", ftDateTime, 0},
                                     {"RESIM", ftBlob, 0}});
    EXPECT_EQ(lines, QStringList({"STOK", "", "", "Field Name          Field Type ", "---------------     ------------",
                                  "KODU            :  String(20)", "ID              :  AutoNumber",
                                  "TARIH           :  Date", "RESIM           :  UnKnown"}));
    // A translation is fitted to the length of the old text so that columns stay aligned: Müşteri
    // Kodu has 12 characters, so CODE gets 8 blanks and a longer text is cut after 12. The padding
    // has a limit: below, Y gets 18 blanks and not 29.
    EXPECT_EQ(FitTranslation("CODE", "Müşteri Kodu"), "CODE        ");
    EXPECT_EQ(FitTranslation("CUSTOMER CODE NUMBER", "Müşteri Kodu"), "CUSTOMER COD");
    const QString longText(30, 'x');
    EXPECT_EQ(FitTranslation("Y", longText), "Y" + QString(18, ' '));
}

TEST(DesignerTexts, TemplateTranslationTouchesCaptionsTitleAndHeading)
{
    QStringList lines{"SELECT KODU FROM STOK", "", "Zenkora", "", "      Stok      LISTESI  ", "",
                      "  KODU     ADI           ", "  -------- --------------", "{ [KODU  ] [ADI         ]}"};
    QStringList asked;
    // Whatever is not one of the two captions comes back in lower case, so a line that keeps its
    // capitals was not translated.
    TranslateTemplateLines(lines, [&](const QString& t) {
        asked << t;
        return FitTranslation(t.trimmed() == "KODU" ? "CODE" : t.trimmed() == "ADI" ? "NAME" : t.toLower(), t);
    });
    EXPECT_EQ(lines[0], "SELECT KODU FROM STOK");
    // The last caption is trimmed before it is translated, so its translation is fitted
    // to the trimmed text.
    EXPECT_EQ(lines[6], "  CODE     NAM           ");
    EXPECT_EQ(lines[4], QString(12, ' ') + "stok      listesi");
    EXPECT_EQ(lines[2], "zenkora");
    EXPECT_EQ(lines.last(), "{ [KODU  ] [ADI         ]}");
    // A caption is passed on with its padding, here the 8 characters of its dashes, so that the
    // fitting knows the column's full width. This is why the translator trims before it compares.
    EXPECT_TRUE(asked.contains("KODU    "));
}

// --- Field chooser and column chooser ---------------------------------------------------------

QStringList items(QListWidget* l)
{
    QStringList s;
    for (int i = 0; i < l->count(); ++i)
        s << l->item(i)->text();
    return s;
}

void select(QListWidget* l, const QList<int>& rows)
{
    // The old selection goes first, or it would add to the new rows. Each row must exist, since
    // item() gives null outside the list.
    l->clearSelection();
    for (int r : rows)
        l->item(r)->setSelected(true);
}

TEST(FieldChooser, MovesAndOrder)
{
    TFAlanSec f;
    f.SrcList->addItems({"A", "B", "C", "D"});
    f.SetButtons();
    EXPECT_FALSE(f.ExcludeBtn->isEnabled());
    // B and D stand at places 1 and 3. Once they have left, the list is A, C and place 1 holds C,
    // which is selected next.
    select(f.SrcList, {1, 3});
    f.IncludeBtn->click();
    EXPECT_EQ(items(f.DstList), QStringList({"B", "D"}));
    EXPECT_EQ(items(f.SrcList), QStringList({"A", "C"}));
    // The item at the first selected place is selected again (the last one when the list got shorter).
    EXPECT_EQ(f.SrcList->selectedItems().value(0)->text(), "C");
    EXPECT_TRUE(f.ExcludeBtn->isEnabled());
    f.IncAllBtn->click();
    EXPECT_EQ(items(f.DstList), QStringList({"B", "D", "A", "C"}));
    EXPECT_FALSE(f.IncludeBtn->isEnabled());

    select(f.DstList, {0});
    f.UpBtn->click();
    EXPECT_EQ(items(f.DstList), QStringList({"B", "D", "A", "C"})) << "^ on the first item";
    select(f.DstList, {3});
    f.DownBtn->click();
    EXPECT_EQ(items(f.DstList), QStringList({"B", "D", "A", "C"})) << "v on the last item";
    f.DstList->clearSelection();
    f.UpBtn->click();
    EXPECT_EQ(items(f.DstList), QStringList({"B", "D", "A", "C"})) << "nothing selected";
    select(f.DstList, {2});
    f.UpBtn->click();
    EXPECT_EQ(items(f.DstList), QStringList({"B", "A", "D", "C"}));
    // With A at 1 and C at 3 selected, only A moves: it changes places with D, so B, A, D, C
    // becomes B, D, A, C.
    select(f.DstList, {1, 3});
    f.DownBtn->click();
    EXPECT_EQ(items(f.DstList), QStringList({"B", "D", "A", "C"})) << "the first selected item moves";
    f.ExAllBtn->click();
    EXPECT_EQ(f.DstList->count(), 0);
    EXPECT_FALSE(f.ExAllBtn->isEnabled());
}

TEST(FieldChooser, ColumnChooserKeepsItsCallersLists)
{
    TFKolonD f;
    f.EnsureCreated();
    // The caller fills both lists before the window is shown. Showing the field chooser loads a
    // table's fields, but this window must leave the lists as they are.
    f.SrcList->addItems({"ADI"});
    f.DstList->addItems({"KODU"});
    f.show();
    QApplication::processEvents();
    EXPECT_EQ(f.windowTitle(), "Kolon Dizayn");
    // isVisible is false for any child of a window not yet shown, so this check proves something
    // only after show().
    EXPECT_FALSE(f.cbSiralama->isVisible());
    EXPECT_FALSE(f.Hepsi->isVisible());
    EXPECT_EQ(items(f.SrcList), QStringList{"ADI"});
    f.OkBtn->click();
    EXPECT_EQ(f.ModalResult(), mrOk);
    EXPECT_TRUE(f.ResultSql.isEmpty());
    EXPECT_EQ(items(f.DstList), QStringList{"KODU"});
}

// --- The designer over a database ------------------------------------------------------------

// Answers the designer's dialogs: the system password, the field chooser, the
// translation prompt and the counter code.
class TDesignerSink : public TRecordingMessageSink {
public:
    QString password;
    QString file;   // the file chosen in a file dialog
    // These three run while their dialog is open and must not keep the reference afterwards. An
    // empty one closes the dialog with nothing done.
    std::function<int(TFAlanSec&)> chooser;
    std::function<void(TFRaporTas&)> designer;
    std::function<void(TFFilitre&)> criteria;
    // Plays the user. The class name is recorded first, so a test also sees a dialog that was
    // cancelled; then the type decides the answer. A dialog not known here, such as the counter
    // code, gets 0, which is QDialog::Rejected.
    int AnswerDialog(QDialog& dialog) override
    {
        dialogs << dialog.metaObject()->className();
        if (auto* box = qobject_cast<QFileDialog*>(&dialog)) {
            starts << box->directory().absolutePath();
            if (file.isEmpty())
                return QDialog::Rejected;
            box->selectFile(file);
            return QDialog::Accepted;
        }
        if (auto* f = qobject_cast<TFRaporTas*>(&dialog)) {
            if (designer)
                designer(*f);
            return mrCancel;
        }
        if (auto* f = qobject_cast<TFFilitre*>(&dialog)) {
            if (criteria)
                criteria(*f);
            return mrCancel;
        }
        // mrOk is answered for a wrong password too, so a refusal has to come from the typed text
        // and not from a cancelled dialog.
        if (auto* box = qobject_cast<TFSifreGir*>(&dialog)) {
            box->ESifre->setText(password);
            box->BtnPost->click();
            return mrOk;
        }
        if (auto* f = qobject_cast<TFAlanSec*>(&dialog))
            return chooser ? chooser(*f) : 0;
        return 0;
    }
    QStringList dialogs;
    QStringList starts;
};

// Gives each test a new database with two rows in STOK, the log tables, a system password and a
// plain user of level 1. The user level, the criteria form runner and the hooks are shared by the
// whole process, so TearDown resets them for the next test.
class Designer : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateLogTables(env.env->db());
        db().table("STOK", {Col("ID", TColumnDef::AutoInc), Col("KODU", TColumnDef::String, 10),
                            Col("ADI", TColumnDef::String, 40), Col("ADET", TColumnDef::Integer)},
                   {"ID"});
        db().exec("INSERT INTO STOK (KODU, ADI, ADET) VALUES ('K1', 'Çay', 3), ('K2', 'Kahve', 5)");
        env.env->setting("Sistem", "Sistem Şifresi", "4321");
        sink.password = "4321";
        Program().UserLevel = 1;
        FSDM->User.clear();
        // The preview then only notes the report name and opens no window. The function holds
        // this, so it has to be removed before the fixture goes away.
        SetCriteriaFormRunner([this](const QString& name) { shown << name; });
    }
    void TearDown() override
    {
        SetCriteriaFormRunner({});
        FilitreHooks() = TFilitreHooks();
        Program().UserLevel = 0;
    }
    TTestDatabase& db() { return env.env->db(); }
    QVariant cell(const QString& sql) { return db().company().OpenQuery(sql).value(0, 0); }
    std::unique_ptr<TFRaporTas> open(const QStringList& lines)
    {
        auto f = std::make_unique<TFRaporTas>();
        f->EnsureCreated();
        f->SetLines(lines);
        f->show();
        QApplication::processEvents();
        return f;
    }
    // Reading queries are logged under the same mark as changing statements, so this counts both.
    int audits() { return cell("SELECT COUNT(*) FROM LOG WHERE [TABLE]='SQL' AND ISLEM='UPDDEL'").toInt(); }

    // Declared first and so destroyed last: the database outlives the sink and the list of names.
    TReportsEnv env;
    TDesignerSink sink;
    QStringList shown;
};

TEST_F(Designer, QueryRunsIntoTheGridAndIsAudited)
{
    auto f = open({"SELECT KODU, ADI, ADET FROM STOK ORDER BY KODU"});
    f->ASQLRun->trigger();
    ASSERT_TRUE(f->q && f->q->Active());
    EXPECT_EQ(f->RCLABEL->text(), " Listelenen  : 2");
    EXPECT_EQ(f->EBaslik->text(), "STOK Listesi");
    EXPECT_EQ(f->cxStdGrid->Model()->Columns().size(), 3);
    EXPECT_EQ(audits(), 1);
    // The logged text ends in a blank even when the editor holds a single line.
    EXPECT_EQ(cell("SELECT DEGISIKLIK FROM LOG").toString(), "SELECT KODU, ADI, ADET FROM STOK ORDER BY KODU ");

    // The template from the grid's columns is appended below the SQL.
    QHeaderView* h = f->cxStdGrid->View()->horizontalHeader();
    // The sections exist only once the query has filled the grid. These are the widths of the
    // template tests, so the band line again has columns of 8, 20 and 9 characters.
    h->resizeSection(0, 64);
    h->resizeSection(1, 200);
    h->resizeSection(2, 40);
    f->ASablon->trigger();
    const QStringList lines = f->Lines();
    EXPECT_EQ(lines[0], "SELECT KODU, ADI, ADET FROM STOK ORDER BY KODU");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines.last(), "{ [KODU  ] [ADI               ] [>ADET:N]}");

    // The rows as a rowset file and as a page for the browser.
    f->AXMLKaydet->trigger();
    const TXmlRowset rowset = ReadXmlRowset(env.readFile("Rapor.XML"));
    EXPECT_EQ(rowset.columnNames(), QStringList({"KODU", "ADI", "ADET"}));
    ASSERT_EQ(rowset.rows.size(), 2);
    EXPECT_EQ(rowset.rows[1].value("ADI"), "Kahve");
    QStringList opened;
    // Notes the path instead of starting a browser. It refers to a local list, so it is removed
    // right after the export.
    SetGridExportOpener([&](const QString& path) { opened << path; });
    f->HTMLGonder->trigger();
    SetGridExportOpener({});
    ASSERT_EQ(opened.size(), 1);
    QFile page(opened[0]);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(page.readAll()).contains("Kahve"));
}

TEST_F(Designer, StatementsNeedThePasswordAndAreAudited)
{
    auto f = open({"UPDATE STOK SET ADI='Su' WHERE KODU='K1'"});
    // The wrong password comes first: with no audit row from this run, the later count of 1
    // belongs to the run that succeeded.
    sink.password = "yanlış";
    f->ASQLRun->trigger();
    EXPECT_EQ(cell("SELECT ADI FROM STOK WHERE KODU='K1'").toString(), "Çay");
    EXPECT_EQ(audits(), 0);

    sink.password = "4321";
    f->ASQLRun->trigger();
    EXPECT_EQ(cell("SELECT ADI FROM STOK WHERE KODU='K1'").toString(), "Su");
    EXPECT_EQ(audits(), 1);
    EXPECT_EQ(sink.lastText(), "İşlem Başarıyla Tamamlandı");

    // A failing statement is never reported as done.
    f->SetLines({"DELETE FROM YOKTABLO"});
    f->ASQLRun->trigger();
    EXPECT_NE(sink.lastText(), "İşlem Başarıyla Tamamlandı");
    EXPECT_FALSE(sink.lastText().isEmpty());
}

// Whatever a text starts with, anything but a single reading query needs the system
// password: a SELECT with a statement behind it is no query.
TEST_F(Designer, DataChangingTextsBehindASelectNeedThePassword)
{
    // A look at the first word alone would miss all four: a second statement after a semicolon,
    // one without a semicolon, a DELETE behind a WITH clause, and SELECT INTO, which creates a
    // table.
    for (const char* sql : {"SELECT * FROM STOK; DELETE FROM STOK", "SELECT * FROM STOK DELETE FROM STOK",
                            "WITH X AS (SELECT ID FROM STOK) DELETE FROM STOK",
                            "SELECT * INTO YEDEK FROM STOK"}) {
        SCOPED_TRACE(sql);
        auto f = open({sql});
        sink.password = "yanlış";
        // Cleared for each text, or the password dialog of the round before would satisfy the
        // check.
        sink.dialogs.clear();
        f->ASQLRun->trigger();
        EXPECT_TRUE(sink.dialogs.contains("TFSifreGir")) << sink.dialogs.join(' ').toStdString();
        EXPECT_EQ(cell("SELECT COUNT(*) FROM STOK").toInt(), 2);
        EXPECT_EQ(audits(), 0);
    }
}

TEST_F(Designer, RefusedSqlNeverRuns)
{
    // STOK has no column USERCODE, so the database would fail as well. The fixed message shows
    // that the text was refused before it got there.
    auto f = open({"SELECT USERCODE FROM STOK"});
    f->ASQLRun->trigger();
    EXPECT_EQ(sink.lastText(), "Bu tablolarla bu islemler yapilamaz");
    EXPECT_EQ(audits(), 0);
    EXPECT_TRUE(!f->q || !f->q->Active());
}

TEST_F(Designer, PreviewKeepsTheSessionUser)
{
    auto f = open({"SELECT * FROM STOK", "", "{ [KODU  ]}"});
    f->AGoster->trigger();
    EXPECT_EQ(shown, QStringList{"Rapor"});
    EXPECT_TRUE(FSDM->User.isEmpty()) << "the session's user is left as it was";
    const QByteArray file = env.readFile("RPR/Rapor");
    EXPECT_TRUE(file.startsWith("\xEF\xBB\xBFSELECT * FROM STOK\r\n\r\n{ [KODU  ]}"));

    // A user name must not lead the preview file out of the RPR folder: its name may hold neither
    // a slash nor two dots, and the file must still be found below RPR.
    FSDM->User = "../../etc/x";
    f->AGoster->trigger();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_FALSE(shown[1].contains('/'));
    EXPECT_FALSE(shown[1].contains(".."));
    EXPECT_TRUE(QFileInfo::exists(env.app("RPR/" + shown[1])));
    FSDM->User.clear();
}

TEST_F(Designer, FieldChooserWritesTheSelect)
{
    auto f = open({});
    f->FillTableList();
    f->tableCB->setCurrentText("STOK");
    sink.chooser = [](TFAlanSec& c) {
        c.show();   // the show handler offers the table's fields
        QApplication::processEvents();
        EXPECT_EQ(items(c.SrcList), QStringList({"ID", "KODU", "ADI", "ADET"}));
        // Rows 2 and 1 are ADI and KODU, yet the SELECT names KODU first: the place in the list
        // counts, not the order of selection.
        select(c.SrcList, {2, 1});
        c.IncludeBtn->click();
        c.cbSiralama->setCurrentText("ADI");
        c.OkBtn->click();
        return mrOk;
    };
    sink.answers = {TMsgAnswer::No};   // not run yet
    f->ASQLOlustur->trigger();
    EXPECT_EQ(f->Lines(), QStringList{"SELECT KODU,ADI  FROM STOK WHERE 1=1  ORDER BY ADI"});

    // A name that is not in the table list does nothing.
    f->tableCB->setCurrentText("YOK");
    f->ASQLOlustur->trigger();
    EXPECT_EQ(f->Lines(), QStringList{"SELECT KODU,ADI  FROM STOK WHERE 1=1  ORDER BY ADI"});
}

TEST_F(Designer, RprXRoundTripsSqlColumnOrderAndWidths)
{
    auto f = open({"SELECT KODU, ADI, ADET FROM STOK"});
    f->ASQLRun->trigger();
    QHeaderView* h = f->cxStdGrid->View()->horizontalHeader();
    // moveSection counts by place on screen, resizeSection by the column's own number. ADET goes
    // from place 2 to the front, and 1 still means ADI, which now stands at place 2.
    h->moveSection(2, 0);
    h->resizeSection(1, 333);
    f->EBaslik->setText("Stok Raporu");
    f->AKaydet->trigger();
    const QString path = env.app("RprX/Stok Raporu");
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(TIniFile(path).ReadString("Rapor Tasarim", "SQL"), "SELECT KODU, ADI, ADET FROM STOK");

    auto g = open({});
    // The new window has no SQL and no result columns yet, and the test runs no query. Loading has
    // to bring up the columns itself before their order and widths can be applied.
    g->RprXYukle(path);
    EXPECT_EQ(g->Lines(), QStringList{"SELECT KODU, ADI, ADET FROM STOK"});
    QHeaderView* gh = g->cxStdGrid->View()->horizontalHeader();
    EXPECT_EQ(gh->logicalIndex(0), 2);
    EXPECT_EQ(gh->sectionSize(1), 333);
    EXPECT_EQ(g->EBaslik->text(), "Stok Raporu");
}

TEST_F(Designer, TranslationStoresTheDictionaryRows)
{
    db().schemaTable("LANGSENT").schemaTable("LANGSENTD");
    TZenkoraDB& setup = db().setup();
    // The sentence is stored in capitals without Turkish letters, so Müşteri Kodu is found as
    // MUSTERI KODU. The translation row relies on this first sentence getting the number 1.
    setup.ExecSql("INSERT INTO LANGSENT (FORMNAME, COMPNAME, LANGSENT) VALUES ('', '', 'MUSTERI KODU')");
    setup.ExecSql("INSERT INTO LANGSENTD (LANGSENTID, LANGCODE, TRANSLATION) VALUES (1, 'EN', 'CODE')");
    // The prompt is cancelled: the dictionary's proposal stands.
    EXPECT_EQ(TranslateTemplateText("Müşteri Kodu"), "CODE        ");
    EXPECT_EQ(setup.OpenQuery("SELECT COUNT(*) FROM LANGSENTD").value(0, 0).toInt(), 1);
    // An unknown text proposes itself: it is trimmed and turned into SATIS, stored both as
    // sentence and as translation, and padded to the 9 characters of the text given.
    EXPECT_EQ(TranslateTemplateText("  Satış  "), "SATIS    ");
    const TQueryResult rows = setup.OpenQuery(
        "SELECT S.LANGSENT, D.TRANSLATION FROM LANGSENT S JOIN LANGSENTD D ON D.LANGSENTID = S.LANGSENTID "
        "WHERE D.LANGCODE = 'EN' ORDER BY S.LANGSENTID");
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.value(1, 0).toString(), "SATIS");
    EXPECT_EQ(rows.value(1, 1).toString(), "SATIS");
    // A translation much shorter than its text stays shorter.
    setup.ExecSql("UPDATE LANGSENTD SET TRANSLATION = 'X' WHERE LANGSENTID = 1");
    const QString text = "Müşteri Kodu" + QString(20, ' ');
    EXPECT_LT(TranslateTemplateText(text).size(), text.size());
}

TEST_F(Designer, OpensOnlyForTheDesignCheck)
{
    // With the lock on, level 1 is refused by an exception before the window opens, while level 6
    // passes. With the lock off, level 1 passes too.
    env.env->setting("Yetkilendirme", "Raporlama Sistemi Sifreli", "1");
    // The counter code dialog is cancelled.
    EXPECT_ANY_THROW(ShowRaporTas({"SELECT 1"}));
    EXPECT_EQ(sink.lastText(), "Yetkili Değilsiniz. Bu Modulu Kullanamazsınız...");
    EXPECT_FALSE(sink.dialogs.contains("TFRaporTas"));

    Program().UserLevel = 6;
    ShowRaporTas({"SELECT 1"});
    EXPECT_TRUE(sink.dialogs.contains("TFRaporTas"));

    Program().UserLevel = 1;
    env.env->setting("Yetkilendirme", "Raporlama Sistemi Sifreli", "0");
    // The entry left by the level 6 case has to go, or the last check would hold without a window.
    sink.dialogs.clear();
    ShowRaporTas({"SELECT 1"});
    EXPECT_TRUE(sink.dialogs.contains("TFRaporTas"));
}

TEST_F(Designer, SavedFileOpensAgainAndWindowsFilesAreRead)
{
    auto f = open({"SELECT * FROM STOK WHERE ADI LIKE 'Ç%'", "", "   Müşteri LİSTESİ"});
    sink.file = env.app("RPR/CAY.RPR");
    f->ATasarimKaydet->trigger();
    EXPECT_TRUE(sink.starts.value(0).endsWith("/RPR"));
    EXPECT_TRUE(env.readFile("RPR/CAY.RPR").startsWith("\xEF\xBB\xBFSELECT"));
    // Emptied so that the lines checked next can only come from the file.
    f->SetLines({});
    f->ARaporSec->trigger();
    EXPECT_EQ(f->Lines(), QStringList({"SELECT * FROM STOK WHERE ADI LIKE 'Ç%'", "", "   Müşteri LİSTESİ"}));
    EXPECT_EQ(f->LastOpenedFile, env.app("RPR/CAY.RPR"));

    // A file written on Windows without a byte-order mark is Windows-1254.
    env.writeFile("Rpr/ESKI.RPR", QByteArray("SELECT * FROM STOK\r\n\r\n M\xFC\xFEteri L\xDDSTES\xDD\r\n"));
    sink.file = env.app("Rpr/ESKI.RPR");
    f->ARaporSec->trigger();
    EXPECT_EQ(f->Lines(), QStringList({"SELECT * FROM STOK", "", " Müşteri LİSTESİ"}));
    // Saved again, it keeps its encoding byte for byte.
    const QByteArray windowsFile("SELECT * FROM STOK\r\n\r\n M\xFC\xFEteri L\xDDSTES\xDD\r\n");
    // The encoding found on opening is remembered, so this save writes Windows-1254 although a new
    // text would get UTF-8.
    f->ATasarimKaydet->trigger();
    EXPECT_EQ(env.readFile("Rpr/ESKI.RPR"), windowsFile);
    // A letter the code page lacks stops the save: the file stays a Windows file as it
    // was, the editor keeps the text and the user is told which letter it is.
    const QStringList foreign{"SELECT * FROM STOK", "", " Жанр"};
    // Ж is the first of four Cyrillic letters here, and the message has to name it.
    f->SetLines(foreign);
    f->ATasarimKaydet->trigger();
    EXPECT_EQ(env.readFile("Rpr/ESKI.RPR"), windowsFile);
    EXPECT_EQ(f->Lines(), foreign);
    EXPECT_TRUE(sink.lastText().contains("Windows-1254")) << sink.lastText().toStdString();
    EXPECT_TRUE(sink.lastText().contains("\"Ж\"")) << sink.lastText().toStdString();
    // A new text has no encoding of its own yet: UTF-8 holds every letter.
    f->YeniRapor();
    f->SetLines(foreign);
    f->ATasarimKaydet->trigger();
    // The path is the same, but the text no longer counts as the opened file, so UTF-8 with its
    // mark replaces the Windows bytes.
    EXPECT_EQ(env.readFile("Rpr/ESKI.RPR"), QByteArray("\xEF\xBB\xBF") + QString("SELECT * FROM STOK\r\n\r\n Жанр\r\n").toUtf8());
}

TEST_F(Designer, TableStructureAndListEditing)
{
    auto f = open({"x"});
    f->FillTableList();
    f->tableCB->setCurrentText("STOK");
    f->ATabloYapisi->trigger();
    EXPECT_EQ(f->Lines(), QStringList({"STOK", "", "", "Field Name          Field Type ",
                                       "---------------     ------------", "ID              :  AutoNumber",
                                       "KODU            :  String(10)", "ADI             :  String(40)",
                                       "ADET            :  Integer"}));

    f->SetLines({"SELECT KODU, ADI FROM STOK"});
    // Editing needs both the level and the password. Level 1 is told about its level although the
    // password would be right, and level 7 with a wrong password is refused as well.
    f->ASQLRun->trigger();
    f->AListeDegisiklik->trigger();
    EXPECT_EQ(sink.lastText(), "Yetki Seviyeni Yetersiz !");
    // trigger() switches a checkable action on by itself, so a refusal has to switch it off again.
    EXPECT_FALSE(f->AListeDegisiklik->isChecked());
    EXPECT_FALSE(f->cxStdGrid->Model()->Editable());
    Program().UserLevel = 7;
    sink.password = "yanlış";
    f->AListeDegisiklik->trigger();
    EXPECT_FALSE(f->AListeDegisiklik->isChecked());
    sink.password = "4321";
    f->AListeDegisiklik->trigger();
    EXPECT_TRUE(f->AListeDegisiklik->isChecked());
    EXPECT_TRUE(f->cxStdGrid->Model()->Editable());
}

TEST_F(Designer, LoggedSqlGoesToTheDesigner)
{
    for (const char* table : {"FORMLAR", "FORMDETAY", "SAYACLAR"})
        db().schemaTable(QString::fromLatin1(table));
    // The logged SELECT has its text value in double quotes. The designer must get it in single
    // quotes, which is how SQL writes a string.
    db().exec("INSERT INTO LOG (TARIH, SAAT, [USER], ISLEM, [TABLE], ICERIK1, KAYITNO, DEGISIKLIK) "
              "VALUES ('2030-01-01 00:00:00', '10:00:00', 'ali', 'SQL', 'SQL', 'SELECT * FROM STOK WHERE ADI=\"Çay\"', "
              "'', '')");
    InstallSqlReportForms();
    ASSERT_NE(FindFormClass("TFLog"), nullptr);
    auto log = std::unique_ptr<TFLog>(static_cast<TFLog*>(FindFormClass("TFLog")->Create()));
    log->EnsureCreated();
    log->show();
    QApplication::processEvents();
    QStringList got;
    sink.designer = [&](TFRaporTas& d) { got = d.Lines(); };
    log->SQLRaporTasarimaGonder->trigger();
    EXPECT_EQ(got, QStringList{"SELECT * FROM STOK WHERE ADI='Çay'"});

    // With an operation password, a wrong one opens nothing.
    env.env->setting("Sistem", "Rapor Tasarıma Giriş Şifresi", "77");
    // The sink still types the system password, which is not the one just set. The list is emptied
    // because it holds the lines of the first run.
    got.clear();
    log->SQLRaporTasarimaGonder->trigger();
    EXPECT_TRUE(got.isEmpty());
}

// The criteria form's designer button opens the designer on the report file, gated by
// the design check; the designer's F4 shows what it saved in a criteria form, and the
// first criteria form gets its own report back afterwards.
TEST_F(Designer, CriteriaFormAndDesignerOpenEachOther)
{
    // A report written on Windows: Windows-1254, no byte-order mark.
    env.writeFile("RPR/STOK.RPR", QByteArray("SELECT KODU, ADI FROM STOK\r\n0\r\n     \xC7" "ARSI L\xDDSTES\xDD\r\n"
                                             "{ [KODU  ] [ADI         ]}\r\n"));
    const QStringList fileLines{"SELECT KODU, ADI FROM STOK", "0", "     ÇARSI LİSTESİ", "{ [KODU  ] [ADI         ]}"};
    // From here on the preview opens a real criteria form for the sink to answer; the recorder
    // from SetUp would only note the name.
    InstallSqlReportForms();
    auto outer = std::make_unique<TFFilitre>();
    outer->RaporAdi = "STOK.RPR";
    // Reading the report fills the values shared through RprValues(). The second criteria form
    // reads another report, which is why they are compared again at the end.
    outer->RaporuOku();
    const QString outerPath = RprValues().RprPath;
    ASSERT_TRUE(outerPath.endsWith("RPR/STOK.RPR"));
    // The extra-conditions box is the designer's button.
    auto clickDesigner = [&] {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // sendEvent delivers the press directly and returns only after it was handled, so the
        // windows it opens are closed again by then.
        QApplication::sendEvent(outer->GroupBox7, &press);
    };

    // Locked report system, a plain user and no counter code: the designer stays shut.
    env.env->setting("Yetkilendirme", "Raporlama Sistemi Sifreli", "1");
    clickDesigner();
    EXPECT_FALSE(sink.dialogs.contains("TFRaporTas"));
    EXPECT_EQ(sink.lastText(), "Yetkili Değilsiniz. Bu Modulu Kullanamazsınız...");

    Program().UserLevel = 6;
    QStringList designerLines;
    QString designerFile;
    // Starts on another value than the one expected, so the check fails if the callback does not
    // run.
    TRprEncoding designerEncoding = TRprEncoding::Utf8Bom;
    QString shownName, shownHeading, shownText;
    QStringList shownFields;
    TFFilitre* shownForm = nullptr;
    sink.criteria = [&](TFFilitre& f) {
        shownForm = &f;
        shownName = f.RaporAdi;
        shownHeading = f.Panel1->text();
        shownFields = f.Fields();
        shownText = f.MMTasarim->toPlainText();
        EXPECT_EQ(FFilitre, &f);
    };
    // The calls are nested: the click opens the designer, this function saves and previews, the
    // preview opens the second criteria form, and the callback above runs before trigger()
    // returns.
    sink.designer = [&](TFRaporTas& d) {
        designerLines = d.Lines();
        designerFile = d.LastOpenedFile;
        designerEncoding = d.LastOpenedEncoding;
        // F5 on the file it came from keeps it a Windows file.
        sink.file = outerPath;
        d.ATasarimKaydet->trigger();
        // An edited heading, then F4.
        QStringList lines = d.Lines();
        // Only the editor gets the new heading, after the save, so STOK.RPR keeps ÇARSI while the
        // preview file has ÇAY.
        lines[2] = "     ÇAY LİSTESİ";
        d.SetLines(lines);
        d.AGoster->trigger();
    };
    clickDesigner();
    EXPECT_EQ(designerLines, fileLines);
    EXPECT_EQ(designerFile, outerPath);
    EXPECT_EQ(designerEncoding, TRprEncoding::Ansi);
    // The first line has 26 characters and CR LF makes 28. A byte-order mark would shift them and
    // fail the comparison.
    EXPECT_EQ(env.readFile("RPR/STOK.RPR").left(28), QByteArray("SELECT KODU, ADI FROM STOK\r\n"));
    // The literal is split after \xC7 because the A that follows is a hex digit and would be read
    // as part of the escape.
    EXPECT_TRUE(env.readFile("RPR/STOK.RPR").contains("\xC7" "ARSI L\xDDSTES\xDD"));

    // F4 saved the editor as the preview file and the criteria form read it.
    ASSERT_NE(shownForm, nullptr);
    EXPECT_EQ(shownName, "Rapor");
    EXPECT_EQ(shownHeading, "ÇAY LİSTESİ");
    EXPECT_EQ(shownFields, QStringList({"KODU", "ADI"}));
    EXPECT_EQ(shownText, QStringList({fileLines[0], "0", "     ÇAY LİSTESİ", fileLines[3]}).join('\n'));
    EXPECT_TRUE(QFileInfo::exists(env.app("RPR/Rapor")));

    // The first criteria form is the open one again, on its own report.
    EXPECT_EQ(FFilitre, outer.get());
    // The path, the SQL and the heading with ÇARSI show that the outer form's own report is back,
    // and not the edited preview.
    EXPECT_EQ(RprValues().RprPath, outerPath);
    EXPECT_EQ(RprValues().RprSourceSql, fileLines[0]);
    EXPECT_EQ(RprValues().RprHeading, "     ÇARSI LİSTESİ");
}

} // namespace
