// The designer window over a layout file: placing by mouse, dropping a field from the
// data tree, arrow keys, the inspector over several objects, saving back to the same
// file, the checks of expressions and script, and the preview (F5).
#include "FrxDesignCanvas.h"
#include "FrxDesigner.h"
#include "FrxPrepared.h"
#include "FrxTestSupport.h"
#include "FrxPreview.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QListWidget>
#include <QDir>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

// Sends the press and the release straight to the widget, so its handlers have run by the time
// this returns. The point is in the widget's own coordinates, and nothing looks for a child widget
// under it.
void Click(QWidget* w, const QPointF& at, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const QPointF global = w->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, mods);
    QCoreApplication::sendEvent(w, &press);
    // The button that caused the event is still the left one, but the set of buttons held down is
    // already empty, as in a real release.
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, mods);
    QCoreApplication::sendEvent(w, &release);
}

// The whole drag is one move that jumps to the end point. The move itself names no button as its
// cause and only reports the left one as held, which is how a handler tells a drag from hovering.
void Drag(QWidget* w, const QPointF& from, const QPointF& to)
{
    QMouseEvent press(QEvent::MouseButtonPress, from, w->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent move(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, w->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

// Only the press is sent, without a release. It goes to the given widget whether or not that
// widget has the keyboard focus.
void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QCoreApplication::sendEvent(w, &press);
}

// Finds an action by its exact text, mnemonic ampersands and trailing dots included, so a caption
// changed in the designer has to change in these tests too. With equal captions the first one
// found wins.
QAction* Action(QMainWindow* w, const QString& caption)
{
    for (QAction* a : w->findChildren<QAction*>())
        if (a->text() == caption)
            return a;
    return nullptr;
}

// The property names stand in column 0 and the values in column 1. A table cell may have no item
// at all, hence the null test before its text is read; -1 means the property is not shown.
int Row(QTableWidget* t, const QString& prop)
{
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, 0) && t->item(r, 0)->text() == prop)
            return r;
    return -1;
}

// The steps build on each other: the objects placed first are the ones edited, saved, reloaded and
// previewed later, so a step moved or left out changes what the later ones find.
TEST(FrxDesignerWindow, DesignsANewFileByMouseKeysAndInspectorAndSavesItBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Adisyon.fr3"));
    TFrxDesignerOptions options;
    options.Fields[QStringLiteral("frDB")] = {QStringLiteral("ADI"), QStringLiteral("FIYAT")};
    // The guarded pointer turns null when the window is destroyed, which the last check of this
    // test relies on.
    QPointer<TFrxDesigner> w = TFrxDesigner::OpenFile(path, QByteArray(), options);
    ASSERT_TRUE(w);
    ASSERT_TRUE(QFile::exists(path));   // a new layout is on disk at once
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(TFrxDesigner::OpenFile(path, QByteArray(), options), w.data());   // one window per file
    TFrxDesignDocument& doc = w->Document();
    TFrxDesignCanvas* canvas = w->Canvas();

    // The band is added through the menu action, not through the document, so it also shows that a
    // new data band takes the data set on offer, frDB.
    Action(w, QStringLiteral("Ana Veri"))->trigger();
    ASSERT_EQ(doc.Bands(doc.Page(0)).size(), 1);
    TFrxBand* band = doc.Bands(doc.Page(0)).front();
    EXPECT_EQ(band->DataSetName(), QStringLiteral("frDB"));
    const QRectF br = canvas->BandRect(band);

    // A field dropped from the data tree onto the band.
    QMimeData mime;
    // The dragged data is the data set's name and the field's name with a tab between them.
    mime.setData(QLatin1String(TFrxDesignCanvas::FieldMime()), QByteArray("frDB\tADI"));
    // The application hands a drop to the widget the drag entered.
    QDragEnterEvent enter((br.topLeft() + QPointF(9, 3)).toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(br.topLeft() + QPointF(9, 3), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The drop is 9 px into the band, which is 2.25 grid steps of 4 px; it snaps to step 2, so
    // Left is 8.
    QCoreApplication::sendEvent(canvas, &drop);
    ASSERT_TRUE(drop.isAccepted());
    ASSERT_EQ(doc.Selection().size(), 1);
    // The new object's name is made by the document, and the selection left by the drop is where
    // the test learns it. Objects are then looked up by name after each change.
    const QString adi = doc.Selection().front();
    auto* adiMemo = dynamic_cast<TFrxMemoView*>(doc.Object(adi));
    ASSERT_NE(adiMemo, nullptr);
    EXPECT_EQ(adiMemo->Text(), QStringLiteral("[frDB.\"ADI\"]"));
    EXPECT_EQ(doc.Object(adi)->Left(), 8);   // on the 4 px grid

    // A memo placed with the tool and a click; moved with the mouse and the keys.
    Action(w, QStringLiteral("Metin"))->trigger();
    // The action before this picks the tool, and the click then places the memo. 200 is 50 grid
    // steps of 4 px, so snapping leaves it as it is.
    Click(canvas, br.topLeft() + QPointF(200, 1));
    const QString second = doc.Selection().front();
    EXPECT_NE(second, adi);
    EXPECT_EQ(doc.Object(second)->Left(), 200);
    const QPointF inside = canvas->ObjectRect(doc.Object(second)).center();
    // Grabbed at its centre, the memo moves by 41 px from 200 to 241, and the grid brings it to
    // 240.
    Drag(canvas, inside, inside + QPointF(41, 0));
    EXPECT_EQ(doc.Object(second)->Left(), 240);
    // An arrow key moves by one pixel and does not snap: 241 is not a multiple of 4.
    Key(canvas, Qt::Key_Right);
    EXPECT_EQ(doc.Object(second)->Left(), 241);
    Key(canvas, Qt::Key_Down, Qt::ShiftModifier);   // Shift resizes
    EXPECT_EQ(doc.Object(second)->Height(), 21);

    // Both selected: the inspector shows what they share and sets it on both.
    Click(canvas, canvas->ObjectRect(doc.Object(adi)).center(), Qt::ShiftModifier);
    ASSERT_EQ(doc.Selection().size(), 2);
    auto* inspector = w->findChild<QTableWidget*>();
    ASSERT_NE(inspector, nullptr);
    // A name identifies one object, so it cannot be shared by the two selected and must have no
    // row here.
    EXPECT_EQ(Row(inspector, QStringLiteral("Name")), -1);
    const int row = Row(inspector, QStringLiteral("DisplayFormat.FormatStr"));
    ASSERT_GE(row, 0);
    // Setting the item's text makes the table report a changed cell, as an edit typed by the user
    // would, and the inspector writes it to both objects before this returns.
    inspector->item(row, 1)->setText(QStringLiteral("%2.2n"));
    EXPECT_EQ(doc.Object(adi)->Prop(QStringLiteral("DisplayFormat.FormatStr")), QStringLiteral("%2.2n"));
    EXPECT_EQ(doc.Object(second)->Prop(QStringLiteral("DisplayFormat.FormatStr")), QStringLiteral("%2.2n"));
    Action(w, QStringLiteral("&Geri Al"))->trigger();   // one step for both
    // Undo has to take the property away altogether; one left behind with an empty value would
    // still fail here.
    EXPECT_FALSE(doc.Object(adi)->HasProp(QStringLiteral("DisplayFormat.FormatStr")));
    EXPECT_FALSE(doc.Object(second)->HasProp(QStringLiteral("DisplayFormat.FormatStr")));
    // The format is put back so that the save below has it to write.
    Action(w, QStringLiteral("&Yinele"))->trigger();

    ASSERT_TRUE(w->SaveLayout()) << w->LastMessage().toStdString();
    EXPECT_FALSE(doc.Modified());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is read into a separate layout, so the comparison is between what reached the disk
    // and what the document holds in memory.
    TFrxLayout saved;
    saved.Load(f.readAll());
    EXPECT_EQ(FrxCompareLayouts(*saved.Root(), *doc.Layout().Root()), QStringList());

    // The file changed in a text editor is read back as one step that undo takes back.
    {
        // The block's end destroys the file object, which flushes and closes it; the reload below
        // must not read the file before that.
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        QByteArray text = doc.Save();
        // The text is searched for in its saved form, where the quotes inside an attribute are
        // written as entities. With plain quotes nothing would be found and the file would stay
        // the same.
        text.replace("[frDB.&quot;ADI&quot;]", "Adı: [frDB.&quot;ADI&quot;]");
        out.write(text);
    }
    Action(w, QStringLiteral("&Dosyadan Yeniden Yükle"))->trigger();
    EXPECT_EQ(dynamic_cast<TFrxMemoView*>(doc.Object(adi))->Text(), QStringLiteral("Adı: [frDB.\"ADI\"]")) << w->LastMessage().toStdString();
    // After the reload the document and the file agree, so nothing counts as unsaved, although
    // there is a step to undo.
    EXPECT_FALSE(doc.Modified());
    doc.Undo();
    EXPECT_EQ(dynamic_cast<TFrxMemoView*>(doc.Object(adi))->Text(), QStringLiteral("[frDB.\"ADI\"]"));
    // The undo left the document different from the file, which still holds the text written by
    // hand. Saving makes them equal again, so closing at the end has nothing to ask about.
    ASSERT_TRUE(w->SaveLayout());

    // F5: the engine's preview of the layout over sample rows, beside the designer.
    Action(w, QStringLiteral("Ö&nizleme"))->trigger();
    // The preview dialog is found among the designer's children, and it is already open without
    // blocking the test.
    auto* preview = w->findChild<TFrxPreviewDialog*>();
    ASSERT_NE(preview, nullptr) << w->LastMessage().toStdString();
    EXPECT_TRUE(preview->isVisible());
    EXPECT_GE(preview->Preview()->PageCount(), 1);
    preview->close();
    w->close();   // nothing unsaved: closes without a question
    // The window deletes itself through a deferred delete, which waits for an event loop that this
    // test does not run, so those events are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

// The answers are 1 to save and close, 0 to close and drop the changes, and -1 to stay open. Each
// case gets a window of its own with one unsaved change.
TEST(FrxDesignerWindow, UnsavedChangesAreAskedAboutOnClose)
{
    struct TCase {
        int Answer;
        bool Closed;
        bool Saved;
    };
    for (const TCase c : {TCase{1, true, true}, TCase{0, true, false}, TCase{-1, false, false}}) {
        QByteArray stored;
        TFrxDesignerOptions options;
        // The saved layout lands in a byte array instead of a file. It stays empty unless a save
        // took place, which is what the last check of the loop reads.
        options.Save = [&stored](const QByteArray& xml) { stored = xml; };
        QString asked;
        // Stands in for the question box, which would wait for a user. Keeping the text of the
        // question proves that it was asked.
        options.Ask = [&asked, c](const QString& q) {
            asked = q;
            return c.Answer;
        };
        QPointer<TFrxDesigner> w = TFrxDesigner::Open(QByteArray(), options);
        // This change is what makes the document unsaved. The band gets the name ReportTitle1,
        // which is then looked for in the stored bytes.
        w->Document().AddBand(w->Document().Page(0), QStringLiteral("TfrxReportTitle"));
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(asked.isEmpty()) << c.Answer;
        EXPECT_EQ(w.isNull(), c.Closed) << c.Answer;
        EXPECT_EQ(stored.contains("ReportTitle1"), c.Saved) << c.Answer;
        // After the answer -1 the window is still there and is freed here. In the other cases the
        // guarded pointer is already null, and deleting null does nothing.
        delete w.data();
    }
}

// The error thrown by the save callback must not leave SaveLayout: it comes back as false, with
// its text in the last message, and the document stays modified so that the save can be tried
// again.
TEST(FrxDesignerWindow, AFailedSaveIsSaidAndKeepsTheChanges)
{
    TFrxDesignerOptions options;
    options.Save = [](const QByteArray&) { throw EFrxError(QStringLiteral("REPORTS yazılamadı")); };
    // The window is never shown or closed, only destroyed, so no question about its unsaved band
    // comes up.
    auto w = std::make_unique<TFrxDesigner>(QByteArray(), options);
    w->Document().AddBand(w->Document().Page(0), QStringLiteral("TfrxReportTitle"));
    EXPECT_FALSE(w->SaveLayout());
    EXPECT_TRUE(w->LastMessage().contains(QStringLiteral("REPORTS yazılamadı")));
    EXPECT_TRUE(w->Document().Modified());
}

TEST(FrxDesignerWindow, ExpressionsAndScriptsAreChecked)
{
    // Ok tells whether the check is expected to find nothing: the checks return a list of
    // problems, and an empty list means the text is accepted.
    struct TCase {
        const char* Text;
        bool Ok;
    };
    // The failing texts have an expression cut short after its plus sign and a bracket that is
    // never closed. A text without brackets holds no expression and passes.
    const TCase texts[] = {
        {"Toplam: [SUM(<frDB.\"FIYAT\">, MasterData1)]", true},
        {"[frDB.\"ADI\"] - [IIF(<Line#> mod 2 = 0, 'çift', 'tek')]", true},
        {"Köşeli ayraç '[' tırnakta değil: [1 + ]", false},
        {"[frDB.\"ADI\"", false},
        {"düz metin", true},
    };
    for (const TCase& c : texts)
        EXPECT_EQ(TFrxDesigner::CheckText(QString::fromUtf8(c.Text)).isEmpty(), c.Ok) << c.Text;
    // This check takes the bare expression, without the square brackets that mark it inside a
    // memo's text.
    EXPECT_TRUE(TFrxDesigner::CheckExpression(QStringLiteral("<frDB.\"GRUP\"> <> ''")).isEmpty());
    EXPECT_FALSE(TFrxDesigner::CheckExpression(QStringLiteral("(1 + 2")).isEmpty());
    EXPECT_TRUE(TFrxDesigner::CheckScript(QStringLiteral("var t: Extended;\r\nbegin\r\n  t := 1;\r\nend.")).isEmpty());
    EXPECT_FALSE(TFrxDesigner::CheckScript(QStringLiteral("begin\r\n  t := (1 + ;\r\nend.")).isEmpty());
}

// The script tab's check reads the units a script uses where the engine does: beside
// the layout's file, never outside its folder.
TEST(FrxDesignerWindow, TheScriptCheckReadsUnitsBesideTheLayout)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("FR3"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Ortak")));
    // One unit lies in a folder below the layout's, the other one level above it. Both exist with
    // the same content, so the second can only be refused for where it is.
    for (const QString& unit : {folder + QStringLiteral("/Ortak/Selam.pas"), dir.filePath(QStringLiteral("Disari.pas"))}) {
        QFile f(unit);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("function Selam: String;\nbegin\n  Result := 'merhaba';\nend;\n");
    }
    const QString path = folder + QStringLiteral("/Adisyon.fr3");
    TFrxDesignerOptions options;
    options.Ask = [](const QString&) { return 0; };  // the script typed in is not kept
    QPointer<TFrxDesigner> w = TFrxDesigner::OpenFile(path, QByteArray(), options);
    ASSERT_TRUE(w);
    QPlainTextEdit* editor = nullptr;
    // The window may hold several text editors, so the script's is picked by its accessible name;
    // the list of problems is found the same way.
    for (auto* e : w->findChildren<QPlainTextEdit*>())
        if (e->accessibleName() == QStringLiteral("Betik"))
            editor = e;
    QPushButton* check = nullptr;
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Sözdizimini Denetle"))
            check = b;
    QListWidget* problems = nullptr;
    for (auto* l : w->findChildren<QListWidget*>())
        if (l->accessibleName() == QStringLiteral("Betik denetimi ve olaylar"))
            problems = l;
    ASSERT_TRUE(editor && check && problems);
    // Types a script in, presses the check button and returns all lines of the problem list as one
    // string. An exact comparison therefore also proves that no other line is listed.
    auto checked = [&](const char* script) {
        editor->setPlainText(QString::fromUtf8(script));
        check->click();
        QStringList items;
        for (int i = 0; i < problems->count(); ++i)
            items << problems->item(i)->text();
        return items.join(QLatin1Char('\n'));
    };
    // The unit's path is taken from the layout's folder, and the script calls the function that
    // the unit declares.
    EXPECT_EQ(checked("uses 'Ortak/Selam.pas';\nbegin\n  Selam;\nend."), QStringLiteral("Betik doğru."));
    const QString outside = checked("uses '../Disari.pas';\nbegin\nend.");
    EXPECT_TRUE(outside.startsWith(QStringLiteral("Betikte hata var:"))) << outside.toStdString();
    EXPECT_TRUE(outside.contains(QStringLiteral("'../Disari.pas'"))) << outside.toStdString();
    EXPECT_TRUE(outside.contains(QStringLiteral("klasörünün dışında"))) << outside.toStdString();
    // A unit that is not there gets a message of its own, different from that for a unit outside
    // the folder.
    const QString missing = checked("uses 'Yok.pas';\nbegin\nend.");
    EXPECT_TRUE(missing.contains(QStringLiteral("'Yok.pas'")) && missing.contains(QStringLiteral("bulunamadı"))) << missing.toStdString();
    // A layout not kept in a file has no folder to read units from.
    const QStringList noFolder = TFrxDesigner::CheckScript(QStringLiteral("uses 'Ortak/Selam.pas';\nbegin\nend."));
    ASSERT_EQ(noFolder.size(), 1);
    EXPECT_TRUE(noFolder[0].contains(QStringLiteral("klasör yok"))) << noFolder[0].toStdString();
    w->close();
}

} // namespace

namespace {

TEST(FrxDesignerWindow, AFontChosenBecomesTheLayoutsFontPropertiesInOneStep)
{
    TFrxDesignDocument doc;
    const QString band = doc.AddBand(doc.Page(0), QStringLiteral("TfrxReportTitle"));
    const QString a = doc.AddObject(band, QStringLiteral("TfrxMemoView"), QRectF(0, 0, 50, 20),
                                    {{QStringLiteral("Font.Name"), QStringLiteral("Arial")}, {QStringLiteral("Font.Height"), QStringLiteral("-13")},
                                     {QStringLiteral("Font.Style"), QStringLiteral("1")}});
    const QFont f = TFrxDesigner::FontOf(*doc.Object(a));
    EXPECT_EQ(f.family(), QStringLiteral("Arial"));
    // A font height of -13 is 13 pixels; at 96 pixels to the inch that is 13 * 72 / 96 = 9.75
    // points.
    EXPECT_DOUBLE_EQ(f.pointSizeF(), 9.75);
    EXPECT_TRUE(f.bold());
    EXPECT_FALSE(f.italic());
    QFont bigger(QStringLiteral("DejaVu Sans"));
    bigger.setPointSizeF(18);
    bigger.setItalic(true);
    // This memo has no font properties of its own, so undo has to remove what is set on it, while
    // on the first memo it has to restore the old values.
    const QString b = doc.AddObject(band, QStringLiteral("TfrxMemoView"), QRectF(0, 0, 50, 20));
    const QByteArray before = doc.Save();
    doc.SetProperties({a, b}, TFrxDesigner::FontProps(bigger));
    for (const QString& n : {a, b}) {
        // The same sum the other way: 18 points are 18 * 96 / 72 = 24 pixels, written as a
        // negative height.
        EXPECT_EQ(doc.Object(n)->Prop(QStringLiteral("Font.Height")), QStringLiteral("-24"));
        // In the style number 1 is bold and 2 is italic. The chosen font is only italic, so the
        // first memo's bold is replaced and not added to.
        EXPECT_EQ(doc.Object(n)->Prop(QStringLiteral("Font.Style")), QStringLiteral("2"));
        EXPECT_EQ(doc.Object(n)->Prop(QStringLiteral("Font.Name")), QStringLiteral("DejaVu Sans"));
    }
    doc.Undo();
    // A single undo must bring both memos back, down to the same saved bytes.
    EXPECT_EQ(doc.Save(), before);
}

} // namespace

namespace {

// A double click on a table's cell edits that cell's text in the expression editor,
// which refuses a text whose expression does not parse.
TEST(FrxDesignerWindow, ADoubleClickedTableCellIsEditedInTheExpressionEditor)
{
    TFrxDesigner w(QByteArray(), TFrxDesignerOptions{});
    TFrxDesignDocument& doc = w.Document();
    const QString band = doc.AddBand(doc.Page(0), QStringLiteral("TfrxReportTitle"), 80);
    const QString table = doc.AddObject(band, QStringLiteral("TfrxTableObject"), QRectF(0, 10, 300, 40));
    TFrxDesignCanvas* canvas = w.Canvas();
    // The second cell of the first row: 100 px columns, 20 px rows.
    const QPointF at = canvas->ObjectRect(doc.Object(table)).topLeft() + QPointF(150, 10);
    // The point is 150 px across, in the middle of the second 100 px column, and 10 px down, in
    // the middle of the first 20 px row.
    TFrxObject* cell = canvas->TableCellAt(doc.Object(table), at);
    ASSERT_NE(cell, nullptr);
    const QString cellName = cell->Name();
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, canvas->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &dbl);
    EXPECT_EQ(doc.Selection(), QStringList{cellName});
    // The editor opens without blocking: the double click has returned and the dialog is still
    // visible, so the test can work in it.
    QDialog* editor = nullptr;
    for (QDialog* d : w.findChildren<QDialog*>())
        if (d->isVisible() && d->windowTitle().startsWith(QStringLiteral("İfade Düzenleyici")))
            editor = d;
    ASSERT_NE(editor, nullptr);
    auto* text = editor->findChild<QPlainTextEdit*>();
    auto* buttons = editor->findChild<QDialogButtonBox*>();
    ASSERT_TRUE(text && buttons);
    text->setPlainText(QStringLiteral("Toplam: [SUM(<frDB.\"FIYAT\">,"));
    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(editor->isVisible());   // refused: the expression does not parse
    // The refused text must not have reached the cell, which is still empty.
    EXPECT_EQ(dynamic_cast<TFrxMemoView*>(doc.Object(cellName))->Text(), QString());
    // The commas and the hash sign inside the quoted format belong to a string and must not upset
    // the parser, so this text is accepted and written to the cell.
    text->setPlainText(QStringLiteral("Toplam: [FORMATFLOAT('#,##0.00', 12.5)]"));
    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dynamic_cast<TFrxMemoView*>(doc.Object(cellName))->Text(), QStringLiteral("Toplam: [FORMATFLOAT('#,##0.00', 12.5)]"));
}

} // namespace

namespace {

// Opens the dialog through its menu action and returns it while it is still open. Asking for a
// visible one matters on the second call, when the dialog closed earlier may still be among the
// window's children.
QDialog* PageSettingsDialog(TFrxDesigner& w)
{
    Action(&w, QStringLiteral("&Sayfa Ayarları..."))->trigger();
    for (QDialog* d : w.findChildren<QDialog*>())
        if (d->isVisible() && d->windowTitle() == QStringLiteral("Sayfa Ayarları"))
            return d;
    return nullptr;
}

// "Sayfa Ayarları" puts the page on the character grid and takes it off again: the page
// then snaps what is placed on it to the grid's cells and lines, and a text placed is the
// printer's own; a margin changed alone is all the layout's page gets.
TEST(FrxDesignerWindow, PageSettingsSwitchThePageToTheCharacterGridAndBack)
{
    TFrxDesigner w(QByteArray(), TFrxDesignerOptions{});
    TFrxDesignDocument& doc = w.Document();
    const QString band = doc.AddBand(doc.Page(0), QStringLiteral("TfrxReportTitle"), 60);
    // The layout as it is on plain paper; both comparisons below are made against it.
    const QByteArray paper = doc.Save();
    TFrxDesignCanvas* canvas = w.Canvas();
    EXPECT_EQ(canvas->GridSize(), QSizeF(4, 4));

    QDialog* dlg = PageSettingsDialog(w);
    ASSERT_NE(dlg, nullptr);
    auto* dotMatrix = dlg->findChild<QCheckBox*>();
    ASSERT_NE(dotMatrix, nullptr);
    EXPECT_FALSE(dotMatrix->isChecked());
    dotMatrix->setChecked(true);
    dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    ASSERT_TRUE(doc.Page(0)->IsDotMatrix());
    // Only the page's element name may differ: the page keeps its name and attributes, and the
    // band on it is untouched.
    EXPECT_EQ(FrxLayoutDiff(paper, doc.Save()), QStringList{"TfrxReport/TfrxReportPage[Page1]: element TfrxReportPage became TfrxDMPPage"});
    EXPECT_EQ(canvas->GridSize(), QSizeF(FrxGridMetrics().CharWidth, FrxGridMetrics().DesignLine));

    Action(&w, QStringLiteral("Metin"))->trigger();
    Click(canvas, canvas->BandRect(doc.Band(band)).topLeft() + QPointF(31, 20));
    TFrxObject* memo = doc.Object(doc.Selection().front());
    // The same tool that places a TfrxMemoView on a plain page places this class on a character
    // page.
    EXPECT_EQ(memo->ClassName(), QStringLiteral("TfrxDMPMemoView"));
    EXPECT_NEAR(memo->Left(), 3 * FrxGridMetrics().CharWidth, 0.01);   // 31 px: the third cell
    EXPECT_EQ(memo->Top(), FrxGridMetrics().DesignLine);                // 20 px: the second line
    // Takes the memo away again, so that the second comparison with the plain layout shows only
    // what the dialog changed.
    doc.Undo();

    // Taken off the grid with a margin changed, in one step.
    dlg = PageSettingsDialog(w);
    ASSERT_NE(dlg, nullptr);
    dotMatrix = dlg->findChild<QCheckBox*>();
    ASSERT_TRUE(dotMatrix->isChecked());
    dotMatrix->setChecked(false);
    // Width, height, then the margins: left, right, top, bottom.
    const QList<QDoubleSpinBox*> boxes = dlg->findChildren<QDoubleSpinBox*>();
    // The boxes are known only by their order, so a box added to the dialog or moved in it must
    // fail here before index 2 is taken for the left margin.
    ASSERT_EQ(boxes.size(), 6);
    ASSERT_EQ(boxes[2]->value(), 10);
    boxes[2]->setValue(15);
    dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_FALSE(doc.Page(0)->IsDotMatrix());
    // The page has its old element name again, so the margin is the one difference left from the
    // plain layout.
    EXPECT_EQ(FrxLayoutDiff(paper, doc.Save()), QStringList{"TfrxReport/TfrxReportPage[Page1]@LeftMargin: \"10\" -> \"15\""});
    EXPECT_EQ(canvas->GridSize(), QSizeF(4, 4));
    // One undo takes back both changes of the dialog: the page is on the character grid again and
    // the margin is 10.
    doc.Undo();
    EXPECT_TRUE(doc.Page(0)->IsDotMatrix());
    EXPECT_EQ(doc.Page(0)->LeftMarginMm(), 10);
}

} // namespace
