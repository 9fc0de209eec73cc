#pragma once
// The output settings dialog: screen font, driver-printer and raw-printer settings of
// this computer, and the list output type of the run.
#include "FormML.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

class TFPrnSetup : public TFSimple {
    Q_OBJECT
public:
    explicit TFPrnSetup(QWidget* parent = nullptr);
    ~TFPrnSetup() override;

    QGroupBox* GroupBox1 = nullptr;   // "Ekran Ayarlari"
    QComboBox* EkranFontSize = nullptr;
    QLineEdit* EkranFontName = nullptr;
    QPushButton* BtnEkranFont = nullptr;
    QGroupBox* GroupBox2 = nullptr;   // "Windows Yazici Çiktisi"
    QComboBox* WinSatS = nullptr;
    QLineEdit* WinFontSize = nullptr;
    QLineEdit* WinFontName = nullptr;
    QPushButton* BtnWinFont = nullptr;
    QGroupBox* GroupBox3 = nullptr;   // "Dos Yazici Çiktisi"
    QComboBox* DosSatS = nullptr;
    QLineEdit* DosKoyu = nullptr;
    QLineEdit* DosDar = nullptr;
    QGroupBox* RGCikti = nullptr;     // "Standart Çikti Türü"
    QButtonGroup* RGCiktiItems = nullptr;

    void FormShow() override;
    // Saves the settings, closes the dialog and updates an open text output window.
    void BtnPostClick();
    void BtnEkranFontClick();
    void BtnWinFontClick();
};
