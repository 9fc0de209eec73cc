#pragma once
// The preview of a prepared report: the pages one at a time with first / prior /
// next / last, a page number to go to, and zoom (25-200 %, page width, whole page).
#include "FrxExportFormats.h"
#include "FrxPrepared.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;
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

    // --- output of the pages shown (FrxPreviewActions.cpp) --------------------------
    struct TPrintChoice {
        QString Printer;                 // a CUPS queue; "" the default one
        int Copies = 1;
        TFrxPageRange Range = TFrxPageRange::All();
    };
    // Asks where and how to print; false when cancelled. Default: the program's own
    // printer chooser (queues, copies, page range).
    std::function<bool(TPrintChoice& choice)> AskPrint;
    // Asks for the file to export to; empty when cancelled. Default: a save dialog.
    std::function<QString(const TFrxExportFormat& format, const QString& suggested)> AskExportFile;
    // Sends the file written for mailing (a PDF of every page); the mail button shows
    // only where the owner sets it.
    std::function<void(const QString& file, const QString& subject)> SendMail;

    void PrintPages(const TPrintChoice& choice);
    QStringList ExportPages(TFrxExportKind kind, const QString& path);
    // Writes the PDF for mailing into a temporary folder and hands it to SendMail.
    void MailPages();
    // Goes to the next page (after the one shown, round to the first) whose texts
    // hold `text` (case-insensitive); the page found, 0 when none.
    int FindText(const QString& text);

private:
    void AddOutputActions(QVBoxLayout* layout);

    TFrxPreview* m_preview;
    std::shared_ptr<const TFrxPreparedPages> m_pages;
    QString m_title;
    QToolButton* m_mailButton = nullptr;
};
