#include "analysis/analysis_driver.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <string>

#include "analysis/analysis_phases.h"
#include "analysis/analysis_printouts.h"
#include "analysis/calibration_curve.h"
#include "analysis/count_corrections.h"
#include "analysis/detection_limits.h"
#include "analysis/man_background.h"
#include "analysis/standard_preparation.h"
#include "analysis/volatile_correction.h"
#include "analysis/weight_iteration.h"
#include "base/errors.h"
#include "base/excel_link.h"
#include "base/globals.h"
#include "base/held_refusals.h"
#include "base/log.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/progress.h"
#include "base/repeated_work.h"
#include "base/run_walk.h"
#include "base/text.h"
#include "base/waits.h"
#include "database/run_access.h"
#include "database/run_options.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "database/standards.h"
#include "physics/alpha_factors.h"
#include "physics/conversions.h"
#include "physics/electron_range.h"
#include "physics/line_results.h"
#include "physics/statistics.h"
#include "physics/type_helpers.h"
#include "physics/zaf_record.h"
#include "physics/zaf_setup.h"

namespace tarvelin {

namespace {

constexpr ProgressWindow kStatus = ProgressWindow::AnalysisStatus;

bool AnalysisDriverAlphaFactors() { return RunOptions.CorrectionFlag >= 1 && RunOptions.CorrectionFlag <= 3; }

void Changed(AnalyzeWindowControls& window) {
    if (window.Changed) window.Changed();
}

// The k-ratio display needs the ZAF or phi-rho-z factors; the spreadsheet
// command an open sheet.
void EnableKRawsAndExcel(AnalyzeWindowControls& window) {
    window.CommandKRawsEnabled = RunOptions.CorrectionFlag == 0;
    window.CommandExcelEnabled = ExcelSheetIsOpen();
    Changed(window);
}

// Keeps the re-entry flag set while one calculation runs, and clears it
// again however the calculation ends. The calculation reads the run and lets
// events run: it holds the run against the file commands as a walk does.
class AnalysisInProgress {
public:
    AnalysisInProgress() { Flags.AnalyzeSingleInProgress = true; }
    ~AnalysisInProgress() { Flags.AnalyzeSingleInProgress = false; }
    AnalysisInProgress(const AnalysisInProgress&) = delete;
    AnalysisInProgress& operator=(const AnalysisInProgress&) = delete;

private:
    RunWalkScope walk_;
};

void AnalysisDriverCalculate(AnalysisContext& context, SampleRecord& sample, SampleRecord& standard) {
    AnalysisRecord& a = context.Analysis;
    SampleRecord& s = sample;

    StatusFormStep(kStatus, "Loading Assigned Volatile Element Correction Fits...");
    if (RunOptions.UseVolElFlag) {
        for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
            const std::int16_t calibration = s.VolatileCorrectionUnks[i];
            if (calibration <= 0 || calibration == s.Numbers) continue;
            VolatileFitPoints fit;
            VolatileCalculateFit(calibration, fit, i, s);
        }
    }

    StatusFormStep(kStatus, "Loading Standard Arrays...");
    UpdateAnalyze(context, s, standard);
    CheckBeamsNormalisedAlike("AnalyzeSample", s, context.Drift.StdDriftSetBeams, context.Drift.StdDriftReadBeams);
    TypeSetBeamsStandIn(s, context.Drift.StdDriftSetBeams);
    if (RunOptions.CorrectionFlag > 0) {
        AnalysisPhaseTimer timer(AnalysisPhase::SetUp);
        ZAFSetZAF(s, ZAF);
    }

    if (s.Types == 1) {
        StatusFormStep(kStatus, "Loading Standard Specified Elements...");
        AnalysisPhaseTimer timer(AnalysisPhase::Loading);
        StandardGetMDBStandard(s.Numbers, standard);
    } else {
        standard = s;
    }

    bool firstPass = true;
    context.IgnoreInvalidFactorsFlag = false;
    for (int j = 1; j <= s.DataRows; ++j) {
        // Events run at every line, once: a line calculated lets them run
        // with its progress step.
        if (!s.Status[j]) {
            WalkDoEvents();
            continue;
        }
        StatusFormStep(kStatus, "Calculating Line " + Str(static_cast<int>(s.Number[j])) + " (" + Str(j) + " of " +
                                    Str(static_cast<int>(s.DataRows)) + ")");
        if (RunOptions.UseVolElFlag) {
            for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
                if (s.VolatileCorrectionUnks[i] != s.Numbers) continue;
                VolatileFitPoints fit;
                std::int16_t lineNumber = 0;
                VolatileCalculateFitSelf(fit, lineNumber, j, i, s);
            }
        }
        InitLine(a);
        {
            AnalysisPhaseTimer timer(AnalysisPhase::Drift);
            UpdateCalculateDrift(j, context, s);
            if (s.AnyMANFlag)
                for (int i = 1; i <= s.AnalyzedChannelCount; ++i)
                    if (s.BackgroundType[i] == 1) UpdateFitMAN(i, context, s);
        }
        AnalysisPhaseTimer timer(AnalysisPhase::Iterations);
        AnalyzeWeightCalculate(j, firstPass, context, s, standard);
    }

    AnalysisPhaseTimer timer(AnalysisPhase::Iterations);
    if (AnalysisDriverAlphaFactors()) AFactorAFASaveFactors(a, s);
    StatusFormStep(kStatus, "Calculating Averages...");
    AnalyzeCalculateAverages(a, s, context.LineResults);
}

// The table of one basis: ConvertWeight fills it, the report prints it, and
// it is kept as printed for those who hand it on.
void TypeBasis(int mode, AnalysisContext& context, const SampleRecord& sample) {
    ConvertWeight(mode, 0, context.Analysis, sample, context.LineResults);
    AnalyzeTypeResults(mode, context.Analysis, context.LineResults, sample);
    *ReportedBasisTable(mode, context.LineResults) = context.Analysis.LineConvertedPercents;
}

void TypeDetectionLimitTables(AnalysisContext& context, const SampleRecord& s) {
    AnalysisRecord& a = context.Analysis;
    auto totals = std::make_unique<ChannelByLine<float>>();
    auto betas = std::make_unique<ChannelByLine<float>>();
    auto stdCounts = std::make_unique<ChannelByLine<float>>();
    AnalyzeGetCorrectionFactorsError(*totals, *betas, *stdCounts, context.LineResults);
    // The detection limit scales with the total matrix factor, or with the
    // beta of the alpha-factor methods.
    const ChannelByLine<float>& factors = AnalysisDriverAlphaFactors() ? *betas : *totals;
    ConvertDetectionLimits(0, factors, *stdCounts, a, s);
    TypeDetectionLimits(0, a, s);
    ConvertAnalyticalSensitivity(a, s);
    TypeAnalyticalSensitivity(a, s);
    if (s.GoodDataRows <= 1) return;
    for (int kind = 1; kind <= 5; ++kind) {
        ConvertDetectionLimits(kind, factors, *stdCounts, a, s);
        TypeDetectionLimits(kind, a, s);
    }
}

}  // namespace

void AnalyzeSetSelected(const std::vector<std::int16_t>& selectedLines, SampleRecord& sample,
                        AnalysisLineResults& results) {
    sample.GoodDataRows = 0;
    for (int j = 1; j <= sample.DataRows; ++j) {
        const bool selected =
            std::find(selectedLines.begin(), selectedLines.end(), sample.Number[j]) != selectedLines.end();
        results.AnalysisLineUnselected[j] = !selected && sample.Status[j] != 0;
        sample.Status[j] = selected ? -1 : 0;
        if (selected) ++sample.GoodDataRows;
    }
    if (sample.GoodDataRows == 0) Fail("AnalyzeSetSelected", "No lines in data grid were selected");
}

void AnalyzeSample(AnalysisContext& context, SampleRecord& sample, SampleRecord& standard) {
    try {
        AnalysisDriverCalculate(context, sample, standard);
    } catch (const std::exception& e) {
        // A box shown now comes after the status window; a walk holding the
        // box keeps its window, and with it its Cancel.
        if (!RefusalsHeld::Current()) StatusFormHide(kStatus);
        FailOn("AnalyzeSample", e);
    }
}

namespace {

std::string NoAnalysableLineText(const SampleRecord& sample) {
    return "No data line of " + TypeLoadString(sample) +
           " can be analysed; the log names the channels without a beam current reading";
}

// AnalyzeSingle, but false (nothing calculated or shown) when the count
// corrections refused every line of the sample.
bool AnalyzeSingleLines(AnalysisContext& context, SampleRecord& sample, SampleRecord& standard,
                        AnalyzeWindowControls* window) {
    // A sample not analysed here must not be exported with the last one's.
    if (!Flags.AnalyzeSingleInProgress) ClearReportedBasisTables(context.LineResults);
    if (sample.Types == 3 || sample.GoodDataRows <= 0) return true;
    // Refused before anything of the caller's record is touched: a second
    // analysis started from the events of the first must leave its sample as
    // it was.
    if (Flags.AnalyzeSingleInProgress)
        Fail("AnalyzeSingle", "Analysis calculation is already in progress, please try again later");
    {
        AnalysisInProgress inProgress;
        {
            AnalysisPhaseTimer timer(AnalysisPhase::CountCorrections);
            DataCorrectData(RunOptions.UseMANOnOffPeakElementsFlag ? 1 : 0, sample);
        }
        // The correction may refuse lines it cannot normalise; it has logged why.
        if (sample.GoodDataRows <= 0) return false;
        if (RunOptions.CorrectionFlag == 4)
            AnalyzeSampleCurve(context, sample, standard);
        else
            AnalyzeSample(context, sample, standard);
    }
    AnalyzeType(window, context, sample);
    return true;
}

}  // namespace

void AnalyzeSingle(AnalysisContext& context, SampleRecord& sample, SampleRecord& standard,
                   AnalyzeWindowControls* window) {
    if (!AnalyzeSingleLines(context, sample, standard, window)) Fail("AnalyzeSingle", NoAnalysableLineText(sample));
}

bool LeftOutSamples::Analyze(AnalysisContext& context, SampleRecord& sample, SampleRecord& standard,
                             AnalyzeWindowControls* window) {
    if (sample.Types != 3) {
        // Nothing acquired is nothing left out.
        if (sample.DataRows < 1) return false;
        if (sample.GoodDataRows < 1) {
            EveryLineDeleted(sample);
            return false;
        }
    }
    bool analysed = false;
    // The label before the analysis touches the record.
    if (!Run(TypeLoadString(sample), [&] { analysed = AnalyzeSingleLines(context, sample, standard, window); }))
        return false;
    if (analysed) return true;
    NoAnalysableLine(sample);
    return false;
}

std::string LeftOutSamples::LabelOfRow(std::int16_t row, SampleRecord& sample) {
    InitSample(sample);
    sample.Types = SampleIndex.SampleTypes[row];
    sample.Numbers = SampleIndex.SampleNumbers[row];
    sample.Sets = SampleIndex.SampleSets[row];
    sample.Names = SampleIndex.SampleNames[row];
    return TypeLoadString(sample);
}

bool LeftOutSamples::Load(std::int16_t row, SampleRecord& sample) {
    // Labelled from the run's index, as the loaded samples of the walk are
    // from their records: a refused load leaves nothing in the record to
    // trust.
    std::string label = LabelOfRow(row, sample);
    if (Run(std::move(label), [&] { DataGetMDBSample(row, sample); }, "its data cannot be read from the file"))
        return true;
    InitSample(sample);
    return false;
}

bool LeftOutSamples::Run(std::string label, const std::function<void()>& work, std::string_view why) {
    RefusalsHeld held;
    try {
        work();
    } catch (const Refusal& refusal) {
        std::vector<HeldRefusal> boxes = held.Take();
        if (StatusFormCancelled(kStatus)) {
            for (const HeldRefusal& r : boxes) Operator().MsgBox(r.Text, r.Style, r.Title);
            throw;
        }
        // The refusals the work got over before the one that ended it.
        for (const HeldRefusal& r : boxes)
            if (r.Title != refusal.Title || r.Text != refusal.Text)
                IOWriteLog("WARNING in " + r.Title + "- " + r.Text);
        IOWriteLog("WARNING- " + label + " is left out, " + std::string(why) + " (" + refusal.Title +
                   "): " + refusal.Text);
        // One line of the box for each sample.
        std::string detail;
        for (std::size_t at = 0; at < refusal.Text.size();) {
            std::size_t end = refusal.Text.find("\r\n", at);
            if (end == std::string::npos) end = refusal.Text.size();
            if (end > at) detail += (detail.empty() ? "" : " ") + refusal.Text.substr(at, end - at);
            at = end + 2;
        }
        LeaveOut(std::move(label), "Left out, " + std::string(why), std::move(detail));
        return false;
    } catch (const Abort&) {
        held.Show();
        throw;
    }
    // What the work got over and went on from is shown as it would have been.
    held.Show();
    return true;
}

void LeftOutSamples::NoAnalysableLine(const SampleRecord& sample) {
    IOWriteLog("WARNING- " + NoAnalysableLineText(sample) + "; the sample is skipped");
    LeaveOut(TypeLoadString(sample),
             "Left out, no data line can be analysed (the log names the channels without a beam current reading)");
}

void LeftOutSamples::EveryLineDeleted(const SampleRecord& sample) {
    const std::string label = TypeLoadString(sample);
    IOWriteLog("WARNING- Every data line of " + label + " is deleted; the sample is skipped");
    LeaveOut(label, "Left out, every data line is deleted");
}

void LeftOutSamples::LeaveOut(std::string label, std::string reason, std::string detail) {
    left_.push_back({std::move(label), std::move(reason), std::move(detail)});
}

std::string LeftOutSamples::BoxText() const {
    std::vector<std::string> reasons;
    for (const Left& l : left_)
        if (std::find(reasons.begin(), reasons.end(), l.Reason) == reasons.end()) reasons.push_back(l.Reason);
    std::string text;
    for (const std::string& reason : reasons) {
        if (!text.empty()) text += "\r\n\r\n";
        text += reason + ":";
        for (const Left& l : left_)
            if (l.Reason == reason) text += "\r\n" + l.Label + (l.Detail.empty() ? "" : ": " + l.Detail);
    }
    return text;
}

void LeftOutSamples::Tell(std::string_view title) const {
    if (!Empty()) Operator().MsgBox(BoxText(), MsgBoxStyle::OkOnly + MsgBoxStyle::Exclamation, title);
}

namespace {
constinit LeftOutSamples* walkInForce = nullptr;
}  // namespace

LeftOutSamples::InForce::InForce(LeftOutSamples& walk) : previous_(walkInForce) { walkInForce = &walk; }

LeftOutSamples::InForce::~InForce() { walkInForce = previous_; }

LeftOutSamples* LeftOutSamples::Current() { return walkInForce; }

void AnalyzeType(AnalyzeWindowControls* window, AnalysisContext& context, SampleRecord& sample) {
    AnalysisPhaseTimer timer(AnalysisPhase::Printing);
    AnalysisRecord& a = context.Analysis;
    const SampleRecord& s = sample;
    ClearReportedBasisTables(context.LineResults);
    AnalyzeTypeResults(0, a, context.LineResults, s);
    WalkDoEvents();
    AnalyzeTypeResults(1, a, context.LineResults, s);
    WalkDoEvents();
    if (s.DisplayAsOxideFlags) TypeBasis(ConvertMode::Oxide, context, s);
    if (s.AtomicPercentFlags) TypeBasis(ConvertMode::Atomic, context, s);
    if (s.FormulaElementFlags) TypeBasis(ConvertMode::Formula, context, s);

    if (window && window->ShowResults) window->ShowResults(context, s);

    if (s.MineralFlags > 0) {
        ConvertMinerals(a, s);
        TypeMinerals(a, s);
    }
    if (s.DetectionLimitsFlags) TypeDetectionLimitTables(context, s);
    if (RunOptions.CalculateElectronandXrayRanges) {
        AverageRecord average;
        MathArrayAverage(average, a.LineWtPercents, s.DataRows, s.ChannelCount + 1, s);
        for (int i = 1; i <= s.ChannelCount; ++i) a.WtPercents[i] = average.Averages[i];
        // The tables close the report: a sample they cannot be made for has
        // been told so and keeps its results, and the samples after it are
        // still analysed.
        try {
            ZAFCalculateRange(a, s);
        } catch (const Refusal&) {
        }
    }
}

void AnalyzeNextSample(int mode, AnalyzeWindowControls& window) {
    if (!window.CheckPauseBetweenSamples) return;
    window.CommandsEnabled = false;
    if (mode == 0) EnableKRawsAndExcel(window);
    Changed(window);
    try {
        StatusFormWaitNext();
    } catch (const Abort&) {
        window.CommandsEnabled = true;
        if (window.SetEnables) window.SetEnables();
        Changed(window);
        throw;
    }
    window.CommandsEnabled = true;
    if (RunOptions.CorrectionFlag == 0) window.CommandKRawsEnabled = false;
    if (ExcelSheetIsOpen()) window.CommandExcelEnabled = false;
    Changed(window);
}

bool AnalyzeStopToClose(std::string_view title, std::string_view question) {
    if (!Flags.AnalyzeInProgress && !Flags.AnalyzeSingleInProgress) return true;
    const MsgBoxAnswer answer =
        Operator().MsgBox("An analysis is in progress. " + std::string(question),
                          MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2, title);
    if (answer != MsgBoxAnswer::Yes) return false;
    StatusFlags.AnalysisCancelFlag = true;
    return true;
}

void AnalyzeAll(int mode, AnalysisContext& context, SampleRecord& sample, SampleRecord& standard,
                AnalyzeWindowControls& window) {
    DataRun(1);
    SampleListBox& list = window.ListAnalyze;
    // The samples selected among those the run holds now.
    SampleListKeepCurrent(list);
    std::int16_t firstRow = 0;
    SampleCheckSampleList(list, firstRow);
    if (mode == 1) {
        for (std::size_t k = 0; k < list.ListCount(); ++k)
            list.Selected[k] = static_cast<int>(k) == list.ListIndex;
        Changed(window);
    }
    const std::vector<std::int16_t> rows = list.SelectedRows();
    const bool several = rows.size() > 1;
    // The samples share their standards: each standard's correction is
    // computed once for the whole batch.
    const RepeatedWorkScope batch;
    // And read the run's file through one connection.
    const RunReadBatch reading;
    LeftOutSamples left;
    WalkEventPace events;
    // The busy pointer for the whole walk: each read of the run would
    // otherwise put it up and take it down again, a window system's round
    // trip each time.
    const Hourglass busy;
    // The k-ratio and spreadsheet commands hand on the sample loaded last:
    // not when the batch has not analysed it.
    bool lastAnalysed = true;
    for (const std::int16_t row : rows) {
        if (SampleIndex.SampleTypes[row] == 3) continue;
        events.NextItem();
        lastAnalysed = false;
        {
            AnalysisPhaseTimer timer(AnalysisPhase::Loading);
            // One sample refused, by the file or by the analysis, does not
            // keep the samples after it from their analysis.
            if (several) {
                if (!left.Load(row, sample)) continue;
            } else {
                DataGetMDBSample(row, sample);
            }
        }
        context.LineResults.AnalysisLineUnselected.fill(false);
        if (mode == 1) AnalyzeSetSelected(window.GridDataSelectedLines, sample, context.LineResults);
        if (several) {
            if (!left.Analyze(context, sample, standard, &window)) continue;
        } else {
            if (sample.GoodDataRows <= 0)
                Fail("AnalyzeAll", "No data or no undeleted data lines for sample " + SampleGetString(row));
            AnalyzeSingle(context, sample, standard, &window);
        }
        lastAnalysed = true;
        if (window.CheckPauseBetweenSamples) {
            if (window.Show) window.Show();
            MiscDoEvents(1);
            // The operator may have changed a standard or an option.
            ForgetRepeatedWork();
        }
        if (several) AnalyzeNextSample(0, window);
    }
    EnableKRawsAndExcel(window);
    if (!lastAnalysed) {
        window.CommandKRawsEnabled = window.CommandExcelEnabled = false;
        Changed(window);
    }
    left.Tell("AnalyzeAll");
    MiscDoEvents(1);
}

}  // namespace tarvelin
