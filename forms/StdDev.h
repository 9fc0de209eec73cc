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
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildActions();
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

    QTimer m_actionTimer;
    bool m_closing = false;
};

// The bar colour of the running program instance (its list colour index).
QColor InstanceBarColor(int index);

// "2.tnm" layout file of a form: "Tnm/<user>/<name>2.tnm" (the user folder while the
// per-user layouts setting is on).
QString StdFormLayoutFile(const QString& formName);
