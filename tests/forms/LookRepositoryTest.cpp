// The shared look: named styles and the grid sheet painted on a real grid, editor styles,
// the layout look, the branch editors following the branch table, the e-invoice state
// boxes and the grid views with their navigator.
#include "DDField.h"
#include "DDSet.h"
#include "FSDM.h"
#include "GridView.h"
#include "LookRepository.h"
#include "SharedDatasets.h"
#include "StdAdoRecordControls.h"
#include "TestFSDM.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Checks named styles against a table of expected values. The lookup gives an optional, so a name
// without a style comes back empty instead of as some default look.
TEST(LookStyles, NamedStylesCarryTheirColoursAndFonts)
{
    struct Case {
        const char* name;
        QColor background;   // invalid: none
        QColor text;         // invalid: none
        int pixels;          // 0: no font
        bool bold, italic;
    };
    // A default QColor is invalid and equals another invalid one but no real colour, black
    // included. A row with none therefore passes only if the style leaves that colour unset.
    const QColor none;
    const Case cases[] = {
        {"cxStyleHeader", QColor(0, 0, 128), Qt::white, 16, true, false},
        // The text colour wins over the font's.
        {"cxStyleCOntent", none, QColor(128, 0, 0), 11, false, false},
        // Only a font colour: it is the text colour.
        {"cxStyle14", none, QColor(128, 0, 0), 27, true, true},
        // Windows colour values keep red in the low byte.
        {"cxStyleFilter", QColor(255, 255, 210), none, 11, false, false},
        {"cxStyle2", QColor(192, 220, 192), none, 12, false, false},
        {"cxStyle11", QColor(0xD9, 0xEC, 0xFF), none, 0, false, false},
        {"cxStyleForecast", QColor(128, 128, 0), QColor(0, 0, 255), 12, true, false},
        {"cxStyleEven", QApplication::palette().color(QPalette::Button), none, 11, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto style = LookStyle(QString::fromLatin1(c.name));
        // The assertion stops the test here, because the lines below dereference the optional.
        ASSERT_TRUE(style.has_value());
        EXPECT_EQ(style->color, c.background);
        EXPECT_EQ(style->textColor, c.text);
        EXPECT_EQ(style->hasFont, c.pixels != 0);
        // The font is compared only where the row gives a size. pixelSize() returns -1 for a font
        // sized in points, so these fonts must be set in pixels.
        if (c.pixels) {
            EXPECT_EQ(style->font.pixelSize(), c.pixels);
            EXPECT_EQ(style->font.bold(), c.bold);
            EXPECT_EQ(style->font.italic(), c.italic);
        }
    }
    EXPECT_FALSE(LookStyle("cxStyleNone").has_value());
    // The list grids paint lookup and calculated columns with the shared filter and
    // calculated styles.
    EXPECT_EQ(LookupColumnColor(), QColor(255, 255, 210));
    EXPECT_EQ(CalculatedColumnColor(), QColor(213, 255, 213));
    EXPECT_TRUE(LookStyleNames().contains("cxStyleRevizeButceBaslik"));
}

// One edit takes four styles in turn, so whatever a style fails to reset shows up under the next.
// The second half applies the layout look to the outer layout only and expects it to reach the
// nested one.
TEST(LookStyles, EditorStylesAndTheLayoutLookApply)
{
    QLineEdit edit;
    // EditStyle returns a pointer that is null for an unknown name, as the last check on it shows.
    // Dereferencing it directly is right only for names known to exist.
    ApplyEditStyle(&edit, *EditStyle("edtSytlMust"));
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(192, 220, 192));
    ApplyEditStyle(&edit, *EditStyle("edtStylMustField"));
    EXPECT_TRUE(edit.styleSheet().contains("2px solid #008080"));
    // Back to the default: no colour or border of the earlier style is left.
    ApplyEditStyle(&edit, *EditStyle("edtStylDef"));
    // The expected colour is read from the application palette, not written as a number, so the
    // check holds under any desktop theme.
    EXPECT_EQ(edit.palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    EXPECT_TRUE(edit.styleSheet().isEmpty());
    ApplyEditStyle(&edit, *EditStyle("edtStylReadOnly"));
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(160, 160, 164));
    EXPECT_EQ(EditStyle("edtUnknown"), nullptr);

    QWidget form;
    auto* outer = new QVBoxLayout(&form);
    outer->setContentsMargins(9, 9, 9, 9);
    auto* group = new QGroupBox(&form);
    // This layout belongs to the group box and is not a child layout of the outer one. The look
    // has to go from the layout item to its widget and on to that widget's own layout. The margins
    // of 9 and 11 and the spacing of 8 differ from the expected 0 and 2, so an untouched layout
    // fails.
    auto* inner = new QVBoxLayout(group);
    inner->setContentsMargins(11, 11, 11, 11);
    inner->setSpacing(8);
    outer->addWidget(group);
    ApplyLayoutLook(outer);
    for (QLayout* layout : {static_cast<QLayout*>(outer), static_cast<QLayout*>(inner)}) {
        EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));
        EXPECT_EQ(layout->spacing(), 2);
    }
}

// The same number can mean something in one list and nothing in the other: 2 has a text among the
// outgoing states and gives an empty string among the incoming ones.
TEST(LookStyles, EInvoiceStatesReadByValue)
{
    EXPECT_EQ(ImageComboText(EFaturaAlisDurumItems(), 5), QString::fromUtf8("Rededildi"));
    EXPECT_EQ(ImageComboText(EFaturaAlisDurumItems(), 2), QString());   // not an incoming state
    EXPECT_EQ(ImageComboText(EFaturaSatisDurumItems(), 2), QString::fromUtf8("XML Hazırlandı"));
    // An invalid variant gives empty text and is not read as the number 0.
    EXPECT_EQ(ImageComboText(EFaturaSatisDurumItems(), QVariant()), QString());
    TImageCombo box(EFaturaSatisDurumItems());
    EXPECT_TRUE(box.SetValue(8));
    EXPECT_EQ(box.currentText(), QString::fromUtf8("İade Edildi"));
    // A failed SetValue also drops the earlier choice: after 8 was shown, setting 9 returns false
    // and Value() is invalid, not still 8.
    EXPECT_FALSE(box.SetValue(9));
    EXPECT_FALSE(box.Value().isValid());
}

// Gives each test a database with three branches whose ids 1 to 3 follow the order of insertion.
// The tests count on this: with SUBEID order, record 3 is the last one and row index 1 is Kadıköy.
class LookRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fx.db().schemaTable("SAYACLAR");
        fx.db().schemaTable("SUBELER");
        for (const QVariantList& r : QList<QVariantList>{{1, "MRK", "Merkez"}, {2, "KDK", "Kadıköy"}, {3, "BSK", "Beşiktaş"}})
            fx.sdm().DB->ExecSql("INSERT INTO SUBELER (SUBEID, SUBEKODU, SUBEADI) VALUES (?, ?, ?)", r);
    }
    // Built anew for each test, since gtest creates a fresh fixture object per test, and ready
    // before SetUp uses it.
    TTestFSDM fx;
};

TEST_F(LookRepositoryTest, TheBranchCheckListFollowsEveryOpeningOfTheBranchTable)
{
    TEditRepository& rep = EditRepository();
    TDDSet* tSube = SharedDatasets().tSube;
    // Nothing here asks the repository to load. Opening the table has to be enough for SubeItems()
    // to hold the branches, with the id as tag, the name as description and the code as short
    // description.
    tSube->Open();
    ASSERT_EQ(rep.SubeItems().size(), 3);
    EXPECT_EQ(rep.SubeItems()[1].description, QString::fromUtf8("Kadıköy"));
    EXPECT_EQ(rep.SubeItems()[1].shortDescription, "KDK");
    EXPECT_EQ(rep.SubeItems()[1].tag.toInt(), 2);
    // The table stands at its end after the opening, so a reader that wants the first branch has
    // to go back to it.
    EXPECT_TRUE(tSube->Eof());

    tSube->Close();
    // The row goes straight into the database, past the dataset, so only the reopening can bring
    // it into the list.
    fx.sdm().DB->ExecSql("INSERT INTO SUBELER (SUBEID, SUBEKODU, SUBEADI) VALUES (4, 'UMR', 'Ümraniye')");
    tSube->Open();
    ASSERT_EQ(rep.SubeItems().size(), 4);

    // Made without a parent, so the unique_ptr is the one owner.
    std::unique_ptr<QWidget> editor(rep.CreateEditor("repSubeSec"));
    auto* box = qobject_cast<TCheckCombo*>(editor.get());
    ASSERT_NE(box, nullptr);
    // SetChecked takes the tag, not the row index: 4 is the id of the new branch, while the four
    // rows have indexes 0 to 3. The text joins the short descriptions with a semicolon.
    box->SetChecked(2, true);
    box->SetChecked(4, true);
    EXPECT_EQ(box->CheckedTags(), QVariantList({2, 4}));
    EXPECT_EQ(box->CheckedText(), "KDK;UMR");
}

// Covers a box over a closed dataset and one over an open dataset. Both read their rows when
// created and must leave the dataset in the state they met.
TEST_F(LookRepositoryTest, LookupsShowTheirListFieldAndGiveTheKey)
{
    TDDSet* tSube = SharedDatasets().tSube;
    std::unique_ptr<QWidget> editor(EditRepository().CreateEditor("repSubeAdi"));
    auto* box = qobject_cast<TLookupCombo*>(editor.get());
    ASSERT_NE(box, nullptr);
    // Reading the rows leaves the table as it found it: closed.
    EXPECT_FALSE(tSube->Active());
    ASSERT_EQ(box->count(), 3);
    ASSERT_TRUE(box->SetKeyValue(3));
    EXPECT_EQ(box->currentText(), QString::fromUtf8("Beşiktaş"));
    // ColumnText reads another column of the chosen row, here the branch code, while the box
    // itself shows the name.
    EXPECT_EQ(box->ColumnText(0), "BSK");
    EXPECT_EQ(box->KeyValue().toInt(), 3);
    // An unknown key clears the box instead of leaving Beşiktaş chosen, so the old key 3 cannot be
    // taken for the new one.
    EXPECT_FALSE(box->SetKeyValue(9));
    EXPECT_FALSE(box->KeyValue().isValid());

    // Delete clears the account boxes only.
    box->SetKeyValue(1);
    // sendEvent delivers at once and needs neither focus nor a shown window. The same event object
    // is sent again to the account box below.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(box, &del);
    EXPECT_EQ(box->KeyValue().toInt(), 1);

    fx.db().table("MUH_HESAP",
                  {Col("HESAPID", TColumnDef::Integer), Col("KODU", TColumnDef::String, 20), Col("ACIKLAMA", TColumnDef::String, 50)},
                  {"HESAPID"});
    fx.sdm().DB->ExecSql("INSERT INTO MUH_HESAP VALUES (7, '100', 'Kasa'), (8, '102', 'Bankalar')");
    TDDSet* hesap = SharedDatasets().tHesapKod;
    hesap->Open();
    // Puts the cursor on row 2 of 2, the position that must be found again once the box has read
    // the rows.
    hesap->Last();
    std::unique_ptr<QWidget> accountEditor(EditRepository().CreateEditor("LCBHesapAdKod", nullptr, hesap));
    auto* account = qobject_cast<TLookupCombo*>(accountEditor.get());
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(hesap->RecNo(), 2);   // the dataset's position is kept
    ASSERT_TRUE(account->SetKeyValue(7));
    EXPECT_EQ(account->currentText(), "Kasa");
    QApplication::sendEvent(account, &del);
    EXPECT_FALSE(account->KeyValue().isValid());
}

// A record page's look-up box over a two-field key: the same product name in two branches
// is two rows, the box shows the row of the record's whole key, writes both key fields
// when a row is chosen, follows the record as it scrolls and empties both on Delete.
TEST_F(LookRepositoryTest, ARecordPagesLookupBoxChoosesByTheWholeKey)
{
    fx.db().table("URUNLER", {Col("KOD", TColumnDef::String, 10), Col("SUBE", TColumnDef::Integer), Col("ADI", TColumnDef::String, 30)},
                  {"KOD", "SUBE"});
    fx.db().table("SATIR", {Col("ID", TColumnDef::Integer), Col("UKOD", TColumnDef::String, 10), Col("USUBE", TColumnDef::Integer)},
                  {"ID"});
    fx.sdm().DB->ExecSql(QString::fromUtf8("INSERT INTO URUNLER VALUES ('K1', 1, 'Çay'), ('K1', 2, 'Çay'), ('K2', 1, 'Kahve')"));
    fx.sdm().DB->ExecSql("INSERT INTO SATIR VALUES (1, 'K1', 2), (2, 'K2', 1)");
    // Declared before lines because the lookup field keeps a pointer to it. Locals are destroyed
    // in reverse order, so the box goes first, then lines, then products.
    TDDSet products;
    products.eTableName = "URUNLER";
    products.eOrder = "KOD, SUBE";
    TDDSet lines;
    lines.eTableName = "SATIR";
    lines.eOrder = "ID";
    lines.AddField(TFieldDef("ID", TFieldType::ftInteger));
    lines.AddField(TFieldDef("UKOD", TFieldType::ftString, 10));
    lines.AddField(TFieldDef("USUBE", TFieldType::ftInteger));
    TFieldDef name("URUNADI", TFieldType::ftString, 30);
    name.FieldKind = TFieldKind::fkLookup;
    name.LookupDataSet = &products;
    // The two lists pair up by position: UKOD with KOD and USUBE with SUBE. Changing the order in
    // one of them alone would match a code against a branch number.
    name.KeyFields = "UKOD;USUBE";
    name.LookupKeyFields = "KOD;SUBE";
    name.LookupResultField = "ADI";
    lines.AddField(name);
    lines.Open();

    std::unique_ptr<TLookupCombo> box(NewLookupFieldCombo(&lines, "URUNADI"));
    ASSERT_TRUE(box->isEnabled());
    // The test never opens products, yet the box has its three rows: (K1, 1), (K1, 2) and (K2, 1)
    // in the order of eOrder. Record 1 holds K1 and 2, hence index 1.
    ASSERT_EQ(box->count(), 3);
    // The second "Çay" (branch 2), not the first row with that text.
    EXPECT_EQ(box->currentIndex(), 1);
    // A key of several fields travels as a QVariantList in the order of the key fields.
    EXPECT_EQ(box->KeyValue(), QVariant(QVariantList{"K1", 2}));

    lines.Next();
    EXPECT_EQ(box->currentText(), "Kahve");
    lines.First();
    box->setCurrentIndex(0);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the test emits it. Row 0 is (K1, 1): UKOD stays K1 and USUBE goes from 2 to 1.
    emit box->activated(0);
    EXPECT_EQ(lines.FieldByName("UKOD")->AsString(), "K1");
    EXPECT_EQ(lines.FieldByName("USUBE")->AsInteger(), 1);
    EXPECT_EQ(box->currentIndex(), 0);
    // The test never calls Edit; the write through the box has begun the edit that Post ends.
    lines.Post();

    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(box.get(), &del);
    EXPECT_TRUE(lines.FieldByName("UKOD")->IsNull());
    EXPECT_TRUE(lines.FieldByName("USUBE")->IsNull());
    EXPECT_EQ(box->currentIndex(), -1);

    // A field that is not a look-up gets a disabled box, not a list of something else.
    std::unique_ptr<TLookupCombo> plain(NewLookupFieldCombo(&lines, "UKOD"));
    EXPECT_FALSE(plain->isEnabled());
    EXPECT_EQ(plain->count(), 0);
}

// Judges the colours by the painted pixels, because the row striping and a column's own colour
// meet only when a cell is drawn.
TEST_F(LookRepositoryTest, TheSheetPaintsOddAndEvenRowsButKeepsALookupColumnsOwnColour)
{
    TDDSet ds;
    ds.eTableName = "SUBELER";
    ds.eOrder = "SUBEID";
    ds.AddField(TFieldDef("SUBEID", TFieldType::ftInteger));
    ds.AddField(TFieldDef("SUBEKODU", TFieldType::ftString, 15));
    TFieldDef calc("ETIKET", TFieldType::ftString, 20);
    calc.FieldKind = TFieldKind::fkCalculated;
    ds.AddField(calc);
    // Set before Open so that the calculated field has its handler when the rows are read.
    ds.OnCalcFields = [](TDDSet* d) { d->FieldByName("ETIKET")->SetValue("x"); };
    TDataGrid grid;
    grid.SetDataSet(&ds);
    ds.Open();
    grid.Model()->CreateColumnsFromFields();
    grid.ApplyColumns();
    grid.resize(500, 250);
    ApplyGridStyleSheet(&grid, ZenkoraSheet());
    // The grid has to be shown and its events handled before cells have their final rectangles,
    // which pixelAt depends on.
    grid.show();
    QApplication::processEvents();

    QTableView* view = grid.View();
    auto pixelAt = [&](int row, int column) {
        const QImage image = view->viewport()->grab().toImage();
        const QRect cell = view->visualRect(view->model()->index(row, column));
        // Samples just inside the right edge at mid height, clear of the short text and the grid
        // line.
        return image.pixelColor(cell.right() - 2, cell.center().y());
    };
    // Row 0 is the current, selected row: rows are counted from 1, the second is even.
    EXPECT_EQ(pixelAt(1, 1), QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(pixelAt(2, 1), QColor(Qt::white));
    // Row 1 is an even row, so its other cells are button coloured, but column 2 is the calculated
    // ETIKET and keeps its own colour.
    EXPECT_EQ(pixelAt(1, 2), CalculatedColumnColor());
    EXPECT_TRUE(view->horizontalHeader()->styleSheet().contains("#000080"));
    EXPECT_EQ(view->horizontalHeader()->font().pixelSize(), 16);
    ds.Close();
}

// Applies two views from the repository: the user list, which hides its id column and brings no
// navigator, and the detail grid, whose navigator must drive the dataset behind it.
TEST_F(LookRepositoryTest, GridViewsSetTheirColumnsAndTheDetailGridNavigates)
{
    fx.db().schemaTable("USER");
    fx.sdm().DB->ExecSql("INSERT INTO [USER] (USERID, KODU, ADI) VALUES (1, 'A', 'Ayşe'), (2, 'B', NULL)");
    TDDSet* users = SharedDatasets().tLU_User;
    TDataGrid grid;
    grid.SetDataSet(users);
    users->Open();
    ApplyGridView(&grid, *GridViewRepository("gvUser"));
    TDatasetTableModel* model = grid.Model();
    const int userId = model->ColumnOfField("USERID");
    // A missing field would give a negative index, and the next line uses it on the column list.
    ASSERT_GE(userId, 0);
    EXPECT_FALSE(model->Columns()[userId].visible);
    EXPECT_EQ(model->Columns()[model->ColumnOfField("ADI")].width, 164);
    EXPECT_TRUE(grid.AutoWidth());
    EXPECT_EQ(grid.findChild<TGridNavigator*>(), nullptr);
    // ISNULL(ADI,KODU): the user without a name shows the code.
    users->Last();
    EXPECT_EQ(users->FieldByName("ADI")->AsString(), "B");
    users->Close();

    TDDSet detail;
    detail.eTableName = "SUBELER";
    detail.eOrder = "SUBEID";
    TDataGrid detailGrid;
    detailGrid.SetDataSet(&detail);
    detail.Open();
    ApplyGridView(&detailGrid, *GridViewRepository("repDetayGrid"));
    auto* nav = detailGrid.findChild<TGridNavigator*>();
    ASSERT_NE(nav, nullptr);
    // Three branches ordered by id: Last goes to record 3 and Prior back to 2.
    nav->Button("Last")->click();
    EXPECT_EQ(detail.RecNo(), 3);
    nav->Button("Prior")->click();
    EXPECT_EQ(detail.RecNo(), 2);
    nav->Button("Insert")->click();
    detail.FieldByName("SUBEID")->SetValue(9);
    detail.FieldByName("SUBEKODU")->SetValue("YNI");
    nav->Button("Post")->click();
    // Read by a separate query, so the new branch must have reached the database and not just the
    // dataset's buffer.
    EXPECT_EQ(fx.sdm().DB->OpenQuery("SELECT SUBEKODU FROM SUBELER WHERE SUBEID = 9").value(0, 0).toString(), "YNI");
    // The navigator answers null for a button it does not have, so a caller must check before
    // clicking.
    EXPECT_EQ(nav->Button("Refresh"), nullptr);
    detail.Close();
}

} // namespace
