/*
 * Shows a text report in a maximized window and passes it on to a file, a printer driver, the DOS
 * print path or a mail draft. The text box M holds the report, and each output reads its text
 * afresh, so edits made on screen are included. For driver printing the lines are first planned
 * into pages as plain data and then painted; the orientation is settled after the printer dialog
 * and before the plan, because page length depends on it. Fonts, limits and page lengths come from
 * stored settings, with a fallback where the stored text is not a number.
 */
#include "Cikti.h"

#include "AppPaths.h"
#include "DosCikti.h"
#include "DosPrint.h"
#include "MessageSink.h"
#include "Messages.h"
#include "PrnSetup.h"
#include "ProgramValues.h"
#include "Settings.h"
#include "TextLayoutText.h"
#include "Translate.h"
#include "PromptDialogs.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

// The form constructed last, or null once that form is destroyed; the constructor and destructor
// maintain it.
TFCikti* FCikti = nullptr;

namespace {

// Group name passed to the ReadPcSetting and WritePcSetting calls below; changing it would leave
// values already stored under it unread.
const QString Printer = QStringLiteral("Printer");

// A line made only of blanks and the given sign, with at least one of each.
bool isRuleOf(const QString& line, QChar sign)
{
    bool blank = false, mark = false;
    // A solid "-----" does not count, nor does an empty or blank line; "---- ------" and " -----"
    // do.
    for (QChar c : line) {
        if (c == QLatin1Char(' '))
            blank = true;
        else if (c == sign)
            mark = true;
        else
            return false;
    }
    return blank && mark;
}

// The fallback replaces text that is no integer, such as "" or "12a". Zero and negative numbers
// pass through, so callers that cannot use them must check for themselves.
int toNumber(const QString& text, int fallback)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : fallback;
}

QFont monospaced(const QString& family, int pointSize)
{
    QFont font(family);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // QFont accepts only point sizes above zero; for others the default size of the font stays.
    if (pointSize > 0)
        font.setPointSize(pointSize);
    return font;
}

} // namespace

// Turns report lines into printed lines with bold marks, page footers and repeated headings. The
// first rule of dashes and blanks marks the end of the headings; until one is found no page is
// broken here and no footer is added, and PaintDriverPages breaks by paper height alone.
QList<TDriverPrintLine> PlanDriverPages(const QStringList& lines, int linesPerPage, bool landscape)
{
    // Landscape scales the count by the A4 side ratio in integer arithmetic: 75 lines become 75 *
    // 210 / 297 = 53.
    const auto pageLength = [&] { return landscape ? linesPerPage * 210 / 297 : linesPerPage; };
    int L = pageLength();
    bool bold = true;
    bool known = false;
    QString h1, h2;
    int used = 0;      // lines on the current page
    int pageNo = 1;
    QList<TDriverPrintLine> out;
    const auto put = [&](const QString& text, bool isBold, bool pageEnd = false) {
        out.append({text, isBold, pageEnd});
        // Counts printed lines, including repeated headings, whereas i counts report lines. The
        // line that ends a page resets it for the next one.
        used = pageEnd ? 0 : used + 1;
    };

    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        // A page of no lines has no place to break at.
        if (known && L >= 1 && i > 0 && i % L == 0) {
            put(QString(), bold);
            put(QStringLiteral(" ___________"), true);
            // Line i has not been put yet, so the number belongs to the page being closed: with L
            // = 75, i = 75 gives 74 / 75 + 1 = 1.
            put(QStringLiteral(" Sayfa : %1 ").arg((i - 1) / L + 1), true, true);
            ++pageNo;
            // When just one line is left, it goes to the new page without the headings. Since line
            // i is put after the break in either case, a PageEnd line is never the last of the
            // plan and no empty sheet follows it.
            if (i != lines.size() - 1) {
                for (int e = 0; e < 3; ++e)
                    put(QString(), true);
                put(h1, true);
                put(h2, true);
            }
            bold = false;
            // Later breaks fall on multiples of a shorter length, which allows for the repeated
            // headings. With 75 lines per page the first break is at i = 75; L is then 72, so the
            // next is at i = 144, where the footer gives 143 / 72 + 1 = 2. A length that drops to
            // zero or below stops further breaks through the L >= 1 test, which also guards the
            // remainder.
            L = pageLength() - 3;
        }
        // Tested before the line is put, so a rule of equal signs is itself bold, as are the lines
        // after it until a dash rule or a page break.
        if (known && isRuleOf(line, QLatin1Char('=')))
            bold = true;
        put(line, bold);
        // Tested after the line is put, so the dash rule keeps the bold of the headings above it
        // and the rows below are normal. The rule and the line before it become the headings of
        // later pages; a further dash rule replaces them.
        if (isRuleOf(line, QLatin1Char('-'))) {
            h1 = i > 0 ? lines.at(i - 1) : QString();
            h2 = line;
            known = true;
            bold = false;
        }
    }
    // Pads the last page so that its footer lands at the bottom: with L = 75 and 40 lines used,
    // blanks fill up to 73 and the two footer lines make 75. From 72 used lines on there is no
    // room for this, and the page ends without a number.
    if (known && used < L - 3) {
        while (used < L - 2)
            put(QString(), bold);
        put(QStringLiteral(" ___________"), true);
        put(QStringLiteral(" Sayfa : %1").arg(pageNo), true);
    }
    return out;
}

// Decides whether to suggest turning the paper, without asking or changing anything itself. With a
// limit of 105, a portrait report 120 wide yields Landscape, and a landscape one 80 wide with font
// 9 yields Portrait; a width of exactly 105 yields None either way.
TOrientationAsk OrientationQuestion(const QStringList& lines, bool landscape, int limit, int fontSize, int* width)
{
    int w = 0;
    // The first 16 lines stand for the whole report; a wider line further down does not count.
    for (int i = 0; i < lines.size() && i < 16; ++i)
        w = qMax(w, static_cast<int>(lines.at(i).size()));
    if (width)
        *width = w;
    if (!landscape && w > limit)
        return TOrientationAsk::Landscape;
    // With a font of 10 points or more, landscape is kept even for a narrow report.
    if (landscape && w < limit && fontSize < 10)
        return TOrientationAsk::Portrait;
    return TOrientationAsk::None;
}

int ApproxPageCount(int lineCount, int dosLinesPerPage)
{
    // Two lines of each DOS page are set aside, and the minimum of 1 prevents a division by zero
    // or a negative count for settings of 2 or less.
    const int perPage = qMax(1, dosLinesPerPage - 2);
    // Rounds to the nearest page, not up: at 55 lines per page, 120 lines give 120 / 53 = 2.26,
    // shown as 2, and 20 lines give 0.
    return qRound(static_cast<double>(lineCount) / perPage);
}

TFCikti::TFCikti(QWidget* parent)
    : TFormML(parent)
{
    setObjectName(QStringLiteral("FCikti"));
    setWindowTitle(QStringLiteral("Rapor Çıktısı"));
    setWindowState(windowState() | Qt::WindowMaximized);
    KeyPreview = true;

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto button = [this](const char* name, const QString& caption, const QString& hint) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setToolTip(hint);
        b->setStatusTip(hint);
        // Clicking a button leaves the focus and the caret in the report text.
        b->setFocusPolicy(Qt::NoFocus);
        ToolBar1->addWidget(b);
        return b;
    };
    ToolButton6 = button("ToolButton6", QStringLiteral("F1 : Kaydet"), QStringLiteral("Kaydet"));
    ToolButton9 = button("ToolButton9", QStringLiteral("F2 : Büyüt"), QStringLiteral("Fontu Büyüt"));
    ToolButton1 = button("ToolButton1", QStringLiteral("F3 : Aç"), QStringLiteral("Eski Rapor Aç"));
    ToolButton7 = button("ToolButton7", QStringLiteral("F4 : Grafik"), QStringLiteral("Windows Çiktisi"));
    ToolButton4 = button("ToolButton4", QStringLiteral("F5 : Text"), QStringLiteral("Dos Çiktisi"));
    ToolButton11 = button("ToolButton11", QStringLiteral("F7 EMail..."), QString());
    ToolButton10 = button("ToolButton10", QStringLiteral("F8 : Ayarlar"), QString());
    ToolButton2 = button("ToolButton2", QStringLiteral("F9 : Kapat"), QStringLiteral("Raporu Kapat"));
    // Lets eventFilter see double clicks on the bar itself.
    ToolBar1->installEventFilter(this);

    GroupBox1 = new QGroupBox(QStringLiteral("Windowsta Yazdirirken"), ToolBar1);
    auto* groupLayout = new QHBoxLayout(GroupBox1);
    groupLayout->setContentsMargins(4, 0, 4, 0);
    groupLayout->addWidget(new QLabel(QStringLiteral("Satir"), GroupBox1));
    ESS = new QLineEdit(GroupBox1);
    ESS->setObjectName(QStringLiteral("ESS"));
    ESS->setMaximumWidth(40);
    groupLayout->addWidget(ESS);
    groupLayout->addWidget(new QLabel(QStringLiteral("Font"), GroupBox1));
    EFB = new QLineEdit(GroupBox1);
    EFB->setObjectName(QStringLiteral("EFB"));
    EFB->setMaximumWidth(40);
    groupLayout->addWidget(EFB);
    ToolBar1->addWidget(GroupBox1);

    M = new QTextEdit(this);
    M->setObjectName(QStringLiteral("M"));
    // Pasted text loses its formatting, and without wrapping the columns stay aligned under each
    // other.
    M->setAcceptRichText(false);
    M->setLineWrapMode(QTextEdit::NoWrap);
    M->setToolTip(QStringLiteral("Sağ tuş menüsü ile fontu değiştirebilirsiniz."));
    M->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(this);
    QAction* fontAction = PopupMenu1->addAction(QStringLiteral("Fontu Değiştir"));
    connect(fontAction, &QAction::triggered, this, [this] { ToolButton9Click(); });
    connect(M, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->exec(M->viewport()->mapToGlobal(pos)); });

    StatusBar1 = new QStatusBar(this);
    SendMail1 = new QAction(QStringLiteral("EMail"), this);
    SendMail1->setObjectName(QStringLiteral("SendMail1"));
    connect(SendMail1, &QAction::triggered, this, [this] { ToolButton11Click(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(M, 1);
    layout->addWidget(StatusBar1);

    connect(ToolButton6, &QToolButton::clicked, this, [this] { ToolButton6Click(); });
    connect(ToolButton9, &QToolButton::clicked, this, [this] { ToolButton9Click(); });
    connect(ToolButton1, &QToolButton::clicked, this, [this] { ToolButton1Click(); });
    connect(ToolButton7, &QToolButton::clicked, this, [this] { ToolButton7Click(); });
    connect(ToolButton4, &QToolButton::clicked, this, [this] { ToolButton4Click(); });
    connect(ToolButton11, &QToolButton::clicked, this, [this] { ToolButton11Click(); });
    connect(ToolButton10, &QToolButton::clicked, this, [this] { ToolButton10Click(); });
    connect(ToolButton2, &QToolButton::clicked, this, [this] { close(); });

    FCikti = this;
}

TFCikti::~TFCikti()
{
    // A newer form may have taken over the pointer, which must then survive the end of this one.
    if (FCikti == this)
        FCikti = nullptr;
}

void TFCikti::FormShow()
{
    TFormML::FormShow();
    // These two boxes are read again at print time, so a value typed there applies to the next
    // driver printout.
    ESS->setText(ReadPcSetting(Printer, QStringLiteral("Windows Çıktısında Satır Sayısı"), QStringLiteral("75")));
    EFB->setText(ReadPcSetting(Printer, QStringLiteral("Windows Çıktısındaki Font Büyüklüğü"), QStringLiteral("9")));
    const QString family = ReadPcSetting(Printer, QStringLiteral("Ekran Çıktı Font Adı"), QStringLiteral("Courier"));
    int size = toNumber(ReadPcSetting(Printer, QStringLiteral("Ekran Çıktı Font Büyüklüğü"), QStringLiteral("9")), 9);
    // A stored size can be an integer and still unusable, for example the -1 that ApplyFont writes
    // for a font sized in pixels.
    if (size <= 0)
        size = 9;
    const QFont font = monospaced(family, size);
    M->setFont(font);
    M->document()->setDefaultFont(font);
    // The text is read-only unless the setting holds something other than "1".
    M->setReadOnly(ReadSetting(QStringLiteral("Rapor Tasarim"), QStringLiteral("Ekran Ciktisina Mudahale Edilemesin"),
                               QStringLiteral("1")) == QLatin1String("1"));
}

bool TFCikti::FormKeyDown(QKeyEvent* key)
{
    // The base form goes first, and a key it handles does not reach the shortcuts below.
    if (TFormML::FormKeyDown(key))
        return true;
    // Alt combinations are left alone; otherwise Alt+F4 would start a printout instead of closing
    // the window.
    if (key->modifiers() & Qt::AltModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_F1: ToolButton6Click(); return true;
    case Qt::Key_F2: ToolButton9Click(); return true;
    case Qt::Key_F3: ToolButton1Click(); return true;
    case Qt::Key_F4: ToolButton7Click(); return true;
    case Qt::Key_F5: ToolButton4Click(); return true;
    case Qt::Key_F6: ExcelBilgi(); return true;
    case Qt::Key_F7: ToolButton11Click(); return true;
    case Qt::Key_F8: ToolButton10Click(); return true;
    case Qt::Key_F9: close(); return true;
    default: return false;
    }
}

bool TFCikti::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ToolBar1 && event->type() == QEvent::MouseButtonDblClick) {
        ToolBar1DblClick();
        return true;
    }
    return TFormML::eventFilter(watched, event);
}

QStringList TFCikti::Lines() const
{
    return SplitLayoutLines(M->toPlainText());
}

void TFCikti::SetLines(const QStringList& lines)
{
    M->setPlainText(lines.join(QLatin1Char('\n')));
}

bool TFCikti::SaveText(const QString& fileName) const
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // With a BOM, so that reopening never takes it for an ANSI file.
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += Lines().join(QStringLiteral("\r\n")).toUtf8();
    bytes += "\r\n";
    // A failed or short write differs from the byte count and is reported as false; by then the
    // old content has already been truncated.
    return f.write(bytes) == bytes.size();
}

bool TFCikti::LoadText(const QString& fileName)
{
    // The text on screen is replaced only after the file has opened, so a failure leaves the
    // current report as it was.
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    SetLines(SplitLayoutLines(DecodeLayoutBytes(f.readAll())));
    return true;
}

void TFCikti::ApplyFont(const QFont& font)
{
    M->setFont(font);
    M->document()->setDefaultFont(font);
    WritePcSetting(Printer, QStringLiteral("Ekran Çıktı Font Adı"), font.family());
    WritePcSetting(Printer, QStringLiteral("Ekran Çıktı Font Büyüklüğü"), QString::number(font.pointSize()));
}

// A run answered through the message seam has no one to pick a file, a font or a
// printer: the dialogs count as cancelled there instead of waiting.
QString TFCikti::AskSaveFileName()
{
    if (CurrentMessageSink())
        return QString();
    const QString folder = AppPaths::Resolve(QStringLiteral("Text"));
    // The folder is created first so that the dialog can open in it even on first use.
    QDir().mkpath(folder);
    QFileDialog dialog(this, QString(), folder, QStringLiteral("Text (*.txt)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("TXT"));
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                   : QString();
}

QString TFCikti::AskOpenFileName()
{
    if (CurrentMessageSink())
        return QString();
    return QFileDialog::getOpenFileName(this, QString(), AppPaths::Resolve(QStringLiteral("Text")));
}

bool TFCikti::AskFont(QFont& font)
{
    if (CurrentMessageSink())
        return false;
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, this, QString(), QFontDialog::MonospacedFonts);
    // The caller's font is both the preselection and the result, and it stays unchanged on cancel.
    if (ok)
        font = chosen;
    return ok;
}

bool TFCikti::AskPrinterSetup(QPrinter& printer)
{
    if (CurrentMessageSink())
        return false;
    // The dialog writes its choices, orientation included, into the caller's printer.
    QPrintDialog dialog(&printer, this);
    return dialog.exec() == QDialog::Accepted;
}

void TFCikti::ToolButton6Click()
{
    const QString file = AskSaveFileName();
    if (file.isEmpty())
        return;
    if (ConfirmMsg(file + QLatin1Char(' ') + TranslateText(QStringLiteral("Kaydedilsin mi ?"))))
        if (!SaveText(file))
            ShowMsg(file + QStringLiteral(" Kaydedilemedi"));
}

void TFCikti::ToolButton9Click()
{
    QFont font = M->font();
    if (AskFont(font))
        ApplyFont(font);
}

void TFCikti::ToolButton1Click()
{
    const QString file = AskOpenFileName();
    if (!file.isEmpty())
        LoadText(file);
}

void TFCikti::ToolButton7Click()
{
    QPrinter printer(QPrinter::HighResolution);
    // The dialog must come before the orientation is read below, since the user can change it
    // there.
    if (!AskPrinterSetup(printer))
        return;
    const QStringList lines = Lines();
    const int fontSize = toNumber(EFB->text(), 9);
    QFont font = monospaced(ReadPcSetting(Printer, QStringLiteral("Windows Çıktısındaki Font Adı"),
                                          QStringLiteral("Courier New")),
                            fontSize);
    // The fixed pitch requested by monospaced is dropped when the setting is not "1", for fonts of
    // variable width.
    if (ReadPcSetting(Printer, QStringLiteral("Font Genişliğini Sabitle"), QStringLiteral("1")) != QLatin1String("1"))
        font.setFixedPitch(false);

    const int limit = toNumber(ReadPcSetting(Printer, QStringLiteral("Windows Çıktısında Yatay Baskıya Geçiş Sınırı"),
                                             QStringLiteral("105")),
                               105);
    const bool landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    int width = 0;
    switch (OrientationQuestion(lines, landscape, limit, fontSize, &width)) {
    case TOrientationAsk::Landscape:
        if (ConfirmMsg(QString::number(width) + QStringLiteral(" : ") +
                       TranslateText(QStringLiteral("Rapor genişliği çok fazla, yatay baskı yapılsın mı ?"))))
            printer.setPageOrientation(QPageLayout::Landscape);
        break;
    case TOrientationAsk::Portrait:
        if (ConfirmMsg(QString::number(width) + QStringLiteral(" : ") +
                       TranslateText(QStringLiteral("Rapor genişliği dikey baskı için uygun , dikey baskı yapılsın mı ? "))))
            printer.setPageOrientation(QPageLayout::Portrait);
        break;
    case TOrientationAsk::None:
        break;
    }

    // With this setting the document prints itself with the screen font and Qt's own page breaks;
    // ESS, EFB and the page plan have no effect, but the orientation chosen above still applies.
    if (ReadPcSetting(Printer, QStringLiteral("Rich Editten Direk Yazdır"), QStringLiteral("0")) == QLatin1String("1")) {
        printer.setDocName(QStringLiteral("Ekrandan Yazıcıya"));
        M->document()->print(&printer);
        return;
    }
    // Read again because an answer above may have turned the page, and the plan needs the final
    // orientation.
    const bool nowLandscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    PaintDriverPages(printer, PlanDriverPages(lines, toNumber(ESS->text(), 75), nowLandscape), font);
}

void TFCikti::PaintDriverPages(QPrinter& printer, const QList<TDriverPrintLine>& plan, const QFont& font)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    QFont normal = font;
    QFont bold = font;
    bold.setBold(true);
    painter.setFont(normal);
    // Measured while painting on the printer, so the height is in printer units. Bold lines
    // advance by this same height, which keeps the spacing even.
    const int lineHeight = painter.fontMetrics().lineSpacing();
    const int pageHeight = painter.viewport().height();
    int y = 0;
    for (const TDriverPrintLine& line : plan) {
        // A page that holds fewer lines than the settings say ends where the paper does.
        if (y + lineHeight > pageHeight && y > 0) {
            printer.newPage();
            y = 0;
        }
        painter.setFont(line.Bold ? bold : normal);
        // drawText places the baseline, so the ascent is added to keep the top line on the page.
        painter.drawText(0, y + painter.fontMetrics().ascent(), line.Text);
        y += lineHeight;
        if (line.PageEnd) {
            printer.newPage();
            y = 0;
        }
    }
    painter.end();
}

TPrintOutcome TFCikti::ToolButton4Click()
{
    auto chooser = std::make_unique<TFDosCikti>(this);
    // Cancelling the chooser prints nothing, and the caller gets a Cancelled outcome, for which no
    // message appears.
    if (chooser->exec() != QDialog::Accepted)
        return TPrintOutcome::Cancelled();
    const TPrintOutcome outcome = DosPrintLines(Lines(), Program().PageHeader1, Program().PageHeader2);
    if (outcome.IsFailed())
        ShowMsg(outcome.Text);
    return outcome;
}

void TFCikti::ExcelBilgi()
{
    ShowMsg(QStringLiteral("Filtreleme Ekranındayken Çıktı Türü Olarak Excel Seçiniz"));
}

void TFCikti::ToolButton11Click()
{
    QUrl url(QStringLiteral("mailto:"));
    // Percent encoding keeps line breaks and signs such as & and # from cutting the body short.
    // Its result is plain ASCII, so fromLatin1 loses nothing. The mail program receives a draft;
    // nothing is sent here.
    url.setQuery(QStringLiteral("body=") + QString::fromLatin1(QUrl::toPercentEncoding(M->toPlainText())));
    QDesktopServices::openUrl(url);
}

void TFCikti::ToolButton10Click()
{
    auto setup = CreateForm<TFPrnSetup>(this);
    setup->ShowModal();
}

void TFCikti::ToolBar1DblClick()
{
    const int n = Lines().size();
    // The estimate uses the DOS page length, not the ESS value, so a driver printout can take a
    // different number of pages.
    const int dos = toNumber(ReadPcSetting(Printer, QStringLiteral("DOS Çıktı Satır Sayısı"), QStringLiteral("55")), 55);
    ShowMsg(TranslateText(QStringLiteral("Satir Sayisi:")) + QString::number(n) + QStringLiteral("  ") +
            TranslateText(QStringLiteral("Yaklaşık Sayfa Sayısı:")) + QString::number(ApproxPageCount(n, dos)));
}
