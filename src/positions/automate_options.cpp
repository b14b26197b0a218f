/*
 * Carries the automation options between the program's global settings and the values an operator
 * edits, and decides which controls are enabled. AutomateLoadFields fills an AutomateFields from
 * the globals, and AutomateSave takes the edited struct back in two phases. The first phase
 * converts, checks and asks, holding its results in local variables; the second assigns the
 * globals inside a SaveScope and writes the run. AutomateGetEnables stands apart from both and
 * works from the ticked actions, the running activity and the instrument's equipment flags.
 */
#include "positions/automate_options.h"

#include <algorithm>
#include <cmath>

#include "acquisition/moves.h"
#include "acquisition/peak_selection.h"
#include "base/activity_start.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/quantity_ranges.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/typed_number.h"
#include "database/automation_setups.h"
#include "database/run_options.h"
#include "database/transactions.h"

namespace tarvelin {

namespace {

constexpr std::string_view kAutomateOptionsTitle = "AutomateSave";

// A whole number of such a box, rounded as the options always were, and the
// rounded number held to the range.
std::int16_t CheckedWhole(const QuantityRange& q, std::string_view caption, const std::string& typed) {
    // The narrowing cast relies on the range `q` lying within 16 bits, so a wider range needs a
    // wider return type.
    return static_cast<std::int16_t>(CheckedTypedWhole(kAutomateOptionsTitle, q.Box(caption), typed));
}

}  // namespace

// Actions stays all false here although AutomateSave reads it, so whoever fills the struct has to
// set the ticks before saving.
AutomateFields AutomateLoadFields() {
    AutomateFields f;
    f.PeakOnAssignedStandards = Settings.PeakOnAssignedStandardsFlag;
    f.UseQuickStandards = RunOptions.UseQuickStandardsFlag;
    f.UseFilamentStandby = AutomationSetups.UseFilamentStandbyAfterwardsFlag;
    f.UseConfirm = RunOptions.UseConfirmDuringAcquisition;
    f.UseBeamDeflection = RunOptions.UseBeamDeflection;
    f.ConfirmAllPositionsInSample = AutomationSetups.ConfirmAllPositionsInSample;
    f.CombineMultipleSampleSetups = AutomationSetups.CombineMultipleSampleSetups;
    f.UseAutoFocus = RunOptions.UseAutoFocusFlag;
    // Styles are stored from 1 and shown from 0. A stored value outside 1..4 goes to the nearer
    // end: 0 gives index 0, 9 gives index 3.
    f.AutoFocusStyleIndex = std::clamp<int>(Settings.AutoFocusStyle - 1, 0, 3);
    f.AutoFocusInterval = Str(static_cast<int>(Settings.AutoFocusInterval));
    f.StandardPointsToAcquire = Str(static_cast<int>(Settings.StandardPointsToAcquire));
    f.AutomateConfirmDelay = ShownNumber::Of(Settings.AutomateConfirmDelay, Str(Settings.AutomateConfirmDelay));
    f.IncrementX = Str(static_cast<int>(Settings.IncrementXForAdditionalPoints));
    f.IncrementY = Str(static_cast<int>(Settings.IncrementYForReStandardizations));
    // Unlike the focus style, this value is stored without an offset, so index 2 loads from 2 and
    // saves as 2.
    f.NewSampleBasis = std::clamp<int>(RunOptions.AutomateNewSampleBasisFlag, 0, 4);
    return f;
}

// Without auto focus equipment the interval box is not read at all: bad text in it cannot refuse
// the save, and the stored interval is kept.
void AutomateSave(AutomateFields& f) {
    // Every box is checked and every question answered before an option
    // changes, so that a refusal or a Cancel leaves the options as they were.
    const std::int16_t interval =
        Settings.AutoFocusPresent ? CheckedWhole(quantity::kAutoFocusInterval, kAutoFocusIntervalCaption, f.AutoFocusInterval)
                                  : Settings.AutoFocusInterval;
    const std::int16_t points = CheckedWhole(quantity::kStandardPoints, kStandardPointsCaption, f.StandardPointsToAcquire);
    const auto delay = static_cast<float>(CheckedShownNumber(
        kAutomateOptionsTitle, quantity::kConfirmDelay.Box(kConfirmDelayCaption), f.AutomateConfirmDelay));
    const std::int16_t x = CheckedWhole(quantity::kStageIncrement, kIncrementXCaption, f.IncrementX);
    const std::int16_t y = CheckedWhole(quantity::kStageIncrement, kIncrementYCaption, f.IncrementY);
    if (f.UseQuickStandards && SampleIndex.NumberOfUnknowns < 1) {
        Operator().MsgBox(
            "Warning- Unable to perform Quick standards because no unknown samples have been started "
            "yet. To enable the use of Quick standards, please create an unknown sample and assign "
            "standards to the analyzed elements in the Analyze! window first.",
            MsgBoxStyle::Exclamation, kAutomateOptionsTitle);
        // A missing unknown sample only switches the option off, and the save goes on. The change
        // is made in `f` itself, so it shows there even if a later question is cancelled.
        f.UseQuickStandards = false;
    }
    // Worked out after the reset above, so that a rejected quick standards option leaves the order
    // alone, and before the order is overwritten, because the closing message needs the old value.
    // Quick standards with order 1 give true; with order 3 already set nothing changes and nothing
    // is announced.
    const bool userOrder = f.UseQuickStandards && RunOptions.AcquisitionOrderFlag != 3;
    const bool peaking = f.Actions[3];
    bool preScanConfirmed = false, preScanOff = false;
    if (peaking) {
        // Only bases 0 and 1 need an existing sample and a selected element; the higher ones skip
        // both checks.
        if (f.NewSampleBasis <= 1) {
            // Wavescans do not count as samples to peak on: 5 samples with 3 wavescans pass, 5
            // with 5 are refused, and so is an empty run, since 0 >= 0.
            if (SampleIndex.NumberOfWavescans >= SampleIndex.NumberOfSamples)
                Fail(kAutomateOptionsTitle,
                     "Cannot perform an automated peak center because no unknown or standard samples have been "
                     "created yet");
            if (std::ranges::find(PeakSelections.PeakSelectFlags, true) == PeakSelections.PeakSelectFlags.end())
                Fail(kAutomateOptionsTitle,
                     "There are no elements currently selected for peaking. First go to the Acquire! or "
                     "Automate! window and click the Peaking button and select the elements to perform the "
                     "peak center on.");
        }
        if (RunOptions.PeakCenterPreScanFlag) {
            const MsgBoxAnswer answer = Operator().MsgBox(
                "The peak center pre-scan option was selected from the Peak Center dialog. Are you sure you want a "
                "spectrometer pre-scan performed before each automated peaking?",
                MsgBoxStyle::YesNoCancel + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2, kAutomateOptionsTitle);
            if (answer == MsgBoxAnswer::Cancel) throw Abort{};
            preScanConfirmed = answer == MsgBoxAnswer::Yes;
            // Two variables are needed because "No" differs from "not asked": only a "No" clears
            // the run's pre-scan option below, while both leave preScanConfirmed false.
            preScanOff = !preScanConfirmed;
        }
    }
    const bool acquires = f.Actions[4] || f.Actions[5] || f.Actions[6] || f.Actions[7];
    bool analysisConfirmed = AutomationSetups.AutoAnalyzeConfirmed;
    if (acquires && Settings.AutoAnalyzeFlag && !analysisConfirmed) {
        const MsgBoxAnswer answer = Operator().MsgBox(
            "The Use Automatic Analysis option is checked (in the Acquisition Options window). Are you sure that all "
            "standards have been acquired and assigned, for the automatic analysis of samples?",
            MsgBoxStyle::OkCancel + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2, kAutomateOptionsTitle);
        if (answer == MsgBoxAnswer::Cancel) throw Abort{};
        // Stored with the options below, so later saves skip the question for as long as that flag
        // stays set.
        analysisConfirmed = true;
    }
    {
        // The options the run keeps are stored with the rest; a refused
        // write puts every one back.
        const SaveScope scope;
        Settings.PeakOnAssignedStandardsFlag = f.PeakOnAssignedStandards;
        RunOptions.UseQuickStandardsFlag = f.UseQuickStandards;
        AutomationSetups.UseFilamentStandbyAfterwardsFlag = f.UseFilamentStandby;
        if (Settings.AutoFocusPresent) {
            RunOptions.UseAutoFocusFlag = f.UseAutoFocus;
            // The reverse of the offset in AutomateLoadFields: index 2 is stored as style 3.
            Settings.AutoFocusStyle = static_cast<std::int16_t>(f.AutoFocusStyleIndex + 1);
            Settings.AutoFocusInterval = interval;
            // Starts one short of the interval, so an interval of 5 gives 4. It reads the value
            // assigned just above and has to follow it.
            AutomationSetups.AutoFocusCounter = static_cast<std::int16_t>(Settings.AutoFocusInterval - 1);
        }
        // Without an image interface the tick is ignored and the stored option stands.
        if (Settings.ImageInterfacePresent) RunOptions.UseBeamDeflection = f.UseBeamDeflection;
        AutomationSetups.CombineMultipleSampleSetups = f.CombineMultipleSampleSetups;
        Settings.StandardPointsToAcquire = points;
        Settings.AutomateConfirmDelay = delay;
        Settings.IncrementXForAdditionalPoints = x;
        Settings.IncrementYForReStandardizations = y;
        RunOptions.AutomateNewSampleBasisFlag = static_cast<std::int16_t>(f.NewSampleBasis);
        if (userOrder) RunOptions.AcquisitionOrderFlag = 3;
        RunOptions.UseConfirmDuringAcquisition = f.UseConfirm;
        AutomationSetups.ConfirmAllPositionsInSample = f.ConfirmAllPositionsInSample;
        // When peaking is not ticked no question was asked, so both pre-scan flags keep their
        // earlier values.
        if (peaking) {
            AutomationSetups.AutomatePeakPreScanFlag = preScanConfirmed;
            if (preScanOff) RunOptions.PeakCenterPreScanFlag = false;
        }
        AutomationSetups.AutoAnalyzeConfirmed = analysisConfirmed;
        // With no run file open the options change in memory only. The write has to stay inside
        // the scope, or a refusal could no longer undo the assignments.
        if (!Files.RunFileName.empty()) DataRun(2);
    }
    // Told only after the scope has closed, so that the operator never hears of a change that a
    // refused write took back.
    if (userOrder)
        Operator().MsgBox(
            "Acquisition order option was changed to User Defined to allow use of Quick standard acquisitions",
            MsgBoxStyle::Information, kAutomateOptionsTitle);
}

AutomateEnables AutomateGetEnables(const std::array<bool, 8>& a) {
    AutomateEnables e;
    e.PeakOnAssignedStandards = a[3];
    e.UseQuickStandards = a[4] || a[7];
    // Follows the unknown and wavescan actions, confirming (1, 2) or acquiring (5, 6); the
    // standard actions 0, 4 and 7 do not enable it.
    e.UseBeamDeflection = a[1] || a[2] || a[5] || a[6];
    e.CombineMultipleSampleSetups = a[5] || a[6];
    e.Commands = !AnyActivityOrStart();
    // Needs idle commands and at least one condition the instrument can control, so it is never
    // enabled while Commands is off.
    e.Conditions = e.Commands && (Settings.OperatingVoltagePresent || Settings.BeamCurrentPresent ||
                                  Settings.BeamSizePresent || Settings.ColumnConditionPresent);
    return e;
}

}  // namespace tarvelin
