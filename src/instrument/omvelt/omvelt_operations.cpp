/*
 * Carries out the crystal, counting, pulse height, beam and column operations by passing them to
 * the digital lines of board 0, the counter boards, the PHA boards or the column link. Apart from
 * the crystal routines, the operations run inside BlankOnFailure, which calls OmveltFaraday(1)
 * when one fails and then passes the failure on. Counts are started by one call and polled by
 * another that returns whether they are done. Counter 1 may belong to the beam, which shifts the
 * scalers up by one.
 */
#include <string>

#include "base/clock.h"
#include "base/current_crystals.h"
#include "base/hardware_lookups.h"
#include "base/instrument_state.h"
#include "base/number_format.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/waits.h"
#include "instrument/demo/demo.h"
#include "instrument/omvelt/board_libraries.h"
#include "instrument/omvelt/column_link.h"
#include "instrument/omvelt/counter_timer.h"
#include "instrument/omvelt/omvelt.h"
#include "instrument/omvelt/pha_boards.h"
#include "instrument/omvelt/reporting.h"

namespace tarvelin {

namespace {

MotionControlLibrary& OperationsLib() { return MotionControlLib(); }

constexpr std::int16_t kStrobeChannel = 11;
// Five lines, channels 12 to 16, carry the crystal code with its lowest bit on channel 12, which
// allows codes 0 to 31.
constexpr std::int16_t kFirstCodeChannel = 12;
constexpr std::int16_t kLastCodeChannel = 16;
constexpr double kStrobeWaitSeconds = 0.05;
constexpr std::int32_t kBeamMaximumCounts = 100000000;

std::int16_t Board0(std::string_view title) {
    const std::int16_t h = Omvelt.DCXHandles[0];
    if (h <= 0) OmveltFail(title, "DCX handle is not initialized for board " + Str(0));
    return h;
}

// The board layers report their own failures without touching the beam; the
// operation that called them leaves it blanked.
template <class F>
decltype(auto) BlankOnFailure(std::string_view title, F&& body) {
    try {
        return OmveltGuard(title, std::forward<F>(body));
    } catch (const Abort&) {
        // A failure of the blanking itself is swallowed, so the caller still receives the original
        // one from the rethrow below.
        try {
            OmveltFaraday(1);
        } catch (const Abort&) {
        }
        throw;
    }
}

// The counter of a scaler: counter 1 counts the beam when it has one.
std::int16_t CounterOf(std::int16_t scaler) {
    // With a beam counter, scaler 3 is counter 4; without one it is counter 3. Starting and
    // reading must both go through here to reach the same counter.
    return static_cast<std::int16_t>(Settings.CounterTimerBeamChannel == 1 ? scaler + 1 : scaler);
}

void StartBeamCount(std::string_view title, float countTime) {
    BlankOnFailure(title, [&] {
        if (Settings.CounterTimerBeamChannel == 1) TCStartTimerCounter(1, countTime, kBeamMaximumCounts);
    });
}

// Without a beam counter it returns false with counts at 0 and leaves elapsed as the caller passed
// it.
bool ReadBeamCount(std::string_view title, double& counts, float& elapsed) {
    return BlankOnFailure(title, [&] {
        counts = 0;
        if (Settings.CounterTimerBeamChannel != 1) return false;
        std::int32_t n = 0;
        const bool done = TCReadTimerCounter(1, n, elapsed);
        counts = n;
        return done;
    });
}

}  // namespace

// Puts the crystal's code on the lines and then pulses the strobe. It does not wait for the flip
// to finish; OmveltGetCrystalStatus answers that.
void OmveltChangeCrystal(std::int16_t spectrometer, const std::string& crystal) {
    constexpr std::string_view title = "OmveltChangeCrystal";
    OmveltGuard(title, [&] {
        // The crystal lookup numbers the fixed spectrometers first, so their count is added; the
        // code below uses the plain spectrometer number.
        const std::int16_t k =
            MiscGetCrystalIndex(static_cast<std::int16_t>(Settings.NumberOfFixedSpecs + spectrometer), crystal);
        if (k == 0) OmveltFail(title, "Crystal " + crystal + " is not valid for spectrometer " + Str(spectrometer));
        const std::int16_t h = Board0(title);
        // Four crystals on each of up to eight spectrometers.
        const int code = (spectrometer - 1) * 4 + (k - 1);
        // The strobe is held off while the code lines change, so a half-written code is not
        // strobed.
        OperationsLib().MCEnableDigitalIO(h, kStrobeChannel, false);
        for (std::int16_t c = kFirstCodeChannel; c <= kLastCodeChannel; ++c) {
            // Each line is switched off first, so no bit of an earlier code remains.
            OperationsLib().MCEnableDigitalIO(h, c, false);
            if ((code >> (c - kFirstCodeChannel)) & 1) OperationsLib().MCEnableDigitalIO(h, c, true);
        }
        // Lets the code lines settle before the strobe rises; the second wait gives the pulse its
        // width.
        OperationsLib().MCWait(h, kStrobeWaitSeconds);
        OperationsLib().MCEnableDigitalIO(h, kStrobeChannel, true);
        OperationsLib().MCWait(h, kStrobeWaitSeconds);
        OperationsLib().MCEnableDigitalIO(h, kStrobeChannel, false);
    });
}

bool OmveltGetCrystalStatus(std::int16_t spectrometer) {
    constexpr std::string_view title = "OmveltGetCrystalStatus";
    return OmveltGuard(title, [&] {
        const float t = Tables.ScalerCrystalChangeTimes[Settings.NumberOfFixedSpecs + spectrometer];
        // A change time of -1 means the busy line is read. Any other value means a fixed delay
        // inside this call and then true: 5 waits 5, while 0 falls back to 2.0.
        if (t != -1) {
            MiscDelay(t > 0 ? t : 2.0, Clock().Now());
            return true;
        }
        return OperationsLib().MCGetDigitalIO(Board0(title), OmveltCrystalBusyChannel(spectrometer)) == 0;
    });
}

// Reports the crystal recorded in Spectrometers; the hardware is not asked.
void OmveltGetCrystalPosition(std::int16_t spectrometer, std::string& crystal) {
    OmveltGuard("OmveltGetCrystalPosition", [&] { crystal = Spectrometers.CurrentCrystals[spectrometer]; });
}

void OmveltStartCounts(std::int16_t scaler, float countTime, std::int32_t maxCounts) {
    BlankOnFailure("OmveltStartCounts", [&] {
        // The board is given 4 significant digits; the caller keeps its own.
        const float preset = static_cast<float>(MiscSetSignificantDigits(4, countTime));
        TCStartTimerCounter(CounterOf(scaler), preset, maxCounts);
    });
}

bool OmveltGetCounts(std::int16_t scaler, double& counts, float& elapsed) {
    return BlankOnFailure("OmveltGetCounts", [&] {
        std::int32_t n = 0;
        const bool done = TCReadTimerCounter(CounterOf(scaler), n, elapsed);
        counts = n;
        // The board shows no time in the first instant of a count; a running
        // count reports a time above 0, which the dispatcher requires.
        if (!done && elapsed == 0) elapsed = 0.0001f;
        return done;
    });
}

void OmveltStopAllCounters() {
    BlankOnFailure("OmveltStopAllCounters", [&] {
        const int counting = Settings.NumberOfFixedSpecs + Settings.NumberOfTunableSpecs;
        // One more than the number of spectrometers is passed to make room for the beam counter: 5
        // spectrometers give 6. With none, nothing is sent.
        if (counting > 0) TCStopAll(static_cast<std::int16_t>(counting + 1));
    });
}

// Each group of settings has its own presence switch, so a setup may send several of them or none.
void OmveltSetPHAParameters(std::int16_t scaler, const PHASettings& pha) {
    BlankOnFailure("OmveltSetPHAParameters", [&] {
        if (Settings.PHAHardwarePresent) PHASetPHAHardware(scaler, pha.baseline, pha.window);
        if (Settings.PHAGainBiasPresent) PHASetPHAGainBias(scaler, pha.gain, pha.bias);
        if (Settings.PHAInteDiffPresent) PHASetPHAInteDiff(scaler, pha.mode);
        if (Settings.PHADeadtimePresent) PHASetPHADeadtime(scaler, pha.deadTime);
    });
}

// Faraday and absorbed counts use the same counter 1 and differ only in the title used for
// failures, so one must be read before the other is started.
void OmveltStartFaraday(float countTime) { StartBeamCount("OmveltStartFaraday", countTime); }
void OmveltStartAbsorbed(float countTime) { StartBeamCount("OmveltStartAbsorbed", countTime); }
bool OmveltGetFaraday(double& counts, float& elapsed) { return ReadBeamCount("OmveltGetFaraday", counts, elapsed); }
bool OmveltGetAbsorbed(double& counts, float& elapsed) { return ReadBeamCount("OmveltGetAbsorbed", counts, elapsed); }

// The first argument is ignored. Each of the other three is sent only if its control is present,
// and a type other than 1 or 2 sends nothing.
void OmveltSetConditions(float, float kilovolts, float current, float size) {
    BlankOnFailure("OmveltSetConditions", [&] {
        if (Settings.OperatingVoltagePresent) {
            if (Settings.OperatingVoltageType == 1) OmveltJEOLSetOperatingVoltage(kilovolts);
            else if (Settings.OperatingVoltageType == 2) OmveltJEOLSetOperatingVoltage2(kilovolts);
        }
        if (Settings.BeamCurrentPresent) {
            if (Settings.BeamCurrentType == 1) OmveltJEOLSetBeamCurrent(current);
            else if (Settings.BeamCurrentType == 2) OmveltJEOLSetBeamCurrent2(current);
        }
        if (Settings.BeamSizePresent) {
            if (Settings.BeamSizeType == 1) OmveltJEOLSetBeamSize(size);
            else if (Settings.BeamSizeType == 2) OmveltJEOLSetBeamSize2(size);
        }
    });
}

void OmveltSetColumnCondition(float takeoff, float kilovolts, float current, float size, const std::string& name) {
    BlankOnFailure("OmveltSetColumnCondition", [&] {
        if (Settings.ColumnConditionType != 1 || !Settings.ColumnConditionPresent) return;
        // What the column cannot report compares equal to the request.
        float t = takeoff, kv = kilovolts, i = current, s = size;
        OmveltJeolGetConditions(t, kv, i, s);
        // When the column reports a voltage or current outside tolerance, the remembered name no
        // longer describes it. Forgetting the name makes the same condition be sent again.
        if (!MiscDifferenceIsSmall(kv, kilovolts, Settings.OperatingVoltageTolerance) ||
            !MiscDifferenceIsSmall(i, current, Settings.BeamCurrentTolerance))
            Omvelt.OmveltLastColumnCondition.clear();
        // A condition already in force is not sent twice, which also avoids the change delay,
        // unless one of the two flags demands it.
        if (Omvelt.OmveltLastColumnCondition == name && !Instrument.ConditionsChangedFlag &&
            !ConditionForce.ForceConditionFlag)
            return;
        OmveltJEOLSetColumnCondition(takeoff, kilovolts, current, size, name);
        MiscDelay(Settings.ColumnConditionChangeDelay, Clock().Now());
        // Stored only after the request and its delay have gone through, so a request that failed
        // is not remembered as applied.
        Omvelt.OmveltLastColumnCondition = name;
    });
}

void OmveltSetMagnification(float magnification) {
    BlankOnFailure("OmveltSetMagnification", [&] {
        if (Settings.MagnificationPresent && Settings.MagnificationType == 1) OmveltJeolSetMagnification(magnification);
    });
}

// Leaves the caller's value unchanged when magnification is not present or its type is not 1.
void OmveltGetMagnification(float& magnification) {
    BlankOnFailure("OmveltGetMagnification", [&] {
        if (Settings.MagnificationPresent && Settings.MagnificationType == 1) OmveltJeolGetMagnification(magnification);
    });
}

}  // namespace tarvelin
