// The export formats beyond PDF, XLSX, HTML and CSV, and the one call that writes any
// of them.
#include "FrxExportFormats.h"
#include "FrxExportSupport.h"
#include "FrxExpression.h"
#include "FrxObjects.h"

#include "CodePage.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QRegularExpression>
#include <QXmlStreamWriter>

#include <cmath>

// --- shared by the writers -------------------------------------------------------

QPair<int, int> FrxPageSpan(const TFrxPreparedPages& pages, TFrxPageRange range)
{
    // The result is a zero-based, inclusive pair of indices for loops of the form first..last. A
    // bound of zero or less is open: From 3 and To 0 over 10 pages gives {2, 9}. No pages gives
    // {0, -1}, and a From past the end gives first > last (7..9 of 5 pages is {6, 4}), so such
    // loops simply do not run.
    const int n = int(pages.size());
    if (range.From <= 0 && range.To <= 0)
        return {0, n - 1};
    return {qMax(1, range.From) - 1, (range.To <= 0 ? n : qMin(n, range.To)) - 1};
}

// QSaveFile writes to a temporary file and puts it in place of `path` only on commit, so a failed
// export leaves an existing file as it was. The result of write() needs no check of its own: a
// write error is remembered and makes commit() fail.
void FrxSaveExport(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw EFrxError(QStringLiteral("%1 cannot be written: %2").arg(path, f.errorString()));
    f.write(bytes);
    if (!f.commit())
        throw EFrxError(QStringLiteral("%1 cannot be written: %2").arg(path, f.errorString()));
}

bool FrxIsDateValue(const QVariant& v)
{
    // The stored type is tested before the conversion, because toDate() would also turn a text
    // such as "2024-03-01" into a valid date, and text has to stay text.
    const int t = v.typeId();
    return (t == QMetaType::QDate && v.toDate().isValid()) || (t == QMetaType::QDateTime && v.toDateTime().isValid());
}

// Works backwards from the shown text. It collects the digits, finds the number of decimals at
// which `value` gives the same digits, then reads grouping and any prefix or suffix from the other
// characters. "1.234,50" with 1234.5 gives "#,##0.00". No locale is needed, since neither the
// decimal sign nor the thousands sign is looked at by its character. An infinite or NaN value, or
// a text without digits, gives an empty format.
QString FrxSpreadsheetNumberFormat(const QString& text, double value)
{
    if (!std::isfinite(value))
        return {};
    qsizetype firstDigit = -1, lastDigit = -1;
    QString digits;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].isDigit()) {
            if (firstDigit < 0)
                firstDigit = i;
            lastDigit = i;
            digits += text[i];
        }
    if (firstDigit < 0)
        return {};
    // Leading zeros are dropped on both sides of the comparison, but one digit is kept. "0,05" has
    // the digits "005", and 0.05 with two decimals also gives "005"; both become "5" and match.
    auto stripZeros = [](QString s) {
        while (s.size() > 1 && s.startsWith(QLatin1Char('0')))
            s.remove(0, 1);
        return s;
    };
    // The number of decimals is the one whose rounding gives the digits the text shows.
    int decimals = -1;
    // The smallest number of decimals that fits wins, up to six. For "1.234,50" the digits are
    // 123450: one decimal gives 12345, two give 123450, so the result is 2. The sign is left out
    // by fabs() because only digits were collected from the text.
    for (int d = 0; d <= 6 && decimals < 0; ++d)
        if (stripZeros(QString::number(std::fabs(value), 'f', d).remove(QLatin1Char('.'))) == stripZeros(digits))
            decimals = d;
    // The digits are no rounding of the value, for example when an object shows a text that merely
    // contains a number. The caller then gets no format rather than a wrong one.
    if (decimals < 0)
        return {};
    // Separators between the digits beyond the decimal one group thousands.
    int separators = 0;
    for (qsizetype i = firstDigit; i <= lastDigit; ++i)
        if (!text[i].isDigit())
            ++separators;
    // One separator is accounted for by the decimal sign when there are decimals. "1.234,50" has
    // two separators, so it is grouped; "950,00" has one, so it is not.
    const bool grouped = separators > (decimals > 0 ? 1 : 0);
    QString fmt = grouped ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (decimals > 0)
        fmt += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    // Text around the number becomes a quoted literal, so a currency sign or a percent sign is
    // shown without acting as a format code: "12 %" for 12 gives 0" %". The minus is removed
    // because the spreadsheet writes the sign of a negative number itself, quotes are removed
    // because they would end the literal early, and a part that is blank is dropped.
    auto literal = [](QString s) {
        s.remove(QLatin1Char('-'));
        if (s.trimmed().isEmpty())
            return QString();
        return QLatin1Char('"') + s.replace(QLatin1Char('"'), QString()) + QLatin1Char('"');
    };
    return literal(text.left(firstDigit)) + fmt + literal(text.mid(lastDigit + 1));
}

// Types a cell by the object's value, while Text holds what the report shows in every case. A
// number keeps its Number type even when no format could be derived from the text; NumberFormat is
// then empty.
TFrxCellValue FrxCellValue(const TFrxPreparedObject& o)
{
    TFrxCellValue c;
    c.Text = o.Text;
    // An object that shows nothing returns before its value is looked at, so a blanked-out number
    // does not turn up in the spreadsheet.
    if (o.Text.isEmpty())
        return c;
    if (FrxIsDateValue(o.Value)) {
        c.Type = TFrxCellValue::TType::Date;
        // A plain date is stored as the start of its day, so writers deal with one type. HasTime
        // comes from the time itself, which means a date-time at exactly midnight is shown as a
        // date alone.
        c.DateTime = o.Value.typeId() == QMetaType::QDate ? o.Value.toDate().startOfDay() : o.Value.toDateTime();
        c.HasTime = c.DateTime.time() != QTime(0, 0);
    } else if (FrxIsNumber(o.Value)) {
        c.Type = TFrxCellValue::TType::Number;
        c.Number = o.Value.toDouble();
        c.NumberFormat = FrxSpreadsheetNumberFormat(o.Text, c.Number);
    }
    return c;
}

// Works in two passes, because one cell's text may not reveal its object's format. "950,00" alone
// gives "0.00", while "1.250,00" from the same object gives "#,##0.00"; the second pass gives both
// the grouped form. The result has the same shape as grid.Rows, so callers may index the two with
// the same row and cell numbers.
QList<QList<TFrxCellValue>> FrxGridCellValues(const TFrxGrid& grid)
{
    QList<QList<TFrxCellValue>> rows;
    QSet<QString> grouped;
    for (const QList<TFrxGridCell>& row : grid.Rows) {
        QList<TFrxCellValue> cells;
        for (const TFrxGridCell& c : row) {
            cells << FrxCellValue(*c.Object);
            // Objects are matched by name, so unnamed ones are left out; otherwise all unnamed
            // cells would count as one object and share a format.
            if (cells.back().NumberFormat.contains(QLatin1String("#,##0")) && !c.Object->Name.isEmpty())
                grouped << c.Object->Name;
        }
        rows << cells;
    }
    for (int r = 0; r < rows.size(); ++r)
        for (int k = 0; k < rows[r].size(); ++k) {
            TFrxCellValue& v = rows[r][k];
            // Skips cells without a format, which includes texts and dates, those already grouped,
            // and those whose object showed no grouped number anywhere in the grid.
            if (v.NumberFormat.isEmpty() || v.NumberFormat.contains(QLatin1String("#,##0"))
                || !grouped.contains(grid.Rows[r][k].Object->Name))
                continue;
            // The first digit placeholder outside quoted text starts the number.
            bool quoted = false;
            for (qsizetype i = 0; i < v.NumberFormat.size(); ++i) {
                if (v.NumberFormat[i] == QLatin1Char('"'))
                    quoted = !quoted;
                else if (!quoted && v.NumberFormat[i] == QLatin1Char('0')) {
                    // "0.00" becomes "#,##0.00". The break must follow at once: the inserted text
                    // ends in a 0 itself, which the loop would reach and expand again without end.
                    v.NumberFormat.replace(i, 1, QStringLiteral("#,##0"));
                    break;
                }
            }
        }
    return rows;
}

// --- the format list and the dispatch ----------------------------------------------

const QList<TFrxExportFormat>& FrxExportFormats()
{
    // Built on the first call and kept for the life of the program, so the references handed out
    // here and by FrxExportFormat stay valid. The extensions of the picture formats also serve as
    // the format names given to FrxExportImages, which throws for a name outside its own list.
    static const QList<TFrxExportFormat> formats = {
        {TFrxExportKind::Pdf, QStringLiteral("PDF dosyası"), QStringLiteral("pdf")},
        {TFrxExportKind::Xlsx, QStringLiteral("Excel tablosu (XLSX)"), QStringLiteral("xlsx")},
        {TFrxExportKind::Xml, QStringLiteral("XML tablosu (Excel 2003)"), QStringLiteral("xml")},
        {TFrxExportKind::Ods, QStringLiteral("OpenDocument tablosu (ODS)"), QStringLiteral("ods")},
        {TFrxExportKind::Odt, QStringLiteral("OpenDocument metni (ODT)"), QStringLiteral("odt")},
        {TFrxExportKind::Rtf, QStringLiteral("Zengin metin (RTF)"), QStringLiteral("rtf")},
        {TFrxExportKind::Html, QStringLiteral("Web sayfası (HTML)"), QStringLiteral("html")},
        {TFrxExportKind::Csv, QStringLiteral("CSV dosyası (; ile ayrılmış)"), QStringLiteral("csv")},
        {TFrxExportKind::Text, QStringLiteral("Düz metin"), QStringLiteral("txt")},
        {TFrxExportKind::Dbf, QStringLiteral("dBASE tablosu (DBF)"), QStringLiteral("dbf")},
        {TFrxExportKind::Png, QStringLiteral("PNG resmi"), QStringLiteral("png")},
        {TFrxExportKind::Jpeg, QStringLiteral("JPEG resmi"), QStringLiteral("jpg")},
        {TFrxExportKind::Bmp, QStringLiteral("BMP resmi"), QStringLiteral("bmp")},
        {TFrxExportKind::Tiff, QStringLiteral("TIFF resmi"), QStringLiteral("tiff")},
        {TFrxExportKind::Gif, QStringLiteral("GIF resmi"), QStringLiteral("gif")},
    };
    return formats;
}

const TFrxExportFormat& FrxExportFormat(TFrxExportKind kind)
{
    for (const TFrxExportFormat& f : FrxExportFormats())
        if (f.Kind == kind)
            return f;
    // A kind that is not in the list falls back to the first entry, PDF, so a reference can be
    // returned in every case.
    return FrxExportFormats().front();
}

QStringList FrxExportAs(TFrxExportKind kind, const TFrxPreparedPages& pages, const QString& path, const QString& title,
                        TFrxPageRange range, const TFrxExportOptions& options)
{
    // The document and table formats write one file, so they break and the given path is returned
    // below. The picture formats return their own list, as they may write several files.
    switch (kind) {
    case TFrxExportKind::Pdf: FrxExportPdf(pages, path, title, range, options.PdfVersion); break;
    case TFrxExportKind::Xlsx: FrxExportXlsx(pages, path, range, options.SheetPerPage); break;
    case TFrxExportKind::Html: FrxExportHtml(pages, path, title, range); break;
    case TFrxExportKind::Csv: FrxExportCsv(pages, path, range, options); break;
    case TFrxExportKind::Xml: FrxExportXmlSpreadsheet(pages, path, title, range); break;
    case TFrxExportKind::Rtf: FrxExportRtf(pages, path, title, range, options.PageBreaks); break;
    case TFrxExportKind::Ods: FrxExportOds(pages, path, range, options.SheetPerPage); break;
    case TFrxExportKind::Odt: FrxExportOdt(pages, path, title, range, options.PageBreaks); break;
    case TFrxExportKind::Dbf: FrxExportDbf(pages, path, options.DbfCodePage, range); break;
    case TFrxExportKind::Text: FrxExportText(pages, path, range, options); break;
    case TFrxExportKind::Png:
    case TFrxExportKind::Jpeg:
    case TFrxExportKind::Bmp:
    case TFrxExportKind::Tiff:
    case TFrxExportKind::Gif:
        return FrxExportImages(pages, path, FrxExportFormat(kind).Extension, range, options);
    }
    return {path};
}

// --- XML spreadsheet ---------------------------------------------------------------

void FrxExportXmlSpreadsheet(const TFrxPreparedPages& pages, const QString& path, const QString& title, TFrxPageRange range)
{
    // Cells are gathered into `rows` before any of them is written, since the Styles element comes
    // ahead of the Worksheet and must already hold each style the cells refer to.
    const TFrxGrid grid = FrxBuildGrid(pages, range);
    QByteArray bytes;
    QXmlStreamWriter x(&bytes);
    x.setAutoFormatting(true);
    x.writeStartDocument();
    x.writeProcessingInstruction(QStringLiteral("mso-application"), QStringLiteral("progid=\"Excel.Sheet\""));
    const QString ss = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
    x.writeDefaultNamespace(ss);
    // The same namespace is declared a second time with a prefix because a default namespace does
    // not apply to attributes, and attributes such as ss:Type have to be in it.
    x.writeNamespace(ss, QStringLiteral("ss"));
    x.writeStartElement(ss, QStringLiteral("Workbook"));
    // One style per number format met, plus bold and the date styles.
    QStringList formats;
    struct TStyleKey {
        QString Format;
        bool Bold;
    };
    QList<TStyleKey> styles;
    // Returns the id of a format and weight pair, adding it when it is new. The id is the position
    // in `styles` plus one, which the Styles loop below repeats, so entries must not be reordered
    // or removed in between. "0.00" plain may become s1 and "0.00" bold s2.
    auto styleId = [&](const QString& format, bool bold) {
        for (int i = 0; i < styles.size(); ++i)
            if (styles[i].Format == format && styles[i].Bold == bold)
                return QStringLiteral("s%1").arg(i + 1);
        styles << TStyleKey{format, bold};
        return QStringLiteral("s%1").arg(styles.size());
    };
    struct TCell {
        int Column;
        TFrxCellValue Value;
        QString Style;
    };
    QList<QList<TCell>> rows;
    const QList<QList<TFrxCellValue>> values = FrxGridCellValues(grid);
    for (int r = 0; r < grid.Rows.size(); ++r) {
        QList<TCell> cells;
        for (int k = 0; k < grid.Rows[r].size(); ++k) {
            const TFrxGridCell& c = grid.Rows[r][k];
            const TFrxCellValue& v = values[r][k];
            const bool bold = c.Object->Style && c.Object->Style->Bold;
            // Dates get a fixed day-first format, not one read from the report's text. The
            // backslash makes the space before the time a literal character of the format.
            QString format = v.Type == TFrxCellValue::TType::Date ? (v.HasTime ? QStringLiteral("dd/mm/yyyy\\ hh:mm")
                                                                               : QStringLiteral("dd/mm/yyyy"))
                             : v.Type == TFrxCellValue::TType::Number ? v.NumberFormat
                                                                      : QString();
            // A cell that is neither bold nor formatted gets an empty style name, and its StyleID
            // attribute is then left out.
            cells << TCell{c.Column, v, format.isEmpty() && !bold ? QString() : styleId(format, bold)};
        }
        rows << cells;
    }
    x.writeStartElement(ss, QStringLiteral("Styles"));
    for (int i = 0; i < styles.size(); ++i) {
        x.writeStartElement(ss, QStringLiteral("Style"));
        x.writeAttribute(ss, QStringLiteral("ID"), QStringLiteral("s%1").arg(i + 1));
        if (styles[i].Bold) {
            x.writeStartElement(ss, QStringLiteral("Font"));
            x.writeAttribute(ss, QStringLiteral("Bold"), QStringLiteral("1"));
            x.writeEndElement();
        }
        if (!styles[i].Format.isEmpty()) {
            x.writeStartElement(ss, QStringLiteral("NumberFormat"));
            x.writeAttribute(ss, QStringLiteral("Format"), styles[i].Format);
            x.writeEndElement();
        }
        x.writeEndElement();
    }
    x.writeEndElement();
    x.writeStartElement(ss, QStringLiteral("Worksheet"));
    // A sheet's name: at most 31 characters, none of : \ / ? * [ ].
    QString sheet = title;
    sheet.remove(QRegularExpression(QStringLiteral("[:\\\\/?*\\[\\]]")));
    // A title that is empty or blank once the forbidden characters are gone gives "Rapor", because
    // a sheet needs a name.
    x.writeAttribute(ss, QStringLiteral("Name"), sheet.trimmed().isEmpty() ? QStringLiteral("Rapor") : sheet.left(31));
    x.writeStartElement(ss, QStringLiteral("Table"));
    for (const QList<TCell>& row : rows) {
        x.writeStartElement(ss, QStringLiteral("Row"));
        for (const TCell& c : row) {
            x.writeStartElement(ss, QStringLiteral("Cell"));
            // Index counts from 1, grid columns from 0. Writing it for each cell lets a row skip
            // columns without empty cells: texts in columns 0 and 3 get the indices 1 and 4.
            x.writeAttribute(ss, QStringLiteral("Index"), QString::number(c.Column + 1));
            if (!c.Style.isEmpty())
                x.writeAttribute(ss, QStringLiteral("StyleID"), c.Style);
            x.writeStartElement(ss, QStringLiteral("Data"));
            switch (c.Value.Type) {
            case TFrxCellValue::TType::Number:
                x.writeAttribute(ss, QStringLiteral("Type"), QStringLiteral("Number"));
                // Fifteen significant digits hide binary rounding noise, so 0.1 + 0.2 is written
                // as 0.3. QString::number uses a decimal point whatever the user's locale, as the
                // file format requires.
                x.writeCharacters(QString::number(c.Value.Number, 'g', 15));
                break;
            case TFrxCellValue::TType::Date:
                x.writeAttribute(ss, QStringLiteral("Type"), QStringLiteral("DateTime"));
                // The time is written without a zone, so the cell shows the same clock time as the
                // value. A plain date is written with a time of midnight, which its style does not
                // show.
                x.writeCharacters(c.Value.DateTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
                break;
            case TFrxCellValue::TType::Text:
                x.writeAttribute(ss, QStringLiteral("Type"), QStringLiteral("String"));
                x.writeCharacters(c.Value.Text);
                break;
            }
            x.writeEndElement();
            x.writeEndElement();
        }
        x.writeEndElement();
    }
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndDocument();
    FrxSaveExport(path, bytes);
}

// --- plain text --------------------------------------------------------------------

QByteArray FrxEncodeText(const QString& text, const QString& codePage, bool byteOrderMark)
{
    // An empty name means UTF-8. The byte order mark is written for UTF-8 alone; with another code
    // page the flag has no effect.
    if (codePage.isEmpty() || codePage.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0)
        return (byteOrderMark ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
    if (!IsKnownCodePage(codePage))
        throw EFrxError(QStringLiteral("%1 kod sayfası bilinmiyor.").arg(codePage));
    return ToCodePage(text, codePage);
}

// Each page is laid out on its own: its rows become lines, and each text is padded out to the
// column its position works out to. The whole report is encoded before the file is opened, so an
// unknown code page throws without touching an existing file.
void FrxExportText(const TFrxPreparedPages& pages, const QString& path, TFrxPageRange range, const TFrxExportOptions& options)
{
    // Ten characters an inch and a line every sixth of an inch, as on a printer's
    // character grid; a text that would overwrite its left neighbour moves right.
    constexpr double kCharWidth = 9.6, kLineHeight = 16;
    const auto [first, last] = FrxPageSpan(pages, range);
    QString out;
    for (int i = first; i <= last; ++i) {
        // The span is zero-based while page ranges count from 1, hence the + 1.
        const TFrxGrid grid = FrxBuildGrid(pages, TFrxPageRange::Page(i + 1));
        // The paper's left margin is not written: the leftmost text starts each line.
        double margin = -1;
        for (const QList<TFrxGridCell>& row : grid.Rows)
            for (const TFrxGridCell& c : row)
                if (margin < 0 || c.Object->Rect.left() < margin)
                    margin = c.Object->Rect.left();
        QStringList lines;
        double lastTop = -1;
        for (const QList<TFrxGridCell>& row : grid.Rows) {
            const double top = row.front().Object->Rect.top();
            // Keep the vertical gaps of the page, at most a few empty lines each.
            if (lastTop >= 0)
                for (int gap = int((top - lastTop) / kLineHeight) - 1, n = 0; n < qMin(gap, 3); ++n)
                    lines << QString();
            lastTop = top;
            QString line;
            for (const TFrxGridCell& c : row) {
                const TFrxPreparedObject& o = *c.Object;
                const int width = qMax(1, int(std::round(o.Rect.width() / kCharWidth)));
                // The text starts at its own column or one space after what is already on the
                // line, whichever is further right. A text 96 units from the margin belongs in
                // column 10, but starts in column 15 if the line is 14 characters long.
                int col = qMax(int(std::round((o.Rect.left() - margin) / kCharWidth)), line.isEmpty() ? 0 : int(line.size()) + 1);
                // A text of several lines is put on one, since a line break inside it would split
                // the row. Dropping the carriage return keeps "\r\n" from leaving more than a
                // single space.
                const QString text = QString(o.Text).replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
                // Right-aligned texts end where their box ends.
                if (o.Style && (o.Style->Align & Qt::AlignRight) && text.size() < width)
                    col += width - int(text.size());
                line = line.leftJustified(col, QLatin1Char(' ')) + text;
            }
            lines << line;
        }
        out += lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        // The separator goes between pages and not after the last. Without page breaks it is one
        // empty line.
        if (i < last)
            out += options.PageBreaks ? QStringLiteral("\f") : QStringLiteral("\r\n");
    }
    FrxSaveExport(path, FrxEncodeText(out, options.TextCodePage, false));
}

// --- DBF -----------------------------------------------------------------------------

namespace {

// The language driver byte dBASE readers take the code page from.
quint8 DbfLanguageDriver(const QString& codePage)
{
    // Case and hyphens are ignored, so "Windows-1254" and "cp1254" find the same byte. A code page
    // without an entry gives 0, which names no code page to the reader; the texts are still
    // written in the code page asked for.
    const QString cp = codePage.toUpper().remove(QLatin1Char('-'));
    static const QList<QPair<QString, quint8>> drivers = {
        {QStringLiteral("CP437"), 0x01}, {QStringLiteral("CP850"), 0x02}, {QStringLiteral("CP1252"), 0x03},
        {QStringLiteral("CP857"), 0x6B}, {QStringLiteral("IBM857"), 0x6B}, {QStringLiteral("CP1254"), 0xCA},
        {QStringLiteral("WINDOWS1254"), 0xCA}, {QStringLiteral("CP1250"), 0xC8}, {QStringLiteral("CP1251"), 0xC9},
    };
    for (const auto& [name, id] : drivers)
        if (name == cp)
            return id;
    return 0;
}

// A field name dBASE accepts: up to ten letters, digits and underscores, ASCII,
// starting with a letter, unique in the table.
QString DbfFieldName(const QString& wanted, const QStringList& taken)
{
    QString base;
    // Compatibility decomposition splits an accented letter into its base letter and a mark, and
    // the ASCII test then drops the mark: "Şehir" becomes SEHIR. The dotless ı has no
    // decomposition and would be lost, so it is replaced by hand.
    for (QChar ch : wanted.normalized(QString::NormalizationForm_KD)) {
        if (ch == QChar(0x131))
            ch = QLatin1Char('i');
        if (ch.unicode() < 128 && (ch.isLetterOrNumber() || ch == QLatin1Char('_')))
            base += ch.toUpper();
    }
    // Covers a name with no usable character as well as one starting with a digit or an
    // underscore: "1Tutar" becomes F1TUTAR.
    if (base.isEmpty() || !base.front().isLetter())
        base.prepend(QLatin1Char('F'));
    base = base.left(10);
    QString name = base;
    // The base is shortened to make room for the suffix, keeping the name within ten characters. A
    // second MUSTERIADI becomes MUSTERIA_2; from 10 on, one more letter goes. Numbering starts at
    // 2 because the first holder keeps the plain name.
    for (int n = 2; taken.contains(name); ++n)
        name = base.left(10 - int(QString::number(n).size()) - 1) + QLatin1Char('_') + QString::number(n);
    return name;
}

} // namespace

// Field widths and types stand in the header ahead of the records, so the rows are read in full
// first: pick the records, collect their columns, convert the values, settle each field, then
// write header, field descriptors and records.
void FrxExportDbf(const TFrxPreparedPages& pages, const QString& path, const QString& codePage, TFrxPageRange range)
{
    if (!IsKnownCodePage(codePage))
        throw EFrxError(QStringLiteral("The code page %1 is unknown.").arg(codePage));
    const TFrxGrid grid = FrxBuildGrid(pages, range);
    // Records: the rows that fill more than one column (titles, page numbers and other
    // single texts are no records); the columns are those the records use.
    QList<const QList<TFrxGridCell>*> records;
    for (const QList<TFrxGridCell>& row : grid.Rows)
        if (row.size() > 1)
            records << &row;
    struct TField {
        QString Name;
        bool Numeric = true;
        bool Date = true;
        int Width = 1;
        int Decimals = 0;
    };
    QList<int> columns;
    for (const auto* row : records)
        for (const TFrxGridCell& c : *row)
            if (!columns.contains(c.Column))
                columns << c.Column;
    // Columns were collected in the order met, and a later record may use one further left.
    // Sorting puts the fields in the order of the page; from here on a field's number is its index
    // in `columns`.
    std::sort(columns.begin(), columns.end());
    // A record's value per column: numbers as numbers, the rest as the text shown.
    QList<QList<TFrxCellValue>> values;
    for (const auto* row : records) {
        // Each record gets a value for every column. Columns its row does not fill keep a default
        // value with empty text, which the steps below treat as blank.
        QList<TFrxCellValue> rec(columns.size());
        for (const TFrxGridCell& c : *row)
            rec[columns.indexOf(c.Column)] = FrxCellValue(*c.Object);
        values << rec;
    }
    QList<TField> fields(columns.size());
    QStringList names;
    for (int f = 0; f < columns.size(); ++f) {
        TField& field = fields[f];
        QString wanted;
        // Takes the first name found in this column, going down the records; a column whose
        // objects have no names is called ALAN plus its field number.
        for (const auto* row : records)
            for (const TFrxGridCell& c : *row)
                if (c.Column == columns[f] && wanted.isEmpty())
                    wanted = c.Object->Name;
        field.Name = DbfFieldName(wanted.isEmpty() ? QStringLiteral("ALAN%1").arg(f + 1) : wanted, names);
        names << field.Name;
        bool any = false;
        // Numeric and Date start out true and one value of another type clears them. Empty cells
        // are skipped, so gaps do not turn a number column into text. `any` catches a column with
        // nothing but gaps, which would otherwise count as both and ends up as a character field.
        for (const QList<TFrxCellValue>& rec : values) {
            const TFrxCellValue& v = rec[f];
            if (v.Text.isEmpty())
                continue;
            any = true;
            if (v.Type != TFrxCellValue::TType::Number)
                field.Numeric = false;
            if (v.Type != TFrxCellValue::TType::Date)
                field.Date = false;
        }
        field.Numeric = field.Numeric && any;
        field.Date = field.Date && any;
        if (field.Date) {
            field.Width = 8;
            continue;
        }
        for (const QList<TFrxCellValue>& rec : values) {
            const TFrxCellValue& v = rec[f];
            if (field.Numeric && v.Type == TFrxCellValue::TType::Number) {
                // Finds the fewest decimals that hold the value: 12.5 needs 1, 3.25 needs 2, and
                // the field takes the larger. The tolerance of 1e-6 absorbs binary rounding, and
                // six decimals is the limit.
                int d = 0;
                while (d < 6 && std::fabs(v.Number * std::pow(10.0, d) - std::round(v.Number * std::pow(10.0, d))) > 1e-6)
                    ++d;
                field.Decimals = qMax(field.Decimals, d);
            }
        }
        // A second pass, because a number's length depends on the decimals of the whole column:
        // with two decimals 12.5 is written as "12.50" and needs 5 characters. Texts are measured
        // in bytes of the target code page, as that is how they are stored.
        for (const QList<TFrxCellValue>& rec : values) {
            const TFrxCellValue& v = rec[f];
            const int w = field.Numeric ? int(QString::number(v.Number, 'f', field.Decimals).size())
                                        : int(ToCodePage(v.Text, codePage).size());
            field.Width = qMax(field.Width, w);
        }
        // The width is stored in one byte of the descriptor. A text beyond 254 bytes is cut when
        // the record is written.
        field.Width = qMin(field.Width, field.Numeric ? 20 : 254);
    }
    // The leading 1 is the deletion mark in front of each record. Fields of 8, 10 and 5 make a
    // record of 24 bytes.
    const int recordSize = 1 + [&] {
        int s = 0;
        for (const TField& f : fields)
            s += f.Width;
        return s;
    }();
    QByteArray out;
    const QDate today = QDate::currentDate();
    // The header is 32 bytes at fixed offsets. It starts with the version byte of a dBASE III
    // table without a memo file, then the date of the last change, with the year counted from
    // 1900.
    out += char(0x03);
    out += char(today.year() - 1900);
    out += char(today.month());
    out += char(today.day());
    out += FrxLe32(quint32(values.size()));
    // Length of everything before the first record: the header, 32 bytes for each field and the
    // closing 0x0D. Three fields give 32 + 96 + 1 = 129. Readers find the records by it, so it has
    // to match what is written below.
    out += FrxLe16(quint16(32 + 32 * fields.size() + 1));
    out += FrxLe16(quint16(recordSize));
    // Twelve bytes are written so far; these 17 bring the language driver to its place at offset
    // 29, and the two after it complete the 32.
    out += QByteArray(17, '\0');
    out += char(DbfLanguageDriver(codePage));
    out += QByteArray(2, '\0');
    for (const TField& f : fields) {
        // The name slot is 11 bytes and DbfFieldName returns at most 10, so at least one zero ends
        // the name. Together with type, reserved bytes, width and decimals the descriptor comes to
        // 11 + 1 + 4 + 1 + 1 + 14 = 32 bytes.
        QByteArray name = f.Name.toLatin1().leftJustified(11, '\0', true);
        out += name;
        out += f.Date ? 'D' : f.Numeric ? 'N' : 'C';
        out += QByteArray(4, '\0');
        out += char(f.Width);
        out += char(f.Numeric ? f.Decimals : 0);
        out += QByteArray(14, '\0');
    }
    out += char(0x0D);
    for (const QList<TFrxCellValue>& rec : values) {
        // A space marks the record as not deleted. The fields follow without separators, so each
        // must fill its width exactly; hence the padding in every branch, with missing dates and
        // numbers written as blanks.
        out += ' ';
        for (int f = 0; f < fields.size(); ++f) {
            const TField& field = fields[f];
            const TFrxCellValue& v = rec[f];
            if (field.Date)
                out += (v.Type == TFrxCellValue::TType::Date ? v.DateTime.date().toString(QStringLiteral("yyyyMMdd"))
                                                             : QString(8, QLatin1Char(' ')))
                           .toLatin1();
            else if (field.Numeric)
                out += (v.Type == TFrxCellValue::TType::Number ? QString::number(v.Number, 'f', field.Decimals) : QString())
                           .rightJustified(field.Width, QLatin1Char(' '), true)
                           .toLatin1();
            else
                out += ToCodePage(v.Text, codePage).leftJustified(field.Width, ' ', true);
        }
    }
    // End-of-file mark after the last record.
    out += char(0x1A);
    FrxSaveExport(path, out);
}
