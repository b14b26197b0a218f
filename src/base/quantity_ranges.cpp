#include "base/quantity_ranges.h"

#include <cmath>

#include "base/text.h"

namespace tarvelin {

bool QuantityRange::Holds(double v) const { return std::isfinite(v) && v >= Low && v <= High; }

std::string QuantityRange::RangeText() const { return "between " + StrPlain(Low) + " and " + StrPlain(High); }

TypedBox QuantityRange::Box(std::string_view caption) const {
    return TypedBox{.Caption = caption, .Low = Low, .High = High};
}

namespace quantity {
const QuantityRange kTakeoff{"Takeoff", 1, 90, "degrees"};
const QuantityRange kKilovolts{"Kilovolts", 1, 50, "kV"};
const QuantityRange kBeamCurrent{"Beam current", 0.1, 1000, "nA"};
const QuantityRange kBeamSize{"Beam size", 0, 1000, "um"};
const QuantityRange kDeadTime{"Dead time", 0.1, 20, "us"};
const QuantityRange kPHABaseline{"PHA baseline", 0, 10, ""};
const QuantityRange kPHAWindow{"PHA window", 0, 10, ""};
const QuantityRange kPHAGain{"PHA gain", 0, 4095, ""};
const QuantityRange kPHABias{"PHA bias", 0, 4095, ""};
const QuantityRange kCountTime{"Count time", 0.01, 1000000, "s"};
const QuantityRange kBeamAverages{"Beam averages", 1, 1000, ""};
const QuantityRange kMagnification{"Magnification", 10, 100000, ""};
}  // namespace quantity

}  // namespace tarvelin
