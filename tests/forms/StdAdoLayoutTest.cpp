// The ".tnm" layout file of the standard ADO form: values, names and paths, the keys
// written back on open, the writers, and files from other installations kept as they are.
#include "AppPaths.h"
#include "Settings.h"
#include "StdAdoLayout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks the layout file from both sides: a test puts raw bytes into a temporary application
// folder, builds a TStdAdoLayout over them, loads or saves, then compares the values, the raw
// bytes or a fresh TIniFile reading. The folder is process-wide state, set in SetUp and reset in
// TearDown, so layout() has to be called between the two. The name, width and column-value
// functions need no folder and are tested without the fixture.
class StdAdoLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so nothing is written under an
        // unusable folder.
        ASSERT_TRUE(dir.isValid());
        AppPaths::SetAppDirForTests(dir.path());
        // QFile creates files but not folders; without this step write() could not open its file.
        QDir(dir.path()).mkpath("Tnm");
    }
    void TearDown() override { AppPaths::ResetAppDir(); }

    QString path(const QString& name) const { return dir.path() + "/Tnm/" + name; }
    void write(const QString& name, const QByteArray& bytes) const
    {
        // Opened without the Text flag, so CR LF and Windows-1254 bytes reach the disk as given.
        // The destructor closes and flushes the file before the caller builds a layout over it.
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened gives an empty array, the same answer as an empty file.
    QByteArray read(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The file name comes from form and caption, the window settings name from the form alone. The
    // default "FKARTLAR" has exactly eight letters, so the cut to eight leaves it whole and
    // path("FKARTLAR.tnm") names the same file.
    TStdAdoLayout layout(const QString& form = "FKARTLAR", const QString& caption = "Kartlar") const
    {
        return TStdAdoLayout(StdAdoLayoutPath(StdAdoLayoutName(form, caption)), StdAdoWindowLayoutName(form));
    }

    QTemporaryDir dir;
};

TEST(StdAdoLayoutValues, ColumnValueParse)
{
    struct Case {
        const char* value;
        const char* caption;
        int width;
    };
    // The width is what follows the first comma: "A,B,40" has no number there and falls back to
    // 30, as "x,abc" does. Without a comma the whole text is tried as a number, so "150" is a
    // width with no caption while "Alan" is a caption of width 30.
    const Case cases[] = {{"Adı,120", "Adı", 120}, {"Adı", "", 30},   {"150", "", 150},      {"x,abc", "x", 30},
                          {"A,B,40", "A", 30},     {",55", "", 55},   {"Alan", "", 30},      {"Tutar, 70", "Tutar", 70}};
    for (const Case& c : cases) {
        const TTnmColumn col = ParseTnmColumn("F", QString::fromUtf8(c.value));
        EXPECT_EQ(col.caption, QString::fromUtf8(c.caption)) << c.value;
        EXPECT_EQ(col.width, c.width) << c.value;
    }
    // The writer is the reverse of the parser: the pair from the first case gives back the same
    // text.
    EXPECT_EQ(TnmColumnValue("Adı", 120), "Adı,120");
}

TEST(StdAdoLayoutValues, LayoutNames)
{
    EXPECT_EQ(StdAdoLayoutName("FSTOKKARTLARI", "Stok"), "FSTOKKAR");
    // Only the first eight characters count, so two long form names that begin alike share one
    // layout file.
    EXPECT_EQ(StdAdoLayoutName("FSTOKKARTLISTE", "Başka"), StdAdoLayoutName("FSTOKKARTLARI", "Stok"));
    // The generic form is named by its caption, which may hold folder separators and dots.
    EXPECT_EQ(StdAdoLayoutName("FGeneric", "Satış/İade Listesi"), "Satış_İa");
    // The leading dot and both slashes become underscores, the later dots stay, and the cut to
    // eight drops the final "c". The result cannot climb out of the layout folder.
    EXPECT_EQ(StdAdoLayoutName("FGeneric", "../../etc"), "_._.._et");
    EXPECT_EQ(StdAdoLayoutName("FGeneric", "a\\b:c"), "a_b_c");
    EXPECT_EQ(StdAdoLayoutName("FGeneric", ""), "FGeneric");
    // Its window settings stay with the object name.
    EXPECT_EQ(StdAdoWindowLayoutName("FGeneric"), "FGeneric");
}

TEST(StdAdoLayoutValues, ChooserWidths)
{
    EXPECT_EQ(ChooserWidths(1, 500), QList<int>({455}));
    // The last column takes what the others leave, less 45: 639 - 400 - 45 = 194. With a single
    // column nothing else is deducted, hence 500 - 45 = 455 above.
    EXPECT_EQ(ChooserWidths(3, 639), QList<int>({200, 200, 639 - 400 - 45}));
    // More than 15 columns: the grid is divided by 20.
    const QList<int> w = ChooserWidths(16, 839);
    ASSERT_EQ(w.size(), 16);
    EXPECT_EQ(w[0], 40);
    EXPECT_EQ(w[14], 40);
    // Fifteen columns of 40 use 600, so the last one gets 839 - 600 - 45 = 194, much wider than
    // its neighbours.
    EXPECT_EQ(w[15], 839 - 15 * 40 - 45);
    EXPECT_TRUE(ChooserWidths(0, 500).isEmpty());
}

// Stored files: what the form does not change stays byte for byte.
TEST_F(StdAdoLayoutTest, StoredFilesLoadAndKeepTheirBytes)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Windows-1254 "Başlık" / "Adı" / "Açılırken Max Kayıt", CR LF, a section and keys this form does not know.
    const QByteArray cp1254 =
        "[Gorunum]\r\nIlk Form Buyuklugu (1:Normal,2:Max)=2\r\n[Max]\r\nA\xe7\xfdl\xfdrken Max Kay\xfdt=250\r\n"
        "[Genel]\r\nTarih Filitresi Aktif=1\r\nTablodaki Tarih Alaninin Adi=ISLTARIHI\r\n"
        "Tablodaki Tarih Filtresi Alan\xfd Saat Bilgisi \xdd\xe7" "eriyor=1\r\nListeden Bilgi Girilemesin=1\r\n"
        "Eski Ayar=duruyor\r\n; bir not\r\n"
        "[Alanlar]\r\nKODU=Kodu,80\r\nADI=Ad\xfd,120\r\nTUTAR=\r\n"
        "[Zorunlu Alanlar]\r\nKODU=Kodu\r\n"
        "[Ba\xfel\xfdk]\r\nListe Ba\xfel\xfd\xf0\xfd=Kart Listesi\r\nKart Ba\xfel\xfd\xf0\xfd=Kart\r\nDetay Ba\xfel\xfd\xf0\xfd=Detay\r\n"
        "[Detay Alanlar]\r\nSTOK=Stok,90\r\n[Record Form Detay Alanlar]\r\nMIKTAR=Miktar,60\r\n"
        "[Record Form Detay Parametreleri]\r\nEdit Buton Kolonu=MIKTAR\r\nOtomatik Acilacak Kolon=\r\n"
        "[Ilk Formdaki Tab Ayarlari]\r\nTab de kullanilacak Alan=GRUP\r\nTab Genisligi=0\r\n1=&1 Hepsi\r\n2=&2 3:: Kat 3\r\n"
        "[Baska Program]\r\nAnahtar=Deger\r\n";
    // UTF-8 with BOM and LF line ends.
    const QByteArray utf8 = "\xef\xbb\xbf[Gorunum]\nIlk Form Buyuklugu (1:Normal,2:Max)=1\n[Max]\n"
                            "Açılırken Max Kayıt=100\n[Genel]\nTarih Filitresi Aktif=0\nListeden Bilgi Girilemesin=0\n"
                            "[Alanlar]\nKODU=Kodu,80\n[Başlık]\nListe Başlığı=Liste\nKart Başlığı=Kart\nDetay Başlığı=Detay\n"
                            "[Detay Alanlar]\nX=X,30\n[Record Form Detay Alanlar]\nY=Y,30\nZ=Z,40\n"
                            "[Record Form Detay Parametreleri]\nEdit Buton Kolonu=Y\nOtomatik Acilacak Kolon=Y\n"
                            "[Ilk Formdaki Tab Ayarlari]\nTab de kullanilacak Alan=\nTab Genisligi=0\nSQL=SELECT 1\n";
    for (const Case& c : {Case{"FKARTLAR.tnm", cp1254}, Case{"FKARTLAR.TNM", utf8}}) {
        // Both spellings are removed so that a pass finds just its own file; where case matters in
        // file names, the one from the first pass would otherwise remain beside the second.
        QFile::remove(path("FKARTLAR.tnm"));
        QFile::remove(path("FKARTLAR.TNM"));
        write(c.name, c.bytes);
        TStdAdoLayout l = layout();
        // The default of 100 rows differs from the 250 stored in the first file, so the check on
        // maxRows shows that the stored value wins.
        const TStdAdoLayoutValues v = l.Load({"Kartlar", 100, false, true, {}, {}});
        // Compared after Load, which may write to the file. Even the empty "Otomatik Acilacak
        // Kolon=" stays empty in the first file, where the section has one column and so no second
        // key to take.
        EXPECT_EQ(read(c.name), c.bytes) << c.name;
        if (c.bytes == cp1254) {
            EXPECT_TRUE(v.maximized);
            EXPECT_EQ(v.maxRows, 250);
            EXPECT_TRUE(v.dateFilter);
            EXPECT_EQ(v.dateField, "ISLTARIHI");
            EXPECT_TRUE(v.dateFieldHasTime);
            EXPECT_TRUE(v.listReadOnly);
            // Columns come in file order. "TUTAR=" has an empty value and still yields a column,
            // with no caption and the default width of 30.
            EXPECT_EQ(v.columns, QList<TTnmColumn>({{"KODU", "Kodu", 80}, {"ADI", "Adı", 120}, {"TUTAR", "", 30}}));
            // Only the key is kept as the required field; the caption stored beside it is not part
            // of the result.
            EXPECT_EQ(v.required, QStringList({"KODU"}));
            EXPECT_EQ(v.listTitle, "Kart Listesi");
            EXPECT_EQ(v.recordDetailColumns.value(0).field, "MIKTAR");
            EXPECT_EQ(v.editButtonColumn, "MIKTAR");
            EXPECT_EQ(v.tabField, "GRUP");
            // The numbered keys 1 and 2 become the tabs in that order, and the text after the
            // equals sign passes through whole, "::" included.
            EXPECT_EQ(v.fixedTabs, QStringList({"&1 Hepsi", "&2 3:: Kat 3"}));
        } else {
            EXPECT_FALSE(v.maximized);
            EXPECT_EQ(v.maxRows, 100);
            // The date filter is 0 in this file, so no date field is loaded, and the byte
            // comparison shows that its key is not added either.
            EXPECT_TRUE(v.dateField.isEmpty());
            // A stored column is kept, not replaced by the section's second key.
            EXPECT_EQ(v.autoOpenColumn, "Y");
            EXPECT_EQ(v.tabSql, "SELECT 1");
            EXPECT_TRUE(v.fixedTabs.isEmpty());
        }
    }
}

TEST_F(StdAdoLayoutTest, OpeningWritesBackTheEmptyKeysAndKeepsTheRest)
{
    const QByteArray before = "[Genel]\r\nTarih Filitresi Aktif=\r\nBilinmeyen=1\r\n[Alanlar]\r\nKODU=Kodu,80\r\n";
    write("FKARTLAR.tnm", before);
    TStdAdoLayout l = layout();
    // The stored file lacks most keys, so these defaults supply the row limit, the titles and both
    // sets of detail columns. An empty "Tarih Filitresi Aktif=" reads as off.
    const TStdAdoLayoutValues v = l.Load({"Kartlar", 500, true, true, {{"S", "Stok", 90}}, {{"M", "Miktar", 60}, {"B", "Birim", 40}}});
    EXPECT_FALSE(v.dateFilter);
    EXPECT_EQ(v.maxRows, 500);
    EXPECT_EQ(v.listTitle, "Kartlar");
    EXPECT_EQ(v.detailColumns, QList<TTnmColumn>({{"S", "Stok", 90}}));
    // With no stored parameters the first record detail column, M, gets the edit button and the
    // second, B, is the one opened automatically.
    EXPECT_EQ(v.editButtonColumn, "M");
    EXPECT_EQ(v.autoOpenColumn, "B");
    TIniFile ini(l.Path());
    EXPECT_EQ(ini.ReadString("Genel", "Tarih Filitresi Aktif"), "0");
    EXPECT_EQ(ini.ReadString("Genel", "Bilinmeyen"), "1");
    EXPECT_EQ(ini.ReadString("Genel", "Detay Listeden Bilgi Girilemesin"), "0");
    EXPECT_EQ(ini.ReadString("Max", "Açılırken Max Kayıt"), "500");
    EXPECT_EQ(ini.ReadString("Gorunum", "Ilk Form Buyuklugu (1:Normal,2:Max)"), "1");
    EXPECT_EQ(ini.ReadString("Başlık", "Kart Başlığı"), "Kartlar");
    EXPECT_EQ(ini.ReadString("Record Form Detay Alanlar", "B"), "Birim,40");
    // The date field is read (and written) only while the date filter is on.
    EXPECT_FALSE(ini.ValueExists("Genel", "Tablodaki Tarih Alaninin Adi"));
    // One file, however the folder and extension are spelt.
    EXPECT_FALSE(QFile::exists(path("FKARTLAR.Tnm")) && !QFile::exists(path("FKARTLAR.tnm")));
    // The empty value is filled in where it stood, so the unknown key after it keeps its place and
    // the line ends stay CR LF.
    EXPECT_TRUE(read("FKARTLAR.tnm").startsWith("[Genel]\r\nTarih Filitresi Aktif=0\r\nBilinmeyen=1\r\n"));
    EXPECT_EQ(QDir(dir.path() + "/Tnm").entryList(QDir::Files), QStringList({"FKARTLAR.tnm"}));
}

TEST_F(StdAdoLayoutTest, TheSettingsStoreAndTheFormFindTheSameFile)
{
    QDir(dir.path()).rename("Tnm", "tnm");
    // Written by hand, because write() goes to "Tnm" and the folder has just been renamed. Folder
    // and extension now both differ in case from the path the form builds.
    QFile f(dir.path() + "/tnm/FKARTLAR.TNM");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Max]\r\nAçılırken Max Kayıt=77\r\n[Alanlar]\r\nKODU=Kodu,80\r\n");
    // Closed before the first reader opens the file; buffered bytes might otherwise not be on disk
    // yet.
    f.close();
    QString value;
    EXPECT_EQ(ReadTnmSetting("FKARTLAR", "Max", "Açılırken Max Kayıt", "1", value), "77");
    TStdAdoLayout l = layout();
    EXPECT_TRUE(l.Exists());
    EXPECT_EQ(l.Load({"Kartlar", 5, false, false, {}, {}}).maxRows, 77);
    // Load fills in missing keys here too, and they must go into the file that was found, not into
    // a second one spelt differently.
    EXPECT_EQ(QDir(dir.path() + "/tnm").entryList(QDir::Files), QStringList({"FKARTLAR.TNM"}));
}

TEST_F(StdAdoLayoutTest, FirstCreationAndSecondOpen)
{
    TStdAdoLayout l = layout();
    EXPECT_FALSE(l.Exists());
    l.WriteFirst({{"KODU", "Kodu", 64}, {"ADI", "Adı", 120}}, {{"KODU", "Kodu"}});
    // The exact bytes fix the format of a new file: UTF-8 without a byte order mark, CR LF line
    // ends and just these two sections, columns first.
    EXPECT_EQ(read("FKARTLAR.tnm"), QString("[Alanlar]\r\nKODU=Kodu,64\r\nADI=Adı,120\r\n"
                                            "[Zorunlu Alanlar]\r\nKODU=Kodu\r\n").toUtf8());
    // A new object is used, so the values come from the disk and not from anything the first one
    // may hold.
    TStdAdoLayout again = layout();
    const TStdAdoLayoutValues v = again.Load({"Kartlar", 100, false, false, {}, {}});
    EXPECT_EQ(v.columns, QList<TTnmColumn>({{"KODU", "Kodu", 64}, {"ADI", "Adı", 120}}));
    EXPECT_EQ(v.required, QStringList({"KODU"}));
    EXPECT_EQ(TIniFile(l.Path()).ReadString("Genel", "Listeden Bilgi Girilemesin"), "0");
}

TEST_F(StdAdoLayoutTest, SaveDesignDropsNarrowColumnsPerPage)
{
    write("FKARTLAR.tnm", "[Alanlar]\r\nESKI=Eski,50\r\n[Diger]\r\nX=1\r\n");
    TStdAdoLayout l = layout();
    // The widths sit around the limits: on the list page 10 is dropped and 11 kept, while the
    // detail page drops 11 as well and keeps 21. The record page below drops 20 and keeps 25.
    const QList<TTnmColumn> cols{{"KODU", "Kodu", 10}, {"ADI", "Adı", 11}, {"TUTAR", "Tutar", 21}};
    l.SaveDesign(TStdAdoLayout::Page::List, cols);
    l.SaveDesign(TStdAdoLayout::Page::Detail, cols);
    l.SaveDesign(TStdAdoLayout::Page::Record, {{"M", "Miktar", 20}, {"B", "Birim", 25}});
    TIniFile ini(l.Path());
    // The saved section is replaced as a whole: ESKI was not among the columns passed and is gone,
    // while the section "Diger" is untouched.
    EXPECT_EQ(ini.ReadSection("Alanlar"), QStringList({"ADI", "TUTAR"}));
    EXPECT_EQ(ini.ReadSection("Detay Alanlar"), QStringList({"TUTAR"}));
    EXPECT_EQ(ini.ReadSection("Record Form Detay Alanlar"), QStringList({"B"}));
    EXPECT_EQ(ini.ReadString("Alanlar", "ADI"), "Adı,11");
    EXPECT_EQ(ini.ReadString("Diger", "X"), "1");
}

TEST_F(StdAdoLayoutTest, ChooserKeepsPlacesRemovesAndAppends)
{
    write("FKARTLAR.tnm", "[Alanlar]\r\nA=A,10\r\nB=B,10\r\nC=C,10\r\n[Zorunlu Alanlar]\r\nA=A\r\n");
    TStdAdoLayout l = layout();
    l.SaveChooser({{"C", "Cc"}, {"A", "Aa"}, {"D", "Dd"}}, 339);
    TIniFile ini(l.Path());
    // The stored order wins over the order of the choice: A stays before C although C was chosen
    // first, B goes because it was not chosen, and the new D is added at the end.
    EXPECT_EQ(ini.ReadSection("Alanlar"), QStringList({"A", "C", "D"}));
    EXPECT_EQ(ini.ReadString("Alanlar", "C"), "Cc,100");
    EXPECT_EQ(ini.ReadString("Alanlar", "A"), "Aa,100");
    // Stored widths of 10 are discarded for ones computed from the grid: 339 over three columns
    // gives 100, 100 and 339 - 200 - 45 = 94.
    EXPECT_EQ(ini.ReadString("Alanlar", "D"), "Dd,94");
    EXPECT_EQ(ini.ReadString("Zorunlu Alanlar", "A"), "A");
}

TEST_F(StdAdoLayoutTest, ReportsAndPrintDesignDefaults)
{
    TStdAdoLayout l = layout();
    // With no file there is one report, built from the name passed in, and the design switch is
    // on.
    EXPECT_EQ(l.Reports("FKARTLAR"), (QList<QPair<QString, QString>>{{"FKARTLAR Formu", "FKARTLAR"}}));
    EXPECT_TRUE(l.UseFr3Design());
    write("FKARTLAR.tnm", "[Raporlar]\r\nListe=KARTL\r\nEtiket=KARTE\r\n[Yazdır]\r\nFRF Dizaynı Kullan=0\r\n");
    // The same object answers from a file written after its first answers, so these two calls must
    // not hold on to earlier results. The stored reports replace the default one: two, not three.
    EXPECT_EQ(l.Reports("FKARTLAR").size(), 2);
    EXPECT_FALSE(l.UseFr3Design());
}

} // namespace
