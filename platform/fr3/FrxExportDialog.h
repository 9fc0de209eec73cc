#pragma once
// The window of an export's choices, shown before its file is written: the pages
// (all, the one shown or a range) and what the format offers (PDF version, a sheet
// per page, separator and code page, DBF code page, picture resolution and quality,
// page breaks).
#include "FrxExportFormats.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QRadioButton;
class QSpinBox;

class TFrxExportOptionsDialog : public QDialog {
    Q_OBJECT
public:
    // `currentPage` is the page the preview shows (1-based); the range offered is
    // 1..pageCount. The boxes start from `options`.
    TFrxExportOptionsDialog(TFrxExportKind kind, int pageCount, int currentPage, const TFrxExportOptions& options,
                            QWidget* parent = nullptr);

    TFrxPageRange Range() const;
    TFrxExportOptions Options() const;

private:
    int m_pageCount, m_currentPage;
    TFrxExportOptions m_options;
    QRadioButton *m_all, *m_current, *m_range;
    QSpinBox *m_from, *m_to;
    QComboBox* m_pdfVersion = nullptr;
    QCheckBox* m_sheetPerPage = nullptr;
    QComboBox* m_separator = nullptr;
    QComboBox* m_textCodePage = nullptr;
    QCheckBox* m_pageBreaks = nullptr;
    QComboBox* m_dbfCodePage = nullptr;
    QSpinBox* m_dpi = nullptr;
    QSpinBox* m_jpegQuality = nullptr;
    QCheckBox* m_singlePicture = nullptr;
};
