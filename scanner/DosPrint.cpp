#include "DosPrint.h"

#include "AppPaths.h"
#include "CodePage.h"
#include "DosCikti.h"
#include "Messages.h"
#include "PrnComboBox.h"
#include "PrivateFile.h"
#include "Settings.h"
#include "TranPrn.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <functional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QChar SI(15);
const QChar FF(12);
const QString CRLF = QStringLiteral("\r\n");

// Free print-file numbers tried before giving up (a folder that cannot be written
// would otherwise be searched for ever).
constexpr int MaxPrintFileNumber = 999;

int toWholeNumber(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

bool isHeaderRule(const QString& line)
{
    return line.contains(QLatin1String("-- --")) || line.contains(QLatin1String("--  --"));
}

// The page headers: given, or found in the lines as the walk reaches them.
struct THeaders {
    QString h1, h2;
    bool known = false;

    THeaders(const QString& a, const QString& b)
        : h1(a), h2(b), known(!a.isEmpty() || !b.isEmpty())
    {
    }
    void lookAt(const QStringList& lines, int j)
    {
        if (!known && j > 2 && isHeaderRule(lines.at(j))) {
            h1 = lines.at(j - 1);
            h2 = lines.at(j);
            known = true;
        }
    }
    // A page must hold more than the repeated headers: on a page of two lines or less
    // each header copy would itself end a page and the list would grow for ever.
    void insertAfter(QStringList& lines, int j, int pageLength) const
    {
        if (!known || pageLength <= 2)
            return;
        lines.insert(j + 1, h1);
        lines.insert(j + 2, h2);
    }
};

// A print file under the lowest free number, locked while it is written and spooled so
// that a second program in the same folder takes the next number.
class TPrintFile {
public:
    ~TPrintFile() { close(); }

    bool create(const QString& folder)
    {
        for (int n = 0; n <= MaxPrintFileNumber; ++n) {
            const QString path = folder + QStringLiteral("Dokum%1.Txt").arg(n);
            // A ticket or bill names guests and amounts: the file is its owner's only.
            const int fd = OpenPrivateFile(path, O_WRONLY | O_CREAT);
            if (fd < 0)
                continue;
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);
                continue;
            }
            m_fd = fd;
            m_path = path;
            return true;
        }
        return false;
    }

    // The file is read back by the spooler of this process, from the page cache: it needs
    // no trip to the disk. A file a stopped run left behind is cut to the new bytes.
    bool write(const QByteArray& bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pwrite(m_fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done), done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += n;
        }
        struct stat st {};
        if (::fstat(m_fd, &st) != 0)
            return false;
        return st.st_size == done || ::ftruncate(m_fd, done) == 0;
    }

    void close()
    {
        if (m_fd >= 0) {
            ::close(m_fd);   // also releases the lock
            m_fd = -1;
        }
    }

    QString path() const { return m_path; }

private:
    int m_fd = -1;
    QString m_path;
};

struct TWaitCursor {
    TWaitCursor() { BeginWaitCursor(); }
    ~TWaitCursor() { EndWaitCursor(); }
};

QString printerOrChosen(const QString& printer)
{
    if (!printer.isEmpty())
        return printer;
    return FDosCikti ? FDosCikti->PCB->currentText() : QString();
}

TSpoolCapture* g_capture = nullptr;

// Writes the lines into a print file and spools it, or keeps them in the live capture.
TPrintOutcome printFile(const QStringList& lines, const QString& codePage, const QString& printer)
{
    QByteArray bytes;
    try {
        bytes = PrintFileBytes(lines, codePage);
    } catch (const ECodePageError&) {
        return TPrintOutcome::Failed(QStringLiteral("Yazıcı kod sayfası tanınmıyor: ") + codePage);
    }
    if (g_capture) {
        if (!g_capture->Add(bytes, printer))
            return TPrintOutcome::Failed(QStringLiteral("Bir çıktı iki yazıcıya gönderilemez: ") + g_capture->Printer
                                         + QStringLiteral(", ") + printer);
        return TPrintOutcome::Printed();
    }
    return SpoolJob(bytes, printer);
}

QStringList linesOfText(const QString& text)
{
    QStringList lines = text.split(CRLF);
    // A text ending with a line end has no line after it.
    if (text.endsWith(CRLF))
        lines.removeLast();
    return lines;
}

} // namespace

TSpoolCapture::TSpoolCapture()
    : m_outer(g_capture)
{
    g_capture = this;
}

TSpoolCapture::~TSpoolCapture()
{
    g_capture = m_outer;
}

TSpoolCapture* TSpoolCapture::Current()
{
    return g_capture;
}

bool TSpoolCapture::Add(const QByteArray& bytes, const QString& printer)
{
    if (Pieces > 0 && printer != Printer)
        return false;
    Printer = printer;
    Bytes += bytes;
    ++Pieces;
    return true;
}

namespace {
// Hands one job to the raw spooler, named and watched as the handover says; send runs it.
bool spool(const QString& printer, const TJobHandover& handover, const std::function<bool(TTranPrn&)>& send)
{
    TTranPrn& spooler = TranPrn1();
    spooler.PrinterName = printer;
    spooler.DocumentName = handover.Name;
    spooler.OnJobCreated = handover.Created;
    struct TForget {
        TTranPrn& s;
        ~TForget()
        {
            s.DocumentName.clear();
            s.OnJobCreated = nullptr;
        }
    } forget{spooler};
    return send(spooler);
}
} // namespace

TPrintOutcome SpoolJob(const QByteArray& bytes, const QString& printer, const TJobHandover& handover)
{
    const QString folder = PrintFileFolder();
    TPrintFile file;
    if (!file.create(folder) || !file.write(bytes))
        return TPrintOutcome::Failed(QStringLiteral("Yazdırma dosyası oluşturulamadı: ") + QDir::toNativeSeparators(folder));

    const bool printed = spool(printer, handover, [&](TTranPrn& spooler) {
        spooler.FileName = file.path();
        TWaitCursor wait;
        return spooler.Print();
    });
    if (!printed)
        return TPrintOutcome::Failed(TranPrn1().LastError());
    // The spooler holds the job now; the copy here would only keep the ticket readable.
    QFile::remove(file.path());
    return TPrintOutcome::Printed(file.path());
}

TPrintOutcome SpoolCaptured(const QByteArray& bytes, const QString& printer, const TJobHandover& handover)
{
    if (!spool(printer, handover, [&](TTranPrn& spooler) { return spooler.PrintData(bytes); }))
        return TPrintOutcome::Failed(TranPrn1().LastError());
    return TPrintOutcome::Printed();
}

const QString BillPaperCommand = QString(QChar(27)) + QChar(99) + QChar(48) + QChar(4);
const QString BillNextPagePrompt = QStringLiteral("2. Adisyonu Taktiktan Sonra TAMAM a basiniz...");

TDosPrintSettings TDosPrintSettings::Read()
{
    TDosPrintSettings s;
    s.Condensed = ReadPcSetting(QStringLiteral("Printer"), QStringLiteral("DOS Çıktısında Dar Yazı Komutu Gönder"),
                                QStringLiteral("1")) == QLatin1String("1");
    s.LinesPerPage = toWholeNumber(ReadPcSetting(QStringLiteral("Printer"), QStringLiteral("DOS Çıktı Satır Sayısı"),
                                                 QStringLiteral("55")));
    s.FinalFormFeed = ReadPcSetting(QStringLiteral("Printer"), QStringLiteral("Sayfa Sonu Komutu Gonder"),
                                    QStringLiteral("1")) == QLatin1String("1");
    s.BillFirstPageLines = toWholeNumber(ReadSetting(QStringLiteral("Adisyon Basimi"),
                                                     QStringLiteral("1.Sayfada Adisyon kalemleri sayisi"),
                                                     QStringLiteral("40")));
    s.BillInPieces = ReadSetting(QStringLiteral("Adisyon"), QStringLiteral("Uzun Adisyonlari 2 sayfada bas"),
                                 QStringLiteral("1")) == QLatin1String("1");
    s.CodePage = ReadPcSetting(QStringLiteral("Printer"), QStringLiteral("DOS Çıktı Kod Sayfası"),
                               QString::fromLatin1(DefaultOemCodePage))
                     .trimmed();
    return s;
}

QStringList PageDosLines(QStringList lines, const QString& header1, const QString& header2, const TDosPrintSettings& s)
{
    if (lines.isEmpty())
        return lines;
    if (s.Condensed)
        lines[0] += SI;
    THeaders headers(header1, header2);
    // A page of one line or less has no page length to break at.
    const int n = s.LinesPerPage;
    for (int j = 0; j < lines.size(); ++j) {
        headers.lookAt(lines, j);
        const bool last = j == lines.size() - 1;
        if (n >= 2 && j != 0 && j % (n - 1) == 0 && !last) {
            lines[j] += FF;
            headers.insertAfter(lines, j, n - 1);
        }
    }
    if (s.FinalFormFeed)
        lines.append(QString(FF));
    return lines;
}

QStringList PageDosBill(QStringList lines, const QString& header1, const QString& header2, const TDosPrintSettings& s)
{
    if (lines.isEmpty())
        return lines;
    if (s.Condensed)
        lines[0] += SI;
    THeaders headers(header1, header2);
    const bool paging = s.LinesPerPage != 0;
    const int first = s.BillFirstPageLines;
    int k = 0;
    for (int j = 0; j < lines.size(); ++j) {
        headers.lookAt(lines, j);
        const bool last = j == lines.size() - 1;
        // The first page holds F lines, every later one F - 15; a page length below one
        // line means no (further) breaks.
        const int pageLength = first - k;
        if (paging && j > 0 && pageLength >= 1 && (j + k) % pageLength == 0 && !last) {
            lines[j] += FF + BillPaperCommand;
            headers.insertAfter(lines, j, pageLength);
            k = 15;
        }
    }
    if (s.FinalFormFeed)
        lines.append(QString(FF));
    return lines;
}

QList<QStringList> SplitBillPieces(const QStringList& pagedLines)
{
    QString text;
    for (const QString& line : pagedLines)
        text += line + CRLF;

    QList<QStringList> pieces;
    qsizetype start = 0;
    for (;;) {
        const qsizetype ff = text.indexOf(FF, start);
        if (ff < 0)
            break;
        pieces.append(linesOfText(text.mid(start, ff + 1 - start)));
        start = ff + 1;
    }
    const QString rest = text.mid(start);
    if (!rest.trimmed().isEmpty())
        pieces.append(linesOfText(rest));

    for (int i = 1; i < pieces.size(); ++i)
        for (int e = 0; e < 11; ++e)
            pieces[i].insert(qMin<qsizetype>(1, pieces[i].size()), QString());
    return pieces;
}

QByteArray PrintFileBytes(const QStringList& lines, const QString& codePage)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += ToCodePage(line, codePage);
        bytes += "\r\n";
    }
    return bytes;
}

QString PrintFileFolder()
{
    QString folder = AppPaths::Resolve(QStringLiteral("Temp"));
    QDir().mkpath(folder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

TPrintOutcome DosPrintLines(const QStringList& lines, const QString& header1, const QString& header2,
                            const QString& printer)
{
    // Nothing to print: no job can fail.
    if (lines.isEmpty())
        return TPrintOutcome::Printed();
    const TDosPrintSettings s = TDosPrintSettings::Read();
    return printFile(PageDosLines(lines, header1, header2, s), s.CodePage, printerOrChosen(printer));
}

TPrintOutcome DosPrintBill(const QStringList& lines, const QString& header1, const QString& header2,
                           const QString& printer)
{
    if (lines.isEmpty())
        return TPrintOutcome::Printed();
    const TDosPrintSettings s = TDosPrintSettings::Read();
    const QString target = printerOrChosen(printer);
    const QStringList paged = PageDosBill(lines, header1, header2, s);
    if (!s.BillInPieces)
        return printFile(paged, s.CodePage, target);

    const QList<QStringList> pieces = SplitBillPieces(paged);
    TPrintOutcome outcome = TPrintOutcome::Printed();
    for (int i = 0; i < pieces.size(); ++i) {
        outcome = printFile(pieces.at(i), s.CodePage, target);
        if (!outcome.IsPrinted())
            return outcome;
        // Kept pieces go out together as one job: there is no pause between them to ask for.
        if (i + 1 < pieces.size() && !g_capture)
            ShowMsg(BillNextPagePrompt);
    }
    return outcome;
}
