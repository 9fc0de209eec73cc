// Charts and maps made and edited in the designer's model, saved, and printed by the
// engine: what the editors write is what the engine reads, a chart made elsewhere keeps
// all it had but what was edited, and every edit is one undo step.
#include "FrxChartModel.h"
#include "FrxComposite.h"
#include "FrxCompositeFixtures.h"
#include "FrxDesignCanvas.h"
#include "FrxDesignDocument.h"
#include "FrxDesigner.h"
#include "FrxObjectEditors.h"
#include "FrxTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

// Builds charts and maps in a design document and checks them in three places: the saved layout,
// the undo chain and the printed page. A test places or loads an object, takes a copy of its
// settings with FrxReadChartModel or FrxReadMapLayers, changes the copy and writes it back, as a
// rule inside EditObject, which makes the undo step. PrepareSaved passes the saved bytes to a
// report, so the engine sees nothing but what was written. The last two tests drive the editor
// dialogs instead and find their widgets by accessible name.
TFrxTestDataset Drinks()
{
    return TFrxTestDataset({QStringLiteral("URUN"), QStringLiteral("ADET")},
                           {{QStringLiteral("Çay"), 10}, {QStringLiteral("Kahve"), 25}, {QStringLiteral("Su"), 5}, {QStringLiteral("Ayran"), 20}});
}

// The document's layout prepared over the dataset as frDB; no warnings expected.
void PrepareSaved(TFrxReport& fr, const TFrxDesignDocument& doc, IFrxDataset& ds)
{
    // The report is fed from Save and not from the live layout, so an edit that reached only the
    // objects in memory would show as a wrong print. ASSERT_TRUE leaves a function by a plain
    // return, which is why this helper has to return void; the calling test runs on after it.
    fr.LoadFromBytes(doc.Save());
    fr.SetDataset(QStringLiteral("frDB"), &ds, TFrxDatasetOpen::Never);
    ASSERT_TRUE(fr.Prepare());
    EXPECT_TRUE(fr.Warnings().isEmpty()) << fr.Warnings().join(QLatin1Char('\n')).toStdString();
}

// A chart on a title band of a new layout, as the designer places it.
QString PlaceChart(TFrxDesignDocument& doc)
{
    // The band starts 20 high and the chart placed on it is 300 high, so the first test's height
    // check can pass only if AddObject made the band grow.
    const QString band = doc.AddBand(doc.Page(0), QStringLiteral("TfrxReportTitle"), 20);
    return doc.AddObject(band, QStringLiteral("TfrxChartView"), QRectF(0, 0, 500, 300));
}

// A chart stream as another designer wrote it, with much the editor does not edit: the
// chart's looks, a tool component, and series with their own properties, the second
// one streamed with its position flags.
QByteArray ForeignStream(const QString& title)
{
    // Begin opens a component, EndProps closes its property list and EndChildren closes the list
    // of components nested in it. The calls have to balance in that order: the tool and both
    // series stand between the chart's EndProps and the last EndChildren.
    TStreamWriter w;
    w.Begin("TChart", "Chart");
    w.Bool("View3D", false);
    w.WideStrings("Title.Text.Strings", {title});
    w.Int("BackWall.Color", 0x00EEDDCC);
    w.EndProps();
    w.Begin("TMarksTipTool", "ChartTool1");
    w.Ident("Style", "smsValue");
    w.EndProps();
    w.EndChildren();
    w.Begin("TBarSeries", "Series1");
    // Colours are stored with blue in the high byte: the tests expect 0xFF0000 to be read back as
    // Qt::blue and 0x00FF00 below as Qt::green.
    w.Int("SeriesColor", 0xFF0000);
    w.Int("BarWidthPercent", 55);
    w.Bool("Marks.Visible", true);
    w.Utf8("Title", QStringLiteral("Adet"));
    w.EndProps();
    w.EndChildren();
    // These bytes stand between two components, ahead of the second series' Begin. A reader has to
    // step over them to find Series2, and a writer has to put them back, or the comparison with a
    // freshly built stream would fail.
    w.Data.append(char(0xF2));
    w.Data.append(char(2));
    w.Data.append(char(2));
    w.Begin("TLineSeries", "Series2");
    w.Int("SeriesColor", 0x00FF00);
    w.Utf8("Title", QStringLiteral("Hedef"));
    w.EndProps();
    w.EndChildren();
    w.EndChildren();
    return w.Data;
}

QString ForeignChart(const QString& title)
{
    // The binary stream goes into the Chart attribute as hex, while the data sources stand beside
    // it as child elements. Items and series belong together by position: the first item feeds
    // Series1 from the dataset, the second feeds Series2 with four values of 12.
    return QStringLiteral("<TfrxChartView Name=\"Grafik\" Left=\"0\" Top=\"0\" Width=\"500\" Height=\"300\" Chart=\"%1\" ChartElevation=\"345\">"
                          "<TfrxSeriesItem DataType=\"dtDBData\" DataSet=\"frDB\" DataSetName=\"frDB\" XSource=\"frDB.&quot;URUN&quot;\" "
                          "YSource=\"frDB.&quot;ADET&quot;\" SortOrder=\"soNone\" TopN=\"0\" XType=\"xtText\"/>"
                          "<TfrxSeriesItem DataType=\"dtFixedData\" XSource=\"a;b;c;d\" YSource=\"12;12;12;12\"/>"
                          "<Bilinmeyen Deger=\"1\"/></TfrxChartView>")
        .arg(QString::fromLatin1(ForeignStream(title).toHex().toUpper()));
}

// The editor's widget of that class and accessible name.
template <typename T> T* Named(QWidget* parent, const QString& accessible)
{
    // findChildren searches the whole widget tree below the parent, and the first match wins. An
    // unknown name yields null, so callers assert their pointers before using them.
    for (T* c : parent->findChildren<T*>())
        if (c->accessibleName() == accessible)
            return c;
    return nullptr;
}

} // namespace

TEST(FrxDesignChart, AChartMadeInTheDesignerPrintsTheDatasetAsBarsAndAsAPie)
{
    TFrxDesignDocument doc;
    const QString name = PlaceChart(doc);
    // Placed, it prints at once, and its band has grown to hold it.
    EXPECT_GE(doc.BandOf(doc.Object(name))->Height(), 300);
    // The model is a copy. Nothing done to m reaches the document until FrxWriteChartModel runs
    // inside EditObject.
    TFrxChartModel m = FrxReadChartModel(*doc.Object(name));
    ASSERT_EQ(m.Series.size(), 1u);
    EXPECT_TRUE(m.Series[0].FixedData);

    m.Title = QStringLiteral("Satış");
    m.BottomAxisCaption = QStringLiteral("Ürünler");
    TFrxChartSeriesModel& s = m.Series[0];
    s.FixedData = false;
    s.DataSet = QStringLiteral("frDB");
    s.Labels = FrxFieldExpression(QStringLiteral("frDB"), QStringLiteral("URUN"));
    s.Values = FrxFieldExpression(QStringLiteral("frDB"), QStringLiteral("ADET"));
    // The bar search in the exported image looks for pure blue, so this colour and the qRgb(0, 0,
    // 255) below have to stay the same.
    s.Color = Qt::blue;
    const QByteArray placed = doc.Save();
    doc.EditObject(name, QStringLiteral("Grafik"), [&m](TFrxObject& o) { FrxWriteChartModel(o, m); });
    EXPECT_EQ(doc.UndoText(), QStringLiteral("Grafik"));
    EXPECT_EQ(FrxReadChartModel(*doc.Object(name)).Title, m.Title);

    TFrxTestDataset ds = Drinks();
    QTemporaryDir dir;
    {
        TFrxReport fr;
        PrepareSaved(fr, doc, ds);
        // At 192 dpi one layout pixel becomes two image pixels. The top margin of 10 mm is about
        // 37.8 pixels and the chart adds 300; doubled and cut to a whole number that is 675. With
        // 100 added the argument is 775, a little below the chart's bottom edge.
        const std::vector<int> heights = FrxBarHeights(FrxExportPng(fr, dir, 192), qRgb(0, 0, 255),
                                                       int((10 * FrxPixelsPerMm + 300) * 2) + 100, 40);
        ASSERT_EQ(heights.size(), 4u);
        // Heights are compared as shares of the tallest bar, Kahve with 25, so the axis scale
        // drops out: 10, 25, 5 and 20 must give 0.4, 1, 0.2 and 0.8. This holds only while the
        // value axis starts at zero.
        const double values[] = {10, 25, 5, 20};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(double(heights[size_t(i)]) / heights[1], values[i] / 25.0, 0.02) << "bar " << i;
        const QStringList texts = FrxPageTexts(fr).value(0);
        for (const char* t : {"Satış", "Ürünler", "Çay", "Kahve", "Su", "Ayran"})
            EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t << " " << FrxJoin(texts);
    }

    // The same series as a pie, without the legend: each wedge's share of the disc is
    // its value's share of the sum.
    m = FrxReadChartModel(*doc.Object(name));
    m.Series[0].Kind = QStringLiteral("TPieSeries");
    // The count below goes over the whole page by colour alone. Anything else drawn in a palette
    // colour, a legend's marks for example, would be added to a wedge.
    m.Legend = false;
    doc.EditObject(name, QStringLiteral("Grafik"), [&m](TFrxObject& o) { FrxWriteChartModel(o, m); });
    {
        TFrxReport fr;
        PrepareSaved(fr, doc, ds);
        const QImage img = FrxExportPng(fr, dir, 96);
        // The wedges are looked up in the palette, one colour for each value in dataset order,
        // although the series itself is set to blue. Only exact matches count, so blended pixels
        // along the edges are left out, a loss the tolerance of 0.02 has to cover.
        std::vector<double> counts(4, 0);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                for (int i = 0; i < 4; ++i)
                    counts[size_t(i)] += img.pixel(x, y) == FrxPaletteColor(i).rgb() ? 1 : 0;
        const double total = counts[0] + counts[1] + counts[2] + counts[3];
        ASSERT_GT(total, 1000);
        const double values[] = {10, 25, 5, 20};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(counts[size_t(i)] / total, values[i] / 60.0, 0.02) << "wedge " << i;
    }

    // Both edits are single steps back to the chart as placed, and forward again.
    const QByteArray edited = doc.Save();
    // Two undos stop short of the steps that placed the band and the chart. If an edit had
    // recorded two steps, the second undo would end at a half-done state and the bytes would
    // differ.
    doc.Undo();
    doc.Undo();
    EXPECT_EQ(doc.Save(), placed);
    doc.Redo();
    doc.Redo();
    EXPECT_EQ(doc.Save(), edited);
}

// The writes up to the first comparison go straight to the object, without EditObject. The title
// edit is the only one made through the document, so the single Undo at the end has to lead back
// to the layout as loaded.
TEST(FrxDesignChart, AChartMadeElsewhereKeepsAllButWhatWasEdited)
{
    TFrxDesignDocument doc;
    doc.Load(FrxLayout(FrxBand(QStringLiteral("TfrxReportTitle"), QStringLiteral("Baslik"), 0, 320, ForeignChart(QStringLiteral("Eski"))),
                       QString(), QStringLiteral("<Datasets><item DataSetName=\"frDB\"/></Datasets>")));
    TFrxLayout before;
    before.Load(doc.Save());

    // Read and written unchanged, and with a change taken back in the same edit: the
    // stream is written again byte for byte.
    const TFrxChartModel read = FrxReadChartModel(*doc.Object(QStringLiteral("Grafik")));
    ASSERT_EQ(read.Series.size(), 2u);
    EXPECT_EQ(read.Title, QStringLiteral("Eski"));
    EXPECT_EQ(read.Series[0].Color, QColor(Qt::blue));
    EXPECT_EQ(read.Series[1].Kind, QStringLiteral("TLineSeries"));
    EXPECT_TRUE(read.Series[1].FixedData);
    EXPECT_EQ(read.Series[1].Values, QStringLiteral("12;12;12;12"));
    // The first pass writes the title the chart already has, the second leaves Geçici in the
    // stream. Each write works on what the one before left in the object, so a setting lost on the
    // way would still be missing at the comparison below.
    for (const QString& title : {read.Title, QStringLiteral("Geçici")}) {
        TFrxChartModel m = read;
        m.Title = title;
        FrxWriteChartModel(*doc.Object(QStringLiteral("Grafik")), m);
    }
    {
        TFrxChartModel m = read;
        FrxWriteChartModel(*doc.Object(QStringLiteral("Grafik")), m);
    }
    TFrxChartModel back = read;
    back.Title = QStringLiteral("Eski");
    FrxWriteChartModel(*doc.Object(QStringLiteral("Grafik")), back);
    EXPECT_EQ(FrxCompareLayouts(*before.Root(), *doc.Layout().Root()).join(QLatin1Char('\n')).toStdString(), "");

    // The title edited: only the title's value differs in the stream, and only the
    // stream in the layout.
    TFrxChartModel m = read;
    m.Title = QStringLiteral("Günlük Satış");
    doc.EditObject(QStringLiteral("Grafik"), QStringLiteral("Grafik"), [&m](TFrxObject& o) { FrxWriteChartModel(o, m); });
    const QStringList diff = FrxCompareLayouts(*before.Root(), *doc.Layout().Root());
    ASSERT_EQ(diff.size(), 1) << diff.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(diff.front().contains(QStringLiteral("@Chart:"))) << diff.front().toStdString();
    // The new title has another length and letters outside ASCII, so everything after it shifts in
    // the stream. Building the whole stream anew with that title and comparing all bytes shows
    // that the rest was carried over. The letter case of the hex digits does not matter once they
    // are decoded.
    EXPECT_EQ(QByteArray::fromHex(doc.Object(QStringLiteral("Grafik"))->Prop(QStringLiteral("Chart")).toLatin1()),
              ForeignStream(QStringLiteral("Günlük Satış")));

    TFrxTestDataset ds = Drinks();
    TFrxReport fr;
    PrepareSaved(fr, doc, ds);
    const QStringList texts = FrxPageTexts(fr).value(0);
    for (const char* t : {"Günlük Satış", "Adet", "Hedef", "Kahve"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t << " " << FrxJoin(texts);
    doc.Undo();
    EXPECT_EQ(FrxCompareLayouts(*before.Root(), *doc.Layout().Root()).join(QLatin1Char('\n')).toStdString(), "");
}

TEST(FrxDesignChart, SeriesRemovedAddedAndRetypedKeepTheirOwnSettings)
{
    TFrxDesignDocument doc;
    doc.Load(FrxLayout(FrxBand(QStringLiteral("TfrxReportTitle"), QStringLiteral("Baslik"), 0, 320, ForeignChart(QStringLiteral("Eski")))));
    TFrxObject* chart = doc.Object(QStringLiteral("Grafik"));
    TFrxChartModel m = FrxReadChartModel(*chart);
    // The first series goes; the line becomes columns; a pie's worth of fixed values is added.
    m.Series.erase(m.Series.begin());
    // After the erase, index 0 is the former second series. The writer has to match it to its own
    // component and item, not to whatever stood first in the old stream; the title Hedef, the
    // green colour and the values of 12 checked below tell the two apart.
    m.Series[0].Kind = QStringLiteral("TBarSeries");
    TFrxChartSeriesModel added;
    added.Kind = QStringLiteral("TAreaSeries");
    added.Title = QStringLiteral("Yeni");
    added.FixedData = true;
    added.Labels = QStringLiteral("a;b;c;d");
    added.Values = QStringLiteral("1;2;3;4");
    m.Series.push_back(added);
    doc.EditObject(chart->Name(), QStringLiteral("Grafik"), [&m](TFrxObject& o) { FrxWriteChartModel(o, m); });
    chart = doc.Object(QStringLiteral("Grafik"));

    const TFrxChartModel read = FrxReadChartModel(*chart);
    ASSERT_EQ(read.Series.size(), 2u);
    EXPECT_EQ(read.Series[0].Title, QStringLiteral("Hedef"));
    EXPECT_EQ(read.Series[0].Kind, QStringLiteral("TBarSeries"));
    EXPECT_EQ(read.Series[0].Color, QColor(Qt::green));
    EXPECT_EQ(read.Series[0].Values, QStringLiteral("12;12;12;12"));
    EXPECT_EQ(read.Series[1].Kind, QStringLiteral("TAreaSeries"));
    EXPECT_EQ(read.Series[1].Title, QStringLiteral("Yeni"));
    // The element the layout had and the designer does not know stays; the items are
    // the series' own, the removed one's gone.
    QStringList children;
    // A child is listed as its class and DataType, so an element without that attribute ends at
    // the colon. Two dtFixedData items show that the one bound to the dataset left with its
    // series.
    for (const auto& c : chart->Children())
        children << c->ClassName() + QLatin1Char(':') + c->Prop(QStringLiteral("DataType"));
    EXPECT_EQ(children, (QStringList{QStringLiteral("TfrxSeriesItem:dtFixedData"), QStringLiteral("TfrxSeriesItem:dtFixedData"),
                                     QStringLiteral("Bilinmeyen:")}));

    // Printed: the retyped series as four green columns of equal height.
    TFrxReport fr;
    fr.LoadFromBytes(doc.Save());
    ASSERT_TRUE(fr.Prepare());
    EXPECT_TRUE(fr.Warnings().isEmpty()) << fr.Warnings().join(QLatin1Char('\n')).toStdString();
    int green = 0;
    // The fill picks out the retyped series, and the width above 20 leaves out small green shapes
    // that are not columns. Four fixed values make four columns.
    for (const TFrxPreparedObject& o : fr.PreparedPages()[0].Objects)
        if (o.Kind == TFrxPreparedObject::TKind::Shape && o.Style->Fill == QColor(Qt::green) && o.Rect.width() > 20)
            ++green;
    EXPECT_EQ(green, 4);
}

TEST(FrxDesignMap, AMapMadeInTheDesignerColoursTheRegionsByTheDataset)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("bolgeler"));
    FrxWriteShapeFile(base);
    EXPECT_EQ(FrxShapeFileColumns(base + QStringLiteral(".shp")), QStringList{QStringLiteral("NAME")});

    TFrxDesignDocument doc;
    const QString band = doc.AddBand(doc.Page(0), QStringLiteral("TfrxReportTitle"), 20);
    const QString name = doc.AddObject(band, QStringLiteral("TfrxMapView"), QRectF(0, 0, 300, 100));
    const QByteArray placed = doc.Save();
    TFrxMapLayerModel layer;
    layer.File = base + QStringLiteral(".shp");
    layer.DataSet = QStringLiteral("frDB");
    layer.KeyColumn = QStringLiteral("NAME");
    layer.KeyValue = FrxFieldExpression(QStringLiteral("frDB"), QStringLiteral("BOLGE"));
    layer.Value = FrxFieldExpression(QStringLiteral("frDB"), QStringLiteral("SATIS"));
    layer.LabelColumn = QStringLiteral("NAME");
    layer.Start = Qt::white;
    layer.End = Qt::red;
    doc.EditObject(name, QStringLiteral("Harita"), [&](TFrxObject& o) { FrxWriteMapLayers(doc, o, {layer}); });
    ASSERT_EQ(FrxReadMapLayers(*doc.Object(name)).size(), 1u);
    EXPECT_FALSE(FrxReadMapLayers(*doc.Object(name)).front().Name.isEmpty());

    // B has two rows, 20 and 10, and A one with 10. B has to come out as the larger region; if
    // only its last row counted, both would stand at 10.
    TFrxTestDataset ds({QStringLiteral("BOLGE"), QStringLiteral("SATIS")},
                       {{QStringLiteral("A"), 10}, {QStringLiteral("B"), 20}, {QStringLiteral("B"), 10}});
    TFrxReport fr;
    PrepareSaved(fr, doc, ds);
    const QImage img = FrxExportPng(fr, dir, 96);
    // As the engine lays the two unit squares out in the 300 x 100 object, at the top
    // left corner of the page's margins.
    const QPointF origin(10 * FrxPixelsPerMm, 10 * FrxPixelsPerMm);
    // The object's 300 x 100 less 4 on each side leaves 292 x 92. The map is 3 units wide and 1
    // high, so the height decides the scale: 92 pixels to the unit, as 292 / 3 would be more. The
    // map is then 276 wide and centred in the 292, so x0 = 4 + 8 = 12.
    const double unit = 92, x0 = 4 + (292 - 3 * unit) / 2;
    // Map y grows upwards and image y downwards, hence 1 - uy. At 96 dpi a layout pixel is an
    // image pixel, so at(2.2, 0.2) reads x = 37.8 + 12 + 202.4, pixel 252, and y = 37.8 + 4 +
    // 73.6, pixel 115. The points lie away from the middle of the squares, where a label could
    // cover the fill.
    auto at = [&](double ux, double uy) { return img.pixelColor(int(origin.x() + x0 + ux * unit), int(origin.y() + 4 + (1 - uy) * unit)); };
    EXPECT_EQ(at(0.2, 0.2), QColor(Qt::white));   // least: the start colour
    EXPECT_EQ(at(2.2, 0.2), QColor(Qt::red));     // most: the end colour
    const QStringList texts = FrxPageTexts(fr).value(0);
    EXPECT_TRUE(texts.contains(QStringLiteral("A")) && texts.contains(QStringLiteral("B"))) << FrxJoin(texts);

    doc.Undo();
    EXPECT_EQ(doc.Save(), placed);
}

TEST(FrxDesignMap, EditingOneLayerLeavesTheOthersAndItsOwnSettingsAsTheyWere)
{
    const QString map = QStringLiteral("<TfrxMapView Name=\"Harita\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"100\">"
                                       "<TfrxMapFileLayer Name=\"Katman\" MapFileName=\"/veri/il.shp\" DataSet=\"frDB\" SpatialColumn=\"NAME\" "
                                       "SpatialValue=\"&lt;frDB.&quot;IL&quot;&gt;\" AnalyticalValue=\"&lt;frDB.&quot;SATIS&quot;&gt;\" "
                                       "Projection=\"prMercator\"/><TfrxMapTileLayer Name=\"Karolar\"/></TfrxMapView>");
    TFrxDesignDocument doc;
    doc.Load(FrxLayout(FrxBand(QStringLiteral("TfrxReportTitle"), QStringLiteral("Baslik"), 0, 120, map)));
    TFrxLayout before;
    before.Load(doc.Save());
    std::vector<TFrxMapLayerModel> layers = FrxReadMapLayers(*doc.Object(QStringLiteral("Harita")));
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].File, QStringLiteral("/veri/il.shp"));
    EXPECT_EQ(layers[0].KeyValue, QStringLiteral("<frDB.\"IL\">"));
    // Writes back exactly what was read. The function still runs, so EditObject has to notice that
    // the object came out unchanged.
    doc.EditObject(QStringLiteral("Harita"), QStringLiteral("Harita"), [&](TFrxObject& o) { FrxWriteMapLayers(doc, o, layers); });
    EXPECT_FALSE(doc.CanUndo());   // nothing changed, nothing recorded

    layers[0].End = Qt::blue;
    // The writer takes the list as complete: a layer missing from it is removed from the map.
    layers.erase(layers.begin() + 1);
    doc.EditObject(QStringLiteral("Harita"), QStringLiteral("Harita"), [&](TFrxObject& o) { FrxWriteMapLayers(doc, o, layers); });
    QStringList diff = FrxCompareLayouts(*before.Root(), *doc.Layout().Root());
    std::sort(diff.begin(), diff.end());
    ASSERT_EQ(diff.size(), 2) << diff.join(QLatin1Char('\n')).toStdString();
    // 16711680 is 0xFF0000, blue in the high byte as in the chart stream. The start colour was not
    // changed and is not written.
    EXPECT_TRUE(diff[0].endsWith(QStringLiteral("TfrxMapFileLayer[Katman]@ColorRanges.EndColor: added \"16711680\""))) << diff[0].toStdString();
    EXPECT_TRUE(diff[1].endsWith(QStringLiteral("TfrxMapTileLayer[Karolar]: child removed"))) << diff[1].toStdString();
}

TEST(FrxDesignChart, TheChartEditorOpensOnADoubleClickAndItsEditIsOneUndoStep)
{
    TFrxDesignerOptions options;
    options.Fields[QStringLiteral("frDB")] = {QStringLiteral("URUN"), QStringLiteral("ADET")};
    TFrxDesigner w(QByteArray(), options);
    TFrxDesignDocument& doc = w.Document();
    // The palette places both.
    for (const char* caption : {"Grafik", "Harita"}) {
        bool found = false;
        for (QAction* a : w.findChildren<QAction*>())
            found = found || a->text() == QString::fromUtf8(caption);
        EXPECT_TRUE(found) << caption;
    }
    const QString name = PlaceChart(doc);
    const QByteArray placed = doc.Save();
    TFrxDesignCanvas* canvas = w.Canvas();
    const QPointF at = canvas->ObjectRect(doc.Object(name)).center();
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, canvas->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent handles the event before it returns, so the editor can be looked up at once. The
    // editor has to open without a modal loop of its own, as exec would block the test here.
    QCoreApplication::sendEvent(canvas, &dbl);
    auto* editor = w.findChild<QDialog*>(QStringLiteral("FrxChartEditor"));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_LE(editor->width(), 1280);
    EXPECT_LE(editor->height(), 800);
    EXPECT_LE(editor->minimumSizeHint().width(), 1280);
    EXPECT_LE(editor->minimumSizeHint().height(), 800);
    auto* title = Named<QPlainTextEdit>(editor, QStringLiteral("Grafik başlığı"));
    auto* source = Named<QComboBox>(editor, QStringLiteral("Veri kaynağı"));
    auto* dataset = Named<QComboBox>(editor, QStringLiteral("Veri kümesi"));
    auto* values = Named<QComboBox>(editor, QStringLiteral("Değerler"));
    auto* labels = Named<QComboBox>(editor, QStringLiteral("Etiketler"));
    auto* kind = Named<QComboBox>(editor, QStringLiteral("Seri türü"));
    auto* buttons = editor->findChild<QDialogButtonBox*>();
    ASSERT_TRUE(title && source && dataset && values && labels && kind && buttons);
    EXPECT_EQ(title->toPlainText(), QStringLiteral("Grafik"));
    title->setPlainText(QStringLiteral("İçecekler"));
    // Index 0 is the dataset source, as the false FixedData at the end shows. The dataset name has
    // to be set before the values are looked at, because the fields offered depend on it.
    source->setCurrentIndex(0);
    dataset->setEditText(QStringLiteral("frDB"));
    // The dataset's fields are offered for the values.
    EXPECT_GE(values->findText(QStringLiteral("frDB.\"ADET\"")), 0);
    // An operator with nothing after it. OK has to keep the dialog open and leave the document
    // alone, so that the entry can be corrected and accepted in the same dialog below.
    values->setEditText(QStringLiteral("frDB.\"ADET\" +"));
    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(editor->isVisible());   // refused: the value does not parse
    EXPECT_EQ(doc.Save(), placed);
    values->setEditText(QStringLiteral("frDB.\"ADET\""));
    labels->setEditText(QStringLiteral("frDB.\"URUN\""));
    kind->setCurrentIndex(kind->findText(QStringLiteral("Pasta")));
    buttons->button(QDialogButtonBox::Ok)->click();
    const TFrxChartModel m = FrxReadChartModel(*doc.Object(name));
    EXPECT_EQ(m.Title, QStringLiteral("İçecekler"));
    ASSERT_EQ(m.Series.size(), 1u);
    EXPECT_EQ(m.Series[0].Kind, QStringLiteral("TPieSeries"));
    EXPECT_FALSE(m.Series[0].FixedData);
    EXPECT_EQ(m.Series[0].DataSet, QStringLiteral("frDB"));
    EXPECT_EQ(m.Series[0].Values, QStringLiteral("frDB.\"ADET\""));
    doc.Undo();
    EXPECT_EQ(doc.Save(), placed);
}

TEST(FrxDesignMap, TheMapEditorOffersTheFilesColumnsAndWritesTheLayer)
{
    QTemporaryDir dir;
    const QString shp = dir.filePath(QStringLiteral("bolgeler.shp"));
    FrxWriteShapeFile(dir.filePath(QStringLiteral("bolgeler")));
    TFrxDesignerOptions options;
    options.Fields[QStringLiteral("frDB")] = {QStringLiteral("BOLGE"), QStringLiteral("SATIS")};
    TFrxDesigner w(QByteArray(), options);
    TFrxDesignDocument& doc = w.Document();
    const QString band = doc.AddBand(doc.Page(0), QStringLiteral("TfrxReportTitle"), 20);
    const QString name = doc.AddObject(band, QStringLiteral("TfrxMapView"), QRectF(0, 0, 300, 100));
    const QByteArray placed = doc.Save();
    QDialog* editor = w.EditContent();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->objectName(), QStringLiteral("FrxMapEditor"));
    EXPECT_LE(editor->minimumSizeHint().width(), 1280);
    EXPECT_LE(editor->minimumSizeHint().height(), 800);
    // A lambda called on the spot. Its two returns must have the same type, hence the cast: a bare
    // nullptr would not compile.
    auto* add = [editor] {
        for (QPushButton* b : editor->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Katman Ekle"))
                return b;
        return static_cast<QPushButton*>(nullptr);
    }();
    auto* file = Named<QLineEdit>(editor, QStringLiteral("Harita dosyası"));
    auto* dataset = Named<QComboBox>(editor, QStringLiteral("Veri kümesi"));
    auto* keyColumn = Named<QComboBox>(editor, QStringLiteral("Bölge sütunu"));
    auto* keyValue = Named<QComboBox>(editor, QStringLiteral("Bölge alanı"));
    auto* value = Named<QComboBox>(editor, QStringLiteral("Değer alanı"));
    auto* problem = Named<QLabel>(editor, QStringLiteral("Denetim sonucu"));
    auto* buttons = editor->findChild<QDialogButtonBox*>();
    ASSERT_TRUE(add && file && dataset && keyColumn && keyValue && value && problem && buttons);
    add->click();
    EXPECT_EQ(dataset->currentText(), QStringLiteral("frDB"));   // the first dataset to start with
    file->setText(dir.filePath(QStringLiteral("bolgeler.dbf")));
    // setText does not emit editingFinished, so the signal is emitted by hand to make the editor
    // take the path over.
    emit file->editingFinished();
    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(problem->text().contains(QStringLiteral("shapefile"))) << problem->text().toStdString();
    EXPECT_EQ(doc.Save(), placed);

    file->setText(shp);
    emit file->editingFinished();
    EXPECT_GE(keyColumn->findText(QStringLiteral("NAME")), 0);   // offered from the file's table
    EXPECT_GE(value->findText(QStringLiteral("frDB.\"SATIS\"")), 0);
    keyColumn->setEditText(QStringLiteral("NAME"));
    keyValue->setEditText(QStringLiteral("frDB.\"BOLGE\""));
    buttons->button(QDialogButtonBox::Ok)->click();
    // The region column and the region field are filled in, the value field is not. OK is refused
    // until the third one follows below.
    EXPECT_TRUE(problem->text().contains(QStringLiteral("hepsi gerekir"))) << problem->text().toStdString();
    value->setEditText(QStringLiteral("frDB.\"SATIS\""));
    buttons->button(QDialogButtonBox::Ok)->click();
    const std::vector<TFrxMapLayerModel> layers = FrxReadMapLayers(*doc.Object(name));
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].File, shp);
    EXPECT_EQ(layers[0].DataSet, QStringLiteral("frDB"));
    EXPECT_EQ(layers[0].KeyColumn, QStringLiteral("NAME"));
    EXPECT_EQ(layers[0].KeyValue, QStringLiteral("frDB.\"BOLGE\""));
    EXPECT_EQ(layers[0].Value, QStringLiteral("frDB.\"SATIS\""));
    // The added layer and the refused attempts lived in the dialog only, so a single undo leads
    // back to the map as placed.
    doc.Undo();
    EXPECT_EQ(doc.Save(), placed);
}
