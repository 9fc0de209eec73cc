// The record and detail pages of the standard ADO form over a real embedded database:
// the automatic record page, saving and cancelling there, the detail page with its
// title, balance and buttons, and the Enter key at the end of a detail row.
#include "Abort.h"
#include "DDSet.h"
#include "FormOpener.h"
#include "IniFile.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "Settings.h"
#include "StdAdo.h"
#include "StdAdoRecordControls.h"
#include "StdDevFixture.h"
#include "TestFSDM.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Drives a small customer form through its three pages: 0 the list, 1 the record, 2 the detail.
// The constructor sets tables, order and the master link; FormCreate then ties the detail to one
// of two grids and, if asked, builds the record page. Tests mostly call the click handlers
// directly, then compare the form's state with what a separate query finds in the database. SetUp
// fills the tables and the global Program() values before a form is created, because forms work
// from both.
class TCariAdo : public TFStdAdo {
public:
    TCariAdo(const QString& table, bool withDetail, bool autoRecord, bool recordDetail = false)
        : m_autoRecord(autoRecord), m_recordDetail(recordDetail)
    {
        // The object name also names the layout file: eight letters, so it is Tnm/FCARIADO.tnm,
        // which later tests read and change.
        setObjectName("FCARIADO");
        setWindowTitle("Cariler");
        tDBG->eTableName = table;
        tDBG->eOrder = "KODU";
        if (withDetail) {
            // The form is the parent and deletes the dataset with itself.
            tHar = new TDDSet(this);
            tHar->setObjectName("tHar");
            tHar->eTableName = "CARIHAR";
            tHar->eOrder = "HARID";
            // The token takes the value of the master's current row, so on C1 the detail holds the
            // C1 rows and nothing else. It relies on the master source set on the next line.
            tHar->eMasterDetayFilter = "KODU = :KODU";
            tHar->SetMasterSource(tDBG);
        }
    }
    // The base class runs first and the record page is built last, after the detail has its grid.
    // On RDBD the rows belong to the record page; on DBD they get a detail page of their own.
    void FormCreate() override
    {
        TFStdAdo::FormCreate();
        if (tHar && m_recordDetail)
            RDBD->SetDataSet(tHar);
        else if (tHar)
            DBD->SetDataSet(tHar);
        if (m_autoRecord)
            RFOlustur();
    }
    // Stays null when the form is made without a detail; FormCreate tests it before binding a
    // grid.
    TDDSet* tHar = nullptr;

private:
    // Both flags are kept from the constructor because FormCreate, which uses them, takes no
    // arguments.
    bool m_autoRecord;
    bool m_recordDetail;
};

class StdAdoPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings cached during an earlier test would otherwise be answered here in place of this
        // test's own.
        ClearSettingCache();
        CreateFormTables(t.db());
        t.db().table("CARI",
                     {Col("KODU", TColumnDef::String, 10), Col("ADI", TColumnDef::String, 30),
                      Col("AKTIF", TColumnDef::Bit), Col("LIMITI", TColumnDef::Float), Col("TARIH", TColumnDef::DateTime),
                      Col("NOTLAR", TColumnDef::String, 50)},
                     {"KODU"});
        // TARIH and NOTLAR are left null. C1 is active and C2 is not, so moving between them
        // changes the check box as well as the name.
        t.db().exec("INSERT INTO CARI (KODU, ADI, AKTIF, LIMITI) VALUES ('C1', 'Ali', 1, 100), ('C2', 'Veli', 0, 50)");
        t.db().table("CARIHAR",
                     {Col("HARID", TColumnDef::AutoInc), Col("KODU", TColumnDef::String, 10), Col("BORC", TColumnDef::Float),
                      Col("ALACAK", TColumnDef::Float)},
                     {"HARID"});
        // HARID is left out and numbered by the database. C1 has a debit of 100 and a credit of
        // 30, which gives the balance of 70 expected on the detail page.
        t.db().exec("INSERT INTO CARIHAR (KODU, BORC, ALACAK) VALUES ('C1', 100, 0), ('C1', 0, 30), ('C2', 5, 0)");
        // Program() outlives a test, and one test below turns the rights on and lowers the level,
        // so the values are set again each time.
        Program().RightsOn = false;
        Program().UserLevel = 5;
        Program().StdRowCount = "1000";
    }
    // Creates the form before showing it and lets pending events run, so the layout is settled
    // when the caller looks. The caller owns the form. Record detail and selection mode cannot be
    // passed, so tests needing those build the form themselves.
    std::unique_ptr<TCariAdo> shown(const QString& table, bool withDetail, bool autoRecord)
    {
        auto f = std::make_unique<TCariAdo>(table, withDetail, autoRecord);
        f->EnsureCreated();
        f->show();
        QApplication::processEvents();
        return f;
    }
    // Returns the first column of the first row. It queries the database and not the form's
    // dataset, so an edit that has not been posted does not show.
    QString company(const QString& sql) { return t.db().company().OpenQuery(sql).value(0, 0).toString(); }

    TTestFSDM t;
    TRecordingMessageSink sink;
};

TEST_F(StdAdoPagesTest, AutomaticRecordPageLayout)
{
    // Rows are centred on a 400-pixel page from the number of fields; four fields or
    // fewer leave the form without a record page.
    t.db().table("CARI5", {Col("KODU", TColumnDef::String, 10), Col("A", TColumnDef::String, 5),
                           Col("B", TColumnDef::String, 5), Col("C", TColumnDef::String, 5),
                           Col("D", TColumnDef::String, 5)});
    t.db().table("CARI4", {Col("KODU", TColumnDef::String, 10), Col("A", TColumnDef::String, 5),
                           Col("B", TColumnDef::String, 5), Col("C", TColumnDef::String, 5)});
    struct Case {
        const char* table;
        bool page;
        // The expected values fit half of what 400 leaves after 12.5 pixels a field: six fields
        // give (400 - 75) / 2 = 162.5, expected as 162, and five give 168.75, expected as 169.
        int firstY;
        const char* second;   // the label of the second field
    };
    for (const Case& c : {Case{"CARI", true, 162, "LADI"}, Case{"CARI5", true, 169, "LA"}, Case{"CARI4", false, 0, ""}}) {
        auto f = shown(c.table, false, true);
        // Checked before the page is touched; for CARI4 the loop then moves on, which is why its
        // firstY and second hold only fillers.
        ASSERT_EQ(f->TSR != nullptr, c.page) << c.table;
        if (!c.page)
            continue;
        QWidget* body = f->SCB->widget();
        auto* first = body->findChild<QLabel*>("LKODU");
        ASSERT_TRUE(first) << c.table;
        // The label ends at 15 + 110 = 125, the x position at which the field's control begins, as
        // the check box below shows.
        EXPECT_EQ(first->geometry(), QRect(15, c.firstY, 110, 21)) << c.table;
        EXPECT_EQ(first->text(), "KODU ");
        // Two fields to a row: the third starts the next one.
        auto* second = body->findChild<QLabel*>(c.second);
        ASSERT_TRUE(second) << c.table;
        EXPECT_EQ(second->pos(), QPoint(275, c.firstY)) << c.table;
        if (QString(c.table) == "CARI") {
            // The third field is at the left edge again, one row lower: 162 + 25 = 187.
            EXPECT_EQ(body->findChild<QLabel*>("LAKTIF")->pos(), QPoint(15, 187));
            // A Bit field gets a check box, named with DBC and the field name, where a text field
            // gets an edit named with DBE.
            auto* check = body->findChild<TDBFieldCheck*>("DBCAKTIF");
            ASSERT_TRUE(check);
            EXPECT_EQ(check->geometry(), QRect(125, 187, 100, 21));
        }
    }
}

TEST_F(StdAdoPagesTest, RecordPageAddsChangesAndCancels)
{
    auto f = shown("CARI", false, true);
    ASSERT_TRUE(f->TSR);
    auto* kodu = f->SCB->widget()->findChild<TDBFieldEdit*>("DBEKODU");
    auto* adi = f->SCB->widget()->findChild<TDBFieldEdit*>("DBEADI");
    auto* aktif = f->SCB->widget()->findChild<TDBFieldCheck*>("DBCAKTIF");
    ASSERT_TRUE(kodu && adi && aktif);
    // Stands in for the keyboard. setText clears the modified flag and does not emit
    // editingFinished, so the flag has to be set after the text and the signal sent last.
    auto type = [](TDBFieldEdit* e, const QString& text) {
        e->setText(text);
        e->setModified(true);
        emit e->editingFinished();
    };

    f->NewRecClick();
    EXPECT_EQ(f->ActivePage(), 1);
    EXPECT_EQ(f->IslemMode, "EKLE");
    EXPECT_EQ(f->Panel1->text(), "Cariler");
    type(kodu, "C9");
    type(adi, "Yeni");
    aktif->setChecked(true);
    EXPECT_TRUE(f->BtnKaydetClick());
    EXPECT_EQ(f->ActivePage(), 0);
    // Name and check box are read in one string, so this proves that both controls reached the
    // same stored row.
    EXPECT_EQ(company("SELECT ADI || '/' || AKTIF FROM CARI WHERE KODU='C9'"), "Yeni/1");

    // A change shows the row's values and is dropped by "Vazgeç".
    ASSERT_TRUE(f->tDBG->Locate("KODU", {"C1"}));
    f->EditRecClick();
    EXPECT_EQ(f->ActivePage(), 1);
    EXPECT_EQ(adi->text(), "Ali");
    EXPECT_TRUE(aktif->isChecked());
    // Index 1 is ADI, the second column of the table. OldRecord holds the row as it was before the
    // change typed next.
    EXPECT_EQ(f->OldRecord.value(1).toString(), "Ali");
    type(adi, "Değişti");
    EXPECT_EQ(f->tDBG->State(), TDataSetState::dsEdit);
    f->BtnVazgecClick();
    EXPECT_EQ(f->ActivePage(), 0);
    // The cancel has to undo two things: the stored row must be unchanged here, and the box must
    // show the old name again on the line after.
    EXPECT_EQ(company("SELECT ADI FROM CARI WHERE KODU='C1'"), "Ali");
    EXPECT_EQ(adi->text(), "Ali");

    // Escape on the record page of a list form goes back to the list; the form stays.
    f->SetActivePage(1);
    // The event is handed straight to the form's key handler, so the result does not depend on
    // which control has the focus.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(f->FormKeyDown(&escape));
    EXPECT_EQ(f->ActivePage(), 0);
    EXPECT_TRUE(f->isVisible());

    // Moving in the list moves the record controls with it.
    ASSERT_TRUE(f->tDBG->Locate("KODU", {"C2"}));
    EXPECT_EQ(adi->text(), "Veli");
    EXPECT_FALSE(aktif->isChecked());
}

// A record page's box over a field nobody writes (the counter) is read-only; the first
// value typed into an empty dataset appends its row; the boxes follow the row shown.
TEST_F(StdAdoPagesTest, RecordBoxesGuardTheCounterAndAppendIntoAnEmptyDataset)
{
    // The rows from SetUp would keep the dataset from being empty, which is the case under test.
    t.db().exec("DELETE FROM CARIHAR");
    TDDSet har;
    har.eTableName = "CARIHAR";
    har.eOrder = "HARID";
    har.Open();
    // Declared after the dataset, so the page and the boxes it owns are destroyed first, while the
    // dataset they refer to still exists.
    QWidget page;
    auto* id = new TDBFieldEdit(&har, "HARID", &page);
    auto* kodu = new TDBFieldEdit(&har, "KODU", &page);
    EXPECT_TRUE(id->isReadOnly());
    EXPECT_FALSE(kodu->isReadOnly());
    kodu->setText("C1");
    kodu->setModified(true);
    emit kodu->editingFinished();
    // Nobody called Append: leaving the box with a new value was enough to start the row.
    EXPECT_EQ(har.State(), TDataSetState::dsInsert);
    EXPECT_EQ(har.FieldByName("KODU")->AsString(), "C1");
    har.Post();
    har.Append();
    // The box must not keep "C1" from the row before, or that text could be taken for the new
    // row's value.
    EXPECT_EQ(kodu->text(), "");
    har.FieldByName("KODU")->SetAsString("C2");
    har.Post();
    ASSERT_TRUE(har.Locate("KODU", {"C1"}));
    EXPECT_EQ(kodu->text(), "C1");
    // One row came from the box and one from the field, and neither was stored twice.
    EXPECT_EQ(company("SELECT COUNT(*) FROM CARIHAR"), "2");
}

TEST_F(StdAdoPagesTest, OpenedForOneRecordStartsOnTheRecordPageAndClosesWithOkAfterTheSave)
{
    // Static, so the class is registered once however often this line runs. The factory makes a
    // form with a record page and no detail.
    static const TFormClass& cari =
        RegisterFormClass({"TCariAdoKayit", [] { return static_cast<TFormML*>(new TCariAdo("CARI", false, true)); }});
    // Takes the place of the person at the dialog: AnswerDialog gets the form, runs the test's
    // steps on it and returns its modal result. Another dialog, or no answer set, gives 0.
    struct TAnswer : TRecordingMessageSink {
        std::function<int(TCariAdo&)> answer;
        int AnswerDialog(QDialog& d) override
        {
            auto* f = dynamic_cast<TCariAdo*>(&d);
            return f && answer ? answer(*f) : 0;
        }
    } dialogs;
    struct Case {
        int mode;
        const char* filter;
        const char* islem;
        const char* oldName;   // OldRecord of ADI
    };
    // Mode 1 with a filter opens the existing C2 for change; mode -1 with an empty filter starts a
    // new record, so its old name is empty.
    for (const Case& c : {Case{1, "KODU='C2'", "YENILE", "Veli"}, Case{-1, "", "EKLE", ""}}) {
        QString islem, old;
        int page = -1;
        // The form is looked at in here and the findings are copied out, because it may no longer
        // exist once ShowStdForm returns. The function is set anew in each pass, as it refers to
        // that pass's variables.
        dialogs.answer = [&](TCariAdo& f) {
            page = f.ActivePage();
            islem = f.IslemMode;
            old = f.OldRecord.value(1).toString();
            // Only a new record needs a key; C2 keeps the one it has.
            if (f.tDBG->State() == TDataSetState::dsInsert)
                f.tDBG->FieldByName("KODU")->SetAsString("C7");
            f.tDBG->FieldByName("ADI")->SetAsString("Kayıt");
            f.BtnKaydet->click();
            return f.ModalResult();
        };
        // A new pointer for each case, so the second opening does not start from the first one's
        // form.
        QPointer<TFormML> instance;
        EXPECT_EQ(ShowStdForm(cari, instance, c.mode, c.filter, true), int(mrOk)) << c.mode;
        EXPECT_EQ(page, 1) << c.mode;
        EXPECT_EQ(islem, QString(c.islem)) << c.mode;
        EXPECT_EQ(old, QString(c.oldName)) << c.mode;
        // The caller learns the key of the saved record through this global: C2 after the change,
        // C7 after the addition.
        EXPECT_EQ(Program().SelectedRecordValue, c.mode == 1 ? "C2" : "C7") << c.mode;
    }
    // Counted after both passes: C2 renamed and C7 added make two.
    EXPECT_EQ(company("SELECT COUNT(*) FROM CARI WHERE ADI='Kayıt'"), "2");
}

TEST_F(StdAdoPagesTest, RecordDetailRowsFollowTheirNewHeader)
{
    auto f = std::make_unique<TCariAdo>("CARI", true, true, true);
    f->EnsureCreated();
    f->show();
    QApplication::processEvents();
    ASSERT_TRUE(f->TSR);
    EXPECT_FALSE(f->tHar->Active()) << "the record detail is open only on the record page";
    {
        // Opening the form has already written this file. The columns follow the table's field
        // order, so the first, HARID, gets the edit button and the second, KODU, is the one opened
        // automatically.
        TIniFile ini(QString(t.appDir()) + "Tnm/FCARIADO.tnm");
        EXPECT_EQ(ini.ReadSection("Record Form Detay Alanlar"), QStringList({"HARID", "KODU", "BORC", "ALACAK"}));
        EXPECT_EQ(ini.ReadString("Record Form Detay Parametreleri", "Edit Buton Kolonu"), "HARID");
        EXPECT_EQ(ini.ReadString("Record Form Detay Parametreleri", "Otomatik Acilacak Kolon"), "KODU");
    }
    f->NewRecClick();
    EXPECT_EQ(f->ActivePage(), 1);
    EXPECT_TRUE(f->tHar->Active());
    EXPECT_TRUE(f->RDBD->isVisibleTo(f.get()));
    f->tDBG->FieldByName("KODU")->SetAsString("C5");
    f->tDBG->FieldByName("ADI")->SetAsString("Beş");
    // Entering the rows saves the new header first and keeps it in edit.
    f->RDBDEnter();
    EXPECT_EQ(f->tDBG->State(), TDataSetState::dsEdit);
    EXPECT_EQ(company("SELECT ADI FROM CARI WHERE KODU='C5'"), "Beş");
    // No Post is called in the loop, so the row with 20 is still being entered when the delete
    // below takes it. The row with 10 has to survive, as the last query shows.
    for (double borc : {10.0, 20.0}) {
        f->tHar->Append();
        f->tHar->FieldByName("KODU")->SetAsString("C5");
        f->tHar->FieldByName("BORC")->SetAsFloat(borc);
    }
    // "Satır Sil" takes the current row after the question.
    f->SatirSil();
    // Asking is not enough: the sink's answer lets the deletion go on, which the stored rows
    // confirm at the end.
    EXPECT_TRUE(sink.lastText().startsWith("Seçili Satır Silinecektir"));
    // Possible without another edit call, because the header was left in edit when the rows were
    // entered.
    f->tDBG->FieldByName("ADI")->SetAsString("Beş A.Ş.");
    f->BtnKaydetClick();
    EXPECT_EQ(f->ActivePage(), 0);
    EXPECT_EQ(company("SELECT ADI FROM CARI WHERE KODU='C5'"), "Beş A.Ş.");
    // GROUP_CONCAT would list a second value if the row of 20 were still there, so the single
    // "10.0" shows both that one row was kept and that the other is gone.
    EXPECT_EQ(company("SELECT GROUP_CONCAT(BORC) FROM CARIHAR WHERE KODU='C5'"), "10.0");
    EXPECT_FALSE(f->tHar->Active()) << "closed again: it was not open before";
}

TEST_F(StdAdoPagesTest, DetailPageTitleBalanceAndButtons)
{
    // Opened and destroyed only to have the layout file written; the test then changes that file
    // before the opening it examines.
    shown("CARI", true, false).reset();
    {
        TIniFile ini(QString(t.appDir()) + "Tnm/FCARIADO.tnm");
        // The first opening wrote the detail columns from the detail's fields.
        EXPECT_EQ(ini.ReadSection("Detay Alanlar"), QStringList({"HARID", "KODU", "BORC", "ALACAK"}));
        // KODU is a field and YOK is not. An unknown token is replaced by nothing while the spaces
        // around it stay, hence the two spaces in the title expected below.
        ini.WriteString("Başlık", "Detay Başlığı", "Cari :KODU :YOK hareketleri");
    }
    auto f = shown("CARI", true, false);
    ASSERT_TRUE(f->TSD);
    EXPECT_FALSE(f->TSR) << "no record controls: no record page";
    ASSERT_TRUE(f->tDBG->Locate("KODU", {"C1"}));
    f->BtnDetayClick();
    EXPECT_EQ(f->ActivePage(), 2);
    EXPECT_EQ(f->Panel1->text(), "Cari C1  hareketleri");
    ASSERT_TRUE(f->tHar->Active());
    EXPECT_EQ(f->tHar->RecordCount(), 2);
    EXPECT_TRUE(f->DBakiye->text().contains("Bakiye")) << f->DBakiye->text().toStdString();
    // 100 - 30 = 70. Only the digits are looked for, so the number format around them does not
    // matter.
    EXPECT_TRUE(f->DBakiye->text().contains("70")) << f->DBakiye->text().toStdString();

    // A new detail row left with changes is saved after the question.
    f->BtnAddClick();
    f->tHar->FieldByName("KODU")->SetAsString("C1");
    f->tHar->FieldByName("BORC")->SetAsFloat(7);
    // Called directly in place of the focus leaving the grid; the row being entered is then
    // posted, which takes C1 from two rows to three.
    f->DBDExit();
    EXPECT_EQ(f->tHar->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(company("SELECT COUNT(*) FROM CARIHAR WHERE KODU='C1'"), "3");

    // Delete after the count question.
    ASSERT_TRUE(f->tHar->Locate("BORC", {7.0}));
    // The test marks no row, so the current one, found by its amount of 7, is the one counted in
    // the question.
    f->BitBtn4Click();
    EXPECT_EQ(f->IslemMode, "SIL");
    EXPECT_EQ(company("SELECT COUNT(*) FROM CARIHAR WHERE KODU='C1'"), "2");
    EXPECT_TRUE(sink.shown.last().text.startsWith("1 Adet Seçili Kayıt Silinecektir"));

    // "Kapat" goes back to the list of a form opened on it, and the detail is closed.
    f->BitBtn1Click();
    EXPECT_EQ(f->ActivePage(), 0);
    EXPECT_FALSE(f->tHar->Active());
    EXPECT_EQ(f->Panel1->text(), "Cariler");
}

// Opened to choose a record: the detail page's " Se&ç " chooses the record whose rows it
// shows, by a click as a person makes it; out of selection mode it chooses nothing.
TEST_F(StdAdoPagesTest, TheDetailSelectButtonChoosesTheShownRecord)
{
    for (const bool choosing : {true, false}) {
        // The first pass leaves "C2" in this global; uncleared, it would make the second pass look
        // as if a record had been chosen.
        Program().SelectedRecordValue.clear();
        auto f = std::make_unique<TCariAdo>("CARI", true, false);
        // Set before the form is created, which is why shown() is not used here.
        f->SecModu = choosing;
        f->EnsureCreated();
        f->show();
        QApplication::processEvents();
        ASSERT_TRUE(f->tDBG->Locate("KODU", {"C2"}));
        f->BtnDetayClick();
        ASSERT_EQ(f->ActivePage(), 2);
        // The button is on in both modes; the mode decides only what a click does. Without this
        // check a disabled button would ignore click() and the second pass would succeed for the
        // wrong reason.
        ASSERT_TRUE(f->BitBtn5->isEnabled());
        f->BitBtn5->click();
        EXPECT_EQ(f->Secildi, choosing);
        EXPECT_EQ(Program().SelectedRecordValue, choosing ? "C2" : "") << choosing;
        // 99 is the modal result of a choice; out of selection mode the result stays 0.
        EXPECT_EQ(f->ModalResult(), choosing ? 99 : 0) << choosing;
    }
    // Without the right to choose, the button is off like the list's.
    t.db().schemaTable("USERD");
    Program().RightsOn = true;
    Program().UserLevel = 1;
    auto f = shown("CARI", true, false);
    EXPECT_FALSE(f->SelectRec->isEnabled());
    EXPECT_FALSE(f->BitBtn5->isEnabled());
}

// Leaving the form (its window losing the focus) leaves no tab of the open-window bar
// current.
TEST_F(StdAdoPagesTest, LeavingTheFormClearsTheOpenWindowBarsChoice)
{
    // Declared before the form, so the form is destroyed first and the main window last.
    QMainWindow main;
    main.setObjectName("FMain");
    main.show();
    ASSERT_TRUE(EnsureFormTabBar());
    auto f = shown("CARI", false, false);
    AddFormTab("Cariler", f.get());
    SelectFormTab(f.get());
    ASSERT_EQ(SelectedFormTab(), 0);
    QEvent deactivate(QEvent::WindowDeactivate);
    // sendEvent delivers at once and does not take ownership, so an event on the stack will do and
    // no real change of focus is needed.
    QApplication::sendEvent(f.get(), &deactivate);
    EXPECT_EQ(SelectedFormTab(), -1);
    // Taken out while the form still exists, so the bar is not left with a tab for a destroyed
    // window.
    RemoveFormTab(f.get());
}

TEST_F(StdAdoPagesTest, EnterAtTheEndOfADetailRowAppendsUnlessReadOnly)
{
    for (bool readOnly : {false, true}) {
        // This first opening creates the layout file. The setting is then written through a
        // temporary that is gone by the end of its statement, before the second opening reads it.
        shown("CARI", true, false).reset();
        TIniFile(QString(t.appDir()) + "Tnm/FCARIADO.tnm")
            .WriteString("Genel", "Detay Listeden Bilgi Girilemesin", readOnly ? "1" : "0");
        auto f = shown("CARI", true, false);
        ASSERT_TRUE(f->tDBG->Locate("KODU", {"C1"}));
        f->BtnDetayClick();
        QTableView* view = f->DBD->View();
        const int last = f->DBD->Model()->columnCount() - 1;
        view->setCurrentIndex(f->DBD->Model()->index(0, last));
        f->GridEnter(f->DBD);
        // The cursor returns to the first column in both cases; the setting decides only whether a
        // new row is begun.
        EXPECT_EQ(view->currentIndex().column(), 0) << readOnly;
        EXPECT_EQ(f->tHar->State() == TDataSetState::dsInsert, !readOnly) << readOnly;
        if (!readOnly)
            f->tHar->Cancel();
        // The second pass starts without a layout file, so nothing stored in the first can affect
        // it.
        QDir(QString(t.appDir()) + "Tnm").removeRecursively();
    }
}

TEST_F(StdAdoPagesTest, DetailTitleTokens)
{
    auto f = shown("CARI", true, false);
    // Changed behind the form's back, so the dataset has to be closed and opened again before it
    // shows the new name.
    t.db().exec("UPDATE CARI SET ADI='A:B' WHERE KODU='C2'");
    f->Filitrele();
    f->tDBG->Close();
    f->tDBG->Open();
    ASSERT_TRUE(f->tDBG->Locate("KODU", {"C2"}));
    struct Case {
        const char* title;
        const char* expected;
    };
    // The value "A:B" holds a colon itself and must come out unchanged: text put in for a token is
    // not searched for tokens again. A title without tokens passes through as it is.
    for (const Case& c : {Case{"Cari :KODU detay", "Cari C2 detay"}, Case{":ADI", "A:B"},
                          Case{"x :YOK y", "x  y"}, Case{"Düz başlık", "Düz başlık"}}) {
        f->CTSD = c.title;
        EXPECT_EQ(f->CTSD_Olustur(), QString(c.expected)) << c.title;
    }
}

} // namespace
