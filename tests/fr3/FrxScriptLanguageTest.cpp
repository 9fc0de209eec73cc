// The parts of the layouts' script language beyond plain statements: goto and labels,
// sets, pointers, the script library's lists, units read with `uses`, classes the
// script declares, and faults told with the line they happened on.
#include "FrxTestSupport.h"

#include "CodePage.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Runs short scripts through TFrxReport and compares what they leave behind with expected text.
// The table-driven cases go through two helpers: ExpectResult compares the value left in Sonuc,
// and ExpectFault looks for a line and a reason in the message of an EFrxError. Both call
// RunScript, which makes its own engine for the call, so no case depends on an earlier one. Cases
// that need layout objects, a dataset or unit files build a report themselves and check its memo
// texts, printed page texts and warnings. The expected messages are fragments of Turkish text, so
// rewording a message in the engine means changing the tables too.
QVariant RunScript(const QString& script)
{
    // A local engine keeps the variables and classes of one script away from the next, which is
    // why the cases can reuse names such as S, L and TSayac with different meanings.
    TFrxReport engine;
    return engine.RunScript(script, QStringLiteral("Sonuc"));
}

// The script runs and leaves `expected` in Sonuc (as text).
void ExpectResult(const char* what, const QString& script, const char* expected)
{
    SCOPED_TRACE(what);
    try {
        // The variant is compared as text, so a script may leave a number in Sonuc: the sum of 1
        // to 300 is expected as "45150". toStdString gives UTF-8, so the expected literals have to
        // be UTF-8 as well for the Turkish letters to match.
        EXPECT_EQ(RunScript(script).toString().toStdString(), expected);
    } catch (const EFrxError& e) {
        // An unexpected fault is recorded with its message but does not end the test, so the
        // remaining rows of the table still run.
        ADD_FAILURE() << e.Message().toStdString();
    }
}

// The script stops with a fault that names the line and says why.
void ExpectFault(const QString& script, const QString& line, const char* why)
{
    // These cases have no name of their own, so the whole script is put in the trace to show which
    // row failed.
    SCOPED_TRACE(script.toStdString());
    try {
        RunScript(script);
        // Reached only when RunScript returns normally. Without it a script that wrongly succeeds
        // would pass, because the two checks stand in the catch block.
        ADD_FAILURE() << "no fault";
    } catch (const EFrxError& e) {
        // This is a plain substring search, so the form of the text matters. "satır 2" does not
        // match "Betik satırı 2", since the second has a further ı before the space; a number at
        // the end of the fragment, however, also matches a longer number that begins with it.
        EXPECT_TRUE(e.Message().contains(line)) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QString::fromUtf8(why))) << e.Message().toStdString();
    }
}

// The expected texts can be traced by hand. In Bul(42) the loops first meet the product at i = 6,
// j = 7, and the goto leaves both with the variables intact, giving "6x7"; no product of 1..9 by
// 1..9 is 97, so exit leaves 'yok'. In the try case the finally part adds 'f' before the label's
// statement adds 'c', and the statement after the goto is skipped, hence "afc".
TEST(FrxScriptLanguageTest, StatementsRunAsWritten)
{
    // In the TList case the squares 1, 4, 9, 16, 25 lose index 0 and then the value 9, since
    // Delete takes a position and Remove a value. The sum of 4, 16 and 25 is 45; element 0 then
    // becomes 100, 25 stands at index 2, and the count is 3. In the pointer case x goes from 5 to
    // 10 through p^, then to 20 inside Artir, which shows that an untyped Pointer parameter still
    // reaches the caller's variable.
    const struct {
        const char* what;
        // The sorted list expects Turkish order, with ı and ş in their places, and
        // IndexOf('ÇİLEK') must find 'Çilek' at 1, so ignoring case has to pair İ with i.
        // CommaText puts quotes around "Garson=Ayşe Kaya" because of its space, and setting 'Masa'
        // a second time replaces the 5 with 7 instead of adding an entry.
        const char* script;
        const char* expected;  // Sonuc as text
    } cases[] = {
        {"goto back to loop and forward to skip",
         "label Tekrar, Son;\nvar i: Integer;\nbegin\n  i := 0; Sonuc := '';\nTekrar:\n  i := i + 1;\n  Sonuc := Sonuc + IntToStr(i);\n"
         "  if i < 5 then goto Tekrar;\n  goto Son;\n  Sonuc := 'atlanmadı';\nSon:\nend.",
         "12345"},
        {"goto out of nested loops, a routine's own label",
         "function Bul(Hedef: Integer): String;\nlabel 10;\nvar i, j: Integer;\nbegin\n  Result := 'yok';\n"
         "  for i := 1 to 9 do\n    for j := 1 to 9 do\n      if i * j = Hedef then goto 10;\n  exit;\n"
         "10: Result := IntToStr(i) + 'x' + IntToStr(j);\nend;\nbegin Sonuc := Bul(42) + ',' + Bul(97) end.",
         "6x7,yok"},
        {"goto out of try runs its finally part",
         "label Cik;\nbegin\n  try Sonuc := 'a'; goto Cik; Sonuc := 'x'; finally Sonuc := Sonuc + 'f'; end;\n"
         "Cik: Sonuc := Sonuc + 'c';\nend.",
         "afc"},
        {"sets of an enumeration, characters and numbers",
         "type TGun = (Pzt, Sal, Car, Per, Cum, Cmt, Paz);\nvar Hafta, Tatil, Is: set of TGun; g: TGun;\nbegin\n"
         "  Tatil := [Cmt, Paz]; Hafta := [Pzt..Paz]; Is := Hafta - Tatil; Sonuc := '';\n"
         "  for g := Pzt to Paz do if g in Is then Sonuc := Sonuc + 'i' else Sonuc := Sonuc + 't';\n"
         "  Include(Tatil, Cum); Exclude(Tatil, Paz); Include(Tatil, Cum);\n"
         "  if Tatil = [Cum, Cmt] then Sonuc := Sonuc + ' ok';\n"
         "  if ([Sal] * Is <> []) and ([Pzt, Sal] <= Is) and not (Paz in Is) and (Hafta >= Tatil + Is) then Sonuc := Sonuc + ' küme';\n"
         "  if ('ç' in ['a'..'z', 'ç', 'ş']) and not ('Q' in ['a'..'z']) then Sonuc := Sonuc + ' harf';\n"
         "  if (5 in [1..3, 5, 7..9]) and not (6 in [1..3, 5, 7..9]) then Sonuc := Sonuc + ' sayı';\nend.",
         "iiiiitt ok küme harf sayı"},
        {"pointers to variables and records, nil and Assigned",
         "type TKalem = record Ad: String; Adet: Integer; end;\n"
         "var x: Integer; p, q: ^Integer; k: TKalem; pk: ^TKalem;\n"
         "procedure Artir(P: Pointer);\nbegin P^ := P^ + 10; end;\n"
         "begin\n  x := 5; p := @x; p^ := p^ * 2; q := nil;\n  Artir(p);\n"
         "  pk := @k; pk^.Ad := 'Çay'; pk^.Adet := 3;\n  Sonuc := IntToStr(x) + ' ' + k.Ad + IntToStr(pk^.Adet);\n"
         "  if Assigned(p) and not Assigned(q) and (p = @x) and (q = nil) and (p <> @k) then Sonuc := Sonuc + ' ok';\nend.",
         "20 Çay3 ok"},
        {"a pointer to a routine's local while it runs",
         "function Iki: Integer;\nvar yerel: Integer; p: ^Integer;\nbegin yerel := 1; p := @yerel; p^ := 2; Result := yerel; end;\n"
         "begin Sonuc := Iki end.",
         "2"},
        {"TStringList: sorted Turkish, IndexOf, Values, Text, CommaText",
         "var L: TStringList;\nbegin\n  L := TStringList.Create;\n  try\n"
         "    L.Add('şeftali'); L.Add('Çilek'); L.Add('armut'); L.Add('ıhlamur');\n    L.Sort;\n"
         "    Sonuc := L.CommaText + '|' + IntToStr(L.Count) + '|' + IntToStr(L.IndexOf('ÇİLEK')) + '|' + L[0] + '|' + L.Strings[3];\n"
         "    L.Clear;\n    L.Values['Masa'] := '5'; L.Values['Garson'] := 'Ayşe Kaya'; L.Values['Masa'] := '7';\n"
         "    Sonuc := Sonuc + '|' + L.Values['masa'] + '|' + L.CommaText + '|' + L.Names[1];\n"
         "    L.Values['Masa'] := '';\n    L.Text := 'bir' + #13#10 + 'iki' + #13#10;\n    L.Delete(0); L.Insert(0, 'sıfır');\n"
         "    Sonuc := Sonuc + '|' + StringReplace(L.Text, #13#10, '/', [rfReplaceAll]);\n"
         "    L.CommaText := 'a,\"b c\",d';\n    L.Strings[2] := 'D';\n    Sonuc := Sonuc + '|' + L[1] + L[2] + IntToStr(L.Count);\n"
         "  finally\n    L.Free;\n  end;\nend.",
         "armut,Çilek,ıhlamur,şeftali|4|1|armut|şeftali|7|Masa=7,\"Garson=Ayşe Kaya\"|Garson|sıfır/iki/|b cD3"},
        {"a sorted TStringList keeps its order as it grows",
         "var L: TStringList;\nbegin L := TStringList.Create; L.Sorted := True; L.Add('b'); L.Add('c'); L.Add('a');\n"
         "  Sonuc := L.CommaText; L.Free end.",
         "a,b,c"},
        {"TList of values, FreeAndNil",
         "var T: TList; i, top: Integer;\nbegin\n  T := TList.Create;\n  for i := 1 to 5 do T.Add(i * i);\n"
         "  T.Delete(0); T.Remove(9);\n  top := 0; for i := 0 to T.Count - 1 do top := top + T[i];\n  T.Items[0] := 100;\n"
         "  Sonuc := IntToStr(top) + ' ' + IntToStr(T.Items[0]) + ' ' + IntToStr(T.IndexOf(25)) + ' ' + IntToStr(T.Count);\n"
         "  FreeAndNil(T);\n  if T = nil then Sonuc := Sonuc + ' nil';\nend.",
         "45 100 2 3 nil"},
        {"two references to one list", "var A, B: TStringList;\nbegin A := TStringList.Create; B := A; B.Add('x');\n"
                                       "  Sonuc := IntToStr(A.Count); if A = B then Sonuc := Sonuc + '='; A.Free end.",
         "1="},
    };
    // fromUtf8 is needed for the scripts because they hold letters such as ş and ı outside ASCII.
    for (const auto& c : cases)
        ExpectResult(c.what, QString::fromUtf8(c.script), c.expected);
}

// A fault stops the script with what went wrong and the line it went wrong on.
TEST(FrxScriptLanguageTest, FaultsNameTheirLine)
{
    const struct {
        const char* script;
        // The two cases about a label's declaration expect the form "satır N", the others "Betik
        // satırı N". The two do not match each other, so a row also fixes which form the message
        // takes.
        const char* line;
        // Only a fragment of the reason is given, but it can carry values: a list of one element
        // read at index 3 must report the range (0..0).
        const char* why;
    } cases[] = {
        {"begin\n  goto Yok\nend.", "satır 2", "'Yok' etiketi 'label' ile bildirilmemiş"},
        {"label L;\nbegin\n  Sonuc := 1;\n  goto L\nend.", "satır 4", "etiket hiçbir deyimin önüne konmamış"},
        {"label Ic;\nvar i: Integer;\nbegin\n  goto Ic;\n  for i := 1 to 3 do begin\nIc:\n    i := i;\n  end;\nend.", "Betik satırı 4",
         "etiketine buradan atlanamaz"},
        {"procedure P;\nlabel Ic;\nvar i: Integer;\nbegin\n  for i := 1 to 2 do begin\nIc:\n  end;\n  goto Ic\nend;\nbegin\n  P\nend.",
         "Betik satırı 8", "etiketine buradan atlanamaz"},
        {"var L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Add('a');\n  Sonuc := L[3]\nend.", "Betik satırı 5",
         "Liste sırası 3 sınırların dışında (0..0)"},
        {"var L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Free;\n  L.Add('x')\nend.", "Betik satırı 5", "serbest bırakılmış"},
        {"var p: ^Integer;\nprocedure Ayarla;\nvar yerel: Integer;\nbegin yerel := 1; p := @yerel; end;\nbegin\n  Ayarla;\n  Sonuc := p^\nend.",
         "Betik satırı 7", "YEREL değişkeni artık yok"},
        {"var p: ^Integer;\nbegin\n  Sonuc := p^\nend.", "Betik satırı 3", "nil bir işaretçinin"},
        {"procedure Bol(n: Integer);\nbegin\n  Sonuc := 10 div n;\nend;\nbegin\n  Bol(2);\n  Bol(0)\nend.", "Betik satırı 3", "Sıfıra bölme"},
        // A variable of a library class the script never set is nil, as one of its own classes.
        {"var M: TfrxMemoView;\nbegin\n  M.Lines.Add('x')\nend.", "Betik satırı 3", "M nil"},
    };
    for (const auto& c : cases)
        ExpectFault(QString::fromUtf8(c.script), QString::fromUtf8(c.line), c.why);
}

// A method of a layout object runs where the routine reaches it, next to the script's own
// objects; nothing is left out when the script is read.
TEST(FrxScriptLanguageTest, AMethodOfALayoutObjectRunsInItsRoutine)
{
    TFrxReport fr;
    // The script's main block is empty here; the two procedures do their work when the test calls
    // them by name.
    fr.LoadFromBytes(FrxLayout(FrxBand(QStringLiteral("TfrxReportTitle"), QStringLiteral("Baslik"), 0, 20, FrxMemo(QStringLiteral("Yazi"), QStringLiteral("?"))),
                               QString(), QString(),
                               FrxScriptAttribute(QStringLiteral("var L: TStringList;\nprocedure Doldur;\nbegin\n  Yazi.Text := 'ilk';\n"
                                                                 "  Yazi.Lines.Add('x');\nend;\nprocedure Liste;\nbegin\n  L := TStringList.Create;\n"
                                                                 "  L.Add('tamam');\n  Yazi.Lines.Add(L[0]);\nend;\nbegin\nend."))));
    // Checked before either procedure is called, so a warning about Yazi.Lines.Add raised while
    // the script is read would show here and not be mistaken for one from running it.
    EXPECT_TRUE(fr.Warnings().isEmpty()) << fr.Warnings().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(fr.CallProcedure(QStringLiteral("Doldur")));
    // Assigning Text replaces the '?' of the layout, and Lines.Add then puts a CRLF between the
    // lines but none after the last.
    EXPECT_EQ(fr.FindObject<TFrxMemoView>(QStringLiteral("Yazi"))->Text(), QStringLiteral("ilk\r\nx"));
    // The order of the two calls matters. Liste adds to the text Doldur left in Yazi, so the
    // expected value below holds lines from both, and the layout object must keep its text between
    // calls.
    EXPECT_TRUE(fr.CallProcedure(QStringLiteral("Liste")));
    EXPECT_EQ(fr.FindObject<TFrxMemoView>(QStringLiteral("Yazi"))->Text(), QStringLiteral("ilk\r\nx\r\ntamam"));
}

// A list filled row by row in the data band's event prints in the summary.
TEST(FrxScriptLanguageTest, AListFilledWhileTheReportRunsPrints)
{
    // The main block creates Kalemler and fills Icecek, so it has to run before the first data
    // row, or the event would add to a nil list. The event looks at the first letter of TUR:
    // 'İçecek' and 'Soğuk' pass through İ and S, 'Yemek' does not. İ is not an ASCII letter, so
    // the set has to work on whole characters and not on UTF-8 bytes.
    const QString script = QStringLiteral(
        "var Kalemler: TStringList;\n  Icecek: set of Char;\n"
        "procedure VeriOnBeforePrint(Sender: TfrxComponent);\n"
        "begin\n  if Copy(<frDB.\"TUR\">, 1, 1) in Icecek then Kalemler.Add(<frDB.\"AD\">);\nend;\n"
        "function IcecekOzeti: String;\nbegin\n  Kalemler.Sort;\n  Result := IntToStr(Kalemler.Count) + ': ' + Kalemler.CommaText;\nend;\n"
        "begin\n  Kalemler := TStringList.Create;\n  Icecek := ['İ', 'S'];\nend.");
    // The summary memo calls IcecekOzeti from its text in square brackets. That expression must be
    // evaluated when the summary prints, after the rows; evaluated earlier it would count an
    // incomplete list.
    const QByteArray layout = FrxLayout(
        FrxBand(QStringLiteral("TfrxMasterData"), QStringLiteral("Veri"), 0, 20, FrxMemo(QStringLiteral("Ad"), QStringLiteral("[frDB.\"AD\"]")),
                QStringLiteral("DataSet=\"frDB\" DataSetName=\"frDB\" OnBeforePrint=\"VeriOnBeforePrint\""))
            + FrxBand(QStringLiteral("TfrxReportSummary"), QStringLiteral("Ozet"), 100, 20, FrxMemo(QStringLiteral("Liste"), QStringLiteral("İçecekler [IcecekOzeti]"))),
        QString(), QString(), FrxScriptAttribute(script));
    // Three of the four rows pass the event's test, so the summary counts 3 while the page still
    // shows Kebap among the rows. The rows stand out of alphabetical order, so that the Sort in
    // IcecekOzeti has something to change.
    TFrxTestDataset ds({QStringLiteral("AD"), QStringLiteral("TUR")}, {{QStringLiteral("Çay"), QStringLiteral("İçecek")},
                                                                      {QStringLiteral("Kebap"), QStringLiteral("Yemek")},
                                                                      {QStringLiteral("Ayran"), QStringLiteral("İçecek")},
                                                                      {QStringLiteral("Şalgam"), QStringLiteral("Soğuk")}});
    // Declared after ds, so it is destroyed first: the report is handed the address of ds, which
    // has to stay valid while the report uses it.
    TFrxReport fr;
    fr.LoadFromBytes(layout);
    fr.SetDataset(QStringLiteral("frDB"), &ds);
    // An assertion and not an expectation, because the first page is indexed below and there may
    // be none if preparing fails.
    ASSERT_TRUE(fr.Prepare());
    EXPECT_TRUE(fr.Warnings().isEmpty()) << fr.Warnings().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(FrxJoin(FrxPageTexts(fr)[0]), "Çay|Kebap|Ayran|Şalgam|İçecekler 3: Ayran,Çay,Şalgam");
}

// Units named by `uses` are read beside the layout (in UTF-8 or the Windows Turkish
// code page); one outside the layout's folder is not read, and says so.
TEST(FrxScriptLanguageTest, UsesReadsUnitsBesideTheLayoutOnly)
{
    // The layout goes into a subfolder of the temporary one, so that a file can lie outside the
    // layout's folder and still be removed with root at the end of the test.
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("FR3"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Ortak")));
    // Opening with WriteOnly empties an existing file, which lets the loop further down reuse one
    // layout path. The QFile closes as the lambda returns, so the bytes are on disk before a
    // report reads them. A failed assertion in here leaves only the lambda, not the test.
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    QByteArray cp1254;
    // The ş in 'Hoş' becomes a single byte that cannot occur in UTF-8, so a reader that tried only
    // UTF-8 could not give back the expected greeting. Vergi.pas below is written in UTF-8, so one
    // run covers both encodings.
    ASSERT_TRUE(EncodeCp1254(QStringLiteral("function Selam(Ad: String): String;\nbegin\n  Result := 'Hoş geldiniz ' + Ad;\nend;\n"), cp1254));
    write(folder + QStringLiteral("/Selam.pas"), cp1254);
    write(folder + QStringLiteral("/Ortak/Vergi.pas"),
          QStringLiteral("uses 'Selam.pas';\nconst KDV = 10;\nvar Sayac: Integer;\n"
                         "function KdvDahil(x: Extended): Extended;\nbegin\n  Result := x * (100 + KDV) / 100;\nend;\n"
                         "function Bolum(x: Integer): Integer;\nbegin\n  Result := 100 div x;\nend;\n"
                         "begin\n  Sayac := 100;\nend.")
              .toUtf8());
    write(root.filePath(QStringLiteral("Disari.pas")), "procedure Gizli;\nbegin\nend;\n");
    // The link's own path is inside FR3 and only its target is outside, so comparing the path as
    // written would not be enough to refuse it.
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("Disari.pas")), folder + QStringLiteral("/Kisayol.pas")));

    auto layoutWith = [&](const QString& script, const QString& memo) {
        return FrxLayout(FrxBand(QStringLiteral("TfrxReportTitle"), QStringLiteral("Baslik"), 0, 20, FrxMemo(QStringLiteral("Yazi"), memo)),
                         QString(), QString(), FrxScriptAttribute(script));
    };
    const QString path = folder + QStringLiteral("/ADISYON.FR3");
    // SysUtils has no file here and must still be accepted without a warning. The memo calls
    // Selam, which this script does not name itself: it arrives through the uses line of
    // Vergi.pas.
    write(path, layoutWith(QStringLiteral("uses SysUtils, 'Ortak/Vergi.pas';\n"
                                          "function Tutar: String;\nbegin\n  Inc(Sayac);\n  Result := FormatFloat('0.00', KdvDahil(50)) + ' ' + IntToStr(Sayac);\nend;\n"
                                          "begin\nend."),
                           QStringLiteral("[Selam('Ayşe')] [Tutar]")));
    TFrxReport fr;
    fr.LoadFromFile(path);
    ASSERT_TRUE(fr.Prepare());
    EXPECT_TRUE(fr.Warnings().isEmpty()) << fr.Warnings().join(QLatin1Char('\n')).toStdString();
    // KdvDahil(50) is 50 * 110 / 100 = 55, printed with a decimal comma although the format is
    // written '0.00'. Sayac shows 101 because the unit's main block set 100 before Tutar added
    // one; "1" would mean that block had not run.
    EXPECT_EQ(FrxJoin(FrxPageTexts(fr)[0]), "Hoş geldiniz Ayşe 55,00 101");

    // A fault in a unit's routine names the unit and its line.
    try {
        // Uses the report loaded from the file and not the RunScript helper, whose new engine has
        // no layout folder to find the unit in.
        fr.RunScript(QStringLiteral("uses 'Ortak/Vergi.pas';\nbegin Sonuc := Bolum(0) end."), QStringLiteral("Sonuc"));
        ADD_FAILURE() << "no fault";
    } catch (const EFrxError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Ortak/Vergi.pas, satır 10"))) << e.Message().toStdString();
    }

    // The reasons differ by kind: a path or link that leads out of the folder, an absolute path,
    // and a relative path inside the folder with no file behind it.
    const struct {
        const char* unit;
        const char* why;
    } refused[] = {
        {"../Disari.pas", "klasörünün dışında"},
        {"Kisayol.pas", "klasörünün dışında"},  // a link that leads out
        {"/etc/hostname", "göre bir yolla"},
        {"Yok.pas", "bulunamadı"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.unit);
        write(path, layoutWith(QStringLiteral("uses '%1';\nbegin\nend.").arg(QLatin1String(r.unit)), QStringLiteral("fiş")));
        // A new report for each unit, so that the count of exactly one warning covers this unit
        // alone.
        TFrxReport other;
        other.LoadFromFile(path);
        ASSERT_EQ(other.Warnings().size(), 1);
        EXPECT_TRUE(other.Warnings()[0].contains(QLatin1String(r.unit))) << other.Warnings()[0].toStdString();
        EXPECT_TRUE(other.Warnings()[0].contains(QString::fromUtf8(r.why))) << other.Warnings()[0].toStdString();
        // A refused unit costs only its own contents: the report must still prepare and print its
        // memo.
        ASSERT_TRUE(other.Prepare());
        EXPECT_EQ(FrxJoin(FrxPageTexts(other)[0]), "fiş");
    }
    // A layout not read from a file has no folder to read units from.
    TFrxReport fromBytes;
    // Selam.pas does exist in FR3 from above, so the warning must come from the missing folder and
    // not from a missing file.
    fromBytes.LoadFromBytes(layoutWith(QStringLiteral("uses 'Selam.pas';\nbegin\nend."), QStringLiteral("fiş")));
    ASSERT_EQ(fromBytes.Warnings().size(), 1);
    EXPECT_TRUE(fromBytes.Warnings()[0].contains(QStringLiteral("klasör yok"))) << fromBytes.Warnings()[0].toStdString();
}

// A till's counter and a discounted one derived from it, used by several cases.
const char* const kSayac =
    "type\n"
    "  TSayac = class(TObject)\n"
    "  private\n"
    "    FToplam: Extended;\n"
    "    FAdet: Integer;\n"
    "    FAd: String;\n"
    "    procedure SetAd(const Deger: String);\n"
    "    function GetOrtalama: Extended;\n"
    "  public\n"
    "    constructor Create(const Ad: String);\n"
    "    procedure Ekle(Tutar: Extended); virtual;\n"
    "    function Ozet: String;\n"
    "    property Toplam: Extended read FToplam;\n"
    "    property Adet: Integer read FAdet write FAdet;\n"
    "    property Ad: String read FAd write SetAd;\n"
    "    property Ortalama: Extended read GetOrtalama;\n"
    "  end;\n"
    "  TIndirimli = class(TSayac)\n"
    "  private\n"
    "    FOran: Integer;\n"
    "  public\n"
    "    constructor Create(const Ad: String; Oran: Integer);\n"
    "    procedure Ekle(Tutar: Extended); override;\n"
    "  end;\n"
    "constructor TSayac.Create(const Ad: String);\n"
    "begin\n  inherited Create;\n  FAd := Ad;\n  FToplam := 0;\n  FAdet := 0;\nend;\n"
    "procedure TSayac.SetAd(const Deger: String);\nbegin\n  FAd := UpperCase(Deger);\nend;\n"
    "function TSayac.GetOrtalama: Extended;\nbegin\n  if FAdet = 0 then Result := 0 else Result := FToplam / FAdet;\nend;\n"
    "procedure TSayac.Ekle(Tutar: Extended);\nbegin\n  FToplam := FToplam + Tutar;\n  Inc(FAdet);\nend;\n"
    "function TSayac.Ozet: String;\nbegin\n  Result := Self.FAd + ':' + FloatToStr(Toplam) + '/' + IntToStr(Adet);\nend;\n"
    "constructor TIndirimli.Create(const Ad: String; Oran: Integer);\n"
    "begin\n  inherited Create(Ad);\n  FOran := Oran;\nend;\n"
    "procedure TIndirimli.Ekle(Tutar: Extended);\nbegin\n  inherited Ekle(Tutar * (100 - FOran) / 100);\nend;\n";

// TIndirimli with a rate of 10 turns 100 and 50 into 90 and 45, so the total 135 proves that the
// override ran through the base variable S. Its name stays in lower case because the constructor
// writes FAd directly, while assigning the property Ad goes through SetAd and gives "BAR". The
// average there is 12 / 3 = 4, since Adet was raised from 2 to 3 by hand.
TEST(FrxScriptLanguageTest, ClassesRunAsWritten)
{
    // In the TList case the ending "203" is not one number: it is the total 20 of element 1
    // followed by the name 3 of element 2. The changes made through L[0] and through the cast of
    // L[2] show up in the later loop because the list holds references to the objects.
    const struct {
        const char* what;
        const char* script;  // after the two counter classes
        const char* expected;  // Sonuc as text
    } cases[] = {
        {"fields, a constructor with arguments, methods, Self",
         "var S: TSayac;\nbegin\n  S := TSayac.Create('kasa');\n  S.Ekle(10);\n  S.Ekle(2.5);\n  Sonuc := S.Ozet;\n  S.Free;\nend.",
         "kasa:12,5/2"},
        {"properties read and written through fields and methods",
         "var S: TSayac;\nbegin\n  S := TSayac.Create('a');\n  S.Ekle(9); S.Ekle(3);\n  S.Ad := 'bar';\n  S.Adet := S.Adet + 1;\n"
         "  Sonuc := S.Ad + ' ' + FloatToStr(S.Toplam) + ' ' + IntToStr(S.Adet) + ' ' + FloatToStr(S.Ortalama);\nend.",
         "BAR 12 3 4"},
        {"a derived class: inherited constructor and method, the override runs through a base variable",
         "var S: TSayac; I: TIndirimli;\nbegin\n  I := TIndirimli.Create('indirim', 10);\n  S := I;\n  S.Ekle(100);\n  S.Ekle(50);\n"
         "  Sonuc := S.Ozet + ' ' + S.ClassName + ' ' + I.Ad;\nend.",
         "indirim:135/2 TIndirimli indirim"},
        {"objects are references: an assignment shares the object, nil and Free",
         "var A, B: TSayac;\nbegin\n  A := TSayac.Create('x');\n  B := A;\n  B.Ekle(7);\n  Sonuc := FloatToStr(A.Toplam);\n"
         "  if A = B then Sonuc := Sonuc + ' aynı';\n  B := TSayac.Create('y');\n  if A <> B then Sonuc := Sonuc + ' ayrı';\n"
         "  A.Free; A := nil;\n  if not Assigned(A) and Assigned(B) then Sonuc := Sonuc + ' nil';\n  A.Free;\n  FreeAndNil(B);\n"
         "  if B = nil then Sonuc := Sonuc + ' bitti';\nend.",
         "7 aynı ayrı nil bitti"},
        {"objects kept in a TList, reached through an element and a type cast",
         "var L: TList; S: TSayac; i: Integer;\nbegin\n  L := TList.Create;\n  for i := 1 to 3 do begin\n    S := TSayac.Create(IntToStr(i));\n"
         "    S.Ekle(i * 10);\n    L.Add(S);\n  end;\n  TSayac(L[2]).Adet := 7;\n  L[0].Adet := 9;\n  Sonuc := '';\n"
         "  for i := L.Count - 1 downto 0 do begin\n    S := TSayac(L[i]);\n    Sonuc := Sonuc + S.Ozet + ';';\n  end;\n"
         "  Sonuc := Sonuc + FloatToStr(L[1].Toplam) + TSayac(L[2]).Ad;\nend.",
         "3:30/7;2:20/1;1:10/9;203"},
        {"with an object",
         "var S: TSayac;\nbegin\n  S := TSayac.Create('w');\n  with S do begin\n    Ekle(4);\n    Adet := 10;\n    Sonuc := Ozet;\n  end;\nend.",
         "w:4/10"},
    };
    // kSayac holds only declarations and ends with a newline, so each script's own var section and
    // main block can follow it directly.
    for (const auto& c : cases)
        ExpectResult(c.what, QString::fromUtf8(kSayac) + QString::fromUtf8(c.script), c.expected);
}

// The destructor reads Kalemler.Count before freeing the list, giving 3. Writing M.Adlar[3] sets
// Son.Adet to 3, which is then multiplied to 30, and the unset element 2 adds nothing to the text.
// In the chain of TDugum the last value becomes 30, so the sums are 1 + 2 + 30 = 33 from the head
// and 32 from the second object.
TEST(FrxScriptLanguageTest, MoreOfWhatClassesHold)
{
    // Iki is written in TTaban but called on a TAlt, so both the bare Yaz and Self.Yaz must reach
    // the override, whose bare inherited passes S on although its heading leaves the parameter
    // out. The recursion of 300 levels must stay within the depth limit that
    // ClassFaultsNameTheirLine expects for endless recursion.
    const struct {
        const char* what;
        const char* script;
        const char* expected;
    } cases[] = {
        {"a list made in the constructor, freed by the destructor, which runs on Free",
         "type TSiparis = class\n    Kalemler: TStringList;\n    constructor Create;\n    destructor Destroy; override;\n"
         "    procedure Ekle(const Ad: String);\n  end;\nvar Bitti: String;\n"
         "constructor TSiparis.Create;\nbegin\n  Kalemler := TStringList.Create;\nend;\n"
         "destructor TSiparis.Destroy;\nbegin\n  Bitti := 'yıkıldı ' + IntToStr(Kalemler.Count);\n  Kalemler.Free;\n  inherited;\nend;\n"
         "procedure TSiparis.Ekle(const Ad: String);\nbegin\n  Kalemler.Add(Ad);\nend;\n"
         "var S: TSiparis;\nbegin\n  S := TSiparis.Create;\n  S.Ekle('çay'); S.Ekle('simit');\n  S.Kalemler.Add('su');\n"
         "  Sonuc := S.Kalemler.CommaText + ' ' + S.Kalemler[1];\n  S.Free;\n  Sonuc := Sonuc + ' ' + Bitti;\nend.",
         "çay,simit,su simit yıkıldı 3"},
        {"an indexed default property, a record and an array in fields",
         "type TKalem = record Ad: String; Adet: Integer; end;\n"
         "  TMasa = class\n  private\n    FAdlar: array[1..3] of String;\n    function GetAd(i: Integer): String;\n"
         "    procedure SetAd(i: Integer; const Deger: String);\n  public\n    Son: TKalem;\n"
         "    property Adlar[i: Integer]: String read GetAd write SetAd; default;\n  end;\n"
         "function TMasa.GetAd(i: Integer): String;\nbegin\n  Result := FAdlar[i];\nend;\n"
         "procedure TMasa.SetAd(i: Integer; const Deger: String);\nbegin\n  FAdlar[i] := Deger;\n  Son.Ad := Deger;\n  Son.Adet := i;\nend;\n"
         "var M: TMasa;\nbegin\n  M := TMasa.Create;\n  M[1] := 'bir';\n  M.Adlar[3] := 'üç';\n  M.Son.Adet := M.Son.Adet * 10;\n"
         "  Sonuc := M[1] + M.Adlar[2] + M[3] + ' ' + M.Son.Ad + IntToStr(M.Son.Adet);\nend.",
         "birüç üç30"},
        {"a bare inherited passes the same arguments; methods call each other by name alone",
         "type TTaban = class\n    Iz: String;\n    procedure Yaz(const S: String); virtual;\n    procedure Iki;\n  end;\n"
         "  TAlt = class(TTaban)\n    procedure Yaz(const S: String); override;\n  end;\n"
         "procedure TTaban.Yaz(const S: String);\nbegin\n  Iz := Iz + 'taban(' + S + ')';\nend;\n"
         "procedure TTaban.Iki;\nbegin\n  Yaz('1');\n  Self.Yaz('2');\nend;\n"
         "procedure TAlt.Yaz;\nbegin\n  Iz := Iz + 'alt ';\n  inherited;\nend;\n"
         "var A: TAlt;\nbegin\n  A := TAlt.Create;\n  A.Iki;\n  Sonuc := A.Iz;\nend.",
         "alt taban(1)alt taban(2)"},
        {"an object inside an object, a field holding its owner",
         "type TDugum = class\n    Deger: Integer;\n    Sonraki: TDugum;\n    constructor Create(D: Integer; S: TDugum);\n"
         "    function Toplam: Integer;\n  end;\n"
         "constructor TDugum.Create(D: Integer; S: TDugum);\nbegin\n  Deger := D;\n  Sonraki := S;\nend;\n"
         "function TDugum.Toplam: Integer;\nbegin\n  Result := Deger;\n  if Sonraki <> nil then Result := Result + Sonraki.Toplam;\nend;\n"
         "var Bas: TDugum;\nbegin\n  Bas := TDugum.Create(1, TDugum.Create(2, TDugum.Create(3, nil)));\n  Bas.Sonraki.Sonraki.Deger := 30;\n"
         "  Sonuc := IntToStr(Bas.Toplam) + ' ' + IntToStr(Bas.Sonraki.Toplam);\nend.",
         "33 32"},
        {"a constructor that fails leaves the variable nil; Free of nil does nothing",
         "type THatali = class\n  constructor Create;\nend;\nvar Sayi: Integer;\n"
         "constructor THatali.Create;\nbegin\n  Inc(Sayi);\n  raise Exception.Create('olmadı');\nend;\n"
         "var H: THatali;\nbegin\n  try\n    H := THatali.Create;\n  except\n    on E: Exception do Sonuc := IntToStr(Sayi) + E.Message;\n  end;\n"
         "  H.Free;\n  if H = nil then Sonuc := Sonuc + ' nil';\nend.",
         "1olmadı nil"},
        {"a method calling itself 300 deep",
         "type TSay = class\n  function Topla(n: Integer): Integer;\nend;\n"
         "function TSay.Topla(n: Integer): Integer;\nbegin\n  if n = 0 then Result := 0 else Result := n + Topla(n - 1);\nend;\n"
         "var S: TSay;\nbegin\n  S := TSay.Create;\n  Sonuc := S.Topla(300);\nend.",
         "45150"},
    };
    for (const auto& c : cases)
        ExpectResult(c.what, QString::fromUtf8(c.script), c.expected);
}

// A wrong use of an object stops the script with what went wrong and where.
TEST(FrxScriptLanguageTest, ClassFaultsNameTheirLine)
{
    const QString classes = QString::fromUtf8(kSayac);
    const int base = int(classes.count(QLatin1Char('\n')));
    const struct {
        const char* script;
        int line;  // in the lines after the classes, from 1
        const char* why;
    } cases[] = {
        {"var S: TSayac;\nbegin\n  S := TSayac.Create('a');\n  Sonuc := S.Yok;\nend.", 4, "TSayac sınıfının Yok adlı bir üyesi yok"},
        {"var S: TSayac;\nbegin\n  S := TSayac.Create('a');\n  S.Bilinmez(1);\nend.", 4, "TSayac sınıfının Bilinmez adlı bir üyesi yok"},
        {"var S: TSayac;\nbegin\n  Sonuc := 1;\n  S.Ekle(5);\nend.", 4, "S nil"},
        {"var S: TSayac;\nbegin\n  Sonuc := S.Toplam;\nend.", 3, "S nil"},
        {"var S: TSayac;\nbegin\n  S.Adet := 3;\nend.", 3, "S nil"},
        {"var S: TSayac;\nbegin\n  S := TSayac.Create('a');\n  S.Free;\n  S.Ekle(1);\nend.", 5, "serbest bırakılmış"},
        {"var S: TSayac;\nbegin\n  S := TSayac.Create('a');\n  S.Toplam := 5;\nend.", 4, "TSayac.Toplam özelliği salt okunur"},
        {"var S: TSayac;\nbegin\n  S := TSayac.Olustur('a');\nend.", 3, "constructor'ı yok"},
    };
    // The colon and space after the number make the match exact, so that a line number cannot
    // match the beginning of a longer one.
    for (const auto& c : cases)
        ExpectFault(classes + QString::fromUtf8(c.script), QStringLiteral("Betik satırı %1: ").arg(base + c.line), c.why);
    // A fault inside a method names the method's line; a method declared but never
    // written says so.
    const struct {
        const char* script;
        const char* line;
        const char* why;
    } inside[] = {
        {"type TBolen = class\n  function Bol(x: Integer): Integer;\nend;\n"
         "function TBolen.Bol(x: Integer): Integer;\nbegin\n  Result := 10 div x;\nend;\n"
         "var B: TBolen;\nbegin\n  B := TBolen.Create;\n  Sonuc := B.Bol(2) + B.Bol(0);\nend.",
         "Betik satırı 6:", "Sıfıra bölme"},
        {"type TSoyut = class\n  procedure Yap; virtual; abstract;\nend;\n"
         "var S: TSoyut;\nbegin\n  S := TSoyut.Create;\n  S.Yap;\nend.",
         "Betik satırı 7:", "TSoyut.Yap yönteminin gövdesi yazılmamış"},
        {"type TDon = class\n  function GetX: Integer;\n  property X: Integer read GetX;\nend;\n"
         "function TDon.GetX: Integer;\nbegin\n  Result := X + 1;\nend;\nvar D: TDon;\nbegin\n  D := TDon.Create;\n  Sonuc := D.X;\nend.",
         "Betik satırı 7:", "kattan derin"},
    };
    for (const auto& c : inside)
        ExpectFault(QString::fromUtf8(c.script), QString::fromUtf8(c.line), c.why);
}

// What a class declaration cannot hold here is reported when the script is read: the
// routines it concerns are left out, the rest runs.
TEST(FrxScriptLanguageTest, WhatAClassCannotHoldIsReported)
{
    const struct {
        const char* script;
        const char* problem;
    } cases[] = {
        {"type TA = class\n  procedure Yap;\nend;\nprocedure TA.Baska;\nbegin\nend;\nbegin\n  Sonuc := 'devam';\nend.",
         "TA sınıfında Baska yöntemi bildirilmemiş"},
        {"procedure TYok.Yap;\nbegin\nend;\nbegin\n  Sonuc := 'devam';\nend.", "TYok sınıfı bildirilmemiş"},
        {"type TA = class\n  procedure Yap;\nend;\nprocedure TA.Yap;\nbegin\n  asm nop end;\nend;\nbegin\n  Sonuc := 'devam';\nend.",
         "'asm' (satır 6)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        TFrxReport fr;
        // SetScriptText only has to read the script: the warnings are checked straight after it,
        // with no routine called.
        fr.SetScriptText(QString::fromUtf8(c.script));
        // Exactly one warning, so a problem must not be repeated or bring further ones with it;
        // the assertion also guards the index below.
        ASSERT_EQ(fr.Warnings().size(), 1);
        EXPECT_TRUE(fr.Warnings()[0].contains(QString::fromUtf8(c.problem))) << fr.Warnings()[0].toStdString();
    }
    // A method left out is not run; the object and the rest of the script are.
    TFrxReport fr;
    // Yap has a valid assignment before the asm statement, to show that the method is left out as
    // a whole and not cut off at the problem. The call A.Yap in Dene must then pass without a
    // fault, so that A.Iyi still runs.
    fr.SetScriptText(QStringLiteral("type TA = class\n  Iz: String;\n  procedure Yap;\n  procedure Iyi;\nend;\n"
                                    "procedure TA.Yap;\nbegin\n  Iz := 'yarım';\n  asm nop end;\nend;\n"
                                    "procedure TA.Iyi;\nbegin\n  Iz := Iz + 'iyi';\nend;\n"
                                    "function Dene: String;\nvar A: TA;\nbegin\n  A := TA.Create;\n  A.Yap;\n  A.Iyi;\n  Result := A.Iz;\nend;\n"
                                    "begin\nend."));
    QVariant result;
    // The empty braces stand for no arguments, and the function's Result comes back through the
    // pointer; the returned bool tells only whether the call was carried out.
    ASSERT_TRUE(fr.CallProcedure(QStringLiteral("Dene"), {}, &result));
    // Iz starts empty and only Iyi adds to it. The text 'yarımiyi' would mean that the first
    // statement of Yap had run after all.
    EXPECT_EQ(result.toString(), QStringLiteral("iyi"));
}

} // namespace
