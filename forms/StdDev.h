#pragma once
// TFStdDev: the standard list-and-record form. One class serves every table: a derived
// form (or a plain instance) brings its datasets and grid columns, and the form takes
// its titles, window size, editing switches, date range, group tabs, detail table and
// mandatory fields from its row of FORMLAR, inserting that row the first time.
//
// The parts of the form have fixed object names, because derived forms and the shared
// routines find them by name: the page control PC with the pages TSG (list), TSR
// (record) and TSD (detail); the list grid cxStdGrid (view DBG), the record grid
// cxStdRGrid (view RDBD), the detail grid cxStdDGrid (view DBD); the datasets tDBG and
// TDBD; the group tabs TabG and the date bar PStdT.
#include "FormML.h"
#include "FormOpener.h"
#include "GridView.h"
#include "Helpers.h"
#include "StdDevRules.h"

#include <QColor>
#include <QDate>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

class QAction;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QTabBar;
class QTabWidget;
class QToolBar;
class TDDSet;

class TFStdDev : public TFormML, public TStdListForm {
    Q_OBJECT
public:
    explicit TFStdDev(QWidget* parent = nullptr);
    ~TFStdDev() override;

    TDDSet* ListDataSet() override { return tGrid; }

    // --- Composition ---------------------------------------------------------------------
    QTabWidget* PC = nullptr;
    QPointer<QWidget> TSG, TSR, TSD;
    TDataGrid* cxStdGrid = nullptr;            // view DBG
    QTabBar* TabG = nullptr;
    QPointer<QWidget> Panel3;
    QPointer<QWidget> LC;
    QPointer<TDataGrid> cxStdRGrid;            // view RDBD
    QPointer<TDataGrid> cxStdDGrid;            // view DBD
    TDDSet* tDBG = nullptr;
    TDDSet* TDBD = nullptr;
    QToolBar* BMBarCaption = nullptr;
    QToolBar* BMBarSmlStd = nullptr;
    QToolBar* BMBarDBNav = nullptr;
    QWidget* PStdT = nullptr;                  // date-range bar; its caption is its window title
    QDateEdit* SDTP1 = nullptr;
    QDateEdit* SDTP2 = nullptr;
    int SDTP1Tag = 1;                          // the date-range kind
    QMenu* mnuDateSetter = nullptr;
    QMenu* mnuDatePeriods = nullptr;
    QLineEdit* BESubeler = nullptr;            // branch chooser "Şubeler"
    QLabel* SBar = nullptr;                    // hidden status line
    QAction* mnuRecInfo = nullptr;             // record counter
    QAction* mnuFilterInfo = nullptr;          // the list filter's text (cleared by AGFilitreTemizle)
    QAction* mnuFormCaption = nullptr;         // page title
    QMenu* SMenu = nullptr;                    // the form's own menu (derived forms fill it)

    // Actions.
    QAction *AEkle, *AYenile, *AGor, *ASil, *ACogalt, *ASec, *AKaydet, *ADetay, *AZorunlu, *ARecSatirSil, *ADgeri,
        *ADYenile, *AVazgec, *AFilitre, *AYazdir, *AListele, *AFormTasKaydet, *AKolonTasSifirla, *AFormSil,
        *AYetkiler, *btnFormBoyutlariniKaydet, *BBBuay, *bbOncekGun, *AGFilitreTemizle;
    // Navigation, view commands and the paste import.
    QAction *AIlkKayit = nullptr, *AOnceki = nullptr, *ASonraki = nullptr, *ASonKayit = nullptr,
            *AKapat = nullptr, *ATumunuSec = nullptr, *ATumBirak = nullptr, *ACopyClip = nullptr,
            *AOtoKolonGenis = nullptr, *AEkranaSig = nullptr, *AGruplama = nullptr, *AAltBilgi = nullptr,
            *AGFilitre = nullptr, *AOtoEdit = nullptr, *ADilTablo = nullptr, *AExceldenOku = nullptr,
            *AGrupAltBilgi = nullptr, *AHizliMod = nullptr;
    QMenu* bbislem = nullptr;                  // "İş&lemler"
    // Exports, record history, the default list layout and the SQL display.
    QAction *AExceleGonder = nullptr, *AHTMLGonder = nullptr, *AXMLGonder = nullptr, *ATextGonder = nullptr,
            *AKayitGecmisi = nullptr, *AShowSQL = nullptr, *ARaporOlustur = nullptr, *AListeRaporu = nullptr,
            *AZenkoraExcel = nullptr, *ADexcel = nullptr, *ABelgeler = nullptr;

    // --- Fields ----------------------------------------------------------------------------
    TDDSet* tGrid = nullptr;
    TDDSet* tDetay = nullptr;
    TDDSet* FtRec = nullptr;
    TDDSet::TDataSetNotifyEvent tRecOrgBeforeInsert;
    TDDSet* qForm = nullptr;
    QString TnmFile2;
    QString RaporDizin;
    QString CTSG, CTSR, CTSD;
    QString StdKayitFormCaption, StdDetayFormCaption;
    QString FormMaxKayitSayisi;
    bool TasarimAktif = true;
    bool KayitSayfasiAktif = false;
    QString DETAYTABLO, DETAYKEY, MASTERKEY;
    bool TarihFiltresiAktif = false;
    QString TarihFilitrelemeAlani;
    QString FilitrelemeAlani;
    int TabGenisligi = 0;
    QString TabSql, Tabs;
    QString TarihFilitresi, TabFilitresi, FGridFilter;
    QString ZorunluAlan;
    QStringList ZorunluAlanlar;
    bool YetkiEkle = true, YetkiYenile = true, YetkiSil = true, YetkiSec = true, YetkiCogalt = true,
         YetkiYazdir = true, YetkiListele = true, YetkiDetay = true;
    QStringList FIgnoreList;
    bool Browser = false;
    bool KaydettenSonraKapatma = false;
    bool AutoEdit = false;                     // auto-edit of the list's data source
    // The printout's titles.
    QString PrintFooterRight, PrintHeaderRight;
    // The accounting period (date-range kind 5); no part of the program sets it.
    QDate PeriodStart = QDate(1899, 12, 30), PeriodEnd = QDate(1899, 12, 30);
    // Today, for the date ranges (tests fix it).
    std::function<QDate()> Today = [] { return QDate::currentDate(); };

    // --- Virtual operations, in slot order ---------------------------------------------
    virtual void BtnVazgecClick();
    virtual void RecordShow();
    virtual void RecordNoShow();
    virtual void PCChange();
    virtual void ADetayExecute();
    virtual void Filitrele();
    virtual void UpdateBatch_DigerDetayTablolar() {}
    virtual void CancelBatch_DigerDetayTablolar() {}

    // --- Definition and loading --------------------------------------------------------
    void FormCreate() override;
    void FormShow() override;
    void FormClose(TCloseAction& Action) override;
    void ReadFormValues();
    void AlanlariOku();
    void ListeAlanlariniKaydet();
    void KolonTasarimSifirla();
    void FormTasarimSil();
    void FormBoyutlariniKaydetClick();
    void Yetkilendirme(const QString& group, const QString& caption, QMenu* menu);
    void SetTarihAralik();
    QString CTSD_Olustur() const;
    void SettRec(TDDSet* dataSet);
    TDataGrid* AktifGridBul() const;
    QString AktifTblViewBul() const;
    TDDSet* AktifTableBul() const;
    bool FormCloseQuery();
    // The window went to the background: the open-window bar marks no form as current.
    void FormDeactivate();
    // Opens the list (show step); a failure offers to add the table's missing columns.
    void OpenList();

    // The enabled state of every action from the rights, the page and the dataset;
    // run after each change of state, scroll, page or selection (coalesced).
    void UpdateActions();
    void ScheduleUpdateActions();

    // --- Editing -------------------------------------------------------------------------
    void AEkleExecute();
    void AYenileExecute();
    void AGorExecute();
    void AKaydetExecute();
    void ASilExecute();
    void KayitSil();
    void ACogaltExecute();
    void CloneRecClick();
    void ASecExecute();
    void ZorunluAlanKontrol();
    void AZorunluExecute();
    void AddCloneIgnore(const QString& name) { FIgnoreList << name; }
    // The post failure of the list: offers the counter repair, shows the message and
    // ends with the silent abort.
    [[noreturn]] void tDBGPostError(const QString& message);
    // Posts the list dataset through the post failure handling.
    void PostGrid();
    void RecordGridEnter();
    void ARecSatirSilExecute();
    void BtnDEkleClick();
    void BtnDSilClick();
    void BtnDCogaltClick();
    void DBDExit();
    void ADgeriExecute();
    void ADYenileExecute();
    void dsDBGStateChange();

    // --- Navigation, keys, view commands and the paste import -----------------------
    enum class TMove { First, Prior, Next, Last };
    void Navigate(TMove move);
    void Kapat();
    bool FormKeyDown(QKeyEvent* key) override;
    // Keys of the list grid's cell editors and filter row; true when used up.
    bool DBGEditKeyDown(QObject* editor, QKeyEvent* key);
    void bbislemPopup();
    // The paste import of the clipboard's tab-separated rows.
    void ExceldenOku();
    // The clipboard text the paste import reads (tests give their own).
    std::function<QString()> ClipboardText;

    // --- Output ------------------------------------------------------------------------
    enum class TExportKind { Excel, Html, Xml, Text };
    // Writes the active grid's rows into the user folder and opens the file; its path.
    QString ExportActiveGrid(TExportKind kind);
    // The change-log list of the dataset's current record.
    void KayitGecmisi(TDDSet* ds);
    // Writes the default list layout of the grid as "Tsr/<first 8 of the name>.Lst"; its path.
    QString RaporOlustur(TDataGrid& grid);
    QString ShowSQLText() const;
    // The text-layout list report of the list's rows ("<first 8 of the name>.Lst",
    // written from the list grid when missing).
    void ReportClick();
    // The product-format workbook of the active view's dataset, of the detail dataset,
    // and the detail export (which refuses an empty detail).
    void AZenkoraExcelExecute();
    void ADexcelExecute();
    void BtnDExcelClick();
    // The documents of the list's current record in their own folder (a name made safe
    // from the record's key); the folder.
    QString ABelgelerExecute();
    QString FBelgeBelgeNo;                     // the document number (a derived form may preset it)
    QString FOzelYazdirDizin;                  // a sub-folder of the report folder (a derived form may set it)
    // Print through the report choosers: the database chooser when " Sistem"/"<class>
    // RaporSecDb Kullan" is "1", else the shared file chooser over the report folder.
    void AYazdirExecute();
    // The report folder the file chooser lists (made when missing).
    QString PrintFolder();
    // Save and print.
    void KYazClick();
    // The SQL report designer over the active view's dataset (behind its password).
    void ARaporlamaExecute();
    // The text layouts of the list and the detail in the editor (behind the system
    // password): "Tsr/[D]<first 8 of the name>.Lst" or ".Rpf".
    void OpenLayoutInEditor(bool detail, const QString& extension);

    // --- Forms opened from the list --------------------------------------------------
    void AFormTasAcExecute();                  // the form list on this form's row
    void FormCalismaParametreleriClick();      // the settings of this form
    void YetkiTanmlar1Click();                 // the rights list, cache kept
    void Manual1Click();
    void elefonRehberi1Click();
    void HesapMakinesi1Click() { RunCalculator(); }
    void LanguageDesign1Click();
    void HepsiniSe1Click();
    void BtnPostClick();
    void SpeedButton2Click() { Filitrele(); }
    void KaytTarihesiLog1Click() { KayitGecmisi(tGrid); }
    // A solar date picker left: its Gregorian date into the list field its hint names.
    void PersianDateExit(QWidget* picker);
    QAction *AFormTasAc = nullptr, *btnFormCalismaParametreleri = nullptr, *AYetkiler2 = nullptr,
            *AKayitGecmisi2 = nullptr, *ARaporlama = nullptr, *ADYazdir = nullptr, *BBDosyadanOku = nullptr,
            *RaporFormat1 = nullptr, *YazdrFormat1 = nullptr, *DetayRaporFormu1 = nullptr,
            *DetayYazdrFormu1 = nullptr;

    // --- Record page and detail grids --------------------------------------------------
    // Loads the rows of a rowset file into the record grid's dataset as new rows;
    // the number of rows.
    int BBDosyadanOkuClick();
    // The file BBDosyadanOku loads (tests give their own); empty: nothing.
    std::function<QString()> ChooseOpenFile;
    // The navigator buttons of the record and detail grids this form handles itself.
    bool RecordNavigatorClick(int index);
    bool DetailNavigatorClick(int index);
    // The record grid's filter row as a condition of its dataset.
    void RecordGridFilterChanged();
    // The constants look-ups of the form (every TLookupCombo over TSABITLER).
    void HookConstantsLookups();

    // --- Filter ------------------------------------------------------------------------------
    void GridFilterChanged();
    void GridSortChanged();
    void TabGChange(int index);
    void AFilitreExecute();
    void DatePeriodClick(int choice);
    void SDTP1Change();
    void mnuTarihEsitleClick();
    void mnuilktarihesitleClick();
    void bbSonrakiGunClick();
    void BESubelerButtonClick();
    TFilterRenderer GridFilterRenderer() const;
    SqlDialect Dialect() const;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

protected:
    // A command of the form: named, run guarded (a failure is shown, an abort is
    // silent) and reachable by its shortcut anywhere on the form.
    QAction* AddFormAction(const char* name, const QString& caption, std::function<void()> run,
                           bool checkable = false);

private:
    void buildActions();
    void buildNavigationActions();
    void buildOutputActions();
    TDataGrid* activeGridOrList() const;
    void buildTabs();
    void setPageTitle();
    void prunePages();
    void deleteRows(TDataGrid* grid, TDDSet* ds, bool batchApply);
    void cloneInto(TDDSet* source, bool formRules);
    void showFirstListColumn();
    void applyBatch(TDDSet* ds);
    QWidget* page(int index) const;
    int currentPage() const;
    void setPage(int index);
    void layoutFolderReady() const;
    void offerMissingColumns(const QString& message);
    void markRequiredFields(TDDSet* ds) const;

    void buildFormActions();
    void setupRecordGrids();
    // The list's datasets take only the changes the rights allow, whichever path asks
    // (the grid in place, the record page, paste, a save on navigation); while a record
    // is viewed ("Göster") no change of an existing row until the user asks to edit.
    void applyEditRights();
    bool m_viewOnly = false;

    QTimer m_actionTimer;
    bool m_closing = false;
    bool m_scrollHandlerOff = false;   // the list's after-scroll work, detached while printing
};

// The report choosers the print command opens. The report engine registers them at
// start; the form only decides which one and hands over its datasets and grids.
struct TStdPrintRequest {
    TFStdDev* Form = nullptr;
    QString ClassName;
    QString Folder;                 // the report folder (file chooser)
    TDDSet* List = nullptr;         // frDB
    TDDSet* Record = nullptr;       // frDB2
    TDDSet* Detail = nullptr;       // frDB3 (the file chooser) or TDBD (the database chooser)
    TDDSet* Balance = nullptr;      // frDB4: the form's "QBAKIYE" when it has one
    TDataGrid* ListGrid = nullptr;
    TDataGrid* RecordGrid = nullptr;
};
struct TStdPrintChoosers {
    std::function<void(const TStdPrintRequest&)> ShowDbChooser;
    std::function<void(const TStdPrintRequest&)> ShowFileChooser;
    // Frees the shared file chooser; it is made anew at the next print.
    std::function<void()> ReleaseFileChooser;
};
void SetStdPrintChoosers(TStdPrintChoosers choosers);

// A list column of a derived form's grid.
TGridColumn ListColumn(const QString& field, const QString& caption, int width, bool visible = true);

// The bar colour of the running program instance (its list colour index).
QColor InstanceBarColor(int index);

// "2.tnm" layout file of a form: "Tnm/<user>/<name>2.tnm" (the user folder while the
// per-user layouts setting is on).
QString StdFormLayoutFile(const QString& formName);
