/*
 * Shows a prepared report one page at a time and wraps that view in a dialog with output buttons.
 * Navigation, zoom and outline clicks end in GoToPage or SetZoom, which change the page number or
 * the zoom and then call Refresh. Refresh alone points the page view at its page, resizes it and
 * brings the controls into line, so a new way of changing that state must end there too. The page
 * view keeps no state but its page pointer: it reads zoom and highlight from its owner when it
 * paints. Page and highlight positions stay in layout pixels and are scaled only for painting and
 * scrolling.
 */
#include "FrxPreview.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The ends of kZoomSteps as factors. SetZoom clamps to them, so page width and whole page stop
// here as well.
constexpr double kMinZoom = 0.25, kMaxZoom = 2.0;
constexpr double kDesk = 10;   // the grey margin round the paper, screen pixels
const QList<int> kZoomSteps = {25, 50, 75, 100, 125, 150, 200};
// Where an outline item keeps its 1-based page and its top in layout pixels; FillOutline writes
// them and OutlineChosen reads them back.
enum { kPageRole = Qt::UserRole, kTopRole };
}

// One page drawn at the zoom, on a grey desk.
class TFrxPreview::TPageView : public QWidget {
public:
    explicit TPageView(TFrxPreview* owner) : QWidget(owner), m_owner(owner) {}
    // Points into the owner's m_pages, so it is valid only while that list is held; Refresh must
    // set it again after the list changes.
    const TFrxPreparedPage* Page = nullptr;

    QSize sizeHint() const override
    {
        if (!Page)
            return QSize(100, 100);
        // The paper at the zoom plus the desk on both sides: a page 800 wide at 1.5 takes 1200 +
        // 20 = 1220 screen pixels.
        return QSize(int(Page->WidthPx() * m_owner->m_zoom + 2 * kDesk), int(Page->HeightPx() * m_owner->m_zoom + 2 * kDesk));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        if (!Page)
            return;
        const double z = m_owner->m_zoom;
        const QRectF paper(kDesk, kDesk, Page->WidthPx() * z, Page->HeightPx() * z);
        p.fillRect(paper, Qt::white);
        // Translate before scale: the desk margin is in screen pixels and must not grow with the
        // zoom. From here on, drawing is in layout pixels.
        p.translate(paper.topLeft());
        p.scale(z, z);
        FrxPaintPage(p, *Page);
        // The text found, marked over the page.
        if (m_owner->m_highlightPage == m_owner->m_pageNo && !m_owner->m_highlight.isNull()) {
            const QRectF mark = m_owner->m_highlight.adjusted(-1, -1, 1, 1);
            p.fillRect(mark, QColor(255, 210, 0, 110));
            // The pen is scaled by z like everything else, so 2 / z keeps the outline two screen
            // pixels wide at every zoom.
            p.setPen(QPen(QColor(230, 120, 0), 2 / z));
            p.drawRect(mark);
        }
    }

private:
    TFrxPreview* m_owner;
};

TFrxPreview::TFrxPreview(QWidget* parent) : QWidget(parent)
{
    auto* bar = new QHBoxLayout;
    auto button = [&](const QString& text, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        bar->addWidget(b);
        return b;
    };
    m_first = button(QStringLiteral("|<"), QStringLiteral("İlk sayfa"));
    m_prior = button(QStringLiteral("<"), QStringLiteral("Önceki sayfa"));
    m_pageBox = new QSpinBox(this);
    m_pageBox->setMinimum(1);
    bar->addWidget(m_pageBox);
    m_ofLabel = new QLabel(this);
    bar->addWidget(m_ofLabel);
    m_next = button(QStringLiteral(">"), QStringLiteral("Sonraki sayfa"));
    m_last = button(QStringLiteral(">|"), QStringLiteral("Son sayfa"));
    m_zoomBox = new QComboBox(this);
    for (int z : kZoomSteps)
        m_zoomBox->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    // Negative data marks the two choices that depend on the page and the window; ZoomChosen tells
    // them from the real factors by it.
    m_zoomBox->addItem(QStringLiteral("Sayfa Genişliği"), -1.0);
    m_zoomBox->addItem(QStringLiteral("Tam Sayfa"), -2.0);
    m_zoomBox->setCurrentIndex(int(kZoomSteps.indexOf(100)));
    m_zoomBox->setToolTip(QStringLiteral("Yakınlaştırma"));
    bar->addWidget(m_zoomBox);
    m_zoomOut = button(QStringLiteral("-"), QStringLiteral("Küçült"));
    m_zoomIn = button(QStringLiteral("+"), QStringLiteral("Büyüt"));
    bar->addStretch();

    m_view = new TPageView(this);
    m_view->setAccessibleName(QStringLiteral("Sayfa"));
    m_scroll = new QScrollArea(this);
    // The scroll area does not resize its widget by default, so the view keeps the size Refresh
    // gives it and scroll bars appear when it is larger.
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);

    // The outline: an entry per band printed with an outline text, groups nested.
    m_outline = new QTreeWidget(this);
    m_outline->setObjectName(QStringLiteral("trvOutline"));
    m_outline->setHeaderLabel(QStringLiteral("Ana Hat"));
    m_outline->setAccessibleName(QStringLiteral("Ana Hat"));
    m_outline->hide();
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(m_outline);
    split->addWidget(m_scroll);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 680});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(split, 1);

    connect(m_first, &QToolButton::clicked, this, &TFrxPreview::First);
    connect(m_prior, &QToolButton::clicked, this, &TFrxPreview::Prior);
    connect(m_next, &QToolButton::clicked, this, &TFrxPreview::Next);
    connect(m_last, &QToolButton::clicked, this, &TFrxPreview::Last);
    connect(m_pageBox, &QSpinBox::valueChanged, this, &TFrxPreview::GoToPage);
    // activated fires on the user's choice only, so Refresh can set the index without coming back
    // here. It also fires when the same entry is chosen again, which refits the page after the
    // window was resized.
    connect(m_zoomBox, &QComboBox::activated, this, &TFrxPreview::ZoomChosen);
    connect(m_zoomOut, &QToolButton::clicked, this, &TFrxPreview::ZoomOut);
    connect(m_zoomIn, &QToolButton::clicked, this, &TFrxPreview::ZoomIn);
    connect(m_outline, &QTreeWidget::itemClicked, this, &TFrxPreview::OutlineChosen);
    connect(m_outline, &QTreeWidget::itemActivated, this, &TFrxPreview::OutlineChosen);
    // Comes last because it touches the view and nearly every control made above.
    Refresh();
}

void TFrxPreview::SetPages(std::shared_ptr<const TFrxPreparedPages> pages)
{
    // This may free the old pages while the view still points into them, so Refresh has to run
    // before control returns to the event loop. The highlight goes too, as it belonged to the old
    // pages. PageChanged is not emitted here.
    m_pages = std::move(pages);
    m_pageNo = PageCount() > 0 ? 1 : 0;
    m_highlightPage = 0;
    m_highlight = QRectF();
    FillOutline();
    Refresh();
}

void TFrxPreview::FillOutline()
{
    m_outline->clear();
    // The entries in print order; each goes under the last one of a smaller depth.
    QList<QTreeWidgetItem*> open;   // the last item of each depth
    for (int page = 1; page <= PageCount(); ++page)
        for (const TFrxOutlineEntry& e : (*m_pages)[size_t(page - 1)].Outline) {
            // An entry can be at most one level below the one before it, so a level that skips is
            // pulled up: 0 then 2 becomes 0 then 1. The resize then only drops deeper items and
            // never adds null ones. As `open` lives across pages, rows continued on the next page
            // stay under their group.
            const int level = qBound(0, e.Level, int(open.size()));
            open.resize(level);
            auto* item = open.isEmpty() ? new QTreeWidgetItem(m_outline) : new QTreeWidgetItem(open.back());
            item->setText(0, e.Text);
            item->setData(0, kPageRole, page);
            item->setData(0, kTopRole, e.Top);
            open << item;
        }
    m_outline->setVisible(m_outline->topLevelItemCount() > 0);
}

void TFrxPreview::OutlineChosen(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // The page first: changing it resizes the view, and with it the range the scroll bars accept.
    GoToPage(item->data(0, kPageRole).toInt());
    ScrollTo(item->data(0, kTopRole).toDouble());
}

void TFrxPreview::ScrollTo(double top, double left)
{
    m_scroll->verticalScrollBar()->setValue(int(top * m_zoom));
    // A negative left, the default, keeps the horizontal position.
    if (left >= 0)
        m_scroll->horizontalScrollBar()->setValue(int(left * m_zoom));
}

void TFrxPreview::SetHighlight(int pageNo, const QRectF& rect)
{
    m_highlightPage = rect.isNull() ? 0 : pageNo;
    m_highlight = rect;
    if (m_highlightPage > 0) {
        // Before scrolling, since the new page may have another size. When the page is already
        // shown, GoToPage returns without a repaint, hence the update at the end.
        GoToPage(pageNo);
        const QRectF shown(kDesk + rect.left() * m_zoom, kDesk + rect.top() * m_zoom, rect.width() * m_zoom, rect.height() * m_zoom);
        // Centre plus half the size plus 20 asks for the whole mark with some room round it: a
        // mark 100 screen pixels wide centred at 260 asks for 190 to 330.
        m_scroll->ensureVisible(int(shown.center().x()), int(shown.center().y()), int(shown.width() / 2) + 20,
                                int(shown.height() / 2) + 20);
    }
    m_view->update();
}

void TFrxPreview::ZoomIn()
{
    for (int z : kZoomSteps)
        if (z / 100.0 > m_zoom + 0.001) {
            SetZoom(z / 100.0);
            return;
        }
}

void TFrxPreview::ZoomOut()
{
    for (qsizetype i = kZoomSteps.size() - 1; i >= 0; --i)
        if (kZoomSteps[i] / 100.0 < m_zoom - 0.001) {
            SetZoom(kZoomSteps[i] / 100.0);
            return;
        }
}

int TFrxPreview::PageCount() const
{
    return m_pages ? int(m_pages->size()) : 0;
}

void TFrxPreview::First() { GoToPage(1); }
void TFrxPreview::Prior() { GoToPage(m_pageNo - 1); }
void TFrxPreview::Next() { GoToPage(m_pageNo + 1); }
void TFrxPreview::Last() { GoToPage(PageCount()); }

void TFrxPreview::GoToPage(int pageNo)
{
    if (PageCount() == 0)
        return;
    // Lets Prior and Next pass a number one off the end: Prior on page 1 asks for 0, gets 1 and
    // changes nothing.
    pageNo = qBound(1, pageNo, PageCount());
    if (pageNo == m_pageNo)
        return;
    m_pageNo = pageNo;
    Refresh();
    emit PageChanged(m_pageNo);
}

void TFrxPreview::SetZoom(double zoom)
{
    m_zoom = qBound(kMinZoom, zoom, kMaxZoom);
    Refresh();
}

void TFrxPreview::ZoomPageWidth()
{
    if (m_pageNo == 0)
        return;
    const double w = (*m_pages)[size_t(m_pageNo - 1)].WidthPx();
    // Leaves out the desk on both sides and 4 pixels to spare: a viewport 824 wide and a page 800
    // wide give 1.0.
    SetZoom((m_scroll->viewport()->width() - 2 * kDesk - 4) / w);
}

void TFrxPreview::ZoomWholePage()
{
    if (m_pageNo == 0)
        return;
    const TFrxPreparedPage& p = (*m_pages)[size_t(m_pageNo - 1)];
    // The smaller ratio wins, so that both the width and the height fit.
    SetZoom(qMin((m_scroll->viewport()->width() - 2 * kDesk - 4) / p.WidthPx(),
                 (m_scroll->viewport()->height() - 2 * kDesk - 4) / p.HeightPx()));
}

void TFrxPreview::ZoomChosen(int index)
{
    const double z = m_zoomBox->itemData(index).toDouble();
    if (z == -1.0)
        ZoomPageWidth();
    else if (z == -2.0)
        ZoomWholePage();
    else
        SetZoom(z);
}

void TFrxPreview::Refresh()
{
    const int n = PageCount();
    m_view->Page = m_pageNo > 0 ? &(*m_pages)[size_t(m_pageNo - 1)] : nullptr;
    m_view->resize(m_view->sizeHint());
    m_view->update();
    // Without the block, setMaximum could turn the page: with 5 in the box and a new report of 3
    // pages, it would cut the value to 3 and its signal would call GoToPage(3).
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setMaximum(qMax(1, n));
    m_pageBox->setValue(qMax(1, m_pageNo));
    m_pageBox->setEnabled(n > 0);
    m_ofLabel->setText(QStringLiteral("/ %1").arg(n));
    m_first->setEnabled(m_pageNo > 1);
    m_prior->setEnabled(m_pageNo > 1);
    m_next->setEnabled(m_pageNo < n);
    m_last->setEnabled(m_pageNo < n);
    m_zoomOut->setEnabled(m_zoom > kZoomSteps.front() / 100.0 + 0.001);
    m_zoomIn->setEnabled(m_zoom < kZoomSteps.back() / 100.0 - 0.001);
    // The zoom box shows the zoom in use where it is one of its steps.
    const int step = m_zoomBox->findData(m_zoom);
    // A fitted zoom between the steps is not found, and the box keeps the entry it shows.
    if (step >= 0)
        m_zoomBox->setCurrentIndex(step);
}

TFrxPreviewDialog::TFrxPreviewDialog(std::shared_ptr<const TFrxPreparedPages> pages, const QString& title, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    // Copied before the move below. The dialog prints, exports and searches the same list the
    // preview shows.
    m_pages = pages;
    m_title = title;
    m_preview = new TFrxPreview(this);
    m_preview->SetPages(std::move(pages));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    AddOutputActions(layout);
    layout->addWidget(m_preview);
    // As tall as a page wants, within the screen it opens on.
    QSize size(900, 1000);
    if (const QScreen* s = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(s->availableGeometry().size() * 0.95);
    resize(size);
}
