// The record commands of the standard form: add, edit, view, save, cancel, delete,
// clone, select, the mandatory-field check, the counter repair after a failed post and
// the record and detail grids.
#include "TextHelpers.h"
#include "StdDev.h"

#include "DDSet.h"
#include "DDTransaction.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "PromptDialogs.h"
#include "Settings.h"
#include "SharedRoutines.h"
#include "SqlDialectOps.h"
#include "SqlHelpers.h"
#include "Translate.h"
#include "ZenkoraDB.h"
#include "SharedWidgets.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QTabWidget>
#include <algorithm>

namespace {

// A null dataset, or one without a transaction, counts as writable here, so callers still need
// their own check that the list exists and is open.
bool readOnly(const TDDSet* ds)
{
    return ds && ds->eTransaction() && ds->eTransaction()->ReadOnly();
}

bool batch(const TDDSet* ds)
{
    return ds && ds->LockType() == TLockType::ltBatchOptimistic;
}

bool editing(const TDDSet* ds)
{
    return ds && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert);
}

// Gives the value handed to the opener as the selected record. A null, closed, empty or
// column-less dataset yields an empty string, so the callers can use it without checks.
QString firstColumnText(TDDSet* ds)
{
    if (!ds || !ds->Active() || ds->IsEmpty() || ds->FieldCount() == 0)
        return QString();
    return ds->Field(0)->AsString();
}

} // namespace

// Only a batch-optimistic dataset has anything to send here; for other lock types the call does
// nothing, which lets save and delete call it without asking.
void TFStdDev::applyBatch(TDDSet* ds)
{
    if (!batch(ds))
        return;
    if (ds->eTransaction())
        ds->eTransaction()->Post();
}

// Does nothing unless the list is in edit or insert state. A failed post never returns normally:
// tDBGPostError shows the message and aborts, so code after this call runs only when the row was
// accepted.
void TFStdDev::PostGrid()
{
    if (!editing(tGrid))
        return;
    try {
        tGrid->Post();
    } catch (const EAbort&) {
        // An abort passes through unchanged; treated as a post error it would bring up a message
        // for something meant to end silently.
        throw;
    } catch (const std::exception& e) {
        tDBGPostError(QString::fromUtf8(e.what()));
    }
}

// On the record page (page 1) a new row is appended to the record grid's dataset. From the other
// pages the list is opened if needed, gets the new row, and the record page is shown on it.
void TFStdDev::AEkleExecute()
{
    if (currentPage() == 1) {
        if (cxStdRGrid && FtRec) {
            cxStdRGrid->View()->setFocus();
            FtRec->Append();
        }
        return;
    }
    Browser = false;
    if (!tGrid->Active())
        tGrid->Open();
    if (readOnly(tGrid)) {
        ShowMsg(QStringLiteral("Sadece Okuma Modu Aktif"));
        return;
    }
    tGrid->Insert();
    RecordShow();
}

void TFStdDev::AYenileExecute()
{
    Browser = false;
    // The user asks to edit: a record only viewed so far may change, where the right allows.
    m_viewOnly = false;
    // The order matters: the view-only flag is cleared first, then the rights are applied, then
    // the actions are refreshed at once instead of through ScheduleUpdateActions, because the next
    // test reads the enabled state of AYenile.
    applyEditRights();
    UpdateActions();
    // An open but empty list is let past this test, so that the user is told there is no record
    // and not that the right is missing.
    if (!AYenile->isEnabled() && !(tGrid && tGrid->Active() && tGrid->IsEmpty()))
        AbortWithMessage(QStringLiteral("Yetkiniz Yok"));
    // A row still being inserted passes even when the list counts as empty, so a new record can be
    // taken back to the record page.
    if (!tGrid->Active() || (tGrid->State() != TDataSetState::dsInsert && tGrid->IsEmpty()))
        AbortWithMessage(QStringLiteral("Kayıt Yok!"));
    if (readOnly(tGrid)) {
        ShowMsg(QStringLiteral("Sadece Okuma Modu"));
        return;
    }
    tGrid->Edit();
    RecordShow();
}

void TFStdDev::AGorExecute()
{
    if (!tGrid->Active() || tGrid->IsEmpty())
        AbortWithMessage(QStringLiteral("Kayıt Yok!"));
    AutoEdit = false;
    // The flag holds until AYenileExecute clears it, so viewing a record does not by itself allow
    // changes to it.
    m_viewOnly = true;
    applyEditRights();
    RecordShow();
}

void TFStdDev::AKaydetExecute()
{
    // The open cell editor commits when it loses the focus.
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    // The grid may have been given another dataset since the form was made; saving follows what
    // the grid shows and falls back to tDBG.
    tGrid = cxStdGrid->DataSet() ? cxStdGrid->DataSet() : tDBG;
    // Runs before the first post: a missing mandatory value aborts here, with neither the list row
    // nor the record rows posted by this method.
    ZorunluAlanKontrol();
    if (tGrid->Active()) {
        PostGrid();
        applyBatch(tGrid);
    }
    if (FtRec && FtRec->Active()) {
        if (editing(FtRec))
            FtRec->Post();
        if (batch(FtRec)) {
            // The filter is lifted while the batch is applied and put back afterwards, so the
            // apply does not run on a filtered view of the record rows.
            const bool filtered = FtRec->Filtered();
            if (filtered)
                FtRec->SetFiltered(false);
            applyBatch(FtRec);
            if (filtered)
                FtRec->SetFiltered(true);
        }
        // KaydettenSonraKapatma keeps the record rows open and the page as it is, for one save
        // only: it is reset at the end of this method.
        if (!KaydettenSonraKapatma)
            FtRec->Close();
    }
    UpdateBatch_DigerDetayTablolar();
    if (!KaydettenSonraKapatma) {
        // With AP 1 the saved key goes to the opener and the form closes. With Browser set the key
        // is stored too, but the form stays open on its page. In the remaining case the form
        // returns to the list page.
        if (AP == 1 || Browser) {
            Program().SelectedRecordValue = firstColumnText(tGrid);
            if (!Browser) {
                KaydettenSonraKapatma = false;
                if (Modal)
                    SetModalResult(mrOk);
                close();
                return;
            }
        } else {
            setPage(0);
            PCChange();
        }
    }
    KaydettenSonraKapatma = false;
}

void TFStdDev::BtnVazgecClick()
{
    // Leaving the cell editor commits its text, so the test for unsaved changes below also sees
    // what was typed last.
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    if (tGrid && tGrid->Active() && (tGrid->Modified() || tGrid->HasChanges()) &&
        !ConfirmMsg(QStringLiteral("Yaptığınız değişiklikler kaydedilmeyecek ! Emin misiniz ?")))
        Abort();
    // The record rows are dropped before the list row. Cancel discards the row being edited,
    // CancelBatch the rows already posted but still waiting in the batch.
    if (cxStdRGrid && cxStdRGrid->DataSet() && FtRec && FtRec->Active()) {
        FtRec->Cancel();
        if (batch(FtRec))
            FtRec->CancelBatch();
        FtRec->Close();
    }
    if (tGrid && tGrid->Active()) {
        tGrid->Cancel();
        if (batch(tGrid))
            tGrid->CancelBatch();
    }
    if (AP == 1) {
        // While the form is already closing, close() is not called a second time from here.
        if (!m_closing)
            close();
        return;
    }
    setPage(0);
    PCChange();
    raise();
}

void TFStdDev::deleteRows(TDataGrid* grid, TDDSet* ds, bool batchApply)
{
    QList<int> rows = grid->SelectedRows();
    // With no row or a single one selected, the dataset's current row is taken and selected in the
    // grid, so the user sees which row the question is about.
    if (rows.size() <= 1) {
        rows = {ds->ViewCurrentRow()};
        grid->SelectRows(rows);
    }
    const QString question = QString::number(rows.size()) + QLatin1Char(' ') +
                             TranslateText(QStringLiteral("Adet Seçili Kayıt Silinecektir. Emin misiniz ? "));
    if (!AskYesNoCancel(question))
        return;
    // Bookmarks first: deleting moves the rows below up.
    QList<qint64> marks;
    for (int r : rows) {
        // Grid rows count from 0 and record numbers from 1: grid row 4 is record 5.
        ds->SetRecNo(r + 1);
        marks << ds->Bookmark();
    }
    try {
        for (qint64 m : marks) {
            // A row can be gone by the time its turn comes; its bookmark is then no longer valid
            // and is skipped.
            if (!ds->BookmarkValid(m))
                continue;
            ds->GotoBookmark(m);
            ds->Delete();
        }
        if (batchApply)
            applyBatch(ds);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        const QString msg = QString::fromUtf8(e.what());
        QString table;
        // When the error text does not name the referencing table, the database is asked for it. A
        // failure of that query is swallowed, so the user still gets the message about related
        // records, with the table name left empty.
        if (IsForeignKeyDeleteError(msg, table)) {
            if (table.isEmpty()) {
                try {
                    table = ds->EffectiveConnection()->Ops().ReferencingTables(ds->TableNameFind()).join(QStringLiteral(", "));
                } catch (const std::exception&) {
                }
            }
            AbortWithMessageFmt(QStringLiteral("Silinen kayıtla ilişkili kayıtlar olduğu için kayıt silinemiyor! "
                                               "İlişkili tablo: %s"),
                                {table});
        }
        AbortWithMessage(msg);
    }
}

// The record page deletes from the record grid's dataset, the list page goes through deleteRows
// with its question, and the detail page deletes nothing. RecordNoShow follows in each case, also
// after the user answers no.
void TFStdDev::ASilExecute()
{
    if (currentPage() == 1) {
        if (cxStdRGrid && FtRec && cxStdRGrid->DataSet()) {
            QList<int> rows = cxStdRGrid->SelectedRows();
            if (rows.isEmpty())
                rows = {FtRec->ViewCurrentRow()};
            // Deleting from the bottom up keeps the remaining row numbers right: with rows 2 and 5
            // selected, 5 goes first and 2 is still row 2.
            std::sort(rows.begin(), rows.end(), std::greater<int>());
            for (int r : rows) {
                FtRec->SetRecNo(r + 1);
                FtRec->Delete();
            }
        }
    } else if (!readOnly(tGrid) && currentPage() != 2 && tGrid->Active() && !tGrid->IsEmpty()) {
        deleteRows(cxStdGrid, tGrid, true);
    }
    RecordNoShow();
}

void TFStdDev::KayitSil()
{
    if (currentPage() != 0 || readOnly(tGrid) || !tGrid->Active() || tGrid->IsEmpty())
        return;
    deleteRows(cxStdGrid, tGrid, true);
    RecordNoShow();
}

void TFStdDev::cloneInto(TDDSet* source, bool formRules)
{
    // The values are read before Insert, because afterwards the fields belong to the new, empty
    // row. That row is left unposted for the user to complete and save.
    QVector<QVariant> copy(source->FieldCount());
    for (int i = 0; i < source->FieldCount(); ++i)
        copy[i] = source->Field(i)->Value();
    source->Insert();
    TCloneRules rules;
    if (formRules) {
        rules.ignore = FIgnoreList;
        rules.vorel = Program().ProgName.compare(QLatin1String("VOREL"), Qt::CaseInsensitive) == 0;
    }
    for (int i = 0; i < source->FieldCount(); ++i) {
        TField* f = source->Field(i);
        if (CloneCopiesField(*f, i, copy[i], rules) && !f->ReadOnly())
            f->SetValue(copy[i]);
    }
}

void TFStdDev::ACogaltExecute()
{
    const int pg = currentPage();
    if (pg == 0 && tGrid->Active() && !tGrid->IsEmpty()) {
        cloneInto(tGrid, true);
        RecordShow();
    } else if (pg == 1 && cxStdRGrid && !cxStdRGrid->isHidden() && FtRec && FtRec->Active() && !FtRec->IsEmpty()) {
        cloneInto(FtRec, true);
        cxStdRGrid->View()->setFocus();
    }
}

// Clones without the form's own rules: fields named through AddCloneIgnore are not held back here,
// unlike in ACogaltExecute.
void TFStdDev::CloneRecClick()
{
    if (!tGrid->Active() || tGrid->IsEmpty())
        return;
    cloneInto(tGrid, false);
    RecordShow();
}

void TFStdDev::ASecExecute()
{
    // Outside selection mode the command just opens the record.
    if (!SecModu) {
        RecordShow();
        return;
    }
    // The key is stored before the modal result is set, so that it is ready when the opener's loop
    // ends. Selection mode is switched off after one choice.
    Program().SelectedRecordValue = firstColumnText(tGrid);
    SecModu = false;
    Secildi = true;
    SetModalResult(99);   // ends the modal loop of the opener
    if (!isModal())
        close();
}

void TFStdDev::ZorunluAlanKontrol()
{
    // Empty parts are skipped and names trimmed, so "KOD, AD," gives the two names KOD and AD. The
    // list is rebuilt even when the form is hidden; only the check itself is left out then.
    ZorunluAlanlar = ZorunluAlan.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (!isVisible() || !tGrid || !tGrid->Active())
        return;
    for (const QString& name : ZorunluAlanlar) {
        const TField* f = tGrid->FindField(name.trimmed());
        // A name that matches no field of the list is passed over, so an outdated entry does not
        // block saving.
        if (!f)
            continue;
        if (f->IsNull() || f->AsString().isEmpty())
            AbortWithMessageFmt(QStringLiteral("%s Alanı Doldurulması Zorunludur. Lütfen Kaydetmeden Önce Bu Alanı "
                                               "Doldurunuz"),
                                {f->DisplayLabel()});
    }
}

void TFStdDev::AZorunluExecute()
{
    if (Program().UserLevel < 5)
        AbortWithMessage(QStringLiteral("Yetki Seviyesi 5 ten küçük olduğu için yapılamaz."));
    if (!tGrid->Active())
        tGrid->Open();
    TFLCSecim chooser(this);
    QStringList names;
    QList<bool> checked;
    for (int i = 0; i < tGrid->FieldCount(); ++i) {
        names << tGrid->Field(i)->FieldName();
        checked << tGrid->Field(i)->Required();
    }
    chooser.SetItems(names, checked);
    if (ExecModalDialog(chooser) != QDialog::Accepted)
        return;
    const QList<bool> ticks = chooser.Checked();
    QString list;
    // Ticks on the first and third of the fields A, B and C give "A,C,"; the trailing comma is
    // harmless because ZorunluAlanKontrol skips empty parts. The field flags change at once, and
    // the FORMLAR row keeps the list for later.
    for (int i = 0; i < tGrid->FieldCount() && i < ticks.size(); ++i) {
        tGrid->Field(i)->SetRequired(ticks[i]);
        if (ticks[i])
            list += names[i] + QLatin1Char(',');
    }
    ZorunluAlan = list;
    ExecSqlTimed(QStringLiteral("UPDATE FORMLAR SET ZORUNLUALAN=") + SqlQuote(list) + QStringLiteral(" WHERE FORMADI=") +
                     SqlQuote(StoredKey(objectName())),
                 tDBG->EffectiveConnection());
}

void TFStdDev::tDBGPostError(const QString& message)
{
    TField* first = tGrid->FieldCount() > 0 ? tGrid->Field(0) : nullptr;
    // The question comes up only if the message is a key clash on the first field and that field
    // qualifies for counter repair.
    if (first && IsKeyClash(message, first->FieldName()) && CounterRepairField(*first) &&
        ConfirmMsg(QStringLiteral("Sayaç Otomatik Düzeltilsin mi ?"))) {
        ExecSql(QStringLiteral("DELETE FROM SAYACLAR WHERE [TABLENAME] = ") + SqlQuote(tGrid->TableNameFind()),
                tGrid->EffectiveConnection());
        // Removing the counter row first makes SayacBul work the number out anew. The row gets the
        // new key but is not posted again: the method still shows the error and aborts, and the
        // user saves once more.
        if (editing(tGrid))
            first->SetValue(tGrid->SayacBul());
    }
    ShowMsg(TranslateText(PostErrorText(message)));
    Abort();
}

// Entering the record grid while the list row is still new posts that row and reopens it for
// editing. If the post fails, the message is shown and the focus moves back out of the grid.
void TFStdDev::RecordGridEnter()
{
    if (!tGrid || tGrid->State() != TDataSetState::dsInsert)
        return;
    ZorunluAlanKontrol();
    try {
        tGrid->Post();
        tGrid->Edit();
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()));
        focusPreviousChild();
    }
}

void TFStdDev::ARecSatirSilExecute()
{
    if (!cxStdRGrid || !cxStdRGrid->DataSet() || !FtRec || !FtRec->Active() || FtRec->IsEmpty())
        return;
    if (ConfirmMsg(QStringLiteral("Seçili Satır Silinecektir ; Emin misiniz ?")))
        FtRec->Delete();
}

void TFStdDev::BtnDEkleClick()
{
    if (tDetay && tDetay->Active())
        tDetay->Append();
}

void TFStdDev::BtnDSilClick()
{
    // Passing false leaves the deletions of a batch dataset pending instead of applying them here.
    if (cxStdDGrid && tDetay && tDetay->Active() && !tDetay->IsEmpty())
        deleteRows(cxStdDGrid, tDetay, false);
}

void TFStdDev::BtnDCogaltClick()
{
    if (!tDetay || !tDetay->Active() || tDetay->IsEmpty())
        return;
    QVector<QVariant> copy(tDetay->FieldCount());
    for (int i = 0; i < tDetay->FieldCount(); ++i)
        copy[i] = tDetay->Field(i)->Value();
    tDetay->Insert();
    for (int i = 0; i < tDetay->FieldCount(); ++i) {
        TField* f = tDetay->Field(i);
        // The key rules of the list's clone hold here too: a counter key copied over the
        // new row's own counter value would clash on every save.
        if (CloneCopiesField(*f, i, copy[i], TCloneRules()) && !f->ReadOnly())
            f->SetValue(copy[i]);
    }
}

// Asks only when the detail row really has changes. Answering no neither posts nor cancels: the
// row stays in edit state.
void TFStdDev::DBDExit()
{
    if (!cxStdDGrid || !cxStdDGrid->DataSet() || !tDetay || !editing(tDetay) || !tDetay->Modified())
        return;
    if (ConfirmMsg(QStringLiteral("Yaptığınız Değişiklikler Kaydedilmedi; Kaydetmek İster misiniz ?")))
        tDetay->Post();
}

void TFStdDev::ADYenileExecute()
{
    if (!tDetay)
        return;
    tDetay->Close();
    tDetay->Open();
}

void TFStdDev::ADgeriExecute()
{
    // Unless AP is 2, going back means returning to the list page. With AP 2 the form itself ends:
    // a modal one with mrOk, another one is hidden and kept in memory when the setting is "1",
    // which is also its default.
    if (AP != 2) {
        setPage(0);
        PCChange();
        return;
    }
    if (Modal) {
        SetModalResult(mrOk);
    } else if (ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Formlar Kapata Bastıgında Hafizada Kalsın"),
                           QStringLiteral("1")) == QLatin1String("1")) {
        hide();
    } else {
        SetModalResult(mrOk);
    }
}
