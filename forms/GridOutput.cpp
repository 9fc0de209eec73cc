#include "GridOutput.h"

#include "GridView.h"

#include <QDateTime>
#include <QHeaderView>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QSaveFile>
#include <stdexcept>

namespace {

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
        out << (grid.FooterVisible() ? grid.FooterText(c) : QString());
        any = any || !out.back().isEmpty();
    }
    return any ? out : QStringList();
}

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

int PrintGrid(TDataGrid& grid, QPagedPaintDevice& device, const QString& title, const QString& headerRight,
              const QString& footerRight)
{
    device.setPageOrientation(QPageLayout::Landscape);
    const QList<int> cols = visibleColumns(grid);
    TDatasetTableModel* m = grid.Model();
    m->FetchAll();   // the printout holds every row, also those grid mode has not shown
    QPainter p;
    if (!p.begin(&device))
        throw std::runtime_error("Yazıcı açılamadı");
    const QRect page = p.viewport();
    const int line = p.fontMetrics().height() + 4;
    const int top = line * 3, bottom = page.height() - line * 2;
    const int rowsPerPage = qMax(1, (bottom - top - line) / line);
    // The footer's summaries close the list, on a line of their own under the last row.
    const QStringList footer = footerTexts(grid, cols);
    const int lines = m->rowCount() + (footer.isEmpty() ? 0 : 1);
    const int pages = qMax(1, (lines + rowsPerPage - 1) / rowsPerPage);
    int total = 0;
    for (int c : cols)
        total += qMax(1, grid.View()->horizontalHeader()->sectionSize(c));
    // Fit to the page width.
    const double scale = total > 0 ? double(page.width()) / total : 1.0;
    const QDateTime now = QDateTime::currentDateTime();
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
        for (int r = pg * rowsPerPage; r < qMin(m->rowCount(), (pg + 1) * rowsPerPage); ++r, y += line)
            for (int i = 0; i < cols.size(); ++i) {
                const QModelIndex idx = m->index(r, cols[i]);
                const QVariant align = m->data(idx, Qt::TextAlignmentRole);
                p.drawText(QRect(spans[i].first + 2, y, spans[i].second - 4, line),
                           align.isValid() ? align.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter),
                           m->data(idx).toString());
            }
        if (!footer.isEmpty() && pg == pages - 1) {
            p.drawLine(0, y, page.width(), y);
            const QFont normal = p.font();
            QFont strong = normal;
            strong.setBold(true);
            p.setFont(strong);
            for (int i = 0; i < cols.size(); ++i) {
                const QVariant align = m->data(m->index(0, cols[i]), Qt::TextAlignmentRole);
                p.drawText(QRect(spans[i].first + 2, y, spans[i].second - 4, line),
                           (align.isValid() ? align.toInt() : int(Qt::AlignLeft)) & Qt::AlignHorizontal_Mask | Qt::AlignVCenter,
                           footer[i]);
            }
            p.setFont(normal);
        }
        p.drawText(QRect(0, bottom, page.width(), line), Qt::AlignRight, fillTokens(footerRight, pg + 1, pages, now));
    }
    p.end();
    return pages;
}

QString GridRowsText(TDataGrid& grid, QChar separator, bool selectedOnly)
{
    const QList<int> cols = visibleColumns(grid);
    TDatasetTableModel* m = grid.Model();
    QStringList lines, cells;
    for (int c : cols)
        cells << csvCell(m->headerData(c, Qt::Horizontal).toString(), separator);
    lines << cells.join(separator);
    QList<int> rows;
    if (selectedOnly) {
        rows = grid.SelectedRows();
    } else {
        m->FetchAll();   // every row, also those grid mode has not shown
        for (int r = 0; r < m->rowCount(); ++r)
            rows << r;
    }
    for (int r : rows) {
        cells.clear();
        for (int c : cols)
            cells << csvCell(m->data(m->index(r, c)).toString(), separator);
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
    QSaveFile f(fileName);
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + GridRowsText(grid, separator, false).toUtf8();
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error(QStringLiteral("%1 yazılamadı").arg(fileName).toStdString());
}
