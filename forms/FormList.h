#pragma once
// TFFormList "Form Listesi": the form definitions (FORMLAR), one row per standard list
// form, with a record page of four tabs and, under it, the form's designed fields
// (FORMDETAY). Opened from a list form's "Form Tasarımı" on that form's row.
#include "StdDev.h"

class QPushButton;
class QTabWidget;
class TFieldBinder;

class TFFormList : public TFStdDev {
    Q_OBJECT
public:
    explicit TFFormList(QWidget* parent = nullptr);

    TDDSet* tFormDetay = nullptr;              // FORMDETAY rows of the current form
    QTabWidget* PCKayit = nullptr;             // "Genel", "Kodlar", "Metodlar", "Detay Tablo"
    QPushButton* cxButton1 = nullptr;          // deletes the designed fields
    QPushButton* Panel5 = nullptr;             // opens the designed fields
    TFieldBinder* Binder = nullptr;

    void FormCreate() override;
    // Deletes every FORMDETAY row of the current form after the question.
    void cxButton1Click();
    void Panel5Click();
};
