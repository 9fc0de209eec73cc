/*
 * Gathers small services: text and date conversion, system names, file dialogs and copying,
 * starting programs, reading selected rows, a timed hint and modal prompts. A cancelled dialog
 * comes back as an empty string, 0 or false. Failures in copying a file or starting a program are
 * reported with ShowMsg, whereas a bad date throws EConvertError. The state kept between calls is
 * one hint window, built on first use and reused by later hints. Number entry takes its decimal
 * separator from the program's format settings.
 */
#include "Helpers.h"

#include "Format.h"
#include "Messages.h"
#include "PromptDialogs.h"
#include "SqlHelpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

#ifndef ORDIVEX_VERSION
// Stands in when the build does not define the version itself.
#define ORDIVEX_VERSION "0.0.0.0"
#endif

// --- Text ---------------------------------------------------------------------------------

QString FloatToSqlStr(double value)
{
    // The general form with 15 significant digits, as the number's default text.
    QString text = QString::number(value, 'g', 15);
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text;
}

// Columns count from 1: 1 is "A", 27 is "AA", 702 is "ZZ". Numbers outside that range are clamped
// to the nearer end rather than refused.
QString ExcelColumnName(int column)
{
    if (column <= 0)
        return QStringLiteral("A");
    if (column >= 703)
        return QStringLiteral("ZZ");
    if (column <= 26)
        return QString(QChar(64 + column));
    // Letters run from 1 to 26 with no zero, so a multiple of 26 ends in "Z" and borrows one from
    // the first letter. 52 gives 63 + 2, "A", and so "AZ"; 53 gives 64 + 2, "B", and a remainder
    // of 1, so "BA".
    const bool whole = column % 26 == 0;
    const QChar first(whole ? 63 + column / 26 : 64 + column / 26);
    const QChar second(whole ? u'Z' : QChar(64 + column % 26));
    return QString(first) + second;
}

// Reads fixed positions: day at 0, month at 3, year at 6. "05.03.2024" works, while "5.3.2024"
// throws because its first piece is "5.". The characters at positions 2 and 5 are not checked, and
// text after the tenth character is ignored. Text that is too short yields an empty piece and
// throws as well.
QDate ParseDottedDate(const QString& text)
{
    auto part = [&text](int from, int length) {
        const QString piece = text.mid(from, length);
        bool ok = false;
        const int n = piece.trimmed().toInt(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(piece));
        return n;
    };
    const int day = part(0, 2);
    const int month = part(3, 2);
    const int year = part(6, 4);
    const QDate date(year, month, day);
    // Catches numbers that parse but form no date, such as 31.02.
    if (!date.isValid())
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return date;
}

// --- System ------------------------------------------------------------------------------

QString SystemLanguageName()
{
    const QLocale system = QLocale::system();
    QString name = QLocale::languageToString(system.language());
    if (system.territory() != QLocale::AnyTerritory)
        name += QStringLiteral(" (") + QLocale::territoryToString(system.territory()) + QLatin1Char(')');
    return name.left(50);
}

// The search is case-sensitive, hence the words in both spellings, and matches anywhere in the
// name. A name with the country in brackets therefore counts too, even when its language is
// another one.
bool IsTurkishLanguageName(const QString& name)
{
    static const char16_t* const words[] = {u"TURKISH", u"TURKEY", u"TÜRKİYE", u"TÜRKÇE",
                                            u"Turkish", u"Turkey", u"Türkiye", u"Türkçe"};
    for (const char16_t* word : words)
        if (name.contains(QString::fromUtf16(word)))
            return true;
    return false;
}

bool IsTurkishSystemLanguage()
{
    return IsTurkishLanguageName(SystemLanguageName());
}

// Gives 36 characters, upper-case hexadecimal digits and hyphens.
QString NewGuidString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString ExeVersionString()
{
    return QStringLiteral(ORDIVEX_VERSION);
}

QString ComputerNameString()
{
    QString name = QSysInfo::machineHostName().trimmed();
    // Only the host part is kept: "pc7.office.local" becomes "PC7".
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name.toUpper().left(255);
}

// --- Files and programs --------------------------------------------------------------------

QStringList FileDialogFilters(const QString& vclFilter)
{
    QStringList filters;
    if (vclFilter.trimmed().isEmpty())
        return filters;
    const QStringList parts = vclFilter.split(QLatin1Char('|'));
    // The filter text alternates description and patterns, so the loop steps by two.
    // "Text|*.txt;*.log" becomes "Text (*.txt *.log)", the form in which Qt reads the patterns
    // from the brackets, separated by spaces.
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        // A last description without a partner matches all files.
        QString patterns = i + 1 < parts.size() ? parts[i + 1].trimmed() : QStringLiteral("*");
        if (description.isEmpty() && patterns.isEmpty())
            continue;
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << (description.isEmpty() ? patterns : description) + QStringLiteral(" (") + patterns +
                       QLatin1Char(')');
    }
    return filters;
}

namespace {

// An empty result means the user cancelled. Choosing an existing file to save over raises no
// question here, so a caller that wants one must ask it itself.
QString askFileName(const QString& filter, const QString& title, bool save)
{
    QFileDialog dialog(nullptr, title);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = FileDialogFilters(filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

} // namespace

QString AskSaveFileName(const QString& filter, const QString& title)
{
    return askFileName(filter, title, true);
}

QString AskOpenFileName(const QString& filter, const QString& title)
{
    return askFileName(filter, title, false);
}

// The first failure shows a message naming the file concerned and returns false. An existing
// target keeps its content until commit succeeds.
bool CopyFileStream(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        ShowMsg(source + QStringLiteral(" : ") + in.errorString());
        return false;
    }
    // Written beside the target and renamed over it once complete.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        ShowMsg(target + QStringLiteral(" : ") + out.errorString());
        return false;
    }
    QByteArray buffer;
    while (!in.atEnd()) {
        // Blocks of 64 KB keep memory use independent of the file's size.
        buffer = in.read(1 << 16);
        // An empty block alone is no failure; only the error state tells a failed read from the
        // end of the file.
        if (buffer.isEmpty() && in.error() != QFileDevice::NoError) {
            out.cancelWriting();
            ShowMsg(source + QStringLiteral(" : ") + in.errorString());
            return false;
        }
        if (out.write(buffer) != buffer.size()) {
            out.cancelWriting();
            ShowMsg(target + QStringLiteral(" : ") + out.errorString());
            return false;
        }
    }
    // Errors in flushing or renaming surface only here, so success must not be reported earlier.
    if (!out.commit()) {
        ShowMsg(target + QStringLiteral(" : ") + out.errorString());
        return false;
    }
    return true;
}

void OpenInNotepad(const QString& fileName)
{
    // An absolute path never starts with "-", so no program takes it for an option.
    const QString file = QFileInfo(fileName).absoluteFilePath();
    // EDITOR may carry arguments: "nano -w" is split into the program "nano" and "-w", and the
    // file is added last. When the variable is empty or the program does not start, xdg-open is
    // tried next.
    QStringList editor = QProcess::splitCommand(qEnvironmentVariable("EDITOR"));
    if (!editor.isEmpty()) {
        const QString program = editor.takeFirst();
        if (QProcess::startDetached(program, editor << file))
            return;
    }
    if (QProcess::startDetached(QStringLiteral("xdg-open"), {file}))
        return;
    ShowMsg(QStringLiteral("Metin düzenleyici başlatılamadı : ") + file);
}

void RunCalculator()
{
    // The names are tried in order; one that is not found or fails to start passes the turn to the
    // next.
    for (const QString& name : {QStringLiteral("gnome-calculator"), QStringLiteral("galculator"), QStringLiteral("kcalc")}) {
        const QString program = QStandardPaths::findExecutable(name);
        if (!program.isEmpty() && QProcess::startDetached(program, {}))
            return;
    }
    ShowMsg(QStringLiteral("Bu bilgisayarda hesap makinesi bulunamadı (gnome-calculator, galculator, kcalc)."));
}

// --- Views -------------------------------------------------------------------------------

QStringList SelectedRowValues(const QAbstractItemView* view, int column)
{
    QStringList values;
    if (!view || !view->model())
        return values;
    const QAbstractItemModel* model = view->model();
    // A negative column reads column 0.
    const int col = qMax(0, column);
    auto textAt = [model, col](int row, const QModelIndex& parent) {
        return model->index(row, col, parent).data(Qt::DisplayRole).toString();
    };
    if (const QItemSelectionModel* selection = view->selectionModel()) {
        // A selection is a list of cell ranges, so one row can turn up several times, for instance
        // when its cells in columns 1 and 3 are selected separately. The row's index in column 0,
        // which also carries its parent, serves as key so that each row gives one value. Values
        // follow the order of the ranges, not the order on screen.
        QSet<QPersistentModelIndex> seen;
        for (const QItemSelectionRange& range : selection->selection()) {
            for (int row = range.top(); row <= range.bottom(); ++row) {
                const QPersistentModelIndex key(model->index(row, 0, range.parent()));
                if (seen.contains(key))
                    continue;
                seen.insert(key);
                values << textAt(row, range.parent());
            }
        }
        // With nothing selected, the current row counts as the selection.
        if (values.isEmpty() && selection->currentIndex().isValid()) {
            const QModelIndex current = selection->currentIndex();
            values << textAt(current.row(), current.parent());
        }
    }
    return values;
}

// --- Timed hint --------------------------------------------------------------------------

namespace {

// Frameless tooltip-style window holding a bold caption, a wrapping text and the timer that ends
// its display. The timer hides the window instead of deleting it, so the same object serves the
// next hint.
class THintWindow : public QFrame {
public:
    THintWindow()
        : QFrame(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setObjectName(QStringLiteral("cxHint"));
        setFrameShape(QFrame::Box);
        // Keeps the keyboard focus where the user is typing when the hint appears.
        setAttribute(Qt::WA_ShowWithoutActivating);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(6, 4, 6, 4);
        caption = new QLabel(this);
        caption->setObjectName(QStringLiteral("Caption"));
        QFont bold = caption->font();
        bold.setBold(true);
        caption->setFont(bold);
        text = new QLabel(this);
        text->setObjectName(QStringLiteral("Hint"));
        text->setWordWrap(true);
        layout->addWidget(caption);
        layout->addWidget(text);
        timer.setObjectName(QStringLiteral("HintTimer"));
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, this, [this] {
            timer.stop();
            hide();
        });
    }

    QLabel* caption = nullptr;
    QLabel* text = nullptr;
    QTimer timer;
};

// The QPointer turns null if the window is deleted elsewhere, so ShowTimedHint then builds a new
// one instead of using a dangling pointer.
QPointer<THintWindow>& hintWindow()
{
    static QPointer<THintWindow> window;
    return window;
}

// Falls back step by step: first visible main window, active window, available screen area, and
// finally a fixed size.
QSize mainWindowSize()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return w->size();
    if (QWidget* active = QApplication::activeWindow())
        return active->size();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry().size();
    return QSize(800, 600);
}

} // namespace

// A coordinate of -1 asks for a place worked out from the main window's size: at 1000 by 700 that
// is x 780 and y 600. Each coordinate is decided separately.
void ShowTimedHint(int x, int y, const QString& caption, int width, int seconds, const QString& hint)
{
    if (x == -1)
        x = mainWindowSize().width() - 220;
    if (y == -1)
        y = mainWindowSize().height() - 100;
    QPointer<THintWindow>& window = hintWindow();
    if (!window)
        window = new THintWindow;   // lives for the run, like the data module's hint
    // The timer of an earlier hint must stop first, or it would hide the new one too soon.
    window->timer.stop();
    window->hide();
    window->caption->setText(caption);
    window->caption->setVisible(!caption.isEmpty());
    window->text->setText(hint);
    if (width > 0)
        window->setMaximumWidth(width);
    // Comes after the texts and the width limit, since the size is computed from them.
    window->adjustSize();
    window->move(x, y);
    window->show();
    // A time of 0 leaves the hint up until the next one, as a timer without interval never fires.
    if (seconds > 0)
        window->timer.start(seconds * 1000);
}

// Null until the first hint has been shown; afterwards the window may exist but be hidden.
QWidget* TimedHintWindow()
{
    return hintWindow().data();
}

// --- Prompts -----------------------------------------------------------------------------

bool InputQueryReplaceAll(const QString& caption, const QString& prompt, QString& text, bool& replaceAll)
{
    QDialog dialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog.setWindowTitle(caption);

    // Dialog units of the dialog's font: a quarter of the average letter width, an
    // eighth of the text height.
    const QFontMetrics fm(dialog.font());
    const double unitX = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
    const double unitY = fm.height();
    // With an average letter width of 7 pixels, dx(164) is 287; with a text height of 16, dy(14)
    // is 28.
    auto dx = [unitX](int du) { return qRound(du * unitX / 4.0); };
    auto dy = [unitY](int du) { return qRound(du * unitY / 8.0); };

    auto* label = new QLabel(prompt, &dialog);
    label->setWordWrap(true);
    // A short prompt gets its own width plus 2 pixels, a long one is held to the width of the edit
    // field and wraps. The label's height depends on this width, and everything below is placed
    // from it.
    const int labelWidth = qMin(dx(164), qMax(1, fm.horizontalAdvance(prompt) + 2));
    label->setGeometry(dx(8), dy(8), labelWidth, label->heightForWidth(labelWidth));

    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("Edit"));
    edit->setMaxLength(255);
    edit->setText(text);
    edit->selectAll();
    // QRect's bottom() is the last row inside the rectangle, so + 1 reaches the first free row and
    // 5 is the gap. The check box and the buttons stack the same way.
    edit->setGeometry(dx(8), label->geometry().bottom() + 1 + 5, dx(164), edit->sizeHint().height());

    auto* check = new QCheckBox(QStringLiteral("Tüm aynı kelimeleri değiştir."), &dialog);
    check->setObjectName(QStringLiteral("CheckBox"));
    check->setGeometry(dx(8), edit->geometry().bottom() + 1 + 5, dx(164), check->sizeHint().height());

    const int buttonTop = check->geometry().bottom() + 1 + 15;
    auto* ok = new QPushButton(QStringLiteral("Tamam"), &dialog);
    ok->setObjectName(QStringLiteral("BtnOK"));
    ok->setDefault(true);
    ok->setGeometry(dx(38), buttonTop, dx(50), dy(14));
    auto* cancel = new QPushButton(QStringLiteral("İptal"), &dialog);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    // Without this, Cancel would take over as default button while it has the focus; so Enter
    // still confirms.
    cancel->setAutoDefault(false);
    cancel->setGeometry(dx(92), buttonTop, dx(50), dy(14));
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);

    // 180 units are the 164 of the edit field plus 8 on either side. The buttons span 38 to 142,
    // which leaves 38 free at both edges.
    dialog.setFixedSize(dx(180), buttonTop + dy(14) + 13);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    edit->setFocus();

    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return false;
    // Both outputs are written only after confirmation; on cancel the caller's values stay as they
    // were.
    text = edit->text();
    replaceAll = check->isChecked();
    return true;
}

// Cancelling and confirming an empty field both give empty text.
QString AskInfoText(const QString& caption)
{
    TFBilgiSor dialog;
    dialog.GBBaslik->setTitle(caption);
    if (ExecModalDialog(dialog) != mrOk)
        return QString();
    return dialog.TEdit->text();
}

namespace {

// The number in the text as the program's number settings write it; 0 when it is none.
double numberOrZero(const QString& typed)
{
    QString text = typed.trimmed();
    const QChar decimal = ProgramFormatSettings().DecimalSeparator;
    int separators = 0;
    // Only digits, the decimal separator and a leading sign get through, so with "," as separator
    // "-12,5" gives -12.5, but "1.234,5" and "1e5" give 0. The scan must precede the replacement
    // below, after which a typed "." could no longer be told from the separator.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isDigit())
            continue;
        if (c == decimal)
            ++separators;
        else if (!(i == 0 && (c == u'-' || c == u'+')))
            return 0;
    }
    if (separators > 1)
        return 0;
    text.replace(decimal, QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    // Covers what the scan lets pass without being a number, such as empty text or a lone sign.
    return ok ? value : 0;
}

} // namespace

// The message is not displayed. A result of 0 can mean cancelled, not a number, or a typed 0.
double GirilenRakamiGetir(const QString& message)
{
    Q_UNUSED(message);
    TFRakamGir dialog;
    if (ExecModalDialog(dialog) != mrOk)
        return 0;
    return numberOrZero(dialog.edtTutar->text());
}
