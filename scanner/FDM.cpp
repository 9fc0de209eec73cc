/*
 * Builds and runs the data side of the order screen: the open bill, its lines, its payments, and
 * the product, staff, recipe and guest lists around them. The constructor makes the datasets,
 * gives the buffered ones a transaction, defines the bill and line fields and then binds the
 * events, so opening, posting or deleting a row runs the rules here. Lines and payments take their
 * filter from the bill that is open at the moment they open, so the bill must be opened first. The
 * field rules expect the new value to be in the field already; several put the old value back and
 * abort on refusal.
 */
#include "FDM.h"

#include "Abort.h"
#include "Balances.h"
#include "DDSet.h"
#include "DDTransaction.h"
#include "FSDM.h"
#include "HostInfo.h"
#include "LCTuru.h"
#include "Lookups.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "PromptDialogs.h"
#include "SchemaUpkeep.h"
#include "Session.h"
#include "Settings.h"
#include "SharedRoutines.h"
#include "SqlHelpers.h"
#include "Translate.h"
#include "ZenkoraDB.h"

#include <QColor>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>
#include <cmath>

// Set by the constructor and cleared by the destructor, so it is null while no module exists; the
// free ShowOrderMessage tests it for that reason.
TFDM* FDM = nullptr;

namespace {

const QString kAdisyon = QStringLiteral("Adisyon");
const QString kPrinters = QStringLiteral("Yazici Ayarlari");
// Starts with a space because a department code, alone or after a table group, user or computer
// name, is put in front of it: "01" gives "01 Nolu Departman Adisyon Yazıcısı".
const QString kBillPrinterKey = QStringLiteral(" Nolu Departman Adisyon Yazıcısı");

// Holds the e-invoice decision for the whole process. The function-local static is built on first
// use, so a decider can be set before a TFDM exists.
std::function<void(TDDSet&)>& invoiceDecider()
{
    static std::function<void(TDDSet&)> decider;
    return decider;
}

// Callers dereference the result at once, so the name must be a field the dataset really has.
// Where a column may be absent, FindField with a null test is used instead.
TField* F(const TDDSet* ds, const char* name)
{
    return ds->FieldByName(QString::fromLatin1(name));
}

// The time of day as the suite stores it: on the platform's day 0.
QDateTime timeOfDay()
{
    const QTime now = QTime::currentTime();
    // Milliseconds are dropped: 14:05:09.730 is kept as 1899-12-30 14:05:09.
    return QDateTime(QDate(1899, 12, 30), QTime(now.hour(), now.minute(), now.second()));
}

// Reads a setting text as an integer without failing: " 10 " gives 10, while an empty text, "abc"
// or a number with a fraction gives 0.
int wholeNumberOr0(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Returns what ReadSettingCore returns and drops its output argument. The default matters to
// AdisyonYaziciBul, which passes the printer found so far as the value to fall back on.
QString settingCore(const QString& section, const QString& key, const QString& def)
{
    QString value;
    return ReadSettingCore(section, key, def, QString(), value);
}

// Persistent field definitions from a compact list: "NAME:TYPE[size]" where TYPE is
// I (integer), SI (small), W (word), A (auto-increment), F (float), B (Boolean),
// DT (date-time), S (text) — a leading "c" marks a calculated field.
TFieldDef fieldDef(const QString& spec)
{
    const QString name = spec.section(QLatin1Char(':'), 0, 0);
    QString type = spec.section(QLatin1Char(':'), 1, 1);
    TFieldDef d;
    d.FieldName = name;
    // The mark is cut off before the type is matched, so "cS20" becomes a calculated field and is
    // then read as "S20", a text of size 20.
    if (type.startsWith(QLatin1Char('c'))) {
        d.FieldKind = TFieldKind::fkCalculated;
        type.remove(0, 1);
    }
    // The exact codes are compared before the text test at the end. "SI" also starts with S and
    // would otherwise become a text field of size 0. A code that matches nothing leaves the
    // default data type in place.
    if (type == QLatin1String("I"))
        d.DataType = TFieldType::ftInteger;
    else if (type == QLatin1String("SI"))
        d.DataType = TFieldType::ftSmallint;
    else if (type == QLatin1String("W"))
        d.DataType = TFieldType::ftWord;
    else if (type == QLatin1String("A")) {
        // The database hands out auto-increment values, so the field is closed to writing.
        d.DataType = TFieldType::ftAutoInc;
        d.ReadOnly = true;
    } else if (type == QLatin1String("F"))
        d.DataType = TFieldType::ftFloat;
    else if (type == QLatin1String("B"))
        d.DataType = TFieldType::ftBoolean;
    else if (type == QLatin1String("DT"))
        d.DataType = TFieldType::ftDateTime;
    else if (type.startsWith(QLatin1Char('S'))) {
        // The digits after the S are the length: "S50" gives a size of 50.
        d.DataType = TFieldType::ftString;
        d.Size = type.mid(1).toInt();
    }
    return d;
}

// Describes a text field that is not stored: its value is resultField of the source row whose
// sourceKeys equal this row's keyFields. The source pointer is kept in the definition, so the
// source dataset must be made before the fields are defined.
TFieldDef lookupDef(const QString& name, TDDSet* source, const QString& keyFields, const QString& sourceKeys,
                    const QString& resultField, int size = 100)
{
    TFieldDef d(name, TFieldType::ftString, size);
    d.FieldKind = TFieldKind::fkLookup;
    d.LookupDataSet = source;
    d.KeyFields = keyFields;
    d.LookupKeyFields = sourceKeys;
    d.LookupResultField = resultField;
    return d;
}

// The columns a payment kind may add to on the bill.
const QStringList& paymentColumns()
{
    // Acts as the allow list for OdemeleriAdisyonaAktar, which takes a column name from a database
    // row and writes to that bill column.
    static const QStringList columns{QStringLiteral("OACIK"),    QStringLiteral("ONAKIT"),   QStringLiteral("OKK"),
                                     QStringLiteral("OTICKET"),  QStringLiteral("OTICKET1"), QStringLiteral("OTICKET2"),
                                     QStringLiteral("OTICKET3"), QStringLiteral("OTICKET4"), QStringLiteral("OTICKET5"),
                                     QStringLiteral("OTICKET6"), QStringLiteral("OTICKET7")};
    return columns;
}


// Sets the text, cancel button, font size and colour on each call, since ShowOrderMessage reuses
// one form: a red 20 point message must not leave its look to the next one. A font size of 0 means
// 10 points.
void prepareMessageForm(TFMesajForm& form, const QString& text, bool showCancel, int fontSize, const QColor& color)
{
    form.Label1->setText(TranslateText(text, 1));
    form.BtnVazgec->setVisible(showCancel);
    QFont font = form.Label1->font();
    font.setPointSize(fontSize == 0 ? 10 : fontSize);
    form.Label1->setFont(font);
    QPalette palette = form.Label1->palette();
    palette.setColor(QPalette::WindowText, color);
    form.Label1->setPalette(palette);
    form.setModal(true);
}

} // namespace

// ---------------------------------------------------------------------------
// Creation

TFDM::TFDM(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("FDM"));

    // The scanner's queries: plain datasets whose statement the scanner sets. Their
    // rows come through views and joins, so their posts name the base table.
    qSipVar = make("qSipVar");
    qAdisyon = make("qAdisyon");
    qAdisyon->eUpdateTable = QStringLiteral("ADISYON");
    qAdisyon->eUpdateKey = QStringLiteral("FISCOUNTER");
    qAdsSatir = make("qAdsSatir");
    qAdsSatir->eUpdateTable = QStringLiteral("FSSTRARV");
    qAdsSatir->eUpdateKey = QStringLiteral("COUNTER");
    qSip = make("qSip");

    // Lines are read through ADSSATIR but written to FSSTRARV, keyed by COUNTER; the bill reads
    // and writes ADISYON itself.
    tAdisyon = make("tAdisyon", QStringLiteral("ADISYON"));
    tAdsSatir = make("tAdsSatir", QStringLiteral("ADSSATIR"));
    tAdsSatir->eOrder = QStringLiteral("COUNTER");
    tAdsSatir->eNotSetNumFZero = true;
    tAdsSatir->eUpdateTable = QStringLiteral("FSSTRARV");
    tAdsSatir->eUpdateKey = QStringLiteral("COUNTER");

    tUrun = make("tUrun", QStringLiteral("STOK"));
    tUrun->eFilter = QStringLiteral("TURU='Mamul'");
    // SDOVIZ has to stay in this list, because the line field DKOD looks it up here.
    tUrun->eColumns = QStringLiteral("STOKID,ADI,SDEPART,SFIYAT1,SDOVIZ,KODU");
    tLUrun = make("tLUrun");
    tMenu = make("tMenu", QStringLiteral("STOK"));
    tMenu->eFilter = QStringLiteral("TURU='Mamul'");
    tMenu->eOrder = QStringLiteral("ADI");
    tUrunKart = make("tUrunKart", QStringLiteral("STOK"));
    tUrunKart->eFilter = QStringLiteral("TURU='Mamul'");
    tUrunKart->eOrder = QStringLiteral("ADI");
    tStok = make("tStok", QStringLiteral("STOK"));
    tStok->eTop = QStringLiteral("500");
    tUrun2 = make("tUrun2", QStringLiteral("STOK"));
    tUrun2->eFilter = QStringLiteral("TURU='Mamul'");
    tLuStok = make("tLuStok", QStringLiteral("STOK"));
    TUGrup = make("TUGrup", QStringLiteral("STOKGRUP"));
    tSGrup = make("tSGrup", QStringLiteral("STOKGRUP"));
    tSGrup->eOrder = QStringLiteral("KODU");
    tRecete = make("tRecete", QStringLiteral("RECETE"));
    // The parameter :KODU is filled from the master's current row, so the recipe rows follow the
    // product card selected in tUrunKart. The other master filters below work the same way.
    tRecete->eMasterDetayFilter = QStringLiteral("URUNKODU = :KODU");
    tRecete->SetMasterSource(tUrunKart);
    tRecete2 = make("tRecete2", QStringLiteral("RECETE"));
    tRecete2->eMasterDetayFilter = QStringLiteral("URUNKODU = :KODU");
    tRecete2->SetMasterSource(tUrun2);
    tUrunIslem = make("tUrunIslem", QStringLiteral("URUNISL"));
    tUrunIslem->eMasterDetayFilter = QStringLiteral("KODU = :KODU");
    tUrunIslem->SetMasterSource(tUrun);
    tUrunIslemArsiv = make("tUrunIslemArsiv", QStringLiteral("URUNARSV"));
    tUrunIslemArsiv->eMasterDetayFilter = QStringLiteral("KODU = :KODU");
    tUrunIslemArsiv->SetMasterSource(tUrun);

    tDepart = make("tDepart", QStringLiteral("DEPART"));
    tDepartL = make("tDepartL", QStringLiteral("DEPART"));
    tGarson = make("tGarson", QStringLiteral("GARSON"));
    tGarson->eOrder = QStringLiteral("GADI");
    // Cashiers come from the same GARSON table as waiters but through a dataset of their own.
    // garsonBeforeOpen narrows tGarson only, so a cashier's name is still found when the waiter
    // filter leaves that person out.
    tKasiyer = make("tKasiyer", QStringLiteral("GARSON"));
    tKasiyer->eOrder = QStringLiteral("GADI");
    TINDTANIM = make("TINDTANIM", QStringLiteral("INDTANIM"));
    TINDTANIM->eFilter = QStringLiteral("POSIND<>0");
    tIND = make("tIND");
    tAquaBakiye = make("tAquaBakiye");
    // An empty set allows no insert, change or delete, which makes the balance rows read-only.
    tAquaBakiye->eAllowedUpdateKinds = TUpdateKinds();
    tMasaRez = make("tMasaRez", QStringLiteral("MASAREZ"));
    tMasaRez->eOrder = QStringLiteral("TARIH,SAAT");

    tCari = make("tCari", QStringLiteral("CARI"));
    tHesapIsl = make("tHesapIsl", QStringLiteral("CARIISL"));
    tVededizi = make("tVededizi", QStringLiteral("VEDEDIZI"));
    Tpersisl = make("Tpersisl", QStringLiteral("PERSISL"));
    Tpersisl->eMasterDetayFilter = QStringLiteral("KODU = :KODU");
    Tpersisl->eOrder = QStringLiteral("TARIH");
    Tpersisl->SetMasterSource(tVededizi);
    TSUBE = make("TSUBE", QStringLiteral("SUBELER"));
    DDSet1 = make("DDSet1", QStringLiteral("VOREL_CARIGRUP"));
    DDSet1->eMasterDetayFilter = QStringLiteral("KODU = :KODU");

    // The payment lists compose their statement from their filter at every open, the
    // first one included: a stored statement would show every bill's payments once.
    TAdsOnOdeme = make("TAdsOnOdeme", QStringLiteral("ADSONODEME"));
    TODEMETURU = make("TODEMETURU", QStringLiteral("ADISYONODEMETURU"));
    TODEMETURU->eOrder = QStringLiteral("SIRA");
    tAdisyonOdeme = make("tAdisyonOdeme", QStringLiteral("ADISYONODEME"));
    TAdsOdeme = make("TAdsOdeme", QStringLiteral("ADSODEME"));

    // The hotel's folios live on the branch connection.
    tOtelBakiye = make("tOtelBakiye");
    tFolyoIsl = make("tFolyoIsl", QStringLiteral("FOLYOISL"));
    // With a TOP of 0 the folio table opens with its columns but without existing rows.
    tFolyoIsl->eTop = QStringLiteral("0");
    // Without FSDM there is no branch connection to take, and both datasets keep the connection
    // they were made with.
    if (FSDM) {
        tOtelBakiye->Connection = FSDM->DBEnt;
        tFolyoIsl->Connection = FSDM->DBEnt;
    }
    tRezKisiAquaPark = make("tRezKisiAquaPark", QStringLiteral("REZKISIAQUAPARK"));
    tPiknikMenu = make("tPiknikMenu", QStringLiteral("PIKNIKMENU"));
    tPMenu = make("tPMenu", QStringLiteral("PMENU"));

    TADSSATIRA = make("TADSSATIRA");
    TADISYONA = make("TADISYONA");

    // Batch-optimistic datasets: their posts stay in the buffer until applied.
    for (TDDSet* ds : {tAdisyon, tAdsSatir, tAdisyonOdeme, tFolyoIsl, tRezKisiAquaPark, tPiknikMenu, tPMenu}) {
        // Each dataset gets a transaction of its own, so applying the bill does not apply its
        // lines. PostBill therefore goes through both.
        auto* tr = new TDDTransaction(this);
        tr->setObjectName(QStringLiteral("tr") + ds->objectName());
        tr->SetCachedUpdates(true);
        tr->AddDataSet(ds);
    }

    // The lookup fields point at tDepartL, tGarson, tKasiyer, TINDTANIM, tLUrun and tUrun, so this
    // can run only after those datasets are made.
    defineBillFields();
    defineLineFields();
    bindHandlers();
    // Set ahead of DataModuleCreate, so code reached from there can already use FDM.
    FDM = this;
    // When a constructor throws, C++ does not run the destructor of that object, so ~TFDM could
    // not clear the pointer and it has to be done here.
    try {
        DataModuleCreate();
    } catch (...) {
        // The module is not made: nothing may reach it through FDM afterwards.
        FDM = nullptr;
        throw;
    }
}

TFDM::~TFDM()
{
    // The test keeps the destruction of one module from clearing the pointer to another that has
    // since taken its place.
    if (FDM == this)
        FDM = nullptr;
}

// The module is the parent, so Qt deletes the dataset with it and no member has to be freed by
// hand. Without a table name the dataset needs its statement set before it is opened, as
// lUrunBeforeOpen does for tLUrun.
TDDSet* TFDM::make(const char* name, const QString& table)
{
    auto* ds = new TDDSet(this);
    ds->setObjectName(QString::fromLatin1(name));
    ds->eTableName = table;
    return ds;
}

void TFDM::DataModuleCreate()
{
    // The cash-register switches are only read: the reads leave their rows in CONFIG.
    if (ReadPcSetting(QStringLiteral("YazarKasa"), QStringLiteral("Vera Delta Aktif"), QStringLiteral("0")) ==
        QLatin1String("1"))
        ReadPcSetting(QStringLiteral("YazarKasa"), QStringLiteral("YazarKasa Marka"), QStringLiteral("Vera"));
}

// Adds the bill's fields in list order. Entries with "@" hold the place of a lookup field, which
// needs a source dataset and keys that the compact form can't express; the rest go through
// fieldDef.
void TFDM::defineBillFields()
{
    static const char* const specs[] = {
        "FISCOUNTER:I", "DEPKODU:S15", "MASANO:S10", "TARIH:DT", "ASAATI:DT", "KSAATI:DT", "ODERNO:S50",
        "ADISYONNO:S15", "TUR:S10", "MUSTERIKODU:S30", "MUSTERIADI:S50", "MUSTERIBAKIYE:F", "INDTOPLAM:F",
        "INDORAN:F", "INDTUTAR:F", "SERVISORAN:F", "SERVISTUTAR:F", "TOPLAM:F", "FUNVANI:S50", "FADRESI1:S50",
        "FADRESI2:S50", "FVD:S25", "FVDNO:S25", "KDV:F", "MATRAH:F", "ONAKIT:F", "OKK:F", "OTICKET:F", "OACIK:F",
        "YTOPLAM:F", "ITOPLAM:F", "FYAZIYLA:S80", "KISI:SI", "MODANO:S15", "MKNO:F", "FISLI:B", "STOPLAM:F",
        "YAZCOUNT:W", "KKTURU:S50", "TICKETTURU:S50", "DIRTY:SI", "@DEPADI", "@GADI", "USDTOPLAM:cF",
        "EUROTOPLAM:cF", "DTURU:S15", "DTOPLAM:F", "FKISINO:S1", "MCITARIHI:cDT", "MCOUTTARIHI:cDT", "VPARA:F",
        "PUSTU:cF", "OdToplam:cF", "OdBakiye:cF", "MUSTERIID:I", "MODAADI:S50", "DOVIZTOPLAM:F", "DOVIZKURU:F",
        "@KASADI", "SECINDID:I", "@INDTANIM", "INDSEBEP:S50", "PBAKIYE:F", "GARSONKODU:S15", "YETKILIKODU:S15",
        "KASIYER:S15", "FISNO:I", "MID:I", "TOPIND:cF", "KALANKREDI:F", "ODENMEZTOPLAM:F", "SUBEID:I", "MARS:I",
        "ACIKLAMA:S50", "MARSSAATI:DT", "ODERSERINO:S50", "MUSKARTNO:S20", "URUNFIYATTIPI:S20",
        "YAZARKASA_REF_NO:S20", "YAZARKASA_DURUM:B", "EFATURADURUM:I", "EFATURA_PKUTUSU:S50", "OTICKET1:F",
        "OTICKET2:F", "OTICKET3:F", "OTICKET4:F", "OTICKET5:F", "OTICKET6:F", "OTICKET7:F", "BELGETURU:I",
        "FISTUTAR:F", "FATURATUTAR:F", "IPTALCOUNTER:I", "OMDKI:B", "BAGISBORCU:F", "AIDATBORCU:F",
        "OMDINDORAN:F", "UYEOLMAKISTIYOR:B", "ODEMEONAYKODU:S50", "PUANONAYKODU:S50", "SORGUTURU:S20",
        "SORGUNO:S30", "REZKISIID:I", "DIGEROTEL:B", "FILCE:S50", "FSEHIR:S50", "FULKE:S50", "SEZLONG:B",
        "EMAIL:S50"};
    for (const char* spec : specs) {
        const QString s = QString::fromLatin1(spec);
        // GADI and KASADI both show a staff name from GADI, one found by GARSONKODU and the other
        // by KASIYER.
        if (s == QLatin1String("@DEPADI"))
            tAdisyon->AddField(lookupDef("DEPADI", tDepartL, "DEPKODU", "KODU", "ADI"));
        else if (s == QLatin1String("@GADI"))
            tAdisyon->AddField(lookupDef("GADI", tGarson, "GARSONKODU", "GKODU", "GADI"));
        else if (s == QLatin1String("@KASADI"))
            tAdisyon->AddField(lookupDef("KASADI", tKasiyer, "KASIYER", "GKODU", "GADI"));
        else if (s == QLatin1String("@INDTANIM"))
            tAdisyon->AddField(lookupDef("INDTANIM", TINDTANIM, "SECINDID", "INDID", "INDADI"));
        else
            tAdisyon->AddField(fieldDef(s));
    }
}

// Adds the line's fields in the same way as the bill's. Most product texts come from tLUrun by
// STOKID, so a line shows them only when its product is in that list.
void TFDM::defineLineFields()
{
    static const char* const specs[] = {
        "COUNTER:A", "FISCOUNTER:I", "@URUNADI", "STOKID:I", "ACIKLAMA:S100", "ADET:F", "BIRIMFIYAT:F", "YAZ:B",
        "GARSONKODU:S5", "BARKOD:S25", "TUTAR:cF", "H:SI", "@ADI2", "@ADI3", "@ADI4", "@ADI5", "@GRUBU", "SIP:B",
        "INDORAN:F", "INDTUTAR:cF", "IORAN:cS20", "INDID:S200", "GGRUP:S5", "HHOUR:B", "@DKOD", "ZAYII:B",
        "BEKLET:I", "SERVIS:I", "SAAT:DT", "NBIRIMFIYAT:cF", "ILKFISCOUNTER:I", "INDCODE:S50", "DOVIZKODU:S10",
        "DOVIZTUTAR:F", "SIPSRC:S10"};
    for (const char* spec : specs) {
        // For "@ADI2" to "@ADI5" the text after the sign is both the field's name and the source
        // column, so the aliases in lUrunBeforeOpen must keep those names. DKOD reads tUrun
        // instead, because tLUrun does not select SDOVIZ.
        const QString s = QString::fromLatin1(spec);
        if (s == QLatin1String("@URUNADI"))
            tAdsSatir->AddField(lookupDef("URUNADI", tLUrun, "STOKID", "STOKID", "ADI"));
        else if (s == QLatin1String("@GRUBU"))
            tAdsSatir->AddField(lookupDef("GRUBU", tLUrun, "STOKID", "STOKID", "GRUP"));
        else if (s == QLatin1String("@DKOD"))
            tAdsSatir->AddField(lookupDef("DKOD", tUrun, "STOKID", "STOKID", "SDOVIZ"));
        else if (s.startsWith(QLatin1String("@ADI")))
            tAdsSatir->AddField(lookupDef(s.mid(1), tLUrun, "STOKID", "STOKID", s.mid(1)));
        else
            tAdsSatir->AddField(fieldDef(s));
    }
}

// Ties the datasets' events to the rules. The lambdas hold this, which is sound because the
// datasets are children of the module. The field rules, such as tAdisyonINDORANChange, are not
// bound here and do not run just because a field is set.
void TFDM::bindHandlers()
{
    tAdisyon->OnNewRecord = [this](TDDSet*) { adisyonNewRecord(); };
    tAdisyon->BeforePost = [this](TDDSet*) { adisyonBeforePost(); };
    tAdisyon->OnCalcFields = [this](TDDSet* ds) { CalcBillFields(*ds, *this); };
    tAdisyon->AfterOpen = [this](TDDSet*) { adisyonIndicators(); };
    tAdisyon->BeforeClose = [this](TDDSet*) { adisyonIndicators(); };
    tAdisyon->AfterClose = [this](TDDSet*) {
        if (PosMainForm)
            PosMainForm->ShowHappyHour(false);
    };
    // Follows the bill's state, so the form's controls are switched with it; the form is tested
    // each time because the module can work without one.
    connect(tAdisyon, &TDDSet::stateChanged, this, [this] {
        if (PosMainForm)
            PosMainForm->EnableBillControls(tAdisyon->Active(), AquaParkMode);
        adisyonIndicators();
    });

    // The filter is made anew at each open, so after a change of bill the lines have to be closed
    // and opened again to follow it.
    tAdsSatir->BeforeOpen = [this](TDDSet* ds) { ds->eFilter = LineFilter(); };
    tAdsSatir->BeforeEdit = [this](TDDSet*) { adsSatirBeforeEdit(); };
    // The three aqua park datasets are handed over with the line, so the rule can work on them
    // while the line is being posted.
    tAdsSatir->BeforePost = [this](TDDSet* ds) {
        LineBeforePost(*ds, *this, TAquaParkSets{tRezKisiAquaPark, tPiknikMenu, tPMenu});
    };
    tAdsSatir->AfterDelete = [this](TDDSet*) { adsSatirAfterDelete(); };
    tAdsSatir->OnCalcFields = [this](TDDSet* ds) { CalcLineFields(*ds, tAdisyon); };
    tAdsSatir->OnNewRecord = [this](TDDSet*) { adsSatirNewRecord(); };

    tLUrun->BeforeOpen = [this](TDDSet*) { lUrunBeforeOpen(); };
    tGarson->BeforeOpen = [this](TDDSet*) { garsonBeforeOpen(); };
    tDepart->AfterOpen = [this](TDDSet*) { depAfterOpen(); };

    // The code is put together just before the card is saved, so it matches the group and suffix
    // being stored.
    tStok->BeforePost = [this](TDDSet*) { tStokKoduChange(); };
    // FindField is used because the card may lack the column; the default is then left out.
    tUrunKart->OnNewRecord = [](TDDSet* ds) {
        if (TField* f = ds->FindField(QStringLiteral("INDGRUP")))
            f->SetAsInteger(1);
    };
    tUrunKart->BeforeDelete = [this](TDDSet*) {
        // The card's recipe rows go with it; the recipe cost is not recomputed meanwhile.
        if (!tRecete->Active())
            tRecete->Open();
        // The earlier value is kept and put back, rather than set to false, so a deletion already
        // under way further out keeps its flag.
        const bool wasDeleting = FSDM && FSDM->DeletingItems;
        if (FSDM)
            FSDM->DeletingItems = true;
        // Restores the flag on every way out, including a failed delete. Left set, it would make
        // ReceteToplam return at once from then on, and recipe costs would stop being updated.
        struct TReset {
            bool was;
            ~TReset()
            {
                if (FSDM)
                    FSDM->DeletingItems = was;
            }
        } reset{wasDeleting};
        // Returns to the first row after each deletion until none is left, so it does not depend
        // on where the cursor lands after a delete.
        while (!tRecete->IsEmpty()) {
            tRecete->First();
            tRecete->Delete();
        }
    };
    tRecete->AfterPost = [this](TDDSet*) { ReceteToplam(); };
    tRecete->AfterDelete = [this](TDDSet*) { ReceteToplam(); };
    // A group that stock cards still refer to must stay, or their GRUP would name a missing row.
    // The abort comes before the delete and so prevents it.
    tSGrup->BeforeDelete = [](TDDSet* ds) {
        const QString code = ds->FieldByName(QStringLiteral("KODU"))->AsString();
        if (TableRecordCount(QStringLiteral("STOK"), QStringLiteral(" WHERE GRUP=") + SqlQuote(code)) > 0)
            AbortWithMessageFmt(QStringLiteral("%s Kodlu Karta Ait Stok Kartları Bulunmaktadır; Grup Kartıni Silemezsiniz"),
                                {code});
    };

    // Gives the payment lists the filter for the open bill. With no bill open it asks for -1, so
    // the list opens without a real bill's payments. The prefixed form for bill 123 is
    // FISCOUNTER=0123, which has the same numeric value.
    const auto billNumberFilter = [this](bool zeroPrefix) {
        if (!tAdisyon->Active())
            return QStringLiteral("FISCOUNTER=-1");
        const QString n = QString::number(F(tAdisyon, "FISCOUNTER")->AsLargeInt());
        return (zeroPrefix ? QStringLiteral("FISCOUNTER=0") : QStringLiteral("FISCOUNTER=")) + n;
    };
    TAdsOnOdeme->BeforeOpen = [billNumberFilter](TDDSet* ds) { ds->eFilter = billNumberFilter(true); };
    // A new payment row is tied to the open bill here, so the user never enters the bill number;
    // without an open bill it stays unset.
    TAdsOnOdeme->OnNewRecord = [this](TDDSet* ds) {
        if (tAdisyon->Active())
            ds->FieldByName(QStringLiteral("FISCOUNTER"))->SetValue(F(tAdisyon, "FISCOUNTER")->Value());
    };
    tAdisyonOdeme->BeforeOpen = [billNumberFilter](TDDSet* ds) { ds->eFilter = billNumberFilter(false); };
    tAdisyonOdeme->OnNewRecord = [this](TDDSet* ds) {
        if (tAdisyon->Active())
            ds->FieldByName(QStringLiteral("FISCOUNTER"))->SetValue(F(tAdisyon, "FISCOUNTER")->Value());
    };
    // Fills in what a plain payment leaves out. A TUTAR of 150 with no currency and no DOVIZTUTAR
    // is stored in the main currency with a DOVIZTUTAR of 150. The two gaps are tested separately,
    // so a value already given is kept.
    tAdisyonOdeme->BeforePost = [this](TDDSet* ds) {
        if (F(ds, "DOVIZ")->AsString().isEmpty())
            F(ds, "DOVIZ")->SetAsString(MainCurrencyOf(*this));
        if (F(ds, "DOVIZTUTAR")->IsNull() || F(ds, "DOVIZTUTAR")->AsFloat() == 0)
            F(ds, "DOVIZTUTAR")->SetValue(F(ds, "TUTAR")->Value());
    };
}

// ---------------------------------------------------------------------------
// Bill and lines

void TFDM::PostBill()
{
    // The bill goes first, then its lines. The row being edited must be posted to the buffer
    // before the transaction applies it, or that change would be left behind. A closed dataset is
    // skipped.
    for (TDDSet* ds : {tAdisyon, tAdsSatir}) {
        if (!ds->Active())
            continue;
        if (ds->State() != TDataSetState::dsBrowse)
            ds->Post();
        if (TDDTransaction* tr = ds->eTransaction())
            tr->Post();
    }
    // With table locking on, the table is released after the bill and lines are applied. If
    // posting fails, this is not reached and the lock stays.
    if (ReadSetting(kAdisyon, QStringLiteral("Masayi Kilitleme Aktif"), QStringLiteral("0")) == QLatin1String("1")) {
        const QString table = tAdisyon->Active() ? F(tAdisyon, "MASANO")->AsString() : QString();
        ExecSql(QStringLiteral("UPDATE MASALAR SET LOCKEDUSER='' WHERE DEPART=") + SqlQuote(DepartmentCode) +
                QStringLiteral(" AND MASANO=") + SqlQuote(table));
    }
}

// Draws numbers from the counter until one is not in the archive. If 500 and 501 are archived and
// the counter gives 500, the result is 502. The first number and up to 50 more are tried; if the
// last is taken too, it aborts.
int TFDM::NewBillNumber()
{
    const auto taken = [](int n) {
        return SqlLookupInt(QStringLiteral("SELECT COUNT(*) FROM FISARSIV WHERE FISCOUNTER=") + QString::number(n)) > 0;
    };
    int number = NextCounterValue(QStringLiteral("FISARSIV"));
    for (int redraws = 0; taken(number); ++redraws) {
        // A number an archived bill has would merge two bills: better no bill at all.
        if (redraws == 50)
            AbortWithMessageFmt(QStringLiteral("Adisyon Numarası Alınamadı; %d Numaralı Adisyon Arşivde Var. "
                                               "FISARSIV Sayacını Kontrol Ediniz."),
                                {number});
        number = NextCounterValue(QStringLiteral("FISARSIV"));
    }
    return number;
}

// Fills a new bill from the session's values. The number is drawn first, and an abort there stops
// the new bill before any other field is set.
void TFDM::adisyonNewRecord()
{
    TDDSet* b = tAdisyon;
    F(b, "FISCOUNTER")->SetAsInteger(NewBillNumber());
    F(b, "DEPKODU")->SetAsString(DepartmentCode);
    // The date part is the program's working date at midnight, which need not be the computer's
    // date; the opening time is kept apart in ASAATI.
    F(b, "TARIH")->SetAsDateTime(QDateTime(ProgramDate(), QTime(0, 0)));
    F(b, "ASAATI")->SetAsDateTime(timeOfDay());
    F(b, "GARSONKODU")->SetAsString(WaiterCode);
    F(b, "KASIYER")->SetAsString(CashierCode);
    F(b, "YETKILIKODU")->SetAsString(CashierCode);
    F(b, "TUR")->SetAsString(QStringLiteral("SATIS"));
    F(b, "FKISINO")->SetAsString(QStringLiteral("1"));
    F(b, "KISI")->SetAsInteger(GuestCount);
    F(b, "DIRTY")->SetAsInteger(-1);
    F(b, "FISLI")->SetAsBoolean(true);
    F(b, "MODANO")->SetAsString(DefaultRoomNo);
    F(b, "INDORAN")->SetAsFloat(wholeNumberOr0(DefaultDiscountRate));
    F(b, "SERVISORAN")->SetAsFloat(wholeNumberOr0(DefaultServiceRate));
    // Without a table plan the waiter and Windows user stand in for a table. Five characters of
    // each fit MASANO's size of 10: waiter "12" and user "Counter" give "12Count".
    F(b, "MASANO")->SetAsString(UseTablePlan ? SelectedTableNo : WaiterCode.left(5) + WindowsUserName().left(5));
    // No branch set means no branch (0) rather than a failed new bill.
    F(b, "SUBEID")->SetAsInteger(wholeNumberOr0(BranchIdText));
}

// Settles the bill's kind before it is stored. A bill with a zero STOPLAM that has at least one
// line described as IKRAM becomes IKRAM itself; a kind that is still empty becomes SATIS.
void TFDM::adisyonBeforePost()
{
    TDDSet* b = tAdisyon;
    if (F(b, "STOPLAM")->AsFloat() == 0 && F(b, "TUR")->AsString() != QLatin1String("IKRAM")) {
        const qint64 n = F(b, "FISCOUNTER")->AsLargeInt();
        if (SqlLookupInt(QStringLiteral("SELECT COUNT(*) FROM FSSTRARV WHERE FISCOUNTER=0") + QString::number(n) +
                         QStringLiteral(" AND ACIKLAMA='IKRAM' ")) > 0)
            F(b, "TUR")->SetAsString(QStringLiteral("IKRAM"));
    }
    if (F(b, "TUR")->AsString().isEmpty())
        F(b, "TUR")->SetAsString(QStringLiteral("SATIS"));
}

// Only the displayed text is translated. The stored value must stay as it is, because the rules
// compare it with fixed words such as SATIS and IKRAM.
QString TFDM::tAdisyonTURText() const
{
    return TranslateText(F(tAdisyon, "TUR")->AsString());
}

// Without an open bill the lines open empty. Otherwise bill 123 gives STOKID<>(-1) AND
// FISCOUNTER=0123, which leaves out the note lines, or the bill condition alone when
// IncludeNoteLines is set.
QString TFDM::LineFilter() const
{
    if (!tAdisyon->Active())
        return QStringLiteral("FISCOUNTER=-1");
    const QString n = QString::number(F(tAdisyon, "FISCOUNTER")->AsLargeInt());
    return IncludeNoteLines ? QStringLiteral("FISCOUNTER=0") + n : QStringLiteral("STOKID<>(-1) AND FISCOUNTER=0") + n;
}

// Prepares a line for the open bill, so the bill has to be open for the line to get its number.
void TFDM::adsSatirNewRecord()
{
    TDDSet* l = tAdsSatir;
    if (tAdisyon->Active())
        F(l, "FISCOUNTER")->SetValue(F(tAdisyon, "FISCOUNTER")->Value());
    F(l, "GARSONKODU")->SetAsString(WaiterCode);
    F(l, "H")->SetAsInteger(0);
    F(l, "YAZ")->SetAsBoolean(false);
    for (const char* name : {"ADET", "BIRIMFIYAT", "SERVIS", "INDORAN"})
        F(l, name)->SetAsFloat(0);
    // Replaces the 0 the loop has just set: a new line stands for one piece.
    F(l, "ADET")->SetAsFloat(1);
    F(l, "INDID")->SetAsString(QString());
    F(l, "SAAT")->SetAsDateTime(timeOfDay());
    F(l, "SIPSRC")->SetAsString(QStringLiteral("POS"));
}

// A line marked YAZ is printed and locked. Only the repricing loop may edit it, and only with
// RepriceEditsPrinted on; both flags are needed.
void TFDM::adsSatirBeforeEdit()
{
    if (F(tAdsSatir, "YAZ")->AsBoolean() && !(RepriceEditsPrinted && RepricingLines))
        AbortWithMessage(QStringLiteral("Yazılmış Adisyonda Satır Değiştirilemez."));
}

// Recomputes after each deletion only if the setting asks for it. SuspendTotals lets a caller
// delete many lines and compute the totals once at the end.
void TFDM::adsSatirAfterDelete()
{
    if (ReadSetting(kAdisyon, QStringLiteral("Her Satırdan Sonra Toplamı Hesapla"), QStringLiteral("0")) !=
            QLatin1String("0") &&
        !SuspendTotals)
        AdisyonToplamHesapla();
}

// Hands the bill and its lines to the free function of the same name. The leading :: is needed,
// because inside the class the member hides that function.
void TFDM::AdisyonToplamHesapla()
{
    ::AdisyonToplamHesapla(*tAdisyon, *tAdsSatir);
}

void TFDM::adisyonIndicators()
{
    if (!PosMainForm)
        return;
    const bool open = tAdisyon->Active();
    // The open test comes first, so the name is not read from a closed bill; closing the bill
    // hides both names.
    PosMainForm->ShowWaiterName(open && !F(tAdisyon, "GADI")->AsString().isEmpty());
    PosMainForm->ShowCashierName(open && !F(tAdisyon, "KASADI")->AsString().isEmpty());
}

// ---------------------------------------------------------------------------
// Bill field rules

void TFDM::tAdisyonMASANOChange(const QString& oldValue)
{
    // Lets code that moves a bill on purpose set a table number that the checks below would
    // refuse.
    if (SkipTableNumberCheck)
        return;
    TField* f = F(tAdisyon, "MASANO");
    const QString now = f->AsString();
    // The old number goes back first, because the abort leaves the method and nothing after it
    // would run.
    const auto refuse = [&](const QString& text) {
        f->SetAsString(oldValue);
        AbortWithMessage(text);
    };
    // A table number starting with Z marks a closed bill. Changing "Z12" to "5" is refused, while
    // "Z12" to "Z14" passes; a bill still being inserted is not held to this.
    if (tAdisyon->State() != TDataSetState::dsInsert && oldValue.startsWith(QLatin1Char('Z')) &&
        !now.startsWith(QLatin1Char('Z')))
        refuse(QStringLiteral("Kapanmış Adisyonda Değişiklik Yapılamaz"));
    if (now.isEmpty())
        refuse(QStringLiteral("Masa Numarası Boş Olamaz!.."));
}

// Flags a guest account from another hotel database. That needs an account number of at least 1, a
// connected hotel connection and a database name that differs from the main one, ignoring case; in
// other cases the flag is cleared.
void TFDM::tAdisyonMKNOChange()
{
    bool other = false;
    if (F(tAdisyon, "MKNO")->AsFloat() >= 1)
        other = HotelConnection && HotelConnection->Connected() && FSDM &&
                ConnectionDatabaseName(HotelConnection).compare(ConnectionDatabaseName(FSDM->DB),
                                                                Qt::CaseInsensitive) != 0;
    F(tAdisyon, "DIGEROTEL")->SetAsBoolean(other);
}

// Copies the customer's invoice details to the bill when the setting asks for it. An unknown
// customer blanks the five invoice fields, so those of the previous customer do not stay on the
// bill.
void TFDM::tAdisyonMUSTERIIDChange()
{
    TDDSet* b = tAdisyon;
    if (ReadSetting(kAdisyon, QStringLiteral("Carinin Fatura Bilgilerini Al"), QStringLiteral("0")) ==
        QLatin1String("1")) {
        const QString id = QString::number(F(b, "MUSTERIID")->AsLargeInt());
        static const char* const billFields[] = {"FUNVANI", "FADRESI1", "FADRESI2", "FVD", "FVDNO"};
        if (QueryHasRows(QStringLiteral("SELECT * FROM VOREL_CARI WHERE CARIID=0") + id)) {
            // QueryHasRows leaves its result in qRapor, so the card must be read before another
            // query reuses that dataset.
            const TDDSet* c = FSDM->qRapor;
            static const char* const cardFields[] = {"UNVANI", "ADRES1", "ADRES2", "VD", "VDNO"};
            // The two name lists are matched by position: FUNVANI takes UNVANI, FVDNO takes VDNO.
            // A change to one list needs the same change in the other.
            for (int i = 0; i < 5; ++i)
                F(b, billFields[i])->SetValue(F(c, cardFields[i])->Value());
            const QString kind = F(c, "KARTTURU")->AsString();
            static const QStringList kept{QStringLiteral("VEDEDIZI"), QStringLiteral("ODENMEZ"), QStringLiteral("ZAYII"),
                                          QStringLiteral("IKRAM")};
            // Four card kinds become the bill's kind as they are; a card of another kind makes an
            // ordinary sale.
            F(b, "TUR")->SetAsString(kept.contains(kind) ? kind : QStringLiteral("SATIS"));
        } else {
            for (const char* name : billFields)
                F(b, name)->SetAsString(QString());
        }
    }
    // Points belong to a customer, so an amount entered for the previous one is dropped when the
    // customer changes.
    if (PointsPaymentEnabled)
        F(b, "OTICKET4")->SetAsFloat(0);
}

void TFDM::tAdisyonFVDNOChange()
{
    AdisyonEFaturaDurumBelirle();
}

// Sets the decision for the whole process and replaces an earlier one. It has to be called before
// a tax number changes while an e-invoice mode is on.
void TFDM::SetBillInvoiceDecider(std::function<void(TDDSet&)> decider)
{
    invoiceDecider() = std::move(decider);
}

void TFDM::AdisyonEFaturaDurumBelirle()
{
    // Without an e-invoice working mode there is nothing to decide.
    if (Program().EFaturaCalismaYontemi == 0)
        return;
    // A mode without a decider is a wiring error in the program, not a user mistake, so it raises
    // a logic error instead of showing a message.
    if (!invoiceDecider())
        throw std::logic_error("No e-invoice decision is wired to the order data module");
    invoiceDecider()(*tAdisyon);
}

// Limits payment by points to what the customer has left. With 100 earned and 40 spent, 60 passes
// and 61 is put back to the old value. Empty PUAN or HARCAMA values count as 0.
void TFDM::tAdisyonOTICKET4Change(const QVariant& oldValue)
{
    TDDSet* b = tAdisyon;
    const double points = F(b, "OTICKET4")->AsFloat();
    if (!(points > 0) || !PointsPaymentEnabled)
        return;
    const qint64 customer = F(b, "MUSTERIID")->AsLargeInt();
    if (customer == 0) {
        ShowOrderMessage(QStringLiteral("Lütfen Kartınızı Okutunuz!"), false, 20, QColor(Qt::red));
        return;
    }
    if (SqlLookupFloat(QStringLiteral("SELECT SUM(ISNULL(PUAN,0)-ISNULL(HARCAMA,0)) FROM POSPARAPUAN WHERE CARIID=") +
                       QString::number(customer)) < points) {
        F(b, "OTICKET4")->SetValue(oldValue);
        AbortWithMessage(QStringLiteral("Bu Kadar Birikmiş Puanınız Yok!"));
    }
}

// Meant to run before the amount changes, so there is no old value to restore. While the bill
// carries a points approval code and the lock is on, the change is refused.
void TFDM::tAdisyonOTICKETChanging()
{
    if (PointsApprovalLock && !F(tAdisyon, "PUANONAYKODU")->AsString().isEmpty())
        AbortWithMessage(QStringLiteral("Puan Kullanımı İptal Edilmeden değiştirilemez"));
}

// With the balance check on, a positive amount needs a customer code and a balance that covers it;
// an amount equal to the balance is accepted.
void TFDM::tAdisyonOTICKETChange(const QVariant& oldValue)
{
    TDDSet* b = tAdisyon;
    const double ticket = F(b, "OTICKET")->AsFloat();
    if (!TicketBalanceCheck || !(ticket > 0))
        return;
    const auto refuse = [&](const QString& text) {
        F(b, "OTICKET")->SetValue(oldValue);
        AbortWithMessage(text);
    };
    if (F(b, "MUSTERIKODU")->AsString().isEmpty())
        refuse(QStringLiteral("Öncelikle Müşteri Sorgulayınız"));
    if (F(b, "MUSTERIBAKIYE")->AsFloat() < ticket)
        refuse(QStringLiteral("Müşterinin Puanını Kontrol Ediniz!"));
}

// Gives the bill's product lines the price of the newly chosen price type, 1 to 5. Another type
// changes nothing.
void TFDM::tAdisyonURUNFIYATTIPIChange()
{
    const int f = BillPriceType(F(tAdisyon, "URUNFIYATTIPI")->AsString(), false);
    if (f < 1 || f > 5)
        return;
    // Pending edits are applied first, so the loop starts with no half-edited row.
    PostBill();
    RepricingLines = true;
    // Clears the flag even if a line fails to post. Left set, it could keep printed lines open to
    // editing.
    struct TReset {
        bool& flag;
        ~TReset() { flag = false; }
    } reset{RepricingLines};
    // Ends in 0 so that the product number can follow: for product 45 it becomes STOKID=045, which
    // is read as 45.
    const QString depCondition = QStringLiteral(" FROM UFIYAT WHERE DEPART =") + SqlQuote(DepartmentCode) +
                                 QStringLiteral(" AND STOKID=0");
    if (tAdsSatir->Active()) {
        for (tAdsSatir->First(); !tAdsSatir->Eof(); tAdsSatir->Next()) {
            // Note lines carry a STOKID of -1 and have no price to look up, so they keep what they
            // have.
            const qint64 id = F(tAdsSatir, "STOKID")->AsLargeInt();
            if (id <= 0)
                continue;
            tAdsSatir->Edit();
            QString sql;
            // Prices come from the stock card or from the department's price list. For type 3
            // these are SFIYAT3 and FIYAT3; the list's first price is named FIYAT without a digit,
            // hence the separate case for type 1.
            if (!DepartmentPricesEnabled)
                sql = QStringLiteral("SELECT SFIYAT") + QString::number(f) + QStringLiteral(" FROM STOK WHERE STOKID=") +
                      QString::number(id);
            else if (f == 1)
                sql = QStringLiteral("SELECT FIYAT") + depCondition + QString::number(id);
            else
                sql = QStringLiteral("SELECT FIYAT") + QString::number(f) + depCondition + QString::number(id);
            F(tAdsSatir, "BIRIMFIYAT")->SetAsFloat(SqlLookupFloat(sql));
            tAdsSatir->Post();
        }
    }
    RepricingLines = false;
    // The totals are computed once, after the last line has its new price.
    AdisyonToplamHesapla();
}

// While a bill is being inserted the totals are left alone, so setting the default rate does not
// start a calculation.
void TFDM::tAdisyonSERVISORANChange()
{
    if (tAdisyon->State() != TDataSetState::dsInsert)
        AdisyonToplamHesapla();
}

// Turns an entered service amount into a rate. The rate is written only if one can be worked out
// and it differs from the present one; the call must stand first, since it fills the value
// compared after it.
void TFDM::tAdisyonSERVISTUTARChange()
{
    double rate = 0;
    if (ServiceRateOfAmount(F(tAdisyon, "SERVISTUTAR")->AsFloat(), F(tAdisyon, "STOPLAM")->AsFloat(),
                            F(tAdisyon, "INDTOPLAM")->AsFloat(), F(tAdisyon, "INDTUTAR")->AsFloat(), rate) &&
        F(tAdisyon, "SERVISORAN")->AsFloat() != rate)
        F(tAdisyon, "SERVISORAN")->SetAsFloat(rate);
}

// Holds the discount rate to the permitted maximum: with a limit of 20, entering 25 leaves 20 in
// the field and aborts with a message. A bill still being inserted is not checked.
void TFDM::tAdisyonINDORANChange()
{
    if (tAdisyon->State() == TDataSetState::dsInsert)
        return;
    const double max = MaxDiscountRate();
    if (F(tAdisyon, "INDORAN")->AsFloat() > max) {
        F(tAdisyon, "INDORAN")->SetAsFloat(max);
        AbortWithMessage(QStringLiteral("Maximum İndirim Oranı Aşıldı!.."));
    }
    AdisyonToplamHesapla();
}

// Turns an entered discount amount into a rate and then calls the rate's rule itself, as setting
// the field does not run it. A discount entered as an amount thus meets the same maximum. An
// unchanged rate ends the matter.
void TFDM::tAdisyonINDTUTARChange()
{
    const double rate = DiscountRateOfAmount(F(tAdisyon, "INDTUTAR")->AsFloat(), F(tAdisyon, "STOPLAM")->AsFloat(),
                                             F(tAdisyon, "INDTOPLAM")->AsFloat());
    if (rate != F(tAdisyon, "INDORAN")->AsFloat()) {
        F(tAdisyon, "INDORAN")->SetAsFloat(rate);
        tAdisyonINDORANChange();
    }
}

// A newly chosen product gets its price from PriceLine, which also receives the bill and this
// module because the price can depend on them.
void TFDM::tAdsSatirSTOKIDChange()
{
    PriceLine(*tAdisyon, *tAdsSatir, *this);
}

void TFDM::tAdsSatirBIRIMFIYATChange(const QVariant& oldValue)
{
    TField* f = F(tAdsSatir, "BIRIMFIYAT");
    // The refused price is replaced by the old one and the abort is passed on, so the caller stops
    // as well.
    try {
        CheckUnitPrice(f->AsFloat());
    } catch (const EAbort&) {
        f->SetValue(oldValue);
        throw;
    }
}

// ---------------------------------------------------------------------------
// Guests, payments, printers

bool TFDM::KartNodanBul(const QString& cardNo)
{
    if (cardNo.isEmpty())
        return false;
    QString number = cardNo;
    // With the setting on, the card number is read as a number and written back: "000123" becomes
    // "123". The shortened form is both searched for and stored on the bill.
    if (ReadSetting(kAdisyon, QStringLiteral("KartNo dan Sifirlari Temizle"), QStringLiteral("0")) ==
        QLatin1String("1"))
        number = QString::number(SqlNumber(number.trimmed()));

    TZenkoraDB* conn = HotelConnection ? HotelConnection : FSDM->DB;
    // Finds the guest with this card whose CO is 0 or empty and whose reservation has status I, or
    // status R with QSAATI filled and CITARIHI on the program date.
    const QString sql =
        QStringLiteral("SELECT REZKISI.REZKISIID, REZKISI.KNO,SIRA, REZKISI.MID, REZKISI.AD, REZKISI.SOYAD, RES.ODANO "
                       "FROM REZKISI,RES WHERE (RES.DURUM='I'  OR (RES.DURUM='R' AND RES.QSAATI IS NOT NULL AND "
                       "RES.CITARIHI=") +
        SqlDate(ProgramDate()) + QStringLiteral(")) ") +
        QStringLiteral(" AND RES.KNO=REZKISI.KNO AND ISNULL(CO,0)=0 AND MKARTNO =") + SqlQuote(number);
    // Nothing has been written so far, so an unknown card leaves the bill as it was.
    if (!OpenQueryInto(m_guestQuery, sql, conn) || !m_guestQuery || m_guestQuery->IsEmpty())
        return false;
    const TDDSet* g = m_guestQuery;
    TDDSet* b = tAdisyon;
    if (b->State() == TDataSetState::dsBrowse)
        b->Edit();
    F(b, "TUR")->SetAsString(QStringLiteral("SATIS"));
    F(b, "MKNO")->SetValue(F(g, "KNO")->Value());
    const QString seat = F(g, "SIRA")->AsString();
    // A guest without a seat number counts as person 1, the same default a new bill gets.
    F(b, "FKISINO")->SetAsString(seat.isEmpty() ? QStringLiteral("1") : seat);
    // This test needs the old room, so it must stay ahead of the line that overwrites MODANO. A
    // bill marked with CustomerRoomMark keeps its customer; otherwise the customer is cleared.
    if (F(b, "MODANO")->AsString() != CustomerRoomMark)
        F(b, "MUSTERIID")->SetAsInteger(0);
    F(b, "MUSKARTNO")->SetAsString(number);
    F(b, "MODANO")->SetValue(F(g, "ODANO")->Value());
    F(b, "MODAADI")->SetAsString(F(g, "AD")->AsString() + QLatin1Char(' ') + F(g, "SOYAD")->AsString());
    // Taken from the guest query before the balance is worked out, so the later assignment does
    // not depend on that query still standing on the same row.
    const QVariant guestId = F(g, "REZKISIID")->Value();
    // The balance is worked out from the bill, so it comes after the account, seat and room have
    // been set to the new guest's.
    F(b, "KALANKREDI")->SetAsFloat(FolyoBakiyesi());
    F(b, "REZKISIID")->SetValue(guestId);
    return true;
}

double TFDM::FolyoBakiyesi()
{
    return ::FolyoBakiyesi(*tAdisyon);
}

// Adds the payment rows to the bill columns that their payment kinds name. Two payments of 50 and
// 30 whose kind names ONAKIT add 80 to ONAKIT. The bill is left in edit state, and posting it is
// up to the caller.
void TFDM::OdemeleriAdisyonaAktar()
{
    TDDSet* b = tAdisyon;
    if (b->State() == TDataSetState::dsBrowse)
        b->Edit();
    for (const char* name : {"OACIK", "ONAKIT", "OKK", "OTICKET", "OTICKET2", "OTICKET3", "OTICKET4", "OTICKET5",
                             "OTICKET6", "OTICKET7"})
        F(b, name)->SetAsFloat(0);
    TDDSet* p = tAdisyonOdeme;
    if (!p->Active())
        p->Open();
    p->DisableControls();
    // Turns the controls back on even if a lookup or an assignment throws; otherwise the payment
    // list on screen would stay frozen.
    struct TEnable {
        TDDSet* ds;
        ~TEnable() { ds->EnableControls(); }
    } enable{p};
    QStringList unknown;
    for (p->First(); !p->Eof(); p->Next()) {
        const QString column =
            SqlLookup(QStringLiteral("SELECT ODEMETURU FROM ADISYONODEMETURU WHERE ID=") +
                      QString::number(F(p, "ODEMETURID")->AsLargeInt()))
                .trimmed()
                .toUpper();
        // A payment kind names the bill column it adds to; only the payment columns may be.
        if (!paymentColumns().contains(column)) {
            // Each unknown name is kept once and reported after the loop, so ten payments of one
            // undefined kind give one warning. Their amounts are not added to a column.
            if (!unknown.contains(column))
                unknown << column;
            continue;
        }
        TField* target = b->FieldByName(column);
        target->SetAsFloat(target->AsFloat() + F(p, "TUTAR")->AsFloat());
    }
    if (!unknown.isEmpty())
        ShowWarningMsg(QStringLiteral("Ödeme Türünün Adisyon Alanı Tanımsız : ") + unknown.join(QStringLiteral(", ")));
}

// Finds the bill printer by reading settings from general to specific, where a later hit replaces
// an earlier one. An empty result means that no printer is set for this place.
QString TFDM::AdisyonYaziciBul(bool takingPayment)
{
    QString place = DepartmentCode;
    // With printers per table group the place is the group and the department: group "A" in
    // department "01" gives "A 01".
    if (PrinterPerTableGroup)
        place = SqlLookup(QStringLiteral("SELECT MASAGRUP FROM MASALAR WHERE MASANO=") +
                          SqlQuote(tAdisyon->Active() ? F(tAdisyon, "MASANO")->AsString() : QString())) +
                QLatin1Char(' ') + DepartmentCode;
    QString printer = settingCore(kPrinters, place + kBillPrinterKey, QString());
    // The printer found so far is passed as the default, so a user without an entry keeps the
    // department's printer.
    if (settingCore(kPrinters, QStringLiteral("Departman Yazicisi NetworkUserName Gore"), QStringLiteral("0")) ==
        QLatin1String("1"))
        printer = settingCore(kPrinters, WindowsUserName() + QLatin1Char(' ') + DepartmentCode + kBillPrinterKey, printer);
    const QString computer = ComputerName();
    // Here the computer's own section decides, with the computer's entry in the common section as
    // the fallback. The printer found above is not passed on, so this choice replaces it.
    if (PrinterPerComputer) {
        const QString fallback =
            settingCore(kPrinters, computer + QLatin1Char(' ') + DepartmentCode + kBillPrinterKey, QString());
        printer = settingCore(computer + QLatin1Char(' ') + kPrinters, place + kBillPrinterKey, fallback);
    }
    const QString tur = tAdisyon->Active() ? F(tAdisyon, "TUR")->AsString() : QString();
    // A bill kind can have a printer of its own, once its switch is on. Without an entry the
    // present printer stays.
    if (settingCore(kPrinters, DepartmentCode + QStringLiteral(" Nolu Departman ") + tur + QStringLiteral(" Yazicisi Farkli"),
                    QStringLiteral("0")) == QLatin1String("1"))
        printer = settingCore(kPrinters, DepartmentCode + QStringLiteral(" Nolu Departman ") + tur +
                                             QStringLiteral(" Yazicisi"),
                              printer);
    // Read last, so while a payment is taken the second bill printer wins over the choices above.
    if (takingPayment &&
        settingCore(QStringLiteral("Yazdir"), computer + QStringLiteral(" Odeme Al Icin Farkli Adisyon Dizayni Kullan"),
                    QStringLiteral("0")) == QLatin1String("1"))
        printer = settingCore(kPrinters, place + QStringLiteral(" Nolu Departman 2.Adisyon Yazıcısı"), printer);
    return printer;
}

// Adds up the quantity of the current line's product over the lines of the bill: three lines with
// 1, 2 and 1 pieces give 4. The line dataset must be open and stand on the product in question.
int TFDM::AdsSatirAdetKontrol()
{
    TDDSet* l = tAdsSatir;
    const qint64 product = F(l, "STOKID")->AsLargeInt();
    const qint64 mark = l->Bookmark();
    l->DisableControls();
    // Goes back to the starting row before the controls are turned on again, so the screen does
    // not show the cursor moving. A bookmark of 0 or one no longer valid is skipped.
    struct TRestore {
        TDDSet* ds;
        qint64 mark;
        ~TRestore()
        {
            if (mark != 0 && ds->BookmarkValid(mark))
                ds->GotoBookmark(mark);
            ds->EnableControls();
        }
    } restore{l, mark};
    int count = 0;
    for (l->First(); !l->Eof(); l->Next())
        if (F(l, "STOKID")->AsLargeInt() == product)
            count += F(l, "ADET")->AsInteger();
    return count;
}

// Checks the text by XOR over all characters but the last two and compares the result with the
// second to last; the last one is not examined. In a four-character text starting with "AB", 0x41
// XOR 0x42 requires 0x03 in third place. Fewer than three characters always fail.
bool TFDM::Haefele_BCC_Kontrol(const QString& text)
{
    if (text.size() < 3)
        return false;
    ushort check = 0;
    for (int i = 0; i <= text.size() - 3; ++i)
        check ^= text.at(i).unicode();
    return check == text.at(text.size() - 2).unicode();
}

// ---------------------------------------------------------------------------
// Lists

void TFDM::garsonBeforeOpen()
{
    // A condition that is always true, so the parts that follow can simply begin with AND.
    QString filter = QStringLiteral("1=1");
    // With the setting on, waiters without a department are listed along with those whose DEPKODU
    // contains the current one; with it off, only waiters without a department.
    if (ReadSetting(kAdisyon, QStringLiteral("Garsonlar Calistigi Departmana Gore Gelsin"), QStringLiteral("0")) ==
        QLatin1String("1"))
        filter += QStringLiteral(" AND ((ISNULL(DEPKODU,'')='') OR DEPKODU LIKE ") +
                  SqlQuote(QStringLiteral("%") + DepartmentCode + QStringLiteral("%")) + QStringLiteral(")");
    else
        filter += QStringLiteral(" AND (ISNULL(DEPKODU,'')='') ");
    // A waiter whose POS is empty counts as active and stays in the list.
    if (ReadSetting(kAdisyon, QStringLiteral("Pasif Olan Garsonlari Gosterme"), QStringLiteral("0")) ==
        QLatin1String("1"))
        filter += QStringLiteral(" AND ISNULL(POS,1)=1");
    tGarson->eFilter = filter;
}

// Chooses the product list's statement anew at each open, so a change of department or setting
// takes effect after reopening. When no department rule applies, the standard list of Mamul
// products is used.
void TFDM::lUrunBeforeOpen()
{
    // The aliases ADI2 to ADI5 and the names ADI and GRUP are what the lookup fields of the lines
    // read; each variant below must supply them.
    const QString columns =
        QStringLiteral("STOKID,KODU,ADI,EK1 AS ADI2,EK2 AS ADI3,EK3 AS ADI4,EK4 AS ADI5,SFIYAT1 AS FIYAT,GRUP");
    const QString standard = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM STOK WHERE TURU='Mamul' ORDER BY ADI");
    QString sql = standard;
    if (!DepartmentCode.isEmpty()) {
        // This setting comes before the sales department rule: once it is on, that rule is not
        // looked at. Products are then limited to those priced for the department only if the
        // second setting is on as well.
        if (ReadSetting(kAdisyon, QStringLiteral("Urunler Urun Fiyata Göre Gelsin"), QStringLiteral("0")) !=
            QLatin1String("0")) {
            if (ReadSetting(kAdisyon, QStringLiteral("Urunler Sadece Fiyat Tanımlanan Departmanlara Gore Gelsin"),
                            QStringLiteral("0")) == QLatin1String("1"))
                sql = QStringLiteral("SELECT  ") + columns +
                      QStringLiteral(" FROM STOK WHERE STOKID IN (SELECT STOKID FROM UFIYAT WHERE DEPART=") +
                      SqlQuote(DepartmentCode) + QStringLiteral(") ORDER BY ADI");
        } else if (ReadSetting(kAdisyon, QStringLiteral("Urunler Satildigi Departmanlara Gore Gelsin"),
                               QStringLiteral("0")) == QLatin1String("1")) {
            // SDEPART is searched for the department's code anywhere in its text, so one product
            // can list several departments.
            sql = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM STOK WHERE TURU='Mamul' AND SDEPART LIKE ") +
                  SqlQuote(QStringLiteral("%") + DepartmentCode + QStringLiteral("%")) + QStringLiteral(" ORDER BY ADI");
        }
    }
    tLUrun->CommandText = sql;
}

// Fills an empty department table with four starting rows, so the program has a department to work
// with. A table with at least one row is left as it is.
void TFDM::depAfterOpen()
{
    if (!tDepart->IsEmpty())
        return;
    static const char* const rows[][2] = {{"01", "RESTORAN"}, {"02", "BAR"}, {"03", "LOBBY BAR"}, {"04", "HAVUZ"}};
    bool first = true;
    for (const auto& row : rows) {
        tDepart->Append();
        F(tDepart, "KODU")->SetAsString(QString::fromLatin1(row[0]));
        F(tDepart, "ADI")->SetAsString(QString::fromLatin1(row[1]));
        tDepart->Post();
        // Done once, right after department 01 is posted: with a table plan in use and no tables
        // there, it gets a first table 01.
        if (first && UseTablePlan && !QueryHasRows(QStringLiteral("SELECT * FROM MASALAR WHERE DEPART='01'")))
            ExecSql(QStringLiteral("INSERT INTO MASALAR (MASANO,DEPART,KISIS) VALUES ('01','01',2)"));
        first = false;
    }
    // Appending leaves the cursor on the last new row, so it is moved back to department 01.
    tDepart->First();
}

// ---------------------------------------------------------------------------
// Product cards and recipes

void TFDM::tStokKoduChange()
{
    // The code can be written only while the card is being edited or inserted. It is the group
    // followed by the suffix: "150" and "007" give "150007".
    if (tStok->State() == TDataSetState::dsBrowse || !tStok->Active())
        return;
    F(tStok, "KODU")->SetAsString(F(tStok, "GRUP")->AsString() + F(tStok, "EKKOD")->AsString());
}

// Proposes the next suffix for a new card in its group. An existing card is left alone, since a
// new suffix would change its code.
void TFDM::SonEkKodYaz(TDDSet& card, const QString& tableName)
{
    if (card.State() != TDataSetState::dsInsert)
        return;
    TDDSet& q = *FSDM->q;
    // q is shared through FSDM, so it is closed on each way out and does not keep this result.
    struct TClose {
        TDDSet& q;
        ~TClose() { q.Close(); }
    } closeAfter{q};
    ExecSqlTimed(QStringLiteral("SELECT MAX(EKKOD) AS MAXEKKOD FROM ") + tableName + QStringLiteral(" WHERE KODU LIKE ") +
                 SqlQuote(card.FieldByName(QStringLiteral("GRUP"))->AsString() + QStringLiteral("%")));
    const QString last = q.Active() && !q.IsEmpty() ? q.FieldByName(QStringLiteral("MAXEKKOD"))->AsString().trimmed()
                                                    : QString();
    // The group has no suffix to count on from, so the field is left empty for the user to fill.
    if (last.isEmpty()) {
        card.FieldByName(QStringLiteral("EKKOD"))->SetAsString(QString());
        return;
    }
    // Keeps the width of the last suffix: "009" gives "010". The padding does not cut, so "99"
    // grows to "100".
    const QString next = QString::number(SqlNumber(last) + 1).rightJustified(last.size(), QLatin1Char('0'));
    card.FieldByName(QStringLiteral("EKKOD"))->SetAsString(next);
}

// Runs after a recipe row is posted or deleted and stores the recipe's cost on the product card.
// While a card is being deleted it does nothing, or each removed row would edit and post the card
// that is about to go.
void TFDM::ReceteToplam()
{
    if (FSDM && FSDM->DeletingItems)
        return;
    // A card already being edited or inserted is used as it stands, and its other pending changes
    // are posted with the cost.
    if (tUrunKart->State() == TDataSetState::dsBrowse)
        tUrunKart->Edit();
    F(tUrunKart, "MALIYET")->SetAsFloat(BakiyeHesapla(tRecete, QStringLiteral("MALIYET"), QString()));
    tUrunKart->Post();
}

// Accepts a recipe row's stock code only if a stock card has it; an empty or unknown code is put
// back to the old value.
void TFDM::tReceteSTOKKODUChange(const QVariant& oldValue)
{
    // Removes a filter or order left by an earlier search, so the stock lookup is not narrowed by
    // it.
    tLuStok->SetFilterText(QString());
    tLuStok->SetFiltered(false);
    tLuStok->eOrder.clear();
    TField* f = F(tRecete, "STOKKODU");
    const QString code = f->AsString();
    const auto refuse = [&](const QString& format, const QVariantList& args) {
        f->SetValue(oldValue);
        AbortWithMessageFmt(format, args);
    };
    if (code.isEmpty())
        refuse(QStringLiteral("Stok Kodu Doldurulmalı"), {});
    TDDSet& q = *FSDM->q;
    ExecSqlTimed(QStringLiteral("SELECT KODU FROM STOK WHERE KODU=") + SqlQuote(code));
    const bool found = q.Active() && !q.IsEmpty();
    // Closed before the result is judged, because the refusal leaves the method and the shared
    // query would stay open.
    q.Close();
    if (!found)
        refuse(QStringLiteral("%s : Stok Kodu Tanımsız"), {code});
}

// ---------------------------------------------------------------------------
// Messages

int TFDM::ShowOrderMessage(const QString& text, bool showCancel, int fontSize, const QColor& color)
{
    // The form is made at the first message and kept for later ones, so a module that shows none
    // does not build it.
    if (!m_messageForm)
        m_messageForm = std::make_unique<TFMesajForm>();
    auto& form = static_cast<TFMesajForm&>(*m_messageForm);
    prepareMessageForm(form, text, showCancel, fontSize, color);
    return ExecModalDialog(form);
}

// Can be called whether or not the module exists. Without it, a form is made for this one message
// and destroyed on return; the result comes from the dialog in both cases.
int ShowOrderMessage(const QString& text, bool showCancel, int fontSize, const QColor& color)
{
    if (FDM)
        return FDM->ShowOrderMessage(text, showCancel, fontSize, color);
    TFMesajForm form;
    prepareMessageForm(form, text, showCancel, fontSize, color);
    return ExecModalDialog(form);
}
