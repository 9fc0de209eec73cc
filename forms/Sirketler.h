#pragma once
// TFSIRKETLER "Şirket Tanımları": the companies of the setup database (table SIRKETLER),
// from which the login with company choice switches the company connection. A standard
// list form: companies are added, renamed and deleted in the list; the connection string
// is set through the connection editor only, and the list shows it with its password
// masked.
#include "StdDev.h"

class QAction;

class TFSIRKETLER : public TFStdDev {
    Q_OBJECT
public:
    explicit TFSIRKETLER(QWidget* parent = nullptr);
    ~TFSIRKETLER() override;

    QAction* BalantSzdizesiTanmla1 = nullptr;   // "Bağlantı Sözdizesi Tanımla"

    // Edits the current company's connection string and stores it after the question.
    void BalantSzdizesiTanmla1Click();
};
