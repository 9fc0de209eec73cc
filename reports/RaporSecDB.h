#pragma once
// The report chooser over the designs the setup database keeps in REPORTS for one form
// class of one module: shows, prints or mails the chosen design for the selected records
// of the calling list; creates (from a design file), exports, copies, renames, deletes
// and marks designs as default; uploads one to the central service and fetches the
// service's designs for the form.
//
// "&Tasarla" opens the selected design in the layout designer and saves it back to its
// row; "Yeni Rapor" opens the designer on a new layout that gets its row at its first
// save; "Tasarımı Al" replaces the selected design with a layout file (written, for
// example, in a text editor).
#include "FormML.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QShortcut;
class QWidget;
class TDataGrid;
class TDDSet;
class TFFastReport5;
class TZenkoraDB;

// Keeps REPORTS in its current layout on the setup connection: a table of an older layout
// (one with an ID column) is renamed aside to REPORTS_OLD_<yyyymmdd> (its designs stay
// readable there), a missing table is created, and the default constraints are added
// where the engine takes them. Returns the name the old table got, empty when none.
QString MaintainReportsTable(TZenkoraDB* setup);

// A UUID as the system compares it: no braces, upper case.
QString NormalUuid(const QString& uuid);

enum class TReportOutput { Screen, Printer, Mail };

class TFRaporSecDB : public TFormML {
    Q_OBJECT
public:
    explicit TFRaporSecDB(QWidget* parent = nullptr);
    ~TFRaporSecDB() override;

    // Creates the chooser for the class and its calling form (its list's selected
    // records), keeps the datasets and shows it without waiting.
    static TFRaporSecDB* Show(const QString& className, QWidget* sender, TDDSet* tFR, TDDSet* tFR2, TDDSet* tFR3);

    QString FClassName;
    QPointer<QWidget> FSender;
    QStringList FRecordIds;
    QDateTime FFilterDate1;
    QDateTime FFilterDate2;
    TDDSet* FtFR = nullptr;
    TDDSet* FtFR2 = nullptr;
    TDDSet* FtFR3 = nullptr;
    bool ShowDeleted = false;

    std::unique_ptr<TDDSet> TReports;   // the list
    std::unique_ptr<TDDSet> qRow;       // one design row (OpenReportRow)
    TDataGrid* Grid = nullptr;
    QLabel* LblName = nullptr;
    QComboBox* CBPrinter = nullptr;
    QWidget* TasPanel = nullptr;
    QPushButton* BtnYeni = nullptr;
    QPushButton* BtnTasarla = nullptr;
    QPushButton* BtnTasarimAl = nullptr;
    QPushButton* BtnKopyala = nullptr;
    QPushButton* BtnSil = nullptr;
    QPushButton* BtnAdDegistir = nullptr;
    QPushButton* BtnGuncelle = nullptr;
    QPushButton* BtnUpload = nullptr;
    QPushButton* BtnEkran = nullptr;
    QPushButton* BtnYazici = nullptr;
    QPushButton* BtnMail = nullptr;
    QPushButton* BtnVazgec = nullptr;
    QPushButton* BtnSabitle = nullptr;

    // The current design's UUID and name; empty when the list has no row.
    QString CurrentUuid() const;
    QString CurrentName() const;

    // Re-reads the list with the form's filter and moves to the UUID (when given).
    void OpenList(const QString& uuid = QString());
    // The live row of the UUID or else the first row of that name for the class and
    // module, in qRow; false when neither exists.
    bool OpenReportRow(const QString& uuid, const QString& name, const QString& className);
    bool ReportNameExists(const QString& name, const QString& className);

    void Output(TReportOutput kind);
    // Stores a design: into the row of description (its UUID) or, for a new design, a
    // blank description or save-as, under a name asked for. False when cancelled.
    bool SaveDesign(const QByteArray& xml, const QString& description, const QString& fileName, bool saveAs);
    void ExportDesign();                  // "&Tasarla"
    void NewDesign();                     // "Yeni Rapor"
    void ImportDesign(bool asNew);        // "Tasarımı Al" (as a new design when asked)
    void OpenDesigner(const QByteArray& xml, const QString& uuid, const QString& name);
    QMap<QString, QStringList> DesignFields() const;
    void CopyReport();
    void RenameReport();
    void DeleteReport();
    void ToggleDeleted();
    void SetDefaultReport();
    void Upload();
    void Fetch();
    void PinPrinter();
    void PrinterForCurrent();

    void FormShow() override;
    void FormClose(TCloseAction& Action) override;

private:
    bool askFreeName(const QString& caption, QString& name);
    void updateButtons();

    bool m_perReport = false;
    QShortcut* m_uploadKey = nullptr;
};
