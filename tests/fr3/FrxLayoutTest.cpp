// Loading and saving ".fr3" layouts, and their objects by name.
#include "FrxTestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// Reads layouts in several encodings, refuses damaged or foreign input, and checks that saving,
// editing and reloading lose nothing. Most tests start from one sample layout, which small helpers
// compress when a packed form is needed. Changes are made on objects found by name and then
// checked on the object itself, in the saved bytes or in a second report that loads them. Input
// that cannot be read must raise EFrxError with a message telling the cause.
QByteArray ZlibCompress(const QByteArray& data)
{
    // size goes in as the room available, the worst case for this input, and comes out as the
    // length written.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()));
    // Cuts the unused tail, which was never initialised.
    out.truncate(qsizetype(size));
    return out;
}

// Each part serves a test: the ampersand and line break need escaping, Frx.Unknown is an attribute
// to be carried through unchanged, GroupFooter1 is there to be removed, and the item Genel has a
// name but no value.
QByteArray SampleLayout()
{
    return FrxLayout(FrxBand(QStringLiteral("TfrxReportTitle"), QStringLiteral("ReportTitle1"), 20, 30,
                             FrxMemo(QStringLiteral("Unvan1"), QStringLiteral("Şirket & Ortakları\nİkinci satır"), 0, 0, 300, 30,
                                     QStringLiteral("Font.Name=\"Tahoma\" Frx.Unknown=\"kept\"")))
                         + FrxBand(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 80, 20,
                                   FrxMemo(QStringLiteral("Memo1"), QStringLiteral("[frDB.\"ADI\"]")),
                                   QStringLiteral("DataSet=\"frDB\" DataSetName=\"frDB\""))
                         + FrxBand(QStringLiteral("TfrxGroupFooter"), QStringLiteral("GroupFooter1"), 120, 20, QString()),
                     QString(),
                     QStringLiteral("<Variables><item Name=\" Genel\"/><item Name=\"AKTIFFIRMAID\" Value=\"0\"/>"
                                    "<item Name=\"Baslik\" Value=\"'Liste'\"/></Variables>"));
}

TEST(FrxLayoutTest, ReadsPlainZlibAndGzipLayoutsAlike)
{
    const QByteArray xml = SampleLayout();
    // The same XML four times, the last with a UTF-8 byte order mark in front.
    const QList<QPair<const char*, QByteArray>> forms = {
        {"plain", xml}, {"zlib", ZlibCompress(xml)}, {"gzip", FrxGzip(xml)}, {"bom", QByteArray("\xEF\xBB\xBF") + xml}};
    for (const auto& [name, bytes] : forms) {
        SCOPED_TRACE(name);
        TFrxReport fr;
        fr.LoadFromBytes(bytes);
        auto* memo = fr.FindObject<TFrxMemoView>(QStringLiteral("Unvan1"));
        ASSERT_NE(memo, nullptr);
        // The memo was built with a bare \n; its text must read back with \r\n.
        EXPECT_EQ(memo->Text(), QStringLiteral("Şirket & Ortakları\r\nİkinci satır"));
        EXPECT_NE(fr.FindObject<TFrxBand>(QStringLiteral("MasterData1")), nullptr);
    }
}

TEST(FrxLayoutTest, RefusesWhatIsNoReadableLayoutWithAClearMessage)
{
    // The rows fail at different stages: two are told by their first bytes, one is XML cut off
    // with tags still open, one is well-formed with the wrong root element, and the last is a gzip
    // stream that starts properly but ends after 40 bytes.
    const QList<QPair<QByteArray, QString>> cases = {
        {QByteArray("rif\x01\x02\x03\x04 encrypted body"), QStringLiteral("şifreli")},
        {QByteArray("PK\x03\x04 something else"), QStringLiteral("rapor düzeni değil")},
        {QByteArray("<TfrxReport><TfrxReportPage Name=\"Page1\">"), QStringLiteral("geçerli bir XML değil")},
        {QByteArray("<html></html>"), QStringLiteral("TfrxReport öğesi yok")},
        {FrxGzip(SampleLayout()).left(40), QStringLiteral("eksik")},
    };
    for (const auto& [bytes, expected] : cases) {
        SCOPED_TRACE(expected.toStdString());
        TFrxReport fr;
        try {
            fr.LoadFromBytes(bytes);
            ADD_FAILURE() << "loaded";
        } catch (const EFrxError& e) {
            EXPECT_TRUE(e.Message().contains(expected, Qt::CaseInsensitive)) << e.Message().toStdString();
        }
    }
}

TEST(FrxLayoutTest, FileErrorsNameTheFile)
{
    TFrxReport fr;
    try {
        fr.LoadFromFile(QStringLiteral("/nonexistent/KZarf.fr3"));
        ADD_FAILURE() << "loaded";
    } catch (const EFrxError& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("/nonexistent/KZarf.fr3")));
    }
}

TEST(FrxLayoutTest, SavedLayoutKeepsEveryAttributeAndReadsBack)
{
    QTemporaryDir dir;
    TFrxReport fr;
    fr.LoadFromBytes(SampleLayout());
    // Quotes, angle brackets and a line break would damage the XML or be altered by it unless
    // saving escapes them.
    fr.FindObject<TFrxMemoView>(QStringLiteral("Unvan1"))->SetText(QStringLiteral("Yeni \"unvan\"\r\n<satır>"));
    const QString plain = dir.filePath(QStringLiteral("a.fr3")), packed = dir.filePath(QStringLiteral("b.fr3"));
    fr.SaveToFile(plain);
    // The second argument asks for the packed form; the gzip signature is checked further down.
    fr.SaveToFile(packed, true);
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    fr.SaveToStream(stream);
    // Closed here so that it can be opened again for reading, which starts at the beginning.
    stream.close();

    for (const QString& path : {plain, packed}) {
        TFrxReport back;
        back.LoadFromFile(path);
        EXPECT_EQ(back.FileName(), path);
        auto* memo = back.FindObject<TFrxMemoView>(QStringLiteral("Unvan1"));
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->Text(), QStringLiteral("Yeni \"unvan\"\r\n<satır>"));
        EXPECT_EQ(memo->Prop(QStringLiteral("Frx.Unknown")), QStringLiteral("kept"));
        EXPECT_EQ(memo->Prop(QStringLiteral("Font.Name")), QStringLiteral("Tahoma"));
        // Variable names ignore case. An entry without a value, such as Genel, does not count as a
        // variable although it stands in the same list.
        EXPECT_TRUE(back.HasLayoutVariable(QStringLiteral("aktiffirmaid")));
        EXPECT_FALSE(back.HasLayoutVariable(QStringLiteral(" Genel")));
    }
    QFile packedFile(packed);
    ASSERT_TRUE(packedFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(packedFile.read(2) == QByteArray("\x1F\x8B"));

    TFrxReport fromStream;
    stream.open(QIODevice::ReadOnly);
    fromStream.LoadFromStream(stream);
    // Compares whole layouts byte for byte, so it also catches changes in attributes no check
    // above names.
    EXPECT_EQ(fromStream.SaveToBytes(), fr.SaveToBytes());
}

TEST(FrxLayoutTest, ObjectsAreFoundChangedAndRemovedByName)
{
    TFrxReport fr;
    fr.LoadFromBytes(SampleLayout());
    // Both spellings must give the same object, not merely an equal one.
    EXPECT_EQ(fr.FindObject(QStringLiteral("memo1")), fr.FindObject(QStringLiteral("Memo1")));
    EXPECT_EQ(fr.FindObject(QStringLiteral("Nothing")), nullptr);

    auto* band = fr.FindObject<TFrxBand>(QStringLiteral("MasterData1"));
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->Kind(), TFrxBand::MasterData);
    EXPECT_EQ(band->DataSetName(), QStringLiteral("frDB"));
    band->SetVisible(false);
    EXPECT_FALSE(band->Visible());

    EXPECT_TRUE(fr.RemoveObject(QStringLiteral("GroupFooter1")));
    EXPECT_EQ(fr.FindObject(QStringLiteral("GroupFooter1")), nullptr);
    // Removing a name that is already gone returns false and does not throw.
    EXPECT_FALSE(fr.RemoveObject(QStringLiteral("GroupFooter1")));
    EXPECT_FALSE(fr.SaveToBytes().contains("GroupFooter1"));

    auto* page = fr.FindObject<TFrxPage>(QStringLiteral("Page1"));
    ASSERT_NE(page, nullptr);
    // Turning the page swaps its sides, 210 by 297 becoming 297 by 210. The call sets a state and
    // is no toggle, hence the repetition below.
    page->SetLandscape(true);
    EXPECT_TRUE(page->Landscape());
    EXPECT_DOUBLE_EQ(page->PaperWidthMm(), 297);
    EXPECT_DOUBLE_EQ(page->PaperHeightMm(), 210);
    page->SetLandscape(true);  // already: nothing swaps again
    EXPECT_DOUBLE_EQ(page->PaperWidthMm(), 297);
}

TEST(FrxLayoutTest, PictureTakesAnImageFileAndKeepsItInTheLayout)
{
    QTemporaryDir dir;
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString jpg = dir.filePath(QStringLiteral("LOGO.JPG"));
    ASSERT_TRUE(img.save(jpg, "JPG"));
    TFrxReport fr;
    // The view is 80 by 40 and the image 40 by 20, so the size check at the end cannot pass on the
    // view's own measures.
    fr.LoadFromBytes(FrxLayout(QStringLiteral("<TfrxPictureView Name=\"PictureLogo\" Left=\"0\" Top=\"0\" Width=\"80\" Height=\"40\"/>")));
    auto* pic = fr.FindObject<TFrxPictureView>(QStringLiteral("PictureLogo"));
    ASSERT_NE(pic, nullptr);
    EXPECT_THROW(pic->LoadFromFile(dir.filePath(QStringLiteral("missing.jpg"))), EFrxError);
    pic->LoadFromFile(jpg);
    TFrxReport back;
    // The second report gets only the saved bytes and no path, so the picture must be inside them.
    // Only its size is compared, as JPEG does not keep exact pixels.
    back.LoadFromBytes(fr.SaveToBytes());
    const QImage read = back.FindObject<TFrxPictureView>(QStringLiteral("PictureLogo"))->Picture();
    EXPECT_EQ(read.size(), QSize(40, 20));
}

} // namespace
