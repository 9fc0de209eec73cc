#pragma once
// TFRPFSec "Formu Seçiniz": picks one of several record report layouts of a list form.
// The caller fills LB and reads the chosen line; "Seçili Olanı &Hazırla" ends with 11,
// cancel with 10. "+" opens the layout file named in LDosya in the editor (after the
// system password).
#include "FormML.h"

class QLabel;
class QListWidget;
class QPushButton;

class TFRPFSec : public TFormML {
    Q_OBJECT
public:
    enum { mrHazirla = 11, mrVazgec = 10 };

    explicit TFRPFSec(QWidget* parent = nullptr);

    QListWidget* LB = nullptr;
    QPushButton* BtnPost = nullptr;       // "Seçili Olanı &Hazırla"
    QPushButton* BtnVazgec = nullptr;
    QPushButton* BtnEkle = nullptr;       // "+"
    QLabel* LDosya = nullptr;             // hidden: the layout file "+" opens

    // The layout file "+" opens; "+" is enabled only while one is set.
    void SetFile(const QString& file);
    bool HasFile() const;

    void FormShow() override;
    void BtnPostClick();
    void BtnVazgecClick();
    void BtnEkleClick();
};

// Shows the chooser over the names with the first one selected; the index chosen, -1
// when cancelled. `file` is the layout file "+" opens.
int ChooseRpfReport(const QStringList& names, const QString& file, QWidget* parent = nullptr);
