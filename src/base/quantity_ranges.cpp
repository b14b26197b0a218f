/*
 * Tests values against the quantity ranges, words the refusal of a value that cannot be sent, and
 * chooses the range where it depends on the interface or the current units. Tests run in double
 * precision, or against ends rounded to single for values kept as singles. Count time limits come
 * from ProgramData for the configured interface, or from a given settings object, and both ways
 * build the range through the same helper.
 */
#include "base/quantity_ranges.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/program_data.h"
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
    constexpr double most = quantity::kMostSingle;
    // Tested before the casts below, since converting a double beyond the largest single to float
    // is undefined.
    if (!std::isfinite(v) || std::fabs(v) > most) return false;
    // The ends as a single holds them: a stored 0.01 is the single nearest
    // 0.01, just below the double end.
    QuantityRange stored = *this;
    // The single nearest 0.01 is about 0.00999999978, which Holds would refuse against the double
    // 0.01; with the end rounded alike, the two are equal. The clamp keeps the ends themselves
    // convertible.
    stored.Low = static_cast<float>(std::clamp(Low, -most, most));
    stored.High = static_cast<float>(std::clamp(High, -most, most));
    return stored.Holds(static_cast<double>(static_cast<float>(v)));
}

std::string QuantityRange::RangeText() const {
    return Box({}).RangeText();
}

std::string QuantityRange::Unsendable(float value) const {
    // An empty text means the value can be sent; NaN and infinities are refused as well, because
    // Holds takes only finite values.
    if (Holds(value)) return {};
    std::string text = LCase(std::string(Name)) + " " + StrPlain(value);
    if (!Unit.empty()) text += " " + std::string(Unit);
    return text + ", which the instrument cannot be set to (must be " + RangeText() + ")";
}

std::string ConditionsUnsendable(float takeoff, float kilovolts, float current, float size) {
    using namespace quantity;
    // The order of the list decides which refusal is told: with 0 kV and 0.05 nA, only the
    // kilovolts are named.
    for (const auto& [value, sent] : {std::pair<float, const QuantityRange&>{takeoff, kTakeoff},
                                      {kilovolts, kKilovolts},
                                      {current, kBeamCurrent},
                                      {size, kBeamSize}})
        if (std::string text = sent.Unsendable(value); !text.empty()) return text;
    return {};
}

TypedBox QuantityRange::Box(std::string_view caption) const {
    return TypedBox{
        .Caption = std::string(caption), .Low = Low, .High = High, .LowOpen = LowOpen, .HighOpen = HighOpen};
}

bool DeadTimeSecondsHold(double seconds) {
    // The upper end is the single made from 99 / 1e6, so a dead time of 99 us kept as a single
    // equals it and is accepted.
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
    // Anything but exactly "cps" takes the nanoampere range, 0 to 10000 instead of 0 to 1e8.
    return currentUnits == "cps" ? quantity::kNominalBeamCounts : quantity::kNominalBeamCurrent;
}

InterfaceCountLimits CountLimitsOfInterface(int interfaceType) {
    switch (interfaceType) {
        case 3: return {0.01f, 4294};
        case 4: return {0.1f, 1000000};
        case 7: return {0.01f, 100000};
        case 8: return {0.1f, 600};
        default: return {0.01f, 1000000};
    }
}

namespace {

QuantityRange CountTimeRange(float least, float most) {
    // The limits are singles: as the decimals they were written as, so that
    // a typed 0.01 is the 0.01 the start compares in single precision.
    const auto decimal = [](float v) { return Val(StrPlain(v)); };
    // Only the ends are replaced; the name and unit stay those of kCountTime.
    QuantityRange r = quantity::kCountTime;
    r.Low = decimal(least);
    r.High = decimal(most);
    return r;
}

}  // namespace

QuantityRange CountTimeRange() { return CountTimeRange(ProgramData.MinimumCountTime, ProgramData.MaximumCountTime); }

QuantityRange CountTimeRange(const ProgramSettings& settings) {
    const InterfaceCountLimits limits = CountLimitsOfInterface(settings.InterfaceType);
    return CountTimeRange(limits.Least, limits.Most);
}

QuantityRange WithinCountLimits(const QuantityRange& q) {
    const QuantityRange counted = CountTimeRange();
    QuantityRange r = q;
    // The narrower end wins on each side: 0.1 to 1000 s on an interface limited to 0.1 to 600 s
    // becomes 0.1 to 600 s. Without overlap Low ends up above High, and Holds then refuses every
    // value.
    r.Low = std::max(q.Low, counted.Low);
    r.High = std::min(q.High, counted.High);
    return r;
}

}  // namespace tarvelin
