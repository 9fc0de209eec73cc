#include "SiparisMain.h"

#include "Abort.h"
#include "ErrorRouter.h"
#include "FSDM.h"
#include "Messages.h"
#include "SchemaUpkeep.h"
#include "SqlHelpers.h"
#include "TextLayout.h"
#include "Unattended.h"

#include "ConfirmMsgForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QLoggingCategory>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(scannerLog, "ordivex.scanner")

TFSiparisMain* FSiparisMain = nullptr;

TFSiparisMain::TFSiparisMain(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("FSiparisMain");
    setWindowTitle(QApplication::applicationDisplayName());

    auto* top = new QHBoxLayout;
    auto* periodBox = new QVBoxLayout;
    periodBox->addWidget(new QLabel("Tarama Periyodu", this));
    cbSure = new QComboBox(this);
    cbSure->setObjectName("cbSure");
    cbSure->setEditable(true);
    cbSure->addItems({"5", "10", "15", "20", "30", "60", "120"});
    cbSure->setCurrentIndex(3);
    cbSure->setToolTip("tarama süresi");
    periodBox->addWidget(cbSure);
    top->addLayout(periodBox);

    btnTaramaBasla = new QPushButton("Taramayı DURDUR", this);
    btnTaramaBasla->setObjectName("btnTaramaBasla");
    top->addWidget(btnTaramaBasla);

    auto* switches = new QVBoxLayout;
    cbSiparis = new QCheckBox("Siparişleri Yazdır", this);
    cbSiparis->setObjectName("cbSiparis");
    cbSiparis->setChecked(true);
    cbAdisyon = new QCheckBox("Adisyonları Yazdır", this);
    cbAdisyon->setObjectName("cbAdisyon");
    cbAdisyon->setChecked(true);
    switches->addWidget(cbSiparis);
    switches->addWidget(cbAdisyon);
    top->addLayout(switches);

    auto* timeBox = new QVBoxLayout;
    timeBox->addWidget(new QLabel("Son Tarama Zamanı", this));
    txtZaman = new QDateTimeEdit(this);
    txtZaman->setObjectName("txtZaman");
    txtZaman->setEnabled(false);
    txtZaman->setDisplayFormat("dd.MM.yyyy HH:mm:ss");
    txtZaman->setStyleSheet("color: red;");
    timeBox->addWidget(txtZaman);
    top->addLayout(timeBox);
    top->addStretch();

    mmLog = new QPlainTextEdit(this);
    mmLog->setObjectName("mmLog");
    mmLog->setReadOnly(true);
    // Nothing in the list is ever undone: an undo stack would keep every line added and
    // trimmed for as long as the scanner runs.
    mmLog->setUndoRedoEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(mmLog, 1);
    resize(720, 480);

    tSipAd = new QTimer(this);
    tSipAd->setObjectName("tSipAd");
    tSipAd->setInterval(15000);   // the chooser's "20" applies only when the button is clicked
    // Process tests that run many ticks shorten the period; nothing else sets this.
    if (const int ms = qEnvironmentVariableIntValue("ORDIVEX_TEST_TICK_MS"); ms > 0)
        tSipAd->setInterval(ms);

    Scanner.Log = [this](const QString& line) { AddLog(line); };

    connect(btnTaramaBasla, &QPushButton::clicked, this, [this] { btnTaramaBaslaClick(); });
    connect(tSipAd, &QTimer::timeout, this, [this] { tSipAdTimer(); });
    tSipAd->start();
    FSiparisMain = this;
}

TFSiparisMain::~TFSiparisMain()
{
    if (FSiparisMain == this)
        FSiparisMain = nullptr;
}

void TFSiparisMain::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFSiparisMain::FormShow()
{
    try {
        AddColumnIfMissing("FSSTRARV", "SIPSAAT", "DATETIME");
        AddColumnIfMissing("FSSTRARV", "SIPPRINT", "NVARCHAR(50)");
        ExecSql("ALTER VIEW ADSSATIR \r\n AS \r\nSELECT * FROM FSSTRARV WITH (NOLOCK) WHERE FISCOUNTER IN (SELECT "
                "FISCOUNTER FROM ADISYON )");
        // Tickets a run that was stopped printed but did not mark are marked now, not
        // only at the first tick.
        Scanner.SettleJournal();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        // The scan starts all the same; the warning waits for nobody.
        const QString text = QString::fromUtf8(e.what());
        logFailure(text);
        showFailures({text});
    }
    CloseWaitForm();
}

void TFSiparisMain::btnTaramaBaslaClick()
{
    bool ok = false;
    int seconds = cbSure->currentText().trimmed().toInt(&ok);
    // A text that is no number, and a period below one second, give 15 seconds.
    if (!ok || seconds < 1)
        seconds = 15;
    tSipAd->setInterval(seconds * 1000);
    m_scanningOn = !m_scanningOn;
    if (m_scanningOn) {
        if (!m_inProgress)
            tSipAd->start();
        btnTaramaBasla->setText("Taramayı DURDUR");
    } else {
        tSipAd->stop();
        btnTaramaBasla->setText("Taramayı BAŞLAT");
    }
}

void TFSiparisMain::AddLog(const QString& line)
{
    // Also to the program's log, for a scanner that runs without a screen.
    qCInfo(scannerLog).noquote() << line;
    m_pendingLog << line;
    // A tick's lines go in together when it ends (the window is not painted meanwhile),
    // or every few moments of a long tick; any other line at once.
    if (!m_inProgress || !m_logClock.isValid() || m_logClock.elapsed() >= 250)
        flushLog();
}

void TFSiparisMain::flushLog()
{
    m_logClock.start();
    if (m_pendingLog.isEmpty())
        return;
    // One insertion at the top, newest first: what a line at a time at the top would show.
    qsizetype size = 0;
    for (const QString& l : std::as_const(m_pendingLog))
        size += l.size() + 1;
    QString text;
    text.reserve(size);
    for (qsizetype i = m_pendingLog.size(); i-- > 0;)
        text += m_pendingLog.at(i) + QLatin1Char('\n');
    m_pendingLog.clear();
    QTextDocument* doc = mmLog->document();
    QTextCursor top(doc);
    top.movePosition(QTextCursor::Start);
    top.insertText(text);
    // Keep the newest lines: a scanner runs for weeks. The list ends with an empty block
    // after the last line's end; the oldest lines are the blocks before it, reached from
    // the end and taken away at once, so trimming costs the same at any length.
    if (const int surplus = doc->blockCount() - (kMaxLogLines + 1); surplus > 0) {
        QTextCursor oldest(doc);
        oldest.movePosition(QTextCursor::End);
        oldest.movePosition(QTextCursor::PreviousBlock, QTextCursor::KeepAnchor, surplus);
        oldest.removeSelectedText();
    }
}

void TFSiparisMain::logFailure(const QString& text)
{
    AddLog(Scanner.Now().toString("dd.MM.yyyy HH:mm:ss") + ": " + text);
    LogErrorToFile(text);
}

void TFSiparisMain::showFailures(const QStringList& failures)
{
    QStringList distinct;
    for (const QString& f : failures)
        if (!distinct.contains(f))
            distinct << f;
    if (distinct.isEmpty()) {
        m_lastShownFailure.clear();
        return;
    }
    constexpr int kShown = 10;
    QString text = QStringList(distinct.mid(0, kShown)).join('\n');
    if (distinct.size() > kShown)
        text += QString("\n... (%1 hata daha; tümü tarama listesinde)").arg(distinct.size() - kShown);
    // While the window is open it takes the newest failures; once a person closed it,
    // the same failures do not bring it back on every period.
    if (m_failureBox) {
        m_failureBox = ShowWarningNonModal(text, m_failureBox);
    } else if (text != m_lastShownFailure) {
        try {
            m_failureBox = ShowWarningNonModal(text);
        } catch (const EAbort&) {
        }
    }
    m_lastShownFailure = text;
}

void TFSiparisMain::tSipAdTimer()
{
    if (m_inProgress)
        return;
    m_inProgress = true;
    const QDateTime now = Scanner.Now();
    txtZaman->setDateTime(now);
    tSipAd->stop();
    AddLog(now.toString("dd.MM.yyyy HH:mm:ss") + ": Taranıyor");

    QStringList failures;
    {
        // Nothing the scan raises waits for a person; each text reaches the log once a tick.
        TUnattendedScope scope([this](const QString& text) { logFailure(text); });
        // Each scan on its own: a failed order scan does not hold up the bills.
        auto guarded = [&](const std::function<void()>& scan) {
            QString failed;
            try {
                scan();
            } catch (const ETextLayoutAbort& e) {
                failed = e.Outcome.Text;
            } catch (const EAbort&) {
                failed = QStringLiteral("Tarama durduruldu");
            } catch (const std::exception& e) {
                failed = QString::fromUtf8(e.what());
            }
            if (!failed.isEmpty()) {
                scope.Note(failed);
                failures << failed;
            }
            // The scanner logged its bills' failures already.
            failures << Scanner.Failures;
        };
        if (cbSiparis->isChecked())
            guarded([this] { Scanner.ScanOrders(); });
        if (cbAdisyon->isChecked())
            guarded([this] { Scanner.ScanBills(); });
    }
    m_inProgress = false;
    flushLog();
    // The next tick is due whatever happened and whoever reads the warning.
    if (m_scanningOn)
        tSipAd->start();
    showFailures(failures);
}
