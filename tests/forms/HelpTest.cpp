/*
 * Checks the RTF reader and writer on documents in memory, then the help window on files in a
 * temporary folder. The window tests go through the disk: they put raw RTF bytes under Help, open
 * the window by file name, act on its buttons and actions, and read the files back through
 * ReadRtf. A name such as FX stands for the manual, and FXEk beside it holds the user's notes.
 * Program values, the application directory and the form hooks are process-wide, so they are put
 * back between tests.
 */
#include "AppPaths.h"
#include "FormML.h"
#include "FormOpener.h"
#include "FormsHooks.h"
#include "Help.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "RtfText.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// A manual as the Windows rich edit saves it: code page 1254 bytes, a \u character with
// its fallback, a font and colour table and a generator destination.
const QByteArray kWindowsRtf =
    "{\\rtf1\\ansi\\ansicpg1254\\deff0\\deflang1055{\\fonttbl{\\f0\\fnil\\fcharset162 Arial;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
    "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
    "\\pard\\f0\\fs24\\lang1055 Kullan\\'fdc\\'fd \\b \\'dea\\'fe\\'fd\\b0  \\cf1 k\\'fdrm\\'fdz\\'fd\\cf0\\par\r\n"
    "\\i ba\\u351?ka\\i0  sat\\'fdr\\tab son \\{x\\}\\par\r\n"
    "}\r\n";

// A cursor reports the format of the character before it, so the position is one past the start of
// the word and the answer is for its first letter. A word that is not in the text gives -1 and so
// position 0, which yields the format at the start of the document instead of a failure.
QTextCharFormat formatAt(const QTextDocument& doc, const QString& word)
{
    const int pos = doc.toPlainText().indexOf(word);
    QTextCursor c(const_cast<QTextDocument*>(&doc));
    c.setPosition(pos + 1);
    return c.charFormat();
}

void flushDeletes()
{
    // With no event loop running, processEvents leaves deleteLater requests in the queue, so the
    // DeferredDelete events are sent explicitly first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class HelpWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Program() = TProgramValues();
        AppPaths::SetAppDirForTests(dir.path());
    }
    void TearDown() override
    {
        // A window still open is deleted directly, not with deleteLater, so that it is gone before
        // the temporary folder and the message sink are destroyed with the fixture.
        if (QWidget* w = FindAppForm("FHelp"))
            delete w;
        AppPaths::ResetAppDir();
    }
    void write(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(dir.path() + "/Help");
        QFile f(dir.path() + "/Help/" + name);
        // A fatal assertion in a helper returns from the helper alone; the test that called it
        // goes on. The file is closed when f goes out of scope, so the bytes can be read once
        // write returns.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString& name)
    {
        QFile f(dir.path() + "/Help/" + name);
        // The marker tells a file that does not exist from one that exists but is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QString notesText(const QString& name)
    {
        QTextDocument doc;
        ReadRtf(read(name), doc);
        return doc.toPlainText();
    }

    QTemporaryDir dir;
    TRecordingMessageSink sink;
};

} // namespace

TEST(RtfText, ReadsAFileWrittenOnWindows)
{
    QTextDocument doc;
    ReadRtf(kWindowsRtf, doc);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("Kullanıcı Şaşı kırmızı\nbaşka satır\tson {x}"));
    EXPECT_EQ(formatAt(doc, "Şaşı").fontWeight(), QFont::Bold);
    EXPECT_NE(formatAt(doc, "Kullan").fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatAt(doc, "başka").fontItalic());
    EXPECT_FALSE(formatAt(doc, "satır").fontItalic());
    // Entry 0 of the colour table is the empty one before the first semicolon, so \cf1 selects the
    // red entry.
    EXPECT_EQ(formatAt(doc, "kırmızı").foreground().color(), QColor(255, 0, 0));
    // \fs counts half points: 24 gives 12 points.
    EXPECT_EQ(formatAt(doc, "Kullan").fontPointSize(), 12.0);
}

TEST(RtfText, WrittenTextReadsBackTheSame)
{
    const QString text = QStringLiteral("İlk satır: {a} \\ b\tğüşıöç ĞÜŞİÖÇ\n€ ve ∑ işareti\n\nson");
    QTextDocument doc;
    doc.setPlainText(text);
    QTextCursor c(&doc);
    // Positions 4 to 9 cover "satır", after the three letters of "İlk" and a space.
    c.setPosition(4);
    c.setPosition(9, QTextCursor::KeepAnchor);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.mergeCharFormat(bold);

    const QByteArray rtf = WriteRtf(doc);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1254"));
    EXPECT_TRUE(rtf.contains("\\'fd")) << "ı in the Turkish code page";
    EXPECT_TRUE(rtf.contains("\\u8721?")) << "∑ has no byte in the code page";
    // Where char is signed, a byte above 0x7F would be negative and pass the comparison, hence the
    // cast to uchar.
    for (const char ch : rtf)
        EXPECT_LT(uchar(ch), 0x80u) << "RTF is seven-bit text";

    QTextDocument back;
    ReadRtf(rtf, back);
    EXPECT_EQ(back.toPlainText(), text);
    EXPECT_EQ(formatAt(back, "satır").fontWeight(), QFont::Bold);

    // Empty paragraphs, at the end too, survive.
    for (const QString& t : {QStringLiteral("a\n"), QStringLiteral("\n\nb\n\n"), QStringLiteral("")}) {
        QTextDocument d;
        // "a\n" becomes two paragraphs, the second empty, and "\n\nb\n\n" becomes five. The writer
        // has to mark the trailing empty ones so that the reader does not take the last mark as
        // the mere end of the text.
        d.setPlainText(t);
        QTextDocument again;
        ReadRtf(WriteRtf(d), again);
        EXPECT_EQ(again.toPlainText(), t) << t.toStdString();
    }
}

TEST(RtfText, PlainTextFilesAreReadInTheTurkishCodePage)
{
    QTextDocument doc;
    // Without an RTF header the bytes are taken as text: FC is ü and FE is ş. The escape \xfc ends
    // before the n, which is not a hexadecimal digit.
    ReadRtf("d\xfc\xfe\xfcnce", doc);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("düşünce"));
}

TEST_F(HelpWindow, ShowsTheManualReadOnlyAndWritesTheNotesOnClose)
{
    write("FSifreD", kWindowsRtf);
    TFHelp* help = ShowHelpForm("FSifreD");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->objectName(), "FHelp");
    EXPECT_EQ(help->windowTitle(), "Yardım");
    EXPECT_TRUE(help->HelpText->toPlainText().startsWith(QStringLiteral("Kullanıcı Şaşı")));
    EXPECT_TRUE(help->HelpText->isReadOnly());
    // No FSifreDEk file exists yet, and a missing notes file opens as empty notes.
    EXPECT_TRUE(help->KullaniciText->toPlainText().isEmpty());
    EXPECT_EQ(TFHelp::HelpPath(), dir.path() + "/Help/FSifreD");

    // Unchanged notes are still written, without a question.
    QPointer<TFHelp> guard(help);
    help->BtnKapat->click();
    EXPECT_EQ(sink.count(), 0);
    EXPECT_NE(read("FSifreDEk"), "<missing>");
    // The file now exists and holds RTF, but no text, so both the raw bytes and the decoded text
    // are checked.
    EXPECT_EQ(notesText("FSifreDEk"), "");
    flushDeletes();
    EXPECT_TRUE(guard.isNull()) << "the window frees itself when closed";
}

TEST_F(HelpWindow, ChangedNotesAreSavedOnlyWhenConfirmed)
{
    write("FX", "{\\rtf1 el kitab\\'fd\\par}");
    write("FXEk", "{\\rtf1 eski not\\par}");
    TFHelp* help = ShowHelpForm("FX");
    EXPECT_EQ(help->KullaniciText->toPlainText(), "eski not");
    help->KullaniciText->selectAll();
    help->KullaniciText->insertPlainText(QStringLiteral("yeni not ğ"));   // typed: the notes are modified

    // The queued No serves the first question; the second click finds nothing queued and is
    // answered yes.
    sink.answers << TMsgAnswer::No;
    help->BtnKapat->click();
    EXPECT_EQ(sink.lastText(), QStringLiteral("Kullanıcı Notlarında Yaptığınız Değişiklikler Kaydedilecektir; Emin misiniz ?"));
    EXPECT_TRUE(help->isVisible()) << "declined: the window stays";
    EXPECT_EQ(notesText("FXEk"), "eski not");

    help->BtnKapat->click();   // answered yes
    EXPECT_EQ(notesText("FXEk"), QStringLiteral("yeni not ğ"));
    EXPECT_FALSE(help->isVisible());
}

TEST_F(HelpWindow, SaveCommandWritesBothFilesAfterTheQuestion)
{
    write("FY", "{\\rtf1 eski\\par}");
    TFHelp* help = ShowHelpForm("FY");
    help->Yazlabilir1->trigger();
    // The manual opens read-only, so this action has to come before the text can be edited by
    // hand.
    EXPECT_FALSE(help->HelpText->isReadOnly());
    help->HelpText->setPlainText("yeni el kitabı");
    help->KullaniciText->setPlainText("not");

    sink.answers << TMsgAnswer::No;
    help->Kaydet->trigger();
    // Declining leaves both files alone: the manual keeps its old text and the notes file is not
    // even created.
    EXPECT_EQ(notesText("FY"), "eski");
    EXPECT_EQ(read("FYEk"), "<missing>");

    help->Kaydet->trigger();
    EXPECT_EQ(notesText("FY"), QStringLiteral("yeni el kitabı"));
    EXPECT_EQ(notesText("FYEk"), "not");

    // Esc closes at once: no question, nothing saved.
    help->KullaniciText->setPlainText("kaybolacak");
    // Cleared so that the count below covers just what Esc brings up.
    sink.shown.clear();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key to the window at once, whichever widget has the focus.
    QApplication::sendEvent(help, &esc);
    EXPECT_FALSE(help->isVisible());
    EXPECT_EQ(sink.count(), 0);
    EXPECT_EQ(notesText("FYEk"), "not");
}

TEST_F(HelpWindow, OneSharedWindowWhileOpenAndANewOneAfterwards)
{
    TFHelp* first = ShowHelpForm("FA");
    // The second call returns the open window and points it at the other file. None of these files
    // exist on disk, and the window opens all the same.
    TFHelp* second = ShowHelpForm("FB");
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->LDosya->text(), "FB");

    QPointer<TFHelp> guard(first);
    first->close();
    flushDeletes();
    ASSERT_TRUE(guard.isNull());
    TFHelp* third = ShowHelpForm("FC");
    // The new pointer is not compared with the first, because the allocator may hand out the same
    // address again.
    EXPECT_NE(third, nullptr);
    EXPECT_EQ(TFHelp::HelpPath(), dir.path() + "/Help/FC");
}

TEST_F(HelpWindow, TheDialogsHelpButtonOpensIt)
{
    InstallFormsHooks();
    auto dialog = CreateForm<TFSimple>();
    // The object name of the dialog is what the help button passes on as the file name.
    dialog->setObjectName("FSifreGir");
    dialog->SBHelp->click();
    auto* help = qobject_cast<TFHelp*>(FindAppForm("FHelp"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->LDosya->text(), "FSifreGir");
    // The hooks are global and TearDown does not touch them, so the test takes them out itself.
    FormHooks() = TFormMLHooks();
    // The library's dialogs are known to the openers by name.
    for (const char* name : {"TFDYSec", "TFLogin", "TFLogin2", "TFSIRKETLER"})
        EXPECT_NE(FindFormClass(QLatin1String(name)), nullptr) << name;
}
