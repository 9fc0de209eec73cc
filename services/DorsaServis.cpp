/*
 * Wraps two remote calls for report designs in typed methods. Each passes its arguments as a list
 * to the one SoapClient the object holds, and the reply is converted to a bool or to a list of
 * records.
 */
#include "DorsaServis.h"

using namespace soap;

TDorsaServisSoap::TDorsaServisSoap(const QString& address)
    : m_client(QStringLiteral("DorsaServisSoap"), address)
{
}

bool TDorsaServisSoap::StdReports_Set(const QString& RefUUID, const QString& ModulID, const QString& FormCL,
                                      const QString& RepName, const QString& XML)
{
    return m_client.call(QStringLiteral("StdReports_Set"), {RefUUID, ModulID, FormCL, RepName, XML}).toBool();
}

// Nil items are skipped, so the list can be shorter than the reply. The module code is sent as
// text but read back as a number.
QList<TModulRaporListesi> TDorsaServisSoap::StdReports_Get(const QString& ModulID, const QString& FormCL)
{
    const SoapValue result = m_client.call(QStringLiteral("StdReports_Get"), {ModulID, FormCL});
    QList<TModulRaporListesi> list;
    for (const SoapValue& item : result.array()) {
        const SoapObject* o = item.object();
        if (!o)
            continue;   // a nil item
        TModulRaporListesi r;
        r.UUID = o->text(QStringLiteral("UUID"));
        r.MODULID = o->toInt(QStringLiteral("MODULID"));
        r.FORMCLASS = o->text(QStringLiteral("FORMCLASS"));
        r.REPORTNAME = o->text(QStringLiteral("REPORTNAME"));
        r.XML = o->text(QStringLiteral("XML"));
        list.append(r);
    }
    return list;
}

// The caller owns the proxy.
std::unique_ptr<TDorsaServisSoap> GetDorsaServisSoap(const QString& address)
{
    return std::make_unique<TDorsaServisSoap>(address);
}
