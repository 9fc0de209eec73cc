#pragma once
// One report definition of the reporting tool in memory: a row of RT_REPORTS with its
// SQL, grid layout, custom (".fr3") design, page setup, pivot design and the five saved
// preview views, plus the queries through which the report's data is read.
//
// Rows live in the setup database ("ZOZIDEDORE") or in the central standard-report
// store ("STD_REPORTS"); statements name the table with the three-part name
// "<database>..RT_REPORTS", which the server reads as written and the embedded engine
// reads as the attached database (or its own one).
#include "ReportGuid.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <stdexcept>

class QWidget;
class TDDSet;
class TDatasetTableModel;
class TFrxDDSetAdapter;
class TFrxReport;
class TZenkoraDB;

// The outputs of a report; the ordinal is stored in DEFAULTFORMAT.
enum class TZnqReportTypes {
    tznqRTGrid = 0,
    tznqRTGridPre = 1,
    tznqRTCustom = 2,
    tznqRTDynLaser = 3,
    tznqRTDynDotMatrix = 4,
    tznqRTExcel = 5,
    tznqRTPivot = 6
};
// A stored ordinal; anything outside 0..6 reads as the grid.
TZnqReportTypes ReportTypeFromOrdinal(int ordinal);

// A failure of the report definition the caller shows ("Aktif modül atanmamış.", ...).
class EReportError : public std::runtime_error {
public:
    explicit EReportError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

inline constexpr const char* kLocalReportDb = "ZOZIDEDORE";
inline constexpr const char* kCentralReportDb = "STD_REPORTS";

// --- Design columns -------------------------------------------------------------------
// A design stream is kept in its ntext column one byte per character through the
// Windows Turkish code page, so that rows written by the Windows programs read back
// byte for byte. Every byte 0x00-0xFF has a character of its own.
QString DesignBytesToText(const QByteArray& bytes);
QByteArray DesignTextToBytes(const QString& text);
// The value a stream is saved as: NULL for fewer than 10 bytes, else its text.
QVariant DesignColumnValue(const QByteArray& stream);

// --- SQL --------------------------------------------------------------------------------
// The store's database name as it goes into a three-part name; a name that is not a plain
// identifier raises EReportError.
QString CheckedReportDbName(const QString& name);
// The business-date macro: "=BUGUN", ">BUGUN", "<BUGUN", "(BUGUN", "BUGUN)" and the word
// in double quotes become the program date's sub-select. Case-sensitive; a blank after
// the operator or the word in apostrophes is left alone. Applying it twice changes
// nothing more.
QString ExpandBugunMacro(const QString& sql);

// The table creation of the reporting tool, as the server reads it (columns one per line,
// lines ended by a carriage return).
QString RtUserRightsCreateSql();
QString RtReportsCreateSql();

// Copies a report row into a new row of the same store: a new GUID, the given title and
// no ".RPR" name; every other column (parent and place included) is the source's and
// REPORTID is the table's next number. Returns the new GUID text; the source GUID text
// is refused unless it is a GUID.
QString CloneReportRow(TZenkoraDB& db, const QString& dbName, const QString& sourceGuid, const QString& title);

// The upload access code of the central store: setting Sistem/"Rapor Sunucu Gonderme
// Sifresi" (default "8563").
QString ReportUploadAccessCode();
// Asks for that code (masked) and compares it in constant time; a wrong code is told.
// True only for the right code.
bool AskReportUploadAccessCode();

class TZnqReportDesigner : public QObject {
    Q_OBJECT
public:
    explicit TZnqReportDesigner(QObject* parent = nullptr);
    ~TZnqReportDesigner() override;

    // --- Class operations (the caller owns the result) -------------------------------
    // A new definition with a new GUID under the folder; a folder text that is not a GUID
    // raises EReportGuidError.
    static std::unique_ptr<TZnqReportDesigner> CreateNewReport(int aktifModul, const QString& reportTitle,
                                                               const QString& masterGuid);
    // A new definition from an old-style text report file (".RPR"): the first line is the
    // SQL (cut before "ORDER BY"), title lines give the caption and the dash rule lines
    // the grid columns. Empty file name: the open-file dialog; null when cancelled or the
    // file is no ".rpr".
    static std::unique_ptr<TZnqReportDesigner> CreateNewReportFromRprFile(int aktifModul, const QString& fileName,
                                                                          const QString& masterGuid);
    // The definition made from the ".RPR" file of that name, loaded; null when none.
    static std::unique_ptr<TZnqReportDesigner> GetByRprName(int aktifModul, TZenkoraDB* db, const QString& rprName,
                                                            const QString& dbName, bool forPreview);
    // Creates RT_USERRIGHTS and RT_REPORTS in the setup database where they are missing.
    static void DBBakim(TZenkoraDB* cnn);
    // The parts of the ".RPR" import that need no file: the SQL line, the caption and the
    // grid layout text (empty when the file has no rule line).
    struct TRprParse {
        QString sql;
        QString caption;
        QStringList layout;
    };
    static TRprParse ParseRprLines(const QStringList& lines);

    // --- Row I/O --------------------------------------------------------------------
    // Reads the row. No row: "Rapor yüklemedi. (Rapor Yok)" and the definition keeps what
    // it held. Any other error (a text that is not a GUID among them) is shown with its
    // text and the definition keeps what it held: the row is read into a fresh
    // definition that replaces this one's content only when the whole row was read.
    // True when the row was loaded.
    bool LoadReport(const QString& reportId, bool forPreview);
    // Writes the row (an INSERT for a new definition, else an UPDATE by GUID).
    void SaveReport();
    // Asks for the upload access code and saves the row to the central store.
    void SaveReportToDorsaServer();
    // Whether the central store holds a row of this GUID.
    bool isThereServerCopy();
    // The report's SQL with the business-date macro expanded.
    QString GetSql() const;

    // --- Data -----------------------------------------------------------------------
    // The report's data query, made on first use; given the raw SQL while closed.
    TDDSet* AdoQuery();
    void PrepareAdoQuery();
    // The report's data as the ".fr3" engine sees it ("MasterDataSet"), over AdoQuery.
    TFrxDDSetAdapter* FRDataSet();
    // Binds FRDataSet to the report and loads the custom design into it.
    void LoadFRDesign(TFrxReport& frx);
    // Prepares the custom design and shows its preview; nothing for a design under 10 bytes.
    void PreviewAsFastReport();
    TFrxReport* PrivateReport() const { return m_frxR.get(); }
    // Named lookup query "Q_<name>" and its model "DS_<name>", made on first use and
    // owned; the query gets the report connection and is closed.
    void CreateDataset(TDDSet*& q, TDatasetTableModel*& ds, const QString& name);
    TDDSet* FindDataSetByName(const QString& name) const;
    void FreeAllDatasets();

    void CopyFrom(const TZnqReportDesigner& source);

    // --- State ----------------------------------------------------------------------
    bool isNew() const { return m_new; }
    bool isDesigned() const { return m_designed; }
    void SetDesigned(bool on) { m_designed = on; }
    bool ForPreview() const { return m_forPreview; }

    // --- Properties -------------------------------------------------------------------
    bool New() const { return m_new; }
    void SetNew(bool on) { m_new = on; }
    QUuid ReportId() const { return m_reportId; }
    QString ReportIdText() const { return ReportGuidText(m_reportId); }
    void SetReportId(const QUuid& id) { m_reportId = id; }
    QUuid MasterGuid() const { return m_masterGuid; }
    void SetMasterGuid(const QUuid& id);
    QString ReportCaption() const { return m_caption; }
    void SetReportCaption(const QString& text);
    QString ReportDescription() const { return m_description; }
    void SetReportDescription(const QString& text);
    TZnqReportTypes DefaultReportType() const { return m_defaultType; }
    void SetDefaultReportType(TZnqReportTypes t);
    QString KeyFields() const { return m_keyFields; }
    void SetKeyFields(const QString& text);
    QString ReportSql() const { return m_sql; }
    void SetReportSql(const QString& text);
    QString GridStyleName() const { return m_styleName; }
    void SetGridStyleName(const QString& text);
    QString RprName() const { return m_rprName; }
    void SetRprName(const QString& text) { m_rprName = text; }

    QByteArray& GridDesign() { return m_gridDesign; }
    QByteArray& FastReportDesign() { return m_frDesign; }
    QByteArray& PreviewDesign() { return m_pageDesign; }
    QByteArray& PivotDesign() { return m_pivotDesign; }
    // Views 1..5 and their captions.
    QByteArray& Preview(int n) { return m_views[qBound(0, n - 1, 4)]; }
    QString PreviewCaption(int n) const { return m_viewCaptions[qBound(0, n - 1, 4)]; }
    void SetPreviewCaption(int n, const QString& text) { m_viewCaptions[qBound(0, n - 1, 4)] = text; }

    TZenkoraDB* Cnn() const { return m_cnn; }
    void SetCnn(TZenkoraDB* c) { m_cnn = c; }
    TZenkoraDB* CnnList() const { return m_cnnList; }
    void SetCnnList(TZenkoraDB* c) { m_cnnList = c; }
    QString DBName() const { return m_dbName; }
    void SetDBName(const QString& name) { m_dbName = name; }

    // The criteria frame attached by the report runner; owned.
    QWidget* FrameFilter() const { return m_frameFilter.get(); }
    void SetFrameFilter(std::unique_ptr<QWidget> frame);

    int Aktif_Modul = -1;
    TZnqReportTypes SelectedReportType = TZnqReportTypes::tznqRTGrid;
    bool Loading = false;

private:
    // Stores a value; a change marks the definition as having unsaved changes.
    template <class T>
    void assignDesigned(T& field, const T& value)
    {
        if (value != field)
            m_designed = true;
        field = value;
    }
    // Reads the row into this (fresh) definition; errors pass to the caller. False: no row.
    bool readRow(const QString& guidText, bool forPreview);
    void takeContent(TZnqReportDesigner& from);
    QString selectSql(bool forPreview) const;

    bool m_new = false;
    bool m_designed = false;
    bool m_forPreview = false;
    QUuid m_reportId;
    QUuid m_masterGuid;
    QString m_caption;
    QString m_description;
    TZnqReportTypes m_defaultType = TZnqReportTypes::tznqRTGrid;
    QString m_keyFields;
    QString m_sql;
    QString m_styleName;
    QString m_rprName;
    QByteArray m_gridDesign;
    QByteArray m_frDesign;
    QByteArray m_pageDesign;
    QByteArray m_pivotDesign;
    QByteArray m_views[5];
    QString m_viewCaptions[5];
    QString m_dbName = QString::fromLatin1(kLocalReportDb);
    TZenkoraDB* m_cnn = nullptr;
    TZenkoraDB* m_cnnList = nullptr;

    std::unique_ptr<TDDSet> m_adoQuery;
    std::unique_ptr<TFrxDDSetAdapter> m_frDataSet;
    std::unique_ptr<TFrxReport> m_frxR;
    std::unique_ptr<QWidget> m_frameFilter;
    QList<TDDSet*> m_datasets;              // owned
    QList<TDatasetTableModel*> m_datasources;  // owned
};
