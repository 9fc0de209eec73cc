// Dot-matrix pages as the printer's own text. A page laid out on the character grid is
// written line by line in the printer's code page, one byte per character, with the
// ESC/P codes for its styles, so that a raw queue prints it with the printer's own
// character generator instead of a driver's picture of a screen font.
#include "FrxExport.h"
#include "FrxObjects.h"

#include "CodePage.h"

#include <QMap>

#include <algorithm>
#include <cmath>

namespace {

// Positions along a line in 1/120 inch, the unit the three pitches share.
constexpr int kUnitsPerInch = 120;

struct TAttrs {
    bool Bold = false, Italic = false, Underline = false, Condensed = false, Wide = false;
    int Cpi = 10;
    bool Superscript = false, Subscript = false;
    bool operator==(const TAttrs&) const = default;
};

struct TRun {
    int Left = 0;           // 1/120 inch from the paper's left edge
    QString Text;
    TAttrs Attrs;
    int Pitch = 12;
};

// The codes that switch from one set of styles to another.
QByteArray Switch(const TAttrs& from, const TAttrs& to)
{
    QByteArray out;
    if (from.Bold != to.Bold)
        out += to.Bold ? "\x1b" "E" : "\x1b" "F";
    if (from.Italic != to.Italic)
        out += to.Italic ? "\x1b" "4" : "\x1b" "5";
    if (from.Underline != to.Underline)
        out += to.Underline ? QByteArray("\x1b-\x01", 3) : QByteArray("\x1b-\x00", 3);
    if (from.Condensed != to.Condensed)
        out += to.Condensed ? "\x0f" : "\x12";
    if (from.Wide != to.Wide)
        out += to.Wide ? QByteArray("\x1bW\x01", 3) : QByteArray("\x1bW\x00", 3);
    if (from.Cpi != to.Cpi)
        out += to.Cpi == 12 ? "\x1b" "M" : to.Cpi == 15 ? "\x1b" "g" : "\x1b" "P";
    if (from.Superscript != to.Superscript || from.Subscript != to.Subscript)
        out += to.Superscript ? QByteArray("\x1bS\x00", 3) : to.Subscript ? QByteArray("\x1bS\x01", 3) : QByteArray("\x1bT");
    return out;
}

} // namespace

QByteArray FrxDotMatrixJob(const TFrxPreparedPages& pages, const TFrxDotMatrixOptions& options, TFrxPageRange range, int copies)
{
    const QString& codePage = options.CodePage;
    const TFrxGridMetrics& g = FrxGridMetrics();
    const int n = int(pages.size());
    int first = 0, last = n - 1;
    if (range.From > 0 || range.To > 0) {
        first = qMax(1, range.From) - 1;
        last = range.To <= 0 ? n - 1 : qMin(n, range.To) - 1;
    }
    auto encode = [&](const QString& text) {
        try {
            return ToCodePage(text, codePage);
        } catch (const ECodePageError& e) {
            throw EFrxError(QStringLiteral("Yazıcının %1 kod sayfası kullanılamıyor: %2").arg(codePage, QString::fromUtf8(e.what())));
        }
    };
    const double unitPx = 96.0 / kUnitsPerInch;
    QByteArray job;
    for (int copy = 0; copy < qMax(1, copies); ++copy)
        for (int p = first; p <= last; ++p) {
            QMap<int, QList<TRun>> lines;  // by line of the grid
            for (const TFrxPreparedObject& o : pages[size_t(p)].Objects) {
                const int row = qRound(o.Rect.top() / g.LineHeight);
                const int left = qRound(o.Rect.left() / unitPx);
                if (o.Kind == TFrxPreparedObject::TKind::Line) {
                    // Rules in characters: a line across is dashes, a line down a bar on each line.
                    const int rows = qMax(1, qRound(o.Rect.height() / g.LineHeight));
                    if (o.Rect.height() < 1) {
                        const int cols = qMax(1, qRound(o.Rect.width() / g.CharWidth));
                        lines[row] << TRun{left, QString(cols, QLatin1Char('-')), {}, 12};
                    } else {
                        for (int r = 0; r < rows; ++r)
                            lines[row + r] << TRun{left, QStringLiteral("|"), {}, 12};
                    }
                    continue;
                }
                if (o.Kind != TFrxPreparedObject::TKind::Text || o.Text.isEmpty() || !o.Style)
                    continue;
                const TFrxDrawStyle& s = *o.Style;
                const int pitch = FrxGridPitchUnits(s.Condensed, s.Wide, s.Cpi);
                const double cw = pitch * unitPx;
                const int cols = qMax(1, int(std::floor(o.Rect.width() / cw + 0.01)));
                const int rows = qMax(1, int(std::floor(o.Rect.height() / g.LineHeight + 0.01)));
                const QStringList textLines = o.Text.split(QLatin1Char('\n'));
                const int shown = qMin(rows, int(textLines.size()));
                const int firstRow = FrxGridOffset(rows, shown, s.Align, Qt::AlignBottom, Qt::AlignVCenter);
                const TAttrs attrs{s.Bold, s.Italic, s.Underline, s.Condensed, s.Wide, s.Cpi, s.Superscript, s.Subscript};
                for (int i = 0; i < shown; ++i) {
                    QString t = textLines[i];
                    while (t.endsWith(QLatin1Char(' ')))
                        t.chop(1);
                    t.truncate(cols);
                    if (t.isEmpty())
                        continue;
                    const int at = FrxGridOffset(cols, int(t.size()), s.Align, Qt::AlignRight, Qt::AlignHCenter);
                    lines[row + firstRow + i] << TRun{left + at * pitch, t, attrs, pitch};
                }
            }
            int line = 0;
            for (auto it = lines.begin(); it != lines.end(); ++it) {
                for (; line < it.key(); ++line)
                    job += "\r\n";
                QList<TRun>& runs = it.value();
                std::stable_sort(runs.begin(), runs.end(), [](const TRun& a, const TRun& b) { return a.Left < b.Left; });
                int x = 0;
                TAttrs on;
                for (const TRun& r : runs) {
                    // Blanks at 10 characters an inch up to the run, plain.
                    if (r.Left > x) {
                        const int blanks = (r.Left - x + 6) / 12;
                        if (blanks > 0) {
                            job += Switch(on, TAttrs{});
                            on = TAttrs{};
                            job += QByteArray(blanks, ' ');
                            x += blanks * 12;
                        }
                    }
                    job += Switch(on, r.Attrs);
                    on = r.Attrs;
                    job += encode(r.Text);
                    x += int(r.Text.size()) * r.Pitch;
                }
                job += Switch(on, TAttrs{});
                job += "\r\n";
                ++line;
            }
            if (options.FinalFormFeed || p < last || copy + 1 < qMax(1, copies))
                job += '\f';
        }
    return job;
}
