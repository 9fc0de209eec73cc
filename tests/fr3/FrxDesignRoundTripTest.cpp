// Opening a layout in the designer and saving it keeps the layout: the saved XML,
// read by a plain XML reader, is the same tree as the original (elements in order,
// attributes by name, text), and a change touches only what changed. The layouts are
// every layout written in the program's and the tests' sources, and hand-written ones
// with elements and attributes no part of the program knows. Layouts the tests build
// at run time are checked as they are read (FrxRoundTripCheck.h).
#include "FrxDesignDocument.h"
#include "FrxRoundTripCheck.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <map>
#include <memory>
#include <vector>

namespace {

// Every layout the tests of this program read is checked too.
const bool kWatched = FrxWatchLayoutsRead();

struct TLayoutSource {
    QString Where;
    QByteArray Bytes;
};

// Every raw string literal in the sources that holds a whole layout.
std::vector<TLayoutSource> LayoutsInSources()
{
    const QDir root(QStringLiteral(ORDIVEX_TEST_SUPPORT_DIR "/../.."));
    static const QRegularExpression literal(QStringLiteral(R"re(R"(\w*)\((.*?)\)\1")re"),
                                            QRegularExpression::DotMatchesEverythingOption);
    std::vector<TLayoutSource> found;
    for (const char* folder : {"tests", "reports", "app", "scanner", "platform/fr3"}) {
        QDirIterator it(root.filePath(QLatin1String(folder)), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(f.readAll());
            for (auto m = literal.globalMatch(text); m.hasNext();) {
                const auto match = m.next();
                const QString body = match.captured(2);
                if (!body.contains(QLatin1String("<TfrxReport")) || !body.contains(QLatin1String("</TfrxReport>")))
                    continue;
                const QByteArray bytes = body.toUtf8();
                TFrxLayout probe;
                try {
                    probe.Load(bytes);
                } catch (const EFrxError&) {
                    continue;   // a piece put together with other text at run time
                }
                const int line = int(text.left(match.capturedStart()).count(QLatin1Char('\n'))) + 1;
                found.push_back({root.relativeFilePath(path) + QLatin1Char(':') + QString::number(line), bytes});
            }
        }
    }
    return found;
}

const char* const kUnknownParts = R"FR3(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.0" Future.Option="7" ScriptText.Text="begin&#13;&#10;end.">
  <Datasets><item DataSetName="frDB" Extra="x"/></Datasets>
  <PluginSettings Mode="2"><Entry Key="a" Value="&lt;b&gt;"/><Entry Key="c" Value=""/><Note Lang="tr">Kasa notu &amp; açıklama</Note></PluginSettings>
  <TfrxDataPage Name="Data" Height="1000" Width="1000"/>
  <TfrxReportPage Name="Page1" PaperWidth="80" PaperHeight="200" Watermark.Kind="wmText">
    <TfrxMasterData Name="MasterData1" Height="20" Top="20" Width="300" DataSetName="frDB" Unknown.Band="yes">
      <TfrxMemoView Name="Memo1" Left="4" Top="2" Width="100" Height="16" Text="[frDB.&quot;ADI&quot;]" Cloud.Tag="1"/>
      <TfrxGaugeView Name="Gauge1" Left="120" Top="2" Width="40" Height="16" Needle="3"><Scale Min="0" Max="10"/></TfrxGaugeView>
    </TfrxMasterData>
    <TfrxUnknownBand Name="Odd1" Height="10" Top="60" Width="300"/>
  </TfrxReportPage>
</TfrxReport>
)FR3";

TEST(FrxDesignRoundTrip, EveryLayoutInTheSourcesSavesAsTheSameTree)
{
    const std::vector<TLayoutSource> layouts = LayoutsInSources();
    ASSERT_FALSE(layouts.empty()) << "the layouts of the sources were not found";
    for (const TLayoutSource& l : layouts) {
        TFrxDesignDocument doc;
        doc.Load(l.Bytes);
        EXPECT_EQ(FrxXmlDifferences(l.Bytes, doc.Save()), QStringList()) << l.Where.toStdString();
        EXPECT_FALSE(doc.Modified()) << l.Where.toStdString();
    }
}

TEST(FrxDesignRoundTrip, UnknownElementsAndAttributesAreKept)
{
    TFrxDesignDocument doc;
    doc.Load(kUnknownParts);
    const QByteArray saved = doc.Save();
    EXPECT_EQ(FrxXmlDifferences(kUnknownParts, saved), QStringList());
    // And again through a second designer.
    TFrxDesignDocument again;
    again.Load(saved);
    EXPECT_EQ(FrxXmlDifferences(kUnknownParts, again.Save()), QStringList());
}

// One property changed on one object: that attribute, and nothing else, differs.
TEST(FrxDesignRoundTrip, ChangingOnePropertyChangesOnlyThat)
{
    std::vector<TLayoutSource> layouts = LayoutsInSources();
    layouts.push_back({QStringLiteral("unknown parts"), kUnknownParts});
    int changed = 0;
    for (const TLayoutSource& l : layouts) {
        TFrxDesignDocument doc;
        doc.Load(l.Bytes);
        TFrxObject* target = nullptr;
        for (TFrxObject* o : doc.Layout().Root()->AllObjects())
            if (o->IsView() && !o->Name().isEmpty()) {
                target = o;
                break;
            }
        if (!target)
            continue;
        const QString name = target->Name();
        doc.SetProperty({name}, QStringLiteral("Left"), QString::number(target->Left() + 7.5));
        const QStringList diff = FrxXmlDifferences(l.Bytes, doc.Save());
        ASSERT_EQ(diff.size(), 1) << l.Where.toStdString() << ": " << diff.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(diff.front().endsWith(QLatin1Char('[') + name + QStringLiteral("]@Left changed"))
                    || diff.front().endsWith(QLatin1Char('[') + name + QStringLiteral("]@Left added")))
            << diff.front().toStdString();
        ++changed;
        // Undone, the layout is the original tree again.
        doc.Undo();
        EXPECT_EQ(FrxXmlDifferences(l.Bytes, doc.Save()), QStringList()) << l.Where.toStdString();
    }
    EXPECT_GT(changed, 0);
}

TEST(FrxDesignRoundTrip, CompareLayoutsNamesWhatDiffers)
{
    TFrxLayout a, b;
    a.Load(kUnknownParts);
    b.Load(kUnknownParts);
    EXPECT_EQ(FrxCompareLayouts(*a.Root(), *b.Root()), QStringList());
    b.FindObject(QStringLiteral("Memo1"))->SetProp(QStringLiteral("Font.Color"), QStringLiteral("255"));
    b.RemoveObject(QStringLiteral("Gauge1"));
    const QStringList d = FrxCompareLayouts(*a.Root(), *b.Root());
    ASSERT_EQ(d.size(), 2) << d.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(d[0].contains(QLatin1String("TfrxMemoView[Memo1]@Font.Color: added"))) << d[0].toStdString();
    EXPECT_TRUE(d[1].contains(QLatin1String("TfrxGaugeView[Gauge1]: child removed"))) << d[1].toStdString();
}

} // namespace
