#pragma once
// TFLog "Log Listesi": the read-only list of the change log (view LOGLISTESI, newest
// first). Besides browsing it puts a deleted record back into its table from the
// logged field values, and hands a logged SQL text to the SQL report designer. The list
// forms open it for their record-history command.
#include "StdDev.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TFLog : public TFStdDev {
    Q_OBJECT
public:
    explicit TFLog(QWidget* parent = nullptr);

    // Record page.
    QLineEdit *ETarih = nullptr, *ESaat = nullptr, *ETablo = nullptr, *EKullanici = nullptr, *EDegisiklik = nullptr;
    QPlainTextEdit* DBMemo1 = nullptr;
    QPushButton *BOnceki = nullptr, *BSonraki = nullptr;
    QPushButton* SpeedButton1 = nullptr;        // "Silinen Kayıdı Geri Al"
    QAction* SQLRaporTasarimaGonder = nullptr;  // "SQL Rapor Tasarıma Gönder"

    void FormShow() override;
    void RecordNoShow() override;
    // Restores the deleted record of the current row, after the system password.
    void SpeedButton1Click();
    // Opens the designer with the current row's logged SQL, after the operation password.
    void SQLRaporTasarimaGonderClick();
};
