// Dialog pages: shown to a person (driven here through the real window) before the
// report prepares, or, with nobody to ask, left with the values the layout stores.
#include "FrxDialogPage.h"
#include "FrxTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Types the text key by key; QTest spells out only ASCII keys, so each key carries its
// Turkish letter as the keyboard's text.
void Type(QWidget* w, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// 45000 is 15.03.2023 as the layouts count days.
const QString kDialog = QStringLiteral(
    "<TfrxDialogPage Name=\"DialogPage1\" Caption=\"Rapor Ölçütleri\" Width=\"320\" Height=\"220\" OnShow=\"Goster\">"
    "<TfrxLabelControl Name=\"Label1\" Left=\"8\" Top=\"8\" Width=\"200\" Height=\"16\" Caption=\"Şube:\"/>"
    "<TfrxEditControl Name=\"Edit1\" Left=\"8\" Top=\"28\" Width=\"200\" Height=\"21\" Text=\"Merkez\" OnChange=\"EditDegisti\"/>"
    "<TfrxDateEditControl Name=\"DateEdit1\" Left=\"8\" Top=\"56\" Width=\"120\" Height=\"21\" Date=\"45000\"/>"
    "<TfrxCheckBoxControl Name=\"CheckBox1\" Left=\"8\" Top=\"84\" Width=\"200\" Height=\"17\" Caption=\"İptaller dahil\" Checked=\"True\"/>"
    "<TfrxComboBoxControl Name=\"ComboBox1\" Left=\"8\" Top=\"108\" Width=\"120\" Height=\"21\" Style=\"csDropDownList\" "
    "Items.Text=\"Nakit&#13;&#10;Kredi Kartı&#13;&#10;Açık Hesap&#13;&#10;\" ItemIndex=\"1\"/>"
    "<TfrxButtonControl Name=\"Button1\" Left=\"150\" Top=\"180\" Width=\"75\" Height=\"25\" Caption=\"Tamam\" ModalResult=\"1\"/>"
    "<TfrxButtonControl Name=\"Button2\" Left=\"235\" Top=\"180\" Width=\"75\" Height=\"25\" Caption=\"Vazgeç\" ModalResult=\"2\"/>"
    "</TfrxDialogPage>");

const QString kScript = QStringLiteral(
    "procedure Goster(Sender: TfrxComponent);\n"
    "begin\n"
    "  Label1.Caption := 'Şube (' + ComboBox1.Text + '):';\n"
    "end;\n"
    "procedure EditDegisti(Sender: TfrxComponent);\n"
    "begin\n"
    "  if Edit1.Text = 'x' then CheckBox1.Checked := False;\n"
    "end;\n"
    "procedure Basla(Sender: TfrxComponent);\n"
    "var s: String;\n"
    "begin\n"
    "  s := 'Şube=' + Edit1.Text + ' Tarih=' + DateToStr(DateEdit1.Date);\n"
    "  if CheckBox1.Checked then s := s + ' iptaller' else s := s + ' iptalsiz';\n"
    "  Memo1.Text := s + ' Ödeme=' + ComboBox1.Text + '/' + IntToStr(ComboBox1.ItemIndex);\n"
    "end;\n"
    "begin\nend.");

class FrxDialogPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fr.LoadFromBytes(FrxLayout(FrxBand(QStringLiteral("TfrxReportTitle"), QStringLiteral("Title"), 0, 30,
                                           FrxMemo(QStringLiteral("Memo1"), QStringLiteral("-"), 0, 0, 700, 20)),
                                   QString(), kDialog, FrxScriptAttribute(kScript) + QStringLiteral(" OnStartReport=\"Basla\"")));
    }

    // Prepares with the dialog shown; `drive` acts on the window as a person would.
    bool PrepareShown(const std::function<void(QDialog*)>& drive)
    {
        fr.SetDialogs(TFrxDialogs::Show);
        bool reached = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            reached = true;
            drive(box);
        });
        const bool prepared = fr.Prepare();
        EXPECT_TRUE(reached);
        return prepared;
    }

    QStringList dialogWarnings() const
    {
        return fr.Warnings().filter(QStringLiteral("diyalog sayfası gösterilmedi"));
    }

    TFrxReport fr;
};

} // namespace

// Nobody to ask: the report goes on with what the layout stores, and says so once.
TEST_F(FrxDialogPageTest, UnattendedUsesTheStoredValuesAndSaysSoOnce)
{
    fr.SetDialogs(TFrxDialogs::Never);
    ASSERT_TRUE(fr.Prepare());
    EXPECT_EQ(FrxJoin(FrxPageTexts(fr).value(0)), "Şube=Merkez Tarih=15.03.2023 iptaller Ödeme=Kredi Kartı/1");
    ASSERT_TRUE(fr.Prepare());   // a second run of the same report adds no second line
    EXPECT_EQ(dialogWarnings().size(), 1) << FrxJoin(fr.Warnings());
    EXPECT_TRUE(dialogWarnings().value(0).startsWith(QStringLiteral("DialogPage1:")));
    // The off-screen platform is no screen a person looks at: Auto does the same.
    fr.SetDialogs(TFrxDialogs::Auto);
    ASSERT_TRUE(fr.Prepare());
    EXPECT_EQ(FrxJoin(FrxPageTexts(fr).value(0)), "Şube=Merkez Tarih=15.03.2023 iptaller Ödeme=Kredi Kartı/1");
}

// The window shows the page and its controls as stored, the script's OnShow and OnChange
// run in it, and what the person typed and chose is what the report prints.
TEST_F(FrxDialogPageTest, WhatThePersonEntersIsPrinted)
{
    QTemporaryDir dir;
    const bool prepared = PrepareShown([](QDialog* box) {
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Rapor Ölçütleri"));
        EXPECT_EQ(box->size(), QSize(320, 220));
        auto* label = box->findChild<QLabel*>(QStringLiteral("Label1"));
        auto* edit = box->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        auto* date = box->findChild<QDateEdit*>(QStringLiteral("DateEdit1"));
        auto* check = box->findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
        auto* combo = box->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
        auto* ok = box->findChild<QPushButton*>(QStringLiteral("Button1"));
        ASSERT_TRUE(label && edit && date && check && combo && ok);
        EXPECT_EQ(label->text(), QStringLiteral("Şube (Kredi Kartı):"));   // OnShow ran
        EXPECT_EQ(edit->text(), QStringLiteral("Merkez"));
        EXPECT_EQ(date->date(), QDate(2023, 3, 15));
        EXPECT_TRUE(check->isChecked());
        EXPECT_EQ(combo->count(), 3);
        EXPECT_EQ(edit->geometry(), QRect(8, 28, 200, 21));

        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("x"));
        EXPECT_FALSE(check->isChecked());   // OnChange cleared it, and the window shows it
        edit->selectAll();
        Type(edit, QStringLiteral("Kadıköy"));
        date->setDate(QDate(2024, 2, 29));
        combo->setCurrentIndex(2);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    ASSERT_TRUE(prepared);
    const QString pdf = dir.filePath(QStringLiteral("olcut.pdf"));
    fr.Export(TFrxExportKind::Pdf, pdf);
    const QString text = FrxPdfText(pdf).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Şube=Kadıköy Tarih=29.02.2024 iptalsiz Ödeme=Açık Hesap/2"))) << text.toStdString();
    EXPECT_TRUE(dialogWarnings().isEmpty());
}

// Cancel, Escape or the window's close: nothing is prepared, and no fault is raised.
TEST_F(FrxDialogPageTest, CancellingLeavesNoReport)
{
    const std::vector<std::pair<const char*, std::function<void(QDialog*)>>> ways{
        {"Vazgeç", [](QDialog* box) { QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("Button2")), Qt::LeftButton); }},
        {"Esc", [](QDialog* box) { QTest::keyClick(box, Qt::Key_Escape); }},
        {"kapat", [](QDialog* box) { box->close(); }},
    };
    for (const auto& [name, way] : ways) {
        SCOPED_TRACE(name);
        bool prepared = true;
        EXPECT_NO_THROW(prepared = PrepareShown(way));
        EXPECT_FALSE(prepared);
        EXPECT_EQ(fr.PageCount(), 0);
        EXPECT_THROW(fr.PreparedPages(), EFrxError);
    }
    // The same report goes on once the person confirms.
    EXPECT_TRUE(PrepareShown([](QDialog* box) { QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton); }));
    EXPECT_EQ(FrxJoin(FrxPageTexts(fr).value(0)), "Şube=Merkez Tarih=15.03.2023 iptaller Ödeme=Kredi Kartı/1");
}

// A script sets and reads the controls' properties with their own types, fills a list's
// items, and a page it hides is not shown.
TEST_F(FrxDialogPageTest, ScriptReadsAndWritesControls)
{
    fr.SetScriptText(kScript.left(kScript.lastIndexOf(QStringLiteral("begin\nend."))) + QStringLiteral(
        "begin\n"
        "  Edit1.Text := 'Şişli';\n"
        "  DateEdit1.Date := EncodeDate(2025, 1, 2);\n"
        "  CheckBox1.Checked := not CheckBox1.Checked;\n"
        "  ComboBox1.Items.Clear;\n"
        "  ComboBox1.Items.Add('Veresiye');\n"
        "  ComboBox1.Items.Add('Nakit');\n"
        "  ComboBox1.ItemIndex := ComboBox1.Items.IndexOf('nakit') + ComboBox1.Items.Count - 2;\n"
        "  Edit1.Enabled := False;\n"
        "  if not Edit1.Enabled then DialogPage1.Visible := False;\n"
        "end."));
    fr.SetDialogs(TFrxDialogs::Show);   // nothing to show: the script hid the page
    ASSERT_TRUE(fr.Prepare());
    EXPECT_EQ(FrxJoin(FrxPageTexts(fr).value(0)), "Şube=Şişli Tarih=02.01.2025 iptalsiz Ödeme=Nakit/1");
    EXPECT_TRUE(dialogWarnings().isEmpty());
}

TEST(FrxDialogPageModalResult, NamesAndNumbers)
{
    const std::vector<std::pair<QString, int>> cases{
        {QStringLiteral("1"), 1}, {QStringLiteral("mrOk"), 1}, {QStringLiteral("mrCancel"), 2}, {QStringLiteral("MRNO"), 7},
        {QString(), 0}, {QStringLiteral("bilinmez"), 0}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(FrxModalResult(value), expected) << value.toStdString();
}
