#include "FastReport5.h"

#include "DDSet.h"
#include "FSDM.h"
#include "ProgramValues.h"
#include "Settings.h"
#include "SqlHelpers.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QWidget>

#include <functional>

namespace {

Q_LOGGING_CATEGORY(lcHost5, "ordivex.reports.host5")

// Every object of the layout, depth first.
void ForEachObject(TFrxObject* obj, const std::function<void(TFrxObject*)>& f)
{
    if (!obj)
        return;
    f(obj);
    for (const auto& child : obj->Children())
        ForEachObject(child.get(), f);
}

} // namespace

TFFastReport5::TFFastReport5(QObject* parent)
    : TFFastReport3(parent)
{
    setObjectName(QStringLiteral("FFastReport5"));
    registerStoredDesignFunctions();
}

const QList<TFFastReport5::TFunctionInfo>& TFFastReport5::Functions()
{
    static const QList<TFunctionInfo> functions{
        {QStringLiteral("function SetMailExportInfo(a,b,c,d:string):string"),
         QStringLiteral("Mail ile export etmek için parametreleri belirler. Alıcı Mail Adresi, Konu, Gönderen Mail Adresi, Gönderen Adı")},
        {QStringLiteral("function Yaziyla(Sayi:Extended):string"), QStringLiteral("Sayıyı yazıya çevirir.")},
        {QStringLiteral("function GetRecordId(Index:integer=0):Variant"),
         QStringLiteral("Seçili yada aktif kaydın kayıt numarasını verir.")},
        {QStringLiteral("function GetRecordIds:String"), QStringLiteral("Seçili yada aktif kaydın kayıt numarasını verir.")},
        {QStringLiteral("function FilterStartDate:TDate"), QStringLiteral("Listede seçilen tarih aralığının ilk tarihini verir")},
        {QStringLiteral("function FilterEndDate:TDate"), QStringLiteral("Listede seçilen tarih aralığının son tarihini verir")},
        {QStringLiteral("function AdoExec(Sql:string):Integer"), QStringLiteral("SQL Sorgusu çalıştırabilirsiniz.")},
        {QStringLiteral("function DonemBasiGetir:Variant"), QStringLiteral("Muhasebe Dönem Başı Getirir")},
        {QStringLiteral("function DonemSonuGetir:Variant"), QStringLiteral("Muhasebe Dönem Sonu Getirir")},
        {QStringLiteral("function AktifDonemYil:Variant"), QStringLiteral("Vededizi Aktif Yil Getirir")},
        {QStringLiteral("function AktifDonemAy:Variant"), QStringLiteral("Vededizi Aktif Ay Getirir")},
        {QStringLiteral("function AktifDonemFirmaID:Variant"), QStringLiteral("Vededizi Aktif Firma Getirir")},
        {QStringLiteral("function AktifUserID:Variant"), QStringLiteral("Aktif User ID Getirir")},
        {QStringLiteral("function AktifSubeID:Variant"), QStringLiteral("Aktif Sube Bilgisi Getirir")},
    };
    return functions;
}

TFFastReport5* TFFastReport5::PrepareForm(const QStringList& recordIds, const QDateTime& date1, const QDateTime& date2,
                                          TDDSet* ftFR1, TDDSet* ftFR2, TDDSet* ftFR3)
{
    auto* host = new TFFastReport5(qApp);
    host->SetLink(QStringLiteral("frDB"), ftFR1);
    if (ftFR2)
        host->SetLink(QStringLiteral("frDB2"), ftFR2);
    if (ftFR3)
        host->SetLink(QStringLiteral("frDB3"), ftFR3);
    host->FFilterDate1 = date1;
    host->FFilterDate2 = date2;
    host->FCurrentRecordIds = recordIds;
    return host;
}

void TFFastReport5::registerStoredDesignFunctions()
{
    // The shared host registered the others (mail info, amount in words, period and user
    // values); these replace or add the stored designs' own.
    fr.RegisterFunction(QStringLiteral("GetRecordId"), [this](const QVariantList& a) {
        bool ok = true;
        const int index = a.isEmpty() ? 0 : a.value(0).toInt(&ok);
        if (!ok || index < 0 || index >= FCurrentRecordIds.size())
            throw EFrxError(QStringLiteral("GetRecordId: %1 kayıt listesinin dışında (0..%2)")
                                .arg(a.value(0).toString())
                                .arg(FCurrentRecordIds.size() - 1));
        return QVariant(FCurrentRecordIds.at(index));
    });
    fr.RegisterFunction(QStringLiteral("GetRecordIds"),
                        [this](const QVariantList&) { return QVariant(FCurrentRecordIds.join(QLatin1Char(','))); });
    fr.RegisterFunction(QStringLiteral("FilterStartDate"), [this](const QVariantList&) { return QVariant(FFilterDate1); });
    fr.RegisterFunction(QStringLiteral("FilterEndDate"), [this](const QVariantList&) { return QVariant(FFilterDate2); });
    fr.RegisterFunction(QStringLiteral("AdoExec"), [this](const QVariantList& a) {
        if (!AdoExecAllowed)
            throw EFrxError(QStringLiteral("AdoExec: merkezden alınan tasarımlar SQL çalıştıramaz."));
        return QVariant(ExecSql(a.value(0).toString(), FSDM ? FSDM->DB : nullptr));
    });
    fr.RegisterFunction(QStringLiteral("DonemBasiGetir"),
                        [](const QVariantList&) { return QVariant(Program().AccountingPeriodStart); });
    fr.RegisterFunction(QStringLiteral("DonemSonuGetir"),
                        [](const QVariantList&) { return QVariant(Program().AccountingPeriodEnd); });
}

void TFFastReport5::frBeginDoc()
{
    if (ReadSetting(QStringLiteral("Zenkora"), QStringLiteral("Fatura Kod Kontrol Aktif"), QStringLiteral("Znq"))
            != QLatin1String("Znq")
        && FormExists(QStringLiteral("FOtelFatura"))) {
        TDDSet* header = LinkDataSet(QStringLiteral("frDB"));
        if (header && header->FindField(QStringLiteral("ISINVOICE"))) {
            // An invoice prints only the data given to it: no script, no query of its own.
            fr.SetScriptText(QStringLiteral("begin \rend."));
            ForEachObject(fr.Layout().Root(), [](TFrxObject* obj) {
                if (obj->ClassName().startsWith(QLatin1String("TfrxADO"), Qt::CaseInsensitive))
                    obj->SetBoolProp(QStringLiteral("Active"), false);
            });
            qCInfo(lcHost5) << "invoice code control: the layout's script and queries are switched off";
        }
    }
    TFFastReport3::frBeginDoc();
}
