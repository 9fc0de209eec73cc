#include "FrxPreview.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr double kMinZoom = 0.25, kMaxZoom = 2.0;
}

// One page drawn at the zoom, on a grey desk.
class TFrxPreview::TPageView : public QWidget {
public:
    explicit TPageView(TFrxPreview* owner) : QWidget(owner), m_owner(owner) {}
    const TFrxPreparedPage* Page = nullptr;

    QSize sizeHint() const override
    {
        if (!Page)
            return QSize(100, 100);
        return QSize(int(Page->WidthPx() * m_owner->m_zoom) + 20, int(Page->HeightPx() * m_owner->m_zoom) + 20);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        if (!Page)
            return;
        const double z = m_owner->m_zoom;
        const QRectF paper(10, 10, Page->WidthPx() * z, Page->HeightPx() * z);
        p.fillRect(paper, Qt::white);
        p.translate(paper.topLeft());
        p.scale(z, z);
        FrxPaintPage(p, *Page);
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
    for (int z : {25, 50, 75, 100, 150, 200})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    m_zoomBox->addItem(QStringLiteral("Sayfa genişliği"), -1.0);
    m_zoomBox->addItem(QStringLiteral("Tüm sayfa"), -2.0);
    m_zoomBox->setCurrentIndex(3);
    bar->addWidget(m_zoomBox);
    bar->addStretch();

    m_view = new TPageView(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);

    connect(m_first, &QToolButton::clicked, this, &TFrxPreview::First);
    connect(m_prior, &QToolButton::clicked, this, &TFrxPreview::Prior);
    connect(m_next, &QToolButton::clicked, this, &TFrxPreview::Next);
    connect(m_last, &QToolButton::clicked, this, &TFrxPreview::Last);
    connect(m_pageBox, &QSpinBox::valueChanged, this, &TFrxPreview::GoToPage);
    connect(m_zoomBox, &QComboBox::activated, this, &TFrxPreview::ZoomChosen);
    Refresh();
}

void TFrxPreview::SetPages(std::shared_ptr<const TFrxPreparedPages> pages)
{
    m_pages = std::move(pages);
    m_pageNo = PageCount() > 0 ? 1 : 0;
    Refresh();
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
    const double w = (*m_pages)[size_t(m_pageNo - 1)].WidthPx() + 20;
    SetZoom((m_scroll->viewport()->width() - 4) / w);
}

void TFrxPreview::ZoomWholePage()
{
    if (m_pageNo == 0)
        return;
    const TFrxPreparedPage& p = (*m_pages)[size_t(m_pageNo - 1)];
    SetZoom(qMin((m_scroll->viewport()->width() - 4) / (p.WidthPx() + 20), (m_scroll->viewport()->height() - 4) / (p.HeightPx() + 20)));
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
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setMaximum(qMax(1, n));
    m_pageBox->setValue(qMax(1, m_pageNo));
    m_pageBox->setEnabled(n > 0);
    m_ofLabel->setText(QStringLiteral("/ %1").arg(n));
    m_first->setEnabled(m_pageNo > 1);
    m_prior->setEnabled(m_pageNo > 1);
    m_next->setEnabled(m_pageNo < n);
    m_last->setEnabled(m_pageNo < n);
}

TFrxPreviewDialog::TFrxPreviewDialog(std::shared_ptr<const TFrxPreparedPages> pages, const QString& title, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    m_pages = pages;
    m_title = title;
    m_preview = new TFrxPreview(this);
    m_preview->SetPages(std::move(pages));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    AddOutputActions(layout);
    layout->addWidget(m_preview);
    resize(900, 1000);
}
