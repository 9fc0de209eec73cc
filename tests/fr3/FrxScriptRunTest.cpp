// What a layout's script sees while the report runs: each event once per printed row,
// a fresh start for the final pass of a two-pass report, the statements authors write,
// and the report going on over what it cannot print, with a word about it.
#include "FrxTestSupport.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>

#include <functional>

#include <gtest/gtest.h>

namespace {

QString Band(const char* cls, const char* name, double top, double height, const QString& children, const QString& attrs = QString())
{
    // The class and object names pass through QLatin1String, so keep them to plain ASCII. Turkish
    // letters belong in the children, texts and attributes, which are QStrings.
    return FrxBand(QLatin1String(cls), QLatin1String(name), top, height, children, attrs);
}

QString Memo(const char* name, const QString& text, const QString& attrs = QString(), double top = 0)
{
    // Each memo made here starts at the left edge, 400 wide and 18 high. Two memos in one band
    // therefore need different `top` values, or a direct FrxMemo call with its own left position.
    return FrxMemo(QLatin1String(name), text, 0, top, 400, 18, attrs);
}

// The name here must be the one the tests pass to SetDataset and write in expressions such as
// <frDB."TUTAR">.
const QString kFrDB = QStringLiteral("DataSet=\"frDB\" DataSetName=\"frDB\"");

// Rows of amounts with kuruş, enough for several A4 pages of 20 px rows.
TFrxTestDataset Amounts(int rows)
{
    std::vector<QVariantList> data;
    // Row 1 holds 107.25 and row 140 holds 1115. Every amount is a multiple of 0.25, which a
    // double stores exactly, so neither the order of adding nor halving a row can bring a rounding
    // difference into the totals compared later.
    for (int i = 1; i <= rows; ++i)
        data.push_back({i, 100.0 + i * 7.25});
    return TFrxTestDataset({QStringLiteral("NO"), QStringLiteral("TUTAR")}, std::move(data));
}

// The numbers a PDF shows after a label ("Betik: 1.234,50").
QString PdfValue(const QString& pdfText, const QString& label)
{
    // The value ends at the first whitespace, so "Betik: 85.557,50 Adet: 140" gives only
    // "85.557,50" for Betik. The label is escaped because it is matched as plain text, and the
    // first match in the PDF wins.
    const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral(":\\s*(\\S+)"));
    const auto m = re.match(pdfText);
    // A label that is not in the text gives an empty string, so two missing labels compare as
    // equal. Callers therefore check one of the two against a literal amount first.
    return m.hasMatch() ? m.captured(1) : QString();
}

// 140 rows of amounts over several pages, the script's SatirOnBeforePrint called for
// each printed row and the summary's memos at 0, 20 and 40; with [TotalPages#] in the
// footer (`twoPass`) the report is laid out twice. `before` is called before it
// prepares. The PDF's text.
QString TotalsPdf(const QString& script, const QStringList& summary, bool twoPass, const std::function<void(TFrxReport&)>& before = {})
{
    // Only the footer differs between the two modes: it is the mention of [TotalPages#] that makes
    // the engine lay the report out twice.
    const QString footer = twoPass ? QStringLiteral("Sayfa [Page#] / [TotalPages#]") : QStringLiteral("Sayfa [Page#]");
    // The summary band is 60 high and the memos are placed 20 apart, so it has room for three
    // lines. Make the band taller before passing more.
    QString memos;
    for (qsizetype i = 0; i < summary.size(); ++i)
        memos += FrxMemo(QStringLiteral("Ozet%1").arg(i), summary[i], 0, 20.0 * i, 400, 18);
    // The event hangs on the memo Satir, not on the band, and the second memo of the row has no
    // event. The band name MasterData1 is also used inside kEngineSum, so the two must be renamed
    // together.
    const QByteArray layout = FrxLayout(
        Band("TfrxMasterData", "MasterData1", 40, 20,
             Memo("Satir", QStringLiteral("[frDB.\"NO\"] [frDB.\"TUTAR\"]"), QStringLiteral("OnBeforePrint=\"SatirOnBeforePrint\""))
                 + FrxMemo(QStringLiteral("Not"), QStringLiteral("uzun satır"), 420, 0, 200, 19),
             kFrDB)
            + Band("TfrxReportSummary", "Ozet", 80, 60, memos) + Band("TfrxPageFooter", "Alt", 200, 20, Memo("Sayfa", footer)),
        QString(), QString(), FrxScriptAttribute(script));
    // The report is given a pointer to this dataset. Declared before the report, it is destroyed
    // after it.
    TFrxTestDataset ds = Amounts(140);
    TFrxReport fr;
    fr.LoadFromBytes(layout);
    fr.SetDataset(QStringLiteral("frDB"), &ds, TFrxDatasetOpen::Never);
    // The hook runs once the layout and dataset are in place but before Prepare, so a function
    // registered there is known when the row events fire. The default argument is an empty
    // std::function, which would throw if called, hence the test.
    if (before)
        before(fr);
    // These checks are EXPECT and not ASSERT because a fatal gtest assertion returns without a
    // value, which does not compile in a function that returns a QString.
    EXPECT_TRUE(fr.Prepare());
    // The rows alone take 140 * 20 = 2800 px. Without several pages no row would meet a page end,
    // and the totals would prove nothing about rows that are laid out again.
    EXPECT_GE(fr.PageCount(), 3);
    EXPECT_TRUE(fr.Warnings().isEmpty()) << fr.Warnings().join(QLatin1Char('\n')).toStdString();
    // The directory and the PDF in it are deleted when the function returns, so the text is read
    // out before that.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    fr.Export(TFrxExportKind::Pdf, pdf);
    const QString text = FrxPdfText(pdf);
    if (twoPass) {
        // The first page can show the full page count only if the printed pages come from the pass
        // that already knew it.
        EXPECT_TRUE(text.contains(QStringLiteral("Sayfa 1 / %1").arg(fr.PageCount()))) << text.toStdString();
    }
    return text;
}

// The engine's own sum over the same rows, formatted with the same mask as the script's total so
// that the two can be compared as text.
const QString kEngineSum = QStringLiteral("Motor: [FormatFloat('#,##0.00', SUM(<frDB.\"TUTAR\">, MasterData1))]");

// A running total in a memo's OnBeforePrint against the engine's own SUM, with and
// without [TotalPages#] (which lays the report out twice). Rows cross page ends, so a
// row laid out again on the next page must not be counted again.
TEST(FrxScriptRunTest, ScriptTotalsMatchTheEnginesSumOverPagesAndPasses)
{
    // The main block sets both totals to zero, and it has to run again before the final pass:
    // without that a two-pass report would show 280 rows and twice the amount. Kaydet hands the
    // pass flag out to the test on each event.
    const QString script = QStringLiteral(
        "var Toplam: Extended;\n    Sayac: Integer;\n"
        "procedure SatirOnBeforePrint(Sender: TfrxComponent);\n"
        "begin\n  Toplam := Toplam + <frDB.\"TUTAR\">;\n  Sayac := Sayac + 1;\n"
        "  Kaydet(Engine.FinalPass);\nend;\n"
        "begin\n  Toplam := 0;\n  Sayac := 0;\nend.");
    for (const bool twoPass : {false, true}) {
        SCOPED_TRACE(twoPass ? "two passes" : "one pass");
        // The registered function writes into this list by reference. The report lives only inside
        // TotalsPdf, so the list outlives it.
        QList<bool> passes;
        const QString text = TotalsPdf(script,
                                       {QStringLiteral("Betik: [FormatFloat('#,##0.00', Toplam)]"), kEngineSum, QStringLiteral("Adet: [Sayac]")},
                                       twoPass, [&](TFrxReport& fr) {
                                           fr.RegisterFunction(QStringLiteral("Kaydet"), [&](const QVariantList& a) {
                                               // value(0) gives an invalid QVariant when there is
                                               // no argument, which reads as false, where an index
                                               // would go out of range.
                                               passes << a.value(0).toBool();
                                               return QVariant();
                                           });
                                       });
        // One event per row and pass; the final pass is told apart.
        EXPECT_EQ(passes.count(true), 140);
        // With one pass, that pass already counts as the final one, so no event may report false.
        EXPECT_EQ(passes.count(false), twoPass ? 140 : 0);
        // 140 * 100 + 7.25 * (140 * 141 / 2) = 14000 + 71557.50 = 85557.50, shown with Turkish
        // separators. The literal also keeps the next line from passing on two empty strings.
        EXPECT_EQ(PdfValue(text, QStringLiteral("Motor")), QStringLiteral("85.557,50"));
        EXPECT_EQ(PdfValue(text, QStringLiteral("Betik")), PdfValue(text, QStringLiteral("Motor"))) << text.toStdString();
        EXPECT_EQ(PdfValue(text, QStringLiteral("Adet")), QStringLiteral("140"));
    }
}

// Changes made by the script last from row to row but must not leak from the first pass into the
// final one. If they did, the printed row 1 would already read "sonra" and lack its note. The
// counter must restart too, or the final pass would count 5 to 8 and change nothing.
TEST(FrxScriptRunTest, TheFinalPassStartsFromTheObjectsAsTheLayoutHasThem)
{
    // The third row hides a note and the second changes a label, for the rest of the pass.
    const QString script = QStringLiteral(
        "var Sayac: Integer;\n"
        "procedure AnaOnBeforePrint(Sender: TfrxComponent);\nbegin\n  Inc(Sayac);\n"
        "  if Sayac = 2 then Etiket.Text := 'sonra';\n  if Sayac = 3 then Notu.Visible := False;\nend;\n"
        "begin\n  Sayac := 0;\nend.");
    for (const bool twoPass : {false, true}) {
        SCOPED_TRACE(twoPass ? "two passes" : "one pass");
        // Here the event is on the band and runs before the band's memos are printed, so the row
        // that changes the label already shows the new text.
        const QByteArray layout = FrxLayout(
            Band("TfrxMasterData", "Ana", 40, 20,
                 FrxMemo(QStringLiteral("Etiket"), QStringLiteral("ilk"), 0, 0, 100) + FrxMemo(QStringLiteral("Satir"), QStringLiteral("satır [Line#]"), 120, 0, 150)
                     + FrxMemo(QStringLiteral("Notu"), QStringLiteral("not [Line#]"), 300, 0, 150),
                 kFrDB + QStringLiteral(" OnBeforePrint=\"AnaOnBeforePrint\""))
                + Band("TfrxPageFooter", "Alt", 200, 20, Memo("Sayfa", twoPass ? QStringLiteral("[Page#] / [TotalPages#]") : QStringLiteral("[Page#]"))),
            QString(), QString(), FrxScriptAttribute(script));
        TFrxTestDataset ds = Amounts(4);
        TFrxReport fr;
        fr.LoadFromBytes(layout);
        fr.SetDataset(QStringLiteral("frDB"), &ds, TFrxDatasetOpen::Never);
        ASSERT_TRUE(fr.Prepare());
        EXPECT_TRUE(fr.Warnings().isEmpty()) << fr.Warnings().join(QLatin1Char('\n')).toStdString();
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
        fr.Export(TFrxExportKind::Pdf, pdf);
        QStringList lines = FrxPdfText(pdf).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The three memos of a row stand in separate columns; simplified() reduces whatever
        // spacing the PDF text has between them to single spaces.
        for (QString& l : lines)
            l = l.simplified();
        // Keeps the row lines, which all contain "satır", and drops the page footer.
        lines.removeIf([](const QString& l) { return !l.contains(QLatin1String("sat")); });
        // Row 2 still has its note, since hiding starts at row 3, and the label stays changed to
        // the end.
        EXPECT_EQ(lines.join(QLatin1Char('|')).toStdString(), "ilk satır 1 not 1|sonra satır 2 not 2|sonra satır 3|sonra satır 4");
    }
}

TEST(FrxScriptRunTest, ANullDateFormatsEmptyAndIsReportedOnce)
{
    // The literal angle brackets around each expression make an empty result visible as "<>", so
    // it can be told from a memo that printed nothing at all.
    const QByteArray layout = FrxLayout(Band(
        "TfrxMasterData", "MasterData1", 40, 20,
        Memo("Tarih", QStringLiteral("<[FormatDateTime('dd.mm.yyyy', <frDB.\"TARIH\">)]> <[DateToStr(<frDB.\"TARIH\">)]>")), kFrDB));
    // Two of the four dates are null and each passes through two functions. That makes four null
    // conversions, for which only two warnings are expected, one per function.
    TFrxTestDataset ds({QStringLiteral("TARIH")}, {{QDate(2024, 3, 5)}, {QVariant()}, {QVariant()}, {QDate(2024, 3, 7)}});
    TFrxReport fr;
    fr.LoadFromBytes(layout);
    fr.SetDataset(QStringLiteral("frDB"), &ds, TFrxDatasetOpen::Never);
    ASSERT_TRUE(fr.Prepare());
    EXPECT_EQ(FrxJoin(FrxPageTexts(fr)[0]), "<05.03.2024> <05.03.2024>|<> <>|<> <>|<07.03.2024> <07.03.2024>");
    // Once per function and object, with the object's name, however many rows.
    ASSERT_EQ(fr.Warnings().size(), 2) << fr.Warnings().join(QLatin1Char('\n')).toStdString();
    for (const QString& w : fr.Warnings())
        EXPECT_TRUE(w.startsWith(QLatin1String("Tarih: ")) && w.contains(QLatin1String("NULL"))) << w.toStdString();
}

// Each thing the engine cannot print is named in the warnings, once, and the rest of
// the report prints.
TEST(FrxScriptRunTest, WhatCannotBePrintedIsNamedOnce)
{
    const struct {
        // Used for the trace, and also by the loop below: a text starting with "an object of a
        // band" puts the body inside the title band. Rewording that case would move its object out
        // onto the page.
        const char* what;
        QString body;        // on the page, next to a band that prints
        QString reportExtra; // beside the pages
        const char* name;    // in the warning
    } cases[] = {
        {"an object of a band no view", QStringLiteral("<TfrxGaugeObject Name=\"Gosterge1\" Left=\"0\" Top=\"0\" Width=\"50\" Height=\"50\"/>"), {},
         "Gosterge1"},
        {"an unknown band with its memos",
         QStringLiteral("<TfrxVerticalBand Name=\"Dikey1\" Left=\"0\" Top=\"300\" Width=\"50\" Height=\"50\">%1</TfrxVerticalBand>")
             .arg(Memo("Gizli", QStringLiteral("gizli"))),
         {}, "Dikey1"},
        {"a dialog page nobody is there to answer", {}, QStringLiteral("<TfrxDialogPage Name=\"Dialog1\"><TfrxButtonControl Name=\"Tamam\"/></TfrxDialogPage>"),
         "Dialog1"},
        {"a picture that does not decode",
         QStringLiteral("<TfrxPictureView Name=\"Resim1\" Left=\"0\" Top=\"400\" Width=\"50\" Height=\"50\" Picture.PropData=\"0A0B0C0D0E\"/>"),
         {}, "Resim1"},
        {"an unclosed bracket", Band("TfrxReportSummary", "Ozet", 100, 20, Memo("Acik", QStringLiteral("Toplam [SUM(1"))), {}, "Acik"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The title is the part that must still print in each case. For the object placed inside
        // it, the band is rebuilt 60 high to hold the object's 50.
        QString body = Band("TfrxReportTitle", "Baslik", 0, 20, Memo("Yazi", QStringLiteral("Başlık")));
        // Objects of a band go into the title band.
        if (QString(c.what).startsWith(QLatin1String("an object of a band")))
            body = Band("TfrxReportTitle", "Baslik", 0, 60, Memo("Yazi", QStringLiteral("Başlık")) + c.body);
        else
            body += c.body;
        TFrxReport fr;
        QStringList told;
        // Set before loading, so that warnings given while the layout is read are counted together
        // with those from Prepare.
        fr.SetOnWarning([&](const QString& m) { told << m; });
        fr.LoadFromBytes(FrxLayout(body, QString(), c.reportExtra));
        ASSERT_TRUE(fr.Prepare());
        ASSERT_TRUE(fr.Prepare());  // told once, not once a run
        // Exactly one: for the unknown band this also means its memo gets no warning of its own.
        // ASSERT stops here on an empty list, before told[0] is read.
        ASSERT_EQ(told.size(), 1) << told.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(told[0].contains(QLatin1String(c.name))) << told[0].toStdString();
        EXPECT_TRUE(FrxPageTexts(fr)[0].contains(QStringLiteral("Başlık")));
        // Only the unknown band has this text, and its memo must be dropped along with it.
        EXPECT_FALSE(FrxPageTexts(fr)[0].contains(QStringLiteral("gizli")));
    }
}

// The statements layout authors write, each run over the report's names.
TEST(FrxScriptRunTest, LoopsCaseWithTryAndRoutinesRun)
{
    // Fakt returns through Result and Sinif by assigning to its own name, so both Pascal ways are
    // covered. Sinif rounds first, which is why 7.4 becomes 7 and falls in 3..9.
    const char* const routines =
        "function Fakt(N: Integer): Integer;\n"
        "begin if N <= 1 then Result := 1 else Result := N * Fakt(N - 1); end;\n"
        "function Sinif(X: Extended): String;\n"
        "begin\n  case Round(X) of\n    0: Sinif := 'sıfır';\n    1, 2: Sinif := 'az';\n    3..9: Sinif := 'orta';\n"
        "  else\n    Sinif := 'çok';\n  end;\nend;\n"
        "procedure Ekle(var Hedef: String; Parca: String);\nbegin Hedef := Hedef + Parca; end;\n";
    // Some results by hand: downto adds 9, 7 and 5, skips the even numbers and breaks at 3, giving
    // "975". The repeat loop gains 4 - 1 = 3 a turn and stops at 12. Delete takes the 8 characters
    // from position 4 of 'Çay bardağı', counting from 1 and in letters, not UTF-8 bytes. One month
    // after 31 January 2024 is clamped to 29 February, and that 31 January is a Wednesday, day 4
    // when Sunday is 1.
    const struct {
        const char* what;
        const char* body;     // the main block's statements; the result in Sonuc
        // Compared as text below, so a case fixes the value but not its numeric type.
        QVariant expected;
    } cases[] = {
        {"for to, with a local var block", "var i: Integer; begin Sonuc := 0; for i := 1 to 10 do Sonuc := Sonuc + i; end.", 55},
        {"for downto, break and continue",
         "var i: Integer; begin Sonuc := ''; for i := 9 downto 1 do begin if i mod 2 = 0 then continue; if i < 4 then break; "
         "Sonuc := Sonuc + IntToStr(i); end; end.",
         QStringLiteral("975")},
        {"while", "var n: Integer; begin n := 1; while n < 1000 do n := n * 3; Sonuc := n; end.", 2187},
        {"repeat until", "var n: Integer; begin n := 0; repeat Inc(n, 4); Dec(n); until n >= 10; Sonuc := n; end.", 12},
        {"case with values, lists, ranges and else",
         "begin Sonuc := Sinif(0) + ',' + Sinif(2) + ',' + Sinif(7.4) + ',' + Sinif(12); end.", QStringLiteral("sıfır,az,orta,çok")},
        {"case over texts", "begin case 'b' of 'a': Sonuc := 1; 'b': Sonuc := 2; end; end.", 2},
        {"recursive function with a parameter", "begin Sonuc := Fakt(6); end.", 720},
        {"try except goes on after a fault", "begin try Sonuc := StrToInt('on'); except Sonuc := -1; end; end.", -1},
        {"try finally", "begin Sonuc := 'a'; try Sonuc := Sonuc + 'b'; finally Sonuc := Sonuc + 'c'; end; end.", QStringLiteral("abc")},
        {"Delete and Insert change the variable",
         "var s: String; begin s := 'Çay bardağı'; Delete(s, 4, 8); Insert('lar', s, 4); Sonuc := s; end.", QStringLiteral("Çaylar")},
        {"text routines",
         "begin Sonuc := TrimRight(' a ') + '|' + StringReplace('a-b-c', '-', '/', [rfReplaceAll]) + '|' + IntToStr(CompareText('ışık', 'IŞIK')) "
         "+ '|' + UpperCase(Copy('istanbul', 1, 3)); end.",
         QStringLiteral(" a|a/b/c|0|İST")},
        {"date routines",
         "var d: TDateTime; begin d := EncodeDate(2024, 1, 31); Sonuc := FormatDateTime('dd.mm.yyyy', IncMonth(d, 1)) + ' ' + "
         "IntToStr(DayOfWeek(d)) + ' ' + IntToStr(DaysInMonth(2024, 2)) + ' ' + IntToStr(YearOf(StrToDate('05.03.2023'))); end.",
         QStringLiteral("29.02.2024 4 29 2023")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TFrxReport fr;
        QStringList told;
        fr.SetOnWarning([&](const QString& m) { told << m; });
        // The routines contain "<" and quotes-sensitive XML text, so they are escaped to fit in an
        // attribute. The layout has no pages; loading it checks that the routines alone raise no
        // warning.
        fr.LoadFromBytes(FrxLayout(QString(), QString(), QString(),
                                   QStringLiteral("ScriptText.Text=\"%1\"").arg(QString::fromUtf8(routines).toHtmlEscaped())));
        ASSERT_TRUE(told.isEmpty()) << told.join(QLatin1Char('\n')).toStdString();
        // The routines are passed again in front of the body, so the script that runs is complete
        // in itself. Sonuc is the name whose value comes back.
        const QVariant got = fr.RunScript(QString::fromUtf8(routines) + QString::fromUtf8(c.body), QStringLiteral("Sonuc"));
        EXPECT_EQ(got.toString().toStdString(), c.expected.toString().toStdString());
    }
}

TEST(FrxScriptRunTest, WithReachesTheObjectsProperties)
{
    // The second memo lies below the first and is not named in the script. It shows that `with`
    // changes only its own object.
    const QByteArray layout = FrxLayout(Band("TfrxReportTitle", "Baslik", 0, 40, Memo("Yetkili", QStringLiteral("?")) + Memo("Diger", QStringLiteral("kalır"), QString(), 20)),
                                        QString(), QString(),
                                        QStringLiteral("ScriptText.Text=\"%1\"")
                                            .arg(QStringLiteral("procedure BaslikOnBeforePrint(Sender: TfrxComponent);\n"
                                                                "begin\n  with Yetkili do\n  begin\n    Text := 'Ayşe ' + Text;\n"
                                                                "    Font.Color := clRed;\n  end;\nend;\nbegin\nend.")
                                                     .toHtmlEscaped()));
    TFrxReport fr;
    // The Band helper's attribute argument is not used here; the event is added by text
    // replacement. This relies on the layout spelling the name exactly this way. If nothing
    // matched, the event would not run and the "?" would print unchanged.
    fr.LoadFromBytes(QString::fromUtf8(layout).replace(QStringLiteral("Name=\"Baslik\""), QStringLiteral("Name=\"Baslik\" OnBeforePrint=\"BaslikOnBeforePrint\"")).toUtf8());
    ASSERT_TRUE(fr.Prepare());
    EXPECT_TRUE(fr.Warnings().isEmpty()) << fr.Warnings().join(QLatin1Char('\n')).toStdString();
    // Inside `with`, both uses of Text mean the memo's own property: the old "?" is read and then
    // written back behind the new prefix.
    EXPECT_EQ(FrxJoin(FrxPageTexts(fr)[0]), "Ayşe ?|kalır");
    // clRed is $0000FF, with red in the lowest byte, so it is kept as decimal 255. The change is
    // still on the object after Prepare.
    EXPECT_EQ(fr.FindObject(QStringLiteral("Yetkili"))->Prop(QStringLiteral("Font.Color")), QStringLiteral("255"));
}

// Objects made by the script keep totals per row; they start again for the final pass
// of a two-pass report, and a row laid out again on the next page is not counted twice.
TEST(FrxScriptRunTest, AClassKeepsTheReportsTotals)
{
    // Both variables are declared as TSayac, but Indirimli holds a TYarim, so halving happens only
    // if the virtual call reaches the override. Its inherited call does the adding and counting,
    // which is why both objects count every row. The main block creates the objects, so running it
    // again gives the final pass new ones that start from zero.
    const QString script = QStringLiteral(
        "type\n"
        "  TSayac = class\n  private\n    FToplam: Extended;\n    FAdet: Integer;\n"
        "  public\n    procedure Ekle(Tutar: Extended); virtual;\n"
        "    property Toplam: Extended read FToplam;\n    property Adet: Integer read FAdet;\n  end;\n"
        "  TYarim = class(TSayac)\n    procedure Ekle(Tutar: Extended); override;\n  end;\n"
        "procedure TSayac.Ekle(Tutar: Extended);\nbegin\n  FToplam := FToplam + Tutar;\n  Inc(FAdet);\nend;\n"
        "procedure TYarim.Ekle(Tutar: Extended);\nbegin\n  inherited Ekle(Tutar / 2);\nend;\n"
        "var Genel: TSayac;\n    Indirimli: TSayac;\n"
        "procedure SatirOnBeforePrint(Sender: TfrxComponent);\n"
        "begin\n  Genel.Ekle(<frDB.\"TUTAR\">);\n  Indirimli.Ekle(<frDB.\"TUTAR\">);\nend;\n"
        "function Yazi(S: TSayac): String;\nbegin\n  Result := FormatFloat('#,##0.00', S.Toplam) + ' Adet: ' + IntToStr(S.Adet);\nend;\n"
        "begin\n  Genel := TSayac.Create;\n  Indirimli := TYarim.Create;\nend.");
    for (const bool twoPass : {false, true}) {
        SCOPED_TRACE(twoPass ? "two passes" : "one pass");
        // Yazi is a script function called from a memo expression with an object as its argument.
        // It reads the private fields through the properties.
        const QString text = TotalsPdf(script, {QStringLiteral("Betik: [Yazi(Genel)]"), QStringLiteral("Yarisi: [Yazi(Indirimli)]"), kEngineSum}, twoPass);
        EXPECT_EQ(PdfValue(text, QStringLiteral("Motor")), QStringLiteral("85.557,50"));
        EXPECT_EQ(PdfValue(text, QStringLiteral("Betik")), PdfValue(text, QStringLiteral("Motor"))) << text.toStdString();
        // Half of 85557.50. Were the base method called instead, this would equal the full sum.
        EXPECT_EQ(PdfValue(text, QStringLiteral("Yarisi")), QStringLiteral("42.778,75")) << text.toStdString();
        // One match for each object; a row counted twice, or totals kept from the first pass,
        // would change the number.
        EXPECT_EQ(text.count(QStringLiteral("Adet: 140")), 2) << text.toStdString();
    }
}

} // namespace
