/*
 * Tests the text prompt and the number pad through the functions that callers use. Those functions
 * hand their dialog to the message sink, where a test's handler fills it, clicks its buttons and
 * returns the modal result; the function then turns that result into a text or a number. Program
 * values, the translation override and the format settings are global, so they are put back after
 * use.
 */
#include "Format.h"
#include "Helpers.h"
#include "ProgramValues.h"
#include "PromptDialogs.h"
#include "RecordingMessageSink.h"
#include "Translate.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Stands in for the user of a modal dialog: onDialog plays the clicks and its return value is the
// dialog's answer. Without a handler the answer is 0, which accepts nothing.
class TDialogSink : public TRecordingMessageSink {
public:
    int AnswerDialog(QDialog& dialog) override
    {
        ++dialogs;
        return onDialog ? onDialog(dialog) : 0;
    }
    std::function<int(QDialog&)> onDialog;
    int dialogs = 0;
};

// Program values and the translation switch as a test leaves them.
class PromptDialogs : public ::testing::Test {
protected:
    void SetUp() override { Program() = TProgramValues(); }
    void TearDown() override
    {
        // An empty function removes the override; otherwise later tests would still get translated
        // texts.
        SetLangTranslateOverride({});
        Program() = TProgramValues();
    }
};

// ------------------------------------------------------------------ text prompt

TEST_F(PromptDialogs, BilgiSorIsBuiltAsDesigned)
{
    TFBilgiSor f;
    EXPECT_EQ(f.windowTitle(), "Bilgi Sor");
    EXPECT_EQ(f.GBBaslik->title(), "Adını Giriniz");
    EXPECT_EQ(f.cxButton2->text(), "&Onayla");
    EXPECT_TRUE(f.cxButton2->isDefault());
    EXPECT_EQ(f.cxButton1->text(), "&Vazgeç");
    EXPECT_EQ(f.TEdit->objectName(), "TEdit");
}

TEST_F(PromptDialogs, AskInfoTextGivesTheTypedText)
{
    TDialogSink sink;
    QString caption;
    sink.onDialog = [&](QDialog& d) {
        // The cast to a reference throws if another dialog arrives, which fails the test instead
        // of using a wrong object.
        auto& f = dynamic_cast<TFBilgiSor&>(d);
        caption = f.GBBaslik->title();
        f.TEdit->setText("  ");   // blanks are text
        f.cxButton2->click();
        return f.ModalResult();
    };
    EXPECT_EQ(AskInfoText("Şirket Adını Giriniz"), "  ");
    EXPECT_EQ(caption, "Şirket Adını Giriniz");
    EXPECT_EQ(sink.count(), 0);

    sink.onDialog = [](QDialog& d) {
        auto& f = dynamic_cast<TFBilgiSor&>(d);
        f.TEdit->setText("DEMO");
        f.cxButton1->click();
        return f.ModalResult();
    };
    // Cancelling gives an empty string even though DEMO was typed.
    EXPECT_EQ(AskInfoText("x"), "");
}

TEST_F(PromptDialogs, AnEmptyTextIsRefusedAndTheDialogStaysOpen)
{
    TDialogSink sink;
    int resultAfterEmpty = -1;
    bool visibleAfterEmpty = false;
    sink.onDialog = [&](QDialog& d) {
        auto& f = dynamic_cast<TFBilgiSor&>(d);
        f.cxButton2->click();
        // State is noted between the two clicks, because the dialog is finished by the time
        // AskInfoText returns.
        resultAfterEmpty = f.ModalResult();
        visibleAfterEmpty = f.isVisible();
        f.TEdit->setText("ZENKORA2");
        f.cxButton2->click();
        return f.ModalResult();
    };
    EXPECT_EQ(AskInfoText("Veritabanı"), "ZENKORA2");
    EXPECT_NE(resultAfterEmpty, mrOk);
    EXPECT_TRUE(visibleAfterEmpty);
    ASSERT_EQ(sink.count(), 1);
    EXPECT_EQ(sink.shown[0].kind, TMsgKind::Error);
    // The message is built from the caption, here "Veritabanı", so it names what was asked for.
    EXPECT_EQ(sink.shown[0].source, "Lütfen Veritabanı Adını Giriniz.");
}

TEST_F(PromptDialogs, BilgiSorIsNeverTranslated)
{
    Program().TranslateOn = true;
    // Would put "XX " before each text passed to translation, so an unchanged caption shows that
    // the prompt skips it.
    SetLangTranslateOverride([](const QString& text, bool) { return "XX " + text; });
    TDialogSink sink;
    QStringList seen;
    sink.onDialog = [&](QDialog& d) {
        auto& f = dynamic_cast<TFBilgiSor&>(d);
        seen << f.windowTitle() << f.GBBaslik->title() << f.cxButton2->text();
        return 0;
    };
    AskInfoText("Adı");
    EXPECT_EQ(seen, QStringList({"Bilgi Sor", "Adı", "&Onayla"}));
}

// ------------------------------------------------------------------ number pad

TEST_F(PromptDialogs, RakamGirKeysAndDisplay)
{
    TFRakamGir f;
    EXPECT_EQ(f.windowTitle(), "Sayı Girişi");
    ASSERT_EQ(f.Keys.size(), 12);
    const QStringList captions{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", ",", "CE"};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(f.Keys[i]->text(), captions[i]);
        // Object names count from 1: index 0 is cxButton1 and index 11, the CE key, is cxButton12.
        EXPECT_EQ(f.Keys[i]->objectName(), QString("cxButton%1").arg(i + 1));
    }
    EXPECT_EQ(f.cxButton13->text(), "Çık");
    EXPECT_EQ(f.cxButton14->text(), "Devam");

    f.edtTutar->setText("99");
    f.show();   // the display starts empty on every show
    EXPECT_EQ(f.edtTutar->text(), "");
    for (const char* key : {"1", ",", "5"})
        f.Key(key)->click();
    EXPECT_EQ(f.edtTutar->text(), "1,5");
    // The keyboard types nothing.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
    QApplication::sendEvent(&f, &press);
    EXPECT_EQ(f.edtTutar->text(), "1,5");
    f.Key("CE")->click();
    EXPECT_EQ(f.edtTutar->text(), "");
    f.hide();
}

TEST_F(PromptDialogs, GirilenRakamiGetirConvertsWhatWasTyped)
{
    struct Case {
        QStringList keys;
        bool ok;
        double number;
    };
    // Text that is no number, such as "1,,5", gives 0 even when confirmed, and so does leaving
    // with "Çık" after typing 42. A caller cannot tell these from a real 0.
    const Case cases[] = {
        {{"1", ",", "5"}, true, 1.5},
        {{"0", "0", "7"}, true, 7},
        {{"1", "2", "CE", "3"}, true, 3},
        {{}, true, 0},                    // an empty display
        {{"1", ",", ",", "5"}, true, 0},  // no number
        {{"4", "2"}, false, 0},           // "Çık"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.join(' ').toStdString() + (c.ok ? " Devam" : " Çık"));
        TDialogSink sink;
        sink.onDialog = [&c](QDialog& d) {
            auto& f = dynamic_cast<TFRakamGir&>(d);
            for (const QString& k : c.keys)
                f.Key(k)->click();
            (c.ok ? f.cxButton14 : f.cxButton13)->click();
            return f.ModalResult();
        };
        EXPECT_DOUBLE_EQ(GirilenRakamiGetir("Tutar"), c.number);
        // One dialog per call: an unusable entry does not bring the pad up again.
        EXPECT_EQ(sink.dialogs, 1);
    }
}

// The comma key still types a comma when the decimal separator is a point, so "1,5" is no number
// and gives 0, not 1.5 or 15.
TEST_F(PromptDialogs, GirilenRakamiGetirFollowsTheDecimalSeparator)
{
    // A copy, since the lines below change the global settings and the fixture's TearDown does not
    // restore them.
    const TFormatSettings saved = ProgramFormatSettings();
    ProgramFormatSettings().DecimalSeparator = u'.';
    ProgramFormatSettings().ThousandSeparator = u',';
    TDialogSink sink;
    sink.onDialog = [](QDialog& d) {
        auto& f = dynamic_cast<TFRakamGir&>(d);
        for (const char* k : {"1", ",", "5"})
            f.Key(k)->click();
        f.cxButton14->click();
        return f.ModalResult();
    };
    EXPECT_DOUBLE_EQ(GirilenRakamiGetir(""), 0);
    ProgramFormatSettings() = saved;
}

TEST_F(PromptDialogs, AnUnansweredDialogIsDeclined)
{
    // This sink has no handler for dialogs, so both functions must fall back to their declined
    // results, 0 and an empty text.
    TRecordingMessageSink sink;   // answers boxes only
    EXPECT_DOUBLE_EQ(GirilenRakamiGetir(""), 0);
    EXPECT_EQ(AskInfoText("x"), "");
}

} // namespace
