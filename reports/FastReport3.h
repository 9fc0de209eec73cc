#pragma once
// The shared report host of the program: one ".fr3" report (`fr`) with the dataset
// links layouts refer to ("frDB".."frDB7", "Subeler", "frxDBDataset1",
// "frxUserDataSet1"), the script functions layouts may call, the mail of an exported
// report through the desktop's mail program, and the conversion of a text design into
// a list layout (Duzenle) on the template "Sablon.FR3" of the FR3 folder.
//
// The host is never shown. Runners create it for a run as the global FFastReport3
// (object name "FFastReport3"), bind their datasets, load or build a layout, then
// prepare, show, print or mail it through the host so that its start-of-document and
// after-print steps run.
#include "FrxDDSetAdapter.h"
#include "FrxReport.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class QDialog;
class QWidget;
class TDDSet;

// One column of a converted text design.
struct AlanR {
    QString KolonBaslik;                     // caption
    QString AlanAdi;                         // field of frDB's dataset; empty: not in use
    QString Alignment = QStringLiteral("Left");
    QString DFormat;                         // "###,###", "###,###.##", ... or empty
    int GenisLik = 0;                        // placeholder width, brackets included
    bool AltToplam = false;                  // totalled
};

// What the last conversion found; kept until the next one.
struct TDuzenleState {
    static constexpr int MaxColumns = 51;
    std::array<AlanR, MaxColumns> Alanlar;
    int SonKolon = -1;          // last column index of the latest band line
    QString DizaynBaslik;       // design title
    QString GrupAlani;          // group field
    double Olcek = 0;           // pixels per design character
    QStringList Satirlar;       // the design lines read
};
TDuzenleState& DuzenleState();

// The mail export's fields; "." means "not set".
struct TFrxMailExport {
    QString Address = QStringLiteral(".");
    QString Subject = QStringLiteral(".");
    QString Text;
    QString FromAddress = QStringLiteral(".");
    QString FromName = QStringLiteral(".");
    QString FromCompany = QStringLiteral(".");
    QString Server;
    int Port = 25;
    QString UserName;
    QString Password;   // filled from the settings; never logged or shown
};

class TFFastReport3 : public QObject {
    Q_OBJECT
public:
    explicit TFFastReport3(QObject* parent = nullptr);
    ~TFFastReport3() override;

    // Creates the global host when there is none and gives it the record number that
    // GetRecordId returns.
    static void PrepareForm(int currentRecordId);

    TFrxReport fr;
    TFrxMailExport frxMailExport1;
    QString TSRFile;            // the text design Duzenle converts, relative to "Tsr/"
    int FCurrentRecordId = 0;
    // Set at the start of each document: the preview offers the edit button.
    bool PreviewEditButton = false;

    // Binds a dataset under a link's user name ("frDB", "frDB2", ... "frDB7",
    // "frxDBDataset1", "frxUserDataSet1", "Subeler"); null unbinds. "frDB" never opens
    // its dataset, the other links open theirs when the report needs it.
    void SetLink(const QString& userName, TDDSet* dataset);
    // The same with an adapter of the caller's (a detail tied to a master).
    void SetLink(const QString& userName, std::unique_ptr<TFrxDDSetAdapter> adapter);
    TDDSet* LinkDataSet(const QString& userName) const;
    // The branch table behind "Subeler", owned by the host.
    TDDSet* tSube() const { return m_tSube.get(); }
    // The detail queries a list layout defines through its variables; they live and die
    // with the host.
    TDDSet* qFRD() const { return m_qFRD.get(); }
    TDDSet* QFRD2() const { return m_QFRD2.get(); }

    // The built-in layout (the starting layout of a missing design).
    static QByteArray StartingLayout();
    void LoadStartingLayout();

    // Start of a document, then the report's preparation; false when it was cancelled.
    bool PrepareReport();
    // Prints the prepared report and then runs the after-print step.
    void Print(const QString& printerName, TFrxPageRange range = TFrxPageRange::All(), int copies = 0,
               const QString& jobName = QString());
    // The modal preview of the prepared report; with the edit button when allowed.
    int ShowPreview(QWidget* parent = nullptr);
    std::unique_ptr<QDialog> CreatePreview(QWidget* parent = nullptr);
    // Opens the layout in the designer beside the caller (written from the starting
    // layout when the file is missing) and tells the user where it is.
    TFrxDesignResult Design(const QString& path);

    // Exports the prepared report to PDF in the export folder and hands it to the mail
    // program; the mail program's result (0 sent).
    int MailReport();

    // The report's events.
    virtual void frBeginDoc();
    bool frGetValue(const QString& name, QVariant& value) const;
    void frPrintReport();
    // The mail export's send event: recipients, subject and body from the export's
    // fields and the datasets, the first exported file attached. Always returns "".
    QString frxMailExport1SendMail(const QStringList& fileNames);

    // Text design conversion.
    void Duzenle();
    void DizayniOku();
    static void AlanlariSifirla();
    void AlanlariBelirle();
    void AlanlariYarat();

private:
    void registerFunctions();
    int sendMail(const QStringList& fileNames);
    void readBandLine(const QString& bandLine, const QString& titleLine);

    struct TLink {
        QString UserName;
        TDDSet* DataSet = nullptr;
        std::unique_ptr<TFrxDDSetAdapter> Adapter;
    };
    QHash<QString, std::shared_ptr<TLink>> m_links;   // by upper-cased user name
    std::unique_ptr<TDDSet> m_tSube;
    std::unique_ptr<TDDSet> m_qFRD;
    std::unique_ptr<TDDSet> m_QFRD2;
};

// Whether a top-level window of that object name is open (the report filter form, the
// hotel invoice form: their presence changes what a report does).
bool FormExists(const QString& name);

// The global host (null when none).
extern QPointer<TFFastReport3> FFastReport3;

// --- Mail through the desktop's mail program -------------------------------------------

// An address that may be handed to the mail program: exactly one '@' with text on both
// sides, no leading '-' (it would read as an option), no line break or other control
// character.
bool IsSafeMailAddress(const QString& address);
// Opens the mail program's compose window with the subject, body, attachment (each
// only when given) and the addresses (unsafe ones left out and reported). The program
// is started with an argument list, never through a shell. The result is its exit
// code; -1 when it cannot be started. A non-zero result shows "Error sending mail (n).".
int SendMailThroughClient(const QString& subject, const QString& body, const QString& attachment,
                          const QStringList& recipients);
// The mail program ("xdg-email" by default); an empty text restores the default.
void SetMailClientProgram(const QString& program);
