// Editing a layout through the designer's document: each change is one undo step,
// undo and redo walk the chain back and forth exactly, and what the designer makes is
// what the engine prints.
#include "FrxDesignDocument.h"
#include "FrxExport.h"
#include "FrxReport.h"
#include "FrxTestSupport.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// Edits layouts through TFrxDesignDocument and checks the outcome by the live objects, by the
// bytes Save gives and by what a report prints from those bytes. Objects are addressed by the
// names the adding calls return; an edit works on named objects or on the selection, which
// DropField, AddObject and Paste set themselves. Several tests count undos to show that a call
// made exactly one step or none. FrxLayoutDiff compares two saved layouts and gives an empty list
// when they agree. The last tests switch a page between paper and dot matrix and follow the
// classes of its objects.
QStringList BandClasses(TFrxDesignDocument& doc)
{
    QStringList out;
    for (TFrxBand* b : doc.Bands(doc.Page(0)))
        out << b->ClassName();
    return out;
}

TEST(FrxDesignEdit, AddedBandsAndADroppedFieldPrintTheRows)
{
    TFrxDesignDocument doc;
    const QString title = doc.AddBand(doc.Page(0), QStringLiteral("TfrxReportTitle"), 30);
    const QString data = doc.AddBand(doc.Page(0), QStringLiteral("TfrxMasterData"), 20, QStringLiteral("frDB"));
    // A new name is the class without its Tfrx prefix, followed by a number. The paste test counts
    // on this when it takes Memo1 in the second layout.
    EXPECT_EQ(title, QStringLiteral("ReportTitle1"));
    EXPECT_EQ(data, QStringLiteral("MasterData1"));
    // Bands stack on the design page in order, without overlapping.
    TFrxBand* t = doc.Band(title);
    TFrxBand* d = doc.Band(data);
    EXPECT_GE(d->Top(), t->Top() + t->Height());
    EXPECT_EQ(d->DataSetName(), QStringLiteral("frDB"));

    const QString memo = doc.DropField(data, QStringLiteral("frDB"), QStringLiteral("ADI"), QPointF(10, 1));
    EXPECT_EQ(doc.Selection(), QStringList{memo});
    auto* m = dynamic_cast<TFrxMemoView*>(doc.Object(memo));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Text(), QStringLiteral("[frDB.\"ADI\"]"));
    EXPECT_EQ(m->Parent(), d);
    const QString price = doc.DropField(data, QStringLiteral("frDB"), QStringLiteral("FIYAT"), QPointF(120, 1));
    // The kind and the pattern together make 1234.5 print as 1.234,50, with grouped thousands and
    // two decimals.
    doc.SetProperty({price}, QStringLiteral("DisplayFormat.Kind"), QStringLiteral("fkNumeric"));
    doc.SetProperty({price}, QStringLiteral("DisplayFormat.FormatStr"), QStringLiteral("%2.2n"));

    TFrxReport fr;
    fr.LoadFromBytes(doc.Save());
    TFrxTestDataset rows({QStringLiteral("ADI"), QStringLiteral("FIYAT")},
                         {{QStringLiteral("Çay"), 12.5}, {QStringLiteral("Kahve"), 1234.5}});
    fr.SetDataset(QStringLiteral("frDB"), &rows);
    ASSERT_TRUE(fr.Prepare());
    const QString text = FrxPageTexts(fr).value(0).join(QLatin1Char('|'));
    EXPECT_TRUE(text.contains(QStringLiteral("Çay"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Kahve"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1.234,50"))) << text.toStdString();
}

TEST(FrxDesignEdit, BandsAreReorderedResizedAndRemoved)
{
    TFrxDesignDocument doc;
    const QString a = doc.AddBand(doc.Page(0), QStringLiteral("TfrxPageHeader"));
    const QString b = doc.AddBand(doc.Page(0), QStringLiteral("TfrxMasterData"), 20, QStringLiteral("frDB"));
    const QString c = doc.AddBand(doc.Page(0), QStringLiteral("TfrxPageFooter"));
    // The offset counts places among the bands: -1 puts the footer above the data band.
    doc.MoveBand(c, -1);
    EXPECT_EQ(BandClasses(doc), (QStringList{"TfrxPageHeader", "TfrxPageFooter", "TfrxMasterData"}));
    doc.MoveBand(a, -1);   // already first: nothing, and no undo step
    doc.SetBandHeight(a, 55);
    EXPECT_EQ(doc.Band(a)->Height(), 55);
    // The footer now stands right below the header, so growing the header to 55 has to push it
    // down.
    EXPECT_GE(doc.Band(c)->Top(), doc.Band(a)->Top() + 55);
    doc.SetSelection({b});
    doc.DeleteSelection();
    EXPECT_EQ(doc.Band(b), nullptr);
    doc.Undo();
    ASSERT_NE(doc.Band(b), nullptr);
    EXPECT_EQ(doc.Selection(), QStringList{b});
    EXPECT_THROW(doc.AddBand(doc.Page(0), QStringLiteral("TfrxMemoView")), EFrxError);
}

TEST(FrxDesignEdit, MovingSnapsToTheGridAndArrowStepsMoveTheSelection)
{
    TFrxDesignDocument doc;
    const QString band = doc.AddBand(doc.Page(0), QStringLiteral("TfrxReportTitle"), 60);
    const QString m1 = doc.AddObject(band, QStringLiteral("TfrxMemoView"), QRectF(3, 5, 50, 18));
    const QString m2 = doc.AddObject(band, QStringLiteral("TfrxMemoView"), QRectF(70, 20, 30, 10));
    doc.SetSelection({m1, m2});
    doc.MoveSelection(9, 0, 8);   // with an 8 px grid: 12 -> 16, 79 -> 80
    EXPECT_EQ(doc.Object(m1)->Left(), 16);
    EXPECT_EQ(doc.Object(m2)->Left(), 80);
    // The move is 0 downwards, yet the top goes from 5 to 8: the grid is applied to the position
    // reached and not to the distance, on both axes. On the left, 12 lies halfway between 8 and 16
    // and goes up.
    EXPECT_EQ(doc.Object(m1)->Top(), 8);
    doc.MoveSelection(-1, 0);     // an arrow key, no grid
    EXPECT_EQ(doc.Object(m1)->Left(), 15);
    doc.MoveSelection(-100, 0);   // never off the band's left edge
    EXPECT_EQ(doc.Object(m1)->Left(), 0);
    doc.ResizeSelection(5, -100); // never below one pixel
    // Width and height are worked out separately: 50 + 5 is 55, while 18 - 100 stops at 1.
    EXPECT_EQ(doc.Object(m1)->Width(), 55);
    EXPECT_EQ(doc.Object(m1)->Height(), 1);
}

TEST(FrxDesignEdit, AlignmentFollowsTheFirstSelected)
{
    struct TCase {
        TFrxDesignDocument::TAlign How;
        QRectF Expected;   // the second object afterwards
    };
    // First object (10, 10, 100, 20); second (50, 40, 40, 10).
    const TCase cases[] = {
        {TFrxDesignDocument::AlignLefts, QRectF(10, 40, 40, 10)},
        {TFrxDesignDocument::AlignRights, QRectF(70, 40, 40, 10)},
        {TFrxDesignDocument::AlignTops, QRectF(50, 10, 40, 10)},
        {TFrxDesignDocument::AlignBottoms, QRectF(50, 20, 40, 10)},
        {TFrxDesignDocument::AlignCentersH, QRectF(40, 40, 40, 10)},
        {TFrxDesignDocument::AlignCentersV, QRectF(50, 15, 40, 10)},
        {TFrxDesignDocument::SameWidth, QRectF(50, 40, 100, 10)},
        {TFrxDesignDocument::SameHeight, QRectF(50, 40, 40, 20)},
    };
    // Each case gets its own document, because the second object would otherwise start from where
    // the last case left it.
    for (const TCase& c : cases) {
        TFrxDesignDocument doc;
        const QString band = doc.AddBand(doc.Page(0), QStringLiteral("TfrxReportTitle"), 60);
        const QString first = doc.AddObject(band, QStringLiteral("TfrxMemoView"), QRectF(10, 10, 100, 20));
        const QString second = doc.AddObject(band, QStringLiteral("TfrxShapeView"), QRectF(50, 40, 40, 10));
        doc.SetSelection({first, second});
        // The first name in the selection is the reference and stays put. It spans x 10 to 110 and
        // y 10 to 30, so the rights give 110 - 40 = 70, the bottoms 30 - 10 = 20, and the centres
        // 60 - 20 = 40 across and 20 - 5 = 15 down.
        doc.AlignSelection(c.How);
        TFrxObject* o = doc.Object(second);
        EXPECT_EQ(QRectF(o->Left(), o->Top(), o->Width(), o->Height()), c.Expected) << int(c.How);
        EXPECT_EQ(QRectF(doc.Object(first)->Left(), doc.Object(first)->Top(), 100, 20), QRectF(10, 10, 100, 20));
    }
}

TEST(FrxDesignEdit, UndoAndRedoWalkTheWholeChain)
{
    TFrxDesignDocument doc;
    // states[i] is the layout after i undo steps, with the new document at 0. A call that recorded
    // one step more or less than its entry here would shift the comparisons that follow. Setting
    // the selection is no step and gets no entry.
    std::vector<QByteArray> states{doc.Save()};
    const QString band = doc.AddBand(doc.Page(0), QStringLiteral("TfrxMasterData"), 20, QStringLiteral("frDB"));
    states.push_back(doc.Save());
    const QString memo = doc.DropField(band, QStringLiteral("frDB"), QStringLiteral("ADI"), QPointF(0, 0));
    states.push_back(doc.Save());
    doc.MoveSelection(20, 2);
    states.push_back(doc.Save());
    doc.SetProperty({memo}, QStringLiteral("Font.Style"), QStringLiteral("1"));
    states.push_back(doc.Save());
    doc.BringToFront();   // alone on its band: still one step
    states.push_back(doc.Save());
    doc.SetScript(QStringLiteral("begin\r\nend."));
    states.push_back(doc.Save());
    doc.SetSelection({memo});
    doc.DeleteSelection();
    states.push_back(doc.Save());
    EXPECT_TRUE(doc.Modified());

    // The index is unsigned, so the loop stops at 1 and reads states[i - 1]; a condition of i >= 0
    // would never end it.
    for (size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_TRUE(doc.CanUndo()) << i;
        doc.Undo();
        EXPECT_EQ(FrxLayoutDiff(states[i - 1], doc.Save()), QStringList()) << "undo to " << i - 1;
    }
    EXPECT_FALSE(doc.CanUndo());
    for (size_t i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(doc.CanRedo()) << i;
        doc.Redo();
        EXPECT_EQ(FrxLayoutDiff(states[i], doc.Save()), QStringList()) << "redo to " << i;
    }
    EXPECT_FALSE(doc.CanRedo());
    // A new change after an undo drops what could be redone.
    doc.Undo();
    // The two undos take back the deletion and the script, so two redos are open before the next
    // change, which has to drop both.
    doc.Undo();
    doc.MoveBand(band, 0);
    doc.SetBandHeight(band, 40);
    EXPECT_FALSE(doc.CanRedo());
}

TEST(FrxDesignEdit, CopyAndPasteBetweenTwoLayoutsRenamesTakenNames)
{
    TFrxDesignDocument from;
    const QString band = from.AddBand(from.Page(0), QStringLiteral("TfrxReportTitle"), 40);
    const QString memo = from.AddObject(band, QStringLiteral("TfrxMemoView"), QRectF(5, 5, 80, 18),
                                        {{QStringLiteral("Text"), QStringLiteral("Tel: 0212")}, {QStringLiteral("Tag.Unknown"), QStringLiteral("7")}});
    const QString line = from.AddObject(band, QStringLiteral("TfrxLineView"), QRectF(0, 30, 200, 0));
    from.SetSelection({memo, line});
    const QByteArray clip = from.CopySelection();

    TFrxDesignDocument to;
    const QString target = to.AddBand(to.Page(0), QStringLiteral("TfrxPageFooter"), 40);
    to.AddObject(target, QStringLiteral("TfrxMemoView"), QRectF(0, 0, 10, 10));   // takes "Memo1"
    const QStringList pasted = to.Paste(clip, target);
    ASSERT_EQ(pasted.size(), 2);
    EXPECT_NE(pasted[0], memo);                 // "Memo1" was taken there
    // The line's name was free in the second layout and is kept. The pasted names come back in the
    // order in which the objects were selected.
    EXPECT_EQ(pasted[1], line);
    auto* m = dynamic_cast<TFrxMemoView*>(to.Object(pasted[0]));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Text(), QStringLiteral("Tel: 0212"));
    EXPECT_EQ(m->Prop(QStringLiteral("Tag.Unknown")), QStringLiteral("7"));
    EXPECT_EQ(m->Parent(), to.Band(target));
    EXPECT_EQ(to.Selection(), pasted);

    // A whole band copied carries its objects, renamed where taken; one undo removes it.
    from.SetSelection({band});
    const QByteArray bandClip = from.CopySelection();
    const QByteArray before = to.Save();
    const QStringList bands = to.Paste(bandClip);
    ASSERT_EQ(bands.size(), 1);
    TFrxObject* copied = to.Object(bands[0]);
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->IsBand());
    EXPECT_EQ(copied->Children().size(), 2u);
    QStringList names;
    // Goes over the whole layout, since a pasted name can clash with an object on another band
    // too. Upper and lower case count as the same name, and objects without a name are passed
    // over, as several of them may exist.
    for (TFrxObject* o : to.Layout().Root()->AllObjects())
        if (!o->Name().isEmpty()) {
            EXPECT_FALSE(names.contains(o->Name(), Qt::CaseInsensitive)) << o->Name().toStdString();
            names << o->Name();
        }
    to.Undo();
    EXPECT_EQ(FrxLayoutDiff(before, to.Save()), QStringList());
    // Bytes that are no clipboard are not an error: nothing is pasted and the list comes back
    // empty.
    EXPECT_TRUE(to.Paste("<not a clipboard/>").isEmpty());
}

TEST(FrxDesignEdit, ZOrderAndRenaming)
{
    TFrxDesignDocument doc;
    const QString band = doc.AddBand(doc.Page(0), QStringLiteral("TfrxReportTitle"), 40);
    const QString a = doc.AddObject(band, QStringLiteral("TfrxMemoView"), QRectF(0, 0, 10, 10));
    const QString b = doc.AddObject(band, QStringLiteral("TfrxShapeView"), QRectF(0, 0, 10, 10));
    doc.SetSelection({a});
    doc.BringToFront();
    // The order of the children is the stacking order: the last is in front, the first at the
    // back.
    EXPECT_EQ(doc.Band(band)->Children().back()->Name(), a);
    doc.SetSelection({a});
    doc.SendToBack();
    EXPECT_EQ(doc.Band(band)->Children().front()->Name(), a);
    // Objects are looked up by name, so a name that is already taken is refused with an exception.
    EXPECT_THROW(doc.SetProperty({a}, QStringLiteral("Name"), b), EFrxError);
    doc.SetSelection({a});
    doc.SetProperty({a}, QStringLiteral("Name"), QStringLiteral("Telefon"));
    // The selection holds names, so a rename has to change it too; otherwise it would point at
    // nothing.
    EXPECT_EQ(doc.Selection(), QStringList{QStringLiteral("Telefon")});
    EXPECT_NE(doc.Object(QStringLiteral("Telefon")), nullptr);
}

} // namespace

namespace {

// Every kind of object the designer places is printed by the engine, with nothing
// reported as left out.
TEST(FrxDesignEdit, EveryObjectKindPlacedIsPrinted)
{
    TFrxDesignDocument doc;
    const QString band = doc.AddBand(doc.Page(0), QStringLiteral("TfrxReportTitle"), 120);
    doc.AddObject(band, QStringLiteral("TfrxMemoView"), QRectF(0, 0, 96, 20), {{QStringLiteral("Text"), QStringLiteral("Merhaba")}});
    doc.AddObject(band, QStringLiteral("TfrxLineView"), QRectF(0, 22, 200, 0), {{QStringLiteral("Diagonal"), QStringLiteral("True")}});
    doc.AddObject(band, QStringLiteral("TfrxShapeView"), QRectF(100, 0, 40, 20));
    doc.AddObject(band, QStringLiteral("TfrxBarCodeView"), QRectF(150, 0, 120, 40),
                  {{QStringLiteral("BarType"), QStringLiteral("bcCode128")}, {QStringLiteral("Text"), QStringLiteral("12345678")}});
    const QString table = doc.AddObject(band, QStringLiteral("TfrxTableObject"), QRectF(0, 60, 300, 40));
    // The table's first cell carries a text.
    TFrxObject* t = doc.Object(table);
    TFrxObject* firstRow = nullptr;
    // A table is placed with rows and cells already in it. Its children are filtered by class, as
    // a row need not be the first of them, and the cell is then addressed by the name it was given
    // on placing.
    for (const auto& c : t->Children())
        if (c->ClassName() == QLatin1String("TfrxTableRow") && !firstRow)
            firstRow = c.get();
    ASSERT_NE(firstRow, nullptr);
    ASSERT_EQ(firstRow->Children().size(), 3u);
    doc.SetProperty({firstRow->Children().front()->Name()}, QStringLiteral("Text"), QStringLiteral("Hücre"));

    TFrxReport fr;
    fr.LoadFromBytes(doc.Save());
    ASSERT_TRUE(fr.Prepare());
    EXPECT_TRUE(fr.Warnings().isEmpty()) << fr.Warnings().join(QLatin1Char('\n')).toStdString();
    const QStringList texts = FrxPageTexts(fr).value(0);
    EXPECT_TRUE(texts.contains(QStringLiteral("Merhaba"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Hücre"))) << texts.join(QLatin1Char('|')).toStdString();
    QSet<int> kinds;
    for (const TFrxPreparedObject& o : fr.PreparedPages().front().Objects)
        kinds.insert(int(o.Kind));
    // The texts were checked above; these are the kinds without text. No picture object was
    // placed, which leaves the bar code as the source of the picture.
    for (auto kind : {TFrxPreparedObject::TKind::Line, TFrxPreparedObject::TKind::Shape, TFrxPreparedObject::TKind::Picture})
        EXPECT_TRUE(kinds.contains(int(kind))) << int(kind);
}

} // namespace

namespace {

TEST(FrxDesignEdit, AMemosTextIsSetWhereTheMemoKeepsIt)
{
    struct TCase {
        const char* Attr;       // how the memo holds its text in the file
        const char* Expected;   // the attribute that holds it afterwards
    };
    // The first three forms are written back where they stand. Memo.UTF8 is the exception: setting
    // the text removes it and writes Text instead.
    const TCase cases[] = {{"Text", "Text"}, {"Memo.UTF8W", "Memo.UTF8W"}, {"Memo.Text", "Memo.Text"}, {"Memo.UTF8", "Text"}};
    for (const TCase& c : cases) {
        TFrxDesignDocument doc;
        const QString band = doc.AddBand(doc.Page(0), QStringLiteral("TfrxReportTitle"));
        const QString memo = doc.AddObject(band, QStringLiteral("TfrxMemoView"), QRectF(0, 0, 50, 20),
                                           {{QLatin1String(c.Attr), QStringLiteral("eski")}});
        doc.SetProperty({memo}, QStringLiteral("Text"), QStringLiteral("yeni"));
        auto* m = dynamic_cast<TFrxMemoView*>(doc.Object(memo));
        EXPECT_EQ(m->Text(), QStringLiteral("yeni")) << c.Attr;
        EXPECT_EQ(m->Prop(QLatin1String(c.Expected)), QStringLiteral("yeni")) << c.Attr;
        int texts = 0;
        // HasProp adds 1 for each form present. A sum of 2 would mean that the old text was left
        // beside the new one, and a reader could pick the wrong one.
        for (const char* a : {"Text", "Memo.UTF8W", "Memo.UTF8", "Memo.Text"})
            texts += m->HasProp(QLatin1String(a));
        EXPECT_EQ(texts, 1) << c.Attr;
    }
    // Clearing a property removes it; clearing an empty one changes nothing.
    TFrxDesignDocument doc;
    const QString band = doc.AddBand(doc.Page(0), QStringLiteral("TfrxGroupHeader"));
    doc.SetProperty({band}, QStringLiteral("Condition"), QString());
    // The last step is still the one that added the band, so clearing a condition that was not
    // there recorded nothing.
    EXPECT_EQ(doc.UndoText(), QStringLiteral("Bant ekle"));
    doc.SetProperty({band}, QStringLiteral("Condition"), QStringLiteral("frDB.\"GRUP\""));
    doc.SetProperty({band}, QStringLiteral("Condition"), QString());
    EXPECT_FALSE(doc.Band(band)->HasProp(QStringLiteral("Condition")));
}

} // namespace

namespace {

// A price list on a roll 80 mm wide without margins: a line for the name and the price, a
// rule under it, with attributes and an element the designer does not know.
const char* const kPriceRoll = R"FR3(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.0">
<Datasets><item DataSetName="frDB"/></Datasets>
<TfrxReportPage Name="Page1" PaperWidth="80" PaperHeight="100" PaperSize="256" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0" Orientation="poPortrait" Tag="7">
<TfrxMasterData Name="MasterData1" Left="0" Top="22" Width="302.36" Height="34" DataSetName="frDB" RowCount="0">
<TfrxMemoView Name="Adi" Left="0" Top="0" Width="96" Height="17" Text="[frDB.&#34;ADI&#34;]" Font.Style="1" Hint="ad"/>
<TfrxMemoView Name="Fiyat" Left="192" Top="0" Width="96" Height="17" HAlign="haRight" Text="[frDB.&#34;FIYAT&#34;]" DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2.2n"/>
<TfrxLineView Name="Cizgi" Left="0" Top="17" Width="288" Height="0" Diagonal="True"/>
<Notes Text="kasa"/>
</TfrxMasterData>
</TfrxReportPage>
</TfrxReport>
)FR3";

QStringList ClassesOn(const TFrxPage* page)
{
    // The page's own class comes first. AllObjects may hand the page back as well, so the loop
    // skips it to keep it from being listed twice.
    QStringList out{page->ClassName()};
    for (TFrxObject* o : page->AllObjects())
        if (o != page)
            out << o->ClassName();
    return out;
}

TEST(FrxDesignEdit, APageSwitchedToDotMatrixPrintsThePrintersTextAndSwitchesBackAsItWas)
{
    TFrxDesignDocument doc;
    doc.Load(QByteArray(kPriceRoll));
    // The reference is the document's own saving, not the source text, so differences in how the
    // XML is written do not count.
    const QByteArray paper = doc.Save();

    // The switch gives the page another class, so the test goes on with the page that is returned
    // and not with a pointer from before.
    TFrxPage* page = doc.SetDotMatrix(doc.Page(0), true);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page, doc.Page(0));
    // Texts and the line take their dot-matrix classes; the band and the Notes element keep
    // theirs, and the order stays.
    EXPECT_EQ(ClassesOn(page), (QStringList{"TfrxDMPPage", "TfrxMasterData", "TfrxDMPMemoView", "TfrxDMPMemoView",
                                            "TfrxDMPLineView", "Notes"}));
    EXPECT_EQ(doc.UndoText(), QStringLiteral("Nokta vuruşlu sayfa"));
    // Already on the grid: no further step.
    doc.SetDotMatrix(page, true);
    // One undo empties the chain, which shows that the second switch recorded nothing.
    doc.Undo();
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_EQ(FrxLayoutDiff(paper, doc.Save()), QStringList());
    doc.Redo();
    const QByteArray dotMatrix = doc.Save();

    // Saved and opened again it is a dot-matrix page with everything it held; the
    // engine prints it as the printer's text, the price right-aligned in its ten cells.
    TFrxDesignDocument reopened;
    reopened.Load(dotMatrix);
    ASSERT_TRUE(reopened.Page(0)->IsDotMatrix());
    EXPECT_EQ(FrxLayoutDiff(dotMatrix, reopened.Save()), QStringList());
    EXPECT_EQ(reopened.Object(QStringLiteral("Adi"))->Prop(QStringLiteral("Hint")), QStringLiteral("ad"));
    EXPECT_EQ(reopened.Page(0)->Prop(QStringLiteral("Tag")), QStringLiteral("7"));
    TFrxReport fr;
    fr.LoadFromBytes(dotMatrix);
    TFrxTestDataset rows({QStringLiteral("ADI"), QStringLiteral("FIYAT")},
                         {{QStringLiteral("Çay"), 12.5}, {QStringLiteral("Kahve"), 1234.5}});
    fr.SetDataset(QStringLiteral("frDB"), &rows);
    ASSERT_TRUE(fr.Prepare());
    ASSERT_EQ(fr.PreparedPages().size(), 1u);
    EXPECT_TRUE(fr.PreparedPages()[0].DotMatrix);
    // Ten cells make 96 pixels, so a cell is 9.6 wide and the line of 288 becomes 30 dashes. A
    // text line is 17 high, so the band of 34 gives two printed lines for a row: the text and the
    // rule.
    const QByteArray rule(30, '-');
    const QByteArray job = FrxDotMatrixJob(fr.PreparedPages(), {});
    // The price starts at cell 192 / 9.6 = 20 and ends at 30. Çay takes 3 cells, 17 follow up to
    // the price, and 12,50 fills 5 of its 10, so 5 more are blank: 22 spaces. For Kahve it is 15 +
    // 2 = 17. The literal is cut after \x80, the byte printed for Ç, because the a that follows
    // would be read as another hex digit.
    EXPECT_EQ(job, QByteArray("\x80" "ay") + QByteArray(22, ' ') + "12,50\r\n" + rule + "\r\n"
                       + "Kahve" + QByteArray(17, ' ') + "1.234,50\r\n" + rule + "\r\n\f")
        << job.toStdString();

    // Switched back: the layout is the paper one it was, attribute for attribute; undo
    // and redo walk the switch both ways.
    page = doc.SetDotMatrix(doc.Page(0), false);
    EXPECT_FALSE(page->IsDotMatrix());
    EXPECT_EQ(FrxLayoutDiff(paper, doc.Save()), QStringList());
    // Takes back the switch to paper alone, so the layout has to match the dot-matrix one saved
    // before it.
    doc.Undo();
    EXPECT_EQ(FrxLayoutDiff(dotMatrix, doc.Save()), QStringList());
    doc.Redo();
    EXPECT_EQ(FrxLayoutDiff(paper, doc.Save()), QStringList());
    TFrxReport printed;
    printed.LoadFromBytes(doc.Save());
    printed.SetDataset(QStringLiteral("frDB"), &rows);
    ASSERT_TRUE(printed.Prepare());
    EXPECT_FALSE(printed.PreparedPages()[0].DotMatrix);
}

TEST(FrxDesignEdit, PageSettingsTouchOnlyWhatChangedAndObjectsTakeThePagesKind)
{
    TFrxDesignDocument doc;
    doc.Load(QByteArray(kPriceRoll));
    const QByteArray before = doc.Save();
    // The values it has: no step, nothing written.
    doc.SetPageProps(doc.Page(0), {{QStringLiteral("PaperWidth"), QStringLiteral("80")}, {QStringLiteral("LeftMargin"), QStringLiteral("0")}},
                     QStringLiteral("Sayfa ayarları"), false);
    EXPECT_FALSE(doc.CanUndo());
    // One margin and the mode, one step.
    TFrxPage* page = doc.SetPageProps(doc.Page(0), {{QStringLiteral("PaperWidth"), QStringLiteral("80")}, {QStringLiteral("LeftMargin"), QStringLiteral("5")}},
                                      QStringLiteral("Sayfa ayarları"), true);
    EXPECT_TRUE(page->IsDotMatrix());
    // Switching the mode back takes it out of the comparison, so the margin alone has to remain.
    // PaperWidth was passed with the value it had and must not show up.
    doc.SetDotMatrix(page, false);
    EXPECT_EQ(FrxLayoutDiff(before, doc.Save()), QStringList({"TfrxReport/TfrxReportPage[Page1]@LeftMargin: \"0\" -> \"5\""}));
    // The first undo takes back the switch to paper, the second the margin and the mode together.
    doc.Undo();
    doc.Undo();
    EXPECT_EQ(FrxLayoutDiff(before, doc.Save()), QStringList());

    // Placed or pasted, a text, line or shape is of the page's kind; others stay as they are.
    page = doc.SetDotMatrix(doc.Page(0), true);
    // The class asked for is the paper one. The document puts in its dot-matrix counterpart
    // because the page is of that kind, so the caller need not choose.
    const QString memo = doc.AddObject(QStringLiteral("MasterData1"), QStringLiteral("TfrxMemoView"), QRectF(0, 0, 96, 17));
    const QString dropped = doc.DropField(QStringLiteral("MasterData1"), QStringLiteral("frDB"), QStringLiteral("KOD"), QPointF(0, 0));
    const QString code = doc.AddObject(QStringLiteral("MasterData1"), QStringLiteral("TfrxBarCodeView"), QRectF(0, 0, 96, 17));
    EXPECT_EQ(doc.Object(memo)->ClassName(), QStringLiteral("TfrxDMPMemoView"));
    EXPECT_EQ(doc.Object(dropped)->ClassName(), QStringLiteral("TfrxDMPMemoView"));
    // A dropped field takes ten cells of one line of the grid.
    EXPECT_EQ(QSizeF(doc.Object(dropped)->Width(), doc.Object(dropped)->Height()), QSizeF(96, 17));
    EXPECT_EQ(doc.Object(code)->ClassName(), QStringLiteral("TfrxBarCodeView"));
    TFrxDesignDocument paperDoc;
    const QString title = paperDoc.AddBand(paperDoc.Page(0), QStringLiteral("TfrxReportTitle"), 40);
    paperDoc.AddObject(title, QStringLiteral("TfrxShapeView"), QRectF(0, 0, 50, 20));
    // AddObject left the shape selected, and CopySelection takes it from there. The clip comes
    // from a paper page, so the class has to change during the paste.
    const QStringList pasted = doc.Paste(paperDoc.CopySelection(), QStringLiteral("MasterData1"));
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(doc.Object(pasted.front())->ClassName(), QStringLiteral("TfrxDMPShapeView"));
}

} // namespace
