#include "base/quantity_ranges.h"

#include <cmath>
#include <limits>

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

const QuantityRange kCations{"Cations", 1, 9, ""};
const QuantityRange kOxygens{"Oxygens", 0, 9, ""};
const QuantityRange kAtomicCharge{"Atomic charge", -10, 10, ""};
const QuantityRange kBackgroundExponent{"Exponent", -6, 6, ""};
const QuantityRange kBackgroundSlope{"Slope coefficient", -6, 6, ""};
const QuantityRange kPolynomialCoefficient{"Polynomial coefficient", -std::numeric_limits<float>::max(),
                                           std::numeric_limits<float>::max(), ""};
const QuantityRange kAreaPeakFactor{"Area peak factor", 0.001, 1000, ""};
const QuantityRange kReNormalizationFactor{"Re-Normalization factor", 0.001, 1000, ""};
const QuantityRange kUnknownMaxCount{"Unknown maximum count", 100, 100000000, "counts"};
const QuantityRange kUnknownCountFactor{"Unknown count factor", 1, 1000, ""};
const QuantityRange kVolatileIntervals{"Volatile element count intervals", 2, 50, ""};
const QuantityRange kStageIncrement{"Stage increment", -100, 100, "um"};
const QuantityRange kQuickscanSpeed{"Quick Wavescan Speed", 0.001, 100, "%"};
const QuantityRange kAutoFocusInterval{"Auto focus interval", 1, 1000, ""};
const QuantityRange kStandardPoints{"Standard Points To Acquire", 1, 50, ""};
const QuantityRange kConfirmDelay{"Automate Confirm Delay", 0, 100, "s"};
}  // namespace quantity

}  // namespace tarvelin
