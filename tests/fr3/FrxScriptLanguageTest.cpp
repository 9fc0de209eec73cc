// The parts of the layouts' script language beyond plain statements: goto and labels,
// sets, pointers, the script library's lists, units read with `uses`, and faults told
// with the line they happened on.
#include "FrxTestSupport.h"

#include "CodePage.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QVariant RunScript(const QString& script)
{
    TFrxReport engine;
    return engine.RunScript(script, QStringLiteral("Sonuc"));
}

TEST(FrxScriptLanguageTest, StatementsRunAsWritten)
{
    const struct {
        const char* what;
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            EXPECT_EQ(RunScript(QString::fromUtf8(c.script)).toString().toStdString(), c.expected);
        } catch (const EFrxError& e) {
            ADD_FAILURE() << e.Message().toStdString();
        }
    }
}

// A fault stops the script with what went wrong and the line it went wrong on.
TEST(FrxScriptLanguageTest, FaultsNameTheirLine)
{
    const struct {
        const char* script;
        const char* line;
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        try {
            RunScript(QString::fromUtf8(c.script));
            ADD_FAILURE() << "no fault";
        } catch (const EFrxError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.line))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.why))) << e.Message().toStdString();
        }
    }
}

// A method of an object the engine does not model is reported when the script is read,
// and its routine left out whole rather than stopped halfway through a report.
TEST(FrxScriptLanguageTest, AMethodOfAnUnmodelledObjectLeavesItsRoutineOut)
{
    TFrxReport fr;
    fr.LoadFromBytes(FrxLayout(FrxBand(QStringLiteral("TfrxReportTitle"), QStringLiteral("Baslik"), 0, 20, FrxMemo(QStringLiteral("Yazi"), QStringLiteral("?"))),
                               QString(), QString(),
                               FrxScriptAttribute(QStringLiteral("var L: TStringList;\nprocedure Doldur;\nbegin\n  Yazi.Text := 'yarım';\n"
                                                                 "  Yazi.Lines.Add('x');\nend;\nprocedure Liste;\nbegin\n  L := TStringList.Create;\n"
                                                                 "  L.Add('tamam');\n  Yazi.Text := L[0];\nend;\nbegin\nend."))));
    ASSERT_EQ(fr.Warnings().size(), 1);
    EXPECT_TRUE(fr.Warnings()[0].contains(QLatin1String("procedure Doldur"))) << fr.Warnings()[0].toStdString();
    EXPECT_TRUE(fr.Warnings()[0].contains(QLatin1String("Yazi.Lines.Add"))) << fr.Warnings()[0].toStdString();
    EXPECT_FALSE(fr.CallProcedure(QStringLiteral("Doldur")));
    EXPECT_EQ(fr.FindObject<TFrxMemoView>(QStringLiteral("Yazi"))->Text(), QStringLiteral("?"));
    EXPECT_TRUE(fr.CallProcedure(QStringLiteral("Liste")));
    EXPECT_EQ(fr.FindObject<TFrxMemoView>(QStringLiteral("Yazi"))->Text(), QStringLiteral("tamam"));
}

// A list filled row by row in the data band's event prints in the summary.
TEST(FrxScriptLanguageTest, AListFilledWhileTheReportRunsPrints)
{
    const QString script = QStringLiteral(
        "var Kalemler: TStringList;\n  Icecek: set of Char;\n"
        "procedure VeriOnBeforePrint(Sender: TfrxComponent);\n"
        "begin\n  if Copy(<frDB.\"TUR\">, 1, 1) in Icecek then Kalemler.Add(<frDB.\"AD\">);\nend;\n"
        "function IcecekOzeti: String;\nbegin\n  Kalemler.Sort;\n  Result := IntToStr(Kalemler.Count) + ': ' + Kalemler.CommaText;\nend;\n"
        "begin\n  Kalemler := TStringList.Create;\n  Icecek := ['İ', 'S'];\nend.");
    const QByteArray layout = FrxLayout(
        FrxBand(QStringLiteral("TfrxMasterData"), QStringLiteral("Veri"), 0, 20, FrxMemo(QStringLiteral("Ad"), QStringLiteral("[frDB.\"AD\"]")),
                QStringLiteral("DataSet=\"frDB\" DataSetName=\"frDB\" OnBeforePrint=\"VeriOnBeforePrint\""))
            + FrxBand(QStringLiteral("TfrxReportSummary"), QStringLiteral("Ozet"), 100, 20, FrxMemo(QStringLiteral("Liste"), QStringLiteral("İçecekler [IcecekOzeti]"))),
        QString(), QString(), FrxScriptAttribute(script));
    TFrxTestDataset ds({QStringLiteral("AD"), QStringLiteral("TUR")}, {{QStringLiteral("Çay"), QStringLiteral("İçecek")},
                                                                      {QStringLiteral("Kebap"), QStringLiteral("Yemek")},
                                                                      {QStringLiteral("Ayran"), QStringLiteral("İçecek")},
                                                                      {QStringLiteral("Şalgam"), QStringLiteral("Soğuk")}});
    TFrxReport fr;
    fr.LoadFromBytes(layout);
    fr.SetDataset(QStringLiteral("frDB"), &ds);
    ASSERT_TRUE(fr.Prepare());
    EXPECT_TRUE(fr.Warnings().isEmpty()) << fr.Warnings().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(FrxJoin(FrxPageTexts(fr)[0]), "Çay|Kebap|Ayran|Şalgam|İçecekler 3: Ayran,Çay,Şalgam");
}

// Units named by `uses` are read beside the layout (in UTF-8 or the Windows Turkish
// code page); one outside the layout's folder is not read, and says so.
TEST(FrxScriptLanguageTest, UsesReadsUnitsBesideTheLayoutOnly)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("FR3"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Ortak")));
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    QByteArray cp1254;
    ASSERT_TRUE(EncodeCp1254(QStringLiteral("function Selam(Ad: String): String;\nbegin\n  Result := 'Hoş geldiniz ' + Ad;\nend;\n"), cp1254));
    write(folder + QStringLiteral("/Selam.pas"), cp1254);
    write(folder + QStringLiteral("/Ortak/Vergi.pas"),
          QStringLiteral("uses 'Selam.pas';\nconst KDV = 10;\nvar Sayac: Integer;\n"
                         "function KdvDahil(x: Extended): Extended;\nbegin\n  Result := x * (100 + KDV) / 100;\nend;\n"
                         "function Bolum(x: Integer): Integer;\nbegin\n  Result := 100 div x;\nend;\n"
                         "begin\n  Sayac := 100;\nend.")
              .toUtf8());
    write(root.filePath(QStringLiteral("Disari.pas")), "procedure Gizli;\nbegin\nend;\n");
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("Disari.pas")), folder + QStringLiteral("/Kisayol.pas")));

    auto layoutWith = [&](const QString& script, const QString& memo) {
        return FrxLayout(FrxBand(QStringLiteral("TfrxReportTitle"), QStringLiteral("Baslik"), 0, 20, FrxMemo(QStringLiteral("Yazi"), memo)),
                         QString(), QString(), FrxScriptAttribute(script));
    };
    const QString path = folder + QStringLiteral("/ADISYON.FR3");
    write(path, layoutWith(QStringLiteral("uses SysUtils, 'Ortak/Vergi.pas';\n"
                                          "function Tutar: String;\nbegin\n  Inc(Sayac);\n  Result := FormatFloat('0.00', KdvDahil(50)) + ' ' + IntToStr(Sayac);\nend;\n"
                                          "begin\nend."),
                           QStringLiteral("[Selam('Ayşe')] [Tutar]")));
    TFrxReport fr;
    fr.LoadFromFile(path);
    ASSERT_TRUE(fr.Prepare());
    EXPECT_TRUE(fr.Warnings().isEmpty()) << fr.Warnings().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(FrxJoin(FrxPageTexts(fr)[0]), "Hoş geldiniz Ayşe 55,00 101");

    // A fault in a unit's routine names the unit and its line.
    try {
        fr.RunScript(QStringLiteral("uses 'Ortak/Vergi.pas';\nbegin Sonuc := Bolum(0) end."), QStringLiteral("Sonuc"));
        ADD_FAILURE() << "no fault";
    } catch (const EFrxError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Ortak/Vergi.pas, satır 10"))) << e.Message().toStdString();
    }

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
        TFrxReport other;
        other.LoadFromFile(path);
        ASSERT_EQ(other.Warnings().size(), 1);
        EXPECT_TRUE(other.Warnings()[0].contains(QLatin1String(r.unit))) << other.Warnings()[0].toStdString();
        EXPECT_TRUE(other.Warnings()[0].contains(QString::fromUtf8(r.why))) << other.Warnings()[0].toStdString();
        ASSERT_TRUE(other.Prepare());
        EXPECT_EQ(FrxJoin(FrxPageTexts(other)[0]), "fiş");
    }
    // A layout not read from a file has no folder to read units from.
    TFrxReport fromBytes;
    fromBytes.LoadFromBytes(layoutWith(QStringLiteral("uses 'Selam.pas';\nbegin\nend."), QStringLiteral("fiş")));
    ASSERT_EQ(fromBytes.Warnings().size(), 1);
    EXPECT_TRUE(fromBytes.Warnings()[0].contains(QStringLiteral("klasör yok"))) << fromBytes.Warnings()[0].toStdString();
}

} // namespace
