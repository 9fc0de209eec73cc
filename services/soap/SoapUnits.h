#pragma once
// The SOAP service units built into the program; their tables are generated into
// tables/ by tables/generate_tables.py.
#include "SoapDesc.h"

namespace soap {

extern const UnitDesc kDorsaServisUnit;   // the central service
extern const UnitDesc kService1Unit;      // the SMS provider's service
extern const UnitDesc kEntUyumSoftUnit;   // WS-Security and WS-Addressing headers
extern const UnitDesc kWSDLUyumSoftUnit;  // the UyumSoft e-invoice integrator and its UBL-TR invoice model
extern const UnitDesc kWSDLEntegrasyonUnit;      // the tax authority's e-invoice port
extern const UnitDesc kProtelWebServiceUnit;     // the hotel property-management service
extern const UnitDesc kYazarkasa_VerifoneWSUnit; // the payment terminal's service
extern const UnitDesc kYemekSepetiWsUnit;        // the online-order platform
extern const UnitDesc kTavrinWsUnit;             // the member-discount service
extern const UnitDesc kWSDLCyberSoftUnit;        // the CyberSoft e-invoice connector
extern const UnitDesc kWSDLCyberSoftArsivUnit;   // the CyberSoft e-archive service
extern const UnitDesc kWSDLKocSistemUnit;        // the KocSistem e-invoice connector
extern const UnitDesc kWSDLKocSistemArsivUnit;   // the KocSistem e-archive service
extern const UnitDesc kWSDLIngBankUnit;          // ING Bank's e-invoice service
extern const UnitDesc kWSDLLinkEntUnit;          // the Link integrator's e-invoice service
extern const UnitDesc kWSDLIzibizUnit;           // the Izibiz e-invoice service
extern const UnitDesc kWSDLIziBizArsivUnit;      // the Izibiz e-archive service
extern const UnitDesc kWSDLTurkKEPUnit;          // the TurkKEP e-invoice service
extern const UnitDesc kWSDLEdokSis1Unit;         // the eDoksis e-invoice service
extern const UnitDesc kWSDLEDMUnit;              // the EDM e-invoice service
extern const UnitDesc kEntCyberSoftUnit;         // the CyberSoft integrator's WS-Security header

} // namespace soap
