#include "DDField.h"
#include "DDSet.h"
#include "FormML.h"
#include "FormsHooks.h"
#include "ProgramValues.h"
#include "SolarPickers.h"
#include "TestDatabase.h"

#include <QDateEdit>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A dialog with a date editor bound to the record's TARIH and a plain one.
class TDatesDialog : public TFSimple {
public:
    TDatesDialog()
    {
        auto* layout = new QVBoxLayout(Panel3);
        bound = new QDateEdit(Panel3);
        bound->setObjectName("ETarih");
        bound->setProperty("DataField", "TARIH");
        SetDataAware(bound);
        layout->addWidget(bound);
        plain = new QDateEdit(QDate(2024, 3, 20), Panel3);
        plain->setObjectName("EBaslangic");
        layout->addWidget(plain);
        hidden = new QDateEdit(Panel3);
        hidden->hide();
        layout->addWidget(new QTimeEdit(Panel3));
    }
    QDateEdit* bound;
    QDateEdit* plain;
    QDateEdit* hidden;
};

TSolarDatePicker* pickerOf(TFormML& form, const QString& hint)
{
    for (const auto& w : form.SemsiTakvim)
        if (auto* p = qobject_cast<TSolarDatePicker*>(w.data()); p && p->TextHint == hint)
            return p;
    return nullptr;
}

class SolarPickers : public ::testing::Test {
protected:
    void SetUp() override
    {
        Program() = TProgramValues();
        InstallFormsHooks();
    }
    void TearDown() override
    {
        FormHooks() = TFormMLHooks();
        Program() = TProgramValues();
    }
};

} // namespace

TEST_F(SolarPickers, SolarCalendarOnPutsPickersOverTheVisibleDateEditors)
{
    Program().SolarCalendar = true;
    TTestDatabase db;
    db.table("RANDEVU", {Col("ID", TColumnDef::Integer), Col("TARIH", TColumnDef::DateTime)}, {"ID"});
    db.exec("INSERT INTO RANDEVU (ID,TARIH) VALUES (1,'2024-03-20 00:00:00')");
    TDDSet record;
    record.Connection = &db.company();
    record.eTableName = "RANDEVU";
    record.Open();

    auto dialog = CreateForm<TDatesDialog>();
    ASSERT_EQ(dialog->SemsiTakvim.size(), 2) << "the hidden editor and the time editor get none";
    TSolarDatePicker* bound = pickerOf(*dialog, "TARIH");
    TSolarDatePicker* plain = pickerOf(*dialog, "EBaslangic");
    ASSERT_TRUE(bound && plain);
    EXPECT_EQ(bound->objectName(), "PERS_ETarih");
    EXPECT_TRUE(dialog->bound->isHidden());
    EXPECT_TRUE(dialog->plain->isHidden());
    EXPECT_EQ(plain->text(), "1403.01.01");

    // Shown: the record's date in solar form.
    dialog->TRecDDSET = &record;
    dialog->show();
    EXPECT_EQ(bound->text(), "1403.01.01");

    // A typed solar date goes into the record as the Gregorian date; the last day of a
    // leap year of the official calendar is a date like any other.
    const struct {
        const char* typed;
        QDate gregorian;
    } typed[] = {{"1404.01.01", QDate(2025, 3, 21)}, {"1403.12.30", QDate(2025, 3, 20)}};
    for (const auto& c : typed) {
        bound->setText(c.typed);
        emit bound->exited();
        EXPECT_EQ(record.State(), TDataSetState::dsEdit) << c.typed;
        EXPECT_EQ(record.FieldByName("TARIH")->AsDateTime().date(), c.gregorian) << c.typed;
        record.Cancel();
    }
    // Shown back: the record's date as the official calendar writes it.
    dialog->plain->setDate(QDate(2025, 3, 20));
    EXPECT_EQ(plain->text(), "1403.12.30");

    // The plain editor follows its picker and the picker its editor.
    plain->setText("1402/12/29");
    emit plain->exited();
    EXPECT_EQ(dialog->plain->date(), QDate(2024, 3, 19));
    dialog->plain->setDate(QDate(2000, 1, 1));
    EXPECT_EQ(plain->text(), "1378.10.11");
    // An editor cleared to a date before the calendar's first day shows an empty picker
    // instead of failing.
    dialog->plain->setMinimumDate(QDate(100, 1, 1));
    dialog->plain->setDate(QDate(100, 1, 1));
    EXPECT_EQ(plain->text(), "");

    // Text that is no solar date changes nothing.
    bound->setText("1404.12.30");   // 1404 is a common year
    emit bound->exited();
    EXPECT_EQ(record.State(), TDataSetState::dsBrowse);
    bound->setText("1403.13.01");
    emit bound->exited();
    EXPECT_EQ(record.State(), TDataSetState::dsBrowse);
}

TEST_F(SolarPickers, SolarCalendarOffLeavesTheEditors)
{
    auto dialog = CreateForm<TDatesDialog>();
    EXPECT_TRUE(dialog->SemsiTakvim.isEmpty());
    EXPECT_FALSE(dialog->bound->isHidden());
}
