#pragma once
// The scanner's window: a timer that scans for order lines not yet sent to the kitchen
// and for bills not yet printed, a start/stop button with its period chooser, two
// switches and the log list. Its texts are shown as they stand (not translated).
#include "ConfirmMsgForm.h"
#include "OrderScanner.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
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
    // Adds a line at the top of the log list (a tick's lines when it ends); past the cap
    // the oldest lines go, at a cost that does not grow with the list.
    void AddLog(const QString& line);
    // The warning about the last failing tick while it is open (nullptr otherwise).
    TFConfirmMsgForm* FailureBox() const { return m_failureBox; }

    // A line in the list costs some kilobytes (its block and layout): the newest thousand
    // are what a person reads; the program's log has them all.
    static constexpr int kMaxLogLines = 1000;

protected:
    void showEvent(QShowEvent* e) override;

private:
    // A line for the log list and the error log.
    void logFailure(const QString& text);
    // Tells a person about the tick's failures without waiting for them: one warning
    // window at most, updated while it is open, not opened again for the same failures.
    void showFailures(const QStringList& failures);
    // Puts the lines added since the last time into the log list.
    void flushLog();

    bool m_scanningOn = true;
    bool m_inProgress = false;
    bool m_shown = false;
    QString m_lastShownFailure;
    QStringList m_pendingLog;    // lines not in the list yet, oldest first
    QElapsedTimer m_logClock;    // since the list last took lines
    QPointer<TFConfirmMsgForm> m_failureBox;
};

extern TFSiparisMain* FSiparisMain;
