// Every export format of a prepared report, read back by a reader the program does not
// share code with: openpyxl, odfpy, dbfread, Pillow, Python's XML and HTML parsers and
// LibreOffice.
#include "FrxTestSupport.h"
#include "FrxExportDialog.h"
#include "FrxPreview.h"
#include "PrivateCups.h"
#include "PythonServer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QRegularExpression>
#include <QTimer>
#include <QDate>
#include <QDialog>
#include <QMenu>
#include <QToolButton>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Prepares a two-page list of orders, exports it in each format and has other programs read the
// files back, so that the values, types and texts are judged by what a reader sees. The fixture
// makes a fresh report and temporary directory for each test; Export writes a file, Read passes it
// to a Python script that answers in JSON, and OfficeText converts it with LibreOffice. Later
// tests drive the preview and the options window, replacing their questions to the user with
// functions. Expected amounts come from Amount and TotalAmount, the same source as the data.
const QString kFrDB = QStringLiteral("DataSet=\"frDB\" DataSetName=\"frDB\"");
// The page header takes 24 px and each row 22 of about 1046.9 px, so 46 rows fit on page 1 and the
// other 14 go to page 2 with the footer. Many checks name row 60 as one of page 2 and would have
// to change along with this number.
constexpr int kRows = 60;  // two pages

// A title with Turkish letters, a row per order (name, date, amount with thousands)
// and the total under the list.
QByteArray OrdersLayout()
{
    // Shared by the rows and the total, so that the total is expected to have the same number
    // format as the list in the exported file.
    const QString amount = QStringLiteral("HAlign=\"haRight\" DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"%2.2n\"");
    // The total has the same left and width as the amounts above it, so formats with columns can
    // put it into the amount column. The title is in the page header and therefore appears once
    // per page.
    return FrxLayout(
        FrxBand(QStringLiteral("TfrxPageHeader"), QStringLiteral("PageHeader1"), 0, 24,
                FrxMemo(QStringLiteral("Baslik"), QStringLiteral("SİPARİŞ LİSTESİ ĞÜÇÖ"), 0, 0, 400, 22,
                        QStringLiteral("Font.Height=\"-16\" Font.Style=\"1\"")))
        + FrxBand(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 40, 22,
                  FrxMemo(QStringLiteral("Adi"), QStringLiteral("[frDB.\"ADI\"]"), 0, 0, 250, 20)
                      + FrxMemo(QStringLiteral("Tarih"), QStringLiteral("[frDB.\"TARIH\"]"), 260, 0, 120, 20,
                                QStringLiteral("DisplayFormat.Kind=\"fkDateTime\" DisplayFormat.FormatStr=\"dd.mm.yyyy\""))
                      + FrxMemo(QStringLiteral("Tutar"), QStringLiteral("[frDB.\"TUTAR\"]"), 400, 0, 150, 20, amount),
                  kFrDB)
        + FrxBand(QStringLiteral("TfrxFooter"), QStringLiteral("Footer1"), 80, 22,
                  FrxMemo(QStringLiteral("ToplamYazi"), QStringLiteral("Genel toplam"), 0, 0, 250, 20,
                          QStringLiteral("Font.Style=\"1\""))
                      + FrxMemo(QStringLiteral("Toplam"), QStringLiteral("[SUM(<frDB.\"TUTAR\">,MasterData1)]"), 400, 0, 150, 20,
                                amount + QStringLiteral(" Font.Style=\"1\""))));
}

// Multiples of 1000.25 are exact in binary, so a value read back can be compared without a
// tolerance. From row 1 on they have thousands: Amount(2) is 2000.5 and shows as 2.000,50.
double Amount(int i)
{
    return i * 1000.25;
}

// The sum of 1 to 60 is 1830, so the total is 1830 * 1000.25 = 1830457.5.
double TotalAmount()
{
    double s = 0;
    for (int i = 1; i <= kRows; ++i)
        s += Amount(i);
    return s;
}

class FrxExportFormatsTest : public ::testing::Test {
protected:
    // Runs before each test of the fixture. A fatal failure in here keeps the test body from
    // running, so the bodies can count on a prepared report of two pages.
    void SetUp() override
    {
        std::vector<QVariantList> rows;
        // The date is 1 March plus i days, so row 2 has 03.03.2026 and row 7 has 08.03.2026. The
        // names hold letters such as ş, ı and ğ that a wrong code page would spoil.
        for (int i = 1; i <= kRows; ++i)
            rows.push_back({QStringLiteral("Ürün %1 şişe ığdır").arg(i), QDate(2026, 3, 1).addDays(i), Amount(i)});
        data = std::make_unique<TFrxTestDataset>(QStringList{QStringLiteral("ADI"), QStringLiteral("TARIH"), QStringLiteral("TUTAR")},
                                                 rows);
        fr.LoadFromBytes(OrdersLayout());
        // The report gets a plain pointer; the fixture keeps the ownership.
        fr.SetDataset(QStringLiteral("frDB"), data.get());
        ASSERT_TRUE(fr.Prepare());
        ASSERT_EQ(fr.PageCount(), 2);
    }

    // The name is the same for each call of a kind, so a second export overwrites the first and
    // has to be read before that. Picture exports can write several files, and those tests call
    // the report directly to get the list.
    QString Export(TFrxExportKind kind, const TFrxExportOptions& options = {})
    {
        const QString path = dir.filePath(QStringLiteral("siparis.") + FrxExportFormat(kind).Extension);
        fr.Export(kind, path, TFrxPageRange::All(), options);
        return path;
    }

    // Runs a Python reader over `args` and returns what it printed as JSON.
    static QJsonObject Read(const QString& module, const QString& package, const char* script, const QStringList& args)
    {
        QProcess p;
        // With -c Python puts "-c" into argv[0], so the scripts find the first of `args` in
        // argv[1].
        p.start(PythonWithModule(module, package), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + args);
        EXPECT_TRUE(p.waitForFinished(120000));
        // The script may print nothing but its one JSON document. Anything else fails to parse and
        // gives an empty object, which the callers' checks then report.
        const QByteArray out = p.readAllStandardOutput();
        // An exception in the script ends it with an exit code other than 0, and its traceback is
        // shown with the failure.
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(out).object();
    }

    // LibreOffice's own reading of a file, as text ("txt:Text" for documents, "csv" for
    // spreadsheets).
    QString OfficeText(const QString& path, const QString& filter, const QString& extension)
    {
        const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        // A missing LibreOffice counts as a failure and not as a skip, so the check cannot drop
        // out unnoticed.
        if (office.isEmpty()) {
            ADD_FAILURE() << "LibreOffice (libreoffice-writer-nogui, libreoffice-calc-nogui) is not installed";
            return {};
        }
        const QString out = dir.filePath(QStringLiteral("lo"));
        QProcess p;
        // A profile of its own, so that parallel runs do not share a lock.
        p.start(office, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                         QStringLiteral("--headless"), QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), out, path});
        EXPECT_TRUE(p.waitForFinished(240000));
        // LibreOffice names its result after the input, so siparis.xml becomes lo/siparis.csv. The
        // extension given must therefore be the one that the filter writes.
        QFile f(out + QLatin1Char('/') + QFileInfo(path).completeBaseName() + QLatin1Char('.') + extension);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(f.readAll());
    }

    QTemporaryDir dir;
    TFrxReport fr;
    std::unique_ptr<TFrxTestDataset> data;
};

// The cells a reader found: per text, its value and format.
struct TExpectCell {
    const char* Text;
    double Number;        // 0: a text cell
    const char* Format;   // number format expected, "" for none
};

TEST_F(FrxExportFormatsTest, XlsxKeepsNumbersDatesAndFormats)
{
    // openpyxl returns a datetime only for a cell that is stored as a number with a date format,
    // so 'date' shows that the type was kept and not just the text.
    const QJsonObject book = Read(QStringLiteral("openpyxl"), QStringLiteral("python3-openpyxl"), R"(
import sys, json, openpyxl, datetime
ws = openpyxl.load_workbook(sys.argv[1]).active
cells = []
for row in ws.iter_rows():
    for c in row:
        if c.value is None: continue
        v = c.value
        kind = 'date' if isinstance(v, datetime.datetime) else 'number' if isinstance(v, (int, float)) else 'text'
        cells.append({'kind': kind, 'value': v.strftime('%Y-%m-%d') if kind == 'date' else v,
                      'format': c.number_format, 'bold': bool(c.font.b)})
print(json.dumps({'cells': cells}))
)", {Export(TFrxExportKind::Xlsx)});
    const QJsonArray cells = book.value(QStringLiteral("cells")).toArray();
    ASSERT_FALSE(cells.isEmpty());
    // Gives the first match, or an empty object when there is none. Reading a key of an empty
    // object yields an empty text, 0 or false, so a missing cell shows as a failed comparison.
    auto find = [&](auto pred) {
        for (const QJsonValue& v : cells)
            if (pred(v.toObject()))
                return v.toObject();
        return QJsonObject();
    };
    const QJsonObject title = find([](const QJsonObject& c) { return c[QStringLiteral("value")].toString().startsWith(QStringLiteral("SİPARİŞ")); });
    EXPECT_EQ(title[QStringLiteral("value")].toString(), QStringLiteral("SİPARİŞ LİSTESİ ĞÜÇÖ"));
    EXPECT_TRUE(title[QStringLiteral("bold")].toBool());
    // Looks for the number itself. A cell with text reads as 0 here, so an amount written as text
    // is not found.
    const QJsonObject amount = find([](const QJsonObject& c) { return c[QStringLiteral("value")].toDouble() == Amount(2); });
    EXPECT_EQ(amount[QStringLiteral("kind")].toString(), QStringLiteral("number"));
    // The file holds the format in the notation with comma for thousands and point for decimals,
    // although the report shows 2.000,50.
    EXPECT_EQ(amount[QStringLiteral("format")].toString(), QStringLiteral("#,##0.00"));
    const QJsonObject total = find([](const QJsonObject& c) { return qAbs(c[QStringLiteral("value")].toDouble() - TotalAmount()) < 1e-6; });
    EXPECT_EQ(total[QStringLiteral("format")].toString(), QStringLiteral("#,##0.00")) << "the total is a number with the list's format";
    EXPECT_TRUE(total[QStringLiteral("bold")].toBool());
    const QJsonObject date = find([](const QJsonObject& c) { return c[QStringLiteral("value")].toString() == QLatin1String("2026-03-03"); });
    EXPECT_EQ(date[QStringLiteral("kind")].toString(), QStringLiteral("date"));
    EXPECT_EQ(date[QStringLiteral("format")].toString(), QStringLiteral("dd.mm.yyyy"));
    // Row 60 is on the second page, so this shows that the sheet goes on after the first.
    EXPECT_FALSE(find([](const QJsonObject& c) { return c[QStringLiteral("value")].toString() == QStringLiteral("Ürün 60 şişe ığdır"); }).isEmpty());
}

TEST_F(FrxExportFormatsTest, XmlSpreadsheetIsTypedAndOpensInLibreOffice)
{
    const QString path = Export(TFrxExportKind::Xml);
    // Number formats are kept in the styles and not in the cells, so the script first maps the
    // style names to formats and then looks up each cell's style. A style without a format gives
    // an empty text.
    const QJsonObject sheet = Read(QStringLiteral("xml.etree.ElementTree"), QStringLiteral("python3"), R"(
import sys, json, xml.etree.ElementTree as ET
ns = {'ss': 'urn:schemas-microsoft-com:office:spreadsheet'}
root = ET.parse(sys.argv[1]).getroot()
styles = {s.get('{%s}ID' % ns['ss']): (s.find('ss:NumberFormat', ns).get('{%s}Format' % ns['ss']) if s.find('ss:NumberFormat', ns) is not None else '')
          for s in root.iterfind('.//ss:Style', ns)}
cells = []
for c in root.iterfind('.//ss:Cell', ns):
    d = c.find('ss:Data', ns)
    cells.append({'type': d.get('{%s}Type' % ns['ss']), 'text': d.text, 'format': styles.get(c.get('{%s}StyleID' % ns['ss']), '')})
print(json.dumps({'cells': cells}))
)", {path});
    // Each cell becomes "type:text:format", so that one comparison covers all three.
    QStringList seen;
    for (const QJsonValue& v : sheet[QStringLiteral("cells")].toArray()) {
        const QJsonObject c = v.toObject();
        seen << c[QStringLiteral("type")].toString() + QLatin1Char(':') + c[QStringLiteral("text")].toString() + QLatin1Char(':')
                    + c[QStringLiteral("format")].toString();
    }
    // The texts end with an empty format. The total is written with up to 15 digits, which gives
    // 1830457.5 without trailing zeros.
    for (const QString& want : {QStringLiteral("String:SİPARİŞ LİSTESİ ĞÜÇÖ:"), QStringLiteral("Number:2000.5:#,##0.00"),
                                QStringLiteral("DateTime:2026-03-03T00:00:00.000:dd/mm/yyyy"),
                                QStringLiteral("Number:%1:#,##0.00").arg(QString::number(TotalAmount(), 'g', 15)),
                                QStringLiteral("String:Ürün 7 şişe ığdır:")})
        EXPECT_TRUE(seen.contains(want)) << want.toStdString() << " in " << seen.mid(0, 12).join(QLatin1String(" | ")).toStdString();

    // Well-formed XML is not enough: a spreadsheet program has to recognise the file and show its
    // texts.
    const QString csv = OfficeText(path, QStringLiteral("csv:Text - txt - csv (StarCalc):59,34,76"), QStringLiteral("csv"));
    EXPECT_TRUE(csv.contains(QStringLiteral("Ürün 7 şişe ığdır"))) << csv.left(400).toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral("SİPARİŞ LİSTESİ ĞÜÇÖ")));
}

TEST_F(FrxExportFormatsTest, RtfAndOdtCarryTheTextsOfEveryPage)
{
    const QString rtf = OfficeText(Export(TFrxExportKind::Rtf), QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("txt"));
    // Besides the text the script counts the tables and reads the document type, which tells an
    // ODT file from another kind of OpenDocument file.
    const QJsonObject odt = Read(QStringLiteral("odf"), QStringLiteral("python3-odf"), R"(
import sys, json
from odf.opendocument import load
from odf import teletype, table, text
doc = load(sys.argv[1])
print(json.dumps({'mime': doc.mimetype, 'tables': len(doc.getElementsByType(table.Table)),
                  'text': '\n'.join(teletype.extractText(p) for p in doc.getElementsByType(text.P))}))
)", {Export(TFrxExportKind::Odt)});
    EXPECT_EQ(odt[QStringLiteral("mime")].toString(), QStringLiteral("application/vnd.oasis.opendocument.text"));
    EXPECT_EQ(odt[QStringLiteral("tables")].toInt(), 2) << "a table per page";
    const QString odtText = odt[QStringLiteral("text")].toString();
    // Both formats must pass the same checks. The title counts 2 because the page header prints on
    // both pages.
    for (const QString& text : {rtf, odtText}) {
        EXPECT_EQ(text.count(QStringLiteral("SİPARİŞ LİSTESİ ĞÜÇÖ")), 2) << text.left(300).toStdString();
        // Amounts and dates are plain text in these formats, so they are expected just as the
        // report shows them: the total is 1.830.457,50 in Turkish notation.
        for (const QString& s : {QStringLiteral("Ürün 1 şişe ığdır"), QStringLiteral("Ürün 60 şişe ığdır"), QStringLiteral("2.000,50"),
                                 QStringLiteral("03.03.2026"), QStringLiteral("Genel toplam"),
                                 QLocale(QLocale::Turkish).toString(TotalAmount(), 'f', 2)})
            EXPECT_TRUE(text.contains(s)) << s.toStdString();
    }
}

TEST_F(FrxExportFormatsTest, OdsHoldsTypedCellsInTheReportsFormat)
{
    // Cells without a value type are empty ones and are left out. Numbers have their value in one
    // attribute and dates in another, so the script takes whichever is set.
    const QJsonObject ods = Read(QStringLiteral("odf"), QStringLiteral("python3-odf"), R"(
import sys, json
from odf.opendocument import load
from odf import table, teletype
doc = load(sys.argv[1])
cells = []
for c in doc.getElementsByType(table.TableCell):
    t = c.getAttribute('valuetype')
    if not t: continue
    cells.append({'type': t, 'value': c.getAttribute('value') or c.getAttribute('datevalue') or '',
                  'text': teletype.extractText(c), 'style': c.getAttribute('stylename') or ''})
print(json.dumps({'mime': doc.mimetype, 'cells': cells}))
)", {Export(TFrxExportKind::Ods)});
    EXPECT_EQ(ods[QStringLiteral("mime")].toString(), QStringLiteral("application/vnd.oasis.opendocument.spreadsheet"));
    QStringList seen;
    for (const QJsonValue& v : ods[QStringLiteral("cells")].toArray())
        seen << v[QStringLiteral("type")].toString() + QLatin1Char(':') + v[QStringLiteral("value")].toString() + QLatin1Char(':')
                    + v[QStringLiteral("text")].toString();
    // A number cell carries both the raw value and the shown text, "2000.5" and "2.000,50". A text
    // cell has no value attribute, hence the two colons in a row.
    for (const QString& want : {QStringLiteral("float:2000.5:2.000,50"), QStringLiteral("date:2026-03-03:03.03.2026"),
                                QStringLiteral("string::Ürün 7 şişe ığdır"),
                                QStringLiteral("float:%1:%2").arg(QString::number(TotalAmount(), 'g', 15),
                                                                  QLocale(QLocale::Turkish).toString(TotalAmount(), 'f', 2))})
        EXPECT_TRUE(seen.contains(want)) << want.toStdString();
    // LibreOffice shows the amounts in the report's format (grouped, two decimals).
    const QString csv = OfficeText(dir.filePath(QStringLiteral("siparis.ods")), QStringLiteral("csv:Text - txt - csv (StarCalc):59,34,76"),
                                   QStringLiteral("csv"));
    // LibreOffice uses the separators of its own locale, so either notation will do; what counts
    // is the grouping and the two decimals.
    EXPECT_TRUE(csv.contains(QStringLiteral("2,000.50")) || csv.contains(QStringLiteral("2.000,50"))) << csv.left(400).toStdString();
}

// The code page must be recorded in the file as well as used for its bytes, since the reader is
// not told which one to expect.
TEST_F(FrxExportFormatsTest, DbfNamesTypesAndTurkishTextInTheChosenCodePage)
{
    for (const char* codePage : {"CP1254", "CP857"}) {
        SCOPED_TRACE(codePage);
        TFrxExportOptions options;
        options.DbfCodePage = QString::fromLatin1(codePage);
        // No encoding is passed to dbfread, so it takes the one the file's header names. A wrong
        // mark would fail the comparison below or garble the Turkish names.
        const QJsonObject dbf = Read(QStringLiteral("dbfread"), QStringLiteral("python3-dbfread"), R"(
import sys, json, dbfread, datetime
t = dbfread.DBF(sys.argv[1])
recs = [{k: (v.isoformat() if isinstance(v, datetime.date) else v) for k, v in r.items()} for r in t]
print(json.dumps({'encoding': t.encoding, 'fields': [[f.name, f.type, f.decimal_count] for f in t.fields], 'records': recs}))
)", {Export(TFrxExportKind::Dbf, options)});
        EXPECT_EQ(dbf[QStringLiteral("encoding")].toString(), QString::fromLatin1(codePage).toLower());
        // Text, date and a number with two decimals: the types follow the data of the columns and
        // not just the texts printed.
        EXPECT_EQ(QJsonDocument(dbf[QStringLiteral("fields")].toArray()).toJson(QJsonDocument::Compact),
                  QByteArray(R"([["ADI","C",0],["TARIH","D",0],["TUTAR","N",2]])"));
        const QJsonArray records = dbf[QStringLiteral("records")].toArray();
        // The orders and the total row (its name column holds "Genel toplam").
        ASSERT_EQ(records.size(), kRows + 1);
        // Records count from 0, so index 1 is row 2 and index kRows is the total row after the
        // sixty orders. The page header's title makes no record.
        EXPECT_EQ(records[1][QStringLiteral("ADI")].toString(), QStringLiteral("Ürün 2 şişe ığdır"));
        EXPECT_EQ(records[1][QStringLiteral("TARIH")].toString(), QStringLiteral("2026-03-03"));
        EXPECT_DOUBLE_EQ(records[1][QStringLiteral("TUTAR")].toDouble(), Amount(2));
        EXPECT_NEAR(records[kRows][QStringLiteral("TUTAR")].toDouble(), TotalAmount(), 1e-6);
    }
    // An unknown code page has to be refused with an error instead of being replaced by another.
    TFrxExportOptions bad;
    bad.DbfCodePage = QStringLiteral("NO-SUCH-CP");
    EXPECT_THROW(fr.Export(TFrxExportKind::Dbf, dir.filePath(QStringLiteral("x.dbf")), TFrxPageRange::All(), bad), EFrxError);
}

TEST_F(FrxExportFormatsTest, PicturesOneFilePerPage)
{
    for (const TFrxExportKind kind : {TFrxExportKind::Png, TFrxExportKind::Jpeg, TFrxExportKind::Bmp, TFrxExportKind::Tiff, TFrxExportKind::Gif}) {
        const QString ext = FrxExportFormat(kind).Extension;
        SCOPED_TRACE(ext.toStdString());
        // Returns the names of the files written, here one for each of the two pages. Later pages
        // get a number before the extension, as in sayfa_2.png.
        const QStringList files = fr.Export(kind, dir.filePath(QStringLiteral("sayfa.") + ext));
        ASSERT_EQ(files.size(), 2);
        EXPECT_TRUE(files[1].endsWith(QStringLiteral("sayfa_2.") + ext)) << files[1].toStdString();
        // The window for the title starts at pixel 38, just inside the margin of 10 mm or 37.8 px.
        // The strip at the bottom is 20 px high and so lies wholly within the bottom margin.
        const QJsonObject img = Read(QStringLiteral("PIL"), QStringLiteral("python3-pil"), R"(
import sys, json
from PIL import Image
out = []
for p in sys.argv[1:]:
    im = Image.open(p); im.load()
    g = im.convert('L')
    dark = sum(1 for v in g.getdata() if v < 128)
    # the title's band: dark pixels in the top 40 rows, none in a blank strip at the bottom
    top = sum(1 for y in range(38, 60) for x in range(38, 400) if g.getpixel((x, y)) < 128)
    bottom = sum(1 for y in range(im.height - 20, im.height) for x in range(0, im.width, 3) if g.getpixel((x, y)) < 128)
    out.append({'format': im.format, 'size': list(im.size), 'dark': dark, 'top': top, 'bottom': bottom})
print(json.dumps({'pages': out}))
)", files);
        const QJsonArray pages = img[QStringLiteral("pages")].toArray();
        ASSERT_EQ(pages.size(), 2);
        for (const QJsonValue& p : pages) {
            // The list is indexed by the distance from Png, so the five kinds must follow each
            // other in the enumeration in just this order.
            EXPECT_EQ(p[QStringLiteral("format")].toString(),
                      QStringList({QStringLiteral("PNG"), QStringLiteral("JPEG"), QStringLiteral("BMP"), QStringLiteral("TIFF"),
                                   QStringLiteral("GIF")})[int(kind) - int(TFrxExportKind::Png)]);
            // A4 at 96 dpi.
            EXPECT_EQ(p[QStringLiteral("size")].toArray().at(0).toInt(), 794);
            // 297 mm at 96 dpi is 1122.5 px and 210 mm is 793.7 px; both sizes come out rounded
            // up.
            EXPECT_EQ(p[QStringLiteral("size")].toArray().at(1).toInt(), 1123);
            EXPECT_GT(p[QStringLiteral("top")].toInt(), 100) << "the title is drawn";
            // Only pixels darker than the middle grey count, so the slight noise of JPEG in the
            // white margin does not fail the check.
            EXPECT_EQ(p[QStringLiteral("bottom")].toInt(), 0);
            EXPECT_GT(p[QStringLiteral("dark")].toInt(), 5000);
        }
    }
    // A single page is written to the name given.
    const QStringList one = fr.Export(TFrxExportKind::Png, dir.filePath(QStringLiteral("tek.png")), TFrxPageRange::Page(2));
    // Although it is page 2 that is exported, the name gets no number, because only one file is
    // written.
    EXPECT_EQ(one, QStringList{dir.filePath(QStringLiteral("tek.png"))});
}

TEST_F(FrxExportFormatsTest, PlainTextAndHtmlReadBack)
{
    QFile t(Export(TFrxExportKind::Text));
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(t.readAll());
    EXPECT_EQ(text.count(QLatin1Char('\f')), 1) << "a form feed between the two pages";
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // The search text has the space after the 2, so "Ürün 20" does not match. With no match
    // value(0) gives an empty line, and the checks below fail.
    const QString row = lines.filter(QStringLiteral("Ürün 2 şişe ığdır")).value(0);
    // Name at the left edge, the date at its column, the amount right-aligned in its box.
    EXPECT_TRUE(row.startsWith(QStringLiteral("Ürün 2 şişe ığdır"))) << row.toStdString();
    // The column follows from the memo's place, 260 px from the left, and not from the length of
    // the name before it.
    EXPECT_EQ(row.indexOf(QStringLiteral("03.03.2026")), 27) << row.toStdString();
    EXPECT_TRUE(row.endsWith(QStringLiteral(" 2.000,50"))) << row.toStdString();
    const QString other = lines.filter(QStringLiteral("Ürün 20 şişe ığdır")).value(0);
    // Row 20 has a name and an amount, 20.005,00, that are each one character longer than in row
    // 2. The lines can only be equally long if the amounts are aligned at their right end.
    EXPECT_EQ(other.size(), row.size()) << "amounts end in one column";

    // Counts the page blocks by their class and gathers each run of text between tags. As the
    // checks look for whole entries, each memo's text must stay in one piece.
    const QJsonObject html = Read(QStringLiteral("html.parser"), QStringLiteral("python3"), R"(
import sys, json
from html.parser import HTMLParser
class P(HTMLParser):
    def __init__(self):
        super().__init__(); self.texts = []; self.pages = 0
    def handle_starttag(self, tag, attrs):
        if tag == 'div' and ('class', 'page') in attrs: self.pages += 1
    def handle_data(self, d):
        if d.strip(): self.texts.append(d)
p = P(); p.feed(open(sys.argv[1], encoding='utf-8').read())
print(json.dumps({'pages': p.pages, 'texts': p.texts}))
)", {Export(TFrxExportKind::Html)});
    EXPECT_EQ(html[QStringLiteral("pages")].toInt(), 2);
    QStringList texts;
    for (const QJsonValue& v : html[QStringLiteral("texts")].toArray())
        texts << v.toString();
    for (const QString& s : {QStringLiteral("SİPARİŞ LİSTESİ ĞÜÇÖ"), QStringLiteral("Ürün 60 şişe ığdır"), QStringLiteral("Genel toplam"),
                             QLocale(QLocale::Turkish).toString(TotalAmount(), 'f', 2)})
        EXPECT_TRUE(texts.contains(s)) << s.toStdString();
}

// The preview dialog's buttons: export through the format menu, find, mail and print.
TEST_F(FrxExportFormatsTest, PreviewDialogPrintsExportsMailsAndFinds)
{
    std::unique_ptr<QDialog> dialog = fr.CreatePreviewDialog();
    auto* preview = qobject_cast<TFrxPreviewDialog*>(dialog.get());
    ASSERT_NE(preview, nullptr);
    QString asked;
    // The options window is answered by the test below; here every page is exported.
    preview->AskExportOptions = [](TFrxExportKind, TFrxPageRange&, TFrxExportOptions&) { return true; };
    // Takes the place of the file dialog. It notes which format was asked for and returns a name
    // without an extension.
    preview->AskExportFile = [&](const TFrxExportFormat& format, const QString&) {
        asked = format.Caption;
        return dir.filePath(QStringLiteral("onizleme"));  // the format's extension is added
    };
    auto* exportButton = preview->findChild<QToolButton*>(QStringLiteral("btnExport"));
    ASSERT_NE(exportButton, nullptr);
    QStringList captions;
    for (QAction* a : exportButton->menu()->actions())
        captions << a->text();
    EXPECT_EQ(captions.size(), FrxExportFormats().size());
    // The menu entry is found by its caption and triggered, which runs the same code as a user's
    // choice.
    for (QAction* a : exportButton->menu()->actions())
        if (a->text() == FrxExportFormat(TFrxExportKind::Ods).Caption)
            a->trigger();
    EXPECT_EQ(asked, FrxExportFormat(TFrxExportKind::Ods).Caption);
    ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("onizleme.ods"))));

    // A new preview opens on page 1, and exporting must not have moved it.
    EXPECT_EQ(preview->Preview()->PageNo(), 1);
    // Turkish case rules: the capital of i is İ, that of ı is I.
    EXPECT_EQ(preview->FindText(QStringLiteral("ÜRÜN 50 ŞİŞE IĞDIR")), 2);
    // FindText returns the page of the match, or 0 for none, and also turns the preview to that
    // page.
    EXPECT_EQ(preview->Preview()->PageNo(), 2);
    EXPECT_EQ(preview->FindText(QStringLiteral("ÜRÜN 50 ŞISE")), 0);
    EXPECT_EQ(preview->FindText(QStringLiteral("SİPARİŞ")), 1) << "the search goes round to the first page";
    EXPECT_EQ(preview->FindText(QStringLiteral("yok böyle")), 0);

    QString mailed;
    // The file is read inside the hook, while it is certain to exist, and the text is kept for the
    // check after the click.
    preview->SendMail = [&](const QString& file, const QString& subject) {
        mailed = FrxPdfText(file);
        EXPECT_TRUE(file.endsWith(QStringLiteral(".pdf")));
        EXPECT_FALSE(subject.isEmpty());
    };
    preview->findChild<QToolButton*>(QStringLiteral("btnMail"))->click();
    EXPECT_TRUE(mailed.contains(QStringLiteral("Ürün 60 şişe ığdır"))) << mailed.toStdString();

    // Printing needs a print server of its own. Without one the test ends here as skipped, after
    // the export, search and mail checks have already run.
    if (const QString why = TPrivateCups::UnavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TPrivateCups cups;
    ASSERT_TRUE(cups.isRunning()) << cups.error().toStdString();
    ASSERT_TRUE(cups.addQueue(QStringLiteral("RAPOR")));
    // Stands in for the print dialog and chooses page 2 alone, so the printed job can be told from
    // a print of the whole report.
    preview->AskPrint = [](TFrxPreviewDialog::TPrintChoice& choice) {
        choice.Printer = QStringLiteral("RAPOR");
        choice.Copies = 1;
        choice.Range = TFrxPageRange::Page(2);
        return true;
    };
    preview->findChild<QToolButton*>(QStringLiteral("btnPrint"))->click();
    // The print system takes the job in its own time, so the test waits until one has arrived
    // before it reads it.
    ASSERT_TRUE(cups.waitForJobs(QStringLiteral("RAPOR"), 1)) << cups.error().toStdString();
    const QString job = dir.filePath(QStringLiteral("job.pdf"));
    QFile out(job);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(cups.jobs(QStringLiteral("RAPOR")).first());
    // Closing writes out what is still buffered; FrxPdfText opens the file by its name afterwards.
    out.close();
    const QString printed = FrxPdfText(job);
    // Row 60 is on page 2 and row 1 on page 1, so having the one without the other proves that the
    // page range was kept.
    EXPECT_TRUE(printed.contains(QStringLiteral("Ürün 60 şişe ığdır")) && !printed.contains(QStringLiteral("Ürün 1 şişe ığdır")))
        << printed.toStdString();
}

// The runs of a program's output, as text.
QString Output(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // A program that is not installed fails to start and ends up here too, so the message gives
    // its name.
    EXPECT_TRUE(p.waitForFinished(120000)) << program.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Each choice an export offers changes the file written, as its reader sees it.
TEST_F(FrxExportFormatsTest, ExportOptionsChangeTheFileWritten)
{
    // The pages: the second one alone.
    const QString second = dir.filePath(QStringLiteral("ikinci.pdf"));
    fr.Export(TFrxExportKind::Pdf, second, TFrxPageRange::Page(2));
    const QString secondText = FrxPdfText(second);
    EXPECT_TRUE(secondText.contains(QStringLiteral("Ürün 60 şişe ığdır")) && !secondText.contains(QStringLiteral("Ürün 1 şişe ığdır")))
        << secondText.toStdString();
    // The line break in the pattern keeps a count such as 10 or 12 from passing as 1.
    EXPECT_TRUE(Output(QStringLiteral("pdfinfo"), {second}).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));

    // The PDF version; PDF/A carries its identification in the metadata.
    struct TPdfCase {
        TFrxPdfVersion Version;
        const char* Shown;
        bool PdfA;
    } pdfCases[] = {{TFrxPdfVersion::Pdf14, "1.4", false}, {TFrxPdfVersion::Pdf16, "1.6", false}, {TFrxPdfVersion::PdfA1b, "1.4", true}};
    // PDF/A-1 is built on PDF 1.4, so that case shows the same version as the first. The two are
    // told apart by the identification in the metadata, which an ordinary PDF must not carry.
    for (const TPdfCase& c : pdfCases) {
        SCOPED_TRACE(c.Shown);
        TFrxExportOptions o;
        o.PdfVersion = c.Version;
        const QString path = Export(TFrxExportKind::Pdf, o);
        EXPECT_TRUE(Output(QStringLiteral("pdfinfo"), {path}).contains(QRegularExpression(QStringLiteral("PDF version:\\s+") + QString::fromLatin1(c.Shown))));
        EXPECT_EQ(Output(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), path}).contains(QStringLiteral("pdfaid:part")), c.PdfA);
    }

    // XLSX and ODS: a sheet for each page, the second holding the second page's rows.
    TFrxExportOptions perPage;
    perPage.SheetPerPage = true;
    // Both settings run through the same scripts, which return the sheet names and the texts of
    // the last sheet. Without the split the last sheet is also the only one and must hold the rows
    // of both pages.
    for (const bool split : {false, true}) {
        SCOPED_TRACE(split ? "sheet per page" : "one sheet");
        TFrxExportOptions o;
        o.SheetPerPage = split;
        const QJsonObject xlsx = Read(QStringLiteral("openpyxl"), QStringLiteral("python3-openpyxl"), R"(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(json.dumps({'sheets': wb.sheetnames, 'last': [str(c.value) for r in wb.worksheets[-1].iter_rows() for c in r if c.value is not None]}))
)", {Export(TFrxExportKind::Xlsx, o)});
        const QJsonObject ods = Read(QStringLiteral("odf"), QStringLiteral("python3-odf"), R"(
import sys, json
from odf.opendocument import load
from odf.table import Table
from odf import teletype
tables = load(sys.argv[1]).spreadsheet.getElementsByType(Table)
print(json.dumps({'sheets': [t.getAttribute('name') for t in tables], 'last': [teletype.extractText(p) for p in tables[-1].getElementsByType(__import__('odf.text', fromlist=['P']).P)]}))
)", {Export(TFrxExportKind::Ods, o)});
        for (const QJsonObject& book : {xlsx, ods}) {
            const QJsonArray sheets = book[QStringLiteral("sheets")].toArray();
            const QStringList last = book[QStringLiteral("last")].toVariant().toStringList();
            if (split) {
                // The names are checked together with their order, as the last sheet is taken to
                // be that of page 2.
                EXPECT_EQ(sheets, QJsonArray({QStringLiteral("Sayfa 1"), QStringLiteral("Sayfa 2")}));
                EXPECT_TRUE(last.contains(QStringLiteral("Ürün 60 şişe ığdır")) && !last.contains(QStringLiteral("Ürün 1 şişe ığdır")));
            } else {
                EXPECT_EQ(sheets.size(), 1);
                EXPECT_TRUE(last.contains(QStringLiteral("Ürün 60 şişe ığdır")) && last.contains(QStringLiteral("Ürün 1 şişe ığdır")));
            }
        }
    }

    // CSV: the separator and the code page (Windows-1254 has no byte order mark).
    {
        TFrxExportOptions o;
        o.Separator = QLatin1Char('\t');
        o.TextCodePage = QStringLiteral("CP1254");
        // The bytes are decoded as Windows-1254 and split at tabs. If the other choice were
        // written, no cell would equal the name, next() would raise an error and the exit code
        // would fail the test.
        const QJsonObject csv = Read(QStringLiteral("csv"), QStringLiteral("python3"), R"(
import sys, json, csv
raw = open(sys.argv[1], 'rb').read()
rows = list(csv.reader(raw.decode('cp1254').splitlines(), delimiter='\t'))
print(json.dumps({'bom': raw.startswith(b'\xef\xbb\xbf'), 'row': next(r for r in rows if 'Ürün 7 şişe ığdır' in r)}))
)", {Export(TFrxExportKind::Csv, o)});
        EXPECT_FALSE(csv[QStringLiteral("bom")].toBool());
        const QJsonArray row = csv[QStringLiteral("row")].toArray();
        // Three cells show that the tab was used as the separator: name, date and amount.
        ASSERT_EQ(row.size(), 3);
        EXPECT_EQ(row[1].toString(), QStringLiteral("08.03.2026"));
    }

    // Plain text in DOS 857 or ISO-8859-9 without page breaks; RTF and ODT without them.
    {
        TFrxExportOptions o;
        o.PageBreaks = false;
        for (const char* codePage : {"CP857", "ISO-8859-9"}) {
            SCOPED_TRACE(codePage);
            o.TextCodePage = QString::fromLatin1(codePage);
            // The file is read as bytes and decoded with the code page under test, so the Turkish
            // letters only compare equal if the export used that same one.
            const QJsonObject text = Read(QStringLiteral("json"), QStringLiteral("python3"), R"(
import sys, json
t = open(sys.argv[1], 'rb').read().decode(sys.argv[2])
print(json.dumps({'feeds': t.count('\f'), 'found': 'Ürün 60 şişe ığdır' in t and 'SİPARİŞ LİSTESİ ĞÜÇÖ' in t}))
)", {Export(TFrxExportKind::Text, o), QString::fromLatin1(codePage)});
            // With page breaks off there is no form feed at all, not even between the two pages.
            EXPECT_EQ(text[QStringLiteral("feeds")].toInt(), 0);
            EXPECT_TRUE(text[QStringLiteral("found")].toBool());
        }
        for (const bool breaks : {true, false}) {
            o.PageBreaks = breaks;
            QFile rtf(Export(TFrxExportKind::Rtf, o));
            ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
            // Two pages need one break between them and none at the end. The line break in the
            // search text keeps longer control words that begin the same way from being counted.
            EXPECT_EQ(rtf.readAll().count("\\page\n"), breaks ? 1 : 0);
            // In ODT a page break is a paragraph with the style 'Break', so the script counts
            // those.
            const QJsonObject odt = Read(QStringLiteral("odf"), QStringLiteral("python3-odf"), R"(
import sys, json
from odf.opendocument import load
from odf.text import P
doc = load(sys.argv[1])
print(json.dumps({'breaks': sum(1 for p in doc.text.getElementsByType(P) if p.getAttribute('stylename') == 'Break')}))
)", {Export(TFrxExportKind::Odt, o)});
            EXPECT_EQ(odt[QStringLiteral("breaks")].toInt(), breaks ? 1 : 0);
        }
    }

    // Pictures: the resolution, the JPEG quality, and all pages in one picture.
    {
        // Gives width, height, size in bytes and format for each picture, in that order; the
        // checks below use these positions.
        const char* sizes = R"(
import sys, json, os
from PIL import Image
print(json.dumps({'pictures': [[Image.open(p).size[0], Image.open(p).size[1], os.path.getsize(p), Image.open(p).format] for p in sys.argv[1:]]}))
)";
        // Each call writes to the same file name for its kind and reads the pictures at once, so
        // the results stay valid when the next call overwrites the files.
        auto pictures = [&](TFrxExportKind kind, const TFrxExportOptions& o) {
            const QStringList files = fr.Export(kind, dir.filePath(QStringLiteral("resim.") + FrxExportFormat(kind).Extension),
                                                TFrxPageRange::All(), o);
            return Read(QStringLiteral("PIL"), QStringLiteral("python3-pil"), sizes, files)[QStringLiteral("pictures")].toArray();
        };
        TFrxExportOptions o;
        const QJsonArray at96 = pictures(TFrxExportKind::Png, o);
        o.ImageDpi = 192;
        const QJsonArray at192 = pictures(TFrxExportKind::Png, o);
        ASSERT_EQ(at96.size(), 2);
        ASSERT_EQ(at192.size(), 2);
        // Twice a rounded size may differ from the rounded double: 1122.5 px becomes 1123 and then
        // 2246, while 297 mm at 192 dpi is 2245.04. The tolerance of 2 px allows for this.
        EXPECT_NEAR(at192[0][0].toDouble(), 2 * at96[0][0].toDouble(), 2);
        EXPECT_NEAR(at192[0][1].toDouble(), 2 * at96[0][1].toDouble(), 2);
        // Back to the defaults, so that the resolution of 192 dpi does not carry over into the
        // JPEG sizes.
        o = {};
        o.JpegQuality = 95;
        const double fine = pictures(TFrxExportKind::Jpeg, o)[0][2].toDouble();
        o.JpegQuality = 10;
        const double coarse = pictures(TFrxExportKind::Jpeg, o)[0][2].toDouble();
        // The pictures differ only in quality, so a file at least 30 per cent smaller shows that
        // the setting reaches the encoder.
        EXPECT_LT(coarse, fine * 0.7);
        o = {};
        o.SinglePicture = true;
        for (const TFrxExportKind kind : {TFrxExportKind::Tiff, TFrxExportKind::Gif}) {
            const QJsonArray one = pictures(kind, o);
            ASSERT_EQ(one.size(), 1);
            EXPECT_EQ(one[0][0].toDouble(), at96[0][0].toDouble());
            // The pages are stacked: the width stays that of one page and the heights add up, 1123
            // + 1123 = 2246.
            EXPECT_EQ(one[0][1].toDouble(), at96[0][1].toDouble() + at96[1][1].toDouble());
        }
    }
}

// The options window: its boxes give the choices, the pages among them.
TEST_F(FrxExportFormatsTest, OptionsWindowGivesTheChoicesMade)
{
    // Choose works the boxes of a window for the given kind, and Check looks at the options that
    // come out of it.
    struct TCase {
        TFrxExportKind Kind;
        std::function<void(QDialog&)> Choose;
        std::function<void(const TFrxExportOptions&)> Check;
    };
    // A fatal assertion leaves only this lambda and not the test. findText gives -1 for a caption
    // that the box does not offer, which would otherwise clear the selection.
    auto combo = [](QDialog& d, const char* name, const QString& caption) {
        auto* box = d.findChild<QComboBox*>(QString::fromLatin1(name));
        ASSERT_NE(box, nullptr) << name;
        const int at = box->findText(caption);
        ASSERT_GE(at, 0) << caption.toStdString();
        box->setCurrentIndex(at);
    };
    auto tick = [](QDialog& d, const char* name, bool on) {
        auto* box = d.findChild<QCheckBox*>(QString::fromLatin1(name));
        ASSERT_NE(box, nullptr) << name;
        box->setChecked(on);
    };
    auto spin = [](QDialog& d, const char* name, int value) {
        auto* box = d.findChild<QSpinBox*>(QString::fromLatin1(name));
        ASSERT_NE(box, nullptr) << name;
        box->setValue(value);
    };
    // The same code page box serves two options: for CSV it sets the text code page and for DBF
    // that of the table. The cases hold references to the helpers above, so those must stay in
    // scope.
    const TCase cases[] = {
        {TFrxExportKind::Pdf, [&](QDialog& d) { combo(d, "cmbPdfVersion", QStringLiteral("PDF/A-1b (arşiv için)")); },
         [](const TFrxExportOptions& o) { EXPECT_EQ(o.PdfVersion, TFrxPdfVersion::PdfA1b); }},
        {TFrxExportKind::Xlsx, [&](QDialog& d) { tick(d, "chkSheetPerPage", true); },
         [](const TFrxExportOptions& o) { EXPECT_TRUE(o.SheetPerPage); }},
        {TFrxExportKind::Csv,
         [&](QDialog& d) {
             combo(d, "cmbSeparator", QStringLiteral("Virgül (,)"));
             combo(d, "cmbCodePage", QStringLiteral("DOS 857 (Türkçe)"));
         },
         [](const TFrxExportOptions& o) {
             EXPECT_EQ(o.Separator, QLatin1Char(','));
             EXPECT_EQ(o.TextCodePage, QStringLiteral("CP857"));
         }},
        {TFrxExportKind::Text, [&](QDialog& d) { tick(d, "chkPageBreaks", false); },
         [](const TFrxExportOptions& o) { EXPECT_FALSE(o.PageBreaks); }},
        {TFrxExportKind::Dbf, [&](QDialog& d) { combo(d, "cmbCodePage", QStringLiteral("DOS 857 (Türkçe)")); },
         [](const TFrxExportOptions& o) { EXPECT_EQ(o.DbfCodePage, QStringLiteral("CP857")); }},
        {TFrxExportKind::Jpeg,
         [&](QDialog& d) {
             spin(d, "spnDpi", 150);
             spin(d, "spnJpegQuality", 40);
             tick(d, "chkSinglePicture", true);
         },
         [](const TFrxExportOptions& o) {
             EXPECT_EQ(o.ImageDpi, 150);
             EXPECT_EQ(o.JpegQuality, 40);
             EXPECT_TRUE(o.SinglePicture);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(FrxExportFormat(c.Kind).Caption.toStdString());
        // A document of 5 pages with page 3 on show. The window is not opened; its boxes are set
        // and read directly.
        TFrxExportOptionsDialog d(c.Kind, 5, 3, TFrxExportOptions{});
        // From = 0 stands for all pages, and that is how a new window starts out.
        EXPECT_EQ(d.Range().From, 0) << "every page unless asked";
        c.Choose(d);
        c.Check(d.Options());
    }
    // The pages: the one shown, a range (turned round when given backwards).
    TFrxExportOptionsDialog d(TFrxExportKind::Html, 5, 3, TFrxExportOptions{});
    // The page on show becomes a range of one page, 3 to 3.
    d.findChild<QRadioButton*>(QStringLiteral("rbCurrent"))->setChecked(true);
    EXPECT_EQ(d.Range().From, 3);
    EXPECT_EQ(d.Range().To, 3);
    d.findChild<QRadioButton*>(QStringLiteral("rbRange"))->setChecked(true);
    d.findChild<QSpinBox*>(QStringLiteral("spnFrom"))->setValue(4);
    d.findChild<QSpinBox*>(QStringLiteral("spnTo"))->setValue(2);
    // 4 to 2 was entered and 2 to 4 comes out.
    EXPECT_EQ(d.Range().From, 2);
    EXPECT_EQ(d.Range().To, 4);

    // The preview asks the window before the file and writes what was chosen.
    std::unique_ptr<QDialog> dialog = fr.CreatePreviewDialog();
    auto* preview = qobject_cast<TFrxPreviewDialog*>(dialog.get());
    ASSERT_NE(preview, nullptr);
    // Page 2 is on show when the window opens, so choosing the current page there must export that
    // one and not the first.
    preview->Preview()->GoToPage(2);
    preview->AskExportFile = [&](const TFrxExportFormat&, const QString&) { return dir.filePath(QStringLiteral("gosterilen.csv")); };
    bool answered = false;
    // Queued before the menu entry is triggered, because the window is modal and trigger() returns
    // only after it is closed. The timer fires in the window's own event loop, when it is the
    // active modal widget.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<TFrxExportOptionsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->findChild<QRadioButton*>(QStringLiteral("rbCurrent"))->setChecked(true);
        answered = true;
        box->accept();
    });
    for (QAction* a : preview->findChild<QToolButton*>(QStringLiteral("btnExport"))->menu()->actions())
        if (a->text() == FrxExportFormat(TFrxExportKind::Csv).Caption)
            a->trigger();
    // Shows that the window did open; without it the file could have been written with the options
    // unasked.
    EXPECT_TRUE(answered);
    QFile written(dir.filePath(QStringLiteral("gosterilen.csv")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString csv = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(csv.contains(QStringLiteral("Ürün 60 şişe ığdır")) && !csv.contains(QStringLiteral("Ürün 1 şişe ığdır")));
}

// Find marks the text found on its page and goes on from there.
TEST_F(FrxExportFormatsTest, FindMarksTheTextFoundAndGoesOn)
{
    std::unique_ptr<QDialog> dialog = fr.CreatePreviewDialog();
    auto* preview = qobject_cast<TFrxPreviewDialog*>(dialog.get());
    ASSERT_NE(preview, nullptr);
    // Takes a page number from 1 and turns it into an index from 0. A text that is not on the page
    // gives an empty rectangle.
    auto rectOf = [&](const QString& text, int page) {
        for (const TFrxPreparedObject& o : fr.PreparedPages()[size_t(page - 1)].Objects)
            if (o.Text == text)
                return o.Rect;
        return QRectF();
    };
    EXPECT_EQ(preview->FindText(QStringLiteral("ŞİŞE")), 1);
    EXPECT_EQ(preview->Preview()->Highlight(), rectOf(QStringLiteral("Ürün 1 şişe ığdır"), 1));
    // The same word in lower case must go on to row 2 and not find row 1 again, so the search
    // starts after the last match and ignores case.
    EXPECT_EQ(preview->FindText(QStringLiteral("şişe")), 1);
    EXPECT_EQ(preview->Preview()->Highlight(), rectOf(QStringLiteral("Ürün 2 şişe ığdır"), 1));
    // A new search text moves on from the last match as well. The mark covers the whole memo and
    // not just the part that was looked for.
    EXPECT_EQ(preview->FindText(QStringLiteral("Ürün 60")), 2);
    EXPECT_EQ(preview->Preview()->HighlightPage(), 2);
    EXPECT_EQ(preview->Preview()->Highlight(), rectOf(QStringLiteral("Ürün 60 şişe ığdır"), 2));

    // The mark is painted over the page: a yellow band where the text stands.
    dialog->resize(900, 1000);
    dialog->show();
    // grab() paints the widget into a picture, so the check sees the mark as it is drawn and not
    // just the rectangle that is stored.
    const QImage shot = dialog->grab().toImage();
    int marked = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Much red and green with less blue is yellow. White paper has full blue and black
            // text has no red, so neither is counted.
            if (c.red() > 230 && c.green() > 180 && c.blue() < 190)
                ++marked;
        }
    EXPECT_GT(marked, 500);
}

// Which separator means decimals cannot be told from the text alone, so the value decides: "1.234"
// is grouped for 1234 and has three decimals for 1.234. Text around the number goes into the
// format in quotes, while a minus sign does not, as "-3,50" gives "0.00".
TEST(FrxSpreadsheetNumberFormat, FormatFollowsTheShownText)
{
    struct TCase {
        const char* Text;
        double Value;
        const char* Format;
    } cases[] = {
        {"1.234,50", 1234.5, "#,##0.00"},
        {"1,234.50", 1234.5, "#,##0.00"},
        {"1234,5", 1234.5, "0.0"},
        {"1.234", 1234, "#,##0"},
        {"1.234", 1.234, "0.000"},
        {"₺1.234,50", 1234.5, "\"₺\"#,##0.00"},
        {"12 TL", 12, "0\" TL\""},
        {"-3,50", -3.5, "0.00"},
        {"0,05", 0.05, "0.00"},
        {"yok", 3, ""},
        {"7", 8, ""},  // a text that is not the value keeps the general format
    };
    // The texts and formats are UTF-8 literals with signs such as ₺, hence fromUtf8 on both sides.
    // An empty result means that no format could be derived, as for a text without a number.
    for (const TCase& c : cases)
        EXPECT_EQ(FrxSpreadsheetNumberFormat(QString::fromUtf8(c.Text), c.Value), QString::fromUtf8(c.Format)) << c.Text;
}

} // namespace
