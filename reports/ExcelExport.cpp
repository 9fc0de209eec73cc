/*
 * Turns a dataset into an .xlsx workbook or a semicolon-separated text file and opens the result
 * where the settings ask for it. The two workbook exports choose names and settings and hand over
 * to writeWorkbook(), which takes a TWorkbookWriter through table, heading and finish(); the text
 * export first builds its whole text in memory. Both kinds go through the rows with TRowWalk, so
 * the user's place in the list survives. The target is replaced only after a complete write, by a
 * rename for the workbook and by QSaveFile for the text. Write failures rise as
 * std::runtime_error, while a failure to open the finished file is only logged.
 */
#include "ExcelExport.h"

#include "CNumbers.h"
#include "CodePage.h"
#include "DDSet.h"
#include "FSDM.h"
#include "Folders.h"
#include "Helpers.h"
#include "Lookups.h"
#include "Messages.h"
#include "Settings.h"
#include "WaitCursorScope.h"

#include <QDate>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QUrl>
#include <QVector>

#include <xlsxwriter.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace {

Q_LOGGING_CATEGORY(lcExcel, "ordivex.reports.excel")

const QString kProductWord = QStringLiteral("Zenkora");
const QString kSection = QStringLiteral("Excel");

// Colours are kept as the Windows colour values (0x00BBGGRR) the lists were designed with.
constexpr int kTitleBack = 8404992;     // column titles
constexpr int kDataBack = 13434879;     // data rows
constexpr int kSummaryBack = 4194432;   // summary line
constexpr int kHeadingColour = 8388608; // the report title: dark blue

// The heading's font ranges reach column Z.
constexpr lxw_col_t kHeadingLastColumn = 25;
// Column titles on row 5, data from row 6 (zero-based rows here).
constexpr lxw_row_t kTitleRow = 4;
// Row index 3 stays empty between the three heading rows and the column titles. The summary
// formulas also count from this row.
constexpr lxw_row_t kFirstDataRow = 5;

TExportFileOpener g_opener;

// Swaps the red and blue bytes and leaves green in place. kTitleBack is 8404992 or 0x804000: red
// 0x00, green 0x40 and blue 0x80 give the RGB value 0x004080.
lxw_color_t fromWindowsColour(int bgr)
{
    return lxw_color_t(((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF));
}

void openExported(const QString& path)
{
    if (g_opener) {
        g_opener(path);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())))
        qCWarning(lcExcel).noquote() << "no program opened" << path;
}

// Walks the rows without moving the user's view; the row the dataset stood on is
// restored afterwards.
class TRowWalk {
public:
    explicit TRowWalk(TDDSet* ds) : m_ds(ds)
    {
        m_ds->DisableControls();
        // 0 stands for no bookmark: a closed dataset has no row to go back to, and the destructor
        // then skips the jump.
        m_bookmark = m_ds->Active() ? m_ds->Bookmark() : 0;
    }
    ~TRowWalk()
    {
        // An exception leaving a destructor would end the program, so a failed jump is swallowed.
        // EnableControls() stands outside the try and so still pairs with the constructor's
        // DisableControls().
        try {
            if (m_ds->Active() && m_bookmark != 0 && m_ds->BookmarkValid(m_bookmark))
                m_ds->GotoBookmark(m_bookmark);
        } catch (...) {
        }
        m_ds->EnableControls();
    }
    TRowWalk(const TRowWalk&) = delete;
    TRowWalk& operator=(const TRowWalk&) = delete;

    // Calls f once per row, with the dataset standing on that row, so f reads its values straight
    // from the fields. A closed dataset gives no call, and the export then has titles but no rows.
    template <class F>
    void each(F&& f)
    {
        if (!m_ds->Active())
            return;
        for (m_ds->First(); !m_ds->Eof(); m_ds->Next())
            f();
    }

private:
    TDDSet* m_ds;
    qint64 m_bookmark = 0;
};

void requireDataSet(TDDSet* ds)
{
    if (!ds)
        throw std::invalid_argument(QStringLiteral("Dışa aktarılacak veri kümesi verilmedi").toStdString());
}

// The title as a sheet name: without the characters a sheet name or a file name cannot
// carry, at most 30 characters.
QString sheetNameOf(const QString& title)
{
    // Dropped characters leave no gap: "A/B: Liste" becomes "AB Liste". The result also serves as
    // the file name, which is why "/" must go.
    static const QString forbidden = QStringLiteral(",\\/*[]?():\"'");
    QString name;
    for (const QChar c : title) {
        if (forbidden.contains(c))
            continue;
        // A control character (a NUL above all) can stand neither in a file name nor in
        // the workbook's XML.
        name += c.unicode() < 0x20 || c.unicode() == 0x7F ? QChar(u'_') : c;
    }
    name = name.left(30);
    // An empty sheet name is refused by the workbook and would leave a nameless file.
    return name.isEmpty() ? kProductWord : name;
}

// Days since 30 December 1899, with the time as a fraction of the 86400000 milliseconds of a day:
// noon on 1 January 2000 gives 36526 + 0.5 = 36526.5. This agrees with Excel's numbering from 1
// March 1900 on.
double excelSerial(const QDateTime& dt)
{
    static const QDate epoch(1899, 12, 30);
    return double(epoch.daysTo(dt.date())) + double(dt.time().msecsSinceStartOfDay()) / 86400000.0;
}

// Writes one workbook: construct, writeTable(), writeHeading(), finish(). A library error in a
// cell does not throw at once; check() keeps the first one and finish() raises it. Without
// finish() the destructor closes the workbook and m_temp deletes the temporary file, so the target
// stays untouched.
class TWorkbookWriter {
public:
    TWorkbookWriter(const QString& path, const QString& sheetName) : m_path(path)
    {
        // Written beside the target and moved over it only when complete, so a failed
        // export never leaves a broken workbook under the name.
        m_temp.setFileTemplate(path + QStringLiteral(".XXXXXX"));
        if (!m_temp.open())
            throw std::runtime_error(QStringLiteral("%1 yazılamadı: %2").arg(path, m_temp.errorString()).toStdString());
        m_temp.close();
        m_wb = workbook_new(QFile::encodeName(m_temp.fileName()).constData());
        if (!m_wb)
            throw std::runtime_error(QStringLiteral("%1 yazılamadı").arg(path).toStdString());
        m_ws = workbook_add_worksheet(m_wb, sheetName.toUtf8().constData());
        if (!m_ws) {
            // The destructor does not run for an object whose constructor throws, so the workbook
            // is closed by hand here.
            workbook_close(m_wb);
            m_wb = nullptr;
            throw std::runtime_error(QStringLiteral("%1: geçersiz sayfa adı").arg(sheetName).toStdString());
        }
        makeFormats();
    }
    ~TWorkbookWriter()
    {
        if (m_wb)
            workbook_close(m_wb);
    }
    TWorkbookWriter(const TWorkbookWriter&) = delete;
    TWorkbookWriter& operator=(const TWorkbookWriter&) = delete;

    // Titles, rows and the summary line.
    void writeTable(TDDSet* ds)
    {
        const QList<TField*> fields = ds->VisibleFields();
        const int columns = int(fields.size());
        QVector<int> widths(columns, 0);
        QVector<double> sums(columns, 0.0);
        QVector<bool> summed(columns, false);
        for (int c = 0; c < columns; ++c) {
            const TField* f = fields[c];
            check(worksheet_write_string(m_ws, kTitleRow, lxw_col_t(c), f->DisplayLabel().toUtf8().constData(), m_fTitles));
            widths[c] = int(f->DisplayLabel().size());
            summed[c] = IsNumericType(f->DataType()) && f->DataType() != TFieldType::ftBoolean;
        }
        lxw_row_t row = kFirstDataRow;
        TRowWalk walk(ds);
        walk.each([&] {
            for (int c = 0; c < columns; ++c) {
                const TField* f = fields[c];
                const int shown = writeValue(row, lxw_col_t(c), *f);
                widths[c] = qMax(widths[c], shown);
                if (summed[c] && !f->IsNull())
                    sums[c] += f->AsFloat();
            }
            ++row;
        });
        // Without rows there is no summary line: its range would run backwards from sheet row 6 to
        // row 5, over the column titles.
        if (row > kFirstDataRow) {
            for (int c = 0; c < columns; ++c) {
                if (!summed[c]) {
                    check(worksheet_write_blank(m_ws, row, lxw_col_t(c), m_fSummary));
                    continue;
                }
                char range[64];
                // row now stands one past the last data row. With three rows it is 8, so column 1
                // gives B6:B8 and its formula goes into B9.
                lxw_rowcol_to_range(range, kFirstDataRow, lxw_col_t(c), row - 1, lxw_col_t(c));
                const QByteArray formula = QByteArrayLiteral("=SUM(") + range + ')';
                // The total is stored beside the formula, so a program that shows the file without
                // recalculating it displays the sum and not 0.
                check(worksheet_write_formula_num(m_ws, row, lxw_col_t(c), formula.constData(), m_fSummary, sums[c]));
                widths[c] = qMax(widths[c], int(QString::number(sums[c]).size()));
            }
        }
        // Column widths fitted to the longest text of each column.
        for (int c = 0; c < columns; ++c)
            check(worksheet_set_column(m_ws, lxw_col_t(c), lxw_col_t(c), qMin(255.0, double(widths[c]) + 2.0), nullptr));
    }

    // The three heading rows; the date, the time and the end of the title stand in the
    // column of the number of columns ("A" for none, so over the product word).
    void writeHeading(int columns, const QString& title)
    {
        // Blank cells carry the heading fonts to column Z. They come first because a later write
        // to the same cell replaces the earlier one, and the texts, the date and the time below
        // must win.
        for (lxw_col_t c = 0; c <= kHeadingLastColumn; ++c) {
            check(worksheet_write_blank(m_ws, 0, c, m_fSmall));
            check(worksheet_write_blank(m_ws, 1, c, m_fSmall));
            check(worksheet_write_blank(m_ws, 2, c, m_fHeading));
        }
        check(worksheet_write_string(m_ws, 0, 0, kProductWord.toUtf8().constData(), m_fSmall));
        check(worksheet_write_string(m_ws, 1, 0, InstitutionName().toUtf8().constData(), m_fSmall));

        const lxw_col_t last = lxw_name_to_col(ExcelColumnName(columns).toLatin1().constData());
        const bool small = last <= kHeadingLastColumn;
        const QDateTime now = QDateTime::currentDateTime();
        check(worksheet_write_number(m_ws, 0, last, double(QDate(1899, 12, 30).daysTo(now.date())),
                                     small ? m_fDateSmall : m_fDate));
        check(worksheet_write_number(m_ws, 1, last, double(now.time().msecsSinceStartOfDay()) / 86400000.0,
                                     small ? m_fTimeSmall : m_fTime));

        const QByteArray text = title.trimmed().toUtf8();
        // A merge needs more than one cell; libxlsxwriter refuses a range of one, so that heading
        // is written as a plain string.
        if (last > 0)
            check(worksheet_merge_range(m_ws, 2, 0, 2, last, text.constData(), m_fHeading));
        else
            check(worksheet_write_string(m_ws, 2, 0, text.constData(), m_fHeading));
    }

    // Closes the workbook and moves it over the target.
    void finish()
    {
        const lxw_error closeErr = [&] {
            const TCNumbers numbers;   // the XML is written here
            return workbook_close(m_wb);
        }();
        // workbook_close() frees the workbook even when it fails. The pointer is cleared so that
        // the destructor does not close it again.
        m_wb = nullptr;
        const lxw_error err = m_error != LXW_NO_ERROR ? m_error : closeErr;
        if (err != LXW_NO_ERROR)
            throw std::runtime_error(
                QStringLiteral("%1 yazılamadı: %2").arg(m_path, QString::fromUtf8(lxw_strerror(err))).toStdString());
        std::error_code ec;
        // Replaces an existing target, which QFile::rename() would refuse to do. The temporary
        // file lies in the target's folder, so this is a move within one file system. Afterwards
        // m_temp finds nothing under its old name to delete.
        std::filesystem::rename(QFile::encodeName(m_temp.fileName()).toStdString(),
                                QFile::encodeName(m_path).toStdString(), ec);
        if (ec)
            throw std::runtime_error(
                QStringLiteral("%1 yazılamadı: %2").arg(m_path, QString::fromLocal8Bit(ec.message())).toStdString());
    }

private:
    void check(lxw_error err)
    {
        if (err != LXW_NO_ERROR && m_error == LXW_NO_ERROR)
            m_error = err;
    }

    lxw_format* dataFormat(const char* numFormat)
    {
        lxw_format* f = workbook_add_format(m_wb);
        format_set_font_name(f, "Arial");
        format_set_bg_color(f, fromWindowsColour(kDataBack));
        format_set_border(f, LXW_BORDER_THIN);
        if (numFormat)
            format_set_num_format(f, numFormat);
        return f;
    }

    lxw_format* headingDateFormat(const char* numFormat, bool small)
    {
        lxw_format* f = workbook_add_format(m_wb);
        format_set_num_format(f, numFormat);
        format_set_align(f, LXW_ALIGN_RIGHT);
        if (small)
            format_set_font_size(f, 8);
        return f;
    }

    // Needs m_wb, so it runs at the end of the constructor. The library reads a format's
    // properties when the file is saved, so changing one of these later would also alter cells
    // already written with it.
    void makeFormats()
    {
        m_fSmall = workbook_add_format(m_wb);
        format_set_font_size(m_fSmall, 8);
        m_fDateSmall = headingDateFormat("dd.mm.yyyy", true);
        m_fTimeSmall = headingDateFormat("hh:mm:ss", true);
        m_fDate = headingDateFormat("dd.mm.yyyy", false);
        m_fTime = headingDateFormat("hh:mm:ss", false);

        m_fHeading = workbook_add_format(m_wb);
        format_set_font_size(m_fHeading, 14);
        format_set_font_color(m_fHeading, fromWindowsColour(kHeadingColour));
        format_set_align(m_fHeading, LXW_ALIGN_CENTER);
        format_set_align(m_fHeading, LXW_ALIGN_VERTICAL_CENTER);

        m_fTitles = workbook_add_format(m_wb);
        format_set_font_name(m_fTitles, "Arial");
        format_set_bold(m_fTitles);
        format_set_font_color(m_fTitles, LXW_COLOR_WHITE);
        format_set_bg_color(m_fTitles, fromWindowsColour(kTitleBack));

        m_fData = dataFormat(nullptr);
        m_fDataDate = dataFormat("dd.mm.yyyy");
        m_fDataTime = dataFormat("hh:mm:ss");
        m_fDataDateTime = dataFormat("dd.mm.yyyy hh:mm:ss");

        m_fSummary = workbook_add_format(m_wb);
        format_set_font_name(m_fSummary, "Arial");
        format_set_bold(m_fSummary);
        format_set_font_color(m_fSummary, LXW_COLOR_WHITE);
        format_set_bg_color(m_fSummary, fromWindowsColour(kSummaryBack));
        format_set_border(m_fSummary, LXW_BORDER_DOUBLE);
    }

    // Writes the field's value as a cell of its kind; gives the length of its text.
    int writeValue(lxw_row_t row, lxw_col_t col, const TField& f)
    {
        const TFieldType type = f.DataType();
        // Binary blobs have no text for a cell and stay blank like nulls. Memos go on to the
        // string branch at the end.
        if (f.IsNull() || (IsBlobType(type) && !IsMemoType(type))) {
            check(worksheet_write_blank(m_ws, row, col, m_fData));
            return 0;
        }
        const QString text = f.AsString();
        if (type == TFieldType::ftBoolean) {
            check(worksheet_write_boolean(m_ws, row, col, f.AsBoolean() ? 1 : 0, m_fData));
        } else if (IsNumericType(type)) {
            check(worksheet_write_number(m_ws, row, col, f.AsFloat(), m_fData));
        } else if (IsDateTimeType(type) && f.AsDateTime().isValid()) {
            // A date-time at exactly midnight is shown as a date alone; one at 14:30 gets both
            // parts. An invalid date does not reach this branch and is written as its text.
            const QDateTime dt = f.AsDateTime();
            lxw_format* fmt = type == TFieldType::ftTime ? m_fDataTime
                : type == TFieldType::ftDate || dt.time() == QTime(0, 0) ? m_fDataDate
                                                                         : m_fDataDateTime;
            check(worksheet_write_number(m_ws, row, col, excelSerial(dt), fmt));
        } else {
            check(worksheet_write_string(m_ws, row, col, text.toUtf8().constData(), m_fData));
        }
        return int(text.size());
    }

    QString m_path;
    QTemporaryFile m_temp;
    lxw_workbook* m_wb = nullptr;
    lxw_worksheet* m_ws = nullptr;
    lxw_error m_error = LXW_NO_ERROR;
    lxw_format* m_fSmall = nullptr;
    lxw_format* m_fDateSmall = nullptr;
    lxw_format* m_fTimeSmall = nullptr;
    lxw_format* m_fDate = nullptr;
    lxw_format* m_fTime = nullptr;
    lxw_format* m_fHeading = nullptr;
    lxw_format* m_fTitles = nullptr;
    lxw_format* m_fData = nullptr;
    lxw_format* m_fDataDate = nullptr;
    lxw_format* m_fDataTime = nullptr;
    lxw_format* m_fDataDateTime = nullptr;
    lxw_format* m_fSummary = nullptr;
};

QString writeWorkbook(TDDSet* ds, const QString& path, const QString& sheetName, int headingColumns,
                      const QString& title)
{
    TWorkbookWriter writer(path, sheetName);
    writer.writeTable(ds);
    writer.writeHeading(headingColumns, title);
    writer.finish();
    return path;
}

bool isOn(const QString& value)
{
    return value.trimmed() == QLatin1String("1");
}

} // namespace

void OpenExportedFile(const QString& path)
{
    openExported(path);
}

void SetExportFileOpener(TExportFileOpener opener)
{
    g_opener = std::move(opener);
}

QString ExportDatasetToExcel(TDDSet* DataSet, const QString& Title)
{
    requireDataSet(DataSet);
    const QString sheetName = sheetNameOf(Title);
    // The text export takes over before the wait cursor and asks its own setting whether to open
    // the file. It upper-cases the name, so "Liste" ends as LISTE.csv.
    if (isOn(ReadPcSetting(kSection, QStringLiteral("CSV formatinda kaydet"), QStringLiteral("0"))))
        return ExportDatasetToCsv(ExportFolder() + sheetName, DataSet);

    TWaitCursorScope wait;
    // Asks for exactly "0", not for the absence of "1": a missing setting opens the workbook,
    // while "1" or an empty text leaves it closed.
    const bool shown = ReadPcSetting(kSection, QStringLiteral("Exceli acmadan kaydet"), QStringLiteral("0")).trimmed()
        == QLatin1String("0");
    // The visible fields are exported, so the heading spans them.
    const QString path = writeWorkbook(DataSet, ExportFolder() + sheetName + QStringLiteral(".xlsx"), sheetName,
                                       int(DataSet->VisibleFields().size()), Title);
    if (shown)
        openExported(path);
    return path;
}

QString ExportDetailToExcel(TDDSet* DataSet, const QString& Title)
{
    // Declared first and so destroyed last: the shared query closes after the rows have been read,
    // and also when the null check or the writing throws. Exceptions from closing are swallowed
    // because they must not leave a destructor.
    struct TCloseSharedQuery {
        ~TCloseSharedQuery()
        {
            try {
                if (FSDM && FSDM->q)
                    FSDM->q->Close();
            } catch (...) {
            }
        }
    } closeQuery;
    TWaitCursorScope wait;
    requireDataSet(DataSet);
    const bool shown = ReadSetting(kSection, QStringLiteral("Exceli Açmadan Kaydet"), QStringLiteral("0")).trimmed()
        == QLatin1String("0");
    // Kept in the EXPORT folder whether it is shown or not, so that a hidden export is
    // not lost.
    const QString path = writeWorkbook(DataSet, ExportFolder() + sheetNameOf(Title) + QStringLiteral(".xlsx"),
                                       kProductWord, int(DataSet->VisibleFields().size()), Title);
    if (shown)
        openExported(path);
    return path;
}

QString ExportDatasetToCsv(const QString& FileName, TDDSet* DataSet)
{
    requireDataSet(DataSet);
    // Only the file's own name is upper-cased: the folders above it keep their case.
    const int slash = FileName.lastIndexOf(u'/');
    // Without a "/" the index is -1, so the name starts at 0 and the folder part is empty.
    // "out/liste.xls" gives LISTE.XLS, then LISTE, and the path "out/LISTE.csv". Upper-casing has
    // to come first because the removals below match capitals only.
    QString name = FileName.mid(slash + 1).toUpper();
    name.remove(QLatin1String(".XLS"));
    name.remove(QLatin1String(".RPR"));
    const QString path = FileName.left(slash + 1) + name + QStringLiteral(".csv");

    // Every field quoted and followed by ";", as the readers of these files expect; a
    // quote inside a value is doubled so that quotes, ";" and line breaks stay in it.
    auto quoted = [](QString text) {
        // The value 5" boru leaves here as "5"" boru"; with the separator attached.
        text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + text + QStringLiteral("\";");
    };
    QString text;
    const QList<TField*> fields = DataSet->VisibleFields();
    for (const TField* f : fields)
        text += quoted(f->FieldName());
    text += QStringLiteral("\r\n");
    {
        // The inner block ends the walk before the file is written, so the row and the controls
        // are already back by then.
        TRowWalk walk(DataSet);
        walk.each([&] {
            for (const TField* f : fields)
                text += quoted(f->AsString());
            text += QStringLiteral("\r\n");
        });
    }
    // The ANSI code page of the Turkish installations; a character it lacks becomes "?".
    const QByteArray bytes = ToCodePage(text, QStringLiteral("CP1254"));
    QSaveFile file(path);
    // When opening, writing or committing fails, QSaveFile leaves an existing file of that name as
    // it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(QStringLiteral("%1 yazılamadı: %2").arg(path, file.errorString()).toStdString());

    if (isOn(ReadPcSetting(kSection, QStringLiteral("CSV formatini Open Office ile ac"), QStringLiteral("0"))))
        openExported(path);
    return path;
}
