#include "GridExport.h"

#include "CNumbers.h"
#include "DDSet.h"
#include "GridView.h"

#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QXmlStreamWriter>
#include <stdexcept>
#include <xlsxwriter.h>

namespace {

[[noreturn]] void cannotWrite(const QString& path, const QString& why = QString())
{
    throw std::runtime_error(
        (why.isEmpty() ? QStringLiteral("%1 yazılamadı").arg(path) : QStringLiteral("%1 yazılamadı: %2").arg(path, why))
            .toStdString());
}

double excelSerial(const QDateTime& dt)
{
    static const QDate epoch(1899, 12, 30);
    return double(epoch.daysTo(dt.date())) + double(dt.time().msecsSinceStartOfDay()) / 86400000.0;
}

void commit(QSaveFile& f, const QString& path)
{
    if (!f.commit())
        cannotWrite(path, f.errorString());
}

} // namespace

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
        const int c = h->logicalIndex(v);
        if (h->isSectionHidden(c))
            continue;
        cols << c;
        const TField* f = m->FieldOfColumn(c);
        const TGridColumn& col = m->Columns()[c];
        const TFieldType type = f ? f->DataType() : TFieldType::ftString;
        t.captions << m->headerData(c, Qt::Horizontal).toString();
        t.types << type;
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
    const bool grouped = !grid.GroupColumns().isEmpty();
    t.groupLevels = int(grid.GroupColumns().size());
    for (const TGridLine& l : GridLines(grid)) {
        QVector<QVariant> values;
        QStringList texts;
        for (int i = 0; i < cols.size(); ++i) {
            if (l.kind == TGridLine::Group) {
                texts << (i == 0 ? l.text : QString());
                values << (i == 0 ? QVariant(l.text) : QVariant());
            } else if (l.kind == TGridLine::GroupFooter) {
                texts << l.cells.value(cols[i]);
                values << m->Summary(cols[i], l.rows, t.groupFooterKinds[i]);
            } else {
                const QString text = m->data(m->index(l.row, cols[i])).toString();
                texts << text;
                values << (ds && fieldIndex[i] >= 0 ? ds->ViewValue(l.row, fieldIndex[i]) : QVariant(text));
            }
        }
        t.values << values;
        t.texts << texts;
        if (grouped) {
            t.lineKinds << l.kind;
            t.lineLevels << l.level;
        }
    }
    return t;
}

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

QString ExcelExportFileName(const QString& caption, const QDate& day, int random)
{
    return ExportFileBase(caption).left(25) +
           QStringLiteral("_%1_%2_%3%4.xlsx").arg(day.year()).arg(day.month()).arg(day.day()).arg(random);
}

void WriteGridXlsx(const TGridTable& table, const QString& path, bool displayedNumbers)
{
    // Written beside the target and moved over it only when complete.
    QTemporaryFile temp(path + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        cannotWrite(path, temp.errorString());
    temp.close();
    lxw_workbook* wb = workbook_new(QFile::encodeName(temp.fileName()).constData());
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
        const bool numeric = kind == TSummaryKind::Sum || kind == TSummaryKind::Count || kind == TSummaryKind::Average ||
                             (IsNumericType(type) && type != TFieldType::ftBoolean);
        if (!numeric || displayedNumbers) {
            check(worksheet_write_string(ws, row, lxw_col_t(c), text.toUtf8().constData(), bold));
            return;
        }
        const QString own = SpreadsheetFormat(format, TFieldType::ftFloat);
        QString excel = !own.isEmpty() ? own : SpreadsheetFormat(table.formats.value(c), TFieldType::ftFloat);
        if (excel.isEmpty())
            excel = kind == TSummaryKind::Count ? QStringLiteral("0") : QStringLiteral("General");
        const QString label = SummaryFormatHasWords(format) ? QString() : SummaryLabel(kind);
        check(worksheet_write_number(ws, row, lxw_col_t(c), v.toDouble(),
                                     numberFormat(label.isEmpty() ? excel : QLatin1Char('"') + label + QLatin1Char('"') + excel, true)));
    };
    for (int c = 0; c < table.captions.size(); ++c)
        check(worksheet_write_string(ws, 0, lxw_col_t(c), table.captions[c].toUtf8().constData(), bold));
    if (!table.lineKinds.isEmpty())
        worksheet_outline_settings(ws, LXW_TRUE, LXW_FALSE, LXW_TRUE, LXW_FALSE);
    lxw_format* groupFormat = workbook_add_format(wb);
    format_set_bold(groupFormat);
    format_set_bg_color(groupFormat, 0xF1EFE2);
    for (int r = 0; r < table.values.size(); ++r) {
        const lxw_row_t row = lxw_row_t(r + 1);
        const TGridLine::Kind kind = table.KindOf(r);
        if (!table.lineKinds.isEmpty()) {
            // A group's own row stands at its level; what it holds one level deeper, the
            // rows at the depth of the innermost groups' content.
            lxw_row_col_options outline = {};
            const int level = kind == TGridLine::Group ? table.lineLevels.value(r)
                              : kind == TGridLine::GroupFooter ? table.lineLevels.value(r) + 1
                                                               : table.groupLevels;
            outline.level = uint8_t(qBound(0, level, 7));
            check(worksheet_set_row_opt(ws, row, LXW_DEF_ROW_HEIGHT, nullptr, &outline));
        }
        if (kind == TGridLine::Group) {
            for (int c = 0; c < table.captions.size(); ++c)
                check(c == 0 ? worksheet_write_string(ws, row, 0, table.texts[r].value(0).toUtf8().constData(), groupFormat)
                             : worksheet_write_blank(ws, row, lxw_col_t(c), groupFormat));
            continue;
        }
        if (kind == TGridLine::GroupFooter) {
            for (int c = 0; c < table.captions.size(); ++c)
                writeSummary(row, c, table.groupFooterKinds.value(c), table.values[r][c], table.texts[r].value(c),
                             table.groupFooterFormats.value(c));
            continue;
        }
        for (int c = 0; c < table.captions.size(); ++c) {
            const QVariant& v = table.values[r][c];
            const TFieldType type = table.types[c];
            if (!v.isValid() || v.isNull())
                continue;   // NULL stays an empty cell
            const QString excel = SpreadsheetFormat(table.formats.value(c), type);
            if (IsNumericType(type) && type != TFieldType::ftBoolean && !displayedNumbers) {
                check(worksheet_write_number(ws, row, lxw_col_t(c), v.toDouble(), numberFormat(excel, false)));
            } else if (IsDateTimeType(type) && v.toDateTime().isValid()) {
                const QDateTime dt = v.toDateTime();
                check(worksheet_write_number(ws, row, lxw_col_t(c), excelSerial(dt),
                                             !excel.isEmpty() ? numberFormat(excel, false)
                                             : dt.time() == QTime(0, 0) ? date : dateTime));
            } else {
                check(worksheet_write_string(ws, row, lxw_col_t(c), table.texts[r][c].toUtf8().constData(), nullptr));
            }
        }
    }
    if (table.hasFooter) {
        const lxw_row_t row = lxw_row_t(table.values.size() + 1);
        for (int c = 0; c < table.captions.size(); ++c)
            writeSummary(row, c, table.footerKinds.value(c), table.footerValues.value(c), table.footerTexts.value(c),
                         table.footerFormats.value(c));
    }
    {
        const TCNumbers numbers;   // the XML is written here
        check(workbook_close(wb));
    }
    if (err != LXW_NO_ERROR)
        cannotWrite(path, QString::fromUtf8(lxw_strerror(err)));
    QFile::remove(path);
    if (!QFile::rename(temp.fileName(), path))
        cannotWrite(path);
    temp.setAutoRemove(false);
}

void WriteGridHtml(const TGridTable& table, const QString& title, const QString& path)
{
    QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") + title.toHtmlEscaped() +
                   QStringLiteral("</title></head><body>\n<table border=\"1\">\n<tr>");
    for (const QString& c : table.captions)
        html += QStringLiteral("<th>") + c.toHtmlEscaped() + QStringLiteral("</th>");
    html += QStringLiteral("</tr>\n");
    auto cellStart = [&](int c, const char* tag) {
        const Qt::Alignment a = table.alignments.value(c, Qt::AlignLeft);
        return QStringLiteral("<%1%2>").arg(QString::fromLatin1(tag),
                                             a & Qt::AlignRight     ? QStringLiteral(" style=\"text-align:right\"")
                                             : a & Qt::AlignHCenter ? QStringLiteral(" style=\"text-align:center\"")
                                                                    : QString());
    };
    for (int r = 0; r < table.texts.size(); ++r) {
        const QStringList& row = table.texts[r];
        const TGridLine::Kind kind = table.KindOf(r);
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
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        cannotWrite(path, f.errorString());
    commit(f, path);
}

void WriteGridXml(const TGridTable& table, const QString& path)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        cannotWrite(path, f.errorString());
    QXmlStreamWriter w(&f);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("Liste"));
    for (int r = 0; r < table.texts.size(); ++r) {
        const QStringList& row = table.texts[r];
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
            w.writeAttribute(QStringLiteral("Baslik"), table.captions.value(c));
            w.writeCharacters(row[c]);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    if (w.hasError())
        cannotWrite(path);
    commit(f, path);
}
