/*
 * Makes a new sample in the open run from an earlier sample, a stored setup or the New Sample
 * dialog. NewMakeNewSample drives the work: NewLoadLast fills the shared working sample, pending
 * setups or the dialog alter it, and the result is copied to the caller's record, where
 * NewUpdateSample settles what carries over. The run receives the sample in one save. Until that
 * succeeds, a snapshot taken before the first file setup or pending sample setup lets an Abort put
 * the run's tables back. The dialog functions edit the same working sample, so the order of their
 * calls matters.
 */
#include "acquisition/new_sample.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "acquisition/acquire_window.h"
#include "acquisition/acquisition_order.h"
#include "acquisition/current_acquisition.h"
#include "analysis/analysis_driver.h"
#include "analysis/combined_samples.h"
#include "analysis/count_corrections.h"
#include "analysis/element_editor.h"
#include "analysis/sample_counts_printout.h"
#include "analysis/standard_assignments.h"
#include "analysis/wave_printouts.h"
#include "base/channel_search.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/sample_conditions.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/window_registry.h"
#include "database/automation_setups.h"
#include "database/current_parameters.h"
#include "database/empirical_factors.h"
#include "database/file_info.h"
#include "database/fiducials.h"
#include "database/file_setups.h"
#include "database/man_assignments.h"
#include "database/run_file.h"
#include "database/run_options.h"
#include "database/sample_rows.h"
#include "database/sample_setups.h"
#include "database/samples.h"
#include "database/transactions.h"
#include "database/special_acquisition.h"
#include "setup/new_sample.h"
#include "setup/sample_setup_window.h"
#include "setup/setup_run_window.h"

namespace tarvelin {

namespace {

// What the setups applied for a new sample wrote into the open run, kept
// until the sample exists: the tables as the run held them, and the current
// parameters of the channels in hand, which no table read gives back whole.
struct FileSetupUndo {
    RunTablesSnapshot Tables;
    // Held by pointer, which makes the undo move-only: it is handed on with std::move and the
    // parameter arrays are not copied again.
    std::unique_ptr<CurrentParameterArrays> Current;
};
// Empty means that nothing has to be undone. The snapshot outlives the function that took it,
// because the setups are applied long before the sample is saved; NewKeepFileSetup or
// NewUndoFileSetup ends its life.
std::optional<FileSetupUndo>& PendingUndo() {
    static std::optional<FileSetupUndo> undo;
    return undo;
}

FileSetupUndo RunAsItIs() {
    return {DataSnapshotRunTables({"Current", "MAN", "Run", "Empirical"}),
            std::make_unique<CurrentParameterArrays>(CurrentParameters)};
}

// Keeps `undo` for the case the sample the setups are applied for is not
// made; the first setup applied keeps it.
void KeepRunForUndo(FileSetupUndo undo) {
    // A second snapshot is dropped, because it would already contain the first setup's changes.
    // With a sample setup followed by a file setup, the undo goes back to the run before both.
    if (!PendingUndo()) PendingUndo() = std::move(undo);
}
void KeepRunForUndo() {
    // Tested here as well, so that the tables are not read for a snapshot that would only be
    // thrown away.
    if (!PendingUndo()) KeepRunForUndo(RunAsItIs());
}

const char* const kChangedWarning =
    "Warning: the current parameters table may have been recently changed. To make sure that any recent changes to "
    "the current table are not overwritten, first create a new sample without using a sample or file setup and, if "
    "desired, acquire at least one data point on the new sample to also save changes to the count times. Then from "
    "the Analyze! window, select the sample and click the Elements/Cations button and save the sample as a sample "
    "setup, so that it can be re-loaded later on. Finally, create another new sample, this time using a sample or "
    "file setup.";

// Returns without a question when the current parameters have not changed. The default button is
// No, and an answer other than Yes leaves by Abort, so the caller needs no result to test.
void AskChanged(std::string_view what, std::string_view title) {
    if (!NewSample.CurrentParametersChangedFlag) return;
    const std::string text = std::string(kChangedWarning) + "\r\n\r\n" + "Do you want to continue and load a " +
                             std::string(what) + " anyway?";
    if (Operator().MsgBox(text, MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2, title) !=
        MsgBoxAnswer::Yes)
        throw Abort{};
}

// Shows a chooser registered by the windows library; false when it was
// cancelled or is not there.
bool ShowChooser(std::string_view name, std::string_view caption, std::string_view title) {
    // Cleared first, since a flag left set by an earlier window would make this chooser look
    // cancelled.
    Flags.CancelFlag = false;
    if (!ShowRegisteredWindow(name, caption, title)) return false;
    return !Flags.CancelFlag;
}

// Channels are numbered from 1 with the analyzed ones first. With AnalyzedChannelCount 6 and
// ChannelCount 8, channels 7 and 8 are specified.
bool IsSpecified(const SampleRecord& s, int chan) { return chan > s.AnalyzedChannelCount; }

// The calculation options a new sample takes over or has reset.
void CopyCalculationOptions(const SampleRecord& from, SampleRecord& to) {
    to.OxideOrElementals = from.OxideOrElementals;
    to.DisplayAsOxideFlags = from.DisplayAsOxideFlags;
    to.AtomicPercentFlags = from.AtomicPercentFlags;
    to.FormulaElementFlags = from.FormulaElementFlags;
    to.FormulaElements = from.FormulaElements;
    to.FormulaRatios = from.FormulaRatios;
    to.DifferenceElementFlags = from.DifferenceElementFlags;
    to.DifferenceElements = from.DifferenceElements;
    to.StoichiometryElementFlags = from.StoichiometryElementFlags;
    to.StoichiometryElements = from.StoichiometryElements;
    to.StoichiometryRatios = from.StoichiometryRatios;
    to.RelativeElementFlags = from.RelativeElementFlags;
    to.RelativeElements = from.RelativeElements;
    to.RelativeToElements = from.RelativeToElements;
    to.RelativeRatios = from.RelativeRatios;
    to.MineralFlags = from.MineralFlags;
    to.DetectionLimitsFlags = from.DetectionLimitsFlags;
}

// Copies from a freshly constructed record, so the neutral values are the record's own defaults,
// apart from OxideOrElementals, which is set to 2 explicitly. Fields outside the calculation
// options keep their values.
void NeutralCalculationOptions(SampleRecord& s) {
    SampleRecord neutral;
    neutral.OxideOrElementals = 2;
    CopyCalculationOptions(neutral, s);
}

// Turns the Abort of a failed load into false, so that callers can try another type. Other
// exceptions still pass through.
bool LoadLast(std::int16_t type, SampleRecord& sample) {
    try {
        DataGetLastSample(type, sample);
        return true;
    } catch (const Abort&) {
        return false;
    }
}

// The run row of the sample being continued while NewMakeContinuedSample
// makes its continuation; 0 otherwise.
std::int16_t& ContinuedRow() {
    static std::int16_t row = 0;
    return row;
}

// Whether the new sample's conditions are the automation's for its basis
// (digitized conditions, or those of the setups it then applies) rather than
// those of the sample it is made from. A basis belongs to the automation: a
// new sample made outside one, and a continuation, are made from their base.
bool OnAutomationBasis(std::int16_t type) {
    return type > 0 && ContinuedRow() == 0 && Flags.AutomateInProgress && RunOptions.AutomateNewSampleBasisFlag != 0;
}

bool HasType(std::int16_t type) {
    const auto& ix = SampleIndex;
    for (int r = 1; r <= ix.NumberOfSamples; ++r)
        if (ix.SampleTypes[r] == type) return true;
    return false;
}

}  // namespace

// ---- B and C: the base sample and its conditions ----

void NewLoadLast(std::int16_t type) {
    SampleRecord& w = NewSample.NewWorkingSample;
    if (SampleIndex.NumberOfSamples == 0) return;
    RunTimeGuard("NewLoadLast", [&] {
        if (ContinuedRow() > 0) {
            DataGetMDBSample(ContinuedRow(), w);
            return;
        }
        switch (type) {
            case 0: DataGetMDBSample(SampleIndex.NumberOfSamples, w); break;
            case 1:
            case 2:
                // A standard is based on the last type 2 sample too, and on an earlier type 1
                // sample only if that fails. This is what gives a quick standard its unknown to
                // start from.
                if (!LoadLast(2, w) && !LoadLast(1, w)) InitSample(w);
                break;
            default:
                if (!LoadLast(3, w) && !LoadLast(0, w)) InitSample(w);
                break;
        }
    });
    // The type reads 1 only while the conditions, current parameters and defaults are applied. It
    // goes back to 2 at the end, and the later steps set the final type themselves.
    if (type == 1) w.Types = 1;
    // The conditions go in before the current parameters are read and applied, so those calls see
    // the sample with its new conditions.
    NewUpdateConditions(type);
    DataCurrent(1, w);
    CurrentGetDefaults(w);
    CurrentUpdateSample(CurrentUpdateMode::Everything, w);
    if (type == 1) w.Types = 2;
}

// Takes the conditions from the newest row whatever its type, while the channels may come from an
// older one. If row 1 is an unknown at 15 kV and row 2 a wavescan at 20 kV, a new unknown has row
// 1 as its base but is given 20 kV here. Overwrites the scratch sample.
void NewUpdateConditions(std::int16_t type) {
    if (SampleIndex.NumberOfSamples == 0) return;
    SampleRecord& w = NewSample.NewWorkingSample;
    SampleRecord& last = NewSample.NewScratchSample;
    DataGetMDBSampleOnly(ContinuedRow() > 0 ? ContinuedRow() : SampleIndex.NumberOfSamples, last);
    auto& set = Settings;
    const bool onBasis = OnAutomationBasis(type);
    // The program's defaults follow the sample too, because the numbering later fills unset
    // conditions from them. Type 0 leaves the defaults alone, and on an automation basis they are
    // the source, so they must not be overwritten.
    if (type > 0 && !onBasis) {
        set.DefaultKiloVolts = last.KiloVolts;
        set.DefaultTakeOff = last.TakeOffs;
        set.DefaultBeamCurrent = last.BeamCurrents;
        set.DefaultBeamSize = last.BeamSizes;
        set.ColumnConditionMethod = last.ColumnConditionMethods;
        set.ColumnConditionString = last.ColumnConditionStrings;
    }
    if (onBasis) {
        w.KiloVolts = set.DefaultKiloVolts;
        w.TakeOffs = set.DefaultTakeOff;
        w.BeamCurrents = set.DefaultBeamCurrent;
        w.BeamSizes = set.DefaultBeamSize;
        w.ColumnConditionMethods = set.ColumnConditionMethod;
        w.ColumnConditionStrings = set.ColumnConditionString;
        // The basis's conditions govern every channel: an earlier sample's
        // combination is not carried into a sample made on them (a setup the
        // basis applies next brings its own).
        w.CombinedConditionsFlag = false;
    } else {
        w.KiloVolts = last.KiloVolts;
        w.TakeOffs = last.TakeOffs;
        w.BeamCurrents = last.BeamCurrents;
        w.BeamSizes = last.BeamSizes;
        w.ColumnConditionMethods = last.ColumnConditionMethods;
        w.ColumnConditionStrings = last.ColumnConditionStrings;
    }
    // The two samples may list their channels in a different order, so each is matched through
    // IPOS5 rather than by index. A channel without a partner in the newest sample keeps what its
    // base gave it.
    for (int i = 1; i <= w.AnalyzedChannelCount; ++i) {
        const std::int16_t j = IPOS5(false, i, w, last);
        if (j <= 0) continue;
        w.Crystal2d[i] = last.Crystal2d[j];
        w.K[i] = last.K[j];
    }
}

// ---- D: carried over and reset ----

void NewUpdateSample(SampleRecord& sample) {
    SampleRecord& w = NewSample.NewWorkingSample;
    const auto& ix = SampleIndex;
    const bool standard = sample.Types == 1;
    // True when the run holds no standard yet, for example 5 unknowns and 2 wavescans in 7 rows;
    // the new sample is not counted, as its row is reserved later. The first standard then starts
    // neutral instead of inheriting the options of the unknown it is based on.
    if (standard && ix.NumberOfUnknowns + ix.NumberOfWavescans == ix.NumberOfSamples) NeutralCalculationOptions(sample);

    // The order of the tests matters. After a setup has been loaded, LoadLast is not called, so
    // the setup's options stay in `sample` and `w` still holds the working sample when the
    // integration settings below are read from it.
    if (!NewSample.NewSampleSetupLoadedFlag && !NewSample.NewFileSetupLoadedFlag && LoadLast(sample.Types, w)) {
        CopyCalculationOptions(w, sample);
        sample.FiducialSetNumbers = w.FiducialSetNumbers;
        for (int i = 1; i <= sample.ChannelCount; ++i) {
            if (IsSpecified(sample, i)) {
                // Fixed percents are carried only between unknowns, matched by element symbol
                // because specified channels may stand in another position.
                if (sample.Types != 2) continue;
                for (int j = w.AnalyzedChannelCount + 1; j <= w.ChannelCount; ++j)
                    if (MiscStringsAreSame(w.Symbol[j], sample.Symbol[i])) {
                        sample.ElmPercent[i] = w.ElmPercent[j];
                        break;
                    }
            } else if (sample.Types == 2 || (standard && sample.StdAssign[i] != sample.Numbers)) {
                // Reached for the channels of an unknown, and for those channels of a standard
                // that are assigned to a different standard. A channel assigned to the standard
                // itself keeps the factor it already has.
                const std::int16_t j = IPOS5(false, i, sample, w);
                if (j > 0) sample.SpecifiedAreaPeakFactor[i] = w.SpecifiedAreaPeakFactor[j];
            }
        }
        sample.EDSWeightPercentsFlags = w.EDSWeightPercentsFlags;
        sample.EDSWeightPercentsUseFlags = w.EDSWeightPercentsUseFlags;
    }
    // Whether or not the run has a last sample of the type, a new sample
    // never keeps volatile assignments or percents meant for another type.
    sample.IntegratedChannelsFlag = w.IntegratedChannelsFlag;
    sample.IntegratedIntensitiesUseFlags = w.IntegratedIntensitiesUseFlags;
    // Matched channel by channel, as the two samples may differ in order. A channel that has no
    // partner keeps its own integration settings.
    for (int i = 1; i <= sample.AnalyzedChannelCount; ++i) {
        const std::int16_t j = IPOS5(false, i, sample, w);
        if (j <= 0) continue;
        sample.IntegratedIntensitiesUseIntegratedFlag[i] = w.IntegratedIntensitiesUseIntegratedFlag[j];
        sample.IntegratedIntensitiesInitialStepSize[i] = w.IntegratedIntensitiesInitialStepSize[j];
        sample.IntegratedIntensitiesMinimumStepSize[i] = w.IntegratedIntensitiesMinimumStepSize[j];
    }
    if (standard) {
        for (int i = 1; i <= sample.AnalyzedChannelCount; ++i) sample.VolatileCorrectionUnks[i] = 0;
        for (int i = sample.AnalyzedChannelCount + 1; i <= sample.ChannelCount; ++i) sample.ElmPercent[i] = 0;
    }
    for (int i = 1; i <= sample.AnalyzedChannelCount; ++i) {
        // A volatile assignment survives only on channels whose Order is 1, and not when it names
        // the sample's own number. On sample 12, an assignment to 12 becomes 0, while one to 9 on
        // an Order 1 channel stays.
        if (sample.Order[i] != 1) sample.VolatileCorrectionUnks[i] = 0;
        if (sample.VolatileCorrectionUnks[i] == sample.Numbers) sample.VolatileCorrectionUnks[i] = 0;
    }
    sample.VolatileAcquisitionTypes = 0;
}

// ---- E: sample and multiple setups ----

void NewSampleSetupLoad(std::int16_t mode) {
    constexpr std::string_view title = "NewSampleSetupLoad";
    SampleRecord& w = NewSample.NewWorkingSample;
    if (mode == 0 || mode == 1) AskChanged("sample setup", title);
    // A pending setup is applied for a sample a start makes: the setup's
    // current parameters replace the run's, which a refused start restores.
    if (mode == 2 || mode == 3) KeepRunForUndo();
    auto& options = RunOptions;
    switch (mode) {
        case 2: {
            if (options.SetupNumber == 0) Fail(title, "Sample setup number is zero");
            // DataSampleSetup takes the row by reference, so it is given a copy and the pending
            // number in the options cannot be altered.
            std::int16_t row = options.SetupNumber;
            std::string description;
            DataSampleSetup(1, row, description, w);
            break;
        }
        case 3:
            if (PendingMultipleSetupsCombined()) {
                NewCombined(w, NewSample.NewScratchSample);
            } else {
                // The index counts from 1, the vector from 0: index 2 reads element 1. An index
                // outside the list gives 0 and is refused just below, instead of reading past the
                // end.
                const int index = AutomationSetups.MultipleSetupIndex;
                if (index == 0) Fail(title, "Multiple setup number index is zero");
                const std::int16_t number =
                    index > 0 && index <= static_cast<int>(options.MultipleSetupNumbers.size())
                        ? options.MultipleSetupNumbers[static_cast<std::size_t>(index - 1)]
                        : 0;
                if (number == 0) Fail(title, "Multiple setup number is zero");
                std::int16_t row = number;
                std::string description;
                DataSampleSetup(1, row, description, w);
            }
            break;
        case 0:
        case 1:
            SampleSetupWindow.SetupSamMode = mode == 0 ? 2 : 3;
            SetupSampleLoad(w);
            if (!ShowChooser("FormSETUPSAM", "sample setup window", title)) throw Abort{};
            if (mode == 1) NewCombined(w, NewSample.NewScratchSample);
            break;
        default: return;
    }
    // Set only once the load has succeeded. NewUpdateSample reads it, so that the last sample's
    // options do not replace those of the setup.
    NewSample.NewSampleSetupLoadedFlag = true;
    GetElmSaveSample(w);
}

// Builds one sample from the run's multiple setups in two passes, with every setup going through
// mode 1 of AnalyzeCombineSamples before the first goes through mode 2. `scratch` is overwritten
// by each load. An empty list leaves an initialized sample without channels, and a zero number is
// refused.
void NewCombined(SampleRecord& sample, SampleRecord& scratch) {
    constexpr std::string_view title = "NewCombined";
    DataRun(1);
    InitSample(sample);
    // A copy, so that both passes walk the same numbers even if RunOptions changes while the
    // setups are loaded.
    const std::vector<std::int16_t> numbers = RunOptions.MultipleSetupNumbers;
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        if (numbers[k] == 0) Fail(title, "Multiple setup number is zero");
        std::int16_t row = numbers[k];
        std::string description;
        DataSampleSetup(1, row, description, scratch);
        if (k == 0) {
            // The first setup supplies everything outside the channel list. Its counts are zeroed
            // so that its channels are added by the combining call like those of the later setups.
            // If it has 5 channels, leaving the count at 5 would have them present before they are
            // added.
            sample = scratch;
            sample.AnalyzedChannelCount = 0;
            sample.ChannelCount = 0;
        }
        AnalyzeCombineSamples(1, scratch, sample);
    }
    for (std::int16_t number : numbers) {
        std::int16_t row = number;
        std::string description;
        DataSampleSetup(1, row, description, scratch);
        AnalyzeCombineSamples(2, scratch, sample);
    }
    // Read again so that the acquisition order used below is the one the run holds.
    DataRun(1);
    // Flagged first, so that the order groups the channels by their
    // conditions.
    sample.CombinedConditionsFlag = true;
    GetOptOrder(RunOptions.AcquisitionOrderFlag, sample);
}

// ---- F: file setups ----

namespace {

// Reads the other run's parameters for the working sample's channels, its
// MAN assignments, run options, standards and empirical values, and stores
// them into the open run as one save: a refusal leaves the run and every
// program value as they were.
void NewFileSetupTakeOtherRun(const std::string& otherFile) {
    SampleRecord& w = NewSample.NewWorkingSample;
    auto& options = RunOptions;
    // The run as it is, for the undo of a sample that is then not made,
    // unless a setup applied before for the same sample keeps it already.
    std::optional<FileSetupUndo> undo;
    // Taken before the first change but handed to KeepRunForUndo only after the save has
    // succeeded, since a refused save has nothing to undo.
    if (!PendingUndo()) undo = RunAsItIs();
    const SaveScope scope;
    // Names the working sample to the save scope, so that a refusal puts it back together with the
    // program's other values.
    SaveScopeHolds(w);
    {
        // This block must close before the save below: the reads go to the other run, the writes
        // to the open one.
        RunFileSwitch other;
        // The pending setups are the program's, not a run's: reading the
        // other run's options must not replace them.
        const RunOptionSet chosenPending = options;
        other.PointAt(otherFile, FileInfoGetVersion(otherFile, "TARVELIN"));
        DataCurrent(1, w);
        DataMAN(1, w);
        DataRun(1);
        DataFileSetupLoadStds(otherFile);
        DataMACAPF(1, EmpiricalKind::MAC);
        DataMACAPF(1, EmpiricalKind::APF);
        // Only the five pending-setup values are put back. The remaining run options stay as read
        // from the other run, since taking them over is part of a file setup.
        options.SetupNumber = chosenPending.SetupNumber;
        options.FileSetupName = chosenPending.FileSetupName;
        options.FileSetupNumber = chosenPending.FileSetupNumber;
        options.MultipleSetupCount = chosenPending.MultipleSetupCount;
        options.MultipleSetupNumbers = chosenPending.MultipleSetupNumbers;
    }
    Settings.AutoAnalyzeFlag = false;
    DataReplaceSamples({}, {DataCurrentWrite(w), DataMANWrite(w), DataRunWrite(), DataMACAPFWrite(EmpiricalKind::MAC),
                            DataMACAPFWrite(EmpiricalKind::APF)});
    if (undo) KeepRunForUndo(std::move(*undo));
}

}  // namespace

// Mode 0 lets the operator choose the file setup, mode 1 applies the pending one. The working
// sample is loaded from the other run first, and the tables that go with its channels are taken
// over afterwards, because those reads need the channels to be there.
void NewFileSetupLoad(std::int16_t mode) {
    constexpr std::string_view title = "NewFileSetupLoad";
    SampleRecord& w = NewSample.NewWorkingSample;
    if (mode == 0) AskChanged("file setup", title);
    auto& options = RunOptions;
    {
        RunFileSwitch other;
        if (mode == 1) {
            std::string user, fileTitle;
            std::int16_t row = options.FileSetupNumber;
            DataFileSetupLoad(options.FileSetupName, user, fileTitle, row, w);
        } else {
            SetupRunWindow.SetupRunMode = 1;
            const bool chosen = ShowChooser("FormSETUPRUN", "file setup window", title);
            // Pointed back to the open run before the answer is tested, so a cancelled choice
            // leaves with the open run current.
            other.Restore();
            if (!chosen) throw Abort{};
        }
    }
    NewFileSetupTakeOtherRun(RunOptions.FileSetupName);

    // Set before the standard data are loaded. From here on NewUpdateSample keeps the setup's
    // options instead of those of the last sample.
    NewSample.NewFileSetupLoadedFlag = true;
    NewFileSetupLoadStandardData(mode);
    DataLoadStandards();
}

// Copies standard intensities from the file setup's run into the open one. Mode 1 follows the run
// option silently, while mode 0 asks: No skips the copy, and Cancel throws Abort and so ends the
// whole load.
void NewFileSetupLoadStandardData(std::int16_t mode) {
    constexpr std::string_view title = "NewFileSetupLoadStandardData";
    const auto& options = RunOptions;
    if (mode == 1 && !options.LoadStdDataFromFileSetupFlag) return;
    if (mode == 0) {
        const MsgBoxAnswer answer =
            Operator().MsgBox("Do you want to load the standard intensity data from " + options.FileSetupName + " (" +
                                  Str(options.FileSetupNumber) + "), if not already loaded?",
                              MsgBoxStyle::YesNoCancel + MsgBoxStyle::Question, title);
        if (answer == MsgBoxAnswer::Cancel) throw Abort{};
        if (answer == MsgBoxAnswer::No) return;
    }
    bool loaded = false;
    // A standard of the other run that cannot be read or copied is named and
    // the others are loaded; inside a longer walk (the automation) it is named
    // in that walk's box.
    LeftOutSamples own;
    // Inside a longer walk the failures go to that walk's list and `own` stays empty. Otherwise
    // `own` collects them for the message at the end.
    LeftOutSamples& left = LeftOutSamples::Current() ? *LeftOutSamples::Current() : own;
    {
        RunFileSwitch keep;
        DataFileSetupLoadData(loaded, Files.RunFileName, options.FileSetupName, options.FileSetupNumber,
                              NewSample.NewWorkingSample,
                              [&left](std::string label, std::string_view why, const std::function<void()>& work) {
                                  return left.Run(std::move(label), work, why);
                              });
    }
    if (mode == 0 && loaded)
        Operator().MsgBox("Standard intensities were loaded from " + options.FileSetupName, MsgBoxStyle::Information,
                          title);
    own.Tell(title);
}

// Puts back the tables and the program values that the setups of an unmade sample replaced.
// Without a snapshot it does nothing.
void NewUndoFileSetup() {
    if (!PendingUndo()) return;
    FileSetupUndo undo = std::move(*PendingUndo());
    // Emptied before the restore starts, so that a restore that fails is not tried again on the
    // next call and a later sample can take its own snapshot.
    PendingUndo().reset();
    try {
        const SaveScope scope;
        DataRestoreRunTables(undo.Tables);
        // The program holds what the run holds again.
        DataRun(1);
        DataMACAPF(1, EmpiricalKind::MAC);
        DataMACAPF(1, EmpiricalKind::APF);
        CurrentParameters = *undo.Current;
        DataLoadStandards();
    } catch (const Abort&) {
        // reported by the procedure that failed
    }
}

// Drops the snapshot and so makes the applied setups final. It is also called at the start of a
// new sample, to clear a snapshot left by an earlier one.
void NewKeepFileSetup() { PendingUndo().reset(); }

namespace {

// Row of a sample made for an activity that may still end without using it; 0 when there is none.
std::int16_t& MadeForActivity() {
    static std::int16_t row = 0;
    return row;
}

}  // namespace

void NewMadeForActivity(std::int16_t row) { MadeForActivity() = row; }

void NewTakeBackUnusedSample() {
    // Reads and clears the row in one step, so a second call does nothing. DataRemoveEmptySample
    // decides whether the row can go; if it returns false, the window and the list are left
    // untouched.
    const std::int16_t row = std::exchange(MadeForActivity(), std::int16_t{0});
    if (row == 0 || !DataRemoveEmptySample(row)) return;
    if (AcquireRecords* records = AcquireWindowRecords()) AcquireLoad(records->WorkingSample);
    NotifySampleListRefresh();
}

// ---- Quick standards and quick wavescans ----

void NewMakeQuickStandard(std::int16_t standard, SampleRecord& sample, SampleRecord& scratch) {
    constexpr std::string_view title = "NewMakeQuickStandard";
    const std::int16_t row = SampleGetRowOfSample(sample);
    if (row == 0) Fail(title, "Last sample row number not found for quick standard basis");
    if (sample.AnalyzedChannelCount == 0)
        Fail(title, "Cannot create a Quick standard sample. No analyzed elements are in the last unknown sample");

    bool missing = false;
    for (int i = 1; i <= sample.AnalyzedChannelCount; ++i) missing = missing || sample.StdAssign[i] == 0;
    if (missing) {
        GetElmLoadDefaultStds(sample, scratch);
        // Only the new assignments go back to the unknown: its row keeps
        // everything else it holds.
        SampleRecord stored;
        DataGetMDBSample(row, stored);
        // Only channels without a standard are filled in. Existing assignments of the unknown
        // stay, and channels are matched through IPOS5, not by index.
        for (int i = 1; i <= stored.AnalyzedChannelCount; ++i) {
            if (stored.StdAssign[i] != 0) continue;
            const std::int16_t j = IPOS5(false, i, stored, sample);
            if (j > 0) stored.StdAssign[i] = sample.StdAssign[j];
        }
        const SaveScope scope;
        DataReplaceAddSample(1, row, stored);
    }
    // Must come before the loop below, which tests the MAN assignments read here.
    DataMAN(1, sample);

    for (int i = 1; i <= sample.AnalyzedChannelCount; ++i) {
        if (sample.StdAssign[i] == standard) continue;
        bool keep = false;
        for (int k = 1; k <= MAXINTF && !keep; ++k) keep = sample.IntfStd[k][i] == standard;
        // An assignment as interference standard is enough to keep the channel, and it skips the
        // MAN notice.
        if (keep) continue;
        for (int k = 1; k <= MAXMAN && !keep; ++k) keep = sample.MANStdAssign[k][i] == standard;
        if (keep) {
            // Shown once, until NewQuickStandardNoticeShown is cleared. During an automation the
            // message is a timed one, so that an unattended run does not wait for an answer.
            if (sample.BackgroundType[i] == 0 && !NewSample.NewQuickStandardNoticeShown) {
                NewSample.NewQuickStandardNoticeShown = true;
                const std::string text =
                    "Element " + sample.Symbol[i] + " " + sample.Xray[i] +
                    " is an off-peak element but is assigned for use as an MAN background calibration element in "
                    "this standard. The program will acquire all MAN assigned elements in quick standards, even if "
                    "they are off-peak acquisitions. If you do not want to acquire off-peak elements in quick "
                    "standards if they are assigned as MAN elements, then you must start a new run using this file "
                    "setup and clear the MAN assignments from the Analytical menu before trying to acquire quick "
                    "standards again.";
                if (Flags.AutomateInProgress)
                    MiscMsgBoxTim(title, text, 60);
                else
                    Operator().MsgBox(text, MsgBoxStyle::Information, title);
            }
            continue;
        }
        sample.Xray[i].clear();
    }
    GetElmSaveSample(sample);
    // When the reduction leaves no channel, the unknown is loaded again from its row and the
    // standard is measured with the full channel list.
    if (sample.AnalyzedChannelCount == 0) DataGetMDBSample(row, sample);
}

// Keeps the channels whose Order is at most 1 and clears the later ones. With orders 1, 2, 1 and
// 3, the first and third channels remain. A sample left without analyzed channels is refused.
void NewMakeQuickWavescan(SampleRecord& sample) {
    for (int i = 1; i <= sample.AnalyzedChannelCount; ++i)
        if (sample.Order[i] > 1) InitElement(i, sample);
    GetElmSaveSample(sample);
    if (sample.AnalyzedChannelCount == 0) Fail("NewMakeQuickWavescan", "No analyzed elements for quickscan");
}

// ---- A: the routine ----

void NewMakeNewSample(std::int16_t type, std::int16_t standard, const std::string& name,
                      const std::string& description, SampleRecord& sample,
                      const std::function<void(const SampleRecord&)>& check,
                      const std::function<std::vector<RunFileWrite>(std::int16_t row)>& alongside) {
    NewSample.NewSampleSetupLoadedFlag = false;
    NewSample.NewFileSetupLoadedFlag = false;
    NewKeepFileSetup();
    try {
        SampleRecord& w = NewSample.NewWorkingSample;
        // This copy is the base when the run is still empty, because NewLoadLast then leaves the
        // working sample alone.
        w = sample;
        NewLoadLast(type);

        auto& options = RunOptions;
        // A continuation is made from the sample it continues, which the
        // pending setups already made.
        const bool apply = type > 0 && ContinuedRow() == 0;
        // Each pending setup has three outcomes. A direct new sample applies it, the dialog clears
        // it so that the operator starts with no choice made, and a continuation leaves it
        // pending. The setups are applied in turn to the same working sample, so their order
        // matters.
        if (options.SetupNumber > 0) {
            if (apply)
                NewSampleSetupLoad(2);
            else if (type == 0)
                options.SetupNumber = 0;
        }
        if (!options.FileSetupName.empty()) {
            if (apply) {
                NewFileSetupLoad(1);
            } else if (type == 0) {
                options.FileSetupName.clear();
                options.FileSetupNumber = 0;
            }
        }
        if (options.MultipleSetupCount > 0) {
            if (apply) {
                NewSampleSetupLoad(3);
            } else if (type == 0) {
                options.MultipleSetupCount = 0;
                options.MultipleSetupNumbers.clear();
            }
        }

        if (type == 1 && options.UseQuickStandardsFlag) {
            if (SampleIndex.NumberOfUnknowns == 0)
                Fail("NewMakeNewSample",
                     "Cannot create a quick standard without a previous unknown sample. Make sure that an unknown "
                     "sample exists in the run and try again.");
            NewMakeQuickStandard(standard, NewSample.NewWorkingSample, NewSample.NewScratchSample);
        }
        if (type == 3 && SpecialAcquisition.QuickWavescanFlag) NewMakeQuickWavescan(NewSample.NewWorkingSample);

        if (type == 0) {
            // The MAN assignments are read before the dialog is prepared, as the operator may go
            // on to edit the sample's elements.
            DataMAN(1, NewSample.NewWorkingSample);
            NewLoad(NewSample.NewWorkingSample);
            // Whole: a file setup in the dialog may re-sort the list as well
            // as add to it.
            const RunStandardTable standards = RunStandardList;
            const std::int16_t samples = SampleIndex.NumberOfSamples;
            ElementEditor.GetElmMode = 0;
            // A cancelled dialog never makes the sample, whatever a file
            // setup loaded meanwhile.
            if (!ShowChooser("FormNEW", "New Sample window", "NewMakeNewSample")) {
                // The old list is put back only if the number of samples is unchanged. If a file
                // setup has added rows meanwhile, the list stays as it now is.
                if (SampleIndex.NumberOfSamples == samples) RunStandardList = standards;
                throw Abort{};
            }
        }

        // The result must leave the working sample here: NewUpdateSample below may load the last
        // sample of the type into that same record. After the dialog, the type and texts arrive
        // with this copy.
        sample = NewSample.NewWorkingSample;
        if (type == 1) {
            const auto& list = RunStandardList;
            int found = 0;
            for (int i = 1; i <= list.NumberOfStandards; ++i)
                if (list.StandardNumbers[i] == standard) found = i;
            // A standard that is not in the run's list ends with a bare Abort, without a message
            // from here. When the list holds the number twice, the later entry is used.
            if (found == 0) throw Abort{};
            sample.Types = 1;
            sample.Numbers = standard;
            sample.Names = list.StandardNames[found];
            sample.Descriptions = list.StandardDescriptions[found];
        } else if (type == 2 || type == 3) {
            sample.Names = name;
            sample.Descriptions = description;
            sample.Types = type;
        }

        GetElmSaveSample(sample);
        NewUpdateSample(sample);

        if (sample.Types == 1) {
            // A standard is measured at the beam's centre whatever the
            // unknown it was based on was.
            sample.BeamDeflectionFlags = false;
            sample.Magnification = 0;
            for (int a = 1; a <= 4; ++a) sample.BeamCenter[a] = 0;
            sample.BeamXSize = sample.BeamYSize = 0;
        } else if (type > 0 && options.UseBeamDeflection) {
            const float magnification = Settings.DefaultMagnification;
            // Written as a negation so that a NaN is refused along with zero and negative values.
            // It guards the two divisions below.
            if (!(magnification > 0))
                Fail("NewMakeNewSample", "The magnification for beam deflection must be above zero");
            sample.BeamDeflectionFlags = true;
            sample.Magnification = magnification;
            for (int a = 1; a <= 4; ++a) sample.BeamCenter[a] = AutomationSetups.AutomateStagePosition[a];
            // The field of view shrinks in proportion to the magnification. A width of 100 microns
            // calibrated at 400 gives 100 * 400 / 1000 = 40 microns at 1000.
            sample.BeamXSize = Settings.ImageInterfaceCalXMicrons * Settings.ImageInterfaceCalMag / magnification;
            sample.BeamYSize = Settings.ImageInterfaceCalYMicrons * Settings.ImageInterfaceCalMag / magnification;
        }

        const std::int16_t kind = sample.Types;
        // Taken before the numbering, which writes the pending setups into the sample; a
        // continuation gets its own setups back from this copy.
        const SampleRecord before = sample;
        // The index row the numbering reserves, the sample and the current
        // parameters brought up to it are one save: a refusal leaves the
        // index, the run and the current parameters as they were.
        const SaveScope scope;
        // Reserves the index row, so from here on SampleIndex.NumberOfSamples is the row of the
        // new sample. Calls that need the count without it, such as NewUpdateSample, must stay
        // above.
        DataMakeNewSample(kind, sample);
        // The numbering records the pending setups as the sample's own; a
        // continuation is of the setups of the sample it continues.
        if (ContinuedRow() > 0) {
            sample.SetupNumbers = before.SetupNumbers;
            sample.FileSetupNames = before.FileSetupNames;
            sample.FileSetupNumbers = before.FileSetupNumbers;
            sample.MultipleSetupCount = before.MultipleSetupCount;
            sample.MultipleSetupNumbers = before.MultipleSetupNumbers;
            sample.CombinedConditionsFlag = before.CombinedConditionsFlag;
        }
        // Whichever source set the conditions (the defaults, a position
        // sample, a sample or file setup), the channels carried over from the
        // base sample must not keep that sample's. Copied only now: the
        // numbering fills the header's unset conditions from the defaults.
        SampleConditionsToChannels(sample);
        // Runs when the numbering and conditions are final but the sample is not yet written, so
        // an Abort from here still refuses the whole save.
        if (check) check(sample);
        std::vector<RunFileWrite> with;
        if (alongside) with = alongside(SampleIndex.NumberOfSamples);
        if (sample.FiducialSetNumbers > 0)
            with.push_back(DataFiducialWrite(sample.FiducialSetNumbers, sample.FidDescription, sample.FidPositions));
        // A quick standard can hold just part of the channels, so during an automation with quick
        // standards the run's current parameters are not replaced by those of the sample.
        if (!(Flags.AutomateInProgress && RunOptions.UseQuickStandardsFlag)) {
            CurrentTakeSample(sample);
            with.push_back(DataCurrentWrite(sample));
        }
        DataAddSample(SampleIndex.NumberOfSamples, sample, with);
    } catch (const Abort&) {
        NewUndoFileSetup();
        throw;
    }
    // The sample now exists, so the setups stay. What follows lies outside the try block: a
    // failure while showing the sample does not undo it.
    NewKeepFileSetup();
    NewSample.CurrentParametersChangedFlag = false;

    AcquireLoad(sample);
    DataCorrectData(0, sample);
    if (sample.Types == 3)
        TypeWaveCounts(1, sample);
    else
        TypeNewCounts(sample);

    // While an analysis is in progress, the open sample lists are not refreshed.
    if (Flags.AnalyzeInProgress) return;
    NotifySampleListRefresh();
}

// Makes a sample with the type, number and description of `row`, named "continued" unless it is a
// standard, which takes its name from the standard list. A row outside 1 to NumberOfSamples is
// refused before anything changes.
void NewMakeContinuedSample(std::int16_t row, SampleRecord& sample,
                            const std::function<void(const SampleRecord&)>& check) {
    if (row < 1 || row > SampleIndex.NumberOfSamples)
        Fail("NewMakeContinuedSample", "Sample row " + std::to_string(row) + " to continue is not in the run");
    SampleRecord continued;
    DataGetMDBSampleOnly(row, continued);
    struct Scope {
        explicit Scope(std::int16_t r) { ContinuedRow() = r; }
        ~Scope() { ContinuedRow() = 0; }
    } scope(row);
    NewMakeNewSample(continued.Types, continued.Numbers, "continued", continued.Descriptions, sample, check);
    // Remembered only after the sample was made, so that NewTakeBackUnusedSample can remove it if
    // the activity ends without using it.
    NewMadeForActivity(SampleIndex.NumberOfSamples);
}

// ---- G: the dialog ----

void NewLoad(const SampleRecord& sample) {
    auto& d = NewSampleDialog;
    const auto& list = RunStandardList;
    d.ListStandards.clear();
    for (int i = 1; i <= list.NumberOfStandards; ++i)
        d.ListStandards.push_back({FormatText(std::to_string(list.StandardNumbers[i]), "@@@@") + " " +
                                       list.StandardNames[i],
                                   i});
    std::stable_sort(d.ListStandards.begin(), d.ListStandards.end(),
                     [](const auto& a, const auto& b) { return a.Text < b.Text; });
    d.ListStandardsIndex = -1;
    d.OptionStandardEnabled = list.NumberOfStandards > 0;
    d.TypeOptionsEnabled = true;
    for (bool& b : d.LoadButtonsEnabled) b = true;
    d.MultipleSetupPresent = Settings.OperatingVoltagePresent || Settings.BeamCurrentPresent ||
                             Settings.BeamSizePresent || Settings.ColumnConditionPresent;
    d.LoadButtonsEnabled[3] = d.MultipleSetupPresent;

    // Read before NewOptionClick reloads the sample. Types other than 1 and 3 are offered as an
    // unknown.
    const std::int16_t type = sample.Types == 3 ? 3 : sample.Types == 1 ? 1 : 2;
    NewOptionClick(type);
    // Read after the reload, so for types 2 and 3 these texts replace those NewLoadLastName has
    // just set. An empty name or "continued" gives way to a general one.
    std::string sampleName = sample.Names;
    if (type == 2 && (sampleName.empty() || MiscStringsAreSame(Trim(sampleName), "continued")))
        sampleName = "unknown sample";
    if (type == 3 && (sampleName.empty() || MiscStringsAreSame(Trim(sampleName), "continued")))
        sampleName = "wavescan sample";
    if (type != 1) {
        d.TextName = sampleName;
        d.TextDescription = sample.Descriptions;
    }
    Setups.SetupLoadMode = 1;
    SampleSetupWindow.SetupSamMode = 1;
}

// Choosing a type loads the working sample again from the run, which discards what was in it. That
// is why NewLoadButton locks the type options after a setup has been loaded.
void NewOptionClick(std::int16_t type) {
    auto& d = NewSampleDialog;
    d.OptionType = type;
    d.ListStandardsEnabled = type == 1;
    d.TextsEnabled = type != 1;
    NewLoadLast(type);
    NewLoadLastName(type);
}

void NewLoadLastName(std::int16_t type) {
    auto& d = NewSampleDialog;
    const auto& ix = SampleIndex;
    if (type == 1) {
        // What is neither unknown nor wavescan counts as a standard: 10 samples with 4 unknowns
        // and 2 wavescans leave 4. Without a standard in the run, nothing is selected.
        if (ix.NumberOfSamples - ix.NumberOfUnknowns - ix.NumberOfWavescans <= 0) return;
        const std::int16_t row = SampleGetLast(1);
        if (row == 0) return;
        const std::int16_t number = ix.SampleNumbers[row];
        for (std::size_t k = 0; k < d.ListStandards.size(); ++k)
            if (RunStandardList.StandardNumbers[d.ListStandards[k].Index] == number)
                NewListStandardsClick(static_cast<int>(k));
        return;
    }
    // Without an earlier sample of this type the texts stay as they are.
    if (!HasType(type)) return;
    const std::int16_t row = SampleGetLast(type);
    if (row == 0) return;
    const std::string& last = ix.SampleNames[row];
    d.TextName = MiscStringsAreSame(Trim(last), "continued") ? (type == 2 ? "unknown sample" : "wavescan sample") : last;
    d.TextDescription = ix.SampleDescriptions[row];
}

void NewListStandardsClick(int index) {
    auto& d = NewSampleDialog;
    if (index < 0 || index >= static_cast<int>(d.ListStandards.size())) return;
    d.ListStandardsIndex = index;
    const int i = d.ListStandards[static_cast<std::size_t>(index)].Index;
    d.TextName = RunStandardList.StandardNames[i];
    d.TextDescription = RunStandardList.StandardDescriptions[i];
}

// Loads elements or setups from the dialog: 0 element setup, 1 sample setup, 2 file setup, 3
// multiple setups. A cancelled element setup returns and a cancelled choice in the others throws
// Abort, so in both cases the dialog stays unlocked.
void NewLoadButton(int button) {
    auto& d = NewSampleDialog;
    switch (button) {
        case 0:
            // The type and texts go into the working sample first, so the element window works on
            // what the dialog shows.
            NewSave();
            if (!ShowChooser("NewSetupLoad", "element setup window", "NewSetupLoad")) return;
            break;
        case 1: NewSampleSetupLoad(0); break;
        case 2: NewFileSetupLoad(0); break;
        case 3: NewSampleSetupLoad(1); break;
        default: return;
    }
    d.TypeOptionsEnabled = false;
    for (bool& b : d.LoadButtonsEnabled) b = false;
}

// Writes the dialog's choice into the working sample, from which NewMakeNewSample copies it. For a
// standard, number and texts come from the run's list, not from the text fields, and a missing
// selection is refused.
void NewSave() {
    auto& d = NewSampleDialog;
    SampleRecord& w = NewSample.NewWorkingSample;
    const std::int16_t type = d.OptionType == 3 ? 3 : d.OptionType == 1 ? 1 : 2;
    w.Types = type;
    if (type == 1) {
        if (d.ListStandardsIndex < 0 || d.ListStandardsIndex >= static_cast<int>(d.ListStandards.size()))
            Fail("NewSave", "No standard was selected from the standard list");
        const int i = d.ListStandards[static_cast<std::size_t>(d.ListStandardsIndex)].Index;
        w.Numbers = RunStandardList.StandardNumbers[i];
        w.Names = RunStandardList.StandardNames[i];
        w.Descriptions = RunStandardList.StandardDescriptions[i];
    } else {
        w.Names = d.TextName;
        w.Descriptions = d.TextDescription;
    }
    // The working sample still carries the row counts of the sample it was loaded from; a new
    // sample starts without data.
    w.DataRows = 0;
    w.GoodDataRows = 0;
}

namespace {
// The acquisition window's "New Sample" button.
void NewSampleButton() {
    AcquireRecords* records = AcquireWindowRecords();
    // Stands in when the acquisition window has no records. It must outlive the expression below,
    // because NewMakeNewSample writes the new sample into the record passed by reference.
    static SampleRecord none;
    NewMakeNewSample(0, 0, "", "", records ? records->WorkingSample : none);
}
}  // namespace

}  // namespace tarvelin

// Registers the button's action during static initialization; the comma expression only turns the
// call into an initializer. `extern` gives the constant external linkage, which a namespace-scope
// const lacks by default, so other object files can refer to it.
extern "C" const bool tarvelin_new_sample_installed =
    (tarvelin::RegisterWindow("NewMakeNewSample", &tarvelin::NewSampleButton), true);
