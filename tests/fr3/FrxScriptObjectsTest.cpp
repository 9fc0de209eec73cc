// What a layout's script does to the report's own objects while the report runs: a
// memo's lines, an object's font, colour, frame and alignment, a band or page hidden,
// a picture loaded from beside the layout; and a member the report cannot carry out,
// told once where it is reached and skipped.
#include "FrxTestSupport.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

const QString kFrDB = QStringLiteral("DataSet=\"frDB\" DataSetName=\"frDB\"");

TFrxTestDataset Dishes()
{
    return TFrxTestDataset({QStringLiteral("AD"), QStringLiteral("ADET")},
                           {{QStringLiteral("Mercimek"), 2}, {QStringLiteral("Mantı"), 0}, {QStringLiteral("Künefe"), 7}});
}

// A title with the memo Yazi ("Başlık", its font as the designer writes it) whose
// OnBeforePrint runs `body`, over the rows of Dishes() in MasterData1 (memo Ad).
QByteArray DishLayout(const QString& body, const QString& dataEvent = QString(), const QString& globals = QString())
{
    const QString script = QStringLiteral("procedure BaslikOnBeforePrint(Sender: TfrxComponent);\nbegin\n%1\nend;\n"
                                          "procedure VeriOnBeforePrint(Sender: TfrxComponent);\nbegin\n%2\nend;\n%3begin\nend.")
                               .arg(body, dataEvent, globals);
    return FrxLayout(FrxBand(QStringLiteral("TfrxReportTitle"), QStringLiteral("Baslik"), 0, 60,
                             FrxMemo(QStringLiteral("Yazi"), QStringLiteral("Başlık"), 0, 0, 400, 60,
                                     QStringLiteral("Font.Name=\"Arial\" Font.Height=\"-13\" Font.Style=\"0\"")),
                             QStringLiteral("OnBeforePrint=\"BaslikOnBeforePrint\""))
                         + FrxBand(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 100, 20,
                                   FrxMemo(QStringLiteral("Ad"), QStringLiteral("[frDB.\"AD\"] x[frDB.\"ADET\"]"), 0, 0, 400, 18,
                                           QStringLiteral("Font.Name=\"Arial\" Font.Height=\"-13\" Font.Style=\"0\"")),
                                   kFrDB + QStringLiteral(" OnBeforePrint=\"VeriOnBeforePrint\"")),
                     QString(), QString(), FrxScriptAttribute(script));
}

// Prepares the layout over `ds` as frDB; the layouts here leave nothing to warn about.
void PrepareQuietly(TFrxReport& fr, TFrxTestDataset& ds, const QByteArray& layout)
{
    fr.LoadFromBytes(layout);
    fr.SetDataset(QStringLiteral("frDB"), &ds, TFrxDatasetOpen::Never);
    ASSERT_TRUE(fr.Prepare());
    EXPECT_TRUE(fr.Warnings().isEmpty()) << fr.Warnings().join(QLatin1Char('\n')).toStdString();
}

const TFrxPreparedObject* Printed(const TFrxReport& fr, const QString& text)
{
    for (const TFrxPreparedPage& p : fr.PreparedPages())
        for (const TFrxPreparedObject& o : p.Objects)
            if (o.Kind == TFrxPreparedObject::TKind::Text && o.Text == text)
                return &o;
    return nullptr;
}

QString PdfOf(const TFrxReport& fr, QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("r.pdf"));
    fr.Export(TFrxExportKind::Pdf, path);
    return FrxPdfText(path);
}

QString PdfFonts(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {path});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A memo's lines as a string list has them, changed in the event before it prints.
TEST(FrxScriptObjectsTest, AMemosLinesChangeAsAStringListsDo)
{
    const struct {
        const char* body;
        const char* printed;  // Yazi's text as printed, lines joined by |
    } cases[] = {
        {"Yazi.Lines.Add('Masa 5');\nYazi.Lines.Add(12)", "Başlık|Masa 5|12"},
        {"Yazi.Lines.Clear;\nYazi.Lines.Add('a');\nYazi.Memo.Add('b');\nYazi.Lines.Insert(0, 'önce');\nYazi.Lines.Insert(3, 'son')",
         "önce|a|b|son"},
        {"Yazi.Lines.Text := 'a' + #13#10 + 'b' + #13#10 + 'c';\nYazi.Lines.Delete(1);\nYazi.Lines[0] := Yazi.Lines[0] + '!';\n"
         "Yazi.Lines.Strings[1] := UpperCase(Yazi.Lines.Strings[1])",
         "a!|C"},
        {"Yazi.Lines.Add('x');\nYazi.Lines.Add(IntToStr(Yazi.Lines.Count) + '/' + IntToStr(Yazi.Lines.IndexOf('X')) + '/' + "
         "IntToStr(Yazi.Lines.IndexOf('yok')))",
         "Başlık|x|2/1/-1"},
        {"with Yazi do begin\n  Lines.Clear;\n  Lines.Add('içeride');\n  Lines[0] := Lines[0] + ' ' + IntToStr(Lines.Count)\nend", "içeride 1"},
        // Lines.Clear leaves no line, so Count counts from nothing.
        {"Yazi.Lines.Clear;\nif Yazi.Lines.Count = 0 then Yazi.Lines.Add('boş')", "boş"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        TFrxTestDataset ds = Dishes();
        TFrxReport fr;
        ASSERT_NO_FATAL_FAILURE(PrepareQuietly(fr, ds, DishLayout(QString::fromUtf8(c.body))));
        ASSERT_FALSE(FrxPageTexts(fr).isEmpty());
        const QString first = FrxPageTexts(fr)[0].value(0);
        EXPECT_EQ(first.split(QLatin1Char('\n')).join(QLatin1Char('|')).toStdString(), c.printed);
    }
    // A line that is not there is a fault with the script's line, as for a string list.
    TFrxTestDataset ds = Dishes();
    TFrxReport fr;
    fr.LoadFromBytes(DishLayout(QStringLiteral("Yazi.Lines.Clear;\nYazi.Lines.Delete(0)")));
    fr.SetDataset(QStringLiteral("frDB"), &ds, TFrxDatasetOpen::Never);
    try {
        fr.Prepare();
        ADD_FAILURE() << "no fault";
    } catch (const EFrxError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Betik satırı 4"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("sınırların dışında"))) << e.Message().toStdString();
    }
}

// The data band's event hides the rows of nothing ordered and sets the name of a large
// order in bold; the title's event lists lines. All of it shows in the PDF.
TEST(FrxScriptObjectsTest, AnEventsChangesShowOnThePrintedPage)
{
    TFrxTestDataset ds = Dishes();
    TFrxReport fr;
    ASSERT_NO_FATAL_FAILURE(PrepareQuietly(fr, ds,
                                           DishLayout(QStringLiteral("Yazi.Lines.Add('Mutfak fişi');\nYazi.Lines.Add('Masa 12')"),
                                                      QStringLiteral("MasterData1.Visible := <frDB.\"ADET\"> > 0;\n"
                                                                     "if <frDB.\"ADET\"> > 5 then Ad.Font.Style := [fsBold] else Ad.Font.Style := [];"))));
    QTemporaryDir dir;
    const QString text = PdfOf(fr, dir);
    EXPECT_TRUE(text.contains(QStringLiteral("Mutfak fişi"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Masa 12"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Mercimek x2"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Künefe x7"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Mantı"))) << text.toStdString();
    // Only Künefe is bold: the PDF carries a bold face, and the rows say which.
    EXPECT_TRUE(PdfFonts(dir.filePath(QStringLiteral("r.pdf"))).contains(QLatin1String("Bold"))) << PdfFonts(dir.filePath(QStringLiteral("r.pdf"))).toStdString();
    const TFrxPreparedObject* kunefe = Printed(fr, QStringLiteral("Künefe x7"));
    const TFrxPreparedObject* mercimek = Printed(fr, QStringLiteral("Mercimek x2"));
    ASSERT_TRUE(kunefe && mercimek);
    EXPECT_TRUE(kunefe->Style->Bold);
    EXPECT_FALSE(mercimek->Style->Bold);
    // The hidden row takes no room: Künefe stands right under Mercimek.
    EXPECT_NEAR(kunefe->Rect.top() - mercimek->Rect.top(), 20, 0.5);
}

// An event's Sender, a cast of it and a variable given an object stand for the object.
TEST(FrxScriptObjectsTest, SenderACastAndAVariableStandForTheObject)
{
    TFrxTestDataset ds = Dishes();
    TFrxReport fr;
    ASSERT_NO_FATAL_FAILURE(PrepareQuietly(
        fr, ds,
        DishLayout(QStringLiteral("M := Yazi;\nM.Lines.Add(Sender.Name);\nwith M do Lines.Add('ile');"),
                   QStringLiteral("TfrxMasterData(Sender).Visible := <frDB.\"ADET\"> > 0;\n"
                                  "if TfrxMasterData(Sender).Visible and (Sender.Height = 20) then M.Lines.Add(<frDB.\"AD\">);\n"
                                  "M := Ad;\nM.Font.Style := [];\nif <frDB.\"ADET\"> > 5 then TfrxMemoView(M).Font.Style := [fsBold];\n"
                                  "M := Yazi;"),
                   QStringLiteral("var M: TfrxMemoView;\n"))));
    // The title printed before the rows: its own lines only.
    EXPECT_EQ(FrxPageTexts(fr)[0].value(0).toStdString(), "Başlık\nBaslik\nile");
    EXPECT_EQ(fr.FindObject<TFrxMemoView>(QStringLiteral("Yazi"))->Text(), QStringLiteral("Başlık\r\nBaslik\r\nile\r\nMercimek\r\nKünefe"));
    const TFrxPreparedObject* kunefe = Printed(fr, QStringLiteral("Künefe x7"));
    const TFrxPreparedObject* mercimek = Printed(fr, QStringLiteral("Mercimek x2"));
    ASSERT_TRUE(kunefe && mercimek);
    EXPECT_TRUE(kunefe->Style->Bold);
    EXPECT_FALSE(mercimek->Style->Bold);
    EXPECT_FALSE(Printed(fr, QStringLiteral("Mantı x0")));
}

// An object's look set in its event, read back where the layout leaves it at its default.
TEST(FrxScriptObjectsTest, AnObjectsLookIsSetAndReadByTheScript)
{
    const struct {
        const char* body;
        std::function<void(const TFrxDrawStyle&, const QRectF&)> check;
    } cases[] = {
        // 9.75 pt from the layout's 13 px; the layouts keep whole pixels (18 px = 13.5 pt).
        {"Yazi.Font.Size := Yazi.Font.Size + 4", [](const TFrxDrawStyle& s, const QRectF&) { EXPECT_DOUBLE_EQ(s.FontSizePt, 13.5); }},
        {"Yazi.Font.Name := 'Courier New';\nYazi.Font.Color := clRed",
         [](const TFrxDrawStyle& s, const QRectF&) {
             EXPECT_EQ(s.FontFamily, QStringLiteral("Courier New"));
             EXPECT_EQ(s.FontColor, QColor(Qt::red));
         }},
        {"Yazi.Font.Style := Yazi.Font.Style or fsItalic or fsUnderline",
         [](const TFrxDrawStyle& s, const QRectF&) { EXPECT_TRUE(s.Italic && s.Underline && !s.Bold); }},
        {"if Yazi.Color = clNone then Yazi.Color := clYellow", [](const TFrxDrawStyle& s, const QRectF&) { EXPECT_EQ(s.Fill, QColor(Qt::yellow)); }},
        {"Yazi.FillColor := clBlue", [](const TFrxDrawStyle& s, const QRectF&) { EXPECT_EQ(s.Fill, QColor(Qt::blue)); }},
        {"Yazi.Frame.Typ := [ftLeft, ftBottom];\nYazi.Frame.Width := Yazi.Frame.Width * 3",
         [](const TFrxDrawStyle& s, const QRectF&) {
             EXPECT_EQ(s.Frame, 1 | 8);
             EXPECT_DOUBLE_EQ(s.FrameWidth, 3);
         }},
        {"if Yazi.HAlign = haLeft then Yazi.HAlign := haCenter;\nYazi.VAlign := vaBottom",
         [](const TFrxDrawStyle& s, const QRectF&) { EXPECT_EQ(s.Align, Qt::AlignHCenter | Qt::AlignBottom); }},
        {"Yazi.Left := Yazi.Left + 50;\nYazi.Width := 100;\nYazi.Height := Yazi.Height / 2",
         [](const TFrxDrawStyle&, const QRectF& r) {
             EXPECT_NEAR(r.width(), 100, 0.5);
             EXPECT_NEAR(r.height(), 30, 0.5);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        TFrxTestDataset ds = Dishes();
        TFrxReport fr;
        ASSERT_NO_FATAL_FAILURE(PrepareQuietly(fr, ds, DishLayout(QString::fromUtf8(c.body))));
        const TFrxPreparedObject* title = Printed(fr, QStringLiteral("Başlık"));
        ASSERT_TRUE(title);
        c.check(*title->Style, title->Rect);
    }
}

// A page the main block hides prints nothing; one the layout hides and the main block
// shows prints in its place, after Page1 and before Page3.
TEST(FrxScriptObjectsTest, APageTheScriptHidesOrShowsIsPrintedAsItSays)
{
    auto page = [](const char* name, const char* text, const QString& attrs) {
        return QStringLiteral("<TfrxReportPage Name=\"%1\" PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"10\" RightMargin=\"10\" "
                              "TopMargin=\"10\" BottomMargin=\"10\" %3>%2</TfrxReportPage>\n")
            .arg(QLatin1String(name),
                 FrxBand(QStringLiteral("TfrxReportTitle"), QStringLiteral("Baslik%1").arg(QLatin1String(name)), 0, 20,
                         FrxMemo(QStringLiteral("Yazi%1").arg(QLatin1String(name)), QString::fromUtf8(text))),
                 attrs);
    };
    const struct {
        const char* what;
        const char* page2;   // Page2's attributes
        const char* script;  // the main block's statements
        const char* pages;   // the pages' first texts, joined by |
    } cases[] = {
        {"as laid out", "", "", "İlk|Ek|Son"},
        {"hidden by the script", "", "if Page1.Visible then Page2.Visible := False;", "İlk|Son"},
        {"hidden by the layout", "Visible=\"False\"", "", "İlk|Son"},
        {"shown by the script", "Visible=\"False\"", "Page2.Visible := not Page2.Visible;", "İlk|Ek|Son"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray layout = FrxLayout(FrxBand(QStringLiteral("TfrxReportTitle"), QStringLiteral("Baslik"), 0, 20,
                                              FrxMemo(QStringLiteral("Yazi"), QStringLiteral("İlk"))),
                                      QString(), QString(), FrxScriptAttribute(QStringLiteral("begin\n  %1\nend.").arg(QLatin1String(c.script))));
        layout.replace("</TfrxReport>", (page("Page2", "Ek", QLatin1String(c.page2)) + page("Page3", "Son", QString())
                                         + QStringLiteral("</TfrxReport>")).toUtf8());
        TFrxReport fr;
        fr.LoadFromBytes(layout);
        ASSERT_TRUE(fr.Prepare());
        EXPECT_TRUE(fr.Warnings().isEmpty()) << fr.Warnings().join(QLatin1Char('\n')).toStdString();
        QStringList firsts;
        for (const QStringList& texts : FrxPageTexts(fr))
            firsts << texts.value(0);
        EXPECT_EQ(FrxJoin(firsts), c.pages);
        // The PDF has the pages the report has, nothing of a hidden one.
        QTemporaryDir dir;
        const QString text = PdfOf(fr, dir);
        EXPECT_EQ(text.contains(QStringLiteral("Ek")), QString::fromUtf8(c.pages).contains(QStringLiteral("Ek"))) << text.toStdString();
        EXPECT_EQ(text.count(QLatin1Char('\f')), firsts.size());
    }
}

// Members the report cannot carry out are told once each, with the object, the member
// and the line, where the script reaches them; the rest of the routine runs, row after
// row, and the report prints.
TEST(FrxScriptObjectsTest, AMemberTheReportCannotCarryOutIsToldOnceAndSkipped)
{
    TFrxTestDataset ds = Dishes();
    TFrxReport fr;
    QStringList told;
    fr.SetOnWarning([&](const QString& m) { told << m; });
    fr.LoadFromBytes(DishLayout(QString(), QStringLiteral("Ad.Lines.Sort;\n"
                                                          "frxDBDataset1.First;\n"
                                                          "Ad.Font.Style := [fsBold];\n"
                                                          "Ad.SetFocus();\n"
                                                          "Ad.Lines.Add('+');")));
    fr.SetDataset(QStringLiteral("frDB"), &ds, TFrxDatasetOpen::Never);
    EXPECT_TRUE(told.isEmpty()) << "reported when read: " << told.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(fr.Prepare());
    ASSERT_EQ(told.size(), 3) << told.join(QLatin1Char('\n')).toStdString();
    const struct {
        const char* line;
        const char* object;
        const char* member;
    } expected[] = {{"Betik satırı 7", "Ad.Lines nesnesinin", "Sort üyesi"},
                    {"Betik satırı 8", "frxDBDataset1 nesnesinin", "First üyesi"},
                    {"Betik satırı 10", "Ad nesnesinin", "SetFocus üyesi"}};
    for (qsizetype i = 0; i < 3; ++i) {
        EXPECT_TRUE(told[i].startsWith(QString::fromUtf8(expected[i].line))) << told[i].toStdString();
        EXPECT_TRUE(told[i].contains(QString::fromUtf8(expected[i].object))) << told[i].toStdString();
        EXPECT_TRUE(told[i].contains(QString::fromUtf8(expected[i].member))) << told[i].toStdString();
    }
    EXPECT_EQ(fr.Warnings(), told);
    // What follows each skipped call ran for every row: bold, and one '+' added a row.
    QTemporaryDir dir;
    const QString text = PdfOf(fr, dir);
    EXPECT_TRUE(text.contains(QStringLiteral("Mercimek x2"))) << text.toStdString();
    EXPECT_TRUE(PdfFonts(dir.filePath(QStringLiteral("r.pdf"))).contains(QLatin1String("Bold")));
    const TFrxPreparedObject* last = nullptr;
    for (const TFrxPreparedObject& o : fr.PreparedPages()[0].Objects)
        if (o.Text.startsWith(QStringLiteral("Künefe")))
            last = &o;
    ASSERT_TRUE(last);
    EXPECT_EQ(last->Text, QStringLiteral("Künefe x7\n+\n+\n+"));
    EXPECT_TRUE(last->Style->Bold);
    // A second run tells nothing new.
    ASSERT_TRUE(fr.Prepare());
    EXPECT_EQ(told.size(), 3);
}

// A picture the script loads comes from beside the layout only; any other path, or a
// file that is not there or no picture, is told and the report prints on.
TEST(FrxScriptObjectsTest, APictureIsLoadedFromBesideTheLayoutOnly)
{
    QTemporaryDir dir;
    QImage logo(8, 8, QImage::Format_RGB32);
    logo.fill(Qt::red);
    // The layout in Duzen/, its pictures in Duzen/Resimler/, another picture beside Duzen/.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Duzen/Resimler")));
    ASSERT_TRUE(logo.save(dir.filePath(QStringLiteral("Duzen/Resimler/logo.png"))));
    ASSERT_TRUE(logo.save(dir.filePath(QStringLiteral("disarida.png"))));
    {
        QFile bozuk(dir.filePath(QStringLiteral("Duzen/Resimler/bozuk.png")));
        ASSERT_TRUE(bozuk.open(QIODevice::WriteOnly));
        bozuk.write("resim değil");
    }
    const QString picture = QStringLiteral("<TfrxPictureView Name=\"Logo\" Left=\"0\" Top=\"20\" Width=\"40\" Height=\"40\"/>");
    const struct {
        const char* call;
        bool loads;
        const char* why;  // in the warning when it does not
    } cases[] = {
        {"Logo.LoadFromFile('Resimler/logo.png')", true, ""},
        {"Logo.Picture.LoadFromFile('Resimler\\logo.png')", true, ""},
        {"Logo.LoadFromFile('Resimler/yok.png')", false, "resim dosyası bulunamadı"},
        {"Logo.LoadFromFile('Resimler/bozuk.png')", false, "okunabilen bir resim değil"},
        {"Logo.LoadFromFile('../disarida.png')", false, "klasörünün dışında"},
        {"Logo.LoadFromFile('/etc/hostname')", false, "klasörüne göre bir yolla"},
        {"Logo.LoadFromFile('C:\\Logo\\logo.bmp')", false, "klasörüne göre bir yolla"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        const QString script = QStringLiteral("procedure BaslikOnBeforePrint(Sender: TfrxComponent);\nbegin\n  %1;\n  Yazi.Text := 'sonra';\nend;\nbegin\nend.")
                                   .arg(QString::fromUtf8(c.call));
        const QByteArray layout = FrxLayout(FrxBand(QStringLiteral("TfrxReportTitle"), QStringLiteral("Baslik"), 0, 80,
                                                    FrxMemo(QStringLiteral("Yazi"), QStringLiteral("önce")) + picture,
                                                    QStringLiteral("OnBeforePrint=\"BaslikOnBeforePrint\"")),
                                            QString(), QString(), FrxScriptAttribute(script));
        const QString file = dir.filePath(QStringLiteral("Duzen/rapor.fr3"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(layout);
        f.close();
        TFrxReport fr;
        fr.LoadFromFile(file);
        ASSERT_TRUE(fr.Prepare());
        bool drawn = false;
        for (const TFrxPreparedObject& o : fr.PreparedPages()[0].Objects)
            drawn = drawn || (o.Kind == TFrxPreparedObject::TKind::Picture && !o.Image.isNull() && o.Image.pixelColor(0, 0) == QColor(Qt::red));
        EXPECT_EQ(drawn, c.loads);
        EXPECT_TRUE(FrxPageTexts(fr)[0].contains(QStringLiteral("sonra")));
        if (c.loads) {
            EXPECT_TRUE(fr.Warnings().isEmpty()) << fr.Warnings().join(QLatin1Char('\n')).toStdString();
        } else {
            ASSERT_EQ(fr.Warnings().size(), 1) << fr.Warnings().join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(fr.Warnings()[0].contains(QLatin1String("Logo.LoadFromFile"))) << fr.Warnings()[0].toStdString();
            EXPECT_TRUE(fr.Warnings()[0].contains(QString::fromUtf8(c.why))) << fr.Warnings()[0].toStdString();
        }
    }
    // A layout not read from a file has no folder to load from.
    TFrxReport fr;
    fr.LoadFromBytes(FrxLayout(picture, QString(), QString(), FrxScriptAttribute(QStringLiteral("begin\n  Logo.LoadFromFile('logo.png');\nend."))));
    ASSERT_TRUE(fr.Prepare());
    ASSERT_EQ(fr.Warnings().size(), 1);
    EXPECT_TRUE(fr.Warnings()[0].contains(QStringLiteral("dosyadan açılmadı"))) << fr.Warnings()[0].toStdString();
}

} // namespace
