#pragma once
// The preview of a prepared report: the pages one at a time with first / prior /
// next / last, a page number to go to, zoom (25-200 %, page width, whole page, smaller,
// larger), the report's outline beside the page where it has one, and a found text
// highlighted on its page.
#include "FrxExportFormats.h"
#include "FrxPrepared.h"

#include <QDialog>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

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
    void ZoomIn();    // to the next step of the zoom box
    void ZoomOut();
    // Marks a rectangle (layout pixels) of a page, goes to that page and scrolls it
    // into view; a null rectangle takes the mark away.
    void SetHighlight(int pageNo, const QRectF& rect);

public:
    QRectF Highlight() const { return m_highlight; }
    int HighlightPage() const { return m_highlightPage; }
    // The outline pane; hidden when the report has no outline.
    QTreeWidget* Outline() const { return m_outline; }

signals:
    void PageChanged(int pageNo);

private:
    class TPageView;
    void Refresh();
    void ZoomChosen(int index);
    void FillOutline();
    void OutlineChosen(QTreeWidgetItem* item);
    void ScrollTo(double top, double left = -1);

    std::shared_ptr<const TFrxPreparedPages> m_pages;
    int m_pageNo = 0;
    double m_zoom = 1.0;
    QScrollArea* m_scroll;
    TPageView* m_view;
    QToolButton *m_first, *m_prior, *m_next, *m_last;
    QSpinBox* m_pageBox;
    QLabel* m_ofLabel;
    QComboBox* m_zoomBox;
    QToolButton *m_zoomOut, *m_zoomIn;
    QTreeWidget* m_outline;
    int m_highlightPage = 0;
    QRectF m_highlight;
};

class TFrxPreviewDialog : public QDialog {
    Q_OBJECT
public:
    TFrxPreviewDialog(std::shared_ptr<const TFrxPreparedPages> pages, const QString& title, QWidget* parent = nullptr);
    TFrxPreview* Preview() const { return m_preview; }

    // --- output of the pages shown (FrxPreviewActions.cpp) --------------------------
    struct TPrintChoice {
        QString Printer;                 // a CUPS queue; "" the default one
        int Copies = 1;
        TFrxPageRange Range = TFrxPageRange::All();
    };
    // Asks where and how to print; false when cancelled. Default: the program's own
    // printer chooser (queues, copies, page range).
    std::function<bool(TPrintChoice& choice)> AskPrint;
    // Asks the export's choices (pages and what the format offers) before its file;
    // false when cancelled. Default: the format's options window.
    std::function<bool(TFrxExportKind kind, TFrxPageRange& range, TFrxExportOptions& options)> AskExportOptions;
    // Asks for the file to export to; empty when cancelled. Default: a save dialog.
    std::function<QString(const TFrxExportFormat& format, const QString& suggested)> AskExportFile;
    // Sends the file written for mailing (a PDF of every page); the mail button shows
    // only where the owner sets it.
    std::function<void(const QString& file, const QString& subject)> SendMail;

    void PrintPages(const TPrintChoice& choice);
    QStringList ExportPages(TFrxExportKind kind, const QString& path, TFrxPageRange range = TFrxPageRange::All(),
                            const TFrxExportOptions& options = {});
    // Writes the PDF for mailing into a temporary folder and hands it to SendMail.
    void MailPages();
    // Finds `text` (case-insensitive, Turkish letters) in the texts of the pages: from
    // after the last text found when it is on the page shown, else from the top of the
    // page shown, round to the first page. The text found is marked on its page and
    // the page shown; returns that page, 0 when none holds the text.
    int FindText(const QString& text);

private:
    void AddOutputActions(QVBoxLayout* layout);

    TFrxPreview* m_preview;
    std::shared_ptr<const TFrxPreparedPages> m_pages;
    QString m_title;
    QToolButton* m_mailButton = nullptr;
    TFrxExportOptions m_exportOptions;   // the choices last made, offered again
    int m_foundPage = 0;                 // where the last text found is (page 1-based, object)
    size_t m_foundObject = 0;
};
