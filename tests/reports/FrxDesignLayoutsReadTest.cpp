// Every layout the report tests read through the engine must come out of the designer
// unchanged (checked when the test program ends).
#include "FrxRoundTripCheck.h"

namespace {
const bool kWatched = FrxWatchLayoutsRead();
} // namespace
