/*
 * Asks for the pages and the format's own choices before an export. The constructor builds the
 * page choice for every format, but creates only those option widgets that concern the given kind.
 * After the dialog is accepted, Range() and Options() read the answers from the widgets. The
 * widget pointers carry the state between them: Options() takes a null pointer to mean that the
 * format doesn't offer that choice, and leaves the caller's value as it was. A new choice
 * therefore needs both a widget in the constructor and a matching test in Options().
 */
#include "FrxExportDialog.h"

#include "WindowTitle.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The constructor's switch leaves these kinds empty; their shared fields are added after it by
// this test.
bool IsPicture(TFrxExportKind kind)
{
    return kind == TFrxExportKind::Png || kind == TFrxExportKind::Jpeg || kind == TFrxExportKind::Bmp
           || kind == TFrxExportKind::Tiff || kind == TFrxExportKind::Gif;
}

// A combo box of captions with their values; the entry of `current` is chosen.
QComboBox* Choices(QWidget* parent, const QList<QPair<QString, QVariant>>& items, const QVariant& current)
{
    auto* box = new QComboBox(parent);
    for (const auto& [caption, value] : items)
        box->addItem(caption, value);
    // findData gives -1 for a value that isn't in the list, and the first entry is then chosen.
    // The order of the entries thus sets the fallback: a CSV separator of "|" shows up as the
    // semicolon.
    const int at = box->findData(current);
    box->setCurrentIndex(at < 0 ? 0 : at);
    return box;
}

// The code pages a Turkish text is written in by the programs that read these files.
// A DBF names its code page in its header, where ISO-8859-9 has no number: it is
// offered for text files only.
QList<QPair<QString, QVariant>> TurkishCodePages(bool withIso)
{
    // The second of each pair is the name handed back in the options; the caption is only shown.
    QList<QPair<QString, QVariant>> pages{{QStringLiteral("Windows-1254 (Türkçe)"), QStringLiteral("CP1254")},
                                          {QStringLiteral("DOS 857 (Türkçe)"), QStringLiteral("CP857")}};
    if (withIso)
        pages.append({QStringLiteral("ISO-8859-9 (Türkçe)"), QStringLiteral("ISO-8859-9")});
    return pages;
}

} // namespace

// The page count is raised to at least 1 before it bounds the current page, as qBound needs a
// lower limit not above the upper one. With 0 pages and current page 5, both become 1.
TFrxExportOptionsDialog::TFrxExportOptionsDialog(TFrxExportKind kind, int pageCount, int currentPage,
                                                 const TFrxExportOptions& options, QWidget* parent)
    : QDialog(parent), m_pageCount(qMax(1, pageCount)), m_currentPage(qBound(1, currentPage, qMax(1, pageCount))),
      m_options(options)
{
    setWindowTitle(QStringLiteral("%1 - Seçenekler").arg(FrxExportFormat(kind).Caption));
    auto* layout = new QVBoxLayout(this);

    // The pages: every page, the one shown, or a range.
    auto* pagesBox = new QGroupBox(QStringLiteral("Sayfalar"), this);
    auto* pagesLayout = new QVBoxLayout(pagesBox);
    m_all = new QRadioButton(QStringLiteral("Tüm sayfalar"), pagesBox);
    m_current = new QRadioButton(QStringLiteral("Gösterilen sayfa (%1)").arg(m_currentPage), pagesBox);
    m_range = new QRadioButton(QStringLiteral("Sayfa aralığı"), pagesBox);
    // Object names let code find the widgets, with findChild for example, without depending on the
    // Turkish captions.
    m_all->setObjectName(QStringLiteral("rbAll"));
    m_current->setObjectName(QStringLiteral("rbCurrent"));
    m_range->setObjectName(QStringLiteral("rbRange"));
    m_all->setChecked(true);
    auto* group = new QButtonGroup(this);
    for (QRadioButton* r : {m_all, m_current, m_range}) {
        group->addButton(r);
        pagesLayout->addWidget(r);
    }
    auto* rangeRow = new QHBoxLayout;
    m_from = new QSpinBox(pagesBox);
    m_to = new QSpinBox(pagesBox);
    // Raising the minimum to 1 also moves the first box from its initial 0 to page 1. With the
    // second box set to the last page below, an untouched range covers the whole report.
    for (QSpinBox* s : {m_from, m_to})
        s->setRange(1, m_pageCount);
    m_to->setValue(m_pageCount);
    m_from->setObjectName(QStringLiteral("spnFrom"));
    m_to->setObjectName(QStringLiteral("spnTo"));
    // The labels beside the boxes aren't tied to them as buddies, so screen readers get the names
    // from here.
    m_from->setAccessibleName(QStringLiteral("İlk sayfa"));
    m_to->setAccessibleName(QStringLiteral("Son sayfa"));
    rangeRow->addWidget(new QLabel(QStringLiteral("İlk sayfa"), pagesBox));
    rangeRow->addWidget(m_from);
    rangeRow->addWidget(new QLabel(QStringLiteral("Son sayfa"), pagesBox));
    rangeRow->addWidget(m_to);
    pagesLayout->addLayout(rangeRow);
    // The page boxes can be edited only while the range button is chosen.
    auto enableRange = [this] {
        m_from->setEnabled(m_range->isChecked());
        m_to->setEnabled(m_range->isChecked());
    };
    connect(m_range, &QRadioButton::toggled, this, enableRange);
    // `toggled` reports changes only, so the initial state has to be set by hand.
    enableRange();
    layout->addWidget(pagesBox);

    // What the format itself offers.
    auto* formatBox = new QGroupBox(QStringLiteral("Biçim"), this);
    auto* form = new QFormLayout(formatBox);
    // Several cases run on into the next to share widgets. CSV gets separator and code page, plain
    // text code page and page breaks, RTF and ODT page breaks only.
    switch (kind) {
    case TFrxExportKind::Pdf:
        // The enum travels as an int, so that findData can compare it with the current value;
        // Options() turns it back.
        m_pdfVersion = Choices(formatBox,
                               {{QStringLiteral("PDF 1.4"), int(TFrxPdfVersion::Pdf14)},
                                {QStringLiteral("PDF 1.6"), int(TFrxPdfVersion::Pdf16)},
                                {QStringLiteral("PDF/A-1b (arşiv için)"), int(TFrxPdfVersion::PdfA1b)}},
                               int(options.PdfVersion));
        m_pdfVersion->setObjectName(QStringLiteral("cmbPdfVersion"));
        form->addRow(QStringLiteral("PDF sürümü"), m_pdfVersion);
        break;
    case TFrxExportKind::Xlsx:
    case TFrxExportKind::Ods:
        m_sheetPerPage = new QCheckBox(QStringLiteral("Her sayfa ayrı çalışma sayfasında"), formatBox);
        m_sheetPerPage->setObjectName(QStringLiteral("chkSheetPerPage"));
        m_sheetPerPage->setChecked(options.SheetPerPage);
        form->addRow(m_sheetPerPage);
        break;
    case TFrxExportKind::Csv:
        // The values are strings of one character, and the current QChar is made a string to be
        // comparable. Options() takes the first character, so no entry may be empty.
        m_separator = Choices(formatBox,
                              {{QStringLiteral("Noktalı virgül (;)"), QStringLiteral(";")},
                               {QStringLiteral("Virgül (,)"), QStringLiteral(",")},
                               {QStringLiteral("Sekme"), QStringLiteral("\t")}},
                              QString(options.Separator));
        m_separator->setObjectName(QStringLiteral("cmbSeparator"));
        form->addRow(QStringLiteral("Ayırıcı"), m_separator);
        [[fallthrough]];
    case TFrxExportKind::Text: {
        // UTF-8 stands first, so it is also what an unlisted code page falls back to.
        QList<QPair<QString, QVariant>> codePages{{QStringLiteral("UTF-8"), QStringLiteral("UTF-8")}};
        codePages << TurkishCodePages(true);
        m_textCodePage = Choices(formatBox, codePages, options.TextCodePage);
        m_textCodePage->setObjectName(QStringLiteral("cmbCodePage"));
        form->addRow(QStringLiteral("Kod sayfası"), m_textCodePage);
        // CSV stops here, since the page break choice below doesn't concern it.
        if (kind == TFrxExportKind::Csv)
            break;
        [[fallthrough]];
    }
    case TFrxExportKind::Rtf:
    case TFrxExportKind::Odt:
        m_pageBreaks = new QCheckBox(QStringLiteral("Sayfalar arasında sayfa sonu"), formatBox);
        m_pageBreaks->setObjectName(QStringLiteral("chkPageBreaks"));
        m_pageBreaks->setChecked(options.PageBreaks);
        form->addRow(m_pageBreaks);
        break;
    case TFrxExportKind::Dbf:
        m_dbfCodePage = Choices(formatBox, TurkishCodePages(false), options.DbfCodePage);
        // The same object name as the text code page box; the two belong to different cases, so a
        // dialog never holds both.
        m_dbfCodePage->setObjectName(QStringLiteral("cmbCodePage"));
        form->addRow(QStringLiteral("Kod sayfası"), m_dbfCodePage);
        break;
    // These add nothing here but are listed rather than covered by a default, so a compiler that
    // checks enum switches can point out a new kind left unhandled.
    case TFrxExportKind::Png:
    case TFrxExportKind::Jpeg:
    case TFrxExportKind::Bmp:
    case TFrxExportKind::Tiff:
    case TFrxExportKind::Gif:
    case TFrxExportKind::Html:
    case TFrxExportKind::Xml:
        break;
    }
    if (IsPicture(kind)) {
        m_dpi = new QSpinBox(formatBox);
        // The range has to come before the value: a spin box starts with a maximum of 99 and would
        // cut 300 down to that.
        m_dpi->setRange(24, 600);
        m_dpi->setValue(qBound(24, options.ImageDpi, 600));
        m_dpi->setObjectName(QStringLiteral("spnDpi"));
        m_dpi->setAccessibleName(QStringLiteral("Çözünürlük (DPI)"));
        form->addRow(QStringLiteral("Çözünürlük (DPI)"), m_dpi);
        if (kind == TFrxExportKind::Jpeg) {
            m_jpegQuality = new QSpinBox(formatBox);
            m_jpegQuality->setRange(1, 100);
            m_jpegQuality->setValue(qBound(1, options.JpegQuality, 100));
            m_jpegQuality->setObjectName(QStringLiteral("spnJpegQuality"));
            m_jpegQuality->setAccessibleName(QStringLiteral("JPEG kalitesi"));
            form->addRow(QStringLiteral("JPEG kalitesi"), m_jpegQuality);
        }
        m_singlePicture = new QCheckBox(QStringLiteral("Tüm sayfalar tek resimde (alt alta)"), formatBox);
        m_singlePicture->setObjectName(QStringLiteral("chkSinglePicture"));
        m_singlePicture->setChecked(options.SinglePicture);
        form->addRow(m_singlePicture);
    }
    // HTML and XML have no choices of their own, so their empty box is hidden and takes no room in
    // the layout.
    if (form->rowCount() == 0)
        formatBox->hide();
    layout->addWidget(formatBox);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Tamam"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Vazgeç"));
    // Both buttons only close the dialog with a result; nothing is exported or stored here.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    FitWindowTitle(this);
}

// Page numbers here count from 1, as in the boxes.
TFrxPageRange TFrxExportOptionsDialog::Range() const
{
    if (m_current->isChecked())
        return TFrxPageRange::Page(m_currentPage);
    if (m_range->isChecked()) {
        // The two boxes don't restrict each other, so their values are put in order: 7 and 3 mean
        // pages 3 to 7.
        const int from = qMin(m_from->value(), m_to->value()), to = qMax(m_from->value(), m_to->value());
        // A range that spans the whole report falls through to All(): with 10 pages, 1 to 10 gives
        // the same result as the first button.
        if (from > 1 || to < m_pageCount)
            return {from, to};
    }
    return TFrxPageRange::All();
}

TFrxExportOptions TFrxExportOptionsDialog::Options() const
{
    // Starts from the options passed to the constructor, so choices of other formats come back
    // unchanged.
    TFrxExportOptions o = m_options;
    if (m_pdfVersion)
        o.PdfVersion = TFrxPdfVersion(m_pdfVersion->currentData().toInt());
    if (m_sheetPerPage)
        o.SheetPerPage = m_sheetPerPage->isChecked();
    if (m_separator)
        o.Separator = m_separator->currentData().toString().at(0);
    if (m_textCodePage)
        o.TextCodePage = m_textCodePage->currentData().toString();
    if (m_pageBreaks)
        o.PageBreaks = m_pageBreaks->isChecked();
    if (m_dbfCodePage)
        o.DbfCodePage = m_dbfCodePage->currentData().toString();
    // The box limited the value when it was built, so a resolution of 1200 comes back as 600 even
    // if the user changed nothing. The JPEG quality is held to 1 to 100 in the same way.
    if (m_dpi)
        o.ImageDpi = m_dpi->value();
    if (m_jpegQuality)
        o.JpegQuality = m_jpegQuality->value();
    if (m_singlePicture)
        o.SinglePicture = m_singlePicture->isChecked();
    return o;
}
