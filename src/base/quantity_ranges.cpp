#include "base/quantity_ranges.h"

#include <cmath>
#include <limits>

#include "base/settings.h"
#include "base/text.h"

namespace tarvelin {

bool QuantityRange::Holds(double v) const {
    if (!std::isfinite(v)) return false;
    const bool aboveLow = LowOpen ? v > Low : v >= Low;
    const bool belowHigh = HighOpen ? v < High : v <= High;
    return aboveLow && belowHigh;
}

bool QuantityRange::HoldsSingle(double v) const {
    if (!std::isfinite(v) || std::fabs(v) > 3.4028234663852886e38) return false;
    return Holds(static_cast<double>(static_cast<float>(v)));
}

std::string QuantityRange::RangeText() const {
    return Box({}).RangeText();
}

TypedBox QuantityRange::Box(std::string_view caption) const {
    return TypedBox{
        .Caption = caption, .Low = Low, .High = High, .LowOpen = LowOpen, .HighOpen = HighOpen, .Range = Words};
}

bool DeadTimeSecondsHold(double seconds) {
    return std::isfinite(seconds) && seconds >= quantity::kDeadTime.Low / 1e6 && seconds <= kMostDeadTimeSeconds;
}

const QuantityRange& FaradayCountRange(bool countTimeInSeconds) {
    return countTimeInSeconds ? quantity::kBeamCountTime : quantity::kBeamAverages;
}

bool BeamCountTimeIsSeconds(const ProgramSettings& settings) {
    return settings.InterfaceType == 1 && settings.CounterTimerType == 0;
}

const QuantityRange& FaradayCountRange(const ProgramSettings& settings) {
    return FaradayCountRange(BeamCountTimeIsSeconds(settings));
}

const QuantityRange& NominalBeamRange(std::string_view currentUnits) {
    return currentUnits == "cps" ? quantity::kNominalBeamCounts : quantity::kNominalBeamCurrent;
}

}  // namespace tarvelin
