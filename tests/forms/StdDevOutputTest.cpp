// The standard list form's exports read back by a real reader, the record-history
// filter run against a change log, the default list layout byte for byte and the
// paper of the list printout.
#include "Abort.h"
#include "DDSet.h"
#include "ExcelExport.h"
#include "FSDM.h"
#include "GridExport.h"
#include "GridOutput.h"
#include "HostInfo.h"
#include "ListReportLayout.h"
#include "PrivateCups.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "Settings.h"
#include "StdDev.h"
#include "StdDevFixture.h"
#include "StdDevOutput.h"
#include "TestFSDM.h"
#include "ZenkoraDB.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMap>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <clocale>
#include <cstdio>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// One member of a zip archive, read by unzip.
QByteArray unzipMember(const QString& archive, const QString& member)
{
    QProcess p;
    // The -p option writes the member's bare bytes to standard output, so nothing is unpacked to
    // disk. A member that does not exist gives an empty result.
    p.start("unzip", {"-p", archive, member});
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

// The first sheet of a workbook as "A1" -> text (shared and inline strings resolved,
// numbers as written).
QMap<QString, QString> readSheet(const QString& path)
{
    // Cells refer to shared strings by position, so the texts are collected in file order,
    // counting from 0.
    QStringList shared;
    QXmlStreamReader s(unzipMember(path, "xl/sharedStrings.xml"));
    while (!s.atEnd())
        if (s.readNext() == QXmlStreamReader::StartElement && s.name() == u"t")
            shared << s.readElementText();
    QMap<QString, QString> cells;
    QXmlStreamReader x(unzipMember(path, "xl/worksheets/sheet1.xml"));
    // The cell reference and type stand on the c element while the value sits in a child, so both
    // are kept until that child is reached.
    QString ref, type;
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (x.name() == u"c") {
            ref = x.attributes().value("r").toString();
            type = x.attributes().value("t").toString();
        } else if (x.name() == u"v") {
            const QString v = x.readElementText();
            // Type "s" means that the value is an index into the shared strings: with type "s" a 3
            // stands for the fourth text. Other values are kept as written. A cell without a value
            // gets no entry in the map.
            cells[ref] = type == "s" ? shared.value(v.toInt()) : v;
        } else if (x.name() == u"t" && type == "inlineStr") {
            cells[ref] = x.readElementText();
        }
    }
    return cells;
}

// The two rows hold the values that are easy to get wrong in an export: quotes, an apostrophe, a
// semicolon, Turkish letters, a negative number, and a NULL in each row. The tests export or print
// them from the shown form and read the result back with separate tools.
class StdDevOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearSettingCache();
        CreateFormTables(t.db());
        t.db().exec("CREATE TABLE KARTLAR (KARTID INT PRIMARY KEY, ADI NVARCHAR(40), FIYAT FLOAT, TARIH DATETIME, "
                    "NOTU NVARCHAR(20))");
        t.db().exec("INSERT INTO KARTLAR VALUES (1, 'Çiğ köfte \"acılı\"', 12.5, '2020-08-07 00:00:00', NULL)");
        // The doubled apostrophe is SQL's way of writing one, so the stored name is O'Brien; İş.
        t.db().exec("INSERT INTO KARTLAR VALUES (2, 'O''Brien; İş', -3, NULL, 'not')");
        Program().RightsOn = false;
        // The fixed date makes the date part of the export file names predictable.
        f = ShowKartForm(QDate(2020, 8, 7));
        // Finished exports are handed to this function instead of being opened in another program,
        // and their paths are kept in the order of export.
        SetGridExportOpener([this](const QString& path) { opened << path; });
    }
    void TearDown() override
    {
        // The opener is shared by the process and holds a pointer to this fixture, so it must be
        // removed before the fixture is destroyed.
        SetGridExportOpener({});
        f.reset();
    }

    TTestFSDM t;
    TRecordingMessageSink sink;
    std::unique_ptr<TKartForm> f;
    QStringList opened;
};

TEST_F(StdDevOutputTest, ExportNamesAreSafeFileNames)
{
    struct Case {
        const char* caption;
        const char* name;
    };
    // The name is the caption, then year, month and day, with the number 5 directly behind the
    // day: 2020_8_7 and 5 give 2020_8_75. Slashes and backslashes become underscores and the
    // leading dots are dropped. The third caption is cut after 25 characters, and an empty one is
    // replaced by Liste.
    for (const Case& c : {Case{"A/B Liste", "A_B Liste_2020_8_75.xlsx"},
                          Case{"../../etc\\passwd", "_.._etc_passwd_2020_8_75.xlsx"},
                          Case{"Çok Uzun Bir Liste Başlığı Burada", "Çok Uzun Bir Liste Başlığ_2020_8_75.xlsx"},
                          Case{"", "Liste_2020_8_75.xlsx"}}) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(ExcelExportFileName(c.caption, QDate(2020, 8, 7), 5), QString(c.name));
    }
    // Each of the seven forbidden characters becomes one underscore.
    EXPECT_EQ(ExportFileBase("a:b*c?d\"e<f>g|h"), "a_b_c_d_e_f_g_h");
}

TEST_F(StdDevOutputTest, TheWorkbookHoldsTheVisibleColumnsOfEveryRow)
{
    f->setWindowTitle("A/B Liste");
    // With KARTID hidden, ADI moves up to column A of the sheet.
    f->cxStdGrid->SetColumnVisible(f->cxStdGrid->Model()->ColumnOfField("KARTID"), false);
    const QString path = f->ExportActiveGrid(TFStdDev::TExportKind::Excel);
    ASSERT_EQ(opened, QStringList{path});
    // One or two digits follow the day without a separator, and they are not known beforehand, so
    // the name is checked with a pattern.
    EXPECT_TRUE(QFileInfo(path).fileName().contains(QRegularExpression("^A_B Liste_2020_8_7[0-9]{1,2}\\.xlsx$")))
        << path.toStdString();
    const QMap<QString, QString> cells = readSheet(path);
    // Dates are stored as day numbers: 1 January 2020 is 43831, and 7 August is 219 days later,
    // which gives 44050. D2 and C3 are absent because NOTU is NULL in the first row and TARIH in
    // the second.
    const QMap<QString, QString> expected{
        {"A1", "ADI"}, {"B1", "FIYAT"}, {"C1", "TARIH"}, {"D1", "NOTU"},
        {"A2", "Çiğ köfte \"acılı\""}, {"B2", "12.5"}, {"C2", "44050"},
        {"A3", "O'Brien; İş"}, {"B3", "-3"}, {"D3", "not"}};
    EXPECT_EQ(cells, expected);   // NULLs are empty cells
}

TEST_F(StdDevOutputTest, TextHtmlAndXmlExportsNameTheCaptionSafely)
{
    f->setWindowTitle("../Kartlar");
    // The order matters: the checks below take opened[0] as text, opened[1] as HTML and opened[2]
    // as XML.
    for (auto kind : {TFStdDev::TExportKind::Text, TFStdDev::TExportKind::Html, TFStdDev::TExportKind::Xml}) {
        const QString path = f->ExportActiveGrid(kind);
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith("_Kartlar.")) << path.toStdString();
        // All three files lie in one folder, so the "../" in the caption had no effect on where
        // they are written.
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(opened.first()).absolutePath());
    }
    QFile txt(opened[0]);
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    // The first three bytes, the length of a UTF-8 byte order mark, are dropped before decoding.
    const QStringList lines = QString::fromUtf8(txt.readAll().mid(3)).split("\r\n");
    EXPECT_EQ(lines.value(1).split('\t').value(1), "\"Çiğ köfte \"\"acılı\"\"\"");
    QFile html(opened[1]);
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(html.readAll()).contains("<td>Çiğ köfte &quot;acılı&quot;</td>"));
    QFile xml(opened[2]);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    QXmlStreamReader r(&xml);
    QStringList names;
    // Collects the ADI value of each record in file order; the reader has already turned XML
    // escapes back into characters.
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == u"Alan" &&
            r.attributes().value("Baslik") == u"ADI")
            names << r.readElementText();
    EXPECT_EQ(names, QStringList({"Çiğ köfte \"acılı\"", "O'Brien; İş"}));
}

TEST_F(StdDevOutputTest, RecordHistoryFindsTheRecordAlsoUnderTheShortenedLogNames)
{
    t.db().exec("CREATE TABLE LOGLISTESI (ID INTEGER PRIMARY KEY, TABLOADI NVARCHAR(50), KAYITNO NVARCHAR(50))");
    const QString table = "SIPARISDETAYLARI_ARSIV";    // 22 characters
    const QString key = "O'Brien-0000000000000000000000042";   // 33 characters, an apostrophe
    struct Row {
        QString table, key;
        bool found;
    };
    // A log entry may hold the full names or the ones cut to 15 and 25 characters, so the first
    // two rows must be found. The others must not be: a key that is only the beginning of the real
    // one, another table, and a key that looks like SQL.
    const QList<Row> rows{{table, key, true},
                          {table.left(15), key.left(25), true},
                          {table, "O'Brien", false},
                          {"BASKA", key, false},
                          {table, "x' OR '1'='1", false}};
    // The values are bound as parameters, so the apostrophes are stored unchanged.
    // RecordHistoryFilter returns SQL text instead and has to quote the apostrophe in the key
    // itself.
    for (const Row& r : rows)
        t.db().exec("INSERT INTO LOGLISTESI (TABLOADI, KAYITNO) VALUES (?, ?)", {r.table, r.key});
    const QString filter = RecordHistoryFilter(table, key);
    const auto result = FSDM->DB->OpenQuery("SELECT TABLOADI, KAYITNO FROM LOGLISTESI WHERE " + filter + " ORDER BY ID");
    ASSERT_EQ(result.rowCount(), 2);
    // The rows come back in the order of insertion: the full key first, then the entry with the
    // shortened table name.
    EXPECT_EQ(result.value(0, 1).toString(), key);
    EXPECT_EQ(result.value(1, 0).toString(), table.left(15));
}

TEST_F(StdDevOutputTest, TheDefaultListLayoutIsWrittenExactly)
{
    const QList<TListLayoutColumn> columns{{"KARTID", "No", 40, TFieldType::ftInteger},
                                           {"ADI", "Kart Adı Uzun Başlık", 80, TFieldType::ftString},
                                           {"TARIH", "Tarih", 40, TFieldType::ftDateTime},
                                           {"FIYAT", "Fiyat", 72, TFieldType::ftFloat}};
    // The Tsr/out/ folder is not created here; the file can only be opened below if writing the
    // layout also made its folder.
    const QString dir = t.appDir() + "Tsr/out/";
    WriteListLayout(DefaultListLayout(columns, "Kartlar", false), dir + "FKARTLAR.Lst");
    QFile file(dir + "FKARTLAR.Lst");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // KARTID 40/8=5 grows to 9 (">KARTID" + 2), ADI 10 (its title cut), TARIH 5 grows to 10, FIYAT 9.
    const QByteArray golden = QByteArray("\r\n") +
                              " Zenkora Bilisim                                                                       Tarih : [BUGUN   ]\r\n"
                              " [UNVAN1                                                                             ] Saat  : [>BUSAAT ]\r\n"
                              " [UNVAN2                                                                             ] Yetki.: [PYETKILI]\r\n"
                              " Kartlar\r\n"
                              "\r\n"
                              " No        Kart Ad\xFD" " U Tarih      Fiyat    \r\n"
                              " --------- ---------- ---------- ---------\r\n"
                              "{[>KARTID] [ADI     ] [TARIH   ] [>FIYAT ]}\r\n";
    // The comparison is on bytes because the layout is not UTF-8: ı is the single byte FD, as in
    // the Turkish Windows code page. The widths include the brackets, so [ADI     ] fills its 10
    // columns exactly.
    EXPECT_EQ(file.readAll(), golden);
    for (const QString& line : DefaultListLayout(columns, "Kartlar", false).mid(1, 3))
        EXPECT_EQ(line.size(), 105);

    const QStringList english = DefaultListLayout(columns, "Cards", true);
    EXPECT_EQ(english[1], QString(" Zenkora").leftJustified(87) + "Date  : [BUGUN   ]");
    EXPECT_TRUE(english[2].endsWith("] Time  : [>BUSAAT ]"));
    EXPECT_TRUE(english[3].endsWith("] User  : [PYETKILI]"));
    // In the English layout the numeric fields are marked with | where the Turkish one has >; text
    // and date fields have no mark in either.
    EXPECT_EQ(english.last(), "{[|KARTID] [ADI     ] [TARIH   ] [|FIYAT ]}");
}

TEST_F(StdDevOutputTest, TheFormWritesItsLayoutUnderTsr)
{
    // No folder or name is passed in: the form supplies both, Tsr and its own name.
    const QString path = f->RaporOlustur(*f->cxStdGrid);
    EXPECT_EQ(QFileInfo(path).fileName(), "FKARTLAR.Lst");
    EXPECT_EQ(QFileInfo(path).dir().dirName(), "Tsr");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().endsWith("]}\r\n"));
}

TEST_F(StdDevOutputTest, ListPaperFromTheComputersSetting)
{
    struct Case {
        const char* paper;
        const char* width;
        const char* height;
        QSizeF mm;   // empty: the printer's own paper
    };
    // The paper settings belong to one computer, so the section starts with the computer's name,
    // cut to 50 characters.
    const QString section = ComputerName().left(50) + "-Sistem";
    // Custom sizes are given in thousandths of a millimetre, so 100000 is 100 mm. A width that is
    // not a number falls back to 210 while the valid height of 150 is kept. B5 is not a known name
    // here and gives an invalid size, which leaves the choice to the printer.
    for (const Case& c : {Case{"A4", "", "", {210, 297}}, Case{"A5", "", "", {148, 210}},
                          Case{"Letter", "", "", {215.9, 279.4}}, Case{"Custom", "100000", "150000", {100, 150}},
                          Case{"Custom", "yüz", "150000", {210, 150}}, Case{"B5", "", "", {}}}) {
        SCOPED_TRACE(std::string(c.paper) + c.width);
        WriteSetting(section, "Liste Yazdir Kagit Boyutu(A4,A5,Letter,Custom)", c.paper);
        WriteSetting(section, "Liste Yazdir Kagit Boyutu Yatay", c.width);
        WriteSetting(section, "Liste Yazdir Kagit Boyutu Dikey", c.height);
        // Makes the next read take the values just written and not those of the previous case.
        ClearSettingCache();
        const QPageSize size = ListPrintPageSize();
        if (c.mm.isEmpty()) {
            EXPECT_FALSE(size.isValid());
            continue;
        }
        ASSERT_TRUE(size.isValid());
        // Page sizes may be rounded to whole points of about 0.35 mm, which the tolerance of 0.5
        // allows for.
        EXPECT_NEAR(size.size(QPageSize::Millimeter).width(), c.mm.width(), 0.5);
        EXPECT_NEAR(size.size(QPageSize::Millimeter).height(), c.mm.height(), 0.5);
    }
}

} // namespace

namespace {

// The list printout through a real print server: the page holds the rows and the
// titles' tokens are filled.
TEST_F(StdDevOutputTest, TheListPrintsToAQueueWithItsTokensFilled)
{
    if (const QString why = TPrivateCups::UnavailableReason(); !why.isEmpty())
        GTEST_SKIP() << "No private CUPS server: " << why.toStdString();
    TPrivateCups cups;
    ASSERT_TRUE(cups.isRunning()) << cups.error().toStdString();
    ASSERT_TRUE(cups.addQueue("LISTE")) << cups.error().toStdString();
    // The printer is created after the queue exists, since it is looked up by name.
    QPrinter printer;
    printer.setPrinterName("LISTE");
    ASSERT_TRUE(printer.isValid());
    printer.setPageSize(QPageSize(QSizeF(100, 150), QPageSize::Millimeter));
    // Turkish and English tokens stand side by side, so one printed page shows that both spellings
    // are filled in.
    EXPECT_EQ(PrintGrid(*f->cxStdGrid, printer, "Kartlar", "[Tarih Yazdırma] [Date Printed]",
                        "[Sayfa #] / [Toplam Sayfalar] - [Page #] of [Total Pages]"),
              1);
    // Printing returns before the server has finished the job, so the test waits before reading
    // the job's data.
    ASSERT_TRUE(cups.waitForJobs("LISTE", 1));
    QTemporaryFile pdf;
    ASSERT_TRUE(pdf.open());
    pdf.write(cups.jobs("LISTE").first());
    // Another process reads this file next, and bytes still held in the write buffer would be
    // missing there.
    pdf.flush();
    QProcess p;
    p.start("pdftotext", {"-layout", pdf.fileName(), "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    const QString today = QDate::currentDate().toString("dd.MM.yyyy");
    EXPECT_TRUE(text.contains(today + " " + today)) << text.toStdString();
    EXPECT_TRUE(text.contains("1 / 1 - 1 of 1")) << text.toStdString();
    EXPECT_TRUE(text.contains("O'Brien; İş")) << text.toStdString();
    // Neither the rows nor the column names contain a bracket, so one found here would be a token
    // left unfilled.
    EXPECT_FALSE(text.contains("[")) << text.toStdString();
}

} // namespace

namespace {

// Answers the output kind chooser with its report button (or cancels it).
class TChooserSink : public TRecordingMessageSink {
public:
    // The dialog is not shown: its class name is noted and the result code is returned as if the
    // user had closed it.
    int AnswerDialog(QDialog& dialog) override
    {
        dialogs << dialog.metaObject()->className();
        return report ? mrOk : mrCancel;
    }
    bool report = true;
    QStringList dialogs;
};

TEST_F(StdDevOutputTest, TheListReportRunsTheListLayoutWrittenWhenMissing)
{
    TChooserSink chooser;
    chooser.report = false;
    QStringList runs;
    // Takes the place of the real report run and notes the layout asked for. The list's own
    // dataset must arrive both as header and as detail. The function refers to local variables, so
    // it is removed at the end of the test.
    SetListReportRunner([&](const QString& layout, TDDSet* header, TDDSet* detail) {
        runs << layout;
        EXPECT_EQ(header, f->tGrid);
        EXPECT_EQ(detail, f->tGrid);
    });
    f->AListeRaporu->trigger();   // the chooser cancelled: nothing is asked
    EXPECT_EQ(chooser.dialogs, QStringList{"TFLCTuru"});
    EXPECT_EQ(chooser.count(), 0);
    chooser.report = true;
    // The chooser is accepted this time, but the No to the confirmation still stops the report
    // before the runner is called.
    chooser.answers = {TMsgAnswer::No};
    f->AListeRaporu->trigger();
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_EQ(chooser.lastText(), f->mnuFormCaption->text() + " Yazdırılacaktır. Emin misiniz ? ");

    f->AListeRaporu->trigger();
    EXPECT_EQ(runs, QStringList{"FKARTLAR.Lst"});
    // The layout file was not there before; it is written on the way to the report, while the
    // runner gets only its name.
    EXPECT_TRUE(QFile::exists(t.appDir() + "Tsr/FKARTLAR.Lst"));
    EXPECT_EQ(Program().ReportTitle, f->mnuFormCaption->text());

    // The filter takes effect when the dataset is opened again, and 1=0 matches no row, so the
    // list is empty.
    f->tGrid->eFilter = "1=0";
    f->tGrid->Close();
    f->tGrid->Open();
    f->AListeRaporu->trigger();
    EXPECT_EQ(chooser.lastText(), "Yazdırılacak Kayıt Yok ! ");
    // Still the one run from before: an empty list stops before the runner.
    EXPECT_EQ(runs.size(), 1);
    SetListReportRunner({});
}

} // namespace

namespace {

TEST_F(StdDevOutputTest, TheProductWorkbookGoesThroughTheProgramsExporter)
{
    QStringList written;
    SetExportFileOpener([&](const QString& path) { written << path; });
    // With this setting at 0 the finished workbook is passed to the opener, which is how the test
    // learns its path.
    WriteSetting(ComputerName().left(50) + "-Excel", "Exceli acmadan kaydet", "0");
    ClearSettingCache();
    // No exporter is registered yet, so the action ends in a message and no file.
    f->AZenkoraExcel->trigger();
    EXPECT_TRUE(sink.lastText().contains("Excel aktarımı bu programda yok")) << sink.lastText().toStdString();

    // The exporters are plugged in from outside the form; after this the same action writes a
    // workbook.
    SetDatasetExcelExporters({ExportDatasetToExcel, ExportDetailToExcel});
    f->AZenkoraExcel->trigger();
    ASSERT_EQ(written.size(), 1) << sink.lastText().toStdString();
    EXPECT_TRUE(written[0].endsWith(".xlsx"));
    EXPECT_TRUE(QString::fromUtf8(unzipMember(written[0], "xl/sharedStrings.xml")).contains("O'Brien; İş"));
    EXPECT_TRUE(QString::fromUtf8(unzipMember(written[0], "xl/sharedStrings.xml")).contains("NOTU"));

    // A column hidden in the view leaves its field out of the workbook; afterwards every
    // field is visible again.
    const QList<TGridColumn>& columns = f->cxStdGrid->Model()->Columns();
    // Columns are found by field name, so the test does not depend on their position in the list.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].field == "NOTU" || columns[i].field == "FIYAT")
            f->cxStdGrid->SetColumnVisible(i, false);
    f->AZenkoraExcel->trigger();
    ASSERT_EQ(written.size(), 2) << sink.lastText().toStdString();
    const QString strings = QString::fromUtf8(unzipMember(written[1], "xl/sharedStrings.xml"));
    EXPECT_FALSE(strings.contains("NOTU")) << strings.toStdString();
    EXPECT_TRUE(strings.contains("O'Brien; İş"));
    // Numbers stand in the sheet itself and not among the shared strings, so the missing FIYAT
    // column is looked for there.
    EXPECT_FALSE(QString::fromUtf8(unzipMember(written[1], "xl/worksheets/sheet1.xml")).contains("12.5"));
    // Leaving out the hidden columns must not change the dataset for good, or later uses of the
    // same fields would miss them.
    for (int i = 0; i < f->tGrid->FieldCount(); ++i)
        EXPECT_TRUE(f->tGrid->Field(i)->Visible()) << f->tGrid->Field(i)->FieldName().toStdString();

    // With no detail rows to send, the user gets a message and EAbort ends the action.
    EXPECT_THROW(f->BtnDExcelClick(), EAbort);
    EXPECT_EQ(sink.lastText(), "Gönderilecek Kayıt Yok ! ");
    // Exporters and opener are shared by the process, and the opener refers to the local list, so
    // both are cleared before the test ends.
    SetDatasetExcelExporters({});
    SetExportFileOpener({});
}

} // namespace

namespace {

TEST_F(StdDevOutputTest, EachRecordHasItsDocumentFolderInsideBelgeler)
{
    t.db().exec("CREATE TABLE BELGELI (KOD NVARCHAR(20) PRIMARY KEY, ADI NVARCHAR(20))");
    // The first key would lead one folder up if it were used unchanged as a folder name; the
    // second is an ordinary one.
    t.db().exec("INSERT INTO BELGELI VALUES ('../x', 'kaçak'), ('A-1', 'düz')");
    auto form = std::make_unique<TKartForm>("BELGELI");
    form->EnsureCreated();
    form->show();
    QApplication::processEvents();
    QStringList folders;
    for (int row = 1; row <= 2; ++row) {
        form->tGrid->SetRecNo(row);
        const QString folder = form->ABelgelerExecute();
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
        // The canonical path has ".." and links resolved, so the check below is about the real
        // place on disk. It is empty for a folder that does not exist.
        const QString real = QFileInfo(folder).canonicalFilePath();
        // The slash at the end matters: the folder must lie inside FKARTLAR and not be FKARTLAR
        // itself.
        EXPECT_TRUE(real.startsWith(QFileInfo(t.appDir() + "BELGELER").canonicalFilePath() + "/FKARTLAR/"))
            << real.toStdString();
        folders << real;
    }
    // Two records must not share a folder, even after their keys have been made fit for a file
    // name.
    EXPECT_NE(folders[0], folders[1]);
    // The document windows opened by the action are not returned to the test, so they are found by
    // class name and closed.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("TFStdBelge"))
            w->close();
}

} // namespace

// Under a Turkish locale the C library prints 0.7 as "0,7": the workbook's XML keeps
// its numbers with a point (a reader refuses the file, or reads 12,5 as text).
TEST(GridXlsxLocaleTest, NumbersKeepTheirPointUnderATurkishLocale)
{
    // The name is copied into a string because the next setlocale call may overwrite the buffer it
    // points to.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // A null result means that the locale is not installed and nothing was changed, so the test
    // can simply be skipped.
    if (!std::setlocale(LC_NUMERIC, "tr_TR.UTF-8"))
        GTEST_SKIP() << "tr_TR.UTF-8 yok";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%g", 0.5);
    // Confirms that the C library really prints a comma now; without that, the checks below would
    // prove nothing.
    ASSERT_STREQ(probe, "0,5");
    // The table is filled by hand, so neither form nor database is needed. The value is the number
    // 12.5 and the display text is "12,5"; the workbook has to be written from the value.
    TGridTable table;
    table.captions = {"FIYAT"};
    table.types = {TFieldType::ftFloat};
    table.values = {{QVariant(12.5)}};
    table.texts = {{"12,5"}};
    QTemporaryDir dir;
    const QString path = dir.filePath("liste.xlsx");
    WriteGridXlsx(table, path, false);
    // The locale belongs to the whole process, so it is put back before the file is read and
    // checked.
    std::setlocale(LC_NUMERIC, before.c_str());
    const QString sheet = QString::fromUtf8(unzipMember(path, "xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(sheet.contains("<v>12.5</v>")) << sheet.toStdString();
    // This looks beyond the cell values at the other numbers in the sheet's XML, which must have a
    // point as well.
    EXPECT_FALSE(sheet.contains("0,7")) << sheet.toStdString();
}
