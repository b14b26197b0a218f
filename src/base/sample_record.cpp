/*
 * Puts sample records and single channels back to their defaults, and carries analysis conditions
 * from one channel to another. Both resets go through ResetChannel, so a channel reset alone gets
 * the same assignments as one in a blank record. InitSample copies a blank that each thread keeps
 * and that is rebuilt once a default it was made from has changed. Defaults are read at the time
 * of the reset, so a later change to Settings or ProgramData does not reach records already reset.
 */
#include "base/sample_record.h"

#include <array>
#include <memory>

#include "base/errors.h"
#include "base/program_data.h"
#include "base/settings.h"

namespace tarvelin {

namespace {

// Everything InitElement sets, without the bound check.
void ResetChannel(int chan, SampleRecord& s) {
    // Relies on its callers for a channel from 1 to MAXCHAN. Only entries of this channel change:
    // sample-wide values such as ChannelCount, and beam values kept per line alone such as
    // OnBeamCount, stay.
    s.TakeOffArray[chan] = 0;
    s.KiloVoltsArray[chan] = 0;
    s.BeamCurrentArray[chan] = 0;
    s.BeamSizeArray[chan] = 0;
    s.ColumnConditionMethodArray[chan] = 0;
    s.ColumnConditionStringArray[chan].clear();
    s.Symbol[chan].clear();
    s.Xray[chan].clear();
    s.NumCat[chan] = 0;
    s.NumOxd[chan] = 0;
    s.ElmPercent[chan] = 0;
    s.ElmOffPeakCorrectionType[chan] = 0;
    s.Motor[chan] = 0;
    s.Order[chan] = 0;
    s.Crystal[chan].clear();
    s.Crystal2d[chan] = 0;
    s.K[chan] = 0;
    s.OnPeak[chan] = 0;
    s.HiPeak[chan] = 0;
    s.LoPeak[chan] = 0;
    s.StdAssign[chan] = 0;
    s.BackgroundType[chan] = 0;
    s.DeadTime[chan] = 0;
    s.BaseLine[chan] = 0;
    s.Window[chan] = 0;
    s.Gain[chan] = 0;
    s.Bias[chan] = 0;
    s.InteDiffMode[chan] = 0;
    s.AtomicCharge[chan] = 0;
    s.DetectorSlitSize[chan].clear();
    s.DetectorSlitPosition[chan].clear();
    s.DetectorMode[chan].clear();
    s.IntegratedIntensitiesUseIntegratedFlag[chan] = false;
    s.IntegratedIntensitiesInitialStepSize[chan] = 0;
    s.IntegratedIntensitiesMinimumStepSize[chan] = 0;
    for (int slot = 1; slot <= MAXINTF; ++slot) {
        s.IntfElement[slot][chan].clear();
        s.IntfStd[slot][chan] = 0;
    }
    s.VolatileCorrectionUnks[chan] = 0;
    s.EDSWeightPercentsElementFlag[chan] = false;
    s.MANAbsCorFlag[chan] = 0;
    s.MANLinearFitOrder[chan] = 0;
    for (int slot = 1; slot <= MAXMAN; ++slot) s.MANStdAssign[slot][chan] = 0;

    s.SpecifiedAreaPeakFactor[chan] = 1;
    s.BackgroundExponentialBase[chan] = 1;
    s.BackgroundSlopeCoefficients[1][chan] = 1;
    s.BackgroundSlopeCoefficients[2][chan] = 1;
    for (int k = 1; k <= 3; ++k) s.BackgroundPolynomialCoefficients[k][chan] = 0;

    // Mind the index order: the counts and their times are [channel][line], the factors and beam
    // values [line][channel].
    for (int line = 1; line <= MAXROW; ++line) {
        s.OnCount[chan][line] = 0;
        s.HiCount[chan][line] = 0;
        s.LoCount[chan][line] = 0;
        s.OnCountTime[chan][line] = 0;
        s.HiCountTime[chan][line] = 0;
        s.LoCountTime[chan][line] = 0;
        s.UnknownCountFactor[line][chan] = 0;
        s.UnknownMaxCount[line][chan] = 0;
        s.OnBeamCountsArray[line][chan] = 0;
        s.HiBeamCountsArray[line][chan] = 0;
        // The stored beam values go together with the currents derived from them; a leftover here
        // could be written back to the run file as the reading of a cleared current.
        s.StoredBeam.OnBeamCountsArray[line][chan] = 0;
        s.StoredBeam.HiBeamCountsArray[line][chan] = 0;
    }

    // One off-peak setting serves both sides: a default of 5 seconds gives 5 to the high and 5 to
    // the low side.
    s.LastOnCountTime[chan] = Settings.DefaultOnPeakCountTime;
    s.LastHiCountTime[chan] = Settings.DefaultOffPeakCountTime;
    s.LastLoCountTime[chan] = Settings.DefaultOffPeakCountTime;
    s.LastWaveCountTime[chan] = Settings.DefaultWavescanCountTime;
    s.LastPeakCountTime[chan] = Settings.DefaultPeakingCountTime;
    s.LastQuickCountTime[chan] = Settings.DefaultQuickscanCountTime;
    s.LastCountFactor[chan] = 1;
    s.LastMaxCount[chan] = ProgramData.DefaultMaxCount;

    s.PeakOffset[chan] = 0;
    s.EmissionEnergy[chan] = 0;
    s.AtomicWeight[chan] = 0;
    s.AtomicNumber[chan] = 0;
    s.XrayLineNumber[chan] = 0;
    s.OxideLabel[chan].clear();
    s.ElementLabel[chan].clear();

    s.StdAssignsFlag[chan] = 0;
    s.DisableQuantFlag[chan] = 0;
    s.DisableAcqFlag[chan] = 0;
}

// The settings a blank record takes its defaults from.
struct BlankDefaults {
    // With MaxCount, these six cover every default that BlankSample and ResetChannel read. A
    // further default read there must be added here too, or a change to it would leave the old
    // blank in use.
    std::array<float, 6> Values{};
    std::int32_t MaxCount = 0;
    bool operator==(const BlankDefaults&) const = default;

    static BlankDefaults Now() {
        return {{ProgramData.NotAnalyzedValue, Settings.DefaultOnPeakCountTime, Settings.DefaultOffPeakCountTime,
                 Settings.DefaultWavescanCountTime, Settings.DefaultPeakingCountTime,
                 Settings.DefaultQuickscanCountTime},
                ProgramData.DefaultMaxCount};
    }
};

// A blank record under the present defaults, made again when they change:
// copying it costs a fraction of making one for every sample a run loads.
const SampleRecord& BlankSample() {
    thread_local std::unique_ptr<SampleRecord> blank;
    thread_local BlankDefaults madeUnder;
    const BlankDefaults now = BlankDefaults::Now();
    // The null test is needed besides the comparison: madeUnder starts as all zeros and would
    // match defaults that are all zero before a blank exists.
    if (!blank || !(now == madeUnder)) {
        // Built aside and moved in when complete, so an exception on the way leaves the earlier
        // blank and its madeUnder still matching.
        auto made = std::make_unique<SampleRecord>();
        made->BeamSizes = ProgramData.NotAnalyzedValue;
        for (int chan = 1; chan <= MAXCHAN; ++chan) ResetChannel(chan, *made);
        blank = std::move(made);
        madeUnder = now;
    }
    return *blank;
}

}  // namespace

void InitSample(SampleRecord& sample) {
    RunTimeGuard("InitSample", [&] {
        // The whole record, the fields a loader fills only from newer files
        // included, so nothing of the sample held before shows through.
        sample = BlankSample();
    });
}

void InitElement(int chan, SampleRecord& sample) {
    // Refuses 0 and 41 alike before ResetChannel, which indexes every array without a check of its
    // own.
    if (chan < 1 || chan > MAXCHAN) Fail("InitElement", "Invalid channel number");
    RunTimeGuard("InitElement", [&] { ResetChannel(chan, sample); });
}

// A fromChan of 0, the "not found" result of the IPOS searches, takes the sample-wide conditions
// even when the record keeps them per channel. The six values come from one source or the other,
// not a mixture. The caller answers for chan and for the upper limit of fromChan, and for
// CombinedConditionsFlag of the target, which stays as it was.
void CopyChannelConditions(const SampleRecord& from, int fromChan, SampleRecord& to, int chan) {
    if (from.CombinedConditionsFlag && fromChan >= 1) {
        to.TakeOffArray[chan] = from.TakeOffArray[fromChan];
        to.KiloVoltsArray[chan] = from.KiloVoltsArray[fromChan];
        to.BeamCurrentArray[chan] = from.BeamCurrentArray[fromChan];
        to.BeamSizeArray[chan] = from.BeamSizeArray[fromChan];
        to.ColumnConditionMethodArray[chan] = from.ColumnConditionMethodArray[fromChan];
        to.ColumnConditionStringArray[chan] = from.ColumnConditionStringArray[fromChan];
        return;
    }
    to.TakeOffArray[chan] = from.TakeOffs;
    to.KiloVoltsArray[chan] = from.KiloVolts;
    to.BeamCurrentArray[chan] = from.BeamCurrents;
    to.BeamSizeArray[chan] = from.BeamSizes;
    to.ColumnConditionMethodArray[chan] = from.ColumnConditionMethods;
    to.ColumnConditionStringArray[chan] = from.ColumnConditionStrings;
}

}  // namespace tarvelin
