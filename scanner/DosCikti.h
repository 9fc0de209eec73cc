#pragma once
// The printer chooser: a small modal window holding the printer list. Raw printing
// prints on the printer selected here (FDosCikti).
#include "PrnComboBox.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class TTranPrn;

class TFDosCikti : public QDialog {
    Q_OBJECT
public:
    explicit TFDosCikti(QWidget* parent = nullptr);
    ~TFDosCikti() override;

    // Selects the printer the name stands for: the entry equal to it (letter case
    // ignored), else the last entry containing it. False, with the selection left
    // alone, when the name is empty or no entry matches.
    bool SelectPrinter(const QString& name);

    // Shown modally. While a message seam is installed the chooser is not shown: the
    // seam gets a confirmation request with the selected printer as its text, and
    // Yes/Ok accepts the selection.
    int exec() override;

    QLabel* Label1 = nullptr;
    TPrnComboBox* PCB = nullptr;
    QPushButton* BitBtn1 = nullptr;   // "Ya&zdir"
    QPushButton* BitBtn2 = nullptr;   // "&Vazgeç"
    QProgressBar* PB = nullptr;       // part of the layout; nothing moves it
    TTranPrn* TranPrn1 = nullptr;     // part of the form; nothing prints through it

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// The chooser while one exists (the latest created).
extern TFDosCikti* FDosCikti;
