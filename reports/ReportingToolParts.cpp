/*
 * Connects the reporting tool's separate parts by filling their hook tables with lambdas, so that
 * the windows, the dialogs, the preview and the column designer can call each other.
 * InstallReportingToolParts only stores the lambdas; the work happens when a hook is called. Grid
 * layouts pass through the one report object in the tool's data module, so a later build works on
 * the same object. Layout designers get bytes and a save function, and the bytes they return go to
 * the definition they were opened for. The helpers above the install function convert print pages,
 * build layouts from grid views and show the results.
 */
#include "ReportingToolParts.h"

#include "FastReport3.h"
#include "FrameDesign.h"
#include "FrxDDSetAdapter.h"
#include "FrxReport.h"
#include "GridView.h"
#include "LayoutDesigner.h"
#include "MailSender.h"
#include "Messages.h"
#include "PromptDialogs.h"
#include "ReportSqlHelper.h"
#include "ReportToolDM.h"
#include "ReportingDialogs.h"
#include "ReportingToolMain.h"
#include "ReportingToolPreview.h"
#include "ZnqReportDesigner.h"

#include <QDialog>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrinter>
#include <QTableWidget>

namespace {

// The grid print link's page as the preview stores it in a definition, and back.
QPageLayout PageLayoutOf(const TReportPrintPage& p)
{
    // Margins are stored as whole thousandths of a millimetre: 12700 becomes 12.7 mm here, and
    // SetPage multiplies it back.
    const QMarginsF margins(p.MarginLeft / 1000.0, p.MarginTop / 1000.0, p.MarginRight / 1000.0,
                            p.MarginBottom / 1000.0);
    return QPageLayout(QPageSize(QSizeF(p.PaperWidthMm, p.PaperHeightMm), QPageSize::Millimeter),
                       p.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait, margins, QPageLayout::Millimeter);
}

void SetPage(TReportPrintPage& p, const QPageLayout& layout)
{
    const QSizeF size = layout.pageSize().size(QPageSize::Millimeter);
    // The shorter side is kept as the width and the rotation only in Landscape. A 297 x 210 sheet
    // is stored as 210 x 297, so PageLayoutOf, which passes the orientation separately, does not
    // turn the page twice.
    p.PaperWidthMm = qMin(size.width(), size.height());
    p.PaperHeightMm = qMax(size.width(), size.height());
    p.Landscape = layout.orientation() == QPageLayout::Landscape;
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    p.MarginLeft = qRound(m.left() * 1000);
    p.MarginTop = qRound(m.top() * 1000);
    p.MarginRight = qRound(m.right() * 1000);
    p.MarginBottom = qRound(m.bottom() * 1000);
}

// The layout built from a view, kept in the tool's data module's report.
TFrxReport& BuildFromView(TZnqReportDesigner& designer, TZnqGridView& view, int type, bool forDesign)
{
    // DBG has to be set before the build, because ACreateFRDesingExecute is not given the view as
    // an argument. The returned reference is the data module's own report, so use it or copy its
    // bytes before the next build.
    TfReportToolDM& dm = fReportToolDM();
    dm.DBG = &view;
    dm.ACreateFRDesingExecute(&designer, type, forDesign);
    return dm.frx;
}

void ShowLayoutPreview(TFrxReport& frx)
{
    // A report that could not be prepared shows no preview window.
    if (!frx.Prepare())
        return;
    std::unique_ptr<QDialog> preview = frx.CreatePreviewDialog();
    UseProgramMail(preview.get());
    ExecModalDialog(*preview);
}

// The preview grid's view: the definition's stored columns over the grid's rows, as
// the user left them on screen (order, widths, hidden columns).
void ViewOfGrid(TZnqReportDesigner& designer, TDataGrid& grid, TZnqGridView& view)
{
    // The stored layout is loaded first and the screen state is laid over it afterwards; in the
    // other order the stored widths and positions would replace what the user sees.
    view.SetDataSet(grid.DataSet());
    SyncGridColumns(view);
    TZnqGridDesign design;
    design.GridDesign = designer.GridDesign();
    LoadGridLayout(&view, design);
    ApplySummaryItems(view, design);
    SyncGridColumns(view);
    grid.SyncColumnsFromView();
    const QList<TGridColumn>& shown = grid.Model()->Columns();
    for (int i = 0; i < shown.size(); ++i) {
        // Columns are matched by field name, since positions differ between the two lists. A
        // screen column the view does not have is skipped.
        const int c = view.ColumnByField(shown[i].field);
        if (c < 0)
            continue;
        // Visible and Width are set before the move, because c no longer points at this column
        // afterwards.
        view.Columns[c].Visible = shown[i].visible;
        view.Columns[c].Width = shown[i].width;
        // Going left to right puts each matched column in its final place. With A, B, C in the
        // view and C, A, B on screen, the first pass moves C from 2 to 0, and A and B are then
        // already right. The qMin keeps the target inside the view when the screen has more
        // columns.
        view.MoveColumn(c, qMin(i, int(view.Columns.size()) - 1));
    }
}

// The sheet output ("Excel'e Gönder") comes back from ShowReport unshown, whoever asked
// for it (the report tree or the criteria dialog): it opens on its sheet page with the
// report's rows, freed on close like the other windows.
void showSheetOutput(TFReportingToolPreview* sheet)
{
    // Null means there is no window to open. A window that already has the delete-on-close
    // attribute is left as it is, so it is not maximized, switched to another page or loaded a
    // second time.
    if (!sheet || sheet->testAttribute(Qt::WA_DeleteOnClose))
        return;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->showMaximized();
    sheet->Pages->setCurrentIndex(3);
    sheet->LoadSheet(false);
}

} // namespace

void InstallReportingToolParts()
{
    // The layout designer of a grid report's ".fr3" design: its saves go back to the
    // report definition it was opened for, through the data module's save.
    ReportToolDMHooks().OpenDesigner = [](TFrxReport& frx) {
        // The guarded pointer turns null when the definition is destroyed, which lets a late save
        // notice it. It is taken now because the data module may hold another definition by the
        // time of the save.
        QPointer<TZnqReportDesigner> definition(fReportToolDM().FDesigner);
        auto save = [definition](const QByteArray& bytes) {
            TfReportToolDM& dm = fReportToolDM();
            // The save below goes through the data module and names no definition, so it must
            // still be holding the same one; otherwise the design would land in another report.
            if (!definition || dm.FDesigner != definition.data())
                throw EFrxError(QStringLiteral("Tasarımın ait olduğu rapor artık açık değil; tasarım kaydedilemedi."));
            // The edited bytes replace the data module's report first, because that object is what
            // the save call receives.
            dm.frx.LoadFromBytes(bytes);
            dm.frxDesigner1SaveReport(dm.frx, false);
        };
        const QString title = definition ? definition->ReportCaption() : QString();
        if (!OpenStoredLayoutDesigner(title, frx.SaveToBytes(), save))
            ShowMsg(QStringLiteral("Rapor tasarımcısı bu programda açılamaz; tasarım rapora kaydedildi."));
    };

    // The column designer frame.
    TFrameDesignHooks& frame = FrameDesignHooks();
    // "FastReport Tasarımını Aç...": the definition's stored layout in the designer.
    frame.DesignFR = [](TZnqReportDesigner& d) {
        QPointer<TZnqReportDesigner> definition(&d);
        auto save = [definition](const QByteArray& bytes) {
            if (!definition)
                throw EFrxError(QStringLiteral("Tasarımın ait olduğu rapor artık açık değil; tasarım kaydedilemedi."));
            // Only the definition in memory changes here; unlike DesignLayout below, nothing calls
            // SaveReport.
            definition->FastReportDesign() = bytes;
            definition->SetDesigned(true);
        };
        if (!OpenStoredLayoutDesigner(d.ReportCaption(), d.FastReportDesign(), save))
            ShowMsg(QStringLiteral("Rapor tasarımcısı bu programda açılamaz."));
    };
    frame.SqlWizard = [](TZenkoraDB* cnn) { return TFReportingTableWizard::ShowWizard(cnn); };
    frame.CreateFRDesign = [](TZnqReportDesigner& designer, TZnqGridView& view, int type, bool forDesign) {
        // The layout is built in both cases; with forDesign set it just stays in the data module's
        // report and no preview opens.
        TFrxReport& frx = BuildFromView(designer, view, type, forDesign);
        if (!forDesign)
            ShowLayoutPreview(frx);
    };
    frame.LoadPageDesign = [](const QByteArray& bytes) {
        const QPageLayout stored = DecodePageDesign(bytes);
        // A stored page that does not decode to a valid layout leaves the current print page
        // unchanged.
        if (stored.isValid())
            SetPage(fReportToolDM().GridPrintPage, stored);
    };
    frame.SavePageDesign = [] { return EncodePageDesign(PageLayoutOf(fReportToolDM().GridPrintPage)); };
    frame.PageSetup = [] {
        // The printer only carries the page into the dialog and back. Cancelling returns false and
        // keeps the old page.
        QPrinter printer;
        printer.setPageLayout(PageLayoutOf(fReportToolDM().GridPrintPage));
        QPageSetupDialog dialog(&printer);
        if (ExecModalDialog(dialog) != QDialog::Accepted)
            return false;
        SetPage(fReportToolDM().GridPrintPage, printer.pageLayout());
        return true;
    };
    frame.ShowGridPreview = [](TZnqGridView& view, TDDSet&, const QString& title) {
        // The hook passes no definition, so the one the data module currently holds is used;
        // without one nothing is shown.
        TZnqReportDesigner* designer = fReportToolDM().FDesigner;
        if (!designer)
            return;
        (void)title;   // the layout's title is the definition's caption
        ShowLayoutPreview(BuildFromView(*designer, view, 0, false));
    };
    frame.RunReportById = [](const QString& guid, TZenkoraDB* cnn, TZenkoraDB* cnnList) {
        RunReportById(guid, cnn, cnnList);
    };

    // The dialogs.
    TReportingDialogsHooks& dialogs = ReportingDialogsHooks();
    dialogs.ShowReport = [](TZnqReportDesigner* d, TfrmFilter* f, TZnqReportTypes type, bool reload) {
        showSheetOutput(TFReportingToolPreview::ShowReport(d, f, type, reload));
    };
    dialogs.DesignReport = [](TZnqReportDesigner* d, const QString& dbName) {
        TFReportingToolMain::DesignReport(d, dbName);
    };
    dialogs.RunReportById = [](const QString& guid) { RunReportById(guid, nullptr, nullptr); };
    dialogs.DesignLayout = [](TZnqReportDesigner* d) {
        QPointer<TZnqReportDesigner> definition(d);
        // A design under 10 bytes counts as none: 0 or 9 bytes start from the starting layout, 10
        // or more open as stored.
        const bool fresh = d->FastReportDesign().size() < 10;
        // Saved into the report's row at once: the report run next (its "Özel Tasarım")
        // reads the layout from there.
        auto save = [definition](const QByteArray& bytes) {
            if (!definition)
                throw EFrxError(QStringLiteral("Tasarımın ait olduğu rapor artık açık değil; tasarım kaydedilemedi."));
            // The old design is kept so that a failed SaveReport can be undone; the definition in
            // memory then still matches its row, and the error goes on to the designer as
            // EFrxError.
            const QByteArray was = definition->FastReportDesign();
            definition->FastReportDesign() = bytes;
            try {
                definition->SaveReport();
            } catch (const std::exception& e) {
                definition->FastReportDesign() = was;
                throw EFrxError(QStringLiteral("Tasarım rapora kaydedilemedi: %1").arg(QString::fromUtf8(e.what())));
            }
        };
        // The report's rows are "frDB" to the layout, as in the list forms' layouts, and
        // "MasterDataSet" as in the layouts the tool builds.
        QStringList fields;
        try {
            TDDSet* q = d->AdoQuery();
            // The query is prepared only when it is not open yet, as the field names are read from
            // it.
            if (!q->Active())
                d->PrepareAdoQuery();
            fields = q->FieldNames();
        } catch (const std::exception&) {
            // A statement that does not run leaves the data tree empty; the preview says why.
        }
        // Returns false when the definition is gone, so no adapter is taken from it. Both names
        // are bound to the same adapter and therefore share one set of rows.
        auto prepare = [definition](TFrxReport& frx) {
            if (!definition)
                return false;
            TFrxDDSetAdapter* rows = definition->FRDataSet();
            frx.SetDataset(QStringLiteral("frDB"), rows);
            frx.SetDataset(QStringLiteral("MasterDataSet"), rows);
            return true;
        };
        const QString title = fresh ? QStringLiteral("Yeni Rapor (%1)").arg(d->ReportCaption()) : d->ReportCaption();
        if (!OpenStoredLayoutDesigner(title, fresh ? TFFastReport3::StartingLayout() : d->FastReportDesign(), save,
                                      {{QStringLiteral("frDB"), fields}}, prepare))
            ShowMsg(QStringLiteral("Rapor tasarımcısı bu programda açılamaz."));
    };

    // The preview.
    TReportPreviewHooks& preview = ReportPreviewHooks();
    preview.BuildGridLayout = [](TZnqReportDesigner& designer, TDataGrid& grid, int type) {
        // The view is temporary, so the layout is handed back as bytes, taken before the view goes
        // out of scope.
        TZnqGridView view(nullptr, false);
        ViewOfGrid(designer, grid, view);
        return BuildFromView(designer, view, type, false).SaveToBytes();
    };
    preview.ShowFilterForm = [](TZnqReportDesigner* designer, TfrmFilter& frame, bool showFormats) {
        return TFReportingToolFilter::ShowFilterForm(designer, frame, showFormats);
    };
    preview.ChooseView = [](const QStringList& captions, const QList<bool>& filled, int focused) {
        TFReportingViews views;
        // filled may be shorter than captions: value(i) gives false past its end, so three
        // captions with one flag leave the last two unfilled.
        for (int i = 0; i < captions.size(); ++i)
            views.SetView(i, captions[i], filled.value(i));
        if (focused >= 0)
            views.Grid->selectRow(focused);
        // Cancelling gives -1; otherwise the result is the row, which equals the index in
        // captions.
        if (ExecModalDialog(views) != QDialog::Accepted)
            return -1;
        return views.Grid->currentRow();
    };
    preview.DesignReport = [](TZnqReportDesigner& d) { TFReportingToolMain::DesignReport(&d, d.DBName()); };
    // The hook and ShowReports order their arguments differently: dbName comes third here but last
    // there, and group the other way round. Both are strings, so the compiler would not notice a
    // swap.
    preview.ShowReports = [](TZenkoraDB* cnn, int module, const QString& dbName, TZenkoraDB* listCnn,
                             const QString& group) { TFReportingToolMain::ShowReports(cnn, module, group, listCnn, dbName); };

    // The main window.
    TReportingToolHooks& tool = ReportingToolHooks();
    tool.CreateDesignFrame = [](QWidget* parent, const TReportingDesignFrameEvents& events) {
        auto* f = new TfrmDesign(parent);
        f->OnReportSaved = events.OnReportSaved;
        // The handler is set only when the window supplied one, since calling an empty
        // std::function throws. It is copied into the lambda because events is only a reference.
        if (events.OnFocusedColumnChanged)
            f->OnFocusedColumnChanged = [changed = events.OnFocusedColumnChanged](const TZnqGridColumn* c) {
                // A null column means that none has the focus and is reported as false with an
                // empty caption.
                changed(c != nullptr, c ? c->Caption : QString());
            };
        TReportingDesignFrame r;
        r.Widget = f;
        r.Grid = f->cxGrid1;
        // This and the following functions hold the plain frame pointer, so they may be called
        // only while the widget exists.
        r.Load = [f](TZnqReportDesigner* d) { f->Load(d); };
        r.FreeAll = [f] { f->FreeAll(); };
        r.IsLoading = [f] { return f->isLoading(); };
        r.SetDatabaseName = [f](const QString& name) { f->SetDatabaseName(name); };
        // The window handles report types as plain numbers; they are converted to the enum here
        // and back to int in the getter below.
        r.SetDefaultReportType = [f](int type) { f->SetDefaultReportType(ReportTypeFromOrdinal(type)); };
        r.GetDefaultReportType = [f] { return int(f->GetDefatulReportType()); };
        r.SetFocusedColumnCaption = [f](const QString& caption) { return f->SetFocusedColumnCaption(caption); };
        r.GridEnter = [f] { f->cxGrid1Enter(); };
        return r;
    };
    tool.RunReportById = [](const QString& guid, TZenkoraDB* db, TZenkoraDB* listDb) { RunReportById(guid, db, listDb); };
    // The caller (the report tree) keeps its definition: the window works on a copy.
    tool.ShowReport = [](TZnqReportDesigner* d, TZnqReportTypes type) {
        showSheetOutput(TFReportingToolPreview::ShowReport(d, nullptr, type, true));
    };
    // Called only for its effect; the returned data module is not needed here.
    tool.EnsureToolDataModule = [] { fReportToolDM(); };
    tool.FindReportByRprName = [](const QString& name, bool searchStd) { return FindReportByRprName(name, searchStd); };
}
