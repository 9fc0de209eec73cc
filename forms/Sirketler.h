#pragma once
// The companies of the setup database (table SIRKETLER): their names and connection
// strings, from which the login with company choice switches the company connection.
// Connection strings are shown with their password masked; the connection editor is
// the only place a password is typed.
#include "FormML.h"

class QAction;
class QMenuBar;
class QTableWidget;
class TDDSet;

class TFSIRKETLER : public TFormML {
    Q_OBJECT
public:
    explicit TFSIRKETLER(QWidget* parent = nullptr);
    ~TFSIRKETLER() override;

    TDDSet* tDBG = nullptr;              // SIRKETLER on the setup database
    QTableWidget* Grid = nullptr;        // SIRKETADI, SIRKETCS (masked)
    QMenuBar* MainMenu = nullptr;
    QAction* BalantSzdizesiTanmla1 = nullptr;   // "Bağlantı Sözdizesi Tanımla"
    QAction* ACogalt = nullptr;                 // "K&opyala": a copy of the current company

    void FormShow() override;
    // Reads the rows again into the grid, keeping the current row.
    void Refresh();
    // Edits the current company's connection string and stores it after the question.
    void BalantSzdizesiTanmla1Click();
    // Inserts a copy of the current row (its key left to the database) and stores it.
    void ACogaltClick();
};
