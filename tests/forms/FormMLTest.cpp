/*
 * Tests the form base class TFormML and the dialog TFSimple with real Qt widgets, sending key,
 * mouse and close events and checking what the form did. The test forms write their handler calls
 * to the shared g_log, so a test can compare the order of create, show, close and destroy.
 * Services a form would call, such as the tab bar, password prompt or dictionary editor, are
 * replaced through FormHooks() with lambdas that count or record. The base fixture saves the
 * Program() values and puts them back afterwards; one derived fixture answers the relabel prompt,
 * another supplies a database for settings and rights.
 */
#include "AppPaths.h"
#include "ConfirmMsgForm.h"
#include "DDSet.h"
#include "FSDM.h"
#include "FormML.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "Settings.h"
#include "StatusText.h"
#include "TestFSDM.h"
#include "TextHelpers.h"
#include "Translate.h"
#include "PasswordDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QShortcut>
#include <QFile>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Handler calls of the test forms in the order they ran. All forms of a test share it, so a test
// that creates several must clear it or expect their entries mixed.
QStringList g_log;

// deleteLater() only posts an event, and the tests run no event loop of their own between steps.
// Delivering the deferred deletes here makes a closed form really go away, so that a QPointer to
// it can be checked at once.
void FlushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Sends a key the way the window system does: to the focused control of the form.
void SendKey(QWidget* form, QEvent::Type type, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // focusWidget() gives the form's focus child even while the window is not active, so the tests
    // do not depend on the desktop giving them focus. With no focus child the form itself gets the
    // key.
    QWidget* target = form->focusWidget() ? form->focusWidget() : form;
    QKeyEvent event(type, key, mods);
    QCoreApplication::sendEvent(target, &event);
}

// Press without a release. The Ctrl+Alt shortcuts are tested with KeyRelease through SendKey
// instead, so choosing the wrong helper tests a different handler.
void Press(QWidget* form, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    SendKey(form, QEvent::KeyPress, key, mods);
}

// Sends just the press, with no release, so a check box is not toggled by a completed click.
// sendEvent() is synchronous: a prompt opened by the click has been answered by the time this
// returns.
void CtrlShiftClick(QWidget* control)
{
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, control->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::sendEvent(control, &press);
}

// A small form with a label, an editor, a check box and a button; its handlers log
// after the base handlers have run.
class TTestForm : public TFormML {
public:
    TTestForm()
    {
        setWindowTitle(QStringLiteral("Test Formu"));
        auto* layout = new QVBoxLayout(this);
        name = new QLabel(QStringLiteral("Adı"), this);
        edit = new QLineEdit(this);
        check = new QCheckBox(QStringLiteral("Aktif"), this);
        button = new QPushButton(QStringLiteral("Ara"), this);
        for (QWidget* w : {static_cast<QWidget*>(name), static_cast<QWidget*>(edit), static_cast<QWidget*>(check),
                           static_cast<QWidget*>(button)})
            layout->addWidget(w);
    }
    void FormCreate() override
    {
        // The base runs first so that the handles already exist when their number is logged, which
        // gives "create nodes=8".
        TFormML::FormCreate();
        g_log << QStringLiteral("create nodes=%1").arg(FNodes.size());
    }
    void FormShow() override
    {
        TFormML::FormShow();
        g_log << QStringLiteral("show ") + windowTitle();
    }
    void FormClose(TCloseAction& Action) override
    {
        // The base may change Action, so it is logged afterwards: "close free=1" means the form is
        // to be freed, "close free=0" means any other action.
        TFormML::FormClose(Action);
        g_log << QStringLiteral("close free=%1").arg(Action == TCloseAction::caFree);
    }
    void FormDestroy() override
    {
        TFormML::FormDestroy();
        g_log << QStringLiteral("destroy");
    }

    QLabel* name;
    QLineEdit* edit;
    QCheckBox* check;
    QPushButton* button;
};

// Answers to the class name of the standard list form, as the list forms will.
class TStdDevLike : public TTestForm {
public:
    // Written by hand because the class has no Q_OBJECT. QObject::inherits() asks this method, so
    // the form passes a check by class name while metaObject() still reports the base class.
    void* qt_metacast(const char* name) override
    {
        if (name && std::strcmp(name, "TFStdDev") == 0)
            return this;
        return TTestForm::qt_metacast(name);
    }
};

// A dialog with three editors, a data-aware editor and a data-aware grid.
class TTestDialog : public TFSimple {
public:
    TTestDialog()
    {
        setWindowTitle(QStringLiteral("Kasa Açılış"));
        auto* layout = new QVBoxLayout(Panel3);
        // Walks over the addresses of the members so that the loop can fill them. The creation
        // order is also the tab order that the Enter tests rely on: e1, e2, e3, dbEdit, grid.
        for (QLineEdit** e : {&e1, &e2, &e3}) {
            *e = new QLineEdit(Panel3);
            layout->addWidget(*e);
        }
        dbEdit = new QLineEdit(Panel3);
        // Marks the editor as data-aware. The rights tests expect marked controls to be disabled
        // without the right, while e1 to e3 stay as they are.
        SetDataAware(dbEdit);
        layout->addWidget(dbEdit);
        grid = new QTableView(Panel3);
        // A known trigger set, so the rights test can tell triggers left alone from triggers
        // cleared to NoEditTriggers.
        grid->setEditTriggers(QAbstractItemView::DoubleClicked);
        SetDataAware(grid);
        layout->addWidget(grid);
    }
    QLineEdit* e1 = nullptr;
    QLineEdit* e2 = nullptr;
    QLineEdit* e3 = nullptr;
    QLineEdit* dbEdit = nullptr;
    QTableView* grid = nullptr;
};

// Isolates tests that change global state: Program(), the form hooks, the translation override and
// g_log. A derived fixture must call both SetUp and TearDown of this class.
class FormMLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = Program();
        g_log.clear();
    }
    void TearDown() override
    {
        // Forms still waiting for deletion go now, so that none is left over to run its handlers
        // during the next test.
        FlushDeletes();
        // The tests' hooks capture local variables by reference, so they must not stay installed
        // for forms made by a later test.
        FormHooks() = TFormMLHooks();
        SetLangTranslateOverride({});
        Program() = m_saved;
    }

private:
    TProgramValues m_saved;
};

// --- Creation ------------------------------------------------------------------------

TEST_F(FormMLTest, CreationRunsOnceAndMakesTheHiddenHandles)
{
    // The factory has already run the creation step, so the explicit EnsureCreated() must do
    // nothing. A second run would add another log entry.
    auto form = CreateForm<TTestForm>();
    form->EnsureCreated();
    EXPECT_EQ(g_log, QStringList{"create nodes=8"});
    // The pattern repeats after four, since opposite handles pull along the same axis: nodes 0 and
    // 4 both have the SizeFDiagCursor.
    const Qt::CursorShape cursors[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor,
                                        Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    for (int i = 0; i < 8; ++i) {
        QFrame* node = form->findChild<QFrame*>(QStringLiteral("Node%1").arg(i));
        ASSERT_NE(node, nullptr) << i;
        EXPECT_EQ(node, form->FNodes[i]);
        EXPECT_TRUE(node->isHidden());
        EXPECT_EQ(node->size(), QSize(5, 5));
        EXPECT_EQ(node->cursor().shape(), cursors[i]) << i;
    }
}

TEST_F(FormMLTest, AFormShownWithoutTheFactoryIsCreatedBeforeItsShow)
{
    // Built directly, without CreateForm, so the first show has to do the creation itself and
    // finish it before FormShow runs.
    TTestForm form;
    form.show();
    EXPECT_EQ(g_log, (QStringList{"create nodes=8", "show Test Formu"}));
    form.hide();
    form.show();
    // Three entries in all: create, show, show.
    EXPECT_EQ(g_log.size(), 3) << "every show runs the show handler, creation only once";
}

TEST_F(FormMLTest, SolarPickersAreMadeForDialogsAndListFormsOnly)
{
    Program().SolarCalendar = true;
    QStringList madeFor;
    int filled = 0;
    FormHooks().CreateSolarPickers = [&](TFormML& form) {
        // The test classes have no Q_OBJECT, so className() names the nearest base that has one:
        // TFSimple for TTestDialog and TFormML for TStdDevLike.
        madeFor << form.metaObject()->className();
        form.SemsiTakvim.append(new QLineEdit(&form));
    };
    FormHooks().FillSolarPickers = [&](TFormML&) { ++filled; };

    auto plain = CreateForm<TTestForm>();
    auto dialog = CreateForm<TTestDialog>();
    auto list = CreateForm<TStdDevLike>();
    EXPECT_EQ(madeFor, (QStringList{"TFSimple", "TFormML"}));  // the dialog, then the list form
    EXPECT_EQ(plain->SemsiTakvim.size(), 0);

    // Filled on show from the record dataset only.
    list->show();
    // No record dataset is set yet, so this first show must not fill the pickers.
    EXPECT_EQ(filled, 0);
    TDDSet record;
    list->TRecDDSET = &record;
    // Hidden first because show() on a visible form sends no new show event, and the fill would
    // not be tried again.
    list->hide();
    list->show();
    EXPECT_EQ(filled, 1);

    Program().SolarCalendar = false;
    madeFor.clear();
    // The temporary dialog is destroyed at the end of the statement. Creating it is enough, as the
    // pickers are made during creation.
    CreateForm<TTestDialog>();
    EXPECT_TRUE(madeFor.isEmpty());
}

// --- Show ----------------------------------------------------------------------------

TEST_F(FormMLTest, TheOpenersShowHookRunsBeforeTheFormsOwnShow)
{
    auto opener = CreateForm<TTestForm>();
    opener->SetStdFormOnShow([](TFormML* shown) { g_log << QStringLiteral("opener saw ") + shown->windowTitle(); });
    auto form = CreateForm<TTestForm>();
    form->FCSRSender = opener.get();
    // Drops the two "create" entries so that only the order within the show is compared.
    g_log.clear();
    form->show();
    EXPECT_EQ(g_log, (QStringList{"opener saw Test Formu", "show Test Formu"}));
}

TEST_F(FormMLTest, AnOpenerDockedInAFormReachesThatFormsHooks)
{
    auto host = CreateForm<TTestForm>();
    int shows = 0;
    int destroys = 0;
    host->SetStdFormOnShow([&](TFormML*) { ++shows; });
    host->SetStdFormOnDestroy([&](TFormML*) { ++destroys; });
    // The opener is not a form and sits two levels down, so the search has to climb from docked
    // through edit to host to find the hooks.
    auto* docked = new QWidget(host->edit);

    {
        auto form = CreateForm<TTestForm>();
        form->FCSRSender = docked;
        form->show();
        EXPECT_EQ(shows, 1);
    }
    // The form died with the block above, and its destroy hook was found through the same docked
    // opener.
    EXPECT_EQ(destroys, 1);

    // An opener without hooks and without a parent: nothing to call.
    auto bare = CreateForm<TTestForm>();
    auto form = CreateForm<TTestForm>();
    form->FCSRSender = bare.get();
    form->show();
    EXPECT_EQ(shows, 1);
}

TEST_F(FormMLTest, TheCaptionComesFromTheCaptionItemUnlessTheFormKeepsItsOwn)
{
    auto form = CreateForm<TTestForm>();
    auto* item = new QAction(QStringLiteral("Sipariş Listesi"), form.get());
    // The caption item is recognised by this object name; the action's text then replaces the
    // window title on show.
    item->setObjectName(QStringLiteral("mnuFormCaption"));
    form->show();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Sipariş Listesi"));

    auto own = CreateForm<TTestForm>();
    (new QAction(QStringLiteral("Başka"), own.get()))->setObjectName(QStringLiteral("mnuFormCaption"));
    // This flag makes the form keep its own title even though it has a caption item.
    own->NoShowInWindowList = true;
    own->show();
    EXPECT_EQ(own->windowTitle(), QStringLiteral("Test Formu"));
}

// --- Keys ----------------------------------------------------------------------------

TEST_F(FormMLTest, CtrlAltLOpensTheDictionaryEditorOnlyWithExactlyCtrlAlt)
{
    QList<TFormML*> opened;
    FormHooks().ShowLangDictForm = [&](TFormML& form) { opened << &form; };
    auto form = CreateForm<TTestForm>();
    form->show();
    // One modifier too many, then one too few: the modifiers must equal Ctrl+Alt, not just include
    // it.
    SendKey(form.get(), QEvent::KeyRelease, Qt::Key_L, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    SendKey(form.get(), QEvent::KeyRelease, Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(opened.isEmpty());
    SendKey(form.get(), QEvent::KeyRelease, Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(opened, QList<TFormML*>{form.get()});

    // Without key preview the form does not see its controls' keys.
    form->KeyPreview = false;
    // The key goes to the focused control, and KeyPreview is what lets the form see it first. The
    // count therefore stays at 1.
    SendKey(form.get(), QEvent::KeyRelease, Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(FormMLTest, CtrlAltYOpensTheRightsListAfterThePassword)
{
    bool confirm = false;
    QStringList filters;
    FormHooks().AskSystemPassword = [&] { return confirm; };
    FormHooks().ShowRightsList = [&](const QString& filter) { filters << filter; };
    // A marker value: if it survives the first key, a refused password has left the program state
    // alone.
    Program().RightsFormCaption = QStringLiteral("önceki");

    auto form = CreateForm<TTestForm>();
    form->setWindowTitle(QStringLiteral("Kasa"));
    form->show();
    SendKey(form.get(), QEvent::KeyRelease, Qt::Key_Y, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(filters.isEmpty()) << "a refused password opens nothing";
    EXPECT_EQ(Program().RightsFormCaption, QStringLiteral("önceki"));

    confirm = true;
    SendKey(form.get(), QEvent::KeyRelease, Qt::Key_Y, Qt::ControlModifier | Qt::AltModifier);
    // The caption "Kasa" matches every form name starting with it, and also the exact name "Kasa
    // Menu".
    EXPECT_EQ(filters, QStringList{"(FORM LIKE 'Kasa%' OR FORM='Kasa Menu')"});
    EXPECT_EQ(Program().RightsFormCaption, QStringLiteral("Kasa"));
}

TEST_F(FormMLTest, TheRightsListFilterQuotesAndEscapesTheCaption)
{
    // A quote is doubled to stay inside the SQL string. This caption has no LIKE wildcards, so no
    // ESCAPE clause is added.
    EXPECT_EQ(TFormML::RightsListFilter(QStringLiteral("Müşteri'nin Kartı")),
              QStringLiteral("(FORM LIKE 'Müşteri''nin Kartı%' OR FORM='Müşteri''nin Kartı Menu')"));
    // In the LIKE half %, _ and [ get a backslash, declared by the ESCAPE clause. The equality
    // half has no wildcards and must keep the plain text, or it would never match.
    EXPECT_EQ(TFormML::RightsListFilter(QStringLiteral("%10_[A]")),
              QStringLiteral("(FORM LIKE '\\%10\\_\\[A]%' ESCAPE '\\' OR FORM='%10_[A] Menu')"));
}

TEST_F(FormMLTest, EscapeClicksOnlyADeclaredCancelButton)
{
    auto form = CreateForm<TTestForm>();
    form->show();
    // With no cancel button declared, Escape must not fall back to closing the form.
    Press(form.get(), Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible()) << "a form without a cancel button stays open";

    int cancelled = 0;
    QObject::connect(form->button, &QPushButton::clicked, [&] { ++cancelled; });
    form->SetCancelButton(form->button);
    Press(form.get(), Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
}

// --- Close and destroy ---------------------------------------------------------------

TEST_F(FormMLTest, AClosedFormIsFreedButAListFormIsNot)
{
    int tabsRemoved = 0;
    FormHooks().RemoveFormTab = [&](TFormML&) { ++tabsRemoved; };

    // release() gives up ownership because closing frees this form; a unique_ptr still holding it
    // would delete it a second time. The QPointer turns null when the form is gone.
    QPointer<TTestForm> form = CreateForm<TTestForm>().release();
    form->show();
    form->close();
    FlushDeletes();
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(g_log.contains("close free=1"));
    EXPECT_EQ(g_log.last(), QStringLiteral("destroy")) << "the whole chain's destroy handler ran";
    EXPECT_EQ(tabsRemoved, 1);

    // Kept in its owner, since closing a list form just hides it and the form is read again after
    // the flush.
    auto list = CreateForm<TStdDevLike>();
    list->show();
    list->close();
    FlushDeletes();
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(g_log.contains("close free=0"));
}

TEST_F(FormMLTest, AMessageDialogStaysOutOfTheTabBar)
{
    int tabsRemoved = 0;
    FormHooks().RemoveFormTab = [&](TFormML&) { ++tabsRemoved; };
    {
        auto dialog = CreateForm<TFConfirmMsgForm>();
        EXPECT_TRUE(dialog->NoShowInWindowList);
    }
    // Checked after the block, when the dialog has been destroyed: its NoShowInWindowList flag
    // must have kept the tab hook from being called.
    EXPECT_EQ(tabsRemoved, 0);
}

TEST_F(FormMLTest, AModalFormReturnsItsResultAndIsFreedByItsCaller)
{
    auto form = CreateForm<TTestForm>();
    // ShowModal() blocks, so the answer is queued beforehand and runs inside its event loop. The
    // same pattern is used for the other modal tests.
    QTimer::singleShot(0, [&] { form->SetModalResult(mrYes); });
    EXPECT_EQ(form->ShowModal(), mrYes);
    EXPECT_TRUE(g_log.contains("close free=1"));
    // FormClose chose caFree, yet after a modal run no delete may be pending. If one were, this
    // flush would destroy the form that the unique_ptr still owns.
    FlushDeletes();
    ASSERT_FALSE(form->isVisible());  // still alive: the caller frees it

    // The same form can be run again, and the earlier mrYes must not leak into the new result.
    QTimer::singleShot(0, [&] { form->reject(); });
    EXPECT_EQ(form->ShowModal(), mrCancel);

    // On a modeless form the result is only kept.
    form->show();
    form->SetModalResult(mrOk);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->ModalResult(), mrOk);
}

// --- Relabelling ---------------------------------------------------------------------

// Answers the relabel prompt: the dialog the message seam gets.
class TPromptSink : public TRecordingMessageSink {
public:
    std::function<int(QDialog&)> onDialog;
    // Without a handler the answer is 0, which is QDialog::Rejected, so an unexpected dialog
    // counts as cancelled.
    int AnswerDialog(QDialog& dialog) override { return onDialog ? onDialog(dialog) : 0; }
};

class FormMLRelabel : public FormMLTest {
protected:
    void SetUp() override
    {
        FormMLTest::SetUp();
        // Set before a test creates its form, with a language other than Turkish and translation
        // on, so that the controls react to Ctrl+Shift+click.
        Program().LangCode = QStringLiteral("EN");
        Program().TranslateOn = true;
        sink.onDialog = [this](QDialog& dialog) {
            auto* box = qobject_cast<QInputDialog*>(&dialog);
            if (!box)
                return 0;
            asked << box->windowTitle() + u'|' + box->labelText() + u'|' + box->textValue();
            // Sampled while the prompt is open, because the handles are hidden again by the time
            // the click returns. It stays true once seen, and form may be null when a test does
            // not set it.
            handlesShown = handlesShown || (form && form->FNodes[0]->isVisible());
            // An empty answer list stands for the user cancelling, so a test cancels by queueing
            // fewer answers than clicks.
            if (answers.isEmpty())
                return int(QDialog::Rejected);
            // The text must be in the box before Accepted is returned, because the form reads it
            // from there.
            box->setTextValue(answers.takeFirst());
            return int(QDialog::Accepted);
        };
        // Records each stored entry as key|type|translation, for example "ADI|0|Name"; a label has
        // type 0 and a message type 1.
        FormHooks().LangSetEntry = [this](const QString& key, int type, const QString& translation) {
            stored << QStringLiteral("%1|%2|%3").arg(key).arg(type).arg(translation);
        };
    }

    TPromptSink sink;
    TFormML* form = nullptr;
    QStringList asked;
    QStringList answers;
    QStringList stored;
    bool handlesShown = false;
};

TEST_F(FormMLRelabel, ANewLabelIsStoredUnderTheFoldedKey)
{
    auto f = CreateForm<TTestForm>();
    form = f.get();
    f->show();
    answers << QStringLiteral("Name");
    CtrlShiftClick(f->name);
    // Title, prompt and initial text of the input box: the source text is shown and also offered
    // as the value to edit.
    EXPECT_EQ(asked, QStringList{"Yeni Etiket|Adı|Adı"});
    EXPECT_EQ(stored, QStringList{"ADI|0|Name"});
    EXPECT_EQ(f->name->text(), QStringLiteral("Name"));
    EXPECT_TRUE(handlesShown) << "the handles mark the control while the prompt is open";
    for (QFrame* node : f->FNodes)
        EXPECT_TRUE(node->isHidden());

    // The source text itself, an empty text or a cancel store nothing.
    stored.clear();
    // Two answers for three clicks: the unchanged text, then an empty one, and the third click
    // finds none left and is cancelled.
    answers << QStringLiteral("Aktif") << QString();
    CtrlShiftClick(f->check);
    CtrlShiftClick(f->check);
    CtrlShiftClick(f->check);
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_EQ(f->check->text(), QStringLiteral("Aktif"));

    // A plain click is the control's own.
    asked.clear();
    // Ctrl without Shift, so the event must pass to the control without a prompt.
    QMouseEvent plain(QEvent::MouseButtonPress, QPointF(2, 2), f->name->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(f->name, &plain);
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(FormMLRelabel, AMessageIsStoredAsAMessageUnderItsSource)
{
    auto dialog = CreateForm<TFConfirmMsgForm>();
    dialog->Prepare(TFConfirmMsgForm::TStyle::Information, QStringLiteral("Kayıt silindi"), nullptr, false);
    answers << QStringLiteral("Record deleted");
    CtrlShiftClick(dialog->lblmsg);
    // Type 1 marks a message. The key is the source text folded and in upper case, with the
    // dotless letter turned into a plain I.
    EXPECT_EQ(stored, QStringList{"KAYIT SILINDI|1|Record deleted"});
    EXPECT_EQ(dialog->lblmsg->text(), QStringLiteral("Record deleted"));
}

TEST_F(FormMLRelabel, WithTurkishNoControlIsHooked)
{
    Program().TranslateOn = false;
    Program().LangCode = QStringLiteral("tr");
    auto f = CreateForm<TTestForm>();
    // An answer is ready, so if the click did open a prompt, the label would change and the test
    // would fail.
    answers << QStringLiteral("Name");
    CtrlShiftClick(f->name);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(f->name->text(), QStringLiteral("Adı"));
}

// --- TFSimple ------------------------------------------------------------------------

TEST_F(FormMLTest, DialogButtonsSetTheModalResult)
{
    auto dialog = CreateForm<TTestDialog>();
    EXPECT_EQ(dialog->BtnPost->text(), QStringLiteral("&Kaydet"));
    EXPECT_EQ(dialog->BtnVazgec->text(), QStringLiteral("&Vazgeç"));
    // Neither button takes part in tab order, so Tab and Enter move through the editors and the
    // grid alone.
    EXPECT_FALSE(dialog->BtnPost->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(dialog->BtnVazgec->focusPolicy() & Qt::TabFocus);

    bool modalSeen = false;
    QTimer::singleShot(0, [&] {
        // Read before the click, while the modal loop is still running; after it ends, Modal must
        // be false again.
        modalSeen = dialog->Modal;
        dialog->BtnPost->click();
    });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_TRUE(modalSeen);
    EXPECT_FALSE(dialog->Modal);
    EXPECT_EQ(dialog->Panel2->text(), QStringLiteral("Kasa Açılış"));

    QTimer::singleShot(0, [&] { dialog->BtnVazgec->click(); });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    QTimer::singleShot(0, [&] { Press(dialog.get(), Qt::Key_Escape); });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
}

TEST_F(FormMLTest, AModelessDialogIsFreedOnClose)
{
    int tabsRemoved = 0;
    FormHooks().RemoveFormTab = [&](TFormML&) { ++tabsRemoved; };
    QPointer<TTestDialog> dialog = CreateForm<TTestDialog>().release();
    dialog->show();
    dialog->BtnPost->click();
    // Without a modal loop the button just stores its result, so the dialog has to be closed
    // explicitly.
    EXPECT_TRUE(dialog->isVisible()) << "the modal result alone does not close a modeless dialog";
    dialog->close();
    FlushDeletes();
    EXPECT_TRUE(dialog.isNull());
    // At least one call is required; the exact number is left open here, unlike for a plain form.
    EXPECT_GE(tabsRemoved, 1);
}

TEST_F(FormMLTest, EnterMovesToTheNextControl)
{
    auto dialog = CreateForm<TTestDialog>();
    dialog->show();
    dialog->e1->setFocus();
    Press(dialog.get(), Qt::Key_Return);
    EXPECT_EQ(dialog->focusWidget(), dialog->e2);
    // The keypad's Enter is a separate key code from Return and must move the focus in the same
    // way.
    Press(dialog.get(), Qt::Key_Enter);
    EXPECT_EQ(dialog->focusWidget(), dialog->e3);

    // A grid keeps Enter.
    dialog->grid->setFocus();
    Press(dialog.get(), Qt::Key_Return);
    EXPECT_EQ(dialog->focusWidget(), dialog->grid);

    // Forward in tab order, wrapping at the end.
    dialog->grid->setFocusPolicy(Qt::NoFocus);
    dialog->dbEdit->setFocus();
    Press(dialog.get(), Qt::Key_Return);
    EXPECT_EQ(dialog->focusWidget(), dialog->e1);
}

TEST_F(FormMLTest, EnterClicksADeclaredDefaultButtonBeforeMoving)
{
    auto dialog = CreateForm<TTestDialog>();
    auto* search = new QPushButton(QStringLiteral("Ara"), dialog->Panel3);
    dialog->Panel3->layout()->addWidget(search);
    search->setDefault(true);
    int clicks = 0;
    QObject::connect(search, &QPushButton::clicked, [&] { ++clicks; });
    dialog->show();
    dialog->e1->setFocus();
    Press(dialog.get(), Qt::Key_Return);
    // Both effects come from a single Enter: the default button is clicked once, then the focus
    // moves on from e1 to e2.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(dialog->focusWidget(), dialog->e2);
}

TEST_F(FormMLTest, HelpOpensTheHelpFormForTheDialog)
{
    QStringList opened;
    FormHooks().ShowHelpForm = [&](const QString& name) { opened << name; };
    auto dialog = CreateForm<TTestDialog>();
    dialog->setObjectName(QStringLiteral("FKasaAcilis"));
    dialog->show();
    // Maps the button's right edge into the title bar's coordinates; a negative x means the whole
    // button lies to its left.
    EXPECT_LT(dialog->SBHelp->mapTo(dialog->Panel2, QPoint(dialog->SBHelp->width(), 0)).x(), 0)
        << "the help button lies outside the title bar";
    EXPECT_FALSE(dialog->SBHelp->isVisible()) << "no button is offered off the window";
    // click() works on a hidden button as long as it is enabled, so the handler can be tested
    // without showing it.
    dialog->SBHelp->click();
    EXPECT_EQ(opened, QStringList{"FKasaAcilis"});
    // Its key, Alt+H, stands for it.
    QShortcut* key = nullptr;
    for (QShortcut* s : dialog->findChildren<QShortcut*>())
        if (s->key() == QKeySequence(Qt::ALT | Qt::Key_H))
            key = s;
    ASSERT_NE(key, nullptr);
    // Emitted directly, as a real Alt+H would need an active window to reach the shortcut.
    emit key->activated();
    EXPECT_EQ(opened, (QStringList{"FKasaAcilis", "FKasaAcilis"}));
}

// --- With a database: settings and rights ---------------------------------------------

class FormMLDatabase : public FormMLTest {
protected:
    void SetUp() override
    {
        FormMLTest::SetUp();
        // Settings cached by an earlier test would hide the values of this test's own CONFIG
        // table, so the cache is emptied before the database is built and again at the end.
        ClearSettingCache();
        fx = std::make_unique<TTestFSDM>();
        fx->db().schemaTable("CONFIG");
        fx->db().table("USERD", {Col("KODU", TColumnDef::String, 15), Col("FORM", TColumnDef::String, 100),
                                 Col("LISTE", TColumnDef::Bit), Col("EKLE", TColumnDef::Bit), Col("YENILE", TColumnDef::Bit),
                                 Col("SIL", TColumnDef::Bit), Col("SEC", TColumnDef::Bit), Col("COGALT", TColumnDef::Bit),
                                 Col("YAZDIR", TColumnDef::Bit), Col("RAPOR", TColumnDef::Bit), Col("DETAY", TColumnDef::Bit)});
    }
    void TearDown() override
    {
        ClearSettingCache();
        fx.reset();
        FormMLTest::TearDown();
    }

    // Adds a USERD row for a group and form with all rights granted except EKLE, which follows
    // add. The caption is stored folded and in upper case, so the lookup must fold its caption the
    // same way.
    void Right(const QString& group, const QString& caption, bool add)
    {
        fx->db().exec("INSERT INTO USERD (KODU,FORM,LISTE,EKLE,YENILE,SIL,SEC,COGALT,YAZDIR,RAPOR,DETAY) "
                      "VALUES (?,?,1,?,1,1,1,1,1,1,1)",
                      {group, FoldTurkish(caption).toUpper(), add ? 1 : 0});
    }

    std::unique_ptr<TTestFSDM> fx;
};

TEST_F(FormMLDatabase, SizesAreSavedOnCloseWhenConfigured)
{
    struct Case {
        const char* maxSize;
        const char* autoSave;
        bool saved;
    };
    // The size is saved with "0" and "1" alone: a form set to open maximised, or one without
    // automatic saving, must not store it.
    for (const Case& c : {Case{"0", "1", true}, Case{"1", "1", false}, Case{"0", "0", false}}) {
        WriteSetting(QStringLiteral("StdForm"), QStringLiteral("Form Boyutu Max Olsun"), QString::fromLatin1(c.maxSize));
        WriteSetting(QStringLiteral("StdForm"), QStringLiteral("Form Boyutlarını Otomatik Kaydet"),
                     QString::fromLatin1(c.autoSave));
        int saved = 0;
        FormHooks().SaveFormSize = [&](TFormML&) { ++saved; };
        auto form = CreateForm<TTestForm>();
        form->show();
        // Calls the handler directly rather than close(), so it runs once and the form stays alive
        // for its owner.
        TCloseAction action = TCloseAction::caHide;
        form->FormClose(action);
        EXPECT_EQ(saved, c.saved ? 1 : 0) << c.maxSize << c.autoSave;
    }
}

TEST_F(FormMLDatabase, DialogRightsFollowTheUserdRow)
{
    Program().RightsOn = true;
    Right("G1", QStringLiteral("Kasa Açılış"), true);
    Right("G2", QStringLiteral("Kasa Açılış"), false);
    Right("G3", QStringLiteral("Müşteri'nin Kartı"), true);
    struct Case {
        const char* group;
        const char* caption;
        int level;
        bool enabled;
    };
    // The row decides first: G2 has one without EKLE and is refused even at level 5. G9 has no
    // row, so its level decides: 0 is refused, 1 is allowed. G3 checks that a quote in the caption
    // survives the query.
    for (const Case& c : {Case{"G1", "Kasa Açılış", 0, true}, Case{"G2", "Kasa Açılış", 5, false},
                          Case{"G9", "Kasa Açılış", 0, false}, Case{"G9", "Kasa Açılış", 1, true},
                          Case{"G3", "Müşteri'nin Kartı", 0, true}}) {
        Program().UserLevel = c.level;
        auto dialog = CreateForm<TTestDialog>();
        // Disabled beforehand to show that Yetkilendirme turns the cancel button back on, whatever
        // the rights say.
        dialog->BtnVazgec->setEnabled(false);
        dialog->Yetkilendirme(QString::fromLatin1(c.group), QString::fromUtf8(c.caption));
        const QString label = QStringLiteral("%1 %2 level %3").arg(c.group, QString::fromUtf8(c.caption)).arg(c.level);
        EXPECT_EQ(dialog->BtnPost->isEnabled(), c.enabled) << label.toStdString();
        EXPECT_EQ(dialog->dbEdit->isEnabled(), c.enabled) << label.toStdString();
        EXPECT_EQ(dialog->grid->isEnabled(), c.enabled);
        EXPECT_EQ(dialog->grid->editTriggers(),
                  c.enabled ? QAbstractItemView::EditTriggers(QAbstractItemView::DoubleClicked)
                            : QAbstractItemView::EditTriggers(QAbstractItemView::NoEditTriggers));
        EXPECT_TRUE(dialog->e1->isEnabled()) << "controls that are not data-aware keep their state";
        EXPECT_TRUE(dialog->BtnVazgec->isEnabled());
    }
    // Left by the last case of the loop, G3, so adding a case after it changes this text.
    EXPECT_EQ(StatusText(0), QStringLiteral("User : G3    Form : Müşteri'nin Kartı  ve  Müşteri'nin Kartı Menu "));

    // With the rights switch off nothing changes.
    Program().RightsOn = false;
    auto dialog = CreateForm<TTestDialog>();
    // G2's row would disable the button if rights were checked, so an enabled button proves the
    // switch was honoured.
    dialog->Yetkilendirme(QStringLiteral("G2"), QStringLiteral("Kasa Açılış"));
    EXPECT_TRUE(dialog->BtnPost->isEnabled());
}

TEST_F(FormMLDatabase, ShowingADialogAppliesItsRightsWhenConfigured)
{
    Program().RightsOn = true;
    // On show the group is not passed in but taken from here, and the caption from the dialog's
    // title.
    FSDM->UserG = QStringLiteral("G2");
    Right("G2", QStringLiteral("Kasa Açılış"), false);
    auto dialog = CreateForm<TTestDialog>();
    dialog->show();
    EXPECT_TRUE(dialog->BtnPost->isEnabled()) << "off by default";

    WriteSetting(QStringLiteral("Sipmle Formlar"), QStringLiteral("Yetkilendirme"), QStringLiteral("1"));
    // A new dialog is made after the setting is written, so its first show is the one that applies
    // the rights.
    auto checked = CreateForm<TTestDialog>();
    checked->show();
    EXPECT_FALSE(checked->BtnPost->isEnabled());
    EXPECT_EQ(checked->OrgCaption(), QStringLiteral("Kasa Açılış"));
}

TEST_F(FormMLDatabase, DialogCaptionsAreRecordedOnceWhenConfigured)
{
    const QString cfg = fx->appDir() + QStringLiteral("Users.Cfg");
    CreateForm<TTestDialog>()->show();
    EXPECT_FALSE(QFile::exists(cfg));

    WriteSetting(QStringLiteral("Sistem"), QStringLiteral("Form Adı Kaydet Modu"), QStringLiteral("1"));
    CreateForm<TTestDialog>()->show();
    auto again = CreateForm<TTestDialog>();
    // Differs from the recorded caption in letter case alone, so it must count as the same one and
    // not be added again.
    again->setWindowTitle(QStringLiteral("KASA AçıLış"));
    again->show();
    auto other = CreateForm<TTestDialog>();
    other->setWindowTitle(QStringLiteral("Gün Sonu"));
    other->show();

    QFile file(cfg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // UTF-8 text with one caption per line ending in CR LF, in the order first shown and with the
    // spelling first seen.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("Kasa Açılış\r\nGün Sonu\r\n"));
}

TEST_F(FormMLDatabase, AnotherKeyCanOpenTheDictionaryEditor)
{
    int opened = 0;
    FormHooks().ShowLangDictForm = [&](TFormML&) { ++opened; };
    // Written before the form exists. The configured key is an addition: Ctrl+Alt+L must go on
    // working beside it.
    WriteSetting(QStringLiteral("Sistem"), QStringLiteral("Sozluk Kisayolu"), QStringLiteral("Ctrl+Shift+D"));
    auto form = CreateForm<TTestForm>();
    form->show();
    SendKey(form.get(), QEvent::KeyRelease, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(opened, 1);
    SendKey(form.get(), QEvent::KeyRelease, Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(opened, 2);
    // The configured key also needs its exact modifiers, so without Shift the count stays at 2.
    SendKey(form.get(), QEvent::KeyRelease, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(opened, 2);
}

} // namespace
