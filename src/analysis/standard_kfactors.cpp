#include "analysis/standard_kfactors.h"

#include "database/standards.h"
#include "physics/alpha_factors.h"
#include "physics/zaf_iteration.h"
#include "shell/analysis_record.h"
#include "shell/errors.h"
#include "shell/log.h"
#include "shell/program_data.h"
#include "shell/run_lists.h"
#include "shell/sample_record.h"
#include "shell/text.h"

namespace tarvelin {

namespace {

// The channel of `source` with element `symbol`, 0 when none.
int ChannelOf(const SampleRecord& source, const std::string& symbol) {
    for (int j = 1; j <= source.ChannelCount; ++j)
        if (MiscStringsAreSame(source.Symbol[j], symbol)) return j;
    return 0;
}

void TakeConditions(const SampleRecord& sample, int from, SampleRecord& shaped, int to) {
    if (sample.CombinedConditionsFlag && from >= 1) {
        shaped.TakeOffArray[to] = sample.TakeOffArray[from];
        shaped.KiloVoltsArray[to] = sample.KiloVoltsArray[from];
        shaped.BeamCurrentArray[to] = sample.BeamCurrentArray[from];
        shaped.BeamSizeArray[to] = sample.BeamSizeArray[from];
        shaped.ColumnConditionMethodArray[to] = sample.ColumnConditionMethodArray[from];
        shaped.ColumnConditionStringArray[to] = sample.ColumnConditionStringArray[from];
        return;
    }
    shaped.TakeOffArray[to] = sample.TakeOffs;
    shaped.KiloVoltsArray[to] = sample.KiloVolts;
    shaped.BeamCurrentArray[to] = sample.BeamCurrents;
    shaped.BeamSizeArray[to] = sample.BeamSizes;
    shaped.ColumnConditionMethodArray[to] = sample.ColumnConditionMethods;
    shaped.ColumnConditionStringArray[to] = sample.ColumnConditionStrings;
}

void CopyChannel(const SampleRecord& from, int i, SampleRecord& to, int j) {
    to.Symbol[j] = from.Symbol[i];
    to.Xray[j] = from.Xray[i];
    to.Motor[j] = from.Motor[i];
    to.Crystal[j] = from.Crystal[i];
    to.Crystal2d[j] = from.Crystal2d[i];
    to.K[j] = from.K[i];
    to.NumCat[j] = from.NumCat[i];
    to.NumOxd[j] = from.NumOxd[i];
}

}  // namespace

void UpdateCalculateUpdateStandard(std::int16_t standardNumber, const SampleRecord& sample, SampleRecord& standard) {
    SampleRecord source;
    InitSample(source);
    StandardGetMDBStandard(standardNumber, source);
    RunTimeGuard("UpdateCalculateUpdateStandard", [&] {
        SampleRecord shaped;
        InitSample(shaped);
        shaped.Numbers = source.Numbers;
        shaped.Sets = 1;
        shaped.Types = 1;
        shaped.Names = source.Names;
        shaped.Descriptions = source.Descriptions;
        shaped.OxideOrElementals = source.OxideOrElementals;
        shaped.DisplayAsOxideFlags = source.DisplayAsOxideFlags;
        shaped.TakeOffs = sample.TakeOffs;
        shaped.KiloVolts = sample.KiloVolts;
        shaped.BeamCurrents = sample.BeamCurrents;
        shaped.BeamSizes = sample.BeamSizes;
        shaped.ColumnConditionMethods = sample.ColumnConditionMethods;
        shaped.ColumnConditionStrings = sample.ColumnConditionStrings;
        shaped.CombinedConditionsFlag = sample.CombinedConditionsFlag;

        int n = 0;
        for (int i = 1; i <= sample.AnalyzedChannelCount; ++i) {
            ++n;
            CopyChannel(sample, i, shaped, n);
            const int j = ChannelOf(source, sample.Symbol[i]);
            shaped.ElmPercent[n] = j > 0 ? source.ElmPercent[j] : 0.0f;
            if (j > 0) {
                shaped.NumCat[n] = source.NumCat[j];
                shaped.NumOxd[n] = source.NumOxd[j];
            }
            TakeConditions(sample, i, shaped, n);
        }
        shaped.AnalyzedChannelCount = static_cast<std::int16_t>(n);
        for (int j = 1; j <= source.ChannelCount && n < MAXCHAN; ++j) {
            if (ChannelOf(shaped, source.Symbol[j]) > 0) continue;
            ++n;
            CopyChannel(source, j, shaped, n);
            shaped.Motor[n] = 0;
            shaped.ElmPercent[n] = source.ElmPercent[j];
            TakeConditions(sample, 0, shaped, n);
        }
        shaped.ChannelCount = static_cast<std::int16_t>(n);
        standard = std::move(shaped);
    });
}

void UpdateAllStdKfacs(AnalysisRecord& analysis, const SampleRecord& sample, SampleRecord& standard) {
    IOWriteLog("Calculating All Standard K-factors...");
    const RunStandardTable& list = RunStandardList;
    for (int i = 1; i <= list.NumberOfStandards; ++i) {
        IOWriteLog("Standard " + Str(list.StandardNumbers[i]) + " " + list.StandardNames[i]);
        UpdateCalculateUpdateStandard(list.StandardNumbers[i], sample, standard);
        if (RunOptions.CorrectionFlag >= 1 && RunOptions.CorrectionFlag <= 3)
            AFactorStd(i, analysis, sample, standard);
        else
            ZAFStd(i, analysis, sample, standard, ZAF);
    }
    if (RunOptions.CorrectionFlag >= 1 && RunOptions.CorrectionFlag <= 3)
        IOWriteLog("Standard Beta-factors Calculated at " + Str(sample.TakeOffs) + " takeoff and " +
                   Str(sample.KiloVolts) + " keV");
    else
        IOWriteLog("Standard K-factors Calculated");
}

}  // namespace tarvelin
