#include "positions/automate_engine.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "acquisition/acquire_sample.h"
#include "acquisition/acquire_stop.h"
#include "acquisition/new_sample.h"
#include "acquisition/peak_center.h"
#include "acquisition/peak_selection.h"
#include "acquisition/position_count_tick.h"
#include "acquisition/start_check.h"
#include "acquisition/wavescan.h"
#include "analysis/analysis_driver.h"
#include "analysis/kratio_export.h"
#include "base/clock.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/excel_link.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/log.h"
#include "base/main_form.h"
#include "base/message_boxes.h"
#include "base/number_format.h"
#include "base/one_based.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/quantity_ranges.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/waits.h"
#include "base/window_registry.h"
#include "database/add_standards.h"
#include "database/automation_setups.h"
#include "database/digitized_points.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "instrument/backlash.h"
#include "instrument/imaging.h"
#include "instrument/process_flags.h"
#include "instrument/realtime_beam.h"
#include "physics/type_helpers.h"
#include "positions/automate_options.h"
#include "positions/confirm_box.h"
#include "positions/position_lists.h"
#include "positions/position_updates.h"

namespace tarvelin {

namespace {

AutomationEngineState& E() { return Automation; }

PositionView& View() {
    if (!Automation.View) throw Abort{};
    return *Automation.View;
}

bool Ticked(int action) { return action >= 1 && action <= 8 && Automation.Actions[static_cast<std::size_t>(action - 1)]; }

bool UncombinedSetups() {
    return RunOptions.AutomateNewSampleBasisFlag == 4 && !AutomationSetups.CombineMultipleSampleSetups;
}

// The point just taken is its sample's first.
bool FirstPoint() { return Automation.AutomatePointIndex == 2; }

std::string Prefix(const std::string& text) { return text.substr(0, std::min<std::size_t>(2, text.size())); }

int RunStandardRow(std::int16_t number) {
    for (int i = 1; i <= RunStandardList.NumberOfStandards; ++i)
        if (RunStandardList.StandardNumbers[i] == number) return i;
    return 0;
}

StageArray PointArray(const PositionRecord& p) {
    StageArray a{};
    a[1] = p.StageX;
    a[2] = p.StageY;
    a[3] = p.StageZ;
    a[4] = p.StageW;
    return a;
}


// Beam deflection serves this sample: the stage goes to its beam centre.
bool AutomateEngineDeflected(const PositionSampleRecord& s) { return RunOptions.UseBeamDeflection && s.Types != 1; }

// The point a standard short of its points gets `steps` rows past its last
// one: along X by the increment for additional points.
PositionRecord ToppedUpPoint(const PositionRecord& last, int steps) {
    PositionRecord added = last;
    const float units = Tables.MotUnitsToAngstromMicron[Settings.XMotor];
    if (units != 0)
        added.StageX = last.StageX + static_cast<float>(steps) *
                                         static_cast<float>(Settings.IncrementXForAdditionalPoints) / units;
    return added;
}

// A standard's first point as a re-standardization takes it: along Y by the
// increment, the stored point unchanged.
PositionRecord RestandardPoint(PositionRecord p) {
    const float units = Tables.MotUnitsToAngstromMicron[Settings.YMotor];
    if (units != 0) p.StageY += static_cast<float>(Settings.IncrementYForReStandardizations) / units;
    return p;
}

// The point the stage goes to for a deflected sample.
PositionRecord CentrePoint(const PositionSampleRecord& s) {
    PositionRecord p;
    p.StageX = s.BeamCenter[1];
    p.StageY = s.BeamCenter[2];
    p.StageZ = s.BeamCenter[3];
    p.StageW = s.BeamCenter[4];
    return p;
}

// The stage is to move at the current point.
bool StageMovesHere() {
    const AutomationEngineState& e = Automation;
    return !(RunOptions.UseBeamDeflection && !AutomationSetups.ConfirmAllPositionsInSample && !FirstPoint() &&
             e.AutomatePositionSample.Types != 1);
}

// Unknowns are analysed when a later sample begins and when the run ends,
// so the last one is never left unanalysed. The run is unattended and the
// unknown's data are stored already: an analysis, or a spreadsheet output,
// refused for one unknown names it (in the log, and in the box at the run's
// end) and the run goes on. Only a Cancel of the analysis ends the run.
void AnalyzeFinishedUnknown(AcquireRecords& records) {
    const std::int16_t row = SampleIndex.NumberOfSamples;
    if (row < 1 || !Settings.AutoAnalyzeFlag || SampleIndex.SampleTypes[row] != 2) return;
    LeftOutSamples& left = Automation.LeftOut;
    SampleRecord last;
    if (!left.Load(row, last)) return;
    Operator().ProgressShow(ProgressWindow::AnalysisStatus);
    bool analysed = false;
    try {
        analysed = left.Analyze(records.Context, last, records.StandardSample);
    } catch (const Abort&) {
        Operator().ProgressHide(ProgressWindow::AnalysisStatus);
        throw;
    }
    Operator().ProgressHide(ProgressWindow::AnalysisStatus);
    if (!analysed) return;
    IOWriteLog("Automation analyzed sample " + last.Names);
    if (ExcelSheetIsOpen())
        left.Run(
            TypeLoadString(last), [&] { AnalyzeGetExcel(0, nullptr, records.Context, last); },
            "its results could not be sent to the spreadsheet");
    MiscDoEvents(1);
}

// The samples a run went on past, as the box at its end and the e-mailed
// completion notice both name them; empty when none was left out.
std::string AutomationLeftOutText(const LeftOutSamples& left) {
    if (left.Empty()) return {};
    return "The automation went on past these samples; every point it acquired is stored, and the log says why for "
           "each one.\r\n\r\n" +
           left.BoxText();
}

// The one box of the samples a run went on past, once it has ended.
void TellLeftOut() {
    const std::string text = AutomationLeftOutText(std::exchange(Automation.LeftOut, {}));
    if (text.empty()) return;
    Operator().MsgBox(text, MsgBoxStyle::OkOnly + MsgBoxStyle::Exclamation, "AcquireDoAutomate");
}

void StepMove() {
    AutomationEngineState& e = E();
    MoveLoadCurrent();
    PositionSampleRecord& s = e.AutomatePositionSample;
    PositionRecord& p = e.AutomatePositionPoint;
    if (e.AutomateAction != 1 && s.Types == 1 && FirstPoint()) {
        const int k = RunStandardRow(s.Numbers);
        if (k > 0 && e.AutomateRestandardFlags[k]) {
            p = RestandardPoint(p);
            if (!UncombinedSetups()) e.AutomateRestandardFlags[k] = false;
        }
    }
    if (AutomateEngineDeflected(s) && FirstPoint()) {
        e.MovedTo = PointArray(CentrePoint(s));
        RealTimeImageBeamDeflection(1, s.BeamCenter[1], s.BeamCenter[2], p.StageX, p.StageY);
    } else {
        e.MovedTo = PointArray(p);
    }
    MoveLoadStage(e.MovedTo);
    Motion.MoveKeepFaradayFlag = !AutomateChanged(s, p);
    e.StageMoves = StageMovesHere();
    if (MoveIsStageDifferent(e.AutomateLastStageTarget, e.MovedTo) && e.StageMoves) MoveStartMove(false);
}

void StepBacklashFocus() {
    AutomationEngineState& e = E();
    if (!e.StageMoves) return;
    const PositionSampleRecord& s = e.AutomatePositionSample;
    const PositionRecord& p = e.AutomatePositionPoint;
    const bool typeBacklash = (s.Types == 1 && Settings.StageStdBacklashFlag) ||
                              (s.Types == 2 && Settings.StageUnkBacklashFlag) ||
                              (s.Types == 3 && Settings.StageWavBacklashFlag);
    if (Settings.StageBacklashFlag && typeBacklash) {
        StageAxes4 axes{};
        axes[1] = p.StageX;
        axes[2] = p.StageY;
        axes[3] = p.StageZ;
        axes[4] = p.StageW;
        RealTimeBacklashSpecStage(3, axes);
    }
    if (!RunOptions.UseAutoFocusFlag) return;
    ++AutomationSetups.AutoFocusCounter;
    bool focus = false;
    switch (Settings.AutoFocusStyle) {
        case 1: focus = FirstPoint(); break;
        case 2: focus = true; break;
        case 3: focus = p.AutoFocus; break;
        case 4:
            if (AutomationSetups.AutoFocusCounter >= Settings.AutoFocusInterval) {
                focus = true;
                AutomationSetups.AutoFocusCounter = 0;
            }
            break;
        default: break;
    }
    if (!focus) return;
    IOWriteLog("Automation autofocus at " + s.Names + " point " + std::to_string(e.AutomatePointIndex - 1));
    RealTimeAutoFocus();
    AutomateUpdatePositionSample(e.AutomatePositionSample, e.AutomatePositionPoint);
}

bool RepeatedSetupPass() { return UncombinedSetups() && AutomationSetups.MultipleSetupIndex > 1; }

void StepConfirm() {
    AutomationEngineState& e = E();
    if (e.AutomateAction < 4) return;
    if (!FirstPoint() && !AutomationSetups.ConfirmAllPositionsInSample) return;
    if (!RepeatedSetupPass() && RunOptions.UseConfirmDuringAcquisition) {
        if (!AutomateConfirmPosition(e.AutomatePositionSample)) {
            throw Abort{};
        }
    }
    if (FirstPoint() && AutomationSetups.ConfirmAllPositionsInSample) {
        // The whole sample follows its first point; the option comes back on
        // every way out.
        AutomationSetups.ConfirmAllPositionsInSample = false;
        try {
            AutomateUpdatePositionSample(e.AutomatePositionSample, e.AutomatePositionPoint);
        } catch (...) {
            AutomationSetups.ConfirmAllPositionsInSample = true;
            throw;
        }
        AutomationSetups.ConfirmAllPositionsInSample = true;
    } else {
        AutomateUpdatePositionSample(e.AutomatePositionSample, e.AutomatePositionPoint);
    }
}

// A position sample keeps its conditions as any version stored them (a beam
// the conditions dialog once took, a magnification a column reported); one
// the program cannot send is refused as the sample is acquired at it, naming
// the sample and the value, before any setting changes.
void RefuseUnsendable(const PositionSampleRecord& s, float value, const QuantityRange& sent) {
    const std::string unsendable = sent.Unsendable(value);
    if (unsendable.empty()) return;
    Fail("AutomateNewSample", "Position sample " + Trim(s.Names) + " (row " +
                                  StrNoBlank(static_cast<int>(s.RowOrder)) + ") holds " + unsendable);
}

// A point's sample is checked as its start will check it, before the run
// holds it: a point that cannot be acquired leaves no empty sample behind.
void CheckPointStart(const SampleRecord& made) {
    if (made.Types == 3)
        ActivityStartCheck("AcquireStartWavescan", made, StartCounts::Wavescan);
    else
        ActivityStartCheck("AcquireStartSample", made, StartCounts::SampleLines);
}

void StepNewSample(AcquireRecords& records) {
    AutomationEngineState& e = E();
    if (e.AutomateAction < 4) return;
    const PositionSampleRecord& s = e.AutomatePositionSample;
    const int basis = RunOptions.AutomateNewSampleBasisFlag;
    if (basis == 1) {
        RefuseUnsendable(s, s.TakeOffs, quantity::kTakeoff);
        RefuseUnsendable(s, s.KiloVolts, quantity::kKilovolts);
        RefuseUnsendable(s, s.BeamCurrents, quantity::kBeamCurrent);
        RefuseUnsendable(s, s.BeamSizes, quantity::kBeamSize);
    }
    // The beam centre's magnification, set for a deflected sample below.
    if (e.AutomateAction >= 5 && AutomateEngineDeflected(s) && Settings.MagnificationPresent)
        RefuseUnsendable(s, s.Magnification, quantity::kMagnification);
    if (basis == 1) {
        Settings.DefaultTakeOff = s.TakeOffs;
        Settings.DefaultKiloVolts = s.KiloVolts;
        Settings.DefaultBeamCurrent = s.BeamCurrents;
        Settings.DefaultBeamSize = s.BeamSizes;
        Settings.ColumnConditionMethod = s.ColumnConditionMethods;
        Settings.ColumnConditionString = s.ColumnConditionStrings;
    }
    RunOptions.SetupNumber = basis == 2 ? s.SetupNumbers : 0;
    RunOptions.FileSetupName = basis == 3 ? s.FileSetupNames : "";
    RunOptions.FileSetupNumber = basis == 3 ? s.FileSetupNumbers : 0;
    RunOptions.MultipleSetupCount = basis == 4 ? s.MultipleSetupCount : 0;
    RunOptions.MultipleSetupNumbers = basis == 4 ? s.MultipleSetupNumbers : std::vector<std::int16_t>{};
    if (e.AutomateAction < 5) return;
    const bool wavescan = records.WorkingSample.Types == 3 || s.Types == 3;
    const bool full = records.WorkingSample.DataRows >= MAXROW;
    if (!FirstPoint() && !full && !wavescan) return;
    if (records.WorkingSample.Types == 2) AnalyzeFinishedUnknown(records);
    RunOptions.FiducialSetNumber = s.FiducialSets;
    if (AutomateEngineDeflected(s)) {
        Settings.DefaultMagnification = s.Magnification;
        for (int i = 1; i <= 4; ++i) AutomationSetups.AutomateStagePosition[i] = s.BeamCenter[i];
    }
    if (FirstPoint() || s.Types == 3) {
        std::string name = s.Names, description = s.Descriptions;
        if (s.Types == 1) {
            if (const int k = RunStandardRow(s.Numbers); k > 0) {
                name = RunStandardList.StandardNames[k];
                description = RunStandardList.StandardDescriptions[k];
            }
        }
        // The position sample's boundary is the new sample's: they are
        // stored as one save, so that a refusal leaves neither.
        int count = 0;
        PositionPointArrays boundary;
        PositionDigitize(1, s.RowOrder, count, boundary);
        const auto withBoundary = [&](std::int16_t row) {
            std::vector<RunFileWrite> writes;
            if (count <= 0) return writes;
            DigitizedPoints points;
            points.Count = CheckedInt16(count);
            points.X = boundary.X;
            points.Y = boundary.Y;
            points.Z = boundary.Z;
            points.W = boundary.W;
            writes.push_back(DataDigitizedWrite(row, std::move(points)));
            return writes;
        };
        NewMakeNewSample(s.Types, s.Numbers, name, description, records.WorkingSample, CheckPointStart, withBoundary);
        NewMadeForActivity(SampleIndex.NumberOfSamples);
    } else if (s.Types != 1) {
        NewMakeContinuedSample(SampleGetRowOfSample(records.WorkingSample), records.WorkingSample, CheckPointStart);
    }
    AcquireUpdateSample(SampleIndex.NumberOfSamples, records.WorkingSample);
}

void StepStart(AcquireRecords& records) {
    AutomationEngineState& e = E();
    const int action = e.AutomateAction;
    if (action <= 3) {
        if (!RepeatedSetupPass()) {
            if (!AutomateConfirmPosition(e.AutomatePositionSample)) {
                throw Abort{};
            }
            AutomateUpdatePositionSample(e.AutomatePositionSample, e.AutomatePositionPoint);
        }
    } else if (action == 4) {
        const PositionSampleRecord& sample = e.AutomatePositionSample;
        PeakSelections.AutomatePeakStandardNumber = sample.Types == 1 ? sample.Numbers : 0;
        AutomationSetups.AutomatePeakStandardName = sample.Names;
        Scan.ScanPurpose = 2;
        AcquireStartPeak(records.Context.Analysis, records.WorkingSample, records.StandardSample);
    } else {
        if (AutomateEngineDeflected(e.AutomatePositionSample)) {
            const StageArray p = PointArray(e.AutomatePositionPoint);
            for (int i = 1; i <= 4; ++i) AutomationPoint.AutomateBeamDeflectionPosition[i] = p[i];
            // A point the stage itself went to (each point confirmed on its
            // own) is deflected from where the stage stands: from the beam
            // centre the beam would land past the point by the point's
            // distance from the centre.
            if (e.StageMoves && !FirstPoint())
                for (int i = 1; i <= 4; ++i) AutomationSetups.AutomateStagePosition[i] = p[i];
        }
        if (action == 7) {
            Scan.ScanPurpose = 1;
            AcquireStartWavescan(records.Context.Analysis, records.WorkingSample, records.StandardSample);
        } else {
            AcquireStartSample(records.Context.Analysis, records.WorkingSample, records.StandardSample);
        }
    }
    e.AutomateStep = 1;
}

bool ActionVisits(int action, const std::string& prefix) {
    switch (action) {
        case 1:
        case 5:
        case 8: return prefix == "St";
        case 2:
        case 6: return prefix == "Un";
        case 3: return prefix == "Wa";
        default: return true;
    }
}

bool TypeBelongs(int action, std::int16_t type) {
    switch (action) {
        case 1:
        case 5:
        case 8: return type == 1;
        case 2:
        case 6: return type == 2;
        case 3:
        case 7: return type == 3;
        default: return true;
    }
}

// Every point the run will send the stage to for a selected sample, worked
// out as the run works it out, held to the travel before anything moves: one
// past it would stop the run midway, hours in.
void CheckStageTargets(std::string_view title, std::int16_t row, const PositionSampleRecord& s) {
    const auto& a = Automation.Actions;
    const std::string of = " of position sample " + Trim(s.Names);
    const auto point = [&](std::int16_t number) { return " (point " + StrNoBlank(static_cast<int>(number)) + of; };
    std::vector<std::pair<std::int16_t, PositionRecord>> points;
    for (const auto& [number, stored] : PositionGetSamplePoints(row))
        points.emplace_back(number, PositionGridPoint(PositionGridText(number, stored)));
    if (points.empty()) return;
    if (AutomateEngineDeflected(s)) {
        PositionCheckPointTravel(title, CentrePoint(s), " (beam centre" + of + ")");
        // Each point confirmed on its own: the stage goes to every later point.
        if (AutomationSetups.ConfirmAllPositionsInSample)
            for (std::size_t i = 1; i < points.size(); ++i)
                PositionCheckPointTravel(title, points[i].second, point(points[i].first) + ")");
        return;
    }
    for (const auto& [number, p] : points) PositionCheckPointTravel(title, p, point(number) + ")");
    if (s.Types != 1) return;
    // A standard is stored once: its first point takes the Y increment at the
    // first of these actions that reaches it.
    if (a[3] || a[4] || a[7])
        PositionCheckPointTravel(title, RestandardPoint(points.front().second),
                                 point(points.front().first) + ", moved by " + std::string(kIncrementYCaption) + ")");
    if (!(a[4] || a[7])) return;
    const int taken = std::min<int>(Settings.StandardPointsToAcquire, MAXROW);
    auto [number, last] = points.back();
    for (int k = static_cast<int>(points.size()) + 1; k <= taken; ++k) {
        ++number;
        last = PositionGridPoint(PositionGridText(number, ToppedUpPoint(last, 1)));
        PositionCheckPointTravel(title, last, point(number) + ", added by " + std::string(kIncrementXCaption) + ")");
    }
}

void AutomationTickStep(AcquireRecords& records) {
    // What a step leaves out deep inside it (a file setup's standards read
    // as a sample is made) is named in the run's box, not a box that would
    // wait for an operator who is not there.
    const LeftOutSamples::InForce walk(Automation.LeftOut);
    AcquireDoAutomate(records);
}

}  // namespace

void AutomateConfirmSelected(float elapsedSeconds) {
    static constexpr std::string_view title = "AutomateConfirmSelected";
    PositionView& view = View();
    const auto& a = Automation.Actions;
    if (!(a[0] || a[1] || a[2] || a[3] || a[4] || a[5] || a[6] || a[7]))
        Fail(title, "No Automation Actions were selected. Please click at least one item in the list of Automation "
                    "Actions and try again.");
    if (view.ListCount() < 1) Fail(title, "No position samples are listed");
    int standards = 0, unknowns = 0, wavescans = 0;
    std::vector<std::int16_t> missing;
    for (int i = 0; i < view.ListCount(); ++i) {
        if (!view.ListSelected(i)) continue;
        PositionSampleRecord s;
        PositionGetSample(view.ListItem(i).Data, s);
        if (s.Types == 1 && RunStandardRow(s.Numbers) == 0) missing.push_back(s.Numbers);
        const bool used = (s.Types == 1 && (a[0] || a[3] || a[4] || a[7])) ||
                          (s.Types == 2 && (a[1] || a[3] || a[5])) || (s.Types == 3 && (a[2] || a[3] || a[6]));
        if (s.Types == 1 && used) ++standards;
        if (s.Types == 2 && used) ++unknowns;
        if (s.Types == 3 && used) ++wavescans;
        if (used) CheckStageTargets(title, view.ListItem(i).Data, s);
    }
    if (standards + unknowns + wavescans == 0)
        Fail(title, "No position samples in the Digitize List have been selected that correspond to the selected "
                    "Automation Actions");
    const auto n = [](float v) { return Str(v); };
    std::string text = "Number of Standard Position Samples: " + n(static_cast<float>(standards)) + "\r\n" +
                       "Number of Unknown Position Samples: " + n(static_cast<float>(unknowns)) + "\r\n" +
                       "Number of Wavescan Position Samples: " + n(static_cast<float>(wavescans)) + "\r\n\r\n";
    if (elapsedSeconds > 0) text += "Elapsed Time for Last Analysis: " + n(elapsedSeconds) + " seconds\r\n\r\n";
    text += "Are you sure you want to run these automated samples?";
    if (Operator().MsgBox(text, MsgBoxStyle::YesNo + MsgBoxStyle::Question, title) != MsgBoxAnswer::Yes) {
        throw Abort{};
    }
    for (std::int16_t number : missing)
        if (RunStandardRow(number) == 0) AddStdSaveStd(number);
}

void AcquireStartAutomate(PositionView& view, const std::array<bool, 8>& actions) {
    static constexpr std::string_view title = "AcquireStartAutomate";
    AutomationEngineState& e = E();
    e.View = &view;
    e.Actions = actions;
    const double start = AutomationPoint.LastAcquisitionStartTime, end = AutomationPoint.LastAcquisitionEndTime;
    if (start != 0 && end != 0 && end - start > 0) e.LastAcquisitionElapsedSeconds = static_cast<float>((end - start) * 86400.0);
    AutomateConfirmSelected(e.LastAcquisitionElapsedSeconds);
    e.LeftOut = {};
    e.AutomateAction = e.AutomateStep = e.AutomateSampleIndex = e.AutomatePointIndex = 1;
    AutomationSetups.MultipleSetupIndex = 1;
    if (actions[3]) {
        if (RunOptions.AutomateNewSampleBasisFlag >= 2) {
            if (Operator().MsgBox("Note that Calibrate Peak Positions will have no effect on samples loaded from "
                                  "sample or file setups",
                                  MsgBoxStyle::OkCancel + MsgBoxStyle::Information + MsgBoxStyle::DefaultButton2,
                                  title) == MsgBoxAnswer::Cancel) {
                throw Abort{};
            }
        }
    }
    if (actions[3] && RunOptions.AutomateNewSampleBasisFlag < 2) {
        bool any = false;
        for (int c = 1; c <= MAXCHAN; ++c) any = any || PeakSelections.PeakSelectFlags[c];
        if (!any) Fail(title, "No elements were selected for peak center automation action", 48);
    }
    // Without peak calibration every channel counts as peaked, so the check
    // before the acquisitions passes; with it, the selected channels start
    // from nothing, and only what this run peaks counts.
    PeakCenterState& peak = PeakCenter;
    for (int c = 1; c <= MAXCHAN; ++c) {
        if (!actions[3]) {
            peak.PeakCenteredFlags[c] = true;
            continue;
        }
        if (PeakSelections.PeakSelectFlags[c]) {
            peak.PeakIntensities[c] = {};
            peak.PeakToBackgrounds[c] = {};
        }
        peak.PeakCenteredFlags[c] = false;
    }
    for (int i = 1; i <= 4; ++i) e.AutomateLastStageTarget[i] = Tables.MotHiLimit[Settings.NumberOfTunableSpecs + i] + 1;
    e.AutomateRestandardFlags.fill(true);
    Operator().StatusAutoShow("");
    if (EMail.EMailNotificationFlag) {
        try {
            IOSendEMail(1, "Automation initiated", title);
        } catch (const Abort&) {
            // No run: the status box must not suggest one.
            Operator().StatusAutoHide();
            throw;
        }
        Instrument.StagePositionReadTime = Clock().Now() + 0.333;
    }
    if (AutomationSetups.ConfirmAllPositionsInSample) view.SetSampleRowText("");
    Flags.AutomateInProgress = true;
    SetTickStep(TickActivity::Automate, &AutomationTickStep);
    SetAutomationEnded(&TellLeftOut);
    MoveSetEnables();
    TarvFormUpdateForm();
    AutomateUpdateForm();
    AcquireUpdateForm();
    RealtimeProcessFlagsSet(2, 1);
    // After the busy flag: a tick that runs meanwhile and ends the run clears
    // it again.
    MiscDoEvents(1);
}

void AcquireDoAutomate(AcquireRecords& records) {
    static constexpr std::string_view title = "AcquireDoAutomate";
    AutomationEngineState& e = E();
    if (Ticked(e.AutomateAction)) {
        if (!AcquireDoAutomateNext(records)) return;
        const std::string done =
            std::string(kAutomateActionNames[e.AutomateAction - 1]) + " Automation Action is Completed";
        IOWriteLog(done);
        Operator().StatusAutoShow(done);
    }
    e.AutomateStep = 1;
    ++e.AutomateAction;
    if (e.AutomateAction >= 9) {
        AnalyzeFinishedUnknown(records);
        IOPlayWavFile(Settings.UseWavFileAfterAutomationString);
        if (AutomationSetups.UseFilamentStandbyAfterwardsFlag) {
            RealTimeFilamentStandby(1);
            SaveUserStartStop(1);
            Operator().MsgBox("Filament standby mode is on", MsgBoxStyle::Information, title);
            RealTimeFilamentStandby(2);
            SaveUserStartStop(0);
        }
        AcquireStop(AcquireStopMode::All, AutomationLeftOutText(e.LeftOut));
        Operator().Beep();
        return;
    }
    // An acquisition on uncalibrated peak positions would waste the hours of
    // the run: a channel still selected after the calibration was never
    // peaked, since each one peaked is taken off the selection.
    if (e.AutomateAction >= 5 && Ticked(4) && Ticked(e.AutomateAction)) {
        for (int c = 1; c <= MAXCHAN; ++c)
            if (PeakSelections.PeakSelectFlags[c] && !PeakCenter.PeakCenteredFlags[c])
                Fail(title, "Some elements selected for automated peaking were not peaked successfully. Any "
                            "subsequent automation actions will be terminated.");
    }
}

bool AcquireDoAutomateNext(AcquireRecords& records) {
    AutomationEngineState& e = E();
    if (!Ticked(e.AutomateAction)) return true;
    PositionView& view = View();
    for (;;) {
        const int index = e.AutomateSampleIndex - 1;
        if (index >= view.ListCount()) {
            e.AutomateSampleIndex = 1;
            return true;
        }
        if (ActionVisits(e.AutomateAction, Prefix(view.ListItem(index).Text))) break;
        e.AutomatePointIndex = 1;
        ++e.AutomateSampleIndex;
        if (e.AutomateSampleIndex > view.ListCount()) {
            e.AutomateSampleIndex = 1;
            return true;
        }
    }
    switch (e.AutomateStep) {
        case 1: {
            const int action = e.AutomateAction;
            const std::int16_t mode =
                action == 4 ? 1 : action <= 3 ? (AutomationSetups.ConfirmAllPositionsInSample ? 3 : 1) : 2;
            if (AutomateGetNextPosition(mode, e.AutomatePositionSample, e.AutomatePositionPoint)) return true;
            if (action != 4 && !TypeBelongs(action, e.AutomatePositionSample.Types)) return false;
            StepMove();
            break;
        }
        case 2: StepBacklashFocus(); break;
        case 3: StepConfirm(); break;
        case 4: StepNewSample(records); break;
        default: StepStart(records); return false;
    }
    ++e.AutomateStep;
    return false;
}

bool AutomateGetNextPosition(std::int16_t mode, PositionSampleRecord& sample, PositionRecord& point) {
    AutomationEngineState& e = E();
    PositionView& view = View();
    for (;;) {
        if (e.AutomateSampleIndex > view.ListCount()) {
            e.AutomateSampleIndex = 1;
            return true;
        }
        int found = -1;
        for (int i = e.AutomateSampleIndex - 1; i < view.ListCount(); ++i)
            if (view.ListSelected(i)) {
                found = i;
                break;
            }
        if (found < 0) {
            e.AutomateSampleIndex = 1;
            return true;
        }
        const PositionListEntry entry = view.ListItem(found);
        PositionGetSampleData(1, entry.Data, sample, view);
        if (view.GridPointRows() < 1) IOWriteLog("WARNING: No position data found for " + entry.Text);
        if (mode == 2 && sample.Types == 1 && view.GridPointRows() >= 1 &&
            view.GridPointRows() < Settings.StandardPointsToAcquire)
            AutomateAddPositionRow(e.AutomatePointIndex, view);
        // Making it current selects it alone: the run's selection comes back.
        std::vector<bool> selected(static_cast<std::size_t>(view.ListCount()));
        for (int i = 0; i < view.ListCount(); ++i) selected[static_cast<std::size_t>(i)] = view.ListSelected(i);
        view.SetListIndex(found);
        for (int i = 0; i < view.ListCount(); ++i) view.ListSetSelected(i, selected[static_cast<std::size_t>(i)]);
        if (found + 1 >= e.AutomateSampleIndex) e.AutomateSampleIndex = static_cast<std::int16_t>(found + 1);
        const int p = e.AutomatePointIndex;
        const bool taken = (mode != 1 || p == 1) && view.GridPointRows() >= p &&
                           (sample.Types != 1 || (p <= Settings.StandardPointsToAcquire && p <= MAXROW));
        if (!taken) {
            if (UncombinedSetups()) {
                ++AutomationSetups.MultipleSetupIndex;
                if (AutomationSetups.MultipleSetupIndex <= sample.MultipleSetupCount) {
                    e.AutomatePointIndex = 1;
                    continue;
                }
                AutomationSetups.MultipleSetupIndex = 1;
            }
            e.AutomatePointIndex = 1;
            ++e.AutomateSampleIndex;
            continue;
        }
        view.GridSetCurrentRow(p);
        point = PositionGridPoint(view.GridRow(p));
        ++e.AutomatePointIndex;
        return false;
    }
}

void AutomateAddPositionRow(std::int16_t pointIndex, PositionView& view) {
    const int rows = view.GridPointRows();
    if (rows < 1 || pointIndex <= rows || pointIndex > Settings.StandardPointsToAcquire) return;
    const PositionRecord last = PositionGridPoint(view.GridRow(rows));
    for (int k = rows + 1; k <= pointIndex; ++k) DigitizeLoadPosition(ToppedUpPoint(last, k - rows), view);
}

void AutomateUpdatePositionSample(PositionSampleRecord& sample, PositionRecord& /*point*/) {
    // The reference is where the stage was sent for this point: an untouched,
    // unfocused point writes nothing, and the re-standardization increment
    // never creeps into the stored positions.
    PositionUpdateFromReference(!AutomationSetups.ConfirmAllPositionsInSample, Automation.MovedTo, sample, View());
}

bool AutomateChanged(const PositionSampleRecord& sample, const PositionRecord& point) {
    AutomationEngineState& e = E();
    const bool same = e.HaveLast && sample.RowOrder == e.AutomateLastSample.RowOrder &&
                      sample.Types == e.AutomateLastSample.Types && sample.Numbers == e.AutomateLastSample.Numbers &&
                      sample.Names == e.AutomateLastSample.Names && point.GrainNumber == e.AutomateLastPoint.GrainNumber;
    e.AutomateLastSample = sample;
    e.AutomateLastPoint = point;
    e.HaveLast = true;
    return !same;
}

}  // namespace tarvelin
