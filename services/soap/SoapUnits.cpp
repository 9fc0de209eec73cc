#include "SoapRegistry.h"
#include "SoapUnits.h"

namespace soap {

std::span<const UnitDesc* const> BuiltInSoapUnits()
{
    static const UnitDesc* const units[] = {
        &kDorsaServisUnit,      &kService1Unit,         &kEntUyumSoftUnit,   &kWSDLEntegrasyonUnit,
        &kProtelWebServiceUnit, &kYazarkasa_VerifoneWSUnit, &kYemekSepetiWsUnit, &kTavrinWsUnit,
        &kWSDLCyberSoftUnit,    &kWSDLCyberSoftArsivUnit,   &kEntCyberSoftUnit,  &kWSDLKocSistemUnit,
        &kWSDLKocSistemArsivUnit, &kWSDLIngBankUnit, &kWSDLLinkEntUnit, &kWSDLIzibizUnit,
        &kWSDLIziBizArsivUnit,    &kWSDLTurkKEPUnit, &kWSDLEdokSis1Unit, &kWSDLEDMUnit,
        &kWSDLUyumSoftUnit,
    };
    return units;
}

} // namespace soap

// Every unit registers once when the program starts, before any window or data module is
// made; nothing is unregistered. The library's users link this object whatever else they
// use of it (see CMakeLists.txt), so the registration runs in every program.
extern "C" const bool ordivex_soap_units_registered = (soap::SoapRegistry::instance(), true);
