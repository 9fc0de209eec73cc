/*
 * Runs the dictionary editor against a test database whose LANGDICT table is read through the
 * setup connection. One test opens the editor through the installed form hook, the others build it
 * directly and trigger its actions. Results are read from three places: the messages caught by the
 * sink, the rows left in LANGDICT and the row count of the grid.
 */
#include "FSDM.h"
#include "FormML.h"
#include "FormsHooks.h"
#include "GridModel.h"
#include "GridView.h"
#include "LangDictForm.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "SchemaTables.h"
#include "Settings.h"
#include "TestFSDM.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class LangDictFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both caches outlive a test, so they are emptied before the new database is filled;
        // otherwise values from the previous one could be read.
        ClearSettingCache();
        ClearRightsCache();
        // The editor's list and its form rows live on the setup connection.
        for (const char* table : {"CONFIG", "FORMLAR", "FORMDETAY", "SAYACLAR"}) {
            fx.db().schemaTable(QString::fromLatin1(table));
            const TTableDef* def = FindTableDef(QString::fromLatin1(table));
            // The comparison goes through QByteArray to compare the text and not two pointers. The
            // final true puts the table on the setup connection.
            if (def && table != QByteArray("CONFIG"))
                fx.db().table(def->name, def->columns, {}, true);
        }
        fx.db().schemaTable("LANGCODE");
        fx.db().schemaTable("LANGDICT");
        Program().RightsOn = false;
        Program().UserLevel = 5;
        Program().ProgName = "ZEZA";
    }
    // Hooks and program values are global, so whatever a test installs or switches is removed
    // here.
    void TearDown() override
    {
        FormHooks() = TFormMLHooks();
        Program() = TProgramValues();
    }
    TZenkoraDB& setup() { return *fx.sdm().DBSetup; }
    // Without an argument the condition 1=1 counts the whole table.
    int count(const QString& where = "1=1")
    {
        return setup().OpenQuery("SELECT COUNT(*) FROM LANGDICT WHERE " + where).value(0, 0).toInt();
    }

    TTestFSDM fx;
    TRecordingMessageSink sink;
};

TEST_F(LangDictFormTest, CtrlAltLOpensTheEditorOverTheDictionaryInServerModeOnly)
{
    InstallFormsHooks();
    // A fatal check, because the hook is called just below and must not be empty.
    ASSERT_TRUE(bool(FormHooks().ShowLangDictForm));
    TFormML source;
    source.setObjectName("FKaynak");
    Program().SqlServerMode = false;
    FormHooks().ShowLangDictForm(source);
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TFLangDict*>(w), nullptr);

    // One row is enough to show later that the grid was filled from the table.
    setup().ExecSql("INSERT INTO LANGDICT (APPNAME,[TYPE],TR,EN) VALUES ('POS',0,'KAYDET','Save')");
    Program().SqlServerMode = true;
    FormHooks().ShowLangDictForm(source);
    QApplication::processEvents();
    TFLangDict* editor = nullptr;
    // The hook hands back no pointer, so the editor is looked up among the top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TFLangDict*>(w))
            editor = f;
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->SourceForm.data(), &source);
    // Being non-modal, the editor lets the hook return while it stays open beside the source form.
    EXPECT_FALSE(editor->isModal());
    EXPECT_EQ(editor->windowTitle(), "Dil Sözlüğü");
    EXPECT_EQ(editor->cxStdGrid->Model()->rowCount(), 1);
    EXPECT_FALSE(editor->AWebCevir->isVisible());
    editor->close();
    QApplication::processEvents();
}

TEST_F(LangDictFormTest, AddingTextsIsRefusedWhileTheInterfaceIsTurkish)
{
    TFLangDict editor;
    QLabel label(QString::fromUtf8("Müşteri Adı"));
    // Any widget with a text will do as the source; the refusal comes before a row is written.
    editor.SourceForm = &label;
    Program().LangCode = "tr";
    const int before = count();
    for (QAction* a : {editor.AFormKelime, editor.AAnaFormKelime, editor.ADMKelime}) {
        // Cleared in each round, so that every action has to give the refusal itself and cannot
        // pass on the message of the one before.
        sink.shown.clear();
        a->trigger();
        EXPECT_EQ(sink.lastText(), QString::fromUtf8("Türkçe olduğu için çevrilmez.")) << a->text().toStdString();
    }
    EXPECT_EQ(count(), before);
}

TEST_F(LangDictFormTest, FixDictonaryRepairsTheKeysAndSaysSo)
{
    setup().ExecSql("INSERT INTO LANGDICT (APPNAME,[TYPE],TR,EN) VALUES ('POS',0,?,'Exit')", {QString::fromUtf8("Çıkış")});
    // Both keys come down to CIKIS: "Çıkış" loses its Turkish letters and "cikis" its lower case.
    // The two rows then share one key and are merged, EN coming from the first and FR from the
    // second.
    setup().ExecSql("INSERT INTO LANGDICT (APPNAME,[TYPE],TR,FR) VALUES ('POS',0,'cikis','Sortie')");
    TFLangDict editor;
    editor.show();
    QApplication::processEvents();
    editor.AFixDictionary->trigger();
    EXPECT_EQ(sink.lastText(), "Dictonary is fixed !");
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(count("TR = 'CIKIS' AND EN = 'Exit' AND FR = 'Sortie'"), 1);
    // The grid was opened over two rows, so a count of one shows that it was read again after the
    // repair.
    EXPECT_EQ(editor.cxStdGrid->Model()->rowCount(), 1);
}

} // namespace
