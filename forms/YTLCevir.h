#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// The old/new lira converter ("TL-YTL Dönüsüm"): the old amount in ETL ("TL"), the new
// one in EYTL ("YTL"). Convert (the button, or Enter in either edit) fills the other
// edit from the one last used. It computes in memory and writes nothing.
class TFYTLCevir : public QDialog {
    Q_OBJECT
public:
    explicit TFYTLCevir(QWidget* parent = nullptr);

    QLineEdit* ETL = nullptr;
    QLineEdit* EYTL = nullptr;
    QPushButton* Btncevir = nullptr;
    QPushButton* BitBtn1 = nullptr;   // "&Kapat"

    void BtncevirClick();
    // The edit the next conversion reads (ETL or EYTL).
    void SetActiveEdit(QLineEdit* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_active = nullptr;
};
