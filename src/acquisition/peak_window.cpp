/*
 * Stands behind the Peak Center window: it loads the run's options and channels, stores the
 * operator's choices, moves the spectrometers and prepares the plot of a finished search. PeakLoad
 * fills PeakWindow and must run first, since PeakSave and PeakMoveToPeaks work on the sample it
 * loaded there. The selection itself lives in PeakSelections, which PeakLoadFlags rewrites and the
 * move then reads. The plot takes its points from PeakCenter instead, the state of the search.
 */
#include "acquisition/peak_window.h"

#include <algorithm>
#include <memory>

#include "acquisition/acquire_window.h"
#include "acquisition/channel_lookups.h"
#include "acquisition/crystal_positions.h"
#include "acquisition/current_acquisition.h"
#include "acquisition/moves.h"
#include "acquisition/peak_center.h"
#include "acquisition/peak_selection.h"
#include "acquisition/start_check.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/waits.h"
#include "database/current_parameters.h"
#include "database/run_options.h"
#include "database/samples.h"
#include "database/transactions.h"
#include "instrument/realtime.h"

namespace tarvelin {

namespace {

[[noreturn]] void PeakWindowWarn(std::string_view title, const std::string& text) { Fail(title, text, MsgBoxStyle::Exclamation); }

}  // namespace

void PeakLoad() {
    constexpr std::string_view title = "PeakLoad";
    PeakWindowState& w = PeakWindow;
    // The run's options are read before the window copies them; the other way round it would show
    // those held in memory from earlier.
    DataRun(1);
    w.Method = RunOptions.PeakCenterMethodFlag;
    w.PreScan = RunOptions.PeakCenterPreScanFlag;
    w.ROMEnabled = Settings.ROMPeakingPresent;
    if (SampleIndex.NumberOfSamples <= 0) PeakWindowWarn(title, "There are no samples in the run, please start a new sample");
    RunTimeGuard(title, [&] {
        // Type 2 asks for the last unknown, 3 for the last wavescan and 1 for the last standard,
        // in that order of preference.
        const std::int16_t type = SampleIndex.NumberOfUnknowns > 0    ? 2
                                  : SampleIndex.NumberOfWavescans > 0 ? 3
                                                                      : 1;
        SampleRecord& s = w.PeakSampleRecord;
        DataGetLastSample(type, s);
        if (s.AnalyzedChannelCount <= 0) PeakWindowWarn(title, "No analyzed elements in current sample");
        DataCurrent(1, s);
        CurrentGetDefaults(s);
        w.Items.clear();
        w.Channels.clear();
        w.Selected.clear();
        // When no tunable channel carries a selection yet, the window opens with all of them
        // selected. If channel 2 alone is flagged, only its item is.
        bool any = false;
        for (int c = 1; c <= s.AnalyzedChannelCount; ++c)
            if (s.Motor[c] > 0 && PeakSelections.PeakSelectFlags[c]) any = true;
        for (int ci = 1; ci <= s.AnalyzedChannelCount; ++ci) {
            const auto c = static_cast<std::int16_t>(ci);
            if (s.Motor[c] <= 0) continue;
            w.Items.push_back(s.Symbol[c] + " " + s.Xray[c] + " Spectro " + Str(static_cast<int>(s.Motor[c])) + " " +
                              s.Crystal[c]);
            // Items, Channels and Selected grow together, so an item's index finds its channel.
            // With channel 1 on no motor, item 0 stands for channel 2.
            w.Channels.push_back(c);
            w.Selected.push_back(!any || PeakSelections.PeakSelectFlags[c]);
        }
    });
}

void PeakSave(int method, bool preScan, bool moveToOnPeaks, const std::vector<std::int16_t>& channels) {
    if (preScan) {
        // The times the start counts: the current parameters', as the peak
        // centre takes them into the sample it peaks on.
        const auto next = std::make_unique<SampleRecord>(PeakWindow.PeakSampleRecord);
        CurrentUpdateSample(CurrentUpdateMode::CountTimes, *next);
        for (const std::int16_t c : channels)
            if (c >= 1 && c <= std::min<int>(next->AnalyzedChannelCount, MAXCHAN) && PreScanScans(c, *next))
                PreScanCheckChannel("PeakSave", *next, c);
    }
    const SaveScope scope;
    RunOptions.PeakCenterMethodFlag = static_cast<std::int16_t>(method);
    RunOptions.PeakCenterPreScanFlag = preScan;
    DataRun(2);
    // The session's own option changes with the run's, not before a refusal.
    PeakWindow.PeakMoveToOnPeaksFlag = moveToOnPeaks;
}

void PeakLoadFlags(const std::vector<std::int16_t>& channels) {
    // Every flag is cleared first, so the new list replaces the old selection instead of adding to
    // it; numbers outside 1 to MAXCHAN are passed over.
    for (int c = 1; c <= MAXCHAN; ++c) PeakSelections.PeakSelectFlags[c] = false;
    for (std::int16_t c : channels)
        if (c >= 1 && c <= MAXCHAN) PeakSelections.PeakSelectFlags[c] = true;
}

void PeakMoveToPeaks() {
    constexpr std::string_view title = "PeakMoveToPeaks";
    SampleRecord& s = PeakWindow.PeakSampleRecord;
    RunTimeGuard(title, [&] {
        // All selected motors and crystals are loaded before the single start below, so they
        // travel in one move. Each channel's scaler gets its PHA and detector settings on the way.
        MoveLoadCurrent();
        for (int ci = 1; ci <= s.AnalyzedChannelCount; ++ci) {
            const auto c = static_cast<std::int16_t>(ci);
            if (!PeakSelections.PeakSelectFlags[c] || s.Motor[c] <= 0) continue;
            const std::int16_t n = RealTimeGetScalerNumber(c, s);
            RealTimeSetPHAParameters(n, s.BaseLine[c], s.Window[c], s.Gain[c], s.Bias[c], s.InteDiffMode[c],
                                     s.DeadTime[c]);
            RealTimeSetDetector(n, s.DetectorSlitSize[c], s.DetectorSlitPosition[c], s.DetectorMode[c]);
            MoveLoadMotor(s.Motor[c], s.OnPeak[c]);
            MoveLoadCrystal(s.Motor[c], s.Crystal[c]);
        }
        MoveStartMove(false);
        // The acquisition tick advances the move while this waits.
        MoveWaitForMove(title, "The move to the on-peak positions");
        // A second pass, because the positions are recorded only once the wait has returned; a
        // move that fails leaves by exception and records nothing.
        for (int ci = 1; ci <= s.AnalyzedChannelCount; ++ci) {
            const auto c = static_cast<std::int16_t>(ci);
            if (!PeakSelections.PeakSelectFlags[c] || s.Motor[c] <= 0) continue;
            RecalbUpdateElementXrayPositions(s.Motor[c], s.Symbol[c], s.Xray[c], s.Crystal[c]);
            RecalbAppendSampleToELMFile(s);
        }
    });
}

PeakPlotData PeakPlotPeakCenterData(std::int16_t c) {
    constexpr std::string_view title = "PeakPlotPeakCenter";
    const PeakCenterState& p = PeakCenter;
    if (c < 1 || c > MAXCHAN || p.PeakPointCount[c] < 1)
        PeakWindowWarn(title, "Insufficient number of points in peak center array for channel " + Str(static_cast<int>(c)) +
                        ". Please perform a peak center before trying to plot the peak center results.");
    // The labels come from the sample the search ran on; when that one has fewer channels than c,
    // the window's sample supplies them.
    const SampleRecord& s = p.Sample.AnalyzedChannelCount >= c ? p.Sample : PeakWindow.PeakSampleRecord;
    PeakPlotData d;
    d.Caption = "Peak Center Plot";
    for (int i = 1; i <= p.PeakPointCount[c]; ++i) {
        d.Positions.push_back(p.PeakPointPositions[c][i]);
        d.Counts.push_back(p.PeakPointCounts[c][i]);
        d.PointLabels.push_back(Str(i));
    }
    d.XTitle = "Spectrometer";
    d.YTitle = s.Symbol[c] + " " + s.Xray[c] + " Counts";
    d.GraphTitle = s.Crystal[c] + ", spectrometer " + Str(static_cast<int>(s.Motor[c]));
    return d;
}

}  // namespace tarvelin
