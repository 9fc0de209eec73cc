#pragma once
// Raw printing of filled text layouts: the lines go into a print file in the printer's
// code page, with the printer's control characters for condensed print, page ends and
// repeated column headers, and the file is spooled as one raw job to the printer
// chosen in the printer chooser (FDosCikti).
#include "PrintOutcome.h"

#include <QList>
#include <QString>
#include <QStringList>

// The output settings raw printing reads.
struct TDosPrintSettings {
    bool Condensed = true;          // SI at the end of the first line
    int LinesPerPage = 55;          // 0: no page breaks
    bool FinalFormFeed = true;      // a last line holding a form feed
    int BillFirstPageLines = 40;    // long bills: lines on the first page
    bool BillInPieces = true;       // long bills: one job per page
    QString CodePage = QStringLiteral("CP857");

    static TDosPrintSettings Read();
};

// The paper command between the pages of a long bill.
extern const QString BillPaperCommand;
// Asked between the pieces of a long bill printed one page at a time.
extern const QString BillNextPagePrompt;

// The lines of a print file, paged. The header lines, when none are given, are the
// first line from the fourth on holding "-- --" or "--  --" and the line above it.
QStringList PageDosLines(QStringList lines, const QString& header1, const QString& header2, const TDosPrintSettings& s);
QStringList PageDosBill(QStringList lines, const QString& header1, const QString& header2, const TDosPrintSettings& s);
// The print files of a long bill printed one page at a time: the text is cut after
// each form feed; every piece after the first gets 11 empty lines after its first
// line; text after the last form feed is a last piece unless it is blank.
QList<QStringList> SplitBillPieces(const QStringList& pagedLines);

// The bytes of a print file: each line in the code page, ended by CR LF.
QByteArray PrintFileBytes(const QStringList& lines, const QString& codePage);

// Print files are "Dokum<N>.Txt" under "Temp/" of the application folder, N the
// lowest free number, readable by their owner only; a file whose job the spooler took
// is removed (the outcome's note still names it).
QString PrintFileFolder();

// Pages and prints the lines on the printer given, or without one on the chooser's
// printer. An empty list prints nothing.
TPrintOutcome DosPrintLines(const QStringList& lines, const QString& header1, const QString& header2,
                            const QString& printer = QString());
// The same for long bills on receipt printers, with their own paging and, when set,
// one job per page.
TPrintOutcome DosPrintBill(const QStringList& lines, const QString& header1, const QString& header2,
                           const QString& printer = QString());

// While a capture lives, raw prints are kept instead of sent: the bytes of every print
// file, in order, as one stream for the chosen printer. The pieces of a long bill then
// make one stream, with no prompt between them. The caller sends the stream later as
// one job (SpoolCaptured), so that a ticket comes out whole or not at all.
class TSpoolCapture {
public:
    TSpoolCapture();
    ~TSpoolCapture();
    TSpoolCapture(const TSpoolCapture&) = delete;
    TSpoolCapture& operator=(const TSpoolCapture&) = delete;

    static TSpoolCapture* Current();
    // False when the print names another printer than the pieces kept so far.
    bool Add(const QByteArray& bytes, const QString& printer);

    QByteArray Bytes;
    QString Printer;
    int Pieces = 0;

private:
    TSpoolCapture* m_outer;
};

// Writes the bytes into a print file and spools it to the printer as one raw job, named
// and watched as the handover says.
TPrintOutcome SpoolJob(const QByteArray& bytes, const QString& printer, const TJobHandover& handover = {});
// Spools a capture's stream to the printer as one raw job straight from memory, named and
// watched as the handover says: a ticket sent while nobody waits at the screen needs no
// print file on disk, nor a wait cursor.
TPrintOutcome SpoolCaptured(const QByteArray& bytes, const QString& printer, const TJobHandover& handover);
