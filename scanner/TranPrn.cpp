#include "TranPrn.h"

#include "CupsSpool.h"
#include "Messages.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcSpool, "ordivex.spool")

// A ticket is a few kilobytes: usually one piece. The event loop runs between pieces.
constexpr qint64 ChunkSize = 4096;

const QString OpenPrinterError = QStringLiteral("Error:OpenPrinter!");
const QString OpenFileError = QStringLiteral("Error:OpenFile!");
const QString StartDocPrinterError = QStringLiteral("Error:StartDocPrinter!");
const QString WritePrinterError = QStringLiteral("Error:WritePrinter!");
const QString EndDocPrinterError = QStringLiteral("Error:EndDocPrinter!");

} // namespace

TTranPrn::TTranPrn(QObject* parent)
    : QObject(parent)
{
}

bool TTranPrn::fail(const QString& text, const TNotifyEvent& event, const QString& serverReason)
{
    // The log and the warning window carry the print server's own reason: "the printer
    // refused" alone sends a manager looking at the wrong printer.
    m_lastError = serverReason.isEmpty() ? text : text + " (yazıcı sunucusu: " + serverReason + ")";
    if (event)
        event(this);
    else if (DefaultMessage)
        ShowMsg(text);
    return false;
}

bool TTranPrn::Print()
{
    QFile file(FileName);
    return send(file, true);
}

bool TTranPrn::PrintData(const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    return send(buffer, false);
}

bool TTranPrn::send(QIODevice& source, bool isFile)
{
    // The event loop runs while the job is written; a second print on this component
    // started from there would interleave two jobs.
    if (m_printing) {
        qCWarning(lcSpool) << "print requested while a print is running on the same spooler";
        return fail(OpenPrinterError, OnOpenPrinterError);
    }
    m_printing = true;
    struct TReset {
        bool& flag;
        ~TReset() { flag = false; }
    } reset{m_printing};

    m_lastError.clear();
    m_printedTo.clear();
    m_jobId = 0;
    if (OnBeforePrint)
        OnBeforePrint(this);

    TCupsRawJob job;
    if (!job.Open(PrinterName)) {
        qCWarning(lcSpool) << "printer" << PrinterName << "not found:" << job.ErrorText();
        return fail(OpenPrinterError, OnOpenPrinterError);
    }
    m_printedTo = job.DestinationName();
    QString title = DocumentName;
    if (title.isEmpty())
        title = isFile ? FileName : QStringLiteral("Yazdirma");

    if ((isFile && FileName.isEmpty()) || !source.open(QIODevice::ReadOnly))
        return fail(OpenFileError, OnOpenFileError);

    if (!job.Start(title)) {
        qCWarning(lcSpool) << "printer" << m_printedTo << "refused the job:" << job.ErrorText();
        return fail(StartDocPrinterError, OnStartDocPrinterError, job.ErrorText());
    }
    m_jobId = job.JobId();
    if (OnJobCreated)
        OnJobCreated(m_jobId);   // a job left unfinished is cancelled when it goes away

    for (;;) {
        const QByteArray chunk = source.read(ChunkSize);
        if (chunk.isEmpty()) {
            if (isFile && static_cast<QFile&>(source).error() != QFileDevice::NoError) {
                job.Abort();
                return fail(WritePrinterError, OnWritePrinterError);
            }
            break;
        }
        if (OnAfterReadByte)
            for (qsizetype i = 0; i < chunk.size(); ++i)
                OnAfterReadByte(this);
        if (!job.Write(chunk)) {
            qCWarning(lcSpool) << "writing to" << m_printedTo << "failed:" << job.ErrorText();
            job.Abort();
            return fail(WritePrinterError, OnWritePrinterError);
        }
        // Between pieces, repaints and timers only: a click must not start another print
        // meanwhile. A job sent whole in one piece has nothing to wait between.
        if (!source.atEnd())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    source.close();

    if (!job.Finish()) {
        qCWarning(lcSpool) << "ending the job on" << m_printedTo << "failed:" << job.ErrorText();
        return fail(EndDocPrinterError, OnWritePrinterError);
    }
    if (OnAfterPrint)
        OnAfterPrint(this);
    return true;
}

TTranPrn& TranPrn1()
{
    static TTranPrn* instance = [] {
        auto* t = new TTranPrn(QCoreApplication::instance());
        t->DefaultMessage = false;
        return t;
    }();
    return *instance;
}
