#pragma once
// The report criteria form of the file-based SQL reports ("Sorgu"): reads a ".RPR"
// report file, offers seven criteria rows over the fields of its template, extra
// conditions, grouping, ordering and the output choice, completes the report's SQL
// (FilitreSql.h), runs it into the shared query FSDM->q and hands that to the chosen
// output: the text-layout runner, the FastReport list runner, the chart or a workbook.
// Its second page edits the report file itself, with the commands on the file: save,
// fetch and send it over FTP, design its FastReport layout, add it to the reports menu.
//
// While the form exists (object name "FFilitre"), the FastReport list runner previews
// without its output question and the text layouts' inline SQL gets the criteria
// clause (EkSQL) after every WHERE.
#include "FormML.h"
#include "RprFile.h"

#include <QPointer>
#include <QStringList>

#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// What the form opens of other parts, filled by those parts at start-up. A command whose
// part is not there says so.
struct TFilitreHooks {
    // The SQL report designer, modal, with the report file loaded in its editor; it
    // opens only for a user who passes the designer's own rights check.
    std::function<void(const QString& rprPath)> OpenSqlDesigner;
    // The reporting tool: the definition made from the report file (found, or created
    // and designed).
    std::function<void(const QString& rprPath)> NewReportStyle;
};
TFilitreHooks& FilitreHooks();

// The last report read, for the whole program.
struct TRprValues {
    QString RprPath;        // the file read
    QString RprSourceSql;   // its SQL as read
    QString RprSql;         // the SQL being built and run
    QString RprTemplate;    // the template as one text (empty without a band line)
    QString RprHeading;     // the heading line
    TRprEncoding Encoding = TRprEncoding::Ansi;   // the file's encoding, kept when saving
};
TRprValues& RprValues();

// A report file as the report forms read it: one that cannot be read ends with
// "<path> Rapor Dosyası Bulunamadı".
TRprText ReadReportFile(const QString& path);
// A report file written as the report forms write it: a refused write (a letter the
// file's encoding cannot hold, a failed write) ends with its message, the file as it was.
void WriteReportFile(const QString& path, const TRprText& text);

// Sunday to Saturday.
extern const std::array<QString, 7> DayNames;

// Whether the user may run a report whose SQL is a statement rather than a query, and
// whether the design page and the SQL designer open: a user level above 5, or the change
// right on the report; the design page also through the report system's own check.
bool ReportStatementAllowed(const QString& reportName);
bool ReportDesignPageAllowed();

class TFFilitre : public TFormML {
    Q_OBJECT
public:
    explicit TFFilitre(QWidget* parent = nullptr);
    ~TFFilitre() override;

    static constexpr int RowCount = 7;

    QString RaporAdi;   // the report file name; a path under the program folder is taken as the file
    QString EkSQL;      // the criteria clause of the last run

    std::array<QComboBox*, RowCount> TableCB{};
    std::array<QLineEdit*, RowCount> EDeger{};      // "İlk Değer"
    std::array<QLineEdit*, RowCount> EDegerS{};     // "Son Değer"
    std::array<QLabel*, RowCount> EDegerAdi{};      // name labels under the value edits
    std::array<QLabel*, RowCount> EDegerSAdi{};
    std::array<QPushButton*, RowCount> BtnCopy{};   // ">"
    std::array<QComboBox*, RowCount> RGBaglac{};    // hidden joiners "Ve" / "Veya"

    QWidget* CriteriaPanel = nullptr;
    QGroupBox* GroupBox7 = nullptr;
    QLineEdit* EkWhere = nullptr;
    QComboBox* GruplaE = nullptr;
    QComboBox* OrderByEdit = nullptr;
    QLineEdit* ESS = nullptr;
    QGroupBox* RGCiktiTuru = nullptr;
    QButtonGroup* CiktiTuru = nullptr;
    QLabel* Panel1 = nullptr;
    QTabWidget* PC = nullptr;
    QWidget* Rapor = nullptr;
    QWidget* Tasarim = nullptr;
    QPlainTextEdit* MMTasarim = nullptr;
    QLabel* NRaporAdi = nullptr;
    QCheckBox* cb1 = nullptr;
    QPushButton* Raporla = nullptr;
    QPushButton* Vazgec = nullptr;
    QPushButton* BitBtn1 = nullptr;             // "&Menüye Ekle"
    QPushButton* BDizayn = nullptr;
    QPushButton* btnNewReportStyle = nullptr;
    QPushButton* SpeedButton1 = nullptr;        // "Yetkiler"
    QPushButton* btnDownload = nullptr;         // "Güncelle"
    QPushButton* btnUpload = nullptr;
    QListWidget* DepartmentList = nullptr;      // the department chooser while it is open

    int OutputIndex() const;
    void SetOutputIndex(int index);
    // The report's field list (the items of the field boxes).
    QStringList Fields() const { return m_fields; }

    void FormShow() override;
    void FormClose(TCloseAction& Action) override;

    // (Re)reads the report file into the form. An unreadable file or a bad name ends
    // with its message and changes nothing.
    void RaporuOku();
    void RGCiktiTuruClick();
    // Page "Rapor": BuildCriteriaSql then RunReportQuery; page "Tasarim": KaydetClick.
    void RaporlaClick();
    void BuildCriteriaSql();
    void RunReportQuery();

    // Key in a value edit: the value browser. True when the key is used up.
    bool ValueKeyDown(QLineEdit* edit, int key);
    // Row 0's field changed: the department chooser of the monthly attendance report.
    void TableCB0Change();
    void DepartmentChosen(const QString& item);
    void PCChange(int page);
    void KaydetClick();
    void cb1Click();
    void BtnCopyClick(int row);
    void btnDownloadClick();
    void btnUploadClick();
    void BDizaynClick();
    void btnNewReportStyleClick();
    void GroupBox7Click();
    void SpeedButton1Click();
    void BitBtn1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString layoutName() const { return RprLayoutName(RaporAdi); }
    void setFieldItems(const QStringList& fields);
    void lockBranchRow();
    void stockCountPreset();
    void runOutput();
    void exportWorkbook();

    QStringList m_fields;
    bool m_branchLocked = false;
};

extern QPointer<TFFilitre> FFilitre;
