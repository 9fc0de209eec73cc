// The standard form's navigation, close, keyboard, view commands, operations menu and
// the paste import of rows copied from a spreadsheet.
#include "StdDev.h"

#include "DDSet.h"
#include "DDTransaction.h"
#include "FSDM.h"
#include "FormOpener.h"
#include "Helpers.h"
#include "Messages.h"
#include "PasteImport.h"
#include "ProgramValues.h"
#include "SchemaUpkeep.h"
#include "Settings.h"
#include "StatusText.h"
#include "WaitForms.h"
#include "ZenkoraDB.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>

namespace {

// Forms whose record page keeps Ctrl+Insert for their own lines.
bool keepsCtrlInsert(const QString& formName)
{
    static const QStringList names{QStringLiteral("FAdisyon"), QStringLiteral("FMuhFisi"),
                                   QStringLiteral("FStokFis"), QStringLiteral("FFaturaT"),
                                   QStringLiteral("FSiparis"), QStringLiteral("FUretimTalep")};
    // Form names are compared without regard to case, so the object name may be written in any
    // capitals.
    return names.contains(formName, Qt::CaseInsensitive);
}

bool isEnter(const QKeyEvent* key)
{
    // Qt reports the main key as Key_Return and the keypad's as Key_Enter; both count.
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

bool inside(const QWidget* w, const QWidget* container)
{
    // A null widget or container gives false, so callers may pass the focus widget or an optional
    // grid untested. The container counts as inside itself.
    return w && container && (w == container || container->isAncestorOf(w));
}

} // namespace

TDataGrid* TFStdDev::activeGridOrList() const
{
    // Falls back to the list, so the view commands that use it work on cxStdGrid when no grid is
    // active.
    TDataGrid* g = AktifGridBul();
    return g ? g : cxStdGrid;
}

// Makes the commands and then places them on the bar and in the operations menu, so BMBarDBNav and
// BMBarCaption must exist before it runs. The handlers look up the grid when they are triggered,
// not here, and so act on the grid active at that moment. The actions made with a trailing true
// are the ones whose pressed state is read.
void TFStdDev::buildNavigationActions()
{
    AIlkKayit = AddFormAction("AIlkKayit", QStringLiteral("İlk Kayıt"), [this] { Navigate(TMove::First); });
    AOnceki = AddFormAction("AOnceki", QStringLiteral("Önceki Kayıt"), [this] { Navigate(TMove::Prior); });
    ASonraki = AddFormAction("ASonraki", QStringLiteral("Sonraki Kayıt"), [this] { Navigate(TMove::Next); });
    ASonKayit = AddFormAction("ASonKayit", QStringLiteral("Son Kayıt"), [this] { Navigate(TMove::Last); });
    AKapat = AddFormAction("Kapat", QStringLiteral("Kapat"), [this] { Kapat(); });
    ATumunuSec = AddFormAction("ATumunuSec", QStringLiteral("Listedeki Tüm Kayıtları Seç"),
        [this] { activeGridOrList()->SelectAllRows(); });
    ATumBirak = AddFormAction("ATumBirak", QStringLiteral("Tüm Seçimleri Kaldır"),
        [this] { activeGridOrList()->View()->clearSelection(); });
    ACopyClip = AddFormAction("ACopyClip", QStringLiteral("Seçili Olanları Clipboarda Kopyala"),
        [this] {
            // The list copies its selection; the record and detail grids all their rows.
            TDataGrid* g = activeGridOrList();
            if (g != cxStdGrid)
                g->SelectAllRows();
            g->CopySelectedRows();
        });
    AOtoKolonGenis = AddFormAction("AOtoKolonGenis", QStringLiteral("Otomatik Kolon Genişliği Ver"),
        [this] { activeGridOrList()->BestFit(); });
    AEkranaSig = AddFormAction("AEkranaSig", QStringLiteral("Tüm Kolonları Ekrana Sığdır"),
        [this] { activeGridOrList()->SetAutoWidth(AEkranaSig->isChecked()); }, true);
    AGruplama = AddFormAction("AGruplama", QStringLiteral("Gruplama"),
        [this] {
            // Pressed: the list is grouped by its focused column. Released: the grouping
            // ends and the grouped column is shown again.
            if (AGruplama->isChecked()) {
                // With no current cell the grouping falls on the column standing first in the
                // header. logicalIndex turns that position into the column's own number: if column
                // 3 was dragged to the front, 3 is used.
                const int column = cxStdGrid->View()->currentIndex().isValid()
                                        ? cxStdGrid->View()->currentIndex().column()
                                        : cxStdGrid->View()->horizontalHeader()->logicalIndex(0);
                cxStdGrid->SetGroupColumn(column);
            } else {
                // The grouped columns are noted before the grouping is ended, since they are
                // needed afterwards to make them visible again.
                const QList<int> grouped = cxStdGrid->GroupColumns();
                cxStdGrid->SetGroupColumn(-1);
                for (const int column : grouped)
                    cxStdGrid->SetColumnVisible(column, true);
            }
        }, true);
    AAltBilgi = AddFormAction("AAltBilgi", QStringLiteral("Liste Alt Bilgi"),
        [this] {
            // The footer's sums need every row: no grid mode while it shows.
            cxStdGrid->SetGridMode(!AAltBilgi->isChecked());
            cxStdGrid->SetFooterVisible(AAltBilgi->isChecked());
            // The footer has just switched grid mode, so the other button is set to match; it
            // reads as pressed when grid mode is off.
            AHizliMod->setChecked(!cxStdGrid->GridMode());
        }, true);
    AGrupAltBilgi = AddFormAction("AGrupAltBilgi", QStringLiteral("Grup AltBilgi"),
        [this] { cxStdGrid->SetGroupFootersVisible(AGrupAltBilgi->isChecked()); }, true);
    // Shown pressed while grid mode is off (the list then hands the view all its rows).
    AHizliMod = AddFormAction("AHizliMod", QStringLiteral("Hızlı Mod Aktif"),
        [this] {
            cxStdGrid->SetGridMode(!cxStdGrid->GridMode());
            AHizliMod->setChecked(!cxStdGrid->GridMode());
        }, true);
    AGFilitre = AddFormAction("AGFilitre", QStringLiteral("Ek Filtre"),
        [this] {
            // Released: the filter row stays only while it holds a filter.
            bool any = false;
            // One filter box with more than blanks in it is enough to keep the row visible, so
            // that an active filter cannot be hidden from the user.
            for (const QString& v : cxStdGrid->FilterBar()->Values())
                any = any || !v.trimmed().isEmpty();
            cxStdGrid->SetFilterRowVisible(AGFilitre->isChecked() || any);
        }, true);
    AOtoEdit = AddFormAction("AOtoEdit", QStringLiteral("Listeden Oto Edit"),
        [this] {
            // Both flags are set before applyEditRights, which thus runs with the new state. The
            // form FUrun also has its list model made editable directly.
            AutoEdit = true;
            m_viewOnly = false;
            applyEditRights();
            if (objectName().compare(QLatin1String("FUrun"), Qt::CaseInsensitive) == 0)
                cxStdGrid->Model()->SetEditable(true);
        });
    ADilTablo = AddFormAction("ADilTablo", QStringLiteral("Dil Çeviri Tablosu"),
        [this] {
            if (FormHooks().ShowLangDictForm)
                FormHooks().ShowLangDictForm(*this);
        });
    AExceldenOku =
        AddFormAction("AExceldenOku", QStringLiteral("Excelden Kopyala ve Yapıştır"), [this] { ExceldenOku(); });
    ATumunuSec->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    // The shortcut works only while the focus is in a widget that holds the action or in one of
    // its children, not in the whole window.
    ATumunuSec->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Esc goes through the key handler (it must not close a modal form by itself).
    for (QAction* a : {AIlkKayit, AOnceki, ASonraki, ASonKayit})
        BMBarDBNav->addAction(a);
    for (QAction* a : {AGruplama, AAltBilgi, AGrupAltBilgi, AGFilitre, AHizliMod})
        BMBarDBNav->addAction(a);
    bbislem = new QMenu(QStringLiteral("İş&lemler"), this);
    bbislem->setObjectName(QStringLiteral("bbislem"));
    for (QAction* a : {ATumunuSec, ATumBirak, ACopyClip, AOtoKolonGenis, AEkranaSig, AOtoEdit, AExceldenOku, ADilTablo})
        bbislem->addAction(a);
    // The menu's entries are enabled or disabled anew each time it opens, so a changed level
    // setting takes effect without rebuilding the menu.
    connect(bbislem, &QMenu::aboutToShow, this, [this] { bbislemPopup(); });
    BMBarCaption->addAction(bbislem->menuAction());
}

// Moves the dataset's cursor first and then makes the grid's selection follow it. It does nothing
// while the list is closed.
void TFStdDev::Navigate(TMove move)
{
    if (!tGrid || !tGrid->Active())
        return;
    // Under module code 16, a list row still in edit or insert is saved before the cursor leaves
    // it. An exception from the save passes out of the method before the move.
    if (Program().ModuleCode == 16 && currentPage() == 0 && tGrid->State() != TDataSetState::dsBrowse) {
        // A failing save leaves the cursor where it is.
        Browser = true;
        try {
            AKaydetExecute();
        } catch (...) {
            Browser = false;
            throw;
        }
        Browser = false;
    }
    switch (move) {
    case TMove::First: tGrid->First(); break;
    case TMove::Prior: tGrid->Prior(); break;
    case TMove::Next: tGrid->Next(); break;
    case TMove::Last: tGrid->Last(); break;
    }
    // An empty list has no current row to select.
    if (!tGrid->IsEmpty())
        cxStdGrid->SelectRows({tGrid->ViewCurrentRow()});
    // Only a step forward opens a closed dataset of the record or detail grid on the page in view,
    // and renews the caption; the other moves leave both as they are.
    if (move == TMove::Next) {
        const int pg = currentPage();
        if (pg == 1 && cxStdRGrid && cxStdRGrid->DataSet() && !cxStdRGrid->DataSet()->Active())
            cxStdRGrid->DataSet()->Open();
        else if (pg == 2 && cxStdDGrid && cxStdDGrid->DataSet() && !cxStdDGrid->DataSet()->Active())
            cxStdDGrid->DataSet()->Open();
        mnuFormCaption->setText(CTSD_Olustur());
    }
    ScheduleUpdateActions();
}

// Closing works page by page: the list page closes or hides the form, the record page cancels, and
// any other page goes back through ADgeriExecute. Esc arrives here from FormKeyDown, so one key
// press takes one such step.
void TFStdDev::Kapat()
{
    BeginWaitCursor();
    struct TEnd {
        ~TEnd() { EndWaitCursor(); }
    } endCursor;
    switch (currentPage()) {
    case 0:
        if (Modal || isModal()) {
            // The cancel result is set before close, so that the caller of a modal form finds it
            // when the form returns.
            SetModalResult(mrCancel);
            // A form that is not modal is hidden by default and so stays in memory with its state;
            // it is closed only when the setting has a value other than "1".
            close();
        } else if (ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Formlar Kapata Bastıgında Hafizada Kalsın"),
                               QStringLiteral("1")) == QLatin1String("1")) {
            hide();
        } else {
            close();
        }
        break;
    case 1:
        // A new record in FtRec is cancelled directly; every other state goes through the cancel
        // button's handler.
        if (FtRec && FtRec->Active() && FtRec->State() == TDataSetState::dsInsert)
            FtRec->Cancel();
        else
            BtnVazgecClick();
        break;
    default: ADgeriExecute(); break;
    }
}

// Handles the keys of the list's filter boxes and of its last column. True means the key is used
// up and FormKeyDown stops there; false lets it try its later rules. The editor may be null, as it
// is when nothing has the focus.
bool TFStdDev::DBGEditKeyDown(QObject* editor, QKeyEvent* key)
{
    auto* box = qobject_cast<QLineEdit*>(editor);
    if (box && inside(box, cxStdGrid->FilterBar())) {
        // A filter box carries its field's name as object name, which is how the column's type is
        // found.
        const TField* f = tGrid ? tGrid->FindField(box->objectName()) : nullptr;
        if (f && IsDateTimeType(f->DataType()) && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            // Up and Down step a date filter by a day: 31.12.2024 becomes 01.01.2025 with Down.
            // Text that is not a full date in this form counts as today, so the first Down gives
            // tomorrow.
            QDate d = QDate::fromString(box->text().trimmed(), QStringLiteral("dd.MM.yyyy"));
            if (!d.isValid())
                d = Today();
            d = d.addDays(key->key() == Qt::Key_Down ? 1 : -1);
            box->setText(d.toString(QStringLiteral("dd.MM.yyyy")));
            // setText does not report the end of editing by itself, so the signal is sent by hand
            // for the new date to be taken up like a typed one.
            emit box->editingFinished();
            return true;
        }
        if (isEnter(key) && box->isModified()) {
            // Cleared first, so a second Enter on unchanged text does not send the signal again.
            box->setModified(false);
            emit box->editingFinished();
            return true;
        }
        return false;
    }
    // Enter in the last column of the list starts a new record.
    if (editor == cxStdGrid->View() && isEnter(key) && currentPage() == 0) {
        QHeaderView* h = cxStdGrid->View()->horizontalHeader();
        int last = -1;
        // Columns can be moved and hidden, so the last one is sought from the right by position
        // and kept by its logical number. If the rightmost of three is hidden, the middle one is
        // the last.
        for (int v = h->count() - 1; v >= 0 && last < 0; --v)
            if (!h->isSectionHidden(h->logicalIndex(v)))
                last = h->logicalIndex(v);
        const QModelIndex cur = cxStdGrid->View()->currentIndex();
        // The cursor's column is a logical number as well, so the two can be compared. In a list
        // that cannot be edited Enter adds nothing and goes on to the other rules.
        if (cur.isValid() && cur.column() == last && cxStdGrid->Model()->Editable()) {
            AEkleExecute();
            return true;
        }
    }
    return false;
}

// The rules are tried in order and the first that applies ends the search: the base form, the
// form-wide shortcuts, Esc, the filter boxes, the grids, bound combo boxes, lookup cells and
// lastly Enter as a move to the next editor. A new rule's place matters, since an earlier one may
// already take the key.
bool TFStdDev::FormKeyDown(QKeyEvent* key)
{
    if (TFormML::FormKeyDown(key))
        return true;
    QWidget* focus = QApplication::focusWidget();
    if (focus)
        SetStatusText(focus->objectName(), 0);
    // Only these four modifiers are kept. Qt also sets a keypad modifier, and without the mask a
    // plain Enter or arrow from the keypad would not equal NoModifier.
    const Qt::KeyboardModifiers mods =
        key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    const int k = key->key();

    if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && k == Qt::Key_F12) {
        RunCalculator();
        return true;
    }
    // The key counts as used even where no such form is registered.
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && k == Qt::Key_F11) {
        // The phone book is a form of the program's own; it opens where one is registered.
        if (const TFormClass* rehber = FindFormClass(QStringLiteral("TFRehber"))) {
            QPointer<TFormML> instance;
            ShowModalForm(*rehber, instance, 0, this);
        }
        return true;
    }
    if (k == Qt::Key_Escape && mods == Qt::NoModifier) {
        Kapat();
        return true;
    }
    if (DBGEditKeyDown(focus, key))
        return true;

    const int pg = currentPage();
    // Page 0 works with the list and tGrid, page 2 with the detail grid and tDetay. A detail grid
    // that does not exist makes inside return false, so g is not null in this block.
    if (mods == Qt::NoModifier && (pg == 0 || pg == 2) && inside(focus, pg == 0 ? cxStdGrid : cxStdDGrid.data())) {
        TDataGrid* g = pg == 0 ? cxStdGrid : cxStdDGrid.data();
        TDDSet* ds = pg == 0 ? tGrid : tDetay;
        if (isEnter(key) && FSDM && FSDM->GridEnterIleYenile && !g->SelectedRows().isEmpty() &&
            cxStdGrid->View()->currentIndex().isValid()) {
            AYenileExecute();
            return true;
        }
        // Home and End move the dataset to its first or last record instead of moving the cell
        // cursor along the row.
        if (ds && ds->Active() && (k == Qt::Key_End || k == Qt::Key_Home)) {
            k == Qt::Key_End ? ds->Last() : ds->First();
            return true;
        }
    }
    // The key is taken here and nothing is done with it, so it does not reach the focused widget
    // from this handler.
    if (mods == Qt::ControlModifier && k == Qt::Key_Delete)
        return true;
    if (mods == Qt::ControlModifier && k == Qt::Key_Insert) {
        if (pg == 1 && !keepsCtrlInsert(objectName()) && tGrid && tGrid->Active()) {
            if (tGrid->State() == TDataSetState::dsBrowse)
                tGrid->Edit();
            // PostGrid and applyBatch come before Insert; if either throws, no new record is
            // started.
            PostGrid();
            applyBatch(tGrid);
            tGrid->Insert();
        }
        return true;
    }
    // A combo box bound to a field: Delete clears the value, Up/Down opens the list.
    if (auto* combo = qobject_cast<QComboBox*>(focus); combo && IsDataAware(combo)) {
        // Shift+Delete is left out because it is the usual key for cutting text.
        if (k == Qt::Key_Delete && !(mods & Qt::ShiftModifier)) {
            const QString field = combo->property("DataField").toString();
            // A data-aware editor's field is one of the form's record dataset.
            TDDSet* ds = TRecDDSET;
            if (ds && !field.isEmpty() && ds->Active()) {
                TField* f = ds->FieldByName(field);
                // A lookup field only shows a value found through its key, so the key field is
                // cleared instead. Of several key fields the first is taken: "A;B" gives A.
                if (f->Lookup() && !f->Definition().KeyFields.isEmpty())
                    f = ds->FieldByName(f->Definition().KeyFields.section(QLatin1Char(';'), 0, 0));
                if (ds->State() == TDataSetState::dsBrowse)
                    ds->Edit();
                f->Clear();
            } else {
                // Without an open dataset or a field name only the box itself is emptied, and its
                // list opens for a new choice.
                combo->setCurrentIndex(-1);
                if (combo->isEditable())
                    combo->clearEditText();
                combo->showPopup();
            }
            return true;
        }
        // Opening the list keeps a stray arrow key from changing the stored value unseen.
        if ((k == Qt::Key_Up || k == Qt::Key_Down) && mods == Qt::NoModifier) {
            combo->showPopup();
            return true;
        }
    }
    // Delete on a lookup column of a data grid clears its key.
    if (k == Qt::Key_Delete && !(mods & Qt::ShiftModifier)) {
        for (TDataGrid* g : {cxStdGrid, cxStdRGrid.data(), cxStdDGrid.data()}) {
            // Only the grid view itself counts here; while a cell editor has the focus, Delete
            // stays with its text.
            if (!g || focus != g->View() || !g->View()->currentIndex().isValid())
                continue;
            TField* f = g->Model()->FieldOfColumn(g->View()->currentIndex().column());
            TDDSet* ds = g->DataSet();
            // The focused grid has been found but has nothing to clear: no lookup column, already
            // null, or no key field. The loop ends and Delete is left for the view.
            if (!f || !f->Lookup() || f->IsNull() || !ds || f->Definition().KeyFields.isEmpty())
                break;
            if (ds->State() == TDataSetState::dsBrowse)
                ds->Edit();
            ds->FieldByName(f->Definition().KeyFields.section(QLatin1Char(';'), 0, 0))->Clear();
            return true;
        }
    }
    if (isEnter(key)) {
        // Grids and multi-line editors need Enter for themselves. The parent is tested as well
        // because a cell editor is a child of the view or of its viewport.
        bool gridOrMemo = qobject_cast<QAbstractItemView*>(focus) || qobject_cast<QPlainTextEdit*>(focus) ||
                          qobject_cast<QTextEdit*>(focus) ||
                          (focus && qobject_cast<QAbstractItemView*>(focus->parentWidget()));
        // The grids' cell editors and filter boxes keep Enter.
        for (TDataGrid* g : {cxStdGrid, cxStdRGrid.data(), cxStdDGrid.data()})
            gridOrMemo = gridOrMemo || inside(focus, g);
        // With the list open, Enter has to reach the combo box to take the marked entry.
        if (qobject_cast<QComboBox*>(focus) && static_cast<QComboBox*>(focus)->view()->isVisible())
            return false;
        // Ctrl+Enter is the way out of a grid or memo: it skips this return and moves the focus
        // like Enter elsewhere.
        if (gridOrMemo && !(mods & Qt::ControlModifier)) {
            RecordNoShow();
            return false;
        }
        // Shift reverses the direction, so Shift+Enter goes back to the previous editor.
        focusNextPrevChild(!(mods & Qt::ShiftModifier));
        return true;
    }
    return false;
}

void TFStdDev::bbislemPopup()
{
    bool ok = false;
    int level = ReadSetting(QStringLiteral("Genel"), QStringLiteral("Yetki Seviyesi - Servisler"), QStringLiteral("0"))
                    .trimmed()
                    .toInt(&ok);
    if (!ok)
        level = 0;
    // Only entries with "Servis" in their text are governed by the level. With a setting of 5,
    // users of level 5 and above can use them; a setting that is not a number counts as 0.
    for (QAction* a : bbislem->actions())
        if (a->text().contains(QLatin1String("Servis"), Qt::CaseInsensitive))
            a->setEnabled(Program().UserLevel >= level);
}

// Pastes into the record grid on the record page when it has a dataset, otherwise into the list.
// Questions and rights come first, then the columns and the callbacks are prepared, and
// ImportPastedRows does the work by calling them back.
void TFStdDev::ExceldenOku()
{
    if (!ConfirmMsg(QStringLiteral("Excelden Kolon Başlıkları ile  Hafızaya Aldığınız Satırları ") +
                    mnuFormCaption->text() + QStringLiteral(" ne  Kopyalacaktır ; Emin misiniz ?")))
        return;
    const bool onRecord = currentPage() == 1 && cxStdRGrid && cxStdRGrid->DataSet();
    TDataGrid* target = onRecord ? cxStdRGrid.data() : cxStdGrid;
    TDDSet* ds = target->DataSet();
    if (!ds)
        return;
    // Pasted rows are new rows of the list, or part of the record being changed or added.
    const bool allowed = onRecord ? (YetkiYenile && !m_viewOnly) || (tGrid && tGrid->State() == TDataSetState::dsInsert)
                                  : YetkiEkle && ds->eAllowedUpdateKinds.testFlag(ukInsert);
    if (!allowed)
        AbortWithMessage(QStringLiteral("Yetkiniz Yok"));
    if (!ds->Active())
        ds->Open();

    // The products by name, read once for the "Stok Adı" columns.
    QHash<QString, QVariant> products;
    // The name table stays empty when STOK or one of its two columns does not exist. Where two
    // products share a name, the one read later replaces the earlier.
    if (TableExists(QStringLiteral("STOK"))) {
        const TQueryResult stok = FSDM->DB->OpenQuery(QStringLiteral("SELECT * FROM STOK"));
        const int adi = stok.indexOf(QStringLiteral("ADI"));
        const int id = stok.indexOf(QStringLiteral("STOKID"));
        if (adi >= 0 && id >= 0)
            for (int r = 0; r < stok.rowCount(); ++r)
                products.insert(stok.value(r, adi).toString(), stok.value(r, id));
    }
    // ClipboardText, when set, supplies the text in place of the system clipboard.
    const QString text = ClipboardText ? ClipboardText() : QApplication::clipboard()->text();
    if (text.trimmed().isEmpty())
        AbortWithMessage(QStringLiteral("Önce aktarmak istediğiniz satırları excelden kolon başlıkları ile birlikte "
                                        "hafızaya kopyalayınız!"));
    const bool withHeader = ConfirmMsg(QStringLiteral("İlk satırda kolon başlıkları var mı?"));

    QList<TPasteColumn> columns;
    QHeaderView* h = target->View()->horizontalHeader();
    // The columns are listed as the user sees them, in header order without the hidden ones, so
    // text without a header line can be matched by position. The size test keeps Columns().at from
    // being asked for a section the model has no column for.
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (h->isSectionHidden(logical) || logical >= target->Model()->Columns().size())
            continue;
        const TGridColumn& c = target->Model()->Columns().at(logical);
        columns.append({c.field, c.caption});
    }

    TPasteImportSteps steps;
    steps.addRow = [ds] {
        ds->Append();
        return true;
    };
    steps.saveRow = [this, ds, onRecord] {
        // Rows of a record are only posted here. Rows of the list go through ZorunluAlanKontrol
        // before the post and are applied one by one.
        if (onRecord) {
            ds->Post();
            return;
        }
        ZorunluAlanKontrol();
        ds->Post();
        applyBatch(ds);
    };
    steps.continueWithoutFields = [](const QStringList& unmatched) {
        return ConfirmMsg(UnmatchedFieldsQuestion(unmatched));
    };
    // The answer decides for the whole import: yes leaves out the failing row and goes on, no
    // means that no row is kept, as the question tells the user.
    steps.skipFailingRows = [](int line, const QString& message) {
        return ConfirmMsg(PasteRowFailureText(line, message) +
                          QStringLiteral("\n\nHatalı satırlar atlanarak devam edilsin mi ? (Hayır: hiçbir satır "
                                         "kaydedilmez)"));
    };
    steps.progress = [](int index, int count) {
        TFLoadingForm::ShowWait(QStringLiteral("Excelden Satırlar Alınıyor %1/%2").arg(index).arg(count), false);
        // Lets the wait window repaint during the loop, which otherwise would not return to the
        // event loop until the end.
        QApplication::processEvents();
    };
    // The table is captured by reference, so steps must not be used after this method ends. An
    // unknown name gives an invalid value.
    steps.productId = [&products](const QString& name) { return products.value(name); };

    TFLoadingForm::ShowWait(QStringLiteral("Excelden Veriler Okunuyor"), true);
    // Closes the wait window on every way out, including an exception from the import or the abort
    // below.
    struct TClose {
        ~TClose() { TFLoadingForm::CloseWait(); }
    } closeWait;
    const TPasteImportResult result = ImportPastedRows(*ds, columns, text, withHeader, steps);
    // The counter is renewed before the cancel test, because the abort leaves the method and would
    // skip it.
    RecordNoShow();
    if (result.cancelled)
        AbortWithMessage(QStringLiteral("Kullanıcı İsteği İle İptal Edildi."));
    if (!result.skipped.isEmpty()) {
        QStringList lines;
        // Each skipped entry holds the line and its message, and is worded by the same function as
        // the question during the import.
        for (const auto& s : result.skipped)
            lines << PasteRowFailureText(s.first, s.second);
        ShowMsg(QStringLiteral("%1 satır kaydedildi, %2 satır atlandı:\n").arg(result.written).arg(result.skipped.size()) +
                lines.join(QLatin1Char('\n')));
    }
}
