/*
 * Checks the two windows shown during long work and the wait cursor tied to them. The wait form is
 * a single window that a second show reuses and one close deletes. The loading form counts its
 * levels in FSay: counted ShowWait calls add one, while CloseWait, a timer tick after IdleApp or a
 * double click takes one away, and the window goes when none is left. Both are reached through
 * static or free functions, so the fixture closes whatever a test leaves open and puts the program
 * values back.
 */
#include "Messages.h"
#include "ProgramValues.h"
#include "TextHelpers.h"
#include "Translate.h"
#include "WaitForms.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Objects given to deleteLater are not destroyed until their deferred delete event is handled.
// This handles those events now, so a QPointer can be checked straight afterwards.
void FlushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class WaitFormsTest : public ::testing::Test {
protected:
    // Keeps a copy of the whole value, so tests may change any program setting without restoring
    // it themselves.
    void SetUp() override { m_saved = Program(); }
    void TearDown() override
    {
        // Each call closes only one level, so a test that stopped early with nested levels needs
        // the loop.
        while (TFLoadingForm::isShowing())
            TFLoadingForm::CloseWait();
        CloseWaitForm();
        FlushDeletes();
        // An empty function takes the override away, so the next test starts without it.
        SetLangTranslateOverride({});
        Program() = m_saved;
    }

    // Labels translate to upper-case English-looking text.
    void TranslateLabels()
    {
        Program().LangCode = QStringLiteral("EN");
        Program().TranslateOn = true;
        // Only untyped texts get the "EN:" prefix, so a check can tell that a label went through
        // translation: "Bitti" becomes "EN:BITTI".
        SetLangTranslateOverride([](const QString& text, bool typed) {
            return typed ? FoldTurkish(text) : QStringLiteral("EN:") + FoldTurkish(text);
        });
    }

private:
    TProgramValues m_saved;
};

TEST_F(WaitFormsTest, WaitFormLivesFromShowToClose)
{
    TranslateLabels();
    ASSERT_EQ(FBekle(), nullptr);
    ShowWaitForm(QStringLiteral("Siparişler yazdırılıyor"));
    // A QPointer turns null when its object is destroyed, which lets the test see that
    // CloseWaitForm deletes the window at once, without FlushDeletes.
    QPointer<TFBekle> first = FBekle();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->objectName(), QStringLiteral("FBekle"));
    EXPECT_EQ(first->Lmsg->text(), QStringLiteral("EN:SIPARISLER YAZDIRILIYOR"));

    // The text set later is shown as given.
    SetWaitFormText(QStringLiteral("Fiş 12 yazdırılıyor"));
    EXPECT_EQ(first->Lmsg->text(), QStringLiteral("Fiş 12 yazdırılıyor"));

    // Showing again only changes the text of the same window.
    ShowWaitForm(QStringLiteral("Bitti"));
    EXPECT_EQ(FBekle(), first.data());
    EXPECT_EQ(first->Lmsg->text(), QStringLiteral("EN:BITTI"));

    // Started separately to show that closing the wait form also ends a cursor it did not begin in
    // this test.
    BeginWaitCursor();
    CloseWaitForm();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(FBekle(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "closing the wait form ends the wait cursor";

    ShowWaitForm(QStringLiteral("Yeniden"));
    ASSERT_NE(FBekle(), nullptr);
    EXPECT_EQ(FBekle()->windowTitle(), QStringLiteral("Lütfen Bekleyiniz..."));
}

TEST_F(WaitFormsTest, WaitFormRoutinesWithoutAFormDoNothing)
{
    SetWaitFormText(QStringLiteral("x"));
    EXPECT_EQ(FBekle(), nullptr);
    CloseWaitForm();
    EXPECT_EQ(FBekle(), nullptr);
}

TEST_F(WaitFormsTest, TheWaitCursorIsOneValue)
{
    // Qt stacks override cursors, so two pushes would need two restores. Here one EndWaitCursor
    // must be enough after two begins.
    BeginWaitCursor();
    BeginWaitCursor();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EndWaitCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Without a loading form nothing else happens.
    EXPECT_FALSE(TFLoadingForm::isShowing());
}

TEST_F(WaitFormsTest, LoadingFormClosesWhenItsLevelsAreUsedUp)
{
    TFLoadingForm::ShowWait(QStringLiteral("Yükleniyor"), true);
    QPointer<TFLoadingForm> form = TFLoadingForm::Holder()->FLoadingForm;
    // FSay goes from 1 to 2 here, so the first CloseWait below leaves the window open and the
    // second closes it.
    TFLoadingForm::ShowWait(QStringLiteral("Yükleniyor"), true);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(TFLoadingForm::Holder()->FLoadingForm, form) << "a nested call reuses the open form";
    EXPECT_EQ(TFLoadingForm::Holder()->FSay, 2);

    TFLoadingForm::CloseWait();
    EXPECT_TRUE(TFLoadingForm::isShowing());
    EXPECT_TRUE(form->isVisible());
    TFLoadingForm::CloseWait();
    EXPECT_FALSE(TFLoadingForm::isShowing());
    EXPECT_EQ(TFLoadingForm::Holder(), nullptr);
    // The window may still wait for its deferred delete here, so the test accepts either a null
    // pointer or a hidden window until FlushDeletes has run.
    EXPECT_FALSE(form && form->isVisible());
    FlushDeletes();
    EXPECT_TRUE(form.isNull());
    TFLoadingForm::CloseWait();  // without a form: nothing
    EXPECT_FALSE(TFLoadingForm::isShowing());
}

TEST_F(WaitFormsTest, AnUncountedLoadingFormClosesAtOnce)
{
    TFLoadingForm::ShowWait(QStringLiteral("Yükleniyor"), false);
    EXPECT_TRUE(TFLoadingForm::isShowing());
    EXPECT_EQ(TFLoadingForm::Holder()->FSay, 0);
    // With FSay at 0 there is no level to hold the window, so ending the wait cursor is enough to
    // close it.
    EndWaitCursor();
    EXPECT_FALSE(TFLoadingForm::isShowing());
}

TEST_F(WaitFormsTest, LoadingFormShowsTheTranslatedTextAndAnimates)
{
    TranslateLabels();
    TFLoadingForm::ShowWait(QStringLiteral("Yükleniyor"), true);
    TFLoadingForm* form = TFLoadingForm::Holder()->FLoadingForm;
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->lblMessage->text(), QStringLiteral("EN:YUKLENIYOR"));
    EXPECT_EQ(TFLoadingForm::Holder()->FCaption, QStringLiteral("EN:YUKLENIYOR"));
    EXPECT_TRUE(form->Animating());
    EXPECT_EQ(form->size(), QSize(324, 53));
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);

    // An uncounted call on an open form replaces the text and leaves FSay at 1.
    TFLoadingForm::ShowWait(QStringLiteral("Kaydediliyor"), false);
    EXPECT_EQ(form->lblMessage->text(), QStringLiteral("EN:KAYDEDILIYOR"));
    EXPECT_EQ(TFLoadingForm::Holder()->FSay, 1);
}

TEST_F(WaitFormsTest, IdleLoadingFormClosesALevelAtEveryTick)
{
    TFLoadingForm::ShowWait(QStringLiteral("a"), true);
    TFLoadingForm::ShowWait(QStringLiteral("b"), true);
    TFLoadingForm* form = TFLoadingForm::Holder()->FLoadingForm;
    EXPECT_EQ(form->Timer1->interval(), 2000);
    EXPECT_FALSE(form->Timer1->isActive());
    // Idle time starts the timer, and any new ShowWait stops it, so the form is not closed while
    // work goes on.
    TFLoadingForm::IdleApp();
    EXPECT_TRUE(form->Timer1->isActive());
    // A new ShowWait holds the form again.
    TFLoadingForm::ShowWait(QStringLiteral("c"), false);
    EXPECT_FALSE(form->Timer1->isActive());

    TFLoadingForm::IdleApp();
    // Changing the interval of a running timer restarts it with the new value. At 2000 ms the two
    // levels would take about four seconds, longer than the limit below.
    form->Timer1->setInterval(5);  // the ticks, faster
    QElapsedTimer clock;
    clock.start();
    // The limit of three seconds turns a form that never closes into a failed check instead of an
    // endless loop.
    while (TFLoadingForm::isShowing() && clock.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(TFLoadingForm::isShowing()) << "two ticks close both levels";
}

TEST_F(WaitFormsTest, DoubleClickClosesALevel)
{
    TFLoadingForm::ShowWait(QStringLiteral("a"), true);
    TFLoadingForm::ShowWait(QStringLiteral("b"), true);
    TFLoadingForm* form = TFLoadingForm::Holder()->FLoadingForm;
    const QPointF at(5, 5);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, form->lblMessage->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once, so FSay can be read on the next line. The label and the group
    // box are tried in turn, as a click may land on either: 2 levels, then 1, then closed.
    QCoreApplication::sendEvent(form->lblMessage, &dbl);
    EXPECT_EQ(TFLoadingForm::Holder()->FSay, 1);
    QMouseEvent dbl2(QEvent::MouseButtonDblClick, at, form->cxGroupBox1->mapToGlobal(at), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form->cxGroupBox1, &dbl2);
    EXPECT_FALSE(TFLoadingForm::isShowing());
}

TEST_F(WaitFormsTest, SetOnTopMovesTheFormBetweenBands)
{
    TFLoadingForm::SetOnTop(true);  // nothing showing: nothing happens
    TFLoadingForm::ShowWait(QStringLiteral("a"), true);
    TFLoadingForm* form = TFLoadingForm::Holder()->FLoadingForm;
    // Qt hides a window when its flags change, so SetOnTop has to show it again. Position and
    // visibility are therefore checked along with the flag.
    const QPoint position = form->pos();
    TFLoadingForm::SetOnTop(false);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->pos(), position);
    TFLoadingForm::SetOnTop(true);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form->isVisible());
}

} // namespace
