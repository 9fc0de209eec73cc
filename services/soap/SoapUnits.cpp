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
    };
    return units;
}

namespace {
// Every unit registers once when the program starts, before any window or data module is
// made; nothing is unregistered.
[[maybe_unused]] const bool kUnitsRegistered = (SoapRegistry::instance(), true);
} // namespace

} // namespace soap
