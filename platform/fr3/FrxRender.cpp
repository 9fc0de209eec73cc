// Painting of prepared pages, and their output to PDF and to printers.
#include "FrxExport.h"
#include "FrxObjects.h"

#include "CupsSpool.h"

#include <QDir>
#include <QFontMetricsF>
#include <QHash>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <QTextLayout>

#include <cups/cups.h>

#include <cmath>

namespace {

QPageLayout LayoutOf(const TFrxPreparedPage& page)
{
    const double w = page.WidthMm, h = page.HeightMm;
    const QPageSize size(QSizeF(qMin(w, h), qMax(w, h)), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, w > h ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// The pages a range names, 0-based, clipped to what there is.
QPair<int, int> Span(const TFrxPreparedPages& pages, TFrxPageRange range)
{
    const int n = int(pages.size());
    if (range.From <= 0 && range.To <= 0)
        return {0, n - 1};
    const int from = qMax(1, range.From);
    const int to = range.To <= 0 ? n : qMin(n, range.To);
    return {from - 1, to - 1};
}

// Dot-matrix text: every character in its cell of the grid and every line on its line
// of the grid, as the printer's own character generator would put them. What lies
// outside the object's cells is not printed, as with any other text object.
void PaintGridText(QPainter& painter, const QRectF& rect, const TFrxDrawStyle& s, const QString& text)
{
    const int cols = qMax(1, int(std::floor(rect.width() / s.GridCharWidth + 0.01)));
    const int rows = qMax(1, int(std::floor(rect.height() / s.GridLineHeight + 0.01)));
    const QStringList lines = text.split(QLatin1Char('\n'));
    const int shown = qMin(rows, int(lines.size()));
    const int firstRow = FrxGridOffset(rows, shown, s.Align, Qt::AlignBottom, Qt::AlignVCenter);
    for (int i = 0; i < shown; ++i) {
        const QList<uint> chars = lines[i].toUcs4();
        const int n = qMin(cols, int(chars.size()));
        const int firstCol = FrxGridOffset(cols, n, s.Align, Qt::AlignRight, Qt::AlignHCenter);
        const double baseline = rect.top() + (firstRow + i) * s.GridLineHeight + s.GridAscent;
        for (int c = 0; c < n; ++c) {
            const char32_t ch = chars[c];
            if (ch != U' ')
                painter.drawText(QPointF(rect.left() + (firstCol + c) * s.GridCharWidth, baseline), QString::fromUcs4(&ch, 1));
        }
    }
}

// One-line texts laid out once for a whole output. A list repeats most of its texts
// (captions, labels, rates, group headings), and laying a text out (itemising and
// shaping it) costs more than writing it. A cached layout is placed and drawn the way
// QPainter::drawText places one line in a rectangle, so that the output is the same
// as drawing the text afresh.
class TTextLayouts {
public:
    // Draws `text` in `r` (the object less its gaps) if it is one line that can be
    // taken from the cache; false leaves it to drawText.
    bool Draw(QPainter& painter, const TFrxDrawStyle* style, const QRectF& r, int flags, const QString& text)
    {
        // Right-to-left text (or a painter set to it) turns alignments and trailing spaces round.
        if ((flags & (Qt::AlignJustify | Qt::TextJustificationForced)) || painter.layoutDirection() == Qt::RightToLeft)
            return false;
        const QFont& font = painter.font();
        if (font.underline() || font.strikeOut() || font.overline() || text.endsWith(QLatin1Char(' ')))
            return false;
        for (const QChar c : text)
            if (c == QLatin1Char('\r') || c == QLatin1Char('\t') || c == QChar(0x9c) || c == QLatin1Char('\n') || c.isSurrogate()
                || c.direction() == QChar::DirR || c.direction() == QChar::DirAL)
                return false;
        const bool wrap = flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere);
        const TKey key{text, style, wrap ? qMax<qreal>(0, r.width()) : -1.0, bool(flags & Qt::TextWrapAnywhere)};
        auto it = Layouts.find(key);
        if (it == Layouts.end()) {
            if (Layouts.size() >= MaxLayouts)
                Layouts.clear();
            auto layout = std::make_unique<QTextLayout>(text, font);
            QTextOption option;
            option.setTextDirection(painter.layoutDirection());
            option.setAlignment(Qt::AlignLeft);
            if (flags & Qt::TextWrapAnywhere)
                option.setWrapMode(QTextOption::WrapAnywhere);
            layout->setTextOption(option);
            layout->setCacheEnabled(true);
            layout->beginLayout();
            QTextLine line = layout->createLine();
            if (line.isValid()) {
                line.setLineWidth(wrap ? key.Width : qreal(0x01000000));
                line.setPosition(QPointF(0., 0.));
            }
            layout->endLayout();
            // A text that wraps after all is drawn by drawText, as before.
            if (layout->lineCount() != 1 || layout->lineAt(0).textLength() != text.size())
                layout.reset();
            it = Layouts.insert(key, std::shared_ptr<QTextLayout>(std::move(layout)));
        }
        if (!*it)
            return false;
        const QTextLine line = (*it)->lineAt(0);
        const qreal height = line.height();
        qreal yoff = 0, xoff = 0;
        if (flags & Qt::AlignBottom)
            yoff = r.height() - height;
        else if (flags & Qt::AlignVCenter)
            yoff = (r.height() - height) / 2;
        if (flags & Qt::AlignRight)
            xoff = r.width() - line.horizontalAdvance();
        else if (flags & Qt::AlignHCenter)
            xoff = (r.width() - line.horizontalAdvance()) / 2;
        line.draw(&painter, QPointF(r.x() + xoff, r.y() + yoff));
        return true;
    }

private:
    struct TKey {
        QString Text;
        const TFrxDrawStyle* Style;
        qreal Width;  // the line's width when the text may wrap, else -1
        bool Anywhere;
        bool operator==(const TKey& o) const
        {
            return Style == o.Style && Width == o.Width && Anywhere == o.Anywhere && Text == o.Text;
        }
    };
    friend size_t qHash(const TKey& k, size_t seed) { return qHashMulti(seed, k.Text, k.Style, k.Width, k.Anywhere); }
    static constexpr qsizetype MaxLayouts = 4096;
    QHash<TKey, std::shared_ptr<QTextLayout>> Layouts;
};

void PaintPage(QPainter& painter, const TFrxPreparedPage& page, TTextLayouts* layouts);

} // namespace

QFont TFrxDrawStyle::Font(const QPaintDevice* device) const
{
    QFont f(FontFamily);
    if (Monospace)
        f.setStyleHint(QFont::TypeWriter);
    const double dpi = device ? device->logicalDpiY() : 96.0;
    // Under a painter scaled by dpi/96 this comes out at the point size on paper.
    f.setPointSizeF(qMax(1.0, FontSizePt) * 96.0 / dpi);
    if (Monospace && (Condensed || Wide || Cpi != 10))
        f.setStretch(qBound(1, qRound(100 * FrxGridCharWidth(Condensed, Wide, Cpi) / FrxGridCharWidth(false, false)), 4000));
    f.setBold(Bold);
    f.setItalic(Italic);
    f.setUnderline(Underline);
    f.setStrikeOut(StrikeOut);
    return f;
}

double TFrxPreparedPage::WidthPx() const
{
    return WidthMm * FrxPixelsPerMm;
}

double TFrxPreparedPage::HeightPx() const
{
    return HeightMm * FrxPixelsPerMm;
}

QPaintDevice* FrxMeasureDevice()
{
    static QImage* device = [] {
        auto* img = new QImage(1, 1, QImage::Format_ARGB32);
        img->setDotsPerMeterX(3780);  // 96 dpi
        img->setDotsPerMeterY(3780);
        return img;
    }();
    return device;
}

int FrxGridOffset(int cells, int used, Qt::Alignment align, Qt::Alignment atEnd, Qt::Alignment centred)
{
    if (align & atEnd)
        return cells - used;
    if (align & centred)
        return (cells - used) / 2;
    return 0;
}

int FrxGridPitchUnits(bool condensed, bool wide, int cpi)
{
    const int units = condensed ? (cpi == 12 ? 6 : 7) : cpi == 15 ? 8 : cpi == 12 ? 10 : 12;
    return units * (wide ? 2 : 1);
}

double FrxGridCharWidth(bool condensed, bool wide, int cpi)
{
    return FrxGridPitchUnits(condensed, wide, cpi) * 96.0 / 120.0;
}

const TFrxGridMetrics& FrxGridMetrics()
{
    static const TFrxGridMetrics grid = [] {
        TFrxGridMetrics g;
        // Every letter of the Turkish alphabet, upper and lower case, with the circumflexed
        // vowels and the letters of foreign names.
        const QString letters = QStringLiteral("AaBbCcÇçDdEeFfGgĞğHhIıİiJjKkLlMmNnOoÖöPpRrSsŞşTtUuÜüVvYyZzÂâÎîÛûQqWwXx");
        double ascent = 0, descent = 0;
        for (const bool bold : {false, true})
            for (const bool italic : {false, true}) {
                TFrxDrawStyle s;
                s.FontFamily = QStringLiteral("Courier New");
                s.FontSizePt = 12;
                s.Monospace = true;
                s.Bold = bold;
                s.Italic = italic;
                const QFontMetricsF fm(s.Font(nullptr), FrxMeasureDevice());
                ascent = qMax(ascent, fm.ascent());
                descent = qMax(descent, fm.descent());
                for (const QChar c : letters) {
                    const QRectF ink = fm.tightBoundingRect(QString(c));
                    ascent = qMax(ascent, -ink.top());
                    descent = qMax(descent, ink.bottom());
                }
            }
        const double a = std::ceil(ascent), d = std::ceil(descent);
        g.LineHeight = qMax(g.DesignLine, a + d);
        g.Ascent = a + std::floor((g.LineHeight - a - d) / 2);
        return g;
    }();
    return grid;
}

void FrxPaintPage(QPainter& painter, const TFrxPreparedPage& page)
{
    PaintPage(painter, page, nullptr);
}

namespace {

void PaintPage(QPainter& painter, const TFrxPreparedPage& page, TTextLayouts* layouts)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QPaintDevice* device = painter.device();
    // Objects of a page share a few styles: each style's font (and the metrics a text is
    // measured with) is made once, and font and pen are handed to the painter only when
    // they change.
    struct TStyleFont {
        QFont Font;
        QFontMetricsF Metrics;
        QHash<char16_t, double> Advances;  // of single characters, summed for a text's width

        // The width of one line of text as the sum of its characters' advances: shaping
        // each text only to measure it would cost as much as drawing it. Kerning makes a
        // real line a little narrower, never wider by more than the object's gaps.
        double Width(const QString& text)
        {
            double w = 0;
            for (const QChar c : text) {
                if (c.isSurrogate())
                    return Metrics.horizontalAdvance(text);
                auto a = Advances.constFind(c.unicode());
                if (a == Advances.constEnd())
                    a = Advances.insert(c.unicode(), Metrics.horizontalAdvance(c));
                w += *a;
            }
            return w;
        }
    };
    QHash<const TFrxDrawStyle*, TStyleFont> fonts;
    const TFrxDrawStyle* fontOf = nullptr;
    QColor penColor;
    bool textPen = false;
    for (const TFrxPreparedObject& o : page.Objects) {
        const TFrxDrawStyle& s = *o.Style;
        // Made only for what has a frame or is a line: most texts have none.
        auto framePen = [&s] {
            QPen pen(s.FrameColor, s.FrameWidth, s.FrameStyle);
            pen.setCapStyle(Qt::FlatCap);
            return pen;
        };
        switch (o.Kind) {
        case TFrxPreparedObject::TKind::Line:
            textPen = false;
            painter.setPen(framePen());
            if (s.Diagonal || (o.Rect.width() != 0 && o.Rect.height() != 0))
                painter.drawLine(o.Rect.topLeft(), o.Rect.bottomRight());
            else
                painter.drawLine(o.Rect.topLeft(), o.Rect.topLeft() + QPointF(o.Rect.width(), o.Rect.height()));
            continue;
        case TFrxPreparedObject::TKind::Shape:
            textPen = false;
            painter.setPen(s.Frame ? framePen() : QPen(Qt::NoPen));
            painter.setBrush(s.Fill.isValid() ? QBrush(s.Fill) : QBrush(Qt::NoBrush));
            if (s.Ellipse)
                painter.drawEllipse(o.Rect);
            else
                painter.drawRect(o.Rect);
            painter.setBrush(Qt::NoBrush);
            continue;
        case TFrxPreparedObject::TKind::Picture:
            if (s.Fill.isValid())
                painter.fillRect(o.Rect, s.Fill);
            if (!o.Image.isNull())
                painter.drawImage(o.Rect, o.Image);
            break;
        case TFrxPreparedObject::TKind::Text:
            if (s.Fill.isValid())
                painter.fillRect(o.Rect, s.Fill);
            if (!o.Text.isEmpty()) {
                auto f = fonts.find(&s);
                if (f == fonts.end())
                    f = fonts.insert(&s, TStyleFont{s.Font(device), QFontMetricsF(s.Font(nullptr), FrxMeasureDevice()), {}});
                if (fontOf != &s) {
                    if (!fontOf || painter.font() != f->Font)
                        painter.setFont(f->Font);
                    fontOf = &s;
                }
                if (!textPen || penColor != s.FontColor) {
                    painter.setPen(s.FontColor);
                    penColor = s.FontColor;
                    textPen = true;
                }
                int flags = int(s.Align) | (s.WordWrap ? Qt::TextWordWrap : 0);
                // A text is cut at its object's edges. Qt cuts at the inner rectangle (less the
                // gaps) whenever the line box is taller than that, which for most one-line
                // texts means a clip path, and a saved and restored graphics state in a PDF,
                // around every text. One line whose box lies inside the object has nothing
                // to cut there.
                if (s.Rotation == 0 && !o.Text.contains(QLatin1Char('\n')) && f->Metrics.height() <= o.Rect.height()
                    && f->Width(o.Text) <= o.Rect.width() - 2 * s.GapX)
                    flags |= Qt::TextDontClip;
                if (s.GridLineHeight > 0 && s.Rotation == 0) {
                    PaintGridText(painter, o.Rect, s, o.Text);
                } else if (s.Rotation != 0) {
                    painter.save();
                    painter.translate(o.Rect.center());
                    painter.rotate(-s.Rotation);
                    const bool quarter = (s.Rotation / 90) % 2 != 0;
                    const QSizeF sz = quarter ? QSizeF(o.Rect.height(), o.Rect.width()) : o.Rect.size();
                    painter.drawText(QRectF(QPointF(-sz.width() / 2 + s.GapX, -sz.height() / 2 + s.GapY),
                                            QSizeF(sz.width() - 2 * s.GapX, sz.height() - 2 * s.GapY)),
                                     flags, o.Text);
                    painter.restore();
                } else {
                    const QRectF inner = o.Rect.adjusted(s.GapX, s.GapY, -s.GapX, -s.GapY);
                    if (!layouts || !(flags & Qt::TextDontClip) || !layouts->Draw(painter, &s, inner, flags, o.Text))
                        painter.drawText(inner, flags, o.Text);
                }
            }
            break;
        }
        if (s.Frame) {
            textPen = false;
            painter.setPen(framePen());
            const QRectF& r = o.Rect;
            if (s.Frame & 1)
                painter.drawLine(r.topLeft(), r.bottomLeft());
            if (s.Frame & 2)
                painter.drawLine(r.topRight(), r.bottomRight());
            if (s.Frame & 4)
                painter.drawLine(r.topLeft(), r.topRight());
            if (s.Frame & 8)
                painter.drawLine(r.bottomLeft(), r.bottomRight());
        }
    }
}

// Paints the pages onto a paged device (PDF writer or printer) that is already set up.
void PaintPages(QPagedPaintDevice& device, const TFrxPreparedPages& pages, int first, int last, int copies)
{
    QPainter painter;
    TTextLayouts layouts;
    bool begun = false;
    for (int copy = 0; copy < copies; ++copy)
        for (int i = first; i <= last; ++i) {
            const TFrxPreparedPage& page = pages[size_t(i)];
            device.setPageLayout(LayoutOf(page));
            if (!begun) {
                if (!painter.begin(&device))
                    throw EFrxError(QStringLiteral("Çıktı başlatılamadı."));
                begun = true;
            } else if (!device.newPage()) {
                throw EFrxError(QStringLiteral("Yeni sayfa başlatılamadı."));
            }
            painter.save();
            const double scale = device.logicalDpiX() / 96.0;
            painter.scale(scale, device.logicalDpiY() / 96.0);
            PaintPage(painter, page, &layouts);
            painter.restore();
        }
    if (begun && !painter.end())
        throw EFrxError(QStringLiteral("Çıktı tamamlanamadı."));
}

} // namespace

void FrxExportPdf(const TFrxPreparedPages& pages, const QString& path, const QString& title, TFrxPageRange range,
                  TFrxPdfVersion version)
{
    const auto [first, last] = Span(pages, range);
    if (first > last)
        throw EFrxError(QStringLiteral("Dışa aktarılacak sayfa yok."));
    {
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly))
            throw EFrxError(QStringLiteral("%1 yazılamadı: %2").arg(path, probe.errorString()));
    }
    QPdfWriter writer(path);
    writer.setResolution(300);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Ordivex"));
    writer.setPdfVersion(version == TFrxPdfVersion::PdfA1b  ? QPagedPaintDevice::PdfVersion_A1b
                         : version == TFrxPdfVersion::Pdf16 ? QPagedPaintDevice::PdfVersion_1_6
                                                            : QPagedPaintDevice::PdfVersion_1_4);
    PaintPages(writer, pages, first, last, 1);
}

void FrxPrint(const TFrxPreparedPages& pages, const QString& printerName, const QString& title, TFrxPageRange range, int copies,
              const TFrxDotMatrixOptions& dotMatrixOptions)
{
    const auto [first, last] = Span(pages, range);
    if (first > last)
        throw EFrxError(QStringLiteral("Yazdırılacak sayfa yok."));
    QString name = printerName;
    if (name.isEmpty() || name == QLatin1String("Default")) {
        name = QPrinterInfo::defaultPrinterName();
        if (name.isEmpty())
            throw EFrxError(QStringLiteral("Varsayılan yazıcı yok."));
    }
    bool dotMatrix = true;
    for (int i = first; i <= last; ++i)
        dotMatrix = dotMatrix && pages[size_t(i)].DotMatrix;
    if (dotMatrix) {
        // The printer's own text, untouched by the queue's filters.
        const QByteArray bytes = FrxDotMatrixJob(pages, dotMatrixOptions, range, copies);
        TCupsRawJob job;
        if (!job.Open(name))
            throw EFrxError(QStringLiteral("The printer \"%1\" was not found.").arg(name));
        if (!job.Start(title) || !job.Write(bytes) || !job.Finish())
            throw EFrxError(QStringLiteral("The printer \"%1\" did not take the job: %2").arg(name, job.ErrorText()));
        return;
    }
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (info.isNull())
        throw EFrxError(QStringLiteral("The printer \"%1\" was not found.").arg(name));
    // The pages go to the queue as one PDF document that its driver (or, on a queue
    // without one, the printer) takes. The job is handed over here rather than by
    // QPrinter, whose CUPS submission does not tell whether the queue took the job: a
    // queue that refuses it must be a failure, never a job counted as printed.
    QTemporaryFile pdf(QDir::tempPath() + QStringLiteral("/ordivex-print-XXXXXX.pdf"));
    if (!pdf.open())
        throw EFrxError(QStringLiteral("The print job for \"%1\" cannot be written: %2").arg(name, pdf.errorString()));
    pdf.close();
    {
        QPdfWriter writer(pdf.fileName());
        writer.setResolution(600);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Ordivex"));
        // Copies are painted rather than asked of the queue, so that a driverless queue
        // prints them too.
        PaintPages(writer, pages, first, last, qMax(1, copies));
    }
    const int job = cupsPrintFile(info.printerName().toUtf8().constData(), QFile::encodeName(pdf.fileName()).constData(),
                                  title.toUtf8().constData(), 0, nullptr);
    if (job <= 0)
        throw EFrxError(QStringLiteral("The printer \"%1\" did not take the job: %2")
                            .arg(name, QString::fromUtf8(cupsLastErrorString())));
}
