/*
 * Turns a grid as the user has arranged it into a printout or separated text. Both outputs take
 * the visible columns in screen order and a flat list of lines from GridLines, which fetches every
 * row first and mixes group captions, data rows and group footers in tree order. Texts come from
 * the models' display role, so formats and masking match the screen. Columns are addressed by
 * their logical number in the models and by their position in the output.
 */
#include "GridOutput.h"

#include "GridView.h"

#include <QDateTime>
#include <QHeaderView>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QSaveFile>
#include <functional>
#include <stdexcept>

namespace {

// Walks the visual positions but returns logical numbers, so the order follows columns the user
// has moved while the results still address the model.
QList<int> visibleColumns(TDataGrid& grid)
{
    QHeaderView* h = grid.View()->horizontalHeader();
    QList<int> out;
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical))
            out << logical;
    }
    return out;
}

// The footer's texts of the visible columns; empty when the grid shows no footer.
QStringList footerTexts(TDataGrid& grid, const QList<int>& cols)
{
    QStringList out;
    bool any = false;
    for (int c : cols) {
        // Empty texts are kept, so entry i belongs to column i of cols; callers index both lists
        // together.
        out << (grid.FooterVisible() ? grid.FooterText(c) : QString());
        any = any || !out.back().isEmpty();
    }
    return any ? out : QStringList();
}

// Replaces the Turkish and English page and date tokens; other bracketed text stays as it is. The
// time is passed in so that every page of a printout carries the same one.
QString fillTokens(QString text, int page, int pages, const QDateTime& now)
{
    for (const char* t : {"[Sayfa #]", "[Page #]"})
        text.replace(QString::fromUtf8(t), QString::number(page));
    for (const char* t : {"[Toplam Sayfalar]", "[Total Pages]"})
        text.replace(QString::fromUtf8(t), QString::number(pages));
    for (const char* t : {"[Tarih Yazdırma]", "[Date Printed]"})
        text.replace(QString::fromUtf8(t), now.toString(QStringLiteral("dd.MM.yyyy")));
    text.replace(QStringLiteral("[Saat Yazdırma]"), now.toString(QStringLiteral("HH:mm")));
    return text;
}

// Quotes only where the separator, a quote or a line break would split the cell, and doubles inner
// quotes: 5" boru becomes "5"" boru".
QString csvCell(const QString& s, QChar sep)
{
    if (!s.contains(sep) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n')) &&
        !s.contains(QLatin1Char('\r')))
        return s;
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

// Side effect: in grid mode the view itself holds all rows afterwards. Line rows are numbers of
// the dataset model, also when grouped, so callers can read cells from that model in both cases.
QList<TGridLine> GridLines(TDataGrid& grid)
{
    TDatasetTableModel* m = grid.Model();
    m->FetchAll();   // every row, also those grid mode has not shown
    QList<TGridLine> out;
    if (grid.GroupColumns().isEmpty()) {
        for (int r = 0; r < m->rowCount(); ++r) {
            TGridLine line;
            line.row = r;
            out << line;
        }
        return out;
    }
    const TGridGroupModel* g = grid.GroupModel();
    // Depth first, as the tree shows the groups with every one of them open.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < g->rowCount(parent); ++r) {
            const QModelIndex at = g->index(r, 0, parent);
            TGridLine line;
            if (g->IsGroupRow(at)) {
                line.kind = TGridLine::Group;
                line.level = g->Level(at);
                line.text = g->data(at).toString();
                out << line;
                walk(at);
                continue;
            }
            if (g->IsFooterRow(at)) {
                line.kind = TGridLine::GroupFooter;
                line.level = g->Level(at);
                line.rows = g->RowsOf(at);
                // Covers all columns, hidden ones too, so that cells can be looked up by logical
                // column number.
                for (int c = 0; c < g->columnCount(); ++c)
                    line.cells << g->data(g->index(r, c, parent)).toString();
            } else {
                line.row = g->SourceRow(at);
            }
            out << line;
        }
    };
    walk(QModelIndex());
    return out;
}

int PrintGrid(TDataGrid& grid, QPagedPaintDevice& device, const QString& title, const QString& headerRight,
              const QString& footerRight)
{
    // Must come before the painter begins, since the page size is read from its viewport.
    device.setPageOrientation(QPageLayout::Landscape);
    const QList<int> cols = visibleColumns(grid);
    TDatasetTableModel* m = grid.Model();
    const QList<TGridLine> body = GridLines(grid);   // the printout holds every row
    QPainter p;
    if (!p.begin(&device))
        throw std::runtime_error("Yazıcı açılamadı");
    const QRect page = p.viewport();
    const int line = p.fontMetrics().height() + 4;
    const int top = line * 3, bottom = page.height() - line * 2;
    // With a line of 20 and a page of 800, top is 60 and bottom 760. Taking off the title line
    // leaves (760 - 60 - 20) / 20 = 34 rows, which end exactly where the page footer starts. The
    // minimum of 1 avoids dividing by zero on a very small page.
    const int rowsPerPage = qMax(1, (bottom - top - line) / line);
    // The footer's summaries close the list, on a line of their own under the last row.
    const QStringList footer = footerTexts(grid, cols);
    const int lines = int(body.size()) + (footer.isEmpty() ? 0 : 1);
    // Rounds up: 34 rows with a summary line are 35 lines and take 2 pages, the second holding
    // only the summaries. An empty list still prints one page with its titles.
    const int pages = qMax(1, (lines + rowsPerPage - 1) / rowsPerPage);
    int total = 0;
    for (int c : cols)
        total += qMax(1, grid.View()->horizontalHeader()->sectionSize(c));
    // Fit to the page width.
    const double scale = total > 0 ? double(page.width()) / total : 1.0;
    const QDateTime now = QDateTime::currentDateTime();
    const QFont normal = p.font();
    QFont strong = normal;
    strong.setBold(true);
    const int indent = p.fontMetrics().horizontalAdvance(QStringLiteral("MM"));
    // Gives summaries the alignment of their column's cells, read from the first row. In an empty
    // list the index is invalid and the text goes left. Only the horizontal part is kept; vertical
    // centring is added.
    auto alignOf = [&](int column) {
        const QVariant align = m->data(m->index(0, column), Qt::TextAlignmentRole);
        return (align.isValid() ? align.toInt() : int(Qt::AlignLeft)) & Qt::AlignHorizontal_Mask | Qt::AlignVCenter;
    };
    for (int pg = 0; pg < pages; ++pg) {
        if (pg > 0)
            device.newPage();
        p.drawText(QRect(0, 0, page.width(), line), Qt::AlignLeft, title);
        p.drawText(QRect(0, 0, page.width(), line * 2), Qt::AlignRight, fillTokens(headerRight, pg + 1, pages, now));
        int x = 0;
        QList<QPair<int, int>> spans;
        for (int c : cols) {
            const int w = int(grid.View()->horizontalHeader()->sectionSize(c) * scale);
            spans << qMakePair(x, w);
            p.drawText(QRect(x, top, w, line), Qt::AlignLeft | Qt::AlignVCenter,
                       m->headerData(c, Qt::Horizontal).toString());
            x += w;
        }
        p.drawLine(0, top + line, page.width(), top + line);
        int y = top + line;
        for (int n = pg * rowsPerPage; n < qMin(int(body.size()), (pg + 1) * rowsPerPage); ++n, y += line) {
            const TGridLine& l = body[n];
            if (l.kind == TGridLine::Group) {
                // A group's caption across the page, indented by its level.
                p.setFont(strong);
                // The background has to be painted before the caption, or it would cover the text.
                p.fillRect(QRect(0, y, page.width(), line), QColor(226, 239, 241));
                p.drawText(QRect(2 + l.level * indent, y, page.width() - 4 - l.level * indent, line),
                           Qt::AlignLeft | Qt::AlignVCenter, l.text);
                p.setFont(normal);
                continue;
            }
            if (l.kind == TGridLine::GroupFooter) {
                p.setFont(strong);
                p.drawLine(0, y, page.width(), y);
                for (int i = 0; i < cols.size(); ++i)
                    p.drawText(QRect(spans[i].first + 2, y, spans[i].second - 4, line), alignOf(cols[i]),
                               l.cells.value(cols[i]));
                p.setFont(normal);
                continue;
            }
            for (int i = 0; i < cols.size(); ++i) {
                const QModelIndex idx = m->index(l.row, cols[i]);
                const QVariant align = m->data(idx, Qt::TextAlignmentRole);
                p.drawText(QRect(spans[i].first + 2, y, spans[i].second - 4, line),
                           align.isValid() ? align.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter),
                           m->data(idx).toString());
            }
        }
        // The page count includes this line, so y, left just below the last row, still has room
        // for it on the last page.
        if (!footer.isEmpty() && pg == pages - 1) {
            p.drawLine(0, y, page.width(), y);
            p.setFont(strong);
            for (int i = 0; i < cols.size(); ++i)
                p.drawText(QRect(spans[i].first + 2, y, spans[i].second - 4, line), alignOf(cols[i]), footer[i]);
            p.setFont(normal);
        }
        p.drawText(QRect(0, bottom, page.width(), line), Qt::AlignRight, fillTokens(footerRight, pg + 1, pages, now));
    }
    p.end();
    return pages;
}

// Every line has one cell per visible column, so the columns stay aligned whatever kind of line it
// is. A selection gives plain data rows only, without groups or summaries, and does not fetch
// further rows.
QString GridRowsText(TDataGrid& grid, QChar separator, bool selectedOnly)
{
    const QList<int> cols = visibleColumns(grid);
    TDatasetTableModel* m = grid.Model();
    QStringList lines, cells;
    for (int c : cols)
        cells << csvCell(m->headerData(c, Qt::Horizontal).toString(), separator);
    lines << cells.join(separator);
    QList<TGridLine> body;
    if (selectedOnly) {
        for (int r : grid.SelectedRows()) {
            TGridLine l;
            l.row = r;
            body << l;
        }
    } else {
        body = GridLines(grid);
    }
    for (const TGridLine& l : body) {
        cells.clear();
        for (int i = 0; i < cols.size(); ++i) {
            // A group's caption stands in the first cell and the others stay empty. Group footers
            // are looked up by logical column number, as GridLines filled them.
            const QString text = l.kind == TGridLine::Group         ? (i == 0 ? l.text : QString())
                                 : l.kind == TGridLine::GroupFooter ? l.cells.value(cols[i])
                                                                    : m->data(m->index(l.row, cols[i])).toString();
            cells << csvCell(text, separator);
        }
        lines << cells.join(separator);
    }
    // The whole list closes with the footer's summaries, as the grid shows them.
    const QStringList footer = selectedOnly ? QStringList() : footerTexts(grid, cols);
    if (!footer.isEmpty()) {
        cells.clear();
        for (const QString& t : footer)
            cells << csvCell(t, separator);
        lines << cells.join(separator);
    }
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void ExportGrid(TDataGrid& grid, const QString& fileName, QChar separator)
{
    // The target is replaced only on commit, so a failure to open or write leaves an existing file
    // as it was. The leading bytes are the UTF-8 mark by which spreadsheet programs recognise the
    // encoding and read Turkish letters correctly.
    QSaveFile f(fileName);
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + GridRowsText(grid, separator, false).toUtf8();
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error(QStringLiteral("%1 yazılamadı").arg(fileName).toStdString());
}
