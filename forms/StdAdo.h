#pragma once
// TFStdAdo: the list form over one table that is set up by its ".tnm" layout file
// rather than by a definition row. The list shows the layout's columns with a filter
// box over each; a box takes a value with an optional operator in front (">=100",
// "<>Ali"), the group tabs and a typed extra condition narrow the list further, and
// every condition is rendered by the shared filter renderer. Editing happens in the
// list (unless the layout forbids it); the record history shows the change log rows
// of the current record.
#include "FormML.h"
#include "PrintOutcome.h"
#include "GridView.h"
#include "StdAdoLayout.h"
#include "StdAdoQuery.h"

#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QMenu;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTabWidget;
class QToolButton;
class TDDSet;

class TFStdAdo : public TFormML {
    Q_OBJECT
public:
    explicit TFStdAdo(QWidget* parent = nullptr);
    ~TFStdAdo() override;

    // --- Composition (fixed names: derived forms find them by name) -------------------
    QTabWidget* PC = nullptr;
    QWidget* TSG = nullptr;                    // the list page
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
    QMenu* PupM = nullptr;                     // the list's pop-up menu
    QCheckBox* cbTarihFiltreVar = nullptr;     // the date filter switch (shown while the layout asks for it)
    QDateEdit* dtpTarih = nullptr;             // its date; object name "dtp" + the date field
    QPushButton *BtnEkle = nullptr, *BtnYenile = nullptr, *BtnSil = nullptr, *BtnSec = nullptr,
                *BtnCogalt = nullptr, *BtnFiltrele = nullptr, *BtnKapat = nullptr, *BtnKaydet = nullptr,
                *BtnVazgec = nullptr, *BtnKaydetYeni = nullptr, *BtnGecmis = nullptr;

    // --- Fields ----------------------------------------------------------------------
    int AP = 0;                                // 1: the form closes with OK after a save
    bool SecModu = false;                      // opened to choose a record
    bool Secildi = false;
    QString IslemMode;                         // "EKLE", "YENILE", "SIL", "COGALT"
    QVariantList OldRecord;                    // the row before the change (NULL for a new one)
    bool KaydetYeni = false;
    bool tAcik = false;                        // the list was open before the form showed it
    QString OrgEFilter;                        // the form's own condition
    QString AllFilter;
    QString SortField;                         // the explicit sort column
    QString FilitrelemeAlani;                  // the group tabs' column
    QString TabFilitresi;                      // the chosen tab's caption
    TFilterNode ExtraFilter = TFilterNode::Group(TFilterGroup::And, {});
    QString LBulField;                         // the field searched by EAra
    TStdAdoLayoutValues Layout;
    // The extra condition's prompt (tests answer it); empty text or false: nothing changes.
    std::function<bool(QString& text)> AskExtraFilter;

    QString LayoutPath() const;
    // The fields that the filter renderer may name.
    QList<TFilterField> FilterFields() const;
    SqlDialect Dialect() const;

    // --- Loading -------------------------------------------------------------------------
    void FormCreate() override;
    void FormShow() override;
    void FormClose(TCloseAction& Action) override;
    bool FormKeyDown(QKeyEvent* key) override;
    void AlanlariOku();
    void RecordNoShow();
    // "Form Tasarımını Kaydet" of the list page.
    void FormTasariminiKaydet();
    // "Formda Gözükecek Alanları Seç": the list's columns chosen in the column chooser
    // (after the system password) and written to the layout file.
    void AlanlarListedenSe1Click();
    // Enables the actions by the user's rights on the form (USERD, else the user level).
    void Yetkilendirme();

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
    void RecordHistoryClick();

    // --- Printing ------------------------------------------------------------------------
    // The output kind chooser before a list report; false stops. By default the chooser
    // registered with the form opener, or the current output kind when there is none.
    std::function<bool()> ChooseOutputKind;
    // The record report among the [Raporlar] entries (display names, the first chosen);
    // -1 cancels.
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
    // Enter in the list: the next visible column; past the last one a new row (unless
    // the list takes no input) and the first column.
    void GridEnter();

private:
    void buildColumns();
    void buildMenu();
    QStringList listLayoutLines();
    QString listLayoutPath() const;
    QString m_lastSql;
    QString m_orgOrder;
};
