#include "analysis/standard_preparation.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "analysis/analysis_phases.h"
#include "analysis/man_background.h"
#include "analysis/standard_interferences.h"
#include "analysis/standard_kfactors.h"
#include "base/channel_search.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/kept_check.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/progress.h"
#include "base/run_lists.h"
#include "base/text.h"
#include "database/man_assignments.h"
#include "database/run_access.h"
#include "database/run_lists_kept.h"
#include "database/standards.h"
#include "database/virtual_standards.h"
#include "physics/alpha_factors.h"
#include "physics/element_checks.h"
#include "physics/zaf_record.h"
#include "physics/zaf_setup.h"

namespace tarvelin {

namespace {

// Shows the step on the analysis status window and lets a Cancel stop the
// analysis without a message.
void Yield(std::string_view caption) { StatusFormStep(ProgressWindow::AnalysisStatus, caption); }

bool UsesAlphaFactors() { return RunOptions.CorrectionFlag >= 1 && RunOptions.CorrectionFlag <= 3; }

// The standard, MAN and interference arrays of `sample` built into
// `context`; with `shown`, each step is shown on the analysis status window,
// where a Cancel stops it.
void BuildStandardArrays(AnalysisContext& context, const SampleRecord& sample, bool shown) {
    const auto step = [shown](std::string_view caption) {
        if (shown) Yield(caption);
    };
    step("Loading Standard, Interference Standard and MAN Drift Correction Arrays...");
    UpdateGetStandards(sample, context.Drift);
    UpdateGetMANStandards(shown ? kMANLoadForAnalysis : kMANLoadForWindow, sample, context);
    step("Calculating Standard MAN Corrections...");
    UpdateStdMANBackgrounds(context, sample);
    step("Calculating Standard Interference Corrections...");
    UpdateStdInterferences(context, sample);
}

// Under test, the arrays an analysis goes on with are compared with arrays
// built afresh for the same sample, from a copy of its analysis record (the
// standards' k-factors of this call). The fresh build tells the operator
// nothing and writes no debug listing: the kept build did so when it was
// made, and the operator saw it then.
void CheckKeptStandardArrays(const AnalysisContext& context, const SampleRecord& sample) {
    if (!KeptResultsChecked()) return;
    KeptComparison comparison("The standard arrays of an analysis (AnalysisSetupCache)");
    const RepeatedWorkAside aside;
    auto fresh = std::make_unique<AnalysisContext>();
    fresh->Analysis = context.Analysis;
    std::unique_ptr<OperatorInterface> op = SetOperator(nullptr);
    const bool debug = std::exchange(Flags.DebugMode, false);
    try {
        BuildStandardArrays(*fresh, sample, false);
        comparison.Compare("Drift", context.Drift, fresh->Drift);
    } catch (...) {
        comparison.Differs("the fresh build", "failed where the kept one did not");
    }
    Flags.DebugMode = debug;
    SetOperator(std::move(op));
}

void Analyze(AnalysisContext& context, SampleRecord& sample, SampleRecord& standard) {
    AnalysisRecord& a = context.Analysis;
    {
        AnalysisPhaseTimer timer(AnalysisPhase::Loading);
        AnalyzeInitAnalysis(a, context.LineResults);
        DataMAN(1, sample);
        Yield(UsesAlphaFactors() ? "Calculating Standard Beta-Factors..." : "Calculating Standard K-Factors...");
        UpdateStdElements(a, sample, standard);
    }

    // The standards first: each refills a correction record, and the sample's
    // set-up below must be the last one made.
    {
        AnalysisPhaseTimer timer(AnalysisPhase::SetUp);
        UpdateStdKfacs(a, sample, standard);
        if (UsesAlphaFactors()) AFactorLoadFactors(sample);
        ElementGetData(sample);
        Yield("Re-Calculating Primary Intensities...");
        if (UsesAlphaFactors())
            ZAFGetOxygenChannel(sample);
        else
            ZAFSetZAF(sample, ZAF);
    }

    AnalysisPhaseTimer timer(AnalysisPhase::Loading);
    std::optional<StandardArrayInputs> inputs = StandardArraysToBuild(context, sample);
    if (!inputs) {
        CheckKeptStandardArrays(context, sample);
        return;
    }
    a.ReloadFlag = true;
    BuildStandardArrays(context, sample, true);
    a.ReloadFlag = false;
    context.Setup.BuiltFrom = std::move(inputs);
}

// Fills `c` in place: its texts keep their room from one sample to the next.
void ChannelSetup(int i, const SampleRecord& s, AnalysisSetupCache::Channel& c) {
    c.TakeOff = s.TakeOffArray[i];
    c.KiloVolts = s.KiloVoltsArray[i];
    c.BeamCurrent = s.BeamCurrentArray[i];
    c.BeamSize = s.BeamSizeArray[i];
    c.Symbol = s.Symbol[i];
    c.Xray = s.Xray[i];
    c.Crystal = s.Crystal[i];
    c.Motor = s.Motor[i];
    c.IntegratedIntensitiesUseIntegratedFlag = s.IntegratedIntensitiesUseIntegratedFlag[i];
    c.StdAssign = s.StdAssign[i];
    c.StdAssignsFlag = s.StdAssignsFlag[i];
    c.DisableQuantFlag = s.DisableQuantFlag[i];
    c.DisableAcqFlag = s.DisableAcqFlag[i];
    for (int k = 1; k <= MAXINTF; ++k) {
        c.IntfElement[static_cast<std::size_t>(k - 1)] = s.IntfElement[k][i];
        c.IntfStd[static_cast<std::size_t>(k - 1)] = s.IntfStd[k][i];
    }
    c.BackgroundType = s.BackgroundType[i];
    for (int j = 1; j <= MAXMAN; ++j) c.MANStdAssign[static_cast<std::size_t>(j - 1)] = s.MANStdAssign[j][i];
    c.MANLinearFitOrder = s.MANLinearFitOrder[i];
    c.MANAbsCorFlag = s.MANAbsCorFlag[i];
}

}  // namespace

void UpdateAnalyze(AnalysisContext& context, SampleRecord& sample, SampleRecord& standard) {
    RunTimeGuard("UpdateAnalyze", [&] { Analyze(context, sample, standard); });
}

std::optional<StandardArrayInputs> StandardArraysToBuild(AnalysisContext& context, const SampleRecord& sample) {
    // The run's index, standard list and empirical values as the file holds
    // them, under the count asked before any build: a write during the
    // build leaves another count.
    const std::uint64_t runFile = DataRunListsCurrent();
    const bool changed = UpdateChangedSample(sample, context.Setup);
    std::string standards = StandardsState();
    const std::optional<StandardArrayInputs>& built = context.Setup.BuiltFrom;
    if (!changed && !context.Analysis.ReloadFlag && built && built->AreNow(runFile, standards)) return std::nullopt;
    return StandardArrayInputs::Now(runFile, std::move(standards));
}

bool UpdateChangedSample(const SampleRecord& s, AnalysisSetupCache& cache) {
    const auto& ix = SampleIndex;
    bool changed = false;
    // A standard acquired since: new lines on a standard row.
    if (cache.NumberOfSamples > 0)
        for (int row = cache.NumberOfSamples; row <= ix.NumberOfSamples; ++row)
            if (cache.LastLineNumber != ix.LastLineNumber && ix.SampleTypes[row] == 1) changed = true;
    if (cache.IntegratedIntensitiesUseFlags != s.IntegratedIntensitiesUseFlags) changed = true;
    if (cache.CombinedConditionsFlag != s.CombinedConditionsFlag) changed = true;
    // Under combined conditions only each channel's own conditions are read.
    if (!s.CombinedConditionsFlag && (cache.TakeOffs != s.TakeOffs || cache.KiloVolts != s.KiloVolts)) changed = true;
    if (cache.AnalyzedChannelCount != s.AnalyzedChannelCount || cache.ChannelCount != s.ChannelCount) changed = true;
    // Every channel, whatever the sample's kind, so that no channel is read
    // by one kind and left out of the key by another.
    AnalysisSetupCache::Channel now;
    for (int i = 1; i <= MAXCHAN; ++i) {
        AnalysisSetupCache::Channel& c = cache.Channels[i];
        if (changed) {
            ChannelSetup(i, s, c);
            continue;
        }
        ChannelSetup(i, s, now);
        if (now != c) {
            changed = true;
            std::swap(now, c);
        }
    }

    cache.NumberOfSamples = ix.NumberOfSamples;
    cache.LastLineNumber = ix.LastLineNumber;
    cache.IntegratedIntensitiesUseFlags = s.IntegratedIntensitiesUseFlags;
    cache.CombinedConditionsFlag = s.CombinedConditionsFlag;
    cache.TakeOffs = s.TakeOffs;
    cache.KiloVolts = s.KiloVolts;
    cache.AnalyzedChannelCount = s.AnalyzedChannelCount;
    cache.ChannelCount = s.ChannelCount;
    return changed;
}

void UpdateCalculateDrift(int line, AnalysisContext& context, const SampleRecord& s) {
    RunTimeGuard("UpdateCalculateDrift", [&] {
        AnalysisRecord& a = context.Analysis;
        for (int i = 1; i <= MAXCHAN; ++i) {
            a.StdCounts[i] = 0;
            a.StdSampleRows[i] = 0;
            for (int k = 1; k <= MAXINTF; ++k) a.StdIntfCounts[k][i] = 0;
            for (int j = 1; j <= MAXMAN; ++j) a.MANStdCounts[j][i] = 0;
        }
        const double t = s.DateTime[line];
        for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
            if (s.StdAssignsFlag[i])
                a.StdCounts[i] = VirtualCalculate2(i, s);
            else
                UpdateCalculateStdDrift(i, t, a, context.Drift);
        }
        for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
            if (a.StdCounts[i] > 0 || StandardDataExcused(i, s)) continue;
            Fail("UpdateCalculateDrift",
                 "Insufficient standard counts on standard " + Str(static_cast<int>(s.StdAssign[i])) + " for " +
                     s.Symbol[i] + " " + s.Xray[i] + " on spectrometer " + Str(static_cast<int>(s.Motor[i])) +
                     " using crystal " + s.Crystal[i] + ". " +
                     "Make sure that valid data for the indicated standard has been acquired at " +
                     Str(s.KiloVoltsArray[i]) + " kilovolts and " + Str(s.TakeOffs) + " takeoff angle.");
        }
        for (int i = 1; i <= s.AnalyzedChannelCount; ++i)
            if (s.BackgroundType[i] == 1) UpdateCalculateMANDrift(i, t, context);
    });
}

}  // namespace tarvelin
