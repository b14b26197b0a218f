/*
 * Sends the column conditions that are due and remembers each one once its sender has returned.
 * The items run in a fixed order because sending one marks the next as unknown, so that one call
 * can carry a new voltage down to the beam size.
 */
#include "drivers/last_conditions.h"

#include "base/clock.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/log.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/waits.h"

namespace tarvelin {

namespace {

void Settle(const char* what, float value, float delay) {
    if (Flags.DebugMode) IOWriteLog(std::string("Set ") + what + " = " + Trim(Str(value)));
    MiscDelay(delay, Clock().Now());
}

}  // namespace

void VendorApplyConditions(VendorLastConditions& last, float kiloVolts, float beamCurrent, float beamSize,
                           const ConditionReadBack& readBack, const ConditionSenders& send) {
    if (Settings.OperatingVoltagePresent &&
        (kiloVolts != last.LastKiloVolts || Instrument.ConditionsChangedFlag || readBack.kiloVoltsOff)) {
        if (send.kiloVolts) send.kiloVolts(kiloVolts);
        last.LastKiloVolts = kiloVolts;
        // The kept current becomes -1, so a request for 20 that was already set at 20 now differs
        // and goes out again; its own branch then does the same to the size. With no beam current
        // present the chain ends here.
        last.LastBeamCurrent = -1;
        Settle("kilovolts", kiloVolts, Settings.KilovoltChangeDelay);
    }
    if (Settings.BeamCurrentPresent && (beamCurrent != last.LastBeamCurrent || readBack.beamCurrentOff)) {
        if (send.beamCurrent) send.beamCurrent(beamCurrent);
        last.LastBeamCurrent = beamCurrent;
        last.LastBeamSize = -1;
        Settle("beam current", beamCurrent, Settings.BeamCurrentChangeDelay);
    }
    if (Settings.BeamSizePresent && (beamSize != last.LastBeamSize || readBack.beamSizeOff)) {
        if (send.beamSize) send.beamSize(beamSize);
        last.LastBeamSize = beamSize;
        Settle("beam size", beamSize, Settings.BeamSizeChangeDelay);
    }
}

bool VendorColumnConditionDue(const VendorLastConditions& last, const std::string& name,
                              bool (*same)(const std::string&, const std::string&)) {
    // The empty test comes first, so `same` is not called with a forgotten name.
    return last.LastColumnCondition.empty() || !same(name, last.LastColumnCondition) ||
           Instrument.ConditionsChangedFlag;
}

}  // namespace tarvelin
