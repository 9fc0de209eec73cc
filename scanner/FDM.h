#pragma once
// The order data module: one instance (FDM), created by the program block right after
// the shared data module and living for the whole run. It holds the datasets of a
// restaurant bill, its products, departments, waiters, payments and hotel guests, the
// three queries the kitchen scanner fills, and the bill rules of the point-of-sale
// screens.
//
// In the scanner only the creation step and the three scanner queries run; every other
// dataset stays closed and every order-module value keeps its initial value. The
// datasets carry no per-field change events, so the field rules are public handlers
// (named after the field: tAdsSatirSTOKIDChange, tAdisyonMASANOChange, ...) that a bill
// screen calls right after it has set the field.
#include "Pricing.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QColor;
class QDialog;
class TDDSet;

class TFDM : public QObject, public TOrderValues {
    Q_OBJECT
public:
    // Builds the datasets and runs the creation step; opens nothing.
    explicit TFDM(QObject* parent = nullptr);
    ~TFDM() override;

    // The creation step: reads "YazarKasa"/"Vera Delta Aktif" of this computer (default
    // "0") and, when it is "1", "YazarKasa"/"YazarKasa Marka" (default "Vera"). Neither
    // value is used further: the reads leave the default rows in CONFIG.
    void DataModuleCreate();

    // --- The scanner's queries: no table, no handlers; the statement the scanner sets
    // is used once and dropped on close. Posting a marked line writes to the base table
    // of the ADSSATIR view (FSSTRARV); a posted bill header to ADISYON.
    TDDSet* qSipVar = nullptr;
    TDDSet* qAdisyon = nullptr;
    TDDSet* qAdsSatir = nullptr;
    TDDSet* qSip = nullptr;   // declared, never opened

    // --- Bill and lines.
    TDDSet* tAdisyon = nullptr;      // ADISYON, batch-optimistic
    TDDSet* tAdsSatir = nullptr;     // ADSSATIR (posted to FSSTRARV), ordered by COUNTER, batch-optimistic
    // --- Products, groups, recipes.
    TDDSet* tUrun = nullptr;
    TDDSet* tLUrun = nullptr;        // statement set before each open
    TDDSet* tMenu = nullptr;
    TDDSet* tUrunKart = nullptr;
    TDDSet* tStok = nullptr;
    TDDSet* tUrun2 = nullptr;
    TDDSet* tLuStok = nullptr;
    TDDSet* TUGrup = nullptr;
    TDDSet* tSGrup = nullptr;
    TDDSet* tRecete = nullptr;
    TDDSet* tRecete2 = nullptr;
    TDDSet* tUrunIslem = nullptr;
    TDDSet* tUrunIslemArsiv = nullptr;
    // --- Departments, staff, discounts.
    TDDSet* tDepart = nullptr;
    TDDSet* tDepartL = nullptr;
    TDDSet* tGarson = nullptr;
    TDDSet* tKasiyer = nullptr;
    TDDSet* TINDTANIM = nullptr;
    TDDSet* tIND = nullptr;
    TDDSet* tAquaBakiye = nullptr;
    TDDSet* tMasaRez = nullptr;
    // --- Accounts and branches.
    TDDSet* tCari = nullptr;
    TDDSet* tHesapIsl = nullptr;
    TDDSet* tVededizi = nullptr;
    TDDSet* Tpersisl = nullptr;
    TDDSet* TSUBE = nullptr;
    TDDSet* DDSet1 = nullptr;
    // --- Payments.
    TDDSet* TAdsOnOdeme = nullptr;
    TDDSet* TODEMETURU = nullptr;
    TDDSet* tAdisyonOdeme = nullptr;
    TDDSet* TAdsOdeme = nullptr;
    // --- Hotel (branch connection) and aqua park.
    TDDSet* tOtelBakiye = nullptr;
    TDDSet* tFolyoIsl = nullptr;
    TDDSet* tRezKisiAquaPark = nullptr;
    TDDSet* tPiknikMenu = nullptr;
    TDDSet* tPMenu = nullptr;
    // --- Open and archived bills together.
    TDDSet* TADSSATIRA = nullptr;
    TDDSet* TADISYONA = nullptr;

    // --- Bill rules --------------------------------------------------------------------

    // Posts the bill and its lines and applies their cached rows; then, with
    // "Adisyon"/"Masayi Kilitleme Aktif" at "1", frees the table's lock.
    void PostBill();
    // The bill number of a new bill: a counter number that no archived bill has. Refused
    // with an error box when 51 numbers in a row are taken.
    int NewBillNumber();
    // The lines' filter for the current bill.
    QString LineFilter() const;
    // Fills the bill from a hotel guest card; false when no guest holds the card.
    bool KartNodanBul(const QString& cardNo);
    // Adds the payment rows to the bill's payment columns.
    void OdemeleriAdisyonaAktar();
    // The bill printer name (keys " Nolu Departman Adisyon Yazıcısı").
    QString AdisyonYaziciBul(bool takingPayment);
    // The quantity of the current line's product on the bill.
    int AdsSatirAdetKontrol();
    // Recipe cost of the product card.
    void ReceteToplam();
    // The next sub-code of a new product card.
    void SonEkKodYaz(TDDSet& card, const QString& tableName);
    // The folio debit of the current bill's guest (the charge limit).
    double FolyoBakiyesi();
    // The totals of the current bill (tAdisyon from tAdsSatir).
    void AdisyonToplamHesapla();
    // The e-invoice state of the current bill (when its tax number changes).
    void AdisyonEFaturaDurumBelirle();

    // Field handlers of the bill, called after the field was set. A handler that refuses
    // the change puts the value it is given (the one before the change) back and ends
    // the operation with the error box.
    void tAdisyonMASANOChange(const QString& oldValue);
    void tAdisyonMKNOChange();
    void tAdisyonMUSTERIIDChange();
    void tAdisyonFVDNOChange();
    void tAdisyonOTICKET4Change(const QVariant& oldValue);
    // Called before OTICKET changes: refused after a points approval.
    void tAdisyonOTICKETChanging();
    void tAdisyonOTICKETChange(const QVariant& oldValue);
    void tAdisyonURUNFIYATTIPIChange();
    void tAdisyonSERVISORANChange();
    void tAdisyonSERVISTUTARChange();
    void tAdisyonINDORANChange();
    void tAdisyonINDTUTARChange();
    QString tAdisyonTURText() const;
    // Field handlers of a line.
    void tAdsSatirSTOKIDChange();
    void tAdsSatirBIRIMFIYATChange(const QVariant& oldValue);
    // Product cards and recipes: the card code from group and sub-code (also before a
    // post), and the recipe's stock code check.
    void tStokKoduChange();
    void tReceteSTOKKODUChange(const QVariant& oldValue);

    // The suite's order message form, created once and reused: the text (translated)
    // in a label of the size (10 for 0) and colour, with or without a cancel button.
    // The modal result.
    int ShowOrderMessage(const QString& text, bool showCancel, int fontSize, const QColor& color);
    // Whoever decides the e-invoice state of a bill (the service clients, wired by the
    // program block): this module cannot reach them itself.
    static void SetBillInvoiceDecider(std::function<void(TDDSet&)> decider);

    // Block-check of a lock-system code: the exclusive-or of the character codes from
    // the first to the third-last must equal the second-last.
    static bool Haefele_BCC_Kontrol(const QString& text);

private:
    TDDSet* make(const char* name, const QString& table = QString());
    void defineBillFields();
    void defineLineFields();
    void bindHandlers();

    void adisyonBeforePost();
    void adisyonNewRecord();
    void adsSatirNewRecord();
    void adsSatirBeforeEdit();
    void adsSatirAfterDelete();
    void adisyonIndicators();
    void depAfterOpen();
    void garsonBeforeOpen();
    void lUrunBeforeOpen();

    std::unique_ptr<QDialog> m_messageForm;
    TDDSet* m_guestQuery = nullptr;   // the card look-up's rows
};

// The single instance; null until the program block (or a test) creates it.
extern TFDM* FDM;

// The order message form of FDM (a passing one while there is no FDM).
int ShowOrderMessage(const QString& text, bool showCancel, int fontSize, const QColor& color);
