#pragma once
// TFStdAdo: the list form over one table that is set up by its ".tnm" layout file
// rather than by a definition row. The list shows the layout's columns with a filter
// box over each; a box takes a value with an optional operator in front (">=100",
// "<>Ali"), the group tabs and a typed extra condition narrow the list further, and
// every condition is rendered by the shared filter renderer. Editing happens in the
// list (unless the layout forbids it); the record history shows the change log rows
// of the current record.
#include "FormML.h"
#include "FormOpener.h"
#include "PrintOutcome.h"
#include "GridView.h"
#include "StdAdoLayout.h"
#include "StdAdoQuery.h"

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollArea;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTabWidget;
class QToolButton;
class TDDSet;

// A $BBGGRR colour value.
QColor BgrColor(quint32 bgr);
// The edit mask of a date column's cell editor ("!99/99/0000;1;_" with the digit marks
// of this toolkit, where "9" is the required digit).
QString DateEditMask();
// Paints the grid's cells: even rows in the colour given, lookup and calculated columns
// in theirs, Boolean cells as "Evet"/"Hayır"; date cells edit through the date mask.
void SetStdAdoCellPainter(TDataGrid* grid, const QColor& evenRows);
// The text-layout runner the program installed (an error without one).
TPrintOutcome RunStdAdoReport(const QString& layout, TDDSet* header, TDDSet* detail);

class TFStdAdo : public TFormML, public TStdListForm {
    Q_OBJECT
public:
    explicit TFStdAdo(QWidget* parent = nullptr);
    ~TFStdAdo() override;

    TDDSet* ListDataSet() override { return tDBG; }

    // --- Composition (fixed names: derived forms find them by name) -------------------
    QTabWidget* PC = nullptr;
    QPointer<QWidget> TSG, TSR, TSD;           // list, record and detail pages
    QLabel* Panel1 = nullptr;                  // the page title
    QToolButton *LOGO = nullptr, *LogImage = nullptr, *GuvenlikImage = nullptr, *RapImg = nullptr;
    QMenuBar* StdMenu = nullptr;               // the form's main menu (derived forms fill it)
    TDataGrid* DBG = nullptr;
    TDDSet* tDBG = nullptr;
    QTabBar* TabG = nullptr;
    QLineEdit* EAra = nullptr;                 // search text
    QPushButton* BBul = nullptr;
    QLabel* LCount = nullptr;
    QLineEdit* EkFilitre = nullptr;            // the extra condition as accepted (read-only)
    QToolButton* SBEkFilitre = nullptr;
    QToolButton* SBSil = nullptr;              // clears the filter boxes
    QLabel* LBul = nullptr;                    // caption of the search field
    QLabel* SBar = nullptr;                    // the list's SELECT
    QMenu* PupM = nullptr;                     // the grids' pop-up menu
    QCheckBox* cbTarihFiltreVar = nullptr;     // the date filter switch (shown while the layout asks for it)
    QDateEdit* dtpTarih = nullptr;             // its date; object name "dtp" + the date field
    // The list page's tool bar.
    QPushButton *NewRec = nullptr, *EditRec = nullptr, *DeleteRec = nullptr, *SelectRec = nullptr,
                *CloneRec = nullptr, *BtnDetay = nullptr, *PrintRec = nullptr, *Report = nullptr,
                *btnFilitrele = nullptr, *BtnPost = nullptr;
    // The record page: Panel3 holds the record controls (a derived form's, or those of
    // RFOlustur in the scroll box SCB), the record detail grid RDBD and PAltToplam.
    QPointer<QWidget> Panel3;
    QPointer<QScrollArea> SCB;
    QPointer<TDataGrid> RDBD;
    QPointer<QWidget> PAltToplam;
    QPushButton *BtnKaydet = nullptr, *BtnVazgec = nullptr, *BitBtn10 = nullptr, *KYaz = nullptr,
                *BitBtn22 = nullptr;
    // The detail page.
    QPointer<TDataGrid> DBD;
    QPointer<QWidget> Panel8;
    QPushButton *BtnAdd = nullptr, *BitBtn3 = nullptr, *BitBtn4 = nullptr, *BitBtn5 = nullptr, *BitBtn6 = nullptr,
                *BitBtn7 = nullptr, *BitBtn9 = nullptr, *BitBtn8 = nullptr, *BitBtn1 = nullptr;
    QLineEdit* EAraD = nullptr;
    QLabel *LCountD = nullptr, *DBakiye = nullptr;

    // --- Fields (AP, SecModu, Secildi and OrgEFilter come from TStdListForm) ----------
    QString IslemMode;                         // "EKLE", "YENILE", "SIL", "COGALT"
    QVariantList OldRecord;                    // the row before the change (NULL for a new one)
    bool KaydetYeni = false;
    bool tAcik = false;                        // the list was open before the form showed it
    bool tAcikD = false;                       // the detail dataset was open before
    bool tAcikRD = false;                      // the record detail dataset was open before
    QString AllFilter;
    QString SortField;                         // the explicit sort column
    QString FilitrelemeAlani;                  // the group tabs' column
    QString TabFilitresi;                      // the chosen tab's caption
    QString CTSG, CTSR, CTSD;                  // titles of the list, record and detail pages
    QString FieldEditButton;                   // record detail column with an ellipsis button
    QString FieldDown;                         // record detail column whose list drops down by itself
    TFilterNode ExtraFilter = TFilterNode::Group(TFilterGroup::And, {});
    QString LBulField;                         // the field searched by EAra
    TStdAdoLayoutValues Layout;
    // The extra condition's prompt (tests answer it); empty text or false: nothing changes.
    std::function<bool(QString& text)> AskExtraFilter;

    QString LayoutPath() const;
    // The fields that the filter renderer may name.
    QList<TFilterField> FilterFields() const;
    SqlDialect Dialect() const;
    // The datasets of the record detail and detail grids (null without one).
    TDDSet* RecordDetailDataSet() const;
    TDDSet* DetailDataSet() const;

    // --- Loading and pages --------------------------------------------------------------
    void FormCreate() override;
    void FormShow() override;
    void FormClose(TCloseAction& Action) override;
    bool FormKeyDown(QKeyEvent* key) override;
    // The window lost the focus: no tab of the open-window bar stays current.
    void FormDeactivate();
    void AlanlariOku();
    void RecordNoShow();
    // "Form Tasarımını Kaydet" of the active page.
    void FormTasariminiKaydet();
    // "Formda Gözükecek Alanları Seç": the list's columns chosen in the column chooser
    // (after the system password) and written to the layout file.
    void AlanlarListedenSe1Click();
    // Enables the actions by the user's rights on the form (USERD, else the user level),
    // and the main menu's items by the row of the form's menu entry.
    void Yetkilendirme();
    // Adds the caption to "Users.Cfg" while the form-name recording mode is on.
    void CaptionKaydet();
    // The page's work after a page change: the detail opened with its balance, the
    // record detail opened or closed, the title.
    void PCChange();
    // Shows the record page (or focuses the list when the form has none).
    void RecordShow();
    // The detail page's title: ":FIELD" tokens replaced by the current list row's values.
    QString CTSD_Olustur() const;
    // The record page built from the list's fields (for derived forms without designed
    // record controls): a label and an edit, check box or lookup list per field.
    void RFOlustur();
    // Asks a new caption for a label of the automatic record page.
    void LClickEvent(QLabel* label);
    // The list's SQL (and the detail's) as a message.
    void LOGOClick();
    QString ShowSQLText() const;
    int ActivePage() const;
    void SetActivePage(int page);
    // The wheel over a grid moves its dataset by the system's wheel scroll lines.
    void GridWheel(TDDSet* ds, int delta);

    // --- Filter and search -------------------------------------------------------------
    // Builds the SELECT and requeries when it changed; false when nothing changed.
    bool Filitrele();
    void SBSilClick();
    void TitleClick(const QString& field);
    void TabGChange(int index);
    // Parses the condition; a refusal is shown with its position and the list keeps
    // its former condition. True when accepted.
    bool SetExtraFilter(const QString& text);
    void SBEkFilitreClick();
    // Moves to the first row whose search field starts with the text (case ignored).
    bool Bul(const QString& text);
    // Type-ahead: searches at each change while the list is small enough.
    void EAraChange();
    // A change-log row of the current record (for derived forms): written only while
    // "Log Tutma Aktif" is on and the dataset layer does not log by itself; a failure is
    // shown and swallowed.
    void LogTut();
    // The change log rows of the current record, opened over LOGLISTESI (the caller
    // owns the result).
    TDDSet* RecordHistory();
    // The record history list of the current record; the program's log list form when
    // it has one.
    void RecordHistoryClick();

    // --- Printing ------------------------------------------------------------------------
    // The output kind chooser before a list report; false stops. By default the chooser
    // registered with the form opener, or the current output kind when there is none.
    std::function<bool()> ChooseOutputKind;
    // The record report among the [Raporlar] entries (display names, the first chosen);
    // -1 cancels. By default the layout chooser TFRPFSec.
    std::function<int(const QStringList& names)> ChooseReport;
    // The FastReport record report: layout name, list, record detail and detail datasets.
    // The report engine sets it at start-up.
    static std::function<TPrintOutcome(const QString&, TDDSet*, TDDSet*, TDDSet*)> RunFr3RecordReport;
    // The text-layout runner (".Lst"/".Rpf" with header and detail datasets). The text-layout
    // engine sits above the forms library, so the program hands it in at start-up.
    static std::function<TPrintOutcome(const QString&, TDDSet*, TDDSet*)> RunTextLayout;
    // "&Listele": the list report over "Tsr/<N8>.Lst", written from the grid when missing.
    void ReportClick();
    // The record report chosen in the layout file.
    void PrintRecClick();
    // "Kaydet ve Ya&zdır".
    void KYazClick();
    // "Liste Çıktısını Otomaik Dizayn Et": the list layout written anew from the grid.
    void ListeCiktisiniDizaynEt();
    // "Tüm Kayıtları Seçili Yap": every row from the current one to the end.
    void HepsiniSec();
    // The rights list of this form (after the system password).
    void YetkiTanimlariClick();
    // The phone book, modally.
    void RehberClick();
    // What "Aktif Parametreler" shows: the layout's switches and the list's SQL.
    QString ActiveParametersText() const;
    // The SQL report designer with the list's SQL (after its operation password).
    void RaporTasarimClick();
    // The record report over "Tsr/<N8>.Rpf" (written with one line per field when
    // missing) after a question; for derived forms.
    void IslemleriIleYazdir();

    // --- Editing -------------------------------------------------------------------------
    void NewRecClick();
    void EditRecClick();
    void CloneRecClick();
    void KayitSil();
    // Throws (after the message) when a mandatory field is empty.
    void ZorunluAlanKontrol();
    // True when saved.
    bool BtnKaydetClick();
    void BtnVazgecClick();
    void KaydetVeYeni();
    void SelectRecClick();
    // Enter in a grid: the next visible column; past the last one a new row (unless
    // the grid takes no input) and the first column.
    void GridEnter(TDataGrid* grid);
    void GridEnter() { GridEnter(DBG); }
    // The record detail grid: entering it while the header is new saves the header
    // first; "Satır &Sil" deletes its current row after a question.
    void RDBDEnter();
    void RDBDColEnter(int column);
    void SatirSil();

    // --- Detail page ---------------------------------------------------------------------
    void BtnDetayClick();
    void BtnAddClick();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void BitBtn8Click();
    void BitBtn9Click();
    void BitBtn1Click();
    // Leaving the detail grid with unsaved changes asks whether to save them.
    void DBDExit();
    // The detail export to Excel (the report engine sets it at start-up).
    static std::function<QString(TDDSet*, const QString&)> ExportDetailToExcel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* e) override;

private:
    void buildColumns();
    void buildDetailColumns(TDataGrid* grid, const QList<TTnmColumn>& columns, bool recordDetail);
    void buildMenu();
    void buildRecordPage();
    void buildDetailPage();
    void prunePages();
    // Free a page with its buttons.
    void dropRecordPage();
    void dropDetailPage();
    void setPageTitle();
    // Steps 1-4 of a save (mandatory fields, posts and batches, the record detail
    // closed); throws with the message on failure.
    void saveRecord();
    // After a save or a print: a one-record form closes with OK, another shows the list.
    void leaveRecord();
    // Ends with OK: the modal loop, or the window of a form shown without one.
    void closeWithOk();
    void openRecordDetail();
    void deleteMarkedRows(TDataGrid* grid, TDDSet* ds);
    QStringList listLayoutLines();
    QString listLayoutPath() const;
    QString m_lastSql;
    QString m_orgOrder;
};
