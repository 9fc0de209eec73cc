/*
 * Drives the dialog that changes a stored password and the one that only asks for a password, by
 * filling their edits and clicking their buttons. Results are read from the recorded messages, the
 * modal result and the USER and CONFIG tables. A change passes its checks, asks for confirmation
 * and then writes; a refusal or a declined confirmation leaves the dialog open and the table as it
 * was. The fixture stores the settings and the single user row, and scrambling has to be chosen
 * before a password is stored, since it decides the form in which the password is kept.
 */
#include "DDSet.h"
#include "FSDM.h"
#include "FormOpener.h"
#include "PasswordDialogs.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "SchemaTables.h"
#include "Session.h"
#include "Settings.h"
#include "TestFSDM.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class PasswordDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cached settings are not part of the fixture object and would carry values from one
        // test's database into the next, so they are dropped before and after each test.
        ClearSettingCache();
        fx.db().schemaTable("CONFIG");
        const TTableDef* user = FindTableDef("USER");
        fx.db().table(user->name, user->columns, {"USERID"});
        // The logged-in user, whose code the change dialog fills in when it is shown.
        fx.sdm().User = "KASA1";
    }
    void TearDown() override { ClearSettingCache(); }

    void setting(const QString& section, const QString& key, const QString& value, const QString& prog = "ZEZA")
    {
        // A read before may have stored the default: the row is replaced, the cache forgotten.
        fx.db().exec("DELETE FROM CONFIG WHERE PROGNAME=? AND SECTIONSTR=? AND KEYNAME=?", {prog, section, key});
        fx.db().exec("INSERT INTO CONFIG (PROGNAME,SECTIONSTR,KEYNAME,VALUESTR) VALUES (?,?,?,?)",
                     {prog, section, key, value});
        ClearSettingCache();
    }
    void scrambling(bool on)
    {
        ClearSettingCache();
        // Removes the switch under every program and section, so that the row written next is the
        // only one a read can find.
        fx.db().exec("DELETE FROM CONFIG WHERE KEYNAME='Kullanici Sifreleri Sifreli'");
        setting("Sistem", "Kullanici Sifreleri Sifreli", on ? "1" : "0", "ZENKORA");
    }
    void storePassword(const QString& stored)
    {
        // Leaves exactly one user, which is why storedPassword() can read the first row without a
        // condition.
        fx.db().exec("DELETE FROM [USER]");
        fx.db().exec("INSERT INTO [USER] (KODU,SIFRESI) VALUES ('KASA1',?)", {stored});
    }
    QString storedPassword() { return fx.db().company().OpenQuery("SELECT SIFRESI FROM [USER]").value(0, 0).toString(); }

    // A shown change dialog with the four entries filled.
    QPointer<TFSifreD> open(const QString& user, const QString& old, const QString& new1, const QString& new2)
    {
        // A QPointer turns null if the dialog is deleted on the way, so tests can check it, and
        // deleting its data at the end stays harmless.
        QPointer<TFSifreD> f = new TFSifreD;
        f->EnsureCreated();
        // Shown before the edits are filled, because showing writes the current user into EUser
        // and would overwrite an earlier text.
        f->show();
        // A null string keeps the user filled in by showing, while an empty but non-null one
        // really empties the field.
        if (!user.isNull())
            f->EUser->setText(user);
        f->EESifre->setText(old);
        f->EYSifre->setText(new1);
        f->EYSifre2->setText(new2);
        return f;
    }

    TTestFSDM fx;
};

TEST_F(PasswordDialogs, ChangeDialogAsDesigned)
{
    TFSifreD f;
    EXPECT_EQ(f.windowTitle(), "Şifre Değiştirme");
    EXPECT_EQ(f.BtnPost->text(), "&Değiştir");
    EXPECT_EQ(f.EUser->echoMode(), QLineEdit::Normal);
    for (QLineEdit* e : {f.EESifre, f.EYSifre, f.EYSifre2})
        EXPECT_EQ(e->echoMode(), QLineEdit::Password) << e->objectName().toStdString();

    // What is typed becomes upper case, by the same rule that compares the stored password.
    f.EESifre->setFocus();
    // Plain upper-casing turns i into I; the expected dotted İ proves that the Turkish rule is
    // used.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_I, Qt::NoModifier, "i");
    QApplication::sendEvent(f.EESifre, &press);
    EXPECT_EQ(f.EESifre->text(), "İ");
    EXPECT_EQ(PasswordUpper("abcişğ"), "ABCİŞĞ");

    TFSifreGir g;
    EXPECT_EQ(g.windowTitle(), "Şifre Giriş");
    EXPECT_EQ(g.BtnPost->text(), "&Tamam");
    EXPECT_TRUE(g.BtnPost->isDefault());
    EXPECT_EQ(g.ESifre->echoMode(), QLineEdit::Password);
}

TEST_F(PasswordDialogs, ShowingFillsTheUserAndEnterMovesOneField)
{
    QPointer<TFSifreD> f = open(QString(), "", "", "");
    EXPECT_EQ(f->EUser->text(), "KASA1");
    f->activateWindow();
    f->EUser->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(f->EUser, &enter);
    // focusWidget() of the dialog names the child that holds focus within it, even if the window
    // system has not made the window active.
    EXPECT_EQ(f->focusWidget(), f->EESifre);
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier);
    QApplication::sendEvent(f->EESifre, &back);
    EXPECT_EQ(f->focusWidget(), f->EUser);
    delete f.data();
}

// Runs each row up to its first refusal or up to the confirmation. The pairs of rows show what a
// condition depends on: a stored "abc" is refused for "ABC" when plain but accepted when
// scrambled, and "AB" is too short under module 1 but not under module 8.
TEST_F(PasswordDialogs, RefusalsWithAndWithoutScrambling)
{
    struct Case {
        const char* name;
        bool scramble;
        QString stored;   // as typed; scrambled before storing when scrambling is on
        QString user, old, new1, new2;
        int module;
        QString message;   // empty: accepted up to the confirmation
    };
    const QString wrongOld = "Eski şifreniz hatalı!";
    const Case cases[] = {
        {"mismatch", false, "ABC", "KASA1", "ABC", "X1", "X2", 8,
         "Girdiğiniz yeni şifre ile tekrar girilen yeni şifre uyuşmamaktadır! Lütfen düzeltiniz."},
        {"unknown user", false, "ABC", "YOK", "ABC", "X1", "X1", 8, "Kullanıcı kodu geçersiz!"},
        {"user code is data", false, "ABC", "' OR '1'='1", "ABC", "X1", "X1", 8, "Kullanıcı kodu geçersiz!"},
        {"wrong old", false, "ABC", "KASA1", "ABD", "X1", "X1", 8, wrongOld},
        {"plain lower case stored", false, "abc", "KASA1", "ABC", "X1", "X1", 8, wrongOld},
        {"scrambled lower case stored", true, "abc", "KASA1", "ABC", "X1", "X1", 8, ""},
        {"scrambled wrong old", true, "abc", "KASA1", "ABD", "X1", "X1", 8, wrongOld},
        {"empty new", true, "ABC", "KASA1", "ABC", "", "", 8, "Yeni Şifrenizi Giriniz!"},
        {"temporary", false, "ABC", "KASA1", "ABC", "123", "123", 8, "Yeni Şifreniz 123 Olamaz!"},
        {"short for the hotel", false, "ABC", "KASA1", "ABC", "AB", "AB", 1, "Yeni Şifreniz 3 Karakterden Kısa Olamaz!"},
        {"short elsewhere", false, "ABC", "KASA1", "ABC", "AB", "AB", 8, ""},
    };
    for (const Case& c : cases) {
        scrambling(c.scramble);
        storePassword(c.scramble ? ScramblePassword(c.stored) : c.stored);
        const QString before = storedPassword();
        Program().ModuleCode = c.module;
        TRecordingMessageSink sink;
        // Declining lets the accepted rows run through all checks without a write, so every row
        // can expect the stored password unchanged.
        sink.answers = {TMsgAnswer::No};   // the confirmation, when reached, is declined
        QPointer<TFSifreD> f = open(c.user, c.old, c.new1, c.new2);
        f->BtnPost->click();
        // Exactly one message: the first refusal ends the checks, and an accepted row gets no
        // further than the question.
        ASSERT_EQ(sink.count(), 1) << c.name;
        if (c.message.isEmpty()) {
            EXPECT_EQ(sink.shown[0].kind, TMsgKind::Confirmation) << c.name;
        } else {
            EXPECT_EQ(sink.shown[0].kind, TMsgKind::Error) << c.name;
            EXPECT_EQ(sink.shown[0].text, c.message) << c.name;
        }
        EXPECT_NE(f->ModalResult(), mrOk) << c.name;
        EXPECT_TRUE(f->isVisible()) << c.name;
        EXPECT_FALSE(f->Changed()) << c.name;
        EXPECT_EQ(storedPassword(), before) << c.name;
        // The shared user table must be closed again whichever way the check ended.
        EXPECT_FALSE(UserTable()->Active()) << c.name;
        delete f.data();
    }
}

TEST_F(PasswordDialogs, AnEmptyUserOnlyTakesTheFocus)
{
    storePassword("ABC");
    TRecordingMessageSink sink;
    // The new passwords differ on purpose: an empty user is handled before that comparison,
    // silently, by moving the focus.
    QPointer<TFSifreD> f = open("", "ABC", "X", "Y");
    f->activateWindow();
    f->EYSifre->setFocus();
    f->BtnPost->click();
    EXPECT_EQ(sink.count(), 0);
    EXPECT_EQ(f->focusWidget(), f->EUser);
    delete f.data();
}

TEST_F(PasswordDialogs, SuccessfulChangeStoresThePassword)
{
    for (bool scramble : {false, true}) {
        scrambling(scramble);
        // Scrambled, the stored password is compared in upper case by the edits' own rule,
        // the Turkish one: "Eski" matches what the edit makes of "eski".
        storePassword(scramble ? ScramblePassword("Eski") : "ESKİ");
        // No answers are queued, so the sink's default reply has to accept the confirmation for
        // the change to go through.
        TRecordingMessageSink sink;
        QPointer<TFSifreD> f = open("KASA1", "ESKİ", "YENİ1", "YENİ1");
        f->BtnPost->click();
        ASSERT_EQ(sink.count(), 2) << scramble;
        EXPECT_EQ(sink.shown[0].source, "Şifreniz yeni şifre ile değiştirilecektir. Onaylıyor musunuz?");
        EXPECT_EQ(sink.shown[1].source, "Şifreniz başarı ile değiştirildi.");
        EXPECT_EQ(f->ModalResult(), mrOk);
        EXPECT_TRUE(f->Changed());
        // The new password is stored in the form the switch asks for, scrambled or as typed.
        EXPECT_EQ(storedPassword(), scramble ? ScramblePassword("YENİ1") : QString("YENİ1")) << scramble;
        delete f.data();
    }
}

TEST_F(PasswordDialogs, MonthlyChangeIsRecordedWhenRequired)
{
    // The key holds the two-digit month and the user code, so in March it reads "03. Ayda KASA1
    // Sifresi Degisti".
    const QString key = QDate::currentDate().toString("MM") + ". Ayda KASA1 Sifresi Degisti";
    auto flag = [&] {
        return fx.db().company().OpenQuery("SELECT VALUESTR FROM CONFIG WHERE SECTIONSTR='Login' AND KEYNAME=?", {key});
    };
    storePassword("ESKI");
    TRecordingMessageSink sink;
    QPointer<TFSifreD> f = open("KASA1", "ESKI", "YENI", "YENI");
    f->BtnPost->click();
    EXPECT_EQ(flag().rowCount(), 0);
    delete f.data();

    ClearSettingCache();
    setting("Login", "Aylik Sifre Degistirmek Zorunlu", "1");
    // The old password is now the one set by the first change, so this step depends on that change
    // having been stored.
    f = open("KASA1", "YENI", "YENI2", "YENI2");
    f->BtnPost->click();
    ASSERT_EQ(flag().rowCount(), 1);
    EXPECT_EQ(flag().value(0, 0).toString(), "1");
    delete f.data();
}

// Uses one dialog for both clicks. A modal result kept from the declined attempt would close it on
// the second click, although the old password is wrong.
TEST_F(PasswordDialogs, ADeclinedConfirmationDoesNotLetALaterRefusalClose)
{
    storePassword("ESKI");
    TRecordingMessageSink sink;
    sink.answers = {TMsgAnswer::No};
    QPointer<TFSifreD> f = open("KASA1", "ESKI", "YENI", "YENI");
    f->BtnPost->click();
    EXPECT_EQ(storedPassword(), "ESKI");
    EXPECT_NE(f->ModalResult(), mrOk);

    f->EESifre->setText("YANLIS");
    f->BtnPost->click();
    EXPECT_EQ(sink.lastText(), "Eski şifreniz hatalı!");
    EXPECT_NE(f->ModalResult(), mrOk);
    EXPECT_TRUE(f->isVisible());
    delete f.data();
}

TEST_F(PasswordDialogs, AForcedChangeCannotBeLeft)
{
    storePassword("123");
    fx.sdm().isSifreDegissin = true;
    TRecordingMessageSink sink;
    QPointer<TFSifreD> f = open("KASA1", "123", "", "");

    f->BtnVazgec->click();
    EXPECT_EQ(sink.lastText(), "Şifrenizi Değiştirmelisiniz!");
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(f, &esc);
    // The cancel button and Escape each brought the message once.
    EXPECT_EQ(sink.count(), 2);
    f->close();
    f->reject();
    // Tests the pointer first, since a dialog that had closed might also have been deleted.
    EXPECT_TRUE(f && f->isVisible());
    EXPECT_NE(f->ModalResult(), mrCancel);

    f->EYSifre->setText("YENI");
    f->EYSifre2->setText("YENI");
    // The old password typed at the start is still in its edit, so filling the two new ones is
    // enough. After the change the dialog may close normally.
    f->BtnPost->click();
    EXPECT_TRUE(f->Changed());
    EXPECT_EQ(f->ModalResult(), mrOk);
    EXPECT_TRUE(f->close());
    delete f.data();
}

TEST_F(PasswordDialogs, AForcedChangeInARealModalLoop)
{
    // The dialog runs its own modal loop; only a change ends it, and with mrOk.
    storePassword("123");
    fx.sdm().isSifreDegissin = true;
    TRecordingMessageSink sink;
    TFSifreD f;
    QStringList steps;
    // Fires once ShowModal has started its event loop, so the clicks happen inside the real loop.
    // The first step records the attempts to leave, the second a change refused because the new
    // entries differ.
    QTimer::singleShot(0, &f, [&] {
        f.BtnVazgec->click();
        f.close();
        f.reject();
        steps << (f.isVisible() ? "open" : "closed");
        f.EESifre->setText("123");
        f.EYSifre->setText("YENI");
        f.EYSifre2->setText("YENI2");
        f.BtnPost->click();
        steps << (f.isVisible() ? "open" : "closed");
        f.EYSifre2->setText("YENI");
        f.BtnPost->click();
    });
    // Ending with -1 makes the mrOk check fail, so a dialog that never closes shows as a failed
    // test instead of a hang.
    QTimer::singleShot(5000, &f, [&] { f.done(-1); });   // a safety net, never reached when all is well
    EXPECT_EQ(f.ShowModal(), mrOk);
    EXPECT_EQ(steps, QStringList({"open", "open"}));
    EXPECT_EQ(storedPassword(), "YENI");
}

TEST_F(PasswordDialogs, CancelAnOrdinaryChange)
{
    storePassword("ESKI");
    TRecordingMessageSink sink;
    QPointer<TFSifreD> f = open("KASA1", "", "", "");
    // Without the forced change, cancelling needs no message and ends with mrCancel.
    f->BtnVazgec->click();
    EXPECT_EQ(f->ModalResult(), mrCancel);
    EXPECT_EQ(sink.count(), 0);
    delete f.data();
}

TEST_F(PasswordDialogs, PasswordEntry)
{
    TFSifreGir f;
    f.EnsureCreated();
    f.show();
    f.ESifre->setText("Gizli");
    f.BtnPost->click();
    EXPECT_TRUE(f.SifreGirildi);
    // Unlike the change dialog's edits, this one hands the text over as typed, lower case
    // included.
    EXPECT_EQ(f.Sifre, "Gizli");
    EXPECT_EQ(f.ModalResult(), mrOk);

    // The same dialog is used again after an accepted entry, so cancelling must wipe the password
    // kept from before.
    f.BtnVazgec->click();
    EXPECT_FALSE(f.SifreGirildi);
    EXPECT_EQ(f.Sifre, "");
    EXPECT_EQ(f.ModalResult(), mrCancel);
    f.hide();
}

} // namespace
