#include "base/hardware_lookups.h"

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

QuantityRange MiscMotorTravel(std::int16_t motor) {
    if (motor < 1 || motor > MAXMOTOR) Fail("MiscMotorTravel", "Invalid motor number " + std::to_string(motor));
    // The ends are singles, as is every position held to them: a check of a
    // position compares singles (HoldsSingle, as a typed single box does).
    return {.Name = "", .Low = Tables.MotLoLimit[motor], .High = Tables.MotHiLimit[motor]};
}

std::string MiscMotorTravelText(std::int16_t motor, bool leadingBlank) {
    const QuantityRange travel = MiscMotorTravel(motor);
    if (!leadingBlank) return travel.RangeText();
    return "between " + Str(static_cast<float>(travel.Low)) + " and " + Str(static_cast<float>(travel.High));
}

bool MiscMotorInBounds(std::int16_t motor, float position) {
    if (motor == 0) return true;
    // The range comes first: an invalid motor has no flag to look at.
    if (motor < 0 || motor > Settings.NumberOfTunableSpecs + Settings.NumberOfStageMotors)
        Fail("MiscMotorInBounds", "Invalid motor number");
    return RunTimeGuard("MiscMotorInBounds", [&] {
        if (Instrument.MotorMovingFlags[motor]) return true;
        return MiscMotorTravel(motor).Holds(position);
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
