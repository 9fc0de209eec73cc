#include "SoapRegistry.h"
#include "SoapUnits.h"

namespace soap {

std::span<const UnitDesc* const> BuiltInSoapUnits()
{
    static const UnitDesc* const units[] = {&kDorsaServisUnit, &kService1Unit, &kEntUyumSoftUnit, &kWSDLUyumSoftUnit};
    return units;
}

} // namespace soap
