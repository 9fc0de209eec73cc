// The preview dialog's output buttons: print, export in every format, mail and find.
#include "FrxExportDialog.h"
#include "FrxObjects.h"
#include "FrxPreview.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The printer chooser: queue, copies and pages.
bool ChoosePrint(QWidget* parent, int pageCount, TFrxPreviewDialog::TPrintChoice& choice)
{
    // Runs modally and fills `choice` only when accepted; cancelling leaves it as it was.
    QDialog box(parent);
    box.setWindowTitle(QStringLiteral("Yazdır"));
    auto* form = new QFormLayout(&box);
    auto* printer = new QComboBox(&box);
    printer->addItems(QPrinterInfo::availablePrinterNames());
    // Selects the default printer where it is in the list; otherwise the selection stays as it is.
    printer->setCurrentText(QPrinterInfo::defaultPrinterName());
    auto* copies = new QSpinBox(&box);
    copies->setRange(1, 999);
    auto* from = new QSpinBox(&box);
    auto* to = new QSpinBox(&box);
    for (QSpinBox* s : {from, to})
        s->setRange(1, qMax(1, pageCount));
    // The first-page box starts at its minimum, 1, so the untouched dialog prints the whole
    // report.
    to->setValue(qMax(1, pageCount));
    form->addRow(QStringLiteral("Yazıcı"), printer);
    form->addRow(QStringLiteral("Kopya sayısı"), copies);
    form->addRow(QStringLiteral("İlk sayfa"), from);
    form->addRow(QStringLiteral("Son sayfa"), to);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Yazdır"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Vazgeç"));
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    if (box.exec() != QDialog::Accepted)
        return false;
    // Empty when no printer is listed, which stands for the default queue.
    choice.Printer = printer->currentText();
    choice.Copies = copies->value();
    // The full span becomes the "every page" range. Ends given the wrong way round are swapped: of
    // 10 pages, 1 to 10 gives All and 7 to 3 gives {3, 7}.
    choice.Range = from->value() == 1 && to->value() == pageCount ? TFrxPageRange::All()
                                                                   : TFrxPageRange{qMin(from->value(), to->value()), qMax(from->value(), to->value())};
    return true;
}

// The desktop's mail program with the file attached.
void DesktopMail(QWidget* parent, const QString& file, const QString& subject)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    QString oneLine = subject;
    // Keeps the subject on one line, as a report title may hold line breaks.
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The arguments go as a list without a shell, so spaces in the title or the path need no
    // quoting. A successful start only means the program was launched, not that a mail was sent.
    if (program.isEmpty()
        || !QProcess::startDetached(program, {QStringLiteral("--subject"), oneLine, QStringLiteral("--attach"), file}))
        QMessageBox::warning(parent, QStringLiteral("Mail Gönder"), QStringLiteral("Masaüstünün e-posta programı açılamadı."));
}

} // namespace

// Builds the button row and sets the default questions. The handlers read AskPrint,
// AskExportOptions, AskExportFile and SendMail when a button is clicked, so an owner can replace
// them after the dialog is built.
void TFrxPreviewDialog::AddOutputActions(QVBoxLayout* layout)
{
    auto* bar = new QHBoxLayout;
    auto button = [&](const QString& name, const QString& text) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        bar->addWidget(b);
        return b;
    };
    // Shows an EFrxError from an output as a message, since an exception must not leave a Qt slot.
    // It runs the work at once, which is why the callers' lambdas may capture their locals by
    // reference. The handlers copy `guarded` itself, because they outlive this method.
    auto guarded = [this](const std::function<void()>& work) {
        try {
            work();
        } catch (const EFrxError& e) {
            QMessageBox::warning(this, windowTitle(), e.Message());
        }
    };
    QToolButton* print = button(QStringLiteral("btnPrint"), QStringLiteral("Yazdır"));
    connect(print, &QToolButton::clicked, this, [this, guarded] {
        TPrintChoice choice;
        if (AskPrint(choice))
            guarded([&] { PrintPages(choice); });
    });
    QToolButton* exportButton = button(QStringLiteral("btnExport"), QStringLiteral("Dışa Aktar"));
    exportButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(exportButton);
    for (const TFrxExportFormat& f : FrxExportFormats()) {
        // The action keeps only the kind and looks the format up again when chosen, so it does not
        // depend on the loop's reference.
        const TFrxExportKind kind = f.Kind;
        menu->addAction(f.Caption, this, [this, kind, guarded] {
            const TFrxExportFormat& format = FrxExportFormat(kind);
            TFrxPageRange range = TFrxPageRange::All();
            // A copy, so cancelling the options leaves the remembered ones alone.
            TFrxExportOptions options = m_exportOptions;
            if (!AskExportOptions(kind, range, options))
                return;
            // Remembered before the file is asked for, so the choices survive a cancelled save
            // dialog.
            m_exportOptions = options;
            const QString path = AskExportFile(format, m_title + QLatin1Char('.') + format.Extension);
            if (!path.isEmpty())
                guarded([&] { ExportPages(kind, path, range, options); });
        });
    }
    exportButton->setMenu(menu);
    m_mailButton = button(QStringLiteral("btnMail"), QStringLiteral("Mail Gönder"));
    connect(m_mailButton, &QToolButton::clicked, this, [this, guarded] { guarded([&] { MailPages(); }); });
    auto* find = new QLineEdit(this);
    find->setObjectName(QStringLiteral("edtFind"));
    find->setPlaceholderText(QStringLiteral("Bul"));
    find->setAccessibleName(QStringLiteral("Bul"));
    find->setClearButtonEnabled(true);
    bar->addWidget(find);
    QToolButton* next = button(QStringLiteral("btnFind"), QStringLiteral("Sonrakini Bul"));
    auto findNext = [this, find] {
        // FindText returns 0 for an empty text too; testing for it first avoids a "not found"
        // message with nothing to look for.
        if (!find->text().isEmpty() && FindText(find->text()) == 0)
            QMessageBox::information(this, windowTitle(), QStringLiteral("\"%1\" bulunamadı.").arg(find->text()));
    };
    connect(next, &QToolButton::clicked, this, findNext);
    connect(find, &QLineEdit::returnPressed, this, findNext);
    bar->addStretch();
    layout->addLayout(bar);

    AskPrint = [this](TPrintChoice& choice) { return ChoosePrint(this, m_preview->PageCount(), choice); };
    AskExportOptions = [this](TFrxExportKind kind, TFrxPageRange& range, TFrxExportOptions& options) {
        // The options passed in are the ones last accepted, so the window opens with them. Range
        // and options are written back only on acceptance.
        TFrxExportOptionsDialog box(kind, m_preview->PageCount(), m_preview->PageNo(), options, this);
        if (box.exec() != QDialog::Accepted)
            return false;
        range = box.Range();
        options = box.Options();
        return true;
    };
    AskExportFile = [this](const TFrxExportFormat& format, const QString& suggested) {
        return QFileDialog::getSaveFileName(this, format.Caption, suggested,
                                            QStringLiteral("%1 (*.%2)").arg(format.Caption, format.Extension));
    };
    SendMail = [this](const QString& file, const QString& subject) { DesktopMail(this, file, subject); };
}

void TFrxPreviewDialog::PrintPages(const TPrintChoice& choice)
{
    FrxPrint(*m_pages, choice.Printer, m_title, choice.Range, choice.Copies);
}

QStringList TFrxPreviewDialog::ExportPages(TFrxExportKind kind, const QString& path, TFrxPageRange range,
                                           const TFrxExportOptions& options)
{
    QString target = path;
    // Adds the format's extension only to a name without one: with the extension pdf, "report"
    // becomes "report.pdf", while "report.txt" is kept.
    if (QFileInfo(target).suffix().isEmpty())
        target += QLatin1Char('.') + FrxExportFormat(kind).Extension;
    return FrxExportAs(kind, *m_pages, target, m_title, range, options);
}

void TFrxPreviewDialog::MailPages()
{
    // The folder stays until the program ends: the mail program may read the file late.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/ordivex-rapor-XXXXXX"));
    // Thrown before anything is written; the mail button's handler shows it as a message, and
    // other callers have to catch it themselves.
    if (!folder.isValid())
        throw EFrxError(QStringLiteral("Geçici klasör açılamadı."));
    QString base = m_title;
    // The title becomes a file name, so path separators, wildcards and control characters turn
    // into underscores: "Sales 1/2: May" gives "Sales 1_2_ May".
    base.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
    // A title that is empty or only spaces would leave just ".pdf", so a fixed name stands in.
    const QString file = folder.filePath((base.trimmed().isEmpty() ? QStringLiteral("Rapor") : base.trimmed()) + QStringLiteral(".pdf"));
    FrxExportPdf(*m_pages, file, m_title);
    // The subject takes the title as it is, since the characters replaced for the file name do no
    // harm there.
    SendMail(file, m_title.trimmed().isEmpty() ? QStringLiteral("Rapor") : m_title);
}

int TFrxPreviewDialog::FindText(const QString& text)
{
    const int n = m_preview->PageCount();
    if (text.isEmpty() || n == 0)
        return 0;
    // Turkish case: "ŞİŞE" finds "şişe", "IRMAK" finds "ırmak".
    const QLocale turkish(QLocale::Turkish);
    // Both sides are lowered by the same locale, so the comparison is between like forms; lowered
    // once here rather than for each object.
    const QString wanted = turkish.toLower(text);
    // From after the last text found where it is on the page shown, else from the top
    // of the page shown; round to the first page and back to the start.
    const bool goOn = m_foundPage > 0 && m_foundPage == m_preview->PageNo();
    const int startPage = goOn ? m_foundPage : m_preview->PageNo();
    const size_t startObject = goOn ? m_foundObject + 1 : 0;
    // Runs n + 1 steps so that the start page comes up twice, first from startObject on and at the
    // end up to it. With 3 pages, starting on page 2 at object 5, it looks at page 2 from object
    // 5, page 3, page 1, then objects 0 to 4 of page 2. The last text found lies in that final
    // part, so a sole match is found again.
    for (int step = 0; step <= n; ++step) {
        const int page = (startPage - 1 + step) % n + 1;
        const std::vector<TFrxPreparedObject>& objects = (*m_pages)[size_t(page - 1)].Objects;
        const size_t from = step == 0 ? startObject : 0;
        const size_t to = step == n ? startObject : objects.size();   // the start page's head, last
        // startObject may lie beyond the page's objects, so the end is cut to their number.
        for (size_t i = from; i < qMin(to, objects.size()); ++i) {
            const TFrxPreparedObject& o = objects[i];
            if (o.Kind == TFrxPreparedObject::TKind::Text && turkish.toLower(o.Text).contains(wanted)) {
                m_foundPage = page;
                m_foundObject = i;
                // Also turns the preview to this page, which is what lets the next call go on from
                // here.
                m_preview->SetHighlight(page, o.Rect);
                return page;
            }
        }
    }
    // Nothing was found: the page shown, the earlier mark and the remembered position all stay.
    return 0;
}
