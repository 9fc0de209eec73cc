/*
 * Draws one page of a report design and turns mouse, keyboard and drop input into edits of the
 * design document. Geometry and selection are read from the document whenever they are needed; the
 * canvas itself keeps the page index, the grid, the class waiting to be inserted and the drag in
 * progress. A press chooses the kind of drag, moves just update a preview, and the release hands
 * the result to the document. The document's signals then bring a new layout or a repaint.
 * Painting and hit testing share BandRect and ObjectRect, so what is drawn and what can be grabbed
 * stay in step.
 */
#include "FrxDesignCanvas.h"

#include "FrxDesignDocument.h"
#include "FrxChartModel.h"
#include "FrxCheckBox.h"
#include "FrxPrepared.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPaintEvent>

#include <cmath>
#include <functional>

namespace {

constexpr double kMargin = 20;      // around the page on the canvas
constexpr double kHandle = 6;       // the resize handle's size
constexpr double kEdge = 4;         // how near a band's lower edge counts as on it

// Rounds each axis to the nearest grid line by itself: 13 on a grid of 8 gives round(1.625) * 8 =
// 16. An axis whose step is zero or less is left as it is, which is how snapping is turned off.
QPointF SnapPoint(const QPointF& p, const QSizeF& grid)
{
    return QPointF(grid.width() > 0 ? std::round(p.x() / grid.width()) * grid.width() : p.x(),
                   grid.height() > 0 ? std::round(p.y() / grid.height()) * grid.height() : p.y());
}

// Walks a table's cells row by row with where each lies (columns give the widths, rows
// the heights), until `visit` returns true; a place without a cell is passed null.
void ForEachCell(TFrxObject* table, const QPointF& origin, const std::function<bool(const QRectF&, TFrxObject*)>& visit)
{
    // Rows and columns are both children of the table, so each loop skips the other kind. With
    // columns of 50 and 70 and a first row 20 high, the cells lie at x 0 and 50 from the origin,
    // and the next row starts at y 20.
    double y = origin.y();
    for (const auto& row : table->Children()) {
        if (row->ClassName() != QLatin1String("TfrxTableRow"))
            continue;
        double x = origin.x();
        size_t col = 0;
        for (const auto& c : table->Children()) {
            if (c->ClassName() != QLatin1String("TfrxTableColumn"))
                continue;
            // The column's number, counted over columns alone, is the index into the row's
            // children; a row with fewer children than columns yields null for the rest.
            TFrxObject* cell = col < row->Children().size() ? row->Children()[col].get() : nullptr;
            if (visit(QRectF(x, y, c->Width(), row->Height()), cell))
                return;
            x += c->Width();
            ++col;
        }
        y += row->Height();
    }
}

} // namespace

// Builds the text of a band's caption strip, such as "Ana Veri: Band1 (Orders)". A class missing
// from the table shows its class name, a data band adds its dataset and a group header its
// condition.
QString TFrxDesignCanvas::BandCaption(const TFrxBand* band)
{
    static const QHash<QString, QString> captions = {
        {QStringLiteral("TfrxReportTitle"), QStringLiteral("Rapor Başlığı")},
        {QStringLiteral("TfrxReportSummary"), QStringLiteral("Rapor Özeti")},
        {QStringLiteral("TfrxPageHeader"), QStringLiteral("Sayfa Başlığı")},
        {QStringLiteral("TfrxPageFooter"), QStringLiteral("Sayfa Altlığı")},
        {QStringLiteral("TfrxHeader"), QStringLiteral("Üst Bilgi")},
        {QStringLiteral("TfrxFooter"), QStringLiteral("Alt Bilgi")},
        {QStringLiteral("TfrxMasterData"), QStringLiteral("Ana Veri")},
        {QStringLiteral("TfrxDetailData"), QStringLiteral("Detay Veri")},
        {QStringLiteral("TfrxSubdetailData"), QStringLiteral("Alt Detay Veri")},
        {QStringLiteral("TfrxGroupHeader"), QStringLiteral("Grup Başlığı")},
        {QStringLiteral("TfrxGroupFooter"), QStringLiteral("Grup Altlığı")},
        {QStringLiteral("TfrxChild"), QStringLiteral("Alt Bant")},
        {QStringLiteral("TfrxColumnHeader"), QStringLiteral("Sütun Başlığı")},
        {QStringLiteral("TfrxColumnFooter"), QStringLiteral("Sütun Altlığı")},
        {QStringLiteral("TfrxOverlay"), QStringLiteral("Kaplama")},
    };
    QString text = captions.value(band->ClassName(), band->ClassName()) + QStringLiteral(": ") + band->Name();
    if (band->IsDataBand() && !band->DataSetName().isEmpty())
        text += QStringLiteral(" (%1)").arg(band->DataSetName());
    if (band->Kind() == TFrxBand::GroupHeader && !band->Condition().isEmpty())
        text += QStringLiteral(" [%1]").arg(band->Condition());
    return text;
}

TFrxDesignCanvas::TFrxDesignCanvas(TFrxDesignDocument* doc, QWidget* parent) : QWidget(parent), m_doc(doc)
{
    InstallAccessibility();
    setAccessibleName(QStringLiteral("Tasarım sayfası"));
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // Without tracking, move events arrive only while a button is held, and the cursor could not
    // change on hovering over a band's edge.
    setMouseTracking(true);
    // paintEvent fills just the paper; the grey around it comes from this automatic fill with the
    // palette's window colour.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC8, 0xC8, 0xC8));
    setPalette(pal);
    connect(doc, &TFrxDesignDocument::Changed, this, &TFrxDesignCanvas::Relayout);
    // A new selection changes no sizes, so a repaint is enough, while a changed document needs the
    // full layout.
    connect(doc, &TFrxDesignDocument::SelectionChanged, this, qOverload<>(&QWidget::update));
    Relayout();
}

void TFrxDesignCanvas::SetPageIndex(int index)
{
    m_pageIndex = index;
    Relayout();
}

// A class name arms insertion: the next left press on a band places such an object with these
// properties. An empty name ends it and brings back the arrow cursor.
void TFrxDesignCanvas::SetInsertClass(const QString& className, const QList<QPair<QString, QString>>& props)
{
    m_insertClass = className;
    m_insertProps = props;
    setCursor(className.isEmpty() ? Qt::ArrowCursor : Qt::CrossCursor);
}

// A zero size means no snapping. With the grid on, a dot-matrix page snaps to its character cells,
// whatever the value of the square grid.
QSizeF TFrxDesignCanvas::GridSize() const
{
    if (m_grid <= 0)
        return QSizeF(0, 0);
    const TFrxPage* page = CurrentPage();
    if (page && page->IsDotMatrix())
        return QSizeF(FrxGridMetrics().CharWidth, FrxGridMetrics().DesignLine);
    return QSizeF(m_grid, m_grid);
}

TFrxPage* TFrxDesignCanvas::CurrentPage() const
{
    return m_doc->Page(m_pageIndex);
}

QPointF TFrxDesignCanvas::PageOrigin() const
{
    return QPointF(kMargin, kMargin);
}

// Gives the band's place in widget coordinates: canvas margin, page margins in pixels, then the
// band's own offset. The width is the paper's less both side margins, so 210 mm paper with margins
// of 10 mm gives 190 mm; the band's own width plays no part.
QRectF TFrxDesignCanvas::BandRect(TFrxBand* band) const
{
    const TFrxPage* page = CurrentPage();
    if (!page)
        return QRectF();
    const QPointF o = PageOrigin() + QPointF(page->LeftMarginMm() * FrxPixelsPerMm, page->TopMarginMm() * FrxPixelsPerMm);
    const double width = (page->PaperWidthMm() - page->LeftMarginMm() - page->RightMarginMm()) * FrxPixelsPerMm;
    return QRectF(o.x() + band->Left(), o.y() + band->Top(), width, band->Height());
}

// Gives an object's place in widget coordinates. A band gives its own rectangle, and an object
// outside any band an empty one.
QRectF TFrxDesignCanvas::ObjectRect(TFrxObject* obj) const
{
    TFrxBand* band = m_doc->BandOf(obj);
    if (!band || band == obj)
        return band ? BandRect(band) : QRectF();
    QPointF at = BandRect(band).topLeft();
    // Objects inside other objects (table cells) lie relative to their holder.
    for (TFrxObject* p = obj->Parent(); p && p != band; p = p->Parent())
        at += QPointF(p->Left(), p->Top());
    double w = obj->Width(), h = obj->Height();
    // A table's size is the sum of its columns and rows, not its own width and height: columns of
    // 50 and 70 with two rows of 20 make 120 by 40.
    if (obj->ClassName() == QLatin1String("TfrxTableObject")) {
        w = h = 0;
        for (const auto& c : obj->Children()) {
            if (c->ClassName() == QLatin1String("TfrxTableColumn"))
                w += c->Width();
            else if (c->ClassName() == QLatin1String("TfrxTableRow"))
                h += c->Height();
        }
    }
    // The size is at least 1 by 1 because QRectF finds no point inside a rectangle without width
    // or height; a level line of height 0 could otherwise not be hit.
    return QRectF(at + QPointF(obj->Left(), obj->Top()), QSizeF(std::max(w, 1.0), std::max(h, 1.0)));
}

QSize TFrxDesignCanvas::sizeHint() const
{
    const TFrxPage* page = CurrentPage();
    if (!page)
        return QSize(400, 400);
    // The page is drawn longer than the paper when bands reach past it. BandRect already includes
    // the top margin, so it is taken off first: a band ending at y 1220 asks for 1220 - 20 + 40 =
    // 1240, and both margins are added at the end.
    double height = page->PaperHeightMm() * FrxPixelsPerMm;
    for (TFrxBand* b : m_doc->Bands(const_cast<TFrxPage*>(page)))
        height = std::max(height, BandRect(b).bottom() - kMargin + 40);
    return QSize(int(page->PaperWidthMm() * FrxPixelsPerMm + 2 * kMargin), int(height + 2 * kMargin));
}

// The minimum size follows the document, since a taller or lower band can lengthen the page. It
// runs on each document change and when another page is chosen.
void TFrxDesignCanvas::Relayout()
{
    setMinimumSize(sizeHint());
    update();
    TellChildrenChanged();
}

// Searches from the last band back, so where bands overlap the one painted on top wins. The zone
// reaches 4 pixels below the band, which lets its lower edge be grabbed from just underneath.
TFrxBand* TFrxDesignCanvas::BandAt(const QPointF& p) const
{
    const QList<TFrxBand*> bands = m_doc->Bands(CurrentPage());
    for (auto it = bands.rbegin(); it != bands.rend(); ++it)
        if (BandRect(*it).adjusted(0, 0, 0, kEdge).contains(p))
            return *it;
    return nullptr;
}

TFrxObject* TFrxDesignCanvas::ObjectAt(const QPointF& p) const
{
    TFrxBand* band = BandAt(p);
    if (!band)
        return nullptr;
    const auto& all = band->Children();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (ObjectRect(it->get()).adjusted(-2, -2, 2, 2).contains(p))
            return it->get();
    return nullptr;
}

void TFrxDesignCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    TFrxPage* page = CurrentPage();
    if (!page)
        return;
    // The paper's height comes from sizeHint rather than the page, so that it covers bands lying
    // past the paper's end.
    const QRectF paper(PageOrigin(), QSizeF(page->PaperWidthMm() * FrxPixelsPerMm, sizeHint().height() - 2 * kMargin));
    p.fillRect(paper, Qt::white);
    p.setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 0, Qt::DashLine));
    p.drawRect(paper.adjusted(page->LeftMarginMm() * FrxPixelsPerMm, page->TopMarginMm() * FrxPixelsPerMm,
                              -page->RightMarginMm() * FrxPixelsPerMm, -page->BottomMarginMm() * FrxPixelsPerMm));
    const QStringList selection = m_doc->Selection();
    // The move preview is an offset added while painting; the document keeps the old positions
    // until the release. It is not snapped, so the object can settle slightly away from where it
    // was shown.
    const QPointF moveBy = m_drag == TDrag::Move ? m_dragAt - m_pressAt : QPointF();
    for (TFrxBand* band : m_doc->Bands(page)) {
        QRectF br = BandRect(band);
        // The preview keeps the dragged band at least 1 pixel high even when the mouse goes above
        // its top.
        if (m_drag == TDrag::BandHeight && m_dragTarget == band->Name())
            br.setBottom(std::max(br.top() + 1, m_dragAt.y()));
        // The caption strip takes the 18 pixels above the band, outside BandRect; mousePressEvent
        // tests the same strip.
        p.fillRect(QRectF(br.left(), br.top() - 18, br.width(), 18), QColor(0xE8, 0xEC, 0xF4));
        p.setPen(selection.contains(band->Name()) ? QColor(0x20, 0x50, 0xC0) : QColor(0x60, 0x60, 0x60));
        p.drawText(QRectF(br.left() + 4, br.top() - 18, br.width() - 8, 18), Qt::AlignVCenter | Qt::AlignLeft,
                   BandCaption(band));
        // The grid: on a dot-matrix page its character grid, a faint rule under each
        // line and a dot where each character's cell begins; else the square grid.
        if (page->IsDotMatrix()) {
            const TFrxGridMetrics& g = FrxGridMetrics();
            p.setPen(QColor(0xE4, 0xE4, 0xEE));
            // The half pixel keeps a rule from being drawn on the band's lower edge when its
            // height is a whole number of lines, even if the repeated addition falls slightly
            // short.
            for (double y = br.top() + g.DesignLine; y < br.bottom() - 0.5; y += g.DesignLine)
                p.drawLine(QPointF(br.left(), y), QPointF(br.right(), y));
            p.setPen(QColor(0xC8, 0xC8, 0xD4));
            for (double y = br.top(); y < br.bottom() - 0.5; y += g.DesignLine)
                for (double x = br.left(); x < br.right(); x += g.CharWidth)
                    p.drawPoint(QPointF(x, y));
        } else if (m_grid >= 4) {
            // Dots mark every second grid step, so a grid of 4 shows them 8 pixels apart. A finer
            // grid draws none but still snaps.
            p.setPen(QColor(0xDD, 0xDD, 0xDD));
            for (double y = br.top(); y < br.bottom(); y += m_grid * 2)
                for (double x = br.left(); x < br.right(); x += m_grid * 2)
                    p.drawPoint(QPointF(x, y));
        }
        p.setPen(QPen(selection.contains(band->Name()) ? QColor(0x20, 0x50, 0xC0) : QColor(0x90, 0x90, 0x90), 0));
        p.drawRect(br);
        // Children are painted in their stored order, the later over the earlier, which ObjectAt
        // mirrors by searching backwards.
        for (const auto& child : band->Children()) {
            TFrxObject* obj = child.get();
            QRectF r = ObjectRect(obj);
            const bool selected = selection.contains(obj->Name());
            if (selected && m_drag == TDrag::Move)
                r.translate(moveBy);
            // A move shifts the whole selection, but a resize previews just the object whose
            // handle was grabbed, at no less than 1 by 1.
            if (selected && m_drag == TDrag::Resize && m_dragTarget == obj->Name())
                r.setBottomRight(QPointF(std::max(r.left() + 1, m_dragAt.x()), std::max(r.top() + 1, m_dragAt.y())));
            const QString cls = obj->ClassName();
            const QColor fill = FrxColorFromValue(obj->Prop(QStringLiteral("Color")));
            if (fill.isValid())
                p.fillRect(r, fill);
            p.setPen(QPen(QColor(0x30, 0x30, 0x30), 0));
            if (cls.contains(QLatin1String("Line"))) {
                // The line uses the object's raw width and height because the rectangle was raised
                // to at least 1 pixel: 100 by 0 has to come out level.
                p.drawLine(r.topLeft(), r.topLeft() + QPointF(obj->Width(), obj->Height()));
            } else if (cls.contains(QLatin1String("Shape"))) {
                p.drawRect(r);
            } else if (cls == QLatin1String("TfrxTableObject")) {
                // The table's grid with each cell's text.
                ForEachCell(obj, r.topLeft(), [&p](const QRectF& cellRect, TFrxObject* cell) {
                    p.drawRect(cellRect);
                    // The cast of a missing cell gives null, so an empty place still gets its
                    // frame but no text.
                    if (auto* memo = dynamic_cast<TFrxMemoView*>(cell))
                        p.drawText(cellRect.adjusted(2, 0, -2, 0), Qt::AlignVCenter, memo->Text());
                    return false;
                });
            } else if (cls == QLatin1String("TfrxCheckBoxView")) {
                // The box as printed with its Checked property; a bound box shows ticked.
                p.drawRect(r);
                const QImage mark = FrxCheckBoxMark(obj->BoolProp(QStringLiteral("Checked"), true),
                                                    obj->Prop(QStringLiteral("CheckStyle"), QStringLiteral("csCheck")),
                                                    obj->Prop(QStringLiteral("UncheckStyle"), QStringLiteral("usEmpty")),
                                                    FrxColorFromValue(obj->Prop(QStringLiteral("CheckColor"), QStringLiteral("0")), Qt::black),
                                                    r.size());
                if (!mark.isNull())
                    p.drawImage(r, mark);
            } else if (auto* pic = dynamic_cast<TFrxPictureView*>(obj)) {
                const QImage img = pic->Picture();
                if (!img.isNull())
                    p.drawImage(r, img);
                p.setPen(QPen(QColor(0x90, 0x90, 0x90), 0, Qt::DotLine));
                p.drawRect(r);
                if (img.isNull())
                    p.drawText(r, Qt::AlignCenter, QStringLiteral("Resim"));
            } else {
                p.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 0, Qt::DotLine));
                p.drawRect(r);
                p.setPen(FrxColorFromValue(obj->Prop(QStringLiteral("Font.Color")), Qt::black));
                QFont f = font();
                // The height may be negative, so its size alone counts: the default -13 gives 13
                // pixels. Anything under 6 is drawn at 6 to stay visible.
                const double h = obj->NumProp(QStringLiteral("Font.Height"), -13);
                f.setPixelSize(std::max(6, int(std::abs(h))));
                // Bold is the lowest bit of the style number, so 1 and 3 are bold and 2 is not.
                f.setBold(int(obj->NumProp(QStringLiteral("Font.Style"))) & 1);
                if (obj->HasProp(QStringLiteral("Font.Name")))
                    f.setFamily(obj->Prop(QStringLiteral("Font.Name")));
                p.setFont(f);
                QString text;
                if (auto* memo = dynamic_cast<TFrxMemoView*>(obj))
                    text = memo->Text();
                else if (cls == QLatin1String("TfrxChartView"))
                    text = QStringLiteral("Grafik %1: %2").arg(obj->Name(), FrxReadChartModel(*obj).Title.section(QLatin1Char('\n'), 0, 0));
                else
                    text = cls.mid(4) + QLatin1Char(' ') + obj->Name();
                p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::TextWordWrap, text);
                // The widget's font is put back, or the next band's caption would be drawn in this
                // object's font.
                p.setFont(font());
            }
            if (selected) {
                p.setPen(QPen(QColor(0x20, 0x50, 0xC0), 0, Qt::DashLine));
                p.drawRect(r.adjusted(-1, -1, 1, 1));
                // The handle is a 6 pixel square centred on the lower right corner; the area that
                // takes a press is twice as wide.
                p.fillRect(QRectF(r.bottomRight() - QPointF(kHandle / 2, kHandle / 2), QSizeF(kHandle, kHandle)),
                           QColor(0x20, 0x50, 0xC0));
            }
        }
    }
    if (m_drag == TDrag::Frame) {
        p.setPen(QPen(QColor(0x20, 0x50, 0xC0), 0, Qt::DashLine));
        p.drawRect(QRectF(m_pressAt, m_dragAt).normalized());
    }
}

// Tries the possible targets in a fixed order: a waiting insertion, a resize handle, an object, a
// band's lower edge, the band itself, a caption strip. The first that fits decides the selection
// and the kind of drag.
void TFrxDesignCanvas::mousePressEvent(QMouseEvent* e)
{
    setFocus();
    if (e->button() != Qt::LeftButton)
        return;
    const QPointF at = e->position();
    m_pressAt = m_dragAt = at;
    TFrxBand* band = BandAt(at);
    // While a class waits to be inserted, no press selects or drags. A press outside the bands
    // does nothing and leaves the insertion armed.
    if (!m_insertClass.isEmpty()) {
        if (band) {
            const QPointF local = at - BandRect(band).topLeft();
            const QSizeF g = GridSize();
            const bool line = m_insertClass.contains(QLatin1String("Line"));
            const bool dotMatrix = CurrentPage() && CurrentPage()->IsDotMatrix();
            const double height = line ? 0 : dotMatrix ? FrxGridMetrics().DesignLine : 20;
            const bool table = m_insertClass == QLatin1String("TfrxTableObject");
            // A chart or a map needs room to show anything.
            const bool picture = m_insertClass == QLatin1String("TfrxChartView") || m_insertClass == QLatin1String("TfrxMapView");
            // A chart or map starts at 360 by 220, a table at 300 by 40 and a line at 100 by 0.
            // Anything else gets 96 by 20, or one design line of height on a dot-matrix page.
            const QSizeF size = picture ? QSizeF(360, 220) : QSizeF(table ? 300 : line ? 100 : 96, table ? 40 : height);
            // The position is taken relative to the band before snapping, so the grid starts at
            // the band's corner; the starting size is not snapped.
            m_doc->AddObject(band->Name(), m_insertClass, QRectF(SnapPoint(local, g), size), m_insertProps);
            SetInsertClass(QString());
            emit ObjectPlaced();
        }
        return;
    }
    const QStringList selection = m_doc->Selection();
    // The resize handle of a selected object first.
    for (TFrxObject* o : m_doc->SelectedObjects())
        if (!o->IsBand()
            && QRectF(ObjectRect(o).bottomRight() - QPointF(kHandle, kHandle), QSizeF(2 * kHandle, 2 * kHandle)).contains(at)) {
            // The area tested is 12 by 12 around the corner: for a corner at (100, 50) it runs
            // from 94 to 106 across. It is tried before ObjectAt, as half of it lies outside the
            // object.
            m_drag = TDrag::Resize;
            m_dragTarget = o->Name();
            return;
        }
    if (TFrxObject* obj = ObjectAt(at)) {
        // Shift adds the object to the selection or takes it out, and starts no drag.
        if (e->modifiers() & Qt::ShiftModifier) {
            QStringList s = selection;
            if (s.contains(obj->Name()))
                s.removeAll(obj->Name());
            else
                s << obj->Name();
            m_doc->SetSelection(s);
        } else {
            // Pressing an object that is already selected keeps the selection, so that a group can
            // be dragged together.
            if (!selection.contains(obj->Name()))
                m_doc->SetSelection({obj->Name()});
            m_drag = TDrag::Move;
        }
        return;
    }
    // The edge is grabbed within 4 pixels above or below it. Objects were tried earlier, so one
    // lying on the edge takes the press.
    if (band && std::abs(at.y() - BandRect(band).bottom()) <= kEdge) {
        m_drag = TDrag::BandHeight;
        m_dragTarget = band->Name();
        m_doc->SetSelection({band->Name()});
        return;
    }
    if (band) {
        // The band is selected at once, and a selection frame starts with it. A plain click keeps
        // this selection because the release ignores a tiny frame.
        m_doc->SetSelection({band->Name()});
        m_drag = TDrag::Frame;
        return;
    }
    // A band's caption selects the band.
    for (TFrxBand* b : m_doc->Bands(CurrentPage()))
        if (QRectF(BandRect(b).left(), BandRect(b).top() - 18, BandRect(b).width(), 18).contains(at)) {
            m_doc->SetSelection({b->Name()});
            return;
        }
    m_doc->SetSelection({});
}

void TFrxDesignCanvas::mouseMoveEvent(QMouseEvent* e)
{
    // With no drag going on, the cursor shows what a press would do, using the same edge distance
    // as mousePressEvent and giving way to objects in the same manner.
    if (m_drag == TDrag::None) {
        TFrxBand* band = BandAt(e->position());
        setCursor(!m_insertClass.isEmpty() ? Qt::CrossCursor
                  : band && std::abs(e->position().y() - BandRect(band).bottom()) <= kEdge && !ObjectAt(e->position())
                      ? Qt::SizeVerCursor
                      : Qt::ArrowCursor);
        return;
    }
    // During a drag just the point is recorded; paintEvent draws the preview from it, and the
    // document stays unchanged until the release.
    m_dragAt = e->position();
    update();
}

void TFrxDesignCanvas::mouseReleaseEvent(QMouseEvent* e)
{
    // The drag is cleared before the document is edited, because a repaint set off by the edit
    // would otherwise add the preview offset to geometry that has already moved.
    const TDrag drag = m_drag;
    m_drag = TDrag::None;
    m_dragAt = e->position();
    const QPointF d = m_dragAt - m_pressAt;
    try {
        switch (drag) {
        case TDrag::Move:
            // A shift of less than 1 pixel on both axes counts as a click and leaves the document
            // alone.
            if (std::abs(d.x()) >= 1 || std::abs(d.y()) >= 1)
                m_doc->MoveSelection(d.x(), d.y(), GridSize().width(), GridSize().height());
            break;
        case TDrag::Resize:
            // The target is kept by name and looked up again, so one that no longer exists is
            // passed over. The drag distance is added to the old size: 96 by 20 dragged by (10, 5)
            // becomes 106 by 25.
            if (TFrxObject* o = m_doc->Object(m_dragTarget))
                m_doc->SetGeometry(m_dragTarget, QRectF(o->Left(), o->Top(), o->Width() + d.x(), o->Height() + d.y()), 0);
            break;
        case TDrag::BandHeight:
            if (TFrxBand* b = m_doc->Band(m_dragTarget)) {
                // The new height is snapped, not the distance: a height of 50 dragged by 13 on a
                // grid of 8 gives 63, which rounds to 64.
                const double h = b->Height() + d.y();
                m_doc->SetBandHeight(m_dragTarget, SnapPoint(QPointF(0, h), GridSize()).y());
            }
            break;
        case TDrag::Frame: {
            const QRectF frame = QRectF(m_pressAt, m_dragAt).normalized();
            // A frame under 3 pixels both ways is a click and keeps the band selected by the
            // press; one of 2 by 40 still counts as a frame.
            if (frame.width() < 3 && frame.height() < 3)
                break;
            QStringList names;
            for (TFrxBand* b : m_doc->Bands(CurrentPage()))
                for (const auto& o : b->Children())
                    if (frame.intersects(ObjectRect(o.get())))
                        names << o->Name();
            m_doc->SetSelection(names);
            break;
        }
        case TDrag::None: break;
        }
    } catch (const EFrxError&) {
    }
    // The repaint clears the preview even when the document was left unchanged and sends no
    // signal.
    update();
}

// Finds the cell under the point in the same walk that paints the cells, or null where there is
// none. The walk stops at the first hit, and since QRectF counts its edges as inside, a point on a
// shared border goes to the earlier cell.
TFrxObject* TFrxDesignCanvas::TableCellAt(TFrxObject* table, const QPointF& p) const
{
    TFrxObject* found = nullptr;
    ForEachCell(table, ObjectRect(table).topLeft(), [&](const QRectF& cellRect, TFrxObject* cell) {
        found = cellRect.contains(p) ? cell : nullptr;
        return cellRect.contains(p);
    });
    return found;
}

void TFrxDesignCanvas::mouseDoubleClickEvent(QMouseEvent* e)
{
    TFrxObject* obj = ObjectAt(e->position());
    // ObjectAt stops at the table, so the cell under the mouse takes its place and is selected and
    // edited as an object of its own.
    if (obj && obj->ClassName() == QLatin1String("TfrxTableObject"))
        obj = TableCellAt(obj, e->position());
    if (obj && (obj->ClassName() == QLatin1String("TfrxChartView") || obj->ClassName() == QLatin1String("TfrxMapView"))) {
        m_doc->SetSelection({obj->Name()});
        emit ContentEditRequested();
        return;
    }
    // The cast also gives null when nothing was hit, so this covers both an empty spot and an
    // object without text.
    if (!dynamic_cast<TFrxMemoView*>(obj))
        return;
    // The selection is set before the signal, so a receiver that looks at it finds the object that
    // was double-clicked.
    m_doc->SetSelection({obj->Name()});
    emit TextEditRequested();
}

void TFrxDesignCanvas::keyPressEvent(QKeyEvent* e)
{
    double dx = 0, dy = 0;
    switch (e->key()) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    case Qt::Key_Escape:
        SetInsertClass(QString());
        m_doc->SetSelection({});
        return;
    // Other keys go to the base class, which leaves them unaccepted so that a parent widget can
    // have them.
    default: QWidget::keyPressEvent(e); return;
    }
    // Ctrl steps by the grid, Shift resizes.
    const bool byGrid = (e->modifiers() & Qt::ControlModifier) && m_grid > 0;
    // The two steps are kept apart because a dot-matrix grid differs across and down. On a square
    // grid of 8, Ctrl+Right moves by 8 and Ctrl+Shift+Right widens by 8; without Ctrl the step is
    // 1.
    const double sx = byGrid ? GridSize().width() : 1, sy = byGrid ? GridSize().height() : 1;
    if (e->modifiers() & Qt::ShiftModifier)
        m_doc->ResizeSelection(dx * sx, dy * sy);
    else
        m_doc->MoveSelection(dx * sx, dy * sy);
}

void TFrxDesignCanvas::dragEnterEvent(QDragEnterEvent* e)
{
    // Just the data format is checked on entering; whether there is a band underneath changes with
    // the position, so dragMoveEvent tests it.
    if (e->mimeData()->hasFormat(QLatin1String(FieldMime())))
        e->acceptProposedAction();
}

void TFrxDesignCanvas::dragMoveEvent(QDragMoveEvent* e)
{
    if (e->mimeData()->hasFormat(QLatin1String(FieldMime())) && BandAt(e->position()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TFrxDesignCanvas::dropEvent(QDropEvent* e)
{
    TFrxBand* band = BandAt(e->position());
    // The dragged data is UTF-8 text of two parts with a tab between them. Any other number of
    // parts is dropped without accepting the event.
    const QStringList parts = QString::fromUtf8(e->mimeData()->data(QLatin1String(FieldMime()))).split(QLatin1Char('\t'));
    if (!band || parts.size() != 2)
        return;
    // As with an insertion, snapping works on the distance from the band's corner, not on the page
    // position.
    const QPointF local = SnapPoint(e->position() - BandRect(band).topLeft(), GridSize());
    m_doc->DropField(band->Name(), parts[0], parts[1], local);
    e->acceptProposedAction();
}
