#pragma once
// The text output window: shows a filled text layout, saves and reopens it, prints it
// raw on a text printer or through a printer driver with page numbers and repeated
// column headers, mails it, and opens the output settings.
#include "FormML.h"
#include "PrintOutcome.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

class QAction;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPrinter;
class QStatusBar;
class QTextEdit;
class QToolBar;
class QToolButton;

// One line of a driver print: its text, its face, and whether the page ends after it.
struct TDriverPrintLine {
    QString Text;
    bool Bold = false;
    bool PageEnd = false;
    bool operator==(const TDriverPrintLine&) const = default;
};

// The lines as they go to a driver printer, pages planned: a line made of blanks and
// "-" makes it and the line above it the page headers; from then on a page ends every
// L lines (L = lines per page, scaled by 210/297 in landscape; after the first page
// three less for the repeated header block) with a footer " ___________" and
// " Sayfa : n", and the headers are repeated. A line of blanks and "=" turns bold on.
// The last page is filled so that its number sits at the page's foot.
QList<TDriverPrintLine> PlanDriverPages(const QStringList& lines, int linesPerPage, bool landscape);

enum class TOrientationAsk { None, Landscape, Portrait };
// Whether to offer the other orientation: the width is the longest of the first 16
// lines; wider than the limit in portrait offers landscape, narrower in landscape
// with a font below 10 offers portrait.
TOrientationAsk OrientationQuestion(const QStringList& lines, bool landscape, int limit, int fontSize,
                                    int* width = nullptr);

// Lines per page of the raw printer less the two header lines; a page of two lines or
// less counts as one line per page.
int ApproxPageCount(int lineCount, int dosLinesPerPage);

class TFCikti : public TFormML {
    Q_OBJECT
public:
    explicit TFCikti(QWidget* parent = nullptr);
    ~TFCikti() override;

    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolButton6 = nullptr;    // F1 save
    QToolButton* ToolButton9 = nullptr;    // F2 font
    QToolButton* ToolButton1 = nullptr;    // F3 open
    QToolButton* ToolButton7 = nullptr;    // F4 driver print
    QToolButton* ToolButton4 = nullptr;    // F5 raw print
    QToolButton* ToolButton11 = nullptr;   // F7 mail
    QToolButton* ToolButton10 = nullptr;   // F8 settings
    QToolButton* ToolButton2 = nullptr;    // F9 close
    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* ESS = nullptr;              // lines per page of driver prints
    QLineEdit* EFB = nullptr;              // font size of driver prints
    QTextEdit* M = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QAction* SendMail1 = nullptr;

    void FormShow() override;
    bool FormKeyDown(QKeyEvent* key) override;

    void ToolButton6Click();   // save
    void ToolButton9Click();   // font
    void ToolButton1Click();   // open
    void ToolButton7Click();   // driver print
    TPrintOutcome ToolButton4Click();   // raw print on the chooser's printer
    void ExcelBilgi();         // F6
    void ToolButton11Click();  // mail
    void ToolButton10Click();  // settings
    void ToolBar1DblClick();   // line and page count

    QStringList Lines() const;
    void SetLines(const QStringList& lines);
    bool SaveText(const QString& fileName) const;
    bool LoadText(const QString& fileName);
    // Applies the screen font and stores it as the screen font settings.
    void ApplyFont(const QFont& font);
    // Writes the planned lines on the printer.
    static void PaintDriverPages(QPrinter& printer, const QList<TDriverPrintLine>& plan, const QFont& font);

    // The window's dialogs; a test answers them by overriding.
    virtual QString AskSaveFileName();
    virtual QString AskOpenFileName();
    virtual bool AskFont(QFont& font);
    virtual bool AskPrinterSetup(QPrinter& printer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The window while one exists.
extern TFCikti* FCikti;
