/*
 * Reads a grid into a TGridTable and writes that table as a workbook, an HTML page or an XML
 * document. GridTable takes the column settings and footers at once but leaves a reader for the
 * lines, which the writers call through Row, one line after the other; the grid must therefore
 * live until the writer is done, unless TakeRows has copied the lines. KindOf tells a writer
 * whether a line is a plain row, a group's own row or a group footer. Output goes to a temporary
 * file first and takes the target's name at the end; a failed write ends in cannotWrite, which
 * throws.
 */
#include "GridExport.h"

#include "CNumbers.h"
#include "DDSet.h"
#include "GridView.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QPointer>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QXmlStreamWriter>
#include <memory>
#include <stdexcept>
#include <xlsxwriter.h>

namespace {

[[noreturn]] void cannotWrite(const QString& path, const QString& why = QString())
{
    // One arg call fills both places, so a "%2" inside the path is left as it is. The exception
    // carries the message as UTF-8.
    throw std::runtime_error(
        (why.isEmpty() ? QStringLiteral("%1 yazılamadı").arg(path) : QStringLiteral("%1 yazılamadı: %2").arg(path, why))
            .toStdString());
}

// Days since 30 December 1899 with the time as a fraction of a day: 1 January 2024 12:00 gives
// 45292.5. From this epoch the numbers agree with the spreadsheet's calendar from 1 March 1900
// (61) on.
double excelSerial(const QDateTime& dt)
{
    static const QDate epoch(1899, 12, 30);
    return double(epoch.daysTo(dt.date())) + double(dt.time().msecsSinceStartOfDay()) / 86400000.0;
}

// Until commit a QSaveFile holds its data under a temporary name, so a writer that throws earlier
// leaves an existing target as it was.
void commit(QSaveFile& f, const QString& path)
{
    if (!f.commit())
        cannotWrite(path, f.errorString());
}

} // namespace

// The lists per column are appended to in one pass, so index i means the same visible column in
// captions, types, formats and footers. Code that adds a list must fill it in the same loop, after
// the hidden columns are skipped.
TGridTable GridTable(TDataGrid& grid)
{
    TGridTable t;
    QHeaderView* h = grid.View()->horizontalHeader();
    TDatasetTableModel* m = grid.Model();
    TDDSet* ds = grid.DataSet();
    m->FetchAll();   // an export holds every row, also those grid mode has not shown
    QList<int> cols;
    QList<int> fieldIndex;
    for (int v = 0; v < h->count(); ++v) {
        // v is the place on the screen and c the model's column, so columns the user has moved go
        // out in their moved order.
        const int c = h->logicalIndex(v);
        if (h->isSectionHidden(c))
            continue;
        cols << c;
        const TField* f = m->FieldOfColumn(c);
        const TGridColumn& col = m->Columns()[c];
        const TFieldType type = f ? f->DataType() : TFieldType::ftString;
        t.captions << m->headerData(c, Qt::Horizontal).toString();
        t.types << type;
        // -1 marks a column without a data field behind it; the reader then gives the shown text
        // as its value too.
        fieldIndex << (f && f->IsData() ? f->Index() : -1);
        t.formats << col.displayFormat;
        t.alignments << ColumnAlignment(col.alignment, type);
        t.hasFooter = t.hasFooter || (grid.FooterVisible() && col.summary != TSummaryKind::None);
        t.footerKinds << col.summary;
        t.footerValues << m->Summary(c);
        t.footerTexts << grid.FooterText(c);
        t.footerFormats << col.footerFormat;
        t.groupFooterKinds << col.GroupFooterKind();
        t.groupFooterFormats << col.groupFooterFormat;
    }
    // The reader can outlive the grid's objects. These pointers become null when the objects are
    // destroyed, where plain ones would dangle.
    QPointer<TDDSet> set = ds;
    QPointer<TDatasetTableModel> model = m;
    // A grouped list goes out as the screen shows it: each group's own row, its content
    // and its footer. The lines hold row numbers only; each is read when written.
    auto lines = std::make_shared<QList<TGridLine>>();
    if (!grid.GroupColumns().isEmpty()) {
        t.groupLevels = int(grid.GroupColumns().size());
        *lines = GridLines(grid);
        // For an ungrouped list lineKinds stays empty, and the writers take that as the sign to
        // write no outline.
        for (const TGridLine& l : *lines) {
            t.lineKinds << l.kind;
            t.lineLevels << l.level;
        }
    }
    // Right only after FetchAll, since rowCount counts the rows fetched so far. In a grouped list
    // the group rows and footers count too: two groups of three rows, each with a footer, make 10
    // entries.
    t.readerRows = lines->isEmpty() ? m->rowCount() : int(lines->size());
    const QList<TSummaryKind> groupKinds = t.groupFooterKinds;
    // The reader captures its own copies of the column lists, as the locals are gone when a writer
    // calls it; the lines are shared, so copying the table does not copy them. Its r is an index
    // into lines when the list is grouped, else a model row.
    t.readRow = [model, set, cols, fieldIndex, lines, groupKinds](int r, QVector<QVariant>& values, QStringList& texts,
                                                                  const QVector<bool>* wantText) {
        if (!model)
            throw std::runtime_error("Liste kapandı; satırları okunamadı.");
        TDatasetTableModel* m = model;
        values.resize(cols.size());
        texts.clear();
        const TGridLine* line = lines->isEmpty() ? nullptr : &lines->at(r);
        if (line && line->kind == TGridLine::Group) {
            // The caption fills the first place only, yet values and texts still get one entry per
            // column, so writers can index them like those of a row.
            for (int i = 0; i < cols.size(); ++i) {
                texts << (i == 0 ? line->text : QString());
                values[i] = i == 0 ? QVariant(line->text) : QVariant();
            }
            return;
        }
        if (line && line->kind == TGridLine::GroupFooter) {
            for (int i = 0; i < cols.size(); ++i) {
                // cells is looked up by the model's column, not by the export's place i. The value
                // beside it is worked out from the group's rows at each read.
                texts << line->cells.value(cols[i]);
                values[i] = m->Summary(cols[i], line->rows, groupKinds[i]);
            }
            return;
        }
        const int row = line ? line->row : r;
        for (int i = 0; i < cols.size(); ++i) {
            // Without a field the text serves as the value, so it is made whatever wantText says.
            // Columns beyond the end of wantText count as wanted.
            const bool fromField = set && fieldIndex[i] >= 0;
            const QString text = !fromField || !wantText || wantText->value(i, true) ? m->data(m->index(row, cols[i])).toString()
                                                                                    : QString();
            texts << text;
            values[i] = fromField ? set->ViewValue(row, fieldIndex[i]) : QVariant(text);
        }
    };
    return t;
}

// Once the table holds its own rows, wantText has no effect and all texts come back. The row must
// be below RowCount().
void TGridTable::Row(int row, QVector<QVariant>& rowValues, QStringList& rowTexts, const QVector<bool>* wantText) const
{
    if (readRow) {
        readRow(row, rowValues, rowTexts, wantText);
        return;
    }
    rowValues = values[row];
    rowTexts = texts[row];
}

// Reads every line with all its texts, after which the table no longer needs the grid. A second
// call returns at once, so the rows are not added twice.
void TGridTable::TakeRows()
{
    if (!readRow)
        return;
    QVector<QVariant> rowValues;
    QStringList rowTexts;
    for (int r = 0; r < readerRows; ++r) {
        readRow(r, rowValues, rowTexts, nullptr);
        values << rowValues;
        texts << rowTexts;
    }
    // Dropped only after the loop: from here on RowCount() and Row() go by values and texts.
    readRow = nullptr;
    readerRows = 0;
}

// Forbidden characters are replaced before the ends are cut, so "..\Stok: 1 " becomes ".._Stok_ 1
// " and then "_Stok_ 1". A leading tab is a control character and stays as "_" rather than being
// cut as a blank.
QString ExportFileBase(const QString& caption)
{
    QString out;
    for (QChar c : caption) {
        static const QString bad = QStringLiteral("/\\:*?\"<>|");
        out += (bad.contains(c) || c.category() == QChar::Other_Control) ? QChar(u'_') : c;
    }
    // No hidden or relative names ("..", ".x") and no blanks at the ends.
    while (!out.isEmpty() && (out.front() == u'.' || out.front().isSpace()))
        out.remove(0, 1);
    out = out.trimmed();
    return out.isEmpty() ? QStringLiteral("Liste") : out;
}

// "Stok" on 5 March 2024 with the number 7 gives "Stok_2024_3_57.xlsx"; day and number stand
// together. The caption is joined on after the arg calls, so a "%1" in it is not replaced.
QString ExcelExportFileName(const QString& caption, const QDate& day, int random)
{
    return ExportFileBase(caption).left(25) +
           QStringLiteral("_%1_%2_%3%4.xlsx").arg(day.year()).arg(day.month()).arg(day.day()).arg(random);
}

void WriteGridXlsx(const TGridTable& table, const QString& path, bool displayedNumbers)
{
    // Written beside the target and moved over it only when complete.
    QTemporaryFile temp(path + QStringLiteral(".XXXXXX"));
    // Opening creates the file and fixes its name; it is closed again because the library opens it
    // by that name itself. Lying in the target's directory, it can later be renamed within one
    // file system.
    if (!temp.open())
        cannotWrite(path, temp.errorString());
    temp.close();
    // Rows go to the file as they are written (nothing above a written row changes
    // later), so the library holds one row at a time rather than the whole sheet.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray tempDir = QFile::encodeName(QFileInfo(path).absolutePath());
    // This points into tempDir, which must therefore stay a named variable and not a temporary.
    options.tmpdir = const_cast<char*>(tempDir.constData());
    // The C library writes the numbers of each row as it goes: under a locale with a
    // decimal comma they would not be numbers to a reader.
    const TCNumbers numbers;
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(temp.fileName()).constData(), &options);
    if (!wb)
        cannotWrite(path);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Liste");
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd.mm.yyyy");
    lxw_format* dateTime = workbook_add_format(wb);
    format_set_num_format(dateTime, "dd.mm.yyyy hh:mm");
    // One format per display format met (bold ones for the footer).
    QHash<QString, lxw_format*> formats;
    auto numberFormat = [&](const QString& excel, bool strong) -> lxw_format* {
        if (excel.isEmpty())
            return strong ? bold : nullptr;
        // The first character of the key is "1" for bold and "0" for plain, so the two variants of
        // one display format never share an entry. The reference stays good because nothing else
        // is inserted before it is filled.
        lxw_format*& f = formats[QString::number(strong) + excel];
        if (!f) {
            f = workbook_add_format(wb);
            format_set_num_format(f, excel.toUtf8().constData());
            if (strong)
                format_set_bold(f);
        }
        return f;
    };
    lxw_error err = LXW_NO_ERROR;
    // Keeps the first error and lets the writing go on, so that workbook_close is still reached
    // and the cause, not a later consequence, is reported.
    auto check = [&](lxw_error e) {
        if (e != LXW_NO_ERROR && err == LXW_NO_ERROR)
            err = e;
    };
    // A summary under its column: the number under its label in the summary's format
    // (else the column's), or the text shown where it is no number.
    auto writeSummary = [&](lxw_row_t row, int c, TSummaryKind kind, const QVariant& v, const QString& text,
                            const QString& format) {
        if (kind == TSummaryKind::None || !v.isValid() || v.isNull())
            return;
        const TFieldType type = table.types[c];
        // Sum, count and average are numbers whatever the column holds; any other kind is one only
        // over a numeric column that is not boolean. Another kind over a date column thus goes out
        // as its text.
        const bool numeric = kind == TSummaryKind::Sum || kind == TSummaryKind::Count || kind == TSummaryKind::Average ||
                             (IsNumericType(type) && type != TFieldType::ftBoolean);
        if (!numeric || displayedNumbers) {
            check(worksheet_write_string(ws, row, lxw_col_t(c), text.toUtf8().constData(), bold));
            return;
        }
        // The summary's own format comes first, then the column's, then "0" for a count and
        // "General" for the rest.
        const QString own = SpreadsheetFormat(format, TFieldType::ftFloat);
        QString excel = !own.isEmpty() ? own : SpreadsheetFormat(table.formats.value(c), TFieldType::ftFloat);
        if (excel.isEmpty())
            excel = kind == TSummaryKind::Count ? QStringLiteral("0") : QStringLiteral("General");
        // The label goes into the number format in quotes, so the cell stays a number that can be
        // calculated with: "Toplam: " and 0.00 show 12.5 as Toplam: 12.50. No label is added when
        // the format already has words, or there would be two.
        const QString label = SummaryFormatHasWords(format) ? QString() : SummaryLabel(kind);
        check(worksheet_write_number(ws, row, lxw_col_t(c), v.toDouble(),
                                     numberFormat(label.isEmpty() ? excel : QLatin1Char('"') + label + QLatin1Char('"') + excel, true)));
    };
    const int columns = int(table.captions.size());
    // How each column is written, worked out once.
    enum class TCellKind { Number, Date, Text };
    QVector<TCellKind> kinds(columns, TCellKind::Text);
    QVector<lxw_format*> cellFormats(columns, nullptr);
    for (int c = 0; c < columns; ++c) {
        check(worksheet_write_string(ws, 0, lxw_col_t(c), table.captions[c].toUtf8().constData(), bold));
        const TFieldType type = table.types[c];
        const QString excel = SpreadsheetFormat(table.formats.value(c), type);
        // Boolean columns go as text, and displayedNumbers turns the numeric ones to text as well.
        // Date columns do not depend on that flag and stay dates.
        if (IsNumericType(type) && type != TFieldType::ftBoolean && !displayedNumbers)
            kinds[c] = TCellKind::Number;
        else if (IsDateTimeType(type))
            kinds[c] = TCellKind::Date;
        if (kinds[c] != TCellKind::Text && !excel.isEmpty())
            cellFormats[c] = numberFormat(excel, false);
    }
    // The second flag puts the outline's summary rows above their detail, matching group rows that
    // come before their content.
    if (!table.lineKinds.isEmpty())
        worksheet_outline_settings(ws, LXW_TRUE, LXW_FALSE, LXW_TRUE, LXW_FALSE);
    lxw_format* groupFormat = workbook_add_format(wb);
    format_set_bold(groupFormat);
    format_set_bg_color(groupFormat, 0xF1EFE2);
    // The texts of number and date columns are not written: they are not made.
    QVector<bool> wantText(columns);
    for (int c = 0; c < columns; ++c)
        wantText[c] = kinds[c] == TCellKind::Text;
    const int rows = table.RowCount();
    QVector<QVariant> values;
    QStringList texts;
    for (int r = 0; r < rows; ++r) {
        const TGridLine::Kind kind = table.KindOf(r);
        table.Row(r, values, texts, kind == TGridLine::Row ? &wantText : nullptr);
        const lxw_row_t row = lxw_row_t(r + 1);
        if (!table.lineKinds.isEmpty()) {
            // A group's own row stands at its level; what it holds one level deeper, the
            // rows at the depth of the innermost groups' content.
            lxw_row_col_options outline = {};
            const int level = kind == TGridLine::Group ? table.lineLevels.value(r)
                              : kind == TGridLine::GroupFooter ? table.lineLevels.value(r) + 1
                                                               : table.groupLevels;
            // With two group levels, a group of level 1 gets outline level 1, its footer 2 and its
            // rows 2. The workbook format allows levels up to 7, so deeper ones are held there.
            // The row's options must be set before the next row begins, because a finished row has
            // already gone to the file.
            outline.level = uint8_t(qBound(0, level, 7));
            check(worksheet_set_row_opt(ws, row, LXW_DEF_ROW_HEIGHT, nullptr, &outline));
        }
        if (kind == TGridLine::Group) {
            // The remaining cells are written blank with the group's format, so that its
            // background runs across all columns.
            for (int c = 0; c < columns; ++c)
                check(c == 0 ? worksheet_write_string(ws, row, 0, texts.value(0).toUtf8().constData(), groupFormat)
                             : worksheet_write_blank(ws, row, lxw_col_t(c), groupFormat));
            continue;
        }
        if (kind == TGridLine::GroupFooter) {
            for (int c = 0; c < columns; ++c)
                writeSummary(row, c, table.groupFooterKinds.value(c), values[c], texts.value(c), table.groupFooterFormats.value(c));
            continue;
        }
        for (int c = 0; c < columns; ++c) {
            const QVariant& v = values[c];
            if (!v.isValid() || v.isNull())
                continue;   // NULL stays an empty cell
            if (kinds[c] == TCellKind::Number) {
                check(worksheet_write_number(ws, row, lxw_col_t(c), v.toDouble(), cellFormats[c]));
                continue;
            }
            if (kinds[c] == TCellKind::Date) {
                const QDateTime dt = v.toDateTime();
                if (dt.isValid()) {
                    // Without a column format a time of exactly midnight is shown as a date alone,
                    // any other with hours and minutes.
                    check(worksheet_write_number(ws, row, lxw_col_t(c), excelSerial(dt),
                                                 cellFormats[c]                ? cellFormats[c]
                                                 : dt.time() == QTime(0, 0) ? date
                                                                               : dateTime));
                    continue;
                }
                // A value that is no date goes as the text the grid shows.
                QVector<QVariant> again;
                // No wantText is passed, so this time the date column's text is made too. The
                // values go into a separate list because v still refers to an element of values.
                table.Row(r, again, texts);
            }
            check(worksheet_write_string(ws, row, lxw_col_t(c), texts[c].toUtf8().constData(), nullptr));
        }
    }
    if (table.hasFooter) {
        // Row 0 holds the captions and rows 1 to rows the entries, so the footer takes the next
        // one.
        const lxw_row_t row = lxw_row_t(rows + 1);
        for (int c = 0; c < table.captions.size(); ++c)
            writeSummary(row, c, table.footerKinds.value(c), table.footerValues.value(c), table.footerTexts.value(c),
                         table.footerFormats.value(c));
    }
    // Closing writes what is left and frees the workbook, so wb is not to be used after it. Its
    // error counts like those of the cells, and the target has not been touched yet.
    check(workbook_close(wb));
    if (err != LXW_NO_ERROR)
        cannotWrite(path, QString::fromUtf8(lxw_strerror(err)));
    // QFile::rename does not replace an existing file, so the old one goes first. The result is
    // not looked at, since there may be no old file; one that cannot be removed makes the rename
    // fail.
    QFile::remove(path);
    if (!QFile::rename(temp.fileName(), path))
        cannotWrite(path);
    // The file now belongs to the target's name. On the paths that throw, automatic removal is
    // still on and clears the temporary file away.
    temp.setAutoRemove(false);
}

void WriteGridHtml(const TGridTable& table, const QString& title, const QString& path)
{
    QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") + title.toHtmlEscaped() +
                   QStringLiteral("</title></head><body>\n<table border=\"1\">\n<tr>");
    for (const QString& c : table.captions)
        html += QStringLiteral("<th>") + c.toHtmlEscaped() + QStringLiteral("</th>");
    html += QStringLiteral("</tr>\n");
    // A column without a stored alignment counts as left, and left gets no style.
    auto cellStart = [&](int c, const char* tag) {
        const Qt::Alignment a = table.alignments.value(c, Qt::AlignLeft);
        return QStringLiteral("<%1%2>").arg(QString::fromLatin1(tag),
                                             a & Qt::AlignRight     ? QStringLiteral(" style=\"text-align:right\"")
                                             : a & Qt::AlignHCenter ? QStringLiteral(" style=\"text-align:center\"")
                                                                    : QString());
    };
    QVector<QVariant> values;
    QStringList row;
    for (int r = 0; r < table.RowCount(); ++r) {
        // No wantText here: HTML shows the texts for every column, so all of them are needed.
        table.Row(r, values, row);
        const TGridLine::Kind kind = table.KindOf(r);
        // One cell spans all columns, and each level indents by 1.5em: level 2 gives 3em.
        if (kind == TGridLine::Group) {
            // The group's caption across the table, indented by its level.
            html += QStringLiteral("<tr class=\"grup\" data-seviye=\"%1\"><th colspan=\"%2\" style=\"text-align:left;"
                                   "padding-left:%3em\">")
                        .arg(table.lineLevels.value(r))
                        .arg(table.captions.size())
                        .arg(table.lineLevels.value(r) * 1.5) +
                    row.value(0).toHtmlEscaped() + QStringLiteral("</th></tr>\n");
            continue;
        }
        const bool footer = kind == TGridLine::GroupFooter;
        html += footer ? QStringLiteral("<tr class=\"grupdip\" data-seviye=\"%1\">").arg(table.lineLevels.value(r))
                       : QStringLiteral("<tr>");
        for (int c = 0; c < row.size(); ++c)
            html += cellStart(c, footer ? "th" : "td") + row[c].toHtmlEscaped() +
                    (footer ? QStringLiteral("</th>") : QStringLiteral("</td>"));
        html += QStringLiteral("</tr>\n");
    }
    if (table.hasFooter) {
        html += QStringLiteral("<tfoot><tr>");
        for (int c = 0; c < table.captions.size(); ++c)
            html += cellStart(c, "th") + table.footerTexts.value(c).toHtmlEscaped() + QStringLiteral("</th>");
        html += QStringLiteral("</tr></tfoot>\n");
    }
    html += QStringLiteral("</table>\n</body></html>\n");
    QSaveFile f(path);
    const QByteArray bytes = html.toUtf8();
    // A short write counts as a failure too; throwing here skips the commit, so no cut-off page
    // replaces the old one.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        cannotWrite(path, f.errorString());
    commit(f, path);
}

// Streams the lines straight into the QSaveFile. Groups are not nested: a Grup element is followed
// by its rows as siblings, and the Seviye attribute tells the level. Of the footers only those of
// groups are written.
void WriteGridXml(const TGridTable& table, const QString& path)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        cannotWrite(path, f.errorString());
    QXmlStreamWriter w(&f);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("Liste"));
    QVector<QVariant> values;
    QStringList row;
    for (int r = 0; r < table.RowCount(); ++r) {
        table.Row(r, values, row);
        const TGridLine::Kind kind = table.KindOf(r);
        if (kind == TGridLine::Group) {
            w.writeEmptyElement(QStringLiteral("Grup"));
            w.writeAttribute(QStringLiteral("Seviye"), QString::number(table.lineLevels.value(r)));
            w.writeAttribute(QStringLiteral("Baslik"), row.value(0));
            continue;
        }
        w.writeStartElement(kind == TGridLine::GroupFooter ? QStringLiteral("GrupDip") : QStringLiteral("Satir"));
        if (kind == TGridLine::GroupFooter)
            w.writeAttribute(QStringLiteral("Seviye"), QString::number(table.lineLevels.value(r)));
        for (int c = 0; c < row.size(); ++c) {
            w.writeStartElement(QStringLiteral("Alan"));
            // The caption is an attribute because it may hold blanks and other characters that an
            // element name cannot. Attributes must be written before the element's text.
            w.writeAttribute(QStringLiteral("Baslik"), table.captions.value(c));
            w.writeCharacters(row[c]);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    // The writer remembers a failed write to the device, so one check before the commit covers the
    // whole document.
    if (w.hasError())
        cannotWrite(path);
    commit(f, path);
}
