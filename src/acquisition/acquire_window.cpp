/*
 * Drives the acquisition window without drawing it: readout lines, sample texts and button states
 * are written into the shared AcquireForm, and AcquireWindows().Refresh() then lets the installed
 * window show them. Clicks are turned into named procedures or windows, with the starts passing
 * through OperatorStart first. Loading puts the run's last sample and the counters' labels in
 * place before the readout lines are rebuilt, because the headings are taken from those labels.
 * The nominal beam question keeps no memory of its own: the caller holds the flag that says
 * whether it was settled.
 */
#include "acquisition/acquire_window.h"

#include <algorithm>
#include <utility>

#include "acquisition/activity_start.h"
#include "acquisition/beam_current.h"
#include "base/activity_start.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/format_strings.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/window_registry.h"
#include "database/run_options.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "database/special_acquisition.h"
#include "instrument/faraday_stage.h"

namespace tarvelin {

namespace {

// Stands in while no window is installed. Its inherited methods do nothing, so AcquireWindows()
// can return a reference at any time and callers need no null test.
constinit AcquireWindowInterface noWindow;
constinit AcquireRecords* windowRecords = nullptr;
constinit AcquireWindowInterface* acquireWindowInstalled = &noWindow;
constinit AutomateWindowInterface* automateWindow = nullptr;

void Set(AcquireButton b, bool on) { AcquireForm.Enabled[static_cast<std::size_t>(b)] = on; }

// Appends `text` right-aligned in an 8-character column.
void AcquireWindowColumn(std::string& line, std::string_view text) { line += FormatText(text, FmtA8); }

}  // namespace

const std::array<AcquireButtonText, kAcquireButtonCount>& AcquireButtonTexts() {
    // Positional: entry n belongs to the button whose enum value is n, so a button moved or
    // inserted in AcquireButton must move here too. An entry left out would still compile and
    // leave an empty name and caption at the end.
    static const std::array<AcquireButtonText, kAcquireButtonCount> texts{{
        {"CommandStartSample", "Start Standard or Unknown Acquisition"},
        {"CommandStartWavescan", "Start Wavescan"},
        {"CommandStartPeakCenter", "Start Peak Center"},
        {"CommandNewSample", "New Sample"},
        {"CommandElements", "Elements/Cations"},
        {"CommandConditions", "Analytical Conditions"},
        {"CommandCountTimes", "Count Times"},
        {"CommandPHA", "PHA"},
        {"CommandPeakScanOptions", "Peak/Scan Options"},
        {"CommandPeaking", "Peaking"},
        {"CommandOptions", "Acquisition Options"},
        {"CommandSpecialOptions", "Special Options"},
        {"CommandMove", "Move"},
        {"CommandLocate", "Locate"},
        {"CommandRateMeter", "Rate Meter"},
    }};
    return texts;
}

AcquireWindowInterface& AcquireWindows() { return *acquireWindowInstalled; }

AcquireWindowInterface* SetAcquireWindows(AcquireWindowInterface* window) {
    AcquireWindowInterface* old = acquireWindowInstalled == &noWindow ? nullptr : acquireWindowInstalled;
    acquireWindowInstalled = window ? window : &noWindow;
    return old;
}

AutomateWindowInterface* SetAutomateWindow(AutomateWindowInterface* window) {
    return std::exchange(automateWindow, window);
}

void AutomateUpdateForm() {
    if (automateWindow) automateWindow->UpdateForm();
}

AcquireRecords* AcquireWindowRecords() { return windowRecords; }
void SetAcquireWindowRecords(AcquireRecords* records) { windowRecords = records; }

// Enabled is not consulted here: AcquireUpdateForm decides which buttons can be pressed, and the
// window must honour that before it passes a click on.
void AcquireButtonClick(AcquireButton button) {
    constexpr std::string_view title = "FormACQUIRE";
    using B = AcquireButton;
    // The procedures of other parts of the engine take the window's records
    // from AcquireWindowRecords().
    const auto run = [&](std::string_view name, std::string_view caption) {
        ShowWindowOrStop(name, caption, title);
    };
    // The starts: one at a time, none under a running activity.
    const auto start = [&](std::string_view name, std::string_view caption) {
        OperatorStart(name, [&] { run(name, caption); });
    };
    switch (button) {
        case B::CommandStartSample:
            if (SpecialAcquisition.AssignedCalibrationVolatileFlag)
                start("AcquireStartVolatile", "volatile element acquisition");
            else
                start("AcquireStartSample", "standard and unknown acquisition");
            break;
        case B::CommandStartWavescan:
            if (SpecialAcquisition.QuickWavescanFlag) {
                start("AcquireStartQuickscan", "quick wavescan acquisition");
            } else {
                // ScanPurpose is set inside the callback, next to the procedure that needs it. If
                // OperatorStart does not run the callback, the purpose of the scan already chosen
                // stays as it was. Peak centering does the same with 2.
                OperatorStart("AcquireStartWavescan", [&] {
                    Scan.ScanPurpose = 1;
                    run("AcquireStartWavescan", "wavescan acquisition");
                });
            }
            break;
        case B::CommandStartPeakCenter:
            OperatorStart("AcquireStartPeak", [&] {
                Scan.ScanPurpose = 2;
                run("AcquireStartPeak", "peak centering");
            });
            break;
        case B::CommandNewSample:
            DataRun(1);
            run("NewMakeNewSample", "New Sample window");
            break;
        case B::CommandElements: run("AcquireChangeElements", "element window of the acquisition"); break;
        case B::CommandConditions: run("AcquireChangeConditions", "analytical conditions window"); break;
        case B::CommandCountTimes:
            run("FormGETTIM", "count times window");
            break;
        case B::CommandPHA: run("FormGETPHA", "PHA window"); break;
        case B::CommandPeakScanOptions: run("FormGETPEAK", "peak and scan options window"); break;
        case B::CommandPeaking: run("FormPEAK", "peaking window"); break;
        case B::CommandOptions: run("FormGETOPT", "acquisition options window"); break;
        case B::CommandSpecialOptions: run("FormSPECIAL", "special options window"); break;
        case B::CommandMove: run("FormMOVE", "Move window"); break;
        case B::CommandLocate: run("FormLOCATE", "Locate window"); break;
        case B::CommandRateMeter: run("FormRATEMETER", "rate meter"); break;
    }
}

void AcquireLoad(SampleRecord& sample) {
    RunTimeGuard("AcquireLoad", [&] {
        // The reset comes first so that a run without samples still leaves the caller a clean
        // record rather than the previous run's values.
        InitSample(sample);
        // Rows count from 1, so the number of samples is also the row of the last one.
        const std::int16_t row = SampleIndex.NumberOfSamples;
        if (row > 0) {
            DataGetMDBSample(row, sample);
            AcquireUpdateSample(row, sample);
        } else {
            AcquireClearSample();
        }
        // Must precede the repaint below, which takes its count headings from SpecDisplayLabels.
        // Index 0 is not used; the sum is capped at MAXSPEC.
        const int counters = std::min(Settings.NumberOfFixedSpecs + Settings.NumberOfTunableSpecs, MAXSPEC);
        for (int c = 1; c <= counters; ++c) Tables.SpecDisplayLabels[c] = Tables.ScalerLabels[c];
    });
    RealTimeLoadPositionCount();
}

void AcquireUpdateSample(std::int16_t row, const SampleRecord& sample) {
    // A row outside the run leaves the texts already shown untouched and asks for no repaint.
    if (row < 1 || row > SampleIndex.NumberOfSamples) return;
    AcquireFormState& f = AcquireForm;
    // The name comes from the run's row but the two counts from `sample`, so the caller must pass
    // the record that belongs to that row.
    f.LabelCurrent = SampleGetString(row);
    f.LabelDataRows = "Data Rows: " + StrNoBlank(static_cast<int>(sample.DataRows));
    f.LabelGoodDataRows = "Good Data Rows: " + StrNoBlank(static_cast<int>(sample.GoodDataRows));
    AcquireWindows().Refresh();
}

void AcquireClearSample() {
    AcquireFormState& f = AcquireForm;
    f.LabelCurrent.clear();
    f.LabelDataRows.clear();
    f.LabelGoodDataRows.clear();
    AcquireWindows().Refresh();
}

void AcquireUpdateForm() {
    using B = AcquireButton;
    AcquireFormState& f = AcquireForm;
    // Everything starts enabled and the tests below only switch off, so their order does not
    // matter and no later test can undo an earlier one. Example: no samples, a stage and no
    // spectrometers leaves New Sample, Acquisition Options and Move.
    f.Enabled.fill(true);
    bool automate = true;
    // A move counts too: an acquisition started under it would drive the
    // same spectrometers.
    if (AnyActivityOrStart()) {
        f.Enabled.fill(false);
        automate = false;
    }
    if (SampleIndex.NumberOfSamples <= 0)
        for (B b : {B::CommandElements, B::CommandConditions, B::CommandLocate, B::CommandCountTimes,
                    B::CommandPeakScanOptions, B::CommandPHA, B::CommandStartSample, B::CommandStartWavescan,
                    B::CommandSpecialOptions, B::CommandStartPeakCenter, B::CommandPeaking})
            Set(b, false);
    const bool stage = Settings.NumberOfStageMotors > 0;
    const bool tunable = Settings.NumberOfTunableSpecs > 0;
    const bool fixed = Settings.NumberOfFixedSpecs > 0;
    if (!stage) Set(B::CommandLocate, false);
    if (!tunable)
        for (B b : {B::CommandPeakScanOptions, B::CommandStartPeakCenter, B::CommandPeaking, B::CommandStartWavescan})
            Set(b, false);
    if (!stage && !tunable) Set(B::CommandMove, false);
    if (!tunable && !fixed)
        for (B b : {B::CommandCountTimes, B::CommandPHA, B::CommandRateMeter, B::CommandStartSample}) Set(b, false);
    // The Automate commands depend on what runs and, for Move, on the motors, but not on the
    // number of samples: they stay available in an empty run.
    f.AutomateCommandMove = automate && (stage || tunable);
    f.AutomateCommandDigitize = automate;
    f.AutomateCommandRunSelectedSamples = automate;
    AcquireWindows().Refresh();
}

bool AbsorbedReadingUnderWay() {
    // Under way means started and not finished: neither idle nor done. Without the absorbed
    // current hardware the two Counting flags are not looked at.
    return Settings.AbsorbedCurrentPresent && !Counting.AbsorbedIdle && !Counting.AbsorbedDone;
}

void RealTimeLoadPositionCount() {
    RunTimeGuard("RealTimeLoadPositionCount", [] {
        AcquireFormState& f = AcquireForm;
        // Tunable spectrometers and stage motors share one numbering from 1: three of the first
        // and three of the second give six position columns.
        const int motors = std::min(Settings.NumberOfTunableSpecs + Settings.NumberOfStageMotors, MAXMOTOR);
        const int counters = std::min(Settings.NumberOfFixedSpecs + Settings.NumberOfTunableSpecs, MAXSPEC);
        // The lines are built in locals and moved into AcquireForm together at the end, so a
        // failure halfway leaves the previous readouts whole instead of headings over the wrong
        // values.
        std::string labels, positions;
        for (int m = 1; m <= motors; ++m) {
            AcquireWindowColumn(labels, Tables.MotorLabels[m]);
            AcquireWindowColumn(positions, MiscAutoFormat(Instrument.MotorPositions[m]));
        }
        // Read once, so that heading, time and current in the first column all describe the same
        // reading.
        const bool absorbed = AbsorbedReadingUnderWay();
        std::string heads, times, counts;
        AcquireWindowColumn(heads, absorbed ? "Absorbed" : Settings.FaradayCupPresent ? "Faraday" : " Beam ");
        AcquireWindowColumn(times, FormatNumber(absorbed ? Counting.AbsorbedTime : Counting.FaradayTime, Fmt8d2));
        AcquireWindowColumn(counts, MiscAutoFormat(absorbed ? Counting.AbsorbedCurrent : Counting.FaradayCurrent));
        // Counters follow the beam column: with two fixed and three tunable spectrometers each
        // count line has six columns. Each pass must append to all three lines or they fall out of
        // step.
        for (int c = 1; c <= counters; ++c) {
            AcquireWindowColumn(heads, Tables.SpecDisplayLabels[c]);
            AcquireWindowColumn(times, FormatNumber(Counting.ScalerCountTimes[c], Fmt8d2));
            AcquireWindowColumn(counts, FormatNumber(Counting.ScalerCounts[c], Fmt8d0));
        }
        f.LabelCurrentPositionLabels = std::move(labels);
        f.LabelRealTimePositions = std::move(positions);
        f.LabelCurrentCountLabels = std::move(heads);
        f.LabelRealTimeCountTimes = std::move(times);
        f.LabelRealTimeCounts = std::move(counts);
    });
    AcquireWindows().Refresh();
}

// Every return that leaves `asked` alone means the question may come again: a measurement in
// progress, a nominal beam already set, No, or a cancelled cup window.
void AcquireCheckNominal(bool& asked) {
    constexpr std::string_view title = "AcquireCheckNominal";
    if (Flags.NominalBeamInProgress) return;
    DataRun(1);
    if (ProgramData.NominalBeam != 0) return;
    const MsgBoxAnswer answer = Operator().MsgBox(
        "Nominal beam current is zero. Do you want to acquire the nominal beam current now? "
        "(The nominal beam current is just a non-zero value used for normalized display of x-ray counts. "
        "Choose Yes to measure the present beam current, No to skip and ask later or Cancel to just use the "
        "default beam current from the TARVELIN.INI file. "
        "Note that you can change the value anytime later from the Count Times button.)",
        MsgBoxStyle::YesNoCancel + MsgBoxStyle::Question, title);
    if (answer == MsgBoxAnswer::Yes) {
        if (Settings.FaradayStagePresent) {
            FaradayStageLoad();
            // Cleared before the window opens, so that the test after it sees a cancel made there
            // and not one left from earlier work.
            Flags.CancelFlag = false;
            ShowWindowOrStop("FormFARADAYSTAGE", "Faraday cup stage window", title);
            if (Flags.CancelFlag) return;
        }
        // `asked` is set after the start returns; if the start throws, the question stays open.
        OperatorStart("AcquireStartNominal", [] { AcquireStartNominal(); });
        asked = true;
    } else if (answer == MsgBoxAnswer::Cancel) {
        float nominal = Settings.DefaultBeamCurrent;
        // The default is used as it is for nA and scaled for other units: a default of 20 with a
        // factor of 50 is saved as 1000.
        if (ProgramData.FaradayCurrentUnits != "nA") nominal *= Settings.FaradayCountsToCurrentFactor;
        AcquireSaveNominal(title, "default", nominal);
        asked = true;
    }
}

}  // namespace tarvelin
