// Table and HTML exports of prepared pages.
#include "FrxExport.h"
#include "CNumbers.h"
#include "FrxExportFormats.h"
#include "FrxExportSupport.h"
#include "FrxExpression.h"
#include "FrxObjects.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QHash>
#include <QSaveFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTolerance = 2.0;  // layout pixels: texts this close share a row or column

QString CssColor(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

} // namespace

// Works in two passes. The first collects the rows page by page and the left edge of every text
// kept; the second places each text in a column. The columns come from the whole range, so texts
// at the same left edge on different pages share one. The cells hold pointers into `pages`, which
// must therefore outlive the grid.
TFrxGrid FrxBuildGrid(const TFrxPreparedPages& pages, TFrxPageRange range)
{
    TFrxGrid grid;
    const auto [first, last] = FrxPageSpan(pages, range);
    QList<double> lefts;
    struct TRow {
        double Top;
        QList<const TFrxPreparedObject*> Objects;
    };
    QList<TRow> rows;
    for (int i = first; i <= last; ++i) {
        QList<const TFrxPreparedObject*> texts;
        // Blank texts are left out before any measuring, so they create neither a row nor a
        // column.
        for (const TFrxPreparedObject& o : pages[size_t(i)].Objects)
            if (o.Kind == TFrxPreparedObject::TKind::Text && !o.Text.trimmed().isEmpty())
                texts << &o;
        // The row test below looks only at the last row, so it needs the tops in ascending order.
        // Texts with equal tops keep their order on the page.
        std::stable_sort(texts.begin(), texts.end(), [](auto* a, auto* b) { return a->Rect.top() < b->Rect.top(); });
        // Rows are gathered per page because tops are compared within one page only; a text on
        // page 2 can't join a row of page 1.
        QList<TRow> pageRows;
        for (const TFrxPreparedObject* o : texts) {
            // The distance is measured from the row's first text, not from the previous one, so a
            // row can't creep downwards. Tops 10, 11.5 and 12.5 give two rows: 11.5 joins 10, but
            // 12.5 is 2.5 away and starts a new one.
            if (pageRows.isEmpty() || o->Rect.top() - pageRows.back().Top > kTolerance)
                pageRows << TRow{o->Rect.top(), {}};
            pageRows.back().Objects << o;
            lefts << o->Rect.left();
        }
        rows << pageRows;
    }
    std::sort(lefts.begin(), lefts.end());
    QList<double> columns;
    // The same rule across: each column is known by its leftmost edge. Lefts 10, 11.5 and 40 give
    // the columns 10 and 40.
    for (double l : lefts)
        if (columns.isEmpty() || l - columns.back() > kTolerance)
            columns << l;
    grid.ColumnCount = int(columns.size());
    for (TRow& r : rows) {
        // Within a row the texts are still in order of their tops, which can differ by up to the
        // tolerance. The column check below and the CSV padding need them left to right.
        std::stable_sort(r.Objects.begin(), r.Objects.end(), [](auto* a, auto* b) { return a->Rect.left() < b->Rect.left(); });
        QList<TFrxGridCell> cells;
        for (const TFrxPreparedObject* o : r.Objects) {
            int col = 0;
            // The last column that starts at or before the text, give or take the tolerance, wins.
            // With columns 10 and 60, a text at 61.5 falls in column 1 and one at 30 in column 0.
            for (int c = 0; c < columns.size(); ++c)
                if (o->Rect.left() >= columns[c] - kTolerance)
                    col = c;
            // Columns thus rise strictly within a row. If three texts fall in columns 3, 3 and 4,
            // they end up in 3, 4 and 5.
            if (!cells.isEmpty() && cells.back().Column >= col)
                col = cells.back().Column + 1;  // two texts in one column: keep both
            cells << TFrxGridCell{col, o};
            // A text moved to the right can land past the last measured column, so the count grows
            // with it.
            grid.ColumnCount = qMax(grid.ColumnCount, col + 1);
        }
        grid.Rows << cells;
    }
    return grid;
}

void FrxExportCsv(const TFrxPreparedPages& pages, const QString& path, TFrxPageRange range, const TFrxExportOptions& options)
{
    const TFrxGrid grid = FrxBuildGrid(pages, range);
    // A null character can't separate anything, so the default semicolon takes its place.
    const QChar separator = options.Separator.isNull() ? QLatin1Char(';') : options.Separator;
    QString out;
    for (const QList<TFrxGridCell>& row : grid.Rows) {
        QStringList fields;
        int col = 0;
        for (const TFrxGridCell& c : row) {
            // Skipped columns become empty fields so that later texts stay under their column:
            // texts in columns 0 and 3 give two empty fields between them. Nothing is added after
            // a row's last text, so rows can differ in length.
            while (col < c.Column) {
                fields << QString();
                ++col;
            }
            QString t = c.Object->Text;
            // Blanks at either end are quoted too, as some readers would trim them. Quotes inside
            // are doubled: a"b is written as "a""b".
            if (t.contains(separator) || t.contains(QLatin1Char('"')) || t.contains(QLatin1Char('\n')) || t != t.trimmed())
                t = QLatin1Char('"') + t.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
            fields << t;
            ++col;
        }
        out += fields.join(separator) + QStringLiteral("\r\n");
    }
    FrxSaveExport(path, FrxEncodeText(out, options.TextCodePage, true));
}

// Builds the workbook with libxlsxwriter, which writes the file when the workbook is closed. A
// failed cell therefore only sets `err`; the exception waits until after the close, which also
// frees the workbook.
void FrxExportXlsx(const TFrxPreparedPages& pages, const QString& path, TFrxPageRange range, bool sheetPerPage)
{
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* wb = workbook_new(file.constData());
    if (!wb)
        throw EFrxError(QStringLiteral("%1 cannot be written.").arg(path));
    // One format per look met: bold or not, with the number format the text showed.
    QHash<QString, lxw_format*> formats;
    // Plain text cells get a null format, the library's default. The others share one format per
    // look, created at first use and owned by the workbook.
    auto format = [&](bool bold, const QString& numberFormat) -> lxw_format* {
        if (!bold && numberFormat.isEmpty())
            return nullptr;
        // The first character is always 0 or 1, so two looks can't get the same key: bold with
        // "0.00" gives "10.00", not bold gives "00.00".
        const QString key = QString::number(bold) + numberFormat;
        // A new key yields a null entry, and the reference stores the created format straight into
        // the hash.
        lxw_format*& f = formats[key];
        if (!f) {
            f = workbook_add_format(wb);
            if (bold)
                format_set_bold(f);
            if (!numberFormat.isEmpty())
                format_set_num_format(f, numberFormat.toUtf8().constData());
        }
        return f;
    };
    // Shared by all sheets: after the first error no further cell is written, on this sheet or a
    // later one.
    lxw_error err = LXW_NO_ERROR;
    // The sheets: one for every page, or one for the whole range.
    QList<QPair<QString, TFrxPageRange>> sheets;
    if (sheetPerPage) {
        const auto [first, last] = FrxPageSpan(pages, range);
        // The span counts pages from 0, while sheet names and TFrxPageRange::Page count from 1.
        for (int i = first; i <= last; ++i)
            sheets.append({QStringLiteral("Sayfa %1").arg(i + 1), TFrxPageRange::Page(i + 1)});
    }
    // Also reached when a sheet per page was asked for but the span holds no page, so the workbook
    // has at least one sheet.
    if (sheets.isEmpty())
        sheets.append({QString(), range});
    for (const auto& [sheetName, sheetRange] : sheets) {
        const QByteArray name = sheetName.toUtf8();
        // A null name lets the library choose its own default.
        lxw_worksheet* ws = workbook_add_worksheet(wb, sheetName.isEmpty() ? nullptr : name.constData());
        // Each sheet has its own grid, so its columns depend on its own pages alone.
        const TFrxGrid grid = FrxBuildGrid(pages, sheetRange);
        const QList<QList<TFrxCellValue>> values = FrxGridCellValues(grid);
        for (int r = 0; r < grid.Rows.size() && err == LXW_NO_ERROR; ++r)
            for (int k = 0; k < grid.Rows[r].size(); ++k) {
                // `k` is the position within the row, `c.Column` the column in the sheet; they
                // differ where columns were skipped. `values` is indexed exactly like `grid.Rows`.
                const TFrxGridCell& c = grid.Rows[r][k];
                const TFrxCellValue& v = values[r][k];
                const bool bold = c.Object->Style && c.Object->Style->Bold;
                // A cell that showed one number or date stays one, in the format shown.
                if (v.Type == TFrxCellValue::TType::Number) {
                    err = worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c.Column), v.Number, format(bold, v.NumberFormat));
                } else if (v.Type == TFrxCellValue::TType::Date) {
                    const QDate d = v.DateTime.date();
                    const QTime t = v.DateTime.time();
                    // The library takes the seconds as a fraction, so the milliseconds go in
                    // there: 30 s and 250 ms become 30.25.
                    lxw_datetime dt{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
                    err = worksheet_write_datetime(ws, lxw_row_t(r), lxw_col_t(c.Column), &dt,
                                                   format(bold, v.HasTime ? QStringLiteral("dd.mm.yyyy hh:mm") : QStringLiteral("dd.mm.yyyy")));
                } else {
                    err = worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c.Column), v.Text.toUtf8().constData(), format(bold, {}));
                }
                // This leaves the inner loop only; the outer one ends through its own condition.
                if (err != LXW_NO_ERROR)
                    break;
            }
    }
    // The close runs even after a failed cell, since it releases the workbook. The lambda keeps
    // `numbers` alive for just this call.
    const lxw_error closeErr = [&] {
        const TCNumbers numbers;   // the XML is written here
        return workbook_close(wb);
    }();
    // The error of a cell comes first in the message, because it happened before the close.
    if (err != LXW_NO_ERROR || closeErr != LXW_NO_ERROR)
        throw EFrxError(QStringLiteral("%1 could not be written: %2")
                            .arg(path, QString::fromUtf8(lxw_strerror(err != LXW_NO_ERROR ? err : closeErr))));
}

// Each page becomes a block, and its objects absolutely placed boxes inside it, in the order of
// the page's list, so later ones cover earlier ones. Pictures are embedded, so the HTML needs no
// other file.
void FrxExportHtml(const TFrxPreparedPages& pages, const QString& path, const QString& title, TFrxPageRange range)
{
    const auto [first, last] = FrxPageSpan(pages, range);
    QString h;
    // With border-box, frames and padding lie inside the given width and height instead of
    // enlarging the box.
    h += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
                        "<style>body{background:#808080;margin:0;padding:10px}"
                        ".page{position:relative;background:#fff;margin:0 auto 10px auto;overflow:hidden}"
                        ".page div{position:absolute;box-sizing:border-box;overflow:hidden}</style></head><body>\n")
             .arg(title.toHtmlEscaped());
    // QString::number ignores the locale, so the decimal sign is the point CSS requires: 10.5
    // gives "10.50px".
    auto px = [](double v) { return QString::number(v, 'f', 2) + QStringLiteral("px"); };
    for (int i = first; i <= last; ++i) {
        const TFrxPreparedPage& page = pages[size_t(i)];
        h += QStringLiteral("<div class=\"page\" style=\"width:%1;height:%2\">\n").arg(px(page.WidthPx()), px(page.HeightPx()));
        for (const TFrxPreparedObject& o : page.Objects) {
            const TFrxDrawStyle& s = *o.Style;
            // At least one pixel each way, so that a very thin object doesn't vanish.
            QString css = QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
                              .arg(px(o.Rect.left()), px(o.Rect.top()), px(qMax(o.Rect.width(), 1.0)), px(qMax(o.Rect.height(), 1.0)));
            const QString pen = QStringLiteral("%1 solid %2").arg(px(s.FrameWidth), CssColor(s.FrameColor));
            QString body;
            switch (o.Kind) {
            case TFrxPreparedObject::TKind::Line:
                // A line is drawn as a single border of an empty box, so this replaces the common
                // position instead of adding to it. A width of 0 means a vertical line, drawn with
                // the left border.
                css = QStringLiteral("left:%1;top:%2;width:%3;height:0;border-top:%4;")
                          .arg(px(o.Rect.left()), px(o.Rect.top()), px(o.Rect.width()), pen);
                if (o.Rect.width() == 0)
                    css = QStringLiteral("left:%1;top:%2;width:0;height:%3;border-left:%4;")
                              .arg(px(o.Rect.left()), px(o.Rect.top()), px(o.Rect.height()), pen);
                break;
            case TFrxPreparedObject::TKind::Shape:
                css += QStringLiteral("border:%1;").arg(pen);
                if (s.Ellipse)
                    css += QStringLiteral("border-radius:50%;");
                if (s.Fill.isValid())
                    css += QStringLiteral("background:%1;").arg(CssColor(s.Fill));
                break;
            case TFrxPreparedObject::TKind::Picture: {
                QByteArray png;
                QBuffer buf(&png);
                buf.open(QIODevice::WriteOnly);
                // The picture is encoded in memory, then stretched to its box whatever its own
                // proportions.
                o.Image.save(&buf, "PNG");
                body = QStringLiteral("<img src=\"data:image/png;base64,%1\" style=\"width:100%;height:100%\">")
                           .arg(QString::fromLatin1(png.toBase64()));
                break;
            }
            case TFrxPreparedObject::TKind::Text: {
                // Escaping keeps a quote in the font name from ending the style attribute. Padding
                // takes the vertical gap first, then the horizontal one.
                css += QStringLiteral("font-family:'%1';font-size:%2pt;color:%3;padding:%4 %5;")
                           .arg(s.FontFamily.toHtmlEscaped(), QString::number(s.FontSizePt), CssColor(s.FontColor), px(s.GapY), px(s.GapX));
                if (s.Bold)
                    css += QStringLiteral("font-weight:bold;");
                if (s.Italic)
                    css += QStringLiteral("font-style:italic;");
                if (s.Underline || s.StrikeOut)
                    css += QStringLiteral("text-decoration:%1;").arg(s.Underline ? QStringLiteral("underline") : QStringLiteral("line-through"));
                // The first matching flag decides; left alignment adds nothing, being the
                // browser's default for left-to-right text.
                css += s.Align & Qt::AlignRight     ? QStringLiteral("text-align:right;")
                       : s.Align & Qt::AlignHCenter ? QStringLiteral("text-align:center;")
                       : s.Align & Qt::AlignJustify ? QStringLiteral("text-align:justify;")
                                                    : QString();
                // Both values keep line breaks and repeated spaces; only pre-wrap also breaks long
                // lines at the box's edge.
                css += s.WordWrap ? QStringLiteral("white-space:pre-wrap;") : QStringLiteral("white-space:pre;");
                if (s.Fill.isValid())
                    css += QStringLiteral("background:%1;").arg(CssColor(s.Fill));
                // `Frame` is a set of bits, one per side: 5 is 1 + 4, so left and top.
                if (s.Frame & 1) css += QStringLiteral("border-left:%1;").arg(pen);
                if (s.Frame & 2) css += QStringLiteral("border-right:%1;").arg(pen);
                if (s.Frame & 4) css += QStringLiteral("border-top:%1;").arg(pen);
                if (s.Frame & 8) css += QStringLiteral("border-bottom:%1;").arg(pen);
                body = o.Text.toHtmlEscaped();
                break;
            }
            }
            // Both values go into one arg call, which replaces in a single pass. In two calls, a
            // "%2" within the first value would be taken for a placeholder.
            h += QStringLiteral("<div style=\"%1\">%2</div>\n").arg(css, body);
        }
        h += QStringLiteral("</div>\n");
    }
    h += QStringLiteral("</body></html>\n");
    FrxSaveExport(path, h.toUtf8());
}
