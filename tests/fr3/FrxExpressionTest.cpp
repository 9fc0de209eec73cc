// The expression evaluator, display formats and the script subset of the report engine.
#include "FrxTestSupport.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

// Feeds expressions, display formats and small scripts to the report engine and compares what
// comes back with fixed texts and values. The expression fixture loads a layout with a band, a
// memo and variables and binds a one-row dataset, so a name can resolve to a field, variable,
// function or object. Format cases call Apply on hand-built formats and need no report. Scripts
// take two routes: embedded in a layout, where procedures are called by name, or run alone through
// RunScript, which returns the variable named by its second argument. Faults must arrive as
// EFrxError, and their messages are matched by fragment.
class FrxExpressionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The variables are themselves expressions. Iki uses Bir, which is listed after it, so the
        // order of the list must not matter. Dongu refers to itself: the layout still has to load,
        // and the fault shows only when Dongu is evaluated.
        fr.LoadFromBytes(FrxLayout(FrxBand(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 0, 20,
                                           FrxMemo(QStringLiteral("Memo1"), QStringLiteral("x")), QStringLiteral("DataSetName=\"frDB\"")),
                                   QString(),
                                   QStringLiteral("<Variables><item Name=\"Baslik\" Value=\"'Satış ' + 'Listesi'\"/>"
                                                  "<item Name=\"Iki\" Value=\"Bir + 1\"/><item Name=\"Bir\" Value=\"1\"/>"
                                                  "<item Name=\"Dongu\" Value=\"Dongu + 1\"/></Variables>")));
        fr.SetDataset(QStringLiteral("frDB"), &ds);
        // Puts the dataset on its only row, because these tests read fields without a Prepare that
        // would walk the rows.
        ds.First();
    }

    // Declared before fr, so it is destroyed after the report that was given its address. The leap
    // day makes TARIH + 1 cross into March.
    TFrxTestDataset ds{{QStringLiteral("ADI"), QStringLiteral("TUTAR"), QStringLiteral("ADET"), QStringLiteral("TARIH")},
                       {{QStringLiteral("Çay"), 12.5, 3, QDate(2024, 2, 29)}}};
    TFrxReport fr;
};

TEST_F(FrxExpressionTest, EvaluatesTheLanguageOfTheLayouts)
{
    fr.SetVariable(QStringLiteral("Donem"), 7);
    // Registered in one case and called in another, as yaziyla(123) and AKTIFSUBEID, so function
    // names must match without regard to case. The second call also has no parentheses.
    fr.RegisterFunction(QStringLiteral("Yaziyla"), [](const QVariantList& a) { return QVariant(QStringLiteral("yazı:%1").arg(a.value(0).toString())); });
    fr.RegisterFunction(QStringLiteral("AktifSubeID"), [](const QVariantList&) { return QVariant(5); });
    // Some rows pin one rule among several plausible ones. -7 mod 3 is -1, as the remainder takes
    // the dividend's sign. 5 and 3 works on bits: 101 and 011 give 1. Round goes to the even
    // neighbour, so 2 + 4 = 6, where rounding halves up would give 7. 0.001 rounds to zero under
    // '#,##0.00' and therefore takes the third section, Sıfır. In the last row the left side is
    // false, so the division by zero on the right must not raise.
    const QList<QPair<QString, QString>> cases = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"7 div 2", "3"},
        {"7 mod 2", "1"},
        {"-7 mod 3", "-1"},
        {"7 / 2", "3,5"},
        {"'a' + 'b' + #65", "abA"},
        {"'It''s'", "It's"},
        {"$FF", "255"},
        {"1 < 2", "True"},
        {"not (1 = 1) or (2 >= 3)", "False"},
        {"(1 = 1) and ('a' <> 'b')", "True"},
        {"5 and 3", "1"},
        {"IIF(<frDB.\"TUTAR\"> > 10, 'büyük', 'küçük')", "büyük"},
        {"[frDB.\"ADI\"]", "Çay"},
        {"frDB.\"ADI\" + ' ' + IntToStr(<frDB.\"ADET\">)", "Çay 3"},
        {"<frDB.\"TUTAR\"> * <frDB.\"ADET\">", "37,5"},
        {"<frDB.ADET> mod 2 = 1", "True"},
        {"FormatFloat('#,##0.00', 1234567.891)", "1.234.567,89"},
        {"FormatFloat('0.##', 2.5)", "2,5"},
        {"FormatFloat('#,##0.00;(#,##0.00);Sıfır', -1234.5)", "(1.234,50)"},
        {"FormatFloat('#,##0.00;(#,##0.00);Sıfır', 0.001)", "Sıfır"},
        {"Format('%2.2n TL', 1234.5)", "1.234,50 TL"},
        {"Format('%5d|', 42)", "   42|"},
        {"FormatDateTime('dd.mm.yyyy hh:nn', <frDB.\"TARIH\">)", "29.02.2024 00:00"},
        {"FormatDateTime('d mmmm yyyy, dddd', <frDB.\"TARIH\">)", "29 Şubat 2024, Perşembe"},
        {"<frDB.\"TARIH\"> + 1", "01.03.2024"},
        {"Copy('Kasa fişi', 6, 4)", "fişi"},
        {"Length(UpperCase('ıi'))", "2"},
        {"UpperCase('ıi')", "Iİ"},
        {"Pos('ş', 'Kasa fişi')", "8"},
        {"Trim('  x ')", "x"},
        {"Round(2.5) + Round(3.5)", "6"},
        {"Trunc(-2.7)", "-2"},
        {"Baslik", "Satış Listesi"},
        {"Iki * 10", "20"},
        {"Donem + 1", "8"},
        {"yaziyla(123)", "yazı:123"},
        {"AKTIFSUBEID", "5"},
        {"Get('Donem')", "7"},
        {"MasterData1.Dataset.RecordCount", "1"},
        {"frDB.RecordCount", "1"},
        {"Memo1.Text", "x"},
        {"3 in [1, 2, 3]", "True"},
        {"(0 <> 0) and (1 / 0 > 1)", "False"},
    };
    for (const auto& [expr, expected] : cases) {
        // The cases share one assertion, so the trace is what tells which expression failed.
        SCOPED_TRACE(expr.toStdString());
        QString got;
        try {
            // The value is compared as text made with the report's format settings, so a row
            // checks type and formatting together: 7 / 2 must read 3,5 and a comparison must read
            // True.
            got = FrxValueToText(fr.Evaluate(expr), fr.FormatSettings());
        } catch (const EFrxError& e) {
            // An error becomes the actual text: the row fails showing the message, and the rows
            // after it still run.
            got = QStringLiteral("error: ") + e.Message();
        }
        EXPECT_EQ(got, expected);
    }
}

TEST_F(FrxExpressionTest, FaultsAreErrorsThatSayWhat)
{
    // Each expected text is a fragment of the message. 'a' - 1 is a type fault although + joins
    // texts. Dongu has to be noticed as circular instead of recursing without end. SUM over a band
    // is refused here because it has a meaning only while the report is being prepared.
    const QList<QPair<QString, QString>> cases = {
        {"1 / 0", "Sıfıra bölme"},
        {"5 div 0", "Sıfıra bölme"},
        {"Nereden", "Tanımsız değişken"},
        {"frDB.\"YOK\"", "\"YOK\" alanı yok"},
        {"Bilinmez(1)", "Bilinmeyen işlev"},
        {"1 +", "Değer bekleniyor"},
        {"(1 + 2", "')' bekleniyor"},
        {"'açık", "Kapatılmamış metin"},
        {"Dongu", "kendine başvuruyor"},
        {"'a' - 1", "Tür uyuşmazlığı"},
        {"SUM(<frDB.\"TUTAR\">, MasterData1)", "yalnızca rapor hazırlanırken bir bandın metin nesnesinde"},
    };
    for (const auto& [expr, expected] : cases) {
        SCOPED_TRACE(expr.toStdString());
        try {
            fr.Evaluate(expr);
            // Reached only when Evaluate returned a value; without it such a row would pass
            // unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const EFrxError& e) {
            EXPECT_TRUE(e.Message().contains(expected)) << e.Message().toStdString();
        }
    }
}

TEST_F(FrxExpressionTest, UndefinedNamesGoToTheCallbackInTheirOwnCase)
{
    QStringList asked;
    // The return value decides, not the content: true means the name was answered, false leaves it
    // undefined and the evaluation throws.
    fr.SetOnGetValue([&](const QString& name, QVariant& value) {
        asked << name;
        if (name == QLatin1String("USER")) {
            value = QStringLiteral("ahmet");
            return true;
        }
        if (name == QLatin1String("ReportFilterText") || name == QStringLiteral("FirmaUnvanı")) {
            // Answered with a null text: the name expands to nothing instead of counting as
            // undefined.
            value = QString();
            return true;
        }
        return false;
    });
    EXPECT_EQ(fr.ExpandText(QStringLiteral("Kullanıcı: [USER][ReportFilterText][FirmaUnvanı]")), QStringLiteral("Kullanıcı: ahmet"));
    // The comparison with USER above is exact, so User is declined. That proves the callback
    // receives the name as written, and that the earlier answer for USER is not reused for it.
    EXPECT_THROW(fr.Evaluate(QStringLiteral("User")), EFrxError);
    // The full list also fixes the order and that each name was asked for once.
    EXPECT_EQ(FrxJoin(asked), FrxJoin(QStringList{QStringLiteral("USER"), QStringLiteral("ReportFilterText"), QStringLiteral("FirmaUnvanı"),
                                  QStringLiteral("User")}));
}

TEST(FrxFormatTest, DisplayFormatsOfMemos)
{
    TFrxFormatSettings fs;
    // A null separator leaves the choice to the format settings; a given one overrides them. The
    // first two rows below format the same number both ways.
    auto numeric = [](const char* f, QChar dec = QChar(), QChar thou = QChar()) {
        TFrxDisplayFormat d;
        d.Kind = TFrxDisplayFormat::Numeric;
        d.FormatStr = QLatin1String(f);
        d.DecimalSeparator = dec;
        d.ThousandSeparator = thou;
        return d;
    };
    TFrxDisplayFormat date;
    // MM after the hour means minutes: 14:07:09 on 6 May must give 14:07, not 14:05.
    date.Kind = TFrxDisplayFormat::DateTime;
    date.FormatStr = QStringLiteral("HH:MM");
    // With no format text the value's own type decides: a QDate prints the date alone, a QDateTime
    // adds the time.
    TFrxDisplayFormat dateOnly;
    dateOnly.Kind = TFrxDisplayFormat::DateTime;
    TFrxDisplayFormat boolean;
    boolean.Kind = TFrxDisplayFormat::Boolean;
    // The text for false comes first, the one for true second.
    boolean.FormatStr = QStringLiteral("Hayır,Evet");
    const QDateTime dt(QDate(2024, 5, 6), QTime(14, 7, 9));
    // Halves round away from zero here, unlike the Round function: 0.125 gives 0,13 and 1234.5
    // gives 1.235. 1.005 must give 1,01 although the nearest double lies slightly below it, so
    // rounding the raw binary value is not enough. -0.004 rounds to zero and loses its sign,
    // 999.995 carries into a new thousands group, %d cuts 42.9 to 42, and a text under a numeric
    // format passes unchanged.
    const QList<std::tuple<TFrxDisplayFormat, QVariant, QString>> cases = {
        {numeric("%2.2n"), 1234567.456, "1.234.567,46"},
        {numeric("%2.2n", QLatin1Char('.'), QLatin1Char(',')), 1234567.456, "1,234,567.46"},
        {numeric("%2.0n"), 1234.5, "1.235"},
        {numeric("%2.2f"), -0.004, "0,00"},
        {numeric("%2.2f"), 0.125, "0,13"},
        {numeric("%2.2n"), 999.995, "1.000,00"},
        {numeric("0.00"), 1.005, "1,01"},
        {numeric("###,###.###"), 1234.5, "1.234,5"},
        {numeric("#,##0.00"), -5, "-5,00"},
        {numeric("%g"), 0.5, "0,5"},
        {numeric("%d"), 42.9, "42"},
        {numeric("%2.2n"), QStringLiteral("metin"), "metin"},
        {date, dt, "14:07"},
        {dateOnly, QDate(2024, 5, 6), "06.05.2024"},
        {dateOnly, dt, "06.05.2024 14:07:09"},
        {boolean, true, "Evet"},
        {boolean, false, "Hayır"},
    };
    for (const auto& [fmt, value, expected] : cases) {
        SCOPED_TRACE((fmt.FormatStr + QLatin1Char(' ') + value.toString()).toStdString());
        EXPECT_EQ(fmt.Apply(value, fs), expected);
    }
}

// Holds a report whose layout has one memo, Yetkili, one variable, Toplam, and the script given to
// Load. Warnings are collected so that tests can count them.
class FrxScriptTest : public ::testing::Test {
protected:
    void Load(const QString& script)
    {
        // Must be set before loading, since a script part that cannot be run is reported during
        // the load.
        fr.SetOnWarning([this](const QString& m) { warnings << m; });
        // The script travels in an XML attribute. Markup characters are escaped first and line
        // breaks replaced second; in the other order the ampersands of the line break references
        // would be escaped too. Raw line breaks would be read as spaces, which would let a //
        // comment swallow the rest of the script and spoil line numbers in warnings.
        fr.LoadFromBytes(FrxLayout(FrxMemo(QStringLiteral("Yetkili"), QStringLiteral("?")), QString(),
                                   QStringLiteral("<Variables><item Name=\"Toplam\" Value=\"0\"/></Variables>"),
                                   QStringLiteral("ScriptText.Text=\"%1\"")
                                       .arg(script.toHtmlEscaped().replace(QLatin1String("\n"), QLatin1String("&#13;&#10;")))));
    }
    TFrxReport fr;
    QStringList warnings;
};

TEST_F(FrxScriptTest, ProceduresAssignVariablesAndPropertiesAndCallFunctions)
{
    QVariantList mailArgs;
    fr.RegisterFunction(QStringLiteral("SetMailExportInfo"), [&](const QVariantList& a) {
        mailArgs = a;
        return QVariant();
    });
    Load(QStringLiteral("var Sayac: Integer;\n"
                        "function Kare(X: Integer): Integer;\nbegin\n  Result := X * X;\nend;\n\n"
                        "procedure OnAfterPrint(Sender: TfrxComponent);\n"
                        "var S: String;\n"
                        "begin\n"
                        "  { a comment } S := 'a@b.com'; // another\n"
                        "  if Toplam > 10 then\n"
                        "    Yetkili.Text := 'büyük'\n"
                        "  else begin\n"
                        "    Yetkili.Text := 'küçük';\n"
                        "    Yetkili.Font.Color := clRed;\n"
                        "  end;\n"
                        "  Toplam := Kare(Toplam);\n"
                        "  SetMailExportInfo(S, 'Konu', '.', Sender);\n"
                        "  if Toplam > 100 then exit;\n"
                        "  Yetkili.Visible := False;\n"
                        "end;\n\n"
                        "begin\n  Sayac := 1;\nend."));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    // Asked in lower case on purpose: procedure names ignore case.
    EXPECT_TRUE(fr.HasProcedure(QStringLiteral("onafterprint")));
    fr.SetVariable(QStringLiteral("Toplam"), 5);
    // With Toplam at 5 the else branch runs: the memo gets küçük and the red font. Kare then makes
    // Toplam 25, which is not above 100, so exit is skipped and the memo is hidden.
    ASSERT_TRUE(fr.CallProcedure(QStringLiteral("OnAfterPrint"), {QStringLiteral("fr")}));
    auto* memo = fr.FindObject<TFrxMemoView>(QStringLiteral("Yetkili"));
    EXPECT_EQ(memo->Text(), QStringLiteral("küçük"));
    // clRed is stored as its number, red being the low byte of the colour.
    EXPECT_EQ(memo->Prop(QStringLiteral("Font.Color")), QStringLiteral("255"));
    EXPECT_FALSE(memo->Visible());
    EXPECT_EQ(fr.Variable(QStringLiteral("Toplam")).toInt(), 25);
    EXPECT_EQ(mailArgs, (QVariantList{QStringLiteral("a@b.com"), QStringLiteral("Konu"), QStringLiteral("."), QStringLiteral("fr")}));

    // The first call hid the memo. It has to be visible again, or the check after the second call
    // could not show that exit was taken.
    memo->SetVisible(true);
    // 11 is above 10, so the text becomes büyük; 11 * 11 = 121 is above 100, so exit leaves before
    // Visible is set.
    fr.SetVariable(QStringLiteral("Toplam"), 11);
    // Sender is left out here, and the call must still succeed.
    ASSERT_TRUE(fr.CallProcedure(QStringLiteral("OnAfterPrint")));
    EXPECT_EQ(memo->Text(), QStringLiteral("büyük"));
    EXPECT_TRUE(memo->Visible());  // left by exit
    // Functions of the script can also be used in expressions outside it.
    EXPECT_EQ(fr.Evaluate(QStringLiteral("Kare(4)")).toInt(), 16);
}

TEST_F(FrxScriptTest, WhatIsNotRunIsReportedOnceAndNotRunInPart)
{
    // Dongu assigns the memo's text before it reaches asm, which cannot be run. Refusing only at
    // that statement would leave yarım in the memo.
    Load(QStringLiteral("procedure Dongu;\nvar i: Integer;\nbegin\n  Yetkili.Text := 'yarım';\n"
                        "  if i > 3 then\n  begin\n    asm nop end;\n  end;\nend;\n\n"
                        "procedure Iyi;\nbegin\n  Yetkili.Text := 'tamam';\nend;\n\nbegin\nend."));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QLatin1String("procedure Dongu"))) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("'asm' (satır 7)"))) << warnings[0].toStdString();
    // A procedure that was refused answers false, just like the unknown name Yok below, and does
    // not throw.
    EXPECT_FALSE(fr.CallProcedure(QStringLiteral("Dongu")));
    EXPECT_EQ(fr.FindObject<TFrxMemoView>(QStringLiteral("Yetkili"))->Text(), QStringLiteral("?"));
    EXPECT_TRUE(fr.CallProcedure(QStringLiteral("Iyi")));
    EXPECT_EQ(fr.FindObject<TFrxMemoView>(QStringLiteral("Yetkili"))->Text(), QStringLiteral("tamam"));
    EXPECT_FALSE(fr.CallProcedure(QStringLiteral("Yok")));

    EXPECT_TRUE(fr.Prepare());
    fr.Prepare();
    EXPECT_EQ(warnings.size(), 1);  // once, however often the report runs
}

TEST_F(FrxScriptTest, ConstantsTypesArraysRecordsAndRaiseRun)
{
    // Sonuc is not declared in any script; it is the name RunScript reads back. Worked results:
    // the records add 10 + 20 + 30 = 60; the dynamic array gives A[3] + A[2] = 9 + 4 = 13; M[1, 2]
    // and M[1][2] are the same cell, so 7 * 10 + 5 = 75; Mavi is the third name and counts from 0,
    // hence 2. In the last row the inner except sets 1 and raises again, and the outer one adds 1.
    const struct {
        const char* what;
        const char* script;
        QVariant expected;
    } cases[] = {
        {"constants", "const N = 3;\n  Ad: String = 'ab';\nbegin Sonuc := Ad + IntToStr(N * 2) end.", QStringLiteral("ab6")},
        {"an array of records",
         "type TKalem = record Ad: String; Adet: Integer; end;\n"
         "var L: array[1..3] of TKalem;\n  i, t: Integer;\n"
         "begin\n  for i := 1 to 3 do begin L[i].Ad := 'K' + IntToStr(i); L[i].Adet := i * 10; end;\n"
         "  t := 0;\n  for i := Low(L) to High(L) do t := t + L[i].Adet;\n  Sonuc := L[2].Ad + '=' + IntToStr(t)\nend.",
         QStringLiteral("K2=60")},
        {"a dynamic array",
         "var A: array of Integer;\n  i: Integer;\n"
         "begin\n  SetLength(A, 4);\n  for i := 0 to Length(A) - 1 do A[i] := i * i;\n  Sonuc := A[3] + A[High(A) - 1]\nend.",
         13},
        {"two dimensions", "var M: array[0..1, 0..2] of Integer;\nbegin M[1, 2] := 7; M[0][1] := 5; Sonuc := M[1][2] * 10 + M[0, 1] end.", 75},
        {"an enumeration", "type TRenk = (Kirmizi, Yesil, Mavi);\nvar r: TRenk;\nbegin r := Mavi; Sonuc := r end.", 2},
        {"a record and constant of a function",
         "function Topla(n: Integer): Integer;\nconst Baz = 100;\nvar R: record A, B: Integer; end;\n"
         "begin R.A := n; R.B := Baz; Result := R.A + R.B; end;\nbegin Sonuc := Topla(5) end.",
         105},
        {"a text's characters", "var s: String;\nbegin s := 'kedi'; s[1] := 'K'; Sonuc := s + s[4] end.", QStringLiteral("Kedii")},
        {"raise caught", "begin\n  try raise Exception.Create('hata 1'); except Sonuc := 'yakalandı' end\nend.", QStringLiteral("yakalandı")},
        {"a handler with the fault",
         "procedure Dene;\nbegin\n  try Sonuc := 1 div 0; except on E: Exception do Sonuc := 'yakalandı: ' + E.Message; end;\nend;\n"
         "begin\n  try raise Exception.Create('ilk'); except on Exception do Sonuc := 'x'; end;\n  Dene\nend.",
         QStringLiteral("yakalandı: Sıfıra bölme")},
        {"raise again from except",
         "var Sayac: Integer;\nbegin\n  Sayac := 0;\n  try\n    try raise Exception.CreateFmt('hata %d', [5]); except Sayac := 1; raise; end;\n"
         "  except\n    Sayac := Sayac + 1\n  end;\n  Sonuc := Sayac\nend.",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new engine for each row, so types, variables and functions of one script cannot help
        // the next.
        TFrxReport engine;
        QVariant v;
        try {
            v = engine.RunScript(QString::fromUtf8(c.script), QStringLiteral("Sonuc"));
        } catch (const EFrxError& e) {
            ADD_FAILURE() << e.Message().toStdString();
            continue;
        }
        // The type of the expected value picks the comparison. Numbers are compared as 64-bit
        // integers, so the width the engine returns does not matter.
        if (c.expected.typeId() == QMetaType::QString)
            EXPECT_EQ(v.toString(), c.expected.toString());
        else
            EXPECT_EQ(v.toLongLong(), c.expected.toLongLong()) << v.toString().toStdString();
    }
    // A raise nothing catches stops the script with the author's message; an index
    // outside the bounds is a fault, not a write elsewhere.
    const struct {
        const char* script;
        // A fragment of the message. For the arrays it is the offending index, 3 or 0. A bare
        // raise outside an except block has no fault to pass on, so it is a fault itself.
        const char* message;
    } faults[] = {
        {"begin raise Exception.Create('Fatura yok') end.", "Fatura yok"},
        {"begin raise Exception.CreateFmt('%d satır eksik', [3]) end.", "3 satır eksik"},
        {"var A: array[1..2] of Integer;\nbegin A[3] := 1 end.", "3"},
        {"var A: array[1..2] of Integer;\nbegin Sonuc := A[0] end.", "0"},
        {"begin raise end.", "raise"},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.script);
        TFrxReport engine;
        try {
            engine.RunScript(QString::fromUtf8(f.script), QStringLiteral("Sonuc"));
            ADD_FAILURE() << "no fault";
        } catch (const EFrxError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(f.message))) << e.Message().toStdString();
        }
    }
}

TEST_F(FrxScriptTest, CriteriaDefaultsAreComputedOutsideALayout)
{
    TFrxReport engine;
    engine.RegisterFunction(QStringLiteral("AktifDonemYil"), [](const QVariantList&) { return QVariant(2024); });
    // No layout is loaded. The angle brackets resolve to the registered function, giving 2024 *
    // 100 + 1, and CRLF line ends must be accepted.
    EXPECT_EQ(engine.RunScript(QStringLiteral("begin\r\n  Sonuc := <AktifDonemYil> * 100 + 1\r\nend."), QStringLiteral("Sonuc")).toInt(),
              202401);
    // The result is asked for as SONUC though the script writes Sonuc. 2.25 is exact in binary, so
    // 2,3 shows that the half is rounded up.
    EXPECT_EQ(engine.RunScript(QStringLiteral("begin Sonuc := FormatFloat('0.0', 2.25) end."), QStringLiteral("SONUC")).toString(),
              QStringLiteral("2,3"));
    // The loop has no end of its own; the engine has to break it off with an error, or this test
    // would hang.
    EXPECT_THROW(engine.RunScript(QStringLiteral("begin while True do Sonuc := 1 end."), QStringLiteral("Sonuc")), EFrxError);
    EXPECT_THROW(engine.RunScript(QStringLiteral("begin Sonuc := Tanimsiz end."), QStringLiteral("Sonuc")), EFrxError);
}

} // namespace
