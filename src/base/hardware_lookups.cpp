#include "base/hardware_lookups.h"

#include <algorithm>
#include <cmath>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/instrument_state.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"

namespace tarvelin {

namespace {

template <class List>
std::int16_t SpectrometerIndex(std::string_view title, std::int16_t spectrometer, std::string_view name,
                               const Array1<ConfigTables::Int, MAXSPEC>& counts, const List& names) {
    if (spectrometer <= 0 || spectrometer > Settings.NumberOfFixedSpecs + Settings.NumberOfTunableSpecs)
        Fail(title, "Invalid scaler number");
    return RunTimeGuard(title, [&] {
        const std::string wanted = LCase(Trim(name));
        std::int16_t found = 0;
        for (int i = 1; i <= counts[spectrometer]; ++i)
            if (LCase(Trim(names[spectrometer][i])) == wanted) found = static_cast<std::int16_t>(i);
        return found;
    });
}

}  // namespace

namespace {

// A single as its shortest text reads (25.4, not 25.399999618530273): the
// ends of a widened range are worked out from the numbers the motor file
// holds.
double Decimal(float v) { return Val(StrPlain(v)); }

}  // namespace

float MiscMotorReadingSlack(std::int16_t motor) {
    if (motor < 1 || motor > MAXMOTOR) Fail("MiscMotorReadingSlack", "Invalid motor number " + std::to_string(motor));
    // A reading's error, not a share of the travel: the motor's arrival
    // tolerance (its minimum steps) or its landing error at the farther end,
    // whichever is larger.
    const double stepsPerUnit = std::fabs(Decimal(Tables.MotorStepsPerUnit[motor]));
    const double arrival =
        stepsPerUnit > 0 ? std::max<double>(Tables.MotorMinimumSteps[motor], 1) / stepsPerUnit : 0.0;
    const double end = std::max(std::fabs(Decimal(Tables.MotLoLimit[motor])), std::fabs(Decimal(Tables.MotHiLimit[motor])));
    const double slack = std::max(arrival, double{kMotorLandingFraction} * end);
    if (!std::isfinite(slack) || !(slack > 0)) return 0;
    // Two significant figures, rounded up, so that the widened ends read as
    // plainly as the limits do (25.4013, not 25.40127).
    const double unit = std::pow(10.0, std::floor(std::log10(slack)) - 1);
    return static_cast<float>(std::ceil(slack / unit - 1e-6) * unit);
}

QuantityRange MiscMotorTravel(std::int16_t motor, MotorBound bound) {
    if (motor < 1 || motor > MAXMOTOR) Fail("MiscMotorTravel", "Invalid motor number " + std::to_string(motor));
    // The ends are singles, as is every position held to them: a check of a
    // position compares singles (HoldsSingle, as a typed single box does).
    float low = Tables.MotLoLimit[motor], high = Tables.MotHiLimit[motor];
    if (bound == MotorBound::Read) {
        const double slack = Decimal(MiscMotorReadingSlack(motor));
        low = static_cast<float>(Decimal(low) - slack);
        high = static_cast<float>(Decimal(high) + slack);
    }
    return {.Name = "", .Low = low, .High = high};
}

float MiscMotorReadingOnTravel(std::int16_t motor, float reading) {
    if (motor < 1 || motor > MAXMOTOR) return reading;
    const QuantityRange travel = MiscMotorTravel(motor);
    if (travel.Holds(reading) || !MiscMotorTravel(motor, MotorBound::Read).Holds(reading)) return reading;
    return static_cast<float>(reading < travel.Low ? travel.Low : travel.High);
}

std::string MiscMotorTravelText(std::int16_t motor, bool leadingBlank, MotorBound bound) {
    const QuantityRange travel = MiscMotorTravel(motor, bound);
    if (!leadingBlank) return travel.RangeText();
    return "between " + Str(static_cast<float>(travel.Low)) + " and " + Str(static_cast<float>(travel.High));
}

bool MiscMotorInBounds(std::int16_t motor, float position, MotorBound bound) {
    if (motor == 0) return true;
    // The range comes first: an invalid motor has no flag to look at.
    if (motor < 0 || motor > Settings.NumberOfTunableSpecs + Settings.NumberOfStageMotors)
        Fail("MiscMotorInBounds", "Invalid motor number");
    return RunTimeGuard("MiscMotorInBounds", [&] {
        if (Instrument.MotorMovingFlags[motor]) return true;
        return MiscMotorTravel(motor, bound).Holds(position);
    });
}

std::int16_t MiscGetCrystalIndex(std::int16_t spectrometer, std::string_view name) {
    return SpectrometerIndex("MiscGetCrystalIndex", spectrometer, name, Tables.NumberOfCrystals, Tables.CrystalNames);
}

std::int16_t MiscGetSlitSizeIndex(std::int16_t spectrometer, std::string_view name) {
    return SpectrometerIndex("MiscGetSlitSizeIndex", spectrometer, name, Tables.NumberOfSlitSizes,
                             Tables.SlitSizeStrings);
}

std::int16_t MiscGetSlitPositionIndex(std::int16_t spectrometer, std::string_view name) {
    return SpectrometerIndex("MiscGetSlitPositionIndex", spectrometer, name, Tables.NumberOfSlitPositions,
                             Tables.SlitPositionStrings);
}

std::int16_t MiscGetDetectorModeIndex(std::int16_t spectrometer, std::string_view name) {
    return SpectrometerIndex("MiscGetDetectorModeIndex", spectrometer, name, Tables.NumberOfDetectorModes,
                             Tables.DetectorModeStrings);
}

std::int16_t CrystalTypeIndex(std::string_view crystalType) {
    if (Trim(crystalType).empty()) return 0;
    return IPOS1(MAXCRYSTYPE, crystalType, Span1<const std::string>(Tables.CrystalTypes));
}

void MiscGetCrystalParameters(std::string_view crystalType, float& twoD, float& k, std::string& element,
                              std::string& xray) {
    const std::int16_t i = RunTimeGuard("MiscGetCrystalParameters", [&] { return CrystalTypeIndex(crystalType); });
    if (i == 0)
        Fail("MiscGetCrystalParameters", "Crystal name not found in crystal list from " + Files.CrystalsFile);
    twoD = Tables.CrystalType2d[i];
    k = Tables.CrystalTypeK[i];
    element = Tables.CrystalTypeElements[i];
    xray = Tables.CrystalTypeXrays[i];
}

}  // namespace tarvelin
