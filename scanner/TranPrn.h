#pragma once
// Copies a file to a printer as one raw spool job. The bytes reach the printer as
// they are in the file (printer commands, code page), never through a driver.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QIODevice;

class TTranPrn : public QObject {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TTranPrn* sender)>;

    explicit TTranPrn(QObject* parent = nullptr);

    QString FileName;
    QString PrinterName;
    // The job's title; the file name when empty.
    QString DocumentName;
    // Without an event for a failure, its text is shown in a message box.
    bool DefaultMessage = true;

    TNotifyEvent OnBeforePrint;
    TNotifyEvent OnAfterPrint;
    TNotifyEvent OnAfterReadByte;
    TNotifyEvent OnOpenPrinterError;
    TNotifyEvent OnOpenFileError;
    TNotifyEvent OnStartDocPrinterError;
    // Also fired when the job cannot be ended ("Error:EndDocPrinter!").
    TNotifyEvent OnWritePrinterError;
    // Called with the spooler's job number once the job is made, before any of the file
    // goes to it; if it raises, the job is cancelled and the exception goes on.
    std::function<void(int jobId)> OnJobCreated;

    // Sends the file to the printer. True when the whole file was sent and the spooler
    // accepted the job; otherwise LastError holds the failure text, which was also
    // reported through its event or the message box.
    bool Print();
    // The same for bytes already in memory instead of the file: no file is written and
    // read back. FileName is not used; the title is DocumentName.
    bool PrintData(const QByteArray& data);

    // The failure text of the last Print ("Error:OpenPrinter!", ...); empty after success.
    QString LastError() const { return m_lastError; }
    // The spooler's job number of the last Print; 0 when no job was made.
    int JobId() const { return m_jobId; }
    // The queue the last Print went to.
    QString PrintedTo() const { return m_printedTo; }

private:
    bool fail(const QString& text, const TNotifyEvent& event, const QString& serverReason = QString());
    // Sends what source gives; isFile: source is the file FileName names.
    bool send(QIODevice& source, bool isFile);

    QString m_lastError;
    QString m_printedTo;
    int m_jobId = 0;
    bool m_printing = false;
};

// The instance raw printing goes through: no events and no message box of its own,
// so its callers decide what the user is told.
TTranPrn& TranPrn1();
