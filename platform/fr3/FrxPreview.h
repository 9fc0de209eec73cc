#pragma once
// The preview of a prepared report: the pages one at a time with first / prior /
// next / last, a page number to go to, and zoom (25-200 %, page width, whole page).
#include "FrxPrepared.h"

#include <QDialog>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;

class TFrxPreview : public QWidget {
    Q_OBJECT
public:
    explicit TFrxPreview(QWidget* parent = nullptr);
    void SetPages(std::shared_ptr<const TFrxPreparedPages> pages);

    int PageCount() const;
    int PageNo() const { return m_pageNo; }     // 1-based; 0 when there are no pages
    double Zoom() const { return m_zoom; }      // 1.0 = 100 %

public slots:
    void First();
    void Prior();
    void Next();
    void Last();
    void GoToPage(int pageNo);
    void SetZoom(double zoom);
    void ZoomPageWidth();
    void ZoomWholePage();

signals:
    void PageChanged(int pageNo);

private:
    class TPageView;
    void Refresh();
    void ZoomChosen(int index);

    std::shared_ptr<const TFrxPreparedPages> m_pages;
    int m_pageNo = 0;
    double m_zoom = 1.0;
    QScrollArea* m_scroll;
    TPageView* m_view;
    QToolButton *m_first, *m_prior, *m_next, *m_last;
    QSpinBox* m_pageBox;
    QLabel* m_ofLabel;
    QComboBox* m_zoomBox;
};

class TFrxPreviewDialog : public QDialog {
    Q_OBJECT
public:
    TFrxPreviewDialog(std::shared_ptr<const TFrxPreparedPages> pages, const QString& title, QWidget* parent = nullptr);
    TFrxPreview* Preview() const { return m_preview; }

private:
    TFrxPreview* m_preview;
};
