// ".fr3" layouts built from a report's grid view: geometry of the columns, totals of
// groups and of the whole list read back from a PDF, the dot-matrix variant, the
// title's logo or company line, names of the objects and the designer's saves.
#include "GridView.h"
#include "ReportingDialogs.h"
#include "FrameDesign.h"
#include "ReportingToolMain.h"
#include "ReportingToolPreview.h"
#include "ReportingToolParts.h"
#include "ReportsTestSupport.h"

#include "DDSet.h"
#include "FrxDesigner.h"
#include "FrxPrepared.h"
#include "RecordingMessageSink.h"
#include "ReportSqlHelper.h"
#include "ReportToolDM.h"
#include "ZnqReportDesigner.h"

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QRegularExpression>

#include "PythonServer.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

class ReportToolLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        FSDM->DB->ExecSql("CREATE TABLE SATIS (GRUP NVARCHAR(20), AD NVARCHAR(40), TUTAR FLOAT)");
        FSDM->DB->ExecSql("INSERT INTO SATIS (GRUP, AD, TUTAR) VALUES ('İçecek', 'Çay', 10.5), ('İçecek', 'Kahve', 1234.25), "
                          "('Tatlı', 'Baklava', 7)");
        designer.SetCnn(FSDM->DB);
        designer.SetReportCaption("Satış Listesi");
        designer.SetReportSql("SELECT GRUP, AD, TUTAR FROM SATIS ORDER BY GRUP, AD");
        designer.PrepareAdoQuery();
        view.SetDataSet(designer.AdoQuery());
    }

    // AD and TUTAR, 100 wide each; TUTAR a currency with a footer sum.
    void twoColumns()
    {
        TZnqGridColumn& ad = view.AddColumn("AD");
        ad.Caption = "Ürün";
        ad.Width = 100;
        TZnqGridColumn& tutar = view.AddColumn("TUTAR");
        tutar.Caption = "Tutar";
        tutar.Width = 100;
        tutar.Properties = CurrencyEditProperties;
        tutar.DisplayFormat = ",0.00;-,0.00";
        tutar.Alignment = 1;
        tutar.SummaryKind[0] = 1;
    }

    static TReportPrintPage a4Portrait()
    {
        TReportPrintPage p;
        p.Landscape = false;
        p.MarginLeft = p.MarginRight = p.MarginTop = p.MarginBottom = 10000;
        return p;
    }

    // The memos of a band, left to right.
    static QList<TFrxMemoView*> memos(TFrxReport& fr, const QString& band)
    {
        QList<TFrxMemoView*> out;
        TFrxObject* b = fr.FindObject(band);
        EXPECT_NE(b, nullptr) << band.toStdString();
        if (!b)
            return out;
        for (const auto& child : b->Children())
            if (auto* m = dynamic_cast<TFrxMemoView*>(child.get()))
                out << m;
        std::stable_sort(out.begin(), out.end(), [](auto* a, auto* x) { return a->Left() < x->Left(); });
        return out;
    }

    static TFrxBand* bandOf(TFrxReport& fr, TFrxBand::TKind kind, int nth = 0)
    {
        for (TFrxObject* o : fr.Layout().Root()->AllObjects())
            if (auto* b = dynamic_cast<TFrxBand*>(o); b && b->Kind() == kind && nth-- == 0)
                return b;
        return nullptr;
    }

    // Answers the file dialog of a save-as with `saveAs`, or cancels it.
    class TSink : public TRecordingMessageSink {
    public:
        int AnswerDialog(QDialog& dialog) override
        {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            if (!files || saveAs.isEmpty())
                return QDialog::Rejected;
            files->selectFile(saveAs);
            return QDialog::Accepted;
        }
        QString saveAs;
    };

    TReportsEnv env;
    TSink sink;
    TZnqReportDesigner designer;
    TZnqGridView view;
};

TEST_F(ReportToolLayout, ColumnsShareThePrintableWidthAndTotalsSumOverTheMasterBand)
{
    twoColumns();
    // Neither a hidden column nor one whose field the data lacks takes any place.
    view.AddColumn("GRUP").Visible = false;
    TZnqGridColumn& missing = view.AddColumn("GRUP");
    missing.FieldName = "OLMAYAN";
    missing.Width = 300;

    TReportPrintPage page = a4Portrait();
    TFrxReport fr;
    BuildGridLayout(fr, designer, view, TReportLayoutKind::Laser, page);

    TFrxBand* master = bandOf(fr, TFrxBand::MasterData);
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->Name(), "MasterData1");
    EXPECT_EQ(master->DataSetName(), "MasterDataSet");

    const QList<TFrxMemoView*> data = memos(fr, "MasterData1");
    ASSERT_EQ(data.size(), 2);
    EXPECT_EQ(data[0]->Text(), "[MasterDataSet.\"AD\"]");
    EXPECT_EQ(data[1]->Text(), "[MasterDataSet.\"TUTAR\"]");
    // 19 cm at 96 pixels to the inch are 718 pixels, shared 100:100.
    EXPECT_DOUBLE_EQ(data[0]->Left(), 0);
    EXPECT_DOUBLE_EQ(data[0]->Width(), 359);
    EXPECT_DOUBLE_EQ(data[1]->Left(), 359);
    EXPECT_DOUBLE_EQ(data[1]->Width(), 359);
    EXPECT_EQ(data[0]->Prop("HAlign"), "haLeft");
    EXPECT_EQ(data[1]->Prop("HAlign"), "haRight");
    EXPECT_EQ(data[1]->Prop("DisplayFormat.Kind"), "fkNumeric");
    EXPECT_EQ(data[1]->Prop("DisplayFormat.FormatStr"), "#,##0.00;-#,##0.00");
    EXPECT_EQ(data[1]->Prop("DisplayFormat.DecimalSeparator"), ",");
    EXPECT_EQ(data[1]->Prop("DisplayFormat.ThousandSeparator"), ".");

    const QList<TFrxMemoView*> totals = memos(fr, bandOf(fr, TFrxBand::Footer)->Name());
    ASSERT_EQ(totals.size(), 1);
    EXPECT_EQ(totals[0]->Text(), "[SUM(<MasterDataSet.\"TUTAR\">,MasterData1)]");
    EXPECT_DOUBLE_EQ(totals[0]->Left(), 359);
    EXPECT_DOUBLE_EQ(totals[0]->Width(), 359);
    EXPECT_DOUBLE_EQ(totals[0]->Top(), 0);
    // The footer's total keeps the report's separators.
    EXPECT_FALSE(totals[0]->HasProp("DisplayFormat.DecimalSeparator"));

    // Header cells: a gap of 2 between neighbours.
    QList<TFrxMemoView*> headers;
    for (TFrxMemoView* m : memos(fr, bandOf(fr, TFrxBand::PageHeader)->Name()))
        if (!m->Text().isEmpty())
            headers << m;
    ASSERT_EQ(headers.size(), 2);
    EXPECT_EQ(headers[0]->Text(), "Ürün");
    EXPECT_DOUBLE_EQ(headers[0]->Width(), 357);
    EXPECT_DOUBLE_EQ(headers[1]->Left(), 361);
    EXPECT_DOUBLE_EQ(headers[1]->Width(), 359);

    // Portrait page with whole millimetres of the link's margins; the empty right-hand
    // titles of the link get the date and the page numbers.
    TFrxPage* p = fr.Layout().Pages().value(0);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->Landscape());
    EXPECT_DOUBLE_EQ(p->LeftMarginMm(), 10);
    EXPECT_EQ(page.HeaderRight, "[Date] [Time]");
    EXPECT_EQ(page.FooterRight, "Sayfa : [Page#]/[TotalPages#]");
}

TEST_F(ReportToolLayout, CurrencyFormatsTakeTheLayoutsThousandsMask)
{
    const struct {
        const char* grid;
        const char* layout;
    } cases[] = {
        {",0.00;-,0.00", "#,##0.00;-#,##0.00"},
        {",0.00 TL", "#,##0.00 TL"},
        {"#,##0.00", "#,##0.00"},
        {"0.00", "0.00"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReportCurrencyFormat(c.grid), c.layout) << c.grid;
}

TEST_F(ReportToolLayout, GroupedViewPrintsGroupAndListTotalsToPdf)
{
    twoColumns();
    TZnqGridColumn& grup = view.AddColumn("GRUP");
    grup.Caption = "Grup";
    grup.GroupIndex = 0;
    grup.Visible = false;
    view.Columns[view.ColumnByField("TUTAR")].SummaryKind[1] = 1;
    view.Columns[view.ColumnByField("AD")].SummaryKind[1] = 4;

    TReportPrintPage page = a4Portrait();
    page.HeaderLeft = "Şube 1";
    page.FooterLeft = "Liste sonu";
    TFrxReport built;
    BuildGridLayout(built, designer, view, TReportLayoutKind::Laser, page);
    TFrxBand* gh = bandOf(built, TFrxBand::GroupHeader);
    ASSERT_NE(gh, nullptr);
    EXPECT_EQ(gh->Condition(), "MasterDataSet.\"GRUP\"");
    TFrxBand* gf = bandOf(built, TFrxBand::GroupFooter);
    ASSERT_NE(gf, nullptr);
    QStringList groupTexts;
    for (TFrxMemoView* m : memos(built, gf->Name()))
        groupTexts << m->Text();
    EXPECT_EQ(groupTexts, QStringList({"[COUNT(MasterData1)]", "[SUM(<MasterDataSet.\"TUTAR\">,MasterData1)]"}));

    // Stored, read back and run as a stored design is.
    designer.FastReportDesign() = built.SaveToBytes();
    TFrxReport fr;
    designer.LoadFRDesign(fr);
    fr.SetOnGetValue(&TfReportToolDM::frxGetValue);
    ASSERT_TRUE(fr.Prepare());
    const QStringList texts = FrxPageTexts(fr).value(0);
    EXPECT_FALSE(texts.filter("Firma").size() + texts.filter("ReportFilterText").size()) << FrxJoin(texts);
    EXPECT_TRUE(texts.contains("Grup : İçecek")) << FrxJoin(texts);
    EXPECT_TRUE(texts.contains("1.234,25")) << FrxJoin(texts);
    // Each group is an entry of the preview's outline.
    QStringList outline;
    for (const TFrxOutlineEntry& e : fr.PreparedPages()[0].Outline)
        outline << e.Text;
    EXPECT_TRUE(outline.contains("İçecek")) << outline.join(", ").toStdString();

    QTemporaryDir dir;
    const QString pdf = dir.filePath("liste.pdf");
    fr.Export(TFrxExportKind::Pdf, pdf);
    const QString text = FrxPdfText(pdf);
    auto lineWith = [&](const QString& first) {
        for (const QString& l : text.split('\n'))
            if (l.contains(first))
                return l.simplified();
        return QString();
    };
    EXPECT_TRUE(text.contains("Satış Listesi")) << text.toStdString();
    EXPECT_EQ(lineWith("Şube 1"), "Şube 1");
    EXPECT_EQ(lineWith("Ürün"), "Ürün Tutar");
    EXPECT_EQ(lineWith("Kahve"), "Kahve 1.234,25");
    // Group footers (groups in the engine's text order): the count under the names, the
    // sum under the amounts.
    const QStringList lines = text.split('\n');
    QStringList footers;
    for (const QString& l : lines)
        if (QRegularExpression("^\\s*\\d+\\s+[\\d.,]+\\s*$").match(l).hasMatch())
            footers << l.simplified();
    EXPECT_EQ(footers, QStringList({"1 7,00", "2 1.244,75"})) << text.toStdString();
    EXPECT_EQ(lineWith("1.251,75"), "1.251,75");
    EXPECT_EQ(lineWith("Listelenen"), "Listelenen 3");
    EXPECT_EQ(lineWith("Sayfa :"), "Liste sonu Sayfa : 1/1");

    // The workbook holds the amounts and totals as numbers in the layout's format.
    const QString xlsx = dir.filePath("liste.xlsx");
    fr.Export(TFrxExportKind::Xlsx, xlsx);
    QProcess read;
    read.start(PythonWithModule("openpyxl", "python3-openpyxl"),
               {"-c", "import sys,openpyxl\nfor row in openpyxl.load_workbook(sys.argv[1]).active.iter_rows():\n"
                      "    for c in row:\n        if isinstance(c.value, float): print(c.value, c.number_format)",
                xlsx});
    ASSERT_TRUE(read.waitForFinished(60000));
    const QStringList numbers = QString::fromUtf8(read.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(numbers.contains("1234.25 #,##0.00")) << numbers.join(" | ").toStdString();
    EXPECT_TRUE(numbers.contains("1251.75 #,##0.00")) << numbers.join(" | ").toStdString();
}

TEST_F(ReportToolLayout, DotMatrixBuildUsesItsPageCellsAndTallerBands)
{
    twoColumns();
    TZnqGridColumn& grup = view.AddColumn("GRUP");
    grup.GroupIndex = 0;
    grup.Caption = "Grup";
    // A second level inside the first.
    view.Columns[view.ColumnByField("AD")].GroupIndex = 1;
    view.Columns[view.ColumnByField("TUTAR")].SummaryKind[1] = 1;
    TReportPrintPage page;
    TFrxReport fr;
    BuildGridLayout(fr, designer, view, TReportLayoutKind::DotMatrix, page);

    TFrxPage* p = fr.Layout().Pages().value(0);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsDotMatrix());
    EXPECT_EQ(p->Name(), "DMPPage1");
    EXPECT_TRUE(p->Landscape());
    EXPECT_DOUBLE_EQ(p->LeftMarginMm(), 8);
    for (TFrxObject* o : p->AllObjects())
        if (o->IsView() && o->ClassName().contains("Memo"))
            EXPECT_EQ(o->ClassName(), "TfrxDMPMemoView") << o->Name().toStdString();
    TFrxBand* footer = bandOf(fr, TFrxBand::Footer);
    ASSERT_NE(footer, nullptr);
    EXPECT_DOUBLE_EQ(footer->Height(), 40);
    EXPECT_DOUBLE_EQ(bandOf(fr, TFrxBand::GroupHeader)->Height(), 40);
    const QList<TFrxMemoView*> totals = memos(fr, footer->Name());
    ASSERT_EQ(totals.size(), 1);
    EXPECT_DOUBLE_EQ(totals[0]->Top(), 20);
    EXPECT_EQ(bandOf(fr, TFrxBand::MasterData)->Name(), "MasterData1");
    // A value ends a character before the next column begins: a right-aligned number
    // never runs into the text beside it.
    const QList<TFrxMemoView*> cells = memos(fr, "MasterData1");
    ASSERT_GE(cells.size(), 2);
    for (int i = 0; i + 1 < cells.size(); ++i)
        EXPECT_LE(cells[i]->Left() + cells[i]->Width() + FrxGridMetrics().CharWidth, cells[i + 1]->Left() + 0.01) << i;
    // It runs: groups within groups, each closed with its own sum, the rows counted.
    ASSERT_TRUE(fr.Prepare());
    const QStringList texts = FrxPageTexts(fr).value(0);
    EXPECT_TRUE(texts.contains("Listelenen 3")) << FrxJoin(texts);
    const int icecek = texts.indexOf("Grup : İçecek");
    const int kahve = texts.indexOf("Ürün : Kahve");
    ASSERT_GE(icecek, 0) << FrxJoin(texts);
    ASSERT_GT(kahve, icecek) << FrxJoin(texts);
    // A one-row group of AD sums its row; the one-row group of GRUP closes both levels.
    EXPECT_EQ(texts.count("1.234,25"), 2) << FrxJoin(texts);
    EXPECT_EQ(texts.count("7,00"), 3) << FrxJoin(texts);
    EXPECT_TRUE(texts.contains("1.244,75")) << FrxJoin(texts);
}

TEST_F(ReportToolLayout, TitleShowsTheLogoOrTheCompanyLine)
{
    twoColumns();
    TReportPrintPage page;
    TFrxReport fr;
    BuildGridLayout(fr, designer, view, TReportLayoutKind::Laser, page);
    auto hasText = [&](const QString& t) {
        for (TFrxObject* o : fr.Layout().Root()->AllObjects())
            if (auto* m = dynamic_cast<TFrxMemoView*>(o); m && m->Text() == t)
                return true;
        return false;
    };
    auto pictures = [&] {
        int n = 0;
        for (TFrxObject* o : fr.Layout().Root()->AllObjects())
            n += o->ClassName() == "TfrxPictureView";
        return n;
    };
    EXPECT_TRUE(hasText("[FirmaUnvanı]"));
    EXPECT_EQ(pictures(), 0);
    EXPECT_DOUBLE_EQ(bandOf(fr, TFrxBand::ReportTitle)->Height(), 70);

    QImage logo(40, 30, QImage::Format_RGB32);
    logo.fill(Qt::red);
    // Folders copied from Windows keep their own letter case.
    QDir().mkpath(env.app("Logo"));
    ASSERT_TRUE(logo.save(env.app("Logo/LOGO.jpg"), "JPG"));
    BuildGridLayout(fr, designer, view, TReportLayoutKind::Laser, page);
    EXPECT_FALSE(hasText("[FirmaUnvanı]"));
    EXPECT_EQ(pictures(), 1);
    EXPECT_DOUBLE_EQ(bandOf(fr, TFrxBand::ReportTitle)->Height(), 80);
    // The caption sits under the picture.
    bool captionPlaced = false;
    for (TFrxObject* o : fr.Layout().Root()->AllObjects())
        if (auto* m = dynamic_cast<TFrxMemoView*>(o); m && m->Text() == "Satış Listesi")
            captionPlaced = m->Top() == 32;
    EXPECT_TRUE(captionPlaced);
    ASSERT_TRUE(fr.Prepare());
}

TEST_F(ReportToolLayout, EvenLinesAreHighlightedOnlyWhenTheViewHasThatStyle)
{
    twoColumns();
    TReportPrintPage page;
    TFrxReport fr;
    BuildGridLayout(fr, designer, view, TReportLayoutKind::Laser, page);
    auto highlights = [&] {
        int n = 0;
        for (TFrxObject* o : fr.Layout().Root()->AllObjects())
            if (o->ClassName() == "TfrxHighlight") {
                EXPECT_EQ(o->Prop("Condition"), "<Line> mod 2 = 0");
                ++n;
            }
        return n;
    };
    EXPECT_EQ(highlights(), 0);
    const TReportToolStyles styles = ReportToolStylesFromSheet(ZenkoraSheet());
    ASSERT_TRUE(styles.ContentEven.has_value());
    BuildGridLayout(fr, designer, view, TReportLayoutKind::Laser, page, styles);
    EXPECT_EQ(highlights(), 2);
    // Every data cell stays at 8 points after its style.
    for (TFrxMemoView* m : memos(fr, "MasterData1"))
        EXPECT_EQ(m->Prop("Font.Size"), "8");
    ASSERT_TRUE(fr.Prepare());
}

TEST(ReportToolNames, UniqueNamesFollowTheClassName)
{
    TFrxLayout layout;
    EXPECT_EQ(FrxUniqueName(layout, "TfrxMasterData"), "MasterData1");
    EXPECT_EQ(FrxUniqueName(layout, "TfrxDMPPage"), "DMPPage1");
    auto band = TFrxObject::Create("TfrxMasterData");
    band->SetProp("Name", "masterdata1");
    layout.Pages().value(0)->AddChild(std::move(band));
    EXPECT_EQ(FrxUniqueName(layout, "TfrxMasterData"), "MasterData2");
    EXPECT_EQ(FrxUniqueName(layout, "TfrxReportPage"), "ReportPage1");
}

TEST(ReportToolNames, OnlyTheTwoTitleVariablesAreAnsweredEmpty)
{
    const struct {
        const char* name;
        bool answered;
    } cases[] = {
        {"ReportFilterText", true}, {"reportfiltertext", true}, {"FirmaUnvanı", true},
        {"firmaunvanı", true},      {"FIRMAUNVANI", false},     {"Firma", false},
    };
    for (const auto& c : cases) {
        QVariant v = 5;
        EXPECT_EQ(TfReportToolDM::frxGetValue(QString::fromUtf8(c.name), v), c.answered) << c.name;
        EXPECT_EQ(v, c.answered ? QVariant(QString()) : QVariant(5)) << c.name;
    }
}

TEST_F(ReportToolLayout, DesignBuildBecomesTheDefinitionsDesignAndOpensTheDesigner)
{
    twoColumns();
    TfReportToolDM& dm = fReportToolDM();
    dm.DBG = &view;
    dm.GridPrintPage = TReportPrintPage();
    int opened = 0;
    ReportToolDMHooks().OpenDesigner = [&](TFrxReport& frx) {
        ++opened;
        EXPECT_EQ(&frx, &dm.frx);
    };
    designer.SetDesigned(false);
    dm.ACreateFRDesingExecute(&designer, 1, true);
    ReportToolDMHooks().OpenDesigner = nullptr;
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(dm.FFRReportType, 1);
    EXPECT_TRUE(designer.isDesigned());
    TFrxReport stored;
    stored.LoadFromBytes(designer.FastReportDesign());
    ASSERT_FALSE(stored.Layout().Pages().isEmpty());
    EXPECT_TRUE(stored.Layout().Pages()[0]->IsDotMatrix());

    // A build for the preview leaves the definition alone.
    const QByteArray before = designer.FastReportDesign();
    dm.ACreateFRDesingExecute(&designer, 0, false);
    EXPECT_EQ(designer.FastReportDesign(), before);
    EXPECT_FALSE(dm.frx.Layout().Pages()[0]->IsDotMatrix());

    // The designer's save writes its layout back.
    designer.SetDesigned(false);
    EXPECT_TRUE(dm.frxDesigner1SaveReport(dm.frx, false));
    EXPECT_EQ(designer.FastReportDesign(), dm.frx.SaveToBytes());
    EXPECT_TRUE(designer.isDesigned());

    // Save-as writes a file of the user's choice and leaves the definition alone.
    QTemporaryDir dir;
    sink.saveAs = dir.filePath("kopya.fr3");
    designer.SetDesigned(false);
    const QByteArray kept = designer.FastReportDesign();
    dm.ACreateFRDesingExecute(&designer, 1, false);
    EXPECT_TRUE(dm.frxDesigner1SaveReport(dm.frx, true));
    EXPECT_EQ(designer.FastReportDesign(), kept);
    EXPECT_FALSE(designer.isDesigned());
    TFrxReport copy;
    copy.LoadFromFile(dir.filePath("kopya.fr3"));
    EXPECT_TRUE(copy.Layout().Pages().value(0)->IsDotMatrix());

    // With no designer in this installation the user is told the layout was stored.
    dm.ACreateFRDesingExecute(&designer, 0, true);
    EXPECT_EQ(sink.count(), 1);
    dm.DBG = nullptr;
    dm.FDesigner = nullptr;
}

TEST_F(ReportToolLayout, TheToolsPartsAreJoinedAtStartUp)
{
    InstallReportingToolParts();
    // The preview's dynamic output: the layout follows the grid as the user left it,
    // a column hidden on screen makes no cells.
    designer.AdoQuery()->Open();
    TDataGrid grid;
    grid.SetDataSet(designer.AdoQuery());
    grid.Model()->CreateColumnsFromFields();
    grid.ApplyColumns();
    grid.SetColumnVisible(grid.Model()->ColumnOfField("GRUP"), false);
    ASSERT_TRUE(ReportPreviewHooks().BuildGridLayout);
    TFrxReport built;
    built.LoadFromBytes(ReportPreviewHooks().BuildGridLayout(designer, grid, 0));
    QStringList data;
    for (TFrxMemoView* m : memos(built, "MasterData1"))
        data << m->Text();
    EXPECT_EQ(data, QStringList({"[MasterDataSet.\"AD\"]", "[MasterDataSet.\"TUTAR\"]"}));

    // The tool window's design page holds the column designer frame.
    ASSERT_TRUE(ReportingToolHooks().CreateDesignFrame);
    QWidget host;
    const TReportingDesignFrame frame = ReportingToolHooks().CreateDesignFrame(&host, {});
    auto* design = qobject_cast<TfrmDesign*>(frame.Widget);
    ASSERT_NE(design, nullptr);
    frame.Load(&designer);
    EXPECT_EQ(design->Designer(), &designer);
    EXPECT_TRUE(FrameDesignHooks().SqlWizard && FrameDesignHooks().RunReportById && ReportingDialogsHooks().ShowReport);
}

} // namespace

// The tool's "design" of a grid report opens the layout designer; its save replaces the
// definition's design, and only the definition's it was opened for.
TEST_F(ReportToolLayout, TheLayoutDesignerSavesIntoTheDefinitionItWasOpenedFor)
{
    // Designers an earlier test left open would be taken for this one's.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TFrxDesigner*>(top)) {
            d->hide();
            d->deleteLater();
        }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    InstallReportingToolParts();
    twoColumns();
    TfReportToolDM& dm = fReportToolDM();
    dm.DBG = &view;
    dm.GridPrintPage = TReportPrintPage();
    designer.SetDesigned(false);
    dm.ACreateFRDesingExecute(&designer, 0, true);
    TFrxDesigner* w = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TFrxDesigner*>(top); d && d->isVisible())
            w = d;
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->windowTitle().contains(QString::fromUtf8("Satış Listesi")));
    const QString title = w->Document().AddBand(w->Document().Page(0), "TfrxReportSummary");
    designer.SetDesigned(false);
    ASSERT_TRUE(w->SaveLayout()) << w->LastMessage().toStdString();
    EXPECT_TRUE(designer.isDesigned());
    TFrxLayout stored;
    stored.Load(designer.FastReportDesign());
    EXPECT_NE(stored.FindObject(title), nullptr);

    // "FastReport Tasarımını Aç..." opens the stored design and saves into it.
    ASSERT_TRUE(FrameDesignHooks().DesignFR);
    FrameDesignHooks().DesignFR(designer);
    TFrxDesigner* again = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TFrxDesigner*>(top); d && d->isVisible() && d != w)
            again = d;
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->Document().Object(title), nullptr);
    again->Document().SetProperty({title}, "Height", "44");
    designer.SetDesigned(false);
    ASSERT_TRUE(again->SaveLayout()) << again->LastMessage().toStdString();
    EXPECT_TRUE(designer.isDesigned());
    stored.Load(designer.FastReportDesign());
    EXPECT_EQ(stored.FindObject(title)->Height(), 44);
    delete again;

    // Another report in the tool now: the save is refused, the other is untouched.
    TZnqReportDesigner other;
    dm.FDesigner = &other;
    w->Document().AddBand(w->Document().Page(0), "TfrxPageFooter");
    EXPECT_FALSE(w->SaveLayout());
    EXPECT_TRUE(other.FastReportDesign().isEmpty());
    delete w;
    ReportToolDMHooks().OpenDesigner = nullptr;
    dm.DBG = nullptr;
    dm.FDesigner = nullptr;
}
