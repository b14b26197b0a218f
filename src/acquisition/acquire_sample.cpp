/*
 * Starts a standard's or unknown's data line, stores and finishes it, and changes the elements or
 * conditions of a sample that has no data yet. A start reloads the run's last sample, makes its
 * checks, prepares the engine and only then touches the instrument; the registered tick steps
 * carry the counting from there. A finished line is stored with its line number, read back,
 * corrected, printed and, if set so, analyzed. The functions work on the window's one sample
 * record, so a refused store puts the record back before the Abort goes on. The window's buttons
 * reach the entry points by registered name.
 */
#include "acquisition/acquire_sample.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "acquisition/acquire_stop.h"
#include "acquisition/start_check.h"
#include "acquisition/acquire_window.h"
#include "acquisition/channel_lookups.h"
#include "acquisition/column_conditions.h"
#include "acquisition/current_acquisition.h"
#include "acquisition/moves.h"
#include "acquisition/position_count_tick.h"
#include "acquisition/sample_machine.h"
#include "acquisition/volatile_acquisition.h"
#include "analysis/analysis_driver.h"
#include "analysis/count_corrections.h"
#include "analysis/element_editor.h"
#include "analysis/kratio_export.h"
#include "analysis/sample_counts_printout.h"
#include "analysis/standard_assignments.h"
#include "analysis/volatile_correction.h"
#include "analysis/wave_printouts.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/excel_link.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/log.h"
#include "base/main_form.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/quantity_ranges.h"
#include "base/run_lists.h"
#include "base/sample_conditions.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/waits.h"
#include "base/window_registry.h"
#include "database/run_lists_kept.h"
#include "database/automation_setups.h"
#include "database/run_options.h"
#include "database/count_time_limits.h"
#include "database/current_parameters.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "database/transactions.h"
#include "database/special_acquisition.h"
#include "database/volatile.h"
#include "instrument/demo/demo_intensities.h"
#include "physics/element_checks.h"
#include "physics/spectrometer_positions.h"
#include "instrument/eds.h"
#include "setup/conditions.h"
#include "instrument/imaging.h"
#include "instrument/process_flags.h"
#include "instrument/realtime.h"
#include "instrument/realtime_beam.h"

namespace tarvelin {

namespace {

constexpr std::string_view kStartTitle = "AcquireStartSample";
constexpr std::string_view kAcquireSampleSaveTitle = "AcquireSaveData";

// Null until SetDemoCountsProcedure installs one; while it is null, AcquireLoadDemoCounts leaves
// the sample as it is.
constinit DemoCountsProcedure acquireSampleDemoCounts = nullptr;

// Does not return, so the code after a check can rely on the checked condition without an else.
[[noreturn]] void AcquireSampleWarn(std::string_view title, const std::string& text) {
    Fail(title, text, MsgBoxStyle::Exclamation);
}

// True for an unknown or a wavescan of an automated run whose points are reached by the beam and
// not by the stage. The magnification check, the start and the stored positions all ask this one
// function, so they cannot disagree about it.
bool Deflected(const SampleRecord& sample) {
    return (sample.Types == 2 || sample.Types == 3) && Flags.AutomateInProgress && RunOptions.UseBeamDeflection;
}

void SendConditions(SampleRecord& sample) {
    StartColumnConditions(sample, StartCounts::SampleLines, SampleGetRowOfSample(sample));
}

// The row whose drawn composition a sample counts: a continued sample
// counts the one of the sample it continues, the first row before it of its
// type that is not itself a continuation.
std::int16_t AcquireDemoDrawnRow(std::int16_t type, std::int16_t row) {
    const SampleIndexTable& ix = SampleIndex;
    // A row outside the run's list comes back unchanged; the caller takes a value below 1 to mean
    // that no composition can be kept.
    if (row < 1 || row > ix.NumberOfSamples) return row;
    // With rows 4 to 6 of one type, and 5 and 6 named as continued, row 6 steps to 5 and then to
    // 4, whose name ends the walk. Were row 4 of another type, the walk would end at 5. Row 1 is
    // not left, so row - 1 stays within the list.
    while (row > 1 && MiscStringsAreSame(Trim(ix.SampleNames[row]), "continued") && ix.SampleTypes[row - 1] == type)
        --row;
    return row;
}

// A kept composition fits a sample that analyses the same elements, in any
// order.
bool AcquireDemoSameElements(const DemoComposition& percents, const SampleRecord& sample) {
    // With the numbers equal, finding each of the sample's symbols among the kept ones is enough
    // for a sample that lists no element twice.
    if (static_cast<int>(percents.size()) != sample.AnalyzedChannelCount) return false;
    for (int i = 1; i <= sample.AnalyzedChannelCount; ++i)
        if (std::none_of(percents.begin(), percents.end(),
                         [&](const auto& p) { return MiscStringsAreSame(p.first, sample.Symbol[i]); }))
            return false;
    return true;
}

// Registers what a tick does for a normal and for a volatile acquisition. Each start installs both
// before it raises SampleInProgress.
void InstallTickSteps() {
    SetTickStep(TickActivity::Sample, [](AcquireRecords& r) { AcquireDoSample(r); });
    SetTickStep(TickActivity::Volatile, [](AcquireRecords& r) { AcquireDoVolatile(r.WorkingSample); });
}

}  // namespace

// Returns the procedure that was installed before, so that a caller can put it back.
DemoCountsProcedure SetDemoCountsProcedure(DemoCountsProcedure procedure) {
    const DemoCountsProcedure old = acquireSampleDemoCounts;
    acquireSampleDemoCounts = procedure;
    return old;
}

// Fills `counted` with simulated counts for the sample that `held` describes. A standard is
// counted by its number. Other samples get a drawn composition, kept by run and row, so that
// further lines and continued samples count the same material and not a new one each time.
void AcquireLoadDemoCounts(AnalysisRecord& analysis, SampleRecord& counted, SampleRecord& standard,
                           const SampleRecord& held, std::int16_t row) {
    if (!acquireSampleDemoCounts) return;
    // Read before the procedure writes `counted`, which may be `held`.
    if (held.Types == 1 && held.Numbers != 0) {
        acquireSampleDemoCounts(held.Numbers, analysis, counted, standard, nullptr);
        return;
    }
    const std::int16_t drawnFor = AcquireDemoDrawnRow(held.Types, row);
    std::vector<DemoDrawnComposition>& drawn = DemoIntensities.DemoDrawnCompositions;
    // The run's file name is part of the key, because the same row number occurs in other runs
    // too. A drawnFor below 1 matches nothing.
    const auto kept = std::find_if(drawn.begin(), drawn.end(), [&](const DemoDrawnComposition& d) {
        return drawnFor > 0 && d.Row == drawnFor && d.Run == Files.RunFileName;
    });
    if (kept != drawn.end() && AcquireDemoSameElements(kept->Percents, counted)) {
        // The procedure gets a pointer to a copy, which stays valid whatever happens to the kept
        // list during the call.
        const DemoComposition percents = kept->Percents;
        acquireSampleDemoCounts(0, analysis, counted, standard, &percents);
        return;
    }
    // None yet, or the sample's elements changed since: a make-up of its
    // own, kept only once it was counted.
    acquireSampleDemoCounts(0, analysis, counted, standard, nullptr);
    if (drawnFor <= 0) return;
    DemoComposition percents;
    // Read after the procedure has run, so these are the percentages it counted with.
    for (int i = 1; i <= counted.AnalyzedChannelCount; ++i) percents.emplace_back(counted.Symbol[i], counted.ElmPercent[i]);
    // An entry whose elements no longer fit is overwritten, so a run and row have one entry at
    // most.
    if (kept != drawn.end())
        kept->Percents = std::move(percents);
    else
        drawn.push_back({Files.RunFileName, drawnFor, std::move(percents)});
}

// A sample that is not in the run has row 0 and is named by its bare name, so a message can still
// say which one is meant.
std::string AcquireSampleLabel(const SampleRecord& sample) {
    const std::int16_t row = SampleGetRowOfSample(sample);
    return row > 0 ? SampleGetString(row) : sample.Names;
}

// `lines` is how many lines are still to come: with MAXROW - 1 stored, one more passes and two are
// refused. The run's total is held to MAXLINENUMBER in the same way. SampleIndex is read as it
// stands, so the caller brings it up to date first.
void AcquireCheckLineRoom(const SampleRecord& sample, std::int16_t lines, std::string_view title) {
    if (sample.DataRows + lines > MAXROW)
        AcquireSampleWarn(
            title, "Too many data points on sample " + AcquireSampleLabel(sample) + ". Please start another sample.");
    if (SampleIndex.LastLineNumber + lines > MAXLINENUMBER)
        AcquireSampleWarn(title, "Too many data points in the current run. Please start another run.");
}

// Refuses a sample with a condition that the instrument cannot be set to. An empty text from
// either test means that it found nothing to refuse, and `named`, if given, replaces the sample's
// label in the message.
void AcquireCheckSendable(const SampleRecord& sample, std::string_view title, const PerChannel<bool>& sent,
                          std::string_view named) {
    std::string unsendable = SampleConditionsUnsendable(sample, sent);
    // The magnification is sent where the beam is deflected onto the point,
    // to a column that takes one: a stored one it cannot be set to is
    // refused before anything moves.
    if (unsendable.empty() && Deflected(sample) && Settings.MagnificationPresent)
        if (const std::string text = quantity::kMagnification.Unsendable(sample.Magnification); !text.empty())
            unsendable = "holds " + text;
    // One reason is reported at a time: the magnification is looked at only when the conditions
    // gave none.
    if (unsendable.empty()) return;
    AcquireSampleWarn(
        title, "Sample " + (named.empty() ? AcquireSampleLabel(sample) : std::string(named)) + " " + unsendable +
                   ". Please set the sample's analytical conditions again, or start a new sample, and try again.");
}

// Conditions are kept both for the sample and for each of its elements. After the test that they
// can be sent, the two must also agree, or the line would be counted under conditions that some of
// its elements do not state.
void AcquireCheckConditions(const SampleRecord& sample, std::string_view title) {
    AcquireCheckSendable(sample, title);
    const std::string disagreement = SampleConditionsDisagreement(sample);
    if (disagreement.empty()) return;
    AcquireSampleWarn(
        title, "The analytical conditions of sample " + AcquireSampleLabel(sample) +
                   " disagree with those of its elements (" + disagreement +
                   "). Please set the sample's analytical conditions again, or start a new sample, and try again.");
}

// Works in three guarded stages: the checks, the engine's state with the simulated counts, and the
// instrument. An Abort in the first two simply goes to the caller; in the third it passes through
// AcquireStop first.
void AcquireStartSample(AnalysisRecord& analysis, SampleRecord& sample, SampleRecord& standard) {
    const auto& special = SpecialAcquisition;
    // 1-5: everything that refuses the start comes before the instrument.
    // The run's last sample as the file holds it now.
    DataRunListsCurrent();
    if (SampleIndex.NumberOfSamples <= 0)
        AcquireSampleWarn(kStartTitle, "There is no current sample, please start a new sample");
    RunTimeGuard(kStartTitle, [&] {
        // Replaces what the window's record held, so the checks below judge the stored sample.
        DataGetMDBSample(SampleIndex.NumberOfSamples, sample);
        // A disabled channel is only noted in the log and does not stop the start.
        for (int c = 1; c <= sample.AnalyzedChannelCount; ++c)
            if (AcquisitionDisabled(sample, c))
                IOWriteLog("WARNING- Acquisition is Disabled For " + sample.Symbol[c] + " " + sample.Xray[c]);
        if (sample.Types == 3)
            AcquireSampleWarn(kStartTitle,
                              "The current sample is a Wavescan sample, please start a new standard or unknown sample");
        if (sample.VolatileAcquisitionTypes == 2)
            AcquireSampleWarn(
                kStartTitle,
                "The current sample is a volatile assigned calibration sample, please start a new unknown sample "
                "before starting a normal or volatile self calibration sample acquisition");
        // A sample with data keeps to one kind of acquisition, so the requested kind must match
        // the stored one in both directions. An unknown without lines may become either, as
        // AcquireFinishLine marks it with its first line.
        if (sample.Types == 2 && sample.DataRows > 0) {
            const bool self = VolatileCheckSelfCalibration();
            if (!special.SelfCalibrationVolatileFlag && self)
                AcquireSampleWarn(
                    kStartTitle,
                    "The current sample is a volatile self calibration sample, please start a new unknown sample "
                    "before starting a normal sample acquisition");
            if (special.SelfCalibrationVolatileFlag && !self)
                AcquireSampleWarn(
                    kStartTitle,
                    "The current sample is a normal sample, please start a new unknown sample before starting a "
                    "volatile self calibration sample acquisition");
        }
        if (special.SelfCalibrationVolatileFlag || special.AssignedCalibrationVolatileFlag) {
            for (int c = 1; c <= sample.AnalyzedChannelCount; ++c) {
                // Channels on a fixed spectrometer, with motor 0, and those without integrated
                // intensities cannot clash and are passed over.
                if (sample.Motor[c] <= 0 || !sample.IntegratedIntensitiesUseIntegratedFlag[c]) continue;
                const std::string element = sample.Symbol[c] + " " + sample.Xray[c];
                // Only the first element on a spectrometer clashes with the volatile acquisition
                // itself. One of order 2 or higher may use integrated intensities, unless on and
                // off peaks alternate.
                if (sample.Order[c] == 1)
                    AcquireSampleWarn(kStartTitle,
                                      "Element " + element +
                                          " is both a volatile self or assigned element and an integrated intensity "
                                          "acquisition element");
                if (RunOptions.UseAlternatingOnAndOffPeakAcquisition)
                    AcquireSampleWarn(
                        kStartTitle,
                        "The alternating on and off peak background options cannot be used with an integrated "
                        "intensity acquisition element (" +
                            element + ")");
            }
        }
        // Both must be missing for a refusal: a sample with no analyzed channel still starts if it
        // has EDS elements.
        if (sample.AnalyzedChannelCount <= 0 && ElementGetEDSElements(sample) <= 0)
            AcquireSampleWarn(
                kStartTitle,
                "There are no analyzed elements in the current sample. First go to the Acquire! window "
                "and click the Elements/Cations button and add at least one analyzed element to the sample.");
        // A line that could not be stored is refused now, before anything is
        // measured.
        AcquireCheckLineRoom(sample, 1, kStartTitle);
        AcquireCheckConditions(sample, kStartTitle);

        if (Flags.AutomateInProgress && Settings.AutoAnalyzeFlag) GetElmLoadDefaultStds(sample, standard);
        // The sample takes the current values and count times before ActivityStartCheck, which
        // would otherwise judge counts other than those the line is about to make.
        DataCurrent(1, sample);
        CurrentUpdateSample(CurrentUpdateMode::CountTimes, sample);
        // A count the interface cannot take would stop the line half counted.
        ActivityStartCheck(kStartTitle, sample, StartCounts::SampleLines);
    });

    // 6-8: the engine's own state and the simulated intensities.
    RunTimeGuard(kStartTitle, [&] {
        ResetSampleEngine();
        // Interface type 0 is the simulated instrument. The same record is passed as the one to
        // fill and the one to read, which AcquireLoadDemoCounts allows for by reading it first.
        if (Settings.InterfaceType == 0)
            AcquireLoadDemoCounts(analysis, sample, standard, sample, SampleGetRowOfSample(sample));
        XrayGetOffsets(0, sample);
        if (!Flags.AutomateInProgress) {
            Operator().StatusAutoShow("");
            MiscDoEvents(1);
        }
    });

    // 10-15: the instrument. From here a failure must leave the beam idle.
    try {
        RunTimeGuard(kStartTitle, [&] {
            SendConditions(sample);
            if (Deflected(sample)) {
                // The beam is deflected onto the point from the setups' stage centre, so both
                // positions are handed over once the sample's magnification is set.
                RealTimeSetMagnification(sample.Magnification);
                const auto& centre = AutomationSetups.AutomateStagePosition;
                const auto& point = AutomationPoint.AutomateBeamDeflectionPosition;
                RealTimeImageBeamDeflection(1, centre[1], centre[2], point[1], point[2]);
            }
            InitRealTime();
            // With an acquisition motion the beam is not dealt with here, and the engine is told
            // that it is not yet unblanked. Without one the Faraday call is made now, ahead of the
            // first tick.
            if (RunOptions.AcquisitionMotionFlag > 0)
                SampleEngine.SampleBeamUnblanked = false;
            else
                RealTimeFaraday(2);
            MoveUpdateFaraday(BeamButtonWindow::Move);
            MoveUpdateFaraday(BeamButtonWindow::StageMap);
            RealTimeGetAllPositions();
            if (sample.EDSWeightPercentsFlags) RealTimeEDSStart(sample);
            InstallTickSteps();
            // Raised only when the conditions, the beam and the tick steps are ready. MiscDoEvents
            // below lets events run, and a tick among them could otherwise act on a half-prepared
            // start.
            Flags.SampleInProgress = true;
            TarvFormUpdateForm();
            AcquireUpdateForm();
            AutomateUpdateForm();
            MiscDoEvents(1);
            AutomationPoint.LastAcquisitionStartTime = Clock().Now();
            RealtimeProcessFlagsSet(2, 1);
        });
    } catch (const Abort&) {
        // An Abort from the stop itself is dropped, so that the throw below passes on the first
        // failure, which is the one that explains what happened.
        try {
            AcquireStop(AcquireStopMode::Sample);
        } catch (const Abort&) {
        }
        throw;
    }
}

// Adds a line to the sample in memory with its number, status, time and stage position; writing it
// to the run is left to the caller. Motor 0 reads all positions again, any other value only that
// motor's.
void AcquireSaveData(std::int16_t motor, SampleRecord& sample) {
    RunTimeGuard(kAcquireSampleSaveTitle, [&] {
        // Tested again although the start did so, because the sample and the run may have gained
        // lines while this one was counted.
        if (sample.DataRows >= MAXROW)
            AcquireSampleWarn(kAcquireSampleSaveTitle, "Too many data points on sample " + AcquireSampleLabel(sample) +
                                                           ". Please start another sample.");
        // The line after the run's last as the file holds it now.
        DataRunListsCurrent();
        if (SampleIndex.LastLineNumber >= MAXLINENUMBER)
            AcquireSampleWarn(kAcquireSampleSaveTitle,
                              "Too many data points in the current run. Please start another run.");
        if (motor == 0)
            RealTimeGetAllPositions();
        else
            RealTimeGetMotorPosition(motor);
        // The counts rise only after the checks and the position reading, so a failure there
        // leaves them alone. They move together: in a sample of 12 lines and a run whose last line
        // is 340, the new line is the sample's 13th and has number 341.
        ++sample.DataRows;
        ++sample.GoodDataRows;
        ++SampleIndex.LastLineNumber;
        const std::int16_t L = sample.DataRows;
        sample.Number[L] = SampleIndex.LastLineNumber;
        sample.Status[L] = -1;
        sample.DateTime[L] = Clock().Now();
        // Four entries, read by a - 1, so MAXAXES must not exceed 4.
        const std::int16_t axes[] = {Settings.XMotor, Settings.YMotor, Settings.ZMotor, Settings.WMotor};
        for (int a = 1; a <= MAXAXES; ++a) {
            const std::int16_t m = axes[a - 1];
            // An axis without a stage motor, or with a motor number out of range, is stored as 0.
            // With three stage motors the fourth axis gets 0, whatever WMotor says.
            sample.StagePositions[L][a] =
                a <= Settings.NumberOfStageMotors && m >= 1 && m <= MAXMOTOR ? Instrument.MotorPositions[m] : 0.0f;
        }
        // The motors give the place of the stage, not of the deflected beam, so the first two axes
        // take the point's position. The others keep the motor readings.
        if (Deflected(sample)) {
            sample.StagePositions[L][1] = AutomationPoint.AutomateBeamDeflectionPosition[1];
            sample.StagePositions[L][2] = AutomationPoint.AutomateBeamDeflectionPosition[2];
        }
    });
}

// Expects the new line's counts already in the record at index DataRows + 1, since AcquireSaveData
// only moves the line count onto them. A sample with no lines yet has them at index 1.
void AcquireFinishLine(AcquireRecords& records) {
    SampleRecord& sample = records.WorkingSample;
    constexpr std::string_view title = "AcquireDoSample";
    const auto rows = sample.DataRows, good = sample.GoodDataRows;
    std::int16_t row = 0;
    try {
        // The line number the line takes and the line are one save: a
        // refusal leaves the run's line count as the file holds it.
        const SaveScope scope;
        AcquireSaveData(0, sample);
        row = SampleGetRowOfSample(sample);
        // Raised inside the save's scope, so the line number just taken is given back along with
        // the sample's counts.
        if (row == 0)
            AcquireSampleWarn(title, "The sample " + sample.Names +
                                         " is no longer in the run; its new data line could not be stored and the "
                                         "acquisition was stopped");
        DataAddMDBLineWithCounts(row, sample.DataRows, sample);
    } catch (const Abort&) {
        // Until the line is in the run, the sample's line counts stay as
        // they were.
        sample.DataRows = rows;
        sample.GoodDataRows = good;
        throw;
    }
    // From here the line is in the run, so a failure in what follows no longer takes it back.
    RunTimeGuard(title, [&] {
        if (sample.Types == 2 && SpecialAcquisition.SelfCalibrationVolatileFlag && sample.DataRows == 1) {
            // The sample calibrated on itself and marked so, as one save.
            const auto marked = std::make_unique<SampleRecord>(sample);
            // The mark goes on a copy first. The working sample gets it only after the save went
            // through, so a refused save leaves it unmarked.
            marked->VolatileAcquisitionTypes = 1;
            const SaveScope scope;
            VolatileUpdateSelfCalibration({DataVolatileUpdateAcquisitionFlagWrite(*marked)});
            sample.VolatileAcquisitionTypes = 1;
        }
        AcquireUpdateSample(row, sample);
        // Reads the sample back, so that the correction and the printout start from what the run
        // holds.
        DataGetMDBSample(row, sample);
        DataCorrectData(0, sample);
        TypeNewCounts(sample);
    });
    // Stopped before any analysis, so the acquisition is over whatever becomes of the calculation.
    AcquireStop(AcquireStopMode::Sample);
    if (Settings.AutoAnalyzeFlag && !Flags.AutomateInProgress) {
        // Read once more, because the record above went through DataCorrectData and the analysis
        // is to start from the stored data.
        DataGetMDBSample(row, sample);
        Operator().ProgressShow(ProgressWindow::AnalysisStatus);
        try {
            AnalyzeSingle(records.Context, sample, records.StandardSample);
        } catch (const Abort&) {
            // The status window has to be hidden on both ways out, or a failed analysis would
            // leave it standing.
            Operator().ProgressHide(ProgressWindow::AnalysisStatus);
            throw;
        }
        Operator().ProgressHide(ProgressWindow::AnalysisStatus);
        if (ExcelSheetIsOpen()) AnalyzeGetExcel(0, nullptr, records.Context, sample);
    }
    MoveReturntoPeak(sample);
    AutomationPoint.LastAcquisitionEndTime = Clock().Now();
    Operator().Beep();
}

namespace {

// Loads the current sample afresh; a sample with data cannot be changed.
void LoadForChange(SampleRecord& sample, std::string_view title, const std::string& refusal) {
    // Cleared before the first refusal, so that a run without samples does not leave an old sample
    // in the window's record.
    InitSample(sample);
    if (SampleIndex.NumberOfSamples <= 0)
        AcquireSampleWarn(title, "There is no current sample, please start a new sample");
    DataGetMDBSample(SampleIndex.NumberOfSamples, sample);
    if (sample.DataRows > 0) AcquireSampleWarn(title, refusal);
}

// Runs a change's store; a refused store leaves the working sample and the
// current parameters as they were before the change.
template <class F>
void StoreOrPutBack(SampleRecord& sample, const SampleRecord& before, F&& store) {
    // The program's values go back with the save's scope; the window's
    // sample goes back to what it was before its dialog.
    const SaveScope scope;
    try {
        std::forward<F>(store)();
    } catch (const Abort&) {
        // `before` must have been copied ahead of the dialog, as the dialog edits the record in
        // place.
        sample = before;
        throw;
    }
}

// Stores the changed sample with the current parameters brought up to it,
// in one write, and prints it.
void StoreChanged(SampleRecord& sample, const SampleRecord& before) {
    const std::int16_t row = SampleGetRowOfSample(sample);
    // The row is looked up by the caller of the write, and the sample and its current parameters
    // either both reach the run or neither does.
    StoreOrPutBack(sample, before, [&] { DataReplaceSamples({{row, &sample}}, GetElmCurrentWrites(sample)); });
    XrayGetOffsets(0, sample);
    if (sample.Types == 3)
        TypeWaveCounts(1, sample);
    else
        TypeNewCounts(sample);
}

}  // namespace

// Loads the last sample, lets the operator edit its elements and stores the result. Nothing is
// stored if the editor is cancelled.
void AcquireChangeElements(SampleRecord& sample) {
    constexpr std::string_view title = "AcquireChangeElements";
    LoadForChange(sample, title,
                  "Cannot change analytical elements on a sample which already contains x-ray data. "
                  "Please start a NEW analytical sample first.");
    RunTimeGuard(title, [&] {
        // Cleared ahead of the dialog, so these choices stay cleared even when the edit is given
        // up.
        RunOptions.SetupNumber = 0;
        RunOptions.FileSetupName.clear();
        RunOptions.FileSetupNumber = 0;
        RunOptions.MultipleSetupCount = 0;
        RunOptions.MultipleSetupNumbers.clear();
    });
    // Taken after the load and before the edit, so it is the stored state that a refused save
    // returns to.
    const auto before = std::make_unique<SampleRecord>(sample);
    if (!GetElmEditSample(sample)) return;
    RunTimeGuard(title, [&] {
        if (sample.AnalyzedChannelCount > 0) ElementGetData(sample);
        StoreChanged(sample, *before);
        AcquireUpdateSample(SampleGetRowOfSample(sample), sample);
    });
}

// Follows the path of AcquireChangeElements with a window in between: GetCondLoad fills it,
// CancelFlag tells how it was closed and GetCondReturn brings its values back. The instrument is
// set last.
void AcquireChangeConditions(SampleRecord& sample) {
    constexpr std::string_view title = "AcquireChangeConditions";
    LoadForChange(sample, title,
                  "Cannot change analytical conditions on a sample which already contains x-ray data. "
                  "Please start a NEW analytical sample first and try again.");
    RunTimeGuard(title, [&] {
        // Unlike a change of elements, a change of conditions keeps the list of multiple setups.
        RunOptions.SetupNumber = 0;
        RunOptions.FileSetupName.clear();
        RunOptions.FileSetupNumber = 0;
    });
    const auto before = std::make_unique<SampleRecord>(sample);
    GetCondLoad(sample);
    SampleConditions.ListSelected = {AcquireSampleLabel(sample)};
    // Must be cleared before the window opens, or a cancel left over from earlier would be taken
    // for one of this window.
    Flags.CancelFlag = false;
    ShowWindowOrStop("FormGETCOND", "analytical conditions window", title);
    if (Flags.CancelFlag) return;
    GetCondReturn(sample);
    RunTimeGuard(title, [&] {
        if (sample.AnalyzedChannelCount > 0) ElementGetData(sample);
        // The next new sample starts from these conditions, which the run
        // takes with the sample or, on a failure, neither takes.
        DataRun(1);
        // Has to open before the six defaults are set. The scope inside StoreOrPutBack opens after
        // them and on its own would put back the changed values.
        const SaveScope scope;
        Settings.DefaultTakeOff = sample.TakeOffs;
        Settings.DefaultKiloVolts = sample.KiloVolts;
        Settings.DefaultBeamCurrent = sample.BeamCurrents;
        Settings.DefaultBeamSize = sample.BeamSizes;
        Settings.ColumnConditionMethod = sample.ColumnConditionMethods;
        Settings.ColumnConditionString = sample.ColumnConditionStrings;
        const std::int16_t row = SampleGetRowOfSample(sample);
        StoreOrPutBack(sample, *before, [&] { DataReplaceSamples({{row, &sample}}, {DataRunWrite()}); });
        if (sample.Types == 3)
            TypeWaveCounts(1, sample);
        else
            TypeNewCounts(sample);
        AcquireUpdateSample(row, sample);
    });
    Operator().StatusAutoShow("");
    try {
        // Sent only once the sample is stored. If the instrument refuses, the status window is
        // hidden and the Abort passed on, but the stored conditions remain.
        RealTimeSetConditions(sample.TakeOffs, sample.KiloVolts, sample.BeamCurrents, sample.BeamSizes,
                              sample.ColumnConditionMethods, sample.ColumnConditionStrings);
    } catch (const Abort&) {
        Operator().StatusAutoHide();
        throw;
    }
    Operator().StatusAutoHide();
    RealTimeStopAllCounters();
}

}  // namespace tarvelin

// The window's buttons reach these by name.
extern "C" const bool tarvelin_sample_acquisition_installed =
    (tarvelin::RegisterWindow("AcquireStartSample",
                              [] {
                                  // Without window records the button does nothing. The comma
                                  // expression registers the four names as this constant is
                                  // initialised, and its last operand makes the value true.
                                  if (auto* r = tarvelin::AcquireWindowRecords())
                                      tarvelin::AcquireStartSample(r->Context.Analysis, r->WorkingSample,
                                                                   r->StandardSample);
                              }),
     tarvelin::RegisterWindow("AcquireChangeElements",
                              [] {
                                  if (auto* r = tarvelin::AcquireWindowRecords())
                                      tarvelin::AcquireChangeElements(r->WorkingSample);
                              }),
     tarvelin::RegisterWindow("AcquireChangeConditions",
                              [] {
                                  if (auto* r = tarvelin::AcquireWindowRecords())
                                      tarvelin::AcquireChangeConditions(r->WorkingSample);
                              }),
     tarvelin::RegisterWindow("AcquireStartVolatile",
                              [] {
                                  if (auto* r = tarvelin::AcquireWindowRecords())
                                      tarvelin::AcquireStartVolatile(r->Context.Analysis, r->WorkingSample,
                                                                     r->StandardSample);
                              }),
     true);
