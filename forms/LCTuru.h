#pragma once
// The output kind chooser of the list prints: the chosen item becomes the program's list
// output type for the rest of the run.
#include "FormML.h"

class QButtonGroup;

class TFLCTuru : public TFormML {
    Q_OBJECT
public:
    explicit TFLCTuru(QWidget* parent = nullptr);

    QButtonGroup* RGCiktiTuru = nullptr;   // items 0..5
    QPushButton* Raporla = nullptr;
    QPushButton* Vazgec = nullptr;

    // Selects the item of the current list output type.
    void FormShow() override;
    // Stores the chosen item as the list output type; closes with OK.
    void RaporlaClick();
    // Closes with cancel; the type stays.
    void VazgecClick();
};

// The suite's message form: a centred, word-wrapped message, always on top. Its text is
// kept untranslated in OrgMsg for the on-screen translation editor.
class TFMesajForm : public TFSimple {
    Q_OBJECT
public:
    explicit TFMesajForm(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;

    void FormShow() override;
};
