// The standard list form's window life and design commands: closing with pending
// changes, size rules, the wheel, the branch condition, the mandatory-field chooser and
// the design and size rows.
#include "DDSet.h"
#include "FSDM.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "Session.h"
#include "Settings.h"
#include "SharedRoutines.h"
#include "StdDev.h"
#include "StatementRecorder.h"
#include "StdDevFixture.h"
#include "TestFSDM.h"
#include "SharedWidgets.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {


// Ticks the second and third entries of the check-list chooser; notes the pages of a
// print preview.
class TTickingSink : public TRecordingMessageSink {
public:
    // Stays -1 until a preview has been shown and its page count read, so a test that expects 1
    // page also proves the preview was opened.
    int previewPages = -1;
    int AnswerDialog(QDialog& dialog) override
    {
        // The preview lays out its pages only once it is on screen, so it is shown and the events
        // are run before the pages are counted. Rejected then ends it as if the user had closed
        // it.
        if (auto* preview = dynamic_cast<QPrintPreviewDialog*>(&dialog)) {
            preview->show();
            QApplication::processEvents();
            if (auto* widget = preview->findChild<QPrintPreviewWidget*>())
                previewPages = widget->pageCount();
            preview->hide();
            return QDialog::Rejected;
        }
        // Any dialog other than these two is answered with 0, the same value as QDialog::Rejected.
        auto* chooser = dynamic_cast<TFLCSecim*>(&dialog);
        if (!chooser)
            return 0;
        // Every entry is set, not just the two wanted, so ticks left from an earlier choice are
        // cleared and the result does not depend on what was stored before.
        for (int i = 0; i < chooser->Items().size(); ++i)
            chooser->SetChecked(i, i == 1 || i == 2);
        return QDialog::Accepted;
    }
};

class StdDevLifecycleTest : public ::testing::Test {
protected:
    // The tables, the rows and the user's rights must be in place before ShowKartForm, because the
    // form opens on them.
    void SetUp() override
    {
        ClearSettingCache();
        CreateFormTables(t.db());
        t.db().table("KARTLAR",
                     {Col("KARTID", TColumnDef::Integer), Col("KODU", TColumnDef::String, 10),
                      Col("ADI", TColumnDef::String, 40), Col("SKODU", TColumnDef::String, 20)},
                     {"KARTID"});
        // SKODU holds branch codes with a comma at both ends, and NULL stands for every branch. A
        // filter on 02 therefore keeps rows 2 and 3, and drops row 1 with ",01,".
        const QList<QVariantList> rows{{1, "A", "Bir", ",01,"}, {2, "B", "İki", ",02,"}, {3, "C", "Üç", QVariant()}};
        for (const QVariantList& r : rows)
            t.db().exec("INSERT INTO KARTLAR (KARTID, KODU, ADI, SKODU) VALUES (?, ?, ?, ?)", r);
        // Program() is shared between tests, and one of them lowers the level to 4, so both values
        // are set again each time.
        Program().RightsOn = false;
        Program().UserLevel = 5;
        f = ShowKartForm();
    }
    // The form goes first, while the database and the sink it works with still exist. The branch
    // code lives in the shared session and would otherwise filter the lists of later tests.
    void TearDown() override
    {
        f.reset();
        Session().UserSubeKodu.clear();
    }
    // Reads the stored value through a query of its own, so the checks see what reached the
    // database and not what the form holds in memory.
    QVariant cell(const QString& sql) { return t.db().company().OpenQuery(sql).value(0, 0); }

    TTestFSDM t;
    TTickingSink sink;
    std::unique_ptr<TKartForm> f;
};

TEST_F(StdDevLifecycleTest, ClosingWithAnEditAsksAndSavesIt)
{
    // The new value is left unposted, so it is close() that has to ask and then write it. The list
    // stands on its first row, KARTID 1.
    f->tGrid->Edit();
    f->tGrid->FieldByName("ADI")->SetValue("Bir bir");
    f->close();
    ASSERT_EQ(sink.count(), 1);
    EXPECT_EQ(sink.lastText(), "Yaptığınız değişiklik kaydedilecektir emin misiniz?");
    EXPECT_EQ(cell("SELECT ADI FROM KARTLAR WHERE KARTID=1").toString(), "Bir bir");
    EXPECT_FALSE(f->tGrid->Active());
    EXPECT_FALSE(f->SecModu);
}

TEST_F(StdDevLifecycleTest, TheWheelMovesTheListRowByRow)
{
    QTableView* view = f->cxStdGrid->View();
    view->setCurrentIndex(f->cxStdGrid->Model()->index(0, 1));
    const QPointF at(10, 10);
    // An angle of 120 is one notch of a common wheel, and a negative y turns it towards the user.
    // The event goes to the viewport, which is where a Qt item view receives the wheel.
    QWheelEvent down(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &down);
    EXPECT_EQ(view->currentIndex().row(), 1);
    // View rows count from 0 and RecNo from 1, so row 1 is record 2. The check shows that the data
    // set follows the view.
    EXPECT_EQ(f->tGrid->RecNo(), 2);
    QWheelEvent up(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &up);
    EXPECT_EQ(view->currentIndex().row(), 0);
}

TEST_F(StdDevLifecycleTest, ASmallFormGrowsToSeventyPercentOfTheMainWindow)
{
    QWidget main;
    main.setObjectName("FMain");
    main.resize(1000, 800);
    main.show();
    f->resize(300, 200);
    QApplication::processEvents();
    // Both sides start below the minimum: 70% of 1000 is 700 and 70% of 800 is 560.
    EXPECT_EQ(f->width(), 700);
    EXPECT_EQ(f->height(), 560);
    f->resize(800, 790);
    QApplication::processEvents();
    // A height close to the main window's 800 is cut down as well: 790 ends as 690.
    EXPECT_EQ(f->height(), 690);
}

TEST_F(StdDevLifecycleTest, AFormOpensBelowTheMainWindowsPicture)
{
    QWidget main;
    main.setObjectName("FMain");
    main.resize(1000, 800);
    auto* picture = new QWidget(&main);
    picture->setObjectName("MainImage");
    main.show();
    TKartForm g;
    g.EnsureCreated();
    EXPECT_EQ(g.pos(), QPoint(50, 150));
    // The main window stays open and only the picture goes, so the second form shows that the
    // picture decides the placing. Without it the form keeps the position given before
    // EnsureCreated. Deleting a child also takes it off its parent, so it is not freed twice.
    delete picture;
    TKartForm h;
    h.move(300, 300);
    h.EnsureCreated();
    EXPECT_EQ(h.pos(), QPoint(300, 300));
}

TEST_F(StdDevLifecycleTest, TheBranchChoiceFiltersTheList)
{
    f->BESubeler->show();
    f->BESubeler->setText("02");
    f->Filitrele();
    EXPECT_EQ(f->tGrid->eFilterSube, CommaListFilterSql("SKODU", "02"));
    EXPECT_EQ(f->tGrid->RecordCount(), 2);   // the row of branch 02 and the one of every branch
    // An empty choice falls back to the user's own branches.
    Session().UserSubeKodu = "01";
    f->BESubeler->clear();
    f->Filitrele();
    EXPECT_EQ(f->tGrid->eFilterSube, CommaListFilterSql("SKODU", "01"));
}

TEST_F(StdDevLifecycleTest, ChosenMandatoryFieldsAreStored)
{
    f->AZorunlu->trigger();
    // The sink ticks entries 1 and 2, counted from 0, which are KODU and ADI after KARTID. The
    // stored list keeps a comma after its last name too.
    EXPECT_EQ(f->ZorunluAlan, "KODU,ADI,");
    EXPECT_EQ(cell("SELECT ZORUNLUALAN FROM FORMLAR WHERE FORMADI='FKARTLAR'").toString(), "KODU,ADI,");
    EXPECT_TRUE(f->tGrid->FieldByName("ADI")->Required());
    Program().UserLevel = 4;
    f->AZorunlu->trigger();
    EXPECT_EQ(sink.lastText(), "Yetki Seviyesi 5 ten küçük olduğu için yapılamaz.");
}

TEST_F(StdDevLifecycleTest, TheGridPrintoutIsPreviewed)
{
    f->AListele->trigger();
    EXPECT_EQ(sink.previewPages, 1);
}

TEST_F(StdDevLifecycleTest, DesignAndSizeRows)
{
    f->resize(900, 650);
    f->btnFormBoyutlariniKaydet->trigger();
    EXPECT_EQ(cell("SELECT WIDTH FROM FORMLAR WHERE FORMADI='FKARTLAR'").toInt(), 900);
    EXPECT_EQ(cell("SELECT HEIGHT FROM FORMLAR WHERE FORMADI='FKARTLAR'").toInt(), 650);

    f->ListeAlanlariniKaydet();
    // Without this stop, the last check of the test would also pass if the file had never been
    // written.
    ASSERT_TRUE(QFile::exists(f->TnmFile2));
    f->AFormSil->trigger();
    // Deleting the design leaves three messages at the end of the list: the question is third from
    // last and the request to reopen the form is last.
    EXPECT_EQ(sink.shown[sink.count() - 3].text, "Kullanıcı Form Dizaynı Silinecektir; Emin misiniz ?");
    EXPECT_EQ(sink.lastText(), "Lütfen Formu Kapatıp Tekrar Açınız");
    EXPECT_EQ(cell("SELECT COUNT(*) FROM FORMLAR").toInt(), 0);
    EXPECT_FALSE(QFile::exists(f->TnmFile2));
}

} // namespace

// Names with a lower-case "i": the database's Turkish collation pairs "i" with "İ", so a
// statement that compares the name as written with the upper-cased key finds no row.
class StdDevStoredKeyTest : public StdDevLifecycleTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StdDevStoredKeyTest, SizeAndMandatoryFieldsAreKeptUnderTheFormsKey)
{
    const QString name = QString::fromLatin1(GetParam());
    const QString key = name.toUpper();
    // The inherited SetUp has already opened a form and may have left its row. Both are removed so
    // that the row counts below concern only the form under test.
    f.reset();
    t.db().exec("DELETE FROM FORMLAR");
    // Every statement on the form's row names it by its key, never by the name as
    // written: the text goes to a server as it is, where the same collation rule holds.
    TStatementRecorder statements(*FSDM->DB);
    auto form = std::make_unique<TKartForm>();
    // The name must be set before EnsureCreated, since the form's row is looked up and created
    // under the key made from it, for example FCONFIG for FConfig.
    form->setObjectName(name);
    form->EnsureCreated();
    form->show();
    QApplication::processEvents();
    ASSERT_EQ(cell("SELECT COUNT(*) FROM FORMLAR").toInt(), 1);
    EXPECT_EQ(cell("SELECT FORMADI FROM FORMLAR").toString(), key);

    form->resize(700, 500);
    form->btnFormBoyutlariniKaydet->trigger();
    form->AZorunlu->trigger();
    EXPECT_EQ(cell("SELECT WIDTH FROM FORMLAR WHERE FORMADI='" + key + "'").toInt(), 700);
    EXPECT_EQ(cell("SELECT ZORUNLUALAN FROM FORMLAR WHERE FORMADI='" + key + "'").toString(), "KODU,ADI,");
    // The first form is destroyed before the next one is made, so the size and fields checked
    // there can only come from the stored row.
    form.reset();

    // Opened again: the size and the mandatory fields come back, no second row is made.
    auto again = std::make_unique<TKartForm>();
    again->setObjectName(name);
    again->EnsureCreated();
    again->show();
    QApplication::processEvents();
    EXPECT_EQ(again->size(), QSize(700, 500));
    EXPECT_EQ(again->ZorunluAlan, "KODU,ADI,");
    EXPECT_TRUE(again->tGrid->FieldByName("ADI")->Required());
    EXPECT_EQ(cell("SELECT COUNT(*) FROM FORMLAR").toInt(), 1);

    // Deleting the design removes the row under the same key.
    again->AFormSil->trigger();
    EXPECT_EQ(cell("SELECT COUNT(*) FROM FORMLAR").toInt(), 0);
    const QStringList onTheRow = statements.matching("FORMADI *=");
    // The loop below would pass on an empty list, so a minimum number of statements is required
    // first. On failure the whole recording is printed.
    EXPECT_GE(onTheRow.size(), 6) << statements.statements().join("\n").toStdString();
    for (const QString& sql : onTheRow)
        EXPECT_TRUE(sql.contains("FORMADI='" + key + "'") || sql.contains("FORMADI = '" + key + "'") ||
                    sql.contains("FORMADI= '" + key + "'"))
            << sql.toStdString();
}

// FKARTLAR has no lower-case letters, so its name and key are equal; it covers the plain case
// beside the five names with an "i".
INSTANTIATE_TEST_SUITE_P(FormNames, StdDevStoredKeyTest,
                         ::testing::Values("FConfig", "FFormList", "FLangDict", "FSabitler", "FYetkiTDev", "FKARTLAR"));
