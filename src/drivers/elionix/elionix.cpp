/*
 * Runs one spectrometer through the vendor library and turns the negative result codes of its
 * calls into failures, except where a count uses one to say that it is still running. The start
 * checks the configuration, brings up the parts in a fixed order and sets ElionixInitialized last;
 * most other operations refuse to work until then, and the close clears it. A move stores its
 * target once the library has accepted it, the status call copies that target into
 * Instrument.MotorPositions, and the position call reads it there, so a position is current only
 * after a status call. The driver class at the end forwards the program's calls to these functions
 * and leaves empty what this interface does not do.
 */
#include "drivers/elionix/elionix.h"

#include <cmath>
#include <limits>

#include "base/clock.h"
#include "base/current_crystals.h"
#include "base/globals.h"
#include "base/hardware_lookups.h"
#include "base/instrument_state.h"
#include "base/log.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "base/text.h"
#include "drivers/vendor_driver.h"
#include "instrument/saved_positions.h"
#include "instrument/vendor_libraries.h"

namespace tarvelin {

namespace {

// The interface's Faraday operation does nothing, so nothing is blanked.
constexpr VendorBlank kElionixNoBlank = nullptr;

ElionixLibrary& ElionixLibRef() { return ElionixLib(); }
int ElionixTunable() { return Settings.NumberOfTunableSpecs; }
// The row of a tunable spectrometer in the per-spectrometer tables, where the fixed ones come
// first: with 2 fixed spectrometers, tunable 1 is row 3. Table lookups by crystal or detector mode
// go through this, not through the bare number.
std::int16_t ElionixRow(std::int16_t spectrometer) {
    return static_cast<std::int16_t>(Settings.NumberOfFixedSpecs + spectrometer);
}

// Does not return, so code after a failed check may rely on what was checked.
[[noreturn]] void ElionixFail(std::string_view title, const std::string& text) {
    VendorFail(kElionixNoBlank, title, text);
}

// Hands back whatever the body returns, which is how the bool and float functions below answer. A
// return inside a body leaves only the body, so the guard has to stay the last statement of its
// function.
template <class F>
decltype(auto) ElionixGuard(std::string_view title, F&& body) {
    return VendorGuard(kElionixNoBlank, title, std::forward<F>(body));
}

// Called first in the bodies that talk to the instrument. ElionixUpdateConversion does without it
// because the start calls it before the flag is set.
void NeedInitialized(std::string_view title, const char* text = "Elionix interface is not initialized") {
    if (!Elionix.ElionixInitialized) ElionixFail(title, text);
}

void ElionixDebug(const std::string& text) {
    if (Flags.DebugMode) IOWriteLog(text);
}

std::string N(std::int32_t v) { return Str(static_cast<int>(v)); }

// A value as the whole number nearest to value x factor; one beyond a long
// is refused naming what it is.
std::int32_t ElionixWhole(std::string_view title, const char* what, double value, double factor) {
    // Multiplied as double, so that a product too big for a long can still be seen and refused.
    // The finite test is needed beside the limit because a NaN compares false with any limit. With
    // factor 1000, values up to about 2147483 fit.
    const double product = value * factor;
    if (!std::isfinite(product) || std::fabs(product) > std::numeric_limits<std::int32_t>::max())
        ElionixFail(title, std::string(what) + " " + ReadingText(value) + " is out of range for the Elionix interface");
    // Rounds instead of cutting off: 123.456 held as a float times 1000 is not exactly 123456, and
    // truncation could lose a step.
    return static_cast<std::int32_t>(std::lround(product));
}

// The configured position of a crystal of the spectrometer, refused when the
// crystal is not configured or has no Rowland circle radius.
std::int16_t ConfiguredCrystal(std::string_view title, std::int16_t spectrometer, const std::string& crystal,
                               std::int32_t& radius) {
    // The bounds are tested before the row is used, since the tables are indexed by it.
    if (spectrometer < 1 || spectrometer > ElionixTunable() || ElionixRow(spectrometer) > MAXSPEC)
        ElionixFail(title, "Invalid spectrometer number " + StrNoBlank(static_cast<int>(spectrometer)));
    const std::int16_t index = MiscGetCrystalIndex(ElionixRow(spectrometer), crystal);
    if (index == 0)
        ElionixFail(title, "Crystal " + crystal + " is not valid for spectrometer " + Str(static_cast<int>(spectrometer)));
    // The radius goes out through the reference and the crystal's position through the return
    // value, so one check serves both. A zero radius must not get through: ElionixUpdateConversion
    // divides by it.
    radius = ElionixRowlandRadius(crystal);
    if (radius == 0)
        ElionixFail(title, "Crystal " + crystal + " has no valid Rowland circle value (must be LIF, PET, TAP or LSM)");
    return index;
}

// Zero and positive results pass. The code is appended straight to the text, so the text has to
// end in its own separator.
void ResultOf(std::string_view title, std::int32_t result, const std::string& text) {
    if (result < 0) ElionixFail(title, text + N(result));
}

// Names the three codes that the spectrometer start and the moves share; any other negative one
// gets the caller's text and the number, as in "Unknown error moving the spectrometer, -7". The
// cases need no break because ElionixFail does not return.
void MoveResult(std::string_view title, std::int32_t result, const char* unknown) {
    switch (result) {
        case -1: ElionixFail(title, "Gate valve error");
        case -2: ElionixFail(title, "Limit error");
        case -3: ElionixFail(title, "Users stop");
        default: break;
    }
    if (result < 0) ElionixFail(title, std::string(unknown) + N(result));
}

}  // namespace

// A crystal type missing here gets 0, which ConfiguredCrystal refuses. As the start checks each
// configured crystal, a new type has to be added here before an instrument carrying it can start.
std::int32_t ElionixRowlandRadius(const std::string& crystal) {
    if (MiscStringsAreSame(crystal, "LIF") || MiscStringsAreSame(crystal, "PET") || MiscStringsAreSame(crystal, "TAP"))
        return 200;
    if (MiscStringsAreSame(crystal, "LSM")) return 185;
    return 0;
}

// The configuration is checked before VendorStart is entered, ahead of the calls that start the
// hardware. Inside it the order is spectrometer, amplifier, crystal, slit, Rowland circle and
// vacuum, and a failure at any step ends the start there.
void ElionixInitInterface() {
    constexpr std::string_view title = "ElionixInitInterface";
    ElionixGuard(title, [&] {
        if (!ElionixLibRef().Available())
            VendorReport(title, std::string("The Elionix spectrometer library ") + kElionixLibraryName +
                                    " is not available on this computer, so the Elionix interface cannot be opened");
        if (Settings.NumberOfFixedSpecs > 0)
            VendorReport(title, "The Elionix interface does not support FIXED spectrometers");
        if (Settings.NumberOfStageMotors == 4)
            VendorReport(title, "The Elionix interface does not support a W (rotation) motor");
        if (ElionixTunable() >= 2) VendorReport(title, "The Elionix interface only supports one spectrometer");
        VendorStart(title, {.prefix = "Elionix", .fixedSpectrometers = false, .rotationAxis = false}, [&] {
            IOWriteLog("Initializing Elionix DLL Interface");
            // Without a spectrometer there is nothing behind the library to start.
            if (ElionixTunable() < 1) {
                // The interface counts as started, so later calls get past NeedInitialized.
                // ElionixInitSpectrometer and the close therefore test the number of spectrometers
                // again before they move anything.
                Elionix.ElionixInitialized = true;
                return;
            }
            const std::int32_t p = ElionixLibRef().Winip();
            MoveResult(title, p, "Unknown error initializing the spectrometer, ");
            ElionixDebug("Spectrometer initialized");
            ResultOf(title, ElionixLibRef().Winix(), "Unknown error initializing the amplifier, ");
            ElionixDebug("Amplifier initialized");
            ResultOf(title, ElionixLibRef().Winic(), "Unknown error initializing the crystal, ");
            ElionixDebug("Crystal initialized");
            // The crystal in place is kept only once the whole start succeeded.
            const std::string inPosition = Tables.CrystalNames[ElionixRow(1)][1];
            const std::int32_t slit = ElionixLibRef().Wislit();
            // The codes mean the same as in MoveResult, but the texts name the slit, so that the
            // operator can tell which part stopped.
            switch (slit) {
                case -1: ElionixFail(title, "Gate valve error (slit)");
                case -2: ElionixFail(title, "Limit error (slit)");
                case -3: ElionixFail(title, "Users stop (slit)");
                default: break;
            }
            if (slit < 0) ElionixFail(title, "Unknown error initializing the slit, " + N(slit));
            ElionixDebug("Slit initialized");
            // These indexes are assigned, not read from the library. ElionixDetectorSettings is
            // left alone here, so after a first start it still holds zeros and the first size or
            // mode asked for is really sent.
            RunOptions.SlitSizeIndexes[1] = 2;
            RunOptions.SlitPositionIndexes[1] = 1;
            RunOptions.DetectorModeIndexes[1] = 1;
            IOWriteLog("Loading spectrometer crystals");
            // Collected in a local array and copied to the shared state only after the Rowland
            // circle has moved: a start that fails on a crystal leaves the earlier radii as they
            // were. The loop is capped at MAXCRYS, the size of the array.
            Array1<std::int32_t, MAXCRYS> radii{};
            for (int c = 1; c <= std::min<int>(Tables.NumberOfCrystals[ElionixRow(1)], MAXCRYS); ++c)
                ConfiguredCrystal(title, 1, Tables.CrystalNames[ElionixRow(1)][c], radii[c]);
            std::int32_t radius = 0;
            ConfiguredCrystal(title, 1, inPosition, radius);
            // The library takes the radius in thousandths: 200 is sent as 200000 and 185 as
            // 185000.
            ResultOf(title, ElionixLibRef().Wrowl(ElionixWhole(title, "Rowland circle", radius, 1000)),
                     "Rowland circle error returned from Elionix interface, ");
            Elionix.ElionixCrystalRowlandRadii = radii;
            ElionixUpdateConversion(1, inPosition);
            IOWriteLog("Spectrometer crystals loaded");
            if (ElionixLibRef().Wvacuum() < 0) ElionixFail(title, "Bad vacuum warning");
            IOWriteLog("Vacuum status Ok");
            Spectrometers.CurrentCrystals[1] = inPosition;
            Instrument.RowlandCircles[1] = 200;
            IOWriteLog("Elionix DLL Spectrometer Interface Initialized");
            // Reached only when each step above has passed. Setting it earlier would let moves
            // through to a half started instrument.
            Elionix.ElionixInitialized = true;
        });
    });
}

// Drives to the recorded position, so that the record and the mechanism agree even though the
// library is not asked where the spectrometer stands. It must run after ElionixInitInterface,
// because the move demands the initialized flag.
void ElionixInitSpectrometer() {
    constexpr std::string_view title = "ElionixInitSpectrometer";
    ElionixGuard(title, [&] {
        if (ElionixTunable() < 1) return;
        ElionixDebug("Moving Elionix spectrometer to known position...");
        ElionixMoveMotor(1, Instrument.MotorPositions[1]);
        InstrumentSaveCrystalMotorPositions();
    });
}

void ElionixCloseInterface() {
    constexpr std::string_view title = "ElionixCloseInterface";
    ElionixGuard(title, [&] {
        // Comes before the flag test, so the boards are closed even when the start never finished.
        VendorCloseBoards();
        if (!Elionix.ElionixInitialized) return;
        if (ElionixTunable() >= 1) {
            IOWriteLog("Closing Elionix interface");
            ElionixDebug("Setting detector mode to " + Tables.DetectorModeStrings[ElionixRow(1)][1]);
            // Kind 3 with mode 1 sends mode 0 to the library, or nothing when mode 1 was the last
            // one set. The other arguments play no part for this kind.
            ElionixSetDetector(3, 1, 1, 1, 1);
            if (MiscMotorTravel(1).Holds(kElionixParkPosition)) {
                ElionixDebug("Moving spectrometer to 250");
                ElionixMoveMotor(1, kElionixParkPosition);
                // Copies the park position into Instrument.MotorPositions. Without this call the
                // save below would store the position from before parking, and the next start
                // would drive the spectrometer by a wrong record.
                ElionixGetMotorStatus(1);
            } else {
                // Parking would drive the spectrometer past its limits.
                Operator().MsgBox("The park position " + Str(kElionixParkPosition) +
                                      " is out of limits for motor " + Tables.MotorLabels[1] + " (must be " +
                                      MiscMotorTravelText(1, true) + "), so the spectrometer was not parked",
                                  MsgBoxStyle::Exclamation, title);
            }
            // Saved whether or not the spectrometer was parked, so the record also holds when the
            // park position was out of limits.
            InstrumentSaveCrystalMotorPositions();
        }
        // Cleared only now, because the detector and motor calls above would be refused without
        // it.
        Elionix.ElionixInitialized = false;
    });
}

// The motor number only chooses where the target is kept; the library call does not take it. A
// target of 250 is sent as 250000.
void ElionixMoveMotor(std::int16_t motor, float target) {
    constexpr std::string_view title = "ElionixMoveMotor";
    ElionixGuard(title, [&] {
        NeedInitialized(title, "Elionix interface is not initialzed");
        const std::int32_t r = ElionixLibRef().Wssp(ElionixWhole(title, "Spectrometer position", target, 1000));
        // This code is particular to the spectrometer move, so it is taken out before MoveResult
        // would report it as unknown.
        if (r == -4) ElionixFail(title, "Out of range error");
        MoveResult(title, r, "Unknown error moving the spectrometer, ");
        // Stored only after the move has succeeded: a refused or stopped move keeps the former
        // target, and a status call then does not report a place that was never reached.
        Elionix.ElionixMotorTargets[motor] = target;
    });
}

// Does not poll the library: the move has ended by the time this runs, so the answer is true
// whenever it returns. Its real work is to publish the target as the actual position, so a caller
// must not skip it after a move.
bool ElionixGetMotorStatus(std::int16_t motor) {
    constexpr std::string_view title = "ElionixGetMotorStatus";
    return ElionixGuard(title, [&] {
        NeedInitialized(title);
        Instrument.MotorPositions[motor] = Elionix.ElionixMotorTargets[motor];
        return true;
    });
}

// Reads the program's own record, not the instrument. Between a move and the next status call this
// is still the old position.
float ElionixGetMotorPosition(std::int16_t motor) {
    constexpr std::string_view title = "ElionixGetMotorPosition";
    return ElionixGuard(title, [&] {
        NeedInitialized(title);
        return Instrument.MotorPositions[motor];
    });
}

// The crystal is checked before the mechanism is touched. Then come the crystal, the Rowland
// circle that suits it and the conversion factor, the last changed only once the library has
// accepted both moves.
void ElionixChangeCrystal(std::int16_t spectrometer, const std::string& crystal) {
    constexpr std::string_view title = "ElionixChangeCrystal";
    ElionixGuard(title, [&] {
        NeedInitialized(title);
        std::int32_t radius = 0;
        const std::int16_t index = ConfiguredCrystal(title, spectrometer, crystal, radius);
        // The library wants the crystal's place in the configured list, not its name, so the order
        // of that list must match the order in the instrument.
        ResultOf(title, ElionixLibRef().Wccr(index), "Crystal change error returned from Elionix interface, ");
        ResultOf(title, ElionixLibRef().Wrowl(ElionixWhole(title, "Rowland circle", radius, 1000)),
                 "Rowland circle error returned from Elionix interface, ");
        ElionixUpdateConversion(spectrometer, crystal);
    });
}

bool ElionixGetCrystalStatus(std::int16_t) {
    constexpr std::string_view title = "ElionixGetCrystalStatus";
    return ElionixGuard(title, [&] {
        NeedInitialized(title);
        std::int32_t unit = 0, status = 0;
        ResultOf(title, ElionixLibRef().Wccrs(unit, status), "Status (crystal) error returned from Elionix interface, ");
        // Only 1 counts as finished. Other results that are not negative mean that the caller
        // should ask again.
        return status == 1;
    });
}

void ElionixUpdateConversion(std::int16_t spectrometer, const std::string& crystal) {
    constexpr std::string_view title = "ElionixUpdateConversion";
    ElionixGuard(title, [&] {
        std::int32_t radius = 0;
        ConfiguredCrystal(title, spectrometer, crystal, radius);
        // Half the 2d value divided by the radius: a table entry of 8 with radius 200 gives 8 / 2
        // / 200 = 0.02. The division is done in double and narrowed once at the end.
        Tables.MotUnitsToAngstromMicron[spectrometer] =
            static_cast<float>(static_cast<double>(Tables.CrystalType2d[3]) / 2.0 / radius);
    });
}

// Takes any radius that fits the library's number, not just 200 or 185, and leaves the conversion
// factor as it was.
void ElionixMoveRowland(std::int16_t, float rowland) {
    constexpr std::string_view title = "ElionixMoveRowland";
    ElionixGuard(title, [&] {
        NeedInitialized(title);
        ResultOf(title, ElionixLibRef().Wrowl(ElionixWhole(title, "Rowland circle", rowland, 1000)),
                 "Move Rowland error returned from Elionix interface, ");
    });
}

// The kind says which argument counts: 1 the slit size, 2 the slit position, 3 the detector mode.
// A size or mode equal to the last one is not sent again. The record changes only after the
// library has accepted the value, so a failed setting is tried again on the next call.
void ElionixSetDetector(std::int16_t kind, std::int16_t, std::int16_t size, std::int16_t position,
                        std::int16_t mode) {
    constexpr std::string_view title = "ElionixSetDetector";
    ElionixGuard(title, [&] {
        NeedInitialized(title);
        ElionixDetectorRecord& last = Elionix.ElionixDetectorSettings;
        if (kind == 1 && size != last.LastSlitSize) {
            ResultOf(title, ElionixLibRef().Wslit(size), "Status (slit) error returned from Elionix interface, ");
            last.LastSlitSize = size;
        }
        // The position is only recorded; no library call goes with it.
        if (kind == 2) last.LastSlitPosition = position;
        if (kind == 3 && mode != last.LastDetectorMode) {
            // The program counts modes from 1 and the library from 0, so mode 2 is sent as 1.
            ResultOf(title, ElionixLibRef().Whvof(mode - 1), "Status (mode) error returned from Elionix interface, ");
            last.LastDetectorMode = mode;
        }
    });
}

// Asks about the slit alone, so it says nothing about a detector mode that was just changed.
bool ElionixGetDetectorStatus(std::int16_t) {
    constexpr std::string_view title = "ElionixGetDetectorStatus";
    return ElionixGuard(title, [&] {
        NeedInitialized(title);
        std::int32_t unit = 0, status = 0;
        ResultOf(title, ElionixLibRef().Wslits(unit, status), "Status (slit) error returned from Elionix interface, ");
        return status == 1;
    });
}

void ElionixStartCounts(std::int16_t, float countTime) {
    constexpr std::string_view title = "ElionixStartCounts";
    ElionixGuard(title, [&] {
        NeedInitialized(title);
        ElionixLibRef().Wmsr_Start(countTime);
        // Taken after the start call, so the time spent in that call is not counted as elapsed.
        Elionix.ElionixCountStart = Clock().Now();
        Elionix.ElionixCountTime = countTime;
    });
}

// False means that the count is still running. The counts so far are handed out in either case.
bool ElionixGetCounts(std::int16_t, double& counts, float& elapsed) {
    constexpr std::string_view title = "ElionixGetCounts";
    return ElionixGuard(title, [&] {
        NeedInitialized(title);
        std::int32_t value = 0;
        const std::int32_t r = ElionixLibRef().Wmsr_Read(value);
        counts = value;
        // Here a negative result is no error, which is why it does not go through ResultOf. The
        // clock counts in days: a difference of 0.0001 is 8.64 seconds. The floor keeps the
        // elapsed time above zero when the clock has not moved yet.
        if (r < 0) {
            const double seconds = (Clock().Now() - Elionix.ElionixCountStart) * 86400.0;
            elapsed = seconds <= 0 ? 0.0001f : static_cast<float>(seconds);
            return false;
        }
        // A finished count reports the time that was asked for, so a late poll does not stretch it
        // and lower the count rate.
        elapsed = Elionix.ElionixCountTime;
        return true;
    });
}

void ElionixSetPHAParameters(std::int16_t, float baseline, float window, float gain, float bias) {
    constexpr std::string_view title = "ElionixSetPHAParameters";
    ElionixGuard(title, [&] {
        NeedInitialized(title);
        if (Settings.PHAHardwarePresent) {
            // Scaled by 102.3, so 10 becomes 1023. Both numbers are converted before the call, so
            // one out of range leaves the pair unchanged.
            const std::int32_t b = ElionixWhole(title, "PHA baseline", baseline, 102.3);
            const std::int32_t w = ElionixWhole(title, "PHA window", window, 102.3);
            ResultOf(title, ElionixLibRef().Wsph(b, w), "Baseline/window error returned from Elionix interface, ");
        }
        // Independent of the block above: an instrument may have either, both or neither. Bias and
        // gain are rounded to whole numbers, so 1700.4 is sent as 1700.
        if (Settings.PHAGainBiasPresent) {
            const std::int32_t hv = ElionixWhole(title, "PHA bias", bias, 1);
            const std::int32_t g = ElionixWhole(title, "PHA gain", gain, 1);
            ResultOf(title, ElionixLibRef().Wshv(hv), "Bias (hv) error returned from Elionix interface, ");
            ResultOf(title, ElionixLibRef().Wsag(g), "Gain error returned from Elionix interface, ");
        }
    });
}

bool ElionixGetFaraday(float& current) {
    constexpr std::string_view title = "ElionixGetFaraday";
    return ElionixGuard(title, [&] {
        NeedInitialized(title);
        float value = 0;
        ResultOf(title, ElionixLibRef().Wmma(value), "Status error returned from Elionix interface, ");
        // The reading is divided by 1000, so 12500 becomes 12.5. On a failure the caller's value
        // is not touched.
        current = value / 1000.0f;
        return true;
    });
}

void ElionixFilamentStandby(std::int16_t) {
    constexpr std::string_view title = "ElionixFilamentStandby";
    // Only checks that the interface is started; no standby command is sent.
    ElionixGuard(title, [&] { NeedInitialized(title); });
}

namespace {

// Holds no state of its own: everything lives in the shared Elionix record and the program's
// tables. Calls with an empty body leave their reference arguments as the caller passed them, so a
// caller must not take those for readings.
class ElionixDriver final : public ControllerDriver {
public:
    // The spectrometer is driven to its last recorded position right after
    // the start, as the interface's own start sequence.
    void InitInterface() override {
        ElionixInitInterface();
        ElionixInitSpectrometer();
    }
    void CloseInterface() override { ElionixCloseInterface(); }

    void MoveMotor(std::int16_t m, float p) override { ElionixMoveMotor(m, p); }
    float GetMotorPosition(std::int16_t m) override { return ElionixGetMotorPosition(m); }
    bool GetMotorStatus(std::int16_t m) override { return ElionixGetMotorStatus(m); }
    void SetMotor(std::int16_t, float&) override {}
    void StopAllMotors() override {}
    void MoveRowland(std::int16_t s, float r) override { ElionixMoveRowland(s, r); }

    void MoveStageMotors(std::int16_t, float, float, float, float) override {}
    void GetStageMotorPositions(float&, float&, float&, float&) override {}

    void ChangeCrystal(std::int16_t s, const std::string& c) override { ElionixChangeCrystal(s, c); }
    bool GetCrystalStatus(std::int16_t s) override { return ElionixGetCrystalStatus(s); }
    // Answers from the program's record of the crystal in place, without asking the library.
    void GetCrystalPosition(std::int16_t s, std::string& c) override { c = Spectrometers.CurrentCrystals[s]; }

    void StartCounts(std::int16_t s, float time, std::int32_t, std::int16_t, const SampleRecord&) override {
        ElionixStartCounts(s, time);
    }
    bool GetCounts(std::int16_t s, double& counts, float& elapsed, std::int16_t) override {
        return ElionixGetCounts(s, counts, elapsed);
    }
    void StopAllCounters() override {}

    void SetPHAParameters(std::int16_t s, const PHASettings& p) override {
        ElionixSetPHAParameters(s, p.baseline, p.window, p.gain, p.bias);
    }
    // Nothing is read back: the values stay as passed.
    void GetPHAParameters(std::int16_t, PHASettings&) override {}

    void SetDetector(std::int16_t kind, std::int16_t scaler, std::int16_t size, std::int16_t position,
                     std::int16_t mode) override {
        ElionixSetDetector(kind, scaler, size, position, mode);
    }
    bool GetDetectorStatus(std::int16_t scaler) override { return ElionixGetDetectorStatus(scaler); }

    void Faraday(std::int16_t) override {}
    bool GetFaraday(float& current, float&) override { return ElionixGetFaraday(current); }
    // Absorbed current is read with the same library call as the Faraday current.
    bool GetAbsorbed(float& current, float&) override { return ElionixGetFaraday(current); }
    void FilamentStandby(std::int16_t mode) override { ElionixFilamentStandby(mode); }

    void SetConditions(float, float, float, float) override {}
    void SetColumnCondition(float, float, float, float, const std::string&) override {}
    void GetConditions(float&, float&, float&, float&) override {}
    void ROMStartPeak(std::int16_t, float) override {}
    // Answers true at once, so a caller waiting for a peak scan does not hang.
    bool ROMWaitPeak(std::int16_t) override { return true; }
    void UpdateConversion(std::int16_t s, const std::string& c) override { ElionixUpdateConversion(s, c); }
};

}  // namespace

std::unique_ptr<InstrumentDriver> MakeElionixDriver() { return std::make_unique<ElionixDriver>(); }

}  // namespace tarvelin
