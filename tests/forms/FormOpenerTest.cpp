/*
 * Tests the functions that open forms, checking modes, rights, tab handling, saved sizes and
 * recorded captions against a small database. The fixture sets up tables, hooks and global session
 * state before each test and takes them down after it. Openers receive registered test form
 * classes, create the forms from them and hand back a result, while a caller's QPointer shows
 * whether the form is still alive. Where a form runs modally, TOpenerSink answers in place of a
 * user, and its handler is the point at which a test can look at the live form. Tests that change
 * rights or settings directly in the tables must clear the matching cache before the next opener
 * call.
 */
#include "DDSet.h"
#include "FSDM.h"
#include "FormOpener.h"
#include "PasswordDialogs.h"
#include "ProgramValues.h"
#include "PromptDialogs.h"
#include "RecordingMessageSink.h"
#include "SchemaTables.h"
#include "Session.h"
#include "Settings.h"
#include "TestFSDM.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QTabBar>
#include <QTabWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

int g_listForms = 0;   // list forms alive

// A list form over KARTLAR with a page control "PC" of three pages.
class TTestList : public TFormML, public TStdListForm {
public:
    TTestList()
        : TStdListForm(TKind::StdDev)
    {
        // The rights tests expect this title in the refusal text and use it as FORM in USERD, so a
        // change here has to be made there too.
        setWindowTitle(QStringLiteral("Kartlar"));
        ds = new TDDSet(this);
        ds->eTableName = QStringLiteral("KARTLAR");
        auto* pc = new QTabWidget(this);
        // The tests find the page control by this name through findChild.
        pc->setObjectName(QStringLiteral("PC"));
        // The pages get indexes 0, 1 and 2; ModalFormOnItsPage relies on there being a page 2.
        for (const char* page : {"Liste", "Kayıt", "Detay"})
            pc->addTab(new QWidget(pc), QString::fromUtf8(page));
        ++g_listForms;
    }
    // Paired with the increment in the constructor, so a form that was refused, closed or replaced
    // but not destroyed leaves the count above the expected value.
    ~TTestList() override { --g_listForms; }
    TDDSet* ListDataSet() override { return ds; }
    TDDSet* ds = nullptr;
};

// A form without a list dataset or a page control, for the openers' dialog path. Its title appears
// in the expected refusal texts.
class TTestSimple : public TFSimple {
public:
    TTestSimple() { setWindowTitle(QStringLiteral("Kasa Ayarları")); }
};

// Stands for the login, which must open while rights are on and nobody is logged in.
class TTestLogin : public TFSimple {
public:
    TTestLogin()
    {
        setObjectName(QStringLiteral("FLogin"));
        setWindowTitle(QStringLiteral("Giriş"));
    }
};

// Returns a reference to the registered entry. Since a repeated registration keeps the first one,
// each test can call this and gets the same object, which makes comparing addresses valid.
const TFormClass& listClass()
{
    return RegisterFormClass({"TFKartlar", [] { return static_cast<TFormML*>(new TTestList); }});
}
const TFormClass& simpleClass()
{
    return RegisterFormClass({"TFKasaAyar", [] { return static_cast<TFormML*>(new TTestSimple); }});
}
const TFormClass& loginClass()
{
    return RegisterFormClass({"TFLogin", [] { return static_cast<TFormML*>(new TTestLogin); }});
}

// Takes the place of a user in front of a modal form. Dialog runs are counted here and messages in
// the base class, so a test can tell "opened" from "refused with a message".
class TOpenerSink : public TRecordingMessageSink {
public:
    int AnswerDialog(QDialog& dialog) override
    {
        ++dialogs;
        // Without a handler the form is answered with mrOk, so tests that only care whether it
        // opened need not set one.
        return onDialog ? onDialog(dialog) : mrOk;
    }
    std::function<int(QDialog&)> onDialog;
    int dialogs = 0;
};

// Carries out deletions postponed with deleteLater. A closed form may still exist until this runs,
// so tests call it before expecting a QPointer to be null.
void processDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class FormOpener : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These caches and the session outlive a single test, so values left by the one before
        // would otherwise leak into this one.
        ClearSettingCache();
        ClearRightsCache();
        Session() = TSessionValues();
        fx.db().schemaTable("CONFIG");
        // The tables take their columns and key from the program's own definitions, so the tests
        // follow a change of the schema.
        for (const char* name : {"USERD", "FORMLAR"}) {
            const TTableDef* def = FindTableDef(name);
            fx.db().table(def->name, def->columns, {def->key().name});
        }
        // ID counts up by itself, so 'A' becomes 1 and 'B' becomes 2. The filters ID=1 and ID=2 in
        // the tests depend on this order, and ID=99 matches nothing.
        fx.db().table("KARTLAR", {Col("ID", TColumnDef::AutoInc), Col("ADI", TColumnDef::String, 30)}, {"ID"});
        fx.db().exec("INSERT INTO KARTLAR (ADI) VALUES ('A'), ('B')");
        InstallFormOpenerHooks();
        // This code begins the expected refusal texts and is the KODU of the USERD row inserted
        // later.
        fx.sdm().UserG = "KASA";
        // The starting level for tests that are not about rights; those that are lower it to 1 or
        // 0 themselves.
        Program().UserLevel = 4;
    }
    // Remaining forms go first, while the main window and the hooks they were opened with are
    // still in place. Pending deletions run next, so none of them is left for a time when the
    // window is gone and the hooks are reset.
    void TearDown() override
    {
        // The loop runs over a list taken beforehand, so deleting a form does not upset the
        // iteration. The cast passes over the main window and other plain widgets.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<TFormML*>(w))
                delete w;
        processDeletes();
        main.reset();
        FormHooks() = TFormMLHooks();
        ClearSettingCache();
        ClearRightsCache();
        Session() = TSessionValues();
    }
    // Stores one setting by replacing its row. Clearing the cache at the end makes the next read
    // see the new value.
    void setting(const QString& section, const QString& key, const QString& value)
    {
        // A read before may have stored the default: the row is replaced, the cache forgotten.
        fx.db().exec("DELETE FROM CONFIG WHERE PROGNAME='ZEZA' AND SECTIONSTR=? AND KEYNAME=?", {section, key});
        fx.db().exec("INSERT INTO CONFIG (PROGNAME,SECTIONSTR,KEYNAME,VALUESTR) VALUES ('ZEZA',?,?,?)",
                     {section, key, value});
        ClearSettingCache();
    }
    // Gives the tab bar a window to live in; without one EnsureFormTabBar returns nullptr. The
    // fixture owns the window until TearDown.
    QTabBar* makeMainWindow()
    {
        main = std::make_unique<QMainWindow>();
        main->setObjectName("FMain");
        main->show();
        return EnsureFormTabBar();
    }
    // Counts top-level widgets by object name whether visible or not, so a hidden leftover form is
    // found as well.
    int appForms(const QString& name)
    {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->objectName() == name;
        return n;
    }

    // Declared before main, so it is destroyed after it.
    TTestFSDM fx;
    std::unique_ptr<QMainWindow> main;
};

// ------------------------------------------------------------------ names and classes

TEST_F(FormOpener, InstanceNamesAndClasses)
{
    // The leading T is dropped and the rest put in capitals.
    EXPECT_EQ(FormInstanceName("TFDYSec"), "FDYSEC");
    listClass();
    // The lookup ignores case: "tfkartlar" finds the class registered as "TFKartlar".
    EXPECT_EQ(FindFormClass("tfkartlar"), &listClass());
    EXPECT_EQ(FindFormClass("TFYok"), nullptr);
    // A second registration of a name keeps the first.
    EXPECT_EQ(&RegisterFormClass({"TFKartlar", [] { return static_cast<TFormML*>(new TTestSimple); }}), &listClass());
}

// ------------------------------------------------------------------ modes of ShowStdForm

TEST_F(FormOpener, ListModesOnAModalForm)
{
    TOpenerSink sink;
    QPointer<TFormML> v;
    // Values are copied out while the dialog runs, because the form no longer exists once
    // ShowStdForm has returned.
    struct Seen {
        QString filter;
        TDataSetState state = TDataSetState::dsInactive;
        int ap = -1;
        bool modal = false;
        QString name;
        QString adi;
    } seen;
    sink.onDialog = [&](QDialog& d) {
        // A cast to a reference throws when another kind of form arrives, so the handler cannot go
        // on with the wrong one.
        auto& f = dynamic_cast<TTestList&>(d);
        // The field is read only from an open dataset with rows; otherwise adi stays empty.
        seen = {f.ds->eFilter, f.ds->State(), f.AP, f.Modal, f.objectName(),
                f.ds->Active() && !f.ds->IsEmpty() ? f.ds->FieldByName("ADI")->AsString() : QString()};
        // The caller's pointer is set before the form runs, so code inside the form can already
        // rely on it.
        EXPECT_EQ(v.data(), &f);
        EXPECT_EQ(f.OrgEFilter, f.FCSRFilitre);
        return int(mrOk);
    };

    // Mode -1 starts a new record. The filter 1=0 matches no row, so the dataset opens empty and
    // goes straight to insert.
    EXPECT_EQ(ShowStdForm(listClass(), v, -1, "", false), mrOk);
    EXPECT_EQ(seen.filter, "1=0");
    EXPECT_EQ(seen.state, TDataSetState::dsInsert);
    EXPECT_EQ(seen.name, "FKARTLAR");
    EXPECT_TRUE(seen.modal);   // MDI off: every form is modal
    EXPECT_TRUE(v.isNull());
    EXPECT_EQ(g_listForms, 0);

    // Mode 1 edits the record the filter finds: ID=2 is row 'B'.
    EXPECT_EQ(ShowStdForm(listClass(), v, 1, "ID=2", false), mrOk);
    EXPECT_EQ(seen.state, TDataSetState::dsEdit);
    EXPECT_EQ(seen.adi, "B");
    EXPECT_EQ(seen.ap, 1);

    // Mode 2 hands the filter over but leaves the dataset closed.
    EXPECT_EQ(ShowStdForm(listClass(), v, 2, "ADI='A'", true), mrOk);
    EXPECT_EQ(seen.filter, "ADI='A'");
    EXPECT_EQ(seen.state, TDataSetState::dsInactive);
    EXPECT_EQ(seen.ap, 2);
    EXPECT_EQ(sink.count(), 0);
    EXPECT_EQ(g_listForms, 0);
}

TEST_F(FormOpener, ModeOneWithoutTheRecordShowsNothing)
{
    TOpenerSink sink;
    QPointer<TFormML> v;
    // A missing record ends the call with 0 before any dialog runs, and the form already created
    // is destroyed again.
    EXPECT_EQ(ShowStdForm(listClass(), v, 1, "ID=99", false), 0);
    EXPECT_EQ(sink.dialogs, 0);
    ASSERT_EQ(sink.count(), 1);
    EXPECT_EQ(sink.shown[0].kind, TMsgKind::Warning);
    // The warning carries the SELECT that found nothing, including the filter, so the failed
    // search can be read from the message.
    EXPECT_TRUE(sink.shown[0].source.startsWith("Aradığınız kayıt bulunmadı ! (SELECT")) << sink.shown[0].source.toStdString();
    EXPECT_TRUE(sink.shown[0].source.contains("ID=99"));
    EXPECT_EQ(g_listForms, 0);
    EXPECT_TRUE(v.isNull());
}

TEST_F(FormOpener, HandOverAndBranchCondition)
{
    TOpenerSink sink;
    QPointer<TFormML> v;
    QWidget opener;
    QString filter;
    bool modal = false;
    QWidget* sender = nullptr;
    sink.onDialog = [&](QDialog& d) {
        auto& f = dynamic_cast<TTestSimple&>(d);
        filter = f.FCSRFilitre;
        modal = f.Modal;
        sender = f.FCSRSender;
        return int(mrCancel);
    };
    // The branch code goes into the condition with a 0 in front: "4" gives SUBEID=04. Rows with no
    // branch or branch 0 match as well.
    Session().UserSubeID = "4";
    // The dialog's own result comes back unchanged.
    EXPECT_EQ(ShowStdForm(simpleClass(), v, 0, "KODU='X'", true, &opener), mrCancel);
    EXPECT_EQ(filter, "KODU='X'");
    EXPECT_TRUE(modal);
    EXPECT_EQ(sender, &opener);
    EXPECT_EQ(Session().SubeCondition, " (SUBEID=04 OR SUBEID IS NULL OR SUBEID=0) ");
    // With no branch the condition becomes 1=1, which holds for every row and still fits after an
    // AND.
    Session().UserSubeID.clear();
    ShowStdForm(simpleClass(), v, 0, "", true);
    EXPECT_EQ(Session().SubeCondition, " 1=1 ");
}

// ------------------------------------------------------------------ rights

TEST_F(FormOpener, ALevelOneUserWithoutRows)
{
    Program().RightsOn = true;
    Program().UserLevel = 1;
    TOpenerSink sink;
    QPointer<TFormML> v;
    // Mode 0 opens at level 1 although USERD has no row for the user; the same form in mode 1 is
    // refused below.
    EXPECT_EQ(ShowStdForm(listClass(), v, 0, "", false), mrOk);
    EXPECT_EQ(sink.dialogs, 1);
    EXPECT_EQ(sink.count(), 0);

    EXPECT_EQ(ShowStdForm(listClass(), v, 1, "ID=1", false), 0);
    // Still 1 from the first call: the refused form never ran.
    EXPECT_EQ(sink.dialogs, 1);
    ASSERT_EQ(sink.count(), 1);
    EXPECT_EQ(sink.shown[0].kind, TMsgKind::Information);
    EXPECT_EQ(sink.shown[0].source, "KASA Kodlu Grup veya Kullanıcının Kartlar Formunu Açma Yetkisi Yok");
    EXPECT_EQ(g_listForms, 0);
    EXPECT_EQ(appForms("FKARTLAR"), 0);

    // The selection right alone opens a list form in another mode.
    fx.db().exec("INSERT INTO USERD (KODU,FORM,LISTE,SEC) VALUES ('KASA','Kartlar',1,1)");
    // The row was inserted behind the cache's back, so rights looked up earlier have to be
    // forgotten before the next check.
    ClearRightsCache();
    EXPECT_EQ(ShowStdForm(listClass(), v, 1, "ID=1", false), mrOk);
}

TEST_F(FormOpener, RightsOfTheThreeOpeners)
{
    Program().RightsOn = true;
    Program().UserLevel = 1;
    TOpenerSink sink;
    QPointer<TFormML> v;
    // A dialog needs the change right in ShowStdForm and ShowSelectForm.
    EXPECT_EQ(ShowStdForm(simpleClass(), v, 0, "", true), 0);
    EXPECT_EQ(sink.lastText(), "KASA Kodlu Grup veya Kullanıcının Kasa Ayarları Formunu Açma Yetkisi Yok");
    EXPECT_EQ(ShowSelectForm(simpleClass(), v, ""), 0);
    // This text spells Kullanicinin and Acma with plain letters, unlike the one from ShowStdForm,
    // so the two expectations cannot share a string.
    EXPECT_EQ(sink.lastText(), "KASA Kodlu Grup veya Kullanicinin Kasa Ayarları Formunu Acma Yetkisi Yok");
    // ShowModalForm: page 0 the list right, another page the change right.
    EXPECT_EQ(ShowModalForm(simpleClass(), v, 0), mrOk);
    EXPECT_EQ(ShowModalForm(simpleClass(), v, 1), 0);
    // Of the four calls only the one for page 0 opened; the other three each left a message.
    EXPECT_EQ(sink.dialogs, 1);
    EXPECT_EQ(sink.count(), 3);

    // The own message replaces the built one in all three.
    setting("Sistem", "Ozel Yetkiniz Yok Mesajı", "Yöneticinize başvurunuz");
    ClearSettingCache();
    // Only the messages start again from zero. The dialog count runs on, so 1 at the end means
    // none of the next three calls opened a form.
    sink.shown.clear();
    ShowStdForm(simpleClass(), v, 0, "", true);
    ShowSelectForm(simpleClass(), v, "");
    ShowModalForm(simpleClass(), v, 1);
    ASSERT_EQ(sink.count(), 3);
    for (const TMsgRequest& r : sink.shown)
        EXPECT_EQ(r.source, "Yöneticinize başvurunuz");
    EXPECT_EQ(sink.dialogs, 1);
}

TEST_F(FormOpener, NobodyLoggedInIsRefusedExceptTheLogin)
{
    // Rights on, level 0, empty rights code: what the scanner has unless someone logs in.
    Program().RightsOn = true;
    Program().UserLevel = 0;
    // An empty code together with level 0 is the state without a login.
    fx.sdm().UserG.clear();
    TOpenerSink sink;
    QPointer<TFormML> v;
    EXPECT_EQ(ShowModalForm(simpleClass(), v, 0), 0);
    // Even mode 0 of a list form, which a level 1 user may open without rows, is refused here.
    EXPECT_EQ(ShowStdForm(listClass(), v, 0, "", true), 0);
    EXPECT_EQ(sink.dialogs, 0);
    EXPECT_EQ(ShowModalForm(loginClass(), v, 0), mrOk);
    EXPECT_EQ(sink.dialogs, 1);
    // With rights checking off every form opens.
    Program().RightsOn = false;
    // Page 1 needed the change right while checking was on; now the same user gets in.
    EXPECT_EQ(ShowModalForm(simpleClass(), v, 1), mrOk);
}

// ------------------------------------------------------------------ select and modal openers

TEST_F(FormOpener, SelectionForm)
{
    TOpenerSink sink;
    QPointer<TFormML> v;
    QString filter;
    bool secModu = false;
    sink.onDialog = [&](QDialog& d) {
        auto& f = dynamic_cast<TTestList&>(d);
        filter = f.ds->eFilter;
        secModu = f.SecModu && f.Modal;
        // A selection starts on the first page, where the list is.
        EXPECT_EQ(f.findChild<QTabWidget*>("PC")->currentIndex(), 0);
        // Plays the user's choice: a row counts as picked only in the second call, while both
        // calls answer mrOk.
        f.Secildi = filter.contains("ID=2");
        return int(mrOk);
    };
    EXPECT_EQ(ShowSelectForm(listClass(), v, ""), mrOk);
    // An empty filter is replaced by a condition that is true for every row.
    EXPECT_EQ(filter, " 1=1 ");
    EXPECT_TRUE(secModu);
    // The dialog answered mrOk again, but with Secildi set the opener returns 99. Callers can thus
    // tell a picked row from a form merely closed with OK.
    EXPECT_EQ(ShowSelectForm(listClass(), v, "ID=2"), 99);
    EXPECT_EQ(filter, "ID=2");
    EXPECT_TRUE(v.isNull());
    EXPECT_EQ(g_listForms, 0);
}

TEST_F(FormOpener, ModalFormOnItsPage)
{
    TOpenerSink sink;
    QPointer<TFormML> v;
    QWidget opener;
    // No page has index -1, so a handler that never ran would show in the check.
    int page = -1;
    QWidget* sender = nullptr;
    sink.onDialog = [&](QDialog& d) {
        // Read while the dialog runs, which proves the page was chosen beforehand.
        page = d.findChild<QTabWidget*>("PC")->currentIndex();
        sender = dynamic_cast<TFormML&>(d).FCSRSender;
        return int(mrYes);
    };
    EXPECT_EQ(ShowModalForm(listClass(), v, 2, &opener), mrYes);
    EXPECT_EQ(page, 2);
    EXPECT_EQ(sender, &opener);
    EXPECT_EQ(g_listForms, 0);
}

// ------------------------------------------------------------------ MDI re-use and the tab bar

TEST_F(FormOpener, ReuseInMdiModeWithAnotherFilter)
{
    // With MDI on, a form opened with the modal argument false stays open as a tab and the call
    // returns 0 at once.
    Program().MdiOn = true;
    QTabBar* bar = makeMainWindow();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->objectName(), "PCForms");
    EXPECT_TRUE(bar->tabsClosable());
    EXPECT_EQ(bar->height(), 25);
    TOpenerSink sink;

    QPointer<TFormML> first;
    EXPECT_EQ(ShowStdForm(listClass(), first, 0, "ID=1", false), 0);
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(bar->count(), 1);
    EXPECT_EQ(FormOfTab(0), first.data());

    QPointer<TFormML> other;
    ShowStdForm(simpleClass(), other, 0, "", false);
    EXPECT_EQ(bar->count(), 2);
    EXPECT_EQ(FormOfTab(0), other.data());   // new tabs go in front
    EXPECT_EQ(bar->tabText(0), "Kasa Ayarları");

    QPointer<TFormML> again;
    // A second opening of the same class finds the living form, gives it the new filter and
    // reopens its dataset, instead of creating another instance.
    EXPECT_EQ(ShowStdForm(listClass(), again, 0, "ID=2", false), 0);
    EXPECT_EQ(again.data(), first.data());
    EXPECT_EQ(appForms("FKARTLAR"), 1);
    EXPECT_EQ(g_listForms, 1);
    auto* list = dynamic_cast<TTestList*>(first.data());
    EXPECT_EQ(list->ds->eFilter, "ID=2");
    ASSERT_TRUE(list->ds->Active());
    EXPECT_EQ(list->ds->FieldByName("ADI")->AsString(), "B");
    EXPECT_EQ(bar->count(), 2);
    // The list's tab is at 1 because the later form was put in front of it; re-use selects the tab
    // without moving it.
    EXPECT_EQ(bar->currentIndex(), 1);
    EXPECT_EQ(sink.dialogs, 0);

    // Opened modally, the open instance goes first and its tab with it.
    QPointer<TFormML> modal;
    int listsDuringModal = -1;
    sink.onDialog = [&](QDialog&) {
        listsDuringModal = g_listForms;
        return int(mrOk);
    };
    // Pending deletions are not run by the test here, so the old form has to be gone when the call
    // returns. The count of 1 during the dialog shows that old and new did not exist side by side.
    EXPECT_EQ(ShowStdForm(listClass(), modal, 0, "", true), mrOk);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(listsDuringModal, 1);
    EXPECT_EQ(g_listForms, 0);
    EXPECT_EQ(bar->count(), 1);
    EXPECT_EQ(FormOfTab(0), other.data());
}

TEST_F(FormOpener, ReuseChecksTheRightsOfTheNewMode)
{
    Program().MdiOn = true;
    Program().RightsOn = true;
    Program().UserLevel = 1;
    makeMainWindow();
    TRecordingMessageSink sink;
    QPointer<TFormML> v;
    ShowStdForm(listClass(), v, 0, "ID=1", false);
    ASSERT_FALSE(v.isNull());
    auto* list = dynamic_cast<TTestList*>(v.data());
    // The dataset is opened by hand to have a known state, browsing ID=1, that a refused call must
    // leave alone.
    list->ds->eFilter = "ID=1";
    list->ds->Open();

    // Holding only the list right, the open form must not go into edit.
    QPointer<TFormML> again;
    EXPECT_EQ(ShowStdForm(listClass(), again, 1, "ID=2", false), 0);
    EXPECT_EQ(sink.lastText(), "KASA Kodlu Grup veya Kullanıcının Kartlar Formunu Açma Yetkisi Yok");
    // Neither state nor filter may change: the rights have to be checked before the open form is
    // touched.
    EXPECT_EQ(list->ds->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(list->ds->eFilter, "ID=1");

    // With the change right it does.
    Program().UserLevel = 3;
    // The level has changed since the last check, so remembered rights are dropped.
    ClearRightsCache();
    ShowStdForm(listClass(), again, 1, "ID=2", false);
    EXPECT_EQ(again.data(), v.data());
    EXPECT_EQ(list->ds->State(), TDataSetState::dsEdit);
    EXPECT_EQ(list->ds->FieldByName("ADI")->AsString(), "B");
    // Leaves the edit state before TearDown deletes the form.
    list->ds->Cancel();
}

TEST_F(FormOpener, TabsFollowClosesAndDeadForms)
{
    Program().MdiOn = true;
    QTabBar* bar = makeMainWindow();
    TRecordingMessageSink sink;
    QPointer<TFormML> list, simple;
    ShowStdForm(listClass(), list, 0, "", false);
    ShowStdForm(simpleClass(), simple, 0, "", false);
    // The list was opened first and pushed to index 1 by the newer tab, so the close request for 1
    // below is meant for the list.
    ASSERT_EQ(bar->count(), 2);

    // The close button closes the form; its end removes the tab.
    emit bar->tabCloseRequested(1);
    processDeletes();
    EXPECT_TRUE(list.isNull());
    ASSERT_EQ(bar->count(), 1);
    EXPECT_EQ(FormOfTab(0), simple.data());

    // Closing the form directly has to remove its tab just as the close button does.
    simple->close();
    processDeletes();
    EXPECT_TRUE(simple.isNull());
    EXPECT_EQ(bar->count(), 0);

    // A tab whose form went without telling the bar is removed when clicked.
    auto* stray = new QWidget;
    AddFormTab("Serseri", stray);
    AddFormTab("Serseri", stray);   // one tab per form
    ASSERT_EQ(bar->count(), 1);
    delete stray;
    // The tab outlives the plain widget, but asking for its form gives nullptr and not a dangling
    // pointer.
    EXPECT_EQ(FormOfTab(0), nullptr);
    PCFFormShow(0);
    EXPECT_EQ(bar->count(), 0);

    // A click brings a minimized form back.
    auto* live = new QWidget;
    live->setObjectName("FCANLI");
    AddFormTab("Canlı", live);
    live->showMinimized();
    PCFFormShow(0);
    EXPECT_FALSE(live->isMinimized());
    EXPECT_TRUE(live->isVisible());
    // A plain widget's tab does not go with it, as the deleted one above shows, so it is removed
    // before the delete.
    RemoveFormTab(live);
    EXPECT_EQ(bar->count(), 0);
    delete live;
}

TEST_F(FormOpener, TabTextRule)
{
    EXPECT_EQ(FormTabText("Kartlar"), "Kartlar");
    const QString caption = "Stok Kart " + QString("-") + QString(39, QChar('x'));   // "-" is the 11th character
    ASSERT_EQ(caption.size(), 50);
    // The text is cut 19 characters after the dash: 11 up to the dash and 19 behind it make 30.
    EXPECT_EQ(FormTabText(caption), "Stok Kart -" + QString(19, QChar('x')));

    makeMainWindow();
    auto* form = new QWidget;
    form->setWindowTitle("Satış - Günlük Rapor Listesi Detaylı Ekranı");
    AddFormTab(form->windowTitle(), form);
    // The same rule with the dash as 7th character: 7 + 19 = 26 characters, ending in the middle
    // of "Listesi".
    EXPECT_EQ(EnsureFormTabBar()->tabText(0), "Satış - Günlük Rapor Liste");
    SetFormTabCaption("Yeni", form);
    EXPECT_EQ(EnsureFormTabBar()->tabText(0), "Yeni");
    delete form;
}

TEST_F(FormOpener, WithoutAMainWindowThereIsNoBar)
{
    // With no main window the bar is nullptr, and the calls that follow must return quietly
    // without it.
    EXPECT_EQ(EnsureFormTabBar(), nullptr);
    QWidget form;
    AddFormTab("x", &form);
    SelectFormTab(&form);
    RemoveFormTab(&form);
    EXPECT_EQ(FormOfTab(0), nullptr);
}

TEST_F(FormOpener, NavigationBringsTheFormForward)
{
    auto* form = new QWidget;
    form->setObjectName("FKARTLAR");
    QObject sender;
    // The form is found by the sender's name without the "mnu_" in front: "mnu_FKARTLAR" leads to
    // "FKARTLAR".
    sender.setObjectName("mnu_FKARTLAR");
    ShowNavForm(&sender);
    EXPECT_TRUE(form->isVisible());
    delete form;
    ShowNavForm(&sender);   // gone: nothing happens
}

// ------------------------------------------------------------------ shortcuts, sizes, captions

TEST_F(FormOpener, StandardFormShortcut)
{
    QAction item("Yeni");
    item.setToolTip("Yeni kayıt");
    // No shortcut has been set yet, so the action must stay as it was, tooltip included.
    ApplyStdFormShortcut(&item);
    EXPECT_TRUE(item.shortcut().isEmpty());
    EXPECT_EQ(item.toolTip(), "Yeni kayıt");

    ClearSettingCache();
    setting("Sistem", "Standart Form Yeni Kısayolu", "Ctrl+N");
    ApplyStdFormShortcut(&item);
    EXPECT_EQ(item.shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    // The shortcut is added to the existing tooltip in brackets, so the user sees both.
    EXPECT_EQ(item.toolTip(), "Yeni kayıt (Ctrl+N)");
}

TEST_F(FormOpener, FormSizesAreSaved)
{
    // The name is in small letters on purpose: saving must find this row regardless of case and
    // update it, keeping the caption, instead of adding a second one.
    fx.db().exec("INSERT INTO FORMLAR (FORMADI,WIDTH,CAPTION) VALUES ('tfsifregir',1,'kalır')");
    TFSifreGir f;
    f.setGeometry(30, 40, 400, 150);
    FormBoyutlariniKaydet(&f);
    auto rows = fx.db().company().OpenQuery("SELECT FORMADI,WSTATE,WIDTH,HEIGHT,CAPTION FROM FORMLAR");
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, 0).toString(), "tfsifregir");
    // A window in its normal state is stored as 0.
    EXPECT_EQ(rows.value(0, 1).toInt(), 0);
    EXPECT_EQ(rows.value(0, 2).toInt(), 400);
    EXPECT_EQ(rows.value(0, 3).toInt(), 150);
    EXPECT_EQ(rows.value(0, 4).toString(), "kalır");

    TFSifreD d;
    d.resize(320, 280);
    // This class has no row yet, so saving inserts one under the class name.
    FormBoyutlariniKaydet(&d);
    rows = fx.db().company().OpenQuery("SELECT WIDTH,HEIGHT FROM FORMLAR WHERE FORMADI='TFSifreD'");
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, 0).toInt(), 320);
    EXPECT_EQ(rows.value(0, 1).toInt(), 280);

    // Through the close hook of the base forms (dialogs keep no sizes).
    setting("StdForm", "Form Boyutlarını Otomatik Kaydet", "1");
    // Created on the heap because closing it deletes it; the QPointer shows that this happened.
    QPointer<TFBilgiSor> closing = new TFBilgiSor;
    closing->EnsureCreated();
    closing->show();
    closing->close();
    processDeletes();
    rows = fx.db().company().OpenQuery("SELECT WIDTH,HEIGHT FROM FORMLAR WHERE FORMADI='TFBilgiSor'");
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_TRUE(closing.isNull());
    // The test sets no size here, so 361 by 177 are the form's own measurements, and a change of
    // its layout has to be followed here.
    EXPECT_EQ(rows.value(0, 0).toInt(), 361);
    EXPECT_EQ(rows.value(0, 1).toInt(), 177);
}

TEST_F(FormOpener, DialogCaptionsAreRecorded)
{
    setting("Sistem", "Form Adı Kaydet Modu", "1");
    TOpenerSink sink;
    QPointer<TFormML> v;
    ShowStdForm(simpleClass(), v, 0, "", true);
    // Opened modally like the first form, yet its caption must be absent from the file: only the
    // dialog form is recorded.
    ShowStdForm(listClass(), v, 0, "", true);
    QFile f(fx.appDir() + "Users.Cfg");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The whole content is compared, so a second entry or another line ending than CR LF fails.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "Kasa Ayarları\r\n");
}

} // namespace
