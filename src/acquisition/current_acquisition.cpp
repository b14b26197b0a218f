/*
 * Moves acquisition settings between a sample and the program's current parameters, and refuses a
 * sample the instrument cannot measure. CurrentTakeSample copies sample to parameters after
 * CurrentGetDefaults has filled entries still at zero; CurrentUpdateCurrent does the same inside a
 * SaveScope and then calls DataCurrent once more. CurrentUpdateSample copies the other way, either
 * the count settings alone or the remaining settings too. Both directions work on the
 * CurrentParameters arrays, indexed by channel from 1, so a setting added to one copy usually
 * needs its partner in the other. CurrentCheckRealTime leaves the sample unchanged and stops at
 * the first problem it finds.
 */
#include "acquisition/current_acquisition.h"

#include <cmath>
#include <string>

#include "acquisition/channel_lookups.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/hardware_lookups.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/quantity_ranges.h"
#include "base/settings.h"
#include "base/text.h"
#include "database/current_parameters.h"
#include "database/sample_rows.h"
#include "database/transactions.h"
#include "physics/spectrometer_positions.h"

namespace tarvelin {

namespace {

// Values of SampleRecord::Types. The type decides which count times and which background setting a
// sample hands to the current parameters.
constexpr std::int16_t kStandard = 1;
constexpr std::int16_t kUnknown = 2;
constexpr std::int16_t kWavescan = 3;

// Capped at MAXCHAN so that loops from 1 stay inside the per-channel arrays; a count of zero runs
// no pass. The two copies use this count, the defaults and the checks the analysed count below.
int Channels(const SampleRecord& s) { return s.ChannelCount < MAXCHAN ? s.ChannelCount : MAXCHAN; }
int CurrentAcquisitionAnalyzed(const SampleRecord& s) {
    return s.AnalyzedChannelCount < MAXCHAN ? s.AnalyzedChannelCount : MAXCHAN;
}

// The index (1..6) of a line among the six line names; 0 for any other.
int LineIndex(const std::string& xray) {
    // Counting from 1 leaves 0 free to mean not found; CurrentGetDefaults subtracts 1 before it
    // passes the index on.
    for (int l = 1; l <= 6; ++l)
        if (MiscStringsAreSame(xray, Vocabularies.XrayNames[l])) return l;
    return 0;
}

// Zero stands for not set, so a value already there is kept. A setting of exactly 0 cannot be told
// from an empty one and takes the default.
template <class T>
void FillZero(T& entry, T value) {
    if (entry == T{}) entry = value;
}

// Declared as not returning, so the code after a test that refuses may rely on that test having
// held.
[[noreturn]] void CurrentAcquisitionRefuse(const std::string& text) {
    Fail("CurrentCheckRealTime", text, MsgBoxStyle::Exclamation);
}

// A sample not yet in the run (a start checks it before it makes it) by its name.
std::string CurrentAcquisitionLabel(const SampleRecord& s) {
    const std::int16_t row = SampleGetRowOfSample(s);
    return row > 0 ? SampleGetString(row) : s.Names;
}

std::string Element(const SampleRecord& s, int i) { return s.Symbol[i] + " " + s.Xray[i]; }

}  // namespace

void CurrentUpdateCurrent(SampleRecord& sample) {
    // The sample's parameters become the program's with the save that
    // stores them.
    const SaveScope scope;
    CurrentTakeSample(sample);
    DataCurrent(2, sample);
}

void CurrentTakeSample(SampleRecord& sample) {
    DataCurrent(1, sample);
    // Has to run before the copy: it replaces an on-peak position of 0 in the sample itself, and
    // the loop then carries the new position into CurOnPeak. The scan ranges, peaking sizes and
    // scan points it fills are not touched by the loop, so they remain as defaults.
    CurrentGetDefaults(sample);
    RunTimeGuard("CurrentUpdateCurrent", [&] {
        CurrentParameterArrays& c = CurrentParameters;
        const bool std = sample.Types == kStandard, unk = sample.Types == kUnknown, wav = sample.Types == kWavescan;
        for (int i = 1; i <= Channels(sample); ++i) {
            // A wavescan leaves these three alone, so the times of the last standard or unknown
            // still stand for the next one.
            if (std || unk) {
                c.CurOnCountTime[i] = sample.LastOnCountTime[i];
                c.CurHiCountTime[i] = sample.LastHiCountTime[i];
                c.CurLoCountTime[i] = sample.LastLoCountTime[i];
            }
            // The converse case: a standard or unknown does not replace the wavescan and
            // quick-scan times.
            if (wav) {
                c.CurWaveCountTime[i] = sample.LastWaveCountTime[i];
                c.CurQuickCountTime[i] = sample.LastQuickCountTime[i];
            }
            c.CurPeakCountTime[i] = sample.LastPeakCountTime[i];
            if (unk) c.CurUnknownCountFactor[i] = sample.LastCountFactor[i];
            c.CurUnknownMaxCount[i] = sample.LastMaxCount[i];
            // Standards and unknowns have separate background arrays, so changing the type for one
            // kind leaves the other as it was. A wavescan updates neither.
            if (std) c.CurStdBackgroundType[i] = sample.BackgroundType[i];
            if (unk) c.CurUnkBackgroundType[i] = sample.BackgroundType[i];
            c.CurOrderNumber[i] = sample.Order[i];
            c.CurOnPeak[i] = sample.OnPeak[i];
            c.CurHiPeak[i] = sample.HiPeak[i];
            c.CurLoPeak[i] = sample.LoPeak[i];
            c.CurDeadTime[i] = sample.DeadTime[i];
            c.CurBaseline[i] = sample.BaseLine[i];
            c.CurWindow[i] = sample.Window[i];
            c.CurGain[i] = sample.Gain[i];
            c.CurBias[i] = sample.Bias[i];
            c.CurInteDiffMode[i] = sample.InteDiffMode[i];
            c.CurDetectorSlitSize[i] = sample.DetectorSlitSize[i];
            c.CurDetectorSlitPosition[i] = sample.DetectorSlitPosition[i];
            c.CurDetectorMode[i] = sample.DetectorMode[i];
            // Flags are held in the arrays as -1 or 0; CurrentUpdateSample reads a nonzero value
            // back as true.
            c.CurIntegratedIntensitiesUseIntegratedFlag[i] = sample.IntegratedIntensitiesUseIntegratedFlag[i] ? -1 : 0;
            c.CurIntegratedIntensitiesInitialStepSize[i] = sample.IntegratedIntensitiesInitialStepSize[i];
            c.CurIntegratedIntensitiesMinimumStepSize[i] = sample.IntegratedIntensitiesMinimumStepSize[i];
            c.CurEDSWeightPercentsElementFlag[i] = sample.EDSWeightPercentsElementFlag[i] ? -1 : 0;
        }
    });
}

void CurrentUpdateSample(CurrentUpdateMode mode, SampleRecord& sample) {
    RunTimeGuard("CurrentUpdateSample", [&] {
        const CurrentParameterArrays& c = CurrentParameters;
        for (int i = 1; i <= Channels(sample); ++i) {
            // The count settings go to the sample whatever its type and whatever the mode, unlike
            // the way back in CurrentTakeSample, where several of them depend on the type.
            sample.LastOnCountTime[i] = c.CurOnCountTime[i];
            sample.LastHiCountTime[i] = c.CurHiCountTime[i];
            sample.LastLoCountTime[i] = c.CurLoCountTime[i];
            sample.LastWaveCountTime[i] = c.CurWaveCountTime[i];
            sample.LastQuickCountTime[i] = c.CurQuickCountTime[i];
            sample.LastPeakCountTime[i] = c.CurPeakCountTime[i];
            sample.LastCountFactor[i] = c.CurUnknownCountFactor[i];
            sample.LastMaxCount[i] = c.CurUnknownMaxCount[i];
            // In another mode the channel is finished here, and its order, positions, detector
            // settings and background type stay the sample's own.
            if (mode != CurrentUpdateMode::Everything) continue;

            if (sample.Types == kStandard) sample.BackgroundType[i] = c.CurStdBackgroundType[i];
            if (sample.Types == kUnknown) sample.BackgroundType[i] = c.CurUnkBackgroundType[i];
            // Type 0 is off-peak, which CurrentCheckRealTime refuses on a fixed spectrometer. A
            // wavescan channel without a motor therefore keeps the type it has.
            if (sample.Types == kWavescan && sample.Motor[i] > 0) sample.BackgroundType[i] = 0;
            // A quick standard of the automation keeps the order it was set up with.
            if (!(Flags.AutomateInProgress && RunOptions.UseQuickStandardsFlag)) sample.Order[i] = c.CurOrderNumber[i];
            sample.OnPeak[i] = c.CurOnPeak[i];
            sample.HiPeak[i] = c.CurHiPeak[i];
            sample.LoPeak[i] = c.CurLoPeak[i];
            sample.DeadTime[i] = c.CurDeadTime[i];
            sample.BaseLine[i] = c.CurBaseline[i];
            sample.Window[i] = c.CurWindow[i];
            sample.Gain[i] = c.CurGain[i];
            sample.Bias[i] = c.CurBias[i];
            sample.InteDiffMode[i] = c.CurInteDiffMode[i];
            sample.DetectorSlitSize[i] = c.CurDetectorSlitSize[i];
            sample.DetectorSlitPosition[i] = c.CurDetectorSlitPosition[i];
            sample.DetectorMode[i] = c.CurDetectorMode[i];
            sample.IntegratedIntensitiesUseIntegratedFlag[i] = c.CurIntegratedIntensitiesUseIntegratedFlag[i] != 0;
            sample.IntegratedIntensitiesInitialStepSize[i] = c.CurIntegratedIntensitiesInitialStepSize[i];
            sample.IntegratedIntensitiesMinimumStepSize[i] = c.CurIntegratedIntensitiesMinimumStepSize[i];
            sample.EDSWeightPercentsElementFlag[i] = c.CurEDSWeightPercentsElementFlag[i] != 0;
        }
    });
}

void CurrentGetDefaults(SampleRecord& sample) {
    CurrentParameterArrays& c = CurrentParameters;
    for (int i = 1; i <= CurrentAcquisitionAnalyzed(sample); ++i) {
        const int s = sample.Motor[i];
        // A motor number below 1 means a fixed spectrometer, which has no position to work out.
        if (s < 1) continue;
        // A copy, so that the lookup cannot change the sample's own line name.
        std::string line = sample.Xray[i];
        float keV = 0, lambda = 0;
        XrayGetKevLambda(sample.Symbol[i], line, keV, lambda);
        const float twoD = sample.Crystal2d[i], k = sample.K[i];
        // Kind 0 is given the wavelength and yields the theoretical position. The calls through
        // `at` below use other kinds and pass an on-peak position in its place.
        const float predicted = XrayCalculatePositions(0, s, 1, twoD, k, lambda);
        float corrected = predicted;
        const int l = LineIndex(sample.Xray[i]);
        // LineIndex's 1..6 becomes 0..5 here. A line outside the six names keeps the predicted
        // position even with the calibration option on.
        if (Settings.UseMultiplePeakCalibrationOffset && l > 0)
            corrected = XrayCalculateActualPosition(l - 1, s, sample.Crystal[i], predicted);
        if (sample.OnPeak[i] == 0) sample.OnPeak[i] = corrected;
        // Read after the fill above, so the ranges below follow the sample's own on-peak position
        // when it has one and the corrected prediction otherwise.
        const float p = sample.OnPeak[i];
        const auto at = [&](int kind) { return XrayCalculatePositions(kind, s, 1, twoD, k, p); };
        // The tables are indexed by counter, and the fixed spectrometers come first: with 1 fixed
        // spectrometer, spectrometer 3 reads entry 4.
        const int scaler = Settings.NumberOfFixedSpecs + s;
        FillZero(c.CurOnPeak[i], predicted);
        FillZero(c.CurHiPeak[i], at(1));
        FillZero(c.CurLoPeak[i], at(2));
        FillZero(c.CurWaveScanHiPeak[i], at(3));
        FillZero(c.CurWaveScanLoPeak[i], at(4));
        FillZero(c.CurPeakScanHiPeak[i], at(5));
        FillZero(c.CurPeakScanLoPeak[i], at(6));
        FillZero(c.CurPeakingStartSize[i], at(9));
        FillZero(c.CurPeakingStopSize[i], at(10));
        RunTimeGuard("CurrentGetDefaults", [&] {
            // These five come from the configuration by counter and not from the position, so
            // unset channels on one spectrometer get equal values.
            FillZero(c.CurWaveScanPoint[i], Tables.ScalerWaveScanPoints[scaler]);
            FillZero(c.CurPeakScanPoint[i], Tables.ScalerPeakScanPoints[scaler]);
            FillZero(c.CurMinimumPeakToBackground[i], Tables.ScalerMinimumPeakToBackground[scaler]);
            FillZero(c.CurMinimumPeakCount[i], Tables.ScalerMinimumPeakCounts[scaler]);
            FillZero(c.CurMaximumPeakAttempt[i], Tables.ScalerMaximumPeakAttempts[scaler]);
        });
    }
}

void CurrentCheckRealTime(const SampleRecord& sample) {
    const int n = CurrentAcquisitionAnalyzed(sample);
    // EDS data alone is enough for a start: with that flag set, a sample without analysed channels
    // passes and the channel loop below does not run.
    if (n < 1 && !sample.EDSWeightPercentsFlags)
        CurrentAcquisitionRefuse("No analyzed elements in sample " + CurrentAcquisitionLabel(sample));
    // An exact comparison without tolerance, so even a small difference from the configured angle
    // stops the start.
    if (sample.TakeOffs != Settings.DefaultTakeOff)
        CurrentAcquisitionRefuse("Takeoff angle " + Str(sample.TakeOffs) + " is invalid for this microprobe");
    if (sample.EDSWeightPercentsFlags) {
        if (!Settings.EDSInterfacePresent)
            CurrentAcquisitionRefuse("EDS interface is not available on this instrument");
        if (!RunOptions.AcquireEDSWeightPercentsFlag)
            CurrentAcquisitionRefuse(
                "EDS acquisition flag is not on, either start a new sample or change by clicking the Acquisition "
                "Options button in the Acquire window");
    }

    const int fixed = Settings.NumberOfFixedSpecs, tunable = Settings.NumberOfTunableSpecs;
    for (int i = 1; i <= n; ++i) {
        const std::string& sym = sample.Symbol[i];
        const std::string& xray = sample.Xray[i];
        const int m = sample.Motor[i];
        const std::string specNumber = Str(m);
        // Decided before the lookups below: past this branch m is either below 1, a fixed
        // spectrometer, or within 1..tunable and usable as a motor number.
        if (m < 1) {
            if (fixed < 1) CurrentAcquisitionRefuse("No fixed spectrometers available");
            bool element = false, line = false;
            for (int f = 1; f <= fixed && f <= MAXSPEC; ++f) {
                element = element || MiscStringsAreSame(sym, Tables.FixedSpecElements[f]);
                line = line || MiscStringsAreSame(xray, Tables.FixedSpecXrays[f]);
            }
            if (!element)
                CurrentAcquisitionRefuse("Element " + sym + " is not available as a fixed spectrometer element");
            if (!line)
                CurrentAcquisitionRefuse("Xray " + xray + " is not available as a fixed spectrometer xray for " + sym);
        } else if (m > tunable) {
            CurrentAcquisitionRefuse("Spectrometer number " + specNumber + " is invalid for " + sym + " " + xray);
        }
        // The negated form also refuses a spacing that is not a number, which a plain test for
        // zero or less would let through.
        if (!(sample.Crystal2d[i] > 0))
            CurrentAcquisitionRefuse("Bad 2d spacing on crystal " + sample.Crystal[i] +
                                     " is not available as a crystal on spectrometer " + specNumber);
        // The crystal, slit and mode lookups go by counter number; m cannot serve for them, as it
        // is below 1 on a fixed spectrometer.
        const std::int16_t scaler = RealTimeGetScalerNumber(static_cast<std::int16_t>(i), sample);
        if (MiscGetCrystalIndex(scaler, sample.Crystal[i]) == 0)
            CurrentAcquisitionRefuse(sample.Crystal[i] + " is not a valid crystal for spectrometer " + specNumber);
        const bool canFlip = Tables.ScalerCrystalFlipFlags[scaler] != 0;
        // Without flipping, one crystal has to serve the spectrometer's analysed channels. If
        // channels 1 and 4 share spectrometer 2 with different crystals, the pass for channel 1
        // already refuses and names channel 4.
        if (m > 0 && !canFlip) {
            for (int j = 1; j <= n; ++j)
                if (j != i && sample.Motor[j] == m && !MiscStringsAreSame(sample.Crystal[j], sample.Crystal[i]))
                    CurrentAcquisitionRefuse("Crystal flipping is not available for " + Element(sample, j) +
                                             " on spectrometer " + specNumber);
        }
        // A fixed spectrometer cannot move to a background position, so background type 0,
        // off-peak, makes no sense on it.
        if (m < 1 && sample.BackgroundType[i] == 0)
            CurrentAcquisitionRefuse("Off peak correction is not available on fixed spectrometer " + sym + " " + xray);
        if (m > 0) {
            // Agreement among the channels is not enough: a crystal that cannot be flipped must
            // also be the one now in the spectrometer.
            if (!canFlip && !ChannelCrystalInPlace(static_cast<std::int16_t>(i), sample))
                CurrentAcquisitionRefuse(
                    "Crystal flipping is not available for " + sym + " " + xray + " on spectrometer " + specNumber +
                    ". " + "Please flip the crystal manually, update the current crystal positions and try again.");
            // The three positions are checked whatever the background type, so a high or low
            // position out of range stops the start even for a channel that is not measured
            // off-peak.
            const struct {
                const char* name;
                float value;
            } positions[] = {{"On peak ", sample.OnPeak[i]}, {"Hi peak ", sample.HiPeak[i]}, {"Lo peak ", sample.LoPeak[i]}};
            for (const auto& p : positions)
                if (!MiscMotorInBounds(static_cast<std::int16_t>(m), p.value))
                    CurrentAcquisitionRefuse(p.name + Str(p.value) + " is out of range for " + sym + " " + xray +
                                             " on spectrometer " + specNumber + " of sample " +
                                             CurrentAcquisitionLabel(sample) + " (must be " +
                                             MiscMotorTravelText(static_cast<std::int16_t>(m)) + ")");
        }
        // The ranges the PHA is set in: a setting any editor takes must not
        // block the start.
        if (!(quantity::kPHABaseline.Holds(sample.BaseLine[i]) && quantity::kPHAWindow.Holds(sample.Window[i]) &&
              quantity::kPHAGain.Holds(sample.Gain[i]) && quantity::kPHABias.Holds(sample.Bias[i]) &&
              DeadTimeSecondsHold(sample.DeadTime[i])))
            CurrentAcquisitionRefuse("Invalid PHA parameter on " + sym + " " + xray);
        // Index 0 means the value is not among those configured for this counter. The test applies
        // only when the instrument has the setting, so a leftover value does no harm elsewhere;
        // position and mode below follow the same pattern.
        if (Settings.DetectorSlitSizePresent && MiscGetSlitSizeIndex(scaler, sample.DetectorSlitSize[i]) == 0)
            CurrentAcquisitionRefuse("Invalid slit size parameter on " + sym + " " + xray);
        if (Settings.DetectorSlitPositionPresent &&
            MiscGetSlitPositionIndex(scaler, sample.DetectorSlitPosition[i]) == 0)
            CurrentAcquisitionRefuse("Invalid slit position parameter on " + sym + " " + xray);
        if (Settings.DetectorModePresent && MiscGetDetectorModeIndex(scaler, sample.DetectorMode[i]) == 0)
            CurrentAcquisitionRefuse("Invalid detector mode parameter on " + sym + " " + xray);
        if (sample.IntegratedIntensitiesUseIntegratedFlag[i]) {
            // The width is taken without sign, since the high position may be the smaller number
            // of the two.
            const float w = std::fabs(sample.HiPeak[i] - sample.LoPeak[i]);
            const float initial = sample.IntegratedIntensitiesInitialStepSize[i];
            const float minimum = sample.IntegratedIntensitiesMinimumStepSize[i];
            // For off-peak positions 30 apart the initial step must lie between 30 / 600 = 0.05
            // and 30 / 3 = 10, both ends included. With equal positions w is 0 and only a step of
            // 0 passes.
            if (initial < w / 600 || initial > w / 3)
                CurrentAcquisitionRefuse("Invalid integrated intensity initial step size parameter on " + sym + " " +
                                         xray + " (must be between " + Str(w / 600) + " and " + Str(w / 3) + ")");
            // The minimum step may be ten times finer than the initial one: for the same width of
            // 30 it runs from 0.005 to 10.
            if (minimum < w / 6000 || minimum > w / 3)
                CurrentAcquisitionRefuse("Invalid integrated intensity minimum step size parameter on " + sym + " " +
                                         xray + " (must be between " + Str(w / 6000) + " and " + Str(w / 3) + ")");
        }
    }

    // The engines acquire a spectrometer's elements in order 1, 2, 3 ... and
    // stop at the first order number it lacks: after a gap the later
    // elements would never be measured, yet the line would be saved whole.
    for (int s = 1; s <= tunable; ++s) {
        // With orders 1, 2 and 4, last is 4 and o = 3 finds no channel, so the start is refused.
        // When last is 0 or 1 there is no earlier order to look for and the loop does not run.
        const std::int16_t last = RealTimeGetLastElement(static_cast<std::int16_t>(s), sample);
        for (std::int16_t o = 1; o < last; ++o)
            if (RealTimeGetChannelNumber(static_cast<std::int16_t>(s), o, sample) == 0)
                CurrentAcquisitionRefuse("Acquisition order " + StrNoBlank(static_cast<int>(o)) +
                                         " is missing on spectrometer " + StrNoBlank(s) +
                                         ": the elements after it would never be acquired");
    }
}

}  // namespace tarvelin
