// The list's SQL: the grid's filter and sort, the date range, the group tabs and the
// branch choice, given to the list dataset, which composes its SELECT and reopens.
#include "StdDev.h"

#include "DDSet.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "Session.h"
#include "Settings.h"
#include "SharedRoutines.h"
#include "ZenkoraDB.h"
#include "SqlDialectOps.h"
#include "SharedWidgets.h"

#include <QAction>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>

// The dialect is asked of tDBG's connection on each call, so SQL built after a change of
// connection follows it. Without tDBG a null connection is handed on.
SqlDialect TFStdDev::Dialect() const
{
    return DialectOf(tDBG ? tDBG->EffectiveConnection() : nullptr);
}

TFilterRenderer TFStdDev::GridFilterRenderer() const
{
    TFilterOptions options;
    options.dialect = Dialect();
    // The setting is read only when the list has MADI1 or VNO. With its default of "1" both names
    // go into containsFields, so text typed for them is matched anywhere in the value.
    if (tGrid && (tGrid->FindField(QStringLiteral("MADI1")) || tGrid->FindField(QStringLiteral("VNO"))) &&
        ReadSetting(QStringLiteral("Rezervasyon"), QStringLiteral("Misafir adi filtresinde otomatik iceren aramasi kullan"),
                    QStringLiteral("1")) == QLatin1String("1"))
        options.containsFields = QStringList{QStringLiteral("MADI1"), QStringLiteral("VNO")};
    return TFilterRenderer(tGrid ? TFilterRenderer::FieldsOf(*tGrid) : QList<TFilterField>{}, options);
}

void TFStdDev::GridFilterChanged()
{
    QString text;
    try {
        text = GridFilterRenderer().Render(cxStdGrid->FilterTree());
    } catch (const EFilterError& e) {
        // A value that does not fit its column changes nothing: the list stays as it is.
        ShowMsg(e.message());
        return;
    }
    // Reached only after Render has succeeded, so FGridFilter, the info text and the clear button
    // change together or not at all.
    FGridFilter = text;
    mnuFilterInfo->setText(text);
    AGFilitreTemizle->setVisible(!text.isEmpty());
    Filitrele();
}

// Sorting reopens the list through Filitrele: the dataset is closed here, and Filitrele opens
// whatever it finds closed even when no filter text has changed. An empty order returns before the
// Close, which leaves the list open as it was.
void TFStdDev::GridSortChanged()
{
    if (!tGrid->Active())
        tGrid->Open();
    const QString order = cxStdGrid->SortOrderText();
    if (order.isEmpty())
        return;
    tGrid->Close();
    tGrid->eOrder = order;
    Filitrele();
}

void TFStdDev::Filitrele()
{
    BeginWaitCursor();
    // The destructor gives the cursor back on every way out, the aborts thrown below included.
    struct TEnd {
        ~TEnd() { EndWaitCursor(); }
    } endCursor;
    tGrid = cxStdGrid->DataSet() ? cxStdGrid->DataSet() : tDBG;

    if (AP == 0 && (tGrid->State() == TDataSetState::dsEdit || tGrid->State() == TDataSetState::dsInsert) &&
        tGrid->Modified()) {
        // A changed row is posted before the list is reread. If that fails the method ends in an
        // abort, so the filter texts on the dataset stay untouched and the row remains in edit.
        try {
            tGrid->Post();
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            AbortWithMessageFmt(QStringLiteral("Kayıt yapılamadı : %s"), {QString::fromUtf8(e.what())});
        }
    }

    if (TarihFiltresiAktif && !PStdT->isHidden() && SDTP1->date().isValid() && SDTP2->date().isValid())
        TarihFilitresi = DateRangeSql(TarihFilitrelemeAlani, tDBG->eTableName, SDTP1->date(), SDTP2->date(), Dialect());

    QStringList user;
    for (const QString& part : {FGridFilter, TarihFilitresi, TabFilitresi})
        if (!part.trimmed().isEmpty())
            user << part;
    const QString userFilter = user.join(QStringLiteral(" AND "));
    // The row limit applies only while there is no user filter. As soon as the grid, date or tab
    // part holds text, eTop is emptied; a branch condition alone does not lift the limit.
    tGrid->eTop = userFilter.trimmed().isEmpty() ? FormMaxKayitSayisi : QString();

    QString branch;
    if (!BESubeler->isHidden()) {
        // Each test overwrites c, so the last matching field decides: SUBEID where eSubeZorunlu is
        // set, else SKODU, else KSKODU. With none of them the condition is empty.
        auto conditions = [&](const QString& codes) {
            QString c;
            if (tDBG->FindField(QStringLiteral("KSKODU")))
                c = CommaListFilterSql(QStringLiteral("KSKODU"), codes);
            if (tDBG->FindField(QStringLiteral("SKODU")))
                c = CommaListFilterSql(QStringLiteral("SKODU"), codes);
            if (tGrid->FindField(QStringLiteral("SUBEID")) && tGrid->eSubeZorunlu)
                c = BranchFilterSql(codes);
            return c;
        };
        branch = conditions(BESubeler->text());
        const QString own = Session().UserSubeKodu;
        // With no branch chosen, a user who has a branch of their own is held to it. Its condition
        // is joined with AND to whatever the empty choice produced.
        if (BESubeler->text().isEmpty() && !own.isEmpty()) {
            const QString more = conditions(own);
            if (!more.isEmpty())
                branch = branch.isEmpty() ? more : branch + QStringLiteral(" AND ") + more;
        }
    }

    // Only a changed text causes a reread, so calling this twice with the same choices costs no
    // second query. Callers that need fresh rows close the dataset first and rely on the Open
    // below.
    if (userFilter != tGrid->eFilterUser || branch != tGrid->eFilterSube) {
        tGrid->eFilterUser = userFilter;
        tGrid->eFilterSube = branch;
        tGrid->CloseOpen();
    }
    if (!tGrid->Active()) {
        try {
            tGrid->Open();
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            ShowMsg(QString::fromUtf8(e.what()));
            // After a failed open the message is shown and AlterTable is run on the dataset.
            // RecordNoShow copes with a list that is still closed by blanking the counter.
            tGrid->AlterTable();
        }
    }
    RecordNoShow();
}

void TFStdDev::RecordNoShow()
{
    if (!tGrid || !tGrid->Active()) {
        mnuRecInfo->setText(QString());
        return;
    }
    if (tGrid->FetchingRows()) {
        // The count follows once every row is read.
        mnuRecInfo->setText(RecordCountText(tGrid->RecNo()) + QStringLiteral(" / ..."));
        return;
    }
    const qint64 count = tGrid->RecordCount();
    const bool inserting = tGrid->State() == TDataSetState::dsInsert;
    // The row being inserted is not yet in the count, so both numbers are raised by one: with 10
    // rows stored, a new one is shown as 11 of 11.
    const qint64 current = inserting ? count + 1 : tGrid->RecNo();
    mnuRecInfo->setText(RecordCountText(current) + QStringLiteral(" / ") +
                        RecordCountText(inserting ? count + 1 : count));
}

void TFStdDev::TabGChange(int index)
{
    // QTabBar reports -1 when it has no current tab, and there is then no caption to build a
    // condition from.
    if (index < 0)
        return;
    try {
        TabFilitresi = TabConditionSql(FilitrelemeAlani, TabG->tabText(index), Dialect());
    } catch (const EFilterError& e) {
        ShowMsg(e.message());
        return;
    }
    Filitrele();
}

void TFStdDev::AFilitreExecute()
{
    if (currentPage() == 2) {
        if (tDetay) {
            tDetay->Close();
            tDetay->Open();
        }
        return;
    }
    // Closing first forces Filitrele to reopen, so this command rereads the rows even when the
    // filter is the same.
    tGrid->Close();
    Filitrele();
}

void TFStdDev::SetTarihAralik()
{
    QDate start, end;
    DateRangeOfKind(SDTP1Tag, Today(), PeriodStart, PeriodEnd, start, end);
    // The two dates are set with signals blocked, so no handler sees a new start beside an old
    // end.
    const QSignalBlocker b1(SDTP1), b2(SDTP2);
    SDTP1->setDate(start);
    SDTP2->setDate(end);
}

void TFStdDev::DatePeriodClick(int choice)
{
    QDate start, end;
    DatePeriod(choice, Today(), start, end);
    {
        // The blockers end with this inner block, before the list is filtered with the finished
        // range.
        const QSignalBlocker b1(SDTP1), b2(SDTP2);
        SDTP1->setDate(start);
        SDTP2->setDate(end);
    }
    mnuDateSetter->setTitle(DatePeriodCaptions().value(choice));
    AFilitreExecute();
}

void TFStdDev::SDTP1Change()
{
    // Keeps the range from turning round when the start moves: a start of 10 March with an end of
    // 5 March pulls the end to 10 March.
    if (SDTP1->date() > SDTP2->date())
        SDTP2->setDate(SDTP1->date());
}

void TFStdDev::mnuTarihEsitleClick()
{
    SDTP2->setDate(SDTP1->date());
}

void TFStdDev::mnuilktarihesitleClick()
{
    SDTP1->setDate(SDTP2->date());
}

void TFStdDev::bbSonrakiGunClick()
{
    SDTP2->setDate(SDTP1->date().addDays(-1));
}

void TFStdDev::BESubelerButtonClick()
{
    QString result;
    if (!ChooseBranches(BESubeler->text(), result))
        return;
    BESubeler->setText(result);
    // On the list page the new branch text goes through Filitrele; on page 2 only the detail rows
    // are reread. On other pages just the text changes, and the next Filitrele picks it up.
    if (currentPage() == 0) {
        Filitrele();
    } else if (currentPage() == 2 && tDetay) {
        tDetay->Close();
        tDetay->Open();
    }
}
