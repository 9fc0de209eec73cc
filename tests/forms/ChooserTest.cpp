// The small choosers: the check list with its search and select-all, the output kind
// chooser and the message form.
#include "LCTuru.h"

#include "ProgramValues.h"
#include "PromptDialogs.h"
#include "RecordingMessageSink.h"
#include "SharedRoutines.h"
#include "SharedWidgets.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(CheckListChooserTest, SearchFindsUpperCaseEntriesOnly)
{
    TFLCSecim form;
    form.SetItems({"STOK KODU", "Stok Adi", "BIRIM", "STOK ADI"}, {});
    const struct {
        const char* text;
        int row;   // -1: nothing selected
    } cases[] = {
        {"stok", 0},
        {"adi", 3},        // "Stok Adi" is mixed case: passed over
        {"BIR", 2},
        {"fiyat", -1},
        {"", -1},
    };
    for (const auto& c : cases) {
        // Row 1 is no case's answer, so a selection left over from before the search fails the
        // case. "stok" fits rows 0 and 3 and takes the first; for "fiyat" and the empty text the
        // search has to clear the selection.
        form.LC->setCurrentRow(1);
        form.beArama->setText(QString::fromUtf8(c.text));
        form.BtnAra->click();
        const QList<QListWidgetItem*> selected = form.LC->selectedItems();
        if (c.row < 0) {
            EXPECT_TRUE(selected.isEmpty()) << c.text;
        } else {
            ASSERT_EQ(selected.size(), 1) << c.text;
            EXPECT_EQ(form.LC->row(selected.first()), c.row) << c.text;
        }
    }
    form.BtnTemizle->click();
    EXPECT_TRUE(form.beArama->text().isEmpty());

    TFLCSecim empty;
    empty.beArama->setText("x");
    // With no entries there is no row to give, and the search returns -1.
    EXPECT_EQ(empty.Search(), -1);
}

TEST(CheckListChooserTest, SelectAllTicksAndClearsEveryEntryAndAktarIsOk)
{
    TFLCSecim form;
    // One of three is ticked at the start, so the first click has to bring a mixed list to all
    // ticked instead of flipping each entry.
    form.SetItems({"A", "B", "C"}, {false, true, false});
    form.CBTumu->click();
    EXPECT_EQ(form.Checked(), QList<bool>({true, true, true}));
    form.CBTumu->click();
    EXPECT_EQ(form.Checked(), QList<bool>({false, false, false}));
    EXPECT_EQ(form.BtnOk->text(), "Seçili Olanları &Aktar");
    EXPECT_EQ(form.BtnCancel->text(), "&Kapat");

    struct TAnswer : TRecordingMessageSink {
        int AnswerDialog(QDialog& d) override
        {
            // The cast to a reference throws std::bad_cast if another dialog arrives, so a wrong
            // window cannot pass for the chooser. The click on BtnOk sets the result that is
            // returned.
            auto& chooser = dynamic_cast<TFLCSecim&>(d);
            chooser.SetChecked(2, true);
            chooser.BtnOk->click();
            return chooser.result();
        }
    } answer;
    EXPECT_EQ(ExecModalDialog(form), QDialog::Accepted);
    EXPECT_EQ(form.Checked(), QList<bool>({false, false, true}));
}

TEST(OutputKindChooserTest, RaporlaStoresTheIndexAndKapatKeepsTheType)
{
    // The output type is shared by the whole program. It is put back at the end, so this test
    // leaves no changed value to the tests after it.
    const int saved = Program().ListOutputType;
    Program().ListOutputType = 2;
    {
        TFLCTuru form;
        form.EnsureCreated();
        form.show();
        QApplication::processEvents();
        EXPECT_EQ(form.RGCiktiTuru->checkedId(), 2);
        // Button ids start at 0 and the captions at 1, so id 5 reads "6-".
        EXPECT_EQ(form.RGCiktiTuru->button(5)->text(), "&6-FastReport 3");
        // The choice alone stores nothing: button 4 is chosen, yet after Vazgec the type is still
        // 2.
        form.RGCiktiTuru->button(4)->click();
        form.Vazgec->click();
        EXPECT_EQ(form.ModalResult(), mrCancel);
        EXPECT_EQ(Program().ListOutputType, 2);
    }
    {
        TFLCTuru form;
        form.EnsureCreated();
        form.show();
        QApplication::processEvents();
        form.RGCiktiTuru->button(3)->click();
        form.Raporla->click();
        EXPECT_EQ(form.ModalResult(), mrOk);
        EXPECT_EQ(Program().ListOutputType, 3);
    }
    Program().ListOutputType = saved;
}

TEST(MessageFormTest, StaysOnTopAndKeepsTheUntranslatedText)
{
    TFMesajForm form;
    EXPECT_EQ(form.windowTitle(), "Zenkora Mesaj");
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(form.Label1->wordWrap());
    // The text is set before EnsureCreated, and OrgMsg has to hold that same text once the form
    // has been created and shown.
    form.Label1->setText("Lütfen Kartınızı Okutunuz!");
    form.EnsureCreated();
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.OrgMsg, "Lütfen Kartınızı Okutunuz!");
}
