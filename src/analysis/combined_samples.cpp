/*
 * Merges the channels of several selected samples into one record and runs a single analysis on
 * it. The build makes two passes over the rows: the first loads each row into the working record
 * and appends its analysed channels, the second reloads the rows that were used and appends their
 * specified channels. That order matters, because analysed channels fill slots 1 to
 * AnalyzedChannelCount and specified ones follow up to ChannelCount. Rows that cannot take part
 * are gathered in a left-out list, which is told to the operator when the analysis ends or is
 * refused.
 */
#include "analysis/combined_samples.h"

#include <memory>
#include <string>

#include "analysis/analysis_driver.h"
#include "analysis/element_editor.h"
#include "base/channel_search.h"
#include "base/errors.h"
#include "base/excel_link.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/text.h"
#include "database/run_options.h"
#include "database/samples.h"

namespace tarvelin {

namespace {

constexpr const char* kCombine = "AnalyzeCombineSamples";

// Channel i of `from` becomes analysed channel k of `to`, with its counts on
// every line slot and the conditions it was measured at.
void TakeAnalysedChannel(const SampleRecord& from, int i, SampleRecord& to, int k) {
    // The slot may still hold a channel of the first sample's own list.
    InitElement(k, to);
    // InitElement has just reset slot k, so what is not copied from here on stays at its initial
    // value; a new per-channel field of SampleRecord needs its own line here.
    CopyChannelConditions(from, i, to, k);
    to.Symbol[k] = from.Symbol[i];
    to.Xray[k] = from.Xray[i];
    to.NumCat[k] = from.NumCat[i];
    to.NumOxd[k] = from.NumOxd[i];
    to.ElmPercent[k] = from.ElmPercent[i];
    to.AtomicCharge[k] = from.AtomicCharge[i];
    to.ElmOffPeakCorrectionType[k] = from.ElmOffPeakCorrectionType[i];
    to.BackgroundExponentialBase[k] = from.BackgroundExponentialBase[i];
    // The coefficient number is the first index and the channel the second, as with the
    // interference and MAN slots below.
    for (int c = 1; c <= 2; ++c) to.BackgroundSlopeCoefficients[c][k] = from.BackgroundSlopeCoefficients[c][i];
    for (int c = 1; c <= 3; ++c) to.BackgroundPolynomialCoefficients[c][k] = from.BackgroundPolynomialCoefficients[c][i];
    to.Motor[k] = from.Motor[i];
    to.Order[k] = from.Order[i];
    to.Crystal[k] = from.Crystal[i];
    to.Crystal2d[k] = from.Crystal2d[i];
    to.K[k] = from.K[i];
    to.OnPeak[k] = from.OnPeak[i];
    to.HiPeak[k] = from.HiPeak[i];
    to.LoPeak[k] = from.LoPeak[i];
    to.StdAssign[k] = from.StdAssign[i];
    to.BackgroundType[k] = from.BackgroundType[i];
    to.DeadTime[k] = from.DeadTime[i];
    to.BaseLine[k] = from.BaseLine[i];
    to.Window[k] = from.Window[i];
    to.Gain[k] = from.Gain[i];
    to.Bias[k] = from.Bias[i];
    to.InteDiffMode[k] = from.InteDiffMode[i];
    to.DetectorSlitSize[k] = from.DetectorSlitSize[i];
    to.DetectorSlitPosition[k] = from.DetectorSlitPosition[i];
    to.DetectorMode[k] = from.DetectorMode[i];
    to.IntegratedIntensitiesUseIntegratedFlag[k] = from.IntegratedIntensitiesUseIntegratedFlag[i];
    to.IntegratedIntensitiesInitialStepSize[k] = from.IntegratedIntensitiesInitialStepSize[i];
    to.IntegratedIntensitiesMinimumStepSize[k] = from.IntegratedIntensitiesMinimumStepSize[i];
    for (int slot = 1; slot <= MAXINTF; ++slot) {
        to.IntfElement[slot][k] = from.IntfElement[slot][i];
        to.IntfStd[slot][k] = from.IntfStd[slot][i];
    }
    to.VolatileCorrectionUnks[k] = from.VolatileCorrectionUnks[i];
    to.SpecifiedAreaPeakFactor[k] = from.SpecifiedAreaPeakFactor[i];
    to.MANAbsCorFlag[k] = from.MANAbsCorFlag[i];
    to.MANLinearFitOrder[k] = from.MANLinearFitOrder[i];
    for (int slot = 1; slot <= MAXMAN; ++slot) to.MANStdAssign[slot][k] = from.MANStdAssign[slot][i];
    to.LastOnCountTime[k] = from.LastOnCountTime[i];
    to.LastHiCountTime[k] = from.LastHiCountTime[i];
    to.LastLoCountTime[k] = from.LastLoCountTime[i];
    to.LastWaveCountTime[k] = from.LastWaveCountTime[i];
    to.LastPeakCountTime[k] = from.LastPeakCountTime[i];
    to.LastQuickCountTime[k] = from.LastQuickCountTime[i];
    to.LastCountFactor[k] = from.LastCountFactor[i];
    to.LastMaxCount[k] = from.LastMaxCount[i];
    to.StdAssignsFlag[k] = from.StdAssignsFlag[i];
    to.DisableQuantFlag[k] = from.DisableQuantFlag[i];
    to.DisableAcqFlag[k] = from.DisableAcqFlag[i];
    for (int j = 1; j <= MAXROW; ++j) {
        // Counts and their times are indexed [channel][line], while the count factors, maximum
        // counts and beam arrays below are [line][channel]; swapping the two would mix lines with
        // channels.
        to.OnCount[k][j] = from.OnCount[i][j];
        to.HiCount[k][j] = from.HiCount[i][j];
        to.LoCount[k][j] = from.LoCount[i][j];
        to.OnCountTime[k][j] = from.OnCountTime[i][j];
        to.HiCountTime[k][j] = from.HiCountTime[i][j];
        to.LoCountTime[k][j] = from.LoCountTime[i][j];
        to.UnknownCountFactor[j][k] = from.UnknownCountFactor[j][i];
        to.UnknownMaxCount[j][k] = from.UnknownMaxCount[j][i];
        to.OnBeamCountsArray[j][k] = from.CombinedConditionsFlag ? from.OnBeamCountsArray[j][i] : from.OnBeamCount[j];
        to.HiBeamCountsArray[j][k] = from.CombinedConditionsFlag ? from.HiBeamCountsArray[j][i] : from.HiBeamCount[j];
    }
}

// Channel i of `from` becomes specified channel m of `to`. No counts or measuring conditions are
// copied, and the x-ray line is blanked whatever the source holds.
void TakeSpecifiedChannel(const SampleRecord& from, int i, SampleRecord& to, int m) {
    InitElement(m, to);
    to.Symbol[m] = from.Symbol[i];
    to.Xray[m] = "";
    to.NumCat[m] = from.NumCat[i];
    to.NumOxd[m] = from.NumOxd[i];
    to.ElmPercent[m] = from.ElmPercent[i];
    to.EDSWeightPercentsElementFlag[m] = from.EDSWeightPercentsElementFlag[i];
    // From here the assignments replace settings of the whole sample, not of channel m, so the
    // last specified channel taken decides them.
    to.FormulaElementFlags = from.FormulaElementFlags;
    to.FormulaElements = from.FormulaElements;
    to.FormulaRatios = from.FormulaRatios;
    to.MineralFlags = from.MineralFlags;
    to.DifferenceElementFlags = from.DifferenceElementFlags;
    to.DifferenceElements = from.DifferenceElements;
    to.StoichiometryElementFlags = from.StoichiometryElementFlags;
    to.StoichiometryElements = from.StoichiometryElements;
    to.StoichiometryRatios = from.StoichiometryRatios;
    to.RelativeElementFlags = from.RelativeElementFlags;
    to.RelativeElements = from.RelativeElements;
    to.RelativeToElements = from.RelativeToElements;
    to.RelativeRatios = from.RelativeRatios;
}

// "Un 3" or "St 5 Set 2" for the combined sample's name.
std::string Label(const SampleRecord& s) {
    // Indexed by sample type; the range test on the next line keeps any other type from reading
    // past the table and gives it an empty prefix.
    static const char* const kinds[] = {"", "St", "Un", "Wa"};
    std::string label = s.Types >= 1 && s.Types <= 3 ? kinds[s.Types] : "";
    label += Str(static_cast<int>(s.Numbers));
    if (s.Types == 1) label += " Set" + Str(static_cast<int>(s.Sets));
    return label;
}

// Tested on the run's sample index before the row is loaded, so a type 3 row is passed over
// without entering the left-out list.
bool Contributes(std::int16_t row) {
    return SampleIndex.SampleTypes[row] != 3;
}

}  // namespace

// Appends one sample to the combined record: mode 1 takes its analysed channels, mode 2 its
// specified ones. All mode 1 calls must come before the first mode 2 call, since mode 1 sets
// ChannelCount back to AnalyzedChannelCount and would drop specified channels already added.
void AnalyzeCombineSamples(int mode, const SampleRecord& sample, SampleRecord& combined) {
    RunTimeGuard(kCombine, [&] {
        const SampleRecord& s = sample;
        SampleRecord& c = combined;
        if (mode == 1) {
            for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
                // The channel already in the combined sample wins, so the order of the rows
                // decides whose counts are used for a duplicate.
                if (IPOS5(false, i, s, c) > 0) {
                    Operator().MsgBox("Warning: element " + s.Symbol[i] +
                                          " is already present in the combined sample and will not be loaded again",
                                      MsgBoxStyle::Exclamation, kCombine);
                    continue;
                }
                // Tested before the count goes up: with 40 channels allowed, a count of 39 still
                // takes one more and a count of 40 fails.
                if (c.AnalyzedChannelCount > MAXCHAN - 1)
                    Fail(kCombine, "Too many analyzed elements to combine into a single sample");
                const int k = ++c.AnalyzedChannelCount;
                TakeAnalysedChannel(s, i, c, k);
                // A line is good only where every contributing sample has it good.
                for (int j = 1; j <= MAXROW; ++j)
                    if (!s.Status[j]) c.Status[j] = 0;
            }
            c.ChannelCount = c.AnalyzedChannelCount;
        } else if (mode == 2) {
            for (int i = s.AnalyzedChannelCount + 1; i <= s.ChannelCount; ++i) {
                // Unlike an analysed duplicate, a specified one is skipped without a warning.
                if (IPOS5(true, i, s, c) > 0) continue;
                if (c.ChannelCount > MAXCHAN - 1)
                    Fail(kCombine, "Too many elements (analyzed + specified) to combine into a single sample");
                TakeSpecifiedChannel(s, i, c, ++c.ChannelCount);
            }
        }
    });
    GetElmCheckAssignments(combined);
}

void AnalyzeBuildCombined(const std::vector<std::int16_t>& rows, SampleRecord& combined, SampleRecord& working,
                          LeftOutSamples& left) {
    // If no row contributes, the record stays as initialised here and the caller refuses it for
    // want of good lines.
    InitSample(combined);
    std::string names = "Combined samples (", descriptions;
    std::vector<std::int16_t> used;
    for (const std::int16_t row : rows) {
        if (!Contributes(row)) continue;
        if (!left.Load(row, working)) continue;
        // Nothing acquired is nothing left out.
        if (working.DataRows <= 0) continue;
        // A sample with data but no good line is put on the left-out list, whereas one without
        // data is dropped silently.
        if (working.GoodDataRows <= 0) {
            left.EveryLineDeleted(working);
            continue;
        }
        const bool first = used.empty();
        names += (first ? "" : ", ") + Label(working);
        descriptions += (first ? ", (" : ", ") + working.Names;
        if (first) {
            // The first contributor supplies the sample-wide fields, DataRows among them. Its
            // channel counts are then zeroed so that its own channels are added by the same route
            // as those of later samples.
            combined = working;
            combined.AnalyzedChannelCount = 0;
            combined.ChannelCount = 0;
        }
        AnalyzeCombineSamples(1, working, combined);
        used.push_back(row);
    }
    // The working record holds one sample at a time, so each row is loaded again. Only rows used
    // in the first pass are visited, which keeps specified channels of left-out samples away.
    for (const std::int16_t row : used) {
        DataGetMDBSample(row, working);
        AnalyzeCombineSamples(2, working, combined);
    }
    // Closes both lists: samples Un 3 and St 5 Set 2 named A and B give "Combined samples (Un 3,
    // St 5 Set 2), (A, B)".
    combined.Names = names + ")" + descriptions + ")";
    combined.Types = 2;
    combined.Numbers = 1;
    combined.Sets = 1;
    combined.CombinedConditionsFlag = true;
    combined.CombinedSampleFlag = true;
    // The good lines are those good in every contributing sample.
    combined.GoodDataRows = 0;
    for (int j = 1; j <= combined.DataRows; ++j)
        if (combined.Status[j]) ++combined.GoodDataRows;
}

void AnalyzeCombined(AnalysisContext& context, SampleRecord& combined, SampleRecord& working,
                     AnalyzeWindowControls& window) {
    constexpr const char* kTitle = "AnalyzeCombined";
    if (RunOptions.CorrectionFlag != 0) Fail(kTitle, "Only ZAF or Phi-Rho-Z methods are allowed for combined analysis");
    DataRun(1);
    std::int16_t firstRow = 0;
    // Counts the selection, not the contributors; rows dropped during the build are reported
    // through `left` instead.
    if (SampleCheckSampleList(window.ListAnalyze, firstRow) < 2)
        Fail(kTitle, "Less than two samples selected for combined analysis");
    LeftOutSamples left;
    AnalyzeBuildCombined(window.ListAnalyze.SelectedRows(), combined, working, left);
    if (combined.GoodDataRows <= 0) {
        combined.CombinedConditionsFlag = false;
        // This refusal comes before any call to Tell, so the left-out text is added to the message
        // itself.
        Fail(kTitle, "No data line of the selected samples can be combined (a line is combined where it is undeleted in every "
                   "sample)" + (left.Empty() ? "" : "\r\n\r\n" + left.BoxText()));
    }
    try {
        AnalyzeSingle(context, combined, working, &window);
    } catch (const Refusal&) {
        combined.CombinedConditionsFlag = false;
        // The combined analysis is refused as a whole; what it was built
        // without is still told.
        left.Tell(kTitle);
        throw;
    } catch (const Abort&) {
        // After a cancel the flag is cleared as for a refusal, but the left-out samples are not
        // told.
        combined.CombinedConditionsFlag = false;
        throw;
    }
    // Only the conditions flag is taken back after the analysis; CombinedSampleFlag stays set on
    // the record.
    combined.CombinedConditionsFlag = false;
    left.Tell(kTitle);
    window.CommandKRawsEnabled = true;
    window.CommandExcelEnabled = ExcelSheetIsOpen();
    if (window.Changed) window.Changed();
}

}  // namespace tarvelin
