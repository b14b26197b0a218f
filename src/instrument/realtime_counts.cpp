/*
 * Drives the crystals, counters, pulse-height settings and detector slits of the spectrometers
 * through the driver of the configured interface type. The public operations run their body under
 * RealTimeGuard, so a run-time fault blanks the beam before its message is shown. Crystal changes
 * and counts are start-and-poll pairs: the start records the request or clears the scaler's last
 * result, and the poll publishes the crystal or the counts the driver reports. Values read from a
 * driver as numbers are held in locals until they pass their range checks, and only then reach
 * shared state such as Counting. Detector changes resolve all their names first, then move and set
 * one item after another, and record the new indexes last.
 */
#include "base/current_crystals.h"
#include <cmath>
#include <string>

#include "base/clock.h"
#include "base/config_tables.h"
#include "base/hardware_lookups.h"
#include "base/instrument_state.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/quantity_ranges.h"
#include "base/run_lists.h"
#include "base/sample_record.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/waits.h"
#include "instrument/interface_types.h"
#include "instrument/realtime.h"
#include "instrument/realtime_contract.h"

namespace tarvelin {

namespace {

std::int16_t CountsInterfaceType() { return Settings.InterfaceType; }

// Scaler numbers run over the fixed spectrometers first and the tunable ones after them: with 2
// fixed and 3 tunable, 1 to 5 pass and 0 or 6 is refused. RealTimeFail does not return, so code
// after this check may index the scaler tables.
void CheckScaler(std::string_view title, std::int16_t scaler, std::string_view message) {
    if (scaler < 1 || scaler > FixedSpecs() + TunableSpecs()) RealTimeFail(title, message);
}

// Takes a tunable spectrometer number, 1 to TunableSpecs, not a scaler number. Adding FixedSpecs
// gives its scaler: with 2 fixed spectrometers, spectrometer 1 is scaler 3.
void CheckCountsSpectrometer(std::string_view title, std::int16_t spectrometer) {
    if (spectrometer < 1 || spectrometer > TunableSpecs()) RealTimeFail(title, "Invalid motor number");
}

// Type 1 counts on its counter-timer board only with board type 0; without
// it the simulated counters count.
CounterDriver& Counters() {
    if (CountsInterfaceType() == 1 && Settings.CounterTimerType != 0) return InterfaceDriver(0);
    return ConfiguredDriver();
}

// Whether the crystal may be changed where the spectrometer stands.
bool InFlipPosition(std::int16_t spectrometer) {
    // The flip tables are indexed by scaler, the motor position and tolerance by spectrometer, so
    // both numbers are needed here.
    const std::int16_t scaler = FixedSpecs() + spectrometer;
    const float p = Instrument.MotorPositions[spectrometer];
    const float f = Tables.ScalerFlipPositions[scaler];
    const float t = Tables.MotorTolerances[spectrometer];
    switch (Tables.ScalerCrystalFlipFlags[scaler]) {
        case 2: return MiscDifferenceIsSmall(p, f, t);
        // Modes 3 and 4 use the tolerance as a fraction of the flip position, and the limit itself
        // passes. With a flip position of 200 and a tolerance of 0.01, mode 3 accepts about 198
        // and above, mode 4 about 202 and below.
        case 3: return !(p < f - t * f);
        case 4: return !(p > f + t * f);
        default: return true;
    }
}

}  // namespace

// Starts the change and returns without waiting. RequestedCrystals holds the name until
// RealTimeGetCrystalStatus sees the driver report done and makes it the current crystal, so a
// caller must poll that before relying on CurrentCrystals.
void RealTimeChangeCrystal(std::int16_t spectrometer, const std::string& crystal) {
    constexpr std::string_view title = "RealTimeChangeCrystal";
    RealTimeGuard(title, [&] {
        RealTimePace();
        CheckCountsSpectrometer(title, spectrometer);
        if (Trim(crystal).empty())
            RealTimeFail(title, "Crystal name on spectrometer " + Str(spectrometer) + " is blank");
        if (MiscGetCrystalIndex(static_cast<std::int16_t>(FixedSpecs() + spectrometer), crystal) == 0)
            RealTimeFail(title, "Crystal " + crystal + " is not a valid crystal for spectrometer " + Str(spectrometer));
        // A flip flag of 0 or less skips both the position check and the driver call; the crystal
        // is still recorded as requested below.
        if (Tables.ScalerCrystalFlipFlags[FixedSpecs() + spectrometer] > 0) {
            if (!InFlipPosition(spectrometer))
                RealTimeFail(title, "Spectrometer " + Str(spectrometer) + " is not in a valid crystal flip position");
            BusyCall busy(RealTimeOp::ChangeCrystal, CountsInterfaceType());
            ConfiguredDriver().ChangeCrystal(spectrometer, crystal);
        }
        // Reached only when no check refused and the driver call raised nothing, so a failed
        // change leaves the earlier request in place.
        Instrument.RequestedCrystals[spectrometer] = crystal;
        RealTimeTrace("Changing crystal on spectrometer " + Str(spectrometer) + " to " + crystal);
    });
}

void RealTimeGetCrystalStatus(std::int16_t spectrometer, bool& done) {
    constexpr std::string_view title = "RealTimeGetCrystalStatus";
    RealTimeGuard(title, [&] {
        RealTimePace();
        CheckCountsSpectrometer(title, spectrometer);
        {
            BusyCall busy(RealTimeOp::GetCrystalStatus, CountsInterfaceType());
            done = ConfiguredDriver().GetCrystalStatus(spectrometer);
        }
        // Until the driver reports done, the program keeps the old crystal as the current one.
        if (done) Spectrometers.CurrentCrystals[spectrometer] = Instrument.RequestedCrystals[spectrometer];
    });
}

void RealtimeGetCrystalPosition(std::int16_t spectrometer, std::string& crystal) {
    constexpr std::string_view title = "RealTimeGetCrystalPosition";
    RealTimeGuard(title, [&] {
        RealTimePace();
        CheckScaler(title, spectrometer, "Bad motor number");
        BusyCall busy(RealTimeOp::GetCrystalPosition, CountsInterfaceType());
        // The driver writes straight into the caller's string. CurrentCrystals is not touched, so
        // asking for the position does not change what the program takes as the mounted crystal.
        ConfiguredDriver().GetCrystalPosition(spectrometer, crystal);
    });
}

void RealTimeStartCounts(std::int16_t scaler, float countTime, std::int32_t maxCounts, std::int16_t channel,
                         const SampleRecord& sample) {
    constexpr std::string_view title = "RealTimeStartCounts";
    RealTimeGuard(title, [&] {
        RealTimePace();
        CheckScaler(title, scaler, "Invalid scaler number");
        // From here on the scaler holds no finished count: a failed start
        // must not let the next read return the previous counts.
        Counting.ScalerCountsRead[scaler] = false;
        // Zero has its own message because it can name the element and X-ray line being counted;
        // the channel is tested first, so one outside the sample's arrays only shortens the text.
        if (countTime == 0)
            RealTimeFail(title, "Count time is zero on scaler " + Str(scaler) +
                                    (PerChannel<std::string>::InRange(channel)
                                         ? " for " + sample.Symbol[channel] + sample.Xray[channel]
                                         : std::string()));
        if (countTime < ProgramData.MinimumCountTime)
            RealTimeFail(title, "Count time of " + Str(countTime) + " is smaller than " + Str(ProgramData.MinimumCountTime));
        if (countTime > ProgramData.MaximumCountTime)
            RealTimeFail(title, "Count time of " + Str(countTime) + " is larger than " + Str(ProgramData.MaximumCountTime));
        // 99 is refused and 100 passes.
        if (maxCounts < 100) RealTimeFail(title, "Maximum counts of " + Str(static_cast<int>(maxCounts)) + " is too small");
        // Cleared before the driver starts, so that until the first accepted poll the scaler shows
        // zero rather than the previous result.
        Counting.ScalerCounts[scaler] = 0;
        Counting.ScalerCountTimes[scaler] = 0;
        {
            BusyCall busy(RealTimeOp::StartCounts, CountsInterfaceType());
            Counters().StartCounts(scaler, countTime, maxCounts, channel, sample);
        }
        RealTimeTrace("Start count scaler " + Str(scaler) + ", counttime " + Str(countTime) + ", maxcounts " +
                      Str(static_cast<int>(maxCounts)));
    });
}

// One poll of a running count. Partial results are stored as well as final ones, and `done` tells
// which they are; once a count is finished, further calls answer from Counting.
void RealTimeGetCounts(std::int16_t scaler, std::int16_t channel, bool& done) {
    constexpr std::string_view title = "RealTimeGetCounts";
    RealTimeGuard(title, [&] {
        // A finished count is not asked of the driver again, so its stored counts and time stay as
        // they are until RealTimeStartCounts clears the flag. The scaler is range-tested here
        // because this lookup comes before CheckScaler.
        if (scaler >= 1 && scaler <= MAXSCALERS && Counting.ScalerCountsRead[scaler]) {
            done = true;
            return;
        }
        RealTimePace();
        CheckScaler(title, scaler, "Invalid scaler number");
        double counts = 0;
        float elapsed = 0;
        {
            // The block ends the BusyCall with the driver call, before any check below can open a
            // message box.
            BusyCall busy(RealTimeOp::GetCounts, CountsInterfaceType());
            done = Counters().GetCounts(scaler, counts, elapsed, channel);
        }
        // Garbage from a driver must never become a stored count.
        const std::string operation = "GetCounts on scaler " + StrNoBlank(static_cast<int>(scaler));
        // Names the driver that really answered: interface type 1 with a nonzero board type counts
        // through interface 0, just as Counters() chooses.
        const std::string name =
            RealTimeInterfaceName(CountsInterfaceType() == 1 && Settings.CounterTimerType != 0 ? std::int16_t{0} : CountsInterfaceType());
        RealTimeCheckReading(title, name, operation, "counts", counts, kCountReading);
        RealTimeCheckReading(title, name, operation, "an elapsed count time", elapsed, kNonNegativeReading);
        // Counts and time can each be in range and still give an impossible rate, so the quotient
        // is checked too: 1,000,000 counts in 10 seconds is tested as 100,000 per second. A zero
        // time skips this to avoid dividing by it and is refused further down.
        if (elapsed > 0)
            RealTimeCheckReading(title, name, operation, "a count rate", counts / static_cast<double>(elapsed),
                                 kCountRateReading);
        if (done)
            RealTimeTrace("Finished count on scaler " + Str(scaler) + " with " + Str(counts) + " counts and " +
                          Str(elapsed) + " seconds");
        // This applies to unfinished polls too, so a driver must report a time above zero every
        // time. The refusal comes before the stores, which leaves the scaler's earlier values and
        // its unfinished state.
        if (elapsed == 0) RealTimeFail(title, "Zero count time returned from interface on scaler " + Str(scaler));
        Counting.ScalerCounts[scaler] = counts;
        Counting.ScalerCountTimes[scaler] = elapsed;
        // Set last, and true only for a finished count; while it is false the next poll goes back
        // to the driver.
        Counting.ScalerCountsRead[scaler] = done;
    });
}

void RealTimeStopAllCounters() {
    RealTimeGuard("RealTimeStopAllCounters", [&] {
        RealTimePace();
        if (CountsInterfaceType() != 1 || Settings.CounterTimerType == 0) {
            BusyCall busy(RealTimeOp::StopAllCounters, CountsInterfaceType());
            ConfiguredDriver().StopAllCounters();
        }
        RealTimeTrace("All counters stopped");
    });
}

void RealTimeSetPHAParameters(std::int16_t scaler, float baseline, float window, float gain, float bias,
                              std::int16_t mode, float deadTime) {
    constexpr std::string_view title = "RealTimeSetPHAParameters";
    RealTimeGuard(title, [&] {
        RealTimePace();
        // With automated control off nothing is checked, sent or recorded, the last bias included.
        if (!RunOptions.UseAutomatedPHAControlFlag) return;
        CheckScaler(title, scaler, "Scaler number out of range");
        // The ranges every editor of these settings takes them in; the dead
        // time, typed in microseconds, arrives in seconds.
        using namespace quantity;
        // The mode must be 0 or -1, and the dead time is compared in seconds: 3 microseconds
        // arrives as 0.000003.
        if (!(kPHABaseline.Holds(baseline) && kPHAWindow.Holds(window) && kPHAGain.Holds(gain) &&
              kPHABias.Holds(bias) && kPHAModeReading.Holds(mode) && kPHADeadTimeReading.Holds(deadTime)))
            RealTimeFail(title, "PHA parameter out of range");
        if (!Instrument.IgnoreInvalidPHA && Settings.PHAHardwarePresent) {
            const float range = ProgramData.PHAVoltageRange;
            const bool type0 = Settings.PHAHardwareType == 0;
            // Hardware type 0 limits the sum, other types limit each value alone. With a range of
            // 10, a baseline of 6 and a window of 5 are beyond it on type 0 (11) but accepted on
            // the others.
            const bool beyond = type0 ? baseline + window > range : (baseline > range || window > range);
            if (beyond) {
                const std::string text = "Warning- PHA baseline of " + Str(baseline) +
                                         (type0 ? " + window of " : " or window of ") + Str(window) +
                                         " is greater than " + Str(range) + ". " +
                                         "Do you want to ignore this invalid PHA condition for this run?";
                // An answer other than Yes leaves by Abort before anything is sent to the driver
                // or the bias is recorded.
                if (Operator().MsgBox(text, MsgBoxStyle::YesNo + MsgBoxStyle::Question, "RealtimeSetPHAParameters") !=
                    MsgBoxAnswer::Yes)
                    throw Abort{};
                // The flag belongs to the instrument state, not to one scaler, so while it is set
                // no scaler raises the question again.
                Instrument.IgnoreInvalidPHA = true;
            }
        }
        RealTimeTrace("Setting scaler " + Str(scaler) + " PHA (BWGBMD): " + Str(baseline) + Str(window) + Str(gain) +
                      Str(bias) + " " + Str(mode) + Str(deadTime));
        // Interface type 0 gets no driver call, but the bias wait and its record below still
        // apply.
        if (CountsInterfaceType() != 0) {
            BusyCall busy(RealTimeOp::SetPHAParameters, CountsInterfaceType());
            ConfiguredDriver().SetPHAParameters(scaler, PHASettings{baseline, window, gain, bias, mode, deadTime});
        }
        // A detector bias needs time to settle before counting on it again.
        if (bias != Instrument.LastBiases[scaler] && Instrument.LastBiases[scaler] > 0)
            MiscDelay(Settings.BiasChangeDelay, Clock().Now());
        // The next call compares against this value. Going from 1700 to 1750 waits BiasChangeDelay
        // and sending 1750 again does not; a last bias of 0 or less causes no wait.
        Instrument.LastBiases[scaler] = bias;
    });
}

void RealTimeGetPHA(std::int16_t scaler, PHASettings& pha) {
    constexpr std::string_view title = "RealTimeGetPHAParameters";
    RealTimeGuard(title, [&] {
        RealTimePace();
        CheckScaler(title, scaler, "Invalid scaler number");
        // Interface types 0 and 1 and write-only hardware cannot be read back here, so the
        // caller's settings return unchanged.
        if (Settings.WriteOnlyPHAHardware || CountsInterfaceType() < 2) return;
        // Starts as a copy of the caller's settings, so a field the driver leaves alone keeps its
        // value, and a refused reading leaves `pha` as it was.
        PHASettings read = pha;
        {
            BusyCall busy(RealTimeOp::GetPHAParameters, CountsInterfaceType());
            ConfiguredDriver().GetPHAParameters(scaler, read);
        }
        const std::string name = RealTimeInterfaceName(CountsInterfaceType());
        const std::string operation = "GetPHAParameters on scaler " + StrNoBlank(static_cast<int>(scaler));
        const struct {
            const char* what;
            double value;
            const ReadingRange& range;
        } values[] = {{"a PHA baseline", read.baseline, kPHABaselineReading},
                      {"a PHA window", read.window, kPHAWindowReading},
                      {"a PHA gain", read.gain, kPHAGainReading},
                      {"a PHA bias", read.bias, kPHABiasReading},
                      {"a PHA mode", static_cast<double>(read.mode), kPHAModeReading},
                      {"a dead time", read.deadTime, kPHADeadTimeReading}};
        // The first value out of range ends the read, so `pha` takes all six values or none.
        for (const auto& v : values) RealTimeCheckReading(title, name, operation, v.what, v.value, v.range);
        pha = read;
        RealTimeTrace("Getting scaler " + Str(scaler) + " PHA (BWGBMD): " + Str(pha.baseline) + Str(pha.window) +
                      Str(pha.gain) + Str(pha.bias) + Str(pha.mode) + Str(pha.deadTime));
    });
}

// Passes one detector change to the driver on interface types 0 and 8 and does nothing on others.
// It neither paces nor checks the scaler; RealTimeSetDetector does both before calling it.
void RealTimeSetDetector2(std::int16_t kind, std::int16_t scaler, std::int16_t size, std::int16_t position,
                          std::int16_t mode) {
    RealTimeGuard("RealTimeSetDetector2", [&] {
        if (CountsInterfaceType() == 0 || CountsInterfaceType() == 8) ConfiguredDriver().SetDetector(kind, scaler, size, position, mode);
    });
}

void RealTimeGetDetectorStatus(std::int16_t scaler, bool& done) {
    constexpr std::string_view title = "RealTimeGetDetectorStatus";
    RealTimeGuard(title, [&] {
        RealTimePace();
        CheckScaler(title, scaler, "Bad scaler number");
        // Other interface types report done at once, so a caller polling for the detector does not
        // wait on them.
        done = (CountsInterfaceType() == 0 || CountsInterfaceType() == 8) ? ConfiguredDriver().GetDetectorStatus(scaler) : true;
    });
}

void RealTimeSetDetector(std::int16_t scaler, const std::string& slitSize, const std::string& slitPosition,
                         const std::string& mode) {
    constexpr std::string_view title = "RealTimeSetDetector";
    RealTimeGuard(title, [&] {
        RealTimePace();
        CheckScaler(title, scaler, "Bad scaler number");
        struct Item {
            bool present;
            std::int16_t index;
            const std::string& name;
            const char* what;
            std::int16_t exchangeFlag;
            float exchangePosition, exchangeRowland;
        };
        // The order fixes the kind number given to the driver: 1 slit size, 2 slit position, 3
        // detector mode. The tables are read by scaler, which is why CheckScaler must come first.
        Item items[3] = {
            {Settings.DetectorSlitSizePresent, 0, slitSize, "Bad slit size on scaler ",
             Tables.SlitSizeExchangeFlags[scaler], Tables.SlitSizeExchangePositions[scaler],
             Tables.SlitSizeExchangeRowlands[scaler]},
            {Settings.DetectorSlitPositionPresent, 0, slitPosition, "Bad slit position on scaler ",
             Tables.SlitPositionExchangeFlags[scaler], Tables.SlitPositionExchangePositions[scaler],
             Tables.SlitPositionExchangeRowlands[scaler]},
            {Settings.DetectorModePresent, 0, mode, "Bad detector mode on scaler ",
             Tables.DetectorModeExchangeFlags[scaler], Tables.DetectorModeExchangePositions[scaler],
             Tables.DetectorModeExchangeRowlands[scaler]},
        };
        // An item the instrument lacks keeps its recorded index, so the driver still receives a
        // full set of three.
        items[0].index = items[0].present ? MiscGetSlitSizeIndex(scaler, slitSize) : RunOptions.SlitSizeIndexes[scaler];
        items[1].index =
            items[1].present ? MiscGetSlitPositionIndex(scaler, slitPosition) : RunOptions.SlitPositionIndexes[scaler];
        items[2].index = items[2].present ? MiscGetDetectorModeIndex(scaler, mode) : RunOptions.DetectorModeIndexes[scaler];
        // All names are settled before anything moves, so a bad detector mode cannot leave the
        // slits already changed.
        for (const Item& item : items)
            if (item.present && item.index == 0) RealTimeFail(title, item.what + Str(scaler) + ", " + item.name);

        // Zero or negative for a fixed spectrometer, which has no motor to drive to an exchange
        // position: with 2 fixed, scaler 2 gives 0 and scaler 5 gives 3.
        const std::int16_t spectrometer = static_cast<std::int16_t>(scaler - FixedSpecs());
        for (std::int16_t kind = 1; kind <= 3; ++kind) {
            const Item& item = items[kind - 1];
            if (!item.present) continue;
            // Exchange flag 2 means the spectrometer must travel to the item's own exchange
            // position first. Each item saves the position, moves, sets and moves back by itself,
            // since the three may exchange at different places.
            const bool exchange = item.exchangeFlag == 2 && spectrometer > 0;
            float savedPosition = 0, savedRowland = 0;
            if (exchange) {
                DetectorExchangeSaveCurrent(spectrometer, savedPosition, savedRowland);
                DetectorExchangeMove(spectrometer, item.exchangePosition, item.exchangeRowland);
            }
            // Each call carries all three new indexes, those of items still to be set included.
            RealTimeSetDetector2(kind, scaler, items[0].index, items[1].index, items[2].index);
            if (exchange) DetectorExchangeMove(spectrometer, savedPosition, savedRowland);
        }
        // Recorded only after every item has been set and the spectrometer moved back, so a
        // failure on the way keeps the former indexes.
        if (items[0].present) RunOptions.SlitSizeIndexes[scaler] = items[0].index;
        if (items[1].present) RunOptions.SlitPositionIndexes[scaler] = items[1].index;
        if (items[2].present) RunOptions.DetectorModeIndexes[scaler] = items[2].index;
        // An index outside 1 to MAXDETECTOR, such as the 0 of an item not chosen, gives an empty
        // name in the trace instead of a lookup outside the table.
        const auto name = [&](const auto& table, std::int16_t index) {
            return index >= 1 && index <= MAXDETECTOR ? table[scaler][index] : std::string();
        };
        RealTimeTrace("Detector set (SPM): " + name(Tables.SlitSizeStrings, RunOptions.SlitSizeIndexes[scaler]) + ", " +
                      name(Tables.SlitPositionStrings, RunOptions.SlitPositionIndexes[scaler]) + ", " +
                      name(Tables.DetectorModeStrings, RunOptions.DetectorModeIndexes[scaler]));
    });
}

}  // namespace tarvelin
