// Check boxes printed from a boolean field, an expression or their own Checked property,
// read back as pictures by Pillow: from the PDF (rendered by pdftoppm) and from the
// engine's own picture export. A ticked box has its mark in its colour and style, an
// unticked one is empty (or shows its unticked mark), and the frame is drawn.
#include "FrxCheckBox.h"
#include "FrxTestSupport.h"
#include "FrxDesignDocument.h"
#include "PythonServer.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Per box (x y w h in picture pixels): the marked pixels of the box's inside (the frame
// left out) by quadrant, in the middle strip and in the upper left corner, and those in
// the mark's colour.
const char* const kMarks = R"(
import sys, json
from PIL import Image
im = Image.open(sys.argv[1]).convert('RGB')
out = []
for spec in sys.argv[2:]:
    x, y, w, h = [float(v) for v in spec.split(',')]
    q = {'ul': 0, 'ur': 0, 'll': 0, 'lr': 0, 'mid': 0, 'corner': 0, 'red': 0, 'frame': 0}
    for py in range(int(y + h * 0.15), int(y + h * 0.85)):
        for px in range(int(x + w * 0.15), int(x + w * 0.85)):
            r, g, b = im.getpixel((px, py))
            if r + g + b > 600:
                continue
            fx, fy = (px - x) / w, (py - y) / h
            q[('u' if fy < 0.5 else 'l') + ('l' if fx < 0.5 else 'r')] += 1
            if abs(fy - 0.5) < 0.12:
                q['mid'] += 1
            if fx < 0.4 and fy < 0.4:
                q['corner'] += 1
            if r > 150 and g < 110 and b < 110:
                q['red'] += 1
    # the frame: dark pixels on the box's left edge
    for py in range(int(y + 2), int(y + h - 2)):
        for px in range(int(x) - 1, int(x) + 2):
            r, g, b = im.getpixel((px, py))
            if r + g + b < 300:
                q['frame'] += 1
                break
    out.append(q)
print(json.dumps({'boxes': out}))
)";

const QString kFrDB = QStringLiteral("DataSet=\"frDB\" DataSetName=\"frDB\"");

QString CheckBox(const QString& name, double left, const QString& attrs)
{
    return QStringLiteral("<TfrxCheckBoxView Name=\"%1\" Left=\"%2\" Top=\"4\" Width=\"24\" Height=\"24\" Frame.Typ=\"15\" %3/>")
        .arg(name)
        .arg(left)
        .arg(attrs);
}

class FrxCheckBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Per row: the field's box (red cross), an expression's box (a tick for the
        // rows that are not active, a minus for the others) and a box that is never ticked.
        const QString boxes =
            CheckBox(QStringLiteral("Alan"), 0, kFrDB + QStringLiteral(" DataField=\"AKTIF\" CheckStyle=\"csCross\" CheckColor=\"255\""))
            + CheckBox(QStringLiteral("Ifade"), 100,
                       QStringLiteral("Expression=\"(&lt;frDB.&quot;AD&quot;&gt; = 'Şiş') or (&lt;frDB.&quot;AD&quot;&gt; = 'Künefe')\" "
                                      "CheckStyle=\"csCheck\" UncheckStyle=\"usMinus\""))
            + CheckBox(QStringLiteral("Sabit"), 200, QStringLiteral("Checked=\"False\""))
            + FrxMemo(QStringLiteral("Ad"), QStringLiteral("[frDB.\"AD\"]"), 300, 8, 200, 18);
        fr.LoadFromBytes(FrxLayout(FrxBand(QStringLiteral("TfrxMasterData"), QStringLiteral("Veri"), 0, 32, boxes, kFrDB)));
        fr.SetDataset(QStringLiteral("frDB"), &data, TFrxDatasetOpen::Never);
        ASSERT_TRUE(fr.Prepare());
        EXPECT_TRUE(fr.Warnings().isEmpty()) << fr.Warnings().join(QLatin1Char('\n')).toStdString();
    }

    // The boxes of the first page, row by row, as Pillow reads them from the picture
    // (scale: picture pixels per layout pixel).
    QJsonArray Read(const QString& png, double scale)
    {
        QStringList specs;
        for (const TFrxPreparedObject& o : fr.PreparedPages()[0].Objects)
            if (o.Kind == TFrxPreparedObject::TKind::Picture)
                specs << QStringLiteral("%1,%2,%3,%4")
                             .arg(o.Rect.left() * scale)
                             .arg(o.Rect.top() * scale)
                             .arg(o.Rect.width() * scale)
                             .arg(o.Rect.height() * scale);
        EXPECT_EQ(specs.size(), 3 * 4);
        QProcess p;
        p.start(PythonWithModule(QStringLiteral("PIL"), QStringLiteral("python3-pil")),
                QStringList{QStringLiteral("-c"), QString::fromUtf8(kMarks), png} + specs);
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object()[QStringLiteral("boxes")].toArray();
    }

    void ExpectMarks(const QJsonArray& boxes)
    {
        ASSERT_EQ(boxes.size(), 12);
        const bool active[] = {true, false, true, false};
        for (int row = 0; row < 4; ++row) {
            SCOPED_TRACE("row " + std::to_string(row + 1));
            const QJsonObject field = boxes[row * 3].toObject(), expr = boxes[row * 3 + 1].toObject(),
                              never = boxes[row * 3 + 2].toObject();
            auto total = [](const QJsonObject& q) {
                return q[QStringLiteral("ul")].toInt() + q[QStringLiteral("ur")].toInt() + q[QStringLiteral("ll")].toInt()
                       + q[QStringLiteral("lr")].toInt();
            };
            for (const QJsonObject& q : {field, expr, never})
                EXPECT_GT(q[QStringLiteral("frame")].toInt(), 10) << "the frame is drawn";
            if (active[row]) {
                // A cross in every quadrant, in the check colour.
                for (const char* part : {"ul", "ur", "ll", "lr", "corner"})
                    EXPECT_GT(field[QLatin1String(part)].toInt(), 4) << part;
                EXPECT_GT(field[QStringLiteral("red")].toInt(), total(field) / 2);
                // The expression is false: a minus, across the middle only.
                EXPECT_GT(expr[QStringLiteral("mid")].toInt(), 10);
                EXPECT_EQ(expr[QStringLiteral("mid")].toInt(), total(expr));
            } else {
                EXPECT_EQ(total(field), 0) << "an unticked box stays empty";
                // A tick: none in the upper left corner (where a cross is), black.
                EXPECT_GT(total(expr), 20);
                EXPECT_EQ(expr[QStringLiteral("corner")].toInt(), 0);
                EXPECT_GT(expr[QStringLiteral("ur")].toInt(), 4);
                EXPECT_EQ(expr[QStringLiteral("red")].toInt(), 0);
            }
            EXPECT_EQ(total(never), 0);
        }
    }

    TFrxTestDataset data{{QStringLiteral("AD"), QStringLiteral("AKTIF")},
                         {{QStringLiteral("Çay"), true}, {QStringLiteral("Şiş"), false}, {QStringLiteral("Ayran"), 1},
                          {QStringLiteral("Künefe"), QStringLiteral("False")}}};
    TFrxReport fr;
    QTemporaryDir dir;
};

TEST_F(FrxCheckBoxTest, PdfShowsTheMarksOfTickedBoxesOnly)
{
    const QString pdf = dir.filePath(QStringLiteral("kutular.pdf"));
    fr.Export(TFrxExportKind::Pdf, pdf);
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("192"), QStringLiteral("-png"),
                                              QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("pdf"))});
    ASSERT_TRUE(render.waitForFinished(120000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    ExpectMarks(Read(dir.filePath(QStringLiteral("pdf.png")), 2));
    // The rows' texts are there beside the boxes.
    EXPECT_TRUE(FrxPdfText(pdf).contains(QStringLiteral("Künefe")));
}

TEST_F(FrxCheckBoxTest, PictureExportShowsTheSameMarks)
{
    const QStringList files = fr.Export(TFrxExportKind::Png, dir.filePath(QStringLiteral("kutular.png")));
    ASSERT_EQ(files.size(), 1);
    ExpectMarks(Read(files[0], 1));
}

TEST(FrxCheckBoxValueTest, WhatTicksABox)
{
    const struct {
        QVariant Value;
        bool Ticked;
    } cases[] = {{true, true},           {false, false},           {1, true},
                 {0, false},             {2.5, true},              {QVariant(), false},
                 {QStringLiteral(""), false}, {QStringLiteral("True"), true}, {QStringLiteral("false"), false},
                 {QStringLiteral("E"), true}, {QStringLiteral("Hayır"), false}, {QStringLiteral("1"), true}};
    for (const auto& c : cases)
        EXPECT_EQ(FrxCheckBoxValue(c.Value), c.Ticked) << c.Value.toString().toStdString();
    EXPECT_THROW(FrxCheckBoxValue(QStringLiteral("belki")), EFrxError);
}

// A field that is neither true nor false stops the report with the box's name.
TEST(FrxCheckBoxErrorTest, UnreadableValueNamesTheBox)
{
    TFrxTestDataset data({QStringLiteral("AKTIF")}, {{QStringLiteral("belki")}});
    TFrxReport fr;
    fr.LoadFromBytes(FrxLayout(FrxBand(QStringLiteral("TfrxMasterData"), QStringLiteral("Veri"), 0, 32,
                                       CheckBox(QStringLiteral("Kutu"), 0, kFrDB + QStringLiteral(" DataField=\"AKTIF\"")), kFrDB)));
    fr.SetDataset(QStringLiteral("frDB"), &data, TFrxDatasetOpen::Never);
    try {
        fr.Prepare();
        FAIL() << "prepared";
    } catch (const EFrxError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Kutu:"))) << e.Message().toStdString();
    }
}

// The designer places a box, its properties are edited, and the layout it saves
// prints the box and reads back the same.
TEST(FrxCheckBoxDesignTest, PlacedEditedAndRoundTripped)
{
    TFrxDesignDocument doc;
    doc.Load(FrxLayout(FrxBand(QStringLiteral("TfrxMasterData"), QStringLiteral("Veri"), 0, 32, QString(), kFrDB)));
    const QString name = doc.AddObject(QStringLiteral("Veri"), QStringLiteral("TfrxCheckBoxView"), QRectF(10, 4, 20, 20));
    doc.SetProperties({name}, {{QStringLiteral("DataSetName"), QStringLiteral("frDB")},
                               {QStringLiteral("DataField"), QStringLiteral("AKTIF")},
                               {QStringLiteral("CheckStyle"), QStringLiteral("csPlus")}});
    const QByteArray saved = doc.Save();
    TFrxLayout again;
    again.Load(saved);
    EXPECT_TRUE(FrxCompareLayouts(*doc.Layout().Root(), *again.Root()).isEmpty());
    EXPECT_EQ(again.FindObject(name)->Prop(QStringLiteral("CheckStyle")), QStringLiteral("csPlus"));

    TFrxTestDataset data({QStringLiteral("AKTIF")}, {{true}, {false}});
    TFrxReport fr;
    fr.LoadFromBytes(saved);
    fr.SetDataset(QStringLiteral("frDB"), &data, TFrxDatasetOpen::Never);
    ASSERT_TRUE(fr.Prepare());
    QList<bool> ticks;
    for (const TFrxPreparedObject& o : fr.PreparedPages()[0].Objects)
        if (o.Name == name) {
            ticks << o.Value.toBool();
            EXPECT_EQ(o.Image.isNull(), !o.Value.toBool()) << "a mark only in the ticked box";
        }
    EXPECT_EQ(ticks, QList<bool>({true, false}));
}

} // namespace
