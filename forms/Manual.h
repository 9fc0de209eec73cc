#pragma once
// TFManual "Manual": the program's handbook, one row per topic (MANUAL) with its text
// and a picture shown at its own size. "Hafızadan Al" takes the clipboard's picture;
// Delete on the picture removes it. Pictures are stored as BMP, the form the Windows
// programs read; any picture format is shown.
#include "StdAdo.h"

#include <QImage>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class TFieldBinder;

class TFManual : public TFStdAdo {
    Q_OBJECT
public:
    explicit TFManual(QWidget* parent = nullptr);

    QTabWidget* PCManual = nullptr;     // "Metin", "Resim"
    QPlainTextEdit* DBMetin = nullptr;
    QScrollArea* SBResim = nullptr;     // 1400 x 1000, the picture unscaled
    QLabel* DBImage1 = nullptr;
    QPushButton* BtnOnceki = nullptr;
    QPushButton* BtnSonraki = nullptr;
    QPushButton* BitBtn22 = nullptr;    // "Hafızadan Al"
    TFieldBinder* Binder = nullptr;

    void FormCreate() override;
    // The clipboard's picture into the current row (into edit when browsing).
    void SatirSil();
    // Delete on the picture clears it.
    void DBImage1KeyUp(int key);
    // Shows the current row's picture.
    void ShowPicture();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};
