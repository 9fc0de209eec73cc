#pragma once
// Which kind of invoice a bill becomes: an e-invoice (the buyer is a registered
// e-invoice user, reached through its mailbox alias), an e-archive invoice (any other
// buyer, once e-archive is on) or a paper invoice; and the user is told which.
#include "EFaturaMode.h"

#include <QDate>
#include <QString>
#include <QStringList>

class TDDSet;

// An e-invoice integrator that can say whether a tax number belongs to a registered
// e-invoice user. Failures rise as exceptions.
class IEInvoiceIntegrator {
public:
    virtual ~IEInvoiceIntegrator() = default;
    virtual bool KayitliKullaniciMi(const QString& vkn) = 0;
};

// Decides the kind of the invoice in the dataset (fields EFATURADURUM, EFATURA_PKUTUSU,
// FISTURID when present, VDNO or else FVDNO, TARIH) and tells the user. Nothing happens
// while the working mode is 0, when EFATURADURUM is neither 0 nor 1, or when FISTURID
// is not 52, 53, 62 or 63. Otherwise the dataset is left in edit mode for its caller to
// post. An invoice without a date is decided on the program date.
void EFaturaDurumBelirle(TDDSet& invoice, IEInvoiceIntegrator* integrator = nullptr, QStringList* aliases = nullptr);
// The decision on a bill of the order data module, with no integrator and no alias list.
void AdisyonEFaturaDurumBelirle(TDDSet& bill);

// Whether the tax number belongs to a registered e-invoice user on the date; alias gets
// the first mailbox alias found. The integrator is asked only while "EFaturaEnt"/"Fatura
// Keserken Kontrolu Entegratorden Yap" is "1"; without one, or when it fails, the local
// table decides after an error box.
bool EFaturaFirmasiMi(const QString& vkn, QString& alias, QStringList* aliases, IEInvoiceIntegrator* integrator,
                      const QDate& date);
// The local table EFATURA_FIRMA of the setup database: rows of the tax number (blanks
// ignored on both sides) registered on or before the date. Database failures rise.
bool EFaturaFirmaLookUpLocal(const QString& vkn, QString& alias, QStringList* aliases, const QDate& date);
// The integrator's answer; false after an error box when there is no integrator.
bool EFaturaFirmaLookUpEntegrator(const QString& vkn, QString& alias, QStringList* aliases,
                                  IEInvoiceIntegrator* integrator);

// Settings of an e-invoice integrator connection. Nothing in this program fills or
// stores it; the passwords it would hold must never be logged or shown.
struct TWSDL {
    bool fisYonGelen = false;
    bool fisSubedenOku = false;
    QString fGelenAdres, fGelenUserName, fGelenPassword;
    QString fGidenAdres, fGidenUserName, fGidenPassword;
    QString feFaturaSubeKodu;
    QString feArsivAdres, feArsivUserName, feArsivPassword, feArsivSubeKodu, feArsivKasaKodu;
    QString feIrsaliyeAdres, feIrsaliyeUserName, feIrsaliyePassword;
    QString fGonderenVKN, fAliciVKN, fArsivVKN;
    QString fGondericiEtiketGB, fAliciPostaKutusuPK, fGondericiEtiketIrsaliyeGB, fAliciPostaKutusuIrsaliyePK;
    QString fDorsaErpKodu, fDorsaTicVergiNo, fBelgeVersiyon, fTypeVersion;
    QString fFatNoPrefix, fFatNoPrefixOnline, fFatNoPrefixArsiv, fFatNoPrefixArsivOnline, fFatNoPrefixSgk,
        fIrsaliyeNoPrefix;
    int fConnectTimeout = 0;
    int fSendTimeout = 0;
    int fReceiveTimeout = 0;
    bool fisSureGoster = false;
};

// One toolbar action of the e-invoice screens, and the screens' action table.
struct TAksiyon {
    bool fAktif = false;
    QString fName, fCaption, fHint, fImg;
    bool fGrup = false;
    bool fOnlyImg = false;
};

struct TAksiyonlar {
    int fNo = 0;
    TAksiyon feFatura, feArsiv, feIrsaliye, fGonder, fSorgula, fAl, fXMLAl, fUygulamaYaniti, fKabul, fRet, fNoVer,
        fFirmalar, fBakim, fBakimeFatura, fBakimeArsiv, fBakimeIrsaliye, fIptaleArsiv, fXMLKaydet, fYazdir;
};
