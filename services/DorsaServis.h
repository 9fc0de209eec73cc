#pragma once
// The central service's port `DorsaServisSoap`: the typed calls this program makes
// (exchange of standard report designs). Every other operation of the port is
// registered as data only. Failures rise as soap::SoapError (transport, fault, reply).
#include "SoapClient.h"

#include <QList>
#include <QString>

#include <memory>

// One stored report design. A member the service left out is a null QString.
struct TModulRaporListesi {
    QString UUID;
    int MODULID = 0;
    QString FORMCLASS;
    QString REPORTNAME;
    QString XML;   // apostrophes still replaced by "#$$#", as uploaded
};

class TDorsaServisSoap {
public:
    // A proxy at the address; empty: the default service address (setting
    // "WebServis"/"Merkez Servis Adresi" followed by "/DorsaWs/DorsaServis.asmx").
    explicit TDorsaServisSoap(const QString& address = QString());

    // Stores one design; true when the service stored it. The caller has replaced
    // every apostrophe of the XML by "#$$#" and passes the module code as decimal text.
    bool StdReports_Set(const QString& RefUUID, const QString& ModulID, const QString& FormCL, const QString& RepName,
                        const QString& XML);
    // The designs stored for the module code (decimal text) and form class; none: empty.
    QList<TModulRaporListesi> StdReports_Get(const QString& ModulID, const QString& FormCL);

    soap::SoapClient& client() { return m_client; }

private:
    soap::SoapClient m_client;
};

// The client factory: a new proxy at the address, or at the default address when empty.
std::unique_ptr<TDorsaServisSoap> GetDorsaServisSoap(const QString& address = QString());
