#pragma once
// The scanner's window: a timer that scans for order lines not yet sent to the kitchen
// and for bills not yet printed, a start/stop button with its period chooser, two
// switches and the log list. Its texts are shown as they stand (not translated).
#include "OrderScanner.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

class TFSiparisMain : public QWidget {
    Q_OBJECT
public:
    explicit TFSiparisMain(QWidget* parent = nullptr);
    ~TFSiparisMain() override;

    QComboBox* cbSure = nullptr;
    QPushButton* btnTaramaBasla = nullptr;
    QCheckBox* cbSiparis = nullptr;
    QCheckBox* cbAdisyon = nullptr;
    QDateTimeEdit* txtZaman = nullptr;
    QPlainTextEdit* mmLog = nullptr;
    QTimer* tSipAd = nullptr;

    TOrderScanner Scanner;

    // The schema steps run when the window is first shown.
    void FormShow();
    void btnTaramaBaslaClick();
    void tSipAdTimer();

    bool ScanningOn() const { return m_scanningOn; }
    bool ScanInProgress() const { return m_inProgress; }
    // Adds a line at the top of the log list (the newest lines are kept).
    void AddLog(const QString& line);

    static constexpr int kMaxLogLines = 10000;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void reportTickFailure(const QString& text);

    bool m_scanningOn = true;
    bool m_inProgress = false;
    bool m_shown = false;
    QString m_lastShownFailure;
};

extern TFSiparisMain* FSiparisMain;
