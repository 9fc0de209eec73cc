/*
 * Decides whether an invoice is issued electronically or on paper, writes the result into the
 * record and tells the user. EFaturaDurumBelirle filters out records it must not touch, takes tax
 * number and date from the rest and asks EFaturaFirmasiMi whether the customer is registered. That
 * question goes to the integrator or to the local EFATURA_FIRMA table, depending on a setting,
 * with the table as the fallback when the integrator is absent or throws.
 */
#include "EFatura.h"

#include "ConfirmMsgForm.h"
#include "DDSet.h"
#include "FSDM.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "Settings.h"
#include "SqlHelpers.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <typeinfo>

namespace {

const QString kIntegratorCheckKey = QStringLiteral("Fatura Keserken Kontrolu Entegratorden Yap");

QString withoutBlanks(QString vkn)
{
    vkn.remove(QLatin1Char(' '));
    return vkn;
}

// The error box that lets the work go on (the message dialog's error style, no abort).
void showErrorBox(const QString& text)
{
    auto box = CreateForm<TFConfirmMsgForm>();
    box->Prepare(TFConfirmMsgForm::TStyle::Error, text, nullptr, false);
    box->Execute();
}

// routine is the name of the calling function, shown at the end so that the message tells where
// the check gave up.
QString noIntegratorText(const QString& routine)
{
    return QStringLiteral("\"") + kIntegratorCheckKey + QStringLiteral("\" Parametresi Aktif\r\n") +
           QStringLiteral("Ancak Entegratör Tanımı bulunamadı\r\n\r\n") + QStringLiteral("Modul = StdEFatura\r\n") +
           QStringLiteral("Yordam = ") + routine;
}

QString className(const std::exception& e)
{
    const char* mangled = typeid(e).name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. If it
    // fails, the mangled name is shown instead.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
}

bool isIntegratorCheckOn()
{
    return ReadSetting(kEFaturaEntSection, kIntegratorCheckKey, QStringLiteral("0")) == QLatin1String("1");
}

} // namespace

// Blanks are removed on both sides, so "123 456" matches "123456". For 15 March the limit is
// "before 16 March", which keeps a registration made at 14:30 on the 15th.
bool EFaturaFirmaLookUpLocal(const QString& vkn, QString& alias, QStringList* aliases, const QDate& date)
{
    if (!FSDM)
        throw std::logic_error("The shared data module does not exist yet");
    // "On or before the day" whatever time of day the registration carries.
    const QString sql = QStringLiteral("select *\r\n"
                                       "  from EFATURA_FIRMA\r\n"
                                       "    as FIRMA\r\n"
                                       " where Replace( FIRMA.VDNO, ' ', '' ) = ") +
                        SqlQuote(withoutBlanks(vkn)) + QStringLiteral("\r\n   and FIRMA.KAYITTARIHI < ") +
                        SqlDate(date.addDays(1));
    const std::unique_ptr<TDDSet> ds = OpenSql(sql, FSDM->DBSetup);
    // Read while the dataset still stands on its first row; with several rows, alias is the first
    // one's KODU and aliases receives them all.
    alias = ds->IsEmpty() ? QString() : ds->FieldByName(QStringLiteral("KODU"))->AsString();
    if (aliases) {
        aliases->clear();
        for (ds->First(); !ds->Eof(); ds->Next())
            aliases->append(ds->FieldByName(QStringLiteral("KODU"))->AsString());
    }
    return !ds->IsEmpty();
}

// Only the yes or no comes from the integrator: alias and aliases are emptied and not filled here.
// What KayitliKullaniciMi throws passes through to the caller.
bool EFaturaFirmaLookUpEntegrator(const QString& vkn, QString& alias, QStringList* aliases,
                                  IEInvoiceIntegrator* integrator)
{
    alias.clear();
    if (!integrator) {
        showErrorBox(QStringLiteral("Entegratörden Bilgi alınamadı!...\r\n\r\n") +
                     noIntegratorText(QStringLiteral("EFaturaFirmaLookUpEntegrator")));
        return false;
    }
    if (aliases)
        aliases->clear();
    return integrator->KayitliKullaniciMi(withoutBlanks(vkn));
}

bool EFaturaFirmasiMi(const QString& vkn, QString& alias, QStringList* aliases, IEInvoiceIntegrator* integrator,
                      const QDate& date)
{
    // With the setting off, the integrator is not asked even when one is given.
    if (!isIntegratorCheckOn())
        return EFaturaFirmaLookUpLocal(vkn, alias, aliases, date);
    if (!integrator) {
        // The lookup comes before the box, so the message that local data was used is true when it
        // appears, and the local answer is returned.
        const bool registered = EFaturaFirmaLookUpLocal(vkn, alias, aliases, date);
        showErrorBox(QStringLiteral("Entegratörden Bilgi alınamadı!...\r\nEFATURA_FIRMA verileri kullanıldı.\r\n\r\n") +
                     noIntegratorText(QStringLiteral("EFaturaFirmasiMi")));
        return registered;
    }
    try {
        return EFaturaFirmaLookUpEntegrator(vkn, alias, aliases, integrator);
    } catch (const std::exception& e) {
        // The failed attempt has already cleared alias and aliases; the local lookup fills them
        // again.
        const bool registered = EFaturaFirmaLookUpLocal(vkn, alias, aliases, date);
        showErrorBox(QStringLiteral("Entegratörden Bilgi alınamadı!...\r\nEFATURA_FIRMA verileri kullanıldı.\r\n\r\n") +
                     QStringLiteral("Exception class = ") + className(e) + QStringLiteral("\r\n") +
                     QStringLiteral("Exception message = ") + QString::fromUtf8(e.what()) + QStringLiteral("\r\n\r\n") +
                     QStringLiteral("Modul = StdEFatura\r\nYordam = EFaturaFirmasiMi"));
        return registered;
    }
}

void EFaturaDurumBelirle(TDDSet& invoice, IEInvoiceIntegrator* integrator, QStringList* aliases)
{
    if (Program().EFaturaCalismaYontemi == 0)
        return;
    TField* status = invoice.FieldByName(QStringLiteral("EFATURADURUM"));
    // A null status counts as 0. Only 0 and 1 are decided anew; any other value leaves the record
    // as it is.
    const int current = status->IsNull() ? 0 : status->AsInteger();
    if (current != 0 && current != 1)
        return;
    // The type check applies only to datasets that have this column; a null type reads as 0 and
    // ends the call.
    if (TField* kind = invoice.FindField(QStringLiteral("FISTURID"))) {
        const int type = kind->IsNull() ? 0 : kind->AsInteger();
        if (type != 52 && type != 53 && type != 62 && type != 63)
            return;
    }
    // Done after the early returns, so a record that is left alone is not put into edit mode. The
    // changes are not posted here; that stays with the caller.
    if (invoice.State() != TDataSetState::dsEdit && invoice.State() != TDataSetState::dsInsert)
        invoice.Edit();

    // FVDNO is the fallback for datasets without a VDNO column.
    TField* vknField = invoice.FindField(QStringLiteral("VDNO"));
    if (!vknField)
        vknField = invoice.FieldByName(QStringLiteral("FVDNO"));
    const QString vkn = vknField->AsString().trimmed();

    // A bill not yet dated is issued on the program date.
    TField* dateField = invoice.FieldByName(QStringLiteral("TARIH"));
    const QDate date = dateField->IsNull() || !dateField->AsDateTime().isValid() ? CurrentProgramDate()
                                                                                  : dateField->AsDateTime().date();

    QString alias;
    // An empty tax number skips the lookup and goes straight to the archive or paper choice.
    if (!vkn.isEmpty() && EFaturaFirmasiMi(vkn, alias, aliases, integrator, date)) {
        status->SetAsInteger(1);
        // alias stays empty when the integrator answered, and the mailbox already in the record is
        // then kept.
        if (!alias.isEmpty())
            invoice.FieldByName(QStringLiteral("EFATURA_PKUTUSU"))->SetAsString(alias);
        ShowMsg(QStringLiteral("E-Fatura Kullanan Bir İşletmeye Fatura Düzenliyorsunuz"));
        return;
    }
    // Both conditions are needed: a bill dated 31 December 2015 goes on paper even with the
    // setting on. This branch stores 1 just as the registered case does, so EFATURADURUM alone
    // does not tell the two apart.
    if (ReadSetting(kEFaturaEntSection, QStringLiteral("e-Arşiv Aktif"), QStringLiteral("0")) == QLatin1String("1") &&
        date.year() >= 2016) {
        status->SetAsInteger(1);
        ShowMsg(QStringLiteral("E-Arşiv Kapsamında Fatura Düzenliyorsunuz"));
    } else {
        status->SetAsInteger(0);
        ShowMsg(QStringLiteral("Normal KAĞIT Fatura Düzenliyorsunuz"));
    }
}

// Without an integrator the answer comes from the local table; if the integrator check is switched
// on, the lookup also shows the error box.
void AdisyonEFaturaDurumBelirle(TDDSet& bill)
{
    EFaturaDurumBelirle(bill, nullptr, nullptr);
}
