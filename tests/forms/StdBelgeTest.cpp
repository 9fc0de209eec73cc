// The documents of a record: copying in, deleting, opening, their LOG rows, and a page
// scanned through SANE's own test backend into the record's folder.
#include "StdBelge.h"

#include "RecordingMessageSink.h"
#include "Settings.h"
#include "TestFSDM.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTreeView>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Lets each test act as the user in a modal dialog. With no handler set, a dialog is cancelled.
class TDialogAnswerer : public TRecordingMessageSink {
public:
    std::function<int(QDialog&)> onDialog;
    int AnswerDialog(QDialog& dialog) override { return onDialog ? onDialog(dialog) : QDialog::Rejected; }
};

// ASSERT_TRUE leaves just this helper when the file cannot be opened; the failure is recorded, but
// the calling test carries on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// Runs the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& condition, int ms = 5000)
{
    // The condition is tried before the first pass of the event loop and once more after the last,
    // so a result that arrives as the time runs out still counts.
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return condition();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct TLogRow {
    QString table, operation, recNo, change;
};

// Points the form at the folder of record 42 of STOK. Tests call showForm themselves, which leaves
// them room to prepare settings, masks or files before the form is created.
class StdBelgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearSettingCache();
        for (const char* table : {"LOG", "SAYACLAR", "CONFIG"})
            t.db().schemaTable(QString::fromLatin1(table));
        // The trailing slash is needed, since the tests build file paths by appending a name. The
        // folder itself is not made here; a test below checks that showing the form does it.
        folder = t.appDir() + QStringLiteral("BELGELER/42/");
        form.HedefDizin = folder;
        form.TableName = QStringLiteral("STOK");
        form.RecordID = QStringLiteral("42");
    }
    void TearDown() override { ClearSettingCache(); }

    QList<TLogRow> logRows()
    {
        QList<TLogRow> rows;
        const TQueryResult r = t.sdm().DB->OpenQuery(
            QStringLiteral("SELECT [TABLE], ISLEM, KAYITNO, DEGISIKLIK FROM LOG ORDER BY LOGID"));
        for (int i = 0; i < r.rowCount(); ++i)
            rows.append({r.value(i, 0).toString(), r.value(i, 1).toString(), r.value(i, 2).toString(),
                         r.value(i, 3).toString()});
        return rows;
    }
    void showForm()
    {
        form.EnsureCreated();
        form.show();
        QApplication::processEvents();
    }

    TTestFSDM t;
    TDialogAnswerer sink;
    QTemporaryDir outside;
    QString folder;
    TFStdBelge form;
};

} // namespace

TEST(DocumentFolderTest, RecordKeysStayInsideTheRoot)
{
    QTemporaryDir root;
    const QString base = QDir(root.path()).canonicalPath();
    // Slashes, backslashes and NUL characters are dropped: a/b and a\b both become ab. A key that
    // leaves no usable folder name, '..' or an empty one, becomes _, as it would otherwise mean
    // the parent or the root itself.
    const struct {
        QString key;
        QString folder;   // the component expected under the root
    } cases[] = {
        {QStringLiteral("42"), QStringLiteral("42")},
        {QStringLiteral("../x"), QStringLiteral(".x")},
        {QStringLiteral("a/b"), QStringLiteral("ab")},
        {QStringLiteral("a\\b"), QStringLiteral("ab")},
        {QStringLiteral("x") + QChar(0) + QStringLiteral("y"), QStringLiteral("xy")},
        {QStringLiteral(".."), QStringLiteral("_")},
        {QString(), QStringLiteral("_")},
    };
    for (const auto& c : cases) {
        const QString folder = RecordDocumentFolder(base, c.key);
        EXPECT_EQ(folder, base + '/' + c.folder + '/') << c.key.toStdString();
        // cleanPath removes the closing slash, so absolutePath gives the parent of the record's
        // folder, which must be the root itself.
        EXPECT_EQ(QFileInfo(QDir::cleanPath(folder)).absolutePath(), base) << c.key.toStdString();
    }
}

TEST(DocumentFolderTest, OnlyPlainNamesAreSafeDocumentNames)
{
    // A space and an extension pass. Path separators, a bare '..', a NUL and the empty name are
    // refused rather than altered, unlike the record keys above.
    EXPECT_TRUE(IsSafeDocumentName(QStringLiteral("Form100001")));
    EXPECT_TRUE(IsSafeDocumentName(QStringLiteral("fatura 12.pdf")));
    for (const QString& bad : {QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral(".."), QString(),
                               QStringLiteral("a") + QChar(0), QStringLiteral("c:\\x")})
        EXPECT_FALSE(IsSafeDocumentName(bad)) << bad.toStdString();
}

TEST_F(StdBelgeTest, ShowCreatesTheFolderAndAddingCopiesWithOneLogRow)
{
    ASSERT_FALSE(QFileInfo::exists(folder));
    showForm();
    ASSERT_TRUE(QFileInfo(folder).isDir());

    const QString source = outside.filePath(QStringLiteral("teklif.txt"));
    writeFile(source, "ilk");
    ASSERT_TRUE(form.AddDocument(source));
    EXPECT_EQ(readFile(folder + QStringLiteral("teklif.txt")), QByteArray("ilk"));

    // The same name again replaces the file.
    writeFile(source, "ikinci");
    ASSERT_TRUE(form.AddDocument(source));
    EXPECT_EQ(readFile(folder + QStringLiteral("teklif.txt")), QByteArray("ikinci"));

    const QList<TLogRow> rows = logRows();
    // Replacing a file is logged as EKLE just like the first copy, so two adds of one name give
    // two rows with the same text.
    ASSERT_EQ(rows.size(), 2);
    for (const TLogRow& r : rows) {
        EXPECT_EQ(r.table, QStringLiteral("STOK"));
        EXPECT_EQ(r.operation, QStringLiteral("EKLE"));
        EXPECT_EQ(r.recNo, QStringLiteral("42"));
        EXPECT_EQ(r.change, QStringLiteral("BELGE -> ") + folder + QStringLiteral("teklif.txt"));
    }
}

TEST_F(StdBelgeTest, AFailedCopyWritesNoLogRowAndSaysWhy)
{
    showForm();
    // A source that is not there.
    EXPECT_FALSE(form.AddDocument(outside.filePath(QStringLiteral("yok.txt"))));
    EXPECT_TRUE(sink.lastText().contains(QStringLiteral("yok.txt")));
    // A target that cannot be written: a folder holds the name.
    const QString source = outside.filePath(QStringLiteral("rapor.pdf"));
    writeFile(source, "pdf");
    // A directory under the target's name blocks the copy: it is not a file that could be
    // replaced.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("rapor.pdf")));
    const int before = sink.count();
    EXPECT_FALSE(form.AddDocument(source));
    EXPECT_GT(sink.count(), before);
    // Root is not held back by permission bits, so this check would mean nothing there.
    if (geteuid() != 0) {
        // A folder the user may not write to.
        QFile::remove(folder + QStringLiteral("rapor.pdf"));
        QFile(folder).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        EXPECT_FALSE(form.AddDocument(source));
        // Write permission is given back so that the folder can be cleared away at the end.
        QFile(folder).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // The log records what was copied, so none of the failed attempts may leave a row.
    EXPECT_TRUE(logRows().isEmpty());
}

TEST_F(StdBelgeTest, TheAddButtonOffersTheAllowedTypesAndCopiesTheChosenFile)
{
    // The setting is a flat list of caption and mask pairs: PDF|*.pdf|Resim|*.png must come out as
    // the two filters 'PDF (*.pdf)' and 'Resim (*.png)'. The default *.pdf becomes the suffix pdf.
    t.setting(QStringLiteral("Belge"), QStringLiteral("Izin Verilen Belge Turleri"), QStringLiteral("PDF|*.pdf|Resim|*.png"));
    t.setting(QStringLiteral("Belge"), QStringLiteral("Varsayilan Belge Turu"), QStringLiteral("*.pdf"));
    showForm();
    const QString source = outside.filePath(QStringLiteral("sozlesme.pdf"));
    writeFile(source, "%PDF");
    QStringList filters;
    QString suffix;
    sink.onDialog = [&](QDialog& d) {
        // A cast to a reference throws if another kind of dialog turns up, so the test cannot pass
        // by answering the wrong one.
        auto& dialog = dynamic_cast<QFileDialog&>(d);
        filters = dialog.nameFilters();
        suffix = dialog.defaultSuffix();
        dialog.selectFile(source);
        return int(QDialog::Accepted);
    };
    form.BBEkle->click();
    EXPECT_EQ(filters, QStringList({QStringLiteral("PDF (*.pdf)"), QStringLiteral("Resim (*.png)")}));
    EXPECT_EQ(suffix, QStringLiteral("pdf"));
    EXPECT_EQ(readFile(folder + QStringLiteral("sozlesme.pdf")), QByteArray("%PDF"));
    ASSERT_EQ(logRows().size(), 1);

    // Cancelling the chooser copies nothing.
    sink.onDialog = [](QDialog&) { return int(QDialog::Rejected); };
    form.BBEkle->click();
    EXPECT_EQ(logRows().size(), 1);
}

TEST_F(StdBelgeTest, DeletingAsksPerFileAndLogsOnlyWhatWasDeleted)
{
    showForm();
    QStringList paths;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        paths << folder + QString::fromLatin1(name);
        writeFile(paths.last(), name);
    }
    // One answer for each file, in the order of paths; the No in the middle shows that a refusal
    // skips one file and does not stop the rest.
    sink.answers = {TMsgAnswer::Yes, TMsgAnswer::No, TMsgAnswer::Yes};
    EXPECT_EQ(form.DeleteDocuments(paths), 2);
    EXPECT_EQ(sink.count(TMsgKind::Confirmation), 3);
    EXPECT_EQ(sink.shown.first().caption, QStringLiteral("Dikkat"));
    EXPECT_EQ(sink.shown.first().text, QStringLiteral("Seçilen dosya(lar) silinecektir emin misiniz?"));
    EXPECT_FALSE(QFileInfo::exists(paths[0]));
    EXPECT_TRUE(QFileInfo::exists(paths[1]));
    EXPECT_FALSE(QFileInfo::exists(paths[2]));
    const QList<TLogRow> rows = logRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].operation, QStringLiteral("SIL"));
    EXPECT_EQ(rows[0].change, QStringLiteral("BELGE -> ") + paths[0]);
    EXPECT_EQ(rows[1].change, QStringLiteral("BELGE -> ") + paths[2]);

    // A deletion that fails (the file went meanwhile) is shown and not logged.
    sink.shown.clear();
    // The kind of message is left open, so the three counts are added up and one message must
    // appear. shown was cleared first to drop the entries of the earlier call.
    EXPECT_EQ(form.DeleteDocuments({paths[0]}), 0);
    EXPECT_EQ(sink.count(TMsgKind::Information) + sink.count(TMsgKind::Warning) + sink.count(TMsgKind::Error), 1);
    if (geteuid() != 0) {
        QFile(folder).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(form.DeleteDocuments({paths[1]}), 0);
        QFile(folder).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_TRUE(QFileInfo::exists(paths[1]));
    }
    EXPECT_EQ(logRows().size(), 2);
}

TEST_F(StdBelgeTest, TheSilButtonDeletesTheSelectedFilesInViewOrder)
{
    QDir().mkpath(folder);
    for (const char* name : {"c.txt", "a.txt", "b.txt"})
        writeFile(folder + QString::fromLatin1(name), name);
    form.HdfFilterFileExt = QStringLiteral("*.txt");
    writeFile(folder + QStringLiteral("d.jpg"), "jpg");
    showForm();
    const QModelIndex root = form.SLVDetail->rootIndex();
    // QFileSystemModel reads the folder in the background, so the rows may need some turns of the
    // event loop to appear.
    ASSERT_TRUE(waitFor([&] { return form.Model->rowCount(root) == 3; }));   // the mask hides d.jpg
    form.Model->sort(0, Qt::AscendingOrder);
    QApplication::processEvents();
    QItemSelectionModel* selection = form.SLVList->selectionModel();
    // Row 2 is selected before row 0, yet SelectedFiles must return a.txt before c.txt: the order
    // follows the view and not the clicks.
    for (int row : {2, 0})
        selection->select(form.Model->index(row, 0, root), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(form.SelectedFiles(), QStringList({folder + "a.txt", folder + "c.txt"}));
    form.BBSil->click();
    EXPECT_FALSE(QFileInfo::exists(folder + "a.txt"));
    EXPECT_TRUE(QFileInfo::exists(folder + "b.txt"));
    EXPECT_FALSE(QFileInfo::exists(folder + "c.txt"));
    EXPECT_EQ(logRows().size(), 2);
}

TEST_F(StdBelgeTest, OpeningHandsTheAbsolutePathToTheLauncher)
{
    showForm();
    // A leading dash could pass for an option on a command line; with the folder in front it is
    // plainly a path.
    writeFile(folder + QStringLiteral("-x.txt"), "x");
    QStringList launched;
    // The launcher is shared state and its replacement refers to a local list, so the old one goes
    // back before the test ends.
    auto saved = DocumentLauncher();
    DocumentLauncher() = [&](const QString& path) { launched << path; return true; };
    form.OpenDocument(folder + QStringLiteral("-x.txt"));
    form.OpenDocument(folder + QStringLiteral("yok.txt"));   // not there: nothing started
    DocumentLauncher() = saved;
    EXPECT_EQ(launched, QStringList({folder + QStringLiteral("-x.txt")}));
}

TEST(QrCodeTest, AQrSymbolWithFinderPatternsAndQuietZone)
{
    const int scale = 3;
    const QImage small = QrCodeImage(QStringLiteral("/x/"), scale);
    const QImage large = QrCodeImage(QStringLiteral("/srv/ordivex/BELGELER/") + QString(200, QLatin1Char('a')), scale);
    for (const QImage& image : {small, large}) {
        ASSERT_FALSE(image.isNull());
        ASSERT_EQ(image.width(), image.height());
        // The border is 4 modules on each side. QR version 1 has 21 modules and each further
        // version adds 4, so an 87-pixel image gives 87 / 3 - 8 = 21.
        const int modules = image.width() / scale - 8;
        EXPECT_EQ((modules - 21) % 4, 0) << modules;   // a QR version's size
        // Reads the middle pixel of a 3 by 3 module, with coordinates counted from the symbol's
        // corner and the 4 modules of border added.
        const auto dark = [&](int mx, int my) { return image.pixel((mx + 4) * scale + 1, (my + 4) * scale + 1) == qRgb(0, 0, 0); };
        EXPECT_FALSE(image.pixel(1, 1) == qRgb(0, 0, 0));   // quiet zone
        // The three finder patterns: dark ring, light ring, dark centre.
        for (const QPoint& corner : {QPoint(0, 0), QPoint(modules - 7, 0), QPoint(0, modules - 7)}) {
            EXPECT_TRUE(dark(corner.x(), corner.y()));
            EXPECT_FALSE(dark(corner.x() + 1, corner.y() + 1));
            EXPECT_TRUE(dark(corner.x() + 3, corner.y() + 3));
        }
    }
    EXPECT_GT(large.width(), small.width());
}

TEST(CropWhiteBorderTest, KeepsTheInnerRectangle)
{
    QImage page(40, 30, QImage::Format_RGB32);
    page.fill(Qt::white);
    // Content fills columns 7 to 32 and rows 5 to 19, which is 26 by 15 pixels. The corner at (7,
    // 5) has an even sum and is near-white, and it must arrive at (0, 0).
    for (int y = 5; y < 20; ++y)
        for (int x = 7; x < 33; ++x)
            page.setPixel(x, y, (x + y) % 2 ? qRgb(0, 0, 0) : qRgb(254, 255, 255));   // near-white is content
    const QImage cropped = CropWhiteBorder(page);
    EXPECT_EQ(cropped.size(), QSize(26, 15));
    EXPECT_EQ(cropped.pixel(0, 0), page.pixel(7, 5));
    // White all over stays as it is; no image stays none.
    QImage white(10, 10, QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_EQ(CropWhiteBorder(white).size(), QSize(10, 10));
    EXPECT_TRUE(CropWhiteBorder(QImage()).isNull());
}

// SANE reads its configuration from a private folder naming only the test backend. SANE
// reads the folder's name once per process, so one folder serves every test here.
class StdBelgeScanTest : public StdBelgeTest {
protected:
    static void SetUpTestSuite()
    {
        // Static, so the folder lives on after this function returns and is still there when the
        // tests open the scanner.
        static QTemporaryDir config;
        writeFile(config.filePath(QStringLiteral("dll.conf")), "test\n");
        writeFile(config.filePath(QStringLiteral("test.conf")), "number_of_devices 2\n");
        qputenv("SANE_CONFIG_DIR", config.path().toLocal8Bit());
    }
};

TEST_F(StdBelgeScanTest, TwoScansProposeConsecutiveNamesAndKaydetWritesAJpeg)
{
    showForm();
    form.BBTara->click();
    TFStdBelgeTara* tara = form.Tara;
    ASSERT_NE(tara, nullptr);
    QApplication::processEvents();
    ASSERT_EQ(tara->CB_TARAYICISec->count(), 2);
    EXPECT_EQ(tara->CB_TARAYICISec->currentData().toString(), QStringLiteral("test:0"));

    // The source's settings: colour chosen under "Ayar" is kept; each scan asks at 100 dpi.
    QString offeredResolution;
    // One handler serves the Ayar button and any settings dialog raised by a scan: it notes the
    // resolution on offer, switches to colour and accepts.
    sink.onDialog = [&](QDialog& d) {
        auto& ayar = dynamic_cast<TFScanAyar&>(d);
        offeredResolution = ayar.CBResolution->currentText();
        ayar.CBMode->setCurrentText(QStringLiteral("Color"));
        return int(QDialog::Accepted);
    };
    tara->BtnAyar->click();
    EXPECT_EQ(tara->Chosen.mode, QStringLiteral("Color"));

    tara->btntara->click();
    EXPECT_EQ(offeredResolution, QStringLiteral("100"));
    ASSERT_FALSE(tara->Image.isNull());
    EXPECT_EQ(tara->EFormAdi->text(), QStringLiteral("Form100001"));
    tara->btntara->click();
    // The number moves on with each scan, though the first page was never saved; the save below
    // takes the name in the box.
    EXPECT_EQ(tara->EFormAdi->text(), QStringLiteral("Form100002"));

    tara->btnkaydet->click();
    const QString path = folder + QStringLiteral("Form100002.jpg");
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_FALSE(reader.read().isNull());
    const QList<TLogRow> rows = logRows();
    // Two scans and one save give one row: scanning alone logs nothing.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].operation, QStringLiteral("EKLE"));
    EXPECT_EQ(rows[0].change, QStringLiteral("BELGE -> ") + path);
}

TEST_F(StdBelgeScanTest, SavingRefusesMissingAndUnsafeNamesAndAnEmptySelection)
{
    showForm();
    form.BBTara->click();
    TFStdBelgeTara* tara = form.Tara;
    ASSERT_NE(tara, nullptr);
    QApplication::processEvents();
    sink.onDialog = [](QDialog&) { return int(QDialog::Accepted); };
    tara->btntara->click();
    // The page must exist first, or the saves below could be refused for want of an image and not
    // for the name.
    ASSERT_FALSE(tara->Image.isNull()) << sink.lastText().toStdString();

    const struct {
        QString name;
        QString message;
    } cases[] = {
        {QString(), QStringLiteral("Önce Form Adını Giriniz !")},
        {QStringLiteral("../disari"), QStringLiteral("../disari")},
        {QStringLiteral("alt/belge"), QStringLiteral("alt/belge")},
    };
    // An empty name is met with a prompt, a name with a path in it with a message that repeats it.
    for (const auto& c : cases) {
        tara->EFormAdi->setText(c.name);
        tara->btnkaydet->click();
        EXPECT_TRUE(sink.lastText().contains(c.message)) << sink.lastText().toStdString();
    }
    // Seen from BELGELER/42/ the name ../disari would land here, one level above the record's
    // folder.
    EXPECT_FALSE(QFileInfo::exists(t.appDir() + QStringLiteral("BELGELER/disari.jpg")));

    // Answering No saves nothing.
    tara->EFormAdi->setText(QStringLiteral("Form9"));
    sink.answers = {TMsgAnswer::No};
    tara->btnkaydet->click();
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("Form9.jpg")));
    EXPECT_TRUE(logRows().isEmpty());

    // No source chosen.
    tara->CB_TARAYICISec->clear();
    tara->btntara->click();
    EXPECT_EQ(sink.lastText(), QStringLiteral("Önce Tarayıcı veya KamerayıSeçiniz"));
}
