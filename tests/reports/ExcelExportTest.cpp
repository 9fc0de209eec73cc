// The workbook and CSV export of datasets, read back from the written files (the
// workbook through unzip), and the Excel route of the text-layout runner.
#include "ReportsTestSupport.h"

#include "CodePage.h"
#include "DDSet.h"
#include "ExcelExport.h"
#include "Fr3Runners.h"
#include "Helpers.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "RpfRunner.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// Returns the member's bytes as "unzip -p" prints them. A tool that does not start, runs over 30
// seconds or exits with an error, as for a member that is not in the archive, throws and so fails
// the test.
QByteArray unzipMember(const QString& path, const QString& member)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, member});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(("unzip failed for " + member).toStdString());
    return p.readAllStandardOutput();
}

struct TXlsxFont {
    double Size = 0;
    bool Bold = false;
    QString Colour;
};

// Value is the raw content of the cell's "v" element: a number, or for Type "s" an index into the
// shared strings.
struct TXlsxCell {
    QString Type;
    QString Value;
    QString Formula;
    int Style = 0;
};

// The parts of a one-sheet workbook the export decides.
class TXlsx {
public:
    // Each reader fills containers of its own and the accessors join them later, so the order of
    // these calls does not matter. All four members must exist, or the constructor throws.
    explicit TXlsx(const QString& path)
    {
        readWorkbook(unzipMember(path, "xl/workbook.xml"));
        readSharedStrings(unzipMember(path, "xl/sharedStrings.xml"));
        readStyles(unzipMember(path, "xl/styles.xml"));
        readSheet(unzipMember(path, "xl/worksheets/sheet1.xml"));
    }

    bool has(const QString& ref) const { return m_cells.contains(ref); }
    // Looks shared strings up by index and returns other values as stored. A cell that is not
    // there also gives an empty text, so only has() tells a missing cell from an empty one.
    QString text(const QString& ref) const
    {
        const TXlsxCell c = m_cells.value(ref);
        return c.Type == "s" ? m_strings.value(c.Value.toInt()) : c.Value;
    }
    double number(const QString& ref) const { return m_cells.value(ref).Value.toDouble(); }
    QString type(const QString& ref) const { return m_cells.value(ref).Type; }
    QString formula(const QString& ref) const { return m_cells.value(ref).Formula; }
    // Follows the file's chain of indexes: the cell's style number picks an entry of cellXfs, and
    // that entry picks the font. Lookups outside a list give defaults, and a missing cell counts
    // as style 0, so it shows the font of the first format.
    TXlsxFont font(const QString& ref) const { return m_fonts.value(m_xfs.value(style(ref)).font); }
    QString fill(const QString& ref) const { return m_fills.value(m_xfs.value(style(ref)).fill); }
    // Knows only formats the workbook declares itself; a built-in format number gives an empty
    // string.
    QString numberFormat(const QString& ref) const { return m_numFmts.value(m_xfs.value(style(ref)).numFmt); }

    QString SheetName;
    QStringList Merges;

private:
    struct Xf {
        int font = 0;
        int fill = 0;
        int numFmt = 0;
    };
    int style(const QString& ref) const { return m_cells.value(ref).Style; }

    void readWorkbook(const QByteArray& xml)
    {
        QXmlStreamReader r(xml);
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == u"sheet")
                SheetName = r.attributes().value("name").toString();
        }
    }
    void readSharedStrings(const QByteArray& xml)
    {
        QXmlStreamReader r(xml);
        while (!r.atEnd()) {
            r.readNext();
            // One "si" is one string, but rich text splits it into several "t" runs, so the runs
            // are appended to the entry opened here.
            if (r.isStartElement() && r.name() == u"si")
                m_strings << QString();
            else if (r.isStartElement() && r.name() == u"t")
                m_strings.last() += r.readElementText();
        }
    }
    void readStyles(const QByteArray& xml)
    {
        QXmlStreamReader r(xml);
        QString section;
        while (!r.atEnd()) {
            r.readNext();
            if (!r.isStartElement())
                continue;
            const auto name = r.name();
            const auto a = r.attributes();
            // The section tells apart elements that share a name. Without cellStyleXfs in this
            // list, its "xf" entries could be taken for cell formats and shift every index after
            // them. "color" counts only under fonts, so border colours, which follow the fills,
            // are ignored.
            if (name == u"fonts" || name == u"fills" || name == u"cellXfs" || name == u"cellStyleXfs")
                section = name.toString();
            else if (name == u"numFmt")
                m_numFmts[a.value("numFmtId").toInt()] = a.value("formatCode").toString();
            else if (section == "fonts" && name == u"font")
                m_fonts << TXlsxFont();
            else if (section == "fonts" && name == u"sz")
                m_fonts.last().Size = a.value("val").toDouble();
            else if (section == "fonts" && name == u"b")
                m_fonts.last().Bold = true;
            else if (section == "fonts" && name == u"color")
                m_fonts.last().Colour = a.value("rgb").toString();
            else if (section == "fills" && name == u"fill")
                m_fills << QString();
            else if (section == "fills" && name == u"fgColor")
                m_fills.last() = a.value("rgb").toString();
            else if (section == "cellXfs" && name == u"xf")
                m_xfs << Xf{a.value("fontId").toInt(), a.value("fillId").toInt(), a.value("numFmtId").toInt()};
        }
    }
    void readSheet(const QByteArray& xml)
    {
        QXmlStreamReader r(xml);
        QString ref;
        while (!r.atEnd()) {
            r.readNext();
            if (!r.isStartElement())
                continue;
            const auto a = r.attributes();
            if (r.name() == u"c") {
                // Kept across elements, because the "v" and "f" that follow do not name their cell
                // themselves.
                ref = a.value("r").toString();
                m_cells[ref] = TXlsxCell{a.value("t").toString(), QString(), QString(), a.value("s").toInt()};
            } else if (r.name() == u"v") {
                m_cells[ref].Value = r.readElementText();
            } else if (r.name() == u"f") {
                m_cells[ref].Formula = r.readElementText();
            } else if (r.name() == u"mergeCell") {
                Merges << a.value("ref").toString();
            }
        }
    }

    QMap<QString, TXlsxCell> m_cells;
    QStringList m_strings;
    QList<TXlsxFont> m_fonts;
    // A fill without a foreground colour still takes an empty place here, since formats refer to
    // fills by position.
    QStringList m_fills;
    QList<Xf> m_xfs;
    QMap<int, QString> m_numFmts;
};

double serialOf(const QDateTime& dt)
{
    // Spreadsheet date serial: whole days since 30 December 1899 plus the part of the day gone by.
    // 2024-03-15 12:30 is 45366 + 45000000 / 86400000, about 45366.5208.
    return QDate(1899, 12, 30).daysTo(dt.date()) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

QByteArray cp1254(const QString& text)
{
    QByteArray out;
    // Throwing keeps an expected text with an unencodable character from being compared in part.
    if (!EncodeCp1254(text, out))
        throw std::runtime_error("not in Windows-1254");
    return out;
}

class ExcelExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Program().ModuleCode = 8;
        // Records the path in place of starting a program, so the tests can check whether and what
        // would be opened.
        SetExportFileOpener([this](const QString& path) { opened << path; });
        FSDM->DB->ExecSql("CREATE TABLE SATIS (ADI NVARCHAR(40), ADET INT, TUTAR FLOAT, TARIH DATETIME)");
        // The rows cover a time of day, a midnight value and NULLs in a number and a date column,
        // which are exported differently.
        FSDM->DB->ExecSql("INSERT INTO SATIS VALUES ('Köfte \"acılı\"', 2, 120.5, '2024-03-15 12:30:00'), "
                          "('Şiş', 1, 99.25, '2024-03-16 00:00:00'), ('İçli', NULL, 15, NULL)");
        sales.CommandText = "SELECT * FROM SATIS";
        sales.Open();
    }
    void TearDown() override
    {
        // The opener captures this fixture, so it must not outlive it. The routes are cleared for
        // the same fresh start of the next test.
        SetExportFileOpener({});
        SetRpfReportRoutes({});
    }

    // A dataset of one row with the given number of numbered columns.
    void openColumns(TDDSet& ds, int count)
    {
        // A column's value equals its number, as in "1 AS C1, 2 AS C2", so a value also tells
        // which column it came from. The count must be at least 1 to give a valid query.
        QStringList columns;
        for (int i = 1; i <= count; ++i)
            columns << QString("%1 AS C%1").arg(i);
        ds.CommandText = "SELECT " + columns.join(", ");
        ds.Open();
    }

    TReportsEnv env;
    TRecordingMessageSink sink;
    TDDSet sales;
    QStringList opened;
};

} // namespace

TEST_F(ExcelExportTest, WorkbookHasTheHeadingTitlesRowsAndSummary)
{
    // Taken on both sides of the export, because the workbook carries the moment it was written.
    const QDateTime before = QDateTime::currentDateTime();
    const QString path = ExportDatasetToExcel(&sales, "Satış / İade: 2024");
    const QDateTime after = QDateTime::currentDateTime();

    EXPECT_EQ(path, ExportFolder() + "Satış  İade 2024.xlsx");
    EXPECT_EQ(opened, QStringList{path});
    const TXlsx x(path);
    EXPECT_EQ(x.SheetName, "Satış  İade 2024");

    // Heading: product word and (empty) institution, date and time over the last column.
    EXPECT_EQ(x.text("A1"), "Zenkora");
    EXPECT_EQ(x.font("A1").Size, 8);
    EXPECT_EQ(x.text("A2"), "");
    // The small heading font reaches as far as column Z, well past the four exported columns.
    EXPECT_EQ(x.font("Z2").Size, 8);
    EXPECT_TRUE(x.number("D1") == QDate(1899, 12, 30).daysTo(before.date())
                || x.number("D1") == QDate(1899, 12, 30).daysTo(after.date()));
    EXPECT_EQ(x.numberFormat("D1"), "dd.mm.yyyy");
    const double time = x.number("D2");
    // The cell holds the time alone, so the day's serial is subtracted. The margin of 1e-5 of a
    // day is a little under one second.
    EXPECT_GE(time, serialOf(before) - QDate(1899, 12, 30).daysTo(before.date()) - 1e-5);
    EXPECT_LE(time, serialOf(after) - QDate(1899, 12, 30).daysTo(after.date()) + 1e-5);
    EXPECT_EQ(x.numberFormat("D2"), "hh:mm:ss");
    EXPECT_EQ(x.text("E1"), "");

    // The title as given, merged over the exported columns, dark blue at 14 points.
    EXPECT_EQ(x.text("A3"), "Satış / İade: 2024");
    EXPECT_EQ(x.Merges, QStringList{"A3:D3"});
    EXPECT_EQ(x.font("A3").Size, 14);
    EXPECT_EQ(x.font("A3").Colour, "FF000080");
    EXPECT_FALSE(x.has("A4"));

    // Column titles on row 5, white bold on dark blue.
    EXPECT_EQ((QStringList{x.text("A5"), x.text("B5"), x.text("C5"), x.text("D5")}),
              (QStringList{"ADI", "ADET", "TUTAR", "TARIH"}));
    EXPECT_TRUE(x.font("A5").Bold);
    EXPECT_EQ(x.font("A5").Colour, "FFFFFFFF");
    EXPECT_EQ(x.fill("A5"), "FF004080");

    // Rows from 6: text as text, numbers and dates as numbers.
    EXPECT_EQ(x.text("A6"), "Köfte \"acılı\"");
    EXPECT_EQ(x.text("A8"), "İçli");
    // A cell without a type attribute is a number in the file format; text would be "s".
    EXPECT_EQ(x.type("B6"), "");
    EXPECT_EQ(x.number("B6"), 2);
    EXPECT_EQ(x.number("C7"), 99.25);
    EXPECT_DOUBLE_EQ(x.number("D6"), serialOf(QDateTime(QDate(2024, 3, 15), QTime(12, 30))));
    // The format depends on the value, not the column: 12:30 is shown with its time, while
    // midnight in the next row gets the date only.
    EXPECT_EQ(x.numberFormat("D6"), "dd.mm.yyyy hh:mm:ss");
    EXPECT_EQ(x.number("D7"), serialOf(QDateTime(QDate(2024, 3, 16), QTime(0, 0))));
    EXPECT_EQ(x.numberFormat("D7"), "dd.mm.yyyy");
    // NULL leaves the cell empty but still written, with the fill of the data rows.
    EXPECT_EQ(x.text("B8"), "");
    EXPECT_EQ(x.fill("B8"), "FFFFFFCC");

    // The summary line sums the number columns only.
    EXPECT_EQ(x.formula("B9"), "SUM(B6:B8)");
    // The NULL adds nothing: 2 + 1 = 3, and for TUTAR 120.5 + 99.25 + 15 = 234.75.
    EXPECT_EQ(x.number("B9"), 3);
    EXPECT_EQ(x.formula("C9"), "SUM(C6:C8)");
    EXPECT_EQ(x.number("C9"), 234.75);
    EXPECT_EQ(x.formula("A9"), "");
    EXPECT_EQ(x.formula("D9"), "");
    EXPECT_EQ(x.fill("A9"), "FF800040");
    EXPECT_TRUE(x.font("C9").Bold);
    EXPECT_FALSE(x.has("A10"));

    // Kept hidden: written all the same, not opened.
    WritePcSetting("Excel", "Exceli acmadan kaydet", "1");
    // One row fewer moves the summary up to row 8, with 120.5 + 99.25 = 219.75. Any trace of row 9
    // would mean the old workbook was not replaced as a whole.
    FSDM->DB->ExecSql("DELETE FROM SATIS WHERE ADET IS NULL");
    sales.Requery();
    opened.clear();
    EXPECT_EQ(ExportDatasetToExcel(&sales, "Satış / İade: 2024"), path);
    EXPECT_TRUE(opened.isEmpty());
    const TXlsx rewritten(path);
    EXPECT_EQ(rewritten.number("C8"), 219.75);
    EXPECT_FALSE(rewritten.has("A9"));
    EXPECT_EQ(QDir(ExportFolder()).entryList(QDir::Files), QStringList{"Satış  İade 2024.xlsx"});
}

TEST_F(ExcelExportTest, SheetAndFileNameDropForbiddenCharactersAndStopAt30)
{
    struct Case {
        QString title;
        QString name;
    };
    const QString longTitle = "Aylık Satış Raporu (Şube: Merkez) Ocak - Aralık";
    // Forbidden characters are dropped without a blank in their place, so "Satış / İade" keeps two
    // blanks, while a tab or line break becomes "_" and the point stays. The cut to 30 comes after
    // the dropping: the long title loses "(", ":" and ")" first and then ends exactly behind
    // "Merkez". When nothing is left, the product word stands in.
    const Case cases[] = {
        {"Satış / İade: 2024", "Satış  İade 2024"},
        {"a,b\\c*d[e]f?g(h)i:j\"k'l.m", "abcdefghijkl.m"},
        {longTitle, "Aylık Satış Raporu Şube Merkez"},
        {"?*:", "Zenkora"},
        {"Gün\tSonu\nÖzet", "Gün_Sonu_Özet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        const QString path = ExportDatasetToExcel(&sales, c.title);
        EXPECT_EQ(path, ExportFolder() + c.name + ".xlsx");
        const TXlsx x(path);
        EXPECT_EQ(x.SheetName, c.name);
        EXPECT_LE(x.SheetName.size(), 30);
        EXPECT_EQ(x.text("A3"), c.title);
    }
}

TEST_F(ExcelExportTest, DateTimeAndTitleFollowTheExportedColumnCount)
{
    struct Case {
        int columns;
        const char* dateCell;
        const char* timeCell;
        QStringList merges;
    };
    // Edges of the column letters: 27 is the first with two (AA), 52 = 26 + 26 is AZ, and 53
    // begins with B. With one column or none there is nothing to merge, and the date and time land
    // in column A.
    const Case cases[] = {
        {0, "A1", "A2", {}},
        {1, "A1", "A2", {}},
        {27, "AA1", "AA2", {"A3:AA3"}},
        {52, "AZ1", "AZ2", {"A3:AZ3"}},
        {53, "BA1", "BA2", {"A3:BA3"}},
    };
    const double today = QDate(1899, 12, 30).daysTo(QDate::currentDate());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        TDDSet ds;
        // No columns at all: a dataset that was never opened.
        if (c.columns > 0)
            openColumns(ds, c.columns);
        const TXlsx x(ExportDatasetToExcel(&ds, " Sütunlar  "));
        // A tolerance of one day covers a run that passes midnight after today was taken.
        EXPECT_NEAR(x.number(c.dateCell), today, 1);
        EXPECT_EQ(x.numberFormat(c.dateCell), "dd.mm.yyyy");
        EXPECT_EQ(x.numberFormat(c.timeCell), "hh:mm:ss");
        EXPECT_EQ(x.Merges, c.merges);
        EXPECT_EQ(x.text("A3"), "Sütunlar");
        EXPECT_EQ(x.font("A3").Size, 14);
        // The date and time stand over the product word and institution only when the
        // last column is A.
        EXPECT_EQ(x.text("A1") == "Zenkora", QString(c.dateCell) != "A1");
        if (c.columns > 26) {
            EXPECT_EQ(x.text("AA5"), "C27");
            // Row 6 is the first data row, and the last column holds its own number.
            EXPECT_EQ(x.number(QString(ExcelColumnName(c.columns)) + "6"), c.columns);
            EXPECT_EQ(x.font(c.dateCell).Size, 11);   // beyond the heading's small-font range
        }
        if (c.columns == 0) {
            EXPECT_FALSE(x.has("A5"));
        }
    }
}

TEST_F(ExcelExportTest, CsvBranchWritesEveryRowInTheAnsiCodePage)
{
    FSDM->DB->ExecSql("CREATE TABLE URUN (ADI NVARCHAR(40), FIYAT FLOAT)");
    FSDM->DB->ExecSql("INSERT INTO URUN VALUES ('Köfte \"acılı\"', 120.5), ('Şiş; \"\"acı\"'||char(13,10)||'sos', NULL)");
    for (int i = 3; i <= 12; ++i)
        FSDM->DB->ExecSql(QString("INSERT INTO URUN VALUES ('Ürün %1', %1)").arg(i));
    TDDSet ds;
    ds.CommandText = "SELECT * FROM URUN";
    ds.Open();
    // The table has 12 rows. Starting from row 10 shows that the export goes back to the first
    // row, and the check further down that it returns to where it was.
    ds.SetRecNo(10);

    WritePcSetting("Excel", "CSV formatinda kaydet", "1");
    const QString path = ExportDatasetToExcel(&ds, "Satış Listesi.RPR");
    // Upper-casing turns "i" into a plain "I", not the dotted capital, and the .RPR ending gives
    // way to .csv.
    EXPECT_EQ(path, ExportFolder() + "SATIŞ LISTESI.csv");

    // Quotes inside values doubled; ";" and line breaks stay inside the quoted field.
    QString expected = "\"ADI\";\"FIYAT\";\r\n\"Köfte \"\"acılı\"\"\";\"" + TField::ValueText(TFieldType::ftFloat, 120.5)
        + "\";\r\n\"Şiş; \"\"\"\"acı\"\"\r\nsos\";\"\";\r\n";
    for (int i = 3; i <= 12; ++i)
        expected += QString("\"Ürün %1\";\"%1\";\r\n").arg(i);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared as bytes, so the code page, the CRLF line ends and the missing byte order mark are
    // checked too.
    EXPECT_EQ(f.readAll(), cp1254(expected));
    EXPECT_EQ(ds.RecNo(), 10);

    // A standard CSV reader gets the values back as they were (each line's trailing ";"
    // gives one empty field more).
    QProcess reader;
    // The empty newline argument keeps Python from translating the CRLF inside the quoted field,
    // which its repr then prints as \r\n.
    reader.start("/usr/bin/python3",
                 {"-c", "import csv,sys\n"
                        "rows=list(csv.reader(open(sys.argv[1],encoding='cp1254',newline=''),delimiter=';'))\n"
                        "sys.stdout.buffer.write(repr(rows[:3]).encode('utf-8'))",
                  path});
    ASSERT_TRUE(reader.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(reader.readAllStandardOutput()),
              "[['ADI', 'FIYAT', ''], ['Köfte \"acılı\"', '" + TField::ValueText(TFieldType::ftFloat, 120.5)
                  + "', ''], ['Şiş; \"\"acı\"\\r\\nsos', '', '']]");
    // The CSV setting replaces the workbook; no .xlsx is written beside it.
    EXPECT_EQ(QDir(ExportFolder()).entryList(QDir::Files), QStringList{"SATIŞ LISTESI.csv"});
    EXPECT_TRUE(opened.isEmpty());

    // Opened with the desktop's program only when asked.
    WritePcSetting("Excel", "CSV formatini Open Office ile ac", "1");
    EXPECT_EQ(ExportDatasetToExcel(&ds, "Satış Listesi.RPR"), path);
    EXPECT_EQ(opened, QStringList{path});
}

// A hidden field stays out of the workbook (titles, values, summary, the heading's
// width) and out of the text file; it is still read, and shown again it is exported.
TEST_F(ExcelExportTest, HiddenFieldsAreNotExported)
{
    TDDSet ds;
    openColumns(ds, 4);
    ds.FieldByName("C2")->SetVisible(false);
    ds.FieldByName("C4")->SetVisible(false);
    EXPECT_EQ(ds.FieldByName("C2")->AsInteger(), 2);

    const TXlsx x(ExportDatasetToExcel(&ds, "Gizli"));
    EXPECT_EQ(x.text("A5"), "C1");
    EXPECT_EQ(x.text("B5"), "C3");
    EXPECT_FALSE(x.has("C5"));
    // The exported columns close up: C3 moves into column B with its value 3.
    EXPECT_EQ(x.number("B6"), 3);
    EXPECT_EQ(x.Merges, QStringList{"A3:B3"});
    EXPECT_TRUE(x.has("B1")) << "the date stands over the last exported column";

    WritePcSetting("Excel", "CSV formatinda kaydet", "1");
    QFile csv(ExportDatasetToExcel(&ds, "Gizli"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll(), QByteArray("\"C1\";\"C3\";\r\n\"1\";\"3\";\r\n"));
    csv.close();

    ds.FieldByName("C2")->SetVisible(true);
    QFile again(ExportDatasetToExcel(&ds, "Gizli"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("\"C1\";\"C2\";\"C3\";\r\n\"1\";\"2\";\"3\";\r\n"));
}

TEST_F(ExcelExportTest, CsvFileNameIsUpperCasedWithoutXlsAndRpr)
{
    // The mixed case shows that the folder part is left alone and only the file name is
    // upper-cased. The folder is created first.
    const QString folder = AppPaths::AppDir() + "altKlasor/";
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        QString given;
        QString written;
    };
    // The endings are recognised in either case, and both go when they follow each other:
    // "Rapor.rpr.Xls" becomes RAPOR.csv.
    const Case cases[] = {{"Liste.xls", "LISTE.csv"}, {"satis.RPR", "SATIS.csv"}, {"Rapor.rpr.Xls", "RAPOR.csv"},
                          {"Özet", "ÖZET.csv"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        const QString path = ExportDatasetToCsv(folder + c.given, &sales);
        EXPECT_EQ(path, folder + c.written);
        EXPECT_TRUE(QFileInfo::exists(path));
    }
}

TEST_F(ExcelExportTest, DetailExportNamesTheSheetAfterTheProductAndClosesTheSharedQuery)
{
    FSDM->q->CommandText = "SELECT ADI, ADET FROM SATIS";
    FSDM->q->Open();
    const QString path = ExportDetailToExcel(FSDM->q, "Detay: Liste");
    EXPECT_EQ(path, ExportFolder() + "Detay Liste.xlsx");
    // The export closes the query it is given here, so a caller cannot go on reading from it.
    EXPECT_FALSE(FSDM->q->Active());
    EXPECT_EQ(opened, QStringList{path});
    const TXlsx x(path);
    // The title names only the file, without its colon; the sheet has the product word.
    EXPECT_EQ(x.SheetName, "Zenkora");
    EXPECT_EQ(x.Merges, QStringList{"A3:B3"});
    EXPECT_EQ(x.text("A3"), "Detay: Liste");
    EXPECT_EQ(x.numberFormat("B1"), "dd.mm.yyyy");
    EXPECT_EQ(x.text("A7"), "Şiş");

    // Kept hidden: the workbook is still kept in the EXPORT folder.
    WriteSetting("Excel", "Exceli Açmadan Kaydet", "1");
    opened.clear();
    // Removed so that the workbook read below can only come from the second call.
    QFile::remove(path);
    EXPECT_EQ(ExportDetailToExcel(&sales, "Detay: Liste"), path);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(TXlsx(path).Merges, QStringList{"A3:D3"});
}

TEST_F(ExcelExportTest, TextLayoutRunnerExportsSqlReportsThroughTheExcelRoute)
{
    InstallReportEngine();
    Program().ListOutputType = 2;
    WritePcSetting("Excel", "Exceli acmadan kaydet", "1");

    const TPrintOutcome o = RunRpfReport("SATIS.RPR", nullptr, &sales, "");
    ASSERT_EQ(o.Result, TPrintResult::Exported) << o.Text.toStdString();
    // The workbook's name keeps ".RPR", which the CSV name would drop.
    EXPECT_EQ(o.Text, ExportFolder() + "SATIS.RPR.xlsx");
    const TXlsx x(o.Text);
    EXPECT_EQ(x.text("A3"), "SATIS.RPR");
    EXPECT_EQ(x.text("A6"), "Köfte \"acılı\"");
    EXPECT_EQ(sink.count(), 0);

    // A file that cannot be written fails the run with its reason and leaves nothing behind.
    ASSERT_TRUE(QDir().mkpath(ExportFolder() + "HATA.RPR.xlsx"));
    // A folder now stands where the workbook should go, so the file cannot be created. The reason
    // is returned in the outcome and also sent to the message sink.
    const TPrintOutcome failed = RunRpfReport("HATA.RPR", nullptr, &sales, "");
    EXPECT_EQ(failed.Result, TPrintResult::Failed);
    EXPECT_TRUE(failed.Text.startsWith("Excel çıktısı alınamadı: ")) << failed.Text.toStdString();
    EXPECT_TRUE(failed.Text.contains("HATA.RPR.xlsx"));
    EXPECT_EQ(sink.lastText(), failed.Text);
    // Lists files only, so the folder made above is not counted, but a half-written workbook would
    // be.
    EXPECT_EQ(QDir(ExportFolder()).entryList(QDir::Files), QStringList{"SATIS.RPR.xlsx"});

    // Without a dataset nothing is written either.
    EXPECT_TRUE(RunRpfReport("BOS.RPR", nullptr, nullptr, "").IsFailed());
    EXPECT_FALSE(QFileInfo::exists(ExportFolder() + "BOS.RPR.xlsx"));
}
