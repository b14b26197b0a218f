/*
 * Simulates the beam current readings and the column settings. A start procedure stores the
 * reading expected for the nominal current, and the matching get procedure returns it with
 * optional noise, so the start has to come first. DemoSetConditions records the last values set in
 * Demo.DemoInstrumentState, where the counters find the beam current that scales their rates.
 * DemoGetConditions does not read that record back but answers with the configured defaults.
 */
#include <cmath>

#include "base/clock.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/log.h"
#include "base/sample_conditions.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/waits.h"
#include "instrument/demo/demo.h"

namespace tarvelin {

using demo_detail::CheckInitialized;
using demo_detail::Guard;

namespace {
// The delay runs from the clock's time at the call. MiscDelay can end in an Abort, so whatever a
// caller stores after this wait stays unstored when the wait is stopped.
void Wait(float seconds) { MiscDelay(seconds, Clock().Now()); }

// The noise is uniform and its width grows with the root of the current: a reading of 100 has a
// width of 0.1, so it varies by at most 0.05 either way. The absolute value keeps the root real
// for a negative reading.
float Noisy(float current) {
    return Demo.DemoNoiseFlag ? current + (DemoRandom() - 0.5f) * std::sqrt(std::fabs(current) / 10000.0f) : current;
}
}  // namespace

// The beam state itself is kept by RealTimeFaraday (Instrument.BeamOn).
void DemoFaraday(std::int16_t) { CheckInitialized("DemoFaraday"); }

void DemoStartFaraday(float nominal) {
    Guard("DemoStartFaraday", [&] {
        CheckInitialized("DemoStartFaraday");
        Demo.DemoFaradayCurrent = BeamReadingOfCurrent(nominal);
    });
}

// Shares DemoFaradayCurrent with DemoStartFaraday, so the later of the two starts decides what
// both get procedures return.
void DemoStartAbsorbed(float nominal) {
    Guard("DemoStartAbsorbed", [&] {
        CheckInitialized("DemoStartAbsorbed");
        Demo.DemoFaradayCurrent = BeamReadingOfCurrent(nominal);
    });
}

bool DemoGetFaraday(float& current) {
    return Guard("DemoGetFaraday", [&] {
        CheckInitialized("DemoGetFaraday");
        current = Noisy(Demo.DemoFaradayCurrent);
        return true;
    });
}

bool DemoGetAbsorbed(float& current) {
    return Guard("DemoGetAbsorbed", [&] {
        CheckInitialized("DemoGetAbsorbed");
        // The absorbed current is a fixed share of the stored reading: 10 gives 7.89 before noise.
        current = Noisy(0.789f * Demo.DemoFaradayCurrent);
        return true;
    });
}

void DemoSetConditions(float, float kilovolts, float current, float size) {
    Guard("DemoSetConditions", [&] {
        CheckInitialized("DemoSetConditions");
        auto& state = Demo.DemoInstrumentState;
        // A new voltage forces the current to be set again, and a new
        // current the size, as the column needs after each change. Each
        // value is stored before its wait.
        if (Settings.OperatingVoltagePresent && (state.KiloVolts != kilovolts || Instrument.ConditionsChangedFlag)) {
            state.KiloVolts = kilovolts;
            // No request matches -1, so the next test sends the current even when it is unchanged.
            // Going from 15 to 20 kV at a steady 20 nA thus sets the voltage, the current and
            // then, through the -1 below, the size.
            state.BeamCurrent = -1;
            if (Flags.DebugMode) IOWriteLog("Set kilovolts = " + Str(kilovolts));
            Wait(Settings.KilovoltChangeDelay);
        }
        if (Settings.BeamCurrentPresent && state.BeamCurrent != current) {
            state.BeamCurrent = current;
            state.BeamSize = -1;
            if (Flags.DebugMode) IOWriteLog("Set beam current = " + Str(current));
            Wait(Settings.BeamCurrentChangeDelay);
        }
        if (Settings.BeamSizePresent && (state.BeamSize != size || ConditionForce.ForceSizeFlag)) {
            state.BeamSize = size;
            if (Flags.DebugMode) IOWriteLog("Set beam size = " + Str(size));
            Wait(Settings.BeamSizeChangeDelay);
        }
    });
}

// A value whose setting is marked as not present is left as the caller passed it; only the takeoff
// is overwritten in every case.
void DemoGetConditions(float& takeoff, float& kilovolts, float& current, float& size) {
    takeoff = Settings.DefaultTakeOff;
    if (Settings.OperatingVoltagePresent) kilovolts = Settings.DefaultKiloVolts;
    if (Settings.BeamCurrentPresent) current = Settings.DefaultBeamCurrent;
    if (Settings.BeamSizePresent) size = Settings.DefaultBeamSize;
}

void DemoSetColumnCondition(float takeoff, float kilovolts, float current, float size, const std::string& name) {
    Guard("DemoSetColumnCondition", [&] {
        CheckInitialized("DemoSetColumnCondition");
        if (!Settings.ColumnConditionPresent) return;
        auto& state = Demo.DemoInstrumentState;
        // Preset to the requested values, so that one DemoGetConditions leaves alone compares as
        // equal below.
        float t = takeoff, kv = kilovolts, i = current, s = size;
        DemoGetConditions(t, kv, i, s);
        if (!MiscDifferenceIsSmall(kv, kilovolts, Settings.OperatingVoltageTolerance) ||
            !MiscDifferenceIsSmall(i, current, Settings.BeamCurrentTolerance))
            state.ColumnCondition.clear();
        // The name is stored only after the wait, so a stopped wait leaves the condition unset and
        // the next call with it waits again.
        if (state.ColumnCondition != name || Instrument.ConditionsChangedFlag || ConditionForce.ForceConditionFlag) {
            Wait(Settings.KilovoltChangeDelay);
            state.ColumnCondition = name;
        }
    });
}

}  // namespace tarvelin
