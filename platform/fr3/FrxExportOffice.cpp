// The word-processor and OpenDocument exports: RTF, ODT and ODS, and the ZIP
// container the OpenDocument files travel in.
#include "FrxExportFormats.h"
#include "FrxExportSupport.h"
#include "FrxObjects.h"

#include <QRegularExpression>
#include <QXmlStreamWriter>

#include <zlib.h>

// --- ZIP -------------------------------------------------------------------------------

QByteArray FrxLe16(quint16 v)
{
    // Both bytes are assigned below, so the buffer needs no initial fill. The low byte comes
    // first: 0x0403 gives 03 04.
    QByteArray b(2, Qt::Uninitialized);
    b[0] = char(v & 0xFF);
    b[1] = char(v >> 8);
    return b;
}

QByteArray FrxLe32(quint32 v)
{
    // The low half goes first here too, so the signature 0x04034b50 comes out as 50 4B 03 04, that
    // is "PK" followed by 3 and 4.
    return FrxLe16(quint16(v & 0xFFFF)) + FrxLe16(quint16(v >> 16));
}

namespace {

// Raw deflate (no zlib header), as ZIP entries hold it.
QByteArray Deflate(const QByteArray& data)
{
    // The zeroed struct leaves the allocator hooks null, which makes zlib use its own default
    // ones.
    z_stream z{};
    // The negative window size is what asks zlib for a raw stream. The checksum left out with it
    // is not missed, as Add stores a CRC-32 of its own.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EFrxError(QStringLiteral("The compressor could not be started."));
    // deflateBound needs the initialised stream and gives the largest size the result can have.
    // With that much room a single Z_FINISH call can end the stream, so there is no output loop.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    // The const_cast only satisfies zlib's non-const pointer type; deflate reads its input and
    // does not write to it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    // Freed before the result is checked, so the throw below does not leak the compressor's state.
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw EFrxError(QStringLiteral("The data could not be compressed."));
    // deflateEnd releases the internal state but leaves the counters in z, so total_out is still
    // valid here. The buffer shrinks from the upper bound to the bytes really written.
    out.resize(qsizetype(z.total_out));
    return out;
}

} // namespace

// Grows two buffers in step: m_body gets the local header and the data, m_directory the matching
// central record. Finish joins them, so an entry takes no further work once it is added.
void TFrxZip::Add(const QString& name, const QByteArray& data, bool compress)
{
    const QByteArray fileName = name.toUtf8();
    // The CRC covers the uncompressed data, whichever method is used, because a reader checks it
    // after unpacking.
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
    const QByteArray stored = compress ? Deflate(data) : data;
    // The ZIP method codes: 8 for deflate, 0 for stored. When stored, the two sizes in the header
    // are equal.
    const quint16 method = compress ? 8 : 0;
    // Must be read before m_body grows, since the directory record has to point at the start of
    // this entry's local header. The first entry gets 0; if it has an 8-byte name and 46 stored
    // bytes, the next one gets 30 + 8 + 46 = 84.
    const quint32 offset = quint32(m_body.size());
    // Version, flags (bit 11: UTF-8 names), method, time and date (1 Jan 1980).
    const QByteArray common = FrxLe16(20) + FrxLe16(0x0800) + FrxLe16(method) + FrxLe16(0) + FrxLe16(0x21) + FrxLe32(crc)
                              + FrxLe32(quint32(stored.size())) + FrxLe32(quint32(data.size())) + FrxLe16(quint16(fileName.size()));
    // The fixed part is 30 bytes: the signature (4), the common fields (24) and a zero extra-field
    // length (2). The name and the data follow directly.
    m_body += FrxLe32(0x04034b50) + common + FrxLe16(0) + fileName + stored;
    // The central record repeats the common fields after one more version number. The zeros are
    // the extra and comment lengths, the disk number and the two attribute fields, and the offset
    // closes the fixed 46 bytes.
    m_directory += FrxLe32(0x02014b50) + FrxLe16(20) + common + FrxLe16(0) + FrxLe16(0) + FrxLe16(0) + FrxLe16(0) + FrxLe32(0) + FrxLe32(offset)
                   + fileName;
    ++m_count;
}

QByteArray TFrxZip::Finish()
{
    // The directory starts right where the body ends, so the body's size doubles as the
    // directory's offset. The count appears twice, for this disk and for the whole archive, which
    // are the same in a single-part file. The members are left unchanged.
    return m_body + m_directory + FrxLe32(0x06054b50) + FrxLe16(0) + FrxLe16(0) + FrxLe16(quint16(m_count)) + FrxLe16(quint16(m_count))
           + FrxLe32(quint32(m_directory.size())) + FrxLe32(quint32(m_body.size())) + FrxLe16(0);
}

// --- RTF -------------------------------------------------------------------------------

namespace {

// RTF text: the control characters escaped, everything beyond ASCII as \uN? (N a
// signed 16-bit value, as the format wants).
QByteArray RtfText(const QString& text)
{
    QByteArray out;
    for (QChar ch : text) {
        const ushort u = ch.unicode();
        // These three would otherwise start a control word or open or close a group, and so change
        // the structure of the file. The space after \line and \tab below ends the control word
        // and is not shown as text.
        if (u == '\\' || u == '{' || u == '}')
            out += '\\' + QByteArray(1, char(u));
        else if (u == '\n')
            out += "\\line ";
        else if (u == '\r')
            continue;
        else if (u == '\t')
            out += "\\tab ";
        else if (u < 128)
            out += char(u);
        else
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
    }
    // Carriage returns were dropped on the way, so a CR LF pair yields one \line rather than two.
    return out;
}

constexpr double kTwipsPerPixel = 15.0;  // 1440 twips an inch, 96 layout pixels an inch

} // namespace

void FrxExportRtf(const TFrxPreparedPages& pages, const QString& path, const QString& title, TFrxPageRange range, bool pageBreaks)
{
    // Both ends are 0-based and inclusive. With first > last the page loop does not run, and a
    // document holding one empty paragraph is still saved.
    const auto [first, last] = FrxPageSpan(pages, range);
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1254\\deff0\\uc1{\\fonttbl{\\f0\\fswiss\\fcharset162 Arial;}}\n";
    out += "{\\info{\\title " + RtfText(title) + "}}\n";
    if (first <= last) {
        // The paper size comes from the first page of the range and holds for the whole document.
        // A page 794 pixels wide gives 794 * 15 = 11910 twips. The margins are zero because the
        // cell edges below are measured from the page's own edge.
        const TFrxPreparedPage& p = pages[size_t(first)];
        out += "\\paperw" + QByteArray::number(qRound(p.WidthPx() * kTwipsPerPixel)) + "\\paperh"
               + QByteArray::number(qRound(p.HeightPx() * kTwipsPerPixel)) + "\\margl0\\margr0\\margt0\\margb0\n";
    }
    for (int i = first; i <= last; ++i) {
        // Page takes a 1-based number while i is 0-based. Each page gets a grid of its own, so the
        // columns of one page do not split those of another.
        const TFrxGrid grid = FrxBuildGrid(pages, TFrxPageRange::Page(i + 1));
        // The column edges: the left of each grid column, the last up to the page's edge.
        QList<double> lefts(grid.ColumnCount, -1);
        // Finds the leftmost object that starts in each column; -1 marks a column for which no
        // object has been seen yet.
        for (const QList<TFrxGridCell>& row : grid.Rows)
            for (const TFrxGridCell& c : row)
                if (lefts[c.Column] < 0 || c.Object->Rect.left() < lefts[c.Column])
                    lefts[c.Column] = c.Object->Rect.left();
        // Cell edges must increase from left to right, so each column starts at least 10 pixels
        // after the one before it. This also gives a place to columns still at -1: {40, -1, 45}
        // becomes {40, 50, 60}.
        for (int c = 1; c < lefts.size(); ++c)
            lefts[c] = qMax(lefts[c], lefts[c - 1] + 10);
        const double pageWidth = pages[size_t(i)].WidthPx();
        for (const QList<TFrxGridCell>& row : grid.Rows) {
            out += "\\trowd\\trgaph60";
            // RTF wants all the \cellx edges of a row before its contents. The loop therefore
            // writes the edges straight to out and collects the contents here, to be appended
            // after them.
            QByteArray cells;
            for (int c = 0; c < grid.ColumnCount; ++c) {
                // \cellx takes a cell's right edge, which is the left edge of the next column. The
                // last cell runs to the page's edge, or 10 pixels past its own left if that is
                // further.
                const double right = c + 1 < lefts.size() ? lefts[c + 1] : qMax(pageWidth, lefts[c] + 10);
                out += "\\cellx" + QByteArray::number(qRound(right * kTwipsPerPixel));
                // Stays null when the row has nothing in this column. An empty cell is still
                // written then, because the number of \cell marks has to match the number of
                // \cellx edges.
                const TFrxGridCell* cell = nullptr;
                for (const TFrxGridCell& g : row)
                    if (g.Column == c)
                        cell = &g;
                QByteArray para = "\\pard\\intbl";
                if (cell) {
                    const TFrxPreparedObject& o = *cell->Object;
                    const TFrxDrawStyle* s = o.Style.get();
                    // Left alignment needs no command, as the \pard above has already reset the
                    // paragraph to it.
                    if (s && (s->Align & Qt::AlignRight))
                        para += "\\qr";
                    else if (s && (s->Align & Qt::AlignHCenter))
                        para += "\\qc";
                    // \fs counts half points, so 10 pt is written as 20 and 10.5 pt as 21. An
                    // object without a style gets 10 pt.
                    para += "\\fs" + QByteArray::number(qRound((s ? s->FontSizePt : 10) * 2));
                    if (s && s->Bold)
                        para += "\\b";
                    if (s && s->Italic)
                        para += "\\i";
                    // The space ends the last control word; without it, text starting with a
                    // letter or digit would be read as part of that word.
                    para += ' ' + RtfText(o.Text);
                    // \pard resets paragraph settings but not character ones, so bold and italic
                    // have to be switched off here or they would run on into the following cells.
                    if (s && s->Bold)
                        para += "\\b0";
                    if (s && s->Italic)
                        para += "\\i0";
                }
                cells += para + "\\cell\n";
            }
            out += '\n' + cells + "\\row\n";
        }
        // \pard leaves the table, so the next page's rows start a new one instead of continuing
        // this one. Without page breaks an empty paragraph separates the two. Nothing is added
        // after the last page.
        if (i < last)
            out += pageBreaks ? "\\pard\\page\n" : "\\pard\\par\n";
    }
    // The brace closes the group opened by {\rtf1 at the start.
    out += "\\pard\\par}\n";
    FrxSaveExport(path, out);
}

// --- OpenDocument ------------------------------------------------------------------------

namespace {

// Readers recognise elements by these exact URIs; the prefixes are only a local choice made in
// StartContent. The writer calls below take the URI and look up the prefix themselves.
const QString kOffice = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kTable = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString kText = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString kStyle = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString kFo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
const QString kNumber = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0");

QByteArray OdfPackage(const QString& mimeType, const QByteArray& content)
{
    // The "/" entry stands for the package as a whole and carries the document's media type, the
    // same string that the mimetype entry holds.
    const QByteArray manifest = QStringLiteral(
                                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
                                    "manifest:version=\"1.2\">\n"
                                    " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" manifest:media-type=\"%1\"/>\n"
                                    " <manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
                                    "</manifest:manifest>\n")
                                    .arg(mimeType)
                                    .toUtf8();
    TFrxZip zip;
    // The media type comes first and uncompressed, so that a reader can sniff it.
    zip.Add(QStringLiteral("mimetype"), mimeType.toUtf8(), false);
    zip.Add(QStringLiteral("content.xml"), content);
    zip.Add(QStringLiteral("META-INF/manifest.xml"), manifest);
    return zip.Finish();
}

// Opens the root element and leaves it open. The caller adds the styles and the body inside it,
// and writeEndDocument closes it.
void StartContent(QXmlStreamWriter& x)
{
    x.writeStartDocument();
    // Namespaces written before any element are declared on the next one started, here the root,
    // so the whole document can use the prefixes.
    x.writeNamespace(kOffice, QStringLiteral("office"));
    x.writeNamespace(kTable, QStringLiteral("table"));
    x.writeNamespace(kText, QStringLiteral("text"));
    x.writeNamespace(kStyle, QStringLiteral("style"));
    x.writeNamespace(kFo, QStringLiteral("fo"));
    x.writeNamespace(kNumber, QStringLiteral("number"));
    x.writeStartElement(kOffice, QStringLiteral("document-content"));
    x.writeAttribute(kOffice, QStringLiteral("version"), QStringLiteral("1.2"));
}

// A number style for a spreadsheet format "#,##0.00" with an optional quoted prefix
// and suffix (the forms FrxSpreadsheetNumberFormat gives).
void WriteNumberStyle(QXmlStreamWriter& x, const QString& name, const QString& format)
{
    // Static, so the pattern is built once. The groups are the prefix, the integer part, the
    // decimals and the suffix: #,##0.00" TL" gives an empty prefix, "#,##0", "00" and " TL", hence
    // two decimals, grouping and a trailing text.
    static const QRegularExpression parts(QStringLiteral("^(?:\"([^\"]*)\")?(#,##0|0)(?:\\.(0+))?(?:\"([^\"]*)\")?$"));
    const QRegularExpressionMatch m = parts.match(format);
    x.writeStartElement(kNumber, QStringLiteral("number-style"));
    x.writeAttribute(kStyle, QStringLiteral("name"), name);
    // Element order is display order: the prefix has to be written before the number element and
    // the suffix after it.
    if (m.hasMatch() && !m.captured(1).isEmpty())
        x.writeTextElement(kNumber, QStringLiteral("text"), m.captured(1));
    x.writeStartElement(kNumber, QStringLiteral("number"));
    // The count of zeros after the point is the number of decimals. A format without a point, or
    // one that does not match the pattern, gets 0.
    x.writeAttribute(kNumber, QStringLiteral("decimal-places"), QString::number(m.hasMatch() ? m.captured(3).size() : 0));
    x.writeAttribute(kNumber, QStringLiteral("min-integer-digits"), QStringLiteral("1"));
    if (m.hasMatch() && m.captured(2) == QLatin1String("#,##0"))
        x.writeAttribute(kNumber, QStringLiteral("grouping"), QStringLiteral("true"));
    x.writeEndElement();
    if (m.hasMatch() && !m.captured(4).isEmpty())
        x.writeTextElement(kNumber, QStringLiteral("text"), m.captured(4));
    x.writeEndElement();
}

void WriteTextCell(QXmlStreamWriter& x, const QString& text, const QString& style = QString())
{
    x.writeStartElement(kTable, QStringLiteral("table-cell"));
    if (!style.isEmpty())
        x.writeAttribute(kTable, QStringLiteral("style-name"), style);
    x.writeAttribute(kOffice, QStringLiteral("value-type"), QStringLiteral("string"));
    // Each line becomes a paragraph of its own, so "a\r\nb" gives "a" and "b". An empty text still
    // gives one empty paragraph, since split returns a single empty string for it.
    for (const QString& line : text.split(QLatin1Char('\n')))
        x.writeTextElement(kText, QStringLiteral("p"), QString(line).remove(QLatin1Char('\r')));
    x.writeEndElement();
}

void WriteEmptyCells(QXmlStreamWriter& x, int count)
{
    // A gap of zero is the ordinary case of two neighbouring cells and writes nothing. With column
    // 1 next and a cell due in column 4, the count is 3 and one element with a repeat of 3 stands
    // for the whole gap.
    if (count <= 0)
        return;
    x.writeStartElement(kTable, QStringLiteral("table-cell"));
    if (count > 1)
        x.writeAttribute(kTable, QStringLiteral("number-columns-repeated"), QString::number(count));
    x.writeEndElement();
}

} // namespace

void FrxExportOds(const TFrxPreparedPages& pages, const QString& path, TFrxPageRange range, bool sheetPerPage)
{
    // The sheets: one for every page, or one for the whole range.
    struct TSheet {
        QString Name;
        TFrxGrid Grid;
        // Runs parallel to Grid.Rows: Values[r][k] is the typed value of Grid.Rows[r][k]. Filled
        // in the first pass below.
        QList<QList<TFrxCellValue>> Values;
    };
    QList<TSheet> sheets;
    if (sheetPerPage) {
        const auto [first, last] = FrxPageSpan(pages, range);
        for (int i = first; i <= last; ++i)
            sheets.append({QStringLiteral("Sayfa %1").arg(i + 1), FrxBuildGrid(pages, TFrxPageRange::Page(i + 1)), {}});
    }
    // Reached when one sheet is wanted, and also when the range gave no pages, so the workbook has
    // at least one table.
    if (sheets.isEmpty())
        sheets.append({QStringLiteral("Rapor"), FrxBuildGrid(pages, range), {}});
    // A cell style per number format met, and one for dates and for dates with time.
    QStringList numberFormats;
    // The formats have to be known before anything is written, because the styles precede the body
    // in the XML and the writer only moves forward. The values are kept in the sheet, so the
    // second pass sees the same ones.
    for (TSheet& sheet : sheets) {
        sheet.Values = FrxGridCellValues(sheet.Grid);
        for (const QList<TFrxCellValue>& row : sheet.Values)
            for (const TFrxCellValue& v : row)
                if (v.Type == TFrxCellValue::TType::Number && !v.NumberFormat.isEmpty() && !numberFormats.contains(v.NumberFormat))
                    numberFormats << v.NumberFormat;
    }
    QByteArray content;
    QXmlStreamWriter x(&content);
    StartContent(x);
    x.writeStartElement(kOffice, QStringLiteral("automatic-styles"));
    // Each format needs two linked styles: the number style N1 says how the digits look, and the
    // cell style ce1 refers to it and is the one cells name. The number in both is the format's
    // position in the list plus one.
    for (int i = 0; i < numberFormats.size(); ++i) {
        WriteNumberStyle(x, QStringLiteral("N%1").arg(i + 1), numberFormats[i]);
        x.writeStartElement(kStyle, QStringLiteral("style"));
        x.writeAttribute(kStyle, QStringLiteral("name"), QStringLiteral("ce%1").arg(i + 1));
        x.writeAttribute(kStyle, QStringLiteral("family"), QStringLiteral("table-cell"));
        x.writeAttribute(kStyle, QStringLiteral("data-style-name"), QStringLiteral("N%1").arg(i + 1));
        x.writeEndElement();
    }
    // Both date styles are written whether or not a cell uses them. They show a date as 05.03.2024
    // and, with time, as 05.03.2024 14:07.
    for (const bool withTime : {false, true}) {
        x.writeStartElement(kNumber, QStringLiteral("date-style"));
        x.writeAttribute(kStyle, QStringLiteral("name"), withTime ? QStringLiteral("NDT") : QStringLiteral("ND"));
        // The long form is what gives two-digit days and months and a four-digit year.
        auto part = [&](const QString& element, bool longForm) {
            x.writeStartElement(kNumber, element);
            if (longForm)
                x.writeAttribute(kNumber, QStringLiteral("style"), QStringLiteral("long"));
            x.writeEndElement();
        };
        part(QStringLiteral("day"), true);
        x.writeTextElement(kNumber, QStringLiteral("text"), QStringLiteral("."));
        part(QStringLiteral("month"), true);
        x.writeTextElement(kNumber, QStringLiteral("text"), QStringLiteral("."));
        part(QStringLiteral("year"), true);
        if (withTime) {
            x.writeTextElement(kNumber, QStringLiteral("text"), QStringLiteral(" "));
            part(QStringLiteral("hours"), true);
            x.writeTextElement(kNumber, QStringLiteral("text"), QStringLiteral(":"));
            part(QStringLiteral("minutes"), true);
        }
        x.writeEndElement();
        x.writeStartElement(kStyle, QStringLiteral("style"));
        x.writeAttribute(kStyle, QStringLiteral("name"), withTime ? QStringLiteral("ceDT") : QStringLiteral("ceD"));
        x.writeAttribute(kStyle, QStringLiteral("family"), QStringLiteral("table-cell"));
        x.writeAttribute(kStyle, QStringLiteral("data-style-name"), withTime ? QStringLiteral("NDT") : QStringLiteral("ND"));
        x.writeEndElement();
    }
    x.writeEndElement();
    x.writeStartElement(kOffice, QStringLiteral("body"));
    x.writeStartElement(kOffice, QStringLiteral("spreadsheet"));
    for (const TSheet& sheet : sheets) {
        const TFrxGrid& grid = sheet.Grid;
        const QList<QList<TFrxCellValue>>& values = sheet.Values;
        x.writeStartElement(kTable, QStringLiteral("table"));
        x.writeAttribute(kTable, QStringLiteral("name"), sheet.Name);
        x.writeStartElement(kTable, QStringLiteral("table-column"));
        // An empty grid has no columns, but a repeat count must be at least 1.
        x.writeAttribute(kTable, QStringLiteral("number-columns-repeated"), QString::number(qMax(1, grid.ColumnCount)));
        x.writeEndElement();
        for (int r = 0; r < grid.Rows.size(); ++r) {
            x.writeStartElement(kTable, QStringLiteral("table-row"));
            // The first column not yet written in this row. The gap before a cell is its column
            // minus this, which relies on the row's cells being in ascending column order.
            int col = 0;
            for (int k = 0; k < grid.Rows[r].size(); ++k) {
                const TFrxGridCell& g = grid.Rows[r][k];
                const TFrxCellValue& v = values[r][k];
                WriteEmptyCells(x, g.Column - col);
                col = g.Column + 1;
                if (v.Type == TFrxCellValue::TType::Text) {
                    WriteTextCell(x, v.Text);
                    continue;
                }
                x.writeStartElement(kTable, QStringLiteral("table-cell"));
                if (v.Type == TFrxCellValue::TType::Number) {
                    // The first pass collected every non-empty number format from these same
                    // values, so indexOf finds it, and adding one gives the name used in the
                    // styles above. An empty format gets no style.
                    if (!v.NumberFormat.isEmpty())
                        x.writeAttribute(kTable, QStringLiteral("style-name"),
                                         QStringLiteral("ce%1").arg(numberFormats.indexOf(v.NumberFormat) + 1));
                    x.writeAttribute(kOffice, QStringLiteral("value-type"), QStringLiteral("float"));
                    // QString::number writes a decimal point whatever the user's locale, as the
                    // attribute requires. Fifteen digits keep 0.1 as "0.1" and do not show the
                    // binary rounding that 17 digits would.
                    x.writeAttribute(kOffice, QStringLiteral("value"), QString::number(v.Number, 'g', 15));
                } else {
                    x.writeAttribute(kTable, QStringLiteral("style-name"), v.HasTime ? QStringLiteral("ceDT") : QStringLiteral("ceD"));
                    x.writeAttribute(kOffice, QStringLiteral("value-type"), QStringLiteral("date"));
                    // The attribute holds the ISO form, such as 2024-03-05 or 2024-03-05T14:07:00,
                    // which the spreadsheet calculates with. The paragraph below carries the text
                    // as the report showed it.
                    x.writeAttribute(kOffice, QStringLiteral("date-value"),
                                     v.DateTime.toString(v.HasTime ? QStringLiteral("yyyy-MM-ddTHH:mm:ss") : QStringLiteral("yyyy-MM-dd")));
                }
                x.writeTextElement(kText, QStringLiteral("p"), v.Text);
                x.writeEndElement();
            }
            x.writeEndElement();
        }
        x.writeEndElement();
    }
    // Has to come before content is packed, or the XML in the package would be cut off.
    x.writeEndDocument();  // closes every open element
    FrxSaveExport(path, OdfPackage(QStringLiteral("application/vnd.oasis.opendocument.spreadsheet"), content));
}

// Writes each page as a table of text cells, with no typed values as in the spreadsheet. The
// styles are a fixed set, so one pass over the pages is enough.
void FrxExportOdt(const TFrxPreparedPages& pages, const QString& path, const QString& title, TFrxPageRange range, bool pageBreaks)
{
    const auto [first, last] = FrxPageSpan(pages, range);
    QByteArray content;
    QXmlStreamWriter x(&content);
    StartContent(x);
    x.writeStartElement(kOffice, QStringLiteral("automatic-styles"));
    // Bold and right-aligned paragraphs, and a paragraph that starts a new page.
    auto paragraphStyle = [&](const QString& name, const QString& textAttr, const QString& textValue, const QString& paraAttr,
                              const QString& paraValue) {
        // An empty attribute name leaves out that group of properties, so one helper serves
        // text-only, paragraph-only and combined styles.
        x.writeStartElement(kStyle, QStringLiteral("style"));
        x.writeAttribute(kStyle, QStringLiteral("name"), name);
        x.writeAttribute(kStyle, QStringLiteral("family"), QStringLiteral("paragraph"));
        if (!paraAttr.isEmpty()) {
            x.writeStartElement(kStyle, QStringLiteral("paragraph-properties"));
            x.writeAttribute(kFo, paraAttr, paraValue);
            x.writeEndElement();
        }
        if (!textAttr.isEmpty()) {
            x.writeStartElement(kStyle, QStringLiteral("text-properties"));
            x.writeAttribute(kFo, textAttr, textValue);
            x.writeEndElement();
        }
        x.writeEndElement();
    };
    paragraphStyle(QStringLiteral("PB"), QStringLiteral("font-weight"), QStringLiteral("bold"), {}, {});
    paragraphStyle(QStringLiteral("PR"), {}, {}, QStringLiteral("text-align"), QStringLiteral("end"));
    // A paragraph names just one style, so bold and right-aligned together need a style of their
    // own.
    paragraphStyle(QStringLiteral("PBR"), QStringLiteral("font-weight"), QStringLiteral("bold"), QStringLiteral("text-align"),
                   QStringLiteral("end"));
    paragraphStyle(QStringLiteral("Break"), {}, {}, QStringLiteral("break-before"), QStringLiteral("page"));
    x.writeEndElement();
    x.writeStartElement(kOffice, QStringLiteral("body"));
    x.writeStartElement(kOffice, QStringLiteral("text"));
    for (int i = first; i <= last; ++i) {
        // Placed between pages only, so the document does not open with a blank page. Without page
        // breaks the plain paragraph still keeps the two tables apart.
        if (i > first) {
            x.writeStartElement(kText, QStringLiteral("p"));
            if (pageBreaks)
                x.writeAttribute(kText, QStringLiteral("style-name"), QStringLiteral("Break"));
            x.writeEndElement();
        }
        const TFrxGrid grid = FrxBuildGrid(pages, TFrxPageRange::Page(i + 1));
        x.writeStartElement(kTable, QStringLiteral("table"));
        // The number is the page's place in the report, not in the range: a range starting at page
        // 3 names its first table with 3.
        x.writeAttribute(kTable, QStringLiteral("name"), QStringLiteral("%1 %2").arg(title.isEmpty() ? QStringLiteral("Sayfa") : title).arg(i + 1));
        x.writeStartElement(kTable, QStringLiteral("table-column"));
        x.writeAttribute(kTable, QStringLiteral("number-columns-repeated"), QString::number(qMax(1, grid.ColumnCount)));
        x.writeEndElement();
        for (const QList<TFrxGridCell>& row : grid.Rows) {
            x.writeStartElement(kTable, QStringLiteral("table-row"));
            int col = 0;
            for (const TFrxGridCell& g : row) {
                // Fills the columns skipped before this cell with empty cells, one by one, each
                // holding an empty paragraph.
                for (; col < g.Column; ++col) {
                    x.writeStartElement(kTable, QStringLiteral("table-cell"));
                    x.writeEmptyElement(kText, QStringLiteral("p"));
                    x.writeEndElement();
                }
                col = g.Column + 1;
                const TFrxDrawStyle* s = g.Object->Style.get();
                // Only bold and right alignment are carried over; the test on s covers objects
                // without a style.
                const bool bold = s && s->Bold, right = s && (s->Align & Qt::AlignRight);
                x.writeStartElement(kTable, QStringLiteral("table-cell"));
                x.writeAttribute(kOffice, QStringLiteral("value-type"), QStringLiteral("string"));
                // The style is set on every line's paragraph, since each line of the text becomes
                // a separate one.
                for (const QString& line : g.Object->Text.split(QLatin1Char('\n'))) {
                    x.writeStartElement(kText, QStringLiteral("p"));
                    if (bold || right)
                        x.writeAttribute(kText, QStringLiteral("style-name"),
                                         bold && right ? QStringLiteral("PBR") : bold ? QStringLiteral("PB") : QStringLiteral("PR"));
                    x.writeCharacters(QString(line).remove(QLatin1Char('\r')));
                    x.writeEndElement();
                }
                x.writeEndElement();
            }
            // Pads the row to the declared column count: with 5 columns and the last cell in
            // column 2, col is 3 and two cells follow. A row without cells gets at least one.
            for (; col < qMax(1, grid.ColumnCount); ++col) {
                x.writeStartElement(kTable, QStringLiteral("table-cell"));
                x.writeEmptyElement(kText, QStringLiteral("p"));
                x.writeEndElement();
            }
            x.writeEndElement();
        }
        x.writeEndElement();
    }
    // Closes the text, body and root elements still open, which completes content before it is
    // packed.
    x.writeEndDocument();
    FrxSaveExport(path, OdfPackage(QStringLiteral("application/vnd.oasis.opendocument.text"), content));
}
