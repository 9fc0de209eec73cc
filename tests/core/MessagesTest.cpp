/*
 * Tests the message routines on two levels: what they ask for, and how the dialog built for it
 * looks and answers. MessagesTest owns a recording sink that receives requests as kind, caption,
 * text, source and buttons and replies from a queue of answers, so no window opens. MessagesDialog
 * runs with no sink, so the real form is built, measured and clicked. Both fixtures change the
 * shared Program() values and put them back afterwards. The last test nests unattended scopes over
 * a second sink and checks that questions are refused and notes arrive in order.
 */
#include "Abort.h"
#include "ConfirmMsgForm.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "PromptDialogs.h"
#include "RecordingMessageSink.h"
#include "TextHelpers.h"
#include "Translate.h"
#include "Unattended.h"

#include <QApplication>
#include <QClipboard>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Program values and the dictionary are restored after every test.
class MessagesTest : public ::testing::Test {
protected:
    // The whole value set is copied before it is changed, so a test may alter further fields, such
    // as AppTitle, without restoring them itself.
    void SetUp() override
    {
        m_saved = Program();
        Program().ProgName = QStringLiteral("ZEZA");
        Program().TranslateOn = false;
        Program().LangCode = QStringLiteral("tr");
    }
    void TearDown() override
    {
        // The override set by UseDictionary captures this fixture, so it must be gone before the
        // fixture is destroyed.
        SetLangTranslateOverride({});
        Program() = m_saved;
    }

    // Switches translation on over a message dictionary (key -> translation); a message
    // the dictionary lacks comes back as its key, as the real look-up does.
    void UseDictionary(const QHash<QString, QString>& messages)
    {
        Program().LangCode = QStringLiteral("EN");
        Program().TranslateOn = true;
        // Keys are looked up in folded form, so the callers of UseDictionary have to fold their
        // keys with FoldTurkish too; an unfolded key would not be found.
        SetLangTranslateOverride([this, messages](const QString& text, bool typed) {
            ++lookups;
            const QString key = FoldTurkish(text);
            // Look-ups that are not typed get a null string, though they are still counted in
            // lookups.
            if (!typed)
                return QString();
            return messages.value(key, key);
        });
    }

    // Counts calls of the look-up override, which lets a test prove that a routine did not ask for
    // a translation at all.
    int lookups = 0;
    TRecordingMessageSink sink;

private:
    TProgramValues m_saved;
};

TEST_F(MessagesTest, EachRoutineHandsTheSinkTheBuiltDialog)
{
    struct Case {
        std::function<void()> call;
        TMsgKind kind;
        QStringList buttons;
    };
    // The two Confirm rows differ only in the flag that adds the third button. No answers are
    // queued, so the sink's fallback answer is used; it must not be Cancel, or the row with the
    // cancel button would throw EAbort.
    const QList<Case> cases = {
        {[] { ShowMsg(QStringLiteral("Kayıt bulunamadı")); }, TMsgKind::Information, {"&Tamam"}},
        {[] { ShowWarningMsg(QStringLiteral("Kayıt bulunamadı")); }, TMsgKind::Warning, {"&Tamam"}},
        {[] { ConfirmMsg(QStringLiteral("Kayıt bulunamadı")); }, TMsgKind::Confirmation, {"&Evet", QStringLiteral("&Hayır")}},
        {[] { TFConfirmMsgForm::Confirm(QStringLiteral("Kayıt bulunamadı"), true); },
         TMsgKind::Confirmation,
         {"&Evet", QStringLiteral("&Hayır"), QStringLiteral("&Vazgeç")}},
        {[] { TFConfirmMsgForm::Confirm(QStringLiteral("Kayıt bulunamadı"), false); },
         TMsgKind::Confirmation,
         {"&Evet", QStringLiteral("&Hayır")}},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that a count of 1 means this call made exactly one request.
        sink.shown.clear();
        c.call();
        ASSERT_EQ(sink.count(), 1);
        const TMsgRequest& r = sink.shown.first();
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.caption, QStringLiteral("ZEZA - Mesaj"));
        EXPECT_EQ(r.text, QStringLiteral("Kayıt bulunamadı"));
        EXPECT_EQ(r.source, QStringLiteral("Kayıt bulunamadı"));
        EXPECT_EQ(r.buttons, c.buttons);
    }
}

TEST_F(MessagesTest, CaptionFollowsTheProgramName)
{
    // The caption is built at the time of the call, so a changed name or title shows in the next
    // message without any further set-up.
    Program().ProgName = QStringLiteral("POS");
    ShowMsg(QStringLiteral("x"));
    EXPECT_EQ(sink.shown.last().caption, QStringLiteral("POS - Mesaj"));
    // A program with a title shows its title, not its short name.
    Program().AppTitle = QStringLiteral("Zenkora Sistemi");
    ShowMsg(QStringLiteral("x"));
    EXPECT_EQ(sink.shown.last().caption, QStringLiteral("Zenkora Sistemi - Mesaj"));
}

TEST_F(MessagesTest, ErrorBoxesNeverReturn)
{
    // Stays false only if the exception leaves ShowErrorAbort itself; the box is recorded before
    // the throw, as the checks on the sink below show.
    bool reached = false;
    EXPECT_THROW(
        {
            ShowErrorAbort(QStringLiteral("Stok yetersiz"));
            reached = true;
        },
        EAbort);
    EXPECT_FALSE(reached);
    ASSERT_EQ(sink.count(TMsgKind::Error), 1);
    EXPECT_EQ(sink.lastText(), QStringLiteral("Stok yetersiz"));
    EXPECT_EQ(sink.shown.last().buttons, QStringList{"&Tamam"});
}

TEST_F(MessagesTest, AbortWithMessageFillsInTheDefaultText)
{
    EXPECT_THROW(AbortWithMessage(QString()), EAbort);
    EXPECT_EQ(sink.lastText(), QStringLiteral("Program Akışı Durduruldu"));
    // An empty format gets the same default text as an empty message, and its empty argument list
    // does no harm to it.
    EXPECT_THROW(AbortWithMessageFmt(QString(), {}), EAbort);
    EXPECT_EQ(sink.lastText(), QStringLiteral("Program Akışı Durduruldu"));
    EXPECT_THROW(AbortWithMessageFmt(QStringLiteral("Fiş %d silinemedi"), {12}), EAbort);
    EXPECT_EQ(sink.lastText(), QStringLiteral("Fiş 12 silinemedi"));
    // The source keeps the placeholder while the text has it filled in: "Fiş %d silinemedi" with
    // 12 is shown as "Fiş 12 silinemedi".
    EXPECT_EQ(sink.shown.last().source, QStringLiteral("Fiş %d silinemedi"));
    EXPECT_EQ(sink.count(TMsgKind::Error), 3);
}

TEST_F(MessagesTest, ConfirmIsTrueOnlyForYes)
{
    // Answers are used up in order, one for each box, so the order of the calls below has to match
    // this list.
    sink.answers = {TMsgAnswer::Yes, TMsgAnswer::No, TMsgAnswer::Cancel};
    EXPECT_TRUE(ConfirmMsg(QStringLiteral("Silinsin mi?")));
    EXPECT_FALSE(ConfirmMsg(QStringLiteral("Silinsin mi?")));
    // Without the cancel button a cancelled box is a plain no.
    EXPECT_FALSE(ConfirmMsgFmt(QStringLiteral("%s silinsin mi?"), {QStringLiteral("Fiş")}));
    EXPECT_EQ(sink.shown.last().text, QStringLiteral("Fiş silinsin mi?"));
}

TEST_F(MessagesTest, ConfirmWithCancelAbortsOnCancelOnly)
{
    // The same queue as for a plain confirmation, but with the cancel button Cancel throws EAbort,
    // while No is still an ordinary false. This lets a caller tell "do not save" from "stop what
    // you are doing".
    sink.answers = {TMsgAnswer::Cancel, TMsgAnswer::No, TMsgAnswer::Yes};
    EXPECT_THROW(TFConfirmMsgForm::Confirm(QStringLiteral("Kaydedilsin mi?"), true), EAbort);
    EXPECT_FALSE(TFConfirmMsgForm::Confirm(QStringLiteral("Kaydedilsin mi?"), true));
    EXPECT_TRUE(TFConfirmMsgForm::Confirm(QStringLiteral("%s kaydedilsin mi?"), true, {QStringLiteral("Fiş")}));
    EXPECT_EQ(sink.lastText(), QStringLiteral("Fiş kaydedilsin mi?"));
}

TEST_F(MessagesTest, APercentInAnArgumentIsShownUnchanged)
{
    // The argument itself looks like a format. It must be inserted as it is and the result not
    // formatted again, or "%d" would be taken for a placeholder without a value.
    ShowMsgFmt(QStringLiteral("İndirim: %s"), {QStringLiteral("%50 %d")});
    EXPECT_EQ(sink.lastText(), QStringLiteral("İndirim: %50 %d"));
}

TEST_F(MessagesTest, WithTurkishNothingIsLookedUp)
{
    // Replaces the look-up by one that only counts. SetUp has switched translation off, so neither
    // the message nor the button captions may reach it.
    SetLangTranslateOverride([this](const QString& text, bool) {
        ++lookups;
        return text;
    });
    ConfirmMsg(QStringLiteral("Silinsin mi?"));
    EXPECT_EQ(lookups, 0);
    EXPECT_EQ(sink.shown.last().buttons, (QStringList{"&Evet", QStringLiteral("&Hayır")}));
}

TEST_F(MessagesTest, ATranslationIsShownFormattedOnce)
{
    // The dictionary is keyed by the message with its placeholder, so the look-up has to come
    // before formatting. "Kayıt %s silinsin mi?" becomes "Delete record %s?", then the argument
    // "50%s" goes in once and gives "Delete record 50%s?".
    UseDictionary({{FoldTurkish(QStringLiteral("Kayıt %s silinsin mi?")), QStringLiteral("Delete record %s?")}});
    ConfirmMsgFmt(QStringLiteral("Kayıt %s silinsin mi?"), {QStringLiteral("50%s")});
    const TMsgRequest& r = sink.shown.last();
    EXPECT_EQ(r.text, QStringLiteral("Delete record 50%s?"));
    EXPECT_EQ(r.source, QStringLiteral("Kayıt %s silinsin mi?"));
    EXPECT_EQ(r.buttons, (QStringList{"&Yes", "&No"}));
    EXPECT_GT(lookups, 0);

    // Without arguments nothing is formatted, so the placeholder of the translation stays visible.
    // The reference r is not used beyond this point, because a further request may move the
    // recorded ones.
    ShowMsg(QStringLiteral("Kayıt %s silinsin mi?"));
    EXPECT_EQ(sink.lastText(), QStringLiteral("Delete record %s?"));
    EXPECT_EQ(sink.shown.last().buttons, QStringList{"&OK"});
}

TEST_F(MessagesTest, AnEntryThatOnlyFoldsDifferentlyKeepsTheSource)
{
    // Missing entries come back as the key; entries that differ only in Turkish
    // letters, "&", case or surrounding blanks are no translation either.
    UseDictionary({{FoldTurkish(QStringLiteral("Şube seçiniz")), QStringLiteral("  &sube SECINIZ ")},
                   {FoldTurkish(QStringLiteral("Kasa açık")), QStringLiteral("KASA ACIK")}});
    // The first two have entries that fold to the same text as the message, and the third has
    // none, so the look-up returns its folded key. Showing that key would lose the Turkish
    // letters, so the source has to win in all three.
    for (const QString& msg : {QStringLiteral("Şube seçiniz"), QStringLiteral("Kasa açık"), QStringLiteral("Masa boş")}) {
        ShowMsg(msg);
        EXPECT_EQ(sink.lastText(), msg);
    }
    // The fallback to the source works for formats too: the untranslated format is filled in, and
    // the "%12" in the argument is left alone.
    ShowMsgFmt(QStringLiteral("Masa %s boş"), {QStringLiteral("%12")});
    EXPECT_EQ(sink.lastText(), QStringLiteral("Masa %12 boş"));
}

TEST_F(MessagesTest, AskYesNoCancelIsTheSystemBoxUntranslated)
{
    // The dictionary does hold a translation for this question, so an unchanged text and a count
    // of 0 show that the box bypasses the look-up rather than missing an entry.
    UseDictionary({{FoldTurkish(QStringLiteral("Çıkılsın mı?")), QStringLiteral("Quit?")}});
    Program().AppTitle = QStringLiteral("Ordivex");
    sink.answers = {TMsgAnswer::Yes, TMsgAnswer::No, TMsgAnswer::Cancel};
    EXPECT_TRUE(AskYesNoCancel(QStringLiteral("Çıkılsın mı?")));
    EXPECT_FALSE(AskYesNoCancel(QStringLiteral("Çıkılsın mı?")));
    // Cancel gives a plain false here and no EAbort, unlike the confirmation form with its cancel
    // button.
    EXPECT_FALSE(AskYesNoCancel(QStringLiteral("Çıkılsın mı?")));
    const TMsgRequest& r = sink.shown.last();
    EXPECT_EQ(r.kind, TMsgKind::YesNoCancel);
    // The title stands alone as the caption, without the " - Mesaj" ending of the other boxes.
    EXPECT_EQ(r.caption, QStringLiteral("Ordivex"));
    EXPECT_EQ(r.text, QStringLiteral("Çıkılsın mı?"));
    EXPECT_EQ(r.buttons.size(), 3);
    EXPECT_EQ(lookups, 0);

    // Without a translation the buttons are Turkish, before any login too.
    Program().TranslateOn = false;
    AskYesNoCancel(QStringLiteral("Çıkılsın mı?"));
    EXPECT_EQ(sink.shown.last().buttons, (QStringList{"&Evet", QStringLiteral("&Hayır"), QStringLiteral("&Vazgeç")}));
}

// --- The dialog itself, without the sink --------------------------------------------

class MessagesDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = Program();
        Program().ProgName = QStringLiteral("ZEZA");
        Program().TranslateOn = false;
        // With a sink in place the routines would hand their request to it and no real dialog
        // would open, so the tests below would have nothing to measure or click.
        ASSERT_EQ(CurrentMessageSink(), nullptr);
    }
    void TearDown() override { Program() = m_saved; }

    // Builds and shows the form without a modal loop, so a test can read its geometry straight
    // away. A null args pointer means the message is not a format. The caller owns the form, which
    // stays open until the pointer is released.
    std::unique_ptr<TFConfirmMsgForm> Shown(TFConfirmMsgForm::TStyle style, const QString& msg,
                                            const QVariantList* args = nullptr)
    {
        auto form = CreateForm<TFConfirmMsgForm>();
        form->Prepare(style, msg, args, false);
        form->show();
        return form;
    }

private:
    TProgramValues m_saved;
};

TEST_F(MessagesDialog, TheModalBoxReturnsTheButtonPressed)
{
    QString captionSeen;
    // Confirm blocks in its own event loop, so the click has to be queued beforehand; the timer
    // fires once that loop runs and the dialog is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TFConfirmMsgForm*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Read before the click, since the click ends the dialog.
        captionSeen = dialog->windowTitle();
        dialog->btnNo->click();
    });
    EXPECT_FALSE(TFConfirmMsgForm::Confirm(QStringLiteral("Silinsin mi?")));
    EXPECT_EQ(captionSeen, QStringLiteral("ZEZA - Mesaj"));

    // The other button of the same question: BtnPost is the yes, so Confirm returns true.
    QTimer::singleShot(0, [] { qobject_cast<TFConfirmMsgForm*>(QApplication::activeModalWidget())->BtnPost->click(); });
    EXPECT_TRUE(TFConfirmMsgForm::Confirm(QStringLiteral("Silinsin mi?")));
}

TEST_F(MessagesDialog, EachKindShowsItsIconAndOnlyThePlainErrorItsFrame)
{
    using S = TFConfirmMsgForm::TStyle;
    const QVariantList args{1};
    struct Case {
        S style;
        const QVariantList* args;
        int icon;  // 1..4
        bool frame;
    };
    // An error appears twice because its frame depends on the arguments: with none it has the four
    // edges, with an argument list it shows the same icon but no frame.
    for (const Case& c : {Case{S::Confirm, nullptr, 1, false}, Case{S::Information, nullptr, 2, false},
                          Case{S::Error, nullptr, 3, true}, Case{S::Error, &args, 3, false},
                          Case{S::Warning, nullptr, 4, false}}) {
        // The form is prepared but not shown. A child of a form that is not shown is never
        // visible, so the checks ask isHidden(), which reflects what Prepare hid explicitly.
        auto form = CreateForm<TFConfirmMsgForm>();
        form->Prepare(c.style, QStringLiteral("Mesaj %d"), c.args, false);
        const QLabel* icons[4] = {form->Image1, form->Image2, form->Image3, form->Image4};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(!icons[i]->isHidden(), i + 1 == c.icon) << "icon " << i + 1 << " for case " << c.icon;
        for (QFrame* edge : {form->pTop, form->pBottom, form->pLeft, form->pRight})
            EXPECT_EQ(!edge->isHidden(), c.frame);
        // The original message is kept unformatted, even in the case that passes an argument for
        // "%d".
        EXPECT_EQ(form->OrgMsg, QStringLiteral("Mesaj %d"));
    }
}

TEST_F(MessagesDialog, FortyLinesTakeTheScreenHeightAndScroll)
{
    QStringList lines;
    for (int i = 1; i <= 40; ++i)
        lines << QStringLiteral("Satır %1: sipariş yazdırılamadı").arg(i);
    // The off-screen display is 800 pixels high; the dialog measures lines in its own
    // font, here a large one, so that forty of them are taller than the screen.
    auto form = CreateForm<TFConfirmMsgForm>();
    // The font is set before Prepare, so the form is laid out with the same line height that the
    // checks below read back from it.
    QFont large = form->font();
    large.setPixelSize(22);
    form->setFont(large);
    form->Prepare(TFConfirmMsgForm::TStyle::Information, lines.join(u'\n'), nullptr, false);
    form->show();

    const QSize screen = form->screen()->geometry().size();
    const int textHeight = QFontMetrics(form->font()).height();
    // Guards the test itself: at 800 pixels the lines must be at least 17 high, as 120 + 40 * 17 +
    // 2 is 802, while 16 would give only 762 and the message would fit.
    ASSERT_GT(120 + 40 * textHeight + 2, screen.height()) << "the screen must be lower than the message";

    EXPECT_EQ(form->frameGeometry().height(), screen.height());
    EXPECT_TRUE(QRect(QPoint(0, 0), screen).contains(form->frameGeometry())) << "the dialog must stay on the screen";
    EXPECT_EQ(form->lblmsg->height(), 40 * textHeight);
    // The scroll range covers the full text although the form is cut to the screen, so the last
    // line can still be reached.
    EXPECT_EQ(form->MsgVertRange(), 40 * textHeight);
    EXPECT_EQ(form->MsgHost->height(), 40 * textHeight);
    EXPECT_GT(form->cxScrollBox2->verticalScrollBar()->maximum(), 0);
    // The button bar stays on the form.
    EXPECT_LE(form->Panel2->geometry().bottom(), form->height());
    EXPECT_GE(form->lblmsg->y(), 17);
}

TEST_F(MessagesDialog, ShortMessagesGrowByTheirLines)
{
    auto form = Shown(TFConfirmMsgForm::TStyle::Information, QStringLiteral("Tamam\nİkinci satır"));
    const int textHeight = QFontMetrics(form->font()).height();
    // The height is a fixed part plus one text height for each line; the single line break makes
    // two lines. With a text height of 15 that is 120 + 30 + 2 = 152.
    EXPECT_EQ(form->height(), 120 + 2 * textHeight + 2);
    EXPECT_EQ(form->width(), 424);
    // A range of 0 means the message fits, so no scroll bar gets anything to move.
    EXPECT_EQ(form->MsgVertRange(), 0);
    EXPECT_EQ(form->cxScrollBox2->verticalScrollBar()->maximum(), 0);
    // The buttons keep the ratio measured on the design.
    EXPECT_EQ(form->BtnPost->width(), 424 / (424 / 96));
    EXPECT_EQ(form->BtnPost->text(), QStringLiteral("&Tamam"));
    EXPECT_TRUE(form->btnNo->isHidden());
}

TEST_F(MessagesDialog, LongLinesWidenTheFormUpToTheScreen)
{
    auto medium = Shown(TFConfirmMsgForm::TStyle::Information, QString(30, u'W'));
    const int labelWidth = medium->lblmsg->width();
    // Makes sure the label is wide enough to force the form to grow; with a narrower one the next
    // check would not test the widening.
    ASSERT_GT(49 + labelWidth + 3 + 50, 450);
    EXPECT_EQ(medium->width(), 49 + labelWidth + 3 + 50);
    // The ratios are whole-number divisions: 424 / 96 is 4 and 424 / 41 is 10. A form 500 wide
    // thus has buttons of 125 and a Panel1 of 50.
    EXPECT_EQ(medium->BtnPost->width(), medium->width() / (424 / 96));
    EXPECT_EQ(medium->Panel1->width(), medium->width() / (424 / 41));

    auto wide = Shown(TFConfirmMsgForm::TStyle::Information, QString(400, u'W'));
    const int screenWidth = wide->screen()->geometry().width();
    // The limit applies to the window with its frame and leaves 100 pixels of the screen free;
    // what does not fit is reached by the horizontal scroll bar.
    EXPECT_EQ(wide->frameGeometry().width(), screenWidth - 100);
    EXPECT_GT(wide->MsgHorzRange(), wide->cxScrollBox2->width());
    EXPECT_GT(wide->cxScrollBox2->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(wide->ContentHorzRange(), wide->Panel1->width() + wide->lblmsg->width());
}

TEST_F(MessagesDialog, TranslationSwitchesTheButtonCaptions)
{
    Program().TranslateOn = true;
    auto confirm = Shown(TFConfirmMsgForm::TStyle::Confirm, QStringLiteral("Silinsin mi?"));
    EXPECT_EQ(confirm->BtnPost->text(), QStringLiteral("&Yes"));
    EXPECT_EQ(confirm->btnNo->text(), QStringLiteral("&No"));
    auto info = Shown(TFConfirmMsgForm::TStyle::Information, QStringLiteral("Bitti"));
    EXPECT_EQ(info->BtnPost->text(), QStringLiteral("&OK"));
    // Only the buttons change language here; the caption keeps its Turkish ending.
    EXPECT_EQ(info->windowTitle(), QStringLiteral("ZEZA - Mesaj"));
}

TEST_F(MessagesDialog, TheCopyButtonCopiesTheShownText)
{
    const QVariantList args{QStringLiteral("A-12")};
    auto form = Shown(TFConfirmMsgForm::TStyle::Warning, QStringLiteral("Masa %s dolu"), &args);
    // Emptied first, so the text found afterwards can only come from the button. It is the
    // formatted message, not the one with "%s".
    QGuiApplication::clipboard()->clear();
    form->BitBtn1->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Masa A-12 dolu"));
    EXPECT_EQ(form->BitBtn1->toolTip(), QStringLiteral("Mesajı clipboarda kopyalar."));
}

} // namespace

TEST_F(MessagesTest, UnattendedWorkWaitsForNobodyAndNotesEachCauseOnce)
{
    // Created after the fixture's own sink and therefore the one that receives messages, as the
    // count at the end shows. It stands for the user who would normally see the boxes.
    TRecordingMessageSink person;
    QStringList noted;
    {
        TUnattendedScope tick([&noted](const QString& text) { noted << text; });
        EXPECT_TRUE(RunningUnattended());
        {
            TUnattendedScope scan;   // nested: notes go to the tick
            EXPECT_FALSE(ConfirmMsg(QStringLiteral("Devam Edilsin mi ?"))) << "an unanswered question is refused";
            EXPECT_FALSE(AskYesNoCancel(QStringLiteral("Kaydedilsin mi ?")));
            ShowMsg(QStringLiteral("Query Calismadi : hata"));
            // The same text again: it is not noted a second time, so the expected list holds it
            // once.
            ShowMsg(QStringLiteral("Query Calismadi : hata"));
            // Unattended work still gets the exception, so the caller stops as it would after a
            // box; only the box is replaced by a note.
            EXPECT_THROW(ShowErrorAbort(QStringLiteral("Form Dosyasi Bulunamadi")), EAbort);
            TFBilgiSor prompt;
            EXPECT_EQ(ExecModalDialog(prompt), 0) << "a dialog nobody can fill is declined";
            EXPECT_FALSE(prompt.isVisible());
            // The first argument is the line to note, the second its cause. The next call has
            // another line but the same cause, so it returns false and "2 Nolu" is not in the
            // list.
            EXPECT_TRUE(scan.Note(QStringLiteral("1 Nolu: neden"), QStringLiteral("neden")));
            EXPECT_FALSE(scan.Note(QStringLiteral("2 Nolu: neden"), QStringLiteral("neden"))) << "one line per cause";
        }
        // A warning that must not stop the work goes to the seam without a modal loop.
        EXPECT_EQ(ShowWarningNonModal(QStringLiteral("Uyarı")), nullptr);
        EXPECT_EQ(tick.Noted(), noted);
    }
    EXPECT_FALSE(RunningUnattended());
    // Seven lines in the order of the calls: the two questions with the answer assumed for them,
    // the repeated message once, the error, the declined dialog, one of the two notes and the
    // warning.
    const QStringList expected{QString::fromUtf8("Yanıtlayan yok, \"Hayır\" sayıldı: Devam Edilsin mi ?"),
                               QString::fromUtf8("Yanıtlayan yok, \"Hayır\" sayıldı: Kaydedilsin mi ?"),
                               "Query Calismadi : hata",
                               "Form Dosyasi Bulunamadi",
                               QString::fromUtf8("Bilgi Sor: yanıtlayan olmadığı için kapatıldı"),
                               "1 Nolu: neden",
                               "Uyarı"};
    EXPECT_EQ(noted, expected);
    ASSERT_EQ(person.count(), 0) << "nothing reached the person while the work ran";
    ConfirmMsg(QStringLiteral("Sonra"));
    EXPECT_EQ(person.count(), 1) << "the person's seam is back afterwards";
}
