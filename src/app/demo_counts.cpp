/*
 * Turns a composition into the peak, background and absorption values that the simulated
 * instrument keeps in DemoIntensities. TarvFormLoadDemoCounts picks the composition, runs the
 * selected matrix correction on it to fill one slot of the analysis record, then derives each
 * analysed channel's values from that slot. The fixed unknown composition and the sensitivity are
 * kept between calls and read at the next computation. The last statement registers the procedure
 * during static initialisation, so linking this code in is enough to connect it.
 */
#include "app/demo_counts.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "acquisition/acquire_sample.h"
#include "analysis/standard_kfactors.h"
#include "base/analysis_record.h"
#include "base/errors.h"
#include "base/format_strings.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/program_data.h"
#include "base/random.h"
#include "base/run_lists.h"
#include "base/search.h"
#include "base/text.h"
#include "physics/alpha_factors.h"
#include "physics/conversions.h"
#include "physics/zaf_iteration.h"

namespace tarvelin {

namespace {

// The slot an unknown uses in the analysis record's standard arrays; standards use their position
// in the run's list.
constexpr int kUnknownSlot = MAXSTD;

// Fixed background curves of the simulated spectrometers.
constexpr float kBackgroundCoefficients[10][3] = {
    {5.05f, 2.89f, -0.03f}, {4.05f, 1.89f, -0.03f}, {7.09f, 1.32f, 0.05f}, {6.30f, 2.84f, -0.02f},
    {8.67f, 1.54f, -0.02f}, {8.97f, 1.16f, 0.01f},  {5.14f, 2.08f, -0.02f}, {6.71f, 2.06f, -0.06f},
    {5.17f, 2.97f, 0.06f},  {7.45f, 1.89f, -0.03f}};

// A result that does not fit a single is the overflow error, never a number.
float CheckedSingle(double v) {
    // The range is tested while the value is still a double, because converting one beyond float
    // range is undefined in C++.
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) ThrowRunTimeError(kOverflow);
    return static_cast<float>(v);
}

// A function-local static is built on first use, so it is ready even for a caller that runs during
// static initialisation.
DemoComposition& UnknownComposition() {
    static DemoComposition composition;
    return composition;
}

float& Sensitivity() {
    static float factor = 1;
    return factor;
}

// Flags 1 to 3 read their factors from StdBetas; every other value takes the ZAF path and reads
// StdFactors.
bool UsingAlphaFactors() { return RunOptions.CorrectionFlag >= 1 && RunOptions.CorrectionFlag <= 3; }

// A debug line: the label, then each channel's text right-aligned in 8.
template <class F>
void DebugLine(const std::string& label, int channels, F&& text) {
    std::string line = label;
    for (int i = 1; i <= channels; ++i) line += FormatText(text(i), FmtA8);
    IOWriteLog(line);
}

// Specified channels are not counted: no percent and no conditions.
void ClearSpecifiedChannels(SampleRecord& sample) {
    for (int i = sample.AnalyzedChannelCount + 1; i <= sample.ChannelCount; ++i) {
        sample.ElmPercent[i] = 0;
        sample.TakeOffArray[i] = 0;
        sample.KiloVoltsArray[i] = 0;
        sample.BeamCurrentArray[i] = 0;
        sample.BeamSizeArray[i] = 0;
        sample.ColumnConditionMethodArray[i] = 0;
        sample.ColumnConditionStringArray[i].clear();
    }
}

// The analysed channels take the percents of `composition` by symbol (0 for
// a symbol it does not list), the specified ones none.
void DemoCountsGiveComposition(SampleRecord& sample, const DemoComposition& composition) {
    for (int i = 1; i <= sample.AnalyzedChannelCount; ++i) {
        sample.ElmPercent[i] = 0;
        // The loop does not stop at a match, so when a symbol is listed twice the last percent
        // wins.
        for (const auto& [symbol, percent] : composition)
            if (MiscStringsAreSame(symbol, sample.Symbol[i])) sample.ElmPercent[i] = percent;
        if (!sample.CombinedConditionsFlag) CopyChannelConditions(sample, 0, sample, i);
    }
    ClearSpecifiedChannels(sample);
}

}  // namespace

void TarvFormLoadDemoCounts(std::int16_t standardNumber, AnalysisRecord& analysis, SampleRecord& sample,
                            SampleRecord& standard, const DemoComposition* composition) {
    constexpr std::string_view title = "TarvFormLoadDemoCounts";
    // With no analysed channel nothing is touched, and the intensities of the previous sample
    // remain.
    if (sample.AnalyzedChannelCount < 1) return;
    DemoIntensityState& d = DemoIntensities;
    for (int m = 0; m <= 9; ++m)
        for (int c = 1; c <= 3; ++c) d.DemoBackgroundCoefficients[m][c] = kBackgroundCoefficients[m][c - 1];

    int slot = kUnknownSlot;
    if (standardNumber < 1) {
        if (composition)
            DemoCountsGiveComposition(sample, *composition);
        else
            TarvFormGetDemoComposition(sample);
        // The unknown acts as its own standard, so the correction below works on the percents just
        // given to it.
        standard = sample;
    } else {
        const RunStandardTable& list = RunStandardList;
        // A position of 0 means the number is not in the run's list; it must be refused here,
        // before it is used as a slot.
        slot = IPOS2(list.NumberOfStandards, standardNumber, list.StandardNumbers);
        if (slot == 0) Fail(title, "Invalid standard number for demo intensity calculation");
        UpdateCalculateUpdateStandard(standardNumber, sample, standard);
    }

    if (UsingAlphaFactors())
        AFactorStd(slot, analysis, sample, standard);
    else
        ZAFStd(slot, analysis, sample, standard, ZAF);

    RunTimeGuard(title, [&] {
        // The factor that divides the concentration. On the alpha path the same beta also serves
        // as the absorption factor further down; on the ZAF path that one comes from index 1
        // instead of 4.
        auto factor = [&](int i) {
            return UsingAlphaFactors() ? analysis.StdBetas(i, slot) : analysis.StdFactors(i, slot, 4);
        };
        const int channels = sample.ChannelCount;
        if (Flags.DebugMode) {
            IOWriteLog("");
            DebugLine("DEMO ELM ", channels, [&](int i) { return standard.Symbol[i]; });
            DebugLine("DEMO XRY ", channels, [&](int i) { return standard.Xray[i]; });
            IOWriteLog("");
            DebugLine("DEMO WT% ", channels,
                      [&](int i) { return FormatNumber(analysis.StdPercents[slot][i], Fmt8d3); });
            DebugLine("DEMO COR ", channels, [&](int i) { return FormatNumber(factor(i), Fmt8d5); });
            IOWriteLog("DEMO MAN " + FormatText(FormatNumber(analysis.StdZbars[slot], Fmt8d5), FmtA8) +
                       " (Mean Atomic Number)");
        }

        // Worked on copies, so a failure half-way leaves the intensities as
        // they were.
        DemoIntensityState next = d;
        for (int i = 1; i <= sample.AnalyzedChannelCount; ++i) {
            const float f = factor(i);
            // Intensity is 100 times percent over factor, times sensitivity: 25 percent with a
            // factor of 1.25 and sensitivity 1 gives 2000. The test keeps zero and negative
            // factors out of the division; such a channel keeps the value copied from the current
            // state.
            if (f > 0) next.DemoPeakIntensities[i] = CheckedSingle(100.0 * analysis.StdPercents[slot][i] / f * Sensitivity());
            if (next.DemoPeakIntensities[i] < 0) next.DemoPeakIntensities[i] = 0;
            next.DemoAbsorptionFactors[i] = UsingAlphaFactors() ? analysis.StdBetas(i, slot) : analysis.StdFactors(i, slot, 1);
        }
        const double zbar = analysis.StdZbars[slot];
        for (int i = 1; i <= sample.AnalyzedChannelCount; ++i) {
            const int m = sample.Motor[i];
            // The motor number selects a row of the ten-row coefficient table, so it is checked
            // before the row is read.
            if (m < 0 || m > 9) ThrowRunTimeError(kSubscriptOutOfRange);
            const auto& c = next.DemoBackgroundCoefficients[m];
            // A quadratic in mean atomic number. For motor 0 and a zbar of 10 it gives 5.05 + 28.9
            // - 3 = 30.95, and an absorption factor of 1.25 then lowers that to 24.76.
            double background = c[1] + c[2] * zbar + c[3] * zbar * zbar;
            if (next.DemoAbsorptionFactors[i] != 0) background /= next.DemoAbsorptionFactors[i];
            // The negative quadratic terms can pull the curve below zero: motor 7 at a zbar of 40
            // gives 6.71 + 82.4 - 96 = -6.89, which becomes 0.1. Sensitivity is applied
            // afterwards, so it scales this floor too.
            if (background < 0) background = 0.1;
            next.DemoBackgroundIntensities[i] = CheckedSingle(background * Sensitivity());
        }
        d = next;

        if (Flags.DebugMode) {
            // These lines cover specified channels as well, for which the loops above compute
            // nothing, so they show what the state already held.
            DebugLine("DEMO CTS ", channels,
                      [&](int i) { return FormatNumber(d.DemoPeakIntensities[i], Fmt8d1); });
            DebugLine("DEMO BGD ", channels,
                      [&](int i) { return FormatNumber(d.DemoBackgroundIntensities[i], Fmt8d1); });
            DebugLine("DEMO ABS ", channels,
                      [&](int i) { return FormatNumber(d.DemoAbsorptionFactors[i], Fmt8d5); });
        }
    });
}

void SetDemoSensitivity(float factor) { Sensitivity() = factor; }

void SetDemoUnknownComposition(DemoComposition composition) { UnknownComposition() = std::move(composition); }

void TarvFormGetDemoComposition(SampleRecord& sample) {
    RunTimeGuard("TarvFormGetDemoComposition", [&] {
        const DemoComposition& given = UnknownComposition();
        // A composition that was set is used as it stands: it is neither scaled to 100 nor
        // converted from oxides, and no random number is drawn.
        if (!given.empty()) return DemoCountsGiveComposition(sample, given);
        double sum = 0;
        for (int i = 1; i <= sample.AnalyzedChannelCount; ++i) {
            sample.ElmPercent[i] = 100.0f * Rnd();
            sum += sample.ElmPercent[i];
        }
        for (int i = 1; i <= sample.AnalyzedChannelCount; ++i) {
            // Scaling needs the complete sum, hence the second loop: draws of 60 and 90 add up to
            // 150 and become 40 and 60. A sum of zero skips the division and leaves the percents
            // at 0.
            if (sum > 0) sample.ElmPercent[i] = static_cast<float>(sample.ElmPercent[i] * 100.0 / sum);
            if (!sample.CombinedConditionsFlag) CopyChannelConditions(sample, 0, sample, i);
            // Conversion must follow the scaling, since the total of 100 applies to the oxide
            // percents and not to the element percents stored here.
            if (sample.OxideOrElementals == 1)
                sample.ElmPercent[i] =
                    ConvertOxdToElm(sample.ElmPercent[i], sample.Symbol[i], sample.NumCat[i], sample.NumOxd[i]);
        }
        ClearSpecifiedChannels(sample);
    });
}

}  // namespace tarvelin

// Every activity on the simulated instrument has the intensities of its
// sample computed through this, as the acquisition decides the composition.
extern "C" const bool tarvelin_demo_counts_installed =
    (tarvelin::SetDemoCountsProcedure(&tarvelin::TarvFormLoadDemoCounts), true);
