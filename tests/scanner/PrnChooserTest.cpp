/*
 * Runs the printer chooser form and its combo box against a private CUPS server, so that queue
 * names, the default and the resulting selection are known exactly. PrnChooser starts the server
 * for each test; a test adds its queues and default first and only then builds the combo or form.
 * Dialogs never wait for a user: a TRecordingMessageSink answers them and records what was shown.
 * SelectPrinter moves the combo's selection, which the modal request then shows as its text.
 */
#include "DosCikti.h"
#include "DosPrint.h"
#include "PrivateCups.h"
#include "PrnComboBox.h"
#include "RecordingMessageSink.h"
#include "TestFSDM.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace {

QStringList items(const QComboBox& combo)
{
    QStringList names;
    for (int i = 0; i < combo.count(); ++i)
        names << combo.itemText(i);
    return names;
}

// A fresh server per test: each test sets up the queues it talks about.
class PrnChooser : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a usable server the test is skipped, not failed. GTEST_SKIP returns from SetUp,
        // so cups stays null and the test body does not run.
        if (const QString why = TPrivateCups::UnavailableReason(); !why.isEmpty())
            GTEST_SKIP() << "No private CUPS server: " << why.toStdString();
        cups = std::make_unique<TPrivateCups>();
        ASSERT_TRUE(cups->isRunning()) << cups->error().toStdString();
    }
    void addQueues(const QStringList& names)
    {
        // ASSERT_TRUE returns from this helper only: a queue that fails is reported, yet the
        // calling test carries on.
        for (const QString& n : names)
            ASSERT_TRUE(cups->addQueue(n)) << cups->error().toStdString();
    }

    std::unique_ptr<TPrivateCups> cups;
};

TEST_F(PrnChooser, ListsTheQueuesAndSelectsTheDefault)
{
    addQueues({"MUTFAK", "BAR", "KASA"});
    ASSERT_TRUE(cups->setDefault("KASA"));
    TPrnComboBox list;
    QStringList names = items(list);
    // Sorted because the test is about which queues are listed, not their order.
    names.sort();
    EXPECT_EQ(names, (QStringList{"BAR", "KASA", "MUTFAK"}));
    EXPECT_EQ(list.currentText(), "KASA");
    EXPECT_EQ(GetDefaultPrinter(), "KASA");
}

TEST_F(PrnChooser, WithoutDefaultTheFirstEntryIsSelected)
{
    addQueues({"ZETA", "ALFA"});
    TPrnComboBox list;
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.currentIndex(), 0);
    EXPECT_EQ(list.currentText(), list.itemText(0));
    EXPECT_TRUE(GetDefaultPrinter().isEmpty());
}

TEST_F(PrnChooser, NoQueuesGiveAnEmptyListAndAnEmptyPrinter)
{
    TPrnComboBox list;
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.currentIndex(), -1);
    EXPECT_TRUE(list.currentText().isEmpty());

    // Confirming the empty chooser prints nothing and says so to the caller.
    TTestFSDM fx;
    TRecordingMessageSink sink;
    TFDosCikti chooser;
    ASSERT_EQ(chooser.exec(), QDialog::Accepted);
    const TPrintOutcome outcome = DosPrintLines({"Masa 1"}, {}, {});
    EXPECT_EQ(outcome.Result, TPrintResult::Failed);
    EXPECT_EQ(outcome.Text, "Error:OpenPrinter!");
}

struct TSelectCase {
    const char* name;
    const char* wanted;
    bool found;
    const char* selected;
};

// Test names show the case, not its bytes.
void PrintTo(const TSelectCase& c, std::ostream* os)
{
    *os << c.name;
}

class PrnChooserSelect : public PrnChooser, public ::testing::WithParamInterface<TSelectCase> {};

TEST_P(PrnChooserSelect, ExactMatchWinsThenLastContaining)
{
    // HAVUZBAR also contains "bar" and stands behind BAR, so taking the last containing entry
    // without trying an exact match first would pick it. "EPSON" fits two entries and must end on
    // the later one, EPSON_TM-U220.
    addQueues({"BAR", "BAR2", "HAVUZBAR", "EPSON_TM-T88", "EPSON_TM-U220"});
    // The default is what a failed lookup must leave selected.
    ASSERT_TRUE(cups->setDefault("HAVUZBAR"));
    TFDosCikti chooser;
    const TSelectCase& c = GetParam();
    EXPECT_EQ(chooser.SelectPrinter(c.wanted), c.found);
    EXPECT_EQ(chooser.PCB->currentText(), c.selected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrnChooserSelect,
                         ::testing::Values(TSelectCase{"ExactIgnoringCase", "bar", true, "BAR"},
                                           TSelectCase{"ExactBeforeContaining", "BAR2", true, "BAR2"},
                                           TSelectCase{"LastContaining", "EPSON", true, "EPSON_TM-U220"},
                                           TSelectCase{"OnlyContaining", "tm-t8", true, "EPSON_TM-T88"},
                                           TSelectCase{"NoneLeavesTheDefault", "YOK", false, "HAVUZBAR"},
                                           TSelectCase{"EmptyNameSelectsNothing", "", false, "HAVUZBAR"}),
                         [](const ::testing::TestParamInfo<TSelectCase>& info) { return std::string(info.param.name); });

TEST_F(PrnChooser, ModalChooserGoesThroughTheSeam)
{
    addQueues({"MUTFAK", "BAR"});
    TRecordingMessageSink sink;
    TFDosCikti chooser;
    EXPECT_EQ(FDosCikti, &chooser);
    ASSERT_TRUE(chooser.SelectPrinter("MUTFAK"));

    // One answer is used up per exec() call, in this order: Yes and Ok accept, No and Cancel
    // reject.
    sink.answers = {TMsgAnswer::Yes, TMsgAnswer::No, TMsgAnswer::Cancel, TMsgAnswer::Ok};
    EXPECT_EQ(chooser.exec(), QDialog::Accepted);
    EXPECT_EQ(chooser.exec(), QDialog::Rejected);
    EXPECT_EQ(chooser.exec(), QDialog::Rejected);
    EXPECT_EQ(chooser.exec(), QDialog::Accepted);
    ASSERT_EQ(sink.count(), 4);
    const TMsgRequest& r = sink.shown[0];
    EXPECT_EQ(r.kind, TMsgKind::Confirmation);
    EXPECT_EQ(r.caption, "Yazıcı Seçimi");
    EXPECT_EQ(r.text, "MUTFAK");
    EXPECT_FALSE(chooser.isVisible());
}

TEST(PrnChooserForm, IsTheChooserWhileItLives)
{
    {
        // The inner block ends the form's life before the last check: FDosCikti points to it from
        // construction and must be null again once it is destroyed.
        TFDosCikti chooser;
        EXPECT_EQ(FDosCikti, &chooser);
        EXPECT_EQ(chooser.windowTitle(), "Yazıcı Seçimi");
        EXPECT_TRUE(chooser.BitBtn1->isDefault());
        EXPECT_EQ(chooser.BitBtn2->focusPolicy() & Qt::TabFocus, 0);
    }
    EXPECT_EQ(FDosCikti, nullptr);
}

} // namespace
