#pragma once
// The SOAP service units built into the program; their tables are generated into
// tables/ by tables/generate_tables.py.
#include "SoapDesc.h"

namespace soap {

extern const UnitDesc kDorsaServisUnit;   // the central service
extern const UnitDesc kService1Unit;      // the SMS provider's service
extern const UnitDesc kEntUyumSoftUnit;   // WS-Security and WS-Addressing headers
extern const UnitDesc kWSDLUyumSoftUnit;  // the UyumSoft e-invoice integrator and its UBL-TR invoice model

} // namespace soap
